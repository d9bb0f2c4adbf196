/*
 * Maps file-name bytes to text and back. Shown decodes a path's native bytes with Qt's file-name
 * decoding. FromChosen rebuilds a dialog's text one component at a time, and only for a component
 * holding U+FFFD does it list the folder built so far to recover that entry's own bytes.
 */
#include "shell/PathText.h"

#include <QFile>

#include <dirent.h>

#include <string>
#include <vector>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// The names in `folder` that read as `component`.
std::vector<std::string> NamesReadingAs(const fs::path& folder, const QString& component) {
    std::vector<std::string> names;
    // An empty folder means relative text with nothing joined yet, so the current directory is
    // read.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir)) {
        if (QFile::decodeName(e->d_name) == component)
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}

} // namespace

QString PathText::Shown(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::optional<fs::path> PathText::FromChosen(const QString& text) {
    if (text.isEmpty())
        return fs::path();
    fs::path path = text.startsWith(QLatin1Char('/')) ? fs::path("/") : fs::path();
    for (const QString& component : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray encoded = QFile::encodeName(component);
        // Text without a replacement character is the exact UTF-8 of the name it reads as.
        if (!component.contains(QChar::ReplacementCharacter)) {
            path /= encoded.toStdString();
            continue;
        }
        const std::vector<std::string> names = NamesReadingAs(path, component);
        // Two matches, such as two names whose differing bytes both decode to U+FFFD, leave the
        // choice open.
        if (names.size() > 1)
            return std::nullopt;
        path /= names.empty() ? encoded.toStdString() : names.front();
    }
    return path;
}

} // namespace kestrel

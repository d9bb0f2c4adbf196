/*
 * Maps the locale environment to a UI language identifier and swaps Qt's own translations to
 * match. A single translator is kept across calls.
 */
#include "shell/UserLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>
#include <memory>

namespace kestrel {
namespace {

// Only `a` is lowered, so `b` must already be lowercase, as the literals passed here are: "EN"
// matches "en".
bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

} // namespace

int UserLanguage::IdOfLocaleName(std::string_view name) {
    // language[_territory][.codeset][@modifier]
    const std::string_view language = name.substr(0, name.find_first_of("_.@"));
    if (SameLetters(language, "en"))
        return kEnglish;
    if (SameLetters(language, "ja"))
        return kJapanese;
    return 0;
}

bool UserLanguage::InstallQtTranslations(int row) {
    // The translator lives as long as the application and is replaced when the face changes.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (row == 1)
        return true;
    auto translator = std::make_unique<QTranslator>();
    // On failure the earlier translator is already gone, so Qt falls back to its own English.
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qt"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

std::string_view UserLanguage::LocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

} // namespace kestrel

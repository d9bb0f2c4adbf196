/*
 * Reads a recorder version out of a CP932 block, checks and normalises fetched version texts,
 * compares them with the recorder's and the viewer's own versions, and builds the notice text from
 * the result. Run receives the fetch as a callback, and its findings feed NoticeText.
 */
#include "update/VersionCheck.h"

#include "shell/UiQText.h"

#include <QList>

#include <iconv.h>

#include <cerrno>
#include <string>

namespace kestrel {
namespace {

// CP932 bytes as text; a byte sequence the code page does not define becomes U+FFFD.
QString FromCp932(const QByteArray& bytes) {
    // When iconv cannot open the conversion, the bytes are read as Latin-1, so each byte still
    // yields one character.
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    std::string out;
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char buffer[512];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t result = ::iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        // E2BIG only means the 512-byte buffer filled. The converted part is already appended, and
        // the loop resumes where iconv stopped.
        if (result != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // An undefined byte, or a lead byte whose trail was cut off by the block's end.
        out += "\xEF\xBF\xBD";
        // Skipping one byte and resetting the converter's shift state lets the conversion resume
        // at the next byte.
        ++in;
        --inLeft;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    ::iconv_close(cd);
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

std::optional<QString> Usable(const std::optional<QString>& fetched) {
    return fetched ? VersionCheck::UsableVersion(*fetched) : std::nullopt;
}

QString Section(const QString& title, const QString& current, const QString& latest,
                const QString& page) {
    // The escaped page serves both as the link target and as the link's shown text.
    const QString url = page.toHtmlEscaped();
    return QStringLiteral("%1:\r\n%2%3   →   %4%5\r\n\r\nURL : <a href=\"%6\">%6</a>")
        .arg(title, UiQText(109), current.toHtmlEscaped(), UiQText(111), latest.toHtmlEscaped(),
             url);
}

} // namespace

std::optional<QString> VersionCheck::VersionInBlock(const QByteArray& block) {
    // An empty block gives an empty version rather than nullopt, while a block without "VER:"
    // gives nullopt. At most kVersionChars characters after the marker are kept.
    const QByteArray read = block.left(kBlockBytes);
    if (read.isEmpty())
        return QString();
    const QString text = FromCp932(read).left(kBlockBytes);
    const qsizetype marker = text.indexOf(QLatin1String("VER:"));
    if (marker < 0)
        return std::nullopt;
    return text.mid(marker + 4, kVersionChars);
}

std::optional<QString> VersionCheck::UsableVersion(const QString& fetched) {
    const QString version = fetched.trimmed();
    if (version.isEmpty() || version.size() > kMaxVersionChars)
        return std::nullopt;
    // The replacement character is rejected too, since it marks bytes that could not be decoded.
    for (const uint c : version.toUcs4()) {
        if (!QChar::isPrint(static_cast<char32_t>(c)) || c == QChar::ReplacementCharacter)
            return std::nullopt;
    }
    return version;
}

QString VersionCheck::Normalise(const QString& version) {
    // Letters are dropped and the text stops before a third dot: "V1.02.3.A" gives "1.02.3".
    QString out;
    int dots = 0;
    for (const QChar c : version) {
        if (c == QLatin1Char('.') && ++dots == 3)
            break;
        if (c.isLetter())
            continue;
        out += c;
    }
    return out;
}

char VersionCheck::ModelCodeOf(const QString& deviceVersion) {
    // The model code is the last character when it is ASCII, and 0 otherwise or for an empty text:
    // "1.02.3.A" gives 'A'.
    if (deviceVersion.isEmpty())
        return 0;
    const QChar last = deviceVersion.back();
    return last.unicode() < 0x80 ? static_cast<char>(last.unicode()) : 0;
}

std::optional<VersionCheck::Findings> VersionCheck::Run(const QString& deviceVersion,
                                                        const Site& site, const Fetch& fetch) {
    Findings findings;
    const char model = ModelCodeOf(deviceVersion);
    const bool knownModel = model == '0' || model == 'A' || model == 'C';
    // Only models '0', 'A' and 'C' with a configured URL are checked. The normalised texts are
    // compared only for inequality, so a site version differing in either direction counts as an
    // update. For example, "1.02.3.A" against a fetched "1.03" gives "1.02.3.A" → "1.03.A".
    if (knownModel && !site.RecorderVersionUrl.isEmpty()) {
        if (const std::optional<QString> fetched = Usable(fetch(site.RecorderVersionUrl))) {
            const QString latest = Normalise(*fetched);
            const QString current = Normalise(deviceVersion);
            if (latest != current) {
                const QString suffix = QStringLiteral(".") + QLatin1Char(model);
                findings.RecorderUpdate = true;
                findings.CurrentRecorder = current + suffix;
                findings.LatestRecorder = latest + suffix;
                findings.RecorderPage = site.RecorderPageUrl;
            }
        }
    }
    const std::optional<QString> viewer =
        site.ViewerVersionUrl.isEmpty() ? std::nullopt : Usable(fetch(site.ViewerVersionUrl));
    // Without a usable viewer version the whole run gives nullopt, which drops any recorder
    // finding made above.
    if (!viewer)
        return std::nullopt;
    if (*viewer != QLatin1String(kViewerVersion)) {
        findings.ViewerUpdate = true;
        findings.LatestViewer = *viewer;
        findings.ViewerPage = site.ViewerPageUrl;
    }
    return findings;
}

QString VersionCheck::NoticeText(const Findings& findings) {
    // Gives an empty text when there is nothing to show. The separating blank lines and the final
    // line break are added only when both sections are present.
    if (!findings.RecorderUpdate && !findings.ViewerUpdate)
        return {};
    QString text = UiQText(107) + QStringLiteral("\r\n\r\n");
    if (findings.RecorderUpdate) {
        text += Section(UiQText(110), findings.CurrentRecorder, findings.LatestRecorder,
                        findings.RecorderPage);
    }
    if (findings.RecorderUpdate && findings.ViewerUpdate)
        text += QStringLiteral("\r\n\r\n\r\n");
    if (findings.ViewerUpdate) {
        text += Section(UiQText(112), QLatin1String(kViewerVersion), findings.LatestViewer,
                        findings.ViewerPage);
    }
    if (findings.RecorderUpdate && findings.ViewerUpdate)
        text += QStringLiteral("\r\n");
    return text;
}

} // namespace kestrel

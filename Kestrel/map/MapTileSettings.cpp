/*
 * Turns the tile URL template into what the map window needs. Load takes the template from the
 * [MAP] settings or the default, then lets KESTREL_TILE_URL override both template and
 * attribution. A file: template is split at its first brace into a local folder and a path under
 * the local tile scheme. TileServer reads scheme, host and port from an http(s) template by hand,
 * and ServesUrl and PageSource build on its result.
 */
#include "map/MapTileSettings.h"

#include "map/WebEngineRuntime.h"
#include "settings/SettingsStore.h"

#include <QRegularExpression>

#include <optional>

namespace kestrel {

MapTileSettings MapTileSettings::Load() {
    MapTileSettings tiles;
    const std::string url = ReadPathSetting("MAP", "TILE_URL");
    // An empty TILE_URL counts as unset, and the default template and attribution are then taken
    // together; a set template never borrows the default attribution.
    if (url.empty()) {
        tiles.UrlTemplate = QString::fromLatin1(kDefaultUrl);
        tiles.Attribution = QString::fromLatin1(kDefaultAttribution);
    } else {
        tiles.UrlTemplate = QString::fromStdString(url);
        tiles.Attribution = QString::fromStdString(ReadPathSetting("MAP", "TILE_ATTRIBUTION"));
    }
    const QString session = qEnvironmentVariable("KESTREL_TILE_URL");
    // An empty variable counts as unset; when it is set, its attribution replaces the file's, even
    // if that attribution is empty.
    if (!session.isEmpty()) {
        tiles.UrlTemplate = session;
        tiles.Attribution = qEnvironmentVariable("KESTREL_TILE_ATTRIBUTION");
    }
    return tiles;
}

void MapTileSettings::WriteDefaults() {
    WriteSetting("MAP", "TILE_URL", kDefaultUrl);
    WriteSetting("MAP", "TILE_ATTRIBUTION", kDefaultAttribution);
}

QString MapTileSettings::LocalFolder() const {
    if (!IsLocalFolder())
        return {};
    const qsizetype brace = UrlTemplate.indexOf(QLatin1Char('{'));
    const QString head = brace < 0 ? UrlTemplate : UrlTemplate.left(brace);
    return QUrl(head).toLocalFile();
}

QString MapTileSettings::PageTemplate() const {
    if (!IsLocalFolder())
        return UrlTemplate;
    const qsizetype brace = UrlTemplate.indexOf(QLatin1Char('{'));
    // The same split keeps the tail, so {z}/{x}/{y}.png follows the scheme name and ':/'; a
    // template with no brace gives an empty tail.
    const QString tail = brace < 0 ? QString() : UrlTemplate.mid(brace);
    return QString::fromLatin1(WebEngineRuntime::kLocalTileScheme) + QStringLiteral(":/") + tail;
}

QUrl MapTileSettings::ProbeUrl() const {
    if (IsLocalFolder())
        return {};
    // The template's placeholders are not part of a valid host; {s} is the first subdomain.
    QString text = UrlTemplate;
    text.replace(QStringLiteral("{s}"), QStringLiteral("a"));
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https"))) {
        return {};
    }
    QUrl root;
    root.setScheme(url.scheme());
    root.setHost(url.host());
    root.setPort(url.port());
    root.setPath(QStringLiteral("/"));
    return root;
}

std::optional<MapTileSettings::Server> MapTileSettings::TileServer() const {
    // Scheme, host and port as the template writes them: {s} would not survive QUrl.
    if (IsLocalFolder())
        return std::nullopt;
    const qsizetype schemeEnd = UrlTemplate.indexOf(QLatin1String("://"));
    if (schemeEnd <= 0)
        return std::nullopt;
    Server server;
    server.Scheme = UrlTemplate.left(schemeEnd).toLower();
    if (server.Scheme != QLatin1String("http") && server.Scheme != QLatin1String("https"))
        return std::nullopt;
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = UrlTemplate.indexOf(QLatin1Char('/'), authorityStart);
    if (authorityEnd < 0)
        authorityEnd = UrlTemplate.size();
    server.Host = UrlTemplate.mid(authorityStart, authorityEnd - authorityStart).toLower();
    server.Port = server.Scheme == QLatin1String("https") ? 443 : 80;
    const qsizetype colon = server.Host.lastIndexOf(QLatin1Char(':'));
    // A colon is read as the port separator only when it comes after the last ']', so the colons
    // inside a bracketed IPv6 address stay part of the host.
    if (colon >= 0 && colon > server.Host.lastIndexOf(QLatin1Char(']'))) {
        bool ok = false;
        server.Port = server.Host.mid(colon + 1).toInt(&ok);
        if (!ok || server.Port <= 0 || server.Port > 65535)
            return std::nullopt;
        server.Host.truncate(colon);
    }
    // Only names, numbers and {s}: anything else would not be one host.
    static const QRegularExpression plainHost(
        QStringLiteral("^(\\[[0-9a-f:.]+\\]|([a-z0-9-]|\\{s\\})+(\\.([a-z0-9-]|\\{s\\})+)*)$"));
    if (!plainHost.match(server.Host).hasMatch())
        return std::nullopt;
    return server;
}

bool MapTileSettings::ServesUrl(const QUrl& url) const {
    const std::optional<Server> server = TileServer();
    if (!server || !url.isValid() || url.scheme() != server->Scheme ||
        url.port(server->Scheme == QLatin1String("https") ? 443 : 80) != server->Port) {
        return false;
    }
    QString host = server->Host;
    if (host.startsWith(QLatin1Char('[')))
        host = host.mid(1, host.size() - 2);
    // The host is escaped first, then the escaped {s} becomes one label of letters, digits or
    // hyphens: {s}.tile.example.org matches a.tile.example.org but not a.b.tile.example.org.
    QString pattern = QRegularExpression::escape(host);
    pattern.replace(QRegularExpression::escape(QStringLiteral("{s}")),
                    QStringLiteral("[a-z0-9-]+"));
    const QRegularExpression hostPattern(QRegularExpression::anchoredPattern(pattern));
    return hostPattern.match(url.host().toLower()).hasMatch();
}

QString MapTileSettings::PageSource() const {
    if (IsLocalFolder())
        return QString::fromLatin1(WebEngineRuntime::kLocalTileScheme) + QLatin1Char(':');
    const std::optional<Server> server = TileServer();
    if (!server)
        return QStringLiteral("'none'");
    QString host = server->Host;
    // A policy source has one wildcard, at the front: {s} in the first name is "*".
    if (host.startsWith(QLatin1String("{s}.")))
        host = QLatin1Char('*') + host.mid(3);
    if (host.contains(QLatin1String("{s}")))
        return QStringLiteral("'none'");
    return server->Scheme + QStringLiteral("://") + host + QLatin1Char(':') +
           QString::number(server->Port);
}

} // namespace kestrel

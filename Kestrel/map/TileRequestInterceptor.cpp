/*
 * Filters each request of the map page. Allows lets qrc, data, blob and about through, lets the
 * local tile scheme through only for a local-folder template, and lets everything else through
 * only when ServesUrl accepts it. interceptRequest blocks the rest and adds the identifying
 * headers to allowed http(s) requests.
 */
#include "map/TileRequestInterceptor.h"

#include "map/WebEngineRuntime.h"

#include <QUrl>

namespace kestrel {

TileRequestInterceptor::TileRequestInterceptor(MapTileSettings tiles, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), tiles_(std::move(tiles)),
      userAgent_(WebEngineRuntime::UserAgent().toUtf8()) {}

bool TileRequestInterceptor::Allows(const QUrl& url) const {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("qrc") || scheme == QLatin1String("data") ||
        scheme == QLatin1String("blob") || scheme == QLatin1String("about")) {
        return true;
    }
    if (scheme == QLatin1String(WebEngineRuntime::kLocalTileScheme))
        return tiles_.IsLocalFolder();
    return tiles_.ServesUrl(url);
}

void TileRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (!Allows(url)) {
        info.block(true);
        return;
    }
    const QString scheme = url.scheme();
    // Allowed requests on other schemes get no headers.
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return;
    info.setHttpHeader("User-Agent", userAgent_);
    // The engine refuses a referrer from another site, so the map names itself by a path on
    // the tile server's own origin.
    info.setHttpHeader(
        "Referer",
        url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded() +
            MapTileSettings::kRefererPath);
}

} // namespace kestrel

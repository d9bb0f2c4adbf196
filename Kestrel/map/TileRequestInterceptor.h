#pragma once
// Every request of the map page passes here. The page's own resources are let through; on the
// network it may reach the tile server and nothing else (a redirect to another host included).
// The tile server's requests name the viewer: a User-Agent with Kestrel and its version and a
// Referer, as tile servers' usage policies ask.
#include "map/MapTileSettings.h"

#include <QWebEngineUrlRequestInterceptor>

namespace kestrel {

class TileRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
  public:
    explicit TileRequestInterceptor(MapTileSettings tiles, QObject* parent = nullptr);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // The map page may ask for `url`: its own resources, its local tile folder, or the tile
    // server.
    bool Allows(const QUrl& url) const;

  private:
    MapTileSettings tiles_;
    QByteArray userAgent_;
};

} // namespace kestrel

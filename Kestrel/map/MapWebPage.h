#pragma once
// The page of the map view. It shows the map page and nothing else: a link the user clicks
// (the tile server's credit, say) opens in the desktop's browser, every other navigation is
// refused, and the host object's channel is given to the map page only, never to a document
// of another origin.
#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class QWebEngineNewWindowRequest;

namespace kestrel {

class MapWebPage : public QWebEnginePage {
    Q_OBJECT
  public:
    // Opens a link outside the viewer; true when it could.
    using LinkOpener = std::function<bool(const QUrl&)>;
    enum class Decision { Load, OpenOutside, Refuse };

    explicit MapWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // The desktop's browser (QDesktopServices) unless a test sets another; an empty opener
    // sets the desktop's browser again.
    static void SetLinkOpener(LinkOpener opener);
    static bool OpenOutside(const QUrl& url);

    // The map page itself, whatever its fragment or query.
    static bool IsMapPage(const QUrl& url);
    // What becomes of a navigation: only the map page is loaded, and only into the view
    // itself; a link the user clicks to a web or mail address is opened outside.
    static Decision Decide(const QUrl& url, NavigationType type, bool isMainFrame);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

  private:
    void OnNewWindow(QWebEngineNewWindowRequest& request);
};

} // namespace kestrel

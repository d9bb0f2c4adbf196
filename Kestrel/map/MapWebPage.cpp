#include "map/MapWebPage.h"

#include "map/CWebView2Holder.h"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>

namespace kestrel {
namespace {

MapWebPage::LinkOpener& Opener() {
    static MapWebPage::LinkOpener opener;
    return opener;
}

bool IsOutsideLink(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

} // namespace

MapWebPage::MapWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::newWindowRequested, this, &MapWebPage::OnNewWindow);
}

void MapWebPage::SetLinkOpener(LinkOpener opener) {
    Opener() = std::move(opener);
}

bool MapWebPage::OpenOutside(const QUrl& url) {
    if (const LinkOpener& opener = Opener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

bool MapWebPage::IsMapPage(const QUrl& url) {
    const QUrl page(QString::fromLatin1(CWebView2Holder::kPageUrl));
    return url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == page;
}

MapWebPage::Decision MapWebPage::Decide(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (type == NavigationTypeLinkClicked && IsOutsideLink(url))
        return Decision::OpenOutside;
    if (isMainFrame && IsMapPage(url))
        return Decision::Load;
    return Decision::Refuse;
}

bool MapWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    switch (Decide(url, type, isMainFrame)) {
    case Decision::Load:
        // Every document the view shows comes this way, and only the map page does: the host
        // object's channel reaches no other.
        return true;
    case Decision::OpenOutside:
        OpenOutside(url);
        return false;
    case Decision::Refuse:
        break;
    }
    return false;
}

void MapWebPage::OnNewWindow(QWebEngineNewWindowRequest& request) {
    // No window of the map's is ever made; a link meant for one opens outside when the user
    // clicked it.
    const QUrl url = request.requestedUrl();
    if (request.isUserInitiated() && IsOutsideLink(url))
        OpenOutside(url);
}

} // namespace kestrel

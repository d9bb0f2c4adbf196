/*
 * Reads the start of a version file over HTTP or HTTPS on the calling thread, running a local
 * event loop until kBlockBytes bytes have arrived, the reply ends, a redirect is refused or the
 * stop flag is seen. FetchVersion repeats ReadBlock only after a transfer broke off once the
 * server had answered, and hands a read block to VersionCheck::VersionInBlock. Each redirect
 * passes SameSite before it is followed.
 */
#include "update/VersionFetcher.h"

#include "update/VersionCheck.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace kestrel {
namespace {

// A named host counts only as "localhost" in any case; any other name parses to a null
// QHostAddress and is not loopback.
bool IsLoopback(const QUrl& url) {
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool VersionFetcher::SameSite(const QUrl& from, const QUrl& to) {
    // Resolving first lets a relative redirect such as "/ver.txt" keep the host of `from`, so it
    // passes the host test.
    const QUrl target = from.resolved(to);
    if (target.host().compare(from.host(), Qt::CaseInsensitive) != 0)
        return false;
    // Any https target passes, so http to https on one host is followed; an http target passes
    // only from http, so https to http is refused.
    if (target.scheme() == QLatin1String("https"))
        return true;
    return target.scheme() == QLatin1String("http") && from.scheme() == QLatin1String("http");
}

std::optional<QString> VersionFetcher::FetchVersion(const QString& url) const {
    QByteArray block;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (Stopped())
            return std::nullopt;
        if (attempt > 0)
            QThread::yieldCurrentThread();
        // Bytes of a broken transfer must not lead the next attempt's block.
        block.clear();
        switch (ReadBlock(url, block)) {
        case Outcome::Read:
            return VersionCheck::VersionInBlock(block);
        case Outcome::OpenFailed:
            return std::nullopt;
        case Outcome::ReadFailed:
            break;
        }
    }
    return std::nullopt;
}

VersionFetcher::Outcome VersionFetcher::ReadBlock(const QString& address, QByteArray& block) const {
    // A malformed address or another scheme fails before any request, and as OpenFailed it is not
    // tried again.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        return Outcome::OpenFailed;
    }
    QNetworkAccessManager manager;
    // The system's proxy (http_proxy, https_proxy) for the site; never for this machine.
    if (IsLoopback(url))
        manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "*/*");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(kTransferTimeoutMs);
    // A redirect is followed on the site's own host only, and never from https to http: a
    // version file is not taken from whoever the site points to.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);

    // Declared after the manager, so the reply is deleted before it on return.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    bool full = false;
    bool refused = false;
    // With UserVerifiedRedirectPolicy the reply waits until redirectAllowed is emitted; abort
    // makes it finish, which quits the loop, and `refused` keeps this apart from other errors.
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl& target) {
        if (SameSite(url, target)) {
            emit reply->redirectAllowed();
            return;
        }
        refused = true;
        reply->abort();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Only the room left is read: with 1000 bytes held and 300 available, 24 are read, the
        // block reaches 1024 and the rest stays unread.
        const qsizetype room = VersionCheck::kBlockBytes - block.size();
        block += reply->read(room);
        if (block.size() >= VersionCheck::kBlockBytes) {
            full = true;
            loop.quit();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&] {
        if (Stopped())
            loop.quit();
    });
    stopPoll.start(50);
    // A reply already finished sends no further finished signal to quit the loop.
    if (!reply->isFinished())
        loop.exec();
    stopPoll.stop();

    if (refused)
        return Outcome::OpenFailed;
    if (full) {
        reply->abort();
        return Outcome::Read;
    }
    if (!reply->isFinished()) {
        // Stopped from outside.
        reply->abort();
        return Outcome::OpenFailed;
    }
    // What is left after the last readyRead.
    const qsizetype room = VersionCheck::kBlockBytes - block.size();
    if (room > 0)
        block += reply->read(room);
    // The status is 0 when no HTTP answer came, as on a refused connection; any 4xx or 5xx answer
    // fails at once without a retry.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
        return Outcome::OpenFailed;
    if (reply->error() == QNetworkReply::NoError)
        return Outcome::Read;
    // Without an answer the site was not reached, and trying again at once would not help; a
    // transfer that broke off after the answer began is read again.
    return status == 0 ? Outcome::OpenFailed : Outcome::ReadFailed;
}

} // namespace kestrel

/*
 * A thread that probes whether the tile source can be reached, once per period, and publishes the
 * answer in IsConnected with a running count in Probes. With a local folder the probe is the
 * folder's existence; otherwise it is a HEAD request to the probe URL through the environment's
 * proxy. Stop sets the flag, wakes the wait and joins the thread; a probe in flight is aborted
 * within about 50 ms.
 */
#include "map/CMapConnectionMonitor.h"

#include "map/MapTileSettings.h"
#include "map/WebEngineRuntime.h"

#include <QDir>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <chrono>

namespace kestrel {

CMapConnectionMonitor::CMapConnectionMonitor(QUrl probeUrl, QString localFolder)
    : probeUrl_(std::move(probeUrl)), localFolder_(std::move(localFolder)) {}

CMapConnectionMonitor::~CMapConnectionMonitor() {
    Stop();
}

void CMapConnectionMonitor::Stop() {
    {
        // Set under the mutex so the waiting thread cannot miss the wake between its check and its
        // wait.
        std::lock_guard lock(stopMutex_);
        stop_ = true;
    }
    stopWake_.notify_all();
    wait();
}

bool CMapConnectionMonitor::WaitPeriod() {
    std::unique_lock lock(stopMutex_);
    // True when a full period passes without a stop, false as soon as one is asked.
    return !stopWake_.wait_for(lock, std::chrono::milliseconds(kPeriodMs),
                               [this] { return stop_.load(); });
}

void CMapConnectionMonitor::run() {
    // The first probe comes after one period; IsConnected keeps its first value until then.
    while (WaitPeriod()) {
        IsConnected = Probe() ? 1 : 0;
        ++Probes;
    }
}

bool CMapConnectionMonitor::Probe() {
    if (!localFolder_.isEmpty())
        return QDir(localFolder_).exists();
    if (!probeUrl_.isValid())
        return false;
    QNetworkAccessManager network;
    // The proxy of the environment (http_proxy, https_proxy, no_proxy); never for this machine.
    const QHostAddress address(probeUrl_.host());
    // A loopback address or "localhost" goes direct; other hosts take the first proxy the system
    // gives, if any.
    if (address.isLoopback() || probeUrl_.host() == QStringLiteral("localhost")) {
        network.setProxy(QNetworkProxy::NoProxy);
    } else {
        const QList<QNetworkProxy> proxies =
            QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(probeUrl_));
        if (!proxies.isEmpty())
            network.setProxy(proxies.front());
    }
    QNetworkRequest request(probeUrl_);
    request.setRawHeader("Accept", "*/*");
    request.setHeader(QNetworkRequest::UserAgentHeader, WebEngineRuntime::UserAgent());
    request.setRawHeader("Referer", probeUrl_.adjusted(QUrl::RemovePath).toEncoded() +
                                        MapTileSettings::kRefererPath);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(kProbeTimeoutMs);
    // A redirect is an answer of the tile server; where it points is not asked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.head(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A stop does not wait for a slow server.
    QTimer stopCheck;
    // The stop flag is polled every 50 ms; an abort finishes the reply, which ends the loop.
    QObject::connect(&stopCheck, &QTimer::timeout, &loop, [&] {
        if (stop_)
            reply->abort();
    });
    stopCheck.start(50);
    // A reply already finished would never signal, so the loop is skipped.
    if (!reply->isFinished())
        loop.exec();
    // Any answer of the server, an error status included, means it can be reached.
    const bool answered = reply->error() == QNetworkReply::NoError ||
                          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    delete reply;
    return answered;
}

} // namespace kestrel

// The once-a-run version check against a version site on 127.0.0.1: reading the version
// files, the comparisons, the notice text, and the thread that shows the notice.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "CardFixture.h"
#include "VersionServer.h"
#include "jobs/JobTestSupport.h"
#include "settings/SettingsStore.h"
#include "shell/UiQText.h"
#include "update/CInetConnectionAsync.h"
#include "update/CUpdateDialog.h"
#include "update/UpdateSite.h"
#include "update/VersionCheck.h"
#include "update/VersionFetcher.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kestrel {
namespace {

// Path of the viewer's version file on the test site. `UpdateSite` builds the same path under the
// configured host, as the site configuration test shows.
constexpr const char* kViewerPath = "/0_recorder/viewer/Ravenlog4/Ravenlog4_version.txt";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Each call uses a new fetcher without a stop flag.
std::optional<QString> Fetch(const test::VersionServer& server, const std::string& path) {
    return VersionFetcher().FetchVersion(Q(server.Url(path)));
}

TEST(VersionFetch, ReadsTheTextAfterTheMarkerInTheFirstBlockOnly) {
    test::VersionServer server;
    // 1021 fillers put "VER:" at bytes 1021 to 1024, so the marker crosses the 1024-byte block end
    // and is not found.
    const std::string filler(1021, 'x');
    struct Case {
        const char* Name;
        std::string Body;
        std::optional<QString> Expected;
    } cases[] = {
        {"plain", "VER:2.0.0.1", QStringLiteral("2.0.0.1")},
        {"text before, first marker wins", "release\r\nVER:1.2.4A VER:9",
         QStringLiteral("1.2.4A VER:9")},
        {"trailing line break kept", "VER:1.2.3\r\n", QStringLiteral("1.2.3\r\n")},
        {"no marker", "version 2.0.0.1", std::nullopt},
        {"marker after the first 1024 bytes", std::string(1024, ' ') + "VER:2.0.0.1", std::nullopt},
        {"marker cut by the block's end", filler + "VER:2.0.0.1", std::nullopt},
        {"version cut at the block's end", std::string(1014, ' ') + "VER:2.0.0.1",
         QStringLiteral("2.0.0.")},
        {"CP932 text", "VER:2.1\x81\x69\x83\xC0\x81\x6A", QStringLiteral("2.1（β）")},
        {"empty file", "", QString()},
    };
    for (const Case& c : cases) {
        const std::string path = std::string("/") + c.Name;
        // Blanks and commas in the case name become underscores, so the name can serve as the
        // request path.
        std::string escaped = path;
        for (char& ch : escaped)
            if (ch == ' ' || ch == ',')
                ch = '_';
        server.Set(escaped, {200, c.Body});
        EXPECT_EQ(Fetch(server, escaped), c.Expected) << c.Name;
    }
}

TEST(VersionFetch, FailsForErrorsAndRetriesOnlyABrokenRead) {
    test::VersionServer server;
    // An error page is no version file, even when it holds the marker.
    server.Set("/missing", {404, "VER:2.0.0.1"});
    EXPECT_EQ(Fetch(server, "/missing"), std::nullopt);
    EXPECT_EQ(server.Requests("/missing"), 1);

    // A body cut off mid-read is the only failure retried, `kReadAttempts` times in all; a 404 is
    // asked for once.
    server.Set("/broken", {200, "VER:2.0", /*BreakOff=*/true});
    EXPECT_EQ(Fetch(server, "/broken"), std::nullopt);
    EXPECT_EQ(server.Requests("/broken"), VersionFetcher::kReadAttempts);

    // Nobody listens on a port that was just given up.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(VersionFetcher().FetchVersion(QStringLiteral("http://127.0.0.1:%1/v").arg(closed)),
              std::nullopt);
    EXPECT_LT(clock.elapsed(), 3000);
    // A file URL is refused, so only web addresses are fetched.
    EXPECT_EQ(VersionFetcher().FetchVersion(QStringLiteral("file:///etc/hostname")), std::nullopt);
}

TEST(VersionFetch, AStopEndsAFetchThatWaitsForTheServer) {
    test::VersionServer server;
    // The server holds its answer 5000 ms. The stop flag set after 200 ms must end the fetch
    // inside 2000 ms with no version.
    server.Set("/slow", {200, "VER:2.0.0.1", false, 5000});
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(VersionFetcher(&stop).FetchVersion(Q(server.Url("/slow"))), std::nullopt);
    EXPECT_LT(clock.elapsed(), 2000);
    stopper.join();
}

TEST(VersionCheckRules, NormalisationDropsLettersAndStopsBeforeTheThirdDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.2.3A", "1.2.3"},
        {"1.2.3.0", "1.2.3"},
        {"1.2.3C", "1.2.3"},
        {"1.2.3", "1.2.3"},
        {"v1.10.2.7", "1.10.2"},
        {"1.2.3\r\n", "1.2.3\r\n"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(VersionCheck::Normalise(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// One check against the test site, recorder version `device`.
struct CheckRun {
    // Site addresses in the order viewer version, viewer page, recorder version, recorder page,
    // all on the one test server.
    test::VersionServer Server;
    VersionCheck::Site Site() const {
        return {Q(Server.Url(kViewerPath)), Q(Server.Url("/viewer.html")),
                Q(Server.Url("/fw/version.txt")), Q(Server.Url("/fw/page.html"))};
    }
    // One fetcher serves both requests of the check through the callback.
    std::optional<VersionCheck::Findings> Run(const QString& device) const {
        const VersionFetcher fetcher;
        return VersionCheck::Run(device, Site(),
                                 [&](const QString& url) { return fetcher.FetchVersion(url); });
    }
};

// With no recorder file set on the server, its request is answered as missing.
TEST(VersionCheckRules, ViewerAndRecorderComparisons) {
    struct Case {
        const char* Device;
        std::string ViewerFile;
        std::string RecorderFile;
        bool ViewerUpdate;
        bool RecorderUpdate;
    } cases[] = {
        {"", "VER:2.0.0.0", "", false, false},
        {"", "VER:2.0.0.1", "", true, false},
        {"", "VER: 2.0.0.0\r\n", "", false, false}, // blanks around a version are no part of it
        {"", "VER:1.9.0.0", "", true, false},       // any difference counts
        {"1.2.3.0", "VER:2.0.0.0", "VER:1.2.3", false, false},
        {"1.2.3A", "VER:2.0.0.0", "VER:1.2.4A", false, true},
        {"1.2.3A", "VER:2.0.0.0", "VER:1.2.3\r\n", false, false},
        {"1.2.3A", "VER:2.0.0.0", "no marker", false, false},
        {"1.2.3", "VER:2.0.0.0", "VER:1.2.4", false, false}, // no model code: not asked
    };
    for (const Case& c : cases) {
        CheckRun run;
        run.Server.Set(kViewerPath, {200, c.ViewerFile});
        if (!c.RecorderFile.empty())
            run.Server.Set("/fw/version.txt", {200, c.RecorderFile});
        const auto findings = run.Run(QString::fromLatin1(c.Device));
        ASSERT_TRUE(findings) << c.Device << " " << c.ViewerFile;
        EXPECT_EQ(findings->ViewerUpdate, c.ViewerUpdate) << c.Device << " " << c.ViewerFile;
        EXPECT_EQ(findings->RecorderUpdate, c.RecorderUpdate) << c.Device << " " << c.RecorderFile;
        // An empty device version and the bare "1.2.3" must never request the recorder's file.
        if (std::string(c.Device).empty() || c.Device == std::string("1.2.3")) {
            EXPECT_EQ(run.Server.Requests("/fw/version.txt"), 0) << c.Device;
        }
    }
}

// Any unusable viewer version makes the whole `Run` return no findings.
TEST(VersionCheckRules, AVersionIsTrimmedAndAnUnusableOneIsAFailedFetch) {
    struct Case {
        const char* Name;
        std::string ViewerFile;
        std::optional<QString> Latest; // none: the fetch counts as failed
    } cases[] = {
        {"line break after the same version", "VER:2.0.0.0\r\n", QStringLiteral("2.0.0.0")},
        {"blanks around a newer one", "VER:\t2.0.0.1 \n", QStringLiteral("2.0.0.1")},
        {"empty file", "", std::nullopt},
        {"nothing after the marker", "VER:", std::nullopt},
        {"only blanks after the marker", "VER: \r\n", std::nullopt},
        {"a bell inside", "VER:2.0\a.1", std::nullopt},
        {"an escape sequence", "VER:\x1b[31m2.0.0.1", std::nullopt},
        {"a second line", "VER:2.0.0.1\r\nchanges: none", std::nullopt},
        {"bytes the code page does not define", "VER:2.0.0.1\x81", std::nullopt},
        {"thirty-two characters", "VER:" + std::string(32, '9'), QString(32, QLatin1Char('9'))},
        {"thirty-three characters", "VER:" + std::string(33, '9'), std::nullopt},
    };
    for (const Case& c : cases) {
        CheckRun run;
        run.Server.Set(kViewerPath, {200, c.ViewerFile});
        const auto findings = run.Run(QString());
        ASSERT_EQ(findings.has_value(), c.Latest.has_value()) << c.Name;
        if (!findings)
            continue;
        EXPECT_EQ(findings->ViewerUpdate, *c.Latest != QStringLiteral("2.0.0.0")) << c.Name;
        if (findings->ViewerUpdate) {
            EXPECT_EQ(findings->LatestViewer, *c.Latest) << c.Name;
        }
    }
    // The recorder's version file follows the same rule: an unusable one reports nothing.
    CheckRun run;
    run.Server.Set(kViewerPath, {200, "VER:2.0.0.0"});
    // The bell makes the recorder's value unusable. Findings still come back, but without a
    // recorder update.
    run.Server.Set("/fw/version.txt", {200, "VER:1.2.4\x07"});
    const auto findings = run.Run(QStringLiteral("1.2.3A"));
    ASSERT_TRUE(findings);
    EXPECT_FALSE(findings->RecorderUpdate);
}

TEST(VersionFetch, FollowsARedirectOnTheSiteOnly) {
    test::VersionServer site;
    test::VersionServer elsewhere("127.0.0.2");
    elsewhere.Set("/v", {200, "VER:9.9.9.9"});
    site.Set("/v", {200, "VER:2.0.0.1"});
    // The fifth field is the redirect target: a bare path, the site's own full URL, or another
    // server.
    site.Set("/moved", {302, "", false, 0, "/v"});
    site.Set("/moved-whole", {301, "", false, 0, site.Url("/v")});
    site.Set("/away", {302, "", false, 0, elsewhere.Url("/v")});
    EXPECT_EQ(Fetch(site, "/moved"), QStringLiteral("2.0.0.1"));
    EXPECT_EQ(Fetch(site, "/moved-whole"), QStringLiteral("2.0.0.1"));
    EXPECT_EQ(Fetch(site, "/away"), std::nullopt);
    // A redirect off the site ends the fetch after one request, and the other server is never
    // contacted.
    EXPECT_EQ(site.Requests("/away"), 1) << "a refused redirect is not tried again";
    EXPECT_EQ(elsewhere.Requests(), 0);

    const QUrl http(QStringLiteral("http://site.example/v"));
    const QUrl https(QStringLiteral("https://site.example/v"));
    // A relative target and a host differing only in case count as the same site, as does going
    // from http to https. Going from https down to http, another host, or another scheme does not.
    EXPECT_TRUE(VersionFetcher::SameSite(http, QUrl(QStringLiteral("/w"))));
    EXPECT_TRUE(VersionFetcher::SameSite(http, QUrl(QStringLiteral("https://SITE.example/w"))));
    EXPECT_FALSE(VersionFetcher::SameSite(https, QUrl(QStringLiteral("http://site.example/w"))));
    EXPECT_FALSE(VersionFetcher::SameSite(http, QUrl(QStringLiteral("http://other.example/v"))));
    EXPECT_FALSE(VersionFetcher::SameSite(http, QUrl(QStringLiteral("ftp://site.example/v"))));
}

TEST(VersionCheckRules, AFailingViewerFetchSuppressesTheWholeNotice) {
    CheckRun run;
    run.Server.Set("/fw/version.txt", {200, "VER:1.2.4A"});
    // The viewer's version file is missing (404): nothing at all, the recorder update too.
    EXPECT_FALSE(run.Run(QStringLiteral("1.2.3A")));
    // The recorder's file is still fetched once, even though nothing ends up reported.
    EXPECT_EQ(run.Server.Requests("/fw/version.txt"), 1);
    run.Server.Set(kViewerPath, {200, "no marker here"});
    EXPECT_FALSE(run.Run(QStringLiteral("1.2.3A")));
}

TEST(VersionCheckRules, BothUpdatesInOneNoticeWithTheExactText) {
    CheckRun run;
    run.Server.Set(kViewerPath, {200, "VER:2.0.0.1"});
    run.Server.Set("/fw/version.txt", {200, "VER:1.2.4A"});
    const auto findings = run.Run(QStringLiteral("1.2.3A"));
    ASSERT_TRUE(findings);
    const QString recorderPage = Q(run.Server.Url("/fw/page.html"));
    const QString viewerPage = Q(run.Server.Url("/viewer.html"));
    // The recorder block comes first and the viewer block second, three line breaks apart.
    // "1.2.3A" is shown as "1.2.3.A", with a dot before the letter.
    const QString expected = UiQText(107) + "\r\n\r\n" + UiQText(110) + ":\r\n" + UiQText(109) +
                             "1.2.3.A   →   " + UiQText(111) + "1.2.4.A\r\n\r\nURL : <a href=\"" +
                             recorderPage + "\">" + recorderPage + "</a>\r\n\r\n\r\n" +
                             UiQText(112) + ":\r\n" + UiQText(109) + "2.0.0.0   →   " +
                             UiQText(111) + "2.0.0.1\r\n\r\nURL : <a href=\"" + viewerPage + "\">" +
                             viewerPage + "</a>\r\n";
    EXPECT_EQ(VersionCheck::NoticeText(*findings), expected);

    VersionCheck::Findings viewerOnly;
    viewerOnly.ViewerUpdate = true;
    viewerOnly.LatestViewer = QStringLiteral("2.0.0.1");
    viewerOnly.ViewerPage = viewerPage;
    // A notice with only the viewer block has no line break after its link, while the two-block
    // text ends with one.
    EXPECT_EQ(VersionCheck::NoticeText(viewerOnly),
              UiQText(107) + "\r\n\r\n" + UiQText(112) + ":\r\n" + UiQText(109) + "2.0.0.0   →   " +
                  UiQText(111) + "2.0.0.1\r\n\r\nURL : <a href=\"" + viewerPage + "\">" +
                  viewerPage + "</a>");
    // Empty findings give an empty notice text.
    EXPECT_TRUE(VersionCheck::NoticeText(VersionCheck::Findings{}).isEmpty());
}

TEST(VersionCheckRules, AVersionFileCannotAddMarkupToTheNotice) {
    VersionCheck::Findings findings;
    findings.ViewerUpdate = true;
    findings.LatestViewer = QStringLiteral("<a href=\"http://elsewhere/\">2.1</a>");
    findings.ViewerPage = QStringLiteral("http://site/viewer.html");
    const QString text = VersionCheck::NoticeText(findings);
    // Only the page link adds an anchor; markup in the version text must not produce a second one.
    EXPECT_EQ(text.count(QStringLiteral("<a ")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("elsewhere/\">")));
}

TEST(UpdateSiteConfig, HostAndModelAddresses) {
    test::TempWorkDir dir;
    SettingsStore::CaptureSettingsFolder();
    // Before any settings are written there is no host and no site.
    EXPECT_FALSE(UpdateSite::Host());
    EXPECT_FALSE(UpdateSite::SiteFor(QStringLiteral("1.2.3A")));
    const std::pair<const char*, const char*> hosts[] = {
        {"", ""},
        {"ftp://files.example.net", ""},
        {"downloads.example.net", "http://downloads.example.net"},
        {"https://downloads.example.net/", "https://downloads.example.net"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
    };
    for (const auto& [value, expected] : hosts) {
        ASSERT_TRUE(WriteSetting("UPDATE", "HOST", value));
        const auto host = UpdateSite::Host();
        EXPECT_EQ(host ? host->toString() : QString(), QString::fromLatin1(expected)) << value;
    }
    ASSERT_TRUE(WriteSetting("UPDATE", "VERSION_A", "/fw/a.txt"));
    // A full page address is kept as given, even on another host. A relative version path is
    // joined to the host.
    ASSERT_TRUE(WriteSetting("UPDATE", "PAGE_A", "https://other.example.org/a.html"));
    ASSERT_TRUE(WriteSetting("UPDATE", "VERSION_C", "javascript:alert(1)"));
    const auto a = UpdateSite::SiteFor(QStringLiteral("1.2.3A"));
    ASSERT_TRUE(a);
    EXPECT_EQ(
        a->ViewerVersionUrl,
        QStringLiteral("http://127.0.0.1:8080/0_recorder/viewer/Ravenlog4/Ravenlog4_version.txt"));
    EXPECT_EQ(a->ViewerPageUrl,
              QStringLiteral("http://127.0.0.1:8080/0_recorder/viewer/Ravenlog4/viewer.html"));
    EXPECT_EQ(a->RecorderVersionUrl, QStringLiteral("http://127.0.0.1:8080/fw/a.txt"));
    EXPECT_EQ(a->RecorderPageUrl, QStringLiteral("https://other.example.org/a.html"));
    // A "javascript:" value yields no recorder version address.
    EXPECT_TRUE(UpdateSite::SiteFor(QStringLiteral("1.2.3C"))->RecorderVersionUrl.isEmpty());
    // No VERSION_0 is written here, so this version gets no recorder address either.
    EXPECT_TRUE(UpdateSite::SiteFor(QStringLiteral("1.2.3.0"))->RecorderVersionUrl.isEmpty());
}

class UpdateThread : public testing::Test {
  protected:
    void SetUp() override { SettingsStore::CaptureSettingsFolder(); }
    // The host is the test server and the version and page paths are relative, so they resolve
    // onto that server.
    void Configure() {
        ASSERT_TRUE(WriteSetting("UPDATE", "HOST", server.Base()));
        ASSERT_TRUE(WriteSetting("UPDATE", "VERSION_0", "/fw/0.txt"));
        ASSERT_TRUE(WriteSetting("UPDATE", "PAGE_0", "/fw/0.html"));
    }
    test::TempWorkDir dir;
    test::VersionServer server;
};

TEST_F(UpdateThread, WithNoSiteConfiguredNothingIsContacted) {
    UpdateSite::WriteDefaults();
    CInetConnectionAsync connection;
    // After the defaults are written nothing is there to contact: the check does not start and no
    // request reaches the server.
    EXPECT_FALSE(connection.StartUpdateCheck(QStringLiteral("1.2.3.0")));
    QTest::qWait(100);
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_EQ(connection.Notice(), nullptr);
}

TEST_F(UpdateThread, RunsOncePerRunAndShowsTheNotice) {
    Configure();
    server.Set(kViewerPath, {200, "VER:2.0.0.0"});
    server.Set("/fw/0.txt", {200, "VER:1.2.4"});
    CInetConnectionAsync connection;
    ASSERT_TRUE(connection.StartUpdateCheck(QStringLiteral("1.2.3.0")));
    // A second start in the same run is refused.
    EXPECT_FALSE(connection.StartUpdateCheck(QStringLiteral("1.2.3.0")));
    ASSERT_TRUE(test::PumpUntil([&] { return connection.Notice() != nullptr; }, 10000));
    CUpdateDialog* notice = connection.Notice();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->windowTitle(), UiQText(108));
    EXPECT_TRUE(notice->LinkText().contains(QStringLiteral("1.2.3.0   →   ")));
    EXPECT_TRUE(notice->LinkText().contains(Q(server.Url("/fw/0.html"))));
    EXPECT_EQ(server.Requests(kViewerPath), 1);
    EXPECT_EQ(server.Requests("/fw/0.txt"), 1);
    // Stopping also closes the notice.
    connection.Stop();
    EXPECT_EQ(connection.Notice(), nullptr);
}

TEST_F(UpdateThread, NoUpdateShowsNothingAndAStopEndsAWaitingCheck) {
    Configure();
    server.Set(kViewerPath, {200, "VER:2.0.0.0"});
    {
        CInetConnectionAsync connection;
        ASSERT_TRUE(connection.StartUpdateCheck(QString()));
        ASSERT_TRUE(test::PumpUntil([&] { return connection.Finished(); }, 10000));
        // Delivers any event still queued after the finish, so a late notice would be seen.
        QCoreApplication::processEvents();
        EXPECT_EQ(connection.Notice(), nullptr);
    }
    // The viewer's answer is now held for 5000 ms. The check is stopped while it waits and must
    // return within 1500 ms.
    server.Set(kViewerPath, {200, "VER:2.0.0.1", false, 5000});
    CInetConnectionAsync connection;
    ASSERT_TRUE(connection.StartUpdateCheck(QString()));
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    connection.Stop();
    EXPECT_LT(clock.elapsed(), 1500);
    QCoreApplication::processEvents();
    EXPECT_EQ(connection.Notice(), nullptr);
    // A stopped check has still used up the run's one start.
    EXPECT_FALSE(connection.StartUpdateCheck(QString()));
}

// The viewer starts the check once, as it starts, whether its map can be shown or not.
TEST_F(UpdateThread, TheWindowStartsItOnceWithOrWithoutTheWebEngine) {
    Configure();
    server.Set(kViewerPath, {200, "VER:2.0.0.1"});
    // The removable root points at a folder that does not exist, so the window opens without a
    // card.
    test::ScopedEnv noCard("KESTREL_REMOVABLE_ROOTS", (dir.Path() / "no-card").string());
    for (const bool webEngine : {false, true}) {
        std::optional<test::ScopedEnv> missing;
        // Pointing the web-engine process at a path that does not exist makes the map unavailable;
        // `NoMap` then reads 1.
        if (!webEngine)
            missing.emplace("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
        // Without the web engine the window says so once, in its notice.
        test::ModalDriver driver;
        // The server is shared by both loop passes, so requests are counted from this pass's
        // start.
        const int before = server.Requests(kViewerPath);
        CKestrelDlg window;
        ASSERT_TRUE(window.Initialise());
        window.show();
        EXPECT_EQ(window.NoMap(), webEngine ? 0 : 1);
        ASSERT_TRUE(
            test::PumpUntil([&] { return window.UpdateCheck().Notice() != nullptr; }, 10000))
            << "web engine " << webEngine;
        EXPECT_TRUE(window.UpdateCheck().Notice()->LinkText().contains(QStringLiteral("2.0.0.1")));
        // Waits a further 500 ms so a second request, if one were made, would be counted.
        test::PumpUntil([] { return false; }, 500);
        EXPECT_EQ(server.Requests(kViewerPath), before + 1) << "web engine " << webEngine;
        // Without the web engine exactly one message is shown; with it, none.
        EXPECT_EQ(driver.Messages.size(), webEngine ? 0u : 1u) << "web engine " << webEngine;
        // The window is shut down explicitly before it is destroyed at the end of the pass.
        window.Shutdown();
    }
}

} // namespace
} // namespace kestrel

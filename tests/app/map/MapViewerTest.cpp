// The map in the whole viewer: the main window opens a folder of generated recordings with GPS
// and events, the map page gets its tiles from a server on this machine, and the test reads
// what the page holds (lines, icons, marker) and looks at the window's pictures.
#include "CKestrelDlg.h"
#include "CardFixture.h"
#include "MapTestSupport.h"
#include "WindowSupport.h"
#include "engine/EngineContext.h"
#include "jobs/CJobController.h"
#include "jobs/JobTestSupport.h"
#include "map/CGoogleMapDlg2.h"
#include "map/CGoogleMapDlgWrap.h"
#include "mkrec/MovieMaker.h"
#include "shell/AppEvent.h"
#include "skin/CLogoDlg.h"
#include "skin/CSkinButton.h"
#include "transport/CTransportController.h"
#include "views/CInfoDlg.h"
#include "views/ShownRecording.h"

#include <QDir>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::Eval;
using test::EvalUntil;
using test::PumpUntil;

// Ten seconds of one drive per recording: time enough, on a busy machine, for the page's
// one-second loop to follow the playing recording before it ends.
constexpr int kRecords = 100;

enum class Hemisphere { NorthEast, SouthWest };

// Two recordings of one drive on a card: an impact recording whose records carry the test
// drive's events (one of each kind from record 2 to 19, GPS lost from 16 to 19), then a
// continuous one. In the north-east the drive is near Tokyo, in the south-west near Santiago,
// where latitude and longitude are both negative.
class MapFolder {
  public:
    static const MapFolder& Get(Hemisphere hemisphere = Hemisphere::NorthEast) {
        if (hemisphere == Hemisphere::SouthWest) {
            static MapFolder southWest(hemisphere);
            return southWest;
        }
        static MapFolder northEast(hemisphere);
        return northEast;
    }
    // The folder of the recordings, and the card (the folder that holds DCIM).
    const fs::path& Path() const { return folder_; }
    const fs::path& Card() const { return card_; }
    // Every position with a fix that the records of the first recording hold.
    const std::vector<std::pair<double, double>>& Positions() const { return positions_; }

  private:
    explicit MapFolder(Hemisphere hemisphere) {
        std::string pattern = testing::TempDir() + "kestrel-mapcard-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data()))
            dir_ = made;
        card_ = dir_ / "CARD";
        folder_ = card_ / "DCIM" / "100_0501";
        fs::create_directories(folder_);
        const mkrec::CivilTime start{2024, 5, 1, 10, 0, 0};
        for (int i = 0; i < 2; ++i) {
            mkrec::MovieOptions m;
            m.Seconds = kRecords / 10.0;
            m.Video.Width = 320;
            m.Video.Height = 180;
            m.Drive.Start = start;
            m.Drive.FirstRecord = i * kRecords;
            if (hemisphere == Hemisphere::SouthWest) {
                m.Drive.StartLatitude = -(33.0 + 26.5 / 60.0);
                m.Drive.StartLongitude = -(70.0 + 39.8 / 60.0);
            }
            m.RecordsOverride = kRecords;
            const std::string name =
                mkrec::FileStem(mkrec::AddSeconds(start, i * kRecords / 10)) + (i ? "_A" : "_G");
            const mkrec::MovieSummary made = mkrec::MakeMovie(m, folder_ / (name + ".MOV"));
            if (i > 0)
                continue;
            for (const mkrec::RecordValues& r : made.Udat.Records) {
                if (r.GpsStatus == 'A')
                    positions_.emplace_back(
                        mkrec::DegreesFromText(r.Latitude) * (r.LatitudeSign ? 1 : -1),
                        mkrec::DegreesFromText(r.Longitude) * (r.LongitudeSign ? 1 : -1));
            }
        }
    }
    ~MapFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    fs::path card_;
    fs::path folder_;
    std::vector<std::pair<double, double>> positions_;
};

class MapViewer : public ::testing::Test {
  protected:
    // The window on the drive's folder, or (`asCard`) on the card found as the start source.
    void Start(bool tilesOn, Hemisphere hemisphere = Hemisphere::NorthEast, bool asCard = false) {
        tiles_.SetOn(tilesOn);
        env_ =
            std::make_unique<test::ScopedEnv>("KESTREL_TILE_URL", tiles_.Template().toStdString());
        const MapFolder& drive = MapFolder::Get(hemisphere);
        if (asCard) {
            card_ =
                std::make_unique<test::ScopedEnv>("KESTREL_REMOVABLE_ROOTS", drive.Card().string());
            ASSERT_TRUE(window_.Initialise());
        } else {
            ASSERT_TRUE(window_.Initialise(drive.Path()));
        }
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        ASSERT_TRUE(test::WaitRecordingShown(window_, 15000));
        ASSERT_TRUE(PumpUntil([&] { return window_.MapBridge()->PageReady == 1; }, 15000));
        // The track and the icons are on the page.
        ASSERT_TRUE(EvalUntil(Page(), QStringLiteral("orbitgrplist.grpline.length > 0 && "
                                                     "cplist.markers.length > 0")));
        ASSERT_TRUE(PumpUntil([&] { return window_.MapView()->isVisible(); }, 5000));
    }
    CTransportController& T() { return window_.Transport(); }
    EngineContext& E() { return *window_.Engine(); }
    QWebEnginePage* Page() { return window_.MapView()->Browser.View()->page(); }
    QVariant Queued(const QString& expression) { return test::Queued(Page(), expression); }
    QString Json(const QString& expression) {
        return Queued(QStringLiteral("JSON.stringify(%1)").arg(expression)).toString();
    }
    // Points of all the driven lines on the page.
    int DrivenPoints() {
        return Queued(QStringLiteral("orbitgrplist.histline.reduce((n, l) => n + "
                                     "l.getLatLngs().length, 0)"))
            .toInt();
    }
    // What the page shows, in the order the page holds it: colour, opacity and points of each
    // line of the whole track, and kind, frame and position of each icon.
    QString Lines() {
        return Json(QStringLiteral("orbitgrplist.grpline.map(l => [l.options.color, "
                                   "l.options.opacity, l.getLatLngs().length])"));
    }
    QString Icons() {
        return Json(QStringLiteral("cplist.markers.map(m => [g_iconurl.indexOf("
                                   "m.marker.getIcon().options.iconUrl), m.ipos, "
                                   "m.lat.toFixed(6), m.lng.toFixed(6)])"));
    }
    // The page's commands arrive in order but apart from the test's reads: the page gets a
    // moment to hold `expected`.
    ::testing::AssertionResult ShowsIcons(const QString& expected) {
        QString shown;
        if (PumpUntil([&] { return (shown = Icons()) == expected; }, 3000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the page shows " << shown.toStdString()
                                             << "\n instead of " << expected.toStdString();
    }
    // The icons the page should hold for the shown recording's event positions: the last
    // collected first, none at (0, 0).
    QString ExpectedIcons() {
        QStringList icons;
        const std::vector<EventPosition>& events = T().Shown().EventPositions();
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->Latitude == 0.0 && it->Longitude == 0.0)
                continue;
            // Kinds with the same picture share one index of the page's table.
            const int icon =
                Queued(QStringLiteral("g_iconurl.indexOf(g_iconurl[%1])").arg(it->Kind)).toInt();
            icons << QStringLiteral("[%1,%2,\"%3\",\"%4\"]")
                         .arg(icon)
                         .arg(it->Slot)
                         .arg(it->Latitude, 0, 'f', 6)
                         .arg(it->Longitude, 0, 'f', 6);
        }
        return QLatin1Char('[') + icons.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    QImage Shot(const char* name) {
        PumpUntil([] { return false; }, 500);
        const QImage shot = window_.grab().toImage();
        QDir().mkpath(QStringLiteral(KESTREL_SCREENSHOT_DIR));
        shot.save(QStringLiteral(KESTREL_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name)));
        return shot;
    }
    QRect MapArea() const { return window_.MapView()->geometry(); }

    // Whether the page's marker and the driven part of the line show the recording's point for
    // the frame the window shows (the marker stands on the last point before the frame), and
    // the page has asked for that frame. Waits a moment for the page.
    ::testing::AssertionResult MapShowsTheShownFrame() {
        const int frame = window_.InfoView()->Slot;
        if (window_.MapPosition().Frame != frame)
            return ::testing::AssertionFailure()
                   << "the map was given frame " << window_.MapPosition().Frame << ", the "
                   << "window shows " << frame;
        const std::vector<TrackPoint>& points = *T().Shown().Tracks().Recording;
        const auto after = std::find_if(points.begin(), points.end(),
                                        [&](const TrackPoint& p) { return p.Time >= frame; });
        int index = static_cast<int>(after - points.begin());
        if (index > 0)
            index = std::min(index - 1, static_cast<int>(points.size()) - 1);
        const TrackPoint& expected = points.at(static_cast<size_t>(index));
        QVariantList shown;
        const auto matches = [&] {
            shown =
                Queued(QStringLiteral("[g_marker.getLatLng().lat, g_marker.getLatLng().lng, "
                                      "g_lastJpgNum, orbitgrplist.histline.reduce((n, l) => n + "
                                      "l.getLatLngs().length, 0), orbitgrplist.orbitlist.some(s => "
                                      "s.start === %1)]")
                           .arg(index))
                    .toList();
            // A segment that starts at the marker's point is still all ahead.
            const int driven = shown.value(4).toBool() ? index : index + 1;
            return shown.size() == 5 && std::abs(shown[0].toDouble() - expected.Latitude) < 1e-9 &&
                   std::abs(shown[1].toDouble() - expected.Longitude) < 1e-9 &&
                   shown[2].toInt() == frame && shown[3].toInt() == driven;
        };
        if (PumpUntil(matches, 3000))
            return ::testing::AssertionSuccess();
        QStringList text;
        for (const QVariant& v : shown)
            text << v.toString();
        return ::testing::AssertionFailure()
               << "frame " << frame << ": the page shows [" << text.join(", ").toStdString()
               << "] (marker, frame asked, driven points), the recording's point " << index
               << " is " << expected.Latitude << ", " << expected.Longitude;
    }

    // Clicks the event icon on top at the last icon's place; the frame of that icon.
    int ClickAnIcon() {
        const auto where = [this] {
            return Queued(QStringLiteral(
                              "(() => { const m = cplist.markers[cplist.markers.length - 1]"
                              ".marker; const p = g_map.latLngToContainerPoint(m.getLatLng()); "
                              "const on = document.elementFromPoint(p.x, p.y - 16); "
                              "const top = cplist.markers.find(c => c.marker.getElement() === "
                              "on); return [p.x, p.y - 16, top ? top.ipos : -1]; })()"))
                .toList();
        };
        // The map may still be moving to the shown position: the icon is clicked where it
        // has come to rest.
        QVariantList hit = where();
        for (int look = 0; look < 20; ++look) {
            QTest::qWait(100);
            const QVariantList again = where();
            if (again == hit)
                break;
            hit = again;
        }
        if (hit.size() != 3)
            return -1;
        QWebEngineView* view = window_.MapView()->Browser.View();
        const QPoint at(qRound(hit[0].toDouble() * view->zoomFactor()),
                        qRound(hit[1].toDouble() * view->zoomFactor()));
        if (!view->focusProxy())
            return -1;
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, Qt::NoModifier, at);
        return hit[2].toInt();
    }
    // Pauses the first recording at `frame` with the position slider, as a user would.
    void SlideTo(int frame) {
        PostAppEvent(&window_, WM_APP_SLIDER_PRESS, CKestrelDlg::IdSeekSlider, frame);
        PostAppEvent(&window_, WM_APP_SLIDER_RELEASE, CKestrelDlg::IdSeekSlider, frame);
        PumpUntil([&] { return window_.InfoView()->Slot == frame; }, 3000);
    }
    void Key(Qt::Key key) { QTest::keyClick(&window_, key); }

    test::TempWorkDir dir_;
    test::TileServer tiles_;
    std::unique_ptr<test::ScopedEnv> env_;
    std::unique_ptr<test::ScopedEnv> card_;
    CKestrelDlg window_;
};

TEST_F(MapViewer, TilesTrackIconsAndMarkerFollowThePlayerAndAClickSeeks) {
    Start(true);
    ASSERT_TRUE(PumpUntil([&] { return tiles_.TileRequests() > 0; }, 10000));
    for (const auto& r : tiles_.Requests()) {
        EXPECT_TRUE(r.UserAgent.startsWith("Kestrel/")) << r.Path.constData();
        EXPECT_FALSE(r.Referer.isEmpty()) << r.Path.constData();
    }
    // The whole track: both recordings' points with a fix, red at half opacity.
    const std::vector<TrackPoint>& all = T().Shown().Tracks().AllFiles;
    ASSERT_EQ(all.size(), 2u * (kRecords - 4));
    EXPECT_EQ(Lines(), QStringLiteral(R"([["#FF0000",0.5,%1]])").arg(all.size()));

    // An icon for each event, where the records put it; the radar event of record 18 has a GPS
    // sample without a fix and gets none, and the track counts as drawn all the same.
    EXPECT_TRUE(window_.MapBridge()->TrackDrawn);
    const QString icons = ExpectedIcons();
    EXPECT_TRUE(ShowsIcons(icons));
    const QVariantList markers =
        Queued(QStringLiteral("cplist.markers.map(m => [m.lat, m.lng])")).toList();
    ASSERT_GE(markers.size(), 5) << icons.toStdString();
    for (const QVariant& m : markers) {
        const double lat = m.toList().value(0).toDouble();
        const double lng = m.toList().value(1).toDouble();
        const auto& positions = MapFolder::Get().Positions();
        EXPECT_TRUE(std::any_of(positions.begin(), positions.end(),
                                [&](const auto& p) {
                                    return std::abs(p.first - lat) < 1e-6 &&
                                           std::abs(p.second - lng) < 1e-6;
                                }))
            << lat << ", " << lng;
    }

    // Playing: the driven part grows and the marker stays on the point before the frame.
    QTest::mouseClick(window_.CommandButton(2), Qt::LeftButton);
    ASSERT_EQ(E().PlayState, kPlayStatePlaying);
    ASSERT_TRUE(EvalUntil(Page(), QStringLiteral("g_lastJpgNum > 0")));
    const int drivenFirst = DrivenPoints();
    const int firstSeen = Queued(QStringLiteral("g_lastJpgNum")).toInt();
    ASSERT_TRUE(EvalUntil(Page(), QStringLiteral("g_lastJpgNum > %1").arg(firstSeen + 20)));
    QTest::mouseClick(window_.CommandButton(2), Qt::LeftButton);
    ASSERT_EQ(E().PlayState, kPlayStatePaused);
    const int drivenLater = DrivenPoints();
    EXPECT_GT(drivenLater, drivenFirst);
    EXPECT_GT(drivenFirst, 0);
    const int seen = Queued(QStringLiteral("g_lastJpgNum")).toInt();
    EXPECT_LE(seen, window_.MapPosition().Frame);
    EXPECT_GE(seen, window_.MapPosition().Frame - 40) << "at most about a second behind";
    const std::vector<TrackPoint>& shown = *T().Shown().Tracks().Recording;
    auto before = std::find_if(shown.begin(), shown.end(),
                               [&](const TrackPoint& p) { return p.Time >= seen; });
    if (before != shown.begin())
        --before;
    EXPECT_NEAR(Queued(QStringLiteral("g_marker.getLatLng().lat")).toDouble(), before->Latitude,
                1e-9);
    EXPECT_NEAR(Queued(QStringLiteral("g_marker.getLatLng().lng")).toDouble(), before->Longitude,
                1e-9);
    EXPECT_EQ(Json(QStringLiteral("orbitgrplist.histline.map(l => l.options.color)")),
              QStringLiteral(R"(["#0000FF"])"));

    const QImage online = Shot("map-viewer-online");
    EXPECT_GT(test::ShareOf(online, QColor(200, 230, 190), MapArea()), 0.3) << "the served tiles";
    EXPECT_GT(test::ShareOf(online, QColor(0, 0, 255), MapArea(), 60), 0.0) << "the driven part";
    EXPECT_GT(test::ShareOf(online, QColor(255, 0, 0), MapArea(), 60), 0.0) << "the part ahead";

    // A click on an icon seeks the player to the frame of the icon on top there.
    const int target = ClickAnIcon();
    ASSERT_GE(target, 0) << "an icon is under the point";
    EXPECT_TRUE(PumpUntil([&] { return window_.InfoView()->Slot == target; }, 5000))
        << "clicked for frame " << target << ", shown " << window_.InfoView()->Slot;

    // The X axis button hides the G events of that axis on the map too, and shows them again.
    const auto hasX = [&] {
        const std::vector<EventPosition>& events = T().Shown().EventPositions();
        return std::any_of(events.begin(), events.end(),
                           [](const EventPosition& e) { return e.Entry == 0; });
    };
    ASSERT_TRUE(hasX()) << "the drive has an X event";
    PostAppEvent(&window_, WM_APP_AXIS_TOGGLE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !hasX(); }, 2000));
    EXPECT_TRUE(ShowsIcons(ExpectedIcons()));
    EXPECT_LT(Queued(QStringLiteral("cplist.markers.length")).toInt(), markers.size());
    PostAppEvent(&window_, WM_APP_AXIS_TOGGLE, 0, 1);
    ASSERT_TRUE(PumpUntil(hasX, 2000));
    EXPECT_TRUE(ShowsIcons(icons));
}

TEST_F(MapViewer, OfflineTheLinesIconsAndMarkerStayWithoutTiles) {
    Start(false);
    ASSERT_TRUE(
        EvalUntil(Page(), QStringLiteral("!document.getElementById('offline_note').hidden")));
    EXPECT_EQ(tiles_.TileRequests(), 0);
    EXPECT_FALSE(Eval(Page(), QStringLiteral("g_map.hasLayer(g_tiles)")).toBool());
    EXPECT_EQ(Lines(),
              QStringLiteral(R"([["#FF0000",0.5,%1]])").arg(T().Shown().Tracks().AllFiles.size()));
    EXPECT_TRUE(ShowsIcons(ExpectedIcons()));

    QTest::mouseClick(window_.CommandButton(2), Qt::LeftButton);
    ASSERT_EQ(E().PlayState, kPlayStatePlaying);
    ASSERT_TRUE(PumpUntil([&] { return window_.InfoView()->Slot > 40; }, 5000));
    QTest::mouseClick(window_.CommandButton(2), Qt::LeftButton);
    ASSERT_EQ(E().PlayState, kPlayStatePaused);
    ASSERT_TRUE(MapShowsTheShownFrame());
    const QImage offline = Shot("map-viewer-offline");
    EXPECT_GT(test::ShareOf(offline, QColor(30, 34, 39), MapArea()), 0.5) << "the plain background";
    EXPECT_GT(test::ShareOf(offline, QColor(0, 0, 255), MapArea(), 60), 0.0) << "the driven part";
    EXPECT_LT(test::ShareOf(offline, QColor(200, 230, 190), MapArea()), 0.01) << "no tiles";
}

// Every way of moving while paused or stopped moves the marker and the end of the driven
// part to the shown frame's point at once; the page's own loop follows only while playing.
TEST_F(MapViewer, EveryPausedSeekMovesTheMarkerAndTheDrivenPart) {
    Start(false);
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    SlideTo(30);
    ASSERT_EQ(window_.InfoView()->Slot, 30);
    ASSERT_NE(E().PlayState, kPlayStatePlaying);
    EXPECT_TRUE(MapShowsTheShownFrame()) << "the position slider";

    const struct {
        const char* Name;
        std::function<void()> Move;
    } moves[] = {
        {"five seconds on", [&] { Key(Qt::Key_Right); }},
        {"five seconds back", [&] { Key(Qt::Key_Left); }},
        {"a frame on", [&] { Key(Qt::Key_Period); }},
        {"a frame back", [&] { Key(Qt::Key_Comma); }},
        {"the next event", [&] { PostAppEvent(&window_, WM_APP_GRAPH_RIGHT, 0, 0); }},
        {"the previous event", [&] { PostAppEvent(&window_, WM_APP_GRAPH_LEFT, 0, 0); }},
        {"the slider again", [&] { SlideTo(150); }},
        {"to the start", [&] { Key(Qt::Key_Home); }},
    };
    for (const auto& m : moves) {
        const int before = window_.InfoView()->Slot;
        m.Move();
        ASSERT_TRUE(PumpUntil([&] { return window_.InfoView()->Slot != before; }, 3000))
            << m.Name << " moved nothing";
        ASSERT_NE(E().PlayState, kPlayStatePlaying) << m.Name;
        EXPECT_TRUE(MapShowsTheShownFrame()) << m.Name;
    }
}

// A click on an event icon moves the player, the marker and the driven part to the event,
// whichever side of the equator and of Greenwich it lies.
TEST_F(MapViewer, IconClickMovesTheMarkerInTheNorthEast) {
    Start(false, Hemisphere::NorthEast);
    ASSERT_GT(T().Shown().Tracks().Recording->front().Latitude, 0.0);
    ASSERT_GT(T().Shown().Tracks().Recording->front().Longitude, 0.0);
    SlideTo(150);
    const int target = ClickAnIcon();
    ASSERT_GE(target, 0) << "an icon is under the point";
    ASSERT_TRUE(PumpUntil([&] { return window_.InfoView()->Slot == target; }, 5000));
    EXPECT_TRUE(MapShowsTheShownFrame());
}

TEST_F(MapViewer, IconClickMovesTheMarkerInTheSouthWest) {
    Start(false, Hemisphere::SouthWest);
    ASSERT_LT(T().Shown().Tracks().Recording->front().Latitude, 0.0);
    ASSERT_LT(T().Shown().Tracks().Recording->front().Longitude, 0.0);
    EXPECT_TRUE(ShowsIcons(ExpectedIcons()));
    SlideTo(150);
    const int target = ClickAnIcon();
    ASSERT_GE(target, 0) << "an icon is under the point";
    ASSERT_TRUE(PumpUntil([&] { return window_.InfoView()->Slot == target; }, 5000));
    EXPECT_TRUE(MapShowsTheShownFrame());
}

// A CSV export closes the recording while it reads every file and opens it again: the map
// comes back with it, the marker where the recording stood.
TEST_F(MapViewer, TheMapComesBackWithTheRecordingAfterACsvExport) {
    Start(false, Hemisphere::NorthEast, /*asCard=*/true);
    test::ModalDriver driver;
    const fs::path out = dir_.Path() / "csv";
    fs::create_directories(out);
    window_.Jobs().Dialogs.ChooseFolder = [&](QWidget*, std::string_view, std::string_view,
                                              const QString&) { return out; };
    SlideTo(120);
    ASSERT_EQ(window_.InfoView()->Slot, 120);
    ASSERT_TRUE(MapShowsTheShownFrame());

    constexpr int kCsvButton = 12;
    QTest::mouseClick(window_.CommandButton(kCsvButton), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return driver.Messages.size() == 1; }, 20000)) << "the job ends";
    EXPECT_EQ(driver.Messages.front().Text, "完了しました。");
    ASSERT_FALSE(fs::is_empty(out));
    ASSERT_TRUE(PumpUntil(
        [&] { return window_.Jobs().JobRunning == 0 && window_.InfoView()->Slot == 120; }, 10000));
    ASSERT_TRUE(test::WaitRecordingShown(window_));

    EXPECT_TRUE(PumpUntil([&] { return window_.MapView()->isVisible(); }, 3000))
        << "the map, not the logo";
    EXPECT_FALSE(window_.LogoPanel()->isVisible());
    EXPECT_TRUE(MapShowsTheShownFrame());
}

} // namespace
} // namespace kestrel

// The map page as it runs in the viewer: the real page in the web engine, fed by the real
// bridge from a small engine record, with tiles from a server on this machine.
#include "CardFixture.h"
#include "MapTestSupport.h"
#include "engine/EngineContext.h"
#include "map/CGoogleMapDlg2.h"
#include "map/CGoogleMapDlgWrap.h"
#include "map/CMapConnectionMonitor.h"
#include "map/MapWebPage.h"
#include "views/AllFilesTrackBuilder.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

using test::Eval;
using test::EvalUntil;
using test::PumpUntil;

// One point of a test track: its position in degrees and its frame, which becomes the sample's
// Time.
struct Point {
    double Lat, Lng;
    int Frame;
};

// Each test gets a window holding the map dialog, with a bridge fed from shown_ and tiles from a
// local server named through the environment. SetUp returns only once the page is ready and the
// bridge reports it connected, so every test begins with a live page.
class MapPage : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both variables are set before the dialog and bridge are created below, and they stay set
        // for the whole test because the ScopedEnv objects are members.
        env_ =
            std::make_unique<test::ScopedEnv>("KESTREL_TILE_URL", tiles_.Template().toStdString());
        // The tiles' credit links to a page on another host.
        credit_ = std::make_unique<test::ScopedEnv>(
            "KESTREL_TILE_ATTRIBUTION",
            QStringLiteral("<a href=\"%1\">Tiles</a>").arg(CreditUrl()).toStdString());
        engine_.Ready = 1;
        window_.resize(452, 392);
        // The dialog is a child of window_, and Qt deletes children with their parent, so dialog_
        // stays a raw pointer that is never deleted here.
        dialog_ = new CGoogleMapDlg2(&window_);
        dialog_->setGeometry(0, 0, 452, 392);
        bridge_ = std::make_unique<CGoogleMapDlgWrap>(dialog_, engine_, cpSet_, &window_);
        // The tests change shown_ after this call and then draw, so the drawing depends on the
        // bridge reading the tracks through this address.
        bridge_->SetTracks(&shown_);
        window_.show();
        dialog_->show();
        // Loading the page in the web engine can be slow, hence 15 seconds. The connection is
        // checked only after the page reports ready.
        ASSERT_TRUE(PumpUntil([&] { return bridge_->PageReady == 1; }, 15000));
        ASSERT_TRUE(PumpUntil([&] { return bridge_->IsConnected() == 1; }, 5000));
    }
    void TearDown() override {
        // The bridge goes first, and the link opener is cleared, because one test's opener
        // captures a local vector that is gone once the test returns.
        bridge_.reset();
        MapWebPage::SetLinkOpener({});
    }
    // The credit points at the second server, so any visit to it shows up in other_.Requests().
    QString CreditUrl() const { return other_.Base() + QStringLiteral("/credit.html"); }
    QWebEnginePage* Page() { return dialog_->Browser.View()->page(); }

    // All samples share one Valid value: the default 1 gives each a fix, and 0 builds a recording
    // with none.
    static GpsSampleList Samples(const std::vector<Point>& points, int valid = 1) {
        GpsSampleList list;
        for (const Point& p : points) {
            GpsSample s;
            s.Time = p.Frame;
            s.Valid = valid;
            s.Latitude = p.Lat;
            s.Longitude = p.Lng;
            list.push_back(s);
        }
        return list;
    }
    void SetRecording(const std::vector<Point>& points, int valid = 1) {
        // Recording holds only the points with a fix, so it is empty when valid is 0. AllFiles is
        // a copy, so the whole track and the shown recording are the same points.
        shown_.Recording = AllFilesTrackBuilder::PointsWithFix(Samples(points, valid));
        shown_.AllFiles = *shown_.Recording;
    }
    // Runs everything the page has queued, then `expression` in the same queue; its value.
    QVariant Queued(const QString& expression) {
        // A script error or a value that cannot convert gives an invalid QVariant. That fails the
        // test with the expression shown, but the value is still returned.
        const QVariant value = test::Queued(Page(), expression);
        EXPECT_TRUE(value.isValid()) << expression.toStdString();
        return value;
    }
    // North-south steps: 0.0014 degrees starts a new segment, 0.0013 does not, so the track
    // has segments 0-1 and 2-4; the marker stands on point 3, inside the second.
    void DrawBrokenTrack() {
        SetRecording({{35.0, 139.0, 0},
                      {35.0013, 139.0, 10},
                      {35.0027, 139.0, 20},
                      {35.0040, 139.0, 30},
                      {35.0053, 139.0, 40}});
        // The frame is set before drawing, so the first drawing already splits the track at frame
        // 35, between point 3 (frame 30) and point 4 (frame 40).
        bridge_->CurrentFrame = 35;
        Draw();
    }
    void Draw(int recordingIndex = 0) {
        // CreateMapTrack returns false when a send fails. The query of "0" that follows returns
        // only after the page has run every command of the drawing, so reads made after Draw see
        // the finished track.
        ASSERT_TRUE(bridge_->CreateMapTrack(recordingIndex));
        Queued(QStringLiteral("0"));
    }

    // Members are built in order and destroyed in reverse, so the work folder is created first and
    // outlives everything else in the fixture.
    test::TempWorkDir dir_;
    test::TileServer tiles_;
    // Another host: 127.0.0.2 is not 127.0.0.1 to the browser.
    test::TileServer other_{QHostAddress(QStringLiteral("127.0.0.2"))};
    // These hold the tile variables from SetUp until the fixture is destroyed.
    std::unique_ptr<test::ScopedEnv> env_;
    std::unique_ptr<test::ScopedEnv> credit_;
    EngineContext engine_;
    ShownTracks shown_;
    platform::RecursiveNamedMutex cpSet_{"hMutexCpSet"};
    test::MessageRecorder window_;
    CGoogleMapDlg2* dialog_ = nullptr;
    // Declared last, the bridge is destroyed first: before window_, which deletes the dialog, and
    // before engine_ and cpSet_, which it was given.
    std::unique_ptr<CGoogleMapDlgWrap> bridge_;
};

// The first message the window records is WM_APP_MAP_LOADED. Every tile request carries a
// User-Agent starting with "Kestrel/" and a non-empty Referer.
TEST_F(MapPage, ReadyPageAsksForTilesNamingTheViewer) {
    ASSERT_FALSE(window_.Received.empty());
    EXPECT_EQ(window_.Received.front().Number, WM_APP_MAP_LOADED);
    ASSERT_TRUE(PumpUntil([&] { return tiles_.TileRequests() > 0; }, 10000));
    for (const auto& r : tiles_.Requests()) {
        EXPECT_TRUE(r.UserAgent.startsWith("Kestrel/")) << r.Path.constData();
        EXPECT_FALSE(r.Referer.isEmpty()) << r.Path.constData();
    }
    // The expression gives typeof L only when sample is not null, and false otherwise, so the
    // result is "object" only if both are in place.
    EXPECT_EQ(Eval(Page(), QStringLiteral("sample !== null && typeof L")).toString(),
              QStringLiteral("object"));
}

// The points stand at frames 10, 20 and 30. The index is the last point whose frame is below the
// given frame, or 0 when none is: 5, 10 and 20 give 0, 25 and 30 give 1, and 31 and above give 2.
// Frame -1 gives -1.
TEST_F(MapPage, MarkerStandsOnThePointBeforeTheFrame) {
    SetRecording({{35.0, 139.0, 10}, {35.0001, 139.0, 20}, {35.0002, 139.0, 30}});
    Draw();
    const struct {
        int Frame;
        int Index;
    } cases[] = {{5, 0}, {10, 0}, {20, 0}, {25, 1}, {30, 1}, {31, 2}, {1000, 2}, {-1, -1}};
    for (const auto& c : cases) {
        // Only the bridge's frame changes between cases, with no new drawing, so getIndex picks up
        // each new frame by itself.
        bridge_->CurrentFrame = c.Frame;
        EXPECT_EQ(Queued(QStringLiteral("orbitgrplist.getIndex()")).toInt(), c.Index)
            << "frame " << c.Frame;
    }
}

TEST_F(MapPage, LongJumpsBreakTheTrackAndDrivenPartIsBlue) {
    DrawBrokenTrack();
    // Steps of 0.0013, 0.0014, 0.0013 and 0.0013 degrees leave one break, between points 1 and 2.
    EXPECT_EQ(
        Queued(QStringLiteral("JSON.stringify(orbitgrplist.orbitlist.map(s => [s.start, s.end]))")),
        QVariant(QStringLiteral("[[0,1],[2,4]]")));
    // Lists colour, opacity and point count of each line in the named list of the page's track
    // object.
    auto lines = [&](const char* list) {
        return Queued(QStringLiteral("JSON.stringify(orbitgrplist.%1.map(l => [l.options.color, "
                                     "l.options.opacity, l.getLatLngs().length]))")
                          .arg(QLatin1String(list)))
            .toString();
    };
    // Driven: the whole first segment and the second up to the marker; ahead: the rest.
    EXPECT_EQ(lines("histline"), QStringLiteral(R"([["#0000FF",1,2],["#0000FF",1,2]])"));
    // The part ahead runs from the marker's point 3 to point 4, so it shares point 3 with the
    // driven line that ends there.
    EXPECT_EQ(lines("schline"), QStringLiteral(R"([["#FF0000",0.9,2]])"));
    // The whole track keeps one line per segment, with 2 and 3 points for segments 0-1 and 2-4.
    EXPECT_EQ(lines("grpline"), QStringLiteral(R"([["#FF0000",0.5,2],["#FF0000",0.5,3]])"));
    EXPECT_NEAR(Queued(QStringLiteral("g_marker.getLatLng().lat")).toDouble(), 35.0040, 1e-9);
}

TEST_F(MapPage, LinesAreDrawnBetweenTheirPointsAndNotAcrossABreak) {
    DrawBrokenTrack();
    // The condition is never true, so this only waits 300 ms for the page to paint before the
    // grab.
    PumpUntil([] { return false; }, 300);
    const QImage shot = dialog_->grab().toImage();
    // The page gives positions in CSS pixels. Multiplying by the view's zoom factor turns them
    // into pixels of the grabbed image.
    const double zoom = dialog_->Browser.View()->zoomFactor();
    const QColor blue(0, 0, 255), red(255, 0, 0);
    // Each latitude lies between two track points except the last. 35.0020 falls between point 1
    // (35.0013) and point 2 (35.0027), where the segments break.
    const struct {
        double Lat;
        bool Blue, Red;
    } cases[] = {
        {35.00065, true, false}, // driven, first segment
        {35.0020, false, false}, // the break: no line at all
        {35.00335, true, false}, // driven, second segment
        {35.00504, false, true}, // ahead, above the marker
        {35.0070, false, false}, // past the last point
    };
    for (const auto& c : cases) {
        const QVariantList p =
            Eval(Page(), QStringLiteral("(() => { const p = g_map.latLngToContainerPoint([%1, "
                                        "139.0]); return [p.x, p.y]; })()")
                             .arg(c.Lat, 0, 'f', 6))
                .toList();
        ASSERT_EQ(p.size(), 2);
        const QPoint at(qRound(p[0].toDouble() * zoom), qRound(p[1].toDouble() * zoom));
        // A 7 by 7 box centred on the point absorbs rounding and the line's width. One matching
        // pixel inside it is enough.
        const QRect box(at - QPoint(3, 3), QSize(7, 7));
        EXPECT_EQ(test::ShareOf(shot, blue, box) > 0.0, c.Blue) << c.Lat;
        EXPECT_EQ(test::ShareOf(shot, red, box) > 0.0, c.Red) << c.Lat;
    }
}

TEST_F(MapPage, EventMarkersComeInReverseOrderWithoutTheOneAtZero) {
    SetRecording({{35.0, 139.0, 0}, {35.0005, 139.0005, 30}});
    // Every event here has GPS and a fix. Only kind, time and position differ.
    auto event = [](int kind, int time, double lat, double lng) {
        MapEventMarker e;
        e.Kind = kind;
        e.HasGps = true;
        e.Time = time;
        e.Latitude = lat;
        e.Longitude = lng;
        e.Valid = 1;
        return e;
    };
    bridge_->SetEventCollector([&] {
        return std::vector<MapEventMarker>{event(1, 11, 35.0001, 139.0001), event(2, 22, 0.0, 0.0),
                                           event(5, 33, 35.0004, 139.0004)};
    });
    // Drawn as recording 3, a value each marker keeps as igrid.
    Draw(3);
    // The event at (0, 0) gets no icon. The others appear last-collected first, so time 33 comes
    // before 11, and each carries file 0 and the index 3 passed to Draw.
    EXPECT_EQ(Queued(QStringLiteral(
                  "JSON.stringify(cplist.markers.map(m => [m.ipos, m.ifile, m.igrid]))")),
              QVariant(QStringLiteral("[[33,0,3],[11,0,3]]")));
    EXPECT_EQ(Queued(QStringLiteral("cplist.markers[0].marker.getIcon().options.iconUrl")),
              QVariant(QStringLiteral("icons/userpoint.svg")));

    // An event whose GPS point is not there yet fails the send, so that it is tried again.
    bridge_->SetEventCollector([&] { return std::vector<MapEventMarker>{MapEventMarker{}}; });
    // No icon is sent in this case, and the false result is what makes the bridge draw again
    // later.
    EXPECT_FALSE(bridge_->CreateMapTrack(0));
}

// The recording lies south-west. Each case puts one event in a different combination of signs,
// with Time 101 to 104, so every hemisphere is tried.
TEST_F(MapPage, ClickOnAnIconReportsItsFrameAndRedrawsInEveryHemisphere) {
    SetRecording({{-33.0, -70.0, 0}, {-33.0005, -70.0005, 30}});
    bridge_->CurrentFrame = 10;
    const struct {
        double Lat, Lng;
    } cases[] = {{-33.0001, 70.0}, {33.0, -70.0001}, {-33.0002, -70.0002}, {33.0, 70.0}};
    int ipos = 100;
    for (const auto& c : cases) {
        MapEventMarker e;
        e.Kind = 0;
        e.HasGps = true;
        e.Time = ++ipos;
        e.Latitude = c.Lat;
        e.Longitude = c.Lng;
        bridge_->SetEventCollector([e] { return std::vector<MapEventMarker>{e}; });
        Draw();
        // L.stamp gives each Leaflet object a lasting id. A different id after the click shows
        // that the line was replaced, not just changed.
        const QVariant before = Queued(QStringLiteral("L.stamp(orbitgrplist.schline[0])"));
        // Emptied so that the last message received can only come from the click.
        window_.Received.clear();
        // fire returns the marker. "&& 0" makes the script's result the plain number 0, which
        // converts to a valid value.
        Queued(QStringLiteral("cplist.markers[0].marker.fire('click') && 0"));
        const QVariant after = Queued(QStringLiteral("L.stamp(orbitgrplist.schline[0])"));
        // The window's message can arrive after the page's queue has run, so the test waits for
        // it.
        ASSERT_TRUE(PumpUntil([&] { return !window_.Received.empty(); }, 5000));
        EXPECT_EQ(window_.Received.back().Number, WM_APP_MAP_PICKED);
        // The picked message carries the clicked event's Time in LParam.
        EXPECT_EQ(window_.Received.back().LParam, ipos);
        EXPECT_NE(before, after) << "the lines are drawn again at " << c.Lat << ", " << c.Lng;
    }
}

TEST_F(MapPage, PauseAndStopHoldTheLoopAndTheHostPlacesTheMarker) {
    SetRecording({{35.0, 139.0, 0}, {35.0005, 139.0, 30}, {35.0010, 139.0, 60}});
    bridge_->CurrentFrame = 0;
    Draw();
    for (int state : {1, 2}) {
        // Each round starts from a known place: frame 0, status 0, and the marker seen at 35.0.
        bridge_->SetMapPosition(0, true, 35.0, 139.0);
        bridge_->SetMapStatus(0);
        ASSERT_TRUE(EvalUntil(Page(), QStringLiteral("g_marker.getLatLng().lat === 35.0")));
        // The status is on the page once its map_status field is no longer empty. 1 reads 'pause'
        // there, as the check further down shows.
        bridge_->SetMapStatus(state);
        ASSERT_TRUE(EvalUntil(
            Page(), QStringLiteral("document.getElementById('map_status').value !== ''")));
        // What the page's loop reads changes behind its back: three passes leave the marker.
        bridge_->CurrentFrame = 45;
        dialog_->MapLatitude = 35.0005;
        // The condition never holds, so this waits a full 3 seconds while the loop runs.
        PumpUntil([] { return false; }, 3000);
        EXPECT_DOUBLE_EQ(Eval(Page(), QStringLiteral("g_marker.getLatLng().lat")).toDouble(), 35.0)
            << "state " << state;
        // Status 0 lets the loop move the marker to the new latitude again.
        bridge_->SetMapStatus(0);
        EXPECT_TRUE(EvalUntil(Page(), QStringLiteral("g_marker.getLatLng().lat === 35.0005")))
            << "state " << state;
    }
    // A frame the host shows while the loop holds is placed by the host itself, at once.
    bridge_->SetMapStatus(1);
    // Waiting for 'pause' makes sure the loop is held before the host moves the marker.
    ASSERT_TRUE(EvalUntil(
        Page(), QStringLiteral("document.getElementById('map_status').value === 'pause'")));
    bridge_->SetMapPosition(65, true, 35.0010, 139.0);
    // The 900 ms limit is less than one pass of the loop, taking the 3 seconds above for three
    // passes, so the move cannot come from the loop.
    EXPECT_TRUE(EvalUntil(Page(), QStringLiteral("g_marker.getLatLng().lat === 35.0010"), 900));
}

TEST_F(MapPage, RecordingWithoutFixDrawsNoLineAndKeepsTheLastPosition) {
    // Valid 0 leaves PointsWithFix with no points, so the page gets an empty track.
    SetRecording({{35.0, 139.0, 0}, {35.0005, 139.0, 30}}, 0);
    // The position is given before drawing and is the only one the page has.
    bridge_->SetMapPosition(5, true, 35.25, 139.5);
    Draw();
    EXPECT_EQ(Queued(QStringLiteral("JSON.stringify([orbitgrplist.gridlist.points.length, "
                                    "orbitgrplist.histline.length, orbitgrplist.schline.length, "
                                    "orbitgrplist.grpline.length])")),
              QVariant(QStringLiteral("[0,0,0,0]")));
    // The loop puts the marker where the host said.
    EXPECT_TRUE(EvalUntil(Page(), QStringLiteral("g_marker.getLatLng().lat === 35.25 && "
                                                 "g_marker.getLatLng().lng === 139.5")));
}

// Frame 45 falls between the points at 30 and 60. Steps of 0.0005 degrees never break the track,
// so there is one driven line and one line ahead.
TEST_F(MapPage, OfflineKeepsTheLinesOnAPlainBackgroundAndTilesReturn) {
    SetRecording({{35.0, 139.0, 0}, {35.0005, 139.0005, 30}, {35.0010, 139.0010, 60}});
    bridge_->CurrentFrame = 45;
    Draw();
    ASSERT_TRUE(EvalUntil(Page(), QStringLiteral("g_map.hasLayer(g_tiles)")));
    tiles_.SetOn(false);
    // Turning the server off makes the bridge report no connection. The page then drops the tile
    // layer and shows the offline note.
    ASSERT_TRUE(PumpUntil([&] { return bridge_->IsConnected() == 0; }, 6000));
    ASSERT_TRUE(
        EvalUntil(Page(), QStringLiteral("!g_map.hasLayer(g_tiles) && "
                                         "!document.getElementById('offline_note').hidden")));
    EXPECT_EQ(Eval(Page(), QStringLiteral("orbitgrplist.histline.length + "
                                          "orbitgrplist.schline.length"))
                  .toInt(),
              2);
    // The page paints on its own time: wait for the dark background rather than a fixed while.
    QImage offline;
    // The page paints on its own time, so the grab repeats until it shows the result. The result
    // of the wait is not checked: the expectations below repeat both checks on the last grab, so a
    // timeout still fails there.
    PumpUntil(
        [&] {
            offline = dialog_->grab().toImage();
            return test::ShareOf(offline, QColor(30, 34, 39)) > 0.5 &&
                   test::ShareOf(offline, QColor(0, 0, 255), {}, 60) > 0.0;
        },
        5000);
    // Creates the screenshot folder so that the save does not fail on a missing folder.
    QDir().mkpath(QStringLiteral(KESTREL_SCREENSHOT_DIR));
    offline.save(QStringLiteral(KESTREL_SCREENSHOT_DIR "/map-page-offline.png"));
    EXPECT_GT(test::ShareOf(offline, QColor(30, 34, 39)), 0.5); // the plain dark background
    EXPECT_GT(test::ShareOf(offline, QColor(0, 0, 255), {}, 60), 0.0);

    // The count is taken before the server returns, so only requests made after it count as new.
    const int before = tiles_.TileRequests();
    tiles_.SetOn(true);
    ASSERT_TRUE(
        EvalUntil(Page(), QStringLiteral("g_map.hasLayer(g_tiles) && "
                                         "document.getElementById('offline_note').hidden")));
    EXPECT_TRUE(PumpUntil([&] { return tiles_.TileRequests() > before; }, 10000));
    QImage online;
    PumpUntil(
        [&] {
            online = dialog_->grab().toImage();
            return test::ShareOf(online, QColor(200, 230, 190)) > 0.3;
        },
        5000);
    online.save(QStringLiteral(KESTREL_SCREENSHOT_DIR "/map-page-online.png"));
    EXPECT_GT(test::ShareOf(online, QColor(200, 230, 190)), 0.3); // the served tiles
}

// The link opener is replaced by one that records each URL and returns true, so nothing opens
// outside the test.
TEST_F(MapPage, TheViewKeepsItsPageAndTheCreditLinkOpensOutside) {
    std::vector<QUrl> opened;
    MapWebPage::SetLinkOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    // The credit link, clicked where the user sees it.
    ASSERT_TRUE(EvalUntil(Page(), QStringLiteral("document.querySelector("
                                                 "'.leaflet-control-attribution a') !== null")));
    // The link's centre comes in CSS pixels, along with the href the page resolved.
    const QVariantList link =
        Eval(Page(), QStringLiteral("(() => { const a = document.querySelector("
                                    "'.leaflet-control-attribution a'); const r = "
                                    "a.getBoundingClientRect(); return [r.x + r.width / 2, "
                                    "r.y + r.height / 2, a.href]; })()"))
            .toList();
    ASSERT_EQ(link.size(), 3);
    EXPECT_EQ(link[2].toString(), CreditUrl());
    QWebEngineView* view = dialog_->Browser.View();
    const double zoom = view->zoomFactor();
    ASSERT_NE(view->focusProxy(), nullptr);
    // Clicks go to the view's focus proxy, the widget that takes its input, at the centre of the
    // link scaled by the zoom.
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(qRound(link[0].toDouble() * zoom), qRound(link[1].toDouble() * zoom)));
    ASSERT_TRUE(PumpUntil([&] { return !opened.empty(); }, 5000)) << "the desktop's browser";
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(CreditUrl())});

    // Other ways away: a script of the page, and the view told to load another page.
    opened.clear();
    // A script on the page and a load on the view both try to leave the map page. Neither may
    // reach the other host or replace the page.
    Eval(Page(), QStringLiteral("location.href = '%1'; 0").arg(CreditUrl()));
    view->load(QUrl(CreditUrl()));
    PumpUntil([] { return false; }, 1500);
    EXPECT_TRUE(other_.Requests().empty()) << "the other host served nothing";
    // Whatever the view shows holds the host object only if it is the map page.
    EXPECT_EQ(Eval(Page(), QStringLiteral("location.protocol === 'qrc:' || typeof qt === "
                                          "'undefined'"))
                  .toBool(),
              true);
    EXPECT_EQ(Eval(Page(), QStringLiteral("location.href")).toString(),
              QStringLiteral("qrc:/map/map.html"));
    // The map page goes on: its host answers.
    bridge_->CurrentFrame = 7;
    // With a bridge, the host returns the bridge's current frame as text, "7" here. Without one it
    // returns "-1". Any URL reported while the page tried to leave must be the credit URL, since
    // the view never follows it.
    EXPECT_EQ(Queued(QStringLiteral("host('JS2C_GetRelJpgNum')")), QVariant(QStringLiteral("7")));
    // The engine reports a page's own move to another address as a link; the view stays.
    for (const QUrl& url : opened)
        EXPECT_EQ(url, QUrl(CreditUrl()));

    // The map page loads in the main frame when typed or reloaded, and a fragment makes no
    // difference. In a subframe it is refused. Clicked https and mailto links open outside. Other
    // moves and redirects are refused even to https. File links and other qrc resources are
    // refused.
    const struct {
        const char* Url;
        QWebEnginePage::NavigationType Type;
        bool MainFrame;
        MapWebPage::Decision Expected;
    } cases[] = {
        {"qrc:/map/map.html", QWebEnginePage::NavigationTypeTyped, true,
         MapWebPage::Decision::Load},
        {"qrc:/map/map.html#x", QWebEnginePage::NavigationTypeReload, true,
         MapWebPage::Decision::Load},
        {"qrc:/map/map.html", QWebEnginePage::NavigationTypeTyped, false,
         MapWebPage::Decision::Refuse},
        {"https://www.openstreetmap.org/copyright", QWebEnginePage::NavigationTypeLinkClicked, true,
         MapWebPage::Decision::OpenOutside},
        {"mailto:maps@example.org", QWebEnginePage::NavigationTypeLinkClicked, true,
         MapWebPage::Decision::OpenOutside},
        {"https://www.openstreetmap.org/", QWebEnginePage::NavigationTypeOther, true,
         MapWebPage::Decision::Refuse},
        {"https://www.openstreetmap.org/", QWebEnginePage::NavigationTypeRedirect, true,
         MapWebPage::Decision::Refuse},
        {"file:///etc/passwd", QWebEnginePage::NavigationTypeLinkClicked, true,
         MapWebPage::Decision::Refuse},
        {"qrc:/map/leaflet.js", QWebEnginePage::NavigationTypeTyped, true,
         MapWebPage::Decision::Refuse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapWebPage::Decide(QUrl(QString::fromLatin1(c.Url)), c.Type, c.MainFrame),
                  c.Expected)
            << c.Url;
    }
}

TEST_F(MapPage, ThePageReachesTheTileServerAndNoOtherHost) {
    // The tile server sends its tiles elsewhere; the page's own request to another host.
    tiles_.RedirectTilesTo(other_.Base());
    // Moving to a new place makes the page ask the tile server again. Each of those tiles is sent
    // on to the other host.
    const int before = tiles_.TileRequests();
    Eval(Page(), QStringLiteral("g_map.setView([10, 10], 12); 0"));
    ASSERT_TRUE(PumpUntil([&] { return tiles_.TileRequests() > before; }, 10000));
    // fetch and an image try the other host directly. After 1.5 seconds the other host must have
    // seen neither these nor any redirected tile.
    Eval(Page(), QStringLiteral("fetch('%1/tiles/1/1/1.png').catch(() => 0); "
                                "new Image().src = '%1/picture.png'; 0")
                     .arg(other_.Base()));
    PumpUntil([] { return false; }, 1500);
    for (const auto& r : other_.Requests())
        ADD_FAILURE() << "the other host was asked for " << r.Path.constData();

    // Hosts of the tile server; {s} stands for any one name.
    const struct {
        // ServesUrl needs the same scheme, host and port. {s} matches exactly one label, and an
        // explicit 443 equals none on https. A file template serves no URL.
        const char* Template;
        const char* Url;
        bool Served;
    } cases[] = {
        {"http://127.0.0.1:8080/{z}/{x}/{y}.png", "http://127.0.0.1:8080/1/2/3.png", true},
        {"http://127.0.0.1:8080/{z}/{x}/{y}.png", "http://127.0.0.2:8080/1/2/3.png", false},
        {"http://127.0.0.1:8080/{z}/{x}/{y}.png", "http://127.0.0.1:8081/1/2/3.png", false},
        {"http://127.0.0.1:8080/{z}/{x}/{y}.png", "https://127.0.0.1:8080/1/2/3.png", false},
        {"https://{s}.tile.example.org/{z}/{x}/{y}.png", "https://b.tile.example.org/1/2/3.png",
         true},
        {"https://{s}.tile.example.org/{z}/{x}/{y}.png", "https://tile.example.org.evil/1.png",
         false},
        {"https://{s}.tile.example.org/{z}/{x}/{y}.png", "https://a.b.tile.example.org/1.png",
         false},
        {"https://tile.example.org/{z}/{x}/{y}.png", "https://tile.example.org:443/1/2/3.png",
         true},
        {"file:///srv/tiles/{z}/{x}/{y}.png", "file:///srv/tiles/1/2/3.png", false},
    };
    for (const auto& c : cases) {
        MapTileSettings tiles;
        tiles.UrlTemplate = QString::fromLatin1(c.Template);
        EXPECT_EQ(tiles.ServesUrl(QUrl(QString::fromLatin1(c.Url))), c.Served)
            << c.Template << " " << c.Url;
    }
    // The same server as a source of the page's content policy.
    const std::pair<const char*, const char*> sources[] = {
        {"http://127.0.0.1:8080/{z}/{x}/{y}.png", "http://127.0.0.1:8080"},
        {"https://{s}.tile.example.org/{z}/{x}/{y}.png", "https://*.tile.example.org:443"},
        {"https://tile.example.org/{z}/{x}/{y}.png", "https://tile.example.org:443"},
        {"https://tile.example.org; script-src *; x/{z}/{x}/{y}.png", "'none'"},
        {"https://a{s}b.example.org/{z}/{x}/{y}.png", "'none'"},
        {"file:///srv/tiles/{z}/{x}/{y}.png", "kestrel-tiles:"},
    };
    // PageSource writes {s} as "*" and spells out the https port. A template with policy text
    // after the host, or with {s} inside a label, gives 'none'. A folder gives the kestrel-tiles
    // scheme.
    for (const auto& [tileTemplate, source] : sources) {
        MapTileSettings tiles;
        tiles.UrlTemplate = QString::fromLatin1(tileTemplate);
        EXPECT_EQ(tiles.PageSource(), QString::fromLatin1(source)) << tileTemplate;
    }
}

// A local tile folder (a file:// template) reaches the page through the viewer's own scheme,
// which the page's content policy lets through; nothing is asked of the network.
TEST(MapLocalTiles, TilesOfALocalFolderLoadInThePage) {
    // Only tile 1/0/0 is written, so a request for any other tile has no file to find.
    test::TempWorkDir dir;
    const std::filesystem::path folder = dir.Path() / "tiles";
    std::filesystem::create_directories(folder / "1" / "0");
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(200, 230, 190));
    ASSERT_TRUE(tile.save(QString::fromStdString((folder / "1" / "0" / "0.png").string())));
    test::ScopedEnv env("KESTREL_TILE_URL", "file://" + folder.string() + "/{z}/{x}/{y}.png");
    EngineContext engine;
    platform::RecursiveNamedMutex cpSet{"hMutexCpSet"};
    test::MessageRecorder window;
    window.resize(452, 392);
    auto* dialog = new CGoogleMapDlg2(&window);
    dialog->setGeometry(0, 0, 452, 392);
    // The bridge is declared after the window, so it is destroyed first, before the window deletes
    // the dialog. No tracks are set, since only tile loading is tested.
    CGoogleMapDlgWrap bridge(dialog, engine, cpSet, &window);
    window.show();
    dialog->show();
    ASSERT_TRUE(PumpUntil([&] { return bridge.PageReady == 1; }, 15000));
    QWebEnginePage* page = dialog->Browser.View()->page();
    // Resolves true if the image loads and false on an error, so the queued value is the image's
    // result.
    const auto loads = [&](const char* url) {
        return test::Queued(page, QStringLiteral("new Promise(r => { const i = new Image(); "
                                                 "i.onload = () => r(true); i.onerror = () => "
                                                 "r(false); i.src = '%1'; })")
                                      .arg(QLatin1String(url)))
            .toBool();
    };
    EXPECT_TRUE(loads("kestrel-tiles:/1/0/0.png"));
    EXPECT_FALSE(loads("kestrel-tiles:/1/0/1.png")) << "not in the folder";
}

} // namespace
} // namespace kestrel

// The event list in the real main window, on a generated source of three recordings in two
// folders whose drive holds every kind of event: the list holds exactly the events the graph
// marks in each recording, a double click stands the window paused on the event's frame (the
// picture on the screen shows it), the marks' switches filter the list, and the graph's marks
// and the map's icons name their kind on hover. Pictures of the list in both faces go to the
// build's screenshots folder.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "CardFixture.h"
#include "SurfacePattern.h"
#include "WindowSupport.h"
#include "engine/TransportSlots.h"
#include "engine/UiTextTable.h"
#include "events/CEventList.h"
#include "events/CEventListDlg.h"
#include "map/CGoogleMapDlg2.h"
#include "map/CGoogleMapDlgWrap.h"
#include "map/MapTestSupport.h"
#include "map/TileServer.h"
#include "mkrec/MovieMaker.h"
#include "shell/AppEvent.h"
#include "shell/EventListCommands.h"
#include "transport/CTransportController.h"
#include "video/CMovieStatic.h"
#include "views/CGSensorDlg.h"
#include "views/CInfoDlg.h"
#include "views/EventKind.h"
#include "views/EventKindText.h"
#include "views/ShownRecording.h"

#include <QDir>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::PumpUntil;

constexpr int kRecords = 40; // four seconds per recording

// Three recordings of one drive, 10 s apart, in two folders: an impact recording, a
// continuous one (its kind gives G, parking and camera records no meaning) and another impact
// recording. Each holds the test drive's events: one of every kind at records 2 to 19.
class EventSource {
  public:
    static const EventSource& Get() {
        static EventSource source;
        return source;
    }
    const fs::path& Root() const { return root_; }
    const std::vector<fs::path>& Files() const { return files_; }

  private:
    EventSource() {
        std::string pattern = testing::TempDir() + "kestrel-events-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data()))
            dir_ = made;
        root_ = dir_ / "drive";
        const mkrec::CivilTime start{2024, 5, 1, 10, 0, 0};
        const struct {
            const char* Folder;
            int FirstRecord;
            const char* Kind;
        } made[] = {{"100_0501", 0, "_G"}, {"100_0501", 100, "_A"}, {"101_0502", 200, "_G"}};
        for (const auto& m : made) {
            mkrec::MovieOptions options;
            options.Seconds = kRecords / 10.0;
            options.Video.Width = 320;
            options.Video.Height = 180;
            options.Drive.Start = start;
            options.Drive.FirstRecord = m.FirstRecord;
            options.RecordsOverride = kRecords;
            const fs::path folder = root_ / m.Folder;
            fs::create_directories(folder);
            const std::string name =
                mkrec::FileStem(mkrec::AddSeconds(start, m.FirstRecord / 10)) + m.Kind + ".MOV";
            mkrec::MakeMovie(options, folder / name);
            files_.push_back(folder / name);
        }
    }
    ~EventSource() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    fs::path root_;
    std::vector<fs::path> files_;
};

QString ShotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(KESTREL_SCREENSHOT_DIR));
    return QStringLiteral(KESTREL_SCREENSHOT_DIR "/%1.png").arg(name);
}

using Mark = std::pair<int, int>; // frame (slot) and kind

class EventList : public ::testing::Test {
  protected:
    void Start() {
        ASSERT_TRUE(window_.Initialise(EventSource::Get().Root()));
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        ASSERT_TRUE(test::WaitRecordingShown(window_, 15000));
        ASSERT_TRUE(WaitBuilt());
    }
    bool WaitBuilt() {
        return PumpUntil([&] { return !List().Builder().Running(); }, 20000) &&
               List().Builder().WorkerCount() == 0;
    }
    CEventList& List() { return window_.EventList(); }
    CEventListDlg& Dialog() { return List().Dialog(); }
    const EventListContent& Content() { return Dialog().Model().Content(); }
    CTransportController& T() { return window_.Transport(); }
    EngineContext& E() { return *window_.Engine(); }
    // The recording whose data the views show.
    fs::path Shown() { return E().Displayed.Scanner.Path; }

    // The list's events of one recording, in list order.
    std::vector<Mark> Listed(const fs::path& file) {
        std::vector<Mark> marks;
        for (const SourceEvent& e : Content().Events) {
            if (fs::path(Content().Recordings[static_cast<size_t>(e.Recording)].FullPath) == file)
                marks.emplace_back(e.Frame, e.Kind);
        }
        return marks;
    }
    // What the graph itself marks in the shown recording.
    std::vector<Mark> Marked() {
        std::vector<Mark> marks;
        for (const EventPosition& p : T().Shown().EventPositions())
            marks.emplace_back(p.Slot, p.Kind);
        return marks;
    }
    int FirstRowOf(const fs::path& file, bool last = false) {
        int found = -1;
        for (size_t i = 0; i < Content().Events.size(); ++i) {
            const SourceEvent& e = Content().Events[i];
            if (fs::path(Content().Recordings[static_cast<size_t>(e.Recording)].FullPath) == file) {
                found = static_cast<int>(i);
                if (!last)
                    break;
            }
        }
        return found;
    }
    void DoubleClick(int row) {
        QTreeView* view = Dialog().View();
        view->scrollTo(Dialog().Model().index(row, 0));
        const QPoint at = Dialog().CellRect(row, EventListModel::Time).center();
        // A double click is a press, a release and a second press that the view sees as one.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    // The window shows `file` with its data, paused (or stopped) at `frame` on every view.
    ::testing::AssertionResult StandsAt(const fs::path& file, int frame) {
        const bool there = PumpUntil(
            [&] {
                return Shown() == file && E().SensorDataLoaded == 1 && T().RecordingOpen() &&
                       !T().WaitingForMovie() && GetCurrentFrame(E()) == frame &&
                       window_.InfoView()->Slot == frame;
            },
            15000);
        if (!there) {
            return ::testing::AssertionFailure()
                   << "shows " << Shown() << " at frame " << GetCurrentFrame(E()) << " instead of "
                   << file << " at " << frame;
        }
        if (E().PlayState == kPlayStatePlaying)
            return ::testing::AssertionFailure() << "it plays";
        if (window_.GraphView()->State().Position != frame || window_.MapPosition().Frame != frame)
            return ::testing::AssertionFailure()
                   << "graph at " << window_.GraphView()->State().Position << ", map at "
                   << window_.MapPosition().Frame;
        const int want = test::PictureOfFrame(frame);
        int shown = -1;
        if (!PumpUntil(
                [&] { return (shown = test::GrabbedPattern(*window_.VideoSurface())) == want; },
                5000))
            return ::testing::AssertionFailure()
                   << "the screen shows picture " << shown << " instead of " << want;
        return ::testing::AssertionSuccess();
    }

    test::TempWorkDir dir_;
    CKestrelDlg window_;
};

TEST_F(EventList, HoldsWhatTheGraphMarksAndADoubleClickStandsOnTheEventsFrame) {
    Start();
    const std::vector<fs::path>& files = EventSource::Get().Files();
    ASSERT_EQ(Content().Recordings.size(), files.size());
    ASSERT_EQ(Content().Unreadable, 0u);
    const std::vector<SourceEvent>& events = Content().Events;
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_FALSE(EarlierEvent(events[i], events[i - 1])) << "row " << i << " out of order";
    // Every kind the graph makes of the drive's records is listed.
    std::set<int> kinds;
    for (const SourceEvent& e : events)
        kinds.insert(e.Kind);
    EXPECT_EQ(kinds, (std::set<int>{KindGX, KindGYBrake, KindGZDrop, KindManual, KindEmergencyStop,
                                    KindParking, KindSpeeding, KindSpeedCamera, KindRadar,
                                    KindSupportSteer, KindSupportAccel, KindSupportBrake}));

    Dialog().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog()));
    // The other folder first, then back; each time the list's rows of that recording are the
    // graph's own marks, with the values the readouts show at them.
    for (const size_t f : {size_t{2}, size_t{1}, size_t{0}}) {
        SCOPED_TRACE(files[f].filename().string());
        const int row = FirstRowOf(files[f]);
        ASSERT_GE(row, 0);
        DoubleClick(row);
        ASSERT_TRUE(StandsAt(files[f], events[static_cast<size_t>(row)].Frame));
        ASSERT_EQ(Listed(files[f]), Marked());
        const std::vector<EventPosition>& marked = T().Shown().EventPositions();
        size_t k = 0;
        for (const SourceEvent& e : events) {
            if (fs::path(Content().Recordings[static_cast<size_t>(e.Recording)].FullPath) !=
                files[f])
                continue;
            const EventPosition& p = marked[k++];
            EXPECT_EQ(e.GpsValid, p.Valid != 0) << "frame " << e.Frame;
            if (e.GpsValid) {
                EXPECT_EQ(e.SpeedKmh, p.SpeedKmh);
                EXPECT_EQ(e.Latitude, p.Latitude);
                EXPECT_EQ(e.Longitude, p.Longitude);
            }
            EXPECT_GE(std::fabs(e.PeakG),
                      std::max({std::fabs(p.X), std::fabs(p.Y), std::fabs(p.Z)}));
        }
    }
    // The continuous recording has none of the kinds its name rules out.
    for (const Mark& m : Listed(files[1]))
        EXPECT_TRUE(m.second == KindManual || m.second == KindEmergencyStop ||
                    m.second == KindSpeeding || m.second >= KindSupportSteer)
            << m.second;

    // Another event of the recording on screen: the window moves there without reopening.
    const int last = FirstRowOf(files[0], true);
    DoubleClick(last);
    EXPECT_TRUE(StandsAt(files[0], events[static_cast<size_t>(last)].Frame));
}

TEST_F(EventList, MarksNameTheirKindOnHover) {
    Start();
    // The graph draws the recording's marks once its data is taken over.
    ASSERT_TRUE(PumpUntil(
        [&] {
            window_.GraphView()->repaint();
            return !window_.GraphView()->DrawnMarks().empty();
        },
        5000));
    const std::vector<GraphMark>& marks = window_.GraphView()->DrawnMarks();
    for (const GraphMark& mark : marks) {
        SCOPED_TRACE(mark.X);
        const std::vector<int> kinds = window_.GraphView()->MarkKindsAt(mark.X + 1);
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), mark.Kind), kinds.end());
    }
    // The tooltip itself: the kind in words where the pointer stands, nothing between marks.
    const GraphMark& mark = marks.front();
    QHelpEvent help(QEvent::ToolTip, QPoint(mark.X, 20),
                    window_.GraphView()->mapToGlobal(QPoint(mark.X, 20)));
    QCoreApplication::sendEvent(window_.GraphView(), &help);
    EXPECT_TRUE(PumpUntil([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_TRUE(QToolTip::text().contains(EventKindText(mark.Kind)))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
    // The drive's first event is several frames in: nothing is named at the plot's start.
    EXPECT_TRUE(
        window_.GraphView()->MarkKindsAt(window_.GraphView()->State().LeftMargin + 1).empty());
}

TEST_F(EventList, TheMarkSwitchesFilterTheList) {
    Start();
    const auto speeding = [&] {
        int n = 0;
        for (const SourceEvent& e : Content().Events)
            n += e.Kind == KindSpeeding ? 1 : 0;
        return n;
    };
    const size_t all = Content().Events.size();
    ASSERT_GT(speeding(), 0);
    // Toggle 3 is speeding: off, the list is read again without it, and still agrees with
    // the graph's marks of the shown recording.
    PostAppEvent(&window_, WM_APP_SETTING_TOGGLE, 3, 0);
    ASSERT_TRUE(PumpUntil([&] { return !Content().Events.empty() && speeding() == 0; }, 20000));
    ASSERT_TRUE(WaitBuilt());
    EXPECT_LT(Content().Events.size(), all);
    EXPECT_EQ(Listed(Shown()), Marked());
    PostAppEvent(&window_, WM_APP_SETTING_TOGGLE, 3, 1);
    EXPECT_TRUE(PumpUntil([&] { return Content().Events.size() == all; }, 20000));
}

TEST_F(EventList, ANewBuildAbandonsTheRunningOneWithoutWaitingForIt) {
    test::TempWorkDir dir;
    CEventListBuilder builder;
    std::vector<size_t> finished;
    QObject::connect(&builder, &CEventListBuilder::Finished,
                     [&](const EventListContent& c) { finished.push_back(c.Recordings.size()); });
    const GraphEvents flags;
    builder.Start({2, EventSource::Get().Root()}, flags);
    builder.Start({3, EventSource::Get().Files()[1]}, flags);
    ASSERT_TRUE(PumpUntil([&] { return !builder.Running() && builder.WorkerCount() == 0; }, 20000));
    EXPECT_EQ(finished, std::vector<size_t>{1}) << "only the newer build reports";
}

TEST(EventListFaces, TheListInBothFaces) {
    const int row = LanguageRow;
    const struct {
        const char* Locale;
        const char* Shot;
        const char* Kind;
        const char* Column;
    } faces[] = {{"ja_JP.UTF-8", "event-list-ja", "マニュアル録画", "種類"},
                 {"en_US.UTF-8", "event-list-en", "Manual recording", "Kind"}};
    for (const auto& face : faces) {
        SCOPED_TRACE(face.Locale);
        test::ScopedEnv locale("LC_ALL", face.Locale);
        test::TempWorkDir dir;
        CKestrelDlg window;
        ASSERT_TRUE(window.Initialise(EventSource::Get().Root()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        CEventList& list = window.EventList();
        ASSERT_TRUE(PumpUntil([&] { return !list.Builder().Running(); }, 20000));
        window.OnCommand(IdEventList);
        CEventListDlg& dialog = list.Dialog();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const EventListModel& model = dialog.Model();
        EXPECT_EQ(model.headerData(EventListModel::Kind, Qt::Horizontal, Qt::DisplayRole),
                  QString::fromUtf8(face.Column));
        int manual = -1;
        for (int r = 0; r < model.rowCount() && manual < 0; ++r) {
            if (model.Content().Events[static_cast<size_t>(r)].Kind == KindManual)
                manual = r;
        }
        ASSERT_GE(manual, 0);
        EXPECT_EQ(model.CellText(manual, EventListModel::Kind), QString::fromUtf8(face.Kind));
        EXPECT_EQ(model.CellText(manual, EventListModel::Time),
                  QStringLiteral("2024/05/01 10:00:00"));
        PumpUntil([] { return false; }, 300);
        EXPECT_TRUE(dialog.grab().save(ShotPath(QString::fromLatin1(face.Shot))));
    }
    LanguageRow = row;
}

// The map's icons carry their kind in words as the marker's title, the browser's tooltip.
TEST(EventListMap, IconsNameTheirKind) {
    test::TempWorkDir dir;
    test::TileServer tiles;
    test::ScopedEnv url("KESTREL_TILE_URL", tiles.Template().toStdString());
    CKestrelDlg window;
    ASSERT_TRUE(window.Initialise(EventSource::Get().Files()[0].parent_path()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(test::WaitRecordingShown(window, 15000));
    ASSERT_TRUE(PumpUntil([&] { return window.MapBridge()->PageReady == 1; }, 15000));
    QWebEnginePage* page = window.MapView()->Browser.View()->page();
    ASSERT_TRUE(test::EvalUntil(page, QStringLiteral("cplist.markers.length > 0")));
    QStringList want;
    const std::vector<EventPosition>& events = window.Transport().Shown().EventPositions();
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->Latitude != 0.0 || it->Longitude != 0.0)
            want << EventKindText(it->Kind);
    }
    QStringList shown;
    EXPECT_TRUE(PumpUntil(
        [&] {
            shown = test::Queued(page, QStringLiteral("cplist.markers.map(m => "
                                                      "m.marker.options.title)"))
                        .toStringList();
            return shown == want;
        },
        5000))
        << shown.join(QLatin1Char(',')).toStdString() << "\n want "
        << want.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(test::Queued(page, QStringLiteral("cplist.markers[0].marker.getElement()."
                                                "getAttribute('title')"))
                  .toString(),
              want.value(0));
}

} // namespace
} // namespace kestrel

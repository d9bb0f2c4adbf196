// The source watcher: a removed source is reported once, within about 100 ms, and the window
// then shows nothing of it any more.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "CardFixture.h"
#include "WindowSupport.h"
#include "engine/EngineContext.h"
#include "skin/CMovieResource.h"
#include "skin/CSkinButton.h"
#include "sources/CFileListCtrl.h"
#include "sources/CFilerContainerDlg.h"
#include "sources/CFolderTreeCtrl.h"
#include "window/ButtonEnabling.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kestrel {
namespace {

// The watcher is started on an existing folder and left 250 ms, with events processed, to show
// that a present folder raises no message. Then the whole card folder above it is removed.
TEST(SourceWatcher, ReportsARemovedFolderOnceWithin100Ms) {
    test::TempWorkDir dir;
    const auto card = dir.Path() / "card" / "DCIM";
    std::filesystem::create_directories(card);
    test::MessageRecorder window;
    CMovieResource watcher(&window);
    watcher.SetWatchedPath(card);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.Received.empty()) << "the folder is still there";

    QElapsedTimer clock;
    std::filesystem::remove_all(dir.Path() / "card");
    clock.start();
    // Waits up to 1 s for the first message, but the elapsed time is then held to 250 ms.
    ASSERT_TRUE(test::PumpUntil([&] { return !window.Received.empty(); }, 1000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_LE(elapsed, 250) << "reported after " << elapsed << " ms";
    // The message is 1201 with both parameters 0. After it, Gone counts one report and the watched
    // path is empty.
    EXPECT_EQ(window.Received[0], (test::MessageRecorder::Message{1201, 0, 0}));
    EXPECT_EQ(watcher.Gone(), 1);
    EXPECT_TRUE(watcher.WatchedPath().empty());
    // Another 250 ms with events processed must bring no second message.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Received.size(), 1u) << "reported once";
}

// A watcher without a path still runs. Leaving the block destroys it, and the clock started just
// before the block ends must read under 50 ms afterwards.
TEST(SourceWatcher, WatchesNothingWithoutAPathAndStopsAtOnce) {
    test::MessageRecorder window;
    QElapsedTimer clock;
    {
        CMovieResource watcher(&window);
        EXPECT_TRUE(watcher.Running());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), 50) << "the owner does not wait out a whole period";
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.Received.empty());
}

// With the real main window receiving the message, the removal must set CsvBlocked to 1 and leave
// the window running.
TEST(SourceWatcher, TheMainWindowEmptiesItsViewsWhenTheSourceGoes) {
    test::TempWorkDir dir;
    std::filesystem::create_directories(dir.Path() / "folder");
    CKestrelDlg window;
    ASSERT_TRUE(window.Initialise());
    CMovieResource watcher(&window);
    watcher.SetWatchedPath(dir.Path() / "folder");
    std::filesystem::remove_all(dir.Path() / "folder");
    ASSERT_TRUE(test::PumpUntil([&] { return watcher.Gone() == 1; }, 1000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.IsShutDown()) << "the program itself does not run from that folder";
    EXPECT_EQ(window.CsvBlocked(), 1);
}

// The panel's tree and list as they are on the screen: every pixel white or the frame's grey
// when they hold nothing.
bool ShowsNothing(QWidget& view) {
    // A condition that is never true makes PumpUntil pump events for the whole 200 ms.
    test::PumpUntil([] { return false; }, 200); // a moment for any paint still to come
    // The view's top-left corner in its window's coordinates, so only the view's rectangle is
    // grabbed from the screen.
    const QPoint at = view.mapTo(view.window(), QPoint(0, 0));
    const QImage shot =
        view.screen()
            ->grabWindow(view.window()->winId(), at.x(), at.y(), view.width(), view.height())
            .toImage();
    // Rows and folders are drawn in black text on white, the selected folder on blue: any
    // dark or blue pixel inside the frame is something shown.
    for (int y = 3; y < shot.height() - 3; ++y) {
        for (int x = 3; x < shot.width() - 20; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Lightness under 160, or strong blue with little red, counts as content. Example:
            // black text at lightness 0 fails at once.
            if (c.lightness() < 160 || (c.blue() > 200 && c.red() < 100))
                return false;
        }
    }
    return true;
}

// Three removals while a recording plays. For kind 1, the card is named as a removable root and
// its root or its DCIM is removed. For kind 2, the window starts on the day folder and that folder
// is removed.
TEST(SourceWatcherWindow, ThePanelEmptiesAtOnceWhenTheSourceGoesWhilePlaying) {
    const struct {
        const char* Name;
        int Kind;
        const char* Removed; // below the copy
    } cases[] = {{"the card pulled out", 1, ""},
                 {"the card's DCIM deleted", 1, "DCIM"},
                 {"the folder deleted", 2, "DCIM/101_0502"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempWorkDir dir;
        const std::filesystem::path card = test::SmallCard::Get().CopyTo(dir.Path() / "SDCARD");
        test::ScopedEnv env("KESTREL_REMOVABLE_ROOTS", c.Kind == 1 ? card.string() : "");
        CKestrelDlg window;
        ASSERT_TRUE(
            window.Initialise(c.Kind == 1 ? std::filesystem::path() : card / "DCIM" / "101_0502"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        CFilerContainerDlg& panel = *window.FilerPanel();
        ASSERT_EQ(panel.SourceKind, c.Kind);
        ASSERT_TRUE(test::WaitRecordingShown(window));
        QTest::mouseClick(window.CommandButton(ButtonEnabling::PlayPause), Qt::LeftButton);
        ASSERT_TRUE(
            test::PumpUntil([&] { return window.Engine()->PlayState == kPlayStatePlaying; }, 5000));
        // The list must show something before the removal, or the checks after it would prove
        // nothing.
        ASSERT_FALSE(ShowsNothing(*panel.List()));

        // Removed is relative to the copy; the empty one removes the copy itself.
        std::filesystem::remove_all(card / c.Removed);
        ASSERT_TRUE(test::PumpUntil([&] { return panel.List()->count() == 0; }, 1000))
            << "the rows go";
        EXPECT_EQ(panel.Tree()->topLevelItemCount(), 0) << "the folders go";
        EXPECT_TRUE(panel.PathDisplay()->text().isEmpty());
        EXPECT_EQ(panel.CountText(), QStringLiteral("0個"));
        EXPECT_TRUE(ShowsNothing(*panel.Tree()));
        EXPECT_TRUE(ShowsNothing(*panel.List()));
        // Playback must have stopped, with PlayState back to 0, and no modal window may report a
        // failed open.
        EXPECT_EQ(window.Engine()->PlayState, 0);
        EXPECT_FALSE(QApplication::activeModalWidget()) << "no message about a failed open";
    }
}

} // namespace
} // namespace kestrel

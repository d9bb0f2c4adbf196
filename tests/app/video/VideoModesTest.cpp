// Zoom mode, full screen and the context menu in the main window, on the generated card: the
// clicks that zoom, the double clicks that enter and leave full screen with the aspect flag
// applied there only, and the menu's commands.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "CardFixture.h"
#include "SurfacePattern.h"
#include "WindowOnCard.h"
#include "engine/EngineApi.h"
#include "settings/SettingsStore.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinCheckButton.h"
#include "skin/CSkinDialog.h"
#include "sources/CFileListCtrl.h"
#include "sources/CFilerContainerDlg.h"
#include "sources/CFolderTreeCtrl.h"
#include "transport/CTransportController.h"
#include "video/CMovieMenu.h"
#include "video/CMovieStatic.h"
#include "video/VideoModeHandler.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::PumpUntil;


// M() is a shortcut to the window's VideoModeHandler. Click and DoubleClick drive the video
// surface at the points the tests check.
class VideoModes : public test::WindowOnCard {
  protected:
    // Every test starts with the window open, a recording loaded, and Picture() at 0 within 3 s.
    void SetUp() override {
        OpenWindow();
        ASSERT_TRUE(WaitLoaded());
        ASSERT_TRUE(PumpUntil([&] { return Picture() == 0; }, 3000));
    }
    // A click that stays single: the zoom step comes after the double-click time.
    void Click(QPoint at) {
        // The extra 60 ms also keeps two Click calls in a row from pairing into a double click.
        QTest::mouseClick(&Surface(), Qt::LeftButton, {}, at);
        QTest::qWait(QApplication::doubleClickInterval() + 60);
    }
    // Nothing waits after the double click, so callers check the resulting state or pump for it
    // themselves.
    void DoubleClick() {
        const QPoint at = Surface().rect().center();
        QTest::mouseClick(&Surface(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(&Surface(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(&Surface(), Qt::LeftButton, {}, at);
    }
    VideoModeHandler& M() { return window_.VideoModes(); }
    // Full screen is expected to match the primary screen's geometry.
    QRect Screen() const { return QGuiApplication::primaryScreen()->geometry(); }
};

TEST_F(VideoModes, ZoomModeHidesThePanelsControlsAndThreeClicksReturnToTheWholePicture) {
    CFilerContainerDlg& panel = *window_.FilerPanel();
    // Command button 8 is the zoom button here.
    CSkinButton& zoomButton = *window_.CommandButton(8);
    ASSERT_TRUE(zoomButton.isEnabled());
    QTest::mouseClick(&zoomButton, Qt::LeftButton);
    ASSERT_EQ(M().ZoomMode(), 1);
    EXPECT_FALSE(panel.Tree()->isVisible());
    EXPECT_FALSE(panel.List()->isVisible());
    EXPECT_FALSE(panel.FilterButton(0)->isVisible());
    EXPECT_EQ(zoomButton.PressedLook, 1);
    // Zoom mode sets a 32x32 pixmap cursor. Leaving it must restore the arrow cursor.
    EXPECT_EQ(Surface().cursor().pixmap().size(), QSize(32, 32));

    const int w = Surface().width();
    const QPoint at(100, 80);
    Click(at);
    EXPECT_EQ(M().Zoom().Scale, 2.0f);
    EXPECT_EQ(QPoint(M().Zoom().AnchorX, M().Zoom().AnchorY), at);
    // The engine's destination is checked at once. The surface's painted destination updates
    // later, so it is pumped for.
    EXPECT_EQ(E().DestinationRect.Width(), 2 * w) << "the engine places the zoomed picture";
    ASSERT_TRUE(
        PumpUntil([&] { return Surface().Pictures().Destination().width() == 2 * w; }, 2000))
        << "and the surface paints it there";
    // Clicks step the scale 1, 2, 3. Each scale widens the destination to scale times the surface
    // width w.
    Click(QPoint(400, 300));
    EXPECT_EQ(M().Zoom().Scale, 3.0f);
    EXPECT_EQ(E().DestinationRect.Width(), 3 * w);
    // The third click does not go to scale 4. It returns to ZoomState::ResetFor(SizeSmall), with
    // the destination equal to the whole surface.
    Click(QPoint(10, 10));
    EXPECT_EQ(M().Zoom(), ZoomState::ResetFor(SizeSmall));
    EXPECT_EQ(E().DestinationRect, (Rect{0, 0, w, Surface().height()}));

    // Off again: the panel's controls come back and a zoom left standing is undone.
    Click(at);
    ASSERT_EQ(M().Zoom().Scale, 2.0f);
    // Leaving zoom mode while the scale is 2 must reset the zoom, not keep it.
    window_.OnCommand(CKestrelDlg::IdZoom);
    EXPECT_EQ(M().ZoomMode(), 0);
    EXPECT_EQ(M().Zoom(), ZoomState::ResetFor(SizeSmall));
    EXPECT_EQ(E().DestinationRect.Width(), w);
    EXPECT_TRUE(panel.List()->isVisible());
    EXPECT_EQ(zoomButton.PressedLook, 0);
    EXPECT_EQ(Surface().cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(PumpUntil([&] { return test::GrabbedPattern(Surface()) == 0; }, 2000));

    // Outside zoom mode a click does not zoom.
    Click(at);
    EXPECT_EQ(M().Zoom().Scale, 1.0f);
}

// After ResetPlaybackViews the zoom command is refused. Once row 1 is selected and loaded, it is
// accepted.
TEST_F(VideoModes, ZoomModeWaitsForARecordingAndEndsWhenTheSourceDialogOpens) {
    T().ResetPlaybackViews();
    window_.OnCommand(CKestrelDlg::IdZoom);
    EXPECT_EQ(M().ZoomMode(), 0) << "nothing is open to zoom";

    window_.FilerPanel()->SelectRow(1);
    ASSERT_TRUE(WaitLoaded());
    window_.OnCommand(CKestrelDlg::IdZoom);
    ASSERT_EQ(M().ZoomMode(), 1);
    // The timer is queued before IdBrowse, so it fires inside any modal dialog that command runs
    // and closes it. Otherwise the test would block in that dialog.
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    window_.OnCommand(CKestrelDlg::IdBrowse);
    EXPECT_EQ(M().ZoomMode(), 0);
    // Opening the source dialog ends zoom mode and leaves the panel expanded.
    EXPECT_FALSE(window_.FilerPanel()->Collapsed);
}

TEST_F(VideoModes, ADoubleClickEntersFullScreenWithTheAspectFlagAndAnotherLeavesIt) {
    // Full screen applies AspectFlag to the engine, while the window uses AspectMode 0.
    ASSERT_EQ(window_.AspectFlag(), 1) << "the first run stores ASPECT=on";
    DoubleClick();
    ASSERT_TRUE(window_.FullScreen());
    ASSERT_TRUE(PumpUntil([&] { return window_.geometry() == Screen(); }, 2000));
    EXPECT_EQ(Surface().geometry(), QRect(QPoint(0, 0), Screen().size()));
    EXPECT_EQ(E().AspectMode, 1);
    EXPECT_TRUE(PumpUntil([&] { return test::GrabbedPattern(Surface()) == 0; }, 3000))
        << "the picture in full screen";

    DoubleClick();
    ASSERT_FALSE(window_.FullScreen());
    EXPECT_EQ(E().AspectMode, 0) << "in the window the picture fills the surface";
    // On leaving full screen, the surface returns to its fixed window place (6, 24, 656x373) and
    // the picture fills it.
    EXPECT_EQ(Surface().geometry(), QRect(6, 24, 656, 373));
    EXPECT_EQ(E().DestinationRect, (Rect{0, 0, 656, 373}));
    EXPECT_TRUE(window_.CommandButton(9)->isVisible());
    EXPECT_TRUE(PumpUntil([&] { return test::GrabbedPattern(Surface()) == 0; }, 3000))
        << "the picture back in the window";
}

// In full screen each IdAspect toggles three things together: the engine's mode, the window's flag
// and the stored DISPLAY/ASPECT value.
TEST_F(VideoModes, TheAspectItemSwitchesTheModeInFullScreenAndStoresIt) {
    DoubleClick();
    ASSERT_TRUE(window_.FullScreen());
    window_.OnCommand(CKestrelDlg::IdAspect);
    EXPECT_EQ(E().AspectMode, 0);
    EXPECT_EQ(window_.AspectFlag(), 0);
    EXPECT_EQ(ReadSetting("DISPLAY", "ASPECT"), "off");
    window_.OnCommand(CKestrelDlg::IdAspect);
    EXPECT_EQ(E().AspectMode, 1);
    EXPECT_EQ(ReadSetting("DISPLAY", "ASPECT"), "on");
    // The third toggle leaves the flag at 0. Re-entering full screen must then use stretched mode.
    window_.OnCommand(CKestrelDlg::IdAspect);
    DoubleClick();
    ASSERT_FALSE(window_.FullScreen());
    DoubleClick();
    EXPECT_EQ(E().AspectMode, 0) << "the stored flag, stretched, is what full screen uses";
}

TEST_F(VideoModes, NoFullScreenNearTheEndAndFullScreenWithoutARecordingIsLeft) {
    const int64_t total = GetEngineApi().GetTotalFrames(E());
    ASSERT_GT(total, 20);
    GetEngineApi().JumpToFrame(E(), total - 8);
    // Playback may move on after the jump, so the check only needs the current frame within ten of
    // the end.
    ASSERT_TRUE(PumpUntil([&] { return GetEngineApi().GetCurrentFrame(E()) + 10 >= total; }, 2000));
    DoubleClick();
    EXPECT_FALSE(window_.FullScreen()) << "within the last ten frames";

    GetEngineApi().JumpToFrame(E(), 0);
    ASSERT_TRUE(PumpUntil([&] { return GetEngineApi().GetCurrentFrame(E()) < 10; }, 2000));
    DoubleClick();
    ASSERT_TRUE(window_.FullScreen());
    // Full screen was entered with a recording. Removing it makes the next double click leave full
    // screen rather than be ignored.
    T().ResetPlaybackViews();
    DoubleClick();
    EXPECT_FALSE(window_.FullScreen()) << "nothing left to show in full screen";
    EXPECT_EQ(Surface().geometry(), QRect(6, 24, 656, 373));
    const QImage shot = Surface().grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.rect().center()), QColor(Qt::black)) << "no movie, no picture";
}

// Every paint of the surface, with what it painted: the surface's size, and the place and
// size of the picture it drew.
class SurfacePaints : public QObject {
  public:
    // Each Paint records the surface size, the picture's destination and the picture's size at the
    // moment a paint event arrives.
    struct Paint {
        QSize Surface;
        QRect Destination;
        QSize Picture;
    };
    explicit SurfacePaints(CMovieStatic& surface) : surface_(surface) {
        // The filter sees each paint event before the surface handles it.
        surface.installEventFilter(this);
    }
    std::vector<Paint> Seen;

  protected:
    // The filter returns false, so the surface still paints. The values recorded are those the
    // paint will use.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            Seen.push_back({surface_.size(), surface_.Pictures().Destination(),
                            surface_.Pictures().Picture().size()});
        }
        return false;
    }

  private:
    // The surface is held by reference, so a SurfacePaints must not outlive it. The test makes a
    // new one for each size change.
    CMovieStatic& surface_;
};

// The picture is made again at its new size after the views have moved: the window must not
// be painted in between, with the old picture (or none) in the new place.
TEST_F(VideoModes, EverySizeChangeWhilePlayingIsPaintedWithThePictureMadeForItsNewPlace) {
    window_.OnCommand(CKestrelDlg::IdPlayPause);
    ASSERT_TRUE(PumpUntil([&] { return E().PlayState == kPlayStatePlaying; }, 2000));
    // Each of three size changes must give at least three paints. In every one, the destination
    // must fill the surface from the origin and the picture must match the surface's size.
    for (int change = 0; change < 3; ++change) {
        SurfacePaints paints(Surface());
        window_.OnCommand(CKestrelDlg::IdNextSize);
        ASSERT_TRUE(PumpUntil([&] { return paints.Seen.size() >= 3; }, 5000))
            << "change " << change;
        for (const SurfacePaints::Paint& p : paints.Seen) {
            EXPECT_EQ(p.Destination, QRect(QPoint(0, 0), p.Surface)) << "change " << change;
            EXPECT_EQ(p.Picture, p.Surface) << "change " << change;
        }
    }
}

TEST_F(VideoModes, TheContextMenuOffersTheStatesCommandsAndRunsTheOneChosen) {
    // A QContextMenuEvent at (100, 100) is sent straight to the surface. The lambda returns the
    // menu the handler now holds open, or null.
    const auto rightClick = [&] {
        const QPoint local(100, 100);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, Surface().mapToGlobal(local));
        QApplication::sendEvent(&Surface(), &event);
        return M().OpenMenu();
    };
    CMovieMenu* menu = rightClick();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_FALSE(menu->FullScreen());
    // The 12 actions are the eight items plus four separators of the stopped, small-window line.
    ASSERT_EQ(menu->actions().size(), 12) << "stopped: 再生 — 静止画 クリップ書き出し 設定 — 参照 — "
                                             "イベント一覧 走行軌跡の書き出し... — 車両情報";
    EXPECT_EQ(menu->actions().front()->text(), QString::fromUtf8("再生"));
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(menu->actions().front()).center());
    ASSERT_TRUE(PumpUntil([&] { return E().PlayState == kPlayStatePlaying; }, 2000));
    // After an item is chosen, the handler must drop its pointer to the menu.
    EXPECT_TRUE(PumpUntil([&] { return M().OpenMenu() == nullptr; }, 1000)) << "closed and gone";

    menu = rightClick();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().front()->text(), QString::fromUtf8("一時停止"));
    QAction* vehicle = menu->actions().back();
    EXPECT_EQ(vehicle->text(), QString::fromUtf8("車両情報"));
    // trigger() runs the action without a click. It must still show the vehicle panel and close
    // the menu.
    vehicle->trigger();
    EXPECT_TRUE(PumpUntil([&] { return window_.ObdPanel()->isVisible(); }, 1000));
    EXPECT_TRUE(PumpUntil([&] { return M().OpenMenu() == nullptr; }, 1000));

    // Not while a recording opens; one left open closes when the next movie opens.
    menu = rightClick();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    window_.FilerPanel()->SelectRow(1);
    ASSERT_TRUE(T().WaitingForMovie());
    // While the next recording is awaited, a right click opens no second menu and returns the one
    // already open. That menu closes once the movie opens.
    EXPECT_EQ(rightClick(), menu);
    EXPECT_TRUE(PumpUntil([&] { return M().OpenMenu() == nullptr; }, 3000));
}

// The screenshots go to KESTREL_SCREENSHOT_DIR. Only that each save succeeds is checked.
TEST_F(VideoModes, ScreenshotsOfTheMenuInTheWindowAndInFullScreenAndOfAZoomedPicture) {
    CKestrelDlg& window = window_;
    window.OnCommand(CKestrelDlg::IdPlayPause);
    fs::create_directories(KESTREL_SCREENSHOT_DIR);
    for (const bool fullScreen : {false, true}) {
        window.SetFullScreen(fullScreen);
        QTest::qWait(200);
        window.VideoModes().VideoMenuRequested(window.VideoSurface()->mapToGlobal(QPoint(60, 60)));
        CMovieMenu* menu = window.VideoModes().OpenMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // Hovering over action 1 makes the shot show a selected item.
        QTest::mouseMove(menu, menu->actionGeometry(menu->actions().at(1)).center());
        QTest::qWait(100);
        if (fullScreen) {
            EXPECT_TRUE(window.grab().toImage().save(QString::fromStdString(
                (fs::path(KESTREL_SCREENSHOT_DIR) / "fullscreen.png").string())));
        }
        const QImage shot = menu->grab().toImage();
        const char* name = fullScreen ? "menu-fullscreen.png" : "menu-window.png";
        EXPECT_TRUE(
            shot.save(QString::fromStdString((fs::path(KESTREL_SCREENSHOT_DIR) / name).string())));
        menu->close();
    }
    window.SetFullScreen(false);
    // Playback is paused again before zoom mode is turned on.
    window.OnCommand(CKestrelDlg::IdPlayPause);
    window.OnCommand(CKestrelDlg::IdZoom);
    QTest::mouseClick(window.VideoSurface(), Qt::LeftButton, {}, QPoint(200, 120));
    // Waiting past the double-click interval lets the single click's zoom step apply before the
    // grab.
    QTest::qWait(QApplication::doubleClickInterval() + 300);
    EXPECT_TRUE(window.grab().toImage().save(
        QString::fromStdString((fs::path(KESTREL_SCREENSHOT_DIR) / "zoomed.png").string())));
}

} // namespace
} // namespace kestrel

// The main window's keys on two generated 8-second recordings: each key's effect checked by
// the frame pattern of the picture shown, and the guards the keys share with the buttons.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "SurfacePattern.h"
#include "WindowOnCard.h"
#include "engine/EngineApi.h"
#include "mkrec/MovieMaker.h"
#include "settings/SettingsStore.h"
#include "skin/CSkinDialog.h"
#include "sources/CFilerContainerDlg.h"
#include "sources/CSourceOpenDlg.h"
#include "transport/CStepCommands.h"
#include "transport/CTransportController.h"
#include "video/CMovieStatic.h"
#include "video/VideoModeHandler.h"
#include "views/CInfoDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::GrabbedPattern;
using test::PictureOfFrame;
using test::PumpUntil;

constexpr int kFiveSeconds = 167; // engine frames of 30 ms

// Folders of two recordings of 8 s, made once for the whole run: at 30 pictures a second
// (267 engine frames of 30 ms) and at 15 (engine frames of 15 ms).
class LongFolder {
  public:
    static constexpr int k30Fps = 3000; // stts delta at 90 kHz
    static constexpr int k15Fps = 6000;

    static const fs::path& Get(int sttsDelta = k30Fps) {
        if (sttsDelta == k15Fps) {
            static LongFolder fifteen(k15Fps);
            return fifteen.path_;
        }
        static LongFolder thirty(k30Fps);
        return thirty.path_;
    }
    ~LongFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

  private:
    explicit LongFolder(int sttsDelta) {
        std::string pattern = testing::TempDir() + "kestrel-keys-XXXXXX";
        if (char* made = ::mkdtemp(pattern.data()))
            dir_ = made;
        path_ = dir_ / "rec";
        fs::create_directories(path_);
        mkrec::MovieOptions options;
        options.Seconds = 8.0;
        options.Video.Width = 320;
        options.Video.Height = 180;
        options.Video.SttsDelta = sttsDelta;
        mkrec::MakeMovie(options, path_ / "240501_120000_A.MOV");
        mkrec::MakeMovie(options, path_ / "240501_120008_A.MOV");
    }
    fs::path dir_;
    fs::path path_;
};

class Keys : public test::WindowOnCard {
  protected:
    void SetUp() override { OpenWindow(LongFolder::Get()); }
    // The readouts and the picture both at `frame`.
    bool Shows(int frame) {
        return PumpUntil([&] { return Slot() == frame && Picture() == PictureOfFrame(frame); },
                         3000);
    }
    void PausedAt(int frame) {
        T().SeekTo(frame);
        ASSERT_EQ(E().PlayState, kPlayStatePaused);
        ASSERT_TRUE(Shows(frame)) << Picture();
    }
};

TEST_F(Keys, CommaAndPeriodStepOnlyWhenPausedAndThePauseShowsItsOwnFrame) {
    ASSERT_TRUE(WaitLoaded());
    Key(Qt::Key_Space);
    ASSERT_EQ(E().PlayState, kPlayStatePlaying);
    Key(Qt::Key_Period);
    EXPECT_EQ(E().PlayState, kPlayStatePlaying) << "no step while playing";
    ASSERT_TRUE(PumpUntil([&] { return Slot() >= 40; }, 5000));
    Key(Qt::Key_Space);
    ASSERT_EQ(E().PlayState, kPlayStatePaused);
    const int paused = Slot();
    ASSERT_TRUE(Shows(paused)) << "the readouts stand at the paused picture";

    Key(Qt::Key_Period);
    EXPECT_TRUE(PumpUntil([&] { return Picture() == PictureOfFrame(paused) + 1; }, 3000));
    Key(Qt::Key_Comma);
    Key(Qt::Key_Comma);
    EXPECT_TRUE(PumpUntil([&] { return Picture() == PictureOfFrame(paused) - 1; }, 3000));
    EXPECT_EQ(E().PlayState, kPlayStatePaused);

    PausedAt(0);
    Key(Qt::Key_Comma);
    EXPECT_TRUE(Shows(0)) << "nothing before the first frame";
}

// The engine's frames are slots of FramePeriodMs (30 ms at 30 pictures a second, 15 ms at
// 15), shorter than a picture: a step by slots would show the same picture again every
// tenth step at 30 pictures a second and four steps in five at 15.
class PictureSteps : public test::WindowOnCard, public testing::WithParamInterface<int> {
  protected:
    void SetUp() override { OpenWindow(LongFolder::Get(GetParam())); }
    int PicturesPerSecond() const { return 90000 / GetParam(); }
    // The picture whose interval holds the frame's time; the frame period in milliseconds
    // is the number of pictures a second.
    int PictureOfSlot(int slot) const {
        return slot * PicturesPerSecond() * PicturesPerSecond() / 1000;
    }
    // Waits for the shown picture to change from `before`; the new one, -1 when none came.
    int NextPictureAfter(int before) {
        int now = -1;
        PumpUntil(
            [&] {
                now = Picture();
                return now >= 0 && now != before;
            },
            3000);
        return now != before ? now : -1;
    }
};

TEST_P(PictureSteps, EachCommaOrPeriodShowsTheNeighbouringPictureAndTheFrameCountsSlots) {
    ASSERT_TRUE(WaitLoaded());
    T().SeekTo(40);
    ASSERT_EQ(E().PlayState, kPlayStatePaused);
    int picture = PictureOfSlot(40);
    ASSERT_TRUE(PumpUntil([&] { return Slot() == 40 && Picture() == picture; }, 3000)) << Picture();
    const auto firstSlotOf = [&](int p) {
        return PictureOfSlot(Slot()) == p && PictureOfSlot(Slot() - 1) == p - 1;
    };
    for (const int direction : {1, -1}) {
        for (int step = 0; step < 12; ++step) {
            SCOPED_TRACE(testing::Message() << "direction " << direction << ", step " << step);
            Key(direction > 0 ? Qt::Key_Period : Qt::Key_Comma);
            ASSERT_EQ(NextPictureAfter(picture), picture + direction);
            picture += direction;
            EXPECT_TRUE(firstSlotOf(picture))
                << "the readouts stand at the picture's first frame, not at " << Slot();
            EXPECT_EQ(E().PlayState, kPlayStatePaused);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, PictureSteps,
                         testing::Values(LongFolder::k30Fps, LongFolder::k15Fps),
                         [](const testing::TestParamInfo<int>& rate) {
                             return std::to_string(90000 / rate.param) + "fps";
                         });

TEST_F(Keys, VOpensTheVehiclePanelAndClosesIt) {
    ASSERT_TRUE(WaitLoaded());
    CSkinDialog* panel = window_.ObdPanel();
    ASSERT_FALSE(panel->isVisible());
    Key(Qt::Key_V);
    ASSERT_TRUE(PumpUntil([&] { return panel->isVisible(); }, 2000));
    // The panel comes to the front; back in the main window the same key closes it.
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    Key(Qt::Key_V);
    EXPECT_TRUE(PumpUntil([&] { return !panel->isVisible(); }, 2000));
}

TEST_F(Keys, LeftAndRightSeekFiveSecondsAndUpAndDownChangeTheVolume) {
    ASSERT_TRUE(WaitLoaded());
    PausedAt(50);
    Key(Qt::Key_Right);
    EXPECT_TRUE(Shows(50 + kFiveSeconds)) << Slot();
    Key(Qt::Key_Left);
    EXPECT_TRUE(Shows(50));
    Key(Qt::Key_Left);
    EXPECT_TRUE(Shows(0)) << "held at the start";

    Key(Qt::Key_Space);
    ASSERT_EQ(E().PlayState, kPlayStatePlaying);
    Key(Qt::Key_Right);
    EXPECT_EQ(E().PlayState, kPlayStatePlaying) << "a seek while playing plays on";
    EXPECT_GE(Slot(), kFiveSeconds);
    Key(Qt::Key_Space);

    ASSERT_EQ(window_.Volume(), 65535);
    Key(Qt::Key_Down);
    EXPECT_EQ(window_.Volume(), 65535 - CStepCommands::kVolumeStep);
    EXPECT_EQ(ReadSetting("DISPLAY", "VOLUME"), std::to_string(65535 - CStepCommands::kVolumeStep));
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_EQ(window_.Volume(), 65535);
    for (int i = 0; i < 20; ++i)
        Key(Qt::Key_Down);
    EXPECT_EQ(window_.Volume(), 0);
}

TEST_F(Keys, BracketsStepTheSpeedCodesAsTheButtonsDo) {
    ASSERT_TRUE(WaitLoaded());
    Key(Qt::Key_BracketRight);
    EXPECT_EQ(E().SpeedCode, 1) << "faster is for a playing recording";
    Key(Qt::Key_Space);
    const struct {
        int Key;
        int Want;
    } steps[] = {{Qt::Key_BracketRight, 2}, {Qt::Key_BracketRight, 4}, {Qt::Key_BracketRight, 4},
                 {Qt::Key_BracketLeft, 2},  {Qt::Key_BracketLeft, 1},  {Qt::Key_BracketLeft, -2},
                 {Qt::Key_BracketLeft, -2}};
    for (const auto& s : steps) {
        Key(s.Key);
        EXPECT_EQ(E().SpeedCode, s.Want);
    }
    EXPECT_EQ(E().PlayState, kPlayStatePlaying);
    const int before = Slot();
    EXPECT_TRUE(PumpUntil([&] { return Slot() > before; }, 2000)) << "playing on at half speed";
}

TEST_F(Keys, FEntersAndLeavesFullScreenEscapeOnlyLeavesIt) {
    ASSERT_TRUE(WaitLoaded());
    PausedAt(30);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(window_.FullScreen()) << "Escape does nothing in the window";
    Key(Qt::Key_F);
    ASSERT_TRUE(window_.FullScreen());
    EXPECT_EQ(window_.VideoSurface()->size(), QGuiApplication::primaryScreen()->size());
    EXPECT_TRUE(Shows(30));
    // Frame 31 shows frame 30's picture: the step goes on to the next picture, at frame 32.
    Key(Qt::Key_Period);
    EXPECT_TRUE(Shows(32)) << "the keys work in full screen";
    Key(Qt::Key_Escape);
    EXPECT_FALSE(window_.FullScreen());
    Key(Qt::Key_F);
    ASSERT_TRUE(window_.FullScreen());
    Key(Qt::Key_F);
    EXPECT_FALSE(window_.FullScreen());
    EXPECT_TRUE(Shows(32));

    window_.OnCommand(CKestrelDlg::IdZoom);
    ASSERT_EQ(window_.VideoModes().ZoomMode(), 1);
    Key(Qt::Key_F);
    EXPECT_FALSE(window_.FullScreen()) << "zoom mode keeps the window, as a double click does";
}

TEST_F(Keys, CtrlOOpensTheSourceDialog) {
    ASSERT_TRUE(WaitLoaded());
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CSourceOpenDlg*>(QApplication::activeModalWidget());
        shown = dialog != nullptr;
        if (dialog)
            dialog->reject();
    });
    Key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(shown);
}

TEST_F(Keys, NoKeyActsWhileARecordingOpensNearTheEndOrInAnotherWindow) {
    ASSERT_TRUE(WaitLoaded());
    PausedAt(60);
    window_.FilerPanel()->SelectRow(1);
    ASSERT_TRUE(T().WaitingForMovie());
    const int before = Slot();
    for (const int key :
         {Qt::Key_Right, Qt::Key_Period, Qt::Key_Down, Qt::Key_F, Qt::Key_Space, Qt::Key_PageUp}) {
        Key(key);
        EXPECT_EQ(Slot(), before) << key;
        EXPECT_NE(E().PlayState, kPlayStatePlaying) << key;
    }
    EXPECT_EQ(window_.Volume(), 65535);
    EXPECT_FALSE(window_.FullScreen());
    EXPECT_EQ(T().CurrentIndex(), 1);
    ASSERT_TRUE(WaitLoaded());

    // Playing within the last frames: the seek keys are refused as the buttons are.
    const int total = static_cast<int>(GetEngineApi().GetTotalFrames(E()));
    Key(Qt::Key_Space);
    T().SeekTo(total - 40);
    ASSERT_TRUE(PumpUntil([&] { return T().GuardRefuses(); }, 3000));
    const int nearEnd = Slot();
    Key(Qt::Key_Left);
    EXPECT_GE(Slot(), nearEnd) << "no seek back in the last frames";

    // The vehicle panel has its own keys.
    ASSERT_TRUE(PumpUntil([&] { return E().PlayState != kPlayStatePlaying && T().RecordingOpen(); }, 5000));
    window_.OnCommand(CKestrelDlg::IdObdPanel);
    CSkinDialog* panel = window_.ObdPanel();
    panel->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == panel; }, 2000));
    QTest::keyClick(panel, Qt::Key_Down);
    EXPECT_EQ(window_.Volume(), 65535);
}

} // namespace
} // namespace kestrel

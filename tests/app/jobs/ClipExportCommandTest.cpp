// The incident clip from the window: the video's menu command around the shown picture, its
// dialog in both faces, the job with its progress, the files it writes and the viewer
// opening the clip again with its records and marks.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "CardFixture.h"
#include "JobTestSupport.h"
#include "WindowSupport.h"
#include "engine/PlaybackPipeline.h"
#include "engine/UiTextTable.h"
#include "jobs/CClipExportCommand.h"
#include "jobs/CClipExportDlg.h"
#include "jobs/CJobController.h"
#include "settings/SettingsStore.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinProgressBarCtrl.h"
#include "skin/CSkinSliderCtrl.h"
#include "sources/CFilerContainerDlg.h"
#include "transport/CTransportController.h"
#include "video/VideoModeHost.h"
#include "views/ShownRecording.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::ModalDriver;
using test::PumpUntil;
using Shown = ModalDriver::Shown;

QString ShotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(KESTREL_SCREENSHOT_DIR));
    return QStringLiteral(KESTREL_SCREENSHOT_DIR "/%1.png").arg(name);
}

// Texts of the dialog's labels and buttons that do not fit them.
QStringList Overflows(const QWidget& dialog) {
    QStringList out;
    for (const auto* label : dialog.findChildren<QLabel*>()) {
        if (QFontMetrics(label->font()).horizontalAdvance(label->text()) > label->width())
            out << label->text();
    }
    for (const auto* button : dialog.findChildren<QPushButton*>()) {
        if (QFontMetrics(button->font()).horizontalAdvance(button->text()) + 8 > button->width())
            out << button->text();
    }
    return out;
}

// FFmpeg's word on a movie: its decoding errors, and the pictures it decoded.
struct Decoding {
    QString Errors;
    int Pictures = 0;
};
Decoding Decode(const fs::path& movie) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", QString::fromStdString(movie),
                                            "-an", "-f", "framecrc", "-"});
    ffmpeg.waitForFinished(60000);
    Decoding d;
    d.Errors = QString::fromUtf8(ffmpeg.readAllStandardError());
    for (const QByteArray& line : ffmpeg.readAllStandardOutput().split('\n'))
        d.Pictures += line.startsWith("0,") ? 1 : 0;
    return d;
}

class ClipExportCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        card_ = test::SmallCard::Get().CopyTo(dir_.Path() / "SDCARD");
        out_ = dir_.Path() / "clips";
        fs::create_directories(out_);
        env_ = std::make_unique<test::ScopedEnv>("KESTREL_REMOVABLE_ROOTS", card_.string());
        ASSERT_TRUE(window_.Initialise());
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        log_ = std::make_unique<test::JobMessageLog>(&window_);
        ASSERT_TRUE(test::WaitRecordingShown(window_, 10000));
    }
    // Pauses the shown recording at `frame`.
    void PauseAt(int frame) {
        QTest::mouseClick(window_.CommandButton(2), Qt::LeftButton);
        ASSERT_TRUE(PumpUntil([&] { return GetCurrentFrame(E()) > 3; }, 3000));
        QTest::mouseClick(window_.CommandButton(2), Qt::LeftButton);
        ASSERT_EQ(E().PlayState, kPlayStatePaused);
        window_.Transport().SeekTo(frame);
        ASSERT_TRUE(PumpUntil([&] { return GetCurrentFrame(E()) == frame; }, 3000));
    }
    // Answers the clip dialog with `before`, `after` and the clips' folder, once it shows.
    void AnswerDialog(int before, int after, bool accept = true) {
        QTimer::singleShot(20, [this, before, after, accept] { Answer(before, after, accept); });
    }
    void Answer(int before, int after, bool accept) {
        CClipExportDlg* dialog = window_.Jobs().Clip().OpenDialog();
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(20,
                               [this, before, after, accept] { Answer(before, after, accept); });
            return;
        }
        dialog->BeforeBox()->setValue(before);
        dialog->AfterBox()->setValue(after);
        dialog->SetFolder(out_);
        shownName_ = dialog->NameLabel()->text().toStdString();
        dialogOff_ = !window_.CommandButton(0)->isEnabled() && !window_.SeekSlider()->isEnabled();
        dialog->grab().save(ShotPath(QStringLiteral("ClipExportDialog-ja")));
        overflows_ = Overflows(*dialog);
        if (accept)
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        else
            dialog->reject();
    }
    bool RunFromMenu(int timeoutMs = 30000) {
        log_->Received.clear();
        static_cast<VideoModeHost&>(window_).RunCommand(CJobController::IdClip);
        return PumpUntil(
            [&] {
                return window_.Jobs().JobRunning == 0 && log_->Has(WM_APP_JOB_DONE) &&
                       !window_.ProgressBar()->isVisible();
            },
            timeoutMs);
    }
    EngineContext& E() { return *window_.Engine(); }

    test::TempWorkDir dir_;
    fs::path card_;
    fs::path out_;
    std::unique_ptr<test::ScopedEnv> env_;
    CKestrelDlg window_;
    std::unique_ptr<test::JobMessageLog> log_;
    ModalDriver driver_;
    std::string shownName_;
    bool dialogOff_ = false;
    QStringList overflows_;
};

TEST_F(ClipExportCommand, MenuWritesTheSpanAroundTheShownPictureAndTheViewerOpensIt) {
    // Frame 45 of the first recording (23:59:56, 2 s) is 1.35 s in; 1 s before and 2 s after
    // start at its first key picture and reach 1.35 s into the next recording.
    PauseAt(45);
    AnswerDialog(1, 2);
    ASSERT_TRUE(RunFromMenu());
    EXPECT_TRUE(dialogOff_);
    EXPECT_TRUE(overflows_.isEmpty()) << overflows_.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ("240501_235956_A.MOV", shownName_);
    EXPECT_EQ(std::vector<Shown>{(Shown{"完了しました。", "終了"})}, driver_.Messages);
    const fs::path clip = out_ / "240501_235956_A.MOV";
    ASSERT_TRUE(fs::exists(clip));
    EXPECT_TRUE(fs::exists(out_ / "240501_235956_A.gpx"));
    const Decoding decoded = Decode(clip);
    EXPECT_EQ("", decoded.Errors.toStdString());
    EXPECT_EQ(60 + 41, decoded.Pictures);
    EXPECT_EQ("1", ReadSetting("CLIP", "BEFORE"));
    EXPECT_EQ("2", ReadSetting("CLIP", "AFTER"));
    EXPECT_EQ(out_.string(), ReadPathSetting("CLIP", "FOLDER"));
    // Playback stands paused where it was.
    EXPECT_EQ(kPlayStatePaused, E().PlayState);
    EXPECT_EQ(45, GetCurrentFrame(E()));
    EXPECT_FALSE(log_->Received.empty());

    // The viewer opens the clip with the records of the span and the second recording's
    // drive-support mark.
    window_.FilerPanel()->OpenSource(clip, SourceFile);
    ASSERT_TRUE(test::WaitRecordingShown(window_, 10000));
    EXPECT_EQ(20u + 14u, E().Displayed.Scanner.GpsSamples->size());
    EXPECT_FALSE(window_.Transport().Shown().EventPositions().empty());
}

TEST_F(ClipExportCommand, TheEventListsHookClipsAnyRecordingWithTheEventsLetter) {
    // Frame 30 of the second recording is 0.9 s in; its key picture is its first.
    const fs::path second = card_ / "DCIM" / "100_0501" / "240501_235958_A.MOV";
    AnswerDialog(0, 1);
    log_->Received.clear();
    window_.Jobs().Clip().ExportClipAt(second.string(), 30, 'G');
    ASSERT_TRUE(PumpUntil(
        [&] { return window_.Jobs().JobRunning == 0 && log_->Has(WM_APP_JOB_DONE); }, 30000));
    EXPECT_EQ("240501_235958_G.MOV", shownName_);
    const Decoding decoded = Decode(out_ / "240501_235958_G.MOV");
    EXPECT_EQ("", decoded.Errors.toStdString());
    EXPECT_EQ(57, decoded.Pictures); // up to 1.9 s
}

TEST_F(ClipExportCommand, CancelledDialogWritesNothingAndTheEnglishFaceFits) {
    PauseAt(20);
    AnswerDialog(3, 3, false);
    ASSERT_TRUE(RunFromMenu());
    EXPECT_TRUE(driver_.Messages.empty());
    EXPECT_TRUE(fs::is_empty(out_));

    LanguageRow = 1;
    CClipExportDlg english(
        [](double, double, const fs::path& folder) { return folder / "240501_235956_G.MOV"; }, {});
    english.SetFolder(out_);
    english.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&english));
    EXPECT_EQ("Export clip", english.windowTitle().toStdString());
    EXPECT_TRUE(english.grab().save(ShotPath(QStringLiteral("ClipExportDialog-en"))));
    const QStringList overflows = Overflows(english);
    LanguageRow = 0;
    EXPECT_TRUE(overflows.isEmpty()) << overflows.join(QStringLiteral("; ")).toStdString();
}

} // namespace
} // namespace kestrel

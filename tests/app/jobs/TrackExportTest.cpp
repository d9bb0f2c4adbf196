// The track export from the window on the generated card opened as a card: each format gives
// the bytes `kestrel-cli track CARD --flat` gives, the job ends with its message, and a file
// that cannot be written is reported and not left behind.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "CardFixture.h"
#include "JobTestSupport.h"
#include "WindowSupport.h"
#include "events/CEventList.h"
#include "jobs/CTrackExportCommand.h"
#include "shell/EventListCommands.h"
#include "transport/CTransportController.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::PumpUntil;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class TrackExport : public ::testing::Test {
  protected:
    void SetUp() override {
        card_ = test::SmallCard::Get().CopyTo(dir_.Path() / "SDCARD");
        out_ = dir_.Path() / "out";
        fs::create_directories(out_);
        env_ = std::make_unique<test::ScopedEnv>("KESTREL_REMOVABLE_ROOTS", card_.string());
        ASSERT_TRUE(window_.Initialise());
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        ASSERT_TRUE(test::WaitRecordingShown(window_, 15000));
    }
    // Runs the command with the dialog answering `file` in `format` (TrackFormat's values:
    // 0 GPX, 1 KML, 2 GeoJSON); true once the job has ended with a message.
    bool Export(const fs::path& file, int format) {
        window_.EventList().TrackExport().Choose = [file, format](QWidget*, const fs::path&) {
            return std::optional<CTrackExportCommand::Choice>(
                {file, static_cast<TrackFormat>(format)});
        };
        driver_.Messages.clear();
        window_.OnCommand(IdTrackExport);
        return PumpUntil([&] { return !window_.JobRunning() && !driver_.Messages.empty(); }, 20000);
    }

    test::TempWorkDir dir_;
    fs::path card_;
    fs::path out_;
    std::unique_ptr<test::ScopedEnv> env_;
    test::ModalDriver driver_;
    CKestrelDlg window_;
};

TEST_F(TrackExport, EachFormatIsTheCommandLinesFile) {
    const struct {
        int Format;
        const char* Name;
    } formats[] = {{0, "gpx"}, {1, "kml"}, {2, "geojson"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.Name);
        const fs::path ours = out_ / (std::string("window.") + f.Name);
        ASSERT_TRUE(Export(ours, f.Format));
        EXPECT_EQ(driver_.Messages.front(), (test::ModalDriver::Shown{"完了しました。", "終了"}));

        const fs::path theirs = out_ / (std::string("cli.") + f.Name);
        QProcess cli;
        cli.start(QStringLiteral(KESTREL_CLI),
                  {"track", QString::fromStdString(card_.string()), "--flat", "--format", f.Name,
                   "-o", QString::fromStdString(theirs.string())});
        ASSERT_TRUE(cli.waitForFinished(20000));
        ASSERT_EQ(0, cli.exitCode()) << cli.readAllStandardError().toStdString();
        const std::string written = ReadAll(ours);
        EXPECT_NE(written.find("SDCARD"), std::string::npos) << "the track is named after the card";
        EXPECT_EQ(written, ReadAll(theirs));
    }
    // The window keeps showing its recording, ready for the next command.
    EXPECT_TRUE(window_.Transport().RecordingOpen());
}

TEST_F(TrackExport, AFileThatCannotBeWrittenIsReportedAndNotLeft) {
    const fs::path nowhere = out_ / "missing-folder" / "track.gpx";
    ASSERT_TRUE(Export(nowhere, 0));
    EXPECT_EQ(driver_.Messages.front().Caption, "ERROR");
    EXPECT_NE(driver_.Messages.front().Text.find("missing-folder"), std::string::npos)
        << driver_.Messages.front().Text;
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_TRUE(fs::is_empty(out_));
}

} // namespace
} // namespace kestrel

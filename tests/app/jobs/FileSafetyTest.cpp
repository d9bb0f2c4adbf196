// The window's file commands on a card whose two recordings have names that read alike: one
// holds the byte E9 (not UTF-8), its twin the UTF-8 of U+FFFD. Each command reaches the file
// it was given; the delete goes to a trash made where the desktop keeps it, never into the
// working folder, and a file that cannot go stays and is named.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "CardFixture.h"
#include "JobTestSupport.h"
#include "WindowSupport.h"
#include "engine/PlaybackPipeline.h"
#include "jobs/CJobController.h"
#include "settings/FolderBrowser.h"
#include "settings/SettingsStore.h"
#include "shell/PathText.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinProgressBarCtrl.h"
#include "sources/CFileListCtrl.h"
#include "sources/CFilerContainerDlg.h"
#include "sources/CSourceOpenDlg.h"
#include "transport/CTransportController.h"

// After the viewer's helpers: its own kestrel::testing names would hide ::testing there.
#include "../../tools/CliRun.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::ModalDriver;
using test::PumpUntil;
using Shown = ModalDriver::Shown;

constexpr int kSnapshotButton = 6;
constexpr int kJoinButton = 7;
constexpr int kDeleteButton = 10;
constexpr int kCsvButton = 12;

const Shown kDone{"完了しました。", "終了"};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

class FileSafety : public ::testing::Test {
  protected:
    void SetUp() override {
        card_ = test::SmallCard::Get().CopyTo(dir_.Path() / "SDCARD");
        // The first day's two recordings take names that read alike.
        const fs::path folder = card_ / "DCIM" / "100_0501";
        std::vector<fs::path> movies;
        for (const auto& e : fs::directory_iterator(folder)) {
            if (e.path().extension() == ".MOV")
                movies.push_back(e.path());
        }
        std::sort(movies.begin(), movies.end());
        ASSERT_EQ(2u, movies.size());
        latin_ = folder / Replaced(movies[0].filename().string(), "_A.", "_\xE9_A.");
        twin_ = folder / Replaced(movies[1].filename().string(), "_A.", "_\xEF\xBF\xBD_A.");
        fs::rename(movies[0], latin_);
        fs::rename(movies[1], twin_);
        out_ = dir_.Path() / "out";
        fs::create_directories(out_);
        // An account whose home has no .local/share yet.
        home_ = dir_.Path() / "home";
        fs::create_directories(home_);
        env_.push_back(
            std::make_unique<test::ScopedEnv>("KESTREL_REMOVABLE_ROOTS", card_.string()));
        env_.push_back(std::make_unique<test::ScopedEnv>("HOME", home_.string()));
        env_.push_back(std::make_unique<test::ScopedEnv>("XDG_DATA_HOME", ""));
        ASSERT_TRUE(window_.Initialise());
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        log_ = std::make_unique<test::JobMessageLog>(&window_);
        window_.Jobs().Dialogs.ChooseFolder = [this](QWidget*, std::string_view, std::string_view,
                                                     const QString&) { return chosenFolder_; };
        window_.Jobs().Dialogs.ChooseMovieFile = [this](QWidget*, const fs::path&) {
            return chosenMovie_;
        };
        chosenFolder_ = out_;
        ASSERT_TRUE(test::WaitRecordingShown(window_));
        ASSERT_EQ(2, Panel().RowCount());
        ASSERT_EQ(latin_.string(), Panel().Row(0)->FullPath);
        ASSERT_EQ(twin_.string(), Panel().Row(1)->FullPath);
    }
    bool RunJob(int button) {
        log_->Received.clear();
        QTest::mouseClick(window_.CommandButton(button), Qt::LeftButton);
        return PumpUntil(
            [&] {
                return window_.Jobs().JobRunning == 0 && log_->Has(WM_APP_JOB_DONE) &&
                       !window_.ProgressBar()->isVisible();
            },
            20000);
    }
    void MarkAndOk(std::vector<int> rows) {
        driver_.OnFileSelect = [rows](CFileSelectDlg& dialog) {
            for (int row : rows)
                dialog.ToggleRow(row);
            dialog.PressOk();
        };
    }
    CFilerContainerDlg& Panel() { return *window_.FilerPanel(); }
    // The samples of a movie as the command line prints them.
    static std::string Samples(const fs::path& movie) {
        QProcess cli;
        cli.start(QStringLiteral(KESTREL_CLI), {"samples", PathText::Shown(movie)});
        cli.waitForFinished(20000);
        return cli.readAllStandardOutput().toStdString();
    }

    test::TempWorkDir dir_;
    fs::path card_, latin_, twin_, out_, home_;
    std::vector<std::unique_ptr<test::ScopedEnv>> env_;
    CKestrelDlg window_;
    std::unique_ptr<test::JobMessageLog> log_;
    ModalDriver driver_;
    fs::path chosenFolder_, chosenMovie_;
};

TEST_F(FileSafety, DeleteTrashesTheMarkedTwinIntoAHomeTrashItMakes) {
    MarkAndOk({0});
    ASSERT_TRUE(RunJob(kDeleteButton));
    EXPECT_EQ(std::vector<Shown>{kDone}, driver_.Messages);
    EXPECT_FALSE(fs::exists(latin_)) << "the marked recording is still there";
    EXPECT_TRUE(fs::exists(twin_)) << "its twin went instead";

    const fs::path trash = home_ / ".local" / "share" / "Trash";
    EXPECT_TRUE(fs::exists(trash / "files" / latin_.filename()));
    const std::string info = ReadAll(trash / "info" / (latin_.filename().string() + ".trashinfo"));
    EXPECT_EQ(0u, info.find("[Trash Info]\nPath=" + Replaced(latin_.string(), "\xE9", "%E9") +
                            "\nDeletionDate="))
        << info;
    // Nothing of the trash lands in the folder the viewer was started in.
    EXPECT_FALSE(fs::exists(dir_.Path() / "files"));
    EXPECT_FALSE(fs::exists(dir_.Path() / "info"));
}

TEST_F(FileSafety, ARecordingThatCannotBeTrashedStaysAndIsNamed) {
    // A trash whose files/ is taken by a file cannot take anything.
    const fs::path trash = home_ / ".local" / "share" / "Trash";
    fs::create_directories(trash);
    std::ofstream(trash / "files") << "not a folder";
    MarkAndOk({1});
    ASSERT_TRUE(RunJob(kDeleteButton));
    EXPECT_EQ(std::vector<Shown>{Shown(
                  {"動画ファイルの削除に失敗しました。\n" + twin_.filename().string(), "ERROR"})},
              driver_.Messages);
    EXPECT_TRUE(fs::exists(twin_));
    EXPECT_TRUE(fs::exists(latin_));
    EXPECT_EQ(2, Panel().RowCount());
}

TEST_F(FileSafety, CsvJoinAndSnapshotReachTheRecordingTheyAreGiven) {
    // Each recording has its own line, with its own start.
    ASSERT_TRUE(RunJob(kCsvButton));
    EXPECT_EQ(std::vector<Shown>{kDone}, driver_.Messages);
    const std::string csv = ReadAll(out_ / "Dv_20240501_235956.csv");
    EXPECT_NE(std::string::npos, csv.find("\r\n240501_235956_?_A.MOV,2024/05/01,23:59:56,")) << csv;
    EXPECT_NE(std::string::npos, csv.find("\r\n240501_235958_?_A.MOV,2024/05/01,23:59:58,")) << csv;
    ASSERT_TRUE(test::WaitRecordingShown(window_));

    // The picture of the open recording is named after its own bytes.
    driver_.Messages.clear();
    chosenFolder_ = dir_.Path() / "shots";
    fs::create_directories(chosenFolder_);
    QTest::mouseClick(window_.CommandButton(kSnapshotButton), Qt::LeftButton);
    EXPECT_EQ(std::vector<Shown>{kDone}, driver_.Messages);
    const std::string stem = latin_.filename().string().substr(0, 15);
    ASSERT_EQ('\xE9', stem.back());
    bool named = false;
    for (const auto& e : fs::directory_iterator(chosenFolder_))
        named = named || e.path().filename().string().rfind("shots-" + stem + "_A-", 0) == 0;
    EXPECT_TRUE(named);

    // Both recordings are joined, in their order.
    driver_.Messages.clear();
    chosenMovie_ = out_ / "joined.MOV";
    MarkAndOk({0, 1});
    ASSERT_TRUE(RunJob(kJoinButton));
    EXPECT_EQ(std::vector<Shown>{kDone}, driver_.Messages);
    const std::string samples = Samples(chosenMovie_);
    EXPECT_NE(std::string::npos, samples.find("2024-05-01 23:59:56")) << samples.substr(0, 400);
    EXPECT_NE(std::string::npos, samples.find("2024-05-01 23:59:58")) << samples.substr(0, 400);
}

// A recording the catalogue cannot read is named once when its source opens, not again
// when the same source is read again.
TEST(UnreadableSource, IsNamedOncePerSource) {
    test::TempWorkDir dir;
    const fs::path card = test::SmallCard::Get().CopyTo(dir.Path() / "SDCARD");
    const fs::path gone = card / "DCIM" / "100_0501" / "240501_235959_A.MOV";
    fs::create_symlink(dir.Path() / "nowhere.MOV", gone);
    test::ScopedEnv roots("KESTREL_REMOVABLE_ROOTS", card.string());
    ModalDriver driver;
    CKestrelDlg window;
    ASSERT_TRUE(window.Initialise());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const Shown told{"読み込めないファイルとフォルダーがあります。\n" + gone.string() +
                         " cannot be read: it is a link to nothing",
                     "ERROR"};
    ASSERT_TRUE(PumpUntil([&] { return !driver.Messages.empty(); }, 5000));
    EXPECT_EQ(std::vector<Shown>{told}, driver.Messages);
    EXPECT_EQ(test::SmallCard::kFirstFolderCount, window.FilerPanel()->RowCount());

    window.FilerPanel()->OpenSource(card, SourceSdCard);
    QTest::qWait(200);
    EXPECT_EQ(std::vector<Shown>{told}, driver.Messages);
}

// `kestrel PATH` opens the folder whose name holds the bytes it was given.
TEST(CommandLinePath, KeepsTheBytesOfItsName) {
    test::TempWorkDir dir;
    const fs::path folder = dir.Path() / "drive\xE9";
    fs::copy(test::SmallCard::Get().FirstFolder(), folder);
    test::ScopedEnv smoke("KESTREL_SMOKE", "1");
    test::ScopedEnv roots("KESTREL_REMOVABLE_ROOTS", "");
    const fs::path program = fs::path(KESTREL_CLI).parent_path() / "kestrel";
    const testing::CliResult r = testing::RunProgram(program.string(), {folder.string()});
    EXPECT_EQ(0, r.ExitCode) << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find("kestrel: window shown")) << r.Err;
    EXPECT_EQ(std::string::npos, r.Err.find("does not exist")) << r.Err;
}

// The source dialog shows the stored folder as text; OK keeps the folder's own bytes.
TEST(SourceDialogPath, OkKeepsTheBytesOfTheFolderShown) {
    test::TempWorkDir dir;
    SettingsStore::CaptureSettingsFolder();
    const fs::path latin = dir.Path() / "drive\xE9";
    fs::create_directories(latin);
    WriteSetting("SOURCE", "FOLDER", latin.string());
    CSourceOpenDlg dialog;
    dialog.SelectKind(CSourceOpenDlg::IdFolder);
    dialog.OnOk();
    EXPECT_EQ(latin.string(), dialog.ChosenPath());
    EXPECT_EQ(latin.string(), ReadPathSetting("SOURCE", "FOLDER"));
}

// A folder chosen in a dialog comes back as text; it is the folder of that name, whatever
// bytes its name holds, or none when two folders read as that text.
TEST(ChosenFolder, IsTheFolderWithTheBytesOfItsName) {
    test::TempWorkDir dir;
    const fs::path latin = dir.Path() / "a\xE9";
    fs::create_directories(latin);
    const QUrl shown = QUrl::fromLocalFile(PathText::Shown(latin));
    EXPECT_EQ(latin, FolderBrowser::LocalFolderOf(shown));
    EXPECT_EQ(latin / "new.MOV", PathText::FromChosen(PathText::Shown(latin / "new.MOV")));

    fs::create_directories(dir.Path() / "a\xEF\xBF\xBD");
    EXPECT_EQ(fs::path(), FolderBrowser::LocalFolderOf(shown));
    EXPECT_FALSE(PathText::FromChosen(PathText::Shown(latin / "x")).has_value());
}

} // namespace
} // namespace kestrel

// The tree's selection, the path display and the list name one folder in the real window,
// however the folder was reached: at start-up, by a click, or by playing on past folders
// without recordings; and a card's own recordings outside any folder are listed.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "CardFixture.h"
#include "WindowSupport.h"
#include "engine/EngineContext.h"
#include "sources/CFileListCtrl.h"
#include "sources/CFilerContainerDlg.h"
#include "sources/CFolderTreeCtrl.h"
#include "transport/CTransportController.h"
#include "window/ButtonEnabling.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using test::PumpUntil;

const char* const kFirstDay[] = {"240501_235956_A.MOV", "240501_235958_A.MOV"};

void CopyRecordings(const fs::path& from, const std::vector<std::string>& names,
                    const fs::path& to) {
    fs::create_directories(to);
    for (const std::string& name : names)
        fs::copy_file(from / name, to / name);
}

// A card without DCIM, as a user's own copy or another camera's card may be: folders with and
// without recordings, in this order.
fs::path MakeLooseCard(const fs::path& at) {
    const test::SmallCard& card = test::SmallCard::Get();
    fs::create_directories(at / "1_TEXT");
    std::ofstream(at / "1_TEXT" / "README.TXT") << "not a recording\n";
    CopyRecordings(card.FirstFolder(), {kFirstDay[0], kFirstDay[1]}, at / "2_REC");
    fs::create_directories(at / "3_EMPTY");
    CopyRecordings(card.SecondFolder(), {"240502_000000_G.MOV"}, at / "4_REC");
    fs::create_directories(at / "5_EMPTY");
    fs::create_directories(at / "6_EMPTY");
    return at;
}

QTreeWidgetItem* ItemNamed(CFolderTreeCtrl& tree, const char* name) {
    const QList<QTreeWidgetItem*> found =
        tree.findItems(QString::fromUtf8(name), Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Everything the panel shows names `folder`, and the list holds `rows` of its recordings.
void ExpectOneFolder(CFilerContainerDlg& panel, const fs::path& folder, int rows) {
    CFolderTreeCtrl& tree = *panel.Tree();
    EXPECT_EQ(tree.ItemPath(tree.currentItem()), folder) << "the tree's current item";
    const QList<QTreeWidgetItem*> selected = tree.selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(tree.ItemPath(selected.front()), folder) << "the tree's highlighted item";
    EXPECT_EQ(tree.ItemPath(tree.CurrentItem), folder) << "the folder listed";
    EXPECT_EQ(panel.PathDisplay()->text().toStdString(), folder.string());
    ASSERT_EQ(panel.RowCount(), rows);
    for (int i = 0; i < rows; ++i)
        EXPECT_EQ(fs::path(panel.Row(i)->FullPath).parent_path(), folder) << "row " << i;
}

void ClickItem(CFolderTreeCtrl& tree, QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree.visualItemRect(item).center());
}

class FolderAgreement : public ::testing::Test {
  protected:
    // Opens `card` as the inserted card at start-up and shows the window.
    void Start(const fs::path& card) {
        env_ = std::make_unique<test::ScopedEnv>("KESTREL_REMOVABLE_ROOTS", card.string());
        ASSERT_TRUE(window_.Initialise());
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        // The keys act in the active window, as they do on a desktop.
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }
    bool WaitShown() { return test::WaitRecordingShown(window_); }
    CFilerContainerDlg& Panel() { return *window_.FilerPanel(); }
    CFolderTreeCtrl& Tree() { return *Panel().Tree(); }
    EngineContext& E() { return *window_.Engine(); }

    test::TempWorkDir dir_;
    std::unique_ptr<test::ScopedEnv> env_;
    CKestrelDlg window_;
};

TEST_F(FolderAgreement, AtStartUpAFirstFolderWithoutRecordingsGivesWayToTheNextEverywhere) {
    const fs::path card = MakeLooseCard(dir_.Path() / "CARD");
    Start(card);
    ExpectOneFolder(Panel(), card / "2_REC", 2);
    ASSERT_TRUE(WaitShown()) << "its first row opens";
    ExpectOneFolder(Panel(), card / "2_REC", 2);
}

TEST_F(FolderAgreement, AClickedFolderWithoutRecordingsSelectsTheFolderListedOrTheLastTried) {
    const fs::path card = MakeLooseCard(dir_.Path() / "CARD");
    Start(card);
    ASSERT_TRUE(WaitShown());

    ClickItem(Tree(), ItemNamed(Tree(), "3_EMPTY"));
    ExpectOneFolder(Panel(), card / "4_REC", 1);
    ASSERT_TRUE(WaitShown());
    ExpectOneFolder(Panel(), card / "4_REC", 1);

    // No folder from here on holds a recording: the last one tried is the one named.
    ClickItem(Tree(), ItemNamed(Tree(), "5_EMPTY"));
    ExpectOneFolder(Panel(), card / "6_EMPTY", 0);

    // A click on a folder with recordings is listed as it is.
    ClickItem(Tree(), ItemNamed(Tree(), "2_REC"));
    ExpectOneFolder(Panel(), card / "2_REC", 2);
}

TEST_F(FolderAgreement, PlayingOnPastFoldersWithoutRecordingsKeepsTreePathAndListTogether) {
    const fs::path card = MakeLooseCard(dir_.Path() / "CARD");
    Start(card);
    ASSERT_TRUE(WaitShown());
    QTest::keyClick(&window_, Qt::Key_PageDown); // the folder's last recording, playing
    ASSERT_TRUE(PumpUntil(
        [&] { return window_.Transport().CurrentIndex() == 1 && E().PlayState != 0; }, 5000));

    // Its end plays on past 3_EMPTY into 4_REC.
    ASSERT_TRUE(PumpUntil([&] { return Tree().CurrentItem == ItemNamed(Tree(), "4_REC"); }, 10000));
    ExpectOneFolder(Panel(), card / "4_REC", 1);
    ASSERT_TRUE(PumpUntil([&] { return E().PlayState == kPlayStatePlaying; }, 5000));

    // Its end finds no folder with recordings after it: the last one tried is named.
    ASSERT_TRUE(PumpUntil([&] { return Panel().RowCount() == 0; }, 10000));
    ExpectOneFolder(Panel(), card / "6_EMPTY", 0);
}

TEST_F(FolderAgreement, ACardsOwnRecordingsAreListedBesideItsFoldersAndOpenAtStartUp) {
    const test::SmallCard& small = test::SmallCard::Get();
    const struct {
        const char* Name;
        bool WithFolder;
    } cases[] = {{"root and a folder", true}, {"root only", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path card = dir_.Path() / (c.WithFolder ? "MIXED" : "FLAT");
        CopyRecordings(small.FirstFolder(), {kFirstDay[0], kFirstDay[1]}, card);
        if (c.WithFolder)
            CopyRecordings(small.SecondFolder(), {"240502_000000_G.MOV"}, card / "SUB");
        test::ScopedEnv env("KESTREL_REMOVABLE_ROOTS", card.string());
        CKestrelDlg window;
        ASSERT_TRUE(window.Initialise());
        CFilerContainerDlg& panel = *window.FilerPanel();
        EXPECT_EQ(panel.SourceKind, 1);
        ASSERT_EQ(panel.Tree()->topLevelItemCount(), 1) << "the card's root is one folder";
        EXPECT_EQ(panel.Tree()->topLevelItem(0)->childCount(), c.WithFolder ? 1 : 0);
        ExpectOneFolder(panel, card, 2);
        ASSERT_TRUE(test::WaitRecordingShown(window)) << "the first row opens";
        EXPECT_EQ(window.Engine()->Displayed.Scanner.Path, card / kFirstDay[0]);
        EXPECT_EQ(panel.CollectAllRecordings().size(), c.WithFolder ? 3u : 2u);
        if (c.WithFolder) {
            panel.Tree()->setCurrentItem(ItemNamed(*panel.Tree(), "SUB"));
            ExpectOneFolder(panel, card / "SUB", 1);
        }
    }
}

} // namespace
} // namespace kestrel

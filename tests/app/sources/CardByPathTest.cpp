// A card is a card however it is opened: given on the command line or chosen as a folder in
// the source dialog, a folder holding DCIM, a DCIM folder or a mounted removable drive opens
// as the card, with the join and the list export offered; any other folder stays a folder.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "CardFixture.h"
#include "WindowSupport.h"
#include "skin/CSkinButton.h"
#include "sources/CFilerContainerDlg.h"
#include "sources/CSourceOpenDlg.h"
#include "sources/CardRoot.h"
#include "window/ButtonEnabling.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

namespace fs = std::filesystem;

struct Opening {
    const char* Name;
    fs::path Given; // what the user names
    fs::path Root;  // the source the panel keeps
    int Kind;       // 1 card, 2 folder
    int Rows;
};

class CardByPath : public ::testing::Test {
  protected:
    void SetUp() override {
        const test::SmallCard& card = test::SmallCard::Get();
        copy_ = card.CopyTo(dir_.Path() / "COPY");
        drive_ = dir_.Path() / "DRIVE";
        fs::create_directories(drive_);
        fs::copy_file(card.FirstFolder() / "240501_235956_A.MOV", drive_ / "240501_235956_A.MOV");
        folder_ = dir_.Path() / "FOLDER";
        fs::copy(card.FirstFolder(), folder_);
        // The drive is mounted; the copied card is not on any removable drive.
        env_ = std::make_unique<test::ScopedEnv>("KESTREL_REMOVABLE_ROOTS", drive_.string());
        openings_ = {
            {"a copied card", copy_, copy_, 1, test::SmallCard::kFirstFolderCount},
            {"its DCIM folder", copy_ / "DCIM", copy_, 1, test::SmallCard::kFirstFolderCount},
            {"a removable drive", drive_, drive_, 1, 1},
            {"a folder", folder_, folder_, 2, test::SmallCard::kFirstFolderCount},
        };
    }

    // The window shows the source as `o` says, with the card's commands offered for a card.
    static void ExpectOpened(CKestrelDlg& window, const Opening& o) {
        CFilerContainerDlg& panel = *window.FilerPanel();
        EXPECT_EQ(panel.SourceKind, o.Kind);
        EXPECT_EQ(panel.SourcePath, o.Root);
        EXPECT_EQ(panel.RowCount(), o.Rows);
        ASSERT_TRUE(test::WaitRecordingShown(window));
        const bool card = o.Kind == 1;
        EXPECT_EQ(window.CommandButton(ButtonEnabling::Join)->isEnabled(), card) << "結合";
        EXPECT_EQ(window.CommandButton(ButtonEnabling::Csv)->isEnabled(), card) << "CSV";
        EXPECT_EQ(window.CsvBlocked(), card ? 0 : 1);
    }

    test::TempWorkDir dir_;
    fs::path copy_, drive_, folder_;
    std::unique_ptr<test::ScopedEnv> env_;
    std::vector<Opening> openings_;
};

TEST_F(CardByPath, WhatMakesAFolderACard) {
    for (const Opening& o : openings_) {
        SCOPED_TRACE(o.Name);
        const std::optional<fs::path> root = CardRootOf(o.Given);
        EXPECT_EQ(root.has_value(), o.Kind == 1);
        if (root) {
            EXPECT_EQ(*root, o.Root);
        }
    }
    EXPECT_FALSE(CardRootOf(copy_ / "DCIM" / "100_0501" / "240501_235956_A.MOV").has_value())
        << "a movie is never a card";
    EXPECT_FALSE(CardRootOf(dir_.Path() / "missing").has_value());
}

TEST_F(CardByPath, TheCommandLineOpensACardAsACard) {
    for (const Opening& o : openings_) {
        SCOPED_TRACE(o.Name);
        CKestrelDlg window;
        ASSERT_TRUE(window.Initialise(o.Given));
        ExpectOpened(window, o);
    }
}

TEST_F(CardByPath, AFolderChosenInTheSourceDialogOpensAsACardWhenItIsOne) {
    // The window starts on a plain folder, then each source is chosen as a folder.
    CKestrelDlg window;
    ASSERT_TRUE(window.Initialise(folder_));
    ASSERT_TRUE(test::WaitRecordingShown(window));
    for (const Opening& o : openings_) {
        SCOPED_TRACE(o.Name);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CSourceOpenDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            shown = true;
            dialog->FolderEdit()->setText(QString::fromStdString(o.Given.string()));
            dialog->SelectKind(CSourceOpenDlg::IdFolder);
            dialog->OnOk();
        });
        window.OnCommand(CKestrelDlg::IdBrowse);
        ASSERT_TRUE(shown);
        ExpectOpened(window, o);
    }
}

} // namespace
} // namespace kestrel

#pragma once
// The real main window on a generated card, as the window's tests share it: a fresh working
// directory (so a first run's settings), a copy of the small card standing in a removable
// drive, and the window opened on it, shown and active, as it is on a desktop. A test that
// needs another source opens the window on that path instead.
#include "AppTestSupport.h"
#include "CKestrelDlg.h"
#include "CardFixture.h"
#include "SurfacePattern.h"
#include "WindowSupport.h"
#include "skin/CSkinButton.h"
#include "sources/CFilerContainerDlg.h"
#include "transport/CTransportController.h"
#include "video/CMovieStatic.h"
#include "views/CInfoDlg.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace kestrel::test {

class WindowOnCard : public testing::Test {
  protected:
    void SetUp() override { OpenWindow(); }

    // A fresh copy of the small card in `card_`, which the window will find as the only
    // removable drive; a test may change it before it opens the window.
    void UseCard() {
        card_ = SmallCard::Get().CopyTo(dir_.Path() / "SDCARD");
        env_ = std::make_unique<ScopedEnv>("KESTREL_REMOVABLE_ROOTS", card_.string());
    }
    // Opens the window on `source`; without one, on the card (a fresh copy unless the test
    // made one).
    void OpenWindow(const std::filesystem::path& source = {}) {
        if (source.empty() && card_.empty())
            UseCard();
        ASSERT_TRUE(window_.Initialise(source));
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
        // The keys act in the active window, as they do on a desktop.
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    bool WaitLoaded(int timeoutMs = 10000) { return WaitRecordingShown(window_, timeoutMs); }
    // A press of a key while the window is active.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&window_, static_cast<Qt::Key>(key), modifiers);
    }
    // A click on one of the thirteen command buttons, by its place in the row.
    void Press(int button) { QTest::mouseClick(window_.CommandButton(button), Qt::LeftButton); }
    // The frame number painted into the picture the video surface shows.
    int Picture() { return GrabbedPattern(Surface()); }
    // The frame the readouts show.
    int Slot() { return window_.InfoView()->Slot; }

    CTransportController& T() { return window_.Transport(); }
    EngineContext& E() { return *window_.Engine(); }
    CFilerContainerDlg& Panel() { return *window_.FilerPanel(); }
    CMovieStatic& Surface() { return *window_.VideoSurface(); }

    TempWorkDir dir_;
    std::filesystem::path card_;
    std::unique_ptr<ScopedEnv> env_;
    CKestrelDlg window_;
};

} // namespace kestrel::test

// The video's context menu: its items for each state, what is greyed, and how an item looks.
#include "shell/SharedFonts.h"
#include "shell/UiQText.h"
#include "video/CMovieMenu.h"
#include "window/ButtonEnabling.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace kestrel {
namespace {

// The items as one line: texts, "—" for a separator, "(x)" around a greyed text.
std::string Line(const std::vector<MovieMenuItem>& items) {
    // Items are joined by single spaces, so an empty list gives an empty line.
    std::string line;
    for (const MovieMenuItem& item : items) {
        if (!line.empty())
            line += ' ';
        // Command 0 marks a separator, so TextOf is only asked for real commands.
        if (item.Command == 0) {
            line += "—";
            continue;
        }
        const std::string text = CMovieMenu::TextOf(item).toStdString();
        // An enabled item is written plain and a greyed one in parentheses. So "(早送り)" means fast
        // forward is present but disabled.
        line += item.Enabled ? text : "(" + text + ")";
    }
    return line;
}

// Each case gives the menu's inputs and the whole expected line. Any item that is added, dropped,
// moved or greyed fails as one mismatched string, labelled by What.
TEST(MovieMenu, ItemsFollowTheEngineStateTheWindowAndTheSize) {
    struct Case {
        const char* What;
        // The case labels tell the five inputs apart. They are the play state (0 no movie, 1
        // stopped, 2 playing, 3 paused), the speed (1 normal, 4 the x4 case, -2 the x0.5 case),
        // full screen, the size (0 small, 2 large) and the aspect flag (0 stretched, 1 keeping the
        // shape).
        MovieMenuInputs In;
        // Read across cases: at speed 4 fast forward is greyed, and at -2 slow is greyed. Paused
        // greys both. Stopped drops pause, stop and both speed items. Size 2 drops 参照 with its
        // separator. Full screen keeps only the transport items, one aspect item naming the other
        // mode, and 車両情報.
        const char* Want;
    } cases[] = {
        {"playing, window, small",
         {2, 1, false, 0, 0},
         "一時停止 停止 早送り スロー — 静止画 クリップ書き出し 設定 — 参照 — イベント一覧 "
         "走行軌跡の書き出し... — 車両情報"},
        {"playing at x4",
         {2, 4, false, 0, 0},
         "一時停止 停止 (早送り) スロー — 静止画 クリップ書き出し 設定 — 参照 — イベント一覧 "
         "走行軌跡の書き出し... — 車両情報"},
        {"playing at x0.5, large",
         {2, -2, false, 2, 0},
         "一時停止 停止 早送り (スロー) — 静止画 クリップ書き出し 設定 — イベント一覧 "
         "走行軌跡の書き出し... — 車両情報"},
        {"paused",
         {3, 1, false, 1, 0},
         "再生 停止 (早送り) (スロー) — 静止画 クリップ書き出し 設定 — 参照 — イベント一覧 "
         "走行軌跡の書き出し... — 車両情報"},
        {"stopped",
         {1, 1, false, 0, 0},
         "再生 — 静止画 クリップ書き出し 設定 — 参照 — イベント一覧 走行軌跡の書き出し... — "
         "車両情報"},
        {"no movie",
         {0, 0, false, 2, 0},
         "再生 — 静止画 (クリップ書き出し) 設定 — イベント一覧 走行軌跡の書き出し... — 車両情報"},
        {"playing, full screen, stretched",
         {2, 2, true, 0, 0},
         "一時停止 停止 早送り スロー フルスクリーン（縦横比を維持） — 車両情報"},
        {"stopped, full screen, keeping the shape",
         {1, 1, true, 2, 1},
         "再生 フルスクリーン（ストレッチ） — 車両情報"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Line(CMovieMenu::Items(c.In)), c.Want) << c.What;

    // Here the ids are checked instead of the texts. There are seven entries, the separator is 0,
    // and the aspect item is 38200. Index 1, 38000, is the item the size test clicks as stop.
    const std::vector<MovieMenuItem> items = CMovieMenu::Items({2, 1, true, 0, 1});
    const int want[] = {38002, 38000, 38004, 38003, 38200, 0, 38013};
    // The sizes are asserted first, so the indexed loop below never reads past either array.
    ASSERT_EQ(items.size(), std::size(want));
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].Command, want[i]) << i;
}

// Speeds 1, -1 and -2 compare two rules. The toolbar's Slower button is enabled while speed >= -1,
// but the menu's slow item only while speed >= 0. At -1 they disagree.
TEST(MovieMenu, SlowerIsGreyedAtSpeedMinusOneWhileItsButtonStaysEnabledUntilMinusTwo) {
    // The button inputs are a state where only the speed decides Slower: three rows, the middle
    // one current, the engine ready, playing, and sensor data loaded.
    ButtonInputs buttons;
    buttons.ListCount = 3;
    buttons.CurrentIndex = 1;
    buttons.EngineReady = true;
    buttons.PlayState = 2;
    buttons.SensorDataLoaded = 1;
    for (const int speed : {1, -1, -2}) {
        SCOPED_TRACE(speed);
        buttons.SpeedCode = speed;
        const bool button = ButtonEnabling::Compute(buttons)[ButtonEnabling::Slower];
        // Index 3 is the slow item in the playing, windowed menu. Its command id is asserted
        // before Enabled is read.
        const MovieMenuItem slower = CMovieMenu::Items({2, speed, false, 0, 0})[3];
        ASSERT_EQ(slower.Command, 38003);
        EXPECT_EQ(button, speed >= -1);
        EXPECT_EQ(slower.Enabled, speed >= 0);
    }
}

// Each selected/enabled pair is drawn into a 70x20 image filled with magenta first. So any pixel
// the item leaves unpainted fails the corner checks.
TEST(MovieMenu, AnItemIsDrawnInItsColoursWithItsTextTwentyPixelsIn) {
    const QColor back(240, 240, 240);
    const QColor text(0, 0, 0);
    // Unselected items use the back and text colours passed in. Selected ones use the menu's own
    // constants, with white text only when enabled.
    struct Case {
        bool Selected;
        bool Enabled;
        QColor Back;
        QColor Text;
    } cases[] = {
        {true, true, CMovieMenu::kSelectedBack, Qt::white},
        {true, false, CMovieMenu::kSelectedGreyBack, CMovieMenu::kGreyText},
        {false, true, back, text},
        {false, false, back, CMovieMenu::kGreyText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Selected << c.Enabled);
        QImage image(70, 20, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            // The painter lives in its own block, so painting has ended before the pixels are
            // read.
            QPainter painter(&image);
            CMovieMenu::DrawItem(painter, image.rect(), QStringLiteral("■■"), c.Selected, c.Enabled,
                                 back, text);
        }
        // The top-left area and the very last pixel must both show the background, so the whole
        // rect is filled, not just the text's box.
        EXPECT_EQ(image.pixelColor(2, 2), c.Back);
        EXPECT_EQ(image.pixelColor(69, 19), c.Back);
        // The text: nothing of it left of 20 pixels, its colour found right of it.
        bool textSeen = false;
        // Every pixel is scanned. Any pixel in the exact text colour must lie at x >= kTextIndent,
        // and at least one must exist.
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixelColor(x, y) != c.Text)
                    continue;
                EXPECT_GE(x, CMovieMenu::kTextIndent) << y;
                textSeen = true;
            }
        }
        EXPECT_TRUE(textSeen);
    }
}

// The expected width is the base width, raised to 26 plus the widest text's advance in Font10 when
// that is larger. For example, a base of 70 and a text 60 wide gives max(70, 86) = 86. Every
// non-separator action must measure exactly that by 20.
TEST(MovieMenu, ItemsAreTwentyHighAndSeventyOrTwoHundredTwentyWideUnlessATextNeedsMore) {
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen);
        CMovieMenu menu(fullScreen, CMovieMenu::Items({2, 1, fullScreen, 0, 0}), nullptr);
        // actionGeometry is only read after the menu is shown and exposed.
        menu.popup(QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QFontMetrics metrics(SharedFonts::Font10());
        int width = fullScreen ? CMovieMenu::kFullScreenWidth : CMovieMenu::kWindowWidth;
        for (QAction* action : menu.actions())
            width = std::max(width, 26 + metrics.horizontalAdvance(action->text()));
        for (QAction* action : menu.actions()) {
            if (action->isSeparator())
                continue;
            EXPECT_EQ(menu.actionGeometry(action).size(), QSize(width, 20))
                << action->text().toStdString();
        }
        // In full screen, every text must fit within the base width.
        if (fullScreen) {
            EXPECT_EQ(width, CMovieMenu::kFullScreenWidth);
        }
        EXPECT_EQ(menu.font(), SharedFonts::Font10());
        int chosen = 0;
        // Command carries the chosen id. Clicking the centre of action 1, stop while playing, must
        // emit 38000.
        QObject::connect(&menu, &CMovieMenu::Command, [&](int id) { chosen = id; });
        QAction* stop = menu.actions().at(1);
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(stop).center());
        EXPECT_EQ(chosen, 38000);
    }
}

} // namespace
} // namespace kestrel

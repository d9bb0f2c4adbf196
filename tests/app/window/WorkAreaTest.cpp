// Where the main window goes to stay on the work area, also on one smaller than the window.
#include "window/MainLayout.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(WorkArea, TheWindowIsPulledOntoTheWorkAreaWithItsCaptionButtons) {
    const QSize window = MainLayout::kWindowSize;
    struct Case {
        const char* What;
        QPoint At;
        QRect Work;
        QPoint Want;
    } cases[] = {
        {"inside stays", {100, 50}, {0, 0, 1920, 1080}, {100, 50}},
        {"left and top", {-40, -30}, {0, 0, 1920, 1080}, {0, 0}},
        {"right and bottom", {1500, 900}, {0, 0, 1920, 1080}, {800, 380}},
        {"below a top panel", {200, 5}, {0, 32, 1920, 1048}, {200, 32}},
        {"a second screen on the left", {-1900, 100}, {-1920, 0, 1920, 1080}, {-1900, 100}},
        // Smaller than the window: the caption strip at the top and its buttons at the right
        // (they end at x 1110) stay on the screen; the window's left and bottom edges give way.
        {"1024 x 600", {300, 200}, {0, 0, 1024, 600}, {1024 - 1110, 0}},
        {"1024 x 600 under a panel", {-500, -500}, {0, 27, 1024, 573}, {1024 - 1110, 27}},
        {"wide but low", {900, 300}, {0, 0, 1920, 600}, {800, 0}},
    };
    for (const Case& c : cases) {
        const QPoint got = MainLayout::KeepOnWorkArea(QRect(c.At, window), c.Work);
        EXPECT_EQ(got, c.Want) << c.What << ": " << got.x() << "," << got.y();
        const QRect caption(got + QPoint(1012, 0), QSize(98, 18));
        EXPECT_TRUE(c.Work.contains(caption)) << c.What << ": the caption buttons are off screen";
    }
}

} // namespace
} // namespace kestrel

/*
 * Computes fixed pixel rectangles for the window's children from three video sizes placed at (6,
 * 24). Plan puts the seek bar under the video, then per size the info strip, G graph, map or logo
 * area and file panel, then the button row and caption buttons; full screen keeps only the video.
 * Sizes out of range are treated as Small. KeepOnWorkArea moves a window position back onto a work
 * area.
 */
#include "window/MainLayout.h"

#include <algorithm>

namespace kestrel {
namespace {

// Indexed by DisplaySize: Small, Medium, Large.
constexpr QSize kVideoSize[3] = {{656, 373}, {868, 493}, {1108, 628}};
constexpr QPoint kVideoOrigin{6, 24};
constexpr int kClientBottom = 700;

// Buttons of the Large size, in their order from the left.
constexpr int kLargeButtons[] = {0, 1, 2, 3, 4, 5, 8};

} // namespace

ZoomState ZoomState::ResetFor(int displaySize) {
    // An out-of-range size falls back to Small's video centre.
    const int size = displaySize >= SizeSmall && displaySize <= SizeLarge ? displaySize : SizeSmall;
    ZoomState state;
    state.AnchorX = kVideoSize[size].width() / 2;
    state.AnchorY = kVideoSize[size].height() / 2;
    return state;
}

int MainLayout::NextSizeTextSlot(int displaySize) {
    switch (displaySize) {
    case SizeSmall:
        // Slots in the UI text table naming the size the button switches to.
        return 8; // "中"
    case SizeMedium:
        return 7; // "大"
    default:
        return 18; // "小"
    }
}

MainLayoutPlan MainLayout::Plan(int displaySize, bool fullScreen, const QRect& screen) {
    MainLayoutPlan plan;
    const int size = displaySize >= SizeSmall && displaySize <= SizeLarge ? displaySize : SizeSmall;
    if (fullScreen) {
        // The other rectangles stay empty and their Shown flags stay false.
        plan.Video = QRect(QPoint(0, 0), screen.size());
        plan.SeekShown = false;
        plan.CaptionsShown = false;
        plan.VolumeShown = false;
        return plan;
    }
    const QRect v(kVideoOrigin, kVideoSize[size]);
    const int vRight = v.x() + v.width();
    const int vBottom = v.y() + v.height();
    plan.Video = v;
    plan.Seek = QRect(v.x(), vBottom, v.width(), 10);
    switch (size) {
    case SizeSmall:
        plan.Info = QRect(v.x(), vBottom + 10, v.width(), 85);
        plan.InfoShown = true;
        // Small: the video ends at y 397, the info strip covers 407 to 491, and the graph starts
        // at 492 with height 700 - 397 - 135 = 168, ending at 660.
        plan.GSensor = QRect(v.x(), vBottom + 95, v.width(), kClientBottom - vBottom - 135);
        plan.GSensorShown = true;
        plan.MapLogo = QRect(vRight, v.y(), 452, 392);
        plan.MapLogoShown = true;
        plan.FilePanel =
            QRect(QPoint(vRight, v.y() + 392), QPoint(vRight + 452, 660) - QPoint(1, 1));
        plan.FilePanelShown = true;
        break;
    case SizeMedium:
        // Medium: the video ends at y 517, so the info strip starts at 527 with height 700 - 517 -
        // 50 = 133, ending at 660.
        plan.Info = QRect(v.x(), vBottom + 10, v.width(), kClientBottom - vBottom - 50);
        plan.InfoShown = true;
        // QRect from two corners includes both, hence the minus (1, 1): the panel's last row is
        // 659.
        plan.FilePanel = QRect(QPoint(vRight, v.y()), QPoint(vRight + 240, 660) - QPoint(1, 1));
        plan.FilePanelShown = true;
        break;
    default:
        break;
    }
    const int buttonY = size == SizeSmall ? 665 : 664;
    if (size == SizeLarge) {
        int k = 0;
        for (const int i : kLargeButtons) {
            // Large shows seven buttons at x 20, 67, 114 and so on; buttons 6, 7 and 9 to 12 keep
            // an empty rectangle and stay hidden.
            plan.Buttons[i] = QRect(20 + 47 * k++, buttonY, kButtonSide, kButtonSide);
            plan.ButtonShown[i] = true;
        }
    } else {
        for (int i = 0; i < MainLayoutPlan::kButtonCount; ++i) {
            // Buttons from 9 on are shifted 30 pixels: button 9 sits at 20 + 423 + 30 = 473.
            const int x = 20 + 47 * i + (i >= 9 ? 30 : 0);
            plan.Buttons[i] = QRect(x, buttonY, kButtonSide, kButtonSide);
            plan.ButtonShown[i] = true;
        }
    }
    // Minimise covers x 1012 to 1037, size 1038 to 1063 and close 1064 to 1109, ending at
    // kCaptionButtonsRight.
    plan.CaptionClose = QRect(1064, 0, 46, 18);
    plan.CaptionSize = QRect(1038, 0, 26, 18);
    plan.CaptionMinimise = QRect(1012, 0, 26, 18);
    plan.Volume = QRect(1000, 670, 100, 20);
    return plan;
}

QPoint MainLayout::KeepOnWorkArea(const QRect& window, const QRect& workArea) {
    QPoint at = window.topLeft();
    const int workRight = workArea.x() + workArea.width();
    const int workBottom = workArea.y() + workArea.height();
    if (at.x() + window.width() > workRight)
        at.setX(workRight - window.width());
    if (at.y() + window.height() > workBottom)
        at.setY(workBottom - window.height());
    // Left and top are clamped after right and bottom, so on a smaller work area the top-left edge
    // wins.
    at.setX(std::max(at.x(), workArea.x()));
    at.setY(std::max(at.y(), workArea.y()));
    // Narrower than the window: the left end gives way to the caption buttons.
    const int captionRight = window.width() - (kWindowSize.width() - kCaptionButtonsRight);
    if (at.x() + captionRight > workRight)
        at.setX(workRight - captionRight);
    return at;
}

} // namespace kestrel

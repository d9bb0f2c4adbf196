/*
 * Shows the G-sensor graph and keeps it in step with playback. The widget holds a GraphState and
 * pointers to an events object and samples that it does not own. The setters change the state and
 * ask for a repaint of only the area that changed. paintEvent draws through GraphPainter into the
 * lent off-screen bitmap, clipped to the dirty region, and copies the result to the window in one
 * step. The drawing also records marks_, which MarkKindsAt reads for the tooltips.
 */
#include "views/CGSensorDlg.h"

#include "shell/AppEvent.h"
#include "shell/SharedFonts.h"
#include "skin/COffScreenDC.h"
#include "skin/CResourceImage.h"
#include "views/EventKindText.h"
#include "views/ViewPictures.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace kestrel {

CGSensorDlg::CGSensorDlg(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    pictures_.LabelFont = SharedFonts::Font10();
}

void CGSensorDlg::SetPictures(const CResourceImage& bank) {
    std::array<const QPixmap*, 4> scales{};
    for (size_t i = 0; i < scales.size(); ++i)
        scales[i] = bank.Picture(pictures::kScaleBackgrounds[i]);
    pictures_.Set(scales, bank.Picture(pictures::kStar));
    pictures_.LabelFont = SharedFonts::Font10();
    // Height in window pixels: a picture 200 device pixels high at ratio 2 gives 100.
    if (const QPixmap* tenth = bank.Picture(pictures::kScale10))
        state_.BitmapHeight = static_cast<int>(tenth->height() / tenth->devicePixelRatio());
}

void CGSensorDlg::SetData(GraphEvents* events, const GraphSamples* samples) {
    events_ = events;
    data_ = samples;
    // A newly given events object takes the flag from the last SetDataState, so a replacement
    // never shows a stale kind setting.
    if (events_)
        events_->ExtendedKinds = extendedKinds_;
    update();
}

void CGSensorDlg::SetPlaybackPosition(int slot, int timelineRange) {
    // The copy taken before the change lets ChangedArea compare the old cursor column with the new
    // one.
    const GraphState before = state_;
    state_.LeftMargin = kLeftMargin;
    state_.TimelineRange = timelineRange;
    state_.Position = slot;
    // With these constants the tile is 800 - 50 = 750 pixels wide.
    state_.TileWidth = kScaleWidth - state_.LeftMargin;
    update(ChangedArea(before));
}

QRegion CGSensorDlg::ChangedArea(const GraphState& before) const {
    const int w = width();
    // A change of layout or range moves every column, so the whole graph is repainted.
    if (before.LeftMargin != state_.LeftMargin || before.TileWidth != state_.TileWidth ||
        before.TimelineRange != state_.TimelineRange)
        return rect();
    if (before.Position == state_.Position)
        return {};
    // When the curves scroll with the position, every column changes and the whole graph is
    // repainted.
    if (GraphPainter::CurvesFollowPosition(w, state_, data_))
        return rect();
    // Only the cursor moves: its old column and its new one are drawn again.
    const int from = GraphPainter::CursorX(w, before);
    const int to = GraphPainter::CursorX(w, state_);
    if (from == to)
        return {};
    QRegion area;
    for (const int x : {from, to}) {
        // A negative column is skipped. A move from column 120 to 123 repaints two strips, each
        // one pixel wide and the full height.
        if (x >= 0)
            area += QRect(x, 0, 1, height());
    }
    return area;
}

int CGSensorDlg::ScaleForPeak(double peak) {
    // For example, a peak of 1.2 passes the 1.0 test and gives mode 2.
    if (peak >= 1.5)
        return 3;
    if (peak >= 1.0)
        return 2;
    if (peak >= 0.5)
        return 1;
    return 0;
}

void CGSensorDlg::SelectScaleForPeak(double peak) {
    // Unlike SetScaleMode, this does not repaint; the next paint shows the new scale.
    state_.ScaleMode = ScaleForPeak(peak);
}

void CGSensorDlg::SetScaleMode(int mode) {
    // An out-of-range mode is pinned: 7 gives 3 and -1 gives 0.
    state_.ScaleMode = std::clamp(mode, 0, 3);
    update();
}

void CGSensorDlg::SetDataState(bool loaded, bool extendedKinds) {
    state_.DataLoaded = loaded ? 1 : 0;
    extendedKinds_ = extendedKinds ? 1 : 0;
    if (events_)
        events_->ExtendedKinds = extendedKinds_;
    update();
}

void CGSensorDlg::SetEntryVisibility(int entry, bool shown) {
    // An entry is ignored when there are no events or its index is outside 0 to kEntryCount - 1.
    if (!events_ || entry < 0 || entry >= GraphEvents::kEntryCount)
        return;
    events_->Entries[static_cast<size_t>(entry)].ShowOnGraph = shown ? 1 : 0;
    events_->Entries[static_cast<size_t>(entry)].ShowOnMap = shown ? 1 : 0;
    update();
}

double CGSensorDlg::PixelsPerSlot() const {
    return GraphPainter::PixelsPerSlot(width(), state_.LeftMargin, data_);
}

bool CGSensorDlg::DrawGraph(QPainter& painter, QSize client) const {
    static const GraphEvents kNoEvents;
    // With no events, an empty classification is drawn and no samples are passed, so curves never
    // appear without their events.
    return GraphPainter::Draw(painter, client, state_, events_ ? *events_ : kNoEvents,
                              events_ ? data_ : nullptr, pictures_, &marks_);
}

std::vector<int> CGSensorDlg::MarkKindsAt(int x) const {
    // A mark is a line one pixel wide: the pointer need not stand exactly on it.
    constexpr int kReach = 3;
    std::vector<int> kinds;
    // Scanning by distance first gives nearest-first order. With the pointer at 9 and marks at 10
    // and 7, the kind at 10 comes before the kind at 7; a repeated kind is listed once.
    for (int distance = 0; distance <= kReach; ++distance) {
        for (const GraphMark& mark : marks_) {
            if (std::abs(mark.X - x) == distance &&
                std::find(kinds.begin(), kinds.end(), mark.Kind) == kinds.end())
                kinds.push_back(mark.Kind);
        }
    }
    return kinds;
}

bool CGSensorDlg::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QStringList names;
    for (const int kind : MarkKindsAt(help->pos().x()))
        names << EventKindText(kind);
    // Over no mark, any tooltip still shown is hidden.
    if (names.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), names.join(QLatin1Char('\n')), this);
    }
    return true;
}

void CGSensorDlg::paintEvent(QPaintEvent* event) {
    QPainter window(this);
    // With no usable surface or no width, the window is only painted black.
    if (!surface_ || !surface_->IsValid() || width() <= 0) {
        window.fillRect(rect(), Qt::black);
        return;
    }
    surface_->EnsureSize(size() + QSize(0, 1));
    bool drawn = false;
    {
        // The picture is drawn again where the window is painted, and nowhere else.
        QPainter off(&surface_->Bitmap());
        // Clipping to the dirty region keeps a cursor-only update to the two columns ChangedArea
        // gave.
        off.setClipRegion(event->region());
        drawn = DrawGraph(off, size());
    }
    // When GraphPainter reports nothing drawn, the window is painted black instead of copying the
    // bitmap.
    if (drawn)
        surface_->CopyTo(window, QPoint(0, 0), size());
    else
        window.fillRect(rect(), Qt::black);
}

void CGSensorDlg::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps the release at this widget instead of passing it to the parent.
    event->accept();
}

void CGSensorDlg::mouseReleaseEvent(QMouseEvent* event) {
    // Other buttons post nothing.
    if (event->button() == Qt::LeftButton)
        PostAppEvent(parentWidget(), WM_APP_GRAPH_LEFT);
    else if (event->button() == Qt::RightButton)
        PostAppEvent(parentWidget(), WM_APP_GRAPH_RIGHT);
    event->accept();
}

} // namespace kestrel

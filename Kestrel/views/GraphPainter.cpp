/*
 * Paints the G-sensor graph using one CurvePass per Draw call. Run walks the visible slots, draws
 * each axis's curve with runs of equal heights thinned, fills the speeding band and collects event
 * marks per entry. DrawMarks then paints those marks over the curves and empties its lists. Draw
 * lays the scale background first and the cursor last, all inside one save and restore of the
 * painter. PixelsPerSlot sets the horizontal step and, below one pixel per slot, the first slot
 * shown, which is what CurvesFollowPosition reports.
 */
#include "views/GraphPainter.h"

#include "views/EventKind.h"
#include "views/ViewPictures.h"

#include <QBitmap>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestrel {
namespace {

// Half-transparent dark red for the speeding band; it is drawn with SourceOver so the alpha blends
// with what lies beneath.
constexpr QColor kBand(170, 0, 0, 127);
constexpr int kBandHeight = 21;
constexpr double kLimitG = 2.0;
constexpr int kThinning = 7; // runs of equal heights keep every seventh point

struct Mark {
    int X;
    int Kind;
};

// One drawing pass over the visible slots.
class CurvePass {
  public:
    CurvePass(QPainter& painter, QSize client, const GraphState& state, const GraphEvents& events,
              const GraphSamples& data)
        : p_(painter), h_(client.height()), state_(state), events_(events), data_(data) {}

    void Run(int width);
    void DrawMarks(const GraphPictures& pictures, std::vector<GraphMark>* drawn);

  private:
    // Drawing state of one curve: Last is where the drawn line ends, Pending is the latest sample
    // seen (thinning may have left it undrawn), and RunCount counts samples since the height last
    // changed.
    struct Axis {
        int LastX = 0;
        int LastY = 0;
        int PendingX = 0;
        int PendingY = 0;
        int RunCount = 0;
        bool Gap = false; // the last sample had no value: the curve resumes without a line
    };

    // Axis 0 reads X, 1 reads Y and 2 reads Z; the same index picks the pen and the entry whose
    // ShowOnGraph switches that curve on or off.
    static double Value(const GSensorSample& s, int axis) {
        return axis == 0 ? s.X : axis == 1 ? s.Y : s.Z;
    }
    void Segment(const GSensorSample& sample, int x, bool closing);
    void Line(Axis& axis, int x, int y);
    // The curve begins (again) at (x, y) without a line to it.
    void Start(Axis& axis, int x, int y);
    void Band(int x);
    void EvaluateMarks(int slot, int x);
    bool SpeedingContinues(int slot) const;
    bool OwnShown(int kind) const {
        return kind < KindEmergencyStop ||
               events_.Entries[GraphEvents::EntryOfKind(kind)].ShowOnGraph;
    }

    QPainter& p_;
    int h_;
    const GraphState& state_;
    const GraphEvents& events_;
    const GraphSamples& data_;
    int baseline_ = 75;
    int amp_ = 72;
    std::array<Axis, 3> axes_{};
    std::array<QPen, 3> pens_{QPen(QColor(0, 255, 0), 0), QPen(QColor(255, 0, 0), 0),
                              QPen(QColor(128, 128, 255), 0)};
    std::array<std::vector<Mark>, GraphEvents::kEntryCount> marks_{};
};

// Both ends are held 5 pixels inside the bitmap's top and bottom, and screen y grows downward from
// the baseline: with baseline 75 the limit is 70, so a height of 100 is drawn at row 5. LastY
// keeps the held height.
void CurvePass::Line(Axis& axis, int x, int y) {
    const int limit = baseline_ - 5;
    const int fromY = std::clamp(axis.LastY, -limit, limit);
    const int toY = std::clamp(y, -limit, limit);
    p_.drawLine(state_.LeftMargin + axis.LastX, baseline_ - fromY, state_.LeftMargin + x,
                baseline_ - toY);
    axis.LastX = x;
    axis.LastY = toY;
}

void CurvePass::Start(Axis& axis, int x, int y) {
    const int limit = baseline_ - 5;
    axis.LastX = axis.PendingX = x;
    axis.LastY = axis.PendingY = std::clamp(y, -limit, limit);
    axis.RunCount = 0;
    axis.Gap = false;
}

// While the height stays the same, a line is drawn only every seventh sample or on the closing
// call. When the height changes after a run longer than seven, a line first goes to the last equal
// sample so the flat stretch ends where it did, then on to the new point. Shorter runs are crossed
// by one slanted line.
void CurvePass::Segment(const GSensorSample& sample, int x, bool closing) {
    for (int a = 0; a < 3; ++a) {
        if (!events_.Entries[static_cast<size_t>(a)].ShowOnGraph)
            continue;
        Axis& axis = axes_[static_cast<size_t>(a)];
        double g = Value(sample, a);
        p_.setPen(pens_[static_cast<size_t>(a)]);
        if (!HasAcceleration(g)) {
            // No value: the curve stops at the last point it has and leaves a gap.
            if (!axis.Gap && axis.PendingX != axis.LastX)
                Line(axis, axis.PendingX, axis.PendingY);
            axis.Gap = true;
            continue;
        }
        if (std::fabs(g) > kLimitG)
            g = g < 0 ? -kLimitG : kLimitG;
        // Height in pixels above the baseline: with amp_ 72, 0.5 G gives 36.
        const int y = static_cast<int>(amp_ * g);
        if (axis.Gap) {
            Start(axis, x, y);
            continue;
        }
        ++axis.RunCount;
        if (y != axis.LastY) {
            if (axis.RunCount > kThinning)
                Line(axis, axis.PendingX, axis.PendingY);
            axis.RunCount = 0;
            Line(axis, x, y);
        } else if (closing || axis.RunCount % kThinning == 0) {
            Line(axis, x, y);
        }
        axis.PendingX = x;
        axis.PendingY = y;
    }
}

// Run leaves the painter in an OR raster mode for the curves; the band needs SourceOver to blend,
// so the mode is switched for the 2-pixel column and then restored.
void CurvePass::Band(int x) {
    const QPainter::CompositionMode mode = p_.compositionMode();
    p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p_.fillRect(QRect(x, h_ - kBandHeight, 2, kBandHeight), kBand);
    p_.setCompositionMode(mode);
}

// True for a slot inside a speeding run but not at its start, and always false while the speeding
// entry is hidden; Run uses it to fill columns between wide slots.
bool CurvePass::SpeedingContinues(int slot) const {
    if (!events_.Entries[GraphEvents::kSpeedingEntry].ShowOnGraph)
        return false;
    int kind = -1;
    const bool starts = events_.ClassifySlot(data_, slot, GraphEvents::kSpeedingEntry, kind);
    return kind == KindSpeeding && !starts;
}

// The speeding entry is tried first and on its own, so its band shows even when another entry also
// classifies the slot. The other shown entries are then tried in order until one matches, the same
// order CollectAll uses, which matters because classifiers may overwrite EventCode.
void CurvePass::EvaluateMarks(int slot, int x) {
    // A mark is kept only for the first slot of a run and only when OwnShown allows its kind;
    // every speeding slot also gets a band column at x. Returns whether the entry classified the
    // slot.
    const auto take = [&](int entry) {
        int kind = -1;
        const bool starts = events_.ClassifySlot(data_, slot, entry, kind);
        if (kind < 0)
            return false;
        if (starts && OwnShown(kind))
            marks_[static_cast<size_t>(entry)].push_back({x, kind});
        if (kind == KindSpeeding)
            Band(x);
        return true;
    };
    if (events_.Entries[GraphEvents::kSpeedingEntry].ShowOnGraph)
        take(GraphEvents::kSpeedingEntry);
    for (int entry = 0; entry < GraphEvents::kEntryCount; ++entry) {
        if (entry == GraphEvents::kSpeedingEntry ||
            !events_.Entries[static_cast<size_t>(entry)].ShowOnGraph)
            continue;
        if (take(entry))
            break;
    }
}

void CurvePass::Run(int width) {
    const int n = data_.SlotCount();
    if (n <= 0 || n <= state_.Position || !data_.Samples || data_.Samples->empty())
        return;
    const int plotW = width - state_.LeftMargin - 1;
    const int h = state_.BitmapHeight;
    baseline_ = h / 2;
    // Pixels per G: a bitmap 150 high gives 144 divided by the scale mode plus one, so mode 1
    // gives 72 and mode 3 gives 36.
    amp_ = (h - 6) / (std::clamp(state_.ScaleMode, 0, 3) + 1);
    const double pps = GraphPainter::PixelsPerSlot(width, state_.LeftMargin, &data_);
    const double step = std::max(pps, 1.0);
    // With a pixel or more per slot, step is pps and start is 0, so the whole recording fits.
    // Below a pixel, step is 1 and the window starts at (1 - pps) times the position: a plot 800
    // wide with 3200 slots has pps 0.25, so position 400 gives start 300 and 800 visible slots.
    const double start = (1.0 - pps / step) * state_.Position;
    const double visible = plotW / step;

    const GSensorSample* first = data_.SampleAt(static_cast<int>(start));
    if (!first)
        return;
    // Each curve starts at the first visible sample's height with LastX 0, or starts in a gap when
    // that sample has no value.
    for (int a = 0; a < 3; ++a) {
        Axis& axis = axes_[static_cast<size_t>(a)];
        const double g = Value(*first, a);
        axis.LastY = axis.PendingY = HasAcceleration(g) ? static_cast<int>(amp_ * g) : 0;
        axis.Gap = !HasAcceleration(g);
    }
    const QPen previousPen = p_.pen();
    p_.setCompositionMode(QPainter::RasterOp_SourceOrDestination);

    int prevX = 0;
    int lastSlot = -1;
    for (int k = 0; k < visible; ++k) {
        const int j = static_cast<int>(k + start);
        if (k >= n || j >= n)
            break;
        const GSensorSample* sample = data_.SampleAt(j);
        if (!sample)
            break;
        // Curve columns are relative to the plot; bands and marks get the left margin added.
        const int x = static_cast<int>(k * step);
        // When a slot spans 2 or more columns and a speeding run goes on, the columns between the
        // previous slot and this one are filled with band so it has no holes.
        if (k > 0 && x - prevX >= 2 && SpeedingContinues(j)) {
            for (int m = 1; m < x - prevX; ++m)
                Band(state_.LeftMargin + prevX + m);
        }
        Segment(*sample, x, false);
        EvaluateMarks(j, state_.LeftMargin + x);
        prevX = x;
        lastSlot = j;
    }
    // The last sample is drawn again at the plot's right edge with closing set, so a thinned flat
    // run reaches the edge. The band and the last slot's marks are then placed one slot width past
    // its column when slots are wider than a pixel, otherwise just past it.
    if (lastSlot >= 0) {
        Segment(*data_.SampleAt(lastSlot), plotW, true);
        const int tail = state_.LeftMargin + prevX + 1;
        if (step > 1.0) {
            const int whole = static_cast<int>(step);
            if (SpeedingContinues(lastSlot)) {
                for (int m = 0; m <= whole; ++m)
                    Band(tail + m);
            }
            EvaluateMarks(lastSlot, tail + whole + 1);
        } else {
            EvaluateMarks(lastSlot, tail);
        }
    }
    p_.setPen(previousPen);
}

// Marks are painted entry by entry, each entry's left to right, and every list is emptied, so a
// second call draws nothing. Marks left of the margin are skipped and are not reported in drawn.
void CurvePass::DrawMarks(const GraphPictures& pictures, std::vector<GraphMark>* drawn) {
    const QFontMetrics metrics(pictures.LabelFont);
    for (auto& list : marks_) {
        for (const Mark& mark : list) {
            if (mark.X < state_.LeftMargin)
                continue;
            if (drawn)
                drawn->push_back({mark.X, mark.Kind});
            const EventKindStyle& style = StyleOf(mark.Kind);
            p_.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            p_.setPen(QPen(style.Pen, 0));
            // The line from the bottom to the top, as a one-pixel fill: the raster engine
            // ORs a fill in one pass, where a line under the same mode goes the slow way.
            p_.fillRect(QRect(mark.X, 0, 1, h_ + 1), style.Pen);
            p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
            // A label's row gives the line its text stands on.
            const int bottom = state_.BitmapHeight - 5 + style.Row * pictures.RowStep;
            // The drive-support steering kind gets the star picture, its bottom 11 pixels above
            // the label line, instead of a text label.
            if (mark.Kind == KindSupportSteer) {
                if (!pictures.Star.isNull())
                    p_.drawPixmap(mark.X + 1, bottom - 11, pictures.Star);
                continue;
            }
            const QFont previous = p_.font();
            p_.setFont(pictures.LabelFont);
            p_.setPen(Qt::white);
            p_.drawText(QRect(mark.X + 1, bottom - metrics.height(), 40, metrics.height()),
                        Qt::AlignLeft | Qt::AlignBottom | Qt::TextDontClip,
                        QString::fromUtf8(style.Label));
            p_.setFont(previous);
        }
        list.clear();
    }
}

} // namespace

// Missing scale pictures become null pixmaps, which Draw skips; the star's key-colour pixels are
// masked out once here rather than on every paint.
void GraphPictures::Set(const std::array<const QPixmap*, 4>& scales, const QPixmap* star) {
    for (size_t i = 0; i < Scales.size(); ++i)
        Scales[i] = scales[i] ? *scales[i] : QPixmap();
    Star = QPixmap();
    if (star) {
        Star = *star;
        Star.setMask(QBitmap::fromImage(
            star->toImage().createMaskFromColor(pictures::kStarKey, Qt::MaskInColor)));
    }
}

double GraphPainter::PixelsPerSlot(int width, int leftMargin, const GraphSamples* data) {
    const int n = data ? data->SlotCount() : 0;
    if (width <= 0 || n <= 0)
        return 0.0;
    return static_cast<double>(width - leftMargin - 1) / n;
}

// Scales the position over the width minus the margin: width 800, margin 0, range 400 and position
// 100 give column 200.
int GraphPainter::CursorX(int width, const GraphState& state) {
    if (state.TimelineRange <= 0)
        return -1;
    const float scaleX =
        static_cast<float>(width - state.LeftMargin) / static_cast<float>(state.TimelineRange);
    return static_cast<int>(static_cast<float>(state.Position) * scaleX) + state.LeftMargin;
}

bool GraphPainter::CurvesFollowPosition(int width, const GraphState& state,
                                        const GraphSamples* data) {
    return state.DataLoaded && data && PixelsPerSlot(width, state.LeftMargin, data) < 1.0;
}

bool GraphPainter::Draw(QPainter& painter, QSize client, const GraphState& state,
                        const GraphEvents& events, const GraphSamples* data,
                        const GraphPictures& pictures, std::vector<GraphMark>* drawn) {
    // Cleared first, so after a false return drawn is empty.
    if (drawn)
        drawn->clear();
    const int w = client.width();
    const int h = client.height();
    if (state.TileWidth <= 0 || w <= 0)
        return false;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(0, 0, w, h), Qt::black);
    const QPixmap& scale = pictures.Scales[static_cast<size_t>(std::clamp(state.ScaleMode, 0, 3))];
    if (!scale.isNull()) {
        // The scale picture is tiled from the right edge leftwards at columns rounded down to
        // multiples of 5, then drawn once more at 0: width 800 and tile 300 give 800, 500, 200 and
        // 0.
        for (int i = 0; i * state.TileWidth < w; ++i)
            painter.drawPixmap(((w - i * state.TileWidth) / 5) * 5, 0, scale);
        painter.drawPixmap(0, 0, scale);
    }
    if (state.DataLoaded && data) {
        CurvePass pass(painter, client, state, events, *data);
        pass.Run(w);
        pass.DrawMarks(pictures, drawn);
    }
    if (const int x = CursorX(w, state); x >= 0) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QPen(Qt::white, 0));
        painter.drawLine(x, 0, x, h);
    }
    painter.restore();
    return true;
}

} // namespace kestrel

/*
 * Draws a slider from four pictures and turns left-button drags into messages posted to the
 * parent. The owner sets Min, Max and Enabled and feeds SetValue. PixelLayout turns value and
 * range into whole-pixel sizes: SetValue compares them to skip repaints, and Render uses them to
 * compose an offscreen surface that paintEvent copies out. While dragging_ is set the pressed
 * thumb is drawn.
 */
#include "skin/CSkinSliderCtrl.h"

#include "shell/AppEvent.h"
#include "skin/CResourceImage.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kestrel {

CSkinSliderCtrl::CSkinSliderCtrl(int id, QWidget* parent) : QWidget(parent), id_(id) {
    setWindowTitle(QStringLiteral("movie slider"));
    if (parent)
        setGeometry(0, parent->height(), parent->width(), 10);
}

bool CSkinSliderCtrl::LoadImages(int filled, int empty, int thumb, int pressedThumb) {
    const qreal dpr = CResourceImage::RatioFor(this);
    filled_ = CResourceImage::LoadSkinBitmap(filled, dpr);
    empty_ = CResourceImage::LoadSkinBitmap(empty, dpr);
    thumb_ = CResourceImage::LoadSkinBitmap(thumb, dpr);
    pressedThumb_ = CResourceImage::LoadSkinBitmap(pressedThumb, dpr);
    // The surface is as tall as the thumb in logical pixels, or 10 without a thumb picture; Render
    // asks it for the widget's size before each draw.
    const int thumbHeight = thumb_.isNull() ? 10 : thumb_.height() / static_cast<int>(dpr);
    surface_.Create(QSize(1920, thumbHeight), dpr);
    update();
    return !filled_.isNull() && !empty_.isNull() && !thumb_.isNull() && !pressedThumb_.isNull();
}

void CSkinSliderCtrl::SetValue(int value) {
    const Layout before = PixelLayout();
    value_ = value;
    // Most values of a long recording move nothing by a whole pixel: those draw nothing.
    if (PixelLayout() != before)
        update();
}

float CSkinSliderCtrl::Fraction() const {
    // The range counts both ends, and the value is divided by it without subtracting Min: with Min
    // 0 and Max 99, a value of 50 gives 50/100 = 0.5.
    const int range = Max - Min + 1;
    if (Max - Min < 0 || range == 0)
        return 0.0f;
    return static_cast<float>(value_) / static_cast<float>(range);
}

int CSkinSliderCtrl::PositionFromX(int x, int current) const {
    const int range = Max - Min + 1;
    if (range <= 0 || width() <= 0)
        return current;
    const double scale = static_cast<double>(width()) / range;
    if (scale <= 0.0)
        return current;
    // The value is x over the width per value step: 400 wide with Min 0 and Max 99 gives a scale
    // of 4, so x = 202 gives 50. Points past either end are held to Min..Max.
    const int value = static_cast<int>(x / scale);
    return std::clamp(value, Min, Max);
}

QRect CSkinSliderCtrl::ThumbRect() const {
    const QSize thumb =
        thumb_.isNull() ? QSize(0, height()) : thumb_.size() / thumb_.devicePixelRatio();
    const int range = Max - Min + 1;
    const int x =
        range > 0
            ? static_cast<int>(static_cast<long long>(value_) * (width() - thumb.width()) / range)
            : 0;
    return QRect(x, 0, thumb.width(), thumb.height());
}

CSkinSliderCtrl::Layout CSkinSliderCtrl::PixelLayout() const {
    // The fraction is taken in single precision, the pixel sizes from it are cut to whole pixels.
    const double e = Fraction();
    const int w = width();
    Layout l;
    // w = 800 and e = 0.25 give FilledWidth 200 and EmptyWidth 601; Render starts the empty part
    // at x = 201.
    l.FilledWidth = static_cast<int>(w * e);
    if (!filled_.isNull())
        l.FilledPart = static_cast<int>(filled_.width() / filled_.devicePixelRatio() * e);
    l.EmptyWidth = static_cast<int>(w * (1.0 - e)) + 1;
    if (!empty_.isNull())
        l.EmptyPart = static_cast<int>(empty_.width() / empty_.devicePixelRatio() * (1.0 - e));
    l.ThumbX = ThumbRect().x();
    return l;
}

void CSkinSliderCtrl::Render() {
    const int w = width();
    const int h = height();
    surface_.EnsureSize(QSize(w, h));
    QPainter p(&surface_.Bitmap());
    // Source mode clears the surface to transparent; SourceOver would leave the last drawing
    // underneath.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(0, 0, w, h), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const Layout l = PixelLayout();
    if (!filled_.isNull()) {
        const qreal partHeight = filled_.height() / filled_.devicePixelRatio();
        CResourceImage::DrawPart(p, QRectF(0, 0, l.FilledWidth, partHeight), filled_,
                                 QRectF(0, 0, l.FilledPart, partHeight));
    }
    if (!empty_.isNull()) {
        const qreal partHeight = empty_.height() / empty_.devicePixelRatio();
        CResourceImage::DrawPart(p, QRectF(l.FilledWidth + 1, 0, l.EmptyWidth, partHeight),
                                 empty_, QRectF(0, 0, l.EmptyPart, partHeight));
    }
    const QPixmap& thumb = dragging_ ? pressedThumb_ : thumb_;
    if (!thumb.isNull()) {
        const QSizeF part = thumb.size() / thumb.devicePixelRatio();
        CResourceImage::DrawPart(p, QRectF(l.ThumbX, 0, part.width() + 2, part.height()), thumb,
                                 QRectF(QPointF(0, 0), part));
    }
}

void CSkinSliderCtrl::paintEvent(QPaintEvent*) {
    Render();
    // What the pictures leave open shows the window behind the slider.
    QPainter painter(this);
    surface_.CopyTo(painter, QPoint(0, 0), size());
}

void CSkinSliderCtrl::Post(int message) {
    PostAppEvent(parentWidget(), message, id_, mouseValue_);
}

void CSkinSliderCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int x = static_cast<int>(event->position().x());
    if (!Enabled || !InsideReach(x))
        return;
    mouseValue_ = PositionFromX(x, mouseValue_);
    const QRect thumb = ThumbRect();
    // A press within 10 pixels of the thumb grabs it (0); a press anywhere else is a jump click
    // (1), read through JumpClick.
    jumpClick_ = x > thumb.left() - 10 && x < thumb.left() + thumb.width() + 10 ? 0 : 1;
    pressPoint_ = event->position().toPoint();
    dragging_ = 1;
    Post(WM_APP_SLIDER_PRESS);
    update();
}

void CSkinSliderCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    if (!Enabled) {
        ReleaseDrag();
        return;
    }
    const int x = static_cast<int>(event->position().x());
    // A move beyond the 10-pixel reach on either side posts nothing, so the last position stands.
    if (!InsideReach(x) || Max - Min + 1 <= 0)
        return;
    mouseValue_ = PositionFromX(x, mouseValue_);
    Post(WM_APP_SLIDER_DRAG);
}

void CSkinSliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    // Disabled in mid-drag, the drag ends without a release message.
    if (!Enabled) {
        ReleaseDrag();
        return;
    }
    dragging_ = 0;
    Post(WM_APP_SLIDER_RELEASE);
    update();
}

void CSkinSliderCtrl::ReleaseDrag() {
    dragging_ = 0;
    update();
}

} // namespace kestrel

/*
 * Draws a button from one cell of a picture strip, chosen by its state. SetImage cuts a strip into
 * cells of the button's size in device pixels and caches the cells per picture and pixel ratio.
 * paintEvent draws the cell CurrentCell picks, and the enter and leave handlers keep the hover
 * flag that choice reads.
 */
#include "skin/CSkinButton.h"

#include "skin/CResourceImage.h"

#include <QKeyEvent>
#include <QPainter>

namespace kestrel {

CSkinButton::CSkinButton(int id, QSize cell, QWidget* parent)
    : QAbstractButton(parent), id_(id), cellSize_(cell) {
    // Qt's own hover handling is off; the hover look comes from hovered_, which the enter and
    // leave events set.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, false);
    resize(cell);
}

bool CSkinButton::SetImage(int bitmapId) {
    const qreal ratio = CResourceImage::RatioFor(this);
    auto made = madeCells_.find({bitmapId, ratio});
    if (made == madeCells_.end()) {
        const QPixmap strip = CResourceImage::LoadSkinBitmap(bitmapId, ratio);
        if (strip.isNull())
            return false;
        std::vector<QPixmap> cells;
        const qreal dpr = strip.devicePixelRatio();
        const int cellW = static_cast<int>(cellSize_.width() * dpr);
        const int cellH = static_cast<int>(cellSize_.height() * dpr);
        // Cells are cut left to right while a whole one fits: a 256-pixel strip at ratio 2 with
        // 32-pixel cells gives four 64-pixel cells. A zero cell width cuts none.
        for (int x = 0; cellW > 0 && x + cellW <= strip.width(); x += cellW) {
            QPixmap cell = strip.copy(x, 0, cellW, cellH);
            cell.setDevicePixelRatio(dpr);
            cells.push_back(std::move(cell));
        }
        made = madeCells_.emplace(std::make_pair(bitmapId, ratio), std::move(cells)).first;
    }
    Frozen = 1;
    cells_ = made->second;
    imageId_ = bitmapId;
    Frozen = 0;
    update();
    return true;
}

CSkinButton::Cell CSkinButton::StateCell() const {
    if (!isEnabled())
        return Disabled;
    if (isDown() || isChecked() || PressedLook)
        return Pressed;
    return Normal;
}

CSkinButton::Cell CSkinButton::CurrentCell() const {
    const Cell cell = StateCell();
    // Hover only replaces Normal, so a disabled or pressed button keeps its picture under the
    // mouse.
    if (cell == Normal && hovered_ && !PressedLook)
        return Hover;
    return cell;
}

void CSkinButton::DrawCell(QPainter& painter, Cell cell, QPoint at) const {
    if (static_cast<size_t>(cell) < cells_.size())
        painter.drawPixmap(at, cells_[cell]);
}

void CSkinButton::paintEvent(QPaintEvent*) {
    if (Frozen)
        return;
    QPainter painter(this);
    DrawCell(painter, CurrentCell(), QPoint(0, 0));
}

void CSkinButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    if (!Frozen && !PressedLook)
        update();
    QAbstractButton::enterEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    repaint();
    QAbstractButton::leaveEvent(event);
}

void CSkinButton::keyPressEvent(QKeyEvent* event) {
    event->accept();
}
void CSkinButton::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

} // namespace kestrel

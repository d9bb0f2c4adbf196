/*
 * Shows the readouts of the shown frame in the information strip. The owner sets the public
 * readout fields, and Values gathers them into a Readouts for InfoPainter. In the small and medium
 * layouts, paintEvent draws the strip into the lent off-screen bitmap and copies it once. In the
 * large layout, the main window calls DrawLarge and DrawVolumeIcon itself. Refresh compares a text
 * key of what would be drawn with the last key and repaints only on a difference.
 */
#include "views/CInfoDlg.h"

#include "shell/AppEvent.h"
#include "shell/SharedFonts.h"
#include "skin/COffScreenDC.h"
#include "skin/CResourceImage.h"
#include "skin/CSkinCheckButton.h"
#include "skin/SkinPictures.h"
#include "views/ViewPictures.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestrel {

CInfoDlg::CInfoDlg(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int i = 0; i < 3; ++i) {
        // Button ids run from kAxisButtonFirst: 38600, 38601 and 38602.
        auto* button = new CSkinCheckButton(kAxisButtonFirst + i, QString(), this);
        button->SetImage(pictures::kCheckBox);
        button->setFont(SharedFonts::Font10());
        // The box stands 4 pixels into the button: (26, 40) to (38, 52) and 120 pixels apart.
        button->setGeometry(26 + 120 * i, 36, 12, 16);
        button->setChecked(true);
        connect(button, &CSkinCheckButton::clicked, this, [this, i] { OnAxisButton(i); });
        buttons_[static_cast<size_t>(i)] = button;
    }
}

void CInfoDlg::SetLayout(int layout) {
    // Any layout outside 0 to 2 is pinned; the axis buttons exist only in the small layout.
    Layout = std::clamp(layout, 0, 2);
    for (CSkinCheckButton* button : buttons_)
        button->setVisible(Layout == InfoPainter::Small);
    update();
}

QString CInfoDlg::DrawnKey() const {
    const Readouts r = Values();
    QString key = InfoPainter::DateTimeText(r) + u'|' + InfoPainter::SpeedText(r);
    for (const double g : r.Accel)
        key += u'|' + InfoPainter::AccelText(g);
    // The audio letter goes through unsigned char so that it gives a number from 0 to 255. The
    // layout is part of the key, so a layout change repaints even when the values are equal.
    return key + QStringLiteral("|%1|%2|%3|%4|%5")
                     .arg(static_cast<int>(static_cast<unsigned char>(r.AudioState)))
                     .arg(r.GpsValid)
                     .arg(r.QualityIndex)
                     .arg(Layout)
                     .arg(r.SpeedLabel);
}

void CInfoDlg::Refresh() {
    // A tick that changes nothing the strip shows (the same second, speed and G values)
    // repaints nothing: most ticks are such.
    QString key = DrawnKey();
    if (key == drawnKey_)
        return;
    drawnKey_ = std::move(key);
    if (Layout != InfoPainter::Large) {
        update();
        return;
    }
    // In the large layout, only the strip's rectangle of the main window is repainted.
    if (QWidget* main = parentWidget())
        main->update(InfoPainter::LargeStrip(main->rect()));
}

void CInfoDlg::OnAxisButton(int axis) {
    int& on = axisOn_[static_cast<size_t>(axis)];
    // The state toggles between 1 and 0 and is posted with the axis index.
    on = on ? 0 : 1;
    buttons_[static_cast<size_t>(axis)]->setChecked(on != 0);
    PostAppEvent(parentWidget(), WM_APP_AXIS_TOGGLE, axis, on);
}

void CInfoDlg::SetAccel(double x, double y, double z) {
    Accel[0] = x;
    Accel[1] = y;
    Accel[2] = z;
}

void CInfoDlg::ResetReadouts() {
    SpeedKmh = -1.0;
    // -5.0 is the "no value" mark for all three axes.
    SetAccel(-5.0, -5.0, -5.0);
    Slot = -1;
    AudioState = 'M';
    GpsValid = 0;
    QualityIndex = 0;
    // Painted with the rest of the window: a repaint of its own here flushed the strip to the
    // screen twice for every recording opened.
    if (Layout == InfoPainter::Large)
        Refresh();
    else
        update();
    // Emitted after the repaint request, so listeners see the reset values.
    emit ReadoutsReset();
}

void CInfoDlg::ClearData() {
    StartTime = DateTime{};
    DataValid = 0;
    TimeLapse = 0;
    VehicleData = 0;
    FrameMs = 0.0;
    // Resetting the readouts also refreshes, so the cleared facts are shown.
    ResetReadouts();
}

Readouts CInfoDlg::Values() const {
    Readouts r;
    r.DataValid = DataValid;
    r.StartTime = StartTime;
    r.TimeLapse = TimeLapse;
    r.FrameMs = FrameMs;
    r.Slot = Slot;
    for (int i = 0; i < 3; ++i)
        r.Accel[i] = Accel[i];
    r.GpsValid = GpsValid;
    r.SpeedKmh = SpeedKmh;
    r.AudioState = AudioState;
    r.QualityIndex = QualityIndex;
    r.SpeedLabel = SpeedLabel;
    return r;
}

void CInfoDlg::DrawStrip(QPainter& painter, QSize client) const {
    // With no picture bank or no width, the painter is left untouched.
    if (!bank_ || client.width() <= 0)
        return;
    const QRect all(QPoint(0, 0), client);
    // The black fill stays visible where the background picture is missing or does not cover.
    painter.fillRect(all, Qt::black);
    if (const QPixmap* background = bank_->Picture(pictures::kStripBackground))
        painter.drawPixmap(all, *background);
    InfoPainter::DrawReadouts(painter, Layout, all, Values(), *bank_);
}

void CInfoDlg::DrawLarge(QPainter& painter, const QRect& mainClient) const {
    if (bank_)
        InfoPainter::DrawReadouts(painter, InfoPainter::Large, mainClient, Values(), *bank_);
}

void CInfoDlg::DrawVolumeIcon(QPainter& painter, const QRect& mainClient) const {
    const QPixmap* icon = bank_ ? bank_->Picture(pictures::kVolumeIcon) : nullptr;
    if (!icon)
        return;
    // The icon is placed 155 pixels from the right and 30 from the bottom: on a 1280 x 720 client
    // it is at (1125, 690).
    const QPoint at(mainClient.left() + mainClient.width() - 155,
                    mainClient.top() + mainClient.height() - 30);
    // The source rectangle is 30 x 20 window pixels in device pixels: 60 x 40 at ratio 2.
    painter.drawPixmap(at, *icon, QRect(QPoint(0, 0), QSize(30, 20) * icon->devicePixelRatio()));
}

void CInfoDlg::paintEvent(QPaintEvent*) {
    QPainter window(this);
    // In the large layout, the main window draws the strip, so this window only shows black.
    if (!surface_ || !surface_->IsValid() || Layout == InfoPainter::Large) {
        window.fillRect(rect(), Qt::black);
        return;
    }
    // The buttons are children drawn over the strip, so the strip itself covers their places.
    surface_->EnsureSize(size());
    {
        QPainter off(&surface_->Bitmap());
        DrawStrip(off, size());
    }
    surface_->CopyTo(window, QPoint(0, 0), size());
}

void CInfoDlg::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

} // namespace kestrel

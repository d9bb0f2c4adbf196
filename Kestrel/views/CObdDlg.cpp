/*
 * Shows three OBD gauges, each with a list choosing which item it shows. SetValues copies the
 * newest readings into Values. Each gauge's QBasicTimer steps it toward its item's value every
 * kStepMs, and a step repaints the gauge's 210 x 151 tile only when Tick reports a change. All
 * three gauges are drawn through one shared canvas pixmap and copied to x = 2 + 212 * g. Closing
 * or rejecting stops the timers and posts WM_APP_OBD_PANEL to the main window.
 */
#include "views/CObdDlg.h"

#include "shell/AppEvent.h"
#include "shell/SharedFonts.h"
#include "shell/UiQText.h"
#include "views/ObdItems.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPainter>
#include <QTimerEvent>

namespace kestrel {

CObdDlg::CObdDlg(QWidget* parent) : CSkinDialog(parent) {
    setFont(SharedFonts::Font10());
    setWindowOpacity(kOpacity);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    canvas_ = QPixmap(ObdGaugePainter::kCanvasWidth, ObdGaugePainter::kCanvasHeight);
}

void CObdDlg::SetValues(const ObdSample* obd, char vehicleDataLetter, int gpsValid) {
    GpsValid = gpsValid;
    // Without a sample, only the GPS state changes and the last values stay.
    if (!obd)
        return;
    Values[ObdThrottle] = VehicleValues::ThrottleOpening(*obd);
    Values[ObdEngineSpeed] = VehicleValues::EngineSpeed(*obd);
    Values[ObdManifoldPressure] = VehicleValues::IntakePressure(*obd);
    Values[ObdCoolant] = VehicleValues::CoolantTemperature(*obd);
    Values[ObdSpeed] = VehicleValues::VehicleSpeed(*obd);
    Extended.Update(vehicleDataLetter, *obd);
}

void CObdDlg::ResetValues() {
    for (int item = 0; item < kObdItemCount; ++item)
        Values[static_cast<size_t>(item)] = InfoOf(item).Resting;
    Extended = ExtendedVehicleValues{};
    GpsValid = 0;
}

void CObdDlg::SetPictures(const CResourceImage& bank) {
    pictures_.Set(bank);
}

void CObdDlg::CreateLists() {
    // The lists stand 153 pixels below the gauges' top, under the 151-pixel-high tiles.
    const int top = gaugeTop_ + 153;
    for (int g = 0; g < 3; ++g) {
        auto* list = new QComboBox(this);
        list->setObjectName(QStringLiteral("ObdList%1").arg(kListFirst + g));
        for (int item = 0; item < kObdItemCount; ++item)
            list->addItem(QString::fromUtf8(InfoOf(item).TextOfRow(LanguageRow)));
        list->setGeometry(17 + 212 * g, top, 180, 22);
        connect(list, &QComboBox::currentIndexChanged, this,
                [this, g](int selection) { OnListChanged(g, selection); });
        list->show();
        lists_[static_cast<size_t>(g)] = list;
    }
    listsCreated_ = true;
}

void CObdDlg::ShowPanel(QWidget* mainWindow, int width, int height) {
    main_ = mainWindow;
    // Size and place are set only on the first showing; later showings keep where the panel was
    // moved.
    if (!placed_) {
        resize(width, height);
        if (mainWindow)
            move(mainWindow->geometry().topLeft() + kPlacement);
        placed_ = true;
    }
    // The 183-pixel block of gauges and lists is centred: a height of 400 gives 108, and it is
    // never above 1.
    gaugeTop_ = std::max(1, (height - 183) / 2);
    if (!listsCreated_)
        CreateLists();
    for (int g = 0; g < 3; ++g) {
        QComboBox* list = lists_[static_cast<size_t>(g)];
        {
            // The blocker keeps setCurrentIndex from reaching OnListChanged; gauge g starts on
            // item g.
            const QSignalBlocker quiet(list);
            list->setCurrentIndex(g);
        }
        list->move(17 + 212 * g, gaugeTop_ + 153);
        list->setEnabled(true);
        ObdGauge& gauge = gauges_[static_cast<size_t>(g)];
        gauge.Clear();
        gauge.Choose(g);
        // Starting a running QBasicTimer restarts it, so each gauge has one timer.
        timers_[static_cast<size_t>(g)].start(kStepMs, this);
    }
}

void CObdDlg::OnListChanged(int g, int selection) {
    if (selection < 0 || selection >= kObdItemCount)
        return;
    gauges_[static_cast<size_t>(g)].Choose(selection);
    if (Playing())
        lists_[static_cast<size_t>(g)]->setEnabled(false);
    timers_[static_cast<size_t>(g)].start(kStepMs, this);
}

void CObdDlg::Step(int g) {
    const bool playing = Playing();
    for (int i = 0; i < 3; ++i) {
        if (QComboBox* list = lists_[static_cast<size_t>(i)])
            list->setEnabled(!(playing && gauges_[static_cast<size_t>(i)].Item >= 0));
    }
    QComboBox* list = lists_[static_cast<size_t>(g)];
    // Nothing is stepped for a list with no valid selection.
    if (!list || list->currentIndex() < 0 || list->currentIndex() >= kObdItemCount)
        return;
    ObdGauge& gauge = gauges_[static_cast<size_t>(g)];
    // The gauge's item indexes Values, so Item must be valid here.
    if (gauge.Tick(Values[static_cast<size_t>(gauge.Item)]))
        update(QRect(2 + 212 * g, gaugeTop_, 210, 151));
}

void CObdDlg::DrawGauges(QPainter& painter) {
    for (int g = 0; g < 3; ++g) {
        const ObdGauge& gauge = gauges_[static_cast<size_t>(g)];
        if (gauge.Item < 0 || gauge.Item >= kObdItemCount)
            continue;
        {
            // The canvas painter ends before the copy, so each gauge is finished in the pixmap
            // before it is drawn.
            QPainter canvas(&canvas_);
            ObdGaugePainter::Draw(canvas, gauge.Item, gauge.DrawnValue(), pictures_);
        }
        // Only the 210 x 151 tile of the canvas is copied.
        painter.drawPixmap(QPoint(2 + 212 * g, gaugeTop_), canvas_, QRect(0, 0, 210, 151));
    }
}

void CObdDlg::paintEvent(QPaintEvent* event) {
    // The skin is painted first, and the gauges are painted over it.
    CSkinDialog::paintEvent(event);
    QPainter painter(this);
    DrawGauges(painter);
}

void CObdDlg::timerEvent(QTimerEvent* event) {
    for (int g = 0; g < 3; ++g) {
        // A timer that is not one of the three gauges' timers goes to the base class.
        if (event->timerId() == timers_[static_cast<size_t>(g)].timerId()) {
            Step(g);
            return;
        }
    }
    CSkinDialog::timerEvent(event);
}

void CObdDlg::StopTimers() {
    for (QBasicTimer& timer : timers_)
        timer.stop();
}

void CObdDlg::NotifyClosed() {
    StopTimers();
    // Before any ShowPanel, main_ is null and the parent receives the event.
    PostAppEvent(main_ ? main_ : parentWidget(), WM_APP_OBD_PANEL);
}

void CObdDlg::closeEvent(QCloseEvent* event) {
    NotifyClosed();
    CSkinDialog::closeEvent(event);
}

// Reject also notifies, because it can close the dialog without a close event.
void CObdDlg::reject() {
    NotifyClosed();
    CSkinDialog::reject();
}

} // namespace kestrel

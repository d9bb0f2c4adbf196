/*
 * Lays out a non-modal tool window with the event table on top and, below it, a strip shared by
 * the progress bar and the status line. ShowBuilding empties the model and shows the bar,
 * ShowProgress moves it, and ShowContent fills the model, hides the bar and puts the counts on the
 * status line. Activating a row or using its context menu only emits signals carrying the row.
 */
#include "events/CEventListDlg.h"

#include "shell/EventListTexts.h"
#include "shell/SharedFonts.h"
#include "skin/CSkinProgressBarCtrl.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QTreeView>

#include <iterator>

namespace kestrel {
namespace {

constexpr int kCloseId = 2;
constexpr int kMargin = 6;
constexpr int kStatusHeight = CSkinProgressBarCtrl::kHeight;
// Column widths for the 10-point font: kind, time, speed, G, latitude, longitude.
constexpr int kColumnWidths[] = {215, 140, 75, 60, 90, 100};

} // namespace

CEventListDlg::CEventListDlg(QWidget* owner) : CSkinDialog(owner) {
    setWindowFlag(Qt::Tool, true);
    setWindowTitle(EventListQText(EventListText::Title));
    setModal(false);

    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("EventListView"));
    view_->setModel(&model_);
    view_->setRootIsDecorated(false);
    view_->setUniformRowHeights(true);
    view_->setAllColumnsShowFocus(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->setFont(SharedFonts::Font10());
    // The six widths cover every column except the last one, the recording's name, which takes the
    // remaining width because the last section stretches.
    for (int c = 0; c < static_cast<int>(std::size(kColumnWidths)); ++c)
        view_->header()->resizeSection(c, kColumnWidths[c]);
    view_->header()->setStretchLastSection(true);
    connect(view_, &QTreeView::activated, this,
            [this](const QModelIndex& index) { emit EventActivated(index.row()); });
    connect(view_, &QWidget::customContextMenuRequested, this, &CEventListDlg::ShowMenu);

    progress_ = new CSkinProgressBarCtrl(0, this);
    progress_->setFont(SharedFonts::Font10());
    progress_->hide();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("EventListStatus"));
    status_->setFont(SharedFonts::Font10());

    CreateCloseButton(kCloseId);
    resize(kWidth, kHeight);
}

void CEventListDlg::resizeEvent(QResizeEvent* event) {
    // Example: at 860 by 440 with a margin of 6, w is 848; while the bar shows it is 424 wide and
    // the status line starts at 436 with a width of 418.
    const int w = width() - 2 * kMargin;
    const int bottom = height() - kMargin - kStatusHeight;
    view_->setGeometry(kMargin, kTitleHeight + kMargin, w, bottom - kTitleHeight - 2 * kMargin);
    progress_->setGeometry(kMargin, bottom, w / 2, kStatusHeight);
    status_->setGeometry(progress_->isVisible() ? kMargin + w / 2 + kMargin : kMargin, bottom,
                         progress_->isVisible() ? w / 2 - kMargin : w, kStatusHeight);
    CSkinDialog::resizeEvent(event);
}

void CEventListDlg::ShowBuilding() {
    model_.SetContent({});
    // The range 0 to 100 matches the percentage that ShowProgress computes.
    progress_->SetRange(0, 100);
    progress_->SetPos(0);
    progress_->show();
    ShowNote(EventListQText(EventListText::Building));
}

void CEventListDlg::ShowProgress(int done, int total) {
    // A total of zero counts as complete instead of dividing by zero.
    progress_->SetPos(total > 0 ? done * 100 / total : 100);
}

void CEventListDlg::ShowContent(EventListContent content) {
    model_.SetContent(std::move(content));
    progress_->hide();
    ShowNote({});
    // Making the first row current lets Enter open it at once, without a click.
    if (model_.rowCount() > 0)
        view_->setCurrentIndex(model_.index(0, 0));
}

QString CEventListDlg::CountText() const {
    const EventListContent& c = model_.Content();
    QString text =
        EventListQText(EventListText::Count).arg(c.Events.size()).arg(c.Recordings.size());
    // The unreadable count is added only when some recording could not be read.
    if (c.Unreadable > 0)
        text += QStringLiteral("  ") + EventListQText(EventListText::Unreadable).arg(c.Unreadable);
    return text;
}

void CEventListDlg::ShowNote(const QString& note) {
    // Showing or hiding the bar sends no resize of its own, and the status line's place depends on
    // whether the bar is visible, so the layout is redone here.
    status_->setText(note.isEmpty() ? CountText() : note);
    // The bar and the line share the bottom strip while the list is built.
    QResizeEvent again(size(), size());
    resizeEvent(&again);
}

QRect CEventListDlg::CellRect(int row, int column) const {
    return view_->visualRect(model_.index(row, column));
}

void CEventListDlg::ShowMenu(const QPoint& at) {
    const QModelIndex index = view_->indexAt(at);
    // A right click below the last row gives no menu.
    if (!index.isValid())
        return;
    const int row = index.row();
    QMenu menu(this);
    menu.setFont(SharedFonts::Font10());
    menu.addAction(EventListQText(EventListText::Open), this,
                   [this, row] { emit EventActivated(row); });
    menu.addAction(EventListQText(EventListText::ExportClip), this,
                   [this, row] { emit ClipRequested(row); });
    menu.exec(view_->viewport()->mapToGlobal(at));
}

} // namespace kestrel

#pragma once
// The event list's window: every event of the source, sorted by time, with the build's
// progress while the list is read in the background. A double click (or Enter) on a row asks
// for the recording at that event; the context menu offers the same and the incident clip.
// The window only shows and asks: opening and exporting are its owner's business.
#include "events/EventListModel.h"
#include "skin/CSkinDialog.h"

class QLabel;
class QTreeView;

namespace kestrel {

class CSkinProgressBarCtrl;

class CEventListDlg : public CSkinDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 860;
    static constexpr int kHeight = 440;

    explicit CEventListDlg(QWidget* owner);

    // The build has started / moved on / ended with `content`.
    void ShowBuilding();
    void ShowProgress(int done, int total);
    void ShowContent(EventListContent content);
    // A one-line note under the list (empty: the counts).
    void ShowNote(const QString& note);

    const EventListModel& Model() const { return model_; }
    QTreeView* View() const { return view_; }
    CSkinProgressBarCtrl* ProgressBar() const { return progress_; }
    QLabel* StatusLine() const { return status_; }
    // The view's rectangle of event `row`'s cell in `column`, in the view's viewport.
    QRect CellRect(int row, int column) const;

  signals:
    // The user asked for the recording at event `index` (a row of the model).
    void EventActivated(int index);
    // The user asked for the incident clip around event `index`.
    void ClipRequested(int index);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ShowMenu(const QPoint& at);
    QString CountText() const;

    EventListModel model_;
    QTreeView* view_ = nullptr;
    CSkinProgressBarCtrl* progress_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace kestrel

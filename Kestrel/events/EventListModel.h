#pragma once
// The event list's rows as a table for the list's view: one row per event, its kind in words,
// date and time, speed, the largest G of the event, latitude and longitude when it had a fix,
// and the recording's file name.
#include "events/SourceEvent.h"

#include <QAbstractTableModel>

namespace kestrel {

class EventListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column : int { Kind, Time, Speed, PeakG, Latitude, Longitude, Recording, ColumnCount };

    explicit EventListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetContent(EventListContent content);
    const EventListContent& Content() const { return content_; }

    // The text of one cell, as the list shows it.
    QString CellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    EventListContent content_;
};

} // namespace kestrel

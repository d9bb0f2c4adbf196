/*
 * Presents the event list as a flat table, one row per event in the content's order and seven
 * columns, with every cell's text worked out on demand from the stored content. SetContent
 * replaces everything inside one model reset, so attached views drop their rows and reread them.
 */
#include "events/EventListModel.h"

#include "shell/EventListTexts.h"
#include "views/EventKindText.h"
#include "views/InfoPainter.h"

namespace kestrel {

void EventListModel::SetContent(EventListContent content) {
    beginResetModel();
    content_ = std::move(content);
    endResetModel();
}

int EventListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(content_.Events.size());
}

int EventListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString EventListModel::CellText(int row, int column) const {
    if (row < 0 || row >= rowCount())
        return {};
    const SourceEvent& e = content_.Events[static_cast<size_t>(row)];
    switch (column) {
    case Kind:
        return EventKindText(e.Kind);
    case Time: {
        // The date and time the readouts show at the event's frame.
        const size_t r = static_cast<size_t>(e.Recording);
        // A recording index outside the list gives an empty cell instead of a read past the end.
        if (r >= content_.Recordings.size())
            return {};
        const SourceRecording& rec = content_.Recordings[r];
        // Only the clock fields of the readouts are filled, so the text is the date and time the
        // readouts would show at the event's frame of that recording.
        Readouts clock;
        clock.DataValid = 1;
        clock.StartTime = rec.StartTime;
        clock.FrameMs = rec.FrameMs;
        clock.TimeLapse = rec.TimeLapse;
        clock.Slot = e.Frame;
        return InfoPainter::DateTimeText(clock);
    }
    case Speed: {
        Readouts r;
        r.GpsValid = e.GpsValid ? 1 : 0;
        r.SpeedKmh = e.SpeedKmh;
        const QString number = InfoPainter::SpeedText(r);
        // The unit is added only when there is a number, so an event without a fix leaves the cell
        // empty rather than showing a bare unit.
        return number.isEmpty() ? QString() : number + QStringLiteral("km/h");
    }
    case PeakG:
        return InfoPainter::AccelText(e.PeakG);
    case Latitude:
        return e.GpsValid ? QString::asprintf("%.6f", e.Latitude) : QString();
    case Longitude:
        return e.GpsValid ? QString::asprintf("%.6f", e.Longitude) : QString();
    case Recording: {
        const size_t r = static_cast<size_t>(e.Recording);
        // The name is shown, never used as a path: the row keeps the path's bytes.
        return r < content_.Recordings.size()
                   ? QString::fromUtf8(content_.Recordings[r].FileName.c_str())
                   : QString();
    }
    default:
        return {};
    }
}

QVariant EventListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() == Speed || index.column() == PeakG ||
                            index.column() == Latitude || index.column() == Longitude;
        // The four numeric columns are right-aligned so that their digits line up.
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static constexpr EventListText kHeads[ColumnCount] = {
        EventListText::ColumnKind,      EventListText::ColumnTime,
        EventListText::ColumnSpeed,     EventListText::ColumnPeakG,
        EventListText::ColumnLatitude,  EventListText::ColumnLongitude,
        EventListText::ColumnRecording,
    };
    // A section outside the seven columns gets a null value.
    return section >= 0 && section < ColumnCount ? EventListQText(kHeads[section]) : QVariant();
}

} // namespace kestrel

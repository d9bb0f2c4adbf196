#pragma once
// The texts of the event list and the track export, which the UI text table does not hold,
// in the face's language: Japanese, or English when the English row is in use.
#include <QString>

namespace kestrel {

enum class EventListText : int {
    Title, // the window's title and the menu item
    ColumnKind,
    ColumnTime,
    ColumnSpeed,
    ColumnPeakG,
    ColumnLatitude,
    ColumnLongitude,
    ColumnRecording,
    Building,    // while the list is built
    Count,       // "%1 events in %2 recordings"
    Unreadable,  // "%1 recordings could not be read"
    Open,        // context menu: open the recording at the event
    ExportClip,  // context menu: the incident clip around the event
    NotListed,   // the recording is hidden by the kind filters
    TrackExport, // the menu item and the save dialog's title
};

QString EventListQText(EventListText which);

} // namespace kestrel

#pragma once
// The commands of the event list and of the track export, given by the video's context menu
// and, for the list, a key. They reach the window's command handlers like any other command.
namespace kestrel {

enum EventListCommand : int {
    IdEventList = 38900,   // shows the event list of the source
    IdTrackExport = 38901, // writes the source's track as GPX, KML or GeoJSON
};

} // namespace kestrel

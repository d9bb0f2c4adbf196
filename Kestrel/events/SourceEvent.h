#pragma once
// One row of the event list: an event of one recording of the source, with what the list
// shows of it. Plain values: nothing here points into the engine's lists.
#include "engine/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

struct SourceEvent {
    int Recording = 0;  // index into the build's recordings
    int Frame = 0;      // the slot where the event's run starts: a frame of the movie
    int Kind = 0;       // EventKind
    int Entry = 0;      // the classification entry that yielded it
    int64_t TimeMs = 0; // the recording's start plus the frame's time, for the order only
    bool GpsValid = false;
    double SpeedKmh = 0.0;
    double Latitude = 0.0;
    double Longitude = 0.0;
    double PeakG = 0.0; // the acceleration of largest size over the event's run, signed
};

// The list's order: by time, then by recording and frame.
inline bool EarlierEvent(const SourceEvent& a, const SourceEvent& b) {
    if (a.TimeMs != b.TimeMs)
        return a.TimeMs < b.TimeMs;
    if (a.Recording != b.Recording)
        return a.Recording < b.Recording;
    return a.Frame < b.Frame;
}

// A recording of the source as the list names it.
struct SourceRecording {
    std::string FullPath; // bytes, as the catalogue holds it
    std::string FileName;
    // The readouts' clock of the recording: its frames count from StartTime.
    DateTime StartTime;
    float FrameMs = 0.0f;
    int TimeLapse = 0;
};

struct EventListContent {
    std::vector<SourceRecording> Recordings;
    std::vector<SourceEvent> Events; // sorted
    size_t Unreadable = 0;           // recordings whose data could not be read
};

} // namespace kestrel

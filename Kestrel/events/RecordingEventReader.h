#pragma once
// The events of one recording as the window would mark them if it showed the recording: its
// records decoded and put on the movie's frames by the engine, exactly as for playback, then
// classified by the graph's own classification with the present visibility flags.
#include "engine/BoxScanner.h"
#include "engine/RecordingEntry.h"
#include "events/SourceEvent.h"
#include "views/GraphEvents.h"

#include <vector>

namespace kestrel {

class RecordingEventReader {
  public:
    // `flags` gives the entries' visibility; its ExtendedKinds is set per recording.
    explicit RecordingEventReader(const GraphEvents& flags);
    ~RecordingEventReader();
    RecordingEventReader(const RecordingEventReader&) = delete;
    RecordingEventReader& operator=(const RecordingEventReader&) = delete;

    // Appends the events of `entry` (numbered `recording`) to `out` and sets the clock of
    // `shown`. False when its recorder data cannot be read (or the read was cancelled); a
    // movie whose frames cannot be counted has no events, as it has no marks in the window.
    bool Read(const RecordingEntry& entry, int recording, std::vector<SourceEvent>& out,
              SourceRecording& shown);
    // From any thread: the read in progress gives up at its next check.
    void Cancel() { scanner_.Cancel = 1; }

  private:
    void Collect(const RecordingEntry& entry, int recording, const SourceRecording& shown,
                 std::vector<SourceEvent>& out);
    // The frames the classification needs to look at, and the frame each stands for.
    void CompactFrames(FrameIndexList& frames, std::vector<int>& slotOf) const;

    GraphEvents events_;
    // One scanner for every recording: its emptied lists keep their storage for the next.
    BoxScanner scanner_;
};

} // namespace kestrel

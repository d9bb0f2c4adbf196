#pragma once
// Which pictures, sounds and records of consecutive recordings make up a clip: from the key
// picture at or before B seconds before a moment to the last picture that starts before A
// seconds after it, the sound cut to match and the records of the same time.
#include "engine/ClipSource.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrel {

// What one recording gives the clip.
struct ClipPart {
    size_t Source = 0;                                  // number in the list planned over
    std::vector<std::pair<uint32_t, uint32_t>> Samples; // per track: [begin, end)
    uint64_t FirstRecord = 0;                           // records [FirstRecord, EndRecord)
    uint64_t EndRecord = 0;
};

struct ClipSpan {
    std::vector<ClipPart> Parts;
    // Per track, in its own media units: how much of its first kept sample lies before the
    // clip's first picture (the sound is cut at whole samples, its edit starts inside one).
    std::vector<uint64_t> Lead;
    // The clip's first picture and its end, in milliseconds from the moment.
    int64_t StartMs = 0;
    int64_t EndMs = 0;
    uint64_t Records() const;
};

// Plans the clip around the moment `momentMs` into recording `moment` of `sources`, which
// must each be able to follow the one before. The span is cut where the sources end. False,
// with the reason, when no key picture starts the span.
bool PlanClipSpan(const std::vector<const ClipSource*>& sources, size_t moment, uint64_t momentMs,
                  double beforeSeconds, double afterSeconds, ClipSpan& out, std::string& error);

} // namespace kestrel

#include "engine/ClipSpan.h"

#include <algorithm>
#include <cmath>

namespace kestrel {
namespace {

// `value` of one time scale in another, rounded down or up.
uint64_t Rescale(uint64_t value, uint64_t from, uint64_t to, bool up) {
    // value = q * from + r, so value * to / from = q * to + r * to / from without overflow.
    const uint64_t q = value / from, r = value % from;
    return q * to + (r * to + (up ? from - 1 : 0)) / from;
}

uint64_t Ticks(double seconds, uint32_t timescale) {
    return seconds <= 0.0 ? 0 : static_cast<uint64_t>(std::llround(seconds * timescale));
}

// The samples of a track that is not the picture track for kept picture time [from, to) of
// the picture track: every one that sounds during it.
std::pair<uint32_t, uint32_t> SoundSamples(const ClipTrack& track, const ClipTrack& video,
                                           uint64_t from, uint64_t to) {
    const uint64_t start = Rescale(from, video.Timescale, track.Timescale, false);
    const uint64_t end = Rescale(to, video.Timescale, track.Timescale, true);
    const uint32_t first = track.Table.SampleAt(start);
    const uint32_t last = track.Table.FirstStartingAtOrAfter(end);
    return {first, std::max(first, last)};
}

} // namespace

uint64_t ClipSpan::Records() const {
    uint64_t count = 0;
    for (const ClipPart& part : Parts)
        count += part.EndRecord - part.FirstRecord;
    return count;
}

bool PlanClipSpan(const std::vector<const ClipSource*>& sources, size_t moment, uint64_t momentMs,
                  double beforeSeconds, double afterSeconds, ClipSpan& out, std::string& error) {
    out = ClipSpan{};
    if (moment >= sources.size()) {
        error = "the moment lies in no recording";
        return false;
    }
    const uint32_t scale = sources[moment]->Video().Timescale;
    // Where each recording starts on the run of them, in the picture track's units.
    std::vector<uint64_t> starts;
    uint64_t total = 0;
    for (const ClipSource* source : sources) {
        starts.push_back(total);
        total += source->Video().Table.Duration();
    }
    const uint64_t length = sources[moment]->Video().Table.Duration();
    if (length == 0) {
        error = sources[moment]->Path().string() + " holds no pictures";
        return false;
    }
    const uint64_t at =
        starts[moment] + std::min(Rescale(momentMs, 1000, scale, false), length - 1);
    const uint64_t before = Ticks(beforeSeconds, scale);
    const uint64_t start = at > before ? at - before : 0;
    const uint64_t end = std::min(total, std::max(at + Ticks(afterSeconds, scale), at + 1));

    size_t first = 0;
    while (first + 1 < sources.size() && starts[first + 1] <= start)
        ++first;
    size_t last = first;
    while (last + 1 < sources.size() && starts[last + 1] < end)
        ++last;

    const SampleTable& firstPictures = sources[first]->Video().Table;
    const uint32_t key =
        firstPictures.SyncAtOrBefore(firstPictures.SampleAt(start - starts[first]));
    if (key == SampleTable::kNone) {
        error = sources[first]->Path().string() + " has no key picture before the span";
        return false;
    }
    const SampleTable& lastPictures = sources[last]->Video().Table;
    uint32_t stop = lastPictures.FirstStartingAtOrAfter(end - starts[last]);
    // Pictures shown out of their decoding order may lean on later ones: keep the group whole.
    if (lastPictures.Reorders())
        stop = lastPictures.SyncAtOrAfter(stop);

    out.Lead.assign(sources[first]->Tracks().size(), 0);
    for (size_t i = first; i <= last; ++i) {
        const ClipSource& source = *sources[i];
        const ClipTrack& video = source.Video();
        const uint32_t v0 = i == first ? key : 0;
        const uint32_t v1 = i == last ? stop : video.Table.Count();
        const uint64_t t0 = video.Table.TimeOf(v0);
        const uint64_t t1 = video.Table.TimeOf(v1);
        ClipPart part;
        part.Source = i;
        for (size_t t = 0; t < source.Tracks().size(); ++t) {
            const ClipTrack& track = source.Tracks()[t];
            if (t == source.VideoIndex()) {
                part.Samples.emplace_back(v0, v1);
                continue;
            }
            part.Samples.push_back(SoundSamples(track, video, t0, t1));
            if (i == first) {
                const uint64_t from = Rescale(t0, video.Timescale, track.Timescale, false);
                out.Lead[t] = from - std::min(from, track.Table.TimeOf(part.Samples.back().first));
            }
        }
        // Records are ten to the second from the recording's start: the one in effect at the
        // first picture, up to the one in effect at the last.
        const uint64_t ms0 = Rescale(t0, video.Timescale, 1000, false);
        const uint64_t ms1 = Rescale(t1, video.Timescale, 1000, true);
        part.FirstRecord = i == first ? std::min(ms0 / 100, source.RecordCount()) : 0;
        part.EndRecord =
            i == last ? std::min((ms1 + 99) / 100, source.RecordCount()) : source.RecordCount();
        part.EndRecord = std::max(part.EndRecord, part.FirstRecord);
        out.Parts.push_back(std::move(part));
        if (i == first)
            out.StartMs = static_cast<int64_t>(Rescale(starts[i] + t0, scale, 1000, false)) -
                          static_cast<int64_t>(Rescale(at, scale, 1000, false));
        if (i == last)
            out.EndMs = static_cast<int64_t>(Rescale(starts[i] + t1, scale, 1000, false)) -
                        static_cast<int64_t>(Rescale(at, scale, 1000, false));
    }
    return true;
}

} // namespace kestrel

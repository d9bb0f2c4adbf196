#include "events/RecordingEventReader.h"

#include "engine/FrameIndexBuilder.h"
#include "engine/MovieMeasurement.h"
#include "engine/RecordingCatalogue.h"

#include <QDateTime>

#include <cmath>

namespace kestrel {
namespace {

// An acceleration at or below this is no value.
constexpr double kNoValue = -5.0;

void KeepLarger(double value, double& peak) {
    if (value > kNoValue && std::fabs(value) > std::fabs(peak))
        peak = value;
}

// The recording's start as milliseconds of its wall-clock time; 0 without a valid one.
int64_t StartMs(const DateTime& t) {
    const QDateTime start(QDate(t.Year, t.Month, t.Day),
                          QTime(t.Hour, t.Minute, t.Second, t.Millisecond), Qt::UTC);
    return start.isValid() ? start.toMSecsSinceEpoch() : 0;
}

} // namespace

RecordingEventReader::RecordingEventReader(const GraphEvents& flags) : events_(flags) {
    scanner_.Prepare();
}

RecordingEventReader::~RecordingEventReader() {
    scanner_.Destroy();
}

bool RecordingEventReader::Read(const RecordingEntry& entry, int recording,
                                std::vector<SourceEvent>& out, SourceRecording& shown) {
    if (!scanner_.IsPrepared())
        return false;
    const std::filesystem::path path(entry.FullPath);
    // The movie's length as the player counts its frames, then its records as the engine
    // decodes them for the shown recording, put on those frames; one opening of the file
    // serves both.
    if (!scanner_.OpenFile(path)) {
        scanner_.Release();
        return false;
    }
    const MovieMeasurement movie = MeasureOpenMovie(scanner_);
    scanner_.ViewCount = 0;
    const bool decoded = scanner_.Analyse();
    scanner_.CloseHandles();
    if (!decoded || !scanner_.GpsSamples) {
        scanner_.Release();
        return false;
    }
    // The readouts count the frames from the first GPS record's time, or from the
    // catalogue's when the recording has no GPS record.
    const bool hasGps = !scanner_.GpsSamples->empty();
    shown.StartTime = hasGps ? scanner_.GpsSamples->front().LocalTime : entry.StartTime;
    shown.FrameMs = movie.FramePeriodMs;
    shown.TimeLapse = hasGps && scanner_.Header.RecordingType == 'T' ? 1 : 0;
    scanner_.FramePeriod = scanner_.FramePeriodCopy = movie.FramePeriodMs;
    if (BuildFrameIndex(scanner_, movie.TotalFrames))
        Collect(entry, recording, shown, out);
    scanner_.Release();
    return true;
}

void RecordingEventReader::CompactFrames(FrameIndexList& frames, std::vector<int>& slotOf) const {
    // A run of a kind starts only on a frame whose sample differs from the previous frame's,
    // and a sample that no entry classifies neither starts, continues nor changes a run: the
    // classification over the first frame of each sample that some entry classifies, with one
    // empty frame wherever others lie between them, finds the runs it finds over every frame.
    const GSensorSampleList& samples = *scanner_.GSensorSamples;
    std::vector<char> classified(samples.size(), 0);
    const GraphEvents probe; // every kind possible
    for (size_t i = 0; i < samples.size(); ++i) {
        // A copy, as the classifiers write EventCode; the first match ends the search.
        if (!GraphEvents::MayClassify(samples[i]))
            continue;
        GSensorSample copy = samples[i];
        for (int entry = 0; entry < GraphEvents::kEntryCount && !classified[i]; ++entry)
            classified[i] = probe.Classify(entry, copy) >= 0 ? 1 : 0;
    }
    const GraphSamples all{scanner_.GSensorSamples.get(), scanner_.FrameIndex.get()};
    const int count = all.SlotCount();
    const GSensorSample* previous = nullptr;
    for (int s = 0; s < count; ++s) {
        const GSensorSample* g = all.SampleAt(s);
        if (s > 0 && g == previous)
            continue;
        previous = g;
        if (g && classified[static_cast<size_t>(g->Index)]) {
            frames.push_back(g);
            slotOf.push_back(s);
        } else if (frames.empty() || frames.back() != nullptr) {
            frames.push_back(nullptr);
            slotOf.push_back(s);
        }
    }
}

void RecordingEventReader::Collect(const RecordingEntry& entry, int recording,
                                   const SourceRecording& shown, std::vector<SourceEvent>& out) {
    FrameIndexList frames;
    std::vector<int> slotOf;
    CompactFrames(frames, slotOf);
    const GraphSamples data{scanner_.GSensorSamples.get(), &frames};
    events_.ExtendedKinds = HasExtendedEvents(ClassifyName(entry.FileName)) ? 1 : 0;
    const std::vector<EventPosition> positions = events_.CollectAll(data);

    const int64_t startMs = StartMs(shown.StartTime);
    const double msPerFrame = shown.FrameMs * (shown.TimeLapse ? 15.0 : 1.0);
    const int count = data.SlotCount();
    for (const EventPosition& p : positions) {
        SourceEvent e;
        e.Recording = recording;
        e.Frame = slotOf[static_cast<size_t>(p.Slot)];
        e.Kind = p.Kind;
        e.Entry = p.Entry;
        e.TimeMs = startMs + static_cast<int64_t>(e.Frame * msPerFrame);
        const GSensorSample* at = data.SampleAt(p.Slot);
        if (at && at->LinkedGps && at->LinkedGps->Valid) {
            e.GpsValid = true;
            e.SpeedKmh = at->LinkedGps->SpeedKmh;
            e.Latitude = at->LinkedGps->Latitude;
            e.Longitude = at->LinkedGps->Longitude;
        }
        // The event lasts while its entry keeps classifying the samples as its kind.
        for (int s = p.Slot; s < count; ++s) {
            GSensorSample* g = data.SampleAt(s);
            if (!g || (s > p.Slot && events_.Classify(p.Entry, *g) != p.Kind))
                break;
            KeepLarger(g->X, e.PeakG);
            KeepLarger(g->Y, e.PeakG);
            KeepLarger(g->Z, e.PeakG);
        }
        out.push_back(e);
    }
}

} // namespace kestrel

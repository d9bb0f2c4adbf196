#include "events/RecordingEventReader.h"

#include "engine/FrameIndexBuilder.h"
#include "engine/MovieMeasurement.h"
#include "engine/RecordingCatalogue.h"
#include "views/InfoPainter.h"

#include <cmath>

namespace kestrel {
namespace {

// An acceleration at or below this is no value.
constexpr double kNoValue = -5.0;

void KeepLarger(double value, double& peak) {
    if (value > kNoValue && std::fabs(value) > std::fabs(peak))
        peak = value;
}

} // namespace

RecordingEventReader::RecordingEventReader(const GraphEvents& flags) : events_(flags) {
    scanner_.Prepare();
}

RecordingEventReader::~RecordingEventReader() {
    scanner_.Destroy();
}

bool RecordingEventReader::Read(const RecordingEntry& entry, int recording,
                                std::vector<SourceEvent>& out) {
    if (!scanner_.IsPrepared())
        return false;
    const std::filesystem::path path(entry.FullPath);
    // The movie's length as the player counts its frames, then its records as the engine
    // decodes them for the shown recording, put on those frames.
    const MovieMeasurement movie = MeasureMovie(scanner_, path);
    if (!scanner_.OpenAndAnalyse(path) || !scanner_.GpsSamples) {
        scanner_.Release();
        return false;
    }
    scanner_.FramePeriod = scanner_.FramePeriodCopy = movie.FramePeriodMs;
    if (BuildFrameIndex(scanner_, movie.TotalFrames))
        Collect(entry, recording, movie.FramePeriodMs, out);
    scanner_.Release();
    return true;
}

void RecordingEventReader::Collect(const RecordingEntry& entry, int recording, float frameMs,
                                   std::vector<SourceEvent>& out) {
    const GraphSamples data{scanner_.GSensorSamples.get(), scanner_.FrameIndex.get()};
    events_.ExtendedKinds = HasExtendedEvents(ClassifyName(entry.FileName)) ? 1 : 0;
    const std::vector<EventPosition> positions = events_.CollectAll(data);

    // The time the readouts would show at each event's frame: counted from the first GPS
    // record's time, or from the catalogue's when the recording has no GPS record.
    Readouts clock;
    clock.DataValid = 1;
    clock.FrameMs = frameMs;
    const bool hasGps = !scanner_.GpsSamples->empty();
    clock.StartTime = hasGps ? scanner_.GpsSamples->front().LocalTime : entry.StartTime;
    clock.TimeLapse = hasGps && scanner_.Header.RecordingType == 'T' ? 1 : 0;

    const int slotCount = data.SlotCount();
    for (const EventPosition& p : positions) {
        SourceEvent e;
        e.Recording = recording;
        e.Frame = p.Slot;
        e.Kind = p.Kind;
        e.Entry = p.Entry;
        clock.Slot = p.Slot;
        e.TimeText = InfoPainter::DateTimeText(clock);
        const GSensorSample* at = data.SampleAt(p.Slot);
        if (at && at->LinkedGps && at->LinkedGps->Valid) {
            e.GpsValid = true;
            e.SpeedKmh = at->LinkedGps->SpeedKmh;
            e.Latitude = at->LinkedGps->Latitude;
            e.Longitude = at->LinkedGps->Longitude;
        }
        // The event lasts while its entry keeps classifying the frames as its kind.
        for (int s = p.Slot; s < slotCount; ++s) {
            GSensorSample* g = data.SampleAt(s);
            if (!g || (s > p.Slot && events_.Classify(p.Entry, *g) != p.Kind))
                break;
            KeepLarger(g->X, e.PeakG);
            KeepLarger(g->Y, e.PeakG);
            KeepLarger(g->Z, e.PeakG);
        }
        out.push_back(std::move(e));
    }
}

} // namespace kestrel

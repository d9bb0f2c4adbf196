/*
 * Forwards the window's data-slot requests to the engine and keeps a private copy of the displayed
 * recording's G samples for the graph. Adopt moves the loaded slot into the displayed slot under
 * the engine's file mutex, then TakeGraphData copies the samples and the frame index, rewriting
 * the copy's pointers into the copy and saving each sample's linked GPS values by index.
 * RebuildEventPositions reads only that copy, so it gives events only after an Adopt. At instead
 * reads the engine's displayed slot directly, under the file mutex when one exists.
 */
#include "views/ShownRecording.h"

#include "engine/RecordingEntry.h"
#include "engine/SensorCache.h"

#include <mutex>

namespace kestrel {

// SensorDataLoaded is set only on success; a failed load leaves the flag as it was.
bool ShownRecording::Load(const std::filesystem::path& path) {
    if (!api_.LoadSensorData(engine_, path))
        return false;
    engine_.SensorDataLoaded = 1;
    return true;
}

void ShownRecording::Release() {
    api_.ReleaseScan(engine_);
    engine_.SensorDataLoaded = 0;
    hasGpsSamples_ = false;
    eventPositions_.clear();
    tracks_.Recording.reset();
    // graphData_ points into graphSamples_ and graphFrames_, so it is emptied together with them.
    graphData_ = {};
    graphSamples_.clear();
    graphFrames_.clear();
    graphPositions_.clear();
}

void ShownRecording::TakeGraphData() {
    // Cleared first so that an early return below leaves an empty copy, never the previous
    // recording's.
    graphData_ = {};
    graphSamples_.clear();
    graphFrames_.clear();
    graphPositions_.clear();
    const BoxScanner& shown = engine_.Displayed.Scanner;
    if (!shown.GSensorSamples || !shown.FrameIndex)
        return;
    graphSamples_ = *shown.GSensorSamples;
    // One Position per copied sample; a sample with no linked GPS keeps the default, with Linked
    // false.
    graphPositions_.resize(graphSamples_.size());
    for (size_t i = 0; i < graphSamples_.size(); ++i) {
        GSensorSample& g = graphSamples_[i];
        if (const GpsSample* gps = g.LinkedGps) {
            graphPositions_[i] = {true,           gps->Valid,    gps->Latitude,
                                  gps->Longitude, gps->SpeedKmh, gps->Heading};
        }
        // The copy outlives nothing of the engine's: its links are not followed.
        g.LinkedGps = nullptr;
        g.LinkedObd = nullptr;
        // Index becomes the sample's place in the copy, which RebuildEventPositions uses to find
        // its saved GPS values.
        g.Index = static_cast<int32_t>(i);
    }
    // The copy's frame index points into the copy; a frame whose sample lies outside the
    // engine's list keeps no sample.
    graphFrames_.reserve(shown.FrameIndex->size());
    const GSensorSample* first = shown.GSensorSamples->data();
    const size_t count = shown.GSensorSamples->size();
    for (const GSensorSample* g : *shown.FrameIndex) {
        // With first at sample 0 and count 100, a frame pointing at first + 7 maps to
        // graphSamples_[7]; a null pointer or one past first + 99 maps to null.
        const bool inside = g && g >= first && g < first + count;
        graphFrames_.push_back(inside ? &graphSamples_[static_cast<size_t>(g - first)] : nullptr);
    }
    graphData_ = {&graphSamples_, &graphFrames_};
}

void ShownRecording::RebuildEventPositions() {
    // CollectAll gives each event's slot; the slot's sample in the copy supplies the G values and,
    // through its Index, the GPS values TakeGraphData saved. An event whose slot has no sample
    // keeps what CollectAll gave it.
    eventPositions_ = events_.CollectAll(graphData_);
    for (EventPosition& event : eventPositions_) {
        const GSensorSample* g = graphData_.SampleAt(event.Slot);
        if (!g)
            continue;
        event.X = g->X;
        event.Y = g->Y;
        event.Z = g->Z;
        // A linked sample without a fix still counts as the event's GPS point: the map then
        // leaves out the event at (0, 0) instead of waiting for a fix that never comes.
        const Position& at = graphPositions_[static_cast<size_t>(g->Index)];
        event.HasGps = at.Linked;
        event.Valid = at.Valid;
        event.Latitude = at.Latitude;
        event.Longitude = at.Longitude;
        event.SpeedKmh = at.SpeedKmh;
        event.Heading = at.Heading;
    }
}

char ShownRecording::LoadedPictureLetter() const {
    return engine_.Loaded.Scanner.Header.PictureLetter;
}

ShownRecording::Facts ShownRecording::Adopt() {
    Facts facts;
    // The move, the route points and the graph copy all happen under one hold of the file mutex,
    // so the copy matches the displayed slot just adopted.
    std::lock_guard data(*engine_.FileMutex);
    facts.HasGps = BoxScanner::MoveResults(engine_.Loaded.Scanner, engine_.Displayed.Scanner);
    hasGpsSamples_ = facts.HasGps;
    const BoxScanner& shown = engine_.Displayed.Scanner;
    if (facts.HasGps)
        facts.FirstGpsTime = shown.GpsSamples->front().LocalTime;
    facts.PeakG = shown.PeakG;
    facts.RecordingType = shown.Header.RecordingType;
    facts.VehicleData = shown.Header.VehicleData;
    if (shown.GpsSamples)
        tracks_.Recording = AllFilesTrackBuilder::PointsWithFix(*shown.GpsSamples);
    else
        tracks_.Recording.reset();
    TakeGraphData();
    return facts;
}

FrameValues ShownRecording::At(int frame) const {
    FrameValues v;
    v.Frame = frame;
    // The lock is taken only when the engine has a file mutex; otherwise the slot is read without
    // one.
    std::unique_lock<platform::RecursiveNamedMutex> data;
    if (engine_.FileMutex)
        data = std::unique_lock(*engine_.FileMutex);
    const FrameIndexList* index = engine_.Displayed.Scanner.FrameIndex.get();
    // Not ready, no index or an out-of-range frame returns v with only Frame set and HasSample
    // false; with 300 frames, frame 300 is out of range.
    if (!engine_.Ready || !index || frame < 0 || static_cast<size_t>(frame) >= index->size())
        return v;
    const GSensorSample* g = (*index)[static_cast<size_t>(frame)];
    if (!g)
        return v;
    v.HasSample = true;
    v.AccelX = g->X;
    v.AccelY = g->Y;
    v.AccelZ = g->Z;
    v.CameraByte = g->CameraByte;
    if (const GpsSample* gps = g->LinkedGps) {
        v.GpsValid = gps->Valid;
        // GpsValid reports the linked sample's flag; position and speed are copied only for a
        // valid fix.
        if (gps->Valid) {
            v.Latitude = gps->Latitude;
            v.Longitude = gps->Longitude;
            v.SpeedKmh = gps->SpeedKmh;
        }
    }
    if (g->LinkedObd) {
        v.HasObd = true;
        // OBD values are copied, so the result holds no pointer into the engine once the lock is
        // gone.
        v.Obd = *g->LinkedObd;
    }
    v.VehicleData = engine_.Displayed.Scanner.Header.VehicleData;
    return v;
}

int ShownRecording::Prefetch(const std::filesystem::path& path) {
    return PrefetchSensorData(engine_, &path);
}

void ShownRecording::AskPrefetchToStop() {
    // The walk that sees the flag stops and clears it.
    engine_.Prefetch.Scanner.Cancel = 1;
}

void ShownRecording::CancelPrefetch() {
    // The same engine call that prefetches a path cancels when given no path.
    PrefetchSensorData(engine_, nullptr);
}

void ShownRecording::RebuildAllFilesTrack(const std::vector<RecordingEntry>& entries,
                                          QObject* notify) {
    // While the engine is not ready no request is made and the current route stays.
    if (!engine_.Ready)
        return;
    std::vector<std::filesystem::path> paths;
    paths.reserve(entries.size());
    for (const RecordingEntry& entry : entries)
        paths.push_back(entry.FullPath);
    trackBuilder_.Request(std::move(paths), notify);
}

bool ShownRecording::AdoptAllFilesTrack(int number) {
    std::optional<AllFilesTrackBuilder::Route> route = trackBuilder_.Take(number);
    // Take is called before the readiness check, so a built route is consumed even when the engine
    // is not ready.
    if (!route || !engine_.Ready)
        return false;
    std::unique_lock<platform::RecursiveNamedMutex> data;
    if (engine_.FileMutex)
        data = std::unique_lock(*engine_.FileMutex);
    // The engine keeps the samples and the map keeps the points, both replaced under the file
    // mutex when one exists.
    engine_.AllFilesTrack = std::make_unique<GpsSampleList>(std::move(route->Samples));
    tracks_.AllFiles = std::move(route->Points);
    return true;
}

} // namespace kestrel

#pragma once
// Builds the all-files track (the route of the listed recordings) on a thread of its own, so
// that a card of thousands of recordings is listed and played while its route is read. Each
// request cancels the one before it; the finished track of the newest request is announced to
// the requester with WM_APP+1305 and taken on the user-interface thread. The points the map
// draws are made here too: for a card of thousands they took the user-interface thread some
// 60 ms.
#include "engine/SensorSamples.h"
#include "views/ShownTracks.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QObject;

namespace kestrel {

class AllFilesTrackBuilder {
  public:
    // A finished route: the samples of every listed recording, and those with a fix.
    struct Route {
        GpsSampleList Samples;
        std::vector<TrackPoint> Points;
    };
    // The points of `samples` that have a fix, in list order.
    static std::vector<TrackPoint> PointsWithFix(const GpsSampleList& samples);

    AllFilesTrackBuilder() = default;
    // Stops the build in progress after its current recording and ends the thread.
    ~AllFilesTrackBuilder();
    AllFilesTrackBuilder(const AllFilesTrackBuilder&) = delete;
    AllFilesTrackBuilder& operator=(const AllFilesTrackBuilder&) = delete;

    // Starts building the track of the recordings at `paths` (the thread starts with the first
    // request); a build still running is abandoned. `notify` receives WM_APP+1305 with the
    // request's number as its first value. Returns that number.
    int Request(std::vector<std::filesystem::path> entries, QObject* notify);
    // The route of request `number` when it is the newest request and its build has finished;
    // nothing otherwise (a newer request is on its way).
    std::optional<Route> Take(int number);

  private:
    void Run();

    // Guards everything below up to the thread: the request waiting for the thread, the
    // newest number, the finished track and the stop flag. A leaf.
    std::mutex lock_;
    std::condition_variable wake_;
    std::optional<std::vector<std::filesystem::path>> pending_;
    QObject* notify_ = nullptr;
    int newest_ = 0;
    int finishedNumber_ = 0;
    std::optional<Route> finished_;
    bool stop_ = false;
    // Set by a newer request or the destructor; the build checks it between recordings.
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

} // namespace kestrel

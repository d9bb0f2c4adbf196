/*
 * Builds the all-files route on a worker thread and hands it to the user-interface thread. Request
 * stores the newest path list under lock_, gives it the next number and raises cancel_ so that a
 * build in progress gives up. The worker thread, started by the first request, waits on wake_,
 * takes the pending list, decodes it and keeps the points with a fix. It publishes the route only
 * if no newer request came meanwhile, then posts WM_APP_TRACK_READY with the number so that Take
 * can hand the route over once.
 */
#include "views/AllFilesTrackBuilder.h"

#include "engine/SensorCache.h"
#include "platform/BackgroundPriority.h"
#include "shell/AppEvent.h"
#include "shell/BackgroundStartGate.h"

namespace kestrel {

AllFilesTrackBuilder::~AllFilesTrackBuilder() {
    {
        std::lock_guard lock(lock_);
        // Both flags are set: stop_ ends the wait in Run, and cancel_ reaches the gate and the
        // decode, which are given its address.
        stop_ = true;
        cancel_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

int AllFilesTrackBuilder::Request(std::vector<std::filesystem::path> paths, QObject* notify) {
    int number = 0;
    {
        std::lock_guard lock(lock_);
        number = ++newest_;
        // A list not yet picked up by the thread is replaced, so only the newest list is built;
        // numbers run 1, 2, 3 and so on.
        pending_ = std::move(paths);
        notify_ = notify;
        // A route of an older request can no longer be taken once a newer number exists.
        finished_.reset();
        cancel_ = true;
        // The thread is started only once, by the first request, and is joined in the destructor.
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
    return number;
}

std::vector<TrackPoint> AllFilesTrackBuilder::PointsWithFix(const GpsSampleList& samples) {
    std::vector<TrackPoint> points;
    points.reserve(samples.size());
    for (const GpsSample& s : samples) {
        if (s.Valid)
            points.push_back({s.Latitude, s.Longitude, s.Time});
    }
    return points;
}

std::optional<AllFilesTrackBuilder::Route> AllFilesTrackBuilder::Take(int number) {
    std::lock_guard lock(lock_);
    if (number != newest_ || finishedNumber_ != number || !finished_)
        return std::nullopt;
    // Moving leaves the optional engaged, so the reset is what makes a second Take of the same
    // number return nothing.
    std::optional<Route> track = std::move(finished_);
    finished_.reset();
    return track;
}

void AllFilesTrackBuilder::Run() {
    platform::LowerThisThreadsPriority();
    for (;;) {
        std::vector<std::filesystem::path> paths;
        QObject* notify = nullptr;
        int number = 0;
        {
            std::unique_lock lock(lock_);
            // The predicate also covers spurious wakeups and a request made before the thread
            // first waits.
            wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
            if (stop_)
                return;
            paths = std::move(*pending_);
            pending_.reset();
            notify = notify_;
            number = newest_;
            // Cleared together with taking the list, so a request made after this point sets it
            // again and cancels this build.
            cancel_ = false;
        }
        BackgroundStartGate::WaitOpen(&cancel_);
        Route route;
        route.Samples = DecodeTrack(paths, &cancel_);
        route.Points = PointsWithFix(route.Samples);
        {
            std::lock_guard lock(lock_);
            if (stop_)
                return;
            // The route is dropped; the newer request has already set pending_, so the next wait
            // returns at once.
            if (number != newest_)
                continue; // a newer request is waiting
            finished_ = std::move(route);
            finishedNumber_ = number;
        }
        // Posted outside the lock; the receiver calls Take, which locks again.
        PostAppEvent(notify, WM_APP_TRACK_READY, number, 0);
    }
}

} // namespace kestrel

/*
 * Runs each event-list build on a worker thread of its own and brings the worker's reports back to
 * the user-interface thread as posted Qt events tagged with the build's generation. Start abandons
 * the current build, takes the next generation and launches a worker; event() drops the reports of
 * any generation that is not both current and running, and on a done report joins that worker and
 * erases it. Control is the only state a worker shares with the builder: an atomic stop flag and,
 * under a mutex, the reader in use, so Cancel can stop a read already under way.
 */
#include "events/CEventListBuilder.h"

#include "engine/RecordingCatalogue.h"
#include "events/RecordingEventReader.h"
#include "platform/BackgroundPriority.h"
#include "shell/BackgroundStartGate.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace kestrel {
namespace {

// Each type is registered once, when the file's statics are set up, so the builder can tell its
// two kinds of report from every other event it receives.
const QEvent::Type kProgressType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kDoneType = static_cast<QEvent::Type>(QEvent::registerEventType());

// A worker's report, posted to the builder.
class BuildEvent : public QEvent {
  public:
    BuildEvent(QEvent::Type type, int generation, int done, int total)
        : QEvent(type), Generation(generation), Done(done), Total(total) {}
    int Generation;
    int Done;
    int Total;
    std::shared_ptr<EventListContent> Content; // with the end of the build
};

} // namespace

// The flag is set before the lock is taken: a build between reads sees it at its next check, and a
// build inside a read is stopped through the reader, which Build publishes and clears under this
// same lock.
void CEventListBuilder::Control::Cancel() {
    Cancelled = 1;
    std::lock_guard lock(Guard);
    if (Reader)
        Reader->Cancel();
}

CEventListBuilder::CEventListBuilder(QObject* parent) : QObject(parent) {}

// Every worker is asked to stop before any is joined, so they wind down side by side and the
// destructor waits roughly as long as the slowest one.
CEventListBuilder::~CEventListBuilder() {
    for (Worker& w : workers_)
        w.Stop->Cancel();
    for (Worker& w : workers_) {
        if (w.Thread.joinable())
            w.Thread.join();
    }
}

namespace {

// Every recording of the source, in the file panel's order of a whole source.
Catalogue RecordingsOf(const CEventListBuilder::Source& source) {
    Catalogue entries;
    CatalogueCounters counters;
    // Kinds 1 and 2 walk the folder tree and kind 3 adds the one file; any other value leaves the
    // catalogue empty, so Build returns empty content.
    switch (source.Kind) {
    case 1:
    case 2:
        BuildFlatCatalogue(source.Root, entries, counters, nullptr, 0);
        break;
    case 3:
        AddRecordingEntry(source.Root, entries, counters);
        break;
    default:
        break;
    }
    return entries;
}

} // namespace

EventListContent CEventListBuilder::Build(const Source& source, const GraphEvents& flags,
                                          const ProgressFn& progress, Control* control) {
    EventListContent content;
    const Catalogue entries = RecordingsOf(source);
    const int total = static_cast<int>(entries.size());
    RecordingEventReader reader(flags);
    // The reader is published only while it exists; it is cleared under the lock before it goes
    // out of scope, so Cancel never reaches a destroyed reader.
    if (control) {
        std::lock_guard lock(control->Guard);
        control->Reader = &reader;
    }
    content.Recordings.reserve(entries.size());
    for (int i = 0; i < total; ++i) {
        if (control && control->Cancelled)
            break;
        const RecordingEntry& entry = entries[static_cast<size_t>(i)];
        SourceRecording shown;
        shown.FullPath = entry.FullPath;
        shown.FileName = entry.FileName;
        // An unreadable recording is still listed, so the position of each recording in Recordings
        // stays equal to the index `i` its events carry.
        if (!reader.Read(entry, i, content.Events, shown))
            ++content.Unreadable;
        content.Recordings.push_back(std::move(shown));
        if (progress)
            progress(i + 1, total);
    }
    if (control) {
        std::lock_guard lock(control->Guard);
        control->Reader = nullptr;
    }
    // Recordings are mostly listed in the order they were made: often nothing moves.
    if (!std::is_sorted(content.Events.begin(), content.Events.end(), EarlierEvent))
        std::stable_sort(content.Events.begin(), content.Events.end(), EarlierEvent);
    return content;
}

void CEventListBuilder::Start(const Source& source, const GraphEvents& flags) {
    Cancel();
    // The generation tags every report of this worker; a later Start makes those reports stale.
    const int generation = ++generation_;
    auto stop = std::make_shared<Control>();
    running_ = true;
    Worker worker;
    worker.Generation = generation;
    worker.Stop = stop;
    worker.Thread = std::thread([this, source, flags, stop, generation] {
        platform::LowerThisThreadsPriority();
        // Progress is posted when the shown percentage changes, not for every recording.
        int lastPercent = -1;
        // Example: with 250 recordings, done 1 and 2 both give 0 percent, so the second post is
        // skipped, and done 3 gives 1; no more than 101 progress reports are posted.
        const ProgressFn progress = [&](int done, int total) {
            const int percent = total > 0 ? done * 100 / total : 100;
            if (percent == lastPercent)
                return;
            lastPercent = percent;
            QCoreApplication::postEvent(this,
                                        new BuildEvent(kProgressType, generation, done, total));
        };
        BackgroundStartGate::WaitOpen(&stop->Cancelled);
        auto content =
            std::make_shared<EventListContent>(Build(source, flags, progress, stop.get()));
        // The done report is posted even after a cancel, without content, so that event() still
        // joins this thread and removes it from workers_.
        auto* done = new BuildEvent(kDoneType, generation, 0, 0);
        if (!stop->Cancelled)
            done->Content = std::move(content);
        QCoreApplication::postEvent(this, done);
    });
    workers_.push_back(std::move(worker));
}

void CEventListBuilder::Cancel() {
    // With running_ false, event() treats every report still queued as stale; only the worker of
    // the current generation is asked to stop, as Start has already cancelled the older ones.
    running_ = false;
    for (Worker& w : workers_) {
        if (w.Generation == generation_)
            w.Stop->Cancel();
    }
}

void CEventListBuilder::JoinWorker(int generation) {
    const auto it = std::find_if(workers_.begin(), workers_.end(),
                                 [&](const Worker& w) { return w.Generation == generation; });
    if (it == workers_.end())
        return;
    // The worker posted its last report just before it returns.
    if (it->Thread.joinable())
        it->Thread.join();
    workers_.erase(it);
}

bool CEventListBuilder::event(QEvent* event) {
    if (event->type() != kProgressType && event->type() != kDoneType)
        return QObject::event(event);
    const auto* report = static_cast<const BuildEvent*>(event);
    const bool current = report->Generation == generation_ && running_;
    if (event->type() == kProgressType) {
        if (current)
            emit Progress(report->Done, report->Total);
        return true;
    }
    // Stale workers are joined here too, otherwise abandoned threads would pile up in workers_.
    JoinWorker(report->Generation);
    // Content is null when the worker saw its stop request before posting.
    if (current && report->Content) {
        running_ = false;
        emit Finished(*report->Content);
    }
    return true;
}

} // namespace kestrel

#pragma once
// Builds the event list of a whole source in the background: a worker thread walks the
// source's recordings, decodes each one's records through the engine and classifies them as
// the graph does, and posts its progress and, at the end, the sorted list to the user-interface
// thread. A new build abandons the one still running: that worker stops at its next check and
// is joined once it has said that it ended, so the user-interface thread never waits for it.
#include "events/SourceEvent.h"
#include "views/GraphEvents.h"

#include <QObject>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrel {

class RecordingEventReader;

class CEventListBuilder : public QObject {
    Q_OBJECT
  public:
    // Where the recordings of a source are, as the file panel opened it.
    struct Source {
        int Kind = 0;               // 1 card, 2 folder, 3 one file; 0 none
        std::filesystem::path Root; // the folder whose tree holds the recordings, or the file
    };
    // What a build's worker shares with the user-interface thread: only the stop request
    // and, for it, the reader in use.
    struct Control {
        std::atomic<int> Cancelled{0};
        std::mutex Guard; // guards Reader (set and cleared by the worker, used by Cancel)
        RecordingEventReader* Reader = nullptr;
        void Cancel();
    };
    using ProgressFn = std::function<void(int done, int total)>;

    explicit CEventListBuilder(QObject* parent = nullptr);
    // Stops every worker and waits for it: only at the end of the window.
    ~CEventListBuilder() override;

    // Builds the list of `source` with the entries' visibility of `flags`.
    void Start(const Source& source, const GraphEvents& flags);
    // Abandons the running build; nothing more is reported for it.
    void Cancel();
    bool Running() const { return running_; }
    // The workers not joined yet (the running one and those that have not ended).
    size_t WorkerCount() const { return workers_.size(); }

    // The whole build on the calling thread; `control` may stop it between and inside reads.
    static EventListContent Build(const Source& source, const GraphEvents& flags,
                                  const ProgressFn& progress, Control* control);

  signals:
    void Progress(int done, int total);
    void Finished(const kestrel::EventListContent& content);

  protected:
    bool event(QEvent* event) override;

  private:
    struct Worker {
        int Generation = 0;
        std::shared_ptr<Control> Stop;
        std::thread Thread;
    };
    void JoinWorker(int generation);

    std::vector<Worker> workers_;
    int generation_ = 0;
    bool running_ = false;
};

} // namespace kestrel

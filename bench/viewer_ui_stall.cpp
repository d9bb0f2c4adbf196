// How long the viewer's user-interface thread is kept from its events, in the real main
// window (run on an X server; the driver bench/ui-stall.sh uses a virtual one). A 5 ms timer
// on that thread records the longest gap between two of its ticks while the viewer, on a
// generated card, opens a recording, plays it, pauses and goes back to frame 0, seeks,
// steps to the next recording and changes its size, with the map shown (its tiles from a
// server on 127.0.0.1 inside the benchmark). Prints the worst gap of each step and of the
// whole run, and how much of each gap every processor of the machine was stopped (a virtual
// machine held by its host), as real-time probe threads tell when they may run so.
// Usage: viewer_ui_stall [--no-map] [--trace] [DIR]   (--no-map: without the web engine, so
//        that the map's share can be told; --trace: also prints the processor time of the
//        user-interface thread within each step's worst gap, and names the step's three
//        longest events; DIR: where to make the card; a temporary folder otherwise)
#include "../tests/app/map/TileServer.h"
#include "CKestrelDlg.h"
#include "ViewerBenchSupport.h"
#include "map/WebEngineRuntime.h"
#include "mkrec/CardMaker.h"
#include "sources/CFilerContainerDlg.h"
// The transport's open state became queries when the controller was split by role; the
// older fields are read too, so that the same program measures the viewer before that.
#if __has_include("transport/CTransportController.h")
#include "transport/CTransportController.h"
#define KESTREL_TRANSPORT_STATE(t, name) (t).name()
#else
#include "CTransportController.h"
#define KESTREL_TRANSPORT_STATE(t, name) (t).name
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStyleFactory>
#include <QTimer>

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kestrel::CKestrelDlg;
using kestrel::bench::PumpUntil;
using kestrel::bench::RunFor;

// The processor time the calling thread has used, in nanoseconds.
qint64 ThreadCpuNs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 MonotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// One thread per processor, each tied to it at real-time priority, waking every millisecond.
// Nothing the machine schedules can keep such a thread from running on its processor, so
// when all of them wake late together, every processor was stopped: a virtual machine held by
// its host, which no program inside it can prevent. Without the right to real-time priority
// it measures nothing and says so.
class MachineProbe {
  public:
    static constexpr qint64 kPeriodNs = 1000000;
    // A wake-up later than this after its time counts as the processor being held.
    static constexpr qint64 kLateNs = 2000000;

    MachineProbe() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
            return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed))
                continue;
            Probe& probe = *probes_.emplace_back(std::make_unique<Probe>());
            probe.Thread = std::thread([this, &probe, cpu] { Run(probe, cpu); });
        }
    }
    ~MachineProbe() {
        stop_ = true;
        for (auto& probe : probes_)
            probe->Thread.join();
    }
    MachineProbe(const MachineProbe&) = delete;
    MachineProbe& operator=(const MachineProbe&) = delete;

    // False until every probe has real-time priority, and for good when one could not get it.
    bool Works() const {
        return !probes_.empty() && std::all_of(probes_.begin(), probes_.end(),
                                               [](const auto& p) { return p->RealTime.load(); });
    }
    // How much of [from, to] (monotonic nanoseconds) every processor was held, to 0.1 ms.
    qint64 HeldWithin(qint64 from, qint64 to) const {
        constexpr qint64 kStep = 100000;
        if (!Works() || to <= from)
            return 0;
        std::vector<int> heldCount(static_cast<size_t>((to - from) / kStep) + 1, 0);
        for (const auto& probe : probes_) {
            std::lock_guard guard(probe->Lock);
            for (const auto& [begin, end] : probe->Held) {
                for (qint64 t = std::max(begin, from); t < std::min(end, to); t += kStep)
                    ++heldCount[static_cast<size_t>((t - from) / kStep)];
            }
        }
        const auto all = std::count(heldCount.begin(), heldCount.end(),
                                    static_cast<int>(probes_.size()));
        return static_cast<qint64>(all) * kStep;
    }

  private:
    struct Probe {
        std::thread Thread;
        std::atomic<bool> RealTime{false};
        std::mutex Lock; // guards Held
        std::vector<std::pair<qint64, qint64>> Held;
    };
    void Run(Probe& probe, int cpu) {
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(cpu, &only);
        sched_param priority{};
        priority.sched_priority = 1;
        if (::pthread_setaffinity_np(::pthread_self(), sizeof(only), &only) != 0 ||
            ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &priority) != 0)
            return;
        probe.RealTime = true;
        const timespec period{0, kPeriodNs};
        while (!stop_) {
            const qint64 due = MonotonicNs() + kPeriodNs;
            ::nanosleep(&period, nullptr);
            const qint64 woke = MonotonicNs();
            if (woke - due > kLateNs) {
                std::lock_guard guard(probe.Lock);
                probe.Held.emplace_back(due, woke);
            }
        }
    }
    std::atomic<bool> stop_{false};
    std::vector<std::unique_ptr<Probe>> probes_;
};

// The longest gap between two ticks of a 5 ms timer since the last Reset, when it ended, and
// the processor time the user-interface thread used within it: a gap much longer than its
// processor time is time the thread was ready to run but waited (for a processor, a lock, the
// X server, or a machine held by its host).
class GapRecorder {
  public:
    GapRecorder() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        Reset();
        timer_.start();
    }
    void Reset() {
        last_ = MonotonicNs();
        lastCpu_ = ThreadCpuNs();
        worst_ = 0;
        worstEnd_ = last_;
        worstCpu_ = 0;
    }
    double WorstMs() const { return static_cast<double>(worst_) / 1e6; }
    double WorstCpuMs() const { return static_cast<double>(worstCpu_) / 1e6; }
    // The worst gap's place in monotonic nanoseconds.
    qint64 WorstBegin() const { return worstEnd_ - worst_; }
    qint64 WorstEnd() const { return worstEnd_; }

  private:
    void Tick() {
        const qint64 now = MonotonicNs();
        const qint64 cpu = ThreadCpuNs();
        if (now - last_ > worst_) {
            worst_ = now - last_;
            worstEnd_ = now;
            worstCpu_ = cpu - lastCpu_;
        }
        last_ = now;
        lastCpu_ = cpu;
    }
    QTimer timer_;
    qint64 last_ = 0;
    qint64 lastCpu_ = 0;
    qint64 worst_ = 0;
    qint64 worstEnd_ = 0;
    qint64 worstCpu_ = 0;
};

// An application that times each event it delivers from the loop (nested deliveries count
// within the outer one) and keeps the longest ones since the last Reset.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;
    struct Slow {
        double Ms = 0.0;
        std::string What;
    };
    bool notify(QObject* receiver, QEvent* event) override {
        if (!tracing_ || depth_ > 0)
            return QApplication::notify(receiver, event);
        ++depth_;
        // Named before the delivery, which may delete the receiver, and outside the timing.
        const std::string what = std::string(receiver->metaObject()->className()) + " event " +
                                 std::to_string(event->type());
        QElapsedTimer clock;
        clock.start();
        const bool done = QApplication::notify(receiver, event);
        --depth_;
        Keep({static_cast<double>(clock.nsecsElapsed()) / 1e6, what});
        return done;
    }
    void Trace(bool on) { tracing_ = on; }
    void Reset() { slowest_.clear(); }
    const std::vector<Slow>& Slowest() const { return slowest_; }

  private:
    void Keep(Slow slow) {
        slowest_.push_back(std::move(slow));
        std::sort(slowest_.begin(), slowest_.end(),
                  [](const Slow& a, const Slow& b) { return a.Ms > b.Ms; });
        if (slowest_.size() > 3)
            slowest_.pop_back();
    }
    bool tracing_ = false;
    int depth_ = 0;
    std::vector<Slow> slowest_;
};

bool Loaded(CKestrelDlg& window, int row) {
    const auto& t = window.Transport();
    return window.Engine()->SensorDataLoaded == 1 && KESTREL_TRANSPORT_STATE(t, RecordingOpen) &&
           !KESTREL_TRANSPORT_STATE(t, WaitingForMovie) &&
           KESTREL_TRANSPORT_STATE(t, CurrentIndex) == row;
}

} // namespace

int main(int argc, char** argv) {
    const auto option = [&](const char* name) {
        const bool given = argc > 1 && std::string(argv[1]) == name;
        if (given) {
            --argc;
            ++argv;
        }
        return given;
    };
    const bool noMap = option("--no-map");
    const bool trace = option("--trace");
    if (noMap)
        qputenv("QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess");
    kestrel::WebEngineRuntime::PrepareProcess();
    TimedApplication app(argc, argv);
    app.Trace(trace);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const fs::path base =
        argc > 1 ? fs::path(argv[1])
                 : fs::temp_directory_path() / ("kestrel-ui-stall-" + std::to_string(::getpid()));
    const fs::path card = base / "card";
    const fs::path work = base / "work";
    fs::remove_all(card);
    fs::create_directories(work);
    fs::current_path(work);
    std::printf("making a card in %s ...\n", card.c_str());
    kestrel::mkrec::CardOptions options;
    options.Seconds = 6.0;
    options.Start = {2024, 5, 1, 10, 0, 0}; // one day folder
    kestrel::mkrec::MakeCard(options, card);

    kestrel::test::TileServer tiles;
    qputenv("KESTREL_TILE_URL", tiles.Template().toUtf8());
    double worst = 0.0;
    double worstLessHeld = 0.0;
    int code = 0;
    {
        QTimer answer;
        kestrel::bench::AnswerModalBoxes(answer);
        CKestrelDlg window;
        window.Initialise(card / "DCIM");
        answer.stop();
        window.show();
        kestrel::CFilerContainerDlg& panel = *window.FilerPanel();
        if (panel.RowCount() < 3 || !PumpUntil([&] { return Loaded(window, 0); }, 15000)) {
            std::fprintf(stderr, "viewer_ui_stall: the card did not open\n");
            return 1;
        }
        // The map's page is made and shows its tiles before the steps are timed.
        const bool mapShown = !noMap && PumpUntil(
                                            [&] {
                                                return window.MapWindow() &&
                                                       window.MapWindow()->isVisible() &&
                                                       tiles.TileRequests() > 0;
                                            },
                                            20000);
        std::printf("map %s, %d tiles served\n",
                    noMap      ? "absent (no web engine)"
                    : mapShown ? "shown"
                               : "NOT shown",
                    tiles.TileRequests());
        RunFor(500);

        const MachineProbe machine;
        GapRecorder gaps;
        gaps.Start();
        bool ok = true;
        const auto step = [&](const char* name, const std::function<bool()>& action) {
            if (!ok)
                return;
            gaps.Reset();
            app.Reset();
            ok = action();
            const double ms = gaps.WorstMs();
            const double heldMs =
                static_cast<double>(machine.HeldWithin(gaps.WorstBegin(), gaps.WorstEnd())) / 1e6;
            worst = std::max(worst, ms);
            worstLessHeld = std::max(worstLessHeld, ms - heldMs);
            std::printf("%-44s worst gap %6.1f ms%s\n", name, ms, ok ? "" : "  (step failed)");
            if (heldMs > 0.0)
                std::printf("    of it every processor was stopped: %.1f ms\n", heldMs);
            if (trace)
                std::printf("    of it on the processor: %.1f ms\n", gaps.WorstCpuMs());
            for (const auto& slow : app.Slowest())
                std::printf("    %6.1f ms  %s\n", slow.Ms, slow.What.c_str());
        };
        step("open the second recording", [&] {
            panel.SelectRow(1);
            const bool loaded = PumpUntil([&] { return Loaded(window, 1); }, 15000);
            RunFor(300);
            return loaded;
        });
        step("play 1.5 s", [&] {
            window.OnCommand(CKestrelDlg::IdPlayPause);
            RunFor(1500);
            return window.Engine()->PlayState == 2;
        });
        step("pause, to the start, 1 s at frame 0", [&] {
            window.OnCommand(CKestrelDlg::IdPlayPause);
            RunFor(200);
            window.OnCommand(CKestrelDlg::IdStart);
            RunFor(1000);
            return window.Engine()->PlayState != 2;
        });
        // Playing from the stopped start: the session prerolls before its clock runs.
        step("play from the start, 1 s", [&] {
            window.OnCommand(CKestrelDlg::IdPlayPause);
            RunFor(1000);
            return window.Engine()->PlayState == 2;
        });
        step("seek to frame 90 while playing, 1 s", [&] {
            window.Transport().SeekTo(90);
            RunFor(1000);
            return true;
        });
        step("next recording", [&] {
            window.OnCommand(CKestrelDlg::IdNext);
            const bool loaded = PumpUntil([&] { return Loaded(window, 2); }, 15000);
            RunFor(500);
            return loaded;
        });
        step("change the size, three times", [&] {
            for (int i = 0; i < 3; ++i) {
                window.OnCommand(CKestrelDlg::IdNextSize);
                RunFor(400);
            }
            return true;
        });
        std::printf("worst gap of the user-interface thread: %.1f ms (goal 20 ms or less)\n",
                    worst);
        if (machine.Works())
            std::printf("the same less the time every processor was stopped: %.1f ms\n",
                        worstLessHeld);
        else
            std::printf("(the machine probe needs real-time priority, which was refused: "
                        "stops of the machine itself are not told apart)\n");
        if (!ok)
            code = 1;
        window.Shutdown();
    }
    if (argc <= 1)
        fs::remove_all(base);
    return code;
}

#include "shell/BackgroundStartGate.h"

#include <thread>

namespace kestrel {
namespace {

using Clock = std::chrono::steady_clock;

// The moment the gate opens by itself; the clock's zero while nobody holds it.
std::atomic<Clock::rep> openAt{0};

template <class Flag>
void WaitUntilOpen(const std::atomic<Flag>* cancel) {
    // Looked at every 10 ms: a cancelled build ends without anyone having to wake it.
    while (!BackgroundStartGate::IsOpen()) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

void BackgroundStartGate::Hold() {
    openAt = (Clock::now() + kLongestHold).time_since_epoch().count();
}

void BackgroundStartGate::Release() {
    openAt = 0;
}

bool BackgroundStartGate::IsOpen() {
    const Clock::rep at = openAt.load();
    return at == 0 || Clock::now().time_since_epoch().count() >= at;
}

void BackgroundStartGate::WaitOpen(const std::atomic<bool>* cancel) {
    WaitUntilOpen(cancel);
}

void BackgroundStartGate::WaitOpen(const std::atomic<int>* cancel) {
    WaitUntilOpen(cancel);
}

} // namespace kestrel

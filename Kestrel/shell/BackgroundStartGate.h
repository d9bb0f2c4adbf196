#pragma once
// Work over a whole source in the background (the event list, the route of every recording)
// waits until the main window has shown itself: on a machine of two cores the walks over a
// card of thousands took the time that the first showing needed. The window holds the gate
// from its start to its first painting; a gate nobody holds is open, and a held gate opens by
// itself after two seconds, so that a window that is never shown does not stop the work.
#include <atomic>
#include <chrono>

namespace kestrel {

class BackgroundStartGate {
  public:
    static constexpr std::chrono::milliseconds kLongestHold{2000};

    // Closes the gate until Release or kLongestHold from now. User-interface thread.
    static void Hold();
    // Opens it. User-interface thread.
    static void Release();
    // Returns once the gate is open, or at once when `cancel` is set. Any thread.
    static void WaitOpen(const std::atomic<bool>* cancel);
    static void WaitOpen(const std::atomic<int>* cancel);
    static bool IsOpen();
};

} // namespace kestrel

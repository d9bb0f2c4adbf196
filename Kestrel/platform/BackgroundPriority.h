#pragma once
// Work of the viewer that the user does not wait on from one moment to the next runs below
// the normal priority, so that on a machine of two cores the user-interface thread (and the
// window system drawing it) is not kept waiting for a processor:
// - the walks over a whole source (the event list and the route of a card) at nice 10;
// - the player (its session thread, and the decoder's and the scheduler's threads, which
//   inherit the priority of the thread that starts them) at nice 4: its decoded pictures
//   are queued ahead of their time, so a few milliseconds given to the window cost it none.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrel::platform {

inline constexpr int kWalkNice = 10;
inline constexpr int kPlayerNice = 4;

// Lowers the calling thread alone to `nice`. Nothing happens where the system refuses.
inline void LowerThisThreadsPriority(int nice = kWalkNice) {
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, nice);
}

} // namespace kestrel::platform

#pragma once
// Background work of the viewer (the event list and the route of a whole source, walking
// every recording of a card) runs below the normal priority: on a machine of two cores it
// must not take the time the user-interface thread and the player need for the recording
// the user is looking at.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrel::platform {

// Lowers the calling thread alone to nice 10. Nothing happens where the system refuses.
inline void LowerThisThreadsPriority() {
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, 10);
}

} // namespace kestrel::platform

#include "sidebars/BackgroundThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sidebar {

void LowerCurrentThreadPriority()
{
    // On Linux a thread id names one thread for setpriority; lowering needs no privilege.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, 10);
}

} // namespace sidebar

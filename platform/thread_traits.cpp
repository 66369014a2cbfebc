#include "platform/thread_traits.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace Tamarind::platform {

void name_this_thread(const char* name) {
    if (!name) return;
    char cut[16];
    std::strncpy(cut, name, sizeof cut - 1);
    cut[sizeof cut - 1] = '\0';
    pthread_setname_np(pthread_self(), cut);
}

void lower_this_thread(int nice) {
    // On Linux a niceness set through the thread id applies to that thread.
    const id_t self = static_cast<id_t>(syscall(SYS_gettid));
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    (void)setpriority(PRIO_PROCESS, self, std::min(19, base + std::clamp(nice, 1, 19)));
}

}  // namespace Tamarind::platform

extern "C" void platform_lower_this_thread(int nice) { Tamarind::platform::lower_this_thread(nice); }

extern "C" int platform_this_thread_niceness(void) {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

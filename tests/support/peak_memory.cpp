#include "support/peak_memory.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace Tamarind::test {

void mark_peak_resident() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

uint64_t peak_resident_bytes() {
    // VmHWM follows the mark; getrusage's figure does not.
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned long long kib = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "VmHWM: %llu kB", &kib) == 1) {
                found = true;
                break;
            }
        }
        std::fclose(f);
        if (found) return uint64_t(kib) * 1024;
    }
    struct rusage use {};
    getrusage(RUSAGE_SELF, &use);
    return uint64_t(use.ru_maxrss) * 1024;  // reported in KiB
}

}  // namespace Tamarind::test

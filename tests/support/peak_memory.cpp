#include "support/peak_memory.h"

#include <sys/resource.h>

namespace Tamarind::test {

uint64_t peak_resident_bytes() {
    struct rusage use {};
    getrusage(RUSAGE_SELF, &use);
    return uint64_t(use.ru_maxrss) * 1024;  // reported in KiB
}

}  // namespace Tamarind::test

// Smallest working form of the OpenXR bridge's statistics: without OpenXR
// compiled in, the block stays zero. Presentation replaces this file.
#include "runtime/gpu/openxr_stats.h"

extern "C" void psx_openxr_stats(PsxOpenxrStats* out) {
    if (out) *out = PsxOpenxrStats{};
}

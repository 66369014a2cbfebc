// Smallest working form of the OpenXR bridge: without OpenXR compiled in,
// the statistics block stays zero, the frame calls do nothing and report
// so, and no session is ever active. Presentation replaces this file.
#include "runtime/gpu/openxr_stats.h"

extern "C" void psx_openxr_stats(PsxOpenxrStats* out) {
    if (out) *out = PsxOpenxrStats{};
}

extern "C" int psx_openxr_begin(uint32_t, uint32_t, double) { return 0; }
extern "C" int psx_openxr_quad(double, double, double) { return 0; }
extern "C" void psx_openxr_native_metadata(uint64_t) {}
extern "C" int psx_openxr_end(uint32_t, PsxOpenxrCopyFn) { return 0; }
extern "C" int psx_openxr_session_active(const void*, int) { return 0; }
extern "C" int psx_openxr_shutdown(void) { return 0; }
// Never called: the bridge's end above copies nothing.
extern "C" int openxr_copy_native(const void*, uint32_t, uint32_t, uint32_t) { return 0; }

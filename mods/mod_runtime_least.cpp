// Smallest working form of what is left of the mod runtime: no mod
// registered a frame hook or a command, and the in-game menu finds no mod.
// The mod runtime replaces this file.
#include "mods/mod_debug.h"
#include "mods/mod_runtime.h"

#include <cstdio>
#include <cstring>

extern "C" {

/* No mod registered a frame hook. */
const PsxModFrameHook* mod_frame_hooks(int* count) {
    if (count) *count = 0;
    return nullptr;
}

}  // extern "C"

// ---- What the debug server reads ----
// No resident pack is loaded (the named counters are mods/mod_counters.cpp's,
// the commands mods/mod_plugin_services.cpp's).

namespace {

int write_text(char* buf, long cap, const char* text) {
    const size_t n = std::strlen(text);
    if (!buf || cap <= 0 || n >= static_cast<size_t>(cap)) {
        if (buf && cap > 0) buf[0] = '\0';
        return 0;
    }
    std::memcpy(buf, text, n + 1);
    return static_cast<int>(n);
}

}  // namespace

extern "C" {

int psx_resident_status_json(char* buf, uint32_t cap) { return write_text(buf, cap, "[]"); }

int psx_resident_events_json(char* buf, uint32_t cap, int frame_lo, int frame_hi, int count) {
    (void)frame_lo, (void)frame_hi, (void)count;
    return write_text(buf, cap, "{\"total\":0,\"events\":[]}");
}

}  // extern "C"

// Smallest form of in-game text translation as the GPU sees it: no translated
// VRAM patches exist, so a finished upload needs no touch-up.
#include "mods/mod_debug.h"
#include "mods/mod_runtime.h"

#include <cstring>

extern "C" void text_xlate_vram_upload(int, int, int, int) {}

// Nothing is translated, so the only view is empty statistics.
extern "C" int text_xlate_debug_json(const char* sub, char* buf, int cap) {
    static const char kStats[] = "{\"active\":false,\"strings\":0,\"patches\":0}";
    if (!sub || std::strcmp(sub, "stats") != 0 || !buf || cap < static_cast<int>(sizeof kStats)) return -1;
    std::memcpy(buf, kStats, sizeof kStats);
    return static_cast<int>(sizeof kStats) - 1;
}

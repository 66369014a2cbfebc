// The start-from row as the launcher model holds it, until the start-from
// scan brings its own header.
#pragma once

#include <cstdint>

struct LauncherStartEntry {
    int32_t kind;  // 1 save state, 2 replay
    int32_t slot;  // 0..11; -1 for a replay
    int32_t disc;
    int32_t build;  // 0 not checked, 1 this build, 2 another build
    uint32_t power_on;
    uint32_t frames;
    int64_t time;
    char label[96];
    char path[512];
    char thumb_path[512];
    uint32_t thumb_offset;
    uint32_t thumb_width;
    uint32_t thumb_height;
};

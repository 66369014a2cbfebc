// Replay files: any bytes read as a replay, whole, with a small step
// capacity; an accepted file must describe itself consistently.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "harness.h"
#include "state/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::tmpfile();
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::rewind(f);
    static ReplayFileInfo info;
    std::vector<ReplayStep> steps(64);
    const char* why = replay_file_read(f, &info, steps.data(), static_cast<uint32_t>(steps.size()));
    std::fclose(f);
    if (why) return 0;
    uint64_t frames = 0;
    for (uint32_t i = 0; i < info.step_count; ++i) frames += steps[i].frames;
    if (info.step_count > steps.size() || frames != info.frame_count) __builtin_trap();
    if (info.checkpoint.frame != info.frame_count || (info.anchor_present != 0) == (info.power_on != 0)) {
        __builtin_trap();
    }
    if (static_cast<uint64_t>(info.anchor_offset) + info.anchor_size > size) __builtin_trap();
    if (static_cast<uint64_t>(info.code_log_offset) + info.code_log_size > size) __builtin_trap();
    return 0;
}

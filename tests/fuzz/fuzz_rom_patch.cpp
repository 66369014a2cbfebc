// ROM patches: the first byte is the source's length, the bytes after it
// the source and then the patch (IPS, IPS32 or BPS by its magic). Every
// applier either refuses, leaving no buffer, or answers an output within
// the limit; the inputs are never written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/model/patches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t source_size = std::min<size_t>(data[0], size - 1);
    const std::vector<uint8_t> input(data, data + size);
    const uint8_t* source = data + 1;
    const uint8_t* patch = source + source_size;
    const size_t patch_size = size - 1 - source_size;
    using Applier = int (*)(const uint8_t*, size_t, const uint8_t*, size_t, uint8_t**, size_t*);
    for (Applier apply : {rom_patch_apply, ips_apply, bps_apply}) {
        uint8_t* out = reinterpret_cast<uint8_t*>(&size);
        size_t out_size = 1;
        const int ok = apply(source, source_size, patch, patch_size, &out, &out_size);
        if (!ok && (out != nullptr || out_size != 0)) __builtin_trap();
        if (ok && (!out || out_size > ROM_PATCH_MAX_OUTPUT)) __builtin_trap();
        if (ok && out_size) {
            volatile uint8_t last = out[out_size - 1];
            (void)last;
        }
        std::free(out);
    }
    if (std::memcmp(input.data(), data, size) != 0) __builtin_trap();
    const int format = ips_detect_format(patch, patch_size);
    if (format < ROM_PATCH_UNKNOWN || format > ROM_PATCH_BPS) __builtin_trap();
    return 0;
}

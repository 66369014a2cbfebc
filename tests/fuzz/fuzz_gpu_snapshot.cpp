// The GPU register block: 360 bytes as a savestate holds them, then GP0 and
// GP1 words sent to the GPU restored from it. The check and the read must
// agree; a block the GPU accepted must write back a block that reads back
// unchanged; and whatever the words then do stays inside VRAM and the
// GPU's buffers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "harness.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_snapshot.h"
#include "runtime/gpu/gpu_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        psx_runtime_reset_all();
        return true;
    }();
    (void)once;
    gpu_reset_state(0);

    const size_t n = std::min<size_t>(size, GPU_SNAPSHOT_BYTES);
    std::vector<uint8_t> block(data, data + n);
    const int valid = gpu_snapshot_validate(block.data(), static_cast<uint32_t>(block.size()));
    const int applied = gpu_snapshot_read(block.data(), static_cast<uint32_t>(block.size()));
    if (valid != applied) {
        std::fprintf(stderr, "the check and the read disagree about a block\n");
        std::abort();
    }
    if (applied) {
        Tamarind::fuzz::expect_settled(
            "GPU", gpu_snapshot_bytes(), [](uint8_t* b) { gpu_snapshot_write(b); },
            [](const uint8_t* b, size_t n) { return gpu_snapshot_read(b, static_cast<uint32_t>(n)) != 0; });
    }
    // The rest: words for GP0 (and GP1 when a word's top bit pattern says so),
    // a bounded number of them. Commands the GPU stops the program for are
    // left out.
    size_t pos = n;
    for (int i = 0; i < 256 && size - pos >= 4; ++i, pos += 4) {
        uint32_t w;
        std::memcpy(&w, data + pos, 4);
        const uint8_t op = static_cast<uint8_t>(w >> 24);
        if ((w & 0xF) == 0xF) {
            const uint32_t cmd = op & 0x3F;
            if (cmd <= 0x08 || (cmd >= 0x10 && cmd <= 0x1F)) gpu_write_gp1(w);
            continue;
        }
        if (gp0_state == 0 && (gp0_command_word_count(op) == 0 || (op >= 0x48 && op <= 0x4F) ||
                               (op >= 0x58 && op <= 0x5F) || (op >= 0xF0 && op <= 0xFE) || op == 0x1F)) {
            continue;
        }
        gpu_write_gp0(w);
        (void)gpu_read_gpuread();
    }
    return 0;
}

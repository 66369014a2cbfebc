// The mod memory block of the machine-state image: a session with both
// arenas in use to sizes the first bytes give, then the rest as the block.
// The check and the read agree; a refused block leaves both arenas as they
// were; an accepted one writes back byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "harness.h"
#include "runtime/core/mod_arena.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    psx_mod_memory_reset_session();
    const uint32_t memory = uint32_t(in.u8()) * 16u, gpu = uint32_t(in.u8()) * 16u;
    if (memory) (void)psx_mod_memory_alloc(memory, 4);
    if (gpu) (void)psx_mod_gpu_dma_memory_alloc(gpu, 4);
    const std::vector<uint8_t> block(in.here(), in.here() + in.left());
    const uint64_t before = render_pass_mod_arenas_hash();
    const int valid = psx_mod_memory_snapshot_validate(block.data(), uint32_t(block.size()));
    const int applied = psx_mod_memory_snapshot_read(block.data(), uint32_t(block.size()));
    if (valid != applied) {
        std::fprintf(stderr, "the check and the read disagree about a block\n");
        std::abort();
    }
    if (!applied) {
        if (render_pass_mod_arenas_hash() != before) {
            std::fprintf(stderr, "a refused block changed the arenas\n");
            std::abort();
        }
        return 0;
    }
    std::vector<uint8_t> back(psx_mod_memory_snapshot_bytes());
    psx_mod_memory_snapshot_write(back.data());
    if (back != block) {
        std::fprintf(stderr, "an accepted block does not write back the same\n");
        std::abort();
    }
    return 0;
}

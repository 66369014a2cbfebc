// The memory-control record of the machine-state image (the memory-control
// registers, the RAM size register and the cache control), then the bus
// under a script of loads and stores of every width, with the cache isolated
// or not. The whole runtime is reset once; each input then starts from a
// reset of what the script reaches (the bus and its memories, the cache, the
// RAM size): the whole reset clears tens of megabytes an input never
// touches.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "harness.h"
#include "psx_memory.h"
#include "runtime/core/core_reset.h"
#include "runtime/core/isolated_store.h"
#include "runtime/core/ram_size.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tamarind::fuzz::Cursor in(data, size);
    if (!Tamarind::fuzz::reset_core_once()) {
        psx_bus_reset();
        psx_memory_reset();
        psx_icache_reset_all();
        psx_isolated_store_reset();
        psx_ram_reset_size_request();
    }
    uint32_t sr = 0;
    memory_set_sr_ptr(&sr);
    PsxMemoryControlSnapshot record;
    in.bytes(&record, sizeof record);
    memory_control_set(&record);
    PsxMemoryControlSnapshot back;
    memory_control_get(&back);
    if (std::memcmp(&back, &record, sizeof record) != 0) {
        std::fprintf(stderr, "the restored memory control reads back changed\n");
        std::abort();
    }
    // RAM and its mirrors, the scratchpad, the BIOS, the memory-control and
    // RAM-size registers, the cache control (other devices' registers are
    // their own targets' business).
    static const uint32_t kBases[] = {0x00000000u, 0x80000000u, 0xA0000000u, 0x1F800000u,
                                      0x1F801000u, 0x1FC00000u, 0xFFFE0130u, 0x00200000u};
    for (int step = 0; step < 32 && in.left(); ++step) {
        const uint8_t op = in.u8();
        const uint32_t base = kBases[op >> 5];
        const uint16_t offset = in.u16();
        const uint32_t address = base == 0x1F801000u ? base + (offset % 2 ? 0x60u : (offset & 0x3Cu) % 0x24u)
                                                     : base + (offset & 0xFFFCu) + (op & 3u);
        sr = (op & 4u) ? 0x10000u : 0u;  // cache isolated
        const uint32_t value = in.u32();
        switch (op >> 3 & 3u) {
        case 0: (void)psx_read_word(address & ~3u); (void)psx_read_byte(address); break;
        case 1: psx_write_word(address & ~3u, value); break;
        case 2: psx_write_byte(address, value); break;
        default: (void)psx_read_half(address & ~1u); psx_write_half(address & ~1u, value); break;
        }
    }
    memory_set_sr_ptr(nullptr);
    return 0;
}

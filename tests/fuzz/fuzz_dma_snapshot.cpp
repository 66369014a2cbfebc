// The DMA controller's snapshot block, then the machine running on from it:
// the input is the 253-byte block followed by a script of what the guest and
// the devices do next (register writes, channel starts and cancels, time,
// device data). A block the reader accepts must write back byte for byte, and
// whatever follows must end in bounded time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "harness.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/core/core_reset.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dma/dma.h"
#include "runtime/dma/dma_test_support.h"

namespace {

void put_word(uint32_t address, uint32_t word) { std::memcpy(ram + (address & 0x1FFFFCu), &word, 4); }

// Transfers of up to 63 blocks of 1,023 words: an ordering table of 65,536
// entries walked at every start is a guest's right, but slow to fuzz a
// million times over (the unit tests cover the largest sizes).
uint32_t small_bcr(uint32_t bcr) { return bcr & 0x003F03FFu; }

// An endless list costs each GPU-channel start up to 4 Mi gathered words
// (about half a second under the sanitizers); a few starts per input reach
// every path, two dozen only make the input slow.
constexpr int kGpuStarts = 4;

// The devices as the DMA tests' doubles give them (the CD-ROM words, the
// decoder output, readiness and the GPU's read word), but what they take is
// dropped, not recorded: an endless list hands the GPU millions of words,
// and a vector per node cost such inputs an eighth of their time and a
// fifth of the target's memory.
uint32_t g_spu_words = 0;
const DmaDevicePorts kPorts = [] {
    DmaDevicePorts p = *Tamarind::test::fake_dma_ports();
    p.gpu_write_gp0 = [](uint32_t) {};
    p.gpu_set_gp0_source = [](uint32_t) {};
    p.gpu_submit_gp0_node = [](uint32_t, uint32_t, const uint32_t*) {};
    p.gpu_set_gp0_linked_list_node = [](uint32_t, uint32_t) {};
    p.mdec_dma_write_word = [](uint32_t) {};
    p.mdec_dma_write_words = [](const uint32_t*, uint32_t n) -> uint32_t { return n; };
    p.spu_dma_write = [](uint32_t) { ++g_spu_words; };
    p.spu_dma_read = []() -> uint32_t { return 0xABCD0000u + g_spu_words; };
    return p;
}();

void run_script(Tamarind::fuzz::Cursor& in, Tamarind::test::FakeDevices& dev) {
    int gpu_starts = 0;
    for (int step = 0; step < 24 && in.left(); ++step) {
        const uint8_t op = in.u8();
        switch (op % 10) {
        case 0: dma_advance(in.u16()); break;
        case 1: {  // channel registers; block sizes kept small (below)
            const uint32_t reg = 0x1F801080u + 4u * (in.u8() % 28u);
            const uint32_t value = in.u32();
            if (reg == 0x1F8010A8u && (value & (1u << 24)) && ++gpu_starts > kGpuStarts) break;
            dma_write(reg, (reg & 0xFu) == 4u ? small_bcr(value) : value);
            break;
        }
        case 2: dma_write(0x1F8010F0u + 4u * (in.u8() & 1u), in.u32()); break;   // DPCR, DICR
        case 3: (void)dma_read(0x1F801080u + 4u * (in.u8() % 30u)); break;
        case 4: {  // a list node or any word the transfers read
            const uint32_t a = in.u16() * 4u;
            put_word(a, in.u32());
            break;
        }
        case 5:
            for (int i = in.u8() % 16; i > 0; --i) dev.cd_data.push_back(in.u32());
            break;
        case 6:
            for (int i = in.u8() % 64; i > 0; --i) dev.mdec_out.push_back(in.u32());
            dev.mdec_in_ready = (op & 0x10) != 0;
            break;
        case 7: psx_in_device_service = (op >> 4) & 1u; break;
        case 8: {
            // What the scheduler and the debug server ask.
            (void)dma_cycles_to_internal_event();
            (void)dma_cycles_to_irq(0xFF);
            (void)dma_cycles_to_deliverable_irq(0xFF);
            DmaDebugState st;
            dma_debug_get_state(&st);
            break;
        }
        default: dev.cd_sector_words = in.u8() % 2 ? 512 : int(in.u16()); break;
        }
    }
    psx_in_device_service = 0;
}

// The whole runtime is reset once; between inputs only what the DMA
// controller and the script reach: the 2 MiB of RAM the guest sees, the
// controller, the interrupt controller and the clock (a whole reset clears
// far more memory than an input takes to run).
void reset_for_input() {
    if (Tamarind::fuzz::reset_core_once()) return;
    std::memset(ram, 0, 0x200000);
    dma_reset_for_test();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_for_input();
    Tamarind::test::FakeDevices dev;
    Tamarind::test::g_dev = &dev;
    g_spu_words = 0;
    dma_set_device_ports(&kPorts);
    put_word(0, 0x00FFFFFFu);  // a list anywhere in cleared RAM ends at address 0

    const uint32_t block = size < DMA_SNAPSHOT_BYTES ? uint32_t(size) : DMA_SNAPSHOT_BYTES;
    std::vector<uint8_t> copy(data, data + block);  // the reader sees exactly the block
    for (uint32_t n = 0; n < 7 && block == DMA_SNAPSHOT_BYTES; ++n) {
        uint32_t bcr;
        std::memcpy(&bcr, &copy[12 * n + 4], 4);
        bcr = small_bcr(bcr);
        std::memcpy(&copy[12 * n + 4], &bcr, 4);
    }
    if (dma_snapshot_read(copy.data(), block)) {
        std::vector<uint8_t> back(DMA_SNAPSHOT_BYTES);
        dma_snapshot_write(back.data());
        if (back != copy) {
            std::fprintf(stderr, "an accepted block does not write back unchanged\n");
            std::abort();
        }
    }
    Tamarind::fuzz::Cursor script(data + block, size - block);
    run_script(script, dev);
    // A second start of channel 2 while a walk runs holds until it ends.
    dma_write(0x1F8010F0u, 0x0FEDCBA9u);
    dma_write(0x1F8010A8u, (1u << 24) | 1u | (2u << 9));
    dma_advance(1000);

    dma_set_device_ports(nullptr);
    Tamarind::test::g_dev = nullptr;
    return 0;
}

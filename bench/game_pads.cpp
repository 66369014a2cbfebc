// The controller driver's vertical-blank handler, translated, over the
// machine's serial port and pads: host time of one frame's handler (both
// ports read, the blank acknowledged) with a pad on each port, and with a
// multi-tap of four pads on port 1 and a pad on port 2.
#include <benchmark/benchmark.h>

#include "bios_bench.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_pads.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kHandler = 0x800778C4u;
constexpr uint32_t kBuf0 = 0x800DCEACu, kBuf1 = 0x800DCECEu;

// The driver's words as its set-up leaves them: the port and interrupt
// register pointers, both receive buffers of 0x22 bytes, no transmit
// buffers, reading on, the kernel's read off, the driver's acknowledge on.
struct PadBenchMachine : Tamarind::bench::BiosBenchMachine {
    explicit PadBenchMachine(bool multitap) {
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        const uint32_t words[][2] = {{0x8009DCB0u, 0x1F801040u}, {0x8009DCB4u, 0x1F801070u},
                                     {0x8009DE10u, kBuf0},       {0x8009DE14u, kBuf1},
                                     {0x8009DE18u, 0},           {0x8009DE1Cu, 0},
                                     {0x8009DE20u, 0x22},        {0x8009DE24u, 0x22},
                                     {0x8009DE28u, 0},           {0x8009DE2Cu, 0},
                                     {0x8009DE00u, 1},           {0x8009DE0Cu, 0},
                                     {0x8009DE30u, 1}};
        for (const auto& w : words) set_word(w[0], w[1]);
        sio_set_multitap(multitap ? 1 : 0);
        if (multitap) sio_set_multitap_port(0);
        const int pads = multitap ? 5 : 2;
        for (int s = 0; s < SIO_PAD_SLOTS; ++s) {
            sio_set_pad_connected(s, s < pads ? 1 : 0);
            sio_set_pad_state_slot(s, 0xFFFFu ^ (1u << s));
        }
    }
    ~PadBenchMachine() {
        sio_set_multitap(0);
        for (int s = 0; s < SIO_PAD_SLOTS; ++s) sio_set_pad_connected(s, 0);
    }
    // One frame's handler: the blank pending, as the kernel's chain calls it.
    void frame() {
        psx_irq_raise(0, 0);
        call(kHandler, 1);
    }
    static uint8_t byte(uint32_t a) { return ram[a & 0x1FFFFFu]; }
};

// Frames whose read of port 1 failed are counted; every read should succeed,
// the multi-tap's four records included.
void run(benchmark::State& state, bool multitap) {
    PadBenchMachine m(multitap);
    m.frame();  // the first read switches the multi-tap to its four seats
    int64_t failed = 0, read = 0;
    const uint8_t id = multitap ? 0x80 : 0x41;  // a pad, or the multi-tap's four records
    for (auto _ : state) {
        m.frame();
        if (PadBenchMachine::byte(kBuf0) == 0 && PadBenchMachine::byte(kBuf0 + 1) == id) ++read;
        else ++failed;
    }
    if (read == 0) state.SkipWithError("port 1 was never read");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["failed_reads"] = benchmark::Counter(static_cast<double>(failed), benchmark::Counter::kAvgIterations);
}

void BM_VblankHandlerTwoPads(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_VblankHandlerTwoPads)->Unit(benchmark::kMicrosecond);

void BM_VblankHandlerMultitap(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_VblankHandlerMultitap)->Unit(benchmark::kMicrosecond);

}  // namespace

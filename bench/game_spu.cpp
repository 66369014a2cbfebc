// The sound processor library's uploads, translated, over the real sound
// processor and DMA controller: host bytes per second of a 64 KiB upload
// into sound RAM through the data port (chunks of 64 bytes, each with its
// transfer-mode write, busy wait and delays) and by DMA channel 4 (the
// transfer control's address, write and start modes).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bios_bench.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/spu/spu.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kPioWrite = 0x80074F90u, kDmaControl = 0x80075670u;
constexpr uint32_t kSource = 0x80100000u, kBytes = 0x10000u, kSoundAddress = 0x10000u;

// The library's game data: the register base word, the DMA register
// address words, the unit shift of the reset; channel 4 enabled; the
// processor on; 64 KiB of source data.
struct SpuBenchMachine : Tamarind::bench::BiosBenchMachine {
    SpuBenchMachine() {
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        const uint32_t words[6][2] = {{0x8009D4C8u, 0x1F801C00u}, {0x8009D4CCu, 0x1F8010C0u},
                                      {0x8009D4D0u, 0x1F8010C4u}, {0x8009D4D4u, 0x1F8010C8u},
                                      {0x8009D4D8u, 0x1F8010F0u}, {0x8009D4DCu, 0x1F801014u}};
        for (const auto& w : words) set_word(w[0], w[1]);
        set_word(0x8009D4ECu, 3);
        psx_write_word(0x1F8010F0u, psx_read_word(0x1F8010F0u) | 0x000B0000u);
        psx_write_half(0x1F801DAAu, 0xC000);
        for (uint32_t i = 0; i < kBytes; i += 4) set_word(kSource + i, i * 2654435761u);
    }
    uint32_t call(uint32_t target, uint32_t a0, uint32_t a1, uint32_t a2) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&ctx, target, kSentinel);
        return ctx.gpr[PSX_REG_V0];
    }
    // The upload landed whole.
    static bool landed() {
        return std::memcmp(spu_get_ram() + kSoundAddress, ram + (kSource & 0x1FFFFFu), kBytes) == 0;
    }
};

void BM_UploadByProgrammedIo64K(benchmark::State& state) {
    SpuBenchMachine m;
    for (auto _ : state) {
        std::memset(spu_get_ram() + kSoundAddress, 0, kBytes);
        psx_write_half(0x8009D4C4u, kSoundAddress >> 3);
        m.call(kPioWrite, kSource, kBytes, 0);
    }
    if (!SpuBenchMachine::landed()) state.SkipWithError("the data did not land");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_UploadByProgrammedIo64K)->Unit(benchmark::kMillisecond);

void BM_UploadByDma64K(benchmark::State& state) {
    SpuBenchMachine m;
    uint32_t refused = 0;
    for (auto _ : state) {
        std::memset(spu_get_ram() + kSoundAddress, 0, kBytes);
        refused += m.call(kDmaControl, 2, kSoundAddress, 0);
        refused += m.call(kDmaControl, 1, 0, 0);
        refused += m.call(kDmaControl, 3, kSource, kBytes);
    }
    if (refused != 0 || !SpuBenchMachine::landed()) state.SkipWithError("the transfer was refused or lost");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_UploadByDma64K);

}  // namespace

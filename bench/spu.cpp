// Sound processor throughput: emulated seconds of output rendered per host
// second on one core, with all 24 voices playing looped samples at different
// pitches and the reverb on; real time needs 1.0. Also the idle processor
// (voices silent, CD audio and reverb still running) and the XA decoder.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "psx_cycles.h"
#include "runtime/cdrom/cdrom_audio.h"
#include "runtime/spu/audio_trace.h"
#include "runtime/spu/spu.h"

namespace {

constexpr uint64_t kSecond = 33868800;

void reg(uint32_t address, uint16_t value) { spu_write(address, value); }

// A looping block sequence of a noisy tone: every block uses a filter and
// shift, so the decoder does its full work.
std::vector<uint8_t> looping_samples(int blocks) {
    std::vector<uint8_t> out(16u * blocks);
    uint32_t state = 7;
    for (int b = 0; b < blocks; ++b) {
        uint8_t* p = &out[16u * b];
        p[0] = static_cast<uint8_t>(((b % 5) << 4) | (2 + b % 6));
        p[1] = b == 0 ? 0x04 : b == blocks - 1 ? 0x03 : 0x00;
        for (int i = 2; i < 16; ++i) p[i] = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    }
    return out;
}

void reverb_on() {
    reg(0x1F801DA2, 0x60000 / 8);
    // A hall-like layout: addresses spread over the work area, moderate gains.
    const uint16_t r[32] = {0x00E3, 0x00A9, 0x6F60, 0x4FA8, 0xBCE0, 0x4510, 0xBEF0, 0xB4C0, 0x5280, 0x4EC0,
                            0x0904, 0x076B, 0x0824, 0x065F, 0x07A2, 0x0616, 0x076C, 0x05ED, 0x05EC, 0x042E,
                            0x050F, 0x0305, 0x0462, 0x02B7, 0x042F, 0x0265, 0x0264, 0x01B2, 0x0100, 0x0080,
                            0x8000, 0x8000};
    for (int k = 0; k < 32; ++k) reg(0x1F801DC0 + 2u * k, r[k]);
    reg(0x1F801D84, 0x3000);
    reg(0x1F801D86, 0x3000);
}

void setup(bool voices) {
    psx_cycle_count = 0;
    spu_reset();
    audio_trace_reset();
    reg(0x1F801DAA, 0x8085 | (10 << 10));
    reg(0x1F801D80, 0x3FFF);
    reg(0x1F801D82, 0x3FFF);
    reverb_on();
    if (!voices) return;
    std::vector<uint8_t> s = looping_samples(200);
    std::memcpy(spu_get_ram_ptr() + 0x1000, s.data(), s.size());
    for (int v = 0; v < 24; ++v) {
        uint32_t base = 0x1000u + 16u * (v * 7 % 100);
        reg(0x1F801C00 + 16u * v + 0x0, v % 3 ? 0x1000 : 0x8000 | 0x40 | v);  // some voices sweep
        reg(0x1F801C00 + 16u * v + 0x2, 0x1000);
        reg(0x1F801C00 + 16u * v + 0x4, static_cast<uint16_t>(0x0600 + 0x0111 * v));
        reg(0x1F801C00 + 16u * v + 0x6, static_cast<uint16_t>(base / 8));
        reg(0x1F801C00 + 16u * v + 0x8, 0x00FF);
        reg(0x1F801C00 + 16u * v + 0xA, 0x0000);
    }
    reg(0x1F801D90, 0x0AAA);  // some pitch modulation
    reg(0x1F801D94, 0x0001);  // one noise voice
    reg(0x1F801D98, 0xFFFF);  // all to the reverb
    reg(0x1F801D9A, 0x00FF);
    reg(0x1F801D88, 0xFFFF);
    reg(0x1F801D8A, 0x00FF);
}

// One emulated second per iteration; the queue is drained as the host pump
// would.
void render_seconds(benchmark::State& state, bool voices) {
    setup(voices);
    std::vector<int16_t> sink(2 * 2048);
    for (auto _ : state) {
        for (int step = 0; step < 60; ++step) {
            psx_cycle_count += kSecond / 60;
            spu_catch_up();
            while (spu_output_pop(sink.data(), 2048)) {
            }
        }
    }
    state.counters["emulated_s_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                            benchmark::Counter::kIsRate);
    spu_reset();
}

void BM_Spu24VoicesReverb(benchmark::State& state) { render_seconds(state, true); }
BENCHMARK(BM_Spu24VoicesReverb)->Unit(benchmark::kMillisecond);

void BM_SpuIdleReverb(benchmark::State& state) { render_seconds(state, false); }
BENCHMARK(BM_SpuIdleReverb)->Unit(benchmark::kMillisecond);

// XA sectors decoded and resampled per second (a 37,800 Hz stereo stream
// needs 75 / 2.33 = about 32 a second at double speed).
void BM_XaSectorDecode(benchmark::State& state) {
    std::vector<uint8_t> raw(2352);
    uint32_t s = 99;
    for (auto& b : raw) b = static_cast<uint8_t>((s = s * 1664525u + 1013904223u) >> 24);
    std::vector<int16_t> src(2 * 4032), out(2 * 9408);
    int32_t hl[2] = {0, 0}, hr[2] = {0, 0};
    for (auto _ : state) {
        int n = cdrom_xa_decode_sector(raw.data(), 1, hl, hr, src.data());
        benchmark::DoNotOptimize(cdrom_audio_resample(src.data(), n, 37800, out.data(), 9408));
    }
    state.counters["sectors_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XaSectorDecode);

}  // namespace

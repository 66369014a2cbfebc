// Movie decoder throughput: macroblocks decoded per second, fed and drained
// the way the DMA channels do. A 320x240 movie frame is 300 macroblocks and
// the console shows 30 such frames a second, so real time needs 9,000/s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/mdec/mdec.h"

namespace {

constexpr uint32_t kFrameMacroblocks = 300;

void write_words(const std::vector<uint32_t>& words) {
    uint32_t at = 0;
    while (at < words.size()) {
        const uint32_t n = mdec_dma_write_words(words.data() + at, static_cast<uint32_t>(words.size()) - at);
        if (n == 0) break;
        at += n;
    }
}

void upload_tables() {
    std::vector<uint32_t> quant = {0x40000001u};
    for (int i = 0; i < 32; ++i) {
        uint32_t w = 0;
        for (int k = 0; k < 4; ++k) w |= static_cast<uint32_t>(2 + ((4 * i + k) % 64) / 3) << (8 * k);
        quant.push_back(w);
    }
    write_words(quant);
    std::vector<uint32_t> scale = {0x60000000u};
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 64; i += 2) {
        uint32_t w = 0;
        for (int h = 0; h < 2; ++h) {
            const int k = (i + h) / 8, n = (i + h) % 8;
            const double c = k == 0 ? std::sqrt(0.5) : 1.0;
            const auto v = static_cast<int16_t>(std::lround(32767.0 * c * std::cos((2 * n + 1) * k * pi / 16)));
            w |= static_cast<uint32_t>(static_cast<uint16_t>(v)) << (16 * h);
        }
        scale.push_back(w);
    }
    write_words(scale);
}

// A frame of movie-like input: every block a DC word and `ac` coefficients
// spread over the low frequencies, then an end code.
std::vector<uint32_t> frame_stream(uint32_t depth, int ac) {
    std::vector<uint16_t> h;
    uint32_t state = 12345;
    auto next = [&] { return (state = state * 1664525u + 1013904223u) >> 16; };
    for (uint32_t m = 0; m < kFrameMacroblocks; ++m) {
        for (int b = 0; b < 6; ++b) {
            h.push_back(static_cast<uint16_t>(8 << 10 | (next() % 200)));
            for (int k = 0; k < ac; ++k)
                h.push_back(static_cast<uint16_t>((next() % 3) << 10 | (((next() % 41) - 20) & 0x3FF)));
            h.push_back(0xFE00);
        }
    }
    if (h.size() % 2) h.push_back(0xFE00);
    std::vector<uint32_t> words = {1u << 29 | depth << 27 | static_cast<uint32_t>(h.size() / 2)};
    for (size_t i = 0; i < h.size(); i += 2) words.push_back(h[i] | static_cast<uint32_t>(h[i + 1]) << 16);
    return words;
}

void decode_frames(benchmark::State& state, uint32_t depth) {
    mdec_init();
    mdec_write(0x1F801824u, 0x60000000u);
    upload_tables();
    const std::vector<uint32_t> words = frame_stream(depth, static_cast<int>(state.range(0)));
    std::vector<uint32_t> out(kFrameMacroblocks * 768 / 4);
    for (auto _ : state) {
        write_words(words);
        const uint32_t got = mdec_dma_read_words(out.data(), static_cast<uint32_t>(out.size()));
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrameMacroblocks);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Mdec15Bit(benchmark::State& state) { decode_frames(state, 3); }
void BM_Mdec24Bit(benchmark::State& state) { decode_frames(state, 2); }

// Argument: AC coefficients per block (0 = flat picture, DC-only blocks).
BENCHMARK(BM_Mdec15Bit)->Arg(0)->Arg(6)->Arg(20);
BENCHMARK(BM_Mdec24Bit)->Arg(0)->Arg(6)->Arg(20);

}  // namespace

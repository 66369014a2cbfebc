// Software rasteriser throughput at 1x: a frame of 2,000 small textured
// triangles sent as GP0 commands, and full-screen fills.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"

namespace {

uint32_t xy(int x, int y) { return (static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) << 16); }

void setup_gpu() {
    gr_set_backend(0);
    sw_renderer_set_scale(1);
    gpu_reset_state(1);
    gpu_write_gp0(0xE3000000u);
    gpu_write_gp0(0xE4000000u | 319u | (239u << 10));
    // An 8-bit texture page with a 256-entry palette.
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 128; ++x) vram[y * 1024 + 512 + x] = static_cast<uint16_t>((x * 7 + y * 13) * 0x0101);
    }
    for (int i = 0; i < 256; ++i) vram[480 * 1024 + i] = static_cast<uint16_t>(0x0421 * (i & 31) | 1);
}

// 2,000 textured triangles of about 10 x 10 pixels, scattered over 320 x 240.
std::vector<uint32_t> triangle_frame() {
    std::vector<uint32_t> words;
    uint32_t seed = 12345;
    auto next = [&seed]() { seed = seed * 1103515245u + 12345u; return seed >> 16; };
    const uint32_t clut = (480u << 6) << 16;
    const uint32_t page = (8u | (1u << 7)) << 16;
    for (int i = 0; i < 2000; ++i) {
        const int x = static_cast<int>(next() % 300), y = static_cast<int>(next() % 220);
        const int u = static_cast<int>(next() % 200), v = static_cast<int>(next() % 200);
        words.insert(words.end(), {0x24808080u, xy(x, y), clut | static_cast<uint32_t>(u | v << 8),
                                   xy(x + 12, y + 2), page | static_cast<uint32_t>((u + 12) | v << 8),
                                   xy(x + 3, y + 14), static_cast<uint32_t>(u | (v + 12) << 8)});
    }
    return words;
}

void report_rates(benchmark::State& state, uint64_t pixels_per_frame) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["Mpixels_per_s"] = benchmark::Counter(
        frames * static_cast<double>(pixels_per_frame) / 1e6, benchmark::Counter::kIsRate);
}

// Pixels one frame writes: each triangle drawn alone over a cleared box
// (the palette has no transparent entry), so Mpixels/s is real coverage.
uint64_t frame_coverage(const std::vector<uint32_t>& frame) {
    uint64_t n = 0;
    for (size_t i = 0; i < frame.size(); i += 7) {
        const int x0 = static_cast<int>(frame[i + 1] & 0xFFFF), y0 = static_cast<int>(frame[i + 1] >> 16);
        for (int y = y0; y < y0 + 16 && y < 240; ++y) {
            for (int x = x0; x < x0 + 16 && x < 320; ++x) vram[y * 1024 + x] = 0;
        }
        for (size_t k = 0; k < 7; ++k) gpu_write_gp0(frame[i + k]);
        for (int y = y0; y < y0 + 16 && y < 240; ++y) {
            for (int x = x0; x < x0 + 16 && x < 320; ++x) n += vram[y * 1024 + x] != 0;
        }
    }
    return n;
}

void BM_TexturedTriangles2000(benchmark::State& state) {
    setup_gpu();
    const std::vector<uint32_t> frame = triangle_frame();
    const uint64_t pixels_per_frame = frame_coverage(frame);
    for (auto _ : state) {
        for (uint32_t w : frame) gpu_write_gp0(w);
        benchmark::ClobberMemory();
    }
    report_rates(state, pixels_per_frame);
}
BENCHMARK(BM_TexturedTriangles2000)->Unit(benchmark::kMillisecond);

// GP0 0x02 fills of the whole 640 x 480 screen area, and a flat rectangle
// of the same size through the drawing pipeline.
void BM_FullScreenFill(benchmark::State& state) {
    setup_gpu();
    for (auto _ : state) {
        gpu_write_gp0(0x02000000u | 0x204080u);
        gpu_write_gp0(xy(0, 0));
        gpu_write_gp0(xy(640, 480));
        benchmark::ClobberMemory();
    }
    report_rates(state, 640 * 480);
}
BENCHMARK(BM_FullScreenFill)->Unit(benchmark::kMicrosecond);

void BM_FullScreenFlatRect(benchmark::State& state) {
    setup_gpu();
    gpu_write_gp0(0xE4000000u | 639u | (479u << 10));
    for (auto _ : state) {
        gpu_write_gp0(0x60000000u | 0x204080u);
        gpu_write_gp0(xy(0, 0));
        gpu_write_gp0(xy(640, 480));
        benchmark::ClobberMemory();
    }
    report_rates(state, 640 * 480);
}
BENCHMARK(BM_FullScreenFlatRect)->Unit(benchmark::kMicrosecond);

}  // namespace

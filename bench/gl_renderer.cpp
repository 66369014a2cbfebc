// The OpenGL renderer on a recorded frame of GP0 commands (a backdrop fill,
// gouraud ground, textured models, sprites and lines): milliseconds per
// frame at 1x and 4x, with the render thread off and on, and at 4x in
// high-resolution window mode, where each frame also brings its window up to
// date as presentation does (the time column is the wall time of one frame,
// the GPU's work included: every frame ends with a read of one VRAM word).
// Beside it the software rasteriser's time for the same frame, and per GL
// frame: its time as a multiple of the software one, the CPU time of all the
// process's threads (a software OpenGL driver rasterises on its own), and
// what it asked of OpenGL (draw calls, state changes, uploads, read-backs)
// and the batches it drew.
// Needs a display (Xvfb) or SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/gl_bench_window.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_internal.h"
#include "runtime/gpu/gl/gl_renderer_session.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"

namespace {

using Tamarind::bench::xy;

// One frame as a game sends it: 320 x 240 in the lower left of VRAM, an
// 8-bit texture page at x 512 with its palette at row 480.
std::vector<uint32_t> recorded_frame() {
    uint32_t seed = 2024;
    std::vector<uint32_t> w = Tamarind::bench::gouraud_scene(seed, 300, 300, 220, 20, 3, 4, 18);
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const uint32_t clut = (480u << 6) << 16, page = (8u | (1u << 7)) << 16;
    for (int i = 0; i < 1500; ++i) {
        const int x = static_cast<int>(next() % 300), y = static_cast<int>(next() % 220);
        const int u = static_cast<int>(next() % 200), v = static_cast<int>(next() % 200);
        w.insert(w.end(), {0x24808080u, xy(x, y), clut | static_cast<uint32_t>(u | v << 8), xy(x + 12, y + 2),
                           page | static_cast<uint32_t>((u + 12) | v << 8), xy(x + 3, y + 14),
                           static_cast<uint32_t>(u | (v + 12) << 8)});
    }
    w.push_back(0xE1000000u | 8u | (1u << 7));
    for (int i = 0; i < 200; ++i) {
        const int x = static_cast<int>(next() % 300), y = static_cast<int>(next() % 220);
        w.insert(w.end(), {0x7C808080u, xy(x, y), clut | static_cast<uint32_t>(next() % 200)});
    }
    for (int i = 0; i < 50; ++i) {
        w.insert(w.end(), {0x40FFFFFFu, xy(static_cast<int>(next() % 320), static_cast<int>(next() % 240)),
                           xy(static_cast<int>(next() % 320), static_cast<int>(next() % 240))});
    }
    return w;
}

// The frame's texture page and palette.
void load_frame_textures() {
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 128; ++x) vram[y * 1024 + 512 + x] = static_cast<uint16_t>((x * 7 + y * 13) * 0x0101);
    }
    for (int i = 0; i < 256; ++i) vram[480 * 1024 + i] = static_cast<uint16_t>(0x0421 * (i & 31) | 1);
}

void start_software() {
    gr_set_backend(0);
    sw_renderer_set_scale(1);
    gpu_reset_state(1);
    load_frame_textures();
}

void BM_SwRecordedFrame(benchmark::State& state) {
    start_software();
    const std::vector<uint32_t> frame = recorded_frame();
    for (auto _ : state) {
        for (uint32_t word : frame) gpu_write_gp0(word);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SwRecordedFrame)->Unit(benchmark::kMillisecond);

// The software rasteriser's mean frame time over a third of a second, once
// a run: what the OpenGL frames are put beside.
double software_frame_ms() {
    static double ms = 0.0;
    if (ms > 0.0) return ms;
    start_software();
    const std::vector<uint32_t> frame = recorded_frame();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    int frames = 0;
    do {
        for (uint32_t word : frame) gpu_write_gp0(word);
        ++frames;
    } while (Clock::now() - t0 < std::chrono::milliseconds(333));
    ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / frames;
    return ms;
}

double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

using Window = Tamarind::bench::GlWindow;

void BM_GlRecordedFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const bool thread = state.range(1) != 0;
    const bool windows = state.range(2) != 0;
    const double software_ms = software_frame_ms();
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, windows ? "1" : nullptr);
    Window w;
    if (const char* why = Tamarind::bench::open_renderer_at(w.window, scale)) {
        state.SkipWithError(why);
        return;
    }
    load_frame_textures();
    gl_renderer_restage_vram_after_savestate();
    if (thread && !gl_renderer_render_thread_start(2)) {
        state.SkipWithError("no render thread");
        return;
    }
    const std::vector<uint32_t> frame = recorded_frame();
    uint16_t probe = 0;
    GlWorkCounts before{}, after{};
    gl_renderer_work_counts(&before);
    uint64_t reasons[8] = {}, textured0 = 0, flat0 = 0, textured1 = 0, flat1 = 0;
    gl_renderer_batch_counts(reasons, &textured0, &flat0, nullptr, nullptr);
    const double cpu0 = process_cpu_ms();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (uint32_t word : frame) gpu_write_gp0(word);
        if (windows) gl_renderer_hires_window(0, 320, nullptr, nullptr);
        gl_renderer_fbo_peek_deferred(0, 0, 1, 1, &probe);
        gl_renderer_render_thread_frame_boundary();
    }
    gl_renderer_sync_cpu();
    const double frames = static_cast<double>(state.iterations());
    const double wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.counters["x_software"] = wall_ms / frames / software_ms;
    state.counters["cpu_ms"] = (process_cpu_ms() - cpu0) / frames;
    gl_renderer_work_counts(&after);
    auto per_frame = [&](uint64_t GlWorkCounts::*field) {
        return static_cast<double>(after.*field - before.*field) / frames;
    };
    state.counters["draws"] = per_frame(&GlWorkCounts::draws);
    state.counters["states"] = per_frame(&GlWorkCounts::state_changes);
    state.counters["uploads"] = per_frame(&GlWorkCounts::uploads) + per_frame(&GlWorkCounts::buffer_uploads);
    state.counters["readbacks"] = per_frame(&GlWorkCounts::readbacks);
    gl_renderer_batch_counts(reasons, &textured1, &flat1, nullptr, nullptr);
    state.counters["tex_batches"] = static_cast<double>(textured1 - textured0) / frames;
    state.counters["flat_batches"] = static_cast<double>(flat1 - flat0) / frames;
    gl_renderer_render_thread_stop();
    gr_set_backend(0);
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, nullptr);
}

BENCHMARK(BM_GlRecordedFrame)
    ->ArgsProduct({{1, 4}, {0, 1}, {0}})
    ->Args({4, 0, 1})
    ->Args({4, 1, 1})
    ->ArgNames({"scale", "render_thread", "window"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The colour conversion of a whole-VRAM CPU upload (1024 x 512 words into
// RGBA8), as every upload of the queue does it for its rectangles.
void BM_UploadConversion(benchmark::State& state) {
    std::vector<uint16_t> words(1024 * 512);
    for (size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(i * 40503u);
    std::vector<uint8_t> out(words.size() * 4);
    for (auto _ : state) {
        Tamarind::gl::vram_words_to_rgba8(words.data(), static_cast<int>(words.size()), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(words.size()) * 2);
}
BENCHMARK(BM_UploadConversion)->Unit(benchmark::kMicrosecond);

}  // namespace

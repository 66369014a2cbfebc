// The host frame's own cost: one headless host frame per emulated frame
// (software backend, nothing presented), and frames presented per second
// through the game window at 1x and at the largest internal scale the
// software path takes, with pacing and vsync off. The window uses SDL's
// offscreen driver unless SDL_VIDEODRIVER names another.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/startup/start_flags.h"
#include "host/video/host_osd.h"
#include "host/video/sw_present.h"
#include "host/video/video_frontend.h"
#include "host/video/video_settings.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"

namespace {

uint32_t xy(int x, int y) { return (static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) << 16); }

void send(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) gpu_write_gp0(w);
}

// A 320 x 240 display at (0, 0) with a shaded triangle over a fill.
void guest_frame(int scale) {
    gr_set_backend(0);
    gpu_reset_state(1);
    gr_set_scale(scale);
    g_video_scale = scale;
    gpu_write_gp1(0x08000001u);
    gpu_write_gp1(0x06000000u | 0x260u | (0xC60u << 12));
    gpu_write_gp1(0x07000000u | 16u | (256u << 10));
    gpu_write_gp1(0x05000000u);
    gpu_write_gp1(0x03000000u);
    send({0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u});
    send({0x02102040u, xy(0, 0), xy(320, 240)});
    send({0x300000FFu, xy(40, 200), 0x0000FF00u, xy(160, 20), 0x00FF0000u, xy(280, 200)});
}

void reset_host() {
    host_frame_reset();
    present_cadence_reset();
    video_settings_reset();
    sw_present_reset();
    host_osd_reset();
}

void BM_HostFrameHeadless(benchmark::State& state) {
    reset_host();
    guest_frame(1);
    g_headless = 1;
    for (auto _ : state) sdl_vblank_present();
    g_headless = 0;
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HostFrameHeadless);

void BM_PresentedFrames(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    reset_host();
    g_video_vsync = 0;
    guest_frame(scale);
    HostVideoOptions options;
    options.window_width = 640;
    options.window_height = 480;
    options.hidden = true;
    std::string error;
    if (host_video_open(options, &error) != 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Uncapped: no pacer wait, so the rate is what presenting costs.
    g_frame_period_ms = 0;
    const uint64_t before = host_frame_presented_count();
    for (auto _ : state) sdl_vblank_present();
    const uint64_t presented = host_frame_presented_count() - before;
    host_video_close();
    reset_host();
    state.counters["presented_per_s"] =
        benchmark::Counter(static_cast<double>(presented), benchmark::Counter::kIsRate);
    state.counters["scale"] = scale;
}
BENCHMARK(BM_PresentedFrames)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

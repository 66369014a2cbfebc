// The OpenGL presenter: milliseconds per present of a 320 x 240 display area
// into a 1280 x 720 window at internal scale 1 and 4, with the post-effect
// chains off and on (bloom and FXAA). Every present follows a small fill
// inside the area, so none is skipped as unchanged; the time is the wall
// time of the present and its swap (swap interval 0). Needs a display
// (Xvfb) or SDL's offscreen driver. Also the cost of one internal-scale step.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdlib>

#include "runtime/core/switches.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_session.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"

namespace {

uint32_t xy(int x, int y) { return (static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) << 16); }

// Runs body with an OpenGL renderer made at this internal scale on a
// 1280 x 720 window, or marks the benchmark skipped.
template <typename Body>
void with_renderer(benchmark::State& state, int scale, Body&& body) {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no video");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !gl_renderer_init_context(window)) {
        state.SkipWithError("no OpenGL context");
    } else {
        gl_backend_get()->set_scale(scale);
        gl_renderer_shutdown();
        if (!gl_renderer_init_context(window)) {
            state.SkipWithError("no OpenGL context at this scale");
        } else {
            gr_set_backend(1);
            gpu_reset_state(1);
            gl_renderer_restage_vram_after_savestate();
            gl_renderer_set_swap_interval(0);
            const uint32_t words[] = {0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u,
                                      0x02402010u, xy(0, 0),      xy(320, 240)};
            for (uint32_t w : words) gpu_write_gp0(w);
            body();
            gr_set_backend(0);
        }
    }
    gl_backend_get()->set_scale(1);
    gl_renderer_shutdown();
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_GlPresent(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    const bool chains = state.range(1) != 0;
    with_renderer(state, scale, [&] {
        gl_renderer_set_post_aa(chains ? 1 : 0);
        gl_renderer_set_bloom(chains ? 1.0f : 0.0f);
        uint32_t colour = 0;
        for (auto _ : state) {
            colour = (colour + 0x010203u) & 0xFFFFFFu;
            for (uint32_t w : {0x02000000u | colour, xy(16, 16), xy(16, 16)}) gpu_write_gp0(w);
            gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        }
        gl_renderer_set_post_aa(0);
        gl_renderer_set_bloom(0.0f);
    });
}

// Milliseconds per live internal-scale step between 4x and 2x (dynamic
// resolution allocated at 4x), each step read back one pixel so that its GPU
// work is done inside the timing.
void BM_GlScaleStep(benchmark::State& state) {
    with_renderer(state, 4, [&] {
        if (gl_renderer_set_dynamic_resolution(1) != 4) {
            state.SkipWithError("no dynamic resolution at 4x");
            return;
        }
        uint8_t px[4];
        int w = 0, h = 0, n = 2;
        for (auto _ : state) {
            gl_renderer_step_internal_scale_now(n);
            gl_renderer_read_display_hires(0, 0, 1, 1, px, 1, &w, &h);
            n = 6 - n;
        }
        gl_renderer_set_dynamic_resolution(0);
    });
}

BENCHMARK(BM_GlScaleStep)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_GlPresent)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->ArgNames({"scale", "chains"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

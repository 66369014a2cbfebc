// One stereo pair on the OpenGL renderer: the machine checkpoint, two eyes
// that each draw a small scene into a 320 x 240 rectangle, the captures and
// the restores, then the publish; milliseconds per pair at 1x and 4x (wall
// time, the GPU's work included: every pair ends with a read of one VRAM
// word). Needs a display (Xvfb) or SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cpu_state.h"
#include "bench/gl_bench_window.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/render_stereo.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_session.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"

namespace {

using Tamarind::bench::xy;

// A backdrop and 200 gouraud triangles inside the eye's rectangle.
std::vector<uint32_t> eye_scene() {
    uint32_t seed = 77;
    return Tamarind::bench::gouraud_scene(seed, 200, 290, 210, 24, 4, 6, 22);
}

const std::vector<uint32_t>* g_scene = nullptr;

int draw_eye(CPUState*, void*, uint32_t) {
    for (uint32_t word : *g_scene) gpu_write_gp0(word);
    return 1;
}

using Window = Tamarind::bench::GlWindow;

void BM_StereoPair(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    psx_switch_set(PSX_SW_STEREO_SHED, "0");  // every pair is rendered
    Window w;
    if (const char* why = Tamarind::bench::open_renderer_at(w.window, scale)) {
        state.SkipWithError(why);
        return;
    }
    gl_renderer_restage_vram_after_savestate();
    render_pass_reset_session();
    const std::vector<uint32_t> scene = eye_scene();
    g_scene = &scene;
    CPUState cpu{};
    const RenderPassPlan plan{16, 1, 0, 0, 320, 240};
    uint16_t probe = 0;
    for (auto _ : state) {
        if (!psx_mod_render_stereo(&cpu, &plan, draw_eye, nullptr)) {
            state.SkipWithError("the pair was not published");
            break;
        }
        gl_renderer_fbo_peek(0, 0, 1, 1, &probe);
    }
    RenderStereoStats st{};
    render_stereo_get_stats(&st);
    state.counters["reuses"] = static_cast<double>(st.checkpoint_reuses);
    render_pass_reset_session();
    gr_set_backend(0);
    g_scene = nullptr;
    psx_switch_set(PSX_SW_STEREO_SHED, nullptr);
}

BENCHMARK(BM_StereoPair)->Arg(1)->Arg(4)->ArgName("scale")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

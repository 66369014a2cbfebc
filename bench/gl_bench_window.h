// What the OpenGL benchmarks share: a GP0 vertex word and a hidden window
// with an OpenGL context (under Xvfb, or SDL's offscreen driver without a
// display), shut down with the renderer.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_session.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"

namespace Tamarind::bench {

inline uint32_t xy(int x, int y) { return (static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) << 16); }

struct GlWindow {
    SDL_Window* window = nullptr;
    GlWindow() {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    }
    ~GlWindow() {
        gl_renderer_shutdown();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;
};

// A 320 x 240 drawing area at the origin cleared by a flat backdrop, then
// `count` gouraud triangles at pseudo-random places (seeded, so every run
// draws the same; the seed is left where the scene's draws took it) within
// x_range x y_range; (a, b) and (c, d) are the second and third corners'
// offsets from the first.
inline std::vector<uint32_t> gouraud_scene(uint32_t& seed, int count, int x_range, int y_range, int a, int b, int c,
                                           int d) {
    std::vector<uint32_t> w;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    w.insert(w.end(), {0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u, 0x02402010u, xy(0, 0), xy(320, 240)});
    for (int i = 0; i < count; ++i) {
        const int x = static_cast<int>(next() % static_cast<uint32_t>(x_range));
        const int y = static_cast<int>(next() % static_cast<uint32_t>(y_range));
        w.insert(w.end(), {0x30000000u | (next() & 0xFFFFFF), xy(x, y), next() & 0xFFFFFF, xy(x + a, y + b),
                           next() & 0xFFFFFF, xy(x + c, y + d)});
    }
    return w;
}

// The OpenGL renderer on the window at an internal scale, drawing for a
// freshly reset GPU: null when it runs, else why the benchmark is skipped.
inline const char* open_renderer_at(SDL_Window* window, int scale) {
    if (!window || !gl_renderer_init_context(window)) return "no OpenGL context";
    gl_backend_get()->set_scale(scale);
    gl_renderer_shutdown();
    if (!gl_renderer_init_context(window)) return "no OpenGL context at this scale";
    gr_set_backend(1);
    gpu_reset_state(1);
    return nullptr;
}

}  // namespace Tamarind::bench

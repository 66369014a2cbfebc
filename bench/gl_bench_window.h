// What the OpenGL benchmarks share: a GP0 vertex word and a hidden window
// with an OpenGL context (under Xvfb, or SDL's offscreen driver without a
// display), shut down with the renderer.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdlib>

#include "runtime/gpu/gl_renderer_session.h"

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

}  // namespace Tamarind::bench

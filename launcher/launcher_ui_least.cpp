// Smallest working form of the launcher's frame loop, until its screens
// exist: each frame draws the theme's background gradient, runs one step of
// the automation script and presents. It ends with 2 when the window closes,
// when the script ends or after DUD_SMOKE_FRAMES frames.
#include "launcher/launcher_script.h"
#include "launcher/launcher_services.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdint>
#include <cstdlib>

namespace {

float mix(float a, float b, float t) { return a + (b - a) * t; }

uint8_t unorm8(float v) {
    const float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

// Top and bottom in the background colour, the middle band in background2:
// one scissored clear for each run of rows of one 8-bit colour, which needs
// no shader and only a few clears.
void draw_background(const LauncherPlatform& p, const LauncherTheme& t) {
    const int w = p.pixel_width, h = p.pixel_height;
    if (w <= 0 || h <= 0) return;
    auto row_color = [&](int y, uint8_t out[3]) {
        const float f = h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0.0f;
        const float k = f < 0.5f ? f * 2.0f : (1.0f - f) * 2.0f;
        out[0] = unorm8(mix(t.background.r, t.background2.r, k));
        out[1] = unorm8(mix(t.background.g, t.background2.g, k));
        out[2] = unorm8(mix(t.background.b, t.background2.b, k));
    };
    glViewport(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    for (int y = 0; y < h;) {
        uint8_t c[3], next[3];
        row_color(y, c);
        int end = y + 1;
        for (; end < h; ++end) {
            row_color(end, next);
            if (next[0] != c[0] || next[1] != c[1] || next[2] != c[2]) break;
        }
        glScissor(0, y, w, end - y);
        glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        y = end;
    }
    glDisable(GL_SCISSOR_TEST);
}

long smoke_frames() {
    const char* v = std::getenv("DUD_SMOKE_FRAMES");
    if (!v || !v[0]) return 0;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return end != v && n > 0 ? n : 0;
}

}  // namespace

int launcher_backend_run(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme) {
    if (!platform || !platform->window) return 2;
    LauncherTheme fallback;
    if (!theme) theme = launcher_theme_for_game(&fallback, "psx");
    const long frame_limit = smoke_frames();
    long frames = 0;
    bool first = true;
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT ||
                (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
                 e.window.windowID == SDL_GetWindowID(platform->window)))
                platform->close_requested = 1;
        }
        if (platform->close_requested) return 2;
        launcher_platform_refresh_metrics(platform);
        draw_background(*platform, *theme);
        // The step runs before the swap, so a screenshot holds this frame.
        const int ended = launcher_debug_step(platform, model);
        launcher_platform_present(platform);
        if (first) {
            launcher_boot_timing_mark("rui:first_frame");
            first = false;
        }
        ++frames;
        if (ended) return 2;
        if (frame_limit > 0 && frames >= frame_limit) return 2;
    }
}

int launcher_run_window_with_script(const char* title, int logical_width, int logical_height, LauncherModel* model,
                                    const char* platform_key) {
    LauncherPlatform platform;
    if (!launcher_platform_open(&platform, title, logical_width, logical_height)) return -1;
    LauncherTheme theme;
    launcher_theme_for_game(&theme, platform_key);
    launcher_debug_init();
    const int result = launcher_backend_run(&platform, model, &theme);
    launcher_debug_shutdown();
    launcher_input_shutdown();
    launcher_platform_close(&platform);
    return result;
}

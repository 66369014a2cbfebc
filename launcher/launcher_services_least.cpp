// Smallest working form of the launcher services the start-up calls and of
// the launcher theme the in-game menus draw with: the boot timing marks work
// as specified, and since no launcher window exists yet, every launcher run
// answers "no window" so the start goes on directly.
#include "launcher/launcher_services.h"
#include "runtime/core/switches.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

bool boot_timing_on() {
    const char* v = psx_switch(PSX_SW_LAUNCHER_BOOT_TIMING);
    if (!v || !v[0]) v = std::getenv("DUD_BOOT_TIMING");
    return v && v[0] && v[0] != '0';
}

}  // namespace

void launcher_boot_timing_mark(const char* stage) {
    using clock = std::chrono::steady_clock;
    static const bool on = boot_timing_on();
    static clock::time_point first;
    static clock::time_point previous;
    static bool started = false;
    if (!on) return;
    const clock::time_point now = clock::now();
    if (!started) {
        first = previous = now;
        started = true;
    }
    const double since_previous = std::chrono::duration<double, std::milli>(now - previous).count();
    const double since_first = std::chrono::duration<double, std::milli>(now - first).count();
    previous = now;
    std::fprintf(stderr, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", since_previous, since_first,
                 stage && stage[0] ? stage : "?");
    std::fflush(stderr);
}

namespace {
LauncherWindowFn s_test_window = nullptr;
}

void launcher_set_window_for_test(LauncherWindowFn window) { s_test_window = window; }

int recomp_launcher_run_window(const char* title, void* settings, void* game_info, const char* folder,
                               const char* disc, char* out, size_t out_size) {
    if (out && out_size) out[0] = '\0';
    if (s_test_window) return s_test_window(title, settings, game_info, folder, disc, out, out_size);
    return 2;
}

void recomp_launcher_set_preserve_sdl(bool) {}

// ---- The launcher theme ----
// The PlayStation palette for keys that begin "ps" and the default palette
// for the rest; the game's colour overrides (theme_game.ini) are not read
// yet.

#include "launcher/launcher_theme.h"

namespace {

constexpr DudColor kGood{0.275f, 0.890f, 0.608f, 1.0f};
constexpr DudColor kWarn{0.961f, 0.698f, 0.235f, 1.0f};
constexpr DudColor kFocusRing{0.220f, 0.882f, 0.902f, 1.0f};

void playstation_palette(LauncherTheme& t) {
    t.background = {0.039f, 0.047f, 0.078f, 1.0f};
    t.background2 = {0.063f, 0.078f, 0.122f, 1.0f};
    t.panel = {0.071f, 0.094f, 0.149f, 1.0f};
    t.panel_hovered = {0.110f, 0.153f, 0.251f, 1.0f};
    t.control = {0.086f, 0.114f, 0.180f, 1.0f};
    t.control_hovered = {0.129f, 0.176f, 0.271f, 1.0f};
    t.border = {0.157f, 0.196f, 0.282f, 1.0f};
    t.accent = {0.180f, 0.490f, 1.000f, 1.0f};
    t.accent_dim = {0.102f, 0.353f, 0.839f, 1.0f};
    t.accent_text = {1.0f, 1.0f, 1.0f, 1.0f};
    t.accent2 = {0.180f, 0.490f, 1.000f, 1.0f};
    t.text = {0.910f, 0.925f, 0.961f, 1.0f};
    t.text_muted = {0.494f, 0.541f, 0.639f, 1.0f};
}

void default_palette(LauncherTheme& t) {
    t.background = {0.039f, 0.051f, 0.086f, 1.0f};
    t.background2 = {0.071f, 0.090f, 0.145f, 1.0f};
    t.panel = {0.078f, 0.102f, 0.157f, 1.0f};
    t.panel_hovered = {0.125f, 0.165f, 0.243f, 1.0f};
    t.control = {0.106f, 0.137f, 0.208f, 1.0f};
    t.control_hovered = {0.145f, 0.188f, 0.278f, 1.0f};
    t.border = {0.169f, 0.208f, 0.314f, 1.0f};
    t.accent = {0.604f, 0.361f, 1.000f, 1.0f};
    t.accent_dim = {0.431f, 0.247f, 0.812f, 1.0f};
    t.accent_text = {1.0f, 1.0f, 1.0f, 1.0f};
    t.accent2 = {0.604f, 0.361f, 1.000f, 1.0f};
    t.text = {0.925f, 0.933f, 0.965f, 1.0f};
    t.text_muted = {0.529f, 0.565f, 0.659f, 1.0f};
}

bool begins_ps(const char* key) {
    return key && (key[0] == 'p' || key[0] == 'P') && (key[1] == 's' || key[1] == 'S');
}

}  // namespace

LauncherTheme* launcher_theme_for_game(LauncherTheme* out, const char* platform_key) {
    if (!out) return out;
    LauncherTheme t{};
    const bool ps = begins_ps(platform_key);
    if (ps) playstation_palette(t);
    else default_palette(t);
    t.good = kGood;
    t.warn = kWarn;
    t.focus_ring = kFocusRing;
    t.scanline = {0.0f, 0.0f, 0.0f, 0.18f};
    t.space_xs = 4;
    t.space_sm = 8;
    t.space_md = 16;
    t.space_lg = 24;
    t.radius = 6;
    t.radius_window = 14;
    t.row_height = 44;
    t.font_size = 18;
    t.spare_size_a = 34;
    t.spare_size_b = 13;
    t.focus_ring_width = 2.5f;
    t.background_style = 0;
    t.background_scanlines = ps ? 0 : 1;
    *out = t;
    return out;
}

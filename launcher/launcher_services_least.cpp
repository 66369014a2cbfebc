// Smallest working form of the launcher services the start-up calls: the boot timing marks work
// as specified, and since no launcher window exists yet, every launcher run
// answers "no window" so the start goes on directly.
#include "launcher/launcher_services.h"
#include "launcher/launcher_pickers.h"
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
    if (launcher_file_picker_selftest()) return 2;
    if (s_test_window) return s_test_window(title, settings, game_info, folder, disc, out, out_size);
    return 2;
}

void recomp_launcher_set_preserve_sdl(bool) {}


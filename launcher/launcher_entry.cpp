#include "launcher/launcher_entry.h"

#include "launcher/launcher_assets.h"
#include "launcher/launcher_handover.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_panels.h"
#include "launcher/launcher_pickers.h"
#include "launcher/launcher_platform.h"
#include "launcher/launcher_script.h"
#include "launcher/launcher_setup_files.h"
#include "launcher/launcher_start_from.h"
#include "launcher/launcher_theme.h"
#include "platform/atomic_file.h"
#include "runtime/core/switches.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

char g_relaunch_exe[512];
char g_game_version[128];
LauncherWindowFn g_test_window = nullptr;
LauncherWindowOps g_ops{};

bool boot_timing_on() {
    const char* v = psx_switch(PSX_SW_LAUNCHER_BOOT_TIMING);
    if (!v || !v[0]) v = std::getenv("DUD_BOOT_TIMING");
    return v && v[0] && v[0] != '0';
}

// ---- launcher-window.ini ----

constexpr int kDefaultWidth = 1100;
constexpr int kDefaultHeight = 880;

std::string size_file_path(const RecompLauncherCGameInfo* g) {
    if (!g || !g->config_path || !g->config_path[0]) return {};
    const char* c = g->config_path;
    const char* sep = nullptr;
    for (const char* p = c; *p; ++p) {
        if (*p == '/' || *p == '\\') sep = p;
    }
    const size_t folder = sep ? static_cast<size_t>(sep - c) + 1 : 0;
    if (folder + 21 > 1024) return {};
    return std::string(c, folder) + "launcher-window.ini";
}

void read_size_file(const std::string& path, int* width, int* height) {
    std::string text;
    if (!path.empty()) {
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char block[4096];
            size_t n = 0;
            while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
            std::fclose(f);
        }
    }
    launcher_window_size_from_text(text.c_str(), width, height);
}

bool dimension_ok(int v) { return v >= 200 && v <= 16384; }

void write_size_file(const std::string& path, int width, int height) {
    if (path.empty() || !dimension_ok(width) || !dimension_ok(height)) return;
    char text[160];
    std::snprintf(text, sizeof text, "# Launcher dimensions in logical UI units.\nlogical_width=%d\nlogical_height=%d\n",
                  width, height);
    const std::string_view parts[] = {text};
    Tamarind::platform::atomic_replace_file(path, parts, nullptr);  // a failed write is not worth a word
}

// ---- Netplay hand-off ----

void write_status(const std::string& record, bool ok, const std::string& why) {
    std::string json;
    if (ok) {
        json = "{\"ok\":true}\n";
    } else {
        json = "{\"ok\":false,\"why\":\"";
        for (const char c : why) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u < 32) json += ' ';
            else if (c == '"' || c == '\\') json += '\\', json += c;
            else json += c;
        }
        json += "\"}\n";
    }
    const std::string_view parts[] = {json};
    Tamarind::platform::atomic_replace_file(record + ".status", parts, nullptr);
}

int netplay_handoff(const char* value, RecompLauncherCSettings* settings, const RecompLauncherCGameInfo* g,
                    const char* default_path, char* out, size_t out_size) {
    char record[1024];
    safe_copy(record, sizeof record, value);
    setenv("RECOMP_NETPLAY_LAUNCH", "", 1);  // a later start must not repeat the hand-off

    std::string why;
    RecompLauncherCNetplayLaunch launch{};
    const RecompLauncherCNetplayCallbacks* n = g ? g->netplay : nullptr;
    char buffer_why[512];
    if (!n || !n->parse_launch || !n->take_launch) {
        why = "this build of the game cannot start a match it did not negotiate itself; update the game";
    } else {
        FILE* f = std::fopen(record, "rb");
        std::string text;
        if (!f) {
            why = std::string("cannot read the launch record ") + record;
        } else {
            long size = -1;
            if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
            if (size < 1 || size > 4 * 1024 * 1024) {
                why = std::string("the launch record ") + record + " is empty or too large";
            } else {
                std::rewind(f);
                text.resize(static_cast<size_t>(size));
                if (std::fread(text.data(), 1, text.size(), f) != text.size()) {
                    why = std::string("cannot read the launch record ") + record;
                }
            }
            std::fclose(f);
        }
        if (why.empty()) {
            buffer_why[0] = '\0';
            if (n->parse_launch(n->user, text.c_str(), buffer_why, sizeof buffer_why) != 0) {
                buffer_why[sizeof buffer_why - 1] = '\0';
                why = buffer_why[0] ? buffer_why : "the game refused the launch record";
            }
        }
        if (why.empty()) {
            if (!n->take_launch(n->user, &launch) || !launch.active) {
                const char* last = n->last_error ? n->last_error(n->user) : nullptr;
                why = std::string("the game could not settle the match") + (last && last[0] ? ": " : "") +
                      (last && last[0] ? last : "");
            }
        }
        const RecompLauncherCModProvider* mods = g->mod_provider;
        if (why.empty() && mods && mods->commit_netplay &&
            !mods->commit_netplay(mods->user, default_path ? default_path : "")) {
            why = "the game's mods could not be cleared for the match";
        }
    }
    if (!why.empty()) {
        std::fprintf(stderr, "netplay handoff: %s\n", why.c_str());
        write_status(record, false, why);
        return 1;
    }
    if (n->launched) n->launched(n->user);
    if (settings) settings->netplay_launch = launch;
    if (out && out_size) safe_copy(out, out_size, default_path ? default_path : "");
    std::fprintf(stderr, "netplay handoff: %s -> session %u, slot %d\n", record, launch.session, launch.slot);
    write_status(record, true, {});
    return 0;
}

void take_start_entries(void* user, const LauncherStartEntry* rows, int count, const LauncherStartSummary*) {
    launcher_model_set_start_entries(static_cast<LauncherModel*>(user), rows, count, nullptr);
}

// The start-from choice when the launcher closes; netplay matches always
// start from power-on.
void hand_over_start(LauncherModel& m, int end, const RecompLauncherCSettings* committed) {
    if (!launcher_model_start_from_available(&m)) return;
    launcher_model_start_sync(&m);
    PsxStartChoice choice{PSX_START_POWER_ON, -1, nullptr};
    int slot = -1;
    const char* path = nullptr;
    const int kind = launcher_model_start_handover(&m, &slot, &path);
    if (kind == 1) choice = {PSX_START_SLOT, slot, nullptr};
    else if (kind == 2) choice = {PSX_START_REPLAY, -1, path};
    const int netplay = committed && committed->netplay_launch.active ? 1 : 0;
    psx_start_from_on_close(1, end, netplay, &choice);
}

int run_with_window(const char* title, RecompLauncherCSettings* settings, const RecompLauncherCGameInfo* g,
                    const char* assets_folder, const char* default_path, char* out, size_t out_size) {
    launcher_boot_timing_mark("rui:run_window:enter");
    const std::string size_file = size_file_path(g);
    int width = 0, height = 0;
    read_size_file(size_file, &width, &height);

    LauncherPlatform platform{};
    const auto open = g_ops.open ? g_ops.open : launcher_platform_open;
    if (!open(&platform, title ? title : "Launcher", width, height)) return 2;

    // The model is large (a few hundred KiB): the heap, not the stack.
    auto model = std::make_unique<LauncherModel>();
    LauncherModel& m = *model;
    if (g) {
        if (!g_ops.open) launcher_platform_set_icon(&platform, g->icon_path);
        launcher_model_init(&m, settings, g, default_path);
        m.snes_platform = lm_streq_ci(g->platform_name, "SUPER NINTENDO");
    } else {
        launcher_model_init(&m, settings, nullptr, default_path);
    }
    if (launcher_model_start_from_available(&m)) {
        psx_start_from_load_into(1, launcher_program_folder(), nullptr, take_start_entries, &m);
    }
    launcher_boot_timing_mark("rui:model+binds_ready");

    if (!launcher_theme_game_overrides_loaded() && assets_folder) {
        char assets[4096];
        if (launcher_assets_dir_resolve(assets_folder, assets, sizeof assets)) {
            char theme_file[4200];
            const int n = std::snprintf(theme_file, sizeof theme_file, "%s/theme_game.ini", assets);
            if (n > 0 && static_cast<size_t>(n) < sizeof theme_file) launcher_theme_load_game_overrides(theme_file);
        }
    }
    LauncherTheme theme;
    launcher_theme_for_game(&theme, g ? g->platform_key : nullptr);

    launcher_backend_set_assets_directory(assets_folder);
    int ui = 2;
    if (g_ops.run) {
        ui = g_ops.run(&platform, &m, &theme);
    } else {
        // The automation script (DUD_SCRIPT) drives the frame loop when set.
        launcher_debug_init();
        ui = launcher_backend_run(&platform, &m, &theme);
        launcher_debug_shutdown();
        launcher_input_shutdown();
    }
    launcher_backend_set_assets_directory(nullptr);

    write_size_file(size_file, platform.logical_width, platform.logical_height);
    const auto close = g_ops.close ? g_ops.close : launcher_platform_close;
    close(&platform);
    launcher_boot_timing_mark("rui:platform_closed");

    if (m.regional_handoff) return 4;
    launcher_model_commit(&m, settings);

    if (ui == 1 || ui == 3) {
        hand_over_start(m, ui == 1 ? PSX_LAUNCHER_END_PLAY : PSX_LAUNCHER_END_RELAUNCH, settings);
        if (out && out_size) {
            const char* chosen = launcher_model_effective_rom_path(&m);
            safe_copy(out, out_size, chosen[0] ? chosen : (default_path ? default_path : ""));
        }
        if (ui == 1) return 0;
        if (m.relaunch_path[0]) safe_copy(g_relaunch_exe, sizeof g_relaunch_exe, m.relaunch_path);
        return 3;
    }
    if (settings) std::memset(&settings->netplay_launch, 0, sizeof settings->netplay_launch);
    hand_over_start(m, PSX_LAUNCHER_END_OTHER, settings);
    return 1;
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

void launcher_set_window_for_test(LauncherWindowFn window) { g_test_window = window; }

void launcher_entry_set_window_ops(const LauncherWindowOps* ops) { g_ops = ops ? *ops : LauncherWindowOps{}; }

int recomp_launcher_run_window(const char* title, void* settings, void* game_info, const char* folder,
                               const char* default_path, char* out, size_t out_size) {
    g_relaunch_exe[0] = '\0';
    if (launcher_file_picker_selftest()) return 2;
    if (g_test_window) return g_test_window(title, settings, game_info, folder, default_path, out, out_size);
    auto* s = static_cast<RecompLauncherCSettings*>(settings);
    const auto* g = static_cast<const RecompLauncherCGameInfo*>(game_info);
    const char* record = std::getenv("RECOMP_NETPLAY_LAUNCH");
    if (record && record[0]) return netplay_handoff(record, s, g, default_path, out, out_size);
    return run_with_window(title, s, g, folder, default_path, out, out_size);
}

void recomp_launcher_set_preserve_sdl(bool preserve) { launcher_platform_set_quit_sdl(!preserve); }

extern "C" {

int recomp_launcher_relaunch_exe(char* buffer, size_t size) {
    if (!buffer || !size || !g_relaunch_exe[0]) return 0;
    safe_copy(buffer, size, g_relaunch_exe);
    return 1;
}

void recomp_launcher_set_window_hidden(bool hidden) { launcher_platform_set_hidden_window(hidden); }

int recomp_launcher_parse_cli_args(int* argc, char** argv) {
    if (!argc || !argv || *argc <= 0) return 0;
    for (int i = 1; i < *argc; ++i) {
        if (!argv[i]) return 0;
    }
    int choice = 0, kept = 1, i = 1;
    for (; i < *argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--") == 0) break;
        if (std::strcmp(a, "--no-launcher") == 0 || std::strcmp(a, "--skip-launcher") == 0) choice = 2;
        else if (std::strcmp(a, "--launcher") == 0) choice = 1;
        else argv[kept++] = argv[i];
    }
    for (; i < *argc; ++i) argv[kept++] = argv[i];
    argv[kept] = nullptr;
    *argc = kept;
    return choice;
}

int recomp_launcher_cli_should_skip(int cli_choice, int host_prefers_skip) {
    return cli_choice == 2 || (host_prefers_skip && cli_choice != 1);
}

void recomp_launcher_set_game_version(const char* text) { safe_copy(g_game_version, sizeof g_game_version, text); }

const char* recomp_launcher_get_game_version(void) { return g_game_version; }

void launcher_window_size_from_text(const char* text, int* width, int* height) {
    int w = -1, h = -1;
    // Lines are taken 255 bytes at a time, as a line reader with a 256-byte
    // buffer sees them: a longer line counts as several.
    for (const char* p = text ? text : ""; *p;) {
        char line[256];
        size_t n = 0;
        while (p[n] && n < sizeof line - 1) {
            line[n] = p[n];
            if (p[n++] == '\n') break;
        }
        line[n] = '\0';
        p += n;
        if (std::strncmp(line, "logical_width=", 14) == 0) w = launcher_window_dimension(line + 14);
        else if (std::strncmp(line, "logical_height=", 15) == 0) h = launcher_window_dimension(line + 15);
    }
    if (w < 0 || h < 0) w = kDefaultWidth, h = kDefaultHeight;
    if (width) *width = w;
    if (height) *height = h;
}

int launcher_window_dimension(const char* text) {
    if (!text) return -1;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < 200 || v > 16384) return -1;
    for (; *end; ++end) {
        if (*end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') return -1;
    }
    return static_cast<int>(v);
}

}  // extern "C"

#include "launcher/ui/entry.h"

#include "launcher/controls/binds.h"

#include "launcher/model/assets.h"
#include "launcher/controls/ini_kv.h"
#include "launcher/saves/card_manager.h"
#include "launcher/model/handover.h"
#include "launcher/model/model.h"
#include "launcher/model/model_wiring.h"
#include "launcher/ui/panels.h"
#include "launcher/ui/pickers.h"
#include "launcher/ui/platform.h"
#include "launcher/ui/script.h"
#include "launcher/model/setup_files.h"
#include "launcher/model/start_from.h"
#include "launcher/ui/theme.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "runtime/core/switches.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

char g_relaunch_exe[RECOMP_LAUNCHER_PATH_BYTES];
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
    return std::string(c, folder) + "launcher-window.ini";
}

// A file of a few lines: one past the text limit is taken as missing rather
// than read whole into memory.
std::string read_text_file(const std::string& path) {
    std::string text;
    if (path.empty() || !Tamarind::platform::read_regular_file(path, text, nullptr, Tamarind::platform::kTextFileLimit))
        text.clear();
    return text;
}

void read_size_file(const std::string& path, int* width, int* height) {
    launcher_window_size_from_text(path.empty() ? "" : read_text_file(path).c_str(), width, height);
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
    const std::string record = value ? value : "";
    setenv("RECOMP_NETPLAY_LAUNCH", "", 1);  // a later start must not repeat the hand-off

    std::string why;
    RecompLauncherCNetplayLaunch launch{};
    const RecompLauncherCNetplayCallbacks* n = g ? g->netplay : nullptr;
    char buffer_why[512];
    if (!n || !n->parse_launch || !n->take_launch) {
        why = "this build of the game cannot start a match it did not negotiate itself; update the game";
    } else {
        FILE* f = lm_open_for_reading(record.c_str());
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
        // A failed hand-off is a "no play" like leaving the launcher: no
        // match stays armed in the host's record.
        if (settings) std::memset(&settings->netplay_launch, 0, sizeof settings->netplay_launch);
        std::fprintf(stderr, "netplay handoff: %s\n", why.c_str());
        write_status(record, false, why);
        return 1;
    }
    if (n->launched) n->launched(n->user);
    if (settings) settings->netplay_launch = launch;
    if (out && out_size) safe_copy(out, out_size, default_path ? default_path : "");
    std::fprintf(stderr, "netplay handoff: %s -> session %u, slot %d\n", record.c_str(), launch.session, launch.slot);
    write_status(record, true, {});
    return 0;
}

// ---- config.ini bridge (SUPER NINTENDO family only) ----

enum BridgeKind { B_INT, B_SWITCH, B_OUTPUT, B_ASPECT, B_VSYNC, B_TEXT };
enum BridgeGate { G_NONE, G_SHADERS, G_ASPECT, G_FRAME_BLEND, G_VSYNC, G_RENDERER, G_MSU1, G_RUN_AHEAD, G_REWIND };

struct BridgeEntry {
    const char* section;
    const char* key;
    BridgeKind kind;
    size_t offset;
    size_t size;  // texts: their field's width
    int lo, hi;
    BridgeGate gate;
};

#define FIELD(f) offsetof(RecompLauncherCSettings, f), sizeof(RecompLauncherCSettings::f)
#define FIELD_AT(f, i) offsetof(RecompLauncherCSettings, f) + (i) * sizeof(RecompLauncherCSettings::f[0]), \
                       sizeof(RecompLauncherCSettings::f[0])

const BridgeEntry kSettings[] = {
    {"Graphics", "WindowScale", B_INT, FIELD(window_scale), 1, 8, G_NONE},
    {"Graphics", "Fullscreen", B_INT, FIELD(fullscreen), 0, 2, G_NONE},
    {"Graphics", "IgnoreAspectRatio", B_SWITCH, FIELD(ignore_aspect), 0, 1, G_NONE},
    {"Graphics", "LinearFiltering", B_SWITCH, FIELD(linear_filter), 0, 1, G_NONE},
    {"Graphics", "OutputMethod", B_OUTPUT, FIELD(output_method), 0, 2, G_NONE},
    {"Graphics", "Shader", B_TEXT, FIELD(shader_path), 0, 0, G_SHADERS},
    {"Graphics", "DisplayAspect", B_ASPECT, FIELD(display_aspect), 0, 2, G_ASPECT},
    {"Graphics", "FrameBlend", B_SWITCH, FIELD(frame_blend), 0, 1, G_FRAME_BLEND},
    {"Graphics", "VSync", B_VSYNC, FIELD(vsync), 1, 3, G_VSYNC},
    {"Graphics", "Renderer", B_TEXT, FIELD(renderer_name), 0, 0, G_RENDERER},
    {"Sound", "EnableAudio", B_SWITCH, FIELD(audio_enabled), 0, 1, G_NONE},
    {"Sound", "AudioFreq", B_INT, FIELD(audio_rate), 8000, 96000, G_NONE},
    {"Sound", "Volume", B_INT, FIELD(volume), 0, 100, G_NONE},
    {"Sound", "Msu1Enabled", B_SWITCH, FIELD(msu1_enabled), 0, 1, G_MSU1},
    {"Sound", "Msu1Dir", B_TEXT, FIELD(msu1_folder), 0, 0, G_MSU1},
    {"General", "SkipLauncher", B_SWITCH, FIELD(skip_launcher), 0, 1, G_NONE},
    {"General", "RunAhead", B_INT, FIELD(run_ahead), 0, 4, G_RUN_AHEAD},
    {"Rewind", "Enabled", B_SWITCH, FIELD(rewind_enabled), 0, 1, G_REWIND},
    {"Rewind", "Depth", B_INT, FIELD(rewind_depth), 1, 600, G_REWIND},
    {"Rewind", "Interval", B_INT, FIELD(rewind_interval), 1, 60, G_REWIND},
    {"Controller", "SourceP1", B_INT, FIELD_AT(input_source, 0), 0, 2, G_NONE},
    {"Controller", "SourceP2", B_INT, FIELD_AT(input_source, 1), 0, 2, G_NONE},
    {"GamepadMap", "Deadzone", B_INT, FIELD_AT(deadzone, 0), 0, 100, G_NONE},
    {"GamepadMap", "DeadzoneP2", B_INT, FIELD_AT(deadzone, 1), 0, 100, G_NONE},
    {"Controller", "GuidP1", B_TEXT, FIELD_AT(gamepad_guid, 0), 0, 0, G_NONE},
    {"Controller", "GuidP2", B_TEXT, FIELD_AT(gamepad_guid, 1), 0, 0, G_NONE},
};

#undef FIELD
#undef FIELD_AT

bool gate_open(const RecompLauncherCGameInfo& g, BridgeGate gate) {
    switch (gate) {
    case G_NONE: return true;
    case G_SHADERS: return g.shaders_offered != 0;
    case G_ASPECT: return g.aspect_mask != 0 || (g.aspect_list && g.aspect_count > 0);
    case G_FRAME_BLEND: return g.frame_blend_offered != 0;
    case G_VSYNC: return g.vsync_offered != 0;
    case G_RENDERER: return g.renderer_offered != 0;
    case G_MSU1: return g.msu1_offered != 0;
    case G_RUN_AHEAD: return g.run_ahead_offered != 0;
    case G_REWIND: return g.rewind_offered != 0;
    }
    return false;
}

int32_t* int_at(RecompLauncherCSettings* s, const BridgeEntry& e) {
    return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(s) + e.offset);
}
const int32_t* int_at(const RecompLauncherCSettings* s, const BridgeEntry& e) {
    return reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(s) + e.offset);
}
char* text_at(RecompLauncherCSettings* s, const BridgeEntry& e) { return reinterpret_cast<char*>(s) + e.offset; }
const char* text_at(const RecompLauncherCSettings* s, const BridgeEntry& e) {
    return reinterpret_cast<const char*>(s) + e.offset;
}

std::string trimmed(std::string_view v) {
    size_t a = 0, b = v.size();
    while (a < b && (v[a] == ' ' || v[a] == '\t' || v[a] == '\r')) ++a;
    while (b > a && (v[b - 1] == ' ' || v[b - 1] == '\t' || v[b - 1] == '\r')) --b;
    return std::string(v.substr(a, b - a));
}

bool parse_int(const std::string& t, long* out) {
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (end == t.c_str() || *end || errno == ERANGE) return false;
    *out = v;
    return true;
}

// One value into the record; false leaves the field as it was.
bool apply_value(RecompLauncherCSettings* s, const BridgeEntry& e, const std::string& raw) {
    if (e.kind == B_TEXT) {
        if (raw.size() >= e.size) return false;
        safe_copy(text_at(s, e), e.size, raw.c_str());
        return true;
    }
    std::string v = trimmed(raw.substr(0, raw.find_first_of("#;")));
    long n = 0;
    switch (e.kind) {
    case B_SWITCH:
        if (lm_streq_ci(v.c_str(), "true")) n = 1;
        else if (lm_streq_ci(v.c_str(), "false")) n = 0;
        else if (!parse_int(v, &n)) return false;
        *int_at(s, e) = n != 0 ? 1 : 0;
        return true;
    case B_INT:
        if (!parse_int(v, &n) || n < e.lo || n > e.hi) return false;
        *int_at(s, e) = static_cast<int32_t>(n);
        return true;
    case B_OUTPUT: {
        static const char* const names[] = {"SDL", "SDL-Software", "OpenGL"};
        for (int i = 0; i < 3; ++i) {
            if (lm_streq_ci(v.c_str(), names[i])) return *int_at(s, e) = i, true;
        }
        return false;
    }
    case B_ASPECT: {
        static const char* const names[3][3] = {{"4:3", "CRT", "0"}, {"8:7", "SquarePixels", "1"},
                                                {"1:1", "SquareFrame", "2"}};
        for (int i = 0; i < 3; ++i) {
            for (const char* name : names[i]) {
                if (lm_streq_ci(v.c_str(), name)) return *int_at(s, e) = i, true;
            }
        }
        return false;
    }
    case B_VSYNC:
        if (v == "1" || lm_streq_ci(v.c_str(), "true")) n = 1;
        else if (v == "0" || lm_streq_ci(v.c_str(), "false")) n = 2;
        else if (lm_streq_ci(v.c_str(), "adaptive")) n = 3;
        else return false;
        *int_at(s, e) = static_cast<int32_t>(n);
        return true;
    case B_TEXT: break;
    }
    return false;
}

std::string config_file(const RecompLauncherCGameInfo* g) {
    return g->config_path && g->config_path[0] ? g->config_path : "config.ini";
}

// The value as the writer puts it; empty when it is not written.
std::string written_value(const RecompLauncherCSettings* s, const BridgeEntry& e) {
    if (e.kind == B_TEXT) {
        const char* t = text_at(s, e);
        const std::string text(t, strnlen(t, e.size));
        return text.find_first_of("\r\n") == std::string::npos ? text : std::string("\n");
    }
    const int32_t v = *int_at(s, e);
    switch (e.kind) {
    case B_OUTPUT: return v == 1 ? "SDL-Software" : v == 2 ? "OpenGL" : v == 0 ? "SDL" : "\n";
    case B_ASPECT: return v == 1 ? "8:7" : v == 2 ? "1:1" : v == 0 ? "4:3" : "\n";
    case B_VSYNC: return v == 2 ? "0" : v == 3 ? "adaptive" : "1";
    default: return v >= e.lo && v <= e.hi ? std::to_string(v) : std::string("\n");
    }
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
        // The bridge reads into a copy: the host's record changes only at commit.
        std::unique_ptr<RecompLauncherCSettings> start;
        if (settings) {
            start = std::make_unique<RecompLauncherCSettings>(*settings);
            if (!g->resume_mode) launcher_settings_load(g, start.get());
        }
        launcher_model_init(&m, start.get(), g, default_path);
        m.snes_platform = lm_streq_ci(g->platform_name, "SUPER NINTENDO");
    } else {
        launcher_model_init(&m, settings, nullptr, default_path);
    }
    // The binding stores load before the first frame; their labels feed the
    // controls pages, and config.ini's assist keys land in the settings.
    launcher_binds_load(&m, g ? g->config_path : nullptr, g ? g->keybinds_path : nullptr);
    const auto before = std::make_unique<RecompLauncherCSettings>(m.settings);
    // The scan's summary comes with its rows: the counts of what is not
    // listed and whether this build's own states could be told apart.
    const char* start_from = g && g->start_from_folder && g->start_from_folder[0] ? g->start_from_folder : nullptr;
    psx_start_from_load(&m, launcher_program_folder(), start_from);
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
        card_manager_ui::install_hooks();
        ui = launcher_backend_run(&platform, &m, &theme);
        launcher_debug_shutdown();
        // The game finds each gamepad player's pad in input.ini.
        if (ui == 1 || ui == 3) {
            LauncherPad pads[LAUNCHER_MAX_PADS];
            const int count = launcher_input_poll(pads, LAUNCHER_MAX_PADS, false);
            launcher_binds_prepare_psx_launch(&m, pads, count);
        }
        launcher_input_shutdown();
    }
    launcher_backend_set_assets_directory(nullptr);

    // A size the script set, or one measured at a scale forced for this start
    // (at 2, a 1280-pixel window is 640 units), is not the player's.
    if (!launcher_debug_resized() && !launcher_platform_scale_forced())
        write_size_file(size_file, platform.logical_width, platform.logical_height);
    const auto close = g_ops.close ? g_ops.close : launcher_platform_close;
    close(&platform);
    launcher_boot_timing_mark("rui:platform_closed");

    if (m.regional_handoff) return 4;
    launcher_model_commit(&m, settings);
    if (settings) launcher_settings_save(g, settings, before.get());

    if (ui == 1 || ui == 3) {
        // A start-from choice never reaches a netplay match or a relaunch.
        launcher_model_start_from_on_close(&m, ui == 1 ? PSX_LAUNCHER_END_PLAY : PSX_LAUNCHER_END_RELAUNCH);
        if (out && out_size) {
            const char* chosen = launcher_model_effective_rom_path(&m);
            safe_copy(out, out_size, chosen[0] ? chosen : (default_path ? default_path : ""));
        }
        if (ui == 1) return 0;
        if (m.relaunch_path[0]) safe_copy(g_relaunch_exe, sizeof g_relaunch_exe, m.relaunch_path);
        return 3;
    }
    if (settings) std::memset(&settings->netplay_launch, 0, sizeof settings->netplay_launch);
    launcher_model_start_from_on_close(&m, PSX_LAUNCHER_END_OTHER);
    // A disc the player chose and the check accepted is handed back on close
    // as well: it is remembered though the game was not played.
    if (out && out_size) {
        const bool chosen = m.rom_chosen && m.rom_path[0] && (!default_path || std::strcmp(m.rom_path, default_path) != 0);
        const bool accepted = m.disc_verdict == 1 || m.disc_verdict == 2;
        safe_copy(out, out_size, chosen && accepted ? m.rom_path : "");
    }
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
    // Whole or not at all: a cut path would start another program.
    if (!buffer || !size || !g_relaunch_exe[0] || std::strlen(g_relaunch_exe) >= size) return 0;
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

int launcher_settings_supported(const RecompLauncherCGameInfo* game_info) {
    return game_info && lm_streq_ci(game_info->platform_name, "SUPER NINTENDO") ? 1 : 0;
}

void launcher_settings_load(const RecompLauncherCGameInfo* game_info, RecompLauncherCSettings* settings) {
    if (!launcher_settings_supported(game_info) || !settings) return;
    launcher_settings_load_text(game_info, read_text_file(config_file(game_info)).c_str(), settings);
}

void launcher_settings_save(const RecompLauncherCGameInfo* game_info, const RecompLauncherCSettings* settings,
                            const RecompLauncherCSettings* before) {
    if (!launcher_settings_supported(game_info) || !settings || !before) return;
    const std::string path = config_file(game_info);
    std::string old_text;
    // A file that exists but cannot be read is left as it is.
    if (launcher_ini_read_whole(path.c_str(), &old_text) == LauncherFileRead::unreadable) return;
    std::string text = old_text;
    for (const BridgeEntry& e : kSettings) {
        if (!gate_open(*game_info, e.gate)) continue;
        const bool same = e.kind == B_TEXT ? std::strncmp(text_at(settings, e), text_at(before, e), e.size) == 0
                                           : *int_at(settings, e) == *int_at(before, e);
        const std::string value = written_value(settings, e);
        if (same || value == "\n") continue;
        text = launcher_ini_set_key(text, e.section, e.key, value.c_str());
    }
    for (int p = 0; p < 2; ++p) {
        if (settings->input_source[p] == before->input_source[p]) continue;
        text = launcher_ini_set_key(text, "GamepadMap", p ? "EnableGamepad2" : "EnableGamepad1",
                                    settings->input_source[p] == 2 ? "true" : "false");
    }
    if (text == old_text) return;
    launcher_ini_replace_file(path.c_str(), text);
}

}  // extern "C"

void launcher_settings_load_text(const RecompLauncherCGameInfo* game_info, const char* text,
                                 RecompLauncherCSettings* settings) {
    if (!game_info || !settings || !text) return;
    std::string section;
    for (const char* p = text; *p;) {
        const char* end = std::strchr(p, '\n');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        const std::string_view line(p, n);
        p += n + (end ? 1 : 0);
        if (n > 2047) continue;  // a longer line is skipped whole
        const std::string t = trimmed(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        if (t[0] == '[') {
            const size_t close = t.find(']');
            // A name is kept to 63 characters: a longer one still ends the
            // section before it.
            if (close != std::string::npos) section = t.substr(1, std::min<size_t>(close - 1, 63));
            continue;
        }
        const size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trimmed(std::string_view(t).substr(0, eq));
        const std::string value = trimmed(std::string_view(t).substr(eq + 1));
        for (const BridgeEntry& e : kSettings) {
            if (lm_streq_ci(section.c_str(), e.section) && lm_streq_ci(key.c_str(), e.key) &&
                gate_open(*game_info, e.gate)) {
                apply_value(settings, e, value);
            }
        }
    }
}

// The bridge's keys go through the launcher's one INI key writer, as the
// controls pages' keys do.
std::string launcher_ini_set_key(const std::string& text, const char* section, const char* key, const char* value) {
    return launcher_ini_kv_apply(text, true, section, key, value);
}

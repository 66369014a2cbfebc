// The launcher's C entry and the small functions around it. The host fills
// its game information and settings records and calls
// recomp_launcher_run_window once on its main thread; the result tells it
// what to do next:
//   0 play (the out buffer holds the content path, maybe empty; also after a
//     netplay hand-off), 1 no play, 2 nothing happened (picker self-test or
//     no window), 3 relaunch the rebuilt program, 4 regional hand-off.
// On 2 and 4 the host's settings record is left exactly as it was.
#pragma once

#include "launcher/model/c_api.h"
#include "launcher/ui/services.h"

#include <cstddef>
#include <string>

struct LauncherPlatform;
struct LauncherModel;
struct LauncherTheme;

extern "C" {

// The rebuilt program to start after result 3; 1 with the path copied.
int recomp_launcher_relaunch_exe(char* buffer, size_t size);
void recomp_launcher_set_window_hidden(bool hidden);
// Takes --launcher, --no-launcher and --skip-launcher out of argv (up to a
// "--"); 0 no choice, 1 show the launcher, 2 skip it.
int recomp_launcher_parse_cli_args(int* argc, char** argv);
int recomp_launcher_cli_should_skip(int cli_choice, int host_prefers_skip);
void recomp_launcher_set_game_version(const char* text);
const char* recomp_launcher_get_game_version(void);

// One value of launcher-window.ini: 200..16384, only blanks after it; -1
// when invalid.
int launcher_window_dimension(const char* text);
// The window size a launcher-window.ini text asks for: both values when
// both are valid, else 1100 x 880.
void launcher_window_size_from_text(const char* text, int* width, int* height);

// The config.ini bridge of the SUPER NINTENDO family: whether it applies
// to the game, and its reader and writer of the host's configuration file
// (game information's config path, "config.ini" without one). The writer
// writes only the values that differ from before.
int launcher_settings_supported(const RecompLauncherCGameInfo* game_info);
void launcher_settings_load(const RecompLauncherCGameInfo* game_info, RecompLauncherCSettings* settings);
void launcher_settings_save(const RecompLauncherCGameInfo* game_info, const RecompLauncherCSettings* settings,
                            const RecompLauncherCSettings* before);

}  // extern "C"

// The bridge's reader over a configuration text (for the file reader and
// the fuzz target).
void launcher_settings_load_text(const RecompLauncherCGameInfo* game_info, const char* text,
                                 RecompLauncherCSettings* settings);
// Sets "key = value" in [section] of an INI text through the launcher's INI
// key writer (names compared case-folded), adding the key or the section
// when missing.
std::string launcher_ini_set_key(const std::string& text, const char* section, const char* key, const char* value);

// Tests: stand-ins for the window and its frame loop (any null: the real one).
struct LauncherWindowOps {
    bool (*open)(LauncherPlatform* platform, const char* title, int logical_width, int logical_height);
    int (*run)(LauncherPlatform* platform, LauncherModel* model, const LauncherTheme* theme);
    void (*close)(LauncherPlatform* platform);
};
void launcher_entry_set_window_ops(const LauncherWindowOps* ops);

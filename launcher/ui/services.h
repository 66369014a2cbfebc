// What the start-up uses of the launcher: its boot timing marks and the
// launcher window itself.
#pragma once

#include <cstddef>

// Prints "[boot-timing] ..." for the stage when boot timing is on
// (PSX_LAUNCHER_BOOT_TIMING or DUD_BOOT_TIMING); otherwise nothing.
void launcher_boot_timing_mark(const char* stage);

// Runs the launcher: 0 play, 1 closed, 2 no window, 3 relaunch, 4 hand-off.
int recomp_launcher_run_window(const char* window_title, void* settings, void* game_info, const char* program_folder,
                               const char* current_disc, char* out, size_t out_size);
void recomp_launcher_set_preserve_sdl(bool preserve);

// The launcher window a test drives in place of the real one (null: the
// real window). It is called with the same arguments as
// recomp_launcher_run_window, after the picker self-test.
using LauncherWindowFn = int (*)(const char* window_title, void* settings, void* game_info,
                                 const char* program_folder, const char* current_disc, char* out, size_t out_size);
void launcher_set_window_for_test(LauncherWindowFn window);

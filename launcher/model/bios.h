// The BIOS the game runs on: the build's own open-source BIOS (the empty
// choice) or a retail dump the player picks, judged by the host as usable,
// unusable or usable after preparation (compiled into a backend module by a
// background job). A switch to an image that needs preparation is on trial:
// the previous choice comes back when the preparation fails or cannot run.
// Everything applies only when the host's BIOS switch is on.
#pragma once

struct LauncherModel;

extern "C" {

// ---- Predicates and texts ----
bool launcher_model_bios_applies(const LauncherModel* model);
bool launcher_model_bundled_bios_offered(const LauncherModel* model);
bool launcher_model_bios_missing(const LauncherModel* model);
// The build's own BIOS (nothing to choose) is not the image its profile
// names, so a start would be refused: PLAY is not offered.
bool launcher_model_own_bios_refused(const LauncherModel* model);
bool launcher_model_setup_bios_blocks_generate(const LauncherModel* model);
bool launcher_model_bios_blocks_play(const LauncherModel* model);
bool launcher_model_setup_needs_bios_regen(const LauncherModel* model);
bool launcher_model_bios_prepare_available(const LauncherModel* model);
const char* launcher_model_bios_prepare_title(const LauncherModel* model);
const char* launcher_model_bios_prepare_note(const LauncherModel* model);
const char* launcher_model_bios_prepare_button(const LauncherModel* model);
// Why the setup cannot prepare the chosen BIOS now; null when it can.
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* model);
bool launcher_model_can_start_bios_regen(const LauncherModel* model);

// ---- Actions ----
void launcher_model_refresh_bios_status(LauncherModel* model);
// The player picked a BIOS file (null or empty: the build's own).
void launcher_model_request_bios_path(LauncherModel* model, const char* path);
void launcher_model_bios_confirm_accept(LauncherModel* model);
void launcher_model_bios_confirm_cancel(LauncherModel* model);
void launcher_model_bios_play_prompt(LauncherModel* model);
void launcher_model_bios_play_use_zovirarodu(LauncherModel* model);
void launcher_model_bios_play_cancel(LauncherModel* model);
void launcher_model_bios_play_generate(LauncherModel* model);
void launcher_model_setup_start_bios_regen(LauncherModel* model);
void launcher_model_begin_bios_prepare(LauncherModel* model);
void launcher_model_set_bios_path(LauncherModel* model, const char* path);

// ---- The trial switch ----
// Keeps the switched BIOS: forgets the previous one and writes the setup files.
void launcher_bios_drop_rollback(LauncherModel* model);
// Restores the previous BIOS, re-evaluates and writes the setup files.
void launcher_bios_roll_back(LauncherModel* model);

}  // extern "C"

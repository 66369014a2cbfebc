// The first-run setup wizard's model side: the gates of its steps (build
// tools, BIOS, discs, finish), the actions that start the host's jobs on the
// background worker, the reveal rule of its error line and the PLAY
// button's one-frame launch announcement. Launcher thread only.
#pragma once

#include "launcher/model/c_api.h"

struct LauncherModel;

extern "C" {

// ---- Gates ----
bool launcher_model_can_advance_toolchain(const LauncherModel* model);
bool launcher_model_setup_media_confirm_only(const LauncherModel* model);
bool launcher_model_can_finish_setup(const LauncherModel* model);
bool launcher_model_can_open_mods(const LauncherModel* model);
// True on the first two calls that see a new error.
bool launcher_model_setup_error_reveal(LauncherModel* model);

// ---- Actions ----
void launcher_model_finish_setup(LauncherModel* model);
void launcher_model_start_ensure_toolchain(LauncherModel* model);
void launcher_model_skip_toolchain_update(LauncherModel* model);
void launcher_model_start_prepare_disc(LauncherModel* model, const char* path);
void launcher_model_start_rebuild(LauncherModel* model);
void launcher_model_request_pgo_optimize(LauncherModel* model);
void launcher_model_pgo_confirm_cancel(LauncherModel* model);
void launcher_model_pgo_confirm_accept(LauncherModel* model);
void launcher_model_request_fmv_timing_optimize(LauncherModel* model);
void launcher_model_fmv_timing_confirm_cancel(LauncherModel* model);
void launcher_model_fmv_timing_confirm_accept(LauncherModel* model);
void launcher_model_import_mod_resource(LauncherModel* model, const char* package_id, const char* feature_id,
                                        const char* resource_id, const char* source_path);

// ---- Launch announcement ----
void launcher_model_launch_request(LauncherModel* model);
bool launcher_model_launch_announced(const LauncherModel* model);
bool launcher_model_launch_due(LauncherModel* model);
void launcher_model_launch_finish(LauncherModel* model, bool started);

}  // extern "C"

// The setup state the model starts with: toolchain data from the host, the
// wizard opened when content, identity or BIOS is missing or the host asks.
void launcher_wizard_init(LauncherModel* model);

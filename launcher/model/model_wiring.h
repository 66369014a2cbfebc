// The model's side of services built over plain values: the start-from
// scan and hand-over, the ROM patch choice and its launch-time preparation,
// and the automation script's model commands.
#pragma once

#include <cstdint>

struct LauncherModel;

extern "C" {

// Scans the save folder (null: root/"saves") into the model's start-from
// list when the list is offered; the summary travels as the list's tag.
void psx_start_from_load(LauncherModel* model, const char* root, const char* saves);
// The hand-over as the launcher closes (end: PSX_LAUNCHER_END_*): the
// selection is synced first; a netplay session always starts from power-on.
void launcher_model_start_from_on_close(LauncherModel* model, int end);

void launcher_model_set_rom_patch(LauncherModel* model, const char* path);
void launcher_model_clear_rom_patch(LauncherModel* model);
void launcher_model_toggle_rom_patch(LauncherModel* model);
// 1 ready to launch, 0 refused with the reason in the status line.
int launcher_model_prepare_rom_patch(LauncherModel* model);
const char* launcher_model_rom_patch_status(const LauncherModel* model);

// Installs the script's model operations; the model's initialisation calls it.
void launcher_model_install_script_ops(void);

}  // extern "C"

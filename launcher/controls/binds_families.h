// The binding facade's branches for the console families other than the
// PlayStation (launcher/controls/binds.h calls them when the model's family is not
// "psx" or "ps2"). Players are 1..8 as in the facade; out-of-range
// arguments and operations a family does not have change nothing.
// Launcher thread only.
#pragma once

#include "launcher/ui/platform.h"

#include <cstdint>

struct LauncherModel;

// The paths the facade was loaded with, each with its fallback applied:
// config.ini and the family's bindings file.
const char* launcher_binds_config_file(void);
const char* launcher_binds_family_file(const LauncherModel* model);
// The "input.ini" beside the bindings path ("input.ini" in the working
// folder when that path has no folder).
const char* launcher_binds_sibling_input_ini(void);

namespace launcher_binds_family {

void load(LauncherModel* model);
void relabel(LauncherModel* model, int player);
void set_button(LauncherModel* model, int player, int button, int32_t code);
void set_button_slot(LauncherModel* model, int player, int button, int slot, int32_t code);
void set_pad_button_slot(LauncherModel* model, int player, int button, int slot, int kind, int index, int direction);
void set_field(LauncherModel* model, int player, int button, int slot, int kind, int value);
void set_camera(LauncherModel* model, int action, int32_t code);
void reset_camera(LauncherModel* model);
void refresh_camera(LauncherModel* model);
void reset_player(LauncherModel* model, int player);

}  // namespace launcher_binds_family

// The least form of the SUPER NINTENDO and NINTENDO 64 gamepad-profile
// operations until their pad stores are wired into the binding facade:
// nothing is kept.
#include "launcher/launcher_binds.h"

extern "C" {

void launcher_binds_save_snes_gamepad(LauncherModel*, int) {}
void launcher_binds_rename_snes_gamepad(LauncherModel*, int, const char*) {}
void launcher_binds_delete_snes_gamepad(LauncherModel*, int) {}
void launcher_binds_save_n64_gamepad(LauncherModel*, int) {}
void launcher_binds_rename_n64_gamepad(LauncherModel*, int, const char*) {}
void launcher_binds_delete_n64_gamepad(LauncherModel*, int) {}

}  // extern "C"

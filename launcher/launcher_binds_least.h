// Smallest form of the binding files' light-gun switches the launcher's
// controls subsystem keeps, until it exists.
#pragma once

extern "C" {

// Stores the light gun's mouse-aim and crosshair flags with the keyboard
// bindings.
void launcher_binds_set_zapper(bool mouse_aims, bool show_crosshair);

}  // extern "C"

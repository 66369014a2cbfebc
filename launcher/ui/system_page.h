// The settings view's System panel: which BIOS the game runs on, with the
// two bodies the PlayStation settings card also draws on their own (the
// host names the file it looks for by itself, or the player browses).
// Launcher thread only.
#pragma once

#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

void draw_named_system_file(LauncherModel* model, const LauncherTheme& theme);
void draw_system_controls(LauncherModel* model, const LauncherTheme& theme);
// The width left for the BIOS value beside its label and a button.
float system_value_width(float free_width, float button_width);

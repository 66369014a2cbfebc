// Smallest form of the INPUT switches the PlayStation settings card embeds,
// until the input panels exist: nothing is drawn.
#pragma once

#include "launcher/launcher_theme.h"

struct LauncherModel;

void draw_input_controls(LauncherModel* model, const LauncherTheme& theme);

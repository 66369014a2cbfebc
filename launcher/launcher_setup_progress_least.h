// Stand-in: the smallest form of the setup job's progress dialog, until the
// launcher's own progress modal exists.
#pragma once

#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

void draw_setup_progress_modal(LauncherModel* model, const LauncherTheme& theme);

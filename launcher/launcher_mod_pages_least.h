// Smallest form of what the mods pages lend the settings pages, until the
// mods pages exist: a plain row per option, the feature switch through the
// provider, the note of a refused change, and an empty quick-mods list.
#pragma once

#include "launcher/launcher_c_api.h"
#include "launcher/launcher_theme.h"

struct LauncherModel;

void draw_mod_feature_option(LauncherModel* model, const RecompLauncherCModFeature& feature,
                             const RecompLauncherCModOption& option);
void change_mod_feature(LauncherModel* model, const RecompLauncherCModFeature& feature, bool enabled);
void mod_note_error(LauncherModel* model);
void draw_quick_mods(LauncherModel* model, const LauncherTheme& theme);

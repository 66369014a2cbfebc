// The Settings view. For the PlayStation it is a tab bar of runtime settings
// pages: the runtime publishes its settings as the options of a built-in mod
// package, one feature per page, and the pages sort those options into cards
// beside the hand-written display, audio, input and system controls, with
// the enhancement packages as collapsible groups and the two picture
// presets. Other consoles get their settings panels in two columns. UI
// thread only.
#pragma once

#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

#include <functional>

extern bool g_settings_two_col;  // the last generic layout had room for two columns

void draw_settings(LauncherModel* model, const LauncherTheme& theme);

// A settings region: one that grows with its content, or one of a fixed
// height that never scrolls. The body draws inside it.
void settings_region(const char* id, float width, float fixed_height, bool grow, bool border,
                     const std::function<void()>& body);

// One runtime settings page: 0 General, 1 Display, 2 PGXP.
void draw_psx_settings_page(LauncherModel* model, const LauncherTheme& theme, int page);
void psx_settings_card(LauncherModel* model, const LauncherTheme& theme, const char* card);
// The options of the runtime feature `page` that belong to `card` (or, with
// a heading, to that heading), drawn when asked; answers their count.
int psx_runtime_rows(LauncherModel* model, const char* page, const char* card, const char* heading, bool draw);
// The collapsible groups of every feature of the package.
void psx_package_group(LauncherModel* model, const char* package);

// The card an option of the runtime feature goes to, by its key.
const char* psx_option_card(const char* feature_id, const char* key, bool has_pgxp_feature);
// Card columns for a page of this width: 3, 2 or 1.
int psx_settings_columns(float width);
// "Faithful", "Best" or "Custom": the preset the settings now match.
const char* psx_preset_name(const LauncherModel* model);

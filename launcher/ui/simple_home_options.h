// The simple home's Options page: the DISPLAY and SOUND cards and one card
// per section of the game's own options, whose choices switch built-in mod
// features and set their options through the mod provider. UI thread.
#pragma once

#include "launcher/model/c_api.h"
#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

#include <string>

namespace simple_home {

void draw_options(LauncherModel* model, const LauncherTheme& theme);
// The index of the option's choice now in force, or -1.
int game_option_current(const LauncherModel* model, const RecompLauncherCGameOption& option);
// Puts the option's choice in force; false (with the provider's error
// logged) when the provider refuses or cannot.
bool game_option_choose(LauncherModel* model, const RecompLauncherCGameOption& option, int choice);

// A click on a choice: puts it in force and sets the notice.
void game_option_pick(LauncherModel* model, const RecompLauncherCGameOption& option, int choice);

// The page's last notice, kept across frames.
extern std::string note;
extern bool note_ok;

}  // namespace simple_home

// The simple home's main card: the save profiles of the saves folder with
// the one the game uses marked, New save, Import, Export, Rename and Delete
// with their dialogs, the saves that come with the game, the status line
// and the saves folder; and the set-up and re-scan of the state behind it.
// UI thread.
#pragma once

#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

namespace simple_home {

// Once, when the home is first drawn: the profiles' extension, the move of
// an older saves folder, a first profile, and the profile in use.
void init(LauncherModel* model);
// Reads the saves folder and the included saves again.
void refresh(LauncherModel* model);
// The index of the profile the game uses, or -1.
int selected_index(const LauncherModel* model);
void draw_home(LauncherModel* model, const LauncherTheme& theme);

}  // namespace simple_home

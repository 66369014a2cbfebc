// The launcher's shell: one frame of the header, the current view, the
// footer with PLAY, and every dialog the shell owns, drawn by the frame
// loop while no background job takes the window. User-interface thread.
#pragma once

#include "launcher/ui/theme.h"

#include <cstddef>

struct LauncherModel;

void draw_ui(LauncherModel* model, const LauncherTheme& theme, int logical_width);
// The strip under the body: PLAY (or RESUME), QUIT GAME or NETPLAY, and the
// view's own toggles; drawn at the cursor over the available width.
void draw_footer(LauncherModel* model, const LauncherTheme& theme);
// The Lobby view's header label: the enabled, listed mods of the room
// ("Mods: vanilla match" for none), or "LOBBY" without a mod provider.
const char* lobby_mods_label(const LauncherModel* model, char* buffer, size_t size);
// 1 when the frame just drawn showed PLAY enabled and holding the keyboard
// focus: one press of the activate key starts the game.
int launcher_play_ready(void);
// The first reason PLAY is disabled, for its tooltip ("" when none applies).
const char* launcher_play_block_reason(const LauncherModel* model, char* buffer, size_t size);

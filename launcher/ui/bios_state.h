// The build's own BIOS as its profile names it, shown beside the disc's
// check (the home page, the game panel): found and matching, a digest that
// differs, no profile or a missing file, with the reason in a player's words
// and the way to fix it. Nothing when the host did not judge it. UI thread.
#pragma once

#include "launcher/model/model.h"
#include "launcher/ui/theme.h"

void draw_own_bios_state(const LauncherModel* model, const LauncherTheme& theme, float width);
// The height draw_own_bios_state takes at that width; 0 when it draws nothing.
float own_bios_state_height(const LauncherModel* model, float width);
// The disc's check in one line (its mark, headline and file name), drawn
// above the BIOS's where the page shows no disc panel of its own; nothing
// when draw_own_bios_state draws nothing.
void draw_disc_beside_bios(const LauncherModel* model, const LauncherTheme& theme);

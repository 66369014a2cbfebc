// game.toml's [widescreen] records handed to the widescreen layer once at
// start, before any guest code runs.
#pragma once

#include "config/game_config.h"

void widescreen_config_apply(const TamarindV4::GameConfig& config);

// The title's proportional HUD switch, which every session starts from
// whatever an earlier session's mods chose.
extern int g_ws_auto_ui_proportional_cfg;

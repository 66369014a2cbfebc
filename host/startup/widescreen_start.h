// game.toml's [widescreen] records handed to the widescreen layer once at
// start, before any guest code runs.
#pragma once

#include "config/game_config.h"

void widescreen_config_apply(const TamarindV4::GameConfig& config);

// The table readers behind load_game_config, shared between its files.
#pragma once

#include "config/game_config.h"

#include <string>

namespace TamarindV4 {

// [widescreen] with its sub-tables; path is the "{}: " message prefix.
void read_widescreen_tables(const toml::value& root, const std::string& path, GameConfig& out);

}  // namespace TamarindV4

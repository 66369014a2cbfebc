// The default field-of-view scale of the GTE projection, shipped with the
// game in game.toml as [video] fov_scale.
#pragma once

#include <filesystem>

#include <toml.hpp>

// The scale in (0, 8] from game.toml's document (already read and checked
// by the game configuration's reader), or 1.0 (the console's own
// projection) when the key is absent (silently) or unusable (with one line
// on stderr).
double psx_projection_scale_from_config(const toml::value& game_config);

// The same from the game configuration file, read whole: a file that cannot
// be read or is not TOML also gives 1.0, with the parser's reason.
double psx_projection_scale_load_config(const std::filesystem::path& game_toml);

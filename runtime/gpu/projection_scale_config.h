// The default field-of-view scale of the GTE projection, shipped with the
// game in game.toml as [video] fov_scale.
#pragma once

#include <filesystem>

// The scale in (0, 8] from the file, or 1.0 (the console's own projection)
// when the key is absent (silently) or unusable (with one line on stderr).
double psx_projection_scale_load_config(const std::filesystem::path& path);

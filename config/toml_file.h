// Reading a whole TOML file for the smaller configuration files (per-game
// options, the regional catalog, the mod selection state, the compiler
// store's neighbours): one place that refuses folders and unreadable files,
// and runs the TOML pre-check (config/config_toml.h) before the library.
#pragma once

#include <toml.hpp>

#include <filesystem>
#include <string>

namespace TamarindV4 {

// The parsed document. Throws std::runtime_error "cannot read {path}" when
// the path is not a readable regular file, "TOML syntax error in {path}:
// {reason}" for a text the pre-check or the library refuses.
toml::value parse_toml_file(const std::filesystem::path& path);

// The file's bytes; false when it is not a readable regular file.
bool read_whole_file(const std::filesystem::path& path, std::string& out);

}  // namespace TamarindV4

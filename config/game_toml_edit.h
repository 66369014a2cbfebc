// Edits of game.toml made by the program itself. The file is edited as
// lines, never re-serialised, so the author's comments, blank lines and key
// order stay as they were.
#pragma once

#include <filesystem>
#include <string>

namespace TamarindV4 {

// Sets key = true/false in the [controller] table: replaces the key's line
// there, or adds it after the table's last content line, or adds the table
// before the file's last table (the comments right above it staying with
// it), so the last table stays last and a line added at the end of the file
// still lands in it; a file without tables gets it at the end. The result replaces the file through a temporary file. 1 when the
// file now holds it, 0 otherwise (a null or empty key, a failed write).
int upsert_game_toml_controller_bool(const std::filesystem::path& path, const char* key, bool value);

// The text upsert_game_toml_controller_bool writes for the given content.
std::string upsert_controller_bool_text(const std::string& content, const std::string& key, bool value);

}  // namespace TamarindV4

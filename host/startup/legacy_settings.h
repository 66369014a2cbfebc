// One-time migration of runtime options that earlier versions kept as
// builtin mod features (mods/state.toml) into settings.toml: each choice is
// added only where the player has no value yet, the file is marked
// "legacy_builtin_settings_migrated = true", the file as it was is kept as
// "settings.toml.pre-migration" and the new one replaces it through a
// temporary file. A game's PGXP "disabled" baseline applies whenever it
// applies, even after the migration.
#pragma once

#include <filesystem>
#include <string>

namespace TamarindV4 {

// True on success or when there is nothing to do now (settings.toml or the
// state file damaged: the start tells the player about each, and the choices
// move in at a start that can read both); false with the reason in *error
// (when given), settings.toml then unchanged.
bool preserve_legacy_player_settings(const std::filesystem::path& settings, std::string* error,
                                     const std::filesystem::path& game_config);

}  // namespace TamarindV4

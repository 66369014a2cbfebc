// The mod runtime's start: the catalog pointed at the mods folder, scanned,
// the player's selection loaded, selections that can no longer take effect
// reported, texture pack folders made for the selected packs, and the
// game's content identity recorded. Nothing is installed into the game
// here; the first commit does that. Also how the runtime leaves a netplay
// session: the player's own catalog put back.
#pragma once

#include "mods/mod_runtime_state.h"

#include <string>

namespace TamarindV4 {

// Packages whose behaviour moved from mods into the player's settings.
extern const char* const kFormerSettingMods[7];

// The folder name of a game's texture packs: every character other than a
// letter, a digit, "_" or "-" becomes "_"; "game" for an empty id.
std::string texture_pack_folder_name(const std::string& game_id);

// For every selected package that targets the game and ships the HD texture
// plugin, the "pack" folder resource gets "texture-packs/<game>" as its
// generated default (unless a path is set) with its "replacements" and
// "dumps" folders. Problems are logged, never fatal.
void prepare_texture_pack_folders(RuntimeMods& runtime);

// Ends a netplay session: the title profile's plan is cleared and the
// catalog kept before the session is put back and resolved for display.
void mod_runtime_end_netplay();

}  // namespace TamarindV4

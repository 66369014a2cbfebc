// The builtin mods: options a player turns on in the mods pages that the
// runtime carries out itself (faster loading, a faster drive, the debug
// server, bezel artwork, 8 MiB of main RAM, playable replays, a texture
// pack). Each is a
// compiled-in plugin whose activation reads its feature's options and
// changes one setting. The settings belong to higher folders, which hand
// their setters in at start-up; a setter not handed in leaves its mod inert.
#pragma once

namespace TamarindV4 {

struct ModBuiltinServices {
    int (*load_acceleration)(unsigned multiplier, unsigned release_frames) = nullptr;
    int (*disc_speed)(unsigned divisor, unsigned instant_budget) = nullptr;
    int (*debug_server_request)(int on) = nullptr;
    int (*bezel_artwork)(const char* path) = nullptr;
    int (*replay_recording_request)(int on) = nullptr;
};
void mod_builtin_set_services(const ModBuiltinServices& services);

// The plugins' callbacks; each answers what the service it called last
// answered (0 when none was handed in).
int replay_on();
int replay_off();
int builtin_fast_loading_activate();
int builtin_cd_speed_activate();
int builtin_debug_server_activate();
int builtin_bezel_activate();
int builtin_8mb_ram_activate();
// The running mod's "pack" folder as the texture pack, replacing unless its
// "replacements" option says otherwise, dumping when "dump" is "true".
int builtin_hd_textures_activate();

// Register the callbacks under their plugin ids; the registry keeps the
// first registration of an id.
void psx_register_builtin_replay_plugin();  // "psx.playable-replays"
void psx_register_builtin_speed_plugins();  // "psx.fast-loading", "psx.cd-speed"
void psx_register_builtin_debug_plugin();   // "psx.debug-server"
void psx_register_builtin_bezel_plugin();   // "psx.bezel"
void psx_register_builtin_ram_plugins();    // "psx.8mb-ram"
// "psx.hd-textures"; the registry's answer (0 when the id already has one).
int psx_register_builtin_hd_textures_plugin();
// All of them, the texture pack and the game's revival mod (done before
// main; tests that clear the registry call it again).
void mod_register_builtin_plugins();

}  // namespace TamarindV4

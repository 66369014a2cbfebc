// Keyboard keys and gamepad sources of the 12 Genesis pad buttons for up to
// six players, kept in the host's settings file ("settings.ini" unless the
// caller names another): one "[input.p<n>]" section per player with
// "key.<button> = <scancode>" and "pad.<button> = button:<n> | axis:<n>:<+|-> |
// none" lines. Loads on first use; every change rewrites only that player's
// lines, keeping the rest of the file as it stands. Players 0..5, buttons
// 0..11 (Up, Down, Left, Right, A, B, C, Start, X, Y, Z, Mode). Launcher
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kRuiGenesisPlayers = 6;
inline constexpr int kRuiGenesisButtons = 12;

// The file text after writing one player's lines over old_text (tests and
// the fuzz target read it back).
std::string rui_genesis_binds_player_text(std::string_view old_text, int player);
// Loads the tables from text as from the file (defaults first).
void rui_genesis_binds_load_text(std::string_view text);
// Unloaded again (tests).
void rui_genesis_binds_forget();

extern "C" {

void rui_genesis_binds_init(const char* path);
int32_t rui_genesis_binds_get_key(const char* path, int player, int button);
int32_t rui_genesis_binds_get_pad(const char* path, int player, int button, int32_t* kind, int32_t* code,
                                  int32_t* direction);
void rui_genesis_binds_set_key(const char* path, int player, int button, int32_t code);
void rui_genesis_binds_set_pad(const char* path, int player, int button, int32_t kind, int32_t code,
                               int32_t direction);
int32_t rui_genesis_binds_default_key(int player, int button);
void rui_genesis_binds_reset(const char* path, int player);

}  // extern "C"

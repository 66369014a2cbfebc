// Keyboard bindings of the console families that have no store of their
// own: 16 buttons named after a common pad layout for up to 8 players, in a
// keybinds.ini of [playerN] sections. The PlayStation family never uses it
// (its own store is launcher/controls/psx_binds.h). Launcher thread only.
//
// Players 2..8 select their own rows; every other number selects player 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kTamuiPlayers = 8;
inline constexpr int kTamuiButtons = 16;

// The whole file for the current table.
std::string tamui_keybinds_text();
// Reads keybinds.ini text over the current table.
void tamui_keybinds_load_text(std::string_view text);

extern "C" {

// The file is "keybinds.ini" in the folder of path (working folder for a
// path without one, or null); read when there, else written.
void tamui_keybinds_init(const char* path);
const int32_t (*tamui_keybinds_get(void))[kTamuiButtons];
int tamui_keybinds_button_count(void);
const char* tamui_keybinds_button_name(int button);  // "?" outside 0..15
int32_t tamui_keybinds_get_button(int player, int button);
void tamui_keybinds_set_button(int player, int button, int32_t code);
int32_t tamui_keybinds_default_button(int player, int button);
void tamui_keybinds_reset_player(int player);
void tamui_keybinds_save(void);
// The player's 12-bit pad word from a key-state array of 512 entries.
uint16_t tamui_keybinds_read_player(const uint8_t* state, int player);

}  // extern "C"

// Back to program start (tests).
void tamui_keybinds_forget();

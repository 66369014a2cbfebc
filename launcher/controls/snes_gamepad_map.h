// The SUPER NINTENDO players' gamepad buttons as the runner keeps them in
// config.ini: [GamepadMap] "Controls" (player 1) and "ControlsP<n>"
// (players 2..8), each a list of 12 SDL gamepad button tokens in the order
// up, down, left, right, select, start, a, b, x, y, l, r; and one
// [Controller.<guid>] section per remembered pad with its own list, dead
// zone and name. Reads take the text as it stands; writes set single keys
// through the INI key writer. Launcher thread only.
#pragma once

#include <array>
#include <string>
#include <string_view>

inline constexpr int kSnesGamepadEntries = 12;
using SnesGamepadList = std::array<std::string, kSnesGamepadEntries>;

extern const char* const kSnesGamepadDefaultControls[kSnesGamepadEntries];
// The list entry of each button of the SNES profile (Up, Down, Left, Right,
// A, B, X, Y, L, R, Start, Select).
extern const int kSnesUiToGamepadConfig[kSnesGamepadEntries];

// "Controls" for player 1, "ControlsP<n>" for 2..8; empty outside 1..8.
std::string launcher_snes_map_key(int player);
// The player's list in config.ini text: the defaults, overwritten by as many
// entries (each without control bytes, trimmed, at most 47 characters) as
// the first matching line gives.
SnesGamepadList launcher_snes_map_parse(std::string_view text, int player);
SnesGamepadList launcher_snes_map_read(const char* config_path, int player);
// The entries joined with ", ", at most 767 characters.
std::string launcher_snes_map_join(const SnesGamepadList& list);
void launcher_snes_map_write(const char* config_path, int player, const SnesGamepadList& list);
// The token a captured input stores: kind 1 SDL gamepad button 0..14, kind
// 2 the positive direction of axis 4 or 5 ("L2", "R2"), kind 0 empty.
// False for every other input (nothing changes).
bool launcher_snes_map_token(int kind, int index, int direction, std::string* token);
// The text a pad label shows for a token; "(unbound)" for an empty one.
std::string launcher_snes_map_label(std::string_view token);

// The section of a pad's profile ("Controller.<guid>"); empty when the GUID
// cannot name a section (empty, or holding "]" or control bytes).
std::string launcher_snes_profile_section(std::string_view guid);
// A key's trimmed value in a pad's profile section (section and key compared
// ignoring case; "#" and ";" lines are comments); found false without one.
std::string launcher_snes_profile_value(std::string_view text, std::string_view guid, std::string_view key,
                                        bool* found);

// The launcher's copy of the PlayStation keyboard bindings in keybinds.ini:
// five players, 24 pad inputs each, a primary and an alternate key per
// input. Loaded on first use, written back at every change; the runtime
// reads the same file when the game starts. Sections the store does not own
// (the runtime's [guncon], anything a person added) are kept as they are.
// Launcher thread only.
//
// Key code: 0 unbound, 1..511 an SDL scancode, 513..517 mouse buttons 1..5.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kPsxKbPlayers = 5;
inline constexpr int kPsxKbInputs = 24;

// "up", "down", ..., "rs_right": the input keys of keybinds.ini.
extern const char* const kPsxKbKeyName[kPsxKbInputs];
extern const int32_t kPsxDefaults[kPsxKbInputs];

// A key name as keybinds.ini holds it, and back.
int32_t psx_kb_name_to_scancode(const char* name);
std::string psx_kb_code_name(int32_t code);

// Reads keybinds.ini text into the tables (players 0..4); seen gets bit N-1
// for each [playerN] section. The count of entries for the face buttons,
// L1, R1 and the stick directions.
int psx_kb_parse_text(std::string_view text, int32_t primary[kPsxKbPlayers][kPsxKbInputs],
                      int32_t alternate[kPsxKbPlayers][kPsxKbInputs], unsigned* seen);
// The whole-file text for the tables, followed by the sections of old_text
// that are no player section of the store.
std::string psx_kb_file_text(const int32_t primary[kPsxKbPlayers][kPsxKbInputs],
                             const int32_t alternate[kPsxKbPlayers][kPsxKbInputs], std::string_view old_text);

extern "C" {

void rui_psx_binds_init(const char* path);
// Host-supplied default rows (count 1..5); anything else clears them. The
// next operation reloads.
void rui_psx_binds_host_defaults(const int32_t (*rows)[kPsxKbInputs], int count);
int32_t rui_psx_binds_get(const char* path, int player, int input);
int32_t rui_psx_binds_get_slot(const char* path, int player, int input, int slot);
void rui_psx_binds_set(const char* path, int player, int input, int32_t code);
void rui_psx_binds_set_slot(const char* path, int player, int input, int slot, int32_t code);
void rui_psx_binds_save(const char* path);
void rui_psx_binds_reset(const char* path, int player);
int32_t rui_psx_binds_default_key(int player, int input, int slot);
int rui_psx_binds_is_default(const char* path, int player);
int rui_psx_binds_check_saved(const char* path);
int rui_psx_binds_save_profile(const char* path, int player, const char* file);
int rui_psx_binds_load_profile(const char* path, int player, const char* file);
int rui_psx_binds_matches_profile(const char* path, int player, const char* file);

}  // extern "C"

// Back to program start: unloaded, no host rows (tests).
void rui_psx_binds_forget();

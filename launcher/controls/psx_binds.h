// The launcher's copy of the PlayStation keyboard bindings in keybinds.ini:
// five players, 24 pad inputs each, a primary and an alternate key per
// input. Loaded on first use, written back at every change; the runtime
// reads the same file when the game starts. A change sets only the lines of
// the keys that changed, so the file's comments and layout stay; a file
// without usable entries is written whole, and then the sections the store
// does not own (the runtime's [guncon], anything a person added) are kept.
// Launcher thread only.
//
// Key code: 0 unbound, 1..511 an SDL scancode, 513..517 mouse buttons 1..5.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kPsxKbPlayers = 5;
inline constexpr int kPsxKbInputs = 24;

// "up", "down", ..., "rs_right": the input keys of keybinds.ini.
extern const char* const kPsxKbKeyName[kPsxKbInputs];
extern const int32_t kPsxDefaults[kPsxKbInputs];

// A key name as keybinds.ini holds it, and back. The game's own reader of
// the file takes its names through these too.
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

// The text with one input's line set to value: the last line that sets it in
// one of the player's sections keeps its key and alignment and takes the new
// value; without one, the line goes after the last line of the player's last
// section, or a new section at the end of the text holds it. Line ends follow
// the text's own.
std::string psx_kb_set_line(std::string_view text, int player, int input, const std::string& value);
// A write that keeps the file's own lines: for each player whose keys differ
// from written, the inputs where the file (text) holds other keys are set line
// by line. Empty when text holds no counted entry or the edited text would
// not read back as those keys and, for the other players, as before.
std::optional<std::string> psx_kb_edited_text(std::string_view text, const int32_t primary[kPsxKbPlayers][kPsxKbInputs],
                                              const int32_t alternate[kPsxKbPlayers][kPsxKbInputs],
                                              const int32_t written[kPsxKbPlayers][kPsxKbInputs],
                                              const int32_t written_alt[kPsxKbPlayers][kPsxKbInputs]);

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

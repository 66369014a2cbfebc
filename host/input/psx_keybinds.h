// Keyboard and mouse-button bindings of the five host players: 24 controls
// each (16 pad buttons and the eight stick directions), a primary and an
// alternate binding per control, the light gun's five controls, and the
// file keybinds.ini that holds them. Answers whether a control is held and
// builds the console's pad word from the bindings. Emulation thread only.
//
// Binding code: 0 unbound, 1..511 an SDL scancode, 513..517 mouse buttons
// 1..5 (left, middle, right, the two side buttons).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

inline constexpr int kKeybindPlayers = 5;
inline constexpr int kKeybindButtons = 24;
inline constexpr int kKeybindCodeLimit = 518;  // codes 0..517
inline constexpr int kKeybindMouseBase = 512;  // mouse button n is 512 + n
inline constexpr int kGunconControls = 5;      // trigger, a, b, no_light, offscreen_shot

// Derives the file path from path (argv[0], a folder, or a file beside
// which keybinds.ini lies); writes the current tables there when the file
// cannot be read, else reads it.
void psx_keybinds_init(const char* path);
// Writes the tables (by temporary name and rename); false when the write
// failed.
bool psx_keybinds_save();
const char* psx_keybinds_path();

// The 5 x 24 primary codes.
const int (*psx_keybinds_get())[kKeybindButtons];
int psx_keybinds_button_count();
const char* psx_keybinds_button_name(int i);   // "?" outside 0..23
const char* psx_keybinds_button_label(int i);  // "?" outside 0..23
// Pad bit of a control (0 for the stick directions and outside 0..23).
uint16_t psx_keybinds_button_bit(int i);

// Player 1..5, control 0..23. Setting a non-zero code first takes it off the
// player's other bindings.
int psx_keybinds_get_button(int player, int i);
void psx_keybinds_set_button(int player, int i, int code);
int psx_keybinds_get_button_alt(int player, int i);
void psx_keybinds_set_button_alt(int player, int i, int code);
void psx_keybinds_reset_player(int player);

// Bindings assigned from outside (a netplay seat) replace a player's
// primaries while set; the alternates are ignored meanwhile.
int psx_keybinds_set_session_player(int player, const int codes[kKeybindButtons]);
void psx_keybinds_clear_session_players();

// A suppressed code reads released until it has been seen released once.
void psx_keybinds_suppress_control(int player, int code);
void psx_keybinds_release_control(int player, int code);
bool psx_keybinds_control_suppressed(int player, int code);

// A 512-entry keyboard state with player 1's suppressed keys cleared (all
// released for a null source): what the host hotkeys test.
void psx_keybinds_host_keys(const uint8_t* src, uint8_t* dst);
// The pad word, active low, as an int that starts at -1 (all released);
// -1 also for a bad player or a null state. Only the low 16 bits count.
int psx_keybinds_pad_word(const uint8_t* key_state, int player);
// Stick bytes (left X, left Y, right X, right Y) of the held direction
// controls; unheld directions leave the bytes as they are.
void psx_keybinds_sticks(const uint8_t* key_state, int player, uint8_t out[4]);
bool psx_keybinds_dpad_active(const uint8_t* key_state, int player);
bool psx_keybinds_guncon_held(const uint8_t* key_state, int control);
int psx_keybinds_guncon_get(int control, int alternate);
const char* psx_keybinds_guncon_name(int control);  // "?" outside 0..4

// A binding name as the file writes it, and back (0 for unknown names).
int psx_keybinds_code_from_name(const char* name);
std::string psx_keybinds_code_name(int code);
// Reads bindings from text in the file's format into the tables (the
// reader of keybinds.ini; the path is only logged).
void psx_keybinds_load_text(const std::string& text, const char* path_for_log);
// The file's text for the current tables.
std::string psx_keybinds_text();

// Everything back to program start (tests, a new run).
void psx_keybinds_reset();

// The host's keyboard and mouse-button state as the input layer reads it:
// SDL's own state, plus presses that reached the event drain without SDL's
// state knowing them (events pushed by the debug server and tests), until
// their release event. Every drain notes each event here first.
const uint8_t* psx_host_key_state();
uint32_t psx_host_mouse_buttons();  // bit n-1 = button n
void psx_host_input_note_event(const SDL_Event& e);
void psx_host_input_state_reset();
// Whether the game window has input focus; a missing window counts as
// focused.
bool psx_host_window_focused();

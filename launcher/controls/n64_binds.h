// Keyboard and shared-gamepad bindings of the 18 N64 pad inputs, two slots
// each, in the runner's input.cfg: one "<dev>.<input>.<slot>=<field>" line
// per bound slot, the whole file rewritten on every change. Devices 0
// keyboard ("kb") and 1 pad ("pad"); inputs 0..17 (A, B, Z, START, the
// d-pad, L, R, the C buttons and the stick); slots 0 and 1. Kinds: 0 none,
// 1 key (SDL scancode), 2 button, 3 axis+, 4 axis-, 5 joybtn, 6 joyaxis+,
// 7 joyaxis-. Launcher thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kRuiN64Devices = 2;
inline constexpr int kRuiN64Inputs = 18;
inline constexpr int kRuiN64Slots = 2;

// The file the store writes now, and the tables loaded from text as from the
// file (tests and the fuzz target).
std::string rui_n64_binds_text();
void rui_n64_binds_load_text(std::string_view text);
// Unloaded again (tests).
void rui_n64_binds_forget();

extern "C" {

void rui_n64_binds_init(const char* path);
void rui_n64_binds_get(const char* path, int device, int input, int slot, int32_t* kind, int32_t* value);
void rui_n64_binds_set(const char* path, int device, int input, int slot, int32_t kind, int32_t value);
void rui_n64_binds_default(int device, int input, int slot, int32_t* kind, int32_t* value);
void rui_n64_binds_reset_device(const char* path, int device);
void rui_n64_binds_label(int32_t kind, int32_t value, char* buffer, int size);

}  // extern "C"

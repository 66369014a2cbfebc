// One player's keyboard keys for the 8 Game Boy actions, a primary and an
// alternate key each, kept in the host's preferences file
// ("runtime_prefs.ini" unless the caller names another) as
// "keyboard.<action>.<slot>=key:<scancode>" or "=none" lines wherever they
// stand. Loads on first use; a key is held by one place at most; every change
// rewrites only these sixteen lines. Actions 0..7 (up, down, left, right, a,
// b, start, select), slots 0 and 1. Launcher thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kRuiGbActions = 8;
inline constexpr int kRuiGbSlots = 2;

// The file text after writing the sixteen lines over old_text, and the
// tables loaded from text as from the file (tests and the fuzz target).
std::string rui_gb_binds_file_text(std::string_view old_text);
void rui_gb_binds_load_text(std::string_view text);
// Unloaded again (tests).
void rui_gb_binds_forget();

extern "C" {

void rui_gb_binds_init(const char* path);
int32_t rui_gb_binds_get_slot(const char* path, int action, int slot);
int32_t rui_gb_binds_get(const char* path, int action);
void rui_gb_binds_set_slot(const char* path, int action, int slot, int32_t code);
void rui_gb_binds_set(const char* path, int action, int32_t code);
int32_t rui_gb_binds_default(int action, int slot);
void rui_gb_binds_reset(const char* path);

}  // extern "C"

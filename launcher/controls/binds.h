// The one door from the launcher to its binding stores: picks the stores of
// the model's console family, keeps the model's binding labels in step with
// them, writes hotkeys and assist keys into config.ini [KeyMap], ties
// gamepad players to their pads and hands every gamepad player's pad to
// input.ini before a launch. Players are numbered 1..8 here (the stores
// count from 0); out-of-range arguments change nothing. Launcher thread
// only.
#pragma once

#include "launcher/ui/platform.h"

#include <cstdint>
#include <string>
#include <string_view>

struct LauncherModel;

// Keyboard-profile results.
enum { KBP_OK = 0, KBP_BAD_NAME, KBP_RESERVED, KBP_EXISTS, KBP_NOT_FOUND, KBP_UNREADABLE, KBP_FAILED };

// The [KeyMap] names of the 21 hotkeys and the four assist keys.
extern const char* const kHotkeyKey[21];
extern const char* const kHotkeyDef[21];

extern "C" {

// Once, right after the model is built: remembers both paths (borrowed;
// null or empty falls back to "config.ini" and the family's file), loads the
// stores and fills every label.
void launcher_binds_load(LauncherModel* model, const char* config_path, const char* bindings_path);
void launcher_binds_refresh(LauncherModel* model);
void reload_player_display(LauncherModel* model, int player);

void launcher_binds_set_button(LauncherModel* model, int player, int button, int32_t code);
void launcher_binds_set_button_slot(LauncherModel* model, int player, int button, int slot, int32_t code);
// kind 0 none, 1 button, 2 axis; direction -1 or +1 for an axis.
void launcher_binds_set_pad_button(LauncherModel* model, int player, int button, int kind, int index, int direction);
void launcher_binds_set_pad_button_slot(LauncherModel* model, int player, int button, int slot, int kind, int index,
                                        int direction);
void launcher_binds_set_field(LauncherModel* model, int player, int button, int slot, int kind, int value);
// An SDL keycode with SDL modifier bits; keycode 0 unbinds.
void launcher_binds_set_hotkey(LauncherModel* model, int hotkey, int32_t keycode, int32_t modifiers);
void launcher_binds_set_assist_key(LauncherModel* model, int assist, int32_t code);
void launcher_binds_set_camera(LauncherModel* model, int action, int32_t code);
void launcher_binds_reset_camera(LauncherModel* model);
void launcher_binds_refresh_camera(LauncherModel* model);
// The light gun's two switches, kept with the keyboard bindings.
void launcher_binds_set_zapper(bool mouse_aims, bool show_crosshair);
void launcher_binds_reset_player(LauncherModel* model, int player);
void launcher_binds_save_psx_keyboard(LauncherModel* model, int player);

// ---- Gamepad players' pads ----
void launcher_binds_hydrate_psx_pad_names(LauncherModel* model);
// Every frame after the pads were polled.
void launcher_binds_sync_psx_pad_sources(LauncherModel* model, const LauncherPad* pads, int count);
// Once when the launcher ends with play or relaunch.
void launcher_binds_prepare_psx_launch(LauncherModel* model, const LauncherPad* pads, int count);
void launcher_binds_apply_psx_pad_profile(LauncherModel* model, int index);
void launcher_binds_save_psx_gamepad(LauncherModel* model, int player);
void launcher_binds_rename_psx_gamepad(LauncherModel* model, int player, const char* name);
void launcher_binds_delete_psx_gamepad(LauncherModel* model, int player);
int launcher_binds_psx_known_count(void);
int launcher_binds_psx_known_at(int index, char* guid, int guid_size, char* name, int name_size);
int launcher_binds_psx_name_is_custom(const char* guid);
// The other families' twins: the N64 pad store's profiles in its input.ini,
// and the SUPER NINTENDO pads' [Controller.<guid>] profiles in config.ini
// (players 1..8; apply takes a player index 0..7 like the PlayStation's).
void launcher_binds_save_n64_gamepad(LauncherModel* model, int player);
void launcher_binds_rename_n64_gamepad(LauncherModel* model, int player, const char* name);
void launcher_binds_delete_n64_gamepad(LauncherModel* model, int player);
void launcher_binds_save_snes_gamepad(LauncherModel* model, int player);
void launcher_binds_rename_snes_gamepad(LauncherModel* model, int player, const char* name);
void launcher_binds_delete_snes_gamepad(LauncherModel* model, int player);
void launcher_binds_apply_snes_pad_profile(LauncherModel* model, int index);
int launcher_binds_snes_profile_exists(LauncherModel* model, int player);
// Every frame after the pads were polled; nothing off SUPER NINTENDO.
void launcher_binds_hydrate_snes_pad_names(LauncherModel* model, const LauncherPad* pads, int count);

// ---- Keyboard profiles (none while the host keeps its own tables); players
// 1..8, results KBP_* ----
int launcher_binds_kb_profiles_supported(LauncherModel* model, int player);
const char* launcher_binds_kb_profiles_dir(LauncherModel* model);
int launcher_binds_kb_profile_list(LauncherModel* model, char (*names)[33], int capacity);
int launcher_binds_kb_profile_in_use(LauncherModel* model, int player, char* name, int size);
uint32_t launcher_binds_kb_keys_stamp(LauncherModel* model, int player);
int launcher_binds_kb_profile_save_as(LauncherModel* model, int player, const char* name, int replace);
int launcher_binds_kb_profile_load(LauncherModel* model, int player, const char* name);
int launcher_binds_kb_profile_rename(LauncherModel* model, const char* old_name, const char* new_name);
int launcher_binds_kb_profile_delete(LauncherModel* model, const char* name);
int launcher_binds_load_keyboard_file(LauncherModel* model, int player, const char* path);

}  // extern "C"

// The display text of a key code: "(unbound)", "Mouse1".."Mouse5" or SDL's
// scancode name, at most 31 characters.
std::string launcher_key_label(int32_t code);
// Reads config.ini text's [KeyMap] into the hotkey labels and, on the
// PlayStation family, the assist keys.
void launcher_binds_read_keymap(LauncherModel* model, std::string_view text);
// The fallback display name of a pad GUID.
std::string launcher_pad_fallback_name(std::string_view guid);
// The input.ini the PlayStation pad store uses now.
const char* launcher_binds_input_ini_path(void);
// The keybinds.ini the keyboard store uses now.
const char* launcher_binds_keybinds_path(void);

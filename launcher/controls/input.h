// What drives each controller seat before the game starts: the host input
// that feeds a player (none, keyboard, gamepad, PS1 Mouse or GunCon), the
// controller type the seat presents, its dead zone, player 1's paired
// pointer, and the capture of new key and button bindings for the controls
// pages. Plain operations on the model's working settings; nothing is
// written to disk. User-interface thread only.
#pragma once

#include <cstdint>

struct LauncherModel;

enum {
    LAUNCHER_SRC_NONE = 0,
    LAUNCHER_SRC_KEYBOARD = 1,
    LAUNCHER_SRC_GAMEPAD = 2,
    LAUNCHER_SRC_MOUSE = 3,
    LAUNCHER_SRC_GUNCON = 4
};

enum { LAUNCHER_PAD_ANALOG = 1, LAUNCHER_PAD_DIGITAL = 2, LAUNCHER_PAD_NEGCON = 3 };

// "None", "Keyboard", "Gamepad", "PS1 Mouse", "GunCon".
extern const char* const kSrcNames[5];
// The order Map all walks the PlayStation buttons in: d-pad, left stick,
// Cross, Circle, Square, Triangle, right stick, L1, L2, R1, R2, Start,
// Select, L3, R3.
extern const int kPsxGamepadBindOrder[24];

extern "C" {

// Seats are clamped to 0..7 throughout.
void launcher_model_set_source(LauncherModel* model, int seat, int kind, int pad_index, const char* name,
                               const char* guid);
// Player 1's source from the source picker, with the one-player mouse rules.
void launcher_model_set_primary_source(LauncherModel* model, int kind, int pad_index, const char* name,
                                       const char* guid);
void launcher_model_cycle_player_src(LauncherModel* model, int seat);
int launcher_model_mouse_source_available(const LauncherModel* model);
int launcher_model_guncon_source_available(const LauncherModel* model);
int launcher_model_source_is_pointer(int kind);
int launcher_model_mouse_pair_available(const LauncherModel* model);
// 1 or 2: the port of the one-player PS1 Mouse; 0 without one.
int launcher_model_mouse_pair_port(const LauncherModel* model);
// The 0-based seat of the other input beside the one-player mouse; -1 none.
int launcher_model_mouse_pair_pad_seat(const LauncherModel* model);
void launcher_model_set_mouse_pair_port(LauncherModel* model, int port);
void launcher_model_set_mouse_source(LauncherModel* model, int on);
// Never null.
const char* launcher_model_player_src_label(const LauncherModel* model, int seat);

void launcher_model_set_pad_mode(LauncherModel* model, int seat, int type);
int launcher_model_negcon_mode_available(const LauncherModel* model);
int launcher_model_active_button_count(const LauncherModel* model, int seat);
void launcher_model_set_deadzone(LauncherModel* model, int seat, int percent);
int launcher_model_deadzone_delta(LauncherModel* model, int seat, int delta);
void launcher_model_set_mouse_sensitivity(LauncherModel* model, float value);
void launcher_model_toggle_mouse_invert_x(LauncherModel* model);
void launcher_model_toggle_mouse_invert_y(LauncherModel* model);
void launcher_model_set_mouse_bind(LauncherModel* model, int mouse_button, int controller_button);
void launcher_model_set_gyro_sensitivity(LauncherModel* model, float value);

// ---- Binding capture (the caller watches model->capture) ----
void launcher_model_begin_capture(LauncherModel* model, int button);
void launcher_model_begin_capture_slot(LauncherModel* model, int button, int slot);
void launcher_model_begin_pad_capture(LauncherModel* model, int button);
void launcher_model_begin_map_all(LauncherModel* model);
void launcher_model_map_all_advance(LauncherModel* model);
void launcher_model_begin_assist_capture(LauncherModel* model, int assist, int from_gamepad);
void launcher_model_set_captured_key(LauncherModel* model, int scancode);
void launcher_model_set_captured_pad(LauncherModel* model, int value);
// The stored value of a gamepad button captured for an assist: button + 1,
// a button mask (1000 + bit) for the mask assist, 0 for a button that has
// no such value.
int launcher_model_assist_pad_button_capture_binding(const LauncherModel* model, int assist, int button);
void launcher_model_reset_player_bindings(LauncherModel* model, int seat);
void launcher_model_reset_assist_bindings(LauncherModel* model);
void launcher_model_cancel_capture(LauncherModel* model);
void launcher_model_begin_hk_capture(LauncherModel* model, int hotkey);
void launcher_model_cancel_hk_capture(LauncherModel* model);
void launcher_model_begin_camera_capture(LauncherModel* model, int key);
void launcher_model_cancel_camera_capture(LauncherModel* model);

}  // extern "C"

// Tests the other seat and card operations share.
namespace launcher_rules {
// The active profile's key is "psx".
bool psx(const LauncherModel* model);
bool mouse_allowed(const LauncherModel* model);  // the host allows the PS1 Mouse
int clamp_seat(int seat);
}  // namespace launcher_rules

// The host players' devices into the emulated ports, once per host frame:
// capture of one port (keyboard bindings, gamepad, developer any-controller
// input), the controller presentation policy that mods may install, the
// pad adapter that merges mod sources, transforms and the local mouse, the
// per-frame sampling with its replay and override precedence, opposite
// direction resolution and post-load input guard, and the host mouse as the
// emulated mouse and light gun. Emulation thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/input/psx_net_pad.h"

struct PlayerInput;

// ---- Presentation policy and mode overrides ----

// Which host devices a capture reads.
struct PadSources {
    bool own = true;             // the player's own device
    bool keyboard_echo = true;   // the player's keyboard bindings may be merged in
    bool any_controller = false; // player 1 with developer any-controller input
};

// The 48-byte record handed to a policy.
struct PsxControllerPolicyRecord {
    uint32_t size;
    uint32_t player;  // 1-based
    uint32_t port;    // 0-based
    uint32_t requested_mode;
    uint32_t requested_mode_again;
    uint32_t stick_active;
    uint32_t dpad_active;
    uint32_t buttons;
    uint32_t stick[4];
};
static_assert(sizeof(PsxControllerPolicyRecord) == 48);

using PsxControllerPolicyFn = int (*)(const void* record);

struct ModControllerPolicy {
    PsxControllerPolicyFn callback = nullptr;
    uint32_t initial_mode = 1;
    uint32_t config_capable = 0;
};
extern ModControllerPolicy g_mod_controller_policy[5];
extern int32_t g_mod_controller_mode_override[5];  // -1 none, else 1 or 2

extern "C" {
int psx_mod_set_controller_presentation_policy(unsigned player, PsxControllerPolicyFn policy, unsigned initial_mode,
                                               unsigned config_capable);
int psx_mod_set_controller_mode_override(unsigned player, unsigned mode);
}
int controller_policy_resolve_mode(int port, int player_number, int mode, const PadSources& sources,
                                   const PlayerInput& player, uint16_t buttons, const uint8_t sticks[4]);
// Asks an installed policy directly (record as given; stick and D-pad facts
// supplied by the caller); the base mode when none is installed or it
// answers something else than 1 or 2.
int controller_policy_ask(int port, int base_mode, uint32_t requested, uint32_t stick_active, uint32_t dpad_active,
                          uint16_t buttons, const uint8_t sticks[4]);
// Game-start reset of the policies and overrides.
void controller_policy_reset();

// ---- Capture of one port ----

extern bool g_controller_mode_locked;  // the game keeps every port out of live pad mode
// The game locks every pad to digital: no analog pads on the multitap.
extern bool g_force_digital_pads;

int capture_pad_slot_view(int port, PsxNetPad* out, bool neutral, bool view_only);
int capture_pad_slot_exclusive(int player, PsxNetPad* out, int port);
int capture_host_layer_pad(PsxNetPad* out, uint16_t buttons, const uint8_t sticks[4], bool neutral, bool view_only,
                           int port);
int pad_from_keyboard(int player_number);
bool live_pad_mode(int port);
int assert_sio_pad_profile(int port, bool force);
void toggle_live_pad_mode(int port);
bool dev_any_input_enabled();
void dev_any_controller_sticks(uint8_t sticks[4]);
int p1_host_button_down(int button);
int p1_host_axis_value(int axis);
int title_pad_default(int);
extern int g_title_direct_button;
// Every connected gamepad as a player record, opened when needed (the
// guard, policy and developer paths walk them).
template <typename F>
void for_each_connected_gamepad(F&& f);

// ---- Per-frame sampling ----

extern bool g_controller_ports_swapped;
extern uint16_t g_replay_p1_buttons;
extern uint8_t g_replay_p1_sticks[4];
// While a replay owns player 1: the replay's buttons and sticks on port 1,
// port 2 released; answers whether it did.
bool put_replay_pads();
extern uint32_t g_savestate_input_guard_min_until;
extern uint32_t g_savestate_input_guard_max_until;

struct PSXModControllerState;
struct PSXModPadFrame;
struct PSXModPadOutput;

// The pad adapter table: a user pointer and ten callbacks (null where a
// slot may be absent).
struct PadExtOps {
    void* user;
    int (*guard_active)(void* user);
    int (*capture_local)(void* user, int port, PsxNetPad* out, int neutral);
    int (*source_sample)(void* user, int port, PSXModControllerState* state, int* released);
    void (*source_release)(void* user, int port, PsxNetPad* out);
    void (*source_resolve)(void* user, int port, const PSXModControllerState* state, int guard, PsxNetPad* out);
    void (*mouse_reset)(void* user);
    void (*mouse_fold)(void* user, int valid, int type, uint16_t buttons, uint8_t* axis2, uint8_t* axis3);
    void (*host_extras)(void* user, int port, uint32_t* flags, uint32_t* left_trigger, uint32_t* right_trigger);
    int (*pad_transform)(void* user, int port, const PSXModPadFrame* frame, const PSXModPadOutput* prior,
                         PSXModPadOutput* out);
    int (*host_pad)(void* user, int port, uint16_t* buttons, uint8_t axes[4]);
};

// Eleven flags, in order; live local input needs all of them clear.
struct LocalInputState {
    uint32_t override_pending, headless, netplay, netplay_resim, selfcheck_locked, selfcheck_resim, render_pass,
        savestate_menu, rewind_open, input_guard, host_ui;
};

void sample_pad_into_sio(int override);
int pad_ext_resolve(const PadExtOps* ops, int port, PsxNetPad* out);
// One port through the host's own adapter (the one sample_pad_into_sio uses).
int pad_adapter_resolve(int port, PsxNetPad* out);
// A mod pad transform's changed frame on a pad: its buttons and type, the
// NeGcon bytes for type 3, the sticks for the other analog types, centred
// axes for a digital pad.
void pad_take_transform_output(PsxNetPad* out, const PSXModPadOutput& result);
void apply_pad_slot_to_sio(int port, const PsxNetPad& pad);
extern "C" {
void psx_pad_update_input(unsigned port, const PsxNetPad* pad);
void psx_pad_apply_to_sio(unsigned port, const PsxNetPad* pad);
}
int pad_ext_live(const LocalInputState* state);
bool local_mouse_live(int override);
// What the host frame tells the local mouse policy each frame: live local
// input, except in a capture run or while a player's device is the mouse
// (the host mouse is then that player's emulated mouse).
bool local_mouse_frame_live(int override);
int pad_ext_guard_active(void* user);
void pad_ext_host_extras(void* user, int port, uint32_t* flags, uint32_t* left_trigger, uint32_t* right_trigger);
void pad_ext_source_release(void* user, int port, PsxNetPad* out);
void controller_port_swap_toggle();
// Arms the post-load input guard: min now + 90 ms, max now + 700 ms.
void arm_input_guard();
bool savestate_input_guard_active();
// The guard's millisecond ticks from another source (null: SDL's ticks).
void input_guard_set_ticks_for_test(uint32_t (*source)());
// Whether any confirm input is still held (Return, keypad Enter, Space, L,
// player 1's keyboard pad, any gamepad button).
bool input_guard_anything_held();
// The opposite-direction resolution of one port (the raw word in, the word
// the game sees out).
uint16_t pad_resolve_opposites(int port, uint16_t buttons);

// ---- Host mouse and light gun ----

extern bool g_mouse_captured;
bool mouse_capture_requested();
void mouse_set_relative(bool relative);
// The mouse and light-gun step at the end of sampling (not headless).
void host_mouse_and_guncon_frame();
// One frame's relative motion times the sensitivity, with the remainders of
// earlier frames: the whole counts out (toward zero), the remainders kept.
void mouse_scaled_motion(float dx, float dy, double sensitivity, double frac[2], int* mx, int* my);
// The light gun's buttons from its key bindings (0xFFFF: none pressed), and
// whether an off-screen control is held.
unsigned guncon_buttons(const uint8_t* keys, bool* off_screen);
// Light-gun position from a pointer in window coordinates: picture found
// inside the window by the aspect, display range from the GPU; X 1, Y 10
// off screen.
void guncon_position(float px, float py, int win_w, int win_h, int aspect_num, int aspect_den, bool pal,
                     bool off_screen, unsigned* x, unsigned* y);
// Shows the crosshair while aiming, the system's cursor otherwise.
void guncon_crosshair(bool on);

// Everything of sampling, capture, policy and mouse back to program start
// (tests).
void pad_input_reset();
void pad_capture_reset();
void host_mouse_reset();

// ---- Implementation of the template ----

#include "host/input/input_players.h"
#include "host/video/sdl_shim.h"

// What makes the crosshair (tests; null: the system's).
void host_mouse_set_cursor_maker_for_test(SDL_Cursor* (*make)(SDL_SystemCursor));

template <typename F>
void for_each_connected_gamepad(F&& f) {
    for (int i = 0; i < Tamarind::sdl3::GetJoystickCount(); ++i) {
        const Tamarind::sdl3::JoystickEntry j = Tamarind::sdl3::GetJoystickEntry(i);
        if (!Tamarind::sdl3::IsGamepad(j)) continue;
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(j.id);
        if (!pad) pad = Tamarind::sdl3::OpenGamepad(j);  // kept open: SDL counts opens, players share it
        if (!pad) continue;
        PlayerInput probe;
        probe.device = kDeviceGamepad;
        probe.gamepad = pad;
        probe.deadzone = 0;  // the global dead zone
        const std::string guid = Tamarind::sdl3::JoystickGUIDString(j);
        std::snprintf(probe.device_text, sizeof probe.device_text, "%s", guid.c_str());
        if (f(probe)) return;
    }
}

// What the start-up, the teardown and the host frame use of host input,
// hotkeys and the in-game menus: the pause refusal probe, sampling host input into the emulated pads, draining host events, the
// pause service and the nested menu loops, pad and keyboard hotkeys, the
// local mouse, rumble, and the menu overlay image.
#pragma once

#include <SDL.h>

#include <cstdint>

// The pause service refuses to pause while the probe answers non-zero.
typedef int (*PsxPauseRefuseProbe)(void);
void psx_host_pause_set_refuse_probe(PsxPauseRefuseProbe probe);
PsxPauseRefuseProbe psx_host_pause_refuse_probe();
void psx_local_mouse_clear();

// Latched fast forward (toggle mode), set by fast_forward_toggle_poll_buttons.
extern int g_manual_turbo_latched;

void sample_pad_into_sio(int port1_override);
void apply_input_override_port2(int word);
void apply_input_override_seats();
void apply_input_override_to_sio(int word);
void env_pad_hold_apply();
void mod_controller_source_begin_frame();
void update_controller_rumble();

// False when the process is closing.
bool drain_host_events();
void host_pause_service();
void host_pause_loop();
void runtime_menu_host_loop();
void savestate_menu_host_pause_loop();
void rewind_host_pause_loop();
int psx_host_pause_depth();
int runtime_menu_chord_down();
void psx_runtime_menu_open();
int psx_runtime_menu_is_open();

// kind 1 save-state menu, 2 fast forward.
int hotkey_shortcut_down(int kind, int chord);
// action 1 fast forward.
int host_keymap_down(int action, const uint8_t* keys, SDL_Keymod modifiers);
// The keyboard state minus the keys player bindings use (SDL_NUM_SCANCODES bytes).
void psx_keybinds_host_keys(const uint8_t* state, uint8_t* out_keys);
bool steam_desktop_echo_guard();
int p1_host_button_down(int button);
void rewind_poll_toggle_buttons();
void fast_forward_toggle_poll_buttons();
void refresh_player_devices();

bool local_mouse_live(int port1_override);
void psx_local_mouse_begin(SDL_Window* window, bool live);
void psx_local_mouse_reset();
bool psx_local_mouse_installed();
bool mouse_capture_requested();
void mouse_set_relative(bool on);

// Ends the process for a replay or capture run.
void replay_exit(int status, const char* reason);

// The runtime or save-state menu drawn as an ARGB image over the output.
int psx_host_menu_overlay_image(const uint32_t** pixels, int* w, int* h);

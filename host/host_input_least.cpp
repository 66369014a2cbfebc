// Smallest working form of host input, hotkeys and the in-game menus as the
// host frame calls them: host events are drained (a quit request ends the
// run), no pad is sampled, no hotkey is held, no menu opens and no mouse
// state is kept. Host input replaces this file.
#include "host/host_input.h"

#include <cstdlib>
#include <cstring>

namespace {
PsxPauseRefuseProbe s_refuse_probe = nullptr;
}  // namespace

void psx_host_pause_set_refuse_probe(PsxPauseRefuseProbe probe) { s_refuse_probe = probe; }
PsxPauseRefuseProbe psx_host_pause_refuse_probe() { return s_refuse_probe; }
void psx_local_mouse_clear() {}

int g_manual_turbo_latched = 0;

void sample_pad_into_sio(int) {}
void apply_input_override_port2(int) {}
void apply_input_override_seats() {}
void apply_input_override_to_sio(int) {}
void env_pad_hold_apply() {}
void mod_controller_source_begin_frame() {}
void update_controller_rumble() {}

bool drain_host_events() {
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) open = false;
    }
    return open;
}

void host_pause_service() {}
void host_pause_loop() {}
void runtime_menu_host_loop() {}
void savestate_menu_host_pause_loop() {}
void rewind_host_pause_loop() {}
int psx_host_pause_depth() { return 0; }
int runtime_menu_chord_down() { return 0; }
void psx_runtime_menu_open() {}
int psx_runtime_menu_is_open() { return 0; }

int hotkey_shortcut_down(int, int) { return 0; }
int host_keymap_down(int, const uint8_t*, SDL_Keymod) { return 0; }
void psx_keybinds_host_keys(const uint8_t* state, uint8_t* out_keys) {
    if (state && out_keys) std::memcpy(out_keys, state, SDL_NUM_SCANCODES);
}
bool steam_desktop_echo_guard() { return false; }
int p1_host_button_down(int) { return 0; }
void rewind_poll_toggle_buttons() {}
void fast_forward_toggle_poll_buttons() {}
void refresh_player_devices() {}

bool local_mouse_live(int) { return false; }
void psx_local_mouse_begin(SDL_Window*, bool) {}
void psx_local_mouse_reset() {}
bool psx_local_mouse_installed() { return false; }
bool mouse_capture_requested() { return false; }
void mouse_set_relative(bool) {}

void replay_exit(int status, const char*) { std::exit(status); }

int psx_host_menu_overlay_image(const uint32_t** pixels, int* w, int* h) {
    if (pixels) *pixels = nullptr;
    if (w) *w = 0;
    if (h) *h = 0;
    return 0;
}

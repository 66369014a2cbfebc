// The start-up and reset steps of host input.
#include "host/input/host_input.h"
#include "host/menus/ingame_menu.h"

#include "config/runtime_settings.h"
#include "config/user_settings.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/input/controller_map.h"
#include "host/input/host_keymap.h"
#include "host/input/psx_keybinds.h"
#include "host/replay/replay_host.h"
#include "host/startup/start_flags.h"

#include <SDL.h>

#include <cstdio>

void host_input_apply_user_settings(const TamarindV4::UserSettings& s) {
    for (int i = 0; i < kInputPlayers; ++i) {
        set_player_device(g_players[i], s.pad_device[i], s.pad_mode[i]);
        g_players[i].deadzone = s.pad_deadzone[i];
    }
    if (s.has_deadzone) controller_deadzone = s.deadzone;
    if (s.has_mouse_sensitivity) g_runtime_settings.mouse_sensitivity = s.mouse_sensitivity;
    if (s.has_mouse_capture) g_runtime_settings.mouse_capture_wanted = s.mouse_capture ? 1 : 0;
    if (s.has_jogcon_force_feedback) psx_jogcon_ffb_set_player_enabled(s.jogcon_force_feedback ? 1 : 0);
}

void host_input_startup(const char* argv0, const TamarindV4::UserSettings& settings) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "tamarind: gamepads unavailable: %s\n", SDL_GetError());
    }
    load_input_config(argv0);
    host_keymap_set_plain_game(g_standalone ? 1 : 0);
    load_host_keymap(argv0);
    host_input_apply_user_settings(settings);
    input_game_start_reset();
    refresh_player_devices();
}

void input_game_start_reset() {
    controller_policy_reset();
    mod_controller_source_reset();
    mod_pad_transform_reset();
    rumble_reset_mod_entries();
    g_p1_claim_latched = g_p1_claimed_buttons = 0;
    psx_local_mouse_clear();
}

void host_input_reset_all() {
    input_players_reset();
    controller_map_reset();
    psx_keybinds_reset();
    host_keymap_reset();
    pad_input_reset();
    mod_input_reset();
    input_overrides_reset();
    host_hotkeys_reset();
    pause_stack_reset();
    rumble_reset();
    host_mod_settings_reset();
    replay_host_reset();
    ingame_menus_reset();
}

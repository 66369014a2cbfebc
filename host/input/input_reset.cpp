// The game-start and reset steps of host input.
#include "host/input/host_input.h"
#include "host/menus/ingame_menu.h"

#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/input/controller_map.h"
#include "host/input/host_keymap.h"
#include "host/input/psx_keybinds.h"
#include "host/replay/replay_host.h"

void input_game_start_reset() {
    controller_policy_reset();
    mod_controller_source_reset();
    mod_pad_transform_reset();
    rumble_reset_mod_entries();
    g_p1_claim_latched = g_p1_claimed_buttons = 0;
    psx_local_mouse_clear();
    psx_keybinds_clear_session_players();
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

#include "host/input/input_players.h"

#include "host/input/controller_map.h"
#include "host/input/mod_input.h"
#include "host/input/pad_input.h"
#include "host/input/rumble.h"
#include "host/startup/runtime_paths.h"
#include "host/video/sdl_shim.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/state_hooks.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

PlayerInput g_players[kInputPlayers];

namespace {

// What refresh_player_devices last presented to the serial port per port.
struct Presented {
    uint32_t device = 0;
    uint32_t wheel = 0;  // wheel flag + 1
    uint32_t instance = kNoInstance;
    uint8_t live = 0;
};
Presented s_presented[kInputPlayers];

constexpr const char* kWheelTokens[] = {"wheel", "g29",  "g920", "g923",       "g27",        "g25",
                                        "driving force", "t150", "t300", "t500", "t248", "tx racing",
                                        "thrustmaster", "fanatec", "moza"};



void set_text(PlayerInput& p, const std::string& text) {
    std::snprintf(p.device_text, sizeof p.device_text, "%s", text.c_str());
}

}  // namespace

bool psx_controller_name_is_wheel(const char* name) {
    if (!name) return false;
    const std::string n = ascii_lower_copy(name);
    for (const char* token : kWheelTokens) {
        if (n.find(token) != std::string::npos) return true;
    }
    return false;
}

bool any_player_uses(uint32_t device) {
    for (const PlayerInput& p : g_players) {
        if (p.device == device) return true;
    }
    return false;
}

int player_threshold(const PlayerInput& player) {
    return player.deadzone >= 1 ? player.deadzone : controller_deadzone;
}

void set_player_device(PlayerInput& player, const std::string& name, int mode) {
    player.mode = static_cast<uint32_t>(mode);
    player.device_text[0] = '\0';
    player.adopted = 0;
    const std::string trimmed = trim_copy(name);
    const std::string n = ascii_lower_copy(trimmed);
    if (n.empty() || n == "none") player.device = kDeviceNone;
    else if (n == "keyboard") player.device = kDeviceKeyboard;
    else if (n == "mouse") player.device = kDeviceMouse;
    else if (n == "guncon") player.device = kDeviceGuncon;
    else if (n == "auto" || n == "gamepad" || n == "controller") player.device = kDeviceGamepad;
    else {
        player.device = kDeviceGamepad;
        set_text(player, trimmed);
    }
}

void open_player(PlayerInput& player, int slot) {
    const auto self = static_cast<size_t>(&player - g_players);
    const bool in_table = self < kInputPlayers;
    int text_match = -1, ordinary = -1, second_choice = -1, chosen = -1;
    const int count = Tamarind::sdl3::GetJoystickCount();
    for (int i = 0; i < count && chosen < 0; ++i) {
        const Tamarind::sdl3::JoystickEntry j = Tamarind::sdl3::GetJoystickEntry(i);
        if (!Tamarind::sdl3::IsGamepad(j)) continue;
        const uint32_t id = static_cast<uint32_t>(j.id);
        const std::string guid = Tamarind::sdl3::JoystickGUIDString(j);
        bool taken = false, pinned_elsewhere = false;
        for (size_t k = 0; k < kInputPlayers; ++k) {
            if (in_table && k == self) continue;
            const PlayerInput& other = g_players[k];
            if (other.gamepad && other.instance == id) taken = true;
            if (other.device == kDeviceGamepad && other.pinned_instance == id) pinned_elsewhere = true;
        }
        if (taken) continue;
        if (pinned_elsewhere && player.pinned_instance != id) continue;
        if (id == player.pinned_instance && (!player.device_text[0] || guid == player.device_text)) {
            chosen = i;
            break;
        }
        if (id != player.pinned_instance && player.device_text[0] && guid == player.device_text && text_match < 0) {
            text_match = i;
            continue;
        }
        const bool valve_desktop = Tamarind::sdl3::JoystickVendor(j) == 0x28DE && Tamarind::sdl3::JoystickProduct(j) != 0x11FF;
        int& group = valve_desktop ? second_choice : ordinary;
        if (group < 0) group = i;
    }
    if (chosen < 0) chosen = text_match >= 0 ? text_match : ordinary >= 0 ? ordinary : second_choice;
    if (chosen < 0) return;
    const Tamarind::sdl3::JoystickEntry j = Tamarind::sdl3::GetJoystickEntry(chosen);
    SDL_GameController* pad = Tamarind::sdl3::OpenGamepad(j);
    if (!pad) return;
    player.gamepad = pad;
    const SDL_JoystickID id = Tamarind::sdl3::GetJoystickID(Tamarind::sdl3::GetGamepadJoystick(pad));
    player.instance = player.pinned_instance = static_cast<uint32_t>(id);
    set_text(player, Tamarind::sdl3::GamepadGUIDString(pad));
    const char* name = Tamarind::sdl3::GetGamepadName(pad);
    player.steering_wheel = psx_controller_name_is_wheel(name) ? 1 : 0;
    player.rumble_sent = 0;
    player.rumble_refusal_logged = 0;
    std::printf("tamarind runtime: opened controller for slot %d (instance %d): %s\n", slot + 1, static_cast<int>(id),
                name ? name : "(unnamed)");
    if (player.steering_wheel) {
        std::printf("tamarind runtime: steering wheel detected for slot %d; using JogCon SIO input\n", slot + 1);
    }
}

void close_player(PlayerInput& player) {
    if (player.jogcon.running) jogcon_haptic_stop(player.jogcon);
    player.jogcon.last_constant = 0;
    player.jogcon.last_spring = 0;
    player.jogcon.running = 0;
    psx_jogcon_haptic_close(&player.jogcon);
    player.haptic_tried = 0;
    if (player.gamepad) {
        if (player.last_small || player.last_large) Tamarind::sdl3::RumbleGamepad(player.gamepad, 0, 0, 0);
        Tamarind::sdl3::CloseGamepad(player.gamepad);
        player.gamepad = nullptr;
        player.instance = kNoInstance;
    }
    player.last_small = player.last_large = 0;
    player.rumble_sent = player.rumble_refusal_logged = 0;
    player.steering_wheel = 0;
}

void close_all_players() {
    for (PlayerInput& p : g_players) close_player(p);
}

void refresh_player_devices() {
    psx_local_mouse_reset();
    const bool netplay = psx_netplay_active() != 0;
    for (int i = 0; i < kInputPlayers; ++i) {
        PlayerInput& p = g_players[i];
        if (p.gamepad) {
            const bool connected = Tamarind::sdl3::GamepadConnected(p.gamepad);
            const std::string guid = Tamarind::sdl3::GamepadGUIDString(p.gamepad);
            const bool same = !p.device_text[0] || guid.empty() || guid == p.device_text;
            if (!(p.device == kDeviceGamepad && connected && same)) close_player(p);
        } else if (p.device != kDeviceGamepad) {
            close_player(p);
        }
        if (p.adopted && !p.gamepad) {
            p.device = kDeviceKeyboard;
            p.adopted = 0;
            p.device_text[0] = '\0';
        } else if (p.device == kDeviceGamepad && !p.gamepad) {
            open_player(p, i);
        }
        if (netplay || psx_selfcheck_input_locked()) continue;
        if (i == 0 && p.device == kDeviceKeyboard) {
            bool others = false;
            for (int k = 1; k < kInputPlayers; ++k) others = others || g_players[k].device == kDeviceGamepad;
            if (!others) {
                p.device = kDeviceGamepad;
                p.device_text[0] = '\0';
                p.pinned_instance = kNoInstance;
                if (!p.gamepad) open_player(p, 0);
                if (p.gamepad) {
                    p.adopted = 1;
                    std::printf("tamarind runtime: keyboard seat %d adopted controller (instance %d); keyboard binds "
                                "stay live\n",
                                1, static_cast<int>(p.instance));
                } else {
                    p.device = kDeviceKeyboard;
                }
            }
        }
        Presented& mem = s_presented[i];
        if (live_pad_mode(i)) {
            const Presented now{p.device, p.steering_wheel + 1u, p.instance, 1};
            if (!mem.live || mem.device != now.device || mem.wheel != now.wheel || mem.instance != now.instance) {
                mem = now;
                assert_sio_pad_profile(i, false);
                sio_reset_dualshock(i);
            }
            continue;
        }
        mem = {p.device, p.steering_wheel + 1u, p.instance, 0};
        const int m = assert_sio_pad_profile(i, false);
        int type = 0;
        uint8_t s = 128;
        const int t = mod_pad_transform_initial_type(i);
        if (t >= 0) {
            type = t;
            if (t == 1 || t == 2) sio_set_pad_config_capable(i, 1);
            if (t == 3) s = 0;
        } else if (p.steering_wheel) {
            type = 2;
            sio_set_pad_config_capable(i, 1);
        } else if (m == kModeNegcon) {
            type = 3;
            s = 0;
        } else if (m == kModeAnalog) {
            type = 1;
            sio_set_pad_config_capable(i, 1);
        }
        sio_set_pad_type(i, static_cast<unsigned>(type), 128, s, s, s);
    }
}

void input_players_reset() {
    for (PlayerInput& p : g_players) {
        if (p.gamepad) Tamarind::sdl3::CloseGamepad(p.gamepad);
        if (p.jogcon.haptic) Tamarind::sdl3::CloseHaptic(p.jogcon.haptic);
        p = PlayerInput{};
    }
    for (Presented& m : s_presented) m = Presented{};
}

#include "launcher/controls/input.h"

#include "launcher/model/model.h"
#include "launcher/model/system_profiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

const char* const kSrcNames[5] = {"None", "Keyboard", "Gamepad", "PS1 Mouse", "GunCon"};
const int kPsxGamepadBindOrder[24] = {0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12, 13};

namespace launcher_rules {

bool psx(const LauncherModel* m) { return m && m->system_profile && std::strcmp(m->system_profile->key, "psx") == 0; }
bool mouse_allowed(const LauncherModel* m) { return m && m->host && m->host->mouse_source_allowed; }
int clamp_seat(int seat) { return std::clamp(seat, 0, RECOMP_LAUNCHER_PLAYERS - 1); }

}  // namespace launcher_rules

namespace {

using launcher_rules::clamp_seat;
using launcher_rules::mouse_allowed;
using launcher_rules::psx;

bool guncon_allowed(const LauncherModel* m) { return m && m->host && m->host->guncon_allowed; }
bool negcon_allowed(const LauncherModel* m) { return m && m->host && m->host->negcon_allowed; }
bool snes(const LauncherModel* m) { return m && m->system_profile && std::strcmp(m->system_profile->key, "snes") == 0; }
bool has_type_table(const LauncherModel* m) { return m->system_profile && m->system_profile->controller_types; }

template <size_t N>
void copy_text(char (&dst)[N], const char* src) {
    std::snprintf(dst, N, "%s", src ? src : "");
}

void clear_pad(LauncherModel* m, int seat) {
    m->settings.pad_slot[seat] = 0;
    m->player_pad_instance[seat] = 0;
    m->pad_name[seat][0] = '\0';
    m->settings.gamepad_guid[seat][0] = '\0';
}

void store_pad(LauncherModel* m, int seat, int index, const char* name, const char* guid) {
    m->settings.pad_slot[seat] = index + 1;
    m->player_pad_instance[seat] = index;
    copy_text(m->pad_name[seat], name ? name : "Gamepad");
    copy_text(m->settings.gamepad_guid[seat], guid);
}

// On SUPER NINTENDO one gamepad never drives two seats: the others holding
// the same slot let it go first.
void release_slot(LauncherModel* m, int seat, int index) {
    if (!snes(m)) return;
    for (int i = 0; i < RECOMP_LAUNCHER_PLAYERS; ++i) {
        if (i != seat && m->settings.input_source[i] == LAUNCHER_SRC_GAMEPAD && m->settings.pad_slot[i] == index + 1)
            launcher_model_set_source(m, i, LAUNCHER_SRC_NONE, 0, nullptr, nullptr);
    }
}

// Without a type table the type follows the source: keyboards are digital
// pads, gamepads analog. A negCon stays.
void type_follows_source(LauncherModel* m, int seat) {
    if (!m->controller_types_offered || !m->controller_types_changeable || has_type_table(m)) return;
    int32_t& type = m->settings.controller_type[seat];
    if (type == LAUNCHER_PAD_NEGCON) return;
    if (m->settings.input_source[seat] == LAUNCHER_SRC_KEYBOARD) type = LAUNCHER_PAD_DIGITAL;
    else if (m->settings.input_source[seat] == LAUNCHER_SRC_GAMEPAD) type = LAUNCHER_PAD_ANALOG;
}

// Seats 1 and 2 trade everything but their bindings.
void swap_first_seats(LauncherModel* m) {
    RecompLauncherCSettings& s = m->settings;
    std::swap(s.input_source[0], s.input_source[1]);
    std::swap(s.controller_type[0], s.controller_type[1]);
    std::swap(s.deadzone[0], s.deadzone[1]);
    std::swap(s.pad_slot[0], s.pad_slot[1]);
    std::swap(s.gamepad_guid[0], s.gamepad_guid[1]);
    std::swap(m->player_pad_instance[0], m->player_pad_instance[1]);
    std::swap(m->pad_name[0], m->pad_name[1]);
}

// Player 1 takes a kind other than the pointers directly.
void plain_primary(LauncherModel* m, int kind, int index, const char* name, const char* guid) {
    if (kind < 0) {
        m->settings.input_source[0] = LAUNCHER_SRC_NONE;
        clear_pad(m, 0);
        return;
    }
    const int k = std::min(kind, 4);
    if (k == LAUNCHER_SRC_GAMEPAD) {
        release_slot(m, 0, index);
        store_pad(m, 0, index, name, guid);
    } else {
        clear_pad(m, 0);
    }
    m->settings.input_source[0] = k;
}

int button_limit(const LauncherModel* m) {
    return m->system_profile ? std::clamp(m->system_profile->button_count, 0, 24) : 12;
}

void arm(LauncherModel* m, int target, bool gamepad) {
    LauncherBindCapture& c = m->capture;
    c.capture_active = true;
    c.capture_button = target;
    c.capture_slot = 0;
    c.started = true;
    c.capture_mouse_ok = true;
    c.camera_capture_active = false;
    c.assist_capture_active = false;
    c.hotkey_capture_active = false;
    c.capture_from_pad = gamepad;
}

bool pad_player(const LauncherModel* m, int seat) {
    return m->settings.input_source[seat] == LAUNCHER_SRC_GAMEPAD && m->settings.gamepad_guid[seat][0];
}

}  // namespace

extern "C" {

void launcher_model_set_source(LauncherModel* m, int seat, int kind, int pad_index, const char* name,
                               const char* guid) {
    if (!m) return;
    seat = clamp_seat(seat);
    int k = kind;
    if (kind == LAUNCHER_SRC_MOUSE) k = m->system_profile && mouse_allowed(m) && psx(m) ? kind : LAUNCHER_SRC_NONE;
    else if (kind == LAUNCHER_SRC_GUNCON)
        k = m->system_profile && guncon_allowed(m) && psx(m) ? kind : LAUNCHER_SRC_NONE;
    else if (kind < 0) k = LAUNCHER_SRC_NONE;
    else if (kind > 4) k = LAUNCHER_SRC_GUNCON;
    if (k == LAUNCHER_SRC_GAMEPAD) {
        release_slot(m, seat, pad_index);
        store_pad(m, seat, pad_index, name, guid);
    } else {
        clear_pad(m, seat);
    }
    m->settings.input_source[seat] = k;
    type_follows_source(m, seat);
}

void launcher_model_set_primary_source(LauncherModel* m, int kind, int index, const char* name, const char* guid) {
    if (!m) return;
    int32_t* src = m->settings.input_source;
    const bool pointer = kind == LAUNCHER_SRC_MOUSE || kind == LAUNCHER_SRC_GUNCON;
    if (mouse_allowed(m) && psx(m)) {
        if (m->player_count == 1) {
            if (src[0] == LAUNCHER_SRC_MOUSE) {
                if (kind == LAUNCHER_SRC_MOUSE) return;
                launcher_model_set_source(m, 0, kind, index, name, guid);
            } else if (src[1] == LAUNCHER_SRC_MOUSE) {
                if (kind == LAUNCHER_SRC_MOUSE) return;
                launcher_model_set_source(m, 1, LAUNCHER_SRC_NONE, 0, nullptr, nullptr);
                launcher_model_set_source(m, 0, kind, index, name, guid);
            } else {
                // The mouse takes seat 1; player 1's input moves to the free
                // seat 2 rather than being lost.
                if (kind == LAUNCHER_SRC_MOUSE && src[1] == LAUNCHER_SRC_NONE && src[0] != LAUNCHER_SRC_NONE)
                    swap_first_seats(m);
                launcher_model_set_source(m, 0, kind, index, name, guid);
            }
            if (kind == LAUNCHER_SRC_GAMEPAD && guid && guid[0] && src[1] == LAUNCHER_SRC_GAMEPAD &&
                std::strcmp(m->settings.gamepad_guid[1], guid) == 0)
                launcher_model_set_source(m, 1, LAUNCHER_SRC_NONE, 0, nullptr, nullptr);
        } else if (pointer) {
            src[0] = kind == LAUNCHER_SRC_MOUSE || guncon_allowed(m) ? kind : LAUNCHER_SRC_NONE;
            clear_pad(m, 0);
        } else {
            plain_primary(m, kind, index, name, guid);
        }
    } else if (pointer) {
        const bool guncon = kind == LAUNCHER_SRC_GUNCON && !mouse_allowed(m) && guncon_allowed(m) && psx(m);
        src[0] = guncon ? LAUNCHER_SRC_GUNCON : LAUNCHER_SRC_NONE;
        clear_pad(m, 0);
    } else {
        plain_primary(m, kind, index, name, guid);
    }
    type_follows_source(m, 0);
}

void launcher_model_cycle_player_src(LauncherModel* m, int seat) {
    if (!m) return;
    seat = clamp_seat(seat);
    int v = ((m->settings.input_source[seat] + 1) % 5 + 5) % 5;
    if (v == LAUNCHER_SRC_MOUSE && !(mouse_allowed(m) && psx(m))) v = LAUNCHER_SRC_GUNCON;
    if (v == LAUNCHER_SRC_GUNCON && !(guncon_allowed(m) && psx(m))) v = LAUNCHER_SRC_NONE;
    m->settings.input_source[seat] = v;
    type_follows_source(m, seat);
}

int launcher_model_mouse_source_available(const LauncherModel* m) { return mouse_allowed(m) && psx(m) ? 1 : 0; }
int launcher_model_guncon_source_available(const LauncherModel* m) { return guncon_allowed(m) && psx(m) ? 1 : 0; }
int launcher_model_source_is_pointer(int kind) {
    return kind == LAUNCHER_SRC_MOUSE || kind == LAUNCHER_SRC_GUNCON ? 1 : 0;
}

int launcher_model_mouse_pair_available(const LauncherModel* m) {
    return mouse_allowed(m) && psx(m) && m->player_count == 1 ? 1 : 0;
}

int launcher_model_mouse_pair_port(const LauncherModel* m) {
    if (!launcher_model_mouse_pair_available(m)) return 0;
    if (m->settings.input_source[0] == LAUNCHER_SRC_MOUSE) return 1;
    return m->settings.input_source[1] == LAUNCHER_SRC_MOUSE ? 2 : 0;
}

int launcher_model_mouse_pair_pad_seat(const LauncherModel* m) {
    const int port = launcher_model_mouse_pair_port(m);
    return port == 1 ? 1 : (port == 2 ? 0 : -1);
}

void launcher_model_set_mouse_pair_port(LauncherModel* m, int port) {
    const int now = launcher_model_mouse_pair_port(m);
    if (now != 0 && (port == 1 || port == 2) && port != now) swap_first_seats(m);
}

void launcher_model_set_mouse_source(LauncherModel* m, int on) {
    if (!m || !m->mouse_pairing_offered) return;
    m->settings.input_source[0] = LAUNCHER_SRC_KEYBOARD;
    clear_pad(m, 0);
    type_follows_source(m, 0);
    m->settings.mouse_pairing = on ? 1 : 0;
}

const char* launcher_model_player_src_label(const LauncherModel* m, int seat) {
    if (!m) return "None";
    seat = clamp_seat(seat);
    switch (m->settings.input_source[seat]) {
    case LAUNCHER_SRC_KEYBOARD:
        return seat == 0 && m->mouse_pairing_offered && m->settings.mouse_pairing ? "Keyboard + Mouse" : "Keyboard";
    case LAUNCHER_SRC_GAMEPAD:
        if (m->pad_name[seat][0] && std::strcmp(m->pad_name[seat], "Gamepad") != 0) return m->pad_name[seat];
        return m->settings.gamepad_guid[seat][0] ? m->settings.gamepad_guid[seat] : "Gamepad";
    case LAUNCHER_SRC_MOUSE: return mouse_allowed(m) && psx(m) ? "PS1 Mouse" : "None";
    case LAUNCHER_SRC_GUNCON: return guncon_allowed(m) && psx(m) ? "GunCon" : "None";
    default: return "None";
    }
}

void launcher_model_set_pad_mode(LauncherModel* m, int seat, int type) {
    if (!m || !m->controller_types_offered || !m->controller_types_changeable) return;
    seat = clamp_seat(seat);
    int32_t& stored = m->settings.controller_type[seat];
    const LauncherSystemProfile* p = m->system_profile;
    if (p && p->controller_types) {
        bool listed = false;
        for (int i = 0; i < p->controller_type_count; ++i) listed = listed || p->controller_types[i].id == type;
        if (type == LAUNCHER_PAD_NEGCON && negcon_allowed(m) && psx(m)) listed = true;
        if (listed) stored = type;
        return;
    }
    if (p && type == LAUNCHER_PAD_NEGCON) {
        if (negcon_allowed(m) && psx(m)) stored = type;
        return;
    }
    // No table: keyboards are digital, everything else analog or digital.
    if (type == LAUNCHER_PAD_NEGCON) return;
    if (m->settings.input_source[seat] == LAUNCHER_SRC_KEYBOARD) {
        if (type == LAUNCHER_PAD_DIGITAL) stored = type;
        return;
    }
    stored = std::clamp(type, 1, 2);
}

int launcher_model_negcon_mode_available(const LauncherModel* m) { return negcon_allowed(m) && psx(m) ? 1 : 0; }

int launcher_model_active_button_count(const LauncherModel* m, int seat) {
    if (!m || !m->system_profile) return 12;
    const LauncherSystemProfile* p = m->system_profile;
    int n = p->button_count;
    if (p->controller_types) {
        const int type = m->settings.controller_type[clamp_seat(seat)];
        for (int i = 0; i < p->controller_type_count; ++i) {
            if (p->controller_types[i].id == type) {
                n = p->controller_types[i].button_count;
                break;
            }
        }
    }
    return std::clamp(n, 0, 24);
}

void launcher_model_set_deadzone(LauncherModel* m, int seat, int percent) {
    if (m) m->settings.deadzone[clamp_seat(seat)] = std::clamp(percent, 0, 100);
}

int launcher_model_deadzone_delta(LauncherModel* m, int seat, int delta) {
    if (!m) return 0;
    int32_t& d = m->settings.deadzone[clamp_seat(seat)];
    d = static_cast<int32_t>(std::clamp(static_cast<int64_t>(d) + delta, int64_t{0}, int64_t{100}));
    return 0;
}

void launcher_model_set_mouse_sensitivity(LauncherModel* m, float value) {
    // A NaN would pass every clamp; it keeps the stored value.
    if (m && value == value) m->settings.mouse_sensitivity = std::clamp(value, 0.01f, 0.5f);
}

void launcher_model_toggle_mouse_invert_x(LauncherModel* m) {
    if (m) m->settings.mouse_invert_x = m->settings.mouse_invert_x ? 0 : 1;
}

void launcher_model_toggle_mouse_invert_y(LauncherModel* m) {
    if (m) m->settings.mouse_invert_y = m->settings.mouse_invert_y ? 0 : 1;
}

void launcher_model_set_mouse_bind(LauncherModel* m, int mouse_button, int controller_button) {
    if (!m || mouse_button < 0 || mouse_button > 2) return;
    m->settings.mouse_buttons[mouse_button] = controller_button < 0 ? -1 : controller_button;
}

void launcher_model_set_gyro_sensitivity(LauncherModel* m, float value) {
    if (m && m->gyro_supported && value == value) m->settings.gyro_sensitivity = std::clamp(value, 0.25f, 4.0f);
}

// ---- Binding capture ----

void launcher_model_begin_capture(LauncherModel* m, int button) {
    if (m && button >= 0 && button < button_limit(m)) arm(m, button, false);
}

void launcher_model_begin_capture_slot(LauncherModel* m, int button, int slot) {
    if (!m || button < 0 || button >= button_limit(m)) return;
    arm(m, button, false);
    m->capture.capture_slot = slot == 1 ? 1 : 0;
}

void launcher_model_begin_pad_capture(LauncherModel* m, int button) {
    if (!m) return;
    if (button >= 0 && button < button_limit(m)) arm(m, button, true);
    else if (m->capture.capture_active) m->capture.capture_from_pad = true;
}

void launcher_model_begin_map_all(LauncherModel* m) {
    if (!psx(m)) return;
    LauncherBindCapture& c = m->capture;
    c.map_all_step = 0;
    c.map_all_active = true;
    c.capture_wait_rest = false;
    if (button_limit(m) > 0) arm(m, 0, pad_player(m, clamp_seat(m->current_player)));
}

void launcher_model_map_all_advance(LauncherModel* m) {
    if (!m || !m->capture.map_all_active) return;
    LauncherBindCapture& c = m->capture;
    if (++c.map_all_step > 23) {
        c.map_all_active = c.capture_from_pad = c.capture_wait_rest = c.capture_active = false;
        c.map_all_step = 0;
        return;
    }
    const int button = kPsxGamepadBindOrder[c.map_all_step];
    const bool gamepad = pad_player(m, clamp_seat(m->current_player));
    // After a pad step the pad must come to rest before the next input
    // counts, so one press never binds two buttons.
    c.capture_wait_rest = gamepad;
    if (button < button_limit(m)) arm(m, button, gamepad);
}

void launcher_model_begin_assist_capture(LauncherModel* m, int assist, int from_gamepad) {
    // An assist the game does not have would swallow every event until Escape.
    if (!m || assist < 0 || assist >= m->assist_count) return;
    arm(m, assist, from_gamepad != 0);
    m->capture.assist_capture_active = true;
}

void launcher_model_set_captured_key(LauncherModel* m, int scancode) {
    if (!m || !m->capture.capture_active || m->capture.capture_from_pad) return;
    const int t = m->capture.capture_button;
    if (m->capture.assist_capture_active) {
        if (t >= 0 && t < m->assist_count) m->settings.assist_keys[t] = scancode;
        return;
    }
    const int p = clamp_seat(m->current_player);
    if (t >= 0 && t < launcher_model_active_button_count(m, p)) m->settings.key_bindings[p][t] = scancode;
}

void launcher_model_set_captured_pad(LauncherModel* m, int value) {
    if (!m || !m->capture.capture_active || !m->capture.capture_from_pad) return;
    const int t = m->capture.capture_button;
    if (m->capture.assist_capture_active) {
        if (value == 0 && m->host && m->host->assist_pad_empty_is_minus1) value = -1;
        if (t >= 0 && t < m->assist_count) m->settings.assist_pads[t] = value;
        return;
    }
    const int p = clamp_seat(m->current_player);
    if (t >= 0 && t < launcher_model_active_button_count(m, p)) m->settings.pad_bindings[p][t] = value;
}

int launcher_model_assist_pad_button_capture_binding(const LauncherModel* m, int assist, int button) {
    if (button < 0 || button >= 32) return 0;
    if (m && assist >= 0 && assist == m->direct_assist) {
        // 1000 + the bit must fit the table's int32 entries.
        const int64_t v = 1000 + (int64_t{1} << button);
        return v <= INT32_MAX ? static_cast<int>(v) : 0;
    }
    return button + 1;
}

void launcher_model_reset_player_bindings(LauncherModel* m, int seat) {
    if (!m || !m->host || !m->host->bindings_in_settings || !m->defaults_present) return;
    seat = clamp_seat(seat);
    std::memcpy(m->settings.key_bindings[seat], m->defaults.key_bindings[seat], sizeof m->settings.key_bindings[seat]);
    std::memcpy(m->settings.pad_bindings[seat], m->defaults.pad_bindings[seat], sizeof m->settings.pad_bindings[seat]);
}

void launcher_model_reset_assist_bindings(LauncherModel* m) {
    if (!m) return;
    std::memcpy(m->settings.assist_pads, m->assist_pad_defaults, sizeof m->settings.assist_pads);
    if (!(m->host && m->host->assist_pad_empty_is_minus1))
        std::memcpy(m->settings.assist_keys, m->assist_key_defaults, sizeof m->settings.assist_keys);
}

void launcher_model_cancel_capture(LauncherModel* m) {
    if (!m) return;
    LauncherBindCapture& c = m->capture;
    c.capture_active = c.assist_capture_active = c.capture_from_pad = c.map_all_active = c.capture_wait_rest = false;
    c.map_all_step = 0;
}

void launcher_model_begin_hk_capture(LauncherModel* m, int hotkey) {
    if (!m || hotkey < 0 || hotkey > 20) return;
    m->capture.capture_active = m->capture.camera_capture_active = false;
    m->capture.hotkey_capture_active = true;
    m->capture.hotkey_capture_index = hotkey;
}

void launcher_model_cancel_hk_capture(LauncherModel* m) {
    if (m) m->capture.hotkey_capture_active = false;
}

void launcher_model_begin_camera_capture(LauncherModel* m, int key) {
    if (!m || key < 0 || key > 11) return;
    m->capture.capture_active = m->capture.capture_from_pad = m->capture.hotkey_capture_active = false;
    m->capture.camera_capture_active = true;
    m->capture.camera_capture_index = key;
}

void launcher_model_cancel_camera_capture(LauncherModel* m) {
    if (m) m->capture.camera_capture_active = false;
}

}  // extern "C"

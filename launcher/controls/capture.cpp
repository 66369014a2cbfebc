#include "launcher/controls/capture.h"

#include "launcher/controls/binds.h"
#include "launcher/controls/input.h"
#include "launcher/model/model.h"
#include "launcher/model/system_profiles.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

LauncherPad g_pads[LAUNCHER_MAX_PADS];
int g_pad_count = 0;

bool key_is(const LauncherModel* m, const char* key) {
    return m->system_profile && m->system_profile->key && std::strcmp(m->system_profile->key, key) == 0;
}

bool psx(const LauncherModel* m) { return key_is(m, "psx"); }

// Profiles with a primary and an alternate key per button.
bool multi_slot(const LauncherModel* m) { return m->system_profile && m->system_profile->binding_slots >= 2; }

// Results go into the host-held tables for assists, and for the host's own
// tables on every family but the PlayStation one.
bool host_target(const LauncherModel* m) {
    return m->capture.assist_capture_active || (m->host && m->host->bindings_in_settings && !psx(m));
}

int player(const LauncherModel* m) { return std::clamp(m->current_player, 0, RECOMP_LAUNCHER_PLAYERS - 1) + 1; }

void end_button_capture(LauncherModel* m) {
    if (m->capture.map_all_active) launcher_model_map_all_advance(m);
    else launcher_model_cancel_capture(m);
}

void bind_key(LauncherModel* m, int code) {
    LauncherBindCapture& c = m->capture;
    if (host_target(m)) {
        launcher_model_set_captured_key(m, code);
        if (c.assist_capture_active) launcher_binds_set_assist_key(m, c.capture_button, code);
    } else if (multi_slot(m)) {
        launcher_binds_set_button_slot(m, player(m), c.capture_button, c.capture_slot, code);
    } else {
        launcher_binds_set_button(m, player(m), c.capture_button, code);
    }
}

void clear_binding(LauncherModel* m) {
    LauncherBindCapture& c = m->capture;
    if (c.camera_capture_active) {
        launcher_binds_set_camera(m, c.camera_capture_index, 0);
        launcher_model_cancel_camera_capture(m);
        return;
    }
    if (c.hotkey_capture_active) {
        launcher_binds_set_hotkey(m, c.hotkey_capture_index, 0, 0);
        launcher_model_cancel_hk_capture(m);
        return;
    }
    if (c.capture_from_pad) {
        if (host_target(m)) launcher_model_set_captured_pad(m, 0);  // the model turns it into -1 where asked
        else launcher_binds_set_pad_button_slot(m, player(m), c.capture_button, c.capture_slot, 0, 0, 0);
    } else if (host_target(m)) {
        bind_key(m, 0);
    } else if (psx(m) || !multi_slot(m)) {
        bind_key(m, 0);
    } else {
        launcher_binds_set_field(m, player(m), c.capture_button, c.capture_slot, 0, -1);
    }
    end_button_capture(m);
}

bool is_select(int button) { return button == SDL_CONTROLLER_BUTTON_BACK; }

void assist_pad_event(LauncherModel* m, const SDL_Event& e) {
    int code = 0;
    if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        const int button = e.cbutton.button;
        uint32_t mask = launcher_input_gamepad_button_mask(static_cast<uint32_t>(e.cbutton.which)) & ((1u << 26) - 1);
        if (button < 32) mask |= 1u << button;
        if (std::popcount(mask) >= 2) code = 1000 + static_cast<int>(mask);
        else if (is_select(button)) return;  // Select alone opens the menu; keep waiting
        else code = launcher_model_assist_pad_button_capture_binding(m, m->capture.capture_button, button);
    } else if (e.type == SDL_CONTROLLERAXISMOTION) {
        const int v = e.caxis.value;
        if (std::abs(v) < kCaptureAxisThreshold) return;
        code = 100 + 2 * e.caxis.axis + (v > 0 ? 1 : 0);
    } else {
        return;
    }
    launcher_model_set_captured_pad(m, code);
    launcher_model_cancel_capture(m);
}

void player_pad_event(LauncherModel* m, const SDL_Event& e) {
    int which = -1;
    if (e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP) which = e.cbutton.which;
    else if (e.type == SDL_CONTROLLERAXISMOTION) which = e.caxis.which;
    else return;
    const int selected = selected_capture_pad_instance(m);
    if (selected == 0) {
        if (psx(m) || key_is(m, "n64") || key_is(m, "gba")) return;
    } else if (which != selected - 1) {
        return;
    }
    LauncherBindCapture& c = m->capture;
    if (c.capture_wait_rest) {
        if (launcher_input_gamepad_at_rest(static_cast<uint32_t>(which))) c.capture_wait_rest = false;
        return;
    }
    if (e.type == SDL_CONTROLLERBUTTONUP) return;
    if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        const int sdl = e.cbutton.button;
        if (psx(m)) {
            const bool dpad = sdl >= SDL_CONTROLLER_BUTTON_DPAD_UP && sdl <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
            const int b = c.capture_button;
            if (b >= 0 && b <= 3 ? sdl != SDL_CONTROLLER_BUTTON_DPAD_UP + b : dpad) return;
        }
        if (host_target(m)) launcher_model_set_captured_pad(m, sdl + 1);
        else launcher_binds_set_pad_button_slot(m, player(m), c.capture_button, c.capture_slot, 1, sdl, 0);
    } else {
        const int axis = e.caxis.axis;
        const int v = e.caxis.value;
        if (std::abs(v) < kCaptureAxisThreshold) return;
        // The sticks drive only the stick directions; triggers bind anything.
        if (psx(m) && axis <= 3 && (c.capture_button < 16 || c.capture_button > 23)) return;
        if (host_target(m)) launcher_model_set_captured_pad(m, 100 + 2 * axis + (v >= 0 ? 1 : 0));
        else launcher_binds_set_pad_button_slot(m, player(m), c.capture_button, c.capture_slot, 2, axis, v < 0 ? -1 : 1);
    }
    end_button_capture(m);
}

void key_capture_event(LauncherModel* m, const SDL_Event& e) {
    LauncherBindCapture& c = m->capture;
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        const int b = e.button.button;
        if (b < 1 || b > 5 || !c.capture_mouse_ok || c.assist_capture_active) return;
        if (m->mouse_binds_allowed) {
            // A tap on a touch screen is how the player reached the button,
            // not the binding meant.
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            if (multi_slot(m)) launcher_binds_set_button_slot(m, player(m), c.capture_button, c.capture_slot, 512 + b);
            else launcher_binds_set_button(m, player(m), c.capture_button, 512 + b);
        } else {
            // Mouse bindings are taken on the two-slot profiles only, touch
            // clicks included.
            if (!multi_slot(m)) return;
            launcher_binds_set_button_slot(m, player(m), c.capture_button, c.capture_slot, 512 + b);
        }
        end_button_capture(m);
        return;
    }
    if (e.type != SDL_KEYDOWN) return;
    if (c.map_all_active && e.key.repeat) return;
    bind_key(m, e.key.keysym.scancode);
    end_button_capture(m);
}

}  // namespace

void launcher_capture_set_pads(const LauncherPad* pads, int count) {
    g_pad_count = pads ? std::clamp(count, 0, static_cast<int>(LAUNCHER_MAX_PADS)) : 0;
    if (g_pad_count > 0) std::memcpy(g_pads, pads, sizeof(LauncherPad) * static_cast<size_t>(g_pad_count));
}

int selected_capture_pad_instance(const LauncherModel* m) {
    if (!m) return 0;
    const int seat = std::clamp(m->current_player, 0, RECOMP_LAUNCHER_PLAYERS - 1);
    if (m->player_pad_instance[seat] != 0) return m->player_pad_instance[seat] + 1;
    if (m->settings.input_source[seat] != LAUNCHER_SRC_GAMEPAD) return 0;
    const int ref = m->settings.pad_slot[seat];
    const char* guid = m->settings.gamepad_guid[seat];
    for (int i = 0; i < g_pad_count; ++i) {
        // A remembered pad that is not connected keeps a reference of 1 (the
        // first instance's), so the reference counts only for the player's
        // own pad: else another player's pad would bind into this one's map.
        if (guid[0] && std::strncmp(g_pads[i].guid, guid, sizeof g_pads[i].guid) != 0) continue;
        if (ref != 0 && static_cast<int64_t>(ref) == static_cast<int64_t>(g_pads[i].instance_id) + 1) return ref;
    }
    for (int i = 0; guid[0] && i < g_pad_count; ++i) {
        if (std::strncmp(g_pads[i].guid, guid, sizeof g_pads[i].guid) == 0) return static_cast<int>(g_pads[i].instance_id) + 1;
    }
    return 0;
}

void launcher_capture_frame(LauncherModel* m) {
    if (!m || !m->capture.capture_active || !m->capture.capture_from_pad) return;
    LauncherBindCapture& c = m->capture;
    const int selected = selected_capture_pad_instance(m);
    if (c.capture_wait_rest) {
        if (selected != 0 && launcher_input_gamepad_at_rest(static_cast<uint32_t>(selected - 1))) c.capture_wait_rest = false;
        return;
    }
    if (c.assist_capture_active || !psx(m) || c.capture_button < 0 || c.capture_button > 3 || selected == 0) return;
    // Some pads report the d-pad only through their state, never as events.
    // The pad asked is the one the capture listens to: a player whose pad is
    // not connected has none.
    const int dpad = SDL_CONTROLLER_BUTTON_DPAD_UP + c.capture_button;
    const uint32_t held = launcher_input_gamepad_button_mask(static_cast<uint32_t>(selected - 1));
    if (!(held >> dpad & 1u)) return;
    if (host_target(m)) launcher_model_set_captured_pad(m, dpad + 1);
    else launcher_binds_set_pad_button_slot(m, player(m), c.capture_button, c.capture_slot, 1, dpad, 0);
    end_button_capture(m);
}

int try_capture(LauncherModel* m, const SDL_Event& e) {
    if (!m) return 0;
    LauncherBindCapture& c = m->capture;
    if (!c.capture_active && !c.hotkey_capture_active && !c.camera_capture_active) return 0;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) {
        launcher_model_cancel_capture(m);
        launcher_model_cancel_hk_capture(m);
        launcher_model_cancel_camera_capture(m);
        return 1;
    }
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_BACKSPACE && !e.key.repeat) {
        clear_binding(m);
        return 1;
    }
    if (c.camera_capture_active || c.hotkey_capture_active) {
        if (e.type != SDL_KEYDOWN) return 1;
        const int sc = e.key.keysym.scancode;
        if (c.camera_capture_active) {
            launcher_binds_set_camera(m, c.camera_capture_index, sc);
            launcher_model_cancel_camera_capture(m);
        } else if (sc < SDL_SCANCODE_LCTRL || sc > SDL_SCANCODE_RGUI) {  // a lone modifier waits for its key
            launcher_binds_set_hotkey(m, c.hotkey_capture_index, e.key.keysym.sym, e.key.keysym.mod);
            launcher_model_cancel_hk_capture(m);
        }
        return 1;
    }
    if (c.capture_from_pad) {
        if (c.assist_capture_active) assist_pad_event(m, e);
        else player_pad_event(m, e);
    } else {
        key_capture_event(m, e);
    }
    return 1;
}

#include "launcher/controls/binds_families.h"

#include "launcher/controls/binds.h"
#include "launcher/controls/family_kb_adapters.h"
#include "launcher/controls/family_pad_binds.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/controls/gb_binds.h"
#include "launcher/controls/genesis_binds.h"
#include "launcher/controls/input.h"
#include "launcher/controls/keybinds.h"
#include "launcher/model/model.h"
#include "launcher/controls/n64_binds.h"
#include "launcher/controls/nes_binds.h"
#include "launcher/controls/snes_gamepad_map.h"
#include "launcher/model/system_profiles.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

enum class Family { n64, nes, genesis, gb, generic };

const char* key_of(const LauncherModel* m) { return m && m->system_profile ? m->system_profile->key : nullptr; }
bool is(const LauncherModel* m, const char* name) { return key_of(m) && std::strcmp(key_of(m), name) == 0; }

Family family(const LauncherModel* m) {
    if (is(m, "n64")) return Family::n64;
    if (is(m, "nes")) return Family::nes;
    if (is(m, "genesis")) return Family::genesis;
    if (is(m, "gb") || is(m, "gbc")) return Family::gb;
    return Family::generic;
}

bool player_ok(int player) { return player >= 1 && player <= RECOMP_LAUNCHER_PLAYERS; }
bool in(int v, int count) { return v >= 0 && v < count; }

template <size_t N>
void put(char (&dst)[N], std::string_view text) {
    const size_t n = std::min(text.size(), N - 1);
    if (n) std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

const char* file(const LauncherModel* m) { return launcher_binds_family_file(m); }
const char* guid_of(const LauncherModel* m, int seat) { return m->settings.gamepad_guid[seat]; }
bool gamepad_player(const LauncherModel* m, int seat) { return m->settings.input_source[seat] == LAUNCHER_SRC_GAMEPAD; }
bool host_tables(const LauncherModel* m) { return m->host && m->host->bindings_in_settings; }

std::string g_n64_pad_path;
const char* n64_pad_path(const LauncherModel* m) {
    std::string path = rui_pad_binds_sibling(file(m), "input.ini");
    if (path != g_n64_pad_path) g_n64_pad_path = std::move(path);
    return g_n64_pad_path.c_str();
}

// ---- Generic families (and the GAME BOY ADVANCE and SUPER NINTENDO pads) ----

struct Generic {
    const int* index;
    int count;
};
Generic generic_table(const LauncherModel* m) {
    Generic g{};
    g.index = launcher_generic_kb_index(key_of(m), &g.count);
    return g;
}

void generic_key_label(LauncherModel* m, int player, int button) {
    const Generic g = generic_table(m);
    put(m->labels.key[player - 1][button], launcher_key_label(tamui_keybinds_get_button(player, g.index[button])));
}

void gba_labels(LauncherModel* m) {
    const char* guid = guid_of(m, 0);
    for (int b = 0; b < kRuiGbaPadButtons; ++b) {
        rui_pad_binds_label(&kRuiGbaPadSpec, launcher_binds_sibling_input_ini(), guid, b, m->labels.pad[0][b], 32);
        rui_pad_binds_label(&kRuiGbaPadSpec, launcher_binds_sibling_input_ini(), guid, b + kRuiGbaPadButtons,
                            m->labels.alt_pad[0][b], 32);
    }
}

void snes_pad_labels(LauncherModel* m, int player) {
    const SnesGamepadList list = launcher_snes_map_read(launcher_binds_config_file(), player);
    for (int b = 0; b < kSnesGamepadEntries; ++b)
        put(m->labels.pad[player - 1][b], launcher_snes_map_label(list[kSnesUiToGamepadConfig[b]]));
}

void snes_set_pad(LauncherModel* m, int player, int button, int kind, int index, int direction) {
    if (!player_ok(player) || !in(button, kSnesGamepadEntries)) return;
    std::string token;
    if (!launcher_snes_map_token(kind, index, direction, &token)) return;
    SnesGamepadList list = launcher_snes_map_read(launcher_binds_config_file(), player);
    list[kSnesUiToGamepadConfig[button]] = token;
    launcher_snes_map_write(launcher_binds_config_file(), player, list);
    put(m->labels.pad[player - 1][button], launcher_snes_map_label(token));
}

// ---- Label texts of the families' own stores ----

// SDL's name of a gamepad input: a button's, or an axis's (else "axis")
// with its direction; "(unbound)" for nothing or a button SDL cannot name.
std::string pad_source_label(int32_t kind, int32_t code, int32_t direction) {
    std::string out = "(unbound)";
    if (kind == 1) {
        const char* n = in(code, SDL_CONTROLLER_BUTTON_MAX)
                            ? SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(code))
                            : nullptr;
        if (n && n[0]) out = n;
    } else if (kind == 2) {
        const char* n = in(code, SDL_CONTROLLER_AXIS_MAX)
                            ? SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(code))
                            : nullptr;
        out = std::string(n && n[0] ? n : "axis") + (direction < 0 ? "-" : "+");
    }
    return out.substr(0, 31);
}

void n64_labels(LauncherModel* m, int player) {
    const int seat = player - 1;
    for (int b = 0; b < kRuiN64Inputs; ++b) {
        int32_t kind = 0, value = -1;
        rui_n64_binds_get(file(m), 0, b, 0, &kind, &value);
        rui_n64_binds_label(kind, value, m->labels.key[seat][b], 32);
        rui_n64_pad_binds_source(n64_pad_path(m), guid_of(m, seat), b, m->labels.pad[seat][b], 32);
    }
}

void relabel_all(LauncherModel* m) {
    for (int p = 1; p <= RECOMP_LAUNCHER_PLAYERS; ++p) launcher_binds_family::relabel(m, p);
}

}  // namespace

namespace launcher_binds_family {

void load(LauncherModel* m) {
    switch (family(m)) {
    case Family::n64:
        rui_n64_binds_init(file(m));
        rui_n64_pad_binds_init(n64_pad_path(m));
        break;
    case Family::nes:
        if (host_tables(m)) {
            m->zapper_mouse = m->settings.zapper_mouse >= 0;
            m->zapper_crosshair = m->settings.zapper_crosshair >= 0;
        } else {
            rui_nes_binds_init(file(m));
            int32_t mouse = 1, crosshair = 1;
            rui_nes_zapper_get(file(m), &mouse, &crosshair);
            m->zapper_mouse = mouse != 0;
            m->zapper_crosshair = crosshair != 0;
        }
        break;
    case Family::genesis: rui_genesis_binds_init(file(m)); break;
    case Family::gb: rui_gb_binds_init(file(m)); break;
    case Family::generic:
        // Beside the host's bindings file, not in whatever folder the program runs from.
        tamui_keybinds_init(file(m));
        if (is(m, "gba")) rui_pad_binds_init(&kRuiGbaPadSpec, launcher_binds_sibling_input_ini());
        break;
    }
}

void relabel(LauncherModel* m, int player) {
    if (!m || !player_ok(player)) return;
    const int seat = player - 1;
    switch (family(m)) {
    case Family::n64: n64_labels(m, player); break;
    case Family::nes:
        if (host_tables(m)) break;
        for (int b = 0; b < kRuiNesButtons; ++b)
            put(m->labels.key[seat][b], launcher_key_label(rui_nes_binds_get(file(m), seat, b)));
        break;
    case Family::genesis:
        for (int b = 0; b < kRuiGenesisButtons; ++b) {
            put(m->labels.key[seat][b], launcher_key_label(rui_genesis_binds_get_key(file(m), seat, b)));
            int32_t kind = 0, code = 0, direction = 0;
            rui_genesis_binds_get_pad(file(m), seat, b, &kind, &code, &direction);
            put(m->labels.pad[seat][b], pad_source_label(kind, code, direction));
        }
        break;
    case Family::gb:
        if (player != 1) break;
        for (int b = 0; b < kRuiGbActions; ++b) {
            put(m->labels.key[0][b], launcher_key_label(rui_gb_binds_get_slot(file(m), b, 0)));
            put(m->labels.alt_key[0][b], launcher_key_label(rui_gb_binds_get_slot(file(m), b, 1)));
        }
        break;
    case Family::generic: {
        const Generic g = generic_table(m);
        for (int b = 0; b < g.count; ++b) generic_key_label(m, player, b);
        if (is(m, "gba") && player == 1) gba_labels(m);
        if (is(m, "snes")) snes_pad_labels(m, player);
        break;
    }
    }
}

void set_button(LauncherModel* m, int player, int button, int32_t code) {
    if (!m || !player_ok(player)) return;
    const int seat = player - 1;
    switch (family(m)) {
    case Family::n64:
        if (!in(button, kRuiN64Inputs)) return;
        // An unbound key clears the slot rather than naming key 0.
        rui_n64_binds_set(file(m), 0, button, 0, code > 0 ? 1 : 0, code > 0 ? code : -1);
        relabel_all(m);
        break;
    case Family::nes:
        if (!in(button, kRuiNesButtons)) return;
        rui_nes_binds_set(file(m), seat, button, code);
        put(m->labels.key[seat][button], launcher_key_label(rui_nes_binds_get(file(m), seat, button)));
        break;
    case Family::genesis:
        if (player > 2 || !in(button, kRuiGenesisButtons)) return;
        rui_genesis_binds_set_key(file(m), seat, button, code);
        put(m->labels.key[seat][button], launcher_key_label(rui_genesis_binds_get_key(file(m), seat, button)));
        break;
    case Family::gb: set_button_slot(m, player, button, 0, code); break;
    case Family::generic: {
        const Generic g = generic_table(m);
        if (!in(button, g.count)) return;
        tamui_keybinds_set_button(player, g.index[button], code);
        tamui_keybinds_save();
        generic_key_label(m, player, button);
        break;
    }
    }
}

void set_button_slot(LauncherModel* m, int player, int button, int slot, int32_t code) {
    if (!m || family(m) != Family::gb || player != 1 || !in(button, kRuiGbActions) || !in(slot, kRuiGbSlots)) return;
    rui_gb_binds_set_slot(file(m), button, slot, code);
    relabel(m, 1);
}

void set_pad_button_slot(LauncherModel* m, int player, int button, int slot, int kind, int index, int direction) {
    if (!m || !player_ok(player)) return;
    const int seat = player - 1;
    const char* guid = guid_of(m, seat);
    switch (family(m)) {
    case Family::n64: {
        if (slot != 0 || !in(button, kRuiN64Inputs) || !guid[0]) return;
        rui_n64_pad_binds_set(n64_pad_path(m), guid, button, kind, index, direction);
        rui_n64_pad_binds_remember(n64_pad_path(m), guid, m->pad_name[seat], -1);
        const int32_t pad_kind = kind == 1 ? 2 : kind == 2 ? (direction < 0 ? 4 : 3) : 0;
        rui_n64_binds_set(file(m), 1, button, 0, pad_kind, pad_kind ? index : -1);
        rui_n64_pad_binds_source(n64_pad_path(m), guid, button, m->labels.pad[seat][button], 32);
        break;
    }
    case Family::genesis: {
        if (slot != 0 || player > 2 || !in(button, kRuiGenesisButtons)) return;
        rui_genesis_binds_set_pad(file(m), seat, button, kind, index, direction);
        int32_t k = 0, code = 0, dir = 0;
        rui_genesis_binds_get_pad(file(m), seat, button, &k, &code, &dir);
        put(m->labels.pad[seat][button], pad_source_label(k, code, dir));
        break;
    }
    case Family::generic:
        if (is(m, "snes") && slot == 0) {
            snes_set_pad(m, player, button, kind, index, direction);
        } else if (is(m, "gba") && player == 1 && in(button, kRuiGbaPadButtons) && in(slot, 2) && guid[0]) {
            rui_pad_binds_set(&kRuiGbaPadSpec, launcher_binds_sibling_input_ini(), guid,
                              button + kRuiGbaPadButtons * slot, kind, index, direction);
            relabel_all(m);
        }
        break;
    case Family::nes:
    case Family::gb: break;
    }
}

void set_field(LauncherModel* m, int player, int button, int slot, int kind, int value) {
    // A cleared field of a Game Boy key unbinds that slot: the card's prompt
    // says Backspace unbinds, and a capture's clear arrives here.
    if (m && family(m) == Family::gb) {
        if (kind == 0) set_button_slot(m, player, button, slot, 0);
        return;
    }
    if (!m || family(m) != Family::n64 || !player_ok(player) || !in(button, kRuiN64Inputs)) return;
    const int device = kind == 1 ? 0 : gamepad_player(m, player - 1) ? 1 : 0;
    rui_n64_binds_set(file(m), device, button, slot, kind, value);
    relabel_all(m);
}

void set_camera(LauncherModel* m, int action, int32_t code) {
    if (!m || family(m) != Family::nes || host_tables(m) || !in(action, kRuiNesCameraActions)) return;
    rui_nes_camera_bind_set(file(m), action, code);
    put(m->labels.camera[action], launcher_key_label(rui_nes_camera_bind_get(file(m), action)));
}

void reset_camera(LauncherModel* m) {
    if (!m || family(m) != Family::nes || host_tables(m)) return;
    rui_nes_camera_bind_reset(file(m));
    refresh_camera(m);
}

void refresh_camera(LauncherModel* m) {
    if (!m || family(m) != Family::nes || host_tables(m)) return;
    for (int a = 0; a < kRuiNesCameraActions; ++a)
        put(m->labels.camera[a], launcher_key_label(rui_nes_camera_bind_get(file(m), a)));
}

void reset_player(LauncherModel* m, int player) {
    if (!m || !player_ok(player)) return;
    const int seat = player - 1;
    const char* guid = guid_of(m, seat);
    switch (family(m)) {
    case Family::n64:
        if (gamepad_player(m, seat) && guid[0]) {
            rui_n64_pad_binds_reset(n64_pad_path(m), guid);
            rui_n64_binds_reset_device(file(m), 1);
        } else {
            rui_n64_binds_reset_device(file(m), 0);
        }
        relabel_all(m);
        return;
    case Family::nes: rui_nes_binds_reset(file(m), seat); break;
    case Family::genesis:
        if (player > 2) return;
        rui_genesis_binds_reset(file(m), seat);
        break;
    case Family::gb:
        if (player != 1) return;
        rui_gb_binds_reset(file(m));
        break;
    case Family::generic:
        if (is(m, "gba") && player == 1 && gamepad_player(m, 0) && guid[0]) {
            rui_pad_binds_reset(&kRuiGbaPadSpec, launcher_binds_sibling_input_ini(), guid);
            relabel_all(m);
            return;
        }
        tamui_keybinds_reset_player(player);
        tamui_keybinds_save();
        if (is(m, "snes")) {
            SnesGamepadList defaults;
            for (int i = 0; i < kSnesGamepadEntries; ++i) defaults[i] = kSnesGamepadDefaultControls[i];
            launcher_snes_map_write(launcher_binds_config_file(), player, defaults);
        }
        break;
    }
    relabel(m, player);
}

}  // namespace launcher_binds_family

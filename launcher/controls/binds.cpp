#include "launcher/controls/binds.h"

#include "launcher/controls/binds_families.h"
#include "launcher/model/cards.h"
#include "launcher/controls/family_kb_adapters.h"
#include "launcher/controls/family_pad_binds.h"
#include "launcher/controls/ini_kv.h"
#include "launcher/controls/kb_profiles.h"
#include "launcher/controls/input.h"
#include "launcher/model/model.h"
#include "launcher/controls/nes_binds.h"
#include "launcher/controls/pad_binds.h"
#include "launcher/controls/psx_binds.h"
#include "launcher/controls/snes_gamepad_map.h"
#include "launcher/model/system_profiles.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <vector>

const char* const kHotkeyKey[21] = {"Fullscreen",    "Reset",         "Pause",       "PauseDimmed", "Turbo",
                                    "WindowBigger",  "WindowSmaller", "VolumeUp",    "VolumeDown",  "DisplayPerf",
                                    "ToggleRenderer", "SolarBrighter", "SolarDimmer", "SolarLive",   "Rewind",
                                    "SaveStateMenu", "OpenLauncher",  "TurboToggle", "QuickSave",   "QuickLoad",
                                    "Screenshot"};
const char* const kHotkeyDef[21] = {"Alt+Return", "Ctrl+R", "Shift+P", "P",  "Tab", "",   "",       "Keypad +",
                                    "Keypad -",   "F",      "R",       "",   "",    "",   "F8",     "F7",
                                    "Ctrl+L",     "F9",     "F5",      "Shift+F5", "PrintScreen"};

namespace {

constexpr const char* kAssistKey[4] = {"Rewind", "SaveStateMenu", "Turbo", "TurboToggle"};
constexpr int32_t kAssistDefault[4] = {65, 64, 43, 66};  // F8, F7, Tab, F9

// Copies of the paths the last load was given: the caller's texts need not
// outlive it (a dangling path would send the stores' writes anywhere).
std::string g_launcher_config_path;
std::string g_launcher_keybinds_path;
std::string g_input_ini;

void put(char* dst, int size, std::string_view text) {
    if (!dst || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    if (n) std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
}

template <size_t N>
void put(char (&dst)[N], std::string_view text) {
    put(dst, static_cast<int>(N), text);
}

const char* config_path() { return g_launcher_config_path.empty() ? "config.ini" : g_launcher_config_path.c_str(); }
const char* keybinds_path() {
    return g_launcher_keybinds_path.empty() ? "keybinds.ini" : g_launcher_keybinds_path.c_str();
}
// The text stays put while callers hold it: it changes only with the path.
const char* input_ini() {
    std::string path = rui_pad_binds_sibling(keybinds_path(), "input.ini");
    if (path != g_input_ini) g_input_ini = std::move(path);
    return g_input_ini.c_str();
}

const char* family(const LauncherModel* m) {
    return m && m->system_profile && m->system_profile->key ? m->system_profile->key : nullptr;
}

// "ps2" takes the PlayStation branch throughout.
bool psx_family(const LauncherModel* m) {
    const char* k = family(m);
    return k && (std::strcmp(k, "psx") == 0 || std::strcmp(k, "ps2") == 0);
}

bool psx_only(const LauncherModel* m) {
    const char* k = family(m);
    return k && std::strcmp(k, "psx") == 0;
}

bool player_ok(int player) { return player >= 1 && player <= RECOMP_LAUNCHER_PLAYERS; }

const char* guid_of(const LauncherModel* m, int seat) { return m->settings.gamepad_guid[seat]; }
bool gamepad_player(const LauncherModel* m, int seat) { return m->settings.input_source[seat] == LAUNCHER_SRC_GAMEPAD; }

bool generic(std::string_view name) { return name.empty() || name == "Gamepad"; }

bool same_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

std::string stored_name(const char* guid) {
    char name[64];
    rui_psx_pad_binds_name(input_ini(), guid, name, sizeof name);
    return name;
}

// Claimed by a gamepad player q other than seat (q below limit).
bool claimed(const LauncherModel* m, const char* guid, int seat, int limit = RECOMP_LAUNCHER_PLAYERS) {
    if (!guid || !guid[0]) return false;
    for (int q = 0; q < limit; ++q) {
        if (q != seat && gamepad_player(m, q) && guid_of(m, q)[0] && std::strcmp(guid_of(m, q), guid) == 0) return true;
    }
    return false;
}

const LauncherPad* pad_with_guid(const LauncherPad* pads, int count, const char* guid) {
    for (int i = 0; pads && i < count; ++i) {
        if (std::strcmp(pads[i].guid, guid) == 0) return &pads[i];
    }
    return nullptr;
}

void relabel_all(LauncherModel* m) {
    for (int p = 1; p <= RECOMP_LAUNCHER_PLAYERS; ++p) reload_player_display(m, p);
}

void fill_key_labels(LauncherModel* m, int player) {
    const int seat = player - 1;
    for (int b = 0; b < RECOMP_LAUNCHER_BUTTONS; ++b) {
        const bool kept = seat < kPsxKbPlayers;
        put(m->labels.key[seat][b], launcher_key_label(kept ? rui_psx_binds_get_slot(keybinds_path(), seat, b, 0) : 0));
        put(m->labels.alt_key[seat][b], launcher_key_label(kept ? rui_psx_binds_get_slot(keybinds_path(), seat, b, 1) : 0));
    }
}

std::string trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
}

// No keyboard profiles while the host keeps its own binding tables, as this
// game's host does; the family's adapter otherwise.
const RuiKbpAdapter* kb_adapter(const LauncherModel* m) {
    if (!m || !family(m) || (m->host && m->host->bindings_in_settings)) return nullptr;
    return psx_family(m) ? rui_psx_kb_adapter(family(m)) : launcher_family_kb_adapter(m->system_profile);
}
// The file the adapter's store works on.
const char* kb_host(const LauncherModel* m) { return launcher_binds_family_file(m); }
char g_kb_dir[1024];  // a longer folder is none, never one cut to fit
const char* kb_dir(const RuiKbpAdapter* a) {
    if (!a || !rui_kbp_dir(a, g_kb_dir, sizeof g_kb_dir)) g_kb_dir[0] = '\0';
    return g_kb_dir;
}
bool kb_player(const RuiKbpAdapter* a, int player) { return a && player >= 1 && player <= a->players; }

bool n64(const LauncherModel* m) { return family(m) && std::strcmp(family(m), "n64") == 0; }
std::string g_n64_pad_ini;
const char* n64_pad_ini(const LauncherModel* m) {
    std::string path = rui_pad_binds_sibling(launcher_binds_family_file(m), "input.ini");
    if (path != g_n64_pad_ini) g_n64_pad_ini = std::move(path);
    return g_n64_pad_ini.c_str();
}

// A gamepad player's pad remembered under its GUID with its shown name and
// dead zone.
void save_gamepad(LauncherModel* m, int player, const RuiPadFamily* pads, const char* path, bool relabel_everyone) {
    if (!player_ok(player)) return;
    const int p = player - 1;
    const char* guid = guid_of(m, p);
    if (!gamepad_player(m, p) || !guid[0]) return;
    const std::string name = !generic(m->pad_name[p]) ? std::string(m->pad_name[p]).substr(0, 63) : launcher_pad_fallback_name(guid);
    rui_pad_binds_save_profile(pads, path, guid, name.c_str(), rui_pad_binds_name_is_custom(pads, path, guid),
                               std::clamp(m->settings.deadzone[p], 0, 100));
    put(m->pad_name[p], name);
    if (relabel_everyone) relabel_all(m);
    else reload_player_display(m, player);
}

void rename_gamepad(LauncherModel* m, int player, const char* name, const RuiPadFamily* pads, const char* path) {
    if (!player_ok(player) || !name || !name[0]) return;
    const int p = player - 1;
    if (!guid_of(m, p)[0]) return;
    const std::string clean = launcher_ini_clean(name);
    if (clean.empty()) return;
    rui_pad_binds_rename(pads, path, guid_of(m, p), clean.c_str());
    put(m->pad_name[p], std::string_view(clean).substr(0, 63));
}

// Every player on the forgotten pad goes back to the keyboard.
void delete_gamepad(LauncherModel* m, int player, const RuiPadFamily* pads, const char* path) {
    if (!player_ok(player)) return;
    const std::string guid = guid_of(m, player - 1);
    if (guid.empty()) return;
    rui_pad_binds_delete(pads, path, guid.c_str());
    for (int k = 0; k < RECOMP_LAUNCHER_PLAYERS; ++k) {
        if (gamepad_player(m, k) && guid == guid_of(m, k)) launcher_model_set_source(m, k, LAUNCHER_SRC_KEYBOARD, 0, nullptr, nullptr);
    }
    relabel_all(m);
}

// The section of a SUPER NINTENDO player's pad profile; empty off that
// family, for a player out of range and for a player without a usable GUID.
std::string snes_section(const LauncherModel* m, int player) {
    if (!m || !family(m) || std::strcmp(family(m), "snes") != 0 || !player_ok(player)) return {};
    return launcher_snes_profile_section(guid_of(m, player - 1));
}

}  // namespace

std::string launcher_key_label(int32_t code) {
    if (code == 0) return "(unbound)";
    if (code >= 513 && code <= 517) return "Mouse" + std::to_string(code - 512);
    const char* name = code > 0 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(static_cast<SDL_Scancode>(code)) : nullptr;
    if (!name || !name[0]) return "(unbound)";
    return std::string(name).substr(0, 31);
}

std::string launcher_pad_fallback_name(std::string_view guid) {
    std::string out;
    if (guid.empty()) out = "Controller";
    else if (guid.size() < 8) out = "Controller " + std::string(guid);
    else out = "Controller \xE2\x80\xA6" + std::string(guid.substr(guid.size() - 8));
    return out.substr(0, 63);
}

const char* launcher_binds_keybinds_path(void) { return keybinds_path(); }

const char* launcher_binds_config_file(void) { return config_path(); }

const char* launcher_binds_family_file(const LauncherModel* m) {
    return launcher_family_bindings_file(family(m), g_launcher_keybinds_path.c_str());
}

const char* launcher_binds_sibling_input_ini(void) { return input_ini(); }

const char* launcher_binds_input_ini_path(void) { return input_ini(); }

void launcher_binds_read_keymap(LauncherModel* m, std::string_view text) {
    bool in_map = false;
    const bool assists = psx_family(m);
    const int assist_limit = std::min(m->assist_count, 4);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string line = trim_blanks(text.substr(at, end - at));
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            const std::string_view name = std::string_view(line).substr(1, close == std::string::npos ? std::string::npos : close - 1);
            in_map = same_ci(name, "KeyMap");
            continue;
        }
        if (!in_map) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim_blanks(std::string_view(line).substr(0, eq));
        std::string_view v = std::string_view(line).substr(eq + 1);
        v = v.substr(0, v.find('#'));
        const std::string value = trim_blanks(v);
        for (int h = 0; h < 21; ++h) {
            if (!same_ci(key, kHotkeyKey[h])) continue;
            const bool none = value.empty() || same_ci(value, "None") || same_ci(value, "(unbound)");
            put(m->labels.hotkey[h], none ? std::string_view("(unbound)") : std::string_view(value));
            break;
        }
        if (!assists) continue;
        for (int i = 0; i < assist_limit; ++i) {
            if (!same_ci(key, kAssistKey[i])) continue;
            m->settings.assist_keys[i] =
                value.find_first_of("+,") != std::string::npos ? 0 : static_cast<int32_t>(SDL_GetScancodeFromName(value.c_str()));
        }
    }
}

extern "C" {

void launcher_binds_load(LauncherModel* m, const char* config, const char* bindings) {
    g_launcher_config_path = config ? config : "";
    g_launcher_keybinds_path = bindings ? bindings : "";
    if (!m) return;
    if (psx_family(m)) {
        rui_psx_binds_init(keybinds_path());
        rui_psx_pad_binds_init(input_ini());
        launcher_binds_hydrate_psx_pad_names(m);
    } else {
        launcher_binds_family::load(m);
    }
    relabel_all(m);
    launcher_binds_refresh_camera(m);
    for (int h = 0; h < 21; ++h) put(m->labels.hotkey[h], kHotkeyDef[h]);
    if (psx_family(m)) {
        for (int i = 0; i < m->assist_count && i < 4; ++i) {
            m->settings.assist_keys[i] = kAssistDefault[i];
            m->assist_key_defaults[i] = kAssistDefault[i];
        }
    }
    std::string text;
    if (launcher_ini_read_whole(config_path(), &text) == LauncherFileRead::ok) launcher_binds_read_keymap(m, text);
}

void launcher_binds_refresh(LauncherModel* m) {
    if (m) relabel_all(m);
}

void reload_player_display(LauncherModel* m, int player) {
    if (!m || !player_ok(player)) return;
    if (!psx_family(m)) {
        if (family(m)) launcher_binds_family::relabel(m, player);
        return;
    }
    fill_key_labels(m, player);
    const int seat = player - 1;
    for (int b = 0; b < RECOMP_LAUNCHER_BUTTONS; ++b)
        rui_psx_pad_binds_label(input_ini(), guid_of(m, seat), b, m->labels.pad[seat][b], 32);
}

void launcher_binds_set_button(LauncherModel* m, int player, int button, int32_t code) {
    if (m && family(m) && !psx_family(m)) launcher_binds_family::set_button(m, player, button, code);
    else launcher_binds_set_button_slot(m, player, button, 0, code);
}

void launcher_binds_set_button_slot(LauncherModel* m, int player, int button, int slot, int32_t code) {
    if (m && family(m) && !psx_family(m)) {
        launcher_binds_family::set_button_slot(m, player, button, slot, code);
        return;
    }
    if (!m || !psx_family(m) || !player_ok(player) || button < 0 || button >= RECOMP_LAUNCHER_BUTTONS) return;
    if (slot != 0 && slot != 1) return;  // a primary and an alternate key only
    rui_psx_binds_set_slot(keybinds_path(), player - 1, button, slot, code);
    fill_key_labels(m, player);
}

void launcher_binds_set_pad_button(LauncherModel* m, int player, int button, int kind, int index, int direction) {
    if (m && family(m) && !psx_family(m)) {
        launcher_binds_family::set_pad_button_slot(m, player, button, 0, kind, index, direction);
        return;
    }
    if (!m || !psx_family(m) || !player_ok(player) || button < 0 || button >= RECOMP_LAUNCHER_BUTTONS) return;
    const int seat = player - 1;
    const char* guid = guid_of(m, seat);
    if (!guid[0]) return;  // pad mappings are kept per pad
    rui_psx_pad_binds_set(input_ini(), guid, button, kind, index, direction);
    rui_psx_pad_binds_remember(input_ini(), guid, m->pad_name[seat], -1);
    rui_psx_pad_binds_label(input_ini(), guid, button, m->labels.pad[seat][button], 32);
}

void launcher_binds_set_pad_button_slot(LauncherModel* m, int player, int button, int slot, int kind, int index,
                                        int direction) {
    // The PlayStation pad store keeps one source per input.
    if (m && family(m) && !psx_family(m)) launcher_binds_family::set_pad_button_slot(m, player, button, slot, kind, index, direction);
    else if (slot == 0) launcher_binds_set_pad_button(m, player, button, kind, index, direction);
}

void launcher_binds_set_field(LauncherModel* m, int player, int button, int slot, int kind, int value) {
    launcher_binds_family::set_field(m, player, button, slot, kind, value);
}

void launcher_binds_set_hotkey(LauncherModel* m, int hotkey, int32_t keycode, int32_t modifiers) {
    if (!m || hotkey < 0 || hotkey > 20) return;
    std::string text;
    if (keycode != 0) {
        const char* name = SDL_GetKeyName(static_cast<SDL_Keycode>(keycode));
        if (name && name[0]) {
            if (modifiers & 0x00C0) text += "Ctrl+";
            if (modifiers & 0x0300) text += "Alt+";
            if (modifiers & 0x0003) text += "Shift+";
            text = (text + name).substr(0, 63);
        }
    }
    launcher_ini_kv_write(config_path(), "KeyMap", kHotkeyKey[hotkey], text.empty() ? "None" : text.c_str());
    put(m->labels.hotkey[hotkey], text.empty() ? std::string_view("(unbound)") : std::string_view(text));
}

void launcher_binds_set_assist_key(LauncherModel* m, int assist, int32_t code) {
    if (!m || assist < 0 || assist > 3 || assist >= m->assist_count) return;
    const char* name = code > 0 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(static_cast<SDL_Scancode>(code)) : nullptr;
    launcher_ini_kv_write(config_path(), "KeyMap", kAssistKey[assist], name && name[0] ? name : "None");
    m->settings.assist_keys[assist] = code;
}

// The camera keys belong to the NES store.
void launcher_binds_set_camera(LauncherModel* m, int action, int32_t code) {
    launcher_binds_family::set_camera(m, action, code);
}
void launcher_binds_reset_camera(LauncherModel* m) { launcher_binds_family::reset_camera(m); }
void launcher_binds_refresh_camera(LauncherModel* m) { launcher_binds_family::refresh_camera(m); }

void launcher_binds_set_zapper(bool mouse_aims, bool show_crosshair) {
    rui_nes_zapper_set(keybinds_path(), mouse_aims ? 1 : 0, show_crosshair ? 1 : 0);
}

void launcher_binds_reset_player(LauncherModel* m, int player) {
    if (m && family(m) && !psx_family(m)) {
        launcher_binds_family::reset_player(m, player);
        return;
    }
    if (!m || !psx_family(m) || !player_ok(player)) return;
    const char* guid = guid_of(m, player - 1);
    if (guid[0]) rui_psx_pad_binds_reset(input_ini(), guid);
    else rui_psx_binds_reset(keybinds_path(), player - 1);
    reload_player_display(m, player);
}

void launcher_binds_save_psx_keyboard(LauncherModel* m, int player) {
    if (!m || !psx_family(m) || !player_ok(player)) return;
    rui_psx_binds_save(keybinds_path());
    reload_player_display(m, player);
}

// ---- Gamepad players' pads ----

void launcher_binds_hydrate_psx_pad_names(LauncherModel* m) {
    if (!m || !psx_family(m)) return;
    for (int p = 0; p < RECOMP_LAUNCHER_PLAYERS; ++p) {
        if (!gamepad_player(m, p) || !guid_of(m, p)[0] || !generic(m->pad_name[p])) continue;
        const std::string name = stored_name(guid_of(m, p));
        put(m->pad_name[p], generic(name) ? launcher_pad_fallback_name(guid_of(m, p)) : name);
    }
}

void launcher_binds_sync_psx_pad_sources(LauncherModel* m, const LauncherPad* pads, int count) {
    if (!m || !psx_only(m)) return;
    if (!pads) count = 0;
    const int visible = std::min(launcher_model_visible_player_count(m), static_cast<int>(RECOMP_LAUNCHER_PLAYERS));
    for (int p = 0; p < visible; ++p) {
        if (!gamepad_player(m, p)) continue;
        if (!guid_of(m, p)[0]) {
            if (count > 0) {
                const LauncherPad* take = &pads[0];  // shared when every pad is claimed
                for (int i = 0; i < count; ++i) {
                    if (pads[i].guid[0] && !claimed(m, pads[i].guid, p)) {
                        take = &pads[i];
                        break;
                    }
                }
                launcher_model_set_source(m, p, LAUNCHER_SRC_GAMEPAD, static_cast<int>(take->instance_id), take->name,
                                          take->guid);
            } else {
                const int known = rui_psx_pad_binds_known_count(input_ini());
                for (int i = 0; i < known; ++i) {
                    char guid[40], label[64];
                    if (!rui_psx_pad_binds_known_at(input_ini(), i, guid, sizeof guid, label, sizeof label)) continue;
                    if (guid[0] && claimed(m, guid, p)) continue;
                    const std::string name = stored_name(guid);
                    const std::string shown = !generic(name) ? name : (guid[0] ? launcher_pad_fallback_name(guid) : "Controller");
                    launcher_model_set_source(m, p, LAUNCHER_SRC_GAMEPAD, 0, shown.c_str(), guid);
                    break;
                }
            }
        }
        const char* guid = guid_of(m, p);
        if (!guid[0]) continue;
        if (const LauncherPad* pad = pad_with_guid(pads, count, guid)) {
            m->player_pad_instance[p] = static_cast<int32_t>(pad->instance_id);
            const std::string custom = rui_psx_pad_binds_name_is_custom(input_ini(), guid) ? stored_name(guid) : "";
            if (rui_psx_pad_binds_name_is_custom(input_ini(), guid)) {
                if (!custom.empty()) put(m->pad_name[p], custom);
            } else if (!generic(pad->name)) {
                const bool changed = std::strncmp(m->pad_name[p], pad->name, 63) != 0;
                put(m->pad_name[p], pad->name);
                if (changed) rui_psx_pad_binds_remember(input_ini(), guid, m->pad_name[p], -1);
            }
        } else {
            const std::string name = stored_name(guid);
            if (!generic(name)) put(m->pad_name[p], name);
            else if (generic(m->pad_name[p])) put(m->pad_name[p], launcher_pad_fallback_name(guid));
            m->player_pad_instance[p] = 0;
        }
    }
}

void launcher_binds_prepare_psx_launch(LauncherModel* m, const LauncherPad* pads, int count) {
    if (!m || !psx_only(m)) return;
    if (!pads) count = 0;
    for (int p = 0; p < RECOMP_LAUNCHER_PLAYERS; ++p) {
        if (!gamepad_player(m, p)) continue;
        if (!guid_of(m, p)[0] && count > 0) {
            const LauncherPad* take = &pads[0];
            for (int i = 0; p > 0 && i < count; ++i) {
                if (!claimed(m, pads[i].guid, p, p)) {
                    take = &pads[i];
                    break;
                }
            }
            launcher_model_set_source(m, p, LAUNCHER_SRC_GAMEPAD, static_cast<int>(take->instance_id), take->name,
                                      take->guid);
        }
        const char* guid = guid_of(m, p);
        if (!guid[0]) continue;
        const bool custom = rui_psx_pad_binds_name_is_custom(input_ini(), guid) != 0;
        std::string name;
        if (custom) {
            name = stored_name(guid);
            if (name.empty()) name = launcher_pad_fallback_name(guid);
        } else {
            name = !generic(m->pad_name[p]) ? std::string(m->pad_name[p]).substr(0, 63) : launcher_pad_fallback_name(guid);
            for (int i = 0; i < count; ++i) {
                if (std::strcmp(pads[i].guid, guid) != 0 || !pads[i].name[0]) continue;
                name = std::string(pads[i].name).substr(0, 63);
                put(m->pad_name[p], name);
                m->player_pad_instance[p] = static_cast<int32_t>(pads[i].instance_id);
                break;
            }
        }
        rui_psx_pad_binds_save_profile(input_ini(), guid, name.c_str(), custom ? 1 : 0,
                                       std::clamp(m->settings.deadzone[p], 0, 100));
    }
}

void launcher_binds_apply_psx_pad_profile(LauncherModel* m, int index) {
    if (!m || !psx_family(m)) return;
    const int p = std::clamp(index, 0, RECOMP_LAUNCHER_PLAYERS - 1);
    if (!gamepad_player(m, p) || !guid_of(m, p)[0]) return;
    const std::string name = stored_name(guid_of(m, p));
    if (!generic(name)) put(m->pad_name[p], name);
    m->settings.deadzone[p] = rui_psx_pad_binds_deadzone(input_ini(), guid_of(m, p));
    reload_player_display(m, p + 1);
}

void launcher_binds_save_psx_gamepad(LauncherModel* m, int player) {
    if (m && psx_family(m)) save_gamepad(m, player, &kPsxPadFamily, input_ini(), false);
}

void launcher_binds_rename_psx_gamepad(LauncherModel* m, int player, const char* name) {
    if (m && psx_family(m)) rename_gamepad(m, player, name, &kPsxPadFamily, input_ini());
}

void launcher_binds_delete_psx_gamepad(LauncherModel* m, int player) {
    if (m && psx_family(m)) delete_gamepad(m, player, &kPsxPadFamily, input_ini());
}

void launcher_binds_save_n64_gamepad(LauncherModel* m, int player) {
    if (n64(m)) save_gamepad(m, player, &kN64PadFamily, n64_pad_ini(m), true);
}

void launcher_binds_rename_n64_gamepad(LauncherModel* m, int player, const char* name) {
    if (n64(m)) rename_gamepad(m, player, name, &kN64PadFamily, n64_pad_ini(m));
}

void launcher_binds_delete_n64_gamepad(LauncherModel* m, int player) {
    if (n64(m)) delete_gamepad(m, player, &kN64PadFamily, n64_pad_ini(m));
}

// ---- SUPER NINTENDO pad profiles in config.ini ----

void launcher_binds_save_snes_gamepad(LauncherModel* m, int player) {
    const std::string section = snes_section(m, player);
    if (section.empty()) return;
    const int p = player - 1;
    const std::string list = launcher_snes_map_join(launcher_snes_map_read(config_path(), player));
    launcher_ini_kv_write(config_path(), section.c_str(), "Controls", list.c_str());
    launcher_ini_kv_write(config_path(), section.c_str(), "Deadzone",
                          std::to_string(std::clamp(m->settings.deadzone[p], 0, 100)).c_str());
    if (m->pad_name[p][0]) launcher_ini_kv_write(config_path(), section.c_str(), "Name", m->pad_name[p]);
}

void launcher_binds_rename_snes_gamepad(LauncherModel* m, int player, const char* name) {
    const std::string section = snes_section(m, player);
    const std::string clean = launcher_ini_clean(name ? name : "");
    if (section.empty() || clean.empty()) return;
    launcher_ini_kv_write(config_path(), section.c_str(), "Name", clean.c_str());
    launcher_ini_kv_write(config_path(), section.c_str(), "NameCustom", "1");
    put(m->pad_name[player - 1], clean);
}

void launcher_binds_delete_snes_gamepad(LauncherModel* m, int player) {
    const std::string section = snes_section(m, player);
    if (section.empty()) return;
    for (const char* key : {"Controls", "Name", "Deadzone"}) launcher_ini_kv_write(config_path(), section.c_str(), key, "");
    launcher_ini_kv_write(config_path(), section.c_str(), "NameCustom", "0");
}

void launcher_binds_apply_snes_pad_profile(LauncherModel* m, int index) {
    const int player = std::clamp(index, 0, RECOMP_LAUNCHER_PLAYERS - 1) + 1;
    const std::string section = snes_section(m, player);
    if (section.empty()) return;
    const int p = player - 1;
    std::string text;
    launcher_ini_read_whole(config_path(), &text);
    bool found = false;
    const std::string controls = launcher_snes_profile_value(text, guid_of(m, p), "Controls", &found);
    if (!controls.empty()) {
        const std::string key = launcher_snes_map_key(player);
        launcher_ini_kv_write(config_path(), "GamepadMap", key.c_str(), controls.c_str());
    }
    const std::string deadzone = launcher_snes_profile_value(text, guid_of(m, p), "Deadzone", &found);
    m->settings.deadzone[p] = deadzone.empty() ? 10 : std::clamp(launcher_ini_decimal(deadzone), 0, 100);
    const std::string name = launcher_snes_profile_value(text, guid_of(m, p), "Name", &found);
    if (!name.empty()) put(m->pad_name[p], name);
    reload_player_display(m, player);
}

int launcher_binds_snes_profile_exists(LauncherModel* m, int player) {
    if (snes_section(m, player).empty()) return 0;
    std::string text;
    launcher_ini_read_whole(config_path(), &text);
    bool found = false;
    return !launcher_snes_profile_value(text, guid_of(m, player - 1), "Controls", &found).empty() ||
                   !launcher_snes_profile_value(text, guid_of(m, player - 1), "Name", &found).empty()
               ? 1
               : 0;
}

void launcher_binds_hydrate_snes_pad_names(LauncherModel* m, const LauncherPad* pads, int count) {
    if (!m || !family(m) || std::strcmp(family(m), "snes") != 0) return;
    if (!pads) count = 0;
    const int players = std::min(launcher_model_visible_player_count(m), static_cast<int>(RECOMP_LAUNCHER_PLAYERS));
    std::vector<int> keeper(static_cast<size_t>(std::max(count, 0)), -1);
    int held[RECOMP_LAUNCHER_PLAYERS];
    std::fill(std::begin(held), std::end(held), -1);
    // A player keeps the pad it was given; two players on one pad both let
    // it go, and the first of them takes it again below.
    for (int p = 0; p < players; ++p) {
        if (!gamepad_player(m, p)) continue;
        for (int i = 0; i < count; ++i) {
            if (static_cast<int64_t>(pads[i].instance_id) + 1 != m->settings.pad_slot[p] ||
                std::strcmp(pads[i].guid, guid_of(m, p)) != 0)
                continue;
            if (keeper[i] >= 0) {
                held[keeper[i]] = -1;
                keeper[i] = -1;
            } else {
                keeper[i] = p;
                held[p] = i;
            }
            break;
        }
    }
    for (int p = 0; p < players; ++p) {
        if (!gamepad_player(m, p) || held[p] >= 0) continue;
        const bool had_guid = guid_of(m, p)[0] != '\0';
        int take = -1;
        for (int i = 0; i < count && take < 0; ++i) {
            if (keeper[i] < 0 && pads[i].guid[0] && (!had_guid || std::strcmp(pads[i].guid, guid_of(m, p)) == 0)) take = i;
        }
        if (take < 0) {
            m->settings.pad_slot[p] = 0;
            m->player_pad_instance[p] = 0;
            continue;
        }
        keeper[take] = p;
        held[p] = take;
        if (!had_guid) {
            launcher_model_set_source(m, p, LAUNCHER_SRC_GAMEPAD, static_cast<int>(pads[take].instance_id),
                                      pads[take].name, pads[take].guid);
            launcher_binds_apply_snes_pad_profile(m, p);
        } else {
            m->settings.pad_slot[p] = static_cast<int32_t>(pads[take].instance_id) + 1;
            m->player_pad_instance[p] = static_cast<int32_t>(pads[take].instance_id);
        }
    }
    std::string text;
    launcher_ini_read_whole(config_path(), &text);
    for (int p = 0; p < players; ++p) {
        if (!gamepad_player(m, p) || !guid_of(m, p)[0]) continue;
        bool found = false;
        const std::string name = launcher_snes_profile_value(text, guid_of(m, p), "Name", &found);
        if (!name.empty()) put(m->pad_name[p], name);
        else if (held[p] >= 0 && pads[held[p]].name[0]) put(m->pad_name[p], pads[held[p]].name);
    }
}

int launcher_binds_psx_known_count(void) { return rui_psx_pad_binds_known_count(input_ini()); }

int launcher_binds_psx_known_at(int index, char* guid, int guid_size, char* name, int name_size) {
    return rui_psx_pad_binds_known_at(input_ini(), index, guid, guid_size, name, name_size);
}

int launcher_binds_psx_name_is_custom(const char* guid) {
    if (!guid || !guid[0]) return 0;
    return rui_psx_pad_binds_name_is_custom(input_ini(), guid);
}

// ---- Keyboard profiles ----

int launcher_binds_kb_profiles_supported(LauncherModel* m, int player) {
    const RuiKbpAdapter* a = kb_adapter(m);
    return a && player >= 1 && player <= std::min(a->players, 8) ? 1 : 0;
}

const char* launcher_binds_kb_profiles_dir(LauncherModel* m) { return kb_dir(kb_adapter(m)); }

int launcher_binds_kb_profile_list(LauncherModel* m, char (*names)[kKbpNameBytes], int capacity) {
    const RuiKbpAdapter* a = kb_adapter(m);
    return a && a->players > 0 ? rui_kbp_list(kb_dir(a), names, capacity) : 0;
}

int launcher_binds_kb_profile_in_use(LauncherModel* m, int player, char* name, int size) {
    put(name, size, "");
    const RuiKbpAdapter* a = kb_adapter(m);
    if (!kb_player(a, player)) return 0;
    return rui_kbp_in_use(a, kb_dir(a), kb_host(m), player - 1, name, size);
}

uint32_t launcher_binds_kb_keys_stamp(LauncherModel* m, int player) {
    const RuiKbpAdapter* a = kb_adapter(m);
    if (!kb_player(a, player)) return 0;
    uint32_t h = 0x811C9DC5u;
    for (int i = 0; i < a->inputs; ++i) {
        for (int s = 0; s < a->slots; ++s) {
            const auto u = static_cast<uint32_t>(a->get(a, kb_host(m), player - 1, i, s));
            for (int b = 0; b < 4; ++b) h = (h ^ ((u >> (8 * b)) & 0xFFu)) * 16777619u;
        }
    }
    return h;
}

int launcher_binds_kb_profile_save_as(LauncherModel* m, int player, const char* name, int replace) {
    const RuiKbpAdapter* a = kb_adapter(m);
    if (!kb_player(a, player)) return KBP_FAILED;
    return rui_kbp_save_as(a, kb_dir(a), name, kb_host(m), player - 1, replace);
}

int launcher_binds_kb_profile_load(LauncherModel* m, int player, const char* name) {
    const RuiKbpAdapter* a = kb_adapter(m);
    if (!kb_player(a, player)) return KBP_FAILED;
    const int r = rui_kbp_load(a, kb_dir(a), name, kb_host(m), player - 1);
    relabel_all(m);
    return r;
}

int launcher_binds_kb_profile_rename(LauncherModel* m, const char* old_name, const char* new_name) {
    const RuiKbpAdapter* a = kb_adapter(m);
    return a && a->players > 0 ? rui_kbp_rename(kb_dir(a), old_name, new_name) : KBP_FAILED;
}

int launcher_binds_kb_profile_delete(LauncherModel* m, const char* name) {
    const RuiKbpAdapter* a = kb_adapter(m);
    return a && a->players > 0 ? rui_kbp_delete(kb_dir(a), name) : KBP_FAILED;
}

int launcher_binds_load_keyboard_file(LauncherModel* m, int player, const char* path) {
    const RuiKbpAdapter* a = kb_adapter(m);
    if (!kb_player(a, player)) return 0;
    const int r = rui_kbp_load_file(a, kb_host(m), player - 1, path);
    relabel_all(m);
    return r;
}

}  // extern "C"

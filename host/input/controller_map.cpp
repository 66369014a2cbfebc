#include "host/input/controller_map.h"

#include "config/atomic_file.h"
#include "config/runtime_settings.h"
#include "host/frame/host_frame.h"
#include "host/input/input_players.h"
#include "host/input/psx_keybinds.h"
#include "host/startup/runtime_paths.h"
#include "host/video/sdl_shim.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <filesystem>
#include <sstream>

ControllerMap controller_map;
std::map<std::string, ControllerMap, std::less<>> controller_maps_by_guid;
int controller_deadzone = 3277;

namespace {

struct EntryDefault {
    const char* name;
    uint16_t mask;
    uint16_t alias;
    const char* source;
};

constexpr EntryDefault kEntries[kControllerMapEntries] = {
    {"up", 0x0010, 0, "dpup"},
    {"down", 0x0040, 0, "dpdown"},
    {"left", 0x0080, 0, "dpleft"},
    {"right", 0x0020, 0, "dpright"},
    {"cross", 0x4000, 0, "a"},
    {"circle", 0x2000, 0, "b"},
    {"square", 0x8000, 0, "x"},
    {"triangle", 0x1000, 0, "y"},
    {"l1", 0x0400, 0, "leftshoulder"},
    {"r1", 0x0800, 0, "rightshoulder"},
    {"l2", 0x0100, 0, "lefttrigger"},
    {"r2", 0x0200, 0, "righttrigger"},
    {"l3", 0x0002, 0, "leftstick"},
    {"r3", 0x0004, 0, "rightstick"},
    {"start", 0x0008, 0, "start"},
    {"select", 0x0001, 0, "back"},
    {"ls_up", 0, 0x0010, "lefty-"},
    {"ls_down", 0, 0x0040, "lefty+"},
    {"ls_left", 0, 0x0080, "leftx-"},
    {"ls_right", 0, 0x0020, "leftx+"},
    {"rs_up", 0, 0, "righty-"},
    {"rs_down", 0, 0, "righty+"},
    {"rs_left", 0, 0, "rightx-"},
    {"rs_right", 0, 0, "rightx+"},
};

bool s_enabled = true;


void apply_defaults(ControllerMap& map) {
    for (int i = 0; i < kControllerMapEntries; ++i) {
        map[i].mask = kEntries[i].mask;
        map[i].name = kEntries[i].name;
        map[i].dpad_alias = kEntries[i].alias;
        map[i].sources = parse_source_list(kEntries[i].source);
    }
}

int entry_index(const std::string& name) {
    for (int i = 0; i < kControllerMapEntries; ++i) {
        if (name == kEntries[i].name) return i;
    }
    return -1;
}

std::string build_default_text() {
    std::string t =
        "; Tamarind input mapping. PSX buttons are active when any listed source is pressed.\n"
        "; Sources use SDL/Xbox names: a,b,x,y,back,start,leftshoulder,rightshoulder,\n"
        "; lefttrigger[/+],righttrigger[/+],leftstick,rightstick (stick clicks -> L3/R3),\n"
        "; dpup,dpdown,dpleft,dpright,leftx-/leftx+/lefty-/lefty+.\n"
        "; Axis capture may append +/\xE2\x88\x92; both forms are accepted. PSX slots are digital.\n"
        "; Optional per-device overrides: [mapping.<sdl-guid>].\n"
        "\n"
        "[controller]\n"
        "enabled = true\n"
        "device = 0\n"
        "deadzone = 3277\n"
        "\n"
        "[mapping]\n";
    for (const EntryDefault& e : kEntries) t += std::string(e.name) + " = " + e.source + "\n";
    return t;
}

// Whether the four direction entries of a stick are exactly its defaults
// (then the stick is read as analog).
bool stick_is_default(const ControllerMap& map, int up, uint32_t x_axis, uint32_t y_axis) {
    const ControllerSource want[4] = {{kSourceAxisMinus, y_axis},
                                      {kSourceAxisPlus, y_axis},
                                      {kSourceAxisMinus, x_axis},
                                      {kSourceAxisPlus, x_axis}};
    for (int i = 0; i < 4; ++i) {
        const auto& s = map[up + i].sources;
        if (s.size() != 1 || !(s[0] == want[i])) return false;
    }
    return true;
}

bool entry_active(SDL_GameController* pad, const PsxButtonMap& e, int threshold) {
    for (const ControllerSource& s : e.sources) {
        if (controller_source_active(pad, s, threshold, true)) return true;
    }
    return false;
}

}  // namespace

namespace {
struct InitialMap {
    InitialMap() { apply_defaults(controller_map); }
} s_initial_map;
}  // namespace

void controller_map_reset() {
    apply_defaults(controller_map);
    controller_maps_by_guid.clear();
    controller_deadzone = 3277;
    s_enabled = true;
}

const std::string& input_config_default_text() {
    static const std::string text = build_default_text();
    return text;
}

bool input_config_enabled() { return s_enabled; }

std::vector<ControllerSource> parse_source_list(const std::string& text) {
    std::vector<ControllerSource> out;
    std::stringstream in(text);
    std::string raw;
    while (std::getline(in, raw, ',')) {
        std::string t = ascii_lower_copy(trim_copy(raw));
        if (t.empty() || t == "none" || t == "disabled") continue;
        int sign = 0;
        if (t.size() > 1 && (t.back() == '+' || t.back() == '-')) {
            const unsigned char before = static_cast<unsigned char>(t[t.size() - 2]);
            if (std::isalnum(before) || before == '_') {
                sign = t.back() == '+' ? 1 : -1;
                t.pop_back();
            }
        }
        const auto button = [&](uint32_t b) { out.push_back({kSourceButton, b}); };
        const auto axis = [&](uint32_t a, bool minus) { out.push_back({minus ? kSourceAxisMinus : kSourceAxisPlus, a}); };
        if (t == "a") button(0);
        else if (t == "b") button(1);
        else if (t == "x") button(2);
        else if (t == "y") button(3);
        else if (t == "back" || t == "view" || t == "select") button(4);
        else if (t == "start" || t == "menu") button(6);
        else if (t == "guide") button(5);
        else if (t == "leftstick") button(7);
        else if (t == "rightstick") button(8);
        else if (t == "leftshoulder" || t == "lb" || t == "l1") button(9);
        else if (t == "rightshoulder" || t == "rb" || t == "r1") button(10);
        else if (t == "dpup" || t == "dpadup") button(11);
        else if (t == "dpdown" || t == "dpaddown") button(12);
        else if (t == "dpleft" || t == "dpadleft") button(13);
        else if (t == "dpright" || t == "dpadright") button(14);
        else if (t == "lefttrigger" || t == "lt" || t == "l2") axis(4, sign < 0);
        else if (t == "righttrigger" || t == "rt" || t == "r2") axis(5, sign < 0);
        else if (t == "leftx" || t == "lefty" || t == "rightx" || t == "righty") {
            const uint32_t a = t == "leftx" ? 0 : t == "lefty" ? 1 : t == "rightx" ? 2 : 3;
            if (sign != 0) axis(a, sign < 0);
        } else if (t == "lsright") axis(0, false);
        else if (t == "lsleft") axis(0, true);
        else if (t == "lsdown") axis(1, false);
        else if (t == "lsup") axis(1, true);
        else if (t == "rsright") axis(2, false);
        else if (t == "rsleft") axis(2, true);
        else if (t == "rsdown") axis(3, false);
        else if (t == "rsup") axis(3, true);
        else if (const int b = Tamarind::sdl3::GetGamepadButtonFromString(t.c_str()); b >= 0) button(static_cast<uint32_t>(b));
        else if (const int a = Tamarind::sdl3::GetGamepadAxisFromString(t.c_str()); a >= 0) axis(static_cast<uint32_t>(a), sign < 0);
    }
    return out;
}

void apply_sources_to_map(ControllerMap& map, const char* name, const char* sources) {
    if (!name) return;
    const int i = entry_index(name);
    if (i < 0) return;
    map[i].sources = parse_source_list(sources ? sources : "");
}

namespace {
// What every load starts from: the built-in map, no per-controller maps and
// gamepads enabled (a file that does not say "enabled" gets them back).
void start_load() {
    apply_defaults(controller_map);
    controller_maps_by_guid.clear();
    s_enabled = true;
}
}  // namespace

void load_input_config_text(const std::string& text) {
    start_load();
    enum { kOther, kController, kMapping, kGuid } section = kOther;
    ControllerMap* guid_map = nullptr;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t cut = line.find_first_of(";#");
        if (cut != std::string::npos) line.resize(cut);
        line = trim_copy(line);
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string name = ascii_lower_copy(trim_copy(line.substr(1, line.size() - 2)));
            guid_map = nullptr;
            section = kOther;
            if (name == "controller") {
                section = kController;
            } else if (name == "mapping") {
                section = kMapping;
            } else if (name.compare(0, 8, "mapping.") == 0) {
                const std::string guid = name.substr(8);
                if (!guid.empty()) {
                    auto it = controller_maps_by_guid.find(guid);
                    if (it == controller_maps_by_guid.end()) it = controller_maps_by_guid.emplace(guid, controller_map).first;
                    guid_map = &it->second;
                    section = kGuid;
                }
            }
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = ascii_lower_copy(trim_copy(line.substr(0, eq)));
        const std::string value = trim_copy(line.substr(eq + 1));
        if (section == kController) {
            const std::string v = ascii_lower_copy(value);
            if (key == "enabled") {
                if (v == "1" || v == "true" || v == "yes" || v == "on") s_enabled = true;
                else if (v == "0" || v == "false" || v == "no" || v == "off") s_enabled = false;
            } else if (key == "deadzone") {
                // Leading digits as by atoi, kept inside 0..32767 (a long
                // number saturates instead of overflowing).
                const long long n = std::strtoll(value.c_str(), nullptr, 10);
                controller_deadzone = static_cast<int>(std::clamp<long long>(n, 0, 32767));
            }
        } else if (section == kMapping || section == kGuid) {
            ControllerMap& map = section == kMapping ? controller_map : *guid_map;
            const int i = entry_index(key);
            if (i >= 0) map[i].sources = parse_source_list(value);
        }
    }
    if (!s_enabled) {
        for (PsxButtonMap& e : controller_map) e.sources.clear();
        for (auto& [guid, map] : controller_maps_by_guid) {
            for (PsxButtonMap& e : map) e.sources.clear();
        }
    }
}

void load_input_config(const char* argv0) {
    namespace fs = std::filesystem;
    const fs::path path = exe_dir_from_argv(argv0) / "input.ini";
    // The temporaries of writes a killed run (the game's or the launcher's)
    // left beside it.
    if (const size_t n = Tamarind::platform::atomic_file_clear_stale(path)) {
        std::fprintf(stderr, "tamarind: removed %zu temporary file(s) an interrupted write of %s left\n", n,
                     path.string().c_str());
    }
    std::error_code ec;
    if (!fs::exists(path, ec) && !ec) {
        start_load();
        std::string error;
        if (!psx::atomic_write_file(path, input_config_default_text(), &error)) {
            std::fprintf(stderr, "tamarind: could not write %s: %s\n", path.string().c_str(), error.c_str());
        }
    } else {
        // A pipe, folder or device is never waited on: the defaults are used.
        std::string text, why;
        if (Tamarind::platform::read_regular_file(path, text, &why, Tamarind::platform::kTextFileLimit)) {
            load_input_config_text(text);
        } else {
            std::fprintf(stderr, "tamarind: %s %s; the default controls are used\n", path.string().c_str(), why.c_str());
            start_load();
        }
    }
    psx_keybinds_init(argv0);
}

const ControllerMap& controller_map_for(const PlayerInput& player) {
    if (player.device_text[0]) {
        const auto it = controller_maps_by_guid.find(
            std::string_view(player.device_text, strnlen(player.device_text, sizeof player.device_text)));
        if (it != controller_maps_by_guid.end()) return it->second;
    }
    return controller_map;
}

bool controller_source_active(SDL_GameController* pad, const ControllerSource& s, int threshold, bool sticks_too) {
    switch (s.kind) {
    case kSourceButton: return Tamarind::sdl3::GetGamepadButton(pad, static_cast<int>(s.index));
    case kSourceAxisPlus:
    case kSourceAxisMinus: {
        if (!sticks_too && s.index <= 3) return false;
        const int v = Tamarind::sdl3::GetGamepadAxis(pad, static_cast<int>(s.index));
        return s.kind == kSourceAxisPlus ? v > threshold : v < -threshold;
    }
    default: return false;
    }
}

uint16_t controller_map_evaluate(SDL_GameController* pad, const ControllerMap& map, int threshold, bool analog,
                                 uint32_t claimed) {
    uint16_t word = 0xFFFF;
    for (const PsxButtonMap& e : map) {
        bool active = false;
        for (const ControllerSource& s : e.sources) {
            if (s.kind == kSourceButton && s.index < 32 && ((claimed >> s.index) & 1)) continue;
            if (controller_source_active(pad, s, threshold, !analog)) {
                active = true;
                break;
            }
        }
        if (!active) continue;
        word &= static_cast<uint16_t>(~e.mask);
        if (!analog) word &= static_cast<uint16_t>(~e.dpad_alias);
    }
    return word;
}

uint16_t pad_buttons_for(const PlayerInput& player, int player_number, bool analog) {
    if (!player.gamepad) return 0xFFFF;
    const uint32_t claimed = player_number == 1 ? g_p1_claimed_buttons : 0;
    return controller_map_evaluate(player.gamepad, controller_map_for(player), player_threshold(player), analog,
                                   claimed);
}

void pad_sticks_for(const PlayerInput& player, int player_number, uint8_t sticks[4]) {
    sticks[0] = sticks[1] = sticks[2] = sticks[3] = 128;
    if (player.device == kDeviceKeyboard) {
        if (psx_host_window_focused()) psx_keybinds_sticks(psx_host_key_state(), player_number, sticks);
        return;
    }
    if (player.device != kDeviceGamepad || !player.gamepad) return;
    const ControllerMap& map = controller_map_for(player);
    const int t = player_threshold(player);
    for (int stick = 0; stick < 2; ++stick) {
        const int up = stick == 0 ? kMapLsUp : kMapRsUp;
        const uint32_t xa = stick == 0 ? 0 : 2, ya = xa + 1;
        uint8_t* xy = sticks + stick * 2;
        if (stick_is_default(map, up, xa, ya)) {
            psx_stick_to_dualshock(Tamarind::sdl3::GetGamepadAxis(player.gamepad, static_cast<int>(xa)),
                                   Tamarind::sdl3::GetGamepadAxis(player.gamepad, static_cast<int>(ya)), t,
                                   g_runtime_settings.controller_anti_deadzone, &xy[0], &xy[1]);
            continue;
        }
        if (entry_active(player.gamepad, map[up + 2], t)) xy[0] = 0;
        if (entry_active(player.gamepad, map[up + 3], t)) xy[0] = 255;
        if (entry_active(player.gamepad, map[up + 0], t)) xy[1] = 0;
        if (entry_active(player.gamepad, map[up + 1], t)) xy[1] = 255;
    }
}

void psx_stick_to_dualshock(int x, int y, int deadzone, int anti_deadzone, uint8_t* out_x, uint8_t* out_y) {
    uint8_t bx = 128, by = 128;
    const double m = std::sqrt(double(x) * x + double(y) * y);
    const int dz = std::clamp(deadzone, 0, 32767);
    if (deadzone < 32767 && m > dz && m > 0) {
        const double t = std::clamp((std::min(m, 32767.0) - dz) / (32767.0 - dz), 0.0, 1.0);
        const int a = std::clamp(anti_deadzone, 0, 32767);
        const double k = (a + (32767.0 - a) * t) / m;
        const auto to_byte = [](double v) {
            const long r = std::lround(v);  // half away from zero
            const long c = std::clamp<long>(r, -32768, 32767);
            return static_cast<uint8_t>((c + 32768) >> 8);
        };
        bx = to_byte(x * k);
        by = to_byte(y * k);
    }
    if (out_x) *out_x = bx;
    if (out_y) *out_y = by;
}

uint8_t trigger_to_byte(int value) {
    if (value <= 0) return 0;
    if (value >= 32767) return 255;
    return static_cast<uint8_t>((255 * value + 16383) / 32767);
}

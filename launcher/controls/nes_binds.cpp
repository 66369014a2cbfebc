#include "launcher/controls/nes_binds.h"

#include "launcher/controls/ini_kv.h"

#include <SDL.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* kNesKbKeyName[kRuiNesButtons] = {"up", "down", "left", "right", "a", "b", "start", "select"};
constexpr int32_t kNesDefaultsP1[kRuiNesButtons] = {82, 81, 80, 79, 29, 27, 40, 49};
constexpr int32_t kNesDefaultsP2[kRuiNesButtons] = {26, 22, 4, 7, 14, 15, 49, 229};
constexpr const char* kNesCameraKeyName[kRuiNesCameraActions] = {
    "look_up", "look_down", "look_left",      "look_right",    "roll_left", "roll_right",
    "zoom_in", "zoom_out",  "sprite_smaller", "sprite_larger", "reset",     "toggle"};
constexpr int32_t kNesCameraDefaults[kRuiNesCameraActions] = {96, 90, 92, 94, 95, 97, 87, 86, 89, 91, 93, 98};
// The template's button order.
constexpr int kTemplateOrder[kRuiNesButtons] = {4, 5, 7, 6, 0, 1, 2, 3};

int32_t s_nes_binds[kRuiNesPlayers][kRuiNesButtons];
int32_t s_nes_camera_binds[kRuiNesCameraActions];
bool s_nes_camera_seen[kRuiNesCameraActions];
int32_t s_nes_zapper_mouse = 1;
int32_t s_nes_zapper_crosshair = 1;
bool s_nes_binds_init = false;

const char* file_of(const char* path) { return path && path[0] ? path : "keybinds.ini"; }

bool blank(char c) { return c == ' ' || c == '\t'; }

// Blanks and tabs off both ends, as the key writer sees a key; line ends
// and other white space off the end of a value.
std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view trim_end(std::string_view s) {
    while (!s.empty() && (blank(s.back()) || s.back() == '\r' || s.back() == '\n' || s.back() == '\v' ||
                          s.back() == '\f'))
        s.remove_suffix(1);
    return s;
}

std::string key_name(int32_t code) {
    const char* n = code > 0 && code < SDL_NUM_SCANCODES ? SDL_GetScancodeName(static_cast<SDL_Scancode>(code)) : "";
    return n && n[0] ? n : "None";
}

int32_t key_code(std::string_view name) {
    const std::string n(name);
    const SDL_Scancode sc = SDL_GetScancodeFromName(n.c_str());
    if (sc != SDL_SCANCODE_UNKNOWN) return sc;
    const std::string l = launcher_ini_lower(n);
    const struct {
        const char* name;
        int32_t code;
    } kFallback[] = {{"enter", 40},  {"return", 40},    {"tab", 43},    {"space", 44},     {"lshift", 225},
                     {"rshift", 229}, {"lctrl", 224},   {"rctrl", 228}, {"backslash", 49}, {"escape", 41},
                     {"esc", 41},     {"backspace", 42}};
    for (const auto& f : kFallback) {
        if (l == f.name) return f.code;
    }
    return 0;
}

void set_defaults() {
    for (int b = 0; b < kRuiNesButtons; ++b) {
        s_nes_binds[0][b] = kNesDefaultsP1[b];
        s_nes_binds[1][b] = kNesDefaultsP2[b];
        s_nes_binds[2][b] = s_nes_binds[3][b] = 0;
    }
    for (int a = 0; a < kRuiNesCameraActions; ++a) {
        s_nes_camera_binds[a] = kNesCameraDefaults[a];
        s_nes_camera_seen[a] = false;
    }
    s_nes_zapper_mouse = s_nes_zapper_crosshair = 1;
}

// The key writer changes the first section of a name (ignoring case) and
// in it the first line of a key; the reader takes the same ones, so a
// change always reads back.
void load_text(std::string_view text) {
    enum Section { kNone = -1, kZapper = 4, kCamera = 5, kSections = 6 };
    bool seen_section[kSections] = {};
    bool seen_key[kSections][kRuiNesCameraActions] = {};
    int section = kNone;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim_end(text.substr(at, end - at));
        at = end + 1;
        while (!line.empty() && blank(line.front())) line.remove_prefix(1);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            const std::string name = launcher_ini_lower(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            int s = kNone;
            for (int p = 0; p < kRuiNesPlayers; ++p) {
                if (name == "player" + std::to_string(p + 1)) s = p;
            }
            if (name == "zapper") s = kZapper;
            if (name == "camera") s = kCamera;
            section = s != kNone && !seen_section[s] ? s : kNone;
            if (s != kNone) seen_section[s] = true;
            continue;
        }
        if (section == kNone) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key = launcher_ini_lower(trim_blanks(line.substr(0, eq)));
        const std::string_view value = trim_blanks(line.substr(eq + 1));
        auto first = [&](int index) {
            if (seen_key[section][index]) return false;
            seen_key[section][index] = true;
            return true;
        };
        if (section < kRuiNesPlayers) {
            for (int b = 0; b < kRuiNesButtons; ++b) {
                if (key == kNesKbKeyName[b] && first(b)) s_nes_binds[section][b] = key_code(value);
            }
        } else if (section == kZapper) {
            const std::string v = launcher_ini_lower(value);
            const int32_t on = v == "true" || v == "1" || v == "yes" ? 1 : 0;
            if (key == "mouse" && first(0)) s_nes_zapper_mouse = on;
            if (key == "crosshair" && first(1)) s_nes_zapper_crosshair = on;
        } else {
            for (int a = 0; a < kRuiNesCameraActions; ++a) {
                if (key != kNesCameraKeyName[a] || !first(a)) continue;
                s_nes_camera_binds[a] = key_code(value);
                s_nes_camera_seen[a] = true;
            }
        }
    }
}

std::string template_text() {
    std::string t =
        "# NES Controller Keybinds\n"
        "# Edit key names to customize. Use SDL key names.\n"
        "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
        "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
        "\n";
    for (int p = 0; p < 2; ++p) {
        t += "[player" + std::to_string(p + 1) + "]\n";
        for (const int b : kTemplateOrder) t += std::string(kNesKbKeyName[b]) + " = " + key_name(s_nes_binds[p][b]) + "\n";
        t += "\n";
    }
    t += "[zapper]\n"
         "# Mouse as the Zapper light gun (default on for Zapper games):\n"
         "# left click = trigger, mouse position = aim.  Set false to disable.\n";
    t += std::string("mouse = ") + (s_nes_zapper_mouse ? "true" : "false") + "\n";
    t += "# Show a crosshair at the aim point (and hide the OS cursor).\n";
    t += std::string("crosshair = ") + (s_nes_zapper_crosshair ? "true" : "false") + "\n\n";
    t += "[camera]\n"
         "# Optional 3D camera keys (used by mods with a 3D view); gamepad look defaults to the right stick.\n";
    for (int a = 0; a < kRuiNesCameraActions; ++a)
        t += std::string(kNesCameraKeyName[a]) + " = " + key_name(s_nes_camera_binds[a]) + "\n";
    t += "\n"
         "# Gamepad bindings (SDL game-controller button names).\n"
         "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
         "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
         "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
         "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
         "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
         "\n";
    for (int g = 1; g <= 2; ++g) {
        t += "[gamepad" + std::to_string(g) +
             "]\na = a,b\nb = x,y\nselect = back\nstart = start\nup = dpup\ndown = dpdown\nleft = dpleft\n"
             "right = dpright\ndeadzone = 16000\nanalog = true\n\n";
    }
    return t;
}

void ensure(const char* path) {
    if (s_nes_binds_init) return;
    set_defaults();
    const char* file = file_of(path);
    std::string text;
    const LauncherFileRead r = launcher_ini_read_whole(file, &text);
    if (r == LauncherFileRead::ok) {
        load_text(text);
        // Older files gain the camera keys they do not name.
        for (int a = 0; a < kRuiNesCameraActions; ++a) {
            if (!s_nes_camera_seen[a])
                launcher_ini_kv_write(file, "camera", kNesCameraKeyName[a], key_name(s_nes_camera_binds[a]).c_str());
        }
    } else if (r == LauncherFileRead::missing) {
        launcher_ini_replace_file(file, template_text());
    }
    s_nes_binds_init = true;
}

bool valid(int player, int button) {
    return static_cast<unsigned>(player) < kRuiNesPlayers && static_cast<unsigned>(button) < kRuiNesButtons;
}

void write_key(const char* path, int player, int button) {
    const std::string section = "player" + std::to_string(player + 1);
    launcher_ini_kv_write(file_of(path), section.c_str(), kNesKbKeyName[button],
                          key_name(s_nes_binds[player][button]).c_str());
}

void write_zapper(const char* path) {
    launcher_ini_kv_write(file_of(path), "zapper", "mouse", s_nes_zapper_mouse ? "true" : "false");
    launcher_ini_kv_write(file_of(path), "zapper", "crosshair", s_nes_zapper_crosshair ? "true" : "false");
}

// A code the file cannot name reads back as unbound, so it is kept as that.
int32_t nameable(int32_t code) { return key_name(code) == "None" ? 0 : code; }

}  // namespace

void rui_nes_binds_forget() { s_nes_binds_init = false; }

extern "C" {

void rui_nes_binds_init(const char* path) {
    s_nes_binds_init = false;
    ensure(path);
}

int32_t rui_nes_binds_get(const char* path, int player, int button) {
    ensure(path);
    return valid(player, button) ? s_nes_binds[player][button] : 0;
}

void rui_nes_binds_set(const char* path, int player, int button, int32_t code) {
    ensure(path);
    if (!valid(player, button)) return;
    s_nes_binds[player][button] = nameable(code);
    write_key(path, player, button);
}

int32_t rui_nes_binds_default(int player, int button) {
    if (static_cast<unsigned>(button) >= kRuiNesButtons) return 0;
    if (player == 0) return kNesDefaultsP1[button];
    if (player == 1) return kNesDefaultsP2[button];
    return 0;
}

void rui_nes_binds_reset(const char* path, int player) {
    ensure(path);
    if (static_cast<unsigned>(player) >= kRuiNesPlayers) return;
    for (int b = 0; b < kRuiNesButtons; ++b) {
        s_nes_binds[player][b] = rui_nes_binds_default(player, b);
        write_key(path, player, b);
    }
}

void rui_nes_zapper_get(const char* path, int32_t* mouse, int32_t* crosshair) {
    ensure(path);
    if (mouse) *mouse = s_nes_zapper_mouse;
    if (crosshair) *crosshair = s_nes_zapper_crosshair;
}

void rui_nes_zapper_set(const char* path, int32_t mouse, int32_t crosshair) {
    s_nes_zapper_mouse = mouse ? 1 : 0;
    s_nes_zapper_crosshair = crosshair ? 1 : 0;
    write_zapper(path);
}

int32_t rui_nes_camera_bind_get(const char* path, int action) {
    ensure(path);
    return static_cast<unsigned>(action) < kRuiNesCameraActions ? s_nes_camera_binds[action] : 0;
}

void rui_nes_camera_bind_set(const char* path, int action, int32_t code) {
    ensure(path);
    if (static_cast<unsigned>(action) >= kRuiNesCameraActions) return;
    s_nes_camera_binds[action] = nameable(code);
    launcher_ini_kv_write(file_of(path), "camera", kNesCameraKeyName[action], key_name(s_nes_camera_binds[action]).c_str());
}

void rui_nes_camera_bind_reset(const char* path) {
    ensure(path);
    for (int a = 0; a < kRuiNesCameraActions; ++a) {
        s_nes_camera_binds[a] = kNesCameraDefaults[a];
        launcher_ini_kv_write(file_of(path), "camera", kNesCameraKeyName[a], key_name(kNesCameraDefaults[a]).c_str());
    }
}

}  // extern "C"

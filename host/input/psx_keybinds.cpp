#include "host/input/psx_keybinds.h"

#include "config/atomic_file.h"
#include "host/startup/runtime_paths.h"
#include "host/video/sdl_shim.h"
#include "host/video/window.h"
#include "launcher/controls/psx_binds.h"
#include "platform/atomic_file.h"
#include "platform/c_locale_number.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>

namespace {

struct ButtonRow {
    const char* name;
    const char* label;
    uint16_t bit;
};

constexpr ButtonRow kButtons[kKeybindButtons] = {
    {"up", "Up", 0x0010},         {"down", "Down", 0x0040},
    {"left", "Left", 0x0080},     {"right", "Right", 0x0020},
    {"cross", "Cross (X)", 0x4000}, {"circle", "Circle (O)", 0x2000},
    {"square", "Square", 0x8000}, {"triangle", "Triangle", 0x1000},
    {"l1", "L1", 0x0400},         {"r1", "R1", 0x0800},
    {"l2", "L2", 0x0100},         {"r2", "R2", 0x0200},
    {"l3", "L3 (stick)", 0x0002}, {"r3", "R3 (stick)", 0x0004},
    {"start", "Start", 0x0008},   {"select", "Select", 0x0001},
    {"ls_up", "L-Stick Up", 0},   {"ls_down", "L-Stick Down", 0},
    {"ls_left", "L-Stick Left", 0}, {"ls_right", "L-Stick Right", 0},
    {"rs_up", "R-Stick Up", 0},   {"rs_down", "R-Stick Down", 0},
    {"rs_left", "R-Stick Left", 0}, {"rs_right", "R-Stick Right", 0},
};

// Scancodes: Up, Down, Left, Right, X, S, Z, A, Q, W, E, R, T, Y, Return,
// Right Shift, the arrows again for the left stick, right stick unbound.
constexpr int kDefaultBinds[kKeybindButtons] = {82, 81, 80, 79, 27, 22, 29, 4,  20, 26, 8, 21,
                                                23, 28, 40, 229, 82, 81, 80, 79, 0,  0,  0, 0};

constexpr const char* kGunconNames[kGunconControls] = {"trigger", "a", "b", "no_light", "offscreen_shot"};
// trigger Mouse1; a Mouse3 or A; b Mouse2 or D; no_light Mouse4; offscreen_shot W.
constexpr int kGunconDefaults[kGunconControls][2] = {{513, 0}, {515, 4}, {514, 7}, {516, 0}, {26, 0}};

int s_binds[kKeybindPlayers][kKeybindButtons];
int s_alt_binds[kKeybindPlayers][kKeybindButtons];
int s_session_binds[kKeybindPlayers][kKeybindButtons];
bool s_session_active[kKeybindPlayers];
bool s_suppressed[kKeybindPlayers][kKeybindCodeLimit];
int s_guncon[kGunconControls][2];
std::string s_ini_path;

// Presses seen in events that SDL's own state does not hold.
uint8_t s_event_keys[SDL_NUM_SCANCODES];
int s_event_key_count = 0;
uint32_t s_event_mouse = 0;
uint8_t s_merged_keys[SDL_NUM_SCANCODES];

bool valid_player(int player) { return player >= 1 && player <= kKeybindPlayers; }
bool valid_button(int i) { return i >= 0 && i < kKeybindButtons; }

void defaults_into(int (&row)[kKeybindButtons]) { std::memcpy(row, kDefaultBinds, sizeof row); }

void reset_guncon() { std::memcpy(s_guncon, kGunconDefaults, sizeof s_guncon); }

constexpr size_t kLinePiece = 255;



// Whether code is held in the given states (suppression aside).
bool code_down(const uint8_t* keys, uint32_t mouse, int code) {
    if (code >= 1 && code < SDL_NUM_SCANCODES) return keys && keys[code] != 0;
    if (code > kKeybindMouseBase && code <= kKeybindMouseBase + 5) return (mouse >> (code - kKeybindMouseBase - 1)) & 1;
    return false;
}

// The held test of one code for one player (index 0..4): a suppressed code
// reads released, and its suppression ends once it is seen released.
bool held(const uint8_t* keys, uint32_t mouse, int player_index, int code) {
    if (code <= 0 || code >= kKeybindCodeLimit) return false;
    const bool down = code_down(keys, mouse, code);
    bool& sup = s_suppressed[player_index][code];
    if (sup) {
        if (!down) sup = false;
        return false;
    }
    return down;
}

// Whether control i of player index p is held through any of its bindings.
bool control_held(const uint8_t* keys, uint32_t mouse, int p, int i) {
    if (s_session_active[p]) return held(keys, mouse, p, s_session_binds[p][i]);
    const bool primary = held(keys, mouse, p, s_binds[p][i]);
    const bool alternate = held(keys, mouse, p, s_alt_binds[p][i]);
    return primary || alternate;
}

std::filesystem::path path_from_argument(const char* path) {
    namespace fs = std::filesystem;
    if (!path || !*path) return "keybinds.ini";
    const std::string_view p(path);
    if (p.back() == '/' || p.back() == '\\') return std::string(p) + "keybinds.ini";
    std::error_code ec;
    if (fs::is_directory(fs::path(path), ec)) return std::string(p) + "/keybinds.ini";
    const size_t slash = p.find_last_of("/\\");
    if (slash == std::string_view::npos) return "keybinds.ini";
    const size_t keep = std::min<size_t>(slash + 1, 1023);
    return std::string(p.substr(0, keep)) + "keybinds.ini";
}

constexpr const char* kHeader =
    "# Tamarind Keyboard Keybinds (keyboard -> DualShock).\n"
    "# Edit values and restart, or rebind live in the launcher's Controls page.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. The value None leaves an input unbound.\n"
    "# Mouse buttons also bind: Mouse1 (left), Mouse2 (middle), Mouse3 (right),\n"
    "# Mouse4/Mouse5 (side); aliases LMB, MMB, RMB.\n"
    "# Each input accepts an optional SECOND binding after a comma - both\n"
    "# assert the input:  cross = X, Mouse1\n"
    "#\n"
    "# Buttons: up/down/left/right, cross/circle/square/triangle, l1/r1/l2/r2,\n"
    "# l3/r3 (stick clicks), start/select. ls_* / rs_* are the left/right\n"
    "# analog-stick DIRECTIONS driven from the keyboard (analog pad modes).\n"
    "#\n"
    "# Every player slot defaults to the same keyboard map. Rebind per slot\n"
    "# and route a port to Keyboard to play with several people on one keyboard.\n"
    "\n";

constexpr const char* kGunconComment =
    "# A player whose device is \"guncon\" aims with the mouse pointer.\n"
    "# a and b are the gun's side buttons (A left, B right).\n"
    "# no_light held: the gun sees no light (aim off-screen, reload).\n"
    "# offscreen_shot held: no light and the trigger together.\n";

void append_line(std::string& out, int width, const char* name, int primary, int alternate) {
    char line[160];
    const std::string a = psx_keybinds_code_name(primary);
    if (alternate != 0) {
        const std::string b = psx_keybinds_code_name(alternate);
        std::snprintf(line, sizeof line, "%-*s = %s, %s\n", width, name, a.c_str(), b.c_str());
    } else {
        std::snprintf(line, sizeof line, "%-*s = %s\n", width, name, a.c_str());
    }
    out += line;
}

}  // namespace

// The names are the launcher's: both programs read and write the same file,
// so one table serves both.
int psx_keybinds_code_from_name(const char* name) {
    if (!name) return 0;
    return psx_kb_name_to_scancode(trim_copy(name).c_str());
}

std::string psx_keybinds_code_name(int code) { return psx_kb_code_name(code); }

void psx_keybinds_reset() {
    for (auto& row : s_binds) defaults_into(row);
    std::memset(s_alt_binds, 0, sizeof s_alt_binds);
    std::memset(s_session_binds, 0, sizeof s_session_binds);
    std::memset(s_session_active, 0, sizeof s_session_active);
    std::memset(s_suppressed, 0, sizeof s_suppressed);
    reset_guncon();
    s_ini_path.clear();
    psx_host_input_state_reset();
}

namespace {
// The tables start as the framework defaults.
struct InitialTables {
    InitialTables() {
        for (auto& row : s_binds) defaults_into(row);
        reset_guncon();
    }
} s_initial_tables;
}  // namespace

void psx_keybinds_load_text(const std::string& text, const char* path_for_log) {
    reset_guncon();
    int player = -1;  // index 0..4 of the selected player section
    bool guncon = false;
    auto take = [&](const std::string& raw) {
        const std::string line = trim_copy(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') return;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            // Names as written; a player's number is the digits right after
            // "player", as the launcher's store of this file reads it.
            const std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            player = -1;
            guncon = false;
            if (name == "guncon") {
                guncon = true;
            } else if (name.compare(0, 6, "player") == 0 && name.size() > 6 && name[6] >= '0' && name[6] <= '9') {
                const int n = Tamarind::platform::c_locale_atoi(name.c_str() + 6);
                if (n >= 1 && n <= kKeybindPlayers) player = n - 1;
            }
            return;
        }
        if (player < 0 && !guncon) return;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return;
        const std::string key = ascii_lower_copy(trim_copy(line.substr(0, eq)));
        const std::string value = trim_copy(line.substr(eq + 1));
        const size_t comma = value.find(',');
        const int primary = psx_keybinds_code_from_name(trim_copy(value.substr(0, comma)).c_str());
        const int alternate = comma == std::string::npos ? 0 : psx_keybinds_code_from_name(trim_copy(value.substr(comma + 1)).c_str());
        if (guncon) {
            for (int c = 0; c < kGunconControls; ++c) {
                if (key == kGunconNames[c]) {
                    s_guncon[c][0] = primary;
                    s_guncon[c][1] = alternate;
                }
            }
            return;
        }
        for (int i = 0; i < kKeybindButtons; ++i) {
            if (key == kButtons[i].name) {
                s_binds[player][i] = primary;
                s_alt_binds[player][i] = alternate;
            }
        }
    };
    // Lines are taken 255 characters at a time, the rest of a longer line as
    // a line of its own, as the launcher's store of this file reads them: the
    // two must bind the same keys.
    std::istringstream in(text);
    std::string whole;
    while (std::getline(in, whole)) {
        size_t at = 0;
        do {
            take(whole.substr(at, kLinePiece));
            at += kLinePiece;
        } while (at < whole.size());
    }
    for (auto& row : s_binds) {
        if (std::all_of(std::begin(row), std::end(row), [](int c) { return c == 0; })) defaults_into(row);
    }
    std::printf("[Keybinds] Loaded %s\n", path_for_log ? path_for_log : "");
}

std::string psx_keybinds_text() {
    std::string out = kHeader;
    for (int p = 0; p < kKeybindPlayers; ++p) {
        out += "[player" + std::to_string(p + 1) + "]\n";
        for (int i = 0; i < kKeybindButtons; ++i) append_line(out, 9, kButtons[i].name, s_binds[p][i], s_alt_binds[p][i]);
        out += "\n";
    }
    out += "[guncon]\n";
    out += kGunconComment;
    for (int c = 0; c < kGunconControls; ++c) append_line(out, 14, kGunconNames[c], s_guncon[c][0], s_guncon[c][1]);
    out += "\n";
    return out;
}

void psx_keybinds_init(const char* path) {
    s_ini_path = path_from_argument(path).string();
    if (const size_t n = Tamarind::platform::atomic_file_clear_stale(s_ini_path)) {
        std::fprintf(stderr, "tamarind: removed %zu temporary file(s) an interrupted write of %s left\n", n,
                     s_ini_path.c_str());
    }
    // A pipe, folder or device in the file's place is neither waited on nor
    // written over: the bindings stay the defaults.
    namespace pf = Tamarind::platform;
    std::string text, why;
    pf::FileKind kind = pf::FileKind::missing;
    if (!pf::read_regular_file(s_ini_path, text, &why, pf::kTextFileLimit, nullptr, &kind)) {
        if (kind == pf::FileKind::missing) {
            psx_keybinds_save();
        } else {
            std::fprintf(stderr, "tamarind: %s %s; the default key bindings are used\n", s_ini_path.c_str(),
                         why.c_str());
        }
        return;
    }
    psx_keybinds_load_text(text, s_ini_path.c_str());
}

bool psx_keybinds_save() {
    const std::string path = s_ini_path.empty() ? std::string("keybinds.ini") : s_ini_path;
    std::string error;
    if (!psx::atomic_write_file(path, psx_keybinds_text(), &error)) {
        std::fprintf(stderr, "[Keybinds] could not write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    std::printf("[Keybinds] Wrote %s\n", path.c_str());
    return true;
}

const char* psx_keybinds_path() { return s_ini_path.c_str(); }

const int (*psx_keybinds_get())[kKeybindButtons] { return s_binds; }
int psx_keybinds_button_count() { return kKeybindButtons; }
const char* psx_keybinds_button_name(int i) { return valid_button(i) ? kButtons[i].name : "?"; }
const char* psx_keybinds_button_label(int i) { return valid_button(i) ? kButtons[i].label : "?"; }
uint16_t psx_keybinds_button_bit(int i) { return valid_button(i) ? kButtons[i].bit : 0; }

int psx_keybinds_get_button(int player, int i) {
    return valid_player(player) && valid_button(i) ? s_binds[player - 1][i] : 0;
}

void psx_keybinds_set_button(int player, int i, int code) {
    if (!valid_player(player) || !valid_button(i)) return;
    const int p = player - 1;
    if (code != 0) {
        for (int j = 0; j < kKeybindButtons; ++j) {
            if (j != i && s_binds[p][j] == code) s_binds[p][j] = 0;
            if (s_alt_binds[p][j] == code) s_alt_binds[p][j] = 0;
        }
    }
    s_binds[p][i] = code;
}

int psx_keybinds_get_button_alt(int player, int i) {
    if (!valid_player(player)) player = 1;
    return valid_button(i) ? s_alt_binds[player - 1][i] : 0;
}

void psx_keybinds_set_button_alt(int player, int i, int code) {
    if (!valid_button(i)) return;
    // A player outside the five means player 1, and only the binding itself.
    const bool valid = valid_player(player);
    if (!valid) player = 1;
    const int p = player - 1;
    if (code != 0 && valid) {
        for (int j = 0; j < kKeybindButtons; ++j) {
            if (s_binds[p][j] == code) s_binds[p][j] = 0;
            if (j != i && s_alt_binds[p][j] == code) s_alt_binds[p][j] = 0;
        }
    }
    s_alt_binds[p][i] = code;
}

void psx_keybinds_reset_player(int player) {
    if (!valid_player(player)) return;
    defaults_into(s_binds[player - 1]);
    std::memset(s_alt_binds[player - 1], 0, sizeof s_alt_binds[player - 1]);
}

int psx_keybinds_set_session_player(int player, const int codes[kKeybindButtons]) {
    if (!valid_player(player) || !codes) return 0;
    std::memcpy(s_session_binds[player - 1], codes, sizeof s_session_binds[player - 1]);
    s_session_active[player - 1] = true;
    return 1;
}

void psx_keybinds_clear_session_players() { std::memset(s_session_active, 0, sizeof s_session_active); }

void psx_keybinds_suppress_control(int player, int code) {
    if (valid_player(player) && code >= 1 && code < kKeybindCodeLimit) s_suppressed[player - 1][code] = true;
}
void psx_keybinds_release_control(int player, int code) {
    if (valid_player(player) && code >= 1 && code < kKeybindCodeLimit) s_suppressed[player - 1][code] = false;
}
bool psx_keybinds_control_suppressed(int player, int code) {
    return valid_player(player) && code >= 1 && code < kKeybindCodeLimit && s_suppressed[player - 1][code];
}

void psx_keybinds_host_keys(const uint8_t* src, uint8_t* dst) {
    if (!dst) return;
    if (!src) {
        std::memset(dst, 0, SDL_NUM_SCANCODES);
        return;
    }
    std::memcpy(dst, src, SDL_NUM_SCANCODES);
    for (int code = 1; code < SDL_NUM_SCANCODES; ++code) {
        if (s_suppressed[0][code]) dst[code] = 0;
    }
}

int psx_keybinds_pad_word(const uint8_t* key_state, int player) {
    if (!key_state || !valid_player(player)) return -1;
    const uint32_t mouse = psx_host_mouse_buttons();
    int word = -1;
    for (int i = 0; i < 16; ++i) {
        if (control_held(key_state, mouse, player - 1, i)) word &= ~static_cast<int>(kButtons[i].bit);
    }
    return word;
}

void psx_keybinds_sticks(const uint8_t* key_state, int player, uint8_t out[4]) {
    if (!key_state || !out || !valid_player(player)) return;
    const uint32_t mouse = psx_host_mouse_buttons();
    const int p = player - 1;
    // Rows in order: up, down, left, right for each stick; later rows win.
    for (int stick = 0; stick < 2; ++stick) {
        const int base = 16 + stick * 4;
        uint8_t* xy = out + stick * 2;
        if (control_held(key_state, mouse, p, base + 0)) xy[1] = 0;
        if (control_held(key_state, mouse, p, base + 1)) xy[1] = 255;
        if (control_held(key_state, mouse, p, base + 2)) xy[0] = 0;
        if (control_held(key_state, mouse, p, base + 3)) xy[0] = 255;
    }
}

bool psx_keybinds_dpad_active(const uint8_t* key_state, int player) {
    if (!key_state || !valid_player(player)) return false;
    const uint32_t mouse = psx_host_mouse_buttons();
    bool any = false;
    for (int i = 0; i < 4; ++i) any = control_held(key_state, mouse, player - 1, i) || any;
    return any;
}

bool psx_keybinds_guncon_held(const uint8_t* key_state, int control) {
    if (!key_state || control < 0 || control >= kGunconControls) return false;
    const uint32_t mouse = psx_host_mouse_buttons();
    const bool primary = held(key_state, mouse, 0, s_guncon[control][0]);
    const bool alternate = held(key_state, mouse, 0, s_guncon[control][1]);
    return primary || alternate;
}

int psx_keybinds_guncon_get(int control, int alternate) {
    if (control < 0 || control >= kGunconControls) return 0;
    return s_guncon[control][alternate ? 1 : 0];
}

const char* psx_keybinds_guncon_name(int control) {
    return control >= 0 && control < kGunconControls ? kGunconNames[control] : "?";
}

// ---- The host key state ----

const uint8_t* psx_host_key_state() {
    const uint8_t* sdl = SDL_WasInit(SDL_INIT_VIDEO) ? Tamarind::sdl3::GetKeyboardState() : nullptr;
    if (s_event_key_count == 0) {
        if (sdl) return sdl;
        std::memset(s_merged_keys, 0, sizeof s_merged_keys);
        return s_merged_keys;
    }
    for (int i = 0; i < SDL_NUM_SCANCODES; ++i) s_merged_keys[i] = static_cast<uint8_t>((sdl && sdl[i]) || s_event_keys[i]);
    return s_merged_keys;
}

uint32_t psx_host_mouse_buttons() {
    const uint32_t sdl = SDL_WasInit(SDL_INIT_VIDEO) ? Tamarind::sdl3::GetMouseState(nullptr, nullptr) : 0;
    return sdl | s_event_mouse;
}

void psx_host_input_note_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int sc = e.key.keysym.scancode;
        if (sc <= 0 || sc >= SDL_NUM_SCANCODES) return;
        const uint8_t* sdl = SDL_WasInit(SDL_INIT_VIDEO) ? Tamarind::sdl3::GetKeyboardState() : nullptr;
        const bool want = e.type == SDL_KEYDOWN && !(sdl && sdl[sc]);
        if (want != (s_event_keys[sc] != 0)) {
            s_event_keys[sc] = want ? 1 : 0;
            s_event_key_count += want ? 1 : -1;
        }
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int b = e.button.button;
        if (b < 1 || b > 5) return;
        const uint32_t bit = 1u << (b - 1);
        const uint32_t sdl = SDL_WasInit(SDL_INIT_VIDEO) ? Tamarind::sdl3::GetMouseState(nullptr, nullptr) : 0;
        if (e.type == SDL_MOUSEBUTTONDOWN && !(sdl & bit)) s_event_mouse |= bit;
        else s_event_mouse &= ~bit;
        return;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) psx_host_input_state_reset();
        return;
    default: return;
    }
}

void psx_host_input_state_reset() {
    std::memset(s_event_keys, 0, sizeof s_event_keys);
    s_event_key_count = 0;
    s_event_mouse = 0;
}

bool psx_host_window_focused() {
    return !sdl_window || (SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

#include "launcher/controls/keybinds.h"

#include "launcher/controls/ini_kv.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

namespace {

const char* const kButtons[kTamuiButtons] = {"a",  "b",    "x",    "y",     "l",  "r",  "start", "select",
                                             "up", "down", "left", "right", "l2", "r2", "l3",    "r3"};
constexpr int32_t kPadDefaults[kTamuiButtons] = {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0};

constexpr const char* kHeader =
    "# Controller Keybinds\n# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n\n";

std::string s_ini_path;
int32_t s_binds[kTamuiPlayers][kTamuiButtons];
unsigned s_extra_named = 0;  // bit n-3: the file named player n (3..8)

void defaults(int32_t (&t)[kTamuiPlayers][kTamuiButtons]) {
    std::memset(t, 0, sizeof t);
    std::memcpy(t[0], kPadDefaults, sizeof kPadDefaults);
    std::memcpy(t[1], kPadDefaults, sizeof kPadDefaults);
}

struct Initial {
    Initial() { defaults(s_binds); }
} s_initial;

int row(int player) { return player >= 2 && player <= kTamuiPlayers ? player - 1 : 0; }

int32_t code_of(const std::string& value) {
    if (value.empty()) return 0;
    const SDL_Scancode sc = SDL_GetScancodeFromName(value.c_str());
    if (sc != SDL_SCANCODE_UNKNOWN) return sc;
    const std::string n = launcher_ini_lower(std::string_view(value).substr(0, 31));
    if (n.size() == 6 && n.compare(0, 5, "mouse") == 0 && n[5] >= '1' && n[5] <= '5') return 512 + (n[5] - '0');
    struct Alias {
        const char* name;
        int32_t code;
    };
    static constexpr Alias kAliases[] = {{"enter", 40},   {"return", 40},  {"tab", 43},       {"space", 44},
                                         {"lshift", 225}, {"rshift", 229}, {"lctrl", 224},    {"rctrl", 228},
                                         {"backslash", 49}, {"escape", 41}, {"esc", 41},      {"backspace", 42}};
    for (const Alias& a : kAliases) {
        if (n == a.name) return a.code;
    }
    return 0;
}

std::string name_of(int32_t code) {
    if (code >= 513 && code <= 517) return "Mouse" + std::to_string(code - 512);
    if (code <= 0 || code >= SDL_NUM_SCANCODES) return "None";
    const char* n = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    return n && n[0] ? n : "None";
}

}  // namespace

void tamui_keybinds_load_text(std::string_view text) {
    s_extra_named = 0;
    int player = -1;
    launcher_ini_for_each_piece(text, [&](std::string_view raw) {
        const std::string_view line = launcher_ini_trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') return;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            const std::string_view name = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            player = -1;
            if (name == "player1") player = 0;
            else if (name == "player2") player = 1;
            else if (name.size() == 7 && name.substr(0, 6) == "player" && name[6] >= '3' && name[6] <= '8') {
                player = name[6] - '1';
                s_extra_named |= 1u << (player - 2);
            }
            return;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || player < 0) return;
        const std::string key = launcher_ini_lower(launcher_ini_trim(line.substr(0, eq)));
        const std::string value(launcher_ini_trim(line.substr(eq + 1)));
        for (int b = 0; b < kTamuiButtons; ++b) {
            if (key == kButtons[b]) s_binds[player][b] = code_of(value);
        }
    });
}

std::string tamui_keybinds_text() {
    std::string out = kHeader;
    for (int p = 0; p < kTamuiPlayers; ++p) {
        bool bound = false;
        for (const int32_t c : s_binds[p]) bound = bound || c != 0;
        if (p >= 2 && !bound && !(s_extra_named >> (p - 2) & 1u)) continue;
        out += "[player" + std::to_string(p + 1) + "]\n";
        for (int b = 0; b < kTamuiButtons; ++b) {
            char line[96];
            std::snprintf(line, sizeof line, "%-7s = %s\n", kButtons[b], name_of(s_binds[p][b]).c_str());
            out += line;
        }
        out += "\n";
    }
    return out;
}

extern "C" {

void tamui_keybinds_init(const char* path) {
    const std::string_view p = path ? path : "";
    const size_t sep = p.find_last_of("/\\");
    s_ini_path = sep != std::string_view::npos && sep <= 497 ? std::string(p.substr(0, sep + 1)) + "keybinds.ini"
                                                             : "keybinds.ini";
    s_extra_named = 0;
    std::string text;
    const LauncherFileRead r = launcher_ini_read_whole(s_ini_path.c_str(), &text);
    if (r == LauncherFileRead::missing) {
        tamui_keybinds_save();
        return;
    }
    if (r != LauncherFileRead::ok) return;  // there but unreadable: left alone
    tamui_keybinds_load_text(text);
    std::printf("[Keybinds] Loaded %s\n", s_ini_path.c_str());
}

const int32_t (*tamui_keybinds_get(void))[kTamuiButtons] { return s_binds; }
int tamui_keybinds_button_count(void) { return kTamuiButtons; }
const char* tamui_keybinds_button_name(int b) { return b >= 0 && b < kTamuiButtons ? kButtons[b] : "?"; }

int32_t tamui_keybinds_get_button(int player, int b) {
    return b >= 0 && b < kTamuiButtons ? s_binds[row(player)][b] : 0;
}

void tamui_keybinds_set_button(int player, int b, int32_t code) {
    if (b >= 0 && b < kTamuiButtons) s_binds[row(player)][b] = code;
}

int32_t tamui_keybinds_default_button(int player, int b) {
    if (b < 0 || b >= kTamuiButtons) return 0;
    return row(player) < 2 ? kPadDefaults[b] : 0;
}

void tamui_keybinds_reset_player(int player) {
    const int r = row(player);
    for (int b = 0; b < kTamuiButtons; ++b) s_binds[r][b] = r < 2 ? kPadDefaults[b] : 0;
}

void tamui_keybinds_save(void) {
    if (s_ini_path.empty()) s_ini_path = "keybinds.ini";
    std::string old;
    if (launcher_ini_read_whole(s_ini_path.c_str(), &old) == LauncherFileRead::unreadable) return;
    if (launcher_ini_replace_file(s_ini_path.c_str(), tamui_keybinds_text()))
        std::printf("[Keybinds] Wrote %s\n", s_ini_path.c_str());
}

uint16_t tamui_keybinds_read_player(const uint8_t* state, int player) {
    if (!state) return 0;
    // Bit order of the SNES pad word shifted right by four.
    static constexpr int kBitOf[12] = {/*a*/ 3, /*b*/ 11, /*x*/ 2, /*y*/ 10, /*l*/ 1, /*r*/ 0,
                                       /*start*/ 8, /*select*/ 9, /*up*/ 7, /*down*/ 6, /*left*/ 5, /*right*/ 4};
    uint16_t word = 0;
    for (int b = 0; b < 12; ++b) {
        const int32_t c = s_binds[row(player)][b];
        if (c > 0 && c < 512 && state[c]) word |= static_cast<uint16_t>(1u << kBitOf[b]);
    }
    return word;
}

}  // extern "C"

void tamui_keybinds_forget() {
    defaults(s_binds);
    s_extra_named = 0;
    s_ini_path.clear();
}

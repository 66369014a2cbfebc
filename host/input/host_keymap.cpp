#include "host/input/host_keymap.h"

#include "host/startup/runtime_paths.h"
#include "platform/regular_file.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>

namespace {

constexpr int kMaxBindings = 4;
constexpr int kShift = 0x0003, kCtrl = 0x00C0, kAlt = 0x0300;

struct Binding {
    int32_t keycode;
    int32_t scancode;
    int32_t mods;
};

struct Action {
    Binding bindings[kMaxBindings];
    int32_t count;
    int32_t unbound;  // the file named the action but left it without a key
};

constexpr const char* kNames[kHostKeyActionCount] = {
    "Fullscreen", "Turbo",       "VolumeUp",  "VolumeDown", "DisplayPerf", "Rewind",     "SaveStateMenu",
    "Scanlines",  "TurboToggle", "CaptureMark", "OpenLauncher", "QuickSave", "QuickLoad", "AnalogMode",
    "MouseCapture", "SwapControllerPorts",
};

// Built-in bindings, as config.ini would spell them.
constexpr const char* kDefaults[kHostKeyActionCount] = {
    "Alt+Return, Ctrl+F", "Tab", "Keypad +", "Keypad -", "F", "F8", "F7", "F6", "F9", "Ctrl+M",
    "Ctrl+L, F10", "F5", "Shift+F5", "F3", "Ctrl+F10", "Ctrl+F6",
};

constexpr int kStandaloneDropped[] = {kHkTurbo,     kHkDisplayPerf, kHkRewind,     kHkSaveStateMenu,
                                      kHkScanlines, kHkTurboToggle, kHkCaptureMark, kHkQuickSave,
                                      kHkQuickLoad, kHkAnalogMode,  kHkMouseCapture, kHkSwapControllerPorts};

Action s_actions[kHostKeyActionCount];
bool s_plain_game = false;
bool s_loaded = false;  // the table was filled at least once

int normalise(int mods) {
    int out = 0;
    if (mods & kShift) out |= kShift;
    if (mods & kCtrl) out |= kCtrl;
    if (mods & kAlt) out |= kAlt;
    return out;
}

bool iequal_prefix(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

bool iequal(std::string_view a, std::string_view b) { return a.size() == b.size() && iequal_prefix(a, b); }

std::string_view trim(std::string_view s, const char* set) {
    const size_t a = s.find_first_not_of(set);
    if (a == std::string_view::npos) return {};
    const size_t b = s.find_last_not_of(set);
    return s.substr(a, b - a + 1);
}

void add_binding(Action& a, int keycode, int scancode, int mods) {
    if (a.count >= kMaxBindings) return;
    a.bindings[a.count++] = {keycode, scancode, normalise(mods)};
}

// One value ("Ctrl+F, F10"): appends its usable tokens to the action.
void parse_value(Action& a, std::string_view value) {
    if (value.size() > 255) value = value.substr(0, 255);
    while (!value.empty()) {
        const size_t comma = value.find(',');
        std::string_view token = trim(value.substr(0, comma), " \t\r\n");
        value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
        if (token.empty() || iequal(token, "(unbound)") || iequal(token, "None")) continue;
        int mods = 0;
        for (;;) {
            if (iequal_prefix(token, "Shift+")) {
                mods |= kShift;
                token.remove_prefix(6);
            } else if (iequal_prefix(token, "Ctrl+")) {
                mods |= kCtrl;
                token.remove_prefix(5);
            } else if (iequal_prefix(token, "Alt+")) {
                mods |= kAlt;
                token.remove_prefix(4);
            } else {
                break;
            }
        }
        const std::string name(token);
        const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
        if (key == SDLK_UNKNOWN) {
            std::fprintf(stderr, "host_keymap: unknown key '%s'\n", name.c_str());
            continue;
        }
        add_binding(a, key, SDL_GetScancodeFromName(name.c_str()), mods);
    }
}

void apply_defaults() {
    for (int i = 0; i < kHostKeyActionCount; ++i) {
        Action& a = s_actions[i];
        if (a.count == 0 && !a.unbound) parse_value(a, kDefaults[i]);
    }
}

void append_unless_present(Action& a, SDL_Keycode key) {
    for (int i = 0; i < a.count; ++i) {
        if (a.bindings[i].keycode == key) return;
    }
    add_binding(a, key, SDL_GetScancodeFromKey(key), 0);
}

void apply_standalone() {
    for (int i : kStandaloneDropped) {
        s_actions[i] = Action{};
        s_actions[i].unbound = 1;
    }
    append_unless_present(s_actions[kHkFullscreen], SDLK_F11);
    append_unless_present(s_actions[kHkOpenLauncher], SDLK_ESCAPE);
}

// The word that replaces a key name of one punctuation character.
const char* punctuation_word(char c) {
    switch (c) {
    case '"': case '\'': return "APOS";
    case '+': return "PLUS";
    case ',': case '<': return "COMMA";
    case '-': case '_': return "MINUS";
    case '.': case '>': return "DOT";
    case '/': case '?': return "SLASH";
    case ':': case ';': return "SEMI";
    case '=': return "EQUAL";
    case '[': case '{': return "LBRK";
    case '\\': case '|': return "BSLH";
    case ']': case '}': return "RBRK";
    case '`': case '~': return "GRAVE";
    default: return nullptr;
    }
}

}  // namespace

void host_keymap_reset() {
    std::memset(s_actions, 0, sizeof s_actions);
    s_plain_game = false;
    s_loaded = false;
}

void host_keymap_load_text(const std::string& text) {
    std::memset(s_actions, 0, sizeof s_actions);
    s_loaded = true;
    bool in_keymap = false;
    const auto one_line = [&](std::string_view line) {
        const size_t lead = line.find_first_not_of(" \t");
        if (lead == std::string_view::npos) return;
        line = line.substr(lead);
        if (line[0] == '#' || line[0] == ';' || line[0] == '\r') return;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            in_keymap = iequal(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1),
                               "KeyMap");
            return;
        }
        const size_t eq = line.find('=');
        if (!in_keymap || eq == std::string_view::npos) return;
        const std::string_view key = trim(line.substr(0, eq), " \t\r\n");
        const std::string_view value = trim(line.substr(eq + 1), " \t\r\n");
        for (int i = 0; i < kHostKeyActionCount; ++i) {
            if (!iequal(key, kNames[i])) continue;
            s_actions[i] = Action{};
            parse_value(s_actions[i], value);
            if (s_actions[i].count == 0) s_actions[i].unbound = 1;
        }
    };
    std::istringstream in(text);
    std::string whole;
    while (std::getline(in, whole)) {
        // Read as through a 512-byte line buffer: a longer line arrives in
        // pieces of 511 characters, each taken as a line of its own.
        size_t at = 0;
        do {
            one_line(std::string_view(whole).substr(at, 511));
            at += 511;
        } while (at < whole.size());
    }
    apply_defaults();
    if (s_plain_game) apply_standalone();
}

void host_keymap_load(const char* path) {
    std::string text;
    if (path && *path) {
        // A pipe, folder or device is never waited on: no keys are mapped.
        if (!Tamarind::platform::read_regular_file(path, text, nullptr, Tamarind::platform::kTextFileLimit)) {
            text.clear();
        }
    }
    host_keymap_load_text(text);
}

void load_host_keymap(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path beside = exe_dir_from_argv(argv0) / "config.ini";
    if (fs::is_regular_file(beside, ec)) {
        host_keymap_load(beside.string().c_str());
    } else if (fs::is_regular_file("config.ini", ec)) {
        host_keymap_load("config.ini");
    } else {
        host_keymap_load(nullptr);
    }
}

void host_keymap_set_plain_game(int on) {
    s_plain_game = on != 0;
    if (s_plain_game) apply_standalone();
}

int host_keymap_match_event(int action, int keycode, int scancode, int mods) {
    if (action < 0 || action >= kHostKeyActionCount) return 0;
    const Action& a = s_actions[action];
    const int m = normalise(mods);
    for (int i = 0; i < a.count; ++i) {
        const Binding& b = a.bindings[i];
        if (b.mods != m) continue;
        if (b.keycode == keycode || (scancode > 0 && b.scancode == scancode)) return 1;
    }
    return 0;
}

int host_keymap_match(int action, int keycode, int mods) { return host_keymap_match_event(action, keycode, 0, mods); }

int host_keymap_down(int action, const uint8_t* key_state, int mods) {
    if (!key_state || action < 0 || action >= kHostKeyActionCount) return 0;
    const Action& a = s_actions[action];
    const int m = normalise(mods);
    for (int i = 0; i < a.count; ++i) {
        const Binding& b = a.bindings[i];
        if (b.scancode >= 1 && b.scancode <= 511 && key_state[b.scancode] && b.mods == m) return 1;
    }
    return 0;
}

const char* host_keymap_label(int action, char* buf, int size) {
    static const char kEmpty[] = "";
    if (!buf || size <= 0) return kEmpty;
    buf[0] = '\0';
    if (action < 0 || action >= kHostKeyActionCount) return buf;
    const Action& a = s_actions[action];
    std::string out;
    if (a.count == 0) {
        if (!s_loaded && !a.unbound && action == kHkRewind) out = "F8";
        if (!s_loaded && !a.unbound && action == kHkSaveStateMenu) out = "F7";
    } else {
        const Binding& b = a.bindings[0];
        if (b.mods & kCtrl) out += "Ctrl+";
        if (b.mods & kAlt) out += "Alt+";
        if (b.mods & kShift) out += "Shift+";
        const char* name = SDL_GetKeyName(b.keycode);
        if (!name || !*name) {
            out += "?";
        } else if (name[1] == '\0' && punctuation_word(name[0])) {
            out += punctuation_word(name[0]);
        } else {
            for (const char* p = name; *p; ++p) {
                const unsigned char c = static_cast<unsigned char>(*p);
                if (c >= 'a' && c <= 'z') out += static_cast<char>(c - 'a' + 'A');
                else if (c >= ' ' && c <= 'Z') out += static_cast<char>(c);
                else out += '?';
            }
        }
    }
    std::snprintf(buf, static_cast<size_t>(size), "%s", out.c_str());
    return buf;
}

const char* host_keymap_action_name(int action) {
    return action >= 0 && action < kHostKeyActionCount ? kNames[action] : "";
}

int host_keymap_binding_count(int action) {
    return action >= 0 && action < kHostKeyActionCount ? s_actions[action].count : 0;
}

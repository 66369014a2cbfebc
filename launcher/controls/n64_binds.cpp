#include "launcher/controls/n64_binds.h"

#include "launcher/controls/ini_kv.h"
#include "platform/c_locale_number.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Bind {
    int32_t kind = 0;
    int32_t value = -1;
    bool operator==(const Bind&) const = default;
};

constexpr const char* kN64InputKey[kRuiN64Inputs] = {
    "A",       "B",        "Z", "START", "DPAD_UP", "DPAD_DOWN", "DPAD_LEFT",  "DPAD_RIGHT", "L",
    "R",       "C_UP",     "C_DOWN", "C_LEFT", "C_RIGHT", "STICK_UP", "STICK_DOWN", "STICK_LEFT", "STICK_RIGHT"};
constexpr const char* kDevice[kRuiN64Devices] = {"kb", "pad"};
constexpr const char* kKindName[8] = {"", "key", "button", "axis+", "axis-", "joybtn", "joyaxis+", "joyaxis-"};

constexpr Bind kN64DefaultsKb[kRuiN64Inputs][kRuiN64Slots] = {
    {{1, 27}, {}},  {{1, 29}, {}}, {{1, 225}, {1, 44}}, {{1, 40}, {1, 88}}, {{1, 82}, {}}, {{1, 81}, {}},
    {{1, 80}, {}},  {{1, 79}, {}}, {{1, 20}, {}},       {{1, 8}, {}},       {{1, 12}, {}}, {{1, 14}, {}},
    {{1, 13}, {}},  {{1, 15}, {}}, {{1, 26}, {}},       {{1, 22}, {}},      {{1, 4}, {}},  {{1, 7}, {}}};
constexpr Bind kN64DefaultsPad[kRuiN64Inputs][kRuiN64Slots] = {
    {{2, 0}, {}},  {{2, 1}, {}},  {{3, 4}, {3, 5}}, {{2, 6}, {}},  {{2, 11}, {}}, {{2, 12}, {}},
    {{2, 13}, {}}, {{2, 14}, {}}, {{2, 9}, {}},     {{2, 10}, {}}, {{4, 3}, {}},  {{3, 3}, {}},
    {{4, 2}, {}},  {{3, 2}, {}},  {{4, 1}, {}},     {{3, 1}, {}},  {{4, 0}, {}},  {{3, 0}, {}}};

Bind s_binds[kRuiN64Devices][kRuiN64Inputs][kRuiN64Slots];
bool s_init = false;

bool in_range(int device, int input, int slot) {
    return static_cast<unsigned>(device) < kRuiN64Devices && static_cast<unsigned>(input) < kRuiN64Inputs &&
           static_cast<unsigned>(slot) < kRuiN64Slots;
}

Bind default_bind(int device, int input, int slot) {
    return device == 0 ? kN64DefaultsKb[input][slot] : kN64DefaultsPad[input][slot];
}

// A kind the file has a form for, else the none it would read back as.
Bind normal(int32_t kind, int32_t value) { return kind >= 1 && kind <= 7 ? Bind{kind, value} : Bind{}; }

void set_defaults(int device) {
    for (int i = 0; i < kRuiN64Inputs; ++i) {
        for (int s = 0; s < kRuiN64Slots; ++s) s_binds[device][i][s] = default_bind(device, i, s);
    }
}

bool digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number after the field's ":", as strtol reads it, kept in int32.
bool field_number(std::string_view text, int32_t* out) {
    const std::string t(text.substr(0, 32));
    char* end = nullptr;
    const long long n = std::strtoll(t.c_str(), &end, 10);
    if (end == t.c_str()) return false;
    *out = static_cast<int32_t>(std::clamp<long long>(n, INT32_MIN, INT32_MAX));
    return true;
}

void parse_line(std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    const std::string_view left = line.substr(0, eq), field = line.substr(eq + 1);
    const size_t a = left.find('.'), b = left.rfind('.');
    if (a == std::string_view::npos || a == b) return;
    const std::string_view dev = left.substr(0, a), name = left.substr(a + 1, b - a - 1), index = left.substr(b + 1);
    const int device = dev == "kb" ? 0 : dev == "pad" ? 1 : -1;
    int input = -1;
    for (int i = 0; i < kRuiN64Inputs; ++i) {
        if (name == kN64InputKey[i]) input = i;
    }
    if (device < 0 || input < 0 || !digits(index.substr(0, 8)) || index.size() > 8) return;
    const int slot = Tamarind::platform::c_locale_atoi(std::string(index).c_str());
    if (slot > 1) return;
    Bind bind;
    if (field != "none") {
        const size_t colon = field.find(':');
        if (colon == std::string_view::npos) return;
        const std::string_view prefix = field.substr(0, colon);
        int kind = 0;
        for (int k = 1; k <= 7; ++k) {
            if (prefix == kKindName[k]) kind = k;
        }
        int32_t value = 0;
        if (kind == 0 || !field_number(field.substr(colon + 1), &value)) return;
        bind = {kind, value};
    }
    s_binds[device][input][slot] = bind;
    if (slot == 0) s_binds[device][input][1] = Bind{};
}

void load_text(std::string_view text) {
    set_defaults(0);
    set_defaults(1);
    launcher_ini_for_each_piece(text, [](std::string_view piece) {
        while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n')) piece.remove_suffix(1);
        if (piece.empty() || piece[0] == '#') return;
        parse_line(piece);
    });
}

const char* file_of(const char* path) { return path && path[0] ? path : "input.cfg"; }

void ensure(const char* path) {
    if (s_init) return;
    std::string text;
    if (launcher_ini_read_whole(file_of(path), &text) != LauncherFileRead::ok) text.clear();
    load_text(text);
    s_init = true;
}

std::string file_text() {
    std::string out =
        "# N64 input bindings, managed by the launcher's per-controller rebinding menu.\n"
        "# Format: <dev>.<input>.<idx>=<field>\n"
        "#   dev: kb (keyboard) or pad (controller, shared by all gamepads); idx: 0 or 1\n"
        "#   field: key:<scancode>, button:<n>, axis+:<n>, axis-:<n> or none\n";
    char line[96];
    for (int d = 0; d < kRuiN64Devices; ++d) {
        for (int i = 0; i < kRuiN64Inputs; ++i) {
            for (int s = 0; s < kRuiN64Slots; ++s) {
                const Bind b = s_binds[d][i][s];
                if (b.kind >= 1 && b.kind <= 7) {
                    std::snprintf(line, sizeof line, "%s.%s.%d=%s:%d\n", kDevice[d], kN64InputKey[i], s,
                                  kKindName[b.kind], b.value);
                } else if (default_bind(d, i, s).kind != 0) {
                    // Loading starts from the defaults: a cleared default
                    // would come back unless the file says "none".
                    std::snprintf(line, sizeof line, "%s.%s.%d=none\n", kDevice[d], kN64InputKey[i], s);
                } else {
                    continue;
                }
                out += line;
            }
        }
    }
    return out;
}

void write_file(const char* path) {
    std::string old;
    // A file that is there but cannot be read is not ours to replace.
    if (launcher_ini_read_whole(file_of(path), &old) == LauncherFileRead::unreadable) return;
    launcher_ini_replace_file(file_of(path), file_text());
}

void put(char* out, int size, const char* text) {
    if (out && size > 0) std::snprintf(out, static_cast<size_t>(size), "%s", text);
}

}  // namespace

std::string rui_n64_binds_text() { return file_text(); }

void rui_n64_binds_load_text(std::string_view text) {
    load_text(text);
    s_init = true;
}

void rui_n64_binds_forget() { s_init = false; }

extern "C" {

void rui_n64_binds_init(const char* path) {
    s_init = false;
    ensure(path);
}

void rui_n64_binds_get(const char* path, int device, int input, int slot, int32_t* kind, int32_t* value) {
    ensure(path);
    const Bind b = in_range(device, input, slot) ? s_binds[device][input][slot] : Bind{};
    if (kind) *kind = b.kind;
    if (value) *value = b.value;
}

void rui_n64_binds_set(const char* path, int device, int input, int slot, int32_t kind, int32_t value) {
    ensure(path);
    if (!in_range(device, input, slot)) return;
    s_binds[device][input][slot] = normal(kind, value);
    write_file(path);
}

void rui_n64_binds_default(int device, int input, int slot, int32_t* kind, int32_t* value) {
    const Bind b = in_range(device, input, slot) ? default_bind(device, input, slot) : Bind{};
    if (kind) *kind = b.kind;
    if (value) *value = b.value;
}

void rui_n64_binds_reset_device(const char* path, int device) {
    ensure(path);
    if (static_cast<unsigned>(device) >= kRuiN64Devices) return;
    set_defaults(device);
    write_file(path);
}

void rui_n64_binds_label(int32_t kind, int32_t value, char* buffer, int size) {
    static const char* const kButtons[15] = {"A",  "B",  "X",        "Y",          "Back",       "Guide",
                                             "Start", "L3", "R3",   "LB",         "RB",         "D-Pad Up",
                                             "D-Pad Down", "D-Pad Left", "D-Pad Right"};
    static const char* const kAxisPlus[6] = {"L-Stick Right", "L-Stick Down", "R-Stick Right", "R-Stick Down", "LT", "RT"};
    static const char* const kAxisMinus[6] = {"L-Stick Left", "L-Stick Up", "R-Stick Left", "R-Stick Up", "LT", "RT"};
    char text[64];
    switch (kind) {
    case 1: {
        const char* n = value > 0 && value < SDL_NUM_SCANCODES ? SDL_GetScancodeName(static_cast<SDL_Scancode>(value)) : "";
        if (n && n[0]) std::snprintf(text, sizeof text, "%s", n);
        else std::snprintf(text, sizeof text, "Key %d", value);
        break;
    }
    case 2: std::snprintf(text, sizeof text, "%s", value >= 0 && value < 15 ? kButtons[value] : "Button"); break;
    case 3: std::snprintf(text, sizeof text, "%s", value >= 0 && value < 6 ? kAxisPlus[value] : "Axis+"); break;
    case 4: std::snprintf(text, sizeof text, "%s", value >= 0 && value < 6 ? kAxisMinus[value] : "Axis-"); break;
    case 5: std::snprintf(text, sizeof text, "Btn %d", value); break;
    case 6: std::snprintf(text, sizeof text, "Axis %d+", value); break;
    case 7: std::snprintf(text, sizeof text, "Axis %d-", value); break;
    default: std::snprintf(text, sizeof text, "\xE2\x80\x94"); break;
    }
    put(buffer, size, text);
}

}  // extern "C"

#include "launcher/controls/genesis_binds.h"

#include "launcher/controls/ini_kv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kGenKeyName[kRuiGenesisButtons] = {"Up", "Down", "Left",  "Right", "A", "B",
                                                          "C",  "Start", "X", "Y",     "Z", "Mode"};
constexpr int32_t kGenDefaultKeyP1[kRuiGenesisButtons] = {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
constexpr int32_t kGenDefaultKeyP2[kRuiGenesisButtons] = {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56};
constexpr int32_t kGenDefaultPad[kRuiGenesisButtons] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};
// The reader's line buffer holds 511 characters; a longer line's rest is a
// line of its own to it.
constexpr size_t kLineWidth = 511;
constexpr int kReadPlayers = 4;

struct PadSource {
    int32_t kind = 0;  // 0 none, 1 button, 2 axis
    int32_t code = 0;
    int32_t direction = 0;
};

int32_t s_key[kRuiGenesisPlayers][kRuiGenesisButtons];
PadSource s_pad[kRuiGenesisPlayers][kRuiGenesisButtons];
bool s_init = false;

bool in_range(int player, int button) {
    return static_cast<unsigned>(player) < kRuiGenesisPlayers && static_cast<unsigned>(button) < kRuiGenesisButtons;
}

std::string header(int player) { return "[input.p" + std::to_string(player + 1) + "]"; }

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

int button_named(std::string_view name) {
    for (int b = 0; b < kRuiGenesisButtons; ++b) {
        if (name == kGenKeyName[b]) return b;
    }
    return -1;
}

PadSource normal_source(int32_t kind, int32_t code, int32_t direction) {
    // Only buttons and axes have a form in the file; anything else is kept as
    // the "none" it will read back as.
    if (kind != 1 && kind != 2) return {};
    return {kind, code, kind == 2 ? (direction < 0 ? -1 : 1) : 0};
}

void set_defaults() {
    for (int p = 0; p < kRuiGenesisPlayers; ++p) {
        for (int b = 0; b < kRuiGenesisButtons; ++b) {
            s_key[p][b] = rui_genesis_binds_default_key(p, b);
            s_pad[p][b] = {1, kGenDefaultPad[b], 0};
        }
    }
}

// Each player's first section counts, as the writer changes only that one;
// a repeated section's lines stay in the file but are not read.
void load_text(std::string_view text) {
    set_defaults();
    int player = -1;
    bool seen[kReadPlayers] = {};
    launcher_ini_for_each_piece(text, kLineWidth, [&](std::string_view raw) {
        const std::string_view line = launcher_ini_trim_line(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') return;
        if (line[0] == '[') {
            player = -1;
            for (int p = 0; p < kReadPlayers; ++p) {
                if (!starts_with(line, header(p))) continue;
                if (!seen[p]) player = p;
                seen[p] = true;
                break;
            }
            return;
        }
        if (player < 0) return;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return;
        const std::string_view key = launcher_ini_trim_line(line.substr(0, eq));
        const std::string_view value = launcher_ini_trim_line(line.substr(eq + 1));
        if (starts_with(key, "key.")) {
            const int b = button_named(key.substr(4));
            if (b >= 0) s_key[player][b] = launcher_ini_decimal(value);
        } else if (starts_with(key, "pad.")) {
            const int b = button_named(key.substr(4));
            if (b < 0) return;
            PadSource& src = s_pad[player][b];
            src = {};
            if (starts_with(value, "button:")) {
                src = {1, launcher_ini_decimal(value.substr(7)), 0};
            } else if (starts_with(value, "axis:")) {
                const size_t colon = value.rfind(':');
                const bool minus = colon + 1 < value.size() && value[colon + 1] == '-';
                src = {2, launcher_ini_decimal(value.substr(5)), minus ? -1 : 1};
            }
        }
    });
}

void ensure(const char* path) {
    if (s_init) return;
    std::string text;
    if (launcher_ini_read_whole(path && path[0] ? path : "settings.ini", &text) != LauncherFileRead::ok) text.clear();
    load_text(text);
    s_init = true;
}

std::string source_text(const PadSource& s) {
    char buf[48];
    if (s.kind == 1) std::snprintf(buf, sizeof buf, "button:%d", s.code);
    else if (s.kind == 2) std::snprintf(buf, sizeof buf, "axis:%d:%c", s.code, s.direction < 0 ? '-' : '+');
    else std::snprintf(buf, sizeof buf, "none");
    return buf;
}

bool is_header(std::string_view line) {
    line = launcher_ini_skip_blanks(line);
    return !line.empty() && line[0] == '[';
}

std::string player_text(std::string_view old_text, int player) {
    // Whole lines: a line of the host's past the reader's width is the host's
    // and comes back unbroken.
    std::vector<std::string> lines;
    for (const std::string_view line : launcher_ini_lines(old_text)) lines.emplace_back(line);
    std::vector<std::string> keys, entries;
    for (int b = 0; b < kRuiGenesisButtons; ++b) {
        keys.push_back(std::string("key.") + kGenKeyName[b]);
        entries.push_back(keys.back() + " = " + std::to_string(s_key[player][b]));
    }
    for (int b = 0; b < kRuiGenesisButtons; ++b) {
        keys.push_back(std::string("pad.") + kGenKeyName[b]);
        entries.push_back(keys.back() + " = " + source_text(s_pad[player][b]));
    }
    const std::string head = header(player);
    size_t start = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (is_header(lines[i]) && starts_with(launcher_ini_skip_blanks(lines[i]), head)) {
            start = i;
            break;
        }
    }
    if (start == lines.size()) {
        if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
        lines.push_back(head);
        lines.insert(lines.end(), entries.begin(), entries.end());
    } else {
        size_t end = start + 1;
        while (end < lines.size() && !is_header(lines[end])) ++end;
        for (size_t k = 0; k < keys.size(); ++k) {
            bool found = false;
            // Every line of the key gets the value, so a repeated one cannot
            // outvote the change on the next read.
            for (size_t i = start + 1; i < end; ++i) {
                if (!launcher_ini_sets_key(lines[i], keys[k])) continue;
                lines[i] = entries[k];
                found = true;
            }
            if (found) continue;
            size_t after = start + 1;
            for (size_t i = start + 1; i < end; ++i) {
                if (!launcher_ini_trim_line(lines[i]).empty()) after = i + 1;
            }
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after), entries[k]);
            ++end;
        }
    }
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

void write_player(const char* path, int player) {
    const char* file = path && path[0] ? path : "settings.ini";
    std::string old;
    // A file that is there but cannot be read is not ours to replace.
    if (launcher_ini_read_whole(file, &old) == LauncherFileRead::unreadable) return;
    launcher_ini_replace_file(file, player_text(old, player));
}

}  // namespace

std::string rui_genesis_binds_player_text(std::string_view old_text, int player) {
    if (static_cast<unsigned>(player) >= kRuiGenesisPlayers) return std::string(old_text);
    return player_text(old_text, player);
}

void rui_genesis_binds_load_text(std::string_view text) {
    load_text(text);
    s_init = true;
}

void rui_genesis_binds_forget() { s_init = false; }

extern "C" {

void rui_genesis_binds_init(const char* path) {
    s_init = false;
    ensure(path);
}

int32_t rui_genesis_binds_get_key(const char* path, int player, int button) {
    ensure(path);
    return in_range(player, button) ? s_key[player][button] : 0;
}

int32_t rui_genesis_binds_get_pad(const char* path, int player, int button, int32_t* kind, int32_t* code,
                                  int32_t* direction) {
    ensure(path);
    const PadSource s = in_range(player, button) ? s_pad[player][button] : PadSource{};
    if (kind) *kind = s.kind;
    if (code) *code = s.code;
    if (direction) *direction = s.direction;
    return s.direction;
}

void rui_genesis_binds_set_key(const char* path, int player, int button, int32_t code) {
    ensure(path);
    if (!in_range(player, button)) return;
    s_key[player][button] = code;
    write_player(path, player);
}

void rui_genesis_binds_set_pad(const char* path, int player, int button, int32_t kind, int32_t code,
                               int32_t direction) {
    ensure(path);
    if (!in_range(player, button)) return;
    s_pad[player][button] = normal_source(kind, code, direction);
    write_player(path, player);
}

int32_t rui_genesis_binds_default_key(int player, int button) {
    if (static_cast<unsigned>(button) >= kRuiGenesisButtons) return 0;
    if (player == 0) return kGenDefaultKeyP1[button];
    if (player == 1) return kGenDefaultKeyP2[button];
    return 0;
}

void rui_genesis_binds_reset(const char* path, int player) {
    ensure(path);
    if (static_cast<unsigned>(player) >= kRuiGenesisPlayers) return;
    for (int b = 0; b < kRuiGenesisButtons; ++b) {
        s_key[player][b] = rui_genesis_binds_default_key(player, b);
        s_pad[player][b] = {1, kGenDefaultPad[b], 0};
    }
    write_player(path, player);
}

}  // extern "C"

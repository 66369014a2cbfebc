#include "launcher/controls/gb_binds.h"

#include "launcher/controls/ini_kv.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace {

constexpr const char* kGbActionName[kRuiGbActions] = {"up", "down", "left", "right", "a", "b", "start", "select"};
constexpr int32_t kGbDefaults[kRuiGbActions][kRuiGbSlots] = {{82, 26}, {81, 22}, {80, 4},  {79, 7},
                                                             {29, 13}, {27, 14}, {40, 0}, {42, 229}};

int32_t s_gb_binds[kRuiGbActions][kRuiGbSlots];
bool s_gb_binds_init = false;

bool in_range(int action, int slot) {
    return static_cast<unsigned>(action) < kRuiGbActions && static_cast<unsigned>(slot) < kRuiGbSlots;
}

std::string place_key(int action, int slot) {
    return std::string("keyboard.") + kGbActionName[action] + "." + std::to_string(slot);
}

// One keeper per key: the place that holds it by the player's choice rather
// than by default, then a primary, then the lower action.
void remove_duplicates() {
    for (int a = 0; a < kRuiGbActions; ++a) {
        for (int s = 0; s < kRuiGbSlots; ++s) {
            const int32_t code = s_gb_binds[a][s];
            if (code == 0) continue;
            auto rank = [&](int ka, int ks) { return std::make_tuple(kGbDefaults[ka][ks] == code, ks, ka); };
            int keep_a = a, keep_s = s;
            for (int oa = 0; oa < kRuiGbActions; ++oa) {
                for (int os = 0; os < kRuiGbSlots; ++os) {
                    if (s_gb_binds[oa][os] == code && rank(oa, os) < rank(keep_a, keep_s)) {
                        keep_a = oa;
                        keep_s = os;
                    }
                }
            }
            for (int oa = 0; oa < kRuiGbActions; ++oa) {
                for (int os = 0; os < kRuiGbSlots; ++os) {
                    if (s_gb_binds[oa][os] == code && (oa != keep_a || os != keep_s)) s_gb_binds[oa][os] = 0;
                }
            }
        }
    }
}

// The places a text sets, as the reader sees them (the last line wins).
void read_places(std::string_view text, int32_t (&t)[kRuiGbActions][kRuiGbSlots]) {
    launcher_ini_for_each_piece(text, [&](std::string_view raw) {
        const std::string_view line = launcher_ini_skip_blanks(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') return;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return;
        const std::string_view key = launcher_ini_trim_line(line.substr(0, eq));
        const std::string_view value = launcher_ini_trim_line(line.substr(eq + 1));
        for (int a = 0; a < kRuiGbActions; ++a) {
            for (int s = 0; s < kRuiGbSlots; ++s) {
                if (key != place_key(a, s)) continue;
                if (value.substr(0, 4) == "key:") t[a][s] = launcher_ini_decimal(value.substr(4));
                else if (value == "none") t[a][s] = 0;
                return;
            }
        }
    });
}

void load_text(std::string_view text) {
    for (int a = 0; a < kRuiGbActions; ++a) {
        for (int s = 0; s < kRuiGbSlots; ++s) s_gb_binds[a][s] = kGbDefaults[a][s];
    }
    read_places(text, s_gb_binds);
    remove_duplicates();
}

void ensure(const char* path) {
    if (s_gb_binds_init) return;
    std::string text;
    if (!path || !path[0] || launcher_ini_read_whole(path, &text) != LauncherFileRead::ok) text.clear();
    load_text(text);
    s_gb_binds_init = true;
}

std::string file_text(std::string_view old_text) {
    // Whole lines: a host line past the reader's width comes back unbroken. A
    // place the reader finds in the rest of such a line is not replaced there;
    // the place's own line is written after it, and the reader's last line of
    // a place wins.
    std::vector<std::string> lines;
    for (const std::string_view line : launcher_ini_lines(old_text)) lines.emplace_back(line);
    for (int a = 0; a < kRuiGbActions; ++a) {
        for (int s = 0; s < kRuiGbSlots; ++s) {
            const std::string key = place_key(a, s);
            const int32_t code = s_gb_binds[a][s];
            const std::string entry = key + (code ? "=key:" + std::to_string(code) : std::string("=none"));
            bool found = false;
            // Every line of the place, so a repeated one cannot outvote the
            // change on the next read.
            for (std::string& l : lines) {
                if (!launcher_ini_sets_key(l, key)) continue;
                l = entry;
                found = true;
            }
            if (!found) lines.push_back(entry);
        }
    }
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    // A place the reader still finds otherwise (in the rest of a long line
    // after its own line) gets its line again at the end, where it wins.
    int32_t seen[kRuiGbActions][kRuiGbSlots];
    for (int a = 0; a < kRuiGbActions; ++a) {
        for (int s = 0; s < kRuiGbSlots; ++s) seen[a][s] = s_gb_binds[a][s];
    }
    read_places(out, seen);
    for (int a = 0; a < kRuiGbActions; ++a) {
        for (int s = 0; s < kRuiGbSlots; ++s) {
            const int32_t code = s_gb_binds[a][s];
            if (seen[a][s] != code)
                out += place_key(a, s) + (code ? "=key:" + std::to_string(code) : std::string("=none")) + "\n";
        }
    }
    return out;
}

void write_prefs(const char* path) {
    if (!path || !path[0]) return;
    std::string old;
    // A file that is there but cannot be read is not ours to replace.
    if (launcher_ini_read_whole(path, &old) == LauncherFileRead::unreadable) return;
    launcher_ini_replace_file(path, file_text(old));
}

}  // namespace

std::string rui_gb_binds_file_text(std::string_view old_text) { return file_text(old_text); }

void rui_gb_binds_load_text(std::string_view text) {
    load_text(text);
    s_gb_binds_init = true;
}

void rui_gb_binds_forget() { s_gb_binds_init = false; }

extern "C" {

void rui_gb_binds_init(const char* path) {
    s_gb_binds_init = false;
    ensure(path);
}

int32_t rui_gb_binds_get_slot(const char* path, int action, int slot) {
    ensure(path);
    return in_range(action, slot) ? s_gb_binds[action][slot] : 0;
}

int32_t rui_gb_binds_get(const char* path, int action) { return rui_gb_binds_get_slot(path, action, 0); }

void rui_gb_binds_set_slot(const char* path, int action, int slot, int32_t code) {
    ensure(path);
    if (!in_range(action, slot) || code < 0 || code > 511) return;
    if (code != 0) {
        for (auto& row : s_gb_binds) {
            for (int32_t& c : row) {
                if (c == code) c = 0;
            }
        }
    }
    s_gb_binds[action][slot] = code;
    write_prefs(path);
}

void rui_gb_binds_set(const char* path, int action, int32_t code) { rui_gb_binds_set_slot(path, action, 0, code); }

int32_t rui_gb_binds_default(int action, int slot) { return in_range(action, slot) ? kGbDefaults[action][slot] : 0; }

void rui_gb_binds_reset(const char* path) {
    ensure(path);
    for (int a = 0; a < kRuiGbActions; ++a) {
        for (int s = 0; s < kRuiGbSlots; ++s) s_gb_binds[a][s] = kGbDefaults[a][s];
    }
    write_prefs(path);
}

}  // extern "C"

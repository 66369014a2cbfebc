#include "launcher/controls/pad_binds.h"

#include "launcher/controls/ini_kv.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

const char* const kPsxPadKeys[24] = {"up",    "down",    "left",    "right",    "triangle", "circle",  "cross",   "square",
                                     "l1",    "l2",      "r1",      "r2",       "l3",       "r3",      "start",   "select",
                                     "ls_up", "ls_down", "ls_left", "ls_right", "rs_up",    "rs_down", "rs_left", "rs_right"};
const char* const kPsxPadDefaults[24] = {
    "dpup",         "dpdown",       "dpleft",    "dpright",    "y",      "b",      "a",      "x",
    "leftshoulder", "lefttrigger",  "rightshoulder", "righttrigger", "leftstick", "rightstick", "start", "back",
    "lefty-",       "lefty+",       "leftx-",    "leftx+",     "righty-", "righty+", "rightx-", "rightx+"};
const char* const kPsxStickPrefixes[] = {"ls_", "rs_", nullptr};

constexpr const char* kPsxHeader =
    "; Tamarind input mapping. PSX buttons are active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>].\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n"
    "[controller]\n"
    "enabled = true\n"
    "device = 0\n"
    "deadzone = 3277\n"
    "\n";

}  // namespace

const RuiPadFamily kPsxPadFamily = {kPsxPadKeys, kPsxPadDefaults, 24, 4, 10, 9, kPsxHeader, kPsxStickPrefixes, 0};

namespace {

constexpr int kInputs = 24;
using Row = std::array<std::string, kInputs>;

struct RuiPadMap {
    std::string key;
    std::string display_name;
    bool name_custom = false;
    int deadzone = 0;
    Row mapping;
    bool in_use = false;
};

struct RuiPadStore {
    const RuiPadFamily* family = nullptr;
    Row mapping;
    std::array<RuiPadMap, kRuiPadMaxPads> maps;
    bool loaded = false;
    std::string path;
    // What the file holds that the store cannot: [mapping.<key>] sections of
    // pads beyond the sixteenth or with over-long keys, and their [gamepads]
    // lines. Written back as they were.
    std::set<std::string> foreign_sections;
    std::vector<std::string> foreign_gamepads;
};

std::array<RuiPadStore, kRuiPadMaxStores> s_stores;

int inputs(const RuiPadFamily* family) { return std::clamp(family->count, 0, kInputs); }

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

// A pad name as a "<key> = <name>" line gives it back: cut to 63 bytes, then
// trimmed, since a blank left at either end by the cut would not survive the
// reader's trim and the name would change on its way through the file.
std::string pad_name(std::string_view text) {
    return std::string(launcher_ini_trim(launcher_ini_trim(text).substr(0, 63)));
}

void copy_out(char* out, int size, std::string_view text) {
    if (!out || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    if (n) std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

const char* family_default(const RuiPadFamily* family, int i) {
    const char* d = family->defaults ? family->defaults[i] : nullptr;
    return d ? d : "";
}

void default_row(const RuiPadFamily* family, Row& row) {
    for (int i = 0; i < kInputs; ++i) row[i] = i < inputs(family) ? family_default(family, i) : "";
}

bool generic_name(std::string_view n) { return n.empty() || n == "Gamepad"; }

RuiPadMap* find_map(RuiPadStore& s, const char* key) {
    if (!key || !key[0]) return nullptr;
    for (RuiPadMap& m : s.maps) {
        if (m.in_use && m.key == key) return &m;
    }
    return nullptr;
}

// A key that reads back as itself from "[mapping.<key>]" and "<key> = ".
bool usable_key(std::string_view key) {
    if (key.empty() || key.size() > kRuiPadKeyLimit || space(key.front()) || space(key.back())) return false;
    if (key.front() == '#' || key.front() == ';' || key.front() == '[') return false;
    for (const char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == ']' || c == '=') return false;
    }
    return true;
}

RuiPadMap* alloc_map(RuiPadStore& s, const char* key) {
    if (RuiPadMap* m = find_map(s, key)) return m;
    for (RuiPadMap& m : s.maps) {
        if (m.in_use) continue;
        m = RuiPadMap{};
        m.in_use = true;
        m.deadzone = s.family->default_deadzone;
        m.key = cut(launcher_ini_clean(key ? key : ""), kRuiPadKeyLimit);
        default_row(s.family, m.mapping);
        for (int i = 0; i < inputs(s.family); ++i) {
            if (!s.mapping[i].empty()) m.mapping[i] = s.mapping[i];
        }
        return &m;
    }
    return nullptr;
}

void parse_mapping_line(const RuiPadFamily* family, Row& row, std::string_view key, std::string_view value) {
    const std::string k = launcher_ini_lower(key.substr(0, 31));
    for (int i = 0; i < inputs(family); ++i) {
        if (k != family->keys[i]) continue;
        std::string_view v = value.substr(0, 47);
        v = launcher_ini_trim(v.substr(0, v.find(',')));
        std::string source = launcher_ini_lower(v);
        if (source == "none" || source == "disabled") source.clear();
        row[i] = source;
        return;
    }
}

long long leading_int(std::string_view v) {
    const std::string t(v.substr(0, 32));
    return std::strtoll(t.c_str(), nullptr, 10);
}

bool is_section(std::string_view line) { return !line.empty() && line[0] == '['; }

std::string section_name(std::string_view line) {
    line.remove_prefix(1);
    return launcher_ini_lower(cut(line.substr(0, line.find(']')), 95));
}

void load_ini(RuiPadStore& s) {
    default_row(s.family, s.mapping);
    for (RuiPadMap& m : s.maps) m = RuiPadMap{};
    s.foreign_sections.clear();
    s.foreign_gamepads.clear();
    std::string text;
    if (launcher_ini_read_whole(s.path.c_str(), &text) != LauncherFileRead::ok) return;
    enum { kNone, kMapping, kPad, kPads } section = kNone;
    std::string pad_key;
    launcher_ini_for_each_piece(text, [&](std::string_view raw) {
        const std::string_view line = launcher_ini_trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') return;
        if (is_section(line)) {
            const std::string name = section_name(line);
            section = kNone;
            if (name == "mapping") {
                section = kMapping;
            } else if (name == "gamepads") {
                section = kPads;
            } else if (name.size() > 8 && name.compare(0, 8, "mapping.") == 0) {
                pad_key = name.substr(8);
                if (usable_key(pad_key) && alloc_map(s, pad_key.c_str())) section = kPad;
                else s.foreign_sections.insert(name);
            }
            return;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return;
        const std::string_view key = launcher_ini_trim(line.substr(0, eq));
        const std::string_view value = launcher_ini_trim(line.substr(eq + 1));
        if (section == kMapping) {
            parse_mapping_line(s.family, s.mapping, key, value);
        } else if (section == kPad) {
            RuiPadMap* m = find_map(s, pad_key.c_str());
            if (!m) return;
            const std::string k = launcher_ini_lower(key.substr(0, 31));
            if (k == "deadzone") m->deadzone = static_cast<int>(std::clamp(leading_int(value), 0LL, 100LL));
            else if (k == "name_custom") m->name_custom = leading_int(value) != 0;
            else if (k == "name") {
                if (m->display_name.empty()) m->display_name = pad_name(value);
            } else parse_mapping_line(s.family, m->mapping, key, value);
        } else if (section == kPads) {
            const std::string k = launcher_ini_lower(key);
            RuiPadMap* m = usable_key(k) ? alloc_map(s, k.c_str()) : nullptr;
            if (m) m->display_name = pad_name(value);
            else s.foreign_gamepads.emplace(s.foreign_gamepads.end(), line);
        }
    });
}

// A section the store writes itself, so the copy in the old file goes.
bool owned_section(const RuiPadStore& s, const std::string& name) {
    if (name == "mapping" || name == "gamepads") return true;
    if (name.compare(0, 8, "mapping.") != 0) return false;
    if (!s.foreign_sections.count(name)) return true;
    for (const RuiPadMap& m : s.maps) {
        if (m.in_use && "mapping." + m.key == name) return true;
    }
    return false;
}

int key_width(const RuiPadFamily* family) {
    if (family->key_width > 0) return family->key_width;
    int w = 11;
    for (int i = 0; i < inputs(family); ++i) w = std::max(w, static_cast<int>(std::strlen(family->keys[i])));
    return w;
}

void append_line(std::string& out, int width, const char* key, const std::string& value) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-*s = %s\n", width, key, value.empty() ? "none" : value.c_str());
    out += buf;
}

std::string file_text(const RuiPadStore& s, std::string_view old_text) {
    // A section starts at a line whose first character past blanks and tabs
    // is "[", as the runtime, which reads the file whole, tells it; a kept
    // line is written back whole and with its own bytes (a CR before its line
    // feed stays).
    std::string kept;
    bool drop = false;
    for (size_t at = 0; at < old_text.size();) {
        size_t end = old_text.find('\n', at);
        if (end == std::string_view::npos) end = old_text.size();
        const std::string_view line = old_text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string_view::npos && line[first] == '[') drop = owned_section(s, section_name(line.substr(first)));
        if (drop) continue;
        kept += line;
        kept += '\n';
    }
    std::string out = kept.empty() ? std::string(s.family->header ? s.family->header : "") : kept;
    std::string pads;
    for (const RuiPadMap& m : s.maps) {
        if (m.in_use && !m.display_name.empty()) pads += m.key + " = " + m.display_name + "\n";
    }
    for (const std::string& line : s.foreign_gamepads) pads += line + "\n";
    if (!pads.empty()) out += "[gamepads]\n" + pads + "\n";
    const int w = key_width(s.family);
    out += "[mapping]\n";
    for (int i = 0; i < inputs(s.family); ++i) append_line(out, w, s.family->keys[i], s.mapping[i]);
    out += "\n";
    for (const RuiPadMap& m : s.maps) {
        if (!m.in_use) continue;
        out += "[mapping." + m.key + "]\n";
        char buf[96];
        std::snprintf(buf, sizeof buf, "%-*s = %d\n%-*s = %d\n", w, "deadzone", std::clamp(m.deadzone, 0, 100), w,
                      "name_custom", m.name_custom ? 1 : 0);
        out += buf;
        for (int i = 0; i < inputs(s.family); ++i) append_line(out, w, s.family->keys[i], m.mapping[i]);
        out += "\n";
    }
    return out;
}

void write_ini(const RuiPadStore& s) {
    std::string old;
    // A file that is there but cannot be read is not ours to replace.
    if (launcher_ini_read_whole(s.path.c_str(), &old) == LauncherFileRead::unreadable) return;
    launcher_ini_replace_file(s.path.c_str(), file_text(s, old));
}

bool heal_cardinals(const RuiPadFamily* family, Row& row) {
    const int start = std::max(family->heal_start, 0);
    const int stop = std::min({start + family->heal_count, inputs(family), kInputs});
    bool changed = false;
    for (int i = start; i < stop; ++i) {
        if (row[i].empty() || row[i] == family_default(family, i)) continue;
        for (int j = start; j < stop; ++j) {
            if (j != i && row[j] == family_default(family, j) && row[i] == family_default(family, j)) {
                row[i] = family_default(family, i);
                changed = true;
                break;
            }
        }
    }
    return changed;
}

bool has_stick_lines(const RuiPadFamily* family, std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = launcher_ini_trim(text.substr(at, end - at));
        at = end + 1;
        for (const char* const* p = family->stick_prefixes; *p; ++p) {
            if (line.compare(0, std::strlen(*p), *p) == 0) return true;
        }
    }
    return false;
}

RuiPadStore* ensure_init(const RuiPadFamily* family, const char* path) {
    if (!family) return nullptr;
    RuiPadStore* s = nullptr;
    for (RuiPadStore& st : s_stores) {
        if (st.family == family) {
            s = &st;
            break;
        }
    }
    if (!s) {
        for (RuiPadStore& st : s_stores) {
            if (!st.family) {
                st = RuiPadStore{};
                st.family = family;
                s = &st;
                break;
            }
        }
    }
    if (!s) {
        std::fprintf(stderr, "[pad_binds] no free store for spec %p \xE2\x80\x94 raise RUI_PAD_MAX_STORES\n",
                     static_cast<const void*>(family));
        return nullptr;
    }
    if (s->loaded && !s->path.empty() && path && s->path == path) return s;
    s->path = path && path[0] ? std::string(path) : "input.ini";
    load_ini(*s);
    bool rewrite = heal_cardinals(family, s->mapping);
    for (RuiPadMap& m : s->maps) {
        if (m.in_use) rewrite = heal_cardinals(family, m.mapping) || rewrite;
    }
    std::string text;
    const LauncherFileRead r = launcher_ini_read_whole(s->path.c_str(), &text);
    if (r != LauncherFileRead::ok) rewrite = true;
    else if (family->stick_prefixes && !has_stick_lines(family, text)) rewrite = true;
    if (rewrite) write_ini(*s);
    s->loaded = true;
    return s;
}

std::string fallback_label(const std::string& key) {
    if (key.size() >= 8) return "Controller \xE2\x80\xA6" + key.substr(key.size() - 8);
    return "Controller";
}

}  // namespace

std::string rui_pad_binds_file_text(const RuiPadFamily* family, const char* path, std::string_view old_text) {
    RuiPadStore* s = ensure_init(family, path);
    return s ? file_text(*s, old_text) : std::string();
}

extern "C" {

void rui_pad_binds_init(const RuiPadFamily* family, const char* path) {
    for (RuiPadStore& st : s_stores) {
        if (st.family == family) st.loaded = false;
    }
    ensure_init(family, path);
}

void rui_pad_binds_set(const RuiPadFamily* family, const char* path, const char* key, int input, int kind, int code,
                       int direction) {
    RuiPadStore* s = ensure_init(family, path);
    if (!s || !key || !key[0] || input < 0 || input >= inputs(family)) return;
    RuiPadMap* m = alloc_map(*s, key);
    if (!m) return;
    std::string source;
    if (kind == 1) {
        const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(code));
        source = n ? n : "";
    } else if (kind == 2) {
        const char* n = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(code));
        source = cut(std::string(n ? n : "axis") + (direction < 0 ? "-" : "+"), 31);
    }
    m->mapping[input] = launcher_ini_lower(launcher_ini_clean(source));
    write_ini(*s);
}

void rui_pad_binds_reset(const RuiPadFamily* family, const char* path, const char* key) {
    RuiPadStore* s = ensure_init(family, path);
    if (!s || !key || !key[0]) return;
    RuiPadMap* m = alloc_map(*s, key);
    if (!m) return;
    default_row(family, m->mapping);
    write_ini(*s);
}

void rui_pad_binds_remember(const RuiPadFamily* family, const char* path, const char* key, const char* name,
                            int deadzone) {
    RuiPadStore* s = ensure_init(family, path);
    if (!s || !key || !key[0]) return;
    RuiPadMap* m = alloc_map(*s, key);
    if (!m) return;
    const std::string n = pad_name(launcher_ini_clean(name ? name : ""));
    if (!n.empty() && n != "Gamepad" && (!m->name_custom || m->display_name.empty())) m->display_name = n;
    if (deadzone >= 0) m->deadzone = std::min(deadzone, 100);
    write_ini(*s);
}

void rui_pad_binds_save_profile(const RuiPadFamily* family, const char* path, const char* key, const char* name,
                                int custom, int deadzone) {
    RuiPadStore* s = ensure_init(family, path);
    if (!s || !key || !key[0]) return;
    RuiPadMap* m = alloc_map(*s, key);
    if (!m) return;
    const std::string n = pad_name(launcher_ini_clean(name ? name : ""));
    if (!n.empty()) m->display_name = n;
    m->name_custom = custom != 0;
    m->deadzone = deadzone >= 0 ? std::min(deadzone, 100) : std::clamp(family->default_deadzone, 0, 100);
    write_ini(*s);
}

void rui_pad_binds_rename(const RuiPadFamily* family, const char* path, const char* key, const char* name) {
    RuiPadStore* s = ensure_init(family, path);
    const std::string n = pad_name(launcher_ini_clean(name ? name : ""));
    if (!s || !key || !key[0] || n.empty()) return;
    RuiPadMap* m = alloc_map(*s, key);
    if (!m) return;
    m->display_name = n;
    m->name_custom = true;
    write_ini(*s);
}

void rui_pad_binds_delete(const RuiPadFamily* family, const char* path, const char* key) {
    RuiPadStore* s = ensure_init(family, path);
    if (!s) return;
    RuiPadMap* m = find_map(*s, key);
    if (!m) return;
    *m = RuiPadMap{};
    write_ini(*s);
}

int rui_pad_binds_label(const RuiPadFamily* family, const char* path, const char* key, int input, char* out, int size) {
    copy_out(out, size, "");
    RuiPadStore* s = ensure_init(family, path);
    // Without a store there is nothing to tell, not even that it is unbound.
    if (!s) return 0;
    std::string_view text = "(unbound)";
    if (input >= 0 && input < inputs(family)) {
        const RuiPadMap* m = find_map(*s, key);
        if (m && !m->mapping[input].empty()) text = m->mapping[input];
        else if (!s->mapping[input].empty()) text = s->mapping[input];
        else if (family_default(family, input)[0]) text = family_default(family, input);
    }
    copy_out(out, size, text);
    return out && size > 0 ? static_cast<int>(std::strlen(out)) : 0;
}

int rui_pad_binds_known_count(const RuiPadFamily* family, const char* path) {
    RuiPadStore* s = ensure_init(family, path);
    if (!s) return 0;
    return static_cast<int>(std::count_if(s->maps.begin(), s->maps.end(), [](const RuiPadMap& m) { return m.in_use; }));
}

int rui_pad_binds_known_at(const RuiPadFamily* family, const char* path, int index, char* key_out, int key_size,
                           char* label_out, int label_size) {
    RuiPadStore* s = ensure_init(family, path);
    if (!s || index < 0) return 0;
    for (const RuiPadMap& m : s->maps) {
        if (!m.in_use || index-- != 0) continue;
        copy_out(key_out, key_size, m.key);
        copy_out(label_out, label_size, generic_name(m.display_name) ? fallback_label(m.key) : m.display_name);
        return 1;
    }
    return 0;
}

void rui_pad_binds_name(const RuiPadFamily* family, const char* path, const char* key, char* out, int size) {
    RuiPadStore* s = ensure_init(family, path);
    const RuiPadMap* m = s ? find_map(*s, key) : nullptr;
    copy_out(out, size, m ? std::string_view(m->display_name) : std::string_view());
}

int rui_pad_binds_name_is_custom(const RuiPadFamily* family, const char* path, const char* key) {
    RuiPadStore* s = ensure_init(family, path);
    const RuiPadMap* m = s ? find_map(*s, key) : nullptr;
    return m && m->name_custom ? 1 : 0;
}

int rui_pad_binds_deadzone(const RuiPadFamily* family, const char* path, const char* key) {
    RuiPadStore* s = ensure_init(family, path);
    const RuiPadMap* m = s ? find_map(*s, key) : nullptr;
    return m ? std::clamp(m->deadzone, 0, 100) : (family ? family->default_deadzone : 0);
}

void rui_pad_binds_sibling_path(const char* base, const char* file_name, char* out, int size) {
    const std::string path = rui_pad_binds_sibling(base ? base : "", file_name);
    copy_out(out, size, path.size() < static_cast<size_t>(size > 0 ? size : 0) ? path : std::string());
}

void rui_psx_pad_binds_init(const char* path) { rui_pad_binds_init(&kPsxPadFamily, path); }
int rui_psx_pad_binds_label(const char* path, const char* key, int input, char* out, int size) {
    return rui_pad_binds_label(&kPsxPadFamily, path, key, input, out, size);
}
void rui_psx_pad_binds_set(const char* path, const char* key, int input, int kind, int code, int direction) {
    rui_pad_binds_set(&kPsxPadFamily, path, key, input, kind, code, direction);
}
void rui_psx_pad_binds_reset(const char* path, const char* key) { rui_pad_binds_reset(&kPsxPadFamily, path, key); }
void rui_psx_pad_binds_remember(const char* path, const char* key, const char* name, int deadzone) {
    rui_pad_binds_remember(&kPsxPadFamily, path, key, name, deadzone);
}
void rui_psx_pad_binds_save_profile(const char* path, const char* key, const char* name, int custom, int deadzone) {
    rui_pad_binds_save_profile(&kPsxPadFamily, path, key, name, custom, deadzone);
}
void rui_psx_pad_binds_rename(const char* path, const char* key, const char* name) {
    rui_pad_binds_rename(&kPsxPadFamily, path, key, name);
}
void rui_psx_pad_binds_delete(const char* path, const char* key) { rui_pad_binds_delete(&kPsxPadFamily, path, key); }
int rui_psx_pad_binds_known_count(const char* path) { return rui_pad_binds_known_count(&kPsxPadFamily, path); }
int rui_psx_pad_binds_known_at(const char* path, int index, char* key_out, int key_size, char* label_out,
                               int label_size) {
    return rui_pad_binds_known_at(&kPsxPadFamily, path, index, key_out, key_size, label_out, label_size);
}
void rui_psx_pad_binds_name(const char* path, const char* key, char* out, int size) {
    rui_pad_binds_name(&kPsxPadFamily, path, key, out, size);
}
int rui_psx_pad_binds_name_is_custom(const char* path, const char* key) {
    return rui_pad_binds_name_is_custom(&kPsxPadFamily, path, key);
}
int rui_psx_pad_binds_deadzone(const char* path, const char* key) { return rui_pad_binds_deadzone(&kPsxPadFamily, path, key); }

}  // extern "C"

void rui_pad_binds_forget() {
    for (RuiPadStore& s : s_stores) s = RuiPadStore{};
}

std::string rui_pad_binds_sibling(std::string_view base, const char* file_name) {
    if (!file_name || !file_name[0]) return {};
    const size_t sep = base.find_last_of("/\\");
    if (sep == std::string_view::npos) return file_name;
    return std::string(base.substr(0, sep + 1)) + file_name;
}

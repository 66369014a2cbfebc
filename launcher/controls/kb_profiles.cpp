#include "launcher/controls/kb_profiles.h"

#include "launcher/controls/binds.h"
#include "launcher/controls/ini_kv.h"
#include "launcher/controls/psx_binds.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- The PlayStation store's adapter ----

int32_t psx_get(const RuiKbpAdapter*, const char* host, int player, int input, int slot) {
    return rui_psx_binds_get_slot(host, player, input, slot);
}
int32_t psx_default(const RuiKbpAdapter*, int player, int input, int slot) {
    return rui_psx_binds_default_key(player, input, slot);
}
void psx_apply(const RuiKbpAdapter*, const char* host, int player, const int32_t* keys) {
    for (int i = 0; i < kPsxKbInputs; ++i) {
        rui_psx_binds_set_slot(host, player, i, 1, 0);
        rui_psx_binds_set_slot(host, player, i, 0, keys[2 * i]);
        rui_psx_binds_set_slot(host, player, i, 1, keys[2 * i + 1]);
    }
}
void psx_reset(const RuiKbpAdapter*, const char* host, int player) { rui_psx_binds_reset(host, player); }
int psx_save_file(const RuiKbpAdapter*, const char* host, int player, const char* path) {
    return rui_psx_binds_save_profile(host, player, path);
}
int psx_load_file(const RuiKbpAdapter*, const char* host, int player, const char* path) {
    return rui_psx_binds_load_profile(host, player, path);
}
int psx_matches_file(const RuiKbpAdapter*, const char* host, int player, const char* path) {
    return rui_psx_binds_matches_profile(host, player, path);
}
int psx_is_default(const RuiKbpAdapter*, const char* host, int player) { return rui_psx_binds_is_default(host, player); }

const RuiKbpAdapter kPsxAdapter = {"psx",     "TAMARIND_KEYBOARD_PROFILES_DIR", "tamarind/keyboard-profiles",
                                   nullptr,   kPsxKbPlayers, kPsxKbInputs, 2, kPsxKbKeyName, psx_get, psx_default,
                                   psx_apply, psx_reset, psx_save_file, psx_load_file, psx_matches_file, psx_is_default};
const RuiKbpAdapter kPs2Adapter = {"ps2",     nullptr,       nullptr,      nullptr, kPsxKbPlayers, kPsxKbInputs, 2,
                                   kPsxKbKeyName, psx_get, psx_default, psx_apply, psx_reset, psx_save_file,
                                   psx_load_file, psx_matches_file, psx_is_default};

// ---- Shared state ----

uint32_t s_generation = 1;

constexpr size_t kKbpPathMax = 1023;  // profile paths and the folder's search pattern

struct UseEntry {
    bool valid = false;
    uint32_t generation = 0;
    uint32_t hash = 0;
    std::string id, folder, host, name;
};
UseEntry s_use[8];

bool complete(const RuiKbpAdapter* a) {
    return a && a->id && a->id[0] && a->get && a->default_key && a->apply && a->input_ids && a->inputs >= 1 &&
           a->inputs <= 32 && a->slots >= 1 && a->slots <= 2;
}

bool player_ok(const RuiKbpAdapter* a, int player) { return player >= 0 && player < a->players && player <= 7; }

const char* text_or_empty(const char* t) { return t ? t : ""; }

void put(char* out, int size, std::string_view text) {
    if (!out || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    if (n) std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

bool equal_ci(std::string_view a, std::string_view b) { return launcher_ini_lower(a) == launcher_ini_lower(b); }

// Case-blind order, then plain bytes for names equal but for case.
bool kbp_order(const std::string& a, const std::string& b) {
    const std::string la = launcher_ini_lower(a), lb = launcher_ini_lower(b);
    return la != lb ? la < lb : a < b;
}

std::vector<std::string> kbp_files(const char* folder) {
    std::vector<std::string> out;
    // The folder's search pattern (folder, separator, "*.ini") must fit the
    // profile paths' 1,023 characters.
    if (!folder || !folder[0] || std::strlen(folder) + 6 > kKbpPathMax) return out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dir_ec;
        if (it->is_directory(dir_ec)) continue;
        const std::string file = it->path().filename().string();
        if (file.size() < 5 || file.size() > 36 || !equal_ci(std::string_view(file).substr(file.size() - 4), ".ini")) continue;
        const std::string stem = file.substr(0, file.size() - 4);
        if (rui_kbp_check_name(stem.c_str()) != 0) continue;
        if (out.size() >= 128) break;
        out.push_back(stem);
    }
    std::sort(out.begin(), out.end(), kbp_order);
    return out;
}

// The listed profile whose name equals name ignoring case; empty when none.
std::string find_profile(const char* folder, const char* name) {
    for (const std::string& n : kbp_files(folder)) {
        if (equal_ci(n, name)) return n;
    }
    return {};
}

std::string profile_path(const char* folder, const std::string& name) {
    return (fs::path(folder) / (name + ".ini")).string();
}

// A listed profile whose path is longer than profile paths may be is not
// found.
bool path_fits(const std::string& path) { return path.size() <= kKbpPathMax; }

std::vector<int32_t> current_keys(const RuiKbpAdapter* a, const char* host, int player) {
    std::vector<int32_t> keys;
    for (int i = 0; i < a->inputs; ++i) {
        for (int s = 0; s < a->slots; ++s) keys.push_back(a->get(a, host, player, i, s));
    }
    return keys;
}

std::vector<int32_t> default_keys(const RuiKbpAdapter* a, int player) {
    std::vector<int32_t> keys;
    for (int i = 0; i < a->inputs; ++i) {
        for (int s = 0; s < a->slots; ++s) keys.push_back(a->default_key(a, player, i, s));
    }
    return keys;
}

bool keys_are_default(const RuiKbpAdapter* a, const char* host, int player) {
    if (a->is_default) return a->is_default(a, host, player) != 0;
    return current_keys(a, host, player) == default_keys(a, player);
}

bool snes(const RuiKbpAdapter* a) { return std::strcmp(a->id, "snes") == 0; }

std::string key_name(const RuiKbpAdapter* a, int32_t code) {
    if (code >= 513 && code <= 517 && snes(a)) return "Mouse" + std::to_string(code - 512);
    if (code < 1 || code > 511) return "None";
    const char* n = SDL_GetScancodeName(static_cast<SDL_Scancode>(code));
    return n && n[0] ? n : "None";
}

int32_t kbp_scancode_of(const RuiKbpAdapter* a, const std::string& name) {
    if (name.empty()) return 0;
    const SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
    if (sc != SDL_SCANCODE_UNKNOWN) return sc;
    const std::string n = launcher_ini_lower(std::string_view(name).substr(0, 39));
    if (snes(a) && n.size() == 6 && n.compare(0, 5, "mouse") == 0 && n[5] >= '1' && n[5] <= '5') return 512 + (n[5] - '0');
    struct Alias {
        const char* name;
        int32_t code;
    };
    static constexpr Alias kAliases[] = {{"enter", 40},  {"return", 40}, {"tab", 43},   {"space", 44},
                                         {"lshift", 225}, {"rshift", 229}, {"lctrl", 224}, {"rctrl", 228},
                                         {"lalt", 226},  {"ralt", 230},  {"backslash", 49}, {"escape", 41},
                                         {"esc", 41},    {"backspace", 42}};
    for (const Alias& al : kAliases) {
        if (n == al.name) return al.code;
    }
    return 0;
}

std::string generic_text(const RuiKbpAdapter* a, const char* host, int player) {
    char head[512];
    std::snprintf(head, sizeof head,
                  "# %s keyboard profile: one player's keys. The file name is the\n"
                  "# profile's name. Values are SDL key names, which name a key by its\n"
                  "# place on the keyboard; \"None\" leaves an input unbound%s.\n\n[player1]\n",
                  a->id, a->slots == 2 ? "; a second name after a comma is the alternate key" : "");
    std::string out = head;
    for (int i = 0; i < a->inputs; ++i) {
        const int32_t primary = a->get(a, host, player, i, 0);
        const int32_t alternate = a->slots == 2 ? a->get(a, host, player, i, 1) : 0;
        char line[200];
        if (alternate > 0) {
            std::snprintf(line, sizeof line, "%-9s = %s, %s\n", a->input_ids[i], key_name(a, primary).c_str(),
                          key_name(a, alternate).c_str());
        } else {
            std::snprintf(line, sizeof line, "%-9s = %s\n", a->input_ids[i], key_name(a, primary).c_str());
        }
        out += line;
    }
    return out;
}

bool listed_id(const char* const* ids, int count, std::string_view key) {
    for (int i = 0; i < count; ++i)
        if (ids[i] && equal_ci(key, ids[i])) return true;
    return false;
}

// Whether the text names its inputs by the adapter's former ids: it uses one
// that is no current id, and no current id that is not also a former one.
bool uses_former_ids(const RuiKbpAdapter* a, const std::string& text) {
    if (!a->former_ids) return false;
    bool former = false, current = false;
    launcher_ini_for_each_piece(text, [&](std::string_view raw) {
        const std::string_view line = launcher_ini_trim(raw);
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[' || eq == std::string_view::npos) return;
        const std::string_view key = launcher_ini_trim(line.substr(0, eq));
        const bool in_current = listed_id(a->input_ids, a->inputs, key);
        const bool in_former = listed_id(a->former_ids, a->inputs, key);
        former = former || (in_former && !in_current);
        current = current || (in_current && !in_former);
    });
    return former && !current;
}

bool kbp_generic_parse(const RuiKbpAdapter* a, int player, const std::string& text, std::vector<int32_t>* out,
                       bool* former) {
    if (player < 0) return false;
    const bool old_ids = uses_former_ids(a, text);
    if (former) *former = old_ids;
    const char* const* ids = old_ids ? a->former_ids : a->input_ids;
    const int per = a->inputs * a->slots;
    std::vector<int32_t> table(static_cast<size_t>(8 * per));
    for (int p = 0; p < 8; ++p) {
        for (int i = 0; i < a->inputs; ++i) {
            for (int s = 0; s < a->slots; ++s) table[p * per + i * a->slots + s] = a->default_key(a, p < a->players ? p : 0, i, s);
        }
    }
    int counts[8] = {};
    bool seen[8] = {};
    int selected = -1;
    launcher_ini_for_each_piece(text, [&](std::string_view raw) {
        const std::string_view line = launcher_ini_trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') return;
        if (line[0] == '[') {
            const std::string_view inner = line.substr(1, line.find(']') == std::string_view::npos ? std::string_view::npos : line.find(']') - 1);
            selected = -1;
            if (inner.size() > 6 && inner.substr(0, 6) == "player") {
                const long n = std::strtol(std::string(inner.substr(6)).c_str(), nullptr, 10);
                if (n >= 1 && n <= 8) {
                    selected = static_cast<int>(n - 1);
                    seen[selected] = true;
                }
            }
            return;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || selected < 0) return;
        const std::string_view key = launcher_ini_trim(line.substr(0, eq));
        const std::string_view value = launcher_ini_trim(line.substr(eq + 1));
        const size_t comma = value.find(',');
        const std::string first(launcher_ini_trim(value.substr(0, comma)));
        const std::string second = comma == std::string_view::npos ? "" : std::string(launcher_ini_trim(value.substr(comma + 1)));
        for (int i = 0; i < a->inputs; ++i) {
            if (!ids[i] || !equal_ci(key, ids[i])) continue;
            table[selected * per + i * a->slots] = kbp_scancode_of(a, first);
            if (a->slots == 2) table[selected * per + i * 2 + 1] = kbp_scancode_of(a, second);
            ++counts[selected];
            break;
        }
    });
    int take = -1;
    if (player < 8 && seen[player]) take = player;
    else if (seen[0]) take = 0;
    if (take < 0 || counts[take] <= 0) return false;
    out->assign(table.begin() + take * per, table.begin() + (take + 1) * per);
    return true;
}

bool kbp_generic_read(const RuiKbpAdapter* a, int player, const char* path, std::vector<int32_t>* out,
                      bool* former = nullptr) {
    std::string text;
    if (player < 0 || launcher_ini_read_whole(path, &text) != LauncherFileRead::ok) return false;
    return kbp_generic_parse(a, player, text, out, former);
}

bool file_matches(const RuiKbpAdapter* a, const char* host, int player, const std::string& path) {
    if (a->matches_file) return a->matches_file(a, host, player, path.c_str()) != 0;
    std::vector<int32_t> keys;
    return kbp_generic_read(a, player, path.c_str(), &keys) && keys == current_keys(a, host, player);
}

// The player's keys into the profile file, through a temporary name.
bool write_profile(const RuiKbpAdapter* a, const char* host, int player, const std::string& target) {
    const std::string temp = target + ".tmp";
    bool written = false;
    if (a->save_file) written = a->save_file(a, host, player, temp.c_str()) != 0;
    else written = launcher_ini_replace_file(temp.c_str(), generic_text(a, host, player));
    std::error_code ec;
    if (written) fs::rename(temp, target, ec);
    if (!written || ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

int load_file(const RuiKbpAdapter* a, const char* host, int player, const char* path, bool* former) {
    if (!complete(a) || !player_ok(a, player) || !path || !path[0]) return 0;
    int ok = 0;
    if (a->load_file) {
        ok = a->load_file(a, host, player, path) != 0;
    } else {
        std::vector<int32_t> keys;
        ok = kbp_generic_read(a, player, path, &keys, former);
        if (ok) a->apply(a, host, player, keys.data());
    }
    ++s_generation;
    return ok;
}

uint32_t fnv(const std::vector<int32_t>& keys) {
    uint32_t h = 0x811C9DC5u;
    for (const int32_t k : keys) {
        const auto u = static_cast<uint32_t>(k);
        for (int b = 0; b < 4; ++b) h = (h ^ ((u >> (8 * b)) & 0xFFu)) * 16777619u;
    }
    return h;
}

}  // namespace

extern "C" {

const RuiKbpAdapter* rui_psx_kb_adapter(const char* id) {
    if (!id) return nullptr;
    if (std::strcmp(id, "psx") == 0) return &kPsxAdapter;
    if (std::strcmp(id, "ps2") == 0) return &kPs2Adapter;
    return nullptr;
}

int rui_kbp_dir(const RuiKbpAdapter* a, char* out, int size) {
    if (!out || size <= 0) return 0;
    out[0] = '\0';
    if (!a || !a->id || !a->id[0]) return 0;
    std::string dir;
    const char* own = a->env_dir ? std::getenv(a->env_dir) : nullptr;
    const char* shared = std::getenv("VAZEVO_ZE_KEYBOARD_PROFILES_DIR");
    if (own && own[0]) {
        dir = own;
    } else if (shared && shared[0]) {
        dir = (fs::path(shared) / a->id).string();
    } else {
        // The user's data folder (XDG), as %APPDATA% is on Windows; a
        // relative XDG_DATA_HOME is none, as the base-directory rules say.
        const std::string sub = a->appdata_dir && a->appdata_dir[0] ? std::string(a->appdata_dir)
                                                                    : "vazevo-ze/keyboard-profiles/" + std::string(a->id).substr(0, 271);
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && xdg[0] == '/') dir = (fs::path(xdg) / sub).string();
        else if (home && home[0]) dir = (fs::path(home) / ".local/share" / sub).string();
        else return 0;
    }
    if (dir.empty() || dir.size() > static_cast<size_t>(size - 1)) return 0;
    put(out, size, dir);
    return 1;
}

int rui_kbp_check_name(const char* name) {
    if (!name) return 1;
    const std::string_view n(name);
    if (n.empty() || n.size() > 32) return 1;
    for (const char c : n) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        std::strchr(" ()+-._", c) != nullptr;
        if (!ok || c == '\0') return 1;
    }
    if (n.front() == ' ' || n.front() == '.' || n.back() == ' ' || n.back() == '.') return 1;
    const std::string stem = launcher_ini_lower(n.substr(0, n.find('.')));
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul") return 1;
    if (stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) && stem[3] >= '0' &&
        stem[3] <= '9')
        return 1;
    return equal_ci(n, "Default") ? 2 : 0;
}

int rui_kbp_list(const char* folder, char (*out)[kKbpNameBytes], int max) {
    if (!out || max <= 0) return 0;
    put(out[0], kKbpNameBytes, "Default");
    int n = 1;
    for (const std::string& name : kbp_files(folder)) {
        if (n >= max) break;
        put(out[n++], kKbpNameBytes, name);
    }
    return n;
}

int rui_kbp_save_as(const RuiKbpAdapter* a, const char* folder, const char* name, const char* host, int player,
                    int replace) {
    const int check = rui_kbp_check_name(name);
    if (check != 0) return check;
    if (!complete(a) || player < 0 || player >= a->players || player >= 8 || !folder || !folder[0]) return KBP_FAILED;
    std::string existing = find_profile(folder, name);
    // A listed profile whose path cannot be formed is no profile to replace:
    // the name is taken as a new one.
    if (!existing.empty() && !path_fits(profile_path(folder, existing))) existing.clear();
    std::string target;
    if (!existing.empty()) {
        if (!replace) return KBP_EXISTS;
        target = profile_path(folder, existing);
    } else {
        target = profile_path(folder, name);
        if (!path_fits(target)) return KBP_FAILED;
        std::error_code ec;
        fs::create_directories(folder, ec);
    }
    if (!path_fits(target) || !write_profile(a, host, player, target)) return KBP_FAILED;
    ++s_generation;
    return KBP_OK;
}

int rui_kbp_load(const RuiKbpAdapter* a, const char* folder, const char* name, const char* host, int player) {
    if (!complete(a) || !player_ok(a, player)) return KBP_FAILED;
    if (name && equal_ci(name, "Default")) {
        if (a->reset) a->reset(a, host, player);
        else a->apply(a, host, player, default_keys(a, player).data());
        ++s_generation;
        return keys_are_default(a, host, player) ? KBP_OK : KBP_FAILED;
    }
    if (rui_kbp_check_name(name) != 0) return KBP_BAD_NAME;
    const std::string found = find_profile(folder, name);
    if (found.empty()) return KBP_NOT_FOUND;
    const std::string path = profile_path(folder, found);
    if (!path_fits(path)) return KBP_NOT_FOUND;
    bool former = false;
    const int ok = load_file(a, host, player, path.c_str(), &former);
    // A profile saved under the former names is kept from now on under the
    // current ones; the keys just put on the player are the file's.
    if (ok && former) write_profile(a, host, player, path);
    return ok ? KBP_OK : KBP_UNREADABLE;
}

int rui_kbp_load_file(const RuiKbpAdapter* a, const char* host, int player, const char* path) {
    return load_file(a, host, player, path, nullptr);
}

int rui_kbp_rename(const char* folder, const char* old_name, const char* new_name) {
    if (old_name && equal_ci(old_name, "Default")) return KBP_RESERVED;
    const int check = rui_kbp_check_name(new_name);
    if (check != 0) return check;
    if (rui_kbp_check_name(old_name) != 0) return KBP_BAD_NAME;
    const std::string old_found = find_profile(folder, old_name);
    const std::string from = old_found.empty() ? std::string() : profile_path(folder, old_found);
    if (old_found.empty() || !path_fits(from)) return KBP_NOT_FOUND;
    if (!equal_ci(old_found, new_name) && !find_profile(folder, new_name).empty()) return KBP_EXISTS;
    const std::string to = profile_path(folder, new_name);
    if (!path_fits(to)) return KBP_FAILED;
    if (from == to) return KBP_OK;
    std::error_code ec;
    // A move never replaces: where names differing only in letter case are
    // two files, the other spelling's file is another profile.
    std::error_code probe;
    if (fs::exists(to, probe) && !fs::equivalent(from, to, probe)) ec = std::make_error_code(std::errc::file_exists);
    else fs::rename(from, to, ec);
    ++s_generation;
    return ec ? KBP_FAILED : KBP_OK;
}

int rui_kbp_delete(const char* folder, const char* name) {
    if (name && equal_ci(name, "Default")) return KBP_RESERVED;
    if (rui_kbp_check_name(name) != 0) return KBP_BAD_NAME;
    const std::string found = find_profile(folder, name);
    const std::string path = found.empty() ? std::string() : profile_path(folder, found);
    // As for a load or a rename: a profile whose path cannot be formed is not found.
    if (found.empty() || !path_fits(path)) return KBP_NOT_FOUND;
    std::error_code ec;
    const bool removed = fs::remove(path, ec);
    ++s_generation;
    return removed && !ec ? KBP_OK : KBP_FAILED;
}

int rui_kbp_in_use(const RuiKbpAdapter* a, const char* folder, const char* host, int player, char* out, int size) {
    put(out, size, "");
    if (!complete(a) || !player_ok(a, player)) return 0;
    const std::string f = text_or_empty(folder), h = text_or_empty(host);
    const uint32_t hash = fnv(current_keys(a, host, player));
    UseEntry& e = s_use[player];
    if (!(e.valid && e.generation == s_generation && e.hash == hash && e.id == a->id && e.folder == f && e.host == h)) {
        std::string name;
        if (keys_are_default(a, host, player)) {
            name = "Default";
        } else {
            for (const std::string& n : kbp_files(folder)) {
                if (file_matches(a, host, player, profile_path(folder, n))) {
                    name = n;
                    break;
                }
            }
        }
        e = UseEntry{true, s_generation, hash, a->id, f, h, name};
    }
    put(out, size, e.name);
    return e.name.empty() ? 0 : 1;
}

void rui_kbp_invalidate(void) { ++s_generation; }

}  // extern "C"

bool rui_kbp_read_profile_text(const RuiKbpAdapter* adapter, int player, const std::string& text,
                               std::vector<int32_t>* keys) {
    if (!adapter || !adapter->input_ids || !adapter->default_key || !keys || adapter->inputs < 1 ||
        adapter->inputs > 32 || adapter->slots < 1 || adapter->slots > 2)
        return false;
    return kbp_generic_parse(adapter, player, text, keys, nullptr);
}

std::string rui_kbp_profile_text(const RuiKbpAdapter* adapter, const char* host, int player) {
    if (!adapter || !adapter->id || !adapter->input_ids || !adapter->get || adapter->inputs < 1 ||
        adapter->inputs > 32 || adapter->slots < 1 || adapter->slots > 2)
        return {};
    return generic_text(adapter, host, player);
}

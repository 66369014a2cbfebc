// The player's own lines of settings.toml, kept across a save. The file is
// cut into statements (a blank line, a comment line, a table header, or one
// key with its whole value, which may run over several lines); each
// statement's key or table name is read by the TOML library itself, so
// quoting and dotted names mean what they mean to the reader.
#include "config/user_settings_keep.h"

#include "config/config_toml.h"
#include "config/player_settings_table.h"
#include "config/user_settings.h"

#include <toml.hpp>

#include <algorithm>
#include <array>

namespace TamarindV4 {

namespace {

constexpr std::array<std::string_view, 12> kTables = {"video",  "runtime", "audio",      "hotkeys",
                                                      "launcher", "netplay", "bios",    "disc",
                                                      "memcard", "controller", "localization", "corvane_timing"};

constexpr std::array<std::string_view, 17> kVideoKeys = {
    "renderer",       "window_width",  "fov_scale",        "auto_skip_fmv", "turbo_loads",         "fast_boot",
    "bios_hle",       "fullscreen",    "low_latency_input", "render_thread", "present_thread",     "frame_generation",
    "vsync",          "frame_interpolation", "frame_interpolation_fps", "aspect_ratio", "adaptive_view"};

bool in(std::string_view key, std::initializer_list<std::string_view> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool extra_row(std::string_view table, std::string_view key) {
    for (const PlayerSettingSpec& row : kExtraPlayerSettings) {
        if (row.section == table && row.key == key) return true;
    }
    return false;
}

bool player_key(std::string_view key) {
    for (const auto* keys : {&kDevKeys, &kAnalogKeys, &kModeKeys, &kDzKeys}) {
        if (std::find(keys->begin(), keys->end(), key) != keys->end()) return true;
    }
    return false;
}

// The writer's own first lines, written anew by every save.
bool writer_header_line(std::string_view line) {
    return line == "# tamarind user settings - written by the launcher. Safe to hand-edit.\n" ||
           line == "# Overrides the bundled game.toml; the command line overrides this file.\n";
}

struct Statement {
    enum Kind { kBlank, kComment, kHeader, kKey } kind = kBlank;
    std::string text;      // its lines, each ending with a line feed
    std::string trailing;  // the comment ending a one-line key or header
    std::string key_text;  // a key statement's key as written
    std::string value_text;
};

// Where the statement beginning at i (its first non-blank character) ends:
// after the line feed that closes it. comment gets the position of a comment
// on the statement's last line, or npos; equals the first "=" outside
// strings and brackets, or npos.
size_t statement_end(std::string_view t, size_t i, size_t& comment, size_t& equals) {
    int depth = 0;
    comment = equals = std::string_view::npos;
    const size_t n = t.size();
    auto starts = [&](size_t at, std::string_view what) { return t.substr(at, what.size()) == what; };
    while (i < n) {
        const char c = t[i];
        if (c == '\n') {
            ++i;
            if (depth <= 0) return i;
            comment = std::string_view::npos;
            continue;
        }
        if (c == '#') {
            if (depth <= 0) comment = i;
            while (i < n && t[i] != '\n') ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            const std::string_view triple = c == '"' ? "\"\"\"" : "'''";
            const bool escapes = c == '"';
            if (starts(i, triple)) {
                i += 3;
                while (i < n && !starts(i, triple)) i += (escapes && t[i] == '\\') ? 2 : 1;
                i += 3;
                // Up to two more quotes belong to the text before the closing ones.
                for (int k = 0; k < 2 && i < n && t[i] == c; ++k) ++i;
            } else {
                ++i;
                while (i < n && t[i] != c && t[i] != '\n') i += (escapes && t[i] == '\\') ? 2 : 1;
                ++i;
            }
            continue;
        }
        if (c == '[' || c == '{') ++depth;
        if (c == ']' || c == '}') --depth;
        if (c == '=' && depth <= 0 && equals == std::string_view::npos) equals = i;
        ++i;
    }
    return n;
}

std::string trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

// Lines with line feeds only, the last one ended too.
std::string lines_of(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i];
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

std::vector<Statement> statements(std::string_view t) {
    std::vector<Statement> out;
    size_t i = 0;
    while (i < t.size()) {
        size_t j = i;
        while (j < t.size() && (t[j] == ' ' || t[j] == '\t' || t[j] == '\r')) ++j;
        Statement s;
        if (j >= t.size() || t[j] == '\n') {
            s.kind = Statement::kBlank;
            const size_t end = j < t.size() ? j + 1 : j;
            s.text = "\n";
            i = end;
            out.push_back(std::move(s));
            continue;
        }
        if (t[j] == '#') {
            size_t end = t.find('\n', j);
            end = end == std::string_view::npos ? t.size() : end + 1;
            s.kind = Statement::kComment;
            s.text = lines_of(t.substr(i, end - i));
            i = end;
            out.push_back(std::move(s));
            continue;
        }
        size_t comment = 0, equals = 0;
        const size_t end = statement_end(t, j, comment, equals);
        s.kind = t[j] == '[' ? Statement::kHeader : Statement::kKey;
        s.text = lines_of(t.substr(i, end - i));
        const size_t body_end = comment != std::string_view::npos ? comment : end;
        if (comment != std::string_view::npos) s.trailing = trimmed(t.substr(comment, end - comment));
        if (s.kind == Statement::kKey && equals != std::string_view::npos && equals < body_end) {
            s.key_text = trimmed(t.substr(j, equals - j));
            s.value_text = trimmed(t.substr(equals + 1, body_end - equals - 1));
        }
        i = end;
        out.push_back(std::move(s));
    }
    return out;
}

// The names a key or a table header stands for, as the TOML library reads
// them: "a.\"b c\"" gives a and b c. Empty when the text does not read.
std::vector<std::string> names_of(const std::string& document, bool& array) {
    std::vector<std::string> path;
    array = false;
    try {
        const toml::value doc = cfg::parse_text(document, "settings.toml");
        const toml::value* v = &doc;
        while (true) {
            if (v->is_array() && v->as_array().size() == 1) {
                array = true;
                v = &v->as_array().front();
                continue;
            }
            if (!v->is_table() || v->as_table().size() != 1) break;
            const auto& entry = *v->as_table().begin();
            path.push_back(entry.first);
            array = false;
            v = &entry.second;
        }
    } catch (...) {
        path.clear();
    }
    return path;
}

bool bare_key(std::string_view k) {
    if (k.empty()) return false;
    for (char c : k) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string key_text(const std::vector<std::string>& path, size_t from) {
    std::string out;
    for (size_t i = from; i < path.size(); ++i) {
        if (i > from) out += '.';
        out += bare_key(path[i]) ? path[i] : toml_quoted(path[i]);
    }
    return out;
}

// Text without its blank lines at the start and at the end.
std::string without_outer_blanks(std::string s) {
    size_t b = 0;
    while (b < s.size() && s[b] == '\n') ++b;
    s.erase(0, b);
    while (s.size() >= 2 && s[s.size() - 1] == '\n' && s[s.size() - 2] == '\n') s.pop_back();
    if (s == "\n") s.clear();
    return s;
}

// A statement of the text where it stands: its bytes, the span of a key's
// value, and the names it stands for (a key's with its table's in front).
struct Placed {
    Statement::Kind kind = Statement::kBlank;
    size_t begin = 0, end = 0;
    size_t value_begin = 0, value_end = 0;
    std::vector<std::string> path;
    bool array = false;  // a header of an array of tables, or a key under one
};

std::vector<Placed> placed_statements(std::string_view t) {
    std::vector<Placed> out;
    std::vector<std::string> table;
    bool in_array = false;
    size_t i = 0;
    while (i < t.size()) {
        size_t j = i;
        while (j < t.size() && (t[j] == ' ' || t[j] == '\t' || t[j] == '\r')) ++j;
        Placed p;
        p.begin = i;
        if (j >= t.size() || t[j] == '\n' || t[j] == '#') {
            p.kind = j < t.size() && t[j] == '#' ? Statement::kComment : Statement::kBlank;
            const size_t lf = t.find('\n', j);
            p.end = lf == std::string_view::npos ? t.size() : lf + 1;
        } else {
            size_t comment = 0, equals = 0;
            p.end = statement_end(t, j, comment, equals);
            if (t[j] == '[') {
                p.kind = Statement::kHeader;
                p.path = names_of(std::string(t.substr(j, p.end - j)) + "\n", p.array);
                table = p.path;
                in_array = p.array;
            } else {
                p.kind = Statement::kKey;
                const size_t body_end = comment != std::string_view::npos ? comment : p.end;
                if (equals != std::string_view::npos && equals < body_end) {
                    bool array = false;
                    const std::vector<std::string> key = names_of(trimmed(t.substr(j, equals - j)) + " = 0\n", array);
                    if (!key.empty()) {
                        p.path = table;
                        p.path.insert(p.path.end(), key.begin(), key.end());
                    }
                    p.array = in_array;
                    p.value_begin = equals + 1;
                    while (p.value_begin < body_end && (t[p.value_begin] == ' ' || t[p.value_begin] == '\t')) ++p.value_begin;
                    p.value_end = body_end;
                    while (p.value_end > p.value_begin && std::string_view(" \t\r\n").find(t[p.value_end - 1]) !=
                                                              std::string_view::npos) {
                        --p.value_end;
                    }
                }
            }
        }
        out.push_back(std::move(p));
        i = out.back().end;
    }
    return out;
}

}  // namespace

bool user_settings_key_owned(std::string_view table, std::string_view key) {
    if (table.empty()) {
        return key == "settings_format" || key == "legacy_builtin_settings_migrated" ||
               std::find(kTables.begin(), kTables.end(), key) != kTables.end();
    }
    if (extra_row(table, key)) return true;
    if (table == "video") return std::find(kVideoKeys.begin(), kVideoKeys.end(), key) != kVideoKeys.end();
    if (table == "audio") return key == "volume";
    if (table == "hotkeys") {
        return in(key, {"rewind_pad", "save_state_menu_pad", "fast_forward_pad", "fast_forward_toggle_pad",
                        "fast_forward_speed", "fast_forward_mode"});
    }
    if (table == "launcher") return in(key, {"skip_launcher", "plain_defaults"});
    if (table == "netplay") return in(key, {"player_name", "lobby_url"});
    if (table == "bios") return key == "path";
    if (table == "disc") return in(key, {"path", "selected"});
    if (table == "memcard") return in(key, {"dir", "card1", "card2", "enable1", "enable2"});
    if (table == "controller") {
        return player_key(key) || in(key, {"multitap", "multitap_analog", "mouse_sensitivity", "mouse_capture",
                                           "jogcon_force_feedback", "deadzone"});
    }
    if (table == "localization") return key == "language";
    if (table == "corvane_timing") return in(key, {"mode", "extra_early", "extra_late"});
    return false;
}

KeptSettings::Table& KeptSettings::table(std::string_view name) {
    for (Table& t : tables_) {
        if (t.name == name) return t;
    }
    tables_.push_back(Table{std::string(name), {}, {}});
    return tables_.back();
}

const KeptSettings::Table* KeptSettings::find(std::string_view name) const {
    for (const Table& t : tables_) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

KeptSettings::KeptSettings(std::string_view text) {
    if (text.empty()) return;
    try {
        (void)cfg::parse_text(std::string(text), "settings.toml");
    } catch (...) {
        return;  // not the player's TOML: nothing in it can be put back
    }
    // Where the statements go: a writer's table (by name), a table of the
    // player's own (kept whole), or nowhere (a table the writer's values
    // replace).
    enum class Into { kWriter, kOther, kNowhere };
    Into into = Into::kWriter;
    std::string current;  // the writer's table being read; "" for the top
    std::string pending;  // comment lines waiting for what they stand above
    std::string other;
    auto flush_other = [&] {
        if (!other.empty()) others_.push_back(without_outer_blanks(std::move(other)));
        other.clear();
    };
    for (Statement& s : statements(text)) {
        if (s.kind == Statement::kComment) {
            if (current.empty() && into == Into::kWriter && writer_header_line(s.text)) continue;
            pending += s.text;
            continue;
        }
        if (s.kind == Statement::kBlank) {
            pending += s.text;
            if (into == Into::kWriter) table(current).chunks.push_back(Chunk{std::move(pending), {}, {}});
            else if (into == Into::kOther) other += pending;
            pending.clear();
            continue;
        }
        if (s.kind == Statement::kHeader) {
            flush_other();
            bool array = false;
            const std::vector<std::string> path = names_of(s.text, array);
            const bool writers = !path.empty() && user_settings_key_owned("", path[0]) && path[0] != "settings_format" &&
                                 path[0] != "legacy_builtin_settings_migrated";
            if (writers && path.size() == 1 && !array) {
                into = Into::kWriter;
                current = path[0];
                table(current).header_comments += pending;
            } else if (path.empty() || (writers && (path.size() == 1 || user_settings_key_owned(path[0], path[1]))) ||
                       (!writers && user_settings_key_owned("", path[0]))) {
                into = Into::kNowhere;  // it would clash with what the writer writes
            } else {
                into = Into::kOther;
                other = pending + s.text;
            }
            pending.clear();
            continue;
        }
        // A key.
        if (into == Into::kNowhere) {
            pending.clear();
            continue;
        }
        if (into == Into::kOther) {
            other += pending + s.text;
            pending.clear();
            continue;
        }
        bool array = false;
        const std::vector<std::string> path =
            s.key_text.empty() ? std::vector<std::string>{} : names_of(s.key_text + " = 0\n", array);
        if (path.empty()) {
            table(current).chunks.push_back(Chunk{pending + s.text, {}, {}});
        } else if (!user_settings_key_owned(current, path[0])) {
            table(current).chunks.push_back(Chunk{pending + s.text, {}, {}});
        } else if (current.empty() && path.size() >= 2 && path[0] != "settings_format" &&
                   path[0] != "legacy_builtin_settings_migrated" && !user_settings_key_owned(path[0], path[1])) {
            // A dotted key into one of the writer's tables: it moves under
            // that table's header, which the writer always writes first.
            table(path[0]).chunks.push_back(Chunk{pending + key_text(path, 1) + " = " + s.value_text + "\n", {}, {}});
        } else {
            table(current).chunks.push_back(Chunk{pending, path.size() == 1 ? path[0] : std::string(), s.trailing});
        }
        pending.clear();
    }
    if (into == Into::kWriter && !pending.empty()) table(current).chunks.push_back(Chunk{std::move(pending), {}, {}});
    else if (into == Into::kOther) other += pending;
    flush_other();
}

KeptSettings::Comments KeptSettings::take(std::string_view name, std::string_view key) {
    for (Table& t : tables_) {
        if (t.name != name) continue;
        for (Chunk& c : t.chunks) {
            if (!c.used && !c.owned_key.empty() && c.owned_key == key) {
                c.used = true;
                return {c.text, c.trailing};
            }
        }
    }
    return {};
}

std::string KeptSettings::header_comments(std::string_view name) const {
    const Table* t = find(name);
    return t ? t->header_comments : std::string();
}

std::string KeptSettings::rest(std::string_view name) const {
    const Table* t = find(name);
    if (!t) return {};
    std::string out;
    for (const Chunk& c : t->chunks) {
        if (c.owned_key.empty() || !c.used) out += c.text;
    }
    return without_outer_blanks(std::move(out));
}

std::string KeptSettings::other_tables() const {
    std::string out;
    for (const std::string& t : others_) {
        if (t.empty()) continue;
        if (!out.empty()) out += '\n';
        out += t;
    }
    return out;
}

std::string edit_user_settings_text(std::string text, const SettingEdit& edit) {
    const std::vector<Placed> all = placed_statements(text);
    std::vector<std::string> want;
    if (!edit.table.empty()) want.push_back(edit.table);
    want.push_back(edit.key);
    const size_t first_lf = text.find('\n');
    const std::string eol = first_lf != std::string::npos && first_lf > 0 && text[first_lf - 1] == '\r' ? "\r\n" : "\n";
    for (const Placed& p : all) {
        if (p.kind != Statement::kKey || p.array || p.path != want) continue;
        if (edit.value.empty()) return text.erase(p.begin, p.end - p.begin);
        return text.replace(p.value_begin, p.value_end - p.value_begin, edit.value);
    }
    if (edit.value.empty()) return text;
    // A new key goes after the last key of its table, or right after its
    // header. The top of the file is the part before the first header; with
    // no key there yet, the key goes below the file's heading (comment lines
    // that a blank line ends), else first.
    size_t at = std::string::npos;
    bool inside = edit.table.empty();
    if (inside) {
        size_t n = 0;
        while (n < all.size() && all[n].kind == Statement::kComment) ++n;
        if (n > 0 && n < all.size() && all[n].kind == Statement::kBlank) at = all[n - 1].end;
        else at = 0;
    }
    for (const Placed& p : all) {
        if (p.kind == Statement::kHeader) {
            inside = !p.array && p.path.size() == 1 && p.path[0] == edit.table;
            if (inside) at = p.end;
        } else if (inside && p.kind == Statement::kKey) {
            at = p.end;
        }
    }
    if (at != std::string::npos) {
        if (at > 0 && text[at - 1] != '\n') return text.insert(at, eol + edit.line);
        return text.insert(at, edit.line + eol);
    }
    if (!text.empty()) {
        if (text.back() != '\n') text += eol;
        const std::string blank = eol + eol;
        if (text.size() < blank.size() || text.compare(text.size() - blank.size(), blank.size(), blank) != 0) text += eol;
    }
    return text + "[" + edit.table + "]" + eol + edit.line + eol;
}

}  // namespace TamarindV4

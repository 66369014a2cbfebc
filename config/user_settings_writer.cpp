// settings.toml writer. A new file gets one fixed layout; a file that is
// there keeps its own text, and a save changes only the lines of the values
// that changed. Written through a temporary file, so a failed save never
// damages the player's existing file.
#include "config/user_settings.h"

#include "config/atomic_file.h"
#include "config/c_number.h"
#include "config/config_toml.h"
#include "config/path_rules.h"
#include "config/player_settings_table.h"
#include "config/project_root.h"
#include "config/toml_file.h"
#include "config/user_settings_keep.h"
#include "config/value_words.h"

#include <toml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <locale>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

fs::path g_install_root;

}  // namespace

std::string toml_quoted(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = cfg::utf8_length(text, i);
        if (n == 0) {
            out += "\\uFFFD";
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                static const char kHex[] = "0123456789ABCDEF";
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += char(c);
            }
        }
        ++i;
    }
    out += '"';
    return out;
}

namespace {

const char* b(bool v) { return v ? "true" : "false"; }

// A path as the file stores it: folder-relative when it lies inside the
// settings folder (or the install root). Its separators are already forward
// slashes; a backslash is a file-name byte here and stays, or the stored path
// would name another file.
std::string stored_path(const fs::path& p, const fs::path& folder, const fs::path& root) {
    return toml_quoted(relative_to_folder(p, folder, root).string());
}

// Writes the fixed layout; the player's own lines of the file being
// replaced (kept) go back under their tables: comments above the keys they
// stood above, everything else the writer does not own at the end of its
// table, the player's own tables at the end of the file.
// One line of the layout: its table, its key, and the text the writer gives
// it.
struct SettingLine {
    std::string prefix;  // the key, the blanks and " = "
    std::string value;
    bool operator==(const SettingLine&) const = default;
};
// By table and key ("table\nkey").
using SettingLines = std::map<std::string, SettingLine>;

class Writer {
public:
    Writer(const UserSettings& s, KeptSettings& kept, SettingLines* lines = nullptr)
        : s_(s), kept_(kept), lines_(lines) {
        out_.imbue(std::locale::classic());
    }

    void line(const char* prefix, const std::string& value) {
        std::string_view key(prefix);
        key = key.substr(0, key.find_first_of(" ="));
        if (lines_) (*lines_)[table_ + "\n" + std::string(key)] = SettingLine{prefix, value};
        const KeptSettings::Comments c = kept_.take(table_, key);
        out_ << c.above << prefix << value;
        if (!c.trailing.empty()) out_ << ' ' << c.trailing;
        out_ << '\n';
    }
    void line(const char* prefix, bool value) { line(prefix, std::string(b(value))); }
    void line(const char* prefix, int32_t value) { line(prefix, std::to_string(value)); }
    void real(const char* prefix, double value) { line(prefix, format_double_exact(value)); }
    // Starts a table: its header, after the comments the player put above it.
    void header(const char* name, bool blank_before = true) {
        end_table();
        table_ = name;
        ended_ = false;
        if (blank_before) out_ << '\n';
        out_ << kept_.header_comments(name) << '[' << name << ']' << '\n';
    }
    // Ends the table being written with the player's own lines of it (a
    // blank line after them at the top of the file, before the first table).
    void end_table() {
        if (ended_) return;
        ended_ = true;
        const std::string rest = kept_.rest(table_);
        out_ << rest;
        if (table_.empty() && !rest.empty()) out_ << '\n';
    }
    bool kept(const char* name) const { return kept_.holds(name); }
    void finish() {
        end_table();
        table_ = "\x01";  // no table: nothing more is taken
        const std::string others = kept_.other_tables();
        if (!others.empty()) out_ << '\n' << others;
    }
    void raw(const char* text) { out_ << text; }

    static bool section_has_extras(const UserSettings& s, std::string_view section) {
        for (const PlayerSettingSpec& row : kExtraPlayerSettings) {
            if (row.section == section && s.extra_settings.count(row.full_key())) return true;
        }
        return false;
    }

    void extras(std::string_view section) {
        for (const PlayerSettingSpec& row : kExtraPlayerSettings) {
            if (row.section != section) continue;
            auto it = s_.extra_settings.find(row.full_key());
            if (it == s_.extra_settings.end() || !player_setting_valid(row, it->second)) continue;
            const std::string& text = it->second;
            std::string value;
            double v = 0;
            switch (row.type) {
            case kSettingBool:
                value = text;
                break;
            case kSettingInt:
                c_whole_number(text, v);
                value = std::to_string(int64_t(v));
                break;
            case kSettingReal:
                c_whole_number(text, v);
                value = format_general(v, 17);
                break;
            default:
                value = toml_quoted(text);
            }
            line((std::string(row.key) + " = ").c_str(), value);
        }
    }

    std::string str() const { return out_.str(); }

private:
    const UserSettings& s_;
    KeptSettings& kept_;
    SettingLines* lines_;
    std::string table_;  // "" for the top of the file
    bool ended_ = false;
    std::ostringstream out_;
};

std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path folder_of(const fs::path& path) {
    std::error_code ec;
    fs::path folder = host_absolute(path, ec).parent_path();
    return ec ? path.parent_path() : folder;
}

// The fixed layout of s, into w.
void layout(Writer& w, const UserSettings& s, const fs::path& folder) {
    w.raw("# tamarind user settings - written by the launcher. Safe to hand-edit.\n"
          "# Overrides the bundled game.toml; the command line overrides this file.\n");
    w.line("settings_format = ", int32_t(2));
    w.raw("\n");
    if (s.legacy_builtin_settings_migrated) {
        w.line("legacy_builtin_settings_migrated = ", true);
        w.raw("\n");
    }
    w.header("video", false);
    if (s.has_renderer) {
        w.line("renderer          = ", std::string(s.renderer == 2 ? "\"vulkan\""
                                                   : s.renderer == 1 ? "\"opengl\""
                                                                     : "\"software\""));
    }
    if (s.has_window_width) w.line("window_width      = ", s.window_width);
    if (s.has_fov_scale) w.real("fov_scale         = ", s.fov_scale);
    if (s.has_auto_skip_fmv) w.line("auto_skip_fmv     = ", s.auto_skip_fmv);
    if (s.has_fast_boot) w.line("fast_boot         = ", s.fast_boot);
    if (s.has_bios_hle) w.line("bios_hle          = ", s.bios_hle);
    if (s.has_fullscreen) w.line("fullscreen        = ", s.fullscreen);
    if (s.has_low_latency_input) w.line("low_latency_input = ", s.low_latency_input);
    if (s.has_render_thread) w.line("render_thread = ", s.render_thread);
    if (s.has_present_thread) w.line("present_thread = ", s.present_thread);
    if (s.has_frame_generation) w.line("frame_generation = ", s.frame_generation);
    if (s.has_vsync) {
        const char* word = s.vsync == 0 ? "\"immediate\"" : s.vsync < 0 ? "\"adaptive\"" : s.vsync == 2 ? "\"vrr\"" : "\"on\"";
        w.line("vsync             = ", std::string(word));
    }
    if (s.has_frame_interpolation) w.line("frame_interpolation = ", s.frame_interpolation);
    if (s.has_frame_interpolation_fps) w.line("frame_interpolation_fps = ", s.frame_interpolation_fps);
    if (s.has_aspect_ratio) {
        w.line("aspect_ratio      = ",
               "\"" + std::to_string(s.aspect_width) + ":" + std::to_string(s.aspect_height) + "\"");
    }
    if (s.has_adaptive_view) w.line("adaptive_view     = ", s.adaptive_view);
    w.extras("video");

    if (Writer::section_has_extras(s, "runtime") || w.kept("runtime")) {
        w.header("runtime");
        w.extras("runtime");
    }

    if (s.has_volume || Writer::section_has_extras(s, "audio") || w.kept("audio")) {
        w.header("audio");
        if (s.has_volume) w.line("volume = ", s.volume < 0 ? 0 : (s.volume > 100 ? 100 : s.volume));
        w.extras("audio");
    }

    if (s.has_rewind_pad || s.has_save_state_menu_pad || s.has_fast_forward_speed || s.has_fast_forward_mode ||
        s.has_fast_forward_pad || s.has_fast_forward_toggle_pad || w.kept("hotkeys")) {
        w.header("hotkeys");
        if (s.has_rewind_pad) w.line("rewind_pad = ", s.rewind_pad);
        if (s.has_save_state_menu_pad) w.line("save_state_menu_pad = ", s.save_state_menu_pad);
        if (s.has_fast_forward_speed) w.real("fast_forward_speed = ", normalize_fast_forward_speed(s.fast_forward_speed));
        if (s.has_fast_forward_mode) {
            w.line("fast_forward_mode = ", std::string(s.fast_forward_toggle ? "\"toggle\"" : "\"hold\""));
        }
        if (s.has_fast_forward_pad) w.line("fast_forward_pad = ", s.fast_forward_pad);
        if (s.has_fast_forward_toggle_pad) w.line("fast_forward_toggle_pad = ", s.fast_forward_toggle_pad);
    }

    if (s.has_skip_launcher || s.has_plain_defaults || w.kept("launcher")) {
        w.header("launcher");
        if (s.has_skip_launcher) w.line("skip_launcher = ", s.skip_launcher);
        if (s.has_plain_defaults) w.line("plain_defaults = ", s.plain_defaults);
    }

    const bool name = s.has_player_name && !s.player_name.empty();
    const bool lobby = s.has_lobby_url && !s.lobby_url.empty();
    if (name || lobby || w.kept("netplay")) {
        w.header("netplay");
        if (name) w.line("player_name = ", toml_quoted(s.player_name));
        if (lobby) w.line("lobby_url = ", toml_quoted(s.lobby_url));
    }

    if (s.has_bios_path || w.kept("bios")) {
        w.header("bios");
        if (s.has_bios_path) w.line("path = ", stored_path(s.bios_path, folder, fs::path()));
    }

    if (s.has_disc_path || s.has_disc_selected || w.kept("disc")) {
        w.header("disc");
        if (s.has_disc_path) w.line("path = ", stored_path(s.disc_path, folder, fs::path()));
        if (s.has_disc_selected) w.line("selected = ", s.disc_selected);
    }

    if (s.has_memcard_dir || s.has_card1 || s.has_card2 || s.has_enable1 || s.has_enable2 || w.kept("memcard")) {
        w.header("memcard");
        if (s.has_memcard_dir) w.line("dir     = ", stored_path(s.memcard_dir, folder, g_install_root));
        if (s.has_card1) w.line("card1   = ", stored_path(s.card1, folder, g_install_root));
        if (s.has_card2) w.line("card2   = ", stored_path(s.card2, folder, g_install_root));
        if (s.has_enable1) w.line("enable1 = ", s.enable1);
        if (s.has_enable2) w.line("enable2 = ", s.enable2);
    }

    bool any_pad = false;
    for (int p = 0; p < kUserPlayers; ++p) any_pad |= s.has_pad_device[p] || s.has_pad_mode[p] || s.has_pad_deadzone[p];
    if (Writer::section_has_extras(s, "controller") || s.has_mouse_sensitivity || s.has_mouse_capture ||
        s.has_deadzone || s.has_multitap || s.has_multitap_analog || s.has_jogcon_force_feedback || any_pad ||
        w.kept("controller")) {
        w.header("controller");
        w.extras("controller");
        for (int p = 0; p < kUserPlayers; ++p) {
            if (s.has_pad_device[p]) w.line((std::string(kDevKeys[p]) + " = ").c_str(), toml_quoted(s.pad_device[p]));
            if (s.has_pad_mode[p]) {
                w.line((std::string(kModeKeys[p]) + "   = ").c_str(), toml_quoted(pad_mode_to_string(s.pad_mode[p])));
            }
            if (s.has_pad_deadzone[p]) w.line((std::string(kDzKeys[p]) + " = ").c_str(), s.pad_deadzone[p]);
        }
        if (s.has_multitap) w.line("multitap  = ", s.multitap);
        if (s.has_multitap_analog) w.line("multitap_analog = ", s.multitap_analog);
        if (s.has_mouse_sensitivity) w.real("mouse_sensitivity = ", s.mouse_sensitivity);
        if (s.has_mouse_capture) w.line("mouse_capture = ", s.mouse_capture);
        if (s.has_jogcon_force_feedback) w.line("jogcon_force_feedback = ", s.jogcon_force_feedback);
        // The shared line carries player 1's dead zone, but a reader also
        // gives it to every player without one of their own: taken from
        // player 1 only when every player has their own, so a save never
        // hands player 1's dead zone to the others.
        bool every_pad_own = true;
        for (int p = 0; p < kUserPlayers; ++p) every_pad_own &= s.has_pad_deadzone[p];
        if (s.has_pad_deadzone[0] && every_pad_own) {
            w.line("deadzone  = ", s.pad_deadzone[0]);
        } else if (s.has_deadzone) {
            w.line("deadzone  = ", s.deadzone);
        }
    }

    if (s.has_language || w.kept("localization")) {
        w.header("localization");
        if (s.has_language) w.line("language = ", toml_quoted(s.language));
    }

    if (s.has_timing_mode || s.has_timing_extra_early || s.has_timing_extra_late || w.kept("corvane_timing")) {
        w.header("corvane_timing");
        if (s.has_timing_mode) w.line("mode = ", toml_quoted(s.timing_mode));
        if (s.has_timing_extra_early) w.line("extra_early = ", s.timing_extra_early);
        if (s.has_timing_extra_late) w.line("extra_late = ", s.timing_extra_late);
    }
    w.finish();
}

// The lines the layout gives s, by table and key.
SettingLines lines_of(const fs::path& path, const UserSettings& s) {
    KeptSettings none;
    SettingLines lines;
    Writer w(s, none, &lines);
    layout(w, s, folder_of(path));
    return lines;
}

std::string table_of(const std::string& id) { return id.substr(0, id.find('\n')); }
std::string key_of(const std::string& id) { return id.substr(id.find('\n') + 1); }

SettingEdit edit_for(const std::string& id, const SettingLine* line) {
    return SettingEdit{table_of(id), key_of(id), line ? line->prefix + line->value : std::string(),
                       line ? line->value : std::string()};
}

const SettingLine* find_line(const SettingLines& lines, const std::string& id) {
    const auto it = lines.find(id);
    return it == lines.end() ? nullptr : &it->second;
}

bool same_line(const SettingLine* a, const SettingLine* b) { return a == b || (a && b && *a == *b); }

// The file's text with the edits made and then checked: read back, every
// edited value must be the one wanted and every other one what the file
// held before or what was wanted. A value the edits moved (a shared line
// read into other keys, say) gets its own line and the check runs again;
// empty when that does not settle.
std::optional<std::string> checked_edit(const fs::path& path, const std::string& text, std::vector<SettingEdit> edits,
                                        const SettingLines& wanted, const SettingLines& held) {
    std::set<std::string> edited;
    for (const SettingEdit& e : edits) edited.insert(e.table + "\n" + e.key);
    for (int round = 0; round < 4; ++round) {
        std::string out = text;
        for (const SettingEdit& e : edits) out = edit_user_settings_text(std::move(out), e);
        const UserSettings back = user_settings_from_text(out);
        if (back.load_failed) return std::nullopt;
        const SettingLines now = lines_of(path, back);
        std::set<std::string> ids;
        for (const SettingLines* m : {&now, &wanted, &held}) {
            for (const auto& [id, line] : *m) ids.insert(id);
        }
        bool settled = true;
        for (const std::string& id : ids) {
            const SettingLine* got = find_line(now, id);
            const SettingLine* want = find_line(wanted, id);
            if (same_line(got, want) || (!edited.count(id) && same_line(got, find_line(held, id)))) continue;
            if (edited.count(id)) return std::nullopt;
            edits.push_back(edit_for(id, want));
            edited.insert(id);
            settled = false;
        }
        if (settled) return out;
    }
    return std::nullopt;
}

}  // namespace

std::string user_settings_text(const fs::path& path, const UserSettings& s) {
    KeptSettings kept(text_of(path));
    Writer w(s, kept);
    layout(w, s, folder_of(path));
    return w.str();
}

std::optional<std::string> user_settings_changed_text(const fs::path& path, const UserSettings& settings,
                                                      const UserSettings& before) {
    std::string text;
    const bool exists = read_whole_file(path, text);
    const UserSettings file = exists ? user_settings_from_text(text) : UserSettings{};
    // A file that does not read holds nothing to keep: the whole layout.
    if (file.load_failed) return user_settings_text(path, settings);
    const SettingLines wanted = lines_of(path, settings), shown = lines_of(path, before);
    std::vector<SettingEdit> edits;
    for (const auto& [id, line] : wanted) {
        if (!same_line(&line, find_line(shown, id))) edits.push_back(edit_for(id, &line));
    }
    for (const auto& [id, line] : shown) {
        if (!wanted.count(id)) edits.push_back(edit_for(id, nullptr));
    }
    if (edits.empty()) return std::nullopt;
    // What the reader announced it drops goes at this save: the stale
    // turbo_loads line, and the boot lines of an earlier launcher (the file
    // is then marked as the current format, which a new boot line needs too).
    const auto edits_key = [&](const char* key) {
        return std::any_of(edits.begin(), edits.end(), [&](const SettingEdit& e) { return e.table == "video" && e.key == key; });
    };
    if (file.has_turbo_loads) edits.push_back(SettingEdit{"video", "turbo_loads", "", ""});
    if (file.settings_format < 2 && (file.legacy_boot_lines_ignored || edits_key("fast_boot") || edits_key("bios_hle"))) {
        for (const char* key : {"fast_boot", "bios_hle"}) {
            if (file.legacy_boot_lines_ignored && !edits_key(key)) edits.push_back(SettingEdit{"video", key, "", ""});
        }
        edits.insert(edits.begin(), SettingEdit{"", "settings_format", "settings_format = 2", "2"});
    }
    if (!exists) {
        text = "# tamarind user settings - written by the launcher. Safe to hand-edit.\n"
               "# Overrides the bundled game.toml; the command line overrides this file.\n"
               "settings_format = 2\n";
    }
    const std::optional<std::string> edited = checked_edit(path, text, edits, wanted, lines_of(path, file));
    return edited ? *edited : user_settings_text(path, settings);
}

namespace {

bool write_settings_text(const fs::path& path, const std::string& text) {
    try {
        // What is about to replace the player's file must read back.
        (void)cfg::parse_text(text, path.string());
    } catch (...) {
        return false;
    }
    const fs::path target = psx::link_target(path);
    if (target.empty()) {
        std::fprintf(stderr, "tamarind: %s was not saved: it is a symbolic link that leads round in a loop\n",
                     path.string().c_str());
        return false;
    }
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);  // a failure shows at the write
    return psx::atomic_write_file(target, text, nullptr);
}

}  // namespace

bool save_user_settings(const fs::path& path, const UserSettings& settings) {
    if (path.empty()) return false;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        try {
            return write_settings_text(path, user_settings_text(path, settings));
        } catch (...) {
            return false;
        }
    }
    return save_user_settings_changes(path, settings, load_user_settings(path));
}

bool save_user_settings_changes(const fs::path& path, const UserSettings& settings, const UserSettings& before) {
    if (path.empty()) return false;
    try {
        const std::optional<std::string> text = user_settings_changed_text(path, settings, before);
        std::string now;
        if (!text || (read_whole_file(path, now) && now == *text)) return true;  // nothing to write
        return write_settings_text(path, *text);
    } catch (...) {
        return false;
    }
}

void set_user_settings_install_root(const fs::path& root) { g_install_root = root; }

}  // namespace TamarindV4

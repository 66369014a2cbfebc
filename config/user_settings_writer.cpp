// settings.toml writer: one fixed layout, written whole through a temporary
// file so a failed save never damages the player's existing file.
#include "config/user_settings.h"

#include "config/atomic_file.h"
#include "config/c_number.h"
#include "config/config_toml.h"
#include "config/path_rules.h"
#include "config/player_settings_table.h"
#include "config/project_root.h"
#include "config/user_settings_keep.h"

#include <toml.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <locale>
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
// settings folder (or the install root), with forward slashes.
std::string stored_path(const fs::path& p, const fs::path& folder, const fs::path& root) {
    std::string s = relative_to_folder(p, folder, root).string();
    for (char& c : s) {
        if (c == '\\') c = '/';
    }
    return toml_quoted(s);
}

// Writes the fixed layout; the player's own lines of the file being
// replaced (kept) go back under their tables: comments above the keys they
// stood above, everything else the writer does not own at the end of its
// table, the player's own tables at the end of the file.
class Writer {
public:
    Writer(const UserSettings& s, KeptSettings& kept) : s_(s), kept_(kept) { out_.imbue(std::locale::classic()); }

    void line(const char* prefix, const std::string& value) {
        std::string_view key(prefix);
        key = key.substr(0, key.find_first_of(" ="));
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
    std::string table_;  // "" for the top of the file
    bool ended_ = false;
    std::ostringstream out_;
};

std::string text_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string user_settings_text(const fs::path& path, const UserSettings& s) {
    std::error_code ec;
    fs::path folder = host_absolute(path, ec).parent_path();
    if (ec) folder = path.parent_path();

    KeptSettings kept(text_of(path));
    Writer w(s, kept);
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
                const int m = s.pad_mode[p];
                w.line((std::string(kModeKeys[p]) + "   = ").c_str(),
                       std::string(m == 2 ? "\"digital\"" : m == 3 ? "\"negcon\"" : "\"analog\""));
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
    return w.str();
}

bool save_user_settings(const fs::path& path, const UserSettings& settings) {
    if (path.empty()) return false;
    std::string text;
    try {
        text = user_settings_text(path, settings);
        // What is about to replace the player's file must read back.
        (void)cfg::parse_text(text, path.string());
    } catch (...) {
        return false;
    }
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);  // a failure shows at the write
    return psx::atomic_write_file(path, text, nullptr);
}

void set_user_settings_install_root(const fs::path& root) { g_install_root = root; }

}  // namespace TamarindV4

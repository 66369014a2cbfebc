// settings.toml reader. The file is the player's and may be hand-edited, so
// nothing in it stops the program: bad values are skipped one by one, and a
// file that cannot be used at all reads as the defaults with load_failed set.
#include "config/user_settings.h"

#include "config/c_number.h"
#include "config/config_toml.h"
#include "config/player_settings_table.h"
#include "config/value_words.h"
#include "platform/regular_file.h"

#include <fmt/format.h>
#include <toml.hpp>

#include <cmath>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

constexpr int64_t kPadCodeMax = 2098151;

// Where the reader notes each value it passes over, one line each
// ("[video] window_width is not a whole number"); null when nobody asks.
using Notes = std::vector<std::string>;

// One table of the document; the key's value or null. A name that holds
// something other than a table reads as a missing table. A value of the
// wrong type, or a number out of its range, is skipped and noted.
class Table {
public:
    explicit Table(const toml::value* t, std::string name = {}, Notes* notes = nullptr)
        : t_(t && t->is_table() ? t : nullptr), name_(std::move(name)), notes_(notes) {}
    bool exists() const { return t_ != nullptr; }
    const toml::value* get(const std::string& key) const { return t_ ? cfg::find(*t_, key) : nullptr; }
    // Notes that key's value is passed over, and why.
    void skip(const std::string& key, const std::string& why) const {
        if (notes_) notes_->push_back((name_.empty() ? "" : "[" + name_ + "] ") + key + " " + why);
    }

    bool boolean(const std::string& key, bool& out) const {
        const toml::value* v = get(key);
        if (!v) return false;
        if (!v->is_boolean()) {
            skip(key, "is not true or false");
            return false;
        }
        out = v->as_boolean();
        return true;
    }
    bool boolean(const std::string& key, bool& has, bool& out) const {
        if (!boolean(key, out)) return false;
        has = true;
        return true;
    }
    bool integer(const std::string& key, int64_t& out) const {
        const toml::value* v = get(key);
        if (!v) return false;
        if (!v->is_integer()) {
            skip(key, "is not a whole number");
            return false;
        }
        out = v->as_integer();
        return true;
    }
    // An integer within lo..hi.
    bool ranged(const std::string& key, int64_t lo, int64_t hi, bool& has, int32_t& out) const {
        int64_t v = 0;
        if (!integer(key, v)) return false;
        if (v < lo || v > hi) {
            skip(key, fmt::format("= {} is out of range ({} to {})", v, lo, hi));
            return false;
        }
        has = true;
        out = int32_t(v);
        return true;
    }
    bool number(const std::string& key, double& out) const {
        const toml::value* v = get(key);
        if (!v) return false;
        if (v->is_integer()) {
            out = double(v->as_integer());
            return true;
        }
        if (!v->is_floating()) {
            skip(key, "is not a number");
            return false;
        }
        out = v->as_floating();
        return true;
    }
    bool text(const std::string& key, std::string& out) const {
        const toml::value* v = get(key);
        if (!v) return false;
        if (!v->is_string()) {
            skip(key, "is not a text in quotes");
            return false;
        }
        out = v->as_string().str;
        return true;
    }
    // A string that is not empty.
    bool words(const std::string& key, bool& has, std::string& out) const {
        std::string s;
        if (!text(key, s) || s.empty()) return false;
        has = true;
        out = std::move(s);
        return true;
    }
    bool path(const std::string& key, bool& has, fs::path& out) const {
        std::string s;
        if (!words(key, has, s)) return false;
        out = fs::path(s);
        return true;
    }

private:
    const toml::value* t_;
    std::string name_;
    Notes* notes_;
};

int32_t clamp_i32(int64_t v, int64_t lo, int64_t hi) { return int32_t(v < lo ? lo : (v > hi ? hi : v)); }

void read_video(const Table& t, UserSettings& s) {
    std::string w;
    if (t.text("renderer", w)) {
        if (w == "software" || w == "opengl" || w == "vulkan") {
            s.has_renderer = true;
            s.renderer = w == "software" ? 0 : (w == "opengl" ? 1 : 2);
        } else {
            t.skip("renderer", "= \"" + w + "\" is not software, opengl or vulkan");
        }
    }
    t.ranged("window_width", 320, 7680, s.has_window_width, s.window_width);
    if (t.number("fov_scale", s.fov_scale)) s.has_fov_scale = true;
    t.boolean("auto_skip_fmv", s.has_auto_skip_fmv, s.auto_skip_fmv);
    t.boolean("turbo_loads", s.has_turbo_loads, s.turbo_loads);
    t.boolean("fast_boot", s.has_fast_boot, s.fast_boot);
    t.boolean("bios_hle", s.has_bios_hle, s.bios_hle);
    // An earlier launcher wrote these two by itself; before format 2 they are
    // not the player's choice.
    if (s.settings_format < 2 && (s.has_fast_boot || s.has_bios_hle)) {
        s.has_fast_boot = false;
        s.has_bios_hle = false;
        s.legacy_boot_lines_ignored = true;
    }
    int64_t fs_mode = 0;
    bool fs_flag = false;
    const toml::value* fs_value = t.get("fullscreen");
    if (fs_value && fs_value->is_boolean() && t.boolean("fullscreen", fs_flag)) {
        s.has_fullscreen = true;
        s.fullscreen = fs_flag ? 1 : 0;
    } else if (t.integer("fullscreen", fs_mode)) {
        s.has_fullscreen = true;
        s.fullscreen = (fs_mode >= 0 && fs_mode <= 2) ? int32_t(fs_mode) : 0;
    }
    t.boolean("low_latency_input", s.has_low_latency_input, s.low_latency_input);
    t.boolean("render_thread", s.has_render_thread, s.render_thread);
    t.boolean("present_thread", s.has_present_thread, s.present_thread);
    t.boolean("frame_generation", s.has_frame_generation, s.frame_generation);
    if (t.text("vsync", w)) {
        int code = 99;
        if (w == "on" || w == "vsync") code = 1;
        else if (w == "off" || w == "immediate") code = 0;
        else if (w == "adaptive") code = -1;
        else if (w == "vrr") code = 2;
        if (code != 99) {
            s.has_vsync = true;
            s.vsync = code;
        } else {
            t.skip("vsync", "= \"" + w + "\" is not on, off, adaptive or vrr");
        }
    }
    t.boolean("frame_interpolation", s.has_frame_interpolation, s.frame_interpolation);
    int64_t fps = 0;
    if (t.integer("frame_interpolation_fps", fps) && (fps == 0 || (fps >= 90 && fps <= INT32_MAX))) {
        s.has_frame_interpolation_fps = true;
        s.frame_interpolation_fps = int32_t(fps);
    }
    if (t.text("aspect_ratio", w) && parse_aspect_ratio(w, s.aspect_width, s.aspect_height)) s.has_aspect_ratio = true;
    t.boolean("adaptive_view", s.has_adaptive_view, s.adaptive_view);
}

void read_small_tables(const toml::value& root, UserSettings& s, Notes* notes) {
    auto table = [&](const char* name) { return Table(cfg::find(root, name), name, notes); };

    int64_t v = 0;
    if (table("audio").integer("volume", v)) {
        s.has_volume = true;
        s.volume = clamp_i32(v, 0, 100);
    }

    const Table hk = table("hotkeys");
    hk.ranged("rewind_pad", 0, kPadCodeMax, s.has_rewind_pad, s.rewind_pad);
    hk.ranged("save_state_menu_pad", 0, kPadCodeMax, s.has_save_state_menu_pad, s.save_state_menu_pad);
    double speed = 0;
    if (hk.number("fast_forward_speed", speed) && std::isfinite(speed) && speed >= 1.0 && speed <= 5.0) {
        s.has_fast_forward_speed = true;
        s.fast_forward_speed = normalize_fast_forward_speed(speed);
    }
    std::string w;
    if (hk.text("fast_forward_mode", w) && (w == "hold" || w == "toggle")) {
        s.has_fast_forward_mode = true;
        s.fast_forward_toggle = w == "toggle";
    }
    hk.ranged("fast_forward_pad", 0, kPadCodeMax, s.has_fast_forward_pad, s.fast_forward_pad);
    hk.ranged("fast_forward_toggle_pad", 0, kPadCodeMax, s.has_fast_forward_toggle_pad, s.fast_forward_toggle_pad);

    const Table ln = table("launcher");
    ln.boolean("skip_launcher", s.has_skip_launcher, s.skip_launcher);
    if (ln.integer("plain_defaults", v)) {
        s.has_plain_defaults = true;
        s.plain_defaults = int32_t(uint32_t(uint64_t(v)));  // low 32 bits
    }

    const Table np = table("netplay");
    np.words("player_name", s.has_player_name, s.player_name);
    np.words("lobby_url", s.has_lobby_url, s.lobby_url);

    table("bios").path("path", s.has_bios_path, s.bios_path);
    const Table disc = table("disc");
    disc.path("path", s.has_disc_path, s.disc_path);
    if (disc.integer("selected", v)) {
        s.has_disc_selected = true;
        s.disc_selected = clamp_i32(v, 1, INT32_MAX);
    }

    const Table mc = table("memcard");
    mc.path("dir", s.has_memcard_dir, s.memcard_dir);
    mc.path("card1", s.has_card1, s.card1);
    mc.path("card2", s.has_card2, s.card2);
    mc.boolean("enable1", s.has_enable1, s.enable1);
    mc.boolean("enable2", s.has_enable2, s.enable2);

    table("localization").words("language", s.has_language, s.language);

    const Table tm = table("corvane_timing");
    if (tm.text("mode", w)) {
        w = ascii_lower(w);
        if (w == "stock" || w == "off" || w == "medium" || w == "permissive" || w == "easy" || w == "custom") {
            s.has_timing_mode = true;
            s.timing_mode = w;
        }
    }
    tm.ranged("extra_early", 0, 60, s.has_timing_extra_early, s.timing_extra_early);
    tm.ranged("extra_late", 0, 60, s.has_timing_extra_late, s.timing_extra_late);
}

void read_controller(const Table& t, UserSettings& s) {
    for (int p = 0; p < kUserPlayers; ++p) {
        t.words(std::string(kDevKeys[p]), s.has_pad_device[p], s.pad_device[p]);
        bool analog = false;
        if (t.boolean(std::string(kAnalogKeys[p]), analog)) {
            s.has_pad_mode[p] = true;
            s.pad_mode[p] = analog ? kPadAnalog : kPadDigital;
        }
        std::string mode;
        if (t.text(std::string(kModeKeys[p]), mode)) {
            s.has_pad_mode[p] = true;
            s.pad_mode[p] = pad_mode_from_settings_string(mode, kPadAnalog);
        }
        bool has = false;
        t.ranged(std::string(kDzKeys[p]), 0, 32767, has, s.pad_deadzone[p]);
        if (has) s.has_pad_deadzone[p] = true;
    }
    t.boolean("multitap", s.has_multitap, s.multitap);
    t.boolean("multitap_analog", s.has_multitap_analog, s.multitap_analog);
    double sens = 0;
    if (t.number("mouse_sensitivity", sens) && sens >= 0.05 && sens <= 10.0) {
        s.has_mouse_sensitivity = true;
        s.mouse_sensitivity = sens;
    }
    t.boolean("mouse_capture", s.has_mouse_capture, s.mouse_capture);
    t.boolean("jogcon_force_feedback", s.has_jogcon_force_feedback, s.jogcon_force_feedback);
    if (t.ranged("deadzone", 0, 32767, s.has_deadzone, s.deadzone)) {
        // The shared dead zone stands for every player without one of its own.
        for (int p = 0; p < kUserPlayers; ++p) {
            if (!s.has_pad_deadzone[p]) {
                s.has_pad_deadzone[p] = true;
                s.pad_deadzone[p] = s.deadzone;
            }
        }
    }
}

// The value of one extra setting as the text its row validates.
bool extra_text(const PlayerSettingSpec& row, const toml::value& v, std::string& out) {
    switch (row.type) {
    case kSettingBool:
        if (!v.is_boolean()) return false;
        out = v.as_boolean() ? "true" : "false";
        return true;
    case kSettingText:
    case kSettingChoice:
        if (!v.is_string()) return false;
        out = v.as_string().str;
        return true;
    case kSettingResolutionFloor:
        if (v.is_string()) {
            out = v.as_string().str;
            return true;
        }
        [[fallthrough]];
    case kSettingInt:
    case kSettingReal:
        if (v.is_integer()) {
            out = std::to_string(v.as_integer());
            return true;
        }
        if (v.is_floating()) {
            out = format_general(v.as_floating(), 17);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void read_extra(const toml::value& root, UserSettings& s, Notes* notes) {
    for (const PlayerSettingSpec& row : kExtraPlayerSettings) {
        const Table table(cfg::find(root, row.section), row.section, notes);
        const toml::value* v = table.get(row.key);
        std::string text;
        if (!v) continue;
        if (!extra_text(row, *v, text)) table.skip(row.key, "is not of the kind this setting takes");
        else if (!player_setting_valid(row, text)) table.skip(row.key, "= " + text + " is not a value this setting takes");
        else s.extra_settings[row.full_key()] = text;
    }
}

// The parsed document, or false with the reason when the file cannot be used
// as settings.
bool parse_file(const fs::path& path, toml::value& out, std::string& why) {
    // Never a blocking open, and only a regular file: a pipe, a folder or a
    // device is named for what it is.
    std::string bytes;
    if (!Tamarind::platform::read_regular_file(path, bytes, &why)) return false;
    try {
        out = cfg::parse_text(std::move(bytes), path.string());
    } catch (const std::runtime_error& e) {
        why = e.what();
        return false;
    }
    why.clear();
    return true;
}

UserSettings read_document(const toml::value& root, Notes* notes = nullptr) {
    UserSettings r;
    int64_t format = 0;
    const Table top(&root, {}, notes);
    if (top.integer("settings_format", format) && format >= 1 && format <= 999) r.settings_format = int32_t(format);
    top.boolean("legacy_builtin_settings_migrated", r.legacy_builtin_settings_migrated);
    read_video(Table(cfg::find(root, "video"), "video", notes), r);
    read_small_tables(root, r, notes);
    read_controller(Table(cfg::find(root, "controller"), "controller", notes), r);
    read_extra(root, r, notes);
    return r;
}

}  // namespace

UserSettings user_settings_from_text(const std::string& text) {
    try {
        return read_document(cfg::parse_text(text, "settings.toml"));
    } catch (...) {
        UserSettings failed;
        failed.load_failed = true;
        return failed;
    }
}

double normalize_fast_forward_speed(double speed) {
    if (!std::isfinite(speed)) return 4.0;
    if (speed < 1.0) return 1.0;
    if (speed > 5.0) return 5.0;
    return std::floor(speed * 10.0 + 0.5) / 10.0;
}

UserSettings load_user_settings(const fs::path& path, std::string* why, std::vector<std::string>* skipped) {
    UserSettings s;
    if (why) why->clear();
    if (skipped) skipped->clear();
    if (path.empty()) return s;
    std::error_code ec;
    if (!fs::exists(path, ec)) return s;
    // Whatever goes wrong below, the player's file is left untouched and the
    // caller learns that it could not be used.
    try {
        toml::value root;
        std::string reason;
        if (!parse_file(path, root, reason)) {
            if (why) *why = reason;
            s.load_failed = true;
            return s;
        }
        Notes notes;
        UserSettings read = read_document(root, &notes);
        if (skipped) *skipped = std::move(notes);
        return read;
    } catch (const std::exception& e) {
        if (why) *why = e.what();
    } catch (...) {
        if (why) *why = "cannot be read";
    }
    UserSettings failed;
    failed.load_failed = true;
    return failed;
}

fs::path set_aside_broken_user_settings(const fs::path& path) {
    // Each broken file keeps its own copy: an older one may hold the only
    // record of settings the player wants back.
    for (int n = 1; n <= kMaxBadCopies; ++n) {
        fs::path bad = path;
        bad += n == 1 ? std::string(".bad") : ".bad." + std::to_string(n);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(bad, ec))) continue;
        fs::rename(path, bad, ec);
        return ec ? fs::path() : bad;
    }
    return {};
}

}  // namespace TamarindV4

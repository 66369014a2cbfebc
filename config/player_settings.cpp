#include "config/player_settings.h"

#include "config/c_number.h"
#include "config/value_words.h"

#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;
using TamarindV4::PlayerSettingSpec;
using TamarindV4::UserSettings;

namespace {

const RecompLauncherCModProvider* s_player_settings_original = nullptr;
RecompLauncherCModProvider s_player_settings_provider;
fs::path s_player_settings_path;
PlayerSettingValues s_player_setting_values;
std::string s_player_settings_error;

struct Page {
    const char* feature_id;
    const char* page;
    const char* feature_name;
};

constexpr Page kPlayerSettingsPages[] = {
    {"general", "General", "Startup and input preferences"},
    {"display", "Display", "Advanced graphics"},
    {"pgxp", "PGXP", "PGXP preferences"},
};

constexpr const char* kStatus =
    "Saved immediately. Applies on the next game launch; command-line and environment overrides still win.";

template <typename F>
void each_player_setting(F&& f) {
    for (const PlayerSettingSpec& row : TamarindV4::kExistingPlayerSettings) f(row);
    for (const PlayerSettingSpec& row : TamarindV4::kExtraPlayerSettings) f(row);
}

// text cut to the field, always terminated.
template <size_t N>
void put(char (&field)[N], std::string_view text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

const char* page_of_feature(const char* feature_id) {
    if (!feature_id) return nullptr;
    for (const Page& p : kPlayerSettingsPages) {
        if (std::strcmp(p.feature_id, feature_id) == 0) return p.page;
    }
    return nullptr;
}

// The index-th option of a page, existing rows first.
const PlayerSettingSpec* page_row(const char* page, int index) {
    const PlayerSettingSpec* found = nullptr;
    int i = 0;
    if (!page || index < 0) return nullptr;
    each_player_setting([&](const PlayerSettingSpec& row) {
        if (!found && std::strcmp(row.page, page) == 0 && i++ == index) found = &row;
    });
    return found;
}

int page_option_count(const char* page) {
    int n = 0;
    each_player_setting([&](const PlayerSettingSpec& row) { n += std::strcmp(row.page, page) == 0; });
    return n;
}

bool is_ours(const char* package_id) { return package_id && std::strcmp(package_id, kPlayerSettingsPackage) == 0; }

int wrapped_feature_count() {
    const RecompLauncherCModProvider* o = s_player_settings_original;
    return (o && o->feature_count) ? o->feature_count(o->user) : 0;
}

const char* row_note(const PlayerSettingSpec& row) {
    static const std::pair<const char*, const char*> kNotes[] = {
        {"video.fast_boot", " Skips the boot animation only; kernel initialization and executable loading still run."},
        {"video.bios_hle",
         " Computes supported BIOS kernel services in the host; this is separate from skipping the animation."},
        {"memcard.dir", " Explicit per-card paths still take precedence."},
        {"video.internal_resolution",
         " 1x is native; 4x is used until you choose. default keeps the game's own resolution. Hardware and memory "
         "limits may reduce the effective scale."},
        {"video.dynamic_resolution",
         " Steps the internal resolution down when frames would be missed, between the floor and the Internal "
         "resolution choice."},
        {"video.crt_filter", " raw shows the picture unfiltered."},
        {"video.texture_filtering",
         " Stable 3D filters recognized 3D geometry on OpenGL and keeps untracked UI nearest. Other backends use "
         "bilinear, including UI."},
        {"audio.spu_hq", " On or off replaces the game's own choice."},
        {"video.rewind", " Needs a build with rewind; the Rewind hotkey steps back."},
        {"video.pgxp_culling", " Needs PGXP vertex correction. Never used in netplay."},
    };
    if (row.type == TamarindV4::kSettingResolutionFloor) return " Use native,720p,1080p,4k,display,1x-32x or a fixed height.";
    const std::string key = row.full_key();
    for (const auto& [k, note] : kNotes) {
        if (key == k) return note;
    }
    return "";
}

std::string choice_label(const PlayerSettingSpec& row, const std::string& word) {
    const std::string key = row.full_key();
    if (key == "video.internal_resolution") {
        if (word == "default") return "Game default";
        for (const PsxIrPreset& p : k_psx_ir_presets) {
            if (word == p.word) return p.label;
        }
    } else if (key == "video.texture_filtering") {
        if (word == "nearest") return "Nearest";
        if (word == "bilinear") return "Bilinear";
        if (word == "stable") return "Stable 3D (OpenGL)";
        if (word == "xbr") return "xBR";
    }
    return word;
}

bool is_bool_field(std::string_view k) {
    return k == "video.fast_boot" || k == "video.bios_hle" || k == "video.low_latency_input" ||
           k == "controller.mouse_capture";
}

}  // namespace

const PlayerSettingSpec* player_setting_named(std::string_view full_key) {
    const PlayerSettingSpec* found = nullptr;
    each_player_setting([&](const PlayerSettingSpec& row) {
        if (row.full_key() == full_key) found = &row;
    });
    return found;
}

std::string player_setting_text(double value) { return TamarindV4::format_general(value, 17); }
std::string player_setting_text(float value) { return player_setting_text(double(value)); }
std::string player_setting_text(int value) { return std::to_string(value); }

bool player_setting_typed_get(const UserSettings& s, std::string_view k, std::string& out) {
    const bool* flag = nullptr;
    bool value = false;
    if (k == "video.fast_boot") flag = &s.has_fast_boot, value = s.fast_boot;
    else if (k == "video.bios_hle") flag = &s.has_bios_hle, value = s.bios_hle;
    else if (k == "video.low_latency_input") flag = &s.has_low_latency_input, value = s.low_latency_input;
    else if (k == "controller.mouse_capture") flag = &s.has_mouse_capture, value = s.mouse_capture;
    if (flag && *flag) {
        out = value ? "true" : "false";
        return true;
    }
    if (k == "video.fov_scale" && s.has_fov_scale) {
        out = player_setting_text(s.fov_scale);
        return true;
    }
    if (k == "controller.mouse_sensitivity" && s.has_mouse_sensitivity) {
        out = player_setting_text(s.mouse_sensitivity);
        return true;
    }
    if (k == "memcard.dir" && s.has_memcard_dir) {
        out = s.memcard_dir.string();
        return true;
    }
    auto it = s.extra_settings.find(std::string(k));
    if (it == s.extra_settings.end()) return false;
    out = it->second;
    return true;
}

void player_setting_typed_set(UserSettings& s, std::string_view k, const std::string& text) {
    if (is_bool_field(k)) {
        const bool v = text == "true";
        if (k == "video.fast_boot") s.has_fast_boot = true, s.fast_boot = v;
        else if (k == "video.bios_hle") s.has_bios_hle = true, s.bios_hle = v;
        else if (k == "video.low_latency_input") s.has_low_latency_input = true, s.low_latency_input = v;
        else s.has_mouse_capture = true, s.mouse_capture = v;
    } else if (k == "video.fov_scale") {
        s.has_fov_scale = true;
        s.fov_scale = TamarindV4::c_strtod(text.c_str(), nullptr);
    } else if (k == "controller.mouse_sensitivity") {
        s.has_mouse_sensitivity = true;
        s.mouse_sensitivity = TamarindV4::c_strtod(text.c_str(), nullptr);
    } else if (k == "memcard.dir") {
        s.has_memcard_dir = true;
        s.memcard_dir = fs::path(text);
    } else {
        s.extra_settings[std::string(k)] = text;
    }
}

const RecompLauncherCModProvider* player_settings_install(const RecompLauncherCModProvider* original) {
    if (!original || !original->feature_count || !original->feature_get || !original->feature_option_get || !original->feature_enable ||
        !original->feature_set_option) {
        return original;
    }
    s_player_settings_original = original;
    s_player_settings_provider = *original;
    s_player_settings_provider.error = player_settings_error;
    s_player_settings_provider.feature_count = player_settings_count;
    s_player_settings_provider.feature_get = player_settings_feature;
    s_player_settings_provider.feature_option_get = player_settings_option;
    s_player_settings_provider.feature_choice_get = player_settings_choice;
    s_player_settings_provider.feature_enable = player_settings_enable;
    s_player_settings_provider.feature_set_option = player_settings_set;
    if (original->commit) s_player_settings_provider.commit = player_settings_commit;
    if (original->commit_netplay) s_player_settings_provider.commit_netplay = player_settings_commit_netplay;
    return &s_player_settings_provider;
}

bool lps_streq_ci(const char* name) {
    if (!name) return false;
    static const char kPsx[] = "psx";
    for (size_t i = 0; i < 4; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != kPsx[i]) return false;
    }
    return true;
}

void player_settings_configure(const fs::path& settings_path, PlayerSettingValues baseline) {
    s_player_settings_path = settings_path;
    s_player_setting_values = std::move(baseline);
    const UserSettings file = TamarindV4::load_user_settings(settings_path);
    each_player_setting([&](const PlayerSettingSpec& row) {
        std::string v;
        if (player_setting_typed_get(file, row.full_key(), v)) s_player_setting_values[row.full_key()] = v;
    });
    s_player_settings_error.clear();
}

void player_settings_merge(UserSettings& settings) {
    const UserSettings file = TamarindV4::load_user_settings(s_player_settings_path);
    settings.legacy_builtin_settings_migrated = file.legacy_builtin_settings_migrated;
    settings.has_adaptive_view = file.has_adaptive_view;
    settings.adaptive_view = file.adaptive_view;
    settings.has_timing_mode = file.has_timing_mode;
    settings.timing_mode = file.timing_mode;
    settings.has_timing_extra_early = file.has_timing_extra_early;
    settings.timing_extra_early = file.timing_extra_early;
    settings.has_timing_extra_late = file.has_timing_extra_late;
    settings.timing_extra_late = file.timing_extra_late;
    each_player_setting([&](const PlayerSettingSpec& row) {
        std::string v;
        if (player_setting_typed_get(file, row.full_key(), v)) player_setting_typed_set(settings, row.full_key(), v);
    });
}

const PlayerSettingValues& player_settings_values() { return s_player_setting_values; }

extern "C" {

const char* player_settings_error(void*) {
    if (!s_player_settings_error.empty()) return s_player_settings_error.c_str();
    const RecompLauncherCModProvider* o = s_player_settings_original;
    if (o && o->error) return o->error(o->user);
    return "";
}

int player_settings_count(void*) { return wrapped_feature_count() + 3; }

int player_settings_feature(void*, int index, RecompLauncherCModFeature* out) {
    const RecompLauncherCModProvider* o = s_player_settings_original;
    const int n = wrapped_feature_count();
    if (index < n) return (o && o->feature_get) ? o->feature_get(o->user, index, out) : 0;
    if (!out || index > n + 2) return 0;
    const Page& page = kPlayerSettingsPages[index - n];
    std::memset(out, 0, sizeof *out);
    put(out->id, page.feature_id);
    put(out->package_id, kPlayerSettingsPackage);
    put(out->name, page.feature_name);
    put(out->group, page.page);
    put(out->status, kStatus);
    out->enabled = 1;
    out->option_count = uint32_t(page_option_count(page.page));
    return 1;
}

int player_settings_option(void*, const char* package_id, const char* feature_id, int index,
                           RecompLauncherCModOption* out) {
    if (!is_ours(package_id)) {
        const RecompLauncherCModProvider* o = s_player_settings_original;
        return (o && o->feature_option_get) ? o->feature_option_get(o->user, package_id, feature_id, index, out) : 0;
    }
    const PlayerSettingSpec* row = page_row(page_of_feature(feature_id), index);
    if (!row || !out) return 0;
    const std::string key = row->full_key();
    std::memset(out, 0, sizeof *out);
    put(out->id, key);
    put(out->label, row->label);
    put(out->group, (row->group && *row->group) ? row->group : row->page);
    put(out->value, s_player_setting_values[key]);
    char description[512];
    std::snprintf(description, sizeof description,
                  "Saved to [%s] %s. Applies next launch. Explicit command-line/environment overrides win.%s",
                  row->section, row->key, row_note(*row));
    put(out->description, description);
    switch (row->type) {
    case TamarindV4::kSettingBool:
        out->kind = RECOMP_OPTION_SWITCH;
        break;
    case TamarindV4::kSettingInt:
        out->kind = RECOMP_OPTION_RANGE;
        out->min = int64_t(row->minimum);
        out->max = int64_t(row->maximum);
        out->step = 1;
        break;
    case TamarindV4::kSettingChoice: {
        out->kind = RECOMP_OPTION_CHOICE;
        uint32_t n = 1;
        for (const char* c = row->choices; *c; ++c) n += *c == ',';
        out->choice_count = n;
        break;
    }
    default:
        out->kind = RECOMP_OPTION_DECIMAL;
    }
    return 1;
}

int player_settings_choice(void*, const char* package_id, const char* feature_id, const char* option_id, int index,
                           RecompLauncherCModChoice* out) {
    if (!is_ours(package_id)) {
        const RecompLauncherCModProvider* o = s_player_settings_original;
        return (o && o->feature_choice_get) ? o->feature_choice_get(o->user, package_id, feature_id, option_id, index, out) : 0;
    }
    const PlayerSettingSpec* row = option_id ? player_setting_named(option_id) : nullptr;
    if (!row || row->type != TamarindV4::kSettingChoice || index < 0 || !out) return 0;
    std::string_view list = row->choices;
    for (int i = 0; i < index; ++i) {
        const size_t comma = list.find(',');
        if (comma == std::string_view::npos) return 0;
        list.remove_prefix(comma + 1);
    }
    const std::string word(list.substr(0, list.find(',')));
    std::memset(out, 0, sizeof *out);
    put(out->value, word);
    put(out->label, choice_label(*row, word));
    return 1;
}

// A commit's failure is reported through the error slot, so a settings
// edit's earlier refusal must not stand in for it.
int player_settings_commit(void*, const char* disc_path) {
    s_player_settings_error.clear();
    const RecompLauncherCModProvider* o = s_player_settings_original;
    return (o && o->commit) ? o->commit(o->user, disc_path) : 0;
}

int player_settings_commit_netplay(void*, const char* disc_path) {
    s_player_settings_error.clear();
    const RecompLauncherCModProvider* o = s_player_settings_original;
    return (o && o->commit_netplay) ? o->commit_netplay(o->user, disc_path) : 0;
}

int player_settings_enable(void*, const char* package_id, const char* feature_id, int enabled) {
    if (is_ours(package_id)) return enabled ? 1 : 0;  // the settings pages cannot be switched off
    s_player_settings_error.clear();
    const RecompLauncherCModProvider* o = s_player_settings_original;
    return (o && o->feature_enable) ? o->feature_enable(o->user, package_id, feature_id, enabled) : 0;
}

int player_settings_set(void*, const char* package_id, const char* feature_id, const char* option_id,
                        const char* value) {
    s_player_settings_error.clear();
    if (!is_ours(package_id)) {
        const RecompLauncherCModProvider* o = s_player_settings_original;
        return (o && o->feature_set_option) ? o->feature_set_option(o->user, package_id, feature_id, option_id, value) : 0;
    }
    const PlayerSettingSpec* row = option_id ? player_setting_named(option_id) : nullptr;
    const char* page = page_of_feature(feature_id);
    if (!row || !value || !page || std::strcmp(row->page, page) != 0 ||
        !TamarindV4::player_setting_valid(*row, value)) {
        s_player_settings_error = "That setting value is not valid.";
        return 0;
    }
    UserSettings s = TamarindV4::load_user_settings(s_player_settings_path);
    if (s.load_failed) {
        s_player_settings_error = "Settings file changed and is invalid. Fix it before saving.";
        return 0;
    }
    const std::string key = row->full_key();
    player_setting_typed_set(s, key, value);
    if (!TamarindV4::save_user_settings(s_player_settings_path, s)) {
        s_player_settings_error = "Could not save settings.toml.";
        return 0;
    }
    s_player_setting_values[key] = value;
    return 1;
}

}  // extern "C"

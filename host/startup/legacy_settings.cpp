#include "host/startup/legacy_settings.h"

#include "config/atomic_file.h"
#include "config/c_number.h"
#include "config/config_toml.h"
#include "config/player_settings_table.h"
#include "config/toml_file.h"
#include "mods/mod_packages.h"

#include <fmt/format.h>

#include <optional>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

// One old builtin feature's saved choice, as the migration reads it.
struct LegacyChoice {
    bool enabled = false;
    bool saved = false;
    std::map<std::string, std::string> options;
    std::map<std::string, std::string> resources;
};

class Migration {
public:
    Migration(toml::value& doc, const ModSelections& state) : doc_(doc), state_(state) {}

    // The selection of a legacy feature, or null.
    const LegacyChoice* find(const std::string& package, const std::string& feature) {
        const auto p = state_.find(package);
        if (p == state_.end()) return nullptr;
        const ModSelection& pkg = p->second;
        if (const auto f = pkg.features.find(feature); f != pkg.features.end()) {
            LegacyChoice& made = synthesized_[package + "/" + feature];
            made.saved = f->second.enabled.has_value();
            made.enabled = f->second.enabled.value_or(false);
            made.options = f->second.values;
            made.resources = f->second.resources;
            found = true;
            return &made;
        }
        if (!pkg.features.empty() || (!pkg.enabled && pkg.values.empty())) return nullptr;
        // A package saved in the old form, without feature entries.
        LegacyChoice& made = synthesized_[package + "/" + feature];
        made.saved = true;
        made.enabled = pkg.enabled;
        made.options = pkg.values;
        found = true;
        return &made;
    }

    void add(const std::string& full_key, const std::string& text) {
        const PlayerSettingSpec* row = nullptr;
        for (const PlayerSettingSpec& r : kExtraPlayerSettings) {
            if (r.full_key() == full_key && player_setting_valid(r, text)) {
                row = &r;
                break;
            }
        }
        if (!row) return;
        toml::table& top = doc_.as_table();
        auto section = top.find(row->section);
        if (section != top.end() && !section->second.is_table()) return;
        if (section == top.end()) section = top.emplace(row->section, toml::table{}).first;
        toml::table& t = section->second.as_table();
        if (t.count(row->key)) return;
        switch (row->type) {
        case kSettingBool: t[row->key] = text == "true"; break;
        // The number the text holds, as its validation read it: "1e2" is 100.
        case kSettingInt: t[row->key] = static_cast<toml::integer>(number(text)); break;
        case kSettingReal: t[row->key] = number(text); break;
        default: t[row->key] = text; break;
        }
        changed = true;
    }

    static double number(const std::string& text) {
        double v = 0;
        c_whole_number(text, v);
        return v;
    }
    static std::string option(const LegacyChoice& s, const std::string& name, const std::string& fallback) {
        const auto it = s.options.find(name);
        return it == s.options.end() ? fallback : it->second;
    }
    void add_switch(const LegacyChoice& s, const std::string& name, const std::string& key) {
        const std::string v = option(s, name, "default");
        if (v == "on") add(key, "true");
        else if (v == "off") add(key, "false");
    }
    void add_plain(const LegacyChoice& s, const std::string& name, const std::string& key) {
        add(key, option(s, name, "default"));
    }
    // A whole decimal number in 1..limit as a fraction of 100, else nothing.
    void add_percent(const LegacyChoice& s, const std::string& name, const std::string& fallback, int limit,
                     const std::string& key) {
        const std::string v = option(s, name, fallback);
        if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 9) return;
        const int n = std::stoi(v);
        if (n >= 1 && n <= limit) add(key, fmt::format("{:.6f}", n / 100.0));
    }

    bool found = false;
    bool changed = false;

private:
    toml::value& doc_;
    const ModSelections& state_;
    std::map<std::string, LegacyChoice> synthesized_;
};

// Whether the state file itself says the PGXP package was switched off.
bool state_file_pgxp_disabled(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return false;
    const toml::value doc = parse_toml_file(file);
    const toml::value* v = cfg::find(doc, "format_version");
    if (!v || !v->is_integer() || v->as_integer() != 1) return false;
    const toml::value* packages = cfg::find(doc, "package");
    if (!packages || !packages->is_array()) return false;
    std::optional<bool> disabled;
    for (const toml::value& p : packages->as_array()) {
        if (!p.is_table()) continue;
        const toml::value* id = cfg::find(p, "id");
        const toml::value* enabled = cfg::find(p, "enabled");
        if (id && id->is_string() && id->as_string().str == "psx.enhancement.pgxp" && enabled &&
            enabled->is_boolean()) {
            disabled = !enabled->as_boolean();
        }
    }
    return disabled.value_or(false);
}

void apply_pgxp_baseline(Migration& m, const fs::path& game_config) {
    const toml::value doc = parse_toml_file(game_config);
    const toml::value* legacy = cfg::find(doc, "legacy_player_settings");
    if (!legacy) return;
    const toml::value* baseline = cfg::find(*legacy, "pgxp_disabled_baseline");
    if (!baseline) return;
    if (!baseline->is_table() || baseline->as_table().size() != 4) {
        throw std::runtime_error("PGXP disabled baseline requires all four boolean preferences");
    }
    for (const char* key : {"geometry_correction", "perspective_texturing", "pgxp_cpu_mode", "pgxp_culling"}) {
        const bool on = toml::find<bool>(*baseline, key);
        m.add(std::string("video.") + key, on ? "true" : "false");
    }
}

void map_features(Migration& m) {
    if (const LegacyChoice* s = m.find("psx.enhancement.internal-resolution", "internal-resolution")) {
        if (s->enabled) {
            m.add("video.internal_resolution", Migration::option(*s, "resolution", "4x"));
            m.add_plain(*s, "minimum", "video.dynamic_resolution_min");
            m.add_plain(*s, "supersample", "video.supersample");
            m.add_switch(*s, "dynamic_resolution", "video.dynamic_resolution");
        } else {
            m.add("video.internal_resolution", "1x");
            m.add("video.dynamic_resolution", "false");
            m.add("video.supersample", "1");
        }
    }
    if (const LegacyChoice* s = m.find("psx.enhancement.crt-filter", "crt-filter"); s && s->enabled) {
        m.add_plain(*s, "screen_model", "video.crt_filter");
        m.add_switch(*s, "scanlines", "video.scanlines");
        m.add_percent(*s, "scanline_strength", "50", 100, "video.scanline_strength");
    }
    if (const LegacyChoice* s = m.find("psx.enhancement.image-filtering", "image-filtering"); s && s->enabled) {
        const std::string smoothing = Migration::option(*s, "smoothing", "default");
        if (smoothing == "smooth") m.add("video.antialiasing", "true");
        else if (smoothing == "sharp") m.add("video.antialiasing", "false");
        m.add_plain(*s, "texture_filtering", "video.texture_filtering");
        m.add_plain(*s, "fmv_filtering", "video.fmv_filter");
        const std::string dithering = Migration::option(*s, "dithering", "default");
        m.add("video.dithering", dithering == "native" ? "on" : dithering);
    }
    if (const LegacyChoice* s = m.find("psx.enhancement.enhanced-audio", "enhanced-audio"); s && s->enabled) {
        m.add("audio.spu_hq", "true");
    }
    if (const LegacyChoice* s = m.find("psx.enhancement.pgxp", "pgxp"); s && s->enabled) {
        m.add("video.geometry_correction", Migration::option(*s, "geometry", "true"));
        m.add("video.perspective_texturing", Migration::option(*s, "perspective", "true"));
        m.add("video.pgxp_cpu_mode", Migration::option(*s, "cpu_mode", "false"));
        m.add("video.pgxp_culling", Migration::option(*s, "culling", "false"));
    }
    if (const LegacyChoice* s = m.find("psx.feature.rewind", "rewind")) {
        m.add("video.rewind", s->enabled ? "true" : "false");
        if (s->enabled) {
            m.add("video.rewind_depth", Migration::option(*s, "buffer", "50"));
            m.add("video.rewind_interval", Migration::option(*s, "interval", "15"));
        }
    }
    if (const LegacyChoice* s = m.find("psx.enhancement.post-processing", "post-processing");
        s && s->enabled) {
        m.add_plain(*s, "antialiasing", "video.antialiasing_mode");
        const std::string bloom = Migration::option(*s, "bloom", "default");
        if (bloom == "off") m.add("video.bloom", "0");
        else if (bloom == "on") m.add_percent(*s, "bloom_strength", "25", 200, "video.bloom");
        const std::string shader = Migration::option(*s, "shader", "default");
        if (shader == "off") {
            m.add("video.post_shader", "");
        } else if (shader == "on") {
            if (const auto r = s->resources.find("shader"); r != s->resources.end()) m.add("video.post_shader", r->second);
        }
    }
}

bool migrate(const fs::path& settings, const fs::path& game_config) {
    std::error_code ec;
    const bool existed = fs::exists(settings, ec);
    // A damaged settings.toml or mods/state.toml has a notice of its own
    // from the start; the choices stay in state.toml (or its kept copy) and
    // move in at a start that can read both, so nothing is lost here.
    toml::value doc(toml::table{});
    if (existed) {
        try {
            doc = parse_toml_file(settings);
        } catch (const std::exception&) {
            return true;
        }
    }
    if (!doc.is_table()) doc = toml::value(toml::table{});
    const toml::value* marker = cfg::find(doc, "legacy_builtin_settings_migrated");
    const bool migrated = marker && marker->is_boolean() && marker->as_boolean();
    if (migrated && game_config.empty()) return true;
    const fs::path mods = settings.parent_path() / "mods";
    ModPackageManager manager(mods);
    if (!manager.load_state(nullptr) || manager.selections.empty()) return true;

    Migration m(doc, manager.selections);
    const LegacyChoice* pgxp = m.find("psx.enhancement.pgxp", "pgxp");
    bool baseline = pgxp && pgxp->saved && !pgxp->enabled;
    if (!pgxp && !game_config.empty()) baseline = state_file_pgxp_disabled(mods / "state.toml");
    if (baseline && !game_config.empty()) apply_pgxp_baseline(m, game_config);
    if (!migrated) map_features(m);
    const bool write = migrated ? m.changed : (m.found || m.changed);
    if (!write) return true;
    doc.as_table()["legacy_builtin_settings_migrated"] = true;
    std::string error;
    if (existed) {
        // The player's file as it was, kept once beside it.
        fs::path backup = settings;
        backup += ".pre-migration";
        std::string original;
        if (!fs::exists(backup, ec) &&
            (!read_whole_file(settings, original) || !psx::atomic_write_file(backup, original, &error))) {
            throw std::runtime_error("cannot keep a copy of the player settings before migrating them");
        }
    }
    if (!psx::atomic_write_file(settings, toml::format(doc, 0, 17), &error)) {
        throw std::runtime_error("cannot publish preserved player settings (" + error + ")");
    }
    return true;
}

}  // namespace

bool preserve_legacy_player_settings(const fs::path& settings, std::string* error, const fs::path& game_config) {
    try {
        return migrate(settings, game_config);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

}  // namespace TamarindV4

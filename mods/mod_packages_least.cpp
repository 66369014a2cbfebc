#include "mods/mod_packages_least.h"

#include "config/config_toml.h"
#include "config/toml_file.h"

#include <system_error>

namespace TamarindV4 {

namespace {

std::map<std::string, std::string> text_table(const toml::value& owner, const char* key) {
    std::map<std::string, std::string> out;
    if (const toml::value* t = cfg::find(owner, key)) {
        for (const auto& [k, v] : t->as_table()) out[k] = cfg::text(v);
    }
    return out;
}

}  // namespace

bool ModPackageManager::load_state(std::string& error) {
    state_ = {};
    const std::filesystem::path file = mods_dir_ / "state.toml";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    try {
        const toml::value doc = parse_toml_file(file);
        const int64_t version = cfg::integer(cfg::need(doc, "format_version"));
        if (version != 1) config_fail("mod state " + file.string() + ": unsupported format_version");
        if (const toml::value* packages = cfg::find(doc, "package")) {
            for (const toml::value& p : cfg::array(*packages)) {
                ModPackageSelection sel;
                cfg::read(p, "enabled", sel.enabled);
                sel.options = text_table(p, "options");
                if (const toml::value* features = cfg::find(p, "feature")) {
                    for (const toml::value& f : cfg::array(*features)) {
                        ModFeatureSelection fs;
                        fs.saved = true;
                        cfg::read(f, "enabled", fs.enabled);
                        fs.options = text_table(f, "options");
                        fs.resources = text_table(f, "resources");
                        sel.features[cfg::text(cfg::need(f, "id"))] = std::move(fs);
                    }
                }
                state_.packages[cfg::text(cfg::need(p, "id"))] = std::move(sel);
            }
        }
    } catch (const std::exception& e) {
        error = e.what();
        state_ = {};
        return false;
    }
    return true;
}

}  // namespace TamarindV4

#include "mods/mod_netplay_plans.h"

#include "mods/mod_guest_hooks.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_title_profile.h"
#include "runtime/dynamic/mod_code.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace TamarindV4 {

namespace {

constexpr int kMaxHostEntries = 12;
constexpr int kReconcilePasses = 8;

bool s_lobby_view = false;
bool s_content_negotiation = false;

// A fixed field's text up to its NUL or its end.
template <size_t N>
std::string field_text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool legacy_only(const ModPackage& package) { return package.features.size() == 1 && package.features[0].legacy; }

std::string catalog_error(const std::string& message, const std::string& fallback) {
    return message.empty() ? fallback : message;
}

const HostModEntry* host_entry(const HostModPlan& host, const std::string& package) {
    const int count = host.count < kMaxHostEntries ? host.count : kMaxHostEntries;
    for (int i = 0; i < count; ++i) {
        if (field_text(host.entries[i].package) == package) return &host.entries[i];
    }
    return nullptr;
}

// One pass of reconciliation; answers whether it changed anything, false
// with `failed` set on a refused switch-on.
bool reconcile_pass(ModPackageManager& catalog, const HostModPlan& host, bool& failed, std::string* error) {
    std::vector<std::string> ids;
    for (const auto& entry : catalog.selections) ids.push_back(entry.first);
    bool changed = false;
    for (const std::string& id : ids) {
        const ModPackage* package = catalog.selected_package(id);
        if (!package) continue;
        const HostModEntry* entry = host_entry(host, id);
        std::string message;
        if (legacy_only(*package)) {
            bool enabled = false;
            for (const ModFeature& f : package->features) enabled = enabled || catalog.feature_enabled(id, f.id);
            if (enabled == (entry != nullptr)) continue;
            if (!catalog.set_enabled(id, entry != nullptr, &message) && entry) {
                if (error) *error = message;
                failed = true;
                return false;
            }
            changed = true;
            continue;
        }
        // The list ends at its field's end when the field holds no NUL.
        const std::string list = entry ? field_text(entry->features) : std::string();
        const std::vector<ModFeature> features = package->features;
        for (const ModFeature& f : features) {
            if (f.host_only) continue;
            const bool wanted = entry && feat_csv_wants(list.c_str(), f.id);
            if (wanted == catalog.feature_enabled(id, f.id)) continue;
            if (catalog.set_feature_enabled(id, f.id, wanted, &message)) {
                changed = true;
            } else if (wanted) {
                if (error) *error = message;
                failed = true;
                return false;
            }
        }
    }
    return changed;
}

}  // namespace

void feat_token_split(const std::string& token, std::string& name, std::string& options) {
    const size_t at = token.find('=');
    name = token.substr(0, at);
    options = at == std::string::npos ? std::string() : token.substr(at + 1);
}

bool feat_csv_wants(const char* list, const std::string& feature) {
    if (!list || !*list) return true;
    std::string name, options;
    for (const std::string& token : split(list, ',')) {
        feat_token_split(token, name, options);
        if (!name.empty() && name == feature) return true;
    }
    return false;
}

bool feat_csv_apply_options(ModPackageManager& catalog, const std::string& package, const std::string& feature,
                            const char* list, std::string* error) {
    if (!list || !*list) return true;
    std::string name, options;
    for (const std::string& token : split(list, ',')) {
        feat_token_split(token, name, options);
        if (name != feature || options.empty()) continue;
        const std::string where = package + "/" + feature;
        for (const std::string& item : split(options, '+')) {
            const size_t tilde = item.find('~');
            if (tilde == std::string::npos || tilde == 0) {
                if (error) *error = where + ": malformed option in netplay mod plan";
                return false;
            }
            const std::string option = item.substr(0, tilde);
            std::string message;
            if (!catalog.set_feature_option(package, feature, option, item.substr(tilde + 1), &message)) {
                if (error) *error = catalog_error(message, where + ": unsupported netplay option " + option);
                return false;
            }
        }
        return true;
    }
    return true;
}

bool apply_host_mod_plan(ModPackageManager& catalog, const HostModPlan& host, std::string* error) {
    const int count = host.count < 0 ? 0 : (host.count < kMaxHostEntries ? host.count : kMaxHostEntries);
    for (int i = 0; i < count; ++i) {
        const std::string id = field_text(host.entries[i].package);
        const std::string version = field_text(host.entries[i].version);
        if (id.empty() || version.empty()) continue;
        std::string message;
        if (!catalog.select_version(id, version, &message)) {
            if (error) *error = catalog_error(message, id + " " + version + " is not installed");
            return false;
        }
    }
    // A switch may pull in or drop others through requirements: go round
    // until nothing moves, but not for ever.
    for (int pass = 0; pass < kReconcilePasses; ++pass) {
        bool failed = false;
        const bool changed = reconcile_pass(catalog, host, failed, error);
        if (failed) return false;
        if (!changed) break;
    }
    for (int i = 0; i < count; ++i) {
        const HostModEntry& entry = host.entries[i];
        const std::string id = field_text(entry.package);
        if (id.empty()) continue;
        const ModPackage* package = catalog.selected_package(id);
        if (!package) {
            if (error) *error = id + " is not installed";
            return false;
        }
        std::string message;
        if (legacy_only(*package)) {
            if (!catalog.set_enabled(id, true, &message)) {
                if (error) *error = message;
                return false;
            }
            continue;
        }
        const std::string list = field_text(entry.features);
        std::string name, options;
        if (!list.empty()) {
            for (const std::string& token : split(list, ',')) {
                if (token.empty()) continue;  // an empty token matches nothing
                feat_token_split(token, name, options);
                bool known = false;
                for (const ModFeature& f : package->features) known = known || f.id == name;
                if (!known) {
                    if (error) *error = id + ": unknown netplay feature " + name;
                    return false;
                }
            }
        }
        const std::vector<ModFeature> features = package->features;
        for (const ModFeature& f : features) {
            if (f.host_only) continue;
            const bool wanted = feat_csv_wants(list.c_str(), f.id);
            if (!catalog.set_feature_enabled(id, f.id, wanted, &message) && wanted) {
                if (error) *error = message;
                return false;
            }
            if (wanted && !feat_csv_apply_options(catalog, id, f.id, list.c_str(), error)) return false;
        }
    }
    return true;
}

bool netplay_resources_verified(const ModResolution& plan, std::string* error) {
    for (const ModResolution::Resource& r : plan.resources) {
        if (r.bytes && r.sha256.size() == 64) continue;
        if (error) {
            *error = r.package + "/" + r.feature + ": netplay requires a verified size and SHA-256 for resource " + r.id;
        }
        return false;
    }
    return true;
}

bool mod_runtime_clear_for_netplay(std::string* error) {
    mod_reset_plugin_sessions();
    mod_title_profile_switch_off();
    RuntimeMods& s = state();
    ++s.selection_generation;
    if (error) error->clear();
    if (!s.initialized) return true;
    clear_function_entry_hooks();
    s.clear_disc_additions();
    s.plan = ModResolution{};
    s.committed = true;
    reset_live_option_overrides();
    psx_mod_clear_function_replacements();
    s.preview_plan = ModResolution{};
    s.raw_write_sectors.clear();
    s.user_write_sectors.clear();
    s.raw_overlay_sectors.clear();
    s.user_overlay_sectors.clear();
    s.effective_disc_path.clear();
    s.applied = s.disc_patches_enabled = s.disc_guard_failed = s.local_view_plan = false;
    s.last_error.clear();
    disarm_function_overrides();
    std::printf("tamarind: mods cleared for netplay (vanilla session)\n");
    return true;
}

void mod_runtime_set_netplay_lobby_view(bool on) { s_lobby_view = on; }
bool mod_runtime_netplay_lobby_view() { return s_lobby_view; }
void mod_runtime_set_netplay_content_negotiation(bool on) { s_content_negotiation = on; }
bool mod_runtime_netplay_content_negotiation() { return s_content_negotiation; }

bool mod_runtime_feature_host_only(const std::string& package, const std::string& feature) {
    const RuntimeMods& s = state();
    if (!s.initialized) return false;
    const ModFeature* f = s.manager.selected_feature(package, feature);
    return f && f->host_only;
}

bool mod_runtime_netplay_view_active() {
    const RuntimeMods& s = state();
    return s.local_view_plan && s.plan.ok && !s.plan.plugins.empty();
}

bool mod_runtime_netplay_input_active() {
    const RuntimeMods& s = state();
    if (!s.local_view_plan || !s.plan.ok) return false;
    for (const ModResolution::Plugin& p : s.plan.plugins) {
        if (p.netplay_input) return true;
    }
    return false;
}

bool netplay_feature_key_shared(const std::string& key) {
    const size_t slash = key.find('/');
    if (slash == std::string::npos) return true;
    return !mod_runtime_feature_host_only(key.substr(0, slash), key.substr(slash + 1));
}

bool netplay_profile_content_enabled(const char* package, const char* feature) {
    return package && feature && state().manager.feature_enabled(package, feature);
}

bool package_has_enabled_feature(const ModPackage& package) {
    const ModPackageManager& catalog = state().manager;
    for (const ModFeature& f : package.features) {
        if (catalog.feature_enabled(package.id, f.id)) return true;
    }
    return false;
}

bool package_in_use(const ModPackage& package) {
    const ModPackageManager& catalog = state().manager;
    for (const ModFeature& f : package.features) {
        if (catalog.feature_enabled(package.id, f.id) || catalog.feature_implicitly_enabled(package.id, f.id)) {
            return true;
        }
    }
    return false;
}

std::string live_option_key(const char* package, const char* feature, const char* option) {
    std::string key = package ? package : "";
    key += '\x1F';
    key += feature ? feature : "";
    key += '\x1F';
    key += option ? option : "";
    return key;
}

}  // namespace TamarindV4

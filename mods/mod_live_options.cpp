#include "mods/mod_live_options.h"

#include "mods/mod_guest_hooks.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"

#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace TamarindV4 {

namespace {

std::map<std::string, bool>& vsync_forced_features() {
    static std::map<std::string, bool>* features = new std::map<std::string, bool>();
    return *features;
}

}  // namespace

void mod_runtime_note_vsync_forced_off() {
    const ModResolution::Plugin* plugin = state().current_plugin;
    if (!plugin || plugin->package.empty() || plugin->feature.empty()) return;
    const std::string key = plugin->package + "/" + plugin->feature;
    if (!vsync_forced_features().emplace(key, true).second) return;
    if (const ModPackage* p = state().manager.selected_package(plugin->package)) {
        for (const ModFeature& f : p->features) {
            if (f.id == plugin->feature && f.vsync_off) return;
        }
    }
    std::printf(
        "tamarind: mod %s forces vsync off but its manifest does not declare [[feature]] vsync = \"off\"; the "
        "launcher can show that only from now on, not before the first session\n",
        key.c_str());
}

bool mod_runtime_vsync_forced(const std::string& key) { return vsync_forced_features().count(key) != 0; }

void mod_runtime_vsync_forced_reset_for_test() { vsync_forced_features().clear(); }

}  // namespace TamarindV4

using namespace TamarindV4;

extern "C" {

int psx_mod_register_option_changed_plugin(const char* plugin_id, PsxModOptionChangedFn callback) {
    if (!plugin_id || !*plugin_id || !callback) return 0;
    option_changed_plugins()[plugin_id] = callback;
    return 1;
}

int psx_mod_set_option_live(const char* package, const char* feature, const char* option, const char* value) {
    if (!package || !feature || !option || !value) return 0;
    // Both peers must keep simulating the same thing: only host-only
    // features may change while a session runs.
    if (netplay_session_active() && !mod_runtime_feature_host_only(package, feature)) return -1;
    RuntimeMods& s = state();
    if (!s.initialized || !s.plan.ok || !psx_mod_feature_active(package, feature) ||
        !psx_mod_option_live_capable(package, feature)) {
        return 0;
    }
    const std::string key = live_option_key(package, feature, option);
    auto& values = live_option_values();
    std::optional<std::string> previous;
    if (const auto it = values.find(key); it != values.end()) previous = it->second;
    values[key] = value;

    bool accepted = false;
    for (const ModResolution::Plugin& plugin : s.plan.plugins) {
        if (plugin.package != package || plugin.feature != feature) continue;
        const auto it = option_changed_plugins().find(plugin.id);
        if (it == option_changed_plugins().end() || !it->second) continue;
        // The plugin's own option reads answer for its feature; the scope
        // puts the caller's context back, also when the callback throws.
        ModCallScope scope(&plugin, nullptr);
        accepted = it->second(option, value) != 0 || accepted;
    }
    if (accepted) return 1;
    if (previous) {
        values[key] = *previous;
    } else {
        values.erase(key);
    }
    return 0;
}

}  // extern "C"

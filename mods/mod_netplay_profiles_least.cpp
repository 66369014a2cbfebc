// Smallest working form of the netplay plan questions the netplay commits
// ask: the features whose plugins all have a netplay class and that own no
// write, overlay or derived disc, and the fingerprint of the plan this
// machine resolves for the disc. The netplay profiles replace this file.
#include "mods/mod_netplay_profiles.h"

#include "mods/mod_disc_digests.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_runtime_state.h"

#include <map>
#include <set>

namespace TamarindV4 {

std::vector<std::string> mod_runtime_netplay_view_features(const ModResolution& plan) {
    std::map<std::string, bool> features;  // key -> every plugin has a class
    for (const ModResolution::Plugin& p : plan.plugins) {
        const bool classed = p.netplay_local_view || p.netplay_input || p.netplay_host_output || p.netplay_host_only;
        auto it = features.emplace(p.package + "/" + p.feature, true).first;
        it->second = it->second && classed;
    }
    std::set<std::string> content;
    for (const auto& w : plan.writes) content.insert(w.package + "/" + w.feature);
    for (const auto& o : plan.overlays) content.insert(o.package + "/" + o.feature);
    std::set<std::string> derived;
    for (const auto& d : plan.derived_discs) derived.insert(d.package);
    std::vector<std::string> out;
    for (const auto& [key, classed] : features) {
        if (classed && !content.count(key) && !derived.count(key.substr(0, key.find('/')))) out.push_back(key);
    }
    return out;
}

std::string mod_runtime_plan_fingerprint_portable(const std::filesystem::path& disc, std::string* error) {
    RuntimeMods& s = state();
    if (!s.initialized) return std::string();
    std::string digest;
    if (!measured_disc_digest(disc, digest, error)) return std::string();
    s.measured_disc_path = disc;
    s.measured_disc_sha256 = digest;
    const ModResolution plan = s.manager.resolve(s.game_id, s.disc_sha256, digest, false);
    if (!plan.ok || !netplay_resources_verified(plan, error)) return std::string();
    return plan.fingerprint;
}

std::string mod_runtime_plan_fingerprint_portable() {
    const RuntimeMods& s = state();
    return mod_runtime_plan_fingerprint_portable(s.measured_disc_path, nullptr);
}

}  // namespace TamarindV4

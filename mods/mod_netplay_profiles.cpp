#include "mods/mod_netplay_profiles.h"

#include "mods/mod_disc_digests.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"

#include <map>

namespace fs = std::filesystem;

namespace TamarindV4 {

std::vector<std::string> mod_runtime_netplay_view_features(const ModResolution& plan) {
    std::map<std::string, bool> view;
    for (const ModResolution::Plugin& p : plan.plugins) {
        const bool classed = p.netplay_local_view || p.netplay_input || p.netplay_host_output || p.netplay_host_only;
        const std::string key = p.package + "/" + p.feature;
        const auto it = view.find(key);
        if (it == view.end()) view.emplace(key, classed);
        else it->second = it->second && classed;
    }
    for (const ModResolution::Write& w : plan.writes) view[w.package + "/" + w.feature] = false;
    for (const ModResolution::Overlay& o : plan.overlays) view[o.package + "/" + o.feature] = false;
    for (const ModResolution::DerivedDisc& d : plan.derived_discs) view[d.package + "/*"] = false;
    std::vector<std::string> out;
    for (const auto& [key, ok] : view) {
        if (!ok) continue;
        const std::string package = key.substr(0, key.find('/'));
        if (view.count(package + "/*")) continue;
        out.push_back(key);
    }
    return out;
}

std::string mod_runtime_plan_fingerprint_portable(const fs::path& disc, std::string* error) {
    RuntimeMods& s = state();
    if (!s.initialized) return {};
    if (!disc.empty() && (disc != s.measured_disc_path || s.measured_disc_sha256.empty())) {
        std::string digest;
        if (!measured_disc_digest(disc, digest, error)) return {};
        s.measured_disc_path = disc;
        s.measured_disc_sha256 = digest;
    }
    const ModPackageManager catalog = s.manager;
    const ModResolution plan = catalog.resolve(s.game_id, s.disc_sha256, s.measured_disc_sha256, false);
    if (!plan.ok || !netplay_resources_verified(plan, nullptr)) return {};
    return plan.fingerprint;
}

std::string mod_runtime_plan_fingerprint_portable() {
    return mod_runtime_plan_fingerprint_portable(state().measured_disc_path, nullptr);
}

bool mod_runtime_verify_session_plan_fp(std::string* error) {
    const std::string& session = mod_runtime_session_plan_fp();
    if (session.empty()) return true;
    const std::string local = mod_runtime_plan_fingerprint_portable();
    if (!local.empty() && local == session) return true;
    if (error) {
        *error = "this machine resolves the session's mods differently from the host";
        if (!local.empty()) *error += " (host " + session.substr(0, 16) + ", here " + local.substr(0, 16) + ")";
    }
    return false;
}

}  // namespace TamarindV4

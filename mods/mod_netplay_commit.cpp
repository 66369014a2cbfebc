#include "mods/mod_netplay_commit.h"

#include "mods/launch_timing.h"
#include "mods/mod_disc_digests.h"
#include "mods/mod_install.h"
#include "mods/mod_netplay_profiles.h"
#include "mods/mod_services.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace TamarindV4 {

namespace {

const NetplayLobbyMatch* no_lobby_match() { return nullptr; }

NetplayCommitServices default_services() {
    return NetplayCommitServices{mod_runtime_commit, mod_runtime_plan_fingerprint_portable, install_plan,
                                 no_lobby_match};
}

const NetplayLobbyMatch* active_match() {
    const NetplayLobbyMatch* m = netplay_commit_services().lobby_match();
    return m && m->active ? m : nullptr;
}

// The first netplay commit that changes the catalog keeps the player's own;
// later ones never replace it.
void keep_offline_catalog(ModPackageManager&& catalog) {
    RuntimeMods& s = state();
    if (!s.offline_manager_before_netplay) {
        s.offline_manager_before_netplay = std::make_unique<ModPackageManager>(std::move(catalog));
    }
}

void set_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// A feature that owns no patch, disc overlay or requirement: it cannot
// change what both peers simulate.
bool content_free(const ModPackage& p, const std::string& feature) {
    const auto owns = [&](const auto& list) {
        return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.feature == feature; });
    };
    return !owns(p.patches) && !owns(p.overlays) && !owns(p.requirements);
}

}  // namespace

NetplayCommitServices& netplay_commit_services() {
    static NetplayCommitServices services = default_services();
    return services;
}

void netplay_commit_services_reset() { netplay_commit_services() = default_services(); }

bool mod_runtime_commit_for_direct_netplay(const std::filesystem::path& disc, std::string* error) {
    RuntimeMods& s = state();
    if (!s.initialized) {
        mod_runtime_set_session_plan_fp("");
        return true;
    }
    ModPackageManager kept = s.manager;
    const std::string kept_fp = mod_runtime_session_plan_fp();
    mod_runtime_set_session_plan_fp("");
    std::string reason;
    if (!netplay_commit_services().commit(disc, reason, 0)) {
        s.manager = std::move(kept);
        mod_runtime_set_session_plan_fp(kept_fp);
        set_error(error, reason);
        return false;
    }
    const std::string fp = netplay_commit_services().portable_fingerprint(s.measured_disc_path, nullptr);
    if (fp.size() == 64) {
        s.netplay_plan = false;
        mod_runtime_set_session_plan_fp(fp);
        keep_offline_catalog(std::move(kept));
        return true;
    }
    // The plan stays committed, but without a fingerprint both peers could
    // not tell whether they run the same content.
    set_error(error, "LAN mods did not produce a verified content fingerprint.");
    s.manager = std::move(kept);
    mod_runtime_set_session_plan_fp(kept_fp);
    return false;
}

bool mod_runtime_commit_for_netplay(const std::filesystem::path& disc, std::string* error) {
    const NetplayLobbyMatch* match = active_match();
    if (!match) return mod_runtime_commit_for_direct_netplay(disc, error);
    if (match->plan.count == 0) {
        mod_runtime_set_session_plan_fp("");
        return commit_netplay_own_features(disc, error, true);
    }
    if (match->fingerprint.empty()) {
        set_error(error, "Netplay mod plan is missing its fingerprint.");
        return false;
    }
    RuntimeMods& s = state();
    ModPackageManager kept = s.manager;
    const std::string kept_fp = mod_runtime_session_plan_fp();
    mod_runtime_set_session_plan_fp(match->fingerprint);
    const auto restore = [&] {
        s.manager = std::move(kept);
        mod_runtime_set_session_plan_fp(kept_fp);
    };
    std::string reason;
    if (s.initialized && !apply_host_mod_plan(s.manager, match->plan, &reason)) {
        restore();
        set_error(error, reason);
        return false;
    }
    if (!netplay_commit_services().commit(disc, reason, 0)) {
        restore();
        set_error(error, reason);
        return false;
    }
    s.netplay_plan = false;
    keep_offline_catalog(std::move(kept));
    return true;
}

bool mod_runtime_commit_netplay_view(const std::filesystem::path& disc, std::string* error) {
    return commit_netplay_own_features(disc, error, false);
}

bool mod_runtime_commit_netplay(const std::filesystem::path&, std::string* error) {
    return mod_runtime_clear_for_netplay(error);
}

bool commit_netplay_own_features(const std::filesystem::path& disc, std::string* error, bool view_only_filter) {
    mod_runtime_clear_for_netplay(error);
    RuntimeMods& s = state();
    s.netplay_plan = false;
    if (!s.initialized) return true;
    if (disc != s.measured_disc_path || s.measured_disc_sha256.empty()) {
        std::string digest;
        if (!measured_disc_digest(disc, digest, nullptr)) digest.clear();
        s.measured_disc_path = disc;
        s.measured_disc_sha256 = digest;
    }
    const ModResolution own = s.manager.resolve(s.game_id, s.disc_sha256, s.measured_disc_sha256, false);
    if (!own.ok) return true;  // the session runs without own-view mods
    std::vector<std::string> keys = mod_runtime_netplay_view_features(own);
    if (view_only_filter) {
        keys.erase(std::remove_if(keys.begin(), keys.end(),
                                  [&](const std::string& key) {
                                      const size_t slash = key.find('/');
                                      const std::string package = key.substr(0, slash);
                                      const std::string feature = key.substr(slash + 1);
                                      const ModPackage* p = s.manager.selected_package(package);
                                      return !p || !s.manager.selected_feature(package, feature) ||
                                             !content_free(*p, feature);
                                  }),
                   keys.end());
    }
    if (keys.empty()) return true;

    // Every other feature of the installed packages is switched off for the
    // resolution; whole-package features follow their package's switch.
    ModSelections player = s.manager.selections;
    ModSelections temporary = player;
    for (const auto& entry : s.manager.packages) {
        const ModPackage* p = s.manager.selected_package(entry.first);
        if (!p) continue;
        for (const ModFeature& f : p->features) {
            if (f.legacy || std::find(keys.begin(), keys.end(), p->id + "/" + f.id) != keys.end()) continue;
            temporary[p->id].features[f.id].enabled = false;
        }
    }
    s.manager.selections = std::move(temporary);
    ModResolution view = s.manager.resolve(s.game_id, s.disc_sha256, s.measured_disc_sha256, false);
    s.manager.selections = std::move(player);

    std::string reason;
    if (netplay_commit_services().install(s, std::move(view), false, false, &reason)) {
        s.netplay_plan = true;
        for (const std::string& key : keys) {
            std::printf("tamarind: netplay keeps %s for this player's own view only\n", key.c_str());
        }
        if (error) error->clear();
        return true;
    }
    std::fprintf(stderr, "tamarind: netplay own-view mods unavailable (%s)\n", reason.c_str());
    return mod_runtime_clear_for_netplay(error);
}

int provider_commit_netplay(void*, const char* disc) {
    HostLaunchTimingScope timing(HostLaunchStage::provider_netplay_commit, host_launch_timing_ring());
    const std::filesystem::path path = disc ? std::filesystem::u8path(disc) : std::filesystem::path();
    RuntimeMods& s = state();
    std::string error;
    const bool ok = mod_runtime_netplay_content_negotiation() ? mod_runtime_commit_for_netplay(path, &error)
                                                              : mod_runtime_clear_for_netplay(&error);
    if (!ok) {
        s.last_error = error;
        return 0;
    }
    s.last_error.clear();
    timing.mark_ok();
    return 1;
}

}  // namespace TamarindV4

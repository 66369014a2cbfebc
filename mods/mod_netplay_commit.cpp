#include "mods/mod_netplay_commit.h"
#include "mods/mod_commit.h"

#include "mods/launch_timing.h"
#include "mods/mod_disc_digests.h"
#include "mods/mod_install.h"
#include "mods/mod_netplay_profiles.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_services.h"
#include "mods/mod_title_profile.h"

#include <algorithm>
#include <cstring>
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
    if (mod_title_profile()) return mod_runtime_commit_netplay(disc, error);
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
        s.local_view_plan = false;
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
    if (mod_title_profile()) return mod_runtime_commit_netplay(disc, error);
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
    s.local_view_plan = false;
    keep_offline_catalog(std::move(kept));
    return true;
}

bool mod_runtime_commit_netplay_view(const std::filesystem::path& disc, std::string* error) {
    if (mod_title_profile()) return mod_runtime_commit_netplay(disc, error);
    return commit_netplay_own_features(disc, error, false);
}

namespace {

std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// What a title commit settles on: the plan to install, the catalog the
// session runs with (none when the player's stays), the session's
// fingerprint and the options identity peers compare.
struct TitleCommit {
    ModResolution plan;
    std::unique_ptr<ModPackageManager> catalog;
    std::string session_fp;
    std::string identity;
    bool loading = false;
    std::string log;
};

// The loading plan: only the profile's loading feature may be on, as the
// host offers it in a lobby match or as the player set it otherwise.
bool title_loading_plan(const ModNetplayProfile& profile, const NetplayLobbyMatch* match,
                        const std::filesystem::path& disc, TitleCommit& out, std::string& reason) {
    RuntimeMods& s = state();
    auto catalog = std::make_unique<ModPackageManager>(title_loading_selection(s.manager, &profile));
    const std::string& package = profile.loading_package;
    const std::string& feature = profile.loading_feature;
    std::string host_options;
    if (match) {
        if (match->plan.count > 1) {
            reason = "Unsupported mod in the title netplay loading plan";
            return false;
        }
        if (match->plan.count == 1) {
            const HostModEntry& offer = match->plan.entries[0];
            const std::string list = field(offer.features, sizeof offer.features);
            std::string name;
            feat_token_split(list, name, host_options);
            if (field(offer.package, sizeof offer.package) != package || name != feature ||
                list.find(',') != std::string::npos ||
                !catalog->select_version(package, field(offer.version, sizeof offer.version), nullptr) ||
                !catalog->set_feature_enabled(package, feature, true, nullptr) ||
                !feat_csv_apply_options(*catalog, package, feature, list.c_str(), nullptr)) {
                reason = "Unsupported mod in the title netplay loading plan";
                return false;
            }
        } else {
            catalog->set_feature_enabled(package, feature, false, nullptr);
        }
    }
    out.loading = catalog->feature_enabled(package, feature);
    s.measured_disc_path = disc;
    s.measured_disc_sha256.clear();
    if (!measured_disc_digest(disc, s.measured_disc_sha256, &reason)) return false;
    if (!prepare_resources(disc, &reason, true, catalog.get())) return false;
    ModResolution plan = catalog->resolve(s.game_id, s.disc_sha256, s.measured_disc_sha256, false);
    if (!plan.ok) {
        reason = plan.errors.empty() ? "Invalid title loading plan" : plan.errors.front();
        return false;
    }
    const bool provider_only = plan.plugins.size() == 1 && plan.plugins.front().id == profile.loading_provider;
    if (out.loading ? !provider_only : !plan.plugins.empty()) {
        reason = "Title loading provider is unavailable or differs from the profile";
        return false;
    }
    if (!netplay_resources_verified(plan, &reason)) return false;
    if (match && match->plan.count == 1 && !host_options.empty()) {
        // "option~value" items joined by "+", as the host's plan lists them.
        size_t start = 0;
        while (start < host_options.size()) {
            const size_t plus = host_options.find('+', start);
            const std::string item = host_options.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            const size_t tilde = item.find('~');
            if (tilde != std::string::npos &&
                catalog->feature_option_value(package, feature, item.substr(0, tilde)) != item.substr(tilde + 1)) {
                reason = "Title loading option differs from the host's verified plan";
                return false;
            }
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
    }
    out.session_fp = plan.fingerprint;
    out.identity = plan.fingerprint;
    out.log = std::string("tamarind: title netplay loading = ") +
              (out.loading ? "resident assets" : "original disc loader") + "\n";
    out.plan = std::move(plan);
    out.catalog = std::move(catalog);
    return true;
}

// The settings, and the content when the profile lists content features.
bool title_settings_plan(const ModNetplayProfile& profile, const NetplayLobbyMatch* match,
                         const std::filesystem::path& disc, TitleCommit& out, std::string& reason) {
    ModLobbyOffers caps;
    if (match) {
        caps.active = true;
        caps.offers = match->plan;
    }
    if (match && match->plan.count > 0 && profile.settings_package.empty()) {
        reason = "Title netplay profile does not accept package mod plans";
        return false;
    }
    std::string settings_fp;
    if (!profile.content.empty()) {
        std::string content_fp;
        if (!prepare_profile_content(profile, match ? &caps : nullptr, disc, out.plan, settings_fp, content_fp,
                                     out.catalog, &reason)) {
            return false;
        }
        if (match && match->fingerprint != content_fp) {
            reason = "Title netplay settings or verified content differs from the host offer";
            return false;
        }
        out.identity = content_fp;
        if (out.catalog) {
            out.session_fp = out.plan.fingerprint;
            out.log = "tamarind: verified title netplay content " + mod_title_profile_content_identity(content_fp) + "\n";
        }
        return true;
    }
    if (!prepare_profile_settings(profile, match ? &caps : nullptr, out.plan, settings_fp, &reason)) return false;
    if (match && match->plan.count > 0 && match->fingerprint != settings_fp) {
        reason = "Title netplay settings fingerprint does not match the host offer";
        return false;
    }
    out.identity = settings_fp;
    return true;
}

}  // namespace

bool mod_runtime_commit_netplay(const std::filesystem::path& disc, std::string* error) {
    mod_runtime_clear_for_netplay(error);
    const ModNetplayProfile* profile = mod_title_profile();
    if (!profile) return true;
    RuntimeMods& s = state();
    TitleCommit title;
    std::string reason;
    const auto fail = [&](const std::string& text) {
        ModResolution failed;
        failed.errors.push_back(text);
        s.preview_plan = std::move(failed);
        mod_title_profile_set_options_identity("");
        mod_title_profile_set_loading(false);
        set_error(error, text);
        return false;
    };
    if (!s.initialized || !mod_plugin_registered(profile->simulation_plugin)) {
        return fail("Title netplay simulation plugin is not registered");
    }
    // The session's fingerprint is settled only once the plan is in.
    mod_runtime_set_session_plan_fp("");
    const NetplayLobbyMatch* match = active_match();
    const bool planned = !profile->loading_provider.empty() ? title_loading_plan(*profile, match, disc, title, reason)
                                                            : title_settings_plan(*profile, match, disc, title, reason);
    if (!planned) return fail(reason);
    const bool renderer = mod_title_profile_aspect() != 0;
    if (renderer && !profile->renderer_plugin.empty() && !mod_plugin_registered(profile->renderer_plugin)) {
        return fail("Title netplay renderer plugin is not registered");
    }
    // The identity names what the profile's options settle on: the settings
    // alone, the content with them, or the loading plan.
    const std::string identity = profile->settings_package.empty() && profile->loading_provider.empty() ? std::string()
                                                                                                        : title.identity;
    if (!mod_title_profile_set_options_identity(identity)) return fail("Title netplay settings identity is invalid");
    mod_title_profile_set_loading(title.loading);

    ModResolution plan = std::move(title.plan);
    plan.ok = true;
    const std::string& package = profile->settings_package;
    const std::string& feature = profile->settings_feature;
    plan.plugins.push_back(ModResolution::Plugin{profile->simulation_plugin, package, feature});
    if (renderer && !profile->renderer_plugin.empty()) {
        plan.plugins.push_back(ModResolution::Plugin{profile->renderer_plugin, package, feature});
    }
    if (!netplay_commit_services().install(s, std::move(plan), false, true, &reason)) return fail(reason);
    if (title.catalog) {
        keep_offline_catalog(std::move(s.manager));
        s.manager = std::move(*title.catalog);
        mod_runtime_set_session_plan_fp(title.session_fp);
        std::printf("%s", title.log.c_str());
    } else {
        mod_runtime_set_session_plan_fp("");
    }
    mod_title_profile_set_active(true);
    std::printf("tamarind: title netplay profile %s (%s)\n", profile->version.c_str(),
                profile->simulation_plugin.c_str());
    if (error) error->clear();
    return true;
}

bool commit_netplay_own_features(const std::filesystem::path& disc, std::string* error, bool view_only_filter) {
    mod_runtime_clear_for_netplay(error);
    RuntimeMods& s = state();
    s.local_view_plan = false;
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
        s.local_view_plan = true;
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
    // Whichever way the session commits, it runs the disc the game accepts.
    if (!mod_runtime_required_disc_matches(path, &error)) {
        s.last_error = error;
        return 0;
    }
    const bool ok = mod_title_profile()                       ? mod_runtime_commit_netplay(path, &error)
                    : mod_runtime_netplay_content_negotiation() ? mod_runtime_commit_for_netplay(path, &error)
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

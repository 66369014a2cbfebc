#include "mods/mod_netplay_profiles.h"

#include "mods/mod_disc_digests.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "mods/mod_title_profile.h"

#include <cstring>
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
    const ModNetplayProfile* profile = mod_title_profile();
    ModPackageManager catalog(fs::path{});
    if (profile && !profile->loading_feature.empty()) {
        // The loading plan is measured on the disc it loads, every time.
        s.measured_disc_path = disc;
        s.measured_disc_sha256.clear();
        if (!measured_disc_digest(disc, s.measured_disc_sha256, error)) return {};
        catalog = title_loading_selection(s.manager, profile);
        if (!prepare_resources(disc, error, true, &catalog)) return {};
    } else {
        if (!disc.empty() && (disc != s.measured_disc_path || s.measured_disc_sha256.empty())) {
            std::string digest;
            if (!measured_disc_digest(disc, digest, error)) return {};
            s.measured_disc_path = disc;
            s.measured_disc_sha256 = digest;
        }
        catalog = s.manager;
    }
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

namespace TamarindV4 {

namespace {

bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

std::string field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

bool ModNetplayProfile::is_content_feature(const std::string& package, const std::string& feature) const {
    for (const Feature& f : content) {
        if (f.package == package && f.feature == feature) return true;
    }
    return false;
}

bool prepare_profile_settings(const ModNetplayProfile& profile, const ModLobbyOffers* caps, ModResolution& resolution,
                              std::string& fingerprint, std::string* error) {
    RuntimeMods& s = state();
    if (!s.initialized) return fail(error, "Title netplay settings catalog is not initialized");
    fingerprint.clear();
    if (profile.settings_package.empty()) return true;
    const std::string& package_id = profile.settings_package;
    const std::string& feature_id = profile.settings_feature;
    const ModPackage* p = s.manager.selected_package(package_id);
    if (!p || !find_feature(*p, feature_id)) return fail(error, "Title netplay settings feature is not installed");

    ModPackageManager copy = s.manager;
    std::string message;
    if (!copy.set_feature_enabled(package_id, feature_id, true, &message)) return fail(error, message);
    const int offers = caps && caps->active ? caps->offers.count : 0;
    if (offers == 0) {
        for (const ModOption& o : p->options) {
            if (o.feature != feature_id) continue;
            if (!copy.set_feature_option(package_id, feature_id, o.id,
                                         s.manager.feature_option_value(package_id, feature_id, o.id), &message)) {
                return fail(error, message);
            }
        }
    } else if (offers == 1) {
        const HostModEntry& offer = caps->offers.entries[0];
        if (field(offer.package, sizeof offer.package) != package_id ||
            field(offer.version, sizeof offer.version) != p->version) {
            return fail(error, "Title netplay profile accepts only its declared settings package");
        }
        const std::string list = field(offer.features, sizeof offer.features);
        std::string name, options;
        feat_token_split(list, name, options);
        if (list.find(',') != std::string::npos || name != feature_id) {
            return fail(error, "Title netplay profile accepts only its declared settings feature");
        }
        for (const ModOption& o : p->options) {
            if (o.feature != feature_id) continue;
            if (!copy.set_feature_option(package_id, feature_id, o.id, o.default_value, &message)) {
                return fail(error, message);
            }
        }
        if (!feat_csv_apply_options(copy, package_id, feature_id, list.c_str(), error)) return false;
    } else {
        return fail(error, "Title netplay profile accepts only its declared settings package");
    }

    ModSelection entry;
    entry.enabled = false;
    entry.version = p->version;
    ModFeatureSelection& feature = entry.features[feature_id];
    feature.enabled = true;
    for (const ModOption& o : p->options) {
        if (o.feature == feature_id) feature.values[o.id] = copy.feature_option_value(package_id, feature_id, o.id);
    }
    resolution.selections[package_id] = entry;
    // The values map is ordered by option id, as the text wants them.
    std::string text = "psx-trusted-settings-v1\n" + package_id + "\n" + p->version + "\n" + feature_id + "\n";
    for (const auto& [id, value] : feature.values) text += id + "=" + value + "\n";
    fingerprint = sha256_text(text);
    return true;
}

bool prepare_profile_content(const ModNetplayProfile& profile, const ModLobbyOffers* caps, const fs::path& disc,
                             ModResolution& resolution, std::string& settings_fp, std::string& content_fp,
                             std::unique_ptr<ModPackageManager>& catalog_out, std::string* error) {
    ModLobbyOffers settings, content;
    const bool offered = caps && caps->active;
    if (offered) {
        const int count = caps->offers.count;
        if (count < 1 || count > 12) return fail(error, "Title netplay settings offer is missing or invalid");
        settings.active = content.active = true;
        for (int i = 0; i < count; ++i) {
            const HostModEntry& offer = caps->offers.entries[i];
            const std::string id = field(offer.package, sizeof offer.package);
            if (id == profile.settings_package) {
                if (settings.offers.count) return fail(error, "Title netplay offer repeats its settings package");
                settings.offers.entries[settings.offers.count++] = offer;
                continue;
            }
            for (int j = 0; j < content.offers.count; ++j) {
                const HostModEntry& seen = content.offers.entries[j];
                if (field(seen.package, sizeof seen.package) == id) {
                    return fail(error, "Title netplay offer repeats content package " + id);
                }
            }
            const std::string list = field(offer.features, sizeof offer.features);
            if (field(offer.version, sizeof offer.version).empty() || list.empty()) {
                return fail(error, "Title netplay content requires a version and declared features");
            }
            size_t start = 0;
            while (start <= list.size()) {
                const size_t comma = list.find(',', start);
                const std::string token = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                std::string name, options;
                feat_token_split(token, name, options);
                if (!profile.is_content_feature(id, name)) {
                    return fail(error, id + "/" + name + ": feature is not declared for this title's netplay");
                }
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            content.offers.entries[content.offers.count++] = offer;
        }
        if (!settings.offers.count) return fail(error, "Title netplay settings offer is missing");
    }
    if (!prepare_profile_settings(profile, offered ? &settings : nullptr, resolution, settings_fp, error)) return false;
    content_fp = settings_fp;

    RuntimeMods& s = state();
    const ModPackageManager& source = s.offline_manager_before_netplay ? *s.offline_manager_before_netplay : s.manager;
    if (offered && content.offers.count == 0) return true;
    if (!offered) {
        bool any = false;
        for (const ModNetplayProfile::Feature& f : profile.content) any = any || source.feature_enabled(f.package, f.feature);
        if (!any) return true;
    }
    auto copy = std::make_unique<ModPackageManager>(source);
    if (offered && !apply_host_mod_plan(*copy, content.offers, error)) return false;
    std::string message;
    // Every installed package, not only those with a selection entry: a
    // feature on by default has none, and must go too.
    for (const auto& [id, versions] : source.packages) {
        const ModPackage* p = copy->selected_package(id);
        if (!p) continue;
        const std::vector<ModFeature> features = p->features;
        for (const ModFeature& f : features) {
            if (!copy->feature_enabled(id, f.id) || profile.is_content_feature(id, f.id)) continue;
            const bool ok = f.legacy ? copy->set_enabled(id, false, &message)
                                     : copy->set_feature_enabled(id, f.id, false, &message);
            if (!ok) return fail(error, message);
        }
    }
    for (const ModResolution::ImplicitFeature& f : copy->implicit_features()) {
        if (!profile.is_content_feature(f.package, f.feature)) {
            return fail(error, f.package + "/" + f.feature + ": title netplay content depends on an undeclared feature");
        }
    }
    if (!prepare_resources(disc, error, true, copy.get())) return false;
    ModResolution plan = copy->resolve(s.game_id, s.disc_sha256, s.measured_disc_sha256, false);
    if (!plan.ok) return fail(error, plan.errors.empty() ? "Invalid title netplay content" : plan.errors.front());
    if (!netplay_resources_verified(plan, error)) return false;
    content_fp = sha256_text("psx-trusted-profile-content-v1\n" + settings_fp + "\n" + plan.fingerprint);
    if (const auto it = resolution.selections.find(profile.settings_package); it != resolution.selections.end()) {
        plan.selections[profile.settings_package] = std::move(it->second);
    }
    resolution = std::move(plan);
    catalog_out = std::move(copy);
    return true;
}

ModPackageManager title_loading_selection(const ModPackageManager& catalog, const ModNetplayProfile* profile) {
    ModPackageManager copy = catalog;
    // Every installed package: features on by default have no selection entry.
    for (const auto& [id, versions] : catalog.packages) {
        const ModPackage* p = catalog.selected_package(id);
        if (!p) continue;
        const bool loading_package = profile && !profile->loading_feature.empty() && id == profile->loading_package;
        if (!loading_package) copy.set_enabled(id, false, nullptr);
        for (const ModFeature& f : p->features) {
            if (!profile || !profile->is_loading_feature(id, f.id)) copy.set_feature_enabled(id, f.id, false, nullptr);
        }
    }
    return copy;
}

bool mod_runtime_netplay_settings_fingerprint(const ModLobbyOffers& caps, std::string& fingerprint,
                                              std::string* error) {
    fingerprint.clear();
    const ModNetplayProfile* profile = mod_title_profile();
    if (!profile || profile->settings_package.empty() || !caps.active || caps.offers.count != 1) {
        return fail(error, "Title netplay settings offer is missing");
    }
    ModResolution scratch;
    return prepare_profile_settings(*profile, &caps, scratch, fingerprint, error);
}

bool mod_runtime_netplay_profile_content_fingerprint(const ModLobbyOffers& caps, const fs::path& disc,
                                                     std::string& fingerprint, std::string* error) {
    const ModNetplayProfile* profile = mod_title_profile();
    if (!profile || profile->content.empty() || !caps.active) return false;
    ModResolution scratch;
    std::string settings;
    std::unique_ptr<ModPackageManager> catalog;
    return prepare_profile_content(*profile, &caps, disc, scratch, settings, fingerprint, catalog, error);
}

}  // namespace TamarindV4

// What peers of a netplay session compare of their mods: the features each
// peer may choose for itself (their plugins only touch its own view, input or
// host output), and the portable plan fingerprint, the digest of what this
// machine would resolve, checked against the one the session announced.
// Every catalog change happens on a copy; only the portable fingerprint
// records the disc it measured.
#pragma once

#include "mods/mod_netplay_plans.h"
#include "mods/mod_packages.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace TamarindV4 {

// A title netplay profile as a mod registers it for the game: the settings
// package and feature (both or neither), the loading feature (package,
// feature and provider plugin, all or none) and the content features, which
// only come with a settings package.
struct ModNetplayProfile {
    struct Feature {
        std::string package;
        std::string feature;
    };
    std::string simulation_plugin;
    std::string version;
    std::string renderer_plugin;
    std::string settings_package;
    std::string settings_feature;
    std::string loading_package;
    std::string loading_feature;
    std::string loading_provider;
    std::vector<Feature> content;

    bool is_loading_feature(const std::string& package, const std::string& feature) const {
        return !loading_feature.empty() && package == loading_package && feature == loading_feature;
    }
    bool is_content_feature(const std::string& package, const std::string& feature) const;
};

// The lobby match as these checks read it: whether it is active and the
// host's package offers.
struct ModLobbyOffers {
    bool active = false;
    HostModPlan offers;
};

// The profile's settings package selected as the session will run it (the
// player's values without a lobby match, the manifest defaults with the one
// offer's assignments in a match), stored in resolution's selection map, and
// its fingerprint. The player's catalog is never changed.
bool prepare_profile_settings(const ModNetplayProfile& profile, const ModLobbyOffers* caps, ModResolution& resolution,
                              std::string& fingerprint, std::string* error);
// The profile's settings and the content packages of the session: offered
// by the host in an active match (each package once, only declared content
// features), else the player's own content features. The content plan is
// resolved on a copy of the catalog with every other feature switched off
// and becomes `resolution` (holding the settings package's entry), the copy
// goes to catalog_out, and content_fingerprint covers both. Without content
// the settings alone make the profile (content fingerprint = settings').
bool prepare_profile_content(const ModNetplayProfile& profile, const ModLobbyOffers* caps,
                             const std::filesystem::path& disc, ModResolution& resolution,
                             std::string& settings_fingerprint, std::string& content_fingerprint,
                             std::unique_ptr<ModPackageManager>& catalog_out, std::string* error);
// A copy of the catalog with everything but the profile's loading feature
// switched off (everything, without a profile).
ModPackageManager title_loading_selection(const ModPackageManager& catalog, const ModNetplayProfile* profile);

// The settings fingerprint of the registered profile for a match offering
// exactly its settings package; "Title netplay settings offer is missing"
// otherwise.
bool mod_runtime_netplay_settings_fingerprint(const ModLobbyOffers& caps, std::string& fingerprint,
                                              std::string* error);
// The content fingerprint of the registered profile for an active match;
// false without a word when there is no profile with content features or no
// active match.
bool mod_runtime_netplay_profile_content_fingerprint(const ModLobbyOffers& caps,
                                                     const std::filesystem::path& disc, std::string& fingerprint,
                                                     std::string* error);

// "package/feature" keys, ascending, of the plan's features whose every
// plugin has a netplay class and that own no write, overlay or derived disc.
std::vector<std::string> mod_runtime_netplay_view_features(const ModResolution& plan);

// The fingerprint of the plan this machine resolves for the disc; empty when
// the runtime is not initialised, the disc cannot be measured or the plan
// does not resolve with verified resources. The second form uses the disc
// last measured and gives no reason.
std::string mod_runtime_plan_fingerprint_portable(const std::filesystem::path& disc, std::string* error);
std::string mod_runtime_plan_fingerprint_portable();

// True when no session fingerprint is set or this machine's portable
// fingerprint equals it; else false with "this machine resolves the
// session's mods differently from the host" and, when this machine resolves
// a plan, the first 16 digits of both.
bool mod_runtime_verify_session_plan_fp(std::string* error);

}  // namespace TamarindV4

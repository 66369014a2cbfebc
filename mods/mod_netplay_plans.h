// What netplay asks of mod plans: applying the host's plan to the local
// catalog, the feature list text that carries a host's features and option
// values, whether every resource of a plan is verified (netplay and isolated
// savestates need it), clearing all mods for a session without mods, and the
// questions about the plan in effect.
#pragma once

#include "mods/mod_packages.h"

#include <string>

namespace TamarindV4 {

// The host's mods as the lobby describes them: package id, version and
// feature list, each NUL-terminated in its field; an entry whose package id
// is empty is ignored.
struct HostModEntry {
    char package[96];
    char version[96];
    char features[392];
};
struct HostModPlan {
    int count = 0;  // entries beyond 12 are not read
    HostModEntry entries[12] = {};
};

// Selects the host's versions, then switches features (never host-only
// ones) and sets option values until the catalog matches the host's plan.
// May leave the catalog partly changed when it fails.
bool apply_host_mod_plan(ModPackageManager& catalog, const HostModPlan& host, std::string* error);
// A feature list wants a feature when it is empty or one of its
// ","-separated tokens is named after it ("name" or "name=options").
bool feat_csv_wants(const char* list, const std::string& feature);
// Sets the options of the first token of the feature that carries any:
// "+"-separated "option~value" items.
bool feat_csv_apply_options(ModPackageManager& catalog, const std::string& package, const std::string& feature,
                            const char* list, std::string* error);
// Cuts a token at its first "=": the name before, the option list after.
void feat_token_split(const std::string& token, std::string& name, std::string& options);

// True when every plan resource has its content and a 64-character SHA-256;
// else false with "<package>/<feature>: netplay requires a verified size and
// SHA-256 for resource <id>" for the first that has not.
bool netplay_resources_verified(const ModResolution& plan, std::string* error);

// Leaves an empty committed plan: nothing active, savestates shared.
bool mod_runtime_clear_for_netplay(std::string* error);

void mod_runtime_set_netplay_lobby_view(bool on);
bool mod_runtime_netplay_lobby_view();
void mod_runtime_set_netplay_content_negotiation(bool on);
bool mod_runtime_netplay_content_negotiation();

bool mod_runtime_feature_host_only(const std::string& package, const std::string& feature);
// The plan in effect is a local-view plan that is ok and has a plugin (one
// with netplay input, for the second).
bool mod_runtime_netplay_view_active();
bool mod_runtime_netplay_input_active();
// The own-features commit's test of a "package/feature" key: false only for
// a selected package's host-only feature.
bool netplay_feature_key_shared(const std::string& key);
// Whether the runtime catalog has the netplay profile's content feature on.
bool netplay_profile_content_enabled(const char* package, const char* feature);

bool package_has_enabled_feature(const ModPackage& package);
bool package_in_use(const ModPackage& package);

// package 0x1F feature 0x1F option: where live option values are kept.
std::string live_option_key(const char* package, const char* feature, const char* option);

}  // namespace TamarindV4

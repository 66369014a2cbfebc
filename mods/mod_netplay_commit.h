// Which mods a netplay session about to start commits: the player's own plan
// with its portable fingerprint (direct LAN sessions), the host's plan (lobby
// sessions), or only the player's own view features (no content
// negotiation, or a host without mods). The player's own catalog is kept
// while the session runs with an adjusted one. Nothing here locks: a netplay
// commit must not overlap another commit or a running game.
#pragma once

#include "mods/mod_netplay_plans.h"
#include "mods/mod_runtime_state.h"

#include <filesystem>
#include <string>

namespace TamarindV4 {

// The lobby match as the netplay commits read it: whether it is active, the
// host's plan fingerprint and the mods of the host's plan.
struct NetplayLobbyMatch {
    bool active = false;
    std::string fingerprint;
    HostModPlan plan;
};

// What the commits call: the selection commit, the portable fingerprint,
// plan installation and the lobby match (null: no lobby client, the case in
// this build). Tests put fakes in; the defaults are the runtime's own.
struct NetplayCommitServices {
    bool (*commit)(const std::filesystem::path& disc, std::string& reason, int save_selection);
    std::string (*portable_fingerprint)(const std::filesystem::path& disc, std::string* error);
    bool (*install)(RuntimeMods& runtime, ModResolution plan, bool save_selection, bool netplay_verify,
                    std::string* error);
    const NetplayLobbyMatch* (*lobby_match)();
};
NetplayCommitServices& netplay_commit_services();
void netplay_commit_services_reset();

// All true on success; otherwise false with the reason in *error (when
// given). After a failed direct or lobby commit the catalog and the session
// plan fingerprint are as before the call.
bool mod_runtime_commit_for_direct_netplay(const std::filesystem::path& disc, std::string* error);
bool mod_runtime_commit_for_netplay(const std::filesystem::path& disc, std::string* error);
bool mod_runtime_commit_netplay_view(const std::filesystem::path& disc, std::string* error);
// Sessions with a title netplay profile; no mod registers one in this build,
// so this clears the runtime for a vanilla session.
bool mod_runtime_commit_netplay(const std::filesystem::path& disc, std::string* error);
// The player's own view features only, from a vanilla start; an own-view
// plan that cannot be installed is logged and the session runs vanilla.
bool commit_netplay_own_features(const std::filesystem::path& disc, std::string* error, bool view_only_filter);

// Provider slot 24 for the launcher's netplay pages: 1 on success, else 0
// with the reason as the runtime's last error.
int provider_commit_netplay(void* user, const char* disc);

}  // namespace TamarindV4

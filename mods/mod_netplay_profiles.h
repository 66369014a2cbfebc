// What peers of a netplay session compare of their mods: the features each
// peer may choose for itself (their plugins only touch its own view, input or
// host output), and the portable plan fingerprint, the digest of what this
// machine would resolve, checked against the one the session announced.
// Every catalog change happens on a copy; only the portable fingerprint
// records the disc it measured.
#pragma once

#include "mods/mod_packages.h"

#include <filesystem>
#include <string>
#include <vector>

namespace TamarindV4 {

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

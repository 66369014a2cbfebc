// The required host profile of a netplay session: before the session may
// start, the local host proves it runs a qualified simulation (canonical
// floating point, no simulation-testing overrides, the built-in BIOS
// translation, interpreted overlays) and offers the title's profiles that
// apply to it; after the admit barrier the peers must have settled on one
// before any guest code ran.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/bios/psx_bios.h"
#include "state/netplay_config.h"
#include "state/netplay_profiles.h"
#include "state/netplay_title_profile.h"

// The session calls the installer and the settlement check make; the
// netplay services of this build by default.
struct PsxRequiredProfileSession {
    int (*host_profile_register)(const PsxHostCaps* caps, const PsxHostProfileCatalog* catalog);
    int (*direct_loopback_scope)(const PsxNetplayConfig* config);
    int (*host_profile_failed)();
    int (*host_profile_ready)();
    int (*host_profile_selection)(PsxHostMatch* out);
    int (*is_spectator)();
    int (*initial_settlement)(uint64_t* cycles, uint32_t* tick);
};
// Null restores the defaults.
void psx_required_profile_set_session(const PsxRequiredProfileSession* session);

bool psx_install_required_host_profile(PsxNetplayConfig& config, uint32_t available_backends,
                                       const PsxBiosBackend* builtin_backend, int renderer,
                                       int texture_banks_supported, std::string& error);
bool psx_log_required_host_profile_settled(uint64_t cycles, uint32_t sim_tick, std::string& reason);

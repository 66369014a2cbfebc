// Installing the local host profile before a netplay session starts, and
// checking that the peers settled on one before the guest ran.
#include "state/netplay_required_profile.h"

#include <cstdio>

#include "codegen/codegen_services.h"
#include "codegen/compile_status.h"
#include "config/build_identity.h"
#include "runtime/core/switches.h"
#include "runtime/disc/digest.h"
#include "state/netplay_services.h"

namespace {

int default_spectator() { return psx_netplay_is_spectator(); }
int default_failed() { return psx_netplay_host_profile_failed(); }
int default_ready() { return psx_netplay_host_profile_ready(); }

const PsxRequiredProfileSession kDefaultSession = {
    psx_netplay_host_profile_register, psx_netplay_direct_loopback_scope, default_failed, default_ready,
    psx_netplay_host_profile_selection, default_spectator, psx_netplay_host_profile_initial_settlement,
};
PsxRequiredProfileSession s_session = kDefaultSession;

// Set, even to the empty text, each of these makes the simulation
// unqualified for a shared session.
const PsxSwitchId kOverrides[] = {
    PSX_SW_FORCE_INTERP,          PSX_SW_LOAD_DELAY,          PSX_SW_MMIO_WAIT,
    PSX_SW_POLL_PROOF,            PSX_SW_IDLE_SKIP,           PSX_SW_SHELLWIN_INTERP,
    PSX_SW_KERNEL_BLESS,          PSX_SW_KERNEL_PATCH_RANGES, PSX_SW_QUILL_CARD_EVCB_PROTECT,
    PSX_SW_EVENT_STEP_CONSERVATIVE, PSX_SW_RB_CD_BISECT,      PSX_SW_ND_SIB_OT_BATCH,
    PSX_SW_ND_SIB_OT_AVSZ,        PSX_SW_ND_SIB_OT_BIAS,      PSX_SW_ND_SIB_OT_IDX,
    PSX_SW_FIBER_STACK_KB,        PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH,
};
static_assert(sizeof kOverrides / sizeof kOverrides[0] == 17);

bool any_override() {
    for (PsxSwitchId id : kOverrides) {
        if (psx_switch(id)) return true;
    }
    return false;
}

std::string hex(const uint8_t digest[32]) {
    char text[65];
    psx_digest_hex(digest, 32, text);
    return text;
}

}  // namespace

void psx_required_profile_set_session(const PsxRequiredProfileSession* session) {
    s_session = session ? *session : kDefaultSession;
}

bool psx_install_required_host_profile(PsxNetplayConfig& config, uint32_t available_backends,
                                       const PsxBiosBackend* builtin_backend, int renderer,
                                       int texture_banks_supported, std::string& error) {
    error.clear();
    if (!config.enabled && !config.host_profile_required) return true;
    config.host_profile_required = 1;
    s_session.host_profile_register(nullptr, nullptr);
    auto refuse = [&](const char* text) {
        if (code_provider_session_interpreted_sealed()) code_provider_session_end_interpreted();
        error = text;
        return false;
    };
    const PSXModNetplayHostProfilesFn catalog_fn = psx_mod_netplay_host_profiles();
    if (!catalog_fn) return refuse("This title has no qualified host simulation catalog.");
    if (any_override()) return refuse("Simulation testing overrides are not qualified for netplay host profiles.");
    if (!psx_host_fp_environment_is_default()) return refuse("The host floating-point environment is not canonical.");
    PsxHostCpu cpu;
    psx_host_cpu_detect_sdl3(&cpu);
    const uint32_t contract = static_cast<uint32_t>(psx_host_fp_environment_contract());
    if (cpu.arch == 0 || contract != (cpu.arch == 2 ? 2u : 1u)) {
        return refuse("This host floating-point and CPU contract is not supported.");
    }
    const uint32_t backend = static_cast<uint32_t>(psx_host_compiled_backend());
    if (backend == 0 || (backend & available_backends) != backend) {
        return refuse("The simulation backend has not initialized.");
    }
    if (!builtin_backend || !builtin_backend->image) {
        return refuse("Native BIOS modules are not qualified for this host profile.");
    }
    autocompile_shutdown();
    if (!code_provider_session_seal_interpreted() || !code_provider_session_interpreted_sealed()) {
        return refuse("The interpreted overlay session could not be sealed before gameplay.");
    }
    uint8_t exe[32];
    if (!psx_running_executable_sha256(exe)) return refuse("The running executable could not be identified safely.");
    PsxHostCaps caps;
    if (!psx_host_caps_init(&caps, &cpu, static_cast<int>(backend), static_cast<int>(backend), exe)) {
        return refuse("Host simulation capabilities are invalid.");
    }
    const uint32_t loopback = static_cast<uint32_t>(s_session.direct_loopback_scope(&config));
    PsxHostProfileQuery query{};
    query.cpu = cpu;
    query.compiled_backend = backend;
    query.backend = backend;
    query.fp_contract = contract;
    query.qualified_a = 1;
    query.qualified_b = 1;
    query.loopback_scope = loopback;
    query.executable_sha256 = exe;
    query.text = "";
    query.bios_name = builtin_backend->image->image_id;
    query.bios_word_sum = builtin_backend->image->image_wordsum;
    query.slots = config.slots;
    query.requested_slots = config.requested_slots;
    query.seat_mask = config.seat_mask;
    query.mode = config.mode;
    query.loading = static_cast<uint32_t>(psx_mod_netplay_loading());
    query.renderer = renderer;
    query.texture_banks_supported = texture_banks_supported;
    query.aspect = psx_mod_netplay_aspect();
    query.spectator = config.spectator ? 1 : 0;
    PsxHostProfileCatalog catalog{};
    if (!catalog_fn(&query, &catalog) || !catalog.profiles || catalog.count < 1 || catalog.count > 8) {
        return refuse("No qualified simulation profile is available for this host.");
    }
    for (uint32_t i = 0; i < catalog.count; ++i) {
        const PsxHostProfile& p = catalog.profiles[i];
        if (config.spectator && !(p.flags & PSX_HOST_PROFILE_OBSERVERS)) continue;
        if (!(p.flags & PSX_HOST_PROFILE_NO_FEATURES) && !cpu.features_known) continue;
        if ((p.flags & PSX_HOST_PROFILE_DIRECT_LOOPBACK) && loopback == 0) continue;
        psx_host_caps_offer(&caps, &p, backend);
    }
    if (caps.offer_count == 0 || !psx_host_caps_validate(&caps, &catalog)) {
        return refuse("No qualified simulation profile matches this CPU, backend and session route.");
    }
    if (!s_session.host_profile_register(&caps, &catalog)) {
        return refuse("Host simulation policy could not be installed before transport.");
    }
    std::fprintf(stderr,
                 "tamarind: actual-image-sha256=%s cpu-arch=%u features=%llx backend=%u fp=%u overlays=interpreted "
                 "offers=%u features-known=%u compiled-backends=%u available-backends=%u\n",
                 hex(exe).c_str(), cpu.arch, static_cast<unsigned long long>(cpu.features), backend, contract,
                 caps.offer_count, cpu.features_known, backend, backend);
    for (uint32_t k = 0; k < caps.offer_count; ++k) {
        const PsxHostOffer& o = caps.offers[k];
        std::fprintf(stderr, "tamarind: host offer profile=%.32s revision=%u backend=%u qualification_sha256=%s\n",
                     o.name, o.revision, o.backend, hex(o.qualification).c_str());
    }
    return true;
}

bool psx_log_required_host_profile_settled(uint64_t cycles, uint32_t sim_tick, std::string& reason) {
    reason.clear();
    PsxHostMatch match{};
    if (s_session.host_profile_failed() || !s_session.host_profile_ready() ||
        !s_session.host_profile_selection(&match)) {
        reason = "The host simulation agreement did not settle before gameplay.";
        return false;
    }
    uint32_t tick = 0;
    if (s_session.is_spectator()) {
        uint64_t settled_cycles = 1;
        if (!s_session.initial_settlement(&settled_cycles, &tick) || settled_cycles != 0) {
            reason = "The observer did not settle its host profile before local guest execution.";
            return false;
        }
    } else if (cycles != 0 || sim_tick != 0) {
        reason = "The host simulation agreement was reached after guest execution.";
        return false;
    }
    std::fprintf(stderr,
                 "tamarind: host profile settled profile=%.32s revision=%u selected_sha256=%s cycles=%llu sim_tick=%u "
                 "before-enter-guest=1\n",
                 match.name, match.revision, hex(match.selected_sha256).c_str(), 0ull, tick);
    return true;
}

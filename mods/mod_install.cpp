#include "mods/mod_install.h"

#include "mods/launch_timing.h"
#include "mods/mod_derived_disc.h"
#include "mods/mod_disc_digests.h"
#include "mods/mod_disc_view.h"
#include "mods/mod_guest_hooks.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_netplay_profiles.h"
#include "mods/mod_pack_checks.h"
#include "mods/mod_plugin_services.h"
#include "runtime/dynamic/mod_code.h"

#include <cstdio>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

constexpr uint64_t kRawSector = 2352;
constexpr uint64_t kUserSector = 2048;

uint64_t sector_unit(ModPatchTarget target) { return target == kModTargetDiscRaw ? kRawSector : kUserSector; }

std::string joined_errors(const ModResolution& plan) {
    std::string out;
    for (const std::string& e : plan.errors) {
        if (!out.empty()) out += "\n";
        out += e;
    }
    return out;
}

bool texture_packs_ready(RuntimeMods& s, const ModResolution& plan) {
    for (const ModResolution::Plugin& plugin : plan.plugins) {
        if (plugin.id != "psx.hd-textures") continue;
        for (const auto& package : plan.packages) {
            if (!package || package->id != plugin.package) continue;
            if (!texture_install_check(*package, plugin.feature, s.last_error, true)) return false;
            break;
        }
    }
    return true;
}

bool overlays_match_stock(RuntimeMods& s, const ModResolution& plan) {
    HostLaunchTimingScope scope(HostLaunchStage::overlay_verify, host_launch_timing_ring());
    for (const ModResolution::Overlay& o : plan.overlays) {
        if (o.expected_sha256.empty()) continue;
        std::string digest;
        if (!sha256_disc_range(s.measured_disc_path, o.target, o.offset, o.payload.size(), digest, &s.last_error)) {
            return false;
        }
        if (digest != o.expected_sha256) {
            s.last_error = o.package + "/" + o.feature + ": stock overlay range checksum failed";
            return false;
        }
    }
    scope.mark_ok();
    return true;
}

}  // namespace

void build_disc_indexes(RuntimeMods& s) {
    HostLaunchTimingScope scope(HostLaunchStage::build_disc_index, host_launch_timing_ring());
    s.raw_write_sectors.clear();
    s.user_write_sectors.clear();
    s.raw_overlay_sectors.clear();
    s.user_overlay_sectors.clear();
    for (size_t i = 0; i < s.plan.writes.size(); ++i) {
        const ModResolution::Write& w = s.plan.writes[i];
        // The manifest reader refuses a disc write that crosses a sector, so
        // the sector of its first byte is the only one it touches.
        if (w.target == kModTargetDiscRaw) {
            s.raw_write_sectors[static_cast<uint32_t>(w.address / kRawSector)].push_back(i);
        } else if (w.target == kModTargetDiscUser) {
            s.user_write_sectors[static_cast<uint32_t>(w.address / kUserSector)].push_back(i);
        }
    }
    for (size_t i = 0; i < s.plan.overlays.size(); ++i) {
        const ModResolution::Overlay& o = s.plan.overlays[i];
        if (o.payload.empty()) continue;
        const uint64_t unit = sector_unit(o.target);
        RuntimeMods::SectorIndex& index = o.target == kModTargetDiscRaw ? s.raw_overlay_sectors : s.user_overlay_sectors;
        const uint64_t last = (o.offset + o.payload.size() - 1) / unit;
        for (uint64_t sector = o.offset / unit; sector <= last; ++sector) {
            index[static_cast<uint32_t>(sector)].push_back(i);
        }
    }
    scope.mark_ok();
}

bool install_plan(RuntimeMods& s, ModResolution plan, bool save_selection, bool netplay_verify, std::string* error) {
    auto fail = [&]() {
        if (error) *error = s.last_error;
        return false;
    };
    s.preview_plan = plan;
    for (const ModResolution::ImplicitFeature& f : plan.implicit_features) {
        std::printf("tamarind: mod feature %s/%s activated implicitly (required by %s/%s)\n", f.package.c_str(),
                    f.feature.c_str(), f.required_by_package.c_str(), f.required_by_feature.c_str());
    }
    std::fflush(stdout);
    if (!plan.ok) {
        s.last_error = joined_errors(plan);
        return fail();
    }
    if (!texture_packs_ready(s, plan)) return fail();
    if (netplay_verify &&
        (!netplay_resources_verified(plan, &s.last_error) || !mod_runtime_verify_session_plan_fp(&s.last_error))) {
        return fail();
    }
    if (!overlays_match_stock(s, plan)) return fail();
    fs::path derived;
    {
        HostLaunchTimingScope scope(HostLaunchStage::derived_disc, host_launch_timing_ring());
        if (!materialize_derived_disc(s, plan, derived, &s.last_error)) return fail();
        scope.mark_ok();
    }
    if (!preparation_continues(1.0f, "Content ready", &s.last_error)) return fail();
    if (save_selection) {
        HostLaunchTimingScope scope(HostLaunchStage::save_state, host_launch_timing_ring());
        if (!s.manager.save_state(&s.last_error)) return fail();
        scope.mark_ok();
    }

    // From here on nothing fails: the previous plan goes.
    psx_mod_set_disc_request_provider(nullptr);
    clear_function_entry_hooks();
    s.clear_disc_additions();
    s.plan = std::move(plan);
    s.committed = true;
    reset_live_option_overrides();
    psx_mod_clear_function_replacements();
    build_disc_indexes(s);
    s.effective_disc_path = derived.empty() ? s.measured_disc_path : derived;
    s.applied = false;
    s.disc_guard_failed = false;
    s.last_error.clear();
    return true;
}

}  // namespace TamarindV4

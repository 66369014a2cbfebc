#include "mods/mod_commit.h"

#include "mods/launch_timing.h"
#include "mods/mod_disc_digests.h"
#include "mods/mod_install.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {
ModRequiredDiscCheck s_required_disc_check = nullptr;
}

void mod_runtime_set_required_disc_check(ModRequiredDiscCheck check) { s_required_disc_check = check; }

bool mod_runtime_required_disc_matches(const fs::path& disc, std::string* reason) {
    return !s_required_disc_check || s_required_disc_check(disc, reason);
}

ModProgressScope::ModProgressScope(const ModProgress* progress) : saved_(active_prepare_progress) {
    active_prepare_progress = progress;
}

ModProgressScope::~ModProgressScope() { active_prepare_progress = saved_; }

bool mod_runtime_commit(const fs::path& disc, std::string& reason, int save_selection) {
    HostLaunchTimingScope scope(HostLaunchStage::commit, host_launch_timing_ring());
    if (!mod_runtime_required_disc_matches(disc, &reason)) return false;
    RuntimeMods& s = state();
    s.local_view_plan = false;
    if (!s.initialized) {
        scope.mark_ok();
        return true;
    }
    if (!preparation_continues(-1.0f, "Checking selected content", &reason)) return false;
    // A launcher commit repeated for the same disc keeps its measurement.
    if (!(save_selection && disc == s.measured_disc_path)) {
        std::string digest;
        if (!measured_disc_digest(disc, digest, nullptr)) digest.clear();
        s.measured_disc_path = disc;
        s.measured_disc_sha256 = digest;
    }
    if (!prepare_resources(disc, &reason, true, nullptr)) return false;
    ModResolution plan;
    {
        HostLaunchTimingScope resolving(HostLaunchStage::resolve, host_launch_timing_ring());
        plan = s.manager.resolve(s.game_id, s.disc_sha256, s.measured_disc_sha256, false);
        if (plan.ok) resolving.mark_ok();
    }
    const bool save = save_selection != 0;
    if (!install_plan(s, std::move(plan), save, !save, &reason)) return false;
    scope.mark_ok();
    return true;
}

bool mod_runtime_prepare_for_launcher(const fs::path& disc, std::string* error, const ModProgress& progress) {
    ModProgressScope scope(&progress);
    std::string reason;
    const bool ok = mod_runtime_commit(disc, reason, 1);
    if (error) *error = reason;
    return ok;
}

}  // namespace TamarindV4

// Smallest working form of the mod runtime services the start-up calls: no
// mod is ever selected. The plugin audit is
// the plugin registry's (mods/mod_plugin_registry.cpp).
#include "mods/mod_services.h"

#include "mods/mod_hooks.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_scope.h"
#include "runtime/core/mod_arena.h"

#include <system_error>

namespace TamarindV4 {

// Records what the session is for; no catalog is scanned, so the runtime
// stays uninitialised and every plan operation has nothing to do. The
// catalog root stays unset with it: a root without a scanned catalog would
// tell the savestates that mods failed to start, where here there are none.
bool mod_runtime_initialize(const std::filesystem::path&, const std::string& game_id, uint32_t entry_address,
                            const std::filesystem::path&, std::string&) {
    RuntimeMods& s = state();
    s.initialized = s.committed = s.applied = s.disc_patches_enabled = s.disc_guard_failed = false;
    s.clear_disc_additions();
    s.preview_plan = ModResolution();
    s.raw_write_sectors.clear();
    s.user_write_sectors.clear();
    s.raw_overlay_sectors.clear();
    s.user_overlay_sectors.clear();
    s.effective_disc_path.clear();
    s.manager.set_root(std::filesystem::path());
    s.game_id = game_id;
    s.apply_address = entry_address & 0x1FFFFFFFu;
    mod_runtime_set_session_plan_fp("");
    // The core's mod services ask the mod runtime whether a host-output
    // scope is open.
    psx_set_host_output_scope_query(psx_mod_host_output_scope);
    mod_runtime_install_hooks();
    return true;
}

bool mod_runtime_commit(const std::filesystem::path&, std::string&, int) { return true; }


}  // namespace TamarindV4

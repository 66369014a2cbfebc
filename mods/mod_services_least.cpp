// Smallest working form of the mod runtime services the start-up calls: no
// mod is ever selected. The plugin audit is
// the plugin registry's (mods/mod_plugin_registry.cpp).
#include "mods/mod_services.h"

#include "mods/mod_hooks.h"
#include "mods/mod_scope.h"
#include "runtime/core/mod_arena.h"

#include <system_error>

namespace TamarindV4 {

bool mod_runtime_initialize(const std::filesystem::path&, const std::string&, uint32_t, const std::filesystem::path&,
                            std::string&) {
    // The core's mod services ask the mod runtime whether a host-output
    // scope is open.
    psx_set_host_output_scope_query(psx_mod_host_output_scope);
    mod_runtime_install_hooks();
    return true;
}

bool mod_runtime_commit(const std::filesystem::path&, std::string&, int) { return true; }

std::filesystem::path mod_runtime_effective_disc_path() { return {}; }

}  // namespace TamarindV4

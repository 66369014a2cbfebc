// Smallest working form of plan installation for the netplay commits: a
// resolved plan becomes the committed plan, waiting for its apply point;
// an unresolved one is refused with its first error. The plan installation
// replaces this file.
#include "mods/mod_install.h"

#include "mods/mod_plugin_services.h"

namespace TamarindV4 {

bool install_plan(RuntimeMods& runtime, ModResolution plan, bool save_selection, bool, std::string* error) {
    if (!plan.ok) {
        runtime.last_error = plan.errors.empty() ? "mod plan did not resolve" : plan.errors.front();
        if (error) *error = runtime.last_error;
        return false;
    }
    if (save_selection && !runtime.manager.save_state(&runtime.last_error)) {
        if (error) *error = runtime.last_error;
        return false;
    }
    reset_live_option_overrides();
    runtime.plan = std::move(plan);
    runtime.committed = true;
    runtime.applied = false;
    runtime.last_error.clear();
    return true;
}

}  // namespace TamarindV4

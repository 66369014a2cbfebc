#include "mods/mod_netplay_plans.h"

namespace TamarindV4 {

bool netplay_resources_verified(const ModResolution& plan, std::string* error) {
    for (const ModResolution::Resource& r : plan.resources) {
        if (r.bytes && r.sha256.size() == 64) continue;
        if (error) {
            *error = r.package + "/" + r.feature + ": netplay requires a verified size and SHA-256 for resource " + r.id;
        }
        return false;
    }
    return true;
}

}  // namespace TamarindV4

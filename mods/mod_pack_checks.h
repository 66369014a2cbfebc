// Texture pack checks of mod resources: a resource that names a texture game
// id must point at a folder holding a texture pack for that game before its
// feature takes effect. The validator's answers are cached per (game id,
// path) for the whole process, and the launcher's record of one resource is
// filled here with its chosen path and status.
#pragma once

#include "launcher/model/c_api.h"
#include "mods/mod_packages.h"

#include <map>
#include <string>

namespace TamarindV4 {

struct TextureInstallStatus {
    bool ok = false;
    std::string status;
};
// Keyed by texture game id, "\n", the resource's UTF-8 path. Emptied whole
// when a texture resource's path is set.
std::map<std::string, TextureInstallStatus>& texture_install_status();

// True unless a texture resource of the feature fails the validator (the
// feature's "replacements" option set to "false" skips the check); the
// validator's message in error. Unforced checks use the cache.
bool texture_install_check(const ModPackage& package, const std::string& feature_id, std::string& error, bool force);

// Provider slot 26: the index-th listed resource (not hidden, active under
// the selection) of the feature; 1 when out was filled.
int provider_feature_resource_get(void* user, const char* package_id, const char* feature_id, int index,
                                  RecompLauncherCModResource* out);

}  // namespace TamarindV4

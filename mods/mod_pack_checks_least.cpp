// Smallest working form of the texture pack checks the selection edits run:
// the validator's answer per (game id, path), cached for the process. The
// launcher's resource record (provider slot 26) is not offered here. The
// texture pack checks replace this file.
#include "mods/mod_pack_checks.h"

#include "mods/mod_runtime_state.h"
#include "mods/texture_pack_install.h"
#include "runtime/gpu/hdpack_path.h"

namespace TamarindV4 {

std::map<std::string, TextureInstallStatus>& texture_install_status() {
    static auto* cache = new std::map<std::string, TextureInstallStatus>();
    return *cache;
}

bool texture_install_check(const ModPackage& package, const std::string& feature_id, std::string& error, bool force) {
    const ModPackageManager& catalog = state().manager;
    if (catalog.feature_option_value(package.id, feature_id, "replacements") == "false") return true;
    for (const ModResource& r : package.resources) {
        if (r.feature != feature_id || r.texture_game_id.empty()) continue;
        const std::string path = psx_path::utf8(catalog.feature_resource_path(package.id, feature_id, r.id));
        const std::string key = r.texture_game_id + "\n" + path;
        auto it = texture_install_status().find(key);
        if (force || it == texture_install_status().end()) {
            char folder[4096] = {};
            char message[1024] = {};
            TextureInstallStatus result;
            result.ok = gpu_hd_textures_validate_install(path.c_str(), r.texture_game_id.c_str(), folder,
                                                         sizeof folder, message, sizeof message) != 0;
            result.status = message;
            it = texture_install_status().insert_or_assign(key, result).first;
        }
        if (!it->second.ok) {
            error = it->second.status;
            return false;
        }
    }
    return true;
}

}  // namespace TamarindV4

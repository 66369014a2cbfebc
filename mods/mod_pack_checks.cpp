#include "mods/mod_pack_checks.h"

#include "mods/mod_package_files.h"
#include "mods/mod_runtime_state.h"
#include "mods/texture_pack_install.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace TamarindV4 {

namespace {

// The validator with the buffers it is always given.
TextureInstallStatus validate(const std::string& path, const std::string& game_id) {
    char folder[4096] = {};
    char message[1024] = {};
    TextureInstallStatus out;
    out.ok = gpu_hd_textures_validate_install(path.c_str(), game_id.c_str(), folder, sizeof folder, message,
                                              sizeof message) != 0;
    out.status = message;
    return out;
}

std::string cache_key(const ModResource& r, const std::string& path) { return r.texture_game_id + "\n" + path; }

const TextureInstallStatus& cached_or_validated(const ModResource& r, const std::string& path) {
    auto& cache = texture_install_status();
    const std::string key = cache_key(r, path);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, validate(path, r.texture_game_id)).first;
    return it->second;
}

template <size_t N>
void put(char (&out)[N], const std::string& text) {
    std::snprintf(out, N, "%s", text.c_str());
}

}  // namespace

std::map<std::string, TextureInstallStatus>& texture_install_status() {
    static std::map<std::string, TextureInstallStatus>* cache = new std::map<std::string, TextureInstallStatus>();
    return *cache;
}

bool texture_install_check(const ModPackage& package, const std::string& feature_id, std::string& error, bool force) {
    const ModPackageManager& catalog = state().manager;
    if (catalog.feature_option_value(package.id, feature_id, "replacements") == "false") return true;
    for (const ModResource& r : package.resources) {
        if (r.feature != feature_id || r.texture_game_id.empty()) continue;
        const std::string path = mod_path_text(catalog.feature_resource_path(package.id, feature_id, r.id));
        const TextureInstallStatus* result = nullptr;
        if (force) {
            auto& slot = texture_install_status()[cache_key(r, path)];
            slot = validate(path, r.texture_game_id);
            result = &slot;
        } else {
            result = &cached_or_validated(r, path);
        }
        if (!result->ok) {
            error = result->status;
            return false;
        }
    }
    return true;
}

int provider_feature_resource_get(void*, const char* package_id, const char* feature_id, int index,
                                  RecompLauncherCModResource* out) {
    if (!package_id || !feature_id || !out || index < 0) return 0;
    const ModPackageManager& catalog = state().manager;
    const ModPackage* p = catalog.selected_package(package_id);
    if (!p) return 0;
    int n = 0;
    for (const ModResource& r : p->resources) {
        if (r.feature != feature_id || r.hidden || !catalog.feature_resource_active(p->id, feature_id, r.id)) continue;
        if (n++ != index) continue;
        *out = RecompLauncherCModResource{};
        put(out->id, r.id);
        put(out->label, r.label);
        put(out->description, r.description);
        const fs::path chosen = catalog.feature_resource_path(p->id, feature_id, r.id);
        const std::string path = mod_path_text(chosen);
        put(out->path, path);
        bool ready = false;
        if (!chosen.empty()) {
            std::error_code ec;
            ready = r.format == "directory" || r.format == "folder" ? fs::is_directory(chosen, ec)
                                                                    : fs::is_regular_file(chosen, ec);
        }
        std::string status = chosen.empty() ? "Not selected" : ready ? "Selected" : "Selected path is missing";
        put(out->file_patterns, r.file_patterns);
        put(out->file_description, r.file_description);
        if (!r.texture_game_id.empty()) {
            const TextureInstallStatus& checked = cached_or_validated(r, path);
            ready = checked.ok;
            status = checked.status;
        }
        put(out->status, status);
        out->ready = ready ? 1 : 0;
        out->required = r.required ? 1 : 0;
        put(out->format, r.format);
        return 1;
    }
    return 0;
}

}  // namespace TamarindV4

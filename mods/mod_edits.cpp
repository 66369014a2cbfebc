#include "mods/mod_edits.h"

#include "mods/mod_pack_checks.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"
#include "runtime/gpu/textures/hdpack_path.h"
#include "mods/texture_pack_install.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace TamarindV4 {

namespace {

using Edit = std::function<bool(ModPackageManager&, std::string&)>;

// The edit, then the save, then the preview the launcher's pages show. A
// taken edit is a new selection: its generation counts on. The preview is
// resolved whether or not a disc has been measured yet: in the launcher none
// is until PLAY commits, and its conflicts must show while the player edits.
int edit_transaction(const Edit& edit) {
    RuntimeMods& s = state();
    std::string error;
    if (!edit(s.manager, error) || !s.manager.save_state(&error)) {
        s.last_error = error;
        return 0;
    }
    ++s.selection_generation;
    s.preview_plan = s.manager.resolve(s.game_id, s.disc_sha256, s.measured_disc_sha256, true);
    s.last_error.clear();
    return 1;
}

// The validator with the buffers it is always given; the folder it used on
// success, its message on failure.
bool validate_pack(const std::string& path, const std::string& game_id, std::string& folder_used,
                   std::string& message) {
    char folder[4096] = {};
    char status[1024] = {};
    const bool ok = gpu_hd_textures_validate_install(path.c_str(), game_id.c_str(), folder, sizeof folder, status,
                                                     sizeof status) != 0;
    folder_used = folder;
    message = status;
    return ok;
}

bool feature_enable_impl(ModPackageManager& m, const char* package, const char* feature, bool enabled,
                         std::string& error) {
    const ModFeature* f = m.selected_feature(package, feature);
    const ModPackage* p = m.selected_package(package);
    if (enabled && p && !texture_install_check(*p, feature, error, false)) return false;
    if (f && f->legacy) return m.set_enabled(package, enabled, &error);
    return m.set_feature_enabled(package, feature, enabled, &error);
}

bool feature_set_option_impl(ModPackageManager& m, const char* package, const char* feature, const char* option,
                             const char* value, std::string& error) {
    const ModFeature* f = m.selected_feature(package, feature);
    if (f && f->legacy) return m.set_option(package, option, value, &error);
    const ModPackage* p = m.selected_package(package);
    if (p && std::string(option) == "replacements" && std::string(value) == "true") {
        for (const ModResource& r : p->resources) {
            if (r.feature != feature || r.texture_game_id.empty()) continue;
            std::string used;
            const std::string path = psx_path::utf8(m.feature_resource_path(package, feature, r.id));
            if (!validate_pack(path, r.texture_game_id, used, error)) return false;
        }
    }
    return m.set_feature_option(package, feature, option, value, &error);
}

// Forgets the chosen path of a resource of a feature that may be edited:
// as for choosing one, a package switched as a whole has none.
bool clear_resource_path(ModPackageManager& m, const ModPackage* p, const std::string& package,
                         const std::string& feature, const std::string& resource, std::string& error) {
    const ModFeature* f = p ? m.selected_feature(package, feature) : nullptr;
    const ModResource* r = f && !f->legacy ? find_resource(*p, feature, resource) : nullptr;
    if (!r) {
        error = "unknown feature resource";
        return false;
    }
    if (!r->shared_source.empty()) m.sources.erase(r->shared_source);
    else m.selections[package].features[feature].resources.erase(resource);
    return true;
}

}  // namespace

int provider_install(void*, const char* archive) {
    if (!archive) return 0;
    return edit_transaction([archive](ModPackageManager& m, std::string& error) {
        std::string id, version;
        return m.install_archive(std::filesystem::path(archive), &id, &version, &error) && m.scan(&error) &&
               m.select_version(id, version, &error);
    });
}

int provider_remove(void*, const char* package, const char* version) {
    if (!package || !version) return 0;
    // The package's choices stay stored when its last version goes: they
    // take effect again when the package is installed again.
    return edit_transaction([&](ModPackageManager& m, std::string& e) { return m.remove_version(package, version, &e); });
}

int provider_enable(void*, const char* package, int enabled) {
    if (!package) return 0;
    return edit_transaction([&](ModPackageManager& m, std::string& e) { return m.set_enabled(package, enabled != 0, &e); });
}

int provider_select(void*, const char* package, const char* version) {
    if (!package || !version) return 0;
    return edit_transaction([&](ModPackageManager& m, std::string& e) { return m.select_version(package, version, &e); });
}

int provider_set_option(void*, const char* package, const char* option, const char* value) {
    if (!package || !option || !value) return 0;
    return edit_transaction(
        [&](ModPackageManager& m, std::string& e) { return m.set_option(package, option, value, &e); });
}

int provider_feature_enable(void*, const char* package, const char* feature, int enabled) {
    if (!package || !feature) return 0;
    return edit_transaction([&](ModPackageManager& m, std::string& e) {
        return feature_enable_impl(m, package, feature, enabled != 0, e);
    });
}

int provider_feature_set_option(void*, const char* package, const char* feature, const char* option,
                                const char* value) {
    if (!package || !feature || !option || !value) return 0;
    return edit_transaction([&](ModPackageManager& m, std::string& e) {
        return feature_set_option_impl(m, package, feature, option, value, e);
    });
}

int provider_feature_resource_set_path(void*, const char* package, const char* feature, const char* resource,
                                       const char* path) {
    if (!package || !feature || !resource || !path) return 0;
    return edit_transaction([&](ModPackageManager& m, std::string& error) {
        std::string chosen = path;
        if (!psx_path::valid_utf8(chosen)) {
            error = "resource path is not valid UTF-8";
            return false;
        }
        const ModPackage* p = m.selected_package(package);
        // An empty path clears the choice: the launcher's "Clear selection".
        if (chosen.empty()) return clear_resource_path(m, p, package, feature, resource, error);
        if (p) {
            for (const ModResource& r : p->resources) {
                if (r.feature != feature || r.id != resource || r.texture_game_id.empty()) continue;
                texture_install_status().clear();
                if (m.feature_option_value(package, feature, "replacements") == "false") continue;
                // The folder the validator found the pack in is what is kept,
                // so a pick one level too high still names the pack itself.
                std::string used;
                if (!validate_pack(chosen, r.texture_game_id, used, error)) return false;
                chosen = used;
            }
        }
        return m.set_feature_resource_path(package, feature, resource, std::filesystem::u8path(chosen), &error);
    });
}

}  // namespace TamarindV4

using namespace TamarindV4;

extern "C" {

int psx_mod_feature_enable(const char* package, const char* feature, int on) {
    return provider_feature_enable(nullptr, package, feature, on);
}

int psx_mod_feature_set_option(const char* package, const char* feature, const char* option, const char* value) {
    return provider_feature_set_option(nullptr, package, feature, option, value);
}

int psx_mod_save_selection(void) {
    RuntimeMods& s = state();
    if (!s.initialized) return 0;
    std::string error;
    if (!s.manager.save_state(&error)) {
        std::fprintf(stderr, "tamarind: mods: could not save state.toml: %s\n", error.c_str());
        return 0;
    }
    return 1;
}

}  // extern "C"

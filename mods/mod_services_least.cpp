// Smallest working form of the mod services the start-up calls: no plugin is
// compiled in, manifests are only counted and checked to be readable TOML,
// no mod is ever selected, and text is never translated.
#include "mods/mod_services.h"

#include "mods/mod_hooks.h"
#include "mods/mod_scope.h"
#include "runtime/core/mod_arena.h"

#include <toml.hpp>

#include <system_error>

namespace TamarindV4 {

ModPluginAudit mod_audit_registered_plugins(const std::vector<std::filesystem::path>& folders) {
    namespace fs = std::filesystem;
    ModPluginAudit audit;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            audit.errors.push_back(folder.string() + ": not a directory");
            continue;
        }
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().filename() != "manifest.toml" || !it->is_regular_file(ec)) continue;
            ++audit.manifests;
            try {
                (void)toml::parse(it->path().string());
            } catch (const std::exception& e) {
                audit.errors.push_back(it->path().string() + ": " + e.what());
            }
        }
    }
    return audit;
}

std::vector<std::string> mod_registered_plugin_ids() { return {}; }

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

void text_xlate_set_language(const char*) {}

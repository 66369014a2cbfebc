// What the start-up uses of the mod packages and the mod runtime: the plugin
// audit, the runtime's initialisation and commit for a disc, and the
// start and language of text translation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TamarindV4 {

struct ModPluginAudit {
    std::vector<std::string> undeclared;  // registered ids no manifest declares
    std::vector<std::string> declared;
    std::vector<std::string> errors;
    size_t manifests = 0;
};

// Scans the folders recursively for mod manifests; a folder that is not a
// directory gives the error "<folder>: not a directory".
ModPluginAudit mod_audit_registered_plugins(const std::vector<std::filesystem::path>& folders);
// The plugin ids compiled into the program.
std::vector<std::string> mod_registered_plugin_ids();

// False with a reason when mods are unavailable.
bool mod_runtime_initialize(const std::filesystem::path& mods_folder, const std::string& game_id,
                            uint32_t entry_address, const std::filesystem::path& executable, std::string& reason);
// Commits the selected mods for the disc; false with a reason on failure.
bool mod_runtime_commit(const std::filesystem::path& disc, std::string& reason, int flag);
// The mod runtime's private disc copy, or an empty path for the stock disc.
std::filesystem::path mod_runtime_effective_disc_path();

}  // namespace TamarindV4

// Text translation: chooses the language (PSX_LANG first) and the tables
// folder, "translations" under base_dir, and loads the tables; either may be
// null. Then the run's language, once known.
extern "C" void text_xlate_init(const char* base_dir, const char* default_lang);
void text_xlate_set_language(const char* language);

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

// Scans the mods folder and loads the player's selection (mods/mod_startup.h);
// the executable's content digest is what plans match their targets'
// digests against. False with a reason when mods are unavailable (the
// catalog cannot be scanned); an unreadable selection file is set aside.
bool mod_runtime_initialize(const std::filesystem::path& mods_folder, const std::string& game_id,
                            uint32_t entry_address, const std::filesystem::path& executable, std::string& reason);
// When the start found the selection file unreadable, set it aside and went
// on with no mod selected: what to tell the player (where the file went and
// why); empty otherwise.
std::string mod_state_set_aside_notice();
// Commits the selected mods for the disc (mods/mod_commit.h): the selection
// is saved when save_selection is non-zero, and a netplay commit (zero) is
// checked against the session's fingerprint. False with a reason.
bool mod_runtime_commit(const std::filesystem::path& disc, std::string& reason, int save_selection);
// The disc image in effect after the last commit: a derived disc built for
// the plan, the mounted image, or empty before any commit.
const std::filesystem::path& mod_runtime_effective_disc_path();
// The committed plan's fingerprint (empty without a plan) and the catalog
// root.
const std::string& mod_runtime_fingerprint();
const std::filesystem::path& mod_runtime_root();
// No prepared result is cached: always false.
bool mod_runtime_try_prepare_cached(const std::filesystem::path& disc);
// The session's mod-plan fingerprint, empty until a netplay commit sets it;
// setting it counts as a selection change.
std::string& session_plan_fp();
void mod_runtime_set_session_plan_fp(const std::string& fp);
const std::string& mod_runtime_session_plan_fp();
// Runs the selected packages' media preparers for the disc (measuring it
// first); false with the reason in *error.
bool mod_runtime_prepare_resources(const std::filesystem::path& disc, std::string* error);

}  // namespace TamarindV4

// The host's heartbeat, called during long disc reads (null for none).
extern "C" void mod_runtime_set_progress_hook(void (*hook)(void));

// Text translation: chooses the language (PSX_LANG first) and the tables
// folder, "translations" under base_dir, and loads the tables; either may be
// null. Then the run's language, once known.
extern "C" void text_xlate_init(const char* base_dir, const char* default_lang);
extern "C" void text_xlate_set_language(const char* language);

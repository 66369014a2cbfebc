// Rebuilding the game after this program exits: the running executable
// cannot replace itself, so a rebuild (or a profile-guided one) is scheduled
// as a shell script in the build folder that waits for this process to end,
// has the generator ensure the toolchain and rebuild, and starts the new
// product. Also whether the generated sources and the BIOS backends exist.
#pragma once

#include <string>

#include "codegen/toolchain_install.h"
#include "codegen/toolchain_project.h"

// Prepared by the setup entry before any action runs.
extern int g_ready;
extern std::string g_build_dir;
extern std::string g_exe_path;
extern std::string g_exe_basename;
extern std::string g_cmake_target;
extern std::string g_display;
extern std::string g_game_toml;
extern std::string g_cli_path;
// The script written by the last successful scheduling.
extern std::string g_helper_path;
// Set once a script was scheduled: the relaunch starts it.
extern int g_relaunch_is_helper;

inline constexpr const char* kDeferredRebuildScript = "recomp_deferred_rebuild.sh";
inline constexpr const char* kDeferredRebuildLog = "recomp_deferred_rebuild.log";

// A value as one single-quoted shell word.
std::string shell_single_quote(const std::string& value);
// The script's text; `pgo` selects the profile-guided form trained on `disc`;
// the script waits until process `parent_pid` has ended.
std::string deferred_rebuild_script_text(bool pgo, const std::string& disc, long parent_pid);
bool write_deferred_rebuild_helper(bool pgo, const std::string& disc, std::string& message);
bool host_rebuild_game(const std::string& disc, std::string& helper_out, std::string& message,
                       ToolchainProgress progress, void* user);
bool host_pgo_optimize(const std::string& disc, std::string& helper_out, std::string& message,
                       ToolchainProgress progress, void* user);
// The configuration's generated marker, relative to the project root.
std::string codegen_gen_marker();
bool bios_backends_missing();
bool tamarind_codegen_host_sources_missing(const CodegenHostConfig* config);

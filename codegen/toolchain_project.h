// The generator's project root (a folder holding the game configuration and
// the generator's command-line script) and the Python interpreter that runs
// the generator.
#pragma once

#include <string>

// What the game tells the code-generation host about itself; an absent or
// empty field takes its default.
struct CodegenHostConfig {
    const char* display_name;           // "Game"
    const char* project_root_env;       // "TAMARIND_PROJECT_ROOT"
    const char* build_dir_env;          // "TAMARIND_BUILD_DIR"
    const char* force_setup_env;        // "TAMARIND_FORCE_SETUP"
    const char* cli_path;               // "tamarind/tamarind_cli.py"
    const char* project_marker;         // "game.toml"
    const char* config_file;            // "game.toml"
    const char* gen_marker;             // kDefaultGenMarker
    const char* build_dir_name;         // "build" searched first, "build-release" made
    const char* build_target;           // required
    const char* exe_basename;           // required
    const char* note_cmake_build;       // not shown by this host
    const char* note_generate_rebuild;  // description of generate and rebuild
    const char* note_generate_only;     // description without a build folder
};

inline constexpr const char* kDefaultGenMarker = "generated/game_dispatch.c";

// The configuration of the current entry point.
extern const CodegenHostConfig* g_cfg;
// The interpreter to run the generator with (a full path); empty when unknown.
extern std::string g_python;

// A field of g_cfg, or `fallback` when it is absent or empty.
std::string codegen_cfg_field(const char* CodegenHostConfig::*field, const char* fallback);

bool python_path_is_store(const std::string& path);
bool find_python();
bool resolve_cli_path(const std::string& root, std::string& out);
bool looks_like_project_root(const std::string& dir);
bool walk_up_for_project_root(const std::string& start);
bool try_nimbrel_src_current(const std::string& start);
bool discover_project_root();
// The folder of the running executable; empty when it cannot be read.
std::string codegen_exe_dir();

// Where the program finds its runtime files: everything is anchored on the
// running executable's folder, never on the working directory.
#pragma once

#include "config/path_rules.h"

#include <filesystem>
#include <string>
#include <string_view>

// The running executable's own path; empty when the system reports none.
std::string running_executable_path();

// Folder of the running executable; never empty (at worst ".").
std::filesystem::path exe_dir_from_argv(const char* argv0);

// p resolved against the executable's folder; an empty p stays empty.
std::filesystem::path anchor_on_exe_dir(const char* argv0, const std::filesystem::path& p);

// Like anchor_on_exe_dir, lexically normal; absolute and empty paths are
// returned unchanged. Used for memory-card folders and card files.
std::filesystem::path anchor_card_path(const char* argv0, const std::filesystem::path& p);

// The nearest folder, from start upward, that contains name (any kind of
// entry). The walk never climbs above the project root of start (see
// TamarindV4::find_project_root): a file planted in an unrelated parent
// folder is never found. Empty when nothing is found.
std::filesystem::path find_upward(const std::filesystem::path& start, const std::filesystem::path& name);

// An existing file for a command-line or configuration value, absolute:
// an absolute value as it is, a relative one beside the executable or in a
// folder above it (bounded as find_upward). Empty when none.
std::filesystem::path resolve_existing_runtime_path(const char* value, const char* argv0);

// "<executable name>.game.toml" beside the executable when that file exists.
std::filesystem::path exe_specific_game_config(const char* argv0);

// Asks the player for a file. This build has no file dialog of its own, so
// it reports which command-line option supplies the file and returns false.
bool pick_runtime_file(const char* title, const char* filter, std::string& out, const char* option);

// s without leading and trailing white space (C locale).
std::string trim_copy(std::string_view s);
// s with ASCII letters in lower case.
std::string ascii_lower_copy(std::string_view s);

// Tests replace the module path the process reports: null text with
// override=true simulates an unreadable module path; override=false restores
// the real one.
void runtime_paths_set_module_path_for_test(const char* path, bool override);

// The folder against which relative paths of configuration files resolve,
// and two small path helpers shared by the configuration readers and writers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace TamarindV4 {

// A shipped build keeps game.toml in its own folder, beside the program: a
// file in the program's folder (see set_program_folder) has that folder as
// its root, wherever the folder lies. A developer checkout keeps it inside a
// source tree whose root (the nearest folder holding ".gitignore", ".git" or
// "CMakeLists.txt", at most eight folders up) is the project root. Without a
// marker the folder of the file is the root.
std::filesystem::path find_project_root(const std::filesystem::path& config_path);

// find_project_root with the reason, in a player's words, why its answer is
// that folder ("the program's folder: ..."), for messages about a path that
// was not found there.
struct ProjectRoot {
    std::filesystem::path folder;
    std::string why;
};
ProjectRoot explain_project_root(const std::filesystem::path& config_path);

// The running program's folder, set once at start-up before other threads
// run; empty (the default, and for tools and tests) leaves only the markers.
void set_program_folder(const std::filesystem::path& folder);

// The same decision for a folder rather than a file inside it.
std::filesystem::path find_project_root_of_folder(const std::filesystem::path& folder);

// path relative to folder when it lies inside folder, or inside root when
// root is folder's parent; otherwise path unchanged. root may be empty.
std::filesystem::path relative_to_folder(const std::filesystem::path& path, const std::filesystem::path& folder,
                                         const std::filesystem::path& root);

// An executable's file name without a ".bin" or ".exe" ending (any case).
std::string derive_out_stem(std::string_view name);

}  // namespace TamarindV4

// Finding the portable C toolchain (CMake, Clang, the LLVM linker and an
// optional private Python) that the code-generation host builds the game
// with, and making it the one its child processes run.
//
// A pack is a folder holding "bin/cmake"; packs live in cache bases, one
// folder per version tag beside "latest" (a link to the current pack) and
// "offline" (packs that carry no version). When no pack is found anywhere,
// the system's own cmake, clang and ld.lld stand in as a pack without a
// version.
//
// The host never changes its own environment (other threads may be reading
// it): the variables it would set live in an overlay, and every child gets an
// environment built from the process's plus that overlay.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

// Longest pack or cache path; a longer one counts as not there.
inline constexpr size_t kToolchainPathMax = 1399;

// The active toolchain bin folder; empty when none is known.
extern std::string g_toolchain_bin;
// A bin folder chosen explicitly in this process; searched first.
extern std::string g_cli_toolchain_bin;
// The CMake to run (always a full path).
extern std::string g_cmake;
// The generator's project root; empty when unknown.
extern std::string g_project_root;

// Bin folders that failed the health check in this process: the search skips
// them. At most kToolchainRejectedMax are kept.
inline constexpr size_t kToolchainRejectedMax = 8;
struct RejectedToolchain {
    std::string bin;
    const char* step;
};
extern std::vector<RejectedToolchain> g_tc_rejected;

// --- Environment of the children -------------------------------------------
// The value the host sees for a variable: its overlay entry when it set one,
// else the process's own.
std::optional<std::string> tc_getenv(const char* name);
void tc_setenv(const std::string& name, const std::string& value);
void tc_unsetenv(const std::string& name);
// Forgets every overlay entry (a fresh start of the host).
void tc_reset_environment();
// "NAME=value" entries of the process's environment with the overlay applied.
std::vector<std::string> tc_child_environment();
// A bare program name looked up in the overlay's PATH; a name holding a slash
// is answered as it is when it names an executable file. Empty when none.
std::filesystem::path tc_find_program(const std::string& name);
// Runs argv with the children's environment (argv[0] looked up with
// tc_find_program), waiting for it.
Tamarind::platform::ProcessResult tc_run(std::vector<std::string> argv,
                                         Tamarind::platform::ProcessOptions options = {});

// The temporary folder the host and its children use (TMPDIR as the host
// sees it, else /tmp).
std::string codegen_temp_dir();

// At shutdown: every child the host runs (now or later) is killed with its
// process group. The teardown calls it; a fresh start of the host allows
// children again.
void codegen_host_shutdown();
void codegen_host_allow_children();

// True (and the note written to standard error) when TAMARIND_TOOLCHAIN_READONLY
// forbids changing the toolchain on disk; the caller then skips the step.
bool toolchain_readonly_skip(const char* action, const std::string& path);

// --- Paths ------------------------------------------------------------------
// The parent of a path ("." when it has none); trailing separators ignored.
std::string dirname_copy(const std::string& path);
// left + "/" + right ("/" left out when left is empty or ends in one); empty
// when the result would be longer than `limit`.
std::string join_path(const std::string& left, const std::string& right, size_t limit = kToolchainPathMax);
bool path_is_file(const std::string& path);  // exists (links followed) and is not a folder
// At most max_bytes from the start of a regular file (empty when it cannot be
// read or is no regular file; a named pipe is never waited on).
std::string read_prefix(const std::string& path, size_t max_bytes);
bool path_is_dir(const std::string& path);
bool path_exists_nofollow(const std::string& path);
bool path_is_link(const std::string& path);
bool mkdir_p(const std::string& path);
// Removes a folder tree without ever following a link out of it; a link
// itself is removed, not its target.
void rmtree_path(const std::string& path);
// Both made absolute and normalised: true when `dir` is `path` or one of its
// ancestors.
bool path_is_under_dir(const std::string& path, const std::string& dir);
// One PATH entry against a folder, trailing separators ignored.
bool path_entry_is(std::string_view entry, std::string_view path);
// Removes a link or an empty-directory placeholder at `path`: true when
// nothing is left there.
bool remove_link(const std::string& path);

// --- Packs and the search ---------------------------------------------------
bool pack_root_has_cmake_direct(const std::string& dir);
bool toolchain_bin_is_rejected(const std::string& bin);
bool toolchain_bin_has_cmake(const std::string& bin, std::string& out);
// Accepts a pack root or a folder that directly holds pack roots.
bool resolve_toolchain_bin_under(const std::string& dir, std::string& out);
bool unwrap_toolchain_pack_root(const std::string& dir, std::string& out);
inline constexpr size_t kToolchainCacheBasesMax = 12;
std::vector<std::string> collect_toolchain_cache_bases();
// The cache the installer writes to: the first base naming "nimbrel", else
// the first base; empty when there is none.
std::string shared_toolchain_cache();
// The toolchain search; the bin folder found goes to `out` (left as it was
// when nothing is found).
bool resolve_toolchain_bin(std::string& out);
// The folder of the system's cmake when it also holds clang and ld.lld (or
// lld) and is not rejected: the pack without a version. Empty otherwise.
std::string system_toolchain_bin();
bool toolchain_bin_is_system(const std::string& bin);
void write_project_toolchain_stamp(const std::string& bin);
void clear_project_toolchain_stamp();
std::string project_toolchain_stamp_path();
bool python_exe_under_py_root(const std::string& dir, std::string& out);
// Puts the active pack's bin (and python) folders in front of the children's
// PATH and sets the variables the generator and CMake read.
void activate_toolchain_path();
bool find_cmake();
// Empties g_toolchain_bin, searches again and activates what is found.
bool refresh_active_toolchain();

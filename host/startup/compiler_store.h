// The shared overlay compiler store: a content-addressed folder
// "overlay-clang-<D>" that several installations share, holding a manifest
// "SHA256SUMS.txt" (sha256sum text form, sorted, forward slashes) and every
// file it lists. A toolchain pins a store with "compiler-store.sha256" (D,
// the manifest's SHA-256, and a line feed). Before the compiler is used
// every listed file is compared with the manifest, and a shared lock on
// "<store>.lock" is held for the rest of the run so an installer that takes
// the lock exclusively never replaces the store under a running program.
#pragma once

#include <filesystem>
#include <map>
#include <string>

// The compiler to use for the toolchain folder and the first line of its
// "compiler.txt", or an empty path when there is none. With a pin file every
// deviation throws std::runtime_error "shared overlay compiler unavailable
// or corrupt: <path>; repair or reinstall the shared compiler store, or
// rebuild as portable".
std::filesystem::path resolve_overlay_compiler_path(const std::filesystem::path& toolchain,
                                                    const std::string& compiler_line);

// Installs files into a new store under store_parent: relative path (with
// forward slashes; "bin/clang" is required) -> source file. Writes the
// files and the manifest into a staging folder, renames it to
// "overlay-clang-<D>", then pins it in the toolchain ("compiler-store.sha256"
// and "compiler.txt", each through a temporary file). Answers the store
// folder; throws std::runtime_error when a step fails.
std::filesystem::path install_overlay_compiler_store(const std::filesystem::path& store_parent,
                                                     const std::map<std::string, std::filesystem::path>& files,
                                                     const std::filesystem::path& toolchain);

// The lowercase hexadecimal SHA-256 of a file; empty when it cannot be read.
std::string compiler_store_file_digest(const std::filesystem::path& path);

// Releases the process's store lock (tests that verify several stores).
void compiler_store_release_lock_for_test();

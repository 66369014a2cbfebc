// File and path rules of the mod package code: whole-file reads under the
// archive limit, package-relative names, and paths kept inside a folder.
#pragma once

#include "mods/mod_packages.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace TamarindV4 {

// Largest archive, package file and expanded archive (256 MiB).
inline constexpr uint64_t kModFileLimit = 268435456ull;

// Path text as UTF-8 (the native narrow form here) and back.
std::string mod_path_text(const std::filesystem::path& path);
std::filesystem::path mod_path_from_text(const std::string& text);

// The whole file: "cannot open <path>", "archive is too large" (over 256 MiB
// or no size), "cannot read <path>".
bool mod_read_file(const std::filesystem::path& path, ModBytes& bytes, std::string* error);
// A name inside a package folder: 1 to 512 bytes, not rooted, no drive, and
// after lexical normalisation no empty, "." or ".." component.
bool safe_archive_name(const std::string& name);
// The text as a relative path without "..", or an empty path.
std::filesystem::path relative_status_file(const std::string& text);
// The candidate's canonical form when it exists inside base, else empty.
std::filesystem::path canonical_contained_path(const std::filesystem::path& base,
                                               const std::filesystem::path& candidate);

}  // namespace TamarindV4

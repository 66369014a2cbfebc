// Replacing a file so that readers see either its old or its new content,
// never a half-written one. Every configuration or user file the program
// writes goes through here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace psx {

// Writes content to a fresh temporary file in dest's folder (see
// platform/atomic_file.h), flushes it to disk and renames it over dest. Returns true when dest now holds content. On
// failure returns false, removes the temporary file and, when error is not
// null, sets it to "destination has no filename", "temporary write failed"
// or "atomic replace failed"; dest is left as it was.
bool atomic_write_file(const std::filesystem::path& dest, std::string_view content, std::string* error);

// The file a write of path should replace: path itself, or where its
// symbolic links lead (links of links followed), so that a player's link
// stays a link and the file it names is the one that changes. Empty for
// links that go round in a loop or cannot be read.
std::filesystem::path link_target(const std::filesystem::path& path);

}  // namespace psx

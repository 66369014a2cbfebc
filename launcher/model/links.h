// Two small services of the launcher's pages: the file URL of a folder, for
// the system's file browser, and the cover pictures of one disc in a folder,
// in the gallery's order (front, back, disc, the rest).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// True with url set when folder (UTF-8) names an existing folder; false with
// error set in words otherwise. Both are cleared first; nothing throws.
bool launcher_directory_url(const char* folder, std::string& url, std::string& error);
// The file URL of a path, without looking at the file system: letters,
// digits, "-", ".", "_", "~" and "/" as they are, every other byte escaped.
std::string launcher_directory_path_url(const std::filesystem::path& path);
// Hands a file URL made above to the system's browser; other URLs are
// refused. False when nothing was opened.
bool launcher_open_directory_url(const std::string& url);

namespace launcher_artwork {

// The pictures (.png, .jpg, .jpeg, .tga; regular files of at most 32 MiB,
// no links) in root/serial, ordered by rank and then by path; empty for a
// serial that could name anything but one folder below root.
std::vector<std::filesystem::path> scan(const std::filesystem::path& root, const std::string& serial);
// 0 "front", 1 "back", 2 "disc" in the file name (any case), else 3.
int rank(const std::filesystem::path& path);

}  // namespace launcher_artwork

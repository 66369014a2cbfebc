// The remembered-path files beside the program: "disc.cfg" holds the disc
// image and "bios.cfg" the BIOS image the player picked last. One line, the
// path in UTF-8 with forward slashes (relative to the program's folder when
// it lies inside it), then "\n".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

// A remembered path is one line; a larger file is not one of ours.
inline constexpr uint64_t kRememberedPathMaxBytes = 64 * 1024;

// The program's folder joined with name.
std::filesystem::path sidecar_cfg_path(const char* argv0, const char* name);

// The path a remembered-path file's text names: its first line without
// trailing carriage returns and line feeds; empty for an empty line or a
// line holding a NUL.
std::filesystem::path remembered_path_from_text(std::string_view text);

// The remembered path, anchored on the program's folder; empty when nothing
// is remembered (missing, unreadable, not a regular file, larger than
// kRememberedPathMaxBytes, empty line).
std::filesystem::path read_cached_path(const char* argv0, const char* name);

// Remembers path: the file is replaced whole (temporary file and rename);
// a file that cannot be written is silently left as it was. Answers whether
// it was written.
bool write_cached_path(const char* argv0, const char* name, const std::filesystem::path& path);

// Installing a toolchain pack archive into the shared cache in steps that
// keep the previous pack recoverable: extract into a private staging folder,
// check, move into the folder named by the pack's version, point "latest" at
// it, link the project to it, and only then prune older packs. A pack that
// was in the way is set aside and put back when anything fails.
#pragma once

#include <string>

// Progress of the long host operations: a fraction from 0 to 1 (or -1 for a
// text alone) and a short text.
using ToolchainProgress = void (*)(void* user, float fraction, const char* text);
void toolchain_progress(ToolchainProgress progress, void* user, float fraction, const char* text);

// The folder name a pack installs under, from its version file's text:
// characters other than letters, digits, '-', '.' and '_' become '_', at most
// 79 are kept; no version, "latest", "." and ".." give "offline".
std::string toolchain_install_tag(const std::string& version_file_text, bool file_present);

// Checks every entry of an archive before anything is written: only plain
// files and folders under relative names without "..". Empty when the
// archive is sound, else what is wrong with it.
std::string toolchain_archive_refusal(const std::string& archive);
// Extracts a checked archive into `dest` (which must exist); empty on success.
std::string toolchain_archive_extract(const std::string& archive, const std::string& dest);

bool host_install_toolchain_from_zip(const std::string& zip, ToolchainProgress progress, void* user,
                                     std::string& message);
void set_toolchain_latest_pointer(const std::string& base, const std::string& pack);

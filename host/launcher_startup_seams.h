// Start-up functions the launcher run and the launcher callbacks use that
// belong to the disc and BIOS resolution of the start sequence. Their
// smallest forms are in launcher_startup_least.cpp until the start-up's own
// definitions replace them (same names and meaning).
#pragma once

#include <filesystem>

// The usual name of a BIOS image file (".BIN").
const char* psx_expected_bios_label();
// The path the drive mounts for path (a track whose cue sheet lies beside it
// becomes the sheet).
std::filesystem::path normalize_disc_path_for_launch(const std::filesystem::path& path);
// Remembers path in the one-line file name beside the program (bios.cfg,
// disc.cfg), through a temporary file.
bool write_cached_path(const char* argv0, const char* name, const std::filesystem::path& path);

// The launch form of a disc path the callbacks hand back.
inline std::filesystem::path launcher_normalize_disc_path(const std::filesystem::path& p) {
    return normalize_disc_path_for_launch(p);
}

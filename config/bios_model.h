// BIOS image files by name: the console model word of a file name
// ("SCPH-1001.bin" gives "1001") and the search that finds a BIOS file by
// that word when the requested name does not exist.
#pragma once

#include <filesystem>
#include <string>

namespace TamarindV4 {

// The file name's stem, only the part after its last "-" when it holds one,
// upper-cased (ASCII). Never fails.
std::string bios_model_token(const std::filesystem::path& path);

// The first regular ".bin" or ".rom" file (any letter case) in folder whose
// model token equals token; empty when there is none, the folder cannot be
// read, or token is empty.
std::filesystem::path bios_rom_with_token(const std::filesystem::path& folder, const std::string& token);

// path itself when it is empty or names an existing entry that is not a
// folder; else the file with its model token in its parent folder, then in
// the "bios" folder inside it ("bios" of the working folder for a bare
// name); else path unchanged.
std::filesystem::path resolve_bios_rom(const std::filesystem::path& path);

}  // namespace TamarindV4

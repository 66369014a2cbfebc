// The model word of a BIOS image file name ("SCPH-1001.bin" gives "1001").
#pragma once

#include <filesystem>
#include <string>

namespace TamarindV4 {

// The file name's stem, only the part after its last "-" when it holds one,
// upper-cased (ASCII). Never fails.
std::string bios_model_token(const std::filesystem::path& path);

}  // namespace TamarindV4

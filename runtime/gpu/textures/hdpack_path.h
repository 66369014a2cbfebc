// Paths as UTF-8 text, for texture packs, the pack installer and mods.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace psx_path {
// The path's text in UTF-8, separators as stored, no normalisation.
std::string utf8(const std::filesystem::path& path);
// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool valid_utf8(std::string_view text);
// Order of two names (<0, 0, >0) as their UTF-16 code units order them; a
// byte that is not UTF-8 sorts after every letter, so any names have one order.
int compare_utf16(std::string_view a, std::string_view b);
}

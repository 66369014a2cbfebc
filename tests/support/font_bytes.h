// The smallest table layout a font file can have: a table directory with
// the tables a rasterizer reads first, each long enough for its header.
// Not a font that draws anything; for checks of the file's structure.
#pragma once

#include <cstdint>
#include <vector>

namespace Tamarind::test {

std::vector<uint8_t> minimal_font_tables();
// The same font inside a collection file ("ttcf") as its first font.
std::vector<uint8_t> minimal_font_collection();

}  // namespace Tamarind::test

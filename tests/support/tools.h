// Outside tools the tests make or check files with (imagemagick, cwebp,
// cjpeg, pngcheck, xdelta3), run from an argument vector without a shell.
#pragma once

#include <string>
#include <vector>

namespace Tamarind::test {

// Whether the tool is on PATH.
bool have_tool(const std::string& name);
// Runs argv (argv[0] looked up on PATH) and answers whether it exited 0.
bool run_tool(const std::vector<std::string>& argv);

}  // namespace Tamarind::test

// The launcher's window size file (launcher-window.ini): any text gives a
// size inside 200..16384 or the 1100 x 880 default.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/ui/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int w = 0, h = 0;
    launcher_window_size_from_text(text.c_str(), &w, &h);
    const bool fallback = w == 1100 && h == 880;
    if (!fallback && (w < 200 || w > 16384 || h < 200 || h > 16384)) std::abort();
    const int one = launcher_window_dimension(text.c_str());
    if (one != -1 && (one < 200 || one > 16384)) std::abort();
    return 0;
}

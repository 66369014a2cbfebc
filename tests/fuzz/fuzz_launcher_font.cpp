// Font files the launcher loads: its check of a file's table layout reads
// only inside the bytes it is given, whatever they hold.
#include <cstdint>
#include <cstring>

#include "launcher/ui/fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's length, so a read past it is caught.
    unsigned char* copy = new unsigned char[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    const bool usable = launcher_font_data_usable(copy, size);
    if (usable && size < 12) __builtin_trap();
    delete[] copy;
    return 0;
}

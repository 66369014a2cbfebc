// The desktop's "Xft.dpi" resource value: any text gives a finite scale
// above 0 (1 when it reads as no number, or one of 0 or less).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/display_scale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const std::string z(text, strnlen(text, size));
    const float scale = Tamarind::platform::xft_dpi_scale(z.c_str());
    if (!std::isfinite(scale) || scale <= 0.0f) __builtin_trap();
    return 0;
}

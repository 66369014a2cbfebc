#include "launcher/saves/card_view.h"

#include <cstdio>

#include "platform/utf8_text.h"

namespace cardview {

std::string utf8_bytes(const std::filesystem::path& path) { return Tamarind::platform::path_utf8(path); }

std::string size_line(const Save& save, const char* (*lookup)(const char*)) {
    const char* format = "Size: %llu bytes | %zu blocks | %zu icon frames";
    if (lookup) format = lookup(format);
    char text[256];
    std::snprintf(text, sizeof text, format,
                  static_cast<unsigned long long>(save.size), save.blocks.size(), save.icon_frames.size());
    return text;
}

}  // namespace cardview

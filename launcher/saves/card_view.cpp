#include "launcher/saves/card_view.h"

#include <cstdio>

namespace cardview {

std::string utf8_bytes(const std::filesystem::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

std::string size_line(const Save& save, const char* (*lookup)(const char*)) {
    const char* format = "Size: %llu bytes | %zu blocks | %zu icon frames";
    if (lookup) format = lookup(format);
    char text[256];
    std::snprintf(text, sizeof text, format,
                  static_cast<unsigned long long>(save.size), save.blocks.size(), save.icon_frames.size());
    return text;
}

}  // namespace cardview

#include "runtime/gpu/textures/hdpack_names.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/gpu/textures/hdpack_path.h"
#include "platform/utf8_text.h"

namespace psx_path {
std::string utf8(const std::filesystem::path& path) { return Tamarind::platform::path_utf8(path); }

namespace {
// The well-formed UTF-8 letter at s[i]: its code point and length, or 0.
size_t letter_at(std::string_view s, size_t i, uint32_t* cp) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t v = 0;
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    if (c >= 0xC2 && c <= 0xDF) { n = 1; v = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; v = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; v = c & 0x07; }
    else return 0;
    for (size_t k = 1; k <= n; ++k) {
        if (i + k >= s.size()) return 0;
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        v = v << 6 | (d & 0x3F);
    }
    if ((n == 2 && (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF))) || (n == 3 && (v < 0x10000 || v > 0x10FFFF)))
        return 0;
    *cp = v;
    return n + 1;
}

// A name's next unit in UTF-16 order: code points below U+E000 first, then
// those above U+FFFF (their lead surrogates), then U+E000..U+FFFF; a byte
// that starts no letter is a unit of its own after every letter, so any two
// names have one order.
uint32_t next_unit(std::string_view s, size_t* at) {
    uint32_t cp = 0;
    const size_t n = letter_at(s, *at, &cp);
    if (n == 0) return 0x110000u + static_cast<unsigned char>(s[(*at)++]);
    *at += n;
    if (cp < 0xE000) return cp;
    if (cp >= 0x10000) return cp - 0x10000 + 0xE000;
    return cp + 0x100000;
}
}  // namespace

bool valid_utf8(std::string_view s) {
    uint32_t cp = 0;
    for (size_t i = 0, n = 0; i < s.size(); i += n) {
        if ((n = letter_at(s, i, &cp)) == 0) return false;
    }
    return true;
}

int compare_utf16(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const uint32_t ua = next_unit(a, &i), ub = next_unit(b, &j);
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    return i < a.size() ? 1 : j < b.size() ? -1 : 0;
}
}  // namespace psx_path

namespace duck_pack {

namespace {

constexpr size_t kMaxName = 192;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <typename T>
std::optional<T> decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    T value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const T digit = static_cast<T>(c - '0');
        if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::nullopt;
        value = static_cast<T>(value * 10 + digit);
    }
    return value;
}

std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t dash = text.find('-', start);
        fields.push_back(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
        if (dash == std::string_view::npos) break;
        start = dash + 1;
        if (fields.size() > 10) break;  // more than any grammar takes
    }
    return fields;
}

bool ascii_lower_equals(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

bool parse(const char* name, DuckTextureKey& out) {
    std::string_view text(name);
    if (text.size() > kMaxName || text.find_first_of("/\\") != std::string_view::npos) return false;
    const size_t dot = text.find('.');
    if (dot != std::string_view::npos) {
        if (!image_extension_text(text)) return false;
        text = text.substr(0, dot);
    }
    const std::vector<std::string_view> f = split_fields(text);
    if (f.size() != 10 && f.size() != 7) return false;
    DuckTextureKey key{};
    if (f[0] == "texupload") key.kind = 0;
    else if (f[0] == "texpage") key.kind = 1;
    else return false;
    std::string_view format = f[1];
    if (format.size() > 2 && format.substr(0, 2) == "ST") {
        key.semi_transparent = 1;
        format.remove_prefix(2);
    }
    if (format == "P4") key.format = 0;
    else if (format == "P8") key.format = 1;
    else if (format == "C16") key.format = 2;
    else return false;
    if (f[2].size() != 16) return false;
    const auto texture = number<uint64_t>(f[2]);
    if (!texture) return false;
    key.texture_hash = *texture;
    size_t at = 3;
    if (key.format != 2) {
        if (f.size() != 10 || f[3].size() != 16) return false;
        const auto palette = number<uint64_t>(f[3]);
        if (!palette) return false;
        key.palette_hash = *palette;
        at = 4;
    } else if (f.size() != 7) {
        return false;
    }
    if (!dimensions(f[at], key.source_width, key.source_height)) return false;
    const auto ox = number<uint16_t>(f[at + 1]);
    const auto oy = number<uint16_t>(f[at + 2]);
    if (!ox || !oy) return false;
    key.offset_x = *ox;
    key.offset_y = *oy;
    if (!dimensions(f[at + 3], key.width, key.height)) return false;
    if (key.format != 2) {
        if (f[8].empty() || f[8][0] != 'P') return false;
        const auto pmin = number<uint32_t>(f[8].substr(1));
        const auto pmax = number<uint32_t>(f[9]);
        if (!pmin || !pmax || *pmin > 255 || *pmax > 255) return false;
        key.palette_min = static_cast<uint8_t>(*pmin);
        key.palette_max = static_cast<uint8_t>(*pmax);
    }
    if (!valid_key(key)) return false;
    out = key;
    return true;
}

// snprintf's result for the canonical name; negative for an invalid key.
int write_name(const DuckTextureKey& key, char* buffer, size_t size) {
    const char* kind = key.kind == 0 ? "texupload" : "texpage";
    const char* st = key.semi_transparent ? "ST" : "";
    const char* format = key.format == 0 ? "P4" : key.format == 1 ? "P8" : "C16";
    if (key.format == 2) {
        return std::snprintf(buffer, size, "%s-%s%s-%016llX-%ux%u-%u-%u-%ux%u", kind, st, format,
                             static_cast<unsigned long long>(key.texture_hash), unsigned{key.source_width},
                             unsigned{key.source_height}, unsigned{key.offset_x}, unsigned{key.offset_y},
                             unsigned{key.width}, unsigned{key.height});
    }
    return std::snprintf(buffer, size, "%s-%s%s-%016llX-%016llX-%ux%u-%u-%u-%ux%u-P%u-%u", kind, st, format,
                         static_cast<unsigned long long>(key.texture_hash),
                         static_cast<unsigned long long>(key.palette_hash), unsigned{key.source_width},
                         unsigned{key.source_height}, unsigned{key.offset_x}, unsigned{key.offset_y},
                         unsigned{key.width}, unsigned{key.height}, unsigned{key.palette_min},
                         unsigned{key.palette_max});
}

}  // namespace

template <>
std::optional<uint64_t> number<uint64_t>(std::string_view text) {
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        const int d = hex_digit(c);
        if (d < 0 || value >> 60) return std::nullopt;
        value = value << 4 | static_cast<uint64_t>(d);
    }
    return value;
}

template <>
std::optional<uint16_t> number<uint16_t>(std::string_view text) {
    return decimal<uint16_t>(text);
}

template <>
std::optional<uint32_t> number<uint32_t>(std::string_view text) {
    return decimal<uint32_t>(text);
}

bool dimensions(std::string_view text, uint16_t& w, uint16_t& h) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    const auto a = number<uint16_t>(text.substr(0, x));
    const auto b = number<uint16_t>(text.substr(x + 1));
    if (!a || !b || !*a || !*b) return false;
    w = *a;
    h = *b;
    return true;
}

bool valid_key(const DuckTextureKey& k) {
    if (k.kind > 1 || k.format > 2 || k.semi_transparent > 1) return false;
    if (k.source_width < 1 || k.source_width > 1024 || k.source_height < 1 || k.source_height > 512) return false;
    if (k.width < 1 || k.height < 1) return false;
    const unsigned t = texels_per_word(k.format);
    if (k.format != 2 && (k.offset_x % t || k.width % t)) return false;
    if (unsigned{k.offset_x} + k.width > unsigned{k.source_width} * t) return false;
    if (unsigned{k.offset_y} + k.height > k.source_height) return false;
    if (k.kind == 1) {
        if (k.source_height != 256 || k.source_width != 256 / t) return false;
        if (unsigned{k.offset_x} + k.width > 256 || unsigned{k.offset_y} + k.height > 256) return false;
    }
    if (k.format == 2) return k.palette_hash == 0 && k.palette_min == 0 && k.palette_max == 0;
    if (k.palette_max < k.palette_min) return false;
    return k.format != 0 || k.palette_max <= 15;
}

std::string stem(const DuckTextureKey& key) {
    if (!valid_key(key)) return {};
    char buffer[kMaxName];
    const int n = write_name(key, buffer, sizeof buffer);
    if (n < 0 || static_cast<size_t>(n) >= kMaxName) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

bool image_extension_text(std::string_view name) {
    const size_t slash = name.find_last_of('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view ext = name.substr(dot);
    return ascii_lower_equals(ext, ".png") || ascii_lower_equals(ext, ".jpg") ||
           ascii_lower_equals(ext, ".jpeg") || ascii_lower_equals(ext, ".webp");
}

bool image_extension(const std::filesystem::path& path) {
    return image_extension_text(psx_path::utf8(path.filename()));
}

}  // namespace duck_pack

extern "C" int duck_texture_parse_name(const char* name, DuckTextureKey* out) {
    if (!name || !out) return 0;
    try {
        return duck_pack::parse(name, *out) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int duck_texture_format_name(const DuckTextureKey* key, char* buffer, size_t size) {
    if (!key || !buffer || !size || !duck_pack::valid_key(*key)) return 0;
    const int n = duck_pack::write_name(*key, buffer, size);
    return n >= 0 && static_cast<size_t>(n) < size ? 1 : 0;
}

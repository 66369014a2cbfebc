// The on-screen display's font; the savestate layer's menu images draw with
// it too, so it lives below both.
#pragma once

#include "platform/font8x8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Glyphs beyond ASCII that the program's own texts use (rows as in FONT8X8).
struct OsdExtraGlyph {
    char32_t code;
    uint8_t rows[8];
};
inline constexpr OsdExtraGlyph kOsdExtraGlyphs[] = {
    {U'\u2014', {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},  // em dash
    {U'\u2013', {0x00, 0x00, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00}},  // en dash
    {U'\u2026', {0x00, 0x00, 0x00, 0x00, 0x00, 0xDB, 0xDB, 0x00}},  // ellipsis
    {U'\u00D7', {0x00, 0x63, 0x36, 0x1C, 0x36, 0x63, 0x00, 0x00}},  // multiplication sign
    {U'\u00B0', {0x1C, 0x36, 0x36, 0x1C, 0x00, 0x00, 0x00, 0x00}},  // degree sign
    {U'\u2022', {0x00, 0x00, 0x0C, 0x1E, 0x1E, 0x0C, 0x00, 0x00}},  // bullet
    {U'\u2192', {0x00, 0x10, 0x30, 0x7F, 0x30, 0x10, 0x00, 0x00}},  // rightwards arrow
    {U'\u2190', {0x00, 0x04, 0x06, 0x7F, 0x06, 0x04, 0x00, 0x00}},  // leftwards arrow
};
inline constexpr unsigned kOsdExtraBase = 128;

// The pixel rows of one character of osd_glyphs' text.
inline const uint8_t* osd_glyph_rows(unsigned char c) {
    if (c >= kOsdExtraBase && c - kOsdExtraBase < std::size(kOsdExtraGlyphs)) return kOsdExtraGlyphs[c - kOsdExtraBase].rows;
    if (c < 32 || c > 126) c = '?';
    return FONT8X8[c - 32];
}

// UTF-8 text as one byte per character drawn: ASCII 32..126 as it is, a
// character of kOsdExtraGlyphs as kOsdExtraBase + its index, typographic
// quotes and the no-break space as their plain forms, and any other
// character (or a byte that is not UTF-8) as one "?".
inline std::string osd_glyphs(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t code = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < n; ++k) {
            const unsigned char c = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
            if ((c & 0xC0) != 0x80) {
                n = 0;
                break;
            }
            code = code << 6 | (c & 0x3F);
        }
        if (n == 0) {
            out += '?';
            ++i;
            continue;
        }
        i += n;
        if (code < 0x80) {
            out += static_cast<char>(code);
            continue;
        }
        char mapped = '?';
        if (code == U'\u2018' || code == U'\u2019') mapped = '\'';
        else if (code == U'\u201C' || code == U'\u201D') mapped = '"';
        else if (code == U'\u00A0') mapped = ' ';
        for (size_t g = 0; g < std::size(kOsdExtraGlyphs); ++g) {
            if (kOsdExtraGlyphs[g].code == code) mapped = static_cast<char>(kOsdExtraBase + g);
        }
        out += mapped;
    }
    return out;
}

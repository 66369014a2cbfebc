// Native text: translations written in the game's own glyph codes. A JSON
// catalog of translated messages by id, a strict UTF-8 decoder, an encoder
// that lays a message out in lines and pages of fixed width as 16-bit glyph
// codes, and a tool that composes accented letters in a 4-bit font atlas
// from glyphs it already holds. Every operation answers true or false with
// one message in the error text, which it empties first.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TamarindV4 {

struct NativeTextEntry {
    std::string id;
    std::string original;     // the source text
    std::string translation;
    std::string source_sha256;  // of the source the translation was made from
};

class NativeTextCatalog {
public:
    // Replaces the entries with the catalog in json_text for the language
    // (empty: the catalog's own). A refused catalog leaves none.
    bool load(const std::string& json_text, const std::string& language, std::string& error);
    // The entry of exactly that id, valid until the next load; or null.
    const NativeTextEntry* find(const std::string& id) const;
    const std::map<std::string, NativeTextEntry>& entries() const { return entries_; }

private:
    std::map<std::string, NativeTextEntry> entries_;
};

constexpr size_t kNativeTextCatalogLimit = 8u * 1024u * 1024u;

bool native_text_utf8(const std::string& text, std::vector<uint32_t>& code_points, std::string& error);

struct NativeTextLayout {
    uint32_t line_width = 0;      // glyphs per line, 1 to 1024
    uint32_t lines_per_page = 0;  // 1 to 128
    uint16_t space_glyph = 0;
    uint16_t line_break_bits = 0;  // on the last glyph of a line
    uint16_t page_break_bits = 0;  // on the last glyph of a page
    uint16_t end_bits = 0;         // on the last glyph of the message
    uint16_t glyph_bits_a = 0;     // on every glyph
    uint16_t glyph_bits_b = 0;
};

using NativeGlyphMap = std::map<uint32_t, uint16_t>;

// The glyph codes of a message; glyphs is left empty on failure.
bool native_text_encode(const std::string& text, const NativeGlyphMap& glyph_map, const NativeTextLayout& layout,
                        std::vector<uint16_t>& glyphs, std::string& error);

// 4-bit colour indices, two a byte, row-major, the even pixel in the low
// nibble; colour 0 is empty. Cells are numbered row by row.
struct NativeFontAtlas {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t cell_width = 0;
    uint32_t cell_height = 0;
    std::vector<uint8_t> pixels;
};

// Any other value draws the diaeresis.
enum NativeGlyphMark : uint32_t {
    kNativeMarkAcute = 0,
    kNativeMarkTilde = 1,
    kNativeMarkDiaeresis = 2,
    kNativeMarkInverted = 3,  // the glyph turned by 180 degrees
    kNativeMarkGrave = 4,
    kNativeMarkCircumflex = 5,
    kNativeMarkCedilla = 6,
};

// Draws the source cell, its first clear_rows rows left out and the mark
// added, into the empty target cell; the atlas is untouched on failure.
bool native_font_compose(NativeFontAtlas& atlas, uint16_t source_glyph, uint16_t target_glyph, NativeGlyphMark mark,
                         std::string& error, uint32_t clear_rows = 0);

}  // namespace TamarindV4

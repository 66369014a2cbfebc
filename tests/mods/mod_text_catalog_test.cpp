// Native text: the catalog's size limit, schema, entry refusals and
// messages; the strict UTF-8 decoder; laying messages out in lines and pages
// with their break bits; and composing marked glyphs in a 4-bit atlas.
#include "mods/mod_text_catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace TamarindV4;

const std::string kSha(64, 'a');

std::string entry(const std::string& id, const std::string& original = "Hello",
                  const std::string& translation = "\"Hallo\"", const std::string& sha = kSha) {
    return "{\"id\":\"" + id + "\",\"original\":\"" + original + "\",\"translation\":" + translation +
           ",\"source_sha256\":\"" + sha + "\"}";
}

std::string catalog(const std::string& entries, const std::string& language = "de", const std::string& schema = "1") {
    return "{\"schema\":" + schema + ",\"language\":\"" + language + "\",\"entries\":[" + entries + "]}";
}

TEST(NativeTextCatalog, LoadsEntriesByIdForItsLanguage) {
    NativeTextCatalog c;
    std::string error = "stale";
    ASSERT_TRUE(c.load(catalog(entry("b.title") + "," + entry("a.menu", "Menu", "\"\"")), "", error)) << error;
    EXPECT_EQ(error, "");
    ASSERT_EQ(c.entries().size(), 2u);
    EXPECT_EQ(c.entries().begin()->first, "a.menu");
    ASSERT_NE(c.find("b.title"), nullptr);
    EXPECT_EQ(c.find("b.title")->translation, "Hallo");
    EXPECT_EQ(c.find("a.menu")->translation, "");
    EXPECT_EQ(c.find("a.men"), nullptr);

    EXPECT_TRUE(c.load(catalog(entry("x")), "de", error)) << error;
    EXPECT_FALSE(c.load(catalog(entry("x")), "fr", error));
    EXPECT_EQ(error, "Expected native-text schema 1 and the selected language");
    EXPECT_TRUE(c.entries().empty());  // a refused load leaves none, not the last catalog
}

TEST(NativeTextCatalog, EightMebibytesAreReadOneByteMoreIsNot) {
    std::string text = catalog(entry("x"));
    text.resize(kNativeTextCatalogLimit, ' ');
    NativeTextCatalog c;
    std::string error;
    EXPECT_TRUE(c.load(text, "", error)) << error;
    text += ' ';
    EXPECT_FALSE(c.load(text, "", error));
    EXPECT_EQ(error, "Translation catalog exceeds 8 MiB");
}

TEST(NativeTextCatalog, RefusalsAndTheirMessages) {
    const std::string id161(161, 'i');
    const std::string id160(160, 'i');
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // empty: loads
    };
    const std::string schema = "Expected native-text schema 1 and the selected language";
    const Case cases[] = {
        {"schema 2", catalog(entry("x"), "de", "2"), schema},
        {"schema as text", catalog(entry("x"), "de", "\"1\""), schema},
        {"schema 1.5 reads as 1", catalog(entry("x"), "de", "1.5"), ""},
        {"no language", catalog(entry("x"), ""), schema},
        {"root is an array", "[" + catalog(entry("x")) + "]", schema},
        {"entries not an array", "{\"schema\":1,\"language\":\"de\",\"entries\":{}}", schema},
        {"element not an object", catalog("3"), "Invalid or duplicate translation ID: "},
        {"duplicate", catalog(entry("x") + "," + entry("y") + "," + entry("x")),
         "Invalid or duplicate translation ID: x"},
        {"id of 160 bytes", catalog(entry(id160)), ""},
        {"id of 161 bytes", catalog(entry(id161)), "Invalid or duplicate translation ID: " + id161},
        {"empty original", catalog(entry("x", "")), "Invalid or duplicate translation ID: x"},
        {"translation not text", catalog(entry("x", "Hello", "7")), "Invalid or duplicate translation ID: x"},
        {"upper-case digest", catalog(entry("x", "Hello", "\"Hallo\"", std::string(64, 'A'))),
         "Missing source SHA-256: x"},
        {"short digest", catalog(entry("x", "Hello", "\"Hallo\"", std::string(63, 'a'))),
         "Missing source SHA-256: x"},
        {"NUL in original", catalog(entry("x", "a\\u0000b")), "x: Invalid UTF-8 text"},
        {"NUL in translation", catalog(entry("x", "Hello", "\"\\u0000\"")), "x: Invalid UTF-8 text"},
        {"other keys ignored", catalog("{\"id\":\"x\",\"note\":[1],\"original\":\"o\",\"translation\":\"t\","
                                       "\"source_sha256\":\"" + kSha + "\"}"),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeTextCatalog catalog_;
        std::string error;
        const bool ok = catalog_.load(c.text, "", error);
        EXPECT_EQ(ok, c.message.empty());
        EXPECT_EQ(error, c.message);
        if (!ok) {
            EXPECT_TRUE(catalog_.entries().empty());
        }
    }
    // Bytes that are not UTF-8 are the parser's to refuse, with its message.
    NativeTextCatalog c;
    std::string error;
    for (const std::string& broken : {std::string("{\"schema\":1,"), catalog(entry("x", "\xC0\x80"))}) {
        EXPECT_FALSE(c.load(broken, "", error));
        EXPECT_NE(error, "");
    }
}

// A text that is not UTF-8, as bytes or as an escaped lone surrogate, is the
// entry's fault: it is refused with the entry's id and what the decoder
// found, wherever in the catalog it stands. Only a catalog that is not JSON
// at all gets the JSON reader's own message.
TEST(NativeTextCatalog, TextsThatAreNotUtf8AreRefusedWithTheirId) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // empty: loads
    };
    const Case cases[] = {
        {"overlong NUL in original", catalog(entry("x", "\xC0\x80")), "x: Invalid UTF-8 text"},
        {"stray continuation byte in translation", catalog(entry("x", "Hello", "\"a\x80\"")), "x: Invalid UTF-8 text"},
        {"cut-off sequence in translation", catalog(entry("x", "Hello", "\"ab\xE2\x82\"")), "x: Truncated UTF-8 text"},
        {"lone high surrogate in translation", catalog(entry("x", "Hello", "\"\\uD800\"")), "x: Invalid Unicode scalar"},
        {"lone low surrogate in original", catalog(entry("x", "a\\uDC00b")), "x: Invalid Unicode scalar"},
        {"high surrogate before a letter", catalog(entry("x", "\\uD83D\\u0041")), "x: Invalid Unicode scalar"},
        {"the second entry", catalog(entry("a") + "," + entry("b", "\xED\xA0\x80")), "b: Invalid Unicode scalar"},
        {"an entry in error before it", catalog(entry("a", "") + "," + entry("b", "\xC0\x80")),
         "Invalid or duplicate translation ID: a"},
        {"a digest in error first", catalog(entry("x", "\xC0\x80", "\"Hallo\"", "x")), "Missing source SHA-256: x"},
        {"in a key the catalog ignores", catalog("{\"id\":\"x\",\"note\":\"\xFF\",\"original\":\"o\",\"translation\":"
                                                 "\"t\",\"source_sha256\":\"" + kSha + "\"}"),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeTextCatalog catalog_;
        std::string error = "stale";
        EXPECT_EQ(catalog_.load(c.text, "", error), c.message.empty());
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(catalog_.entries().empty(), !c.message.empty());
    }

    // A surrogate pair is one character, kept as its four bytes.
    NativeTextCatalog pair;
    std::string error;
    ASSERT_TRUE(pair.load(catalog(entry("x", "Hello", "\"\\uD83D\\uDE00!\"")), "", error)) << error;
    EXPECT_EQ(pair.find("x")->translation, "\xF0\x9F\x98\x80!");

    // Not JSON: the reader's message, also when a text is not UTF-8 either.
    for (const std::string& text : {catalog(entry("x", "\xC0\x80")) + ",", catalog(entry("x", "\xC0\x80")).substr(0, 40),
                                    std::string("{\"schema\":01}")}) {
        SCOPED_TRACE(text);
        NativeTextCatalog c;
        EXPECT_FALSE(c.load(text, "", error));
        EXPECT_NE(error.find("parse error"), std::string::npos) << error;
    }
}

// The JSON reader has no nesting limit of its own: a catalog nested past
// json11's 200 levels (in a key the catalog ignores) is read. The reader of
// texts that are not UTF-8 goes 512 levels deep; past them such a catalog
// gets the JSON reader's message.
TEST(NativeTextCatalog, DeepNestingIsReadAsTheJsonReaderReadsIt) {
    auto nested = [](size_t depth, const std::string& original) {
        return "{\"schema\":1,\"language\":\"de\",\"deep\":" + std::string(depth, '[') + std::string(depth, ']') +
               ",\"entries\":[" + entry("x", original) + "]}";
    };
    NativeTextCatalog c;
    std::string error;
    for (size_t depth : {201u, 100000u}) {
        EXPECT_TRUE(c.load(nested(depth, "Hello"), "", error)) << depth << ": " << error;
        ASSERT_NE(c.find("x"), nullptr);
    }
    EXPECT_FALSE(c.load(nested(300, "\xC0\x80"), "", error));
    EXPECT_EQ(error, "x: Invalid UTF-8 text");
    EXPECT_FALSE(c.load(nested(600, "\xC0\x80"), "", error));
    EXPECT_NE(error.find("parse error"), std::string::npos) << error;
    EXPECT_TRUE(c.entries().empty());
}

// json11, whose grammar the catalog follows, reads no byte-order mark: a
// catalog that begins with one is not JSON, though the JSON reader used here
// would skip the mark.
TEST(NativeTextCatalog, ACatalogBeginningWithAByteOrderMarkIsNotJson) {
    const std::string bom = "\xEF\xBB\xBF";
    for (const std::string& text : {bom + catalog(entry("x")), bom + catalog(entry("x", "\xC0\x80"))}) {
        NativeTextCatalog c;
        std::string error;
        EXPECT_FALSE(c.load(text, "", error));
        EXPECT_EQ(error, "Translation catalog begins with a byte-order mark");
        EXPECT_TRUE(c.entries().empty());
    }
    // The same catalog without the mark loads.
    NativeTextCatalog c;
    std::string error;
    EXPECT_TRUE(c.load(catalog(entry("x")), "", error)) << error;
}

std::vector<uint32_t> decode(const std::string& text, std::string& error) {
    std::vector<uint32_t> out = {99};
    native_text_utf8(text, out, error);
    return out;
}

TEST(NativeTextUtf8, StrictDecoding) {
    struct Case {
        std::string bytes;
        std::vector<uint32_t> points;
        std::string message;
    };
    const Case cases[] = {
        {"A\x7F", {0x41, 0x7F}, ""},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}, ""},
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}, ""},
        {std::string("a\0b", 3), {}, "Invalid UTF-8 text"},
        {"\xC0\x80", {}, "Invalid UTF-8 text"},
        {"\xC1\xBF", {}, "Invalid UTF-8 text"},
        {"\x80", {}, "Invalid UTF-8 text"},
        {"\xF5\x80\x80\x80", {}, "Invalid UTF-8 text"},
        {"ab\xC3", {}, "Truncated UTF-8 text"},
        {"\xE2\x82", {}, "Truncated UTF-8 text"},
        {"\xC3\x41", {}, "Invalid UTF-8 continuation"},
        {"\xE2\xC2\xAC", {}, "Invalid UTF-8 continuation"},
        {"\xE0\x80\x80", {}, "Invalid Unicode scalar"},
        {"\xED\xA0\x80", {}, "Invalid Unicode scalar"},
        {"\xED\x9F\xBF", {0xD7FF}, ""},
        {"\xF0\x8F\xBF\xBF", {}, "Invalid Unicode scalar"},
        {"\xF4\x90\x80\x80", {}, "Invalid Unicode scalar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::string error = "stale";
        EXPECT_EQ(decode(c.bytes, error), c.points);
        EXPECT_EQ(error, c.message);
    }
}

// Glyph codes: a letter's code is its place in the alphabet (a = 1).
NativeGlyphMap letters() {
    NativeGlyphMap map;
    for (uint32_t c = 'a'; c <= 'z'; ++c) map[c] = static_cast<uint16_t>(c - 'a' + 1);
    return map;
}

constexpr uint16_t kSpaceGlyph = 0x40, kLine = 0x1000, kPage = 0x2000, kEnd = 0x4000, kA = 0x0100, kB = 0x0200;

NativeTextLayout layout(uint32_t width, uint32_t lines) {
    NativeTextLayout l;
    l.line_width = width;
    l.lines_per_page = lines;
    l.space_glyph = kSpaceGlyph;
    l.line_break_bits = kLine;
    l.page_break_bits = kPage;
    l.end_bits = kEnd;
    l.glyph_bits_a = kA;
    l.glyph_bits_b = kB;
    return l;
}

// The glyphs with the bits every glyph carries taken off again.
std::vector<uint16_t> encode(const std::string& text, const NativeTextLayout& l, std::string& error) {
    std::vector<uint16_t> glyphs = {1, 2, 3};
    const bool ok = native_text_encode(text, letters(), l, glyphs, error);
    for (uint16_t& g : glyphs) {
        EXPECT_EQ(g & (kA | kB), kA | kB);
        g = static_cast<uint16_t>(g & ~(kA | kB));
    }
    EXPECT_EQ(ok, error.empty());
    return glyphs;
}

uint16_t g(char c, uint16_t bits = 0) { return static_cast<uint16_t>((c - 'a' + 1) | bits); }

TEST(NativeTextEncode, WordsWrapAtTheLineWidthAndBreakPages) {
    std::string error;
    // 4 + 1 + 5 fills a 10-glyph line.
    EXPECT_EQ(encode("abcd efghi", layout(10, 4), error),
              (std::vector<uint16_t>{g('a'), g('b'), g('c'), g('d'), kSpaceGlyph, g('e'), g('f'), g('g'), g('h'),
                                     g('i', kEnd | kPage)}));
    // A six-letter word goes to the next line, without the space.
    EXPECT_EQ(encode("abcd efghij", layout(10, 4), error),
              (std::vector<uint16_t>{g('a'), g('b'), g('c'), g('d', kLine), g('e'), g('f'), g('g'), g('h'), g('i'),
                                     g('j', kEnd | kPage)}));
    // The second break of a two-line page is a page break.
    EXPECT_EQ(encode("ab cd ef", layout(2, 2), error),
              (std::vector<uint16_t>{g('a'), g('b', kLine), g('c'), g('d', kPage), g('e'), g('f', kEnd | kPage)}));
    EXPECT_EQ(encode("ab\ncd\nef\fgh", layout(8, 2), error),
              (std::vector<uint16_t>{g('a'), g('b', kLine), g('c'), g('d', kPage), g('e'), g('f', kPage), g('g'),
                                     g('h', kEnd | kPage)}));
    // Spaces at the start of a line are dropped.
    EXPECT_EQ(encode("  ab", layout(8, 2), error), (std::vector<uint16_t>{g('a'), g('b', kEnd | kPage)}));
}

TEST(NativeTextEncode, Refusals) {
    struct Case {
        std::string text;
        NativeTextLayout layout;
        std::string message;
    };
    const Case cases[] = {
        {"ab", layout(0, 1), "Invalid native text layout"},
        {"ab", layout(1025, 1), "Invalid native text layout"},
        {"ab", layout(8, 0), "Invalid native text layout"},
        {"ab", layout(8, 129), "Invalid native text layout"},
        {"", layout(8, 1), "Empty translated message"},
        {"a\xC3", layout(8, 1), "Truncated UTF-8 text"},
        {"ab\n", layout(8, 1), "Translation ends with an empty line/page"},
        {"ab ", layout(8, 1), ""},
        {"ab\n\ncd", layout(8, 2), "Empty translated line/page"},
        {"\fab", layout(8, 2), "Empty translated line/page"},
        {"   ", layout(8, 2), "Translation ends with an empty line/page"},
        {"aZ", layout(8, 2), "Unsupported native glyph U+005A"},
        {"a\xF0\x9F\x98\x80", layout(8, 2), "Unsupported native glyph U+1F600"},
        {"abcdefghi", layout(8, 2), "A translated word exceeds the native line width"},
        {"a bcdefghij", layout(8, 2), "A translated word exceeds the native line width"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::string error;
        const std::vector<uint16_t> glyphs = encode(c.text, c.layout, error);
        EXPECT_EQ(error, c.message);
        if (!c.message.empty()) {
            EXPECT_TRUE(glyphs.empty());
        }
    }
}

TEST(NativeTextEncode, BufferHoldsThirtyTwoThousandSevenHundredSixtyEightGlyphs) {
    std::string text;
    for (int i = 0; i < 32; ++i) text += (i ? " " : "") + std::string(1024, 'a');
    std::string error;
    EXPECT_EQ(encode(text, layout(1024, 128), error).size(), 32768u);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(encode(text + " a", layout(1024, 128), error).empty());
    EXPECT_EQ(error, "Translated message exceeds native buffer limit");
}

// An atlas of cells side by side, all empty.
NativeFontAtlas atlas(uint32_t cells, uint32_t cw = 16, uint32_t ch = 16) {
    NativeFontAtlas a;
    a.width = cells * cw;
    a.height = ch;
    a.cell_width = cw;
    a.cell_height = ch;
    a.pixels.assign(size_t{a.width} * a.height / 2, 0);
    return a;
}

uint8_t px(const NativeFontAtlas& a, uint32_t cell, uint32_t x, uint32_t y) {
    const size_t p = size_t{y} * a.width + cell * a.cell_width + x;
    return p % 2 ? a.pixels[p / 2] >> 4 : a.pixels[p / 2] & 0x0F;
}

void set(NativeFontAtlas& a, uint32_t cell, uint32_t x, uint32_t y, uint8_t colour) {
    const size_t p = size_t{y} * a.width + cell * a.cell_width + x;
    uint8_t& b = a.pixels[p / 2];
    b = p % 2 ? static_cast<uint8_t>((b & 0x0F) | colour << 4) : static_cast<uint8_t>((b & 0xF0) | colour);
}

// A box of colour 3 in columns 5-10 of rows top..bottom, one pixel of 5.
void box(NativeFontAtlas& a, uint32_t cell, uint32_t top, uint32_t bottom) {
    for (uint32_t y = top; y <= bottom; ++y) {
        for (uint32_t x = 5; x <= 10; ++x) set(a, cell, x, y, 3);
    }
    set(a, cell, 6, top, 5);
}

std::vector<std::string> picture(const NativeFontAtlas& a, uint32_t cell) {
    std::vector<std::string> rows;
    for (uint32_t y = 0; y < a.cell_height; ++y) {
        std::string row;
        for (uint32_t x = 0; x < a.cell_width; ++x) row += "0123456789ABCDEF"[px(a, cell, x, y)];
        rows.push_back(row);
    }
    return rows;
}

TEST(NativeFontCompose, AcuteMovesAGlyphDownForHeadroom) {
    NativeFontAtlas a = atlas(2);
    box(a, 0, 1, 6);
    std::string error;
    ASSERT_TRUE(native_font_compose(a, 0, 1, kNativeMarkAcute, error)) << error;
    const std::vector<std::string> rows = picture(a, 1);
    EXPECT_EQ(rows[0], "0000000033000000");  // (8, 0) and (9, 0) in the ink colour
    EXPECT_EQ(rows[1], "0000000330000000");
    EXPECT_EQ(rows[2], "0000000000000000");
    EXPECT_EQ(rows[3], "0000035333300000");  // the glyph's top row, two rows lower
    EXPECT_EQ(rows[8], "0000033333300000");
    EXPECT_EQ(rows[9], "0000000000000000");
    EXPECT_EQ(px(a, 0, 6, 1), 5);  // the source stays
    // The even pixel of a byte is its low nibble.
    EXPECT_EQ(a.pixels[(3 * a.width + 16 + 6) / 2], 0x35);
}

TEST(NativeFontCompose, MarksDrawnWhereTheyBelong) {
    struct Case {
        NativeGlyphMark mark;
        std::vector<std::pair<int, int>> dots;  // relative to (cx, top)
    };
    const Case cases[] = {
        {kNativeMarkGrave, {{-2, -3}, {-1, -3}, {-1, -2}, {0, -2}}},
        {kNativeMarkCircumflex, {{0, -3}, {1, -3}, {-1, -2}, {2, -2}}},
        {kNativeMarkTilde, {{-1, -3}, {0, -3}, {3, -3}, {-2, -2}, {1, -2}, {2, -2}}},
        {kNativeMarkDiaeresis, {{-2, -3}, {-1, -3}, {2, -3}, {3, -3}}},
        {static_cast<NativeGlyphMark>(42), {{-2, -3}, {-1, -3}, {2, -3}, {3, -3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mark));
        NativeFontAtlas a = atlas(2);
        box(a, 0, 5, 9);
        std::string error;
        ASSERT_TRUE(native_font_compose(a, 0, 1, c.mark, error)) << error;
        int inked = 0;
        for (uint32_t y = 0; y < 5; ++y) {
            for (uint32_t x = 0; x < 16; ++x) inked += px(a, 1, x, y) != 0;
        }
        EXPECT_EQ(inked, static_cast<int>(c.dots.size()));
        for (const auto& [dx, dy] : c.dots) EXPECT_EQ(px(a, 1, 8 + dx, 5 + dy), 3) << dx << "," << dy;
    }
}

TEST(NativeFontCompose, InvertedCedillaAndClearedRows) {
    NativeFontAtlas a = atlas(3);
    box(a, 0, 2, 4);
    std::string error;
    ASSERT_TRUE(native_font_compose(a, 0, 1, kNativeMarkInverted, error)) << error;
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(px(a, 1, x, y), px(a, 0, 15 - x, 15 - y)) << x << "," << y;
    }
    // Rows left out: the top row of the box (and its colour 5) is gone.
    ASSERT_TRUE(native_font_compose(a, 0, 2, kNativeMarkCedilla, error, 3)) << error;
    EXPECT_EQ(px(a, 2, 6, 2), 0);
    EXPECT_EQ(px(a, 2, 6, 3), 3);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{8, 5}, {9, 6}, {8, 7}, {7, 7}}) {
        EXPECT_EQ(px(a, 2, x, y), 3) << x << "," << y;
    }
}

TEST(NativeFontCompose, RefusalsLeaveTheAtlasAsItWas) {
    auto with_box = [](uint32_t top, uint32_t bottom) {
        NativeFontAtlas a = atlas(2);
        box(a, 0, top, bottom);
        return a;
    };
    NativeFontAtlas occupied = with_box(4, 8);
    set(occupied, 1, 15, 15, 1);
    NativeFontAtlas odd = atlas(2);
    odd.width = 31;
    NativeFontAtlas short_pixels = atlas(2);
    short_pixels.pixels.pop_back();
    NativeFontAtlas wide_cell = atlas(1, 66, 16);
    NativeFontAtlas small_cell = atlas(2, 8, 8);
    set(small_cell, 0, 3, 4, 3);
    struct Case {
        const char* name;
        NativeFontAtlas atlas;
        uint16_t source, target;
        NativeGlyphMark mark;
        uint32_t clear_rows;
        std::string message;
    };
    const Case cases[] = {
        {"odd width", odd, 0, 1, kNativeMarkAcute, 0, "Invalid native font atlas"},
        {"pixels short", short_pixels, 0, 1, kNativeMarkAcute, 0, "Invalid native font atlas"},
        {"cell over 64", wide_cell, 0, 0, kNativeMarkAcute, 0, "Invalid native font atlas"},
        {"same cell", with_box(4, 8), 0, 0, kNativeMarkAcute, 0, "Glyph cell outside native atlas"},
        {"past the cells", with_box(4, 8), 0, 2, kNativeMarkAcute, 0, "Glyph cell outside native atlas"},
        {"all rows cleared", with_box(4, 8), 0, 1, kNativeMarkAcute, 16, "Glyph cell outside native atlas"},
        {"occupied", occupied, 0, 1, kNativeMarkAcute, 0, "Destination glyph cell is occupied"},
        {"blank", atlas(2), 0, 1, kNativeMarkAcute, 0, "Source font glyph is blank"},
        {"cleared blank", with_box(4, 8), 0, 1, kNativeMarkAcute, 9, "Source font glyph is blank"},
        {"no headroom", with_box(0, 13), 0, 1, kNativeMarkAcute, 0, "No native-font headroom for accent"},
        {"small cell", small_cell, 0, 1, kNativeMarkTilde, 0, "Native cell too small for an accent"},
        {"no room below", with_box(4, 13), 0, 1, kNativeMarkCedilla, 0, "No native-font room for cedilla"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeFontAtlas a = c.atlas;
        std::string error;
        EXPECT_FALSE(native_font_compose(a, c.source, c.target, c.mark, error, c.clear_rows));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(a.pixels, c.atlas.pixels);
    }
    // Just enough room: the box reaches row 12 and the cedilla row 15.
    NativeFontAtlas a = with_box(4, 12);
    std::string error;
    EXPECT_TRUE(native_font_compose(a, 0, 1, kNativeMarkCedilla, error)) << error;
    a = with_box(0, 12);
    EXPECT_TRUE(native_font_compose(a, 0, 1, kNativeMarkAcute, error)) << error;
    EXPECT_EQ(px(a, 1, 5, 15), 3);
}

}  // namespace

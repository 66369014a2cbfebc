// The 2D text: the text font's packets, cells, palettes, pen and count;
// the sprite-font cell index through the sign table and its entries; the
// large and small sprite fonts; all three drawn by the software rasteriser
// over synthetic fonts. The ROM-font codes, the button code, the return
// from mode 0x10 and the display-start move.
#include <gtest/gtest.h>

#include "pages_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kString = 0x80150000u, kPackets = 0x80170000u;

class Text : public PagesMachine {
protected:
    void SetUp() override {
        PagesMachine::SetUp();
        set_word(kPacketArea, kPackets);
        fresh_tables();
        // The sign table: the signs 0x3A..0x40 through their entries (0x3F
        // and every other byte through the converter).
        for (uint32_t b = 0x20; b <= 0x40; ++b) set_word(0x80010144u + 4 * (b - 0x20), 0x80024A74u);
        const std::pair<uint32_t, uint32_t> entries[] = {{0x3A, 0x80024A58u}, {0x3B, 0x80024A60u},
                                                         {0x3C, 0x80024A70u}, {0x3D, 0x80024A68u},
                                                         {0x3E, 0x80024A50u}, {0x40, 0x80024A48u}};
        for (auto [b, e] : entries) set_word(0x80010144u + 4 * (b - 0x20), e);
    }

    struct Glyph {
        int16_t x, y;
        uint8_t u, v;
        uint16_t palette;
    };
    // The glyphs of table A's entry 1 in drawing order (the links run from
    // the last packet back to the first).
    std::vector<Glyph> text_glyphs() {
        std::vector<Glyph> out;
        for (uint32_t a = word(kOtA + 4) & 0xFFFFFF; a != (kOtA & 0xFFFFFF); a = word(0x80000000u | a) & 0xFFFFFF) {
            const uint32_t p = 0x80000000u | a;
            out.insert(out.begin(), {static_cast<int16_t>(half(p + 8)), static_cast<int16_t>(half(p + 10)),
                                     byte(p + 12), byte(p + 13), half(p + 14)});
        }
        return out;
    }
};

// ---- Text font -------------------------------------------------------------------

struct TextCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t count;
    std::vector<int16_t> xs;            // pen x of each glyph, from x 100
    std::vector<uint32_t> cells;        // cell of each glyph
    std::vector<uint16_t> palettes;
};

TEST_F(Text, CellsPalettesAndThePenFollowTheBytes) {
    const TextCase cases[] = {
        {"a space counts, then the count ends it", {0x41, 0x42, 0x20, 0x43}, 3, {100, 106}, {0x51, 0x52},
         {0x3F1E, 0x3F1E}},
        {"sound marks stand on the character before", {0xB6, 0xDE, 0xB7, 0xDF, 0xDE, 0x41}, 9,
         {100, 100, 106, 106, 106, 112}, {0x06, 0x2E, 0x07, 0x2F, 0x2E, 0x51},
         {0x3CDE, 0x3CDE, 0x3CDE, 0x3CDE, 0x3CDE, 0x3F1E}},
        {"v and the at sign share a cell", {0x76, 0x40}, 5, {100, 106}, {0x50, 0x50}, {0x3CDE, 0x3F1E}},
        {"the ranges' ends and the special bytes", {0x30, 0x5A, 0xB0, 0xDF, 0x21, 0xA5, 0xA6, 0x61, 0x0A, 0x5B},
         10, {100, 106, 112, 112, 118, 124, 130, 136, 142, 148},
         {0x40, 0x6A, 0x00, 0x2F, 0x6B, 0x30, 0x31, 0x61, 0x0A, 0x5B},
         {0x3F1E, 0x3F1E, 0x3CDE, 0x3CDE, 0x3F1E, 0x3CDE, 0x3CDE, 0x3CDE, 0x3CDE, 0x3CDE}},
        {"a count of 0 builds nothing", {0x41}, 0, {}, {}, {}},
        {"a negative count builds nothing", {0x41}, -5, {}, {}, {}},
        {"an empty string builds nothing", {}, 4, {}, {}, {}},
    };
    for (const TextCase& t : cases) {
        SCOPED_TRACE(t.what);
        fresh_tables();
        set_word(kPacketArea, kPackets);
        put_string(kString, t.bytes);
        call_routine(kTextFontFn, kString, 100, 50, static_cast<uint32_t>(t.count));
        const std::vector<Glyph> g = text_glyphs();
        ASSERT_EQ(g.size(), t.xs.size());
        for (size_t k = 0; k < g.size(); ++k) {
            EXPECT_EQ(g[k].x, t.xs[k]) << k;
            EXPECT_EQ(g[k].y, 50) << k;
            EXPECT_EQ(g[k].u, 128 + (t.cells[k] & 15) * 8) << k;
            EXPECT_EQ(g[k].v, 128 + ((t.cells[k] >> 4) & 15) * 8) << k;
            EXPECT_EQ(g[k].palette, t.palettes[k]) << k;
        }
        EXPECT_EQ(word(kPacketArea), kPackets + 40 * static_cast<uint32_t>(t.xs.size()));
    }
}

// Every word of one character's packet: the raw opaque quad of 8 x 8
// texels on page 0x2F; the colour and the two padding halfwords untouched.
TEST_F(Text, OneCharacterIsARawOpaqueQuadOfEightTexels) {
    for (uint32_t o = 0; o < 40; o += 4) set_word(kPackets + o, 0xA5A5A5A5u);
    put_string(kString, {0x5A});
    call_routine(kTextFontFn, kString, 0xFFFE, 200, 1);
    const uint32_t want[10] = {(kOtA & 0xFFFFFFu) | 0x09000000u,
                               0x2DA5A5A5u,
                               0x00C8FFFEu,
                               0x3F1EB0D0u,
                               0x00C80005u,
                               0x002FB0D7u,
                               0x00CFFFFEu,
                               0xA5A5B7D0u,
                               0x00CF0005u,
                               0xA5A5B7D7u};
    for (uint32_t k = 0; k < 10; ++k) EXPECT_EQ(word(kPackets + 4 * k), want[k]) << k;
    EXPECT_EQ(word(kOtA + 4) & 0xFFFFFF, kPackets & 0xFFFFFF);
}

// Text in the text font over the synthetic font: signs in the second
// palette, a katakana pair with its mark, lower case in its own cells.
TEST_F(Text, TextFontMatchesItsPicture) {
    start_drawing();
    put_text_font();
    put_string(kString, {'R', 'U', 'C', 'K', 'U', 'S', '!', ' ', '1', '9', '9', '7'});
    call_routine(kTextFontFn, kString, 16, 16, 12);
    put_string(kString + 0x40, {0xB6, 0xDE, 0xB7, 0xDF, 0x20, 'v', '@', 'a', 'z', 0xA5, 0xA6});
    call_routine(kTextFontFn, kString + 0x40, 16, 40, 32);
    put_string(kString + 0x80, {'L', 'I', 'M', 'I', 'T', 'E', 'D'});
    call_routine(kTextFontFn, kString + 0x80, 200, 100, 3);
    const std::vector<uint32_t> drawn = draw_tables();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/text_font.png", 0, 0.0);
}

TEST_F(Text, EveryCheckOfAStringCanBeResumed) {
    put_string(kString, {0x41, 0xDE, 0x20, 0x42});
    const SwitchedCall c = switching_call(kTextFontFn, kString, 10, 10, 4);
    EXPECT_TRUE(c.returned) << c.fatal;
    EXPECT_GT(c.switches.size(), 8u);
}

// ---- Sprite-font cell index -----------------------------------------------------

TEST_F(Text, CellIndexOfDigitsLettersSignsAndTheRest) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x30, 0},    {0x39, 9},    {0x41, 17},  {0x61, 17},  {0x5A, 42},   {0x7A, 42},  {0x3A, 10},
        {0x3B, 11},   {0x3C, 12},   {0x3D, 13},  {0x3E, 14},  {0x3F, 15},   {0x40, 16},  {0x5B, 43},
        {0x60, 48},   {0x7B, 43},   {0x7F, 47},  {0x80, 48},  {0xFF, 175},  {0x00, 208}, {0x1F, 239},
        {0x20, 240},  {0x2F, 255},  {0x141, 17}, {0x161, 17}, {0x13A, 10},
    };
    for (auto [c, cell] : cases) EXPECT_EQ(call_routine(kCellIndex, c), cell) << std::hex << c;
    // An entry gives its sign's cell whatever byte led to it.
    set_word(0x80010144u + 4 * (0x21 - 0x20), 0x80024A48u);
    EXPECT_EQ(call_routine(kCellIndex, 0x21), 16u);
}

// The last entry runs on into the converter: natively while the code there
// is intact, through the dispatcher when it is not, with the same cell.
TEST_F(Text, TheLastEntryRunsOnIntoTheConverter) {
    EXPECT_EQ(call_routine(kCellIndex, 0x3C), 12u);
    refuse_native(0x80024A74u);
    const int before = refused_runs();
    EXPECT_EQ(call_routine(kCellIndex, 0x3C), 12u);
    EXPECT_EQ(refused_runs(), before + 1);
}

// ---- Sprite fonts ------------------------------------------------------------------

// Both fonts: one packet per character linked at entry 0 of table A, each
// a copy of the one before with its own corners; the grey level and the
// palette row only by their low bytes; a copy of the last packet left at
// the new free-packet pointer.
TEST_F(Text, SpriteFontPacketsCellsAndPen) {
    struct Font {
        uint32_t fn;
        int size, cols, v0;
    } fonts[] = {{kLargeFont, 16, 8, 128}, {kSmallFont, 8, 16, 224}};
    for (const Font& f : fonts) {
        SCOPED_TRACE(f.size);
        fresh_tables();
        set_word(kFreePacket, kPackets);
        put_string(kString, {'A', '9', 'z'});
        call5(f.fn, 40, 60, 0x103, 0x180, kString);
        EXPECT_EQ(word(kFreePacket), kPackets + 120);
        const uint32_t cells[3] = {17, 9, 42};
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t p = kPackets + 40 * k;
            const int u = 128 + (cells[k] % f.cols) * f.size, v = (f.v0 + (cells[k] / f.cols) * f.size) & 0xFF;
            const int x = 40 + f.size * static_cast<int>(k), e = f.size - 1;
            EXPECT_EQ(word(p + 4), 0x2C808080u) << k;
            EXPECT_EQ(half(p + 14), (243u << 6) | 31u) << "palette row 3 at x 496";
            EXPECT_EQ(half(p + 22), 0x001Fu);
            const int want[4][4] = {{x, 60, u, v}, {x + e, 60, u + e, v}, {x, 60 + e, u, v + e},
                                    {x + e, 60 + e, u + e, v + e}};
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(half(p + 8 + 8 * c), want[c][0]) << k << " corner " << c;
                EXPECT_EQ(half(p + 10 + 8 * c), want[c][1]) << k << " corner " << c;
                EXPECT_EQ(byte(p + 12 + 8 * c), want[c][2]) << k << " corner " << c;
                EXPECT_EQ(byte(p + 13 + 8 * c), want[c][3]) << k << " corner " << c;
            }
        }
        // The links run from entry 0 through the third, second and first.
        EXPECT_EQ(word(kOtA) & 0xFFFFFF, (kPackets + 80) & 0xFFFFFF);
        EXPECT_EQ(word(kPackets + 80) & 0xFFFFFF, (kPackets + 40) & 0xFFFFFF);
        EXPECT_EQ(word(kPackets + 40) & 0xFFFFFF, kPackets & 0xFFFFFF);
        EXPECT_EQ(word(kPackets + 120 + 8), word(kPackets + 80 + 8)) << "the copy past the last";
        // An empty string and one starting with a line feed: nothing linked,
        // the pointer unchanged, the packet's header written all the same.
        for (std::vector<uint8_t> s : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x0A, 'A'}}) {
            fresh_tables();
            set_word(kFreePacket, kPackets + 0x400);
            put_string(kString, s);
            call5(f.fn, 0, 0, 2, 0x40, kString);
            EXPECT_EQ(word(kFreePacket), kPackets + 0x400);
            EXPECT_EQ(word(kOtA), 0x00FFFFFFu);
            EXPECT_EQ(word(kPackets + 0x404), 0x2C404040u);
        }
    }
}

TEST_F(Text, SpriteFontsMatchTheirPicture) {
    start_drawing();
    put_sprite_fonts();
    set_word(kFreePacket, kPackets);
    put_string(kString, {'R', 'u', 'c', 'k', 'u', 's', '0', '9', ':', '@', '?'});
    call5(kLargeFont, 8, 16, 2, 0x80, kString);
    put_string(kString + 0x40, {'S', 'E', 'T', ' ', 'p', 'o', 's', 'i', 't', 'i', 'o', 'n', '!', 0x0A, 'X'});
    call5(kSmallFont, 208, 216, 3, 0x80, kString + 0x40);
    put_string(kString + 0x80, {'D', 'I', 'M', '4', '2'});
    call5(kLargeFont, 8, 120, 0x103, 0x40, kString + 0x80);
    const std::vector<uint32_t> drawn = draw_tables();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/sprite_fonts.png", 0, 0.0);
}

TEST_F(Text, EveryCheckOfASpriteStringCanBeResumed) {
    put_string(kString, {'1', '2'});
    for (uint32_t fn : {kLargeFont, kSmallFont}) {
        set_word(kFreePacket, kPackets);
        set_word(ctx.gpr[PSX_REG_SP] + 16, kString);
        const SwitchedCall c = switching_call(fn, 8, 8, 2, 0x80);
        EXPECT_TRUE(c.returned) << c.fatal;
        EXPECT_GT(c.switches.size(), 8u);
        EXPECT_EQ(word(kFreePacket), kPackets + 80);
    }
}

// ---- ROM-font codes, controller bits, display start -------------------------------

TEST_F(Text, RomFontCodesByRangeAndSignTable) {
    // Ranges {code, reference}: digits, upper case, lower case.
    set_halves(0x80077D20u, {0x824F, 0x30, 0x8260, 0x41, 0x8281, 0x61});
    for (uint32_t i = 0; i < 33; ++i) set_half(0x80077D2Cu + 2 * i, static_cast<uint16_t>(0x8100 + i));
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x20, 0x8100}, {0x2F, 0x810F}, {0x30, 0x824F}, {0x39, 0x8258}, {0x3A, 0x8110}, {0x40, 0x8116},
        {0x41, 0x8260}, {0x5A, 0x8279}, {0x5B, 0x8117}, {0x60, 0x811C}, {0x61, 0x8281}, {0x7A, 0x829A},
        {0x7B, 0x811D}, {0x7E, 0x8120}, {0x7F, 0},      {0x80, 0},      {0xFF, 0},      {0x1F, 0},
        {0x00, 0},      {0x130, 0x824F},
    };
    for (auto [c, code] : cases) EXPECT_EQ(call_routine(0x80024324u, c), code) << std::hex << c;
    // A range whose reference lies above its code gives a 32-bit result.
    set_halves(0x80077D20u, {0x0001, 0x0040});
    EXPECT_EQ(call_routine(0x80024324u, 0x30), 0xFFFFFFF1u);
}

TEST_F(Text, ButtonCodeAndTheReturnFromModeSixteen) {
    const std::pair<uint32_t, uint32_t> codes[] = {{0xF0, 1}, {0xB0, 4}, {0x30, 8}, {0x10, 0x10}, {0, 2}, {0x0F, 2}};
    for (auto [bits, code] : codes) EXPECT_EQ(call_routine(0x8002447Cu, bits), code) << std::hex << bits;

    set_half(0x800CE6C8u, 0xFFFF);
    set_half(0x800CE6CAu, 1);
    set_word(kGameMode, 0x10);
    set_word(pad_held(0), 0x0800);
    call_routine(0x80024444u);
    EXPECT_EQ(word(kGameMode), 0x10u) << "Select not held";
    EXPECT_EQ(half(0x800CE6CAu), 1u);
    set_word(pad_held(0), 0x0100);
    call_routine(0x80024444u);
    EXPECT_EQ(word(kGameMode), 0xFFFFFFFFu) << "the saved mode sign-extended";
    EXPECT_EQ(half(0x800CE6CAu), 0u);
}

TEST_F(Text, TheDisplayStartMovesByTheStepAndIsApplied) {
    constexpr uint32_t kBlock = 0x80140002u;  // a block at a half-word boundary
    std::vector<std::vector<uint16_t>> applied;
    fake(0x8005A3C4u, [this, &applied](CPUState& c) {
        std::vector<uint16_t> env;
        for (uint32_t k = 0; k < 10; ++k) env.push_back(half(c.gpr[PSX_REG_A0] + 2 * k));
        applied.push_back(env);
    });
    struct Case {
        uint32_t bits, step;
        uint16_t x0, y0, x, y;
    } cases[] = {
        {0, 4, 10, 20, 10, 20},       {0x2000, 4, 10, 20, 14, 20},  {0x8000, 1, 0, 20, 0xFFFF, 20},
        {0xA000, 4, 10, 20, 10, 20},  {0x4000, 3, 10, 20, 10, 23},  {0x1000, 3, 10, 20, 10, 17},
        {0x1800, 3, 10, 20, 0, 0},    {0x6000, 0x10000, 5, 6, 5, 6},
    };
    for (const Case& c : cases) {
        applied.clear();
        for (uint32_t k = 0; k < 10; ++k) set_half(kBlock + 0x408 + 2 * k, static_cast<uint16_t>(0x1110 * k));
        set_half(kBlock + 0x408, c.x0);
        set_half(kBlock + 0x40A, c.y0);
        call_routine(0x800244BCu, kBlock, c.bits, c.step);
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(half(kBlock + 0x408), c.x) << std::hex << c.bits;
        EXPECT_EQ(half(kBlock + 0x40A), c.y) << std::hex << c.bits;
        EXPECT_EQ(applied[0][0], c.x);
        EXPECT_EQ(applied[0][1], c.y);
        for (uint32_t k = 2; k < 10; ++k) {
            EXPECT_EQ(half(kBlock + 0x408 + 2 * k), 0x1110 * k) << "the rest unchanged";
            EXPECT_EQ(applied[0][k], 0x1110 * k);
        }
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], 0x801FFF00u);
    }
}

// The record is stored back by partial words: each word's left half (SWL)
// and right half (SWR) are stores of their own, each naming its own guest
// address, the right half's the word after the left half's.
std::vector<std::pair<uint32_t, uint32_t>> s_word_stores;  // aligned address, last store pc
void noting_store_word(uint32_t a, uint32_t v) {
    s_word_stores.push_back({a, g_debug_last_store_pc});
    psx_write_word(a, v);
}

TEST_F(Text, EachHalfOfTheMovedRecordsPartialWordsNamesItsOwnStore) {
    constexpr uint32_t kBlock = 0x80140002u;  // the record at +0x408 lies at a half-word boundary
    fake(0x8005A3C4u, [](CPUState&) {});
    for (uint32_t k = 0; k < 10; ++k) set_half(kBlock + 0x408 + 2 * k, static_cast<uint16_t>(0x1110 * k + 1));
    s_word_stores.clear();
    ctx.write_word = noting_store_word;
    call_routine(0x800244BCu, kBlock, 0x2000u, 4u);
    ctx.write_word = psx_write_word;
    std::vector<std::pair<uint32_t, uint32_t>> halves;
    for (const auto& st : s_word_stores) {
        if (st.first >= kBlock + 0x406 && st.first < kBlock + 0x41E) halves.push_back(st);
    }
    ASSERT_EQ(halves.size(), 10u) << "five words, two halves each";
    for (uint32_t w = 0; w < 5; ++w) {
        const uint32_t at = kBlock + 0x408 + 4 * w;
        EXPECT_EQ(halves[2 * w], std::make_pair((at + 3) & ~3u, 0x800245C0u)) << "left half of word " << w;
        EXPECT_EQ(halves[2 * w + 1], std::make_pair(at & ~3u, 0x800245C4u)) << "right half of word " << w;
    }
    EXPECT_EQ(half(kBlock + 0x408), 5u) << "x moved by the step";
    for (uint32_t k = 1; k < 10; ++k) EXPECT_EQ(half(kBlock + 0x408 + 2 * k), 0x1110 * k + 1);
}

// Each word of the working copy is loaded once to be stored back, as the
// guest loads it into a register once for both halves: a second load would
// be one more read for a watch or a read callback to see.
std::vector<uint32_t> s_word_loads;
uint32_t noting_read_word(uint32_t a) {
    s_word_loads.push_back(a);
    return psx_read_word(a);
}

TEST_F(Text, EachWordOfTheWorkingCopyIsLoadedOnceToBeStoredBack) {
    constexpr uint32_t kBlock = 0x80140002u;
    fake(0x8005A3C4u, [](CPUState&) {});
    const uint32_t copy = ctx.gpr[PSX_REG_SP] - 48u + 16u;  // the working copy in the routine's frame
    s_word_loads.clear();
    ctx.read_word = noting_read_word;
    call_routine(0x800244BCu, kBlock, 0u, 0u);
    ctx.read_word = psx_read_word;
    std::vector<uint32_t> loads;
    for (uint32_t a : s_word_loads) {
        if (a >= copy && a < copy + 20u) loads.push_back(a);
    }
    EXPECT_EQ(loads, (std::vector<uint32_t>{copy, copy + 4, copy + 8, copy + 12, copy + 16}));
}

}  // namespace
}  // namespace Tamarind::test

// The game's primitive builders on synthetic guest memory: the real SDK
// packet routines underneath, the packets decoded from the ordering tables,
// and the screens drawn through the graphics library by the software
// rasteriser and compared with golden pictures.
#include <climits>
#include <cstdlib>
#include <random>

#include "builders_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kGradient = 0x80045508u, kList = 0x80045618u, kInsetList = 0x80045898u;
constexpr uint32_t kSprite = 0x80045A94u, kShaded = 0x80045C54u, kBar = 0x80045E2Cu, kStrip = 0x80045F40u;
constexpr uint32_t kFill = 0x80046070u, kIcon = 0x8004619Cu, kSlide = 0x800462F8u, kRowLevel = 0x80046640u;
constexpr uint32_t kDrum = 0x80046680u, kValue = 0x80046A18u, kTwoDigits = 0x80046FD0u;
constexpr uint32_t kBackdrop = 0x800471FCu, kMarkers = 0x80047498u, kStatus = 0x80047828u;
constexpr uint32_t kEntryMenu = 0x80047A50u, kResults = 0x80048754u, kNameList = 0x80048848u;
constexpr uint32_t kFlagAt = 0x800489DCu, kRankOf = 0x80048A60u, kRectQuad = 0x80048AE4u;
constexpr uint32_t kStats = 0x80048D54u, kMarker = 0x80048F68u, kBlack = 0x80049150u;
constexpr uint32_t kListData = 0x80079700u, kDesc = 0x80079E00u;
constexpr uint32_t kScroll = 0x800DB0DCu, kMask = 0x800DCCDEu;

class Builders : public BuilderMachine {
protected:
    // A list of n entries at kListData: entry i at x 10 + 20 i, y 20 + i,
    // texels (8 i, 4 i), 16 x 12, the given flags.
    void make_list(uint32_t n, uint8_t flags) {
        for (uint32_t i = 0; i < n; ++i)
            set_list_entry(kListData + 12 * i, kPage4, clut(i % 8), static_cast<uint16_t>(10 + 20 * i),
                           static_cast<uint8_t>(20 + i), static_cast<uint8_t>(8 * i), static_cast<uint8_t>(4 * i), 16,
                           12, flags);
    }
    // Descriptors of the digits, symbol and separator of the panel value and
    // of the counter; the marker pairs; the drum entries; the status and
    // entry menu sprites; the lists the screens draw.
    void make_screen_data() {
        for (uint32_t d = 0; d < 10; ++d) {
            set_descriptor(0x80079CECu + 8 * d, kPage4, clut(d % 8), static_cast<uint8_t>(16 * d), 0, 10, 14);
            set_descriptor(0x80079C7Cu + 8 * d, kPage4, clut(7 - d % 8), static_cast<uint8_t>(16 * d), 32, 12, 16);
        }
        set_descriptor(0x80079D3Cu, kPage4, clut(2), 0xA0, 0x10, 12, 14);
        set_descriptor(0x80079D44u, kPage4, clut(3), 0xB0, 0x10, 4, 14);
        for (uint32_t b = 0; b < 4; ++b) {
            set_descriptor(0x80079D94u + 16 * b, kPage4, clut(b), static_cast<uint8_t>(32 * b), 0x40, 30, 20);
            set_descriptor(0x80079D9Cu + 16 * b, kPage4, clut(b + 4), static_cast<uint8_t>(32 * b), 0x60, 20, 12);
        }
        for (uint32_t k = 0; k < 7; ++k)
            set_descriptor(0x80079D4Cu + 8 * k, kPage4, clut(k), static_cast<uint8_t>(32 * k), 0x80, 0x7F, 0x3F);
        for (uint32_t k = 0; k < 4; ++k)
            set_descriptor(0x80079DD4u + 8 * k, kPage4, clut(k + 2), static_cast<uint8_t>(48 * k), 0xA0, 40, 30);
        for (uint32_t i = 0; i < 4; ++i)
            set_descriptor(0x80079BA4u + 8 * i, kPage4, clut(i), static_cast<uint8_t>(16 * i), 0x20, 14, 14);
        const uint32_t menu[] = {0x80079BC4u, 0x80079BCCu, 0x80079BD4u, 0x80079BDCu, 0x80079BE4u, 0x80079BECu};
        for (uint32_t q = 0; q < 6; ++q)
            set_descriptor(menu[q], kPage4, clut(q + 1), static_cast<uint8_t>(40 * q), 0xC0, 30, 14);
        auto list = [&](uint32_t at, uint32_t n, uint16_t x, uint8_t y) {
            for (uint32_t i = 0; i < n; ++i)
                set_list_entry(at + 12 * i, kPage4, clut(i), static_cast<uint16_t>(x + 90 * i), y,
                               static_cast<uint8_t>(64 * i), 0xE0, 60, 16, 0);
        };
        list(0x80079A08u, 2, 40, 8);
        list(0x80079A20u, 1, 100, 8);
        list(0x80079A38u, 8, 0, 200);
        list(0x80079774u, 2, 20, 8);
        list(0x800797D4u, 6, 0, 220);
    }
    static uint32_t x0(const Packet& p) { return p.words[1] & 0xFFFFu; }
};

// ---- Sprite lists -------------------------------------------------------------

TEST_F(Builders, SpriteListCountsAndLayouts) {
    make_list(4, 0);
    struct Case {
        int32_t count;
        size_t packets;
        uint32_t width;  // of the first quad on screen
    } cases[] = {{0, 0, 0}, {INT_MIN, 0, 0}, {-2, 2, 32}, {3, 3, 16}, {1, 1, 16}};
    for (const Case& c : cases) {
        start_frame(0);
        call_routine(kList, kListData, static_cast<uint32_t>(c.count), entry_a(0));
        const std::vector<Packet> got = entry_packets(entry_a(0));
        ASSERT_EQ(got.size(), c.packets) << c.count;
        EXPECT_EQ(packets_built(), 40 * c.packets);
        if (got.empty()) continue;
        const Packet& first = got.back();  // the list's first sprite is drawn last
        EXPECT_EQ(first.at, kPacketArea0);
        EXPECT_EQ(first.code(), 0x2C);
        EXPECT_EQ(first.words[0] & 0xFFFFFFu, 0x808080u);
        EXPECT_EQ(first.words[1], 20u << 16 | 10u);
        EXPECT_EQ(first.words[3], 20u << 16 | (10u + c.width));
        EXPECT_EQ(first.words[4] & 0xFFFFu, 16u) << "texture corners are never doubled";
        EXPECT_EQ(first.words[6] & 0xFFFFu, 12u << 8 | 0u);
    }
}

TEST_F(Builders, ListFlagsAndWrappedRows) {
    set_list_entry(kListData, kPage4, clut(1), 300, 0xF8, 0xF0, 0x10, 0x10, 0x10, 3);
    set_byte(kFadeByte, 0x30);
    struct Case {
        uint32_t routine, flags, code, colour;
    } cases[] = {{kList, 3, 0x2E, 0x303030}, {kList, 2, 0x2C, 0x303030}, {kList, 1, 0x2E, 0x808080},
                 {kInsetList, 3, 0x2E, 0x808080}, {kInsetList, 2, 0x2E, 0x808080}, {kInsetList, 0, 0x2C, 0x808080}};
    for (const Case& c : cases) {
        start_frame(0);
        set_byte(kListData + 11, static_cast<uint8_t>(c.flags));
        call_routine(c.routine, kListData, 1, entry_b(0), 0);
        const std::vector<Packet> got = entry_packets(entry_b(0));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].code(), c.code) << std::hex << c.routine << " flags " << c.flags;
        EXPECT_EQ(got[0].words[0] & 0xFFFFFFu, c.colour);
        EXPECT_EQ(got[0].y(2, 2), 0x108) << "y 0xF8 + 0x10 keeps its carry";
        EXPECT_EQ(got[0].words[4] & 0xFFu, 0u) << "u 0xF0 + 0x10 wraps";
    }
}

TEST_F(Builders, InsetListSqueezesAndMatchesTheListAtZero) {
    make_list(2, 1);
    call_routine(kList, kListData, 2, entry_a(0));
    const std::vector<Packet> plain = entry_packets(entry_a(0));
    start_frame(0);
    call_routine(kInsetList, kListData, 2, entry_a(0), 0);
    const std::vector<Packet> inset0 = entry_packets(entry_a(0));
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(inset0.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(plain[i].words, inset0[i].words);
    for (int32_t d : {3, 6, -4}) {
        start_frame(0);
        call_routine(kInsetList, kListData, 1, entry_a(0), static_cast<uint32_t>(d));
        const Packet p = entry_packets(entry_a(0)).at(0);
        EXPECT_EQ(p.y(0, 2), 20 + d);
        EXPECT_EQ(p.y(2, 2), 20 + 12 - d);
        EXPECT_EQ((p.words[6] >> 8) & 0xFFu, 12u) << "the whole texture, squeezed";
    }
    start_frame(0);
    call_routine(kInsetList, kListData, 0xFFFFFFFFu, entry_a(0), 0);
    EXPECT_EQ(packets_built(), 0u);
}

TEST_F(Builders, OneSpritePaletteOverrideAndGrey) {
    set_descriptor(kDesc, kPage4, clut(3), 0x10, 0x20, 24, 8);
    struct Case {
        uint32_t a3;
        uint16_t palette;
    } cases[] = {{0, clut(3)}, {0x10000, clut(3)}, {0x1234, 0x1234}, {0xABCD7777u, 0x7777}};
    for (const Case& c : cases) {
        start_frame(0);
        stack_arg(0x10, 0x1240);  // only the low byte: the grey level
        call_routine(kSprite, kDesc, 50, 60, c.a3);
        const Packet p = entry_packets(entry_a(1)).at(0);
        EXPECT_EQ(p.words[2] >> 16, c.palette) << std::hex << c.a3;
        EXPECT_EQ(p.words[0], 0x2C404040u);
        EXPECT_EQ(p.words[7], (60u + 8) << 16 | (50u + 24));
        EXPECT_EQ(p.words[4] >> 16, kPage4);
    }
}

TEST_F(Builders, MarkerBlinksWithBitTwoOfTheFrameCounter) {
    set_descriptor(0x80079E8Cu, kPage4, clut(2), 0, 0, 16, 16);
    std::vector<int> shown;
    for (uint32_t n = 0; n < 16; ++n) {
        start_frame(0);
        set_word(kFrameWord, n);
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        call_routine(kMarker, 100, 120);
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
        shown.push_back(static_cast<int>(entry_packets(entry_a(1)).size()));
        EXPECT_EQ(packets_built(), 40u * shown.back());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1}));
}

TEST_F(Builders, BackgroundsGoBehindEverythingOfTheirBuffer) {
    for (uint32_t idx : {0u, 1u}) {
        start_frame(idx ^ 1);
        start_frame(idx);
        stack_arg(0x10, 0x22);
        stack_arg(0x14, 0x33);
        call_routine(kGradient, 0x1FF, 2, 3, 0x11);
        call_routine(kBlack);
        call_routine(kBlack);
        const std::vector<Packet> back = entry_packets(entry_b(255, idx));
        ASSERT_EQ(back.size(), 3u) << idx;
        EXPECT_EQ(back[0].at, (idx ? kPacketArea1 : kPacketArea0) + 36 + 16) << "the newer packet draws first";
        EXPECT_EQ(back[0].words, (std::vector<uint32_t>{0x60000000u, 0, 240u << 16 | 512u}));
        EXPECT_EQ(back[2].words, (std::vector<uint32_t>{0x380302FFu, 0, 0x000302FFu, 512u, 0x00332211u, 240u << 16,
                                                        0x00332211u, 240u << 16 | 512u}));
        EXPECT_EQ(packets_built(idx), 36u + 32u);
        EXPECT_EQ(table_packets(kHeaderB + 20 * (idx ^ 1)).size(), 0u) << "the other buffer's table";
    }
}

// ---- Quads, bars, strips and icon cells ----------------------------------

TEST_F(Builders, SinglePacketBuildersCodesEntriesAndCorners) {
    set_descriptor(kDesc, kPage4, clut(1), 0x20, 0x30, 0x10, 0x08);
    start_frame(0);
    call_routine(kBar, 0x24, 0xC0, 0xC8);
    call_routine(kStrip, 2, 0x28);
    stack_arg(0x10, 0x44);
    call_routine(kFill, 10, 20, 30, 40);
    for (uint32_t i = 0; i < 5; ++i) stack_arg(0x10 + 4 * i, i == 0 ? 0x2F : 0x100 + 0x20 * i);
    call_routine(kShaded, kDesc, 0x140, 0x58, 0x38);
    const std::vector<Packet> b1 = entry_packets(entry_b(1));
    ASSERT_EQ(b1.size(), 3u);
    EXPECT_EQ(b1[2].code(), 0x2F);  // the bar
    EXPECT_EQ(b1[2].words[1], 0xC0u << 16 | 0x24u);
    EXPECT_EQ(b1[2].words[7], (0xC0u + 0x1F) << 16 | (0x24u + 0xC8));
    EXPECT_EQ(b1[2].words[2], 0x3C5Eu << 16 | 0xB040u);
    EXPECT_EQ(b1[2].words[8] & 0xFFFFu, 0xCF41u);
    EXPECT_EQ(b1[1].code(), 0x2F);  // the strip, variant 1 for any non-zero
    EXPECT_EQ(b1[1].words[2], 0x3E1Eu << 16 | 0x70D8u);
    EXPECT_EQ(b1[1].words[7], (0x28u + 0x10) << 16 | 0x140u);
    EXPECT_EQ(b1[0].words[0], 0x2E444444u);  // the fill
    EXPECT_EQ(b1[0].words[7], 60u << 16 | 40u);
    const Packet g = entry_packets(entry_a(0)).at(0);
    EXPECT_EQ(g.code(), 0x3C);
    EXPECT_EQ(g.words.size(), 12u);
    EXPECT_EQ(g.words[0] & 0xFFFFFFu, 0x202020u);
    EXPECT_EQ(g.words[3], 0x404040u);
    EXPECT_EQ(g.words[6], 0x606060u);
    EXPECT_EQ(g.words[9], 0x808080u);
    EXPECT_EQ(g.words[10], (0x58u + 0x2F) << 16 | (0x140u + 0x38));
    EXPECT_EQ(g.words[11] & 0xFFFFu, 0x3830u);
    EXPECT_EQ(packets_built(), 40u * 3 + 52);
}

TEST_F(Builders, IconCellColumnsRowsAndPalette) {
    struct Case {
        uint32_t cell;
        uint8_t flag;
        uint32_t u, v;
        uint16_t palette;
    } cases[] = {{5, 0, 0xC0, 0x20, 0x3DDE}, {0x105, 0, 0xC0, 0x20, 0x3DDE}, {0xFFFFFFFDu, 0, 0xC0, 0xF0, 0x3DDE},
                 {4, 0x80, 0x80, 0x20, 0x3D9E}, {0, 0x7F, 0x80, 0, 0x3DDE}};
    for (const Case& c : cases) {
        start_frame(0);
        set_byte(kGameFlag, c.flag);
        call_routine(kIcon, 0x90, 0x48, c.cell, 0x1280);
        const Packet p = entry_packets(entry_a(0)).at(0);
        EXPECT_EQ(p.words[0], 0x2C808080u);
        EXPECT_EQ(p.words[2], static_cast<uint32_t>(c.palette) << 16 | c.v << 8 | c.u) << c.cell;
        EXPECT_EQ(p.words[8] & 0xFFFFu, ((c.v + 0xF) & 0xFF) << 8 | (c.u + 0x3F));
        EXPECT_EQ(p.words[7], (0x48u + 0xF) << 16 | (0x90u + 0x3F));
    }
}

TEST_F(Builders, RectangleTableQuads) {
    const int16_t table[9][4] = {{10, 20, 100, 50}, {0, 0, 15, 15}, {30, 40, 60, 20}, {5, 5, 0x45, 10},
                                 {1, 2, 3, 4},      {7, 8, 9, 10},  {0, 0, 320, 240}, {0, 0, 1, 1},
                                 {50, 60, -15, 30}};
    for (uint32_t r = 0; r < 9; ++r)
        for (uint32_t k = 0; k < 4; ++k) set_half(0x80010A58u + 8 * r + 2 * k, static_cast<uint16_t>(table[r][k]));
    struct Case {
        uint32_t rect;
        int32_t size;
        uint8_t code;
        int32_t w, h;
    } cases[] = {{2, 10, 0x28, 60, 20}, {0, 10, 0x2A, 100, 50}, {3, 5, 0x2A, 34, 5},
                 {1, 0, 0x2A, 0, 0},    {1, -1, 0x2A, -1, -1},  {8, 3, 0x2A, -4, 9}};
    for (const Case& c : cases) {
        start_frame(0);
        call_routine(kRectQuad, c.rect, static_cast<uint32_t>(c.size));
        const std::vector<Packet> got = entry_packets(entry_a(2));
        ASSERT_EQ(got.size(), 1u);
        const Packet& p = got[0];
        const int16_t* t = table[c.rect];
        EXPECT_EQ(p.words[0], static_cast<uint32_t>(c.code) << 24) << c.rect << " size " << c.size;
        EXPECT_EQ(p.x(0, 1), t[0]);
        EXPECT_EQ(p.x(1, 1), t[0] + c.w);
        EXPECT_EQ(p.y(2, 1), t[1] + c.h);
        EXPECT_EQ(p.x(3, 1), t[0] + c.w);
        EXPECT_EQ(packets_built(), 24u);
        const int64_t last = static_cast<int64_t>(static_cast<int32_t>(c.size * t[3])) * 0x66666667;
        EXPECT_EQ(ctx.hi, static_cast<uint32_t>(static_cast<uint64_t>(last) >> 32));
        EXPECT_EQ(ctx.lo, static_cast<uint32_t>(last));
    }
    EXPECT_EQ(word(ctx.gpr[PSX_REG_SP] - 0x70 + 0x10), static_cast<uint32_t>(10 | 20 << 16)) << "the table's copy";
}

// ---- Sliding cell ------------------------------------------------------------

TEST_F(Builders, SlidingCellCounterSteps) {
    constexpr uint32_t kRec = 0x800DB164u + 0x80 * 2;
    struct Case {
        int32_t counter, after;
        uint32_t result, packets;
        int in_top, in_bottom, out_top, out_bottom;
    } cases[] = {
        {0, 0, 1, 1, 0x38, 0x38 + 0x7F, 0, 0},
        {7, 6, 0, 2, 0x38 + 0x70, 0x38 + 0x7F, 0x38, 0x38 + 0x70},
        {-7, -6, 0, 2, 0x38, 0x38 + 0x0F, 0x38 + 0x0F, 0x38 + 0x7F},
        {1, 0, 0, 2, 0x38 + 0x10, 0x38 + 0x7F, 0x38, 0x38 + 0x10},
        {-8, -7, 0, 2, 0x38, 0x38 - 1, 0x38 - 1, 0x38 + 0x7F},
    };
    for (const Case& c : cases) {
        start_frame(0);
        set_word(kRec + 0x78, 0xFFFFFF09u);  // the outgoing cell: the low byte alone
        set_word(kRec + 0x7C, static_cast<uint32_t>(c.counter));
        stack_arg(0x10, 0x3318);
        EXPECT_EQ(call_routine(kSlide, 0x50, 0x38, 2, 0x105), c.result) << c.counter;
        EXPECT_EQ(static_cast<int32_t>(word(kRec + 0x7C)), c.after);
        EXPECT_EQ(packets_built(), 0x28u * c.packets);
        const std::vector<Packet> got = entry_packets(entry_b(0));
        ASSERT_EQ(got.size(), c.packets);
        const Packet& in = got.back();
        EXPECT_EQ(in.words[0], 0x2C181818u);
        EXPECT_EQ(in.y(0, 2), c.in_top);
        EXPECT_EQ(in.y(2, 2), c.in_bottom);
        EXPECT_EQ(in.words[2] & 0xFFFFu, 0x0040u) << "cell 5: u 0x40, v 0";
        EXPECT_EQ(in.words[2] >> 16, (0x1F5u << 6));
        EXPECT_EQ(in.words[4] >> 16, 0x80u | (640u + 64) / 64) << "8-bit page of cells 4..7";
        if (c.packets < 2) continue;
        const Packet& out = got.front();
        EXPECT_EQ(word(out.at) >> 24, 9u);
        EXPECT_EQ(out.y(0, 2), c.out_top);
        EXPECT_EQ(out.y(2, 2), c.out_bottom);
        EXPECT_EQ(out.words[2], (0x1F9u << 6) << 16 | 0x0040u);
        EXPECT_EQ(out.words[4] >> 16, 0x80u | (640u + 128) / 64);
        EXPECT_EQ(out.words[0], in.words[0]);
    }
}

// ---- Drum ------------------------------------------------------------------

TEST_F(Builders, RowBrightness) {
    struct Case {
        uint32_t z, c, level, band;
    } cases[] = {{120, 0x1FF, 0xFF, 1}, {87, 0x80, 0x3E, 0}, {0, 0x80, 0x90, 0}, {56, 1, 0, 0},
                 {152, 1, 0x40, 0},     {183, 1, 2, 0},      {55, 1, 0xFE, 0}, {151, 0x42, 0x42, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(call_routine(kRowLevel, c.z, c.c), c.level) << c.z;
        EXPECT_EQ(ctx.gpr[PSX_REG_A0], c.band);
        EXPECT_EQ(ctx.gpr[PSX_REG_V1], 0x40u);
    }
}

TEST_F(Builders, DrumLayoutsAndScrollSteps) {
    make_screen_data();
    struct Row {
        uint32_t entry;
        int y, h, top, bottom;
    };
    struct Case {
        int32_t g;
        uint32_t s;
        uint8_t mask;
        std::vector<Row> rows;  // in build order
        int32_t after;
        uint32_t result;
    } cases[] = {
        {0, 3, 0, {{2, 0x38, 0x1F, 0, 0x3E}, {3, 0x58, 0x3F, 0x77, 0x77}, {4, 0x98, 0x1F, 0x40, 2}}, 0, 1},
        {-7, 3, 0,
         {{1, 0x38, 0x1B, 0, 0x36}, {2, 0x54, 0x3B, 0x38, 0x77}, {3, 0x90, 0x23, 0x77, 0x0A}, {4, 0xB4, 3, 8, 2}},
         -6, 0},
        {7, 6, 0,
         {{5, 0x38, 3, 0, 6}, {6, 0x3C, 0x23, 8, 0x77}, {0, 0x60, 0x3B, 0x77, 0x3A}, {1, 0x9C, 0x1B, 0x38, 2}}, 6,
         0},
        {0, 2, 0x02, {{0, 0x38, 0x1F, 0, 0x3E}, {2, 0x58, 0x3F, 0x77, 0x77}, {3, 0x98, 0x1F, 0x40, 2}}, 0, 1},
        {0, 0, 0, {{6, 0x38, 0x1F, 0, 0x3E}, {0, 0x58, 0x3F, 0x77, 0x77}, {1, 0x98, 0x1F, 0x40, 2}}, 0, 1},
        {-1, 0, 0x7F, {}, 0, 1},  // every entry off: each step gives up after seven moves
        {2, 1, 0, {}, 1, 0},
    };
    for (const Case& c : cases) {
        start_frame(0);
        set_word(kScroll, static_cast<uint32_t>(c.g));
        set_byte(kMask, c.mask);
        EXPECT_EQ(call_routine(kDrum, c.s, 0x1277), c.result) << c.g << " " << c.s;
        EXPECT_EQ(static_cast<int32_t>(word(kScroll)), c.after);
        std::vector<Packet> got = entry_packets(entry_a(0));
        std::reverse(got.begin(), got.end());
        if (c.mask == 0x7F) {
            EXPECT_EQ(got.size(), 4u) << "g = -1 makes the first height 3";
            continue;
        }
        if (c.rows.empty()) continue;
        ASSERT_EQ(got.size(), c.rows.size());
        EXPECT_EQ(packets_built(), 0x34u * c.rows.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const Row& r = c.rows[i];
            const Packet& p = got[i];
            EXPECT_EQ(p.code(), 0x3C);
            EXPECT_EQ(p.words[2] >> 16, clut(r.entry)) << "row " << i;
            EXPECT_EQ(p.words[2] & 0xFFu, 32u * r.entry % 256);
            EXPECT_EQ(p.y(0, 3), r.y);
            EXPECT_EQ(p.y(2, 3), r.y + r.h);
            EXPECT_EQ(p.x(1, 3), 0xAF);
            EXPECT_EQ(p.words[0] & 0xFFu, static_cast<uint32_t>(r.top));
            EXPECT_EQ(p.words[6] & 0xFFu, static_cast<uint32_t>(r.bottom));
        }
    }
}

// ---- Numbers ---------------------------------------------------------------------

TEST_F(Builders, PanelValueDigitsSeparatorsAndSymbol) {
    make_screen_data();
    struct Case {
        uint32_t value;
        uint8_t flag;
        std::vector<int> xs;  // quads in build order (symbol first), 0x100 + x marks a separator
    } cases[] = {
        {0, 0, {0x3E, 0x36}},
        {999, 0, {0x3E, 0x36, 0x2A, 0x1E}},
        {1000, 0, {0x3E, 0x36, 0x2A, 0x1E, 0x100 + 0x1A, 0x12}},
        {65535, 0, {0x3E, 0x36, 0x2A, 0x1E, 0x100 + 0x1A, 0x12, 6}},
        {65535, 0x80, {0x42, 0x36, 0x2A, 0x100 + 0x26, 0x1E, 0x12}},
    };
    for (const Case& c : cases) {
        start_frame(0);
        set_byte(kGameFlag, c.flag);
        call_routine(kValue, 0x3E, 0xC8, c.value);
        std::vector<Packet> got = entry_packets(entry_a(1));
        std::reverse(got.begin(), got.end());
        ASSERT_EQ(got.size(), c.xs.size()) << c.value;
        for (size_t i = 0; i < got.size(); ++i) {
            const int x = c.xs[i] & 0xFF;
            EXPECT_EQ(static_cast<int>(x0(got[i])), x) << c.value << " quad " << i;
            const uint32_t palette = got[i].words[2] >> 16;
            if (c.flag & 0x80) {
                EXPECT_EQ(palette, 0x3C1Eu);
            }
            if (c.xs[i] >= 0x100) {
                EXPECT_EQ(got[i].words[2] & 0xFFu, 0xB0u) << "separator";
            }
        }
    }
    set_byte(kGameFlag, 0);
    start_frame(0);
    call_routine(kValue, 0xD8, 0xA2, 4294967295u);
    EXPECT_EQ(entry_packets(entry_a(1)).size(), 14u);
    set_byte(kGameFlag, 0xFF);
    start_frame(0);
    call_routine(kValue, 0xD8, 0xA2, 4294967295u);
    EXPECT_EQ(entry_packets(entry_a(1)).size(), 13u);
    EXPECT_EQ(packets_built(), 13u * 40);
}

TEST_F(Builders, TwoDigitCounterDigitsAndPulse) {
    make_screen_data();
    struct Case {
        uint32_t value, pulse, frame;
        uint32_t tens, ones, level;
    } cases[] = {{0, 0, 0, 0, 0, 0x80},     {7, 1, 0x00, 0, 7, 0xFF}, {1234, 1, 0x07, 3, 4, 0x8F},
                 {55, 1, 0x08, 5, 5, 0x80}, {99, 1, 0x0F, 9, 9, 0xF0}, {10, 1, 0x117, 1, 0, 0x8F}};
    for (const Case& c : cases) {
        start_frame(0);
        set_word(kFrameWord, c.frame);
        call_routine(kTwoDigits, 0x40, 0x30, c.value, c.pulse);
        const std::vector<Packet> got = entry_packets(entry_a(1));
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(packets_built(), 80u);
        EXPECT_EQ(got[1].words[0], 0x2C000000u | c.level * 0x010101u) << c.value;
        EXPECT_EQ(got[1].words[2] & 0xFFu, 16u * c.ones);
        EXPECT_EQ(x0(got[1]), 0x40u);
        EXPECT_EQ(got[0].words[2] & 0xFFu, 16u * c.tens);
        EXPECT_EQ(x0(got[0]), 0x40u - 24);
    }
}

// ---- Screens -------------------------------------------------------------------

TEST_F(Builders, BackdropPanelsHeadingAndTheCopiedSlot) {
    make_screen_data();
    for (uint32_t idx : {0u, 1u}) {
        for (uint8_t flag : {uint8_t{0}, uint8_t{0x80}}) {
            start_frame(idx);
            set_byte(kGameFlag, flag);
            call_routine(kBackdrop, kStateRecord);
            const size_t heading = flag ? 1 : 2;
            EXPECT_EQ(entry_packets(entry_b(255, idx)).size(), 1u);
            EXPECT_EQ(entry_packets(entry_a(0, idx)).size(), heading);
            const std::vector<Packet> panels = entry_packets(entry_b(2, idx));
            ASSERT_EQ(panels.size(), 4u);
            for (uint32_t i = 0; i < 4; ++i) {
                const Packet& p = panels[3 - i];
                EXPECT_EQ(p.words[0], 0x38800030u);
                EXPECT_EQ(p.words[1], 0x30u << 16 | (0x1Eu + 0x41 * i));
                EXPECT_EQ(p.words[4], 0x00A0A0A0u);
                EXPECT_EQ(p.words[7], 0xC0u << 16 | (0x5Du + 0x41 * i));
            }
            const uint32_t end = word(kFreePacketWord);
            EXPECT_EQ(packets_built(idx), 36u + 40 * heading + 144);
            for (uint32_t k = 1; k < 9; ++k) EXPECT_EQ(word(end + 4 * k), word(panels[0].at + 4 * k));
        }
    }
}

TEST_F(Builders, MarkerRowPairsAndPulse) {
    make_screen_data();
    constexpr uint32_t kRec = 0x801E5000u;
    set_byte(kRec + 0x39, 0);
    call_routine(kMarkers, kRec);
    EXPECT_EQ(packets_built(), 0u);
    set_byte(kRec + 0x39, 4);
    const uint8_t states[4] = {1, 0, 2, 1};
    for (uint32_t i = 0; i < 4; ++i) set_byte(kRec + 0x1C54 + i, states[i]);
    set_word(kFrameWord, 0x100);
    call_routine(kMarkers, kRec);
    std::vector<Packet> got = entry_packets(entry_a(1));
    std::reverse(got.begin(), got.end());
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(packets_built(), 320u);
    for (uint32_t i = 0; i < 4; ++i) {
        const Packet& up = got[2 * i];
        const Packet& low = got[2 * i + 1];
        const uint32_t level = states[i] ? 0x80 : 0xFF;
        EXPECT_EQ(up.words[0], 0x2C000000u | level * 0x010101u) << i;
        EXPECT_EQ(up.words[1], (states[i] ? 0x30u : 0x20u) << 16 | (0x19u + 0x44 * i));
        EXPECT_EQ(low.words[1], 0x38u << 16 | (0x30u + 0x44 * i));
        EXPECT_EQ(low.words[0], up.words[0]);
        EXPECT_EQ(up.words[2] & 0xFFu, 32u * states[i]);
        EXPECT_EQ(low.words[2] >> 16, clut(states[i] + 4));
    }
}

TEST_F(Builders, StatusScreenCellAndPicture) {
    make_screen_data();
    struct Case {
        uint8_t type;
        uint32_t cell, selector, picture;
    } cases[] = {{5, 5, 7, 3}, {0xFA, 5, 0xFFFFFFFCu, 0}, {0xFF, 0, 1, 1}, {0x80, 127, 2, 2}};
    for (const Case& c : cases) {
        start_frame(0);
        set_byte(0x800DCB79u, c.type);
        set_word(kStateRecord + 0x1C70, c.selector);
        set_word(kStateRecord + 0x1C6C, 1234);
        EXPECT_EQ(call_routine(kStatus, kStateRecord), c.cell) << int(c.type);
        EXPECT_EQ(entry_packets(entry_b(0)).size(), 8u);
        const std::vector<Packet> a1 = entry_packets(entry_a(1));
        ASSERT_EQ(a1.size(), 7u) << "the symbol, four digits, a separator and the picture";
        EXPECT_EQ(a1[0].words[2] >> 16, clut(c.picture + 2));
        EXPECT_EQ(a1[0].words[1], 0x70u << 16 | 0x90u);
        const std::vector<Packet> a0 = entry_packets(entry_a(0));
        ASSERT_EQ(a0.size(), 1u);
        const uint32_t v = (c.cell / 2 * 16) & 0xFF, u = 0x80 + 0x40 * (c.cell & 1);
        EXPECT_EQ(a0[0].words[2] & 0xFFFFu, v << 8 | u);
        EXPECT_EQ(packets_built(), 40u * (8 + 6 + 1 + 1));
    }
}

TEST_F(Builders, EntryMenuLevelsAndPalettes) {
    make_screen_data();
    struct Case {
        uint32_t a1, a2;
        uint8_t count, row_flag, bits;
        int16_t marks[4];
        // Per row: level and palette override (0: the descriptor's) of
        // quads 1 to 4, then the button and marker levels.
        uint32_t levels[4][4];
        bool grey12[4], grey4[4];
        uint32_t button1, button2;
        uint32_t marker[4];
    } cases[] = {
        {0, 4, 0, 0, 0, {0, 0, 0, 0},
         {{0x30, 0x30, 0x30, 0x30}, {0x30, 0x30, 0x30, 0x30}, {0x30, 0x30, 0x30, 0x80}, {0x30, 0x30, 0x30, 0x80}},
         {false, false, false, false}, {true, true, false, false}, 0x40, 0x40, {0x40, 0x40, 0x40, 0x40}},
        {4, 1, 2, 2, 0x05, {-1, 7, 0, 0},
         {{0x80, 0x80, 0x30, 0x30}, {0x30, 0x30, 0x80, 0x30}, {0x30, 0x30, 0x30, 0x80}, {0x30, 0x30, 0x30, 0x80}},
         {false, true, true, true}, {true, false, false, false}, 0x80, 0x40, {0x80, 0x40, 0x80, 0x40}},
        {5, 4, 2, 0, 0xF0, {-1, 7, 0, 0},
         {{0x80, 0x80, 0x30, 0x30}, {0x30, 0x30, 0x80, 0x30}, {0x30, 0x30, 0x30, 0x80}, {0x30, 0x30, 0x30, 0x80}},
         {false, false, false, false}, {true, true, false, false}, 0x40, 0x80, {0x40, 0x40, 0x40, 0x40}},
    };
    for (const Case& c : cases) {
        start_frame(0);
        set_byte(kStateRecord + 0x39, c.count);
        set_byte(0x800DB05Au, c.row_flag);
        set_byte(kStateRecord + 0x1C6A, c.bits);
        for (uint32_t i = 0; i < 4; ++i) set_half(0x800DCC8Au + 20 * i, static_cast<uint16_t>(c.marks[i]));
        call_routine(kEntryMenu, kStateRecord, c.a1, c.a2);
        EXPECT_EQ(entry_packets(entry_b(0)).size(), 2u);
        std::vector<Packet> got = entry_packets(entry_a(1));
        std::reverse(got.begin(), got.end());
        ASSERT_EQ(got.size(), 28u);
        EXPECT_EQ(packets_built(), 80u + 1120);
        for (uint32_t i = 0; i < 4; ++i) {
            for (uint32_t q = 0; q < 4; ++q) {
                const Packet& p = got[7 * i + q];
                EXPECT_EQ(p.words[0] & 0xFFu, c.levels[i][q]) << "a2 " << c.a2 << " row " << i << " quad " << q + 1;
                const bool grey = q < 2 ? c.grey12[i] : q == 3 ? c.grey4[i] : false;
                EXPECT_EQ(p.words[2] >> 16 == 0x3C1Eu, grey) << "row " << i << " quad " << q + 1;
                EXPECT_EQ(p.y(0, 2), 0x40 + 0x20 * static_cast<int>(i));
            }
            EXPECT_EQ(got[7 * i + 4].words[0] & 0xFFu, c.button1);
            EXPECT_EQ(got[7 * i + 5].words[0] & 0xFFu, c.button2);
            EXPECT_EQ(got[7 * i + 4].words[1], 0xB8u << 16 | 0x88u);
            EXPECT_EQ(got[7 * i + 6].words[0] & 0xFFu, c.marker[i]);
            EXPECT_EQ(got[7 * i + 6].words[1], (0x38u + 0x20 * i) << 16 | 0xF8u);
        }
    }
}

TEST_F(Builders, ResultsRowColumnsSkipTypeFourteen) {
    make_screen_data();
    set_byte(kStateRecord + 0x39, 3);
    const uint8_t types[3] = {4, 14, 0xFB};
    for (uint32_t i = 0; i < 3; ++i) {
        set_byte(0x800DCB79u + 24 * i, types[i]);
        set_word(0x800DB164u + 0x80 * i + 0x7C, 0);
    }
    call_routine(kResults, kStateRecord);
    const std::vector<Packet> pictures = entry_packets(entry_b(0));
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(x0(pictures[1]), 0x1Eu);
    EXPECT_EQ(x0(pictures[0]), 0xA0u);
    EXPECT_EQ(pictures[0].words[0], 0x2C181818u);
    EXPECT_EQ(pictures[0].words[2] >> 16, (0x1F0u - 5) << 6) << "type -5 passed as -5";
    const std::vector<Packet> a0 = entry_packets(entry_a(0));
    ASSERT_EQ(a0.size(), 6u + 2);
    EXPECT_EQ(x0(a0[0]), 0xA0u);
    EXPECT_EQ(a0[0].words[1] >> 16, 0xB8u);
    set_byte(kStateRecord + 0x39, 0);
    start_frame(0);
    call_routine(kResults, kStateRecord);
    EXPECT_EQ(packets_built(), 6u * 40);
}

// ---- Flags and stats ------------------------------------------------------------

TEST_F(Builders, FlagRanksPositionsAndTheNameList) {
    std::mt19937 rng(59);
    for (int round = 0; round < 12; ++round) {
        const uint32_t k = round % 3;
        std::vector<int> set;
        for (uint32_t r = 0; r < 6; ++r) {
            uint16_t row = static_cast<uint16_t>(rng() & (round < 2 ? 0 : 0xFFFF));
            if (round == 1) row = 0xC000;  // only bits 14 and 15: empty
            set_half(kStateRecord + 24 * k + 0x1C72 + 2 * r, row);
            for (uint32_t b = 0; b < 14; ++b)
                if (row >> b & 1) set.push_back(static_cast<int>(14 * r + b));
        }
        const int n = static_cast<int>(set.size());
        for (int rank : {-20, -1, 0, 1, 13, 14, 20, n - 1, n}) {
            const int want = rank >= 0 && rank < n ? set[rank] : -1;
            EXPECT_EQ(static_cast<int32_t>(call_routine(kFlagAt, k, static_cast<uint32_t>(rank))), want);
            EXPECT_EQ(ctx.gpr[PSX_REG_A2], static_cast<uint32_t>(n));
            texts.clear();
            const uint64_t hi_lo = static_cast<uint64_t>(static_cast<int64_t>(rank) * int64_t{-1840700269});
            EXPECT_EQ(static_cast<int32_t>(call_routine(kNameList, 0xFFFFFFFFu, 0x40, k, static_cast<uint32_t>(rank))),
                      want);
            EXPECT_TRUE(texts.empty());
            EXPECT_EQ(ctx.lo, static_cast<uint32_t>(hi_lo));
        }
        for (int q = -1; q <= 84; ++q) {
            const auto it = std::find(set.begin(), set.end(), q);
            const int want = it == set.end() ? 0 : static_cast<int>(it - set.begin());
            EXPECT_EQ(call_routine(kRankOf, k, static_cast<uint32_t>(q)), static_cast<uint32_t>(want)) << q;
        }
        for (int rank : {0, 13, 14, 20, -20}) {
            texts.clear();
            call_routine(kNameList, 0x30, 0x40, k, static_cast<uint32_t>(rank));
            const int page = rank / 14;
            std::vector<Text> want;
            int y = page == 0 ? 0x40 : 0x40 - 8;
            for (int r = 0; r < n; ++r) {
                if (r + 1 <= (page == 0 ? 0 : 14 * page - 1)) continue;
                if (y >= 0x40 + 120) continue;
                want.push_back({0x8007A0F0u + 12u * set[r], 0x30, static_cast<uint32_t>(y), 12});
                y += 8;
            }
            EXPECT_EQ(texts, want) << "rank " << rank << " with " << n << " set";
        }
    }
}

TEST_F(Builders, StatsPanelGauges) {
    struct Case {
        uint16_t v1, v2, v3, v4;
        uint8_t v5;
        int n[5];
    } cases[] = {
        {0x72, 49, 1000, 10000, 8, {0, 0, 0, 0, 0}},
        {0x72 + 15, 43, 3000, 0x8000, 30, {0, -1, 10, -11, 5}},
        {0x72 + 16, 57, 999, 0x7FFF, 7, {1, 1, 0, 5, 0}},
        {0x62, 0, 0xFFFF, 13800, 0xFF, {-1, -7, 322, 1, 56}},
    };
    const uint32_t e = 3;
    for (const Case& c : cases) {
        set_half(0x80078B08u + 2 * e, c.v1);
        set_half(0x80078AE8u + 2 * e, c.v2);
        set_half(0x80078AC8u + 2 * e, c.v3);
        set_half(0x80078B4Cu + 2 * e, c.v4);
        set_byte(0x80078B6Cu + e, c.v5);
        texts.clear();
        call_routine(kStats, e, 0x40, 0x48);
        ASSERT_EQ(texts.size(), 9u);
        const uint32_t labels[4] = {0x8009DD6Cu, 0x8009DD74u, 0x8009DD7Cu, 0x8009DD84u};
        for (uint32_t l = 0; l < 4; ++l)
            EXPECT_EQ(texts[2 * l], (Text{labels[l], 0x40, 0x48 + 0x18 * l, l == 0 ? 7u : 5u}));
        const size_t gauges[5] = {1, 3, 5, 7, 8};
        const uint32_t ys[5] = {8, 0x20, 0x38, 0x50, 0x58};
        for (uint32_t g = 0; g < 5; ++g)
            EXPECT_EQ(texts[gauges[g]], (Text{0x8009DD88u, 0x40 + 16, 0x48 + ys[g], static_cast<uint32_t>(c.n[g] + 1)}))
                << "gauge " << g + 1 << " of " << c.v1;
        const int64_t last = static_cast<int64_t>(5 * (c.v5 - 8)) * 0x2E8BA2E9;
        EXPECT_EQ(ctx.hi, static_cast<uint32_t>(static_cast<uint64_t>(last) >> 32));
    }
}

// ---- Resuming at every check ---------------------------------------------------

// Each builder run with every interrupt check switching away and back
// through its resume entry leaves the same packets, tables and words as
// one plain call.
TEST_F(Builders, EveryCheckResumesToTheSameResult) {
    make_screen_data();
    make_list(3, 1);
    set_descriptor(kDesc, kPage4, clut(1), 0x20, 0x30, 0x10, 0x08);
    set_descriptor(0x80079E8Cu, kPage4, clut(2), 0, 0, 16, 16);
    set_word(kFrameWord, 0x0D);
    set_byte(kStateRecord + 0x39, 3);
    for (uint32_t i = 0; i < 3; ++i) set_byte(0x800DCB79u + 24 * i, static_cast<uint8_t>(i * 3));
    set_word(0x800DB164u + 0x7C, 3);
    set_half(kStateRecord + 0x1C72, 0x2F0F);
    set_half(kStateRecord + 0x1C76, 0x00F1);
    struct Case {
        uint32_t routine, a0, a1, a2, a3, s10;
    } cases[] = {
        {kGradient, 1, 2, 3, 4, 5},   {kList, kListData, 0xFFFFFFFDu, entry_a(0), 0, 0},
        {kInsetList, kListData, 3, entry_a(3), 2, 0},  {kSprite, kDesc, 5, 6, 0, 0x40},
        {kShaded, kDesc, 5, 6, 7, 8}, {kBar, 1, 2, 3, 0, 0},  {kStrip, 0, 2, 0, 0, 0},
        {kFill, 1, 2, 3, 4, 5},       {kIcon, 1, 2, 3, 4, 0}, {kSlide, 0x18, 0x38, 0, 6, 0x80},
        {kRowLevel, 90, 0x80, 0, 0, 0}, {kDrum, 4, 0x80, 0, 0, 0}, {kValue, 0x3E, 0xC8, 1234567, 0, 0},
        {kTwoDigits, 0x40, 0x30, 76, 1, 0}, {kBackdrop, kStateRecord, 0, 0, 0, 0},
        {kMarkers, kStateRecord, 0, 0, 0, 0}, {kStatus, kStateRecord, 0, 0, 0, 0},
        {kEntryMenu, kStateRecord, 4, 2, 0, 0}, {kResults, kStateRecord, 0, 0, 0, 0},
        {kNameList, 0x30, 0x40, 0, 2, 0}, {kFlagAt, 0, 3, 0, 0, 0}, {kRankOf, 0, 9, 0, 0, 0},
        {kRectQuad, 3, 7, 0, 0, 0},   {kStats, 1, 0x40, 0x48, 0, 0}, {kMarker, 100, 120, 0, 0, 0},
        {kBlack, 0, 0, 0, 0, 0},
    };
    set_word(kScroll, 0xFFFFFFFDu);
    const std::vector<uint8_t> base(ram, ram + 0x200000);
    for (const Case& c : cases) {
        std::copy(base.begin(), base.end(), ram);
        texts.clear();
        stack_arg(0x10, c.s10);
        const uint32_t v0 = call_routine(c.routine, c.a0, c.a1, c.a2, c.a3);
        const std::vector<uint8_t> plain(ram, ram + 0x200000);
        const std::vector<Text> plain_texts = texts;
        std::copy(base.begin(), base.end(), ram);
        texts.clear();
        stack_arg(0x10, c.s10);
        const SwitchedCall s = switching_call(c.routine, c.a0, c.a1, c.a2, c.a3);
        ASSERT_TRUE(s.returned) << std::hex << c.routine << " " << s.fatal;
        EXPECT_FALSE(s.switches.empty()) << std::hex << c.routine;
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], v0) << std::hex << c.routine;
        EXPECT_EQ(texts, plain_texts) << std::hex << c.routine;
        size_t differing = 0;
        for (uint32_t a = 0x10000; a < 0x200000; ++a) differing += plain[a] != ram[a];
        EXPECT_EQ(differing, 0u) << std::hex << c.routine;
    }
}

// ---- Random data ----------------------------------------------------------------

// Random bytes in the lists, descriptors, records and tables the builders
// read: whatever they build stays guest memory, and the host never faults.
TEST_F(Builders, RandomDataNeverFaultsTheHost) {
    std::mt19937 rng(0x5959);
    auto scramble = [&](uint32_t at, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) set_byte(at + i, static_cast<uint8_t>(rng()));
    };
    const uint32_t routines[] = {kList,  kInsetList, kSprite, kShaded,   kBar,      kStrip,   kFill,
                                 kIcon,  kSlide,     kDrum,   kValue,    kTwoDigits, kBackdrop, kMarkers,
                                 kStatus, kEntryMenu, kResults, kNameList, kFlagAt, kRankOf,  kRectQuad,
                                 kStats, kMarker,    kGradient};
    for (int round = 0; round < 6; ++round) {
        scramble(0x80079600u, 0x1000);
        scramble(0x80010A58u, 72);
        scramble(0x800DB090u, 0x1D00);
        scramble(0x80078A00u, 0x200);
        set_byte(kMask, static_cast<uint8_t>(rng()));
        for (uint32_t r : routines) {
            start_frame(static_cast<uint32_t>(rng() & 1));
            for (uint32_t k = 0; k < 6; ++k) stack_arg(0x10 + 4 * k, rng());
            const uint32_t a0 = r == kList || r == kInsetList ? 0x80079600u + (rng() & 0xFFC) : rng() & 0x1FF;
            const uint32_t a1 = r == kList || r == kInsetList ? (rng() % 64) - 32 : rng();
            const uint32_t a2 = r == kList || r == kInsetList ? entry_a(rng() % 16) : rng() & 3;
            if (r == kStatus || r == kEntryMenu || r == kResults || r == kMarkers || r == kBackdrop) {
                set_byte(kStateRecord + 0x39, static_cast<uint8_t>(rng() % 5));
                call_routine(r, kStateRecord, rng(), rng() % 6, 0);
            } else if (r == kSprite || r == kShaded) {
                call_routine(r, 0x80079600u + (rng() & 0xFF8), rng() & 0x1FF, rng() & 0xFF, rng());
            } else {
                call_routine(r, a0, a1, a2, rng());
            }
            EXPECT_LE(packets_built(word(kBufferWord)), 24000u) << std::hex << r;
        }
    }
}

// ---- Pictures ---------------------------------------------------------------------

TEST_F(Builders, FourPanelScreenPicture) {
    make_screen_data();
    prepare_vram();
    set_byte(kGameFlag, 0);
    set_byte(kStateRecord + 0x39, 4);
    const uint8_t states[4] = {0, 1, 2, 3};
    const uint16_t values[4] = {7, 1234, 65535, 0};
    set_word(kFrameWord, 0x0C);
    call_routine(kBackdrop, kStateRecord);
    for (uint32_t i = 0; i < 4; ++i) {
        set_byte(kStateRecord + 0x1C54 + i, states[i]);
        call_routine(kValue, 0x3E + 0x41 * i, 0xC8, values[i]);
    }
    call_routine(kMarkers, kStateRecord);
    const std::vector<uint32_t> drawn = draw_frame();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/builders_four_panels.png", 0, 0.0);
}

TEST_F(Builders, StatusScreenWithSlidingCellPicture) {
    make_screen_data();
    prepare_vram();
    set_byte(0x800DCB79u, 0xFA);
    set_word(kStateRecord + 0x1C6C, 98765);
    set_word(kStateRecord + 0x1C70, 2);
    set_word(0x800DB164u + 0x78, 2);
    set_word(0x800DB164u + 0x7C, 3);
    const uint32_t cell = call_routine(kStatus, kStateRecord);
    stack_arg(0x10, 0x80);
    call_routine(kSlide, 0x38, 0x38, 0, cell);
    call_routine(kBar, 0, 0xC8, 0x140);
    call_routine(kStrip, 1, 0x28);
    const std::vector<uint32_t> drawn = draw_frame();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/builders_status_screen.png", 0, 0.0);
}

TEST_F(Builders, EntryMenuPicture) {
    make_screen_data();
    prepare_vram();
    set_byte(kStateRecord + 0x39, 2);
    set_byte(0x800DB05Au, 0);
    set_byte(kStateRecord + 0x1C6A, 0x05);
    for (uint32_t i = 0; i < 4; ++i) set_half(0x800DCC8Au + 20 * i, i == 0 ? 0xFFFF : 7);
    call_routine(kEntryMenu, kStateRecord, 4, 2);
    const std::vector<uint32_t> drawn = draw_frame();
    expect_matches_golden(drawn.data(), 320, 240, 320 * 4, "tests/data/game/builders_entry_menu.png", 0, 0.0);
}

TEST_F(Builders, DrumPictures) {
    make_screen_data();
    prepare_vram();
    for (int32_t g : {-7, 0, 7}) {
        start_frame(0);
        set_word(kScroll, static_cast<uint32_t>(g));
        set_byte(kMask, 0x10);
        call_routine(kDrum, 3, 0x80);
        const std::vector<uint32_t> drawn = draw_frame();
        const std::string name = "tests/data/game/builders_drum_" + std::string(g < 0 ? "m7" : g == 0 ? "0" : "7") + ".png";
        expect_matches_golden(drawn.data(), 320, 240, 320 * 4, name, 0, 0.0);
    }
}

}  // namespace
}  // namespace Tamarind::test

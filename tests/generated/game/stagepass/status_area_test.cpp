// The status area on synthetic guest memory: the bands and layouts of the
// pass, the panels' places, palette states, portrait, gauge and badge, the
// value bars and the timer, over the real SDK packet routines and the real
// threshold test, the packets decoded from ordering table A, and the status
// area drawn by the software rasteriser and compared with golden pictures.
#include <random>

#include "stage_pass_machine.h"
#include "support/golden_image.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kPass = 0x80053B34u, kPanel = 0x80053EF4u, kBar = 0x80054B00u, kTimer = 0x80054CECu;
constexpr uint32_t kDigits = 0x8005511Cu, kEmpty = 0x80058324u, kSpriteList = 0x80045618u;
constexpr uint32_t kCycle = 0x80078A84u, kThresholds = 0x80078ACAu, kBlink = 0x800CE65Cu;
constexpr uint32_t kCharacter1Type = 0x800DCB91u;

class StatusArea : public StagePassMachine {
protected:
    void SetUp() override {
        StagePassMachine::SetUp();
        for (uint32_t i = 0; i < 10; ++i) set_half(kCycle + 2 * i, static_cast<uint16_t>(0xF0 + i));
        set_byte(kCountByte, 4);
    }
    // One panel built at the packet area: the packets it wrote.
    uint32_t panel(uint32_t i) { return (call_routine(kPanel, kPacketArea0, i) - kPacketArea0) / 40; }
    uint16_t side_half(uint32_t i, uint32_t off) const { return half(kSides + 24 * i + off); }
    uint8_t side_byte(uint32_t i, uint32_t off) const { return ram[this->off(kSides + 24 * i + off)]; }
    static uint32_t palette_row(const Packet& p) { return (p.words[2] >> 16) >> 6; }
    // The frame's left cap: the first packet linked into entry 2.
    Packet left_cap() const { return entry_packets(entry_a(2)).back(); }
};

// ---- Panel layout, states and frame ------------------------------------------------

TEST_F(StatusArea, PanelPlaces) {
    struct Case {
        uint8_t count, type;
        uint32_t index;
        int16_t x;
    } cases[] = {{1, 0, 0, 15}, {1, 14, 0, 400}, {2, 0, 1, 400}, {3, 0, 1, 208}, {4, 0, 1, 144},
                 {4, 0, 2, 272}, {4, 14, 0, 400}, {0, 0, 1, 16 - 384}, {2, 14, 1, 400}};
    for (const Case& c : cases) {
        start_frame(0);
        set_byte(kCountByte, c.count);
        set_side(c.index, {18, 9, 9, 10, 5, 0, 0, c.type});
        panel(c.index);
        const Packet cap = left_cap();
        EXPECT_EQ(cap.x(0, 2), c.x) << int(c.count) << " " << c.index << " type " << int(c.type);
        EXPECT_EQ(cap.code(), 0x2D);
        EXPECT_EQ(cap.words[4] >> 16, 0x18u) << "4-bit page (512, 256)";
        std::vector<Packet> frame = entry_packets(entry_a(2));
        ASSERT_EQ(frame.size(), 3u);
        EXPECT_EQ(frame[0].x(0, 2), c.x + 88) << "right cap";
        EXPECT_EQ(frame[0].x(3, 2), c.x + 96);
        EXPECT_EQ(frame[1].x(1, 2), c.x + 88) << "middle";
        EXPECT_EQ(frame[1].words[4] & 0xFF, 16u) << "8 texels over 80 pixels";
        EXPECT_EQ(frame[0].y(0, 2), 202);
        EXPECT_EQ(frame[0].y(3, 2), 226);
        EXPECT_EQ(frame[0].words[8] & 0xFFFF, 80u << 8 | 24u);
        // The portrait follows 8 pixels further right.
        const Packet portrait = entry_packets(entry_a(1)).back();
        EXPECT_EQ(portrait.x(0, 2), c.x + 8);
    }
}

TEST_F(StatusArea, PaletteStates) {
    struct Case {
        uint8_t state, timer;
        int16_t value, max;
        uint32_t frame;
        uint32_t row;  // of the frame
        bool highlight;
        uint8_t state_after, timer_after;
        int16_t value_after;
    } cases[] = {
        {0, 9, 5, 30, 0, 0xF8, false, 0, 9, 5},
        {1, 13, 5, 30, 0, 0xF3, false, 1, 12, 5},    // row from entry 13 mod 10
        {1, 1, 0, 30, 0, 0xF1, false, 3, 0, 0},      // done with an empty gauge
        {1, 1, 5, 30, 0, 0xF1, false, 2, 0, 5},      // a third of 30 is 10: below
        {1, 1, 10, 30, 0, 0xF1, false, 0, 0, 10},
        {2, 7, 5, 30, 4, 0xF9, true, 2, 7, 5},
        {2, 7, 5, 30, 8, 0xF9, true, 2, 7, 5},
        {2, 7, 5, 30, 0x13, 0xF8, false, 2, 7, 5},
        {3, 7, 5, 30, 4, 0xF8, false, 3, 7, 5},
        {4, 6, 5, 30, 0, 0xFA, false, 4, 5, 6},
        {4, 5, 5, 30, 0, 0xF8, false, 4, 4, 6},
        {4, 1, 5, 30, 0, 0xF8, false, 2, 0, 6},     // the timer ends first
        {4, 9, 29, 30, 0, 0xF8, false, 0, 8, 30},   // reaching the maximum ends it
        {4, 9, 40, 30, 0, 0xF8, false, 0, 8, 41},   // raised once past the maximum
        {4, 9, -1, 30, 0, 0xF8, false, 4, 8, 0},
        {5, 9, 5, 30, 4, 0xF8, false, 5, 9, 5},
        {0xFF, 9, 5, 30, 4, 0xF8, false, 0xFF, 9, 5},
    };
    for (const Case& c : cases) {
        start_frame(0);
        set_word(kFrameWord, c.frame);
        set_side(0, {c.max, c.value, c.value, 10, 5, c.state, c.timer, 0});
        panel(0);
        const std::vector<Packet> frame = entry_packets(entry_a(2));
        ASSERT_EQ(frame.size(), 3u);
        for (const Packet& p : frame)
            EXPECT_EQ(p.words[2] >> 16, (c.row << 6 | 0x10) & 0xFFFF) << int(c.state) << " timer " << int(c.timer);
        const std::vector<Packet> top = entry_packets(entry_a(0));
        const bool bar = !top.empty() && top.back().y(0, 2) == 208 && top.back().at == kPacketArea0;
        EXPECT_EQ(bar, c.highlight) << int(c.state);
        EXPECT_EQ(left_cap().at, kPacketArea0 + (c.highlight ? 40u : 0u)) << "the frame starts a packet later";
        EXPECT_EQ(side_byte(0, 0x12), c.state_after) << int(c.state) << " timer " << int(c.timer);
        EXPECT_EQ(side_byte(0, 0x13), c.timer_after) << int(c.state);
        EXPECT_EQ(static_cast<int16_t>(side_half(0, 4)), c.value_after) << int(c.state);
    }
}

TEST_F(StatusArea, CycleFromTimerZeroLasts256Calls) {
    set_side(0, {30, 20, 20, 10, 5, 1, 0, 0});
    std::vector<uint32_t> rows;
    int calls = 0;
    while (side_byte(0, 0x12) == 1 && calls < 300) {
        start_frame(0);
        panel(0);
        rows.push_back(palette_row(left_cap()));
        ++calls;
    }
    EXPECT_EQ(calls, 256);
    EXPECT_EQ(side_byte(0, 0x12), 0) << "re-evaluated: 60 is not below 30";
    EXPECT_EQ(rows[0], 0xF0u) << "entry 0 first";
    EXPECT_EQ(rows[1], 0xF0u + 255 % 10);
    EXPECT_EQ(rows[255], 0xF1u);
}

// ---- Portrait, gauge and badge ---------------------------------------------------------

TEST_F(StatusArea, PacketCountsAndTheEmptyDisplay) {
    struct Case {
        uint8_t state;
        uint32_t frame;
        int16_t value, shown, max;
        int16_t blink;
        uint32_t packets;
    } cases[] = {
        {0, 0, 10, 10, 30, 0, 7},    // frame 3, portrait, gauge 2, badge
        {0, 0, 10, 20, 30, 0, 8},    // a difference part
        {0, 0, 10, 10, 30, 1, 6},    // the badge blinks off (frame bit 4 clear)
        {0, 0x10, 10, 10, 30, 1, 7}, // and on
        {0, 0, 0, 0, 30, 0, 9},      // label, empty bar, half-bright portrait
        {2, 4, 0, 3, 30, 0, 11},     // and the highlight bar and a difference part
    };
    for (const Case& c : cases) {
        start_frame(0);
        set_word(kFrameWord, c.frame);
        set_half(kBlink, static_cast<uint16_t>(c.blink));
        set_side(0, {c.max, c.value, c.shown, 10, 5, c.state, 0, 4});
        EXPECT_EQ(panel(0), c.packets) << int(c.state) << " " << c.value << " " << c.shown;
        const std::vector<Packet> mid = entry_packets(entry_a(1));
        const Packet& portrait = mid.back();
        EXPECT_EQ(portrait.code(), c.value == 0 ? 0x2C : 0x2D);
        EXPECT_EQ(portrait.words[0] & 0xFFFFFFu, c.value == 0 ? 0x404040u : 0u);
        EXPECT_EQ(portrait.words[4] >> 16, 0x9Fu) << "8-bit page (960, 256)";
        EXPECT_EQ(portrait.words[2] >> 16, 0x7C10u + 64 * 4);
        EXPECT_EQ(portrait.words[2] & 0xFFFF, 24u << 8 | 40u) << "type 4: column 1, row 1";
        size_t labels = 0;
        for (const Packet& p : entry_packets(entry_a(0))) labels += p.y(0, 2) == 202 || p.words[2] >> 16 == 0x3E50u;
        EXPECT_EQ(labels, (c.value == 0 ? 2u : 0u) + (c.state == 2 && (c.frame & 0xC) ? 1u : 0u));
    }
}

TEST_F(StatusArea, GaugeChaseAndScale) {
    struct Case {
        int16_t value, shown, max;
        int16_t shown_after, top, low;
    } cases[] = {
        {10, 10, 30, 10, 12, 12}, {10, 14, 30, 13, 11, 12}, {10, 2, 30, 3, 12, 17},
        {5, 5, 0, 5, 19, 19},     {0, 0, 0, 0, 19, 19},     {60, 60, 30, 60, -18, -18},
        {-3, -3, 30, -3, 19, 19},  // -54 / 30 truncates to -1
    };
    for (const Case& c : cases) {
        start_frame(0);
        set_side(0, {c.max, c.value, c.shown, 10, 5, 0, 0, 0});
        panel(0);
        EXPECT_EQ(static_cast<int16_t>(side_half(0, 6)), c.shown_after);
        std::vector<Packet> gauge;
        for (const Packet& p : entry_packets(entry_a(1)))
            if (p.words[2] >> 16 == 0x3D90u) gauge.push_back(p);
        ASSERT_EQ(gauge.size(), c.top == c.low ? 2u : 3u) << c.value << " " << c.shown;
        const Packet& empty = gauge.back();
        const Packet& full = gauge[gauge.size() - 2];
        EXPECT_EQ(empty.y(0, 2), 205);
        EXPECT_EQ(empty.y(2, 2), 205 + c.top) << c.value << " " << c.shown << " " << c.max;
        EXPECT_EQ(full.y(0, 2), 205 + c.low);
        EXPECT_EQ(full.y(2, 2), 223);
        EXPECT_EQ((full.words[2] >> 8) & 0xFF, static_cast<uint8_t>(33 + c.low));
        if (gauge.size() == 3) {
            EXPECT_EQ(gauge[0].code(), 0x2C) << "half brightness";
            EXPECT_EQ(gauge[0].words[0] & 0xFFFFFFu, 0x404040u);
            EXPECT_EQ(gauge[0].y(0, 2), 205 + c.top);
            EXPECT_EQ(gauge[0].y(2, 2), 205 + c.low);
        }
    }
}

TEST_F(StatusArea, PortraitCellsAndBadge) {
    struct Case {
        int8_t type;
        uint8_t u, v;
    } cases[] = {{0, 0, 0}, {2, 80, 0}, {3, 0, 24}, {8, 80, 48}, {-4, static_cast<uint8_t>(-40), static_cast<uint8_t>(-24)}};
    for (const Case& c : cases) {
        start_frame(0);
        set_side(2, {30, 5, 5, 10, 5, 0, 0, static_cast<uint8_t>(c.type)});
        panel(2);
        const Packet portrait = entry_packets(entry_a(1)).back();
        EXPECT_EQ(portrait.words[2] & 0xFFFF, static_cast<uint32_t>(c.v << 8 | c.u)) << int(c.type);
        EXPECT_EQ(portrait.words[2] >> 16, static_cast<uint16_t>(((0x1F0 + c.type) << 6) | 0x10));
        const Packet badge = entry_packets(entry_a(0)).front();
        EXPECT_EQ(badge.words[2] >> 16, 0x3D10u);
        EXPECT_EQ(badge.x(0, 2), 272 + 8 - 16);
        EXPECT_EQ(badge.words[2] & 0xFFFF, (32u + 32) << 8 | 96u) << "character 2's number";
    }
}

// ---- Value bar -------------------------------------------------------------------------

TEST_F(StatusArea, ValueBar) {
    set_halves(kThresholds, {0, 7, 0, 0, 0, 0, 50, 0, 0, 0});  // row 0 column 1: 7, row 1 column 1: 50
    struct Case {
        int16_t scale, value;
        uint8_t flag, count, type, row;
        int16_t x, width, value_after;
        uint32_t colour;
    } cases[] = {
        {40, 40, 0, 4, 0, 0, 152, 80, 40, 0x005A00},
        {40, 20, 0, 4, 0, 0, 152, 40, 20, 0x005A00},
        {40, 50, 0, 4, 0, 0, 152, 80, 40, 0x005A00},  // pulled back
        {40, -3, 0, 4, 0, 0, 152, 80, 40, 0x005A00},
        {40, 10, 0xFF, 4, 0, 0, 152, 80, 40, 0x005A00},
        {40, 0, 0, 4, 0, 0, 152, 0, 0, 0x00005A},     // 0 is below 7
        {40, 30, 0, 4, 0, 1, 152, 60, 30, 0x00005A},  // below 50
        {0, 30, 0, 4, 0, 0, 152, -1, 0, 0x00005A},    // 0 / 0
        {40, 40, 0, 1, 0, 0, 23, 80, 40, 0x005A00},
        {40, 40, 0, 4, 14, 0, 408, 80, 40, 0x005A00},
    };
    for (const Case& c : cases) {
        start_frame(0);
        set_byte(kGameFlag, c.flag);
        set_byte(kCountByte, c.count);
        set_side(1, {30, 5, 5, c.scale, c.value, 0, 0, c.type, c.row, 1});
        EXPECT_EQ(call_routine(kBar, kPacketArea0, 1, 0x15A), kPacketArea0 + 24);
        const std::vector<Packet> got = entry_packets(entry_a(0));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].words[0], 0x28000000u | c.colour) << c.scale << " " << c.value;
        EXPECT_EQ(got[0].x(0, 1), c.x);
        EXPECT_EQ(got[0].x(1, 1), c.x + c.width) << c.scale << " " << c.value;
        EXPECT_EQ(got[0].x(3, 1), c.x + c.width);
        EXPECT_EQ(got[0].y(0, 1), 226);
        EXPECT_EQ(got[0].y(3, 1), 228);
        EXPECT_EQ(static_cast<int16_t>(side_half(1, 0xE)), c.value_after);
    }
}

// ---- Timer -----------------------------------------------------------------------------

TEST_F(StatusArea, TimerDigitsAndBlinking) {
    struct Case {
        uint32_t t;
        const char* shown;  // minutes and seconds
        uint32_t row;
    } cases[] = {
        {0, "0000", 249},        {1, "0001", 249},    {2, "0001", 250},     {30, "0001", 250},
        {31, "0002", 250},       {270, "0009", 250},  {268, "0009", 249},   {271, "0010", 250},
        {279, "0010", 249},      {870, "0029", 249},  {874, "0030", 249}, {866, "0029", 249}, {858, "0029", 250},  {871, "0030", 249},   {875, "0030", 249},
        {1830, "0101", 249},     {6000 * 30, "0000", 249}, {0xFFFFFFF0u, "0000", 249},
    };
    for (const Case& c : cases) {
        start_frame(0);
        set_word(kRoundTimer, c.t);
        call_routine(kTimer, 0x800DB090u);
        EXPECT_EQ(packets_built(), 8u * 40);
        const std::vector<Packet> got = entry_packets(entry_a(0));
        ASSERT_EQ(got.size(), 8u);
        EXPECT_EQ(got[0].code(), 0x2D) << "the backing heads the entry";
        EXPECT_EQ(got[0].words[2] >> 16, 0x3D10u);
        EXPECT_EQ(got[0].x(0, 2), 12);
        EXPECT_EQ(got[0].y(3, 2), 39);
        std::string shown(4, '?');
        const int16_t at[4] = {16, 32, 56, 72};
        for (const Packet& p : got) {
            if (p.code() != 0x2F) continue;
            EXPECT_EQ(p.words[2] >> 16, c.row << 6 | 0x10) << c.t;
            EXPECT_EQ(p.words[4] >> 16, 0x18u);
            const uint32_t u = p.words[2] & 0xFF, v = (p.words[2] >> 8) & 0xFF;
            for (int k = 0; k < 4; ++k)
                if (p.x(0, 2) == at[k] && p.x(1, 2) == at[k] + 16) shown[k] = static_cast<char>('0' + 9 - (u / 16 + 8 * ((v - 96) / 16)));
        }
        EXPECT_EQ(shown, c.shown) << c.t;
        // The glyphs keep the digits' page and palette.
        EXPECT_EQ(got[1].x(0, 2), 8) << "left glyph";
        EXPECT_EQ(got[1].words[2] & 0xFFFF, 80u << 8 | 0u);
        EXPECT_EQ(got[2].x(0, 2), 88) << "right glyph";
        EXPECT_EQ(got[3].x(0, 2), 48) << "separator";
    }
}

TEST_F(StatusArea, TimerRoundsUpToWholeSeconds) {
    for (uint32_t t = 0; t <= 61; ++t) {
        start_frame(0);
        set_word(kRoundTimer, t);
        call_routine(kTimer, 0x800DB090u);
        // The seconds' units digit is the first packet built.
        const uint32_t u = ram[off(kPacketArea0 + 12)], v = ram[off(kPacketArea0 + 13)];
        const uint32_t shown = 9 - (u / 16 + 8 * ((v - 96) / 16));
        EXPECT_EQ(shown, t == 0 ? 0u : t <= 30 ? 1u : t <= 60 ? 2u : 3u) << t;
    }
}

TEST_F(StatusArea, DigitRowCounts) {
    for (int32_t count : {0, -1, INT32_MIN}) {
        stack_arg(16, 14);
        stack_arg(20, static_cast<uint32_t>(count));
        stack_arg(24, 0x3E50);
        EXPECT_EQ(call_routine(kDigits, 0x80100000u, entry_a(0), 123, 50), 0x80100000u);
        EXPECT_TRUE(entry_packets(entry_a(0)).empty());
    }
    stack_arg(16, 14);
    stack_arg(20, 3);
    stack_arg(24, 0xFFFF3E50u);
    EXPECT_EQ(call_routine(kDigits, kPacketArea0, entry_a(0), 98765, 50), kPacketArea0 + 120);
    const std::vector<Packet> got = entry_packets(entry_a(0));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].x(0, 2), 50) << "rightmost digit first";
    EXPECT_EQ(got[2].words[2], 0x3E500000u | 96u << 8 | 64u) << "5: k 4";
    EXPECT_EQ(got[0].x(0, 2), 18);
    EXPECT_EQ(got[0].words[2] & 0xFFFF, 96u << 8 | 32u) << "7: the higher digits are dropped";
}

// ---- Status area pass --------------------------------------------------------------------

TEST_F(StatusArea, PassLayouts) {
    std::vector<Call> log;
    for (uint32_t f : {kPanel, kBar, kTimer, kSpriteList})
        stub(f, [&log, f](CPUState& c) {
            // Only the arguments each callee takes.
            log.push_back({f, c.gpr[PSX_REG_A0], f == kTimer ? 0 : c.gpr[PSX_REG_A1],
                           f == kTimer || f == kPanel ? 0 : c.gpr[PSX_REG_A2], 0});
            c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A0] + (f == kPanel ? 280 : 24);
        });
    struct Case {
        uint8_t layout, count, type1;
        uint32_t frame;
        std::vector<Call> calls;
        int16_t top;
    } cases[] = {
        {0xFF, 4, 0, 0x07, {{kSpriteList, 0x8007963Cu, 4, entry_a(0), 0}}, 176},
        {0xFF, 4, 0, 0x08, {{kSpriteList, 0x8007966Cu, 4, entry_a(0), 0}, {kSpriteList, 0x8007963Cu, 4, entry_a(0), 0}}, 176},
        {0xFF, 4, 0, 0x10, {{kSpriteList, 0x8007966Cu, 4, entry_a(0), 0}, {kSpriteList, 0x8007963Cu, 4, entry_a(0), 0}}, 176},
        {0, 0, 0, 3, {{kTimer, 0x800DB090u, 0, 0, 0}}, 198},
        {0, 1, 14, 0x11,
         {{kPanel, kPacketArea0 + 80, 0, 0, 0}, {kBar, kPacketArea0 + 360, 0, 183, 0},
          {kPanel, kPacketArea0 + 384, 1, 0, 0}, {kBar, kPacketArea0 + 664, 1, 183, 0}, {kTimer, 0x800DB090u, 0, 0, 0}},
         198},
        {1, 2, 0, 0x0F,
         {{kPanel, kPacketArea0 + 80, 0, 0, 0}, {kBar, kPacketArea0 + 360, 0, 184, 0},
          {kPanel, kPacketArea0 + 384, 1, 0, 0}, {kBar, kPacketArea0 + 664, 1, 184, 0}, {kTimer, 0x800DB090u, 0, 0, 0}},
         198},
        {1, 1, 0, 0x10, {{kPanel, kPacketArea0 + 80, 0, 0, 0}, {kBar, kPacketArea0 + 360, 0, 191, 0}, {kTimer, 0x800DB090u, 0, 0, 0}}, 198},
        {1, 1, 0, 0x1F, {{kPanel, kPacketArea0 + 80, 0, 0, 0}, {kBar, kPacketArea0 + 360, 0, 71, 0}, {kTimer, 0x800DB090u, 0, 0, 0}}, 198},
    };
    for (const Case& c : cases) {
        log.clear();
        start_frame(0);
        set_byte(kGameFlag, c.layout);
        set_byte(kCountByte, c.count);
        set_byte(kCharacter1Type, c.type1);
        set_word(kFrameWord, 0x300 | c.frame);
        call_routine(kPass);
        EXPECT_EQ(log, c.calls) << int(c.layout) << " " << int(c.count) << " frame " << c.frame;
        const uint32_t panels = c.layout == 0xFF ? 0u : static_cast<uint32_t>(c.calls.size() - 1) / 2;
        EXPECT_EQ(packets_built(), 80u + 304 * panels);
        const std::vector<Packet> bands = entry_packets(entry_a(3));
        ASSERT_EQ(bands.size(), 2u);
        EXPECT_EQ(bands[0].at, kPacketArea0 + 40) << "the second band heads the entry";
        for (const Packet& b : bands) {
            EXPECT_EQ(b.code(), 0x2F);
            EXPECT_EQ(b.words[2] >> 16, 0x3C90u);
            EXPECT_EQ(b.words[4] >> 16, 0x58u);
            EXPECT_EQ(b.x(1, 2), 512);
            EXPECT_EQ(b.x(2, 2), 0);
        }
        EXPECT_EQ(bands[1].y(0, 2), c.top);
        EXPECT_EQ(bands[1].y(2, 2), c.top + 24);
        EXPECT_EQ(bands[0].y(0, 2), c.top + 24);
        EXPECT_EQ(bands[0].y(3, 2), 240);
        EXPECT_EQ(bands[1].words[2] & 0xFFFF, 32u << 8 | 80u);
        EXPECT_EQ(bands[0].words[2] & 0xFFFF, 40u << 8 | 80u);
        EXPECT_EQ(bands[0].words[8] & 0xFFFF, 56u << 8 | 88u);
    }
    const std::vector<uint8_t> before(ram, ram + 0x200000);
    call_routine(kEmpty);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ram)) << "the empty routine changes nothing";
}

// ---- Resuming at every check -----------------------------------------------------------

TEST_F(StatusArea, EveryCheckResumesToTheSameResult) {
    set_side(0, {30, 0, 4, 40, 50, 2, 5, 3});
    set_side(1, {30, 12, 9, 40, 20, 4, 9, 1});
    set_side(2, {0, 8, 8, 0, 20, 1, 0, 6});
    set_side(3, {30, 25, 25, 40, 40, 0, 0, 14});
    set_word(kFrameWord, 0x0C);
    set_word(kRoundTimer, 255);
    set_half(kBlink, 2);
    struct Case {
        uint32_t routine, a0, a1, a2, a3;
        uint8_t layout;
    } cases[] = {
        {kPass, 0, 0, 0, 0, 0},         {kPass, 0, 0, 0, 0, 0xFF},         {kPanel, kPacketArea0, 0, 0, 0, 0},
        {kPanel, kPacketArea0, 1, 0, 0, 0}, {kPanel, kPacketArea0, 2, 0, 0, 0}, {kBar, kPacketArea0, 1, 0x80, 0, 0},
        {kTimer, 0x800DB090u, 0, 0, 0, 0},  {kDigits, kPacketArea0, entry_a(0), 4321, 60, 0}, {kEmpty, 0, 0, 0, 0, 0},
    };
    const std::vector<uint8_t> base(ram, ram + 0x200000);
    auto prepare = [&](const Case& c) {
        std::copy(base.begin(), base.end(), ram);
        set_byte(kGameFlag, c.layout);
        stack_arg(16, 14);
        stack_arg(20, 4);
        stack_arg(24, 0x3E50);
    };
    for (const Case& c : cases) {
        prepare(c);
        const uint32_t v0 = call_routine(c.routine, c.a0, c.a1, c.a2, c.a3);
        const std::vector<uint8_t> plain(ram, ram + 0x200000);
        prepare(c);
        const SwitchedCall s = switching_call(c.routine, c.a0, c.a1, c.a2, c.a3);
        ASSERT_TRUE(s.returned) << std::hex << c.routine << " " << s.fatal;
        if (c.routine != kEmpty) {
            EXPECT_FALSE(s.switches.empty()) << std::hex << c.routine;
        }
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], v0) << std::hex << c.routine;
        size_t differing = 0;
        for (uint32_t a = 0x10000; a < 0x200000; ++a) differing += plain[a] != ram[a];
        EXPECT_EQ(differing, 0u) << std::hex << c.routine;
    }
}

// ---- Random data -------------------------------------------------------------------------

// Random bytes in the side entries, tables and words the status area reads:
// whatever it builds stays guest memory, and the host never faults.
TEST_F(StatusArea, RandomDataNeverFaultsTheHost) {
    std::mt19937 rng(0x6263);
    auto scramble = [&](uint32_t at, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) set_byte(at + i, static_cast<uint8_t>(rng()));
    };
    for (int round = 0; round < 24; ++round) {
        scramble(kSides, 24 * 4);
        scramble(kCycle, 20);
        scramble(kThresholds, 0x200);
        scramble(kBlink, 2);
        scramble(kRoundTimer, 4);
        set_byte(kCountByte, static_cast<uint8_t>(rng() % 5));
        set_byte(kCharacter1Type, static_cast<uint8_t>(rng() & 1 ? 14 : rng()));
        set_byte(kGameFlag, static_cast<uint8_t>(rng() & 1 ? 0xFF : rng()));
        set_word(kFrameWord, rng());
        start_frame(static_cast<uint32_t>(rng() & 1));
        call_routine(kPass);
        EXPECT_LE(packets_built(word(kBufferWord)), 80u + 4 * (440 + 24) + 320);
        start_frame(0);
        EXPECT_LE(call_routine(kPanel, kPacketArea0, rng() & 3) - kPacketArea0, 440u);
        call_routine(kBar, kPacketArea0, rng() & 3, rng());
        for (uint32_t k = 0; k < 3; ++k) stack_arg(16 + 4 * k, rng() % 9);
        call_routine(kDigits, kPacketArea0, entry_a(0), rng(), rng());
    }
}

// ---- Pictures ------------------------------------------------------------------------------

// The status area with four panels (palette states 0 to 4 over two frames)
// and the timer, over the machine's dark fill.
TEST_F(StatusArea, StatusAreaPictures) {
    set_halves(kThresholds, {0, 20, 0, 0, 0, 0, 0, 0, 0, 0});
    struct Case {
        const char* name;
        uint32_t frame, timer;
        Side sides[4];
    } cases[] = {
        {"status_area_states_0123", 0x0C, 4567,
         {{30, 25, 25, 40, 40, 0, 0, 0, 0, 1}, {30, 18, 22, 40, 25, 1, 3, 1, 0, 1},
          {30, 6, 3, 40, 10, 2, 0, 2, 0, 1}, {30, 0, 0, 40, 0, 3, 0, 3, 0, 1}}},
        {"status_area_states_4", 0x12, 255,
         {{30, 10, 14, 40, 40, 4, 6, 4, 0, 1}, {30, 20, 20, 40, 25, 4, 5, 5, 0, 1},
          {0, 7, 7, 0, 10, 0, 0, 6, 0, 1}, {30, 30, 28, 40, 38, 4, 2, 14, 0, 1}}},
    };
    for (const Case& c : cases) {
        start_frame(0);
        prepare_screen();
        set_byte(kGameFlag, 0);
        set_byte(kCountByte, 4);
        set_byte(kCharacter1Type, 1);
        set_half(kBlink, 3);
        set_word(kFrameWord, c.frame);
        set_word(kRoundTimer, c.timer);
        for (uint32_t i = 0; i < 4; ++i) set_side(i, c.sides[i]);
        call_routine(kPass);
        const std::vector<uint32_t> drawn = draw_screen();
        expect_matches_golden(drawn.data(), 512, 240, 512 * 4, std::string("tests/data/game/") + c.name + ".png", 0,
                              0.0);
    }
}

}  // namespace
}  // namespace Tamarind::test

// The movie frame expanders on frames made by the tests' own encoder: each
// frame of version 2 or 3 must expand to the run-level words its description
// gives, through every table road (three codes per look-up, the long table,
// escapes in each slot), with the output limit and its continuation, and the
// version refusals.
#include "generated/game/game_machine.h"
#include "vlc_codec.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kFrame = 0x80130000u, kOut = 0x80150000u;
constexpr uint32_t kLimit = 0x80084508u;
constexpr uint32_t kExpandV12 = 0x80058F2Cu, kExpand = 0x80058EACu, kExpandV3 = 0x80059260u;
constexpr uint32_t kSetLimit = 0x80058EFCu, kPrint = 0x80058E6Cu;

class GameVlc : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        put_table(vlc::kAcTable, vlc::ac_table());
        put_table(vlc::kAcLongTable, vlc::ac_long_table());
        put_table(vlc::kDcLumaTable, vlc::dc_table(vlc::dc_luma_codes()));
        put_table(vlc::kDcChromaTable, vlc::dc_table(vlc::dc_chroma_codes()));
        set_word(kLimit, 0x00FFFFFFu);
        stub(kPrint, [this](CPUState& c) { messages.push_back(c.gpr[PSX_REG_A0]); });
    }
    void put_table(uint32_t at, const std::vector<vlc::Entry>& t) {
        for (const vlc::Entry& e : t) {
            set_halves(at, {e.bits, e.c1, e.c2, e.c3});
            at += 8;
        }
    }
    void put_frame(const vlc::Frame& f) {
        uint32_t a = kFrame;
        for (uint16_t h : vlc::encode(f)) {
            set_half(a, h);
            a += 2;
        }
        for (uint32_t o = kOut; o < kOut + 0x4000; o += 4) set_word(o, 0xCDCDCDCDu);
    }
    std::vector<uint16_t> output(size_t n) const {
        std::vector<uint16_t> out;
        for (size_t i = 0; i < n; ++i) out.push_back(half(kOut + 2 * static_cast<uint32_t>(i)));
        return out;
    }
    std::vector<uint32_t> messages;
};

// Short codes packed three to a look-up, codes that end a look-up early,
// long codes, escapes after zero, one and two codes of a look-up (also of
// the escape and end codes' own values), and an empty block.
vlc::Frame rich_frame(uint16_t version) {
    vlc::Frame f;
    f.version = version;
    f.scale = 5;
    const std::vector<std::vector<uint16_t>> acs = {
        {0x0001, 0x0001, 0x0002, 0x0003, 0x0001},
        {0x5555, 0x0001, 0x7C1F, 0x0001, 0x0001, 0xABCD},
        {0x2801, 0x2C01, 0x3001, 0x3401, 0x2402, 0x2001},
        {},
        {0x7C20, 0xFC01, 0x0C01, 0x03FF, 0x1001, 0x1402, 0x1803, 0x0401, 0x0802},
        {0x0003, 0x0003, 0xFE00, 0x0003},
        {0x0002},
    };
    const int dcs2[] = {0x123, 0, 0x3FF, 0x1FE, 0x200, 7, 0x100};
    const int dcs3[] = {3, -1, 0, 5, -5, 40, -100};
    for (size_t i = 0; i < acs.size(); ++i) f.blocks.push_back({version == 3 ? dcs3[i] : dcs2[i], acs[i]});
    return f;
}

TEST_F(GameVlc, VersionTwoFramesExpandToTheirRunLevelWords) {
    for (uint16_t version : {uint16_t(2), uint16_t(1)}) {
        const vlc::Frame f = rich_frame(version);
        put_frame(f);
        EXPECT_EQ(call_routine(kExpandV12, kFrame, kOut), 0u);
        const std::vector<uint16_t> want = vlc::expected(f);
        EXPECT_EQ(output(want.size() + 1), [&] {
            std::vector<uint16_t> w = want;
            w.push_back(0xCDCD);  // nothing past the 64 end codes
            return w;
        }()) << "version " << version;
        EXPECT_EQ(output(3)[2], 0x1523u) << "scale 5, DC 0x123";
    }
}

// A code length is shifted by as the console's shift does, by its low five
// bits: tables whose lengths all carry 32 more (as junk read past the tables
// can) expand a frame exactly as the right ones do, escapes included (their
// shift is by the count the over-long lengths left).
TEST_F(GameVlc, CodeLengthsOver31ShiftByTheirLowFiveBits) {
    std::vector<vlc::Entry> table = vlc::ac_table(), long_table = vlc::ac_long_table();
    for (vlc::Entry& e : table)
        if (e.bits != 0) e.bits = static_cast<uint16_t>(e.bits + 32);
    for (vlc::Entry& e : long_table) e.bits = static_cast<uint16_t>(e.bits + 32);
    put_table(vlc::kAcTable, table);
    put_table(vlc::kAcLongTable, long_table);
    const vlc::Frame f = rich_frame(2);
    put_frame(f);
    EXPECT_EQ(call_routine(kExpandV12, kFrame, kOut), 0u);
    const std::vector<uint16_t> want = vlc::expected(f);
    EXPECT_EQ(output(want.size()), want);
}

TEST_F(GameVlc, VersionThreeFramesExpandWithPredictedDcValues) {
    // Two macroblocks and a block of a third: the chroma predictors of
    // positions 0 and 1, the luminance chain of positions 2 to 5.
    vlc::Frame f = rich_frame(3);
    const int more[] = {0, 1, -2, 64, -64, 0, 9, 0};
    for (int d : more) f.blocks.push_back({d, {0x0001, 0x5A5A}});
    put_frame(f);
    EXPECT_EQ(call_routine(kExpand, kFrame, kOut), 0u) << "the front end hands version 3 on";
    const std::vector<uint16_t> want = vlc::expected(f);
    EXPECT_EQ(output(want.size()), want);
    EXPECT_EQ(half(kOut + 2 * 9), (5u << 10) | 0x3FCu) << "the second block: a predictor of -1 is p = -4 plus 0x400";
    EXPECT_TRUE(messages.empty());

    // Run straight, a frame of the same stream gives the same words again
    // (the predictors start from 0 on every frame).
    put_frame(f);
    EXPECT_EQ(call_routine(kExpandV3, kFrame, kOut), 0u);
    EXPECT_EQ(output(want.size()), want);
}

TEST_F(GameVlc, VersionsAreRefusedAfterTheHeaderPair) {
    // Version 3 is not the first expander's: -1, only the header copied.
    vlc::Frame f = rich_frame(3);
    put_frame(f);
    EXPECT_EQ(call_routine(kExpandV12, kFrame, kOut), 0xFFFFFFFFu);
    EXPECT_EQ(output(3), (std::vector<uint16_t>{0x0040, 0x3800, 0xCDCD}));

    // Version 2 is not the second's: its message, -1, header copied,
    // predictors cleared.
    f = rich_frame(2);
    put_frame(f);
    set_word(0x8009E838u, 77);
    set_word(0x8010D508u, 4);
    EXPECT_EQ(call_routine(kExpandV3, kFrame, kOut), 0xFFFFFFFFu);
    EXPECT_EQ(messages, (std::vector<uint32_t>{0x80010DE0u}));
    EXPECT_EQ(output(3), (std::vector<uint16_t>{0x0040, 0x3800, 0xCDCD}));
    EXPECT_EQ(word(0x8009E838u), 0u);
    EXPECT_EQ(word(0x8010D508u), 0u);

    // Version 4 through the front end: both refuse, the second's -1 comes back.
    f.version = 4;
    put_frame(f);
    EXPECT_EQ(call_routine(kExpand, kFrame, kOut), 0xFFFFFFFFu);
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(GameVlc, OutputLimitStopsAfterADcCodeAndTheFrameContinues) {
    EXPECT_EQ(call_routine(kSetLimit, 0), 0x00FFFFFFu);
    EXPECT_EQ(call_routine(kSetLimit, 8), 0x00FFFFFFu) << "0 means none";
    EXPECT_EQ(call_routine(0x80058E8Cu, 8), 16u) << "the previous limit in half-words";

    const vlc::Frame f = rich_frame(2);
    put_frame(f);
    const std::vector<uint16_t> want = vlc::expected(f);
    // 8 words = 32 bytes: the first DC code ending past out + 32 bytes is the
    // third block's, in half-word 17 (the header pair, then blocks of
    // 1 + 5 + 1 and 1 + 6 + 1 half-words).
    EXPECT_EQ(call_routine(kExpandV12, kFrame, kOut), 1u);
    EXPECT_EQ(word(0x8008450Cu), kOut + 2 * 18) << "saved output position, right after that DC code";
    EXPECT_EQ(output(18), std::vector<uint16_t>(want.begin(), want.begin() + 18));
    EXPECT_EQ(half(kOut + 2 * 18), 0xCDCDu);

    // Continued, the limit counted from the saved position, until the end.
    int calls = 0;
    uint32_t r;
    while ((r = call_routine(kExpandV12, 0, 0xDEAD0000u)) == 1u) ASSERT_LT(++calls, 10);
    EXPECT_EQ(r, 0u);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(output(want.size()), want);
}

}  // namespace
}  // namespace Tamarind::test

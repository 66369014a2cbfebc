#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "psx_cycles.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_divide.h"

namespace {

constexpr unsigned kSf = 1u << 19;
constexpr unsigned kRTPS = 0x01, kRTPT = 0x30, kMVMVA = 0x12, kAVSZ3 = 0x2D, kGPL = 0x3E, kSQR = 0x28;

inline unsigned mvmva(unsigned mx, unsigned vx, unsigned cv) { return (mx << 17) | (vx << 15) | (cv << 13) | kMVMVA; }

class GteCommands : public ::testing::Test {
protected:
    CPUState ctx{};
    void SetUp() override {
        // Identity rotation, unit depth cue slope, projection distance 0x100.
        wc(0, 0x1000);
        wc(2, 0x1000);
        wc(4, 0x1000);
        wc(26, 0x100);
        wc(27, 1);
    }
    uint32_t rd(unsigned r) { return gte_read_data(&ctx, r); }
    uint32_t rc(unsigned r) { return gte_read_ctrl(&ctx, r); }
    void wd(unsigned r, uint32_t v) { gte_write_data(&ctx, r, v); }
    void wc(unsigned r, uint32_t v) { gte_write_ctrl(&ctx, r, v); }
    uint32_t run(unsigned cmd) {
        psx_hle_gte_execute(&ctx, cmd);
        return rc(31);
    }
};

TEST_F(GteCommands, RtpsDivisionOverflowAtHTwiceSz3) {
    wd(1, 0x80);  // Z = 0x80 << 12, so SZ3 = 0x80 and H = 2 * SZ3
    uint32_t flag = run(kSf | kRTPS);
    EXPECT_EQ(rd(19), 0x80u);
    EXPECT_EQ(rd(24), 0x1FFFFu);  // MAC0 = q * DQA + DQB = q
    EXPECT_EQ(flag & 0x80020000u, 0x80020000u);

    wd(1, 0x81);
    flag = run(kSf | kRTPS);
    EXPECT_EQ(flag & (1u << 17), 0u);
    EXPECT_NEAR((double)rd(24), (0x100 * 0x20000 / 0x81 + 1) / 2, 1.0);
}

TEST_F(GteCommands, RtpsTakesHUnsigned) {
    wc(26, 0xFFFF);
    ASSERT_EQ(rc(26), 0xFFFFFFFFu);
    wc(7, 0x8000);  // SZ3 = 0x8000: 2 * SZ3 > 65535, so the division is taken
    uint32_t flag = run(kSf | kRTPS);
    EXPECT_EQ(rd(19), 0x8000u);
    EXPECT_EQ(flag & (1u << 17), 0u);
    EXPECT_NEAR((double)rd(24), 65535.0 * 0x10000 / 0x8000, 2.0);
    wc(7, 0x7FFF);
    flag = run(kSf | kRTPS);
    EXPECT_NE(flag & (1u << 17), 0u);
}

TEST_F(GteCommands, RtpsIr3FlagFollowsDepthWhateverTheShift) {
    wc(7, 0x10);  // Z = 0x10000 raw
    uint32_t flag = run(kRTPS);
    EXPECT_EQ(rd(11), 0x7FFFu);
    EXPECT_EQ(flag & (1u << 22), 0u);
    wc(7, 0x8000);  // Z >> 12 = 0x8000
    flag = run(kRTPS);
    EXPECT_EQ(rd(11), 0x7FFFu);
    EXPECT_NE(flag & (1u << 22), 0u);
}

TEST_F(GteCommands, RtpsNegativeDepth) {
    wc(7, 0xFFFFFFFF);
    const uint32_t flag = run(kSf | kRTPS);
    EXPECT_EQ(rd(19), 0u);
    EXPECT_NE(flag & (1u << 18), 0u);
    EXPECT_NE(flag & (1u << 17), 0u);
    EXPECT_EQ(rd(24), 0x1FFFFu);
}

// The depth row's last addition crosses the 44-bit boundary (the first two
// stay inside it): screen Z, the divide, IR0 and SX follow the wrapped sum,
// while MAC3 keeps only the low bits and is the same either way.
TEST_F(GteCommands, RtpsDepthFollowsTheWrappedLastAddition) {
    struct Case {
        const char* name;
        uint32_t trz, vz;      // TRZ << 12 at one end of the range, VZ pushes past it
        uint32_t flag_bit;     // MAC3 overflow: 28 above, 25 below
        uint32_t sz3, mac3;
        uint32_t sx, ir0;      // q = 0x1FFFF on a divide overflow, 0xFFFF at H = SZ3 = 0xFFFF
    };
    const Case cases[] = {
        {"up past +2^43", 0x7FFFFFFF, 1, 28, 0x0000, 0x80000000u, 0x1F, 0x1F},
        {"down past -2^43", 0x80000000, 0xFFFF, 25, 0xFFFF, 0x7FFFFFFFu, 0x0F, 0x0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wc(26, 0xFFFF);  // H
        wc(7, c.trz);
        wd(0, 0x10);  // VX = 0x10, VY = 0, so IR1 = 0x10
        wd(1, c.vz);
        const uint32_t flag = run(kSf | kRTPS);
        EXPECT_EQ(rd(19), c.sz3);
        EXPECT_EQ(rd(27), c.mac3);
        EXPECT_EQ(rd(11), c.mac3 == 0x80000000u ? 0xFFFF8000u : 0x7FFFu);
        EXPECT_EQ(rd(14) & 0xFFFF, c.sx);
        EXPECT_EQ(rd(8), c.ir0);
        EXPECT_NE(flag & (1u << c.flag_bit), 0u);
        EXPECT_NE(flag & (1u << 18), 0u);  // SZ3 limited
        EXPECT_NE(flag & (1u << 22), 0u);  // IR3 flag from the same wrapped depth
        EXPECT_EQ(flag & (1u << (c.flag_bit == 28 ? 25 : 28)), 0u);
    }
}

TEST_F(GteCommands, DepthCueInterpolationFactorSaturates) {
    wd(1, 0x1000);
    wc(27, 0);
    wc(28, 0x2000000);
    uint32_t flag = run(kSf | kRTPS);
    EXPECT_EQ(rd(8), 0x1000u);
    EXPECT_NE(flag & (1u << 12), 0u);
    EXPECT_EQ(flag & 0x80000000u, 0u);  // bit 12 is not an error bit
    wc(28, 0xFFFFF000);
    flag = run(kSf | kRTPS);
    EXPECT_EQ(rd(8), 0u);
    EXPECT_NE(flag & (1u << 12), 0u);
}

TEST_F(GteCommands, DepthCueDifferenceIsLimitedFromItsMacValue) {
    // DPCS with sf 0 and colour 0: the far colour's difference 0x100000 x
    // 0x1000 = 2^32 fits the accumulator but not MAC1; its low 32 bits (0)
    // are what IR1 is limited from, as for every IR value.
    constexpr unsigned kDPCS = 0x10;
    wd(6, 0);
    wd(8, 0x1000);
    wc(21, 0x100000);
    const uint32_t flag = run(kDPCS);
    EXPECT_EQ(rd(25), 0u);
    EXPECT_EQ(rd(9), 0u);
    EXPECT_EQ(flag & (1u << 24), 0u);
    EXPECT_EQ(flag & 0x40000000u, 0u) << "2^32 is inside the 44-bit range";
}

TEST_F(GteCommands, RtptFillsBothFifos) {
    wd(0, 0x00000010);
    wd(1, 0x100);
    wd(2, 0x00000020);
    wd(3, 0x200);
    wd(4, 0x00000030);
    wd(5, 0x300);
    run(kSf | kRTPT);
    EXPECT_EQ(rd(17), 0x100u);
    EXPECT_EQ(rd(18), 0x200u);
    EXPECT_EQ(rd(19), 0x300u);
    EXPECT_EQ(rd(12) & 0xFFFF, 0x10u);  // q = 1.0 at H = SZ3
    EXPECT_EQ(rd(15), rd(14));
}

TEST_F(GteCommands, Avsz3SaturatesOtzWithoutMac0Overflow) {
    wc(29, 0x1000);
    wd(17, 0xFFFF);
    wd(18, 0xFFFF);
    wd(19, 0xFFFF);
    const uint32_t flag = run(kAVSZ3);
    EXPECT_EQ(rd(7), 0xFFFFu);
    EXPECT_EQ(rd(24), 0x2FFFD000u);
    EXPECT_NE(flag & (1u << 18), 0u);
    EXPECT_EQ(flag & (1u << 16), 0u);
    Tamarind::GTE::GTEState s{};
    Tamarind::GTE::gte_load_state(s, ctx);
    EXPECT_EQ(Tamarind::GTE::gte_avsz3(&s, kAVSZ3), 0x80040000u);
}

TEST_F(GteCommands, MvmvaSubstituteMatrix) {
    wd(6, 0x01);  // R = 1
    wd(8, 5);     // IR0
    wd(9, 1);
    wd(10, 2);
    wd(11, 3);
    wc(1, 2);  // RT13
    wc(2, 3);  // RT22
    run(mvmva(3, 3, 3));
    EXPECT_EQ(rd(25), (uint32_t)(-16 * 1 + 16 * 2 + 5 * 3));
    EXPECT_EQ(rd(26), 12u);
    EXPECT_EQ(rd(27), 18u);
}

TEST_F(GteCommands, MvmvaFarColourKeepsOnlyTheFlagsOfTheFirstColumn) {
    wc(0, 0x00011000);  // RT11 = 0x1000, RT12 = 1
    wc(1, 0x00000001);  // RT13 = 1
    wd(0, 0x00027FFF);  // V0 = (0x7FFF, 2, 3)
    wd(1, 3);
    wc(21, 0x7FFFFFFF);
    const uint32_t flag = run(mvmva(0, 0, 2));
    EXPECT_EQ(rd(25), 5u);
    EXPECT_EQ(rd(9), 5u);
    EXPECT_NE(flag & (1u << 30), 0u);
    EXPECT_NE(flag & (1u << 24), 0u);
}

TEST_F(GteCommands, GplAddsWithoutAccumulatorFlags) {
    wd(25, 0x7FFFFFFF);
    wd(8, 0x1000);
    wd(9, 0x1000);
    const uint32_t flag = run(kSf | kGPL);
    EXPECT_EQ(rd(25), 0x80000FFFu);
    EXPECT_EQ(flag & 0x7E000000u, 0u);
    EXPECT_NE(flag & (1u << 24), 0u);  // IR1 saturated from the wrapped MAC1
}

TEST_F(GteCommands, FlagAndColourPortsAfterExecute) {
    wd(9, 0x800);
    wd(10, 0x1000);
    wd(11, 0x7FFF);
    gte_execute(&ctx, kSf | kSQR);
    EXPECT_EQ(rd(9), 0x400u);
    EXPECT_EQ(rd(10), 0x1000u);
    EXPECT_EQ(rd(11), 0x7FFFu);  // saturated
    EXPECT_EQ(rc(31), 0x00400000u);  // IR3 saturation is not an error bit
    const uint32_t packed = Tamarind::GTE::gte_packed_orgb(0x400, 0x1000, 0x7FFF);
    EXPECT_EQ(ctx.gte_data[28], packed);
    EXPECT_EQ(ctx.gte_data[29], packed);
}

TEST_F(GteCommands, TimedExecuteStartsTheBusyTime) {
    const int64_t latency = gte_execute(&ctx, kSf | kRTPT);
    EXPECT_GT(latency, 0);
    EXPECT_EQ(ctx.gte_ready_cycle, psx_get_cycle_count() + (uint64_t)latency);
}

TEST_F(GteCommands, UndefinedCommandChangesNothingAndIsLoggedOnce) {
    wd(15, 0x12345678);
    wc(31, 0x7FFFF000);
    const CPUState before = ctx;
    const uint64_t seen = gte_undefined_command_count();
    testing::internal::CaptureStderr();
    for (unsigned cmd : {0x00u, 0x02u, kSf | 0x3Cu}) psx_hle_gte_execute(&ctx, cmd);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(0, std::memcmp(&before, &ctx, sizeof ctx));
    EXPECT_EQ(gte_undefined_command_count(), seen + 3);
    if (seen == 0) {
        EXPECT_EQ(log, "tamarind gte: undefined command number 0x00 (word 0x00000000) ignored\n");
    } else {
        EXPECT_EQ(log, "");
    }
}

TEST(GtePacket, RunsOnlyTheSixPacketCommands) {
    for (unsigned n = 0; n < 64; ++n) {
        Tamarind::GTE::GTEState s{};
        const bool expected = n == 6 || n == 16 || n == 18 || n == 42 || n == 45 || n == 46;
        EXPECT_EQ(psx_hle_gte_packet_command(s, n), expected ? 1 : 0) << n;
    }
    CPUState ctx{};
    gte_write_ctrl(&ctx, 29, 0x1000);
    gte_write_data(&ctx, 19, 0x300);
    Tamarind::GTE::GTEState s;
    psx_hle_gte_packet_load(s, ctx);
    ASSERT_EQ(psx_hle_gte_packet_command(s, kAVSZ3), 1);
    psx_hle_gte_packet_store(ctx, s);
    EXPECT_EQ(gte_read_data(&ctx, 7), 0x300u);
}

// The reciprocal table of the perspective division is part of the program,
// ready before the first division: its ends and first entries are the
// published ones.
TEST(GteDivision, TheTableIsThePublishedOne) {
    using Tamarind::GTE::kUnr;
    const uint32_t first[16] = {0xFF, 0xFD, 0xFB, 0xF9, 0xF7, 0xF5, 0xF3, 0xF1,
                                0xEF, 0xEE, 0xEC, 0xEA, 0xE8, 0xE6, 0xE4, 0xE3};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(kUnr.v[i], first[i]) << i;
    EXPECT_EQ(kUnr.v[255], 0u);
    EXPECT_EQ(kUnr.v[256], 0u);
    // All 257 entries: max(0, (0x40000 / (i + 0x100) + 1) / 2 - 0x101).
    static_assert(sizeof kUnr.v / sizeof kUnr.v[0] == 257, "one entry per index 0..256");
    for (int i = 0; i < 257; ++i) {
        const int published = (0x40000 / (i + 0x100) + 1) / 2 - 0x101;
        EXPECT_EQ(kUnr.v[i], uint32_t(published < 0 ? 0 : published)) << i;
    }
    static_assert(kUnr.v[0] == 0xFF, "filled when the program is built");
    EXPECT_EQ(Tamarind::GTE::unr_quotient(0x100, 0x81), 0x1FC08u);  // (H * 0x20000 / SZ3 + 1) / 2
}

TEST(GteDebugQueries, AreEmpty) {
    char buf[8] = "x";
    EXPECT_EQ(gte_rtp_ring_dump_json(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(gte_fstat_dump_json(nullptr, 0), 0);
    EXPECT_EQ(gte_get_exec_count(), 0u);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "runtime/gpu/gte/gte.h"

namespace {

using Tamarind::GTE::GTEState;

class GteRegisters : public ::testing::Test {
protected:
    CPUState ctx{};
    uint32_t rd(unsigned r) { return gte_read_data(&ctx, r); }
    uint32_t rc(unsigned r) { return gte_read_ctrl(&ctx, r); }
    void wd(unsigned r, uint32_t v) { gte_write_data(&ctx, r, v); }
    void wc(unsigned r, uint32_t v) { gte_write_ctrl(&ctx, r, v); }
};

TEST_F(GteRegisters, SixteenBitRegistersExtendByTheirRule) {
    struct Case {
        unsigned reg;
        uint32_t write, read;
    } cases[] = {
        {1, 0x00008000, 0xFFFF8000}, {3, 0x12347FFF, 0x00007FFF}, {5, 0xFFFF8001, 0xFFFF8001},
        {8, 0x0001F000, 0xFFFFF000}, {7, 0xFFFF8000, 0x00008000}, {17, 0xFFFF8000, 0x00008000},
        {19, 0x1234ABCD, 0x0000ABCD}, {0, 0xDEADBEEF, 0xDEADBEEF}, {23, 0x12345678, 0x12345678},
    };
    for (const Case& c : cases) {
        wd(c.reg, c.write);
        EXPECT_EQ(rd(c.reg), c.read) << "register " << c.reg;
        EXPECT_EQ(ctx.gte_data[c.reg], c.read) << "stored word of register " << c.reg;
    }
}

TEST_F(GteRegisters, SxypWritesPushTheScreenFifo) {
    wd(15, 0x00010001);
    wd(15, 0x00020002);
    wd(15, 0x00030003);
    EXPECT_EQ(rd(12), 0x00010001u);
    EXPECT_EQ(rd(13), 0x00020002u);
    EXPECT_EQ(rd(14), 0x00030003u);
    EXPECT_EQ(rd(15), 0x00030003u);
    // A direct SXY2 write moves nothing and SXYP follows it.
    wd(14, 0x00440044);
    EXPECT_EQ(rd(12), 0x00010001u);
    EXPECT_EQ(rd(13), 0x00020002u);
    EXPECT_EQ(rd(15), 0x00440044u);
}

TEST_F(GteRegisters, ColourConversionPorts) {
    wd(28, 0xFFFF7FFF);
    EXPECT_EQ(rd(9), 0xF80u);
    EXPECT_EQ(rd(10), 0xF80u);
    EXPECT_EQ(rd(11), 0xF80u);
    EXPECT_EQ(rd(29), 0x7FFFu);
    EXPECT_EQ(rd(28), 0x7FFFu);
    wd(9, 0x1000);
    EXPECT_EQ(rd(29) & 0x1F, 31u);
    wd(9, 0xFFFFFFFF);
    EXPECT_EQ(rd(29) & 0x1F, 0u);
    // ORGB is read-only: a write only refreshes it.
    wd(29, 0x12345678);
    EXPECT_EQ(rd(29), 0x7FE0u);
    EXPECT_EQ(ctx.gte_data[28], ctx.gte_data[29]);
}

TEST_F(GteRegisters, LeadingCount) {
    struct Case {
        uint32_t lzcs, count;
    } cases[] = {{0, 32}, {0xFFFFFFFF, 32}, {1, 31}, {0x80000000, 1}, {0x40000000, 1}, {0xFFFF0000, 16}, {0x00001ACD, 19}};
    for (const Case& c : cases) {
        wd(30, c.lzcs);
        EXPECT_EQ(rd(31), c.count) << std::hex << c.lzcs;
        wd(31, 0x12345678);  // read-only
        EXPECT_EQ(rd(31), c.count);
    }
}

TEST_F(GteRegisters, ControlRegisters) {
    wc(26, 0xFFFF);
    EXPECT_EQ(rc(26), 0xFFFFFFFFu);
    GTEState s{};
    Tamarind::GTE::gte_load_state(s, ctx);
    EXPECT_EQ(s.h, 65535u);  // the projection sees it unsigned
    wc(4, 0x00018000);
    EXPECT_EQ(rc(4), 0xFFFF8000u);
    wc(28, 0x80000001);
    EXPECT_EQ(rc(28), 0x80000001u);

    struct Flag {
        uint32_t write, stored;
    } flags[] = {{0xFFFFFFFF, 0xFFFFF000}, {0x00001000, 0x00001000}, {0x00002000, 0x80002000}, {0x00040000, 0x80040000},
                 {0x00780000, 0x00780000}};
    for (const Flag& f : flags) {
        wc(31, f.write);
        EXPECT_EQ(rc(31), f.stored) << std::hex << f.write;
    }
}

TEST_F(GteRegisters, NumbersAbove31AreIgnored) {
    ctx.gte_data[1] = 0x00008000;  // not canonical; an ignored write must not fix it
    for (unsigned r : {32u, 100u, 255u}) {
        wd(r, 0xFFFFFFFF);
        wc(r, 0xFFFFFFFF);
        EXPECT_EQ(rd(r), 0u);
        EXPECT_EQ(rc(r), 0u);
    }
    EXPECT_EQ(ctx.gte_data[1], 0x00008000u);
    CPUState zero{};
    zero.gte_data[1] = 0x00008000;
    EXPECT_EQ(0, std::memcmp(&zero, &ctx, sizeof ctx));
}

TEST_F(GteRegisters, WritesLeaveEveryWordCanonical) {
    for (unsigned r = 0; r < 32; ++r) ctx.gte_data[r] = 0xFFFF8888u;
    for (unsigned r = 0; r < 32; ++r) ctx.gte_ctrl[r] = 0x00018888u;
    wd(0, 0);
    EXPECT_EQ(ctx.gte_data[1], 0xFFFF8888u);
    EXPECT_EQ(ctx.gte_data[7], 0x00008888u);
    EXPECT_EQ(ctx.gte_data[16], 0x00008888u);
    EXPECT_EQ(ctx.gte_data[15], ctx.gte_data[14]);
    EXPECT_EQ(ctx.gte_data[31], Tamarind::GTE::gte_leading_count(ctx.gte_data[30]));
    EXPECT_EQ(ctx.gte_ctrl[26], 0xFFFF8888u);
    EXPECT_EQ(ctx.gte_ctrl[25], 0x00018888u);
}

// The pass that brings the words to canonical form on every write reuses
// the last packed ORGB value while IR1-IR3 stay the same. On register files
// with words in any form (IR drawn from a few values, so the reuse happens)
// a write must leave every word as the read rules give it, and the same
// words as when the file was canonical beforehand.
TEST_F(GteRegisters, WritesMatchTheReadRulesOnAnyRegisterFile) {
    std::mt19937 rng(5);
    const uint32_t kIr[] = {0x00000F80, 0x12340F80, 0xFFFF8000, 0x00008000, 0x00001000, 0x0000007F, 0xFFFFFFFF, 0};
    auto any = [&rng] { return (uint32_t)rng(); };
    auto canonical_by_reads = [](const CPUState& in) {
        CPUState out = in;
        for (unsigned r = 0; r < 32; ++r) {
            out.gte_data[r] = gte_read_data(const_cast<CPUState*>(&in), r);
            out.gte_ctrl[r] = gte_read_ctrl(&in, r);
        }
        return out;
    };
    auto words = [](const CPUState& c) {
        std::string s;
        for (unsigned r = 0; r < 32; ++r) s += std::to_string(c.gte_data[r]) + ' ';
        for (unsigned r = 0; r < 32; ++r) s += std::to_string(c.gte_ctrl[r]) + ' ';
        return s;
    };
    CPUState file{};
    for (int round = 0; round < 4000; ++round) {
        // Mostly small changes to the last file, sometimes a fresh one.
        if (round % 50 == 0)
            for (unsigned r = 0; r < 32; ++r) file.gte_data[r] = any(), file.gte_ctrl[r] = any();
        for (int k = (int)(rng() % 3); k-- > 0;) (rng() & 1 ? file.gte_data : file.gte_ctrl)[rng() % 32] = any();
        for (unsigned r = 9; r <= 11; ++r)
            if (rng() % 4 == 0) file.gte_data[r] = kIr[rng() % 8];
        const bool data = rng() & 1;
        const unsigned reg = rng() % 36;
        const uint32_t value = rng() % 3 ? any() : kIr[rng() % 8];
        auto write = [&](CPUState& c) { data ? gte_write_data(&c, reg, value) : gte_write_ctrl(&c, reg, value); };
        CPUState from_any = file, from_canonical = canonical_by_reads(file);
        write(from_any);
        write(from_canonical);
        const std::string where = std::string(data ? "data " : "control ") + std::to_string(reg) + " round " +
                                  std::to_string(round);
        if (reg < 32) {
            EXPECT_EQ(words(from_any), words(canonical_by_reads(from_any))) << where;
            EXPECT_EQ(words(from_any), words(from_canonical)) << where;
        } else {
            EXPECT_EQ(words(from_any), words(file)) << where;
        }
        file = from_any;
    }
}

TEST_F(GteRegisters, RecordFormsFollowTheSameRules) {
    GTEState s{};
    Tamarind::GTE::gte_mtc2(&s, 28, 0x7FFF);
    EXPECT_EQ(s.ir[1], 0xF80);
    EXPECT_EQ(Tamarind::GTE::gte_mfc2(&s, 29), 0x7FFFu);
    Tamarind::GTE::gte_mtc2(&s, 15, 1);
    Tamarind::GTE::gte_mtc2(&s, 15, 2);
    EXPECT_EQ(s.sxy[1], 1u);
    EXPECT_EQ(s.sxy[2], 2u);
    Tamarind::GTE::gte_ctc2(&s, 26, 0xFFFF);
    EXPECT_EQ(Tamarind::GTE::gte_cfc2(&s, 26), 0xFFFFFFFFu);
    EXPECT_EQ(Tamarind::GTE::gte_mfc2(&s, 200), 0u);
    Tamarind::GTE::gte_mtc2(&s, 30, 1);
    EXPECT_EQ(Tamarind::GTE::gte_mfc2(&s, 31), 31u);
}

}  // namespace

#include "guest_machine.h"
#include "runtime/core/switches.h"

#include "debug/dispatch_diag.h"
#include "runtime/dispatch/guest_arith.h"
#include "runtime/dynamic/dispatch_hooks.h"

namespace Tamarind::test {
namespace {

using Traps = GuestMachine;

TEST_F(Traps, FatalTrapsWriteTheirReport) {
    ctx.pc = 0x80011234u;
    EXPECT_EXIT(psx_break(&ctx, 0x1C00, 0x80011238u), ::testing::ExitedWithCode(1),
                "BREAK @ PC=0x80011238, code=0x01C00");
    EXPECT_EXIT(psx_arith_overflow(&ctx), ::testing::ExitedWithCode(1), "OVERFLOW @ PC=0x80011234");
    EXPECT_EXIT(psx_unaligned_access(&ctx, 0x80010001u, 0x80011240u), ::testing::ExitedWithCode(1),
                "ADEL: addr=0x80010001 PC=0x80011240 .*\\(hit #1\\)");
    EXPECT_EXIT(psx_unknown_dispatch(&ctx, 0x80011002u, 0x11002u), ::testing::ExitedWithCode(1),
                "DISPATCH FATAL: misaligned target 0x80011002");
}

TEST_F(Traps, CrashFileHoldsTheReport) {
    EXPECT_EXIT(trap_crash("BREAK @ PC=0x00000000, code=0x00000"), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file(dir_.path() / "psx_crash.txt"), "BREAK @ PC=0x00000000, code=0x00000\n");
}

TEST_F(Traps, TrivialTrampolinesAreFollowed) {
    const uint32_t t = 0x80090000u;
    struct Case {
        const char* name;
        uint32_t w[7];
        uint32_t expect_pc;
    } cases[] = {
        {"j", {0x08004400u}, 0x80011000u},
        {"jr", {0x00800008u /* jr a0 */}, 0x12345678u},
        {"addiu/jr/addiu", {0x24081100u, 0x01000008u, 0x24090007u}, 0x00001100u},
        {"lui/addiu/jr", {0x3C088001u, 0x25081100u, 0x01000008u}, 0x80011100u},
        {"lui/ori/jr", {0x3C088001u, 0x35081100u, 0x01000008u}, 0x80011100u},
        {"jump table", {0x3C088009u, 0x25080100u, 0x00041080u, 0x01024021u, 0x8D080000u, 0x01000008u}, 0x80011200u},
        {"jump table, nop at +20",
         {0x3C088009u, 0x25080100u, 0x00041080u, 0x01024021u, 0x8D080000u, 0, 0x01000008u}, 0x80011200u},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 7; ++k) set_word(t + 4u * k, c.w[k]);
        set_word(0x80090100u + 4u * 2, 0x80011200u);  // table entry 2
        ctx.gpr[PSX_REG_A0] = c.expect_pc == 0x12345678u ? 0x12345678u : 2u;
        ctx.gpr[9] = 0;
        ctx.pc = 0;
        psx_unknown_dispatch(&ctx, t, t & 0x1FFFFFFFu);
        EXPECT_EQ(ctx.pc, c.expect_pc) << c.name;
    }
    EXPECT_EQ(ctx.gpr[9], 0u);  // only the ADDIU form writes its delay slot
    set_word(t, 0x24081100u);
    set_word(t + 4, 0x01000008u);
    set_word(t + 8, 0x24090007u);
    psx_unknown_dispatch(&ctx, t, t & 0x1FFFFFFFu);
    EXPECT_EQ(ctx.gpr[9], 7u);
    EXPECT_EQ(ctx.gpr[PSX_REG_T0], 0u);
}

TEST_F(Traps, UnknownTargetsSurviveWithFailFastOff) {
    psx_switch_set(PSX_SW_FAIL_FAST_UNKNOWN_DISPATCH, "0");
    UnknownDispatches unknown;
    ctx.pc = 5;
    psx_unknown_dispatch(&ctx, 0x80090000u, 0x90000u);
    EXPECT_EQ(ctx.pc, 0u);
    EXPECT_EQ(unknown.count(), 1u);
    psx_unknown_dispatch(&ctx, 0x80000E10u, 0xE10u);  // quietly ignored
    EXPECT_EQ(unknown.count(), 1u);
}

TEST_F(Traps, SentinelOutsideAnExceptionUsesThePendingAsyncResume) {
    g_async_rfe_resume_pc = 0x80011100u;
    psx_unknown_dispatch(&ctx, PSX_EXC_SENTINEL, 0x48u);
    EXPECT_EQ(ctx.pc, 0x80011100u);
    EXPECT_EQ(g_sentinel_reach_async, 0x80011100u);
    g_async_rfe_resume_pc = 0;
}

TEST_F(Traps, BreakReachesTheGameOnlyThroughAUserRamVector) {
    set_word(0x80011100u, 0x0007000Du);  // BREAK 0x1C00
    struct Case {
        uint32_t w0, w1, w2, sr;
        int delivered;
    } cases[] = {
        {0x3C1A8004u, 0x375A0000u, 0x03400008u, 0, 1},            // lui/ori/jr into 0x80040000
        {0x3C1A8004u, 0x275A0000u, 0x03400008u, 0, 1},            // lui/addiu/jr
        {0x3C1A8000u, 0x375A0100u, 0x03400008u, 0, 0},            // into the kernel area
        {0x3C1A8004u, 0x375A0000u, 0x03400008u, 1u << 22, 0},     // BEV set
        {0x3C1A8004u, 0x375A0000u, 0x03600008u, 0, 0},            // jr through another register
    };
    for (const Case& c : cases) {
        set_word(0x80000080u, c.w0);
        set_word(0x80000084u, c.w1);
        set_word(0x80000088u, c.w2);
        ctx.cop0[PSX_COP0_SR] = c.sr | 1u;
        ctx.pc = 0;
        EXPECT_EQ(psx_break_enter_guest_vector(&ctx, 0x80011100u), c.delivered) << std::hex << c.w1;
        if (c.delivered) {
            EXPECT_EQ(ctx.pc, 0x80000080u);
            EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], 0x80011100u);
            EXPECT_EQ(ctx.cop0[PSX_COP0_CAUSE] & 0x7Cu, 0x24u);
            EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 0x3Fu, 0x04u);
        }
    }
    uint32_t stats[3];
    psx_break_guest_vector_stats(stats);
    EXPECT_EQ(stats[0], 2u);
    EXPECT_EQ(stats[1], 0x80011100u);
    EXPECT_EQ(stats[2], 0x1C00u);
}

TEST_F(Traps, BailLedgerCountsRepeatedBreaks) {
    psx_bail_record(0x80011024u, 0x801FFF00u, 0x80099999u, 0x801FFE00u);
    psx_bail_record(0x80011024u, 0x801FFF00u, 0x80099999u, 0x801FFE00u);
    psx_bail_record(0x80011100u, 0x801FFF00u, 0x80088888u, 0x801FFE00u);
    uint32_t ra, wild, ssp, gsp, unique;
    uint64_t count;
    psx_bail_ledger_top(&ra, &wild, &ssp, &gsp, &count, &unique);
    EXPECT_EQ(ra, 0x80011024u);
    EXPECT_EQ(wild, 0x80099999u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(unique, 2u);
    EXPECT_EQ(g_bail_first_site_ra, 0x80011024u);
    psx_bail_ledger_top(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(GuestArith, DivisionGivesTheConsolesResults) {
    struct Case {
        uint32_t n, d, hi, lo;
    } div_cases[] = {
        {7, 2, 1, 3},
        {static_cast<uint32_t>(-7), 2, static_cast<uint32_t>(-1), static_cast<uint32_t>(-3)},
        {5, 0, 5, 0xFFFFFFFFu},
        {static_cast<uint32_t>(-5), 0, static_cast<uint32_t>(-5), 1},
        {0, 0, 0, 0xFFFFFFFFu},
        {0x80000000u, 0xFFFFFFFFu, 0, 0x80000000u},
    }, divu_cases[] = {
        {7, 2, 1, 3},
        {0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0x80000000u, 0xFFFFFFFFu, 0x80000000u, 0},
    };
    for (const Case& c : div_cases) {
        uint32_t hi = 0, lo = 0;
        psx_guest_div(c.n, c.d, &hi, &lo);
        EXPECT_EQ(hi, c.hi) << c.n << "/" << c.d;
        EXPECT_EQ(lo, c.lo) << c.n << "/" << c.d;
    }
    for (const Case& c : divu_cases) {
        uint32_t hi = 0, lo = 0;
        psx_guest_divu(c.n, c.d, &hi, &lo);
        EXPECT_EQ(hi, c.hi) << c.n << "/" << c.d;
        EXPECT_EQ(lo, c.lo) << c.n << "/" << c.d;
    }
}

}  // namespace
}  // namespace Tamarind::test

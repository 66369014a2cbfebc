// The dispatch fallback: which addresses it accepts, how interpreter runs end
// and hand back, run spans, the instruction guard and the statistics.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "psx_cycles.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp_internal.h"
#include "tests/runtime/interp/interp_fixture.h"
#include "tests/runtime/interp/mips_asm.h"

namespace Tamarind::test {
namespace {

using namespace mips;

// Above the overlay region floor: RAM the dirty tracking always treats as
// run-time code.
constexpr uint32_t CODE = 0x80100000u;
constexpr uint32_t CLEAN_LOW = 0x80001000u;

class DirtyDispatch : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        ctx().gpr[PSX_REG_RA] = CLEAN_LOW;
    }
    void TearDown() override {
        psx_bios_set_active(nullptr);
        InterpTest::TearDown();
    }
    void code(std::initializer_list<uint32_t> words, uint32_t at = CODE) { InterpTest::code(words, at); }
};

TEST_F(DirtyDispatch, InterpretsUntilControlLeavesRunTimeCode) {
    code({addiu(2, 0, 5), jr(31), addiu(3, 0, 6)});
    uint64_t runs = g_dirty_ram_blocks_run;
    EXPECT_EQ(dirty_ram_dispatch(&ctx(), CODE, 0), 1);
    EXPECT_EQ(ctx().pc, CLEAN_LOW);
    EXPECT_EQ(r()[2], 5u);
    EXPECT_EQ(r()[3], 6u);  // the delay slot ran
    EXPECT_EQ(g_dirty_ram_blocks_run, runs + 1);
    EXPECT_EQ(g_exec_phase, 0u);
    EXPECT_EQ(g_dirty_interp_active, 0u);
    EXPECT_EQ(g_dirty_interp_chain_target, CLEAN_LOW);
}

TEST_F(DirtyDispatch, FollowsCallsAndBranchesWithinRunTimeCode) {
    const uint32_t fn = CODE + 0x100;
    code({addiu(2, 0, 21), jr(31), NOP}, fn);
    // The caller keeps its own return address in s0 across the call.
    code({addu(16, 31, 0), jal(fn), NOP, addu(4, 2, 2), addu(31, 16, 0), jr(31), NOP});
    EXPECT_EQ(dirty_ram_dispatch(&ctx(), CODE, 0), 1);
    EXPECT_EQ(r()[4], 42u);
    EXPECT_EQ(ctx().pc, CLEAN_LOW);
}

// The instruction-log freeze armed at an address fires at its nth arrival
// at the dirty-RAM dispatcher, not before.
TEST_F(DirtyDispatch, TheArmedFreezeFiresAtTheNthArrival) {
    code({jr(31), NOP});
    g_insn_log_frozen = 0;
    g_insn_freeze_addr = CODE & 0x1FFFFFFFu;
    g_insn_freeze_nth = 2;
    g_insn_freeze_count = 0;
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), CODE, 0), 1);
    EXPECT_EQ(g_insn_freeze_count, 1u);
    EXPECT_EQ(g_insn_log_frozen, 0u) << "not at the first arrival";
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), CODE, 0), 1);
    EXPECT_EQ(g_insn_log_frozen, 1u) << "the second arrival freezes the log";
    g_insn_freeze_addr = g_insn_freeze_nth = g_insn_freeze_count = 0;
    g_insn_log_frozen = 0;
}

TEST_F(DirtyDispatch, FirstInstructionUnsupportedRefusesWithNothingRun) {
    code({0x44000000u, addiu(2, 0, 1)});  // COP1 first
    g_exec_phase = 7;
    uint64_t insns = g_dirty_ram_insns_run;
    EXPECT_EQ(dirty_ram_dispatch(&ctx(), CODE, 0), 0);
    EXPECT_EQ(g_exec_phase, 7u);
    EXPECT_EQ(g_dirty_interp_active, 0u);
    EXPECT_EQ(g_dirty_ram_insns_run, insns);
    EXPECT_EQ(g_unsupported_seen, 0u);
    g_exec_phase = 0;
}

TEST_F(DirtyDispatch, UnsupportedAfterFirstInstructionEndsRunWithPcZero) {
    code({addiu(2, 0, 1), 0x44000000u});
    uint64_t mid = g_dirty_ram_unsupported_midblock;
    EXPECT_EQ(dirty_ram_dispatch(&ctx(), CODE, 0), 1);
    EXPECT_EQ(ctx().pc, 0u);
    EXPECT_EQ(g_dirty_ram_unsupported_midblock, mid + 1);
    EXPECT_EQ(g_dirty_ram_last_unsupported_pc, CODE + 4);
    EXPECT_STREQ(g_dirty_ram_last_unsupported_reason, "primary opcode");
    g_unsupported_seen = 0;
}

TEST_F(DirtyDispatch, CleanKernelRamIsRefused) {
    m.poke(CLEAN_LOW, addiu(2, 0, 1));
    EXPECT_EQ(dirty_ram_dispatch(&ctx(), CLEAN_LOW, 0), 0);
    EXPECT_EQ(r()[2], 0u);
}

TEST_F(DirtyDispatch, StopsAtTheStopPc) {
    code({addiu(2, 0, 1), addiu(2, 2, 1), addiu(2, 2, 1)});
    EXPECT_EQ(dirty_ram_dispatch(&ctx(), CODE, CODE + 8), 1);
    EXPECT_EQ(ctx().pc, CODE + 8);
    EXPECT_EQ(r()[2], 2u);
}

TEST_F(DirtyDispatch, ExceptionReturnSentinelOutsideHandlerReturnsToCaller) {
    uint64_t seen = g_sentinel_reach_dirty;
    EXPECT_EQ(dirty_ram_dispatch(&ctx(), 0x80000048u, 0), 1);
    EXPECT_EQ(ctx().pc, 0u);
    EXPECT_EQ(g_sentinel_reach_dirty, seen + 1);
}

TEST_F(DirtyDispatch, CountsEntriesAndContinuations) {
    const uint32_t mid = CODE + 0x40;
    code({addiu(2, 0, 1), addiu(2, 2, 1), jr(31), NOP});
    code({addiu(3, 0, 1), jr(31), NOP}, mid);
    // The table lives for the whole run: compare against what it held.
    auto counts = [](uint32_t a) {
        const DirtyPcEntry* e = dirty_ram_pc_table_find(a & 0x1FFFFFFFu);
        return e ? DirtyPcEntry(*e) : DirtyPcEntry{};
    };
    DirtyPcEntry before = counts(mid);
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), mid, 0), 1);
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), mid, 0), 1);
    DirtyPcEntry e = counts(mid);
    EXPECT_EQ(e.dispatches - before.dispatches, 2u);
    EXPECT_EQ(e.fresh_entries - before.fresh_entries, 2u);
    EXPECT_EQ(e.return_address, CLEAN_LOW);
    // addiu and jr, twice; delay slots count only in the global counter.
    EXPECT_EQ(e.instructions - before.instructions, 4u);

    // A run stopped at CODE + 4; entering exactly there continues it.
    before = counts(CODE + 4);
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), CODE, CODE + 4), 1);
    ASSERT_EQ(dirty_ram_dispatch(&ctx(), CODE + 4, 0), 1);
    DirtyPcEntry cont = counts(CODE + 4);
    EXPECT_EQ(cont.dispatches - before.dispatches, 1u);
    EXPECT_EQ(cont.fresh_entries - before.fresh_entries, 0u);

    uint32_t phys = mid & 0x1FFFFFFFu;
    EXPECT_TRUE(g_dirty_ram_dispatch_pc_bitmap[phys >> 5] & (1u << ((phys >> 2) & 7)));
    EXPECT_TRUE(g_dirty_ram_dispatch_seg_bitmap[1][phys >> 5] & (1u << ((phys >> 2) & 7)));
    EXPECT_FALSE(g_dirty_ram_dispatch_seg_bitmap[0][phys >> 5] & (1u << ((phys >> 2) & 7)));
    EXPECT_EQ(dirty_ram_pc_table_find(0x00123450u), nullptr);
}

// An address whose 128 probe slots all belong to other addresses gets no
// statistics, but the capture still finds it in both bitmaps.
TEST_F(DirtyDispatch, AnAddressWithoutRoomInThePcTableIsStillMarked) {
    const uint32_t at = CODE + 0x200;
    code({addiu(2, 0, 7), jr(31), NOP}, at);
    const uint32_t target = (at & 0x1FFFFFFFu) | 0xA0000000u;  // through KSEG1
    const uint32_t phys = target & 0x1FFFFFFFu;
    const uint32_t h = phys * 0x9E3779B1u;
    std::vector<DirtyPcEntry> saved;
    for (uint32_t k = 0; k < 128; ++k) {
        DirtyPcEntry& e = g_dirty_ram_pc_table[(h + k) % DIRTY_PC_TABLE_SIZE];
        saved.push_back(e);
        if (e.key == 0) e.key = 0x00F00000u + 4u * k;
    }
    auto bit = [phys](const uint8_t* map) { return (map[phys >> 5] >> ((phys >> 2) & 7)) & 1u; };
    const uint32_t plane0 = bit(g_dirty_ram_dispatch_seg_bitmap[0]);
    EXPECT_EQ(dirty_ram_dispatch(&ctx(), target, 0), 1);
    EXPECT_EQ(r()[2], 7u);
    EXPECT_EQ(dirty_ram_pc_table_find(phys), nullptr);
    EXPECT_EQ(bit(g_dirty_ram_dispatch_pc_bitmap), 1u);
    EXPECT_EQ(bit(g_dirty_ram_dispatch_seg_bitmap[2]), 1u);
    EXPECT_EQ(bit(g_dirty_ram_dispatch_seg_bitmap[0]), plane0);
    for (uint32_t k = 0; k < 128; ++k) g_dirty_ram_pc_table[(h + k) % DIRTY_PC_TABLE_SIZE] = saved[k];
}

TEST_F(DirtyDispatch, InstructionGuardYieldsAndResumesAtTheSamePc) {
    code({beq(0, 0, -1), NOP});  // branch to itself forever
    uint64_t yields = g_dirty_ram_guard_yields, insns = g_dirty_ram_insns_run;
    const DirtyPcEntry* e = dirty_ram_pc_table_find(CODE & 0x1FFFFFFFu);
    const uint64_t entry_insns = e ? e->instructions : 0;
    EXPECT_EQ(dirty_ram_dispatch(&ctx(), CODE, 0), 1);
    EXPECT_EQ(ctx().pc, CODE);
    EXPECT_EQ(g_dirty_ram_guard_yields, yields + 1);
    EXPECT_STREQ(g_dirty_ram_last_unsupported_reason, "instruction guard");
    // Branch and delay slot both count: the guard counts the driver's steps.
    EXPECT_GE(g_dirty_ram_insns_run - insns, 1000000u);
    // The entry's statistics take the guarded run's million once.
    e = dirty_ram_pc_table_find(CODE & 0x1FFFFFFFu);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->instructions - entry_insns, 1000000u);
}

TEST(DirtyDispatchLimits, RecursionLimitParsing) {
    struct {
        const char* text;
        uint32_t limit;
    } cases[] = {{nullptr, 256}, {"", 256}, {"0", 32}, {"5", 32}, {"32", 32}, {"300", 300},
                 // A negative value is below 32 like any other, not a huge one.
                 {"-5", 32}, {"-99999999999999999999999", 32}, {"99999999999", 0xFFFFFFFFu}};
    for (const auto& c : cases) EXPECT_EQ(dirty_ram_recursion_limit_parse(c.text), c.limit) << (c.text ? c.text : "unset");
}

TEST_F(DirtyDispatch, SpanArgumentsAreChecked) {
    DirtySpanFailure f{};
    EXPECT_EQ(dirty_ram_run_span(&ctx(), CODE, CODE, 100), 0);
    dirty_ram_span_last_failure(&f);
    EXPECT_EQ(f.reason, static_cast<uint32_t>(DIRTY_SPAN_BAD_ARGS));
    EXPECT_EQ(dirty_ram_run_span(&ctx(), CODE + 2, CODE + 8, 100), 0);
    EXPECT_EQ(dirty_ram_run_span(&ctx(), CODE, 0xA0100008u, 100), 0);  // different segments
    EXPECT_EQ(dirty_ram_run_span(nullptr, CODE, CODE + 8, 100), 0);

    dirty_ram_span_set(CODE & 0x1FFFFFFFu, (CODE + 0x100) & 0x1FFFFFFFu);  // a span is active
    EXPECT_EQ(dirty_ram_run_span(&ctx(), CODE, CODE + 8, 100), 0);
    dirty_ram_span_last_failure(&f);
    EXPECT_EQ(f.reason, static_cast<uint32_t>(DIRTY_SPAN_BAD_ARGS));
}

// A span refused because one is already running leaves that span, and the
// load the interrupted code still has in flight, to their owner.
TEST_F(DirtyDispatch, ASpanRefusedWhileOneRunsLeavesTheRunningOneAlone) {
    const uint32_t lo = CODE & 0x1FFFFFFFu, hi = (CODE + 0x100) & 0x1FFFFFFFu;
    dirty_ram_span_set(lo, hi);
    dirty_ram_ld_delay_stage(ctx().gpr, 5, 0x1234u, CODE + 8);
    InterpLoadDelayRecord before{}, after{};
    dirty_ram_ld_delay_save(&before);
    ASSERT_TRUE(dirty_ram_ld_delay_pending());

    EXPECT_EQ(dirty_ram_run_span(&ctx(), CODE + 0x200, CODE + 0x208, 100), 0);
    DirtySpanFailure f{};
    dirty_ram_span_last_failure(&f);
    EXPECT_EQ(f.reason, static_cast<uint32_t>(DIRTY_SPAN_BAD_ARGS));
    EXPECT_EQ(f.lo, CODE + 0x200);
    uint32_t now_lo = 0, now_hi = 0;
    dirty_ram_span_get(&now_lo, &now_hi);
    EXPECT_EQ(now_lo, lo);
    EXPECT_EQ(now_hi, hi);
    EXPECT_TRUE(dirty_ram_ld_delay_pending());
    dirty_ram_ld_delay_save(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    dirty_ram_ld_delay_discard();
}

TEST_F(DirtyDispatch, TargetInsideActiveSpanRunsToItsFirstControlTransfer) {
    code({addiu(2, 0, 1), beq(0, 0, 3), addiu(3, 0, 1), addiu(4, 0, 1), addiu(5, 0, 1)});
    dirty_ram_span_set(CODE & 0x1FFFFFFFu, (CODE + 0x100) & 0x1FFFFFFFu);
    EXPECT_EQ(dirty_ram_dispatch(&ctx(), CODE, 0), 1);
    EXPECT_EQ(ctx().pc, CODE + 20);
    EXPECT_EQ(r()[3], 1u);
    EXPECT_EQ(r()[4], 0u);
}

TEST_F(DirtyDispatch, SpanRunsToItsEnd) {
    code({addiu(2, 0, 1), beq(0, 0, 2), NOP, addiu(2, 2, 10), addiu(2, 2, 100)});
    EXPECT_EQ(dirty_ram_run_span(&ctx(), CODE, CODE + 20, 1000), 1);
    EXPECT_EQ(r()[2], 101u);
    uint32_t lo, hi;
    dirty_ram_span_get(&lo, &hi);
    EXPECT_EQ(hi, 0u);
}

// A native function the span's code calls: sets v0 and returns.
void native_call(CPUState* ctx, uint32_t, uint32_t) {
    ctx->gpr[2] = 42;
    ctx->pc = 0;
}
void native_dispatch(CPUState* ctx, uint32_t) { ctx->pc = 0; }

TEST_F(DirtyDispatch, SpanCallToNativeCodeReturnsIntoTheSpan) {
    static const PsxBiosBackend backend = {nullptr, native_dispatch, native_call, nullptr, 0, nullptr, 0};
    psx_bios_set_active(&backend);
    code({jal(0x80120000u), NOP, addu(3, 2, 2), NOP});
    EXPECT_EQ(dirty_ram_run_span(&ctx(), CODE, CODE + 16, 1000), 1);
    EXPECT_EQ(r()[3], 84u);
}

TEST_F(DirtyDispatch, SpanThatLeavesOtherThanByCallFails) {
    code({j(0x80120000u), NOP});
    EXPECT_EQ(dirty_ram_run_span(&ctx(), CODE, CODE + 16, 1000), 0);
    DirtySpanFailure f{};
    dirty_ram_span_last_failure(&f);
    EXPECT_EQ(f.reason, static_cast<uint32_t>(DIRTY_SPAN_LEFT));
    EXPECT_EQ(f.pc, 0x80120000u);
}

TEST_F(DirtyDispatch, SpanOverItsInstructionBudgetFails) {
    code({beq(0, 0, -1), NOP});
    EXPECT_EQ(dirty_ram_run_span(&ctx(), CODE, CODE + 16, 50), 0);
    DirtySpanFailure f{};
    dirty_ram_span_last_failure(&f);
    EXPECT_EQ(f.reason, static_cast<uint32_t>(DIRTY_SPAN_TOO_LONG));
}

}  // namespace
}  // namespace Tamarind::test

// What the reference CPU cannot show: the load delay slot, exceptions raised
// by the interpreter, unsupported instructions, the call contract and the
// timing the interpreter charges.
#include <gtest/gtest.h>

#include <csetjmp>
#include <initializer_list>
#include <string>

#include "psx_cycle_charge.h"
#include "psx_cycles.h"
#include "runtime/core/fatal.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp_internal.h"
#include "support/temp_dir.h"
#include "tests/runtime/interp/interp_fixture.h"
#include "tests/runtime/interp/mips_asm.h"

namespace Tamarind::test {
namespace {

using namespace mips;

constexpr uint32_t CODE = 0x80100000u;
constexpr uint32_t DATA = 0x80180000u;

class Interp : public InterpTest {
protected:
    void code(std::initializer_list<uint32_t> words, uint32_t at = CODE) { InterpTest::code(words, at); }

    // Executes n instructions from pc the way a driver does; returns the PC
    // to continue at.
    uint32_t run(uint32_t pc, int n) {
        for (int i = 0; i < n; i++) {
            uint32_t next;
            int t = exec_one_fetched(&ctx(), pc, m.peek(pc), &next);
            pc = t ? ctx().pc : next;
        }
        return pc;
    }

    uint64_t cycles() {
        psx_cyc_batch_flush();
        return psx_cycle_count;
    }
};

TEST_F(Interp, NextInstructionSeesOldValueOfLoadedRegister) {
    m.poke(DATA, 0x1234);
    r()[2] = 7;
    r()[4] = DATA;
    code({lw(2, 0, 4), addu(3, 2, 0), addu(5, 2, 0)});
    run(CODE, 3);
    EXPECT_EQ(r()[3], 7u);
    EXPECT_EQ(r()[5], 0x1234u);
    EXPECT_EQ(r()[2], 0x1234u);
}

// An interpreted word store names its own PC to the store rules: once the
// game has started, the store to address 0 from the game's listed writer is
// dropped, the same store from the next instruction is written.
TEST_F(Interp, AStoreToAddressZeroFromTheListedWriterIsDroppedOnceTheGameRuns) {
    fntrace_restore_game_started(1);
    m.poke(0x80000000u, 0x11111111u);
    r()[8] = 0x2222u;
    code({sw(8, 0, 0), sw(8, 0, 0)}, 0x800125ACu);
    run(0x800125ACu, 1);
    EXPECT_EQ(m.peek(0x80000000u), 0x11111111u);
    run(0x800125B0u, 1);
    EXPECT_EQ(m.peek(0x80000000u), 0x2222u);
    fntrace_restore_game_started(0);
}

TEST_F(Interp, WriteInLoadDelaySlotWins) {
    m.poke(DATA, 0x1234);
    r()[4] = DATA;
    code({lw(2, 0, 4), addiu(2, 0, 5), NOP});
    run(CODE, 3);
    EXPECT_EQ(r()[2], 5u);
}

TEST_F(Interp, LwlInLoadDelaySlotMergesIntoLoadedValue) {
    m.poke(DATA, 0x11223344u);
    m.poke(DATA + 4, 0xAABBCCDDu);
    r()[2] = 0x55555555u;
    r()[4] = DATA;
    // LWL at offset 5 merges the low two bytes of the second word into the
    // top of the first.
    code({lw(2, 0, 4), lwl(2, 5, 4), NOP, NOP});
    run(CODE, 4);
    EXPECT_EQ(r()[2], 0xCCDD3344u);
}

TEST_F(Interp, LoadInTakenBranchDelaySlotIsSeenLateAtTarget) {
    m.poke(DATA, 99);
    r()[2] = 1;
    r()[4] = DATA;
    const uint32_t target = CODE + 0x40;
    code({beq(0, 0, 15), lw(2, 0, 4)});
    code({addu(3, 2, 0), addu(5, 2, 0)}, target);
    uint32_t pc = run(CODE, 1);
    ASSERT_EQ(pc, target);
    run(pc, 2);
    EXPECT_EQ(r()[3], 1u);
    EXPECT_EQ(r()[5], 99u);
}

TEST_F(Interp, PendingLoadLandsWhenDriverFlushes) {
    m.poke(DATA, 42);
    r()[4] = DATA;
    code({lw(2, 0, 4), NOP});
    run(CODE, 1);
    ASSERT_TRUE(dirty_ram_ld_delay_pending());
    dirty_ram_ld_delay_flush(&ctx());
    EXPECT_FALSE(dirty_ram_ld_delay_pending());
    EXPECT_EQ(r()[2], 42u);
}

TEST_F(Interp, LoadDelayRecordRoundTripsAndStateSlotSurvivesOneDiscard) {
    InterpLoadDelayRecord rec{5, 0xBEEF, 0, 1, 0x1111, CODE + 8, 3};
    dirty_ram_ld_delay_restore_from_state(&rec);
    dirty_ram_ld_delay_discard();  // the discard after a restore keeps the slot
    InterpLoadDelayRecord out{};
    dirty_ram_ld_delay_save(&out);
    EXPECT_EQ(out.rt, 5u);
    EXPECT_EQ(out.value, 0xBEEFu);
    EXPECT_EQ(out.armed, 1u);
    EXPECT_EQ(out.next, CODE + 8);
    dirty_ram_ld_delay_discard();
    dirty_ram_ld_delay_save(&out);
    EXPECT_EQ(out.armed, 0u);
    // The discard clears the whole slot, its step counter too: the next
    // load is numbered 1 whatever ran before.
    dirty_ram_ld_delay_stage(r(), 6, 77, CODE);
    dirty_ram_ld_delay_save(&out);
    EXPECT_EQ(out.armed, 1u);
    EXPECT_EQ(out.seq, 1u);
    dirty_ram_ld_delay_discard();
    dirty_ram_ld_delay_save(nullptr);  // null records are ignored
    dirty_ram_ld_delay_restore(nullptr);
}

TEST_F(Interp, StagedCompiledLoadIsSeenLateByNextInstruction) {
    r()[6] = 3;
    dirty_ram_ld_delay_stage(r(), 6, 77, CODE);
    EXPECT_EQ(r()[6], 77u);
    code({addu(7, 6, 0), addu(8, 6, 0)});
    run(CODE, 2);
    EXPECT_EQ(r()[7], 3u);
    EXPECT_EQ(r()[8], 77u);
    dirty_ram_ld_delay_stage(r(), 0, 1, CODE);  // r0 is never staged
    EXPECT_EQ(r()[0], 0u);
}

TEST_F(Interp, SignExtendingLoads) {
    m.poke(DATA, 0x80FF7F81u);
    r()[4] = DATA;
    code({lb(2, 0, 4), lb(3, 1, 4), lh(5, 2, 4), NOP, NOP});
    run(CODE, 5);
    EXPECT_EQ(r()[2], 0xFFFFFF81u);
    EXPECT_EQ(r()[3], 0x7Fu);
    EXPECT_EQ(r()[5], 0xFFFF80FFu);
}

struct DivCase {
    bool is_signed;
    uint32_t n, d, lo, hi;
};

TEST_F(Interp, DivisionGivesTheConsoleResults) {
    const DivCase cases[] = {
        {true, 0xFFFFFFF9u, 0, 1, 0xFFFFFFF9u},          // negative / 0
        {true, 7, 0, 0xFFFFFFFFu, 7},                    // positive / 0
        {true, 0x80000000u, 0xFFFFFFFFu, 0x80000000u, 0},  // overflow
        {true, 0xFFFFFFF9u, 2, 0xFFFFFFFDu, 0xFFFFFFFFu},  // truncates toward 0
        {false, 7, 0, 0xFFFFFFFFu, 7},
        {false, 0xFFFFFFFFu, 16, 0x0FFFFFFFu, 15},
    };
    for (const auto& c : cases) {
        r()[4] = c.n;
        r()[5] = c.d;
        code({c.is_signed ? div(4, 5) : divu(4, 5)});
        run(CODE, 1);
        EXPECT_EQ(ctx().lo, c.lo) << std::hex << c.n << " / " << c.d;
        EXPECT_EQ(ctx().hi, c.hi) << std::hex << c.n << " % " << c.d;
    }
}

TEST_F(Interp, MisalignedLoadVectorsToBootVectorWhenBevIsSet) {
    ctx().cop0[PSX_COP0_SR] = (1u << 22) | 0x3;
    r()[4] = DATA + 2;
    code({NOP, lw(2, 0, 4)});
    uint32_t next;
    int t = exec_one_fetched(&ctx(), CODE + 4, m.peek(CODE + 4), &next);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(ctx().pc, 0xBFC00180u);
    EXPECT_EQ(ctx().cop0[PSX_COP0_EPC], CODE + 4);
    EXPECT_EQ(ctx().cop0[8], DATA + 2);
    EXPECT_EQ((ctx().cop0[PSX_COP0_CAUSE] >> 2) & 31, 4u);
    EXPECT_EQ(ctx().cop0[PSX_COP0_SR] & 0x3F, 0xCu);  // mode stack pushed
    EXPECT_FALSE(dirty_ram_ld_delay_pending());
}

TEST_F(Interp, MisalignedStoreVectorsToRamHandler) {
    r()[4] = DATA + 1;
    code({sw(2, 0, 4)});
    uint32_t next;
    EXPECT_EQ(exec_one_fetched(&ctx(), CODE, m.peek(CODE), &next), 1);
    EXPECT_EQ(ctx().pc, 0x80000080u);
    EXPECT_EQ((ctx().cop0[PSX_COP0_CAUSE] >> 2) & 31, 5u);
}

TEST_F(Interp, UnknownSpecialFunctionIsNoOp) {
    r()[3] = 9;
    code({r_type(1, 2, 3, 0, 0x34)});  // TEQ: not an R3000A instruction
    uint32_t next;
    EXPECT_EQ(exec_one_fetched(&ctx(), CODE, m.peek(CODE), &next), 0);
    EXPECT_EQ(next, CODE + 4);
    EXPECT_EQ(r()[3], 9u);
    EXPECT_EQ(g_unsupported_seen, 0u);
}

struct UnsupportedCase {
    std::initializer_list<uint32_t> words;
    const char* reason;
};

TEST_F(Interp, UnsupportedInstructionsAreRecordedNotExecuted) {
    const UnsupportedCase cases[] = {
        {{0x44000000u}, "primary opcode"},             // COP1
        {{i_type(0x01, 3, 2, 4)}, "REGIMM rt"},        // REGIMM rt 2
        {{0x42000001u}, "COP0 op"},                    // TLBR
        {{0x48200000u}, "COP2 op"},                    // COP2 rs 1
        {{beq(0, 0, 4), j(CODE)}, "control-transfer in delay slot"},
    };
    for (const auto& c : cases) {
        g_unsupported_seen = 0;
        code(c.words);
        uint32_t before = g_dirty_ram_aborts, next;
        EXPECT_EQ(exec_one_fetched(&ctx(), CODE, m.peek(CODE), &next), 1) << c.reason;
        EXPECT_EQ(g_unsupported_seen, 1u) << c.reason;
        EXPECT_STREQ(g_unsupported_reason, c.reason);
        EXPECT_EQ(g_dirty_ram_aborts, before + 1u) << c.reason;
    }
    g_unsupported_seen = 0;
}

TEST_F(Interp, BranchAndLinkWritesReturnAddressEvenWhenNotTaken) {
    r()[4] = 5;  // not negative: not taken
    code({bltzal(4, 8), NOP});
    uint32_t pc = run(CODE, 1);
    EXPECT_EQ(pc, CODE + 8);
    EXPECT_EQ(r()[31], CODE + 8);
}

TEST_F(Interp, RfePopsTheModeStack) {
    ctx().cop0[PSX_COP0_SR] = 0xFF00u | 0x2Cu;
    code({RFE});
    run(CODE, 1);
    EXPECT_EQ(ctx().cop0[PSX_COP0_SR], 0xFF00u | 0x2Bu);
}

TEST_F(Interp, MoveToCauseChangesOnlySoftwareInterruptBits) {
    ctx().cop0[PSX_COP0_CAUSE] = 0x400u;
    r()[2] = 0xFFFFFFFFu;
    code({mtc0(2, PSX_COP0_CAUSE)});
    run(CODE, 1);
    EXPECT_EQ(ctx().cop0[PSX_COP0_CAUSE], 0x700u);
}

// A native callee that returns without restoring the stack pointer.
int callee_moves_sp(CPUState* ctx, uint32_t) {
    ctx->gpr[PSX_REG_SP] -= 16;
    return 1;
}
int callee_returns_cleanly(CPUState*, uint32_t) { return 1; }

TEST_F(Interp, CalleeThatBreaksTheCallContractStartsABail) {
    psx_set_func_override_hook(callee_moves_sp);
    code({jal(0x80120000u), NOP});
    uint64_t first = g_psx_bail_first;
    uint32_t next;
    EXPECT_EQ(exec_one_fetched(&ctx(), CODE, m.peek(CODE), &next), 1);
    EXPECT_EQ(g_psx_call_bail, 1u);
    EXPECT_EQ(g_psx_bail_first, first + 1);
    EXPECT_EQ(ctx().pc, CODE + 8);  // the callee's ra
}

TEST_F(Interp, NativeCalleeThatReturnsContinuesAfterTheCall) {
    psx_set_func_override_hook(callee_returns_cleanly);
    code({jal(0x80120000u), NOP});
    uint32_t next;
    EXPECT_EQ(exec_one_fetched(&ctx(), CODE, m.peek(CODE), &next), 0);
    EXPECT_EQ(next, CODE + 8);
    EXPECT_EQ(g_psx_call_bail, 0u);
}

TEST_F(Interp, EveryInstructionCostsOneCycleAndLoadsTheirAccess) {
    code({addu(3, 4, 5), addu(3, 4, 5)});
    uint64_t c0 = cycles();
    run(CODE, 2);
    EXPECT_EQ(cycles() - c0, 2u);

    // A RAM load costs its step, 5 access cycles and the 2-cycle issue
    // surcharge; the next five independent instructions then run in its
    // shadow for free.
    r()[4] = DATA;
    code({lw(2, 0, 4), addu(3, 5, 6), addu(3, 5, 6), addu(3, 5, 6), addu(3, 5, 6), addu(3, 5, 6),
          addu(3, 5, 6), addu(3, 5, 6)});
    c0 = cycles();
    run(CODE, 8);
    EXPECT_EQ(cycles() - c0, 8u + 1u + 1u);
}

TEST_F(Interp, UsingTheLoadedRegisterEndsTheLoadShadow) {
    r()[4] = DATA;
    code({lw(2, 0, 4), addu(3, 5, 6), addu(3, 2, 6), addu(3, 5, 6)});
    uint64_t c0 = cycles();
    run(CODE, 4);
    // load 8, first step 1, second step absorbed (then r2's counter is
    // cleared), third step 1.
    EXPECT_EQ(cycles() - c0, 8u + 1u + 0u + 1u);
}

// The vertical-blank query's step can leave the absorb index past the 33
// counters (the no-register index OR a retired r5 gives 37): the step reads
// it as the no-register counter, as every timing helper does.
TEST_F(Interp, AnAbsorbIndexPastTheCountersStepsOnTheNoRegisterCounter) {
    code({addu(3, 5, 6)});
    ctx().load_absorb_index = PSX_LOAD_NO_REG | 5u;
    ctx().load_absorb[PSX_LOAD_NO_REG] = 2;
    ctx().load_pending_reg = PSX_LOAD_NO_REG;
    ctx().load_pending_absorb = 0x0100u;  // its second byte lies where slot 37 would be
    const uint64_t c0 = cycles();
    run(CODE, 1);
    EXPECT_EQ(cycles() - c0, 0u) << "the no-register counter's absorb cycle was not spent";
    EXPECT_EQ(ctx().load_absorb[PSX_LOAD_NO_REG], 1u);
    EXPECT_EQ(ctx().load_pending_absorb, 0x0100u) << "the step wrote past the counters";
}

TEST_F(Interp, ReadingLoWaitsForTheMultiplier) {
    r()[4] = 3;
    r()[5] = 4;
    code({mult(4, 5), mflo(2)});
    uint64_t c0 = cycles();
    run(CODE, 2);
    EXPECT_EQ(r()[2], 12u);
    EXPECT_GE(cycles() - c0, 7u);  // latency 7 for a small operand
}

// BREAK stops the emulation naming the instruction's code field (bits 6-25),
// as translated code does: BREAK 7, the divide-by-zero check, reads 0x01C00.
// The crash report is written in the working folder, here one of the test's.
std::jmp_buf g_break_exit;
[[noreturn]] void break_fatal_exit(int) { std::longjmp(g_break_exit, 1); }

TEST_F(Interp, BreakReportsItsCodeField) {
    TempDir dir;
    const ScopedCwd in_dir(dir.path());
    ctx().cop0[PSX_COP0_SR] = 1u << 22;  // no guest vector to take it
    code({0x0007000Du});                // BREAK 7
    psx_fatal_reset_for_test();
    psx_fatal_set_exit_for_test(break_fatal_exit);
    std::string reason;
    if (setjmp(g_break_exit) == 0) {
        run(CODE, 1);
    } else {
        reason = psx_fatal_reason() ? psx_fatal_reason() : "";
    }
    psx_fatal_set_exit_for_test(nullptr);
    psx_fatal_reset_for_test();
    EXPECT_NE(reason.find("BREAK @ PC=0x80100000, code=0x01C00"), std::string::npos) << reason;
    EXPECT_EQ(read_file(dir.path() / "psx_crash.txt"), "BREAK @ PC=0x80100000, code=0x01C00\n");
}

TEST_F(Interp, ARestoredSlotNamesARegisterOfTheFile) {
    // Register 37 is not one of the 32: the slot keeps its low five bits, so
    // the landing writes r5 and not the COP0 register past the file.
    const uint32_t cop0_2 = ctx().cop0[2];
    InterpLoadDelayRecord rec{37, 0xBEEF, 1, 1, 0x1111, CODE, 3};
    dirty_ram_ld_delay_restore(&rec);
    InterpLoadDelayRecord out{};
    dirty_ram_ld_delay_save(&out);
    EXPECT_EQ(out.rt, 5u);
    dirty_ram_ld_delay_flush(&ctx());
    EXPECT_EQ(r()[5], 0xBEEFu);
    EXPECT_EQ(ctx().cop0[2], cop0_2);
    EXPECT_FALSE(dirty_ram_ld_delay_pending());
}

TEST(InterpSettings, MixedStackLimitParsing) {
    struct {
        const char* text;
        uint32_t kb;
    } cases[] = {{nullptr, 700},     {"", 700},           {"0", 64},
                 {"63", 64},         {"64", 64},          {"700", 700},
                 {"-5", 64},         {"4294967295", 4294967295u},
                 {"4294967360", 4294967295u}, {"99999999999999999999", 4294967295u}};
    for (const auto& c : cases) EXPECT_EQ(interp_mixed_stack_kb_parse(c.text), c.kb) << (c.text ? c.text : "unset");
}

}  // namespace
}  // namespace Tamarind::test

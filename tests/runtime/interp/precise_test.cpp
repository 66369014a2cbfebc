// Precise slices: when a translated block is interpreted instead, and where
// the slice hands back.
#include <string>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/core/switches.h"
#include "runtime/interp/precise.h"
#include "psx_routine_frame.h"
#include "tests/runtime/interp/interp_fixture.h"
#include "tests/runtime/interp/mips_asm.h"

namespace Tamarind::test {
namespace {

using namespace mips;

// Game text without any translated function: every place inside it is
// interpreted by a slice until control leaves it.
const PsxGameTables kTextOnly = {nullptr, 0, nullptr, 0, 0, nullptr, 0, nullptr, 0, 0, 0, 0x20000u, 0x30000u};
constexpr uint32_t kBlock = 0x80020000u;  // below the overlay floor: clean game text

class PreciseSlice : public InterpTest {
protected:
    void SetUp() override {
        InterpTest::SetUp();
        psx_game_tables_install(&kTextOnly);
    }
    void on(const char* margin = nullptr, const char* always = nullptr) {
        psx_switch_set(PSX_SW_PRECISE_SLICE, "1");
        psx_switch_set(PSX_SW_PRECISE_MARGIN, margin);
        psx_switch_set(PSX_SW_PRECISE_ALWAYS, always);
        psx_precise_slice_init_from_env();
    }
};

TEST_F(PreciseSlice, OffUnlessTheSwitchBeginsWithOne) {
    for (const char* v : {static_cast<const char*>(nullptr), "0", "yes"}) {
        psx_switch_set(PSX_SW_PRECISE_SLICE, v);
        psx_precise_slice_init_from_env();
        EXPECT_EQ(g_psx_precise_slice, 0u) << (v ? v : "unset");
        EXPECT_EQ(psx_slice_block_impl(&ctx(), kBlock, 0xFFFFFFF0u, 1), 0);
    }
}

TEST_F(PreciseSlice, ABlockReachingTheNextEventIsInterpreted) {
    code({addiu(2, 0, 5), jr(31), NOP}, kBlock);
    ctx().gpr[PSX_REG_RA] = 0x80001000u;  // outside the text: native dispatch takes over there
    on("-5");
    const uint32_t c = cycles_to_next_event();
    ASSERT_GT(c, 1u);
    EXPECT_EQ(psx_slice_block_impl(&ctx(), kBlock, c - 1, 0), 0) << "a negative margin counts as 0";
    EXPECT_EQ(psx_slice_block_impl(&ctx(), kBlock, c, 0), 1) << "ending exactly at the event";
    EXPECT_EQ(r()[2], 5u);
    EXPECT_EQ(ctx().pc, 0x80001000u);
    EXPECT_EQ(g_slice_exit_reason, 1u);
    EXPECT_EQ(g_slice_exit_want, 1u);
    EXPECT_EQ(g_slice_exit_dispatchable, 1u);
    EXPECT_EQ(g_slice_fired, 1u);
    EXPECT_EQ(g_precise_mode, 0u);
    EXPECT_EQ(g_exec_phase, 0u);
}

// A translated block of three instructions, two of them loads, at kBlock:
// its native body leaves v0 = 99.
void three_with_two_loads(CPUState* ctx) {
    g_psx_cyc_bb_defer++;
    PSX_GBLOCK(kBlock, PSX_KCOST(3, 2));
    ctx->gpr[2] = 99;
    PSX_EXIT();
}

// The block offers the cycles it is about to charge (7), not its instruction
// count (3): with the event 7 cycles past the margin, the interpreter runs it.
TEST_F(PreciseSlice, ATranslatedBlockOffersTheCyclesItWouldCharge) {
    code({addiu(2, 0, 5), jr(31), NOP}, kBlock);
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    const uint32_t c = cycles_to_next_event();
    ASSERT_GT(c, 8u);
    const std::string margin = std::to_string(c - 7);
    on(margin.c_str());
    three_with_two_loads(&ctx());
    EXPECT_EQ(g_slice_fired, 1u);
    EXPECT_EQ(r()[2], 5u) << "interpreted, not run natively";
    EXPECT_EQ(ctx().pc, 0x80001000u);
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
}

TEST_F(PreciseSlice, AMarginAndAlwaysWidenTheTest) {
    code({addiu(2, 0, 5), jr(31), NOP}, kBlock);
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    on("1");
    EXPECT_EQ(psx_slice_block_impl(&ctx(), kBlock, cycles_to_next_event() - 1, 0), 1);
    psx_precise_reset();
    on(nullptr, "1");
    EXPECT_EQ(psx_slice_block_impl(&ctx(), kBlock, 1, 0), 1);
    // A margin past 32 bits is held at the largest one, not wrapped to 0.
    psx_precise_reset();
    on("4294967296");
    EXPECT_EQ(psx_slice_block_impl(&ctx(), kBlock, cycles_to_next_event() - 1, 0), 1);
}

// The guest's interrupt handler in the slice test below: it notes what the
// interrupted code had done so far and acknowledges the line.
int s_handler_runs;
uint32_t s_v0_in_handler;
void note_handler(CPUState* ctx, uint32_t) {
    ++s_handler_runs;
    s_v0_in_handler = ctx->gpr[2];
    i_stat = 0;
    ctx->pc = 0;
}
void no_call(CPUState* ctx, uint32_t, uint32_t) { ctx->pc = 0; }

TEST_F(PreciseSlice, AnInterruptDeliverableAtTheFirstInstructionIsTakenBeforeIt) {
    static const PsxBiosBackend backend = {nullptr, note_handler, no_call, nullptr, 0, nullptr, 0};
    psx_bios_set_active(&backend);
    s_handler_runs = 0;
    s_v0_in_handler = 0xFFFFFFFFu;
    code({lui(26, 0x8000), addiu(26, 26, 0x0200)}, 0x80000080u);  // the exception vector
    code({addiu(2, 0, 5), jr(31), NOP}, kBlock);
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    i_stat = 1;
    i_mask = 1;
    ctx().cop0[PSX_COP0_SR] = 0x401;
    on();
    // The block would end far before the next event: the interrupt alone starts the slice.
    EXPECT_EQ(psx_slice_block_impl(&ctx(), kBlock, 0, 0), 1);
    EXPECT_EQ(s_handler_runs, 1);
    EXPECT_EQ(s_v0_in_handler, 0u) << "the block's first instruction ran before the interrupt";
    EXPECT_EQ(r()[2], 5u);
    EXPECT_EQ(g_slice_irq_taken, 1u);
    EXPECT_EQ(g_slice_entry_deliverable, 1u);
    EXPECT_EQ(g_slice_last_committed, kBlock);
    EXPECT_EQ(ctx().pc, 0x80001000u);
    psx_bios_set_active(nullptr);
    i_stat = i_mask = 0;
}

TEST_F(PreciseSlice, ALoopThatNeverLeavesEndsAtTheIterationLimit) {
    code({beq(0, 0, -1), NOP}, kBlock);
    on();
    EXPECT_EQ(psx_slice_block_impl(&ctx(), kBlock, 0, 1), 1);
    EXPECT_EQ(g_slice_exit_reason, 4u);
    EXPECT_EQ(g_slice_exit_iter, 200000u);
    EXPECT_EQ(ctx().pc, kBlock);
    EXPECT_EQ(g_slice_exit_in_text, 1u);
}

TEST_F(PreciseSlice, CallsInsideASliceAreInterpreted) {
    const uint32_t fn = kBlock + 0x100;
    code({addiu(3, 0, 7), jr(31), NOP}, fn);
    code({addu(16, 31, 0), jal(fn), NOP, addu(31, 16, 0), jr(31), NOP}, kBlock);
    ctx().gpr[PSX_REG_RA] = 0x80001000u;
    on();
    EXPECT_EQ(psx_slice_block_impl(&ctx(), kBlock, 0, 1), 1);
    EXPECT_EQ(r()[3], 7u);
    EXPECT_EQ(ctx().pc, 0x80001000u);
}

}  // namespace
}  // namespace Tamarind::test

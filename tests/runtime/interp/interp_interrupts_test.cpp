// Interrupts reaching interpreted code: a device interrupt raised while a
// loop runs through the dispatch fallback is delivered at a safe point, the
// handler runs, and the loop resumes where it was with its registers.
#include "runtime/core/switches.h"
#include "runtime/interp/interp_internal.h"
#include "runtime/interp/precise.h"
#include "tests/runtime/dispatch/guest_machine.h"
#include "tests/runtime/interp/mips_asm.h"

namespace Tamarind::test {
namespace {

using namespace mips;

constexpr uint32_t LOOP = 0x80100000u;  // run-time code: no translation

// Raises interrupt line 4 once a countdown of guest cycles has passed.
struct Countdown {
    static inline uint32_t remaining = 0;
    static void advance(uint32_t n) {
        if (remaining == 0) return;
        if (n >= remaining) {
            remaining = 0;
            psx_irq_raise(4, 0);
        } else {
            remaining -= n;
        }
    }
    static uint32_t to_irq(uint32_t mask) { return remaining && (mask & 0x10u) ? remaining : 0xFFFFFFFFu; }
};

class InterpInterrupts : public GuestMachine {
protected:
    void SetUp() override {
        GuestMachine::SetUp();
        install_timers_double<Countdown::advance, Countdown::to_irq>();
        install_vector(TP_HANDLER);
        // s0 += 3 a0 times, then return to ra.
        const uint32_t code[] = {addiu(16, 16, 3), addiu(4, 4, -1), i_type(0x05, 4, 0, static_cast<uint32_t>(-3)),
                                 NOP, jr(31), NOP};
        for (uint32_t i = 0; i < 6; i++) set_word(LOOP + 4 * i, code[i]);
        dirty_ram_ld_delay_discard();
    }
    void TearDown() override {
        Countdown::remaining = 0;
        psx_scheduler_set_devices(nullptr, 0);
        GuestMachine::TearDown();
    }
};

TEST_F(InterpInterrupts, DeviceInterruptDuringInterpretedLoopIsDeliveredAndResumed) {
    i_mask = 1u << 4;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    Countdown::remaining = 300;
    psx_devices_recompute_deadline();
    ctx.gpr[PSX_REG_A0] = 200;
    ctx.gpr[PSX_REG_S0] = 0;
    ctx.gpr[PSX_REG_RA] = 0;
    ctx.gpr[PSX_REG_T0] = 0x1111;
    uint64_t entries = exception_entries_total, insns = g_dirty_ram_insns_run;
    psx_dispatch(&ctx, LOOP);
    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
    EXPECT_EQ(i_stat & (1u << 4), 0u);  // acknowledged by the handler
    EXPECT_EQ(ctx.gpr[PSX_REG_S0], 600u);  // no iteration lost or repeated
    EXPECT_EQ(ctx.gpr[PSX_REG_A0], 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_T0], 0x1111u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 0x3Fu, 0x01u);
    EXPECT_EQ(psx_get_in_exception(), 0);
    EXPECT_EQ(exception_entries_total, entries + 1);
    uint32_t epc = ctx.cop0[PSX_COP0_EPC];
    EXPECT_TRUE(epc >= LOOP && epc < LOOP + 24) << std::hex << epc;
    EXPECT_GE(g_dirty_ram_insns_run - insns, 800u);
}

TEST_F(InterpInterrupts, PendingInterruptIsTakenAtEntryBeforeAnyInstruction) {
    i_mask = 1u << 4;
    i_stat = 1u << 4;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    ctx.gpr[PSX_REG_A0] = 2;
    ctx.gpr[PSX_REG_RA] = 0;
    psx_dispatch(&ctx, LOOP);
    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
    EXPECT_EQ(ctx.gpr[PSX_REG_S0], 6u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], LOOP);
}

// An interrupt a precise slice takes is a pump like any other: the
// interpreted runs its delivery starts measure their pump gap from there and
// check interrupts no second time at their exits.
TEST_F(InterpInterrupts, AnInterruptTakenInAPreciseSliceCountsAsTheLastPump) {
    psx_switch_set(PSX_SW_PRECISE_SLICE, "1");
    psx_precise_slice_init_from_env();
    i_mask = 1u << 4;
    i_stat = 1u << 4;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    ctx.gpr[PSX_REG_RA] = 0;
    // Thousands of instructions interpreted by slices since the last pump.
    g_dirty_ram_insns_run += 10000;
    ASSERT_EQ(psx_slice_block_impl(&ctx, LOOP, 0, 0), 1);
    EXPECT_EQ(g_slice_irq_taken, 1u);
    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
    EXPECT_EQ(g_slice_exit_reason, 1u);  // back at the run-time code: dispatch takes over
    EXPECT_EQ(g_dirty_pump_count, 0u);
    EXPECT_LT(g_dirty_pump_max_gap_insns, 4096u);
    psx_precise_reset();
}

}  // namespace
}  // namespace Tamarind::test

#include "guest_machine.h"

namespace Tamarind::test {
namespace {

using RunLoop = GuestMachine;

TEST_F(RunLoop, WithoutAKernelTableTheContextPcIsDispatched) {
    ctx.pc = TP_DOUBLE;
    ctx.gpr[PSX_REG_A0] = 9;
    ctx.gpr[PSX_REG_RA] = 0;
    psx_scheduler_run(&ctx);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 18u);
    EXPECT_EQ(g_sched_escape.reason, static_cast<uint32_t>(PSX_SCHED_STOP));
    EXPECT_EQ(g_in_scheduler_run, 0u);
}

TEST_F(RunLoop, ResumeAtARefusedPcStops) {
    for (uint32_t pc : {0u, PSX_EXC_SENTINEL}) {
        EXPECT_EXIT(psx_scheduler_resume_at(pc), ::testing::ExitedWithCode(1),
                    "savestate restore: non-dispatchable resume PC");
        EXPECT_EQ(psx_scheduler_arm_resume(pc), 0);
    }
}

TEST_F(RunLoop, ArmedResumeTakesPendingInterruptsFirst) {
    install_vector(TP_HANDLER);
    i_stat = 1;
    i_mask = 1;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    ctx.gpr[PSX_REG_A0] = 6;
    ctx.gpr[PSX_REG_RA] = 0;
    ASSERT_EQ(psx_scheduler_arm_resume(TP_DOUBLE), 1);
    psx_scheduler_run(&ctx);
    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], TP_DOUBLE);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 12u);
    EXPECT_EQ(psx_scheduler_top_level_resume_active(), 1u);
    psx_scheduler_top_level_resume_clear();
}

TEST_F(RunLoop, CurrentTcbWithResumePcZeroStops) {
    set_word(0x108, 0x200);
    set_word(0x110, 0x1000);
    set_word(0x114, PSX_TCB_SIZE);
    set_word(0x200, 0x1000);
    EXPECT_EXIT(psx_scheduler_run(&ctx), ::testing::ExitedWithCode(1),
                "scheduler: TCB 0x00001000 has non-dispatchable resume PC 0x00000000");
    set_word(0x1000 + PSX_TCB_RESUME_PC, PSX_EXC_SENTINEL);
    EXPECT_EXIT(psx_scheduler_run(&ctx), ::testing::ExitedWithCode(1), "restore_context_from_tcb");
}

// When the top-level dispatch ends, a return thread other than the current
// one becomes current and runs from its own registers; one that names the
// current thread is not taken and the loop stops.
TEST_F(RunLoop, TheReturnThreadRunsWhenTheTopLevelDispatchEnds) {
    make_threads();
    set_word(kTcb0 + PSX_TCB_RESUME_PC, TP_DOUBLE);
    set_tcb_reg(kTcb0, PSX_REG_A0, 5);
    set_word(kTcb1 + PSX_TCB_RESUME_PC, TP_DOUBLE);
    set_tcb_reg(kTcb1, PSX_REG_A0, 7);
    psx_scheduler_set_return_tcb(kTcb1);
    psx_scheduler_run(&ctx);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 14u) << "thread 1 ran last, from its own a0";
    EXPECT_EQ(psx_sched_current_tcb(&ctx), kTcb1);
    EXPECT_EQ(psx_scheduler_return_tcb(), 0u);
    EXPECT_EQ(g_sched_escape.reason, static_cast<uint32_t>(PSX_SCHED_STOP));

    make_threads();
    set_word(kTcb0 + PSX_TCB_RESUME_PC, TP_DOUBLE);
    set_tcb_reg(kTcb0, PSX_REG_A0, 5);
    psx_scheduler_set_return_tcb(kTcb0);
    psx_scheduler_run(&ctx);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 10u);
    EXPECT_EQ(psx_sched_current_tcb(&ctx), kTcb0);
    EXPECT_EQ(psx_scheduler_return_tcb(), kTcb0) << "naming the current thread is no switch";
    EXPECT_EQ(g_sched_escape.reason, static_cast<uint32_t>(PSX_SCHED_STOP));
    psx_scheduler_set_return_tcb(0);
}

TEST_F(RunLoop, LobbyRequestOutsideTheLoopOnlySetsTheFlag) {
    psx_request_return_to_lobby();
    EXPECT_EQ(psx_return_to_lobby_requested(), 1u);
    psx_clear_return_to_lobby();
    EXPECT_EQ(psx_return_to_lobby_requested(), 0u);
}

// Leaving the loop from inside a render transaction would skip its restore:
// the request waits until the transaction is over.
TEST_F(RunLoop, EndRequestWaitsWhileARenderTransactionRuns) {
    EXPECT_EXIT(
        {
            g_in_scheduler_run = 1;
            psx_request_run_end();
            PsxCycleFreezeRecord freeze{};
            psx_cycle_freeze_begin(&freeze, 0, nullptr);
            psx_scheduler_take_lobby_request();
            psx_cycle_freeze_end(&freeze);
            std::exit(psx_run_end_requested() == 1u ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A host service inside the guest's run (here a device the scheduler steps)
// asks for the launcher: the run loop returns at the guest's next interrupt
// check, with the guest's loop not finished.
struct LobbyAskingDevice {
    static inline uint32_t remaining = 0;
    static void advance(uint32_t n) {
        if (remaining == 0) return;
        if (n >= remaining) {
            remaining = 0;
            psx_request_return_to_lobby();
        } else {
            remaining -= n;
        }
    }
    static uint32_t to_irq(uint32_t) { return remaining ? remaining : 0xFFFFFFFFu; }
};

TEST_F(RunLoop, ALobbyRequestWhileTheGuestRunsEndsTheRunAtTheNextCheck) {
    LobbyAskingDevice::remaining = 2000;
    install_timers_double<LobbyAskingDevice::advance, LobbyAskingDevice::to_irq>();
    psx_devices_recompute_deadline();
    ctx.pc = TP_SPIN;
    ctx.gpr[PSX_REG_A0] = 1000000;  // four million instructions
    ctx.gpr[PSX_REG_RA] = 0;
    psx_scheduler_run(&ctx);
    psx_scheduler_set_devices(nullptr, 0);
    EXPECT_EQ(g_sched_escape.reason, static_cast<uint32_t>(PSX_SCHED_LOBBY));
    EXPECT_EQ(g_in_scheduler_run, 0u);
    EXPECT_EQ(psx_return_to_lobby_requested(), 1u);
    EXPECT_EQ(LobbyAskingDevice::remaining, 0u);
    EXPECT_GT(ctx.gpr[PSX_REG_T0], 0u);
    EXPECT_LT(ctx.gpr[PSX_REG_T0], 1000u) << "left within a few iterations of the request";
    EXPECT_EQ(g_psx_dispatch_depth, 0u);
    psx_clear_return_to_lobby();
}

}  // namespace
}  // namespace Tamarind::test

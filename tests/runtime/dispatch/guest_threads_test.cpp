#include "guest_machine.h"
#include "platform/fiber.h"
#include "runtime/core/switches.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/gpu/gpu_ports.h"

namespace Tamarind::test {
namespace {

using GuestThreads = GuestMachine;

TEST_F(GuestThreads, TwoThreadsSwitchUnderTheDeterministicScheduler) {
    make_threads();
    psx_scheduler_run(&ctx);
    EXPECT_EQ(log(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(g_sched_escape.reason, static_cast<uint32_t>(PSX_SCHED_STOP));
    EXPECT_EQ(g_psx_dispatch_depth, 0u);
    // Thread 1 ran on its own stack from its TCB.
    EXPECT_EQ(word(kTcb0 + PSX_TCB_RESUME_PC), TP_THREAD0_R2);
    EXPECT_GT(g_thread_ctx_ring_seq, 0u);
}

TEST_F(GuestThreads, TwoThreadsSwitchOnFibers) {
    psx_switch_set(PSX_SW_HLE_SCHEDULER, "0");
    make_threads();
    ASSERT_EQ(psx_hle_scheduler_enabled(), 0);
    psx_scheduler_run(&ctx);
    // Thread 1 stays suspended inside its second ChangeThread when thread 0 ends.
    EXPECT_EQ(log(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ((psx_sched_current_tcb(&ctx)), kTcb0);
}

// A fiber thread whose code ends hands control back to the thread that last
// switched to it, which becomes the kernel's current thread again and goes on
// after its ChangeThread.
TEST_F(GuestThreads, AFiberThreadWhoseCodeEndsHandsBackToItsSwitcher) {
    psx_switch_set(PSX_SW_HLE_SCHEDULER, "0");
    make_threads();
    set_word(kTcb1 + PSX_TCB_RESUME_PC, TP_WORKER);
    psx_scheduler_run(&ctx);
    EXPECT_EQ(log(), (std::vector<uint32_t>{1, 0x20, 3, 0x21, 5}));
    EXPECT_EQ(psx_sched_current_tcb(&ctx), kTcb0);
}

// The emulation thread frees its own TCB and switches away: its record is
// done. Reopened and switched to, that TCB starts afresh at its resume PC on
// a fiber of its own, and the emulation thread's fiber is left alone.
TEST_F(GuestThreads, AFiberThreadThatFreedItsTcbStartsAfreshWhenReopened) {
    const size_t fibers_before = psx_fiber_live_count_for_test();
    psx_switch_set(PSX_SW_HLE_SCHEDULER, "0");
    make_threads();
    set_word(kTcb1 + PSX_TCB_RESUME_PC, TP_REPORT);
    set_tcb_reg(kTcb1, PSX_REG_S2, 0x31);
    set_word(kTcb0, PSX_TCB_STATUS_FREE);
    ctx.gpr[PSX_REG_A0] = 3;
    ctx.gpr[PSX_REG_A1] = kTcb1;
    ctx.gpr[PSX_REG_RA] = TP_THREAD0_R2;
    ASSERT_EQ(psx_syscall(&ctx, 0), 0);
    EXPECT_EQ(log(), (std::vector<uint32_t>{0x31}));
    const PsxFiber main_fiber = psx_thread_fibers_main();
    ASSERT_NE(main_fiber, nullptr);
    EXPECT_EQ(psx_fiber_current(), main_fiber);
    EXPECT_EQ(word(kTcb0 + PSX_TCB_RESUME_PC), TP_THREAD0_R2) << "saved when it switched away";

    set_word(kTcb0, PSX_TCB_STATUS_IN_USE);
    set_word(kTcb0 + PSX_TCB_RESUME_PC, TP_REPORT);
    set_tcb_reg(kTcb0, PSX_REG_S2, 0x30);
    set_tcb_reg(kTcb0, PSX_REG_RA, 0);
    psx_sched_set_current_tcb(&ctx, kTcb1);
    ctx.gpr[PSX_REG_A0] = 3;
    ctx.gpr[PSX_REG_A1] = kTcb0;
    ctx.gpr[PSX_REG_RA] = 0;
    ASSERT_EQ(psx_syscall(&ctx, 0), 0);
    EXPECT_EQ(log(), (std::vector<uint32_t>{0x31, 0x30}));
    EXPECT_EQ(psx_fiber_current(), main_fiber);
    EXPECT_EQ(psx_thread_fibers_main(), main_fiber);
    EXPECT_EQ(psx_sched_current_tcb(&ctx), kTcb1) << "the switcher is current again";
    // The ended fiber of the record the main fiber took over was freed, not
    // dropped: the reset frees the rest.
    psx_guest_threads_reset_for_test();
    EXPECT_EQ(psx_fiber_live_count_for_test(), fibers_before);
}

// Guest code of thread 1: the kernel's current-thread word is moved to
// thread 2 before it asks to switch back to thread 0.
constexpr uint32_t kMover = 0x800A0000u;
constexpr uint32_t kTcb2 = kTcb1 + PSX_TCB_SIZE;
int move_current_then_switch_to_thread0(CPUState* c) {
    psx_sched_set_current_tcb(c, kTcb2);
    c->gpr[PSX_REG_A0] = 3;
    c->gpr[PSX_REG_A1] = kTcb0;
    c->gpr[PSX_REG_RA] = 0;
    psx_syscall(c, 0);
    return 1;
}

// Thread 0 (the emulation thread) and thread 1, whose code is the mover, on
// the fiber scheduler; thread 2 is in use. The mover is forgotten, and the
// replacement depth its parked call left is put back, however a test ends.
class FiberShare : public GuestMachine {
protected:
    void SetUp() override {
        GuestMachine::SetUp();
        fibers_before = psx_fiber_live_count_for_test();
        psx_switch_set(PSX_SW_HLE_SCHEDULER, "0");
        make_threads();
        set_word(kTcb2, PSX_TCB_STATUS_IN_USE);
        set_word(kMover, 0x03E00008u);  // jr ra
        set_word(kMover + 4, 0);
        ASSERT_EQ(psx_mod_set_function_replacement(kMover, move_current_then_switch_to_thread0), 1);
        set_word(kTcb1 + PSX_TCB_RESUME_PC, kMover);
        set_tcb_reg(kTcb1, PSX_REG_RA, 0);
    }
    void TearDown() override {
        psx_mod_clear_function_replacements();
        psx_mod_function_replacement_restore_depth(0);
        GuestMachine::TearDown();
    }
    int change_thread(uint32_t to) {
        ctx.gpr[PSX_REG_A0] = 3;
        ctx.gpr[PSX_REG_A1] = to;
        ctx.gpr[PSX_REG_RA] = TP_THREAD0_R2;
        return psx_syscall(&ctx, 0);
    }
    size_t fibers_before = 0;
};

// Thread 1 on its own fiber switches away while the kernel names thread 2:
// thread 2's record takes that fiber too. Freeing thread 1's TCB and then
// switching away from thread 2 frees the fiber once, when no record holds it
// any more, and never a second time.
TEST_F(FiberShare, AFiberTwoRecordsHoldIsFreedOnceWhenNeitherHoldsIt) {
    ASSERT_EQ(change_thread(kTcb1), 0);
    ASSERT_EQ(psx_fiber_current(), psx_thread_fibers_main());
    EXPECT_EQ(psx_sched_current_tcb(&ctx), kTcb0);
    EXPECT_EQ(psx_fiber_live_count_for_test(), fibers_before + 1) << "thread 1's fiber, parked in its switch";

    // Thread 1's TCB freed while the kernel names it: thread 2's record still
    // holds the fiber.
    set_word(kTcb1, PSX_TCB_STATUS_FREE);
    psx_sched_set_current_tcb(&ctx, kTcb1);
    ASSERT_EQ(change_thread(kTcb0), 0);
    EXPECT_EQ(psx_fiber_live_count_for_test(), fibers_before + 1);

    // Now nothing else holds it: freed, once.
    psx_sched_set_current_tcb(&ctx, kTcb2);
    ASSERT_EQ(change_thread(kTcb0), 0);
    EXPECT_EQ(psx_fiber_live_count_for_test(), fibers_before);
    psx_guest_threads_reset_for_test();
    EXPECT_EQ(psx_fiber_live_count_for_test(), fibers_before);
}

// The same two records: thread 2 is switched to and its (shared) fiber ends
// thread 1's code, so thread 1's record is done. Switching to thread 1 again
// starts it on a fresh fiber without freeing the one thread 2 still holds;
// that one is freed when thread 2's record lets it go.
TEST_F(FiberShare, ADoneRecordsFiberAnotherRecordHoldsIsNotFreedAtItsReuse) {
    ASSERT_EQ(change_thread(kTcb1), 0);
    ASSERT_EQ(change_thread(kTcb2), 0) << "thread 2 resumes the shared fiber, whose code then ends";
    EXPECT_EQ(psx_sched_current_tcb(&ctx), kTcb0);
    EXPECT_EQ(psx_fiber_live_count_for_test(), fibers_before + 1);

    set_word(kTcb1 + PSX_TCB_RESUME_PC, TP_REPORT);
    set_tcb_reg(kTcb1, PSX_REG_S2, 0x31);
    ASSERT_EQ(change_thread(kTcb1), 0);
    EXPECT_EQ(log(), (std::vector<uint32_t>{0x31})) << "thread 1 ran afresh";
    EXPECT_EQ(psx_fiber_live_count_for_test(), fibers_before + 2) << "thread 2's record still holds the ended fiber";

    psx_sched_set_current_tcb(&ctx, kTcb2);
    ASSERT_EQ(change_thread(kTcb0), 0);
    EXPECT_EQ(psx_fiber_live_count_for_test(), fibers_before + 1) << "let go by thread 2's record: freed";
    psx_guest_threads_reset_for_test();
    EXPECT_EQ(psx_fiber_live_count_for_test(), fibers_before);
}

TEST_F(GuestThreads, SchedulerChoiceFromTheEnvironment) {
    struct Case {
        const char* value;
        int default_on;
        int expect;
    } cases[] = {{nullptr, 1, 1}, {nullptr, 0, 0}, {"", 0, 0}, {"0", 1, 0}, {"1", 0, 1}, {"yes", 0, 1}};
    for (const Case& c : cases) {
        psx_guest_threads_reset_for_test();
        if (c.value) psx_switch_set(PSX_SW_HLE_SCHEDULER, c.value); else psx_switch_set(PSX_SW_HLE_SCHEDULER, nullptr);
        psx_hle_scheduler_set_default(c.default_on);
        EXPECT_EQ(psx_hle_scheduler_enabled(), c.expect) << (c.value ? c.value : "(unset)");
        psx_hle_scheduler_set_default(!c.default_on);  // cached: no effect now
        EXPECT_EQ(psx_hle_scheduler_enabled(), c.expect);
    }
    psx_hle_scheduler_set_default(1);
}

TEST_F(GuestThreads, FiberStackSizeFromTheEnvironment) {
    struct Case {
        const char* value;
        size_t bytes;
    } cases[] = {{nullptr, 1024 * 1024}, {"", 1024 * 1024}, {"64", 256 * 1024}, {"255", 256 * 1024},
                 {"512", 512 * 1024}, {"1048576", size_t{1} << 30}, {"99999999999", size_t{1} << 30}};
    for (const Case& c : cases) {
        psx_guest_threads_reset_for_test();
        if (c.value) psx_switch_set(PSX_SW_FIBER_STACK_KB, c.value); else psx_switch_set(PSX_SW_FIBER_STACK_KB, nullptr);
        EXPECT_EQ(psx_thread_fiber_stack_bytes(), c.bytes) << (c.value ? c.value : "(unset)");
    }
}

TEST_F(GuestThreads, CriticalSections) {
    make_threads();
    ctx.cop0[PSX_COP0_SR] = 0x401;
    ctx.gpr[PSX_REG_A0] = 1;
    ctx.pc = 0x80011100;
    EXPECT_EQ(psx_syscall(&ctx, 0), 0);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 1u, 0u);
    EXPECT_EQ(word(kTcb0 + PSX_TCB_SR) & 0x404u, 0u);
    EXPECT_EQ(word(kTcb0 + 8 + 4 * PSX_REG_V0), 1u);
    EXPECT_EQ(word(kTcb0 + PSX_TCB_RESUME_PC), 0x80011104u);
    EXPECT_EQ(word(kTcb0 + PSX_TCB_CAUSE) & 0x7Cu, 0x20u);
    ctx.gpr[PSX_REG_A0] = 2;
    EXPECT_EQ(psx_syscall(&ctx, 0), 0);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 0x401u, 0x401u);
    EXPECT_EQ(word(kTcb0 + PSX_TCB_SR) & 0x404u, 0x404u);
    EXPECT_EQ(ctx.pc, 0u);
}

TEST_F(GuestThreads, ChangeThreadToItselfOrToAFreeTcbDoesNotSwitch) {
    make_threads();
    ctx.gpr[PSX_REG_A0] = 3;
    ctx.gpr[PSX_REG_A1] = kTcb0;
    ctx.pc = 0x80011508;
    EXPECT_EQ(psx_syscall(&ctx, 0), 0);
    EXPECT_EQ(ctx.pc, 0u);
    set_word(kTcb1, PSX_TCB_STATUS_FREE);
    set_word(kTcb0 + PSX_TCB_RESUME_PC, 0x80011420u);
    ctx.gpr[PSX_REG_A1] = kTcb1;
    EXPECT_EQ(psx_syscall(&ctx, 0), 1);  // exception return: back into the current thread
    EXPECT_EQ(ctx.pc, 0x80011420u);
    EXPECT_EQ(psx_sched_current_tcb(&ctx), kTcb0);
}

TEST_F(GuestThreads, OtherSyscallsEnterTheGuestVectorOrStop) {
    ctx.gpr[PSX_REG_A0] = 0;
    ctx.pc = 0x80011508;
    EXPECT_EXIT(psx_syscall(&ctx, 0), ::testing::ExitedWithCode(1), "SYSCALL 0 with no handler @ PC=0x80011508");
    install_vector(TP_DOUBLE);
    ctx.cop0[PSX_COP0_SR] = 0x401;
    ctx.gpr[PSX_REG_RA] = 0;
    ctx.gpr[PSX_REG_A0] = 7;
    EXPECT_EQ(psx_syscall(&ctx, 0), 1);
    EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], 0x80011508u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_CAUSE] & 0x7Cu, 0x20u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 0x3Fu, 0x04u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 14u);  // the vector stub reached the doubling function
}

// With BEV set the exception vector is the ROM's: a SYSCALL the runtime does
// not serve reaches it, not the handler in RAM, with exception code 8.
uint32_t s_rom_vector_cause = 0;
int at_rom_vector(CPUState* c) {
    s_rom_vector_cause = c->cop0[PSX_COP0_CAUSE];
    c->gpr[PSX_REG_V0] = 0xB0u;
    return 1;
}

TEST_F(GuestThreads, WithBevSetASyscallReachesTheRomVector) {
    install_vector(TP_DOUBLE);
    ASSERT_EQ(func_override_add("rom vector", 0xBFC00180u, at_rom_vector, 0), FUNC_OVERRIDE_ADDED);
    func_override_install();
    s_rom_vector_cause = 0;
    ctx.cop0[PSX_COP0_SR] = (1u << 22) | 0x401u;
    ctx.cop0[PSX_COP0_CAUSE] = 0x0000007Cu;
    ctx.gpr[PSX_REG_RA] = 0;
    ctx.gpr[PSX_REG_A0] = 7;
    ctx.pc = 0x80011508u;
    EXPECT_EQ(psx_syscall(&ctx, 0), 1);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0xB0u) << "the ROM's vector ran, not the one in RAM";
    EXPECT_EQ(s_rom_vector_cause & 0x7Cu, 0x20u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], 0x80011508u);
}

TEST_F(GuestThreads, SavingTheSentinelAsResumePcStops) {
    make_threads();
    EXPECT_EXIT(psx_save_context_to_tcb(&ctx, kTcb0, PSX_EXC_SENTINEL), ::testing::ExitedWithCode(1),
                "exception sentinel 0x80000048 persisted in TCB 0x00001000 resume PC \\(save_context_to_tcb\\)");
}

// A context saved into a TCB comes back whole: the mode stack pushed on the
// save and popped on the restore, k0 left out of the save and given the
// resume PC on the restore. Each save and restore is kept in the ring with
// the context as it is after the operation.
TEST_F(GuestThreads, ASavedContextComesBackAndEachSaveAndRestoreIsRecorded) {
    make_threads();
    s_frame_count = (uint64_t{1} << 32) + 5;
    for (uint32_t r = 1; r < 32; ++r) ctx.gpr[r] = 0x01010000u * r + 7u;
    ctx.hi = 0x11111111u;
    ctx.lo = 0x22222222u;
    ctx.cop0[PSX_COP0_SR] = 0x40000403u;  // IEc and KUc, interrupt mask bit 10
    ctx.cop0[PSX_COP0_CAUSE] = 0x00000024u;
    ctx.cop0[PSX_COP0_EPC] = 0x80012344u;
    set_tcb_reg(kTcb1, PSX_REG_K0, 0xDEADBEEFu);
    const uint64_t seq = g_thread_ctx_ring_seq;
    psx_save_context_to_tcb(&ctx, kTcb1, 0x80012340u);
    for (uint32_t r = 1; r < 32; ++r) {
        EXPECT_EQ(word(kTcb1 + 8 + 4 * r), r == PSX_REG_K0 ? 0xDEADBEEFu : 0x01010000u * r + 7u) << "r" << r;
    }
    EXPECT_EQ(word(kTcb1 + PSX_TCB_RESUME_PC), 0x80012340u);
    EXPECT_EQ(word(kTcb1 + PSX_TCB_HI), 0x11111111u);
    EXPECT_EQ(word(kTcb1 + PSX_TCB_LO), 0x22222222u);
    EXPECT_EQ(word(kTcb1 + PSX_TCB_SR), 0x4000040Cu) << "the mode stack pushed";
    EXPECT_EQ(word(kTcb1 + PSX_TCB_CAUSE), 0x00000024u);
    ASSERT_EQ(g_thread_ctx_ring_seq, seq + 1);
    const PsxThreadCtxRecord saved = g_thread_ctx_ring[seq & 0xFF];
    EXPECT_EQ(saved.seq, static_cast<uint32_t>(seq));
    EXPECT_EQ(saved.frame, 5u);
    EXPECT_EQ(saved.kind, 0);
    EXPECT_EQ(saved.tcb, kTcb1);
    EXPECT_EQ(saved.resume_pc, 0x80012340u);
    EXPECT_EQ(saved.sp, ctx.gpr[PSX_REG_SP]);
    EXPECT_EQ(saved.ra, ctx.gpr[PSX_REG_RA]);
    EXPECT_EQ(saved.sr, 0x40000403u);
    EXPECT_EQ(saved.epc, 0x80012344u);

    const CPUState before = ctx;
    for (uint32_t r = 1; r < 32; ++r) ctx.gpr[r] = 0;
    ctx.hi = ctx.lo = 0;
    ctx.cop0[PSX_COP0_SR] = 0;
    ctx.cop0[PSX_COP0_CAUSE] = 0;
    EXPECT_EQ(psx_restore_context_from_tcb(&ctx, kTcb1), 0x80012340u);
    for (uint32_t r = 1; r < 32; ++r) {
        EXPECT_EQ(ctx.gpr[r], r == PSX_REG_K0 ? 0x80012340u : before.gpr[r]) << "r" << r;
    }
    EXPECT_EQ(ctx.hi, 0x11111111u);
    EXPECT_EQ(ctx.lo, 0x22222222u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR], 0x40000403u) << "the mode stack popped";
    EXPECT_EQ(ctx.cop0[PSX_COP0_CAUSE], 0x00000024u) << "no interrupt pending";
    ASSERT_EQ(g_thread_ctx_ring_seq, seq + 2);
    const PsxThreadCtxRecord restored = g_thread_ctx_ring[(seq + 1) & 0xFF];
    EXPECT_EQ(restored.seq, static_cast<uint32_t>(seq + 1));
    EXPECT_EQ(restored.kind, 1);
    EXPECT_EQ(restored.tcb, kTcb1);
    EXPECT_EQ(restored.resume_pc, 0x80012340u);
    EXPECT_EQ(restored.sr, 0x40000403u);
    s_frame_count = 0;
}

// The in-handler statistics are copied out whole, and not at all when there
// is nowhere to put them.
TEST_F(GuestThreads, TheHandlerStatisticsAreCopiedOnlyWhereThereIsRoom) {
    psx_changethread_in_handler_stats(nullptr);
    uint32_t stats[6];
    std::memset(stats, 0xAA, sizeof stats);
    psx_changethread_in_handler_stats(stats);
    for (uint32_t v : stats) EXPECT_EQ(v, 0u) << "nothing counted since the reset";
}

TEST_F(GuestThreads, RestoringTheSentinelAsResumePcStops) {
    make_threads();
    set_word(kTcb1 + PSX_TCB_RESUME_PC, PSX_EXC_SENTINEL);
    EXPECT_EXIT(psx_restore_context_from_tcb(&ctx, kTcb1), ::testing::ExitedWithCode(1),
                "exception sentinel 0x80000048 persisted in TCB 0x000010C0 resume PC \\(restore_context_from_tcb\\)");
}

// EnterCriticalSection answers whether interrupts were on (IEc); the kernel's
// copy in the current TCB says whether they were fully on (IEc and mask bit
// 10). Without a valid current TCB nothing is mirrored.
TEST_F(GuestThreads, EnterCriticalSectionTellsTheKernelWhetherInterruptsWereOn) {
    struct Case {
        uint32_t sr, v0, saved_v0;
    };
    const Case cases[] = {{0x401, 1, 1}, {0x001, 1, 0}, {0x400, 0, 0}, {0x000, 0, 0}};
    for (const Case& c : cases) {
        make_threads();
        set_tcb_reg(kTcb0, PSX_REG_V0, 0x55u);
        ctx.cop0[PSX_COP0_SR] = c.sr;
        ctx.gpr[PSX_REG_A0] = 1;
        ctx.pc = 0x80011100u;
        EXPECT_EQ(psx_syscall(&ctx, 0), 0);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], c.v0) << std::hex << c.sr;
        EXPECT_EQ(ctx.cop0[PSX_COP0_SR], c.sr & ~1u) << std::hex << c.sr;
        EXPECT_EQ(word(kTcb0 + 8 + 4 * PSX_REG_V0), c.saved_v0) << std::hex << c.sr;
        EXPECT_EQ(word(kTcb0 + PSX_TCB_SR) & 0x404u, 0u) << std::hex << c.sr;
    }
    for (const uint32_t pcb_word : {0u, kTcbs + 8u}) {  // no current thread; one not in the array
        make_threads();
        if (pcb_word) set_word(kPcb, pcb_word);
        else set_word(0x108, 0);
        set_word(kTcb0 + PSX_TCB_RESUME_PC, 0x1234u);
        set_word(kTcbs + 8u + PSX_TCB_RESUME_PC, 0x1234u);
        ctx.cop0[PSX_COP0_SR] = 0x401;
        ctx.gpr[PSX_REG_A0] = 1;
        ctx.pc = 0x80011100u;
        EXPECT_EQ(psx_syscall(&ctx, 0), 0);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1u);
        EXPECT_EQ(word(kTcb0 + PSX_TCB_RESUME_PC), 0x1234u) << std::hex << pcb_word;
        EXPECT_EQ(word(kTcbs + 8u + PSX_TCB_RESUME_PC), 0x1234u) << std::hex << pcb_word;
    }
}

// A TCB is one of the kernel's array: inside it, at a multiple of 192 bytes;
// an array without a base or a size holds none.
TEST_F(GuestThreads, AThreadControlBlockIsOneOfTheKernelsArray) {
    make_threads();
    struct Case {
        uint32_t tcb;
        int valid;
    };
    const Case cases[] = {{kTcb0, 1},         {kTcb1, 1},          {kTcbs + 3 * PSX_TCB_SIZE, 1},
                          {kTcbs + 4 * PSX_TCB_SIZE, 0}, {kTcbs + 4, 0}, {kTcbs - PSX_TCB_SIZE, 0}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(psx_tcb_valid(&ctx, c.tcb), c.valid) << std::hex << c.tcb;
    set_word(0x114, 0);
    EXPECT_EQ(psx_tcb_valid(&ctx, kTcb0), 0) << "no size";
    set_word(0x114, 4 * PSX_TCB_SIZE);
    set_word(0x110, 0);
    EXPECT_EQ(psx_tcb_valid(&ctx, 0), 0) << "no base";
}

// A ChangeThread that cannot switch while the kernel names no current thread
// leaves by the exception return: the mode stack popped, at the EPC.
TEST_F(GuestThreads, AChangeThreadWithNoCurrentThreadReturnsToTheExceptionPc) {
    for (const bool no_pcb : {false, true}) {
        make_threads();
        if (no_pcb) set_word(0x108, 0);
        else set_word(kPcb, 0);
        ctx.cop0[PSX_COP0_SR] = 0x40C;
        ctx.cop0[PSX_COP0_EPC] = 0x80011600u;
        ctx.gpr[PSX_REG_A0] = 3;
        ctx.gpr[PSX_REG_A1] = kTcb1;
        ctx.pc = 0x80011508u;
        EXPECT_EQ(psx_syscall(&ctx, 0), 1) << no_pcb;
        EXPECT_EQ(ctx.pc, 0x80011600u) << no_pcb;
        EXPECT_EQ(ctx.cop0[PSX_COP0_SR], 0x403u) << no_pcb;
        EXPECT_EQ(psx_sched_current_tcb(&ctx), 0u) << no_pcb;
    }
    // With no process control block there is no current thread to name.
    set_word(0, 0x77u);
    psx_sched_set_current_tcb(&ctx, kTcb1);
    EXPECT_EQ(word(0), 0x77u);
    EXPECT_EQ(psx_sched_current_tcb(&ctx), 0u);
}

TEST_F(GuestThreads, ThirtyThirdFiberThreadStops) {
    psx_switch_set(PSX_SW_HLE_SCHEDULER, "0");
    set_word(0x108, kPcb);
    set_word(0x110, kTcbs);
    set_word(0x114, 40 * PSX_TCB_SIZE);
    for (uint32_t i = 0; i < 40; ++i) {
        uint32_t t = kTcbs + i * PSX_TCB_SIZE;
        set_word(t, PSX_TCB_STATUS_IN_USE);
        set_word(t + PSX_TCB_RESUME_PC, 0);  // a thread with nothing to run ends at once
    }
    set_word(kPcb, kTcbs);
    // Each new thread ends at once and returns to the switcher.
    EXPECT_EXIT(
        {
            for (uint32_t i = 1; i < 40; ++i) {
                ctx.gpr[PSX_REG_A0] = 3;
                ctx.gpr[PSX_REG_A1] = kTcbs + i * PSX_TCB_SIZE;
                psx_syscall(&ctx, 0);
            }
        },
        ::testing::ExitedWithCode(1), "BIOS thread fiber table full");
}

}  // namespace
}  // namespace Tamarind::test

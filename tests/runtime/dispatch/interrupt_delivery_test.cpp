#include "guest_machine.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/session_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_vblank.h"
#include "runtime/interp/dirty_dispatch.h"

namespace Tamarind::test {
namespace {

using InterruptDelivery = InterruptMachine;

TEST_F(InterruptDelivery, DeviceInterruptReachesTheHandlerAndRfeResumesWithRegisters) {
    i_mask = 1u << 4;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    CountdownDevice::remaining = 100;
    psx_devices_recompute_deadline();
    ctx.gpr[PSX_REG_A0] = 200;
    ctx.gpr[PSX_REG_RA] = 0;
    ctx.gpr[PSX_REG_T0] = 0x1111;
    ctx.gpr[PSX_REG_V0] = 0x2222;
    ctx.hi = 3;
    ctx.lo = 4;
    uint64_t entries = exception_entries_total;
    psx_dispatch(&ctx, TP_MAIN);
    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
    EXPECT_EQ(i_stat & (1u << 4), 0u);      // the handler acknowledged it
    EXPECT_EQ(ctx.gpr[PSX_REG_S0], 600u);   // the loop lost nothing (the handler clobbers s0)
    EXPECT_EQ(ctx.gpr[PSX_REG_S2], 1200u);
    EXPECT_EQ(ctx.gpr[PSX_REG_T0], 0x1111u);
    EXPECT_EQ(ctx.hi, 3u);
    EXPECT_EQ(ctx.lo, 4u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_SR] & 0x3Fu, 0x01u);  // the mode stack is back
    EXPECT_EQ(psx_get_in_exception(), 0);
    uint32_t epc = ctx.cop0[PSX_COP0_EPC];
    EXPECT_TRUE(epc == TP_MAIN_LOOP || epc == 0x80011020u) << std::hex << epc;
    EXPECT_EQ(exception_entries_total, entries + 1);
}

TEST_F(InterruptDelivery, MaskedOrDisabledInterruptsAreNotDelivered) {
    struct Case {
        uint32_t sr;
        uint32_t mask;
    } cases[] = {{0x001, 1u << 4}, {0x400, 1u << 4}, {0x401, 0}};
    for (const Case& c : cases) {
        i_stat = 1u << 4;
        i_mask = c.mask;
        ctx.cop0[PSX_COP0_SR] = c.sr;
        psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);
        EXPECT_EQ(word(TP_HANDLER_COUNT), 0u) << std::hex << c.sr;
        EXPECT_EQ(psx_interrupt_delivery_needed(&ctx), 0);
    }
}

TEST_F(InterruptDelivery, SoftwareInterruptAloneIsDelivered) {
    ctx.cop0[PSX_COP0_SR] = 0x101;
    ctx.cop0[PSX_COP0_CAUSE] = 0x100;
    ctx.cop0[PSX_COP0_SR] |= 0x100;
    // The handler clears the software bit by leaving Cause alone: deliver once.
    psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);
    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
}

TEST_F(InterruptDelivery, NoResumePointUsesTheSentinelAndRestoresRegisters) {
    i_stat = 1;
    i_mask = 1;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    set_word(0x80000048u, 0xFFFFFFFFu);
    ctx.gpr[PSX_REG_T0] = 0x77;
    psx_check_interrupts(&ctx);
    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
    EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], PSX_EXC_SENTINEL);
    EXPECT_EQ(word(0x80000048u), 0u);
    EXPECT_EQ(ctx.gpr[PSX_REG_T0], 0x77u);
    EXPECT_EQ(psx_get_in_exception(), 0);
}

// The interrupted code's next PC becomes the EPC only when it is a word in
// RAM or a dispatchable word of the BIOS ROM; anything else enters through
// the sentinel.
TEST_F(InterruptDelivery, TheResumePointIsTakenOnlyInRamOrTheBiosRom) {
    const uint32_t ram_end = 0x80000000u | g_psx_ram_size;
    struct Case {
        uint32_t next_pc;
        bool taken;
    } cases[] = {
        {0x80010000u, true},       {ram_end - 4u, true},  {ram_end, false},
        {0x80010002u, false},      {0x1F800000u, false},  {0xBFC00000u, true},
        {0xBFC7FFFCu, true},       {0xBFC80000u, false},  {0x1FC00180u, true},
        {0x9FC7FFFCu, true},       {0xBF801070u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.next_pc);
        reset_machine();
        i_stat = 1;
        i_mask = 1;
        ctx.cop0[PSX_COP0_SR] = 0x401;
        set_word(0x80000048u, 0xFFFFFFFFu);
        psx_check_interrupts_at(&ctx, c.next_pc);
        EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
        EXPECT_EQ(ctx.cop0[PSX_COP0_EPC], c.taken ? c.next_pc : PSX_EXC_SENTINEL);
        EXPECT_EQ(word(0x80000048u), c.taken ? 0xFFFFFFFFu : 0u);
    }
}

// After a plain RFE back to the EPC of the same thread, k0 keeps what the
// handler left in it (the kernel's return address) in mode 1 only; every
// other register, and k0 otherwise, is put back.
TEST_F(InterruptDelivery, KZeroKeepsTheHandlersValueOnlyForAPlainReturnInModeOne) {
    struct Case {
        bool threads;
        const char* mode;
        bool kept;
    } cases[] = {{true, nullptr, true}, {true, "1", true}, {false, nullptr, false}, {true, "2", false}, {true, "3", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " " << (c.mode ? c.mode : "auto"));
        reset_machine();
        if (c.threads) make_threads();
        if (c.mode) psx_switch_set(PSX_SW_SAME_THREAD_RESTORE, c.mode);
        i_stat = 1;
        i_mask = 1;
        ctx.cop0[PSX_COP0_SR] = 0x401;
        ctx.gpr[PSX_REG_K0] = 0x1234u;
        ctx.gpr[PSX_REG_T0] = 0x77u;
        psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);
        psx_switch_set(PSX_SW_SAME_THREAD_RESTORE, nullptr);
        ASSERT_EQ(word(TP_HANDLER_COUNT), 1u);
        EXPECT_EQ(ctx.gpr[PSX_REG_K0], c.kept ? TP_MAIN_LOOP : 0x1234u);
        EXPECT_EQ(ctx.gpr[PSX_REG_T0], 0x77u);
    }
}

// A handler that restores a saved register state leaves its dispatch by a
// long jump and runs on from the restored PC inside the same exception; the
// interrupted code then gets its registers back as after a plain RFE.
struct RestoringHandler {
    static constexpr uint32_t kAt = 0x80011B00u;
    static inline int entries = 0, kinds_one = 0;
    static int hook(CPUState* ctx, uint32_t physical) {
        if (physical != (kAt & 0x1FFFFFFFu)) return 0;
        ++entries;
        ctx->gpr[PSX_REG_T0] = 0xBADu;
        ctx->pc = TP_HANDLER;
        psx_restore_state_escape();
        ADD_FAILURE() << "the escape returned inside a handler";
        return 1;
    }
};

TEST_F(InterruptDelivery, ARestoredStateInsideTheHandlerRunsOnFromItsPc) {
    EXPECT_EQ(psx_restore_state_escape(), 0);  // no handler: nothing to leave
    RestoringHandler::entries = RestoringHandler::kinds_one = 0;
    PsxExecDiagHooks hooks{};
    hooks.restore_event = [](int kind, uint32_t, uint32_t value) {
        if (kind == 1 && value == 2) ++RestoringHandler::kinds_one;
    };
    install_vector(RestoringHandler::kAt);
    psx_set_bios_hle_hook(RestoringHandler::hook);
    psx_set_exec_diag_hooks(&hooks);
    i_stat = 1;
    i_mask = 1;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    ctx.gpr[PSX_REG_T0] = 0x77u;
    psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);
    psx_set_exec_diag_hooks(nullptr);
    psx_set_bios_hle_hook(nullptr);
    EXPECT_EQ(RestoringHandler::entries, 1);
    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);  // the restored PC's code ran and returned
    EXPECT_EQ(RestoringHandler::kinds_one, 2);  // the escape and the re-dispatch
    EXPECT_EQ(ctx.gpr[PSX_REG_T0], 0x77u);
    EXPECT_EQ(psx_get_in_exception(), 0);
    EXPECT_EQ(psx_exception_nest_depth(), 0u);
}

// The register-restore mode: a text that is no number from -1 to 3 is the
// automatic mode, which puts the interrupted registers back after the
// handler's return (the handler clobbers s0).
TEST_F(InterruptDelivery, ARestoreModeThatIsNoModeInRangeIsAutomatic) {
    for (const char* text : {static_cast<const char*>(nullptr), "auto", "4294967296", "4", "1x", "1"}) {
        SCOPED_TRACE(text ? text : "unset");
        reset_machine();
        psx_switch_set(PSX_SW_SAME_THREAD_RESTORE, text);
        i_stat = 1;
        i_mask = 1;
        ctx.cop0[PSX_COP0_SR] = 0x401;
        ctx.gpr[PSX_REG_S0] = 0x1234;
        psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);
        EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
        EXPECT_EQ(ctx.gpr[PSX_REG_S0], 0x1234u);
    }
}

// The interpreter's resume latch is cleared while the handler runs unless
// the switch is a decimal 0; a number past what an int holds is nonzero.
TEST_F(InterruptDelivery, TheResumeLatchIsClearedInTheHandlerUnlessTheSwitchIsZero) {
    static uint32_t seen;
    PsxExecDiagHooks hooks{};
    hooks.restore_event = [](int, uint32_t, uint32_t) { seen = g_dirty_safe_resume_pc; };
    const struct {
        const char* text;
        bool cleared;
    } cases[] = {{nullptr, true}, {"", true},     {"1", true},   {"4294967296", true},
                 {"-1", true},    {"0", false},  {"00", false}, {"off", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "unset");
        reset_machine();
        psx_switch_set(PSX_SW_EXC_CLEAR_RESUME_LATCH, c.text);
        psx_set_exec_diag_hooks(&hooks);
        seen = 0xFFFFFFFFu;
        g_dirty_safe_resume_pc = TP_MAIN_LOOP;
        i_stat = 1;
        i_mask = 1;
        ctx.cop0[PSX_COP0_SR] = 0x401;
        psx_check_interrupts(&ctx);
        psx_set_exec_diag_hooks(nullptr);
        psx_switch_set(PSX_SW_EXC_CLEAR_RESUME_LATCH, nullptr);
        EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
        EXPECT_EQ(seen, c.cleared ? 0u : TP_MAIN_LOOP);
        EXPECT_EQ(g_dirty_safe_resume_pc, TP_MAIN_LOOP) << "put back after the handler";
        g_dirty_safe_resume_pc = 0;
    }
}

// Under netplay a vertical blank pending alone is not taken at a check that
// stands at one of the two places of the frame loop that must not be cut; it
// waits for a later check. Another pending line, or another place, takes it.
TEST_F(InterruptDelivery, UnderNetplayAVblankAloneWaitsAtTheTwoHoldPlaces) {
    PsxSessionHooks session{};
    session.netplay_active = [] { return 1; };
    const struct {
        uint32_t pc, pending;
        uint32_t handled;
    } cases[] = {{0x8006CD54u, 1u, 0u}, {0x800768C8u, 1u, 0u}, {0x8006CD54u, 0x11u, 1u}, {TP_MAIN_LOOP, 1u, 1u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pc << " " << c.pending);
        reset_machine();
        psx_set_session_hooks(&session);
        i_stat = c.pending;
        i_mask = c.pending;
        ctx.cop0[PSX_COP0_SR] = 0x401;
        psx_check_interrupts_at(&ctx, c.pc);
        psx_set_session_hooks(nullptr);
        EXPECT_EQ(word(TP_HANDLER_COUNT), c.handled);
        if (!c.handled) {
            EXPECT_EQ(i_stat, 1u) << "still pending";
        }
    }
}

// Under netplay the vertical blank hands its frame to the host only at an
// interrupt check that stands at neither of the two hold places: the first
// non-zero of the compiled resume PC and the last check PC decides, and a
// check with none of them at a hold place delivers the present once.
TEST_F(InterruptDelivery, UnderNetplayTheVblankPresentWaitsForACheckAwayFromTheHoldPlaces) {
    static int presents;
    presents = 0;
    PsxSessionHooks session{};
    session.netplay_active = [] { return 1; };
    psx_set_session_hooks(&session);
    gpu_set_vblank_callback([] { ++presents; });
    gpu_vblank_tick();
    EXPECT_EQ(presents, 0);
    EXPECT_EQ(gpu_vblank_present_pending(), 1);
    psx_irq_arm_compiled_resume_pc(0x8006CD54u);
    g_psx_last_irq_check_pc = TP_MAIN_LOOP;  // the resume PC comes first
    gpu_vblank_flush_present();
    EXPECT_EQ(presents, 0);
    psx_irq_clear_resume_latches();
    g_psx_last_irq_check_pc = 0x800768C8u;
    gpu_vblank_flush_present();
    EXPECT_EQ(presents, 0);
    EXPECT_EQ(gpu_vblank_present_pending(), 1);
    psx_irq_clear_resume_latches();
    psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);  // interrupts off: only the flush
    EXPECT_EQ(presents, 1);
    EXPECT_EQ(gpu_vblank_present_pending(), 0);
    gpu_vblank_flush_present();
    EXPECT_EQ(presents, 1);
    gpu_set_vblank_callback(nullptr);
    psx_set_session_hooks(nullptr);
}

TEST_F(InterruptDelivery, UnacknowledgedInterruptCoolsDownFor8192Cycles) {
    // A handler that acknowledges nothing: point the vector at the doubling
    // function, which just returns (no RFE), ending its dispatch.
    install_vector(TP_DOUBLE);
    i_stat = 1;
    i_mask = 1;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    ctx.gpr[PSX_REG_RA] = 0;
    psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);
    EXPECT_EQ(psx_irq_last_outcome(), 0x100u);
    ctx.cop0[PSX_COP0_SR] = 0x401;
    psx_check_interrupts_at(&ctx, TP_MAIN_LOOP + 4);
    EXPECT_EQ(psx_irq_last_outcome(), 0x202u);
    psx_cycle_count += 0x2000;
    psx_check_interrupts_at(&ctx, TP_MAIN_LOOP + 8);
    EXPECT_EQ(psx_irq_last_outcome(), 0x100u);
}

// A handler that acknowledges the controller and memory-card line leaves no
// cooldown (the port's next byte is not held back); any other acknowledged
// line holds the next delivery back for 128 cycles.
TEST_F(InterruptDelivery, AnAcknowledgedControllerLineLeavesNoCooldownAndAnyOtherLine128Cycles) {
    const struct {
        uint32_t line;
        uint64_t cooldown;
    } cases[] = {{7, 0}, {0, 0x80}, {3, 0x80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        reset_machine();
        i_stat = 1u << c.line;
        i_mask = 1u << c.line;
        ctx.cop0[PSX_COP0_SR] = 0x401;
        psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);
        ASSERT_EQ(word(TP_HANDLER_COUNT), 1u);
        EXPECT_EQ(i_stat, 0u);
        EXPECT_EQ(psx_irq_cooldown_until(), c.cooldown ? psx_get_cycle_count() + c.cooldown : 0u);
        // The line comes again at once: taken now, or once the cooldown ends.
        i_stat = 1u << c.line;
        ctx.cop0[PSX_COP0_SR] = 0x401;
        psx_check_interrupts_at(&ctx, TP_MAIN_LOOP + 4);
        EXPECT_EQ(word(TP_HANDLER_COUNT), c.cooldown ? 1u : 2u);
        if (c.cooldown) {
            EXPECT_EQ(psx_irq_last_outcome(), 0x202u);
            psx_cycle_count += c.cooldown;
            psx_check_interrupts_at(&ctx, TP_MAIN_LOOP + 8);
            EXPECT_EQ(word(TP_HANDLER_COUNT), 2u);
        }
    }
}

// A handler that lets interrupts in again while it runs: each run notes its
// nesting depth, the first asks for the line still pending, the nested one
// asks once more and then acknowledges.
struct NestingRecord {
    int runs = 0;
    uint32_t depth[4] = {};
    uint64_t blocks_in_nested = 0;
};
NestingRecord* s_nesting;
void nesting_handler(CPUState* ctx, uint32_t) {
    NestingRecord& n = *s_nesting;
    const int run = n.runs++;
    if (run < 4) n.depth[run] = psx_exception_nest_depth();
    ctx->cop0[PSX_COP0_SR] |= 1u;  // interrupts enabled again inside the handler
    const uint64_t blocks = exception_reentry_blocks;
    psx_check_interrupts(ctx);
    if (run == 1) n.blocks_in_nested = exception_reentry_blocks - blocks;
    i_stat = 0;
    ctx->pc = 0;
}
void nesting_call(CPUState* ctx, uint32_t, uint32_t) { ctx->pc = 0; }

// Inside a handler at depth 1 with interrupts enabled again and no RFE
// pending, a pending interrupt is delivered nested; at depth 2 it is
// refused and counted.
TEST_F(InterruptDelivery, AHandlerAtDepthOneThatEnablesInterruptsIsEnteredAgainButNotDeeper) {
    static const PsxBiosBackend backend = {nullptr, nesting_handler, nesting_call, nullptr, 0, nullptr, 0};
    NestingRecord record;
    s_nesting = &record;
    psx_bios_set_active(&backend);
    i_stat = 1;
    i_mask = 1;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    const uint64_t entries = exception_entries_total;
    psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);
    EXPECT_EQ(record.runs, 2);
    EXPECT_EQ(record.depth[0], 1u);
    EXPECT_EQ(record.depth[1], 2u);
    EXPECT_EQ(record.blocks_in_nested, 1u) << "a third entry at depth 2";
    EXPECT_EQ(exception_entries_total, entries + 2);
    EXPECT_EQ(psx_exception_nest_depth(), 0u);
    EXPECT_EQ(psx_get_in_exception(), 0);
    psx_bios_set_active(&test_backend());
    s_nesting = nullptr;
}

TEST_F(InterruptDelivery, DispatchEntryCheckSkipsASecondCheckAtTheSameCycleAndPc) {
    i_stat = 1;
    i_mask = 1;
    ctx.cop0[PSX_COP0_SR] = 0x400;  // IEc clear: evaluated (outer level, hardware path), not delivered
    ctx.cop0[PSX_COP0_SR] = 0x401;
    install_vector(TP_HANDLER);
    psx_check_interrupts_dispatch_entry(&ctx, TP_MAIN_LOOP);
    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
    EXPECT_TRUE(psx_interrupts_checked_at_current_cycle(TP_MAIN_LOOP));
    i_stat = 1;
    psx_check_interrupts_dispatch_entry(&ctx, TP_MAIN_LOOP);
    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
}

TEST_F(InterruptDelivery, ReturnToLobbyIsTakenAtTheNextCheck) {
    i_mask = 1u << 4;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    CountdownDevice::remaining = 0;
    ctx.gpr[PSX_REG_A0] = 1000000;
    ctx.gpr[PSX_REG_RA] = 0;
    ctx.pc = TP_MAIN;
    psx_request_return_to_lobby();
    psx_scheduler_run(&ctx);
    EXPECT_EQ(psx_return_to_lobby_requested(), 1u);
    EXPECT_LT(ctx.gpr[PSX_REG_S1], 10u);  // left at the first checks, not after the loop
    EXPECT_EQ(g_in_scheduler_run, 0u);
    EXPECT_EQ(g_psx_dispatch_depth, 0u);
}

}  // namespace
}  // namespace Tamarind::test

// Guest thread switches made by interrupt handlers, the RFE escape out of a
// nested dispatch, and long jumps requested on a foreign fiber.
#include "guest_machine.h"
#include "runtime/core/switches.h"
#include "debug/dispatch_diag.h"
#include "debug/thread_restore_trace.h"

#include <string>
#include <thread>
#include <vector>

#include "platform/fiber.h"
#include "runtime/dispatch/session_hooks.h"
#include "runtime/dynamic/data_shards.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_vblank.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kPasses = 200;               // thread 0's loop: s2 ends as 6 * kPasses
constexpr uint32_t kServiceAt = 0x80011B00u;    // served by a native service hook, not translated
constexpr uint32_t kServiceRet = 0x80011B08u;

class HandlerThreads : public InterruptMachine {
protected:
    void reset_machine() override {
        InterruptMachine::reset_machine();
        psx_set_bios_hle_hook(nullptr);
    }
    void TearDown() override {
        psx_set_bios_hle_hook(nullptr);
        InterruptMachine::TearDown();
    }

    // Thread 0 runs TP_MAIN's loop (its result goes to TP_REPORT), thread 1
    // the worker; the device interrupts thread 0's loop and the handler
    // hands over to thread 1.
    void make_scene(uint32_t handler) {
        make_threads();
        install_vector(handler);
        set_word(kTcb0 + PSX_TCB_RESUME_PC, TP_MAIN);
        set_word(kTcb0 + PSX_TCB_SR, 0x404);
        set_tcb_reg(kTcb0, PSX_REG_A0, kPasses);
        set_tcb_reg(kTcb0, PSX_REG_RA, TP_REPORT);
        set_word(kTcb1 + PSX_TCB_RESUME_PC, TP_WORKER);
        set_word(TP_WAKE_TCB, kTcb1);
        raise_after(200);
        ring_from_ = g_thread_ctx_ring_seq;
    }

    // The runtime's context saves ("S") and restores ("R") since the scene
    // was made, with the thread number.
    std::vector<std::string> ring_trace() const {
        std::vector<std::string> out;
        for (uint64_t s = ring_from_; s < g_thread_ctx_ring_seq; ++s) {
            const PsxThreadCtxRecord& r = g_thread_ctx_ring[s & 0xFFu];
            out.push_back(std::string(r.kind ? "R" : "S") + (r.tcb == kTcb0 ? "0" : r.tcb == kTcb1 ? "1" : "?"));
        }
        return out;
    }
    const PsxThreadCtxRecord& ring_at(uint64_t i) const { return g_thread_ctx_ring[(ring_from_ + i) & 0xFFu]; }

    void expect_clean_stop() {
        EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
        EXPECT_EQ(g_sched_escape.reason, static_cast<uint32_t>(PSX_SCHED_STOP));
        EXPECT_EQ(psx_get_in_exception(), 0);
        EXPECT_EQ(psx_exception_nest_depth(), 0u);
        EXPECT_EQ(psx_deferred_switch_is_pending(), 0);
        EXPECT_EQ(g_psx_dispatch_depth, 0u);
    }

    uint64_t ring_from_ = 0;
};

// A kernel-style handler makes thread 1 current and returns from the
// exception into it. Inside translated code the switch waits for the next
// outer-level check, where the runtime saves thread 0 at that check's PC;
// with PSX_DEFER_SWITCH=0 the run loop switches at once and thread 0
// resumes from what the handler saved.
TEST_F(HandlerThreads, KernelHandlerSwitchIsDeferredToTheNextCheckUnlessDisabled) {
    struct Case {
        const char* defer;
        std::vector<std::string> ring;
    } cases[] = {
        {nullptr, {"R0", "S0", "R1", "S1", "R0", "R1"}},
        {"0", {"R0", "R1", "S1", "R0", "R1"}},
        // Only a first character "0" switches deferring off.
        {"", {"R0", "S0", "R1", "S1", "R0", "R1"}},
        {"1", {"R0", "S0", "R1", "S1", "R0", "R1"}},
        {"0n", {"R0", "R1", "S1", "R0", "R1"}},
        {" 0", {"R0", "S0", "R1", "S1", "R0", "R1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defer ? c.defer : "(unset)");
        reset_machine();
        if (c.defer) psx_switch_set(PSX_SW_DEFER_SWITCH, c.defer);
        make_scene(TP_KHANDLER);
        psx_scheduler_run(&ctx);
        EXPECT_EQ(log(), (std::vector<uint32_t>{0x30, 0x20, 6 * kPasses, 0x21}));
        EXPECT_EQ(ring_trace(), c.ring);
        if (c.ring.size() == 6) {
            EXPECT_EQ(ring_at(1).resume_pc, TP_MAIN_LOOP);  // saved at the loop's next check
        }
        expect_clean_stop();
    }
}

// The switch a kernel-style handler makes is reported through the runtime's
// thread hook, with both threads named: deferred to the next check, or taken
// at once. A test-local hook keeps what the runtime reports.
TEST_F(HandlerThreads, HandlerSwitchesAreReportedThroughTheThreadHook) {
    struct Case {
        const char* defer;
        std::vector<std::string> names;
    } cases[] = {
        {nullptr, {"inexc_switch_defer", "deferred_switch_escape"}},
        {"0", {"inexc_switch_escape"}},
    };
    struct Report {
        int kind;
        uint32_t from, to;
    };
    static std::vector<Report> reports;
    PsxExecDiagHooks hooks{};
    hooks.thread_event = [](int kind, CPUState*, uint32_t from, uint32_t to, uint32_t) {
        reports.push_back({kind, from, to});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defer ? c.defer : "(unset)");
        reset_machine();
        if (c.defer) psx_switch_set(PSX_SW_DEFER_SWITCH, c.defer);
        psx_set_exec_diag_hooks(&hooks);
        reports.clear();
        make_scene(TP_KHANDLER);
        psx_scheduler_run(&ctx);
        psx_set_exec_diag_hooks(nullptr);
        std::vector<std::string> names;
        for (const Report& r : reports) names.push_back(thread_kind_name(static_cast<uint32_t>(r.kind)));
        EXPECT_EQ(names, c.names);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports[0].from, kTcb0 & 0x1FFFFFFFu) << std::hex << reports[0].from;
        EXPECT_EQ(reports[0].to & 0x1FFFFFFFu, kTcb1 & 0x1FFFFFFFu);
        expect_clean_stop();
    }
    reports.clear();
}

// ChangeThread served inside the handler switches at once whatever
// PSX_DEFER_SWITCH says, and thread 0 later continues after its SYSCALL
// inside the handler code, outside any exception. The fiber scheduler does
// not switch inside a handler: the request is counted as not taken and the
// interrupted loop carries on with its registers.
TEST_F(HandlerThreads, ChangeThreadInsideAHandler) {
    struct Case {
        const char* hle;
        const char* defer;
        std::vector<uint32_t> log;
        std::vector<std::string> ring;
        uint32_t switches, not_taken;
    } cases[] = {
        {nullptr, nullptr, {0x10, 0x20, 0x11, 6 * kPasses, 0x21}, {"R0", "S0", "R1", "S1", "R0", "R1"}, 1, 0},
        {nullptr, "0", {0x10, 0x20, 0x11, 6 * kPasses, 0x21}, {"R0", "S0", "R1", "S1", "R0", "R1"}, 1, 0},
        {"0", nullptr, {0x10, 6 * kPasses}, {"R0"}, 0, 1},
        {"0", "0", {0x10, 6 * kPasses}, {"R0"}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("PSX_HLE_SCHEDULER=") + (c.hle ? c.hle : "(unset)") +
                     " PSX_DEFER_SWITCH=" + (c.defer ? c.defer : "(unset)"));
        reset_machine();
        if (c.hle) psx_switch_set(PSX_SW_HLE_SCHEDULER, c.hle);
        if (c.defer) psx_switch_set(PSX_SW_DEFER_SWITCH, c.defer);
        make_scene(TP_CT_HANDLER);
        psx_scheduler_run(&ctx);
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(ring_trace(), c.ring);
        uint32_t stats[6];
        psx_changethread_in_handler_stats(stats);
        EXPECT_EQ(stats[0], c.switches);
        EXPECT_EQ(stats[2], c.not_taken);
        if (c.switches) {
            EXPECT_EQ(ring_at(1).resume_pc, TP_CT_HANDLER_AFTER);
            EXPECT_EQ(stats[3], word(TP_HANDLER_SAVE + 8));  // the EPC of the first switch
            EXPECT_EQ(stats[4], kTcb1);
        }
        expect_clean_stop();
    }
}

// A data-shard recording is spoilt by any switch of guest thread, whichever
// road the switch takes: ChangeThread on the deterministic scheduler or on
// fibers, ChangeThread served inside a handler, a handler's switch taken at
// once or deferred to the next check.
TEST_F(HandlerThreads, EveryThreadSwitchSpoilsADataShardRecording) {
    struct Case {
        const char* what;
        const char* hle;
        const char* defer;
        uint32_t handler;  // 0: thread 0 calls ChangeThread itself
    } cases[] = {
        {"ChangeThread, deterministic scheduler", nullptr, nullptr, 0},
        {"ChangeThread on fibers", "0", nullptr, 0},
        {"ChangeThread inside a handler", nullptr, nullptr, TP_CT_HANDLER},
        {"a handler's switch, deferred", nullptr, nullptr, TP_KHANDLER},
        {"a handler's switch, at once", nullptr, "0", TP_KHANDLER},
    };
    Tamarind::test::TempDir cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_machine();
        if (c.hle) psx_switch_set(PSX_SW_HLE_SCHEDULER, c.hle);
        if (c.defer) psx_switch_set(PSX_SW_DEFER_SWITCH, c.defer);
        if (c.handler) make_scene(c.handler);
        else make_threads();
        ds_reset();
        ds_init(cache.path().string().c_str(), "RUCKUS");
        ds_set_enabled(1);
        ASSERT_EQ(psx_datashard_enter(&ctx, 0x80100000u), 0) << "a recording begins";
        psx_scheduler_run(&ctx);
        char stats[1024];
        ds_stats_json(stats, sizeof stats);
        EXPECT_NE(std::string(stats).find("\"poison_thread\":1"), std::string::npos) << stats;
        ds_reset();
    }
}

// A native service runs guest code through a dispatch-call; that code
// returns from an exception into the current thread's saved context (RFE to
// the TCB's resume PC). The run loop takes over at that PC, abandoning the
// service's native frame, on the deterministic scheduler only.
struct NativeService {
    static inline bool returned = false;
    static int hook(CPUState* ctx, uint32_t physical) {
        if (physical != (kServiceAt & 0x1FFFFFFFu)) return 0;
        ctx->gpr[PSX_REG_RA] = kServiceRet;
        psx_dispatch_call(ctx, TP_KRETURN, kServiceRet);
        returned = true;
        ctx->gpr[PSX_REG_RA] = 0;
        return 1;
    }
};

TEST_F(HandlerThreads, RfeIntoTheCurrentThreadLeavesANestedDispatchForTheRunLoop) {
    struct Case {
        const char* hle;
        bool escapes;
    } cases[] = {{nullptr, true}, {"0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hle ? c.hle : "(unset)");
        reset_machine();
        if (c.hle) psx_switch_set(PSX_SW_HLE_SCHEDULER, c.hle);
        make_threads();
        set_word(0x110, 0);  // no TCB array: the run loop starts at the context's PC
        set_word(kTcb0 + PSX_TCB_RESUME_PC, TP_REPORT);
        set_tcb_reg(kTcb0, PSX_REG_S2, 0x77);
        set_tcb_reg(kTcb0, PSX_REG_SP, ctx.gpr[PSX_REG_SP]);
        set_tcb_reg(kTcb0, PSX_REG_RA, kServiceRet);
        ctx.pc = kServiceAt;
        NativeService::returned = false;
        psx_set_bios_hle_hook(NativeService::hook);
        const uint64_t bails = g_psx_bail_first;

        psx_scheduler_run(&ctx);
        EXPECT_EQ(log(), (std::vector<uint32_t>{0x77}));  // the thread's code ran once
        EXPECT_EQ(NativeService::returned, !c.escapes);
        EXPECT_EQ(g_psx_bail_first, bails);
        EXPECT_EQ(g_sched_escape.reason, static_cast<uint32_t>(PSX_SCHED_STOP));
        EXPECT_EQ(g_psx_dispatch_depth, 0u);
        EXPECT_EQ(psx_scheduler_top_level_resume_active(), 0u);  // not a savestate resume
    }
}

// The RFE escape takes the thread record's address as the kernel's word
// holds it. A record named in the top segment (0xC0000000 up) is not resumed,
// even for a guest whose reads were to serve it there (a reader that maps
// the top segment onto RAM stands for one): the runtime reads no record there.
uint32_t read_top_segment_as_ram(uint32_t a) { return psx_read_word(a >= 0xC0000000u ? a & 0x1FFFFFFFu : a); }

TEST_F(HandlerThreads, AnRfeDoesNotResumeAThreadRecordNamedInTheTopSegment) {
    make_threads();
    set_word(0x110, 0);  // no TCB array: the run loop starts at the context's PC
    set_word(kPcb, 0xC0000000u | kTcb0);
    set_word(kTcb0 + PSX_TCB_RESUME_PC, TP_REPORT);
    set_tcb_reg(kTcb0, PSX_REG_S2, 0x77);
    set_tcb_reg(kTcb0, PSX_REG_SP, ctx.gpr[PSX_REG_SP]);
    set_tcb_reg(kTcb0, PSX_REG_RA, kServiceRet);
    ctx.read_word = read_top_segment_as_ram;
    ctx.pc = kServiceAt;
    NativeService::returned = false;
    psx_set_bios_hle_hook(NativeService::hook);

    psx_scheduler_run(&ctx);
    EXPECT_EQ(log(), (std::vector<uint32_t>{0x77}));  // the guest's own return ran the thread's code
    EXPECT_TRUE(NativeService::returned) << "no resume through the run loop";
    EXPECT_EQ(g_sched_escape.reason, static_cast<uint32_t>(PSX_SCHED_STOP));
    EXPECT_EQ(g_psx_dispatch_depth, 0u);
}

// Under netplay a present that the handler's vertical blank held back goes
// out when the check is left. When the overlay shadow refuses the handler's
// thread switch the check is left there, and the present still goes out.
TEST_F(HandlerThreads, AShadowBailOfAHandlerSwitchStillSendsTheHeldPresent) {
    static int presents;
    presents = 0;
    gpu_set_vblank_callback([] { ++presents; });
    PsxSessionHooks session{};
    session.netplay_active = [] { return 1; };
    psx_set_session_hooks(&session);
    PsxExecDiagHooks hooks{};
    // At the handler's RFE, still inside the exception: its vertical blank
    // holds a present, and a native overlay function is being shadowed.
    hooks.restore_event = [](int, uint32_t, uint32_t) {
        gpu_vblank_arm_deferred_present();
        overlay_loader_shadow_mark_for_test(0);
    };
    psx_set_exec_diag_hooks(&hooks);
    make_threads();
    install_vector(TP_KHANDLER);
    set_word(TP_WAKE_TCB, kTcb1);
    i_stat = 1u << 4;
    i_mask = 1u << 4;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    psx_irq_check_request();

    psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);
    const uint32_t bailed = g_psx_call_bail;
    psx_set_exec_diag_hooks(nullptr);
    psx_set_session_hooks(nullptr);
    overlay_loader_shadow_mark_for_test(-1);
    g_psx_call_bail = 0;
    gpu_set_vblank_callback(nullptr);
    gpu_vblank_clear_deferred_present();

    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
    EXPECT_EQ(bailed, 1u) << "the shadow refused the switch";
    EXPECT_EQ(psx_deferred_switch_is_pending(), 0);
    EXPECT_EQ(psx_get_in_exception(), 0);
    EXPECT_EQ(presents, 1);
}

// A handler that leaves the kernel's current-thread word pointing at an I/O
// register: the exit reads the new thread's status without a bus read, so a
// register whose read gives the in-use status (I_STAT holding bit 14) is no
// thread to switch to, and the interrupted code carries on.
TEST_F(HandlerThreads, AThreadWordNamingAnIoRegisterIsNoThreadToSwitchTo) {
    static std::vector<int> thread_events;
    thread_events.clear();
    PsxExecDiagHooks hooks{};
    // At the handler's RFE, still inside the exception.
    hooks.restore_event = [](int, uint32_t, uint32_t) {
        const uint32_t io = 0x1F801070u;
        std::memcpy(ram + kPcb, &io, 4);
    };
    hooks.thread_event = [](int kind, CPUState*, uint32_t, uint32_t, uint32_t) { thread_events.push_back(kind); };
    psx_set_exec_diag_hooks(&hooks);
    make_threads();
    install_vector(TP_HANDLER);
    i_stat = (1u << 4) | PSX_TCB_STATUS_IN_USE;  // the handler acknowledges line 4; bit 14 stays
    i_mask = 1u << 4;
    ctx.cop0[PSX_COP0_SR] = 0x401;
    psx_irq_check_request();
    g_psx_dispatch_depth = 1;  // inside translated code: a switch there would be deferred

    psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);
    psx_set_exec_diag_hooks(nullptr);
    const int pending = psx_deferred_switch_is_pending();
    g_psx_dispatch_depth = 0;

    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
    ASSERT_EQ(i_stat, static_cast<uint32_t>(PSX_TCB_STATUS_IN_USE)) << "what a bus read of the word gives";
    EXPECT_EQ(pending, 0);
    EXPECT_TRUE(thread_events.empty());
    EXPECT_EQ(ctx.pc, TP_MAIN_LOOP);
    EXPECT_EQ(psx_get_in_exception(), 0);
}

// A native kernel service that switches fibers inside an interrupt handler:
// the handler was entered before the emulation thread became a fiber, and
// the other thread's code returns to the exception sentinel, which asks for
// the handler's long jump on a fiber that does not own it.
struct FiberService {
    static inline PsxFiber thread_fiber = nullptr;
    static inline int calls = 0;
    static inline bool returned = false;
    static int hook(CPUState* ctx, uint32_t physical) {
        if (physical != (kServiceAt & 0x1FFFFFFFu)) return 0;
        ++calls;
        psx_write_word(0x1F801070u, 0);
        thread_fiber = psx_fiber_convert_thread();
        psx_fiber_change_thread(ctx, kTcb1);
        returned = true;
        return 1;
    }
};

class ForeignFiber : public HandlerThreads {
protected:
    // Runs on a fresh host thread, so the exception is entered before that
    // thread is a fiber whatever earlier tests did.
    void deliver_into_foreign_fiber() {
        psx_switch_set(PSX_SW_HLE_SCHEDULER, "0");
        make_threads();
        set_word(kTcb1 + PSX_TCB_RESUME_PC, TP_TO_SENTINEL);
        install_vector(kServiceAt);
        FiberService::calls = 0;
        FiberService::returned = false;
        FiberService::thread_fiber = nullptr;
        psx_set_bios_hle_hook(FiberService::hook);
        i_stat = 1;
        i_mask = 1;
        ctx.cop0[PSX_COP0_SR] = 0x401;
        ctx.gpr[PSX_REG_T0] = 0x1234;
        psx_check_interrupts_at(&ctx, TP_MAIN_LOOP);
    }
};

TEST_F(ForeignFiber, ParkedLongJumpIsTakenOnTheOwnerFiber) {
    PsxFiber before = reinterpret_cast<PsxFiber>(1), after = nullptr;
    int in_exception = -1;
    uint32_t current = 0;
    std::thread host([&] {
        before = psx_fiber_current();
        deliver_into_foreign_fiber();
        after = psx_fiber_current();
        in_exception = psx_get_in_exception();
        current = psx_sched_current_tcb(&ctx);
    });
    host.join();
    ASSERT_EQ(before, nullptr);
    EXPECT_EQ(FiberService::calls, 1);
    EXPECT_FALSE(FiberService::returned);  // left by the long jump, not by returning
    ASSERT_NE(FiberService::thread_fiber, nullptr);
    EXPECT_EQ(after, FiberService::thread_fiber);  // the check came back on the owner's stack
    EXPECT_EQ(in_exception, 0);
    EXPECT_EQ(psx_exception_nest_depth(), 0u);
    EXPECT_EQ(current, kTcb0);  // the owner's thread is current again
    EXPECT_EQ(ctx.gpr[PSX_REG_T0], 0x1234u);
    EXPECT_EQ(g_psx_dispatch_depth, 0u);
}

TEST_F(ForeignFiber, ResumingTheFiberThatParkedTheLongJumpStopsTheRun) {
    EXPECT_EXIT(
        {
            std::thread host([&] {
                deliver_into_foreign_fiber();
                ctx.gpr[PSX_REG_A0] = 3;  // ChangeThread back to the thread whose fiber parked it
                ctx.gpr[PSX_REG_A1] = kTcb1;
                psx_syscall(&ctx, 0);
            });
            host.join();
        },
        ::testing::ExitedWithCode(1), "exception long jump parked for another fiber was resumed on the parking fiber");
    EXPECT_EQ(read_file(dir_.path() / "psx_crash.txt"),
              "exception long jump parked for another fiber was resumed on the parking fiber\n");
}

// The player asks for the lobby while thread 1 runs on its own fiber: the
// run loop is left from the emulation thread's own stack, and thread 1's code
// goes no further than the check that saw the request.
struct LobbyRequest {
    static int hook(CPUState*, uint32_t physical) {
        if (physical == (TP_THREAD1 & 0x1FFFFFFFu)) psx_request_return_to_lobby();
        return 0;
    }
};

TEST_F(ForeignFiber, ReturnToLobbyFromAnotherFiberLeavesOnTheEmulationThreadsStack) {
    PsxFiber after = nullptr, main_fiber = nullptr;
    std::thread host([&] {
        psx_switch_set(PSX_SW_HLE_SCHEDULER, "0");
        make_threads();
        psx_set_bios_hle_hook(LobbyRequest::hook);
        psx_scheduler_run(&ctx);
        after = psx_fiber_current();
        main_fiber = psx_thread_fibers_main();
    });
    host.join();
    EXPECT_EQ(log(), (std::vector<uint32_t>{1}));  // thread 1 stopped at its entry check
    EXPECT_EQ(psx_return_to_lobby_requested(), 1u);
    EXPECT_EQ(g_sched_escape.reason, static_cast<uint32_t>(PSX_SCHED_LOBBY));
    EXPECT_EQ(g_in_scheduler_run, 0u);
    ASSERT_NE(main_fiber, nullptr);
    EXPECT_EQ(after, main_fiber);
}

}  // namespace
}  // namespace Tamarind::test

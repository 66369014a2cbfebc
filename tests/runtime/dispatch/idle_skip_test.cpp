// Idle skip: the detector's iterations, the skip's size and its limits, the
// memory-counter form, the switches, and a translated polling loop that waits
// for interrupts.
#include "guest_machine.h"

#include "runtime/core/switches.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dispatch/session_hooks.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLoopPc = 0x80012000u;
constexpr uint32_t kCounter = 0x80070000u;

// The one device: the next observable event is at event_at of its own time,
// which follows the counter only as the scheduler steps it.
struct EventAt {
    static inline uint64_t event_at = 0;
    static inline uint64_t now = 0;
    static void advance(uint32_t n) { now += n; }
    static uint32_t until(uint32_t) {
        uint64_t d = event_at > now ? event_at - now : 1u;
        return d > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<uint32_t>(d);
    }
    static uint32_t until_any() { return until(0); }
};

class IdleSkip : public GuestMachine {
protected:
    void reset_machine() override {
        GuestMachine::reset_machine();
        static const PsxDeviceEntry device = {"event", PSX_DEADLINE_TIMERS, EventAt::advance, nullptr,
                                              EventAt::until_any, EventAt::until, nullptr};
        EventAt::event_at = 1u << 30;
        EventAt::now = 0;
        psx_scheduler_set_devices(&device, 1);
        psx_devices_recompute_deadline();
        psx_idle_skip_configure(1, 0);
    }
    void TearDown() override {
        psx_scheduler_set_devices(nullptr, 0);
        GuestMachine::TearDown();
    }
    // One pass of a loop: its cycles, then the check's observation, with the
    // devices brought up to the counter first unless told otherwise.
    void pass(uint32_t cycles, uint32_t pc = kLoopPc, bool synced = true) {
        psx_advance_cycles(cycles);
        if (synced) psx_devices_mmio_sync();
        psx_idle_note_check(&ctx, pc);
    }
};

TEST_F(IdleSkip, FlagPollingLoopSkipsToTheNextEventAfterFourIdenticalIterations) {
    pass(0);  // starts watching
    pass(12); // takes the snapshot
    pass(12);
    pass(12);
    pass(12);
    EXPECT_EQ(g_idle_skip_count, 0u);
    EventAt::event_at = psx_cycle_count + 12 + 6000;
    pass(12);  // the fourth identical iteration: skip
    EXPECT_EQ(g_idle_skip_count, 1u);
    EXPECT_EQ(g_idle_skip_cycles, 500u * 12u);
    EXPECT_EQ(g_idle_skip_last_quantum, 12u);
    EXPECT_EQ(g_idle_skip_last_pc, kLoopPc);
    EXPECT_EQ(psx_cycle_count, EventAt::event_at);
    // Four more identical iterations before the next skip.
    EventAt::event_at = psx_cycle_count + 100000;
    for (int i = 0; i < 3; ++i) pass(12);
    EXPECT_EQ(g_idle_skip_count, 1u);
    pass(12);
    EXPECT_EQ(g_idle_skip_count, 2u);
}

// Under netplay or the determinism self-check the loop is never skipped,
// whatever the switch says: the peers' and the replayed runs' time must not
// depend on a host-side guess.
TEST_F(IdleSkip, NetplayAndTheSelfCheckNeverSkip) {
    struct ClearHooks {
        ~ClearHooks() { psx_set_session_hooks(nullptr); }
    } clear_hooks;
    PsxSessionHooks netplay{};
    netplay.netplay_active = [] { return 1; };
    PsxSessionHooks selfcheck{};
    selfcheck.selfcheck_enabled = [] { return 1; };
    for (const PsxSessionHooks* hooks : {&netplay, &selfcheck}) {
        SCOPED_TRACE(hooks == &netplay ? "netplay" : "self-check");
        reset_machine();
        psx_set_session_hooks(hooks);
        EXPECT_EQ(psx_idle_skip_setting(), 1);
        EXPECT_EQ(psx_idle_skip_is_enabled(), 0);
        EventAt::event_at = 1000000;
        for (int i = 0; i < 12; ++i) pass(12);
        EXPECT_EQ(g_idle_skip_count, 0u);
        psx_set_session_hooks(nullptr);
    }
    // The same loop without a session is skipped.
    reset_machine();
    EventAt::event_at = 1000000;
    for (int i = 0; i < 6; ++i) pass(12);
    EXPECT_EQ(g_idle_skip_count, 1u);
}

// The devices lag the counter between services and measure from their own
// time: the skip takes the lag off and stops at the event, not that far past.
TEST_F(IdleSkip, SkipAllowsForTheDevicesLag) {
    for (int i = 0; i < 5; ++i) pass(12);
    EventAt::event_at = psx_cycle_count + 6012;
    pass(12, kLoopPc, false);  // the counter is now 12 ahead of the devices
    EXPECT_EQ(g_idle_skip_count, 1u);
    EXPECT_EQ(g_idle_skip_cycles, 6000u);
    EXPECT_EQ(psx_cycle_count, EventAt::event_at);
}

TEST_F(IdleSkip, CountdownRegisterStopsTheSkipAtOne) {
    EventAt::event_at = 1000000;
    ctx.gpr[8] = 101;
    for (int i = 0; i < 6; ++i) {
        ctx.gpr[8] -= 1;  // 95 at the sixth visit
        pass(12);
    }
    EXPECT_EQ(g_idle_skip_count, 1u);
    EXPECT_EQ(ctx.gpr[8], 1u);
    EXPECT_EQ(g_idle_skip_cycles, 94u * 12u);
}

TEST_F(IdleSkip, LoopsThatAreNotIdleAreNeverSkipped) {
    struct Case {
        const char* what;
        void (*each)(CPUState*);
        uint32_t cycles;
    } cases[] = {
        {"I/O register touched", [](CPUState*) { g_mmio_access_count++; }, 12},
        {"two stores", [](CPUState*) { g_guest_store_count += 2; }, 12},
        {"two registers change", [](CPUState* c) { c->gpr[8]++, c->gpr[9]++; }, 12},
        {"register counts up", [](CPUState* c) { c->gpr[8]++; }, 12},
        {"hi changes", [](CPUState* c) { c->hi++; }, 12},
        {"iteration longer than 32768 cycles", [](CPUState*) {}, 40000},
    };
    for (const Case& c : cases) {
        reset_machine();
        EventAt::event_at = 1u << 30;
        for (int i = 0; i < 20; ++i) {
            c.each(&ctx);
            pass(c.cycles);
        }
        EXPECT_EQ(g_idle_skip_count, 0u) << c.what;
    }
}

TEST_F(IdleSkip, SkipsAreBoundedAndNeedRoomForAWholeIteration) {
    struct Case {
        const char* what;
        uint64_t distance;  // to the event, after the sixth pass
        uint64_t skipped;
    } cases[] = {
        {"event further than 1,200,000 cycles", 2000000, 0},
        {"event within one iteration", 12, 0},
        {"largest skip", 1200000, 1200000},
    };
    for (const Case& c : cases) {
        reset_machine();
        for (int i = 0; i < 5; ++i) pass(12);
        EventAt::event_at = psx_cycle_count + 12 + c.distance;
        pass(12);
        EXPECT_EQ(g_idle_skip_cycles, c.skipped) << c.what;
    }
}

TEST_F(IdleSkip, MemoryCounterLoopCountsItsWordDownThroughTheHostWriter) {
    psx_idle_skip_configure(1, 1);
    psx_idle_skip_set_host_writer(psx_host_write_word);
    psx_idle_skip_set_store_tracker(&g_psx_track_last_store, &g_guest_last_store_addr, &g_guest_last_store_val);
    const uint32_t sites[] = {kLoopPc};
    psx_idle_skip_set_store_counter_sites(sites, 1);
    EventAt::event_at = 1000000;
    uint32_t counter = 500;
    for (int i = 0; i < 6; ++i) {
        psx_write_word(kCounter, --counter);
        pass(20);
    }
    EXPECT_EQ(g_idle_skip_count, 1u);
    // The word went down as far as the skipped iterations would have taken it.
    EXPECT_EQ(psx_read_word(kCounter), 1u);
    EXPECT_EQ(g_idle_skip_cycles, (counter - 1u) * 20u);
    EXPECT_EQ(g_psx_track_last_store, 1u);

    // Without the extension the same loop is two changing things: no skip.
    reset_machine();
    counter = 500;
    for (int i = 0; i < 8; ++i) {
        psx_write_word(kCounter, --counter);
        pass(20);
    }
    EXPECT_EQ(g_idle_skip_count, 0u);
}

TEST_F(IdleSkip, SwitchWinsOverTheConfigurationAndAuditedModeWatchesOnlySites) {
    struct Case {
        const char* env;
        int config;
        int enabled;
    } cases[] = {{nullptr, 0, 0}, {nullptr, 1, 1}, {"1", 0, 1}, {"0", 1, 0}, {"yes", 1, 0}};
    for (const Case& c : cases) {
        psx_switch_set(PSX_SW_IDLE_SKIP, c.env);
        psx_idle_skip_configure(c.config, 0);
        EXPECT_EQ(psx_idle_skip_is_enabled(), c.enabled) << (c.env ? c.env : "unset") << " " << c.config;
    }
    // Unresolved, the switch alone decides at first use.
    psx_idle_skip_reset();
    psx_switch_set(PSX_SW_IDLE_SKIP, "1");
    EXPECT_EQ(psx_idle_skip_is_enabled(), 1);
    psx_switch_set(PSX_SW_IDLE_SKIP, nullptr);

    reset_machine();
    psx_idle_skip_set_audited_only(1);
    for (int i = 0; i < 10; ++i) pass(12);
    EXPECT_EQ(g_idle_skip_count, 0u);
    const uint32_t sites[] = {kLoopPc};
    psx_idle_skip_set_store_counter_sites(sites, 1);
    EventAt::event_at = psx_cycle_count + 5000;
    for (int i = 0; i < 6; ++i) pass(12);
    EXPECT_EQ(g_idle_skip_count, 1u);
}

TEST_F(IdleSkip, RestoreEmptiesTheDetector) {
    for (int i = 0; i < 5; ++i) pass(12);
    psx_idle_skip_reset_after_restore();
    pass(12);  // watching again from scratch
    EXPECT_EQ(g_idle_skip_count, 0u);
    for (int i = 0; i < 4; ++i) pass(12);
    EXPECT_EQ(g_idle_skip_count, 0u);
    EventAt::event_at = psx_cycle_count + 5000;
    pass(12);
    EXPECT_EQ(g_idle_skip_count, 1u);
}

// The guest waits for vertical blanks in a translated polling loop; with idle
// skip the waits pass in a few checks and the same interrupts arrive.
class IdlePolling : public GuestMachine {};

TEST_F(IdlePolling, TranslatedWaitForInterruptsIsSkippedAndKeepsItsInterrupts) {
    uint64_t checks[2] = {}, cycles[2] = {};
    for (int on = 0; on < 2; ++on) {
        reset_machine();
        install_vector(TP_HANDLER);
        psx_idle_skip_configure(on, 0);
        interrupt_write_mask_masked(1u, 0x7FFu, 32);  // vertical blank only
        ctx.cop0[PSX_COP0_SR] = 0x401;
        psx_devices_recompute_deadline();
        ctx.gpr[PSX_REG_A0] = 3;
        ctx.gpr[PSX_REG_RA] = 0;
        psx_dispatch(&ctx, TP_POLL);
        EXPECT_EQ(word(TP_HANDLER_COUNT), 3u) << on;
        checks[on] = psx_interrupt_at_calls();
        cycles[on] = psx_cycle_count;
        EXPECT_EQ(g_idle_skip_count > 0, on == 1);
    }
    EXPECT_LT(checks[1] * 100, checks[0]);
    // Each wait ends at the same vertical blank, within one iteration of the
    // loop (6 cycles).
    EXPECT_LT(cycles[1] > cycles[0] ? cycles[1] - cycles[0] : cycles[0] - cycles[1], 6u);
}

}  // namespace
}  // namespace Tamarind::test

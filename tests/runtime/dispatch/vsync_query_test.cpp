// The vertical-blank query shortcut: when it declines, what a served call
// leaves in registers and memory, the event horizon's limits, the site lists,
// and the one-instruction timing step.
#include "guest_machine.h"

#include <string>

#include "runtime/dispatch/vsync_query.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kFunc = 0x80030000u;
constexpr uint32_t kCounter = 0x80090010u, kGpustatPtr = 0x80090020u, kTimer1Ptr = 0x80090024u,
                   kTimer1Cache = 0x80090028u;
constexpr uint32_t kSp = 0x801FFF00u, kRa = 0x80040010u;

struct Drive {
    static inline int loading = 1;
    static inline uint32_t to_irq = PSX_NEVER_CYCLES;
    static int load_in_progress() { return loading; }
    static uint32_t cycles_to_irq(uint32_t) { return to_irq; }
};

// The only device: its next interrupt is `next` cycles away.
struct NextEvent {
    static inline uint32_t next = PSX_NEVER_CYCLES;
    static uint32_t to_irq(uint32_t) { return next; }
    static uint32_t to_event() { return next; }
};

class VsyncQuery : public GuestMachine {
protected:
    void reset_machine() override {
        GuestMachine::reset_machine();
        static const PsxDeviceEntry device = {"next", PSX_DEADLINE_TIMERS, nullptr, nullptr, NextEvent::to_event,
                                              NextEvent::to_irq, nullptr};
        NextEvent::next = PSX_NEVER_CYCLES;
        Drive::loading = 1;
        Drive::to_irq = PSX_NEVER_CYCLES;
        psx_scheduler_set_devices(&device, 1);
        psx_vsync_query_set_cdrom_for_test(Drive::load_in_progress, Drive::cycles_to_irq);
        set_word(kCounter, 1234);
        set_word(kGpustatPtr, 0x1F801814u);
        set_word(kTimer1Ptr, 0x1F801110u);
        set_word(kTimer1Cache, 77);
        ctx.gpr[PSX_REG_A0] = 0xFFFFFFFFu;
        ctx.gpr[PSX_REG_SP] = kSp;
        ctx.gpr[PSX_REG_RA] = kRa;
        ctx.gpr[16] = 0x1616;
        ctx.gpr[17] = 0x1717;
    }
    void TearDown() override {
        psx_scheduler_set_devices(nullptr, 0);
        GuestMachine::TearDown();
    }
    void configure() { psx_vsync_query_hle_configure(kFunc, kCounter, kGpustatPtr, kTimer1Ptr, kTimer1Cache); }
    static std::string stats() {
        char buffer[1024];
        psx_vsync_query_hle_stats_json(buffer, sizeof buffer);
        return buffer;
    }
    static bool has(const std::string& text, const std::string& member) {
        return text.find(member) != std::string::npos;
    }
};

TEST_F(VsyncQuery, DeclinesAndCountsWhy) {
    EXPECT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 0);
    EXPECT_TRUE(has(stats(), "\"calls\":0,")) << stats();

    configure();
    EXPECT_EQ(psx_vsync_query_hle_try(&ctx, kFunc + 4), 0);
    ctx.gpr[PSX_REG_A0] = 0;
    EXPECT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 0);
    EXPECT_TRUE(has(stats(), "\"calls\":1,\"handled\":0,\"fallback_mode\":1,")) << stats();

    ctx.gpr[PSX_REG_A0] = 0xFFFFFFFFu;
    psx_vsync_query_hle_set_enabled(0);
    EXPECT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 0);
    psx_vsync_query_hle_set_enabled(1);
    set_word(kGpustatPtr, 0x1F801810u);
    EXPECT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 0);
    EXPECT_TRUE(has(stats(), "\"fallback_mode\":2,\"fallback_diagnostic\":0,\"fallback_layout\":1,")) << stats();
    // Nothing of the guest changed.
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], kSp);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0u);
}

TEST_F(VsyncQuery, ServedCallLeavesTheRoutinesResults) {
    configure();
    const uint64_t before = psx_get_cycle_count();
    ASSERT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 1);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1234u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V1], 77u);
    EXPECT_EQ(ctx.gpr[16], 0x1616u);
    EXPECT_EQ(ctx.gpr[17], 0x1717u);
    EXPECT_EQ(ctx.gpr[PSX_REG_SP], kSp);
    EXPECT_EQ(ctx.gpr[PSX_REG_RA], kRa);
    EXPECT_EQ(word(kSp - 16), 0x1616u);
    EXPECT_EQ(word(kSp - 12), 0x1717u);
    EXPECT_EQ(word(kSp - 8), kRa);
    EXPECT_EQ(ctx.pc, kRa);
    EXPECT_GT(psx_get_cycle_count(), before + 20);  // every instruction's time was charged
    EXPECT_TRUE(has(stats(), "\"handled\":1,")) << stats();
}

TEST_F(VsyncQuery, GameDispatchOffersTheConfiguredRoutineFirst) {
    psx_vsync_query_hle_configure(TP_DOUBLE, kCounter, kGpustatPtr, kTimer1Ptr, kTimer1Cache);
    ctx.gpr[PSX_REG_RA] = 0;
    psx_dispatch(&ctx, TP_DOUBLE);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 1234u);  // served: not a0 * 2
    ctx.gpr[PSX_REG_A0] = 21;               // declined: the translated routine runs
    ctx.gpr[PSX_REG_RA] = 0;
    psx_dispatch(&ctx, TP_DOUBLE);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 42u);
}

TEST_F(VsyncQuery, EventHorizonSkipsOnlyDistancesItAccepts) {
    struct Case {
        const char* what;
        uint32_t next, drive;
        int loading;
        uint64_t skipped;
    } cases[] = {
        {"near event: the drive's distance instead", 64, 5000, 1, 5000},
        {"largest", 1200000, PSX_NEVER_CYCLES, 1, 1200000},
        {"too far", 1200001, PSX_NEVER_CYCLES, 1, 0},
        {"smallest", 65, PSX_NEVER_CYCLES, 1, 65},
        {"near event, drive has none", 10, PSX_NEVER_CYCLES, 1, 0},
        {"no load running", 5000, PSX_NEVER_CYCLES, 0, 0},
    };
    for (const Case& c : cases) {
        reset_machine();
        configure();
        psx_vsync_query_hle_add_event_horizon_site(kRa);
        NextEvent::next = c.next;
        Drive::to_irq = c.drive;
        Drive::loading = c.loading;
        interrupt_write_mask_masked(0x7FFu, 0x7FFu, 32);
        ASSERT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 1) << c.what;
        uint64_t hits = 0, cycles = 0;
        psx_vsync_query_hle_horizon_totals(&hits, &cycles);
        EXPECT_EQ(cycles, c.skipped) << c.what;
        EXPECT_EQ(hits, c.skipped ? 1u : 0u) << c.what;
    }
}

TEST_F(VsyncQuery, SitesDecideTheHorizon) {
    configure();
    NextEvent::next = 1000;
    interrupt_write_mask_masked(0x7FFu, 0x7FFu, 32);
    ASSERT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 1);  // no listed site: no horizon
    uint64_t hits = 0;
    psx_vsync_query_hle_horizon_totals(&hits, nullptr);
    EXPECT_EQ(hits, 0u);
    psx_vsync_query_hle_set_horizon_any(1);  // any site counts as primary
    ASSERT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 1);
    EXPECT_TRUE(has(stats(), "\"horizon_hits\":1,")) << stats();
    psx_vsync_query_hle_set_horizon_any(0);
    psx_vsync_query_hle_add_extra_event_horizon_site(kRa);
    ASSERT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 1);
    EXPECT_TRUE(has(stats(), "\"extra_horizon_hits\":1,")) << stats();
    psx_vsync_query_hle_set_extra_horizon_enabled(0);
    ASSERT_EQ(psx_vsync_query_hle_try(&ctx, kFunc), 1);
    EXPECT_TRUE(has(stats(), "\"extra_horizon_hits\":1,")) << stats();

    // Lists: 48 distinct sites, no 0, no duplicate.
    for (uint32_t i = 1; i <= 50; ++i) psx_vsync_query_hle_add_event_horizon_site(0x80050000u + 4 * i);
    psx_vsync_query_hle_add_event_horizon_site(0);
    psx_vsync_query_hle_add_event_horizon_site(0x80050004u);
    EXPECT_TRUE(has(stats(), "\"horizon_sites\":48,")) << stats();
    EXPECT_TRUE(has(stats(), "\"extra_horizon_sites\":1,")) << stats();
}

TEST_F(VsyncQuery, StepSpendsTheLoadDelayOfItsTargetRegister) {
    ctx.load_pending_reg = 3;
    ctx.load_pending_absorb = 5;
    ctx.load_absorb_index = 0;
    ctx.load_absorb[0] = 0;
    uint64_t t = psx_get_cycle_count();
    psx_cyc_step(&ctx, 0);
    EXPECT_EQ(psx_get_cycle_count(), t + 1);
    EXPECT_EQ(ctx.load_absorb[3], 5u);
    EXPECT_EQ(ctx.load_absorb_index, 3u);
    EXPECT_EQ(ctx.load_prev_reg, 3u);
    EXPECT_EQ(ctx.load_pending_reg, PSX_LOAD_NO_REG);
    for (int i = 0; i < 5; ++i) psx_cyc_step(&ctx, 1u << 4);
    EXPECT_EQ(psx_get_cycle_count(), t + 1);
    psx_cyc_step(&ctx, 1u << 4);
    EXPECT_EQ(psx_get_cycle_count(), t + 2);
    ctx.load_absorb[3] = 4;
    psx_cyc_step(&ctx, 1u << 3);
    EXPECT_EQ(ctx.load_absorb[3], 0u);
}

// With the index on the no-register counter and a load into r5 retiring,
// the step's formula leaves index 37, past the 33 counters: the next step
// spends the no-register counter, not a byte of the fields after them.
TEST_F(VsyncQuery, TheStepKeepsAnIndexPastTheCountersOnTheCounters) {
    ctx.load_absorb_index = PSX_LOAD_NO_REG;
    ctx.load_absorb[PSX_LOAD_NO_REG] = 0;
    ctx.load_pending_reg = 5;
    ctx.load_pending_absorb = 2;
    psx_cyc_step(&ctx, 0);
    ASSERT_EQ(ctx.load_absorb_index, PSX_LOAD_NO_REG | 5u);
    ctx.load_absorb[PSX_LOAD_NO_REG] = 2;
    const uint64_t t = psx_get_cycle_count();
    psx_cyc_step(&ctx, 0);
    EXPECT_EQ(psx_get_cycle_count(), t) << "an absorb cycle of the no-register counter was spent";
}

}  // namespace
}  // namespace Tamarind::test

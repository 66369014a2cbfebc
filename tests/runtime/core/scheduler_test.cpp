#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "psx_cycle_charge.h"
#include "psx_cycles.h"
#include "runtime/dispatch/restore_resync.h"
#include "runtime/dispatch/store_bookkeeping.h"

namespace {

using Tamarind::test::MachineCoreTest;

constexpr uint32_t kNever = 0xFFFFFFFF;
constexpr uint64_t kNone = ~uint64_t{0};

// Recording device doubles. Each source has an absolute event cycle in device
// time; the doubles track device time from the advance calls they receive.
struct FakeDevices {
    uint64_t pos = 0;
    uint64_t event[6] = {kNone, kNone, kNone, kNone, kNone, kNone};  // by deadline source
    uint32_t fixed[6] = {0, 0, 0, 0, 0, 0};  // nonzero: report this distance instead
    std::vector<std::pair<uint64_t, uint32_t>> edges;  // (psx_cycle_count, step) crossing event[1]
    std::vector<std::string> calls;
    bool log_calls = false;
    int scheduled_runs = 0;
    std::vector<uint32_t> steps;
    int charge_in_advance = 0;  // cycles a device callback charges on every step

    uint32_t distance(int s) const {
        if (fixed[s]) return fixed[s] == 1 ? 0 : fixed[s];
        if (event[s] == kNone || event[s] < pos) return kNever;
        return (uint32_t)(event[s] - pos);
    }
};

FakeDevices* g_fake = nullptr;

void note(const char* name) {
    if (g_fake->log_calls) g_fake->calls.push_back(name);
}
void f_sio(uint32_t) { note("sio"); }
void f_cdrom(uint32_t) { note("cdrom"); }
void f_dma(uint32_t) { note("dma"); }
void f_timers(uint32_t k) {
    note("timers");
    FakeDevices& f = *g_fake;
    f.steps.push_back(k);
    if (f.event[1] != kNone && f.pos < f.event[1] && f.pos + k >= f.event[1]) f.edges.emplace_back(psx_cycle_count, k);
    f.pos += k;
    if (f.charge_in_advance) psx_cpu_charge((uint32_t)f.charge_in_advance);
}
void f_irq_advance(uint32_t) { note("interrupts"); }
void f_spu_service(void) { note("spu"); }
void f_scheduled(void) { g_fake->scheduled_runs++; }
uint32_t f_vblank(void) { return g_fake->distance(0); }
uint32_t f_timers_irq(uint32_t) { return g_fake->distance(1); }
uint32_t f_cdrom_irq(uint32_t) { return g_fake->distance(2); }
uint32_t f_dma_event(void) { return g_fake->distance(3); }
uint32_t f_sio_irq(uint32_t) { return g_fake->distance(4); }
uint32_t f_spu_next(void) { return g_fake->distance(5); }
uint32_t f_dma_irq(uint32_t) { return kNever; }
uint32_t f_vblank_irq(uint32_t mask) { return (mask & 1u) ? f_vblank() : kNever; }
uint32_t f_vblank_seen(uint32_t) { return f_vblank(); }
void f_spu_step(uint32_t) { f_spu_service(); }
uint32_t f_spu_seen(uint32_t mask) { return (mask & (1u << 9)) ? f_spu_next() : kNever; }
uint32_t f_timers_event(void) { return f_timers_irq(kNever); }
uint32_t f_cdrom_event(void) { return f_cdrom_irq(kNever); }
uint32_t f_sio_event(void) { return f_sio_irq(kNever); }

// The machine's table shape: stepping order, deadline sources and masks.
const PsxDeviceEntry kFakeOps[] = {
    {"sio", PSX_DEADLINE_SIO, f_sio, nullptr, f_sio_event, f_sio_irq, nullptr},
    {"cdrom", PSX_DEADLINE_CDROM, f_cdrom, nullptr, f_cdrom_event, f_cdrom_irq, nullptr},
    {"dma", PSX_DEADLINE_DMA, f_dma, nullptr, f_dma_event, f_dma_irq, f_dma_irq},
    {"timers", PSX_DEADLINE_TIMERS, f_timers, nullptr, f_timers_event, f_timers_irq, nullptr},
    {"vblank", PSX_DEADLINE_VBLANK, f_irq_advance, f_scheduled, f_vblank, f_vblank_irq, f_vblank_seen},
    {"spu", PSX_DEADLINE_SPU_SAMPLE, f_spu_step, nullptr, f_spu_next, nullptr, f_spu_seen},
};

class SchedulerTest : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        g_fake = &fake;
        psx_scheduler_set_devices(kFakeOps, 6);
    }
    void TearDown() override {
        psx_scheduler_set_devices(nullptr, 0);
        g_fake = nullptr;
        MachineCoreTest::TearDown();
    }
    FakeDevices fake;
};

TEST_F(SchedulerTest, EventAtCycleNIsSteppedExactlyAtN) {
    fake.event[1] = 100;
    for (int i = 0; i < 14; ++i) {  // 98 cycles in blocks of 7
        psx_cpu_charge(7);
        EXPECT_TRUE(fake.edges.empty()) << "early at " << psx_cycle_count;
    }
    EXPECT_EQ(psx_next_service_cycle, 100u);
    EXPECT_EQ(psx_devices_deadline_source(), (uint32_t)PSX_DEADLINE_TIMERS);
    psx_cpu_charge(7);  // carries the counter to 105
    ASSERT_EQ(fake.edges.size(), 1u);
    EXPECT_EQ(fake.edges[0].first, 100u);  // the counter stood exactly at N
    EXPECT_EQ(fake.edges[0].second, 1u);   // in a one-cycle step
    EXPECT_EQ(psx_cycle_count, 105u);
    EXPECT_EQ(fake.pos, 105u);
}

TEST_F(SchedulerTest, DevicesAreSteppedInTheirFixedOrder) {
    fake.log_calls = true;
    psx_cycle_count = 10;
    psx_devices_service_to_now();
    const std::vector<std::string> order = {"sio", "cdrom", "dma", "timers", "interrupts", "spu"};
    EXPECT_EQ(fake.calls, order);
}

TEST_F(SchedulerTest, DeadlineIsCappedWhenNothingIsScheduled) {
    psx_cycle_count = 1000;
    EXPECT_EQ(psx_devices_recompute_deadline(), 1000u + 16384u);
    EXPECT_EQ(psx_devices_deadline_source(), (uint32_t)PSX_DEADLINE_CAPPED);
}

TEST_F(SchedulerTest, DeadlineSourcesAndTies) {
    struct Case {
        uint32_t d[6];
        uint64_t deadline;
        uint32_t source;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, 16384, PSX_DEADLINE_CAPPED},
        {{1, 0, 0, 0, 0, 0}, 1, PSX_DEADLINE_VBLANK},  // a reported 0 becomes 1
        {{500, 300, 0, 300, 0, 0}, 300, PSX_DEADLINE_TIMERS},
        {{0, 0, 0, 0, 40, 40}, 40, PSX_DEADLINE_SIO},
        {{0, 0, 0, 0, 0, 16385}, 16384, PSX_DEADLINE_CAPPED},
        {{0, 0, 0, 0, 0, 16384}, 16384, PSX_DEADLINE_SPU_SAMPLE},
        {{0, 0, 77, 0, 0, 0}, 77, PSX_DEADLINE_CDROM},
        {{0, 0, 0, 9, 0, 0}, 9, PSX_DEADLINE_DMA},
    };
    for (const auto& c : cases) {
        for (int s = 0; s < 6; ++s) fake.fixed[s] = c.d[s] ? c.d[s] : kNever;
        EXPECT_EQ(psx_devices_recompute_deadline(), c.deadline);
        EXPECT_EQ(psx_devices_deadline_source(), c.source);
    }
}

TEST_F(SchedulerTest, CycleSampleCanBringTheDeadlineCloser) {
    psx_cycle_sample_period = 1000;
    psx_next_cycle_sample = 600;
    psx_cycle_count = 100;
    EXPECT_EQ(psx_devices_recompute_deadline(), 600u);
    EXPECT_EQ(psx_devices_deadline_source(), (uint32_t)PSX_DEADLINE_CYCLE_SAMPLE);
}

std::vector<std::pair<uint64_t, uint32_t>> g_samples;
void sample_hook(uint64_t now, uint32_t periods, uint64_t due) {
    g_samples.emplace_back(now, periods);
    EXPECT_LE(due, now);
}

TEST_F(SchedulerTest, CycleSampleHookIsArmedThenCalledWithElapsedPeriods) {
    g_samples.clear();
    psx_cycle_sample_hook = sample_hook;
    psx_cycle_sample_period = 100;
    psx_cycle_count = 50;
    psx_devices_service_to_now();  // arms at 150 without calling
    EXPECT_EQ(psx_next_cycle_sample, 150u);
    EXPECT_TRUE(g_samples.empty());
    psx_cycle_count = 420;
    psx_devices_service_to_now();
    ASSERT_EQ(g_samples.size(), 1u);
    EXPECT_EQ(g_samples[0].second, 3u);  // 150, 250, 350 passed
    EXPECT_EQ(psx_next_cycle_sample, 450u);
}

TEST_F(SchedulerTest, ServiceWhenAlreadySyncedStepsNothing) {
    psx_cycle_count = 300;
    psx_devices_service_to_now_cause(PSX_SERVICE_DMA);
    size_t steps = fake.steps.size();
    psx_devices_service_to_now_cause(PSX_SERVICE_DMA);
    EXPECT_EQ(fake.steps.size(), steps);
    EXPECT_EQ(psx_hr_service_requests[PSX_SERVICE_DMA], 2u);
    psx_devices_mmio_sync();  // synced: only recomputes the deadline
    EXPECT_EQ(fake.steps.size(), steps);
    EXPECT_EQ(psx_hr_service_requests[PSX_SERVICE_MMIO], 0u);
}

TEST_F(SchedulerTest, CauseFoldingAndGpuHold) {
    psx_devices_service_to_now_cause(7);
    EXPECT_EQ(psx_hr_service_requests[PSX_SERVICE_CHARGE], 1u);
    psx_hr_gpu_hold_depth = 1;
    psx_devices_service_to_now_cause(PSX_SERVICE_MMIO);
    EXPECT_EQ(psx_hr_service_requests[PSX_SERVICE_DMA], 1u);
    EXPECT_EQ(psx_hr_gpu_hold_implicit_services, 1u);
    EXPECT_EQ(psx_device_service_calls, 2u);
    EXPECT_EQ(psx_hr_service_deadlines[PSX_DEADLINE_EARLY] + psx_hr_service_deadlines[PSX_DEADLINE_NONE_YET], 2u);
}

// A cause below 0 names no counter: it is counted as a charge, as one above
// 3 is, and the counters around the request counters keep their values.
TEST_F(SchedulerTest, ANegativeCauseCountsAsACharge) {
    const uint64_t deadlines_before = psx_hr_service_deadlines[9];
    psx_devices_service_to_now_cause(-1);
    EXPECT_EQ(psx_hr_service_requests[PSX_SERVICE_CHARGE], 1u);
    EXPECT_EQ(psx_hr_service_requests[PSX_SERVICE_DMA] + psx_hr_service_requests[PSX_SERVICE_MMIO] +
                  psx_hr_service_requests[3],
              0u);
    EXPECT_EQ(psx_device_service_calls, 1u);
    EXPECT_EQ(psx_hr_service_deadlines[9], deadlines_before + 1u);
}

TEST_F(SchedulerTest, ChargesFromDeviceCallbacksDoNotRecurse) {
    fake.charge_in_advance = 3;
    psx_cycle_count = 50;
    psx_devices_service_to_now();
    EXPECT_EQ(psx_in_device_service, 0u);
    EXPECT_EQ(psx_device_service_calls, 1u);
    EXPECT_EQ(fake.steps.size(), 1u);
    EXPECT_EQ(psx_cycle_count, 53u);  // absorbed beyond the stepped interval
}

TEST_F(SchedulerTest, CounterBelowSyncedCycleStepsNothing) {
    psx_cycle_count = 1000;
    psx_devices_service_to_now();
    size_t steps = fake.steps.size();
    psx_cycle_count = 400;  // an earlier recorded time
    psx_devices_service_to_now();
    psx_cycle_count = 1000;
    psx_devices_service_to_now();
    EXPECT_EQ(fake.steps.size(), steps);
    psx_cycle_count = 1010;
    psx_devices_service_to_now();
    EXPECT_EQ(fake.pos, 1010u);
}

TEST_F(SchedulerTest, ConservativeSteppingGoesOneCycleAtATime) {
    g_event_step_conservative = 1;
    psx_cpu_charge(5);
    EXPECT_EQ(fake.steps, (std::vector<uint32_t>{1, 1, 1, 1, 1}));
    EXPECT_EQ(fake.scheduled_runs, 6);
    EXPECT_EQ(psx_next_service_cycle, 0u);
    EXPECT_EQ(psx_cycle_count, 5u);
}

// A device callback that charges while conservative stepping walks the
// devices must not start a second walk (or a service) underneath it: the
// charge only moves the counter, and the walk ends at the counter.
TEST_F(SchedulerTest, ChargesFromDeviceCallbacksDuringConservativeSteppingDoNotRecurse) {
    g_event_step_conservative = 1;
    fake.charge_in_advance = 2;
    psx_cpu_charge(5);
    fake.charge_in_advance = 0;
    g_event_step_conservative = 0;
    EXPECT_EQ(fake.steps, (std::vector<uint32_t>{1, 1, 1, 1, 1}));
    EXPECT_EQ(psx_cycle_count, 15u);
    EXPECT_EQ(psx_devices_synced_cycle(), 15u);
    EXPECT_EQ(psx_device_service_calls, 0u);
    EXPECT_EQ(psx_in_device_service, 0u);
}

TEST_F(SchedulerTest, FrozenTimeOnlyPushesTheDeadline) {
    g_psx_guest_time_frozen = 1;
    psx_cycle_count = 20000;
    psx_devices_service_to_now();
    EXPECT_EQ(psx_next_service_cycle, 20000u + 16384u);
    EXPECT_TRUE(fake.steps.empty());
    EXPECT_EQ(psx_device_service_calls, 0u);
    psx_cpu_charge(16384);
    EXPECT_EQ(psx_next_service_cycle, 36384u + 16384u);
    EXPECT_TRUE(fake.steps.empty());
}

TEST_F(SchedulerTest, IdleQueriesUseTheGuestMask) {
    fake.fixed[0] = 500;  // vblank
    fake.fixed[1] = 800;  // timers
    fake.fixed[5] = 200;  // sample events
    i_mask = 0;
    EXPECT_EQ(psx_idle_cycles_to_next_observable_event(), 500u);
    EXPECT_EQ(cycles_to_next_event(), 800u);  // vblank left out while masked
    i_mask = (1u << 9) | 1u;
    EXPECT_EQ(psx_idle_cycles_to_next_observable_event(), 200u);
    EXPECT_EQ(cycles_to_next_event(), 500u);
    for (auto& d : fake.fixed) d = kNever;
    EXPECT_EQ(cycles_to_next_event(), kNever);
    fake.fixed[0] = 1;  // due now
    EXPECT_EQ(psx_idle_cycles_to_next_observable_event(), 1u);
}

TEST_F(SchedulerTest, CycleReplayOnlyUnderLoadStoreReplay) {
    psx_cycle_count = 777;
    EXPECT_EQ(psx_cycle_replay_begin(5), 0);
    EXPECT_EQ(psx_cycle_count, 777u);
    g_ls_replay_active = 1;
    psx_watch_refresh_for_test();
    EXPECT_EQ(psx_cycle_replay_begin(5), 1);
    EXPECT_EQ(psx_cycle_replay_begin(6), 0);
    psx_cpu_charge(10);  // replay: counts only while a cycle replay runs
    EXPECT_EQ(psx_cycle_replay_end(), 15u);
    EXPECT_EQ(psx_cycle_count, 777u);
    psx_cpu_charge(10);  // no cycle replay now: dropped
    EXPECT_EQ(psx_cycle_count, 777u);
    EXPECT_TRUE(fake.steps.empty());
    g_ls_replay_active = 0;
    psx_watch_refresh_for_test();
}

TEST_F(SchedulerTest, MmioSyncFlushesHeldBackCycles) {
    psx_cycle_count = 10;
    psx_devices_service_to_now();
    g_psx_cyc_batch = 30;
    g_psx_cyc_batch_limit = 64;
    uint32_t local = 5;
    g_psx_cyc_local_acc = &local;
    EXPECT_EQ(psx_get_cycle_count(), 45u);
    psx_devices_mmio_sync();
    EXPECT_EQ(psx_cycle_count, 45u);
    EXPECT_EQ(local, 0u);
    EXPECT_EQ(g_psx_cyc_local_acc, &local);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    EXPECT_EQ(fake.pos, 45u);
    g_psx_cyc_local_acc = nullptr;
}

TEST_F(SchedulerTest, ResyncAfterRestoreResetsTimingUnlessRestored) {
    CPUState ctx{};
    ctx.load_absorb[3] = 9;
    ctx.load_pending_reg = 4;
    psx_cycle_count = 123456;
    g_psx_cyc_batch = 9;
    g_psx_cyc_bb_defer = 2;
    psx_cycles_resync_after_restore(&ctx);
    EXPECT_EQ(psx_cycle_count, 123456u);
    EXPECT_EQ(psx_next_service_cycle, 0u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    EXPECT_EQ(g_psx_cyc_bb_defer, 0);
    EXPECT_EQ(ctx.muldiv_ready_cycle, 123456u);
    EXPECT_EQ(ctx.gte_ready_cycle, 123456u);
    EXPECT_EQ(ctx.load_absorb[3], 0);
    EXPECT_EQ(ctx.load_pending_reg, PSX_LOAD_NO_REG);
    EXPECT_EQ(ctx.load_prev_reg, PSX_LOAD_NO_REG);
    psx_cpu_charge(1);  // deadline 0: services without stepping the old time again
    EXPECT_EQ(fake.pos, 1u);
}

}  // namespace

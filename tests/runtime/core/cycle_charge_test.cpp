#include <cstdint>
#include <iterator>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "psx_cycle_charge.h"

namespace {

using Tamarind::test::MachineCoreTest;

class CycleChargeTest : public MachineCoreTest {
protected:
    // Counter at `now`, devices synced there, deadline `deadline`.
    void at(uint64_t now, uint64_t deadline) {
        psx_cycle_count = now;
        psx_devices_service_to_now();
        psx_next_service_cycle = deadline;
        services_before = psx_device_service_calls;
    }
    uint64_t services() const { return psx_device_service_calls - services_before; }
    uint64_t services_before = 0;
};

TEST_F(CycleChargeTest, BlockChargeServicesWhenTheDeadlineIsReached) {
    at(100, 104);
    psx_cpu_charge(3);
    EXPECT_EQ(psx_cycle_count, 103u);
    EXPECT_EQ(services(), 0u);
    at(100, 104);
    psx_cpu_charge(5);
    EXPECT_EQ(psx_cycle_count, 105u);
    EXPECT_EQ(services(), 1u);
}

TEST_F(CycleChargeTest, BlockChargeTakesInTheBatch) {
    at(1000, 100000);
    g_psx_cyc_batch = 7;
    g_psx_cyc_batch_limit = 64;
    psx_cpu_charge(5);
    EXPECT_EQ(psx_cycle_count, 1012u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    EXPECT_EQ(g_psx_cyc_batch_limit, 0u);
}

TEST_F(CycleChargeTest, ScaledChargeCarriesTheFraction) {
    at(0, 100000);
    g_psx_gcs_recip_q16 = 0x8000;  // scale 2
    g_psx_cyc_batch = 4;
    psx_cpu_charge(1);
    EXPECT_EQ(psx_cycle_count, 0u);
    EXPECT_EQ(g_psx_gcs_frac, 0x8000u);
    EXPECT_EQ(g_psx_cyc_batch, 4u);  // untouched when nothing is charged
    psx_cpu_charge(1);
    EXPECT_EQ(psx_cycle_count, 5u);  // 1 scaled cycle plus the batch
    EXPECT_EQ(g_psx_gcs_frac, 0u);
}

TEST_F(CycleChargeTest, OverflowingBatchIsAddedFirst) {
    at(0, 0xFFFFFFF0ull);
    g_psx_cyc_batch = 0xFFFFFFF0u;
    psx_cpu_charge(0x20);
    // The batch alone reached the deadline; the service moved it on, so the
    // 0x20 that follows services nothing more.
    EXPECT_EQ(services(), 1u);
    EXPECT_EQ(psx_cycle_count, 0xFFFFFFF0ull + 0x20);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
}

TEST_F(CycleChargeTest, DuringServiceChargesOnlyAdd) {
    at(10, 5);
    g_psx_cyc_batch = 4;
    psx_in_device_service = 1;
    psx_cyc_charge(3);
    EXPECT_EQ(psx_cycle_count, 13u);
    EXPECT_EQ(g_psx_cyc_batch, 4u);
    psx_cpu_charge(2);
    EXPECT_EQ(psx_cycle_count, 19u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    EXPECT_EQ(services(), 0u);
    psx_in_device_service = 0;
}

TEST_F(CycleChargeTest, SlowPathGetsBatchAndCharge) {
    at(0, 1000000);
    g_event_step_conservative = 1;
    g_psx_cyc_batch = 3;
    psx_cpu_charge(4);
    EXPECT_EQ(psx_cycle_count, 7u);
    EXPECT_EQ(psx_next_service_cycle, 0u);  // conservative stepping leaves it at 0
    g_event_step_conservative = 0;
}

TEST_F(CycleChargeTest, DeferEndByDepth) {
    struct Case {
        int32_t depth;
        int32_t depth_after;
        bool flushed;
    } cases[] = {{2, 1, false}, {1, 0, true}, {0, 0, true}, {-1, -1, false}};
    for (const Case& c : cases) {
        at(0, 100000);
        g_psx_cyc_batch = 6;
        g_psx_cyc_bb_defer = c.depth;
        psx_cyc_bb_defer_end();
        EXPECT_EQ(g_psx_cyc_bb_defer, c.depth_after) << c.depth;
        EXPECT_EQ(psx_cycle_count, c.flushed ? 6u : 0u) << c.depth;
        EXPECT_EQ(g_psx_cyc_batch, c.flushed ? 0u : 6u) << c.depth;
    }
}

TEST_F(CycleChargeTest, InsideAFunctionTheBatchingChargeOnlyBatches) {
    at(50, 40);  // already past the deadline
    g_psx_cyc_bb_defer = 1;
    psx_cyc_charge(10);
    EXPECT_EQ(psx_cycle_count, 50u);
    EXPECT_EQ(g_psx_cyc_batch, 10u);
    EXPECT_EQ(services(), 0u);
    psx_cpu_charge(1);
    EXPECT_EQ(psx_cycle_count, 61u);
    EXPECT_EQ(services(), 1u);
}

TEST_F(CycleChargeTest, BatchingUpToTheGap) {
    at(0, 10);
    psx_cyc_charge(3);
    EXPECT_EQ(g_psx_cyc_batch, 3u);
    EXPECT_EQ(g_psx_cyc_batch_limit, 10u);
    psx_cyc_charge(6);
    EXPECT_EQ(g_psx_cyc_batch, 9u);
    EXPECT_EQ(psx_cycle_count, 0u);
    psx_cyc_charge(1);
    EXPECT_EQ(psx_cycle_count, 10u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    EXPECT_EQ(g_psx_cyc_batch_limit, 0u);
    EXPECT_EQ(services(), 1u);
}

TEST_F(CycleChargeTest, WideGapHoldsUpToTheLimitOf64) {
    at(0, 100);
    psx_cyc_charge(80);
    EXPECT_EQ(g_psx_cyc_batch, 80u);
    EXPECT_EQ(g_psx_cyc_batch_limit, 64u);
    psx_cyc_charge(1);
    EXPECT_EQ(psx_cycle_count, 81u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
}

TEST_F(CycleChargeTest, ScaledBatchingAddsLargeChargesAtOnce) {
    at(0, 100);
    g_psx_gcs_recip_q16 = 0x10001;  // just above 1.0: 80 stays 80
    g_psx_gcs_batch = 1;
    psx_cyc_charge(80);
    EXPECT_EQ(psx_cycle_count, 80u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    psx_cyc_charge(5);
    EXPECT_EQ(g_psx_cyc_batch, 5u);
    EXPECT_EQ(g_psx_cyc_batch_limit, 20u);
}

TEST_F(CycleChargeTest, PastTheDeadlineTheBatchingChargeServicesAtOnce) {
    at(200, 150);
    psx_cyc_charge(2);
    EXPECT_EQ(psx_cycle_count, 202u);
    EXPECT_EQ(g_psx_cyc_batch, 0u);
    EXPECT_EQ(services(), 1u);
}

TEST_F(CycleChargeTest, FlushAddsEverythingHeldBack) {
    at(0, 100000);
    uint32_t local = 11;
    g_psx_cyc_local_acc = &local;
    g_psx_cyc_batch = 4;
    EXPECT_EQ(psx_get_cycle_count(), 15u);
    psx_cyc_batch_flush();
    EXPECT_EQ(psx_cycle_count, 15u);
    EXPECT_EQ(local, 0u);
    EXPECT_EQ(g_psx_cyc_local_acc, &local);
    psx_cyc_charge(7);  // published accumulator takes unscaled charges
    EXPECT_EQ(local, 7u);
    local = 0x0FFFFFFE;
    psx_cyc_charge(5);  // beyond 0x0FFFFFFF: the old amount is charged first
    EXPECT_EQ(local, 5u);
    EXPECT_EQ(psx_cycle_count, 15u + 0x0FFFFFFEu);
    g_psx_cyc_local_acc = nullptr;
}

TEST_F(CycleChargeTest, AdvanceCyclesIsUnscaled) {
    at(0, 100000);
    g_psx_gcs_recip_q16 = 0x8000;
    g_psx_cyc_batch = 2;
    psx_advance_cycles(10);
    EXPECT_EQ(psx_cycle_count, 12u);
    psx_advance_cycles(0);
    EXPECT_EQ(psx_cycle_count, 12u);
}

// n one-cycle steps charged at once leave what n single charges leave, from
// every kind of state: empty and held batches near and far from their limit,
// deadlines before, at and past the steps, inside a function, scaled, on the
// slow path, in device service and with a local accumulator published.
TEST_F(CycleChargeTest, StepsAtOnceLeaveWhatSingleStepsLeave) {
    struct State {
        uint64_t now, deadline;
        uint32_t batch, limit;
        int32_t defer;
        uint32_t scale;
        int conservative, in_service;
        bool local;
    };
    const State states[] = {
        {1000, 100000, 0, 0, 0, PSX_GCS_UNITY, 0, 0, false},  // far deadline: limit 64
        {1000, 1004, 0, 0, 0, PSX_GCS_UNITY, 0, 0, false},    // gap 4
        {1000, 1003, 0, 0, 0, PSX_GCS_UNITY, 0, 0, false},    // gap 3
        {1000, 1002, 0, 0, 0, PSX_GCS_UNITY, 0, 0, false},    // gap 2
        {1000, 1001, 0, 0, 0, PSX_GCS_UNITY, 0, 0, false},    // gap 1
        {1000, 1000, 0, 0, 0, PSX_GCS_UNITY, 0, 0, false},    // at the deadline
        {1000, 900, 0, 0, 0, PSX_GCS_UNITY, 0, 0, false},     // past it
        {1000, 100000, 5, 64, 0, PSX_GCS_UNITY, 0, 0, false}, // held, room left
        {1000, 100000, 61, 64, 0, PSX_GCS_UNITY, 0, 0, false},
        {1000, 100000, 62, 64, 0, PSX_GCS_UNITY, 0, 0, false},
        {1000, 1010, 7, 10, 0, PSX_GCS_UNITY, 0, 0, false},
        {1000, 100000, 0xFFFFFFFEu, 64, 0, PSX_GCS_UNITY, 0, 0, false},  // would carry
        {1000, 900, 0, 0, 1, PSX_GCS_UNITY, 0, 0, false},     // inside a function
        {1000, 900, 9, 10, 2, PSX_GCS_UNITY, 0, 0, false},
        {1000, 100000, 0xFFFFFFFFu, 64, 1, PSX_GCS_UNITY, 0, 0, false},
        {1000, 100000, 0, 0, 0, 0x8000, 0, 0, false},         // scaled
        {1000, 100000, 3, 64, 0, 0x18000, 0, 0, false},
        {1000, 100000, 3, 64, 0, PSX_GCS_UNITY, 1, 0, false}, // slow path
        {1000, 900, 3, 64, 0, PSX_GCS_UNITY, 0, 1, false},    // in device service
        {1000, 100000, 0, 0, 0, PSX_GCS_UNITY, 0, 0, true},   // local accumulator
    };
    struct After {
        uint64_t count, deadline, services;
        uint32_t batch, limit, frac, local;
        bool operator==(const After&) const = default;
    };
    uint32_t local = 0;
    auto run = [&](const State& s, uint32_t n, bool at_once) {
        at(s.now, s.deadline);
        g_psx_cyc_batch = s.batch;
        g_psx_cyc_batch_limit = s.limit;
        g_psx_cyc_bb_defer = s.defer;
        g_psx_gcs_recip_q16 = s.scale;
        g_psx_gcs_frac = 0x4000;
        g_psx_gcs_batch = 1;
        g_event_step_conservative = s.conservative;
        psx_in_device_service = s.in_service;
        local = 0x0FFFFFFEu;
        g_psx_cyc_local_acc = s.local ? &local : nullptr;
        if (at_once) {
            psx_cyc_charge_steps(n);
        } else {
            for (uint32_t k = 0; k < n; ++k) psx_cyc_charge(1);
        }
        const After a{psx_cycle_count, psx_next_service_cycle, services(), g_psx_cyc_batch,
                      g_psx_cyc_batch_limit, g_psx_gcs_frac, local};
        g_psx_cyc_local_acc = nullptr;
        g_event_step_conservative = 0;
        psx_in_device_service = 0;
        g_psx_cyc_bb_defer = 0;
        g_psx_gcs_recip_q16 = PSX_GCS_UNITY;
        g_psx_gcs_batch = 0;
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        return a;
    };
    int batched = 0;
    for (size_t i = 0; i < std::size(states); ++i) {
        for (uint32_t n = 0; n <= 4; ++n) {
            const After single = run(states[i], n, false);
            const After once = run(states[i], n, true);
            EXPECT_TRUE(once == single) << "state " << i << ", " << n << " steps: count " << once.count << " vs "
                                        << single.count << ", batch " << once.batch << " vs " << single.batch
                                        << ", limit " << once.limit << " vs " << single.limit;
            batched += n > 0 && single.services == 0 && single.batch == states[i].batch + n;
        }
    }
    EXPECT_GT(batched, 20) << "the cases reach the batching road";
}

}  // namespace

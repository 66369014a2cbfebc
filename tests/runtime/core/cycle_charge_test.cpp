#include <cstdint>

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

}  // namespace

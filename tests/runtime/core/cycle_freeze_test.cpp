#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "psx_cycle_charge.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/cycle_scale.h"

namespace {

std::vector<uint32_t> g_steps;
int g_overruns = 0;

void install_recording_devices() {
    auto table = Tamarind::test::machine_devices();
    Tamarind::test::device_named(table, "timers").advance = [](uint32_t n) { g_steps.push_back(n); };
    Tamarind::test::install_devices(table);
}

class CycleFreeze : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        psx_guest_cycle_scale_reset();
        g_steps.clear();
        g_overruns = 0;
        install_recording_devices();
        // Some ordinary guest time first, with cycles held back in the batch.
        for (int i = 0; i < 100; ++i) psx_cpu_charge(50);
        psx_cyc_charge(3);
        g_psx_cyc_bb_defer = 2;
        g_steps.clear();
    }
    void TearDown() override {
        psx_cycle_freeze_end(nullptr);
        psx_cycle_uncharged_end(nullptr);
        psx_guest_cycle_scale_reset();
        MachineCoreTest::TearDown();
    }
    static void spend(uint32_t cycles) {
        for (uint32_t i = 0; i < cycles / 10; ++i) psx_cpu_charge(10);
    }
};

struct Accounting {
    uint64_t count, deadline, sample;
    uint32_t batch, limit, in_service;
    int32_t defer;
    bool operator==(const Accounting&) const = default;
};
Accounting accounting() {
    return {psx_cycle_count, psx_next_service_cycle, psx_next_cycle_sample, g_psx_cyc_batch,
            g_psx_cyc_batch_limit, psx_in_device_service, g_psx_cyc_bb_defer};
}

TEST_F(CycleFreeze, FreezePutsEverythingBackAndStepsNoDevice) {
    const Accounting before = accounting();
    PsxCycleFreezeRecord r;
    ASSERT_EQ(psx_cycle_freeze_begin(&r, 0, nullptr), 1);
    EXPECT_EQ(g_psx_render_pass_active, 1u);
    EXPECT_EQ(g_psx_guest_time_frozen, 1u);
    EXPECT_EQ(psx_cycle_freeze_begin(&r, 0, nullptr), 0);  // only one at a time
    spend(100000);
    psx_devices_mmio_sync();
    EXPECT_GE(psx_cycle_count, before.count + 100000);
    psx_cycle_freeze_end(&r);
    EXPECT_EQ(accounting(), before);
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(g_psx_render_pass_active, 0u);
}

TEST_F(CycleFreeze, FreezeRestoresTheScaleFraction) {
    psx_guest_cycle_scale_set(3);
    psx_cpu_charge(1);
    const uint32_t frac = g_psx_gcs_frac;
    PsxCycleFreezeRecord r;
    ASSERT_EQ(psx_cycle_freeze_begin(&r, 0, nullptr), 1);
    psx_cpu_charge(2);
    psx_cycle_freeze_end(&r);
    EXPECT_EQ(g_psx_gcs_frac, frac);
}

TEST_F(CycleFreeze, OverrunCallbackRunsOnce) {
    PsxCycleFreezeRecord r;
    ASSERT_EQ(psx_cycle_freeze_begin(&r, 20000, [] { g_overruns++; }), 1);
    spend(100000);
    EXPECT_EQ(g_overruns, 1);
    psx_cycle_freeze_end(&r);
}

TEST_F(CycleFreeze, UnchargedSectionWithinItsLimitIsCountedAndUndone) {
    const Accounting before = accounting();
    PsxCycleFreezeRecord r;
    ASSERT_EQ(psx_cycle_uncharged_begin(&r, 50000), 1);
    EXPECT_EQ(g_psx_render_pass_active, 0u);
    spend(1000);
    EXPECT_EQ(psx_cycle_uncharged_counted(), 1000u);
    spend(1000);
    EXPECT_EQ(psx_cycle_uncharged_counted(), 2000u);
    EXPECT_EQ(psx_cycle_uncharged_end(&r), 1);
    EXPECT_EQ(accounting(), before);
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(psx_cycle_uncharged_counted(), 0u);
}

TEST_F(CycleFreeze, UnchargedSectionThawsAtTheDeadlinePastItsLimit) {
    const uint64_t start = psx_cycle_count;
    PsxCycleFreezeRecord r;
    ASSERT_EQ(psx_cycle_uncharged_begin(&r, 50000), 1);
    spend(65530);
    EXPECT_EQ(g_psx_guest_time_frozen, 1u);  // deadlines at 16,384-cycle steps
    spend(70000 - 65530);
    EXPECT_EQ(g_psx_guest_time_frozen, 0u);
    EXPECT_FALSE(g_steps.empty());  // the devices caught up after the thaw
    EXPECT_EQ(psx_cycle_uncharged_end(&r), 0);
    EXPECT_GE(psx_cycle_count, start + 70000);
}

TEST_F(CycleFreeze, NullRecordsAreRefused) {
    EXPECT_EQ(psx_cycle_freeze_begin(nullptr, 0, nullptr), 0);
    EXPECT_EQ(psx_cycle_uncharged_begin(nullptr, 0), 0);
    EXPECT_EQ(g_psx_guest_time_frozen, 0u);
}

}  // namespace

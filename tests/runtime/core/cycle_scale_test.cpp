#include <cstdint>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "psx_cycle_charge.h"
#include "runtime/core/cycle_scale.h"

namespace {

class CycleScale : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        psx_guest_cycle_scale_reset();
    }
    void TearDown() override {
        psx_guest_cycle_scale_reset();
        MachineCoreTest::TearDown();
    }
};

TEST_F(CycleScale, ReciprocalsAndClamping) {
    struct Case {
        uint32_t set, scale, recip;
    } cases[] = {{1, 1, 0x10000}, {3, 3, 21845}, {64, 64, 1024}, {100, 64, 1024}, {0, 1, 0x10000}, {2, 2, 0x8000}};
    for (const Case& c : cases) {
        psx_guest_cycle_scale_set(c.set);
        EXPECT_EQ(psx_guest_cycle_scale_config(), c.scale) << c.set;
        EXPECT_EQ(psx_guest_cycle_scale(), c.scale) << c.set;
        EXPECT_EQ(g_psx_gcs_recip_q16, c.recip) << c.set;
    }
}

TEST_F(CycleScale, ChargesAreScaledWithACarriedFraction) {
    psx_guest_cycle_scale_set(3);
    psx_next_service_cycle = ~0ull;
    std::vector<uint64_t> steps;
    for (int i = 0; i < 4; ++i) {
        uint64_t before = psx_cycle_count;
        psx_cpu_charge(3);
        steps.push_back(psx_cycle_count - before);
    }
    // 3 x 21845 = 65535 per charge: 0, then 1 each time the fraction carries.
    EXPECT_EQ(steps, (std::vector<uint64_t>{0, 1, 1, 1}));
}

TEST_F(CycleScale, ReapplyingTheSameScaleKeepsTheFraction) {
    psx_guest_cycle_scale_set(3);
    g_psx_gcs_frac = 0x1234;
    psx_guest_cycle_scale_set(3);
    EXPECT_EQ(g_psx_gcs_frac, 0x1234u);
    psx_guest_cycle_scale_set(4);
    EXPECT_EQ(g_psx_gcs_frac, 0u);
}

TEST_F(CycleScale, RamConditionsAreCheckedWhenAdded) {
    struct Case {
        uint32_t address, width;
        int ok;
    } cases[] = {{0x80001002, 4, 0}, {0x80001002, 2, 1}, {0x1F800000, 1, 0}, {0x80001000, 3, 0},
                 {0x80001001, 1, 1}, {0x00800000, 4, 0}};
    for (const Case& c : cases) {
        psx_guest_cycle_scale_ram_gate_clear();
        EXPECT_EQ(psx_guest_cycle_scale_ram_gate_add(c.address, c.width, 0xFFFFFFFF, 0), c.ok) << std::hex << c.address;
    }
    psx_guest_cycle_scale_ram_gate_clear();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(psx_guest_cycle_scale_ram_gate_add(0x100 + 4 * i, 4, 1, 1), 1);
    EXPECT_EQ(psx_guest_cycle_scale_ram_gate_add(0x200, 4, 1, 1), 0);
}

uint32_t g_ram_value;

TEST_F(CycleScale, RamGateHoldsScaleOneUntilAllConditionsMatch) {
    psx_guest_cycle_scale_set(4);
    psx_guest_cycle_scale_set_ram_reader([](uint32_t, uint32_t width) -> uint32_t {
        return width == 2 ? g_ram_value : 0xFFFFFFFFu;
    });
    ASSERT_EQ(psx_guest_cycle_scale_ram_gate_add(0x80000010, 2, 0xFFFFFF, 0x12345), 1);  // mask cut to 0xFFFF
    EXPECT_EQ(psx_guest_cycle_scale(), 1u);
    g_ram_value = 0x1344;
    psx_guest_cycle_scale_vblank();
    EXPECT_EQ(psx_guest_cycle_scale(), 1u);
    g_ram_value = 0x2345;
    psx_guest_cycle_scale_vblank();
    EXPECT_EQ(psx_guest_cycle_scale(), 4u);
    psx_guest_cycle_scale_ram_gate_clear();
    EXPECT_EQ(psx_guest_cycle_scale(), 4u);
}

TEST_F(CycleScale, ModGateAndSnapshotRestore) {
    psx_guest_cycle_scale_set_gated(1);
    psx_guest_cycle_scale_set(8);
    EXPECT_EQ(psx_guest_cycle_scale(), 1u);
    EXPECT_EQ(psx_mod_set_guest_cycle_scale_gate(1), 0);
    EXPECT_EQ(psx_mod_guest_cycle_scale(), 8u);
    g_psx_gcs_frac = 0xABCD;
    PsxGuestCycleScaleSnapshot snap;
    psx_guest_cycle_scale_snapshot(&snap);
    psx_guest_cycle_scale_gate_open(0);
    EXPECT_EQ(psx_guest_cycle_scale(), 1u);
    snap.mod_gate_open = 7;  // any nonzero value is open
    psx_guest_cycle_scale_restore(&snap);
    EXPECT_EQ(psx_guest_cycle_scale(), 8u);
    EXPECT_EQ(g_psx_gcs_frac, 0xABCDu);
    snap.mod_gate_open = 0;
    psx_guest_cycle_scale_restore(&snap);
    EXPECT_EQ(g_psx_gcs_frac, 0u);
}

}  // namespace

// The guest cycle profile: its period switch, the ring's window, the samples
// the scheduler takes, and the CSV.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "psx_cycle_charge.h"
#include "psx_irq.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/cycle_profile.h"
#include "debug/debug_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

class CycleProfile : public MachineCoreTest {
protected:
    TempDir dir_;
};

TEST_F(CycleProfile, PeriodComesFromTheSwitchWithCBasePrefixes) {
    struct Case {
        const char* text;
        int period;
    } cases[] = {{nullptr, 4096}, {"", 4096}, {"0x1000", 4096}, {"010", 8}, {"250", 250}, {"0", 0},
                   // past the int the period is returned as: held at its largest
                   {"0x80000000", 0x7FFFFFFF}, {"0x100000000", 0x7FFFFFFF}};
    for (const Case& c : cases) {
        psx_switch_set(PSX_SW_GCP_PERIOD, c.text);
        EXPECT_EQ(guest_cycle_profile_install(), c.period) << (c.text ? c.text : "unset");
        EXPECT_EQ(guest_cycle_profile_period(), static_cast<uint32_t>(c.period));
    }
    EXPECT_EQ(guest_cycle_profile_capacity(), 0x80000);
}

TEST_F(CycleProfile, SchedulerSamplesWhereTheGuestWas) {
    psx_switch_set(PSX_SW_GCP_PERIOD, "100");
    guest_cycle_profile_install();
    g_psx_last_fn_entry = 0x80012340u;
    s_frame_count = 7;
    psx_advance_cycles(1);  // the first service arms the sampling at cycle 101
    for (int i = 0; i < 20; ++i) psx_advance_cycles(1000);
    ASSERT_GE(guest_cycle_profile_total(), 1u);
    PsxGcpSample s{};
    ASSERT_EQ(guest_cycle_profile_get(guest_cycle_profile_total() - 1, &s), 1);
    EXPECT_EQ(s.fn, 0x80012340u);
    EXPECT_EQ(s.frame, 7u);
    EXPECT_EQ(s.block, 0u);
    EXPECT_EQ(s.flags, 0u);
    EXPECT_LE(s.cycle, psx_cycle_count);
    uint64_t weight = 0;
    for (uint64_t i = 0; i < guest_cycle_profile_total(); ++i) {
        ASSERT_EQ(guest_cycle_profile_get(i, &s), 1);
        weight += s.weight;
    }
    EXPECT_EQ(psx_cycle_count, 20001u);
    EXPECT_EQ(weight, 200u);  // every period since the arming stood for once
}

TEST_F(CycleProfile, RingKeepsTheNewestSamples) {
    PsxGcpSample s{};
    EXPECT_EQ(guest_cycle_profile_total(), 0u);
    EXPECT_EQ(guest_cycle_profile_oldest(), 0u);
    EXPECT_EQ(guest_cycle_profile_get(0, &s), 0);
    for (uint64_t i = 0; i < PSX_GCP_CAPACITY + 5; ++i) gcp_record(i * 10, 1, 0);
    EXPECT_EQ(guest_cycle_profile_oldest(), 5u);
    s.cycle = 0xDEAD;
    EXPECT_EQ(guest_cycle_profile_get(4, &s), 0);
    EXPECT_EQ(s.cycle, 0xDEADu);
    ASSERT_EQ(guest_cycle_profile_get(5, &s), 1);
    EXPECT_EQ(s.cycle, 50u);
    EXPECT_EQ(guest_cycle_profile_get(PSX_GCP_CAPACITY + 5, &s), 0);
}

TEST_F(CycleProfile, CsvHoldsTheFramesAskedFor) {
    const std::string path = (dir_ / "profile.csv").string();
    const std::string header = "seq,cycle,frame,weight,phase,flags,block,fn,ra,native,disp\n";
    uint64_t rows = 99, weight = 99;
    ASSERT_EQ(guest_cycle_profile_write_csv(path.c_str(), 0, 100, &rows, &weight), 1);
    EXPECT_EQ(read_file(path), header);
    EXPECT_EQ(rows, 0u);

    g_psx_last_fn_entry = 0x8001ABCDu;
    g_debug_current_func_addr = 0x80013000u;
    CPUState inspected{};
    inspected.gpr[PSX_REG_RA] = 0x80014444u;
    CPUState* const before = debug_cpu_ptr;
    debug_cpu_ptr = &inspected;
    for (uint32_t frame = 1; frame <= 4; ++frame) {
        s_frame_count = frame;
        gcp_record(frame * 1000, frame, 0);
    }
    debug_cpu_ptr = before;
    g_debug_current_func_addr = 0;
    ASSERT_EQ(guest_cycle_profile_write_csv(path.c_str(), 2, 3, &rows, &weight), 1);
    EXPECT_EQ(read_file(path), header + "1,2000,2,2,0,0,00000000,8001ABCD,80014444,00000000,80013000\n" +
                                   "2,3000,3,3,0,0,00000000,8001ABCD,80014444,00000000,80013000\n");
    EXPECT_EQ(rows, 2u);
    EXPECT_EQ(weight, 5u);

    ASSERT_EQ(guest_cycle_profile_write_csv(path.c_str(), 3, 2, &rows, &weight), 1);
    EXPECT_EQ(read_file(path), header);
    EXPECT_EQ(rows, 0u);
    EXPECT_EQ(weight, 0u);

    rows = 7;
    EXPECT_EQ(guest_cycle_profile_write_csv((dir_ / "missing" / "p.csv").string().c_str(), 0, 9, &rows, nullptr), 0);
    EXPECT_EQ(rows, 7u);
}

}  // namespace
}  // namespace Tamarind::test

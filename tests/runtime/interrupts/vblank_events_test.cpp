#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/video_timing.h"
#include "runtime/core/switches.h"
#include "psx_cycle_charge.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/diag_hooks.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/interrupts/interrupts.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/spu/spu.h"

namespace {

constexpr uint32_t kNtsc = 564480, kPal = 677376;
constexpr uint32_t kSpuCtrl = 0x1F801DAA;

struct FakeSerial {
    uint32_t seq = 0;
    int card = 0;
};
FakeSerial g_serial;
const PsxVblankSerialPort kFakeSerial = {[] { return g_serial.seq; }, [] { return g_serial.card; }};

int g_pumps = 0;
void count_pump() { g_pumps++; }

class VblankEvents : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        g_serial = FakeSerial{};
        g_pumps = 0;
        interrupts_vblank_set_serial_port(&kFakeSerial);
        psx_video_timing_set_pal(0);
        psx_set_midframe_audio_pump(nullptr);
        spu_write(kSpuCtrl, 0);
        psx_switch_set(PSX_SW_SPU_SAMPLE_EVENTS, nullptr);
        psx_spu_sample_events_reset_env_for_test();
        interrupts_init();
    }
    void TearDown() override {
        interrupts_vblank_set_serial_port(nullptr);
        psx_set_midframe_audio_pump(nullptr);
        psx_video_timing_set_pal(0);
        spu_write(kSpuCtrl, 0);
        psx_switch_set(PSX_SW_SPU_SAMPLE_EVENTS, nullptr);
        psx_spu_sample_events_reset_env_for_test();
        interrupts_init();
        MachineCoreTest::TearDown();
    }
};

TEST_F(VblankEvents, PeriodFollowsTheVideoTiming) {
    EXPECT_EQ(interrupts_cycles_to_vblank(), kNtsc);
    interrupts_advance_cycles(kNtsc - 1);
    EXPECT_EQ(i_stat & 1u, 0u);
    EXPECT_EQ(interrupts_cycles_to_vblank(), 1u);
    interrupts_advance_cycles(1);
    EXPECT_EQ(i_stat & 1u, 1u);
    EXPECT_EQ(g_vblank_raise_count, 1u);
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), 0u);

    psx_video_timing_set_pal(1);
    EXPECT_EQ(interrupts_cycles_to_vblank(), kPal);
}

TEST_F(VblankEvents, TheSchedulerRaisesOneVblankEveryPeriod) {
    // Through the real scheduler and charges: 3 periods of guest time.
    psx_set_midframe_audio_pump(count_pump);
    for (uint64_t i = 0; i < 3ull * kNtsc / 8; ++i) psx_cpu_charge(8);
    psx_cyc_batch_flush();
    psx_devices_service_to_now();
    EXPECT_EQ(g_vblank_raise_count, 3u);
    EXPECT_EQ(g_pumps, 3);
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), 0u);
}

TEST_F(VblankEvents, SeveralDuePeriodsRaiseSeveralFrameSteps) {
    psx_set_midframe_audio_pump(count_pump);
    interrupts_set_cycles_since_vblank(2 * kNtsc + 5);
    interrupts_service_scheduled_events();
    EXPECT_EQ(g_vblank_raise_count, 2u);
    EXPECT_EQ(g_pumps, 2);
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), 5u);
}

TEST_F(VblankEvents, CardTransferWithRecentProgressHoldsTheVblankBack) {
    g_serial.card = 1;
    psx_cycle_count = 1000;
    g_serial.seq = 7;  // progress now
    interrupts_advance_cycles(kNtsc);
    EXPECT_EQ(g_vblank_raise_count, 0u);
    EXPECT_EQ(interrupts_cycles_to_vblank(), 0u);
    psx_cycle_count += 9ull * kNtsc;
    interrupts_service_scheduled_events();
    EXPECT_EQ(g_vblank_raise_count, 0u);
    EXPECT_EQ(interrupts_cycles_to_vblank(), 0u);
    // Ten periods without progress: raised anyway.
    psx_cycle_count += kNtsc;
    interrupts_service_scheduled_events();
    EXPECT_EQ(g_vblank_raise_count, 1u);
}

TEST_F(VblankEvents, ProgressInTheFutureCountsAsNoneElapsed) {
    g_serial.card = 1;
    last_sio_seq_seen = g_serial.seq;
    last_sio_progress_cycle = 50ull * kNtsc;
    psx_cycle_count = 20ull * kNtsc;
    interrupts_advance_cycles(kNtsc);
    EXPECT_EQ(g_vblank_raise_count, 0u);
    g_serial.card = 0;
    interrupts_service_scheduled_events();
    EXPECT_EQ(g_vblank_raise_count, 1u);
}

TEST_F(VblankEvents, RamConditionsAreEvaluatedAtTheVblank) {
    psx_guest_cycle_scale_reset();
    psx_guest_cycle_scale_set_ram_reader([](uint32_t, uint32_t) -> uint32_t { return 5; });
    ASSERT_EQ(psx_guest_cycle_scale_ram_gate_add(0x80001000, 4, 0xFF, 5), 1);
    psx_guest_cycle_scale_set(4);
    EXPECT_EQ(psx_guest_cycle_scale(), 1u);
    interrupts_advance_cycles(kNtsc);
    EXPECT_EQ(psx_guest_cycle_scale(), 4u);
    psx_guest_cycle_scale_reset();
}

TEST_F(VblankEvents, SampleEventDistanceAndItsRejections) {
    EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), 0xFFFFFFFFu);  // no pump
    psx_set_midframe_audio_pump(count_pump);
    EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), 0xFFFFFFFFu);  // interrupt disabled
    spu_write(kSpuCtrl, 0x40);
    struct Case {
        uint64_t now;
        uint32_t distance;
    } cases[] = {{1536, 768}, {1537, 767}, {0, 768}, {2303, 1}};
    for (const Case& c : cases) {
        psx_cycle_count = c.now;
        EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), c.distance) << c.now;
    }
}

TEST_F(VblankEvents, OnlyExactlyZeroTurnsSampleEventsOff) {
    psx_set_midframe_audio_pump(count_pump);
    spu_write(kSpuCtrl, 0x40);
    psx_cycle_count = 100;
    psx_switch_set(PSX_SW_SPU_SAMPLE_EVENTS, "00");
    psx_spu_sample_events_reset_env_for_test();
    EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), 668u);
    psx_switch_set(PSX_SW_SPU_SAMPLE_EVENTS, "0");
    psx_spu_sample_events_reset_env_for_test();
    EXPECT_EQ(psx_spu_sample_event_cycles_to_next(), 0xFFFFFFFFu);
}

TEST_F(VblankEvents, SchedulerPumpsOnEverySampleBoundary) {
    psx_set_midframe_audio_pump(count_pump);
    spu_write(kSpuCtrl, 0x40);
    for (int i = 0; i < 10 * 768 / 4; ++i) psx_cpu_charge(4);
    psx_cyc_batch_flush();
    psx_devices_service_to_now();
    EXPECT_EQ(g_pumps, 10);
    EXPECT_LE(psx_next_service_cycle - psx_cycle_count, 768u);
}

}  // namespace

namespace {

struct RaiseEvent {
    int count = 0;
    uint32_t detail = 0xFFFFFFFFu;
};
RaiseEvent g_raise;

void note_event(int kind, uint32_t detail) {
    if (kind != 3) return;
    ++g_raise.count;
    g_raise.detail = detail;
}

// The event ring names the line a vertical blank raised, whatever other
// lines are pending.
TEST_F(VblankEvents, TheRaiseEventNamesTheVblankLine) {
    g_raise = RaiseEvent{};
    const PsxDiagHooks hooks = {note_event, nullptr, nullptr, nullptr};
    psx_set_diag_hooks(&hooks);
    i_stat = 0x4u;  // the CD-ROM line already pending
    interrupts_advance_cycles(kNtsc);
    psx_set_diag_hooks(nullptr);
    EXPECT_EQ(i_stat & 1u, 1u);
    EXPECT_EQ(g_raise.count, 1);
    EXPECT_EQ(g_raise.detail, 0u) << "interrupt number 0, the vertical blank";
}

}  // namespace

namespace {

struct AuxEvent {
    int kind;
    uint32_t detail, aux;
};
std::vector<AuxEvent> g_aux;

void note_aux(int kind, uint32_t detail, uint32_t aux) { g_aux.push_back({kind, detail, aux}); }

// Each vertical blank leaves two entries in the event ring before it raises
// its line: the cycle it was taken at (kind 10) and the cycle the next one
// falls due (kind 9), both with the vertical blank's source number 0x10.
TEST_F(VblankEvents, EachVblankRecordsWhenItWasTakenAndWhenTheNextIsDue) {
    g_aux.clear();
    const PsxDiagHooks hooks = {nullptr, note_aux, nullptr, nullptr};
    psx_set_diag_hooks(&hooks);
    psx_cycle_count = 5000;
    interrupts_set_cycles_since_vblank(kNtsc + 40);
    interrupts_service_scheduled_events();
    psx_set_diag_hooks(nullptr);
    ASSERT_EQ(g_aux.size(), 2u);
    EXPECT_EQ(g_aux[0].kind, 10);
    EXPECT_EQ(g_aux[0].detail, 0x10u);
    EXPECT_EQ(g_aux[0].aux, 5000u);
    EXPECT_EQ(g_aux[1].kind, 9);
    EXPECT_EQ(g_aux[1].detail, 0x10u);
    EXPECT_EQ(g_aux[1].aux, 5000u + kNtsc - 40u) << "40 cycles of the next period have passed";
}

}  // namespace

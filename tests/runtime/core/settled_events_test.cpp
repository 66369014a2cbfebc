// The scheduler's kept event answers and the deadline after I/O writes, on
// the machine's real devices reached through the bus.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "psx_cycle_charge.h"
#include "psx_cycles.h"
#include "runtime/interrupts/vblank_events.h"

namespace {

using Tamarind::test::MachineCoreTest;

constexpr uint32_t kTimer0 = 0x1F801100u, kIStat = 0x1F801070u, kIMask = 0x1F801074u;
constexpr uint32_t kDebugPort = 0x1F802080u, kDpcr = 0x1F8010F0u, kDicr = 0x1F8010F4u;
constexpr uint32_t kOtcMadr = 0x1F8010E0u, kOtcBcr = 0x1F8010E4u, kOtcChcr = 0x1F8010E8u;
constexpr uint32_t kTimerIrqAtTarget = 1u << 4, kTimerResetAtTarget = 1u << 3, kTimerRepeat = 1u << 6;

class SettledEventsTest : public MachineCoreTest {
protected:
    void TearDown() override {
        g_psx_settled_cache = 1;
        MachineCoreTest::TearDown();
    }
};

// A timer target written through the bus is nearer than the deadline the
// sync before the write computed: its interrupt comes at the target, not at
// the old deadline up to 16,384 cycles later.
TEST_F(SettledEventsTest, ATimerTargetWrittenThroughTheBusRaisesItsInterruptOnTime) {
    for (uint32_t cache : {1u, 0u}) {
        SCOPED_TRACE(cache);
        Tamarind::test::reset_machine_core();
        g_psx_settled_cache = cache;
        psx_cpu_charge(10);
        psx_write_word(kIMask, 1u << 4);
        const uint64_t old_deadline = psx_next_service_cycle;
        psx_write_word(kTimer0 + 8, 100);  // target
        psx_write_word(kTimer0 + 4, kTimerIrqAtTarget | kTimerResetAtTarget | kTimerRepeat);
        const uint64_t written = psx_cycle_count;
        EXPECT_LT(psx_next_service_cycle, old_deadline);
        EXPECT_EQ(psx_next_service_cycle, written + 100);
        EXPECT_EQ(psx_devices_deadline_source(), static_cast<uint32_t>(PSX_DEADLINE_TIMERS));
        psx_cpu_charge(99);
        EXPECT_EQ(i_stat & (1u << 4), 0u) << "one cycle before the target";
        psx_cpu_charge(1);
        EXPECT_NE(i_stat & (1u << 4), 0u) << "at the target";
    }
}

// Writes that change no device (the debug port, the interrupt controller)
// leave the deadline and the kept answers alone; a write that only pushes
// an event further away does not move the deadline later.
TEST_F(SettledEventsTest, WritesThatBringNothingNearerLeaveTheDeadline) {
    psx_write_word(kTimer0 + 8, 5000);
    psx_write_word(kTimer0 + 4, kTimerIrqAtTarget | kTimerRepeat);
    const uint64_t deadline = psx_next_service_cycle;
    EXPECT_EQ(deadline, psx_cycle_count + 5000);
    psx_write_byte(kDebugPort, 'x');
    psx_write_word(kIStat, 0);
    EXPECT_EQ(g_psx_settled_valid, 1u);
    EXPECT_EQ(psx_next_service_cycle, deadline);
    psx_write_word(kTimer0 + 8, 9000);  // further: the old deadline stays
    EXPECT_EQ(psx_next_service_cycle, deadline);
}

// One deterministic mixed program of charges and register accesses, with
// the kept answers used, not used, and used and checked: every read, the
// interrupt lines, time, deadlines and the scheduler's counters agree.
struct Trace {
    std::vector<uint64_t> words;
    void add(uint64_t v) { words.push_back(v); }
};

Trace run_program(uint32_t cache) {
    Tamarind::test::reset_machine_core();
    g_psx_settled_cache = cache;
    Trace t;
    uint32_t x = 0x2545F491u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    psx_write_word(kIMask, 0x7Fu);
    psx_write_word(kDpcr, 0x08000000u);  // the ordering-table channel on
    psx_write_word(kDicr, 0x00FF0000u | (1u << 23));
    for (int i = 0; i < 6000; ++i) {
        const uint32_t r = next();
        const uint32_t n = (r >> 8) & 3u;
        switch (r % 11u) {
        case 0: case 1: case 2: psx_cpu_charge(1 + (r >> 12) % 700u); break;
        case 3: psx_write_word(kTimer0 + 0x10 * n + 8, (r >> 4) & 0x3FFu); break;
        case 4:
            psx_write_word(kTimer0 + 0x10 * n + 4,
                           (r >> 14) & (kTimerIrqAtTarget | kTimerResetAtTarget | kTimerRepeat | (1u << 5) | (3u << 8)));
            break;
        case 5: t.add(psx_read_word(kTimer0 + 0x10 * n)); t.add(psx_read_word(kTimer0 + 0x10 * n + 4)); break;
        case 6: t.add(psx_read_word(kIStat)); psx_write_word(kIStat, ~((r >> 10) & 0x7Fu)); break;
        case 7: psx_write_byte(kDebugPort, r & 0x7Fu); break;
        case 8:
            psx_write_word(kOtcMadr, 0x1000u + 4u * ((r >> 6) & 0xFFu));
            psx_write_word(kOtcBcr, 1 + ((r >> 16) & 0x3Fu));
            psx_write_word(kOtcChcr, 0x11000002u);
            break;
        case 9: t.add(psx_read_word(kOtcChcr)); t.add(psx_read_word(kDicr)); break;
        default: psx_advance_cycles_slow(1 + (r >> 20) % 40u); break;
        }
        t.add(i_stat);
        t.add(psx_cycle_count);
        t.add(psx_next_service_cycle);
        t.add(psx_devices_deadline_source());
    }
    psx_devices_mmio_sync();
    for (uint32_t a = 0x1000u; a < 0x1400u; a += 4) t.add(psx_read_word(a));
    t.add(psx_device_service_calls);
    for (uint64_t c : psx_hr_service_requests) t.add(c);
    for (uint64_t c : psx_hr_service_deadlines) t.add(c);
    t.add(g_spu_sample_deadline_queries);
    t.add(g_vblank_raise_count);
    return t;
}

TEST_F(SettledEventsTest, KeptAnswersChangeNothingAGuestOrTheCountersSee) {
    const Trace asked = run_program(0);
    EXPECT_EQ(g_psx_settled_uses, 0u);
    const Trace kept = run_program(1);
    EXPECT_GT(g_psx_settled_uses, 1000u) << "the program's steppings start from kept answers";
    const Trace checked = run_program(2);
    EXPECT_EQ(g_psx_settled_mismatches, 0u);
    ASSERT_EQ(asked.words.size(), kept.words.size());
    for (size_t i = 0; i < asked.words.size(); ++i) {
        ASSERT_EQ(asked.words[i], kept.words[i]) << "word " << i;
    }
    EXPECT_EQ(asked.words, checked.words);
}

}  // namespace

#include <cstdint>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/video_timing.h"
#include "psx_irq.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/timers/timers.h"

namespace {

constexpr uint32_t kCount = 0x1F801100, kMode = 0x1F801104, kTarget = 0x1F801108;
constexpr uint32_t kNever = 0xFFFFFFFF;

uint32_t reg(uint32_t base, uint32_t n) { return base + 16 * n; }

class RootCounters : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        psx_video_timing_set_pal(0);
        timers_init();
        // The interrupt totals are diagnostics that live for the process.
        for (uint32_t n = 0; n < 3; ++n) timers_get_debug(n, nullptr, nullptr, nullptr, &base_[n]);
    }
    void TearDown() override {
        psx_video_timing_set_pal(0);
        MachineCoreTest::TearDown();
    }
    static void setup(uint32_t n, uint32_t mode, uint32_t target) {
        timers_write(reg(kTarget, n), target);
        timers_write(reg(kMode, n), mode);
    }
    uint64_t fired(uint32_t n) const {
        uint64_t c = 0;
        timers_get_debug(n, nullptr, nullptr, nullptr, &c);
        return c - base_[n];
    }
    uint64_t base_[3] = {};
};

TEST_F(RootCounters, Counter2ResetHoldsTwoTicksAfterTheTarget) {
    setup(2, 0x0058, 1000);
    EXPECT_EQ(timers_cycles_to_irq(0x40), 1000u);
    timers_advance(999);
    EXPECT_EQ(i_stat & 0x40, 0u);
    timers_advance(1);
    EXPECT_EQ(i_stat & 0x40, 0x40u);
    EXPECT_EQ(timers_read(kCount + 0x20), 1000u);  // held at the target
    EXPECT_EQ(timers_read(reg(kMode, 2)) & 0x800, 0x800u);
    EXPECT_EQ(timers_read(reg(kMode, 2)) & 0x800, 0u);  // cleared by the read
    EXPECT_EQ(timers_cycles_to_irq(0x40), 1002u);
    timers_advance(2);
    EXPECT_EQ(timers_read(reg(kCount, 2)), 0u);
    i_stat = 0;
    timers_advance(999);
    EXPECT_EQ(i_stat, 0u);
    timers_advance(1);
    EXPECT_EQ(i_stat & 0x40, 0x40u);
    EXPECT_EQ(fired(2), 2u);
}

TEST_F(RootCounters, Counter0ResetsAtOnceSoThePeriodIsExact) {
    setup(0, 0x0058, 1000);
    timers_advance(1000);
    EXPECT_EQ(timers_read(kCount), 0u);
    EXPECT_EQ(timers_cycles_to_irq(0x10), 1000u);
    timers_advance(3000);
    EXPECT_EQ(fired(0), 4u);
}

TEST_F(RootCounters, DividedClocksCarryTheirFraction) {
    setup(0, 0x0100, 0);
    timers_advance(3);
    timers_advance(3);
    uint16_t counts[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
    timers_get_snapshot(counts, modes, targets, toggles, fracs);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(fracs[0], 1u);
    setup(2, 0x0200, 0);
    timers_advance(17);
    EXPECT_EQ(timers_read(reg(kCount, 2)), 2u);
}

TEST_F(RootCounters, HblankCounterPredictsTheTargetInSystemCycles) {
    setup(1, 0x0110, 240);
    EXPECT_EQ(timers_cycles_to_irq(0x20), 240u * 2146u);
    psx_video_timing_set_pal(1);
    EXPECT_EQ(timers_cycles_to_irq(0x20), 240u * 2157u);
    psx_video_timing_set_pal(0);
    timers_advance(2146 * 10 + 5);
    EXPECT_EQ(timers_read(reg(kCount, 1)), 10u);
    EXPECT_EQ(timers_cycles_to_irq(0x20), 230u * 2146u - 5u);
}

TEST_F(RootCounters, OneShotFiresOnceUntilTheModeIsWritten) {
    setup(0, 0x0018, 100);  // irq at target, reset, one-shot, pulse
    timers_advance(100);
    EXPECT_EQ(fired(0), 1u);
    EXPECT_EQ(timers_cycles_to_irq(0x10), kNever);
    i_stat = 0;
    timers_advance(100);
    EXPECT_EQ(fired(0), 1u);
    EXPECT_EQ(i_stat, 0u);
    timers_write(kMode, 0x0018);
    timers_advance(100);
    EXPECT_EQ(fired(0), 2u);
    EXPECT_EQ(i_stat & 0x10, 0x10u);
}

TEST_F(RootCounters, ToggleRaisesOnEverySecondEvent) {
    setup(0, 0x00D8, 10);  // toggle, repeat, irq at target, reset
    std::vector<uint32_t> lines, bit10;
    for (int hit = 0; hit < 3; ++hit) {
        i_stat = 0;
        timers_advance(10);
        lines.push_back(i_stat & 0x10);
        bit10.push_back(timers_read(kMode) & 0x400);
    }
    EXPECT_EQ(lines, (std::vector<uint32_t>{0x10, 0, 0x10}));
    EXPECT_EQ(bit10, (std::vector<uint32_t>{0, 0x400, 0}));
    EXPECT_EQ(fired(0), 3u);
}

TEST_F(RootCounters, TargetZeroIsReachedAfterAFullTurnWithTheWrapFlag) {
    setup(0, 0x0018, 0);
    EXPECT_EQ(timers_cycles_to_irq(0x10), 0x10000u);
    timers_advance(0xFFFF);
    EXPECT_EQ(fired(0), 0u);
    timers_advance(1);
    EXPECT_EQ(fired(0), 1u);
    EXPECT_EQ(timers_read(kMode) & 0x1800, 0x1800u);
}

TEST_F(RootCounters, WrapInterruptAndItsPrediction) {
    setup(1, 0x0060, 0);  // irq at 0xFFFF, repeat
    timers_write(reg(kCount, 1), 0xFFF0);
    EXPECT_EQ(timers_cycles_to_irq(0x20), 0x10u);
    timers_advance(0x10);
    EXPECT_EQ(i_stat & 0x20, 0x20u);
    EXPECT_EQ(timers_read(reg(kMode, 1)) & 0x1000, 0x1000u);
    // With reset at a target below the wrap the count never passes 0xFFFF.
    setup(1, 0x0068, 100);
    EXPECT_EQ(timers_cycles_to_irq(0x20), kNever);
}

TEST_F(RootCounters, Counter2SynchronisationStopsItInModes0And3) {
    struct Case {
        uint32_t mode;
        bool counts;
    } cases[] = {{0x0001, false}, {0x0003, true}, {0x0005, true}, {0x0007, false}, {0x0000, true}};
    for (const Case& c : cases) {
        setup(2, c.mode | 0x0010, 50);
        timers_advance(10);
        EXPECT_EQ(timers_read(reg(kCount, 2)), c.counts ? 10u : 0u) << std::hex << c.mode;
        EXPECT_EQ(timers_cycles_to_irq(0x40), c.counts ? 40u : kNever) << std::hex << c.mode;
    }
}

TEST_F(RootCounters, RegistersOutsideTheCountersReadZeroAndIgnoreWrites) {
    timers_write(0x1F80110C, 0x1234);
    timers_write(0x1F801130, 0x1234);
    EXPECT_EQ(timers_read(0x1F80110C), 0u);
    EXPECT_EQ(timers_read(0x1F801130), 0u);
    EXPECT_EQ(timers_cycles_to_irq(0), kNever);
}

TEST_F(RootCounters, ModeWriteRestartsAndCountWriteKeepsTheFraction) {
    setup(0, 0x0100, 0);
    timers_advance(7);  // one tick, fraction 2
    timers_write(kCount, 0x40);
    timers_advance(3);
    EXPECT_EQ(timers_read(kCount), 0x41u);
    timers_write(kMode, 0x0100);
    EXPECT_EQ(timers_read(kCount), 0u);
    EXPECT_EQ(timers_read(kMode), 0x0500u);
}

TEST_F(RootCounters, SnapshotRoundTripIncludesLatchAndHold) {
    setup(2, 0x0018, 5);
    timers_advance(5);  // latched, holding
    uint16_t c[3], t[3];
    uint32_t m[3], tg[3], f[3];
    timers_get_snapshot(c, m, t, tg, f);
    EXPECT_EQ(m[2] & (1u << 16), 1u << 16);
    EXPECT_EQ((m[2] >> 17) & 3u, 2u);
    timers_init();
    EXPECT_EQ(timers_set_snapshot(c, m, t, tg, f), 1);
    uint16_t c2[3], t2[3];
    uint32_t m2[3], tg2[3], f2[3];
    timers_get_snapshot(c2, m2, t2, tg2, f2);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(c[n], c2[n]);
        EXPECT_EQ(m[n], m2[n]);
        EXPECT_EQ(t[n], t2[n]);
        EXPECT_EQ(tg[n], tg2[n]);
        EXPECT_EQ(f[n], f2[n]);
    }
}

// Values no running counter holds are refused and change nothing. The
// reproducer: counter 0 on its divided clock restored with a remainder of
// 0xFFFFFFFF counted 858 million ticks in its next step, one loop per target.
TEST_F(RootCounters, SnapshotsNoRunningCounterHoldsAreRefused) {
    setup(0, 0x0158, 1);  // dot clock, IRQ at target 1, repeat, reset
    uint16_t c[3], t[3];
    uint32_t m[3], tg[3], f[3];
    timers_get_snapshot(c, m, t, tg, f);
    struct Damage {
        const char* what;
        uint32_t* field;
        uint32_t value;
    } cases[] = {
        {"counter 0 remainder beyond its divider of 5", &f[0], 0xFFFFFFFFu},
        {"counter 0 remainder of 5", &f[0], 5},
        {"counter 2 remainder of 8", &f[2], 8},
        {"counter 1 remainder beyond a scanline", &f[1], 4000},
        {"toggle phase 2", &tg[1], 2},
        {"reset hold 3", &m[2], 3u << 17},
        {"mode bits above the stored ones", &m[0], 0x80000000u},
    };
    for (const Damage& d : cases) {
        const uint32_t kept = *d.field;
        *d.field = d.value;
        EXPECT_EQ(timers_set_snapshot(c, m, t, tg, f), 0) << d.what;
        *d.field = kept;
        uint16_t c2[3], t2[3];
        uint32_t m2[3], tg2[3], f2[3];
        timers_get_snapshot(c2, m2, t2, tg2, f2);
        EXPECT_EQ(f2[0], f[0]) << d.what;
        EXPECT_EQ(m2[2], m[2]) << d.what;
    }
    f[0] = 4;
    f[1] = 2156;
    f[2] = 7;
    EXPECT_EQ(timers_set_snapshot(c, m, t, tg, f), 1);
}

// The hardware log dumps counter 0 on the dot clock with target 5 after
// every clock edge, in four interrupt modes. Each mode read clears the
// reached flag, so the sequence of distinct mode values is the table of how
// bits 10 and 11 move through one-shot/repeat and pulse/toggle.
std::vector<std::vector<std::pair<uint32_t, uint32_t>>> hw_dump_sections() {
    std::ifstream in(std::string(TAMARIND_TESTDATA_DIR) + "/hwlogs/timer-dump.log");
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> sections;
    const std::regex line(R"(^% [01], counter: 0x([0-9a-f]+), mode: 0x([0-9a-f]+), target: 0x0005, istat: 0x([0-9a-f]+))");
    std::string s;
    bool fresh = true;
    while (std::getline(in, s)) {
        std::smatch m;
        if (s.find("Dump all timer registers") != std::string::npos) fresh = true;
        if (!std::regex_search(s, m, line)) continue;
        if (fresh) sections.emplace_back();
        fresh = false;
        std::pair<uint32_t, uint32_t> v{std::stoul(m[2], nullptr, 16), std::stoul(m[3], nullptr, 16)};
        if (sections.back().empty() || sections.back().back() != v) sections.back().push_back(v);
    }
    return sections;
}

TEST_F(RootCounters, ModeBitsFollowTheHardwareDump) {
    auto sections = hw_dump_sections();
    ASSERT_EQ(sections.size(), 4u);
    for (const auto& expected : sections) {
        setup(0, expected.front().first & 0x3FF, 5);
        std::vector<std::pair<uint32_t, uint32_t>> got;
        got.emplace_back(timers_read(kMode), i_stat);
        while (got.size() < expected.size()) {
            timers_advance(5);  // one dot-clock tick
            std::pair<uint32_t, uint32_t> v{timers_read(kMode), i_stat};
            if (got.back() != v) got.push_back(v);
        }
        EXPECT_EQ(got, expected) << "mode 0x" << std::hex << expected.front().first;
    }
}

}  // namespace

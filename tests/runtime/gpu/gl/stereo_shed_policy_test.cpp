// The stereo shedding policy: streaks, probes, hysteresis and its switches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/core/switches.h"
#include "runtime/gpu/gl/stereo_shed_policy.h"

namespace {

class StereoShed : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        stereo_shed_policy_init(&p);
        stereo_shed_policy_set_budget(&p, 10.0);
    }
    void TearDown() override { psx_switches_clear(); }
    StereoShedPolicy p;
};

TEST_F(StereoShed, SwitchesClampAndFallBack) {
    struct Case {
        const char* probe;
        double probe_ms;
        const char* streak;
        uint32_t max_streak;
        const char* hysteresis;
        double hyst;
    } cases[] = {
        {"3", 10, "0x10", 16, "0.2", 0.5},
        {"9000", 5000, "500", 240, "1.5", 1.0},
        {"fast", 10, "-3", 1, "nan", 0.5},
        {"nan", 10, "010", 8, " 0.75", 0.75},
        // Read as C reads a floating-point number: hexadecimal too, and a
        // number past the double range as its limit.
        {"0x20", 32, "8", 8, "0x1.8p-1", 0.75},
        {"1e999", 5000, "8", 8, "1e999", 1.0},
    };
    for (const Case& c : cases) {
        stereo_shed_policy_init(&p);
        psx_switch_set(PSX_SW_STEREO_SHED_PROBE_MS, c.probe);
        psx_switch_set(PSX_SW_STEREO_SHED_MAX_STREAK, c.streak);
        psx_switch_set(PSX_SW_STEREO_SHED_HYSTERESIS, c.hysteresis);
        stereo_shed_policy_configure_from_env(&p);
        EXPECT_DOUBLE_EQ(p.probe_ms, c.probe_ms) << c.probe;
        EXPECT_EQ(p.max_streak, c.max_streak) << c.streak;
        EXPECT_DOUBLE_EQ(p.hysteresis, c.hyst) << c.hysteresis;
    }
    for (const char* off : {"", "0", "0yes"}) {
        stereo_shed_policy_init(&p);
        psx_switch_set(PSX_SW_STEREO_SHED, off);
        stereo_shed_policy_configure_from_env(&p);
        EXPECT_EQ(p.enabled, 0u) << '"' << off << '"';
    }
    psx_switch_set(PSX_SW_STEREO_SHED, "1");
    stereo_shed_policy_configure_from_env(&p);
    EXPECT_EQ(p.enabled, 1u);
}

TEST_F(StereoShed, SteadyOverloadShedsEightThenProbes) {
    stereo_shed_policy_note_pair(&p, 30.0, 0, 1);
    std::string pattern;
    for (uint64_t t = 1; t <= 27; ++t) {  // 1 ms apart: the streak limit comes first
        const int shed = stereo_shed_policy_should_shed(&p, t);
        pattern += shed ? 'S' : 'R';
        if (!shed) stereo_shed_policy_note_pair(&p, 30.0, t, 1);
    }
    EXPECT_EQ(pattern, "SSSSSSSSRSSSSSSSSRSSSSSSSSR");
    EXPECT_EQ(p.total_sheds, 24u);
    EXPECT_EQ(p.shedding, 1u);
}

TEST_F(StereoShed, ProbeComesEarlierAfterTheProbeTime) {
    stereo_shed_policy_note_pair(&p, 30.0, 0, 1);
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 1000), 1);  // streak starts at 1000
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 1100), 1);
    EXPECT_EQ(stereo_shed_policy_streak_ms(&p, 1100), 100u);
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 1250), 0);  // 250 ms: probe
    EXPECT_EQ(p.probe_pending, 1u);
    EXPECT_EQ(stereo_shed_policy_streak_sheds(&p), 0u);
    // The probe starts the streak's clock again.
    EXPECT_EQ(stereo_shed_policy_streak_ms(&p, 1251), 1u);
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 1251), 1);
}

// The probe time counts in whole milliseconds, and a clock that reads earlier
// than the streak's start counts as no time passed.
TEST_F(StereoShed, ProbeTimeInWholeMillisecondsAndAnEarlierClockCountsNone) {
    psx_switch_set(PSX_SW_STEREO_SHED_PROBE_MS, "10.7");
    stereo_shed_policy_configure_from_env(&p);
    stereo_shed_policy_note_pair(&p, 30.0, 0, 1);
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 1000), 1);  // streak starts at 1000
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 900), 1);   // earlier: 0 ms
    EXPECT_EQ(stereo_shed_policy_streak_ms(&p, 900), 0u);
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 1010), 0);  // 10 ms is the whole of 10.7
    EXPECT_EQ(p.probe_pending, 1u);
}

TEST_F(StereoShed, CheapProbeEndsTheStreakAtOnce) {
    stereo_shed_policy_note_pair(&p, 500.0, 0, 1);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(stereo_shed_policy_should_shed(&p, 1), 1);
    ASSERT_EQ(stereo_shed_policy_should_shed(&p, 2), 0);
    stereo_shed_policy_note_pair(&p, 10.0, 2, 1);  // at the budget
    EXPECT_EQ(p.shedding, 0u);
    EXPECT_DOUBLE_EQ(stereo_shed_policy_avg_ms(&p), 10.0);
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 3), 0);
}

TEST_F(StereoShed, HysteresisBandNeitherStartsNorEnds) {
    stereo_shed_policy_note_pair(&p, 9.5, 0, 1);  // between 9 and 10
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 1), 0);
    EXPECT_EQ(p.shedding, 0u);
    p.avg_ms = 11.0;
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 2), 1);
    p.avg_ms = 9.5;
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 3), 1);  // the streak goes on
    p.avg_ms = p.budget_ms * p.hysteresis;
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 3), 1) << "the band's lower edge is inside it";
    p.avg_ms = 8.9;
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 4), 0);
    EXPECT_EQ(p.shedding, 0u);
}

TEST_F(StereoShed, LearningAndQueries) {
    stereo_shed_policy_note_pair(&p, -5.0, 100, 0);  // negative counts as 0
    EXPECT_DOUBLE_EQ(stereo_shed_policy_avg_ms(&p), 0.0);
    EXPECT_EQ(stereo_shed_policy_pair_age_ms(&p, 200), 0u);  // nothing published yet
    stereo_shed_policy_note_pair(&p, std::nan(""), 120, 0);  // counts as 0, not NaN
    EXPECT_DOUBLE_EQ(stereo_shed_policy_avg_ms(&p), 0.0);
    stereo_shed_policy_note_pair(&p, 20.0, 150, 1);
    EXPECT_DOUBLE_EQ(stereo_shed_policy_avg_ms(&p), 2.0);
    EXPECT_EQ(stereo_shed_policy_pair_age_ms(&p, 200), 50u);
    EXPECT_EQ(stereo_shed_policy_pair_age_ms(&p, 100), 0u);
    p.streak_start_ms = 0;
    EXPECT_EQ(stereo_shed_policy_streak_ms(&p, 40), 0u) << "no streak in force";
    p.shedding = 1;
    EXPECT_EQ(stereo_shed_policy_streak_ms(&p, 0x100000000ull), 0xFFFFFFFFu);
    p.probe_pending = 1;
    p.total_sheds = 7;
    stereo_shed_policy_reset(&p);
    EXPECT_EQ(p.pairs_noted, 0u);
    EXPECT_EQ(p.probe_pending, 0u);
    EXPECT_EQ(p.has_pair, 1u);
    EXPECT_EQ(p.total_sheds, 7u);
    EXPECT_EQ(stereo_shed_policy_should_shed(nullptr, 0), 0);
    EXPECT_EQ(stereo_shed_policy_streak_ms(nullptr, 5), 0u);
    stereo_shed_policy_note_pair(nullptr, 1.0, 0, 1);
}

// Costs and budgets that are not finite numbers never reach the average as
// such: the statistics print it as a number, and a NaN average would never
// compare over or under a budget again.
TEST_F(StereoShed, CostsAndBudgetsThatAreNotFiniteStayNumbers) {
    stereo_shed_policy_note_pair(&p, std::numeric_limits<double>::infinity(), 100, 1);
    EXPECT_TRUE(std::isfinite(stereo_shed_policy_avg_ms(&p)));
    EXPECT_GT(stereo_shed_policy_avg_ms(&p), 10.0);
    EXPECT_EQ(stereo_shed_policy_should_shed(&p, 101), 1) << "an endless pair is over any budget";
    stereo_shed_policy_set_budget(&p, std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(p.budget_ms, 0.0);
    stereo_shed_policy_set_budget(&p, std::nan(""));
    EXPECT_DOUBLE_EQ(p.budget_ms, 0.0);
}

}  // namespace

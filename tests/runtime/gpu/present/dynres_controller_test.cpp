// Dynamic-resolution controllers: down steps and their targets, undo and the
// doubling down block, relapse blocks, the render thread's fast descent and
// thin windows, clamping, holds, forcing and the step-cost average.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "runtime/gpu/present/dynres_controller.h"
#include "runtime/gpu/present/gl_presentation.h"

namespace {

constexpr double kFrame = 0.05;  // 10 frames fill a host window of 0.5 s

// A host controller fed whole windows on a clock of exact frame steps.
struct Host {
    DynresController c{};
    long frame = 2000;  // start at 100 s: nothing is "recent" at the start
    explicit Host(int floor = 1, int ceiling = 4, int start = 4, const DynresParams* p = nullptr) {
        dynres_init(&c, p, floor, ceiling, start);
    }
    double now() const { return frame * kFrame; }
    // One window of the given load; `late` of its frames run late.
    int window(double load, int late = 0) {
        int level = c.level;
        for (int i = 0; i < 10; ++i) {
            const DynresSample s{kFrame, i < late ? kFrame * 1.2 : kFrame, load * kFrame, 0};
            ++frame;
            level = dynres_sample(&c, now(), &s);
        }
        return level;
    }
    bool decided(const char* reason) const {
        return c.last_reason_t == now() && std::strcmp(c.last_reason, reason) == 0;
    }
};

TEST(DynresHost, BusyWithLateFramesStepsToThePredictedLevel) {
    Host h;
    // 0.95 at level 4 predicts 0.95 x (9/16 x 0.6 + 0.4) = 0.70 at level 3.
    EXPECT_EQ(h.window(0.95, 3), 3);
    EXPECT_TRUE(h.decided("busy with late frames"));
    EXPECT_EQ(h.c.downs, 1u);
    EXPECT_NEAR(h.c.pending_predicted, 0.95 * (9.0 / 16 * 0.6 + 0.4), 1e-12);
    // A lighter-looking load aims lower: 0.95 x 1.12 at level 4 still
    // predicts above 0.8 at 3 and lands at 2.
    Host heavy;
    EXPECT_EQ(heavy.window(1.2, 3), 2);
    // A load over the sustained level for two windows is busy without late
    // frames; one such window is not.
    Host sustained;
    EXPECT_EQ(sustained.window(0.93), 4);
    EXPECT_EQ(sustained.window(0.93), 3);
    EXPECT_TRUE(sustained.decided("busy for two windows"));
}

// Down steps keep their spacing of two seconds unless six frames of the
// window ran late.
TEST(DynresHost, DownStepsKeepTheirSpacingUnlessUrgent) {
    for (const int late : {3, 6}) {
        Host h;
        ASSERT_EQ(h.window(0.95, 3), 3);
        const double stepped = h.c.last_down;
        h.window(0.7);
        ASSERT_EQ(h.window(0.7), 3);  // judged: it worked
        ASSERT_EQ(h.c.pending, 0);
        EXPECT_EQ(h.window(0.95, late), late >= 6 ? 2 : 3) << late;  // 1.5 s after the step
        if (late < 6) {
            EXPECT_NEAR(h.now() - stepped, 1.5, 1e-9);
            EXPECT_EQ(h.window(0.95, late), 2);  // 2 s after it
        }
    }
}

// A level held for a minute forgets its relapses: the next relapse out of
// it blocks it for the first block length again, not for the doubled one.
TEST(DynresHost, ALevelHeldAMinuteForgetsItsRelapses) {
    Host h(1, 4, 3);
    const auto up = [&] {
        for (int w = 0; w < 400 && h.c.level == 3; ++w) h.window(0.3);
        ASSERT_EQ(h.c.level, 4);
    };
    const auto down = [&] {
        for (int w = 0; w < 400 && h.c.level == 4; ++w) h.window(0.95, 6);
        ASSERT_EQ(h.c.level, 3);
    };
    up();
    down();  // a relapse: level 4 blocked 10 s, the next block 20 s
    ASSERT_EQ(h.c.relapses, 1u);
    up();
    for (int w = 0; w < 130; ++w) h.window(0.5);  // over a minute at level 4
    ASSERT_EQ(h.c.level, 4);
    down();
    EXPECT_EQ(h.c.relapses, 1u) << "a minute later leaving is no relapse";
    up();
    down();
    ASSERT_EQ(h.c.relapses, 2u);
    EXPECT_NEAR(dynres_up_blocked_s(&h.c, 4, h.c.last_down), 10.0, 1e-6);
}

// A gap is no decision: its reason is noted, the decision time stays.
TEST(DynresHost, AGapKeepsTheDecisionTime) {
    Host h;
    ASSERT_EQ(h.window(0.95, 3), 3);
    const double decided = h.c.last_reason_t;
    ASSERT_EQ(decided, h.now());
    const DynresSample gap{kFrame, kFrame * 5, kFrame, 0};
    h.frame += 10;
    dynres_sample(&h.c, h.now(), &gap);
    EXPECT_STREQ(h.c.last_reason, "gap");
    EXPECT_EQ(h.c.last_reason_t, decided);
}

TEST(DynresHost, IneffectiveDownStepIsUndoneAndBlocksDownSteps) {
    Host h;
    ASSERT_EQ(h.window(0.95, 3), 3);
    h.window(0.95, 3);  // first window after the step: waits
    EXPECT_EQ(h.window(0.95, 3), 3);
    ASSERT_TRUE(h.decided("down step did not lower the load (not resolution-bound)"));
    const double judged = h.now();
    EXPECT_DOUBLE_EQ(h.c.down_blocked_until - judged, 30.0);
    EXPECT_EQ(h.window(0.95, 3), 3);  // 0.5 s after the judgement
    EXPECT_EQ(h.window(0.95, 3), 4);  // 1 s after it
    EXPECT_TRUE(h.decided("undo"));
    EXPECT_EQ(h.c.undos, 1u);
    // Busy all the while, yet no down step until the block ends.
    for (int w = 0; w < 57; ++w) ASSERT_EQ(h.window(0.95, 3), 4) << h.now() - judged;
    EXPECT_EQ(h.window(0.95, 3), 3);  // the window ending 30 s after the judgement
}

TEST(DynresHost, DownBlockDoublesToItsMaximumAndResets) {
    DynresParams p{};
    dynres_default_params(&p);
    p.down_block_reset_s = 1000;  // every judgement counts as recent
    Host h(1, 4, 4, &p);
    std::vector<double> blocks;
    for (int w = 0; w < 8000 && blocks.size() < 6; ++w) {
        h.window(0.95, 3);
        if (h.decided("down step did not lower the load (not resolution-bound)")) {
            blocks.push_back(h.c.down_blocked_until - h.now());
        }
    }
    EXPECT_EQ(blocks, (std::vector<double>{30, 60, 120, 240, 480, 480}));
    // With the default reset time a judgement more than 300 s after the last
    // block starts again at 30 s.
    Host d;
    blocks.clear();
    for (int w = 0; w < 8000 && blocks.size() < 6; ++w) {
        d.window(0.95, 3);
        if (d.decided("down step did not lower the load (not resolution-bound)")) {
            blocks.push_back(d.c.down_blocked_until - d.now());
        }
    }
    EXPECT_EQ(blocks, (std::vector<double>{30, 60, 120, 240, 480, 30}));
}

TEST(DynresHost, RelapseBlocksTheLevelForADoublingTime) {
    Host h(1, 4, 3);
    std::vector<double> blocks;
    for (int w = 0; w < 20000 && blocks.size() < 6; ++w) {
        if (h.c.level == 3) {
            h.window(0.3);  // headroom: an up step follows
        } else {
            const uint64_t before = h.c.relapses;
            h.window(0.95, 6);  // urgent: down at once after the judgement
            if (h.c.relapses != before) blocks.push_back(std::round(dynres_up_blocked_s(&h.c, 4, h.c.last_down) * 1e6) / 1e6);
        }
    }
    EXPECT_EQ(blocks, (std::vector<double>{10, 20, 40, 80, 160, 160}));
    EXPECT_EQ(dynres_up_blocked_s(&h.c, 33, h.now()), 0.0);
    EXPECT_EQ(dynres_up_blocked_s(&h.c, -1, h.now()), 0.0);
}

TEST(DynresHost, UpStepWaitsForRoomAndLearnsTheShare) {
    Host h(1, 4, 3);
    int level = 3;
    while (level == 3 && h.frame < 4000) level = h.window(0.3);
    ASSERT_EQ(level, 4);
    EXPECT_STREQ(h.c.last_reason, "headroom");
    EXPECT_EQ(h.c.last_reason_t, h.c.last_change);
    // Judged two windows later: the load rose by less than the area.
    h.window(0.4);
    h.window(0.4);
    // q = (0.4/0.3 - 1) / (16/9 - 1) = 0.4286; share 0.6 moves 30 % of the way.
    EXPECT_NEAR(h.c.scaled_share, 0.6 + (0.4286 - 0.6) * 0.3, 1e-3);
    // A frame with no room for the step cost does not take an armed step.
    Host busy(1, 4, 3);
    for (int w = 0; w < 40 && !busy.c.up_armed; ++w) busy.window(0.3);
    ASSERT_TRUE(busy.c.up_armed);
    const DynresSample full{kFrame, kFrame, kFrame, 0};
    ++busy.frame;
    EXPECT_EQ(dynres_sample(&busy.c, busy.now(), &full), 3);
}

TEST(DynresHost, HoldsGapsAndForcingNeverMoveTheLevel) {
    Host h;
    for (int i = 0; i < 4; ++i) {
        const DynresSample s{kFrame, kFrame * 1.2, kFrame, 0};
        ++h.frame;
        dynres_sample(&h.c, h.now(), &s);
    }
    dynres_hold(&h.c, h.now(), 5.0);  // ends a window holding frames
    EXPECT_EQ(h.c.held_windows, 1u);
    EXPECT_EQ(h.c.sum_frames, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(h.window(0.99, 10), 4);  // 4 s held
    EXPECT_EQ(h.c.held_windows, 1u);  // an empty held window is not counted
    // A gap sample holds for one second.
    const DynresSample gap{kFrame, kFrame * 5, kFrame, 0};
    h.frame += 40;
    EXPECT_EQ(dynres_sample(&h.c, h.now(), &gap), 4);
    EXPECT_STREQ(h.c.last_reason, "gap");
    EXPECT_DOUBLE_EQ(h.c.hold_until, h.now() + 1.0);
    EXPECT_EQ(dynres_force(&h.c, 9), 4);  // clamped to the ceiling
    EXPECT_STREQ(h.c.last_reason, "forced");
    h.frame += 40;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(h.window(0.99, 10), 4);
    EXPECT_EQ(h.c.downs, 0u);
    EXPECT_EQ(dynres_force(&h.c, 0), 4);
    EXPECT_STREQ(h.c.last_reason, "force released");
    EXPECT_EQ(dynres_sample(&h.c, h.now(), nullptr), 4);
    const DynresSample no_target{0, kFrame, kFrame, 0};
    EXPECT_EQ(dynres_sample(&h.c, h.now(), &no_target), 4);
}

// An unsteady sample restarts the window even when the window is empty (the
// pending step, the headroom and the up arm go); a hold restarts only a
// window with frames in it.
TEST(DynresHost, AnUnsteadySampleRestartsEvenAnEmptyWindow) {
    Host h;
    ASSERT_EQ(h.window(0.95, 3), 3);  // a down step, pending; the window is empty again
    ASSERT_EQ(h.c.pending, 1);
    ASSERT_EQ(h.c.sum_frames, 0);
    const DynresSample unsteady{kFrame, kFrame, kFrame, 1};
    ++h.frame;
    EXPECT_EQ(dynres_sample(&h.c, h.now(), &unsteady), 3);
    EXPECT_EQ(h.c.pending, 0);
    EXPECT_EQ(h.c.held_windows, 0u);  // an empty window is not counted held
    EXPECT_DOUBLE_EQ(h.c.prev_load, -1);

    Host held;
    ASSERT_EQ(held.window(0.95, 3), 3);
    dynres_hold(&held.c, held.now(), 5.0);  // restarts the (empty) window itself
    held.c.pending = 1;                      // a step waiting again
    const DynresSample steady{kFrame, kFrame, kFrame, 0};
    ++held.frame;
    EXPECT_EQ(dynres_sample(&held.c, held.now(), &steady), 3);
    EXPECT_EQ(held.c.pending, 1);  // held with an empty window: no restart
}

TEST(DynresRenderThread, AnUnsteadySampleRestartsEvenAnEmptyWindow) {
    DynresController c{};
    dynrt_init(&c, nullptr, 1, 4, 4);
    c.pending = 1;
    c.headroom_s = 2.0;
    c.over_count = 1;
    const DynrtSample unsteady{1.0 / 60, 1.0 / 60, 1, 0.01, 0, 1, 0};
    EXPECT_EQ(dynrt_sample(&c, 100.0, &unsteady), 4);
    EXPECT_EQ(c.pending, 0);
    EXPECT_DOUBLE_EQ(c.headroom_s, 0.0);
    EXPECT_EQ(c.over_count, 0);
    EXPECT_EQ(c.held_windows, 0u);
}

TEST(DynresHost, StepCostAverage) {
    Host h;
    EXPECT_DOUBLE_EQ(h.c.step_cost_s, 0.004);
    EXPECT_EQ(dynres_note_step_cost(&h.c, 0), 0.0);
    EXPECT_EQ(dynres_note_step_cost(&h.c, -1), 0.0);
    EXPECT_DOUBLE_EQ(h.c.step_cost_s, 0.004);
    EXPECT_DOUBLE_EQ(dynres_note_step_cost(&h.c, 0.014), 0.004);
    EXPECT_DOUBLE_EQ(h.c.step_cost_s, 0.007);
}

TEST(DynresInit, LevelsAreClamped) {
    struct Case {
        bool rt;
        int floor, ceiling, start, want_floor, want_ceiling, want_level;
    };
    for (const Case& k : {Case{true, 6, 4, 9, 4, 4, 4}, Case{false, 0, 40, 50, 1, 32, 32},
                          Case{false, -3, 0, -2, 1, 1, 1}, Case{true, 2, 8, 1, 2, 8, 2}}) {
        DynresController c{};
        k.rt ? dynrt_init(&c, nullptr, k.floor, k.ceiling, k.start)
             : dynres_init(&c, nullptr, k.floor, k.ceiling, k.start);
        EXPECT_EQ(c.floor, k.want_floor) << k.floor << " " << k.ceiling << " " << k.start;
        EXPECT_EQ(c.ceiling, k.want_ceiling) << k.floor << " " << k.ceiling << " " << k.start;
        EXPECT_EQ(c.level, k.want_level) << k.floor << " " << k.ceiling << " " << k.start;
        EXPECT_STREQ(c.last_reason, "start");
    }
    DynresController c{};
    dynres_init(&c, nullptr, 1, 4, 4);
    EXPECT_DOUBLE_EQ(dynres_predict(&c, 1.0, 4, 2), 0.25 * 0.6 + 0.4);
    EXPECT_DOUBLE_EQ(dynres_predict(&c, 1.0, 0, 2), 1.0);
}

// A render-thread controller fed 15-frame windows (0.25 s at 60 Hz).
struct Rt {
    DynresController c{};
    long frame = 6000;
    static constexpr double kT = 1.0 / 60;
    explicit Rt(int floor = 1, int ceiling = 4, int start = 4) { dynrt_init(&c, nullptr, floor, ceiling, start); }
    double now() const { return frame * kT; }
    int window(double load, int rt_frames_every = 1, double backpressure = 0) {
        int level = c.level;
        for (int i = 0; i < 15; ++i) {
            const int done = (i % rt_frames_every) == 0 ? 1 : 0;
            const DynrtSample s{kT, kT, done, done ? load * kT : 0, backpressure * kT, 0, 0};
            ++frame;
            level = dynrt_sample(&c, now(), &s);
        }
        return level;
    }
};

TEST(DynresRenderThread, FastDescentFromArea) {
    Rt r;
    ASSERT_TRUE(r.c.descent_armed);
    // Level 3 would carry 0.9 of the cost, level 2 0.4 <= 0.78.
    EXPECT_EQ(r.window(1.6), 2);
    EXPECT_STREQ(r.c.last_reason, "fast descent (predicted from area)");
    EXPECT_EQ(r.c.fast_downs, 1u);
    EXPECT_EQ(dynrt_descent_target(&r.c, 1.6, 4), 2);
    EXPECT_EQ(dynrt_descent_target(&r.c, 5.0, 4), 1);
    // Without the descent a cost over the interval steps one level.
    Rt plain;
    plain.c.descent_armed = 0;
    EXPECT_EQ(plain.window(1.6), 3);
    EXPECT_STREQ(plain.c.last_reason, "render cost over the interval");
    // Over budget but under the interval: only the second window steps.
    Rt budget;
    budget.c.descent_armed = 0;
    EXPECT_EQ(budget.window(0.9), 4);
    EXPECT_EQ(budget.window(0.9), 3);
    EXPECT_STREQ(budget.c.last_reason, "render cost over budget");
}

// Arming the descent again (after a load, game entry or a resize) forgets
// that an earlier descent was used, so the first calm window keeps it armed.
TEST(DynresRenderThread, ADescentArmedAgainOutlivesACalmWindow) {
    Rt r;
    ASSERT_EQ(r.window(1.6), 2);  // the fast descent is used
    ASSERT_EQ(r.c.fast_descent_used, 1);
    dynrt_arm_descent(&r.c);
    EXPECT_EQ(r.c.fast_descent_used, 0);
    r.window(0.5);
    r.window(0.5);  // the step's judgement, then a calm window
    EXPECT_EQ(r.c.descent_armed, 1);
}

TEST(DynresRenderThread, ThinWindowChangesNothing) {
    Rt r;
    // 8 of 15 host frames complete a render frame: not thin; every third
    // (5 of 15) is.
    EXPECT_EQ(r.window(1.6, 3), 4);
    EXPECT_EQ(r.c.thin_windows, 1u);
    EXPECT_EQ(r.c.downs, 0u);
    EXPECT_EQ(r.window(1.6, 2), 2);
}

TEST(DynresRenderThread, QueueFullAndFloor) {
    Rt r(3, 4, 4);
    r.c.descent_armed = 0;
    EXPECT_EQ(r.window(0.5, 1, 0.1), 3);
    EXPECT_STREQ(r.c.last_reason, "queue full (render thread behind)");
    r.window(0.5, 1, 0.1);
    r.window(0.5, 1, 0.1);
    EXPECT_EQ(r.c.level, 3);
    EXPECT_STREQ(r.c.last_reason, "over budget at the floor");
}

// A guest slower than its interval with the ring idle and a render cost
// under the limiter's share is guest-bound: over budget, yet no step.
TEST(DynresRenderThread, AGuestBoundWindowTakesNoStep) {
    for (const bool slow : {true, false}) {
        Rt r;
        r.c.descent_armed = 0;
        for (int w = 0; w < 2; ++w) {
            for (int i = 0; i < 15; ++i) {
                // Cost 0.9 of the interval; a slow guest's frames take 1.2.
                const DynrtSample s{Rt::kT, slow ? 1.2 * Rt::kT : Rt::kT, 1, 0.9 * Rt::kT, 0, 0, 0};
                ++r.frame;
                dynrt_sample(&r.c, r.now(), &s);
            }
        }
        EXPECT_EQ(r.c.guest_bound, slow ? 1 : 0);
        EXPECT_EQ(r.c.level, slow ? 4 : 3) << "slow " << slow;
        EXPECT_STREQ(r.c.last_reason, slow ? "guest-bound (no step)" : "render cost over budget");
        EXPECT_EQ(r.c.guest_bound_windows, slow ? 2u : 0u);
    }
}

// A down step taken with the ring full counts as effective when the ring is
// idle afterwards, even if the render cost did not fall.
TEST(DynresRenderThread, ADownStepThatRelievedTheRingIsNoStrike) {
    for (const bool relieved : {true, false}) {
        Rt r;
        r.c.descent_armed = 0;
        ASSERT_EQ(r.window(0.5, 1, 0.1), 3);
        const double after = relieved ? 0 : 0.1;
        r.window(0.5, 1, after);
        r.window(0.5, 1, after);  // judged
        EXPECT_EQ(r.c.strike, relieved ? 0 : 1) << "relieved " << relieved;
        if (relieved) {
            // Learnt from no change at all: q held at 0.1.
            EXPECT_NEAR(r.c.scaled_share, 0.8 + (0.1 - 0.8) * 0.3, 1e-9);
        }
    }
}

// Three seconds of windows whose load predicted one level up fits, with the
// ring idle, step up once.
TEST(DynresRenderThread, HeadroomStepsUpOnce) {
    Rt r(1, 4, 3);
    int w = 0;
    while (r.c.level == 3 && w < 40) {
        r.window(0.3);
        ++w;
    }
    EXPECT_EQ(r.c.level, 4);
    EXPECT_EQ(w, 12);
    EXPECT_STREQ(r.c.last_reason, "headroom");
    EXPECT_EQ(r.c.ups, 1u);
    // With the ring busy no headroom gathers.
    Rt busy(1, 4, 3);
    for (int i = 0; i < 20; ++i) busy.window(0.3, 1, 0.02);
    EXPECT_EQ(busy.c.level, 3);
}

// A strike is forgotten once it is more than two seconds old.
TEST(DynresRenderThread, AStrikeExpiresAfterTwoSeconds) {
    Rt r;
    r.c.descent_armed = 0;
    ASSERT_EQ(r.window(0.9), 4);
    ASSERT_EQ(r.window(0.9), 3);
    // Under budget, but 0.06 less where 0.31 less was predicted.
    r.window(0.84);
    r.window(0.84);
    ASSERT_EQ(r.c.strike, 1);
    const double struck = r.c.strike_t;
    while (r.now() - struck <= 2.0) {
        EXPECT_EQ(r.c.strike, 1) << r.now() - struck;
        r.window(0.84);
    }
    EXPECT_EQ(r.c.strike, 0);
}

// Time spent waiting for ring room is not a gap; the same interval without
// that wait is.
TEST(DynresRenderThread, ARingWaitIsNoGap) {
    for (const double wait : {4.5, 0.0}) {
        Rt r;
        const DynrtSample s{Rt::kT, 5 * Rt::kT, 1, 0.5 * Rt::kT, wait * Rt::kT, 0, 0};
        ++r.frame;
        dynrt_sample(&r.c, r.now(), &s);
        EXPECT_EQ(r.c.sum_frames, wait > 0 ? 1 : 0) << wait;
        EXPECT_EQ(std::strcmp(r.c.last_reason, "gap") == 0, wait == 0) << wait;
    }
}

// The cost of generated frames is taken out of the load without them, held
// within the render cost and never below zero.
TEST(DynresRenderThread, GeneratedCostIsHeldWithinTheRenderCost) {
    const struct {
        double generated, want;
    } cases[] = {{0.3, 0.7}, {2.0, 0.0}, {-1.0, 1.0}};
    for (const auto& k : cases) {
        Rt r;
        for (int i = 0; i < 15; ++i) {
            const DynrtSample s{Rt::kT, Rt::kT, 1, 0.6 * Rt::kT, 0, 0, k.generated * 0.6 * Rt::kT};
            ++r.frame;
            dynrt_sample(&r.c, r.now(), &s);
        }
        ASSERT_EQ(r.c.windows, 1u);
        EXPECT_NEAR(r.c.load, 0.6, 1e-9);
        EXPECT_NEAR(r.c.load_no_generated, 0.6 * k.want, 1e-9) << k.generated;
    }
}

// With the descent armed, a full ring whose cost is under the interval and
// that is not yet over budget for long steps one level; the descent counts
// as used and the next calm window disarms it.
TEST(DynresRenderThread, AFullRingUsesUpTheDescentWithOneStep) {
    Rt r;
    ASSERT_TRUE(r.c.descent_armed);
    EXPECT_EQ(r.window(0.5, 1, 0.1), 3);
    EXPECT_STREQ(r.c.last_reason, "queue full (render thread behind)");
    EXPECT_EQ(r.c.fast_descent_used, 1);
    EXPECT_EQ(r.c.fast_downs, 0u);
    EXPECT_EQ(r.c.descent_armed, 1);
    r.window(0.5);  // the step's first window: no decision
    r.window(0.5);  // judged, then calm
    EXPECT_EQ(r.c.descent_armed, 0);
}

TEST(DynresRenderThread, TwoIneffectiveStepsAreUndoneAndBlockDownSteps) {
    Rt r;
    r.c.descent_armed = 0;
    ASSERT_EQ(r.window(0.9), 4);
    ASSERT_EQ(r.window(0.9), 3);
    r.window(0.9);
    r.window(0.9);  // judged: the cost did not fall
    EXPECT_EQ(r.c.strike, 1);
    EXPECT_EQ(r.c.strike_from, 4);
    // The same window stepped again (over budget for the second window).
    int level = r.c.level;
    for (int w = 0; w < 10 && r.c.undos == 0; ++w) level = r.window(0.9);
    EXPECT_EQ(level, 4);
    EXPECT_EQ(r.c.undos, 1u);
    EXPECT_STREQ(r.c.last_reason, "two down steps did not lower the cost: undone, down steps blocked");
    EXPECT_NEAR(r.c.down_blocked_until - r.now(), 20.0, 1e-9);
}

}  // namespace

namespace {

TEST(ModInternalResolution, TakesNoneOrLinesWithinRange) {
    // Read back as an int, beside the host's own resolution codes.
    static_assert(std::is_same_v<decltype(psx_mod_internal_resolution_request()), int>);
    psx_mod_internal_resolution_reset();
    struct Case {
        unsigned lines;
        int taken;
        int stored;
    };
    // Each case starts from 480 taken before it.
    for (const Case& c : {Case{0, 1, 0}, Case{120, 1, 120}, Case{8192, 1, 8192}, Case{119, 0, 480},
                          Case{8193, 0, 480}, Case{0xFFFFFFFFu, 0, 480}}) {
        ASSERT_EQ(psx_mod_set_internal_resolution(480), 1);
        EXPECT_EQ(psx_mod_set_internal_resolution(c.lines), c.taken) << c.lines;
        EXPECT_EQ(psx_mod_internal_resolution_request(), c.stored) << c.lines;
    }
    psx_mod_internal_resolution_reset();
    EXPECT_EQ(psx_mod_internal_resolution_request(), 0);
}

}  // namespace

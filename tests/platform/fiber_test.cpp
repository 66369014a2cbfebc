#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/fiber.h"

namespace {

struct PingPong {
    PsxFiber main = nullptr;
    PsxFiber other = nullptr;
    std::vector<int> trace;
};

void pong(void* p) {
    auto* s = static_cast<PingPong*>(p);
    for (int i = 0; i < 3; ++i) {
        s->trace.push_back(100 + i);
        psx_fiber_switch(s->main);
    }
    for (;;) psx_fiber_switch(s->main);
}

TEST(Fiber, ConvertTwiceGivesTheSameHandle) {
    PsxFiber a = psx_fiber_convert_thread();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(psx_fiber_convert_thread(), a);
    EXPECT_EQ(psx_fiber_current(), a);
}

TEST(Fiber, DestroyingNullIsHarmless) { psx_fiber_destroy(nullptr); }

TEST(Fiber, TwoFibersTakeTurns) {
    PingPong s;
    s.main = psx_fiber_convert_thread();
    s.other = psx_fiber_create(64 * 1024, pong, &s);
    ASSERT_NE(s.other, nullptr);
    for (int i = 0; i < 3; ++i) {
        s.trace.push_back(i);
        psx_fiber_switch(s.other);
        EXPECT_EQ(psx_fiber_current(), s.main);
    }
    EXPECT_EQ(s.trace, (std::vector<int>{0, 100, 1, 101, 2, 102}));
    psx_fiber_destroy(s.other);  // suspended, not running: only its stack is freed
}

TEST(Fiber, SwitchingToTheRunningFiberReturnsAtOnce) {
    PsxFiber f = psx_fiber_convert_thread();
    psx_fiber_switch(f);
    EXPECT_EQ(psx_fiber_current(), f);
}

// A worker thread's own fiber record goes with the thread (the checked
// build's leak check fails this test when it stays behind).
TEST(Fiber, WorkerThreadsFiberEndsWithTheThread) {
    PsxFiber main_fiber = psx_fiber_convert_thread();
    PsxFiber worker_fiber = nullptr, worker_after = nullptr;
    std::thread worker([&] {
        PingPong s;
        s.main = worker_fiber = psx_fiber_convert_thread();
        s.other = psx_fiber_create(64 * 1024, pong, &s);
        psx_fiber_switch(s.other);
        worker_after = psx_fiber_current();
        psx_fiber_destroy(s.other);
    });
    worker.join();
    ASSERT_NE(worker_fiber, nullptr);
    EXPECT_NE(worker_fiber, main_fiber);
    EXPECT_EQ(worker_after, worker_fiber);
    EXPECT_EQ(psx_fiber_current(), main_fiber);  // the main thread keeps its own
}

// A thread that never became a fiber has nowhere to be resumed, so a switch
// from it must not start the other fiber.
TEST(Fiber, ASwitchFromAThreadThatIsNoFiberReturnsAtOnce) {
    bool ran = false;
    PsxFiber current_after = reinterpret_cast<PsxFiber>(1);
    std::thread worker([&] {
        PsxFiber other = psx_fiber_create(64 * 1024, [](void* p) { *static_cast<bool*>(p) = true; for (;;) {} }, &ran);
        ASSERT_NE(other, nullptr);
        psx_fiber_switch(other);
        current_after = psx_fiber_current();
        psx_fiber_destroy(other);
    });
    worker.join();
    EXPECT_FALSE(ran);
    EXPECT_EQ(current_after, nullptr);
}

// The running fiber is never freed under itself, and a switch to no fiber
// leaves the running one in place: afterwards both still take turns.
TEST(Fiber, DestroyingTheRunningFiberOrSwitchingToNoneChangesNothing) {
    PingPong s;
    s.main = psx_fiber_convert_thread();
    ASSERT_NE(s.main, nullptr);
    psx_fiber_destroy(s.main);
    psx_fiber_switch(nullptr);
    EXPECT_EQ(psx_fiber_current(), s.main);
    EXPECT_EQ(psx_fiber_convert_thread(), s.main);
    const size_t live = psx_fiber_live_count_for_test();
    s.other = psx_fiber_create(64 * 1024, pong, &s);
    ASSERT_NE(s.other, nullptr);
    EXPECT_EQ(psx_fiber_live_count_for_test(), live + 1);
    psx_fiber_switch(s.other);
    EXPECT_EQ(psx_fiber_current(), s.main);
    EXPECT_EQ(s.trace, (std::vector<int>{100}));
    psx_fiber_destroy(s.other);
    EXPECT_EQ(psx_fiber_live_count_for_test(), live);
}

struct DeepCall {
    PsxFiber main = nullptr;
    unsigned sum = 0;
};

// Uses about 12 KiB of its stack, more than the one page a tiny request
// would give.
void deep(void* p) {
    auto* d = static_cast<DeepCall*>(p);
    volatile unsigned char block[12 * 1024];
    for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<unsigned char>(i);
    for (size_t i = 0; i < sizeof block; i += 512) d->sum += block[i];
    for (;;) psx_fiber_switch(d->main);
}

// A tiny stack request still gets a stack of at least 16 KiB.
TEST(Fiber, ATinyStackRequestStillGetsSixteenKilobytes) {
    DeepCall d;
    d.main = psx_fiber_convert_thread();
    PsxFiber f = psx_fiber_create(1, deep, &d);
    ASSERT_NE(f, nullptr);
    psx_fiber_switch(f);
    unsigned want = 0;
    for (size_t i = 0; i < 12 * 1024; i += 512) want += static_cast<unsigned char>(i);
    EXPECT_EQ(d.sum, want);
    psx_fiber_destroy(f);
}

// A stack the system cannot give is a failure: null, and nothing is left
// counted as made.
TEST(Fiber, AStackTheSystemCannotGiveFails) {
    const size_t live = psx_fiber_live_count_for_test();
    EXPECT_EQ(psx_fiber_create(size_t{1} << 60, pong, nullptr), nullptr);
    EXPECT_EQ(psx_fiber_live_count_for_test(), live);
}

TEST(Fiber, CreateWithoutARoutineFails) { EXPECT_EQ(psx_fiber_create(65536, nullptr, nullptr), nullptr); }

// A start routine that returns has no caller to go back to: the process ends
// with a line that says so, in the child the death test forks.
TEST(FiberDeathTest, AStartRoutineThatReturnsEndsTheProcessWithALine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            psx_fiber_convert_thread();
            PsxFiber f = psx_fiber_create(64 * 1024, [](void*) {}, nullptr);
            if (f) psx_fiber_switch(f);
        },
        "tamarind: fiber start routine returned");
}

}  // namespace

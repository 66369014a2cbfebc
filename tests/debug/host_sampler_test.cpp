// The host thread sampler on the test's own thread: it starts once, its
// samples carry the frame the thread is in, and the ring answers only for
// samples it holds.
#include "debug/host_sampler.h"

#include "runtime/gpu/gpu_ports.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace {

TEST(HostSampler, StartsOnceAndSamplesTheCallingThread) {
    host_sampler_reset_for_test();
    s_frame_count = 0x100000007ull;
    ASSERT_EQ(host_sampler_start(), 1);
    EXPECT_EQ(host_sampler_start(), 1) << "a second start does nothing";
    EXPECT_EQ(host_sampler_supported(), 1);
    EXPECT_NE(host_sampler_image_base(), 0u);
    // The sampled thread keeps running while the samples arrive; samples
    // an earlier test left in the ring are not this frame's.
    const uint64_t first = host_sampler_seq();
    volatile uint64_t spin = 0;
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        for (int i = 0; i < 100000; ++i) spin = spin + 1;
        return host_sampler_seq() >= first + 3;
    }));
    const uint64_t seq = host_sampler_seq();
    HostSample s{};
    ASSERT_EQ(host_sampler_get(seq - 1, &s), 1);
    EXPECT_EQ(s.frame, 7u) << "the frame counter's low 32 bits";
    EXPECT_EQ(s.render_pass, 0u);
    EXPECT_EQ(host_sampler_get(host_sampler_seq(), &s), 0) << "not taken yet";
    EXPECT_EQ(host_sampler_get(0, nullptr), 0);
    host_sampler_reset_for_test();
    s_frame_count = 0;
}

// The wake-ups keep a 1 ms grid; a sampler held up for many periods wakes
// once at once and then goes on with the grid, as a periodic timer does.
TEST(HostSampler, MissedWakeUpsAreNotMadeUp) {
    constexpr uint64_t ms = 1000000;
    struct Case {
        uint64_t deadline, now, next;
    } cases[] = {
        {0, 0, 1 * ms},                       // on time: one period on
        {0, ms / 2, 1 * ms},                  // woke a little late
        {0, 1 * ms, 1 * ms},                  // exactly at the next one: due now
        {0, 50 * ms + ms / 3, 50 * ms},       // 49 periods missed: once, at once
        {50 * ms, 50 * ms + ms / 3, 51 * ms},  // then back on the grid
        {7 * ms + 5, 9 * ms + 4, 8 * ms + 5},   // the grid keeps its phase
        {7 * ms + 5, 9 * ms + 6, 9 * ms + 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host_sampler_next_wake_ns(c.deadline, c.now), c.next) << c.deadline << " at " << c.now;
    }
}

}  // namespace

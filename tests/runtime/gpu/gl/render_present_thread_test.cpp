// The render thread's command ring and the present thread: record layout and
// padding, refused records, the frames-ahead limit, lending the GL context
// back, and the present thread's slots, queue and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/switches.h"
#include "runtime/gpu/present/present_thread.h"
#include "runtime/gpu/gl/render_thread.h"

namespace {

using namespace std::chrono_literals;

struct Executed {
    uint16_t kind;
    uint32_t payload_bytes;
    uint32_t first_word;
};

// What the render thread did, and a gate that holds it inside exec.
struct RingLog {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<Executed> executed;
    std::vector<std::pair<bool, int>> binds;  // (on render thread, bind)
    bool hold_exec = false;
};
RingLog* g_log = nullptr;

void log_exec(void*, const RtRecordHeader* h, const void* payload) {
    std::unique_lock<std::mutex> lock(g_log->mu);
    uint32_t first = 0;
    if (h->payload_bytes >= 4) std::memcpy(&first, payload, 4);
    g_log->executed.push_back({h->kind, h->payload_bytes, first});
    g_log->cv.notify_all();
    g_log->cv.wait(lock, [] { return !g_log->hold_exec; });
}

void log_bind(void*, int bind) {
    std::lock_guard<std::mutex> lock(g_log->mu);
    g_log->binds.push_back({rt_on_render_thread() != 0, bind});
}

class RenderRing : public testing::Test {
protected:
    void SetUp() override { g_log = &log_; }
    void TearDown() override {
        release_exec();
        rt_stop();
        g_log = nullptr;
    }
    void start(int frames_ahead = 2) {
        const RtConfig config{1u << 20, frames_ahead, log_exec, log_bind, nullptr, nullptr};
        ASSERT_EQ(rt_start(&config), 1);
    }
    void record(uint16_t kind, uint32_t payload, uint32_t tag) {
        void* p = rt_cmd_begin(kind, 0, payload);
        ASSERT_NE(p, nullptr);
        if (payload >= 4) std::memcpy(p, &tag, 4);
        rt_cmd_commit();
    }
    void release_exec() {
        std::lock_guard<std::mutex> lock(log_.mu);
        log_.hold_exec = false;
        log_.cv.notify_all();
    }
    RingLog log_;
};

TEST_F(RenderRing, RecordCrossingTheEndIsPrecededByPadding) {
    start();
    record(1, 524272, 0xA);                  // 524288 bytes: exactly half the ring
    record(2, 524240, 0xB);                  // ends 32 bytes before the ring's end
    record(3, 32, 0xC);                      // 48 bytes: padding, then offset 0
    rt_drain();
    ASSERT_EQ(log_.executed.size(), 3u) << "the padding record is skipped";
    EXPECT_EQ(log_.executed[2].kind, 3);
    EXPECT_EQ(log_.executed[2].first_word, 0xCu);
    RtStats st{};
    rt_get_stats(&st);
    EXPECT_EQ(st.records_committed, 3u);
    EXPECT_EQ(st.bytes_committed, 524288u + 524256u + 48u) << "padding is not counted";
    EXPECT_EQ(rt_has_pending_records(), 0);
}

TEST_F(RenderRing, RefusesOversizeOpenAndKindZeroRecords) {
    EXPECT_EQ(rt_cmd_begin(1, 0, 16), nullptr) << "not running";
    start();
    EXPECT_EQ(rt_cmd_begin(0, 0, 16), nullptr);
    EXPECT_EQ(rt_cmd_begin(1, 0, 524273), nullptr);
    RtStats st{};
    rt_get_stats(&st);
    EXPECT_EQ(st.refused_oversize, 1u);
    ASSERT_NE(rt_cmd_begin(1, 0, 524272), nullptr);
    EXPECT_EQ(rt_cmd_begin(1, 0, 16), nullptr) << "a record is open";
    rt_cmd_commit();
    rt_cmd_commit();  // nothing open: nothing happens
    rt_drain();
    EXPECT_EQ(log_.executed.size(), 1u);
}

TEST_F(RenderRing, PublishBatchFromTheSwitch) {
    for (const char* value : {"1", "0", "5000", "abc", " 1", "+1", "1 ", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(value ? value : "unset");
        psx_switch_set(PSX_SW_RENDER_THREAD_PUBLISH, value);
        start();
        // Let the render thread fall asleep: only a publish it is woken for,
        // or one it finds while awake, reaches it.
        std::this_thread::sleep_for(50ms);
        // Held inside its execution, a woken thread cannot finish the record
        // before it is looked at, however the threads are scheduled.
        {
            std::lock_guard<std::mutex> lock(log_.mu);
            log_.hold_exec = true;
        }
        record(1, 16, 1);
        const bool one = value && std::string(value) == "1";
        EXPECT_EQ(rt_has_pending_records(), one ? 1 : 0) << "published at once only with a batch of 1";
        release_exec();
        rt_drain();
        EXPECT_EQ(rt_has_pending_records(), 0);
        rt_stop();
    }
    psx_switch_set(PSX_SW_RENDER_THREAD_PUBLISH, nullptr);
}

TEST_F(RenderRing, FramesAheadLimitHoldsTheProducer) {
    start(1);
    log_.hold_exec = true;
    record(1, 16, 1);
    rt_frame_end();  // one frame ahead: allowed
    {
        std::unique_lock<std::mutex> lock(log_.mu);
        ASSERT_TRUE(log_.cv.wait_for(lock, 2s, [&] { return !log_.executed.empty(); }));
    }
    // Taken before the releaser starts: the release comes at least 100 ms
    // after it, however the threads are scheduled.
    const auto t0 = std::chrono::steady_clock::now();
    std::thread releaser([&] {
        std::this_thread::sleep_for(100ms);
        release_exec();
    });
    rt_frame_end();  // two ahead: waits for the render thread's first marker
    const auto waited = std::chrono::steady_clock::now() - t0;
    releaser.join();
    EXPECT_GE(waited, 100ms);
    RtStats st{};
    rt_get_stats(&st);
    EXPECT_EQ(st.frame_throttle_waits, 1u);
    EXPECT_EQ(st.frames_produced, 2u);
    rt_drain();
    rt_get_stats(&st);
    EXPECT_EQ(st.frames_consumed, 2u);
    EXPECT_EQ(rt_frames_ahead(), 0u);
}

TEST_F(RenderRing, AcquireLendsTheContextAndStopWhileHeldKeepsIt) {
    start();
    record(1, 16, 1);
    for (int i = 0; i < 70; ++i) {
        static const char* const kLabels[2] = {"even", "odd"};
        rt_acquire(kLabels[i % 2]);
        ASSERT_EQ(rt_held(), 1);
        rt_frame_end();  // held: produced and consumed at once
        rt_release();
        ASSERT_EQ(rt_held(), 0);
    }
    EXPECT_EQ(log_.executed.size(), 1u) << "the ring was drained before the first acquisition";
    RtAcquireEvent events[100];
    ASSERT_EQ(rt_acquire_events(events, 100), 64);
    EXPECT_STREQ(events[0].label, "odd") << "newest first";
    EXPECT_STREQ(events[1].label, "even");
    EXPECT_EQ(events[0].frames_produced, 69u);
    RtStats st{};
    rt_get_stats(&st);
    EXPECT_EQ(st.acquisitions, 70u);
    EXPECT_EQ(st.releases, 70u);
    EXPECT_EQ(st.frames_produced, st.frames_consumed);

    rt_acquire("final");
    {
        std::lock_guard<std::mutex> lock(log_.mu);
        log_.binds.clear();
    }
    rt_stop();
    EXPECT_EQ(rt_running(), 0);
    EXPECT_TRUE(log_.binds.empty()) << "the caller keeps the context; the render thread leaves it alone";
}

// Records that the render thread executes one by one as the test lets it:
// record k (from 1) waits inside exec until k records are allowed.
struct ExecGate {
    std::mutex mu;
    std::condition_variable cv;
    int entered = 0;
    int allowed = 0;
    void allow(int n) {
        std::lock_guard<std::mutex> lock(mu);
        allowed = n;
        cv.notify_all();
    }
};
ExecGate* g_gate = nullptr;

void gated_exec(void*, const RtRecordHeader*, const void*) {
    std::unique_lock<std::mutex> lock(g_gate->mu);
    const int k = ++g_gate->entered;
    g_gate->cv.notify_all();
    g_gate->cv.wait(lock, [k] { return g_gate->allowed >= k; });
}
void quiet_bind(void*, int) {}

// Clock readings the producer makes: it reads the clock when a wait begins.
std::atomic<int> g_producer_clock_reads{0};
uint64_t counting_clock() {
    if (!rt_on_render_thread()) g_producer_clock_reads.fetch_add(1);
    return 0;
}

// A producer that has to wait signals the render thread only when that
// thread has said that it sleeps; here the thread is inside a record's exec
// whenever the producer could signal it.
TEST_F(RenderRing, AWaitingProducerSignalsTheRenderThreadOnlyWhenItSleeps) {
    enum Wait { kFrameLimit, kRoom };
    for (const Wait wait : {kFrameLimit, kRoom}) {
        SCOPED_TRACE(wait == kFrameLimit ? "frames-ahead limit" : "room");
        ExecGate gate;
        g_gate = &gate;
        struct Cleanup {  // also when an assertion ends the case early
            ExecGate& gate;
            ~Cleanup() {
                gate.allow(1 << 30);
                rt_stop();
                rt_set_clock_for_test(nullptr);
            }
        } cleanup{gate};
        g_producer_clock_reads = 0;
        rt_set_clock_for_test(counting_clock);
        const RtConfig config{1u << 20, 1, gated_exec, quiet_bind, nullptr, nullptr};
        ASSERT_EQ(rt_start(&config), 1);
        record(1, wait == kRoom ? 524272 : 16, 1);  // kRoom: the ring's first half
        if (wait == kRoom) record(1, 16, 2);          // where the thread waits next
        rt_kick();
        {
            std::unique_lock<std::mutex> lock(gate.mu);
            ASSERT_TRUE(gate.cv.wait_for(lock, 10s, [&] { return gate.entered == 1; }));
        }
        const uint64_t signals = rt_consumer_signals_for_test();
        // The first record is let go once the producer's wait has begun.
        std::thread releaser([&] {
            while (g_producer_clock_reads.load() == 0) std::this_thread::yield();
            gate.allow(1);
        });
        if (wait == kFrameLimit) {
            rt_frame_end();
            rt_frame_end();  // two ahead of a thread still inside the first record
        } else {
            record(1, 524272, 3);  // needs the first record's room
        }
        releaser.join();
        EXPECT_EQ(rt_backpressure_events(), 1u);
        EXPECT_EQ(rt_consumer_signals_for_test(), signals);
    }
}

// The render thread's idle time is its sleep: the time it lends the context
// to the emulation thread is not idle.
std::atomic<uint64_t> g_fake_now{0};
uint64_t fake_now() { return g_fake_now.load(); }

TEST_F(RenderRing, ParkedTimeIsNotIdleTime) {
    g_fake_now = 0;
    rt_set_clock_for_test(fake_now);
    start();
    record(1, 16, 1);
    rt_drain();
    rt_acquire("parked");
    g_fake_now = 5000000000u;  // the thread is parked the whole five seconds
    rt_release();
    record(1, 16, 2);
    rt_drain();  // executed only after the thread has counted its last wait
    const uint64_t idle = rt_render_idle_ns();
    rt_stop();
    rt_set_clock_for_test(nullptr);
    EXPECT_EQ(log_.executed.size(), 2u);
    EXPECT_LT(idle, 5000000000u);
}

TEST_F(RenderRing, StatisticsAndEventsGivenNoBufferWriteNothing) {
    start();
    rt_acquire("one");
    rt_release();
    rt_get_stats(nullptr);
    EXPECT_EQ(rt_acquire_events(nullptr, 4), 0);
    RtAcquireEvent event{};
    EXPECT_EQ(rt_acquire_events(&event, 0), 0);
    ASSERT_EQ(rt_acquire_events(&event, 1), 1);
    EXPECT_STREQ(event.label, "one");
}

TEST_F(RenderRing, StartNeedsAValidConfigAndGivesTheContextBackOnStop) {
    RtConfig config{1u << 20, 0, log_exec, log_bind, nullptr, nullptr};
    config.ring_bytes = (1u << 20) + 16;
    EXPECT_EQ(rt_start(&config), 0);
    config.ring_bytes = 1u << 19;
    EXPECT_EQ(rt_start(&config), 0);
    config.ring_bytes = 1u << 20;
    config.exec = nullptr;
    EXPECT_EQ(rt_start(&config), 0);
    EXPECT_EQ(rt_start(nullptr), 0);
    config.exec = log_exec;
    ASSERT_EQ(rt_start(&config), 1);
    EXPECT_EQ(rt_start(&config), 0) << "already running";
    RtStats st{};
    rt_get_stats(&st);
    EXPECT_EQ(st.frames_ahead_limit, 1u) << "0 becomes 1";
    rt_stop();
    ASSERT_GE(log_.binds.size(), 3u);
    EXPECT_EQ(log_.binds.front(), std::make_pair(false, 0)) << "the caller lets go first";
    EXPECT_EQ(log_.binds.back(), std::make_pair(false, 1)) << "and binds again after the stop";
}

// Present thread.
struct PresentLog {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::pair<int, uint64_t>> presented;
    std::vector<uint64_t> disposed;
    bool hold = false;
    int bind_result = 1;
};
PresentLog* g_plog = nullptr;

int pt_bind(void*, int bind) { return bind ? g_plog->bind_result : 1; }
uint64_t pt_present(void*, int slot, uint64_t payload) {
    std::unique_lock<std::mutex> lock(g_plog->mu);
    g_plog->cv.wait(lock, [] { return !g_plog->hold; });
    g_plog->presented.push_back({slot, payload});
    return payload + 1000;
}
void pt_dispose(void*, uint64_t result) {
    std::lock_guard<std::mutex> lock(g_plog->mu);
    g_plog->disposed.push_back(result);
}

class PresentThread : public testing::Test {
protected:
    void SetUp() override { g_plog = &log_; }
    void TearDown() override {
        set_hold(false);
        pt_stop();
        g_plog = nullptr;
    }
    void start(int slots) {
        const PtConfig config{slots, pt_bind, pt_present, pt_dispose, nullptr};
        ASSERT_EQ(pt_start(&config), 1);
    }
    void set_hold(bool on) {
        std::lock_guard<std::mutex> lock(log_.mu);
        log_.hold = on;
        log_.cv.notify_all();
    }
    PresentLog log_;
};

TEST_F(PresentThread, SlotCountAndContextDecideTheStart) {
    for (int slots : {1, 5}) {
        const PtConfig config{slots, pt_bind, pt_present, pt_dispose, nullptr};
        EXPECT_EQ(pt_start(&config), 0) << slots;
    }
    log_.bind_result = 0;
    const PtConfig config{2, pt_bind, pt_present, pt_dispose, nullptr};
    EXPECT_EQ(pt_start(&config), 0) << "the thread's context could not be bound";
    EXPECT_EQ(pt_current(), -1);
    EXPECT_EQ(pt_submit(1, nullptr, nullptr), -1);
    EXPECT_EQ(pt_stop(), 0);
}

TEST_F(PresentThread, SecondSubmitWithTwoSlotsWaitsForThePresent) {
    start(2);
    EXPECT_EQ(pt_current(), 0);
    EXPECT_EQ(pt_optional_room(), 0) << "two slots never have two free";
    set_hold(true);
    uint64_t result = 7, wait_ns = 7;
    EXPECT_EQ(pt_submit(10, &result, &wait_ns), 1);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(wait_ns, 0u);
    const auto t0 = std::chrono::steady_clock::now();
    std::thread releaser([&] {
        std::this_thread::sleep_for(100ms);
        set_hold(false);
    });
    EXPECT_EQ(pt_submit(11, &result, &wait_ns), 0);
    const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0);
    releaser.join();
    EXPECT_GE(took, 100ms) << "the submit waited for the release";
    // The wait it reports is its own share of that (when it began depends on
    // the scheduler, not on the release).
    EXPECT_GT(wait_ns, 0u);
    EXPECT_LE(wait_ns, static_cast<uint64_t>(took.count()));
    EXPECT_EQ(result, 1010u) << "slot 0's present result comes back with it";
    PtStats st{};
    pt_get_stats(&st);
    EXPECT_EQ(st.waits, 1u);
    EXPECT_EQ(st.slots, 2u);
}

TEST_F(PresentThread, OptionalRoomOnlyWhenBothOtherSlotsAreFree) {
    start(3);
    EXPECT_EQ(pt_optional_room(), 1);
    set_hold(true);
    EXPECT_EQ(pt_submit(1, nullptr, nullptr), 1);
    EXPECT_EQ(pt_current(), 1);
    EXPECT_EQ(pt_optional_room(), 0);
    set_hold(false);
    pt_drain();
    EXPECT_EQ(pt_optional_room(), 1);
}

TEST_F(PresentThread, StopPresentsWhatIsQueuedThenDisposes) {
    start(3);
    set_hold(true);
    pt_submit(1, nullptr, nullptr);
    pt_submit(2, nullptr, nullptr);
    set_hold(false);
    EXPECT_EQ(pt_stop(), 1);
    ASSERT_EQ(log_.presented.size(), 2u);
    EXPECT_EQ(log_.presented[0], std::make_pair(0, uint64_t{1}));
    EXPECT_EQ(log_.presented[1], std::make_pair(1, uint64_t{2}));
    std::vector<uint64_t> disposed = log_.disposed;
    std::sort(disposed.begin(), disposed.end());
    EXPECT_EQ(disposed, (std::vector<uint64_t>{1001, 1002}));
    EXPECT_EQ(pt_running(), 0);
}

}  // namespace

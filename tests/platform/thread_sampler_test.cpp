// Sampling another thread: its instruction pointer and a named stack.
#include "platform/stack_trace.h"
#include "platform/thread_sampler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace Tamarind::platform {
namespace {

std::atomic<bool> g_run{true};
std::atomic<uint64_t> g_sink{0};

__attribute__((noinline)) void sampled_busy_loop() {
    while (g_run.load(std::memory_order_relaxed)) g_sink.fetch_add(1, std::memory_order_relaxed);
}

void probe(void* user) { *static_cast<int*>(user) = 42; }

TEST(ThreadSampler, ReadsAnotherThreadsStackWithNames) {
    g_run = true;
    SampledThread target;
    std::atomic<bool> ready{false};
    std::thread worker([&] {
        target = sampled_thread_current();
        ready = true;
        sampled_busy_loop();
    });
    while (!ready) std::this_thread::yield();
    uintptr_t pc = 0;
    int seen = 0;
    ASSERT_TRUE(sample_thread(target, &pc, probe, &seen, 2000));
    EXPECT_NE(pc, 0u);
    EXPECT_EQ(seen, 42) << "the probe ran on the target";
    void* frames[64];
    const int n = sample_thread_stack(target, frames, 64, 2000);
    ASSERT_GT(n, 0);
    bool named = false;
    for (int i = 0; i < n; ++i) named = named || symbol_name(frames[i]).find("sampled_busy_loop") != std::string::npos;
    EXPECT_TRUE(named);
    g_run = false;
    worker.join();
    EXPECT_FALSE(sample_thread(SampledThread{}, &pc, nullptr, nullptr, 100)) << "no target";
}

TEST(StackTrace, MemoryMapAndProgramText) {
    static MemoryRegion regions[4096];
    const int n = read_memory_regions(regions, 4096);
    ASSERT_GT(n, 0);
    int local = 0;
    const MemoryRegion* stack = find_region(regions, n, reinterpret_cast<uintptr_t>(&local));
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->readable && stack->writable);
    uintptr_t base = 0, lo = 0, hi = 0;
    ASSERT_TRUE(program_text_range(&base, &lo, &hi));
    const auto here = reinterpret_cast<uintptr_t>(&sampled_busy_loop);
    EXPECT_TRUE(here >= lo && here < hi);
    const MemoryRegion* text = find_region(regions, n, here);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->executable);
}

}  // namespace
}  // namespace Tamarind::platform

// Sampling another thread: its instruction pointer and a named stack.
#include "platform/stack_trace.h"
#include "platform/thread_sampler.h"

#include <gtest/gtest.h>

#include <pthread.h>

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

// Every thread of the process is listed with its name and the processor time
// it took: a named thread that spun until it was seen has taken some, and a
// list cut to one entry holds one.
TEST(ThreadSampler, ListsEachThreadWithItsNameAndProcessorTime) {
    g_run = true;
    std::atomic<bool> ready{false};
    std::thread worker([&] {
        pthread_setname_np(pthread_self(), "sampled-spin");
        ready = true;
        sampled_busy_loop();
    });
    while (!ready) std::this_thread::yield();
    ThreadCpuTime threads[64];
    const ThreadCpuTime* spin = nullptr;
    for (int tries = 0; tries < 100000 && !(spin && spin->on_cpu_ns > 0); ++tries) {
        const int n = process_thread_times(threads, 64);
        ASSERT_GE(n, 2) << "this thread and the worker";
        spin = nullptr;
        for (int i = 0; i < n; ++i) {
            if (std::string(threads[i].name) == "sampled-spin") spin = &threads[i];
        }
        ASSERT_NE(spin, nullptr);
        std::this_thread::yield();
    }
    EXPECT_GT(spin->on_cpu_ns, 0u);
    EXPECT_EQ(process_thread_times(threads, 1), 1);
    g_run = false;
    worker.join();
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

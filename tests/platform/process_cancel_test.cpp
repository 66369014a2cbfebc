// Cancelling a run from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/process.h"

using namespace Tamarind::platform;

TEST(ProcessCancel, EndsTheChildWhetherItWritesOrNot) {
    for (const char* script : {"sleep 30", "exec >/dev/null 2>&1; sleep 30", "while :; do echo x; sleep 0.01; done"}) {
        std::atomic<bool> cancel{false};
        ProcessOptions o;
        o.cancel = &cancel;
        ProcessResult r;
        const auto started = std::chrono::steady_clock::now();
        std::thread runner([&] { r = run_process({"/bin/sh", "-c", script}, o); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel = true;
        runner.join();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << script;
        EXPECT_EQ(r.end, ProcessEnd::signaled) << script << ": " << describe(r);
    }
}

TEST(ProcessCancel, AnUnsetFlagChangesNothing) {
    std::atomic<bool> cancel{false};
    ProcessOptions o;
    o.cancel = &cancel;
    const ProcessResult r = run_process({"/bin/sh", "-c", "echo out; exit 3"}, o);
    EXPECT_EQ(r.end, ProcessEnd::exited);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "out\n");
}

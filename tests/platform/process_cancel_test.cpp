// Cancelling a run from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/process.h"
#include "support/temp_dir.h"
#include "support/wait.h"

using namespace Tamarind::platform;

// Each child says when it runs and would mark its natural end 30 seconds
// later: a cancelled one never gets there.
TEST(ProcessCancel, EndsTheChildWhetherItWritesOrNot) {
    Tamarind::test::TempDir dir;
    const std::string started = (dir / "started").string(), finished = (dir / "finished").string();
    for (const std::string body : {"sleep 30", "exec >/dev/null 2>&1; sleep 30",
                                   "i=0; while [ $i -lt 3000 ]; do echo x; sleep 0.01; i=$((i+1)); done"}) {
        const std::string script = "touch '" + started + "'; " + body + "; touch '" + finished + "'";
        std::filesystem::remove(started);
        std::atomic<bool> cancel{false};
        ProcessOptions o;
        o.cancel = &cancel;
        ProcessResult r;
        std::thread runner([&] { r = run_process({"/bin/sh", "-c", script}, o); });
        EXPECT_TRUE(Tamarind::test::wait_until([&] { return std::filesystem::exists(started); })) << body;
        cancel = true;
        runner.join();
        EXPECT_EQ(r.end, ProcessEnd::signaled) << body << ": " << describe(r);
        EXPECT_FALSE(std::filesystem::exists(finished)) << body;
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

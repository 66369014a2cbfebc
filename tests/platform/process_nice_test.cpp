// A child started below normal priority: it and what it starts run at the
// raised niceness from their start, and the caller's own stays as it was.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "support/tools.h"

namespace Tamarind::platform {
namespace {

int thread_niceness() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }

// The niceness a child reports, through the shell's own child (coreutils'
// "nice" without arguments prints it).
int child_niceness(int nice) {
    ProcessOptions options;
    options.nice = nice;
    const ProcessResult r = run_process({"sh", "-c", "nice"}, options);
    EXPECT_TRUE(r.succeeded()) << describe(r);
    return std::stoi(r.out);
}

TEST(ProcessNice, TheChildAndItsChildrenRunAtTheRaisedNiceness) {
    if (!Tamarind::test::have_tool("nice")) GTEST_SKIP() << "no nice program";
    const int own = thread_niceness();
    if (own >= 19) GTEST_SKIP() << "already at the lowest priority";
    struct Case {
        int nice;
        int expected;
    };
    const Case cases[] = {{0, own}, {-5, own}, {3, std::min(19, own + 3)}, {10, std::min(19, own + 10)},
                          {1000, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nice);
        EXPECT_EQ(child_niceness(c.nice), c.expected);
        EXPECT_EQ(thread_niceness(), own) << "the caller keeps its priority";
    }
}

TEST(ProcessNice, AMissingProgramStillFailsAsItself) {
    ProcessOptions options;
    options.nice = 10;
    const ProcessResult r = run_process({"/nonexistent/program"}, options);
    EXPECT_EQ(r.end, ProcessEnd::failed);
    EXPECT_EQ(r.error, ENOENT);
}

}  // namespace
}  // namespace Tamarind::platform

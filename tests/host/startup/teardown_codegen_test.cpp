// Teardown ends the code-generation host's children: a generator or
// toolchain probe asked for afterwards is refused instead of started.
#include "host/startup/teardown.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "codegen/toolchain_paths.h"

namespace {

TEST(TeardownCodegen, NoHostChildStartsAfterShutdown) {
    codegen_host_allow_children();
    ASSERT_TRUE(tc_run({"/bin/true"}).succeeded());
    shutdown_runtime();
    const auto r = tc_run({"/bin/true"});
    EXPECT_EQ(r.end, Tamarind::platform::ProcessEnd::failed);
    EXPECT_EQ(r.error, ECANCELED);
    codegen_host_allow_children();
}

}  // namespace

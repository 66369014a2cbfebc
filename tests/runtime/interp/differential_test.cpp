// The interpreter against a reference MIPS CPU: each freestanding program
// runs under qemu-mipsel and through the interpreter; output and exit code
// must match.
#include <gtest/gtest.h>

#include "platform/process.h"
#include "support/temp_dir.h"
#include "tests/runtime/interp/guest_program.h"

namespace Tamarind::test {
namespace {

using platform::ProcessEnd;
using platform::ProcessResult;
using platform::run_process;

class Differential : public ::testing::TestWithParam<const char*> {};

TEST_P(Differential, MatchesReferenceCpu) {
    if (platform::find_program("mipsel-linux-gnu-gcc").empty() || platform::find_program("qemu-mipsel").empty())
        GTEST_SKIP() << "mipsel-linux-gnu-gcc or qemu-mipsel not installed";
    TempDir dir;
    auto elf = dir / GetParam();
    ProcessResult cc = run_process(program_build_command(GetParam(), elf));
    ASSERT_EQ(cc.exit_code, 0) << platform::describe(cc) << "\n" << cc.err;

    ProcessResult expected = run_process({"qemu-mipsel", elf.string()});
    ASSERT_NE(expected.end, ProcessEnd::signaled) << platform::describe(expected);
    ASSERT_GE(expected.exit_code, 0) << platform::describe(expected);
    ASSERT_FALSE(expected.out.empty());

    GuestImage img;
    ASSERT_TRUE(load_elf(elf, &img));
    InterpMachine m;
    m.load(img);
    auto got = m.run(img, 50'000'000);
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.output, expected.out);
    EXPECT_EQ(got.exit_code, expected.exit_code);
}

INSTANTIATE_TEST_SUITE_P(Programs, Differential, ::testing::Values("control", "arith", "packed", "bench_mix"));

}  // namespace
}  // namespace Tamarind::test

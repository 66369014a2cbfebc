// The interpreter against a reference MIPS CPU: each freestanding program
// runs under qemu-mipsel and through the interpreter; output and exit code
// must match.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tests/runtime/interp/guest_program.h"

namespace tamarind::test {
namespace {

class Differential : public ::testing::TestWithParam<const char*> {};

TEST_P(Differential, MatchesReferenceCpu) {
    CrossTools tools = find_cross_tools();
    if (!tools.available()) GTEST_SKIP() << "mipsel-linux-gnu-gcc or qemu-mipsel not installed";
    TempDir dir;
    auto elf = dir / GetParam();
    std::string log;
    ASSERT_TRUE(build_program(tools, GetParam(), elf, &log)) << log;

    std::string expected;
    int expected_rc = run_command({tools.qemu, elf.string()}, &expected);
    ASSERT_GE(expected_rc, 0) << "qemu-mipsel did not run: " << expected;
    ASSERT_FALSE(expected.empty());

    GuestImage img;
    ASSERT_TRUE(load_elf(elf, &img));
    InterpMachine m;
    m.load(img);
    auto got = m.run(img, 50'000'000);
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.output, expected);
    EXPECT_EQ(got.exit_code, expected_rc);
}

INSTANTIATE_TEST_SUITE_P(Programs, Differential, ::testing::Values("control", "arith", "packed", "bench_mix"));

}  // namespace
}  // namespace tamarind::test

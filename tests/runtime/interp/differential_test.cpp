// The interpreter against a reference MIPS CPU: each freestanding program
// runs under qemu-mipsel and through the interpreter; output and exit code
// must match.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tests/runtime/dispatch/tool_runner.h"
#include "tests/runtime/interp/guest_program.h"

namespace tamarind::test {
namespace {

class Differential : public ::testing::TestWithParam<const char*> {};

TEST_P(Differential, MatchesReferenceCpu) {
    if (!on_path("mipsel-linux-gnu-gcc") || !on_path("qemu-mipsel"))
        GTEST_SKIP() << "mipsel-linux-gnu-gcc or qemu-mipsel not installed";
    TempDir dir;
    auto elf = dir / GetParam();
    RunResult cc = run(program_build_command(GetParam(), elf), dir);
    ASSERT_EQ(cc.code, 0) << cc.err;

    RunResult expected = run({"qemu-mipsel", elf.string()}, dir);
    ASSERT_FALSE(expected.signaled);
    ASSERT_GE(expected.code, 0);
    ASSERT_FALSE(expected.out.empty());

    GuestImage img;
    ASSERT_TRUE(load_elf(elf, &img));
    InterpMachine m;
    m.load(img);
    auto got = m.run(img, 50'000'000);
    EXPECT_EQ(got.error, "");
    EXPECT_EQ(got.output, expected.out);
    EXPECT_EQ(got.exit_code, expected.code);
}

INSTANTIATE_TEST_SUITE_P(Programs, Differential, ::testing::Values("control", "arith", "packed", "bench_mix"));

}  // namespace
}  // namespace tamarind::test

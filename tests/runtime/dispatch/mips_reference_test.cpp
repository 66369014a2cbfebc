// LWL/LWR/SWL/SWR and ADD/SUB overflow against a reference MIPS I CPU: a
// freestanding program built with Debian's mipsel cross compiler for the
// R3000 and run under qemu-mipsel. Skipped when the tools are missing.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>

#include "psx_generated.h"
#include "platform/process.h"
#include "runtime/dispatch/guest_arith.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

using platform::ProcessEnd;
using platform::ProcessResult;
using platform::run_process;

class MipsReference : public ::testing::Test {
protected:
    void SetUp() override {
        if (platform::find_program("mipsel-linux-gnu-gcc").empty() || platform::find_program("qemu-mipsel").empty()) {
            GTEST_SKIP() << "mipsel-linux-gnu-gcc or qemu-mipsel not installed";
        }
        // The overflow cases die of their trap: no core files, for this test
        // only (the hard limit stays, so the soft one can be put back).
        if (getrlimit(RLIMIT_CORE, &saved_core_) == 0) {
            const struct rlimit no_core = {0, saved_core_.rlim_max};
            core_limited_ = setrlimit(RLIMIT_CORE, &no_core) == 0;
        }
        cwd_ = std::make_unique<ScopedCwd>(dir_.path());
        exe_ = (dir_ / "reference").string();
        ProcessResult cc = run_process({"mipsel-linux-gnu-gcc", "-march=r3000", "-mfp32", "-msoft-float",
                                        "-mno-abicalls", "-fno-pic", "-ffreestanding", "-nostdlib", "-static", "-O1",
                                        "-o", exe_,
                                        std::string(TAMARIND_SOURCE_DIR) + "/tests/runtime/dispatch/mips/reference.c"});
        ASSERT_EQ(cc.exit_code, 0) << "cross compiler failed: " << platform::describe(cc) << "\n" << cc.err;
    }
    void TearDown() override {
        if (core_limited_) setrlimit(RLIMIT_CORE, &saved_core_);
    }
    TempDir dir_;
    std::unique_ptr<ScopedCwd> cwd_;
    std::string exe_;
    struct rlimit saved_core_ {};
    bool core_limited_ = false;
};

constexpr uint32_t kMem0 = 0x44332211u, kMem1 = 0x88776655u, kReg = 0xAABBCCDDu;
uint32_t g_mem[2];
uint32_t read_mem(uint32_t a) { return g_mem[(a >> 2) & 1u]; }
void write_mem(uint32_t a, uint32_t v) { g_mem[(a >> 2) & 1u] = v; }

std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08x\n", v);
    return b;
}

TEST_F(MipsReference, UnalignedLoadsAndStoresMatch) {
    ProcessResult ref = run_process({"qemu-mipsel", exe_});
    ASSERT_EQ(ref.exit_code, 0) << platform::describe(ref);
    CPUState ctx{};
    ctx.read_word = read_mem;
    ctx.write_word = write_mem;
    std::string ours;
    for (uint32_t off = 0; off < 4; ++off) {
        g_mem[0] = kMem0;
        g_mem[1] = kMem1;
        ours += hex(psx_lwl(read_mem, 0x1000u + off, kReg));
        ours += hex(psx_lwr(read_mem, 0x1000u + off, kReg));
        psx_swl(&ctx, 0x1000u + off, kReg);
        ours += hex(g_mem[0]);
        g_mem[0] = kMem0;
        psx_swr(&ctx, 0x1000u + off, kReg);
        ours += hex(g_mem[0]);
    }
    EXPECT_EQ(ours, ref.out);
}

TEST_F(MipsReference, AddAndSubOverflowTrapLikeTheCpu) {
    // Keep in step with k_cases in mips/reference.c.
    const uint32_t cases[][3] = {
        {0, 0x7FFFFFFFu, 1}, {0, 0xFFFFFFFFu, 1}, {0, 0x80000000u, 0xFFFFFFFFu}, {0, 0x40000000u, 0x40000000u},
        {1, 0x80000000u, 1}, {1, 0x7FFFFFFFu, 0xFFFFFFFFu}, {1, 5, 7}, {1, 0, 0x80000000u},
    };
    for (int i = 0; i < 8; ++i) {
        ProcessResult ref = run_process({"qemu-mipsel", exe_, std::to_string(i)});
        bool is_add = cases[i][0] == 0;
        uint32_t a = cases[i][1], b = cases[i][2];
        int ours = is_add ? psx_add_overflows(a, b) : psx_sub_overflows(a, b);
        EXPECT_EQ(ours != 0, ref.end == ProcessEnd::signaled || ref.exit_code != 0) << "case " << i;
        if (!ours) {
            EXPECT_EQ(ref.out, hex(is_add ? a + b : a - b)) << "case " << i;
        }
    }
}

}  // namespace
}  // namespace Tamarind::test

// The overlay compiler runs below normal priority: a stand-in compiler
// notes the niceness it was started with.
#include "codegen/codegen_services.h"
#include "codegen/overlay_compile.h"
#include "support/wait.h"
#include "tests/runtime/dynamic/shard_fixture.h"

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace Tamarind::test {
namespace {

class CompilePriority : public ShardTest {
protected:
    void SetUp() override {
        ShardTest::SetUp();
        autocompile_reset_for_test();
        if (platform::find_program("python3").empty()) GTEST_SKIP() << "no python3";
    }
    void TearDown() override {
        autocompile_reset_for_test();
        ShardTest::TearDown();
    }
};

TEST_F(CompilePriority, TheCompilerChildRunsBelowNormalPriority) {
    const int own = ::getpriority(PRIO_PROCESS, 0);
    const fs::path script = tmp_.path() / "compiler.py";
    const fs::path noted = tmp_.path() / "nice.txt";
    std::ofstream(script) << "import os, sys\n"
                             "open(sys.argv[1], 'w').write(str(os.nice(0)))\n"
                             "print('PSX_SHARD_RESULT ok=0 failed=0 skipped=0')\n";
    autocompile_set_cache_paths(root_.c_str(), (tmp_.path() / "overlay_captures.json").c_str());
    testing::internal::CaptureStdout();
    autocompile_configure({"python3", script.string(), noted.string()}, tmp_.path().c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(autocompile_request(), 1);
    ASSERT_TRUE(Tamarind::test::wait_until([] {
        autocompile_poll_main();
        return !autocompile_busy();
    }));
    std::string text;
    std::getline(std::ifstream(noted), text);
    EXPECT_EQ(text, std::to_string(std::min(19, own + kCompilerNice)));
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), own) << "the runtime keeps its priority";
}

}  // namespace
}  // namespace Tamarind::test

// The live compile tier with a stand-in overlay compiler: a python3 script
// that prints the protocol lines a test gives it and notes its environment.
#include "codegen/codegen_services.h"
#include "codegen/compile_status.h"
#include "codegen/overlay_compile.h"
#include "runtime/interp/dirty_dispatch.h"
#include "support/wait.h"
#include "tests/codegen/span_log.h"
#include "tests/runtime/dynamic/shard_fixture.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Tamarind::test {
namespace {

constexpr uint32_t kReturn = 0x80001000u;

class LiveCompile : public ShardTest {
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
    // The stand-in compiler: prints `output`, exits with `status`, and
    // writes its tier variables to env.txt beside itself.
    void stand_in(const std::string& output, int status = 0) {
        const fs::path script = tmp_.path() / "compiler.py";
        std::ofstream(script) << "import os, sys\n"
                                 "with open(os.path.join(os.path.dirname(sys.argv[0]), 'env.txt'), 'w') as f:\n"
                                 "    for k in sorted(os.environ):\n"
                                 "        if k.startswith('PSX_OVERLAY_') or k in ('TMPDIR', 'TEMP', 'TMP'):\n"
                                 "            f.write(k + '=' + os.environ[k] + '\\n')\n"
                                 "sys.stdout.write(open(sys.argv[1]).read())\n"
                                 "sys.exit(" + std::to_string(status) + ")\n";
        std::ofstream(tmp_.path() / "out.txt") << output;
        autocompile_set_cache_paths(root_.c_str(), (tmp_.path() / "overlay_captures.json").c_str());
        testing::internal::CaptureStdout();
        autocompile_configure({"python3", script.string(), (tmp_.path() / "out.txt").string()}, tmp_.path().c_str());
        testing::internal::GetCapturedStdout();
    }
    // Polls until the run is closed.
    void finish_run() {
        ASSERT_TRUE(Tamarind::test::wait_until([] {
            autocompile_poll_main();
            return !autocompile_busy();
        }));
    }
    uint32_t call_fn() {
        r()[4] = 41;
        r()[2] = 0;
        ctx().gpr[PSX_REG_RA] = kReturn;
        EXPECT_EQ(dirty_ram_dispatch(&ctx(), kFnAddr, 0), 1);
        return r()[2];
    }
};

TEST_F(LiveCompile, AShardTheCompilerPublishesIsCommittedAndRunsNatively) {
    if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
    place(add_one_code(), kFnAddr);
    start_loader();
    // The library is made where the compiler would put it, after the loader
    // scanned the cache: only its announcement makes it known.
    const fs::path so = build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    const int before = overlay_loader_registered_count();
    stand_in("progress 1/1\nPSX_SHARD_PUBLISHED " + so.string() + "\nPSX_SHARD_RESULT ok=1 failed=0 skipped=0 ms=12\n");
    ASSERT_EQ(autocompile_request(), 1);
    EXPECT_EQ(autocompile_request(), 0) << "one run at a time";
    finish_run();
    const AutocompileSnapshot s = autocompile_snapshot(false);
    EXPECT_EQ(s.runs, 1u);
    EXPECT_EQ(s.fails, 0u);
    EXPECT_EQ(s.last_exit, 0);
    EXPECT_EQ(s.prepare_count, 1u);
    EXPECT_EQ(s.units_ok_total, 1u);
    EXPECT_GT(overlay_loader_registered_count(), before);
    const uint64_t insns = g_dirty_ram_insns_run;
    EXPECT_EQ(call_fn(), 42u);
    EXPECT_EQ(g_dirty_ram_insns_run, insns) << "nothing was interpreted";

    const std::string env = read_file(tmp_.path() / "env.txt");
    const std::string tmp = (root_ / "tmp").string();
    for (const std::string& want :
         std::vector<std::string>{"PSX_OVERLAY_ARCH_ABI=linux-x64\n", "PSX_OVERLAY_CACHE_DIR=" + root_.string() + "\n",
          "PSX_OVERLAY_CAPTURES=" + (tmp_.path() / "overlay_captures.json").string() + "\n",
          "PSX_OVERLAY_FLAVOR=4\n", "PSX_OVERLAY_LIVE_AUTOCOMPILE=1\n", "TMPDIR=" + tmp + "\n"}) {
        EXPECT_NE(env.find(want), std::string::npos) << want << " in\n" << env;
    }
}

// A run is timed in its stages: the request that started it, each try to
// prepare a published shard, the compiler's whole life (with its exit code)
// and the close of the run.
TEST_F(LiveCompile, EachStageOfARunIsTimedAsAHostSpan) {
    // A published file that is no library: every try to prepare it fails.
    const fs::path bogus = root_ / "00100000_0000BEEF.so";
    write_file(bogus, "not a library");
    stand_in("PSX_SHARD_PUBLISHED " + bogus.string() + "\nPSX_SHARD_RESULT ok=0 failed=1 skipped=0 ms=1\n", 3);
    SpanLog log;
    ASSERT_EQ(autocompile_request(), 1);
    finish_run();
    const std::vector<SpanRecord> spans = log.spans();
    std::vector<int> kinds;
    for (const SpanRecord& r : spans) kinds.push_back(r.kind);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), PSX_SPAN_COMPILE_REQUEST);
    EXPECT_EQ(kinds.back(), PSX_SPAN_COMPILE_CLOSE);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), PSX_SPAN_SHARD_PREPARE), 3) << "three tries";
    const auto child = std::find_if(spans.begin(), spans.end(),
                                    [](const SpanRecord& r) { return r.kind == PSX_SPAN_COMPILER_CHILD; });
    ASSERT_NE(child, spans.end());
    EXPECT_EQ(child->argument, 3) << "the compiler's exit code";
}

TEST_F(LiveCompile, RunsThatCannotBeTrustedCountAsFailed) {
    start_loader();
    const fs::path outside = tmp_.path() / "elsewhere" / "00100000_0000ABCD.so";
    fs::create_directories(outside.parent_path());
    std::ofstream(outside) << "not a library";
    const struct {
        const char* what;
        std::string output;
        int status;
    } cases[] = {
        {"no result line", "PSX_SHARD_RESULTS are in\nall good\n", 0},
        {"a path outside the cache", "PSX_SHARD_PUBLISHED " + outside.string() + "\nPSX_SHARD_RESULT ok=1 failed=0 skipped=0\n", 0},
        {"a path climbing out of the cache", "PSX_SHARD_PUBLISHED " + root_.string() + "/../elsewhere/00100000_0000ABCD.so\n"
                                             "PSX_SHARD_RESULT ok=1 failed=0 skipped=0\n", 0},
        {"failed units", "SHARD FAIL [unit_a] boom\nPSX_SHARD_RESULT ok=0 failed=1 skipped=0\n", 0},
        {"an overlong line", std::string(1024, 'x') + "\nPSX_SHARD_RESULT ok=0 failed=0 skipped=0\n", 0},
        {"a non-zero exit", "PSX_SHARD_RESULT ok=0 failed=0 skipped=0\n", 3},
        {"a result line with a stray word", "PSX_SHARD_RESULT ok=0 failed=0 skipped=0 done\n", 0},
    };
    const int before = overlay_loader_registered_count();
    uint32_t fails = 0;
    for (const auto& c : cases) {
        autocompile_reset_for_test();
        stand_in(c.output, c.status);
        testing::internal::CaptureStderr();
        ASSERT_EQ(autocompile_request(), 1) << c.what;
        finish_run();
        testing::internal::GetCapturedStderr();
        const AutocompileSnapshot s = autocompile_snapshot(false);
        EXPECT_EQ(s.fails, 1u) << c.what;
        EXPECT_EQ(s.consecutive_fails, 1u) << c.what;
        EXPECT_GT(s.retry_ms, 0u) << c.what;
        EXPECT_EQ(s.prepare_count, 0u) << c.what << ": nothing outside the cache reaches the loader";
        EXPECT_EQ(autocompile_request(), 0) << c.what << ": the retry time has not come";
        fails += s.fails;
    }
    EXPECT_EQ(fails, 7u);
    EXPECT_EQ(overlay_loader_registered_count(), before);
}

TEST_F(LiveCompile, FailedRunsWaitLongerEachTimeUpToFiveMinutes) {
    stand_in("");
    const uint64_t want_s[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 300, 300};
    // The clock stands still, so the delay read back is the whole delay.
    autocompile_set_clock_for_test([]() -> uint64_t { return 5000000; });
    testing::internal::CaptureStdout();
    for (uint64_t s : want_s) {
        autocompile_note_failure();
        EXPECT_EQ(autocompile_snapshot(false).retry_ms, s * 1000);
    }
    autocompile_set_clock_for_test(nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    // The third failure in a row is diagnosed once.
    EXPECT_EQ(out.find("overlay autocompile has failed 3 consecutive runs"), out.rfind("overlay autocompile has failed"));
    ASSERT_NE(autocompile_degraded_reason(), nullptr);
    EXPECT_EQ(std::string(autocompile_degraded_reason()).rfind("overlay autocompile failed 3 consecutive runs", 0), 0u);
}

TEST_F(LiveCompile, FailureLinesAreGroupedByUnitWithTheirCompileError) {
    std::string out = "COMPILE ERROR: unit_a.c\nunit_a.c:3: warning: x\nunit_a.c:4: error: y undeclared\n"
                      "SHARD FAIL [unit_a] gave up\nSHARD FAIL [unit_a] again\n";
    for (int i = 0; i < 9; ++i) out += "SHARD FAIL [u" + std::to_string(i) + "] no\n";
    stand_in(out + "PSX_SHARD_RESULT ok=0 failed=10 skipped=0\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(autocompile_request(), 1);
    finish_run();
    const std::string err = testing::internal::GetCapturedStderr();
    const AutocompileSnapshot s = autocompile_snapshot(false);
    EXPECT_EQ(s.fail_lines, 11u);
    EXPECT_EQ(s.fail_class_count, 8u);
    EXPECT_EQ(s.fail_lines_unclassed, 2u);
    EXPECT_STREQ(s.fail_class[0].tag, "unit_a");
    EXPECT_EQ(s.fail_class[0].count, 2u);
    EXPECT_STREQ(s.fail_class[0].first_error, "unit_a.c:4: error: y undeclared");
    EXPECT_EQ(s.fail_class[1].first_error[0], '\0');
    EXPECT_NE(err.find("a unit failed and runs interpreted: SHARD FAIL [unit_a] gave up | unit_a.c:4: error: y undeclared\n"),
              std::string::npos) << err;
    EXPECT_EQ(err.find("more than 8 failure classes"), err.rfind("more than 8 failure classes"));
    EXPECT_NE(err.find("more than 8 failure classes"), std::string::npos);
}

// A failure line whose tag has no closing bracket names no class: the
// compile error before it stays for the next unit that fails.
TEST_F(LiveCompile, AFailureLineWithoutATagKeepsThePendingError) {
    stand_in("COMPILE ERROR: unit_b.c:7: error: z undeclared\nSHARD FAIL [ no tag\nSHARD FAIL [unit_b] gave up\n"
             "PSX_SHARD_RESULT ok=0 failed=1 skipped=0\n");
    testing::internal::CaptureStderr();
    ASSERT_EQ(autocompile_request(), 1);
    finish_run();
    const std::string err = testing::internal::GetCapturedStderr();
    const AutocompileSnapshot s = autocompile_snapshot(false);
    EXPECT_EQ(s.fail_lines, 2u);
    ASSERT_EQ(s.fail_class_count, 1u);
    EXPECT_STREQ(s.fail_class[0].tag, "unit_b");
    EXPECT_STREQ(s.fail_class[0].first_error, "unit_b.c:7: error: z undeclared") << err;
}

TEST_F(LiveCompile, ShutdownEndsARunningCompilerAndCountsTheRun) {
    autocompile_set_cache_paths(root_.c_str(), nullptr);
    // A compiler that prints its result, then hangs.
    const fs::path hang = tmp_.path() / "hang.py";
    const fs::path woke = tmp_.path() / "woke";
    std::ofstream(hang) << "import sys, time\nprint('PSX_SHARD_RESULT ok=2 failed=0 skipped=1', flush=True)\n"
                           "time.sleep(120)\nopen('" + woke.string() + "', 'w')\n";
    testing::internal::CaptureStdout();
    autocompile_configure({"python3", hang.string()}, tmp_.path().c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(autocompile_request(), 1);
    EXPECT_TRUE(Tamarind::test::wait_until([] { return autocompile_snapshot(false).shard_result_seen; }));
    autocompile_shutdown();
    EXPECT_FALSE(fs::exists(woke)) << "the shutdown waited for the tool instead of stopping it";
    EXPECT_EQ(autocompile_busy(), 0);
    const AutocompileSnapshot s = autocompile_snapshot(false);
    EXPECT_EQ(s.runs_stopped_at_quit, 1u);
    EXPECT_EQ(s.units_ok_total, 2u) << "a result already seen is kept";
    EXPECT_EQ(s.units_skipped_total, 1u);
}

// A compiler that never ends is ended at the run's time limit and the run
// counts as failed, so the tier is free for the next capture.
TEST_F(LiveCompile, ACompilerThatNeverEndsIsEndedAtTheTimeLimitAndTheRunFails) {
    autocompile_set_cache_paths(root_.c_str(), nullptr);
    const fs::path hang = tmp_.path() / "hang.py";
    const fs::path woke = tmp_.path() / "woke";
    std::ofstream(hang) << "import time\ntime.sleep(120)\nopen('" + woke.string() + "', 'w')\n";
    testing::internal::CaptureStdout();
    autocompile_configure({"python3", hang.string()}, tmp_.path().c_str());
    autocompile_set_run_time_limit_for_test(std::chrono::milliseconds(300));
    ASSERT_EQ(autocompile_request(), 1);
    testing::internal::CaptureStderr();
    finish_run();
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(fs::exists(woke)) << "the run waited for the tool instead of ending it";
    const AutocompileSnapshot s = autocompile_snapshot(false);
    EXPECT_EQ(s.fails, 1u);
    EXPECT_EQ(s.last_exit, -1);
    EXPECT_EQ(s.runs_stopped_at_quit, 0u) << "ended by the limit, not by a shutdown";
    EXPECT_EQ(autocompile_busy(), 0);
}

TEST_F(LiveCompile, ShutdownAfterTheCompilerEndedKeepsTheResultWithoutCountingAStop) {
    stand_in("PSX_SHARD_RESULT ok=3 failed=0 skipped=2\n");
    ASSERT_EQ(autocompile_request(), 1);
    // The compiler has ended and the preparer drained; no poll has closed the run yet.
    ASSERT_TRUE(Tamarind::test::wait_until([] { return autocompile_snapshot(false).state == 2; }));
    autocompile_shutdown();
    const AutocompileSnapshot s = autocompile_snapshot(false);
    EXPECT_EQ(s.runs_stopped_at_quit, 0u) << "a run whose compiler had already ended was not stopped";
    EXPECT_EQ(s.units_ok_total, 3u);
    EXPECT_EQ(s.units_skipped_total, 2u);
    EXPECT_EQ(autocompile_busy(), 0);
}

TEST_F(LiveCompile, ConfigurationDiagnosesCommandsThatCannotWork) {
    testing::internal::CaptureStdout();
    autocompile_configure({"no-such-interpreter-here", "x.py"}, tmp_.path().c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("interpreter 'no-such-interpreter-here' does not resolve on PATH"), std::string::npos) << out;
    ASSERT_NE(autocompile_degraded_reason(), nullptr);
    const std::string first = autocompile_degraded_reason();
    // The first reason is kept; a later one only prints.
    testing::internal::CaptureStdout();
    autocompile_configure({"python3", "x.py", "--recompiler", "tools/recomp", "--runtime-include=/no/such/dir"},
                          tmp_.path().c_str());
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("overlay autocompile --recompiler \"tools/recomp\" does not exist (resolved to \"" +
                       (tmp_.path() / "tools/recomp").string() + "\")"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("--runtime-include \"/no/such/dir\" does not exist (resolved to \"/no/such/dir\")"),
              std::string::npos)
        << out;
    EXPECT_EQ(autocompile_degraded_reason(), first);
    // A drive-letter or backslash form is an ordinary relative name on this system.
    testing::internal::CaptureStdout();
    autocompile_configure({"python3", "x.py", "--recompiler", "C:/tools/recomp", "--runtime-include", "\\inc"},
                          tmp_.path().c_str());
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(resolved to \"" + tmp_.path().string() + "/C:/tools/recomp\")"), std::string::npos) << out;
    EXPECT_NE(out.find("(resolved to \"" + tmp_.path().string() + "/\\inc\")"), std::string::npos) << out;
}

TEST(CompileProtocol, ResultLines) {
    const struct {
        const char* line;
        int accepted;
        uint32_t ok, failed, skipped;
    } cases[] = {
        {"PSX_SHARD_RESULT ok=3 failed=1 skipped=2", 1, 3, 1, 2},
        {"  \tPSX_SHARD_RESULT ok=3 failed=0 skipped=0 ms=1200 units_2=7\r", 1, 3, 0, 0},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=0 done", 0, 0, 0, 0},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=0x", 0, 0, 0, 0},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=0x=5", 0, 0, 0, 0},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=0_n=5", 0, 0, 0, 0},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=0 ms=", 0, 0, 0, 0},
        {"PSX_SHARD_RESULT ok=3 failed=0 skipped=0 ms=12x", 0, 0, 0, 0},
        {"PSX_SHARD_RESULT ok=3 failed=0", 0, 0, 0, 0},
        {"PSX_SHARD_RESULT ok=a failed=0 skipped=0", 0, 0, 0, 0},
        {"xPSX_SHARD_RESULT ok=1 failed=0 skipped=0", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t ok = 0, failed = 0, skipped = 0;
        EXPECT_EQ(autocompile_parse_result_line(c.line, &ok, &failed, &skipped), c.accepted) << c.line;
        if (c.accepted) {
            EXPECT_EQ(ok, c.ok) << c.line;
            EXPECT_EQ(failed, c.failed) << c.line;
            EXPECT_EQ(skipped, c.skipped) << c.line;
        }
    }
}

// The toolchain's build-hash header: only a number other than this
// runtime's hash marks the tier degraded; a header that is missing or names
// no number passes.
TEST(CompileProtocol, TheToolchainHashHeader) {
    const struct {
        const char* what;
        const char* header;  // null: none
        uint32_t runtime;
        int fresh;
    } cases[] = {
        {"the same hash", "#define PSX_OVERLAY_CODEGEN_HASH 0x1234abcdu\n", 0x1234ABCDu, 1},
        {"the same hash in octal", "#define PSX_OVERLAY_CODEGEN_HASH 0777\n", 0777, 1},
        {"another hash", "#define PSX_OVERLAY_CODEGEN_HASH 0x99\n", 0x34, 0},
        {"a wider number ending in the same bits", "#define PSX_OVERLAY_CODEGEN_HASH 0x100000034\n", 0x34, 0},
        {"no number", "#define PSX_OVERLAY_CODEGEN_HASH\n", 0x34, 1},
        {"no key", "#define OTHER_HASH 0x99\n", 0x34, 1},
        {"no header", nullptr, 0x34, 1},
        {"a runtime without a hash", "#define PSX_OVERLAY_CODEGEN_HASH 0x99\n", 0, 1},
    };
    for (const auto& c : cases) {
        autocompile_reset_for_test();
        TempDir dir;
        if (c.header) std::ofstream(dir / "overlay_codegen_hash.h") << c.header;
        EXPECT_EQ(autocompile_check_toolchain_hash(dir.path().c_str(), c.runtime), c.fresh) << c.what;
        const char* reason = autocompile_degraded_reason();
        EXPECT_EQ(reason != nullptr, c.fresh == 0) << c.what;
        if (reason) {
            EXPECT_EQ(std::string(reason).rfind("stale overlay toolchain: ", 0), 0u) << reason;
        }
    }
    autocompile_reset_for_test();
}

// A named pipe in the header's place is never read: a stale header sitting
// in it (a whole first read's worth, so a reader would not wait) changes
// nothing.
TEST(CompileProtocol, AHashHeaderThatIsAPipeIsNotRead) {
    autocompile_reset_for_test();
    TempDir dir;
    const std::string header = (dir / "overlay_codegen_hash.h").string();
    ASSERT_EQ(::mkfifo(header.c_str(), 0600), 0);
    const int pipe = ::open(header.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    std::string stale = "#define PSX_OVERLAY_CODEGEN_HASH 0x99\n";
    stale.resize(1023, ' ');
    ASSERT_EQ(::write(pipe, stale.data(), stale.size()), ssize_t(stale.size()));
    EXPECT_EQ(autocompile_check_toolchain_hash(dir.path().c_str(), 0x34), 1);
    EXPECT_EQ(autocompile_degraded_reason(), nullptr);
    char left[8];
    EXPECT_EQ(::read(pipe, left, sizeof left), ssize_t(sizeof left)) << "the bytes are still in the pipe";
    ::close(pipe);
    autocompile_reset_for_test();
}

// The path check reads the option words the compiler is given: a longer
// option is another option, of two values the last is the one taken, and a
// value is taken whole, however long.
TEST(CompileProtocol, ThePathCheckReadsTheOptionWordsOfTheCommand) {
    TempDir dir;
    const std::string there = dir.path().string();
    // A folder whose path runs past 259 characters: its value is taken whole.
    std::filesystem::path deep = dir.path();
    while (deep.string().size() <= 300) deep /= "deeper-folder";
    std::filesystem::create_directories(deep);
    const struct {
        const char* what;
        std::vector<std::string> command;
        bool degraded;
    } cases[] = {
        {"a long path that is there", {"sh", "x", "--runtime-include", deep.string()}, false},
        {"named twice, the last one there", {"sh", "x", "--recompiler", "/no/such/first", "--recompiler", there}, false},
        {"named twice, the last one missing", {"sh", "x", "--recompiler=" + there, "--recompiler", "/no/such"}, true},
        {"a longer option", {"sh", "x", "--recompiler-flags", "/no/such"}, false},
        {"with an equals sign", {"sh", "x", "--runtime-include=/no/such"}, true},
    };
    for (const auto& c : cases) {
        autocompile_reset_for_test();
        testing::internal::CaptureStdout();
        autocompile_configure(c.command, there.c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(autocompile_degraded_reason() != nullptr, c.degraded) << c.what;
    }
    autocompile_reset_for_test();
}

// A working folder longer than 512 characters is kept whole: the check
// looks where the compiler will run.
TEST(CompileProtocol, ALongWorkingFolderIsKeptWhole) {
    autocompile_reset_for_test();
    const std::string cwd = "/no/such/" + std::string(600, 'd');
    testing::internal::CaptureStdout();
    autocompile_configure({"sh", "x", "--recompiler", "tools/recomp"}, cwd.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("(resolved to \"" + cwd + "/tools/recomp\")"), std::string::npos) << out;
    EXPECT_EQ(autocompile_config().working_dir, cwd);
    autocompile_reset_for_test();
}

TEST(CompileProtocol, CommandsBeyondTheLimitLeaveTheTierUnconfigured) {
    autocompile_reset_for_test();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    autocompile_configure({"sh", std::string(8191 - 3, 'a')}, nullptr);
    EXPECT_EQ(autocompile_configured(), 1);
    autocompile_configure({"sh", std::string(8192 - 3, 'a')}, nullptr);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(autocompile_configured(), 0);
    EXPECT_NE(err.find("is 8192 chars, over the 8191-char limit; autocompile DISABLED."), std::string::npos) << err;
    autocompile_reset_for_test();
}

}  // namespace
}  // namespace Tamarind::test

// The replay's view of code loaded at run time: the admission window, unit
// presence and loading, the loader's code set and the code observer, all
// through the replay host hooks over a real shard cache.
#include <cstdlib>
#include <string>
#include <vector>

#include "host/replay/replay_host.h"
#include "runtime/gpu/gpu_ports.h"
#include "tests/codegen/capture_fixture.h"
#include "tests/runtime/dynamic/shard_fixture.h"

namespace Tamarind::test {
namespace {

class ReplayCode : public ShardTest {};

std::vector<std::string>* s_seen;
void note(char kind, const char* unit) { s_seen->push_back(std::string(1, kind) + (unit ? unit : "")); }

TEST_F(ReplayCode, AdmittedUnitsLoadAndAreObserved) {
    if (!have_compiler()) GTEST_SKIP() << "no system C compiler";
    place(add_one_code(), kFnAddr);
    build(folder(), "00100000_0000ABCD.so", spec_of({add_one_fn()}));
    start_loader();
    std::vector<std::string> seen;
    s_seen = &seen;
    replay_host_code_watch(note);

    const std::string unit = "gcc/win-x64/" + cg_tag() + "/00100000_0000ABCD.dll";
    const std::string missing = "gcc/win-x64/" + cg_tag() + "/00100000_0000FFFF.dll";
    EXPECT_EQ(replay_host_code_admit_unit(unit.c_str()), 0) << "the window is closed";
    replay_host_code_admit(1);
    // Missing units answer 0 whether or not the replay waits: nothing is
    // producing code, so there is nothing to wait for.
    struct Ask {
        const std::string* unit;
        int load, wait, want;
    } asks[] = {
        {&missing, 0, 0, 0}, {&missing, 1, 1, 0}, {&unit, 0, 1, 1},
        {&unit, 1, 0, -1},  // present but not admitted: the loader refuses it
    };
    for (const Ask& a : asks) {
        SCOPED_TRACE(*a.unit + " load=" + std::to_string(a.load) + " wait=" + std::to_string(a.wait));
        EXPECT_EQ(replay_host_code_unit(a.unit->c_str(), a.load, a.wait), a.want);
    }
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(replay_host_code_admit_unit(unit.c_str()), 1);
    EXPECT_EQ(replay_host_code_unit(unit.c_str(), 1, 0), 1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back()[0], 'L');

    int count = 0;
    char* lines = replay_host_code_set(&count);
    ASSERT_NE(lines, nullptr);
    EXPECT_GE(count, 1);
    EXPECT_NE(std::string(lines).find("00100000_0000ABCD"), std::string::npos) << lines;
    std::free(lines);

    replay_host_code_admit(0);
    EXPECT_EQ(replay_host_code_admit_unit(unit.c_str()), 0) << "closed again";
    replay_host_code_watch(nullptr);
    const size_t before = seen.size();
    replay_host_code_rescan();
    EXPECT_EQ(seen.size(), before) << "the observer was removed";
}

TEST_F(ReplayCode, CodeSetIsEmptyWhileTheLoaderIsInactive) {
    int count = 7;
    EXPECT_EQ(replay_host_code_set(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(replay_host_code_unit("gcc/x/y.so", 0, 1), 0);
}

// Automatic capture through the replay hooks: a capture write it starts is
// a 'C' code event for the recording, and a paced capture (as playback asks
// for at a recorded 'C') waits for the earlier write and starts another.
uint64_t g_capture_ms = 1;
class ReplayCapture : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        g_capture_ms = 1;
        s_frame_count = 0;
        overlay_autocapture_set_clock_for_test([] { return g_capture_ms; });
        start_game();
        overlay_autocapture_set_enabled(1);
    }
    void TearDown() override {
        replay_host_code_capture_schedule(0);
        replay_host_code_watch(nullptr);
        CaptureTest::TearDown();
    }
};

TEST_F(ReplayCapture, CaptureWritesAreCodeEventsAndAPacedCaptureStartsAfterTheLast) {
    std::vector<std::string> seen;
    s_seen = &seen;
    replay_host_code_watch(note);
    s_frame_count = 120;  // past the first sampling interval
    g_dirty_window_dispatches += 1000;
    g_dirty_ram_insns_run += 200000;
    overlay_autocapture_tick();
    EXPECT_EQ(seen, std::vector<std::string>{"C"});

    replay_host_code_capture_schedule(1);
    ::testing::internal::CaptureStdout();
    const int started = replay_host_code_capture();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(started, 1) << out;
    EXPECT_EQ(seen.size(), 1u) << "a paced capture is the replay's own, not an event";
    replay_host_code_capture_schedule(0);
    overlay_autocapture_shutdown();
}

}  // namespace
}  // namespace Tamarind::test

// The post-load probe: silent unless armed, the lines of a drawing guest
// (1..32, then every 15th and the last), a stall's end with both program
// counter lists, and the eight-address limit of the lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "cpu_state.h"
#include "host/frame/post_load_probe.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/core/switches.h"
#include "runtime/cdrom/cdrom_audio.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/core/trace_context.h"
#include "runtime/gpu/gpu_state.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/replay_anchor.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

std::vector<int> probed_indices(const std::string& err) {
    std::vector<int> out;
    static const std::regex line("post_load_probe #([0-9]+): ");
    for (std::sregex_iterator it(err.begin(), err.end(), line), end; it != end; ++it) {
        out.push_back(std::stoi((*it)[1].str()));
    }
    return out;
}

class PostLoadProbe : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        post_load_probe_reset();
        saved_cpu_ = debug_cpu_ptr;
        cpu_.read_word = psx_read_word;
        cpu_.pc = 0x80012340u;
        debug_cpu_ptr = &cpu_;
    }
    void TearDown() override {
        psx_switch_set(PSX_SW_POST_LOAD_PROBE, nullptr);
        post_load_probe_reset();
        debug_cpu_ptr = saved_cpu_;
        g_debug_current_func_addr = 0;
        MachineCoreTest::TearDown();
    }
    void vblank(bool draws) {
        if (draws) gp0_write_count += 3;
        post_load_probe_on_vblank(0, 1);
    }
    CPUState cpu_{};
    CPUState* saved_cpu_ = nullptr;
};

TEST_F(PostLoadProbe, SilentUnlessArmed) {
    testing::internal::CaptureStderr();
    post_load_probe_arm();
    for (int i = 0; i < 5; ++i) vblank(true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(post_load_probe_left(), 0);
    EXPECT_EQ(g_plp_cycle_diag, 0u);
}

TEST_F(PostLoadProbe, DrawingGuestLinesAndDone) {
    psx_switch_set(PSX_SW_POST_LOAD_PROBE, "1 please");  // any value starting with 1
    testing::internal::CaptureStderr();
    post_load_probe_arm();
    EXPECT_EQ(g_plp_cycle_diag, 1u);
    for (int i = 0; i < 310; ++i) vblank(true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("savestate: post_load_probe armed (300 vblanks; PSX_POST_LOAD_PROBE=1; live_pc/ci/adv diag on)\n",
                        0),
              0u);
    std::vector<int> want;
    for (int i = 1; i <= 32; ++i) want.push_back(i);
    for (int i = 45; i <= 300; i += 15) want.push_back(i);
    EXPECT_EQ(probed_indices(err), want);
    EXPECT_NE(err.find("post_load_probe DONE: n=300 swap_tot=0 skip_tot=0 dirty_tot=0 gp0_tot=900\n"),
              std::string::npos);
    EXPECT_NE(err.find("post_load_probe #1: live=0x80012340 "), std::string::npos);
    EXPECT_NE(err.find(" gp0=3 "), std::string::npos);
    EXPECT_EQ(err.find("STALL_END"), std::string::npos);
    EXPECT_EQ(g_plp_cycle_diag, 0u);
}

// A context without its read-word callback gives no guest words: the thread
// control block and the two $gp words read 0, and the probe goes on.
TEST_F(PostLoadProbe, AContextWithoutAReaderReadsNoGuestWords) {
    psx_switch_set(PSX_SW_POST_LOAD_PROBE, "1");
    cpu_.read_word = nullptr;
    testing::internal::CaptureStderr();
    post_load_probe_arm();
    vblank(true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("post_load_probe #1: live=0x80012340 "), std::string::npos) << err;
    EXPECT_NE(err.find(" tcb=0x00000000 gp9f8=0 gpA48=0 "), std::string::npos) << err;
}

// The device-advance figures of a vblank: steps, cycles stepped and the
// longest step since the previous probed vblank.
TEST_F(PostLoadProbe, AdvanceCountersShowTheDeviceSteps) {
    psx_switch_set(PSX_SW_POST_LOAD_PROBE, "1");
    testing::internal::CaptureStderr();
    post_load_probe_arm();
    psx_cycle_count += 1000;
    psx_devices_service_to_now();
    vblank(true);
    vblank(true);  // nothing stepped since
    const std::string err = testing::internal::GetCapturedStderr();
    static const std::regex adv(R"(post_load_probe #([0-9]+): .* adv\(n=([0-9]+) sum=([0-9]+) max=([0-9]+) )");
    std::vector<std::vector<unsigned long long>> seen;
    for (std::sregex_iterator it(err.begin(), err.end(), adv), end; it != end; ++it) {
        seen.push_back({std::stoull((*it)[1].str()), std::stoull((*it)[2].str()), std::stoull((*it)[3].str()),
                        std::stoull((*it)[4].str())});
    }
    ASSERT_EQ(seen.size(), 2u) << err;
    EXPECT_GE(seen[0][1], 1u) << err;
    EXPECT_EQ(seen[0][2], 1000u) << err;
    EXPECT_GE(seen[0][3], 1u);
    EXPECT_LE(seen[0][3], 1000u);
    EXPECT_EQ(seen[1], (std::vector<unsigned long long>{2, 0, 0, 0})) << err;
}

// xa= tells whether an XA-ADPCM stream is being delivered, not whether the
// guest left the drive's XA mode bit set (games keep it set between movies).
TEST_F(PostLoadProbe, XaShowsAStreamBeingDeliveredNotTheModeBit) {
    psx_switch_set(PSX_SW_POST_LOAD_PROBE, "1");
    g_cd.mode_reg = CD_MODE_XA;
    testing::internal::CaptureStderr();
    post_load_probe_arm();
    vblank(true);  // mode bit set, nothing streaming
    const uint8_t sector[2352] = {};
    const CdromSectorHeader header{2, 1, 0, 0x64, 0};
    const int played = maybe_deliver_xa_audio(sector, 100, &header);
    vblank(true);  // a stream is playing
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(played, 1);
    ASSERT_EQ(cdrom_xa_stream_active(), 1);
    static const std::regex xa(R"(post_load_probe #([0-9]+): [^\n]* xa=([0-9]+) )");
    std::vector<std::pair<int, int>> seen;
    for (std::sregex_iterator it(err.begin(), err.end(), xa), end; it != end; ++it) {
        seen.emplace_back(std::stoi((*it)[1].str()), std::stoi((*it)[2].str()));
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}})) << err;
}

TEST_F(PostLoadProbe, StallEndListsBothTables) {
    psx_switch_set(PSX_SW_POST_LOAD_PROBE, "1");
    testing::internal::CaptureStderr();
    post_load_probe_arm();
    g_debug_current_func_addr = 0x80020000u;
    for (int i = 0; i < 5; ++i) vblank(false);
    vblank(true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(probed_indices(err), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_NE(err.find("post_load_probe STALL_END at #6 after 5 vblanks ("), std::string::npos) << err;
    EXPECT_NE(err.find("post_load_probe stall_pcs (end): 0x80020000\xC3\x97" "5\n"), std::string::npos) << err;
    EXPECT_NE(err.find("post_load_probe live_pcs (end): 0x80012340\xC3\x97" "5\n"), std::string::npos) << err;
}

TEST_F(PostLoadProbe, TablesKeepTheirFirstEightAddresses) {
    psx_switch_set(PSX_SW_POST_LOAD_PROBE, "1");
    testing::internal::CaptureStderr();
    post_load_probe_arm();
    for (uint32_t i = 0; i < 10; ++i) {
        g_debug_current_func_addr = 0x80030000u + 4 * i;
        vblank(false);
    }
    g_debug_current_func_addr = 0x80030000u;
    vblank(false);  // the first address again
    vblank(true);
    const std::string err = testing::internal::GetCapturedStderr();
    const size_t at = err.find("post_load_probe stall_pcs (end):");
    ASSERT_NE(at, std::string::npos);
    const std::string list = err.substr(at, err.find('\n', at) - at);
    EXPECT_NE(list.find("0x8003001C"), std::string::npos) << list;
    EXPECT_EQ(list.find("0x80030020"), std::string::npos) << list;
    EXPECT_EQ(list.find("0x80030024"), std::string::npos) << list;
    EXPECT_NE(list.find("0x80030000\xC3\x97" "2"), std::string::npos) << list;
}


// The program itself, windowed on the OpenGL renderer, loading a state at
// start with the probe armed: the vblanks it presents are counted as the
// renderer's swaps in the probe's lines and its total.
TEST(PostLoadProbeRun, TheOpenGlPresentsAreCountedAfterAStateLoad) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    TempDir dir;
    install_test_game_folder(dir.path());
    const std::string disc = native_boot_disc("hello", {"FOREVER"}).cue.string();
    // A recording anchored at a frame carries the state of that frame.
    const std::string file = (dir / "anchored.psxrpl").string();
    const GameRun rec = run_game_program(dir.path(), {"--headless", "--disc", disc, "--exit-at-frame", "200"},
                                         {"PSX_REPLAY_RECORD_FILE=" + file, "PSX_REPLAY_RECORD_AT=30",
                                          "PSX_REPLAY_RECORD_FRAMES=5", "PSX_REPLAY_EXIT_AT_END=1"});
    ASSERT_EQ(rec.status, 0) << rec.out << rec.err;
    const std::string state = replay_anchor_state(file);
    ASSERT_FALSE(state.empty()) << "the recording carries its anchor";
    write_file(dir / "state.pst", state);

    std::vector<std::string> env{"SDL_VIDEODRIVER=x11", std::string("DISPLAY=") + display, "PSX_POST_LOAD_PROBE=1"};
    if (const char* xauth = std::getenv("XAUTHORITY"); xauth && *xauth) env.push_back(std::string("XAUTHORITY=") + xauth);
    const GameRun r = run_game_program(dir.path(),
                                       {"--disc", disc, "--renderer", "opengl", "--load-state",
                                        (dir / "state.pst").string(), "--exit-at-frame", "60"},
                                       env);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_NE(r.err.find("savestate: post_load_probe armed (300 vblanks;"), std::string::npos) << r.err;
    // A presented vblank is one swap; the run ends before the probe does.
    static const std::regex presented("post_load_probe #[0-9]+: [^\n]* reached=1 swap=1 ");
    EXPECT_TRUE(std::regex_search(r.err, presented)) << r.err;
    // The machine core's device steps between the vblanks are counted too.
    static const std::regex stepped("post_load_probe #[0-9]+: [^\n]* adv\\(n=[1-9][0-9]* sum=[1-9][0-9]* max=[1-9]");
    EXPECT_TRUE(std::regex_search(r.err, stepped)) << r.err;
}

}  // namespace
}  // namespace Tamarind::test

// Phase sampler and profiling commands: per-second phase shares, the hot
// address tables with their probe limit, the guest cycle profile read by
// key and written as CSV, and the switches of idle skip and the
// vertical-blank query shortcut.
#include "debug/debug_server.h"
#include "debug/phase_sampler.h"
#include "psx_cycles.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/dispatch/cycle_profile.h"
#include "runtime/dispatch/idle_skip.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include "debug/debug_reply.h"
#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

using json = nlohmann::json;

json run(const std::string& line) { return Tamarind::test::run_debug_command(line); }

class PhaseProfiling : public Tamarind::test::MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        phase_sampler_reset_for_test();
    }
    void TearDown() override {
        phase_sampler_reset_for_test();
        MachineCoreTest::TearDown();
    }
};

TEST_F(PhaseProfiling, PhaseProfileCountsCompleteSecondsOnly) {
    EXPECT_EQ(run(R"({"cmd":"phase_profile","window":0})")["window_s"], 1);
    const json empty = run(R"({"cmd":"phase_profile","window":100})");
    EXPECT_EQ(empty["window_s"], 62);
    EXPECT_EQ(empty["samples"], 0);
    EXPECT_EQ(empty["interp_share"], 0.0);

    const uint64_t now = phase_sampler_host_second();
    for (int i = 0; i < 3; ++i) phase_sampler_sample(now - 1, 1, 0, 0, 0);
    phase_sampler_sample(now - 1, 3, 0, 0x80012340, 1);
    phase_sampler_sample(now - 2, 4, 0, 0, 0);
    phase_sampler_sample(now - 70, 2, 0x80020000, 0, 0);  // too old for any window
    phase_sampler_sample(now, 1, 0, 0, 0);                // the running second
    const json one = run(R"({"cmd":"phase_profile","window":1})");
    EXPECT_EQ(one["samples"], 4);
    EXPECT_EQ(one["interp_samples"], 3);
    EXPECT_EQ(one["exc_samples"], 1);
    EXPECT_DOUBLE_EQ(one["interp_share"].get<double>(), 0.75);
    const json two = run(R"({"cmd":"phase_profile","window":2})");
    EXPECT_EQ(two["gpu_samples"], 1);
    EXPECT_EQ(two["other_samples"], 0);
    EXPECT_EQ(two["samples_total"], 7);
}

TEST_F(PhaseProfiling, HotSetsRankAndDrop) {
    const uint64_t s = phase_sampler_host_second();
    for (int i = 0; i < 3; ++i) phase_sampler_sample(s, 3, 0, 0x80010000, 0);
    phase_sampler_sample(s, 3, 0, 0x80010100, 0);
    const json hot = run(R"({"cmd":"phase_hot","set":"static","top":0})");
    EXPECT_EQ(hot["set"], "static");
    ASSERT_EQ(hot["top"].size(), 1u) << "top 0 is 1";
    EXPECT_EQ(hot["top"][0]["addr"], "0x80010000");
    EXPECT_EQ(hot["top"][0]["samples"], 3);
    EXPECT_EQ(run(R"({"cmd":"phase_hot","set":"s"})")["top"].size(), 2u);
    EXPECT_EQ(run(R"({"cmd":"phase_hot","set":"x"})")["set"], "native");

    // Seventeen addresses whose word addresses differ by multiples of 4096
    // share a home slot when the multiplier's low bits keep them apart by
    // nothing: 16 probes fill, the 17th drops.
    for (uint32_t k = 0; k < 17; ++k) phase_sampler_sample(s, 2, 0x10000000u + (k << 14), 0, 0);
    const json native = run(R"({"cmd":"phase_hot","top":64})");
    EXPECT_EQ(native["hash_drops"], 1);
    EXPECT_EQ(native["top"].size(), 16u);
}

TEST_F(PhaseProfiling, GuestCycleProfileByKeyAndAsCsv) {
    guest_cycle_profile_reset();
    for (uint32_t i = 0; i < 10; ++i) {
        g_psx_last_fn_entry = i < 7 ? 0x80011000u : 0x80022000u;
        gcp_record(1000 + i, 1, 0);
    }
    const json head = run(R"({"cmd":"gcp_ring"})");
    EXPECT_EQ(head["total"], 10);
    EXPECT_FALSE(head.contains("top")) << "no key: the head alone";
    const json byfn = run(R"({"cmd":"gcp_ring","key":"f","top":1})");
    EXPECT_EQ(byfn["rows"], 10);
    ASSERT_EQ(byfn["top"].size(), 1u);
    EXPECT_EQ(byfn["top"][0]["addr"], "0x80011000");
    EXPECT_DOUBLE_EQ(byfn["top"][0]["share"].get<double>(), 0.7);

    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    const json csv = run(R"({"cmd":"gcp_ring","path":"gcp.csv"})");
    EXPECT_EQ(csv["rows"], 10);
    EXPECT_TRUE(std::filesystem::exists(dir / "gcp.csv"));
    EXPECT_EQ(run(R"({"cmd":"gcp_ring","path":"../gcp.csv"})")["error"], "file name must be a bare name without a folder part");
    guest_cycle_profile_reset();
    g_psx_last_fn_entry = 0;
}

TEST_F(PhaseProfiling, SwitchesAndEmptyRings) {
    const int before = g_idle_skip_enabled;
    EXPECT_EQ(run(R"({"cmd":"idle_skip","enable":2})")["enabled"], before) << "2 only reports";
    EXPECT_EQ(run(R"({"cmd":"idle_skip","enable":1})")["enabled"], 1);
    EXPECT_EQ(g_idle_skip_enabled, 1);
    g_idle_skip_enabled = before;
    const json st = run(R"({"cmd":"starv_ring"})");
    EXPECT_EQ(st["total"], 0);
    EXPECT_TRUE(st["entries"].empty());
    EXPECT_EQ(run(R"({"cmd":"vsync_query_hle","enable":2})")["ok"], true);
    EXPECT_EQ(run(R"({"cmd":"ce_profile"})")["ce"]["cur_frame"], 4294967295u);
    const json lat = run(R"({"cmd":"latency","raw":1})");
    EXPECT_TRUE(lat["summary"].contains("frame_period"));
    EXPECT_TRUE(lat["frames"].is_array());
}

}  // namespace

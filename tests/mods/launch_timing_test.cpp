#include "mods/launch_timing.h"
#include "mods/mod_plugin_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

TEST(LaunchTiming, RingKeepsTheLatest256Completions) {
    auto ring = std::make_unique<HostLaunchTimingRing>();
    for (int i = 0; i < 300; ++i) HostLaunchTimingScope s(HostLaunchStage::disc_hash, nullptr, nullptr, *ring);
    EXPECT_EQ(ring->begun, 300u);
    EXPECT_EQ(ring->completed, 300u);
    EXPECT_EQ(ring->slots[0].completion_seq, 257u);
    uint64_t lowest = UINT64_MAX;
    for (const HostLaunchTimingRecord& r : ring->slots) lowest = std::min(lowest, r.completion_seq);
    EXPECT_EQ(lowest, 45u);
    EXPECT_EQ(ring->slots[299 % 256].completion_seq, 300u);
    EXPECT_EQ(ring->slots[0].stage, 3u);
}

TEST(LaunchTiming, ParentIsTheEnclosingScopeOnTheSameThreadAndRing) {
    auto ring = std::make_unique<HostLaunchTimingRing>();
    auto other_ring = std::make_unique<HostLaunchTimingRing>();
    {
        HostLaunchTimingScope outer(HostLaunchStage::commit, "outer", nullptr, *ring);
        { HostLaunchTimingScope inner(HostLaunchStage::resolve, "inner", nullptr, *ring); }
        { HostLaunchTimingScope elsewhere(HostLaunchStage::resolve, nullptr, nullptr, *other_ring); }
        std::thread([&] { HostLaunchTimingScope t(HostLaunchStage::overlay_worker, nullptr, nullptr, *ring); }).join();
    }
    // completions: inner (1), thread (2), outer (3)
    EXPECT_STREQ(ring->slots[0].label, "inner");
    EXPECT_EQ(ring->slots[0].parent_seq, 1u);
    EXPECT_EQ(ring->slots[1].parent_seq, 0u) << "another thread has no parent";
    EXPECT_EQ(ring->slots[2].parent_seq, 0u);
    EXPECT_EQ(ring->slots[2].begin_seq, 1u);
    EXPECT_EQ(other_ring->slots[0].parent_seq, 0u) << "another ring has no parent";
    { HostLaunchTimingScope after(HostLaunchStage::commit, nullptr, nullptr, *ring); }
    EXPECT_EQ(ring->slots[3].parent_seq, 0u) << "the current scope is restored";
}

TEST(LaunchTiming, LabelsAreCutAt63Characters) {
    auto ring = std::make_unique<HostLaunchTimingRing>();
    const std::string l63(63, 'a'), l64(64, 'b');
    { HostLaunchTimingScope s(HostLaunchStage::commit, l63.c_str(), nullptr, *ring); }
    { HostLaunchTimingScope s(HostLaunchStage::commit, nullptr, l64.c_str(), *ring); }
    EXPECT_EQ(std::string(ring->slots[0].label), l63);
    EXPECT_EQ(ring->slots[0].flags, 0u);
    EXPECT_EQ(std::string(ring->slots[1].label2), std::string(63, 'b'));
    EXPECT_EQ(ring->slots[1].flags, kHostLaunchLabelCut);
}

TEST(LaunchTiming, MediaPreparerCallsAreRecordedAsTheMediaProviderStage) {
    HostLaunchTimingRing& ring = TamarindV4::host_launch_timing_ring();
    TamarindV4::host_launch_timing_install_mod_preparers();
    const uint64_t before = ring.completed;
    { const auto scope = TamarindV4::mod_preparer_timer()("maker", "convert"); }
    {
        const auto scope = TamarindV4::mod_preparer_timer()("maker", "convert");
        scope->mark_ok();
    }
    TamarindV4::mod_set_preparer_timer(nullptr);
    ASSERT_EQ(ring.completed, before + 2);
    const HostLaunchTimingRecord& r = ring.slots[before % kHostLaunchTimingSlots];
    EXPECT_STREQ(host_launch_timing_stage_name(r.stage), "media_provider");
    EXPECT_STREQ(r.label, "maker");
    EXPECT_STREQ(r.label2, "convert");
    EXPECT_EQ(r.flags & kHostLaunchOk, 0u) << "a preparer that failed";
    EXPECT_NE(ring.slots[(before + 1) % kHostLaunchTimingSlots].flags & kHostLaunchOk, 0u);
}

TEST(LaunchTiming, StageNames) {
    EXPECT_STREQ(host_launch_timing_stage_name(0), "provider_commit");
    EXPECT_STREQ(host_launch_timing_stage_name(12), "overlay_join");
    EXPECT_STREQ(host_launch_timing_stage_name(15), "provider_netplay_commit");
    EXPECT_STREQ(host_launch_timing_stage_name(16), "unknown");
    EXPECT_EQ(&TamarindV4::host_launch_timing_ring(), &TamarindV4::host_launch_timing_ring());
}

}  // namespace

// The required host profile: each refusal of the installer, a success with
// a test catalog and a session that takes the record, and the settlement
// check after the admit barrier.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codegen/compile_status.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/runtime_reset.h"
#include "state/netplay_config.h"
#include "state/netplay_required_profile.h"
#include "state/netplay_title_profile.h"
#include "state/profiles_fixture_catalog.h"

namespace Tamarind::test {
namespace {

PsxBiosImage g_image = [] {
    PsxBiosImage image{};
    image.image_id = "ZOVIRARODU";
    image.image_wordsum = 0x1234;
    return image;
}();
PsxBiosBackend g_backend = [] {
    PsxBiosBackend b{};
    b.image = &g_image;
    return b;
}();

// The fake session: what it was given and what it answers.
struct FakeSession {
    int registered = 0;  // calls with a record
    int resets = 0;
    PsxHostCaps caps{};
    int ready = 0, spectator = 0, settled = 0;
    uint64_t settled_cycles = 0;
    uint32_t settled_tick = 0;
} g_fake;

const PsxRequiredProfileSession kFake = {
    [](const PsxHostCaps* caps, const PsxHostProfileCatalog*) {
        if (!caps) return ++g_fake.resets, 1;
        g_fake.caps = *caps;
        return ++g_fake.registered, 1;
    },
    [](const PsxNetplayConfig*) { return 0; },
    [] { return 0; },
    [] { return g_fake.ready; },
    [](PsxHostMatch* out) {
        *out = {};
        std::memcpy(out->name, "vanilla", 8);
        out->revision = 3;
        return g_fake.ready;
    },
    [] { return g_fake.spectator; },
    [](uint64_t* cycles, uint32_t* tick) {
        *cycles = g_fake.settled_cycles;
        *tick = g_fake.settled_tick;
        return g_fake.settled;
    },
};

class RequiredProfile : public ::testing::Test {
protected:
    void SetUp() override {
        // Sealing needs a machine that has not run yet (cycle count 0, no
        // overlay state): what an earlier test in the process ran is undone.
        psx_runtime_reset_all();
        psx_switches_clear();
        psx_mod_netplay_reset_for_test();
        psx_host_fp_environment_set_default();
        g_fake = FakeSession{};
        psx_required_profile_set_session(&kFake);
        psx_netplay_config_defaults(&config);
        config.enabled = 1;
    }
    void TearDown() override {
        psx_required_profile_set_session(nullptr);
        psx_mod_netplay_reset_for_test();
        psx_switches_clear();
        if (code_provider_session_interpreted_sealed()) code_provider_session_end_interpreted();
    }
    bool install(const PsxBiosBackend* bios = &g_backend) {
        return psx_install_required_host_profile(config, 2, bios, 1, 1, error);
    }
    PsxNetplayConfig config;
    std::string error;
};

TEST_F(RequiredProfile, OffAndUnrequiredTouchesNothing) {
    config.enabled = 0;
    error = "old";
    EXPECT_TRUE(install());
    EXPECT_EQ(error, "");
    EXPECT_EQ(config.host_profile_required, 0);
    EXPECT_EQ(g_fake.resets, 0);
}

TEST_F(RequiredProfile, Refusals) {
    EXPECT_FALSE(install());
    EXPECT_EQ(error, "This title has no qualified host simulation catalog.");
    EXPECT_EQ(config.host_profile_required, 1);
    EXPECT_EQ(g_fake.resets, 1);
    config.enabled = 0;
    EXPECT_FALSE(install()) << "once required it runs again";

    ASSERT_EQ(psx_mod_register_vanilla_host_profiles(fixture_catalog), 1);
    psx_switch_set(PSX_SW_IDLE_SKIP, "");
    EXPECT_FALSE(install());
    EXPECT_EQ(error, "Simulation testing overrides are not qualified for netplay host profiles.");
    psx_switches_clear();

    EXPECT_FALSE(install(nullptr));
    EXPECT_EQ(error, "Native BIOS modules are not qualified for this host profile.");
    EXPECT_FALSE(psx_install_required_host_profile(config, 1, &g_backend, 1, 1, error));
    EXPECT_EQ(error, "The simulation backend has not initialized.");

    config.spectator = 1;  // the catalog's only profile keeps observers out
    EXPECT_FALSE(install());
    EXPECT_EQ(error, "No qualified simulation profile matches this CPU, backend and session route.");
    EXPECT_EQ(code_provider_session_interpreted_sealed(), 0) << "a refusal lifts the seal";
    EXPECT_EQ(g_fake.registered, 0);
}

TEST_F(RequiredProfile, SuccessOffersTheCatalog) {
    ASSERT_EQ(psx_mod_register_vanilla_host_profiles(fixture_catalog), 1);
    ::testing::internal::CaptureStderr();
    const bool ok = install();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(g_fake.registered, 1);
    EXPECT_EQ(g_fake.caps.offer_count, 1u);
    EXPECT_EQ(code_provider_session_interpreted_sealed(), 1);
    EXPECT_NE(err.find("tamarind: actual-image-sha256="), std::string::npos) << err;
    EXPECT_NE(err.find(" cpu-arch=2 features="), std::string::npos) << err;
    EXPECT_NE(err.find(" backend=2 fp=2 overlays=interpreted offers=1 features-known=1 compiled-backends=2 "
                       "available-backends=2\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("tamarind: host offer profile=vanilla revision=3 backend=2 qualification_sha256="),
              std::string::npos)
        << err;
}

TEST_F(RequiredProfile, Settlement) {
    std::string reason;
    psx_required_profile_set_session(nullptr);
    EXPECT_FALSE(psx_log_required_host_profile_settled(0, 0, reason)) << "this build never settles";
    EXPECT_EQ(reason, "The host simulation agreement did not settle before gameplay.");
    psx_required_profile_set_session(&kFake);
    g_fake.ready = 1;
    EXPECT_FALSE(psx_log_required_host_profile_settled(1, 0, reason));
    EXPECT_EQ(reason, "The host simulation agreement was reached after guest execution.");
    g_fake.spectator = 1;
    g_fake.settled = 1;
    g_fake.settled_cycles = 5;
    EXPECT_FALSE(psx_log_required_host_profile_settled(0, 0, reason));
    EXPECT_EQ(reason, "The observer did not settle its host profile before local guest execution.");
    g_fake.settled_cycles = 0;
    g_fake.settled_tick = 9;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(psx_log_required_host_profile_settled(77, 4, reason));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tamarind: host profile settled profile=vanilla revision=3 selected_sha256=0000"),
              std::string::npos);
    EXPECT_NE(err.find(" cycles=0 sim_tick=9 before-enter-guest=1\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace Tamarind::test

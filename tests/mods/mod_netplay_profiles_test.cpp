// What netplay peers compare of their mods: the features a peer may choose
// for itself, and the session fingerprint check with its message.
#include "mods/mod_netplay_profiles.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "mod_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace TamarindV4;
using Tamarind::test::TempDir;

ModResolution::Plugin plugin(const std::string& package, const std::string& feature, bool view, bool input = false,
                             bool output = false, bool host_only = false) {
    ModResolution::Plugin p;
    p.id = package + ".plugin";
    p.package = package;
    p.feature = feature;
    p.netplay_local_view = view;
    p.netplay_input = input;
    p.netplay_host_output = output;
    p.netplay_host_only = host_only;
    return p;
}

TEST(ModNetplayViewFeatures, OnlyFeaturesWhosePluginsAllTouchTheirOwnView) {
    ModResolution plan;
    plan.plugins = {
        plugin("mixed", "f", true), plugin("mixed", "f", false),  // one plugin without a class
        plugin("disc", "g", true),                                 // the package ships a derived disc
        plugin("writes", "h", false, true),                        // the feature writes the executable
        plugin("out", "k", false, false, true),
        plugin("each", "n", true), plugin("each", "m", false, false, false, true),
        plugin("input", "i", false, true),
    };
    ModResolution::Write w;
    w.package = "writes";
    w.feature = "h";
    plan.writes = {w};
    ModResolution::Overlay o;
    o.package = "input";
    o.feature = "other";
    plan.overlays = {o};
    ModResolution::DerivedDisc d;
    d.package = "disc";
    plan.derived_discs = {d};
    const std::vector<std::string> want = {"each/m", "each/n", "input/i", "out/k"};
    EXPECT_EQ(mod_runtime_netplay_view_features(plan), want);
    EXPECT_TRUE(mod_runtime_netplay_view_features(ModResolution()).empty());
}

class ModSessionFingerprint : public ::testing::Test {
protected:
    void TearDown() override {
        mod_runtime_set_session_plan_fp("");
        std::string reason;
        mod_runtime_initialize(std::filesystem::path(), "", 0, std::filesystem::path(), reason);
        state().initialized = false;
        state().manager = ModPackageManager(std::filesystem::path());
    }
    TempDir dir_;
};

TEST_F(ModSessionFingerprint, MismatchQuotesSixteenDigitsOfEach) {
    std::string error;
    EXPECT_TRUE(mod_runtime_verify_session_plan_fp(&error)) << "no session fingerprint";
    const std::string host(64, 'f');
    mod_runtime_set_session_plan_fp(host);
    state().initialized = false;
    EXPECT_FALSE(mod_runtime_verify_session_plan_fp(&error));
    EXPECT_EQ(error, "this machine resolves the session's mods differently from the host")
        << "nothing resolved here: no parenthesis";

    std::string reason;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mod_runtime_initialize(dir_.path() / "mods", "ruckus", 0, std::filesystem::path(), reason)) << reason;
    testing::internal::GetCapturedStdout();
    const std::string here = mod_runtime_plan_fingerprint_portable();
    ASSERT_FALSE(here.empty());
    mod_runtime_set_session_plan_fp(host);
    EXPECT_FALSE(mod_runtime_verify_session_plan_fp(&error));
    EXPECT_EQ(error, "this machine resolves the session's mods differently from the host (host " +
                         host.substr(0, 16) + ", here " + here.substr(0, 16) + ")");
    mod_runtime_set_session_plan_fp(here);
    EXPECT_TRUE(mod_runtime_verify_session_plan_fp(&error));
}

}  // namespace

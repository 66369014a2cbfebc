// Netplay commits: a LAN session takes the player's plan with its portable
// fingerprint, a lobby session the host's, and a session without content
// negotiation only the player's own view features. Failed commits leave the
// catalog and the session fingerprint as they were.
#include <gtest/gtest.h>

#include "mods/mod_netplay_commit.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_commit.h"
#include "mods/mod_launcher_provider.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_services.h"
#include "mods/mod_netplay_profiles.h"
#include "mods/mod_runtime_state.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace TamarindV4;

const std::string kFp(64, 'e');
bool g_commit_ok = true;
std::string g_fingerprint;
int g_commits = 0;
bool g_install_ok = true;
ModResolution g_installed;
NetplayLobbyMatch g_match;

// The commit as far as these tests need it: the catalog's state is what
// it committed, and its own changes show in the catalog.
bool fake_commit(const fs::path&, std::string& reason, int save) {
    ++g_commits;
    EXPECT_EQ(save, 0) << "netplay commits do not save the selection";
    state().manager.selections["touched"].enabled = true;
    if (!g_commit_ok) reason = "disc refused";
    return g_commit_ok;
}
std::string fake_fingerprint(const fs::path&, std::string*) { return g_fingerprint; }
bool fake_install(RuntimeMods& runtime, ModResolution plan, bool, bool, std::string* error) {
    g_installed = plan;
    if (!g_install_ok) {
        *error = "boom";
        return false;
    }
    runtime.plan = std::move(plan);
    return true;
}
const NetplayLobbyMatch* fake_match() { return &g_match; }
void plugin_activate() {}

ModPlugin plugin(const std::string& feature, const std::string& id, bool view) {
    ModPlugin p;
    p.feature = feature;
    p.id = id;
    p.netplay_local_view = view;
    return p;
}

class ModNetplayCommit : public ::testing::Test {
protected:
    void SetUp() override {
        g_commit_ok = g_install_ok = true;
        g_fingerprint = kFp;
        g_commits = 0;
        g_installed = ModResolution{};
        g_match = NetplayLobbyMatch{};
        NetplayCommitServices& services = netplay_commit_services();
        services.commit = fake_commit;
        services.portable_fingerprint = fake_fingerprint;
        services.install = fake_install;
        services.lobby_match = fake_match;
        RuntimeMods& s = state();
        s.manager = ModPackageManager(fs::path());
        s.offline_manager_before_netplay.reset();
        s.initialized = true;
        s.plan = ModResolution{};
        s.measured_disc_path.clear();
        s.measured_disc_sha256.clear();
        mod_runtime_set_session_plan_fp("before");
        for (const char* id : {"t.hud", "t.art", "t.game"}) mod_register_activation_plugin(id, plugin_activate);
    }
    void TearDown() override {
        netplay_commit_services_reset();
        RuntimeMods& s = state();
        s.manager = ModPackageManager(fs::path());
        s.offline_manager_before_netplay.reset();
        s.plan = ModResolution{};
        s.initialized = s.committed = s.local_view_plan = false;
        // A commit that measured a disc leaves its path and digest behind,
        // which the resident packs' disc reads would take up.
        s.measured_disc_path.clear();
        s.measured_disc_sha256.clear();
        s.effective_disc_path.clear();
        mod_runtime_set_session_plan_fp("");
        mod_clear_plugins_for_tests();
    }
    // vw 1.0.0: hud (a view plugin), art (a view plugin whose feature also
    // requires hud) and game (a plugin without a netplay class),
    // all three enabled.
    void view_package() {
        ModPackage p;
        p.id = "vw";
        p.version = "1.0.0";
        p.targets = {ModTarget{"*", "", ""}};
        for (const char* f : {"hud", "art", "game"}) {
            ModFeature feature;
            feature.id = f;
            p.features.push_back(feature);
        }
        p.plugins = {plugin("hud", "t.hud", true), plugin("art", "t.art", true), plugin("game", "t.game", false)};
        ModFeatureRequirement needs;
        needs.feature = "art";
        needs.package = "vw";
        needs.requires_feature = "hud";
        p.requirements = {needs};
        ModPackageManager& m = state().manager;
        m.packages["vw"]["1.0.0"] = p;
        std::string error;
        ASSERT_TRUE(m.select_version("vw", "1.0.0", &error)) << error;
        for (const char* f : {"hud", "art", "game"}) ASSERT_TRUE(m.set_feature_enabled("vw", f, true, &error)) << error;
    }
    static std::vector<std::string> installed_plugins() {
        std::vector<std::string> ids;
        for (const auto& p : g_installed.plugins) ids.push_back(p.id);
        return ids;
    }
};

TEST_F(ModNetplayCommit, LanCommitSetsTheSessionFingerprintAndKeepsTheOwnCatalog) {
    EXPECT_TRUE(mod_runtime_commit_for_direct_netplay("disc.cue", nullptr));
    EXPECT_EQ(mod_runtime_session_plan_fp(), kFp);
    ASSERT_NE(state().offline_manager_before_netplay, nullptr);
    EXPECT_EQ(state().offline_manager_before_netplay->selections.count("touched"), 0u)
        << "the catalog from before the session is kept";

    // A second commit in the same session keeps the first copy.
    state().manager.selections["second"].enabled = true;
    EXPECT_TRUE(mod_runtime_commit_for_direct_netplay("disc.cue", nullptr));
    EXPECT_EQ(state().offline_manager_before_netplay->selections.count("second"), 0u);
}

TEST_F(ModNetplayCommit, FailedLanCommitsRestoreCatalogAndFingerprint) {
    struct Case {
        const char* what;
        bool commit_ok;
        std::string fingerprint;
        std::string error;
    } cases[] = {
        {"short fingerprint", true, std::string(63, 'e'), "LAN mods did not produce a verified content fingerprint."},
        {"no fingerprint", true, "", "LAN mods did not produce a verified content fingerprint."},
        {"commit refused", false, kFp, "disc refused"},
    };
    for (const Case& c : cases) {
        g_commit_ok = c.commit_ok;
        g_fingerprint = c.fingerprint;
        std::string error;
        EXPECT_FALSE(mod_runtime_commit_for_direct_netplay("disc.cue", &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(mod_runtime_session_plan_fp(), "before") << c.what;
        EXPECT_EQ(state().manager.selections.count("touched"), 0u) << c.what;
        EXPECT_EQ(state().offline_manager_before_netplay, nullptr) << c.what;
    }
}

TEST_F(ModNetplayCommit, UninitialisedRuntimeRunsWithoutContentMods) {
    state().initialized = false;
    EXPECT_TRUE(mod_runtime_commit_for_direct_netplay("disc.cue", nullptr));
    EXPECT_EQ(mod_runtime_session_plan_fp(), "");
    EXPECT_EQ(g_commits, 0);
}

TEST_F(ModNetplayCommit, LobbySessionsFollowTheHostsPlan) {
    g_match.active = true;
    g_match.plan.count = 1;
    std::string error;
    EXPECT_FALSE(mod_runtime_commit_for_netplay("disc.cue", &error));
    EXPECT_EQ(error, "Netplay mod plan is missing its fingerprint.");
    EXPECT_EQ(g_commits, 0);

    // The host's plan names a package that is not installed.
    g_match.fingerprint = std::string(64, 'a');
    std::snprintf(g_match.plan.entries[0].package, 96, "absent");
    std::snprintf(g_match.plan.entries[0].version, 96, "1.0.0");
    EXPECT_FALSE(mod_runtime_commit_for_netplay("disc.cue", &error));
    EXPECT_EQ(error, "package version is not installed");
    EXPECT_EQ(mod_runtime_session_plan_fp(), "before");

    view_package();
    std::snprintf(g_match.plan.entries[0].package, 96, "vw");
    std::snprintf(g_match.plan.entries[0].features, 392, "hud");
    EXPECT_TRUE(mod_runtime_commit_for_netplay("disc.cue", &error)) << error;
    EXPECT_EQ(mod_runtime_session_plan_fp(), g_match.fingerprint);
    EXPECT_FALSE(state().manager.feature_enabled("vw", "art")) << "the host's features only";
    ASSERT_NE(state().offline_manager_before_netplay, nullptr);
    EXPECT_TRUE(state().offline_manager_before_netplay->feature_enabled("vw", "art"));

    g_match.active = false;
    g_fingerprint = std::string(64, 'f');
    EXPECT_TRUE(mod_runtime_commit_for_netplay("disc.cue", &error)) << "without a match: the LAN commit";
    EXPECT_EQ(mod_runtime_session_plan_fp(), g_fingerprint);
}

TEST_F(ModNetplayCommit, HostWithoutModsKeepsOnlyContentFreeViewFeatures) {
    view_package();
    g_match.active = true;
    testing::internal::CaptureStdout();
    std::string error = "stale";
    EXPECT_TRUE(mod_runtime_commit_for_netplay("", &error));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "");
    EXPECT_EQ(mod_runtime_session_plan_fp(), "");
    EXPECT_EQ(installed_plugins(), std::vector<std::string>{"t.hud"});
    EXPECT_NE(out.find("tamarind: netplay keeps vw/hud for this player's own view only\n"), std::string::npos);
    EXPECT_EQ(out.find("vw/art"), std::string::npos);
    EXPECT_TRUE(state().local_view_plan);
    EXPECT_TRUE(mod_runtime_netplay_view_active()) << "the own-view plan is what the local-view questions ask about";
    EXPECT_TRUE(state().manager.feature_enabled("vw", "art")) << "the player's selection is put back";
    EXPECT_EQ(g_commits, 0);

    // Without content negotiation every view feature is kept, also one that
    // owns a requirement.
    EXPECT_TRUE(mod_runtime_commit_netplay_view("", &error));
    EXPECT_EQ(installed_plugins(), (std::vector<std::string>{"t.hud", "t.art"}));
}

TEST_F(ModNetplayCommit, OwnViewThatCannotInstallRunsVanilla) {
    view_package();
    g_install_ok = false;
    testing::internal::CaptureStderr();
    std::string error;
    EXPECT_TRUE(mod_runtime_commit_netplay_view("", &error));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind: netplay own-view mods unavailable (boom)\n");
    EXPECT_EQ(error, "");
    EXPECT_FALSE(state().local_view_plan);
    EXPECT_TRUE(state().plan.plugins.empty());

    // Nothing selected: vanilla, and nothing is installed or reported.
    state().manager = ModPackageManager(fs::path());
    g_installed = ModResolution{};
    g_install_ok = true;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(mod_runtime_commit_netplay_view("", &error));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: mods cleared for netplay (vanilla session)\n");
    EXPECT_TRUE(installed_plugins().empty());
}

TEST_F(ModNetplayCommit, LauncherSlotClearsWithoutNegotiationAndReportsFailures) {
    EXPECT_EQ(mod_runtime_launcher_provider()->commit_netplay, &provider_commit_netplay) << "slot 24";
    mod_runtime_set_netplay_content_negotiation(false);
    EXPECT_EQ(provider_commit_netplay(nullptr, "disc.cue"), 1);
    EXPECT_EQ(g_commits, 0) << "only cleared for a vanilla session";
    mod_runtime_set_netplay_content_negotiation(true);
    g_fingerprint = "short";
    EXPECT_EQ(provider_commit_netplay(nullptr, "disc.cue"), 0);
    EXPECT_EQ(state().last_error, "LAN mods did not produce a verified content fingerprint.");
    g_fingerprint = kFp;
    EXPECT_EQ(provider_commit_netplay(nullptr, nullptr), 1);
    EXPECT_EQ(state().last_error, "");
    mod_runtime_set_netplay_content_negotiation(false);
}

// The launcher's LAN commit with content negotiation, on the runtime's own
// services: the session fingerprint it sets is the plan this machine
// resolves for the disc, which the installation then checks against.
TEST_F(ModNetplayCommit, TheLanCommitNamesThePlanThisMachineResolves) {
    netplay_commit_services_reset();
    view_package();
    Tamarind::test::TempDir dir;
    const fs::path disc = dir.path() / "disc.bin";
    Tamarind::test::write_file(disc, std::string(4096, 'd'));
    mod_runtime_set_netplay_content_negotiation(true);
    testing::internal::CaptureStdout();
    const int committed = provider_commit_netplay(nullptr, disc.string().c_str());
    testing::internal::GetCapturedStdout();
    mod_runtime_set_netplay_content_negotiation(false);
    ASSERT_EQ(committed, 1) << state().last_error;
    const std::string fp = mod_runtime_session_plan_fp();
    EXPECT_EQ(fp.size(), 64u);
    EXPECT_EQ(fp, mod_runtime_plan_fingerprint_portable(disc, nullptr));
    EXPECT_EQ(state().measured_disc_path, disc);
    std::string error;
    EXPECT_TRUE(mod_runtime_verify_session_plan_fp(&error)) << error;
}

bool only_the_original(const fs::path& disc, std::string* reason) {
    if (disc == "original.cue") return true;
    if (reason) *reason = "Select the original supported disc image.";
    return false;
}

// The launcher's netplay commit refuses a disc the game does not accept in
// every branch, before anything is cleared or committed.
TEST_F(ModNetplayCommit, LauncherSlotRefusesAnUnsupportedDiscWhateverTheBranch) {
    mod_runtime_set_required_disc_check(only_the_original);
    view_package();
    for (bool negotiation : {false, true}) {
        SCOPED_TRACE(negotiation ? "content negotiation" : "own view only");
        mod_runtime_set_netplay_content_negotiation(negotiation);
        g_commits = 0;
        state().last_error.clear();
        EXPECT_EQ(provider_commit_netplay(nullptr, "other.cue"), 0);
        EXPECT_EQ(state().last_error, "Select the original supported disc image.");
        EXPECT_EQ(g_commits, 0);
        EXPECT_EQ(mod_runtime_session_plan_fp(), "before") << "nothing was cleared";
        EXPECT_EQ(provider_commit_netplay(nullptr, "original.cue"), 1);
        EXPECT_EQ(state().last_error, "");
        mod_runtime_set_session_plan_fp("before");
    }
    mod_runtime_set_netplay_content_negotiation(false);
    mod_runtime_set_required_disc_check(nullptr);
}

}  // namespace

// What netplay peers compare of their mods: the features a peer may choose
// for itself, and the session fingerprint check with its message.
#include "mods/mod_netplay_profiles.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_services.h"
#include "mod_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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

namespace {

std::string sha256_of(const std::string& text) {
    uint8_t d[32];
    psx_sha256_compute(text.data(), text.size(), d);
    char hex[65];
    psx_digest_hex(d, sizeof d, hex);
    return hex;
}

HostModEntry offer(const char* package, const char* version, const char* features) {
    HostModEntry e{};
    std::snprintf(e.package, sizeof e.package, "%s", package);
    std::snprintf(e.version, sizeof e.version, "%s", version);
    std::snprintf(e.features, sizeof e.features, "%s", features);
    return e;
}

class ModTitleProfile : public ModSessionFingerprint {
protected:
    void SetUp() override {
        using Tamarind::mod_test::manifest_head;
        Tamarind::mod_test::write(
            dir_.path() / "mods" / "installed" / "title.settings" / "1.2.0" / "manifest.toml",
            manifest_head("title.settings", "1.2.0") +
                "[[feature]]\nid = \"cfg\"\nname = \"Settings\"\n"
                "[[feature]]\nid = \"extra\"\nname = \"Extra\"\ndefault_enabled = true\n"
                "[[option]]\nfeature = \"cfg\"\nid = \"speed\"\nlabel = \"Speed\"\ntype = \"choice\"\n"
                "default = \"slow\"\nchoice = [{ value = \"slow\", label = \"Slow\" }, { value = \"fast\", label = "
                "\"Fast\" }]\n"
                "[[option]]\nfeature = \"cfg\"\nid = \"alpha\"\nlabel = \"Alpha\"\ntype = \"boolean\"\n"
                "default = \"false\"\n");
        Tamarind::mod_test::write(
            dir_.path() / "mods" / "installed" / "title.content" / "1.0.0" / "manifest.toml",
            manifest_head("title.content", "1.0.0") +
                "[[feature]]\nid = \"maps\"\nname = \"Maps\"\ndefault_enabled = true\n"
                "[[feature]]\nid = \"cheat\"\nname = \"Cheat\"\ndefault_enabled = true\n");
        std::string reason;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(mod_runtime_initialize(dir_.path() / "mods", "ruckus", 0, std::filesystem::path(), reason))
            << reason;
        testing::internal::GetCapturedStdout();
        profile_.settings_package = "title.settings";
        profile_.settings_feature = "cfg";
        profile_.content = {{"title.content", "maps"}};
        std::string error;
        ASSERT_TRUE(state().manager.set_feature_option("title.settings", "cfg", "speed", "fast", &error)) << error;
        ASSERT_TRUE(state().manager.set_feature_option("title.settings", "cfg", "alpha", "true", &error)) << error;
    }
    ModNetplayProfile profile_;
};

TEST_F(ModTitleProfile, SettingsFingerprintFromThePlayersValuesOrTheOffer) {
    ModResolution plan;
    std::string fp, error;
    ASSERT_TRUE(prepare_profile_settings(profile_, nullptr, plan, fp, &error)) << error;
    EXPECT_EQ(fp, sha256_of("psx-trusted-settings-v1\ntitle.settings\n1.2.0\ncfg\nalpha=true\nspeed=fast\n"));
    const ModSelection& entry = plan.selections.at("title.settings");
    EXPECT_FALSE(entry.enabled);
    EXPECT_EQ(entry.version, "1.2.0");
    EXPECT_EQ(entry.features.at("cfg").enabled, std::optional<bool>(true));
    EXPECT_FALSE(state().manager.feature_enabled("title.settings", "cfg")) << "the player's catalog is untouched";

    // One offer: the manifest defaults overlaid by its assignments.
    ModLobbyOffers caps;
    caps.active = true;
    caps.offers.count = 1;
    caps.offers.entries[0] = offer("title.settings", "1.2.0", "cfg=speed~fast");
    ASSERT_TRUE(prepare_profile_settings(profile_, &caps, plan, fp, &error)) << error;
    EXPECT_EQ(fp, sha256_of("psx-trusted-settings-v1\ntitle.settings\n1.2.0\ncfg\nalpha=false\nspeed=fast\n"));
    // An inactive match counts as none.
    caps.active = false;
    ASSERT_TRUE(prepare_profile_settings(profile_, &caps, plan, fp, &error)) << error;
    EXPECT_EQ(fp, sha256_of("psx-trusted-settings-v1\ntitle.settings\n1.2.0\ncfg\nalpha=true\nspeed=fast\n"));
}

TEST_F(ModTitleProfile, RefusedOffers) {
    struct Case {
        int count;
        HostModEntry first;
        const char* message;
    };
    const std::string package_only = "Title netplay profile accepts only its declared settings package";
    const std::string feature_only = "Title netplay profile accepts only its declared settings feature";
    const Case cases[] = {
        {1, offer("title.settings", "1.2.0", "cfg,extra"), feature_only.c_str()},
        {1, offer("title.settings", "1.2.0", "extra"), feature_only.c_str()},
        {1, offer("title.settings", "1.0.0", "cfg"), package_only.c_str()},
        {1, offer("other.pkg", "1.2.0", "cfg"), package_only.c_str()},
        {2, offer("title.settings", "1.2.0", "cfg"), package_only.c_str()},
        {1, offer("title.settings", "1.2.0", "cfg=speed"), "title.settings/cfg: malformed option in netplay mod plan"},
    };
    for (const Case& c : cases) {
        ModLobbyOffers caps;
        caps.active = true;
        caps.offers.count = c.count;
        caps.offers.entries[0] = c.first;
        caps.offers.entries[1] = c.first;
        ModResolution plan;
        std::string fp = "x", error;
        EXPECT_FALSE(prepare_profile_settings(profile_, &caps, plan, fp, &error)) << c.first.features;
        EXPECT_EQ(error, c.message) << c.first.package << " " << c.first.features;
    }
    ModNetplayProfile missing = profile_;
    missing.settings_feature = "nosuch";
    ModResolution plan;
    std::string fp, error;
    EXPECT_FALSE(prepare_profile_settings(missing, nullptr, plan, fp, &error));
    EXPECT_EQ(error, "Title netplay settings feature is not installed");
    ModNetplayProfile none;
    EXPECT_TRUE(prepare_profile_settings(none, nullptr, plan, fp, &error)) << "nothing to prepare";
    EXPECT_TRUE(fp.empty());
    state().initialized = false;
    EXPECT_FALSE(prepare_profile_settings(profile_, nullptr, plan, fp, &error));
    EXPECT_EQ(error, "Title netplay settings catalog is not initialized");
}

// The player's own value that the catalog no longer takes refuses the
// settings with the catalog's message.
TEST_F(ModTitleProfile, APlayersValueTheCatalogRefusesEndsTheSettings) {
    state().manager.selections["title.settings"].features["cfg"].values["speed"] = "turbo";
    ASSERT_EQ(state().manager.feature_option_value("title.settings", "cfg", "speed"), "turbo");
    ModResolution plan;
    std::string fp, error;
    EXPECT_FALSE(prepare_profile_settings(profile_, nullptr, plan, fp, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error, "invalid feature option value");
    EXPECT_FALSE(plan.selections.count("title.settings")) << "nothing stored";
}

TEST_F(ModTitleProfile, LoadingSelectionKeepsOnlyTheLoadingFeature) {
    std::string error;
    ASSERT_TRUE(state().manager.set_feature_enabled("title.settings", "cfg", true, &error)) << error;
    ASSERT_TRUE(state().manager.feature_enabled("title.settings", "extra"));
    ASSERT_TRUE(state().manager.feature_enabled("title.content", "maps"));
    const ModPackageManager none = title_loading_selection(state().manager, nullptr);
    EXPECT_FALSE(none.feature_enabled("title.content", "maps")) << "on by default, without a selection entry";
    EXPECT_FALSE(none.feature_enabled("title.settings", "cfg"));
    EXPECT_FALSE(none.feature_enabled("title.settings", "extra"));
    ModNetplayProfile loading;
    loading.loading_package = "title.settings";
    loading.loading_feature = "extra";
    loading.loading_provider = "title.loader";
    const ModPackageManager kept = title_loading_selection(state().manager, &loading);
    EXPECT_FALSE(kept.feature_enabled("title.settings", "cfg"));
    EXPECT_TRUE(kept.feature_enabled("title.settings", "extra"));
    EXPECT_TRUE(state().manager.feature_enabled("title.settings", "cfg")) << "the source is untouched";
}

}  // namespace

namespace {

TEST_F(ModTitleProfile, ContentOfferRefusals) {
    const HostModEntry settings = offer("title.settings", "1.2.0", "cfg");
    const HostModEntry maps = offer("title.content", "1.0.0", "maps");
    struct Case {
        std::vector<HostModEntry> offers;
        int count;  // -1: the number of offers
        std::string message;
    };
    const Case cases[] = {
        {{}, 0, "Title netplay settings offer is missing or invalid"},
        {{settings}, 13, "Title netplay settings offer is missing or invalid"},
        {{settings, settings}, -1, "Title netplay offer repeats its settings package"},
        {{settings, maps, maps}, -1, "Title netplay offer repeats content package title.content"},
        {{settings, offer("title.content", "", "maps")}, -1,
         "Title netplay content requires a version and declared features"},
        {{settings, offer("title.content", "1.0.0", "")}, -1,
         "Title netplay content requires a version and declared features"},
        {{settings, offer("title.content", "1.0.0", "maps,cheat")}, -1,
         "title.content/cheat: feature is not declared for this title's netplay"},
        {{maps}, -1, "Title netplay settings offer is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ModLobbyOffers caps;
        caps.active = true;
        for (size_t i = 0; i < c.offers.size(); ++i) caps.offers.entries[i] = c.offers[i];
        caps.offers.count = c.count < 0 ? static_cast<int>(c.offers.size()) : c.count;
        ModResolution plan;
        std::string settings_fp, content_fp, error;
        std::unique_ptr<ModPackageManager> copy;
        EXPECT_FALSE(prepare_profile_content(profile_, &caps, {}, plan, settings_fp, content_fp, copy, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(copy);
    }
}

TEST_F(ModTitleProfile, SettingsOfferAloneMakesTheProfile) {
    ModLobbyOffers caps;
    caps.active = true;
    caps.offers.count = 1;
    caps.offers.entries[0] = offer("title.settings", "1.2.0", "cfg");
    ModResolution plan;
    std::string settings_fp, content_fp, error;
    std::unique_ptr<ModPackageManager> copy;
    ASSERT_TRUE(prepare_profile_content(profile_, &caps, {}, plan, settings_fp, content_fp, copy, &error)) << error;
    EXPECT_EQ(settings_fp.size(), 64u);
    EXPECT_EQ(content_fp, settings_fp);
    EXPECT_FALSE(copy) << "no content plan";
    EXPECT_EQ(plan.selections.size(), 1u);
}

TEST_F(ModTitleProfile, LocalContentSwitchesUndeclaredFeaturesOffInACopy) {
    ASSERT_TRUE(state().manager.feature_enabled("title.content", "cheat"));
    ASSERT_EQ(state().manager.selections.count("title.content"), 0u) << "on by default, without an entry";
    ModResolution plan;
    std::string settings_fp, content_fp, error;
    std::unique_ptr<ModPackageManager> copy;
    ASSERT_TRUE(prepare_profile_content(profile_, nullptr, {}, plan, settings_fp, content_fp, copy, &error)) << error;
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->feature_enabled("title.content", "maps"));
    EXPECT_FALSE(copy->feature_enabled("title.content", "cheat"));
    EXPECT_FALSE(copy->feature_enabled("title.settings", "extra"));
    EXPECT_TRUE(state().manager.feature_enabled("title.content", "cheat")) << "the player's selection still has it";
    EXPECT_TRUE(plan.ok);
    EXPECT_EQ(content_fp, sha256_of("psx-trusted-profile-content-v1\n" + settings_fp + "\n" + plan.fingerprint));
    EXPECT_EQ(plan.selections.at("title.settings").features.at("cfg").values.at("speed"), "fast");

    // Without any content feature on, the settings alone make the profile.
    std::string e2;
    ASSERT_TRUE(state().manager.set_feature_enabled("title.content", "maps", false, &e2)) << e2;
    copy.reset();
    ASSERT_TRUE(prepare_profile_content(profile_, nullptr, {}, plan, settings_fp, content_fp, copy, &error)) << error;
    EXPECT_FALSE(copy);
    EXPECT_EQ(content_fp, settings_fp);
}

// An offered match: the host's content offers, not the player's choice,
// make the content plan; the settings come from the manifest defaults with
// the offer's assignments.
TEST_F(ModTitleProfile, OfferedContentFollowsTheHostNotThePlayer) {
    std::string error;
    ASSERT_TRUE(state().manager.set_feature_enabled("title.content", "maps", false, &error)) << error;
    ModLobbyOffers caps;
    caps.active = true;
    caps.offers.count = 2;
    caps.offers.entries[0] = offer("title.content", "1.0.0", "maps");
    caps.offers.entries[1] = offer("title.settings", "1.2.0", "cfg=speed~fast");
    ModResolution plan;
    std::string settings_fp, content_fp;
    std::unique_ptr<ModPackageManager> copy;
    ASSERT_TRUE(prepare_profile_content(profile_, &caps, {}, plan, settings_fp, content_fp, copy, &error)) << error;
    EXPECT_EQ(settings_fp, sha256_of("psx-trusted-settings-v1\ntitle.settings\n1.2.0\ncfg\nalpha=false\nspeed=fast\n"));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->feature_enabled("title.content", "maps")) << "the host offers it";
    EXPECT_FALSE(copy->feature_enabled("title.content", "cheat")) << "not offered, not declared";
    EXPECT_TRUE(plan.ok);
    EXPECT_EQ(content_fp, sha256_of("psx-trusted-profile-content-v1\n" + settings_fp + "\n" + plan.fingerprint));
    EXPECT_EQ(plan.selections.at("title.settings").features.at("cfg").values.at("speed"), "fast");
    EXPECT_FALSE(state().manager.feature_enabled("title.content", "maps")) << "the player's catalog is untouched";
}

// A content feature that pulls in a feature the profile does not declare
// cannot make a title's content plan.
TEST_F(ModTitleProfile, ContentThatNeedsAnUndeclaredFeatureIsRefused) {
    using Tamarind::mod_test::manifest_head;
    Tamarind::mod_test::write(dir_.path() / "mods" / "installed" / "title.needs" / "1.0.0" / "manifest.toml",
                              manifest_head("title.needs", "1.0.0") + "[[feature]]\nid = \"lib\"\nname = \"Lib\"\n");
    Tamarind::mod_test::write(dir_.path() / "mods" / "installed" / "title.extra" / "1.0.0" / "manifest.toml",
                              manifest_head("title.extra", "1.0.0") +
                                  "[[feature]]\nid = \"tracks\"\nname = \"Tracks\"\ndefault_enabled = true\n"
                                  "[[requirement]]\nfeature = \"tracks\"\npackage = \"title.needs\"\n"
                                  "requires_feature = \"lib\"\n");
    std::string reason;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mod_runtime_initialize(dir_.path() / "mods", "ruckus", 0, std::filesystem::path(), reason)) << reason;
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(state().manager.feature_enabled("title.extra", "tracks"));
    profile_.content = {{"title.extra", "tracks"}};
    ModResolution plan;
    std::string settings_fp, content_fp, error;
    std::unique_ptr<ModPackageManager> copy;
    EXPECT_FALSE(prepare_profile_content(profile_, nullptr, {}, plan, settings_fp, content_fp, copy, &error));
    EXPECT_EQ(error, "title.needs/lib: title netplay content depends on an undeclared feature");
    EXPECT_FALSE(copy);
    profile_.content.push_back({"title.needs", "lib"});
    ASSERT_TRUE(prepare_profile_content(profile_, nullptr, {}, plan, settings_fp, content_fp, copy, &error)) << error;
    EXPECT_TRUE(plan.ok);
}

// Content that does not resolve is refused with the resolution's first error.
TEST_F(ModTitleProfile, ContentThatDoesNotResolveIsRefusedWithItsFirstError) {
    using Tamarind::mod_test::manifest_head;
    Tamarind::mod_test::write(dir_.path() / "mods" / "installed" / "title.extra" / "1.0.0" / "manifest.toml",
                              manifest_head("title.extra", "1.0.0") +
                                  "[[feature]]\nid = \"tracks\"\nname = \"Tracks\"\ndefault_enabled = true\n"
                                  "[[requirement]]\nfeature = \"tracks\"\npackage = \"title.missing\"\n"
                                  "requires_feature = \"lib\"\n");
    std::string reason;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(mod_runtime_initialize(dir_.path() / "mods", "ruckus", 0, std::filesystem::path(), reason)) << reason;
    testing::internal::GetCapturedStdout();
    profile_.content = {{"title.extra", "tracks"}};
    ModResolution plan;
    std::string settings_fp, content_fp, error;
    std::unique_ptr<ModPackageManager> copy;
    EXPECT_FALSE(prepare_profile_content(profile_, nullptr, {}, plan, settings_fp, content_fp, copy, &error));
    EXPECT_EQ(error, "title.extra/tracks requires title.missing/lib, but package title.missing is not in this build's "
                     "mod catalog");
    EXPECT_FALSE(copy);
}

// Whether a local content path has any content feature on is asked of the
// player's own catalog while a session keeps it, not of the session's.
TEST_F(ModTitleProfile, LocalContentAsksThePlayersKeptCatalog) {
    auto kept = std::make_unique<ModPackageManager>(state().manager);
    std::string error;
    ASSERT_TRUE(state().manager.set_feature_enabled("title.content", "maps", false, &error)) << error;
    ASSERT_TRUE(kept->feature_enabled("title.content", "maps"));
    state().offline_manager_before_netplay = std::move(kept);
    ModResolution plan;
    std::string settings_fp, content_fp;
    std::unique_ptr<ModPackageManager> copy;
    const bool ok = prepare_profile_content(profile_, nullptr, {}, plan, settings_fp, content_fp, copy, &error);
    state().offline_manager_before_netplay.reset();
    ASSERT_TRUE(ok) << error;
    ASSERT_TRUE(copy) << "the kept catalog has maps on";
    EXPECT_TRUE(copy->feature_enabled("title.content", "maps"));
    EXPECT_NE(content_fp, settings_fp);
}

}  // namespace

// The title netplay commit over a registered profile: the profile's record
// and switches are the fakes below, the catalog is the fixture's.
#include "mods/mod_netplay_commit.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_startup.h"
#include "mods/mod_title_profile.h"

namespace {

const ModNetplayProfile* g_profile = nullptr;
bool g_active = false, g_loading = false;
std::string g_identity;
ModResolution g_installed;
NetplayLobbyMatch g_match;
bool g_match_on = false;

const ModNetplayProfile* fake_profile() { return g_profile; }
int fake_is_active() { return g_active; }
void fake_set_active(int on) { g_active = on && g_profile; }
int fake_set_identity(const char* text) {
    if (*text && std::strlen(text) != 64) return 0;
    g_identity = text;
    return 1;
}
void fake_set_loading(int on) { g_loading = on != 0; }
uint32_t g_aspect = 0;
uint32_t fake_aspect() { return g_aspect; }
int fake_content_identity(const char* base, char out[65]) {
    std::snprintf(out, 65, "%s", std::string(64, base[0] ? 'c' : '0').c_str());
    return 1;
}
bool fake_install(RuntimeMods& runtime, ModResolution plan, bool save, bool verify, std::string*) {
    EXPECT_FALSE(save);
    EXPECT_TRUE(verify) << "a title plan is installed with netplay verification";
    g_installed = plan;
    runtime.plan = std::move(plan);
    return true;
}
const NetplayLobbyMatch* fake_match() { return g_match_on ? &g_match : nullptr; }
void sim_activate() {}

class ModTitleCommit : public ModTitleProfile {
protected:
    void SetUp() override {
        ModTitleProfile::SetUp();
        profile_.simulation_plugin = "title.sim";
        profile_.version = "7";
        g_profile = &profile_;
        g_active = g_loading = g_match_on = false;
        g_identity.clear();
        g_aspect = 0;
        g_installed = ModResolution{};
        g_match = NetplayLobbyMatch{};
        ModTitleProfileHooks hooks;
        hooks.profile = fake_profile;
        hooks.is_active = fake_is_active;
        hooks.set_active = fake_set_active;
        hooks.set_options_identity = fake_set_identity;
        hooks.set_loading = fake_set_loading;
        hooks.content_identity = fake_content_identity;
        hooks.aspect = fake_aspect;
        mod_title_profile_install(hooks);
        netplay_commit_services().install = fake_install;
        netplay_commit_services().lobby_match = fake_match;
        mod_register_activation_plugin("title.sim", sim_activate);
    }
    void TearDown() override {
        mod_title_profile_uninstall();
        netplay_commit_services_reset();
        mod_clear_plugins_for_tests();
        state().offline_manager_before_netplay.reset();
        g_profile = nullptr;
        ModTitleProfile::TearDown();
    }
    bool commit(std::string& error, std::string* out = nullptr) {
        testing::internal::CaptureStdout();
        const bool ok = mod_runtime_commit_netplay({}, &error);
        const std::string printed = testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        return ok;
    }
    void offer_match(std::vector<HostModEntry> offers, const std::string& fingerprint) {
        g_match_on = true;
        g_match.active = true;
        g_match.fingerprint = fingerprint;
        g_match.plan.count = static_cast<int>(offers.size());
        for (size_t i = 0; i < offers.size(); ++i) g_match.plan.entries[i] = offers[i];
    }
};

TEST_F(ModTitleCommit, SettingsProfileInstallsTheSimulationPluginAndSwitchesTheProfileOn) {
    profile_.content.clear();
    std::string error = "stale", printed;
    ASSERT_TRUE(commit(error, &printed)) << error;
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(g_installed.plugins.size(), 1u);
    EXPECT_EQ(g_installed.plugins[0].id, "title.sim");
    EXPECT_EQ(g_installed.plugins[0].package, "title.settings");
    EXPECT_EQ(g_installed.plugins[0].feature, "cfg");
    EXPECT_EQ(g_identity, sha256_of("psx-trusted-settings-v1\ntitle.settings\n1.2.0\ncfg\nalpha=true\nspeed=fast\n"));
    EXPECT_TRUE(g_active);
    EXPECT_EQ(mod_runtime_session_plan_fp(), "") << "no title catalog: no content to compare";
    EXPECT_NE(printed.find("tamarind: title netplay profile 7 (title.sim)\n"), std::string::npos) << printed;
    EXPECT_FALSE(state().offline_manager_before_netplay);

    // Every other netplay commit takes the title path while a profile is
    // registered, and the session's end switches the profile off.
    g_installed = ModResolution{};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(mod_runtime_commit_for_direct_netplay({}, &error)) << error;
    EXPECT_TRUE(mod_runtime_commit_netplay_view({}, &error)) << error;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_installed.plugins.size(), 1u);
    testing::internal::CaptureStdout();
    mod_runtime_end_netplay();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(g_active);
    EXPECT_TRUE(g_identity.empty());
}

// A wide display aspect needs the profile's renderer plugin, which then
// runs under the settings feature beside the simulation; the native aspect
// and a profile that names no renderer need none.
TEST_F(ModTitleCommit, AWideAspectNeedsTheProfilesRendererPlugin) {
    profile_.content.clear();
    profile_.renderer_plugin = "title.wide";
    std::string error;
    ASSERT_TRUE(commit(error)) << "native aspect: " << error;
    ASSERT_EQ(g_installed.plugins.size(), 1u);
    EXPECT_EQ(g_installed.plugins[0].id, "title.sim");

    for (const uint32_t aspect : {1u, 2u}) {
        SCOPED_TRACE(aspect);
        g_aspect = aspect;
        g_installed = ModResolution{};
        EXPECT_FALSE(commit(error));
        EXPECT_EQ(error, "Title netplay renderer plugin is not registered");
        EXPECT_FALSE(g_active);
        EXPECT_TRUE(g_installed.plugins.empty()) << "nothing installed";
    }

    mod_register_activation_plugin("title.wide", sim_activate);
    ASSERT_TRUE(commit(error)) << error;
    ASSERT_EQ(g_installed.plugins.size(), 2u);
    EXPECT_EQ(g_installed.plugins[1].id, "title.wide");
    EXPECT_EQ(g_installed.plugins[1].package, "title.settings");
    EXPECT_EQ(g_installed.plugins[1].feature, "cfg");
    EXPECT_TRUE(g_active);

    profile_.renderer_plugin.clear();
    g_installed = ModResolution{};
    ASSERT_TRUE(commit(error)) << "no renderer named: " << error;
    EXPECT_EQ(g_installed.plugins.size(), 1u);
}

TEST_F(ModTitleCommit, RefusalsLeaveTheProfileOffWithoutIdentity) {
    const HostModEntry settings = offer("title.settings", "1.2.0", "cfg");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string message;
    };
    const Case cases[] = {
        {"unregistered simulation", [this] { profile_.simulation_plugin = "nosuch"; },
         "Title netplay simulation plugin is not registered"},
        {"package plan without settings",
         [&, this] {
             profile_.settings_package.clear();
             profile_.settings_feature.clear();
             profile_.content.clear();
             offer_match({settings}, std::string(64, 'a'));
         },
         "Title netplay profile does not accept package mod plans"},
        {"settings differ",
         [&, this] {
             profile_.content.clear();
             offer_match({settings}, std::string(64, 'a'));
         },
         "Title netplay settings fingerprint does not match the host offer"},
        {"content differs", [&, this] { offer_match({settings}, std::string(64, 'a')); },
         "Title netplay settings or verified content differs from the host offer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange();
        g_identity = std::string(64, 'f');
        g_loading = true;
        std::string error;
        EXPECT_FALSE(commit(error));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(g_identity.empty());
        EXPECT_FALSE(g_loading);
        EXPECT_FALSE(g_active);
        ASSERT_EQ(state().preview_plan.errors.size(), 1u);
        EXPECT_EQ(state().preview_plan.errors[0], c.message);
        EXPECT_FALSE(state().preview_plan.ok);
        TearDown();
    }
    SetUp();
}

TEST_F(ModTitleCommit, LocalContentRunsTheSessionOnTheTitleCatalog) {
    std::string error, printed;
    ASSERT_TRUE(commit(error, &printed)) << error;
    EXPECT_FALSE(state().manager.feature_enabled("title.content", "cheat")) << "the session runs the title catalog";
    ASSERT_TRUE(state().offline_manager_before_netplay);
    EXPECT_TRUE(state().offline_manager_before_netplay->feature_enabled("title.content", "cheat"));
    EXPECT_EQ(mod_runtime_session_plan_fp().size(), 64u);
    EXPECT_EQ(g_identity.size(), 64u);
    EXPECT_NE(printed.find("tamarind: verified title netplay content " + std::string(64, 'c') + "\n"),
              std::string::npos)
        << printed;

    testing::internal::CaptureStdout();
    mod_runtime_end_netplay();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(state().manager.feature_enabled("title.content", "cheat")) << "the player's catalog is back";
    EXPECT_FALSE(g_active);
}

// The title's profile with a loading plan: the settings package's "extra"
// feature loaded by the title's loader plugin.
ModNetplayProfile loading_profile() {
    ModNetplayProfile p;
    p.simulation_plugin = "title.sim";
    p.version = "7";
    p.loading_package = "title.settings";
    p.loading_feature = "extra";
    p.loading_provider = "title.loader";
    return p;
}

TEST_F(ModTitleCommit, LoadingProfileFollowsTheHostOrThePlayer) {
    const ModNetplayProfile loading = loading_profile();
    g_profile = &loading;
    std::string error, printed;
    // The player has the loading feature on, but no package ships its
    // provider plugin.
    EXPECT_FALSE(commit(error));
    EXPECT_EQ(error, "Title loading provider is unavailable or differs from the profile");

    offer_match({offer("title.settings", "1.2.0", "extra"), offer("title.content", "1.0.0", "maps")}, "");
    EXPECT_FALSE(commit(error));
    EXPECT_EQ(error, "Unsupported mod in the title netplay loading plan");

    // A host without mods switches loading off: the disc's own loader runs.
    offer_match({}, "");
    ASSERT_TRUE(commit(error, &printed)) << error;
    EXPECT_NE(printed.find("tamarind: title netplay loading = original disc loader\n"), std::string::npos) << printed;
    EXPECT_FALSE(g_loading);
    EXPECT_TRUE(g_active);
    EXPECT_FALSE(state().manager.feature_enabled("title.settings", "extra")) << "the loading catalog runs";
    EXPECT_EQ(mod_runtime_session_plan_fp().size(), 64u);
}

// A loading plan is measured on the disc it loads: a disc that cannot be
// measured ends the commit with its own reason, before anything is installed.
TEST_F(ModTitleCommit, ALoadingPlanWhoseDiscCannotBeMeasuredIsRefused) {
    const ModNetplayProfile loading = loading_profile();
    g_profile = &loading;
    offer_match({}, "");  // loading off: nothing else in the plan could fail
    const std::filesystem::path gone = dir_.path() / "gone" / "disc.cue";
    std::string error;
    testing::internal::CaptureStdout();
    const bool ok = mod_runtime_commit_netplay(gone, &error);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(gone.filename().string()), std::string::npos) << error;
    EXPECT_FALSE(g_active);
    EXPECT_EQ(g_identity, "");
    EXPECT_TRUE(g_installed.plugins.empty()) << "nothing installed";
    ASSERT_EQ(state().preview_plan.errors.size(), 1u);
    EXPECT_EQ(state().preview_plan.errors.front(), error);
}

}  // namespace

namespace {

std::string g_fp_at_install = "unset";
bool fp_recording_install(RuntimeMods& runtime, ModResolution plan, bool save, bool verify, std::string* error) {
    g_fp_at_install = mod_runtime_session_plan_fp();
    return fake_install(runtime, std::move(plan), save, verify, error);
}

// A fingerprint an earlier commit left names the plan that commit settled
// on: the title plan is installed (and verified) without it, and a commit
// that fails once the plan is being built leaves none behind. A commit that
// finds no simulation plugin changes nothing.
TEST_F(ModTitleCommit, AnEarlierSessionFingerprintIsDroppedBeforeTheTitlePlanIsBuilt) {
    const std::string earlier(64, 'b');
    netplay_commit_services().install = fp_recording_install;
    profile_.content.clear();
    mod_runtime_set_session_plan_fp(earlier);
    g_fp_at_install = "unset";
    std::string error;
    ASSERT_TRUE(commit(error)) << error;
    EXPECT_EQ(g_fp_at_install, "");

    const ModNetplayProfile loading = loading_profile();  // no package ships its provider plugin
    g_profile = &loading;
    mod_runtime_set_session_plan_fp(earlier);
    EXPECT_FALSE(commit(error));
    EXPECT_EQ(error, "Title loading provider is unavailable or differs from the profile");
    EXPECT_EQ(mod_runtime_session_plan_fp(), "");

    g_profile = &profile_;
    profile_.simulation_plugin = "nosuch";
    mod_runtime_set_session_plan_fp(earlier);
    EXPECT_FALSE(commit(error));
    EXPECT_EQ(error, "Title netplay simulation plugin is not registered");
    EXPECT_EQ(mod_runtime_session_plan_fp(), earlier);
    mod_runtime_set_session_plan_fp("");
}

// The portable fingerprint measures a disc it has not measured yet and
// keeps the measurement; a title profile with a loading feature measures
// its disc every time and resolves only the loading feature.
TEST_F(ModTitleCommit, ThePortableFingerprintMeasuresTheDiscItIsGiven) {
    using Tamarind::mod_test::counter_total;
    g_profile = nullptr;
    const std::filesystem::path disc = dir_.path() / "disc.bin";
    Tamarind::mod_test::write(disc, std::string(4096, 'd'));
    const uint64_t before = counter_total("startup.disc_hash");
    std::string error;
    const std::string plain = mod_runtime_plan_fingerprint_portable(disc, &error);
    ASSERT_EQ(plain.size(), 64u) << error;
    EXPECT_EQ(state().measured_disc_path, disc);
    EXPECT_EQ(state().measured_disc_sha256, sha256_of(std::string(4096, 'd')));
    EXPECT_EQ(mod_runtime_plan_fingerprint_portable(disc, &error), plain);
    EXPECT_EQ(counter_total("startup.disc_hash"), before + 1) << "measured once";
    const std::filesystem::path gone = dir_.path() / "gone.bin";
    EXPECT_EQ(mod_runtime_plan_fingerprint_portable(gone, &error), "");
    EXPECT_NE(error.find("gone.bin"), std::string::npos) << error;
    EXPECT_EQ(state().measured_disc_path, disc) << "a failed measurement records nothing";

    const ModNetplayProfile loading = loading_profile();
    g_profile = &loading;
    const std::string loaded = mod_runtime_plan_fingerprint_portable(disc, &error);
    ASSERT_EQ(loaded.size(), 64u) << error;
    EXPECT_NE(loaded, plain) << "only the loading feature is resolved";
    EXPECT_EQ(mod_runtime_plan_fingerprint_portable(disc, &error), loaded);
    EXPECT_EQ(counter_total("startup.disc_hash"), before + 4) << "measured on every call (the missing disc was tried once)";
    EXPECT_EQ(mod_runtime_plan_fingerprint_portable(gone, &error), "");
    EXPECT_EQ(state().measured_disc_path, gone);
    EXPECT_EQ(state().measured_disc_sha256, "");
    g_profile = nullptr;
    state().initialized = false;
    EXPECT_EQ(mod_runtime_plan_fingerprint_portable(disc, &error), "");
}

// The two fingerprints a session can ask of the registered profile for a
// match: the settings fingerprint wants exactly the one settings offer, the
// content fingerprint says nothing without content or an active match.
TEST_F(ModTitleCommit, TheRegisteredProfilesFingerprintsForAMatch) {
    ModLobbyOffers caps;
    std::string fp = "x", error;
    EXPECT_FALSE(mod_runtime_netplay_settings_fingerprint(caps, fp, &error)) << "an inactive match";
    EXPECT_EQ(error, "Title netplay settings offer is missing");
    EXPECT_TRUE(fp.empty());
    caps.active = true;
    caps.offers.count = 2;
    caps.offers.entries[0] = offer("title.settings", "1.2.0", "cfg");
    caps.offers.entries[1] = offer("title.content", "1.0.0", "maps");
    error.clear();
    EXPECT_FALSE(mod_runtime_netplay_settings_fingerprint(caps, fp, &error)) << "two offers";
    EXPECT_EQ(error, "Title netplay settings offer is missing");
    caps.offers.count = 1;
    ASSERT_TRUE(mod_runtime_netplay_settings_fingerprint(caps, fp, &error)) << error;
    EXPECT_EQ(fp, sha256_of("psx-trusted-settings-v1\ntitle.settings\n1.2.0\ncfg\nalpha=false\nspeed=slow\n"));

    // A settings feature without options hashes the four header lines.
    profile_.settings_feature = "extra";
    caps.offers.entries[0] = offer("title.settings", "1.2.0", "extra");
    ASSERT_TRUE(mod_runtime_netplay_settings_fingerprint(caps, fp, &error)) << error;
    EXPECT_EQ(fp, sha256_of("psx-trusted-settings-v1\ntitle.settings\n1.2.0\nextra\n"));
    profile_.settings_feature = "cfg";
    caps.offers.entries[0] = offer("title.settings", "1.2.0", "cfg");

    // The content fingerprint: only the settings offer makes it equal the
    // settings one; no active match, or no content features, is false with
    // no word.
    ASSERT_TRUE(mod_runtime_netplay_profile_content_fingerprint(caps, {}, fp, &error)) << error;
    EXPECT_EQ(fp, sha256_of("psx-trusted-settings-v1\ntitle.settings\n1.2.0\ncfg\nalpha=false\nspeed=slow\n"));
    error = "untouched";
    caps.active = false;
    EXPECT_FALSE(mod_runtime_netplay_profile_content_fingerprint(caps, {}, fp, &error));
    EXPECT_EQ(error, "untouched");
    caps.active = true;
    profile_.content.clear();
    EXPECT_FALSE(mod_runtime_netplay_profile_content_fingerprint(caps, {}, fp, &error));
    EXPECT_EQ(error, "untouched");
    g_profile = nullptr;
    EXPECT_FALSE(mod_runtime_netplay_settings_fingerprint(caps, fp, &error)) << "no registered profile";
    EXPECT_EQ(error, "Title netplay settings offer is missing");
}

}  // namespace

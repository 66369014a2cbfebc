// Netplay mod plans: the feature list text, option items, the host's plan
// applied to a catalog (versions, features, host-only features left alone,
// legacy packages), the resource check, clearing for a vanilla session and
// the questions about the plan in effect.
#include "mods/mod_guest_hooks.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_title_profile.h"
#include "mods/mod_plugin_services.h"
#include "runtime/dynamic/mod_code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace TamarindV4;

ModFeature feature(const std::string& id, bool host_only = false) {
    ModFeature f;
    f.id = id;
    f.name = id;
    f.host_only = host_only;
    return f;
}

ModOption choice_option(const std::string& feature, const std::string& id, std::vector<std::string> values) {
    ModOption o;
    o.feature = feature;
    o.id = id;
    o.type = kModOptionChoice;
    for (const std::string& v : values) o.choices.push_back({v, v});
    o.default_value = values.front();
    return o;
}

// Package "fx" (1.0.0 and 2.0.0) with the features sharp, music and the
// host-only hud; sharp has the options filter, scale and mode. Package "old"
// is a legacy package; "solo" has one feature.
ModPackageManager catalog() {
    ModPackageManager m{std::filesystem::path()};
    for (const char* version : {"1.0.0", "2.0.0"}) {
        ModPackage p;
        p.id = "fx";
        p.version = version;
        p.features = {feature("sharp"), feature("music"), feature("hud", true)};
        p.options = {choice_option("sharp", "filter", {"nearest", "bilinear"}),
                     choice_option("sharp", "scale", {"1", "2"}), choice_option("sharp", "mode", {"x", ""})};
        m.packages["fx"][version] = p;
    }
    ModPackage old;
    old.id = "old";
    old.version = "1.0.0";
    ModFeature legacy = feature("legacy");
    legacy.legacy = true;
    old.features = {legacy};
    m.packages["old"]["1.0.0"] = old;
    ModPackage solo;
    solo.id = "solo";
    solo.version = "1.0.0";
    solo.features = {feature("only")};
    m.packages["solo"]["1.0.0"] = solo;
    return m;
}

// In every version of "fx", `feature` can be on only with `needs`.
void fx_feature_needs(ModPackageManager& m, const char* feature, const char* needs) {
    for (auto& [version, p] : m.packages["fx"]) {
        ModConstraint c;
        c.kind = kModConstraintRequiresFeature;
        c.feature = feature;
        c.requires_feature = needs;
        p.constraints.push_back(c);
    }
}

HostModPlan host(std::vector<std::vector<std::string>> entries) {
    HostModPlan plan;
    plan.count = static_cast<int>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        std::strncpy(plan.entries[i].package, entries[i][0].c_str(), sizeof plan.entries[i].package - 1);
        std::strncpy(plan.entries[i].version, entries[i][1].c_str(), sizeof plan.entries[i].version - 1);
        std::strncpy(plan.entries[i].features, entries[i][2].c_str(), sizeof plan.entries[i].features - 1);
    }
    return plan;
}

TEST(ModNetplayPlans, FeatureListsAndTokens) {
    struct Case {
        const char* list;
        const char* feature;
        bool wanted;
    };
    const Case cases[] = {
        {"", "x", true},       {",x", "x", true},        {"xy", "x", false}, {"x=a~1", "x", true},
        {"a,b,x", "x", true},  {"a=x~1", "x", false},    {",", "x", false},  {"x,", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(feat_csv_wants(c.list, c.feature), c.wanted) << c.list << " / " << c.feature;
    EXPECT_TRUE(feat_csv_wants(nullptr, "x"));
    std::string name, options;
    feat_token_split("a=b=c", name, options);
    EXPECT_EQ(name, "a");
    EXPECT_EQ(options, "b=c");
    feat_token_split("plain", name, options);
    EXPECT_EQ(name, "plain");
    EXPECT_EQ(options, "");
    EXPECT_EQ(live_option_key("p", "f", "o"), std::string("p\x1F" "f\x1F" "o"));
}

TEST(ModNetplayPlans, OptionItemsOfTheFirstTokenThatCarriesAny) {
    struct Case {
        const char* list;
        bool ok;
        const char* error;
        const char* scale;
        const char* mode;
    };
    const Case cases[] = {
        {"sharp=scale~2+mode~", true, "", "2", ""},
        {"sharp=,sharp=scale~2", true, "", "2", "x"},
        {"sharp=scale~2,sharp=mode~", true, "", "2", "x"},  // only the first carrier
        {"music=scale~2", true, "", "1", "x"},
        {"sharp=~fast", false, "fx/sharp: malformed option in netplay mod plan", "1", "x"},
        {"sharp=scale", false, "fx/sharp: malformed option in netplay mod plan", "1", "x"},
        {"sharp=scale~7", false, "invalid feature option value", "1", "x"},
        {"", true, "", "1", "x"},
    };
    for (const Case& c : cases) {
        ModPackageManager m = catalog();
        ASSERT_TRUE(m.select_version("fx", "1.0.0", nullptr));
        std::string error;
        EXPECT_EQ(feat_csv_apply_options(m, "fx", "sharp", c.list, &error), c.ok) << c.list;
        EXPECT_EQ(error, c.error) << c.list;
        EXPECT_EQ(m.feature_option_value("fx", "sharp", "scale"), c.scale) << c.list;
        EXPECT_EQ(m.feature_option_value("fx", "sharp", "mode"), c.mode) << c.list;
    }
}

TEST(ModNetplayPlans, TheHostsPlanSelectsVersionsAndFeaturesButNeverHostOnlyOnes) {
    ModPackageManager m = catalog();
    ASSERT_TRUE(m.select_version("fx", "1.0.0", nullptr));
    ASSERT_TRUE(m.set_feature_enabled("fx", "music", true, nullptr));
    ASSERT_TRUE(m.set_feature_enabled("fx", "hud", true, nullptr));
    ASSERT_TRUE(m.select_version("solo", "1.0.0", nullptr));
    ASSERT_TRUE(m.set_feature_enabled("solo", "only", true, nullptr));
    ASSERT_TRUE(m.select_version("old", "1.0.0", nullptr));

    std::string error;
    ASSERT_TRUE(apply_host_mod_plan(m, host({{"fx", "2.0.0", "sharp=filter~bilinear+scale~2"}, {"old", "", ""}}),
                                    &error))
        << error;
    EXPECT_EQ(m.selections.at("fx").version, "2.0.0");
    EXPECT_TRUE(m.feature_enabled("fx", "sharp"));
    EXPECT_FALSE(m.feature_enabled("fx", "music")) << "the host's list leaves it out";
    EXPECT_TRUE(m.feature_enabled("fx", "hud")) << "host-only features stay the player's";
    EXPECT_EQ(m.feature_option_value("fx", "sharp", "filter"), "bilinear");
    EXPECT_EQ(m.feature_option_value("fx", "sharp", "scale"), "2");
    EXPECT_FALSE(m.feature_enabled("solo", "only")) << "a package the host does not run is switched off";
    EXPECT_TRUE(m.selections.at("old").enabled) << "a legacy package of the host's plan is switched on";

    // An empty list wants every feature (but the host-only one).
    ASSERT_TRUE(m.set_feature_enabled("fx", "hud", false, nullptr));
    ASSERT_TRUE(apply_host_mod_plan(m, host({{"fx", "", ""}}), &error)) << error;
    EXPECT_TRUE(m.feature_enabled("fx", "sharp"));
    EXPECT_TRUE(m.feature_enabled("fx", "music"));
    EXPECT_FALSE(m.feature_enabled("fx", "hud"));
    EXPECT_FALSE(m.selections.at("old").enabled) << "a legacy package the host does not run is switched off";
}

TEST(ModNetplayPlans, TheHostsPlanRefusesWhatTheCatalogCannotMatch) {
    struct Case {
        std::vector<std::vector<std::string>> entries;
        const char* error;
    };
    const Case cases[] = {
        {{{"fx", "3.0.0", ""}}, "package version is not installed"},
        {{{"fx", "1.0.0", "sharp,zoom"}}, "fx: unknown netplay feature zoom"},
        // Options without a feature name name no feature of the package.
        {{{"fx", "1.0.0", "sharp,=filter~bilinear"}}, "fx: unknown netplay feature "},
        {{{"ghost", "", ""}}, "ghost is not installed"},
        {{{"fx", "1.0.0", "sharp=~x"}}, "fx/sharp: malformed option in netplay mod plan"},
    };
    for (const Case& c : cases) {
        ModPackageManager m = catalog();
        ASSERT_TRUE(m.select_version("fx", "1.0.0", nullptr));
        std::string error;
        EXPECT_FALSE(apply_host_mod_plan(m, host(c.entries), &error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
    // An entry without a package id is not read.
    ModPackageManager m = catalog();
    std::string error;
    EXPECT_TRUE(apply_host_mod_plan(m, host({{"", "9.9.9", "zoom"}}), &error)) << error;
    // An empty token is allowed and matches nothing.
    ModPackageManager empty_token = catalog();
    ASSERT_TRUE(apply_host_mod_plan(empty_token, host({{"fx", "1.0.0", "sharp,,"}}), &error)) << error;
    EXPECT_TRUE(empty_token.feature_enabled("fx", "sharp"));
    EXPECT_FALSE(empty_token.feature_enabled("fx", "music"));
}

// A feature list that fills its whole field (no NUL in it) ends at the
// field's end, in every step: the bytes after it (the next entry's package
// id) are never read as more of the list. Here they would name sharp, whose
// switch-on the catalog refuses.
TEST(ModNetplayPlans, AFeatureListFillingItsFieldEndsThere) {
    ModPackageManager m = catalog();
    fx_feature_needs(m, "sharp", "missing");
    ASSERT_TRUE(m.select_version("fx", "1.0.0", nullptr));
    HostModPlan plan = host({{"fx", "1.0.0", ""}});
    std::string list = "music";
    list.resize(sizeof plan.entries[0].features, ',');
    std::memcpy(plan.entries[0].features, list.data(), list.size());
    std::strcpy(plan.entries[1].package, "sharp");  // beyond the count: no entry of the plan
    std::string error;
    EXPECT_TRUE(apply_host_mod_plan(m, plan, &error)) << error;
    EXPECT_TRUE(m.feature_enabled("fx", "music"));
    EXPECT_FALSE(m.feature_enabled("fx", "sharp"));
}

// Reconciling goes round while switches move, but not for ever: sharp needs
// music, the host names sharp alone, so each pass switches sharp on (pulling
// music in) and music off (dropping sharp) again.
TEST(ModNetplayPlans, ReconcilingStopsWhenSwitchesKeepMoving) {
    ModPackageManager m = catalog();
    fx_feature_needs(m, "sharp", "music");
    ASSERT_TRUE(m.select_version("fx", "1.0.0", nullptr));
    std::string error;
    EXPECT_TRUE(apply_host_mod_plan(m, host({{"fx", "1.0.0", "sharp"}}), &error)) << error;
    EXPECT_FALSE(m.feature_enabled("fx", "music")) << "the host does not name it";
    EXPECT_FALSE(m.feature_enabled("fx", "sharp")) << "it cannot stay on without music";
}

TEST(ModNetplayPlans, EveryResourceNeedsContentAndADigest) {
    ModResolution plan;
    EXPECT_TRUE(netplay_resources_verified(plan, nullptr));
    ModResolution::Resource r;
    r.package = "fx";
    r.feature = "sharp";
    r.id = "pack";
    r.sha256 = std::string(64, 'a');
    r.bytes = std::make_shared<ModBytes>(ModBytes{1, 2});
    plan.resources.push_back(r);
    EXPECT_TRUE(netplay_resources_verified(plan, nullptr));
    r.id = "art";
    r.sha256.pop_back();
    plan.resources.push_back(r);
    r.id = "third";
    r.bytes.reset();
    plan.resources.push_back(r);
    std::string error;
    EXPECT_FALSE(netplay_resources_verified(plan, &error));
    EXPECT_EQ(error, "fx/sharp: netplay requires a verified size and SHA-256 for resource art");
}

class ModNetplayRuntime : public ::testing::Test {
protected:
    void TearDown() override {
        RuntimeMods& s = state();
        s.plan = ModResolution{};
        s.preview_plan = ModResolution{};
        s.initialized = s.committed = s.applied = s.local_view_plan = false;
        s.manager = ModPackageManager{std::filesystem::path()};
        s.clear_disc_additions();
        s.raw_write_sectors.clear();
        s.user_overlay_sectors.clear();
        s.disc_patches_enabled = s.disc_guard_failed = false;
        s.last_error.clear();
        reset_live_option_overrides();
        mod_title_profile_uninstall();
        disarm_function_overrides();
        function_override_plugins().clear();
        clear_function_entry_hooks();
        mod_clear_plugins_for_tests();
    }
};

int g_resets = 0;

TEST_F(ModNetplayRuntime, ClearingForAVanillaSessionLeavesAnEmptyCommittedPlan) {
    g_resets = 0;
    mod_register_session_reset_plugin("t.r", [] { ++g_resets; });
    RuntimeMods& s = state();
    const uint64_t generation = s.selection_generation;
    testing::internal::CaptureStdout();
    std::string error = "x";
    EXPECT_TRUE(mod_runtime_clear_for_netplay(&error));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing to clear before initialisation";
    EXPECT_EQ(error, "");
    EXPECT_EQ(g_resets, 1);
    EXPECT_EQ(s.selection_generation, generation + 1);

    s.initialized = true;
    s.plan.ok = true;
    s.plan.fingerprint = "f";
    ModResolution::Plugin p;
    p.id = "t.r";
    s.plan.plugins.push_back(p);
    s.local_view_plan = s.applied = true;
    s.effective_disc_path = "derived.bin";
    s.raw_write_sectors[3] = {1};
    s.user_overlay_sectors[4] = {1};
    s.disc_extents.resize(1);
    s.cdda_tracks.resize(1);
    s.extent_start_sector = 9;
    s.preview_plan.ok = true;
    s.disc_patches_enabled = s.disc_guard_failed = true;
    s.last_error = "stale";
    live_option_values()["k"] = "v";
    // The mod netplay layer hears: not active, not loading, no options identity.
    static std::vector<std::string> layer;
    layer.clear();
    ModTitleProfileHooks hooks;
    hooks.set_active = [](int on) { layer.push_back("active " + std::to_string(on)); };
    hooks.set_loading = [](int on) { layer.push_back("loading " + std::to_string(on)); };
    hooks.set_options_identity = [](const char* text) {
        layer.push_back(std::string("identity ") + text);
        return 1;
    };
    mod_title_profile_install(hooks);
    mod_register_function_entry_plugin("t.r", 0x80030000u, [](CPUState*, uint32_t) {});
    build_active_hook_tables(s.plan);
    ASSERT_FALSE(active_function_entry_hooks().empty());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(mod_runtime_clear_for_netplay(&error));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: mods cleared for netplay (vanilla session)\n");
    EXPECT_TRUE(s.committed);
    EXPECT_FALSE(s.plan.ok);
    EXPECT_TRUE(s.plan.plugins.empty());
    EXPECT_FALSE(s.local_view_plan || s.applied);
    EXPECT_TRUE(s.effective_disc_path.empty());
    EXPECT_TRUE(s.raw_write_sectors.empty());
    EXPECT_TRUE(active_function_entry_hooks().empty());
    EXPECT_EQ(layer, (std::vector<std::string>{"active 0", "loading 0", "identity "}));
    EXPECT_TRUE(s.user_overlay_sectors.empty());
    EXPECT_TRUE(s.disc_extents.empty() && s.cdda_tracks.empty());
    EXPECT_EQ(s.extent_start_sector, 0u);
    EXPECT_FALSE(s.preview_plan.ok);
    EXPECT_FALSE(s.disc_patches_enabled || s.disc_guard_failed);
    EXPECT_EQ(s.last_error, "");
    EXPECT_TRUE(live_option_values().empty());
}

// A package is in use (and cannot be removed) while another package's
// feature needs one of its features, though none of them is switched on.
TEST_F(ModNetplayRuntime, APackageIsInUseWhileAnotherNeedsItsFeature) {
    RuntimeMods& s = state();
    s.manager = catalog();
    ModFeatureRequirement needs;
    needs.feature = "only";
    needs.package = "fx";
    needs.requires_feature = "music";
    s.manager.packages["solo"]["1.0.0"].requirements = {needs};
    ASSERT_TRUE(s.manager.select_version("fx", "1.0.0", nullptr));
    ASSERT_TRUE(s.manager.select_version("solo", "1.0.0", nullptr));
    const ModPackage& fx = *s.manager.selected_package("fx");
    EXPECT_FALSE(package_in_use(fx));
    ASSERT_TRUE(s.manager.set_feature_enabled("solo", "only", true, nullptr));
    EXPECT_FALSE(package_has_enabled_feature(fx)) << "nothing of fx is switched on";
    EXPECT_TRUE(package_in_use(fx)) << "solo/only needs fx/music";
}

TEST_F(ModNetplayRuntime, QuestionsAboutThePlanInEffect) {
    RuntimeMods& s = state();
    s.manager = catalog();
    ASSERT_TRUE(s.manager.select_version("fx", "1.0.0", nullptr));
    ASSERT_TRUE(s.manager.set_feature_enabled("fx", "music", true, nullptr));
    EXPECT_FALSE(mod_runtime_feature_host_only("fx", "hud")) << "not before initialisation";
    EXPECT_TRUE(netplay_feature_key_shared("fx/hud"));
    s.initialized = true;
    EXPECT_TRUE(mod_runtime_feature_host_only("fx", "hud"));
    EXPECT_FALSE(mod_runtime_feature_host_only("fx", "music"));
    EXPECT_FALSE(mod_runtime_feature_host_only("solo", "only")) << "not selected";
    EXPECT_FALSE(netplay_feature_key_shared("fx/hud"));
    EXPECT_TRUE(netplay_feature_key_shared("fx/music"));
    EXPECT_TRUE(netplay_profile_content_enabled("fx", "music"));
    EXPECT_FALSE(netplay_profile_content_enabled("fx", "sharp"));
    const ModPackage& fx = *s.manager.selected_package("fx");
    EXPECT_TRUE(package_has_enabled_feature(fx));
    EXPECT_TRUE(package_in_use(fx));
    EXPECT_FALSE(package_has_enabled_feature(s.manager.packages.at("solo").at("1.0.0")));

    s.plan.ok = true;
    s.local_view_plan = true;
    EXPECT_FALSE(mod_runtime_netplay_view_active()) << "no plugin";
    ModResolution::Plugin p;
    p.id = "t.view";
    s.plan.plugins.push_back(p);
    EXPECT_TRUE(mod_runtime_netplay_view_active());
    EXPECT_FALSE(mod_runtime_netplay_input_active());
    s.plan.plugins.back().netplay_input = true;
    EXPECT_TRUE(mod_runtime_netplay_input_active());
    s.local_view_plan = false;
    EXPECT_FALSE(mod_runtime_netplay_view_active());
    EXPECT_FALSE(mod_runtime_netplay_input_active());

    mod_runtime_set_netplay_content_negotiation(true);
    EXPECT_TRUE(mod_runtime_netplay_content_negotiation());
    mod_runtime_set_netplay_content_negotiation(false);
    mod_runtime_set_netplay_lobby_view(true);
    EXPECT_TRUE(mod_runtime_netplay_lobby_view());
    mod_runtime_set_netplay_lobby_view(false);
}

}  // namespace

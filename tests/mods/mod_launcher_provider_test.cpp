// The launcher's provider table over a catalog held by the runtime: the
// table's slots, package and version order, what may be removed, feature
// records with their status and conflicts, option values and disabling,
// choices, diagnostics, edits that save and preview, and a host's netplay
// plan as the launcher then lists it.
#include "mods/mod_launcher_provider.h"
#include "mods/mod_live_options.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"
#include "mods/mod_title_profile.h"
#include "mod_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace TamarindV4;
namespace fs = std::filesystem;

ModFeature feature(const std::string& id, bool host_only = false) {
    ModFeature f;
    f.id = id;
    f.name = "Feature " + id;
    f.host_only = host_only;
    return f;
}

ModOption option(const std::string& feature, const std::string& id, ModOptionType type,
                 const std::string& default_value) {
    ModOption o;
    o.feature = feature;
    o.id = id;
    o.label = "Label " + id;
    o.type = type;
    o.default_value = default_value;
    if (type == kModOptionChoice) o.choices = {{default_value, "first"}, {"other", "second"}};
    return o;
}

ModPackage package(const std::string& id, const std::string& version, std::vector<ModFeature> features,
                   ModPackageOrigin origin = kModOriginInstalled) {
    ModPackage p;
    p.id = id;
    p.version = version;
    p.name = "Package " + id;
    p.author = "Package author";
    p.origin = origin;
    p.features = std::move(features);
    p.targets = {ModTarget{"*", "", ""}};
    return p;
}

class ModLauncherProvider : public ::testing::Test {
protected:
    void SetUp() override {
        RuntimeMods& s = state();
        s.manager = ModPackageManager(dir_ / "mods");
        fs::create_directories(dir_ / "mods");
        s.preview_plan = ModResolution();
        s.last_error.clear();
        mod_runtime_vsync_forced_reset_for_test();
        table_ = mod_runtime_launcher_provider();
    }
    void TearDown() override {
        state().manager = ModPackageManager(fs::path());
        state().preview_plan = ModResolution();
        state().measured_disc_path.clear();
        state().last_error.clear();
        mod_runtime_set_hide_hidden_features(false);
    }
    template <typename Fn>
    Fn slot(int n) const {
        return reinterpret_cast<Fn>(provider_slot(*table_, n));
    }
    RecompLauncherCModPackage package_at(int index, int* result = nullptr) const {
        RecompLauncherCModPackage out{};
        const int r = slot<ProviderPackageGetFn>(kSlotPackageGet)(nullptr, index, &out);
        if (result) *result = r;
        return out;
    }
    RecompLauncherCModFeature feature_at(int index) const {
        RecompLauncherCModFeature out{};
        EXPECT_EQ(table_->feature_get(nullptr, index, &out), 1) << index;
        return out;
    }
    RecompLauncherCModFeature feature_named(const std::string& package, const std::string& id) const {
        for (int i = 0; i < table_->feature_count(nullptr); ++i) {
            const RecompLauncherCModFeature f = feature_at(i);
            if (package == f.package_id && id == f.id) return f;
        }
        ADD_FAILURE() << package << "/" << id << " not listed";
        return {};
    }

    Tamarind::test::TempDir dir_;
    RecompLauncherCModProvider* table_ = nullptr;
};

TEST_F(ModLauncherProvider, TableHasTheLaunchersSlotsAndLeavesTheUnusedOnesEmpty) {
    static_assert(sizeof(RecompLauncherCModProvider) == 36 * sizeof(void*));
    EXPECT_EQ(table_->user, nullptr);
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 24, 25, 26, 27, 33}) {
        EXPECT_NE(provider_slot(*table_, n), nullptr) << "slot " << n;
    }
    for (int n : {22, 23, 28, 29, 31, 32, 34, 35}) EXPECT_EQ(provider_slot(*table_, n), nullptr) << "slot " << n;
    EXPECT_TRUE(table_->error && table_->feature_count && table_->feature_get && table_->feature_option_get &&
                table_->feature_choice_get && table_->feature_enable && table_->feature_set_option);

    EXPECT_EQ(table_->hide_hidden_features, 0u);
    EXPECT_EQ(table_->background_preparation, 0u);
    mod_runtime_set_hide_hidden_features(true);
    EXPECT_EQ(table_->hide_hidden_features, 1u);
    EXPECT_EQ(table_->background_preparation, 0u);

    // The quick-list slot is stored again at every request of the table.
    table_->feature_set_quick = nullptr;
    EXPECT_EQ(mod_runtime_launcher_provider(), table_);
    EXPECT_NE(provider_slot(*table_, kSlotFeatureSetQuick), nullptr);
}

TEST_F(ModLauncherProvider, PackagesInByteOrderWithTheirRecords) {
    ModPackage a = package("a.mod", "1.0.0", {feature("f")});
    ModPackage b = package("B.mod", "2.0.0", {feature("g")});
    b.author_links.assign(9, ModAuthorLink{"site", "https://example.org"});
    b.description = std::string(600, 'd');
    b.options = {option("g", "x", kModOptionBoolean, "false"), option("g", "y", kModOptionBoolean, "false")};
    state().manager.packages["a.mod"]["1.0.0"] = a;
    state().manager.packages["B.mod"]["2.0.0"] = b;

    EXPECT_EQ(slot<ProviderCountFn>(kSlotPackageCount)(nullptr), 2);
    const RecompLauncherCModPackage first = package_at(0);
    EXPECT_STREQ(first.id, "B.mod");
    EXPECT_STREQ(first.version, "2.0.0");
    EXPECT_EQ(first.author_link_count, 8);
    EXPECT_STREQ(first.author_links[7].url, "https://example.org");
    EXPECT_EQ(std::strlen(first.description), sizeof first.description - 1);
    EXPECT_EQ(first.option_count, 2);
    EXPECT_STREQ(package_at(1).id, "a.mod");

    int result = -1;
    for (int index : {2, -1}) {
        RecompLauncherCModPackage untouched{};
        untouched.enabled = 7;
        EXPECT_EQ(slot<ProviderPackageGetFn>(kSlotPackageGet)(nullptr, index, &untouched), 0);
        EXPECT_EQ(untouched.enabled, 7);
    }
    package_at(0, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(slot<ProviderPackageGetFn>(kSlotPackageGet)(nullptr, 0, nullptr), 0);
    // A stored choice of a version no longer installed leaves no chosen package.
    state().manager.selections["a.mod"].version = "9.9.9";
    package_at(1, &result);
    EXPECT_EQ(result, 0);
}

TEST_F(ModLauncherProvider, VersionsInTextOrderAndWhatMayBeRemoved) {
    ModPackageManager& m = state().manager;
    m.packages["v"]["1.9.0"] = package("v", "1.9.0", {feature("f")});
    m.packages["v"]["1.10.0"] = package("v", "1.10.0", {feature("f")});
    m.packages["v"]["1.8.0"] = package("v", "1.8.0", {feature("f")}, kModOriginBundled);
    m.packages["core"]["1.0.0"] = package("core", "1.0.0", {feature("f")}, kModOriginBundled);
    m.selections["v"].version = "1.9.0";

    const auto version_get = slot<ProviderVersionGetFn>(kSlotVersionGet);
    EXPECT_EQ(slot<ProviderVersionCountFn>(kSlotVersionCount)(nullptr, "v"), 3);
    EXPECT_EQ(slot<ProviderVersionCountFn>(kSlotVersionCount)(nullptr, "none"), 0);
    struct Row {
        std::string version;
        int selected;
        int removable;
    };
    auto rows = [&] {
        std::vector<Row> out;
        RecompLauncherCModVersion v{};
        for (int i = 0; version_get(nullptr, "v", i, &v); ++i) out.push_back({v.version, v.selected, v.removable});
        return out;
    };
    std::vector<Row> idle = rows();
    ASSERT_EQ(idle.size(), 3u);
    EXPECT_EQ(idle[0].version, "1.10.0");
    EXPECT_EQ(idle[1].version, "1.8.0");
    EXPECT_EQ(idle[2].version, "1.9.0");
    EXPECT_EQ(idle[0].selected, 0);
    EXPECT_EQ(idle[2].selected, 1);
    EXPECT_EQ(idle[0].removable, 1);
    EXPECT_EQ(idle[1].removable, 0);  // bundled
    EXPECT_EQ(idle[2].removable, 1);
    EXPECT_EQ(package_at(1).removable, 1);

    // A package in use keeps its chosen version; others stay removable.
    ASSERT_EQ(table_->feature_enable(nullptr, "v", "f", 1), 1);
    std::vector<Row> busy = rows();
    EXPECT_EQ(busy[0].removable, 1);
    EXPECT_EQ(busy[2].removable, 0);
    EXPECT_EQ(package_at(1).removable, 0);
    EXPECT_EQ(package_at(1).enabled, 1);

    // Bundled is never removable, whether in use or not.
    EXPECT_STREQ(package_at(0).id, "core");
    EXPECT_EQ(package_at(0).removable, 0);
    ASSERT_EQ(table_->feature_enable(nullptr, "core", "f", 1), 1);
    ASSERT_EQ(table_->feature_enable(nullptr, "core", "f", 0), 1);
    EXPECT_EQ(package_at(0).removable, 0);
    RecompLauncherCModVersion v{};
    ASSERT_EQ(version_get(nullptr, "core", 0, &v), 1);
    EXPECT_EQ(v.removable, 0);
    EXPECT_EQ(version_get(nullptr, "core", 1, &v), 0);
}

TEST_F(ModLauncherProvider, FeatureRecordsStatusConflictsAndDiagnostics) {
    ModPackage p = package("p", "1.0.0", {feature("quiet"), feature("loud"), feature("other")});
    p.features[0].status_file = "status.txt";
    p.features[1].author = "Feature author";
    p.features[1].vsync_off = true;
    p.features[1].group = "Sound";
    p.features[2].status_file = "status.txt";
    p.features[2].hidden = true;
    p.features[2].channel = kModChannelDeveloper;
    p.options = {option("loud", "volume", kModOptionInteger, "3")};
    state().manager.packages["p"]["1.0.0"] = p;
    Tamarind::mod_test::write(dir_ / "status.txt", std::string("All good\nsecond line\n"));
    ASSERT_EQ(table_->feature_enable(nullptr, "p", "quiet", 1), 1);
    ASSERT_EQ(table_->feature_enable(nullptr, "p", "other", 1), 1);

    ModResolution::Diagnostic d;
    d.message = "writes collide";
    d.resource = "main_exe:0x80010000";
    d.package = "q";
    d.feature = "first";
    d.other_package = "p";
    d.other_feature = "other";
    state().preview_plan.diagnostics = {d};

    ASSERT_EQ(table_->feature_count(nullptr), 3);
    const RecompLauncherCModFeature quiet = feature_at(0);
    EXPECT_STREQ(quiet.status, "All good");
    EXPECT_STREQ(quiet.author, "Package author");
    EXPECT_STREQ(quiet.package_name, "Package p");
    EXPECT_EQ(quiet.enabled, 1u);
    EXPECT_EQ(quiet.conflict, 0);
    const RecompLauncherCModFeature loud = feature_at(1);
    EXPECT_STREQ(loud.author, "Feature author");
    EXPECT_STREQ(loud.group, "Sound");
    EXPECT_EQ(loud.option_count, 1u);
    EXPECT_EQ(loud.vsync_off, 1u);
    EXPECT_STREQ(loud.status, "");  // not enabled
    const RecompLauncherCModFeature other = feature_at(2);
    EXPECT_EQ(other.conflict, 1);
    EXPECT_STREQ(other.status, "writes collide");  // over its status file
    EXPECT_EQ(other.hidden, 1);
    EXPECT_EQ(other.channel, 2);
    RecompLauncherCModFeature none{};
    EXPECT_EQ(table_->feature_get(nullptr, 3, &none), 0);

    const auto count = slot<ProviderPairFn>(kSlotDiagnosticCount);
    const auto get = slot<ProviderDiagnosticGetFn>(kSlotDiagnosticGet);
    EXPECT_EQ(count(nullptr, "p", "other"), 1);
    EXPECT_EQ(count(nullptr, "p", "quiet"), 0);
    EXPECT_EQ(count(nullptr, "q", "first"), 0);  // no such package installed
    RecompLauncherCModDiagnostic r{};
    ASSERT_EQ(get(nullptr, "p", "other", 0, &r), 1);
    EXPECT_EQ(r.severity, 2);
    EXPECT_STREQ(r.resource, "main_exe:0x80010000");
    EXPECT_STREQ(r.message, "writes collide");
    EXPECT_STREQ(r.other_package, "q");  // the first party, seen from the second
    EXPECT_STREQ(r.other_feature, "first");
    EXPECT_EQ(get(nullptr, "p", "other", 1, &r), 0);
    EXPECT_EQ(get(nullptr, "p", "other", -1, &r), 0);
}

TEST_F(ModLauncherProvider, VsyncForcedByARunningPluginIsReported) {
    state().manager.packages["p"]["1.0.0"] = package("p", "1.0.0", {feature("f")});
    EXPECT_EQ(feature_at(0).vsync_off, 0u);
    ModResolution::Plugin plugin;
    plugin.package = "p";
    plugin.feature = "f";
    mod_runtime_note_vsync_forced_off();  // no plugin running: nothing noted
    EXPECT_EQ(feature_at(0).vsync_off, 0u);
    state().current_plugin = &plugin;
    mod_runtime_note_vsync_forced_off();
    state().current_plugin = nullptr;
    EXPECT_EQ(feature_at(0).vsync_off, 1u);
}

TEST_F(ModLauncherProvider, OptionsFollowTheSelectionAndTheirDisablingSwitch) {
    ModPackage p = package("p", "1.0.0", {feature("a"), feature("b")});
    ModOption off = option("a", "off", kModOptionBoolean, "false");
    ModOption level = option("a", "level", kModOptionChoice, "low");
    level.disabled_by = "off";
    level.group = "Picture";
    ModOption elsewhere = option("b", "level", kModOptionChoice, "high");
    ModOption stray = option("b", "stray", kModOptionBoolean, "false");
    stray.disabled_by = "off";  // names no option of its own feature
    p.options = {off, level, elsewhere, stray};
    state().manager.packages["p"]["1.0.0"] = p;
    ASSERT_EQ(table_->feature_enable(nullptr, "p", "a", 1), 1);

    RecompLauncherCModOption o{};
    ASSERT_EQ(table_->feature_option_get(nullptr, "p", "a", 1, &o), 1);
    EXPECT_STREQ(o.id, "level");
    EXPECT_STREQ(o.feature, "a");
    EXPECT_STREQ(o.value, "low");
    EXPECT_STREQ(o.group, "Picture") << "the launcher heads its option sections with it";
    EXPECT_EQ(o.kind, 1u);
    EXPECT_EQ(o.choice_count, 2u);
    EXPECT_EQ(o.disabled, 0);

    ASSERT_EQ(table_->feature_set_option(nullptr, "p", "a", "off", "true"), 1);
    EXPECT_TRUE(fs::exists(dir_ / "mods" / "state.toml"));
    ASSERT_EQ(table_->feature_option_get(nullptr, "p", "a", 1, &o), 1);
    EXPECT_EQ(o.disabled, 1);
    ASSERT_EQ(table_->feature_set_option(nullptr, "p", "a", "off", "false"), 1);
    ASSERT_EQ(table_->feature_option_get(nullptr, "p", "a", 1, &o), 1);
    EXPECT_EQ(o.disabled, 0);
    ASSERT_EQ(table_->feature_set_option(nullptr, "p", "a", "off", "true"), 1);
    ASSERT_EQ(table_->feature_option_get(nullptr, "p", "b", 1, &o), 1);
    EXPECT_STREQ(o.id, "stray");
    EXPECT_EQ(o.disabled, 0);

    // A refused edit leaves its reason and saves nothing new.
    EXPECT_EQ(table_->feature_set_option(nullptr, "p", "a", "off", "maybe"), 0);
    EXPECT_STRNE(table_->error(nullptr), "");
    ASSERT_EQ(table_->feature_option_get(nullptr, "p", "a", 0, &o), 1);
    EXPECT_STREQ(o.value, "true");
    EXPECT_EQ(table_->feature_option_get(nullptr, "p", "a", 2, &o), 0);
    EXPECT_EQ(table_->feature_option_get(nullptr, "p", nullptr, 0, &o), 0);

    // The package-wide list indexes every option; its values are the
    // package-level ones.
    const auto option_get = slot<ProviderOptionGetFn>(kSlotOptionGet);
    ASSERT_EQ(option_get(nullptr, "p", 2, &o), 1);
    EXPECT_STREQ(o.feature, "b");
    EXPECT_STREQ(o.value, "high");
    EXPECT_EQ(option_get(nullptr, "p", 4, &o), 0);

    // Choices: the package-wide slot takes the first option of the id.
    RecompLauncherCModChoice c{};
    const auto choice_get = slot<ProviderChoiceGetFn>(kSlotChoiceGet);
    ASSERT_EQ(choice_get(nullptr, "p", "level", 0, &c), 1);
    EXPECT_STREQ(c.value, "low");
    ASSERT_EQ(table_->feature_choice_get(nullptr, "p", "b", "level", 0, &c), 1);
    EXPECT_STREQ(c.value, "high");
    ASSERT_EQ(table_->feature_choice_get(nullptr, "p", "b", "level", 1, &c), 1);
    EXPECT_STREQ(c.label, "second");
    EXPECT_EQ(table_->feature_choice_get(nullptr, "p", "b", "level", 2, &c), 0);
    EXPECT_EQ(choice_get(nullptr, "p", "missing", 0, &c), 0);
}

TEST_F(ModLauncherProvider, QuickListEditsSaveAtOnceAndReportTheirReason) {
    state().manager.packages["p"]["1.0.0"] = package("p", "1.0.0", {feature("f")});
    const auto quick = slot<ProviderQuickFn>(kSlotFeatureSetQuick);
    EXPECT_EQ(quick(nullptr, "p", "nope", 1), 0);
    EXPECT_STREQ(table_->error(nullptr), "unknown feature: p/nope");
    EXPECT_EQ(quick(nullptr, "p", "f", 1), 1);
    EXPECT_STREQ(table_->error(nullptr), "");
    EXPECT_EQ(feature_at(0).quick, 1);
    EXPECT_TRUE(fs::exists(dir_ / "mods" / "state.toml"));
    EXPECT_EQ(quick(nullptr, nullptr, "f", 1), 0);
}

TEST_F(ModLauncherProvider, EditsPreviewThePlanTheLauncherShows) {
    ModPackage p = package("p", "1.0.0", {feature("f")});
    p.dependencies = {ModRequirement{"absent", "*"}};
    state().manager.packages["p"]["1.0.0"] = p;
    ASSERT_EQ(table_->feature_enable(nullptr, "p", "f", 1), 1);
    EXPECT_FALSE(state().preview_plan.ok);
    EXPECT_FALSE(state().preview_plan.errors.empty());
    EXPECT_EQ(table_->feature_enable(nullptr, "none", "f", 1), 0);
    EXPECT_STRNE(table_->error(nullptr), "");
}

// Before any disc is measured (the launcher's pages, ahead of PLAY) an edit
// still resolves the preview: two features that write the same bytes show
// as a conflict with the collision as their status and diagnostic.
TEST_F(ModLauncherProvider, ACollisionShowsBeforeAnyDiscIsMeasured) {
    for (const char* id : {"a.one", "b.two"}) {
        ModPackage p = package(id, "1.0.0", {feature("fix")});
        ModPatch write;
        write.feature = "fix";
        write.address = 0x80010000;
        write.expected = {0x00, 0x00};
        write.replace = {id[0] == 'a' ? uint8_t(1) : uint8_t(2), 0x00};
        p.patches = {write};
        state().manager.packages[id]["1.0.0"] = p;
    }
    ASSERT_TRUE(state().measured_disc_path.empty());
    ASSERT_EQ(table_->feature_enable(nullptr, "a.one", "fix", 1), 1) << table_->error(nullptr);
    EXPECT_EQ(feature_named("a.one", "fix").conflict, 0);
    ASSERT_EQ(table_->feature_enable(nullptr, "b.two", "fix", 1), 1) << table_->error(nullptr);
    for (const char* id : {"a.one", "b.two"}) {
        const RecompLauncherCModFeature f = feature_named(id, "fix");
        EXPECT_EQ(f.conflict, 1) << id;
        EXPECT_NE(std::string(f.status).find("a.one/fix"), std::string::npos) << id << ": " << f.status;
        EXPECT_EQ(slot<ProviderPairFn>(kSlotDiagnosticCount)(nullptr, id, "fix"), 1) << id;
    }
}

// A host's netplay plan applied to the catalog, as the launcher lists it.
TEST_F(ModLauncherProvider, HostPlansShowInTheFeatureList) {
    ModPackage fx = package("fx", "1.0.0", {feature("sharp"), feature("music"), feature("hud", true)});
    fx.options = {option("sharp", "filter", kModOptionChoice, "nearest")};
    fx.options[0].choices = {{"nearest", "Nearest"}, {"bilinear", "Bilinear"}};
    state().manager.packages["fx"]["1.0.0"] = fx;

    struct Case {
        const char* list;
        int sharp, music, hud;
        const char* filter;
    };
    const Case cases[] = {
        {"", 1, 1, 0, "nearest"},  // an empty list wants every feature but the host-only one
        {",sharp", 1, 0, 0, "nearest"},
        {"sharp=filter~bilinear,hud", 1, 0, 0, "bilinear"},
        {"sharp=,sharp=filter~bilinear", 1, 0, 0, "bilinear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        state().manager.selections.clear();
        HostModPlan host;
        host.count = 1;
        std::strcpy(host.entries[0].package, "fx");
        std::strcpy(host.entries[0].version, "1.0.0");
        std::strcpy(host.entries[0].features, c.list);
        std::string error;
        ASSERT_TRUE(apply_host_mod_plan(state().manager, host, &error)) << error;
        EXPECT_EQ(feature_named("fx", "sharp").enabled, static_cast<uint32_t>(c.sharp));
        EXPECT_EQ(feature_named("fx", "music").enabled, static_cast<uint32_t>(c.music));
        EXPECT_EQ(feature_named("fx", "hud").enabled, static_cast<uint32_t>(c.hud));
        RecompLauncherCModOption o{};
        ASSERT_EQ(table_->feature_option_get(nullptr, "fx", "sharp", 0, &o), 1);
        EXPECT_STREQ(o.value, c.filter);
    }
}

}  // namespace

namespace {

// In the netplay lobby a title profile with a loading feature lets the
// player choose that feature alone.
TEST_F(ModLauncherProvider, LobbyViewOfALoadingProfileListsOnlyTheLoadingFeature) {
    state().manager.packages["load"]["1.0.0"] = package("load", "1.0.0", {feature("slow"), feature("fast")});
    state().manager.packages["other"]["1.0.0"] = package("other", "1.0.0", {feature("fast")});
    static ModNetplayProfile profile;
    profile.loading_package = "load";
    profile.loading_feature = "fast";
    profile.loading_provider = "load.plugin";
    ModTitleProfileHooks hooks;
    hooks.profile = [] { return static_cast<const ModNetplayProfile*>(&profile); };
    mod_title_profile_install(hooks);

    struct Case {
        const char* what;
        bool lobby_view;
        const char* loading_package;
        int count;
    };
    const Case cases[] = {
        {"outside the lobby view every feature", false, "load", 3},
        {"the lobby view shows the loading feature", true, "load", 1},
        {"its package not installed: nothing", true, "absent", 0},
    };
    for (const Case& c : cases) {
        profile.loading_package = c.loading_package;
        mod_runtime_set_netplay_lobby_view(c.lobby_view);
        EXPECT_EQ(table_->feature_count(nullptr), c.count) << c.what;
        if (c.count == 1) {
            const RecompLauncherCModFeature f = feature_at(0);
            EXPECT_STREQ(f.package_id, "load") << c.what;
            EXPECT_STREQ(f.id, "fast") << c.what;
            RecompLauncherCModFeature none{};
            EXPECT_EQ(table_->feature_get(nullptr, 1, &none), 0) << c.what;
        }
    }
    // A profile without a loading feature leaves the list whole.
    profile.loading_package = profile.loading_feature = profile.loading_provider = "";
    mod_runtime_set_netplay_lobby_view(true);
    EXPECT_EQ(table_->feature_count(nullptr), 3);
    mod_runtime_set_netplay_lobby_view(false);
    mod_title_profile_uninstall();
}

}  // namespace

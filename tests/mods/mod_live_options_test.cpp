// Live option changes: the override stays only while a plugin's callback
// takes it, every plugin of the feature is asked in plan order, and the
// vsync note is written once per feature.
#include <gtest/gtest.h>

#include "mods/mod_guest_hooks.h"
#include "mods/mod_install.h"
#include "mods/mod_services.h"
#include "mods/mod_live_options.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace TamarindV4;

std::vector<std::string> g_calls;
int g_second_answer = 1;

// What the plugin sees of its own option while its callback runs.
std::string seen_value() {
    char buffer[32] = {};
    return psx_mod_current_option_value("level", buffer, sizeof buffer) ? buffer : "-";
}
int first_refuses(const char* option, const char* value) {
    g_calls.push_back(std::string("first ") + option + "=" + value + " sees " + seen_value());
    return 0;
}
int second_answers(const char* option, const char* value) {
    g_calls.push_back(std::string("second ") + option + "=" + value);
    return g_second_answer;
}
int throws(const char*, const char*) { throw std::runtime_error("plugin failed"); }

ModResolution::Plugin plugin(const std::string& id, const std::string& package, const std::string& feature) {
    ModResolution::Plugin p;
    p.id = id;
    p.package = package;
    p.feature = feature;
    return p;
}

class ModLiveOptions : public ::testing::Test {
protected:
    void SetUp() override {
        RuntimeMods& s = state();
        s.plan = ModResolution{};
        s.plan.ok = true;
        s.plan.plugins = {plugin("t.one", "fx", "glow"), plugin("t.other", "fx", "dim"), plugin("t.two", "fx", "glow")};
        s.initialized = s.committed = true;
        g_calls.clear();
        g_second_answer = 1;
        reset_live_option_overrides();
        option_changed_plugins().clear();
        mod_runtime_vsync_forced_reset_for_test();
    }
    void TearDown() override {
        RuntimeMods& s = state();
        s.plan = ModResolution{};
        s.initialized = s.committed = false;
        s.current_plugin = nullptr;
        reset_live_option_overrides();
        option_changed_plugins().clear();
    }
    static bool has_override() { return live_option_values().count(live_option_key("fx", "glow", "level")) != 0; }
};

TEST_F(ModLiveOptions, EveryPluginIsAskedAndOneAcceptanceKeepsTheValue) {
    ASSERT_EQ(psx_mod_register_option_changed_plugin("t.one", first_refuses), 1);
    ASSERT_EQ(psx_mod_register_option_changed_plugin("t.two", second_answers), 1);
    EXPECT_EQ(psx_mod_set_option_live("fx", "glow", "level", "9"), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first level=9 sees 9", "second level=9"}));
    EXPECT_EQ(live_option_values().at(live_option_key("fx", "glow", "level")), "9");
    EXPECT_EQ(state().current_plugin, nullptr) << "the caller's context is back";
}

TEST_F(ModLiveOptions, RefusalRestoresWhatWasThere) {
    ASSERT_EQ(psx_mod_register_option_changed_plugin("t.one", first_refuses), 1);
    ASSERT_EQ(psx_mod_register_option_changed_plugin("t.two", second_answers), 1);
    g_second_answer = 0;
    EXPECT_EQ(psx_mod_set_option_live("fx", "glow", "level", "3"), 0);
    EXPECT_FALSE(has_override()) << "no earlier override: none remains";

    live_option_values()[live_option_key("fx", "glow", "level")] = "5";
    EXPECT_EQ(psx_mod_set_option_live("fx", "glow", "level", "7"), 0);
    EXPECT_EQ(live_option_values().at(live_option_key("fx", "glow", "level")), "5") << "the earlier value is back";
    EXPECT_EQ(g_calls.size(), 4u);
}

TEST_F(ModLiveOptions, FeaturesThatCannotChangeLiveStoreNothing) {
    EXPECT_EQ(psx_mod_set_option_live("fx", "glow", "level", "1"), 0) << "no callback registered";
    EXPECT_FALSE(has_override());
    ASSERT_EQ(psx_mod_register_option_changed_plugin("t.one", first_refuses), 1);
    EXPECT_EQ(psx_mod_set_option_live("fx", "none", "level", "1"), 0) << "no plugin of that feature";
    EXPECT_EQ(psx_mod_set_option_live(nullptr, "glow", "level", "1"), 0);
    state().plan.ok = false;
    EXPECT_EQ(psx_mod_set_option_live("fx", "glow", "level", "1"), 0) << "no plan in effect";
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(psx_mod_register_option_changed_plugin("", first_refuses), 0);
    EXPECT_EQ(psx_mod_register_option_changed_plugin("t.one", nullptr), 0);
}

TEST_F(ModLiveOptions, NetplayTakesOnlyHostOnlyFeatures) {
    ASSERT_EQ(psx_mod_register_option_changed_plugin("t.two", second_answers), 1);
    mod_runtime_set_netplay_active_query([] { return 1; });
    EXPECT_EQ(psx_mod_set_option_live("fx", "glow", "level", "2"), -1);
    EXPECT_FALSE(has_override());
    EXPECT_TRUE(g_calls.empty());
    mod_runtime_set_netplay_active_query(nullptr);
    EXPECT_EQ(psx_mod_set_option_live("fx", "glow", "level", "2"), 1);
}

TEST_F(ModLiveOptions, ThrowingCallbackKeepsTheValueAndRestoresTheContext) {
    ASSERT_EQ(psx_mod_register_option_changed_plugin("t.one", throws), 1);
    const ModResolution::Plugin* caller = &state().plan.plugins[1];
    state().current_plugin = caller;
    EXPECT_THROW(psx_mod_set_option_live("fx", "glow", "level", "4"), std::runtime_error);
    EXPECT_EQ(state().current_plugin, caller);
    EXPECT_TRUE(has_override());
}

// The callback runs as its own plugin with no CPU and no finish asked; the
// caller's CPU and finish request come back afterwards.
CPUState* g_cpu_seen = reinterpret_cast<CPUState*>(1);
bool g_finish_seen = true;
const ModResolution::Plugin* g_plugin_seen = nullptr;
int notes_context(const char*, const char*) {
    g_cpu_seen = state().current_cpu;
    g_finish_seen = state().finish_requested;
    g_plugin_seen = state().current_plugin;
    return 1;
}

TEST_F(ModLiveOptions, TheCallbackRunsWithoutTheCallersCpuOrFinish) {
    ASSERT_EQ(psx_mod_register_option_changed_plugin("t.two", notes_context), 1);
    CPUState cpu{};
    state().current_cpu = &cpu;
    state().finish_requested = true;
    EXPECT_EQ(psx_mod_set_option_live("fx", "glow", "level", "3"), 1);
    EXPECT_EQ(g_cpu_seen, nullptr);
    EXPECT_FALSE(g_finish_seen);
    EXPECT_EQ(g_plugin_seen, &state().plan.plugins[2]);
    EXPECT_EQ(state().current_cpu, &cpu);
    EXPECT_TRUE(state().finish_requested);
    state().current_cpu = nullptr;
    state().finish_requested = false;
}

// A live override lasts until a plan is installed, the runtime is cleared
// for netplay or the runtime starts again.
TEST_F(ModLiveOptions, OverridesGoWithANewPlanANetplayClearAndAStart) {
    const std::string key = live_option_key("fx", "glow", "level");
    live_option_values()[key] = "5";
    ModResolution next;
    next.ok = true;
    next.fingerprint = "next";
    std::string error;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(install_plan(state(), std::move(next), false, false, &error)) << error;
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(has_override()) << "a new plan";
    live_option_values()[key] = "5";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(mod_runtime_clear_for_netplay(&error));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(has_override()) << "cleared for netplay";
    live_option_values()[key] = "5";
    testing::internal::CaptureStdout();
    mod_runtime_initialize(std::filesystem::path(), "", 0, std::filesystem::path(), error);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(has_override()) << "a start";
}

TEST_F(ModLiveOptions, VsyncNoteIsWrittenOncePerUndeclaredFeature) {
    ModPackage p;
    p.id = "vs";
    p.version = "1.0.0";
    ModFeature loud, declared;
    loud.id = "loud";
    declared.id = "declared";
    declared.vsync_off = true;
    p.features = {loud, declared};
    state().manager.packages["vs"]["1.0.0"] = p;
    std::string error;
    ASSERT_TRUE(state().manager.select_version("vs", "1.0.0", &error)) << error;

    const ModResolution::Plugin a = plugin("t.loud", "vs", "loud"), b = plugin("t.declared", "vs", "declared");
    testing::internal::CaptureStdout();
    mod_runtime_note_vsync_forced_off();  // outside a plugin callback
    state().current_plugin = &a;
    mod_runtime_note_vsync_forced_off();
    mod_runtime_note_vsync_forced_off();
    state().current_plugin = &b;
    mod_runtime_note_vsync_forced_off();
    state().current_plugin = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "tamarind: mod vs/loud forces vsync off but its manifest does not declare [[feature]] vsync = \"off\"; "
              "the launcher can show that only from now on, not before the first session\n");
    EXPECT_TRUE(mod_runtime_vsync_forced("vs/loud"));
    EXPECT_TRUE(mod_runtime_vsync_forced("vs/declared"));
    EXPECT_FALSE(mod_runtime_vsync_forced("vs/other"));
    state().manager = ModPackageManager{std::filesystem::path()};
}

}  // namespace

// The plugins' services: the command registry, option values (live values
// first, whole or nothing), the features and resources of the running
// plugin, and the texture pack refusals.
#include "mods/mod_debug.h"
#include "mods/mod_guest_hooks.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_runtime.h"
#include "mods/mod_runtime_state.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/textures/hd_textures.h"
#include "support/hd_texture_pack_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace TamarindV4;

int echo(const char* args, char* reply, uint32_t size) {
    std::snprintf(reply, size, "echo:%s", args);
    return 7;
}
int other(const char*, char* reply, uint32_t size) {
    std::snprintf(reply, size, "other");
    return 8;
}
// Fills every byte of the reply, the last one included.
int flood(const char*, char* reply, uint32_t size) {
    std::memset(reply, 'x', size);
    return 1;
}

TEST(ModPluginServices, CommandRegistryHoldsSixteenNamesAndRebindsByName) {
    char reply[32] = "stale";
    EXPECT_EQ(psx_mod_run_command("none", "", reply, sizeof reply), -1);
    EXPECT_STREQ(reply, "");

    EXPECT_EQ(psx_mod_register_command(std::string(64, 'n').c_str(), echo), 0) << "64 characters";
    EXPECT_EQ(psx_mod_register_command("", echo), 0);
    EXPECT_EQ(psx_mod_register_command(nullptr, echo), 0);
    EXPECT_EQ(psx_mod_register_command("x", nullptr), 0);
    EXPECT_EQ(psx_mod_register_command(std::string(63, 'n').c_str(), flood), 1) << "63 characters";
    ASSERT_EQ(psx_mod_register_command("say", echo), 1);
    for (int i = 2; i < 16; ++i) ASSERT_EQ(psx_mod_register_command(("c" + std::to_string(i)).c_str(), echo), 1) << i;
    EXPECT_EQ(psx_mod_register_command("c16", echo), 0) << "a 17th name";
    EXPECT_EQ(psx_mod_register_command("say", other), 1) << "a known name is rebound when full";

    EXPECT_EQ(psx_mod_run_command("say", "hi", reply, sizeof reply), 8);
    EXPECT_STREQ(reply, "other");
    EXPECT_EQ(psx_mod_run_command("c2", nullptr, reply, sizeof reply), 7);
    EXPECT_STREQ(reply, "echo:");
    std::strcpy(reply, "stale");
    EXPECT_EQ(psx_mod_run_command("nope", "", reply, sizeof reply), -1);
    EXPECT_STREQ(reply, "");
    EXPECT_EQ(psx_mod_run_command(nullptr, "", reply, sizeof reply), -1);
    EXPECT_EQ(psx_mod_run_command("say", "", nullptr, 8), -1);
    std::strcpy(reply, "stale");
    EXPECT_EQ(psx_mod_run_command("say", "", reply, 0), -1);
    EXPECT_STREQ(reply, "stale") << "no reply buffer: untouched";

    char small[8];
    EXPECT_EQ(psx_mod_run_command(std::string(63, 'n').c_str(), "", small, sizeof small), 1);
    EXPECT_EQ(small[7], '\0') << "the reply always ends in its last byte";
    EXPECT_EQ(std::string(small), std::string(7, 'x'));
}

class ModPluginServicesPlan : public ::testing::Test {
protected:
    void SetUp() override {
        RuntimeMods& s = state();
        ModPackage p;
        p.id = "fx";
        p.version = "1.0.0";
        ModFeature f;
        f.id = "sharp";
        p.features = {f};
        ModOption o;
        o.feature = "sharp";
        o.id = "scale";
        o.type = kModOptionInteger;
        o.min = 1;
        o.max = 99;
        o.default_value = "1";
        p.options = {o};
        s.manager.packages["fx"]["1.0.0"] = p;
        ASSERT_TRUE(s.manager.select_version("fx", "1.0.0", nullptr));
        ASSERT_TRUE(s.manager.set_feature_enabled("fx", "sharp", true, nullptr));
        s.plan = ModResolution{};
        s.plan.ok = true;
        s.plan.selections = s.manager.selections;
        s.plan.selections["fx"].features["sharp"].values["scale"] = "42";
        ModResolution::Plugin plugin;
        plugin.id = "t.sharp";
        plugin.package = "fx";
        plugin.feature = "sharp";
        s.plan.plugins = {plugin};
        s.initialized = s.committed = true;
    }
    void TearDown() override {
        RuntimeMods& s = state();
        s.plan = ModResolution{};
        s.manager = ModPackageManager{std::filesystem::path()};
        s.initialized = s.committed = false;
        s.current_plugin = nullptr;
        reset_live_option_overrides();
        option_changed_plugins().clear();
    }
    ModResolution::Resource resource(const std::string& id, const std::string& path, bool loaded) {
        ModResolution::Resource r;
        r.package = "fx";
        r.feature = "sharp";
        r.id = id;
        r.path = path;
        if (loaded) r.bytes = std::make_shared<ModBytes>(ModBytes(path.begin(), path.end()));
        return r;
    }
};

TEST_F(ModPluginServicesPlan, OptionValuesAreLiveFirstAndNeverCut) {
    char buffer[8] = "stale";
    EXPECT_EQ(psx_mod_option_value("fx", "sharp", "scale", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "42") << "the plan's value";
    EXPECT_EQ(psx_mod_option_value("fx", "sharp", "scale", buffer, 2), 0) << "no room for the NUL";
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(psx_mod_option_value("fx", "sharp", "nope", buffer, sizeof buffer), 0);
    EXPECT_EQ(psx_mod_option_value(nullptr, "sharp", "scale", buffer, sizeof buffer), 0);

    live_option_values()[live_option_key("fx", "sharp", "scale")] = "7";
    EXPECT_EQ(psx_mod_option_value("fx", "sharp", "scale", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "7");
    EXPECT_EQ(psx_mod_current_option_value("scale", buffer, sizeof buffer), 0) << "no plugin is running";
    {
        ModCallScope scope(&state().plan.plugins[0], nullptr);
        EXPECT_EQ(psx_mod_current_option_value("scale", buffer, sizeof buffer), 1);
        EXPECT_STREQ(buffer, "7");
    }
    reset_live_option_overrides();
    EXPECT_EQ(psx_mod_option_value("fx", "sharp", "scale", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "42");

    state().plan.ok = false;
    EXPECT_EQ(psx_mod_option_value("fx", "sharp", "scale", buffer, sizeof buffer), 0) << "no plan in effect";
}

// The size is an unsigned 32-bit count: every size that holds the value and
// its NUL is enough, also one above the signed range.
TEST_F(ModPluginServicesPlan, OptionValueSizesAreUnsigned32) {
    const struct {
        uint32_t size;
        int result;
        const char* text;
    } cases[] = {
        {2, 0, ""}, {3, 1, "42"}, {0x80000000u, 1, "42"}, {0xFFFFFFFFu, 1, "42"},
    };
    for (const auto& c : cases) {
        char buffer[8] = "stale";
        EXPECT_EQ(psx_mod_option_value("fx", "sharp", "scale", buffer, c.size), c.result) << c.size;
        EXPECT_STREQ(buffer, c.text) << c.size;
        ModCallScope scope(&state().plan.plugins[0], nullptr);
        std::strcpy(buffer, "stale");
        EXPECT_EQ(psx_mod_current_option_value("scale", buffer, c.size), c.result) << c.size;
        EXPECT_STREQ(buffer, c.text) << c.size;
    }
}

TEST_F(ModPluginServicesPlan, FeatureQuestions) {
    EXPECT_EQ(psx_mod_feature_selected("fx", "sharp"), 1);
    EXPECT_EQ(psx_mod_feature_active("fx", "sharp"), 1);
    EXPECT_EQ(psx_mod_feature_active("fx", "dull"), 0);
    EXPECT_EQ(psx_mod_option_live_capable("fx", "sharp"), 0);
    option_changed_plugins()["t.sharp"] = nullptr;
    EXPECT_EQ(psx_mod_option_live_capable("fx", "sharp"), 1);

    EXPECT_EQ(psx_mod_option_live_host_only("fx", "sharp"), 0);
    state().plan.plugins[0].netplay_host_only = true;
    EXPECT_EQ(psx_mod_option_live_host_only("fx", "sharp"), 1);
    ModResolution::Plugin second = state().plan.plugins[0];
    second.id = "t.second";
    second.netplay_host_only = false;
    state().plan.plugins.push_back(second);
    EXPECT_EQ(psx_mod_option_live_host_only("fx", "sharp"), 0) << "every entry must be host-only";
    EXPECT_EQ(psx_mod_option_live_host_only("fx", "dull"), 0) << "no entry";

    state().initialized = false;
    EXPECT_EQ(psx_mod_feature_selected("fx", "sharp"), 0);
    EXPECT_EQ(psx_mod_feature_active("fx", "sharp"), 0);
}

TEST_F(ModPluginServicesPlan, ResourcesAreTheRunningPluginsOwn) {
    RuntimeMods& s = state();
    ModResolution::Resource foreign = resource("art", "foreign.bin", true);
    foreign.feature = "other";
    s.plan.resources = {foreign, resource("art", "unloaded.bin", false), resource("art", "loaded.bin", true)};
    char path[32] = "stale";
    const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
    uint64_t size = 9;
    EXPECT_EQ(psx_mod_current_resource_path("art", path, sizeof path), 0) << "no plugin is running";
    EXPECT_STREQ(path, "");
    EXPECT_EQ(psx_mod_current_resource_bytes("art", &data, &size), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);

    ModCallScope scope(&s.plan.plugins[0], nullptr);
    EXPECT_EQ(psx_mod_current_resource_path("art", path, sizeof path), 1);
    EXPECT_STREQ(path, "unloaded.bin") << "the first of its own";
    EXPECT_EQ(psx_mod_current_resource_path("art", path, 12), 0) << "no room for the NUL";
    EXPECT_STREQ(path, "");
    EXPECT_EQ(psx_mod_current_resource_path("", path, sizeof path), 0);
    ASSERT_EQ(psx_mod_current_resource_bytes("art", &data, &size), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "loaded.bin") << "unloaded ones are passed over";
    EXPECT_EQ(psx_mod_current_resource_bytes("art", nullptr, &size), 0);
}

TEST_F(ModPluginServicesPlan, TexturePackNeedsTheRunningPluginsFolder) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_mod_set_hd_texture_pack("pack", 1, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind: HD textures require a selected pack folder\n");

    gpu_hd_textures_shutdown();
    gpu_hd_textures_set_second_format(nullptr);  // native packs only, whatever ran before
    EXPECT_EQ(psx_mod_set_hd_texture_dump(1), 0) << "no pack is configured";

    Tamarind::test::TempDir dir;
    RuntimeMods& s = state();
    // A native pack of one hash-named image.
    const std::string pack = (dir.path() / "pack").string();
    std::filesystem::create_directories(pack);
    Tamarind::hdtest::write_png(dir.path() / "pack" / (Tamarind::hdtest::key_name(1, 0) + ".png"), 8, 8);
    const std::string broken = (dir.path() / "signs").string();
    std::filesystem::create_directories(broken);
    Tamarind::test::write_file(dir.path() / "signs" / "Hashes.ini", "");
    s.plan.resources = {resource("pack", pack, false), resource("broken", broken, false)};
    ModCallScope scope(&s.plan.plugins[0], nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(psx_mod_set_hd_texture_pack("pack", 1, 0), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("tamarind: HD textures: " + pack +
                                                          " (replacements on, dumping off)\n"),
              std::string::npos);
    EXPECT_EQ(psx_mod_set_hd_texture_dump(1), 1);

    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_mod_set_hd_texture_pack("broken", 1, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind: HD textures: pack root must contain exactly one *-texture-replacements directory\n");
    gpu_hd_textures_shutdown();
}

}  // namespace

// Widescreen's mod interface reaches the widescreen layer: the adaptive
// backdrop preload, the HUD size (0 or 1 only) and the view margins.
TEST(ModWidescreenInterface, ForwardsToTheWidescreenLayer) {
    psx_mod_set_adaptive_backdrop_preload(1);
    EXPECT_EQ(g_ws_bd_margin, -2);
    psx_mod_set_adaptive_backdrop_preload(0);
    EXPECT_EQ(g_ws_bd_margin, 0);
    EXPECT_EQ(psx_mod_set_widescreen_hud_size(0), 1);
    EXPECT_EQ(psx_mod_set_widescreen_hud_size(1), 1);
    EXPECT_EQ(psx_mod_set_widescreen_hud_size(2), 0);
    psx_mod_set_widescreen_hud_size(0);
    EXPECT_EQ(psx_mod_widescreen_view_x_margin(), gpu_ws_configured_x_reveal());
    psx_mod_set_native_wide_near_clip();  // has no effect
}

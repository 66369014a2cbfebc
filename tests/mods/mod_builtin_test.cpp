// The builtin mods through their plugin ids: option values read from the
// plan in effect, the fallbacks of unusable numbers, the services' own
// refusals, the bezel without artwork, and the replay request that a
// session reset withdraws.
#include "debug/debug_server.h"
#include "host/frame/host_mod_settings.h"
#include "mods/mod_builtin.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_runtime_state.h"
#include "runtime/core/ram_size.h"
#include "runtime/gpu/textures/hd_textures.h"
#include "state/replay_session.h"
#include "support/hd_texture_pack_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace TamarindV4;

ModPackage builtin_package(const std::string& id, const std::string& feature) {
    ModPackage p;
    p.id = id;
    p.version = "1.0.0";
    ModFeature f;
    f.id = feature;
    p.features = {f};
    return p;
}

class ModBuiltin : public ::testing::Test {
protected:
    void SetUp() override {
        host_mod_settings_reset();
        ModBuiltinServices services;
        services.load_acceleration = psx_mod_set_load_acceleration;
        services.disc_speed = psx_mod_set_disc_speed;
        services.debug_server_request = debug_server_request;
        services.replay_recording_request = replay_recording_request;
        services.bezel_artwork = [](const char*) { return ++bezel_calls; };
        mod_builtin_set_services(services);
        RuntimeMods& s = state();
        s.manager.packages["psx.enhancement.fast-loading"]["1.0.0"] =
            builtin_package("psx.enhancement.fast-loading", "fast-loading");
        s.manager.packages["psx.enhancement.cd-speed"]["1.0.0"] =
            builtin_package("psx.enhancement.cd-speed", "cd-speed");
        s.initialized = true;
        s.plan = ModResolution();
        s.plan.ok = true;
        bezel_calls = 0;
        mod_clear_plugins_for_tests();
        mod_register_builtin_plugins();
    }
    void TearDown() override {
        RuntimeMods& s = state();
        s.manager = ModPackageManager(std::filesystem::path());
        s.plan = ModResolution();
        s.initialized = false;
        s.current_plugin = nullptr;
        host_mod_settings_reset();
        debug_server_request(0);
        replay_recording_request(0);
        psx_ram_reset_size_request();
        mod_clear_plugins_for_tests();
        mod_register_builtin_plugins();
    }
    // The options of one feature as the committed plan holds them.
    static void options(const std::string& package, const std::string& feature,
                        std::map<std::string, std::string> values) {
        state().plan.selections[package].features[feature].values = std::move(values);
    }
    static inline int bezel_calls = 0;
};

TEST_F(ModBuiltin, FastLoadingMultiplierAndItsFallbacks) {
    struct Case {
        std::map<std::string, std::string> values;
        int32_t multiplier;
    };
    const Case cases[] = {
        {{}, 4},
        {{{"multiplier", "8"}}, 8},
        {{{"multiplier", " 8"}}, 8},
        {{{"multiplier", "+16"}}, 16},
        {{{"multiplier", "8x"}}, 4},
        {{{"multiplier", "0"}}, 4},
        {{{"multiplier", "-2"}}, 4},
        {{{"multiplier", ""}}, 4},
        {{{"multiplier", "99999999999999999999"}}, 77},  // past a long: a number all the same, refused
        {{{"multiplier", "4294967304"}}, 77},            // 2^32 + 8: refused, never cut down to 8
        {{{"uncapped", "true"}, {"multiplier", "8"}}, 0},
        {{{"uncapped", "True"}, {"multiplier", "8"}}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.empty() ? std::string("no options") : c.values.begin()->second);
        host_mod_settings_reset();
        g_mod_load_wall_multiplier = 77;
        options("psx.enhancement.fast-loading", "fast-loading", c.values);
        mod_invoke_activation_plugin("psx.fast-loading");
        EXPECT_EQ(g_mod_load_wall_multiplier, c.multiplier);
        EXPECT_EQ(g_mod_load_release_frames, c.multiplier == 77 ? -1 : 0) << "a refused call leaves it unset";
    }
    // Above the service's limit the setting stays as it was.
    g_mod_load_wall_multiplier = 77;
    options("psx.enhancement.fast-loading", "fast-loading", {{"multiplier", "1025"}});
    EXPECT_EQ(builtin_fast_loading_activate(), 0);
    EXPECT_EQ(g_mod_load_wall_multiplier, 77);
}

TEST_F(ModBuiltin, CdSpeedInstantReadsAndMultiplier) {
    struct Case {
        std::map<std::string, std::string> values;
        int32_t divisor;
        int32_t instant;
    };
    const Case cases[] = {
        {{}, 4, -1},
        {{{"multiplier", "2"}}, 2, -1},
        {{{"instant", "true"}}, 0, 32},
        {{{"instant", "true"}, {"instant_budget", "100"}}, 0, 100},
        {{{"instant", "true"}, {"instant_budget", "300"}}, -1, -1},  // refused: speed stays unset
        {{{"instant", "true"}, {"instant_budget", "99999999999999999999"}}, -1, -1},  // refused too, past a long
        {{{"instant", "True"}, {"multiplier", "3"}}, 3, -1},
        {{{"multiplier", "2048"}}, -1, -1},  // refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.empty() ? std::string("no options") : c.values.rbegin()->second);
        host_mod_settings_reset();
        options("psx.enhancement.cd-speed", "cd-speed", c.values);
        mod_invoke_activation_plugin("psx.cd-speed");
        EXPECT_EQ(g_mod_disc_speed_divisor, c.divisor);
        EXPECT_EQ(g_mod_disc_instant_rate, c.instant);
    }
}

TEST_F(ModBuiltin, DebugServerRamAndReplayRequests) {
    mod_invoke_activation_plugin("psx.debug-server");
    EXPECT_EQ(debug_server_requested(), 1);

    mod_invoke_activation_plugin("psx.8mb-ram");
    EXPECT_EQ(psx_ram_apply_size_request(), 0x7FFFFFu);

    mod_invoke_activation_plugin("psx.playable-replays");
    EXPECT_EQ(replay_recording_requested(), 1);
    mod_reset_plugin_sessions();
    EXPECT_EQ(replay_recording_requested(), 0);
}

TEST_F(ModBuiltin, BezelWithoutArtworkSaysSoAndChangesNothing) {
    ModResolution::Plugin plugin;
    plugin.id = "psx.bezel";
    plugin.package = "frame";
    plugin.feature = "bezel";
    state().current_plugin = &plugin;
    testing::internal::CaptureStdout();
    mod_invoke_activation_plugin("psx.bezel");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: bezel artwork enabled with no image selected\n");
    EXPECT_EQ(bezel_calls, 0);

    ModResolution::Resource artwork;
    artwork.package = "frame";
    artwork.feature = "bezel";
    artwork.id = "artwork";
    artwork.path = "/art/frame.png";
    state().plan.resources = {artwork};
    EXPECT_EQ(builtin_bezel_activate(), 1);
    EXPECT_EQ(bezel_calls, 1);
}

// The texture-pack mod: "dump" only when exactly "true", replacements unless
// the mod's "replacements" option says otherwise.
TEST_F(ModBuiltin, HdTexturesConfigureThePackFolderWithTheModsSwitches) {
    Tamarind::test::TempDir dir;
    const std::string pack = (dir.path() / "pack").string();
    std::filesystem::create_directories(pack);
    Tamarind::hdtest::write_png(dir.path() / "pack" / (Tamarind::hdtest::key_name(1, 0) + ".png"), 8, 8);
    RuntimeMods& s = state();
    s.manager.packages["tex"]["1.0.0"] = builtin_package("tex", "hd");
    ModResolution::Resource folder;
    folder.package = "tex";
    folder.feature = "hd";
    folder.id = "pack";
    folder.path = pack;
    s.plan.resources = {folder};
    ModResolution::Plugin plugin;
    plugin.id = "psx.hd-textures";
    plugin.package = "tex";
    plugin.feature = "hd";
    s.current_plugin = &plugin;

    struct Case {
        std::map<std::string, std::string> values;
        const char* switches;
    };
    const Case cases[] = {
        {{{"dump", "TRUE"}}, "(replacements on, dumping off)"},
        {{{"dump", "true"}}, "(replacements on, dumping on)"},
        {{{"dump", "true"}, {"replacements", "false"}}, "(replacements off, dumping on)"},
        {{{"replacements", "True"}}, "(replacements off, dumping off)"},
        {{{"replacements", "true"}}, "(replacements on, dumping off)"},
        // An empty value, or one longer than the option reader's 16 bytes,
        // reads as no value: the switch keeps its default.
        {{{"replacements", ""}}, "(replacements on, dumping off)"},
        {{{"replacements", "falsefalsefalse!"}}, "(replacements on, dumping off)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        options("tex", "hd", c.values);
        testing::internal::CaptureStdout();
        mod_invoke_activation_plugin("psx.hd-textures");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("tamarind: HD textures: " + pack + " " + c.switches + "\n"), std::string::npos) << out;
        gpu_hd_textures_shutdown();
    }
}

// The texture-pack mod's registration reports the registry's answer: its
// id is taken once, and a cleared registry takes it again.
TEST_F(ModBuiltin, HdTexturesRegistrationReportsTheRegistrysAnswer) {
    EXPECT_EQ(mod_plugin_registered("psx.hd-textures"), 1);
    EXPECT_EQ(psx_register_builtin_hd_textures_plugin(), 0) << "the id is registered before main";
    mod_clear_plugins_for_tests();
    EXPECT_EQ(mod_plugin_registered("psx.hd-textures"), 0);
    EXPECT_EQ(psx_register_builtin_hd_textures_plugin(), 1);
    EXPECT_EQ(mod_plugin_registered("psx.hd-textures"), 1);
    EXPECT_EQ(psx_register_builtin_hd_textures_plugin(), 0);
    mod_clear_plugins_for_tests();
    mod_register_builtin_plugins();
}

TEST_F(ModBuiltin, WithoutServicesTheModsAreInert) {
    mod_builtin_set_services(ModBuiltinServices());
    EXPECT_EQ(builtin_fast_loading_activate(), 0);
    EXPECT_EQ(builtin_cd_speed_activate(), 0);
    EXPECT_EQ(builtin_debug_server_activate(), 0);
    EXPECT_EQ(replay_on(), 0);
    EXPECT_EQ(g_mod_load_wall_multiplier, -1);
    EXPECT_EQ(debug_server_requested(), 0);
}

}  // namespace

// The mod packages that ship with the game (mods/bundled): every manifest
// reads, each declares the compiled-in plugins its features run with the
// options those plugins read, the build puts them beside the program, and
// a player who enables the shipped speed mods gets faster loads and reads, and
// one who enables the revival mod's features gets its plugins, in a real run.
#include "mods/mod_builtin.h"
#include "mods/mod_packages.h"
#include "mods/mod_plugin_registry.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace TamarindV4;
namespace fs = std::filesystem;

const fs::path kShipped = fs::path(TAMARIND_SOURCE_DIR) / "mods";

TEST(ModBundled, ShippedManifestsReadAndDeclareTheirPlugins) {
    // The compiled-in plugins as the program registers them, whatever an
    // earlier test of this process left in the registry.
    mod_clear_plugins_for_tests();
    mod_register_builtin_plugins();
    ModPackageManager m(kShipped);
    std::string error;
    ASSERT_TRUE(m.scan(&error)) << error;
    EXPECT_TRUE(m.scan_errors.empty()) << m.scan_errors.front();
    struct Case {
        const char* package;
        const char* feature;
        const char* plugin;
        std::vector<std::pair<const char*, const char*>> defaults;  // option, default the plugin falls back on
        bool host_only;
    };
    const Case cases[] = {
        {"psx.enhancement.fast-loading", "fast-loading", "psx.fast-loading", {{"uncapped", "false"}, {"multiplier", "4"}},
         true},
        {"psx.enhancement.cd-speed",
         "cd-speed",
         "psx.cd-speed",
         {{"instant", "false"}, {"instant_budget", "32"}, {"multiplier", "4"}},
         false},
        {"ruckus.revival", "easier-dive", "ruckus.revival.dive", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        const ModPackage* p = m.selected_package(c.package);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->origin, kModOriginBundled);
        const ModFeature* f = find_feature(*p, c.feature);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->host_only, c.host_only);
        for (const auto& [option, value] : c.defaults) {
            ASSERT_NE(find_option(*p, c.feature, option), nullptr) << option;
            EXPECT_EQ(m.feature_option_value(c.package, c.feature, option), value) << option;
        }
        // Off until the player turns it on; then the plan runs the plugin.
        EXPECT_FALSE(m.feature_enabled(c.package, c.feature));
        ASSERT_TRUE(m.set_feature_enabled(c.package, c.feature, true, &error)) << error;
        const ModResolution plan = m.resolve("ruckus", "", "", false);
        ASSERT_TRUE(plan.ok) << plan.errors.front();
        bool runs = false;
        for (const ModResolution::Plugin& plugin : plan.plugins) runs = runs || plugin.id == c.plugin;
        EXPECT_TRUE(runs);
        ASSERT_TRUE(m.set_feature_enabled(c.package, c.feature, false, &error)) << error;
    }
}

TEST(ModBundled, TheBuildPutsThemBesideTheProgram) {
    const fs::path beside = fs::path(TAMARIND_GAME_EXE).parent_path() / "mods" / "bundled";
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kShipped / "bundled")) {
        if (!e.is_regular_file()) continue;
        const fs::path copy = beside / fs::relative(e.path(), kShipped / "bundled");
        EXPECT_EQ(Tamarind::test::read_file(copy), Tamarind::test::read_file(e.path())) << copy;
    }
}

// One headless frame of the real program with the shipped packages beside it
// and the given selection file.
Tamarind::test::GameRun run_with_shipped_mods(const std::string& state_toml) {
    Tamarind::test::TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    fs::create_directories(dir / "mods");
    fs::copy(kShipped / "bundled", dir / "mods" / "bundled", fs::copy_options::recursive);
    Tamarind::test::write_file(dir / "mods" / "state.toml", state_toml);
    const fs::path& cue = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue;
    return Tamarind::test::run_game_program(dir.path(), {"--headless", "--disc", cue.string(), "--exit-at-frame", "1"});
}

TEST(ModBundled, EnablingTheShippedSpeedModsSpeedsUpLoadsAndReads) {
    const Tamarind::test::GameRun r = run_with_shipped_mods(
        "format_version = 2\n"
        "[[feature]]\npackage_id = \"psx.enhancement.fast-loading\"\nid = \"fast-loading\"\n"
        "enabled = true\n[feature.values]\nmultiplier = \"8\"\n"
        "[[feature]]\npackage_id = \"psx.enhancement.cd-speed\"\nid = \"cd-speed\"\n"
        "enabled = true\n[feature.values]\ninstant = \"true\"\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("tamarind: mod selected 8x load acceleration (0 release frames)\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("tamarind: disc speed divisor=0 (applied post-BIOS, instant budget 32/frame)\n"),
              std::string::npos)
        << r.out;
}

// The revival mod's three features, chosen in the selection file, are
// activated with the options chosen when the program starts the session.
TEST(ModBundled, EnablingTheRevivalModActivatesItsPluginsWithTheChosenOptions) {
    const Tamarind::test::GameRun r = run_with_shipped_mods(
        "format_version = 2\n"
        "[[feature]]\npackage_id = \"ruckus.revival\"\nid = \"button-layout\"\n"
        "enabled = true\n[feature.values]\npreset = \"revival\"\n"
        "[[feature]]\npackage_id = \"ruckus.revival\"\nid = \"charge-indicator\"\n"
        "enabled = true\n[feature.values]\nplayers = \"all\"\n"
        "[[feature]]\npackage_id = \"ruckus.revival\"\nid = \"easier-dive\"\n"
        "enabled = true\n[feature.values]\nwindow = \"generous\"\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* line : {"ruckus.revival: button layout preset 'revival'\n",
                             "ruckus.revival: charge indicator on (arena 0x80800000, all players)\n",
                             "ruckus.revival: easier dive 'generous' (direction first 6 ticks, jump first 3 ticks)\n"}) {
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
    }
}

}  // namespace

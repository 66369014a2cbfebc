#include "host/startup/legacy_settings.h"

#include "config/toml_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>

#include <toml.hpp>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;
using TamarindV4::preserve_legacy_player_settings;

class LegacyMigration : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "mods");
        settings = dir / "settings.toml";
    }
    void state(const std::string& packages, int version = 1) {
        write_file(dir / "mods" / "state.toml", "format_version = " + std::to_string(version) + "\n" + packages);
    }
    toml::value doc() { return TamarindV4::parse_toml_file(settings); }
    std::string video(const std::string& key) {
        const toml::value d = doc();
        const toml::value& v = toml::find(d, "video", key);
        return v.is_string() ? v.as_string().str : toml::format(v);
    }
    bool migrate(const fs::path& game = {}) {
        error.clear();
        return preserve_legacy_player_settings(settings, &error, game);
    }
    TempDir dir;
    fs::path settings;
    std::string error;
};

TEST_F(LegacyMigration, ChoicesAreCopiedOnceWithoutOverwritingThePlayersValues) {
    write_file(settings, "# mine\n[video]\nsupersample = 2\n");
    state("[[package]]\nid = \"psx.enhancement.internal-resolution\"\nenabled = true\n"
          "[[package]]\nid = \"psx.enhancement.crt-filter\"\nenabled = true\n"
          "[[package]]\nid = \"psx.enhancement.post-processing\"\nenabled = true\n"
          "values = { bloom = \"on\", bloom_strength = \"300\" }\n"
          "[[package]]\nid = \"psx.feature.rewind\"\nenabled = false\n"
          "[[feature]]\npackage_id = \"psx.enhancement.internal-resolution\"\nid = \"internal-resolution\"\n"
          "enabled = true\nvalues = { resolution = \"2x\", supersample = \"4\", dynamic_resolution = \"on\" }\n"
          "[[feature]]\npackage_id = \"psx.enhancement.crt-filter\"\nid = \"crt-filter\"\nenabled = true\n"
          "values = { scanline_strength = \"75\" }\n"
          "[[feature]]\npackage_id = \"psx.feature.rewind\"\nid = \"rewind\"\nenabled = false\n",
          2);
    ASSERT_TRUE(migrate()) << error;
    EXPECT_EQ(video("internal_resolution"), "2x");
    EXPECT_EQ(video("supersample"), "2");  // the player's own value stays
    EXPECT_EQ(video("dynamic_resolution"), "true");
    EXPECT_EQ(video("scanline_strength").substr(0, 4), "0.75");
    EXPECT_EQ(video("rewind"), "false");
    EXPECT_FALSE(toml::find(doc(), "video").contains("bloom"));  // 300 is out of range
    EXPECT_TRUE(toml::find<bool>(doc(), "legacy_builtin_settings_migrated"));
    // The file as it was is kept beside it.
    EXPECT_EQ(read_file(dir / "settings.toml.pre-migration"), "# mine\n[video]\nsupersample = 2\n");
    // The new text was written under a temporary name and moved over: no
    // other file is left beside them.
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"mods", "settings.toml", "settings.toml.pre-migration"}));
    // Writes once: a later start changes nothing, even with another state.
    const std::string after = read_file(settings);
    state("[[package]]\nid = \"psx.enhancement.enhanced-audio\"\nenabled = true\n");
    ASSERT_TRUE(migrate()) << error;
    EXPECT_EQ(read_file(settings), after);
    EXPECT_EQ(read_file(dir / "settings.toml.pre-migration"), "# mine\n[video]\nsupersample = 2\n");
}

// The copy of the player's file comes first: when it cannot be made (here the
// copy's own name is longer than a file name may be, whatever the process id
// in its temporary name), nothing moves and the file stays as it was.
TEST_F(LegacyMigration, ACopyThatCannotBeKeptStopsTheMove) {
    settings = dir / (std::string(245, 's') + ".toml");
    const std::string mine = "# mine\n[video]\nsupersample = 2\n";
    write_file(settings, mine);
    state("[[package]]\nid = \"psx.enhancement.enhanced-audio\"\nenabled = true\n");
    EXPECT_FALSE(migrate());
    EXPECT_EQ(error, "cannot keep a copy of the player settings before migrating them");
    EXPECT_EQ(read_file(settings), mine);
}

// A number is moved as the value its validation accepted, whatever its
// spelling: "1e2" is a buffer of 100 states, "4.0" an interval of 4.
TEST_F(LegacyMigration, NumbersMoveAsTheValueTheyHold) {
    state("[[package]]\nid = \"psx.feature.rewind\"\nenabled = true\n"
          "values = { buffer = \"1e2\", interval = \"4.0\" }\n");
    ASSERT_TRUE(migrate()) << error;
    EXPECT_EQ(toml::find<int64_t>(doc(), "video", "rewind_depth"), 100);
    EXPECT_EQ(toml::find<int64_t>(doc(), "video", "rewind_interval"), 4);
}

TEST_F(LegacyMigration, DisabledInternalResolutionAndSectionsOfTheWrongType) {
    write_file(settings, "audio = 3\n");
    state("[[package]]\nid = \"psx.enhancement.internal-resolution\"\nenabled = false\nvalues = { x = \"y\" }\n"
          "[[package]]\nid = \"psx.enhancement.enhanced-audio\"\nenabled = true\n");
    ASSERT_TRUE(migrate()) << error;
    EXPECT_EQ(video("internal_resolution"), "1x");
    EXPECT_EQ(video("dynamic_resolution"), "false");
    EXPECT_EQ(video("supersample"), "1.0");
    EXPECT_EQ(toml::find<int>(doc(), "audio"), 3);  // not a table: skipped
}

TEST_F(LegacyMigration, NothingToMigrateWritesNothing) {
    state("[[package]]\nid = \"some.other.mod\"\nenabled = true\n");
    ASSERT_TRUE(migrate()) << error;
    EXPECT_FALSE(fs::exists(settings));
    write_file(settings, "legacy_builtin_settings_migrated = true\n");
    write_file(dir / "mods" / "state.toml", "broken = [");
    EXPECT_TRUE(migrate());  // already migrated, no game configuration: nothing is read
    // A damaged state file has a notice of its own at start: the migration
    // has nothing to say about it and changes nothing.
    EXPECT_TRUE(migrate(dir / "game.toml"));
    EXPECT_EQ(error, "");
    EXPECT_EQ(read_file(settings), "legacy_builtin_settings_migrated = true\n");
}

// A damaged settings.toml is set aside by the start with its own notice; the
// choices wait in state.toml for a start that can read both files.
TEST_F(LegacyMigration, ADamagedSettingsFileIsLeftToItsOwnNotice) {
    const std::string damaged = "[video\nrenderer = = 1\n";
    write_file(settings, damaged);
    const std::string choices = "[[package]]\nid = \"psx.enhancement.enhanced-audio\"\nenabled = true\n";
    state(choices);
    EXPECT_TRUE(migrate());
    EXPECT_EQ(error, "");
    EXPECT_EQ(read_file(settings), damaged);
    EXPECT_FALSE(fs::exists(dir / "settings.toml.pre-migration"));
    EXPECT_EQ(read_file(dir / "mods" / "state.toml"), "format_version = 1\n" + choices);
    fs::remove(settings);
    ASSERT_TRUE(migrate()) << error;
    EXPECT_EQ(toml::find<bool>(doc(), "audio", "spu_hq"), true);
}

TEST_F(LegacyMigration, PgxpBaselineOfTheGameAppliesEvenAfterTheMigration) {
    write_file(settings, "legacy_builtin_settings_migrated = true\n");
    state("[[package]]\nid = \"psx.enhancement.pgxp\"\nenabled = false\n");
    write_file(dir / "game.toml", "[legacy_player_settings.pgxp_disabled_baseline]\ngeometry_correction = true\n"
                                  "perspective_texturing = false\npgxp_cpu_mode = false\n");
    const std::string before = read_file(settings);
    EXPECT_FALSE(migrate(dir / "game.toml"));
    EXPECT_EQ(error, "PGXP disabled baseline requires all four boolean preferences");
    EXPECT_EQ(read_file(settings), before);
    write_file(dir / "game.toml", "[legacy_player_settings.pgxp_disabled_baseline]\ngeometry_correction = true\n"
                                  "perspective_texturing = false\npgxp_cpu_mode = false\npgxp_culling = true\n");
    ASSERT_TRUE(migrate(dir / "game.toml")) << error;
    EXPECT_EQ(video("geometry_correction"), "true");
    EXPECT_EQ(video("perspective_texturing"), "false");
    EXPECT_EQ(video("pgxp_culling"), "true");
}

}  // namespace

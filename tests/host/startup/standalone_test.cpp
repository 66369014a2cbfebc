#include "host/startup/standalone.h"

#include "config/user_settings.h"
#include "host/audio/host_volume.h"
#include "host/startup/start_flags.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

class Standalone : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_standalone;
        g_standalone = true;
    }
    void TearDown() override {
        g_standalone = saved_;
        g_standalone_game_data.clear();
        g_overlay_settings_path.clear();
    }
    TempDir dir;

private:
    bool saved_ = false;
};

TEST_F(Standalone, LayoutMovesTheRuntimeFilesIntoInternalOnce) {
    write_file(dir / "card1.mcd", "one");
    write_file(dir / "card2.mcd", "two");
    fs::create_directories(dir / "zovirarodu" / "SLUS");
    write_file(dir / "zovirarodu" / "SLUS" / "slot1.pst", "state");
    fs::create_directories(dir / "replays");
    fs::create_directories(dir / "internal" / "replays");
    write_file(dir / "internal" / "slot2.dat.moving", "left over");
    testing::internal::CaptureStdout();
    const fs::path card2 = standalone_internal_layout(dir.path(), {});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(card2, dir / "internal" / "slot2.dat");
    EXPECT_EQ(read_file(card2), "two");
    EXPECT_EQ(read_file(dir / "internal" / "zovirarodu" / "SLUS" / "slot1.pst"), "state");
    EXPECT_FALSE(fs::exists(dir / "card2.mcd"));
    EXPECT_FALSE(fs::exists(dir / "zovirarodu"));
    EXPECT_FALSE(fs::exists(dir / "internal" / "slot2.dat.moving"));
    EXPECT_EQ(read_file(dir / "card1.mcd"), "one");
    // "replays" is already inside: both stay, and nothing is announced.
    EXPECT_TRUE(fs::exists(dir / "replays"));
    EXPECT_EQ(out.find("replays"), std::string::npos) << out;
    EXPECT_NE(out.find("tamarind: moved " + (dir / "zovirarodu").string()), std::string::npos) << out;
    // Idempotent: a second start finds nothing to move.
    testing::internal::CaptureStdout();
    EXPECT_EQ(standalone_internal_layout(dir.path(), {}), dir / "internal" / "slot2.dat");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // A second card chosen elsewhere stays where it is.
    EXPECT_EQ(standalone_internal_layout(dir.path(), "/elsewhere/card.mcd"), fs::path("/elsewhere/card.mcd"));
}

TEST_F(Standalone, AMoveWhoseCopyDiffersKeepsTheSource) {
    write_file(dir / "a", "same");
    write_file(dir / "b", "same");
    write_file(dir / "c", "diff");
    EXPECT_TRUE(standalone_same_bytes(dir / "a", dir / "b"));
    EXPECT_FALSE(standalone_same_bytes(dir / "a", dir / "c"));
    EXPECT_FALSE(standalone_same_bytes(dir / "a", dir / "missing"));
    fs::create_directories(dir / "t1" / "sub");
    fs::create_directories(dir / "t2" / "sub");
    write_file(dir / "t1" / "sub" / "f", "x");
    write_file(dir / "t2" / "sub" / "f", "x");
    write_file(dir / "t2" / "extra", "only in b");
    EXPECT_TRUE(standalone_same_tree(dir / "t1", dir / "t2"));
    write_file(dir / "t2" / "sub" / "f", "y");
    EXPECT_FALSE(standalone_same_tree(dir / "t1", dir / "t2"));
    // A source that cannot be read whole fails the comparison.
    write_file(dir / "secret", "data");
    fs::permissions(dir / "secret", fs::perms::none);
    if (!standalone_same_bytes(dir / "secret", dir / "secret")) {  // not when running as root
        testing::internal::CaptureStderr();
        EXPECT_FALSE(standalone_move_internal(dir / "secret", dir / "internal" / "secret"));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("it stays where it is"), std::string::npos);
        EXPECT_TRUE(fs::exists(dir / "secret"));
        EXPECT_FALSE(fs::exists(dir / "internal" / "secret.moving"));
    }
    fs::permissions(dir / "secret", fs::perms::owner_all);
    EXPECT_TRUE(standalone_move_internal(dir / "missing", dir / "internal" / "missing"));
}

TEST_F(Standalone, GameDataIsTheConfiguredImageOrTheFirstImageOfItsFolder) {
    EXPECT_EQ(standalone_game_data_find(dir.path()), fs::path());
    g_standalone_game_data = "data/ruckus.chd";
    fs::create_directories(dir / "data");
    write_file(dir / "data" / "notes.txt", "");
    EXPECT_EQ(standalone_game_data_find(dir.path()), fs::path());
    write_file(dir / "data" / "ruckus b.cue", "");
    write_file(dir / "data" / "Ruckus a.chd", "");
    EXPECT_EQ(standalone_game_data_find(dir.path()), dir / "data" / "Ruckus a.chd");
    write_file(dir / "data" / "ruckus.chd", "");
    EXPECT_EQ(standalone_game_data_find(dir.path()), dir / "data" / "ruckus.chd");
    g_standalone = false;
    EXPECT_EQ(standalone_game_data_find(dir.path()), fs::path());
}

TEST_F(Standalone, DisplayChangesAreWrittenBackButNeverOverADamagedFile) {
    g_overlay_settings_path = (dir / "settings.toml").string();
    write_file(dir / "settings.toml", "[video\n");
    g_fullscreen = 1;
    standalone_persist_display();
    EXPECT_EQ(read_file(dir / "settings.toml"), "[video\n");
    fs::remove(dir / "settings.toml");
    standalone_persist_display();
    const TamarindV4::UserSettings s = TamarindV4::load_user_settings(dir / "settings.toml");
    EXPECT_TRUE(s.has_fullscreen);
    EXPECT_EQ(s.fullscreen, 1);
    EXPECT_EQ(s.volume, host_volume_get());
    EXPECT_EQ(s.plain_defaults, 1);
    g_fullscreen = 0;
}

}  // namespace

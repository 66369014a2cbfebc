#include "host/startup/standalone.h"

#include "config/user_settings.h"
#include "host/audio/host_volume.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_refusal.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "platform/socket.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

std::vector<std::string> s_notices;

class Standalone : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_standalone;
        g_standalone = true;
        s_program_start = true;
        s_notices.clear();
        start_dialogs_present_with_for_test([](const char* t, const char* m) { s_notices.push_back(std::string(t) + "|" + m); });
    }
    void TearDown() override {
        start_dialogs_present_with_for_test(nullptr);
        s_program_start = false;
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

// The player is told on screen what moved and where to, once; a start in
// the normal mode brings it all back where that mode looks, and says so.
TEST_F(Standalone, ThePlayerIsToldWhereTheFilesWentAndTheNormalModeBringsThemBack) {
    write_file(dir / "card2.mcd", "two");
    fs::create_directories(dir / "zovirarodu" / "SLUS");
    write_file(dir / "zovirarodu" / "SLUS" / "slot1.pst", "state");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    standalone_internal_layout(dir.path(), {});
    standalone_internal_layout(dir.path(), {});
    const std::string internal = (dir / "internal").string();
    ASSERT_EQ(s_notices.size(), 1u) << "the second start moves nothing and says nothing";
    EXPECT_EQ(s_notices[0], "Your files were moved|Moved: zovirarodu, card2.mcd (now slot2.dat)\n\nThey are now in "
                            "the folder \"internal\":\n" + internal +
                                "\n\nNothing was deleted. A start without standalone mode moves them back.");
    g_standalone = false;
    s_notices.clear();
    EXPECT_EQ(standalone_normal_layout(dir.path(), {}), fs::path());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_file(dir / "card2.mcd"), "two");
    EXPECT_EQ(read_file(dir / "zovirarodu" / "SLUS" / "slot1.pst"), "state");
    EXPECT_FALSE(fs::exists(dir / "internal")) << "emptied, the folder goes";
    ASSERT_EQ(s_notices.size(), 1u);
    EXPECT_EQ(s_notices[0], "Your files were moved back|Moved: zovirarodu, slot2.dat (now card2.mcd)\n\nThey are "
                            "back in the folder of card1.mcd:\n" + dir.path().lexically_normal().string() +
                                "\n\nNothing was deleted. Standalone mode had kept them in the folder \"internal\".");
    // A card the normal mode already has is not overwritten by one inside.
    fs::create_directories(dir / "internal");
    write_file(dir / "internal" / "slot2.dat", "older");
    s_notices.clear();
    standalone_normal_layout(dir.path(), {});
    EXPECT_EQ(read_file(dir / "card2.mcd"), "two");
    EXPECT_EQ(read_file(dir / "internal" / "slot2.dat"), "older");
    EXPECT_TRUE(s_notices.empty());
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
    // A link to nothing is nothing to move: no line, the link stays.
    fs::create_symlink(dir / "gone", dir / "replays");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(standalone_move_internal(dir / "replays", dir / "internal" / "replays"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::is_symlink(dir / "replays"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "internal" / "replays")));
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

// Beside the program first, then beside its bundle file (the launcher's
// own variable, then the bundle's), each base tried in turn.
TEST_F(Standalone, GameDataIsLookedForBesideTheBundleFileWhenNotBesideTheProgram) {
    g_standalone_game_data = "data/ruckus.chd";
    fs::create_directories(dir / "exe");
    fs::create_directories(dir / "launcher" / "data");
    fs::create_directories(dir / "bundle" / "data");
    write_file(dir / "bundle" / "data" / "ruckus.chd", "");
    setenv("RECOMP_APPIMAGE_PATH", (dir / "launcher" / "Ruckus.AppImage").c_str(), 1);
    setenv("APPIMAGE", (dir / "bundle" / "Ruckus.AppImage").c_str(), 1);
    EXPECT_EQ(standalone_game_data_find(dir / "exe"), dir / "bundle" / "data" / "ruckus.chd");
    write_file(dir / "launcher" / "data" / "other.cue", "");
    EXPECT_EQ(standalone_game_data_find(dir / "exe"), dir / "launcher" / "data" / "other.cue");
    setenv("RECOMP_APPIMAGE_PATH", "", 1);  // empty: not a base
    EXPECT_EQ(standalone_game_data_find(dir / "exe"), dir / "bundle" / "data" / "ruckus.chd");
    unsetenv("RECOMP_APPIMAGE_PATH");
    unsetenv("APPIMAGE");
    EXPECT_EQ(standalone_game_data_find(dir / "exe"), fs::path());
}

// A copy that fails (a named pipe has no copy) leaves the source where it
// is, says so and removes the half-made staging copy.
TEST_F(Standalone, AMoveWhoseCopyFailsKeepsTheSourceAndRemovesTheStaging) {
    fs::create_directories(dir / "replays");
    write_file(dir / "replays" / "a.rpl", "run");
    ASSERT_EQ(::mkfifo((dir / "replays" / "pipe").c_str(), 0600), 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(standalone_move_internal(dir / "replays", dir / "internal" / "replays"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind: could not move " + (dir / "replays").string() +
                                                          " to " + (dir / "internal" / "replays").string() +
                                                          "; it stays where it is\n");
    EXPECT_EQ(read_file(dir / "replays" / "a.rpl"), "run");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "internal" / "replays.moving")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "internal" / "replays")));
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

// A hidden window is windowed whatever the player saved: a volume change
// during such a run keeps the saved mode, and a first run stays a first run
// (its full-screen default still to come), in both cases with the volume.
// A fullscreen key there toggles from the forced mode (to borderless): not
// the player's mode either.
TEST_F(Standalone, AHiddenWindowRunSavesTheVolumeButNotItsWindowedMode) {
    g_overlay_settings_path = (dir / "settings.toml").string();
    g_hidden_window = 1;
    const int volume = host_volume_get();
    struct Case {
        const char* stored;
        int current;
        bool has_fullscreen;
        int fullscreen;
        bool has_plain_defaults;
    } cases[] = {
        {"[video]\nfullscreen = 2\n\n[launcher]\nplain_defaults = 1\n", 0, true, 2, true},
        {"[video]\nfullscreen = 2\n\n[launcher]\nplain_defaults = 1\n", 1, true, 2, true},
        {"[audio]\nvolume = 10\n", 0, false, 0, false},
    };
    for (const Case& c : cases) {
        write_file(dir / "settings.toml", c.stored);
        g_fullscreen = c.current;
        host_volume_set(35);
        standalone_persist_display();
        const TamarindV4::UserSettings s = TamarindV4::load_user_settings(dir / "settings.toml");
        EXPECT_EQ(s.has_fullscreen, c.has_fullscreen) << c.stored;
        EXPECT_EQ(s.fullscreen, c.fullscreen) << c.stored;
        EXPECT_EQ(s.has_plain_defaults, c.has_plain_defaults) << c.stored;
        EXPECT_TRUE(s.has_volume) << c.stored;
        EXPECT_EQ(s.volume, 35) << c.stored;
    }
    g_hidden_window = 0;
    g_fullscreen = 0;
    host_volume_set(volume);
}

// The same through the program: a standalone game in a hidden window takes
// the volume key (sent by its debug server, as a keyboard would) and saves
// the new volume beside the program, keeping the player's exclusive mode.
TEST(StandaloneRun, AVolumeKeyInAHiddenWindowKeepsTheSavedFullscreenMode) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    // The rest of the player's file stays as written: only the volume's line
    // changes.
    const std::string stored =
        "settings_format = 2\n# the player's note\n[video]\nfullscreen = 2\nwindow_width = 960\n"
        "some_future_key = \"kept\"\n\n[audio]\nvolume = 50   # loud enough\n\n[launcher]\nplain_defaults = 1\n";
    write_file(dir / "settings.toml", stored);
    const uint16_t port = Tamarind::platform::tcp_free_loopback_port();
    ASSERT_NE(port, 0);
    Tamarind::test::RunningGame game(
        dir.path(),
        {"--hidden-window", "--disc", Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string(),
         "--debug-port", std::to_string(port)},
        {"PSX_DEBUG_SERVER=1", "PSX_STANDALONE=1"});
    const std::string sent =
        Tamarind::test::game_debug_request(port, R"({"cmd":"host_key","name":"Keypad +","id":1})");
    TamarindV4::UserSettings s;
    const bool saved = Tamarind::test::wait_until([&] {
        s = TamarindV4::load_user_settings(dir / "settings.toml");
        return !s.load_failed && s.volume == 55;
    }, 60.0, std::chrono::milliseconds(20));
    game.stop();
    ASSERT_NE(sent.find("\"ok\":true"), std::string::npos) << sent << "\n" << game.output();
    ASSERT_TRUE(saved) << read_file(dir / "settings.toml") << "\n" << game.output();
    EXPECT_TRUE(s.has_fullscreen);
    EXPECT_EQ(s.fullscreen, 2) << read_file(dir / "settings.toml");
    EXPECT_EQ(s.plain_defaults, 1);
    std::string expected = stored;
    expected.replace(expected.find("volume = 50"), 11, "volume = 55");
    EXPECT_EQ(read_file(dir / "settings.toml"), expected);
}

// A standalone start through the program: with no disc named it finds its
// game data beside itself (the configured name missing, the first image of
// that folder taken), and before the cards are set up the runtime's files
// move into "internal", the second card as "slot2.dat".
TEST(StandaloneRun, AStartFindsItsGameDataAndMovesTheRuntimesFilesInside) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path(), "[runtime]\nstandalone = true\ngame_data = \"data/ruckus.cue\"\n");
    const fs::path disc = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue;
    fs::create_directories(dir / "data");
    for (const auto& e : fs::directory_iterator(disc.parent_path())) fs::copy(e.path(), dir / "data" / e.path().filename());
    write_file(dir / "card2.mcd", std::string(131072, '\x42'));
    fs::create_directories(dir / "zovirarodu" / "SLUS");
    write_file(dir / "zovirarodu" / "SLUS" / "slot1.pst", "state");
    const Tamarind::test::GameRun r =
        Tamarind::test::run_game_program(dir.path(), {"--headless", "--exit-at-frame", "1"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("tamarind: standalone presentation (PSX_STANDALONE=0 shows the full framework UI)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("tamarind: game data: " + (dir / "data" / disc.filename()).lexically_normal().string() + "\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("tamarind: moved "), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir / "internal" / "slot2.dat"), std::string(131072, '\x42'));
    EXPECT_EQ(read_file(dir / "internal" / "zovirarodu" / "SLUS" / "slot1.pst"), "state");
    EXPECT_FALSE(fs::exists(dir / "card2.mcd"));
    EXPECT_FALSE(fs::exists(dir / "zovirarodu"));
}

}  // namespace

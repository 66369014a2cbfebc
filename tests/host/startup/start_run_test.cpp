// The game executable boots the native-boot test disc as a player starts it:
// the test BIOS is accepted through the build's BIOS profile (the image the
// built-in BIOS was translated from), the guest runs until its frame limit,
// its console output shows, the exit trace is written and the run ends with
// status 0. Under a real X server the same run opens the window, and the
// frames it presents show what the test program drew.
#include "host/video/image_files.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

void install_game_folder(const fs::path& dir) { Tamarind::test::install_test_game_folder(dir); }

const fs::path& forever_disc() { return Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue; }

bool has_line(const std::string& text, const std::string& line) { return text.find(line + "\n") != std::string::npos; }

TEST(StartRun, HeadlessBootRunsTheGuestUntilTheFrameLimit) {
    TempDir dir;
    install_game_folder(dir.path());
    const Tamarind::test::GameRun r =
        Tamarind::test::run_game_program(dir.path(), {"--headless", "--disc", forever_disc().string(),
                                                      "--exit-at-frame", "90"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const uint32_t entry = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).program.entry;
    char line[80];
    std::snprintf(line, sizeof line, "tamarind runtime: executing from PC=0x%08X", entry);
    EXPECT_TRUE(has_line(r.out, line)) << r.out;
    EXPECT_TRUE(has_line(r.out, "tamarind: headless frontend enabled")) << r.out;
    // The guest's console output.
    const std::string guest = r.out + r.err;
    EXPECT_NE(guest.find("hello from the guest"), std::string::npos) << guest;
    EXPECT_NE(guest.find("gpu: 1"), std::string::npos) << guest;
    EXPECT_NE(guest.find("pad: "), std::string::npos) << guest;
    EXPECT_NE(r.out.find("tamarind runtime: execution completed, PC=0x"), std::string::npos) << r.out;
    const std::string trace = read_file(dir / "psx_cps_exit_trace.json");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.rfind("{\n  \"final_pc\": \"0x", 0), 0u) << trace;
    EXPECT_NE(trace.find("\"stack\": [\n    {\"addr\":\"0x"), std::string::npos);
    EXPECT_NE(r.report.find("\"exit_origin\": \"capture-complete\""), std::string::npos) << r.report;
    EXPECT_NE(r.report.find("\"start_refused\": null"), std::string::npos) << r.report;
}

// A capture whose WAV cannot be finished when the run ends (its name is a
// folder's, so the written file cannot be moved there) did not succeed,
// though every frame up to the limit ran: the run ends with status 2 and
// says why.
TEST(StartRun, ACaptureWhoseWavCannotBeFinishedEndsWithStatusTwo) {
    TempDir dir;
    install_game_folder(dir.path());
    fs::create_directories(dir / "sound.wav");
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--headless", "--disc", forever_disc().string(), "--capture-wav", (dir / "sound.wav").string(),
                     "--exit-at-frame", "5"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(has_line(r.err, "tamarind capture: WAV finalization failed")) << r.err;
    EXPECT_NE(r.out.find("tamarind capture: done frames_written=0"), std::string::npos) << r.out;
    EXPECT_NE(r.report.find("\"exit_origin\": \"capture-output-failed\""), std::string::npos) << r.report;
    EXPECT_TRUE(fs::is_directory(dir / "sound.wav"));
}

// A state staged with --load-state is the guest's starting point, so a
// replay (named on the command line or in the environment), which starts
// from its own state, cannot go with it; neither can a state that cannot be
// staged. Each ends the run with status 2 before the guest runs.
TEST(StartRun, AStagedStateGoesWithoutAReplayAndMustStage) {
    TempDir dir;
    install_game_folder(dir.path());
    write_file(dir / "state.pst", "not a state");
    write_file(dir / "run.psxrpl", "not a replay");
    const std::string state = (dir / "state.pst").string();
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string line;
    } cases[] = {
        {"replay on the command line", {"--replay", "run.psxrpl"}, {},
         "tamarind capture: the replay supplies its own initial state"},
        {"replay in the environment", {}, {"PSX_REPLAY_FILE=run.psxrpl"},
         "tamarind capture: the replay supplies its own initial state"},
        {"state that does not stage", {}, {}, "tamarind capture: cannot stage --load-state '" + state + "'"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless", "--disc", forever_disc().string(), "--load-state", state,
                                         "--exit-at-frame", "30"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(dir.path(), args, c.env);
        EXPECT_EQ(r.status, 2) << c.name << "\n" << r.out << r.err;
        EXPECT_TRUE(has_line(r.err, c.line)) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out.find("tamarind runtime: executing from PC="), std::string::npos) << c.name;
    }
}

// A match's peers must run the same guest cycle scale and batch profile:
// the start says so before the match is set up (this build has no netplay
// session, which then refuses the match).
TEST(StartRun, AMatchNamesTheGuestCycleScaleEveryPeerNeeds) {
    const struct {
        const char* name;
        std::string toml;
        std::vector<std::string> env;
        const char* line;  // null: none of it
    } cases[] = {
        {"unscaled", "", {}, nullptr},
        {"scaled", "[timing]\nguest_cycle_scale = 2\n", {},
         "tamarind: netplay requires guest_cycle_scale 2, batch profile 0 on every peer"},
        {"scaled and batched", "[timing]\nguest_cycle_scale = 3\n", {"PSX_GCS_BATCH=1"},
         "tamarind: netplay requires guest_cycle_scale 3, batch profile 1 on every peer"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path(), c.toml);
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
            dir.path(), {"--headless", "--netplay", "--disc", forever_disc().string(), "--exit-at-frame", "30"},
            c.env);
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out << r.err;
        if (c.line) {
            EXPECT_TRUE(has_line(r.out, c.line)) << c.name << "\n" << r.out << r.err;
        } else {
            EXPECT_EQ(r.out.find("netplay requires guest_cycle_scale"), std::string::npos) << c.name << "\n" << r.out;
        }
    }
}

}  // namespace

namespace {

// The pixel at the centre of a written frame.
void centre_pixel(const fs::path& png, uint8_t rgb[3]) {
    const std::string bytes = read_file(png);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(image_decode_rgba(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rgba, w, h)) << png;
    const size_t at = (size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4;
    for (int i = 0; i < 3; ++i) rgb[i] = rgba[at + size_t(i)];
}

// The test program fills the display red, then from its 64th frame on green.
TEST(StartRun, WindowShowsWhatTheGuestDrew) {
    const std::vector<std::string> env = Tamarind::test::x_display_env();
    if (env.empty()) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    TempDir dir;
    install_game_folder(dir.path());
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(),
        {"--disc", forever_disc().string(), "--capture-out", "frames", "--capture-from", "30", "--capture-to", "130",
         "--capture-every", "100"},
        env);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("tamarind: window: requested fullscreen=0"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("headless frontend"), std::string::npos);
    EXPECT_NE(r.out.find("tamarind capture: done frames_written=2 "), std::string::npos) << r.out;
    uint8_t early[3] = {}, late[3] = {};
    centre_pixel(dir / "frames/frame_000030.png", early);
    centre_pixel(dir / "frames/frame_000130.png", late);
    EXPECT_GT(early[0], 200);
    EXPECT_LT(early[1], 50);
    EXPECT_LT(late[0], 50);
    EXPECT_GT(late[1], 200);
    EXPECT_FALSE(read_file(dir / "psx_cps_exit_trace.json").empty());
}

}  // namespace

namespace {

// With the OpenGL renderer the start-up sets dynamic resolution up on the
// context it made, so a player (or the environment) asking for it gets it
// from the first frame, not only after a change in the menu.
TEST(StartRun, TheOpenGlWindowStartsDynamicResolution) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    TempDir dir;
    install_game_folder(dir.path());
    std::vector<std::string> env{"SDL_VIDEODRIVER=x11", std::string("DISPLAY=") + display, "PSX_DYNRES=1",
                                 "PSX_INTERNAL_RESOLUTION=720p"};
    if (const char* xauth = std::getenv("XAUTHORITY"); xauth && *xauth) env.push_back(std::string("XAUTHORITY=") + xauth);
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(), {"--disc", forever_disc().string(), "--renderer", "opengl", "--exit-at-frame", "20"}, env);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Whether it can then step depends on the scale the context got ("on"
    // with a range, or "off" when the scale is fixed); either way it was set up.
    EXPECT_NE(r.out.find("\ntamarind: dynamic resolution "), std::string::npos) << r.out;
}

}  // namespace

// The settings text a replay records and applies on playback: every setting
// that changes how the game runs, in its fixed order, and the report of what
// a replay names that this run does not have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame/frame_turbo.h"
#include "host/input/host_input.h"
#include "host/replay/replay_host.h"
#include "host/video/video_settings.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/sio/memcard.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"
#include "state/savestate_slots.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstring>

namespace {

// The CD-ROM speeds and the turbo-load values, put back after each test.
class ReplaySettings : public testing::Test {
protected:
    void SetUp() override {
        speed_ = cdrom_get_speed();
        game_speed_ = cdrom_get_game_speed();
        rate_ = cdrom_get_instant_rate();
        turbo_ = g_turbo_loads_enabled;
        wall_ = g_turbo_load_wall_multiplier;
    }
    void TearDown() override {
        cdrom_set_speed(speed_);
        cdrom_set_game_speed(game_speed_);
        cdrom_set_instant_rate(rate_);
        g_turbo_loads_enabled = turbo_;
        g_turbo_load_wall_multiplier = wall_;
    }
    int speed_ = 0, game_speed_ = 0, rate_ = 0, turbo_ = 0, wall_ = 0;
};

std::vector<std::string> names_of(const std::string& text) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        names.push_back(line.substr(0, line.find('=')));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return names;
}

TEST_F(ReplaySettings, TheTextCarriesEverySettingInItsOrder) {
    cdrom_set_speed(4);
    cdrom_set_instant_rate(12);
    g_turbo_loads_enabled = 1;
    g_turbo_load_wall_multiplier = 3;
    cdrom_set_game_speed(2);
    char buf[1024];
    replay_host_settings_capture(buf, sizeof buf);
    const std::string text(buf);
    EXPECT_EQ(names_of(text),
              (std::vector<std::string>{"cd_speed", "cd_instant_rate", "turbo_loads", "turbo_load_wall", "p1_connected",
                                        "p1_config_capable", "mods", "cd_game_speed", "auto_skip_fmv", "idle_skip",
                                        "p1_analog", "p2_connected", "p2_config_capable", "p2_analog"}))
        << text;
    for (const char* line : {"cd_speed=4\n", "cd_instant_rate=12\n", "turbo_loads=1\n", "turbo_load_wall=3\n",
                             "cd_game_speed=2\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
}

TEST_F(ReplaySettings, PlaybackAppliesTheSpeedsAndReportsWhatItDoesNotKnow) {
    cdrom_set_instant_rate(12);
    char mismatch[256];
    replay_settings_apply_text(
        "cd_speed=2\ncd_instant_rate=0\nturbo_loads=5\nturbo_load_wall=4\ncd_game_speed=0\nfoo=1\n", mismatch,
        sizeof mismatch);
    EXPECT_EQ(cdrom_get_speed(), 2);
    EXPECT_EQ(cdrom_get_instant_rate(), 12) << "a rate of 0 leaves the rate as it is";
    EXPECT_EQ(g_turbo_loads_enabled, 1);
    EXPECT_EQ(g_turbo_load_wall_multiplier, 4);
    EXPECT_EQ(cdrom_get_game_speed(), 0);
    EXPECT_STREQ(mismatch, "foo");
    replay_settings_apply_text("cd_instant_rate=30\nturbo_loads=0\n", mismatch, sizeof mismatch);
    EXPECT_EQ(cdrom_get_instant_rate(), 30);
    EXPECT_EQ(g_turbo_loads_enabled, 0);
    EXPECT_STREQ(mismatch, "");
}

}  // namespace

namespace {

// A replay that ends well still ends in failure when its capture output
// could not be written: the exit status tells the tool that started it.
TEST(ReplayExit, AFailedCaptureOutputTurnsASuccessfulExitIntoAFailure) {
    struct Case {
        bool capture_fails;
        int status;
        int expected;
    };
    for (const Case c : {Case{false, 0, 0}, Case{true, 0, 2}, Case{true, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << "fails " << c.capture_fails << " status " << c.status);
        const auto run = [&c] {
            psx_capture_reset_for_test();
            if (c.capture_fails) {
                std::string opt = "--capture-wav", path = "/nonexistent-folder/sound.wav";
                char* argv[] = {opt.data(), opt.data(), path.data()};
                int index = 1;
                psx_capture_parse_arg(3, argv, &index);
                psx_capture_begin();
            }
            replay_exit(c.status, "replay-complete");
        };
        EXPECT_EXIT(run(),
            testing::ExitedWithCode(c.expected), "");
    }
}

}  // namespace

namespace {

// A new recording's name: the serial with every other character made "_",
// "-boot-" and the time; a name the buffer cannot hold whole is not given at
// all, since a cut one would name a file in another folder.
TEST(ReplayBootPath, TheSerialNamesTheFileAndACutNameIsNoName) {
    Tamarind::test::TempDir dir;
    savestate_slots_reset_for_test();
    savestate_configure(dir.path().c_str(), 0x1234u, 0x80012ABCu, "scph1001", 0);
    replay_host_set_run_identity("SLUS-99999", nullptr, 0);
    char path[4096];
    replay_host_boot_path(path, sizeof path);
    const std::string prefix = (dir.path() / "replays" / "SLUS_99999-boot-").string();
    EXPECT_EQ(std::string(path).rfind(prefix, 0), 0u) << path;
    EXPECT_NE(std::string(path).find(".psxrpl"), std::string::npos) << path;
    char small[24];
    std::memset(small, 'x', sizeof small);
    replay_host_boot_path(small, sizeof small);
    EXPECT_STREQ(small, "") << "never a cut name";
    replay_host_set_run_identity(nullptr, nullptr, 0);
    savestate_slots_reset_for_test();
}

}  // namespace

namespace {

// A replay keeps the cards it was recorded with: card 1 at offset 0, card 2
// at 128 KiB, each flagged when it was exported. Asked for no buffer, the
// capture exports nothing (and writes through no pointer made from it).
TEST(ReplayCards, CaptureExportsEachLoadedCardAndNothingWithoutABuffer) {
    memcard_reset_all();
    Tamarind::test::TempDir dir;
    memcard_init(dir.path().c_str());
    std::vector<uint8_t> one(MEMCARD_IMAGE_BYTES, 0x11), two(MEMCARD_IMAGE_BYTES, 0x22);
    ASSERT_EQ(memcard_import_raw(0, one.data()), 0);
    ASSERT_EQ(memcard_import_raw(1, two.data()), 0);
    std::vector<uint8_t> images(2 * MEMCARD_IMAGE_BYTES, 0);
    ReplayCardRecord record{7};
    EXPECT_EQ(replay_host_cards_capture(images.data(), &record), 1);
    EXPECT_EQ(record.flags, 3u);
    EXPECT_TRUE(std::equal(one.begin(), one.end(), images.begin()));
    EXPECT_TRUE(std::equal(two.begin(), two.end(), images.begin() + 0x20000));

    record.flags = 7;
    EXPECT_EQ(replay_host_cards_capture(nullptr, &record), 1);
    EXPECT_EQ(record.flags, 0u);

    memcard_reset_all();
    record.flags = 7;
    EXPECT_EQ(replay_host_cards_capture(images.data(), &record), 1);
    EXPECT_EQ(record.flags, 0u) << "no card loaded, none exported";
}

}  // namespace

namespace {

// The product text names the renderer that draws the run: a run whose
// settings ask for OpenGL but which draws in software (headless, or without
// an OpenGL context) is a software-rendered run; one drawing in OpenGL
// names OpenGL, whatever the settings ask.
TEST(ReplayProduct, NamesTheRendererThatDrawsTheRun) {
    const int asked = g_video_renderer, drawing = gr_backend();
    const struct {
        int asked, backend;
        const char* line;
    } cases[] = {
        {1, 0, "\nrenderer=software\nplatform="},
        {0, 0, "\nrenderer=software\nplatform="},
        {0, 1, "\nrenderer=opengl\nplatform="},
        {1, 1, "\nrenderer=opengl\nplatform="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.asked) + " asked, " + std::to_string(c.backend) + " drawing");
        g_video_renderer = c.asked;
        gr_set_backend(c.backend);
        char product[512];
        replay_host_product(product, sizeof product);
        const std::string text = product;
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_EQ(text.find("renderer=", text.find("renderer=") + 1), std::string::npos) << "one renderer line";
    }
    g_video_renderer = asked;
    gr_set_backend(drawing);
}

}  // namespace

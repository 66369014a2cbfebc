// The game window end to end: guest code draws a frame through the GPU ports,
// the emulated vertical blanks run host frames, and the program's own
// screenshot path writes what the window shows, which must match the expected
// image. Runs on a real X server (Xvfb) and on SDL's offscreen driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/audio/host_volume.h"
#include "host/frame/frame_fixture.h"
#include "debug/host_frame_reports.h"
#include "host/frame/host_frame.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_hotkeys.h"
#include "host/input/host_input.h"
#include "host/menus/savestate_menu.h"
#include "runtime/core/switches.h"
#include "host/video/game_window_fixture.h"
#include "host/video/host_osd.h"
#include "host/video/image_files.h"
#include "host/video/sw_present.h"
#include "host/video/video_frontend.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "host/video/window.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/core/video_timing.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/interp/fntrace.h"
#include "runtime/mdec/mdec.h"
#include "support/guest_gpu.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace fs = std::filesystem;

namespace {

void guest_draws_frame() { Tamarind::test::guest_draw_first_frame(); }
void gp1(uint32_t word) { Tamarind::test::guest_gp1(word); }

fs::path expected_path(const std::string& name) {
    return fs::path(TAMARIND_SOURCE_DIR) / "tests/host/video/expected" / (name + ".png");
}

std::vector<uint8_t> read_bytes(const fs::path& p) {
    const std::string s = Tamarind::test::read_file(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Compares a written screenshot with the expected image pixel for pixel
// (TAMARIND_UPDATE_EXPECTED set: the screenshot becomes the expected image).
void expect_screenshot(const fs::path& shot, const std::string& name) {
    ASSERT_TRUE(fs::exists(shot)) << shot;
    const std::vector<uint8_t> bytes = read_bytes(shot);
    std::vector<uint8_t> actual;
    int w = 0, h = 0;
    ASSERT_TRUE(image_decode_rgba(bytes.data(), bytes.size(), actual, w, h)) << shot;
    if (std::getenv("TAMARIND_UPDATE_EXPECTED")) {
        fs::create_directories(expected_path(name).parent_path());
        fs::copy_file(shot, expected_path(name), fs::copy_options::overwrite_existing);
        return;
    }
    const std::vector<uint8_t> want_bytes = read_bytes(expected_path(name));
    std::vector<uint8_t> want;
    int ew = 0, eh = 0;
    ASSERT_TRUE(image_decode_rgba(want_bytes.data(), want_bytes.size(), want, ew, eh)) << expected_path(name);
    ASSERT_EQ(w, ew);
    ASSERT_EQ(h, eh);
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] != actual[i] && differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << name << ": first difference at pixel (" << (first / 4) % static_cast<size_t>(w) << ", "
                             << (first / 4) / static_cast<size_t>(w) << ")";
}

class GameWindow : public Tamarind::test::GameWindowFixture, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        const char* driver = GetParam();
        if (std::string(driver) == "x11" && !std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        open_window(driver);
    }
    // The window's title after 75 frames with the FPS readout on (and, when
    // asked, a restart of the measure and 75 more); the host clock must be
    // simulated by the caller.
    static std::string fps_readout_title(bool restart) {
        psx_switch_set(PSX_SW_FPS_TELEMETRY, "1");
        host_hotkeys_reset();
        guest_draws_frame();
        testing::internal::CaptureStderr();
        run_frames(75);
        if (restart) {
            host_frame_restart_pacing();
            run_frames(75);
        }
        testing::internal::GetCapturedStderr();
        psx_switch_set(PSX_SW_FPS_TELEMETRY, nullptr);
        const std::string title = SDL_GetWindowTitle(sdl_window);
        host_hotkeys_reset();
        return title;
    }
    // Files a screenshot, runs frames until it is written, and compares it.
    void screenshot_matches(const std::string& name) {
        const unsigned before = present_shot_seq();
        ASSERT_EQ(present_shot_request((name + ".png").c_str()), 1);
        run_frames(2);
        ASSERT_NE(present_shot_seq(), before) << "no present took the request";
        EXPECT_EQ(present_shot_ok(), 1);
        expect_screenshot(dir_ / (name + ".png"), name);
    }
    // Opens the window again on a 16:9 logical area of 853 x 480.
    void reopen_wide() {
        g_video_aspect_num = 16;
        g_video_aspect_den = 9;
        reopen(853, 480, false);
    }

};

TEST_P(GameWindow, GuestFrameReachesTheWindowAndTheScreenshot) {
    EXPECT_NE(opened_output_.find("tamarind: window: requested fullscreen=0"), std::string::npos) << opened_output_;
    EXPECT_STREQ(SDL_GetWindowTitle(sdl_window), "Ruckus Zovirarodu");
    guest_draws_frame();
    const uint64_t presented = host_frame_presented_count();
    screenshot_matches("window_frame");
    EXPECT_GE(host_frame_presented_count(), presented + 2);
    EXPECT_GE(s_frame_count, 2u);

    // The window shows the GPU's own scan-out of that frame (its expected
    // image beside the GPU tests), doubled to the 640 x 480 window.
    const std::vector<uint8_t> scan_bytes =
        read_bytes(fs::path(TAMARIND_SOURCE_DIR) / "tests/runtime/gpu/expected/first_frame.png");
    std::vector<uint8_t> scan, shot;
    int sw = 0, sh = 0, w = 0, h = 0;
    ASSERT_TRUE(image_decode_rgba(scan_bytes.data(), scan_bytes.size(), scan, sw, sh));
    const std::vector<uint8_t> shot_bytes = read_bytes(dir_ / "window_frame.png");
    ASSERT_TRUE(image_decode_rgba(shot_bytes.data(), shot_bytes.size(), shot, w, h));
    ASSERT_EQ(w, 2 * sw);
    ASSERT_EQ(h, 2 * sh);
    size_t differing = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                differing += shot[(static_cast<size_t>(y) * w + x) * 4 + c] !=
                             scan[(static_cast<size_t>(y / 2) * sw + x / 2) * 4 + c];
            }
        }
    }
    EXPECT_EQ(differing, 0u);
}

TEST_P(GameWindow, NoticeAndVolumeBarAppearOverThePicture) {
    guest_draws_frame();
    host_osd_push("Hello from the host: the notice is shown over the game", 60000);
    host_volume_set(60);
    EXPECT_EQ(host_volume_adjust(-10), 50);
    screenshot_matches("window_osd");
}

TEST_P(GameWindow, RenderAndPresentThreadModesShowTheSamePicture) {
    guest_draws_frame();
    g_render_thread = 1;
    g_present_thread = 1;
    testing::internal::CaptureStdout();
    screenshot_matches("window_frame");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("tamarind: render thread requested but not started"), std::string::npos) << out;
}

TEST_P(GameWindow, DisabledDisplayShowsOneBlackFrame) {
    guest_draws_frame();
    gp1(0x03000001u);  // display off
    screenshot_matches("window_black");
    // Nothing more is presented while it stays off, though every frame is
    // noted in the present ring as blank ...
    const unsigned seq = present_shot_seq();
    const uint64_t ring = present_ring_total();
    ASSERT_EQ(present_shot_request("again.png"), 1);
    run_frames(2);
    EXPECT_EQ(present_shot_seq(), seq);
    EXPECT_EQ(present_ring_total(), ring + 2);
    PresentRingEntry last{};
    ASSERT_TRUE(present_ring_get(present_ring_total() - 1, &last));
    EXPECT_EQ(last.kind, 0);
    // ... until a state load forces one more blank frame.
    host_frame_force_present_after_load();
    run_frames(1);
    EXPECT_EQ(present_shot_seq(), seq + 1);
    expect_screenshot(dir_ / "again.png", "window_black");
}

// A snapshot-ring restore in the middle of a streamed movie (an XA-mode read
// under way) forces one present even though the display shows nothing new;
// a restore with no stream pending forces none.
TEST_P(GameWindow, ASnapshotRestoreDuringAMovieStreamForcesOnePresent) {
    guest_draws_frame();
    gp1(0x03000001u);  // display off: frames stop being presented
    run_frames(2);
    unsigned seq = present_shot_seq();
    ASSERT_EQ(present_shot_request("idle.png"), 1);
    psx_frontend_on_rb_snap_loaded();
    run_frames(1);
    EXPECT_EQ(present_shot_seq(), seq) << "no stream pending: nothing forced";

    g_cd.reading = 1;
    g_cd.mode_reg = CD_MODE_XA;
    ASSERT_NE(cdrom_fmv_stream_pending(), 0);
    psx_frontend_on_rb_snap_loaded();
    g_cd.reading = 0;
    g_cd.mode_reg = 0;
    run_frames(1);
    EXPECT_EQ(present_shot_seq(), seq + 1);
}

// A mod's adaptive aspect follows the window's shape frame by frame: 4:3
// while the window is no wider, its own ratio above that, and the mod's
// limit once the window is wider still; the logical area follows.
TEST_P(GameWindow, AnAdaptiveAspectFollowsTheWindowUpToItsLimit) {
    testing::internal::CaptureStdout();
    const int taken = psx_mod_set_adaptive_display_aspect(21, 9);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(taken, 1);
    struct Case {
        int w, h, num, den;
    };
    const Case cases[] = {{960, 540, 16, 9}, {1280, 540, 21, 9}, {800, 480, 5, 3}, {640, 480, 4, 3}};
    for (const Case& c : cases) {
        SDL_SetWindowSize(sdl_window, c.w, c.h);
        ASSERT_TRUE(Tamarind::test::wait_until([&] {
            SDL_PumpEvents();
            int w = 0, h = 0;
            SDL_GetWindowSize(sdl_window, &w, &h);
            return w == c.w && h == c.h;
        })) << c.w << "x" << c.h;
        run_frames(1);
        EXPECT_EQ(g_video_aspect_num, c.num) << c.w << "x" << c.h;
        EXPECT_EQ(g_video_aspect_den, c.den) << c.w << "x" << c.h;
        EXPECT_EQ(g_logical_w, c.num * 480 / c.den) << c.w << "x" << c.h;
    }
    // A fixed aspect ends the adaptive view: the window's shape no longer counts.
    testing::internal::CaptureStdout();
    psx_mod_set_fixed_display_aspect(16, 9);
    testing::internal::GetCapturedStdout();
    SDL_SetWindowSize(sdl_window, 1280, 540);
    run_frames(2);
    EXPECT_EQ(g_video_aspect_num, 16);
    EXPECT_EQ(g_video_aspect_den, 9);
}

// The FPS readout puts the game's rate and the window's own presents into the
// title; the host clock is simulated, so a second passes in a few frames of
// real time.
TEST_P(GameWindow, TheFpsReadoutTitleCarriesThePresentCadence) {
    Tamarind::test::SimHostClock clock;
    const std::string title = fps_readout_title(false);
    double game = 0, speed = 0, presents = 0;
    unsigned hitches = 0, max_ms = 0;
    ASSERT_EQ(std::sscanf(title.c_str(), "Ruckus Zovirarodu  [Game %lf fps %lfx] [Present %lf fps, %u hitch, max %u ms]",
                          &game, &speed, &presents, &hitches, &max_ms),
              5)
        << title;
    EXPECT_NEAR(game, 59.94, 1.5) << title;
    EXPECT_GT(presents, 0) << title;
}

// A load or a new session restarts the measure but keeps the window's own
// title as the base: the readout is added to it once, not once per restart.
TEST_P(GameWindow, ARestartedFpsReadoutDecoratesTheTitleOnce) {
    Tamarind::test::SimHostClock clock;
    const std::string title = fps_readout_title(true);
    ASSERT_EQ(title.rfind("Ruckus Zovirarodu  [Game ", 0), 0u) << title;
    EXPECT_EQ(title.find("[Game ", 1), title.rfind("[Game ")) << title;
    EXPECT_EQ(title.find("[Present "), title.rfind("[Present ")) << title;
}

// Native wide on the software presenter: the window shows the widened
// picture, so what the game drew past the 4:3 edges fills the window's sides.
TEST_P(GameWindow, ANativeWidePictureShowsWhatLiesPastTheSides) {
    reopen_wide();
    if (HasFatalFailure()) return;
    fntrace_restore_game_started(1);
    Tamarind::test::guest_set_display(0x01, 0);  // 320 x 240 at the top left
    Tamarind::test::guest_gp0({0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u});
    Tamarind::test::guest_gp0({0x0200FF00u, 0, (240u << 16) | 320u});  // the 4:3 picture green
    gpu_ws_set_full_2d(1);
    refresh_widescreen_projection();
    ws_fb_n = 1;
    ws_fb_base[0] = 0;
    ws_nw_sync_target();
    ASSERT_EQ(ws_nw_extra(), 106) << "53 columns revealed on each side";
    sw_draw_flat_triangle(-53, 0, -1, 0, -53, 239, 0x001F);  // the left band red
    sw_draw_flat_triangle(-1, 0, -1, 239, -53, 239, 0x001F);
    const unsigned before = present_shot_seq();
    ASSERT_EQ(present_shot_request("native_wide.png"), 1);
    run_frames(1);
    const uint64_t ring = present_ring_total();
    PresentRingEntry last{};
    const bool noted = ring > 0 && present_ring_get(ring - 1, &last);
    gpu_ws_set_full_2d(0);
    gpu_ws_configure(4, 3, 0, 0, 0);
    fntrace_restore_game_started(0);
    ASSERT_NE(present_shot_seq(), before);
    ASSERT_TRUE(noted);
    EXPECT_EQ(last.kind, 2) << "presented wide";
    EXPECT_EQ(last.fallback, 0);
    const std::vector<uint8_t> bytes = read_bytes(dir_ / "native_wide.png");
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(image_decode_rgba(bytes.data(), bytes.size(), px, w, h));
    ASSERT_EQ(w, 853);
    auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4]; };
    const uint8_t* left = at(20, 240);
    EXPECT_GT(left[0], 200) << "red at the left edge";
    EXPECT_LT(left[1], 60);
}

// A native 4:3 picture of 224 lines in a 16:9 logical area at scale 1: a
// 640 x 448 picture, centred across and 16 lines from the top.
TEST_P(GameWindow, NativePictureIsCentredInAWideArea) {
    reopen_wide();
    if (HasFatalFailure()) return;
    EXPECT_EQ(g_logical_w, 853);
    Tamarind::test::guest_set_display(0x01, 0);
    gp1(0x07000000u | 16u | (240u << 10));  // 224 lines
    Tamarind::test::guest_gp0({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u});
    Tamarind::test::guest_gp0({0x02FFFFFFu, 0, (224u << 16) | 320u});
    const unsigned before = present_shot_seq();
    ASSERT_EQ(present_shot_request("wide.png"), 1);
    run_frames(2);
    ASSERT_NE(present_shot_seq(), before);
    const std::vector<uint8_t> bytes = read_bytes(dir_ / "wide.png");
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(image_decode_rgba(bytes.data(), bytes.size(), px, w, h));
    ASSERT_EQ(w, 853);
    ASSERT_EQ(h, 480);
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (px[(static_cast<size_t>(y) * w + x) * 4] < 128) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_EQ(left, (853 - 640) / 2);
    EXPECT_EQ(right - left + 1, 640);
    EXPECT_EQ(top, 16);
    EXPECT_EQ(bottom - top + 1, 448);
}

// Window modes on a real X server: windowed, borderless, exclusive and back
// to the windowed placement.
using GameWindowModes = GameWindow;

TEST_P(GameWindowModes, SwitchesAndRestoresThePlacement) {
    SDL_SetWindowPosition(sdl_window, 100, 80);
    SDL_SetWindowSize(sdl_window, 640, 480);
    SDL_PumpEvents();
    SDL_Delay(50);
    SDL_PumpEvents();
    int x0 = 0, y0 = 0, w0 = 0, h0 = 0;
    SDL_GetWindowPosition(sdl_window, &x0, &y0);
    SDL_GetWindowSize(sdl_window, &w0, &h0);
    ASSERT_EQ(w0, 640);
    const bool cursor_visible = SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;

    EXPECT_EQ(psx_window_fullscreen_set(sdl_window, 0), 0) << "the mode in force";
    EXPECT_EQ(psx_window_fullscreen_set(sdl_window, 3), -1);
    EXPECT_EQ(psx_window_fullscreen_set(nullptr, 1), -1);
    EXPECT_EQ(psx_window_fullscreen_mode(), 0);

    ASSERT_EQ(psx_window_fullscreen_set(sdl_window, 1), 0) << SDL_GetError();
    EXPECT_EQ(psx_window_fullscreen_mode(), 1);
    SDL_Rect bounds{};
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(sdl_window), &bounds), 0);
    int w = 0, h = 0, x = -1, y = -1;
    SDL_GetWindowSize(sdl_window, &w, &h);
    SDL_GetWindowPosition(sdl_window, &x, &y);
    EXPECT_EQ(w, bounds.w);
    EXPECT_EQ(h, bounds.h + 1) << "one line taller than the display";
    EXPECT_EQ(x, bounds.x);
    EXPECT_EQ(y, bounds.y);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_BORDERLESS);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    ASSERT_EQ(psx_window_fullscreen_set(sdl_window, 2), 0) << SDL_GetError();
    EXPECT_EQ(psx_window_fullscreen_mode(), 2);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_FULLSCREEN);
    const PsxWindowFullscreen& saved = psx_window_fullscreen_state();
    EXPECT_EQ(saved.saved_w, 640) << "the placement from before the first switch";
    EXPECT_EQ(saved.was_bordered, 1);

    // The picture still reaches the window in exclusive fullscreen.
    guest_draws_frame();
    const unsigned before = present_shot_seq();
    ASSERT_EQ(present_shot_request("fullscreen.png"), 1);
    run_frames(2);
    EXPECT_NE(present_shot_seq(), before);
    EXPECT_EQ(present_shot_ok(), 1);

    ASSERT_EQ(psx_window_fullscreen_set(sdl_window, 0), 0) << SDL_GetError();
    EXPECT_EQ(psx_window_fullscreen_mode(), 0);
    SDL_PumpEvents();
    const Uint32 flags = SDL_GetWindowFlags(sdl_window);
    EXPECT_FALSE(flags & SDL_WINDOW_FULLSCREEN);
    EXPECT_FALSE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
    SDL_GetWindowSize(sdl_window, &w, &h);
    SDL_GetWindowPosition(sdl_window, &x, &y);
    EXPECT_EQ(w, w0);
    EXPECT_EQ(h, h0);
    EXPECT_EQ(x, x0);
    EXPECT_EQ(y, y0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE, cursor_visible);
}

INSTANTIATE_TEST_SUITE_P(Xvfb, GameWindowModes, testing::Values("x11"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Drivers, GameWindow, testing::Values("x11", "offscreen"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace

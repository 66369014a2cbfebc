// The software presenter's resources and the screenshot requests: which
// names are accepted, how a request is taken and reported, what the written
// file holds, and how texture and pixel buffer grow.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "debug/video_telemetry.h"
#include "support/scoped_env.h"
#include "host/frame/present_cadence.h"
#include "host/startup/start_flags.h"
#include "host/video/image_files.h"
#include "host/video/sdl_shim.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/window.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/present/png_writer.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class Screenshots : public testing::Test {
protected:
    void SetUp() override {
        sw_present_reset();
        present_cadence_reset();
        g_headless = 0;
        present_shot_set_folder(dir_.path());
    }
    void TearDown() override {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (target_) SDL_FreeSurface(target_);
        sw_present_reset();
        present_cadence_reset();
    }
    // A 64 x 48 software target: left half red, right half blue.
    SDL_Renderer* make_target() {
        target_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = SDL_CreateSoftwareRenderer(target_);
        SDL_SetRenderDrawColor(renderer_, 255, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const SDL_Rect right{32, 0, 32, 48};
        SDL_SetRenderDrawColor(renderer_, 0, 0, 255, 255);
        SDL_RenderFillRect(renderer_, &right);
        return renderer_;
    }
    Tamarind::test::TempDir dir_;
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

TEST_F(Screenshots, NamesAreBareFileNamesInTheScreenshotsFolder) {
    for (const char* bad : {"", "../x.png", "sub/x.png", "/tmp/x.png", ".hidden.png", "..", "a b.png", "c:x.png",
                            "x\\y.png"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(present_shot_request(bad), 0);
        EXPECT_NE(present_shot_name_error(bad), nullptr);
    }
    EXPECT_EQ(present_shot_request(nullptr), 0);
    EXPECT_EQ(present_shot_request("shot-1_a.png"), 1);
    g_headless = 1;
    EXPECT_EQ(present_shot_request("x.png"), 0) << "headless runs present nothing";
    g_headless = 0;
    g_vk_active = 1;
    EXPECT_EQ(present_shot_request("x.png"), 0);
    g_vk_active = 0;
}

TEST_F(Screenshots, LongNamesAreCutOrRefused) {
    const std::string name(512, 'a');
    EXPECT_EQ(psx_video_telemetry_capture(name.c_str()), 0);
    EXPECT_EQ(psx_video_telemetry_capture(""), 0);
    EXPECT_EQ(present_shot_request(name.c_str()), 1);
    char taken[1024] = {};
    ASSERT_EQ(present_shot_take(taken, sizeof taken), 1);
    EXPECT_EQ(std::string(taken), std::string(511, 'a'));
    EXPECT_EQ(present_shot_take(taken, sizeof taken), 0) << "taken once";
    EXPECT_EQ(present_shot_take(nullptr, 10), 0);
}

TEST_F(Screenshots, CaptureWritesThePresentedPictureAndCountsEachAttempt) {
    SDL_Renderer* r = make_target();
    const unsigned seq = present_shot_seq();
    EXPECT_EQ(software_present_capture(r), 0) << "nothing pending";
    EXPECT_EQ(present_shot_seq(), seq);

    ASSERT_EQ(present_shot_request("frame.png"), 1);
    ASSERT_EQ(present_shot_request("frame2.png"), 1) << "a new request replaces the pending one";
    EXPECT_EQ(software_present_capture(r), 1);
    EXPECT_EQ(present_shot_seq(), seq + 1);
    EXPECT_EQ(present_shot_ok(), 1);
    EXPECT_FALSE(fs::exists(dir_ / "frame.png"));
    const std::string bytes = Tamarind::test::read_file(dir_ / "frame2.png");
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(image_decode_rgba(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rgba, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[(47 * 64 + 63) * 4 + 2], 255);
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
        EXPECT_EQ(entry.path().extension(), ".png") << "no temporary file left: " << entry.path();
    }

    // A folder standing at the name: the attempt fails, still counted.
    fs::create_directories(dir_ / "taken.png");
    ASSERT_EQ(present_shot_request("taken.png"), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(software_present_capture(r), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the result flag reports it, nothing else";
    EXPECT_EQ(present_shot_seq(), seq + 2);
    EXPECT_EQ(present_shot_ok(), 0);
    EXPECT_TRUE(fs::is_directory(dir_ / "taken.png"));
}

// A screenshot is the plain PNG of stored blocks: for a 640 x 480 picture
// one IDAT whose zlib stream holds 15 stored blocks (14 of 65,535 bytes and
// one of 4,590, only the last marked final), and the file has the size that
// form gives.
TEST_F(Screenshots, AScreenshotIsWrittenInStoredBlocks) {
    std::vector<uint8_t> rgb(640 * 480 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 / 3);
    ASSERT_TRUE(present_shot_write_png("stored.png", rgb.data(), 640, 480));
    const std::string bytes = Tamarind::test::read_file(dir_ / "stored.png");
    ASSERT_EQ(bytes.size(), png_file_size(640, 480));
    const size_t stream = 8 + 25 + 8;  // signature, IHDR, IDAT's length and type
    EXPECT_EQ(bytes.substr(stream - 4, 4), "IDAT");
    EXPECT_EQ(static_cast<uint8_t>(bytes[stream]), 0x78);
    EXPECT_EQ(static_cast<uint8_t>(bytes[stream + 1]), 0x01);
    size_t at = stream + 2;
    std::vector<size_t> lengths;
    for (bool last = false; !last && at + 5 <= bytes.size();) {
        last = bytes[at] == 1;
        EXPECT_TRUE(bytes[at] == 0 || bytes[at] == 1);
        const size_t len = static_cast<uint8_t>(bytes[at + 1]) | static_cast<uint8_t>(bytes[at + 2]) << 8;
        lengths.push_back(len);
        at += 5 + len;
    }
    std::vector<size_t> expected(14, 65535);
    expected.push_back(4590);
    EXPECT_EQ(lengths, expected);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(image_decode_rgba(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rgba, w, h));
    EXPECT_EQ(rgba[4 * 1000 + 1], rgb[3 * 1000 + 1]);
}

// A capture run with the software backend takes its frames from the
// software window's picture; without it the capture would write nothing.
TEST_F(Screenshots, ACaptureRunTakesTheSoftwareWindowsPicture) {
    psx_capture_reset_for_test();
    const fs::path out = dir_.path() / "out";
    std::vector<std::string> text = {"game", "--capture-out", out.string(), "--capture-to", "0", "--capture-format", "ppm"};
    std::vector<char*> argv;
    for (std::string& t : text) argv.push_back(t.data());
    for (int index = 1; index < static_cast<int>(argv.size()); ++index) {
        ASSERT_EQ(psx_capture_parse_arg(static_cast<int>(argv.size()), argv.data(), &index), 1) << text[size_t(index)];
    }
    testing::internal::CaptureStdout();
    psx_capture_begin();
    (void)testing::internal::GetCapturedStdout();
    software_present_with_telemetry(make_target());
    int end = -1;
    for (int b = 0; b < 4 && end < 0; ++b) {
        if (psx_capture_vblank()) end = b;
    }
    testing::internal::CaptureStdout();
    psx_capture_finish();
    (void)testing::internal::GetCapturedStdout();
    psx_capture_reset_for_test();
    EXPECT_EQ(end, 1);
    const std::string bytes = Tamarind::test::read_file(out / "frame_000000.ppm");
    const std::string header = "P6\n64 48\n255\n";
    ASSERT_EQ(bytes.size(), header.size() + 64u * 48u * 3u);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_EQ(bytes.substr(header.size(), 3), std::string("\xFF\x00\x00", 3)) << "left half red";
    EXPECT_EQ(bytes.substr(header.size() + 63 * 3, 3), std::string("\x00\x00\xFF", 3)) << "right half blue";
}

// SDL 2's present gives no result: the software present is noted as a
// success, with the software path's composition.
TEST_F(Screenshots, TheSoftwarePresentIsNotedAsASuccess) {
    psx_video_telemetry_reset_for_test();
    software_present_with_telemetry(make_target());
    PsxVideoTelemetrySnapshot snap{};
    psx_video_telemetry_snapshot(&snap);
    psx_video_telemetry_reset_for_test();
    EXPECT_EQ(snap.presents, 1u);
    EXPECT_EQ(snap.errors, 0u);
    EXPECT_EQ(snap.status_available, 1u);
    EXPECT_EQ(snap.backend, 1u) << "the software path";
    EXPECT_EQ(snap.fields[2], 64u) << "output width";
    EXPECT_EQ(snap.fields[3], 48u) << "output height";
}

TEST_F(Screenshots, TextureAndPixelBufferOnlyGrow) {
    sdl_renderer = make_target();
    ASSERT_EQ(ensure_sdl_present_texture(640, 576), 0);
    SDL_Texture* first = sdl_texture;
    EXPECT_EQ(ensure_sdl_present_texture(320, 240), 0);
    EXPECT_EQ(sdl_texture, first) << "a smaller request keeps the texture";
    ASSERT_EQ(ensure_sdl_present_texture(800, 100), 0);
    EXPECT_EQ(sdl_texture_width, 800);
    EXPECT_EQ(sdl_texture_height, 576) << "wider but shorter: new width, old height";
    Uint32 format = 0;
    ASSERT_EQ(SDL_QueryTexture(sdl_texture, &format, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(format, static_cast<Uint32>(SDL_PIXELFORMAT_ABGR8888)) << "bytes R, G, B, A";
    uint32_t argb[5] = {0xFF102030u, 0x80405060u, 0x01020304u, 0xFFFFFFFFu, 0x00AA00BBu};
    sw_present_to_texture_order(argb, 5);
    EXPECT_EQ(argb[0], 0xFF302010u);
    EXPECT_EQ(argb[1], 0x80605040u);
    EXPECT_EQ(argb[2], 0x01040302u);
    EXPECT_EQ(argb[3], 0xFFFFFFFFu);
    EXPECT_EQ(argb[4], 0x00BB00AAu);
    sw_present_release_texture();
    sdl_renderer = nullptr;

    ASSERT_TRUE(ensure_sdl_pixel_buf_capacity(100));
    uint32_t* buf = sdl_pixel_buf;
    EXPECT_TRUE(ensure_sdl_pixel_buf_capacity(50));
    EXPECT_EQ(sdl_pixel_buf, buf);
    EXPECT_EQ(sdl_pixel_buf_capacity, 100u);
    EXPECT_EQ(ensure_sw_sdl_present(), -1) << "no game window";
}

TEST_F(Screenshots, DepthTwentyFourCutOverComesOutBlack) {
    GpuDisplayInfo info{};
    info.width = 8;
    info.height = info.frame_height = 2;
    info.depth24 = 1;
    std::vector<uint32_t> out(16, 0x12345678u);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 12; ++x) vram[y * 1024 + x] = 0x7FFF;
    }
    s_d24_cutover_blank = 2;
    for (int frame = 0; frame < 3; ++frame) {
        std::fill(out.begin(), out.end(), 0x12345678u);
        depth24_stage_scanout(&info, out.data(), 8);
        const bool black = std::all_of(out.begin(), out.end(), [](uint32_t p) { return p == 0xFF000000u; });
        EXPECT_EQ(black, frame < 2) << frame;
    }
    EXPECT_EQ(s_d24_cutover_blank, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 12; ++x) vram[y * 1024 + x] = 0;
    }
}

// The netplay software present on SDL's offscreen video driver, with a
// hidden window of 640 x 480 at 4:3 (whatever display aspect an earlier test
// of the process left); everything is put back after the test.
class NetplaySoftwarePresent : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        sw_present_reset();
        present_cadence_reset();
        video_settings_reset();
        sdl_window = SDL_CreateWindow("t", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(sdl_window, nullptr);
    }
    void TearDown() override {
        sw_present_release_texture();
        sw_present_release_renderer();
        if (sdl_window) SDL_DestroyWindow(sdl_window);
        sdl_window = nullptr;
        g_video_scale = 1;
        sw_present_reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    Tamarind::test::ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
};

// When the netplay software present's first renderer cannot be made, it
// tries once more (without vsync) before it gives up.
TEST_F(NetplaySoftwarePresent, TriesTheRendererOnceMore) {
    static int attempts;
    attempts = 0;
    Tamarind::sdl3::g_create_renderer_for_test = [](SDL_Window* w) -> SDL_Renderer* {
        return ++attempts == 1 ? nullptr : SDL_CreateRenderer(w, -1, 0);
    };
    s_netplay_sw_gpu_locked = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ensure_sw_sdl_present(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    Tamarind::sdl3::g_create_renderer_for_test = nullptr;
    EXPECT_EQ(attempts, 2);
    EXPECT_NE(sdl_renderer, nullptr);
    EXPECT_EQ(err.find("SDL_CreateRenderer failed"), std::string::npos) << err;
}

// The netplay software present makes its resources at native scale.
TEST_F(NetplaySoftwarePresent, WorksAtScaleOne) {
    s_netplay_sw_gpu_locked = 1;
    g_video_scale = 3;
    EXPECT_EQ(ensure_sw_sdl_present(), 0);
    EXPECT_EQ(sdl_texture_width, 640);
    EXPECT_EQ(sdl_texture_height, 576);
    EXPECT_EQ(sdl_pixel_buf_capacity, 368640u);
    EXPECT_EQ(g_logical_w, 640);
    EXPECT_EQ(ensure_sw_sdl_present(), 0) << "everything exists now";
}

}  // namespace

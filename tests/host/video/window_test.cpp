// Window services: the default size for an aspect, the icon search beside
// the program, dynamic resolution staying idle without the OpenGL renderer,
// and the debug server's window resize, which takes the context from the
// render thread.
#include <gtest/gtest.h>

#include <SDL.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/frame/host_time.h"
#include "host/startup/runtime_paths.h"
#include "host/video/dynres.h"
#include "host/video/image_files.h"
#include "host/video/window.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gl/render_thread.h"
#include "support/temp_dir.h"

namespace {

TEST(WindowSize, FitsTheAspectIntoTheUsableDisplay) {
    struct Case {
        int usable_w, usable_h;  // 0: no display known
        int wanted, num, den;
        int w, h;
    };
    const Case cases[] = {
        {1920, 1040, 0, 4, 3, 640, 480},    {2560, 1400, 0, 4, 3, 960, 720},
        {3840, 2100, 0, 4, 3, 1600, 1200},  {1920, 1040, 500, 4, 3, 640, 480},
        {1920, 1040, 1800, 4, 3, 1386, 1039}, {800, 600, 0, 16, 9, 800, 450},
        {0, 0, 0, 16, 9, 853, 479},         {0, 0, 1000, 4, 3, 1000, 750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.usable_w << "x" << c.usable_h << " wanted " << c.wanted);
        const SDL_Rect usable{0, 0, c.usable_w, c.usable_h};
        int w = c.wanted, h = 0;
        clamp_window_aspect_within(&w, &h, c.num, c.den, c.usable_w ? &usable : nullptr);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

// The refresh rate asked of exclusive fullscreen counts only as a whole
// decimal number from 30 to 1000; anything else is ignored (0).
TEST(WindowFullscreen, TheExclusiveRefreshRequestIsAWholeDecimalInRange) {
    const struct {
        const char* value;
        double hz;
    } cases[] = {{"120", 120},   {"119.88", 119.88}, {"30", 30},     {"1000", 1000}, {"29.9", 0},
                 {"1001", 0},    {"", 0},            {"fast", 0},    {"120abc", 0},  {"120 ", 0},
                 {" 120", 0},    {"0x78", 0},        {"1.2e2", 120}, {"inf", 0},     {nullptr, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        psx_switch_set(PSX_SW_EXCLUSIVE_REFRESH_HZ, c.value);
        EXPECT_DOUBLE_EQ(psx_window_exclusive_refresh_request(), c.hz);
    }
    psx_switch_set(PSX_SW_EXCLUSIVE_REFRESH_HZ, nullptr);
}

TEST(WindowIcon, FoundBesideTheProgramOrInTheParentsAssets) {
    Tamarind::test::TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "assets");
    runtime_paths_set_module_path_for_test((dir / "bin" / "Ruckus_Zovirarodu").c_str(), true);
    psx_window_icon_forget();
    EXPECT_STREQ(psx_window_icon_path(nullptr), "");
    Tamarind::test::write_file(dir / "assets" / kWindowIconFile, "x");
    EXPECT_STREQ(psx_window_icon_path(nullptr), "") << "the search ran once; its result is kept";
    psx_window_icon_forget();
    EXPECT_EQ(std::string(psx_window_icon_path(nullptr)), (dir / "bin" / ".." / "assets" / kWindowIconFile).string());
    std::filesystem::create_directories(dir / "bin" / "assets");
    Tamarind::test::write_file(dir / "bin" / "assets" / kWindowIconFile, "x");
    psx_window_icon_forget();
    EXPECT_EQ(std::string(psx_window_icon_path(nullptr)), (dir / "bin" / "assets" / kWindowIconFile).string());
    psx_window_icon_forget();
    runtime_paths_set_module_path_for_test(nullptr, false);
}

TEST(WindowIcon, ShippedIconDecodes) {
    const std::string bytes =
        Tamarind::test::read_file(std::filesystem::path(TAMARIND_SOURCE_DIR) / "assets" / kWindowIconFile);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(image_decode_rgba(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rgba, w, h));
    EXPECT_EQ(w, h);
    EXPECT_GE(w, 32);
    psx_apply_window_icon(nullptr, nullptr);  // no window: nothing happens
}

// The icon file is read only when it is a regular file of at most 64 MiB,
// without waiting on a named pipe in its place.
TEST(WindowIcon, OnlyARegularFileOfAtMost64MibIsRead) {
    const auto shipped = std::filesystem::path(TAMARIND_SOURCE_DIR) / "assets" / kWindowIconFile;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(psx_window_icon_pixels(shipped.string().c_str(), rgba, w, h));
    Tamarind::test::TempDir dir;
    const auto pipe = dir.path() / "pipe.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(psx_window_icon_pixels(pipe.string().c_str(), rgba, w, h)) << "a named pipe is no icon";
    const auto big = dir.path() / "big.png";
    std::filesystem::copy_file(shipped, big);
    std::filesystem::resize_file(big, kWindowIconFileLimit + 1);  // the icon with a tail past the limit
    EXPECT_FALSE(psx_window_icon_pixels(big.string().c_str(), rgba, w, h));
    std::filesystem::resize_file(big, kWindowIconFileLimit);
    EXPECT_TRUE(psx_window_icon_pixels(big.string().c_str(), rgba, w, h)) << "at the limit it is read";
    EXPECT_FALSE(psx_window_icon_pixels("", rgba, w, h));
}

// A PNG of width x height black 8-bit grey pixels.
std::string grey_png(uint32_t width, uint32_t height) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto be = [](std::string& s, uint32_t v) {
        for (int i = 3; i >= 0; --i) s.push_back(char(v >> (8 * i)));
    };
    auto chunk = [&](const char* type, const std::string& body) {
        be(out, uint32_t(body.size()));
        const std::string typed = type + body;
        out += typed;
        be(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    };
    std::string ihdr;
    be(ihdr, width), be(ihdr, height);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);
    chunk("IHDR", ihdr);
    const std::vector<uint8_t> raw(size_t(width + 1) * height, 0);  // filter byte 0 per row
    std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
    uLongf packed_size = uLongf(packed.size());
    compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 9);
    chunk("IDAT", std::string(packed.begin(), packed.begin() + std::ptrdiff_t(packed_size)));
    chunk("IEND", "");
    return out;
}

bool decodes(const std::string& file, int* width = nullptr) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    const bool ok = image_decode_rgba(reinterpret_cast<const uint8_t*>(file.data()), file.size(), rgba, w, h);
    if (width) *width = w;
    return ok;
}

// The icon decoder takes no image beyond 16 megapixels (its pixels alone
// would take 64 MiB), and no PNG whose chunk claims more bytes than the file
// holds: the codec allocated what such a chunk claimed before it looked for
// the bytes (fuzz finding: a 269-byte icon asked for 1 GB).
TEST(ImageFiles, HugeImagesAndChunksBeyondTheFileAreRefused) {
    int w = 0;
    EXPECT_TRUE(decodes(grey_png(4096, 4096), &w));
    EXPECT_EQ(w, 4096);
    EXPECT_FALSE(decodes(grey_png(4097, 4096)));

    const std::string good = grey_png(8, 8);
    ASSERT_TRUE(decodes(good));
    const size_t idat = good.find("IDAT") - 4;
    std::string claims = good;
    claims.replace(idat, 4, std::string("\x3f\x00\x00\x00", 4));
    EXPECT_FALSE(decodes(claims));
    EXPECT_FALSE(decodes(good.substr(0, good.size() - 1))) << "IEND cut short";
    EXPECT_FALSE(decodes(good.substr(0, idat))) << "no image data";
}

// A JPEG whose Huffman table counts total more than 256 made the codec write
// past its tables (fuzz finding); the decoder reads PNG only.
TEST(ImageFiles, JpegIsNotDecoded) {
    const std::string damaged(
        "\xff\xd8\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"
        "\xc4\x01\x00\x00\x00\x00\x00\x00\xff\xfe\xff\xff\xff\xff\xff\xff\xff\x01",
        42);
    EXPECT_FALSE(decodes(damaged));
}

TEST(DynamicResolution, StaysIdleWithoutOpenGL) {
    dynres_setup();
    EXPECT_FALSE(dynres_enabled());
    EXPECT_EQ(psx_dynres_force(3), -1);
    int enabled = -1, level = -1, floor = -1, ceiling = -1;
    psx_dynres_summary(&enabled, &level, &floor, &ceiling);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(floor, 0);
    psx_dynres_summary(nullptr, nullptr, nullptr, nullptr);
    char json[2048];
    psx_dynres_status_json(json, sizeof json);
    EXPECT_EQ(std::string(json).rfind("\"enabled\":0,\"requested\":0,", 0), 0u) << json;
    EXPECT_NE(std::string(json).find("\"up_blocked\":{}"), std::string::npos) << json;
    dynres_tick();
    EXPECT_STREQ(dynres_hold_text(), "");
}

}  // namespace

namespace {

void no_exec(void*, const RtRecordHeader*, const void*) {}
void no_bind(void*, int) {}

// A resize from the debug server parks the render thread for the while and
// gives it the context back; a size out of range touches nothing.
TEST(DebugWindowSize, TakesTheContextFromTheRenderThread) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("resize", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Window* saved = sdl_window;
    sdl_window = window;
    const RtConfig config{1u << 20, 1, no_exec, no_bind, nullptr, nullptr};
    ASSERT_EQ(rt_start(&config), 1);
    RtStats before{};
    rt_get_stats(&before);
    EXPECT_EQ(psx_debug_window_size(63, 480), 0);
    RtStats after_refused{};
    rt_get_stats(&after_refused);
    EXPECT_EQ(after_refused.acquisitions, before.acquisitions) << "a refused size takes nothing";
    EXPECT_EQ(psx_debug_window_size(320, 240), 1);
    RtStats after{};
    rt_get_stats(&after);
    EXPECT_EQ(after.acquisitions, before.acquisitions + 1);
    RtAcquireEvent e{};
    ASSERT_EQ(rt_acquire_events(&e, 1), 1);
    EXPECT_STREQ(e.label, "window_size");
    EXPECT_EQ(rt_held(), 0) << "the render thread has its context back";
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    rt_stop();
    sdl_window = saved;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace

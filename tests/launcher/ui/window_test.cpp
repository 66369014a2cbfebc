// The launcher window on a real X display (the test suite runs under Xvfb
// with Mesa's software GL): first and second sizing against forced usable
// bounds, forced scales, textures from image files and the automation
// script's screenshot.
#include "launcher/ui/platform.h"
#include "launcher/ui/script.h"
#include "launcher/ui/theme.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/golden_image.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/tools.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

using Tamarind::test::ScopedEnv;
using Tamarind::test::TempDir;

bool have_display() {
    const char* d = std::getenv("DISPLAY");
    return d && d[0];
}

// Xvfb resets itself, dropping every window, when its last client leaves;
// a test that closes SDL and opens a window again would race that reset.
// One connection held for the whole process keeps the server as it is.
class HoldDisplay : public testing::Environment {
public:
    void SetUp() override {
        if (!have_display()) return;
        lib_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib_) return;
        auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(lib_, "XOpenDisplay"));
        if (open) display_ = open(nullptr);
    }
    void TearDown() override {
        if (display_) {
            if (auto close = reinterpret_cast<int (*)(void*)>(dlsym(lib_, "XCloseDisplay"))) close(display_);
        }
        display_ = nullptr;
    }

private:
    void* lib_ = nullptr;
    void* display_ = nullptr;
};
testing::Environment* const g_hold_display = testing::AddGlobalTestEnvironment(new HoldDisplay);

// The window's size as the X server reports it, through xwininfo.
bool x_window_size(const std::string& title, int* w, int* h) {
    // The X server may not have the window's name yet: ask again until it
    // has (a busy server can take a while).
    Tamarind::platform::ProcessResult r;
    Tamarind::test::wait_until(
        [&] {
            SDL_PumpEvents();
            r = Tamarind::platform::run_process({"xwininfo", "-name", title});
            return r.succeeded();
        },
        60.0, std::chrono::milliseconds(50));
    if (!r.succeeded()) {
        ADD_FAILURE() << "xwininfo: " << Tamarind::platform::describe(r) << " " << r.err << "windows:\n"
                      << Tamarind::platform::run_process({"xwininfo", "-root", "-tree"}).out;
        return false;
    }
    std::smatch mw, mh;
    if (!std::regex_search(r.out, mw, std::regex("Width: (\\d+)")) ||
        !std::regex_search(r.out, mh, std::regex("Height: (\\d+)")))
        return false;
    *w = std::stoi(mw[1]);
    *h = std::stoi(mh[1]);
    return true;
}

class LauncherWindow : public testing::Test {
protected:
    void SetUp() override {
        if (!have_display()) GTEST_SKIP() << "no X display (the suite runs under xvfb-run)";
        if (!Tamarind::test::have_tool("xwininfo")) GTEST_SKIP() << "xwininfo is missing";
    }
    void open(const char* title, int w, int h) {
        testing::internal::CaptureStderr();
        const bool ok = launcher_platform_open(&p_, title, w, h);
        log_ = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << log_;
        // Let the X server apply what SDL asked for.
        for (int i = 0; i < 5; ++i) {
            SDL_PumpEvents();
            SDL_Delay(10);
        }
    }
    void TearDown() override {
        if (p_.window) launcher_platform_close(&p_);
    }
    LauncherPlatform p_{};
    std::string log_;
    ScopedEnv no_scale_{"DUD_FORCE_SCALE", nullptr};
};

TEST(LauncherFirstSize, FitsTheUsableArea) {
    const struct {
        int rw, rh, uw, uh, w, h;
    } cases[] = {
        {1100, 880, 1280, 700, 820, 636},   // s = 0.7227: 795 x 636, the width raised to 820
        {1100, 880, 1920, 1040, 1100, 880}, // fits
        {1100, 880, 0, 0, 1100, 880},       // no usable bounds known
        {1100, 880, 60, 700, 1100, 880},    // no available width
        {1100, 880, 800, 700, 736, 600},    // too narrow for 820; the height raised to 600
        {2000, 1000, 1280, 1024, 1216, 608},
        {1100, 700, 1280, 600, 842, 536},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        launcher_platform_first_size(c.rw, c.rh, c.uw, c.uh, &w, &h);
        EXPECT_EQ(w, c.w) << c.rw << "x" << c.rh << " on " << c.uw << "x" << c.uh;
        EXPECT_EQ(h, c.h) << c.rw << "x" << c.rh << " on " << c.uw << "x" << c.uh;
    }
}

TEST_F(LauncherWindow, HiddenScriptWindowKeepsItsFirstSize) {
    ScopedEnv bounds("DUD_FORCE_USABLE_BOUNDS", "1280x700");
    ScopedEnv script("DUD_SCRIPT", "quit");
    ScopedEnv hidden("DUD_TEST_HIDDEN", "1");
    open("launcher-test-first-size", 1100, 880);
    EXPECT_NE(log_.find("[launcher] SDL runtime 2."), std::string::npos) << log_;
    int w = 0, h = 0;
    ASSERT_TRUE(x_window_size("launcher-test-first-size", &w, &h));
    EXPECT_EQ(w, 820);
    EXPECT_EQ(h, 636);
    EXPECT_EQ(p_.logical_width, 820);
    EXPECT_EQ(p_.logical_height, 636);
    EXPECT_FLOAT_EQ(p_.display_scale, 1.0f);
    EXPECT_FLOAT_EQ(p_.logical_to_window, 1.0f);
    EXPECT_TRUE(SDL_GetWindowFlags(p_.window) & SDL_WINDOW_HIDDEN);
}

TEST_F(LauncherWindow, ShownWindowIsSizedAgainInWindowUnits) {
    {
        ScopedEnv bounds("DUD_FORCE_USABLE_BOUNDS", "1920x1040");
        open("launcher-test-fits", 1100, 880);
        int w = 0, h = 0;
        ASSERT_TRUE(x_window_size("launcher-test-fits", &w, &h));
        EXPECT_EQ(w, 1100);
        EXPECT_EQ(h, 880);
        EXPECT_EQ(p_.pixel_width, 1100);
        launcher_platform_close(&p_);
    }
    // Too large for the area less 16 units on each side: clipped (and
    // maximised, which a display without a window manager ignores).
    ScopedEnv bounds("DUD_FORCE_USABLE_BOUNDS", "1280x700");
    open("launcher-test-clipped", 1100, 880);
    int w = 0, h = 0;
    ASSERT_TRUE(x_window_size("launcher-test-clipped", &w, &h));
    EXPECT_EQ(w, 1100);
    EXPECT_EQ(h, 668);
}

// A bound past an int's range stands at the range's end: wrapped, this width
// would be 0 and the whole forced bound ignored for the display's own.
TEST_F(LauncherWindow, AForcedBoundPastAnIntIsNotItsLowBits) {
    ScopedEnv bounds("DUD_FORCE_USABLE_BOUNDS", "4294967296x700");
    ScopedEnv script("DUD_SCRIPT", "quit");
    ScopedEnv hidden("DUD_TEST_HIDDEN", "1");
    open("launcher-test-wide-bound", 1100, 880);
    int w = 0, h = 0;
    ASSERT_TRUE(x_window_size("launcher-test-wide-bound", &w, &h));
    EXPECT_EQ(w, 820);
    EXPECT_EQ(h, 636);
}

// A script's size past an int's range is not its low bits (400 here).
TEST_F(LauncherWindow, AScriptSizePastAnIntIsNotItsLowBits) {
    ScopedEnv script("DUD_SCRIPT", "quit");
    ScopedEnv hidden("DUD_TEST_HIDDEN", "1");
    open("launcher-test-script-size", 800, 600);
    launcher_debug_init_script("size:4294967696x500;quit");
    EXPECT_EQ(launcher_debug_step_pending(&p_), 0);
    for (int i = 0; i < 5; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(p_.window, &w, &h);
    EXPECT_GT(w, 800);
    launcher_debug_init_script(nullptr);
}

TEST_F(LauncherWindow, ForcedScaleBetweenOneAndFour) {
    ScopedEnv script("DUD_SCRIPT", "quit");
    ScopedEnv hidden("DUD_TEST_HIDDEN", "1");
    open("launcher-test-scale", 800, 600);
    const struct {
        const char* value;
        float scale;
        int logical_w;
    } cases[] = {{"4.5", 1.0f, 800}, {"2", 2.0f, 400}, {"1", 1.0f, 800}, {"1.25", 1.25f, 640}, {"x", 1.0f, 800},
                 {"2x", 1.0f, 800}, {"2,5", 1.0f, 800}};
    for (const auto& c : cases) {
        ScopedEnv scale("DUD_FORCE_SCALE", c.value);
        launcher_platform_refresh_metrics(&p_);
        EXPECT_FLOAT_EQ(p_.display_scale, c.scale) << c.value;
        EXPECT_EQ(p_.logical_width, c.logical_w) << c.value;
        EXPECT_FLOAT_EQ(p_.logical_to_window, 800.0f / c.logical_w) << c.value;
    }
}

// A window narrower than the scale leaves no whole logical unit: the
// logical width is 0 and mouse coordinates stay in window units rather than
// being divided by an infinite ratio.
TEST_F(LauncherWindow, AWindowNarrowerThanTheScaleKeepsAFiniteRatio) {
    ScopedEnv script("DUD_SCRIPT", "quit");
    ScopedEnv hidden("DUD_TEST_HIDDEN", "1");
    open("launcher-test-narrow", 3, 3);
    ScopedEnv scale("DUD_FORCE_SCALE", "4");
    launcher_platform_refresh_metrics(&p_);
    ASSERT_EQ(p_.pixel_width, 3) << "the window was not made 3 pixels wide";
    EXPECT_FLOAT_EQ(p_.display_scale, 4.0f);
    EXPECT_EQ(p_.logical_width, 0);
    EXPECT_FLOAT_EQ(p_.logical_to_window, 1.0f);
}

TEST_F(LauncherWindow, TexturesFromImageFiles) {
    ScopedEnv script("DUD_SCRIPT", "quit");
    ScopedEnv hidden("DUD_TEST_HIDDEN", "1");
    open("launcher-test-textures", 320, 240);
    TempDir dir;
    const uint8_t px[2 * 2 * 4] = {10, 20, 30, 255, 12, 20, 30, 255, 40, 50, 60, 255, 10, 20, 30, 128};
    const std::string png = (dir / "art.png").string();
    ASSERT_TRUE(stbi_write_png(png.c_str(), 2, 2, 4, px, 8));
    LauncherTexture t{};
    launcher_texture_load(&t, png.c_str());
    EXPECT_NE(t.id, 0u);
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    launcher_texture_free(&t);
    EXPECT_EQ(t.id, 0u);
    launcher_texture_load_colorkey(&t, png.c_str(), -3);
    EXPECT_NE(t.id, 0u);
    launcher_texture_free(&t);

    // A header claiming 5000 x 5000 is refused before any decoding.
    std::string bytes = Tamarind::test::read_file(dir / "art.png");
    const uint8_t big[8] = {0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88};
    bytes.replace(16, 8, reinterpret_cast<const char*>(big), 8);
    Tamarind::test::write_file(dir / "big.png", bytes);
    int w = -1, h = -1;
    EXPECT_EQ(launcher_image_load_rgba((dir / "big.png").string().c_str(), &w, &h), nullptr);
    EXPECT_EQ(w, 0);
    launcher_texture_load(&t, (dir / "big.png").string().c_str());
    EXPECT_EQ(t.id, 0u);
    for (const char* bad : {"", "/no/such/file.png"}) {
        launcher_texture_load(&t, bad);
        EXPECT_EQ(t.id, 0u) << bad;
    }
    Tamarind::test::write_file(dir / "text.png", "not a picture");
    launcher_texture_load(&t, (dir / "text.png").string().c_str());
    EXPECT_EQ(t.id, 0u);
    launcher_texture_from_rgba(&t, nullptr, 2, 2);
    EXPECT_EQ(t.id, 0u);
    launcher_texture_from_rgba(&t, px, 0, 2);
    EXPECT_EQ(t.id, 0u);
    launcher_platform_set_icon(&p_, png.c_str());
    launcher_platform_set_icon(&p_, "");
}

TEST(LauncherImageFiles, DamagedTablesAndChunksAreRefusedBeforeTheCodec) {
    TempDir dir;
    const auto load = [&](const char* name, const std::vector<uint8_t>& bytes, int* w, int* h) {
        Tamarind::test::write_file(dir / name, std::string(bytes.begin(), bytes.end()));
        return launcher_image_load_rgba((dir / name).string().c_str(), w, h);
    };
    // A sound JPEG cover still loads.
    uint8_t px[4 * 3 * 3];
    for (size_t i = 0; i < sizeof px; ++i) px[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> jpeg;
    ASSERT_NE(stbi_write_jpg_to_func(
                  [](void* ctx, void* data, int n) {
                      auto* out = static_cast<std::vector<uint8_t>*>(ctx);
                      out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
                  },
                  &jpeg, 4, 3, 3, px, 90),
              0);
    int w = 0, h = 0;
    uint8_t* rgba = load("cover.jpg", jpeg, &w, &h);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 3);
    launcher_image_free(rgba);
    // Huffman tables of more than 256 symbols, which the codec would write
    // past its tables for: one made by hand, one a fuzzer found in a flag sheet.
    std::vector<uint8_t> tables = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x22, 0x00};
    tables.insert(tables.end(), 16, 17);
    tables.resize(tables.size() + 272, 1);
    tables.insert(tables.end(), {0xFF, 0xD9});
    const std::vector<uint8_t> found = {0xff, 0xff, 0xff, 0xff, 0xff, 0xd8, 0xff, 0xc4, 0x20,
                                        0x11, 0x01, 0x0e, 0x0d, 0xfd, 0x7f, 0x00, 0x00, 0xff};
    // A PNG whose IDAT chunk claims 2 GiB in a file of a few bytes.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                0, 0, 0, 3, 0, 0, 0, 2, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    png.insert(png.end(), {0x7F, 0xFF, 0xFF, 0xF0, 'I', 'D', 'A', 'T', 0x78, 0x01, 0, 0, 0, 0});
    for (const auto& [name, bytes] : {std::pair{"tables.jpg", tables}, std::pair{"found.png", found},
                                      std::pair{"chunk.png", png}}) {
        w = h = -1;
        EXPECT_EQ(load(name, bytes, &w, &h), nullptr) << name;
        EXPECT_EQ(w, 0) << name;
        EXPECT_EQ(h, 0) << name;
    }
}

// Only the four kinds of picture the launcher shows are decoded; the image
// library's other readers never see a file from outside.
TEST(LauncherImageFiles, OnlyPngJpegTgaAndBmpAreDecoded) {
    TempDir dir;
    const auto load = [&](const char* name, const std::vector<uint8_t>& bytes) {
        Tamarind::test::write_file(dir / name, std::string(bytes.begin(), bytes.end()));
        int w = -1, h = -1;
        uint8_t* rgba = launcher_image_load_rgba((dir / name).string().c_str(), &w, &h);
        const bool ok = rgba != nullptr && w == 2 && h == 1;
        if (rgba) launcher_image_free(rgba);
        return ok;
    };
    const auto sink = [](void* ctx, void* data, int n) {
        auto* out = static_cast<std::vector<uint8_t>*>(ctx);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    };
    const uint8_t px[2 * 1 * 3] = {10, 20, 30, 40, 50, 60};
    std::vector<uint8_t> bmp, tga, png;
    ASSERT_NE(stbi_write_bmp_to_func(sink, &bmp, 2, 1, 3, px), 0);
    ASSERT_NE(stbi_write_tga_to_func(sink, &tga, 2, 1, 3, px), 0);
    ASSERT_NE(stbi_write_png_to_func(sink, &png, 2, 1, 3, px, 0), 0);
    EXPECT_TRUE(load("a.bmp", bmp));
    EXPECT_TRUE(load("a.tga", tga));
    EXPECT_TRUE(load("a.png", png));
    // The same two pixels as a binary PNM and as a GIF.
    std::vector<uint8_t> pnm = {'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n'};
    pnm.insert(pnm.end(), px, px + sizeof px);
    const std::vector<uint8_t> gif = {'G',  'I',  'F',  '8',  '9',  'a',  0x02, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                      0x0A, 0x14, 0x1E, 0x28, 0x32, 0x3C, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
                                      0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x0A, 0x00, 0x3B};
    EXPECT_FALSE(load("a.pnm", pnm));
    EXPECT_FALSE(load("a.gif", gif));
}

TEST(LauncherColorKey, ToleranceAroundTheFirstPixel) {
    uint8_t px[] = {100, 100, 100, 255, 100, 100, 100, 255, 103, 98, 100, 255, 104, 100, 100, 255};
    uint8_t exact[sizeof px];
    std::memcpy(exact, px, sizeof px);
    launcher_image_apply_colorkey(exact, 4, 1, -1);  // negative counts as 0
    EXPECT_EQ(exact[3], 0);
    EXPECT_EQ(exact[7], 0);
    EXPECT_EQ(exact[11], 255);
    EXPECT_EQ(exact[15], 255);
    launcher_image_apply_colorkey(px, 4, 1, 3);
    EXPECT_EQ(px[11], 0);
    EXPECT_EQ(px[15], 255);
}

TEST_F(LauncherWindow, ScriptSizesShootsAndEnds) {
    TempDir dir;
    const std::string shot = (dir / "a.png").string();
    const std::string text = "size:900x700;shot:" + shot + ";quit";
    ScopedEnv script("DUD_SCRIPT", text.c_str());
    ScopedEnv hidden("DUD_TEST_HIDDEN", nullptr);
    ScopedEnv bounds("DUD_FORCE_USABLE_BOUNDS", "1280x1024");
    testing::internal::CaptureStderr();
    const int result = launcher_run_window_with_script("launcher-test-script", 1100, 880, nullptr, "psx");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 2) << log;
    EXPECT_NE(log.find("[dbg] script: 3 commands"), std::string::npos) << log;
    EXPECT_NE(log.find("[dbg] shot -> " + shot + " (900x700)"), std::string::npos) << log;
    int w = 0, h = 0;
    uint8_t* rgba = launcher_image_load_rgba(shot.c_str(), &w, &h);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 700);
    if (w == 900 && h == 700)
        Tamarind::test::expect_rgba_matches_golden(rgba, w, h, "tests/launcher/ui/expected/script_shot_900x700.png");
    launcher_image_free(rgba);
}

// The automation script belongs to whoever started it, not to one run of the
// frame loop: a window the loop draws after the launcher's (the notice of a
// refused start) goes on from the command the script had reached, where
// reading DUD_SCRIPT again would start it over.
TEST_F(LauncherWindow, ASecondRunOfTheLoopGoesOnWithTheScript) {
    TempDir dir;
    const std::string shot = (dir / "second.png").string();
    const std::string text = "quit;shot:" + shot + ";quit";
    ScopedEnv script("DUD_SCRIPT", text.c_str());
    ScopedEnv hidden("DUD_TEST_HIDDEN", nullptr);
    ScopedEnv frames("DUD_SMOKE_FRAMES", nullptr);
    open("launcher-test-two-runs", 320, 240);
    LauncherTheme theme;
    launcher_theme_for_game(&theme, "psx");
    launcher_debug_init();
    testing::internal::CaptureStderr();
    const int first = launcher_backend_run(&p_, nullptr, &theme);
    const bool first_shot = std::filesystem::exists(shot);
    p_.close_requested = 0;
    const int second = launcher_backend_run(&p_, nullptr, &theme);
    const std::string log = testing::internal::GetCapturedStderr();
    launcher_debug_shutdown();
    launcher_debug_init_script(nullptr);
    EXPECT_EQ(first, 2) << log;
    EXPECT_FALSE(first_shot) << "the first run went past its quit";
    EXPECT_EQ(second, 2) << log;
    EXPECT_TRUE(std::filesystem::exists(shot)) << "the second run did not go on with the script: " << log;
}

TEST_F(LauncherWindow, SmokeFramesEndTheLoop) {
    ScopedEnv script("DUD_SCRIPT", nullptr);
    ScopedEnv frames("DUD_SMOKE_FRAMES", "3");
    EXPECT_EQ(launcher_run_window_with_script("launcher-test-smoke", 320, 240, nullptr, nullptr), 2);
}

}  // namespace

namespace {

TEST_F(LauncherWindow, ClosingKeepsOrQuitsSdl) {
    ScopedEnv script("DUD_SCRIPT", "quit");
    ScopedEnv hidden("DUD_TEST_HIDDEN", "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0);
    launcher_platform_set_quit_sdl(false);
    open("launcher-test-keep-sdl", 320, 240);
    launcher_platform_close(&p_);
    EXPECT_EQ(p_.window, nullptr);
    EXPECT_NE(SDL_WasInit(SDL_INIT_TIMER), 0u);  // the host's SDL lives on
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    launcher_platform_set_quit_sdl(true);
    open("launcher-test-quit-sdl", 320, 240);
    launcher_platform_close(&p_);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

}  // namespace

namespace {

TEST_F(LauncherWindow, HiddenByTheHostSwitchOrTheTestPair) {
    {
        ScopedEnv script("DUD_SCRIPT", nullptr);
        ScopedEnv hidden("DUD_TEST_HIDDEN", "1");  // alone it hides nothing
        open("launcher-test-shown", 320, 240);
        EXPECT_FALSE(SDL_GetWindowFlags(p_.window) & SDL_WINDOW_HIDDEN);
        launcher_platform_close(&p_);
    }
    {
        // Set is enough: an empty value counts.
        ScopedEnv script("DUD_SCRIPT", "quit");
        ScopedEnv hidden("DUD_TEST_HIDDEN", "");
        open("launcher-test-empty-pair", 320, 240);
        EXPECT_TRUE(SDL_GetWindowFlags(p_.window) & SDL_WINDOW_HIDDEN);
        launcher_platform_close(&p_);
    }
    launcher_platform_set_hidden_window(true);
    open("launcher-test-host-hidden", 320, 240);
    launcher_platform_set_hidden_window(false);
    EXPECT_TRUE(SDL_GetWindowFlags(p_.window) & SDL_WINDOW_HIDDEN);
}

}  // namespace

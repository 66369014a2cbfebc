// A capture that starts long after the guest's last draw still shows what
// the guest drew: the picture a still program made during its first frames
// is what every captured frame holds, at the native and at a high internal
// scale, as the window of a normal run shows it, in compressed files. (A capture draws with the
// OpenGL renderer, which leaves out presents of an unchanged picture.)
#include "host/video/image_files.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The pixel at a fraction of the picture's width and height.
Rgb pixel_at(const fs::path& png, double fx, double fy) {
    const std::string bytes = read_file(png);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    Rgb out;
    EXPECT_TRUE(image_decode_rgba(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rgba, w, h)) << png;
    if (w <= 0 || h <= 0) return out;
    const size_t at = (size_t(int(h * fy)) * size_t(w) + size_t(int(w * fx))) * 4;
    out.r = rgba[at];
    out.g = rgba[at + 1];
    out.b = rgba[at + 2];
    return out;
}

// The bytes the picture of a PNG holds, 3 a pixel.
uint64_t raw_picture_bytes(const fs::path& png) {
    const std::string bytes = read_file(png);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!image_decode_rgba(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rgba, w, h)) return 0;
    return uint64_t(w) * uint64_t(h) * 3;
}

// The still program: a red field with a green square at the top left and a
// blue one at the bottom right, drawn once before its first vertical blank.
TEST(CapturePicture, FramesCapturedLongAfterTheLastDrawShowThePicture) {
    const std::vector<std::string> display = Tamarind::test::x_display_env();
    if (display.empty()) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
    } cases[] = {
        {"opengl at 4x", {"--renderer", "opengl"}, {"PSX_INTERNAL_RESOLUTION=4x"}},
        {"opengl at 1x", {"--renderer", "opengl"}, {"PSX_INTERNAL_RESOLUTION=1x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Tamarind::test::install_test_game_folder(dir.path());
        std::vector<std::string> args{"--disc", Tamarind::test::native_boot_disc("still").cue.string(),
                                      "--capture-out", "frames", "--capture-from", "12", "--capture-to", "40",
                                      "--capture-every", "28"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<std::string> env = display;
        env.insert(env.end(), c.env.begin(), c.env.end());
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(dir.path(), args, env);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_NE(r.out.find("tamarind capture: done frames_written=2 "), std::string::npos) << r.out;
        for (const char* frame : {"frames/frame_000012.png", "frames/frame_000040.png"}) {
            SCOPED_TRACE(frame);
            const Rgb field = pixel_at(dir / frame, 0.5, 0.5);
            EXPECT_GT(field.r, 200);
            EXPECT_LT(field.g, 60);
            EXPECT_LT(field.b, 60);
            const Rgb green = pixel_at(dir / frame, 0.05, 0.07);
            EXPECT_LT(green.r, 60);
            EXPECT_GT(green.g, 200);
            const Rgb blue = pixel_at(dir / frame, 0.95, 0.93);
            EXPECT_LT(blue.r, 60);
            EXPECT_GT(blue.b, 200);
            // Three colours: the file is compressed to a small part of the
            // picture's raw bytes.
            EXPECT_LT(fs::file_size(dir / frame) * 20, raw_picture_bytes(dir / frame));
        }
    }
}

// A capture in a window begins once the window can show its picture (its
// renderer, pixel buffer and cadence set up): a start refused for the picture
// leaves no capture folder or sound file behind.
TEST(CapturePicture, TheCaptureBeginsOnceTheWindowCanShowThePicture) {
    const std::vector<std::string> display = Tamarind::test::x_display_env();
    if (display.empty()) GTEST_SKIP() << "no X server (the test command gives one with Xvfb)";
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
        dir.path(),
        {"--disc", Tamarind::test::native_boot_disc("still").cue.string(), "--capture-out", "frames", "--capture-to",
         "2", "--renderer", "software"},
        display);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const size_t window = r.out.find("tamarind: window: requested fullscreen=");
    const size_t cadence = r.out.find("tamarind: present cadence: ");
    const size_t capture = r.out.find("tamarind capture: out=");
    ASSERT_NE(window, std::string::npos) << r.out;
    ASSERT_NE(cadence, std::string::npos) << r.out;
    ASSERT_NE(capture, std::string::npos) << r.out;
    EXPECT_LT(window, capture) << r.out;
    EXPECT_LT(cadence, capture) << r.out;
}

}  // namespace

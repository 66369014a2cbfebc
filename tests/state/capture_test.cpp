// Scripted capture: frame files of a window of frames, the picture as the
// software rasteriser drew it round-tripped through the PNG writer, the WAV
// file's header and samples, and the input script (lines are read whole, so
// a line beyond the length limit is refused with its line number instead of
// its tail passing for a line of its own).
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/present/png_writer.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/mdec/mdec.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"
#include "support/golden_image.h"
#include "support/temp_dir.h"
#include "support/tools.h"

#include <gtest/gtest.h>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using Tamarind::test::have_tool;
using Tamarind::test::read_file;
using Tamarind::test::run_tool;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

class Capture : public testing::Test {
protected:
    void SetUp() override { psx_capture_reset_for_test(); }
    void TearDown() override { psx_capture_reset_for_test(); }

    // Parses the options as start-up would; every one must be accepted.
    void options(std::vector<std::string> text) {
        text.insert(text.begin(), "game");
        std::vector<char*> argv;
        for (std::string& s : text) argv.push_back(s.data());
        for (int index = 1; index < int(argv.size()); ++index) {
            ASSERT_EQ(psx_capture_parse_arg(int(argv.size()), argv.data(), &index), 1) << text[size_t(index)];
        }
    }
    // Begins the capture; answers what went to stderr.
    std::string begin() {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        psx_capture_begin();
        (void)testing::internal::GetCapturedStdout();
        return testing::internal::GetCapturedStderr();
    }
    std::string begin_script(const std::string& script) {
        const std::string path = (dir_ / "input.txt").string();
        write_file(path, script);
        options({"--input-script", path});
        return begin();
    }
    // Runs vertical blanks until the capture asks to end (at most limit);
    // answers the index of that vertical blank, or -1.
    static int run_until_end(int limit, const std::vector<uint8_t>* picture = nullptr, int w = 0, int h = 0) {
        for (int b = 0; b < limit; ++b) {
            if (picture) psx_capture_store_frame(picture->data(), w, h);
            if (psx_capture_vblank()) return b;
        }
        return -1;
    }
    static void finish() {
        testing::internal::CaptureStdout();
        psx_capture_finish();
        (void)testing::internal::GetCapturedStdout();
    }
    TempDir dir_;
};

std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Capture, AWindowOfFramesIsWrittenAndTheRunEndsWithItsLast) {
    const std::filesystem::path out = dir_ / "a/b/out";  // folders along the path are made
    options({"--capture-out", out.string(), "--capture-from", "10", "--capture-to", "12"});
    ASSERT_EQ(begin(), "");
    const std::vector<uint8_t> grey(64 * 64 * 3, 0x40);
    // The vertical blank after frame 12 writes it and ends the run.
    EXPECT_EQ(run_until_end(100, &grey, 64, 64), 13);
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"frame_000010.png", "frame_000011.png", "frame_000012.png"}));
    // A grey frame, compressed: a small part of the stored form.
    EXPECT_LT(std::filesystem::file_size(out / "frame_000011.png") * 20, png_file_size(64, 64));
    EXPECT_FALSE(psx_capture_failed());
}

// A backslash separates folders as a slash does, yet the frames go into
// the folder as the path names it: on this host that is one folder whose
// name holds the backslash, made with the folder before it.
TEST_F(Capture, AFolderNamedWithABackslashIsMadeAsItIsNamed) {
    const std::filesystem::path out = dir_ / "shots\\run1";
    options({"--capture-out", out.string(), "--capture-to", "0"});
    ASSERT_EQ(begin(), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_until_end(10), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(psx_capture_failed());
    EXPECT_EQ(files_in(out), std::vector<std::string>{"frame_000000.png"});
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "shots"));
}

// A letter and a colon at the start name a folder of the working folder
// here, not a drive: it is made with the rest, so the frames are written.
TEST_F(Capture, ALetterAndAColonAtTheStartAreAFolderToo) {
    Tamarind::test::ScopedCwd cwd(dir_.path());
    options({"--capture-out", "C:/shots", "--capture-to", "0"});
    ASSERT_EQ(begin(), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_until_end(10), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(psx_capture_failed());
    EXPECT_EQ(files_in(dir_.path() / "C:" / "shots"), std::vector<std::string>{"frame_000000.png"});
}

// Paths longer than 1,023 characters are kept whole: a cut one would name
// another folder and another file.
TEST_F(Capture, PathsLongerThanAThousandCharactersAreKeptWhole) {
    std::filesystem::path deep = dir_.path();
    while (deep.string().size() < 1100) deep /= std::string(100, 'd');
    const std::filesystem::path out = deep / "out", wav = deep / "sound.wav";
    options({"--capture-out", out.string(), "--capture-from", "0", "--capture-to", "0", "--capture-wav", wav.string()});
    ASSERT_EQ(begin(), "");
    const std::vector<uint8_t> grey(64 * 64 * 3, 0x40);
    EXPECT_EQ(run_until_end(10, &grey, 64, 64), 1);
    finish();
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"frame_000000.png"}));
    EXPECT_TRUE(std::filesystem::is_regular_file(wav));
    EXPECT_FALSE(psx_capture_failed());
}

// A frame file is moved over its name when whole: a link standing at the
// name is replaced, and the file it leads to is left as it was.
TEST_F(Capture, AFrameReplacesALinkAtItsNameAndLeavesItsTarget) {
    const std::filesystem::path out = dir_ / "out", elsewhere = dir_ / "elsewhere.txt";
    std::filesystem::create_directories(out);
    write_file(elsewhere, "keep");
    std::filesystem::create_symlink(elsewhere, out / "frame_000000.png");
    options({"--capture-out", out.string(), "--capture-from", "0", "--capture-to", "0"});
    ASSERT_EQ(begin(), "");
    const std::vector<uint8_t> grey(64 * 64 * 3, 0x40);
    EXPECT_EQ(run_until_end(10, &grey, 64, 64), 1);
    EXPECT_FALSE(std::filesystem::is_symlink(out / "frame_000000.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "frame_000000.png"));
    EXPECT_EQ(read_file(elsewhere), "keep");
}

TEST_F(Capture, AnEarlierExitFrameEndsTheRunBeforeAnyFile) {
    const std::filesystem::path out = dir_ / "out";
    options({"--capture-out", out.string(), "--capture-from", "10", "--capture-to", "12", "--exit-at-frame", "5"});
    ASSERT_EQ(begin(), "");
    EXPECT_EQ(run_until_end(100), 6);
    EXPECT_TRUE(files_in(out).empty());
}

TEST_F(Capture, EveryZeroCountsAsOneAndUpperCasePpmWritesPng) {
    const std::filesystem::path out = dir_ / "out";
    options({"--capture-out", out.string(), "--capture-from", "1", "--capture-to", "3", "--capture-every", "0",
             "--capture-format", "PPM"});
    ASSERT_EQ(begin(), "");
    EXPECT_EQ(run_until_end(100), 4);
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"frame_000001.png", "frame_000002.png", "frame_000003.png"}));
}

TEST_F(Capture, PpmFramesCarryTheirHeaderAndEveryNthFrame) {
    const std::filesystem::path out = dir_ / "out";
    options({"--capture-out", out.string(), "--capture-to", "4", "--capture-every", "2", "--capture-format", "ppm"});
    ASSERT_EQ(begin(), "");
    std::vector<uint8_t> picture(3 * 2 * 3);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 13);
    EXPECT_EQ(run_until_end(100, &picture, 3, 2), 5);
    EXPECT_EQ(files_in(out), (std::vector<std::string>{"frame_000000.ppm", "frame_000002.ppm", "frame_000004.ppm"}));
    EXPECT_EQ(read_file(out / "frame_000002.ppm"),
              "P6\n3 2\n255\n" + std::string(picture.begin(), picture.end()));
}

// The presenting side may be the render thread: every written frame is one
// whole picture, never a mix of two.
TEST_F(Capture, PicturesStoredFromAnotherThreadAreNeverTorn) {
    const std::filesystem::path out = dir_ / "out";
    options({"--capture-out", out.string(), "--capture-size", "256x256", "--capture-to", "199", "--capture-format", "ppm"});
    ASSERT_EQ(begin(), "");
    std::atomic<bool> stop{false};
    std::thread presenter([&stop] {
        std::vector<uint8_t> picture(256 * 256 * 3);
        for (uint8_t k = 1; !stop; ++k) {
            std::fill(picture.begin(), picture.end(), k);
            if (psx_capture_wants_readback()) psx_capture_store_frame(picture.data(), 256, 256);
        }
    });
    const int end = run_until_end(1000);
    stop = true;
    presenter.join();
    EXPECT_EQ(end, 200);
    const std::string header = "P6\n256 256\n255\n";
    for (int f = 0; f < 200; f += 7) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.ppm", f);
        const std::string bytes = read_file(out / name);
        ASSERT_EQ(bytes.size(), header.size() + 256u * 256u * 3u) << name;
        const std::string body = bytes.substr(header.size());
        EXPECT_EQ(body.find_first_not_of(body[0]), std::string::npos) << name << " mixes two pictures";
    }
}

TEST_F(Capture, SizesOutsideTheRangeAreRefused) {
    std::string a0 = "game", a1 = "--capture-size", bad = "63x480", good = "16384x64";
    char* argv[] = {a0.data(), a1.data(), bad.data()};
    int index = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_capture_parse_arg(3, argv, &index), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind capture: bad --capture-size '63x480' (want WxH)\n");
    argv[2] = good.data();
    EXPECT_EQ(psx_capture_parse_arg(3, argv, &index), 1);
    int w = 0, h = 0;
    psx_capture_size(&w, &h);
    EXPECT_EQ(w, 16384);
    EXPECT_EQ(h, 64);
}

// The size is two whole decimal numbers joined by 'x', nothing before,
// between or after them: a number that wraps or a trailing word names another
// size than the one given.
TEST_F(Capture, ASizeIsTwoWholeNumbersAndNothingElse) {
    const struct {
        const char* text;
        int w, h;  // 0: refused
    } kCases[] = {
        {"640x480", 640, 480},       {"64x16384", 64, 16384},  {"4294967936x480", 0, 0}, {"640x4294967776", 0, 0},
        {"640x480junk", 0, 0},       {"640x480x2", 0, 0},      {" 640x480", 0, 0},       {"640x 480", 0, 0},
        {"+640x480", 0, 0},          {"640X480", 0, 0},        {"640x", 0, 0},           {"x480", 0, 0},
        {"0640x0480", 640, 480},     {"", 0, 0},
    };
    for (const auto& c : kCases) {
        psx_capture_reset_for_test();
        std::string a0 = "game", a1 = "--capture-size", value = c.text;
        char* argv[] = {a0.data(), a1.data(), value.data()};
        int index = 1;
        testing::internal::CaptureStderr();
        const int accepted = psx_capture_parse_arg(3, argv, &index);
        const std::string err = testing::internal::GetCapturedStderr();
        int w = 0, h = 0;
        psx_capture_size(&w, &h);
        if (c.w) {
            EXPECT_EQ(accepted, 1) << c.text;
            EXPECT_EQ(err, "") << c.text;
        } else {
            EXPECT_EQ(accepted, 0) << c.text;
            EXPECT_EQ(err, "tamarind capture: bad --capture-size '" + value + "' (want WxH)\n") << c.text;
        }
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
}

// Decodes a PNG file to RGBA.
std::vector<uint8_t> decode_png(const std::filesystem::path& file, int* w, int* h) {
    int channels = 0;
    uint8_t* pixels = stbi_load(file.string().c_str(), w, h, &channels, 4);
    if (!pixels) return {};
    std::vector<uint8_t> rgba(pixels, pixels + size_t(*w) * size_t(*h) * 4);
    stbi_image_free(pixels);
    return rgba;
}

TEST_F(Capture, WithNoPictureStoredTheFirstFrameIsBlackAtTheRequestedSize) {
    const std::filesystem::path out = dir_ / "out";
    options({"--capture-out", out.string(), "--capture-size", "96x64", "--capture-to", "0"});
    ASSERT_EQ(begin(), "");
    EXPECT_EQ(run_until_end(10), 1);
    int w = 0, h = 0;
    const std::vector<uint8_t> rgba = decode_png(out / "frame_000000.png", &w, &h);
    ASSERT_EQ(w, 96);
    ASSERT_EQ(h, 64);
    for (size_t i = 0; i < rgba.size(); i += 4) ASSERT_EQ(rgba[i] | rgba[i + 1] | rgba[i + 2], 0) << i;
}

// A picture the software rasteriser drew (a fill, a shaded triangle and a
// flat rectangle), scanned out of VRAM as the presentation hands it over.
std::vector<uint8_t> rasterised_picture(int w, int h) {
    gr_set_backend(0);
    sw_renderer_set_scale(1);
    sw_set_faithful_authority(0);
    sw_set_texture_filter(0);
    sw_wide_configure(0, 0);
    sw_wide_set_view(0, 0, 0, 0);
    gpu_reset_state(1);
    mdec_init();
    const uint32_t words[] = {
        0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u,
        0x02203010u, 0x00000000u, uint32_t(h) << 16 | uint32_t(w),                 // fill
        0x300000FFu, 0x00040004u, 0x0000FF00u, 0x0004003Cu, 0x00FF0000u, 0x00380020u,  // shaded triangle
        0x6080C0F0u, 0x0020002Cu, 0x00100014u,                                     // rectangle
    };
    for (uint32_t word : words) gpu_write_gp0(word);
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint16_t p = vram[y * 1024 + x];
            uint8_t* o = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            o[0] = uint8_t((p & 31) << 3);
            o[1] = uint8_t(((p >> 5) & 31) << 3);
            o[2] = uint8_t(((p >> 10) & 31) << 3);
        }
    }
    return rgb;
}

TEST_F(Capture, ARasterisedFrameIsWrittenAsTheGoldenPng) {
    const std::filesystem::path out = dir_ / "out";
    options({"--capture-out", out.string(), "--capture-to", "0"});
    ASSERT_EQ(begin(), "");
    const int w = 64, h = 64;
    const std::vector<uint8_t> picture = rasterised_picture(w, h);
    EXPECT_EQ(run_until_end(10, &picture, w, h), 1);
    const std::filesystem::path file = out / "frame_000000.png";
    if (have_tool("pngcheck")) {
        EXPECT_TRUE(run_tool({"pngcheck", "-q", file.string()}));
    }
    int dw = 0, dh = 0;
    const std::vector<uint8_t> rgba = decode_png(file, &dw, &dh);
    ASSERT_EQ(dw, w);
    ASSERT_EQ(dh, h);
    // Exactly the bytes handed over...
    for (size_t i = 0; i < size_t(w * h); ++i) {
        ASSERT_EQ(std::memcmp(&rgba[i * 4], &picture[i * 3], 3), 0) << "pixel " << i;
    }
    // ... and what the rasteriser is known to draw.
    Tamarind::test::expect_rgba_matches_golden(rgba.data(), w, h, "tests/state/expected/capture_frame.png", 0, 0.0);
}

uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

TEST_F(Capture, TheWavHoldsTheSamplesOfTheCapturedFramesOnly) {
    const std::filesystem::path wav = dir_ / "sound.wav";
    options({"--capture-wav", wav.string(), "--capture-to", "1"});
    ASSERT_EQ(begin(), "");
    std::vector<int16_t> a(2 * 100), b(2 * 50), late(2 * 30, 77);
    for (size_t i = 0; i < a.size(); ++i) a[i] = int16_t(i * 101 - 5000);
    for (size_t i = 0; i < b.size(); ++i) b[i] = int16_t(-int(i) * 7);
    EXPECT_EQ(psx_capture_vblank(), 0);  // starts the WAV (from 0)
    psx_capture_audio(a.data(), 100);
    EXPECT_EQ(psx_capture_vblank(), 0);
    psx_capture_audio(b.data(), 50);
    EXPECT_EQ(psx_capture_vblank(), 1);  // frame 1 is the last: stops the WAV
    psx_capture_audio(late.data(), 30);
    finish();
    EXPECT_FALSE(psx_capture_failed());

    const std::string bytes = read_file(wav);
    ASSERT_EQ(bytes.size(), 44u + 600u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(bytes, 4), 36u + 600u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(bytes, 16), 16u);
    EXPECT_EQ(le16(bytes, 20), 1u);       // PCM
    EXPECT_EQ(le16(bytes, 22), 2u);       // stereo
    EXPECT_EQ(le32(bytes, 24), 44100u);
    EXPECT_EQ(le32(bytes, 28), 176400u);
    EXPECT_EQ(le16(bytes, 32), 4u);
    EXPECT_EQ(le16(bytes, 34), 16u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(le32(bytes, 40), 600u);
    EXPECT_EQ(std::memcmp(bytes.data() + 44, a.data(), 400), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 444, b.data(), 200), 0);
    if (have_tool("sox")) {
        EXPECT_TRUE(run_tool({"sox", "--i", wav.string()}));
    }
}

// A WAV's sizes are 32-bit: a block that would carry the data past what the
// header can say is refused and fails the capture, and the header keeps the
// sizes of what it holds instead of wrapping round to a small one.
TEST_F(Capture, TheWavStopsAtTheSizeItsHeaderCanSay) {
    const std::filesystem::path wav = dir_ / "sound.wav";
    options({"--capture-wav", wav.string()});
    ASSERT_EQ(begin(), "");
    EXPECT_EQ(psx_capture_vblank(), 0);  // starts the WAV
    const uint64_t most = (0xFFFFFFFFull - 36) / 4;
    psx_capture_count_wav_samples_for_test(most - 2);
    std::vector<int16_t> fits(2 * 2, 5), over(2 * 3, 9);
    psx_capture_audio(fits.data(), 2);
    EXPECT_FALSE(psx_capture_failed());
    testing::internal::CaptureStderr();
    psx_capture_audio(over.data(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tamarind capture: WAV sample write failed: a WAV holds at most 4 GiB of samples\n");
    EXPECT_TRUE(psx_capture_failed());
    finish();
    const std::string bytes = read_file(wav);
    ASSERT_EQ(bytes.size(), 44u + 8u);
    EXPECT_EQ(le32(bytes, 4), uint32_t(36 + most * 4));
    EXPECT_EQ(le32(bytes, 40), uint32_t(most * 4));
    EXPECT_GE(uint64_t(le32(bytes, 40)), most * 4);  // not wrapped
}

TEST_F(Capture, AWavThatCannotBeCreatedFailsTheCapture) {
    options({"--capture-wav", (dir_ / "missing/folder/sound.wav").string()});
    EXPECT_NE(begin().find("tamarind capture: cannot start WAV '"), std::string::npos);
    EXPECT_TRUE(psx_capture_failed());
    EXPECT_EQ(psx_capture_vblank(), 1);
}

// A WAV name that ends in a separator names a folder; the refusal says so
// rather than giving the text of no error ("Success").
TEST_F(Capture, AWavNamedAsAFolderIsRefusedWithTheReason) {
    const std::string folder = dir_.path().string() + "/";
    options({"--capture-wav", folder});
    EXPECT_EQ(begin(), "tamarind capture: cannot start WAV '" + folder + "': " + std::strerror(EISDIR) + "\n");
    EXPECT_TRUE(psx_capture_failed());
}

struct Held {
    int port1, port2;
};

Held input_at(uint64_t index) {
    while (psx_capture_frame_index() < index) psx_capture_vblank();
    Held h{0, 0};
    EXPECT_EQ(psx_capture_input(&h.port1, &h.port2), 1);
    return h;
}

TEST_F(Capture, ScriptLinesHoldTheirButtonsFromTheirFrameOn) {
    ASSERT_EQ(begin_script("# players\n\n50 SQUARE, L1\n120 2: START+CROSS\n300 2: -\n310 1:none\n"), "");
    const int square_l1 = 0xFFFF & ~0x8000 & ~0x0400, start_cross = 0xFFFF & ~0x0008 & ~0x4000;
    const struct {
        uint64_t index;
        int port1, port2;
    } cases[] = {{49, 0xFFFF, 0xFFFF},         {50, square_l1, 0xFFFF},   {119, square_l1, 0xFFFF},
                 {120, square_l1, start_cross}, {299, square_l1, start_cross}, {300, square_l1, 0xFFFF},
                 {310, 0xFFFF, 0xFFFF}};
    for (const auto& c : cases) {
        const Held h = input_at(c.index);
        EXPECT_EQ(h.port1, c.port1) << c.index;
        EXPECT_EQ(h.port2, c.port2) << c.index;
    }
}

// Every button name clears its own bit, in any case; a prefix digit other
// than 2 names player 1.
TEST_F(Capture, EachButtonNameClearsItsBit) {
    const struct {
        const char* name;
        int bit;
    } names[] = {{"SELECT", 0x0001}, {"l3", 0x0002},     {"R3", 0x0004},  {"Start", 0x0008},    {"UP", 0x0010},
                 {"RIGHT", 0x0020},  {"down", 0x0040},   {"LEFT", 0x0080}, {"L2", 0x0100},      {"R2", 0x0200},
                 {"L1", 0x0400},     {"R1", 0x0800},     {"TRIANGLE", 0x1000}, {"TRI", 0x1000}, {"t", 0x1000},
                 {"CIRCLE", 0x2000}, {"O", 0x2000},      {"CROSS", 0x4000}, {"X", 0x4000},      {"SQUARE", 0x8000},
                 {"SQ", 0x8000},     {"S", 0x8000}};
    for (const auto& n : names) {
        psx_capture_reset_for_test();
        ASSERT_EQ(begin_script(std::string("0 7: ") + n.name + "\n"), "") << n.name;
        const Held h = input_at(0);
        EXPECT_EQ(h.port1, 0xFFFF & ~n.bit) << n.name;
        EXPECT_EQ(h.port2, -1) << n.name;
    }
}

TEST_F(Capture, WithoutAPlayerTwoLineItsWordIsAbsent) {
    ASSERT_EQ(begin_script("0 tri x o sq\n"), "");
    const Held h = input_at(0);
    EXPECT_EQ(h.port1, 0x0FFF);
    EXPECT_EQ(h.port2, -1);
}

TEST_F(Capture, BadScriptLinesFailTheCaptureWithTheirLineNumber) {
    const std::string path = (dir_ / "input.txt").string();
    const struct {
        const char* script;
        std::string message;
    } cases[] = {
        {"0 START\nSTART 10\n", path + ":2: expected frame number\n"},
        {"\n\n5 CROSS JUMP\n", path + ":3: unknown button 'JUMP'\n"},
    };
    for (const auto& c : cases) {
        psx_capture_reset_for_test();
        EXPECT_EQ(begin_script(c.script), "tamarind capture: " + c.message) << c.script;
        EXPECT_TRUE(psx_capture_failed());
        EXPECT_EQ(psx_capture_vblank(), 1);  // the run ends, with status 2
    }
}

TEST_F(Capture, AMissingScriptFailsTheCapture) {
    options({"--input-script", (dir_ / "none.txt").string()});
    EXPECT_EQ(begin(), "tamarind capture: cannot open --input-script " + (dir_ / "none.txt").string() + "\n");
    EXPECT_TRUE(psx_capture_failed());
}

// A capture whose script fails still starts: its start line is printed, the
// run ends at the next vertical blank, and finishing closes the WAV file
// with a whole header and prints the done line.
TEST_F(Capture, AFailedBeginStillStartsAndFinishesTheCapture) {
    const std::filesystem::path wav = dir_ / "sound.wav";
    options({"--input-script", (dir_ / "none.txt").string(), "--capture-wav", wav.string()});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    psx_capture_begin();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("cannot open --input-script"), std::string::npos) << err;
    EXPECT_NE(out.find("tamarind capture: out=(none) size=0x0 from=0 to=0 every=1 wav=" + wav.string()), std::string::npos)
        << out;
    EXPECT_TRUE(psx_capture_failed());
    EXPECT_TRUE(psx_capture_active());
    EXPECT_EQ(psx_capture_vblank(), 1);
    testing::internal::CaptureStdout();
    psx_capture_finish();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "tamarind capture: done frames_written=0 audio_samples=0 present_size=0x0 handlers=0\n");
    const std::string bytes = read_file(wav);
    ASSERT_EQ(bytes.size(), 44u) << "the header, rewritten and closed";
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
}

// Every argument beginning "--capture-" that names no option is reported,
// the last one of the command line too.
TEST_F(Capture, AnUnknownCaptureOptionIsReportedWhereverItStands) {
    for (int last : {0, 1}) {
        std::vector<std::string> text{"game", "--capture-fps"};
        if (!last) text.push_back("30");
        std::vector<char*> argv;
        for (std::string& a : text) argv.push_back(a.data());
        int index = 1;
        testing::internal::CaptureStderr();
        EXPECT_EQ(psx_capture_parse_arg(int(argv.size()), argv.data(), &index), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "tamarind capture: unknown option --capture-fps\n") << last;
        EXPECT_EQ(index, 1);
        EXPECT_FALSE(psx_capture_requested());
    }
}

TEST_F(Capture, ALineOfTheLimitIsReadWhole) {
    // 511 characters, then a line with a button on player 2.
    const std::string first = "0 START" + std::string(504, ' ');
    ASSERT_EQ(first.size(), 511u);
    EXPECT_EQ(begin_script(first + "\n0 2:cross\n"), "");
    ASSERT_FALSE(psx_capture_failed());
    int port1 = 0, port2 = 0;
    EXPECT_EQ(psx_capture_input(&port1, &port2), 1);
    EXPECT_EQ(port1, 0xFFFF & ~0x0008);
    EXPECT_EQ(port2, 0xFFFF & ~0x4000);
}

TEST_F(Capture, ALongerLineIsRefusedNotSplit) {
    // A comment whose tail, read apart, would press START at frame 5.
    const std::string comment = "# " + std::string(509, 'x') + "5 START";
    const std::string err = begin_script("0 SELECT\n" + comment + "\n");
    EXPECT_EQ(err, "tamarind capture: " + (dir_ / "input.txt").string() + ":2: line longer than 511 characters\n");
    EXPECT_TRUE(psx_capture_failed());
    int port1 = 0, port2 = 0;
    EXPECT_EQ(psx_capture_input(&port1, &port2), 0);
    EXPECT_EQ(port2, -1);
}

}  // namespace

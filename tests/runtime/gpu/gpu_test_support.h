// Helpers for GPU tests: a fresh GPU, GP0 word streams, VRAM crops and
// comparison against expected images kept beside the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace Tamarind::gputest {

// Software backend at 1x, VRAM cleared, drawing area the whole VRAM, offset 0.
void reset_gpu();

void send(std::initializer_list<uint32_t> words);
void send(const std::vector<uint32_t>& words);

uint16_t px(int x, int y);
void set_px(int x, int y, uint16_t value);

// Vertex and colour words.
inline uint32_t xy(int x, int y) {
    return (static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) << 16);
}
inline uint32_t rgb(int r, int g, int b) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}
inline uint32_t uvw(int u, int v, int high) {
    return static_cast<uint32_t>(u) | static_cast<uint32_t>(v) << 8 | static_cast<uint32_t>(high) << 16;
}
inline uint16_t c15(int r, int g, int b) { return static_cast<uint16_t>(r | g << 5 | b << 10); }

// OpenGL widescreen: a wide view of width columns with margins of margin on
// VRAM x base; answers whether its wide surface exists.
bool wide_target(int width, int margin, int base = 0);

// Uploads a w x h block of pixels through GP0 0xA0.
void upload(int x, int y, int w, int h, const std::vector<uint16_t>& pixels);

// Test textures: a 16-entry palette at (0, 480), a 256-entry palette at
// (0, 481), 16 x 16 texel textures at page 10 (4-bit, VRAM x 640),
// page 11 (8-bit, x 704) and page 12 (15-bit, x 768), rows 0..15. Index 0 is
// transparent; index 15 (4-bit) / 255 (8-bit) carries the blend bit.
void load_test_textures();
constexpr int kClutWord4 = (0 / 16) | (480 << 6);
constexpr int kClutWord8 = (0 / 16) | (481 << 6);
constexpr int kPage4 = 10 | (0 << 7);
constexpr int kPage8 = 11 | (1 << 7);
constexpr int kPage15 = 12 | (2 << 7);

// Compares VRAM (x, y, w, h) with tests/runtime/gpu/expected/<name>.png;
// with TAMARIND_UPDATE_EXPECTED set, writes the image instead.
void expect_image(const std::string& name, int x, int y, int w, int h);

// Runs action with the fatal halt turned into an exception, inside a private
// folder (the halt writes its report into the current one), and expects it to
// halt with text.
void expect_fatal_halt(const std::function<void()>& action, const char* text);

// Stereo and local pairs traced into the frame trace as the host installs
// it (on: installed, enabled, empty, no clock); off: disabled, empty and
// uninstalled.
void trace_pairs(bool on);

// How many batches the OpenGL renderer flushed under a flush site so far
// (flat batches when flat is 1, textured ones otherwise).
uint64_t batch_site_count(int flat, int site);

// What a block writes to file descriptor fd (1 standard output, 2 standard
// error).
std::string output_of(int fd, const std::function<void()>& run);

// Writes a w x h frame of 0xFFRRGGBB pixels to `written` as a PNG file, reads
// that file back and compares it pixel for pixel with
// tests/runtime/gpu/expected/<name>.png (with TAMARIND_UPDATE_EXPECTED set,
// the written file becomes the expected image).
void expect_frame_png(const std::string& name, int w, int h, const std::vector<uint32_t>& argb,
                      const std::filesystem::path& written);

}  // namespace Tamarind::gputest

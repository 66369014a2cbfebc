// Helpers for the texture-replacement tests: PNG files, native pack folders,
// renderer hooks that count, and a scripted second pack format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/gpu/textures/hd_textures.h"

namespace Tamarind::hdtest {

// A w x h RGBA PNG file image of one colour (0xRRGGBBAA).
std::string solid_png_bytes(int w, int h, uint32_t rgba);
// Writes a w x h RGBA PNG (every pixel `rgba`, or the given pixels).
void write_png(const std::filesystem::path& p, int w, int h, uint32_t rgba = 0xFF0000FFu);
void write_png_pixels(const std::filesystem::path& p, int w, int h, const std::vector<uint8_t>& rgba);

std::string key_name(uint32_t texture_hash, uint32_t clut_hash);

// The texture hash of w x h words.
uint32_t words_hash(const std::vector<uint16_t>& words);

// Runs a python3 snippet and returns its printed output, trimmed.
std::string python(const std::string& code);

// Renderer hooks that record what the session asks.
struct RendererLog {
    int clears = 0;
    int halts = 0;
    int mode = -1;
    std::vector<std::string> labels;
    std::map<std::pair<uint64_t, uint64_t>, std::pair<int, int>> cached;
};
RendererLog& renderer_log();
void install_renderer_log();

// A second pack format whose answers the test scripts.
struct FakePart {
    HdSecondFormatPart part{};
    std::vector<uint8_t> rgba;  // empty: never decodes
    uint32_t width = 0, height = 0;
};
struct FakeSecond {
    std::vector<FakePart> parts;
    int linear = 0;
    int flush_result = 1;
    int dump_result = 0;
    std::string dump_message;
    std::string diagnostic;
    uint64_t replacement_count = 0;
    int dumps = 0;
    int last_dump_semi = -1;  // the semi-transparency argument of the last dump
    HdTextureDrawQuery last_dump_query{};  // the query of the last dump
    int tracked_uploads = 0;
    int resets = 0;
    int creates = 0;
    int destroys = 0;
    int create_result = 1;        // 0: create fails with create_message
    std::string create_message;
    uint64_t ambiguous_names = 0;
    int copy_tracking_result = 1;
    int begin_copy_result = 1;
    int end_copy_result = 1;
};
FakeSecond& fake_second();
const HdSecondFormat* fake_second_format();
// Installs the fake (fresh state) for the test's duration.
void install_fake_second();

}  // namespace Tamarind::hdtest

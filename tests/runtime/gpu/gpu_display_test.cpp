// Display geometry for every mode, 15-bit and 24-bit scan-out and the 24-bit
// staging.
#include <gtest/gtest.h>

#include <vector>

#include "gpu_test_support.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"

using namespace Tamarind::gputest;

namespace {

class GpuDisplay : public ::testing::Test {
protected:
    void SetUp() override { reset_gpu(); }
    void TearDown() override { gpu_reset_state(1); }
};

GpuDisplayInfo info_now() {
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    return info;
}

// Writes byte k of VRAM row y.
void put_byte(uint32_t y, uint32_t k, uint8_t value) {
    uint16_t& w = vram[y * 1024 + k / 2];
    w = static_cast<uint16_t>((k & 1) ? (w & 0x00FF) | (value << 8) : (w & 0xFF00) | value);
}

TEST_F(GpuDisplay, WidthForEveryMode) {
    struct Case {
        uint32_t mode;  // GP1 0x08 bits
        uint32_t range; // GP1 0x06 bits
        uint32_t width;
    };
    const Case cases[] = {
        {0x00, 0xC60260, 256}, {0x01, 0xC60260, 320}, {0x02, 0xC60260, 512},
        {0x03, 0xC60260, 640}, {0x40, 0xC60260, 364}, {0x43, 0xC60260, 364},
        // Empty ranges give the nominal widths.
        {0x00, 0x000C60, 256}, {0x01, 0x260260, 320}, {0x02, 0x000C60, 512},
        {0x03, 0x000C60, 640}, {0x40, 0x000C60, 368},
        // Reset range 0x200..0xC00.
        {0x00, 0xC00200, 256}, {0x01, 0xC00200, 320},
        // Tiny and huge ranges are clamped.
        {0x00, 0x201200, 4},   {0x03, 0xFFF000, 640},
    };
    for (const Case& c : cases) {
        gpu_write_gp1(0x08000000u | c.mode);
        gpu_write_gp1(0x06000000u | c.range);
        EXPECT_EQ(info_now().width, c.width) << std::hex << c.mode << " " << c.range;
    }
}

TEST_F(GpuDisplay, HeightForEveryMode) {
    struct Case {
        uint32_t mode;
        uint32_t y1, y2;
        uint32_t height, frame_height, frame_top, source_skip;
        int32_t offset;
    };
    const Case cases[] = {
        // 15-bit: visible lines, no framing.
        {0x00, 16, 256, 240, 240, 0, 0, 0},
        {0x08, 20, 308, 288, 288, 0, 0, 1},
        {0x00, 40, 200, 160, 160, 0, 0, -16},
        {0x00, 0, 300, 240, 240, 0, 0, 0},   // clamped to the line window
        {0x00, 300, 400, 0, 0, 0, 0, 0},     // nothing visible
        {0x00, 256, 16, 240, 240, 0, 0, 0},  // empty range
        {0x04, 16, 256, 480, 480, 0, 0, 0},
        {0x0C, 20, 308, 512, 512, 0, 0, 2},  // at most 512 VRAM rows
        // 24-bit: framed picture.
        {0x10, 16, 256, 240, 240, 0, 0, 0},
        {0x10, 40, 200, 160, 240, 24, 0, -16},
        {0x14, 16, 256, 480, 480, 0, 0, 0},
        {0x14, 10, 250, 468, 480, 0, 12, -6},
        {0x18, 20, 308, 288, 288, 0, 0, 1},
        {0x1C, 30, 300, 540, 576, 20, 0, 4},
        {0x18, 300, 20, 240, 240, 0, 0, 0},  // empty range: 240 even in PAL
        {0x1C, 300, 20, 480, 480, 0, 0, 0},
        {0x10, 300, 400, 0, 240, 0, 0, 0},   // nothing visible
    };
    for (const Case& c : cases) {
        gpu_write_gp1(0x08000000u | c.mode);
        gpu_write_gp1(0x07000000u | c.y1 | (c.y2 << 10));
        const GpuDisplayInfo info = info_now();
        SCOPED_TRACE(::testing::Message() << std::hex << c.mode << std::dec << " " << c.y1 << ".."
                                          << c.y2);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.frame_height, c.frame_height);
        EXPECT_EQ(info.frame_top, c.frame_top);
        EXPECT_EQ(info.source_skip, c.source_skip);
        EXPECT_EQ(info.screen_offset_y, c.offset);
        EXPECT_EQ(info.depth24, (c.mode >> 4) & 1);
    }
}

// Asked with no record the display information writes nothing and the
// registers stay as they were.
TEST_F(GpuDisplay, NoRecordIsFilledWithNothing) {
    gpu_write_gp1(0x05000000u | 320u | (240u << 10));
    gpu_get_display_info(nullptr);
    EXPECT_EQ(info_now().display_x, 320u);
}

TEST_F(GpuDisplay, AreaAndDisableFlags) {
    gpu_write_gp1(0x05000000u | 320u | (240u << 10));
    GpuDisplayInfo info = info_now();
    EXPECT_EQ(info.display_x, 320u);
    EXPECT_EQ(info.display_y, 240u);
    EXPECT_EQ(info.disabled, 1u);
    gpu_write_gp1(0x03000000u);
    EXPECT_EQ(info_now().disabled, 0u);
}

TEST_F(GpuDisplay, FifteenBitPixelsWithWrap) {
    set_px(100, 50, c15(31, 0, 16));
    set_px(1, 51, c15(1, 2, 3) | 0x8000);
    GpuDisplayInfo info{};
    info.display_x = 100;
    info.display_y = 50;
    EXPECT_EQ(gpu_display_pixel_argb(&info, 0, 0), 0xFFFF0084u);
    info.display_x = 1020;
    info.display_y = 511;
    // Column 1020 + 5 wraps to 1, row 511 + 52 to 51.
    uint8_t r = 0, g = 0, b = 0;
    gpu_display_pixel_rgb(&info, 5, 52, &r, &g, &b);
    EXPECT_EQ(r, 8);
    EXPECT_EQ(g, 16);
    EXPECT_EQ(b, 24);
    std::vector<uint16_t> image(1024 * 512, 0);
    image[51 * 1024 + 1] = c15(31, 31, 31);
    gpu_display_pixel_rgb_in(image.data(), &info, 5, 52, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 255);
}

TEST_F(GpuDisplay, TwentyFourBitPixelsStayInsideTheRow) {
    GpuDisplayInfo info{};
    info.display_x = 1000;
    info.display_y = 3;
    info.depth24 = 1;
    // x 15: bytes 2045..2047, the last whole pixel of the row.
    put_byte(3, 2045, 0x12);
    put_byte(3, 2046, 0x34);
    put_byte(3, 2047, 0x56);
    EXPECT_EQ(gpu_display_pixel_argb(&info, 15, 0), 0xFF123456u);
    vram[4 * 1024] = 0xFFFF;  // the next row must not leak in
    EXPECT_EQ(gpu_display_pixel_argb(&info, 16, 0), 0xFF000000u);
    info.display_x = 0;
    put_byte(3, 3, 0xAA);
    put_byte(3, 4, 0xBB);
    put_byte(3, 5, 0xCC);
    EXPECT_EQ(gpu_display_pixel_argb(&info, 1, 0), 0xFFAABBCCu);
}

TEST_F(GpuDisplay, TwentyFourBitRowsAndStagedFrame) {
    gpu_write_gp1(0x08000010u);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t k = 0; k < 24; ++k) put_byte(y, k, static_cast<uint8_t>(16 * y + k + 1));
    }
    GpuDisplayInfo info{};
    info.width = 8;
    info.depth24 = 1;
    info.height = 2;
    info.frame_height = 4;
    info.frame_top = 1;
    std::vector<uint32_t> frame(8 * 4, 0);
    EXPECT_EQ(gpu_depth24_stage_scanout(&info, frame.data(), 8, 0), 2u);
    for (uint32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(frame[x], 0xFF000000u);
        EXPECT_EQ(frame[3 * 8 + x], 0xFF000000u);
        for (uint32_t row = 0; row < 2; ++row) {
            const uint32_t k = 16 * row + 3 * x + 1;
            EXPECT_EQ(frame[(1 + row) * 8 + x], 0xFF000000u | k << 16 | (k + 1) << 8 | (k + 2));
        }
    }
    // A right band of 2 blanks the last two columns of converted rows.
    EXPECT_EQ(gpu_depth24_stage_scanout(&info, frame.data(), 8, 2), 2u);
    EXPECT_NE(frame[8 + 5], 0xFF000000u);
    EXPECT_EQ(frame[8 + 6], 0xFF000000u);
    // Uploads that reached only column 4 (16-bit) blank from pixel 8 / 3 = 2.
    s_d24_upload_x1 = 4;
    EXPECT_EQ(gpu_depth24_stage_scanout(&info, frame.data(), 8, 2), 2u);
    EXPECT_NE(frame[8 + 1], 0xFF000000u);
    EXPECT_EQ(frame[8 + 2], 0xFF000000u);
    // Nothing to stage.
    EXPECT_EQ(gpu_depth24_stage_scanout(&info, nullptr, 8, 0), 0u);
    info.frame_top = 4;
    EXPECT_EQ(gpu_depth24_stage_scanout(&info, frame.data(), 8, 0), 0u);
    EXPECT_EQ(frame[8 + 1], 0xFF000000u);
}

TEST_F(GpuDisplay, TwentyFourBitRowAtTheRightEdge) {
    GpuDisplayInfo info{};
    info.display_x = 1022;
    info.depth24 = 1;
    put_byte(0, 2044, 1);
    put_byte(0, 2045, 2);
    put_byte(0, 2046, 3);
    uint32_t out[3] = {0, 0, 0};
    gpu_depth24_present_row(&info, 0, out, 3);
    EXPECT_EQ(out[0], 0xFF010203u);
    EXPECT_EQ(out[1], 0xFF000000u);
    EXPECT_EQ(out[2], 0xFF000000u);
    info.display_x = 1023;
    gpu_depth24_present_row(&info, 0, out, 3);
    EXPECT_EQ(out[0], 0xFF000000u);
}

TEST_F(GpuDisplay, UploadSpanFollowsUploadsOutsideAHold) {
    upload(0, 0, 8, 1, std::vector<uint16_t>(8, 1));
    EXPECT_EQ(s_d24_upload_x1, 0u);  // 15-bit display: not tracked
    gpu_write_gp1(0x08000010u);
    upload(0, 0, 8, 1, std::vector<uint16_t>(8, 1));
    EXPECT_EQ(s_d24_upload_x1, 8u);
    upload(1020, 10, 8, 1, std::vector<uint16_t>(8, 1));
    EXPECT_EQ(s_d24_upload_x1, 1024u);
    EXPECT_EQ(gpu_depth24_rgb_limit(0, 1000), 682u);
    EXPECT_EQ(gpu_depth24_rgb_limit(0, 10), 10u);
    EXPECT_EQ(gpu_depth24_rgb_limit(0, 0), 0u);
    gpu_depth24_upload_span_reset();
    EXPECT_EQ(gpu_depth24_rgb_limit(0, 10), 0u);
    s_d24_present_hold = 2;
    upload(0, 0, 8, 1, std::vector<uint16_t>(8, 1));
    EXPECT_EQ(s_d24_upload_x1, 0u);
    s_d24_present_hold = 0;
    upload(0, 0, 30, 1, std::vector<uint16_t>(30, 1));
    EXPECT_EQ(gpu_depth24_rgb_limit(0, 100), 20u);
    EXPECT_EQ(gpu_depth24_rgb_limit(29, 100), 0u);  // d = 2: nothing
    EXPECT_EQ(gpu_depth24_rgb_limit(40, 100), 0u);
    // A column past VRAM's width is taken inside it.
    EXPECT_EQ(gpu_depth24_rgb_limit(1024, 100), 20u);
    gpu_write_gp1(0x08000000u);
    EXPECT_EQ(gpu_depth24_rgb_limit(40, 100), 100u);
}

TEST_F(GpuDisplay, PresentHoldCountsDownAtVerticalBlanks) {
    s_d24_present_hold = 3;
    int skips = 0;
    for (int i = 0; i < 5; ++i) {
        gpu_vblank_tick();
        skips += gpu_depth24_present_hold_tick();
    }
    EXPECT_EQ(skips, 3);
    EXPECT_EQ(s_d24_present_hold, 0);
    s_d24_present_hold = 2;
    gpu_vblank_tick();
    gpu_depth24_on_savestate_loaded();
    EXPECT_EQ(gpu_depth24_present_hold_tick(), 0);
    EXPECT_EQ(s_d24_present_hold, 0);
}

TEST_F(GpuDisplay, ScreenKindPicksItsColourTable) {
    set_px(0, 0, c15(3, 7, 30));
    GpuDisplayInfo info{};
    // Raw and unknown kinds convert plainly; a television kind goes through
    // its table.
    for (uint32_t kind : {1u, 2u, 3u, 9u, 0u}) {
        gpu_set_screen_kind(kind);
        uint32_t want = 0xFF1839F7u;
        if (kind >= 1 && kind <= 3) {
            const PsxScreenDesc desc{static_cast<int>(kind), -1.0, 0};
            ColorLut* lut = color_lut_create(&desc);
            ASSERT_NE(lut, nullptr);
            uint8_t r = 0, g = 0, b = 0;
            color_lut_map555(lut, c15(3, 7, 30), &r, &g, &b);
            color_lut_destroy(lut);
            want = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
            EXPECT_NE(want, 0xFF1839F7u) << kind;
        }
        EXPECT_EQ(gpu_display_pixel_argb(&info, 0, 0), want) << kind;
    }
    EXPECT_EQ(gpu_display_is_depth24(), 0);
}

}  // namespace

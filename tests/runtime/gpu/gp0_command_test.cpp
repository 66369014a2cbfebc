// GP0 intake, command decoding and the VRAM transfer commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gpu_test_support.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"

using namespace Tamarind::gputest;

namespace {

class Gp0Command : public ::testing::Test {
protected:
    void SetUp() override { reset_gpu(); }
};

TEST_F(Gp0Command, WordCounts) {
    struct Case {
        uint8_t op;
        int words;
    };
    const Case cases[] = {{0x00, 1}, {0x02, 3}, {0x1F, 1}, {0x20, 4}, {0x27, 7}, {0x2B, 5},
                          {0x2C, 9}, {0x33, 6}, {0x34, 9}, {0x3B, 8}, {0x3F, 12}, {0x40, 3},
                          {0x48, -1}, {0x50, 4}, {0x5F, -1}, {0x60, 3}, {0x64, 4}, {0x68, 2},
                          {0x6C, 3}, {0x70, 2}, {0x77, 3}, {0x78, 2}, {0x7F, 3}, {0x80, 4},
                          {0xA0, 3}, {0xDF, 3}, {0xE6, 1}, {0xEF, 1}, {0xF0, 0}, {0xFE, 0},
                          {0xFF, 1}};
    for (const Case& c : cases) EXPECT_EQ(gp0_command_word_count(c.op), c.words) << int(c.op);
    EXPECT_EQ(gpu_gp0_command_word_count(0x1234566Cu), 3);
}

// Every opcode's word count, from the command ranges: 256 opcodes, none
// left out.
TEST_F(Gp0Command, EveryOpcodeHasTheWordCountOfItsRange) {
    const struct {
        int first, last, words;
    } ranges[] = {
        {0x00, 0x01, 1},  {0x02, 0x02, 3},  {0x03, 0x1F, 1},  {0x20, 0x23, 4},  {0x24, 0x27, 7},  {0x28, 0x2B, 5},
        {0x2C, 0x2F, 9},  {0x30, 0x33, 6},  {0x34, 0x37, 9},  {0x38, 0x3B, 8},  {0x3C, 0x3F, 12}, {0x40, 0x47, 3},
        {0x48, 0x4F, -1}, {0x50, 0x57, 4},  {0x58, 0x5F, -1}, {0x60, 0x63, 3},  {0x64, 0x67, 4},  {0x68, 0x6B, 2},
        {0x6C, 0x6F, 3},  {0x70, 0x73, 2},  {0x74, 0x77, 3},  {0x78, 0x7B, 2},  {0x7C, 0x7F, 3},  {0x80, 0x9F, 4},
        {0xA0, 0xDF, 3},  {0xE0, 0xEF, 1},  {0xF0, 0xFE, 0},  {0xFF, 0xFF, 1},
    };
    int covered = 0;
    for (const auto& r : ranges) {
        for (int op = r.first; op <= r.last; ++op, ++covered) {
            EXPECT_EQ(gp0_command_word_count(static_cast<uint8_t>(op)), r.words) << std::hex << op;
            EXPECT_EQ(gpu_gp0_command_word_count(0xABCDEF00u | static_cast<uint32_t>(op)), r.words) << std::hex << op;
        }
    }
    EXPECT_EQ(covered, 256);
}

// The two corners of the drawing area arrive one command at a time: the
// renderer is told the area after each, the first time with the old
// bottom-right corner.
TEST_F(Gp0Command, TheDrawingAreaCornersReachTheRendererOneAtATime) {
    int x1, y1, x2, y2;
    send({0xE4000000u | 300u | (200u << 10)});
    send({0xE3000000u | 5u | (6u << 10)});
    gr_get_draw_area(&x1, &y1, &x2, &y2);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{5, 6, 300, 200}));
    send({0xE4000000u | 100u | (120u << 10)});
    gr_get_draw_area(&x1, &y1, &x2, &y2);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{5, 6, 100, 120}));
    EXPECT_EQ(draw_area_right, 100u);
    EXPECT_EQ(draw_area_bottom, 120u);
}

TEST_F(Gp0Command, CommandSplitAcrossBusAndNodeKeepsFirstSource) {
    gpu_set_gp0_source(0x80010000u);
    gpu_write_gp0(0x60000000u | rgb(255, 0, 0));
    gpu_set_gp0_source(0x80010004u);
    gpu_write_gp0(xy(1, 1));
    EXPECT_EQ(px(1, 1), 0);
    const uint32_t rest[] = {xy(2, 2)};
    gpu_submit_gp0_node(0x80010004u, 1, rest);
    EXPECT_EQ(gp0_cmd_source_addr, 0x80010000u);
    EXPECT_EQ(px(1, 1), 0x1F);
    EXPECT_EQ(px(2, 2), 0x1F);
    EXPECT_EQ(px(3, 3), 0);
}

TEST_F(Gp0Command, DrawingEnvironment) {
    send({0xE1000000u | 0xFFFFFFu});
    EXPECT_EQ(texpage_x, 0xFu);
    EXPECT_EQ(texpage_y, 1u);
    EXPECT_EQ(semi_transparency, 3u);
    EXPECT_EQ(texpage_colors, 3u);
    EXPECT_EQ(dither_enabled, 1u);
    EXPECT_EQ(draw_to_display, 1u);
    EXPECT_EQ(texture_disable, 0u);
    send({0xE5000000u | 0x3FFu | (0x7FFu << 11)});
    EXPECT_EQ(draw_offset_x, 1023);
    EXPECT_EQ(draw_offset_y, -1);
    EXPECT_EQ(g_doff_min_this, -1);
    EXPECT_EQ(g_doff_max_this, 0) << "the reset's own offset (0, 0) came first";
    const uint32_t offsets = g_doff_cnt_this;
    send({0xE5000000u | 0x400u | (5u << 11)});  // x -1024, y 5
    EXPECT_EQ(draw_offset_x, -1024);
    EXPECT_EQ(g_doff_min_this, -1) << "the frame's range follows the y values only";
    EXPECT_EQ(g_doff_max_this, 5);
    EXPECT_EQ(g_doff_cnt_this, offsets + 1);
    send({0xE6000003u, 0xE2012345u});
    EXPECT_EQ(set_mask_bit, 1u);
    EXPECT_EQ(check_mask_bit, 1u);
    EXPECT_EQ(texture_window_value, 0x12345u);
    send({0xE7000000u, 0xFF000000u, 0x05000000u});  // accepted, no effect
    EXPECT_EQ(gp0_state, 0u);
    int x1, y1, x2, y2;
    send({0xE3000000u | 5u | (6u << 10)});
    gr_get_draw_area(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 5);
    EXPECT_EQ(y1, 6);
    EXPECT_EQ(x2, 1023);
}

TEST_F(Gp0Command, VertexDecoding) {
    int32_t x, y;
    Tamarind::gp0::parse_vertex(0x07FF0400u, &x, &y);
    EXPECT_EQ(x, -1024);
    EXPECT_EQ(y, -1);
}

TEST_F(Gp0Command, StatisticsCountCategories) {
    const uint64_t draws = gp0_draw_count, env = gp0_env_count, fills = gp0_fill_count;
    const uint32_t e6 = gp0_opcode_count[0xE6];
    const uint64_t words = gp0_write_count;
    send({0xE6000000u, 0x02000000u, 0, 0, 0x60000000u, 0, 0});
    EXPECT_EQ(gp0_write_count, words + 7) << "every word counts, the first of a command and the rest alike";
    EXPECT_EQ(gp0_env_count, env + 1);
    EXPECT_EQ(gp0_fill_count, fills + 1);
    EXPECT_EQ(gp0_draw_count, draws + 1);
    EXPECT_EQ(gp0_opcode_count[0xE6], e6 + 1);
}

TEST_F(Gp0Command, FatalWordsGoThroughTheHaltPath) {
    const struct {
        uint32_t word;
        const char* text;
    } cases[] = {
        {0xF3001234u, "GPU GP0 unknown command 0xF3 (word 0xF3001234)"},
        {0x1F000000u, "GPU GP0 unimplemented command 0x1F (word 0x1F000000)"},
    };
    for (const auto& c : cases) {
        reset_gpu();
        expect_fatal_halt([&] { gpu_write_gp0(c.word); }, c.text);
    }
    // A polyline is walked, never dispatched: reaching the dispatch is fatal.
    for (const uint32_t word : {0x48123456u, 0x5F000000u}) {
        reset_gpu();
        gp0_cmd_buf[0] = word;
        char text[96];
        std::snprintf(text, sizeof text, "GPU GP0 unimplemented command 0x%02X (word 0x%08X)", word >> 24, word);
        expect_fatal_halt([] { gp0_dispatch_command(static_cast<uint8_t>(gp0_cmd_buf[0] >> 24)); }, text);
    }
    expect_fatal_halt([] { gpu_write_gp1(0x09000001u); },
                      "GPU GP1 unknown command 0x09 (word 0x09000001)");
}

TEST_F(Gp0Command, TriangleSizeRejection) {
    send({0x20000000u | rgb(255, 255, 255), xy(-512, 0), xy(511, 0), xy(0, 10)});
    EXPECT_NE(px(0, 5), 0);
    reset_gpu();
    send({0x20000000u | rgb(255, 255, 255), xy(-512, 0), xy(512, 0), xy(0, 10)});
    EXPECT_EQ(px(0, 5), 0);
    // A quad whose second half spans 600 lines draws only its first half.
    send({0x28000000u | rgb(255, 255, 255), xy(0, 0), xy(20, 0), xy(0, 20), xy(20, 620)});
    EXPECT_NE(px(2, 2), 0);
    EXPECT_EQ(px(18, 30), 0);
}

TEST_F(Gp0Command, RejectedTexturedTriangleStillSetsTexturePage) {
    send({0x24000000u, xy(0, 0), uvw(0, 0, 0), xy(1023, 0), uvw(0, 0, 0x1FF), xy(0, 5),
         uvw(0, 0, 0)});
    EXPECT_EQ(texpage_x, 0xFu);
    EXPECT_EQ(texpage_y, 1u);
    EXPECT_EQ(semi_transparency, 3u);
    EXPECT_EQ(texpage_colors, 3u);
    EXPECT_EQ(gpu_read_gpustat() & 0x1FF, 0x1FFu);
    // The triangle above spans 1023 columns and is drawn; one spanning 1024
    // is rejected by its size and still sets the page first.
    reset_gpu();
    ASSERT_EQ(gpu_read_gpustat() & 0x1FF, 0u);
    send({0x24000000u, xy(-1, 0), uvw(0, 0, 0), xy(1023, 0), uvw(0, 0, 0x1FF), xy(0, 5), uvw(0, 0, 0)});
    EXPECT_EQ(texpage_x, 0xFu);
    EXPECT_EQ(texpage_y, 1u);
    EXPECT_EQ(semi_transparency, 3u);
    EXPECT_EQ(texpage_colors, 3u);
}

TEST_F(Gp0Command, SemiTransparentAxisQuadBlendsOnce) {
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) set_px(x, y, c15(4, 4, 4));
    }
    // Vertices in an unusual order; mode 1 adds, so a doubled diagonal shows.
    send({0xE1000020u, 0x2A000000u | rgb(8, 8, 8), xy(20, 30), xy(10, 10), xy(20, 10),
         xy(10, 30)});
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 20; ++x) ASSERT_EQ(px(x, y), c15(5, 5, 5)) << x << "," << y;
    }
    EXPECT_EQ(px(20, 10), c15(4, 4, 4));
    EXPECT_EQ(px(10, 30), c15(4, 4, 4));
}

TEST_F(Gp0Command, FixedAndVariableRectangleRules) {
    send({0x60000000u | rgb(255, 0, 0), xy(0, 100), 0x00010400u});  // 1023 x 1
    EXPECT_EQ(px(1022, 100), 0x1F);
    EXPECT_EQ(px(1023, 100), 0);
    send({0x60000000u | rgb(255, 0, 0), xy(0, 102), 0x00000400u});  // height 0
    EXPECT_EQ(px(0, 102), 0);
    send({0xE3000000u | 100u | (100u << 10)});
    send({0x68000000u | rgb(255, 0, 0), xy(50, 50)});   // outside: dropped
    send({0x78000000u | rgb(0, 255, 0), xy(90, 90)});   // no test: clipped by the renderer
    EXPECT_EQ(px(50, 50), 0);
    EXPECT_EQ(px(99, 99), 0);
    EXPECT_EQ(px(100, 100), 0x3E0);
}

TEST_F(Gp0Command, PolylineTerminators) {
    // The first terminator-shaped word is the second vertex (0, 0).
    send({0x48000000u | rgb(255, 255, 255), 0x00000000u, 0x50005000u, 0x50005000u});
    EXPECT_EQ(gp0_state, 0u);
    EXPECT_EQ(px(0, 0), 0x7FFF);
    // Shaded: a terminator-shaped word in phase 1 is a colour.
    send({0x58000000u | rgb(0, 0, 0), xy(10, 10), 0x55555555u, xy(14, 10), 0x50005000u});
    EXPECT_EQ(gp0_state, 0u);
    EXPECT_EQ(px(14, 10), Tamarind::gputest::c15(0x55 >> 3, 0x55 >> 3, 0x55 >> 3));
    // A segment spanning 1024 pixels is skipped; the next starts at its end.
    send({0x48000000u | rgb(255, 0, 0), xy(-512, 20), xy(512, 20), xy(512, 24), 0x50005000u});
    EXPECT_EQ(px(0, 20), 0);
    EXPECT_EQ(px(512, 22), 0x1F);
}

TEST_F(Gp0Command, FillRoundsToSixteen) {
    send({0x02000000u | rgb(0, 255, 0), 0x000003FFu, 0x00010001u});
    for (int x = 0x3F0; x < 0x400; ++x) EXPECT_EQ(px(x, 0), 0x3E0) << x;
    EXPECT_EQ(px(0x3EF, 0), 0);
    EXPECT_EQ(px(0, 0), 0);
}

TEST_F(Gp0Command, CopyOfZeroSizeCopiesEverything) {
    set_px(1023, 511, 0x1234);
    send({0x80000000u, xy(1023, 511), xy(0, 0), 0});
    EXPECT_EQ(px(0, 0), 0x1234);
}

// A transfer's width of 0 is 1024 and its height of 0 is 512, each on its
// own; an upload then waits for half as many words as pixels, rounded up.
TEST_F(Gp0Command, TransferSizesOfZeroAreTheWholeVram) {
    struct Case {
        uint32_t size;
        uint16_t w, h;
    };
    const Case cases[] = {{0, 1024, 512}, {xy(0, 3), 1024, 3}, {xy(5, 0), 5, 512}, {xy(1023, 511), 1023, 511}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        send({0xA0000000u, xy(0, 0), c.size});
        EXPECT_EQ(vram_write_w, c.w);
        EXPECT_EQ(vram_write_h, c.h);
        EXPECT_EQ(vram_write_remaining, (static_cast<uint32_t>(c.w) * c.h + 1) / 2);
        gpu_write_gp1(0x01000000u);  // drop it
        send({0xC0000000u, xy(0, 0), c.size});
        EXPECT_EQ(vram_read_w, c.w);
        EXPECT_EQ(vram_read_h, c.h);
        gpu_write_gp1(0x01000000u);
    }
}

TEST_F(Gp0Command, UploadOddSizeCommitsOnLastPixel) {
    send({0xA0000000u, xy(10, 10), xy(3, 1), 0x00020001u});
    EXPECT_EQ(gp0_state, 2u);
    send({0xAAAA0003u});  // high half dropped, transfer committed
    EXPECT_EQ(gp0_state, 0u);
    EXPECT_EQ(px(10, 10), 1);
    EXPECT_EQ(px(11, 10), 2);
    EXPECT_EQ(px(12, 10), 3);
    EXPECT_EQ(px(13, 10), 0);
}

TEST_F(Gp0Command, UploadWrapsAndHonoursMaskBits) {
    upload(1020, 5, 8, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(px(1023, 5), 4);
    EXPECT_EQ(px(0, 5), 5);
    EXPECT_EQ(px(3, 5), 8);
    set_px(1, 6, 0x8000);
    send({0xE6000002u});
    upload(0, 6, 2, 1, {9, 10});
    EXPECT_EQ(px(0, 6), 9);
    EXPECT_EQ(px(1, 6), 0x8000);
    send({0xE6000001u});
    upload(0, 7, 2, 1, {9, 10});
    EXPECT_EQ(px(0, 7), 0x8009);
    EXPECT_EQ(px(1, 7), 0x800A);
}

TEST_F(Gp0Command, UploadHistoryStopsAfter128) {
    // Earlier tests in the process may have uploaded already; fill it up.
    while (Tamarind::gp0::upload_history_count() < Tamarind::gp0::kUploadHistory) upload(0, 0, 2, 1, {1, 2});
    ASSERT_NE(Tamarind::gp0::upload_history(), nullptr);
    upload(0, 0, 2, 1, {3, 4});
    EXPECT_EQ(Tamarind::gp0::upload_history_count(), Tamarind::gp0::kUploadHistory);
    EXPECT_EQ(px(0, 0), 3);
}

TEST_F(Gp0Command, ReadbackSetUpAndGpuread) {
    set_px(0, 0, 1);
    set_px(1, 0, 2);
    set_px(2, 0, 3);
    set_px(3, 0, 4);
    send({0xC0000000u, xy(0, 0), xy(3, 1)});
    EXPECT_EQ(gp0_state, 0u);
    EXPECT_EQ(gpu_read_gpustat() & (1u << 27), 1u << 27);
    EXPECT_EQ(gpu_read_gpuread(), 0x00020001u);
    EXPECT_EQ(gpu_read_gpuread(), 0x00040003u);
    EXPECT_EQ(vram_read_active, 0u);
    ASSERT_NE(Tamarind::gp0::readback_history(), nullptr);
}

// Status bits as the hardware logs describe them (gpu-gp0-e1, gpu-mask-bit,
// gpu-gpustat): E1 fills bits 0-10 and never bit 15; textured polygons
// change bits 0-8 only; E6 drives bits 11-12; bits 26 and 28 stay set.
TEST_F(Gp0Command, StatusBitsFollowDrawModeAndMask) {
    EXPECT_EQ(gpu_read_gpustat(), 0x14800000u);  // after reset: display off, ready bits
    send({0xE1000000u | 0xFFFFFFu});
    EXPECT_EQ(gpu_read_gpustat() & 0xFFFFu, 0x07FFu);
    send({0xE1000000u});
    EXPECT_EQ(gpu_read_gpustat() & 0xFFFFu, 0u);
    send({0xE1000600u});  // dither and draw-to-display on
    send({0x24000000u, xy(0, 0), uvw(0, 0, 0), xy(4, 0), uvw(0, 0, 0x1FF), xy(0, 4), uvw(0, 0, 0)});
    EXPECT_EQ(gpu_read_gpustat() & 0xFFFFu, 0x07FFu);
    send({0xE6000001u});
    EXPECT_EQ((gpu_read_gpustat() >> 11) & 3u, 1u);
    send({0xE6000002u});
    EXPECT_EQ((gpu_read_gpustat() >> 11) & 3u, 2u);
    gpu_write_gp1(0x04000002u);
    EXPECT_EQ(gpu_read_gpustat() & 0x76000000u, 0x56000000u);
}

TEST_F(Gp0Command, Gp1ResetCommandBufferDropsUpload) {
    send({0xA0000000u, xy(0, 0), xy(4, 4), 0x00010001u});
    gpu_write_gp1(0x01000000u);
    EXPECT_EQ(gp0_state, 0u);
    send({0x60000000u | rgb(255, 0, 0), xy(8, 8), xy(1, 1)});
    EXPECT_EQ(px(8, 8), 0x1F);
}

}  // namespace

// The GPU as guest code drives it through the bus: a small program draws a
// frame with GP0 and GP1 port writes, the displayed area is scanned out and
// written as a PNG file; and vertical blanks reach the host frame at the
// video standard's rate in emulated time.
#include <gtest/gtest.h>

#include <vector>

#include "gpu_machine_fixture.h"
#include "gpu_test_support.h"
#include "runtime/core/video_timing.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_vblank.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/interrupts/interrupts.h"
#include "support/guest_gpu.h"
#include "support/temp_dir.h"

using namespace Tamarind::gputest;

namespace {

constexpr uint32_t kGp0 = 0x1F801810u;
constexpr uint32_t kGp1 = 0x1F801814u;

using Tamarind::test::guest_set_display;
void gp0(std::initializer_list<uint32_t> words) { Tamarind::test::guest_gp0(words); }

std::vector<uint32_t> scan_out_15(const GpuDisplayInfo& info) {
    std::vector<uint32_t> frame(static_cast<size_t>(info.width) * info.height);
    for (uint32_t y = 0; y < info.height; ++y) {
        for (uint32_t x = 0; x < info.width; ++x) {
            frame[y * info.width + x] = gpu_display_pixel_argb(&info, x, y);
        }
    }
    return frame;
}

using GpuFrame = GpuMachineTest;

TEST_F(GpuFrame, GuestDrawnFrameIsScannedOutToPng) {
    Tamarind::test::guest_draw_first_frame();
    EXPECT_EQ(psx_read_word(kGp1) & 0x14800000u, 0x14000000u);  // ready, display on

    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    ASSERT_EQ(info.width, 320u);
    ASSERT_EQ(info.height, 240u);
    EXPECT_EQ(info.display_y, 256u);
    EXPECT_EQ(info.depth24, 0u);
    Tamarind::test::TempDir dir;
    expect_frame_png("first_frame", 320, 240, scan_out_15(info), dir / "frame.png");

    // GPUREAD through the bus returns the sprite's first two texels.
    gp0({0xC0000000u, xy(640, 0), xy(2, 1)});
    EXPECT_EQ(psx_read_word(kGp0), 0x7C1F7C1Fu);
    EXPECT_EQ(psx_read_word(kGp1) & (1u << 27), 0u);
}

TEST_F(GpuFrame, TwentyFourBitFrameIsScannedOutToPng) {
    guest_set_display(0x11, 0);
    // 320 pixels of 24-bit colour are 480 VRAM columns per row.
    gp0({0xA0000000u, xy(0, 0), xy(480, 240)});
    for (int y = 0; y < 240; ++y) {
        std::vector<uint8_t> bytes(960);
        for (int x = 0; x < 320; ++x) {
            bytes[3 * x] = static_cast<uint8_t>(x * 255 / 319);
            bytes[3 * x + 1] = static_cast<uint8_t>(y);
            bytes[3 * x + 2] = ((x / 40 + y / 40) & 1) ? 255 : 0;
        }
        for (int i = 0; i < 960; i += 4) {
            psx_write_word(kGp0, bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                                     static_cast<uint32_t>(bytes[i + 3]) << 24);
        }
    }
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    ASSERT_EQ(info.depth24, 1u);
    ASSERT_EQ(info.width, 320u);
    ASSERT_EQ(info.frame_height, 240u);
    std::vector<uint32_t> frame(320 * 240);
    EXPECT_EQ(gpu_depth24_stage_scanout(&info, frame.data(), 320, 0), 240u);
    EXPECT_EQ(frame[0], 0xFF000000u);
    EXPECT_EQ(frame[239 * 320 + 319], 0xFFFFEF00u);
    EXPECT_EQ(gpu_display_pixel_argb(&info, 319, 239), 0xFFFFEF00u);
    Tamarind::test::TempDir dir;
    expect_frame_png("first_frame_24", 320, 240, frame, dir / "frame24.png");
}

std::vector<uint64_t> g_frame_cycles;
void record_frame() { g_frame_cycles.push_back(psx_get_cycle_count()); }

// Runs one emulated second in slices, counting vertical-blank interrupts.
int run_one_second() {
    int raised = 0;
    for (uint32_t done = 0; done < 33868800u; done += 4096) {
        psx_advance_cycles_slow(4096);
        if (i_stat & 1u) {
            ++raised;
            i_stat &= ~1u;
        }
    }
    return raised;
}

TEST_F(GpuFrame, VerticalBlanksReachTheHostFrameAtTheStandardsRate) {
    struct Case {
        uint32_t mode;
        int frames;
        uint32_t period;
    };
    for (const Case c : {Case{0x01, 60, 564480}, Case{0x09, 50, 677376}}) {
        SCOPED_TRACE(c.frames);
        psx_cycles_reset_for_boot();
        interrupts_init();
        guest_set_display(c.mode, 0);
        EXPECT_EQ(g_psx_vblank_cycles, c.period);
        g_frame_cycles.clear();
        gpu_set_vblank_callback(record_frame);
        const uint32_t lcf_before = lcf;
        const uint64_t start = psx_get_cycle_count();
        EXPECT_EQ(run_one_second(), c.frames);
        gpu_set_vblank_callback(nullptr);
        ASSERT_EQ(g_frame_cycles.size(), static_cast<size_t>(c.frames));
        EXPECT_EQ(lcf, lcf_before);  // an even number of flips
        // Each host frame runs at its vertical blank, one period apart.
        for (size_t i = 0; i < g_frame_cycles.size(); ++i) {
            EXPECT_EQ(g_frame_cycles[i] - start, (i + 1) * c.period) << i;
        }
    }
    psx_video_timing_set_pal(0);
}

}  // namespace

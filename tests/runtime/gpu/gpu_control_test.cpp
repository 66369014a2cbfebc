// GP1 commands and reset, GPUSTAT and GPUREAD.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gpu_test_support.h"
#include "host/frame/host_time.h"
#include "psx_irq.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/interrupts/vblank_events.h"

using namespace Tamarind::gputest;

namespace {

class GpuControl : public ::testing::Test {
protected:
    void SetUp() override {
        reset_gpu();
        ws_fb_n = 0;
        i_stat = 0;
        interrupts_set_cycles_since_vblank(0);
    }
    void TearDown() override {
        gpu_reset_state(1);
        interrupts_set_cycles_since_vblank(0);
        i_stat = 0;
    }
};

TEST_F(GpuControl, StatusAfterResetFollowsTheLineFlag) {
    gpu_write_gp1(0x00000000u);
    EXPECT_EQ(gpu_read_gpustat(), 0x14800000u);
    lcf = 1;
    EXPECT_EQ(gpu_read_gpustat(), 0x94800000u);
}

TEST_F(GpuControl, StatusAfterEachCommand) {
    struct Case {
        uint32_t gp1;
        uint32_t status;
    };
    // Each row starts from a fresh reset (display off, NTSC, DMA off).
    const Case cases[] = {
        {0x01000000u, 0x14800000u},  // command buffer reset
        {0x02000000u, 0x14800000u},  // acknowledge
        {0x03000000u, 0x14000000u},  // display on
        {0x03000001u, 0x14800000u},  // display off
        {0x04000001u, 0x36800000u},  // DMA FIFO
        {0x04000002u, 0x56800000u},  // DMA CPU to GPU: bits 25 and 30
        {0x04000003u, 0x76800000u},  // DMA GPU to CPU
        {0x05012345u, 0x14800000u},  // display area
        {0x06C60260u, 0x14800000u},  // horizontal range
        {0x07040010u, 0x14800000u},  // vertical range
        {0x08000001u, 0x14820000u},  // 320 wide
        {0x08000003u, 0x14860000u},  // 640 wide
        {0x08000004u, 0x14880000u},  // 480 lines
        {0x08000008u, 0x14900000u},  // PAL
        {0x08000010u, 0x14A00000u},  // 24-bit
        {0x08000020u, 0x14C00000u},  // interlace
        {0x08000040u, 0x14810000u},  // 368 wide
        {0x08000080u, 0x14804000u},  // reverse flag
        {0x080000FFu, 0x14FF4000u},  // everything
        {0x10000007u, 0x14800000u},  // information latch
        {0xC0000000u, 0x14800000u},  // top bits ignored: reset
    };
    for (const Case& c : cases) {
        gpu_reset_state(0);
        gpu_write_gp1(c.gp1);
        EXPECT_EQ(gpu_read_gpustat(), c.status) << std::hex << c.gp1;
    }
    gpu_reset_state(0);
    irq1_flag = 1;
    EXPECT_EQ(gpu_read_gpustat(), 0x15800000u);
    gpu_write_gp1(0x02000000u);
    EXPECT_EQ(gpu_read_gpustat(), 0x14800000u);
}

TEST_F(GpuControl, ResetRestoresRegistersButKeepsVramAndDisplayBuffers) {
    set_px(5, 5, 0x1234);
    send({0xE1000000u | 0x7FF, 0xE5000000u | 0x1FF, 0xE6000003u});
    gpu_write_gp1(0x03000000u);
    gpu_write_gp1(0x05000140u);
    gpu_write_gp1(0x080000FFu);
    EXPECT_EQ(psx_video_timing_is_pal(), 1);
    gpu_write_gp1(0x00000000u);
    EXPECT_EQ(px(5, 5), 0x1234);
    EXPECT_EQ(ws_fb_n, 1u);
    EXPECT_EQ(texpage_x, 0u);
    EXPECT_EQ(draw_offset_x, 0);
    EXPECT_EQ(set_mask_bit, 0u);
    EXPECT_EQ(display_area_x, 0u);
    EXPECT_EQ(h_display_x1, 0x200u);
    EXPECT_EQ(h_display_x2, 0xC00u);
    EXPECT_EQ(v_display_y1, 0x10u);
    EXPECT_EQ(v_display_y2, 0x100u);
    EXPECT_EQ(psx_video_timing_is_pal(), 0);
    EXPECT_EQ(gpu_read_gpustat(), 0x14800000u);
    gpu_reset_state(1);
    EXPECT_EQ(px(5, 5), 0);
}

TEST_F(GpuControl, PowerOnStandardAppliesAtInitNotAtReset) {
    gpu_set_power_on_video_mode(1);
    EXPECT_EQ(video_mode, 1u);
    EXPECT_EQ(g_psx_vblank_cycles, 677376u);
    gpu_write_gp1(0x00000000u);
    EXPECT_EQ(video_mode, 0u);
    EXPECT_EQ(g_psx_vblank_cycles, 564480u);
    gpu_init();
    EXPECT_EQ(video_mode, 1u);
    EXPECT_EQ(psx_video_timing_is_pal(), 1);
    gpu_set_power_on_video_mode(0);
    EXPECT_EQ(psx_video_timing_is_pal(), 0);
}

TEST_F(GpuControl, InformationLatch) {
    gpu_write_gp1(0x10000007u);
    EXPECT_EQ(gpu_read_gpuread(), 2u);
    gpu_write_gp1(0x10000000u);
    EXPECT_EQ(gpu_read_gpuread(), 2u);  // unchanged
    gpu_write_gp1(0x10000008u);
    EXPECT_EQ(gpu_read_gpuread(), 0u);
    send({0xE2012345u, 0xE3000000u | 17u | (33u << 10), 0xE4000000u | 300u | (200u << 10),
          0xE5000000u | 0x7FFu | (0x7FFu << 11)});
    // Each result keeps the top bits of the word before it.
    struct Case {
        uint32_t gp1;
        uint32_t expected;
    };
    const uint32_t prev = 0xABCDEF01u;
    const Case cases[] = {
        {0x10000005u, (prev & 0xFFC00000u) | 0x3FFFFFu},
        {0x10000002u, (prev & 0xFFF00000u) | 0x12345u},
        {0x1F000003u, (prev & 0xFFF00000u) | (33u << 10) | 17u},
        {0x10000004u, (prev & 0xFFF00000u) | (200u << 10) | 300u},
        {0x10000006u, 0x55555555u},  // unchanged
    };
    for (const Case& c : cases) {
        gpuread_data_last = prev;
        gpuread_latch = 0x55555555u;
        gpu_write_gp1(c.gp1);
        EXPECT_EQ(gpu_read_gpuread(), c.expected) << std::hex << c.gp1;
    }
}

TEST_F(GpuControl, DisplayBufferListKeepsTheNewestFour) {
    const uint32_t xs[] = {0, 320, 0, 640, 960, 100};
    for (int i = 0; i < 5; ++i) gpu_write_gp1(0x05000000u | xs[i]);
    ASSERT_EQ(ws_fb_n, 4u);
    EXPECT_EQ(ws_fb_base[0], 0u);
    EXPECT_EQ(ws_fb_base[1], 320u);
    EXPECT_EQ(ws_fb_base[2], 640u);
    EXPECT_EQ(ws_fb_base[3], 960u);
    gpu_write_gp1(0x05000000u | xs[5]);
    EXPECT_EQ(ws_fb_base[0], 320u);
    EXPECT_EQ(ws_fb_base[1], 640u);
    EXPECT_EQ(ws_fb_base[2], 960u);
    EXPECT_EQ(ws_fb_base[3], 100u);
    EXPECT_EQ(display_area_x, 100u);
}

TEST_F(GpuControl, DepthChangeClearsRowFlagsOnlyOnAChange) {
    s_d24_rows[7] = 1;
    s_d24_upload_x1 = 100;
    gpu_write_gp1(0x08000010u);
    EXPECT_EQ(s_d24_rows[7], 0);
    EXPECT_EQ(s_d24_upload_x1, 0u);
    s_d24_rows[7] = 1;
    gpu_write_gp1(0x08000010u);
    EXPECT_EQ(s_d24_rows[7], 1);
}

TEST_F(GpuControl, InterlaceFieldClearedOnlyWithInterlaceOff) {
    interlace_field = 1;
    gpu_write_gp1(0x08000020u);
    EXPECT_EQ(interlace_field, 1u);
    gpu_write_gp1(0x08000000u);
    EXPECT_EQ(interlace_field, 0u);
}

TEST_F(GpuControl, VerticalRangeChangeHoldsTwentyFourBitPresentation) {
    gpu_write_gp1(0x08000010u);
    gpu_write_gp1(0x07000000u | 16u | (256u << 10));  // first range: nothing known yet
    EXPECT_EQ(s_d24_present_hold, 0);
    EXPECT_EQ(s_d24_prev_disp_h, 240u);
    s_d24_upload_x1 = 640;
    gpu_write_gp1(0x07000000u | 16u | (256u << 10));  // same height
    EXPECT_EQ(s_d24_present_hold, 0);
    EXPECT_EQ(s_d24_upload_x1, 640u);
    gpu_write_gp1(0x07000000u | 40u | (200u << 10));  // new height
    EXPECT_EQ(s_d24_present_hold, 3);
    EXPECT_EQ(s_d24_upload_x1, 0u);
    EXPECT_EQ(s_d24_prev_disp_h, 160u);
    s_d24_present_hold = 0;
    gpu_write_gp1(0x07000000u | 200u | (40u << 10));  // empty range
    EXPECT_EQ(s_d24_present_hold, 3);
    EXPECT_EQ(s_d24_prev_disp_h, 160u);
    EXPECT_EQ(v_display_y1, 200u);
    EXPECT_EQ(v_display_y2, 40u);
}

TEST_F(GpuControl, CommandBufferResetDropsAHalfReceivedUpload) {
    send({0xA0000000u, xy(0, 0), xy(4, 1), 0x22221111u});
    EXPECT_EQ(gp0_state, 2u);
    gpu_write_gp1(0x01000000u);
    EXPECT_EQ(gp0_state, 0u);
    EXPECT_EQ(vram_write_remaining, 0u);
    send({0xE1000005u});  // taken as a command, not as pixels
    EXPECT_EQ(texpage_x, 5u);
    EXPECT_EQ(px(0, 0), 0x1111);
    EXPECT_EQ(px(2, 0), 0);
}

TEST_F(GpuControl, UnknownCommandsHalt) {
    const struct {
        uint32_t word;
        const char* text;
    } cases[] = {
        {0x0F000000u, "GPU GP1 unknown command 0x0F (word 0x0F000000)"},
        {0x20000000u, "GPU GP1 unknown command 0x20 (word 0x20000000)"},
        {0xFF000000u, "GPU GP1 unknown command 0x3F (word 0xFF000000)"},
    };
    for (const auto& c : cases) expect_fatal_halt([&] { gpu_write_gp1(c.word); }, c.text);
}

TEST_F(GpuControl, GpureadStreamsAVramToCpuTransfer) {
    upload(10, 20, 4, 1, {0x1111, 0x2222, 0x3333, 0x4444});
    gpu_write_gp1(0x10000007u);
    const uint64_t before = Tamarind::gp0::readback_history_total();
    send({0xC0000000u, xy(10, 20), xy(3, 1)});
    EXPECT_EQ(gpu_read_gpustat() & (1u << 27), 1u << 27);
    EXPECT_EQ(gpu_read_gpuread(), 0x22221111u);
    EXPECT_EQ(vram_read_active, 1u);
    // Last pixel low, the pixel right of the rectangle high.
    EXPECT_EQ(gpu_read_gpuread(), 0x44443333u);
    EXPECT_EQ(vram_read_active, 0u);
    EXPECT_EQ(gpu_read_gpustat() & (1u << 27), 0u);
    EXPECT_EQ(gpu_read_gpuread(), 2u);  // the latch again
    EXPECT_EQ(gpuread_data_last, 0x44443333u);
    ASSERT_EQ(Tamarind::gp0::readback_history_total(), before + 1);
    const Tamarind::gp0::ReadbackRecord& r = Tamarind::gp0::readback_history()[before % Tamarind::gp0::kReadbackHistory];
    EXPECT_EQ(r.reads, 2u);
    EXPECT_EQ(r.data[0], 0x22221111u);
    EXPECT_EQ(r.data[1], 0x44443333u);
}

TEST_F(GpuControl, GpureadWrapsAtTheVramEdges) {
    set_px(1023, 511, 0xAAAA);
    set_px(0, 511, 0xBBBB);
    set_px(1023, 0, 0xCCCC);
    set_px(0, 0, 0xDDDD);
    send({0xC0000000u, xy(1023, 511), xy(2, 2)});
    EXPECT_EQ(gpu_read_gpuread(), 0xBBBBAAAAu);
    EXPECT_EQ(gpu_read_gpuread(), 0xDDDDCCCCu);
    EXPECT_EQ(vram_read_active, 0u);
}

TEST_F(GpuControl, LineBitIsZeroDuringTheBlankInInterlacedHighResolution) {
    gpu_write_gp1(0x08000024u);  // 480 lines, interlaced, NTSC; range 16..256
    lcf = 1;
    interrupts_set_cycles_since_vblank(0);
    EXPECT_EQ(gpu_read_gpustat() >> 31, 0u);
    // 23 of 263 lines are blank: from 564480 * 23 / 263 cycles on the bit shows.
    interrupts_set_cycles_since_vblank(49365);
    EXPECT_EQ(gpu_read_gpustat() >> 31, 0u);
    interrupts_set_cycles_since_vblank(49366);
    EXPECT_EQ(gpu_read_gpustat() >> 31, 1u);
    gpu_write_gp1(0x08000020u);  // 240 lines: the flag shows at once
    interrupts_set_cycles_since_vblank(0);
    EXPECT_EQ(gpu_read_gpustat() >> 31, 1u);
}

int count_flips(int reads, uint32_t* vblanks) {
    int flips = 0;
    uint32_t last = gpu_read_gpustat() >> 31;
    *vblanks = 0;
    for (int i = 1; i < reads; ++i) {
        const uint32_t bit = gpu_read_gpustat() >> 31;
        if (bit != last) ++flips;
        last = bit;
        if (i_stat & 1) {
            ++*vblanks;
            i_stat = 0;
        }
    }
    return flips;
}

TEST_F(GpuControl, PollHackStandsInForTheVerticalBlank) {
    gpustat_poll_count = 0;
    psx_switch_set(PSX_SW_POLLHACK_VBLANK, "1");
    gpu_status_forget_poll_switch();
    const uint64_t fired = g_pollhack_vblank_count;
    uint32_t vblanks = 0;
    EXPECT_EQ(count_flips(2000, &vblanks), 2);
    EXPECT_EQ(vblanks, 2u);
    EXPECT_EQ(g_pollhack_vblank_count, fired + 2);
    for (const char* off : {"0", ""}) {
        psx_switch_set(PSX_SW_POLLHACK_VBLANK, off);
        gpu_status_forget_poll_switch();
        EXPECT_EQ(count_flips(2000, &vblanks), 0) << off;
        EXPECT_EQ(vblanks, 0u);
    }
    psx_switch_set(PSX_SW_POLLHACK_VBLANK, nullptr);
    gpu_status_forget_poll_switch();
    EXPECT_EQ(count_flips(2000, &vblanks), 0);
}

}  // namespace

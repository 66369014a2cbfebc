// The GPU's vertical-blank step: line flag, interrupt, host callback,
// deferred present, per-frame statistics and the split-screen trace.
#include <gtest/gtest.h>

#include "gpu_test_support.h"
#include "psx_irq.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_vblank.h"

using namespace Tamarind::gputest;

namespace {

int g_calls = 0;
int g_depth = 0;
int g_max_depth = 0;
bool g_rearm_once = false;

void counting_callback() {
    ++g_calls;
    ++g_depth;
    if (g_depth > g_max_depth) g_max_depth = g_depth;
    if (g_rearm_once) {
        g_rearm_once = false;
        gpu_vblank_arm_deferred_present();
        gpu_vblank_flush_present();  // reached again from inside the host frame
    }
    --g_depth;
}

class GpuVblank : public ::testing::Test {
protected:
    void SetUp() override {
        reset_gpu();
        gpu_set_vblank_callback(nullptr);
        gpu_vblank_clear_deferred_present();
        g_calls = g_depth = g_max_depth = 0;
        g_rearm_once = false;
        i_stat = 0;
    }
    void TearDown() override {
        gpu_set_vblank_callback(nullptr);
        gpu_vblank_clear_deferred_present();
        gpu_reset_state(1);
        i_stat = 0;
    }
};

TEST_F(GpuVblank, TickWithoutCallbackTogglesTheLineFlagAndRaisesTheInterrupt) {
    EXPECT_EQ(lcf, 0u);
    gpu_vblank_tick();
    EXPECT_EQ(lcf, 1u);
    EXPECT_EQ(i_stat & 1u, 1u);
    i_stat = 0;
    gpu_vblank_tick();
    EXPECT_EQ(lcf, 0u);
    EXPECT_EQ(i_stat & 1u, 1u);
    EXPECT_EQ(gpu_vblank_present_pending(), 0);
}

TEST_F(GpuVblank, OneCallbackPerTickWithoutNetplay) {
    gpu_set_vblank_callback(counting_callback);
    for (int i = 0; i < 3; ++i) gpu_vblank_tick();
    EXPECT_EQ(g_calls, 3);
    EXPECT_EQ(gpu_vblank_present_pending(), 0);
    gpu_set_vblank_callback(nullptr);
    gpu_vblank_tick();
    EXPECT_EQ(g_calls, 3);
}

TEST_F(GpuVblank, DeferredPresentIsDeliveredByAFlush) {
    gpu_set_vblank_callback(counting_callback);
    EXPECT_EQ(gpu_vblank_arm_deferred_present(), 0);
    EXPECT_EQ(gpu_vblank_arm_deferred_present(), 1);  // still one pending
    EXPECT_EQ(gpu_vblank_present_pending(), 1);
    gpu_vblank_flush_present();
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(gpu_vblank_present_pending(), 0);
    gpu_vblank_flush_present();
    EXPECT_EQ(g_calls, 1);
}

TEST_F(GpuVblank, FlushFromInsideTheCallbackDoesNotRecurse) {
    gpu_set_vblank_callback(counting_callback);
    gpu_vblank_arm_deferred_present();
    g_rearm_once = true;
    gpu_vblank_flush_present();
    // The inner flush returned at once; the outer one delivered the re-armed
    // present after the first call had returned.
    EXPECT_EQ(g_calls, 2);
    EXPECT_EQ(g_max_depth, 1);
    EXPECT_EQ(gpu_vblank_present_pending(), 0);
}

TEST_F(GpuVblank, FlushWithoutCallbackDropsThePendingPresent) {
    gpu_vblank_arm_deferred_present();
    gpu_vblank_flush_present();
    EXPECT_EQ(gpu_vblank_present_pending(), 0);
    gpu_vblank_arm_deferred_present();
    gpu_vblank_clear_deferred_present();
    EXPECT_EQ(gpu_vblank_present_pending(), 0);
    gpu_vblank_release_present_flush_guard();
    gpu_set_vblank_callback(counting_callback);
    gpu_vblank_flush_present();
    EXPECT_EQ(g_calls, 0);
}

TEST_F(GpuVblank, InterlaceFieldIsTheInverseOfTheLineFlag) {
    gpu_write_gp1(0x08000020u);
    for (int i = 0; i < 4; ++i) {
        gpu_vblank_tick();
        EXPECT_EQ(interlace_field, 1u - lcf);
    }
    gpu_write_gp1(0x08000000u);
    gpu_vblank_tick();
    EXPECT_EQ(interlace_field, 0u);
}

TEST_F(GpuVblank, DrawOffsetStatisticsRollOver) {
    gpu_vblank_tick();
    send({0xE5000000u | (5u << 11), 0xE5000000u | ((0x7FDu) << 11), 0xE5000000u | (2u << 11)});
    gpu_vblank_tick();
    EXPECT_EQ(g_doff_cnt_last, 3u);
    EXPECT_EQ(g_doff_min_last, -3);
    EXPECT_EQ(g_doff_max_last, 5);
    EXPECT_EQ(g_doff_cnt_this, 0u);
    EXPECT_EQ(g_doff_min_this, 0x7FFFFFFF);
    EXPECT_EQ(g_doff_max_this, -2147483647);
    gpu_vblank_tick();  // a frame without offsets keeps the last values
    EXPECT_EQ(g_doff_cnt_last, 3u);
    EXPECT_EQ(g_doff_max_last, 5);
}

TEST_F(GpuVblank, PollCounterRestartsAtEachTick) {
    for (int i = 0; i < 10; ++i) gpu_read_gpustat();
    EXPECT_EQ(gpustat_poll_count, 10u);
    gpu_vblank_tick();
    EXPECT_EQ(gpustat_poll_count, 0u);
}

// 320 x 240 display at x 0: tolerance 10.
void show_320x240() {
    gpu_write_gp1(0x08000001u);
    gpu_write_gp1(0x03000000u);
    gpu_write_gp1(0x05000000u);
}

void draw_area(int x1, int y1, int x2, int y2) {
    send({0xE3000000u | static_cast<uint32_t>(x1) | static_cast<uint32_t>(y1) << 10,
          0xE4000000u | static_cast<uint32_t>(x2) | static_cast<uint32_t>(y2) << 10});
}

TEST_F(GpuVblank, SplitScreenHalvesAreSeenAndAged) {
    show_320x240();
    gpu_vblank_tick();
    EXPECT_EQ(split_recent_left_age, 255);
    draw_area(0, 0, 159, 239);
    draw_area(160, 0, 319, 239);
    EXPECT_EQ(split_trace_this.left_seen, 1);
    EXPECT_EQ(split_trace_this.right_seen, 1);
    EXPECT_EQ(split_trace_this.display_w, 320);
    EXPECT_EQ(split_trace_this.display_h, 240);
    gpu_vblank_tick();
    EXPECT_EQ(split_recent_left_age, 0);
    EXPECT_EQ(split_recent_right_age, 0);
    EXPECT_EQ(split_trace_last.left_seen, 1);
    EXPECT_EQ(split_trace_this.display_w, 0);
    for (int i = 1; i <= 3; ++i) {
        gpu_vblank_tick();
        EXPECT_EQ(split_recent_left_age, i);
        EXPECT_EQ(split_recent_right_age, i);
    }
    // Within the tolerance still counts; a full-screen area is neither half.
    draw_area(8, 0, 150, 239);
    draw_area(0, 0, 319, 239);
    EXPECT_EQ(split_trace_this.left_seen, 1);
    EXPECT_EQ(split_trace_this.right_seen, 0);
}

TEST_F(GpuVblank, DisplaySizeChangeResetsTheAges) {
    show_320x240();
    draw_area(0, 0, 159, 239);
    gpu_vblank_tick();
    EXPECT_EQ(split_recent_left_age, 0);
    EXPECT_EQ(split_recent_right_age, 255);
    gpu_write_gp1(0x08000000u);  // 256 wide: tolerance 8, centre 128
    draw_area(128, 0, 255, 239);
    gpu_vblank_tick();
    EXPECT_EQ(split_recent_display_w, 256);
    EXPECT_EQ(split_recent_left_age, 255);
    EXPECT_EQ(split_recent_right_age, 0);
}

TEST_F(GpuVblank, SplitTraceIgnoresUnsuitableDisplays) {
    show_320x240();
    gpu_write_gp1(0x03000001u);  // display off
    draw_area(0, 0, 159, 239);
    EXPECT_EQ(split_trace_this.display_w, 0);
    gpu_write_gp1(0x03000000u);
    gpu_write_gp1(0x08000011u);  // 24-bit
    draw_area(0, 0, 159, 239);
    EXPECT_EQ(split_trace_this.display_w, 0);
    gpu_write_gp1(0x08000001u);
    gpu_write_gp1(0x07000000u | 16u | (100u << 10));  // 84 lines
    draw_area(0, 0, 159, 239);
    EXPECT_EQ(split_trace_this.display_w, 0);
    gpu_write_gp1(0x07000000u | 16u | (256u << 10));
    gpu_write_gp1(0x05000000u | 800u);  // past the right edge of VRAM
    draw_area(800, 0, 959, 239);
    EXPECT_EQ(split_trace_this.display_w, 0);
    gpu_write_gp1(0x00000000u);  // reset clears the trace
    EXPECT_EQ(split_recent_left_age, 255);
}

}  // namespace

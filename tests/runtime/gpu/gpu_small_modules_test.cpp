// VRAM dirty rows, the main-RAM size request and the renderer forwarding layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gpu_test_support.h"
#include "runtime/core/switches.h"
#include "psx_memory.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "runtime/core/ram_size.h"
#include "runtime/gpu/sw_renderer.h"

namespace {

class VramDirty : public ::testing::Test {
protected:
    void SetUp() override {
        Tamarind::gputest::reset_gpu();
        gpu_vram_dirty_set_tracking(1);
        gpu_vram_dirty_clear();
    }
    void TearDown() override { gpu_vram_dirty_set_tracking(0); }
    static bool row(int r) { return (gpu_vram_dirty_mask()[r >> 6] >> (r & 63)) & 1; }
};

TEST_F(VramDirty, RowsWrapAndBigRectsMarkAll) {
    gpu_vram_dirty_mark_rows(510, 4);
    EXPECT_EQ(gpu_vram_dirty_row_count(), 4);
    for (int r : {510, 511, 0, 1}) EXPECT_TRUE(row(r)) << r;
    gpu_vram_dirty_mark_rect(0, 0, 16, 512);
    EXPECT_EQ(gpu_vram_dirty_row_count(), 512);
    gpu_vram_dirty_clear();
    EXPECT_EQ(gpu_vram_dirty_row_count(), 0);
    EXPECT_EQ(gpu_vram_dirty_any(), 0);
    gpu_vram_dirty_mark_rect(0, 3, 0, 5);  // zero width: nothing
    EXPECT_EQ(gpu_vram_dirty_any(), 0);
}

TEST_F(VramDirty, OffMeansEverythingCounts) {
    gpu_vram_dirty_set_tracking(0);
    EXPECT_EQ(gpu_vram_dirty_any(), 1);
    EXPECT_EQ(gpu_vram_dirty_row_count(), 512);
    EXPECT_EQ(gpu_vram_dirty_tracking(), 0);
}

TEST_F(VramDirty, WritersMarkTheirRows) {
    Tamarind::gputest::send({0x60000000u, Tamarind::gputest::xy(0, 40), Tamarind::gputest::xy(4, 2)});  // rect rows 40, 41
    Tamarind::gputest::upload(0, 100, 2, 1, {1, 2});                                 // upload row 100
    Tamarind::gputest::send({0x80000000u, Tamarind::gputest::xy(0, 0), Tamarind::gputest::xy(0, 200), Tamarind::gputest::xy(1, 1)});
    EXPECT_EQ(gpu_vram_dirty_row_count(), 4);
    for (int r : {40, 41, 100, 200}) EXPECT_TRUE(row(r)) << r;
}

TEST(VramDirtyVerify, ReadsSwitchOnce) {
    // Only the first call after start-up reads the environment.
    gpu_vram_dirty_reset_env_for_test();
    psx_switch_set(PSX_SW_NET_VRAM_DIRTY_VERIFY, "yes");
    EXPECT_EQ(gpu_vram_dirty_verify_enabled(), 1);
    psx_switch_set(PSX_SW_NET_VRAM_DIRTY_VERIFY, "0");
    EXPECT_EQ(gpu_vram_dirty_verify_enabled(), 1);
    psx_switch_set(PSX_SW_NET_VRAM_DIRTY_VERIFY, nullptr);
    gpu_vram_dirty_reset_env_for_test();
    EXPECT_EQ(gpu_vram_dirty_verify_enabled(), 0);
}

TEST(RamSize, RequestAppliesOnlyAtInitialisation) {
    psx_ram_reset_size_request();
    EXPECT_EQ(psx_ram_apply_size_request(), 0x1FFFFFu);
    EXPECT_EQ(memory_get_ram_bytes(), 0x200000u);
    EXPECT_EQ(psx_ram_8mb_active(), 0);
    EXPECT_EQ(psx_mod_set_main_ram_8mb(5), 1);
    EXPECT_EQ(memory_get_ram_bytes(), 0x200000u);  // still a wish
    EXPECT_EQ(psx_ram_apply_size_request(), 0x7FFFFFu);
    EXPECT_EQ(g_psx_ram_size, 0x800000u);
    EXPECT_EQ(psx_ram_8mb_active(), 1);
    psx_ram_reset_size_request();
    psx_ram_apply_size_request();
    EXPECT_EQ(g_psx_ram_mask, 0x1FFFFFu);
}

// Vulkan never has a table; OpenGL always has one, before any context too,
// so start-up chooses it before the first GPU reset.
TEST(RenderLayer, VulkanFallsBackToSoftwareAndOpenGLIsAlwaysChosen) {
    testing::internal::CaptureStdout();
    gr_set_backend(2);
    const std::string vk = testing::internal::GetCapturedStdout();
    EXPECT_NE(vk.find("tamarind: renderer = vulkan requested but unavailable"), std::string::npos);
    EXPECT_EQ(gr_backend(), 0);
    EXPECT_STREQ(gr_current_backend()->name, "software");
    testing::internal::CaptureStdout();
    gr_set_backend(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tamarind: renderer = opengl (opengl)\n");
    EXPECT_EQ(gr_backend(), 1);
    EXPECT_STREQ(gr_current_backend()->name, "opengl");
    testing::internal::CaptureStdout();
    gr_set_backend(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(gr_backend(), 0);
    EXPECT_STREQ(gr_current_backend()->name, "software");
}

TEST(RenderLayer, NullSlotsAreHarmless) {
    Tamarind::gputest::reset_gpu();
    gr_set_dither(1);
    gr_display_mode_changed();
    gr_set_depth_triangle(1, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(gr_vram_upload_set_open(1), 0);
    // The software backend has wide surfaces; without one the output is empty.
    EXPECT_EQ(gr_wide_supported(), 1);
    EXPECT_EQ(gr_render_wide_display(nullptr, 0, 0, 0, 0), 0);
    char buf[8];
    EXPECT_EQ(vk_perf_json(buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "[]");
    EXPECT_EQ(vk_perf_json(buf, 2), 0);
}

TEST(RenderLayer, TexelBoxes) {
    const int x[3] = {0, 20, 0}, y[3] = {0, 0, 20}, u[3] = {10, 30, 10}, v[3] = {0, 0, 0};
    int32_t box[4];
    gr_triangle_texel_box(x, y, u, v, 0, box);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[2], 29);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[3], 0);
    gr_triangle_texel_box(x, y, u, v, 1, box);
    EXPECT_EQ(box[2], 30);
    gr_rect_texel_box(200, 0, 300, 1, box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[2], 255);
    gr_rect_texel_box(16, 0, 32, 1, box);
    EXPECT_EQ(box[0], 16);
    EXPECT_EQ(box[2], 31);
}

TEST(RenderLayer, PeekOutsideVramIsZero) {
    Tamarind::gputest::reset_gpu();
    Tamarind::gputest::set_px(0, 0, 0x1234);
    EXPECT_EQ(gpu_vram_peek(0, 0), 0x1234);
    EXPECT_EQ(gpu_vram_peek(1024, 0), 0);
    EXPECT_EQ(gpu_vram_peek(0, 512), 0);
    EXPECT_EQ(gpu_get_vram_bytes(), 0x100000u);
}

}  // namespace

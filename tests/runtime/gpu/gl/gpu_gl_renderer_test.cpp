// The renderer's diagnostic reads without GL: the coherence ring answers its
// newest 65,536 entries and nothing older or not yet written.
#include <gtest/gtest.h>

#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_state.h"

#include <cstring>

namespace {

TEST(GlRendererDiag, TheCoherenceRingAnswersItsNewest65536Entries) {
    const uint64_t saved_seq = s_coh_seq;
    static uint8_t saved_ring[65536][16];
    std::memcpy(saved_ring, s_coh_ring, sizeof saved_ring);

    s_coh_seq = 200000;
    const uint64_t oldest = s_coh_seq - 65536;
    uint8_t* e = s_coh_ring[oldest & 0xFFFF];
    const uint32_t frame = 0x00C0FFEEu;
    const int16_t corners[4] = {-3, 7, 1023, 511};
    std::memcpy(e, &frame, 4);
    e[4] = 9;
    std::memcpy(e + 6, corners, 8);
    struct Case {
        uint64_t n;
        int found;
    } cases[] = {{oldest, 1}, {oldest - 1, 0}, {s_coh_seq - 1, 1}, {s_coh_seq, 0}, {s_coh_seq + 5, 0}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(gl_renderer_coh_get(c.n, nullptr, nullptr, nullptr), c.found) << c.n;
    uint32_t got_frame = 0;
    int kind = 0;
    int16_t got[4] = {};
    ASSERT_EQ(gl_renderer_coh_get(oldest, &got_frame, &kind, got), 1);
    EXPECT_EQ(got_frame, frame);
    EXPECT_EQ(kind, 9);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], corners[i]) << i;
    EXPECT_EQ(gl_renderer_coh_total(), 200000u);

    s_coh_seq = saved_seq;
    std::memcpy(s_coh_ring, saved_ring, sizeof saved_ring);
}

// What a coherence record keeps and marks: the corners' low 16 bits as
// passed, the frame it was written in, and for uploads, fills, copy
// destinations and primitives the 16 x 16 cells of the area inside VRAM.
TEST(GlRendererDiag, CoherenceRecordsKeepTheirCornersAndMarkOnlyChangesInsideVram) {
    const uint64_t saved_seq = s_coh_seq, saved_marks = s_probe_dirty_marks, saved_frame = s_frame_count;
    static uint8_t saved_ring[65536][16];
    std::memcpy(saved_ring, s_coh_ring, sizeof saved_ring);
    uint64_t saved_dirty[32];
    std::memcpy(saved_dirty, s_present_dirty, sizeof saved_dirty);

    struct Case {
        int kind, x0, y0, x1, y1;
        int marked_row_lo, marked_row_hi;  // -1: nothing marked
        uint64_t bits;
    } cases[] = {
        {2, 1020, 0, 1030, 15, 0, 0, 1ull << 63},  // x1 clamps to 1023 for the cells only
        {1, -1, 20, 40, 47, 1, 2, 0x7ull},
        {5, 30, 40, 10, 50, -1, -1, 0},  // inverted: nothing inside
        {4, 0, 500, 15, 600, 31, 31, 0x1ull},
        {3, 0, 0, 1023, 511, -1, -1, 0},  // a copy's source marks nothing
        {7, 0, 0, 1023, 511, -1, -1, 0},
        {10, 0, 0, 1023, 511, -1, -1, 0},
    };
    s_frame_count = 0x123456789ull;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::memset(s_present_dirty, 0, sizeof s_present_dirty);
        const uint64_t seq = s_coh_seq, marks = s_probe_dirty_marks;
        coh_record(c.kind, c.x0, c.y0, c.x1, c.y1);
        ASSERT_EQ(s_coh_seq, seq + 1);
        uint32_t frame = 0;
        int kind = 0;
        int16_t corners[4] = {};
        ASSERT_EQ(gl_renderer_coh_get(seq, &frame, &kind, corners), 1);
        EXPECT_EQ(frame, 0x23456789u);
        EXPECT_EQ(kind, c.kind);
        const int given[4] = {c.x0, c.y0, c.x1, c.y1};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<uint16_t>(corners[i]), static_cast<uint16_t>(given[i])) << i;
        EXPECT_EQ(s_probe_dirty_marks, marks + (c.marked_row_lo >= 0 ? 1 : 0));
        for (int row = 0; row < 32; ++row) {
            const bool in = c.marked_row_lo <= row && row <= c.marked_row_hi;
            EXPECT_EQ(s_present_dirty[row], in ? c.bits : 0ull) << row;
        }
    }
    // The record after the 65,536th goes back to the first slot.
    s_coh_seq = 65536;
    coh_record(9, 1, 2, 3, 4);
    EXPECT_EQ(s_coh_seq, 65537u);
    EXPECT_EQ(s_coh_ring[0][4], 9);
    EXPECT_EQ(gl_renderer_coh_get(65536, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(gl_renderer_coh_get(0, nullptr, nullptr, nullptr), 0);

    s_coh_seq = saved_seq;
    s_probe_dirty_marks = saved_marks;
    s_frame_count = saved_frame;
    std::memcpy(s_coh_ring, saved_ring, sizeof saved_ring);
    std::memcpy(s_present_dirty, saved_dirty, sizeof saved_dirty);
}

// A triangle's marks: its box cut to the drawing area (one pixel more right
// and down with precise corners) goes into the pack area, into the stale
// stencil above 1x and, unless the CPU copy is the authority, into the
// CPU-dirty area; the GPU-dirty flag is set even when nothing is left.
TEST(GlRendererDiag, APrimitiveMarksItsBoxInsideTheDrawingArea) {
    const uint64_t saved_seq = s_coh_seq, saved_prims = s_scene_prims;
    const uint32_t saved_bdg = s_bdg_prims;
    const int saved_area[4] = {s_area_x1, s_area_y1, s_area_x2, s_area_y2};
    const int saved_pc = s_pc_valid, saved_scale = s_out_scale, saved_dual = s_cpu_auth_dual, saved_dirty = s_gpu_dirty;
    const VramRect saved_pack = s_pack_dirty, saved_cpu = s_cpu_dirty, saved_stale = s_stencil_stale;
    const int saved_hd = s_hd_native_authority, saved_skip = s_depth24_skip_up;
    const uint64_t saved_marks = s_probe_dirty_marks;
    uint64_t saved_present[32];
    std::memcpy(saved_present, s_present_dirty, sizeof saved_present);
    s_hd_native_authority = s_depth24_skip_up = 0;

    struct Case {
        const char* name;
        int xs[3], ys[3];
        int precise, scale, dual;
        int rec[4];          // the record's corners
        int box[4];          // the area marked; box[0] -1: none
        int stale, cpu, gpu;  // marked into the stale stencil, the CPU-dirty area, GPU-dirty set
    } cases[] = {
        {"inside", {10, 20, 15}, {30, 30, 40}, 0, 1, 0, {10, 30, 20, 40}, {10, 30, 20, 40}, 0, 1, 1},
        {"precise", {10, 20, 15}, {30, 30, 40}, 1, 1, 0, {10, 30, 21, 41}, {10, 30, 21, 41}, 0, 1, 1},
        {"cut by the area", {-8, 150, 50}, {90, 95, 120}, 0, 2, 0, {0, 90, 99, 99}, {0, 90, 99, 99}, 1, 1, 1},
        {"outside the area", {200, 220, 210}, {10, 10, 20}, 0, 2, 0, {200, 10, 99, 20}, {-1, 0, 0, 0}, 0, 0, 1},
        {"dual raster", {10, 20, 15}, {30, 30, 40}, 0, 1, 1, {10, 30, 20, 40}, {10, 30, 20, 40}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s_area_x1 = 0, s_area_y1 = 0, s_area_x2 = 99, s_area_y2 = 99;
        s_pc_valid = c.precise;
        s_out_scale = c.scale;
        s_cpu_auth_dual = c.dual;
        s_gpu_dirty = 0;
        s_pack_dirty = s_cpu_dirty = s_stencil_stale = VramRect{};
        const uint64_t seq = s_coh_seq, prims = s_scene_prims;
        const uint32_t bdg = s_bdg_prims;
        mark_prim_dirty(c.xs, c.ys);
        EXPECT_EQ(s_scene_prims, prims + 1);
        EXPECT_EQ(s_bdg_prims, bdg + 1);
        int kind = 0;
        int16_t corners[4] = {};
        ASSERT_EQ(gl_renderer_coh_get(seq, nullptr, &kind, corners), 1);
        EXPECT_EQ(kind, 5);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(corners[i], c.rec[i]) << i;
        const bool marked = c.box[0] >= 0;
        auto same = [&](const VramRect& r, bool want) {
            if (!want) return r.valid == 0;
            return r.valid && r.x0 == c.box[0] && r.y0 == c.box[1] && r.x1 == c.box[2] && r.y1 == c.box[3];
        };
        EXPECT_TRUE(same(s_pack_dirty, marked));
        EXPECT_TRUE(same(s_stencil_stale, marked && c.stale));
        EXPECT_TRUE(same(s_cpu_dirty, marked && c.cpu));
        EXPECT_EQ(s_gpu_dirty, c.gpu);
    }

    s_coh_seq = saved_seq;
    s_scene_prims = saved_prims;
    s_bdg_prims = saved_bdg;
    s_area_x1 = saved_area[0], s_area_y1 = saved_area[1], s_area_x2 = saved_area[2], s_area_y2 = saved_area[3];
    s_pc_valid = saved_pc;
    s_out_scale = saved_scale;
    s_cpu_auth_dual = saved_dual;
    s_gpu_dirty = saved_dirty;
    s_pack_dirty = saved_pack;
    s_cpu_dirty = saved_cpu;
    s_stencil_stale = saved_stale;
    s_hd_native_authority = saved_hd;
    s_depth24_skip_up = saved_skip;
    s_probe_dirty_marks = saved_marks;
    std::memcpy(s_present_dirty, saved_present, sizeof saved_present);
}

}  // namespace

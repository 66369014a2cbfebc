// The GPU event timeline, the upload history's limit and the texture-correction
// switch as the GP0 path and the precision layer see it.
#include <gtest/gtest.h>

#include "gpu_test_support.h"
#include "runtime/core/trace_context.h"
#include "psx_memory.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gpu_quad_capture.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_timeline.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/gpu_transfer_history.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/pgxp/pgxp.h"

namespace {

using Tamarind::gputest::rgb;
using Tamarind::gputest::send;
using Tamarind::gputest::xy;

class GpuTimeline : public ::testing::Test {
protected:
    void SetUp() override { gpu_timeline_reset(); }
    void TearDown() override { gpu_timeline_reset(); }
};

TEST_F(GpuTimeline, KeepsTheNewestAndFreezes) {
    for (uint32_t i = 0; i < 40000; ++i) {
        s_frame_count = i / 10;
        gpu_timeline_note(1 + static_cast<int>(i % 9), i, ~i);
    }
    GpuTimelineEntry e{};
    EXPECT_EQ(gpu_timeline_total(), 40000u);
    EXPECT_EQ(gpu_timeline_get(7000, &e), 0);  // overwritten
    EXPECT_EQ(gpu_timeline_get(7231, &e), 0);
    ASSERT_EQ(gpu_timeline_get(7232, &e), 1);  // the oldest still held
    EXPECT_EQ(e.a, 7232u);
    EXPECT_EQ(e.b, ~7232u);
    EXPECT_EQ(e.frame, 723u);
    EXPECT_EQ(e.kind, 1 + 7232 % 9);
    EXPECT_EQ(gpu_timeline_get(40000, &e), 0);
    gpu_timeline_set_frozen(1);
    gpu_timeline_note(6, 1, 2);
    EXPECT_EQ(gpu_timeline_total(), 40000u);
    ASSERT_EQ(gpu_timeline_get(39999, &e), 1);
    EXPECT_EQ(e.a, 39999u);
    gpu_timeline_set_frozen(0);
    gpu_timeline_note(6, 1, 2);
    EXPECT_EQ(gpu_timeline_total(), 40001u);
}

TEST(GpuTimelineNames, KindsAndUnknown) {
    EXPECT_STREQ(gpu_timeline_kind_name(1), "vblank");
    EXPECT_STREQ(gpu_timeline_kind_name(8), "disp_capture");
    EXPECT_STREQ(gpu_timeline_kind_name(9), "fill");
    EXPECT_STREQ(gpu_timeline_kind_name(0), "?");
    EXPECT_STREQ(gpu_timeline_kind_name(10), "?");
}

TEST(GpuUploadHistory, The129thUploadIsNotRecorded) {
    psx_runtime_reset_all();
    Tamarind::gputest::reset_gpu();
    ASSERT_EQ(gpu_get_a0_count(), 0);
    for (int i = 0; i < 129; ++i) send({0xA0000000u, xy(i, 3), xy(1, 1), 0x00010000u | static_cast<uint32_t>(i)});
    EXPECT_EQ(gpu_get_a0_count(), 128);
    int x = -1, y = 0, w = 0, h = 0;
    uint32_t fw0 = 0, fw1 = 0, words = 0;
    ASSERT_EQ(gpu_get_a0_history(127, &x, &y, &w, &h, &fw0, &fw1, &words), 1);
    EXPECT_EQ(x, 127);
    EXPECT_EQ(gpu_get_a0_history(128, &x, &y, &w, &h, &fw0, &fw1, &words), 0);
}

// An upload's record holds the guest at its set-up: the function, the frame,
// and with a CPU view its registers and the stack words from sp that lie
// inside RAM; the data words it received are counted, the first four kept.
TEST(GpuUploadHistory, ARecordHoldsTheGuestAtItsSetUp) {
    psx_runtime_reset_all();
    Tamarind::gputest::reset_gpu();
    gpu_init();
    CPUState* const cpu_before = debug_cpu_ptr;
    CPUState cpu{};
    const uint32_t sp = 0x80000000u + g_psx_ram_size - 16;  // room for four stack words
    for (uint32_t i = 0; i < 4; ++i) psx_write_word(sp + 4 * i, 0x51u + i);
    for (uint32_t i = 0; i < 8; ++i) psx_write_word(0x80000000u + 4 * i, 0xBADu);  // where a mirror would lead
    cpu.gpr[PSX_REG_SP] = sp;
    cpu.gpr[PSX_REG_RA] = 0x80011110u;
    cpu.gpr[PSX_REG_S1] = 0x11u;
    cpu.gpr[PSX_REG_S2] = 0x22u;
    cpu.gpr[PSX_REG_A0] = 0xA0u;
    cpu.gpr[PSX_REG_A1] = 0xA1u;
    g_debug_current_func_addr = 0x80012340u;
    s_frame_count = 0x100000007ull;  // its low 32 bits are kept
    for (CPUState* view : {&cpu, static_cast<CPUState*>(nullptr)}) {
        debug_cpu_ptr = view;
        // 3 x 3 pixels take five words.
        send({0xA0000000u, xy(8, 8), xy(3, 3), 0x10u, 0x20u, 0x30u, 0x40u, 0x50u});
    }
    debug_cpu_ptr = cpu_before;
    ASSERT_EQ(gpu_get_a0_count(), 2);
    const Tamarind::gp0::UploadRecord* r = Tamarind::gp0::upload_history();
    const uint32_t first[4] = {0x10u, 0x20u, 0x30u, 0x40u};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r[k].x, 8);
        EXPECT_EQ(r[k].h, 3);
        EXPECT_EQ(r[k].word_count, 5u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r[k].first_words[i], first[i]);
        EXPECT_EQ(r[k].func, 0x80012340u);
        EXPECT_EQ(r[k].frame, 7u);
    }
    EXPECT_EQ(r[0].sp, sp);
    EXPECT_EQ(r[0].ra, 0x80011110u);
    EXPECT_EQ(r[0].s1, 0x11u);
    EXPECT_EQ(r[0].s2, 0x22u);
    EXPECT_EQ(r[0].a0, 0xA0u);
    EXPECT_EQ(r[0].a1, 0xA1u);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(r[0].stack[i], i < 4 ? 0x51u + i : 0u) << i;
    EXPECT_EQ(r[1].sp, 0u);
    EXPECT_EQ(r[1].ra, 0u);
    EXPECT_EQ(r[1].stack[0], 0u);
    g_debug_current_func_addr = 0;
    s_frame_count = 0;
    gpu_init();
}

class TextureCorrection : public ::testing::Test {
protected:
    void SetUp() override {
        Tamarind::gputest::reset_gpu();
        gte_geometry_correction_set(0);
        gpu_texture_correction_set(0);
    }
    void TearDown() override {
        gte_geometry_correction_set(0);
        gpu_texture_correction_set(0);
        pgxp_set_enabled(0);
    }
    static uint64_t no_correction() {
        uint64_t n = 0;
        gpu_texture_correction_stats(nullptr, nullptr, &n, nullptr, nullptr);
        return n;
    }
    static void textured_triangle() {
        send({0x24808080u, xy(0, 0), 0x00000000u, xy(8, 0), 0x00000008u, xy(0, 8), 0x00000800u});
    }
};

TEST_F(TextureCorrection, PrecisionLayerStaysOnForGeometryCorrection) {
    gpu_texture_correction_set(1);
    EXPECT_EQ(gpu_texture_correction_enabled(), 1);
    EXPECT_NE(pgxp_enabled(), 0u);
    gte_geometry_correction_set(1);
    gpu_texture_correction_set(0);
    EXPECT_EQ(gpu_texture_correction_enabled(), 0);
    EXPECT_NE(pgxp_enabled(), 0u);
    gte_geometry_correction_set(0);
    gpu_pgxp_rederive_enable();
    EXPECT_EQ(pgxp_enabled(), 0u);
}

TEST_F(TextureCorrection, SwitchReachesTexturedTriangles) {
    uint64_t attempts0 = 0, attempts1 = 0;
    gpu_texture_correction_stats(&attempts0, nullptr, nullptr, nullptr, nullptr);
    const uint64_t off0 = no_correction();
    textured_triangle();
    EXPECT_EQ(no_correction(), off0 + 1);
    gpu_texture_correction_set(1);
    textured_triangle();
    EXPECT_EQ(no_correction(), off0 + 1);  // tried: no source or no depth, but not "off"
    gpu_texture_correction_stats(&attempts1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(attempts1, attempts0 + 2);
}

// With geometry correction on, a polygon whose words came with no guest
// address still asks the precision layer for each vertex: the word alone can
// be found in the coprocessor's geometry cache.
TEST_F(TextureCorrection, VerticesWithNoAddressAreStillLookedUp) {
    gte_geometry_correction_set(1);
    gpu_set_gp0_source(0xFFFFFFFFu);
    PGXPStats before{}, after{};
    pgxp_get_stats(&before);
    send({0x20808080u, xy(0, 0), xy(8, 0), xy(0, 8)});
    pgxp_get_stats(&after);
    EXPECT_EQ(after.lookups, before.lookups + 3);
    EXPECT_EQ(after.tri_native + after.tri_mixed + after.tri_precise,
              before.tri_native + before.tri_mixed + before.tri_precise + 1);
}

// A run's records start empty when the GPU is initialised for it; a reset
// the guest asks for keeps them.
TEST(GpuUploadHistory, InitialisationEmptiesTheRecordsAResetKeeps) {
    psx_runtime_reset_all();
    Tamarind::gputest::reset_gpu();
    gpu_init();
    send({0xA0000000u, xy(4, 3), xy(1, 1), 0x00007FFFu});
    send({0xC0000000u, xy(4, 3), xy(1, 1)});
    send({0x02000000u | rgb(1, 2, 3), xy(0, 0), xy(16, 1)});
    ASSERT_EQ(gpu_get_a0_count(), 1);
    ASSERT_EQ(gpu_get_c0_total(), 1u);
    ASSERT_EQ(gpu_get_opcode_count(0x02), 1u);
    gpu_write_gp1(0x00000000u);
    EXPECT_EQ(gpu_get_a0_count(), 1);
    EXPECT_EQ(gpu_get_c0_total(), 1u);
    EXPECT_EQ(gpu_get_opcode_count(0x02), 1u);
    gpu_init();
    EXPECT_EQ(gpu_get_a0_count(), 0);
    EXPECT_EQ(gpu_get_c0_total(), 0u);
    EXPECT_EQ(gpu_get_opcode_count(0x02), 0u);
    Tamarind::gputest::reset_gpu();
}

TEST(GpuDiagQueries, CountersAndRingInterface) {
    Tamarind::gputest::reset_gpu();
    const uint64_t words0 = gpu_get_gp0_count();
    uint64_t fill0 = 0, fill1 = 0;
    gpu_get_gp0_stats(nullptr, &fill0, nullptr, nullptr, nullptr);
    const uint32_t op0 = gpu_get_opcode_count(0x02);
    send({0x02000000u | rgb(1, 2, 3), xy(0, 0), xy(16, 1)});
    send({0xE3000000u | 5u | (6u << 10), 0xE4000000u | 100u | (50u << 10), 0xE5000000u | 3u | (4u << 11)});
    EXPECT_EQ(gpu_get_gp0_count(), words0 + 6);
    EXPECT_EQ(gpu_get_opcode_count(0x02), op0 + 1);
    gpu_get_gp0_stats(nullptr, &fill1, nullptr, nullptr, nullptr);
    EXPECT_EQ(fill1, fill0 + 1);
    int32_t area[6];
    gpu_get_draw_area(area);
    EXPECT_EQ(area[0], 5);
    EXPECT_EQ(area[1], 6);
    EXPECT_EQ(area[2], 100);
    EXPECT_EQ(area[3], 50);
    EXPECT_EQ(area[4], 3);
    EXPECT_EQ(area[5], 4);
    EXPECT_EQ(psx_mod_texture_banks_supported(), 0);  // the software renderer
    EXPECT_EQ(gpu_gp0_ring_total(), 0u);
    EXPECT_EQ(gpu_gp0_ring_capacity(), 0u);
    EXPECT_EQ(gpu_gp0_ring_max_words(), 12u);
    int oldest = 7, newest = 7;
    gpu_gp0_ring_frame_span(&oldest, &newest);
    EXPECT_EQ(oldest, 0);
    EXPECT_EQ(newest, 0);
}

}  // namespace

namespace {

// The projective render scope: nothing opens without a request; with one,
// the scope turns the precision layer on for its duration, and projective
// rendering is in force only while a render pass runs inside it.
TEST(GpuRenderProjective, TheScopeOpensOnRequestAndHoldsThePrecisionLayer) {
    psx_runtime_reset_all();
    pgxp_set_enabled(0);  // what an earlier test in the process switched on
    ASSERT_EQ(pgxp_enabled(), 0u);
    EXPECT_EQ(gpu_render_projective_begin(), 1) << "nothing requested: nothing to open";
    EXPECT_EQ(gpu_render_projective_scope_open(), 0);
    EXPECT_EQ(pgxp_enabled(), 0u);

    psx_mod_set_render_projective(1);
    EXPECT_EQ(pgxp_projection_tracking(), 1) << "the request keeps projections tracked";
    g_psx_render_pass_active = 1;
    EXPECT_EQ(gpu_render_projective_enabled(), 0) << "no scope yet";
    g_psx_render_pass_active = 0;
    ASSERT_EQ(gpu_render_projective_begin(), 1);
    EXPECT_EQ(gpu_render_projective_scope_open(), 1);
    EXPECT_NE(pgxp_enabled(), 0u);
    EXPECT_EQ(pgxp_cpu_mode(), 1u);
    EXPECT_EQ(gpu_render_projective_enabled(), 0) << "no render pass";
    g_psx_render_pass_active = 1;
    EXPECT_EQ(gpu_render_projective_enabled(), 1);
    EXPECT_EQ(gpu_render_projective_begin(), 1) << "already open";
    g_psx_render_pass_active = 0;

    gpu_render_projective_end();
    EXPECT_EQ(gpu_render_projective_scope_open(), 0);
    EXPECT_EQ(pgxp_enabled(), 0u) << "one end closes the one scope";
    gpu_render_projective_end();
    psx_mod_set_render_projective(0);
    EXPECT_EQ(pgxp_projection_tracking(), 0);
    psx_mod_set_native_wide_projection_correction(1);
    psx_mod_set_render_projective(0);
    EXPECT_EQ(pgxp_projection_tracking(), 1) << "native-wide correction still needs them";
    psx_mod_set_native_wide_projection_correction(0);
    EXPECT_EQ(pgxp_projection_tracking(), 0);
    EXPECT_EQ(pgxp_enabled(), 0u);
    psx_runtime_reset_all();
}

// A session start drops the request and any open scope.
TEST(GpuRenderProjective, SessionResetClosesTheScope) {
    psx_runtime_reset_all();
    const uint32_t enabled = pgxp_enabled();
    psx_mod_set_render_projective(1);
    ASSERT_EQ(gpu_render_projective_begin(), 1);
    render_pass_reset_session();
    EXPECT_EQ(gpu_render_projective_scope_open(), 0);
    EXPECT_EQ(gpu_render_projective_requested(), 0);
    EXPECT_EQ(pgxp_enabled(), enabled) << "the precision layer as it was before the scope";
    psx_runtime_reset_all();
}

}  // namespace

namespace {

// The debug server's shaded-quad capture: armed, it records the Gouraud
// quads drawn (vertices with the offset applied, 24-bit colours); taking it
// ends it, so quads drawn afterwards are not added.
TEST(GpuShadedQuadCapture, RecordsUntilTaken) {
    gpu_reset_state(1);
    send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u | 4u});  // offset x 4
    auto quad = [] {
        send({0x38000000u | rgb(255, 0, 0), xy(10, 10), rgb(0, 255, 0), xy(60, 10), rgb(0, 0, 255), xy(10, 60),
              rgb(255, 255, 255), xy(60, 60)});
    };
    quad();  // not armed: not recorded
    gpu_arm_shaded_quad_capture();
    quad();
    const GpuShadedQuad* quads = nullptr;
    ASSERT_EQ(gpu_get_shaded_quad_capture(&quads), 1u);
    EXPECT_EQ(quads[0].v[0], 14);
    EXPECT_EQ(quads[0].v[1], 10);
    EXPECT_EQ(quads[0].v[6], 64);
    EXPECT_EQ(quads[0].c[0], 0x0000FFu);
    EXPECT_EQ(quads[0].c[3], 0xFFFFFFu);
    quad();
    EXPECT_EQ(gpu_get_shaded_quad_capture(&quads), 1u) << "the capture ended when it was taken";
    gpu_arm_shaded_quad_capture();
    EXPECT_EQ(gpu_get_shaded_quad_capture(&quads), 0u);
}

// The capture keeps the first 32 quads after arming; later ones are not
// recorded and do not replace them.
TEST(GpuShadedQuadCapture, KeepsTheFirst32) {
    gpu_reset_state(1);
    send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u});
    gpu_arm_shaded_quad_capture();
    for (int i = 0; i < 33; ++i) {
        send({0x38000000u | rgb(255, 0, 0), xy(i, 10), rgb(0, 255, 0), xy(i + 50, 10), rgb(0, 0, 255), xy(i, 60),
              rgb(255, 255, 255), xy(i + 50, 60)});
    }
    const GpuShadedQuad* quads = nullptr;
    ASSERT_EQ(gpu_get_shaded_quad_capture(&quads), 32u);
    EXPECT_EQ(quads[0].v[0], 0);
    EXPECT_EQ(quads[31].v[0], 31);
}

// Queries that answer for records this system does not keep, or keeps
// elsewhere: no GP0 word ring, and the software rasteriser's count of
// perspective-corrected triangles.
TEST(GpuDiagQueries, RingDumpAndCorrectionHits) {
    uint32_t words[4] = {7, 7, 7, 7};
    EXPECT_EQ(gpu_gp0_ring_dump_frame(0, words, 4), 0);
    EXPECT_EQ(words[0], 7u);
    EXPECT_EQ(gpu_texture_correction_hits(), static_cast<uint64_t>(sw_perspective_triangle_count()));
}

}  // namespace

namespace {

// The read-back history holds the newest 256 set-ups and is read from the
// oldest held: after 300, entry 0 is the 45th and entry 255 the last.
TEST(GpuReadbackHistory, CountsFromTheOldestHeld) {
    psx_runtime_reset_all();
    Tamarind::gputest::reset_gpu();
    gpu_init();
    for (uint32_t i = 0; i < 300; ++i) {
        s_frame_count = 1000 + i;
        send({0xC0000000u, xy(static_cast<int>(i), 7), xy(2, 1)});
        gpu_read_gpuread();  // the one word of a 2 x 1 rectangle ends it
    }
    EXPECT_EQ(gpu_get_c0_total(), 300u);
    ASSERT_EQ(gpu_get_c0_count(), 256);
    int x = -1, y = 0, w = 0, h = 0;
    uint32_t func = 0, sp = 0, s1 = 0, fw0 = 0, fw1 = 0, reads = 0;
    ASSERT_EQ(gpu_get_c0_history(0, &x, &y, &w, &h, &func, &sp, &s1, &fw0, &fw1, &reads), 1);
    EXPECT_EQ(x, 44);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(reads, 1u);
    EXPECT_EQ(gpu_get_c0_frame(0), 1044u);
    ASSERT_EQ(gpu_get_c0_history(255, &x, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr),
              1);
    EXPECT_EQ(x, 299);
    EXPECT_EQ(gpu_get_c0_frame(255), 1299u);
    EXPECT_EQ(gpu_get_c0_history(256, &x, &y, &w, &h, &func, &sp, &s1, &fw0, &fw1, &reads), 0);
    EXPECT_EQ(gpu_get_c0_history(-1, &x, &y, &w, &h, &func, &sp, &s1, &fw0, &fw1, &reads), 0);
    EXPECT_EQ(gpu_get_c0_frame(256), 0u);
    s_frame_count = 0;
    gpu_init();
}

// The drawing environment: the area and offset, then the draw-mode fields
// packed as the texture-page word holds them, then the texture window.
TEST(GpuDiagQueries, DrawingEnvironmentPacksTheDrawMode) {
    Tamarind::gputest::reset_gpu();
    // page x 5, page y 1, blend 2, 15-bit colours, dither, texture off
    const uint32_t mode = 5u | (1u << 4) | (2u << 5) | (2u << 7) | (1u << 9) | (1u << 11);
    send({0xE1000000u | mode, 0xE2000000u | 0x12345u, 0xE6000003u, 0xE3000000u | 8u | (9u << 10),
          0xE4000000u | 200u | (100u << 10), 0xE5000000u | 1u | (2u << 11)});
    int32_t env[8];
    gpu_get_drawing_environment(env);
    EXPECT_EQ(env[0], 8);
    EXPECT_EQ(env[1], 9);
    EXPECT_EQ(env[2], 200);
    EXPECT_EQ(env[3], 100);
    EXPECT_EQ(env[4], 1);
    EXPECT_EQ(env[5], 2);
    // set and check mask from 0xE6 at bits 11 and 12
    EXPECT_EQ(env[6] & 0x7FFF, static_cast<int32_t>(5u | (1u << 4) | (2u << 5) | (2u << 7) | (1u << 9) |
                                                    (1u << 11) | (1u << 12)));
    EXPECT_EQ(env[7], 0x12345);
    Tamarind::gputest::reset_gpu();
}

}  // namespace

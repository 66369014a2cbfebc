// Native-wide projection correction: the switch keeps the shadow's
// projections tracked, and a textured polygon is drawn projectively only
// when every vertex has a projection and one of them needs it.
#include <vector>

#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"
#include "runtime/gpu/sw_renderer.h"
#include "support/golden_image.h"
#include "runtime/gpu/widescreen/ws_draw_fixture.h"

namespace Tamarind::gputest {
namespace {

using Tamarind::PGXP::slot_of;

constexpr uint32_t kHeader = 0x1000;

class WsProjective : public WsDrawTest {
protected:
    void SetUp() override {
        WsDrawTest::SetUp();
        display_320x240();
        configure(2, 16, 9, 1, 1);
        psx_mod_set_native_wide_projection_correction(1);
        pgxp_invalidate_all();
    }
    void TearDown() override {
        gte_geometry_correction_set(0);
        psx_mod_set_native_wide_projection_correction(0);
        pgxp_invalidate_all();
        WsDrawTest::TearDown();
    }
    // The shadow's projection of the packet word at index `at`.
    static void project(int at, float sx, float sy, float w, float ref) {
        const uint32_t addr = gp0_cmd_source_addr + 4u * static_cast<uint32_t>(at);
        PGXPValue* s = slot_of(addr);
        ASSERT_NE(s, nullptr);
        *s = PGXPValue{};
        s->value = gp0_cmd_buf[at];
        s->flags = PGXP_VALID_X | PGXP_VALID_Y | PGXP_PROJECTED;
        s->generation = Tamarind::PGXP::s_gen;
        s->projection[0] = sx;
        s->projection[1] = sy;
        s->projection[2] = w;
        s->projection[3] = ref;
    }
};

TEST_F(WsProjective, TheSwitchKeepsProjectionsTracked) {
    uint64_t n = 7;
    EXPECT_EQ(gpu_ws_native_wide_projection_correction(&n), 1);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(pgxp_projection_tracking(), 1);
    EXPECT_TRUE(pgxp_active());
    psx_mod_set_native_wide_projection_correction(0);
    EXPECT_EQ(gpu_ws_native_wide_projection_correction(nullptr), 0);
    EXPECT_EQ(pgxp_projection_tracking(), 0);
}

TEST_F(WsProjective, OnlyAPolygonThatNeedsItIsDrawnProjectively) {
    // Flat textured triangle: colour, then (vertex, texture word) three times;
    // palette in word 2, page 0x0125 (semi-transparency 1) in word 4.
    put_packet(kHeader, {0x26402010u, xy(10, 20), 0x7FC00201u, xy(100, 20), 0x01250403u, xy(10, 90), 0x00000605u});
    executing(kHeader);
    WsProjectiveDraw d{};
    EXPECT_EQ(ws_projective_prepare(0, &d), 0) << "no projection in the shadow";
    project(1, 20.0f, 40.0f, 2.0f, 1.0f);
    project(3, 200.0f, 40.0f, 2.0f, 1.0f);
    EXPECT_EQ(ws_projective_prepare(0, &d), 0) << "the third vertex has none";
    project(5, 20.0f, 180.0f, 2.0f, 1.0f);
    EXPECT_EQ(ws_projective_prepare(1, &d), 0) << "every vertex resolved, none needing it: the normal path";
    EXPECT_EQ(native_wide_projective_draw(), 0);
    ASSERT_EQ(ws_projective_prepare(0, &d), 1);
    EXPECT_EQ(d.triangles, 1);
    EXPECT_EQ(d.page, 0x125);
    EXPECT_EQ(d.clut_x, 0x7FC0 << 4 & 0x3F0);
    EXPECT_EQ(d.clut_y, 0x7FC0 >> 6 & 0x1FF);
    EXPECT_EQ(d.raw, 0);
    EXPECT_EQ(d.semi, 1);
    draw_offset_x = 5;
    draw_offset_y = -3;
    ASSERT_EQ(ws_projective_prepare(0, &d), 1);
    const double first[8] = {5 * 2.0 + 20.0, -3 * 2.0 + 40.0, 2.0, 1, 2, 0x10 / 255.0, 0x20 / 255.0, 0x40 / 255.0};
    for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(d.v[0][0][k], first[k]) << k;
    EXPECT_DOUBLE_EQ(d.v[0][2][3], 5.0);
    draw_offset_x = draw_offset_y = 0;

    project(3, 200.0f, 40.0f, 0.5f, 1.0f);  // nearer than its reference depth
    EXPECT_EQ(ws_projective_prepare(1, &d), 1);
}

TEST_F(WsProjective, AVertexOnTheCoordinateLimitNeedsIt) {
    // Gouraud textured quad, its second vertex saturated at x 1023.
    put_packet(kHeader, {0x3E808080u, xy(0, 0), 0x00000000u, 0x00FF0000u, xy(1023, 0), 0x00050100u, 0x0000FF00u,
                         xy(0, 50), 0x00000200u, 0x000000FFu, xy(1023, 50), 0x00000302u});
    executing(kHeader);
    for (int at : {1, 4, 7, 10}) project(at, static_cast<float>(at), 0.0f, 1.0f, 1.0f);
    WsProjectiveDraw d{};
    ASSERT_EQ(ws_projective_prepare(1, &d), 1);
    EXPECT_EQ(d.triangles, 2);
    EXPECT_EQ(d.page, 0x005);
    EXPECT_EQ(d.semi, 0) << "semi-transparent, mode from the page";
    EXPECT_EQ(d.raw, 0);
    // The second triangle is vertices 2, 1, 3; colours come from the word
    // before each vertex.
    EXPECT_DOUBLE_EQ(d.v[1][0][0], 7.0);
    EXPECT_DOUBLE_EQ(d.v[1][1][0], 4.0);
    EXPECT_DOUBLE_EQ(d.v[1][2][0], 10.0);
    EXPECT_DOUBLE_EQ(d.v[0][1][5], 0.0);
    EXPECT_DOUBLE_EQ(d.v[0][1][7], 1.0);
    EXPECT_DOUBLE_EQ(d.v[1][2][7], 0.0);
    EXPECT_DOUBLE_EQ(d.v[1][2][5], 1.0);
    EXPECT_EQ(native_wide_projective_draw(), 0) << "the software backend draws it its own way";
}

// The precise position of a vertex word (16.16), as the coprocessor left it.
void record_precise(uint32_t addr, uint32_t word, int32_t x16, int32_t y16) {
    PGXPValue* s = slot_of(addr);
    ASSERT_NE(s, nullptr);
    *s = PGXPValue{};
    s->value = word;
    s->x = x16;
    s->y = y16;
    s->z = 100;
    s->flags = PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z;
    s->generation = Tamarind::PGXP::s_gen;
}

// A triangle whose vertex the coprocessor saturated at x 1023 reaches where
// the vertex really is on the wide surface, and the vertex is counted.
TEST_F(WsProjective, ASaturatedVertexTakesItsPrecisePositionOnTheWideSurface) {
    send({0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u | (static_cast<uint32_t>(-700) & 0x7FFu)});
    ws_fb_n = 1;
    ws_fb_base[0] = 0;
    ws_nw_sync_target();
    // Flat red triangle: the saturated vertex first, then the two at the
    // left edge of the picture (x 700 before the drawing offset of -700).
    put_packet(kHeader, {0x200000FFu, xy(1023, 100), xy(700, 60), xy(700, 140)});
    auto draw = [] {
        send({0x0200FF00u, xy(0, 0), xy(320, 240)});  // green picture
        sw_wide_clear(0, 0, 240, 0x03E0);
        gpu_set_gp0_source(0x80000000u | (kHeader + 4));
        for (int i = 0; i < 4; ++i) gpu_write_gp0(psx_read_word(0x80000000u | (kHeader + 4 + 4 * static_cast<uint32_t>(i))));
    };
    std::vector<uint32_t> wide(426 * 240);
    auto picture = [&] {
        for (int y = 0; y < 240; ++y)
            EXPECT_EQ(sw_render_wide_display(&wide[static_cast<size_t>(y) * 426], 426 * 4, 0, y, 1), 426);
    };
    auto red_at = [&](int x, int y) { return wide[static_cast<size_t>(y) * 426 + static_cast<size_t>(x + 53)] == 0xFFFF0000u; };

    // The precise x is 1500: 800 on screen.
    record_precise(0x80000000u | (kHeader + 8), xy(1023, 100), 1500 * 65536, 100 * 65536);
    draw();
    picture();
    uint64_t corrected = 0;
    gpu_ws_native_wide_projection_correction(&corrected);
    EXPECT_EQ(corrected, 1u);
    EXPECT_TRUE(red_at(300, 80)) << "the edge runs towards x 800";
    EXPECT_TRUE(red_at(370, 100)) << "into the right side";
    EXPECT_FALSE(red_at(300, 60));
    Tamarind::test::expect_matches_golden(wide.data(), 426, 240, 426 * 4,
                                          "tests/runtime/gpu/expected/ws_saturated_vertex.png", 0, 0.0);

    // A record that does not lie beyond the limit, or disagrees in y, is
    // not used: the triangle keeps its saturated vertex.
    record_precise(0x80000000u | (kHeader + 8), xy(1023, 100), 1000 * 65536, 100 * 65536);
    draw();
    picture();
    EXPECT_FALSE(red_at(300, 80)) << "inside the limit";
    record_precise(0x80000000u | (kHeader + 8), xy(1023, 100), 1500 * 65536, 101 * 65536);
    draw();
    picture();
    EXPECT_FALSE(red_at(300, 80)) << "its y disagrees";
    gpu_ws_native_wide_projection_correction(&corrected);
    EXPECT_EQ(corrected, 1u);

    // Without the correction the saturated vertex stands.
    record_precise(0x80000000u | (kHeader + 8), xy(1023, 100), 1500 * 65536, 100 * 65536);
    psx_mod_set_native_wide_projection_correction(0);
    draw();
    picture();
    EXPECT_FALSE(red_at(300, 80));
    EXPECT_TRUE(red_at(300, 100)) << "it is still drawn, towards x 323";
    sw_wide_configure(0, 0);
}

}  // namespace
// A saturated vertex that the geometry lookup and the wide record both place
// is one precise vertex of its triangle, not two.
TEST_F(WsProjective, AVertexFoundBothWaysCountsOnce) {
    gte_geometry_correction_set(1);
    send({0xE3000000u, 0xE4000000u | 319u | (239u << 10), 0xE5000000u | (static_cast<uint32_t>(-700) & 0x7FFu)});
    ws_fb_n = 1;
    ws_fb_base[0] = 0;
    ws_nw_sync_target();
    put_packet(kHeader, {0x200000FFu, xy(1023, 100), xy(700, 60), xy(700, 140)});
    // Beyond the limit (1024.25), and loose in x, so the geometry lookup
    // takes it as well.
    const uint32_t at = 0x80000000u | (kHeader + 8);
    record_precise(at, xy(1023, 100), 1024 * 65536 + 0x4000, 100 * 65536);
    slot_of(at)->flags |= PGXP_LOOSE_X;
    uint64_t wide0 = 0, wide1 = 0;
    gpu_ws_native_wide_projection_correction(&wide0);
    gpu_set_gp0_source(0x80000000u | (kHeader + 4));
    for (int i = 0; i < 4; ++i) gpu_write_gp0(psx_read_word(0x80000000u | (kHeader + 4 + 4 * static_cast<uint32_t>(i))));
    gpu_ws_native_wide_projection_correction(&wide1);
    EXPECT_EQ(wide1, wide0 + 1) << "the wide record placed it";
    PGXPTriangleNote* ring = nullptr;
    uint32_t capacity = 0;
    const uint64_t notes = pgxp_tri_ring(&ring, &capacity);
    ASSERT_GT(notes, 0u);
    const PGXPTriangleNote& note = ring[(notes - 1) % capacity];
    EXPECT_NE(note.result[0], 0) << "the geometry lookup placed it";
    EXPECT_EQ(note.result[1], 0);
    EXPECT_EQ(note.result[2], 0);
    EXPECT_EQ(note.precise, 1);
    sw_wide_configure(0, 0);
}

}  // namespace Tamarind::gputest

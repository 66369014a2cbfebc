// Native-wide projection correction: the switch keeps the shadow's
// projections tracked, and a textured polygon is drawn projectively only
// when every vertex has a projection and one of them needs it.
#include "runtime/gpu/gpu_ws_config.h"
#include "runtime/gpu/gpu_ws_native_wide.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"
#include "ws_draw_fixture.h"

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

}  // namespace
}  // namespace Tamarind::gputest

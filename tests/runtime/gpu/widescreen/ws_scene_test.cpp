// The native 4:3 decision: gameplay with polygons reaching past the 4:3
// edges is wide, a latch bridges short gaps in 3D activity, a confirmed 2D
// screen and a playing movie are 4:3, and a retained-scene predicate holds
// its answer while the display area stays put.
#include "debug/host_frame_reports.h"
#include "runtime/gpu/widescreen/gpu_ws_command.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_scene.h"
#include "runtime/gpu/gpu_snapshot.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/widescreen/ws_draw_fixture.h"

namespace Tamarind::gputest {
namespace {

constexpr uint32_t kGate = 0x80010000u;

int yes() { return 1; }

int s_retained = 0;
int retained() { return s_retained; }

class WsScene : public WsDrawTest {
protected:
    void SetUp() override {
        WsDrawTest::SetUp();
        gpu_ws_set_full_2d(0);  // full 2D would make every frame wide
        display_320x240();
        gpu_ws_config_reset();
        ws_gp0_steps_reset();
        ws_scene_reset(0);
        gpu_ws_configure(16, 9, 0, 0, 2);
        configure(2, 16, 9, 1, 1);
        const uint32_t playing = 1;
        gpu_ws_set_gameplay_state_gate(kGate, &playing, 1);
        gameplay(true);
    }
    void TearDown() override {
        gpu_ws_config_reset();
        ws_gp0_steps_reset();
        ws_scene_reset(0);
        s_retained = 0;
        WsDrawTest::TearDown();
    }
    static void gameplay(bool on) { psx_write_word(kGate, on ? 1 : 0); }
    static void at(uint64_t frame) { s_frame_count = frame; }
    static int native() { return gpu_ws_present_native_43(); }
    // A frame with enough projected vertices to count as a 3D world.
    static void world3d() { psx_ws_note_gte_project(48); }
    static void overhang_now() { ws_sust_ovh_stamp = static_cast<int32_t>(s_frame_count); }
    static void sprites_then_polygon(int x0, int x1) {
        for (int y = 0; y < 240; y += 16)
            for (int x = x0; x < x1; x += 16) send({0x7C808080u, xy(x, y), uvw(0, 0, 0)});
        send({0x20FFFFFFu, xy(0, 10), xy(10, 10), xy(0, 60)});
    }
};

TEST_F(WsScene, WidescreenOffIsNeverNative) {
    gpu_ws_set_native_scene_predicate(yes);
    EXPECT_EQ(native(), 1) << "the native-scene predicate answers first";
    gpu_ws_configure(16, 9, 0, 0, 0);
    EXPECT_EQ(native(), 0);
    EXPECT_EQ(ws_nw_extra(), 0);
}

TEST_F(WsScene, OverhangStartsTheLatchAndProjectionKeepsItForSixFrames) {
    at(100);
    EXPECT_EQ(native(), 1) << "gameplay without 3D activity";
    world3d();
    EXPECT_EQ(native(), 1) << "projection alone does not start the latch";
    overhang_now();
    EXPECT_EQ(native(), 0);
    EXPECT_EQ(ws_nw_extra(), 106);
    EXPECT_EQ(ws_nw_present_width(), 426);

    at(107);  // the overhang is 7 frames old; projection continues
    world3d();
    EXPECT_EQ(native(), 0);
    at(110);  // no projection for 3 frames: the latch bridges up to 6
    EXPECT_EQ(native(), 0);
    at(113);
    EXPECT_EQ(native(), 0);
    at(114);
    EXPECT_EQ(native(), 1);
    WsSceneLatch l;
    ws_scene_latch(&l);
    EXPECT_EQ(l.active, 0);
    EXPECT_EQ(l.last_wide, 107u);
    world3d();
    EXPECT_EQ(native(), 1) << "once released, projection alone does not restart it";

    at(120);
    overhang_now();
    EXPECT_EQ(native(), 0);
    gameplay(false);
    EXPECT_EQ(native(), 1) << "not gameplay";
    gameplay(true);
    at(127);  // the overhang 7 frames old, projection continuing
    world3d();
    EXPECT_EQ(native(), 1) << "leaving gameplay released the latch";
}

// A render pass re-runs guest code for the frame; the checkpoint puts the
// decision's inputs and memory back, so the pass leaves no trace on it.
TEST_F(WsScene, ARenderPassCheckpointPutsTheDecisionStateBack) {
    at(100);
    world3d();
    overhang_now();
    ASSERT_EQ(native(), 0);
    WsSceneLatch latch0, latch1;
    WsSceneHold hold0, hold1;
    GpuWsGteActivity gte0, gte1;
    ws_scene_latch(&latch0);
    ws_scene_hold(&hold0);
    gpu_ws_gte_activity(&gte0);
    const int32_t ovh0 = ws_ovh_count, sust0 = ws_sust_ovh_stamp;
    ASSERT_EQ(gpu_pass_checkpoint_save(), 1);

    // The pass: more projection and overhang, then a decision that drops
    // the latch (gameplay off for its length).
    psx_ws_note_gte_project(600);
    ws_ovh_count += 5;
    ws_sust_ovh_stamp = -5000;
    gameplay(false);
    EXPECT_EQ(native(), 1);
    gameplay(true);
    ASSERT_EQ(gpu_pass_checkpoint_restore(), 1);

    ws_scene_latch(&latch1);
    ws_scene_hold(&hold1);
    gpu_ws_gte_activity(&gte1);
    EXPECT_EQ(latch1.active, latch0.active);
    EXPECT_EQ(latch1.last_wide, latch0.last_wide);
    EXPECT_EQ(latch1.last_seen, latch0.last_seen);
    EXPECT_EQ(hold1.valid, hold0.valid);
    EXPECT_EQ(gte1.count, gte0.count);
    EXPECT_EQ(gte1.world_scale[0], gte0.world_scale[0]);
    EXPECT_EQ(ws_ovh_count, ovh0);
    EXPECT_EQ(ws_sust_ovh_stamp, sust0);
    EXPECT_EQ(native(), 0) << "the frame decides as before the pass";
}

// The host's present ring carries the backdrop veto of the moment: a 2D
// screen confirmed lately.
TEST_F(WsScene, ThePresentRingCarriesTheBackdropVeto) {
    host_frame_reports_reset();
    at(300);
    present_ring_commit(1, 320, 240, 320);
    sprites_then_polygon(0, 320);
    at(303);
    sprites_then_polygon(0, 320);
    ASSERT_EQ(ws_bdx_recent(), 1);
    present_ring_commit(1, 320, 240, 320);
    PresentRingEntry before{}, after{};
    ASSERT_TRUE(present_ring_get(0, &before));
    ASSERT_TRUE(present_ring_get(1, &after));
    EXPECT_EQ(before.ws_stable, 0);
    EXPECT_EQ(after.ws_stable, 1);
    host_frame_reports_reset();
}

TEST_F(WsScene, AConfirmedTwoDScreenIsNativeUnlessAWide3dSceneIsDrawnOverIt) {
    at(200);
    overhang_now();
    sprites_then_polygon(0, 320);
    at(203);
    sprites_then_polygon(0, 320);
    ASSERT_EQ(ws_bdx_recent(), 1);
    EXPECT_EQ(native(), 1) << "sustained overhang alone does not lift the veto";
    psx_ws_note_gte_project(512);
    at(204);
    psx_ws_note_gte_project(512);  // heavy projection in two frames running
    EXPECT_EQ(native(), 0);
    WsSceneLatch l;
    ws_scene_latch(&l);
    EXPECT_EQ(l.active, 1);
    EXPECT_EQ(l.last_wide, 204u);
}

TEST_F(WsScene, AMovieIsNativeAndTheTestIsReadOncePerFrame) {
    at(300);
    overhang_now();
    ASSERT_EQ(native(), 0);
    at(301);
    gpu_write_gp1(0x08000011u);  // 24-bit colour
    EXPECT_EQ(native(), 1);
    gpu_write_gp1(0x08000001u);
    EXPECT_EQ(native(), 1) << "the answer of this frame stands";
    at(302);
    EXPECT_EQ(native(), 0);
}

TEST_F(WsScene, ARetainedSceneHoldsItsAnswerWhileTheDisplayStaysPut) {
    at(400);
    s_retained = 1;
    psx_mod_set_retained_scene_predicate(retained);
    EXPECT_EQ(native(), 1) << "no 3D activity: native, and held";
    overhang_now();
    EXPECT_EQ(native(), 1) << "held while the predicate retains the scene";
    s_retained = 2;
    EXPECT_EQ(native(), 1) << "retained while the display area stays where it was";
    WsSceneHold h;
    ws_scene_hold(&h);
    EXPECT_EQ(h.latched, 1);

    gpu_write_gp1(0x05000000u | 16u);  // the display area moves: released
    EXPECT_EQ(native(), 1);
    EXPECT_EQ(ws_sust_ovh_stamp, 400 - 1000) << "the activity seen under the held scene is forgotten";
    ws_scene_hold(&h);
    EXPECT_EQ(h.latched, 0);
    overhang_now();
    EXPECT_EQ(native(), 0) << "judged afresh";

    gpu_ws_configure(16, 9, 0, 0, 1);
    s_retained = 1;
    EXPECT_EQ(native(), 0) << "the retained predicate speaks in native wide only";
}

}  // namespace
}  // namespace Tamarind::gputest

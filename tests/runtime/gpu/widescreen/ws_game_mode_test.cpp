// Whether a frame is gameplay worth widening: a world-scene predicate, the
// gameplay-state gate in guest RAM, forced 2D, recent projection activity
// in GTE game mode, or a primitive tagged in the last two frames.
#include "psx_memory.h"
#include "runtime/core/machine_fixture.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "tests/runtime/gpu/widescreen/ws_fixture.h"

namespace Tamarind::test {
namespace {

int yes() { return 1; }
int no() { return 0; }

class WsGameMode : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        ws_reset_all(false);  // gameplay is what these tests judge
        ws_tags_reset();
        s_frame_count = 200;
    }
    void TearDown() override {
        psx_switch_set(PSX_SW_WS_FORCE_2D, nullptr);
        ws_tags_reset();
        ws_reset_all(false);
        s_frame_count = 0;
        MachineCoreTest::TearDown();
    }
};

TEST_F(WsGameMode, ATagWithinTwoFramesIsGameplay) {
    gpu_ws_configure(16, 9, 0x80070000u, 0, 2);  // the sprite anchor makes tags
    EXPECT_EQ(ws_game_mode(), 0) << "nothing tagged yet";
    ws_sprite_tag_packet(0x80080000u);
    s_frame_count += 2;
    EXPECT_EQ(ws_game_mode(), 1);
    s_frame_count += 1;
    EXPECT_EQ(ws_game_mode(), 0) << "three frames ago";
}

TEST_F(WsGameMode, PredicateGateAndForcedTwoD) {
    gpu_ws_configure(16, 9, 0, 0, 2);
    psx_mod_set_world_scene_predicate(yes);
    EXPECT_EQ(ws_game_mode(), 1);
    gpu_ws_configure(16, 9, 0, 0, 1);
    EXPECT_EQ(ws_game_mode(), 0) << "the world predicate speaks in native wide only";
    psx_mod_set_world_scene_predicate(no);

    const uint32_t values[] = {3, 7};
    gpu_ws_set_gameplay_state_gate(0x80060000u, values, 2);
    psx_write_word(0x80060000u, 7);
    EXPECT_EQ(ws_game_mode(), 1);
    psx_write_word(0x80060000u, 4);
    gpu_ws_set_full_2d(1);
    EXPECT_EQ(ws_game_mode(), 0) << "a gate decides alone";
    gpu_ws_set_gameplay_state_gate(0x80060000u, nullptr, 3);
    EXPECT_EQ(ws_game_mode(), 1) << "a gate without values is no gate: full 2D decides";
    gpu_ws_set_gameplay_state_gate(0, nullptr, 0);
    EXPECT_EQ(ws_game_mode(), 1) << "full 2D";
    gpu_ws_set_full_2d(0);
    EXPECT_EQ(ws_game_mode(), 0);

    gpu_ws_config_reset();  // forced 2D is read once, at the first question after a reset
    psx_switch_set(PSX_SW_WS_FORCE_2D, "1yes");
    EXPECT_EQ(ws_game_mode(), 1);
    psx_switch_set(PSX_SW_WS_FORCE_2D, "0");
    EXPECT_EQ(ws_game_mode(), 1) << "kept as first read";
}

TEST_F(WsGameMode, ProjectionKeepsGteGameModeForFortyFiveFrames) {
    gpu_ws_set_gte_game_mode(1);
    psx_ws_note_gte_project(3);
    s_frame_count += 45;
    EXPECT_EQ(ws_game_mode(), 1);
    s_frame_count += 1;
    EXPECT_EQ(ws_game_mode(), 0);
}

}  // namespace
}  // namespace Tamarind::test

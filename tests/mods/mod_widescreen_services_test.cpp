// The plugins' widescreen and HUD services reach the widescreen layer: a
// packet a plugin tags is found when the GPU core executes it, and the view,
// tracking and backdrop switches land where the drawing side reads them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "mods/mod_plugin_services.h"
#include "psx_memory.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_scene.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"

namespace {

constexpr uint32_t xy(int x, int y) { return (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFFu); }

// A sprite (its texture page words zero) and a flat full-screen quad.
const std::vector<uint32_t> kSprite = {0x64808080u, xy(300, 20), 0u, xy(16, 16)};
const std::vector<uint32_t> kFlatQuad = {0x28202020u, xy(0, 0), xy(320, 0), xy(0, 240), xy(320, 240)};

class ModWidescreenServices : public ::testing::Test {
protected:
    void SetUp() override {
        psx_runtime_reset_all();
        gpu_reset_state(1);
        ws_tags_reset();
        gpu_ws_set_full_2d(1);  // every frame is gameplay presented wide
        ws_scene_reset(0);
        s_frame_count = 100;
    }
    void TearDown() override {
        gpu_ws_config_reset();
        configure(0, 4, 3, 1, 1);
        ws_tags_reset();
        gpu_ws_set_full_2d(0);
        ws_scene_reset(0);
        s_frame_count = 0;
        gpu_reset_state(1);
        psx_runtime_reset_all();
    }
    static void configure(int mode, int num, int den, int xnum, int xden) {
        ws_mode = mode;
        WsDrawConfig c{num, den, xnum, xden, 0, 0, 0};
        gpu_ws_draw_set_config(&c);
    }
    static void display_320x240() {
        gpu_write_gp1(0x08000001u);
        gpu_write_gp1(0x07000000u | 16u | (256u << 10));
    }
    // A packet's header word at `header`, its command words after it.
    static void put_packet(uint32_t header, const std::vector<uint32_t>& words) {
        psx_write_word(0x80000000u | header, static_cast<uint32_t>(words.size()) << 24 | 0xFFFFFFu);
        for (size_t i = 0; i < words.size(); ++i)
            psx_write_word(0x80000000u | (header + 4 + 4 * static_cast<uint32_t>(i)), words[i]);
    }
    // The packet at `header` as the one the GPU core executes.
    static void executing(uint32_t header, size_t count) {
        for (size_t i = 0; i < count; ++i)
            gp0_cmd_buf[i] = psx_read_word(0x80000000u | (header + 4 + 4 * static_cast<uint32_t>(i)));
        gp0_words_needed = static_cast<int>(count);
        gp0_cmd_source_addr = 0x80000000u | (header + 4);
    }
};

TEST_F(ModWidescreenServices, TaggedPacketsAreFoundWhenTheyExecute) {
    configure(2, 16, 9, 1, 1);  // native wide at 16:9
    struct Case {
        const char* service;
        const std::vector<uint32_t>& packet;
        std::function<void(int)> tag;
        std::function<bool()> found;
    };
    const Case cases[] = {
        {"psx_mod_tag_hud_primitive", kSprite, [](int a) { psx_mod_tag_hud_primitive(a, -7); },
         [] { return ws_hud_role() == -1; }},
        {"psx_mod_tag_world_primitive", kSprite, [](int a) { psx_mod_tag_world_primitive(a, 1); },
         [] { return ws_world_role() == 1; }},
        {"psx_mod_anchor_hud_primitive", kSprite, [](int a) { psx_mod_anchor_hud_primitive(a, 3); },
         [] {
             int side = 0, projected = -1;
             return ws_explicit_hud_anchor_ex(&side, &projected) == 1 && side == 1 && projected == 0;
         }},
        {"psx_mod_anchor_hud_primitive_projected", kSprite,
         [](int a) { psx_mod_anchor_hud_primitive_projected(a, -2); },
         [] {
             int side = 0, projected = 0;
             return ws_explicit_hud_anchor_ex(&side, &projected) == 1 && side == -1 && projected == 1;
         }},
        {"psx_mod_tag_screen_mask_quad", kFlatQuad, [](int a) { psx_mod_tag_screen_mask_quad(a); },
         [] { return ws_screen_mask_tagged() == 1; }},
        {"psx_mod_tag_reveal_edge_quad", kFlatQuad, [](int a) { psx_mod_tag_reveal_edge_quad(a, 2); },
         [] {
             int side = 0;
             return ws_reveal_edge_tag(&side) == 1 && side == 1;
         }},
        {"psx_mod_tag_radial_screen_mask_quad", kFlatQuad,
         [](int a) { psx_mod_tag_radial_screen_mask_quad(a, 2.5f); },
         [] {
             float factor = 0;
             return ws_radial_mask_tag(&factor) == 1 && factor == 2.5f;
         }},
        {"psx_mod_tag_feedback_rect", kSprite, [](int a) { psx_mod_tag_feedback_rect(a); },
         [] { return ws_feedback_rect_tag(nullptr) == 1; }},
    };
    uint32_t header = 0x40000;
    for (const Case& c : cases) {
        header += 0x100;
        put_packet(header, c.packet);
        executing(header, c.packet.size());
        EXPECT_FALSE(c.found()) << c.service << ": found before it was tagged";
        c.tag(static_cast<int>(0x80000000u | header));
        executing(header, c.packet.size());
        EXPECT_TRUE(c.found()) << c.service;
    }
}

TEST_F(ModWidescreenServices, SwitchesReachTheWidescreenLayer) {
    configure(2, 16, 9, 1, 1);
    gpu_ws_configure(16, 9, 0, 0, 2);
    display_320x240();
    EXPECT_GT(psx_mod_widescreen_view_x_margin(), 0) << "a 16:9 native-wide view reveals columns on each side";
    EXPECT_EQ(psx_mod_widescreen_view_x_margin(), gpu_ws_configured_x_reveal());

    ws_view_manual = 0;
    psx_mod_set_widescreen_view_anchor(1, 0);
    EXPECT_EQ(ws_view_manual, 1);
    psx_mod_set_widescreen_view_anchor(0, 0);
    EXPECT_EQ(ws_view_manual, 0);

    EXPECT_EQ(psx_mod_set_gte_sxy_tracking(1), 1);
    EXPECT_EQ(psx_mod_gte_sxy_recent(10, 10), gpu_ws_gte_sxy_recent(10, 10));
    EXPECT_EQ(psx_mod_set_gte_sxy_tracking(0), 0);
    EXPECT_EQ(psx_mod_gte_sxy_recent(10, 10), 0) << "nothing is tracked while tracking is off";

    psx_mod_set_adaptive_backdrop_preload(1);
    EXPECT_EQ(g_ws_bd_margin, -2);
    psx_mod_set_adaptive_backdrop_preload(0);
    EXPECT_EQ(g_ws_bd_margin, 0);
}

}  // namespace

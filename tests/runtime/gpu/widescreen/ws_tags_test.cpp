// Widescreen packet tags: lifetime, the content guard, probing, the
// families' filters, roles and the backdrop decision.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/gpu/gte/widescreen_sites.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/ws_draw_fixture.h"

using namespace Tamarind::gputest;

namespace {

using WsTags = WsDrawTest;

const std::vector<uint32_t> kSprite = {0x64808080u, xy(300, 20), uvw(0, 0, kClutWord4), xy(16, 16)};
const std::vector<uint32_t> kFlatQuad = {0x28202020u, xy(0, 0), xy(320, 0), xy(0, 240), xy(320, 240)};

TEST_F(WsTags, DigestStartsFromItsOwnBasisAndFoldsTheCount) {
    EXPECT_EQ(ws_packet_digest(nullptr, 0), WS_EMPTY_DIGEST);
    const uint32_t a[] = {0x01020304u}, b[] = {0x01020305u};
    EXPECT_NE(ws_packet_digest(a, 1), ws_packet_digest(b, 1));
    uint64_t h = 0x14650FB0739D0383ull;
    for (uint32_t byte : {4u, 3u, 2u, 1u}) h = (h ^ byte) * 0x100000001B3ull;
    EXPECT_EQ(ws_packet_digest(a, 1), (h ^ 1u) * 0x100000001B3ull);
}

// An aspect whose terms times 3 or 4 pass the 32-bit range is still judged
// by its value: 800,000,000:1 is wide, 1:800,000,000 is not.
TEST_F(WsTags, AWideAspectIsJudgedWithoutOverflow) {
    configure(2, 800000000, 1, 1, 1);
    EXPECT_EQ(ws_wide_aspect(), 1);
    configure(2, 1, 800000000, 1, 1);
    EXPECT_EQ(ws_wide_aspect(), 0);
    configure(2, 16, 9, 1, 1);
    EXPECT_EQ(ws_wide_aspect(), 1);
    configure(2, 4, 3, 1, 1);
    EXPECT_EQ(ws_wide_aspect(), 0);
}

TEST_F(WsTags, TagIsFoundForThreeFramesOnly) {
    configure(1, 16, 9, 3, 4);
    WsTagStats was{};
    gpu_ws_get_tag_stats(&was, nullptr);
    put_packet(0x1000, kSprite);
    gpu_ws_tag_hud_prim(0x1000, 5);
    put_packet(0x3000, kSprite);
    gpu_ws_tag_screen_prim(0x3000, 160);
    for (uint32_t age = 0; age <= 3; ++age) {
        s_frame_count = 100 + age;
        executing(0x1000);
        int side = 0;
        EXPECT_EQ(ws_explicit_hud_anchor_ex(&side, nullptr), age <= 2 ? 1 : 0) << age;
        if (age <= 2) {
            EXPECT_EQ(side, 1);
        }
        executing(0x3000);
        EXPECT_EQ(psx_ws_prim_is_tagged(), age <= 2 ? 1 : 0) << age;
    }
    WsTagStats hud{};
    gpu_ws_get_tag_stats(&hud, nullptr);
    EXPECT_EQ(hud.tag_calls - was.tag_calls, 1u);
    EXPECT_EQ(hud.hit - was.hit, 3u);
    EXPECT_EQ(hud.stale - was.stale, 1u);
    EXPECT_EQ(hud.last_hit_frame, 102u);
}

TEST_F(WsTags, TheSpriteHookAnchorsAtTheLowHalfOfTheWordItNames) {
    put_packet(0x3000, kSprite);
    for (const uint32_t at : {0x1F800180u, 0x80004000u}) {
        SCOPED_TRACE(at);
        ws_tags_reset();
        ws_mode = 1;
        WsDrawConfig c{16, 9, 3, 4, 0, at, 0};
        gpu_ws_draw_set_config(&c);
        psx_write_word(at, 0x1234FFECu);
        EXPECT_EQ(psx_ws_sprite_tag(0x80003000u), 0x80003000u) << "a0 goes back unchanged";
        executing(0x3000);
        int32_t anchor = 0;
        ASSERT_EQ(ws_tagged_anchor(&anchor), 1);
        EXPECT_EQ(anchor, -20);
        psx_write_word(at, 0);
    }
}

// A GPU reset puts the sprite-tag and shaded-polygon stamps 1000 frames
// before the frame it happens in, like every other widescreen stamp.
TEST_F(WsTags, AResetPutsTheTagStampsAThousandFramesBack) {
    put_packet(0x3000, kSprite);
    ws_mode = 1;
    WsDrawConfig c{16, 9, 3, 4, 0, 0x80004000u, 0};
    gpu_ws_draw_set_config(&c);
    s_frame_count = 5000;
    psx_ws_sprite_tag(0x80003000u);
    ws_bg_phase_note(0x30);
    ASSERT_EQ(ws_last_tag_stamp(), 5000u);
    ASSERT_EQ(ws_last_3d_stamp(), 5000u);
    s_frame_count = 7000;
    ws_tags_reset();
    EXPECT_EQ(ws_last_tag_stamp(), 6000u);
    EXPECT_EQ(ws_last_3d_stamp(), 6000u);
}

TEST_F(WsTags, ChangedWordOrCountStopsADigestBoundTag) {
    configure(1, 16, 9, 3, 4);
    WsTagStats was{};
    gpu_ws_get_tag_stats(&was, nullptr);
    put_packet(0x1000, kSprite);
    gpu_ws_tag_hud_prim(0x1000, -1);
    executing(0x1000);
    EXPECT_EQ(ws_explicit_hud_anchor_ex(nullptr, nullptr), 1);
    gp0_cmd_buf[0] ^= 0x00000100u;  // colour
    EXPECT_EQ(ws_explicit_hud_anchor_ex(nullptr, nullptr), 0);
    executing(0x1000);
    gp0_cmd_buf[2] ^= 1u;  // texture coordinate
    EXPECT_EQ(ws_explicit_hud_anchor_ex(nullptr, nullptr), 0);
    executing(0x1000);
    gp0_words_needed = 3;
    EXPECT_EQ(ws_explicit_hud_anchor_ex(nullptr, nullptr), 0);
    WsTagStats hud{};
    gpu_ws_get_tag_stats(&hud, nullptr);
    EXPECT_EQ(hud.guard_mismatch - was.guard_mismatch, 3u);

    // Without x-scale or native wide the call is refused and counted.
    configure(0, 4, 3, 1, 1);
    gpu_ws_tag_hud_prim(0x1000, 1);
    gpu_ws_get_tag_stats(&hud, nullptr);
    EXPECT_EQ(hud.tag_rejected - was.tag_rejected, 1u);
}

TEST_F(WsTags, NinthCollidingTagReplacesTheLastOldSlotOrHome) {
    configure(2, 16, 9, 1, 1);
    // Headers 0x4000 apart share the home slot of their first word's key.
    auto header = [](int i) { return 0x10000u + 0x4000u * static_cast<uint32_t>(i); };
    auto found = [&](int i) {
        executing(header(i));
        return ws_screen_mask_tagged();
    };
    for (int i = 0; i < 9; ++i) put_packet(header(i), kFlatQuad);
    for (int i = 0; i < 8; ++i) gpu_ws_tag_screen_mask_quad(header(i));
    gpu_ws_tag_screen_mask_quad(header(8));  // all fresh: home (packet 0) goes
    EXPECT_EQ(found(0), 0);
    for (int i = 1; i < 9; ++i) EXPECT_EQ(found(i), 1) << i;

    s_frame_count = 104;  // everything 4 frames old; refresh 8 and 1..5
    for (int i : {8, 1, 2, 3, 4, 5}) gpu_ws_tag_screen_mask_quad(header(i));
    gpu_ws_tag_screen_mask_quad(header(0));  // 6 and 7 are old: the last (7) goes
    EXPECT_EQ(found(0), 1);
    EXPECT_EQ(found(7), 0);
    EXPECT_EQ(found(6), 0) << "4 frames old: too old to match, though still stored";
}

TEST_F(WsTags, FamilyFiltersRefuseWhatTheyCannotHonour) {
    configure(2, 16, 9, 1, 1);
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        int call;  // 0 reveal edge, 1 radial, 2 repeat
        float arg;
        bool stored;
        int side;
    };
    const std::vector<uint32_t> rect = {0x64808080u, xy(0, 0), uvw(0, 0, 0), xy(16, 16)};
    const std::vector<uint32_t> rect_w0 = {0x64808080u, xy(0, 0), uvw(0, 0, 0), xy(0, 16)};
    const std::vector<uint32_t> rect_w257 = {0x64808080u, xy(0, 0), uvw(0, 0, 0), xy(257, 16)};
    const std::vector<uint32_t> rect_u = {0x64808080u, xy(0, 0), uvw(250, 0, 0), xy(8, 16)};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"edge code 0", kFlatQuad, 0, 0, false, 0},   {"edge code 1", kFlatQuad, 0, 1, true, -1},
        {"edge code 2", kFlatQuad, 0, 2, true, 1},    {"edge code 3", kFlatQuad, 0, 3, true, 0},
        {"radial 0.5", kFlatQuad, 1, 0.5f, false, 0}, {"radial 65", kFlatQuad, 1, 65.0f, false, 0},
        {"radial NaN", kFlatQuad, 1, nan, false, 0},  {"radial 2", kFlatQuad, 1, 2.0f, true, 0},
        {"repeat 0", rect, 2, 0, false, 0},           {"repeat 4097", rect, 2, 4097, false, 0},
        {"repeat 3", rect, 2, 3, true, 0},            {"width 0", rect_w0, 2, 1, false, 0},
        {"width 257", rect_w257, 2, 1, false, 0},     {"u + width > 256", rect_u, 2, 1, false, 0},
    };
    uint32_t header = 0x20000;
    for (const Case& c : cases) {
        header += 0x100;
        put_packet(header, c.words);
        executing(header);
        int side = 99;
        float factor = 0;
        uint32_t repeat = 0;
        switch (c.call) {
            case 0:
                gpu_ws_tag_reveal_edge_quad(header, static_cast<int>(c.arg));
                EXPECT_EQ(ws_reveal_edge_tag(&side) == 1, c.stored) << c.what;
                if (c.stored) {
                    EXPECT_EQ(side, c.side) << c.what;
                }
                break;
            case 1:
                gpu_ws_tag_radial_screen_mask_quad(header, c.arg);
                EXPECT_EQ(ws_radial_mask_tag(&factor) == 1, c.stored) << c.what;
                if (c.stored) {
            EXPECT_EQ(factor, c.arg);
        }
                break;
            default:
                gpu_ws_tag_repeat_rect(header, static_cast<uint32_t>(c.arg));
                EXPECT_EQ(ws_repeat_rect_tag(&repeat) == 1, c.stored) << c.what;
                if (c.stored) {
            EXPECT_EQ(repeat, static_cast<uint32_t>(c.arg));
        }
                break;
        }
    }
    // Unreadable or misaligned packets are ignored: nothing is found for the
    // packet their words would have named.
    put_packet(0x2000, kFlatQuad);
    gpu_ws_tag_screen_mask_quad(0x2002);
    executing(0x2000);
    EXPECT_EQ(ws_screen_mask_tagged(), 0) << "misaligned";
    // A header at -4 would put the first word at address 0.
    for (size_t i = 0; i < kFlatQuad.size(); ++i)
        psx_write_word(0x80000000u + 4 * static_cast<uint32_t>(i), kFlatQuad[i]);
    gpu_ws_tag_screen_mask_quad(0xFFFFFFFCu);
    executing(0xFFFFFFFCu);
    EXPECT_EQ(ws_screen_mask_tagged(), 0) << "header at -4";
    gpu_ws_tag_screen_mask_quad(0x1FFFFFF0u);
}

TEST_F(WsTags, BackdropPhaseWorldRoleAndBackgroundTag) {
    configure(2, 16, 9, 1, 1);
    WsTagStats was{};
    gpu_ws_get_tag_stats(nullptr, &was);
    gpu_ws_set_nw_phase_backdrop(1);
    put_packet(0x1000, kSprite);
    put_packet(0x1100, kSprite);
    gpu_ws_tag_world_primitive(0x1100, 1);
    put_packet(0x1200, {0x38000000u, xy(0, 0), 0, xy(10, 0), 0, xy(0, 10), 0, xy(10, 10)});
    EXPECT_EQ(gpu_ws_background_requires_full_composite(), 1);

    executing(0x1000);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), 1) << "before the frame's first shaded polygon";
    executing(0x1100);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), 0) << "a world role is never backdrop";
    ws_bg_phase_note(0x38);
    executing(0x1000);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), 0) << "after it";

    // A background tag matches first, even for a world packet.
    gpu_ws_tag_background_prim(0x1100);
    executing(0x1100);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), 1);
    WsTagStats bg{};
    gpu_ws_get_tag_stats(nullptr, &bg);
    EXPECT_EQ(bg.hit - was.hit, 1u);

    // A new frame opens a new background phase.
    s_frame_count = 101;
    executing(0x1000);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), 1);

    // Semi-transparent polygons cannot be background tags.
    put_packet(0x1300, {0x2A000000u, xy(0, 0), xy(1, 0), xy(0, 1), xy(1, 1)});
    gpu_ws_tag_background_prim(0x1300);
    gpu_ws_get_tag_stats(nullptr, &bg);
    EXPECT_EQ(bg.tag_rejected - was.tag_rejected, 1u);
}

TEST_F(WsTags, DebugGateAloneDecides) {
    configure(2, 16, 9, 1, 1);
    put_packet(0x1000, kSprite);
    put_packet(0x1100, kFlatQuad);
    gpu_ws_set_backdrop_debug_gate(8, 0, 0, 0);  // not textured
    executing(0x1000);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), 0);
    executing(0x1100);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), 1);
    gpu_ws_set_backdrop_debug_gate(1, 0x1000, 0x1004, 0);  // source range
    executing(0x1000);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), 1);
    executing(0x1100);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), 0);
    psx_ws_dbg_gate_frame_snapshot();
    EXPECT_EQ(g_dbg_match_n, 2u);
}

// A render-pass checkpoint puts the tags and the pre-pass back as they were.
TEST_F(WsTags, CheckpointStateRestoresTagsAndPrepass) {
    configure(1, 16, 9, 3, 4);
    put_packet(0x1000, kSprite);
    put_packet(0x1100, kSprite);
    gpu_ws_tag_hud_prim(0x1000, 1);
    ws_ui_prepass_rank = 7;
    std::vector<uint8_t> saved(ws_frame_state_bytes());
    ASSERT_GT(saved.size(), 4096u * 32u);
    ws_frame_state_save(saved.data());

    ws_tags_reset();
    gpu_ws_tag_hud_prim(0x1100, 1);
    ws_ui_prepass_rank = 0xFFFF;
    ws_frame_state_restore(saved.data());
    executing(0x1000);
    EXPECT_EQ(ws_explicit_hud_anchor_ex(nullptr, nullptr), 1);
    executing(0x1100);
    EXPECT_EQ(ws_explicit_hud_anchor_ex(nullptr, nullptr), 0);
    EXPECT_EQ(ws_ui_prepass_rank, 7);
    ws_ui_prepass_rank = 0xFFFF;
}

}  // namespace

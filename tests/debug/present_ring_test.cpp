// The present ring: entries by sequence within reach of the total, the kind
// names, and an entry re-marked by its caller.
#include <gtest/gtest.h>

#include <optional>

#include "support/wide_gameplay.h"

#include "debug/host_frame_reports.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_command.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"

namespace {

TEST(PresentRing, ReachAndReMarking) {
    Tamarind::test::WideGameplay gameplay;
    host_frame_reports_reset();
    EXPECT_EQ(present_ring_total(), 0u);
    PresentRingEntry e{};
    EXPECT_FALSE(present_ring_get(0, &e));
    const uint64_t saved = s_frame_count;
    for (int i = 0; i < 4097; ++i) {
        s_frame_count = 100 + static_cast<uint64_t>(i);
        present_ring_commit(i % 4, 320, 240, 70000);
    }
    EXPECT_EQ(present_ring_total(), 4097u);
    EXPECT_FALSE(present_ring_get(0, &e)) << "4097 behind the total: overwritten";
    ASSERT_TRUE(present_ring_get(1, &e));
    EXPECT_EQ(e.frame, 101u);
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.source_width, 0xFFFF) << "clamped to 16 bits";
    EXPECT_FALSE(present_ring_get(4097, &e)) << "not written yet";
    PresentRingEntry* last = present_ring_commit(2, 320, 240, 400);
    last->kind = 3;
    last->fallback = 1;
    ASSERT_TRUE(present_ring_get(4097, &e));
    EXPECT_EQ(e.kind, 3);
    EXPECT_EQ(e.fallback, 1);
    EXPECT_STREQ(present_ring_kind_name(0), "blank");
    EXPECT_STREQ(present_ring_kind_name(1), "native43");
    EXPECT_STREQ(present_ring_kind_name(2), "wide");
    EXPECT_STREQ(present_ring_kind_name(3), "canonical");
    EXPECT_STREQ(present_ring_kind_name(4), "");

    // The widescreen layer's state at the present.
    const int saved_mode = ws_mode, saved_ovh = ws_ovh_prev;
    const WsDrawConfig saved_cfg = ws_draw_cfg;
    ws_mode = 2;
    const WsDrawConfig wide{16, 9, 1, 1, 0, 0, 0};
    gpu_ws_draw_set_config(&wide);
    ws_ovh_prev = 70000;
    s_frame_count = ws_last_tag_stamp() + 12;
    present_ring_commit(2, 320, 240, 426);
    const int extra = ws_nw_extra();
    GpuWsDebug ws{};
    gpu_ws_get_debug(&ws);
    ws_mode = saved_mode;
    ws_ovh_prev = saved_ovh;
    gpu_ws_draw_set_config(&saved_cfg);
    ASSERT_TRUE(present_ring_get(present_ring_total() - 1, &e));
    EXPECT_EQ(e.ws_game_mode, 1) << "gameplay at 16:9: the game shows its world, whatever the mode's number";
    EXPECT_EQ(e.ws_game_mode, ws.game_mode);
    EXPECT_GT(extra, 0);
    EXPECT_EQ(e.wide_offset, extra);
    EXPECT_EQ(e.tag_age, 12);
    EXPECT_EQ(e.ws_overhead, 0xFFFF);

    // After a reset the last stamp lies long before the present frame, even
    // at frame 5, where it wraps below zero.
    s_frame_count = 5;
    ws_tags_reset();
    const uint32_t stamped = ws_last_tag_stamp();
    present_ring_commit(2, 320, 240, 320);
    ASSERT_TRUE(present_ring_get(present_ring_total() - 1, &e));
    EXPECT_EQ(e.tag_age, static_cast<int32_t>(5u - stamped));
    EXPECT_GT(e.tag_age, 12);
    s_frame_count = saved;
    host_frame_reports_reset();
}

// The game-mode and native-4:3 bytes are gpu_state's game_mode and
// present_native_43 at the present, for each widescreen mode, in gameplay
// and out of it.
TEST(PresentRing, GameModeBytesAreThoseGpuStateReports) {
    host_frame_reports_reset();
    const int saved_mode = ws_mode;
    const uint64_t saved_frame = s_frame_count;
    for (int gameplay = 0; gameplay < 2; ++gameplay) {
        for (int mode = 0; mode <= 2; ++mode) {
            std::optional<Tamarind::test::WideGameplay> wide;
            if (gameplay) wide.emplace();
            ws_mode = mode;
            s_frame_count = ws_last_tag_stamp() + 1000;  // no tag lately
            present_ring_commit(2, 320, 240, 320);
            GpuWsDebug ws{};
            gpu_ws_get_debug(&ws);
            PresentRingEntry e{};
            ASSERT_TRUE(present_ring_get(present_ring_total() - 1, &e));
            EXPECT_EQ(e.ws_game_mode, ws.game_mode) << "mode " << mode << ", gameplay " << gameplay;
            EXPECT_EQ(e.ws_native43, ws.present_native_43) << "mode " << mode << ", gameplay " << gameplay;
            EXPECT_EQ(e.ws_game_mode, gameplay) << "mode " << mode;
        }
    }
    ws_mode = saved_mode;
    s_frame_count = saved_frame;
    host_frame_reports_reset();
}

}  // namespace

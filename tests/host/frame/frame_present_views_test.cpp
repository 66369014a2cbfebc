// The netplay views of the present step: which part of the displayed picture
// a player sees (the local half of a vertical split screen, or a local pair
// view's rectangle), how the CPU path cuts it out of the host picture, and
// the watermark of presented simulation ticks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/frame/host_frame.h"

namespace {

GpuDisplayInfo display(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    GpuDisplayInfo info{};
    info.display_x = x;
    info.display_y = y;
    info.width = w;
    info.height = h;
    info.frame_height = h;
    return info;
}

TEST(PresentViews, TheLocalViewOfEachNetplayState) {
    const GpuDisplayInfo info = display(0, 256, 320, 240);
    PresentNetplayFacts split;
    split.viewport = 1;
    split.active = 1;
    split.split = 1;
    split.local_port = 1;
    PresentNetplayFacts pair;
    pair.active = 1;
    pair.pair = 1;
    pair.pair_rect[0] = 16;
    pair.pair_rect[1] = 8;
    pair.pair_rect[2] = 128;
    pair.pair_rect[3] = 96;
    const struct {
        const char* name;
        PresentNetplayFacts facts;
        PresentLocalView want;
    } cases[] = {
        {"no netplay", PresentNetplayFacts{}, {0, 0, 0, 0, 0}},
        {"right player of a split screen", split, {1, 160, 256, 160, 240}},
        {"left player", [&] { auto f = split; f.local_port = 0; return f; }(), {1, 0, 256, 160, 240}},
        {"no local port", [&] { auto f = split; f.local_port = -1; return f; }(), {0, 0, 0, 0, 0}},
        {"a third port", [&] { auto f = split; f.local_port = 2; return f; }(), {0, 0, 0, 0, 0}},
        {"the last frame was whole", [&] { auto f = split; f.split = 0; return f; }(), {0, 0, 0, 0, 0}},
        {"no split viewport configured", [&] { auto f = split; f.viewport = 0; return f; }(), {0, 0, 0, 0, 0}},
        {"outside a session", [&] { auto f = split; f.active = 0; return f; }(), {0, 0, 0, 0, 0}},
        {"local pair view", pair, {2, 16, 8, 128, 96}},
        {"pair view over a split screen", [&] { auto f = split; f.pair = 1; for (int i = 0; i < 4; ++i) f.pair_rect[i] = pair.pair_rect[i]; return f; }(), {2, 16, 8, 128, 96}},
        {"empty pair rectangle", [&] { auto f = pair; f.pair_rect[2] = 0; return f; }(), {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PresentLocalView v = present_local_view(info, c.facts);
        EXPECT_EQ(v.kind, c.want.kind);
        EXPECT_EQ(v.x, c.want.x);
        EXPECT_EQ(v.y, c.want.y);
        EXPECT_EQ(v.w, c.want.w);
        EXPECT_EQ(v.h, c.want.h);
    }
}

// A 4 x 2 display at (100, 50) drawn at scale 2 is an 8 x 4 picture whose
// pixel (x, y) holds x + 10 y; the right player's half is its columns 4..7.
TEST(PresentViews, TheCpuPathCutsTheViewOutRowByRow) {
    auto picture = [] {
        std::vector<uint32_t> p(8 * 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) p[size_t(y * 8 + x)] = uint32_t(x + 10 * y);
        return p;
    };
    const struct {
        const char* name;
        PresentLocalView view;
        int w, h, first, last;  // size, first and last pixel of the cut
    } cases[] = {
        {"whole picture", {0, 0, 0, 0, 0}, 8, 4, 0, 37},
        {"right half", {1, 102, 50, 2, 2}, 4, 4, 4, 37},
        {"left half", {1, 100, 50, 2, 2}, 4, 4, 0, 33},
        {"inner rectangle", {2, 101, 51, 2, 1}, 4, 2, 22, 35},
        {"clipped at the picture's edge", {2, 103, 51, 5, 5}, 2, 2, 26, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> p = picture();
        int w = 0, h = 0;
        present_cut_out(p.data(), 8, 4, 2, 100, 50, c.view, &w, &h);
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        EXPECT_EQ(p[0], uint32_t(c.first));
        EXPECT_EQ(p[size_t(w * h - 1)], uint32_t(c.last));
        for (int y = 0; y < h; ++y)
            for (int x = 1; x < w; ++x) EXPECT_EQ(p[size_t(y * w + x)], p[size_t(y * w + x - 1)] + 1);
    }
}

// Only valid ticks raise the watermark, and it never goes down.
TEST(PresentViews, TheWatermarkFollowsTheHighestValidTick) {
    const uint32_t base = present_sim_watermark();
    present_raise_sim_watermark(0);
    present_raise_sim_watermark(0xFFFFFFFFu);
    EXPECT_EQ(present_sim_watermark(), base);
    present_raise_sim_watermark(base + 5);
    EXPECT_EQ(present_sim_watermark(), base + 5);
    present_raise_sim_watermark(base + 3);
    EXPECT_EQ(present_sim_watermark(), base + 5);
}

}  // namespace

namespace {

// A rollback shows a resimulated frame only when it is new to the player;
// a long catch-up shows one frame every 150 ms at most.
TEST(PresentViews, ResimulatedFramesShownDuringARollback) {
    const struct {
        const char* name;
        uint32_t tick, watermark;
        int media;
        uint32_t remaining;
        uint64_t now, last_live;
        int want;
        uint64_t last_after;
    } cases[] = {
        {"past the watermark", 101, 100, 0, 0, 1000, 0, 1, 0},
        {"past it while rollback movie media plays", 101, 100, 1, 0, 1000, 0, 0, 0},
        {"at the watermark", 100, 100, 0, 0, 1000, 0, 0, 0},
        {"no tick", 0, 100, 0, 0, 1000, 0, 0, 0},
        {"an invalid tick", 0xFFFFFFFFu, 100, 0, 0, 1000, 0, 0, 0},
        // Only a frame at or below the watermark may be shown by a catch-up.
        {"an invalid tick in a long catch-up", 0xFFFFFFFFu, 100, 0, 25, 1150, 1000, 0, 1000},
        {"no tick in a long catch-up", 0, 100, 0, 25, 1150, 1000, 2, 1150},
        {"long catch-up, 150 ms since the last", 90, 100, 0, 25, 1150, 1000, 2, 1150},
        {"long catch-up, too soon", 90, 100, 0, 25, 1149, 1000, 0, 1000},
        {"short catch-up", 90, 100, 0, 24, 5000, 1000, 0, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t last = c.last_live;
        EXPECT_EQ(netplay_resim_present(c.tick, c.watermark, c.media, c.remaining, c.now, &last), c.want);
        EXPECT_EQ(last, c.last_after);
    }
}

}  // namespace

namespace {

TEST(PresentViews, TheNetplayMovieDividerReadsOneToEight) {
    const struct {
        const char* text;
        int want;
    } cases[] = {{nullptr, 2}, {"", 2}, {"1", 1}, {"3", 3}, {"8", 8}, {"08", 8}, {"0", 2}, {"9", 2},
                 {"12", 2}, {"-3", 2}, {"4x", 2}, {" 4", 2}, {"99999999999", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        EXPECT_EQ(netplay_movie_present_divider(c.text), c.want);
    }
}

}  // namespace

// Drawing into the high-resolution surface waits, and a fill drops what it
// covers, without changing a pixel of anything read: random sequences of
// fills, triangles, rectangles, lines, copies, writes, transfers, savestate
// round trips and display reads at every internal scale give the same
// answers and the same surfaces as drawing straight into the surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gpu_test_support.h"
#include "runtime/gpu/sw_internal.h"
#include "runtime/gpu/sw_renderer.h"

using namespace Tamarind::gputest;

namespace {

uint64_t hash_of(const void* data, size_t bytes) {
    uint64_t h = 1469598103934665603ull;
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// What a run let anyone see: each read's answer, then VRAM and the surface.
std::vector<uint64_t> run_sequence(uint32_t seed, int scale, bool defer, int steps) {
    reset_gpu();
    sw_renderer_set_scale(scale);
    Tamarind::sw::hr_set_deferral(defer);
    load_test_textures();
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto colour = [&] { return static_cast<uint16_t>(pick(0, 0xFFFF)); };
    std::vector<uint64_t> seen;
    std::vector<uint16_t> saved(static_cast<size_t>(1024) * 512);
    for (int step = 0; step < steps; ++step) {
        const int x0 = pick(-20, 340), y0 = pick(-20, 260), x1 = pick(-20, 340), y1 = pick(-20, 260);
        const int x2 = pick(-20, 340), y2 = pick(-20, 260);
        switch (pick(0, 16)) {
            case 0:
            case 1:  // the screen cleared, as a frame starts
                sw_fill_rect(0, 0, 320, 240, colour());
                break;
            case 2: {  // a part of it, now and then round an edge or as wide as VRAM
                const int kind = pick(0, 5);
                if (kind == 0) sw_fill_rect(pick(1000, 1023), pick(0, 511), pick(1, 64), pick(1, 64), colour());
                else if (kind == 1) sw_fill_rect(0, pick(480, 511), pick(1, 1100), pick(1, 80), colour());
                else sw_fill_rect(pick(0, 320), pick(0, 240), pick(1, 200), pick(1, 200), colour());
                break;
            }
            case 3:
                sw_draw_flat_triangle(x0, y0, x1, y1, x2, y2, colour());
                break;
            case 4:
            case 5:
                if (pick(0, 3) == 0) {
                    sw_set_precise_triangle(1, x0 * 65536 + pick(0, 65535), y0 * 65536 + pick(0, 65535),
                                            x1 * 65536 + pick(0, 65535), y1 * 65536 + pick(0, 65535),
                                            x2 * 65536 + pick(0, 65535), y2 * 65536 + pick(0, 65535));
                }
                sw_draw_gouraud_triangle(x0, y0, colour(), x1, y1, colour(), x2, y2, colour());
                break;
            case 6:
                sw_draw_flat_rect(x0, y0, pick(0, 200), pick(0, 200), colour());
                break;
            case 7:
                sw_set_color_modulation(pick(0, 255), pick(0, 255), pick(0, 255), pick(0, 1));
                sw_draw_textured_rect(x0, y0, pick(1, 40), pick(1, 40), pick(0, 15), pick(0, 15), 0, 480,
                                      kPage4 | (pick(0, 3) << 5));
                break;
            case 8:
                sw_draw_textured_triangle(x0, y0, 0, 0, x1, y1, 15, 0, x2, y2, 0, 15, 0, 481, kPage8);
                break;
            case 9:
                if (pick(0, 1)) sw_draw_line(x0, y0, x1, y1, colour());
                else sw_draw_shaded_line(x0, y0, colour(), x1, y1, colour());
                break;
            case 10:
                sw_copy_rect(pick(0, 340), pick(0, 260), pick(0, 340), pick(0, 260), pick(1, 120), pick(1, 120));
                break;
            case 11:
                sw_vram_write(pick(0, 340), pick(0, 260), colour());
                break;
            case 12: {  // an upload, now and then round an edge
                const int w = pick(1, 40), h = pick(1, 40);
                std::vector<uint16_t> block(static_cast<size_t>(w) * h);
                for (auto& p : block) p = colour();
                const bool edge = pick(0, 3) == 0;
                sw_vram_transfer_in(edge ? pick(1000, 1023) : pick(0, 320), pick(0, 250), w, h, block.data());
                break;
            }
            case 13: {  // a display read, as a frame's picture is converted
                const int x = pick(0, 3) == 0 ? pick(900, 1023) : 0, y = pick(0, 3) == 0 ? pick(300, 511) : 0;
                std::vector<uint32_t> out(static_cast<size_t>(320 * scale) * (240 * scale));
                sw_render_display_hires(out.data(), 4 * 320 * scale, x, y, 320, 240);
                seen.push_back(hash_of(out.data(), out.size() * sizeof(uint32_t)));
                break;
            }
            case 14:  // a savestate taken, or one loaded
                if (pick(0, 1)) sw_vram_transfer_out(0, 0, 1024, 512, saved.data());
                else sw_vram_transfer_in(0, 0, 1024, 512, saved.data());
                break;
            case 15: {  // drawing state
                sw_set_semi_transparency(pick(0, 2) == 0, pick(0, 3));
                sw_set_mask_bits(pick(0, 3) == 0, pick(0, 3) == 0);
                if (pick(0, 2) == 0) sw_set_draw_area(pick(0, 100), pick(0, 100), pick(150, 330), pick(120, 250));
                else sw_set_draw_area(0, 0, 1023, 511);
                break;
            }
            default: {  // a CPU read
                std::vector<uint16_t> out(64);
                sw_vram_transfer_out(pick(0, 320), pick(0, 240), 8, 8, out.data());
                seen.push_back(hash_of(out.data(), out.size() * sizeof(uint16_t)));
                break;
            }
        }
    }
    Tamarind::sw::hr_settle_all();
    EXPECT_EQ(Tamarind::sw::hr_waiting(), 0);
    seen.push_back(hash_of(Tamarind::sw::g_vram, sizeof(uint16_t) * 1024 * 512));
    if (Tamarind::sw::g_hr) {
        seen.push_back(hash_of(Tamarind::sw::g_hr, sizeof(uint16_t) * static_cast<size_t>(Tamarind::sw::g_hr_w) *
                                                       static_cast<size_t>(Tamarind::sw::g_hr_h)));
    }
    Tamarind::sw::hr_set_deferral(true);
    sw_renderer_set_scale(1);
    return seen;
}

TEST(SwHighResolutionQueue, RandomSequencesShowWhatDrawingStraightIntoTheSurfaceShows) {
    for (int scale : {2, 3, 4}) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " seed " << seed);
            const std::vector<uint64_t> straight = run_sequence(seed, scale, false, 120);
            const std::vector<uint64_t> waiting = run_sequence(seed, scale, true, 120);
            ASSERT_EQ(waiting.size(), straight.size());
            for (size_t i = 0; i < straight.size(); ++i) EXPECT_EQ(waiting[i], straight[i]) << "observation " << i;
        }
    }
}

// The moving program's frame: each pass's fill covers the last pass's fill
// and triangle, so only the last pair waits, and the picture is the one drawn
// straight.
TEST(SwHighResolutionQueue, AFillDropsTheDrawsItCovers) {
    reset_gpu();
    sw_renderer_set_scale(4);
    for (int n = 0; n < 3; ++n) {
        sw_fill_rect(0, 0, 320, 240, static_cast<uint16_t>(0x1234 + n));
        sw_draw_gouraud_triangle(10 + 2 * n, 20, 0x1F, 110 + 2 * n, 90, 0x3E0, 30 + 2 * n, 220, 0x7C00);
    }
    EXPECT_EQ(Tamarind::sw::hr_waiting(), 2);
    std::vector<uint32_t> waited(1280 * 960), straight(1280 * 960);
    sw_render_display_hires(waited.data(), 4 * 1280, 0, 0, 320, 240);
    EXPECT_EQ(Tamarind::sw::hr_waiting(), 0);
    // A partial fill covers nothing whole: the triangle under it stays.
    sw_draw_flat_triangle(0, 0, 100, 0, 0, 100, 0x7FFF);
    sw_fill_rect(0, 0, 64, 64, 0);
    EXPECT_EQ(Tamarind::sw::hr_waiting(), 2);

    reset_gpu();
    sw_renderer_set_scale(4);
    Tamarind::sw::hr_set_deferral(false);
    for (int n = 0; n < 3; ++n) {
        sw_fill_rect(0, 0, 320, 240, static_cast<uint16_t>(0x1234 + n));
        sw_draw_gouraud_triangle(10 + 2 * n, 20, 0x1F, 110 + 2 * n, 90, 0x3E0, 30 + 2 * n, 220, 0x7C00);
    }
    EXPECT_EQ(Tamarind::sw::hr_waiting(), 0);
    sw_render_display_hires(straight.data(), 4 * 1280, 0, 0, 320, 240);
    EXPECT_EQ(waited, straight);
    Tamarind::sw::hr_set_deferral(true);
    sw_renderer_set_scale(1);
}

}  // namespace

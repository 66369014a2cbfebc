// What the host frame records of a native-wide present: the source width of
// the widened picture; how the software presenter frames a display area and
// when it presents it again.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <string>

#include "debug/host_frame_reports.h"
#include "host/frame/frame_fixture.h"
#include "host/frame/host_frame.h"
#include "host/video/sw_bands.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "support/wide_gameplay.h"

namespace {

// The host frame's side and the GPU at their start, a 320 x 240 display on.
void start_display() {
    Tamarind::test::reset_host_frame_side();
    host_frame_reports_reset();
    gpu_reset_state(1);
    gpu_write_gp1(0x03000000u);  // display on
    gpu_write_gp1(0x08000001u);  // 320 x 240
}

class FramePresentWide : public testing::Test {
protected:
    void SetUp() override {
        start_display();
        g_ws_engaged = 1;
    }
    void TearDown() override {
        gpu_ws_set_netplay_local_viewport(0, 0);
        split_recent_left_age = split_recent_right_age = 255;
        gpu_ws_config_reset();
        g_ws_engaged = 0;
        host_frame_reports_reset();
        gpu_reset_state(1);
        Tamarind::test::reset_host_frame_side();
    }
    static PresentRingEntry last_present() {
        PresentRingEntry e{};
        EXPECT_TRUE(present_ring_get(present_ring_total() - 1, &e));
        return e;
    }
};

// 16:9 on a 320-wide display: the whole display widened is 426; on a split
// screen the local player's half widened to its layout is 426 too, not the
// whole display with the half's revealed sides (586).
TEST_F(FramePresentWide, TheSourceWidthIsTheWidenedPicture) {
    Tamarind::test::WideGameplay gameplay;
    gpu_ws_configure(16, 9, 0, 0, 2);
    host_present_frame(false);
    PresentRingEntry e = last_present();
    EXPECT_EQ(e.kind, 2) << "wide";
    EXPECT_EQ(e.source_width, 426);

    gpu_ws_set_netplay_local_viewport(1, 0);
    split_recent_left_age = split_recent_right_age = 0;
    host_present_frame(false);
    e = last_present();
    EXPECT_EQ(e.kind, 2);
    EXPECT_EQ(e.source_width, 426);
    EXPECT_EQ(e.width, 320) << "the display's own width";
}

// A display that widened before the wide surface is sized again asks for
// more columns than the surface holds: in the window's picture they are
// black, never what the pixel buffer held from before.
TEST_F(FramePresentWide, ColumnsTheWideSurfaceDoesNotHoldAreBlack) {
    Tamarind::test::WideGameplay gameplay;
    Tamarind::test::SixteenByNineDrawing drawing;
    gr_wide_configure(426, 53);
    gr_wide_set_target(0);
    sw_draw_flat_rect(0, 0, 4, 4, 0x03E0);
    gpu_write_gp1(0x08000002u);  // 512 wide: the surface is not resized yet
    const int wide_w = 512 + ws_nw_extra();
    ASSERT_GT(wide_w, 426);
    ASSERT_TRUE(ensure_sdl_pixel_buf_capacity(static_cast<size_t>(wide_w) * 240));
    std::fill_n(sdl_pixel_buf, static_cast<size_t>(wide_w) * 240, 0xFF123456u);  // what an earlier frame left
    host_present_frame(false);
    const PresentRingEntry e = last_present();
    drawing.end();
    gr_wide_configure(0, 0);
    ASSERT_EQ(e.kind, 2) << "wide";
    ASSERT_EQ(e.source_width, wide_w);
    int stale = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 426; x < wide_w; ++x) stale += (sdl_pixel_buf[static_cast<size_t>(y) * wide_w + x] & 0xFFFFFFu) != 0;
    }
    EXPECT_EQ(stale, 0) << "columns past the surface keep an earlier frame's pixels";
}

// The backdrop debug gate's counts of a frame are rolled over when the
// software path presents it, as the OpenGL presents do, so the debug
// command reports the last presented frame's matches.
TEST_F(FramePresentWide, ASoftwarePresentRollsTheBackdropGateCountsOver) {
    gpu_ws_set_backdrop_debug_gate(7, 0, 0, 0);  // every primitive matches
    for (int i = 0; i < 3; ++i) EXPECT_EQ(psx_ws_prim_in_backdrop(), 1);
    host_present_frame(false);
    EXPECT_EQ(g_dbg_match_n, 3u);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), 1);
    host_present_frame(false);
    EXPECT_EQ(g_dbg_match_n, 1u) << "only the frame just presented";
    gpu_ws_set_backdrop_debug_gate(0, 0, 0, 0);
    psx_ws_dbg_gate_frame_snapshot();
}

// The display interval a long guest frame hands the renderer: a 30 Hz game
// on a 120 Hz display whose pacer deadline is 20 ms away started 13.3 ms ago
// on the render thread's clock and ends in 20 ms; a frame that fits one
// refresh, a deadline behind or more than a period ahead, and a clock younger
// than a period give nothing.
TEST(DisplayRate, TheIntervalOfAGuestFrameLongerThanARefresh) {
    constexpr uint64_t kFreq = 1000000;  // counter ticks in microseconds
    constexpr uint64_t kT = 5000000000ull;
    struct Case {
        uint64_t now, deadline;
        double period_ms, host_hz;
        uint64_t t_ns;
        bool timed;
        uint64_t start, end, refresh;
    } const cases[] = {
        {1000, 21000, 1000.0 / 30, 120, kT, true, kT + 20000000 - 33333333, kT + 20000000, 8333333},
        {1000, 1000 + 33333, 1000.0 / 30, 60, kT, true, kT + 33333000 - 33333333, kT + 33333000, 16666666},
        {1000, 11000, 20.0, 50, kT, false, 0, 0, 0},          // one refresh per frame
        {1000, 11000, 1000.0 / 60, 50, kT, false, 0, 0, 0},   // a frame shorter than a refresh
        {21000, 1000, 1000.0 / 30, 120, kT, false, 0, 0, 0},  // deadline already passed
        {1000, 51000, 1000.0 / 30, 120, kT, false, 0, 0, 0},  // more than a period ahead
        {1000, 21000, 1000.0 / 30, 120, 1000, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint64_t out[3] = {};
        EXPECT_EQ(display_rate_interval(c.now, c.deadline, kFreq, c.period_ms, c.host_hz, c.t_ns, out), c.timed)
            << c.deadline - c.now << " us at " << c.host_hz << " Hz";
        if (!c.timed) continue;
        EXPECT_EQ(out[0], c.start);
        EXPECT_EQ(out[1], c.end);
        EXPECT_EQ(out[2], c.refresh);
    }
}



// The software presenter over a 640 x 480 software target: the native 4:3
// picture of a display area, framed as the OpenGL presenter frames it, and
// presented again only when something it shows changed.
class SoftwareWindowPresent : public testing::Test {
protected:
    void SetUp() override {
        start_display();
        g_ws_engaged = 0;  // the native 4:3 picture
        target_ = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl_renderer = SDL_CreateSoftwareRenderer(target_);
        SDL_RenderSetLogicalSize(sdl_renderer, 640, 480);
        g_logical_w = 640;
        g_video_aa = 0;
        ASSERT_TRUE(ensure_sdl_pixel_buf_capacity(640 * 576));
        fill(0, 0, 1024, 512, 0x001F);  // red
    }
    void TearDown() override {
        if (sdl_texture) SDL_DestroyTexture(sdl_texture);
        if (sdl_renderer) SDL_DestroyRenderer(sdl_renderer);
        sw_present_reset();
        SDL_FreeSurface(target_);
        g_video_aa = 1;
        host_frame_reports_reset();
        gpu_reset_state(1);
        Tamarind::test::reset_host_frame_side();
    }
    // A rectangle of 15-bit colour written into VRAM.
    static void fill(int x, int y, int w, int h, uint16_t colour) {
        for (int r = y; r < y + h; ++r) std::fill_n(gpu_get_vram() + r * 1024 + x, w, colour);
    }
    // Lines y1..y2 of the frame shown.
    static void lines(uint32_t y1, uint32_t y2) { gpu_write_gp1(0x07000000u | y2 << 10 | y1); }
    // The first and last rows of column 320 that are not black.
    void picture_rows(int* top, int* bottom) const {
        *top = *bottom = -1;
        const auto* px = static_cast<const uint32_t*>(target_->pixels);
        for (int y = 0; y < 480; ++y) {
            if ((px[y * (target_->pitch / 4) + 320] & 0xFFFFFF) == 0) continue;
            if (*top < 0) *top = y;
            *bottom = y;
        }
    }
    SDL_Surface* target_ = nullptr;
};

// A display area of under 240 lines (a 232-line one clamped to the visible
// lines too) keeps the proportion of a 240-line screen in the 4:3 column,
// centred, two pixels a line: the rule the OpenGL presenter frames the
// native 4:3 picture by as well.
TEST_F(SoftwareWindowPresent, FramesTheDisplayAreaAsOpenGLDoes) {
    struct Case {
        const char* what;
        uint32_t y1, y2;
        int top, bottom;
    } cases[] = {{"240 lines", 16, 256, 0, 479},
                 {"232 lines (24..264 clamped)", 24, 264, 8, 471},
                 {"192 lines", 32, 224, 48, 431},
                 {"160 lines", 56, 216, 80, 399}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines(c.y1, c.y2);
        host_present_frame(false);
        int top = 0, bottom = 0;
        picture_rows(&top, &bottom);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(bottom, c.bottom);
    }
}

// A netplay player of a split screen sees their own half of the frame, a
// 24-bit one (a movie) too: 320 x 240 at 24 bits, its left half white and its
// right half black, shown to each port.
TEST_F(SoftwareWindowPresent, A24BitFrameShowsTheLocalHalfOfASplitScreen) {
    gpu_write_gp1(0x08000011u);  // 320 x 240, 24-bit
    lines(16, 256);
    fill(0, 0, 240, 512, 0xFFFF);  // pixels 0..159: three bytes in one and a half words
    fill(240, 0, 784, 512, 0x0000);
    PresentNetplayFacts facts;
    facts.viewport = 1;
    facts.active = 1;
    facts.split = 1;
    const struct {
        int port;
        uint32_t at_quarter;  // the window's pixel a quarter in from the left
    } cases[] = {{0, 0xFFFFFFu}, {1, 0x000000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        facts.local_port = c.port;
        present_set_netplay_facts_for_test(&facts);
        host_present_frame(false);
        present_set_netplay_facts_for_test(nullptr);
        const auto* px = static_cast<const uint32_t*>(target_->pixels);
        EXPECT_EQ(px[240 * (target_->pitch / 4) + 160] & 0xFFFFFF, c.at_quarter);
    }
}

// A frame that shows what the window already shows is neither converted nor
// presented again; changed VRAM words (written through the renderer or
// behind its back) or a request for the window to be drawn again bring the
// next present.
TEST_F(SoftwareWindowPresent, AnUnchangedFrameIsNotPresentedAgain) {
    lines(16, 256);
    host_present_frame(false);  // makes the texture
    host_present_frame(false);  // into the texture it keeps
    const uint64_t first = sdl_presents;
    host_present_frame(false);
    host_present_frame(false);
    EXPECT_EQ(sdl_presents, first) << "the same picture";

    fill(100, 100, 16, 16, 0x03E0);  // green
    host_present_frame(false);
    EXPECT_EQ(sdl_presents, first + 1) << "a changed picture";
    const auto* px = static_cast<const uint32_t*>(target_->pixels);
    EXPECT_EQ(px[(2 * 104) * (target_->pitch / 4) + 2 * 104] & 0xFFFFFF, 0x00FF00u) << "the new picture shown";
    host_present_frame(false);
    EXPECT_EQ(sdl_presents, first + 1);

    gr_vram_write(20, 20, 0x7C00);  // blue, through the renderer
    host_present_frame(false);
    EXPECT_EQ(sdl_presents, first + 2) << "a written word";
    host_present_frame(false);
    EXPECT_EQ(sdl_presents, first + 2);

    ++sdl_window_repaints;
    host_present_frame(false);
    EXPECT_EQ(sdl_presents, first + 3) << "the window asked to be drawn again";
}

// The window's picture of a changing frame, pixel for pixel: the moving test
// program's passes (a whole-screen fill of a new shade and a shaded triangle
// a step further on) presented by the software path at the native and at
// the default 4x internal scale, into a window twice the native 640 x 480 so
// that the 4x picture lands in it unscaled. The digests are those of the
// plain per-pixel conversion.
TEST(SoftwareWindowPicture, AChangingFrameShowsAsBeforeAtEveryScale) {
    const struct {
        int scale;
        uint64_t digest;
    } cases[] = {{1, 0x21eab0be124c8f23ull}, {4, 0xc1848335712e2417ull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        start_display();
        g_ws_engaged = 0;
        sw_renderer_set_scale(c.scale);
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1280, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(target, nullptr);
        sdl_renderer = SDL_CreateSoftwareRenderer(target);
        SDL_RenderSetLogicalSize(sdl_renderer, 1280, 960);
        g_logical_w = 1280;
        g_video_scale = 2;
        g_video_aa = 0;
        // Drawing allowed to the display area, the drawing area the screen.
        for (uint32_t w : {0xE1000400u, 0xE3000000u, 0xE4000000u | (239u << 10) | 319u, 0xE5000000u}) {
            gpu_write_gp0(w);
        }
        uint64_t digest = 1469598103934665603ull;
        const int runs = sw_bands_runs();
        for (uint32_t frame = 0; frame < 3; ++frame) {
            for (uint32_t n = frame * 3; n < frame * 3 + 3; ++n) {
                const uint32_t shade = (n * 3) & 0xFF;
                for (uint32_t w : {0x02000000u | (shade << 16) | ((255 - shade) << 8) | ((n * 7) & 0xFF), 0u,
                                   (240u << 16) | 320u}) {
                    gpu_write_gp0(w);
                }
                const uint32_t x = (n * 2) % 200;
                for (uint32_t w : {0x300000FFu, (20u << 16) | (x + 10), 0x3000FF00u, (90u << 16) | (x + 110),
                                   0x30FF0000u, (220u << 16) | (x + 30)}) {
                    gpu_write_gp0(w);
                }
            }
            host_present_frame(false);
            const auto* row = static_cast<const uint8_t*>(target->pixels);
            for (int y = 0; y < target->h; ++y, row += target->pitch) {
                for (int i = 0; i < target->w * 4; ++i) digest = (digest ^ row[i]) * 1099511628211ull;
            }
        }
        EXPECT_EQ(digest, c.digest) << "digest 0x" << std::hex << digest;
        EXPECT_EQ(sw_bands_runs() - runs, c.scale > 1 ? 3 : 0) << "the 4x frames are converted off the guest's thread";
        if (sdl_texture) SDL_DestroyTexture(sdl_texture);
        SDL_DestroyRenderer(sdl_renderer);
        sw_present_reset();
        SDL_FreeSurface(target);
        sw_renderer_set_scale(1);
        g_video_aa = 1;
        host_frame_reports_reset();
        gpu_reset_state(1);
        Tamarind::test::reset_host_frame_side();
    }
}

}  // namespace

namespace {

// A 24-bit frame whose picture starts below the frame's top is staged as the
// whole frame: the host pixel buffer is sized for the frame's height, not
// only for the picture's lines.
TEST(FramePresentBuffer, A24BitFrameGetsABufferForItsWholeHeight) {
    start_display();
    sw_present_release_pixels();
    gpu_write_gp1(0x08000011u);                       // 320 x 240, 24-bit
    gpu_write_gp1(0x07000000u | 140u << 10 | 100u);   // 40 lines, well below the top
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    ASSERT_TRUE(info.depth24);
    ASSERT_GT(info.height, 0u);
    ASSERT_LT(info.height, info.frame_height);
    host_present_frame(false);
    EXPECT_GE(sdl_pixel_buf_capacity, static_cast<size_t>(info.width) * info.frame_height);
    sw_present_release_pixels();
    gpu_reset_state(1);
    Tamarind::test::reset_host_frame_side();
}

}  // namespace

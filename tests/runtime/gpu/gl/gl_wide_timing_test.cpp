// GPU timing of the work done on the wide surfaces: a profiled frame counts
// the clears of the wide picture with the mirror draws.
#include "runtime/gpu/present/gl_present_test_support.h"
#include "support/wide_gameplay.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"

namespace {

class GlWideTiming : public GlPresent {
protected:
    // Wide batches are drawn at once (not queued), as with the queue off.
    void before_context() override {
        psx_switch_set(PSX_SW_FRAME_TRACE, "1");
        psx_switch_set(PSX_SW_GL_WIDE_QUEUE, "0");
    }
    void TearDown() override {
        ws_mode = 0;
        ws_fb_n = 0;
        gr_wide_configure(0, 0);
        gl_renderer_set_wide_fast(1);
        GlPresent::TearDown();
    }
    struct Case {
        const char* what;
        std::function<void()> frame;
        double pairs;
    };
    // Runs each case's frame until its own frames are reported and checks
    // the timed wide passes per frame.
    void expect_timed_passes(const std::vector<Case>& cases) {
        auto run = [](const std::function<void()>& frame, int frames) {
            for (int i = 0; i < frames; ++i) {
                frame();
                gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
            }
            double out[18];
            const int n = gl_renderer_perf_aggregate(-1, out);
            return std::pair<int, double>(n, out[12] * n);  // frames kept, timed wide passes in them
        };
        run([] {}, 4);  // the first record comes with the fifth present
        for (const auto& c : cases) {
            // A frame's record comes four presents later: after four frames
            // of the case the newest records are the case's own.
            const auto [n0, passes0] = run(c.frame, 4);
            if (n0 == 0) GTEST_SKIP() << "no timer queries on this GL";
            const auto [n1, passes1] = run(c.frame, 3);
            ASSERT_EQ(n1, n0 + 3) << c.what;
            EXPECT_NEAR((passes1 - passes0) / 3.0, c.pairs, 1e-9) << c.what << ": timed wide passes per frame";
        }
    }
};

// Each case: what one frame does on the wide picture, and the timed pairs
// a frame then reports (none of these frames draws anything else wide).
TEST_F(GlWideTiming, WideClearsOpenAndCloseTheGpuTimingMark) {
    Tamarind::test::WideGameplay gameplay;
    ws_mode = 2;
    ws_fb_n = 1;
    ws_fb_base[0] = 0;
    ASSERT_TRUE(wide_target(426, 53, 0));
    expect_timed_passes({
        {"no wide work", [] {}, 0.0},
        {"a fill of the display buffer", [this] { fill(0, 0, 320, 240, 40, 0, 0); }, 1.0},
        {"a clear of the side bands", [] { gr_wide_clear_margins(0, 0, 240, 0, 3); }, 1.0},
        {"both",
         [this] {
             fill(0, 0, 320, 240, 40, 0, 0);
             gr_wide_clear_margins(0, 0, 240, 0, 3);
         },
         2.0},
        {"a clear of no rows still opens its mark", [] { gr_wide_clear_margins(0, 600, 8, 0, 3); }, 1.0},
    });
}

// Primitives drawn a second time into the wide surface, and a backdrop
// painted across it, are timed as wide work too.
TEST_F(GlWideTiming, WideDrawsAreTimedWithTheMirrorDraws) {
    gl_renderer_set_wide_fast(0);  // the frame's own primitives are drawn wide too
    ASSERT_TRUE(wide_target(426, 53, 0));
    expect_timed_passes({
        {"a triangle in the frame", [] { send({0x20000000u | rgb(0, 200, 0), xy(100, 100), xy(140, 100), xy(120, 140)}); },
         1.0},
        {"a backdrop rectangle across the view", [] { send({0x60000000u | rgb(0, 0, 200), xy(0, 0), xy(320, 240)}); },
         1.0},
    });
}

}  // namespace

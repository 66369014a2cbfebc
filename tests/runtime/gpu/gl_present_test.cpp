// The OpenGL presenter on a real window: the display box, skipping of
// unchanged frames and the forced presents after an invalidation, short CPU
// images, hold-last, the slow-swap vsync fallback, screenshots and bursts,
// the present thread's slots (checked on a screenshot of the window),
// and the post-effect chains. The window is read back through the capture
// hook, which sees the composed back buffer just before the swap.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <optional>
#include <regex>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "debug/debug_reply.h"
#include "debug/debug_switches.h"
#include "debug/diag_files.h"
#include "gpu_test_support.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/openxr_bridge.h"
#include "debug/frame_trace.h"
#include "runtime/dispatch/render_stereo.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/gpu/fmv_hd.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gl_present_core.h"
#include "runtime/gpu/gl_present_rules.h"
#include "runtime/gpu/gl_presentation.h"
#include "runtime/gpu/gl_renderer.h"
#include "runtime/gpu/gl_renderer_session.h"
#include "runtime/gpu/gl_render_pass.h"
#include "runtime/gpu/gl_stereo.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_ws_sites.h"
#include "runtime/core/video_timing.h"
#include "runtime/include/psx_cycles.h"
#include "runtime/gpu/pfx_chain.h"
#include "runtime/gpu/present_thread.h"
#include "runtime/gpu/presentation_gpu.h"
#include "runtime/gpu/render_thread.h"
#include "support/temp_dir.h"
#include "support/tools.h"
#include "support/wait.h"

namespace {

namespace gl = Tamarind::gl;
using namespace Tamarind::gputest;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

TEST(GlPresentRules, DisplayBoxLetterboxesAndTruncates) {
    struct Case {
        int W, H, num, den;
        bool force;
        gl::Box box;
    };
    const Case cases[] = {
        {1280, 720, 4, 3, false, {160, 0, 960, 720}},
        {640, 960, 4, 3, false, {0, 240, 640, 480}},  // twice as tall: full width, centred
        {1000, 700, 4, 3, false, {33, 0, 933, 700}},  // odd margins truncate
        {1280, 720, 16, 9, false, {0, 0, 1280, 720}},
        {1280, 720, 16, 9, true, {160, 0, 960, 720}},
        {1280, 720, 0, 9, false, {160, 0, 960, 720}},
        {640, 481, 4, 3, false, {0, 0, 640, 480}},  // one spare line: y (1 >> 1) = 0
    };
    for (const Case& c : cases) {
        const gl::Box b = gl::display_box(c.W, c.H, c.num, c.den, c.force);
        EXPECT_EQ(b.x, c.box.x) << c.W << "x" << c.H;
        EXPECT_EQ(b.y, c.box.y) << c.W << "x" << c.H;
        EXPECT_EQ(b.w, c.box.w) << c.W << "x" << c.H;
        EXPECT_EQ(b.h, c.box.h) << c.W << "x" << c.H;
    }
    EXPECT_TRUE(gl::box_has_margin(gl::display_box(1280, 720, 4, 3, false), 1280, 720));
    EXPECT_FALSE(gl::box_has_margin(gl::display_box(960, 720, 4, 3, false), 960, 720));
}

TEST(GlPresentRules, ShortImagesHeldAndWideFitAndOsd) {
    const gl::Box box{160, 0, 960, 720};
    gl::Box b = gl::cpu_image_box(box, 320, 160, 0);
    EXPECT_EQ(b.h, 480);
    EXPECT_EQ(b.y, 120);
    b = gl::cpu_image_box(box, 320, 224, 0);
    EXPECT_EQ(b.h, 720);  // 192 lines and more keep the box
    b = gl::cpu_image_box(box, 368, 240, 320);
    EXPECT_EQ(b.w, 320 * 960 / 368);
    EXPECT_EQ(b.x, 160);
    b = gl::cpu_image_box(gl::Box{0, 0, 4, 3}, 320, 1, 0);
    EXPECT_EQ(b.h, 1);

    b = gl::held_box(640, 480, 1280, 720);  // narrower: centred horizontally
    EXPECT_EQ(b.w, 960);
    EXPECT_EQ(b.x, 160);
    b = gl::held_box(1280, 480, 640, 480);
    EXPECT_EQ(b.h, 240);
    EXPECT_EQ(b.y, 120);

    int num = 16, den = 9;
    EXPECT_FALSE(gl::fit_wide_aspect(320, 8192, 1, &num, &den));
    EXPECT_TRUE(gl::fit_wide_aspect(320, 2048, 8, &num, &den));  // limit 256 < 320: 4:3
    EXPECT_EQ(num, 4);
    EXPECT_EQ(den, 3);
    num = 21;
    den = 9;
    EXPECT_TRUE(gl::fit_wide_aspect(320, 4096, 8, &num, &den));  // needs 560, limit 512
    EXPECT_EQ(num * 3 * 320, den * 4 * 511);
    EXPECT_EQ(num, 511);
    EXPECT_EQ(den, 240);
    EXPECT_EQ(gl::largest_usable_scale(16384, 0), 32);
    EXPECT_EQ(gl::largest_usable_scale(4096, 0), 8);
    EXPECT_EQ(gl::largest_usable_scale(0, 64ull << 20), 4);

    EXPECT_EQ(gl::osd_placement(1080).scale, 2);
    EXPECT_EQ(gl::osd_placement(1080).inset, 16);
    EXPECT_EQ(gl::osd_placement(4320).scale, 8);
    EXPECT_EQ(gl::osd_placement(400).scale, 1);
    EXPECT_EQ(gl::osd_volume_box(700, 10, 640, 480).x, 8);  // wider than the window: at the inset
    EXPECT_EQ(gl::osd_rewind_box(24, 1.0f, 640, 480).h, 24);
    EXPECT_EQ(gl::osd_rewind_box(24, 1.0f, 640, 960).h, 48);
    EXPECT_EQ(gl::osd_rewind_box(24, 0.0f, 640, 480).y, 480);
}

TEST(GlPresentSettings, ClampIgnoreAndOverride) {
    psx_switches_clear();
    EXPECT_EQ(gl_renderer_set_post_aa(3), 1);
    EXPECT_EQ(gl_renderer_post_aa(), 0);
    gl_renderer_set_post_aa(2);
    EXPECT_EQ(gl_renderer_post_aa(), 2);
    gl_renderer_set_post_aa(-1);
    EXPECT_EQ(gl_renderer_post_aa(), 0);

    gl_renderer_set_bloom(std::nanf(""));
    EXPECT_EQ(gl_renderer_get_bloom(), 0.0f);
    gl_renderer_set_bloom(5.0f);
    EXPECT_EQ(gl_renderer_get_bloom(), 2.0f);
    psx_switch_set(PSX_SW_BLOOM, "0.3");
    gl_renderer_set_bloom(1.5f);
    EXPECT_FLOAT_EQ(gl_renderer_get_bloom(), 0.3f);
    psx_switch_set(PSX_SW_BLOOM, "");
    gl_renderer_set_bloom(1.5f);
    EXPECT_FLOAT_EQ(gl_renderer_get_bloom(), 1.5f);
    GlBloomDebug d{};
    gl_renderer_bloom_debug(-1.0f, 0.0f, 0, &d);  // out of range: both kept
    EXPECT_FLOAT_EQ(d.strength, 1.5f);
    EXPECT_FLOAT_EQ(d.threshold, 0.55f);
    gl_renderer_bloom_debug(3.0f, 0.7f, 0, &d);
    EXPECT_FLOAT_EQ(d.strength, 1.5f);
    EXPECT_FLOAT_EQ(d.threshold, 0.7f);
    gl_renderer_bloom_debug(0.0f, 0.55f, 0, &d);
    EXPECT_EQ(d.strength, 0.0f);

    EXPECT_EQ(gl_renderer_set_scanlines(1, 7.0f), 1);
    float strength = 0;
    EXPECT_EQ(gl_renderer_get_scanlines(&strength), 1);
    EXPECT_EQ(strength, 1.0f);
    EXPECT_EQ(gl_renderer_set_scanlines(0, -1.0f), 0);
    gl_renderer_get_scanlines(&strength);
    EXPECT_EQ(strength, 0.0f);
    gl_renderer_set_scanlines(0, 0.5f);

    struct Gamma {
        float in, out;
    };
    for (const Gamma g : {Gamma{0.997f, 1.0f}, Gamma{INFINITY, 1.0f}, Gamma{0.2f, 0.5f}, Gamma{4.0f, 3.0f},
                          Gamma{2.2f, 2.2f}, Gamma{1.0f, 1.0f}}) {
        gl_renderer_set_post_gamma(g.in);
        EXPECT_FLOAT_EQ(gl_renderer_get_post_gamma(), g.out) << g.in;
    }
    EXPECT_EQ(gl_renderer_set_fmv_chroma_smoothing(5), 1);
    EXPECT_EQ(gl_renderer_fmv_chroma_smoothing(), 1);
    gl_renderer_set_fmv_chroma_smoothing(0);
    EXPECT_EQ(gl_renderer_note_present_depth24(7), 1);
    gl_renderer_note_present_depth24(0);
    psx_switches_clear();
}

TEST(GlPresentSettings, PostShaderDebugViewEscapesAndNeedsRoom) {
    pfx_live_uniforms_clear();
    gl_renderer_set_post_shader("dir/\"odd\"\x01.pfx");  // fails to load: the status says why
    psx_host_set_post_uniform("u_a", 1.0f, 0.5f, 0.0f, -2.0f);
    char buf[512];
    const int n = gl_renderer_post_shader_debug(buf, sizeof buf);
    EXPECT_EQ(std::string(buf),
              "\"path\":\"dir/\\\"odd\\\"\\u0001.pfx\",\"status\":\"not loaded: cannot open 'dir/\\\"odd\\\"\\u0001.pfx'\","
              "\"uniforms\":{\"u_a\":[1,0.5,0,-2]}");
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    EXPECT_EQ(gl_renderer_post_shader_debug(buf, 10), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(gl_renderer_post_shader_loaded(), 0);
    gl_renderer_set_post_shader(nullptr);
    pfx_live_uniforms_clear();
}

TEST(GlPresentSettings, SwapTimingJsonStopsWhereTheBufferEnds) {
    char small[16];
    gl_renderer_swap_timing_json(small, sizeof small);
    EXPECT_EQ(std::string(small).substr(0, 11), "\"measured\":");
    EXPECT_EQ(std::strlen(small), 15u);
    char big[1024];
    const int n = gl_renderer_swap_timing_json(big, sizeof big);
    const std::string text(big);
    EXPECT_EQ(n, static_cast<int>(text.size()));
    EXPECT_NE(text.find(",\"gap_ms\":["), std::string::npos);
    EXPECT_EQ(text.back(), ']');
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 64);  // after "measured", and 63 between counts
}

TEST(GlPresentSettings, PresentThreadJsonWhileNoThreadRuns) {
    char buf[512];
    const int n = gl_renderer_present_thread_json(buf, sizeof buf);
    // The service's counters may hold an earlier test's run: the keys, their
    // order and the number forms are what is fixed.
    const std::regex want(
        "\"present_thread\":\\{\"active\":0,\"slots\":[0-9]+,\"submits\":[0-9]+,\"presents\":[0-9]+,"
        "\"waits\":[0-9]+,\"wait_ms\":[0-9]+\\.[0-9]{3},\"swap_ms_avg\":[0-9]+\\.[0-9]{3},"
        "\"swap_ms_max\":[0-9]+\\.[0-9]{3},\"queued_high\":[0-9]+,\"display_rate_armed\":[0-9]+,"
        "\"display_rate_submitted\":[0-9]+\\}");
    EXPECT_TRUE(std::regex_match(buf, want)) << buf;
    EXPECT_EQ(gl_renderer_present_thread_active(), 0);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    char small[16];
    EXPECT_EQ(gl_renderer_present_thread_json(small, sizeof small), n);  // the length it needs
    EXPECT_EQ(std::strlen(small), 15u);
    EXPECT_EQ(gl_renderer_present_thread_json(nullptr, 0), n);
}

TEST(GlPresentSettings, EnvironmentPresetLocksThePath) {
    psx_switches_clear();
    TempDir dir;
    write_file(dir / "env.pfx", "pfx 1\npass a\nshader builtin:blur\ninput u_tex source\nuniform u_dir 1 0\n");
    psx_switch_set(PSX_SW_POST_SHADER, (dir / "env.pfx").string().c_str());
    gl_renderer_set_post_shader("other.pfx");
    EXPECT_EQ(std::string(pfx_user_path()), (dir / "env.pfx").string());
    EXPECT_EQ(gl_renderer_post_shader_loaded(), 1);
    gl_renderer_set_post_shader(nullptr);  // locked for the run
    EXPECT_EQ(std::string(pfx_user_path()), (dir / "env.pfx").string());
    psx_switches_clear();
    gl_renderer_post_settings_reset();
}

// What the hooks saw.
struct HookLog {
    std::vector<uint8_t> frame;  // the last read-back, RGB top row first
    int w = 0, h = 0;
    int readbacks = 0;
    std::string pending_shot;
    std::vector<std::string> written;
    std::vector<int> done;
    std::filesystem::path folder;
    std::vector<uint32_t> osd;  // shown while not empty, 40 x 10
    int osd_done = 0;
    std::vector<int> compose;  // the last composition reported
};
HookLog* g_hooks = nullptr;

const GlPresentHooks kHooks = [] {
    GlPresentHooks h{};
    h.capture_wants_readback = [] { return 1; };
    h.capture_store_frame = [](const uint8_t* rgb, int w, int hh) {
        g_hooks->frame.assign(rgb, rgb + static_cast<size_t>(w) * hh * 3);
        g_hooks->w = w;
        g_hooks->h = hh;
        ++g_hooks->readbacks;
    };
    h.shot_take = [](char* name, int size) {
        if (g_hooks->pending_shot.empty()) return 0;
        std::snprintf(name, static_cast<size_t>(size), "%s", g_hooks->pending_shot.c_str());
        g_hooks->pending_shot.clear();
        return 1;
    };
    h.shot_write_png = [](const char* name, const uint8_t* rgb, int w, int hh) {
        g_hooks->written.push_back(name);
        const std::string path = (g_hooks->folder / name).string();
        return stbi_write_png(path.c_str(), w, hh, 3, rgb, w * 3) ? 1 : 0;
    };
    h.shot_done = [](int ok) { g_hooks->done.push_back(ok); };
    h.osd_image = [](const uint32_t** pixels, int* w, int* hh) {
        if (g_hooks->osd.empty()) return 0;
        *pixels = g_hooks->osd.data();
        *w = 40;
        *hh = 10;
        return 1;
    };
    h.osd_present_done = [] { return ++g_hooks->osd_done; };
    h.telemetry_compose = [](int path, int scale, int w, int hh, int ww, int wh, int bw, int bh) {
        g_hooks->compose = {path, scale, w, hh, ww, wh, bw, bh};
    };
    h.diag_write_png = [](const char* name, const uint8_t* rgb, int w, int hh) {
        std::string error;
        return diag_write_png(name, rgb, w, hh, &error) ? 1 : 0;
    };
    return h;
}();



// A PNG file that pngcheck passes, as RGB pixels (empty when unreadable).
std::vector<uint8_t> checked_png(const std::string& path, int* w, int* h) {
    EXPECT_TRUE(Tamarind::test::run_tool({"pngcheck", "-q", path})) << path;
    int n = 0;
    stbi_uc* png = stbi_load(path.c_str(), w, h, &n, 3);
    if (!png) return {};
    std::vector<uint8_t> rgb(png, png + static_cast<size_t>(*w) * *h * 3);
    stbi_image_free(png);
    return rgb;
}

class GlPresent : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        before_context();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command runs these under Xvfb)";
        reset_gpu();
        g_hooks = &log_;
        log_.folder = dir_.path();
        gl_renderer_set_present_hooks(&kHooks);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        for (int attempt = 0; attempt < 5 && !window_; ++attempt) {
            if (attempt) SDL_Delay(200);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) continue;
            int ww = 1280, wh = 720;
            window_extent(&ww, &wh);
            window_ = SDL_CreateWindow("present", 0, 0, ww, wh, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (!window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        ASSERT_EQ(gl_renderer_init_context(window_), 1);
        gr_set_backend(1);
        gpu_reset_state(1);
        gr_set_semi_transparency(0, 0);
        gr_set_mask_bits(0, 0);
        send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10), 0xE5000000u});
        gl_renderer_restage_vram_after_savestate();
        gl_renderer_set_swap_interval(0);
        gl_renderer_set_display_aspect(4, 3);
    }
    void TearDown() override {
        gl_renderer_post_settings_reset();
        gl_renderer_test_swap_extra_ns(0);
        psx_present_vsync_reset();
        // The scale request outlives the context: the next test starts at 1x.
        if (const GpuRenderBackend* table = gl_backend_get()) table->set_scale(1);
        gl_renderer_shutdown();
        gl_renderer_set_present_hooks(nullptr);
        g_hooks = nullptr;
        if (window_) {
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        unsetenv("SDL_VIDEODRIVER");
        psx_switches_clear();
        reset_gpu();
    }
    // Switches the context reads when it is made.
    virtual void before_context() {}
    // The window's size when it is made (a hidden window's drawable does not
    // follow a later resize everywhere).
    virtual void window_extent(int*, int*) {}
    // The read-back pixel at (x, y) counted from the top-left.
    const uint8_t* at(int x, int y) const {
        return &log_.frame[(static_cast<size_t>(y) * log_.w + x) * 3];
    }
    bool is(int x, int y, int r, int g, int b) const {
        const uint8_t* p = at(x, y);
        return std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8;
    }
    void fill(int x, int y, int w, int h, int r, int g, int b) { send({0x02000000u | rgb(r, g, b), xy(x, y), xy(w, h)}); }
    uint64_t skipped() {
        uint64_t s = 0;
        gl_renderer_present_probe_take(&s, nullptr, nullptr, nullptr);
        return s;
    }

    SDL_Window* window_ = nullptr;
    HookLog log_;
    TempDir dir_;
};

TEST_F(GlPresent, DisplayAreaFillsTheBoxAndUnchangedFramesAreSkipped) {
    fill(0, 0, 320, 240, 255, 0, 0);
    gl_renderer_invalidate_present();
    gl_renderer_present_probe_reset();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    ASSERT_EQ(log_.w, 1280);
    ASSERT_EQ(log_.h, 720);
    EXPECT_TRUE(is(159, 360, 0, 0, 0));
    EXPECT_TRUE(is(160, 360, 255, 0, 0));
    EXPECT_TRUE(is(1119, 0, 255, 0, 0));
    EXPECT_TRUE(is(1119, 719, 255, 0, 0));
    EXPECT_TRUE(is(1120, 360, 0, 0, 0));
    int box[4];
    gl_renderer_last_present_box(box);
    EXPECT_EQ(box[0], 160);
    EXPECT_EQ(box[2], 960);
    EXPECT_EQ(box[3], 720);

    // The forced presents after the invalidation run out first.
    for (int i = 0; i < 7; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 0u);
    const int before = log_.readbacks;
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 1u);
    EXPECT_EQ(log_.readbacks, before);  // nothing drawn or swapped

    // A change inside the area is shown; one outside it is not.
    fill(512, 256, 16, 16, 0, 255, 0);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 1u);
    fill(16, 16, 16, 16, 0, 0, 255);
    EXPECT_EQ(gl_renderer_present_rect_dirty(0, 0, 320, 240), 1);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 0u);
    EXPECT_EQ(gl_renderer_present_rect_dirty(0, 0, 320, 240), 0);
    EXPECT_TRUE(is(160 + 16 * 3 + 24, 16 * 3 + 24, 0, 0, 255));

    // An area reaching past VRAM: its cells are the clipped ones.
    gl_renderer_present_vram(900, 400, 320, 240, 0, 0);
    EXPECT_EQ(gl_renderer_present_rect_dirty(900, 400, 320, 240), 0);
    fill(1008, 496, 16, 16, 0, 255, 0);
    EXPECT_EQ(gl_renderer_present_rect_dirty(900, 400, 320, 240), 1);
    gl_renderer_present_vram(900, 400, 320, 240, 0, 0);
    gl_renderer_present_vram(900, 400, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 1u);

    gl_renderer_invalidate_present();
    uint64_t swaps = 0;
    gl_renderer_present_probe_take(nullptr, &swaps, nullptr, nullptr);
    for (int i = 0; i < 9; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    int forced = -1;
    uint64_t skip = 0;
    gl_renderer_present_probe_take(&skip, &swaps, nullptr, &forced);
    EXPECT_EQ(swaps, 8u);
    EXPECT_EQ(skip, 1u);
    EXPECT_EQ(forced, 0);
}

TEST_F(GlPresent, RenderThreadReplaysRecordedPresents) {
    fill(0, 0, 320, 240, 255, 0, 0);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_invalidate_present();
    uint64_t skip = 0, swaps = 0;
    gl_renderer_present_probe_take(&skip, &swaps, nullptr, nullptr);
    uint64_t written0 = 0, dropped0 = 0;
    gl_renderer_present_record_counts(&written0, &dropped0);
    for (int i = 0; i < 9; ++i) {
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        // Replayed before the frame ends: never behind, so none is dropped.
        gl_renderer_render_thread_sync("test_frame");
        gl_renderer_render_thread_frame_boundary();
    }
    gl_renderer_present_probe_take(&skip, &swaps, nullptr, nullptr);  // drains the ring first
    uint64_t written = 0, dropped = 0;
    gl_renderer_present_record_counts(&written, &dropped);
    EXPECT_EQ(written - written0, 8u);  // the first runs here: the invalidation holds the thread
    EXPECT_EQ(dropped, dropped0);
    EXPECT_EQ(swaps, 8u);
    EXPECT_EQ(skip, 1u);
    ASSERT_EQ(log_.w, 1280);
    EXPECT_TRUE(is(159, 360, 0, 0, 0));
    EXPECT_TRUE(is(160, 360, 255, 0, 0));
    gl_renderer_render_thread_stop();
}

TEST_F(GlPresent, ReplayedPresentDrawsTheOsdItsRecordCarries) {
    fill(0, 0, 320, 240, 255, 0, 0);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_render_thread_frame_boundary();  // nothing held
    uint64_t written0 = 0;
    gl_renderer_present_record_counts(&written0, nullptr);
    gl_renderer_render_thread_frame_boundary();
    log_.osd.assign(40 * 10, 0xFFFFFFFFu);
    const int done0 = log_.osd_done;
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(log_.osd_done, done0 + 1);  // counted as shown when recorded
    // The owner's image changes before the render thread draws: the record
    // keeps what was shown at recording.
    log_.osd.assign(40 * 10, 0xFF000000u);
    gl_renderer_render_thread_sync("test_frame");
    uint64_t written = 0;
    gl_renderer_present_record_counts(&written, nullptr);
    EXPECT_EQ(written, written0 + 1);
    EXPECT_EQ(log_.osd_done, done0 + 1);  // not again on the render thread
    ASSERT_EQ(log_.w, 1280);
    EXPECT_TRUE(is(8, 8, 255, 255, 255));
    EXPECT_TRUE(is(47, 17, 255, 255, 255));
    EXPECT_TRUE(is(170, 18, 255, 0, 0));
    gl_renderer_render_thread_frame_boundary();
    gl_renderer_render_thread_stop();
}

TEST_F(GlPresent, ShortCpuImageKeepsTheScreensProportionAndHoldLastShowsIt) {
    EXPECT_EQ(gl_renderer_present_hold_last(), 0);  // nothing held yet
    std::vector<uint32_t> image(320 * 160, 0xFF00FF00u);  // B, G, R, A = 00 FF 00 FF: green
    gl_renderer_present(image.data(), 320, 160, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(log_.h, 720);
    EXPECT_TRUE(is(640, 119, 0, 0, 0));
    EXPECT_TRUE(is(640, 120, 0, 255, 0));
    EXPECT_TRUE(is(640, 599, 0, 255, 0));
    EXPECT_TRUE(is(640, 600, 0, 0, 0));
    EXPECT_TRUE(is(159, 360, 0, 0, 0));
    const std::vector<uint8_t> shown = log_.frame;
    EXPECT_EQ(gl_renderer_present_hold_last(), 1);
    EXPECT_EQ(log_.frame, shown);
}

// A driver that takes the intervals 0 and 1 only (the virtual X server here
// refuses every interval).
int g_driver_interval = 1;
int driver_interval(int n) {
    if (n < 0 || n > 1) return -1;
    g_driver_interval = n;
    return 0;
}

TEST_F(GlPresent, OsdIsDrawnOverThePictureButNotHeld) {
    fill(0, 0, 320, 240, 255, 0, 0);
    gl_renderer_invalidate_present();
    log_.osd.assign(40 * 10, 0xFFFFFFFFu);  // white; a 720-line window draws it at scale 1, inset 8
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_TRUE(is(8, 8, 255, 255, 255));
    EXPECT_TRUE(is(47, 17, 255, 255, 255));
    EXPECT_TRUE(is(48, 17, 0, 0, 0));
    EXPECT_TRUE(is(170, 18, 255, 0, 0));
    EXPECT_GT(log_.osd_done, 0);
    log_.osd.clear();
    EXPECT_EQ(gl_renderer_present_hold_last(), 1);
    EXPECT_TRUE(is(8, 8, 0, 0, 0));  // the held picture has no OSD in it
    EXPECT_TRUE(is(170, 18, 255, 0, 0));
}

TEST_F(GlPresent, BezelFillsTheMarginsAndAWideSurfaceMustExist) {
    fill(0, 0, 320, 240, 255, 0, 0);
    const uint8_t blue[2 * 2 * 4] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    EXPECT_EQ(gl_renderer_has_bezel(), 0);
    ASSERT_EQ(gl_renderer_set_bezel(blue, 2, 2), 1);
    EXPECT_EQ(gl_renderer_has_bezel(), 1);
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_TRUE(is(50, 360, 0, 0, 255));
    EXPECT_TRUE(is(1200, 100, 0, 0, 255));
    EXPECT_TRUE(is(640, 360, 255, 0, 0));
    EXPECT_EQ(gl_renderer_set_bezel(nullptr, 0, 0), 1);  // removed
    EXPECT_EQ(gl_renderer_has_bezel(), 0);
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_TRUE(is(50, 360, 0, 0, 0));
    // No wide surface for that column: nothing presented, the caller falls back.
    EXPECT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 0);
}

TEST_F(GlPresent, ThreeSlowSwapsTurnVsyncOffOnce) {
    gl_renderer_test_swap_interval_setter(driver_interval);
    gl_renderer_set_swap_interval(-1);  // adaptive refused: 1 instead
    EXPECT_EQ(g_driver_interval, 1);
    gl_renderer_test_swap_extra_ns(300000000ull);
    const std::string text = output_of(2, [] {
        for (int i = 0; i < 4; ++i) gl_renderer_present_blank();
    });
    const std::string line = "tamarind: OpenGL swap blocked repeatedly; disabled driver vsync\n";
    ASSERT_NE(text.find(line), std::string::npos) << text << " slow " << psx_present_slow_count();
    EXPECT_EQ(text.find(line), text.rfind(line));
    EXPECT_EQ(psx_present_vsync_disabled(), 1);
    EXPECT_GE(psx_present_slow_count(), 3);
    EXPECT_EQ(g_driver_interval, 0);
    gl_renderer_set_swap_interval(1);  // stays off
    EXPECT_EQ(g_driver_interval, 0);
    gl_renderer_test_swap_interval_setter(nullptr);
}

// What the X server shows of the window, as a person would see it: a
// screenshot of the window itself, RGB top row first.
std::optional<std::vector<uint8_t>> window_screenshot(SDL_Window* window, const std::filesystem::path& png, int* w,
                                                      int* h) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    const std::string id = std::to_string(static_cast<unsigned long>(info.info.x11.window));
    if (!Tamarind::test::run_tool({"import", "-window", id, png.string()})) return std::nullopt;
    int n = 0;
    stbi_uc* p = stbi_load(png.string().c_str(), w, h, &n, 3);
    if (!p) return std::nullopt;
    std::vector<uint8_t> rgb(p, p + static_cast<size_t>(*w) * *h * 3);
    stbi_image_free(p);
    return rgb;
}

class GlPresentThread : public GlPresent {
protected:
    void SetUp() override {
        GlPresent::SetUp();
        if (!window_) return;
        gl_renderer_test_swap_interval_setter(driver_interval);
        gl_renderer_set_present_thread(1, 3);
        pt_get_stats(&before_);
    }
    void TearDown() override {
        gl_renderer_render_thread_stop();
        gl_renderer_set_present_thread(0, 3);
        gl_renderer_test_swap_interval_setter(nullptr);
        GlPresent::TearDown();
    }
    // Presents n frames of the display area, each replayed before its frame ends.
    void present_frames(int n) {
        for (int i = 0; i < n; ++i) {
            gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
            gl_renderer_render_thread_sync("test_frame");
            gl_renderer_render_thread_frame_boundary();
        }
    }
    PtStats before_{};
};

TEST_F(GlPresentThread, EverySubmittedSlotIsShownAndTheWindowHoldsTheLast) {
    SDL_ShowWindow(window_);  // a hidden window has nothing on the screen to look at
    // On top of any window an earlier test of the process left, and mapped
    // before the frames are drawn: without a compositor what a covered or
    // unmapped window draws never reaches the screen.
    SDL_RaiseWindow(window_);
    Tamarind::test::wait_until([&] {
        SDL_PumpEvents();
        return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
    });
    for (int i = 0; i < 10; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    fill(0, 0, 320, 240, 255, 0, 0);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    ASSERT_EQ(gl_renderer_present_thread_active(), 1);
    gl_renderer_invalidate_present();
    present_frames(5);
    // What the renderer drew went into the slots: the read-back sees it.
    ASSERT_EQ(log_.w, 1280);
    EXPECT_TRUE(is(159, 360, 0, 0, 0));
    EXPECT_TRUE(is(160, 360, 255, 0, 0));
    char json[512];
    gl_renderer_present_thread_json(json, sizeof json);
    EXPECT_NE(std::string(json).find("\"active\":1,\"slots\":3,"), std::string::npos) << json;

    // The thread's blit and swap reached the window itself. The X server is
    // shared with tests running beside this one, whose windows can cover this
    // one for a moment: raise it and present once more before looking again.
    unsigned extra = 0;
    if (Tamarind::test::have_tool("import")) {
        bool shown = false;
        for (int attempt = 0; attempt < 10 && !shown; ++attempt) {
            if (attempt > 0) {
                SDL_RaiseWindow(window_);
                SDL_PumpEvents();
                gl_renderer_invalidate_present();
                present_frames(1);
                ++extra;
            }
            int w = 0, h = 0;
            const auto shot = window_screenshot(window_, dir_ / "window.png", &w, &h);
            ASSERT_TRUE(shot.has_value());
            ASSERT_EQ(w, 1280);
            ASSERT_EQ(h, 720);
            const auto px = [&](int x, int y) { return &(*shot)[(static_cast<size_t>(y) * w + x) * 3]; };
            shown = px(640, 360)[0] >= 247 && px(640, 360)[1] <= 8 && px(100, 360)[0] <= 8;
        }
        EXPECT_TRUE(shown) << "the window never showed the presented frame";
    }

    gl_renderer_render_thread_stop();
    EXPECT_EQ(gl_renderer_present_thread_active(), 0);
    PtStats st{};
    pt_get_stats(&st);
    EXPECT_EQ(st.slots, 3u);
    EXPECT_EQ(st.submits, 5u + extra);
    EXPECT_EQ(st.presents, st.submits);

    // Without the thread, framebuffer 0 is the window again.
    fill(0, 0, 320, 240, 0, 0, 255);
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_TRUE(is(640, 360, 0, 0, 255));
}

// A present thread that cannot start says so, and the render thread keeps
// the swaps. The one present thread of the process is taken beforehand.
TEST_F(GlPresentThread, AStartThatFailsIsLoggedAndSwapsStayOnTheRenderThread) {
    PtConfig busy{};
    busy.slots = 2;
    busy.make_current = [](void*, int) { return 1; };
    busy.present = [](void*, int, uint64_t) -> uint64_t { return 0; };
    ASSERT_EQ(pt_start(&busy), 1);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int started = gl_renderer_render_thread_start(2);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(gl_renderer_present_thread_active(), 0);
    EXPECT_NE(err.find("tamarind: present thread: start failed; swaps stay on the render thread\n"), std::string::npos)
        << err;
    EXPECT_EQ(out.find("tamarind: present thread on"), std::string::npos) << out;
    gl_renderer_render_thread_stop();
    EXPECT_EQ(pt_stop(), 1);
    // With the thread free again it starts, and says so.
    testing::internal::CaptureStdout();
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    const std::string on = testing::internal::GetCapturedStdout();
    EXPECT_EQ(gl_renderer_present_thread_active(), 1);
    EXPECT_NE(on.find("tamarind: present thread on (3 slots)\n"), std::string::npos) << on;
}

TEST_F(GlPresentThread, ResizedWindowGetsSlotsOfItsNewSize) {
    fill(0, 0, 320, 240, 255, 0, 0);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_invalidate_present();
    present_frames(2);
    ASSERT_EQ(log_.w, 1280);
    SDL_SetWindowSize(window_, 640, 480);
    Tamarind::test::wait_until([&] {
        SDL_PumpEvents();
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window_, &w, &h);
        return w == 640;
    });
    gl_renderer_invalidate_present();
    present_frames(4);  // every slot is used at least once at the new size
    ASSERT_EQ(log_.w, 640);
    ASSERT_EQ(log_.h, 480);
    EXPECT_TRUE(is(2, 240, 255, 0, 0));  // 4:3 in 4:3: the whole window
    EXPECT_TRUE(is(637, 477, 255, 0, 0));
    gl_renderer_render_thread_stop();
    PtStats st{};
    pt_get_stats(&st);
    EXPECT_EQ(st.presents, st.submits);
    EXPECT_EQ(st.submits, 6u);
}

TEST_F(GlPresentThread, SlowSwapsOnTheThreadTurnVsyncOffAndTheIntervalReadsZero) {
    gl_renderer_set_swap_interval(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    EXPECT_EQ(gl_renderer_get_swap_interval(), 1);  // the thread's interval, not the driver's
    gl_renderer_test_swap_extra_ns(300000000ull);
    fill(0, 0, 320, 240, 0, 255, 0);
    const std::string text = output_of(2, [&] {
        gl_renderer_invalidate_present();
        present_frames(4);
        gl_renderer_render_thread_stop();  // every queued slot is swapped first
    });
    const std::string line = "tamarind: OpenGL swap blocked repeatedly; disabled driver vsync\n";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line));
    EXPECT_EQ(psx_present_vsync_disabled(), 1);
    EXPECT_EQ(g_driver_interval, 0);
    gl_renderer_test_swap_extra_ns(0);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_set_swap_interval(1);  // stays off
    EXPECT_EQ(gl_renderer_get_swap_interval(), 0);
}

// Internal-scale changes on a renderer made at 4x: a 320 x 240 display
// area at the origin, shown, and flat fills whose every VRAM pixel is one
// colour (so a change and its way back give the same surface).
class GlScaleChange : public GlPresent {
protected:
    void SetUp() override {
        GlPresent::SetUp();
        if (!window_) return;
        gl_backend_get()->set_scale(4);
        gl_renderer_shutdown();
        ASSERT_EQ(gl_renderer_init_context(window_), 1);
        gr_set_backend(1);
        gl_renderer_set_accurate_blending(0);  // surface colours read back as k/31
        gpu_write_gp1(0x03000000u);  // display on
        gpu_write_gp1(0x08000001u);  // 320 wide
        gpu_write_gp1(0x05000000u);  // from (0, 0)
        GpuDisplayInfo d{};
        gpu_get_display_info(&d);
        ASSERT_EQ(d.disabled, 0u);
        display_w_ = static_cast<int>(d.width);
        display_h_ = static_cast<int>(d.height);
        fill(0, 0, 320, 240, 200, 40, 0);
        fill(16, 16, 16, 16, 0, 0, 255);
        fill(640, 320, 32, 32, 0, 255, 0);  // off screen: carried by the 1x copy
    }
    void area(int x0, int y0, int x1, int y1) { gr_set_draw_area(x0, y0, x1, y1); }
    uint64_t surface_hash(int* w = nullptr) {
        std::vector<uint8_t> out(4096ull * 2048 * 4);
        int sw = 0, sh = 0;
        if (!gl_renderer_read_surface(out.data(), out.size(), &sw, &sh)) return 0;
        if (w) *w = sw;
        uint64_t h = 0xCBF29CE484222325ull;
        for (size_t i = 0; i < static_cast<size_t>(sw) * sh * 4; ++i) h = (h ^ out[i]) * 0x100000001B3ull;
        return h;
    }
    // The surface pixel (x, y) at scale s, R, G, B.
    std::vector<int> surface_px(int x, int y, int s) {
        std::vector<uint8_t> out(static_cast<size_t>(1024 * s) * 512 * s * 4);
        int sw = 0, sh = 0;
        if (!gl_renderer_read_surface(out.data(), out.size(), &sw, &sh) || sw != 1024 * s) return {};
        const uint8_t* p = &out[(static_cast<size_t>(y) * sw + x) * 4];
        return {p[0], p[1], p[2]};
    }
    int rects() {
        int n = -1;
        gl_renderer_dynres_counts(nullptr, nullptr, &n);
        return n;
    }
    int display_w_ = 0, display_h_ = 0;
};

// Dynamic resolution switched on while no context exists takes the start
// scale as its ceiling when the context is made, and says so.
TEST_F(GlPresent, DynamicResolutionAskedBeforeTheContextAllocatesAtItsStart) {
    gl_backend_get()->set_scale(4);
    gl_renderer_shutdown();
    EXPECT_EQ(gl_renderer_set_dynamic_resolution(1), 0) << "only stored";
    const std::string text = output_of(2, [&] { ASSERT_EQ(gl_renderer_init_context(window_), 1); });
    EXPECT_NE(text.find("tamarind: GL dynamic resolution: levels 1x..4x (surfaces allocated at the level, ceiling 4x)\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(gl_renderer_dynamic_resolution_ceiling(), 4);
    gr_set_backend(1);
    gl_renderer_set_dynamic_resolution(0);
}

TEST_F(GlScaleChange, LiveStepsDownAndBackKeepTheSurface) {
    ASSERT_EQ(gl_renderer_internal_scale_live_capable(), 1);
    EXPECT_EQ(gl_renderer_step_internal_scale_now(2), 0);  // nothing allocated for steps yet
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    EXPECT_EQ(gl_renderer_dynamic_resolution_ceiling(), 4);
    area(0, 0, 319, 239);
    int w = 0;
    const uint64_t at4 = surface_hash(&w);
    ASSERT_EQ(w, 4096);
    GlDynresStats st{};
    gl_renderer_dynres_stats(&st);
    const uint64_t steps0 = st.steps;

    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    EXPECT_EQ(rects(), 1);  // the drawing area lies inside the display area
    EXPECT_EQ(surface_px(40, 40, 2), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(surface_px(1300, 660, 2), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(surface_px(10, 10, 2), (std::vector<int>{206, 41, 0}));  // 15-bit colour
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.level, 2);
    EXPECT_EQ(st.ceiling, 4);
    EXPECT_EQ(st.last_from, 4);
    EXPECT_EQ(st.last_to, 2);
    EXPECT_EQ(gl_renderer_step_internal_scale_now(2), 1);  // already live: no change made
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.steps, steps0 + 1);

    // An off-screen drawing area is kept as a second rectangle.
    area(512, 256, 700, 400);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(4), 1);
    EXPECT_EQ(rects(), 2);
    EXPECT_EQ(surface_hash(), at4);
    EXPECT_EQ(gl_renderer_step_internal_scale_now(9), 1);  // clamped to the ceiling, which is live

    // The present sees the new scale: the box still holds the picture.
    ASSERT_EQ(gl_renderer_step_internal_scale_now(1), 1);
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_TRUE(is(640, 360, 200, 40, 0));
    EXPECT_TRUE(is(160 + 16 * 3 + 12, 16 * 3 + 12, 0, 0, 255));
}

TEST_F(GlScaleChange, KeptRectanglesKeepTheirDetailAndTheRestComesFromTheOneTimesCopy) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    // Diagonal edges: at 4x the pixels they cross hold detail finer than VRAM's.
    area(0, 0, 1023, 511);
    send({0x20000000u | rgb(255, 255, 255), xy(0, 0), xy(63, 0), xy(0, 47)});
    send({0x20000000u | rgb(255, 255, 255), xy(800, 400), xy(863, 400), xy(800, 447)});
    area(0, 0, 319, 239);
    std::vector<uint8_t> at4(4096ull * 2048 * 4), at2(2048ull * 1024 * 4);
    int w = 0, h = 0;
    ASSERT_TRUE(gl_renderer_read_surface(at4.data(), at4.size(), &w, &h));
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    ASSERT_EQ(rects(), 1);
    ASSERT_TRUE(gl_renderer_read_surface(at2.data(), at2.size(), &w, &h));
    ASSERT_EQ(w, 2048);
    const auto old_px = [&](int x, int y) { return &at4[(static_cast<size_t>(y) * 4096 + x) * 4]; };
    const auto new_px = [&](int x, int y) { return &at2[(static_cast<size_t>(y) * 2048 + x) * 4]; };
    const auto same = [](const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 4) == 0; };
    int detail = 0, kept_wrong = 0, seeded_wrong = 0;
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 128; ++x) {
            // Inside the display area each new pixel takes its proportional old sub-pixel.
            kept_wrong += same(new_px(x, y), old_px(2 * x, 2 * y)) ? 0 : 1;
            detail += same(old_px(2 * x, 2 * y), old_px(x / 2 * 4, y / 2 * 4)) ? 0 : 1;
            // Outside it, the 1x copy: one old texel per VRAM pixel.
            const int ox = 1600 + x, oy = 800 + y;
            seeded_wrong += same(new_px(ox, oy), old_px(ox / 2 * 4, oy / 2 * 4)) ? 0 : 1;
        }
    }
    EXPECT_GT(detail, 0);  // otherwise the two rules could not be told apart
    EXPECT_EQ(kept_wrong, 0);
    EXPECT_EQ(seeded_wrong, 0);
}

TEST_F(GlScaleChange, WrappingFillClearsItsFourSegmentsAndReachesTheCpuCopy) {
    fill(1008, 496, 32, 32, 255, 255, 255);  // wraps to (0, 0) at the right and bottom edges
    std::vector<uint8_t> out(4096ull * 2048 * 4);
    int w = 0, h = 0;
    ASSERT_TRUE(gl_renderer_read_surface(out.data(), out.size(), &w, &h));
    const auto white = [&](int x, int y) {
        const uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 4];
        return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 0;  // alpha 0: the mask bit clear
    };
    // Each segment covers exactly its VRAM pixels at 4x.
    EXPECT_TRUE(white(4032, 1984));
    EXPECT_TRUE(white(4095, 2047));
    EXPECT_FALSE(white(4031, 1984));
    EXPECT_FALSE(white(4032, 1983));
    EXPECT_TRUE(white(0, 0));
    EXPECT_TRUE(white(63, 63));
    EXPECT_FALSE(white(64, 0));
    EXPECT_FALSE(white(0, 64));
    EXPECT_TRUE(white(0, 2047));
    EXPECT_TRUE(white(4095, 0));
    // The CPU's copy of VRAM gets all four when it is read.
    std::vector<uint16_t> words(4);
    const int corners[4][2] = {{1008, 496}, {1023, 511}, {0, 0}, {15, 15}};
    for (int i = 0; i < 4; ++i) {
        send({0xC0000000u, xy(corners[i][0], corners[i][1]), xy(1, 1)});
        words[static_cast<size_t>(i)] = static_cast<uint16_t>(gpu_read_gpuread() & 0x7FFFu);
    }
    EXPECT_EQ(words, std::vector<uint16_t>(4, 0x7FFFu));
}

TEST_F(GlScaleChange, DebugCheckStepsDownAndBackWithoutChangingVram) {
    EXPECT_EQ(Tamarind::test::run_debug_command(R"({"cmd":"dynres_check","seq":"4,2,4"})")["error"],
              "runtime scale steps are not available");  // nothing allocated for steps yet
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    area(0, 0, 319, 239);
    const nlohmann::json r = Tamarind::test::run_debug_command(R"({"cmd":"dynres_check","seq":"4,2,4"})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["mismatches"], 0);
    EXPECT_EQ(r["restored"], 4);
    EXPECT_EQ(r["hash0"].get<std::string>().size(), 16u);
    ASSERT_EQ(r["steps"].size(), 3u);
    const int levels[3] = {4, 2, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r["steps"][i]["ok"], 1) << i;
        EXPECT_EQ(r["steps"][i]["level"], levels[i]) << i;
        EXPECT_EQ(r["steps"][i]["same"], 1) << i;
    }
    EXPECT_EQ(r["steps"][1]["rects"], 1);  // the drawing area, kept at full detail
    const nlohmann::json info = Tamarind::test::run_debug_command(R"({"cmd":"video_info"})");
    EXPECT_EQ(info["backend"], "opengl");
    EXPECT_EQ(info["gl"], 1);
    EXPECT_EQ(info["alloc_scale"], 4);
    EXPECT_EQ(info["hr_scale"], 4);
    EXPECT_EQ(info["fbo_w"], 4096);
}

TEST_F(GlScaleChange, ScaleInfoFollowsTheLiveAndAllocatedScales) {
    GlScaleInfo info{};
    gl_renderer_scale_info_record(&info);
    EXPECT_EQ(info.requested, 4);
    EXPECT_EQ(info.output, 4);
    EXPECT_EQ(info.live, 4);
    EXPECT_EQ(info.surface_w, 4096);
    EXPECT_EQ(info.surface_h, 2048);
    EXPECT_EQ(info.window_w, 1280);
    EXPECT_EQ(info.window_h, 720);
    EXPECT_EQ(info.budget_mb, 2048);  // the default budget
    EXPECT_EQ(info.largest_usable, gl::largest_usable_scale(info.max_dim, 2048ull << 20));
    EXPECT_EQ(info.tiles_on, 0);
    EXPECT_EQ(info.tiles, 0);
    EXPECT_EQ(info.dyn_alloc, 0);
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    gl_renderer_scale_info_record(&info);
    EXPECT_EQ(info.output, 2);
    EXPECT_EQ(info.live, 2);
    EXPECT_EQ(info.surface_w, 2048);  // the smaller surface was allocated
    EXPECT_EQ(info.dyn_alloc, 4);
    gl_renderer_shutdown();
    gl_renderer_scale_info_record(&info);
    EXPECT_EQ(info.output, 0);
    EXPECT_EQ(info.surface_w, 0);
    EXPECT_EQ(info.live, 0);
    EXPECT_EQ(info.dyn_alloc, 0);
    ASSERT_EQ(gl_renderer_init_context(window_), 1);  // for the tear-down
}

TEST_F(GlScaleChange, SwapsAreLedgeredOnlyWhileDynamicResolutionIsOn) {
    uint64_t v[6];
    const auto ledger = [&] { gl_renderer_host_ledger(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]); };
    ledger();
    const uint64_t swaps0 = v[5], ticks0 = v[3];
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    ledger();
    EXPECT_EQ(v[5], swaps0);  // off: nothing counted
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    for (int i = 0; i < 3; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    ledger();
    EXPECT_EQ(v[5], swaps0 + 3);
    EXPECT_GT(v[3], ticks0);
    EXPECT_EQ(v[0] | v[1] | v[2] | v[4], 0u);
    gl_renderer_host_ledger(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);  // no outputs: nothing written
}

TEST_F(GlScaleChange, SwitchingOffReturnsToTheCeilingAfterTheNextPresent) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    EXPECT_EQ(gl_renderer_set_dynamic_resolution(0), 4);
    EXPECT_EQ(gl_renderer_dynamic_resolution_ceiling(), 0);
    int pending = 0;
    gl_renderer_dynres_counts(nullptr, &pending, nullptr);
    EXPECT_EQ(pending, 4);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    GlDynresStats st{};
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.level, 4);
    gl_renderer_dynres_counts(nullptr, &pending, nullptr);
    EXPECT_EQ(pending, 0);
    // A request waits for a present too.
    gl_renderer_set_dynamic_resolution(1);
    EXPECT_EQ(gl_renderer_request_internal_scale(3), 1);
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.level, 4);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.level, 3);
}

TEST_F(GlScaleChange, RenderThreadAppliesTheStepFromItsRecord) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    area(0, 0, 319, 239);
    const uint64_t at4 = surface_hash();
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);  // sent, not yet made
    GlDynresStats st{};
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.level, 2);  // the emulation thread's mirror
    ASSERT_EQ(gl_renderer_step_internal_scale_now(4), 1);
    gl_renderer_render_thread_sync("test_frame");
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.level, 4);
    EXPECT_EQ(st.last_from, 2);
    EXPECT_EQ(surface_hash(), at4);
    gl_renderer_render_thread_stop();
}

TEST_F(GlScaleChange, LiveSettingChangeFollowsTheGpuLimits) {
    EXPECT_EQ(gl_renderer_set_internal_scale_live(2), 2);
    EXPECT_EQ(surface_px(40, 40, 2), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(gl_renderer_set_internal_scale_live(0), 1);  // at least 1
    // The size limit and the memory budget are read when a context is made.
    psx_switch_set(PSX_SW_GL_MAX_DIM, "4096");
    gl_renderer_shutdown();
    ASSERT_EQ(gl_renderer_init_context(window_), 1);
    EXPECT_EQ(gl_renderer_set_internal_scale_live(6), 4);
    psx_switch_set(PSX_SW_GL_MAX_DIM, "");
    psx_switch_set(PSX_SW_GL_VRAM_BUDGET_MB, "64");
    gl_renderer_shutdown();
    ASSERT_EQ(gl_renderer_init_context(window_), 1);
    EXPECT_EQ(gl_renderer_set_internal_scale_live(6), 4);  // 16 x 4 MiB = 64 MiB
}

// A wide surface whose new allocation fails keeps its larger one and is
// rescaled inside it, band by band; its picture survives every step.
TEST_F(GlScaleChange, WideSurfaceRescaledInPlaceKeepsItsPicture) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    gl_renderer_set_wide_fast(0);
    ASSERT_TRUE(wide_target(426, 53));
    int has_target = 0;
    // Rows that differ from band to band and columns that differ along a row.
    for (int k = 0; k < 64; ++k) {
        gr_draw_flat_rect((k * 37) % 300, k * 8, 8 + k, 8, c15(k % 32, (k * 7) % 32, 31 - k % 32));
    }
    const auto dump = [](int scale) {
        std::vector<uint32_t> px(static_cast<size_t>(426 * scale) * 512 * scale);
        int w = 0, h = 0;
        gl_renderer_flush_cpu_uploads();
        EXPECT_GT(gr_wide_dump_full(px.data(), static_cast<int>(px.size()), &w, &h, 0), 0);
        EXPECT_EQ(w, 426 * scale);
        EXPECT_EQ(h, 512 * scale);
        return px;
    };
    const auto wide_reallocs = [] {
        GlDynresStats st{};
        gl_renderer_dynres_stats(&st);
        return st.wide_reallocs;
    };
    const std::vector<uint32_t> at4 = dump(4);
    std::vector<uint32_t> colours = at4;
    std::sort(colours.begin(), colours.end());
    ASSERT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 32);
    // At 2x every pixel takes the old pixel it covers (each VRAM pixel is
    // one colour at 4x).
    std::vector<uint32_t> expect2(static_cast<size_t>(852) * 1024);
    for (int y = 0; y < 1024; ++y) {
        for (int x = 0; x < 852; ++x) expect2[static_cast<size_t>(y) * 852 + x] = at4[static_cast<size_t>(2 * y) * 1704 + 2 * x];
    }
    const uint64_t reallocs = wide_reallocs();
    gl_renderer_test_fail_wide_realloc(1);
    for (int scale : {2, 4, 2}) {
        ASSERT_EQ(gl_renderer_step_internal_scale_now(scale), 1) << scale;
        gl_renderer_wide_state(nullptr, nullptr, &has_target, nullptr);
        ASSERT_EQ(has_target, 1) << "the larger allocation is kept at " << scale;
        const std::vector<uint32_t> got = dump(scale);
        EXPECT_TRUE(got == (scale == 4 ? at4 : expect2)) << "picture changed at " << scale << "x";
    }
    EXPECT_EQ(wide_reallocs(), reallocs);

    // A surface allocated at 2x cannot be rescaled to 4x in place: dropped.
    gl_renderer_test_fail_wide_realloc(0);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(4), 1);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    EXPECT_EQ(wide_reallocs(), reallocs + 2);
    gl_renderer_test_fail_wide_realloc(1);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(4), 1);
    gl_renderer_wide_state(nullptr, nullptr, &has_target, nullptr);
    EXPECT_EQ(has_target, 0);
    gl_renderer_test_fail_wide_realloc(0);
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
}

TEST_F(GlPresent, EverySwapCountsAsARealFrameAndNoneIsGenerated) {
    uint64_t generated = 7, real0 = 0, real1 = 0;
    gl_renderer_frame_gen_counts(&generated, &real0);
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_present_blank();
    gl_renderer_frame_gen_counts(&generated, &real1);
    EXPECT_EQ(generated, 0u);
    EXPECT_EQ(real1, real0 + 2);
    EXPECT_EQ(real1, gl_renderer_swaps_total());
    gl_renderer_frame_gen_counts(nullptr, nullptr);
}

// The retired interpolation and frame-generation interface answers "off"
// through every output it has, whatever was set before.
TEST(GlPresentRetired, InterpolationAndFrameGenerationReadAsOff) {
    gl_renderer_set_frame_generation(1);
    gl_renderer_set_frame_generation_method(2);
    gl_renderer_set_interpolation(1, 120.0, 60, 60.0);
    gl_renderer_set_interpolation_blend();
    gl_renderer_set_interpolation_source(3);
    gl_renderer_frame_gen_hold(1);
    EXPECT_EQ(gl_renderer_frame_generation(), 0);
    EXPECT_EQ(gl_renderer_frame_generation_method(), 0);
    EXPECT_EQ(gl_renderer_frame_gen_real_share(), 1.0);
    EXPECT_EQ(gl_renderer_interpolation_owns_cadence(), 0);
    int source = 7, frames = 7, skipped = 7, late = 7, active = 7, mode = 7;
    gl_renderer_interpolation_source_diag(&source, &frames, &skipped, &late);
    EXPECT_EQ(source + frames + skipped + late, 0);
    uint64_t interpolated = 7, presented = 7;
    double blend = 7.0;
    const char* reason = "stale";
    gl_renderer_interpolation_diag(&active, &mode, &interpolated, &presented, &blend, &reason);
    EXPECT_EQ(active + mode, 0);
    EXPECT_EQ(interpolated + presented, 0u);
    EXPECT_EQ(blend, 0.0);
    EXPECT_EQ(reason, nullptr);
    double costs[3] = {7, 7, 7};
    gl_renderer_frame_gen_costs(&costs[0], &costs[1], &costs[2]);
    EXPECT_EQ(costs[0] + costs[1] + costs[2], 0.0);
    gl_renderer_interpolation_source_diag(nullptr, nullptr, nullptr, nullptr);
    gl_renderer_interpolation_diag(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    gl_renderer_frame_gen_costs(nullptr, nullptr, nullptr);
    char json[96];
    EXPECT_GT(gl_renderer_frame_gen_json(json, sizeof json), 0);
    EXPECT_STREQ(json, "\"enabled\":0,\"active\":0,\"generated\":0,\"retired\":true");
}

TEST_F(GlPresent, ScreenshotPassesPngcheckAndEqualsTheReadBack) {
    fill(0, 0, 320, 240, 40, 80, 200);
    gl_renderer_invalidate_present();
    log_.pending_shot = "shot.png";
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    ASSERT_EQ(log_.done, std::vector<int>{1});
    int w = 0, h = 0;
    const std::vector<uint8_t> png = checked_png((dir_ / "shot.png").string(), &w, &h);
    ASSERT_FALSE(png.empty());
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    EXPECT_EQ(png, log_.frame);
}

TEST_F(GlPresent, BurstWritesItsFramesAndAResizeFailsIt) {
    psx_switch_set(PSX_SW_PRESENT_SHOT_BURST, "3");
    gl_renderer_shutdown();  // the burst length is read with a fresh context
    ASSERT_EQ(gl_renderer_init_context(window_), 1);
    log_.pending_shot = "burst";
    for (int i = 0; i < 3; ++i) gl_renderer_present_blank();
    EXPECT_EQ(log_.written, (std::vector<std::string>{"burst_00_r_f0.png", "burst_01_r_f0.png", "burst_02_r_f0.png"}));
    EXPECT_EQ(log_.done, std::vector<int>{1});
    for (const std::string& name : log_.written) EXPECT_TRUE(std::filesystem::exists(dir_ / name)) << name;

    log_.written.clear();
    log_.pending_shot = "cut";
    gl_renderer_present_blank();
    gl_renderer_present_blank();
    SDL_SetWindowSize(window_, 640, 480);
    Tamarind::test::wait_until([&] {
        SDL_PumpEvents();
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window_, &w, &h);
        return w == 640;
    });
    gl_renderer_present_blank();
    EXPECT_EQ(log_.written, (std::vector<std::string>{"cut_00_r_f0.png", "cut_01_r_f0.png"}));
    EXPECT_EQ(log_.done, (std::vector<int>{1, 0}));
}

TEST_F(GlPresent, InvertingPresetInvertsTheReadBack) {
    write_file(dir_ / "invert.glsl", "void main() { o = vec4(1.0 - texture(u_tex, v_uv).rgb, 1.0); }\n");
    write_file(dir_ / "invert.pfx", "pfx 1\npass invert\nshader invert.glsl\ninput u_tex source\n");
    const std::string out = output_of(1, [&] { gl_renderer_set_post_shader((dir_ / "invert.pfx").string().c_str()); });
    EXPECT_NE(out.find("(1 passes)"), std::string::npos) << out;
    EXPECT_EQ(gl_renderer_post_shader_loaded(), 1);
    fill(0, 0, 320, 240, 255, 0, 0);
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_TRUE(is(640, 360, 0, 255, 255));
    EXPECT_TRUE(is(100, 360, 0, 0, 0));  // only the presented region
}

// Clears VRAM (0, 0)-(160, 120) of the high-resolution surface (scale 1):
// its depth to `depth` or its stencil to `stencil`, as the renderer's own
// drawing would leave them.
void clear_surface_corner(bool depth_buffer, double depth, int stencil) {
    using Bind = void (*)(unsigned, unsigned);
    using One = void (*)(unsigned);
    using Scissor = void (*)(int, int, int, int);
    using ClearDepth = void (*)(double);
    using ClearStencil = void (*)(int);
    using Mask = void (*)(unsigned char);
    const auto bind = reinterpret_cast<Bind>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    const auto enable = reinterpret_cast<One>(SDL_GL_GetProcAddress("glEnable"));
    const auto disable = reinterpret_cast<One>(SDL_GL_GetProcAddress("glDisable"));
    const auto scissor = reinterpret_cast<Scissor>(SDL_GL_GetProcAddress("glScissor"));
    const auto clear_depth = reinterpret_cast<ClearDepth>(SDL_GL_GetProcAddress("glClearDepth"));
    const auto clear_stencil = reinterpret_cast<ClearStencil>(SDL_GL_GetProcAddress("glClearStencil"));
    const auto depth_mask = reinterpret_cast<Mask>(SDL_GL_GetProcAddress("glDepthMask"));
    const auto stencil_mask = reinterpret_cast<One>(SDL_GL_GetProcAddress("glStencilMask"));
    const auto clear = reinterpret_cast<One>(SDL_GL_GetProcAddress("glClear"));
    ASSERT_TRUE(bind && enable && disable && scissor && clear_depth && clear_stencil && depth_mask && stencil_mask &&
                clear);
    gl_renderer_present_rect_dirty(0, 0, 1, 1);  // draws what is pending first
    bind(0x8D40, gl::present_source(0, 320).fbo);  // GL_FRAMEBUFFER
    enable(0x0C11);                                // GL_SCISSOR_TEST
    scissor(0, 0, 160, 120);
    if (depth_buffer) {
        clear_depth(depth);
        depth_mask(1);
        clear(0x0100);  // GL_DEPTH_BUFFER_BIT
        clear_depth(1.0);
    } else {
        clear_stencil(stencil);
        stencil_mask(0xFF);
        clear(0x0400);  // GL_STENCIL_BUFFER_BIT
        clear_stencil(0);
    }
    disable(0x0C11);
    bind(0x8D40, 0);
}

TEST_F(GlPresent, MapsShowTheSourcesDepthAsScreenZAndItsBloomStencilBit) {
    struct Case {
        const char* input;
        bool depth;
        double value;
        int stencil, red;  // red inside the corner
    };
    // Depth 0.75: screen Z 256 / 0.25 - 256 = 768, shown as 768 / 1024. Stencil
    // 2 (the bloom bit) gives mask 1; stencil 1 (the mask bit) does not.
    const Case cases[] = {{"depth", true, 0.75, 0, 191}, {"mask", false, 1.0, 2, 255}, {"mask", false, 1.0, 1, 0}};
    for (const Case& c : cases) {
        const std::string shader = std::string("void main() { o = vec4(texture(u_in, v_uv).r") +
                                   (c.depth ? " / 1024.0" : "") + ", 0.0, 0.0, 1.0); }\n";
        write_file(dir_ / "map.glsl", shader);
        write_file(dir_ / "map.pfx", std::string("pfx 1\npass m\nshader map.glsl\ninput u_in ") + c.input + "\n");
        gl_renderer_set_post_shader((dir_ / "map.pfx").string().c_str());
        ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
        fill(0, 0, 320, 240, 0, 255, 0);  // also clears the stencil
        clear_surface_corner(c.depth, c.value, c.stencil);
        gl_renderer_invalidate_present();
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        ASSERT_EQ(log_.w, 1280);
        // The first VRAM rows at the window's top; everything else 0.
        EXPECT_TRUE(is(170, 10, c.red, 0, 0)) << c.input << " " << int(at(170, 10)[0]);
        EXPECT_TRUE(is(630, 350, c.red, 0, 0)) << c.input;
        EXPECT_TRUE(is(650, 350, 0, 0, 0)) << c.input;
        EXPECT_TRUE(is(170, 370, 0, 0, 0)) << c.input;
        gl_renderer_set_post_shader("");
    }
}

// A wide present whose middle was copied from the high-resolution surface
// takes the mask of that middle from the surface's own stencil: the wide
// surface holds none there.
TEST_F(GlPresent, WideMaskReadsItsCentreFromTheHighResolutionSurface) {
    write_file(dir_ / "map.glsl", "void main() { o = vec4(texture(u_in, v_uv).r, 0.0, 0.0, 1.0); }\n");
    write_file(dir_ / "map.pfx", "pfx 1\npass m\nshader map.glsl\ninput u_in mask\n");
    gl_renderer_set_post_shader((dir_ / "map.pfx").string().c_str());
    ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
    gl_renderer_set_wide_fast(1);
    ASSERT_TRUE(wide_target(426, 53));  // a 320-column middle
    fill(0, 0, 320, 240, 0, 255, 0);
    clear_surface_corner(false, 1.0, 2);  // the bloom bit over VRAM (0, 0)-(160, 120)
    gl_renderer_invalidate_present();
    ASSERT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1);
    ASSERT_EQ(log_.w, 1280);
    // 426 columns in the 960-pixel box at x 160: the middle starts at 279,
    // the corner's 160 columns end at 640; 120 lines are the top 360 rows.
    EXPECT_TRUE(is(300, 20, 255, 0, 0)) << int(at(300, 20)[0]);
    EXPECT_TRUE(is(620, 340, 255, 0, 0));
    EXPECT_TRUE(is(660, 20, 0, 0, 0));
    EXPECT_TRUE(is(300, 380, 0, 0, 0));
    EXPECT_TRUE(is(200, 20, 0, 0, 0));  // a margin: the wide surface's own stencil
    gl_renderer_set_post_shader("");
    gr_wide_configure(0, 0);
}

// A step down that keeps the larger surface draws at the live scale in its
// corner: the mask is read from there, not from the allocation's extent.
TEST_F(GlScaleChange, MaskFollowsTheLiveScaleInsideALargerSurface) {
    write_file(dir_ / "map.glsl", "void main() { o = vec4(texture(u_in, v_uv).r, 0.0, 0.0, 1.0); }\n");
    write_file(dir_ / "map.pfx", "pfx 1\npass m\nshader map.glsl\ninput u_in mask\n");
    gl_renderer_set_post_shader((dir_ / "map.pfx").string().c_str());
    ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    gl_renderer_test_fail_surface_realloc(1);
    const int stepped = gl_renderer_step_internal_scale_now(2);
    gl_renderer_test_fail_surface_realloc(0);
    ASSERT_EQ(stepped, 1);
    GlScaleInfo info{};
    gl_renderer_scale_info_record(&info);
    ASSERT_EQ(info.live, 2);
    ASSERT_EQ(info.surface_w, 4096);  // the 4x allocation kept
    clear_surface_corner(false, 1.0, 2);  // 160 x 120 pixels: VRAM (0, 0)-(80, 60) at 2x
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    // Three window pixels a VRAM pixel, the box at x 160.
    EXPECT_TRUE(is(350, 150, 255, 0, 0)) << int(at(350, 150)[0]);
    EXPECT_TRUE(is(430, 150, 0, 0, 0));
    EXPECT_TRUE(is(350, 200, 0, 0, 0));
    gl_renderer_set_post_shader("");
}

TEST_F(GlPresent, BrokenPassTurnsOnlyItsChainOff) {
    write_file(dir_ / "broken.pfx", "pfx 1\npass bad\nshader builtin:blur\ninput u_tex source\n"
                                    "uniform u_dir 1 0\npass oops\nshader oops.glsl\ninput u_tex previous\n");
    write_file(dir_ / "oops.glsl", "void main() { o = undefined_thing; }\n");
    gl_renderer_set_post_shader((dir_ / "broken.pfx").string().c_str());
    gl_renderer_set_post_aa(1);
    gl_renderer_set_bloom(1.0f);
    const uint64_t aa_before = gl_renderer_post_aa_passes(), bloom_before = gl_renderer_bloom_passes();
    fill(0, 0, 320, 240, 200, 200, 200);
    gl_renderer_invalidate_present();
    const std::string out = output_of(1, [] {
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    });
    EXPECT_NE(out.find("tamarind: post effect '"), std::string::npos) << out;
    EXPECT_NE(out.find("pass 'oops' did not compile; effect off\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("did not compile"), out.rfind("did not compile")) << out;  // once: the chain is off
    EXPECT_STREQ(pfx_status(), "pass 'oops' did not compile");
    EXPECT_EQ(gl_renderer_post_shader_loaded(), 0);
    // Built-in bloom and FXAA build and run around it.
    EXPECT_EQ(gl_renderer_post_aa_passes(), aa_before + 2);
    EXPECT_EQ(gl_renderer_bloom_passes(), bloom_before + 2);
    EXPECT_TRUE(is(640, 360, 200, 200, 200));  // a flat picture: no glow without 3D, no edge to smooth
}

// Probing and GPU timing are chosen when the context is made.
class GlPresentRecords : public GlPresent {
protected:
    void before_context() override {
        psx_switch_set(PSX_SW_GL_PRESENT_PROBE, "1");
        psx_switch_set(PSX_SW_FRAME_TRACE, "1");
    }
    struct Entry {
        uint32_t frame, ms;
        uint8_t kind, win[3];
        uint16_t gl_error, rect[8];
        uint8_t vram[3], vram_taken;
    };
    static_assert(sizeof(Entry) == 36);
    Entry entry(uint64_t n) {
        uint8_t raw[36];
        Entry e{};
        EXPECT_EQ(gl_renderer_pres_get(n, raw), 1) << n;
        std::memcpy(&e, raw, sizeof e);
        return e;
    }
};

TEST_F(GlPresentRecords, EachDrawnPictureIsRecordedWithItsProbes) {
    fill(0, 0, 320, 240, 200, 40, 0);
    gl_renderer_invalidate_present();
    const uint64_t first = gl_renderer_pres_total();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(log_.compose, (std::vector<int>{2, 1, 320, 240, 1280, 720, 960, 720}));
    std::vector<uint32_t> image(64 * 32, 0xFFFF0000u);  // B, G, R, A = 00 00 FF FF: red
    gl_renderer_present(image.data(), 64, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    gl_renderer_present_blank();
    ASSERT_EQ(gl_renderer_pres_total(), first + 3);
    EXPECT_EQ(gl_renderer_pres_get(first + 3, nullptr), 0);

    const Entry v = entry(first);
    EXPECT_EQ(v.kind, 0);
    const uint16_t rect[8] = {0, 0, 320, 240, 160, 0, 960, 720};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v.rect[i], rect[i]) << i;
    EXPECT_EQ(v.gl_error, 0);
    EXPECT_NEAR(v.win[0], 200, 8);
    EXPECT_NEAR(v.win[1], 40, 8);
    EXPECT_EQ(v.vram_taken, 1);
    EXPECT_NEAR(v.vram[0], 200, 8);
    EXPECT_NEAR(v.vram[1], 40, 8);

    const Entry c = entry(first + 1);
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.vram_taken, 0);
    EXPECT_NEAR(c.win[0], 255, 8);
    EXPECT_EQ(c.rect[2], 64);
    const Entry b = entry(first + 2);
    EXPECT_EQ(b.kind, 3);
    EXPECT_EQ(b.rect[6], 1280);
    EXPECT_EQ(b.win[0], 0);
}

// A traced pair takes the renderer's newest GPU timing into its record: the
// scene and present times and how many frames old they are.
TEST_F(GlPresentRecords, ATracedPairCarriesTheNewestGpuTiming) {
    for (int i = 0; i < 6; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    double scene = 0, present = 0;
    int64_t ago = -1;
    if (gl_renderer_perf_latest_gpu(&scene, &present, &ago) == 0) GTEST_SKIP() << "no timer queries on this GL";
    render_pass_reset_session();
    trace_pairs(true);
    CPUState cpu{};
    const RenderPassPlan plan{16, 1, 0, 0, 64, 48};
    auto draw = [](CPUState*, void*, uint32_t) -> int { return 1; };
    ASSERT_EQ(psx_mod_render_stereo(&cpu, &plan, draw, nullptr), 1);
    PsxFrameTraceRecord r[2];
    ASSERT_EQ(psx_frame_trace_read(r, 2), 1u);
    EXPECT_EQ(r[0].gpu_scene_us, static_cast<uint32_t>(scene * 1000.0));
    EXPECT_EQ(r[0].gpu_present_us, static_cast<uint32_t>(present * 1000.0));
    EXPECT_EQ(r[0].gpu_sample_age_frames, static_cast<uint32_t>(ago));
    trace_pairs(false);
    render_pass_reset_session();
}

TEST_F(GlPresentRecords, GpuTimingReportsFromTheFifthPresent) {
    double out[18];
    // Skipped presents are timed too.
    for (int i = 0; i < 4; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    const int n = gl_renderer_perf_aggregate(-1, out);
    if (n == 0 && gl_renderer_perf_latest_gpu(nullptr, nullptr, nullptr) == 0) {
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        if (gl_renderer_perf_aggregate(-1, out) == 0) GTEST_SKIP() << "no timer queries on this GL";
    } else {
        FAIL() << "a record before the fifth present";
    }
    EXPECT_EQ(out[0], 1);
    EXPECT_GE(out[5], 0.0);
    EXPECT_GE(out[7], 0.0);
    double scene = -1, present = -1;
    int64_t ago = 99;
    EXPECT_EQ(gl_renderer_perf_latest_gpu(&scene, &present, &ago), 1);
    EXPECT_GE(scene, 0.0);
    EXPECT_GE(present, 0.0);
    EXPECT_GE(ago, 0);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(gl_renderer_perf_aggregate(-1, out), 2);
    EXPECT_EQ(gl_renderer_perf_aggregate(1, out), 0);  // no wide frames
}

// Each timed present carries the content work of its frame (textured
// flushes and their time), and every present publishes the frame's
// backdrop-stretch figures for the widescreen diagnostics.
TEST_F(GlPresentRecords, TheProfileCarriesEachFramesContentWork) {
    for (int i = 0; i < 6; ++i) {
        send({0x65808080u, xy(100 + i, 100), 0u, xy(16, 16)});  // a raw textured rectangle
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        EXPECT_GT(g_bdg_prims, 0u) << i;
    }
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(g_bdg_prims, 0u) << "a frame without primitives";
    double out[18];
    if (gl_renderer_perf_aggregate(-1, out) == 0) GTEST_SKIP() << "no timer queries on this GL";
    ASSERT_EQ(out[0], 3);
    EXPECT_GT(out[15], 0.0) << "textured flushes";
    EXPECT_GT(out[13], 0.0) << "flush time";
}

TEST_F(GlPresentRecords, FramePerfCommandAggregatesTheTimedPresents) {
    for (int i = 0; i < 7; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    double out[18];
    if (gl_renderer_perf_aggregate(-1, out) == 0) GTEST_SKIP() << "no timer queries on this GL";
    const nlohmann::json r = Tamarind::test::run_debug_command(R"({"cmd":"frame_perf"})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["samples"], 3);  // the fifth, sixth and seventh presents report
    EXPECT_EQ(r["frames_4_3"], 3);
    EXPECT_EQ(r["wide_frames"], 0);
    EXPECT_EQ(r["wide_16_9"]["n"], 0);
    EXPECT_EQ(r["wide_16_9"]["per_prim_us"], 0.0);  // no primitives
    EXPECT_EQ(r["wide_16_9"]["mirror_pass_us"], 0.0);
    EXPECT_EQ(r["a4_3"]["n"], 3);
    EXPECT_NEAR(r["all"]["total_ms_avg"].get<double>(), out[1], 0.001);
    EXPECT_NEAR(r["all"]["scene_gpu_ms_max"].get<double>(), out[6], 0.001);
    EXPECT_EQ(r["batch_diag"].size(), 9u);
    EXPECT_GE(r["all"]["total_ms_max"].get<double>(), r["all"]["total_ms_avg"].get<double>());
}

// A replacement folder of one movie: 20 frames whose signatures are the
// uniform greys 5, 15, ..., 195 and whose images are 16 x 8 of one colour.
void write_fmv_folder(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    const fs::path movie = root / "movie";
    fs::create_directories(movie / "frames");
    auto put32 = [](std::string& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
    };
    std::string b = "FMVHD003";
    const uint32_t head[] = {20, 4, 4, 1, 0, 1, 0, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 100000};
    for (uint32_t v : head) put32(b, v);
    for (int f = 0; f < 20; ++f) b.append(16, static_cast<char>(10 * f + 5));
    for (int f = 0; f < 20; ++f) put32(b, static_cast<uint32_t>(f * 10));
    write_file(movie / "index.bin", b);
    for (int n = 0; n < 20; ++n) {
        std::vector<uint8_t> rgb(16 * 8 * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = 0;
            rgb[i + 1] = 200;
            rgb[i + 2] = static_cast<uint8_t>(n * 10);
        }
        char name[32];
        std::snprintf(name, sizeof name, "%06d.png", n);
        ASSERT_TRUE(stbi_write_png((movie / "frames" / name).string().c_str(), 16, 8, 3, rgb.data(), 16 * 3));
    }
    write_file(root / "liste.txt", "movie\n");
}

TEST_F(GlPresent, MovieFrameIsReplacedByItsHighDefinitionFrame) {
    write_fmv_folder(dir_.path());
    gpu_fmv_hd_shutdown();
    psx_switch_set(PSX_SW_FMV_HD_DIR, dir_.path().string().c_str());
    gl_renderer_note_present_depth24(1);
    std::vector<uint32_t> grey(320 * 240, 0xFF222222u);  // luma 34: frame 2 (delivered sector 25) at distance 9
    const uint64_t first = gl_renderer_pres_total();
    bool replaced = false;
    Tamarind::test::wait_until(
        [&] {
            gl_renderer_present(grey.data(), 320, 240, 1, 0, 0, 1000, 1, 0, 1, 5, 25, 1);
            return replaced = is(640, 360, 0, 200, 20);
        },
        60.0, std::chrono::milliseconds(5));
    ASSERT_TRUE(replaced) << "frame 2 never shown";
    // Boxed at its own 2:1: the whole width, 640 lines high.
    EXPECT_TRUE(is(0, 360, 0, 200, 20));
    EXPECT_TRUE(is(0, 39, 0, 0, 0));
    EXPECT_TRUE(is(0, 40, 0, 200, 20));
    uint8_t raw[36];
    ASSERT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, raw), 1);
    uint16_t rect[8];
    std::memcpy(rect, raw + 14, sizeof rect);
    EXPECT_EQ(raw[8], 2);
    EXPECT_EQ(rect[2], 16);  // the replacement's size
    EXPECT_EQ(rect[6], 1280);
    EXPECT_GT(gl_renderer_pres_total(), first);

    // A frame the game shows that is not 24-bit is its own.
    gl_renderer_note_present_depth24(0);
    gl_renderer_present(grey.data(), 320, 240, 1, 0, 0, 2000, 2, 0, 1, 5, 25, 1);
    EXPECT_TRUE(is(100, 360, 0, 0, 0));
    EXPECT_TRUE(is(640, 360, 0x22, 0x22, 0x22));
    gl_renderer_shutdown();  // stops the decode workers
    psx_switch_set(PSX_SW_FMV_HD_DIR, nullptr);
    ASSERT_EQ(gl_renderer_init_context(window_), 1);
}

TEST_F(GlPresent, DisplayReadBackStaysInsideVramAndFollowsTheScale) {
    fill(1000, 8, 24, 4, 10, 200, 30);
    std::vector<uint8_t> out(1280 * 960 * 4, 0);
    int w = 0, h = 0;
    struct Case {
        int x, y, w, h;
        uint64_t capacity;
        int pixels;
    };
    const Case cases[] = {
        {1000, 8, 30, 4, 4096, 0},   // 1030 columns: past VRAM
        {1000, 8, 24, 4, 4096, 96},
        {1000, 8, 24, 4, 95, 0},     // too little room
        {-1, 8, 24, 4, 4096, 0},
        {0, 500, 8, 13, 4096, 0},    // 513 lines
        {0, 0, 0, 4, 4096, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gl_renderer_read_display_hires(c.x, c.y, c.w, c.h, out.data(), c.capacity, &w, &h), c.pixels)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    ASSERT_EQ(gl_renderer_read_display_hires(1000, 8, 24, 4, out.data(), 96, &w, &h), 96);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 4);
    // B, G, R, A.
    EXPECT_NEAR(out[0], 30, 8);
    EXPECT_NEAR(out[1], 200, 8);
    EXPECT_NEAR(out[2], 10, 8);
    EXPECT_EQ(out[3], 255);

    // At output scale 4 a 320 x 240 area comes back 1280 x 960, opaque.
    gl_backend_get()->set_scale(4);
    gl_renderer_shutdown();
    ASSERT_EQ(gl_renderer_init_context(window_), 1);
    gr_set_backend(1);
    fill(0, 0, 320, 240, 200, 40, 0);
    fill(0, 0, 16, 16, 0, 0, 255);
    ASSERT_EQ(gl_renderer_read_display_hires(0, 0, 320, 240, out.data(), out.size() / 4, &w, &h), 1280 * 960);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    bool opaque = true;
    for (size_t i = 3; i < out.size(); i += 4) opaque = opaque && out[i] == 255;
    EXPECT_TRUE(opaque);
    auto px = [&](int x, int y) { return &out[(static_cast<size_t>(y) * 1280 + x) * 4]; };
    EXPECT_NEAR(px(63, 63)[0], 255, 8);  // the first VRAM rows come first
    EXPECT_NEAR(px(64, 64)[2], 200, 8);
    // The ARGB capture reads the same into rows of its own pitch.
    std::vector<uint32_t> argb(1300 * 960, 0);
    EXPECT_EQ(gl_renderer_capture_display_hires(argb.data(), 1300 * 4, 0, 0, 320, 240), 1280 * 960);
    EXPECT_EQ(argb[0] | 0xFF000000u, argb[0]);
    EXPECT_EQ(std::memcmp(&argb[1300 * 100], px(0, 100), 1280 * 4), 0);
    EXPECT_EQ(gl_renderer_capture_display_hires(argb.data(), 1279 * 4, 0, 0, 320, 240), 0);  // pitch too small
}

// ---------------------------------------------------------------------------
// Stereo and local pairs: eyes captured by transactions, published, shown
// side by side while fresh, parked, duplicated on the local-pair canvas.

class GlStereo : public GlPresent {
protected:
    void TearDown() override {
        gl_renderer_stereo_set_dump_writer(nullptr);
        gl_renderer_stereo_reset();
        psx_cycle_count = 0;
        GlPresent::TearDown();
    }
    // Captures one eye of the rectangle after filling it with a colour.
    void eye(uint32_t e, int x, int y, int w, int h, int r, int g, int b, bool local = false) {
        ASSERT_EQ(local ? gl_renderer_local_pair_begin(x, y, w, h, 1) : gl_renderer_stereo_begin(x, y, w, h, 1), 1);
        fill(x, y, w, h, r, g, b);
        ASSERT_EQ(gl_renderer_stereo_end(e, 1), 1);
    }
    // A red and blue pair of the 320 x 240 display at (0, 0).
    void stage_pair(bool local = false) {
        gl_renderer_stereo_stage_reset();
        eye(0, 0, 0, 320, 240, 255, 0, 0, local);
        eye(1, 0, 0, 320, 240, 0, 0, 255, local);
    }
    int publish(uint64_t id, uint64_t cycle) {
        const int32_t views[2][3] = {{-3, 0, 0}, {3, 0, 0}};
        return gl_renderer_stereo_publish(id, cycle, views);
    }
    void present() { gl_renderer_present_vram(0, 0, 320, 240, 0, 0); }
    uint64_t presents() {
        GlStereoPublished d{};
        gl_renderer_stereo_diag(&d);
        return d.presents;
    }
};

TEST(GlPresentRules, CanvasFitsTheWindow) {
    struct Case {
        int W, H, aw, ah;
        gl::Box box;
    } cases[] = {
        {1600, 900, 8, 3, {0, 150, 1600, 600}},
        {1280, 720, 8, 3, {0, 120, 1280, 480}},
        {1000, 300, 8, 3, {100, 0, 800, 300}},
        {1280, 720, 8, 3, {0, 120, 1280, 480}},
        {1281, 720, 16, 3, {0, 240, 1281, 240}},
        {640, 480, 0, 3, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        const gl::Box b = gl::canvas_box(c.W, c.H, c.aw, c.ah);
        EXPECT_EQ(b.x, c.box.x) << c.W << "x" << c.H;
        EXPECT_EQ(b.y, c.box.y) << c.W << "x" << c.H;
        EXPECT_EQ(b.w, c.box.w) << c.W << "x" << c.H;
        EXPECT_EQ(b.h, c.box.h) << c.W << "x" << c.H;
    }
}

// What a pair shows: a plain local pair two 4:3 halves, a wide one and
// stereo two display-aspect halves, and stereo under an active headset
// mirror one eye alone (at that image's aspect) or both.
TEST(GlPresentRules, PairLayoutFollowsTheModeAndTheMirror) {
    const int eye_w[2] = {640, 600}, eye_h[2] = {480, 400};
    struct Case {
        int mode, logical_w, mirror;
        int eyes, aw, ah;
    } cases[] = {
        {2, 0, 0, 3, 8, 3},     {2, 320, 3, 3, 8, 3},  {2, 352, 0, 3, 32, 9},  // wider than the display
        {1, 0, 0, 3, 32, 9},    {1, 0, 2, 3, 32, 9},   {1, 0, 1, 1, 640, 480},
        {1, 0, 3, 2, 600, 400}, {1, 352, 3, 2, 600, 400},
    };
    for (const Case& c : cases) {
        const gl::PairLayout l = gl::pair_layout(c.mode, c.logical_w, 320, c.mirror, 16, 9, eye_w, eye_h);
        EXPECT_EQ(l.eyes, c.eyes) << c.mode << " " << c.logical_w << " " << c.mirror;
        EXPECT_EQ(l.aw, c.aw) << c.mode << " " << c.logical_w << " " << c.mirror;
        EXPECT_EQ(l.ah, c.ah) << c.mode << " " << c.logical_w << " " << c.mirror;
    }
}

// A pair published at cycle c is shown until the presented frame's cycle
// passes c + 24 vblank periods; then, or for a display one pixel wider, the
// ordinary frame is.
TEST_F(GlStereo, APairShowsSideBySideWhileFresh) {
    fill(0, 0, 320, 240, 0, 255, 0);
    stage_pair();
    EXPECT_EQ(gl_renderer_stereo_staged(), 3u);
    const uint64_t c = 1000000;
    ASSERT_EQ(publish(7, c), 1);
    EXPECT_EQ(gl_renderer_stereo_staged(), 0u);  // the staging slot is the old current one
    ASSERT_EQ(gl_renderer_stereo_set_presentation(1), 1);
    EXPECT_EQ(gl_renderer_stereo_set_presentation(2), 0);
    EXPECT_EQ(gl_renderer_local_pair_presentation_active(), 0u);

    const uint32_t period = g_psx_vblank_cycles;
    for (const uint64_t now : {c, c + 24 * static_cast<uint64_t>(period)}) {
        psx_cycle_count = now;
        present();
        ASSERT_EQ(log_.w, 1280);
        // 8:3 canvas (twice 4:3) in 1280 x 720: 1280 x 480 at y 120.
        EXPECT_TRUE(is(320, 360, 255, 0, 0)) << now - c;
        EXPECT_TRUE(is(960, 360, 0, 0, 255)) << now - c;
        EXPECT_TRUE(is(640, 60, 0, 0, 0)) << now - c;
        EXPECT_TRUE(is(640, 660, 0, 0, 0)) << now - c;
    }
    EXPECT_EQ(presents(), 2u);
    int box[4];
    gl_renderer_last_present_box(box);
    EXPECT_EQ(box[1], 120);
    EXPECT_EQ(box[2], 1280);
    EXPECT_EQ(box[3], 480);

    psx_cycle_count = c + 24 * static_cast<uint64_t>(period) + 1;  // stale
    present();
    EXPECT_TRUE(is(640, 360, 0, 255, 0));
    psx_cycle_count = c - 1;  // from the future
    present();
    EXPECT_TRUE(is(640, 360, 0, 255, 0));
    psx_cycle_count = c + period;
    gl_renderer_present_vram(0, 0, 321, 240, 0, 0);  // another display width
    EXPECT_TRUE(is(640, 360, 0, 255, 0));
    EXPECT_EQ(presents(), 2u);
    present();
    EXPECT_TRUE(is(320, 360, 255, 0, 0));
    // A transaction that runs leaves the ordinary frame on screen.
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 8, 8, 0), 1);
    present();
    EXPECT_TRUE(is(640, 360, 0, 255, 0));
    EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
    // An invalidated presentation forgets the pair.
    gl_renderer_invalidate_present();
    present();
    EXPECT_TRUE(is(640, 360, 0, 255, 0));
    GlStereoPublished d{};
    gl_renderer_stereo_diag(&d);
    EXPECT_EQ(d.valid, 0u);
    EXPECT_EQ(d.pair_id, 7u);
    EXPECT_EQ(d.width, 320);
    EXPECT_EQ(d.mode, 1u);
}

// PSX_VR_DESKTOP_MIRROR chooses what a stereo pair shows while a headset
// mirrors to the desktop: the left eye (unset, or a choice it does not
// know), the right eye, or both; with no headset running, always both.
TEST_F(GlStereo, DesktopMirrorChoosesTheEyesShown) {
    fill(0, 0, 320, 240, 0, 255, 0);
    ASSERT_EQ(gl_renderer_stereo_set_presentation(1), 1);
    struct Case {
        const char* text;
        bool running;
        int shown;  // 1 left, 2 right, 3 both
    } cases[] = {{nullptr, true, 1}, {"0", true, 3},  {"sbs", true, 3}, {"both", true, 3}, {"2", true, 3},
                 {"right", true, 2}, {"r", true, 2},  {"3", true, 2},   {"bogus", true, 1}, {"r", false, 3}};
    uint64_t id = 1;
    for (const Case& c : cases) {
        const std::string label = std::string(c.text ? c.text : "(unset)") + (c.running ? "" : " no headset");
        psx_openxr_reset_for_test();
        psx_switch_set(PSX_SW_VR_DESKTOP_MIRROR, c.text);
        PsxOpenxrStats st{};
        st.running = c.running ? 1 : 0;
        psx_openxr_set_stats_for_test(&st);
        stage_pair();
        psx_cycle_count = 1000;
        ASSERT_EQ(publish(id++, 1000), 1);
        present();
        ASSERT_EQ(log_.w, 1280);
        if (c.shown == 3) {
            // The 8:3 canvas of two 4:3 halves.
            EXPECT_TRUE(is(320, 360, 255, 0, 0)) << label;
            EXPECT_TRUE(is(960, 360, 0, 0, 255)) << label;
            EXPECT_TRUE(is(640, 60, 0, 0, 0)) << label;
        } else {
            // One 4:3 image, 960 x 720 at x 160.
            const bool right = c.shown == 2;
            EXPECT_TRUE(is(640, 360, right ? 0 : 255, 0, right ? 255 : 0)) << label;
            EXPECT_TRUE(is(170, 60, right ? 0 : 255, 0, right ? 255 : 0)) << label;
            EXPECT_TRUE(is(150, 360, 0, 0, 0)) << label;
            EXPECT_TRUE(is(1130, 360, 0, 0, 0)) << label;
            int box[4];
            gl_renderer_last_present_box(box);
            EXPECT_EQ(box[0], 160) << label;
            EXPECT_EQ(box[2], 960) << label;
        }
        if (const char* shot = std::getenv("TAMARIND_TEST_SHOT_DIR")) {
            const std::string path = std::string(shot) + "/mirror_" + (c.text ? c.text : "unset") +
                                     (c.running ? "" : "_off") + ".png";
            stbi_write_png(path.c_str(), log_.w, log_.h, 3, log_.frame.data(), log_.w * 3);
        }
    }
    psx_openxr_reset_for_test();
}

class GlStereoWideWindow : public GlStereo {
protected:
    void window_extent(int* w, int* h) override {
        *w = 1600;
        *h = 900;
    }
};

// Local-pair mode in a 1600 x 900 window: an ordinary frame is shown in both
// halves of a 1600 x 600 canvas at y 150, and a published local pair in its
// two halves.
TEST_F(GlStereoWideWindow, LocalPairCanvasSplitsTheWindow) {
    fill(0, 0, 320, 240, 0, 255, 0);
    fill(0, 0, 16, 16, 255, 255, 255);  // marks the frame's top-left corner
    ASSERT_EQ(gl_renderer_local_pair_set_presentation(1), 1);
    EXPECT_EQ(gl_renderer_local_pair_presentation_active(), 1u);
    EXPECT_EQ(gl_renderer_local_pair_set_presentation(3), 0);
    gl_renderer_invalidate_present();
    present();
    ASSERT_EQ(log_.w, 1600);
    ASSERT_EQ(log_.h, 900);
    int box[4];
    gl_renderer_last_present_box(box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 150);
    EXPECT_EQ(box[2], 1600);
    EXPECT_EQ(box[3], 600);
    for (const int half : {0, 800}) {
        EXPECT_TRUE(is(half + 400, 450, 0, 255, 0)) << half;
        EXPECT_TRUE(is(half + 10, 160, 255, 255, 255)) << half;  // top-left of each half
        EXPECT_TRUE(is(half + 60, 160, 0, 255, 0)) << half;
    }
    EXPECT_TRUE(is(800, 100, 0, 0, 0));
    EXPECT_TRUE(is(800, 800, 0, 0, 0));
    if (const char* shot = std::getenv("TAMARIND_TEST_SHOT_DIR")) {
        const std::string path = std::string(shot) + "/local_pair_canvas.png";
        stbi_write_png(path.c_str(), log_.w, log_.h, 3, log_.frame.data(), log_.w * 3);
    }

    stage_pair(true);
    ASSERT_EQ(gl_renderer_stereo_staged(), 3u);
    psx_cycle_count = 5000;
    ASSERT_EQ(publish(1, 5000), 1);
    present();
    EXPECT_TRUE(is(400, 450, 255, 0, 0));
    EXPECT_TRUE(is(1200, 450, 0, 0, 255));
    EXPECT_TRUE(is(800, 100, 0, 0, 0));
    if (const char* shot = std::getenv("TAMARIND_TEST_SHOT_DIR")) {
        const std::string path = std::string(shot) + "/local_pair_published.png";
        stbi_write_png(path.c_str(), log_.w, log_.h, 3, log_.frame.data(), log_.w * 3);
    }
    // The same mode again keeps the pair; the wide canvas drops it, and so
    // does leaving the wide canvas for stereo.
    ASSERT_EQ(gl_renderer_local_pair_set_presentation(1), 1);
    present();
    EXPECT_TRUE(is(400, 450, 255, 0, 0));
    ASSERT_EQ(gl_renderer_local_pair_set_presentation(2), 1);
    present();
    EXPECT_TRUE(is(400, 450, 0, 255, 0));
    stage_pair(true);
    ASSERT_EQ(publish(2, 5000), 1);
    ASSERT_EQ(gl_renderer_stereo_set_presentation(1), 1);
    GlStereoPublished d{};
    gl_renderer_stereo_diag(&d);
    EXPECT_EQ(d.valid, 0u);
    EXPECT_EQ(gl_renderer_local_pair_presentation_active(), 0u);
    EXPECT_EQ(gl_renderer_stereo_reset(), 0u);
}

// What a transaction does to the presenter's memory of the last present is
// undone with the rest: an unchanged frame is skipped afterwards as before.
TEST_F(GlStereo, ATransactionLeavesThePresentersBookkeepingAsItFoundIt) {
    fill(0, 0, 320, 240, 0, 255, 0);
    gl_renderer_invalidate_present();
    for (int i = 0; i < 9; ++i) present();
    int forced = -1;
    gl_renderer_present_probe_take(nullptr, nullptr, nullptr, &forced);
    ASSERT_EQ(forced, 0);
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 64, 64, 0), 1);
    gl_renderer_invalidate_present();  // what a display change inside the eye does
    ASSERT_EQ(gl_renderer_stereo_end(0, 0), 1);
    gl_renderer_present_probe_take(nullptr, nullptr, nullptr, &forced);
    EXPECT_EQ(forced, 0);
    skipped();
    present();
    EXPECT_EQ(skipped(), 1u);
}

// One lease at a time; a stale lease changes nothing; a parked pair is
// published under its lease and then shown.
TEST_F(GlStereo, ParkedPairsWaitUnderTheirLease) {
    EXPECT_EQ(gl_renderer_stereo_stage_park(), 0u);  // nothing staged
    stage_pair();
    const uint64_t lease = gl_renderer_stereo_stage_park();
    ASSERT_NE(lease, 0u);
    EXPECT_EQ(gl_renderer_stereo_staged(), 0u);
    stage_pair();
    EXPECT_EQ(gl_renderer_stereo_stage_park(), 0u);  // another lease is out
    gl_renderer_stereo_parked_cancel(lease + 1);
    const int32_t views[2][3] = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(gl_renderer_stereo_parked_publish(lease + 1, 9, 100, views), 0);
    ASSERT_EQ(gl_renderer_stereo_parked_publish(lease, 9, 100, views), 1);
    EXPECT_EQ(gl_renderer_stereo_parked_publish(lease, 9, 100, views), 0);  // used up
    GlStereoPublished d{};
    gl_renderer_stereo_diag(&d);
    EXPECT_EQ(d.valid, 1u);
    EXPECT_EQ(d.pair_id, 9u);
    EXPECT_EQ(d.guest_cycle, 100u);
    // A cancelled lease cannot be published; a normal publish cancels one.
    stage_pair();
    const uint64_t next = gl_renderer_stereo_stage_park();
    ASSERT_NE(next, 0u);
    EXPECT_NE(next, lease);
    gl_renderer_stereo_parked_cancel(next);
    EXPECT_EQ(gl_renderer_stereo_parked_publish(next, 10, 100, views), 0);
    stage_pair();
    const uint64_t third = gl_renderer_stereo_stage_park();
    ASSERT_NE(third, 0u);
    stage_pair();
    ASSERT_EQ(publish(11, 100), 1);
    EXPECT_EQ(gl_renderer_stereo_parked_publish(third, 12, 100, views), 0);
    // A pair of unequal eyes is neither parked nor published.
    gl_renderer_stereo_stage_reset();
    eye(0, 0, 0, 320, 240, 255, 0, 0);
    EXPECT_EQ(gl_renderer_stereo_stage_park(), 0u);
    EXPECT_EQ(publish(13, 100), 0);
}

// The read-back of a captured pair: w x 2h RGBA, the left eye first.
TEST_F(GlStereo, ReadBackPutsTheLeftEyeFirst) {
    stage_pair();
    std::vector<uint8_t> out(static_cast<size_t>(64) * 96 * 4, 0);
    EXPECT_EQ(gl_renderer_stereo_stage_readback_pair(0, 48, out.data()), 0);
    EXPECT_EQ(gl_renderer_stereo_stage_readback_pair(64, 513, out.data()), 0);
    EXPECT_EQ(gl_renderer_stereo_stage_readback_pair(64, 48, nullptr), 0);
    ASSERT_EQ(gl_renderer_stereo_stage_readback_pair(64, 48, out.data()), 1);
    auto px = [&](int x, int y) { return &out[(static_cast<size_t>(y) * 64 + x) * 4]; };
    EXPECT_NEAR(px(10, 10)[0], 255, 8);
    EXPECT_NEAR(px(10, 10)[2], 0, 8);
    EXPECT_NEAR(px(10, 60)[2], 255, 8);
    EXPECT_NEAR(px(10, 60)[0], 0, 8);
    gl_renderer_stereo_stage_reset();
    EXPECT_EQ(gl_renderer_stereo_stage_readback_pair(64, 48, out.data()), 0);
}

// Arming a dump of 150 pairs dumps 100: three images each, named after the
// pair, into the armed folder, with a capture record per pair.
TEST_F(GlStereo, DumpWritesAtMostOneHundredPairs) {
    struct Written {
        std::vector<std::string> names;
        int sbs_w = 0, sbs_h = 0;
        uint8_t left_red = 0;
    };
    static Written* written = nullptr;
    Written w;
    written = &w;
    gl_renderer_stereo_set_dump_writer([](const char* folder, const char* name, const uint8_t* rgb, int iw, int ih) {
        written->names.push_back(std::string(folder) + "/" + name);
        if (std::strstr(name, "_sbs")) {
            written->sbs_w = iw;
            written->sbs_h = ih;
        }
        if (std::strstr(name, "_left")) written->left_red = rgb[0];
        return 1;
    });
    gl_renderer_stereo_dump_arm("pairs", 150);
    for (uint64_t id = 1; id <= 101; ++id) {
        gl_renderer_stereo_stage_reset();
        eye(0, 0, 0, 16, 8, 255, 0, 0);
        eye(1, 0, 0, 16, 8, 0, 0, 255);
        ASSERT_EQ(publish(id, id * 10), 1);
    }
    ASSERT_EQ(w.names.size(), 300u);
    EXPECT_EQ(w.names[0], "pairs/p000001_left.png");
    EXPECT_EQ(w.names[1], "pairs/p000001_right.png");
    EXPECT_EQ(w.names[2], "pairs/p000001_sbs.png");
    EXPECT_EQ(w.names[299], "pairs/p000100_sbs.png");
    EXPECT_EQ(w.sbs_w, 32);
    EXPECT_EQ(w.sbs_h, 8);
    EXPECT_GT(w.left_red, 240);
    std::vector<GlStereoCapture> records(120);
    ASSERT_EQ(gl_renderer_stereo_capture_records(records.data(), 120), 100u);
    EXPECT_EQ(records[99].pair_id, 100u);
    EXPECT_EQ(records[99].guest_cycle, 1000u);
    EXPECT_EQ(records[0].width, 16u);
    EXPECT_EQ(records[0].view[1][0], 3);
    EXPECT_EQ(gl_renderer_stereo_capture_records(records.data(), 2), 2u);
    gl_renderer_stereo_dump_arm("", 5);  // disarms
    stage_pair();
    ASSERT_EQ(publish(200, 0), 1);
    EXPECT_EQ(w.names.size(), 300u);
    written = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The presentation GPU: snapshots, the re-renderer, the provider's frame and
// the display tick.

TEST(PresentationGpuRules, ExtraSlotsFitBetweenTwoFrames) {
    PsxPresentationSlot out{};
    ASSERT_EQ(psx_presentation_extra_slot(0, 16683350, 4166666, 1, &out), 1);
    EXPECT_EQ(out.time, 4166666u);
    EXPECT_EQ(out.deadline, 5208332u);
    EXPECT_NEAR(out.phase, 0.6249, 1e-4);
    EXPECT_EQ(psx_presentation_extra_slot(0, 16683350, 4166666, 3, &out), 1);
    struct Refused {
        uint64_t start, end, period;
        uint32_t slot;
    };
    const Refused refused[] = {
        {0, 16683350, 4166666, 4},  // 2,083,333 >= 16,683,350 - 16,666,664
        {0, 16683350, 4166666, 0}, {5, 5, 1, 1}, {6, 5, 1, 1}, {0, 100, 0, 1}, {0, 100, 200, 1},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(psx_presentation_extra_slot(r.start, r.end, r.period, r.slot, &out), 0) << r.slot << " " << r.period;
    }
    EXPECT_EQ(psx_presentation_extra_slot(0, 16683350, 4166666, 1, nullptr), 0);
}

TEST(PresentationGpuRules, NothingWithoutAContext) {
    EXPECT_EQ(psx_presentation_gpu_snapshot(), 0u);
    EXPECT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(psx_presentation_gpu_output_version(), 0u);
    EXPECT_EQ(presentation_display_tick(nullptr, 1000), 0u);
    EXPECT_EQ(psx_presentation_gpu_snapshot_async(nullptr, nullptr), 0);
    EXPECT_EQ(psx_presentation_gpu_test_versions(), 0);
}

class PresentationGpu : public GlPresent {
protected:
    void TearDown() override {
        psx_presentation_gpu_set_provider(nullptr, nullptr);
        psx_presentation_gpu_set_display_rate(nullptr);
        GlPresent::TearDown();
    }
    // One 15-bit word changed at (1000, 500): a new native VRAM image.
    void touch(uint16_t value) { upload(1000, 500, 2, 1, {value, value}); }
    static PsxPresentationDrawState flat_state() {
        PsxPresentationDrawState s{};
        s.semi = -1;
        s.clip_x1 = 1023;
        s.clip_y1 = 511;
        return s;
    }
    // Two triangles covering (x, y, w, h) of the output.
    static void quad(std::vector<PsxPresentationDraw>* out, uint32_t state, double x, double y, double w, double h,
                     float r, float g, float b, float u0 = 0, float v0 = 0) {
        const double X[4] = {x, x + w, x, x + w}, Y[4] = {y, y, y + h, y + h};
        const float U[4] = {u0, u0 + static_cast<float>(w), u0, u0 + static_cast<float>(w)};
        const float V[4] = {v0, v0, v0 + static_cast<float>(h), v0 + static_cast<float>(h)};
        static const int kTriangles[2][3] = {{0, 1, 2}, {1, 3, 2}};
        for (const int* t : kTriangles) {
            PsxPresentationDraw d{};
            d.state = state;
            d.flags = 4;
            for (int k = 0; k < 3; ++k) d.v[k] = {X[t[k]], Y[t[k]], 1.0, U[t[k]], V[t[k]], r, g, b, 1.0f};
            out->push_back(d);
        }
    }
    std::vector<uint8_t> read(int x, int y, int w, int h) {
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
        EXPECT_EQ(psx_presentation_gpu_read_rgba(px.data(), px.size(), x, y, w, h), 1);
        return px;
    }
};

TEST_F(PresentationGpu, SnapshotsAreSharedUntilVramChangesAndReviveAfterRelease) {
    touch(0x1234);
    const uint64_t a = psx_presentation_gpu_snapshot();
    ASSERT_NE(a, 0u);
    EXPECT_EQ(psx_presentation_gpu_snapshot(), a);  // two references now
    std::vector<uint16_t> words(1024 * 512);
    ASSERT_EQ(psx_presentation_gpu_snapshot_read_vram(a, words.data()), 1);
    EXPECT_EQ(words[500 * 1024 + 1000], 0x1234);
    psx_presentation_gpu_release(a);
    EXPECT_EQ(psx_presentation_gpu_retain(a), 1);  // still live: one reference was left
    psx_presentation_gpu_release(a);
    psx_presentation_gpu_release(a);
    EXPECT_EQ(psx_presentation_gpu_retain(a), 0);  // free now
    EXPECT_EQ(psx_presentation_gpu_snapshot_read_vram(a, words.data()), 0);
    EXPECT_EQ(psx_presentation_gpu_snapshot(), a);  // no change since: the same record comes back
    touch(0x4321);
    const uint64_t b = psx_presentation_gpu_snapshot();
    EXPECT_GT(b, a);
    ASSERT_EQ(psx_presentation_gpu_snapshot_read_vram(b, words.data()), 1);
    EXPECT_EQ(words[500 * 1024 + 1000], 0x4321);
    // Id 0 and ids that match nothing live change nothing.
    EXPECT_EQ(psx_presentation_gpu_retain(0), 0);
    EXPECT_EQ(psx_presentation_gpu_retain(b + 100), 0);
    psx_presentation_gpu_release(0);
    psx_presentation_gpu_release(b + 100);
    EXPECT_EQ(psx_presentation_gpu_retain(b), 1);
    EXPECT_EQ(psx_presentation_gpu_snapshot_read_vram(b, nullptr), 0);
}

TEST_F(PresentationGpu, FullTablesRefuseAFurtherImage) {
    std::vector<uint64_t> ids;
    for (int i = 0; i < 16; ++i) {
        touch(static_cast<uint16_t>(i + 1));
        ids.push_back(psx_presentation_gpu_snapshot());
        ASSERT_NE(ids.back(), 0u) << i;
    }
    touch(0x7777);
    EXPECT_EQ(psx_presentation_gpu_snapshot(), 0u);
    std::vector<uint64_t> pool;
    for (int i = 0; i < 64; ++i) {
        touch(static_cast<uint16_t>(0x100 + i));
        pool.push_back(pgpu_snapshot_pool());
        ASSERT_NE(pool.back(), 0u) << i;
    }
    touch(0x7778);
    EXPECT_EQ(pgpu_snapshot_pool(), 0u);
    // One freed version record takes the next image; history ids are found too.
    psx_presentation_gpu_release(ids[3]);
    EXPECT_NE(psx_presentation_gpu_snapshot(), 0u);
    EXPECT_EQ(psx_presentation_gpu_retain(pool[63]), 1);
}

TEST_F(PresentationGpu, AsyncCapturesRunOnTheRenderThreadAndAFifthPendingIsRefused) {
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_render_thread_frame_boundary();
    struct Seen {
        std::atomic<int> calls{0}, on_render{0};
        std::atomic<bool> hold{true}, started{false};
        std::vector<uint64_t> ids;
    } seen;
    const auto done = [](void* user, uint64_t id) {
        Seen* s = static_cast<Seen*>(user);
        s->started = true;
        while (s->hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (rt_on_render_thread()) ++s->on_render;
        s->ids.push_back(id);
        ++s->calls;
    };
    ASSERT_EQ(psx_presentation_gpu_snapshot_async(done, &seen), 1);
    ASSERT_TRUE(Tamarind::test::wait_until([&] { return seen.started.load(); }));
    // The first is still running: three more fill the queue, a fifth is refused.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(psx_presentation_gpu_snapshot_async(done, &seen), 1) << i;
    EXPECT_EQ(psx_presentation_gpu_snapshot_async(done, &seen), 0);
    // The history queue counts on its own.
    EXPECT_EQ(psx_presentation_gpu_history_replace_async(0, done, &seen), 1);
    seen.hold = false;
    gl_renderer_render_thread_sync("test_drain");
    EXPECT_EQ(seen.calls.load(), 5);
    EXPECT_EQ(seen.on_render.load(), 5);
    ASSERT_EQ(seen.ids.size(), 5u);
    EXPECT_NE(seen.ids[0], 0u);
    EXPECT_EQ(seen.ids[1], seen.ids[0]);  // no VRAM change between them
    EXPECT_NE(seen.ids[4], 0u);
    gl_renderer_render_thread_frame_boundary();
    // Emptied again: a request is taken.
    EXPECT_EQ(psx_presentation_gpu_snapshot_async(done, &seen), 1);
    gl_renderer_render_thread_sync("test_drain");
    EXPECT_EQ(seen.calls.load(), 6);
    gl_renderer_render_thread_stop();
}

TEST_F(PresentationGpu, RenderDrawsFlatAndTexturedTrianglesFromASnapshot) {
    // A 16 x 16 texture of 15-bit words at (640, 0): red left half, blue right.
    std::vector<uint16_t> tex(16 * 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) tex[y * 16 + x] = x < 8 ? c15(31, 0, 0) : c15(0, 0, 31);
    }
    upload(640, 0, 16, 16, tex);
    const uint64_t version = psx_presentation_gpu_snapshot();
    ASSERT_NE(version, 0u);
    // An empty list gives a valid, cleared output.
    ASSERT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 1);
    const uint64_t v0 = psx_presentation_gpu_output_version();
    EXPECT_NE(v0, 0u);
    EXPECT_EQ(read(0, 0, 1, 1), (std::vector<uint8_t>{0, 0, 0, 0}));

    PsxPresentationDrawState states[2] = {flat_state(), flat_state()};
    states[1].flags = 1 | 2;  // textured, raw
    states[1].texture_version = version;
    states[1].texture_page = static_cast<uint16_t>(10 | (2 << 7));  // x 640, 15-bit
    states[1].u_max = states[1].v_max = 255;
    std::vector<PsxPresentationDraw> draws;
    quad(&draws, 0, 10, 10, 20, 20, 0.0f, 1.0f, 0.0f);
    quad(&draws, 1, 100, 50, 16, 16, 1, 1, 1);
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), static_cast<uint32_t>(draws.size()), states, 2), 1);
    EXPECT_GT(psx_presentation_gpu_output_version(), v0);
    const std::vector<uint8_t> green = read(15, 15, 1, 1);
    EXPECT_EQ(green[0], 0);
    EXPECT_EQ(green[1], 255);
    EXPECT_EQ(read(9, 9, 1, 1)[1], 0);  // outside the quad: cleared
    const std::vector<uint8_t> left = read(102, 55, 1, 1), right = read(112, 55, 1, 1);
    EXPECT_NEAR(left[0], 255, 8);
    EXPECT_NEAR(left[2], 0, 8);
    EXPECT_NEAR(right[0], 0, 8);
    EXPECT_NEAR(right[2], 255, 8);

    // A draw whose clip is empty is skipped, not refused.
    states[0].clip_x1 = 5;
    states[0].clip_x0 = 6;
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), static_cast<uint32_t>(draws.size()), states, 2), 1);
    EXPECT_EQ(read(15, 15, 1, 1)[1], 0);
    EXPECT_NEAR(read(102, 55, 1, 1)[0], 255, 8);

    // The read-back's bounds: a rectangle reaching column 1024 is fine, a
    // buffer too small is not.
    std::vector<uint8_t> px(16 * 4);
    EXPECT_EQ(psx_presentation_gpu_read_rgba(px.data(), px.size(), 1008, 0, 16, 1), 1);
    EXPECT_EQ(psx_presentation_gpu_read_rgba(px.data(), px.size() - 1, 1008, 0, 16, 1), 0);
    EXPECT_EQ(psx_presentation_gpu_read_rgba(px.data(), px.size(), 1009, 0, 16, 1), 0);
    EXPECT_EQ(psx_presentation_gpu_read_rgba(nullptr, px.size(), 0, 0, 16, 1), 0);
    // A width that would wrap x + w past the limit is refused, not read.
    EXPECT_EQ(psx_presentation_gpu_read_rgba(px.data(), SIZE_MAX, 10, 0, INT_MAX, 1), 0);

    // Written as a bare name into the diagnostics folder; a folder part is refused.
    psx_switch_set(PSX_SW_DEBUG_DIR, dir_.path().c_str());
    debug_switches_reload_for_test();
    EXPECT_EQ(psx_presentation_gpu_write_png("pgpu.png", 0, 0, 128, 80), 1);
    EXPECT_EQ(psx_presentation_gpu_write_png("sub/pgpu.png", 0, 0, 128, 80), 0);
    EXPECT_EQ(psx_presentation_gpu_write_png("pgpu.png", 1000, 0, 25, 80), 0);
    EXPECT_EQ(psx_presentation_gpu_write_png("pgpu.png", 10, 0, INT_MAX, 80), 0);
    EXPECT_EQ(psx_presentation_gpu_write_png("pgpu.png", 0, 10, 16, INT_MAX - 5), 0);
    psx_switch_set(PSX_SW_DEBUG_DIR, nullptr);
    debug_switches_reload_for_test();
    int w = 0, h = 0;
    const std::vector<uint8_t> png = checked_png((dir_ / "pgpu.png").string(), &w, &h);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(h, 80);
    ASSERT_EQ(png.size(), 128u * 80 * 3);
    EXPECT_NEAR(png[(55 * 128 + 102) * 3], 255, 8);  // row 55 of VRAM is row 55 of the file
    EXPECT_NEAR(png[(55 * 128 + 112) * 3 + 2], 255, 8);
}

TEST_F(PresentationGpu, SemiTransparentTexelsBlendAndOthersCover) {
    // Blue texels at (640, 0): the left half has the semi-transparency bit.
    std::vector<uint16_t> tex(16 * 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) tex[y * 16 + x] = static_cast<uint16_t>(c15(0, 0, 31) | (x < 8 ? 0x8000 : 0));
    }
    upload(640, 0, 16, 16, tex);
    PsxPresentationDrawState states[2] = {flat_state(), flat_state()};
    states[1].flags = 1 | 2;
    states[1].texture_version = psx_presentation_gpu_snapshot();
    ASSERT_NE(states[1].texture_version, 0u);
    states[1].texture_page = static_cast<uint16_t>(10 | (2 << 7));
    states[1].u_max = states[1].v_max = 255;
    states[1].semi = 1;  // additive
    std::vector<PsxPresentationDraw> draws;
    quad(&draws, 0, 0, 0, 32, 32, 0.5f, 0.0f, 0.0f);
    quad(&draws, 1, 0, 0, 16, 16, 1, 1, 1);
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), static_cast<uint32_t>(draws.size()), states, 2), 1);
    const std::vector<uint8_t> blended = read(3, 3, 1, 1), covered = read(12, 3, 1, 1), under = read(20, 20, 1, 1);
    EXPECT_NEAR(blended[0], 128, 8);  // the red below shows through the added blue
    EXPECT_NEAR(blended[2], 255, 8);
    EXPECT_NEAR(covered[0], 0, 8);    // opaque texels replace it
    EXPECT_NEAR(covered[2], 255, 8);
    EXPECT_NEAR(under[0], 128, 8);
    EXPECT_EQ(under[2], 0);
}

TEST_F(PresentationGpu, RenderRefusesBadRecordsWhole) {
    touch(1);
    const uint64_t version = psx_presentation_gpu_snapshot();
    ASSERT_NE(version, 0u);
    ASSERT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 1);
    const uint64_t before = psx_presentation_gpu_output_version();
    PsxPresentationDrawState textured = flat_state();
    textured.flags = 1;
    textured.texture_version = version;
    textured.texture_page = 2 << 7;
    struct Case {
        const char* what;
        std::function<void(PsxPresentationDrawState*, PsxPresentationDraw*)> change;
        bool ok;
    };
    const Case cases[] = {
        {"valid", [](auto*, auto*) {}, true},
        {"depth bits 3", [](auto* s, auto*) { s->texture_page = 3 << 7; }, false},
        {"clip x1 1024", [](auto* s, auto*) { s->clip_x1 = 1024; }, false},
        {"clip y1 512", [](auto* s, auto*) { s->clip_y1 = 512; }, false},
        {"u max 256", [](auto* s, auto*) { s->u_max = 256; }, false},
        {"filter 4", [](auto* s, auto*) { s->filter = 4; }, false},
        {"semi -2", [](auto* s, auto*) { s->semi = -2; }, false},
        {"semi 3", [](auto* s, auto*) { s->semi = 3; }, true},
        {"flags 32", [](auto* s, auto*) { s->flags = 32; }, false},
        {"palette x 1024", [](auto* s, auto*) { s->palette_x = 1024; }, false},
        {"window bits", [](auto* s, auto*) { s->texture_window = 0x100000; }, false},
        {"x 10,000,000", [](auto*, auto* d) { d->v[0].x = 1e7; }, true},
        {"x 10,000,001", [](auto*, auto* d) { d->v[0].x = 10000001; }, false},
        {"y nan", [](auto*, auto* d) { d->v[1].y = std::nan(""); }, false},
        {"inverse w -0", [](auto*, auto* d) { d->v[0].inv_w = -0.0; }, true},
        {"inverse w -0.000001", [](auto*, auto* d) { d->v[0].inv_w = -0.000001; }, false},
        {"u infinite", [](auto*, auto* d) { d->v[2].u = INFINITY; }, false},
        {"state index", [](auto*, auto* d) { d->state = 1; }, false},
    };
    for (const Case& c : cases) {
        PsxPresentationDrawState s = textured;
        std::vector<PsxPresentationDraw> draws;
        quad(&draws, 0, 0, 0, 8, 8, 1, 1, 1);
        c.change(&s, &draws[0]);
        EXPECT_EQ(psx_presentation_gpu_render(draws.data(), 2, &s, 1), c.ok ? 1 : 0) << c.what;
    }
    const uint64_t after_cases = psx_presentation_gpu_output_version();
    EXPECT_GT(after_cases, before);
    // A released texture version fails the whole call; so do oversized lists.
    std::vector<PsxPresentationDraw> draws;
    quad(&draws, 0, 0, 0, 8, 8, 1, 1, 1);
    psx_presentation_gpu_release(version);
    EXPECT_EQ(psx_presentation_gpu_render(draws.data(), 2, &textured, 1), 0);
    PsxPresentationDrawState flat = flat_state();
    std::vector<PsxPresentationDraw> many(262145, draws[0]);
    EXPECT_EQ(psx_presentation_gpu_render(many.data(), 262145, &flat, 1), 0);
    EXPECT_EQ(psx_presentation_gpu_render(many.data(), 262144, &flat, 1), 1);
    std::vector<PsxPresentationDrawState> states(65537, flat);
    EXPECT_EQ(psx_presentation_gpu_render(nullptr, 0, states.data(), 65537), 0);
    EXPECT_EQ(psx_presentation_gpu_render(draws.data(), 2, nullptr, 1), 0);
}

TEST_F(PresentationGpu, ScaleChangeReallocatesTheOutput) {
    ASSERT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 1);
    const uint64_t v1 = psx_presentation_gpu_output_version();
    ASSERT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 1);
    EXPECT_EQ(psx_presentation_gpu_output_version(), v1 + 1);  // completion only
    gl_backend_get()->set_scale(2);
    gl_renderer_shutdown();
    ASSERT_EQ(gl_renderer_init_context(window_), 1);
    gr_set_backend(1);
    ASSERT_EQ(gl::present_core().out_scale, 2);
    EXPECT_EQ(psx_presentation_gpu_output_version(), 0u);  // the teardown left no output
    std::vector<PsxPresentationDraw> draws;
    quad(&draws, 0, 4, 4, 8, 8, 1, 0, 0);
    const PsxPresentationDrawState state = flat_state();
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), 2, &state, 1), 1);
    const uint64_t v2 = psx_presentation_gpu_output_version();
    ASSERT_EQ(psx_presentation_gpu_render(draws.data(), 2, &state, 1), 1);
    EXPECT_EQ(psx_presentation_gpu_output_version(), v2 + 1);
    // Read back in VRAM pixels from the 2x output.
    const std::vector<uint8_t> px = read(3, 4, 2, 1);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[4], 255);
}

// An empty frame in the output: its version, 0 when it was not rendered.
uint64_t render_empty_frame() {
    PsxPresentationDrawState s{};
    s.semi = -1;
    s.clip_x1 = 1023;
    s.clip_y1 = 511;
    return psx_presentation_gpu_render(nullptr, 0, &s, 1) ? psx_presentation_gpu_output_version() : 0;
}

// A provider that draws a green picture at (512, 256) of the output.
struct ProviderLog {
    int calls = 0, same = -1;
    bool move = true;
};
int green_provider(void* user, int, int, int w, int h, int same, GpuDisplayInfo* info) {
    ProviderLog* log = static_cast<ProviderLog*>(user);
    ++log->calls;
    log->same = same;
    PsxPresentationDrawState s{};
    s.semi = -1;
    s.clip_x1 = 1023;
    s.clip_y1 = 511;
    PsxPresentationDraw d[2]{};
    const double X[4] = {512, 512.0 + w, 512, 512.0 + w}, Y[4] = {256, 256, 256.0 + h, 256.0 + h};
    const int tri[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 3; ++k) d[t].v[k] = {X[tri[t][k]], Y[tri[t][k]], 1, 0, 0, 0, 1, 0, 1};
    }
    if (!psx_presentation_gpu_render(d, 2, &s, 1)) return 0;
    if (log->move) {
        info->display_x = 512;
        info->display_y = 256;
    }
    return 1;
}

TEST_F(PresentationGpu, ProviderFrameIsShownAsKindSixAndNeverSkipped) {
    fill(0, 0, 320, 240, 255, 0, 0);
    gl_renderer_invalidate_present();
    for (int i = 0; i < 8; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);  // use up the forced presents
    ProviderLog log;
    psx_presentation_gpu_set_provider(green_provider, &log);
    gl_renderer_present_probe_reset();
    const uint64_t first = gl_renderer_pres_total();
    for (int i = 0; i < 3; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 0u);
    EXPECT_EQ(log.calls, 3);
    EXPECT_EQ(log.same, 1);
    ASSERT_EQ(log_.w, 1280);
    EXPECT_TRUE(is(640, 360, 0, 255, 0));
    EXPECT_TRUE(is(159, 360, 0, 0, 0));
    EXPECT_TRUE(is(160, 360, 0, 255, 0));
    uint8_t raw[36];
    ASSERT_EQ(gl_renderer_pres_get(first + 2, raw), 1);
    EXPECT_EQ(raw[8], 6);
    // An answer outside VRAM is ignored: the display area shows.
    log.move = false;
    psx_presentation_gpu_set_provider(green_provider, &log);
    gl_renderer_present_vram(700, 300, 320, 240, 0, 0);  // rectangle ends past row 512: refused
    EXPECT_EQ(log.calls, 4);
    ASSERT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, raw), 1);
    EXPECT_EQ(raw[8], 0);
    // Without a provider the ordinary picture comes back, and is shown
    // (the last kind was 6, so the frame is not skipped).
    psx_presentation_gpu_set_provider(nullptr, nullptr);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 1u);
    EXPECT_TRUE(is(640, 360, 255, 0, 0));
}

TEST_F(PresentationGpu, NativeSurfaceKeepsUnchangedFramesFromBeingSkipped) {
    fill(0, 0, 320, 240, 255, 0, 0);
    gl_renderer_invalidate_present();
    for (int i = 0; i < 9; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_present_probe_reset();
    gl_renderer_native_surface_set(1, 2.0, 1.5, 100.0);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 0u);
    gl_renderer_native_surface_set(0, 0, 0, 0);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 1u);
}

TEST_F(PresentationGpu, SwapsOnTheRenderThreadAreTimed) {
    fill(0, 0, 320, 240, 255, 0, 0);
    gl_renderer_invalidate_present();
    const uint64_t t0 = gl_renderer_render_thread_swap_ns();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(gl_renderer_render_thread_swap_ns(), t0);  // this thread's swaps are not counted
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_render_thread_frame_boundary();
    for (int i = 0; i < 3; ++i) {
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        gl_renderer_render_thread_sync("test_frame");
        gl_renderer_render_thread_frame_boundary();
    }
    gl_renderer_render_thread_sync("test_frame");
    EXPECT_GT(gl_renderer_render_thread_swap_ns(), t0);
    gl_renderer_render_thread_stop();
}

class PresentationTick : public GlPresentThread {
protected:
    void SetUp() override {
        GlPresentThread::SetUp();
        if (!window_) return;
        ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
        gl_renderer_render_thread_frame_boundary();
        gl_renderer_render_thread_sync("test_tick");  // this thread owns the context: the tick is driven by hand
        ASSERT_EQ(psx_presentation_gpu_render(nullptr, 0, nullptr, 0), 1);
    }
    static uint64_t prepare(void*, double phase, uint64_t, uint64_t) {
        s_phase = phase;
        ++s_prepares;
        return render_empty_frame();
    }
    // Arms a frame starting now and lasting 2 s at a 500 ms display period:
    // slots wide enough for a software GL on a loaded machine.
    bool arm(int W, int H) {
        const uint64_t now = rt_now_ns();
        const uint64_t timing[4] = {now, now + 2000000000, 500000000, gl::present_display_rate_epoch()};
        return gl::pgpu_arm_display(timing, 0, 0, 320, 240, 0, 0, W, H);
    }
    static inline double s_phase = 0;
    static inline int s_prepares = 0;
};

TEST_F(PresentationTick, PreparesShowsAndSwapsTheExtraFrame) {
    psx_presentation_gpu_set_display_rate(prepare);
    EXPECT_EQ(presentation_display_tick(nullptr, rt_now_ns()), 0u);  // nothing armed
    int W = 0, H = 0;
    SDL_GetWindowSizeInPixels(window_, &W, &H);
    // Real time runs under the schedule: a slow machine may miss a slot, so a few tries.
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        const uint64_t before = psx_presentation_display_rate_submitted();
        s_prepares = 0;
        ASSERT_TRUE(arm(W, H));
        const uint64_t slot = presentation_display_tick(nullptr, rt_now_ns());
        if (slot == 0) continue;
        EXPECT_EQ(s_prepares, 1);
        EXPECT_DOUBLE_EQ(s_phase, 0.625);
        uint64_t next = slot;
        for (int i = 0; i < 200 && next != 0 && psx_presentation_display_rate_submitted() == before; ++i) {
            while (rt_now_ns() < next) std::this_thread::yield();
            next = presentation_display_tick(nullptr, rt_now_ns());
        }
        shown = psx_presentation_display_rate_submitted() == before + 1;
        // Granted the next slot: asked to prepare at once, for a later phase.
        if (shown) {
            EXPECT_NE(next, 0u);
            presentation_display_tick(nullptr, rt_now_ns());
            EXPECT_EQ(s_prepares, 2);
            EXPECT_DOUBLE_EQ(s_phase, 0.75);
        }
    }
    EXPECT_TRUE(shown);
    char json[512];
    gl_renderer_present_thread_json(json, sizeof json);
    EXPECT_NE(std::string(json).find("\"display_rate_submitted\":"), std::string::npos);
}

TEST_F(PresentationTick, AResizeSinceArmingDropsTheSchedule) {
    psx_presentation_gpu_set_display_rate(prepare);
    int W = 0, H = 0;
    SDL_GetWindowSizeInPixels(window_, &W, &H);
    ASSERT_TRUE(arm(W + 10, H));
    uint64_t next = presentation_display_tick(nullptr, rt_now_ns());
    ASSERT_NE(next, 0u);
    while (rt_now_ns() < next) std::this_thread::yield();
    EXPECT_EQ(presentation_display_tick(nullptr, rt_now_ns()), 0u);
    EXPECT_EQ(presentation_display_tick(nullptr, rt_now_ns()), 0u);  // dropped for good
    // Setting the callback again drops an armed schedule too.
    ASSERT_TRUE(arm(W, H));
    psx_presentation_gpu_set_display_rate(prepare);
    EXPECT_EQ(presentation_display_tick(nullptr, rt_now_ns()), 0u);
}

// End to end on the render thread: a provider frame arms the display rate,
// and the render thread's idle tick prepares and swaps the extra frames.
TEST_F(GlPresentThread, ProviderFramesArmExtraFramesThatTheIdleTickSwaps) {
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_render_thread_frame_boundary();
    static std::atomic<int> prepares{0};
    prepares = 0;
    ProviderLog log;
    psx_presentation_gpu_set_provider(green_provider, &log);
    psx_presentation_gpu_set_display_rate([](void*, double, uint64_t, uint64_t) -> uint64_t {
        ++prepares;
        return render_empty_frame();
    });
    const uint64_t before = psx_presentation_display_rate_submitted();
    // Wide slots (400 ms, each with a 100 ms window) so that a software GL
    // under the sanitizers on a loaded machine meets one; a few frames in
    // case it still misses.
    for (int i = 0; i < 5 && psx_presentation_display_rate_submitted() == before; ++i) {
        const uint64_t now = rt_now_ns();
        gl_renderer_set_display_rate_timing(now, now + 1600000000, 400000000);
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        gl_renderer_render_thread_frame_boundary();
        Tamarind::test::wait_until([&] { return psx_presentation_display_rate_submitted() > before; }, 1.8);
    }
    EXPECT_GT(psx_presentation_display_rate_submitted(), before);
    EXPECT_GE(prepares.load(), 1);
    EXPECT_GE(log.calls, 1);
    char json[512];
    gl_renderer_present_thread_json(json, sizeof json);
    EXPECT_EQ(std::string(json).find("\"display_rate_armed\":0,"), std::string::npos) << json;
    gl_renderer_render_thread_sync("test_end");
    psx_presentation_gpu_set_display_rate(nullptr);
    psx_presentation_gpu_set_provider(nullptr, nullptr);
}

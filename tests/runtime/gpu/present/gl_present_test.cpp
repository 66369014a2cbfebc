// The OpenGL presenter on a real window: the display box, skipping of
// unchanged frames and the forced presents after an invalidation, short CPU
// images, hold-last, the slow-swap vsync fallback, screenshots and bursts,
// the present thread's slots (checked on a screenshot of the window),
// and the post-effect chains. The window is read back through the capture
// hook, which sees the composed back buffer just before the swap.
#include <gtest/gtest.h>

#include "runtime/gpu/present/gl_present_test_support.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"

namespace {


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
    // A native 4:3 display area is framed as the software presenter frames
    // it: 224 and 232 lines keep the proportion of a 240-line screen.
    b = gl::native_lines_box(box, 224);
    EXPECT_EQ(b.h, 672);
    EXPECT_EQ(b.y, 24);
    b = gl::native_lines_box(gl::Box{0, 0, 1068, 801}, 232);
    EXPECT_EQ(b.h, 774);
    EXPECT_EQ(b.y, 13);
    EXPECT_EQ(gl::native_lines_box(box, 240).h, 720);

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
    // No preset now, and the status still tells of the last load.
    ASSERT_GT(gl_renderer_post_shader_debug(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf).substr(0, 49), "\"path\":\"\",\"status\":\"not loaded: cannot open 'dir/");
    pfx_set_status("");
    pfx_live_uniforms_clear();
}

// A preset path may hold any bytes; one that is no part of a UTF-8 letter is
// escaped so the view stays JSON, and letters pass whole.
TEST(GlPresentSettings, PostShaderDebugViewEscapesBytesThatAreNoLetter) {
    pfx_live_uniforms_clear();
    gl_renderer_set_post_shader("d\xff\xc3\xa9.pfx");
    char buf[512];
    ASSERT_GT(gl_renderer_post_shader_debug(buf, sizeof buf), 0);
    EXPECT_EQ(std::string(buf).substr(0, 23), "\"path\":\"d\\u00ff\xc3\xa9.pfx\",");
    gl_renderer_set_post_shader(nullptr);
    pfx_set_status("");
    pfx_live_uniforms_clear();
}

// A strength that is no number is taken as 0, not handed to the shader.
TEST(GlPresentSettings, AScanlineStrengthThatIsNoNumberIsZero) {
    gl_renderer_set_scanlines(1, 0.7f);
    EXPECT_EQ(gl_renderer_set_scanlines(1, std::nanf("")), 1);
    float strength = -1.0f;
    gl_renderer_get_scanlines(&strength);
    EXPECT_EQ(strength, 0.0f);
    gl_renderer_set_scanlines(0, 0.5f);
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
    // The debug server's render-thread record counts the same presents.
    const nlohmann::json rt = Tamarind::test::run_debug_command(R"({"cmd":"render_thread"})");
    ASSERT_EQ(rt.value("active", 0), 1) << rt.dump();
    EXPECT_EQ(rt["presents"].get<uint64_t>(), written) << rt.dump();
    EXPECT_EQ(rt["presents_stale"].get<uint64_t>(), dropped) << rt.dump();
    ASSERT_EQ(log_.w, 1280);
    EXPECT_TRUE(is(159, 360, 0, 0, 0));
    EXPECT_TRUE(is(160, 360, 255, 0, 0));
    gl_renderer_render_thread_stop();
}

// Whether the driver's vsync paces the frames is the host's answer on the
// emulation thread: a recorded present keeps the answer of its recording, so
// an unchanged frame recorded under vsync is swapped even when the answer
// has changed by the time the render thread replays it, and the other way.
TEST_F(GlPresent, AReplayedPresentKeepsTheCadenceAnswerOfItsRecording) {
    fill(0, 0, 320, 240, 255, 0, 0);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_invalidate_present();
    const auto frame = [] {
        gl_renderer_render_thread_sync("test_frame");
        gl_renderer_render_thread_frame_boundary();
    };
    for (int i = 0; i < 9; ++i) {  // past the forced presents of the invalidation
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        frame();
    }
    uint64_t skip = 0, swaps = 0;
    gl_renderer_present_probe_take(&skip, &swaps, nullptr, nullptr);
    for (const bool recorded_under_vsync : {true, false}) {
        SCOPED_TRACE(recorded_under_vsync ? "recorded under vsync" : "recorded without");
        uint64_t written0 = 0, written = 0;
        gl_renderer_present_record_counts(&written0, nullptr);
        gl_renderer_render_thread_frame_boundary();  // the counts held the render thread
        log_.vsync_cadence = recorded_under_vsync;
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        log_.vsync_cadence = !recorded_under_vsync;  // the host's answer before the replay
        frame();
        gl_renderer_present_probe_take(&skip, &swaps, nullptr, nullptr);
        gl_renderer_present_record_counts(&written, nullptr);
        EXPECT_EQ(written - written0, 1u) << "the present was recorded";
        EXPECT_EQ(swaps, recorded_under_vsync ? 1u : 0u);
        EXPECT_EQ(skip, recorded_under_vsync ? 0u : 1u);
    }
    log_.vsync_cadence = false;
    gl_renderer_render_thread_stop();
}

// The backdrop debug gate's per-frame counts roll over once per presented
// frame, also when the present is recorded for the render thread.
TEST_F(GlPresent, RecordedPresentsRollTheBackdropGateCountsOver) {
    fill(0, 0, 320, 240, 255, 0, 0);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_render_thread_sync("test_frame");
    gl_renderer_render_thread_frame_boundary();
    gpu_ws_set_backdrop_debug_gate(7, 0, 0, 0);  // every primitive matches
    for (int i = 0; i < 5; ++i) psx_ws_prim_in_backdrop();
    g_dbg_match_n = 0;
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(g_dbg_match_n, 5u);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(g_dbg_match_n, 0u) << "nothing matched in the frame after";
    gpu_ws_set_backdrop_debug_gate(0, 0, 0, 0);
    gl_renderer_render_thread_sync("test_frame");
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

// A video capture records the picture without the OSD, also when the
// render thread draws it.
TEST_F(GlPresent, CaptureLeavesTheOsdOutOnBothThreads) {
    fill(0, 0, 320, 240, 255, 0, 0);
    log_.osd.assign(40 * 10, 0xFFFFFFFFu);
    log_.capturing = true;
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    ASSERT_EQ(log_.w, 1280);
    EXPECT_TRUE(is(8, 8, 0, 0, 0)) << "emulation thread";
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_render_thread_frame_boundary();  // nothing held
    uint64_t written0 = 0, written = 0;
    gl_renderer_present_record_counts(&written0, nullptr);
    gl_renderer_render_thread_frame_boundary();
    const int readbacks = log_.readbacks;
    gl_renderer_present_vram(0, 0, 320, 239, 0, 0);
    gl_renderer_render_thread_sync("test_frame");
    gl_renderer_present_record_counts(&written, nullptr);
    EXPECT_EQ(written, written0 + 1) << "replayed from its record";
    EXPECT_GT(log_.readbacks, readbacks);
    EXPECT_TRUE(is(8, 8, 0, 0, 0)) << "render thread";
    EXPECT_TRUE(is(170, 18, 255, 0, 0));
    gl_renderer_render_thread_frame_boundary();
    gl_renderer_render_thread_stop();
    log_.capturing = false;
}

// The HUD painter draws over every present, also one the render thread
// replays; a video capture keeps the HUD and leaves the OSD out.
TEST_F(GlPresent, HudIsPaintedOnTheThreadThatPresents) {
    struct Case {
        bool render_thread, capturing;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "render thread " << c.render_thread << ", capturing " << c.capturing);
        fill(0, 0, 320, 240, 255, 0, 0);
        log_.osd.assign(40 * 10, 0xFFFFFFFFu);
        log_.capturing = c.capturing;
        log_.hud = true;
        gl_renderer_invalidate_present();
        if (c.render_thread) {
            ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
            gl_renderer_render_thread_frame_boundary();
            gl_renderer_render_thread_frame_boundary();
        }
        const int draws = log_.hud_draws, overlays = log_.overlay_draws;
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        if (c.render_thread) gl_renderer_render_thread_sync("test_frame");
        EXPECT_EQ(log_.hud_draws, draws + 1);
        // The menu provider draws only on the thread that feeds it its events.
        EXPECT_EQ(log_.overlay_draws, overlays + (c.render_thread || c.capturing ? 0 : 1));
        ASSERT_EQ(log_.w, 1280);
        EXPECT_TRUE(is(log_.w - 15, log_.h - 15, 0, 255, 0)) << "HUD";
        if (c.capturing) {
            EXPECT_TRUE(is(8, 8, 0, 0, 0)) << "OSD left out";
        } else {
            EXPECT_TRUE(is(8, 8, 255, 255, 255)) << "OSD";
        }
        EXPECT_TRUE(is(170, 18, 255, 0, 0));
        if (c.render_thread) {
            gl_renderer_render_thread_frame_boundary();
            gl_renderer_render_thread_stop();
        }
    }
    log_.hud = false;
    log_.capturing = false;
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

// An image of no columns or no lines is still a present: the window turns
// black and is swapped. A negative size, or no pixels for a real size, is
// refused and leaves the window as it was.
TEST_F(GlPresent, CpuImageWithoutColumnsOrLinesIsPresentedBlack) {
    std::vector<uint32_t> image(320 * 240, 0xFF00FF00u);  // green
    struct Case {
        const uint32_t* pixels;
        int w, h;
        bool presented;
    } cases[] = {{image.data(), 0, 240, true}, {image.data(), 320, 0, true}, {nullptr, 0, 0, true},
                 {image.data(), -1, 240, false}, {nullptr, 320, 240, false}};
    for (const Case& c : cases) {
        gl_renderer_present(image.data(), 320, 240, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        ASSERT_TRUE(is(640, 360, 0, 255, 0)) << c.w << "x" << c.h;
        uint64_t swaps = 0;
        gl_renderer_present_probe_take(nullptr, &swaps, nullptr, nullptr);
        const int before = log_.readbacks;
        gl_renderer_present(c.pixels, c.w, c.h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        gl_renderer_present_probe_take(nullptr, &swaps, nullptr, nullptr);
        EXPECT_EQ(swaps, c.presented ? 1u : 0u) << c.w << "x" << c.h;
        if (c.presented) {
            EXPECT_GT(log_.readbacks, before) << c.w << "x" << c.h;
            EXPECT_TRUE(is(640, 360, 0, 0, 0)) << c.w << "x" << c.h;
        } else {
            EXPECT_EQ(log_.readbacks, before) << c.w << "x" << c.h;
        }
    }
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

// The menu overlay covers the whole window with its own colours: a pixel the
// image leaves part see-through is still written as it stands, not mixed with
// the game behind it.
TEST_F(GlPresent, TheMenuOverlayCoversThePictureOpaquely) {
    fill(0, 0, 320, 240, 255, 0, 0);
    gl_renderer_invalidate_present();
    log_.menu.assign(64 * 48, 0x800000FFu);  // blue, alpha one half
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    log_.menu.clear();
    ASSERT_EQ(log_.w, 1280);
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{640, 360}, std::pair{1275, 715}})
        EXPECT_TRUE(is(x, y, 0, 0, 255)) << x << "," << y;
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

// A native surface that a mod arms is the swap's: from then on no unchanged
// frame is skipped (each is the headset's), on the VRAM and the wide paths,
// the rectangle the native copy takes is the presented box, and the bridge
// refuses an eye session while it is armed.
TEST_F(GlPresent, AnArmedNativeSurfaceKeepsEveryFramePresented) {
    PsxOpenxrStats compiled{};
    compiled.compiled = 1;  // a build with OpenXR support
    psx_openxr_set_stats_for_test(&compiled);
    fill(0, 0, 320, 240, 255, 0, 0);
    ASSERT_TRUE(wide_target(426, 53));
    gl_renderer_invalidate_present();
    for (int i = 0; i < 8; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_present_probe_reset();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 1u) << "unarmed, an unchanged frame is skipped";

    ASSERT_EQ(psx_mod_openxr_native_surface(2.0, 1.0, 100.0), 1);
    EXPECT_EQ(psx_mod_openxr_begin(512, 240, 100.0), 0) << "the native surface holds the headset";
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 0u);
    PsxOpenxrNativeSurface native{};
    psx_openxr_native_surface_settings(&native);
    EXPECT_EQ(native.enabled, 1u);
    EXPECT_DOUBLE_EQ(native.distance, 2.0);
    int box[4];
    gl_renderer_last_present_box(box);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(native.rect[i], box[i]) << i;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1);
    EXPECT_EQ(skipped(), 0u) << "the wide path too";

    ASSERT_EQ(psx_mod_openxr_native_surface(0, 0, 0), 1);  // off again
    gl_renderer_present_wide_fbo(0, 0, 240, 0);
    EXPECT_EQ(skipped(), 1u);
    gr_wide_configure(0, 0);
    psx_openxr_reset_for_test();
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
    const int started = gl_renderer_render_thread_start(2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(gl_renderer_present_thread_active(), 0);
    EXPECT_NE(err.find("tamarind: present thread: start failed; swaps stay on the render thread\n"), std::string::npos)
        << err;
    EXPECT_EQ(err.find("tamarind: present thread on"), std::string::npos) << err;
    gl_renderer_render_thread_stop();
    EXPECT_EQ(pt_stop(), 1);
    // With the thread free again it starts, and says so on standard error
    // with the renderer's other lines.
    testing::internal::CaptureStderr();
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    const std::string on = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gl_renderer_present_thread_active(), 1);
    EXPECT_NE(on.find("tamarind: present thread on (3 slots)\n"), std::string::npos) << on;
}

TEST_F(GlPresentThread, ResizedWindowGetsSlotsOfItsNewSize) {
    fill(0, 0, 320, 240, 255, 0, 0);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_invalidate_present();
    present_frames(2);
    ASSERT_EQ(log_.w, 1280);
    resize_window(640, 480);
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

// Binding the window for drawing after a resize makes the current slot again
// at the new size; the framebuffer bound for reading stays the one the
// caller bound (a blit from it to the window would otherwise read the slot).
TEST_F(GlPresentThread, ASlotMadeAgainLeavesTheReadFramebufferAlone) {
    fill(0, 0, 320, 240, 255, 0, 0);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_invalidate_present();
    present_frames(2);
    resize_window(640, 480);
    gl_renderer_render_thread_sync("test_bindings");
    const auto& g = Tamarind::gl::present_gl;
    GLuint source = 0;
    g.glGenFramebuffers(1, &source);
    g.glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    g.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    GLint read = 0, draw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    EXPECT_EQ(static_cast<GLuint>(read), source);
    EXPECT_NE(draw, 0) << "framebuffer 0 names the current slot";
    EXPECT_NE(static_cast<GLuint>(draw), source);
    g.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    g.glDeleteFramebuffers(1, &source);
    gl_renderer_render_thread_frame_boundary();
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

// A step marks every cell for the next present and no more: the held picture
// stays, and once that present has shown the new scale an unchanged picture
// is skipped again.
TEST_F(GlScaleChange, AStepMarksEveryCellAndKeepsTheHeldPicture) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    gl_renderer_invalidate_present();
    for (int i = 0; i < 9; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_present_probe_reset();
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    EXPECT_EQ(gl_renderer_present_rect_dirty(0, 0, 320, 240), 1);
    EXPECT_EQ(gl_renderer_present_rect_dirty(900, 400, 100, 100), 1);
    EXPECT_EQ(gl_renderer_present_hold_last(), 1);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 0u);
    EXPECT_EQ(gl_renderer_present_rect_dirty(0, 0, 320, 240), 0);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(skipped(), 1u);
}

// A step up whose larger surface cannot be made is refused, says so on
// standard output and leaves the live scale and its surface as they were.
// The batches a step drains are counted under the step's own flush sites.
TEST_F(GlScaleChange, AStepDrainsItsBatchesUnderItsOwnSites) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    // One batch is open at a time: a flat triangle, then a textured one.
    struct Case {
        int flat, site, scale;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {1, 10516, 2, {0x20FF0000u, xy(0, 0), xy(10, 0), xy(0, 10)}},
        {0, 10517, 4, {0x24808080u, xy(20, 0), 0u, xy(30, 0), 0x01000000u | (8u << 8), xy(20, 10), 8u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        const uint64_t before = batch_site_count(c.flat, c.site);
        send(c.words);
        ASSERT_EQ(gl_renderer_step_internal_scale_now(c.scale), 1);
        EXPECT_EQ(batch_site_count(c.flat, c.site), before + 1);
    }
}

TEST_F(GlScaleChange, AStepUpWhoseSurfaceCannotBeMadeIsRefusedAndSaysSo) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    GlScaleInfo info{};
    gl_renderer_scale_info(&info);
    ASSERT_EQ(info.surface_w, 2048) << "the 2x surface took the 4x one's place";
    uint64_t refused = 0;
    gl_renderer_dynres_counts(&refused, nullptr, nullptr);
    gl_renderer_test_fail_surface_realloc(1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int stepped = gl_renderer_step_internal_scale_now(4);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    gl_renderer_test_fail_surface_realloc(0);
    EXPECT_EQ(stepped, 0);
    EXPECT_NE(out.find("tamarind: dynamic resolution 2x -> 4x refused (the surface could not be allocated)\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(err.find("dynamic resolution"), std::string::npos) << err;
    uint64_t after = 0;
    gl_renderer_dynres_counts(&after, nullptr, nullptr);
    EXPECT_EQ(after, refused + 1);
    gl_renderer_scale_info(&info);
    EXPECT_EQ(info.live, 2);
    EXPECT_EQ(info.surface_w, 2048);
}

// The statistics record carries the waiting scale, the refusals and the
// rectangles the last change kept.
TEST_F(GlScaleChange, StatisticsCarryPendingRefusedAndKeptRectangles) {
    GlDynresStats st{};
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    gl_renderer_dynres_stats(&st);
    const uint64_t refused = st.refused;
    area(512, 256, 700, 400);  // off the display area: a second rectangle
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.rects, 2);
    EXPECT_EQ(st.pending, 0);
    ASSERT_EQ(gl_renderer_request_internal_scale(3), 1);
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.pending, 3);
    gl_renderer_test_fail_surface_realloc(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gl_renderer_step_internal_scale_now(4), 0);
    testing::internal::GetCapturedStdout();
    gl_renderer_test_fail_surface_realloc(0);
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.refused, refused + 1);
    EXPECT_EQ(st.pending, 0) << "the step form clears the waiting scale";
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

// Every entry of the list is a step, one that holds no number a step to
// scale 0 (which the renderer takes as its smallest, 1).
TEST_F(GlScaleChange, DebugCheckStepsEveryEntryOfTheList) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    area(0, 0, 319, 239);
    const nlohmann::json r = Tamarind::test::run_debug_command(R"({"cmd":"dynres_check","seq":"4,x,2"})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    ASSERT_EQ(r["steps"].size(), 3u) << r.dump();
    EXPECT_EQ(r["steps"][1]["to"], 0);
    EXPECT_EQ(r["steps"][1]["level"], 1);
    EXPECT_EQ(r["steps"][2]["to"], 2);
    EXPECT_EQ(r["mismatches"], 0);
    EXPECT_EQ(r["restored"], 4);
}

// A step past an int's range is the largest step, not its low bits
// (4294967298 would be 2).
TEST_F(GlScaleChange, DebugCheckStepPastAnIntIsTheLargest) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    area(0, 0, 319, 239);
    const nlohmann::json r =
        Tamarind::test::run_debug_command(R"({"cmd":"dynres_check","seq":"2,4294967298,-4294967295"})");
    ASSERT_EQ(r["ok"], true) << r.dump();
    ASSERT_EQ(r["steps"].size(), 3u) << r.dump();
    EXPECT_EQ(r["steps"][1]["level"], 4) << r.dump();
    EXPECT_EQ(r["steps"][2]["level"], 1) << r.dump();
}

TEST_F(GlScaleChange, ScaleInfoFollowsTheLiveAndAllocatedScales) {
    GlScaleInfo info{};
    gl_renderer_scale_info(&info);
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
    gl_renderer_scale_info(&info);
    EXPECT_EQ(info.output, 2);
    EXPECT_EQ(info.live, 2);
    EXPECT_EQ(info.surface_w, 2048);  // the smaller surface was allocated
    EXPECT_EQ(info.dyn_alloc, 4);
    gl_renderer_shutdown();
    gl_renderer_scale_info(&info);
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

// A step the render thread makes after a replayed present, with no record of
// its own, keeps the display area the last record carried: switching dynamic
// resolution off at 2x returns to 4x there with the display and the drawing
// area beside it both kept at full detail.
TEST_F(GlScaleChange, AStepAfterAReplayedPresentKeepsTheLastRecordsDisplayArea) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    area(512, 256, 700, 400);  // off the display area: a second rectangle
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    gl_renderer_render_thread_sync("test_frame");
    ASSERT_EQ(rects(), 2);
    EXPECT_EQ(gl_renderer_set_dynamic_resolution(0), 4);  // 4x waits for the next present
    gl_renderer_render_thread_frame_boundary();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);  // replayed on the render thread
    gl_renderer_render_thread_sync("test_frame");
    GlDynresStats st{};
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.level, 4);
    EXPECT_EQ(st.last_from, 2);
    EXPECT_EQ(rects(), 2);
    gl_renderer_render_thread_stop();
}

// A step asked for during a render pass waits: it is counted deferred, left
// pending, and made after the next present once the pass is over.
TEST_F(GlScaleChange, AStepDuringARenderPassWaitsForTheNextPresent) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    GlDynresStats st{};
    gl_renderer_dynres_stats(&st);
    const uint64_t deferred = st.deferred, steps = st.steps;
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 64, 64, 0), 1);
    EXPECT_EQ(gl_renderer_step_internal_scale_now(2), 0);
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.deferred, deferred + 1);
    EXPECT_EQ(st.steps, steps);
    EXPECT_EQ(st.level, 4);
    EXPECT_EQ(st.pending, 2);
    ASSERT_EQ(gl_renderer_stereo_end(0, 0), 1);
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_dynres_stats(&st);
    EXPECT_EQ(st.level, 2);
    EXPECT_EQ(st.steps, steps + 1);
    EXPECT_EQ(st.deferred, deferred + 1);
    EXPECT_EQ(st.pending, 0);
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

// A wide surface kept in its larger allocation after a step down holds its
// picture at the new scale: a feedback copy from it reads the copied rows,
// not rows further down at the allocation's scale.
TEST_F(GlScaleChange, AFeedbackCopyFromASurfaceKeptInALargerAllocationReadsItsPicture) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    gr_wide_clear(0, 0, 25, c15(31, 16, 0));    // orange rows 0..24
    gr_wide_clear(0, 25, 487, c15(0, 31, 0));   // green below
    gr_wide_set_target(320);
    gr_wide_clear(320, 0, 512, c15(0, 0, 31));  // blue
    gl_renderer_test_fail_wide_realloc(1);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    gl_renderer_test_fail_wide_realloc(0);
    int has_target = 0;
    gl_renderer_wide_state(nullptr, nullptr, &has_target, nullptr);
    ASSERT_EQ(has_target, 1) << "kept in place";
    // Wide-local columns 4..24, rows 10..20 of base 0 onto the same place of
    // base 320; raw.
    gr_wide_feedback_rect(0, -28, 10, 292, 10, 20, 10, 128, 128, 128, 1, -1);
    std::vector<uint32_t> wide(1408u * 1024u);
    int w = 0, h = 0;
    ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 320), 0);
    ASSERT_EQ(w, 1408);
    for (const int y : {11, 15, 19}) {
        const uint32_t got = wide[static_cast<size_t>(2 * y) * 1408 + 2 * 10] & 0xFFFFFFu;
        EXPECT_EQ(got, 0xFF8400u) << std::hex << got << " at row " << std::dec << y;
    }
    gr_wide_configure(0, 0);
}

// A scale change redraws a wide surface only over the lines presented since
// the last change; before any present it redraws all of them.
TEST_F(GlScaleChange, WideSurfaceIsRescaledOverThePresentedLines) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    gl_renderer_set_wide_fast(0);
    ASSERT_TRUE(wide_target(426, 53));
    const uint32_t blue = c15(0, 0, 31);
    const auto draw = [&] {
        gr_draw_flat_rect(10, 20, 40, 8, blue);   // a presented line
        gr_draw_flat_rect(10, 300, 40, 8, blue);  // below the presented lines
    };
    // The wide surface's pixel of VRAM line y, column 20.
    const auto pixel = [](int scale, int y) {
        std::vector<uint32_t> px(static_cast<size_t>(426 * scale) * 512 * scale);
        int w = 0, h = 0;
        gl_renderer_flush_cpu_uploads();
        EXPECT_GT(gr_wide_dump_full(px.data(), static_cast<int>(px.size()), &w, &h, 0), 0);
        return px[static_cast<size_t>(y * scale + scale / 2) * w + (53 + 20) * scale] & 0xFFFFFFu;
    };
    const uint32_t empty = pixel(4, 302);
    draw();
    const uint32_t drawn = pixel(4, 302);
    ASSERT_NE(drawn, empty);
    const auto blue_at = [&](int scale, int y) { return pixel(scale, y) == drawn; };
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    EXPECT_TRUE(blue_at(2, 302)) << "nothing presented yet: every line is redrawn";
    draw();
    gl_renderer_invalidate_present();
    ASSERT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(4), 1);
    EXPECT_TRUE(blue_at(4, 22));
    EXPECT_FALSE(blue_at(4, 302)) << "not presented: not redrawn";
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
}

TEST_F(GlPresent, EverySwapCountsAsARealFrameAndNoneIsGenerated) {
    uint64_t generated = 7, real0 = 0, real1 = 0;
    gl_renderer_frame_gen_counts(&generated, &real0);
    log_.swaps_reported.clear();
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    gl_renderer_present_blank();
    gl_renderer_frame_gen_counts(&generated, &real1);
    // The window swap gives no result: each one reaches the telemetry as shown.
    EXPECT_EQ(log_.swaps_reported, (std::vector<int>{1, 1}));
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

}  // namespace

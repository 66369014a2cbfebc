// When the OpenGL renderer's work may move to the render thread, and the
// ranges its option setters keep.
#include "gl_renderer_test_support.h"

#include "debug/debug_reply.h"
#include "runtime/gpu/gl/gl_renderer_state.h"

namespace {

int s_test_netplay = 0;

// The reason of the newest time the renderer was taken back.
std::string last_taken_as() {
    RtAcquireEvent events[1];
    return rt_acquire_events(events, 1) == 1 && events[0].label ? events[0].label : "";
}

// The render thread runs only while the renderer may leave this thread: a
// 24-bit display keeps it from starting; once it runs, a frame boundary that
// finds the renderer no longer eligible takes it back ("ineligible") and the
// first boundary that finds it eligible again gives it back. The frames it
// may run ahead are held in 1..8.
TEST_F(GlRenderer, RenderThreadRunsOnlyWhileEligibleWithOneToEightFramesAhead) {
    open(1);
    const struct {
        int asked, used;
    } ahead[] = {{0, 1}, {12, 8}, {3, 3}};
    for (const auto& a : ahead) {
        ASSERT_EQ(gl_renderer_render_thread_start(a.asked), 1) << a.asked;
        const nlohmann::json rt = Tamarind::test::run_debug_command(R"({"cmd":"render_thread"})");
        EXPECT_EQ(rt.value("max_frames", -1), a.used) << a.asked << " " << rt.dump();
        gl_renderer_render_thread_stop();
    }

    gpu_write_gp1(0x08000011u);  // a 24-bit display
    EXPECT_EQ(gl_renderer_render_thread_start(2), 0);
    EXPECT_EQ(gl_renderer_render_thread_active(), 0);
    EXPECT_EQ(gr_current_backend(), gl_backend_get());
    gpu_write_gp1(0x08000001u);

    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    const GpuRenderBackend* recording = gl_backend_get();
    EXPECT_EQ(gr_current_backend(), recording);
    gl_renderer_render_thread_frame_boundary();
    ASSERT_EQ(rt_held(), 0);
    gl_renderer_set_netplay_query([] { return s_test_netplay; });
    s_test_netplay = 1;
    gl_renderer_render_thread_frame_boundary();
    EXPECT_EQ(rt_held(), 1);
    EXPECT_EQ(last_taken_as(), "ineligible");
    gl_renderer_render_thread_frame_boundary();
    EXPECT_EQ(rt_held(), 1) << "held while still not eligible";
    s_test_netplay = 0;
    gl_renderer_render_thread_frame_boundary();
    EXPECT_EQ(rt_held(), 0) << "given back once eligible";
    gl_renderer_set_netplay_query(nullptr);
    gl_renderer_render_thread_stop();
    EXPECT_NE(gl_backend_get(), recording);
}

// With native texture authority, a VRAM read while the render thread owns
// the renderer first has the thread publish its copy of VRAM, then reads
// the public copy, wrapping at the right edge.
TEST_F(GlRenderer, ReadUnderNativeAuthorityTakesThePublishedCopyWrapped) {
    open(1);
    gl_renderer_set_hd_texture_mode(1);
    ASSERT_EQ(gl_renderer_hd_texture_mode(), 1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    std::vector<uint16_t> picture(1024 * 2);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint16_t>((i * 7 + 1) & 0x7FFF);
    upload(0, 0, 1024, 2, picture);  // taken here while the upload is open
    gl_renderer_render_thread_frame_boundary();  // the thread takes the renderer and its copy back
    ASSERT_EQ(rt_held(), 0);
    for (int x : {1020, 1021, 1022, 1023, 0, 1, 2, 3}) set_px(x, 0, 0);  // only the public copy
    uint16_t got[8] = {};
    gr_vram_transfer_out(1020, 0, 8, 1, got);
    EXPECT_EQ(rt_held(), 0) << "read without taking the renderer";
    for (int i = 0; i < 8; ++i) {
        const int x = (1020 + i) & 1023;
        EXPECT_EQ(got[i], picture[x]) << "column " << x;
    }
    EXPECT_EQ(px(1021, 0), picture[1021]) << "the public copy holds the thread's again";
    gl_renderer_render_thread_stop();
    gl_renderer_set_hd_texture_mode(0);
}

// Native texture authority asked for while a high-resolution upload is open
// waits for that upload: the mode changes only when the upload closes.
TEST_F(GlRenderer, NativeAuthorityAskedDuringAnUploadStartsWhenItCloses) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    const GpuRenderBackend* rtb = gl_backend_get();
    ASSERT_NE(rtb->vram_upload_open, nullptr);
    rtb->vram_upload_open(1);
    gl_renderer_set_hd_texture_mode(1);
    EXPECT_EQ(gl_renderer_hd_texture_mode(), 0) << "the open upload finishes under the old authority";
    rtb->vram_upload_open(0);
    EXPECT_EQ(gl_renderer_hd_texture_mode(), 1) << "the upload's close enters the mode";
    gl_renderer_render_thread_stop();
    gl_renderer_set_hd_texture_mode(0);
    EXPECT_EQ(gl_renderer_hd_texture_mode(), 0);
}

// While recording, the widescreen environment travels once per change, in a
// record of its own before the operation's, and never while no wide surface
// is configured.
TEST_F(GlRenderer, TheWidescreenEnvironmentIsRecordedOncePerChangeWithAWideSurface) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    const GpuRenderBackend* rtb = gl_backend_get();
    auto records = [] {
        RtStats st{};
        rt_get_stats(&st);
        return st.records_committed;
    };
    const uint64_t r0 = records();
    rtb->set_dither(1);
    rtb->set_dither(0);
    EXPECT_EQ(records(), r0 + 2) << "no wide surface: the operations alone";
    rtb->wide_configure(400, 40);
    EXPECT_EQ(records(), r0 + 3);
    rtb->set_dither(1);
    EXPECT_EQ(records(), r0 + 5) << "the first recording after it carries the environment first";
    rtb->set_dither(0);
    rtb->set_dither(1);
    EXPECT_EQ(records(), r0 + 7) << "unchanged: not sent again";
    const int flat = gpu_ws_nw_flat_backdrop_enabled();
    gpu_ws_set_nw_flat_backdrop(!flat);
    rtb->set_dither(0);
    EXPECT_EQ(records(), r0 + 9) << "a changed value is sent again";
    gpu_ws_set_nw_flat_backdrop(flat);
    EXPECT_EQ(rt_held(), 0);
    rtb->wide_configure(0, 0);
    gl_renderer_render_thread_stop();
}

// The emulation thread's picture of the wide surfaces: a configure with a
// new width frees every base it had given a surface, and a clear of a base
// gives it one again, as a target would (a fifth base then finds none).
TEST_F(GlRenderer, ANewWideWidthFreesTheMirroredBasesAndAClearTakesOneAgain) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gr_wide_configure(704, 32);
    for (int b : {0, 100, 200, 300}) gr_wide_set_target(b);
    gr_wide_set_target(400);
    EXPECT_EQ(gl_renderer_projective_supported(), 0) << "four bases hold every surface";
    gr_wide_configure(640, 32);
    gr_wide_set_target(400);
    EXPECT_EQ(gl_renderer_projective_supported(), 1) << "the new width freed them";
    gr_wide_configure(704, 32);
    gr_wide_clear(0, 0, 512, 0);
    for (int b : {100, 200, 300}) gr_wide_set_target(b);
    gr_wide_set_target(400);
    EXPECT_EQ(gl_renderer_projective_supported(), 0) << "the cleared base holds the fourth surface";
    gr_wide_set_target(0);
    EXPECT_EQ(gl_renderer_projective_supported(), 1);
    EXPECT_EQ(rt_held(), 0) << "all of it recorded";
    gr_wide_configure(0, 0);
    gl_renderer_render_thread_stop();
}

// With a 24-bit display the wide operations run here, the renderer taken
// back (the display change itself takes it): nothing is recorded, and their
// effect is there at once.
TEST_F(GlRenderer, AWideOperationUnderA24BitDisplayRunsHereAndRecordsNothing) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    auto records = [] {
        RtStats st{};
        rt_get_stats(&st);
        return st.records_committed;
    };
    gpu_write_gp1(0x08000011u);
    const uint64_t r0 = records();
    gr_wide_configure(704, 32);
    gr_wide_set_target(100);
    gr_wide_clear(100, 0, 512, 0);
    EXPECT_EQ(records(), r0);
    EXPECT_EQ(rt_held(), 1);
    int width = 0, has_target = 0, base = -1;
    gl_renderer_wide_state(&width, nullptr, &has_target, &base);
    EXPECT_EQ(width, 704);
    EXPECT_EQ(has_target, 1);
    EXPECT_EQ(base, 100);
    gr_wide_configure(0, 0);
    gpu_write_gp1(0x08000001u);
    gl_renderer_render_thread_stop();
}

// The option setters keep their values in range: a dithering mode other
// than 1 or 2 is off, anisotropy is held in 1..16.
TEST_F(GlRenderer, OptionValuesAreHeldInTheirRanges) {
    open(1);
    const int dithering = gl_renderer_dithering(), lod = gl_renderer_texture_lod(), aniso = gl_renderer_anisotropy();
    const struct {
        int asked, kept;
    } dither[] = {{2, 2}, {3, 0}, {1, 1}, {-1, 0}};
    for (const auto& d : dither) {
        gl_renderer_set_dithering(d.asked);
        EXPECT_EQ(gl_renderer_dithering(), d.kept) << d.asked;
    }
    const struct {
        int asked, kept;
    } anisotropy[] = {{0, 1}, {40, 16}, {4, 4}, {-3, 1}};
    for (const auto& a : anisotropy) {
        gl_renderer_set_texture_lod(1, a.asked);
        EXPECT_EQ(gl_renderer_anisotropy(), a.kept) << a.asked;
        EXPECT_EQ(gl_renderer_texture_lod(), 1);
    }
    gl_renderer_set_dithering(dithering);
    gl_renderer_set_texture_lod(lod, aniso);
}

// The render-thread report is cut only between whole members: with a buffer
// too small for the members before the list (no answer), for the next
// acquire event, or for the list's end, the answer ends where its returned
// length says. A take-over asked without a reason is logged as the
// renderer's own take-over would be, with an empty one.
TEST_F(GlRenderer, RenderThreadReportEndsAtItsLengthAndTakeOversKeepTheirReason) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    for (int i = 0; i < 3; ++i) {
        gl_renderer_render_thread_sync("report_test");
        ASSERT_EQ(rt_held(), 1);
        gl_renderer_render_thread_frame_boundary();
        ASSERT_EQ(rt_held(), 0);
    }
    gl_renderer_render_thread_sync(nullptr);
    ASSERT_EQ(rt_held(), 1);
    EXPECT_EQ(last_taken_as(), "");
    // Held from here: the parked thread's counters stay as they are, so
    // every report below prints the same text.

    std::vector<char> whole(8192, 'x');
    const int full = gl_renderer_render_thread_json(whole.data(), static_cast<int>(whole.size()));
    ASSERT_GT(full, 0);
    const std::string text(whole.data(), static_cast<size_t>(full));
    const size_t list = text.find("\"recent_acquires\":[");
    ASSERT_NE(list, std::string::npos) << text;
    const int head = static_cast<int>(list + std::strlen("\"recent_acquires\":["));
    const size_t first_end = text.find('}', static_cast<size_t>(head));
    ASSERT_NE(first_end, std::string::npos) << text;
    const size_t list_end = text.find("],", static_cast<size_t>(head));
    ASSERT_NE(list_end, std::string::npos) << text;
    const struct {
        int size, answer;
    } cuts[] = {
        {head / 2, 0},                                               // inside the members before the list
        {head + 5, head},                                            // inside the first event
        {static_cast<int>(first_end) + 4, static_cast<int>(first_end) + 1},  // inside the second
        {static_cast<int>(list_end) + 2, static_cast<int>(list_end)},        // the list's end
    };
    for (const auto& c : cuts) {
        std::vector<char> buf(static_cast<size_t>(c.size), 'x');
        const int n = gl_renderer_render_thread_json(buf.data(), c.size);
        EXPECT_EQ(n, c.answer) << c.size;
        EXPECT_EQ(std::strlen(buf.data()), static_cast<size_t>(n)) << c.size;
        EXPECT_EQ(std::string(buf.data(), static_cast<size_t>(n)), text.substr(0, static_cast<size_t>(n))) << c.size;
    }
    gl_renderer_render_thread_stop();
}

// The two copies of VRAM meet only at the hand-overs: a hold given back
// carries the public copy into the private one, and a take or a stop that is
// not held carries the private copy back only under native texture
// authority.
TEST_F(GlRenderer, TheCopiesOfVramMeetOnlyAtTheHandOvers) {
    open(1);
    gl_renderer_set_netplay_query([] { return s_test_netplay; });
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    s_test_netplay = 1;
    gl_renderer_render_thread_frame_boundary();
    ASSERT_EQ(rt_held(), 1);
    set_px(5, 5, 0x1234);  // the public copy, while this thread holds the renderer
    s_test_netplay = 0;
    gl_renderer_render_thread_frame_boundary();
    ASSERT_EQ(rt_held(), 0);
    ASSERT_NE(glrender::s_rth_vram_priv, nullptr);
    EXPECT_EQ(glrender::s_vram, glrender::s_rth_vram_priv);
    EXPECT_EQ(glrender::s_rth_vram_priv[5 * 1024 + 5], 0x1234) << "given back with the public copy";
    set_px(6, 5, 0x0111);
    glrender::s_rth_vram_priv[5 * 1024 + 6] = 0x0222;  // only the thread's copy
    gl_renderer_render_thread_stop();
    EXPECT_EQ(px(6, 5), 0x0111) << "without native authority the public copy stays";
    gl_renderer_set_netplay_query(nullptr);

    gl_renderer_set_hd_texture_mode(1);
    ASSERT_EQ(gl_renderer_hd_texture_mode(), 1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    ASSERT_NE(glrender::s_rth_vram_priv, nullptr);
    glrender::s_rth_vram_priv[7 * 1024 + 5] = 0x0333;
    gl_renderer_render_thread_stop();
    EXPECT_EQ(px(5, 7), 0x0333) << "native authority: the thread's copy comes back";
    // Taken back, the thread's copy is published once; taking it again while
    // this thread holds it publishes nothing over what was written since.
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    glrender::s_rth_vram_priv[9 * 1024 + 5] = 0x0555;
    gl_renderer_render_thread_sync("vram_test");
    ASSERT_EQ(rt_held(), 1);
    EXPECT_EQ(px(5, 9), 0x0555) << "the take published the thread's copy";
    set_px(5, 9, 0x0444);
    gl_renderer_render_thread_sync("held_already");
    EXPECT_EQ(px(5, 9), 0x0444) << "a take while held published the thread's copy again";
    EXPECT_EQ(last_taken_as(), "vram_test");
    gl_renderer_render_thread_stop();
    EXPECT_EQ(px(5, 9), 0x0444) << "a stop while held keeps the public copy";
    gl_renderer_set_hd_texture_mode(0);
}

}  // namespace

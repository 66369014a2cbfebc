// The OpenGL renderer's render passes and transactions, projected polygons and
// the stereo pair.
#include <gtest/gtest.h>

#include "runtime/gpu/gl/gl_renderer_test_support.h"


// ---------------------------------------------------------------------------
// Render transactions: the rectangle's backup, the guard of VRAM writes
// outside it, and the restore.

namespace {

// The GPU surface's word at (x, y), as the probe reads it.
uint16_t gpu_px(int x, int y) {
    uint16_t w = 0xDEAD;
    EXPECT_EQ(gl_renderer_fbo_peek(x, y, 1, 1, &w), 1);
    return w;
}

std::string begin_reason() {
    RenderPassBeginDiag d{};
    gl_renderer_pass_begin_diag(&d);
    return d.reason ? d.reason : "";
}

}  // namespace

// The refusal switch is named by the first query, also without a context.
TEST_F(GlRenderer, TheFirstQueryReadsTheRefusalSwitchWithoutAContext) {
    gl_renderer_shutdown();  // no context; the switch unread
    psx_switch_set(PSX_SW_RENDER_PASS_REFUSE, "1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(gl_renderer_local_view_unavailable(), 1);
    EXPECT_EQ(gl_renderer_local_view_unavailable(), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "tamarind: render passes refused by the backend (PSX_RENDER_PASS_REFUSE, debug)\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << "named once";
    psx_switch_set(PSX_SW_RENDER_PASS_REFUSE, nullptr);
    // A context's end forgets what was read: the next context reads again.
    open(1);
    gl_renderer_shutdown();
    ASSERT_EQ(gl_renderer_init_context(context_->window()), 1);
    start_gl_frame();
    EXPECT_EQ(gl_renderer_stereo_unavailable(), 0);
}

TEST_F(GlRenderer, RenderPassBeginChecksItsRectangleAndNesting) {
    open(1);
    ASSERT_EQ(gl_renderer_stereo_unavailable(), 0);
    EXPECT_EQ(gl_renderer_stereo_begin(1000, 0, 25, 8, 0), 0);
    EXPECT_EQ(begin_reason(), "rect_range");
    EXPECT_EQ(gl_renderer_pass_active(), 0);
    EXPECT_EQ(gl_renderer_stereo_begin(-1, 0, 8, 8, 0), 0);
    EXPECT_EQ(begin_reason(), "rect_range");
    ASSERT_EQ(gl_renderer_stereo_begin(1000, 0, 24, 8, 0), 1);
    EXPECT_EQ(begin_reason(), "");
    // A second begin leaves the first one running.
    EXPECT_EQ(gl_renderer_stereo_begin(0, 0, 8, 8, 0), 0);
    EXPECT_EQ(begin_reason(), "gl_active");
    EXPECT_EQ(gl_renderer_pass_active(), 1);
    EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
    EXPECT_EQ(gl_renderer_pass_active(), 0);
    EXPECT_EQ(gl_renderer_stereo_end(0, 0), 0);  // nothing active
    // Local views need the dual raster; plain passes are never offered.
    EXPECT_EQ(gl_renderer_local_view_unavailable(), 2);
    EXPECT_EQ(gl_renderer_local_view_begin(0, 0, 8, 8), 0);
    EXPECT_EQ(begin_reason(), "gl_status");
    EXPECT_EQ(gl_renderer_pass_unavailable(), 1);
    gl_renderer_pass_force_refuse(1);
    EXPECT_EQ(gl_renderer_stereo_unavailable(), 2);
    EXPECT_EQ(gl_renderer_local_pair_unavailable(), 2);
    gl_renderer_pass_force_refuse(0);
    EXPECT_EQ(gl_renderer_local_pair_unavailable(), 0);
}

// Writes outside the rectangle are journaled and rolled back; inside it they
// are undone by the backup. Both VRAM images return to what they held, with
// the render thread on and off, and the verification proves it.
TEST_F(GlRenderer, RenderPassRestoresEveryWriteOfTheTransaction) {
    psx_switch_set(PSX_SW_RENDER_PASS_VERIFY, "1");
    for (const bool thread : {false, true}) {
        SCOPED_TRACE(thread ? "render thread on" : "render thread off");
        open(2);
        if (thread) {
            ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
        }
        std::vector<uint16_t> block(16 * 16);
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint16_t>(0x1234 + i * 31);
        upload(300, 300, 16, 16, block);
        gr_fill_rect(8, 8, 4, 4, 0x001F);
        gl_renderer_sync_cpu();
        const uint64_t journaled = gl_renderer_pass_journaled();
        const uint32_t leaks = gl_renderer_pass_leaks();
        ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 64, 64, 0), 1);
        gr_fill_rect(0, 0, 32, 32, 0x7C00);                    // inside
        gr_fill_rect(296, 296, 24, 24, 0x03E0);                // outside: journaled
        upload(600, 10, 16, 16, std::vector<uint16_t>(256, 0x7FFF));  // outside: journaled
        send({0x60000000u | rgb(255, 255, 255), xy(40, 40), xy(8, 8)});  // a drawn rectangle, inside
        gr_copy_rect(0, 0, 700, 200, 8, 8);                             // outside: journaled
        EXPECT_EQ(gpu_px(300, 300), 0x03E0);
        EXPECT_EQ(gpu_px(703, 203), 0x7C00);
        EXPECT_EQ(gpu_px(600, 10), 0x7FFF);
        EXPECT_EQ(gpu_px(10, 10), 0x7C00);
        EXPECT_EQ(gl_renderer_pass_journaled(), journaled + 3);
        EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
        EXPECT_EQ(gl_renderer_pass_leaks(), leaks);
        EXPECT_EQ(gl_renderer_pass_verify_vram(), 1u);
        gl_renderer_sync_cpu();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                ASSERT_EQ(px(300 + x, 300 + y), block[y * 16 + x]) << x << "," << y;
                ASSERT_EQ(gpu_px(300 + x, 300 + y), block[y * 16 + x]) << x << "," << y;
            }
        }
        for (const auto& [x, y, want] : std::vector<std::tuple<int, int, uint16_t>>{
                 {296, 296, 0}, {600, 10, 0}, {615, 25, 0}, {703, 203, 0}, {10, 10, 0x001F}, {0, 0, 0}, {44, 44, 0}}) {
            EXPECT_EQ(px(x, y), want) << x << "," << y;
            EXPECT_EQ(gpu_px(x, y), want) << x << "," << y;
        }
        gl_renderer_render_thread_stop();
        context_.reset();
    }
}

// With the verification on, read-backs that cannot be allocated make the
// verification fail; the transaction still restores and nothing throws.
TEST_F(GlRenderer, AVerificationWithoutItsReadBacksFailsTheCheckAndNothingElse) {
    psx_switch_set(PSX_SW_RENDER_PASS_VERIFY, "1");
    open(2);
    for (const bool fail : {false, true, false}) {
        SCOPED_TRACE(fail ? "read-backs refused" : "read-backs made");
        ASSERT_EQ(gl_renderer_stereo_begin(16, 16, 32, 32, 0), 1);
        gl_renderer_test_fail_pass_verify_buffers(fail ? 1 : 0);
        gr_fill_rect(20, 20, 4, 4, 0x7C00);
        EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
        gl_renderer_test_fail_pass_verify_buffers(0);
        EXPECT_EQ(gl_renderer_pass_verify_vram(), fail ? 0u : 1u);
        EXPECT_EQ(gl_renderer_pass_active(), 0);
        gl_renderer_sync_cpu();
        EXPECT_EQ(px(20, 20), 0);
    }
    psx_switch_set(PSX_SW_RENDER_PASS_VERIFY, nullptr);
}

// The refusal and verification switches belong to a context: one keeps what
// it read, the next reads them again, and a refusal set by hand ends with its
// context.
TEST_F(GlRenderer, RenderPassSwitchesAreReadAgainByEachContext) {
    open(1);
    const auto discard_one = [] {
        EXPECT_EQ(gl_renderer_stereo_begin(16, 16, 32, 32, 0), 1);
        EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
        return gl_renderer_pass_verify_vram();
    };
    EXPECT_EQ(discard_one(), 0u) << "verification off";
    psx_switch_set(PSX_SW_RENDER_PASS_VERIFY, "1");
    EXPECT_EQ(discard_one(), 0u) << "this context read the switch already";
    gl_renderer_pass_force_refuse(1);
    EXPECT_EQ(gl_renderer_stereo_unavailable(), 2);
    gl_renderer_shutdown();
    ASSERT_EQ(gl_renderer_init_context(context_->window()), 1);
    start_gl_frame();
    EXPECT_EQ(gl_renderer_stereo_unavailable(), 0) << "the refusal ended with its context";
    EXPECT_EQ(discard_one(), 1u) << "the new context verifies";
    psx_switch_set(PSX_SW_RENDER_PASS_VERIFY, nullptr);
}

// A write the guard cannot back up is refused: neither VRAM image changes,
// the refusal is counted and the first eight are logged.
TEST_F(GlRenderer, RenderPassRefusesWhatItCannotJournal) {
    open(1);
    ASSERT_EQ(gl_renderer_stereo_begin(960, 0, 64, 64, 0), 1);
    gl_renderer_test_fail_pass_targets(1);
    const uint32_t leaks = gl_renderer_pass_leaks();
    StderrCapture log;
    for (int i = 0; i < 9; ++i) gr_fill_rect(200 + i * 20, 200, 16, 16, 0x7FFF);
    upload(500, 100, 8, 8, std::vector<uint16_t>(64, 0x4321));
    gr_vram_write(700, 20, 0x1111);
    gr_copy_rect(960, 0, 800, 0, 8, 8);
    // A fill inside the rectangle that wraps past the right edge reaches
    // columns 0..7, outside it: the whole fill is refused.
    gr_fill_rect(1016, 0, 16, 8, 0x7FFF);
    gr_fill_rect(970, 8, 8, 8, 0x7FFF);  // inside: drawn
    const std::string text = log.take();
    gl_renderer_test_fail_pass_targets(0);
    EXPECT_EQ(gl_renderer_pass_leaks(), leaks + 13);
    size_t lines = 0;
    for (size_t at = 0; (at = text.find("tamarind: render pass refused ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, leaks < 8 ? 8 - leaks : 0u);
    // The count is the process's: the first fill is logged while earlier
    // tests have used fewer than eight of the lines.
    if (leaks < 8) {
        EXPECT_NE(text.find("tamarind: render pass refused fill 200,200 16x16 outside 960,0 64x64\n"),
                  std::string::npos)
            << text;
    }
    EXPECT_EQ(gpu_px(972, 10), 0x7FFF);
    gl_renderer_sync_cpu();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{200, 200}, {380, 215}, {500, 100}, {700, 20},
                                                                {800, 0}, {1016, 0}, {0, 0}, {7, 7}}) {
        EXPECT_EQ(px(x, y), 0) << x << "," << y;
        EXPECT_EQ(gpu_px(x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
}

// A local view ended with commit keeps the high-resolution picture it drew
// in its rectangle; the CPU copy returns to what the begin found. Ended
// without commit, the picture goes back too.
TEST_F(GlRenderer, ACommittedLocalViewKeepsItsPictureAndPutsTheCpuCopyBack) {
    open(1);
    gl_renderer_set_cpu_auth_dual(1);
    std::vector<uint8_t> surface(1024ull * 512 * 4);
    const auto hr_rgb = [&](int x, int y) {
        int w = 0, h = 0;
        EXPECT_TRUE(gl_renderer_read_surface(surface.data(), surface.size(), &w, &h));
        const uint8_t* p = &surface[(static_cast<size_t>(y) * w + x) * 4];
        // 5-bit channels: full is 248 or 255 as the surface keeps it.
        return std::vector<int>{p[0] > 240, p[1] > 240, p[2] > 240};
    };
    for (const int keep : {1, 0}) {
        SCOPED_TRACE(keep ? "committed" : "discarded");
        gr_fill_rect(0, 0, 64, 64, 0x001F);  // red before the view
        gl_renderer_sync_cpu();
        ASSERT_EQ(px(10, 10), 0x001F);
        const uint64_t views = gl_renderer_pass_local_views();
        ASSERT_EQ(gl_renderer_local_view_begin(0, 0, 64, 64), 1);
        gr_fill_rect(0, 0, 32, 32, 0x7C00);  // blue inside the view
        EXPECT_EQ(gl_renderer_local_view_end(keep), 1);
        EXPECT_EQ(gl_renderer_pass_active(), 0);
        EXPECT_EQ(gl_renderer_pass_local_views(), views + (keep ? 1u : 0u));
        EXPECT_EQ(px(10, 10), 0x001F);
        EXPECT_EQ(hr_rgb(10, 10), keep ? (std::vector<int>{0, 0, 1}) : (std::vector<int>{1, 0, 0}));
        EXPECT_EQ(hr_rgb(40, 40), (std::vector<int>{1, 0, 0}));
    }
    EXPECT_EQ(gl_renderer_local_view_end(1), 0) << "none active";
    gl_renderer_set_cpu_auth_dual(0);
}

// The batches a transaction drains are counted under its own flush sites:
// the begin, the journal of a write outside it (flat and textured apart),
// the eye capture and a local view's end.
TEST_F(GlRenderer, TransactionFlushesCountUnderTheirOwnSites) {
    open(1);
    const std::vector<uint32_t> flat = {cmd(0x20, 255, 0, 0), xy(0, 0), xy(10, 0), xy(0, 10)};
    const std::vector<uint32_t> textured = {0x24808080u, xy(20, 0), 0u, xy(30, 0), 0x01000000u | (8u << 8), xy(20, 10),
                                            8u};
    enum Step { kBegin, kJournal, kEye, kLocalView };
    struct Case {
        Step step;
        bool flat;
        int site;
    };
    const Case cases[] = {{kBegin, true, 0x204F},   {kBegin, false, 0x204F},   {kJournal, true, 0x2024},
                          {kJournal, false, 0x2025}, {kEye, true, 0x2191},     {kEye, false, 0x2191},
                          {kLocalView, true, 0x20EB}, {kLocalView, false, 0x20EB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "site 0x" << std::hex << c.site << (c.flat ? " flat" : " textured"));
        const uint64_t before = batch_site_count(c.flat, c.site);
        if (c.step == kLocalView) gl_renderer_set_cpu_auth_dual(1);
        if (c.step != kBegin) {
            ASSERT_EQ(c.step == kLocalView ? gl_renderer_local_view_begin(0, 0, 64, 64)
                                           : gl_renderer_stereo_begin(0, 0, 64, 64, 0),
                      1);
        }
        send(c.flat ? flat : textured);
        if (c.step == kBegin) {
            ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 64, 64, 0), 1);
        }
        if (c.step == kJournal) gr_fill_rect(300, 300, 8, 8, 0x7FFF);  // outside: journaled first
        if (c.step == kLocalView) {
            EXPECT_EQ(gl_renderer_local_view_end(0), 1);
            gl_renderer_set_cpu_auth_dual(0);
        } else {
            EXPECT_EQ(gl_renderer_stereo_end(0, c.step == kEye ? 1 : 0), 1);
        }
        EXPECT_EQ(batch_site_count(c.flat, c.site), before + 1);
    }
}

// While a transaction runs, drawing is cut to its rectangle: a drawing area
// beside it gives a zero-sized scissor.
TEST_F(GlRenderer, RenderPassNarrowsTheScissorToItsRectangle) {
    open(2);
    ASSERT_EQ(gl_renderer_stereo_begin(16, 16, 32, 32, 0), 1);
    send({0x60000000u | rgb(255, 255, 255), xy(0, 0), xy(100, 100)});
    EXPECT_EQ(gpu_px(16, 16), 0x7FFF);
    EXPECT_EQ(gpu_px(47, 47), 0x7FFF);
    EXPECT_EQ(gpu_px(15, 20), 0);
    EXPECT_EQ(gpu_px(48, 20), 0);
    EXPECT_EQ(gpu_px(20, 48), 0);
    // A drawing area wholly right of the rectangle.
    send({0xE3000000u | 200u | (0u << 10), 0xE4000000u | 400u | (100u << 10)});
    send({0x60000000u | rgb(0, 0, 255), xy(0, 0), xy(500, 100)});
    EXPECT_EQ(gpu_px(250, 50), 0);
    EXPECT_EQ(gpu_px(30, 30), 0x7FFF);
    // The eye's image is the rectangle at the internal scale.
    ASSERT_EQ(gl_renderer_stereo_end(0, 1), 1);
    int w = 0, h = 0;
    EXPECT_NE(gl_renderer_stereo_eye_texture(0, &w, &h), 0u);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(gl_renderer_stereo_staged(), 1u);
    EXPECT_EQ(gpu_px(30, 30), 0);
}

// A transaction owns only its own rows of a wide surface, the rows its
// restore puts back: batches (queued or drawn at once), backdrop rows and
// wide clears reach no others, so a discarded view leaves the whole surface
// as it found it.
TEST_F(GlRenderer, RenderPassCutsWideDrawingToItsRows) {
    for (const char* queue_switch : {static_cast<const char*>(nullptr), "0"}) {
        SCOPED_TRACE(queue_switch ? "drawn at once" : "queued");
        psx_switch_set(PSX_SW_GL_WIDE_QUEUE, queue_switch);
        open(2);
        ASSERT_TRUE(wide_target_at_zero());
        gr_draw_flat_rect(0, 400, 640, 8, c15(31, 31, 0));  // something already there, below the view
        std::vector<uint32_t> before(1408u * 1024u), during(before.size()), after(before.size());
        auto dump = [](std::vector<uint32_t>& out) {
            gl_renderer_flush_cpu_uploads();  // a dump leaves the untextured batch waiting
            int w = 0, h = 0;
            ASSERT_GT(gr_wide_dump_full(out.data(), static_cast<int>(out.size()), &w, &h, 0), 0);
            ASSERT_EQ(w, 1408);
            ASSERT_EQ(h, 1024);
        };
        // Wide-local x (VRAM x + the 32-column margin), VRAM row.
        auto rgb = [](const std::vector<uint32_t>& v, int x, int y) {
            return v[static_cast<size_t>(y * 2) * 1408 + static_cast<size_t>((32 + x) * 2)] & 0xFFFFFFu;
        };
        dump(before);
        ASSERT_EQ(rgb(before, 20, 404), 0xF8F800u);
        ASSERT_EQ(gl_renderer_local_pair_begin(0, 100, 320, 40, 0), 1);
        send({cmd(0x20, 255, 0, 0), xy(-20, 10), xy(300, 10), xy(-20, 300)});  // rows 10..300, into the left band
        gr_draw_flat_rect(0, 60, 640, 60, c15(0, 31, 0));                   // backdrop rows 60..119
        gr_wide_clear(0, 130, 300, c15(0, 0, 31));                           // rows 130..429
        dump(during);
        for (const auto& [x, y, want] : std::vector<std::tuple<int, int, uint32_t>>{
                 {20, 50, 0u}, {-10, 50, 0u}, {20, 70, 0u}, {-25, 90, 0u}, {20, 150, 0u}, {20, 404, 0xF8F800u},
                 {20, 105, 0x00F800u}, {-25, 110, 0x00F800u}, {20, 125, 0xF80000u}, {-10, 125, 0xF80000u}}) {
            EXPECT_EQ(rgb(during, x, y), want) << x << "," << y;
        }
        EXPECT_EQ(rgb(during, 20, 135) & 0xFFFF00u, 0u) << "cleared to blue";
        EXPECT_NE(rgb(during, 20, 135) & 0xFFu, 0u);
        ASSERT_EQ(gl_renderer_stereo_end(0, 0), 1);
        dump(after);
        size_t changed = 0;
        for (size_t i = 0; i < before.size(); ++i) changed += (after[i] & 0xFFFFFFu) != (before[i] & 0xFFFFFFu);
        EXPECT_EQ(changed, 0u);
        gl_renderer_set_wide_fast(1);
        gr_wide_configure(0, 0);
        context_.reset();
    }
}

// The second eye of a pair reuses the first eye's backup; an internal-scale
// change in between makes it stale, so it is taken again.
TEST_F(GlRenderer, RenderPassBackupIsReusedUntilTheScaleChanges) {
    open(2);
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 2);
    const uint64_t reused = gl_renderer_pass_backups_reused();
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 32, 32, 1), 1);
    EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 32, 32, 1), 1);
    EXPECT_EQ(gl_renderer_pass_backups_reused(), reused + 1);
    EXPECT_EQ(gl_renderer_stereo_end(1, 0), 1);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(1), 1);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 32, 32, 1), 1);
    EXPECT_EQ(gl_renderer_pass_backups_reused(), reused + 1);
    EXPECT_EQ(gl_renderer_stereo_end(0, 0), 1);
}

// A whole stereo eye through the transaction on the OpenGL renderer: what it
// drew inside its rectangle is captured, and one write it could not back up
// rolls everything back as a fault.
TEST_F(GlRenderer, RenderTransactionCapturesTheEyeOrRollsBack) {
    open(2);
    render_pass_reset_session();
    CPUState cpu{};
    const RenderPassPlan plan{16, 1, 32, 32, 64, 48};
    struct Run {
        bool fail_targets;
    };
    auto draw = [](CPUState*, void* user, uint32_t) -> int {
        gr_fill_rect(40, 40, 16, 16, 0x7C00);
        gl_renderer_test_fail_pass_targets(static_cast<Run*>(user)->fail_targets ? 1 : 0);
        gr_fill_rect(500, 300, 8, 8, 0x03E0);
        gl_renderer_test_fail_pass_targets(0);
        return 1;
    };
    Run clean{false}, failing{true};
    EXPECT_EQ(render_transaction(&cpu, &plan, draw, &clean, RENDER_TX_LEFT_EYE), 1);
    EXPECT_EQ(gl_renderer_stereo_staged(), 1u);
    int w = 0, h = 0;
    EXPECT_NE(gl_renderer_stereo_eye_texture(0, &w, &h), 0u);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 96);
    const std::string text = output_of(2, [&] {
        EXPECT_EQ(render_transaction(&cpu, &plan, draw, &failing, RENDER_TX_LEFT_EYE), 0);
    });
    EXPECT_NE(text.find("tamarind: render pass rolled back (VRAM write outside the pass rect)"), std::string::npos)
        << text;
    RenderPassStats s{};
    render_pass_get_stats(&s);
    EXPECT_EQ(s.passes, 1u);
    EXPECT_EQ(s.vram_leaks, 1u);
    EXPECT_EQ(gl_renderer_stereo_staged(), 0u);
    gl_renderer_sync_cpu();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{40, 40}, {55, 55}, {500, 300}}) {
        EXPECT_EQ(px(x, y), 0) << x << "," << y;
        EXPECT_EQ(gpu_px(x, y), 0) << x << "," << y;
    }
    render_pass_reset_session();
}

// A traced stereo pair on the OpenGL renderer: each eye's record holds the
// primitives the renderer counted while it drew, and the pair the timing
// the renderer had.
TEST_F(GlRenderer, TracedPairCountsEachEyesPrimitives) {
    open(2);
    render_pass_reset_session();
    trace_pairs(true);
    CPUState cpu{};
    const RenderPassPlan plan{16, 1, 0, 0, 64, 48};
    // The left eye draws two triangles, the right eye three.
    auto draw = [](CPUState*, void*, uint32_t eye) -> int {
        for (uint32_t i = 0; i < 2 + eye; ++i) {
            send({cmd(0x20, 255, 0, 0), xy(4, 4 + 8 * static_cast<int>(i)), xy(40, 4), xy(4, 40)});
        }
        return 1;
    };
    ASSERT_EQ(psx_mod_render_stereo(&cpu, &plan, draw, nullptr), 1);
    PsxFrameTraceRecord r[2];
    ASSERT_EQ(psx_frame_trace_read(r, 2), 1u);
    EXPECT_EQ(r[0].prims_l, 2u);
    EXPECT_EQ(r[0].prims_r, 3u);
    EXPECT_EQ(r[0].tex_prims_l + r[0].tex_prims_r, 0u);
    EXPECT_EQ(r[0].vram_leaks, 0u);
    EXPECT_TRUE(r[0].flags & PSX_FT_PUBLISHED);
    trace_pairs(false);
    render_pass_reset_session();
}

namespace {

// Named mod counters as the coprocessor's host hook receives them.
std::map<std::string, int>& counted() {
    static std::map<std::string, int> c;
    return c;
}
void count_into(const char* name, int n) { counted()[name] += n; }

// Guest packets whose vertex words the precision layer has records for.
class GlProjective : public GlRenderer {
protected:
    static constexpr uint32_t kPacket = 0x80001004u;  // first command word
    // Whether the wide surface is red at display x -40 on this row (the
    // surface starts 53 columns left of the display).
    static bool left_band_red_at(int y) {
        gl_renderer_flush_cpu_uploads();
        std::vector<uint32_t> surf(426 * 512);
        int w = 0, h = 0;
        EXPECT_EQ(gr_wide_dump_full(surf.data(), static_cast<int>(surf.size()), &w, &h, 0), 426 * 512);
        return (surf[static_cast<size_t>(y) * 426 + (53 - 40)] & 0xFFFFFFu) == 0xF80000u;
    }
    // A 320x240 display in native wide at 16:9 with the projection correction on.
    bool open_native_wide_with_correction() {
        open(1);
        display_buffer_320x240();
        if (gpu_ws_configure(16, 9, 0, 0, 2) != 1) return false;
        ws_nw_sync_target();
        psx_mod_set_native_wide_projection_correction(1);
        return true;
    }
    void SetUp() override {
        GlRenderer::SetUp();
        if (IsSkipped()) return;
        psx_runtime_reset_all();
        counted().clear();
        static const GteHostHooks hooks{count_into, nullptr, nullptr};
        gte_set_host_hooks(&hooks);
    }
    void TearDown() override {
        gte_set_host_hooks(nullptr);
        g_psx_render_pass_active = 0;
        psx_mod_set_native_wide_projection_correction(0);
        gpu_ws_config_reset();
        ws_fb_n = 0;
        pgxp_invalidate_all();
        psx_runtime_reset_all();
        GlRenderer::TearDown();
    }
    static void put(const std::vector<uint32_t>& words) {
        for (size_t i = 0; i < words.size(); ++i) psx_write_word(kPacket + 4 * static_cast<uint32_t>(i), words[i]);
    }
    static void run(size_t n) {
        gpu_set_gp0_source(kPacket);
        for (size_t i = 0; i < n; ++i) gpu_write_gp0(psx_read_word(kPacket + 4 * static_cast<uint32_t>(i)));
    }
    static PGXPValue* slot(int word_index) {
        const uint32_t addr = kPacket + 4 * static_cast<uint32_t>(word_index);
        PGXPValue* s = Tamarind::PGXP::slot_of(addr);
        EXPECT_NE(s, nullptr);
        *s = PGXPValue{};
        s->value = psx_read_word(addr);
        s->generation = Tamarind::PGXP::s_gen;
        return s;
    }
    // The coprocessor's projection of a vertex: screen x, y at depth w.
    static void project(int word_index, float sx, float sy, float w) {
        PGXPValue* s = slot(word_index);
        s->flags = PGXP_VALID_X | PGXP_VALID_Y | PGXP_PROJECTED;
        s->projection[0] = sx * w;
        s->projection[1] = sy * w;
        s->projection[2] = w;
        s->projection[3] = w;
    }
    // Its precise position (16.16) with a depth.
    static void precise(int word_index, int32_t x16, int32_t y16) {
        PGXPValue* s = slot(word_index);
        s->flags = PGXP_VALID_X | PGXP_VALID_Y | PGXP_VALID_Z;
        s->x = x16;
        s->y = y16;
        s->z = 100;
    }
};

// In a projective render pass every textured polygon is drawn from the
// projections of its vertices, and counted; one whose vertex has none takes
// the ordinary path and counts the miss.
TEST_F(GlProjective, ARenderPassDrawsTexturedPolygonsFromTheirProjections) {
    open(1);
    gr_wide_configure(426, 53);
    gr_wide_set_target(0);
    ASSERT_EQ(gl_renderer_projective_supported(), 1);
    upload(640, 0, 16, 16, std::vector<uint16_t>(16 * 16, c15(31, 0, 0)));  // red 15-bit page
    // Raw textured triangle at (10,10)-(50,10)-(10,50), page 10 in 15-bit.
    const uint32_t page = (10u | 2u << 7) << 16;
    put({0x25000000u, xy(10, 10), 0x00000000u, xy(50, 10), page | 0x000F, xy(10, 50), 0x00000F00u});
    psx_mod_set_render_projective(1);
    ASSERT_EQ(gpu_render_projective_begin(), 1);
    g_psx_render_pass_active = 1;
    project(1, 200, 100, 2.0f);
    project(3, 260, 100, 2.0f);
    project(5, 200, 160, 2.0f);
    run(7);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(210, 110), c15(31, 0, 0)) << "where the projections put it";
    EXPECT_EQ(px(15, 15), 0) << "not where the packet's vertices are";
    EXPECT_EQ(counted()["vr.projective.packet"], 1);
    EXPECT_EQ(counted()["vr.projective.draw"], 1);
    EXPECT_EQ(texpage_x, 10u) << "the page reaches the drawing state";
    EXPECT_EQ(texpage_colors, 2u);

    slot(3);  // the second vertex loses its projection
    run(7);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(15, 15), c15(31, 0, 0)) << "drawn the ordinary way";
    EXPECT_EQ(counted()["vr.projective.packet"], 2);
    EXPECT_EQ(counted()["vr.projective.miss1"], 1);
    EXPECT_EQ(counted()["vr.projective.draw"], 1);

    // Outside the render pass the projections are not used.
    g_psx_render_pass_active = 0;
    send({0x02000000u, xy(0, 0), xy(320, 240)});
    project(3, 260, 100, 2.0f);
    run(7);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(210, 110), 0);
    EXPECT_EQ(counted()["vr.projective.packet"], 2);
    gpu_render_projective_end();
    gr_wide_configure(0, 0);
}

// Native-wide projection correction on OpenGL: a triangle that looks
// oversized only because the coprocessor saturated a vertex at x -1024 is
// drawn from the precise positions into the left band; without records for
// all its vertices it stays rejected.
TEST_F(GlProjective, AnOversizedTriangleWithASaturatedVertexIsRecovered) {
    Tamarind::test::WideGameplay gameplay;
    ASSERT_TRUE(open_native_wide_with_correction());
    put({0x200000FFu, xy(-1024, 100), xy(100, 60), xy(100, 140)});  // span 1124
    auto left_band_red = [] { return left_band_red_at(100); };
    const uint64_t before = gl_renderer_wide_triangle_recovery_count();
    precise(1, -1500 * 65536, 100 * 65536);
    precise(2, 100 * 65536 + 0x4000, 60 * 65536);
    run(4);
    EXPECT_FALSE(left_band_red()) << "the third vertex has no record";
    EXPECT_EQ(gl_renderer_wide_triangle_recovery_count(), before);

    precise(3, 100 * 65536, 140 * 65536);
    run(4);
    EXPECT_TRUE(left_band_red()) << "drawn from x -1500";
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(50, 100), c15(31, 0, 0)) << "and in the frame";
    EXPECT_EQ(gl_renderer_wide_triangle_recovery_count(), before + 1);
    uint64_t corrected = 0;
    gpu_ws_native_wide_projection_correction(&corrected);
    EXPECT_EQ(corrected, 1u) << "the saturated vertex";

    // A record that puts the saturated vertex inside the limit does not
    // explain the saturation.
    send({0x02000000u, xy(0, 0), xy(320, 240)});
    gr_wide_clear_margins(0, 0, 240, 0, 3);
    precise(1, -1000 * 65536, 100 * 65536);
    run(4);
    EXPECT_FALSE(left_band_red());
    gr_wide_configure(0, 0);
}

// The second half of a quad (vertices 2, 1, 3) is recovered on the records
// of its own three vertices: the first vertex's missing record does not
// matter to it, the last one's does.
TEST_F(GlProjective, AQuadsSecondHalfIsRecoveredOnItsOwnVertices) {
    Tamarind::test::WideGameplay gameplay;
    ASSERT_TRUE(open_native_wide_with_correction());
    // Second half (60,100), (100,140), (-1024,140): span 1124.
    put({0x380000FFu, xy(100, 60), 0xFFu, xy(100, 140), 0xFFu, xy(60, 100), 0xFFu, xy(-1024, 140)});
    auto left_band_red = [] { return left_band_red_at(130); };
    precise(3, 100 * 65536, 140 * 65536);
    precise(5, 60 * 65536, 100 * 65536);
    run(8);
    EXPECT_FALSE(left_band_red()) << "the last vertex has no record";

    precise(7, -1500 * 65536, 140 * 65536);
    run(8);
    EXPECT_TRUE(left_band_red()) << "drawn from x -1500 without a record of the first vertex";
    gr_wide_configure(0, 0);
}

}  // namespace

// A stereo pair on the OpenGL renderer: both eyes captured from the same
// state, published, the drawing rolled back.
TEST_F(GlRenderer, StereoPairIsCapturedAndPublished) {
    open(2);
    render_pass_reset_session();
    CPUState cpu{};
    const RenderPassPlan plan{16, 1, 0, 0, 64, 48};
    auto draw = [](CPUState*, void*, uint32_t eye) -> int {
        gr_fill_rect(8, 8, 16, 16, eye ? 0x7C00 : 0x001F);
        return 1;
    };
    const uint64_t reused = gl_renderer_pass_backups_reused();
    ASSERT_EQ(psx_mod_render_stereo(&cpu, &plan, draw, nullptr), 1);
    EXPECT_EQ(gl_renderer_pass_backups_reused(), reused + 1);  // the second eye kept the first eye's backup
    GlStereoPublished d{};
    gl_renderer_stereo_diag(&d);
    EXPECT_EQ(d.valid, 1u);
    EXPECT_EQ(d.pair_id, 1u);
    EXPECT_EQ(d.width, 128);
    EXPECT_EQ(d.height, 96);
    RenderStereoStats s{};
    render_stereo_get_stats(&s);
    EXPECT_EQ(s.pairs, 1u);
    EXPECT_EQ(s.checkpoint_reuses, 1u);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(10, 10), 0);
    EXPECT_EQ(gpu_px(10, 10), 0);
    render_pass_reset_session();
}

// The OpenGL renderer at a higher scale: what the window shows, wide surfaces,
// high-resolution windows and their queue, texture filters and replacement
// images.
#include <gtest/gtest.h>

#include "runtime/gpu/gl/gl_renderer_test_support.h"
#include "runtime/gpu/gl/gl_renderer_state.h"
#include "runtime/gpu/sw_internal.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/gpu/textures/texture_banks.h"
#include "support/hd_texture_pack_support.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <sys/stat.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// What the window shows: the 2x surface's 320 x 240 display area put on the
// window's own framebuffer and read back from there, against the software
// rasteriser's picture of the same frame doubled. TAMARIND_GL_SHOT names a
// PNG file to write the window picture to, for a person to look at.
TEST_F(GlRenderer, WindowShowsTheFrameAtTwiceTheScale) {
    open(2);
    int hr = 0;
    gl_renderer_scale_state(&hr, nullptr, nullptr, nullptr);
    ASSERT_EQ(hr, 2);
    const std::vector<uint32_t> frame = {
        cmd(0x02, 40, 60, 120), xy(0, 0), xy(320, 240),
        cmd(0x38, 30, 90, 30), xy(0, 140), rgb(30, 90, 30), xy(320, 140), rgb(120, 200, 60), xy(0, 240),
        rgb(120, 200, 60), xy(320, 240),
        cmd(0x2C, 128, 128, 128), xy(40, 40), static_cast<uint32_t>(kClutWord8) << 16 | uvw(0, 0, 0), xy(120, 30),
        static_cast<uint32_t>(kPage8) << 16 | uvw(16, 0, 0), xy(50, 120), uvw(0, 16, 0), xy(130, 110),
        uvw(16, 16, 0),
        cmd(0x30, 255, 0, 0), xy(180, 40), rgb(0, 255, 0), xy(290, 70), rgb(0, 0, 255), xy(200, 180),
        0xE1000000u | static_cast<uint32_t>(kPage4) | (1u << 5), cmd(0x66, 128, 128, 128), xy(140, 150),
        static_cast<uint32_t>(kClutWord4) << 16 | uvw(0, 0, 0), xy(48, 48),
        cmd(0x40, 255, 255, 255), xy(10, 230), xy(310, 200)};
    const StreamCase c{"window", frame, 2, 0.02};
    const std::vector<uint16_t> oracle = software_oracle(c);
    start_gl_frame();
    load_test_textures();
    send(frame);

    std::vector<uint8_t> surface(2048u * 1024u * 4u);
    int sw = 0, sh = 0;
    ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &sw, &sh), 1);
    ASSERT_EQ(sw, 2048);
    // Put the display area on the window, top row first, as a presenter does.
    SDL_Window* window = context_->window();
    SDL_ShowWindow(window);
    auto gen_fbo = reinterpret_cast<void (*)(int, unsigned*)>(SDL_GL_GetProcAddress("glGenFramebuffers"));
    auto bind_fbo = reinterpret_cast<void (*)(unsigned, unsigned)>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    auto fbo_tex = reinterpret_cast<void (*)(unsigned, unsigned, unsigned, unsigned, int)>(
        SDL_GL_GetProcAddress("glFramebufferTexture2D"));
    auto blit = reinterpret_cast<void (*)(int, int, int, int, int, int, int, int, unsigned, unsigned)>(
        SDL_GL_GetProcAddress("glBlitFramebuffer"));
    auto del_fbo = reinterpret_cast<void (*)(int, const unsigned*)>(SDL_GL_GetProcAddress("glDeleteFramebuffers"));
    ASSERT_TRUE(gen_fbo && bind_fbo && fbo_tex && blit && del_fbo);
    unsigned tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 640, 480, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 2048);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, surface.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gen_fbo(1, &fbo);
    bind_fbo(GL_READ_FRAMEBUFFER, fbo);
    fbo_tex(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    bind_fbo(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, 640, 480);
    blit(0, 0, 640, 480, 0, 480, 640, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    bind_fbo(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    std::vector<uint8_t> shown(640u * 480u * 4u);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    SDL_GL_SwapWindow(window);
    del_fbo(1, &fbo);
    glDeleteTextures(1, &tex);

    int beyond = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Window row 0 is at the bottom: it shows VRAM row 239.
            const uint8_t* p = &shown[((479u - static_cast<unsigned>(y)) * 640u + static_cast<unsigned>(x)) * 4u];
            const uint16_t o = oracle[(y / 2) * 1024 + x / 2];
            const int want[3] = {(o & 31) << 3, ((o >> 5) & 31) << 3, ((o >> 10) & 31) << 3};
            for (int k = 0; k < 3; ++k) {
                if (std::abs(p[k] - want[k]) > 2 * 8 + 7) {
                    ++beyond;
                    break;
                }
            }
        }
    }
    EXPECT_LE(beyond, 640 * 480 / 50) << "pixels of the window far from the software picture";
    if (const char* shot = std::getenv("TAMARIND_GL_SHOT")) {
        std::vector<uint8_t> top_first(shown.size());
        for (int y = 0; y < 480; ++y) {
            std::memcpy(&top_first[static_cast<size_t>(y) * 640 * 4], &shown[static_cast<size_t>(479 - y) * 640 * 4],
                        640 * 4);
        }
        for (size_t i = 3; i < top_first.size(); i += 4) top_first[i] = 255;
        EXPECT_NE(stbi_write_png(shot, 640, 480, 4, top_first.data(), 640 * 4), 0) << shot;
    }
}

}  // namespace

namespace {

// Wide surfaces: primitives are drawn again with the 4:3 frame in the middle,
// so what lies left of the frame shows in the left band; four framebuffers
// get a surface each and a fifth none.
TEST_F(GlRenderer, WideSurfacesTakeWhatLiesBesideTheFrame) {
    open(2);
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    int width = 0, offset = 0, has_target = 0, base = -1;
    gl_renderer_wide_state(&width, &offset, &has_target, &base);
    EXPECT_EQ(width, 704);
    EXPECT_EQ(offset, 32);
    ASSERT_EQ(has_target, 1);
    EXPECT_EQ(gl_renderer_projective_supported(), 1);
    gr_draw_flat_rect(-16, 10, 40, 10, 0x1F);  // reaches 16 columns left of the frame
    gl_renderer_flush_cpu_uploads();            // draws the batch (the dump would too)
    std::vector<uint32_t> wide(1000000);
    int w = 0, h = 0;
    const int n = gr_wide_dump_full(wide.data(), 1000000, &w, &h, 0);
    EXPECT_EQ(w, 1408);
    EXPECT_EQ(h, 710);
    EXPECT_EQ(n, 1408 * 710);
    // Words are 0xAARRGGBB; colour 0x1F is red 248.
    auto red_at = [&](int local_x, int y) {
        return (wide[static_cast<size_t>(y * 2) * 1408 + static_cast<size_t>(local_x * 2)] & 0xFFFFFFu) == 0xF80000u;
    };
    EXPECT_TRUE(red_at(32 - 10, 15)) << "left band";
    EXPECT_TRUE(red_at(32 + 10, 15)) << "frame";
    EXPECT_FALSE(red_at(32 - 20, 15)) << "left of the rectangle";
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(0, 15), 0x1F);
    EXPECT_EQ(px(23, 15), 0x1F);
    EXPECT_EQ(px(24, 15), 0);
    // Rows through render_wide_display: rows 500..511 only, alpha forced.
    std::vector<uint32_t> rows(1408 * 80);
    EXPECT_EQ(gr_render_wide_display(rows.data(), 1408 * 4, 0, 500, 40), 1408 * 24);
    EXPECT_EQ(rows[0] >> 24, 0xFFu);
    for (int b : {100, 200, 300}) {
        gr_wide_set_target(b);
        gl_renderer_wide_state(nullptr, nullptr, &has_target, nullptr);
        EXPECT_EQ(has_target, 1) << b;
    }
    gr_wide_set_target(400);
    gl_renderer_wide_state(nullptr, nullptr, &has_target, nullptr);
    EXPECT_EQ(has_target, 0) << "a fifth framebuffer gets no wide surface";
    EXPECT_EQ(gl_renderer_projective_supported(), 0);
    gr_wide_configure(0, 0);
    gl_renderer_wide_state(&width, nullptr, &has_target, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(has_target, 0);
}

// The wide view setter: a view switched off stores zeros whatever else it is
// given, the answer says whether the view is on, and what waits in the
// batches is drawn first only when the view changes.
TEST_F(GlRenderer, WideViewStoresZerosWhenOffAndFlushesOnlyOnAChange) {
    open(1);
    EXPECT_EQ(gr_wide_set_view(0, 0, 0, 0), 0);
    uint64_t reasons[8], textured = 0, flat = 0;
    int fv = 0, tv = 0;
    auto waiting = [&] {
        gl_renderer_batch_counts(reasons, &textured, &flat, &fv, &tv);
        return fv;
    };
    gr_draw_flat_triangle(10, 10, 50, 10, 10, 50, 0x1F);
    ASSERT_EQ(waiting(), 3);
    EXPECT_EQ(gr_wide_set_view(0, 5, 6, 7), 0);
    EXPECT_EQ(waiting(), 3) << "switched off with other values: the same view";
    EXPECT_EQ(gr_wide_set_view(1, 5, 6, 7), 1);
    EXPECT_EQ(waiting(), 0) << "a change draws what waits first";
    gr_draw_flat_triangle(10, 10, 50, 10, 10, 50, 0x1F);
    EXPECT_EQ(gr_wide_set_view(1, 5, 6, 7), 1);
    EXPECT_EQ(waiting(), 3) << "the same values again";
    EXPECT_EQ(gr_wide_set_view(0, 0, 0, 0), 0);
    EXPECT_EQ(waiting(), 0);
}

// Recorded for the render thread, the wide view setter answers what the
// direct one answers: whether the view is on.
TEST_F(GlRenderer, WideViewAnswersAlikeWhenRecordedForTheRenderThread) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_render_thread_frame_boundary();  // the held renderer goes back to its thread
    EXPECT_EQ(gr_wide_set_view(0, 5, 6, 7), 0);
    EXPECT_EQ(gr_wide_set_view(1, 5, 6, 7), 1);
    EXPECT_EQ(gr_wide_set_view(0, 0, 0, 0), 0);
    gl_renderer_render_thread_stop();
    EXPECT_EQ(gr_wide_set_view(1, 5, 6, 7), 1) << "direct again";
    EXPECT_EQ(gr_wide_set_view(0, 0, 0, 0), 0);
}

// A wide surface must fit the GPU's size limit at the dynamic-resolution
// ceiling, not only at the level shown now: a width that fits only below
// the ceiling is presented 4:3 from the start (and says so once).
TEST_F(GlRenderer, WideSurfacesFitAtTheDynamicResolutionCeiling) {
    psx_switch_set(PSX_SW_GL_MAX_DIM, "4096");
    open(4);
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    ASSERT_EQ(gl_renderer_step_internal_scale_now(1), 1);
    const struct {
        int width, margin, has_target;
        const char* words;
    } cases[] = {
        {1100, 390, 0, "native-wide surface 4400x2048 at 4x exceeds the GPU limit 4096; presenting 4:3"},
        {1024, 352, 1, nullptr},  // 4096 columns at the ceiling: fits
    };
    for (const auto& c : cases) {
        StderrCapture log;
        gr_wide_configure(c.width, c.margin);
        gr_wide_set_target(0);
        gr_wide_set_target(0);
        const std::string text = log.take();
        int has_target = -1;
        gl_renderer_wide_state(nullptr, nullptr, &has_target, nullptr);
        EXPECT_EQ(has_target, c.has_target) << c.width;
        if (c.words) {
            const size_t at = text.find(c.words);
            EXPECT_NE(at, std::string::npos) << text;
            EXPECT_EQ(text.find(c.words, at + 1), std::string::npos) << "said once: " << text;
        } else {
            EXPECT_EQ(text.find("exceeds the GPU limit"), std::string::npos) << text;
        }
    }
    gr_wide_configure(0, 0);
    gl_renderer_set_dynamic_resolution(0);
}

// Native widescreen end to end on OpenGL: the widescreen layer sizes the
// wide surface from the aspect (16:9 reveals 53 columns a side), selects the
// display buffer's surface, and a GP0 triangle wholly left of the 4:3 frame
// passes the widened drawing-area test and shows in the left band.
TEST_F(GlRenderer, NativeWideTriangleLeftOfTheFrameShowsInTheLeftBand) {
    Tamarind::test::WideGameplay gameplay;
    open(1);
    display_buffer_320x240();
    ws_mode = 2;
    const WsDrawConfig wide{16, 9, 1, 1, 0, 0, 0};
    gpu_ws_draw_set_config(&wide);
    ws_nw_sync_target();
    int width = 0, offset = 0, has_target = 0;
    gl_renderer_wide_state(&width, &offset, &has_target, nullptr);
    EXPECT_EQ(width, 426);
    EXPECT_EQ(offset, 53);
    ASSERT_EQ(has_target, 1);
    send({0x20000000u | rgb(255, 0, 0), xy(-60, 100), xy(-20, 100), xy(-40, 140)});
    send({0x20000000u | rgb(0, 0, 255), xy(140, 100), xy(180, 100), xy(160, 140)});
    gl_renderer_flush_cpu_uploads();
    std::vector<uint32_t> surf(426 * 512);
    int w = 0, h = 0;
    ASSERT_EQ(gr_wide_dump_full(surf.data(), static_cast<int>(surf.size()), &w, &h, 0), 426 * 512);
    ASSERT_EQ(w, 426);
    auto at = [&](int x, int y) { return surf[static_cast<size_t>(y) * 426 + static_cast<size_t>(x + 53)] & 0xFFFFFFu; };
    EXPECT_EQ(at(-40, 110), 0xF80000u) << "the triangle at x -40 is in the left band";
    EXPECT_EQ(at(160, 110), 0x0000F8u) << "the frame's own triangle";
    EXPECT_EQ(at(-40, 150), 0u);
    ws_mode = 0;
    const WsDrawConfig narrow{4, 3, 1, 1, 0, 0, 0};
    gpu_ws_draw_set_config(&narrow);
    ws_nw_sync_target();
    gr_wide_configure(0, 0);
}

// Red texels with the mask bit drawn semi-transparent at (x, y): colour and
// mask bit without the stencil.
static void masked_red_without_stencil(int x, int y) {
    const std::vector<uint16_t> texels(16 * 16, static_cast<uint16_t>(0x8000 | 0x1F));
    upload(640, 0, 16, 16, texels);
    gr_set_color_modulation(128, 128, 128, 1);
    gr_set_semi_transparency(1, 0);
    gr_draw_textured_rect(x, y, 16, 10, 0, 0, 0, 0, 10 | 2 << 7);
    gr_set_semi_transparency(0, 0);
    gl_renderer_flush_cpu_uploads();
}

// A wide view of 704 with margins of 32 at scale 2 whose target is the
// surface of VRAM x 0, with masked red in its left band.
static void wide_band_with_masked_red() {
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    int has_target = 0;
    gl_renderer_wide_state(nullptr, nullptr, &has_target, nullptr);
    ASSERT_EQ(has_target, 1);
    masked_red_without_stencil(-16, 10);
}

// Draws green over the masked red with the mask test on and expects the red
// kept.
static void green_over_masked_band_keeps_the_red() {
    gr_draw_flat_rect(-16, 10, 16, 10, static_cast<uint16_t>(0x1F << 5));  // green, mask-tested
    gr_set_mask_bits(0, 0);
    gl_renderer_flush_cpu_uploads();
    std::vector<uint32_t> wide(1408 * 1024);
    int w = 0, h = 0;
    ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 0);
    ASSERT_EQ(w, 1408);
    const uint32_t got = wide[static_cast<size_t>(15 * 2) * 1408 + static_cast<size_t>((32 - 8) * 2)] & 0xFFFFFFu;
    EXPECT_EQ(got & 0x00FF00u, 0u) << std::hex << got << ": the masked pixels were drawn over";
    EXPECT_NE(got & 0xFF0000u, 0u) << std::hex << got;
}

// A semi-transparent draw in a side band writes mask bits without the
// stencil; switching the mask test on rebuilds the band's stencil, so a
// mask-tested draw there keeps those pixels.
TEST_F(GlRenderer, WideBandStencilIsRebuiltForTheMaskTest) {
    open(2);
    wide_band_with_masked_red();
    int stale[4];
    uint64_t before[3], after[3];
    gl_renderer_wide_stencil_state(0, stale, before);
    EXPECT_EQ(stale[0], 32 - 16 - 2);
    EXPECT_EQ(stale[1], 8);
    EXPECT_EQ(stale[2], 32 + 3);
    EXPECT_EQ(stale[3], 23);
    gr_set_mask_bits(0, 1);
    gl_renderer_wide_stencil_state(0, stale, after);
    EXPECT_EQ(after[0], before[0] + 1) << "the band part alone";
    EXPECT_EQ(after[1], before[1] + static_cast<uint64_t>(32 - 14) * (23 - 8));
    EXPECT_EQ(after[2], before[2] + 1) << "the frame part waits for the frame copy";
    EXPECT_EQ(stale[0], 32);
    EXPECT_EQ(stale[2], 35);
    green_over_masked_band_keeps_the_red();
    gr_wide_configure(0, 0);
}

// Below output scale 2 switching the mask test on rebuilds every wide
// surface whole: each slot's stale rectangle is cleared, and the band's
// stencil follows its mask bits.
TEST_F(GlRenderer, AtScaleOneTheMaskSwitchRebuildsWideSurfacesWhole) {
    open(1);
    wide_band_with_masked_red();
    int stale[4];
    uint64_t before[3], after[3];
    gl_renderer_wide_stencil_state(0, stale, before);
    ASSERT_LT(stale[0], stale[2]) << "the band's draw left its stencil stale";
    uint8_t bit = 0xFF;
    ASSERT_EQ(gl_renderer_read_wide_stencil(0, 24, 15, 1, 1, &bit), 1);
    ASSERT_EQ(bit & 1, 0);
    gr_set_mask_bits(0, 1);
    for (int slot = 0; slot < 4; ++slot) {
        int rect[4] = {-1, -1, -1, -1};
        gl_renderer_wide_stencil_state(slot, rect, after);
        EXPECT_FALSE(rect[0] < rect[2] && rect[1] < rect[3]) << "slot " << slot << " kept a stale rectangle";
    }
    ASSERT_EQ(gl_renderer_read_wide_stencil(0, 24, 15, 1, 1, &bit), 1);
    EXPECT_EQ(bit & 1, 1) << "the masked red's stencil was not rebuilt";
    gr_set_mask_bits(0, 0);
    gr_wide_configure(0, 0);
}

// When the scratch refuses the rebuild as mask testing starts, the stencil
// stays stale and the next mask-tested draw rebuilds it: that draw keeps the
// masked pixels.
TEST_F(GlRenderer, RefusedStencilRebuildIsTriedAgainByTheNextMaskTestedDraw) {
    open(1);
    masked_red_without_stencil(100, 100);
    gl_renderer_test_refuse_scratch(1);
    gr_set_mask_bits(0, 1);
    gl_renderer_test_refuse_scratch(0);
    uint8_t stencil = 0xFF;
    ASSERT_EQ(gl_renderer_read_stencil(104, 104, 1, 1, &stencil), 1);
    EXPECT_EQ(stencil & 1, 0) << "the refused rebuild changed the stencil";
    gr_draw_flat_rect(96, 96, 32, 32, static_cast<uint16_t>(0x1F << 5));  // green, mask-tested
    gr_set_mask_bits(0, 0);
    gl_renderer_flush_cpu_uploads();
    uint16_t masked = 0, open_px = 0;
    ASSERT_EQ(gl_renderer_fbo_peek(104, 104, 1, 1, &masked), 1);
    ASSERT_EQ(gl_renderer_fbo_peek(98, 98, 1, 1, &open_px), 1);
    EXPECT_EQ(masked & 0x83E0u, 0x8000u) << std::hex << masked << ": the masked pixels were drawn over";
    EXPECT_NE(masked & 0x1Fu, 0u) << std::hex << masked;
    EXPECT_EQ(open_px, 0x1F << 5) << std::hex << open_px;
    ASSERT_EQ(gl_renderer_read_stencil(104, 104, 1, 1, &stencil), 1);
    EXPECT_EQ(stencil & 1, 1);
}

// Switching the mask test applies pending CPU uploads only when the switch
// rebuilds the stencil from the surface's mask bits; otherwise they wait for
// the next draw like any other.
TEST_F(GlRenderer, MaskSwitchesApplyPendingUploadsOnlyBeforeAStencilRebuild) {
    open(1);
    auto queued = [] {
        int uploads[5] = {-1, 0, 0, 0, 0};
        gl_renderer_diag(nullptr, uploads, nullptr);
        return uploads[0];
    };
    const std::vector<uint16_t> block(4 * 4, 0x7FFF);
    gl_renderer_flush_cpu_uploads();
    upload(300, 300, 4, 4, block);
    ASSERT_EQ(queued(), 1);
    gr_set_mask_bits(0, 1);  // the stencil is valid: nothing to rebuild
    EXPECT_EQ(queued(), 1) << "switching the mask test on applied the uploads";
    gr_set_mask_bits(0, 0);
    EXPECT_EQ(queued(), 1) << "switching the mask test off applied the uploads";

    masked_red_without_stencil(100, 100);
    upload(300, 300, 4, 4, block);
    ASSERT_EQ(queued(), 1);
    gr_set_mask_bits(0, 1);  // the stencil no longer follows the mask bits
    EXPECT_EQ(queued(), 0) << "the rebuild read the surface without the pending uploads";
    gr_set_mask_bits(0, 0);
}

// The same in a wide surface's side band: a refused rebuild keeps the stale
// rectangle whole and counts nothing, and the next mask-tested draw there
// rebuilds it.
TEST_F(GlRenderer, RefusedWideStencilRebuildKeepsItsStaleRectangle) {
    open(2);
    wide_band_with_masked_red();
    int stale[4], kept[4];
    uint64_t before[3], after[3];
    gl_renderer_wide_stencil_state(0, stale, before);
    ASSERT_LT(stale[0], stale[2]);
    gl_renderer_test_refuse_scratch(1);
    gr_set_mask_bits(0, 1);
    gl_renderer_test_refuse_scratch(0);
    gl_renderer_wide_stencil_state(0, kept, after);
    EXPECT_EQ(std::vector<int>(kept, kept + 4), std::vector<int>(stale, stale + 4)) << "the stale rectangle was dropped";
    EXPECT_EQ(after[0], before[0]) << "a refused rebuild counted";
    EXPECT_EQ(after[1], before[1]);
    green_over_masked_band_keeps_the_red();
    gl_renderer_wide_stencil_state(0, kept, after);
    EXPECT_GT(after[0], before[0]) << "the next mask-tested draw did not rebuild";
    gr_wide_configure(0, 0);
}

TEST_F(GlRenderer, RecordedWideTargetsAreMirroredForTheEmulationThread) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gr_wide_configure(704, 32);
    for (int b : {0, 100, 200, 300}) {
        gr_wide_set_target(b);
        EXPECT_EQ(gl_renderer_projective_supported(), 1) << b;
    }
    gr_wide_set_target(400);
    EXPECT_EQ(gl_renderer_projective_supported(), 0);
    gr_wide_set_target(100);  // a known base keeps its surface
    EXPECT_EQ(gl_renderer_projective_supported(), 1);
    int has_target = 0, base = -1;
    gl_renderer_wide_state(nullptr, nullptr, &has_target, &base);  // takes the renderer back
    EXPECT_EQ(has_target, 1);
    EXPECT_EQ(base, 100);
    gr_wide_configure(0, 0);
    gl_renderer_render_thread_stop();
}

}  // namespace

namespace {

using Tamarind::gl::HiwPlan;
using Tamarind::gl::hiw_bytes;
using Tamarind::gl::hiw_fits;
using Tamarind::gl::hiw_plan;

// Where a displayed range goes among the windows, by table.
TEST(GlWindowRules, PlacementAndFit) {
    const int none[1][2] = {{0, 0}};
    HiwPlan p = hiw_plan(none, 0, 100, 420);
    EXPECT_EQ(p.inside, -1);
    EXPECT_EQ(p.a, 64);
    EXPECT_EQ(p.b, 448);
    const int one[1][2] = {{0, 320}};
    p = hiw_plan(one, 1, 320, 640);
    EXPECT_EQ(p.u0, 0);
    EXPECT_EQ(p.u1, 640);
    EXPECT_EQ(p.u_mask, 1u) << "the union replaces the window";
    EXPECT_EQ(p.o_mask, 0u) << "[0, 320) ends where [320, 640) starts";
    EXPECT_EQ(hiw_plan(one, 1, 10, 300).inside, 0);
    EXPECT_EQ(hiw_plan(one, 1, 1000, 1024).b, 1024);
    const int two[2][2] = {{0, 128}, {256, 384}};
    p = hiw_plan(two, 2, 100, 300);
    EXPECT_EQ(p.o0, 0);
    EXPECT_EQ(p.o1, 384);
    EXPECT_EQ(p.o_mask, 3u);

    // 8 bytes a pixel: 64 columns at 2x are 1 MiB.
    EXPECT_EQ(hiw_bytes(0, 64, 2), 1u << 20);
    EXPECT_EQ(hiw_bytes(0, 64, 0), hiw_bytes(0, 64, 1));
    const int four[4][2] = {{0, 64}, {128, 192}, {256, 320}, {384, 448}};
    const uint64_t mib = 1u << 20;
    EXPECT_FALSE(hiw_fits(four, 4, 512, 576, 0, 2, 0, 0)) << "more than three would stay";
    EXPECT_TRUE(hiw_fits(four, 4, 512, 576, 1, 2, 0, 0));
    EXPECT_FALSE(hiw_fits(four, 4, 0, 576, 15, 2, 0, 6 * mib)) << "the union is 9 MiB";
    EXPECT_TRUE(hiw_fits(four, 3, 512, 576, 0, 2, 0, 6 * mib));
    EXPECT_FALSE(hiw_fits(none, 0, 0, 1024, 0, 4, 4095, 0)) << "4096 columns exceed the limit";
    EXPECT_TRUE(hiw_fits(none, 0, 0, 1024, 0, 4, 4096, 0));
    EXPECT_TRUE(hiw_fits(none, 0, 0, 1024, 0, 4, 0, 0));
}

// Window mode at 4x: VRAM stays at 1x (read back as the software picture),
// and the window over the displayed columns holds the same frame at 4x,
// fills, transfers and copies included. TAMARIND_GL_WINDOW_SHOT names a PNG
// file for the window picture.
TEST_F(GlRenderer, WindowModeFrameMatchesTheSoftwarePicture) {
    std::vector<uint8_t> first;
    for (bool thread : {false, true}) {
        psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
        open(4);
        int hr = 0, out = 0, window = 0;
        gl_renderer_scale_state(&hr, &out, nullptr, &window);
        ASSERT_EQ(window, 1);
        ASSERT_EQ(hr, 1);
        ASSERT_EQ(out, 4);
        int w0 = -1, w1 = -1;
        ASSERT_EQ(gl_renderer_hires_window(10, 300, &w0, &w1), 1);
        EXPECT_EQ(w0, 0);
        EXPECT_EQ(w1, 320);
        if (thread) {
            ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
        }
        std::vector<uint32_t> frame = {
            cmd(0x02, 40, 60, 120), xy(0, 0), xy(320, 240),
            cmd(0x38, 30, 90, 30), xy(0, 140), rgb(30, 90, 30), xy(320, 140), rgb(120, 200, 60), xy(0, 240),
            rgb(120, 200, 60), xy(320, 240),
            cmd(0x2C, 128, 128, 128), xy(40, 40), static_cast<uint32_t>(kClutWord8) << 16 | uvw(0, 0, 0),
            xy(120, 30), static_cast<uint32_t>(kPage8) << 16 | uvw(16, 0, 0), xy(50, 120), uvw(0, 16, 0),
            xy(130, 110), uvw(16, 16, 0),
            cmd(0x30, 255, 0, 0), xy(180, 40), rgb(0, 255, 0), xy(290, 70), rgb(0, 0, 255), xy(200, 180),
            cmd(0x22, 255, 255, 0), xy(150, 150), xy(260, 160), xy(170, 230),
            cmd(0x02, 200, 0, 0), xy(192, 200), xy(64, 24),
            cmd(0x80, 0, 0, 0), xy(40, 40), xy(240, 100), xy(48, 40),
            0xA0000000u, xy(20, 200), xy(8, 4)};
        for (int i = 0; i < 16; ++i) frame.push_back(static_cast<uint32_t>(c15(31, i * 2, 0) | c15(0, 31, i * 2) << 16));
        const StreamCase c{"window mode", frame, 2, 0.02};
        const std::vector<uint16_t> oracle = software_oracle(c);
        start_gl_frame();
        load_test_textures();
        send(frame);

        std::vector<uint8_t> picture(1280u * 2048u * 4u);
        int width = 0, height = 0;
        ASSERT_EQ(gl_renderer_read_hires_window(0, 320, picture.data(), picture.size(), &width, &height), 1);
        ASSERT_EQ(width, 1280);
        ASSERT_EQ(height, 2048);
        int beyond = 0;
        for (int y = 0; y < 240 * 4; ++y) {
            for (int x = 0; x < 320 * 4; ++x) {
                const uint8_t* p = &picture[(static_cast<size_t>(y) * 1280 + static_cast<size_t>(x)) * 4];
                const uint16_t o = oracle[(y / 4) * 1024 + x / 4];
                const int want[3] = {(o & 31) << 3, ((o >> 5) & 31) << 3, ((o >> 10) & 31) << 3};
                for (int k = 0; k < 3; ++k) {
                    if (std::abs(p[k] - want[k]) > 2 * 8 + 7) {
                        ++beyond;
                        break;
                    }
                }
            }
        }
        // Edges at 4x fall inside the 1x picture's pixels: a few per cent.
        EXPECT_LE(beyond, 1280 * 960 * 3 / 100) << "window pixels far from the software picture, thread " << thread;
        if (thread) {
            EXPECT_TRUE(std::equal(picture.begin(), picture.end(), first.begin())) << "render thread on = off";
        } else {
            first = picture;
        }
        // The transfer's first pixel, a 4 x 4 block at its place.
        const uint8_t* t = &picture[(static_cast<size_t>(200 * 4 + 2) * 1280 + 20 * 4 + 3) * 4];
        EXPECT_EQ(t[0], 248);
        EXPECT_EQ(t[1], 0);
        gl_renderer_sync_cpu();
        expect_matches_oracle(c, oracle);
        if (const char* shot = std::getenv(thread ? "TAMARIND_GL_WINDOW_SHOT" : "TAMARIND_GL_WINDOW_SHOT_OFF")) {
            std::vector<uint8_t> top(1280u * 960u * 4u);
            std::memcpy(top.data(), picture.data(), top.size());
            for (size_t i = 3; i < top.size(); i += 4) top[i] = 255;
            EXPECT_NE(stbi_write_png(shot, 1280, 960, 4, top.data(), 1280 * 4), 0) << shot;
        }
        gl_renderer_render_thread_stop();
        gl_backend_get()->set_scale(1);
        context_.reset();
        psx_switches_clear();
        reset_gpu();
    }
}

uint64_t queue_stat(int i) {
    uint64_t s[6];
    gl_renderer_hires_queue_stats(s);
    return s[i];
}

// What the queue takes: nothing left of every window without a wide pass;
// 300 batches grow its records from 256 to 512; a flush replays them into
// the window and empties it.
TEST_F(GlRenderer, DeferredQueueTakesWhatTheWindowsShow) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    int w0 = 0, w1 = 0;
    ASSERT_EQ(gl_renderer_hires_window(512, 600, &w0, &w1), 1);
    EXPECT_EQ(w0, 512);
    EXPECT_EQ(w1, 640);
    const uint64_t cmds = queue_stat(0);
    send({0xE3000000u, 0xE4000000u | 255u | (511u << 10)});
    send({cmd(0x20, 0, 255, 0), xy(10, 10), xy(100, 10), xy(10, 100), 0xE5000000u | 1u});
    EXPECT_EQ(queue_stat(0), cmds) << "left of every window";
    send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10)});
    for (int i = 0; i < 300; ++i) {
        send({cmd(0x20, 0, 255, 0), xy(520, 10), xy(600, 10), xy(520, 100),
              0xE5000000u | static_cast<uint32_t>(i & 1)});
    }
    EXPECT_GE(queue_stat(0), cmds + 300);
    EXPECT_GE(queue_stat(4), 300u);
    EXPECT_EQ(queue_stat(5), 512u);
    const uint64_t flushes = queue_stat(1), draws = queue_stat(3);
    std::vector<uint8_t> picture(256u * 1024u * 4u);
    int width = 0, height = 0;
    ASSERT_EQ(gl_renderer_read_hires_window(512, 600, picture.data(), picture.size(), &width, &height), 1);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(queue_stat(1), flushes + 1);
    EXPECT_GE(queue_stat(3), draws + 300);
    EXPECT_EQ(queue_stat(4), 0u);
    const uint8_t* p = &picture[(static_cast<size_t>(20 * 2) * 256 + (530 - 512) * 2) * 4];
    EXPECT_EQ(p[1], 248) << "the triangle in the window";
    EXPECT_EQ(p[0], 0);
}

// A 2x window over VRAM x 0..640 whose wide surface has 704 columns (32 on
// each side), with bloom classification on and the backdrop stretch off;
// put back at the end of the scope. The picture and the bloom-source marks
// are read at a native point, in VRAM and in the window's frame.
struct BloomWindow {
    BloomWindow() {
        gl_renderer_set_bloom_classification(1);
        gr_wide_configure(704, 32);
        gr_wide_set_target(0);
        int w0 = 0, w1 = 0;
        opened = gl_renderer_hires_window(0, 640, &w0, &w1) == 1;
        g_ws_bd_stretch_on = 0;
    }
    ~BloomWindow() {
        g_ws_bd_stretch_on = stretch;
        gl_renderer_set_bloom_classification(0);
        gr_wide_configure(0, 0);
    }
    static int vram_bloom(int x, int y) {
        uint8_t b = 0;
        EXPECT_EQ(gl_renderer_read_stencil(x, y, 1, 1, &b), 1);
        return (b >> 1) & 1;
    }
    static int frame_bloom(int x, int y) {
        uint8_t b = 0;
        EXPECT_EQ(gl_renderer_read_wide_stencil(0, (32 + x) * 2, y * 2, 1, 1, &b), 1);
        return (b >> 1) & 1;
    }
    // The frame's pixel at a native point (0 when the dump fails).
    static uint32_t frame_rgb(int x, int y) {
        std::vector<uint32_t> wide(704u * 2u * 512u * 2u);
        int w = 0, h = 0;
        if (gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0) <= 0 || w != 704 * 2) {
            ADD_FAILURE() << "no wide dump of 1408 columns (" << w << ")";
            return 0;
        }
        return wide[static_cast<size_t>(y * 2) * 1408 + static_cast<size_t>((32 + x) * 2)] & 0xFFFFFFu;
    }
    const int stretch = g_ws_bd_stretch_on;
    bool opened = false;
};

// In window mode the frame of a wide surface comes from the window that
// holds it; with bloom classification on, the window's bloom-source marks
// come along with its colour.
TEST_F(GlRenderer, WideFrameFromAWindowKeepsItsBloomSources) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    BloomWindow scene;
    ASSERT_TRUE(scene.opened);
    // An additive triangle inside the frame: with no backdrop stretch,
    // wide-fast mode leaves it to the frame copy.
    send({0xE1000000u | 1u << 5, cmd(0x22, 80, 80, 80), xy(100, 100), xy(140, 100), xy(100, 140)});
    EXPECT_EQ(BloomWindow::frame_rgb(110, 110) & 0xFF0000u, 0x500000u) << "the frame";
    EXPECT_EQ(BloomWindow::frame_bloom(110, 110), 1) << "bloom source";
}

// The same for a textured batch replayed from the deferred queue, which keeps
// no 3D flag: its additive texels with bit 15 are bloom sources in the
// window's frame as in VRAM, and its texels without bit 15 are not.
TEST_F(GlRenderer, WideFrameFromAWindowKeepsTheBloomSourcesOfTexturedDraws) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    BloomWindow scene;
    ASSERT_TRUE(scene.opened);
    std::vector<uint16_t> page(16 * 16);
    for (int i = 0; i < 16 * 16; ++i) page[i] = (i % 16) < 8 ? 0x8000 | c15(31, 0, 0) : c15(0, 31, 0);
    upload(640, 0, 16, 16, page);
    // An additive (mode 1) raw sprite from the 15-bit page at x 640.
    send({0xE1000100u | 10u | 1u << 5, 0x67u << 24, xy(100, 100), 0u, xy(16, 16)});
    EXPECT_EQ(BloomWindow::vram_bloom(104, 104), 1) << "additive texel with bit 15, in VRAM";
    EXPECT_EQ(BloomWindow::vram_bloom(112, 104), 0) << "texel without bit 15, in VRAM";
    EXPECT_EQ(BloomWindow::frame_rgb(104, 104) & 0xFF0000u, 0xF80000u) << "the frame";
    EXPECT_EQ(BloomWindow::frame_bloom(104, 104), 1) << "additive texel with bit 15, in the window's frame";
    EXPECT_EQ(BloomWindow::frame_bloom(112, 104), 0) << "texel without bit 15, in the window's frame";
}

// An opaque textured batch (only under the mask test) replayed from the
// deferred queue clears the class of what lies under its 2D texels in the
// window's frame, as it does in VRAM; beside it the class stays.
TEST_F(GlRenderer, AnOpaqueTexturedDrawReplayedIntoAWindowClearsTheBloomSourceBeneath) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    BloomWindow scene;
    ASSERT_TRUE(scene.opened);
    std::vector<uint16_t> page(16 * 16, c15(0, 31, 0));
    upload(640, 0, 16, 16, page);
    // An additive rectangle marks; an opaque raw sprite under the mask test
    // covers its left part.
    send({0xE1000000u | 1u << 5, cmd(0x62, 80, 80, 80), xy(100, 100), xy(32, 32)});
    send({0xE6000002u});
    send({0xE1000100u | 10u, 0x65u << 24, xy(100, 100), 0u, xy(16, 16)});
    send({0xE6000000u});
    EXPECT_EQ(BloomWindow::vram_bloom(104, 104), 0) << "under the opaque sprite, in VRAM";
    EXPECT_EQ(BloomWindow::vram_bloom(124, 104), 1) << "beside it, in VRAM";
    EXPECT_EQ(BloomWindow::frame_rgb(104, 104) & 0x00FF00u, 0x00F800u) << "the sprite";
    EXPECT_EQ(BloomWindow::frame_bloom(104, 104), 0) << "under the opaque sprite, in the window's frame";
    EXPECT_EQ(BloomWindow::frame_bloom(124, 104), 1) << "beside it, in the window's frame";
}

// With windows allocated, a flat batch's wide pass waits in the deferred
// queue only while no widescreen ablation is asked: at level 2 (wide draws
// skipped) it is not drawn into the wide surface at all, as a textured
// batch's is not.
TEST_F(GlRenderer, AnAblatedFlatWidePassSkipsTheQueueInWindowMode) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    const int stretch = g_ws_bd_stretch_on;
    g_ws_bd_stretch_on = 0;
    gr_wide_configure(704, 32);
    gr_wide_set_target(100);
    int w0 = 0, w1 = 0;
    ASSERT_EQ(gl_renderer_hires_window(0, 640, &w0, &w1), 1);
    send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10)});
    // Left of the frame (VRAM x 100 on): wide-local x 2 .. 22, in the band.
    auto band_green = [&](int level) {
        gl_renderer_set_ws_ablate(level);
        gr_wide_clear(100, 0, 512, 0);
        send({cmd(0x20, 0, 255, 0), xy(70, 10), xy(90, 10), xy(70, 40)});
        std::vector<uint32_t> wide(704u * 2u * 512u * 2u);
        int w = 0, h = 0;
        const int got = gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 100);
        gl_renderer_set_ws_ablate(0);
        EXPECT_GT(got, 0);
        EXPECT_EQ(w, 704 * 2);
        if (got <= 0 || w != 704 * 2) return 0u;
        return (wide[static_cast<size_t>(15 * 2) * 1408 + 8 * 2] >> 8) & 0xFFu;
    };
    EXPECT_EQ(band_green(0), 248u) << "the wide pass, through the queue";
    EXPECT_EQ(band_green(2), 0u) << "ablated: no wide draw";
    g_ws_bd_stretch_on = stretch;
    gr_wide_configure(0, 0);
}

// A wide pass queued while a render pass runs takes only the pass's rows, as
// every drawing into the wide surfaces does, not its whole drawing area; the
// queue keeps to it in window mode too (where the passes refuse to start
// today, so the pass is set here by hand).
TEST_F(GlRenderer, AWidePassQueuedInWindowModeKeepsToTheRenderPassRows) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    gr_wide_configure(704, 32);
    gr_wide_set_target(100);
    int w0 = 0, w1 = 0;
    ASSERT_EQ(gl_renderer_hires_window(0, 640, &w0, &w1), 1);
    send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10)});
    ASSERT_NE(glrender::g_wide_cur, 0u);
    const std::vector<float> tri(3 * 6, 0.0f);
    glrender::s_pass_active = 1;
    glrender::s_pass_x = 0;
    glrender::s_pass_w = 1024;
    glrender::s_pass_y = 100;
    glrender::s_pass_h = 20;
    const int queued = glrender::hiw_enqueue_batch(2, tri.data(), 3, -1, 0, nullptr, 1, 0);
    int rows[2] = {-1, -1}, cols[2] = {-1, -1};
    if (glrender::s_hq_n > 0) {
        const HqCmd& c = glrender::s_hq[glrender::s_hq_n - 1];
        rows[0] = c.wsc[1], rows[1] = c.wsc[3];
        cols[0] = c.wsc[0], cols[1] = c.wsc[2];
    }
    glrender::s_pass_active = 0;
    glrender::hiw_flush_queue();
    gr_wide_configure(0, 0);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(rows[0], 100) << "the pass's first row";
    EXPECT_EQ(rows[1], 20) << "the pass's rows";
    EXPECT_EQ(cols[0], 0) << "the whole wide surface's columns in window mode";
    EXPECT_EQ(cols[1], 704);
}

// With the sampler units set at each textured draw (PSX_GL_SAMPLER_UNITS_ONCE
// "0") a flush names them again before its first command: a window the VRAM
// unit, a wide surface the VRAM and palette units, so that a unit some other
// drawing left on the textured program is not sampled. With the units set
// once at set-up the flush leaves them alone.
TEST_F(GlRenderer, AFlushNamesTheSamplerUnitsWhenTheyAreSetAtEachDraw) {
    struct Restore {
        int each_draw = glrender::s_sampler_units_each_draw;
        ~Restore() { glrender::s_sampler_units_each_draw = each_draw; }
    } restore;
    struct Case {
        const char* name;
        int each_draw;
        bool windows;
        int vram, palette;  // -1: not asked
    };
    const Case cases[] = {
        {"a window, units at each draw", 1, true, 0, -1},
        {"the wide tail, units at each draw", 1, false, 0, 1},
        {"a window, units once", 0, true, 5, 5},
        {"the wide tail, units once", 0, false, 5, 5},
    };
    for (const Case& k : cases) {
        psx_switch_set(PSX_SW_GL_HIRES_WINDOW, k.windows ? "1" : nullptr);
        open(2);
        auto get_uniform = reinterpret_cast<PFNGLGETUNIFORMIVPROC>(glrender::load_proc("glGetUniformiv"));
        ASSERT_NE(get_uniform, nullptr);
        glrender::s_sampler_units_each_draw = k.each_draw;
        if (k.windows) {
            ASSERT_EQ(gl_renderer_hires_window(0, 640, nullptr, nullptr), 1) << k.name;
        } else {
            ASSERT_TRUE(wide_target_at_zero()) << k.name;
        }
        send({0xE3000000u, 0xE4000000u | 1023u | (511u << 10)});
        glrender::p_glUseProgram(glrender::s_tex_prog);
        glrender::p_glUniform1i(glrender::s_uVram, 5);
        glrender::p_glUniform1i(glrender::s_uPalette, 5);
        // An untextured command: no textured draw names the units for it.
        const std::vector<float> tri(3 * 6, 0.0f);
        EXPECT_EQ(glrender::hiw_enqueue_geo(tri.data(), 3, -1, 0, k.windows ? 0 : 1, 0),
                  k.windows ? 0 : 1)
            << k.name;
        ASSERT_EQ(glrender::s_hq_n, 1) << k.name;
        glrender::hiw_flush_queue();
        EXPECT_EQ(glrender::s_hq_n, 0) << k.name;
        glrender::p_glUseProgram(glrender::s_tex_prog);
        GLint prog = 0, vram = -1, palette = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &prog);
        ASSERT_NE(prog, 0) << k.name;
        get_uniform(static_cast<GLuint>(prog), glrender::p_glGetUniformLocation(prog, "u_vram"), &vram);
        get_uniform(static_cast<GLuint>(prog), glrender::p_glGetUniformLocation(prog, "u_palette"), &palette);
        EXPECT_EQ(vram, k.vram) << k.name;
        if (k.palette >= 0) {
            EXPECT_EQ(palette, k.palette) << k.name;
        }
        // The next case, and test, start from the units set-up gives.
        glrender::p_glUniform1i(glrender::s_uVram, 0);
        glrender::p_glUniform1i(glrender::s_uPalette, 1);
        gl_renderer_set_wide_fast(1);
        gr_wide_configure(0, 0);
    }
}

// Window placement against a budget: two windows apart when the union does
// not fit, a fill across both clears its part of each, and a fifth range
// beside four is refused with the count 4.
TEST_F(GlRenderer, WindowsMergeOrStandApartByBudget) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    psx_switch_set(PSX_SW_GL_VRAM_BUDGET_MB, "6");
    open(2);
    gl_renderer_set_accurate_blending(0);  // clear colours read back as k/31
    int out = 0, window = 0;
    gl_renderer_scale_state(nullptr, &out, nullptr, &window);
    ASSERT_EQ(window, 1);
    ASSERT_EQ(out, 2);
    int a = 0, b = 0;
    ASSERT_EQ(gl_renderer_hires_window(0, 64, &a, &b), 1);
    ASSERT_EQ(gl_renderer_hires_window(70, 128, &a, &b), 1);
    EXPECT_EQ(a, 0) << "the union [0, 128) fits and replaces [0, 64)";
    EXPECT_EQ(b, 128);
    ASSERT_EQ(gl_renderer_hires_window(512, 576, &a, &b), 1);
    int spans[8] = {};
    ASSERT_EQ(gl_renderer_hires_windows(spans), 2) << "[0, 576) is 9 MiB";
    EXPECT_EQ(spans[2], 512);
    gr_fill_rect(96, 8, 448, 4, 0x7C00);
    std::vector<uint8_t> picture(128u * 2u * 1024u * 4u);
    int w = 0, h = 0;
    ASSERT_EQ(gl_renderer_read_hires_window(0, 128, picture.data(), picture.size(), &w, &h), 1);
    auto blue_at = [&](int x, int y) { return picture[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4 + 2]; };
    EXPECT_EQ(blue_at(100 * 2, 9 * 2), 255);
    EXPECT_EQ(blue_at(90 * 2, 9 * 2), 0);
    ASSERT_EQ(gl_renderer_read_hires_window(512, 576, picture.data(), picture.size(), &w, &h), 1);
    EXPECT_EQ(blue_at((530 - 512) * 2, 9 * 2), 255);
    EXPECT_EQ(blue_at((550 - 512) * 2, 9 * 2), 0);
    ASSERT_EQ(gl_renderer_hires_window(256, 300, &a, &b), 1);
    ASSERT_EQ(gl_renderer_hires_window(384, 400, &a, &b), 1);
    ASSERT_EQ(gl_renderer_hires_windows(spans), 4);
    StderrCapture log;
    EXPECT_EQ(gl_renderer_hires_window(768, 800, &a, &b), 0);
    const std::string text = log.take();
    EXPECT_NE(text.find("tamarind: GL high-resolution window [768,832) at 2x does not fit beside 4 tiles"),
              std::string::npos)
        << text;
}

// Two red triangles in separate batches (a draw-offset change between).
void two_red_batches() {
    send({cmd(0x20, 255, 0, 0), xy(10, 10), xy(100, 10), xy(10, 100), 0xE5000000u | 1u});
    send({cmd(0x20, 255, 0, 0), xy(10, 110), xy(100, 110), xy(10, 200), 0xE5000000u});
}

// Two batches for one wide surface in window mode: queued with their wide
// pass and replayed with one binding of the surface.
TEST_F(GlRenderer, QueuedWidePassesBindTheirSurfaceOnce) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    ASSERT_TRUE(wide_target_at_zero());
    const uint64_t binds = queue_stat(2), cmds = queue_stat(0);
    two_red_batches();
    EXPECT_EQ(queue_stat(0), cmds + 2);
    std::vector<uint32_t> wide(1408u * 1024u);
    int w = 0, h = 0;
    ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 0);
    EXPECT_EQ(queue_stat(2), binds + 1);
    ASSERT_EQ(w, 1408);
    EXPECT_EQ(wide[static_cast<size_t>(20 * 2) * 1408 + (32 + 20) * 2] & 0xFFFFFFu, 0xF80000u);
    EXPECT_EQ(wide[static_cast<size_t>(120 * 2) * 1408 + (32 + 20) * 2] & 0xFFFFFFu, 0xF80000u);
    gl_renderer_set_wide_fast(1);
}

// Configuring the wide view, even to the same geometry, draws what waits in
// the queue first.
TEST_F(GlRenderer, AWideConfigurationDrawsTheQueueFirst) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    ASSERT_TRUE(wide_target_at_zero());
    two_red_batches();
    ASSERT_EQ(queue_stat(4), 2u);
    const uint64_t flushes = queue_stat(1);
    gr_wide_configure(704, 32);
    EXPECT_EQ(queue_stat(4), 0u);
    EXPECT_EQ(queue_stat(1), flushes + 1);
    gl_renderer_set_wide_fast(1);
}

// Outside window mode a flush of the wide tail leaves the VRAM surface bound.
TEST_F(GlRenderer, AFlushedWideTailLeavesTheVramSurfaceBound) {
    open(2);
    ASSERT_TRUE(wide_target_at_zero());
    two_red_batches();
    ASSERT_EQ(queue_stat(4), 2u);
    gr_wide_configure(704, 32);
    ASSERT_EQ(queue_stat(4), 0u);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_NE(bound, 0);
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
}

// In wide-fast mode a batch the 4:3 centre holds gets no wide pass: vertex x
// are pixel edges, so one whose right end is the centre's right edge covers
// only centre pixels; one a pixel further reaches the side band.
TEST_F(GlRenderer, ABatchEndingAtTheCentresRightEdgeHasNoWidePass) {
    open(2);
    gl_renderer_set_wide_fast(1);
    ASSERT_TRUE(wide_target(384, 32));  // centre: VRAM x 0 to 320
    const int stretch = g_ws_bd_stretch_on;
    g_ws_bd_stretch_on = 0;
    const struct {
        int right;
        uint64_t queued;
    } cases[] = {{320, 0u}, {321, 1u}};
    for (const auto& c : cases) {
        const uint64_t before = queue_stat(0);
        send({cmd(0x20, 255, 0, 0), xy(280, 10), xy(c.right, 10), xy(280, 50)});
        gl_renderer_flush_cpu_uploads();
        EXPECT_EQ(queue_stat(0), before + c.queued) << "right end " << c.right;
    }
    g_ws_bd_stretch_on = stretch;
    gr_wide_configure(0, 0);
}

}  // namespace

namespace {

// A flat rectangle filling the whole view paints its rows across the wide
// surface, side bands included; a narrower one stays where it is drawn.
TEST_F(GlRenderer, BackdropRectanglePaintsTheWholeWideRows) {
    open(2);
    ASSERT_TRUE(wide_target_at_zero());
    gr_draw_flat_rect(0, 10, 640, 10, c15(0, 31, 0));
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_NE(bound, 0) << "the rows are painted and the VRAM surface is bound again";
    gr_draw_flat_rect(0, 40, 600, 10, c15(0, 0, 31));
    gl_renderer_flush_cpu_uploads();  // a dump leaves the untextured batch waiting
    std::vector<uint32_t> wide(1408u * 1024u);
    int w = 0, h = 0;
    ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 0);
    ASSERT_EQ(w, 1408);
    auto rgb_at = [&](int x, int y) { return wide[static_cast<size_t>(y * 2) * 1408 + x * 2] & 0xFFFFFFu; };
    for (int x : {2, 20, 300, 690, 703}) EXPECT_EQ(rgb_at(x, 15), 0x00F800u) << x;
    EXPECT_EQ(rgb_at(20, 45), 0u) << "a narrower rectangle leaves the band";
    EXPECT_EQ(rgb_at(300, 45), 0x0000F8u);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(5, 15), c15(0, 31, 0)) << "VRAM as ever";
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
}

// Outside window mode the wide passes wait in the wide tail, one binding for
// a run on the same surface; switched off they are drawn at once. A queue
// that cannot grow is drawn before the batch that did not fit, whose wide
// pass then follows at once, in order.
TEST_F(GlRenderer, WideTailOutsideWindowModeKeepsTheOrder) {
    for (const char* queue_switch : {static_cast<const char*>(nullptr), "0"}) {
        const bool queued = queue_switch == nullptr;
        psx_switch_set(PSX_SW_GL_WIDE_QUEUE, queue_switch);
        open(2);
        ASSERT_TRUE(wide_target_at_zero());
        const uint64_t binds = queue_stat(2), cmds = queue_stat(0);
        two_red_batches();
        // Green, then blue over it once the queue can take no more.
        send({cmd(0x20, 0, 255, 0), xy(200, 10), xy(300, 10), xy(200, 100), 0xE5000000u | 1u});
        EXPECT_EQ(queue_stat(4), queued ? 3u : 0u) << "waiting";
        gl_renderer_test_fail_queue_growth(1);
        send({cmd(0x20, 0, 0, 255), xy(200, 10), xy(300, 10), xy(200, 100), 0xE5000000u});
        gl_renderer_flush_cpu_uploads();
        gl_renderer_test_fail_queue_growth(0);
        EXPECT_EQ(queue_stat(4), 0u) << "drawn before the blue triangle";
        EXPECT_EQ(queue_stat(0), cmds + (queued ? 3 : 0));
        EXPECT_EQ(queue_stat(2), binds + (queued ? 1 : 0));
        std::vector<uint32_t> wide(1408u * 1024u);
        int w = 0, h = 0;
        ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 0);
        ASSERT_EQ(w, 1408);
        auto rgb_at = [&](int x, int y) { return wide[static_cast<size_t>(y * 2) * 1408 + (32 + x) * 2] & 0xFFFFFFu; };
        EXPECT_EQ(rgb_at(20, 20), 0xF80000u) << queue_switch;
        EXPECT_EQ(rgb_at(20, 120), 0xF80000u);
        EXPECT_EQ(rgb_at(210, 20), 0x0000F8u) << "blue over green";
        gl_renderer_set_wide_fast(1);
        gr_wide_configure(0, 0);
    }
}

// A dump of a wide surface holds everything drawn so far, the untextured
// batch still open included.
TEST_F(GlRenderer, WideDumpTakesTheOpenUntexturedBatch) {
    open(2);
    ASSERT_TRUE(wide_target_at_zero());
    send({cmd(0x20, 0, 255, 0), xy(200, 10), xy(300, 10), xy(200, 100)});
    std::vector<uint32_t> wide(1408u * 1024u);
    int w = 0, h = 0;
    ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 0);
    ASSERT_EQ(w, 1408);
    EXPECT_EQ(wide[static_cast<size_t>(20 * 2) * 1408 + (32 + 210) * 2] & 0xFFFFFFu, 0x00F800u);
    EXPECT_EQ(gr_wide_dump_full(nullptr, 0, &w, &h, 0), 0) << "no buffer, nothing written";
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
}

// A GL error some earlier work left pending is not taken for the failure of
// a wide surface being made.
TEST_F(GlRenderer, AnEarlierGlErrorDoesNotRefuseAWideSurface) {
    open(2);
    glEnable(GL_NONE);  // leaves GL_INVALID_ENUM pending
    EXPECT_TRUE(wide_target_at_zero());
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
}

// Rows read from a wide surface hold the wide passes still waiting in the
// queue, also when the frame is not copied in from VRAM (wide-fast off).
TEST_F(GlRenderer, WideRowsHoldTheQueuedWidePasses) {
    open(2);
    ASSERT_TRUE(wide_target_at_zero());
    two_red_batches();
    ASSERT_EQ(queue_stat(4), 2u) << "both wide passes wait";
    std::vector<uint32_t> rows(1408u * 2u);
    ASSERT_EQ(gr_render_wide_display(rows.data(), 1408 * 4, 0, 20, 1), 1408 * 2);
    EXPECT_EQ(queue_stat(4), 0u);
    EXPECT_EQ(rows[(32 + 20) * 2] & 0xFFFFFFu, 0xF80000u);
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
}

// A caller whose rows are narrower than the wide surface (its width changed
// under the caller) gets each row cut to its pitch and nothing past its rows.
TEST_F(GlRenderer, WideRowsAreCutToTheCallersPitch) {
    open(1);
    ASSERT_TRUE(wide_target_at_zero());
    std::vector<uint32_t> rows(640u * 4u + 64u, 0x12345678u);
    EXPECT_EQ(gr_render_wide_display(rows.data(), 640 * 4, 0, 10, 4), 640 * 4);
    EXPECT_EQ(rows[639] >> 24, 0xFFu) << "the last pixel of the first row";
    for (size_t i = 640u * 4u; i < rows.size(); ++i) ASSERT_EQ(rows[i], 0x12345678u) << "past the rows: " << i;
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
}

// Bloom-source classification: additive and 3D drawing mark stencil bit 1,
// opaque 2D drawing and fills clear it, and the colour passes are untouched.
TEST_F(GlRenderer, BloomSourcesAreMarkedInStencilBitOne) {
    open(1);
    gl_renderer_set_bloom_classification(1);
    ASSERT_EQ(gl_renderer_bloom_classification(), 1);
    EXPECT_EQ(gl_renderer_pgxp_render_wanted(), 1) << "precise vertices tell 3D apart";
    expect_stream_cases_match();
    start_gl_frame();
    std::vector<uint16_t> page(16 * 16);
    for (int i = 0; i < 16 * 16; ++i) page[i] = (i % 16) < 8 ? 0x8000 | c15(31, 0, 0) : c15(0, 31, 0);
    upload(640, 0, 16, 16, page);
    auto bloom = [](int x, int y) {
        uint8_t b = 0;
        EXPECT_EQ(gl_renderer_read_stencil(x, y, 1, 1, &b), 1);
        return (b >> 1) & 1;
    };
    auto semi_rect = [](int mode, int x, int y) {
        send({0xE1000000u | static_cast<uint32_t>(mode) << 5, cmd(0x62, 80, 80, 80), xy(x, y), xy(32, 32)});
    };
    auto sprite = [](int mode, uint32_t op, int x, int y) {
        send({0xE1000100u | 10u | static_cast<uint32_t>(mode) << 5, op << 24, xy(x, y), 0u, xy(16, 16)});
    };
    semi_rect(1, 0, 300);
    EXPECT_EQ(bloom(10, 310), 1) << "additive";
    send({cmd(0x60, 10, 10, 10), xy(0, 300), xy(8, 32)});
    EXPECT_EQ(bloom(4, 310), 0) << "opaque 2D clears";
    EXPECT_EQ(bloom(20, 310), 1);
    semi_rect(0, 100, 300);
    EXPECT_EQ(bloom(110, 310), 0) << "averaging is no bloom source";
    sprite(1, 0x67, 200, 300);
    EXPECT_EQ(bloom(203, 305), 1) << "additive texel with bit 15";
    EXPECT_EQ(bloom(212, 305), 0) << "texel without bit 15 is opaque";
    semi_rect(3, 300, 300);
    sprite(0, 0x67, 300, 300);
    EXPECT_EQ(bloom(303, 305), 1) << "an averaging texel leaves the class under it";
    EXPECT_EQ(bloom(312, 305), 1) << "an opaque texel of a blended batch too";
    send({0xE6000002u});
    sprite(0, 0x65, 310, 300);
    EXPECT_EQ(bloom(315, 305), 0) << "an opaque batch under the mask test clears";
    send({0xE6000000u});
    EXPECT_EQ(bloom(330, 310), 1);
    send({cmd(0x02, 0, 0, 0), xy(320, 304), xy(16, 16)});
    EXPECT_EQ(bloom(330, 310), 0) << "fills clear both stencil bits";
    gl_renderer_set_bloom_classification(0);
    semi_rect(1, 400, 300);
    EXPECT_EQ(bloom(410, 310), 0) << "off";
}

// A wide stencil read-back outside the wide surface (704 x 512 at scale 2
// here) is refused, also when its far edge passes the integer range.
TEST_F(GlRenderer, AWideStencilReadOutsideTheSurfaceIsRefused) {
    open(2);
    ASSERT_TRUE(wide_target_at_zero());
    struct Case {
        int x, y, w, h, result;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 1},
        {1400, 1016, 8, 8, 1},
        {1404, 0, 8, 1, 0},
        {0, 1020, 1, 8, 0},
        {2147483647 - 3, 0, 8, 1, 0},
        {0, 2147483647, 1, 1, 0},
    };
    for (const Case& c : cases) {
        uint8_t b[64] = {};
        EXPECT_EQ(gl_renderer_read_wide_stencil(0, c.x, c.y, c.w, c.h, b), c.result) << c.x << "," << c.y;
    }
}

// A wide clear takes the console colour word: 5-bit channels as k/31, or as
// k x 8/255 with accurate blending, and the mask bit as alpha and stencil.
// A margin clear at scale 2 with margins of 32 covers 64 surface columns on
// each side it is asked for, and nothing between them.
TEST_F(GlRenderer, WideClearsTakeTheColourWordAndTheirBands) {
    open(2);
    ASSERT_TRUE(wide_target_at_zero());
    const int W = 704 * 2;
    std::vector<uint32_t> wide(static_cast<size_t>(W) * 1024u);
    auto dump = [&] {
        int w = 0, h = 0;
        EXPECT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 0);
        EXPECT_EQ(w, W);
    };
    auto at = [&](int x, int y) { return wide[static_cast<size_t>(y) * W + static_cast<size_t>(x)]; };
    for (const auto& [accurate, want] : {std::pair{0, 0xFFFF0000u}, std::pair{1, 0xFFF80000u}}) {
        gl_renderer_set_accurate_blending(accurate);
        gr_wide_clear(0, 0, 20, 0x801F);
        dump();
        EXPECT_EQ(at(10, 10), want) << "accurate " << accurate;
        uint8_t stencil = 0;
        ASSERT_EQ(gl_renderer_read_wide_stencil(0, 10, 10, 1, 1, &stencil), 1);
        EXPECT_EQ(stencil & 1, 1) << "accurate " << accurate;
    }
    gl_renderer_set_accurate_blending(0);
    gr_wide_clear(0, 0, 512, 0);
    gr_wide_clear_margins(0, 100, 10, 0x801F, 3);
    dump();
    for (const int x : {0, 63, W - 64, W - 1}) EXPECT_EQ(at(x, 205), 0xFFFF0000u) << x;
    for (const int x : {64, W - 65}) EXPECT_EQ(at(x, 205), 0u) << x;
    EXPECT_EQ(at(0, 199), 0u) << "above the rows";
    EXPECT_EQ(at(0, 220), 0u) << "below the rows";
    gr_wide_clear(0, 0, 512, 0);
    gr_wide_clear_margins(0, 100, 10, 0x801F, 2);
    dump();
    EXPECT_EQ(at(0, 205), 0u) << "left band not asked for";
    EXPECT_EQ(at(W - 1, 205), 0xFFFF0000u);
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
}

// A feedback rectangle repeats an earlier frame's wide picture in the current
// target, modulated like a sprite, leaving transparent source pixels out and
// blending when asked; from the target itself it copies nothing. Direct and
// on the render thread.
TEST_F(GlRenderer, WideFeedbackCopiesBetweenSurfaces) {
    open(2);
    gl_renderer_set_accurate_blending(0);  // colours read back as k/31
    for (const bool threaded : {false, true}) {
        if (threaded) {
            ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
        }
        gr_wide_configure(704, 32);
        gr_wide_set_target(0);
        gr_wide_clear(0, 0, 30, c15(31, 16, 0));
        gr_wide_clear(0, 30, 20, 0);  // transparent
        gr_wide_set_target(320);
        gr_wide_clear(320, 0, 64, c15(0, 0, 31));
        // Wide-local columns 4..24 of the left bands: VRAM x -28 of base 0
        // onto x 292 of base 320; half brightness.
        gr_wide_feedback_rect(0, -28, 10, 292, 10, 20, 30, 64, 64, 64, 0, -1);
        gr_wide_feedback_rect(320, -28, 0, 292, 40, 20, 10, 128, 128, 128, 1, -1);  // its own surface
        gr_wide_feedback_rect(0, -28, 0, 292, 50, 20, 10, 128, 128, 128, 1, 1);     // additive over the blue
        std::vector<uint32_t> wide(1408u * 1024u);
        int w = 0, h = 0;
        ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 320), 0);
        ASSERT_EQ(w, 1408);
        auto at = [&](int x, int y) { return wide[static_cast<size_t>(y * 2) * 1408 + static_cast<size_t>(x * 2)]; };
        auto near = [](uint32_t got, uint32_t want) {
            for (int s = 0; s < 24; s += 8) {
                if (std::abs(static_cast<int>((got >> s) & 255) - static_cast<int>((want >> s) & 255)) > 1) return false;
            }
            return true;
        };
        EXPECT_TRUE(near(at(10, 15), 0x804200u)) << std::hex << at(10, 15) << " threaded " << threaded;
        EXPECT_TRUE(near(at(10, 35), 0x0000FFu)) << std::hex << at(10, 35) << " transparent source kept out";
        EXPECT_TRUE(near(at(28, 15), 0x0000FFu)) << std::hex << at(28, 15) << " right of the rectangle";
        EXPECT_TRUE(near(at(10, 45), 0x0000FFu)) << std::hex << at(10, 45) << " nothing from itself";
        EXPECT_TRUE(near(at(10, 55), 0xFF84FFu)) << std::hex << at(10, 55) << " blended with what was there";
        gr_wide_configure(0, 0);
        gl_renderer_render_thread_stop();
    }
}

// A feedback copy writes mask bits without the stencil: its rectangle, cut
// to the surface, is left stale, and a mask-tested draw over it afterwards
// keeps the copied pixels and draws beside them, in wide-fast mode too
// (where the 4:3 part of a stale area may wait, but a side band's may not),
// at every output scale.
class GlRendererWideMask : public GlRenderer, public ::testing::WithParamInterface<int> {};

TEST_P(GlRendererWideMask, AWideFeedbackCopyLeavesItsRectangleForTheMaskTest) {
    const int S = GetParam();
    open(S);
    gl_renderer_set_accurate_blending(0);  // colours read back as k/31
    for (const int fast : {1, 0}) {
        SCOPED_TRACE(fast ? "wide-fast" : "full mirror");
        gl_renderer_set_wide_fast(fast);
        gr_wide_configure(704, 32);
        gr_wide_set_target(0);
        gr_wide_clear(0, 0, 64, c15(31, 16, 0));
        gr_wide_set_target(320);
        gr_wide_clear(320, 0, 64, c15(0, 0, 31));
        // Wide-local columns -4..16 of base 320, rows 10..40; raw.
        gr_wide_feedback_rect(0, -28, 10, 284, 10, 20, 30, 128, 128, 128, 1, -1);
        int stale[4];
        gl_renderer_wide_stencil_state(1, stale, nullptr);
        EXPECT_EQ(stale[0], 0);
        EXPECT_EQ(stale[1], 10);
        EXPECT_EQ(stale[2], 16);
        EXPECT_EQ(stale[3], 40);
        gr_set_mask_bits(0, 1);
        gr_draw_flat_rect(288, 0, 30, 60, c15(0, 31, 0));  // wide-local 0..30, mask-tested
        gr_set_mask_bits(0, 0);
        std::vector<uint32_t> wide(704u * 512u * static_cast<size_t>(S * S));
        int w = 0, h = 0;
        ASSERT_GT(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 320), 0);
        ASSERT_EQ(w, 704 * S);
        auto at = [&](int x, int y) {
            return wide[static_cast<size_t>(y * S) * static_cast<size_t>(w) + static_cast<size_t>(x * S)] & 0xFFFFFFu;
        };
        EXPECT_EQ(at(8, 20), 0xFF8400u) << std::hex << at(8, 20) << ": the copied pixels were drawn over";
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{20, 20}, {8, 50}, {2, 5}}) {
            EXPECT_EQ(at(x, y) & 0xFF00FFu, 0u) << std::hex << at(x, y) << " at " << x << "," << y;
            EXPECT_NE(at(x, y) & 0x00FF00u, 0u) << std::hex << at(x, y) << " at " << x << "," << y;
        }
        gr_wide_configure(0, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, GlRendererWideMask, ::testing::Values(2, 1));

// Texture level of detail and the stable filter: a minified checkerboard on a
// precise (projected) triangle is averaged by either and aliases to its
// extremes with neither.
TEST_F(GlRenderer, TextureLodAveragesMinifiedTexels) {
    struct Option {
        int on, anisotropy, lod, kept;
    };
    for (const Option& o : {Option{1, 40, 1, 16}, Option{0, 0, 0, 1}, Option{1, 4, 1, 4}}) {
        gl_renderer_set_texture_lod(o.on, o.anisotropy);
        EXPECT_EQ(gl_renderer_texture_lod(), o.lod);
        EXPECT_EQ(gl_renderer_anisotropy(), o.kept) << o.anisotropy;
    }
    open(1);
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    ASSERT_EQ(gl_renderer_projective_supported(), 1);
    std::vector<uint16_t> page(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) page[i] = ((i % 64 + i / 64) & 1) ? 0x7FFF : c15(1, 1, 1);
    upload(640, 0, 64, 64, page);
    // Nearest, level of detail, and stable filtering without it.
    int mids[3] = {0, 0, 0}, counted[3] = {0, 0, 0};
    for (int lod = 0; lod < 3; ++lod) {
        gl_renderer_set_texture_lod(lod == 1, 4);
        gr_set_texture_filter(lod == 2 ? 2 : 0);
        const int y0 = 300 + 40 * lod;
        // 64 texels over 16 pixels, in both directions.
        const double v[3][8] = {{100, static_cast<double>(y0), 1, 0, 0, 128, 128, 128},
                                {116, static_cast<double>(y0), 1, 64, 0, 128, 128, 128},
                                {100, static_cast<double>(y0 + 16), 1, 0, 64, 128, 128, 128}};
        gl_renderer_draw_projected_triangle(v, 10 | 2 << 7, 0, 0, 1, -1, 1);
        std::vector<uint8_t> surface(1024u * 512u * 4u);
        int w = 0, h = 0;
        ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &w, &h), 1);
        for (int y = y0 + 1; y < y0 + 7; ++y) {
            for (int x = 101; x < 107; ++x) {
                const uint8_t g = surface[(static_cast<size_t>(y) * 1024 + x) * 4 + 1];
                ++counted[lod];
                mids[lod] += g > 60 && g < 200;
            }
        }
    }
    EXPECT_EQ(mids[0], 0) << "nearest keeps black and white";
    EXPECT_EQ(mids[1], counted[1]) << "every pixel averaged";
    EXPECT_EQ(mids[2], counted[2]) << "the stable filter averages its footprint";
    gr_set_texture_filter(0);
    gl_renderer_set_texture_lod(0, 1);
    gr_wide_configure(0, 0);
}

// A VRAM copy does not wrap: 32 columns from x 1000 are cut to the 24 before
// VRAM's edge. Under the check-mask bit a destination pixel whose mask bit is
// set keeps its colour; the others take the source's.
TEST_F(GlRenderer, CopiesStopAtTheEdgeAndKeepMaskedPixels) {
    open(2);
    upload(1000, 0, 24, 8, std::vector<uint16_t>(24 * 8, 0x001F));
    upload(0, 0, 8, 8, std::vector<uint16_t>(64, 0x03E0));  // where a wrap would read
    gr_copy_rect(1000, 0, 100, 20, 32, 8);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(100, 20), 0x001F);
    EXPECT_EQ(px(123, 27), 0x001F);
    EXPECT_EQ(px(124, 20), 0) << "no column from past the edge";
    EXPECT_EQ(px(131, 27), 0);
    upload(200, 40, 4, 1, {0xFC00, 0x7C00, 0xFC00, 0x7C00});
    gr_set_mask_bits(0, 1);
    gr_copy_rect(100, 20, 200, 40, 4, 1);
    gr_set_mask_bits(0, 0);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(200, 40), 0xFC00) << "masked: kept";
    EXPECT_EQ(px(201, 40), 0x001F);
    EXPECT_EQ(px(202, 40), 0xFC00) << "masked: kept";
    EXPECT_EQ(px(203, 40), 0x001F);
}

// A mirrored scaled sprite starts at its first texel: columns 31 down to 16
// of the page, never texel 15 or 32.
TEST_F(GlRenderer, AMirroredSpriteSamplesItsOwnSpanBackwards) {
    open(2);
    std::vector<uint16_t> page(64 * 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 64; ++x) page[y * 64 + x] = static_cast<uint16_t>(0x8000 | x);
    }
    upload(640, 0, 64, 16, page);
    gr_set_color_modulation(128, 128, 128, 1);
    gr_draw_textured_rect_scaled(300, 100, 16, 4, 31, 0, 15, 4, 0, 0, 10 | 2 << 7);
    gl_renderer_sync_cpu();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(px(300 + i, 101), 0x8000 | (31 - i)) << i;
}

// A sprite's texel limits come from its own span: the last texel of a
// forward run is left out, a mirrored run starts one texel up and is shifted
// by one, and a span that leaves the 256-texel block samples the whole page.
// Sprites are never dithered; a textured triangle is, unless it is raw.
TEST_F(GlRenderer, SpritesTakeTheirTexelLimitsFromTheirSpan) {
    open(1);
    gl_renderer_set_dithering(1);
    gr_set_dither(1);
    gr_set_color_modulation(128, 128, 128, 0);
    auto last = [](int back) { return &glrender::s_tb[(glrender::s_tb_n - back) * kTexFloats]; };
    struct Case {
        const char* what;
        int us, vs, ue, ve;  // span; scaled when ue or ve is not us + 16 or vs + 16
        int limits[4];
        float u_first, u_end, v_first, v_end;  // the vertices' coordinates
    } cases[] = {
        {"a sprite at the page's end stays in the page", 240, 0, 256, 16, {240, 0, 255, 15}, 240, 256, 0, 16},
        {"a sprite across the block samples the page", 250, 0, 266, 16, {0, 0, 255, 15}, 250, 266, 0, 16},
        {"a mirrored sprite starts at its first texel", 31, 0, 15, 4, {16, 0, 31, 3}, 32, 16, 0, 4},
        {"a sprite mirrored upwards", 0, 20, 16, 4, {0, 5, 15, 20}, 0, 16, 21, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ue == c.us + 16 && c.ve == c.vs + 16) {
            gr_draw_textured_rect(100, 100, 16, 16, c.us, c.vs, 0, 480, kPage4);
        } else {
            gr_draw_textured_rect_scaled(100, 100, 16, 16, c.us, c.vs, c.ue, c.ve, 0, 480, kPage4);
        }
        ASSERT_GE(glrender::s_tb_n, 6);
        // (x, y, us, vs), (x + w, y, ue, vs), (x, y + h, us, ve), then
        // (x + w, y, ue, vs), (x, y + h, us, ve), (x + w, y + h, ue, ve).
        const float want_uv[6][2] = {{c.u_first, c.v_first}, {c.u_end, c.v_first}, {c.u_first, c.v_end},
                                     {c.u_end, c.v_first},   {c.u_first, c.v_end}, {c.u_end, c.v_end}};
        for (int k = 0; k < 6; ++k) {
            const float* v = last(6 - k);
            EXPECT_EQ(v[2], want_uv[k][0]) << k;
            EXPECT_EQ(v[3], want_uv[k][1]) << k;
            for (int l = 0; l < 4; ++l) EXPECT_EQ(v[14 + l], static_cast<float>(c.limits[l])) << k << " " << l;
            EXPECT_LT(v[18], 8.0f) << "a sprite is never dithered";
        }
    }
    const int before = glrender::s_tb_n;
    gr_draw_textured_rect(100, 100, 16, 0, 0, 0, 0, 480, kPage4);
    gr_draw_textured_rect_scaled(100, 100, 0, 16, 0, 0, 16, 16, 0, 480, kPage4);
    EXPECT_EQ(glrender::s_tb_n, before) << "no width or no height draws nothing";

    gr_draw_textured_triangle(10, 10, 0, 0, 26, 10, 16, 0, 10, 26, 0, 16, 0, 480, kPage4);
    EXPECT_GE(last(1)[18], 8.0f) << "a modulated triangle under the dither bit";
    gr_set_color_modulation(128, 128, 128, 1);
    gr_draw_textured_triangle(10, 10, 0, 0, 26, 10, 16, 0, 10, 26, 0, 16, 0, 480, kPage4);
    EXPECT_LT(last(1)[18], 8.0f) << "a raw triangle";
    gr_draw_shaded_textured_triangle(10, 10, 0, 0, 0x808080, 26, 10, 16, 0, 0x808080, 10, 26, 0, 16, 0x808080, 0,
                                     480, kPage4, 1);
    EXPECT_LT(last(1)[18], 8.0f) << "a raw shaded triangle";
    gr_set_dither(0);
    gl_renderer_sync_cpu();
}

// The filter word a textured triangle carries: a selected texture bank is
// nearest; a precise triangle takes the option as it stands, with the level
// of detail bit; anything else takes the option with the stable mode made
// nearest (sprites too: their limits are explicit).
TEST_F(GlRenderer, TheFilterWordFollowsTheBankAndThePrecision) {
    open(1);
    mod_texture_banks_clear();
    std::vector<uint16_t> texels(16 * 16, 0x83E0);
    ASSERT_EQ(psx_mod_define_texture_bank(7, 16, 16, texels.data()), 1);
    gr_set_color_modulation(128, 128, 128, 0);
    auto triangle = [](bool precise) {
        if (precise) gr_set_precise_triangle(1, 10 << 16, 10 << 16, 26 << 16, 10 << 16, 10 << 16, 26 << 16);
        gr_draw_textured_triangle(10, 10, 0, 0, 26, 10, 16, 0, 10, 26, 0, 16, 0, 480, kPage4);
    };
    auto sprite = [](bool) { gr_draw_textured_rect(100, 100, 16, 16, 0, 0, 0, 480, kPage4); };
    struct Case {
        const char* what;
        int filter, lod, bank;
        bool precise, rect;
        float word;
    } cases[] = {
        {"linear", 1, 0, 0, false, false, 1},
        {"stable on a plain triangle", 2, 0, 0, false, false, 0},
        {"stable on a precise triangle", 2, 0, 0, true, false, 2},
        {"stable with level of detail", 2, 1, 0, true, false, 18},
        {"level of detail on a plain triangle", 1, 1, 0, false, false, 1},
        {"stable on a sprite", 2, 1, 0, false, true, 0},
        {"linear on a sprite", 1, 1, 0, false, true, 1},
        {"a bank is nearest", 1, 1, 7, true, false, 0},
        {"a bank is nearest on a sprite", 3, 0, 7, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(gr_set_texture_filter(c.filter), c.filter);
        gl_renderer_set_texture_lod(c.lod, 1);
        ASSERT_EQ(gl_renderer_select_texture_bank(static_cast<uint16_t>(c.bank)), 1);
        if (c.rect) {
            sprite(false);
        } else {
            triangle(c.precise);
        }
        ASSERT_GE(glrender::s_tb_n, 3);
        const int n = c.rect ? 6 : 3;
        for (int k = 1; k <= n; ++k) {
            EXPECT_EQ(glrender::s_tb[(glrender::s_tb_n - k) * kTexFloats + 26], c.word) << k;
        }
    }
    ASSERT_EQ(gl_renderer_select_texture_bank(0), 1);
    gr_set_texture_filter(0);
    gl_renderer_sync_cpu();
    mod_texture_banks_clear();
}

// Texture addresses wrap at VRAM's right edge: a 15-bit page at x 960 reads
// columns 0.. past its first 64 texels, and an 8-bit palette at x 1008 reads
// its entries from 16 on at columns 0... What the GPU has just drawn there is
// packed before such a primitive samples it, as anywhere else.
TEST_F(GlRenderer, APageOrPaletteWrappingPastTheRightEdgeSeesWhatTheGpuDrewThere) {
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        open(scale);
        gr_set_color_modulation(128, 128, 128, 1);
        // A 15-bit page at x 960 (page 15): texel u 64 is column 0.
        send({cmd(0x60, 0, 248, 0), xy(0, 0), xy(16, 16)});  // green at columns 0..15, drawn on the GPU
        gr_draw_textured_rect(100, 100, 16, 16, 64, 0, 0, 0, 15 | 2 << 7);
        // An 8-bit page at x 640 whose texels are all index 20; its palette at
        // x 1008, row 300: entry 20 is column 4.
        upload(640, 200, 64, 16, std::vector<uint16_t>(64 * 16, 0x1414));
        send({cmd(0x60, 248, 0, 0), xy(0, 300), xy(16, 1)});  // red at columns 0..15 of row 300
        gr_draw_textured_rect(200, 100, 16, 16, 0, 200, 1008, 300, 10 | 1 << 7);
        gl_renderer_sync_cpu();
        EXPECT_EQ(px(105, 105) & 0x7FFF, 0x3E0u) << "the page";
        EXPECT_EQ(px(205, 105) & 0x7FFF, 0x1Fu) << "the palette";
        context_.reset();
        reset_gpu();
    }
}

// What a textured vertex carries of the page word and the palette: the page
// origin in VRAM pixels and the colour depth, the reserved depth 3 sampled
// as 15-bit.
TEST_F(GlRenderer, TexturedVerticesCarryThePageAndPalette) {
    open(1);
    gr_set_color_modulation(128, 128, 128, 1);
    gr_set_semi_transparency(0, 0);
    const struct {
        int word, page_x, page_y, depth;
    } cases[] = {
        {0, 0, 0, 0}, {10 | 1 << 7, 640, 0, 1}, {15 | 1 << 4 | 2 << 7, 960, 256, 2}, {3 | 1 << 4 | 3 << 7, 192, 256, 2},
        {1 << 5, 0, 0, 0},  // the page word's blend bits are not the draw's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        gr_draw_textured_triangle(10, 10, 0, 0, 26, 10, 16, 0, 10, 26, 0, 16, 48, 300, c.word);
        ASSERT_GE(glrender::s_tb_n, 3);
        for (int k = 1; k <= 3; ++k) {
            const float* v = &glrender::s_tb[(glrender::s_tb_n - k) * kTexFloats];
            EXPECT_EQ(v[8], static_cast<float>(c.page_x));
            EXPECT_EQ(v[9], static_cast<float>(c.page_y));
            EXPECT_EQ(v[10], 48.0f);
            EXPECT_EQ(v[11], 300.0f);
            EXPECT_EQ(v[12], static_cast<float>(c.depth));
            EXPECT_EQ(v[13], 1.0f) << "raw";
            EXPECT_EQ(v[18], 0.0f) << "opaque";
        }
    }
    gl_renderer_sync_cpu();
}

// A shaded textured triangle's colours are 24-bit words, red in the low
// byte, each channel over 255; a plain one takes the modulation colour for
// all three vertices. Without precise data the integer positions are drawn
// with no perspective weight.
TEST_F(GlRenderer, TexturedVertexColoursAndPositions) {
    open(1);
    gr_set_semi_transparency(0, 0);
    gr_draw_shaded_textured_triangle(10, 12, 0, 0, 0x0000FF, 26, 12, 16, 0, 0x00FF00, 10, 28, 0, 16, 0x804000, 0, 480,
                                     kPage4, 0);
    ASSERT_GE(glrender::s_tb_n, 3);
    const float* v = &glrender::s_tb[(glrender::s_tb_n - 3) * kTexFloats];
    const float want[3][5] = {{10, 12, 1, 0, 0}, {26, 12, 0, 1, 0}, {10, 28, 0, 64.0f / 255, 128.0f / 255}};
    for (int i = 0; i < 3; ++i) {
        const float* p = v + i * kTexFloats;
        EXPECT_EQ(p[0], want[i][0]) << i;
        EXPECT_EQ(p[1], want[i][1]) << i;
        EXPECT_FLOAT_EQ(p[4], want[i][2]) << i;
        EXPECT_FLOAT_EQ(p[5], want[i][3]) << i;
        EXPECT_FLOAT_EQ(p[6], want[i][4]) << i;
        EXPECT_EQ(p[7], 1.0f) << i;
        EXPECT_EQ(p[13], 0.0f) << i;
        EXPECT_EQ(p[19], 0.0f) << "no perspective weight";
    }
    gr_set_color_modulation(51, 102, 204, 0);
    gr_draw_textured_triangle(10, 10, 0, 0, 26, 10, 16, 0, 10, 26, 0, 16, 0, 480, kPage4);
    for (int k = 1; k <= 3; ++k) {
        const float* p = &glrender::s_tb[(glrender::s_tb_n - k) * kTexFloats];
        EXPECT_FLOAT_EQ(p[4], 0.2f);
        EXPECT_FLOAT_EQ(p[5], 0.4f);
        EXPECT_FLOAT_EQ(p[6], 0.8f);
        EXPECT_EQ(p[13], 0.0f);
    }
    gl_renderer_sync_cpu();
}

// Which textured primitives pack what the GPU has drawn before they sample:
// the whole page or palette row counts, wrapping at column 1024, and a run
// that ends at column 1023 does not reach column 0.
TEST_F(GlRenderer, ThePackBeforeSamplingCoversThePageAndPaletteRowAndNothingMore) {
    struct Case {
        const char* what;
        int drawn_x, drawn_y, drawn_w, drawn_h;  // drawn on the GPU, not yet packed
        int texpage, clut_x, clut_y;
        bool packs;
    };
    const Case cases[] = {
        {"4-bit page (640, 256) over (700, 300)-(710, 310)", 700, 300, 11, 11, 10 | 1 << 4, 512, 480, true},
        {"4-bit page (640, 256) beside it", 704, 300, 11, 11, 10 | 1 << 4, 512, 480, false},
        {"15-bit page at 768 ends at column 1023", 0, 0, 16, 16, 12 | 2 << 7, 512, 480, false},
        {"15-bit page at 832 wraps to column 0", 0, 0, 16, 16, 13 | 2 << 7, 512, 480, true},
        {"8-bit page at 896 ends at column 1023", 0, 0, 16, 16, 14 | 1 << 7, 512, 480, false},
        {"8-bit page at 960 wraps to column 0", 0, 0, 16, 16, 15 | 1 << 7, 512, 480, true},
        {"4-bit page at 960 ends at column 1023", 0, 0, 16, 16, 15, 512, 480, false},
        {"8-bit palette at 768 ends at column 1023", 0, 300, 16, 1, 10 | 1 << 7, 768, 300, false},
        {"8-bit palette at 784 wraps to column 0", 0, 300, 16, 1, 10 | 1 << 7, 784, 300, true},
        {"4-bit palette at 1008 ends at column 1023", 0, 300, 16, 1, 10, 1008, 300, false},
        {"4-bit palette on the drawn row", 0, 300, 16, 1, 10, 0, 300, true},
        {"a 15-bit page has no palette", 0, 300, 16, 1, 10 | 2 << 7, 0, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(1);
        send({cmd(0x60, 0, 248, 0), xy(c.drawn_x, c.drawn_y), xy(c.drawn_w, c.drawn_h)});
        const uint64_t before = glrender::s_pgpu_raw_epoch;
        // One triangle: a rectangle's second half would see its first half drawn.
        gr_draw_textured_triangle(100, 100, 0, 0, 116, 100, 16, 0, 100, 116, 0, 16, c.clut_x, c.clut_y, c.texpage);
        EXPECT_EQ(glrender::s_pgpu_raw_epoch != before, c.packs);
        context_.reset();
        reset_gpu();
    }
}

// A triangle OpenGL draws alone leaves the software rasteriser no precise or
// perspective data of its own: the next triangle the software side draws
// would take them. Projected triangles too.
TEST_F(GlRenderer, TrianglesDrawnByOpenGlAloneLeaveTheSoftwareSideNoPreciseData) {
    open(1);
    auto give_data = [] {
        gr_set_precise_triangle(1, 10 << 16, 10 << 16, 50 << 16, 10 << 16, 10 << 16, 50 << 16);
        gr_set_perspective_triangle(1, 1.0f, 0.5f, 0.25f);
        ASSERT_EQ(Tamarind::sw::g_precise_valid, 1);
        ASSERT_EQ(Tamarind::sw::g_perspective_valid, 1);
    };
    give_data();
    gr_draw_flat_triangle(10, 10, 50, 10, 10, 50, 0x1F);
    EXPECT_EQ(Tamarind::sw::g_precise_valid, 0);
    EXPECT_EQ(Tamarind::sw::g_perspective_valid, 0);
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    ASSERT_EQ(gl_renderer_projective_supported(), 1);
    give_data();
    const double v[3][8] = {{100, 300, 1, 0, 0, 0.5, 0.5, 0.5},
                            {116, 300, 1, 16, 0, 0.5, 0.5, 0.5},
                            {100, 316, 1, 0, 16, 0.5, 0.5, 0.5}};
    gl_renderer_draw_projected_triangle(v, 10 | 2 << 7, 0, 0, 1, -1, 1);
    EXPECT_EQ(Tamarind::sw::g_precise_valid, 0) << "projected";
    EXPECT_EQ(Tamarind::sw::g_perspective_valid, 0) << "projected";
    gr_wide_configure(0, 0);
}

// Projected drawing needs a wide target, outside a render pass, and none of
// the modes in which the CPU copy of VRAM is the authority; a render pass
// draws projected triangles of its own without one.
TEST_F(GlRenderer, ProjectedDrawingNeedsAWideTargetOutsideARenderPass) {
    open(1);
    EXPECT_EQ(gl_renderer_projective_supported(), 0) << "no wide target";
    glrender::s_pass_active = 1;
    EXPECT_EQ(gl_renderer_projective_supported(), 1) << "a render pass";
    glrender::s_pass_active = 0;
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    EXPECT_EQ(gl_renderer_projective_supported(), 1) << "a wide target";
    const struct {
        const char* name;
        void (*on)(int);
    } modes[] = {
        {"dual raster", [](int on) { gl_renderer_set_cpu_auth_dual(on); }},
        {"native texture authority", [](int on) { gl_renderer_set_hd_texture_mode(on); }},
        {"24-bit display", [](int on) { gpu_write_gp1(on ? 0x08000011u : 0x08000001u); }},
    };
    for (const auto& m : modes) {
        m.on(1);
        EXPECT_EQ(gl_renderer_projective_supported(), 0) << m.name;
        glrender::s_pass_active = 1;
        EXPECT_EQ(gl_renderer_projective_supported(), 1) << m.name << " in a render pass";
        glrender::s_pass_active = 0;
        m.on(0);
        EXPECT_EQ(gl_renderer_projective_supported(), 1) << m.name << " off";
    }
    gr_wide_configure(0, 0);
}

// A projected triangle is clipped in homogeneous space and drawn as the fan
// of what is left: nothing behind the near plane or beyond the wide surface
// (its bands included) and the drawing area, two triangles when the near
// plane cuts a corner off.
TEST_F(GlRenderer, AProjectedTriangleIsDrawnAsTheFanOfWhatItsClippingLeaves) {
    open(1);
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    ASSERT_EQ(gl_renderer_projective_supported(), 1);
    const struct {
        const char* name;
        double xyw[3][3];
        uint64_t drawn;
    } cases[] = {
        {"inside", {{100, 100, 1}, {140, 100, 1}, {100, 140, 1}}, 1},
        {"behind the near plane", {{50, 50, 0.5}, {70, 50, 0.5}, {50, 70, 0.5}}, 0},
        {"a corner behind the near plane", {{200, 200, 2}, {400, 200, 2}, {100, 100, 0.5}}, 2},
        {"in the left band", {{-30, 100, 1}, {-10, 100, 1}, {-30, 120, 1}}, 1},
        {"left of the wide surface", {{-200, 100, 1}, {-150, 100, 1}, {-200, 150, 1}}, 0},
        {"below the drawing area", {{100, 600, 1}, {140, 600, 1}, {100, 640, 1}}, 0},
    };
    for (const auto& c : cases) {
        double v[3][8];
        for (int k = 0; k < 3; ++k) {
            const double corner[8] = {c.xyw[k][0], c.xyw[k][1], c.xyw[k][2], 8.0 * k, 8.0 * (k & 1), 1, 1, 1};
            std::memcpy(v[k], corner, sizeof corner);
        }
        uint64_t before = 0, after = 0;
        gl_renderer_scene_prim_counts(&before, nullptr);
        gl_renderer_draw_projected_triangle(v, 10 | 2 << 7, 0, 0, 1, -1, 1);
        gl_renderer_scene_prim_counts(&after, nullptr);
        EXPECT_EQ(after - before, c.drawn) << c.name;
    }
    gr_wide_configure(0, 0);
}

// A projected triangle recorded for the render thread carries the backdrop
// class of its primitive: a backdrop is stretched over the wide surface as
// the direct path stretches it, into the right band.
TEST_F(GlRenderer, RecordedProjectedTrianglesKeepTheirBackdropClass) {
    open(1);
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    g_ws_bd_stretch_on = 1;
    g_ws_bd_phase_mode = 1;
    gpu_ws_set_nw_phase_backdrop(1);
    ++s_frame_count;  // a frame without 3D so far: the backdrop phase is open
    upload(640, 0, 64, 64, std::vector<uint16_t>(64 * 64, 0x7FFF));
    const double v[3][8] = {
        {500, 100, 1, 0, 0, 1, 1, 1}, {630, 100, 1, 63, 0, 1, 1, 1}, {630, 160, 1, 63, 63, 1, 1, 1}};
    auto band_pixels = [] {
        std::vector<uint32_t> wide(704 * 512);
        int w = 0, h = 0;
        EXPECT_EQ(gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0), 704 * 512);
        int n = 0;
        for (int y = 100; y < 160; ++y) {
            // White, whether or not accurate blending is on.
            for (int x = 672; x < 704; ++x) n += (wide[static_cast<size_t>(y) * 704 + x] & 0xF0F0F0u) == 0xF0F0F0u;
        }
        return n;
    };
    gl_renderer_draw_projected_triangle(v, 10 | 2 << 7, 0, 0, 1, -1, 1);
    const int direct = band_pixels();
    EXPECT_GT(direct, 0) << "stretched into the right band";
    gr_wide_clear(0, 0, 512, 0);
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    gl_renderer_draw_projected_triangle(v, 10 | 2 << 7, 0, 0, 1, -1, 1);
    gl_renderer_render_thread_sync("test");
    EXPECT_EQ(band_pixels(), direct);
    gl_renderer_render_thread_stop();
    gpu_ws_set_nw_phase_backdrop(0);
    g_ws_bd_phase_mode = 0;
    g_ws_bd_stretch_on = 0;
    gr_wide_configure(0, 0);
}

// Edge-directed upscaling at 4x: a sprite's diagonal edge gets blended
// pixels near the texel corners, its flat parts stay exact; nearest keeps
// only the two colours.
TEST_F(GlRenderer, EdgeDirectedFilterSmoothsDiagonals) {
    open(4);
    std::vector<uint16_t> page(16 * 16);
    const uint16_t white = 0x7FFF, dark = c15(1, 1, 1);
    for (int i = 0; i < 16 * 16; ++i) page[i] = (i % 16) > (i / 16) ? white : dark;
    upload(640, 0, 16, 16, page);
    int blended[2] = {0, 0}, flat_wrong[2] = {0, 0};
    for (int mode = 0; mode < 2; ++mode) {
        gr_set_texture_filter(mode == 0 ? 0 : 3);
        const int x0 = 100 + 40 * mode;
        send({0xE1000100u | 10u, 0x65000000u, xy(x0, 100), 0u, xy(16, 16)});
        std::vector<uint8_t> surface(4096u * 2048u * 4u);
        int w = 0, h = 0;
        ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &w, &h), 1);
        ASSERT_EQ(w, 4096);
        for (int y = 4 * 100; y < 4 * 116; ++y) {
            for (int x = 4 * x0; x < 4 * (x0 + 16); ++x) {
                const uint8_t g = surface[(static_cast<size_t>(y) * 4096 + x) * 4 + 1];
                const bool mid = g > 40 && g < 215;
                blended[mode] += mid;
                // Texels two or more away from the diagonal see no edge.
                const int tu = x / 4 - x0, tv = y / 4 - 100;
                if (std::abs(tu - tv) >= 3) flat_wrong[mode] += mid;
            }
        }
    }
    gr_set_texture_filter(0);
    EXPECT_EQ(blended[0], 0) << "nearest";
    EXPECT_GT(blended[1], 0) << "the diagonal is smoothed";
    EXPECT_EQ(flat_wrong[1], 0) << "away from it nothing changes";
}

// The edge-directed filter keeps the nearest texel when a side neighbour is
// the same texel word as the base. A transparent neighbour is no equal of an
// opaque black base (the two words differ), so that base blends toward the
// grey below it as a dark grey one does; beside an opaque black neighbour it
// keeps its corner.
TEST_F(GlRenderer, EdgeDirectedFilterKeepsTheBaseBesideItsOwnTexelWord) {
    open(4);
    struct Case {
        uint16_t base, side;
        bool blends;
    };
    const uint16_t white = 0x7FFF, grey = c15(8, 8, 8);
    for (const Case& c : {Case{0x8000, 0, true}, Case{c15(2, 2, 2), 0, true}, Case{0x8000, 0x8000, false}}) {
        // Texel (3, 3) is the base; toward its lower left corner the side
        // neighbours are texel (2, 3) and grey (3, 4).
        std::vector<uint16_t> page(8 * 8, white);
        page[3 * 8 + 3] = c.base;
        page[3 * 8 + 2] = c.side;
        page[4 * 8 + 3] = grey;
        upload(640, 0, 8, 8, page);
        gr_set_texture_filter(3);
        send({0xE1000100u | 10u, 0x65000000u, xy(100, 100), 0u, xy(8, 8)});
        gr_set_texture_filter(0);
        std::vector<uint8_t> surface(4096u * 2048u * 4u);
        int w = 0, h = 0;
        ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &w, &h), 1);
        ASSERT_EQ(w, 4096);
        auto green = [&](int x, int y) { return surface[(static_cast<size_t>(y) * 4096 + x) * 4 + 1]; };
        // The lower left pixel of the base's 4 x 4 block, and an inner one
        // (too far from every corner to blend).
        const int bx = 4 * 103, by = 4 * 103;
        const int base_green = (c.base & 31) * 255 / 31;
        EXPECT_NEAR(green(bx + 1, by + 2), base_green, 2) << std::hex << c.base;
        if (c.blends) {
            EXPECT_NEAR(green(bx, by + 3), 8 * 255 / 31, 4) << std::hex << c.base << " blended toward grey";
        } else {
            EXPECT_NEAR(green(bx, by + 3), base_green, 2) << std::hex << c.base << " kept";
        }
    }
}

// Lines in window mode: VRAM at 1x gets them as the console draws lines, the
// window gets them at the output scale.
TEST_F(GlRenderer, WindowModeLinesMatchTheSoftwareLines) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    const std::vector<uint32_t> words = {
        cmd(0x20, 0, 0, 255), xy(150, 150), xy(250, 150), xy(150, 250),  // a triangle between the lines
        cmd(0x40, 255, 255, 255), xy(10, 10), xy(100, 40), cmd(0x40, 255, 0, 0), xy(10, 60), xy(40, 120),
        cmd(0x20, 0, 255, 0), xy(160, 10), xy(260, 10), xy(160, 60),
        cmd(0x50, 255, 0, 0), xy(120, 10), rgb(0, 0, 255), xy(200, 100)};
    const StreamCase c{"window lines", words, 1, 0.02};
    const std::vector<uint16_t> oracle = software_oracle(c);
    start_gl_frame();
    load_test_textures();
    send(words);
    gl_renderer_sync_cpu();
    expect_matches_oracle(c, oracle);
    std::vector<uint8_t> win(640u * 1024u * 4u);
    int w = 0, h = 0;
    ASSERT_EQ(gl_renderer_read_hires_window(0, 320, win.data(), win.size(), &w, &h), 1);
    ASSERT_EQ(w, 640);
    // Along the white line every window row it crosses holds white pixels.
    int rows = 0;
    for (int y = 2 * 12; y < 2 * 38; ++y) {
        bool white = false;
        for (int x = 0; x < 640 && !white; ++x) {
            const uint8_t* p = &win[(static_cast<size_t>(y) * 640 + x) * 4];
            white = p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
        rows += white;
    }
    EXPECT_EQ(rows, 2 * 26);
}

namespace {

// Lines the console draws with both end pixels: a GL line leaves out the
// pixel it ends in, so each must still show its far end and nothing one step
// past it (a single point is one pixel).
void expect_lines_keep_both_ends() {
    struct Line {
        int x0, y0, x1, y1;
    };
    const Line lines[] = {{10, 5, 20, 5}, {60, 9, 50, 9}, {40, 10, 40, 20}, {70, 30, 76, 36}, {90, 50, 90, 50}};
    for (const Line& l : lines) {
        start_gl_frame();
        send({cmd(0x40, 255, 255, 255), xy(l.x0, l.y0), xy(l.x1, l.y1)});
        gl_renderer_sync_cpu();
        const int sx = (l.x1 > l.x0) - (l.x1 < l.x0), sy = (l.y1 > l.y0) - (l.y1 < l.y0);
        EXPECT_NE(px(l.x0, l.y0), 0) << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1;
        EXPECT_NE(px(l.x1, l.y1), 0) << "the far end of " << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1;
        if (sx || sy) EXPECT_EQ(px(l.x1 + sx, l.y1 + sy), 0) << "one step past " << l.x1 << "," << l.y1;
        else EXPECT_EQ(px(l.x1 + 1, l.y1), 0) << "a point is one pixel";
    }
}

}  // namespace

// At scale 1 without a wide target each line is drawn at once as a GL line.
TEST_F(GlRenderer, ALineAtScaleOneKeepsBothItsEndPixels) {
    open(1);
    expect_lines_keep_both_ends();
}

// In window mode VRAM is at 1x and takes each line's end points as a GL line.
TEST_F(GlRenderer, AWindowModeLineKeepsBothItsEndPixelsInVram) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    expect_lines_keep_both_ends();
}

// A copy into a window takes each source column from the window holding it
// at the output scale, else from the 1x surface; wide copies go in chunks the
// GPU can hold, reading every source column before it is overwritten.
TEST_F(GlRenderer, WindowCopySourcesEachColumnFromWhereItIsHeld) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    psx_switch_set(PSX_SW_GL_VRAM_BUDGET_MB, "10");
    psx_switch_set(PSX_SW_GL_MAX_DIM, "1024");  // chunks of 512 columns at 2x
    open(2);
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    ASSERT_EQ(gl_renderer_hires_window(448, 768, nullptr, nullptr), 1);
    int spans[8] = {};
    ASSERT_EQ(gl_renderer_hires_windows(spans), 2);
    ASSERT_EQ(spans[2], 448);
    struct Picture {
        std::vector<uint8_t> rgba;
        int w = 0;
        const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
    };
    auto read = [](int x0, int x1) {
        Picture p;
        p.rgba.resize(static_cast<size_t>(x1 - x0) * 2 * 1024 * 4);
        int h = 0;
        EXPECT_EQ(gl_renderer_read_hires_window(x0, x1, p.rgba.data(), p.rgba.size(), &p.w, &h), 1);
        return p;
    };
    auto same = [](const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 3) == 0; };

    // A diagonal edge across the end of window A, copied into window B.
    send({cmd(0x20, 0, 255, 0), xy(280, 0), xy(360, 0), xy(280, 40)});
    send({0x80000000u, xy(296, 0), xy(600, 0), xy(48, 40)});
    const Picture a = read(0, 320), b = read(448, 768);
    int wrong = 0, stepped = 0, blocky = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 48; ++x) {  // window B pixels of destination columns 600..624
            wrong += !same(b.at((600 - 448) * 2 + x, y), a.at(296 * 2 + x, y));
            if (x % 2 == 0 && y % 2 == 0) {
                stepped += !same(b.at((600 - 448) * 2 + x, y), b.at((600 - 448) * 2 + x + 1, y + 1));
            }
        }
        for (int x = 48; x < 96; x += 2) {  // columns 624..648 come from the 1x surface
            const int bx = (600 - 448) * 2 + x, by = y & ~1;
            blocky += !(same(b.at(bx, by), b.at(bx + 1, by)) && same(b.at(bx, by), b.at(bx, by + 1)) &&
                        same(b.at(bx, by), b.at(bx + 1, by + 1)));
        }
    }
    EXPECT_EQ(wrong, 0) << "window A's pixels";
    EXPECT_GT(stepped, 0) << "the edge has steps finer than a VRAM pixel there";
    EXPECT_EQ(blocky, 0) << "whole VRAM pixels from the 1x surface";

    // Stripes copied 64 columns left over both windows: 960 columns in two
    // chunks, the left one first.
    auto stripe = [](int k) { return c15((k * 5) & 31, (k * 11) & 31, (k * 3 + 7) & 31); };
    for (int k = 0; k < 32; ++k) {
        const uint16_t c = stripe(k);
        send({cmd(0x02, (c & 31) << 3, ((c >> 5) & 31) << 3, ((c >> 10) & 31) << 3), xy(32 * k, 100), xy(32, 16)});
    }
    send({0x80000000u, xy(64, 100), xy(0, 100), xy(960, 16)});
    const Picture a2 = read(0, 320), b2 = read(448, 768);
    int off = 0;
    for (int c = 0; c < 768; ++c) {
        if (c >= 320 && c < 448) continue;
        const Picture& p = c < 320 ? a2 : b2;
        const uint8_t* q = p.at((c - (c < 320 ? 0 : 448)) * 2 + 1, 2 * 108 + 1);
        const uint16_t want = stripe((c + 64) / 32);
        off += (q[0] >> 3) != (want & 31) || (q[1] >> 3) != ((want >> 5) & 31) || (q[2] >> 3) != ((want >> 10) & 31);
    }
    EXPECT_EQ(off, 0) << "columns of the windows showing another stripe";
}

// Reads the window holding [0, 320) at 2x; `at` answers the RGB of VRAM
// pixel (x, y)'s first window pixel.
struct WindowPicture {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(640u * 1024u * 4u);
    int width = 0;
    bool read() {
        int h = 0;
        return gl_renderer_read_hires_window(0, 320, rgba.data(), rgba.size(), &width, &h) == 1;
    }
    uint32_t at(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y * 2) * static_cast<size_t>(width) + static_cast<size_t>(x * 2)) * 4];
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
};

// Precision depth in a window: the farther triangle stays behind; a depth
// clear (a new drawing area) reaches the window without drawing colour, so
// the same far triangle then shows over the near one.
TEST_F(GlRenderer, WindowDepthTestAndDepthClear) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    gl_renderer_set_pgxp_depth(1);
    auto triangle = [](int x, float sz, uint16_t colour) {
        gr_set_precise_triangle(1, x << 16, 10 << 16, (x + 40) << 16, 10 << 16, x << 16, 50 << 16);
        gr_set_depth_triangle(1, sz, sz, sz);
        gr_draw_flat_triangle(x, 10, x + 40, 10, x, 50, colour);
    };
    triangle(100, 2000.0f, 0x1F);
    gr_set_draw_offset(0, 0);
    triangle(110, 3000.0f, 0x7C00);
    WindowPicture w;
    ASSERT_TRUE(w.read());
    EXPECT_EQ(w.at(115, 15), 0xF80000u) << "the farther triangle stays behind";
    EXPECT_EQ(w.at(140, 15), 0x0000F8u);
    uint64_t clears0 = 0, clears = 0;
    gl_renderer_pgxp_render_stats(nullptr, &clears0, nullptr);
    gr_set_draw_area(0, 0, 1023, 510);
    triangle(110, 3000.0f, 0x7C00);
    gl_renderer_pgxp_render_stats(nullptr, &clears, nullptr);
    EXPECT_EQ(clears - clears0, 1u);
    ASSERT_TRUE(w.read());
    EXPECT_EQ(w.at(115, 15), 0x0000F8u) << "depth cleared in the window";
    EXPECT_EQ(w.at(105, 15), 0xF80000u) << "the clear draws no colour";
    gl_renderer_set_pgxp_depth(0);
}

// The same in a wide surface through the wide tail: the queued wide passes
// keep their depth modes, so the farther triangle stays behind and the
// queued depth clear reaches the wide surface without drawing colour.
TEST_F(GlRenderer, AQueuedDepthClearReachesTheWideSurfaceWithoutColour) {
    open(2);
    ASSERT_TRUE(wide_target_at_zero());
    gl_renderer_set_pgxp_depth(1);
    auto triangle = [](int x, float sz, uint16_t colour) {
        gr_set_precise_triangle(1, x << 16, 10 << 16, (x + 40) << 16, 10 << 16, x << 16, 50 << 16);
        gr_set_depth_triangle(1, sz, sz, sz);
        gr_draw_flat_triangle(x, 10, x + 40, 10, x, 50, colour);
    };
    std::vector<uint32_t> wide(1408u * 1024u);
    auto at = [&](int x, int y) { return wide[static_cast<size_t>(y * 2) * 1408 + (32 + x) * 2] & 0xFFFFFFu; };
    auto read = [&] {
        int w = 0, h = 0;
        return gr_wide_dump_full(wide.data(), static_cast<int>(wide.size()), &w, &h, 0) > 0 && w == 1408;
    };
    const uint64_t cmds = queue_stat(0);
    triangle(100, 2000.0f, 0x1F);
    gr_set_draw_offset(0, 0);
    triangle(110, 3000.0f, 0x7C00);
    ASSERT_TRUE(read());
    EXPECT_GE(queue_stat(0), cmds + 2) << "the wide passes went through the queue";
    EXPECT_EQ(at(115, 15), 0xF80000u) << "the farther triangle stays behind";
    EXPECT_EQ(at(140, 15), 0x0000F8u);
    const uint64_t queued = queue_stat(0);
    gr_set_draw_area(0, 0, 1023, 510);
    triangle(110, 3000.0f, 0x7C00);
    ASSERT_TRUE(read());
    EXPECT_GE(queue_stat(0), queued + 2) << "the clear and the triangle were queued";
    EXPECT_EQ(at(115, 15), 0x0000F8u) << "depth cleared in the wide surface";
    EXPECT_EQ(at(105, 15), 0xF80000u) << "the clear draws no colour";
    gl_renderer_set_pgxp_depth(0);
    gl_renderer_set_wide_fast(1);
    gr_wide_configure(0, 0);
}

// A window made once depth testing has begun gets no depth clear before its
// first depth-tested triangle: it starts at the far depth, so it shows.
TEST_F(GlRenderer, AWindowMadeAfterDepthTestingBeganStartsFar) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    gl_renderer_set_pgxp_depth(1);
    auto triangle = [](int x, uint16_t colour) {
        gr_set_precise_triangle(1, x << 16, 10 << 16, (x + 40) << 16, 10 << 16, x << 16, 50 << 16);
        gr_set_depth_triangle(1, 3000.0f, 3000.0f, 3000.0f);
        gr_draw_flat_triangle(x, 10, x + 40, 10, x, 50, colour);
    };
    triangle(600, 0x1F);  // takes the clear asked when depth testing began
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    triangle(100, 0x7C00);
    WindowPicture w;
    ASSERT_TRUE(w.read());
    EXPECT_EQ(w.at(105, 15), 0x0000F8u);
    gl_renderer_set_pgxp_depth(0);
}

// The mask bit in a window: uploaded pixels with bit 15 set keep their
// colour under a mask-tested draw, in the window as in VRAM.
TEST_F(GlRenderer, WindowKeepsMaskedPixelsUnderTheMaskTest) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    ASSERT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 1);
    upload(200, 20, 4, 4, std::vector<uint16_t>(16, static_cast<uint16_t>(c15(0, 31, 0) | 0x8000)));
    send({0xE6000002u, cmd(0x60, 255, 0, 0), xy(190, 10), xy(40, 30), 0xE6000000u});
    WindowPicture w;
    ASSERT_TRUE(w.read());
    EXPECT_EQ(w.at(202, 22), 0x00F800u) << "kept by its mask bit";
    EXPECT_EQ(w.at(195, 15), 0xF80000u);
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(202, 22), c15(0, 31, 0) | 0x8000);
    EXPECT_EQ(px(195, 15), 0x1F);
}

}  // namespace

namespace {

// Window storage the driver refuses: the range presents at 1x, each message
// once a context, and drawing goes on into VRAM alone.
TEST_F(GlRenderer, RefusedWindowPresentsAtOneTimesScale) {
    psx_switch_set(PSX_SW_GL_HIRES_WINDOW, "1");
    open(2);
    gl_renderer_fail_hires_window_alloc(1);
    StderrCapture log;
    EXPECT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 0);
    EXPECT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 0);
    const std::string text = log.take();
    gl_renderer_fail_hires_window_alloc(0);
    const std::string failed = "tamarind: GL high-resolution window 640x1024 failed to allocate; that display presents at 1x";
    const std::string refused = "tamarind: GL high-resolution window [0,320) at 2x does not fit beside 0 tiles";
    ASSERT_NE(text.find(failed), std::string::npos) << text;
    EXPECT_EQ(text.find(failed, text.find(failed) + 1), std::string::npos) << "once";
    EXPECT_EQ(text.find(refused), std::string::npos) << "one flag serves both messages\n" << text;
    EXPECT_EQ(gl_renderer_hires_windows(nullptr), 0);
    send({cmd(0x60, 0, 0, 248), xy(40, 40), xy(8, 2)});
    gl_renderer_sync_cpu();
    EXPECT_EQ(px(41, 41), 0x7C00);
    // A context made afterwards says it again for its own windows.
    gl_renderer_shutdown();
    ASSERT_EQ(gl_renderer_init_context(context_->window()), 1);
    gl_renderer_fail_hires_window_alloc(1);
    StderrCapture again;
    EXPECT_EQ(gl_renderer_hires_window(0, 320, nullptr, nullptr), 0);
    const std::string second = again.take();
    gl_renderer_fail_hires_window_alloc(0);
    EXPECT_NE(second.find(failed), std::string::npos) << second;
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Replacement textures.

// The fine seam width's switch is read as atof reads a number in the C
// locale: blanks and a plus sign before it are taken, text after it is not,
// hexadecimal and exponent forms count, and text that holds no number is 0
// (no seams); negative widths are 0, and so are "nan", "inf" and numbers too
// large for a float, which would throw a grown triangle's corners to
// infinity.
TEST(GlRendererRules, FineSeamWidthReadsItsSwitchAsANumber) {
    const struct {
        const char* text;
        float px;
    } cases[] = {{nullptr, 1.0f}, {"", 1.0f},  {"2", 2.0f},    {"0.5", 0.5f}, {" 2", 2.0f}, {"+2", 2.0f},
                 {"1.5px", 1.5f}, {"-3", 0.0f}, {"wide", 0.0f}, {"+-1", 0.0f}, {"0x2", 2.0f},  {"0X1p-1", 0.5f},
                 {"\t25e-1", 2.5f}, {"nan", 0.0f},   {"inf", 0.0f},   {"-inf", 0.0f}, {"1e39", 0.0f}};
    for (const auto& c : cases) EXPECT_EQ(gl::seam_fine_px(c.text), c.px) << (c.text ? c.text : "(unset)");
}

// The switch table says what an unset fine seam width means; the reader
// uses that width.
TEST(GlRendererRules, FineSeamWidthUnsetIsWhatTheSwitchTableSays) {
    const PsxSwitchInfo* info = psx_switch_info(PSX_SW_PGXP_SEAM_PX);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(gl::seam_fine_px(nullptr), std::strtof(info->when_unset, nullptr)) << info->when_unset;
}

// The switch table says what an unset near limit and depth tolerance of
// precise triangles mean; the renderer reads those values.
TEST(GlRendererRules, PrecisionDepthLimitsUnsetAreWhatTheSwitchTableSays) {
    const PsxSwitchInfo* near_info = psx_switch_info(PSX_SW_PGXP_DEPTH_NEAR);
    const PsxSwitchInfo* tol_info = psx_switch_info(PSX_SW_PGXP_DEPTH_TOL);
    ASSERT_NE(near_info, nullptr);
    ASSERT_NE(tol_info, nullptr);
    const char* near_was = psx_switch(PSX_SW_PGXP_DEPTH_NEAR);
    const char* tol_was = psx_switch(PSX_SW_PGXP_DEPTH_TOL);
    const std::string near_text = near_was ? near_was : "", tol_text = tol_was ? tol_was : "";
    const float near_kept = s_pgxp_depth_near, tol_kept = s_pgxp_depth_tol;
    psx_switch_set(PSX_SW_PGXP_DEPTH_NEAR, nullptr);
    psx_switch_set(PSX_SW_PGXP_DEPTH_TOL, nullptr);
    s_pgxp_depth_near = s_pgxp_depth_tol = -1.0f;  // read again at the next triangle
    glrender::pgxp_tri_depth_mode(0);
    const float near_read = s_pgxp_depth_near, tol_read = s_pgxp_depth_tol;
    s_pgxp_depth_near = near_kept;
    s_pgxp_depth_tol = tol_kept;
    psx_switch_set(PSX_SW_PGXP_DEPTH_NEAR, near_was ? near_text.c_str() : nullptr);
    psx_switch_set(PSX_SW_PGXP_DEPTH_TOL, tol_was ? tol_text.c_str() : nullptr);
    EXPECT_EQ(near_read, std::strtof(near_info->when_unset, nullptr)) << near_info->when_unset;
    EXPECT_EQ(tol_read, std::strtof(tol_info->when_unset, nullptr)) << tol_info->when_unset;
}

// The depth tolerance is kept to 0..0.5 and an empty value reads as unset;
// the near limit takes the value given.
TEST(GlRendererRules, PrecisionDepthSwitchValues) {
    const char* near_was = psx_switch(PSX_SW_PGXP_DEPTH_NEAR);
    const char* tol_was = psx_switch(PSX_SW_PGXP_DEPTH_TOL);
    const std::string near_text = near_was ? near_was : "", tol_text = tol_was ? tol_was : "";
    const float near_kept = s_pgxp_depth_near, tol_kept = s_pgxp_depth_tol;
    struct Case {
        const char* near_value;
        const char* tol_value;
        float near_read, tol_read;
    };
    const Case cases[] = {
        {"2048", "0.9", 2048.0f, 0.5f}, {"", "-1", 1024.0f, 0.0f}, {"100", "", 100.0f, 0.02f}, {"0", "0.25", 0.0f, 0.25f},
        {"100", "nan", 100.0f, 0.02f}, {"nan", "0.25", 1024.0f, 0.25f},
    };
    std::vector<std::pair<float, float>> read;
    for (const Case& c : cases) {
        psx_switch_set(PSX_SW_PGXP_DEPTH_NEAR, c.near_value);
        psx_switch_set(PSX_SW_PGXP_DEPTH_TOL, c.tol_value);
        s_pgxp_depth_near = s_pgxp_depth_tol = -1.0f;  // read again at the next triangle
        glrender::pgxp_tri_depth_mode(0);
        read.emplace_back(s_pgxp_depth_near, s_pgxp_depth_tol);
    }
    s_pgxp_depth_near = near_kept;
    s_pgxp_depth_tol = tol_kept;
    psx_switch_set(PSX_SW_PGXP_DEPTH_NEAR, near_was ? near_text.c_str() : nullptr);
    psx_switch_set(PSX_SW_PGXP_DEPTH_TOL, tol_was ? tol_text.c_str() : nullptr);
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].near_value) + " / " + cases[i].tol_value);
        EXPECT_EQ(read[i].first, cases[i].near_read);
        EXPECT_EQ(read[i].second, cases[i].tol_read);
    }
}

// Which triangles are depth-tested: opaque ones with positions and depths
// whose nearest vertex is at the near limit (1024 by default) or farther.
TEST(GlRendererRules, DepthModeNeedsAnOpaqueFarTriangleWithItsData) {
    const char* near_was = psx_switch(PSX_SW_PGXP_DEPTH_NEAR);
    const std::string near_text = near_was ? near_was : "";
    const float near_kept = s_pgxp_depth_near, tol_kept = s_pgxp_depth_tol;
    const int depth_kept = s_pgxp_depth, pc_kept = s_pc_valid, pz_kept = s_pz_valid;
    float pz_kept_values[3];
    std::memcpy(pz_kept_values, s_pz, sizeof s_pz);
    psx_switch_set(PSX_SW_PGXP_DEPTH_NEAR, nullptr);
    s_pgxp_depth_near = s_pgxp_depth_tol = -1.0f;  // read again at the next triangle
    struct Case {
        int depth_on, positions, depths;
        float sz[3];
        int semi, mode;
    } cases[] = {
        {1, 1, 1, {1000.0f, 2000.0f, 3000.0f}, -1, 0}, {1, 1, 1, {1024.0f, 2000.0f, 3000.0f}, -1, 1},
        {1, 1, 1, {3000.0f, 2000.0f, 1023.9f}, -1, 0}, {1, 1, 1, {1024.0f, 2000.0f, 3000.0f}, 0, 0},
        {1, 1, 1, {1024.0f, 2000.0f, 3000.0f}, 3, 0},  {1, 0, 1, {1024.0f, 2000.0f, 3000.0f}, -1, 0},
        {1, 1, 0, {1024.0f, 2000.0f, 3000.0f}, -1, 0}, {0, 1, 1, {1024.0f, 2000.0f, 3000.0f}, -1, 0},
    };
    std::vector<int> modes;
    for (const Case& c : cases) {
        s_pgxp_depth = c.depth_on;
        s_pc_valid = c.positions;
        s_pz_valid = c.depths;
        std::memcpy(s_pz, c.sz, sizeof s_pz);
        modes.push_back(glrender::pgxp_tri_depth_mode(c.semi));
    }
    s_pgxp_depth = depth_kept;
    s_pc_valid = pc_kept;
    s_pz_valid = pz_kept;
    std::memcpy(s_pz, pz_kept_values, sizeof s_pz);
    s_pgxp_depth_near = near_kept;
    s_pgxp_depth_tol = tol_kept;
    psx_switch_set(PSX_SW_PGXP_DEPTH_NEAR, near_was ? near_text.c_str() : nullptr);
    for (size_t i = 0; i < modes.size(); ++i) EXPECT_EQ(modes[i], cases[i].mode) << "case " << i;
}

// The switches are read once: a near limit below zero (every depth-carrying
// triangle is far enough) is not taken for "not read yet" at each triangle.
TEST(GlRendererRules, ANegativeNearLimitIsReadOnce) {
    const char* near_was = psx_switch(PSX_SW_PGXP_DEPTH_NEAR);
    const std::string near_text = near_was ? near_was : "";
    const float near_kept = s_pgxp_depth_near, tol_kept = s_pgxp_depth_tol;
    psx_switch_set(PSX_SW_PGXP_DEPTH_NEAR, "-5");
    s_pgxp_depth_near = s_pgxp_depth_tol = -1.0f;  // read again at the next triangle
    glrender::pgxp_tri_depth_mode(0);
    psx_switch_set(PSX_SW_PGXP_DEPTH_NEAR, "2048");
    glrender::pgxp_tri_depth_mode(0);
    const float near_read = s_pgxp_depth_near;
    s_pgxp_depth_near = near_kept;
    s_pgxp_depth_tol = tol_kept;
    psx_switch_set(PSX_SW_PGXP_DEPTH_NEAR, near_was ? near_text.c_str() : nullptr);
    EXPECT_EQ(near_read, 0.0f) << "below zero tests what zero tests, and the later value is not read";
}

// The depth-only pass of a depth-tested batch notes stencil and blending
// through the capability cache (asking GL only when the cache holds no
// value) and puts back what it noted.
TEST_F(GlRenderer, DepthOnlyPassRestoresStencilAndBlendingFromTheCapabilityCache) {
    open(1);
    gl_rth_acquire("test");
    glrender::glcap_init();
    ASSERT_EQ(s_glcap_on, 1);
    glDisable(GL_STENCIL_TEST);  // behind the cache's back
    glDisable(GL_BLEND);
    s_glcap_stencil = 1;
    s_glcap_blend = 1;
    glrender::depth_restore_ex(1, 0, 0, -1);
    const uint8_t cached_stencil = s_glcap_stencil, cached_blend = s_glcap_blend;
    const bool gl_stencil = glIsEnabled(GL_STENCIL_TEST), gl_blend = glIsEnabled(GL_BLEND);
    glEnable(GL_STENCIL_TEST);  // the cache holds no value: GL is asked
    glDisable(GL_BLEND);
    s_glcap_stencil = s_glcap_blend = 0xFF;
    glrender::depth_restore_ex(1, 0, 0, -1);
    const uint8_t asked_stencil = s_glcap_stencil, asked_blend = s_glcap_blend;
    glrender::cap_stencil(false);
    glrender::cap_blend(false);
    EXPECT_EQ(cached_stencil, 1);
    EXPECT_EQ(cached_blend, 1);
    EXPECT_TRUE(gl_stencil);
    EXPECT_TRUE(gl_blend);
    EXPECT_EQ(asked_stencil, 1);
    EXPECT_EQ(asked_blend, 0);
}

// The triangle log is written while a file named as the log plus ".on"
// exists, and closed once that file is gone; a path too long for the
// renderer's field gives no log rather than one under a cut name.
TEST(GlRendererRules, TriangleLogFollowsItsOnFile) {
    namespace fs = std::filesystem;
    Tamarind::test::TempDir dir;
    const char* was = psx_switch(PSX_SW_PGXP_TRI_LOG);
    const std::string was_text = was ? was : "";
    auto restart = [](const std::string& path) {
        if (s_tri_log) std::fclose(s_tri_log);
        s_tri_log = nullptr;
        s_tri_log_read = 0;
        s_tri_log_path[0] = '\0';
        psx_switch_set(PSX_SW_PGXP_TRI_LOG, path.empty() ? nullptr : path.c_str());
    };
    const float v[6] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    const std::string log = (dir / "tri.log").string();
    restart(log);
    glrender::log_triangle('T', 0, -1, v, 2);
    const bool made_without_on = fs::exists(log);
    Tamarind::test::write_file(log + ".on", "");
    glrender::log_triangle('T', 0, -1, v, 2);
    const bool open_with_on = s_tri_log != nullptr;
    fs::remove(log + ".on");
    glrender::log_triangle('U', 0, -1, v, 2);
    const bool open_after_off = s_tri_log != nullptr;
    const std::string logged = fs::exists(log) ? Tamarind::test::read_file(log) : "";

    const fs::path deep = dir / std::string(200, 'a') / std::string(200, 'b');
    fs::create_directories(deep);
    const std::string long_log = (deep / "tri.log").string();
    Tamarind::test::write_file(long_log + ".on", "");
    // The name a cut would give is switched on as well, so a cut path would
    // be seen to open a log under it.
    const std::string cut_log = long_log.substr(0, sizeof s_tri_log_path - 1);
    fs::create_directories(fs::path(cut_log).parent_path());
    Tamarind::test::write_file(cut_log + ".on", "");
    restart(long_log);
    glrender::log_triangle('T', 0, -1, v, 2);
    const bool open_long = s_tri_log != nullptr;
    restart(was_text);

    EXPECT_FALSE(made_without_on);
    EXPECT_TRUE(open_with_on);
    EXPECT_FALSE(open_after_off) << "removing the .on file closes the log";
    EXPECT_EQ(logged.rfind("T 0 -1 ", 0), 0u) << logged;
    EXPECT_EQ(logged.find('U'), std::string::npos) << logged;
    EXPECT_GT(long_log.size(), sizeof s_tri_log_path - 1);
    EXPECT_FALSE(open_long) << "a path longer than the field is not cut into another name";
    EXPECT_FALSE(fs::exists(long_log));
    EXPECT_FALSE(fs::exists(cut_log)) << "no log under the cut name";
}

// The ".on" switch is looked for at every logged triangle: a named pipe or
// a folder in its place neither switches the log on nor holds the renderer
// in an open that waits for a writer.
TEST(GlRendererRules, TriangleLogOnlyAFileSwitchesItOn) {
    namespace fs = std::filesystem;
    Tamarind::test::TempDir dir;
    const char* was = psx_switch(PSX_SW_PGXP_TRI_LOG);
    const std::string was_text = was ? was : "";
    auto restart = [](const std::string& path) {
        if (s_tri_log) std::fclose(s_tri_log);
        s_tri_log = nullptr;
        s_tri_log_read = 0;
        s_tri_log_path[0] = '\0';
        psx_switch_set(PSX_SW_PGXP_TRI_LOG, path.empty() ? nullptr : path.c_str());
    };
    const float v[6] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    const std::string piped = (dir / "piped.log").string();
    ASSERT_EQ(::mkfifo((piped + ".on").c_str(), 0600), 0);
    restart(piped);
    glrender::log_triangle('T', 0, -1, v, 2);
    const bool open_by_pipe = s_tri_log != nullptr;
    const std::string folder = (dir / "folder.log").string();
    fs::create_directory(folder + ".on");
    restart(folder);
    glrender::log_triangle('T', 0, -1, v, 2);
    const bool open_by_folder = s_tri_log != nullptr;
    restart(was_text);

    EXPECT_FALSE(open_by_pipe);
    EXPECT_FALSE(fs::exists(piped));
    EXPECT_FALSE(open_by_folder);
    EXPECT_FALSE(fs::exists(folder));
}

TEST(GlRendererRules, ReplacementBudgetAndImages) {
    constexpr uint64_t kMiB = 1u << 20;
    EXPECT_EQ(gl::hd_cache_budget(nullptr), 2048 * kMiB);
    EXPECT_EQ(gl::hd_cache_budget("10"), 64 * kMiB);
    EXPECT_EQ(gl::hd_cache_budget("100000"), 16384 * kMiB);
    EXPECT_EQ(gl::hd_cache_budget("99999999999999999999999"), 16384 * kMiB) << "no overflow past the ceiling";
    EXPECT_EQ(gl::hd_cache_budget("512"), 512 * kMiB);
    EXPECT_EQ(gl::hd_cache_budget("300MiB"), 300 * kMiB) << "the leading digits";
    EXPECT_EQ(gl::hd_cache_budget("lots"), 64 * kMiB);
    EXPECT_EQ(gl::hd_cache_budget(" 512"), 512 * kMiB) << "blanks before the value";
    EXPECT_EQ(gl::hd_cache_budget("+512"), 512 * kMiB) << "a sign before the value";
    EXPECT_EQ(gl::hd_cache_budget("-512"), 64 * kMiB);
    EXPECT_EQ(gl::hd_cache_budget("-99999999999999999999999"), 64 * kMiB);

    struct Case {
        bool pixels;
        uint32_t width, height, stride, span_u, span_v;
        int max_dim;
        uint64_t budget;
        bool cacheable;
        const char* what;
    };
    const Case cases[] = {
        {true, 64, 32, 256, 16, 16, 4096, 64 * kMiB, true, "a plain image"},
        {true, 64, 32, 260, 16, 16, 4096, 64 * kMiB, false, "padded rows"},
        {true, 64, 32, 128, 16, 16, 4096, 64 * kMiB, false, "rows shorter than the width"},
        {false, 64, 32, 256, 16, 16, 4096, 64 * kMiB, false, "no pixels"},
        {true, 0, 32, 0, 16, 16, 4096, 64 * kMiB, false, "no width"},
        {true, 64, 0, 256, 16, 16, 4096, 64 * kMiB, false, "no height"},
        {true, 64, 32, 256, 0, 16, 4096, 64 * kMiB, false, "no native width"},
        {true, 64, 32, 256, 16, 0, 4096, 64 * kMiB, false, "no native height"},
        {true, 8192, 4, 32768, 16, 16, 4096, 64 * kMiB, false, "wider than the GPU takes"},
        {true, 4, 8192, 16, 16, 16, 4096, 64 * kMiB, false, "taller than the GPU takes"},
        {true, 8192, 4, 32768, 16, 16, 0, 64 * kMiB, true, "no limit known"},
        {true, 4096, 4096, 16384, 256, 256, 16384, 64 * kMiB, true, "exactly the budget"},
        {true, 4096, 4097, 16384, 256, 256, 16384, 64 * kMiB, false, "one row over the budget"},
        // A width whose row size does not fit 32 bits is no match for any stride.
        {true, 0x40000001u, 1, 4, 16, 16, 0, ~0ull, false, "row size past 32 bits"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(gl::hd_image_cacheable(k.pixels, k.width, k.height, k.stride, k.span_u, k.span_v, k.max_dim,
                                         k.budget),
                  k.cacheable)
            << k.what;
    }
}

// Images the tests hand the renderer in place of the session's, chosen by the
// draw's palette word (a 15-bit sprite's palette field is free).
struct TestImage {
    std::vector<uint8_t> pixels;
    GpuHdTextureImage image{};
    bool answer = true;
};
std::map<int, TestImage>& test_images() {
    static std::map<int, TestImage> images;
    return images;
}
std::atomic<int> g_hd_acquired{0}, g_hd_released{0};
// Palette words from this one on get a 1 x 1 image keyed by the word.
constexpr int kTinyImages = 0x4000;
const uint8_t kTinyPixel[4] = {10, 20, 30, 255};

int test_acquire(uint16_t, uint16_t clut_x, uint16_t clut_y, const int*, uint32_t, int, GpuHdTextureImage* out) {
    ++g_hd_acquired;
    const int id = clut_x / 16 | clut_y << 6;
    if (id >= kTinyImages) {
        *out = GpuHdTextureImage{kTinyPixel, 1, 1, 4, static_cast<uint64_t>(id), 0, 0, 0, 1, 1, 4, nullptr};
        return 1;
    }
    auto it = test_images().find(id);
    if (it == test_images().end() || !it->second.answer) return 0;
    *out = it->second.image;
    if (!it->second.pixels.empty()) out->pixels = it->second.pixels.data();
    return 1;
}

void test_release(GpuHdTextureImage* image) {
    ++g_hd_released;
    *image = GpuHdTextureImage{};
}

// An image of w x h pixels covering the page's texels (0, 0)..(span, span).
TestImage& add_image(int id, uint32_t w, uint32_t h, uint32_t span, int kind, uint64_t key,
                     uint32_t rgba = 0xFF0000FFu) {
    TestImage& t = test_images()[id];
    t.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    for (size_t i = 0; i < t.pixels.size(); i += 4) {
        for (int k = 0; k < 4; ++k) t.pixels[i + k] = static_cast<uint8_t>(rgba >> (8 * k));
    }
    t.image = GpuHdTextureImage{nullptr, w, h, w * 4, key, 1, 0, 0, span, span, kind, nullptr};
    return t;
}

// Native authority with the tests' images, undone at the end of the test.
class HdImages {
public:
    HdImages() {
        test_images().clear();
        g_hd_acquired = g_hd_released = 0;
        gl_renderer_set_hd_image_source(test_acquire, test_release);
        gl_renderer_set_hd_texture_mode(1);
    }
    ~HdImages() {
        gl_renderer_set_hd_texture_mode(0);
        gl_renderer_set_hd_image_source(nullptr, nullptr);
        gl_renderer_clear_hd_texture_cache();
        test_images().clear();
    }
};

// A raw 15-bit sprite from page 10 (VRAM x 640) with palette word `id`.
void hd_sprite(int x, int y, int w, int h, int id) {
    send({0xE1000100u | 10u, 0x65000000u, xy(x, y), static_cast<uint32_t>(id) << 16, xy(w, h)});
}

// A console word of the 1x surface as the pack program makes it. In native
// authority the raw texture follows the software rasteriser, so the
// replacement pictures are read from the surface itself.
uint16_t surface_word(int x, int y) {
    std::vector<uint8_t> surface(1024u * 512u * 4u);
    int w = 0, h = 0;
    EXPECT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &w, &h), 1);
    EXPECT_EQ(w, 1024);
    const uint8_t* p = &surface[(static_cast<size_t>(y) * 1024 + x) * 4];
    return static_cast<uint16_t>((p[0] >> 3) | (p[1] >> 3) << 5 | (p[2] >> 3) << 10 | (p[3] >= 128 ? 0x8000 : 0));
}

// A sprite drawn with a replacement image twice the page's resolution shows
// every image pixel, on the direct path and on the render thread; draws
// without a usable image sample VRAM.
TEST_F(GlRenderer, ReplacementImagesAreDrawnInPlaceOfTheTexels) {
    open(2);
    for (const bool threaded : {false, true}) {
        start_gl_frame();
        HdImages hd;
        send({cmd(0x02, 248, 0, 0), xy(640, 0), xy(64, 64)});  // the page: red
        TestImage& fine = add_image(1, 32, 32, 16, 4, 100);
        for (uint32_t j = 0; j < 32; ++j) {
            for (uint32_t i = 0; i < 32; ++i) {
                uint8_t* p = &fine.pixels[(j * 32 + i) * 4];
                p[0] = static_cast<uint8_t>(i * 8);
                p[1] = static_cast<uint8_t>(j * 8);
                p[2] = 200;
            }
        }
        add_image(2, 32, 32, 16, 4, 200).image.stride = 32 * 4 + 4;  // padded rows
        add_image(3, 32, 32, 16, 4, 300).answer = false;
        add_image(4, 32, 32, 16, 4, 400).pixels.clear();  // nothing to upload, not cached
        if (threaded) {
            ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
            gl_renderer_render_thread_frame_boundary();
        }
        uint64_t before[8], after[8], textured = 0, flat = 0;
        int fv = 0, tv = 0;
        gl_renderer_batch_counts(before, &textured, &flat, &fv, &tv);
        const int sprites[6][2] = {{100, 1}, {150, 2}, {200, 3}, {250, 4}, {300, 1}, {320, 1}};
        for (const auto& sp : sprites) hd_sprite(sp[0], 100, 16, 16, sp[1]);
        if (threaded) gl_renderer_render_thread_frame_boundary();
        std::vector<uint8_t> surface(2048u * 1024u * 4u);
        int sw = 0, sh = 0;
        ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &sw, &sh), 1);
        gl_renderer_batch_counts(after, &textured, &flat, &fv, &tv);
        auto at = [&](int x, int y) { return &surface[(static_cast<size_t>(y) * 2048 + x) * 4]; };
        int wrong = 0;
        for (int sprite_x : {100, 300, 320}) {
            for (int j = 0; j < 32; ++j) {
                for (int i = 0; i < 32; ++i) {
                    const uint8_t* p = at(sprite_x * 2 + i, 200 + j);
                    const uint8_t* want = &fine.pixels[(j * 32 + i) * 4];
                    wrong += p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || p[3] != 0;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "threaded " << threaded;
        for (int sprite_x : {150, 200, 250}) {
            const uint8_t* p = at(sprite_x * 2 + 9, 209);
            EXPECT_GE(p[0], 248) << sprite_x << " samples the page";
            EXPECT_EQ(p[1], 0) << sprite_x;
        }
        uint32_t w = 0, h = 0;
        EXPECT_EQ(gl_renderer_hd_texture_cached(100, 1, &w, &h), 1);
        EXPECT_EQ(w, 32u);
        EXPECT_EQ(gl_renderer_hd_texture_cached(200, 1, nullptr, nullptr), 0) << "padded rows are never cached";
        EXPECT_EQ(gl_renderer_hd_texture_cached(400, 1, nullptr, nullptr), 0);
        int entries = 0;
        gl_renderer_hd_cache_state(&entries, nullptr, nullptr);
        EXPECT_EQ(entries, 1);
        // Image 1, then three sprites without one, then image 1 twice: two
        // changes of replacement texture.
        EXPECT_EQ(after[0] - before[0], 2u);
        gl_renderer_render_thread_stop();
        EXPECT_EQ(g_hd_acquired.load(), 12);
        EXPECT_EQ(g_hd_released.load(), 12) << "every acquire is released";
    }
}

// A driver without the anisotropic-filtering extension refuses the
// parameter; the image is still uploaded, cached and drawn.
TEST_F(GlRenderer, ARefusedAnisotropyStillDrawsTheReplacement) {
    open(2);
    const int lod = gl_renderer_texture_lod(), aniso = gl_renderer_anisotropy();
    struct Undo {
        int lod, aniso;
        ~Undo() {
            gl_renderer_test_refuse_hd_anisotropy(0);
            gl_renderer_set_texture_lod(lod, aniso);
        }
    } undo{lod, aniso};
    gl_renderer_set_texture_lod(lod, 4);
    ASSERT_EQ(gl_renderer_anisotropy(), 4);
    gl_renderer_test_refuse_hd_anisotropy(1);
    start_gl_frame();
    {
        HdImages hd;
        send({cmd(0x02, 248, 0, 0), xy(640, 0), xy(64, 64)});  // the page: red
        add_image(1, 32, 32, 16, 4, 100, 0xFF00FF00u);          // green
        hd_sprite(100, 100, 16, 16, 1);
        std::vector<uint8_t> surface(2048u * 1024u * 4u);
        int sw = 0, sh = 0;
        ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &sw, &sh), 1);
        EXPECT_EQ(gl_renderer_hd_texture_cached(100, 1, nullptr, nullptr), 1);
        const uint8_t* p = &surface[(static_cast<size_t>(209) * 2048 + 209) * 4];
        EXPECT_EQ(p[0], 0) << "not the page's red";
        EXPECT_GE(p[1], 248);
    }
}

// The session itself answers the renderer: a second-format image covering a
// sprite is acquired, uploaded once and drawn; a later draw finds it in the
// renderer's cache without asking the pack for pixels.
TEST_F(GlRenderer, TheSessionsImageIsUploadedOnceAndDrawn) {
    open(2);
    start_gl_frame();
    Tamarind::test::TempDir dir;
    std::filesystem::create_directories(dir / "second" / "replacements");
    Tamarind::hdtest::install_fake_second();
    struct Undo {
        ~Undo() {
            gpu_hd_textures_shutdown();
            gpu_hd_textures_set_second_format(nullptr);
            gl_renderer_clear_hd_texture_cache();
        }
    } undo;
    Tamarind::hdtest::FakePart green;
    green.part.handle = 5;
    green.part.dest_w = green.part.span_u = 16;
    green.part.dest_h = green.part.span_v = 16;
    green.width = green.height = 32;
    green.rgba.assign(32 * 32 * 4, 0);
    for (size_t i = 0; i < green.rgba.size(); i += 4) green.rgba[i + 1] = green.rgba[i + 3] = 255;
    Tamarind::hdtest::fake_second().parts = {green};
    char msg[256] = {0};
    ASSERT_EQ(gpu_hd_textures_configure((dir / "second").string().c_str(), 1, 0, msg, sizeof msg), 1) << msg;
    send({cmd(0x02, 248, 0, 0), xy(640, 0), xy(64, 64)});  // the page: red
    hd_sprite(100, 100, 16, 16, 1);
    Tamarind::hdtest::fake_second().parts[0].rgba.clear();  // the pack has no pixels now
    hd_sprite(200, 100, 16, 16, 1);
    std::vector<uint8_t> surface(2048u * 1024u * 4u);
    int sw = 0, sh = 0;
    ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &sw, &sh), 1);
    for (int sprite_x : {100, 200}) {
        const uint8_t* p = &surface[(static_cast<size_t>(209) * 2048 + sprite_x * 2 + 9) * 4];
        EXPECT_EQ(p[0], 0) << sprite_x << " not the page's red";
        EXPECT_GE(p[1], 248) << sprite_x;
    }
    GpuHdTextureDiag d{};
    gpu_hd_textures_get_diag(&d);
    // Each sprite is drawn as two triangles, each acquiring the image.
    EXPECT_EQ(d.ready_draws, 4u);
    EXPECT_EQ(d.applied_draws, 4u);
    EXPECT_EQ(d.gl_uploads, 1u);
    uint32_t w = 0, h = 0;
    EXPECT_EQ(gl_renderer_hd_texture_cached(5, gpu_hd_textures_generation(), &w, &h), 1);
    EXPECT_EQ(w, 32u);
}

// How each kind of image decides transparency and the mask bit, at 1x, one
// sprite a case over a grey backdrop.
TEST_F(GlRenderer, ReplacementKindsDecideTransparencyAndMask) {
    open(1);
    HdImages hd;
    std::vector<uint16_t> page(16 * 16, static_cast<uint16_t>(0x8000 | c15(0, 0, 31)));
    upload(640, 0, 16, 16, page);
    const uint16_t grey = c15(16, 16, 16), red = c15(31, 0, 0), green = c15(0, 31, 0);
    struct Case {
        int kind;
        uint32_t rgba;  // R in the low byte
        int expect;     // -1: the backdrop stays
        const char* what;
    };
    const Case cases[] = {
        {1, 0xFF0000FFu, 0x8000 | red, "native: the mask bit of the console's texel"},
        {1, 0x000000FFu, -1, "native: alpha 0 is transparent"},
        {2, 0x7F0000FFu, -1, "Duck: alpha below one half is transparent"},
        {2, 0x800000FFu, red, "Duck: no mask bit"},
        {4, 0xFF0000FFu, red, "composed: opaque"},
        {4, 0xC80000FFu, 0x8000 | red, "composed: translucent sets the mask bit"},
        {4, 0x000000FFu, -1, "composed: alpha 0 is transparent"},
        {3, 0xF20000FFu, 0x8000 | red, "semi-transparent entry: 242 sets the mask bit"},
        {3, 0xF30000FFu, red, "semi-transparent entry: 243 does not"},
        {3, 0xFF000000u, -1, "opaque black without the mask bit is transparent"},
        {3, 0x00000000u, -1, "a zero texel is transparent"},
        {3, 0x64000000u, 0x8000, "black with the mask bit is drawn"},
        {5, 0xFF000003u, 0x8000 | green, "index 3 of the draw's palette"},
        {5, 0x7F000003u, -1, "index image: alpha below one half"},
        {5, 0xFF000004u, -1, "index of a zero palette word"},
    };
    const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
    for (int i = 0; i < n; ++i) {
        const int id = (i + 1) | 200 << 6;  // palette at (16 (i + 1), 200)
        add_image(id, 16, 16, 16, cases[i].kind, 1000 + static_cast<uint64_t>(i), cases[i].rgba);
        std::vector<uint16_t> palette(16, 0);
        palette[3] = static_cast<uint16_t>(0x8000 | green);
        upload(16 * (i + 1), 200, 16, 1, palette);
    }
    send({cmd(0x02, 128, 128, 128), xy(0, 100), xy(1008, 20)});
    for (int i = 0; i < n; ++i) hd_sprite(20 * i, 102, 16, 16, (i + 1) | 200 << 6);
    for (int i = 0; i < n; ++i) {
        const int want = cases[i].expect < 0 ? grey : cases[i].expect;
        EXPECT_EQ(surface_word(20 * i + 8, 110), want) << cases[i].what;
    }
}

// The budget: an image over it is never cached and evicts nothing; a new one
// that does not fit beside the cached ones evicts the least recently used,
// and the batch that still samples it is drawn first.
TEST_F(GlRenderer, ReplacementCacheEvictsTheLeastRecentlyUsed) {
    psx_switch_set(PSX_SW_HD_GL_CACHE_MIB, "10");
    open(1);
    HdImages hd;
    // Two of these do not fit in 64 MiB.
    add_image(1, 4096, 2049, 256, 4, 1, 0xFF00FF00u);
    add_image(2, 4096, 2049, 256, 4, 2, 0xFFFF0000u);
    hd_sprite(0, 300, 16, 16, 1);
    uint64_t budget = 0, bytes = 0;
    gl_renderer_hd_cache_state(nullptr, &bytes, &budget);
    EXPECT_EQ(budget, 64u << 20);
    EXPECT_EQ(bytes, 4096u * 2049u * 4u);
    uint64_t before[8], after[8], textured_before = 0, textured_after = 0, flat = 0;
    int fv = 0, tv = 0;
    gl_renderer_batch_counts(before, &textured_before, &flat, &fv, &tv);
    ASSERT_EQ(tv, 6) << "image 1's sprite waits in the batch";
    hd_sprite(100, 300, 16, 16, 2);
    gl_renderer_batch_counts(after, &textured_after, &flat, &fv, &tv);
    EXPECT_EQ(textured_after - textured_before, 1u) << "drawn before its texture went";
    EXPECT_EQ(after[0], before[0]) << "no break: the batch was already empty";
    EXPECT_EQ(gl_renderer_hd_texture_cached(1, 1, nullptr, nullptr), 0);
    EXPECT_EQ(gl_renderer_hd_texture_cached(2, 1, nullptr, nullptr), 1);
    EXPECT_EQ(surface_word(8, 308), c15(0, 31, 0)) << "image 1's sprite";
    EXPECT_EQ(surface_word(108, 308), c15(0, 0, 31)) << "image 2's sprite";
    // One row over the budget.
    add_image(3, 4096, 4097, 256, 4, 3);
    send({cmd(0x02, 0, 248, 248), xy(640, 0), xy(64, 64)});
    hd_sprite(200, 300, 16, 16, 3);
    EXPECT_EQ(surface_word(208, 308), c15(0, 31, 31)) << "drawn from the page";
    EXPECT_EQ(gl_renderer_hd_texture_cached(3, 1, nullptr, nullptr), 0);
    EXPECT_EQ(gl_renderer_hd_texture_cached(2, 1, nullptr, nullptr), 1) << "nothing evicted for it";
    test_images().clear();

    // A full table: the least recently used entry makes room.
    gl_renderer_clear_hd_texture_cache();
    for (int k = 0; k < 4096; ++k) hd_sprite(k & 1023, 400 + (k >> 10), 1, 1, kTinyImages + k);
    int entries = 0;
    gl_renderer_hd_cache_state(&entries, nullptr, nullptr);
    ASSERT_EQ(entries, 4096);
    hd_sprite(0, 410, 1, 1, kTinyImages);  // the first one used again
    hd_sprite(1, 410, 1, 1, kTinyImages + 4096);
    gl_renderer_hd_cache_state(&entries, nullptr, nullptr);
    EXPECT_EQ(entries, 4096);
    EXPECT_EQ(gl_renderer_hd_texture_cached(kTinyImages, 0, nullptr, nullptr), 1);
    EXPECT_EQ(gl_renderer_hd_texture_cached(kTinyImages + 1, 0, nullptr, nullptr), 0) << "the least recently used";
    EXPECT_EQ(gl_renderer_hd_texture_cached(kTinyImages + 4096, 0, nullptr, nullptr), 1);
}

// Two key pairs on one hint slot: the second takes the hint, the first is
// found by the full search and takes it back.
TEST_F(GlRenderer, ReplacementKeysSharingAHintStayFindable) {
    open(1);
    HdImages hd;
    const int slot = gl::hd_cache_hint(kTinyImages, 0);
    int other = kTinyImages + 1;
    while (gl::hd_cache_hint(static_cast<uint64_t>(other), 0) != slot) ++other;
    ASSERT_LT(other, 0x10000) << "a palette word";
    hd_sprite(0, 300, 1, 1, kTinyImages);
    hd_sprite(2, 300, 1, 1, other);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(gl_renderer_hd_texture_cached(kTinyImages, 0, nullptr, nullptr), 1);
        EXPECT_EQ(gl_renderer_hd_texture_cached(static_cast<uint64_t>(other), 0, nullptr, nullptr), 1);
    }
    int entries = 0;
    gl_renderer_hd_cache_state(&entries, nullptr, nullptr);
    EXPECT_EQ(entries, 2);
    // Drawing both again finds them: nothing new is made.
    hd_sprite(4, 300, 1, 1, kTinyImages);
    hd_sprite(6, 300, 1, 1, other);
    gl_renderer_hd_cache_state(&entries, nullptr, nullptr);
    EXPECT_EQ(entries, 2);
}

// A cached image handed over again without a native extent would be sampled
// at infinity: that draw takes the page's texels and no replacement texture.
TEST_F(GlRenderer, ACachedImageHandedOverWithoutAnExtentSamplesThePage) {
    open(1);
    HdImages hd;
    send({cmd(0x02, 248, 0, 0), xy(640, 0), xy(64, 64)});  // the page: red
    add_image(1, 16, 16, 16, 4, 100, 0xFF00FF00u);
    hd_sprite(0, 100, 16, 16, 1);
    ASSERT_EQ(gl_renderer_hd_texture_cached(100, 1, nullptr, nullptr), 1);
    test_images()[1].image.span_u = 0;
    uint64_t before[8], after[8], textured = 0, flat = 0;
    int fv = 0, tv = 0;
    gl_renderer_batch_counts(before, &textured, &flat, &fv, &tv);
    hd_sprite(50, 100, 16, 16, 1);
    gl_renderer_batch_counts(after, &textured, &flat, &fv, &tv);
    EXPECT_EQ(after[0] - before[0], 1u) << "the replacement texture leaves the batch";
    EXPECT_EQ(surface_word(8, 108), c15(0, 31, 0)) << "the cached image";
    EXPECT_EQ(surface_word(58, 108), c15(31, 0, 0)) << "drawn from the page";
}

// An image the GL refuses to take is drawn from the page and not cached; the
// entry an eviction emptied for it stays free, with its bytes given back.
TEST_F(GlRenderer, ARefusedReplacementUploadSamplesThePageAndLeavesTheEntryFree) {
    struct Undo {
        ~Undo() { gl_renderer_test_fail_hd_uploads(0); }
    } undo;
    psx_switch_set(PSX_SW_HD_GL_CACHE_MIB, "10");
    open(1);
    HdImages hd;
    send({cmd(0x02, 248, 0, 0), xy(640, 0), xy(64, 64)});  // the page: red
    // Two of these do not fit in 64 MiB.
    add_image(1, 4096, 2049, 256, 4, 1, 0xFF00FF00u);
    add_image(2, 4096, 2049, 256, 4, 2, 0xFFFF0000u);
    hd_sprite(0, 300, 16, 16, 1);
    ASSERT_EQ(gl_renderer_hd_texture_cached(1, 1, nullptr, nullptr), 1);

    gl_renderer_test_fail_hd_uploads(1);
    hd_sprite(100, 300, 16, 16, 2);
    EXPECT_EQ(surface_word(108, 308), c15(31, 0, 0)) << "drawn from the page";
    EXPECT_EQ(gl_renderer_hd_texture_cached(2, 1, nullptr, nullptr), 0);
    EXPECT_EQ(gl_renderer_hd_texture_cached(1, 1, nullptr, nullptr), 0) << "evicted to make room";
    int entries = -1;
    uint64_t bytes = 1;
    gl_renderer_hd_cache_state(&entries, &bytes, nullptr);
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(bytes, 0u);

    gl_renderer_test_fail_hd_uploads(0);
    hd_sprite(200, 300, 16, 16, 2);
    EXPECT_EQ(surface_word(208, 308), c15(0, 0, 31)) << "the image once the GL takes it";
    gl_renderer_hd_cache_state(&entries, &bytes, nullptr);
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(bytes, 4096u * 2049u * 4u);
}

// Native authority asked for during an upload starts when it closes; leaving
// it makes the GL surfaces again from the CPU copy.
TEST_F(GlRenderer, ReplacementModeWaitsForAnOpenUpload) {
    open(1);
    ASSERT_EQ(gl_renderer_render_thread_start(1), 1);
    ASSERT_EQ(gr_vram_upload_set_open(1), 1);
    gl_renderer_set_hd_texture_mode(1);
    EXPECT_EQ(gl_renderer_hd_texture_mode(), 0) << "pending";
    ASSERT_EQ(gr_vram_upload_set_open(0), 1);
    EXPECT_EQ(gl_renderer_hd_texture_mode(), 1);
    gl_renderer_render_thread_stop();
    // The software rasteriser's VRAM is the one that counts meanwhile.
    set_px(600, 200, 0x1234);
    EXPECT_NE(surface_word(600, 200), 0x1234);
    gl_renderer_set_hd_texture_mode(0);
    EXPECT_EQ(gl_renderer_hd_texture_mode(), 0);
    EXPECT_EQ(surface_word(600, 200), 0x1234);
    // The GPU starting over leaves no upload open: a mode asked for while
    // one was open starts then.
    ASSERT_EQ(gl_renderer_render_thread_start(1), 1);
    ASSERT_EQ(gr_vram_upload_set_open(1), 1);
    gl_renderer_set_hd_texture_mode(1);
    EXPECT_EQ(gl_renderer_hd_texture_mode(), 0) << "pending";
    gpu_reset_state(0);
    EXPECT_EQ(gl_renderer_hd_texture_mode(), 1);
    gl_renderer_render_thread_stop();
    gl_renderer_set_hd_texture_mode(0);
}

// The backend's own setters: the scale request is held to 1..32 while the
// software rasteriser stays at 1x; a filter outside the modes is nearest
// here but still switches the software rasteriser's filtering on.
TEST_F(GlRenderer, TheScaleRequestAndTheFilterSetterKeepTheirRanges) {
    open(1);
    const GpuRenderBackend* t = gl_backend_get();
    const struct {
        int asked, kept;
    } cases[] = {{0, 1}, {-5, 1}, {33, 32}, {32, 32}, {4, 4}, {1, 1}};
    for (const auto& c : cases) {
        SW_BACKEND.set_scale(3);
        t->set_scale(c.asked);
        GlScaleInfo info{};
        ASSERT_EQ(gl_renderer_scale_info(&info), 1);
        EXPECT_EQ(info.requested, c.kept) << c.asked;
        EXPECT_EQ(sw_renderer_scale(), 1) << c.asked;
    }
    EXPECT_EQ(t->set_texture_filter(7), 0);
    EXPECT_EQ(t->texture_filter(), 0);
    EXPECT_NE(sw_texture_filter(), 0);
    EXPECT_EQ(t->set_texture_filter(0), 0);
    EXPECT_EQ(sw_texture_filter(), 0);
}

// A drawing area set again draws the open batch (the area is its scissor)
// but asks for no depth clear; a changed one asks for it.
TEST_F(GlRenderer, OnlyAChangedDrawingAreaAsksForADepthClear) {
    open(1);
    const GpuRenderBackend* t = gl_backend_get();
    t->set_draw_area(0, 0, 255, 239);
    s_depth_used = 1;
    s_depth_need_clear = 0;
    s_depth_need_reason = 0;
    t->draw_flat_triangle(10, 10, 40, 10, 10, 40, 0x001F);
    ASSERT_GT(s_fb_n, 0);
    t->set_draw_area(0, 0, 255, 239);
    EXPECT_EQ(s_fb_n, 0) << "the open batch is drawn";
    EXPECT_EQ(s_depth_need_clear, 0);
    t->set_draw_area(0, 0, 255, 238);
    EXPECT_EQ(s_depth_need_clear, 1);
    EXPECT_EQ(s_depth_need_reason, 1);
    s_depth_used = 0;
    s_depth_need_clear = 0;
    s_depth_need_reason = 0;
}

}  // namespace

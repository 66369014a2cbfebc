// The OpenGL presenter's pictures: screenshots and bursts, the post-effect
// maps, the present records and their probes, replacement movie frames, the
// display read-back and the stereo pair.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/gpu/present/gl_present_test_support.h"
#include "runtime/gpu/present/gl_post_chain.h"
#include "runtime/gpu/present/gl_present_records.h"
#include "runtime/gpu/gpu_timeline.h"
#include "runtime/gpu/gl/gl_stereo.h"
#include "runtime/gpu/gl/openxr_bridge.h"
#include "runtime/gpu/gl/openxr_copies.h"

namespace {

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
    resize_window(640, 480);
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

// A pass reading its own history starts from zeros; clearing that history
// leaves the clear colour the present had set (black, opaque).
TEST_F(GlPresent, HistoryStartsAtZeroAndKeepsTheClearColour) {
    write_file(dir_ / "echo.glsl", "void main() { o = vec4(texture(u_h, v_uv).rgb + vec3(0.0, 0.0, 1.0), 1.0); }\n");
    write_file(dir_ / "echo.pfx", "pfx 1\npass echo\nshader echo.glsl\ninput u_h history\n");
    gl_renderer_set_post_shader((dir_ / "echo.pfx").string().c_str());
    ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
    fill(0, 0, 320, 240, 255, 0, 0);
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_TRUE(is(640, 360, 0, 0, 255));  // nothing of the red picture: the history was zero
    float clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{0, 0, 0, 1}));
    gl_renderer_set_post_shader("");
}

// The history a pass reads at its first run is zero in all four channels,
// alpha included, as after every change of the presented size.
TEST_F(GlPresent, AFirstRunsHistoryIsZeroAlphaIncluded) {
    write_file(dir_ / "alpha.glsl", "void main() { o = vec4(texture(u_h, v_uv).a, 0.0, 0.0, 1.0); }\n");
    write_file(dir_ / "alpha.pfx", "pfx 1\npass alpha\nshader alpha.glsl\ninput u_h history\n");
    gl_renderer_set_post_shader((dir_ / "alpha.pfx").string().c_str());
    ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
    auto red = [] {
        uint8_t p[4] = {};
        glReadPixels(20, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return static_cast<int>(p[0]);
    };
    gl::post_chain_run(0, 0, 0, 64, 64);
    EXPECT_EQ(red(), 0) << "the first run";
    gl::post_chain_run(0, 0, 0, 64, 64);
    EXPECT_EQ(red(), 255) << "its own previous output, alpha 1";
    gl::post_chain_run(0, 0, 0, 80, 64);
    EXPECT_EQ(red(), 0) << "a new size starts from zeros again";
    gl_renderer_set_post_shader("");
}

// Input k of a pass is on texture unit k whatever comes after it: making
// the source copy or the scaled-down source for a later input leaves the
// earlier inputs where they were bound.
TEST_F(GlPresent, EachInputKeepsItsOwnTextureUnit) {
    write_file(dir_ / "green.glsl", "void main() { o = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    write_file(dir_ / "mix.glsl",
               "void main() { o = vec4(texture(u_s, v_uv).r, texture(u_p, v_uv).g, texture(u_d, v_uv).r, 1.0); }\n");
    write_file(dir_ / "units.pfx", "pfx 1\npass green\nshader green.glsl\n"
                                   "pass mix\nshader mix.glsl\ninput u_p previous\ninput u_s source\ninput u_d source_down\n");
    gl_renderer_set_post_shader((dir_ / "units.pfx").string().c_str());
    ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
    auto pixel = [] {
        uint8_t p[4] = {};
        glReadPixels(20, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
        gl::post_chain_run(0, 0, 0, 64, 64);
        EXPECT_EQ(pixel(), (std::array<int, 3>{255, 255, 255})) << "red source, green previous, red scaled-down source";
    }
    gl_renderer_set_post_shader("");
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
    gl_renderer_scale_info(&info);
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

// A scale change drains what is pending first, the pack of what was drawn
// into the surface among it, before the surface is rescaled.
TEST_F(GlScaleChange, AStepPacksWhatWasDrawnBeforeRescaling) {
    ASSERT_EQ(gl_renderer_set_dynamic_resolution(1), 4);
    fill(100, 100, 16, 16, 0, 255, 0);
    VramRect pack{}, cpu{};
    int gpu_dirty = 0;
    gl_renderer_dirty_state(&pack, &cpu, &gpu_dirty);
    ASSERT_TRUE(pack.valid);
    const uint64_t before = gl_renderer_coh_total();
    ASSERT_EQ(gl_renderer_step_internal_scale_now(2), 1);
    bool packed = false;
    for (uint64_t s = before; s < gl_renderer_coh_total(); ++s) {
        int kind = 0;
        int16_t c[4];
        ASSERT_EQ(gl_renderer_coh_get(s, nullptr, &kind, c), 1);
        if (kind == 6 && c[0] <= 100 && c[1] <= 100 && c[2] >= 115 && c[3] >= 115) packed = true;
    }
    EXPECT_TRUE(packed);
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

// A built-in chain whose pass does not build goes off and does not count as
// a run.
TEST_F(GlPresent, ABuiltInChainThatGoesOffIsNoRun) {
    auto fresh_slot = [] {
        gl::post_chain_release_slot(2);
        PfxSlot* slot = pfx_slot(2);
        pfx_chain_free(&slot->chain);
        std::memset(slot, 0, sizeof *slot);
    };
    fresh_slot();
    gl_renderer_set_post_aa(1);
    ASSERT_EQ(pfx_stage_load(2), 1);
    PfxPass& pass = pfx_slot(2)->chain.passes[0];
    std::free(pass.shader);
    pass.shader = strdup("void main() { o = undefined_thing; }\n");
    const uint64_t before = gl_renderer_post_aa_passes();
    fill(0, 0, 320, 240, 200, 200, 200);
    gl_renderer_invalidate_present();
    const std::string out = output_of(1, [] { gl_renderer_present_vram(0, 0, 320, 240, 0, 0); });
    EXPECT_NE(out.find("tamarind: post effect 'fxaa' pass 'fxaa' did not compile; effect off\n"), std::string::npos)
        << out;
    EXPECT_EQ(pfx_slot(2)->failed, 1);
    EXPECT_EQ(gl_renderer_post_aa_passes(), before);
    gl_renderer_set_post_aa(0);
    fresh_slot();
}

// A present of an area with no width gives the masks no source: the chains
// that need the bloom mask are skipped until a present brings one, and then
// that mask serves the next sourceless present too.
TEST_F(GlPresent, AnAreaOfNoWidthGivesTheMaskNoSource) {
    gl::post_chain_release();
    gl_renderer_set_bloom(1.0f);
    fill(0, 0, 320, 240, 200, 200, 200);
    const uint64_t before = gl_renderer_bloom_passes();
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 0, 240, 0, 0);
    EXPECT_EQ(gl_renderer_bloom_passes(), before) << "no mask yet: bloom skipped";
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(gl_renderer_bloom_passes(), before + 1);
    gl_renderer_present_vram(0, 0, 0, 240, 0, 0);
    EXPECT_EQ(gl_renderer_bloom_passes(), before + 2) << "the last mask serves";
    gl_renderer_set_bloom(0.0f);
}

// The window mask is made once a present, from the present's source, and
// every chain that reads it that present shares it.
TEST_F(GlPresent, ChainsOfOnePresentShareOneWindowMask) {
    write_file(dir_ / "map.glsl", "void main() { o = vec4(texture(u_in, v_uv).r, 0.0, 0.0, 1.0); }\n");
    write_file(dir_ / "map.pfx", "pfx 1\npass m\nshader map.glsl\ninput u_in mask\n");
    gl_renderer_set_post_shader((dir_ / "map.pfx").string().c_str());
    ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
    gl_renderer_set_bloom(1.0f);
    fill(0, 0, 320, 240, 200, 200, 200);
    const uint64_t bloom_before = gl_renderer_bloom_passes();
    const uint64_t builds_before = gl::post_chain_map_builds();
    for (int i = 1; i <= 2; ++i) {
        gl_renderer_invalidate_present();
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        EXPECT_EQ(gl_renderer_bloom_passes(), bloom_before + i) << "bloom ran";
        EXPECT_EQ(gl::post_chain_map_builds(), builds_before + i) << "one mask for the bloom and the preset";
    }
    gl_renderer_set_bloom(0.0f);
    gl_renderer_set_post_shader("");
}

// The runner clips the presented area to the window first, and runs no
// chain over a clipped area of 7 pixels or less either way.
TEST_F(GlPresent, AChainRunsOverAClippedAreaOfEightPixelsOrMore) {
    gl_renderer_set_post_aa(1);
    int W = 0, H = 0;
    SDL_GetWindowSizeInPixels(window_, &W, &H);
    const struct {
        int x, y, w, h;
        bool runs;
    } cases[] = {
        {0, 0, 7, 100, false},       {0, 0, 8, 100, true},        {0, 0, 100, 7, false},
        {-10, 0, 17, 100, false},    {-10, 0, 18, 100, true},     {0, -10, 100, 17, false},
        {0, -10, 100, 18, true},     {W - 7, 0, 100, 100, false}, {W - 8, 0, 100, 100, true},
        {0, H - 7, 100, 100, false}, {0, H - 8, 100, 100, true},  {W, 0, 100, 100, false},
    };
    for (const auto& c : cases) {
        const uint64_t before = gl_renderer_post_aa_passes();
        gl::post_chain_run(0, c.x, c.y, c.w, c.h);
        EXPECT_EQ(gl_renderer_post_aa_passes() - before, c.runs ? 1u : 0u) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    gl_renderer_set_post_aa(0);
}

// A clipped area's origin is the one the last pass gets in u_org and the
// one its "source" copy is read from: the picture stays where it was.
TEST_F(GlPresent, TheClippedOriginIsTheLastPassesOriginAndItsSources) {
    auto pixel = [](int x, int y) {
        uint8_t p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    write_file(dir_ / "org.glsl",
               "void main() { o = vec4(float(u_org.x) / 255.0, float(u_org.y + 100) / 255.0, 0.0, 1.0); }\n");
    write_file(dir_ / "org.pfx", "pfx 1\npass org\nshader org.glsl\n");
    gl_renderer_set_post_shader((dir_ / "org.pfx").string().c_str());
    ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
    gl::post_chain_run(0, 40, -20, 30, 60);
    EXPECT_EQ(pixel(45, 5), (std::array<int, 3>{40, 100, 0}));

    write_file(dir_ / "same.glsl", "void main() { o = vec4(texture(u_in, v_uv).rgb, 1.0); }\n");
    write_file(dir_ / "same.pfx", "pfx 1\npass same\nshader same.glsl\ninput u_in source\n");
    gl_renderer_set_post_shader((dir_ / "same.pfx").string().c_str());
    ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 20, 40);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(20, 0, 40, 40);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    gl::post_chain_run(0, -10, 0, 60, 40);
    EXPECT_EQ(pixel(15, 20), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(25, 20), (std::array<int, 3>{0, 0, 255}));
    gl_renderer_set_post_shader("");
}

// With no projection captured since capture was switched on, a pass's
// u_proj is (0.9375, 0.5, 0.5, w / h).
TEST_F(GlPresent, WithoutACapturedProjectionUprojIsTheDefaultScreen) {
    gl_renderer_set_post_shader("");  // capture off: what it held before is gone
    write_file(dir_ / "proj.glsl",
               "void main() { o = gl_FragCoord.x < float(u_org.x) + 50.0 ? vec4(u_proj.xyz, 1.0)\n"
               "                                                       : vec4(u_proj.w / 4.0, 0.0, 0.0, 1.0); }\n");
    write_file(dir_ / "proj.pfx", "pfx 1\npass proj\nshader proj.glsl\n");
    gl_renderer_set_post_shader((dir_ / "proj.pfx").string().c_str());
    ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
    gl::post_chain_run(0, 0, 0, 200, 100);
    auto near = [](int v, int want) { return std::abs(v - want) <= 1; };
    uint8_t p[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    EXPECT_TRUE(near(p[0], 239) && near(p[1], 128) && near(p[2], 128)) << +p[0] << " " << +p[1] << " " << +p[2];
    glReadPixels(150, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    EXPECT_TRUE(near(p[0], 128)) << "a = 200 / 100, read as a / 4: " << +p[0];
    gl_renderer_set_post_shader("");
}

// A pass's program is built at its first run and kept for the runs after.
TEST_F(GlPresent, PassProgramsAreBuiltOnceAndKept) {
    write_file(dir_ / "half.glsl", "void main() { o = vec4(texture(u_in, v_uv).rgb * 0.5, 1.0); }\n");
    write_file(dir_ / "two.pfx", "pfx 1\npass a\nshader half.glsl\ninput u_in source\nscale 0.5\n"
                                 "pass b\nshader half.glsl\ninput u_in previous\n");
    gl_renderer_set_post_shader((dir_ / "two.pfx").string().c_str());
    ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
    const uint64_t before = gl::post_chain_programs_built();
    gl::post_chain_run(0, 0, 0, 200, 200);
    EXPECT_EQ(gl::post_chain_programs_built(), before + 2) << "one program a pass";
    gl::post_chain_run(0, 0, 0, 200, 200);
    gl::post_chain_run(0, 0, 0, 120, 80);
    EXPECT_EQ(gl::post_chain_programs_built(), before + 2) << "kept, whatever the area";
    gl_renderer_set_post_shader("");
}

// The runner turns the blend, depth, scissor and stencil tests off for its
// chains and gives each back as it found it; blending and the stencil test
// are saved from the renderer's capability cache and go through it, so GL
// has what the cache says after, also when GL was left otherwise behind the
// cache's back and when a "screen" pass switched blending.
TEST_F(GlPresent, TheRunnerGivesBackTheTestsAsItFoundThem) {
    write_file(dir_ / "lift.glsl", "void main() { o = vec4(texture(u_m, v_uv).r * 0.0 + 0.25, 0.0, 0.0, 1.0); }\n");
    write_file(dir_ / "lift.pfx", "pfx 1\npass lift\nshader lift.glsl\ninput u_m mask\nblend screen\n");
    gl_renderer_set_post_shader((dir_ / "lift.pfx").string().c_str());
    ASSERT_EQ(gl_renderer_post_shader_loaded(), 1);
    gl_renderer_set_post_aa(1);
    fill(0, 0, 320, 240, 200, 200, 200);
    struct Case {
        bool cache, gl;  // what the cache is told, then what GL is left with
    };
    for (const Case k : {Case{true, true}, Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "cache " << k.cache << ", GL " << k.gl);
        gl_renderer_invalidate_present();
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);  // leaves the window mask of its box
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.4f, 0.4f, 0.4f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 1);
        gl::pgpu_core_set_caps(k.cache, k.cache);
        k.gl ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        k.gl ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
        k.gl ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        k.gl ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        glViewport(1, 2, 3, 4);
        bool want_blend = false, want_stencil = false;
        gl::pgpu_core_caps(&want_blend, &want_stencil);
        const uint64_t before = gl_renderer_post_aa_passes();
        uint8_t was[4] = {}, now[4] = {};
        glReadPixels(640, 360, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, was);
        gl::post_chain_run(0, 160, 0, 960, 720);  // the present's box: its mask serves
        glReadPixels(640, 360, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, now);
        EXPECT_GT(now[0], was[0]) << "the \"screen\" pass lightens the red";
        EXPECT_EQ(now[1], was[1]);
        EXPECT_EQ(gl_renderer_post_aa_passes(), before + 1);
        bool blend = !want_blend, stencil = !want_stencil;
        gl::pgpu_core_caps(&blend, &stencil);
        EXPECT_EQ(blend, want_blend) << "the cache's blending";
        EXPECT_EQ(stencil, want_stencil) << "the cache's stencil test";
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, want_blend);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST) == GL_TRUE, want_stencil);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, k.gl);
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, k.gl);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 3, 4}));
    }
    gl::pgpu_core_set_caps(false, false);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    gl_renderer_set_post_aa(0);
    gl_renderer_set_post_shader("");
}

// A present turns blending and the stencil test off through the renderer's
// capability cache and back on the same way: what the overlays drawn in it
// ask of the cache is what GL has, so one that saves and gives back through
// the cache leaves them off for the rest of the present. So for every kind
// of present.
TEST_F(GlPresent, APresentSwitchesBlendingAndStencilThroughTheCache) {
    fill(0, 0, 320, 240, 40, 80, 200);
    const std::vector<uint32_t> image(64 * 32, 0xFF204080u);
    const struct {
        const char* name;
        std::function<void()> present;
    } presents[] = {
        {"vram", [] { gl_renderer_present_vram(0, 0, 320, 240, 0, 0); }},
        {"cpu image", [&] { gl_renderer_present(image.data(), 64, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }},
        {"blank", [] { gl_renderer_present_blank(); }},
        {"hold last", [] { ASSERT_EQ(gl_renderer_present_hold_last(), 1); }},
        {"wide", [] {
             ASSERT_TRUE(wide_target(426, 53));
             ASSERT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1);
         }},
    };
    for (const auto& p : presents) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(testing::Message() << p.name << ", on " << on);
            gl_renderer_invalidate_present();
            if (std::string(p.name) == "hold last") gl_renderer_present_blank();  // something to hold
            gl::pgpu_core_set_caps(on, on);
            const int draws = log_.hud_draws;
            log_.hud_caps = {true, true, true, true};
            p.present();
            ASSERT_EQ(log_.hud_draws, draws + 1);
            EXPECT_EQ(log_.hud_caps, (std::array<bool, 4>{false, false, false, false})) << "cache blend, stencil; GL's";
            bool blend = !on, stencil = !on;
            gl::pgpu_core_caps(&blend, &stencil);
            EXPECT_EQ(blend, on);
            EXPECT_EQ(stencil, on);
            EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, on);
            EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST) == GL_TRUE, on);
        }
    }
    gr_wide_configure(0, 0);
    gl::pgpu_core_set_caps(false, false);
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
    // The debug server's window of one lists the newest record, the blank.
    const nlohmann::json one = Tamarind::test::run_debug_command(R"({"cmd":"gl_present_ring","n":1})");
    ASSERT_EQ(one["events"].size(), 1u) << one.dump();
    EXPECT_EQ(one["events"][0][0], first + 2);
    EXPECT_EQ(one["events"][0][2], "blank");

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

// Probing is chosen by each context as the switch stands when it is made.
TEST_F(GlPresentRecords, ProbingIsReadByEachContext) {
    for (const char* sw : {static_cast<const char*>(nullptr), "1"}) {
        SCOPED_TRACE(sw ? sw : "unset");
        psx_switch_set(PSX_SW_GL_PRESENT_PROBE, sw);
        gl_renderer_shutdown();
        ASSERT_EQ(gl_renderer_init_context(window_), 1);
        fill(0, 0, 320, 240, 200, 40, 0);
        gl_renderer_invalidate_present();
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        const Entry e = entry(gl_renderer_pres_total() - 1);
        EXPECT_EQ(e.kind, 0);
        EXPECT_EQ(e.vram_taken, sw ? 1 : 0) << "surface probe";
        EXPECT_EQ(e.win[0] != 0, sw != nullptr) << "window probe";
    }
}

// A mirror pair begun while one is open opens nothing: the open pair keeps
// timing the enclosed work, and the frame reports one pair.
TEST_F(GlPresentRecords, AMirrorPairInsideAnOpenOneIsNotCounted) {
    auto frame = [] {
        const bool outer = Tamarind::gl::gl_perf_mirror_begin();
        const bool inner = Tamarind::gl::gl_perf_mirror_begin();
        Tamarind::gl::gl_perf_mirror_end();
        Tamarind::gl::gl_perf_mirror_end();
        gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
        return std::pair<bool, bool>(outer, inner);
    };
    for (int i = 0; i < 5; ++i) frame();  // the first record comes with the fifth present
    double out[18];
    if (gl_renderer_perf_aggregate(-1, out) == 0) GTEST_SKIP() << "no timer queries on this GL";
    for (int i = 0; i < 3; ++i) {
        const auto [outer, inner] = frame();
        EXPECT_TRUE(outer) << i;
        EXPECT_FALSE(inner) << i;
    }
    // Every frame began a pair inside an open one.
    ASSERT_EQ(gl_renderer_perf_aggregate(-1, out), 4);
    EXPECT_NEAR(out[12], 1.0, 1e-9) << "mirror pairs per frame";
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

// While the render thread times its own frames for dynamic resolution the
// presentation's frame costs are not recorded: what the ring keeps is from
// before, and is not reported as the current costs.
TEST_F(GlPresentRecords, FrameCostsAreNotReportedWhileTheRenderThreadTimesItsFrames) {
    for (int i = 0; i < 6; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    double out[18];
    const int kept = gl_renderer_perf_aggregate(-1, out);
    if (kept == 0) GTEST_SKIP() << "no timer queries on this GL";
    ASSERT_EQ(gl_renderer_render_thread_start(2), 1);
    GlRenderThreadCosts before{}, c{};
    gl_renderer_render_thread_costs(&before);
    gl_renderer_render_thread_measure(1);
    ASSERT_TRUE(Tamarind::test::wait_until([&] {
        fill(0, 0, 8, 8, 40, 0, 0);
        gl_renderer_render_thread_frame_boundary();
        gl_renderer_render_thread_costs(&c);
        return c.gpu_frames > before.gpu_frames;
    }));
    std::fill(out, out + 18, -1.0);
    EXPECT_EQ(gl_renderer_perf_aggregate(-1, out), 0);
    for (double v : out) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(gl_renderer_perf_latest_gpu(nullptr, nullptr, nullptr), 0);
    // The records are still there: reported again once the thread stops timing.
    gl_renderer_render_thread_measure(0);
    EXPECT_EQ(gl_renderer_perf_aggregate(-1, out), kept);
    gl_renderer_render_thread_stop();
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
        {2147483647 - 3, 8, 8, 1, 4096, 0},  // a far edge past the integer range
        {0, 2147483647, 1, 1, 4096, 0},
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

    // Present events noted since `from`: a pair's present notes none (the
    // provider's presents are the ones noted under code 5).
    gpu_timeline_set_frozen(0);
    auto present_events = [](uint64_t from) {
        int n = 0;
        GpuTimelineEntry e{};
        for (uint64_t i = from; i < gpu_timeline_total(); ++i) n += gpu_timeline_get(i, &e) && e.kind == 6 ? 1 : 0;
        return n;
    };
    const uint64_t notes = gpu_timeline_total();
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
    EXPECT_EQ(present_events(notes), 0);
    int box[4];
    gl_renderer_last_present_box(box);
    EXPECT_EQ(box[1], 120);
    EXPECT_EQ(box[2], 1280);
    EXPECT_EQ(box[3], 480);

    psx_cycle_count = c + 24 * static_cast<uint64_t>(period) + 1;  // stale
    present();
    EXPECT_TRUE(is(640, 360, 0, 255, 0));
    EXPECT_EQ(present_events(notes), 1);  // the ordinary frame's present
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

// A pair staged from the surface is of its scale: a change of the internal
// scale drops it, and a present shows the frame alone.
TEST_F(GlStereo, AScaleChangeDropsThePairStagedAtTheOldScale) {
    fill(0, 0, 320, 240, 0, 255, 0);
    stage_pair();
    ASSERT_EQ(gl_renderer_stereo_staged(), 3u);
    ASSERT_EQ(gl_renderer_set_internal_scale_live(2), 2);
    EXPECT_EQ(gl_renderer_stereo_staged(), 0u);
    EXPECT_EQ(publish(1, 0), 0);
    ASSERT_EQ(gl_renderer_set_internal_scale_live(1), 1);
}

// The headset's eye copy of a published pair: an sRGB swapchain at gamma 1
// is blitted, any other format or gamma drawn by the colour program; both
// turn the eye image upside down, and with no stored panel the eye image
// alone reaches the swapchain image.
TEST_F(GlStereo, TheHeadsetsEyeCopyTurnsTheEyeImageOverOnBothPaths) {
    gl_renderer_stereo_stage_reset();
    ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 320, 240, 1), 1);
    fill(0, 0, 320, 120, 255, 0, 0);
    fill(0, 120, 320, 120, 0, 0, 255);
    ASSERT_EQ(gl_renderer_stereo_end(0, 1), 1);
    eye(1, 0, 0, 320, 240, 0, 255, 0);
    ASSERT_EQ(publish(7, 1000), 1);
    uint32_t eye_fbo = 0;
    int ew = 0, eh = 0;
    const uint32_t eye_tex = stereo_pair_eye(0, &eye_fbo, &ew, &eh);
    ASSERT_NE(eye_tex, 0u);
    ASSERT_GT(eh, 8);
    auto rows = [](GLuint tex, int w, int h) {
        std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
        glBindTexture(GL_TEXTURE_2D, tex);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return px;
    };
    // The eye image's first and last rows, as stored.
    const std::vector<uint8_t> eye_px = rows(eye_tex, ew, eh);
    const uint8_t* eye_first = &eye_px[0];
    const uint8_t* eye_last = &eye_px[size_t(eh - 1) * size_t(ew) * 4];
    ASSERT_NE(eye_first[0], eye_last[0]) << "one half red, the other blue";

    struct Case {
        const char* name;
        int64_t format;
        float gamma;
    } cases[] = {{"sRGB blit", 0x8C43, 1.0f}, {"RGBA8 drawn", 0x8058, 1.0f}, {"sRGB at gamma 2 drawn", 0x8C43, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PsxOpenxrStats st{};
        st.swapchain_format = c.format;
        psx_openxr_set_stats_for_test(&st);
        gl_renderer_set_post_gamma(c.gamma);
        GLuint dst = 0;
        glGenTextures(1, &dst);
        glBindTexture(GL_TEXTURE_2D, dst);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(openxr_copy_eye(0, dst, 8, 8), 1);
        const std::vector<uint8_t> out = rows(dst, 8, 8);
        glDeleteTextures(1, &dst);
        // Which half a row shows (its red is full or none; the colour
        // program's conversions move full values a little).
        auto red = [](const uint8_t* p) { return p[0] > 128 && p[2] < 128; };
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(red(&out[size_t(k) * 8 * 4 + 4 * 3]), red(eye_last)) << "row " << k;
            EXPECT_EQ(red(&out[size_t(7 - k) * 8 * 4 + 4 * 3]), red(eye_first)) << "row " << 7 - k;
        }
    }
    psx_openxr_set_stats_for_test(nullptr);
    gl_renderer_set_post_gamma(1.0f);
}

// A stored surface panel is drawn over the eye image before the eye copy
// takes it: the swapchain image shows the panel where the eye sees it.
TEST_F(GlStereo, TheHeadsetsEyeCopyCarriesThePanelsDrawnOverTheEye) {
    stage_pair();  // eye 0 red, eye 1 blue
    ASSERT_EQ(publish(7, 1000), 1);
    PsxOpenxrStats st{};
    st.tracking = st.frame_open = 1;
    st.swapchain_format = 0x8C43;
    for (int e = 0; e < 2; ++e) {
        st.eye_pose[e].orientation[3] = 1.0f;
        const float q = static_cast<float>(std::atan(1.0));  // 45 degrees each way
        st.eye_fov_lrud[e][0] = -q;
        st.eye_fov_lrud[e][1] = q;
        st.eye_fov_lrud[e][2] = q;
        st.eye_fov_lrud[e][3] = -q;
    }
    psx_openxr_set_stats_for_test(&st);
    const std::vector<uint8_t> white(16, 255);
    PsxOpenxrSurface s{};
    s.size = sizeof s;
    s.width = s.height = 2;
    s.position[2] = -1.0f;
    s.orientation[3] = 1.0f;
    s.width_m = s.height_m = 0.5f;  // the middle half of the view each way
    s.pixels = white.data();
    ASSERT_EQ(psx_openxr_surface(&s), 1);
    GLuint dst = 0;
    glGenTextures(1, &dst);
    glBindTexture(GL_TEXTURE_2D, dst);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    std::vector<uint8_t> out(8 * 8 * 4);
    EXPECT_EQ(openxr_copy_eye(0, dst, 8, 8), 1);
    glBindTexture(GL_TEXTURE_2D, dst);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &dst);
    auto at = [&](int x, int y) { return &out[(size_t(y) * 8 + x) * 4]; };
    EXPECT_EQ(at(4, 4)[1], 255) << "the white panel in the middle";
    EXPECT_GT(at(0, 0)[0], 200) << "the red eye around it";
    EXPECT_EQ(at(0, 0)[1], 0);
    psx_openxr_set_stats_for_test(nullptr);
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
    // The video telemetry hears of the box the picture was drawn into, before
    // the pair canvas takes the window.
    EXPECT_EQ(log_.compose, (std::vector<int>{2, 1, 320, 240, 1600, 900, 1200, 900}));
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
    // A folder past 399 characters is not cut to another one: no dump.
    gl_renderer_stereo_dump_arm(std::string(400, 'd').c_str(), 5);
    stage_pair();
    ASSERT_EQ(publish(201, 0), 1);
    EXPECT_EQ(w.names.size(), 300u);
    gl_renderer_stereo_dump_arm(std::string(399, 'd').c_str(), 1);
    stage_pair();
    ASSERT_EQ(publish(202, 0), 1);
    ASSERT_EQ(w.names.size(), 303u);
    EXPECT_EQ(w.names[300], std::string(399, 'd') + "/p000202_left.png");
    written = nullptr;
}

// A dumped eye is the picture as the window shows it: its top VRAM line is
// the file's first row, in the eye's own image and in the side-by-side one.
TEST_F(GlStereo, DumpedImagesKeepThePicturesTopRowFirst) {
    struct Rows {
        uint8_t left_first[3] = {}, left_last[3] = {}, sbs_first[3] = {}, sbs_last[3] = {};
        int left_images = 0, sbs_images = 0;
    };
    static Rows* rows = nullptr;
    Rows r;
    rows = &r;
    gl_renderer_stereo_set_dump_writer([](const char*, const char* name, const uint8_t* rgb, int iw, int ih) {
        const size_t last = static_cast<size_t>(ih - 1) * static_cast<size_t>(iw) * 3;
        if (std::strstr(name, "_left")) {
            std::memcpy(rows->left_first, rgb, 3);
            std::memcpy(rows->left_last, rgb + last, 3);
            ++rows->left_images;
        }
        if (std::strstr(name, "_sbs")) {
            std::memcpy(rows->sbs_first, rgb, 3);
            std::memcpy(rows->sbs_last, rgb + last, 3);
            ++rows->sbs_images;
        }
        return 1;
    });
    gl_renderer_stereo_dump_arm("pairs", 1);
    gl_renderer_stereo_stage_reset();
    for (uint32_t e = 0; e < 2; ++e) {
        ASSERT_EQ(gl_renderer_stereo_begin(0, 0, 320, 240, 1), 1);
        fill(0, 0, 320, 120, 255, 0, 0);    // the top half red
        fill(0, 120, 320, 120, 0, 0, 255);  // the bottom half blue
        ASSERT_EQ(gl_renderer_stereo_end(e, 1), 1);
    }
    psx_cycle_count = 1000;
    ASSERT_EQ(publish(1, 1000), 1);
    rows = nullptr;
    // The window: the 8:3 canvas of 1280 x 480 at y 120, red above blue.
    ASSERT_EQ(gl_renderer_stereo_set_presentation(1), 1);
    present();
    ASSERT_EQ(log_.w, 1280);
    EXPECT_TRUE(is(320, 140, 255, 0, 0));
    EXPECT_TRUE(is(320, 580, 0, 0, 255));
    ASSERT_EQ(r.left_images, 1);
    ASSERT_EQ(r.sbs_images, 1);
    EXPECT_GT(r.left_first[0], 240);
    EXPECT_LT(r.left_first[2], 16);
    EXPECT_GT(r.left_last[2], 240);
    EXPECT_LT(r.left_last[0], 16);
    EXPECT_GT(r.sbs_first[0], 240);
    EXPECT_GT(r.sbs_last[2], 240);
}

}  // namespace

// The swapchain copies on a real GL context: the colour draw's orientation,
// gamma and sRGB-to-linear conversion read back from a target texture, the
// native copy of the window image, and the copies that have nothing to copy.
#include "runtime/gpu/gl/openxr_copies.h"

#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "runtime/core/switches.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_session.h"
#include "runtime/gpu/gl/openxr_bridge.h"
#include "runtime/gpu/present/gl_present_core.h"

namespace {

template <typename T>
T proc(const char* name) {
    return reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
}

class OpenxrCopies : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        psx_openxr_reset_for_test();
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command runs these under Xvfb)";
        setenv("SDL_VIDEODRIVER", "x11", 1);
        for (int attempt = 0; attempt < 5 && !window_; ++attempt) {
            if (attempt) SDL_Delay(200);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) continue;
            window_ = SDL_CreateWindow("xr", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (!window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        ASSERT_EQ(gl_renderer_init_context(window_), 1);
        gen_fbos = proc<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
        bind_fbo = proc<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
        fbo_tex = proc<PFNGLFRAMEBUFFERTEXTURE2DPROC>("glFramebufferTexture2D");
        del_fbos = proc<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
        ASSERT_TRUE(gen_fbos && bind_fbo && fbo_tex && del_fbos);
    }
    void TearDown() override {
        for (GLuint t : textures_) glDeleteTextures(1, &t);
        if (window_) {
            gl_renderer_shutdown();
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        unsetenv("SDL_VIDEODRIVER");
        psx_openxr_reset_for_test();
        psx_switches_clear();
    }
    // An RGBA8 texture, rows bottom up.
    GLuint texture(int w, int h, const std::vector<uint8_t>* pixels) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels ? pixels->data() : nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        textures_.push_back(t);
        return t;
    }
    std::vector<uint8_t> read(GLuint tex, int w, int h) {
        GLuint f = 0;
        gen_fbos(1, &f);
        bind_fbo(GL_FRAMEBUFFER, f);
        fbo_tex(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        std::vector<uint8_t> out(size_t(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        bind_fbo(GL_FRAMEBUFFER, 0);
        del_fbos(1, &f);
        return out;
    }
    // A 2 x 2 panel half a metre wide, a metre ahead of the viewer, facing it.
    static PsxOpenxrSurface panel_ahead(const std::vector<uint8_t>& pixels) {
        PsxOpenxrSurface s{};
        s.size = sizeof s;
        s.width = s.height = 2;
        s.position[2] = -1.0f;
        s.orientation[3] = 1.0f;
        s.width_m = s.height_m = 0.5f;
        s.pixels = pixels.data();
        return s;
    }
    // A 64 x 64 eye image and its framebuffer, cleared to black when asked.
    struct EyeTarget {
        GLuint texture = 0, fbo = 0;
    };
    EyeTarget eye_target(bool clear) {
        EyeTarget t{texture(64, 64, nullptr), 0};
        gen_fbos(1, &t.fbo);
        bind_fbo(GL_FRAMEBUFFER, t.fbo);
        fbo_tex(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
        if (clear) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        bind_fbo(GL_FRAMEBUFFER, 0);
        return t;
    }
    // The surface panels drawn over a black eye image, read back.
    std::vector<uint8_t> panels_in_eye(int eye) {
        EyeTarget t = eye_target(true);
        EXPECT_EQ(Tamarind::gl::openxr_surface_draw_target(eye, t.fbo, 64, 64), 1);
        std::vector<uint8_t> out = read(t.texture, 64, 64);
        del_fbos(1, &t.fbo);
        return out;
    }
    // Draws src over a 2 x 2 target with the colour draw, bound as a caller
    // would bind it.
    std::vector<uint8_t> color_draw(GLuint src, int flip, float gamma, int linear) {
        const GLuint target = texture(2, 2, nullptr);
        GLuint f = 0;
        gen_fbos(1, &f);
        bind_fbo(GL_FRAMEBUFFER, f);
        fbo_tex(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        EXPECT_EQ(Tamarind::gl::openxr_color_draw(src, 2, 2, flip, gamma, linear), 1);
        bind_fbo(GL_FRAMEBUFFER, 0);
        del_fbos(1, &f);
        return read(target, 2, 2);
    }

    SDL_Window* window_ = nullptr;
    std::vector<GLuint> textures_;
    PFNGLGENFRAMEBUFFERSPROC gen_fbos = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind_fbo = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC fbo_tex = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC del_fbos = nullptr;
};

// sRGB to linear as the colour program converts, in bytes.
int linear_byte(int v) {
    const double c = v / 255.0;
    return static_cast<int>(std::lround(255.0 * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4))));
}

TEST_F(OpenxrCopies, ColorDrawOrientationGammaAndLinear) {
    // Bottom row red and green, top row blue and grey 128.
    const std::vector<uint8_t> src = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 128, 128, 128, 200};
    const GLuint tex = texture(2, 2, &src);

    Tamarind::gl::present_cap_blend(true);
    glViewport(0, 0, 17, 19);
    EXPECT_EQ(color_draw(tex, 0, 1.0f, 0), src) << "flip 0 keeps the rows";
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "blending restored";
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 17);
    EXPECT_EQ(vp[3], 19);
    Tamarind::gl::present_cap_blend(false);

    std::vector<uint8_t> flipped(src.begin() + 8, src.end());
    flipped.insert(flipped.end(), src.begin(), src.begin() + 8);
    EXPECT_EQ(color_draw(tex, 1, 1.0f, 0), flipped) << "flip 1 turns it upside down";

    const std::vector<uint8_t> lin = color_draw(tex, 0, 1.0f, 1);
    EXPECT_NEAR(lin[12], linear_byte(128), 1);
    EXPECT_EQ(lin[15], 200) << "alpha unchanged";
    EXPECT_EQ(lin[0], 255);

    const std::vector<uint8_t> gam = color_draw(tex, 0, 2.0f, 0);
    EXPECT_NEAR(gam[12], std::lround(255.0 * std::sqrt(128 / 255.0)), 1);
}

// The renderer's shutdown deletes the copies' programs and forgets their
// names: on the next context the colour draw builds its program again.
TEST_F(OpenxrCopies, AfterTheRenderersShutdownTheColourDrawBuildsAnew) {
    const std::vector<uint8_t> src = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
    EXPECT_EQ(color_draw(texture(2, 2, &src), 0, 1.0f, 0), src);
    gl_renderer_shutdown();
    textures_.clear();  // they went with the context
    ASSERT_EQ(gl_renderer_init_context(window_), 1);
    EXPECT_EQ(color_draw(texture(2, 2, &src), 0, 1.0f, 0), src);
}

// The saved blending and stencil states come from the renderer's capability
// cache, not from GL, so that the restore writes back what the cache holds.
TEST_F(OpenxrCopies, ColorDrawReadsBlendAndStencilThroughTheCapabilityCache) {
    const std::vector<uint8_t> src(16, 255);
    const GLuint tex = texture(2, 2, &src);
    Tamarind::gl::present_cap_blend(true);
    Tamarind::gl::present_cap_stencil(false);
    glDisable(GL_BLEND);  // behind the cache's back
    glEnable(GL_STENCIL_TEST);
    color_draw(tex, 0, 1.0f, 0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "restored to the cached state";
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST)) << "restored to the cached state";
    Tamarind::gl::present_cap_blend(false);
}

TEST_F(OpenxrCopies, NativeCopyOfTheWindowImageIsLinearAndUpright) {
    // The back buffer: bottom half one colour, top half another.
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 32);
    glClearColor(128 / 255.0f, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 32, 64, 32);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, 64, 64);
    psx_openxr_native_surface_set_rect(0, 16, 2, 32);  // straddles the halves
    const GLuint dst = texture(2, 2, nullptr);
    ASSERT_EQ(openxr_copy_native(0, dst, 2, 2), 1);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "scissor restored";
    const std::vector<uint8_t> px = read(dst, 2, 2);
    EXPECT_NEAR(px[0], linear_byte(128), 1) << "bottom row from the bottom half";
    EXPECT_EQ(px[2], 255);
    EXPECT_EQ(px[8 + 1], 255) << "top row from the top half";
    EXPECT_EQ(px[8 + 0], 0);

    // An sRGB swapchain takes the bytes as they are, still upright.
    PsxOpenxrStats srgb{};
    srgb.swapchain_format = 0x8C43;
    psx_openxr_set_stats_for_test(&srgb);
    ASSERT_EQ(openxr_copy_native(0, dst, 2, 2), 1);
    const std::vector<uint8_t> raw = read(dst, 2, 2);
    EXPECT_EQ(raw[0], 128);
    EXPECT_EQ(raw[8 + 1], 255);
    psx_openxr_set_stats_for_test(nullptr);
    glDisable(GL_SCISSOR_TEST);

    psx_openxr_native_surface_set_rect(0, 0, -1, 2);
    EXPECT_EQ(openxr_copy_native(0, dst, 2, 2), 0) << "a copy that raises a GL error is no copy";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the error was taken by the copy";
}

// A frame open with both eyes looking down -z through a field of view of
// 45 degrees each way, 6 cm apart.
PsxOpenxrStats open_frame() {
    PsxOpenxrStats st{};
    st.tracking = st.frame_open = 1;
    for (int e = 0; e < 2; ++e) {
        st.eye_pose[e].position[0] = e ? 0.03f : -0.03f;
        st.eye_pose[e].orientation[3] = 1.0f;
        const float q = static_cast<float>(std::atan(1.0));  // 45 degrees
        st.eye_fov_lrud[e][0] = -q;
        st.eye_fov_lrud[e][1] = q;
        st.eye_fov_lrud[e][2] = q;
        st.eye_fov_lrud[e][3] = -q;
    }
    return st;
}

TEST_F(OpenxrCopies, SurfacePanelsArePlacedInEachEyesView) {
    const PsxOpenxrStats st = open_frame();
    psx_openxr_set_stats_for_test(&st);
    // Bottom texel row red, top row blue.
    const std::vector<uint8_t> px = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    PsxOpenxrSurface s = panel_ahead(px);
    ASSERT_EQ(psx_openxr_surface(&s), 1);

    auto draw = [&](int eye) { return panels_in_eye(eye); };
    auto at = [](const std::vector<uint8_t>& img, int x, int y) { return &img[(size_t(y) * 64 + x) * 4]; };
    // The panel spans 0.5 m at 1 m: a quarter of the view each side of its
    // centre, which eye 0 (3 cm to the left) sees a pixel right of middle.
    const std::vector<uint8_t> left = draw(0);
    EXPECT_EQ(at(left, 2, 2)[0] + at(left, 2, 2)[2], 0) << "outside the panel";
    EXPECT_EQ(at(left, 33, 38)[0], 255) << "the texture's bottom row shows above: eye images are upside down";
    EXPECT_EQ(at(left, 33, 26)[2], 255);
    EXPECT_EQ(at(left, 24, 32)[0] + at(left, 24, 32)[2], 0) << "left edge at 24.96";
    EXPECT_GT(at(left, 40, 32)[0] + at(left, 40, 32)[2], 0) << "right edge at 40.96";
    const std::vector<uint8_t> right = draw(1);
    EXPECT_GT(at(right, 23, 32)[0] + at(right, 23, 32)[2], 0) << "the other eye sees it further left";
    EXPECT_EQ(at(right, 40, 32)[0] + at(right, 40, 32)[2], 0);

    // Straight ahead of eye 0 at 2.1 cm a millimetre panel is drawn; at
    // 1.9 cm, nearer than 2 cm, it is not drawn at all.
    s.position[0] = -0.03f;
    s.position[2] = -0.021f;
    s.width_m = s.height_m = 0.001f;
    ASSERT_EQ(psx_openxr_surface(&s), 1);
    EXPECT_GT(at(draw(0), 32, 32)[0] + at(draw(0), 32, 32)[2], 0);
    s.position[2] = -0.019f;
    ASSERT_EQ(psx_openxr_surface(&s), 1);
    EXPECT_EQ(at(draw(0), 32, 32)[0] + at(draw(0), 32, 32)[2], 0);
    s.position[0] = 0.0f;
    // Nor is a facing panel at the eyes' midpoint.
    s.position[2] = -0.01f;
    s.flags = 1;
    ASSERT_EQ(psx_openxr_surface(&s), 1);
    EXPECT_EQ(at(draw(0), 32, 32)[0], 0);
    // A facing panel ahead is drawn square on.
    s.position[2] = -1.0f;
    s.width_m = s.height_m = 0.5f;
    ASSERT_EQ(psx_openxr_surface(&s), 1);
    EXPECT_EQ(at(draw(0), 33, 38)[0], 255);
    EXPECT_EQ(Tamarind::gl::openxr_surface_draw_target(2, 0, 64, 64), 0) << "no third eye";
    psx_openxr_set_stats_for_test(nullptr);
}

// The native copy gives back the read and draw framebuffers, the read
// buffer, the active unit and unit 0's texture, on both of its paths.
TEST_F(OpenxrCopies, NativeCopyGivesBackTheBindingsItFound) {
    auto active = proc<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
    ASSERT_NE(active, nullptr);
    psx_openxr_native_surface_set_rect(0, 0, 2, 2);
    const GLuint dst = texture(2, 2, nullptr), mine = texture(2, 2, nullptr), other_target = texture(4, 4, nullptr);
    GLuint other = 0;
    gen_fbos(1, &other);
    bind_fbo(GL_FRAMEBUFFER, other);
    fbo_tex(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, other_target, 0);
    // Reading from the window's framebuffer, whose read buffer the copy sets,
    // or from another one.
    const struct {
        GLuint read;
        GLenum read_buffer;
    } starts[] = {{0, GL_FRONT}, {other, GL_COLOR_ATTACHMENT0}};
    for (const auto& start : starts)
    for (const int64_t format : {int64_t{0}, int64_t{0x8C43}}) {
        SCOPED_TRACE(std::string(format ? "sRGB blit" : "drawn") + (start.read ? ", another framebuffer" : ""));
        PsxOpenxrStats st{};
        st.swapchain_format = format;
        psx_openxr_set_stats_for_test(&st);
        bind_fbo(GL_READ_FRAMEBUFFER, start.read);
        bind_fbo(GL_DRAW_FRAMEBUFFER, other);
        glReadBuffer(start.read_buffer);
        active(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, mine);
        active(GL_TEXTURE2);
        ASSERT_EQ(openxr_copy_native(0, dst, 2, 2), 1);
        auto get = [](GLenum what) {
            GLint v = 0;
            glGetIntegerv(what, &v);
            return v;
        };
        EXPECT_EQ(get(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(start.read));
        EXPECT_EQ(get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(other));
        EXPECT_EQ(get(GL_READ_BUFFER), static_cast<GLint>(start.read_buffer));
        EXPECT_EQ(get(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
        active(GL_TEXTURE0);
        EXPECT_EQ(get(GL_TEXTURE_BINDING_2D), static_cast<GLint>(mine));
    }
    bind_fbo(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glBindTexture(GL_TEXTURE_2D, 0);
    del_fbos(1, &other);
    psx_openxr_set_stats_for_test(nullptr);
}

// A facing panel straight above the eyes has no horizontal direction to
// face along: it takes the right vector (1, 0, 0) and lies flat, facing down,
// and eyes turned to look up see it square on, as a panel ahead is seen by
// eyes looking ahead.
TEST_F(OpenxrCopies, AFacingPanelStraightAboveLiesFlat) {
    PsxOpenxrStats st = open_frame();
    const float h = static_cast<float>(std::sqrt(0.5));
    for (auto& pose : st.eye_pose) {
        pose.orientation[0] = h;  // a quarter turn about x: looking up
        pose.orientation[3] = h;
    }
    psx_openxr_set_stats_for_test(&st);
    const std::vector<uint8_t> px = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    PsxOpenxrSurface s{};
    s.size = sizeof s;
    s.width = s.height = 2;
    s.flags = 1;
    s.position[1] = 1.0f;
    s.orientation[3] = 1.0f;  // not used by a facing panel
    s.width_m = s.height_m = 0.5f;
    s.pixels = px.data();
    ASSERT_EQ(psx_openxr_surface(&s), 1);
    const std::vector<uint8_t> img = panels_in_eye(0);
    auto at = [&](int x, int y) { return &img[(size_t(y) * 64 + x) * 4]; };
    EXPECT_EQ(at(33, 38)[0], 255) << "the texture's bottom row above, as for a panel ahead";
    EXPECT_EQ(at(33, 26)[2], 255);
    EXPECT_EQ(at(24, 32)[0] + at(24, 32)[2], 0) << "left edge at 24.96";
    EXPECT_GT(at(40, 32)[0] + at(40, 32)[2], 0) << "right edge at 40.96";
    EXPECT_EQ(at(33, 42)[0] + at(33, 42)[2], 0) << "top edge at 40";
    psx_openxr_set_stats_for_test(nullptr);
}

// An eye whose field of view is turned over or not a number sees no panel;
// the other eye still does.
TEST_F(OpenxrCopies, NoPanelForAnEyeWithoutAFieldOfView) {
    const std::vector<uint8_t> px(16, 255);
    auto centre = [&](int eye, const PsxOpenxrStats& st) {
        psx_openxr_set_stats_for_test(&st);
        const PsxOpenxrSurface s = panel_ahead(px);
        if (psx_openxr_surface(&s) != 1) return -1;
        const std::vector<uint8_t> img = panels_in_eye(eye);
        return int(img[(size_t(32) * 64 + 32) * 4]);
    };
    const PsxOpenxrStats good = open_frame();
    ASSERT_EQ(centre(0, good), 255);
    // Turned over: left and right (or up and down) swapped, which would draw
    // the panel mirrored over the middle.
    struct Case {
        const char* name;
        int a, b;  // entries of left, right, up, down swapped
    } cases[] = {{"left and right swapped", 0, 1}, {"up and down swapped", 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PsxOpenxrStats st = good;
        std::swap(st.eye_fov_lrud[0][c.a], st.eye_fov_lrud[0][c.b]);
        EXPECT_EQ(centre(0, st), 0);
        EXPECT_EQ(centre(1, st), 255) << "the other eye";
    }
    PsxOpenxrStats nan = good;
    nan.eye_fov_lrud[0][1] = std::nanf("");
    EXPECT_EQ(centre(0, nan), 0) << "a right angle that is not a number";
    psx_openxr_set_stats_for_test(nullptr);
}

// Drawing the panels gives back every state it changed: bindings, viewport,
// colour mask, blending (through the capability cache), the unpack state and
// the six capabilities it turns off.
TEST_F(OpenxrCopies, SurfacePanelsGiveBackTheStateTheyFound) {
    const PsxOpenxrStats st = open_frame();
    psx_openxr_set_stats_for_test(&st);
    const std::vector<uint8_t> px(16, 200);
    const PsxOpenxrSurface s = panel_ahead(px);
    ASSERT_EQ(psx_openxr_surface(&s), 1);
    const GLuint target = texture(64, 64, nullptr);
    GLuint eye = 0, other = 0;
    gen_fbos(1, &eye);
    gen_fbos(1, &other);
    bind_fbo(GL_FRAMEBUFFER, eye);
    fbo_tex(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    const GLuint other_target = texture(8, 8, nullptr);
    bind_fbo(GL_FRAMEBUFFER, other);
    fbo_tex(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, other_target, 0);

    auto blend_func = proc<PFNGLBLENDFUNCSEPARATEPROC>("glBlendFuncSeparate");
    auto blend_eq = proc<PFNGLBLENDEQUATIONSEPARATEPROC>("glBlendEquationSeparate");
    auto active = proc<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
    auto gen_buffers = proc<PFNGLGENBUFFERSPROC>("glGenBuffers");
    auto bind_buffer = proc<PFNGLBINDBUFFERPROC>("glBindBuffer");
    auto gen_arrays = proc<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays");
    auto bind_array = proc<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
    ASSERT_TRUE(blend_func && blend_eq && active && gen_buffers && bind_buffer && gen_arrays && bind_array);
    GLuint buffers[2] = {}, vao = 0;
    gen_buffers(2, buffers);
    gen_arrays(1, &vao);
    bind_array(vao);
    bind_buffer(GL_ARRAY_BUFFER, buffers[0]);
    bind_buffer(GL_PIXEL_UNPACK_BUFFER, buffers[1]);
    active(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, other_target);
    active(GL_TEXTURE3);
    bind_fbo(GL_DRAW_FRAMEBUFFER, other);
    glViewport(1, 2, 30, 40);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    blend_func(GL_ONE, GL_ZERO, GL_ZERO, GL_ONE);
    blend_eq(GL_FUNC_SUBTRACT, GL_MAX);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 3);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
    Tamarind::gl::present_cap_blend(false);
    Tamarind::gl::present_cap_stencil(true);
    for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_FRAMEBUFFER_SRGB}) glEnable(cap);
    while (glGetError() != GL_NO_ERROR) {
    }

    ASSERT_EQ(Tamarind::gl::openxr_surface_draw_target(0, eye, 64, 64), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    auto get = [](GLenum what) {
        GLint v = 0;
        glGetIntegerv(what, &v);
        return v;
    };
    EXPECT_EQ(get(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(vao));
    EXPECT_EQ(get(GL_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[0]));
    EXPECT_EQ(get(GL_PIXEL_UNPACK_BUFFER_BINDING), static_cast<GLint>(buffers[1]));
    EXPECT_EQ(get(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    active(GL_TEXTURE0);
    EXPECT_EQ(get(GL_TEXTURE_BINDING_2D), static_cast<GLint>(other_target)) << "unit 0's texture";
    EXPECT_EQ(get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(other));
    EXPECT_EQ(get(GL_CURRENT_PROGRAM), 0);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(std::vector<GLint>(vp, vp + 4), (std::vector<GLint>{1, 2, 30, 40}));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(std::vector<int>(mask, mask + 4), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(get(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(get(GL_BLEND_DST_RGB), GL_ZERO);
    EXPECT_EQ(get(GL_BLEND_SRC_ALPHA), GL_ZERO);
    EXPECT_EQ(get(GL_BLEND_DST_ALPHA), GL_ONE);
    EXPECT_EQ(get(GL_BLEND_EQUATION_RGB), GL_FUNC_SUBTRACT);
    EXPECT_EQ(get(GL_BLEND_EQUATION_ALPHA), GL_MAX);
    EXPECT_EQ(get(GL_UNPACK_ALIGNMENT), 2);
    EXPECT_EQ(get(GL_UNPACK_ROW_LENGTH), 3);
    EXPECT_EQ(get(GL_UNPACK_SKIP_ROWS), 1);
    EXPECT_EQ(get(GL_UNPACK_SKIP_PIXELS), 1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_FRAMEBUFFER_SRGB})
        EXPECT_TRUE(glIsEnabled(cap)) << std::hex << cap;
    // And the panel was drawn into the eye's framebuffer.
    EXPECT_GT(read(target, 64, 64)[(size_t(32) * 64 + 32) * 4], 0);

    for (GLenum cap : {GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_FRAMEBUFFER_SRGB}) glDisable(cap);
    Tamarind::gl::present_cap_stencil(false);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    bind_buffer(GL_PIXEL_UNPACK_BUFFER, 0);
    bind_buffer(GL_ARRAY_BUFFER, 0);
    bind_array(0);
    bind_fbo(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 64, 64);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    auto del_buffers = proc<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
    auto del_arrays = proc<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays");
    if (del_buffers) del_buffers(2, buffers);
    if (del_arrays) del_arrays(1, &vao);
    del_fbos(1, &eye);
    del_fbos(1, &other);
    psx_openxr_set_stats_for_test(nullptr);
}

// Like the colour draw, the panel drawing takes the blending and stencil
// states it gives back from the capability cache, not from GL.
TEST_F(OpenxrCopies, SurfacePanelsReadBlendAndStencilThroughTheCapabilityCache) {
    const PsxOpenxrStats st = open_frame();
    psx_openxr_set_stats_for_test(&st);
    const std::vector<uint8_t> px(16, 255);
    const PsxOpenxrSurface s = panel_ahead(px);
    ASSERT_EQ(psx_openxr_surface(&s), 1);
    const EyeTarget target = eye_target(false);
    const GLuint f = target.fbo;
    Tamarind::gl::present_cap_blend(true);
    Tamarind::gl::present_cap_stencil(false);
    glDisable(GL_BLEND);  // behind the cache's back
    glEnable(GL_STENCIL_TEST);
    ASSERT_EQ(Tamarind::gl::openxr_surface_draw_target(0, f, 64, 64), 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "restored to the cached state";
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST)) << "restored to the cached state";
    Tamarind::gl::present_cap_blend(false);
    del_fbos(1, &f);
    psx_openxr_set_stats_for_test(nullptr);
}

TEST_F(OpenxrCopies, NothingToCopyOrDraw) {
    const GLuint dst = texture(4, 4, nullptr);
    EXPECT_EQ(openxr_copy_eye(0, dst, 4, 4), 0) << "no published pair";
    EXPECT_EQ(openxr_copy_eye(2, dst, 4, 4), 0);
    EXPECT_EQ(Tamarind::gl::openxr_surface_draw(0), 1) << "no stored surface";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

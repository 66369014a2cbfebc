// The renderer's programs on a live context: a stage that does not compile or
// a pair that does not link answers no program and says why (and fails the
// renderer's set-up whole); a dual-source build binds the second fragment
// output to index 1; the textured program's bilinear sampling gives a
// transparent neighbour no weight, and its texture windows sample what the
// software rasteriser samples; its sampler units are named at set-up.
#include <gtest/gtest.h>

#include "runtime/gpu/gl/gl_renderer_state.h"
#include "runtime/gpu/gl/gl_renderer_test_support.h"

namespace {

using glrtest::GlRenderer;
using glrtest::StderrCapture;

const char* const kPlainVertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
const char* const kPlainFragment = "#version 330 core\nout vec4 frag;\nvoid main() { frag = vec4(1.0); }\n";

TEST_F(GlRenderer, ProgramBuildsAnswerNoneWithTheReasonOrBindBothOutputs) {
    open(1);
    struct Case {
        const char* name;
        const char* vs;
        const char* fs;
        const char* line;  // in the log; nullptr: the build succeeds
    };
    const Case cases[] = {
        {"vertex stage does not compile", "#version 330 core\nvoid main() { gl_Position = nothing; }\n", kPlainFragment,
         "tamarind: GL shader compile failed: "},
        {"fragment stage does not compile", kPlainVertex, "#version 330 core\nvoid main() { frag = 1; }\n",
         "tamarind: GL shader compile failed: "},
        // The vertex stage's output and the fragment stage's input disagree
        // in type: both compile, the pair does not link.
        {"stages do not link",
         "#version 330 core\nout vec3 v;\nvoid main() { v = vec3(1.0); gl_Position = vec4(0.0); }\n",
         "#version 330 core\nin vec4 v;\nout vec4 frag;\nvoid main() { frag = v; }\n",
         "tamarind: GL program link failed: "},
        {"plain pair", kPlainVertex, kPlainFragment, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StderrCapture log;
        const GLuint prog = glrender::build_program_ex(c.vs, c.fs, 0);
        const std::string text = log.take();
        if (c.line) {
            EXPECT_EQ(prog, 0u);
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        } else {
            EXPECT_NE(prog, 0u) << text;
            if (prog) p_glDeleteProgram(prog);
        }
    }

    // Dual-source: "frag" is colour 0 index 0 and "blend_factor" colour 0
    // index 1, whatever the stage declares.
    using IndexQuery = GLint(APIENTRY*)(GLuint, const GLchar*);
    using LocationQuery = GLint(APIENTRY*)(GLuint, const GLchar*);
    const auto index_of = reinterpret_cast<IndexQuery>(SDL_GL_GetProcAddress("glGetFragDataIndex"));
    const auto location_of = reinterpret_cast<LocationQuery>(SDL_GL_GetProcAddress("glGetFragDataLocation"));
    ASSERT_NE(index_of, nullptr);
    ASSERT_NE(location_of, nullptr);
    const char* const two_outputs =
        "#version 330 core\nout vec4 frag;\nout vec4 blend_factor;\n"
        "void main() { frag = vec4(1.0); blend_factor = vec4(0.5); }\n";
    const GLuint dual = glrender::build_program_ex(kPlainVertex, two_outputs, 1);
    ASSERT_NE(dual, 0u);
    EXPECT_EQ(location_of(dual, "frag"), 0);
    EXPECT_EQ(index_of(dual, "frag"), 0);
    EXPECT_EQ(location_of(dual, "blend_factor"), 0);
    EXPECT_EQ(index_of(dual, "blend_factor"), 1);
    p_glDeleteProgram(dual);
}

// Bilinear sampling beside a transparent texel: the transparent neighbour
// weighs nothing, so the last opaque column keeps its own colour up to its
// edge, and the transparent column itself draws nothing.
TEST_F(GlRenderer, BilinearSamplingGivesATransparentNeighbourNoWeight) {
    open(4);
    std::vector<uint16_t> page(8 * 8, 0);
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 4; ++u) page[v * 8 + u] = 0x7FFF;
    upload(640, 0, 8, 8, page);
    ASSERT_EQ(gr_set_texture_filter(1), 1);
    send({0xE1000100u | 10u, 0x65000000u, xy(100, 100), 0u, xy(8, 8)});
    gr_set_texture_filter(0);
    std::vector<uint8_t> surface(4096u * 2048u * 4u);
    int w = 0, h = 0;
    ASSERT_EQ(gl_renderer_read_surface(surface.data(), surface.size(), &w, &h), 1);
    ASSERT_EQ(w, 4096);
    auto green = [&](int x, int y) { return surface[(static_cast<size_t>(y) * 4096 + x) * 4 + 1]; };
    const int row = 4 * 103 + 1;
    for (int k = 0; k < 4; ++k) {
        EXPECT_GE(green(4 * 103 + k, row), 240) << "last opaque column, pixel " << k;
        EXPECT_EQ(green(4 * 104 + k, row), 0) << "transparent column, pixel " << k;
    }
}

// A texture window replaces the masked bits of u and v by the offset's, in
// 8-texel units, at every colour depth: raw sprites through a window draw
// what the software rasteriser draws, texel for texel.
TEST_F(GlRenderer, TextureWindowsSampleAsTheSoftwareRasteriserDoes) {
    open(1);
    const uint32_t page4 = static_cast<uint32_t>(kPage4), page8 = static_cast<uint32_t>(kPage8),
                   page15 = static_cast<uint32_t>(kPage15);
    const uint32_t clut4 = static_cast<uint32_t>(kClutWord4), clut8 = static_cast<uint32_t>(kClutWord8);
    struct Window {
        uint32_t mask_x, mask_y, off_x, off_y;
    };
    for (const Window& w :
         {Window{3, 2, 1, 3}, Window{31, 31, 31, 31}, Window{1, 0, 0, 0}, Window{0, 7, 0, 5}, Window{2, 1, 5, 6}}) {
        const uint32_t e2 = 0xE2000000u | w.mask_x | w.mask_y << 5 | w.off_x << 10 | w.off_y << 15;
        // Whole pages of texels (the test textures hold only 16 x 16), a
        // few of them transparent.
        std::vector<uint32_t> words = {0xA0000000u, xy(640, 0), xy(384, 256)};
        for (uint32_t i = 0; i < 384u * 256u; i += 2) {
            auto texel = [](uint32_t n) {
                const uint32_t h = n * 2654435761u;
                return (h >> 28) == 0 ? 0u : (h >> 8) & 0xFFFFu;
            };
            words.push_back(texel(i) | texel(i + 1) << 16);
        }
        // One 40 x 40 raw sprite a depth, each from its own corner.
        auto sprite = [&](uint32_t page, uint32_t clut, int x, int u, int v) {
            const std::vector<uint32_t> s = {0xE1000000u | page, cmd(0x65, 0, 0, 0), xy(x, 100),
                                             clut << 16 | uvw(u, v, 0), xy(40, 40)};
            words.insert(words.end(), s.begin(), s.end());
        };
        words.push_back(e2);
        sprite(page4, clut4, 10, 5, 7);
        sprite(page8, clut8, 60, 3, 1);
        sprite(page15, 0, 110, 9, 2);
        words.push_back(0xE2000000u);
        const StreamCase c{"windowed raw sprites", words, 0, 0.0};
        SCOPED_TRACE(testing::Message() << "window " << w.mask_x << "," << w.mask_y << " offset " << w.off_x << ","
                                        << w.off_y);
        const std::vector<uint16_t> oracle = software_oracle(c);
        int drawn = 0;
        for (int y = 100; y < 140; ++y)
            for (int x = 10; x < 150; ++x) drawn += oracle[y * 1024 + x] != 0;
        ASSERT_GT(drawn, 1000) << "the oracle draws the sprites";
        start_gl_frame();
        load_test_textures();
        send(c.words);
        gl_renderer_sync_cpu();
        expect_matches_oracle(c, oracle);
    }
}

// A driver that compiles no shader: the set-up names the failure and falls
// back to software as a whole.
using ShaderQuery = void(APIENTRY*)(GLuint, GLenum, GLint*);
ShaderQuery g_real_shader_query = nullptr;
void APIENTRY refusing_shader_query(GLuint shader, GLenum what, GLint* value) {
    g_real_shader_query(shader, what, value);
    if (what == GL_COMPILE_STATUS) *value = GL_FALSE;
}

TEST_F(GlRenderer, AShaderThatDoesNotCompileFailsTheSetUpWhole) {
    glrtest::GlContext c("x11");
    ASSERT_NE(c.window(), nullptr) << c.error();
    g_real_shader_query = reinterpret_cast<ShaderQuery>(SDL_GL_GetProcAddress("glGetShaderiv"));
    ASSERT_NE(g_real_shader_query, nullptr);
    gl_renderer_set_proc_loader([](const char* name) -> void* {
        if (std::strcmp(name, "glGetShaderiv") == 0) return reinterpret_cast<void*>(&refusing_shader_query);
        return SDL_GL_GetProcAddress(name);
    });
    StderrCapture log;
    EXPECT_EQ(gl_renderer_init_context(c.window()), 0);
    const std::string text = log.take();
    EXPECT_NE(text.find("tamarind: GL shader compile failed: "), std::string::npos) << text;
    EXPECT_NE(text.find("tamarind: GL pipeline init failed \xE2\x80\x94 falling back to software renderer"),
              std::string::npos)
        << text;
    EXPECT_EQ(s_geo_prog, 0u);
    EXPECT_EQ(s_tex_prog, 0u);
    reset_gpu();
}

// The sampler units are named on the textured program once at set-up unless
// PSX_GL_SAMPLER_UNITS_ONCE is exactly "0"; the switch is read at the first
// set-up and remembered.
TEST_F(GlRenderer, SamplerUnitsAreSetOnceUnlessTheSwitchIsExactlyZero) {
    struct Restore {
        int each_draw = glrender::s_sampler_units_each_draw;
        ~Restore() { glrender::s_sampler_units_each_draw = each_draw; }
    } restore;
    struct Case {
        const char* text;  // nullptr: unset
        int each_draw;
    };
    for (const Case& k : {Case{nullptr, 0}, Case{"0", 1}, Case{"00", 0}, Case{"", 0}, Case{"0 ", 0}, Case{"1", 0}}) {
        SCOPED_TRACE(k.text ? std::string("\"") + k.text + "\"" : std::string("unset"));
        glrender::s_sampler_units_each_draw = -1;
        psx_switch_set(PSX_SW_GL_SAMPLER_UNITS_ONCE, k.text);
        open(1);
        EXPECT_EQ(glrender::s_sampler_units_each_draw, k.each_draw);
        if (!k.each_draw) {
            auto get_uniform = reinterpret_cast<PFNGLGETUNIFORMIVPROC>(glrender::load_proc("glGetUniformiv"));
            ASSERT_NE(get_uniform, nullptr);
            const GLuint prog = glrender::s_tex_prog;
            GLint vram = -1, palette = -1, hd = -1;
            get_uniform(prog, glrender::p_glGetUniformLocation(prog, "u_vram"), &vram);
            get_uniform(prog, glrender::p_glGetUniformLocation(prog, "u_palette"), &palette);
            get_uniform(prog, glrender::p_glGetUniformLocation(prog, "u_hd_texture"), &hd);
            EXPECT_EQ(vram, 0);
            EXPECT_EQ(palette, 1);
            EXPECT_EQ(hd, 2);
        }
        // Remembered: a later set-up does not read the switch again.
        psx_switch_set(PSX_SW_GL_SAMPLER_UNITS_ONCE, k.each_draw ? nullptr : "0");
        gl_renderer_shutdown();
        context_.reset();
        open(1);
        EXPECT_EQ(glrender::s_sampler_units_each_draw, k.each_draw) << "read again";
        gl_renderer_shutdown();
        context_.reset();
    }
    psx_switch_set(PSX_SW_GL_SAMPLER_UNITS_ONCE, nullptr);
}

}  // namespace

// The OpenGL renderer's programs and entry points: shader builds, textured
// variants and their uniform cache, GL entry points, surface allocation.
#include "runtime/gpu/gl/gl_renderer_state.h"


// ---------------------------------------------------------------------------
// Programs and context set-up.

static GLuint compile_shader(GLenum stage, const char* source) {
    const GLuint sh = p_glCreateShader(stage);
    p_glShaderSource(sh, 1, &source, nullptr);
    p_glCompileShader(sh);
    GLint ok = 0;
    p_glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (ok) return sh;
    char info[1024] = {0};
    p_glGetShaderInfoLog(sh, sizeof info, nullptr, info);
    log_line("tamarind: GL shader compile failed: %s\n", info);
    p_glDeleteShader(sh);
    return 0;
}

namespace glrender {
GLuint build_program_ex(const char* vs, const char* fs, int dual) {
    const GLuint v = compile_shader(GL_VERTEX_SHADER, vs);
    if (!v) return 0;
    const GLuint f = compile_shader(GL_FRAGMENT_SHADER, fs);
    if (!f) {
        p_glDeleteShader(v);
        return 0;
    }
    const GLuint prog = p_glCreateProgram();
    p_glAttachShader(prog, v);
    p_glAttachShader(prog, f);
    if (dual) {
        p_glBindFragDataLocationIndexed(prog, 0, 0, "frag");
        p_glBindFragDataLocationIndexed(prog, 0, 1, "blend_factor");
    }
    p_glLinkProgram(prog);
    p_glDeleteShader(v);
    p_glDeleteShader(f);
    GLint ok = 0;
    p_glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (ok) return prog;
    char info[1024] = {0};
    p_glGetProgramInfoLog(prog, sizeof info, nullptr, info);
    log_line("tamarind: GL program link failed: %s\n", info);
    if (p_glDeleteProgram) p_glDeleteProgram(prog);
    return 0;
}
}  // namespace glrender

// ---------------------------------------------------------------------------
// Textured program variants.
//
// A batch is drawn by a variant of the textured program built without what
// none of its primitives use (TexFeature); s_tex_prog is the variant with
// every feature. The textured uniform locations the drawing code holds
// (s_uVram .. s_tex_uDither) are handles of one set of values the variants
// share: a write goes into the set and to the variant in use, and binding a
// variant brings its own copy up to date. A GL location is never below -1,
// so no handle is taken for one.

enum TexUniform {
    kTuVram, kTuPalette, kTuHdTexture, kTuSemipass, kTuSemimode, kTuMaskset, kTuAniso, kTuAccurate,
    kTuShift, kTuXoff, kTuXhalf, kTuXscale, kTuXcenter, kTuZbias, kTuBcls, kTuDither, kTexUniforms
};
constexpr const char* kTexUniformNames[kTexUniforms] = {
    "u_vram",  "u_palette", "u_hd_texture", "u_semipass", "u_semimode", "u_maskset", "u_aniso", "u_accurate",
    "u_shift", "u_xoff",    "u_xhalf",      "u_xscale",   "u_xcenter",  "u_zbias",   "u_bcls",  "u_dither"};
constexpr GLint kTexHandle0 = -1000;

struct TexVariant {
    GLuint prog = 0;
    bool failed = false;
    GLint loc[kTexUniforms] = {};
    uint32_t sent[kTexUniforms] = {};
    uint32_t sent_mask = 0;
};
static TexVariant s_texv[kTexAll + 1];
static int s_texv_built[kTexAll + 1];
static int s_texv_n = 0;
static uint32_t s_tex_value[kTexUniforms];
static uint32_t s_tex_value_mask = 0;
static int s_texv_bound = -1;            // the variant in use, -1 none
static unsigned s_tex_current = kTexAll;  // the variant the last textured draw took
namespace glrender {
int s_tex_whole_only = 0;          // tests: every draw takes the whole program
}  // namespace glrender

static GLint tex_handle(int slot) { return kTexHandle0 - slot; }

static bool tex_float_slot(int slot) { return slot >= kTuShift && slot <= kTuZbias; }

static void tex_send(TexVariant& t, int slot) {
    const uint32_t bits = s_tex_value[slot];
    if (t.loc[slot] >= 0) {
        ++s_work.state_changes;
        if (tex_float_slot(slot)) {
            float f = 0.0f;
            std::memcpy(&f, &bits, sizeof f);
            p_glUniform1f_raw(t.loc[slot], f);
        } else {
            p_glUniform1i_raw(t.loc[slot], static_cast<GLint>(bits));
        }
    }
    t.sent[slot] = bits;
    t.sent_mask |= 1u << slot;
}

static void tex_sync(TexVariant& t) {
    for (int slot = 0; slot < kTexUniforms; ++slot) {
        const uint32_t bit = 1u << slot;
        if ((s_tex_value_mask & bit) && (!(t.sent_mask & bit) || t.sent[slot] != s_tex_value[slot])) tex_send(t, slot);
    }
}

static void tex_bind(int index) {
    ++s_work.state_changes;
    p_glUseProgram_raw(s_texv[index].prog);
    s_texv_bound = index;
    tex_sync(s_texv[index]);
}

// With `delete_them` the variants' programs go (s_tex_prog is deleted with
// the others); without, the table starts afresh on a new context.
static void tex_forget_variants(bool delete_them) {
    for (int i = 0; i < s_texv_n && delete_them; ++i) {
        TexVariant& t = s_texv[s_texv_built[i]];
        if (t.prog && t.prog != s_tex_prog && p_glDeleteProgram) p_glDeleteProgram(t.prog);
    }
    for (TexVariant& t : s_texv) t = TexVariant{};
    s_texv_n = 0;
    s_tex_value_mask = 0;
    s_texv_bound = -1;
    s_tex_current = kTexAll;
}

static void tex_adopt(unsigned features, GLuint prog) {
    TexVariant& t = s_texv[features];
    t = TexVariant{};
    t.prog = prog;
    for (int slot = 0; slot < kTexUniforms; ++slot) t.loc[slot] = p_glGetUniformLocation(prog, kTexUniformNames[slot]);
    s_texv_built[s_texv_n++] = static_cast<int>(features);
}

// The variant for `features`, built at its first use; the whole program
// when it cannot be built.
static unsigned tex_variant(unsigned features) {
    features &= kTexAll;
    if (s_tex_whole_only) return kTexAll;
    TexVariant& t = s_texv[features];
    if (t.prog) return features;
    if (t.failed) return kTexAll;
    const GLuint prog = build_program_ex((std::string(kVertexPlacement) + kTexVertex).c_str(),
                                         tex_fragment_variant(features).c_str(), 1);
    if (!prog) {
        t.failed = true;
        return kTexAll;
    }
    tex_adopt(features, prog);
    ++s_work.tex_variants;
    return features;
}

namespace glrender {
// The textured program for a draw of `count` vertices at `v`.
void tex_use(const float* v, int count) {
    const bool dither = s_tex_value[kTuDither] != 0;
    s_tex_current = tex_variant(tex_features(v, count, s_bcls_on != 0, dither));
    if (s_texv_bound != static_cast<int>(s_tex_current)) tex_bind(static_cast<int>(s_tex_current));
}
}  // namespace glrender

static int tex_variant_of(GLuint prog) {
    for (int i = 0; i < s_texv_n; ++i) {
        if (s_texv[s_texv_built[i]].prog == prog) return s_texv_built[i];
    }
    return -1;
}

// Binding s_tex_prog takes the variant the last textured draw took (state
// is set between draws on it); any other program passes through.
static void APIENTRY use_program(GLuint prog) {
    const int index = !prog ? -1 : prog == s_tex_prog ? static_cast<int>(s_tex_current) : tex_variant_of(prog);
    if (index >= 0) {
        tex_bind(index);
        return;
    }
    ++s_work.state_changes;
    p_glUseProgram_raw(prog);
    s_texv_bound = -1;
}

static void tex_store(int slot, uint32_t bits) {
    s_tex_value[slot] = bits;
    s_tex_value_mask |= 1u << slot;
    if (s_texv_bound < 0) return;
    // A classification pass or dithering switched on under a variant built
    // without them moves to the whole program.
    const unsigned lacks = ~static_cast<unsigned>(s_texv_bound);
    if (bits != 0 && ((slot == kTuBcls && (lacks & kTexBcls)) || (slot == kTuDither && (lacks & kTexDither)))) {
        s_tex_current = kTexAll;
        tex_bind(kTexAll);
        return;
    }
    TexVariant& t = s_texv[s_texv_bound];
    if (!(t.sent_mask & (1u << slot)) || t.sent[slot] != bits) tex_send(t, slot);
}

static int tex_slot(GLint location) {
    if (location > kTexHandle0 || location <= kTexHandle0 - kTexUniforms) return -1;
    return kTexHandle0 - location;
}

static void APIENTRY uniform1i(GLint location, GLint value) {
    const int slot = tex_slot(location);
    if (slot >= 0) {
        tex_store(slot, static_cast<uint32_t>(value));
        return;
    }
    ++s_work.state_changes;
    p_glUniform1i_raw(location, value);
}

static void APIENTRY uniform1f(GLint location, GLfloat value) {
    const int slot = tex_slot(location);
    if (slot >= 0) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        tex_store(slot, bits);
        return;
    }
    ++s_work.state_changes;
    p_glUniform1f_raw(location, value);
}

namespace glrender {
void* load_proc(const char* name) {
    return s_proc_loader ? s_proc_loader(name) : SDL_GL_GetProcAddress(name);
}

int load_entry_points() {
    int ok = 1;
#define GL_LOAD_REQUIRED(type, name)                                  \
    p_##name = reinterpret_cast<type>(load_proc(#name));              \
    if (!p_##name) {                                                  \
        log_line("tamarind: GL entry point %s missing\n", #name);     \
        ok = 0;                                                       \
    }
    GL_REQUIRED_PROCS(GL_LOAD_REQUIRED)
#undef GL_LOAD_REQUIRED
#define GL_LOAD_OPTIONAL(type, name) p_##name = reinterpret_cast<type>(load_proc(#name));
    GL_OPTIONAL_PROCS(GL_LOAD_OPTIONAL)
#undef GL_LOAD_OPTIONAL
    // Program binds and single-value uniforms go through the textured
    // variants (and the work counters).
    p_glUseProgram_raw = p_glUseProgram;
    p_glUniform1i_raw = p_glUniform1i;
    p_glUniform1f_raw = p_glUniform1f;
    if (p_glUseProgram) p_glUseProgram = use_program;
    if (p_glUniform1i) p_glUniform1i = uniform1i;
    if (p_glUniform1f) p_glUniform1f = uniform1f;
    p_glBindFramebuffer_raw = p_glBindFramebuffer;
    // Framebuffer 0 is the present thread's current slot while it runs.
    p_glBindFramebuffer = Tamarind::gl::present_binder(p_glBindFramebuffer_raw);
    return ok;
}
}  // namespace glrender

static void geo_attrib_layout() {
    const GLsizei stride = kGeoFloats * sizeof(float);
    p_glEnableVertexAttribArray(0);
    p_glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
    p_glEnableVertexAttribArray(1);
    p_glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
}

static void tex_attrib_layout() {
    const GLsizei stride = kTexFloats * sizeof(float);
    struct Attr {
        int size, offset;
    };
    static const Attr attrs[14] = {{2, 0},  {2, 8},  {4, 16}, {2, 32}, {2, 40}, {1, 48}, {1, 52},
                                   {4, 56}, {1, 72}, {1, 76}, {1, 80}, {4, 84}, {1, 100}, {1, 104}};
    for (int i = 0; i < 14; ++i) {
        p_glEnableVertexAttribArray(static_cast<GLuint>(i));
        p_glVertexAttribPointer(static_cast<GLuint>(i), attrs[i].size, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(attrs[i].offset)));
    }
}

namespace glrender {
void set_up_uniforms() {
    auto loc = [](GLuint prog, const char* name) { return p_glGetUniformLocation(prog, name); };
    s_geo_uShift = loc(s_geo_prog, "u_shift");
    s_geo_uXoff = loc(s_geo_prog, "u_xoff");
    s_geo_uXhalf = loc(s_geo_prog, "u_xhalf");
    s_geo_uXscale = loc(s_geo_prog, "u_xscale");
    s_geo_uXcenter = loc(s_geo_prog, "u_xcenter");
    s_geo_uZbias = loc(s_geo_prog, "u_zbias");
    s_geo_uBcls = loc(s_geo_prog, "u_bcls");
    s_geo_uBadd = loc(s_geo_prog, "u_badd");
    s_geo_uDither = loc(s_geo_prog, "u_dither");
    s_geo_uAccurate = loc(s_geo_prog, "u_accurate");
    tex_forget_variants(false);
    tex_adopt(kTexAll, s_tex_prog);
    s_uVram = tex_handle(kTuVram);
    s_uPalette = tex_handle(kTuPalette);
    s_uHdTexture = tex_handle(kTuHdTexture);
    s_uSemipass = tex_handle(kTuSemipass);
    s_uSemimode = tex_handle(kTuSemimode);
    s_uMaskset = tex_handle(kTuMaskset);
    s_uAniso = tex_handle(kTuAniso);
    s_uAccurate = tex_handle(kTuAccurate);
    s_tex_uShift = tex_handle(kTuShift);
    s_tex_uXoff = tex_handle(kTuXoff);
    s_tex_uXhalf = tex_handle(kTuXhalf);
    s_tex_uXscale = tex_handle(kTuXscale);
    s_tex_uXcenter = tex_handle(kTuXcenter);
    s_tex_uZbias = tex_handle(kTuZbias);
    s_tex_uBcls = tex_handle(kTuBcls);
    s_tex_uDither = tex_handle(kTuDither);
    s_uBlitSrc = loc(s_blit_prog, "u_src");
    s_uBlitPass = loc(s_blit_prog, "u_stp_pass");
    s_uBlitMaskset = loc(s_blit_prog, "u_maskset");
    s_uBlitSrcDiv = loc(s_blit_prog, "u_src_div");
    s_uBlitSrcOff = loc(s_blit_prog, "u_src_off");
    s_uBhSrc = loc(s_blit_hi_prog, "u_src");
    s_uBhPass = loc(s_blit_hi_prog, "u_stp_pass");
    s_uBhMaskset = loc(s_blit_hi_prog, "u_maskset");
    s_uBhSrcDiv = loc(s_blit_hi_prog, "u_src_div");
    s_uBhSrcOff = loc(s_blit_hi_prog, "u_src_off");
    s_uBhShift = loc(s_blit_hi_prog, "u_shift");
    s_uBhXoff = loc(s_blit_hi_prog, "u_xoff");
    s_uBhXhalf = loc(s_blit_hi_prog, "u_xhalf");
    s_uPackHr = loc(s_pack_prog, "u_hr");
    s_uPackScale = loc(s_pack_prog, "u_scale");
    s_uStencilSrc = loc(s_stencil_prog, "u_src");
    s_uStencilOff = loc(s_stencil_prog, "u_off");

    s_shift_hr = 0.5f / static_cast<float>(s_hr_scale) - 1.0f / 64.0f;
    s_shift_hi = 0.5f / static_cast<float>(s_out_scale) - 1.0f / 64.0f;
    p_glUseProgram(s_geo_prog);
    p_glUniform1f(s_geo_uXscale, 1.0f);
    p_glUniform1f(s_geo_uXcenter, 0.0f);
    p_glUniform1f(s_geo_uShift, s_shift_hr);
    p_glUniform1f(s_geo_uXoff, 0.0f);
    p_glUniform1f(s_geo_uXhalf, 512.0f);
    p_glUniform1f(s_geo_uZbias, 0.0f);
    p_glUniform1i(s_geo_uBcls, 0);
    p_glUniform1i(s_geo_uBadd, 0);
    p_glUniform1i(s_geo_uDither, s_dither_mode);
    p_glUniform1i(s_geo_uAccurate, s_accurate_blend);
    p_glUseProgram(s_tex_prog);
    p_glUniform1f(s_tex_uXscale, 1.0f);
    p_glUniform1f(s_tex_uXcenter, 0.0f);
    p_glUniform1f(s_tex_uShift, s_shift_hr);
    p_glUniform1f(s_tex_uXoff, 0.0f);
    p_glUniform1f(s_tex_uXhalf, 512.0f);
    p_glUniform1f(s_tex_uZbias, 0.0f);
    p_glUniform1i(s_tex_uBcls, 0);
    p_glUniform1i(s_tex_uDither, s_dither_mode);
    p_glUniform1i(s_uAccurate, s_accurate_blend);
    p_glUniform1i(s_uAniso, s_tex_aniso);
    if (s_sampler_units_each_draw < 0) {
        const char* v = psx_switch(PSX_SW_GL_SAMPLER_UNITS_ONCE);
        s_sampler_units_each_draw = (v && std::strcmp(v, "0") == 0) ? 1 : 0;
    }
    if (!s_sampler_units_each_draw) {
        p_glUniform1i(s_uVram, 0);
        p_glUniform1i(s_uPalette, 1);
        p_glUniform1i(s_uHdTexture, 2);
    }
    p_glUseProgram(s_blit_prog);
    p_glUniform1f(p_glGetUniformLocation(s_blit_prog, "u_shift"), s_shift_hr);
    p_glUseProgram(s_blit_hi_prog);
    p_glUniform1f(s_uBhShift, s_shift_hr);
    p_glUniform1f(s_uBhXoff, 0.0f);
    p_glUniform1f(s_uBhXhalf, 512.0f);
    p_glUseProgram(0);

    p_glGenVertexArrays(1, &s_geo_vao);
    p_glGenBuffers(1, &s_geo_vbo);
    p_glBindVertexArray(s_geo_vao);
    p_glBindBuffer(GL_ARRAY_BUFFER, s_geo_vbo);
    geo_attrib_layout();
    p_glGenVertexArrays(1, &s_tex_vao);
    p_glGenBuffers(1, &s_tex_vbo);
    p_glBindVertexArray(s_tex_vao);
    p_glBindBuffer(GL_ARRAY_BUFFER, s_tex_vbo);
    tex_attrib_layout();
    p_glGenVertexArrays(1, &s_blit_vao);
    p_glGenBuffers(1, &s_blit_vbo);
    p_glBindVertexArray(s_blit_vao);
    p_glBindBuffer(GL_ARRAY_BUFFER, s_blit_vbo);
    p_glEnableVertexAttribArray(0);
    p_glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, reinterpret_cast<void*>(0));
    p_glGenVertexArrays(1, &s_empty_vao);
    p_glBindVertexArray(0);
    p_glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void delete_surfaces() {
    GLuint textures[] = {s_hr_tex, s_scratch_tex, s_hiw_scratch_tex, s_up_tex, s_raw_tex, s_present_tex};
    for (GLuint t : textures) {
        if (t) glDeleteTextures(1, &t);
    }
    GLuint fbos[] = {s_hr_fbo, s_scratch_fbo, s_hiw_scratch_fbo, s_raw_fbo};
    for (GLuint f : fbos) {
        if (f) p_glDeleteFramebuffers(1, &f);
    }
    if (s_hr_rb) p_glDeleteRenderbuffers(1, &s_hr_rb);
    if (s_raw_pbo) p_glDeleteBuffers(1, &s_raw_pbo);
    s_raw_pbo = 0;
    s_raw_pbo_wanted = -1;
    s_hr_tex = s_scratch_tex = s_hiw_scratch_tex = s_up_tex = s_raw_tex = s_present_tex = 0;
    s_hr_fbo = s_scratch_fbo = s_hiw_scratch_fbo = s_raw_fbo = s_hr_rb = 0;
    s_scratch_w = s_scratch_h = 0;
}

void delete_programs() {
    tex_forget_variants(true);
    GLuint progs[] = {s_present_prog, s_geo_prog, s_tex_prog, s_blit_prog, s_blit_hi_prog, s_pack_prog,
                      s_stencil_prog, s_fb_prog};
    if (p_glDeleteProgram) {
        for (GLuint p : progs) {
            if (p) p_glDeleteProgram(p);
        }
    }
    s_present_prog = s_geo_prog = s_tex_prog = s_blit_prog = s_blit_hi_prog = s_pack_prog = s_stencil_prog = 0;
    s_fb_prog = 0;
    GLuint vaos[] = {s_present_vao, s_geo_vao, s_tex_vao, s_blit_vao, s_empty_vao};
    for (GLuint v : vaos) {
        if (v && p_glDeleteVertexArrays) p_glDeleteVertexArrays(1, &v);
    }
    GLuint vbos[] = {s_geo_vbo, s_tex_vbo, s_blit_vbo};
    for (GLuint b : vbos) {
        if (b && p_glDeleteBuffers) p_glDeleteBuffers(1, &b);
    }
    s_present_vao = s_geo_vao = s_tex_vao = s_blit_vao = s_empty_vao = 0;
    s_geo_vbo = s_tex_vbo = s_blit_vbo = 0;
}

int allocate_surfaces() {
    s_conv = static_cast<uint8_t*>(std::malloc(1024 * 512 * 4));
    if (!s_conv) return 0;
    s_up_tex = make_tex(GL_RGBA8, 1024, 512, GL_RGBA, GL_UNSIGNED_BYTE);
    s_raw_tex = make_tex(GL_R16UI, 1024, 512, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
    ++s_pgpu_raw_epoch;
    const uint32_t zero = 0;
    glBindTexture(GL_TEXTURE_2D, s_up_tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &zero);
    glBindTexture(GL_TEXTURE_2D, s_raw_tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RED_INTEGER, GL_UNSIGNED_SHORT, &zero);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glFinish();
    for (;;) {
        const int S = s_hr_scale;
        drain_gl_errors();
        s_hr_tex = make_tex(GL_RGBA8, 1024 * S, 512 * S, GL_RGBA, GL_UNSIGNED_BYTE);
        s_scratch_w = S <= 2 ? 1024 * S : 2048;
        s_scratch_h = S <= 2 ? 512 * S : std::min(512 * S, 2048);
        s_scratch_tex = make_tex(GL_RGBA8, s_scratch_w, s_scratch_h, GL_RGBA, GL_UNSIGNED_BYTE);
        p_glGenRenderbuffers(1, &s_hr_rb);
        p_glBindRenderbuffer(GL_RENDERBUFFER, s_hr_rb);
        p_glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1024 * S, 512 * S);
        p_glBindRenderbuffer(GL_RENDERBUFFER, 0);
        bool ok = glGetError() == GL_NO_ERROR;
        ok = ok && make_fbo(&s_hr_fbo, s_hr_tex, s_hr_rb) && make_fbo(&s_scratch_fbo, s_scratch_tex, 0) &&
             glGetError() == GL_NO_ERROR;
        if (ok) break;
        glDeleteTextures(1, &s_hr_tex);
        glDeleteTextures(1, &s_scratch_tex);
        p_glDeleteRenderbuffers(1, &s_hr_rb);
        if (s_hr_fbo) p_glDeleteFramebuffers(1, &s_hr_fbo);
        if (s_scratch_fbo) p_glDeleteFramebuffers(1, &s_scratch_fbo);
        s_hr_tex = s_scratch_tex = s_hr_rb = s_hr_fbo = s_scratch_fbo = 0;
        if (S < 2) return 0;
        log_line("tamarind: GL hr surface %dx%d (%dx) failed to allocate; retrying at %dx\n", 1024 * S, 512 * S, S,
                 S - 1);
        ++s_scale_alloc_retries;
        s_hr_scale = s_out_scale = S - 1;
    }
    s_hr_alloc = s_hr_scale;
    if (!make_fbo(&s_raw_fbo, s_raw_tex, 0)) return 0;
    s_hiw_scratch_w = s_hiw_scratch_h = 64;
    s_hiw_refused_logged = 0;  // a new context asks for its windows afresh
    if (s_hiw) {
        s_hiw_scratch_tex = make_tex(GL_RGBA8, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE);
        if (!make_fbo(&s_hiw_scratch_fbo, s_hiw_scratch_tex, 0)) {
            if (s_hiw_scratch_fbo) p_glDeleteFramebuffers(1, &s_hiw_scratch_fbo);
            glDeleteTextures(1, &s_hiw_scratch_tex);
            s_hiw_scratch_fbo = s_hiw_scratch_tex = 0;
        }
    }
    return 1;
}

void query_limits() {
    GLint v = 0, dims[2] = {0, 0};
    int limit = 0;
    auto take = [&](GLint value) {
        if (value > 0 && (limit == 0 || value < limit)) limit = value;
    };
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    take(v);
    v = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &v);
    take(v);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    take(dims[0]);
    take(dims[1]);
    drain_gl_errors();
    if (const char* text = psx_switch(PSX_SW_GL_MAX_DIM)) {
        const long forced = std::strtol(text, nullptr, 10);
        if (forced > 0 && (limit == 0 || forced < limit)) limit = static_cast<int>(forced);
    }
    s_gl_max_dim = limit;
    s_vram_budget = parse_vram_budget(psx_switch(PSX_SW_GL_VRAM_BUDGET_MB));
    {
        const char* v = psx_switch(PSX_SW_GL_WIDE_QUEUE);
        s_wide_queue = (v && v[0] == '0') ? 0 : 1;
    }
}

void fail_pipeline() {
    log_line("tamarind: GL pipeline init failed \xE2\x80\x94 falling back to software renderer\n");
    if (s_ctx) {
        delete_surfaces();
        delete_programs();
        SDL_GL_DeleteContext(s_ctx);
    }
    std::free(s_conv);
    s_conv = nullptr;
    s_ctx = nullptr;
    s_raster_ok = 0;
}

void reset_drawing_state() {
    s_up.n = 0;
    s_pack_dirty = s_cpu_dirty = s_stencil_stale = VramRect{};
    up_add(0, 0, 1023, 511);
    s_gpu_dirty = 0;
    for (uint64_t& w : s_present_dirty) w = ~0ull;
    ++s_vram_change_seq;
    s_stencil_valid = 1;
    s_fb_n = s_tb_n = s_fbl_n = 0;
    s_raster_ok = 1;
}
}  // namespace glrender

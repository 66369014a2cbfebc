// Runs the post-effect chains over the presented region of the window:
// bloom, the user's preset, fxaa, fxaa_hq, each reading what the one
// before left there. Passes draw into their own textures, the last one into
// the window; inputs are the region as the chain found it ("source"), the
// region scaled to the pass ("source_down"), earlier passes, the pass's own
// previous output ("history"), the window-space bloom mask built from the
// stencil bit the renderer sets for 3D and additive primitives, and the
// window-space depth map of the coprocessor's screen Z.
#include "runtime/gpu/present/gl_post_chain.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/gpu/present/gl_present_core.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/present/pfx_chain.h"

using namespace Tamarind::gl;

namespace {

bool load_procs() { return present_core().context && present_gl.ok; }

struct Target {
    GLuint tex = 0, fbo = 0;
    int w = 0, h = 0;
};

struct PassGl {
    GLuint program = 0;
    GLint rcp = -1, size = -1, org = -1, uv_rect = -1, time = -1, proj = -1;
    GLint samplers[PFX_MAX_INPUTS] = {-1, -1, -1, -1};
    GLint uniforms[PFX_MAX_UNIFORMS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    Target out, down, history;
};

struct SlotGl {
    PassGl passes[PFX_MAX_PASSES];
    uint64_t start = 0;
};
SlotGl s_gl[PFX_SLOTS];

Target s_source;  // the region as the chain found it
Target s_mask;    // window-space bloom mask (R8)
Target s_depth;   // window-space depth map (R32F)
bool s_mask_ok = false, s_depth_ok = false;
// A copy of the source's stencil bit (mask) or depth (depth) at its size,
// one per note (the primary source, the centre source).
struct MaskSurface {
    unsigned key = 0;  // the source's renderbuffer
    GLuint tex = 0, fbo = 0;
    int w = 0, h = 0;
} s_mask_surface[2], s_depth_surface[2];
GLuint s_fill_prog = 0;
GLint s_fill_v = -1;
// Programs mapping a source rectangle into the window's region.
struct MapProgram {
    GLuint prog = 0;
    GLint s = -1, src = -1, dst = -1;
} s_map, s_depth_map;

// Where the present drew from, in texture pixels. The centre note covers the
// fraction f0..f1 of the presented width (a wide present whose middle came
// from the high-resolution surface, whose stencil and depth it keeps).
struct Note {
    unsigned fbo = 0, rb = 0;
    int tw = 0, th = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double f0 = 0.0, f1 = 1.0;
    bool valid = false;
} s_note[2];

void notes_clear() { s_note[0].valid = s_note[1].valid = false; }

// The rectangle (x, y, w, h) in logical units of a texture lw x lh logical
// units large, in the texture's own pixels (x0, y0, x1, y1; nearest, ties to
// even), with the texture's real size.
void pfx_rect_px(unsigned tex, double lw, double lh, int x, int y, int w, int h, int out[4], int* tw, int* th) {
    GLint rw = 0, rh = 0;
    glBindTexture(GL_TEXTURE_2D, tex);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &rw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &rh);
    glBindTexture(GL_TEXTURE_2D, 0);
    auto px = [](double v) { return static_cast<int>(std::nearbyint(v)); };
    out[0] = px(x * rw / lw);
    out[1] = px(y * rh / lh);
    out[2] = px((x + w) * rw / lw);
    out[3] = px((y + h) * rh / lh);
    *tw = rw;
    *th = rh;
}

// A note of the source's rectangle (logical units of a texture lw x lh
// logical units large); invalid for a framebuffer the core does not own.
Note note_of(unsigned fbo, unsigned tex, double lw, double lh, int x, int y, int w, int h) {
    Note n;
    if (!fbo || !tex || !(lw > 0.0) || !(lh > 0.0)) return n;
    const unsigned rb = present_surface_renderbuffer(fbo);
    if (!rb) return n;
    int r[4] = {};
    pfx_rect_px(tex, lw, lh, x, y, w, h, r, &n.tw, &n.th);
    n.fbo = fbo;
    n.rb = rb;
    n.x0 = r[0];
    n.y0 = r[1];
    n.x1 = r[2];
    n.y1 = r[3];
    n.valid = n.tw > 0 && n.th > 0 && n.x1 > n.x0 && n.y1 > n.y0;
    return n;
}

bool s_mask_wanted = false, s_depth_wanted = false;
uint64_t s_bloom_runs = 0, s_aa_runs = 0;
// The window mask and depth map of the run under way: made by the first
// chain that needs each, shared by the chains after it (-1 not asked yet).
int s_mask_now = -1, s_depth_now = -1;
uint64_t s_map_builds = 0;
uint64_t s_programs_built = 0;  // pass and auxiliary programs, each once

const char kVertex[] = R"(#version 330
uniform vec4 u_uv_rect;
out vec2 v_uv;
void main() {
    int i = gl_VertexID;
    vec2 p = vec2(float((i << 1) & 2), float(i & 2));
    v_uv = vec2(mix(u_uv_rect.x, u_uv_rect.z, p.x), mix(u_uv_rect.y, u_uv_rect.w, 1.0 - p.y));
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
}
)";

const char kFillFragment[] = R"(#version 330
uniform float u_v;
out vec4 o;
void main() { o = vec4(u_v, 0.0, 0.0, 1.0); }
)";

// Window pixel (fx, fy) of columns c.x..c.y, height c.z shows the surface
// texel of rectangle r (x0, y0, x1, y1); the window's top row its first row.
// value() turns the texel into what the map holds.
const char kMapFragment[] = R"(#version 330
uniform sampler2D u_s;
uniform ivec4 u_src;
uniform vec3 u_dst;
out vec4 o;
float value(float t);
void main() {
    float fx = gl_FragCoord.x, fy = gl_FragCoord.y;
    int sx = u_src.x + int(floor((fx - u_dst.x) * float(u_src.z - u_src.x) / (u_dst.y - u_dst.x)));
    int sy = u_src.y + int(floor((u_dst.z - fy) * float(u_src.w - u_src.y) / u_dst.z));
    o = vec4(value(texelFetch(u_s, ivec2(sx, sy), 0).r), 0.0, 0.0, 1.0);
}
)";
const char kMaskValue[] = "float value(float t) { return t; }\n";
// The coprocessor's screen Z from depth d = 1 - 256 / (sz + 256); 0 where
// nothing 3D was drawn (cleared, or 0.5, the depth of 2D draws).
const char kDepthValue[] = R"(float value(float d) {
    if (d >= 0.999999 || abs(d - 0.5) < 0.000001) return 0.0;
    return 256.0 / max(1.0 - d, 0.000001) - 256.0;
}
)";

GLuint compile(GLenum stage, const char* text) {
    const GLuint s = present_gl.glCreateShader(stage);
    present_gl.glShaderSource(s, 1, &text, nullptr);
    present_gl.glCompileShader(s);
    GLint ok = 0;
    present_gl.glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        present_gl.glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint build(const char* vertex, const char* fragment) {
    const GLuint v = compile(GL_VERTEX_SHADER, vertex);
    const GLuint f = v ? compile(GL_FRAGMENT_SHADER, fragment) : 0;
    if (!v || !f) {
        if (v) present_gl.glDeleteShader(v);
        return 0;
    }
    const GLuint p = present_gl.glCreateProgram();
    present_gl.glAttachShader(p, v);
    present_gl.glAttachShader(p, f);
    present_gl.glLinkProgram(p);
    present_gl.glDeleteShader(v);
    present_gl.glDeleteShader(f);
    GLint ok = 0;
    present_gl.glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        present_gl.glDeleteProgram(p);
        return 0;
    }
    ++s_programs_built;
    return p;
}

// format 1 RGBA16F, -1 R8, -2 R32F, -3 depth and stencil, anything else RGBA8.
void pfx_tex_alloc(GLuint* tex, int w, int h, int format, bool nearest) {
    if (!*tex) glGenTextures(1, tex);
    glBindTexture(GL_TEXTURE_2D, *tex);
    if (format == 1) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
    } else if (format == -1) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    } else if (format == -2) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, w, h, 0, GL_RED, GL_FLOAT, nullptr);
    } else if (format == -3) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, w, h, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    const GLint f = nearest ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// A texture of w x h with its framebuffer, made again on a size change;
// answers whether it was (re)made.
bool target_ensure(Target* t, int w, int h, int format, bool nearest) {
    if (t->tex && t->w == w && t->h == h) return false;
    pfx_tex_alloc(&t->tex, w, h, format, nearest);
    if (!t->fbo) present_gl.glGenFramebuffers(1, &t->fbo);
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    present_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->tex, 0);
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    t->w = w;
    t->h = h;
    return true;
}

void target_free(Target* t) {
    if (t->tex) glDeleteTextures(1, &t->tex);
    if (t->fbo && present_gl.glDeleteFramebuffers) present_gl.glDeleteFramebuffers(1, &t->fbo);
    *t = Target{};
}

bool slot_active(int slot) {
    switch (slot) {
        case 0: return post_setting_bloom() > 0.0f;
        case 1: return *pfx_user_path() != 0;
        case 2: return post_setting_aa() == 1;
        case 3: return post_setting_aa() == 2;
        default: return false;
    }
}

const char* type_of(int count) {
    static const char* const kTypes[] = {"float", "vec2", "vec3", "vec4"};
    return kTypes[std::clamp(count, 1, 4) - 1];
}

bool build_pass(const PfxPass& pass, PassGl* g) {
    std::string text =
        "#version 330\nin vec2 v_uv; out vec4 o;\nuniform vec2 u_rcp; uniform vec2 u_size; uniform ivec2 u_org;\n"
        "uniform float u_time; uniform vec4 u_proj;\n";
    for (int k = 0; k < pass.input_count; ++k) text += std::string("uniform sampler2D ") + pass.inputs[k].sampler + ";\n";
    for (int k = 0; k < pass.uniform_count; ++k) {
        const std::string decl = std::string(type_of(pass.uniforms[k].count)) + " " + pass.uniforms[k].name + ";";
        if (std::strstr(pass.shader, decl.c_str())) continue;
        text += "uniform " + decl + "\n";
    }
    text += pass.shader;
    g->program = build(kVertex, text.c_str());
    if (!g->program) return false;
    auto at = [&](const char* n) { return present_gl.glGetUniformLocation(g->program, n); };
    g->rcp = at("u_rcp");
    g->size = at("u_size");
    g->org = at("u_org");
    g->uv_rect = at("u_uv_rect");
    g->time = at("u_time");
    g->proj = at("u_proj");
    for (int k = 0; k < pass.input_count; ++k) g->samplers[k] = at(pass.inputs[k].sampler);
    for (int k = 0; k < pass.uniform_count; ++k) g->uniforms[k] = at(pass.uniforms[k].name);
    return true;
}

bool map_program(MapProgram* m, const char* value) {
    if (m->prog) return true;
    m->prog = build(kVertex, (std::string(kMapFragment) + value).c_str());
    if (!m->prog) return false;
    m->s = present_gl.glGetUniformLocation(m->prog, "u_s");
    m->src = present_gl.glGetUniformLocation(m->prog, "u_src");
    m->dst = present_gl.glGetUniformLocation(m->prog, "u_dst");
    return true;
}

// (Re)makes a surface of the note's size when the note's source changed:
// its texture of this format, attached as colour or (depth) as depth and
// stencil; a colour surface shares the source's renderbuffer.
void surface_ensure(MaskSurface* m, const Note& note, int format) {
    if (m->key == note.rb && m->w == note.tw && m->h == note.th) return;
    pfx_tex_alloc(&m->tex, note.tw, note.th, format, true);
    if (!m->fbo) present_gl.glGenFramebuffers(1, &m->fbo);
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, m->fbo);
    if (format == -3) {
        present_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, m->tex, 0);
        // No colour: without these the framebuffer is incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    } else {
        present_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m->tex, 0);
        present_gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, note.rb);
    }
    m->key = note.rb;
    m->w = note.tw;
    m->h = note.th;
}

// The window columns of a note in a region w wide: all of them for the
// primary note, the covered fraction for the centre note; false when none.
bool note_columns(const Note& note, int w, int* c0, int* c1) {
    *c0 = static_cast<int>(std::nearbyint(note.f0 * w));
    *c1 = static_cast<int>(std::nearbyint(note.f1 * w));
    return *c1 > *c0;
}

// Draws the note's rectangle of a surface texture into columns c0..c1 of a
// window map h high.
void map_into(const MapProgram& m, const Note& note, GLuint src, const Target& dst, int c0, int c1, int h) {
    present_gl.glBindVertexArray(present_core().vao);
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, dst.fbo);
    glViewport(c0, 0, c1 - c0, h);
    present_gl.glUseProgram(m.prog);
    present_gl.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, src);
    present_gl.glUniform1i(m.s, 0);
    present_gl.glUniform4i(m.src, note.x0, note.y0, note.x1, note.y1);
    present_gl.glUniform3f(m.dst, static_cast<float>(c0), static_cast<float>(c1), static_cast<float>(h));
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindTexture(GL_TEXTURE_2D, 0);
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Note i's mask surface: its rectangle 1 where the source's stencil has bit
// 1 (the renderer's bloom classification), 0 elsewhere.
void pfx_surf_mask(int i) {
    const Note& note = s_note[i];
    MaskSurface& m = s_mask_surface[i];
    surface_ensure(&m, note, -1);
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    glViewport(note.x0, note.y0, note.x1 - note.x0, note.y1 - note.y0);
    // The present left no vertex array bound; a core context draws nothing without one.
    present_gl.glBindVertexArray(present_core().vao);
    present_gl.glUseProgram(s_fill_prog);
    present_gl.glUniform1f(s_fill_v, 0.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    present_cap_stencil(true);
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, 2, 2);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    present_gl.glUniform1f(s_fill_v, 1.0f);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    present_cap_stencil(false);
    glStencilMask(0xFF);
}

// Note i's depth surface: a copy of the source's depth buffer.
void pfx_surf_depth(int i) {
    const Note& note = s_note[i];
    MaskSurface& m = s_depth_surface[i];
    surface_ensure(&m, note, -3);
    present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, note.fbo);
    present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.fbo);
    present_gl.glBlitFramebuffer(0, 0, note.tw, note.th, 0, 0, note.tw, note.th, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

void pfx_mask_map(int i, int c0, int c1, int h) {
    map_into(s_map, s_note[i], s_mask_surface[i].tex, s_mask, c0, c1, h);
}

void pfx_depth_map(int i, int c0, int c1, int h) {
    map_into(s_depth_map, s_note[i], s_depth_surface[i].tex, s_depth, c0, c1, h);
}

// The window mask for the clipped region (w x h): from the noted source's
// stencil bit 1, else the previous mask.
bool build_window_mask(int kind, int w, int h) {
    if (!s_fill_prog) {
        s_fill_prog = build(kVertex, kFillFragment);
        if (s_fill_prog) s_fill_v = present_gl.glGetUniformLocation(s_fill_prog, "u_v");
    }
    if (!s_fill_prog || !map_program(&s_map, kMaskValue)) return false;
    if (target_ensure(&s_mask, w, h, -1, true)) s_mask_ok = false;
    if (kind == 4 || !s_note[0].valid) return s_mask_ok;
    ++s_map_builds;
    for (int i = 0; i < 2; ++i) {
        if (!s_note[i].valid) continue;
        pfx_surf_mask(i);
        if (int c0 = 0, c1 = 0; note_columns(s_note[i], w, &c0, &c1)) pfx_mask_map(i, c0, c1, h);
    }
    s_mask_ok = true;
    return true;
}

// The window depth map for the clipped region: the noted source's depth
// buffer as screen Z, else the previous map.
bool build_window_depth(int kind, int w, int h) {
    if (!map_program(&s_depth_map, kDepthValue)) return false;
    if (target_ensure(&s_depth, w, h, -2, true)) s_depth_ok = false;
    if (kind == 4 || !s_note[0].valid) return s_depth_ok;
    ++s_map_builds;
    for (int i = 0; i < 2; ++i) {
        if (!s_note[i].valid) continue;
        pfx_surf_depth(i);
        if (int c0 = 0, c1 = 0; note_columns(s_note[i], w, &c0, &c1)) pfx_depth_map(i, c0, c1, h);
    }
    s_depth_ok = true;
    return true;
}

bool window_mask(int kind, int w, int h) {
    if (s_mask_now < 0) s_mask_now = build_window_mask(kind, w, h) ? 1 : 0;
    return s_mask_now != 0;
}

bool window_depth(int kind, int w, int h) {
    if (s_depth_now < 0) s_depth_now = build_window_depth(kind, w, h) ? 1 : 0;
    return s_depth_now != 0;
}

void release_slot(int slot) {
    SlotGl& s = s_gl[slot];
    for (PassGl& p : s.passes) {
        if (p.program && present_gl.glDeleteProgram) present_gl.glDeleteProgram(p.program);
        target_free(&p.out);
        target_free(&p.down);
        target_free(&p.history);
        p = PassGl{};
    }
    s.start = 0;
}

void slot_failed(int slot, const PfxChain& chain, const PfxPass& pass) {
    std::printf("tamarind: post effect '%s' pass '%s' did not compile; effect off\n", chain.name, pass.name);
    std::fflush(stdout);
    if (slot == 1) {
        char status[192];
        std::snprintf(status, sizeof status, "pass '%.*s' did not compile", PFX_NAME_MAX, pass.name);
        pfx_set_status(status);
    }
    pfx_slot(slot)->failed = 1;
}

void run_slot(int slot, int kind, int x, int y, int w, int h) {
    if (!pfx_stage_load(slot)) return;
    PfxSlot& ps = *pfx_slot(slot);
    PfxChain& chain = ps.chain;
    if (chain.uses_mask && !window_mask(kind, w, h)) return;
    if (chain.uses_depth && !window_depth(kind, w, h)) return;
    if (slot == 0) {
        const float strength[1] = {post_setting_bloom()}, thr[1] = {post_setting_bloom_threshold()};
        pfx_chain_set_uniform(&chain, "u_strength", 1, strength);
        pfx_chain_set_uniform(&chain, "u_thr", 1, thr);
    }
    SlotGl& sg = s_gl[slot];
    if (sg.start == 0) sg.start = SDL_GetPerformanceCounter();
    bool source_copied = false, failed = false;
    const PresentCore core = present_core();
    for (int i = 0; i < chain.pass_count; ++i) {
        const PfxPass& pass = chain.passes[i];
        PassGl& g = sg.passes[i];
        if (!g.program && !build_pass(pass, &g)) {
            slot_failed(slot, chain, pass);
            failed = true;
            break;
        }
        const bool last = i == chain.pass_count - 1;
        int tw = w, th = h;
        if (!last) {
            tw = std::max(1, static_cast<int>(w * pass.scale));
            th = std::max(1, static_cast<int>(h * pass.scale));
            target_ensure(&g.out, tw, th, pass.format, pass.filter == 1);
        }
        // The history is made (and cleared) before the inputs are bound: making
        // a texture leaves no texture bound on the active unit.
        if (pass.uses_history && target_ensure(&g.history, tw, th, pass.format, pass.filter == 1)) {
            present_gl.glBindFramebuffer(GL_FRAMEBUFFER, g.history.fbo);
            glViewport(0, 0, tw, th);
            GLfloat keep[4];
            glGetFloatv(GL_COLOR_CLEAR_VALUE, keep);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glClearColor(keep[0], keep[1], keep[2], keep[3]);
        }
        // Every input's texture is made ready first and bound after: making the
        // source copy or the scaled-down source binds and unbinds textures on
        // the active unit, which would take an earlier input off its unit.
        GLuint inputs[PFX_MAX_INPUTS] = {};
        for (int k = 0; k < pass.input_count; ++k) {
            const int src = pass.inputs[k].source;
            GLuint& tex = inputs[k];
            if (src == PFX_SRC_SOURCE) {
                if (!source_copied) {
                    target_ensure(&s_source, w, h, 0, false);
                    present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
                    glBindTexture(GL_TEXTURE_2D, s_source.tex);
                    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, w, h);
                    source_copied = true;
                }
                tex = s_source.tex;
            } else if (src == PFX_SRC_SOURCE_DOWN) {
                target_ensure(&g.down, tw, th, 0, false);
                present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
                present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.down.fbo);
                present_gl.glBlitFramebuffer(x, y, x + w, y + h, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, GL_LINEAR);
                tex = g.down.tex;
            } else if (src == PFX_SRC_MASK) {
                tex = s_mask.tex;
            } else if (src == PFX_SRC_DEPTH) {
                tex = s_depth.tex;
            } else if (src == PFX_SRC_HISTORY) {
                tex = g.history.tex;
            } else if (src >= 0 && src < i) {
                tex = sg.passes[src].out.tex;
            }
        }
        for (int k = 0; k < pass.input_count; ++k) {
            present_gl.glActiveTexture(GL_TEXTURE0 + k);
            glBindTexture(GL_TEXTURE_2D, inputs[k]);
        }
        if (last) {
            present_gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glViewport(x, y, w, h);
        } else {
            present_gl.glBindFramebuffer(GL_FRAMEBUFFER, g.out.fbo);
            glViewport(0, 0, tw, th);
        }
        present_gl.glUseProgram(g.program);
        for (int k = 0; k < pass.input_count; ++k) {
            if (g.samplers[k] >= 0) present_gl.glUniform1i(g.samplers[k], k);
        }
        if (g.rcp >= 0) present_gl.glUniform2f(g.rcp, 1.0f / tw, 1.0f / th);
        if (g.size >= 0) present_gl.glUniform2f(g.size, static_cast<float>(tw), static_cast<float>(th));
        if (g.org >= 0) present_gl.glUniform2i(g.org, last ? x : 0, last ? y : 0);
        if (g.time >= 0) {
            const double f = static_cast<double>(SDL_GetPerformanceFrequency());
            present_gl.glUniform1f(g.time, static_cast<float>((SDL_GetPerformanceCounter() - sg.start) / f));
        }
        if (g.proj >= 0) {
            uint32_t proj[3] = {256, 160u << 16, 120u << 16};
            gte_postfx_projection_read(proj);
            const int32_t H = static_cast<int32_t>(proj[0]), ofx = static_cast<int32_t>(proj[1]),
                          ofy = static_cast<int32_t>(proj[2]);
            const float a = static_cast<float>(w) / static_cast<float>(h);
            present_gl.glUniform4f(g.proj, H > 0 ? 240.0f / H : 0.9375f, 0.5f + (ofx / 65536.0f - 160.0f) / (240.0f * a),
                          ofy > 0 ? 1.0f - (ofy / 65536.0f) / 240.0f : 0.5f, a);
        }
        for (int k = 0; k < pass.uniform_count; ++k) {
            if (g.uniforms[k] < 0) continue;
            const PfxUniform& u = pass.uniforms[k];
            float v[4] = {u.values[0], u.values[1], u.values[2], u.values[3]};
            pfx_live_uniform(u.name, v);
            switch (u.count) {
                case 1: present_gl.glUniform1f(g.uniforms[k], v[0]); break;
                case 2: present_gl.glUniform2f(g.uniforms[k], v[0], v[1]); break;
                case 3: present_gl.glUniform3f(g.uniforms[k], v[0], v[1], v[2]); break;
                default: present_gl.glUniform4f(g.uniforms[k], v[0], v[1], v[2], v[3]); break;
            }
        }
        if (g.uv_rect >= 0) present_gl.glUniform4f(g.uv_rect, 0.0f, 1.0f, 1.0f, 0.0f);
        if (pass.blend == 1) {
            present_cap_blend(true);
            present_gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            present_gl.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_ONE);
        }
        present_gl.glBindVertexArray(core.vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        if (pass.blend == 1) present_cap_blend(false);
        if (pass.uses_history) {
            present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, last ? 0 : g.out.fbo);
            present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.history.fbo);
            const int sx = last ? x : 0, sy = last ? y : 0;
            present_gl.glBlitFramebuffer(sx, sy, sx + tw, sy + th, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    }
    for (int k = 3; k >= 0; --k) {
        present_gl.glActiveTexture(GL_TEXTURE0 + k);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    present_gl.glBindVertexArray(0);
    present_gl.glUseProgram(0);
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A chain that went off in this run did not run.
    if (failed) return;
    if (slot == 0) ++s_bloom_runs;
    if (slot >= 2) ++s_aa_runs;
}

}  // namespace

void Tamarind::gl::post_chain_run(int kind, int x, int y, int w, int h) {
    const PresentCore core = present_core();
    bool any = false;
    for (int s = 0; s < PFX_SLOTS; ++s) any = any || slot_active(s);
    if (!core.context || !any || !load_procs()) {
        notes_clear();
        return;
    }
    int W = 0, H = 0;
    SDL_GetWindowSizeInPixels(core.window, &W, &H);
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    w = std::min(w, W - x);
    h = std::min(h, H - y);
    if (w > 7 && h > 7) {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        // Blending and the stencil test as the renderer's capability cache has
        // them, and through it; the cache keeps no depth or scissor test.
        bool blend = false, stencil = false;
        pgpu_core_caps(&blend, &stencil);
        const GLboolean depth = glIsEnabled(GL_DEPTH_TEST), scissor = glIsEnabled(GL_SCISSOR_TEST);
        present_cap_blend(false);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        present_cap_stencil(false);
        s_mask_now = s_depth_now = -1;
        for (int s = 0; s < PFX_SLOTS; ++s) {
            if (slot_active(s)) run_slot(s, kind, x, y, w, h);
        }
        if (blend) present_cap_blend(true);
        if (depth) glEnable(GL_DEPTH_TEST);
        if (scissor) glEnable(GL_SCISSOR_TEST);
        if (stencil) present_cap_stencil(true);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    notes_clear();
}

void Tamarind::gl::postfx_note_source(unsigned fbo, unsigned tex, double lw, double lh, int x, int y, int w, int h) {
    notes_clear();
    if (!(s_mask_wanted || s_depth_wanted)) return;
    s_note[0] = note_of(fbo, tex, lw, lh, x, y, w, h);
}

void Tamarind::gl::post_note_centre(unsigned fbo, unsigned tex, double lw, double lh, int x, int y, int w, int h,
                                    double f0, double f1) {
    s_note[1].valid = false;
    if (!(s_mask_wanted || s_depth_wanted) || !(f1 > f0)) return;
    s_note[1] = note_of(fbo, tex, lw, lh, x, y, w, h);
    s_note[1].f0 = f0;
    s_note[1].f1 = f1;
}

int Tamarind::gl::pfx_mask_wanted_update() {
    const bool bloom = post_setting_bloom() > 0.0f, user = *pfx_user_path() != 0;
    const int aa = post_setting_aa();
    gte_postfx_projection_enable(bloom || user || aa == 1 || aa == 2 ? 1 : 0);
    auto uses_mask = [](int s) { return pfx_slot(s)->loaded && pfx_slot(s)->chain.uses_mask; };
    const bool mask = bloom || (user && uses_mask(1)) || (aa == 1 && uses_mask(2)) || (aa == 2 && uses_mask(3));
    auto uses_depth = [](int s) { return pfx_slot(s)->loaded && pfx_slot(s)->chain.uses_depth; };
    s_depth_wanted = (bloom && uses_depth(0)) || (user && uses_depth(1)) || (aa == 1 && uses_depth(2)) ||
                     (aa == 2 && uses_depth(3));
    s_mask_wanted = mask;
    present_bloom_classify(mask);
    return mask ? 1 : 0;
}

void Tamarind::gl::post_chain_release_slot(int slot) {
    if (slot < 0 || slot >= PFX_SLOTS) return;
    if (present_core().context && load_procs()) {
        release_slot(slot);
    } else {
        s_gl[slot] = SlotGl{};
    }
}

void Tamarind::gl::post_chain_release() {
    const bool gl = present_core().context && load_procs();
    for (int s = 0; s < PFX_SLOTS; ++s) {
        if (gl) {
            release_slot(s);
        } else {
            s_gl[s] = SlotGl{};
        }
    }
    if (gl) {
        target_free(&s_source);
        target_free(&s_mask);
        target_free(&s_depth);
        for (MaskSurface* m : {&s_mask_surface[0], &s_mask_surface[1], &s_depth_surface[0], &s_depth_surface[1]}) {
            if (m->tex) glDeleteTextures(1, &m->tex);
            if (m->fbo) present_gl.glDeleteFramebuffers(1, &m->fbo);
        }
        for (GLuint p : {s_fill_prog, s_map.prog, s_depth_map.prog}) {
            if (p) present_gl.glDeleteProgram(p);
        }
    }
    s_source = s_mask = s_depth = Target{};
    for (int i = 0; i < 2; ++i) s_mask_surface[i] = s_depth_surface[i] = MaskSurface{};
    s_fill_prog = 0;
    s_map = s_depth_map = MapProgram{};
    s_mask_ok = s_depth_ok = false;
    notes_clear();
}

extern "C" {
uint64_t gl_renderer_post_aa_passes(void) {
    present_take("post_aa_stats");
    return s_aa_runs;
}
uint64_t gl_renderer_bloom_passes(void) { return s_bloom_runs; }
}

uint64_t Tamarind::gl::post_chain_map_builds() { return s_map_builds; }
uint64_t Tamarind::gl::post_chain_programs_built() { return s_programs_built; }

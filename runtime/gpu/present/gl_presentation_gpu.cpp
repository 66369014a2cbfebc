// The presentation GPU: versioned snapshots of the native VRAM image, the
// re-renderer that draws a provider's triangles from them into the output
// image, the provider's frame for the VRAM present, and the display tick
// that shows extra frames between emulated frames on the render thread.
//
// All GL work runs on the thread that owns the context: the render thread
// (kind-43 records, the tick, the present path) or a caller that took the
// renderer under the entry point's label.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/gpu/present/gl_present_core.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/present/presentation_gpu.h"
#include "runtime/gpu/present/present_thread.h"
#include "runtime/gpu/gl/render_thread.h"

using namespace Tamarind::gl;

static_assert(sizeof(PsxPresentationDrawState) == 48, "draw state records are 48 bytes");

namespace {

bool s_procs_loaded = false, s_procs_ok = false;

// Looked up once and cached (cleared by the teardown).
int s_stencil_sep = -1;
PFNGLSTENCILFUNCSEPARATEPROC p_stencil_func = nullptr;
PFNGLSTENCILMASKSEPARATEPROC p_stencil_mask = nullptr;
PFNGLSTENCILOPSEPARATEPROC p_stencil_op = nullptr;
int s_wait_loaded = 0;
PFNGLCLIENTWAITSYNCPROC p_client_wait = nullptr;

bool load_procs() {
    if (s_procs_loaded) return s_procs_ok;
    s_procs_loaded = true;
    s_procs_ok = present_gl.ok && present_gl.geometry && present_gl.glGenRenderbuffers &&
                 present_gl.glRenderbufferStorage && present_gl.glCheckFramebufferStatus &&
                 present_gl.glDeleteProgram && present_gl.glDeleteSync;
    return s_procs_ok;
}

bool stencil_separate() {
    if (s_stencil_sep < 0) {
        p_stencil_func = reinterpret_cast<PFNGLSTENCILFUNCSEPARATEPROC>(pgpu_core_proc("glStencilFuncSeparate"));
        p_stencil_mask = reinterpret_cast<PFNGLSTENCILMASKSEPARATEPROC>(pgpu_core_proc("glStencilMaskSeparate"));
        p_stencil_op = reinterpret_cast<PFNGLSTENCILOPSEPARATEPROC>(pgpu_core_proc("glStencilOpSeparate"));
        s_stencil_sep = p_stencil_func && p_stencil_mask && p_stencil_op ? 1 : 0;
    }
    return s_stencil_sep == 1;
}

// ---------------------------------------------------------------------------
// State.

struct Snapshot {
    uint64_t id = 0;
    uint64_t epoch = 0;
    GLuint tex = 0, fbo = 0;
    int32_t refs = 0;
};
Snapshot s_pgpu_versions[16];
Snapshot s_pgpu_history[64];
uint64_t s_pgpu_next_id = 1;

GLuint s_pgpu_fbo = 0, s_pgpu_color = 0, s_pgpu_stencil = 0;
int s_pgpu_scale = 0;
bool s_pgpu_output = false;
uint64_t s_pgpu_output_version = 1;
GLsync s_pgpu_output_fence = nullptr;

PsxPresentationProvider s_pgpu_provider = nullptr;
void* s_pgpu_provider_user = nullptr;
PsxPresentationPrepare s_display_prepare = nullptr;
uint64_t s_display_prepare_ns = 0;
void (*s_pgpu_history_preserve)(void) = nullptr;
std::atomic<int> s_pgpu_pending_captures{0};
std::atomic<int> s_pgpu_pending_history{0};
std::atomic<uint64_t> s_display_rate_submitted{0};

struct DisplaySample {
    uint64_t start = 0, end = 0, period = 0, epoch = 0;
    uint64_t time = 0, deadline = 0;
    double phase = 0;
    uint64_t prepared = 0;
    uint32_t slot = 0;
    uint32_t x = 0, y = 0, w = 0, h = 0;
    bool smooth = false, force_4_3 = false;
    uint32_t win_w = 0, win_h = 0;
};
DisplaySample s_display_sample;

// Re-renderer programs and buffers.
GLuint s_pgpu_geo_prog = 0, s_pgpu_geo_vao = 0, s_pgpu_geo_vbo = 0;
GLuint s_pgpu_tex_prog = 0, s_pgpu_tex_vao = 0, s_pgpu_tex_vbo = 0;
GLint s_pgpu_maskset = -1, s_pgpu_semimode = -1, s_pgpu_semipass = -1;
bool s_pgpu_ready = false, s_pgpu_init_failed = false;

// Takes the renderer when the render thread runs and the caller is neither
// it nor holding it.
void take(const char* label) {
    if (pgpu_core_foreign()) present_take(label);
}

bool pgpu_available() {
    const PgpuCore c = pgpu_core();
    return c.context && c.raster_ok && c.gl_backend && !c.depth24_skip && !c.pass_active && load_procs() &&
           stencil_separate();
}

// ---------------------------------------------------------------------------
// OpenGL state save and restore around every operation that draws or reads.

struct GlState {
    GLint draw_fb = 0, read_fb = 0, program = 0, vao = 0, array_buffer = 0, active = 0, tex[3] = {};
    GLint viewport[4] = {}, scissor[4] = {};
    GLint blend_src_rgb = 0, blend_dst_rgb = 0, blend_src_a = 0, blend_dst_a = 0, eq_rgb = 0, eq_a = 0;
    GLfloat blend_colour[4] = {}, clear_colour[4] = {};
    GLboolean colour_mask[4] = {}, depth_mask = 0;
    GLint stencil_clear = 0;
    GLint st_func[2] = {}, st_ref[2] = {}, st_vmask[2] = {}, st_wmask[2] = {}, st_fail[2] = {}, st_zfail[2] = {},
          st_zpass[2] = {};
    bool blend = false, stencil = false;
    GLboolean depth = 0, scissor_on = 0, cull = 0, srgb = 0, discard = 0;
    GLint pack_buffer = 0, unpack_buffer = 0, pack_row = 0, pack_align = 0, renderbuffer = 0;
};

void pgpu_state_save(GlState* s) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &s->draw_fb);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s->read_fb);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s->program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &s->vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s->array_buffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s->active);
    for (int i = 0; i < 3; ++i) {
        present_gl.glActiveTexture(GL_TEXTURE0 + i);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s->tex[i]);
    }
    present_gl.glActiveTexture(static_cast<GLenum>(s->active));
    glGetIntegerv(GL_VIEWPORT, s->viewport);
    glGetIntegerv(GL_SCISSOR_BOX, s->scissor);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s->blend_src_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &s->blend_dst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s->blend_src_a);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s->blend_dst_a);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &s->eq_rgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &s->eq_a);
    glGetFloatv(GL_BLEND_COLOR, s->blend_colour);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s->clear_colour);
    glGetBooleanv(GL_COLOR_WRITEMASK, s->colour_mask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s->depth_mask);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &s->stencil_clear);
    const GLenum func[2] = {GL_STENCIL_FUNC, GL_STENCIL_BACK_FUNC}, ref[2] = {GL_STENCIL_REF, GL_STENCIL_BACK_REF},
                 vm[2] = {GL_STENCIL_VALUE_MASK, GL_STENCIL_BACK_VALUE_MASK},
                 wm[2] = {GL_STENCIL_WRITEMASK, GL_STENCIL_BACK_WRITEMASK},
                 fail[2] = {GL_STENCIL_FAIL, GL_STENCIL_BACK_FAIL},
                 zfail[2] = {GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_FAIL},
                 zpass[2] = {GL_STENCIL_PASS_DEPTH_PASS, GL_STENCIL_BACK_PASS_DEPTH_PASS};
    for (int f = 0; f < 2; ++f) {
        glGetIntegerv(func[f], &s->st_func[f]);
        glGetIntegerv(ref[f], &s->st_ref[f]);
        glGetIntegerv(vm[f], &s->st_vmask[f]);
        glGetIntegerv(wm[f], &s->st_wmask[f]);
        glGetIntegerv(fail[f], &s->st_fail[f]);
        glGetIntegerv(zfail[f], &s->st_zfail[f]);
        glGetIntegerv(zpass[f], &s->st_zpass[f]);
    }
    pgpu_core_caps(&s->blend, &s->stencil);
    s->depth = glIsEnabled(GL_DEPTH_TEST);
    s->scissor_on = glIsEnabled(GL_SCISSOR_TEST);
    s->cull = glIsEnabled(GL_CULL_FACE);
    s->srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    s->discard = glIsEnabled(GL_RASTERIZER_DISCARD);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &s->pack_buffer);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &s->unpack_buffer);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &s->pack_row);
    glGetIntegerv(GL_PACK_ALIGNMENT, &s->pack_align);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &s->renderbuffer);
}

void enable(GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); }

void pgpu_state_restore(const GlState& s) {
    present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(s.draw_fb));
    present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(s.read_fb));
    present_gl.glUseProgram(static_cast<GLuint>(s.program));
    present_gl.glBindVertexArray(static_cast<GLuint>(s.vao));
    present_gl.glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(s.array_buffer));
    for (int i = 0; i < 3; ++i) {
        present_gl.glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(s.tex[i]));
    }
    present_gl.glActiveTexture(static_cast<GLenum>(s.active));
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    glScissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
    present_gl.glBlendFuncSeparate(static_cast<GLenum>(s.blend_src_rgb), static_cast<GLenum>(s.blend_dst_rgb),
                          static_cast<GLenum>(s.blend_src_a), static_cast<GLenum>(s.blend_dst_a));
    present_gl.glBlendEquationSeparate(static_cast<GLenum>(s.eq_rgb), static_cast<GLenum>(s.eq_a));
    present_gl.glBlendColor(s.blend_colour[0], s.blend_colour[1], s.blend_colour[2], s.blend_colour[3]);
    glClearColor(s.clear_colour[0], s.clear_colour[1], s.clear_colour[2], s.clear_colour[3]);
    glColorMask(s.colour_mask[0], s.colour_mask[1], s.colour_mask[2], s.colour_mask[3]);
    glDepthMask(s.depth_mask);
    glClearStencil(s.stencil_clear);
    if (stencil_separate()) {
        const GLenum face[2] = {GL_FRONT, GL_BACK};
        for (int f = 0; f < 2; ++f) {
            p_stencil_func(face[f], static_cast<GLenum>(s.st_func[f]), s.st_ref[f],
                           static_cast<GLuint>(s.st_vmask[f]));
            p_stencil_mask(face[f], static_cast<GLuint>(s.st_wmask[f]));
            p_stencil_op(face[f], static_cast<GLenum>(s.st_fail[f]), static_cast<GLenum>(s.st_zfail[f]),
                         static_cast<GLenum>(s.st_zpass[f]));
        }
    }
    pgpu_core_set_caps(s.blend, s.stencil);
    enable(GL_DEPTH_TEST, s.depth);
    enable(GL_SCISSOR_TEST, s.scissor_on);
    enable(GL_CULL_FACE, s.cull);
    enable(GL_FRAMEBUFFER_SRGB, s.srgb);
    enable(GL_RASTERIZER_DISCARD, s.discard);
    present_gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(s.pack_buffer));
    present_gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(s.unpack_buffer));
    glPixelStorei(GL_PACK_ROW_LENGTH, s.pack_row);
    glPixelStorei(GL_PACK_ALIGNMENT, s.pack_align);
    present_gl.glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(s.renderbuffer));
}

// ---------------------------------------------------------------------------
// Snapshots.

Snapshot* find_live(uint64_t id) {
    if (id == 0) return nullptr;
    for (Snapshot& s : s_pgpu_versions) {
        if (s.id == id && s.refs != 0) return &s;
    }
    for (Snapshot& s : s_pgpu_history) {
        if (s.id == id && s.refs != 0) return &s;
    }
    return nullptr;
}

template <size_t N>
uint64_t snapshot_into(Snapshot (&table)[N]) {
    if (!pgpu_available()) return 0;
    pgpu_core_flush();
    const uint64_t epoch = pgpu_core_raw_epoch();
    for (Snapshot& s : table) {
        if (s.id == 0 || s.epoch != epoch) continue;
        if (s.refs == -1) return 0;
        ++s.refs;  // shared (a released record comes back to life)
        return s.id;
    }
    Snapshot* free_one = nullptr;
    for (Snapshot& s : table) {
        if (s.refs == 0) {
            free_one = &s;
            break;
        }
    }
    if (!free_one) return 0;
    GlState st;
    pgpu_state_save(&st);
    present_gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    present_gl.glActiveTexture(GL_TEXTURE0);
    if (!free_one->tex) {
        glGenTextures(1, &free_one->tex);
        glBindTexture(GL_TEXTURE_2D, free_one->tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R16UI, 1024, 512, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT, nullptr);
    }
    if (!free_one->fbo) {
        present_gl.glGenFramebuffers(1, &free_one->fbo);
        present_gl.glBindFramebuffer(GL_FRAMEBUFFER, free_one->fbo);
        present_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, free_one->tex, 0);
        if (present_gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            present_gl.glDeleteFramebuffers(1, &free_one->fbo);
            free_one->fbo = 0;
            pgpu_state_restore(st);
            return 0;
        }
    }
    glDisable(GL_SCISSOR_TEST);
    present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, pgpu_core().raw_fbo);
    present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, free_one->fbo);
    present_gl.glBlitFramebuffer(0, 0, 1024, 512, 0, 0, 1024, 512, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    free_one->refs = 1;
    free_one->id = s_pgpu_next_id++;
    free_one->epoch = epoch;
    pgpu_state_restore(st);
    return free_one->id;
}

void run_async(PsxPresentationSnapshotDone fn, void* user, uint64_t old_id, bool pool) {
    if (old_id) psx_presentation_gpu_release(old_id);
    const uint64_t id = pool ? snapshot_into(s_pgpu_history) : snapshot_into(s_pgpu_versions);
    fn(user, id);
}

struct AsyncRecord {
    PsxPresentationSnapshotDone fn;
    void* user;
    uint64_t old_id;
    uint64_t pool;
};
static_assert(sizeof(AsyncRecord) == 32, "kind-43 records are 32 bytes");

int queue_async(PsxPresentationSnapshotDone fn, void* user, uint64_t old_id, bool pool) {
    if (!fn) return 0;
    if (pgpu_core_foreign()) {
        if (gpu_display_is_depth24()) {
            present_take("depth24");
        } else {
            pgpu_core_ws_env();
            std::atomic<int>& pending = pool ? s_pgpu_pending_history : s_pgpu_pending_captures;
            if (pending.load() > 3) return 0;
            void* p = rt_cmd_begin(43, 0, sizeof(AsyncRecord));
            if (!p) return 0;
            const AsyncRecord r{fn, user, old_id, pool ? 1u : 0u};
            std::memcpy(p, &r, sizeof r);
            pending.fetch_add(1);
            rt_cmd_commit();
            rt_kick();
            return 1;
        }
    }
    if (!pgpu_available()) return 0;
    run_async(fn, user, old_id, pool);
    return 1;
}

// ---------------------------------------------------------------------------
// Output image.

bool output_alloc(int n) {
    const int max = pgpu_core().max_dim;
    if (n <= 0 || !(max < 1 || ((max >> 10) >= n && (max >> 9) >= n))) return false;
    GLuint tex = 0, rb = 0, fbo = 0;
    glGenTextures(1, &tex);
    present_gl.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1024 * n, 512 * n, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    present_gl.glGenRenderbuffers(1, &rb);
    present_gl.glBindRenderbuffer(GL_RENDERBUFFER, rb);
    present_gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1024 * n, 512 * n);
    present_gl.glGenFramebuffers(1, &fbo);
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    present_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    present_gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
    if (present_gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        present_gl.glDeleteFramebuffers(1, &fbo);
        present_gl.glDeleteRenderbuffers(1, &rb);
        glDeleteTextures(1, &tex);
        return false;
    }
    if (s_pgpu_output_fence) present_gl.glDeleteSync(s_pgpu_output_fence);
    s_pgpu_output_fence = nullptr;
    ++s_pgpu_output_version;
    s_pgpu_output = false;
    if (s_pgpu_fbo) present_gl.glDeleteFramebuffers(1, &s_pgpu_fbo);
    if (s_pgpu_color) glDeleteTextures(1, &s_pgpu_color);
    if (s_pgpu_stencil) present_gl.glDeleteRenderbuffers(1, &s_pgpu_stencil);
    s_pgpu_fbo = fbo;
    s_pgpu_color = tex;
    s_pgpu_stencil = rb;
    s_pgpu_scale = n;
    return true;
}

// ---------------------------------------------------------------------------
// The re-renderer.

constexpr uint32_t kMaxDraws = 0x40000, kMaxStates = 0x10000;
constexpr int kTexFloats = 27;

bool state_ok(const PsxPresentationDrawState& s) {
    const bool textured = (s.flags & 1) != 0;
    if (s.flags > 31 || s.texture_window > 0xFFFFF || s.semi < -1 || s.semi > 3 || s.filter > 3) return false;
    if (s.clip_x0 < 0 || s.clip_y0 < 0 || s.clip_x1 > 1023 || s.clip_y1 > 511) return false;
    if (s.u_min > 255 || s.v_min > 255 || s.u_max > 255 || s.v_max > 255) return false;
    if (textured) {
        if (((s.texture_page >> 7) & 3) == 3 || s.palette_x > 1023 || s.palette_y > 511) return false;
        if (!find_live(s.texture_version)) return false;
    }
    return true;
}

bool vertex_ok(const PsxPresentationDrawVertex& v) {
    const auto fin = [](double d) { return std::isfinite(d); };
    if (!fin(v.x) || !fin(v.y) || std::fabs(v.x) > 1e7 || std::fabs(v.y) > 1e7) return false;
    if (!fin(v.inverse_w) || v.inverse_w < 0.0 || v.inverse_w > 1e7) return false;
    return fin(v.u) && fin(v.v) && fin(v.r) && fin(v.g) && fin(v.b) && fin(v.a);
}

bool draws_ok(const PsxPresentationDraw* draws, uint32_t draw_count, const PsxPresentationDrawState* states,
              uint32_t state_count) {
    if (state_count > kMaxStates) return false;
    if (draw_count == 0) return true;
    if (!draws || !states || draw_count > kMaxDraws) return false;
    for (uint32_t i = 0; i < draw_count; ++i) {
        const PsxPresentationDraw& d = draws[i];
        if (d.resource >= state_count || !state_ok(states[d.resource])) return false;
        for (const PsxPresentationDrawVertex& v : d.vertices) {
            if (!vertex_ok(v)) return false;
        }
    }
    return true;
}

void attrib(GLuint index, int size, int stride_floats, int offset_floats) {
    present_gl.glEnableVertexAttribArray(index);
    present_gl.glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride_floats * static_cast<int>(sizeof(float)),
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(offset_floats) * sizeof(float)));
}

bool renderer_init() {
    if (s_pgpu_ready) return true;
    if (s_pgpu_init_failed) return false;
    s_pgpu_init_failed = true;
    s_pgpu_geo_prog = pgpu_core_program(false);
    s_pgpu_tex_prog = pgpu_core_program(true);
    if (!s_pgpu_geo_prog || !s_pgpu_tex_prog) return false;
    present_gl.glGenVertexArrays(1, &s_pgpu_geo_vao);
    present_gl.glGenBuffers(1, &s_pgpu_geo_vbo);
    present_gl.glBindVertexArray(s_pgpu_geo_vao);
    present_gl.glBindBuffer(GL_ARRAY_BUFFER, s_pgpu_geo_vbo);
    attrib(0, 2, 6, 0);
    attrib(1, 4, 6, 2);
    present_gl.glGenVertexArrays(1, &s_pgpu_tex_vao);
    present_gl.glGenBuffers(1, &s_pgpu_tex_vbo);
    present_gl.glBindVertexArray(s_pgpu_tex_vao);
    present_gl.glBindBuffer(GL_ARRAY_BUFFER, s_pgpu_tex_vbo);
    const int sizes[14] = {2, 2, 4, 2, 2, 1, 1, 4, 1, 1, 1, 4, 1, 1};
    int offset = 0;
    for (GLuint a = 0; a < 14; ++a) {
        attrib(a, sizes[a], kTexFloats, offset);
        offset += sizes[a];
    }
    present_gl.glBindVertexArray(0);
    s_pgpu_maskset = present_gl.glGetUniformLocation(s_pgpu_tex_prog, "u_maskset");
    s_pgpu_semimode = present_gl.glGetUniformLocation(s_pgpu_tex_prog, "u_semimode");
    s_pgpu_semipass = present_gl.glGetUniformLocation(s_pgpu_tex_prog, "u_semipass");
    s_pgpu_ready = true;
    s_pgpu_init_failed = false;
    return true;
}

void pgpu_program_state(GLuint prog, bool textured, int scale) {
    const PgpuCore c = pgpu_core();
    present_gl.glUseProgram(prog);
    const auto f = [&](const char* n, float v) { present_gl.glUniform1f(present_gl.glGetUniformLocation(prog, n), v); };
    const auto i = [&](const char* n, int v) { present_gl.glUniform1i(present_gl.glGetUniformLocation(prog, n), v); };
    f("u_shift", 0.5f / static_cast<float>(scale) - 0.015625f);
    f("u_xoff", 0.0f);
    f("u_xhalf", 512.0f);
    f("u_xscale", 1.0f);
    f("u_xcenter", 0.0f);
    f("u_zbias", 0.0f);
    i("u_bcls", 0);
    i("u_badd", 0);
    i("u_dither", c.dither);
    i("u_accurate", c.accurate);
    if (textured) {
        i("u_vram", 0);
        i("u_palette", 1);
        i("u_hd_texture", 2);
        i("u_aniso", 1);
    }
}

void pgpu_texture_vertices(const PsxPresentationDraw& d, const PsxPresentationDrawState& s, float* out) {
    const float semi = ((s.flags & 16) ? 8.0f : 0.0f) + (s.semi < 0 ? 0.0f : static_cast<float>(s.semi + 1));
    for (const PsxPresentationDrawVertex& v : d.vertices) {
        const float row[kTexFloats] = {static_cast<float>(v.x),
                                       static_cast<float>(v.y),
                                       v.u,
                                       v.v,
                                       v.r,
                                       v.g,
                                       v.b,
                                       1.0f,
                                       static_cast<float>((s.texture_page & 15) * 64),
                                       static_cast<float>(((s.texture_page >> 4) & 1) * 256),
                                       static_cast<float>(s.palette_x),
                                       static_cast<float>(s.palette_y),
                                       static_cast<float>((s.texture_page >> 7) & 3),
                                       (s.flags & 2) ? 1.0f : 0.0f,
                                       static_cast<float>(s.u_min),
                                       static_cast<float>(s.v_min),
                                       static_cast<float>(s.u_max),
                                       static_cast<float>(s.v_max),
                                       semi,
                                       (d.flags & 4) ? 0.0f : static_cast<float>(v.inverse_w),
                                       static_cast<float>(s.texture_window),
                                       0.0f,
                                       0.0f,
                                       0.0f,
                                       0.0f,
                                       0.0f,
                                       static_cast<float>(s.filter)};
        std::memcpy(out, row, sizeof row);
        out += kTexFloats;
    }
}

bool same_clip(const PsxPresentationDrawState& a, const PsxPresentationDrawState& b) {
    return a.clip_x0 == b.clip_x0 && a.clip_y0 == b.clip_y0 && a.clip_x1 == b.clip_x1 && a.clip_y1 == b.clip_y1;
}

int pgpu_render(const PsxPresentationDraw* draws, uint32_t draw_count, const PsxPresentationDrawState* states,
                uint32_t state_count) {
    take("presentation_render");
    if (!pgpu_available() || !draws_ok(draws, draw_count, states, state_count)) return 0;
    GlState st;
    pgpu_state_save(&st);
    present_gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    present_gl.glActiveTexture(GL_TEXTURE0);
    if (!renderer_init()) {
        pgpu_state_restore(st);
        return 0;
    }
    const int n = pgpu_core().out_scale;
    if ((s_pgpu_scale != n || !s_pgpu_fbo) && !output_alloc(n)) {
        pgpu_state_restore(st);
        return 0;
    }
    const int s = s_pgpu_scale;
    present_gl.glBindFramebuffer(GL_FRAMEBUFFER, s_pgpu_fbo);
    glViewport(0, 0, s * 1024, s * 512);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_RASTERIZER_DISCARD);
    glDepthMask(GL_FALSE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(255);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    pgpu_program_state(s_pgpu_geo_prog, false, s);
    pgpu_program_state(s_pgpu_tex_prog, true, s);
    bool any_check = false;
    for (uint32_t i = 0; i < draw_count; ++i) any_check = any_check || (states[draws[i].resource].flags & 8);
    std::vector<float> batch;
    for (uint32_t i = 0; i < draw_count;) {
        const PsxPresentationDraw& d = draws[i];
        const PsxPresentationDrawState& ds = states[d.resource];
        if (ds.clip_x1 < ds.clip_x0 || ds.clip_y1 < ds.clip_y0) {
            ++i;
            continue;
        }
        glEnable(GL_SCISSOR_TEST);
        glScissor(ds.clip_x0 * s, ds.clip_y0 * s, (ds.clip_x1 - ds.clip_x0 + 1) * s, (ds.clip_y1 - ds.clip_y0 + 1) * s);
        const int set_mask = (ds.flags & 4) ? 1 : 0, check_mask = (ds.flags & 8) ? 1 : 0;
        if (!(ds.flags & 1)) {
            float v[18];
            const float code = static_cast<float>(set_mask) + ((ds.flags & 16) ? 262144.0f : 0.0f);
            for (int k = 0; k < 3; ++k) {
                const PsxPresentationDrawVertex& dv = d.vertices[k];
                const float row[6] = {static_cast<float>(dv.x), static_cast<float>(dv.y), dv.r, dv.g, dv.b, code};
                std::memcpy(v + k * 6, row, sizeof row);
            }
            present_gl.glUseProgram(s_pgpu_geo_prog);
            present_gl.glBindVertexArray(s_pgpu_geo_vao);
            present_gl.glBindBuffer(GL_ARRAY_BUFFER, s_pgpu_geo_vbo);
            present_gl.glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
            pgpu_core_blend(ds.semi);
            pgpu_core_mask(set_mask, check_mask);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++i;
            continue;
        }
        uint32_t end = i + 1;
        const bool opaque_batch = !any_check && ds.semi == -1;
        if (opaque_batch) {
            while (end < draw_count && end - i < 128) {
                const PsxPresentationDrawState& ns = states[draws[end].resource];
                if (!(ns.flags & 1) || ns.semi != -1 || ns.texture_version != ds.texture_version ||
                    !same_clip(ns, ds) || ((ns.flags & 4) != 0) != (set_mask != 0)) {
                    break;
                }
                ++end;
            }
        }
        batch.resize(static_cast<size_t>(end - i) * 3 * kTexFloats);
        for (uint32_t k = i; k < end; ++k) {
            pgpu_texture_vertices(draws[k], states[draws[k].resource], batch.data() + (k - i) * 3 * kTexFloats);
        }
        present_gl.glUseProgram(s_pgpu_tex_prog);
        present_gl.glUniform1i(s_pgpu_maskset, set_mask);
        present_gl.glUniform1i(s_pgpu_semimode, ds.semi < 0 ? 0 : ds.semi);
        const Snapshot* snap = find_live(ds.texture_version);
        for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1}) {
            present_gl.glActiveTexture(unit);
            glBindTexture(GL_TEXTURE_2D, snap ? snap->tex : 0);
        }
        present_gl.glActiveTexture(GL_TEXTURE0);
        present_gl.glBindVertexArray(s_pgpu_tex_vao);
        present_gl.glBindBuffer(GL_ARRAY_BUFFER, s_pgpu_tex_vbo);
        present_gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.size() * sizeof(float)), batch.data(),
                       GL_STREAM_DRAW);
        const GLsizei verts = static_cast<GLsizei>((end - i) * 3);
        if (opaque_batch) {
            pgpu_core_set_caps(false, false);
            present_gl.glUniform1i(s_pgpu_semipass, 0);
            glDrawArrays(GL_TRIANGLES, 0, verts);
        } else {
            // Texels without the semi-transparency bit first, then those with it.
            pgpu_core_blend(-1);
            pgpu_core_mask(set_mask, check_mask);
            present_gl.glUniform1i(s_pgpu_semipass, 1);
            glDrawArrays(GL_TRIANGLES, 0, verts);
            pgpu_core_blend(ds.semi);
            pgpu_core_mask(1, check_mask);
            present_gl.glUniform1i(s_pgpu_semipass, 2);
            glDrawArrays(GL_TRIANGLES, 0, verts);
        }
        i = end;
    }
    if (s_pgpu_output_fence) present_gl.glDeleteSync(s_pgpu_output_fence);
    s_pgpu_output_fence =
        present_gl.glFenceSync ? present_gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0) : nullptr;
    ++s_pgpu_output_version;
    s_pgpu_output = true;
    pgpu_state_restore(st);
    return 1;
}

// The output's rectangle (full resolution) as RGBA8, rows bottom-up.
bool read_output(int x, int y, int w, int h, uint8_t* dst) {
    present_gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, s_pgpu_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, dst);
    return true;
}

// Written so that a huge width or height cannot wrap the sum into range.
bool rect_in_vram(int x, int y, int w, int h) {
    return x >= 0 && y >= 0 && w > 0 && h > 0 && w <= 1024 - x && h <= 512 - y;
}

PsxPresentationProvider provider_installed() { return s_pgpu_provider; }

}  // namespace

// ---------------------------------------------------------------------------
// What the core and the presenter call.

bool Tamarind::gl::pgpu_provider_frame(int x, int y, int w, int h, bool same, PgpuFrame* out) {
    PsxPresentationProvider fn = provider_installed();
    if (!fn || !pgpu_available()) return false;
    GpuDisplayInfo info{};
    info.display_x = static_cast<uint32_t>(x);
    info.display_y = static_cast<uint32_t>(y);
    info.width = static_cast<uint32_t>(w);
    info.height = static_cast<uint32_t>(h);
    info.frame_height = static_cast<uint32_t>(h);
    if (!fn(s_pgpu_provider_user, x, y, w, h, same ? 1 : 0, &info) || !s_pgpu_output) return false;
    const int rx = static_cast<int>(info.display_x), ry = static_cast<int>(info.display_y);
    if (rx < 0 || ry < 0 || rx > 1024 - w || ry > 512 - h) return false;
    if (static_cast<int>(info.width) != w || static_cast<int>(info.height) != h) return false;
    if (s_pgpu_scale != pgpu_core().out_scale) return false;
    *out = PgpuFrame{s_pgpu_color, s_pgpu_fbo, rx, ry, s_pgpu_scale};
    return true;
}

bool Tamarind::gl::pgpu_display_rate_wanted() { return s_display_prepare != nullptr; }

bool Tamarind::gl::pgpu_arm_display(const uint64_t timing[4], int x, int y, int w, int h, int smooth, int force_4_3,
                                    int W, int H) {
    PsxPresentationSlot slot{};
    if (!psx_presentation_extra_slot(timing[0], timing[1], timing[2], 1, &slot)) return false;
    DisplaySample& d = s_display_sample;
    d.start = timing[0];
    d.end = timing[1];
    d.period = timing[2];
    d.epoch = timing[3];
    d.time = slot.time;
    d.deadline = slot.deadline;
    d.phase = slot.phase;
    d.prepared = 0;
    d.slot = 1;
    d.x = static_cast<uint32_t>(x);
    d.y = static_cast<uint32_t>(y);
    d.w = static_cast<uint32_t>(w);
    d.h = static_cast<uint32_t>(h);
    d.smooth = smooth != 0;
    d.force_4_3 = force_4_3 != 0;
    d.win_w = static_cast<uint32_t>(W);
    d.win_h = static_cast<uint32_t>(H);
    return true;
}

void Tamarind::gl::pgpu_exec_async(const void* payload, uint32_t bytes) {
    AsyncRecord r{};
    if (bytes < sizeof r) return;
    std::memcpy(&r, payload, sizeof r);
    if (r.fn) run_async(r.fn, r.user, r.old_id, r.pool == 1);
    (r.pool == 1 ? s_pgpu_pending_history : s_pgpu_pending_captures).fetch_sub(1);
}

void Tamarind::gl::pgpu_teardown() {
    if (s_pgpu_history_preserve) s_pgpu_history_preserve();
    s_display_sample = DisplaySample{};
    if (pgpu_core().context && load_procs()) {
        if (s_pgpu_output_fence) present_gl.glDeleteSync(s_pgpu_output_fence);
        for (Snapshot* table : {s_pgpu_versions, s_pgpu_history}) {
            const int n = table == s_pgpu_versions ? 16 : 64;
            for (int i = 0; i < n; ++i) {
                if (table[i].tex) glDeleteTextures(1, &table[i].tex);
                if (table[i].fbo) present_gl.glDeleteFramebuffers(1, &table[i].fbo);
            }
        }
        if (s_pgpu_fbo) present_gl.glDeleteFramebuffers(1, &s_pgpu_fbo);
        if (s_pgpu_color) glDeleteTextures(1, &s_pgpu_color);
        if (s_pgpu_stencil) present_gl.glDeleteRenderbuffers(1, &s_pgpu_stencil);
        for (GLuint p : {s_pgpu_geo_prog, s_pgpu_tex_prog}) {
            if (p) present_gl.glDeleteProgram(p);
        }
        for (GLuint b : {s_pgpu_geo_vbo, s_pgpu_tex_vbo}) {
            if (b) present_gl.glDeleteBuffers(1, &b);
        }
        for (GLuint a : {s_pgpu_geo_vao, s_pgpu_tex_vao}) {
            if (a) present_gl.glDeleteVertexArrays(1, &a);
        }
    }
    for (Snapshot& s : s_pgpu_versions) s = Snapshot{};
    for (Snapshot& s : s_pgpu_history) s = Snapshot{};
    pgpu_core_bump_epoch();
    ++s_pgpu_output_version;
    s_pgpu_fbo = s_pgpu_color = s_pgpu_stencil = 0;
    s_pgpu_geo_prog = s_pgpu_geo_vao = s_pgpu_geo_vbo = s_pgpu_tex_prog = s_pgpu_tex_vao = s_pgpu_tex_vbo = 0;
    s_pgpu_scale = 0;
    s_pgpu_ready = s_pgpu_init_failed = s_pgpu_output = false;
    s_pgpu_output_fence = nullptr;
    s_stencil_sep = -1;
    p_stencil_func = nullptr;
    p_stencil_mask = nullptr;
    p_stencil_op = nullptr;
    s_wait_loaded = 0;
    p_client_wait = nullptr;
    // A new context may come with other entry points (a test's loader).
    s_procs_loaded = false;
    s_procs_ok = false;
}

// ---------------------------------------------------------------------------
// Entry points.

extern "C" {

void psx_presentation_gpu_set_provider(PsxPresentationProvider fn, void* user) {
    take("presentation_provider");
    s_pgpu_provider = fn;
    s_pgpu_provider_user = user;
}

void psx_presentation_gpu_acquire(void) { take("presentation_owner"); }

void psx_presentation_gpu_set_display_rate(PsxPresentationPrepare prepare) {
    take("presentation_display_rate");
    s_display_prepare = prepare;
    s_display_sample.end = 0;
    s_display_sample.prepared = 0;
    s_display_prepare_ns = 0;
}

uint64_t psx_presentation_gpu_output_version(void) {
    take("presentation_output_version");
    return s_pgpu_output ? s_pgpu_output_version : 0;
}

int psx_presentation_gpu_output_ready(uint64_t version) {
    take("presentation_output_ready");
    if (!s_pgpu_output || version != s_pgpu_output_version || !s_pgpu_output_fence) return 0;
    if (!s_wait_loaded) {
        s_wait_loaded = 1;
        p_client_wait = reinterpret_cast<PFNGLCLIENTWAITSYNCPROC>(pgpu_core_proc("glClientWaitSync"));
    }
    if (!p_client_wait) return 0;
    const GLenum r = p_client_wait(s_pgpu_output_fence, 0, 0);
    return r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED ? 1 : 0;
}

uint64_t psx_presentation_gpu_snapshot(void) {
    take("presentation_snapshot");
    return snapshot_into(s_pgpu_versions);
}

uint64_t pgpu_snapshot_pool(void) { return snapshot_into(s_pgpu_history); }

int psx_presentation_gpu_snapshot_async(PsxPresentationSnapshotDone fn, void* user) {
    return queue_async(fn, user, 0, false);
}

int psx_presentation_gpu_history_replace_async(uint64_t old_id, PsxPresentationSnapshotDone fn, void* user) {
    return queue_async(fn, user, old_id, true);
}

int psx_presentation_gpu_retain(uint64_t id) {
    take("presentation_retain");
    Snapshot* s = find_live(id);
    if (!s || s->refs == -1) return 0;
    ++s->refs;
    return 1;
}

void psx_presentation_gpu_release(uint64_t id) {
    take("presentation_release");
    if (Snapshot* s = find_live(id)) --s->refs;
}

void psx_presentation_gpu_history_set_shutdown(void (*fn)(void)) { s_pgpu_history_preserve = fn; }

int psx_presentation_gpu_snapshot_read_vram(uint64_t id, uint16_t* dst) {
    take("history_export");
    const Snapshot* s = find_live(id);
    if (!s || !dst || !pgpu_core().context || !load_procs()) return 0;
    GlState st;
    pgpu_state_save(&st);
    present_gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, s->fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, 1024, 512, GL_RED_INTEGER, GL_UNSIGNED_SHORT, dst);
    pgpu_state_restore(st);
    return 1;
}

int psx_presentation_gpu_render(const PsxPresentationDraw* draws, uint32_t draw_count,
                                const PsxPresentationDrawState* states, uint32_t state_count) {
    return pgpu_render(draws, draw_count, states, state_count);
}

int psx_presentation_gpu_read_rgba(uint8_t* dst, size_t dst_bytes, int x, int y, int w, int h) {
    take("presentation_read");
    if (!pgpu_available() || !s_pgpu_output || !dst || !rect_in_vram(x, y, w, h)) return 0;
    if (dst_bytes / 4 < static_cast<size_t>(w) * static_cast<size_t>(h)) return 0;
    GlState st;
    pgpu_state_save(&st);
    const int s = s_pgpu_scale;
    bool ok = true;
    if (s == 1) {
        read_output(x, y, w, h, dst);
    } else {
        GLuint tex = 0, fbo = 0;
        glGenTextures(1, &tex);
        present_gl.glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        present_gl.glGenFramebuffers(1, &fbo);
        present_gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        present_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        ok = present_gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (ok) {
            glDisable(GL_SCISSOR_TEST);
            present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, s_pgpu_fbo);
            present_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
            present_gl.glBlitFramebuffer(x * s, y * s, (x + w) * s, (y + h) * s, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                                         GL_NEAREST);
            present_gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            present_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, dst);
        }
        present_gl.glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
    }
    pgpu_state_restore(st);
    return ok ? 1 : 0;
}

int psx_presentation_gpu_write_png(const char* name, int x, int y, int w, int h) {
    take("presentation_write_png");
    const int s = s_pgpu_scale;
    if (!pgpu_available() || !s_pgpu_output || !name || !rect_in_vram(x, y, w, h) || s <= 0) return 0;
    const GlPresentHooks* hooks = present_hooks();
    if (!hooks || !hooks->diag_write_png) return 0;
    const int fw = w * s, fh = h * s;
    std::vector<uint8_t> rgba, rgb;
    try {
        rgba.resize(static_cast<size_t>(fw) * fh * 4);
        rgb.resize(static_cast<size_t>(fw) * fh * 3);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    GlState st;
    pgpu_state_save(&st);
    read_output(x * s, y * s, fw, fh, rgba.data());
    pgpu_state_restore(st);
    // Output rows are VRAM rows: row y first, as the file wants them.
    for (size_t i = 0, n = static_cast<size_t>(fw) * fh; i < n; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    return hooks->diag_write_png(name, rgb.data(), fw, fh) ? 1 : 0;
}

int psx_presentation_gpu_test_versions(void) { return 0; }

uint64_t psx_presentation_display_rate_submitted(void) { return s_display_rate_submitted.load(); }

int psx_presentation_extra_slot(uint64_t start, uint64_t end, uint64_t period, uint32_t slot,
                                PsxPresentationSlot* out) {
    if (!out || start >= end || period == 0 || slot == 0) return 0;
    const uint64_t span = end - start;
    if (span / period < slot) return 0;
    const uint64_t offset = period * slot;
    if (period / 2 >= span - offset) return 0;
    out->time = start + offset;
    out->deadline = out->time + period / 4;
    out->phase = 0.5 + 0.5 * static_cast<double>(offset) / static_cast<double>(span);
    return 1;
}

uint64_t presentation_display_tick(void*, uint64_t now) {
    DisplaySample& d = s_display_sample;
    const auto drop = []() -> uint64_t {
        s_display_sample.end = 0;
        s_display_sample.prepared = 0;
        return 0;
    };
    if (d.end == 0) return 0;
    const auto stale = [&] {
        return !present_thread_on() || present_ui_captures() || d.epoch != present_display_rate_epoch();
    };
    if (stale() || now >= d.deadline) return drop();
    if (rt_has_pending_records()) return now + 250000;
    if (d.prepared == 0) {
        const uint64_t floor_ns = std::max<uint64_t>(s_display_prepare_ns, 2000000);
        if (now >= d.time || d.time - now < floor_ns || !s_display_prepare) {
            s_display_prepare_ns = s_display_prepare_ns * 7 / 8;
            return drop();
        }
        const uint64_t t0 = rt_now_ns();
        const uint64_t version = s_display_prepare(s_pgpu_provider_user, d.phase, 0, 0);
        if (version) glFlush();
        const uint64_t e = rt_now_ns() - t0;
        s_display_prepare_ns = std::max(e, (7 * floor_ns + e) / 8);
        if (!version) return drop();
        d.prepared = version;
        return d.time;
    }
    if (now < d.time) return d.time;
    if (!pt_optional_room() || !psx_presentation_gpu_output_ready(d.prepared)) return now + 250000;
    int W = 0, H = 0;
    SDL_GetWindowSizeInPixels(static_cast<SDL_Window*>(present_core().window), &W, &H);
    if (W <= 0 || H <= 0 || static_cast<uint32_t>(W) != d.win_w || static_cast<uint32_t>(H) != d.win_h ||
        s_pgpu_scale != pgpu_core().out_scale) {
        return drop();
    }
    int num = 4, den = 3;
    if (!d.force_4_3) present_display_aspect(&num, &den);
    int bw = W, bh = W * den / num;
    if (H < bh) {
        bh = H;
        bw = H * num / den;
    }
    const int box[4] = {(W - bw) / 2, (H - bh) / 2, bw, bh};
    present_display_draw(s_pgpu_color, static_cast<int>(d.x), static_cast<int>(d.y), static_cast<int>(d.w),
                         static_cast<int>(d.h), d.smooth, box, s_pgpu_scale, W, H);
    if (rt_now_ns() >= d.deadline || rt_has_pending_records() || stale()) return drop();
    present_display_swap();
    s_display_rate_submitted.fetch_add(1);
    d.prepared = 0;
    ++d.slot;
    PsxPresentationSlot next{};
    if (!psx_presentation_extra_slot(d.start, d.end, d.period, d.slot, &next)) return drop();
    d.time = next.time;
    d.deadline = next.deadline;
    d.phase = next.phase;
    return rt_now_ns();
}

}  // extern "C"

// The OpenGL 3.3 renderer: every GPU drawing and VRAM operation on a
// high-resolution copy of VRAM at an internal scale of 1x to 32x.
//
// Three images of VRAM are kept: the CPU copy (s_vram, the GPU core's), a
// native-size texture of the raw 16-bit words (s_raw_tex, which textured
// primitives sample) and the high-resolution colour surface (s_hr_tex, whose
// stencil bit 0 mirrors the mask bit). CPU writes are queued and uploaded
// before the next GPU use; GPU drawing is packed into raw words before it is
// sampled and read back only when the console reads VRAM.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/switches.h"
#include "runtime/gpu/gl_present_core.h"
#include "runtime/gpu/gl_present_records.h"
#include "runtime/gpu/gl_render_pass.h"
#include "runtime/gpu/gl_stereo_internal.h"
#include "runtime/gpu/gl_present_rules.h"
#include "runtime/gpu/gl_presentation.h"
#include "runtime/gpu/gl_renderer.h"
#include "runtime/gpu/gl_renderer_internal.h"
#include "runtime/gpu/gl_renderer_session.h"
#include "runtime/gpu/gl_renderer_switches.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_ws_sites.h"
#include "runtime/gpu/openxr_bridge.h"
#include "runtime/gpu/openxr_copies.h"
#include "runtime/gpu/openxr_stats.h"
#include "runtime/gpu/presentation_gpu.h"
#include "runtime/gpu/render_pass.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/render_thread.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/gpu/texture_banks.h"

using namespace Tamarind::gl;

// ---------------------------------------------------------------------------
// Entry points beyond OpenGL 1.1.

#define GL_REQUIRED_PROCS(X)                                                  \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                  \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                  \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                    \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                          \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                  \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                  \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                    \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                  \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                        \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                      \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                      \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                        \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                        \
    X(PFNGLUNIFORM2IPROC, glUniform2i)                                        \
    X(PFNGLUNIFORM4IPROC, glUniform4i)                                        \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                        \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                        \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                        \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                      \
    X(PFNGLBLENDCOLORPROC, glBlendColor)                                      \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                        \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)                \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                            \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                            \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                      \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                              \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                      \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                      \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                      \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                    \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)            \
    X(PFNGLBINDFRAGDATALOCATIONINDEXEDPROC, glBindFragDataLocationIndexed)    \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                            \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                            \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                      \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                  \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)              \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                            \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                          \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                    \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                          \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                    \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)

#define GL_OPTIONAL_PROCS(X)                                                  \
    X(PFNGLGENQUERIESPROC, glGenQueries)                                      \
    X(PFNGLDELETEQUERIESPROC, glDeleteQueries)                                \
    X(PFNGLBEGINQUERYPROC, glBeginQuery)                                      \
    X(PFNGLENDQUERYPROC, glEndQuery)                                          \
    X(PFNGLGETQUERYOBJECTUI64VPROC, glGetQueryObjectui64v)                    \
    X(PFNGLQUERYCOUNTERPROC, glQueryCounter)                                  \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                \
    X(PFNGLFENCESYNCPROC, glFenceSync)                                        \
    X(PFNGLWAITSYNCPROC, glWaitSync)                                          \
    X(PFNGLDELETESYNCPROC, glDeleteSync)

#define GL_DECLARE_PROC(type, name) static type p_##name = nullptr;
GL_REQUIRED_PROCS(GL_DECLARE_PROC)
GL_OPTIONAL_PROCS(GL_DECLARE_PROC)
#undef GL_DECLARE_PROC
static PFNGLBINDFRAMEBUFFERPROC p_glBindFramebuffer_raw = nullptr;
static PFNGLUSEPROGRAMPROC p_glUseProgram_raw = nullptr;
static PFNGLUNIFORM1IPROC p_glUniform1i_raw = nullptr;
static PFNGLUNIFORM1FPROC p_glUniform1f_raw = nullptr;

// ---------------------------------------------------------------------------
// What the drawing costs OpenGL (gl_renderer_work_counts). Every call of
// this file below goes through these counters (program binds and the
// uniforms of one value through the textured variants' wrappers): a macro
// does not expand inside its own expansion, so each one calls the GL
// function of its name.

static GlWorkCounts s_work;

static void work_texels(uint64_t* calls, uint64_t* texels, long w, long h) {
    ++*calls;
    if (w > 0 && h > 0) *texels += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
}

#define GL_WORK_STATE(name) (++s_work.state_changes, name)
#define glDrawArrays(...) (++s_work.draws, glDrawArrays(__VA_ARGS__))
#define glClear(...) (++s_work.clears, glClear(__VA_ARGS__))
#define glFinish() (++s_work.finishes, glFinish())
#define p_glBlitFramebuffer(...) (++s_work.copies, p_glBlitFramebuffer(__VA_ARGS__))
#define glTexSubImage2D(t, l, x, y, w, h, ...) \
    (work_texels(&s_work.uploads, &s_work.upload_texels, (w), (h)), glTexSubImage2D(t, l, x, y, w, h, __VA_ARGS__))
#define glTexImage2D(t, l, i, w, h, b, f, ty, data)                                                  \
    ((data) ? work_texels(&s_work.uploads, &s_work.upload_texels, (w), (h)) : void(), \
     glTexImage2D(t, l, i, w, h, b, f, ty, data))
#define glReadPixels(x, y, w, h, ...) \
    (work_texels(&s_work.readbacks, &s_work.readback_pixels, (w), (h)), glReadPixels(x, y, w, h, __VA_ARGS__))
#define p_glBufferData(target, size, ...)                                                        \
    (++s_work.buffer_uploads, s_work.buffer_bytes += static_cast<uint64_t>(size), \
     p_glBufferData(target, size, __VA_ARGS__))
#define p_glBindFramebuffer(...) GL_WORK_STATE(p_glBindFramebuffer)(__VA_ARGS__)
#define p_glBindVertexArray(...) GL_WORK_STATE(p_glBindVertexArray)(__VA_ARGS__)
#define p_glBindBuffer(...) GL_WORK_STATE(p_glBindBuffer)(__VA_ARGS__)
#define p_glActiveTexture(...) GL_WORK_STATE(p_glActiveTexture)(__VA_ARGS__)
#define p_glBlendFuncSeparate(...) GL_WORK_STATE(p_glBlendFuncSeparate)(__VA_ARGS__)
#define p_glBlendEquationSeparate(...) GL_WORK_STATE(p_glBlendEquationSeparate)(__VA_ARGS__)
#define p_glBlendColor(...) GL_WORK_STATE(p_glBlendColor)(__VA_ARGS__)
#define p_glUniform2i(...) GL_WORK_STATE(p_glUniform2i)(__VA_ARGS__)
#define p_glUniform2f(...) GL_WORK_STATE(p_glUniform2f)(__VA_ARGS__)
#define p_glUniform3f(...) GL_WORK_STATE(p_glUniform3f)(__VA_ARGS__)
#define p_glUniform4f(...) GL_WORK_STATE(p_glUniform4f)(__VA_ARGS__)
#define glBindTexture(...) GL_WORK_STATE(glBindTexture)(__VA_ARGS__)
#define glEnable(...) GL_WORK_STATE(glEnable)(__VA_ARGS__)
#define glDisable(...) GL_WORK_STATE(glDisable)(__VA_ARGS__)
#define glStencilFunc(...) GL_WORK_STATE(glStencilFunc)(__VA_ARGS__)
#define glStencilOp(...) GL_WORK_STATE(glStencilOp)(__VA_ARGS__)
#define glStencilMask(...) GL_WORK_STATE(glStencilMask)(__VA_ARGS__)
#define glColorMask(...) GL_WORK_STATE(glColorMask)(__VA_ARGS__)
#define glDepthFunc(...) GL_WORK_STATE(glDepthFunc)(__VA_ARGS__)
#define glDepthMask(...) GL_WORK_STATE(glDepthMask)(__VA_ARGS__)
#define glScissor(...) GL_WORK_STATE(glScissor)(__VA_ARGS__)
#define glViewport(...) GL_WORK_STATE(glViewport)(__VA_ARGS__)
#define glLineWidth(...) GL_WORK_STATE(glLineWidth)(__VA_ARGS__)
#define glPixelStorei(...) GL_WORK_STATE(glPixelStorei)(__VA_ARGS__)

// ---------------------------------------------------------------------------
// Module state.

static SDL_Window* s_win = nullptr;
static SDL_GLContext s_ctx = nullptr;
static int s_vendor_nvidia = 0;
static int s_raster_ok = 0;
static int s_swap_interval = 1;
static GlProcLoader s_proc_loader = nullptr;
static int (*s_netplay_query)(void) = nullptr;
static int (*s_mod_netplay_banks_query)(void) = nullptr;

static int s_glcap_on = -1;
static uint8_t s_glcap_stencil = 0xFF;
static uint8_t s_glcap_blend = 0xFF;

static int s_req_scale = 1;
static int s_hr_scale = 1;
static int s_out_scale = 1;
static int s_hr_alloc = 1;
static int s_gl_max_dim = 0;
static uint64_t s_vram_budget = 0;
static int s_scale_clamp_reason = 0;
static int s_scale_alloc_retries = 0;
static int s_hiw = 0;
// Dynamic resolution: on, its allocated scale (0 none), a scale waiting for
// the next present, and whether its changes are timed.
static int s_dyn_on = 0, s_alloc_scale = 0, s_dyn_pending = 0, s_dyn_timing = -1;

static GLuint s_hr_tex = 0, s_hr_fbo = 0, s_hr_rb = 0;
static GLuint s_scratch_tex = 0, s_scratch_fbo = 0;
static int s_scratch_w = 0, s_scratch_h = 0;
static int s_scratch_refused_logged = 0;
static GLuint s_hiw_scratch_tex = 0, s_hiw_scratch_fbo = 0;
static GLuint s_up_tex = 0, s_raw_tex = 0, s_raw_fbo = 0, s_present_tex = 0;
// Pixel-unpack buffer of the buffered raw upload (PSX_GL_PBO_UPLOAD).
static GLuint s_raw_pbo = 0;
static GLenum s_last_fbo_status = 0;
static uint64_t s_pgpu_raw_epoch = 1;
// Nanoseconds the render thread spent swapping.
static std::atomic<uint64_t> s_rthf_swap_ns{0};
// The render thread's GPU-timed frames (see rthf_open_frame).
static std::atomic<int> s_rthf_want{0};
static std::atomic<int> s_rthf_qok{-1};
static int s_rthf_open = 0, s_rthf_taint = 0, s_rthf_has_q = 0;
static constexpr int kRthfSlots = 8;
static GLuint s_rthf_q[32] = {};
static uint64_t s_rthf_head = 0, s_rthf_tail = 0;
static uint64_t s_rthf_slot_cpu[kRthfSlots] = {};
static uint64_t s_rthf_t0 = 0, s_rthf_idle0 = 0, s_rthf_swap0 = 0;
static std::atomic<uint64_t> s_rthf_cpu_ns{0}, s_rthf_gpu_ns{0}, s_rthf_cost_ns{0}, s_rthf_frames{0},
    s_rthf_gpu_frames{0}, s_rthf_dropped{0};
static uint8_t* s_conv = nullptr;
static uint16_t* s_vram = nullptr;

static int s_cpu_auth_dual = 0;
static int s_hd_native_authority = 0;
static int s_hd_authority_pending = 0;  // asked for while an upload was open
static int s_depth24_skip_up = 0;
static int s_pass_active = 0;
// The rectangle a render transaction draws into while s_pass_active.
static int s_pass_x = 0, s_pass_y = 0, s_pass_w = 0, s_pass_h = 0;

// Programs, vertex arrays and uniform locations.
static GLuint s_present_prog = 0, s_geo_prog = 0, s_tex_prog = 0, s_blit_prog = 0, s_blit_hi_prog = 0,
              s_pack_prog = 0, s_stencil_prog = 0, s_fb_prog = 0;
static GLint s_fb_uRect = -1, s_fb_uSize = -1, s_fb_uSrc = -1, s_fb_uDstScale = -1, s_fb_uSrcDelta = -1,
             s_fb_uMod = -1, s_fb_uRaw = -1, s_fb_uAccurate = -1;
static GLuint s_present_vao = 0, s_geo_vao = 0, s_geo_vbo = 0, s_tex_vao = 0, s_tex_vbo = 0, s_blit_vao = 0,
              s_blit_vbo = 0, s_empty_vao = 0;
static GLint s_geo_uShift = -1, s_geo_uXoff = -1, s_geo_uXhalf = -1, s_geo_uXscale = -1, s_geo_uXcenter = -1,
             s_geo_uZbias = -1, s_geo_uBcls = -1, s_geo_uBadd = -1, s_geo_uDither = -1, s_geo_uAccurate = -1;
static GLint s_uVram = -1, s_uPalette = -1, s_uHdTexture = -1, s_uSemipass = -1, s_uSemimode = -1, s_uMaskset = -1,
             s_uAniso = -1, s_uAccurate = -1, s_tex_uShift = -1, s_tex_uXoff = -1, s_tex_uXhalf = -1,
             s_tex_uXscale = -1, s_tex_uXcenter = -1, s_tex_uZbias = -1, s_tex_uBcls = -1, s_tex_uDither = -1;
static GLint s_uBlitSrc = -1, s_uBlitPass = -1, s_uBlitMaskset = -1, s_uBlitSrcDiv = -1, s_uBlitSrcOff = -1;
static GLint s_uBhSrc = -1, s_uBhPass = -1, s_uBhMaskset = -1, s_uBhSrcDiv = -1, s_uBhSrcOff = -1, s_uBhShift = -1,
             s_uBhXoff = -1, s_uBhXhalf = -1;
static GLint s_uPackHr = -1, s_uPackScale = -1, s_uStencilSrc = -1, s_uStencilOff = -1;
static float s_shift_hr = 0.0f, s_shift_hi = 0.0f;
static int s_sampler_units_each_draw = -1;

// Drawing state.
static int s_semi_en = 0, s_semi_mode = 0, s_mask_set = 0, s_mask_check = 0;
static int s_tw_mask_x = 0, s_tw_mask_y = 0, s_tw_off_x = 0, s_tw_off_y = 0;
static int s_mod_r = 128, s_mod_g = 128, s_mod_b = 128, s_mod_raw = 0;
static int s_tex_filter = 0, s_dither_bit = 0;
static int s_area_x1 = 0, s_area_y1 = 0, s_area_x2 = 1023, s_area_y2 = 511;
static int s_prim_shaded = 0, s_prim_rect = 0;
static int s_dither_mode = 1, s_accurate_blend = 1, s_tex_aniso = 1, s_tex_lod = 0;
static int s_twin_batching = 0;
static int s_stencil_valid = 1;
static int s_bcls_on = 0;

// Precision data of the next triangle.
static int s_pc_valid = 0, s_pq_valid = 0, s_pz_valid = 0, s_projected_uv_valid = 0;
static float s_pc_x[3], s_pc_y[3], s_pq[3], s_pz[3], s_projected_u[3], s_projected_v[3];

// Wide view (the surfaces themselves come with widescreen drawing).
static int g_wide_w = 0, g_wide_off = 0, g_wide_cur_base = 0, s_view_shift = 0;
static int s_wide_base[4] = {-1, -1, -1, -1};
static GLuint s_wide_fbo[4], s_wide_tex[4], s_wide_rb[4];
static int s_wide_as[4];
static StaleRect s_wst[4];  // stencil-stale area of each wide surface
static int s_dyn_wide_y0[4], s_dyn_wide_y1[4];
static GLuint g_wide_cur = 0;
static int s_wide_suppress = 0;
static int s_view_enabled = 0, s_view_pad_left = 0, s_view_pad_right = 0;
static int s_wide_fast = 1, s_ws_ablate = 0, s_wide_refused_logged = 0;
static int s_cw_wide_cfgs = 0, s_cw_wide_sets = 0, s_cw_fbo_creates = 0, s_cw_wide_clears = 0;
// Content work of the frame, taken and zeroed by presentation at every
// present: textured flushes and the time of the outermost ones, and the
// time spent configuring, targeting and clearing wide surfaces.
static int s_cw_batches = 0, s_cw_flush_depth = 0;
static double s_cw_flush_ms = 0.0, s_cw_wide_ms = 0.0;
// Backdrop stretches other than 1 computed in the frame.
static uint32_t s_bdg_applied = 0;
static uint64_t s_wide_triangle_recovery_count = 0;
static int s_bd_gate = 0;

// Precision options and the depth buffer.
static int s_pgxp_depth = 0, s_pgxp_cpersp = 0, s_pgxp_seam = 0, s_pgxp_render_wanted = 0;
static float s_pgxp_depth_threshold = 4096.0f;
static float s_pgxp_depth_near = -1.0f, s_pgxp_depth_tol = -1.0f, s_seam_fine_px = -1.0f;
static int s_depth_need_clear = 1, s_depth_need_reason = 0, s_depth_used = 0;
static float s_depth_last_avg = 0.0f;
static uint64_t s_depth_tris = 0, s_depth_clears = 0, s_seam_tris = 0;
static uint64_t s_depth_clear_reason[5];
static std::FILE* s_tri_log = nullptr;
static int s_tri_log_read = 0;
static char s_tri_log_path[400];

constexpr size_t kVramBytes = 1024 * 512 * 2;

// Dirty bookkeeping and the coherence ring.
static VramRect s_pack_dirty, s_cpu_dirty, s_stencil_stale;
static int s_gpu_dirty = 0;
static uint64_t s_coh_seq = 0;
static uint8_t s_coh_ring[65536][16];
static uint64_t s_present_dirty[32];
static uint64_t s_probe_dirty_marks = 0;
static uint64_t s_scene_prims = 0, s_scene_prims_tex = 0;
static uint32_t s_bdg_prims = 0;

// Upload queue.
static UploadQueue s_up;

// Batches.
constexpr int kFlatCapacity = 10920;
constexpr int kTexCapacity = 8190;
constexpr int kGeoFloats = 6;
constexpr int kTexFloats = 27;
static float s_fb[kFlatCapacity * kGeoFloats];
// Window-mode lines: each line's end points (drawn as a line into the 1x
// VRAM surface) and where its quad (drawn into the windows) starts.
constexpr int kWindowLines = 1365;
static float s_fbl[kWindowLines * 2 * kGeoFloats];
static int s_fbl_at[kWindowLines];
static int s_fbl_n = 0;
static int s_fb_n = 0;
static GLenum s_fb_mode = GL_TRIANGLES;
static int s_fb_semi = -1, s_fb_mask = 0, s_fb_gate = 0, s_fb_depth = 0, s_fb_b3d = 0;
static float s_tb[kTexCapacity * kTexFloats];
static int s_tb_n = 0;
static int s_tb_semi = 4, s_tb_mask = 0, s_tb_filter = 0, s_tb_gate = 0, s_tb_depth = 0, s_tb_b3d = 0;
static int s_tb_twin[4];
static GLuint s_tb_bank_tex = 0, s_tb_hd_tex = 0;
static int s_tb_bank_live_clut = 0;
static GLuint s_selected_bank_tex = 0;
static int s_selected_bank_live_clut = 0;
static GLuint s_bank_tex[65536];
static int s_fail_bank_upload = 0, s_fail_hd_upload = 0;

// Replacement textures made for draws, found again by their two keys.
struct HdCacheEntry {
    uint64_t key_b = 0, key_a = 0, last_use = 0;
    GLuint tex = 0;
    uint64_t bytes = 0;
    uint32_t width = 0, height = 0;
};
constexpr int kHdCacheEntries = 4096;
static HdCacheEntry s_hd_gl_cache[kHdCacheEntries];
static int16_t s_hd_gl_hint[8192];
static uint64_t s_hd_gl_cache_bytes = 0;
static uint64_t s_hd_gl_cache_clock = 0;
static uint64_t s_hd_gl_cache_budget = 0;  // read from its switch at the first insertion
static GlHdImageAcquire s_hd_acquire_hook = nullptr;
static GlHdImageRelease s_hd_release_hook = nullptr;
static uint64_t s_batch_reason[8];
static uint64_t s_batch_total = 0, s_flat_total = 0;
struct BatchSite {
    int site;
    uint64_t count;
};
static BatchSite s_batch_sites[2][128];

// High-resolution windows and the deferred queue that feeds them.
struct HiWindow {
    int x0 = 0, x1 = 0;  // VRAM columns [x0, x1), full height
    GLuint tex = 0, fbo = 0, rb = 0;
};
static HiWindow s_hiw_t[4];
static int s_hiw_n = 0, s_hiw_grows = 0, s_hiw_refused_logged = 0;
static int s_hiw_last_x0 = 0, s_hiw_last_x1 = 0;  // the columns last presented from the tiles
static int s_hiw_scratch_w = 64, s_hiw_scratch_h = 64, s_hiw_scratch_refused_logged = 0;
static int s_fail_hiw_alloc = 0;
struct HqCmd {
    uint8_t kind = 0;  // 1 textured, 2 untextured
    int8_t blend = 0;
    uint8_t maskset = 0, maskcheck = 0;
    GLuint words[3] = {0, 0, 0};  // textured: VRAM, palette and replacement textures
    int area[4] = {0, 0, 0, 0};   // drawing area at enqueue, inclusive
    uint64_t voff = 0;
    int count = 0;
    GLuint wide_fbo = 0;  // 0: no wide pass
    int wide_xoff = 0;
    float xscale = 1.0f, xcenter = 0.0f;
    int wsc[4] = {0, 0, 0, 0};  // wide scissor, native pixels
    uint8_t depth = 0;
};
static HqCmd* s_hq = nullptr;
static int s_hq_n = 0, s_hq_cap = 0;
static float* s_hq_v = nullptr;
static uint64_t s_hq_vn = 0, s_hq_vcap = 0;
static int s_hq_depth_cur = 0;
static int s_wide_queue = 1;      // wide passes wait in the queue outside window mode too
static int s_hq_fail_growth = 0;  // tests: the queue cannot grow
static int s_wide_fail_alloc = 0;  // tests: a scale change cannot make new wide surfaces
static int s_hr_fail_alloc = 0;    // tests: a scale change cannot make a new high-resolution surface
static uint64_t s_hq_cmds = 0, s_hq_flushes = 0, s_hq_wide_binds = 0, s_hq_window_draws = 0;

static void hiw_spans(int (*spans)[2]) {
    for (int i = 0; i < s_hiw_n; ++i) {
        spans[i][0] = s_hiw_t[i].x0;
        spans[i][1] = s_hiw_t[i].x1;
    }
}
static void hiw_flush_queue();
static bool hq_reserve(int count, int fpv);
static HiWindow* hiw_ensure(int x0, int x1);
static void hiw_clear_rect(int x, int y, int w, int h, float r, float g, float b);
static void hiw_upload_rects(const UploadQueue& q);
static void hiw_copy_rect(int sx, int sy, int dx, int dy, int w, int h);
static int hiw_enqueue_batch(int kind, const float* v, int count, int blend, int maskset, const GLuint words[3],
                             int wide, int gate);

// The anisotropy parameter of EXT_texture_filter_anisotropic.
constexpr GLenum kGlTextureMaxAnisotropy = 0x84FE;

// Flush sites (one number per place that flushes a batch).
enum FlushSite {
    kSiteDrawOffset = 1, kSiteDrawArea, kSiteMaskCheck, kSiteUpload, kSiteSampling, kSiteReadBack, kSiteFill,
    kSiteCopy, kSiteTexturedAdd, kSiteTexturedBreak, kSiteTexturedIsolate, kSiteFlatAdd, kSiteFlatFull,
    kSiteImmediateLine, kSiteSyncCpu, kSiteFrameUploads, kSitePeek, kSiteDepthClear, kSiteRenderThread, kSiteOptions,
    kSiteWide, kSiteDepth24, kSiteHdEvict, kSiteDynres, kSitePass, kSitePassJournal, kSitePassEnd
};

// Render transactions (defined at the end of the file).
static int pass_guard_refuse(const char* label, int x, int y, int w, int h);
static int pass_guard_refuse_wrapped(const char* label, int x, int y, int w, int h);
static void pass_backup_invalidate();
static void pass_release_all();

static void log_line(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
}

// ---------------------------------------------------------------------------
// Pure rules shared with the tests.

namespace Tamarind::gl {

StaleRect stale_add(StaleRect r, int x0, int y0, int x1, int y1, int wide_w) {
    const StaleRect add{std::max(x0, 0), std::max(y0, 0), std::min(x1, wide_w), std::min(y1, 512)};
    if (add.empty()) return r;
    if (r.empty()) return add;
    return StaleRect{std::min(r.x0, add.x0), std::min(r.y0, add.y0), std::max(r.x1, add.x1), std::max(r.y1, add.y1)};
}

StaleRect wide_draw_area(const float* v, int count, int stride, int xoff, float xscale, float xcenter, int wide_w) {
    if (count <= 0) return StaleRect{};
    float lo_x = v[0], hi_x = v[0], lo_y = v[1], hi_y = v[1];
    for (int i = 1; i < count; ++i) {
        lo_x = std::min(lo_x, v[i * stride]);
        hi_x = std::max(hi_x, v[i * stride]);
        lo_y = std::min(lo_y, v[i * stride + 1]);
        hi_y = std::max(hi_y, v[i * stride + 1]);
    }
    auto place = [&](float x) {
        if (xscale > 0.0f) return (x - xcenter) * xscale + xcenter;
        const float k = -xscale, half = (static_cast<float>(wide_w) / 2.0f) / k;
        const float l = xcenter - half, r = xcenter + half;
        if (x < l) return l + (x - l) * k;
        if (x > r) return r + (x - r) * k;
        return x;
    };
    if (xscale != 1.0f) {
        lo_x = place(lo_x);
        hi_x = place(hi_x);
    }
    // Two pixels before and three after cover rasterisation at any scale.
    return stale_add(StaleRect{}, static_cast<int>(std::floor(lo_x)) - 2 + xoff, static_cast<int>(std::floor(lo_y)) - 2,
                     static_cast<int>(std::ceil(hi_x)) + 3 + xoff, static_cast<int>(std::ceil(hi_y)) + 3, wide_w);
}

int stale_bands(StaleRect r, int off, int e, StaleRect parts[2], StaleRect* pending) {
    int n = 0;
    const StaleRect left{r.x0, r.y0, std::min(r.x1, off), r.y1}, right{std::max(r.x0, e), r.y0, r.x1, r.y1};
    if (!left.empty()) parts[n++] = left;
    if (!right.empty()) parts[n++] = right;
    *pending = (r.x0 < e && off < r.x1) ? StaleRect{std::max(r.x0, off), r.y0, std::min(r.x1, e), r.y1} : StaleRect{};
    return n;
}

int stencil_tiles(int x, int y, int w, int h, int (*out)[4], int cap) {
    const int tw = std::min(w, 2048), th = std::min(h, 2048);
    int n = 0;
    for (int ty = y; tw > 0 && th > 0 && ty < y + h; ty += th) {
        for (int tx = x; tx < x + w; tx += tw) {
            if (n < cap) {
                out[n][0] = tx;
                out[n][1] = ty;
                out[n][2] = std::min(tw, x + w - tx);
                out[n][3] = std::min(th, y + h - ty);
            }
            ++n;
        }
    }
    return n;
}

unsigned tex_features(const float* v, int count, bool classification, bool dithering) {
    // Rounded as the vertex stage rounds its flat inputs.
    auto whole = [](float f) { return static_cast<int>(std::floor(f + 0.5f)); };
    unsigned features = classification ? kTexBcls : 0u;
    for (int i = 0; i < count; ++i, v += kTexFloats) {
        const int filter = whole(v[26]);
        constexpr unsigned kByFilter[4] = {0u, kTexBilinear, kTexStable, kTexEdge};
        if ((filter & 15) < 4) features |= kByFilter[filter & 15];
        if (filter & 16) features |= kTexLod;
        if (whole(v[25]) != 0) features |= kTexHd;
        if (dithering && (whole(v[18]) & 8)) features |= kTexDither;
    }
    return features;
}

int hd_cache_hint(uint64_t a, uint64_t b) {
    return static_cast<int>((((b * 0x9E3779B97F4A7C15ull) ^ a) * 0xD6E8FEB86659FD93ull) >> 51);
}

uint64_t hd_cache_budget(const char* text) {
    uint64_t mib = 2048;
    if (text) {
        mib = 0;
        // Past the ceiling the digits no longer matter.
        for (const char* c = text; *c >= '0' && *c <= '9' && mib <= 16384; ++c) mib = mib * 10 + (*c - '0');
        mib = std::clamp<uint64_t>(mib, 64, 16384);
    }
    return mib << 20;
}

bool hd_image_cacheable(bool has_pixels, uint32_t width, uint32_t height, uint32_t stride, uint32_t span_u,
                        uint32_t span_v, int max_dim, uint64_t budget) {
    if (!has_pixels || width == 0 || height == 0 || span_u == 0 || span_v == 0) return false;
    // Rows padded or cut short would be read past their end.
    if (static_cast<uint64_t>(stride) != static_cast<uint64_t>(width) * 4) return false;
    if (max_dim > 0 && (width > static_cast<uint32_t>(max_dim) || height > static_cast<uint32_t>(max_dim))) {
        return false;
    }
    return static_cast<uint64_t>(height) * stride <= budget;
}

void rect_add(VramRect* r, int x0, int y0, int x1, int y1) {
    x1 = std::min(x1, 1023);
    x0 = std::max(x0, 0);
    y1 = std::min(y1, 511);
    y0 = std::max(y0, 0);
    if (x1 < x0 || y1 < y0) return;
    if (!r->valid) {
        *r = VramRect{x0, y0, x1, y1, 1};
        return;
    }
    r->x0 = std::min(r->x0, x0);
    r->y0 = std::min(r->y0, y0);
    r->x1 = std::max(r->x1, x1);
    r->y1 = std::max(r->y1, y1);
}

int split_wrapped(int x, int y, int w, int h, VramRect out[4]) {
    if (w <= 0 || h <= 0) return 0;
    x &= 1023;
    y &= 511;
    w = std::min(w, 1024);
    h = std::min(h, 512);
    int cols[2][2] = {{x, std::min(x + w - 1, 1023)}, {0, x + w - 1025}};
    int rows[2][2] = {{y, std::min(y + h - 1, 511)}, {0, y + h - 513}};
    const int ncols = x + w - 1 > 1023 ? 2 : 1;
    const int nrows = y + h - 1 > 511 ? 2 : 1;
    int n = 0;
    for (int r = 0; r < nrows; ++r) {
        for (int c = 0; c < ncols; ++c) out[n++] = VramRect{cols[c][0], rows[r][0], cols[c][1], rows[r][1], 1};
    }
    return n;
}

int upload_queue_add(UploadQueue* q, int x0, int y0, int x1, int y1, int pipeline_ready) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, 1023);
    y1 = std::min(y1, 511);
    if (x1 < x0 || y1 < y0) return 0;
    for (int i = 0; i < q->n; ++i) {
        VramRect& e = q->rects[i];
        if (x0 >= e.x0 && x1 <= e.x1 && y0 >= e.y0 && y1 <= e.y1) return 0;
        if (x0 <= e.x0 && x1 >= e.x1 && y0 <= e.y0 && y1 >= e.y1) {
            e = VramRect{x0, y0, x1, y1, 1};
            return 0;
        }
        const bool same_rows = y0 == e.y0 && y1 == e.y1 && x0 <= e.x1 + 1 && x1 >= e.x0 - 1;
        const bool same_cols = x0 == e.x0 && x1 == e.x1 && y0 <= e.y1 + 1 && y1 >= e.y0 - 1;
        if (same_rows || same_cols) {
            e = VramRect{std::min(e.x0, x0), std::min(e.y0, y0), std::max(e.x1, x1), std::max(e.y1, y1), 1};
            return 0;
        }
    }
    if (q->n == 16) {
        if (pipeline_ready) return 1;
        VramRect box{x0, y0, x1, y1, 1};
        for (int i = 0; i < 16; ++i) rect_add(&box, q->rects[i].x0, q->rects[i].y0, q->rects[i].x1, q->rects[i].y1);
        q->rects[0] = box;
        q->n = 1;
        return 0;
    }
    q->rects[q->n++] = VramRect{x0, y0, x1, y1, 1};
    return 0;
}

uint64_t parse_vram_budget(const char* text) {
    constexpr uint64_t kDefault = 0x80000000ull;
    if (!text || !*text) return kDefault;
    uint64_t v = 0;
    const char* p = text;
    while (*p >= '0' && *p <= '9') {
        if (v <= 16777216ull) v = v * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    if (*p) return kDefault;
    return v * 1048576ull;
}

int parse_window_switch(const char* text) {
    if (!text) return 0;
    if (std::strcmp(text, "1") == 0) return 1;
    if (text[0] == '0') return -1;
    return 0;
}

ScaleChoice choose_scale(int request, int limit, uint64_t budget, int window_switch) {
    ScaleChoice c;
    int reason = 0;
    int n = request;
    if (n > 32) {
        n = 32;
        reason |= 4;
    }
    int scale = 1;
    for (int k = n; k >= 2; --k) {
        const bool fits_limit = limit <= 0 || 1024ll * k <= limit;
        const bool fits_budget = budget == 0 || static_cast<uint64_t>(k) * k * 4194304ull <= budget;
        if (fits_limit && fits_budget) {
            scale = k;
            break;
        }
        if (!fits_limit) reason |= 1;
        if (!fits_budget) reason |= 2;
    }
    c.hr_scale = c.out_scale = scale;
    c.reason = reason;
    int m = 0;
    for (int k = std::min(request, 32); k >= 2; --k) {
        const bool fits_limit = limit <= 0 || (512ll * k <= limit && 320ll * k <= limit);
        const bool fits_budget = budget == 0 || static_cast<uint64_t>(k) * k * 1310720ull <= budget;
        if (fits_limit && fits_budget) {
            m = k;
            break;
        }
    }
    char line[512];
    const unsigned long long mib = static_cast<unsigned long long>(budget >> 20);
    if (window_switch >= 0 && m >= 2 && (window_switch == 1 || m > scale)) {
        std::snprintf(line, sizeof line,
                      "tamarind: GL internal scale %dx: the full-VRAM surface stops at %dx here (GPU max texture %d, "
                      "budget %llu MiB); keeping VRAM at 1x and the displayed area at %dx (high-resolution window)\n",
                      request, scale, limit, mib, m);
        c.message = line;
        c.window_mode = 1;
        c.out_scale = m;
        c.hr_scale = 1;
        c.reason = m < request ? 1 : 0;
    } else if (request > 1 && request != scale) {
        std::snprintf(line, sizeof line,
                      "tamarind: GL internal scale %dx clamped to %dx (%s%s%s; GPU max texture %d, budget %llu MiB)\n",
                      request, scale, (reason & 1) ? "texture limit " : "", (reason & 2) ? "memory budget " : "",
                      (reason & 4) ? "ceiling " : "", limit, mib);
        c.message = line;
    }
    return c;
}

uint64_t hiw_bytes(int x0, int x1, int scale) {
    const uint64_t s = static_cast<uint64_t>(std::max(1, scale));
    return static_cast<uint64_t>(std::max(0, x1 - x0)) * s * s * 4096u;
}

bool hiw_fits(const int (*spans)[2], int n, int x0, int x1, unsigned mask, int scale, int max_dim, uint64_t budget) {
    uint64_t need = hiw_bytes(x0, x1, scale);
    int stay = 0;
    for (int i = 0; i < n; ++i) {
        if (mask & (1u << i)) continue;
        ++stay;
        need += hiw_bytes(spans[i][0], spans[i][1], scale);
    }
    if (stay > 3) return false;
    const int64_t w = static_cast<int64_t>(x1 - x0) * scale, h = static_cast<int64_t>(512) * scale;
    if (max_dim > 0 && std::max(w, h) > max_dim) return false;
    return !(budget != 0 && need > budget);
}

HiwPlan hiw_plan(const int (*spans)[2], int n, int x0, int x1) {
    HiwPlan p;
    for (int i = 0; i < n; ++i) {
        if (spans[i][0] <= x0 && x1 <= spans[i][1]) {
            p.inside = i;
            return p;
        }
    }
    p.a = x0 & ~63;
    p.b = std::min(1024, (x1 + 63) & ~63);
    p.u0 = p.o0 = p.a;
    p.u1 = p.o1 = p.b;
    for (int i = 0; i < n; ++i) {
        p.u0 = std::min(p.u0, spans[i][0]);
        p.u1 = std::max(p.u1, spans[i][1]);
        p.u_mask |= 1u << i;
        if (spans[i][0] < p.b && p.a < spans[i][1]) {
            p.o0 = std::min(p.o0, spans[i][0]);
            p.o1 = std::max(p.o1, spans[i][1]);
            p.o_mask |= 1u << i;
        }
    }
    return p;
}

int seam_expand(float x[3], float y[3], float width, float w[9]) {
    if (!(width > 0.0f)) return 0;
    const float area2 = (y[2] - y[0]) * (x[1] - x[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (std::fabs(area2) < 0.0001f) return 0;
    const float sA = area2 > 0 ? -1.0f : 1.0f, sB = area2 > 0 ? 1.0f : -1.0f;
    float nx[3], ny[3];
    for (int e = 0; e < 3; ++e) {
        const int a = e, b = (e + 1) % 3;
        const float dx = x[b] - x[a], dy = y[b] - y[a];
        const float L = std::sqrt(dx * dx + dy * dy);
        if (L < 0.00001f) return 0;
        nx[e] = dy * sB / L;
        ny[e] = dx * sA / L;
    }
    float px[3], py[3];
    // Corner k lies between edge k-1 (ending in it) and edge k (leaving it).
    for (int k = 0; k < 3; ++k) {
        const int ea = (k + 2) % 3, eb = k;
        float mx = nx[ea] + nx[eb], my = ny[ea] + ny[eb];
        const float c = nx[ea] * nx[eb] + ny[ea] * ny[eb] + 1.0f;
        if (c < 0.25f) {
            const float len = std::sqrt(mx * mx + my * my);
            if (len > 0.000001f) {
                mx = mx / len * 2.0f;
                my = my / len * 2.0f;
            }
        } else {
            mx /= c;
            my /= c;
        }
        px[k] = x[k] + mx * width;
        py[k] = y[k] + my * width;
    }
    for (int k = 0; k < 3; ++k) {
        w[k * 3 + 0] = ((py[k] - y[1]) * (x[2] - x[1]) - (px[k] - x[1]) * (y[2] - y[1])) / area2;
        w[k * 3 + 1] = ((x[0] - x[2]) * (py[k] - y[2]) - (y[0] - y[2]) * (px[k] - x[2])) / area2;
        w[k * 3 + 2] = ((x[1] - x[0]) * (py[k] - y[0]) - (y[1] - y[0]) * (px[k] - x[0])) / area2;
    }
    for (int k = 0; k < 3; ++k) {
        x[k] = px[k];
        y[k] = py[k];
    }
    return 1;
}

void seam_attr(const float w[9], float* a, int stride, int n, const float* q) {
    float in[3][3];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < n; ++i) in[j][i] = a[j * stride + i];
    }
    for (int k = 0; k < 3; ++k) {
        const float* wk = w + k * 3;
        float d = 0.0f;
        if (q) d = wk[0] * q[0] + wk[1] * q[1] + wk[2] * q[2];
        for (int i = 0; i < n; ++i) {
            const float linear = wk[0] * in[0][i] + wk[1] * in[1][i] + wk[2] * in[2][i];
            if (q && d > 1e-12f) {
                a[k * stride + i] = (wk[0] * q[0] * in[0][i] + wk[1] * q[1] * in[1][i] + wk[2] * q[2] * in[2][i]) / d;
            } else {
                a[k * stride + i] = linear;
            }
        }
    }
}

void seam_sz(const float w[9], float sz[3]) {
    const float cap = std::max({sz[0], sz[1], sz[2]}) <= 65535.0f ? 65535.0f : 2147483648.0f;
    const float given[3] = {sz[0], sz[1], sz[2]};
    for (int k = 0; k < 3; ++k) {
        const float* wk = w + k * 3;
        const float s = wk[0] / given[0] + wk[1] / given[1] + wk[2] / given[2];
        const float v = s > 1e-9f ? 1.0f / s : given[k];
        sz[k] = std::clamp(v, 1.0f, cap);
    }
}

int clip_projected(const double in[3][8], double xmin, double xmax, double ymin, double ymax, double out[8][8]) {
    double a[9][8], b[9][8];
    int n = 3;
    for (int k = 0; k < 3; ++k) std::memcpy(a[k], in[k], sizeof a[k]);
    auto plane = [&](int p, const double* v) {
        switch (p) {
            case 0: return v[2] - 1.0;
            case 1: return v[0] - v[2] * (xmin - 1.0);
            case 2: return v[2] * (xmax + 1.0) - v[0];
            case 3: return v[1] - v[2] * (ymin - 1.0);
            default: return v[2] * (ymax + 1.0) - v[1];
        }
    };
    for (int p = 0; p < 5; ++p) {
        int m = 0;
        for (int k = 0; k < n; ++k) {
            const double* cur = a[k];
            const double* nxt = a[(k + 1) % n];
            const double dc = plane(p, cur), dn = plane(p, nxt);
            if (dc >= 0 && m < 9) std::memcpy(b[m++], cur, sizeof b[0]);
            if ((dc >= 0) != (dn >= 0) && m < 9) {
                const double t = dc / (dc - dn);
                for (int c = 0; c < 8; ++c) b[m][c] = cur[c] + (nxt[c] - cur[c]) * t;
                ++m;
            }
        }
        n = std::min(m, 8);
        if (n == 0) return 0;
        std::memcpy(a, b, sizeof(double) * 8 * static_cast<size_t>(n));
    }
    for (int k = 0; k < n; ++k) std::memcpy(out[k], a[k], sizeof out[k]);
    return n;
}

}  // namespace Tamarind::gl

// ---------------------------------------------------------------------------
// GL state helpers.

static void glcap_init() {
    if (s_glcap_on < 0) {
        const char* v = psx_switch(PSX_SW_GL_CAP_CACHE);
        s_glcap_on = (v && v[0] == '0') ? 0 : 1;
    }
}

static void cap_blend(bool on) {
    on ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    s_glcap_blend = on ? 1 : 0;
}

static void cap_stencil(bool on) {
    on ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
    s_glcap_stencil = on ? 1 : 0;
}

namespace Tamarind::gl {
void present_cap_blend(bool on) { cap_blend(on); }
void present_cap_stencil(bool on) { cap_stencil(on); }
}  // namespace Tamarind::gl

static void glcap_disable() {
    glcap_init();
    glDisable(GL_SCISSOR_TEST);
}

static void drain_gl_errors() {
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

static GLuint make_tex(GLint internal, int w, int h, GLenum format, GLenum type) {
    GLuint t = 0;
    glGenTextures(1, &t);
    p_glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, type, nullptr);
    return t;
}

static int make_fbo(GLuint* fbo, GLuint colour, GLuint depth_stencil) {
    p_glGenFramebuffers(1, fbo);
    p_glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
    p_glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    if (depth_stencil) {
        p_glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_stencil);
    }
    s_last_fbo_status = p_glCheckFramebufferStatus(GL_FRAMEBUFFER);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (s_last_fbo_status == GL_FRAMEBUFFER_COMPLETE) return 1;
    log_line("tamarind: GL FBO incomplete (0x%X)\n", static_cast<unsigned>(s_last_fbo_status));
    return 0;
}

static int stage_tex_grow(GLuint tex, int* width, int* height, int want_w, int want_h, const char* what,
                          int* refused_logged) {
    if (*width >= want_w && *height >= want_h) return 1;
    const int nw = std::max(*width, want_w), nh = std::max(*height, want_h);
    bool ok = nw > 0 && nh > 0 && !(s_gl_max_dim > 0 && std::max(nw, nh) > s_gl_max_dim);
    if (ok) {
        drain_gl_errors();
        p_glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        if (glGetError() == GL_NO_ERROR) {
            *width = nw;
            *height = nh;
            return 1;
        }
        if (*width > 0 && *height > 0) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, *width, *height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        drain_gl_errors();
    }
    if (!*refused_logged) {
        *refused_logged = 1;
        log_line("tamarind: GL %s %dx%d refused (GPU limit %d); kept at %dx%d\n", what, nw, nh, s_gl_max_dim, *width,
                 *height);
    }
    return 0;
}

static void hr_begin(int clip_to_area) {
    p_glBindFramebuffer(GL_FRAMEBUFFER, s_hr_fbo);
    glViewport(0, 0, 1024 * s_hr_scale, 512 * s_hr_scale);
    glEnable(GL_SCISSOR_TEST);
    if (clip_to_area) {
        int x1 = s_area_x1, y1 = s_area_y1, x2 = s_area_x2, y2 = s_area_y2;
        if (s_pass_active) {
            // A render transaction draws only into its own rectangle.
            x1 = std::max(x1, s_pass_x);
            y1 = std::max(y1, s_pass_y);
            x2 = std::min(x2, s_pass_x + s_pass_w - 1);
            y2 = std::min(y2, s_pass_y + s_pass_h - 1);
        }
        const int S = s_hr_scale;
        glScissor(x1 * S, y1 * S, S * std::max(0, x2 - x1 + 1), S * std::max(0, y2 - y1 + 1));
    }
}

static void hr_end() {
    cap_blend(false);
    p_glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    cap_stencil(false);
    glDisable(GL_SCISSOR_TEST);
    p_glBindVertexArray(0);
    p_glUseProgram(0);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

static void apply_psx_blend(int mode) {
    cap_blend(true);
    switch (mode & 3) {
        case 0: {
            const float k = s_accurate_blend ? 128.0f / 255.0f : 0.5f;
            p_glBlendColor(k, k, k, k);
            p_glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            p_glBlendFuncSeparate(GL_CONSTANT_ALPHA, GL_CONSTANT_ALPHA, GL_ONE, GL_ZERO);
            break;
        }
        case 1:
            p_glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            p_glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
            break;
        case 2:
            p_glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
            p_glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO);
            break;
        default: {
            const float q = s_accurate_blend ? 64.0f / 255.0f : 0.25f;
            p_glBlendColor(q, q, q, q);
            p_glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            p_glBlendFuncSeparate(GL_CONSTANT_ALPHA, GL_ONE, GL_ONE, GL_ZERO);
            break;
        }
    }
}

static void mask_stencil_ex(int set, int check) {
    cap_stencil(true);
    glStencilMask(1);
    if (check) {
        glStencilFunc(GL_EQUAL, 0, 1);
        glStencilOp(GL_KEEP, GL_KEEP, set ? GL_INVERT : GL_KEEP);
    } else {
        glStencilFunc(GL_ALWAYS, set ? 1 : 0, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
}

// ---------------------------------------------------------------------------
// Dirty rectangles and coherence records.

static uint32_t frame_stamp() { return static_cast<uint32_t>(s_frame_count); }

static void coh_record(int kind, int x0, int y0, int x1, int y1) {
    uint8_t* r = s_coh_ring[s_coh_seq & 0xFFFF];
    const uint32_t frame = frame_stamp();
    std::memcpy(r, &frame, 4);
    r[4] = static_cast<uint8_t>(kind);
    const uint16_t c[4] = {static_cast<uint16_t>(x0), static_cast<uint16_t>(y0), static_cast<uint16_t>(x1),
                           static_cast<uint16_t>(y1)};
    std::memcpy(r + 6, c, 8);
    ++s_coh_seq;
    if (kind != 1 && kind != 2 && kind != 4 && kind != 5) return;
    x1 = std::min(x1, 1023);
    y1 = std::min(y1, 511);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    if (x1 < x0 || y1 < y0) return;
    const int lo = x0 >> 4, hi = x1 >> 4;
    const uint64_t bits = (hi >= 63 ? ~0ull : ((1ull << (hi + 1)) - 1)) & ~((1ull << lo) - 1);
    for (int row = y0 >> 4; row <= (y1 >> 4); ++row) s_present_dirty[row] |= bits;
    ++s_probe_dirty_marks;
}

static bool cpu_is_authority() { return s_cpu_auth_dual || s_hd_native_authority || s_depth24_skip_up; }

static void mark_box_dirty(int x0, int y0, int x1, int y1) {
    ++s_scene_prims;
    ++s_bdg_prims;
    if (s_pc_valid) {
        ++x1;
        ++y1;
    }
    x0 = std::max(x0, s_area_x1);
    y0 = std::max(y0, s_area_y1);
    x1 = std::min(x1, s_area_x2);
    y1 = std::min(y1, s_area_y2);
    const int cx0 = std::max(x0, 0), cy0 = std::max(y0, 0), cx1 = std::min(x1, 1023), cy1 = std::min(y1, 511);
    const bool empty = cx1 < cx0 || cy1 < cy0;
    if (!empty) {
        rect_add(&s_pack_dirty, cx0, cy0, cx1, cy1);
        if (s_out_scale > 1) rect_add(&s_stencil_stale, cx0, cy0, cx1, cy1);
    }
    if (!cpu_is_authority()) {
        if (!empty) rect_add(&s_cpu_dirty, cx0, cy0, cx1, cy1);
        s_gpu_dirty = 1;
    }
    coh_record(5, x0, y0, x1, y1);
}

static void mark_prim_dirty(const int xs[3], const int ys[3]) {
    mark_box_dirty(std::min({xs[0], xs[1], xs[2]}), std::min({ys[0], ys[1], ys[2]}), std::max({xs[0], xs[1], xs[2]}),
                   std::max({ys[0], ys[1], ys[2]}));
}

// ---------------------------------------------------------------------------
// Batches (declared here; drawn further down).

static void flush_flat_batch_impl(int site);
static void flush_tex_batch_impl(int site);

static void flush_both(int site) {
    flush_flat_batch_impl(site);
    if (s_tb_n) flush_tex_batch_impl(site);
}

// A pending flush: the batches, then what the deferred queue holds.
static void flush_pending(int site) {
    flush_both(site);
    hiw_flush_queue();
}

static void batch_site_note(int table, int site) {
    BatchSite* t = s_batch_sites[table];
    for (int i = 0; i < 128; ++i) {
        BatchSite& e = t[(site + i) & 127];
        if (e.site == site) {
            ++e.count;
            return;
        }
        if (e.site == 0) {
            e.site = site;
            e.count = 1;
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Upload queue, pack and read-back.

static void flush_cpu_upload();

static void up_add(int x0, int y0, int x1, int y1) {
    if (upload_queue_add(&s_up, x0, y0, x1, y1, s_raster_ok)) {
        flush_cpu_upload();
        upload_queue_add(&s_up, x0, y0, x1, y1, s_raster_ok);
    }
}

static void up_add_transfer(int x, int y, int w, int h) {
    VramRect parts[4];
    const int n = split_wrapped(x, y, w, h, parts);
    for (int i = 0; i < n; ++i) up_add(parts[i].x0, parts[i].y0, parts[i].x1, parts[i].y1);
}

static void blit_rect_vertices(float x0, float y0, float x1, float y1) {
    const float v[12] = {x0, y0, x1, y0, x0, y1, x1, y0, x0, y1, x1, y1};
    p_glBindVertexArray(s_blit_vao);
    p_glBindBuffer(GL_ARRAY_BUFFER, s_blit_vbo);
    p_glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
}

// An uploaded rectangle's two passes: texels without the mask bit, then
// with it, each writing its bit to stencil bit 0.
static void blit_upload_passes(GLint loc_pass) {
    glStencilFunc(GL_ALWAYS, 0, 1);
    p_glUniform1i(loc_pass, 1);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glStencilFunc(GL_ALWAYS, 1, 1);
    p_glUniform1i(loc_pass, 2);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

// A copied rectangle's two passes under the drawing's mask state.
static void blit_copy_passes(GLint loc_pass) {
    mask_stencil_ex(s_mask_set, s_mask_check);
    p_glUniform1i(loc_pass, 1);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    mask_stencil_ex(1, s_mask_check);
    p_glUniform1i(loc_pass, 2);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

// Upload counters while runtime performance diagnostics are on: calls,
// rectangles, pixels, and ticks converting, uploading and drawing.
static uint64_t s_rt_up_diag[6];

static int s_up_diag_on = -1;  // read once a session

static bool up_diag_on() {
    if (s_up_diag_on < 0) {
        const char* v = psx_switch(PSX_SW_RUNTIME_PERF_DIAG);
        s_up_diag_on = (v && v[0] && v[0] != '0') ? 1 : 0;
    }
    return s_up_diag_on != 0;
}

static void flush_cpu_upload() {
    if (!s_raster_ok || s_up.n == 0) return;
    flush_both(kSiteUpload);
    hiw_flush_queue();
    UploadQueue q = s_up;
    s_up.n = 0;
    const bool diag = up_diag_on();
    uint64_t convert_ticks = 0, upload_ticks = 0;
    p_glActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < q.n; ++i) {
        const uint64_t t0 = diag ? SDL_GetPerformanceCounter() : 0;
        const VramRect& r = q.rects[i];
        coh_record(1, r.x0, r.y0, r.x1, r.y1);
        const int w = r.x1 - r.x0 + 1, h = r.y1 - r.y0 + 1;
        uint8_t* out = s_conv;
        for (int y = r.y0; y <= r.y1; ++y) {
            const uint16_t* row = s_vram + y * 1024 + r.x0;
            for (int x = 0; x < w; ++x) {
                const uint16_t word = row[x];
                *out++ = static_cast<uint8_t>((word & 31) << 3);
                *out++ = static_cast<uint8_t>(((word >> 5) & 31) << 3);
                *out++ = static_cast<uint8_t>(((word >> 10) & 31) << 3);
                *out++ = (word & 0x8000) ? 255 : 0;
            }
        }
        const uint64_t t1 = diag ? SDL_GetPerformanceCounter() : 0;
        if (diag) {
            convert_ticks += t1 - t0;
            s_rt_up_diag[2] += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, s_up_tex);
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x0, r.y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, s_conv);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 1024);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        glBindTexture(GL_TEXTURE_2D, s_raw_tex);
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.x0, r.y0, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT,
                        s_vram + r.y0 * 1024 + r.x0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        ++s_pgpu_raw_epoch;
        if (diag) upload_ticks += SDL_GetPerformanceCounter() - t1;
    }
    const uint64_t t_draw = diag ? SDL_GetPerformanceCounter() : 0;
    const int S = s_hr_scale;
    hr_begin(0);
    cap_blend(false);
    p_glUseProgram(s_blit_prog);
    glBindTexture(GL_TEXTURE_2D, s_up_tex);
    p_glUniform1i(s_uBlitSrc, 0);
    p_glUniform1i(s_uBlitMaskset, 0);
    p_glUniform1i(s_uBlitSrcDiv, S);
    p_glUniform2i(s_uBlitSrcOff, 0, 0);
    cap_stencil(true);
    glStencilMask(1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    for (int i = 0; i < q.n; ++i) {
        const VramRect& r = q.rects[i];
        glScissor(r.x0 * S, r.y0 * S, (r.x1 - r.x0 + 1) * S, (r.y1 - r.y0 + 1) * S);
        blit_rect_vertices(static_cast<float>(r.x0), static_cast<float>(r.y0), static_cast<float>(r.x1 + 1),
                           static_cast<float>(r.y1 + 1));
        blit_upload_passes(s_uBlitPass);
    }
    hr_end();
    hiw_upload_rects(q);
    if (diag) {
        ++s_rt_up_diag[0];
        s_rt_up_diag[1] += static_cast<uint64_t>(q.n);
        s_rt_up_diag[3] += convert_ticks;
        s_rt_up_diag[4] += upload_ticks;
        s_rt_up_diag[5] += SDL_GetPerformanceCounter() - t_draw;
    }
}

// Whether the CPU copy's raw uploads go through the pixel-unpack buffer:
// asked for by PSX_GL_PBO_UPLOAD (read once per context) and the buffer made.
static int s_raw_pbo_wanted = -1;
static bool raw_pbo_ready() {
    if (s_raw_pbo_wanted < 0) {
        const char* v = psx_switch(PSX_SW_GL_PBO_UPLOAD);
        s_raw_pbo_wanted = v && *v && v[0] != '0' ? 1 : 0;
    }
    if (!s_raw_pbo_wanted) return false;
    if (!s_raw_pbo) p_glGenBuffers(1, &s_raw_pbo);
    return s_raw_pbo != 0;
}

static void pack_flush() {
    if (!s_pack_dirty.valid) return;
    // Queued textured draws sample the raw texture this rewrites.
    hiw_flush_queue();
    const VramRect r = s_pack_dirty;
    s_pack_dirty.valid = 0;
    coh_record(6, r.x0, r.y0, r.x1, r.y1);
    const int w = r.x1 - r.x0 + 1, h = r.y1 - r.y0 + 1;
    if (s_hd_native_authority) {
        p_glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, s_raw_tex);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 1024);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        const uint16_t* first = s_vram + r.y0 * 1024 + r.x0;
        if (raw_pbo_ready()) {
            // The span from the rectangle's first pixel to its last.
            const size_t words = static_cast<size_t>(h - 1) * 1024 + static_cast<size_t>(w);
            p_glBindBuffer(GL_PIXEL_UNPACK_BUFFER, s_raw_pbo);
            p_glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(words * 2), first, GL_STREAM_DRAW);
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.x0, r.y0, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, nullptr);
            p_glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.x0, r.y0, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, first);
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    } else {
        p_glBindFramebuffer(GL_FRAMEBUFFER, s_raw_fbo);
        glViewport(0, 0, 1024, 512);
        glEnable(GL_SCISSOR_TEST);
        glScissor(r.x0, r.y0, w, h);
        cap_blend(false);
        cap_stencil(false);
        p_glUseProgram(s_pack_prog);
        p_glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, s_hr_tex);
        p_glUniform1i(s_uPackHr, 0);
        p_glUniform1i(s_uPackScale, s_hr_scale);
        p_glBindVertexArray(s_empty_vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        p_glBindVertexArray(0);
        p_glUseProgram(0);
        p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
    }
    ++s_pgpu_raw_epoch;
}

static void flush_pack_if_sampling(int page_x, int page_y, int depth, int clut_x, int clut_y) {
    const VramRect& d = s_pack_dirty;
    const int w = depth == 0 ? 64 : (depth == 1 ? 128 : 256);
    bool hit = page_x != -1 && d.x0 < page_x + w && page_x <= d.x1 && d.y0 <= page_y + 255 && page_y <= d.y1;
    if (!hit && depth < 2) {
        const int c = depth == 0 ? 16 : 256;
        hit = clut_x + c > d.x0 && clut_x <= d.x1 && d.y0 <= clut_y && clut_y <= d.y1;
    }
    if (!hit) return;
    flush_both(kSiteSampling);
    if (s_raster_ok && s_pack_dirty.valid) pack_flush();
}

static bool on_render_thread() { return rt_on_render_thread() != 0; }

static bool netplay_active() { return s_netplay_query && s_netplay_query(); }

static void ensure_cpu() {
    if (!s_raster_ok || !s_gpu_dirty || on_render_thread()) return;
    if (cpu_is_authority() || netplay_active()) {
        s_gpu_dirty = 0;
        s_cpu_dirty.valid = 0;
        return;
    }
    flush_both(kSiteReadBack);
    flush_cpu_upload();
    pack_flush();
    const VramRect r = s_cpu_dirty.valid ? s_cpu_dirty : VramRect{0, 0, 1023, 511, 1};
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_raw_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 1024);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glReadPixels(r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, GL_RED_INTEGER, GL_UNSIGNED_SHORT,
                 s_vram + r.y0 * 1024 + r.x0);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    s_gpu_dirty = 0;
    s_cpu_dirty.valid = 0;
    coh_record(7, r.x0, r.y0, r.x1, r.y1);
}

// ---------------------------------------------------------------------------
// Renderer authority.

// ---------------------------------------------------------------------------
// 24-bit display upload policy. A 24-bit display (movies) cannot be shown
// from the GPU surfaces, which hold VRAM as colours: presentation shows the
// CPU copy instead, and CPU writes stop reaching the surfaces until the mode
// ends. The band that was shown meanwhile is cleared on the surfaces then,
// so they do not show stale colours there.

struct Depth24Band {
    int x0, y0, x1, y1, active;
};
static Depth24Band s_d24_skip_fb = {0, 0, 0, 0, 0};

static int display_words(uint32_t width) { return std::max(8, static_cast<int>((3u * width + 1u) >> 1)); }

VramRect Tamarind::gl::depth24_band(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const int x0 = static_cast<int>(x & 1023u), y0 = static_cast<int>(y & 511u);
    const int rows = std::max(1, static_cast<int>(std::min(height, 512u)));
    const int x1 = std::min(x0 + display_words(std::min(width, 1024u)) - 1, 1023), y1 = std::min(y0 + rows - 1, 511);
    return VramRect{x0, y0, x1, y1, x0 <= x1 && y0 <= y1};
}

bool Tamarind::gl::movie_frame_transfer(uint32_t x, uint32_t y, uint32_t width, uint32_t height, int tx, int ty, int w,
                                        int h) {
    if (w <= 0 || h <= 0 || (w <= 256 && h <= 256)) return false;
    const int64_t dx = x & 1023u, dy = y & 511u, cw = display_words(std::min(width, 1024u)),
                  dh = std::max(1, static_cast<int>(std::min(height, 512u)));
    const int64_t px = tx & 1023, py = ty & 511;
    if (!(dx < px + w && px < dx + cw && dy < py + h && py < dy + dh)) return false;
    return (dh - 8 <= h && h <= dh + 16 && w >= (3 * cw) >> 2) || static_cast<int64_t>(w) * h >= (cw * dh) >> 1;
}

static void depth24_mark_scanout_band() {
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    const VramRect r = Tamarind::gl::depth24_band(d.display_x, d.display_y, d.width, d.height);
    if (!r.valid) return;
    Depth24Band& b = s_d24_skip_fb;
    if (!b.active) {
        b = {r.x0, r.y0, r.x1, r.y1, 1};
    } else {
        b.x0 = std::min(b.x0, r.x0);
        b.y0 = std::min(b.y0, r.y0);
        b.x1 = std::max(b.x1, r.x1);
        b.y1 = std::max(b.y1, r.y1);
    }
}

static void gl_rth_acquire(const char* reason);
static void lend_present_gl(bool on);

// Every part of the last presented picture is stale.
static void invalidate_presentation() {
    for (uint64_t& row : s_present_dirty) row = ~0ull;
    gl_renderer_invalidate_present();
}

static void depth24_clear_band(const Depth24Band& b) {
    flush_pending(kSiteDepth24);  // queued draws sample the raw words cleared here
    const int S = s_hr_scale, w = b.x1 - b.x0 + 1, h = b.y1 - b.y0 + 1;
    p_glBindFramebuffer(GL_FRAMEBUFFER, s_hr_fbo);
    glViewport(0, 0, 1024 * S, 512 * S);
    cap_blend(false);
    cap_stencil(false);
    glEnable(GL_SCISSOR_TEST);
    glScissor(b.x0 * S, b.y0 * S, w * S, h * S);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    hiw_clear_rect(b.x0, b.y0, w, h, 0.0f, 0.0f, 0.0f);
    glDisable(GL_SCISSOR_TEST);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (s_raw_tex && s_conv) {
        std::memset(s_conv, 0, static_cast<size_t>(w) * static_cast<size_t>(h) * 2);
        p_glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, s_raw_tex);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        glTexSubImage2D(GL_TEXTURE_2D, 0, b.x0, b.y0, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, s_conv);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        ++s_pgpu_raw_epoch;
    }
    rect_add(&s_pack_dirty, b.x0, b.y0, b.x1, b.y1);
    if (!cpu_is_authority()) {
        rect_add(&s_cpu_dirty, b.x0, b.y0, b.x1, b.y1);
        s_gpu_dirty = 1;
    }
    ++s_probe_dirty_marks;
}

static void depth24_upload_policy() {
    const bool render_thread = on_render_thread();
    if (!render_thread && gpu_display_is_depth24()) {
        if (s_depth24_skip_up) return;
        ensure_cpu();
        s_d24_skip_fb.active = 0;
        s_depth24_skip_up = 1;
        // Their words are in the CPU copy already; the surfaces are not to
        // get them while the CPU copy is shown.
        s_up.n = 0;
        return;
    }
    if (!s_depth24_skip_up) return;
    s_depth24_skip_up = 0;
    if (s_raster_ok) {
        if (s_d24_skip_fb.active) {
            depth24_clear_band(s_d24_skip_fb);
            s_d24_skip_fb.active = 0;
        }
        if (s_up.n) flush_cpu_upload();
    }
    gpu_depth24_upload_span_reset();
    gl_rth_acquire("invalidate_present");
    invalidate_presentation();
}

template <typename Sw>
static void faithful_sw(Sw&& sw) {
    const int saved = sw_faithful_authority();
    if (s_hd_native_authority) sw_set_faithful_authority(1);
    sw();
    sw_set_faithful_authority(saved);
}

// Untextured operations: the software rasteriser first when it owns VRAM;
// answers whether OpenGL draws.
template <typename Sw>
static bool authority_untextured(Sw&& sw) {
    int R = s_raster_ok;
    if (R) {
        depth24_upload_policy();
        R = s_raster_ok;
    }
    if (!R || s_depth24_skip_up || ((s_cpu_auth_dual || s_hd_native_authority) && !s_pass_active)) faithful_sw(sw);
    return R != 0;
}

template <typename Sw, typename Gl>
static void authority_textured(Sw&& sw, Gl&& gl) {
    int R = s_raster_ok;
    if (R) {
        depth24_upload_policy();
        R = s_raster_ok;
    }
    const int N = s_hd_native_authority, D = s_cpu_auth_dual;
    if (!R) {
        faithful_sw(sw);
    } else if (s_depth24_skip_up) {
        if (N) {
            gl();
            faithful_sw(sw);
        } else {
            sw();
            gl();
        }
    } else if ((!N && !D) || s_pass_active) {
        gl();
    } else if (N) {
        gl();
        faithful_sw(sw);
    } else {
        sw();
        gl();
    }
}

// The software mirror is handed the same inputs; it forgets them only when
// it draws, so a triangle drawn here alone must clear them there too, or
// the next triangle it draws would take these positions.
static void clear_triangle_inputs() {
    s_pc_valid = s_pq_valid = s_projected_uv_valid = s_pz_valid = 0;
    sw_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
    sw_set_perspective_triangle(0, 0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Precision depth: which triangles are depth-tested, when the depth buffer
// is cleared, and the vertex codes that carry the depths.

static float switch_float(PsxSwitchId id, float fallback) {
    const char* v = psx_switch(id);
    if (!v || !*v) return fallback;
    float out = fallback;
    const char* end = v + std::strlen(v);
    const auto r = std::from_chars(v, end, out);
    return r.ec == std::errc() ? out : fallback;
}

static void pgxp_read_switches() {
    if (s_pgxp_depth_near < 0.0f) s_pgxp_depth_near = switch_float(PSX_SW_PGXP_DEPTH_NEAR, 1024.0f);
    if (s_pgxp_depth_tol < 0.0f) s_pgxp_depth_tol = std::clamp(switch_float(PSX_SW_PGXP_DEPTH_TOL, 0.02f), 0.0f, 0.5f);
    if (s_seam_fine_px < 0.0f) s_seam_fine_px = std::max(switch_float(PSX_SW_PGXP_SEAM_PX, 1.0f), 0.0f);
}

static std::FILE* pgxp_tri_log() {
    if (!s_tri_log_read) {
        s_tri_log_read = 1;
        const char* v = psx_switch(PSX_SW_PGXP_TRI_LOG);
        if (v && *v && std::strlen(v) < sizeof s_tri_log_path) std::snprintf(s_tri_log_path, sizeof s_tri_log_path, "%s", v);
    }
    if (!s_tri_log_path[0]) return nullptr;
    char on[sizeof s_tri_log_path + 4];
    std::snprintf(on, sizeof on, "%s.on", s_tri_log_path);
    if (std::FILE* probe = std::fopen(on, "r")) {
        std::fclose(probe);
        if (!s_tri_log) s_tri_log = std::fopen(s_tri_log_path, "a");
        return s_tri_log;
    }
    if (s_tri_log) {
        std::fclose(s_tri_log);
        s_tri_log = nullptr;
    }
    return nullptr;
}

static int pgxp_tri_depth_mode(int semi) {
    pgxp_read_switches();
    if (!s_pgxp_depth || semi >= 0 || !s_pc_valid || !s_pz_valid) return 0;
    return std::min({s_pz[0], s_pz[1], s_pz[2]}) >= s_pgxp_depth_near ? 1 : 0;
}

static void request_depth_clear(int reason) {
    s_depth_need_clear = 1;
    s_depth_need_reason = reason;
}

static void depth_before_tri() {
    const float avg = (s_pz[0] + s_pz[1] + s_pz[2]) * 0.33333334f;
    if (s_depth_used && s_pgxp_depth_threshold > 0.0f && avg - s_depth_last_avg >= s_pgxp_depth_threshold) {
        request_depth_clear(3);
    } else {
        s_depth_last_avg = avg;
    }
    if (s_depth_need_clear) {
        s_depth_need_clear = 0;
        s_depth_last_avg = avg;
        flush_both(kSiteDepthClear);
        hr_begin(1);
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        hr_end();
        if (s_hiw) {
            // The windows get the clear in their place in the queue: a
            // depth-clear command over the drawing area.
            float v[6 * kGeoFloats] = {};
            const float x0 = static_cast<float>(s_area_x1), x1 = static_cast<float>(s_area_x2 + 1);
            const float y0 = static_cast<float>(s_area_y1), y1 = static_cast<float>(s_area_y2 + 1);
            const float corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
            for (int i = 0; i < 6; ++i) {
                v[i * kGeoFloats] = corners[i][0];
                v[i * kGeoFloats + 1] = corners[i][1];
                v[i * kGeoFloats + 5] = -1.0f;
            }
            s_hq_depth_cur = 2;
            hiw_enqueue_batch(2, v, 6, -1, s_mask_set, nullptr, 0, 0);
            s_hq_depth_cur = 0;
        }
        ++s_depth_clears;
        ++s_depth_clear_reason[std::clamp(s_depth_need_reason, 0, 4)];
        if (std::FILE* f = pgxp_tri_log()) std::fputs("C\n", f);
    }
    ++s_depth_tris;
    s_depth_used = 1;
}

static void depth_apply_ex(int mode, GLint zbias) {
    if (!mode) return;
    glEnable(GL_DEPTH_TEST);
    if (mode == 1) {
        glDepthMask(GL_FALSE);
        glDepthFunc(GL_LEQUAL);
        p_glUniform1f(zbias, s_pgxp_depth_tol);
    } else {
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_ALWAYS);
        cap_stencil(false);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    }
}

// A depth-tested batch is drawn again without colour to lay down its true
// (unbiased) depth.
static void depth_restore_ex(int mode, int textured, int count, GLint zbias) {
    if (mode == 1) {
        p_glUniform1f(zbias, 0.0f);
        const bool stencil = glIsEnabled(GL_STENCIL_TEST), blend = glIsEnabled(GL_BLEND);
        cap_stencil(false);
        cap_blend(false);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_TRUE);
        if (textured) p_glUniform1i(s_uSemipass, 0);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (stencil) cap_stencil(true);
        if (blend) cap_blend(true);
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
    } else if (mode == 2) {
        glDepthMask(GL_TRUE);
        glDisable(GL_DEPTH_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
}

static float float_of_bits(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

static uint32_t bits_of_float(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// The alpha code of a depth-carrying geometry vertex.
static float geo_depth_code(float base, float sz) {
    const uint32_t mask = s_mask_set ? 1u : 0u, dither = base >= 262144.0f ? 1u : 0u;
    const uint32_t cp = s_pgxp_cpersp ? 1u : 0u;
    if (sz > 65535.0f) {
        const uint32_t bits = (bits_of_float(sz + 2.0f) & ~7u) | mask | cp << 1 | dither << 2;
        return float_of_bits(bits | 0x80000000u);
    }
    if (sz > 0.0f) return base + 2.0f * (sz + 65536.0f * static_cast<float>(cp));
    return base;
}

// The alpha of a depth-carrying textured vertex.
static float tex_depth_code(float sz) {
    const float cp = s_pgxp_cpersp ? 1.0f : 0.0f;
    if (sz > 65535.0f) return float_of_bits((bits_of_float(sz + 2.0f) & ~7u) | (s_pgxp_cpersp ? 2u : 0u));
    if (sz + 65536.0f * cp > 0.0f) return -(sz + 65536.0f * cp);
    return 1.0f;
}

static float pgxp_seam_width() {
    pgxp_read_switches();
    const float S = static_cast<float>(s_out_scale);
    if (s_pgxp_seam == 1) return S > 1.0f ? s_seam_fine_px / S : 0.0f;
    if (s_pgxp_seam == 2) return S > 1.0f ? 0.5f : 0.0f;
    return 0.0f;
}

// Grows a depth-tested triangle over its seams: positions, then the
// attributes at `attr` (n floats per vertex, vertices `stride` apart), then
// the depths. Answers whether it grew.
static bool seam_grow(float* vertices, int stride, int colour_at, int uv_at) {
    const float width = pgxp_seam_width();
    float x[3], y[3], w[9];
    for (int i = 0; i < 3; ++i) {
        x[i] = vertices[i * stride];
        y[i] = vertices[i * stride + 1];
    }
    if (!seam_expand(x, y, width, w)) return false;
    ++s_seam_tris;
    for (int i = 0; i < 3; ++i) {
        vertices[i * stride] = x[i];
        vertices[i * stride + 1] = y[i];
    }
    const float inv_sz[3] = {1.0f / s_pz[0], 1.0f / s_pz[1], 1.0f / s_pz[2]};
    seam_attr(w, vertices + colour_at, stride, 3, s_pgxp_cpersp ? inv_sz : nullptr);
    if (uv_at >= 0) {
        seam_attr(w, vertices + uv_at, stride, 2, s_pq_valid ? s_pq : nullptr);
        if (s_pq_valid) {
            float q[3];
            for (int k = 0; k < 3; ++k) {
                q[k] = w[k * 3] * s_pq[0] + w[k * 3 + 1] * s_pq[1] + w[k * 3 + 2] * s_pq[2];
                if (!(q[k] > 1e-9f)) q[k] = s_pq[k];
            }
            std::memcpy(s_pq, q, sizeof q);
        }
    }
    seam_sz(w, s_pz);
    return true;
}

static void log_triangle(char what, int depth_mode, int blend, const float* vertices, int stride) {
    std::FILE* f = pgxp_tri_log();
    if (!f) return;
    std::fprintf(f, "%c %d %d %d", what, depth_mode, blend, s_pz_valid);
    for (int i = 0; i < 3; ++i) {
        std::fprintf(f, " %.3f %.3f %.1f", vertices[i * stride], vertices[i * stride + 1],
                     s_pz_valid ? s_pz[i] : 0.0f);
    }
    std::fprintf(f, " area %d %d %d %d\n", s_area_x1, s_area_y1, s_area_x2, s_area_y2);
}

static void recompute_pgxp_wanted() {
    s_pgxp_render_wanted = (s_pgxp_depth || s_pgxp_cpersp || s_pgxp_seam >= 1 || s_bcls_on) ? 1 : 0;
}


// ---------------------------------------------------------------------------
// Render thread: the ring, the context hand-over and the two VRAM copies.

static std::atomic<int> s_rth_on{0};
static uint16_t* s_rth_vram_pub = nullptr;
static uint16_t* s_rth_vram_priv = nullptr;
static int s_rthm_scale = 1;
static int s_rthm_area[4] = {0, 0, 1023, 511};
static int s_rthm_wide_w = 0, s_rthm_wide_off = 0, s_rthm_cur = 0;
static int s_rthm_base[4] = {-1, -1, -1, -1};
static int s_rthe_flat_bd = -1, s_rthe_vp_w = -1, s_rthe_bg_full = -1;
static int s_rths_flat_bd = 0, s_rths_vp_w = 0, s_rths_bg_full = 0;
static int s_rthx_prim = 0, s_rthx_tagged = 0, s_rthx_backdrop = 0;
static int s_rth_a0_open = 0;
static int s_rth_max_frames = 0;
static uint64_t s_rth_ring_bytes = 0x2000000;
static uint64_t s_rth_presents = 0, s_rth_presents_stale = 0;
static std::atomic<uint64_t> s_peeks_done{0};

static void point_vram(uint16_t* v) {
    s_vram = v;
    sw_renderer_rebind_vram(v);
    gpu_hd_textures_bind_vram(v);
}

static void refresh_mirrors() {
    s_rthm_scale = s_out_scale;
    s_rthm_wide_w = g_wide_w;
    s_rthm_wide_off = g_wide_off;
    s_rthm_cur = g_wide_cur ? 1 : 0;
    for (int i = 0; i < 4; ++i) s_rthm_base[i] = s_wide_fbo[i] ? s_wide_base[i] : -1;
    s_rthm_area[0] = s_area_x1;
    s_rthm_area[1] = s_area_y1;
    s_rthm_area[2] = s_area_x2;
    s_rthm_area[3] = s_area_y2;
}

static bool rth_eligible() {
    return s_raster_ok && s_ctx && !s_cpu_auth_dual && !s_depth24_skip_up && !(s_hd_native_authority && s_rth_a0_open) &&
           !gpu_display_is_depth24() && !s_pass_active && !netplay_active() && gr_backend() == 1 &&
           !psx_openxr_session_active(nullptr, 0);
}

static void gl_rth_acquire(const char* reason) {
    if (!s_rth_on.load() || rt_on_render_thread() || rt_held()) return;
    rt_acquire(reason);
    if (s_hd_native_authority && s_rth_vram_pub && s_rth_vram_priv) {
        std::memcpy(s_rth_vram_pub, s_rth_vram_priv, kVramBytes);
    }
    if (s_rth_vram_pub) point_vram(s_rth_vram_pub);
}

static void gl_rth_ctx(void*, int on) {
    SDL_Window* quiet = Tamarind::gl::present_thread_renderer_window();
    if (on) {
        SDL_GL_MakeCurrent(quiet ? quiet : s_win, s_ctx);
    } else {
        glFlush();
        if (rt_on_render_thread() && s_rthf_open) s_rthf_taint = 1;
        SDL_GL_MakeCurrent(quiet ? quiet : s_win, nullptr);
        // SDL keeps the current context in thread-local data that it frees
        // only for threads it made itself; the render thread is not one.
        if (rt_on_render_thread()) SDL_TLSCleanup();
    }
}

// Recording applies: the thread runs, this is not it, and it is not held.
static bool rth_records() { return s_rth_on.load() && !rt_on_render_thread() && !rt_held(); }

static bool rth_gate() {
    if (!rth_records()) return false;
    if (gpu_display_is_depth24()) {
        gl_rth_acquire("depth24");
        return false;
    }
    if (s_rthm_wide_w > 0) {
        const int flat = gpu_ws_nw_flat_backdrop_enabled(), vp = gpu_ws_netplay_local_viewport_width(),
                  full = gpu_ws_background_requires_full_composite();
        if (flat != s_rthe_flat_bd || vp != s_rthe_vp_w || full != s_rthe_bg_full) {
            s_rthe_flat_bd = flat;
            s_rthe_vp_w = vp;
            s_rthe_bg_full = full;
            if (void* p = rt_cmd_begin(33, 0, 12)) {
                const uint32_t v[3] = {static_cast<uint32_t>(flat), static_cast<uint32_t>(vp), static_cast<uint32_t>(full)};
                std::memcpy(p, v, sizeof v);
                rt_cmd_commit();
            }
        }
    }
    return true;
}

static bool record(uint16_t kind, int16_t flags, std::initializer_list<uint32_t> values) {
    void* p = rt_cmd_begin(kind, flags, static_cast<uint32_t>(values.size() * 4));
    if (!p) return false;
    std::memcpy(p, values.begin(), values.size() * 4);
    rt_cmd_commit();
    return true;
}

static void hd_note_direct(int kind, int a, int b, int c, int d, int e, int f) {
    switch (kind) {
        case 1: gpu_hd_textures_track_upload(a, b, c, d, nullptr); break;
        case 2: gpu_hd_textures_begin_upload(a, b, c, d); break;
        case 3: gpu_hd_textures_begin_copy(e, f, a, b, c, d); break;
        case 4: gpu_hd_textures_end_copy(); break;
        default: gpu_hd_textures_invalidate(a, b, c, d); break;
    }
}

static uint32_t u32(int v) { return static_cast<uint32_t>(v); }

// ---------------------------------------------------------------------------
// Wide surfaces: one per display framebuffer, the same primitives drawn a
// second time with the 4:3 frame in the middle and the side bands beside it.


static int wide_alloc_surface(int scale, GLuint* tex, GLuint* rb, GLuint* fbo) {
    ++s_cw_fbo_creates;
    drain_gl_errors();
    *tex = make_tex(GL_RGBA8, scale * g_wide_w, scale * 512, GL_RGBA, GL_UNSIGNED_BYTE);
    p_glGenRenderbuffers(1, rb);
    p_glBindRenderbuffer(GL_RENDERBUFFER, *rb);
    p_glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, scale * g_wide_w, scale * 512);
    p_glBindRenderbuffer(GL_RENDERBUFFER, 0);
    *fbo = 0;
    if (glGetError() == GL_NO_ERROR && make_fbo(fbo, *tex, *rb)) {
        p_glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClearStencil(0);
        glStencilMask(0xFF);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return 1;
    }
    glDeleteTextures(1, tex);
    p_glDeleteRenderbuffers(1, rb);
    if (*fbo) p_glDeleteFramebuffers(1, fbo);
    *tex = *rb = *fbo = 0;
    return 0;
}

// Whether a surface of the current width fits the GPU's size limit.
static bool wide_fits(int width, int scale) {
    const int g = std::max(s_hr_alloc, scale);
    return !(s_gl_max_dim > 0 && (static_cast<int64_t>(width) * g > s_gl_max_dim || 512 * g > s_gl_max_dim));
}

static GLuint wide_fbo_for(int base) {
    if (g_wide_w <= 0) return 0;
    for (int i = 0; i < 4; ++i) {
        if (s_wide_fbo[i] && s_wide_base[i] == base) return s_wide_fbo[i];
    }
    if (!wide_fits(g_wide_w, s_out_scale)) {
        if (!s_wide_refused_logged) {
            const int g = std::max(s_hr_alloc, s_out_scale);
            log_line("tamarind: GL native-wide surface %dx%d at %dx exceeds the GPU limit %d; presenting 4:3\n",
                     g_wide_w * g, 512 * g, g, s_gl_max_dim);
            s_wide_refused_logged = 1;
        }
        return 0;
    }
    for (int i = 0; i < 4; ++i) {
        if (s_wide_fbo[i]) continue;
        if (!wide_alloc_surface(s_out_scale, &s_wide_tex[i], &s_wide_rb[i], &s_wide_fbo[i])) return 0;
        s_wide_as[i] = s_out_scale;
        s_wide_base[i] = base;
        s_dyn_wide_y0[i] = s_dyn_wide_y1[i] = 0;
        s_wst[i] = StaleRect{};  // a new surface is cleared, its stencil with it
        return s_wide_fbo[i];
    }
    return 0;
}

static void wide_free_all() {
    hiw_flush_queue();  // queued wide passes name these surfaces
    for (int i = 0; i < 4; ++i) {
        if (s_wide_fbo[i]) p_glDeleteFramebuffers(1, &s_wide_fbo[i]);
        if (s_wide_tex[i]) glDeleteTextures(1, &s_wide_tex[i]);
        if (s_wide_rb[i]) p_glDeleteRenderbuffers(1, &s_wide_rb[i]);
        s_wide_fbo[i] = s_wide_tex[i] = s_wide_rb[i] = 0;
        s_wide_base[i] = -1;
        s_wide_as[i] = 0;
        s_wst[i] = StaleRect{};
    }
    g_wide_cur = 0;
}

static bool wide_fast_center_valid() {
    const bool on_thread = rt_on_render_thread() != 0;
    const int vp = on_thread ? s_rths_vp_w : gpu_ws_netplay_local_viewport_width();
    const int full = on_thread ? s_rths_bg_full : gpu_ws_background_requires_full_composite();
    return s_wide_fast && vp < 1 && !full;
}

// Rows y0..y1 (inclusive) as a first row and a count inside the surface. A
// running render transaction owns only its own rows of a wide surface (its
// restore puts back no others), so drawing there is cut to them.
static void wide_rows(int y0, int y1, int* first, int* count) {
    if (s_pass_active) {
        y0 = std::max(y0, s_pass_y);
        y1 = std::min(y1, s_pass_y + s_pass_h - 1);
    }
    int h = y1 - y0 + 1;
    if (y0 < 0) {
        h = y1 + 1;
        y0 = 0;
    }
    if (y0 + h > 512) h = 512 - y0;
    if (h < 0) h = 0;
    *first = y0;
    *count = h;
}

static void wide_band_scissor_x(int x, int w) {
    const int S = s_out_scale;
    int y0 = 0, h = 0;
    wide_rows(s_area_y1, s_area_y2, &y0, &h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(S * x, S * y0, S * w, S * h);
}

static void wide_bd_scale(int gate, float* scale, float* centre) {
    *scale = 1.0f;
    *centre = 0.0f;
    const int c = g_wide_w - 2 * g_wide_off;
    if (!gate || !g_ws_bd_stretch_on || g_wide_w <= 0 || c <= 0) return;
    *scale = g_ws_bd_stretch_pct >= 1 ? static_cast<float>(g_ws_bd_stretch_pct) / 100.0f
                                      : static_cast<float>(g_wide_w) / static_cast<float>(c);
    if (gate == 2) {
        if (g_ws_tex_edge_pct >= 1) *scale = static_cast<float>(g_ws_tex_edge_pct) / 100.0f;
        *scale = -*scale;
    }
    *centre = static_cast<float>(g_wide_cur_base) + static_cast<float>(c) / 2.0f;
    if (*scale != 1.0f) ++s_bdg_applied;
}

static void wide_target_begin(int xoff, GLint loc_xoff, GLint loc_xhalf) {
    if (s_ws_ablate != 3) p_glBindFramebuffer(GL_FRAMEBUFFER, g_wide_cur);
    const int S = s_out_scale;
    glViewport(0, 0, S * g_wide_w, S * 512);
    wide_band_scissor_x(s_view_pad_left, g_wide_w - s_view_pad_left - s_view_pad_right);
    p_glUniform1f(loc_xoff, static_cast<float>(xoff));
    p_glUniform1f(loc_xhalf, static_cast<float>(g_wide_w) / 2.0f);
    if (s_hiw) p_glUniform1f(loc_xoff == s_tex_uXoff ? s_tex_uShift : s_geo_uShift, s_shift_hi);
}

static void wide_target_end(GLint loc_xoff, GLint loc_xhalf) {
    if (s_hiw) p_glUniform1f(loc_xoff == s_tex_uXoff ? s_tex_uShift : s_geo_uShift, s_shift_hr);
    p_glUniform1f(loc_xoff, 0.0f);
    p_glUniform1f(loc_xhalf, 512.0f);
    if (s_ws_ablate != 3) p_glBindFramebuffer(GL_FRAMEBUFFER, s_hr_fbo);
    glViewport(0, 0, 1024 * s_hr_scale, 512 * s_hr_scale);
}

// Whether a batch spanning VRAM columns lo..hi lies in the 4:3 centre, which
// the wide surface takes from VRAM when it is read.
static bool batch_in_centre(const float* v, int n, int stride) {
    if (!wide_fast_center_valid() || s_view_enabled || n <= 0) return false;
    float lo = v[0], hi = v[0];
    for (int i = 1; i < n; ++i) {
        lo = std::min(lo, v[i * stride]);
        hi = std::max(hi, v[i * stride]);
    }
    const int c = g_wide_w - 2 * g_wide_off;
    return std::floor(lo) >= g_wide_cur_base && std::ceil(hi) <= g_wide_cur_base + c;
}

static void wst_add(int slot, int x0, int y0, int x1, int y1);
static void dyn_exec_record(const void* payload);
static void dyn_release();
static int dyn_resources();
static void wst_note_draw(GLuint fbo, const float* v, int count, int stride, int xoff, float xscale, float xcenter);
static void wide_stencil_ready();
static bool wide_stencil_full();
static int wide_slot_of_fbo(GLuint fbo);

// Draws the batch just drawn into VRAM again into the wide target. `draw`
// repeats the batch's draw under the state the VRAM draw left.
static bool wide_replay_wanted(int gate, bool textured, const float* v, int n, int stride) {
    if (!g_wide_cur || s_ws_ablate == 1) return false;
    return !((textured ? gate == 0 : !g_ws_bd_stretch_on) && batch_in_centre(v, n, stride));
}

template <typename Draw>
static void wide_replay(int gate, int depth, bool textured, const float* v, int n, int stride, Draw&& draw) {
    const GLint loc_xoff = textured ? s_tex_uXoff : s_geo_uXoff, loc_xhalf = textured ? s_tex_uXhalf : s_geo_uXhalf;
    const GLint loc_xscale = textured ? s_tex_uXscale : s_geo_uXscale;
    const GLint loc_xcenter = textured ? s_tex_uXcenter : s_geo_uXcenter;
    float scale = 1.0f, centre = 0.0f;
    wide_bd_scale(gate, &scale, &centre);
    const int shift = s_view_shift + g_wide_off - g_wide_cur_base;
    // Colour drawn without the mask test leaves the wide stencil behind.
    if (!s_mask_check) wst_note_draw(g_wide_cur, v, n, stride, shift, scale, centre);
    s_bd_gate = gate;
    wide_target_begin(shift, loc_xoff, loc_xhalf);
    p_glUniform1f(loc_xscale, scale);
    p_glUniform1f(loc_xcenter, centre);
    depth_apply_ex(depth, textured ? s_tex_uZbias : s_geo_uZbias);
    if (s_ws_ablate != 2) draw();
    depth_restore_ex(depth, textured ? 1 : 0, n, textured ? s_tex_uZbias : s_geo_uZbias);
    p_glUniform1f(loc_xscale, 1.0f);
    p_glUniform1f(loc_xcenter, 0.0f);
    wide_target_end(loc_xoff, loc_xhalf);
}

// Fills the 4:3 frame of a wide surface from VRAM when wide-fast mode left it
// undrawn.
static void wide_blit_center(GLuint fbo, int base) {
    const int c = g_wide_w - 2 * g_wide_off;
    if (!wide_fast_center_valid() || s_view_enabled || g_wide_w <= 0 || c <= 0) return;
    hiw_flush_queue();
    const int S = s_out_scale;
    // In window mode the frame comes from the window that holds it, or the
    // 1x VRAM surface overlaid by what windows there are.
    const HiWindow* t = s_hiw ? hiw_ensure(base, base + c) : nullptr;
    glDisable(GL_SCISSOR_TEST);
    p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    if (!t) {
        const int R = s_hr_scale;
        p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_hr_fbo);
        p_glBlitFramebuffer(R * base, 0, R * (base + c), 512 * R, S * g_wide_off, 0, S * (g_wide_off + c), 512 * S,
                            GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    for (int i = 0; s_hiw && i < s_hiw_n; ++i) {
        const HiWindow& o = s_hiw_t[i];
        if (t && &o != t) continue;
        const int a = std::max(base, o.x0), b = std::min(base + c, o.x1);
        if (a >= b) continue;
        p_glBindFramebuffer(GL_READ_FRAMEBUFFER, o.fbo);
        p_glBlitFramebuffer((a - o.x0) * S, 0, (b - o.x0) * S, 512 * S, (g_wide_off + a - base) * S, 0,
                            (g_wide_off + b - base) * S, 512 * S, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    wst_add(wide_slot_of_fbo(fbo), g_wide_off, 0, g_wide_off + c, 512);
}

static int wide_slot_of(int base) {
    for (int i = 0; i < 4; ++i) {
        if (s_wide_fbo[i] && s_wide_base[i] == base) return i;
    }
    return -1;
}

static void wide_clear_colour(uint16_t colour) {
    auto chan = [](int k) { return s_accurate_blend ? (k & 31) * 8.0f / 255.0f : (k & 31) / 31.0f; };
    glClearColor(chan(colour), chan(colour >> 5), chan(colour >> 10), (colour & 0x8000) ? 1.0f : 0.0f);
    glClearStencil((colour & 0x8000) ? 1 : 0);
    glStencilMask(0xFF);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Adds the time of its scope to a content-work total (milliseconds).
class WorkTimer {
public:
    explicit WorkTimer(double& total) : total_(total), t0_(SDL_GetPerformanceCounter()) {}
    WorkTimer(const WorkTimer&) = delete;
    WorkTimer& operator=(const WorkTimer&) = delete;
    ~WorkTimer() {
        static const uint64_t freq = SDL_GetPerformanceFrequency() ? SDL_GetPerformanceFrequency() : 1;
        total_ += static_cast<double>(SDL_GetPerformanceCounter() - t0_) * 1000.0 / static_cast<double>(freq);
    }

private:
    double& total_;
    uint64_t t0_;
};

extern "C" {

static void glb_wide_configure(int width, int offset) {
    if (!s_raster_ok) return;
    ++s_cw_wide_cfgs;
    const WorkTimer timed(s_cw_wide_ms);
    if (s_fb_n && s_fb_mode == GL_LINES) flush_flat_batch_impl(kSiteWide);
    if (s_tb_n) flush_tex_batch_impl(kSiteWide);
    if (width < 1) {
        wide_free_all();
        g_wide_w = g_wide_off = 0;
        return;
    }
    if (width != g_wide_w) {
        wide_free_all();
        s_wide_refused_logged = 0;
    }
    g_wide_off = offset;
    g_wide_w = width;
}

static int glb_wide_set_view(int enabled, int shift, int pad_left, int pad_right) {
    if (!enabled) shift = pad_left = pad_right = 0;
    if (enabled != s_view_enabled || shift != s_view_shift || pad_left != s_view_pad_left ||
        pad_right != s_view_pad_right) {
        flush_both(kSiteWide);
    }
    s_view_enabled = enabled ? 1 : 0;
    s_view_shift = shift;
    s_view_pad_left = pad_left;
    s_view_pad_right = pad_right;
    return s_view_enabled;
}

static void glb_wide_set_target(int base) {
    if (!s_raster_ok) {
        g_wide_cur = 0;
        return;
    }
    ++s_cw_wide_sets;
    const WorkTimer timed(s_cw_wide_ms);
    flush_both(kSiteWide);
    g_wide_cur = wide_fbo_for(base);
    g_wide_cur_base = base;
}

static void glb_wide_disable_target(void) {
    flush_both(kSiteWide);
    g_wide_cur = 0;
}

// The surface rows [r0, r1) a wide clear of h rows from y covers, at the
// output scale; false when none (a running transaction's rows only).
static bool wide_clear_rows(int y, int h, int* r0, int* r1) {
    const int S = s_out_scale;
    int first = 0, count = 0;
    wide_rows(y, y + h - 1, &first, &count);
    *r0 = first * S;
    *r1 = (first + count) * S;
    return count > 0;
}

static void glb_wide_clear(int base, int y, int h, uint16_t colour) {
    if (!s_raster_ok || s_ws_ablate == 1) return;
    ++s_cw_wide_clears;
    const WorkTimer timed(s_cw_wide_ms);
    if (s_tb_n) flush_tex_batch_impl(kSiteWide);
    hiw_flush_queue();
    const GLuint fbo = wide_fbo_for(base);
    if (!fbo) return;
    const int S = s_out_scale;
    int r0 = 0, r1 = 0;
    if (!wide_clear_rows(y, h, &r0, &r1)) return;
    p_glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, g_wide_w * S, 512 * S);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, r0, g_wide_w * S, r1 - r0);
    wide_clear_colour(colour);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

static void glb_wide_clear_margins(int base, int y, int h, uint16_t colour, int sides) {
    if (!s_raster_ok || s_ws_ablate == 1 || g_wide_off <= 0) return;
    ++s_cw_wide_clears;
    const WorkTimer timed(s_cw_wide_ms);
    flush_both(kSiteWide);
    hiw_flush_queue();
    const GLuint fbo = wide_fbo_for(base);
    if (!fbo) return;
    const int S = s_out_scale, W = g_wide_w * S, m = g_wide_off * S;
    int r0 = 0, r1 = 0;
    if (!wide_clear_rows(y, h, &r0, &r1) || 2 * m >= W) return;
    p_glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, W, 512 * S);
    glEnable(GL_SCISSOR_TEST);
    wide_clear_colour(colour);
    if (sides & 1) {
        glScissor(0, r0, m, r1 - r0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    if (sides & 2) {
        glScissor(W - m, r0, m, r1 - r0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

static GLuint build_program_ex(const char* vs, const char* fs, int dual);
static void tex_use(const float* v, int count);

static bool feedback_program() {
    if (s_fb_prog) return true;
    s_fb_prog = build_program_ex(Tamarind::gl::kFeedbackVertex, Tamarind::gl::kFeedbackFragment, 0);
    if (!s_fb_prog) return false;  // tried again at the next call
    auto loc = [](const char* name) { return p_glGetUniformLocation(s_fb_prog, name); };
    s_fb_uRect = loc("u_rect");
    s_fb_uSize = loc("u_size");
    s_fb_uSrc = loc("u_src");
    s_fb_uDstScale = loc("u_dst_scale");
    s_fb_uSrcDelta = loc("u_src_delta");
    s_fb_uMod = loc("u_mod");
    s_fb_uRaw = loc("u_raw");
    s_fb_uAccurate = loc("u_accurate");
    return true;
}

// A rectangle of an earlier frame's wide surface drawn into the current
// target (a feedback or trail effect), modulated like a textured rectangle,
// so that the side bands follow the frame.
static void glb_wide_feedback_rect(int src_base, int sx, int sy, int dx, int dy, int w, int h, int r, int g, int b,
                                   int raw, int blend) {
    if (!s_raster_ok || !g_wide_cur || w < 1 || h < 1 || g_wide_w < 1) return;
    flush_pending(kSiteWide);
    const int slot = wide_slot_of(src_base);
    if (slot < 0 || s_wide_fbo[slot] == g_wide_cur) return;
    if (!feedback_program()) return;
    const int S = s_out_scale;
    const int src_x = sx - src_base + g_wide_off + s_view_shift;
    const int dst_x = dx - g_wide_cur_base + g_wide_off + s_view_shift;
    p_glBindFramebuffer(GL_FRAMEBUFFER, g_wide_cur);
    glViewport(0, 0, S * g_wide_w, S * 512);
    wide_band_scissor_x(s_view_pad_left, g_wide_w - s_view_pad_left - s_view_pad_right);
    cap_stencil(false);
    p_glUseProgram(s_fb_prog);
    p_glBindVertexArray(s_empty_vao);
    p_glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s_wide_tex[slot]);
    p_glUniform1i(s_fb_uSrc, 0);
    p_glUniform4f(s_fb_uRect, static_cast<float>(dst_x), static_cast<float>(dy), static_cast<float>(dst_x + w),
                  static_cast<float>(dy + h));
    p_glUniform2f(s_fb_uSize, static_cast<float>(g_wide_w), 512.0f);
    p_glUniform1f(s_fb_uDstScale, static_cast<float>(S));
    p_glUniform2f(s_fb_uSrcDelta, static_cast<float>(src_x - dst_x), static_cast<float>(sy - dy));
    p_glUniform3f(s_fb_uMod, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    p_glUniform1i(s_fb_uRaw, raw);
    p_glUniform1i(s_fb_uAccurate, s_accurate_blend);
    if (blend < 0) {
        cap_blend(false);
    } else {
        apply_psx_blend(blend);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    cap_blend(false);
    p_glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glDisable(GL_SCISSOR_TEST);
    p_glBindVertexArray(0);
    p_glUseProgram(0);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    wst_add(wide_slot_of_fbo(g_wide_cur), std::max(dst_x, 0), std::max(dy, 0), std::min(dst_x + w, g_wide_w),
            std::min(dy + h, 512));
}

// Reads rows of a wide surface as BGRA words; answers the pixels written.
static int wide_read(int slot, int r0, int n, uint32_t* out, int stride_bytes, bool force_alpha) {
    hiw_flush_queue();
    const int W = g_wide_w * s_out_scale;
    std::vector<uint32_t> rows;
    try {
        rows.resize(static_cast<size_t>(W) * static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_wide_fbo[slot]);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, r0, W, n, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // A row never passes the caller's stride, whatever width it expected.
    const int copied = std::min(W, stride_bytes / 4);
    if (copied <= 0) return 0;
    for (int i = 0; i < n; ++i) {
        uint32_t* dst = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + static_cast<size_t>(i) * stride_bytes);
        const uint32_t* src = &rows[static_cast<size_t>(i) * W];
        for (int x = 0; x < copied; ++x) dst[x] = force_alpha ? (src[x] | 0xFF000000u) : src[x];
    }
    return copied * n;
}

static int glb_render_wide_display(uint32_t* out, int pitch, int base, int y, int h) {
    const int slot = wide_slot_of(base);
    if (!s_raster_ok || !s_ctx || g_wide_w <= 0 || slot < 0 || !out) return 0;
    flush_both(kSiteWide);
    flush_cpu_upload();
    wide_blit_center(s_wide_fbo[slot], base);
    glFinish();
    const int S = s_out_scale;
    const int r0 = std::max(0, y * S);
    int n = h * S;
    if (r0 + n > 512 * S) n = 512 * S - r0;
    if (n <= 0) return 0;
    return wide_read(slot, r0, n, out, pitch, true);
}

static int glb_wide_dump_full(uint32_t* out, int capacity, int* width, int* height, int base) {
    const int slot = wide_slot_of(base);
    if (!s_raster_ok || !s_ctx || g_wide_w <= 0 || slot < 0 || !out) return 0;
    // Everything drawn so far belongs in the picture, untextured batches too.
    flush_both(kSiteWide);
    flush_cpu_upload();
    hiw_flush_queue();
    wide_blit_center(s_wide_fbo[slot], base);
    glFinish();
    const int W = g_wide_w * s_out_scale;
    int H = 512 * s_out_scale;
    if (capacity > 0 && static_cast<int64_t>(capacity) < static_cast<int64_t>(W) * H) H = capacity / W;
    if (H < 1) return 0;
    const int n = wide_read(slot, 0, H, out, W * 4, false);
    if (!n) return 0;
    if (width) *width = W;
    if (height) *height = H;
    return n;
}

}  // extern "C"

// The backdrop class of a triangle for the wide pass (0: none).
static int bd_prim_gate(const int xs[3], bool textured) {
    if (g_wide_w <= 0 || !g_ws_bd_stretch_on) return 0;
    const bool on_thread = rt_on_render_thread() != 0;
    if (!textured) return (on_thread ? s_rths_flat_bd : gpu_ws_nw_flat_backdrop_enabled()) ? 1 : 0;
    if (g_ws_bd_phase_mode) return on_thread ? s_rthx_backdrop : psx_ws_prim_in_backdrop();
    const int w = g_wide_w - 2 * g_wide_off;
    if (w <= 0 || (on_thread ? s_rthx_tagged : psx_ws_prim_is_tagged())) return 0;
    const int lo = std::min({xs[0], xs[1], xs[2]}), hi = std::max({xs[0], xs[1], xs[2]});
    return (lo >= g_wide_cur_base - g_ws_bd_phase_thresh && hi <= g_wide_cur_base + w + g_ws_bd_phase_thresh) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Drawing the batches.

static void bind_textured_resources(GLuint vram_tex, GLuint palette_tex, GLuint hd_tex) {
    p_glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, palette_tex);
    p_glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, hd_tex ? hd_tex : s_up_tex);
    p_glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, vram_tex);
    if (s_sampler_units_each_draw) {
        p_glUniform1i(s_uVram, 0);
        p_glUniform1i(s_uPalette, 1);
        p_glUniform1i(s_uHdTexture, 2);
    }
}

// Bloom-source classification: stencil bit 1 marks what 3D geometry and
// additive blending drew, for the post-effect chain. A pass writes no colour.
static void bcls_state() {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    cap_blend(false);
    cap_stencil(true);
    glStencilMask(2);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
}

static void bcls_begin(int additive) {
    bcls_state();
    p_glUniform1i(s_geo_uBadd, additive);
}

// 1 mark, 2 clear.
static void bcls_pass(int mode) {
    glStencilFunc(GL_ALWAYS, mode == 1 ? 2 : 0, 0xFF);
    p_glUniform1i(s_geo_uBcls, mode);
}

static void bcls_end_geo(int blend, int set_mask, int check_mask) {
    p_glUniform1i(s_geo_uBcls, 0);
    p_glUniform1i(s_geo_uBadd, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (blend < 0) {
        cap_blend(false);
    } else {
        apply_psx_blend(blend);
    }
    mask_stencil_ex(set_mask, check_mask);
}

// The classification passes over the bound geometry vertices (`clear`, then
// `mark`), leaving the colour pass's state behind.
static void bcls_geo_passes(GLenum mode, int count, int blend, bool clear, bool mark, int set_mask, int check_mask) {
    bcls_begin((blend == 1 || blend == 3) ? 1 : 0);
    if (clear) {
        bcls_pass(2);
        glDrawArrays(mode, 0, count);
    }
    if (mark) {
        bcls_pass(1);
        glDrawArrays(mode, 0, count);
    }
    bcls_end_geo(blend, set_mask, check_mask);
}

static void tex_colour_passes(int count, int key, int set_mask, int check_mask, int invalidate);

// The textured passes of a batch key, then (with classification on) the
// bloom-source passes: `b3d` 1 marks, 0 clears, 2 does both for an opaque
// key; other keys mark; negative runs none.
static void tex_draw_passes_ex(int count, int key, int set_mask, int check_mask, int invalidate, int b3d) {
    tex_colour_passes(count, key, set_mask, check_mask, invalidate);
    if (!s_bcls_on || b3d < 0) return;
    const bool clear = key == -1 && b3d != 1, mark = key != -1 || b3d != 0;
    bcls_state();
    if (clear) {
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        p_glUniform1i(s_tex_uBcls, 2);
        glDrawArrays(GL_TRIANGLES, 0, count);
    }
    if (mark) {
        glStencilFunc(GL_ALWAYS, 2, 0xFF);
        p_glUniform1i(s_tex_uBcls, 1);
        glDrawArrays(GL_TRIANGLES, 0, count);
    }
    p_glUniform1i(s_tex_uBcls, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The state of the key's last colour pass, so the same vertices can be
    // drawn again.
    if (key == -1) {
        cap_blend(false);
        mask_stencil_ex(check_mask ? 1 : set_mask, check_mask);
        p_glUniform1i(s_uSemipass, check_mask ? 2 : 0);
    } else if (key == 4 && !check_mask) {
        cap_blend(true);
        p_glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        p_glBlendFuncSeparate(GL_ONE, GL_SRC1_ALPHA, GL_ONE, GL_ZERO);
        if (set_mask) {
            glStencilMask(1);
            glStencilFunc(GL_ALWAYS, 1, 1);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        } else {
            cap_stencil(false);
        }
        p_glUniform1i(s_uSemipass, 0);
    } else {
        apply_psx_blend(key);
        mask_stencil_ex(1, check_mask);
        p_glUniform1i(s_uSemipass, 2);
    }
}

static void tex_colour_passes(int count, int key, int set_mask, int check_mask, int invalidate) {
    p_glUniform1i(s_uSemimode, key < 0 ? 0 : key);
    if (key == -1) {
        cap_blend(false);
        mask_stencil_ex(set_mask, check_mask);
        p_glUniform1i(s_uSemipass, 0);
        glDrawArrays(GL_TRIANGLES, 0, count);
        if (check_mask) {
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            mask_stencil_ex(1, check_mask);
            p_glUniform1i(s_uSemipass, 2);
            glDrawArrays(GL_TRIANGLES, 0, count);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        } else if (!set_mask && invalidate) {
            s_stencil_valid = 0;
        }
        return;
    }
    if (key == 4 && !check_mask) {
        cap_blend(true);
        p_glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        p_glBlendFuncSeparate(GL_ONE, GL_SRC1_ALPHA, GL_ONE, GL_ZERO);
        p_glUniform1i(s_uSemipass, 0);
        if (!set_mask) {
            cap_stencil(false);
            glDrawArrays(GL_TRIANGLES, 0, count);
            if (invalidate) s_stencil_valid = 0;
        } else {
            cap_stencil(true);
            glStencilMask(1);
            glStencilFunc(GL_ALWAYS, 1, 1);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            glDrawArrays(GL_TRIANGLES, 0, count);
        }
        return;
    }
    cap_blend(false);
    mask_stencil_ex(set_mask, check_mask);
    p_glUniform1i(s_uSemipass, 1);
    glDrawArrays(GL_TRIANGLES, 0, count);
    apply_psx_blend(key);
    mask_stencil_ex(1, check_mask);
    p_glUniform1i(s_uSemipass, 2);
    glDrawArrays(GL_TRIANGLES, 0, count);
}

// A mask-tested draw into the wide target needs its stencil current.
static void wide_stencil_for_batch() {
    if (g_wide_cur && s_mask_check && s_out_scale > 1 && !wide_stencil_full()) wide_stencil_ready();
}

// In window mode a batch just drawn into VRAM is queued for the windows, and
// with windows its wide pass too; answers true when that wide pass was
// queued.
// Whether a batch's wide pass goes to the queue: with windows, or outside
// window mode the wide tail when it is switched on.
static bool wide_pass_queues(GLenum mode) {
    if (mode != GL_TRIANGLES || s_ws_ablate != 0) return false;
    return s_hiw ? s_hiw_n > 0 : s_wide_queue != 0;
}

// In window mode a batch just drawn into VRAM is queued for the windows, and
// with windows its wide pass too; outside window mode its wide pass may wait
// in the wide tail. Answers true when that wide pass was queued.
static bool batch_queued(int kind, bool wide, int gate, int depth, const float* v, int n, int blend, int maskset,
                         const GLuint words[3], GLenum mode) {
    if (mode != GL_TRIANGLES || (!s_hiw && !(wide && wide_pass_queues(mode)))) return false;
    s_hq_depth_cur = depth;
    const int queued = hiw_enqueue_batch(kind, v, n, blend, maskset, words, wide && wide_pass_queues(mode), gate);
    s_hq_depth_cur = 0;
    return queued != 0;
}

// Before a batch sets up its state: a wide pass drawn at once must not
// overtake those queued before it, and a queue that cannot take the batch is
// drawn now (the batch's own wide pass is then drawn at once, in order).
static void batch_queue_room(int gate, bool textured, const float* v, int n, int stride, GLenum mode) {
    if (!s_hiw && !s_wide_queue && s_hq_n == 0) return;
    const bool wanted = wide_replay_wanted(gate, textured, v, n, stride);
    if (wanted && wide_pass_queues(mode)) {
        if (!hq_reserve(n, stride)) hiw_flush_queue();
        return;
    }
    if (s_hiw && mode == GL_TRIANGLES && !hq_reserve(n, stride)) {
        hiw_flush_queue();
        return;
    }
    if (wanted && s_hq_n) hiw_flush_queue();
}

// A batch of `tris` triangle vertices whose window-mode line quads are
// drawn as the `lines` line pairs stored behind them, in stream order.
static void flat_batch_draw_hr_lines(int tris, int lines) {
    glLineWidth(static_cast<float>(s_hr_scale));
    int at = 0;
    for (int j = 0; j < lines;) {
        int k = j + 1;
        while (k < lines && s_fbl_at[k] == s_fbl_at[k - 1] + 6) ++k;
        if (s_fbl_at[j] > at) glDrawArrays(GL_TRIANGLES, at, s_fbl_at[j] - at);
        glDrawArrays(GL_LINES, tris + 2 * j, 2 * (k - j));
        at = s_fbl_at[k - 1] + 6;
        j = k;
    }
    if (tris > at) glDrawArrays(GL_TRIANGLES, at, tris - at);
}

static void flush_flat_batch_impl(int site) {
    if (s_fb_n == 0) return;
    wide_stencil_for_batch();
    const int n = s_fb_n;
    const GLenum mode = s_fb_mode;
    const int semi = s_fb_semi, mask = s_fb_mask, gate = s_fb_gate;
    if (!s_wide_suppress) batch_queue_room(gate, false, s_fb, n, kGeoFloats, mode);
    s_fb_n = 0;
    ++s_flat_total;
    batch_site_note(1, site);
    hr_begin(1);
    if (semi < 0) {
        cap_blend(false);
    } else {
        apply_psx_blend(semi);
    }
    mask_stencil_ex(mask, s_mask_check);
    if (mode == GL_LINES) glLineWidth(static_cast<float>(s_hr_scale));
    p_glUseProgram(s_geo_prog);
    p_glBindVertexArray(s_geo_vao);
    p_glBindBuffer(GL_ARRAY_BUFFER, s_geo_vbo);
    // Window-mode lines travel behind the batch's own vertices.
    const int lines = s_fbl_n;
    s_fbl_n = 0;
    if (lines) std::memcpy(&s_fb[n * kGeoFloats], s_fbl, static_cast<size_t>(lines) * 2 * kGeoFloats * sizeof(float));
    p_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n + 2 * lines) * kGeoFloats * sizeof(float), s_fb,
                   GL_STREAM_DRAW);
    const int depth = s_fb_depth, b3d = s_fb_b3d;
    s_fb_depth = 0;
    // Into VRAM the lines go as lines; the wide replay takes the quads.
    bool vram_pass = true;
    auto draw_once = [&] {
        if (lines && vram_pass) {
            flat_batch_draw_hr_lines(n, lines);
        } else {
            glDrawArrays(mode, 0, n);
        }
    };
    auto draw = [&] {
        if (depth == 2) {
            glClearDepth(1.0);
            glClear(GL_DEPTH_BUFFER_BIT);
            return;
        }
        draw_once();
        if (!s_bcls_on) return;
        // Opaque 2D clears what lay under it, opaque 3D marks, lines do both;
        // a blended batch marks (every fragment when it adds).
        const bool with_lines = mode == GL_LINES || (lines && vram_pass), opaque = semi < 0;
        bcls_begin((semi == 1 || semi == 3) ? 1 : 0);
        if (opaque && (with_lines || !b3d)) {
            bcls_pass(2);
            draw_once();
        }
        if (!opaque || with_lines || b3d) {
            bcls_pass(1);
            draw_once();
        }
        bcls_end_geo(semi, mask, s_mask_check);
    };
    depth_apply_ex(depth, s_geo_uZbias);
    draw();
    vram_pass = false;
    depth_restore_ex(depth, 0, n, s_geo_uZbias);
    const bool wide = !s_wide_suppress && wide_replay_wanted(gate, false, s_fb, n, kGeoFloats);
    if (!batch_queued(2, wide && mode == GL_TRIANGLES, gate, depth, s_fb, n, semi, mask, nullptr, mode)) {
        if (wide) wide_replay(gate, depth, false, s_fb, n, kGeoFloats, draw);
    }
    hr_end();
}

static void flush_tex_batch_impl(int site) {
    const int n = s_tb_n;
    if (n == 0) return;
    wide_stencil_for_batch();
    batch_queue_room(s_tb_gate, true, s_tb, n, kTexFloats, GL_TRIANGLES);
    s_tb_n = 0;
    ++s_batch_total;
    ++s_cw_batches;
    batch_site_note(0, site);
    // Only the outermost flush is timed: a nested one is inside its time.
    double nested_ms = 0.0;
    const WorkTimer timed(s_cw_flush_depth++ == 0 ? s_cw_flush_ms : nested_ms);
    struct Depth {
        ~Depth() { --s_cw_flush_depth; }
    } depth_guard;
    hr_begin(1);
    tex_use(s_tb, n);
    const GLuint vram_tex = s_tb_bank_tex ? s_tb_bank_tex : s_raw_tex;
    const GLuint palette_tex = (!s_tb_bank_tex || s_tb_bank_live_clut) ? s_raw_tex : s_tb_bank_tex;
    bind_textured_resources(vram_tex, palette_tex, s_tb_hd_tex);
    p_glUniform1i(s_uMaskset, s_tb_mask);
    p_glBindVertexArray(s_tex_vao);
    p_glBindBuffer(GL_ARRAY_BUFFER, s_tex_vbo);
    p_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n) * kTexFloats * sizeof(float), s_tb, GL_STREAM_DRAW);
    const int depth = s_tb_depth, key = s_tb_semi, mask = s_tb_mask;
    depth_apply_ex(depth, s_tex_uZbias);
    const int b3d = s_tb_b3d;
    tex_draw_passes_ex(n, key, mask, s_mask_check, 1, b3d);
    depth_restore_ex(depth, 1, n, s_tex_uZbias);
    const bool wide = wide_replay_wanted(s_tb_gate, true, s_tb, n, kTexFloats);
    const GLuint words[3] = {vram_tex, palette_tex, s_tb_hd_tex};
    if (!batch_queued(1, wide && s_ws_ablate == 0, s_tb_gate, depth, s_tb, n, key, mask, words, GL_TRIANGLES)) {
        if (wide) {
            wide_replay(s_tb_gate, depth, true, s_tb, n, kTexFloats,
                        [&] { tex_draw_passes_ex(n, key, mask, s_mask_check, 0, b3d); });
        }
    }
    hr_end();
}

// ---------------------------------------------------------------------------
// Untextured primitives.

static float channel(int k) { return static_cast<float>(k & 31) * (8.0f / 255.0f); }

static void geo_vertex(float* out, float x, float y, uint16_t colour, float code) {
    out[0] = x;
    out[1] = y;
    out[2] = channel(colour);
    out[3] = channel(colour >> 5);
    out[4] = channel(colour >> 10);
    out[5] = code;
}

static float base_code() {
    float code = s_mask_set ? 1.0f : 0.0f;
    if (s_dither_mode && s_dither_bit && s_prim_shaded) code += 262144.0f;
    return code;
}

// Room for `count` more vertices in the flat batch under a key: a batch of
// another key is drawn first, and so is one holding more than `limit`
// vertices (b3d < 0: lines, whose key leaves the bloom flag out).
static float* flat_batch_room(GLenum mode, int blend, int gate, int depth, int b3d, int count, int limit) {
    if (s_fb_n && (s_fb_mode != mode || s_fb_semi != blend || s_fb_mask != s_mask_set || s_fb_gate != gate ||
                   s_fb_depth != depth || (b3d >= 0 && s_fb_b3d != b3d))) {
        flush_flat_batch_impl(kSiteFlatAdd);
    }
    if (s_fb_n > limit) flush_flat_batch_impl(kSiteFlatFull);
    s_fb_mode = mode;
    s_fb_semi = blend;
    s_fb_mask = s_mask_set;
    s_fb_gate = gate;
    s_fb_depth = depth;
    if (b3d >= 0) s_fb_b3d = b3d;
    float* v = &s_fb[s_fb_n * kGeoFloats];
    s_fb_n += count;
    return v;
}

static void gpu_geometry_triangle(const int xs[3], const int ys[3], const uint16_t cs[3], int blend) {
    if (s_tb_n) flush_tex_batch_impl(kSiteFlatAdd);
    flush_cpu_upload();
    mark_prim_dirty(xs, ys);
    const int gate = bd_prim_gate(xs, false);
    const int depth = pgxp_tri_depth_mode(blend);
    if (depth == 1) depth_before_tri();
    const int b3d = (s_bcls_on && s_pc_valid && s_pz_valid) ? 1 : 0;
    float* v = flat_batch_room(GL_TRIANGLES, blend, gate, depth, b3d, 3, 8187);
    const float code = base_code();
    for (int i = 0; i < 3; ++i) {
        const float x = s_pc_valid ? s_pc_x[i] : static_cast<float>(xs[i]);
        const float y = s_pc_valid ? s_pc_y[i] : static_cast<float>(ys[i]);
        geo_vertex(v + i * kGeoFloats, x, y, cs[i], code);
    }
    if (s_pc_valid && s_pz_valid) {
        if (depth == 1 && s_pgxp_seam) seam_grow(v, kGeoFloats, 2, -1);
        for (int i = 0; i < 3; ++i) v[i * kGeoFloats + 5] = geo_depth_code(code, s_pz[i]);
    }
    log_triangle('G', depth, blend, v, kGeoFloats);
}

static void line_to_quad(const float* a, const float* b, float* out) {
    const float p0x = a[0] + 0.5f, p0y = a[1] + 0.5f, p1x = b[0] + 0.5f, p1y = b[1] + 0.5f;
    const float dx = p1x - p0x, dy = p1y - p0y;
    float ex, ey, hx, hy;
    if (std::fabs(dx) >= std::fabs(dy)) {
        ex = dx < 0 ? -0.5f : 0.5f;
        ey = dx != 0 ? dy * ex / dx : 0.0f;
        hx = 0.0f;
        hy = 0.5f;
    } else {
        ey = dy < 0 ? -0.5f : 0.5f;
        ex = dx * ey / dy;
        hx = 0.5f;
        hy = 0.0f;
    }
    const float sx = p0x - ex, sy = p0y - ey, qx = p1x + ex, qy = p1y + ey;
    const float pos[6][2] = {{sx - hx, sy - hy}, {qx - hx, qy - hy}, {sx + hx, sy + hy},
                             {qx - hx, qy - hy}, {sx + hx, sy + hy}, {qx + hx, qy + hy}};
    const bool from_end[6] = {false, true, false, true, false, true};
    for (int i = 0; i < 6; ++i) {
        const float* src = from_end[i] ? b : a;
        float* v = out + i * kGeoFloats;
        std::memcpy(v, src, kGeoFloats * sizeof(float));
        v[0] = pos[i][0];
        v[1] = pos[i][1];
    }
}

// GL's diamond-exit rule leaves out the pixel a line ends in; the console
// draws both ends, so the far end is carried one step on.
static void gl_line_ends(float* v) {
    const float dx = v[kGeoFloats] - v[0], dy = v[kGeoFloats + 1] - v[1];
    const float len = std::max(std::fabs(dx), std::fabs(dy));
    if (len > 0) {
        v[kGeoFloats] += dx / len;
        v[kGeoFloats + 1] += dy / len;
    } else {
        v[kGeoFloats] += 1.0f;
    }
}

static void gpu_geometry_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int blend) {
    if (s_tb_n) flush_tex_batch_impl(kSiteFlatAdd);
    flush_cpu_upload();
    mark_box_dirty(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    const float code = base_code();
    float ends[2][kGeoFloats];
    geo_vertex(ends[0], static_cast<float>(x0), static_cast<float>(y0), c0, code);
    geo_vertex(ends[1], static_cast<float>(x1), static_cast<float>(y1), c1, code);
    if (s_out_scale > 1) {
        if (s_hiw && s_fbl_n == kWindowLines) flush_flat_batch_impl(kSiteFlatFull);
        line_to_quad(ends[0], ends[1], flat_batch_room(GL_TRIANGLES, blend, 0, 0, -1, 6, 8184));
        if (s_hiw) {
            // VRAM is at 1x here: it takes the line itself, the windows the quad.
            float* e = &s_fbl[s_fbl_n * 2 * kGeoFloats];
            std::memcpy(e, ends, sizeof ends);
            gl_line_ends(e);
            s_fbl_at[s_fbl_n++] = s_fb_n - 6;
        }
        return;
    }
    float v[2 * kGeoFloats];
    std::memcpy(v, ends, sizeof v);
    gl_line_ends(v);
    if (s_hr_scale == 1 && !s_hiw && g_wide_cur) {
        // Kept in the batch as GL lines so that the wide pass draws them too.
        std::memcpy(flat_batch_room(GL_LINES, blend, 0, 0, -1, 2, 8188), v, sizeof v);
        return;
    }
    // At 1x without a wide target each line is drawn at once, after what
    // waits before it.
    flush_flat_batch_impl(kSiteImmediateLine);
    if (!(s_hiw && s_hiw_n > 0)) hiw_flush_queue();
    hr_begin(1);
    if (blend < 0) {
        cap_blend(false);
    } else {
        apply_psx_blend(blend);
    }
    mask_stencil_ex(s_mask_set, s_mask_check);
    glLineWidth(static_cast<float>(s_hr_scale));
    p_glUseProgram(s_geo_prog);
    p_glBindVertexArray(s_geo_vao);
    p_glBindBuffer(GL_ARRAY_BUFFER, s_geo_vbo);
    p_glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, 2);
    if (s_bcls_on) bcls_geo_passes(GL_LINES, 2, blend, blend < 0, true, s_mask_set, s_mask_check);
    hr_end();
}

static int blend_mode_now() { return s_semi_en ? s_semi_mode : -1; }

// ---------------------------------------------------------------------------
// Textured primitives.

struct TexturedInput {
    int xs[3], ys[3];
    float us[3], vs[3];
    float rgb[9];
    int texpage, clut_x, clut_y, raw, blend;
    const int* limits;  // explicit umin, vmin, umax, vmax, or null
};

static void page_limits(int lo, int hi, int* out_lo, int* out_hi) {
    if ((lo >> 8) != (hi >> 8)) {
        *out_lo = 0;
        *out_hi = 255;
    } else {
        *out_lo = lo & 255;
        *out_hi = hi & 255;
    }
}

static void triangle_limits(TexturedInput& in, int lim[4]) {
    int u[3], v[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = static_cast<int>(in.us[i]);
        v[i] = static_cast<int>(in.vs[i]);
    }
    int umin = std::min({u[0], u[1], u[2]}), umax = std::max({u[0], u[1], u[2]});
    int vmin = std::min({v[0], v[1], v[2]}), vmax = std::max({v[0], v[1], v[2]});
    if (!s_pq_valid) {
        const int64_t x0 = in.xs[0], x1 = in.xs[1], x2 = in.xs[2], y0 = in.ys[0], y1 = in.ys[1], y2 = in.ys[2];
        const int64_t A = (y2 - y0) * (x1 - x0) - (x2 - x0) * (y1 - y0);
        if (A != 0) {
            auto dir = [&](const int* t) {
                const int64_t gx = t[0] * (y1 - y2) + t[1] * (y2 - y0) + t[2] * (y0 - y1);
                const int64_t gy = t[0] * (x2 - x1) + t[1] * (x0 - x2) + t[2] * (x1 - x0);
                int64_t g = gy == 0 ? gx : (gx == 0 ? gy : 0);
                return A < 0 ? -g : g;
            };
            const int64_t gu = dir(u), gv = dir(v);
            if (gu > 0 && umax > umin) --umax;
            if (gu < 0 && umax > umin) ++umin;
            if (gv > 0 && vmax > vmin) --vmax;
            if (gv < 0 && vmax > vmin) ++vmin;
            for (int i = 0; i < 3; ++i) {
                if (gu < 0) in.us[i] += 1.0f;
                if (gv < 0) in.vs[i] += 1.0f;
            }
        }
    }
    page_limits(umin, umax, &lim[0], &lim[2]);
    page_limits(vmin, vmax, &lim[1], &lim[3]);
}

// A new texture bound on `unit`, clamped at the edges, after draining
// pending GL errors so that the caller's check sees only its own.
static GLuint new_bound_texture(GLenum unit, GLint min_filter, GLint mag_filter) {
    drain_gl_errors();
    GLuint tex = 0;
    p_glActiveTexture(unit);
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

// Runs `upload` with rows unpacked tightly at `alignment`, then puts the
// unpack state back.
template <typename Upload>
static void unpack_tight(GLint alignment, Upload&& upload) {
    GLint saved_alignment = 4, saved_row_length = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved_alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &saved_row_length);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    upload();
    glPixelStorei(GL_UNPACK_ALIGNMENT, saved_alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, saved_row_length);
}

// ---------------------------------------------------------------------------
// Replacement textures: the session's image for a draw, kept as a texture
// found again by its two keys while the byte budget allows.

static int hd_gl_find(uint64_t a, uint64_t b) {
    const int slot = Tamarind::gl::hd_cache_hint(a, b);
    const int hinted = s_hd_gl_hint[slot] - 1;
    if (hinted >= 0 && s_hd_gl_cache[hinted].tex && s_hd_gl_cache[hinted].key_a == a &&
        s_hd_gl_cache[hinted].key_b == b) {
        return hinted;
    }
    for (int i = 0; i < kHdCacheEntries; ++i) {
        const HdCacheEntry& e = s_hd_gl_cache[i];
        if (e.tex && e.key_a == a && e.key_b == b) {
            s_hd_gl_hint[slot] = static_cast<int16_t>(i + 1);
            return i;
        }
    }
    return -1;
}

static int hd_acquire(const TexturedInput& in, const int lim[4], uint32_t window, GpuHdTextureImage* image) {
    const auto page = static_cast<uint16_t>(in.texpage), cx = static_cast<uint16_t>(in.clut_x),
               cy = static_cast<uint16_t>(in.clut_y);
    const int blended = in.blend >= 0 ? 1 : 0;
    if (s_hd_acquire_hook) return s_hd_acquire_hook(page, cx, cy, lim, window, blended, image);
    return gpu_hd_textures_acquire_gl_draw(page, cx, cy, lim, window, blended, image);
}

static void hd_release(GpuHdTextureImage* image) {
    if (s_hd_release_hook) {
        s_hd_release_hook(image);
    } else {
        gpu_hd_textures_release_image(image);
    }
}

// The entry that now holds the image's texture, or -1 when it cannot be
// cached (the draw then samples VRAM).
static int hd_gl_insert(const GpuHdTextureImage& im) {
    if (!s_hd_gl_cache_budget) s_hd_gl_cache_budget = Tamarind::gl::hd_cache_budget(psx_switch(PSX_SW_HD_GL_CACHE_MIB));
    int target = -1;
    for (int i = 0; i < kHdCacheEntries && target < 0; ++i) {
        if (!s_hd_gl_cache[i].tex) target = i;
    }
    if (!Tamarind::gl::hd_image_cacheable(im.pixels != nullptr, im.width, im.height, im.stride, im.span_u, im.span_v,
                                          s_gl_max_dim, s_hd_gl_cache_budget)) {
        return -1;
    }
    const uint64_t bytes = static_cast<uint64_t>(im.height) * im.stride;
    while (target < 0 || s_hd_gl_cache_bytes + bytes > s_hd_gl_cache_budget) {
        int victim = -1;
        for (int i = 0; i < kHdCacheEntries; ++i) {
            const HdCacheEntry& e = s_hd_gl_cache[i];
            if (e.tex && (victim < 0 || e.last_use < s_hd_gl_cache[victim].last_use)) victim = i;
        }
        if (victim < 0) return -1;
        // Primitives waiting in the batches and the queue may still sample it.
        flush_pending(kSiteHdEvict);
        HdCacheEntry& e = s_hd_gl_cache[victim];
        glDeleteTextures(1, &e.tex);
        gpu_hd_textures_note_gl_cache(1);
        s_hd_gl_cache_bytes -= e.bytes;
        e = HdCacheEntry{};
        target = victim;
    }
    GLuint tex = new_bound_texture(GL_TEXTURE2, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    if (s_tex_aniso > 1) {
        // An extension on 3.3: a driver without it refuses the parameter,
        // which says nothing about the image.
        glTexParameterf(GL_TEXTURE_2D, kGlTextureMaxAnisotropy, static_cast<float>(s_tex_aniso));
        drain_gl_errors();
    }
    unpack_tight(4, [&] {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(im.width), static_cast<GLsizei>(im.height), 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, im.pixels);
    });
    if (p_glGenerateMipmap) p_glGenerateMipmap(GL_TEXTURE_2D);
    const bool failed = glGetError() != GL_NO_ERROR || s_fail_hd_upload;
    glBindTexture(GL_TEXTURE_2D, 0);
    p_glActiveTexture(GL_TEXTURE0);
    if (failed) {
        glDeleteTextures(1, &tex);
        return -1;
    }
    s_hd_gl_cache_bytes += bytes;
    HdCacheEntry& e = s_hd_gl_cache[target];
    e.key_a = im.cache_key;
    e.key_b = im.generation;
    e.last_use = ++s_hd_gl_cache_clock;
    e.tex = tex;
    e.bytes = bytes;
    e.width = im.width;
    e.height = im.height;
    s_hd_gl_hint[Tamarind::gl::hd_cache_hint(im.cache_key, im.generation)] = static_cast<int16_t>(target + 1);
    gpu_hd_textures_note_gl_cache(0);
    return target;
}

// What a draw's vertices carry of its replacement: the texture (0 none), the
// page area the image covers and how the shader samples it.
struct HdDraw {
    GLuint tex = 0;
    float source[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int mode = 0;
};

static HdDraw hd_lookup(const TexturedInput& in, const int lim[4], uint32_t window, GpuHdTextureImage* image) {
    HdDraw d;
    if (!hd_acquire(in, lim, window, image)) return d;
    // An image without a native extent would be sampled at infinity.
    if (image->span_u == 0 || image->span_v == 0) return d;
    int i = hd_gl_find(image->cache_key, image->generation);
    if (i >= 0) {
        s_hd_gl_cache[i].last_use = ++s_hd_gl_cache_clock;
    } else {
        i = hd_gl_insert(*image);
        if (i < 0) return d;
    }
    gpu_hd_textures_note_applied();
    d.tex = s_hd_gl_cache[i].tex;
    d.source[0] = static_cast<float>(image->origin_u);
    d.source[1] = static_cast<float>(image->origin_v);
    d.source[2] = static_cast<float>(image->span_u);
    d.source[3] = static_cast<float>(image->span_v);
    d.mode = image->kind;
    return d;
}

static void gpu_textured_triangle(TexturedInput in) {
    const bool dither = s_dither_mode && s_dither_bit && !in.raw && !s_prim_rect;
    int filter;
    const bool precise = in.limits ? (s_projected_uv_valid && (s_pc_valid || s_pq_valid)) : (s_pc_valid || s_pq_valid);
    if (s_selected_bank_tex) {
        filter = 0;
    } else if (precise) {
        filter = s_tex_filter + (s_tex_lod ? 16 : 0);
    } else {
        filter = s_tex_filter == 2 ? 0 : s_tex_filter;
    }
    int lim[4];
    if (in.limits) {
        std::memcpy(lim, in.limits, sizeof lim);
    } else {
        triangle_limits(in, lim);
    }
    ++s_scene_prims_tex;
    const int page_x = (in.texpage & 15) * 64, page_y = ((in.texpage >> 4) & 1) * 256;
    const int depth = std::min((in.texpage >> 7) & 3, 2);
    flush_cpu_upload();
    if (s_pack_dirty.valid) {
        if (s_selected_bank_tex) {
            if (s_selected_bank_live_clut) flush_pack_if_sampling(-1, 0, depth, in.clut_x, in.clut_y);
        } else {
            flush_pack_if_sampling(page_x, page_y, depth, in.clut_x, in.clut_y);
        }
    }
    const uint32_t window = static_cast<uint32_t>(s_tw_mask_x | s_tw_mask_y << 5 | s_tw_off_x << 10 | s_tw_off_y << 15);
    GpuHdTextureImage image{};
    const bool asked = s_hd_native_authority && !s_selected_bank_tex;
    const HdDraw hd = asked ? hd_lookup(in, lim, window, &image) : HdDraw{};
    mark_prim_dirty(in.xs, in.ys);
    flush_flat_batch_impl(kSiteTexturedAdd);
    const int gate = bd_prim_gate(in.xs, true);
    const int bank_batchable = mod_texture_bank_batchable(s_selected_bank_tex != 0, s_mask_check, in.blend);
    const int depth_mode = pgxp_tri_depth_mode(in.blend);
    if (depth_mode == 1) depth_before_tri();
    const int b3d = (s_bcls_on && s_pc_valid && s_pz_valid) ? 1 : 0;
    const uint64_t cls = gl_batch_classify(in.blend, s_mask_check, bank_batchable);
    const int key = static_cast<int32_t>(cls & 0xFFFFFFFFu);
    const int isolate = static_cast<int>(cls >> 32);
    const GLuint hd_tex = hd.tex;
    const int twin[4] = {s_tw_mask_x, s_tw_mask_y, s_tw_off_x, s_tw_off_y};
    if (s_tb_n) {
        int reason = -1;
        if (s_tb_bank_tex != s_selected_bank_tex || s_tb_bank_live_clut != s_selected_bank_live_clut ||
            s_tb_hd_tex != hd_tex || isolate) {
            reason = 0;
        } else if (s_tb_semi != key) {
            reason = 1;
        } else if (s_tb_mask != s_mask_set) {
            reason = 2;
        } else if (s_mask_check && s_tb_filter != filter) {
            reason = 3;
        } else if (s_tb_gate != gate) {
            reason = 4;
        } else if ((s_mask_check || !s_twin_batching) && std::memcmp(s_tb_twin, twin, sizeof twin) != 0) {
            reason = 5;
        } else if (s_tb_depth != depth_mode || (s_bcls_on && s_tb_b3d != b3d)) {
            reason = 7;
        }
        if (reason >= 0) {
            ++s_batch_reason[reason];
            flush_tex_batch_impl(kSiteTexturedBreak);
        }
    }
    if (s_tb_n > 8187) {
        ++s_batch_reason[6];
        flush_tex_batch_impl(kSiteTexturedBreak);
    }
    if (s_tb_n == 0) {
        s_tb_semi = key;
        s_tb_mask = s_mask_set;
        s_tb_filter = filter;
        s_tb_gate = gate;
        std::memcpy(s_tb_twin, twin, sizeof twin);
        s_tb_depth = depth_mode;
        s_tb_b3d = b3d;
        s_tb_bank_tex = s_selected_bank_tex;
        s_tb_bank_live_clut = s_selected_bank_live_clut;
        s_tb_hd_tex = hd_tex;
    }
    const float semi = (in.blend < 0 ? 0.0f : static_cast<float>(in.blend + 1)) + (dither ? 8.0f : 0.0f);
    const float twin_word = static_cast<float>(window);
    for (int i = 0; i < 3; ++i) {
        float* v = &s_tb[(s_tb_n + i) * kTexFloats];
        v[0] = s_pc_valid ? s_pc_x[i] : static_cast<float>(in.xs[i]);
        v[1] = s_pc_valid ? s_pc_y[i] : static_cast<float>(in.ys[i]);
        v[2] = s_projected_uv_valid ? s_projected_u[i] : in.us[i];
        v[3] = s_projected_uv_valid ? s_projected_v[i] : in.vs[i];
        v[4] = in.rgb[i * 3];
        v[5] = in.rgb[i * 3 + 1];
        v[6] = in.rgb[i * 3 + 2];
        v[7] = 1.0f;
        v[8] = static_cast<float>(page_x);
        v[9] = static_cast<float>(page_y);
        v[10] = static_cast<float>(in.clut_x);
        v[11] = static_cast<float>(in.clut_y);
        v[12] = static_cast<float>(depth);
        v[13] = static_cast<float>(in.raw);
        for (int k = 0; k < 4; ++k) v[14 + k] = static_cast<float>(lim[k]);
        v[18] = semi;
        v[19] = s_pq_valid ? s_pq[i] : 0.0f;
        v[20] = twin_word;
        for (int k = 0; k < 4; ++k) v[21 + k] = hd.source[k];
        v[25] = static_cast<float>(hd.mode);
        v[26] = static_cast<float>(filter);
    }
    float* tri = &s_tb[s_tb_n * kTexFloats];
    if (s_pc_valid && s_pz_valid) {
        if (depth_mode == 1 && s_pgxp_seam && seam_grow(tri, kTexFloats, 4, 2) && s_pq_valid) {
            for (int i = 0; i < 3; ++i) tri[i * kTexFloats + 19] = s_pq[i];
        }
        for (int i = 0; i < 3; ++i) tri[i * kTexFloats + 7] = tex_depth_code(s_pz[i]);
    }
    log_triangle('T', depth_mode, in.blend, tri, kTexFloats);
    s_tb_n += 3;
    if (isolate) flush_tex_batch_impl(kSiteTexturedIsolate);
    if (asked) hd_release(&image);
}


// A triangle given in homogeneous coordinates, clipped against the near
// plane, the wide surface and the drawing area, drawn as a fan of
// perspective-correct textured triangles.
static void draw_projected_now(const double v[3][8], int tpage, int clut_x, int clut_y, int raw, int semi,
                               int perspective) {
    const double xmin = std::min(g_wide_cur_base - (s_view_shift + g_wide_off), s_area_x1);
    const double xmax = std::max(g_wide_w - (s_view_shift + g_wide_off - g_wide_cur_base), s_area_x2 + 1);
    double clipped[8][8];
    const int n = clip_projected(v, xmin, xmax, s_area_y1, s_area_y2, clipped);
    int lim[4] = {static_cast<int>(std::min({v[0][3], v[1][3], v[2][3]})),
                  static_cast<int>(std::min({v[0][4], v[1][4], v[2][4]})),
                  static_cast<int>(std::max({v[0][3], v[1][3], v[2][3]})),
                  static_cast<int>(std::max({v[0][4], v[1][4], v[2][4]}))};
    for (int i = 1; i + 1 < n; ++i) {
        const double* tri[3] = {clipped[0], clipped[i], clipped[i + 1]};
        TexturedInput in{};
        for (int k = 0; k < 3; ++k) {
            const double* c = tri[k];
            s_pc_x[k] = static_cast<float>(c[0] / c[2]);
            s_pc_y[k] = static_cast<float>(c[1] / c[2]);
            s_pq[k] = static_cast<float>(1.0 / c[2]);
            s_projected_u[k] = static_cast<float>(c[3]);
            s_projected_v[k] = static_cast<float>(c[4]);
            in.xs[k] = static_cast<int>(std::floor(c[0] / c[2]));
            in.ys[k] = static_cast<int>(std::floor(c[1] / c[2]));
            in.us[k] = static_cast<float>(static_cast<int>(c[3]));
            in.vs[k] = static_cast<float>(static_cast<int>(c[4]));
            in.rgb[k * 3] = static_cast<float>(c[5]);
            in.rgb[k * 3 + 1] = static_cast<float>(c[6]);
            in.rgb[k * 3 + 2] = static_cast<float>(c[7]);
        }
        s_pc_valid = 1;
        s_pq_valid = perspective ? 1 : 0;
        s_projected_uv_valid = 1;
        in.texpage = tpage;
        in.clut_x = clut_x;
        in.clut_y = clut_y;
        in.raw = raw;
        in.blend = semi;
        in.limits = lim;
        gpu_textured_triangle(in);
        s_pz_valid = 0;
    }
    clear_triangle_inputs();
}

static void modulation_rgb(float rgb[9]) {
    for (int i = 0; i < 3; ++i) {
        rgb[i * 3] = static_cast<float>(s_mod_r) / 255.0f;
        rgb[i * 3 + 1] = static_cast<float>(s_mod_g) / 255.0f;
        rgb[i * 3 + 2] = static_cast<float>(s_mod_b) / 255.0f;
    }
}

static void gpu_textured_rect(int x, int y, int w, int h, int us, int vs, int ue, int ve, int clut_x, int clut_y,
                              int texpage, int blend) {
    float rgb[9];
    modulation_rgb(rgb);
    int lim[4];
    auto axis = [](int s, int e, int* lo_out, int* hi_out) {
        int hi = std::max(s, e), lo = std::min(s, e);
        if (e > s && lo < hi) {
            --hi;
        } else if (e < s && lo < hi) {
            ++lo;
        }
        page_limits(lo, hi, lo_out, hi_out);
    };
    axis(us, ue, &lim[0], &lim[2]);
    axis(vs, ve, &lim[1], &lim[3]);
    if (ue < us) {
        ++us;
        ++ue;
    }
    if (ve < vs) {
        ++vs;
        ++ve;
    }
    TexturedInput a{};
    const int xs1[3] = {x, x + w, x}, ys1[3] = {y, y, y + h};
    const float u1[3] = {static_cast<float>(us), static_cast<float>(ue), static_cast<float>(us)};
    const float v1[3] = {static_cast<float>(vs), static_cast<float>(vs), static_cast<float>(ve)};
    const int xs2[3] = {x + w, x, x + w}, ys2[3] = {y, y + h, y + h};
    const float u2[3] = {static_cast<float>(ue), static_cast<float>(us), static_cast<float>(ue)};
    const float v2[3] = {static_cast<float>(vs), static_cast<float>(ve), static_cast<float>(ve)};
    for (int t = 0; t < 2; ++t) {
        std::memcpy(a.xs, t ? xs2 : xs1, sizeof a.xs);
        std::memcpy(a.ys, t ? ys2 : ys1, sizeof a.ys);
        std::memcpy(a.us, t ? u2 : u1, sizeof a.us);
        std::memcpy(a.vs, t ? v2 : v1, sizeof a.vs);
        std::memcpy(a.rgb, rgb, sizeof rgb);
        a.texpage = texpage;
        a.clut_x = clut_x;
        a.clut_y = clut_y;
        a.raw = s_mod_raw;
        a.blend = blend;
        a.limits = lim;
        gpu_textured_triangle(a);
    }
}

// ---------------------------------------------------------------------------
// VRAM fill and copy.

// One non-wrapping piece of a fill: the colour with alpha 0 and a cleared
// mask stencil, recorded for the native and the CPU copies of VRAM. The
// caller has bound the surface, set its viewport and enabled scissoring.
static void fill_segment(int x, int y, int w, int h, float r, float g, float b) {
    const int S = s_hr_scale;
    glScissor(x * S, y * S, w * S, h * S);
    glClearColor(r, g, b, 0.0f);
    glClearStencil(0);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Recorded clipped to VRAM; an empty clip records nothing.
    rect_add(&s_pack_dirty, x, y, x + w - 1, y + h - 1);
    if (!cpu_is_authority()) rect_add(&s_cpu_dirty, x, y, x + w - 1, y + h - 1);
}

static void gl_fill_body(int x, int y, int w, int h, uint16_t colour) {
    if (w < 1 || h < 1) return;
    flush_both(kSiteFill);
    flush_cpu_upload();
    x &= 1023;
    y &= 511;
    w = std::min(w, 1024);
    h = std::min(h, 512);
    VramRect parts[4];
    const int n = split_wrapped(x, y, w, h, parts);
    const int S = s_hr_scale;
    p_glBindFramebuffer(GL_FRAMEBUFFER, s_hr_fbo);
    glViewport(0, 0, 1024 * S, 512 * S);
    glEnable(GL_SCISSOR_TEST);
    auto chan = [](int k) { return s_accurate_blend ? (k & 31) * 8.0f / 255.0f : (k & 31) / 31.0f; };
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    for (int i = 0; i < n; ++i) {
        const VramRect& r = parts[i];
        fill_segment(r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, chan(colour), chan(colour >> 5), chan(colour >> 10));
    }
    for (int i = 0; i < n; ++i) {
        const VramRect& r = parts[i];
        hiw_clear_rect(r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, chan(colour), chan(colour >> 5), chan(colour >> 10));
    }
    glDisable(GL_SCISSOR_TEST);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!cpu_is_authority()) s_gpu_dirty = 1;
    coh_record(2, x, y, x + w - 1, y + h - 1);
}

static void gpu_copy_rect(int sx, int sy, int dx, int dy, int w, int h) {
    if (w < 1 || h < 1) return;
    flush_both(kSiteCopy);
    flush_cpu_upload();
    sx = std::max(sx, 0);
    sy = std::max(sy, 0);
    dx = std::max(dx, 0);
    dy = std::max(dy, 0);
    w = std::min({w, 1024 - sx, 1024 - dx});
    h = std::min({h, 512 - sy, 512 - dy});
    if (w <= 0 || h <= 0) return;
    const int S = s_hr_scale;
    if (!stage_tex_grow(s_scratch_tex, &s_scratch_w, &s_scratch_h, w * S, h * S, "copy/stencil scratch",
                        &s_scratch_refused_logged)) {
        return;
    }
    glDisable(GL_SCISSOR_TEST);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_hr_fbo);
    p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s_scratch_fbo);
    p_glBlitFramebuffer(sx * S, sy * S, (sx + w) * S, (sy + h) * S, 0, 0, w * S, h * S, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    hr_begin(0);
    glScissor(dx * S, dy * S, w * S, h * S);
    cap_blend(false);
    p_glUseProgram(s_blit_prog);
    p_glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s_scratch_tex);
    p_glUniform1i(s_uBlitSrc, 0);
    p_glUniform1i(s_uBlitMaskset, s_mask_set);
    p_glUniform1i(s_uBlitSrcDiv, 1);
    p_glUniform2i(s_uBlitSrcOff, -dx * S, -dy * S);
    blit_rect_vertices(static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(dx + w),
                       static_cast<float>(dy + h));
    blit_copy_passes(s_uBlitPass);
    hr_end();
    hiw_copy_rect(sx, sy, dx, dy, w, h);
    const int x1 = std::min(dx + w - 1, 1023), y1 = dy + h - 1;
    rect_add(&s_pack_dirty, dx, dy, x1, y1);
    if (!cpu_is_authority()) {
        rect_add(&s_cpu_dirty, dx, dy, x1, y1);
        s_gpu_dirty = 1;
    }
    coh_record(3, sx, sy, sx + w - 1, sy + h - 1);
    coh_record(4, dx, dy, dx + w - 1, dy + h - 1);
}

// ---------------------------------------------------------------------------
// Mask-bit stencils. Stencil bit 0 mirrors each surface's mask bits (the
// colour alpha); draws that write colour alone leave it stale, so the stale
// area is kept and rebuilt only before a mask-tested draw.

static uint64_t s_wst_rebuilds = 0, s_wst_px = 0, s_wst_deferred = 0;

static bool wide_stencil_full() {
    static const int on = [] {
        const char* v = psx_switch(PSX_SW_GL_WIDE_STENCIL_FULL);
        return v && v[0] == '1';
    }();
    return on != 0;
}

// One pass over (x, y, w, h) of a target: its colour is copied to the
// scratch first, since a surface cannot be sampled while it is the target.
static void stencil_tile_pass(GLuint fbo, int W, int H, int x, int y, int w, int h) {
    glDisable(GL_SCISSOR_TEST);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s_scratch_fbo);
    p_glBlitFramebuffer(x, y, x + w, y + h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    p_glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, W, H);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    cap_blend(false);
    cap_stencil(true);
    // Only bit 0: the other bits belong to the bloom-source passes.
    glStencilMask(1);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    p_glUseProgram(s_stencil_prog);
    p_glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s_scratch_tex);
    p_glUniform1i(s_uStencilSrc, 0);
    p_glUniform2i(s_uStencilOff, x, y);
    p_glBindVertexArray(s_empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

static void stencil_pass_end() {
    p_glUniform2i(s_uStencilOff, 0, 0);
    cap_stencil(false);
    glDisable(GL_SCISSOR_TEST);
    p_glBindVertexArray(0);
    p_glUseProgram(0);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

static void rebuild_target_stencil_tiled(GLuint fbo, int W, int H, int x, int y, int w, int h) {
    const int cx0 = std::max(x, 0), cy0 = std::max(y, 0), cx1 = std::min(x + w, W), cy1 = std::min(y + h, H);
    if (cx1 <= cx0 || cy1 <= cy0) return;
    w = cx1 - cx0;
    h = cy1 - cy0;
    if (!stage_tex_grow(s_scratch_tex, &s_scratch_w, &s_scratch_h, std::min(w, 2048), std::min(h, 2048),
                        "copy/stencil scratch", &s_scratch_refused_logged)) {
        return;
    }
    // Surfaces are at most 32 x 1024 by 32 x 512 pixels: 16 x 8 tiles.
    int tiles[128][4];
    const int n = std::min(stencil_tiles(cx0, cy0, w, h, tiles, 128), 128);
    for (int i = 0; i < n; ++i) stencil_tile_pass(fbo, W, H, tiles[i][0], tiles[i][1], tiles[i][2], tiles[i][3]);
    stencil_pass_end();
}

static void rebuild_target_stencil(GLuint fbo, int W, int H) {
    if (!stage_tex_grow(s_scratch_tex, &s_scratch_w, &s_scratch_h, W, H, "copy/stencil scratch",
                        &s_scratch_refused_logged)) {
        return;
    }
    stencil_tile_pass(fbo, W, H, 0, 0, W, H);
    stencil_pass_end();
}

static int wide_slot_of_fbo(GLuint fbo) {
    for (int i = 0; fbo && i < 4; ++i) {
        if (s_wide_fbo[i] == fbo) return i;
    }
    return -1;
}

static void wst_add(int slot, int x0, int y0, int x1, int y1) {
    if (slot < 0 || slot > 3) return;
    s_wst[slot] = stale_add(s_wst[slot], x0, y0, x1, y1, g_wide_w);
}

static void wst_note_draw(GLuint fbo, const float* v, int count, int stride, int xoff, float xscale, float xcenter) {
    const int slot = wide_slot_of_fbo(fbo);
    if (slot < 0) return;
    const StaleRect r = wide_draw_area(v, count, stride, xoff, xscale, xcenter, g_wide_w);
    wst_add(slot, r.x0, r.y0, r.x1, r.y1);
}

static void wst_rebuild_part(int slot, const StaleRect& r) {
    const int S = s_out_scale;
    rebuild_target_stencil_tiled(s_wide_fbo[slot], g_wide_w * S, 512 * S, r.x0 * S, r.y0 * S, (r.x1 - r.x0) * S,
                                 (r.y1 - r.y0) * S);
    ++s_wst_rebuilds;
    s_wst_px += static_cast<uint64_t>(r.x1 - r.x0) * static_cast<uint64_t>(r.y1 - r.y0);
}

static void wst_rebuild(int slot, int bands_only) {
    const StaleRect r = s_wst[slot];
    if (r.empty() || !s_wide_fbo[slot]) return;
    const int off = g_wide_off, e = g_wide_w - off;
    if (!bands_only || off < 1 || e <= off) {
        wst_rebuild_part(slot, r);
        s_wst[slot] = StaleRect{};
        return;
    }
    StaleRect parts[2], pending;
    const int n = stale_bands(r, off, e, parts, &pending);
    for (int i = 0; i < n; ++i) wst_rebuild_part(slot, parts[i]);
    // The frame part is replaced from VRAM before it is read in wide-fast
    // mode, so it may wait.
    if (!pending.empty()) ++s_wst_deferred;
    s_wst[slot] = pending;
}

static void wide_stencil_ready() {
    const int slot = wide_slot_of_fbo(g_wide_cur);
    if (slot < 0 || s_wst[slot].empty()) return;
    if (s_wide_fast && wide_fast_center_valid() && !s_view_enabled) return;
    hiw_flush_queue();
    wst_rebuild(slot, 0);
}

static void rebuild_mask_stencils() {
    hiw_flush_queue();
    if (s_out_scale < 2) {
        rebuild_target_stencil(s_hr_fbo, 1024 * s_hr_scale, 512 * s_hr_scale);
        for (int i = 0; i < 4; ++i) {
            if (s_wide_fbo[i]) rebuild_target_stencil(s_wide_fbo[i], g_wide_w * s_out_scale, 512 * s_hr_scale);
            s_wst[i] = StaleRect{};
        }
    } else {
        if (s_stencil_stale.valid) {
            const VramRect& r = s_stencil_stale;
            const int S = s_hr_scale;
            rebuild_target_stencil_tiled(s_hr_fbo, 1024 * S, 512 * S, r.x0 * S, r.y0 * S, (r.x1 - r.x0 + 1) * S,
                                         (r.y1 - r.y0 + 1) * S);
            const int O = s_out_scale;
            for (int i = 0; s_hiw && i < s_hiw_n; ++i) {
                const HiWindow& t = s_hiw_t[i];
                const int a = std::max(r.x0, t.x0), b = std::min(r.x1 + 1, t.x1);
                if (a >= b) continue;
                rebuild_target_stencil_tiled(t.fbo, (t.x1 - t.x0) * O, 512 * O, (a - t.x0) * O, r.y0 * O, (b - a) * O,
                                             (r.y1 - r.y0 + 1) * O);
            }
        }
        const int bands_only = (wide_fast_center_valid() && !s_view_enabled) ? 1 : 0;
        for (int i = 0; i < 4; ++i) {
            if (!s_wide_fbo[i]) continue;
            if (wide_stencil_full()) {
                wst_add(i, 0, 0, g_wide_w, 512);
                wst_rebuild(i, 0);
            } else {
                wst_rebuild(i, bands_only);
            }
        }
    }
    s_stencil_valid = 1;
    s_stencil_stale.valid = 0;
}

void gl_renderer_wide_stencil_state(int slot, int rect[4], uint64_t counts[3]) {
    if (rect && slot >= 0 && slot < 4) {
        rect[0] = s_wst[slot].x0;
        rect[1] = s_wst[slot].y0;
        rect[2] = s_wst[slot].x1;
        rect[3] = s_wst[slot].y1;
    }
    if (counts) {
        counts[0] = s_wst_rebuilds;
        counts[1] = s_wst_px;
        counts[2] = s_wst_deferred;
    }
}

// ---------------------------------------------------------------------------
// High-resolution windows: in window mode VRAM stays at 1x and the displayed
// columns are held again at the output scale, fed by the deferred queue.

static HiWindow* hiw_alloc_tile(int x0, int x1, unsigned mask) {
    const int S = s_out_scale;
    int spans[4][2];
    hiw_spans(spans);
    if (!hiw_fits(spans, s_hiw_n, x0, x1, mask, S, s_gl_max_dim, s_vram_budget)) return nullptr;
    const int W = (x1 - x0) * S, H = 512 * S;
    drain_gl_errors();
    HiWindow w{x0, x1, 0, 0, 0};
    w.tex = make_tex(GL_RGBA8, W, H, GL_RGBA, GL_UNSIGNED_BYTE);
    p_glGenRenderbuffers(1, &w.rb);
    p_glBindRenderbuffer(GL_RENDERBUFFER, w.rb);
    p_glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
    p_glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const bool ok = glGetError() == GL_NO_ERROR && make_fbo(&w.fbo, w.tex, w.rb) && glGetError() == GL_NO_ERROR;
    if (!ok || s_fail_hiw_alloc) {
        if (w.fbo) p_glDeleteFramebuffers(1, &w.fbo);
        p_glDeleteRenderbuffers(1, &w.rb);
        glDeleteTextures(1, &w.tex);
        if (!s_hiw_refused_logged) {
            log_line("tamarind: GL high-resolution window %dx%d failed to allocate; that display presents at 1x\n", W,
                     H);
            s_hiw_refused_logged = 1;
        }
        return nullptr;
    }
    // The 1x picture first, then what the old windows hold at the output
    // scale, so a merge keeps its detail.
    glDisable(GL_SCISSOR_TEST);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_hr_fbo);
    p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, w.fbo);
    p_glBlitFramebuffer(s_hr_scale * x0, 0, s_hr_scale * x1, 512 * s_hr_scale, 0, 0, W, H, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    for (int i = 0; i < s_hiw_n; ++i) {
        const HiWindow& o = s_hiw_t[i];
        const int a = std::max(x0, o.x0), b = std::min(x1, o.x1);
        if (a >= b) continue;
        p_glBindFramebuffer(GL_READ_FRAMEBUFFER, o.fbo);
        p_glBlitFramebuffer((a - o.x0) * S, 0, (b - o.x0) * S, H, (a - x0) * S, 0, (b - x0) * S, H,
                            GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    p_glBindFramebuffer(GL_FRAMEBUFFER, w.fbo);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int kept = 0;
    for (int i = 0; i < s_hiw_n; ++i) {
        HiWindow& o = s_hiw_t[i];
        if (mask & (1u << i)) {
            p_glDeleteFramebuffers(1, &o.fbo);
            p_glDeleteRenderbuffers(1, &o.rb);
            glDeleteTextures(1, &o.tex);
        } else {
            s_hiw_t[kept++] = o;
        }
    }
    s_hiw_t[kept] = w;
    s_hiw_n = kept + 1;
    ++s_hiw_grows;
    rebuild_target_stencil_tiled(w.fbo, W, H, 0, 0, W, H);
    const uint64_t s = static_cast<uint64_t>(std::max(1, S));
    log_line("tamarind: GL high-resolution window x=[%d,%d) at %dx: %dx%d (%llu MiB; %d tile%s)\n", x0, x1, S, W, H,
             static_cast<unsigned long long>(s * s * static_cast<uint64_t>(x1 - x0) / 256u), s_hiw_n,
             s_hiw_n == 1 ? "" : "s");
    return &s_hiw_t[s_hiw_n - 1];
}

static HiWindow* hiw_ensure(int x0, int x1) {
    if (!s_hiw || !s_raster_ok) return nullptr;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, 1024);
    if (x1 <= x0) return nullptr;
    hiw_flush_queue();
    int spans[4][2];
    hiw_spans(spans);
    const HiwPlan p = hiw_plan(spans, s_hiw_n, x0, x1);
    if (p.inside >= 0) return &s_hiw_t[p.inside];
    HiWindow* w = nullptr;
    if (s_hiw_n == 0) {
        w = hiw_alloc_tile(p.a, p.b, 0);
    } else {
        const unsigned all = (1u << s_hiw_n) - 1u;
        w = hiw_alloc_tile(p.u0, p.u1, p.u_mask);
        if (!w && p.o_mask != 0 && p.o_mask != all) w = hiw_alloc_tile(p.o0, p.o1, p.o_mask);
        if (!w) w = hiw_alloc_tile(p.a, p.b, 0);
    }
    if (!w && !s_hiw_refused_logged) {
        log_line("tamarind: GL high-resolution window [%d,%d) at %dx does not fit beside %d tile%s (GPU limit %d, "
                 "%llu MiB budget); that display presents at 1x\n",
                 p.a, p.b, s_out_scale, s_hiw_n, s_hiw_n == 1 ? "" : "s", s_gl_max_dim,
                 static_cast<unsigned long long>(s_vram_budget >> 20));
        s_hiw_refused_logged = 1;
    }
    return w;
}

static void hiw_free_all() {
    for (int i = 0; i < s_hiw_n; ++i) {
        p_glDeleteFramebuffers(1, &s_hiw_t[i].fbo);
        p_glDeleteRenderbuffers(1, &s_hiw_t[i].rb);
        glDeleteTextures(1, &s_hiw_t[i].tex);
        s_hiw_t[i] = HiWindow{};
    }
    s_hiw_n = 0;
}

// Clears (x, y, w, h) of VRAM in every window it overlaps; leaves the
// scissor on and the last window bound.
static void hiw_clear_rect(int x, int y, int w, int h, float r, float g, float b) {
    if (!s_hiw || s_hiw_n == 0 || w < 1 || h < 1) return;
    hiw_flush_queue();
    const int S = s_out_scale;
    for (int i = 0; i < s_hiw_n; ++i) {
        const HiWindow& t = s_hiw_t[i];
        const int a = std::max(x, t.x0), e = std::min(x + w, t.x1);
        if (a >= e) continue;
        p_glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glViewport(0, 0, (t.x1 - t.x0) * S, 512 * S);
        glEnable(GL_SCISSOR_TEST);
        glScissor((a - t.x0) * S, y * S, (e - a) * S, h * S);
        glClearColor(r, g, b, 0.0f);
        glClearStencil(0);
        glStencilMask(0xFF);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
}

static void hiw_blit_begin(const HiWindow& t, GLuint src, int div, int offx, int offy, int maskset) {
    const int S = s_out_scale;
    p_glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, (t.x1 - t.x0) * S, 512 * S);
    glEnable(GL_SCISSOR_TEST);
    cap_blend(false);
    p_glUseProgram(s_blit_hi_prog);
    p_glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, src);
    p_glUniform1i(s_uBhSrc, 0);
    p_glUniform1i(s_uBhMaskset, maskset);
    p_glUniform1i(s_uBhSrcDiv, div);
    p_glUniform2i(s_uBhSrcOff, offx, offy);
    p_glUniform1f(s_uBhShift, s_shift_hi);
    p_glUniform1f(s_uBhXoff, static_cast<float>(-t.x0));
    p_glUniform1f(s_uBhXhalf, static_cast<float>(t.x1 - t.x0) / 2.0f);
    p_glBindVertexArray(s_blit_vao);
    p_glBindBuffer(GL_ARRAY_BUFFER, s_blit_vbo);
}

// The uploaded rectangles again in every window they overlap (two passes,
// as into VRAM: the mask bit goes to stencil bit 0).
static void hiw_upload_rects(const UploadQueue& q) {
    if (!s_hiw || s_hiw_n == 0) return;
    hiw_flush_queue();
    const int S = s_out_scale;
    for (int i = 0; i < s_hiw_n; ++i) {
        const HiWindow& t = s_hiw_t[i];
        bool begun = false;
        for (int k = 0; k < q.n; ++k) {
            const VramRect& r = q.rects[k];
            const int a = std::max(r.x0, t.x0), e = std::min(r.x1 + 1, t.x1);
            if (a >= e) continue;
            if (!begun) {
                hiw_blit_begin(t, s_up_tex, S, t.x0, 0, 0);
                cap_stencil(true);
                glStencilMask(1);
                glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
                begun = true;
            }
            glScissor((a - t.x0) * S, r.y0 * S, (e - a) * S, (r.y1 - r.y0 + 1) * S);
            blit_rect_vertices(static_cast<float>(a), static_cast<float>(r.y0), static_cast<float>(e),
                               static_cast<float>(r.y1 + 1));
            blit_upload_passes(s_uBhPass);
        }
    }
    hr_end();
}

// A VRAM copy into the windows its destination overlaps. Destination columns
// whose source lies in a window take it at the output scale (through the
// window scratch), the others take the 1x copy already in the copy scratch
// (placed at its origin). The columns go in chunks the GPU can hold, in the
// order that reads each source before it is overwritten.
static void hiw_copy_rect(int sx, int sy, int dx, int dy, int w, int h) {
    if (!s_hiw || s_hiw_n == 0) return;
    hiw_flush_queue();
    const int S = s_out_scale;
    int lo = dx + w, hi = dx;
    for (int i = 0; i < s_hiw_n; ++i) {
        const int a = std::max(dx, s_hiw_t[i].x0), e = std::min(dx + w, s_hiw_t[i].x1);
        if (a >= e) continue;
        lo = std::min(lo, a);
        hi = std::max(hi, e);
    }
    if (lo >= hi) return;
    const int chunk = s_gl_max_dim > 0 ? std::max(1, s_gl_max_dim / S) : hi - lo;
    const bool forward = sx >= dx;
    std::vector<char> marked;
    for (int k = 0; k * chunk < hi - lo; ++k) {
        const int a = forward ? lo + k * chunk : std::max(lo, hi - (k + 1) * chunk);
        const int b = forward ? std::min(hi, a + chunk) : hi - k * chunk;
        marked.assign(static_cast<size_t>(b - a), 0);
        // The chunk's source columns held by windows, into the window scratch.
        const int sa = a - dx + sx, sb = b - dx + sx;
        if (s_hiw_scratch_tex &&
            stage_tex_grow(s_hiw_scratch_tex, &s_hiw_scratch_w, &s_hiw_scratch_h, (b - a) * S, h * S,
                           "high-resolution copy scratch", &s_hiw_scratch_refused_logged)) {
            glDisable(GL_SCISSOR_TEST);
            p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s_hiw_scratch_fbo);
            for (int i = 0; i < s_hiw_n; ++i) {
                const HiWindow& o = s_hiw_t[i];
                const int p0 = std::max(sa, o.x0), p1 = std::min(sb, o.x1);
                if (p0 >= p1) continue;
                p_glBindFramebuffer(GL_READ_FRAMEBUFFER, o.fbo);
                p_glBlitFramebuffer((p0 - o.x0) * S, sy * S, (p1 - o.x0) * S, (sy + h) * S, (p0 - sa) * S, 0,
                                    (p1 - sa) * S, h * S, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                std::fill(marked.begin() + (p0 - sa), marked.begin() + (p1 - sa), 1);
            }
            p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        for (int i = 0; i < s_hiw_n; ++i) {
            const HiWindow& t = s_hiw_t[i];
            const int t0 = std::max(a, t.x0), t1 = std::min(b, t.x1);
            for (int r0 = t0; r0 < t1;) {
                const char m = marked[static_cast<size_t>(r0 - a)];
                int r1 = r0 + 1;
                while (r1 < t1 && marked[static_cast<size_t>(r1 - a)] == m) ++r1;
                // Window pixel p shows source pixel p / div + off.
                if (m) {
                    hiw_blit_begin(t, s_hiw_scratch_tex, 1, (t.x0 - a) * S, -dy * S, s_mask_set);
                } else {
                    hiw_blit_begin(t, s_scratch_tex, S, t.x0 - dx, -dy, s_mask_set);
                }
                glScissor((r0 - t.x0) * S, dy * S, (r1 - r0) * S, h * S);
                blit_rect_vertices(static_cast<float>(r0), static_cast<float>(dy), static_cast<float>(r1),
                                   static_cast<float>(dy + h));
                blit_copy_passes(s_uBhPass);
                r0 = r1;
            }
        }
    }
    hr_end();
}

// ---------------------------------------------------------------------------
// The deferred queue: batches drawn into VRAM are copied here and replayed
// later into the windows they overlap and into their wide surface.

// Grows the queue to take one more command of `count` vertices; false when
// memory is short (what was there stays).
static bool hq_reserve(int count, int fpv) {
    if (s_hq_fail_growth) return false;
    if (s_hq_n == s_hq_cap) {
        const int cap = s_hq_cap == 0 ? 256 : s_hq_cap * 2;
        auto* grown = static_cast<HqCmd*>(std::realloc(s_hq, static_cast<size_t>(cap) * sizeof(HqCmd)));
        if (!grown) return false;
        s_hq = grown;
        s_hq_cap = cap;
    }
    const uint64_t need = s_hq_vn + static_cast<uint64_t>(count) * static_cast<uint64_t>(fpv);
    if (need > s_hq_vcap) {
        uint64_t cap = s_hq_vcap;
        if (cap == 0) cap = need > 65536 ? 131072 : 65536;
        while (cap < need) cap *= 2;
        auto* grown = static_cast<float*>(std::realloc(s_hq_v, cap * sizeof(float)));
        if (!grown) return false;
        s_hq_v = grown;
        s_hq_vcap = cap;
    }
    return true;
}

static HqCmd* hiw_enqueue(int kind, const float* v, int count, int fpv) {
    if (!hq_reserve(count, fpv)) return nullptr;
    const uint64_t need = s_hq_vn + static_cast<uint64_t>(count) * static_cast<uint64_t>(fpv);
    HqCmd& c = s_hq[s_hq_n++];
    c = HqCmd{};
    c.kind = static_cast<uint8_t>(kind);
    c.voff = s_hq_vn;
    c.count = count;
    c.maskcheck = static_cast<uint8_t>(s_mask_check);
    c.area[0] = s_area_x1;
    c.area[1] = s_area_y1;
    c.area[2] = s_area_x2;
    c.area[3] = s_area_y2;
    c.depth = static_cast<uint8_t>(s_hq_depth_cur);
    std::memcpy(s_hq_v + s_hq_vn, v, static_cast<size_t>(count) * static_cast<size_t>(fpv) * sizeof(float));
    s_hq_vn = need;
    ++s_hq_cmds;
    return &c;
}

static void hiw_wide_set(HqCmd* c, int gate) {
    c->wide_fbo = g_wide_cur;
    c->wide_xoff = s_view_shift + g_wide_off - g_wide_cur_base;
    wide_bd_scale(gate, &c->xscale, &c->xcenter);
    const float* v = s_hq_v + c->voff;
    const int stride = c->kind == 1 ? kTexFloats : kGeoFloats;
    if (!c->maskcheck) wst_note_draw(g_wide_cur, v, c->count, stride, c->wide_xoff, c->xscale, c->xcenter);
    int y0 = 0, rows = 0;
    wide_rows(c->area[1], c->area[3], &y0, &rows);
    if (!s_hiw) {
        c->wsc[0] = s_view_pad_left;
        c->wsc[2] = g_wide_w - s_view_pad_left - s_view_pad_right;
    } else {
        c->wsc[0] = 0;
        c->wsc[2] = g_wide_w;
    }
    c->wsc[1] = y0;
    c->wsc[3] = rows;
}

static bool hiw_overlaps(int x1, int x2) {
    for (int i = 0; i < s_hiw_n; ++i) {
        if (x1 < s_hiw_t[i].x1 && s_hiw_t[i].x0 <= x2) return true;
    }
    return false;
}

// Queues a batch just drawn into VRAM; answers 1 when its wide pass was
// queued with it (the caller then skips drawing it now).
static int hiw_enqueue_batch(int kind, const float* v, int count, int blend, int maskset, const GLuint words[3],
                             int wide, int gate) {
    const bool windows_only = !wide || !g_wide_cur || s_ws_ablate != 0;
    if (windows_only && (!s_hiw || s_area_y2 < s_area_y1 || !hiw_overlaps(s_area_x1, s_area_x2))) return 0;
    // Out of memory the queue was drawn before the batch set up its state
    // (batch_queue_room): drawing its wide pass now keeps the order.
    HqCmd* c = hiw_enqueue(kind, v, count, kind == 1 ? kTexFloats : kGeoFloats);
    if (!c) return 0;
    c->blend = static_cast<int8_t>(blend);
    c->maskset = static_cast<uint8_t>(maskset != 0);
    if (words) std::memcpy(c->words, words, sizeof c->words);
    if (windows_only) return 0;
    hiw_wide_set(c, gate);
    return 1;
}

static int s_hq_prev_kind = 0;

static void hq_draw(const HqCmd& c) {
    const float* v = s_hq_v + c.voff;
    if (c.kind == 2) {
        if (s_hq_prev_kind != 2) {
            p_glUseProgram(s_geo_prog);
            p_glBindVertexArray(s_geo_vao);
            p_glBindBuffer(GL_ARRAY_BUFFER, s_geo_vbo);
        }
        if (c.blend < 0) {
            cap_blend(false);
        } else {
            apply_psx_blend(c.blend);
        }
        mask_stencil_ex(c.maskset, c.maskcheck);
        p_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.count) * kGeoFloats * sizeof(float), v,
                       GL_STREAM_DRAW);
        depth_apply_ex(c.depth, s_geo_uZbias);
        if (c.depth == 2) {
            glClearDepth(1.0);
            glClear(GL_DEPTH_BUFFER_BIT);
        } else {
            glDrawArrays(GL_TRIANGLES, 0, c.count);
            if (s_bcls_on) {
                bcls_geo_passes(GL_TRIANGLES, c.count, c.blend, c.blend < 0, true, c.maskset, c.maskcheck);
            }
        }
        depth_restore_ex(c.depth, 0, c.count, s_geo_uZbias);
    } else {
        tex_use(v, c.count);
        if (s_hq_prev_kind != 1) {
            p_glBindVertexArray(s_tex_vao);
            p_glBindBuffer(GL_ARRAY_BUFFER, s_tex_vbo);
        }
        bind_textured_resources(c.words[0], c.words[1], c.words[2]);
        p_glUniform1i(s_uMaskset, c.maskset);
        p_glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.count) * kTexFloats * sizeof(float), v,
                       GL_STREAM_DRAW);
        depth_apply_ex(c.depth, s_tex_uZbias);
        tex_draw_passes_ex(c.count, c.blend, c.maskset, c.maskcheck, 0, -1);
        depth_restore_ex(c.depth, 1, c.count, s_tex_uZbias);
    }
    s_hq_prev_kind = c.kind;
}

// Sets the placement uniforms of both programs (the last one stays in use).
static void hq_placement(float shift, float xoff, float xhalf) {
    p_glUseProgram(s_geo_prog);
    p_glUniform1f(s_geo_uShift, shift);
    p_glUniform1f(s_geo_uXoff, xoff);
    p_glUniform1f(s_geo_uXhalf, xhalf);
    p_glUseProgram(s_tex_prog);
    p_glUniform1f(s_tex_uShift, shift);
    p_glUniform1f(s_tex_uXoff, xoff);
    p_glUniform1f(s_tex_uXhalf, xhalf);
    s_hq_prev_kind = 0;
}

static void hq_stretch(float xscale, float xcenter) {
    p_glUseProgram(s_geo_prog);
    p_glUniform1f(s_geo_uXscale, xscale);
    p_glUniform1f(s_geo_uXcenter, xcenter);
    p_glUseProgram(s_tex_prog);
    p_glUniform1f(s_tex_uXscale, xscale);
    p_glUniform1f(s_tex_uXcenter, xcenter);
    s_hq_prev_kind = 0;
}

static void hiw_flush_tail() {
    const int S = s_out_scale;
    GLuint bound = 0;
    bool any = false;
    for (int i = 0; i < s_hq_n; ++i) {
        const HqCmd& c = s_hq[i];
        if (!c.wide_fbo) continue;
        // The mirror draws into the wide surfaces are timed as one pair.
        if (!any) Tamarind::gl::gl_perf_mirror_begin();
        if (c.wide_fbo != bound) {
            p_glBindFramebuffer(GL_FRAMEBUFFER, c.wide_fbo);
            glViewport(0, 0, g_wide_w * S, 512 * S);
            glEnable(GL_SCISSOR_TEST);
            hq_placement(s_shift_hi, 0.0f, static_cast<float>(g_wide_w) / 2.0f);
            p_glActiveTexture(GL_TEXTURE0);
            bound = c.wide_fbo;
            ++s_hq_wide_binds;
        }
        glScissor(c.wsc[0] * S, c.wsc[1] * S, c.wsc[2] * S, c.wsc[3] * S);
        if (c.kind == 1) {
            p_glUseProgram(s_tex_prog);
            p_glUniform1f(s_tex_uXoff, static_cast<float>(c.wide_xoff));
            p_glUniform1f(s_tex_uXscale, c.xscale);
            p_glUniform1f(s_tex_uXcenter, c.xcenter);
        } else {
            p_glUseProgram(s_geo_prog);
            p_glUniform1f(s_geo_uXoff, static_cast<float>(c.wide_xoff));
            p_glUniform1f(s_geo_uXscale, c.xscale);
            p_glUniform1f(s_geo_uXcenter, c.xcenter);
        }
        if (s_hq_prev_kind != c.kind) s_hq_prev_kind = 0;
        hq_draw(c);
        any = true;
    }
    if (any) {
        hq_stretch(1.0f, 0.0f);
        Tamarind::gl::gl_perf_mirror_end();
    }
    hq_placement(s_shift_hr, 0.0f, 512.0f);
    hr_end();
    s_hq_n = 0;
    s_hq_vn = 0;
}

static void hiw_flush_full() {
    ++s_hq_flushes;
    const int S = s_out_scale;
    for (int w = 0; w < s_hiw_n; ++w) {
        const HiWindow& t = s_hiw_t[w];
        bool begun = false;
        for (int i = 0; i < s_hq_n; ++i) {
            const HqCmd& c = s_hq[i];
            const int x0 = std::max(c.area[0], t.x0), x1 = std::min(c.area[2] + 1, t.x1);
            const int y0 = std::max(c.area[1], 0), y1 = std::min(c.area[3], 511) + 1;
            if (x0 >= x1 || y0 >= y1) continue;
            if (!begun) {
                p_glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
                glViewport(0, 0, (t.x1 - t.x0) * S, 512 * S);
                glEnable(GL_SCISSOR_TEST);
                hq_placement(s_shift_hi, static_cast<float>(-t.x0), static_cast<float>(t.x1 - t.x0) / 2.0f);
                p_glActiveTexture(GL_TEXTURE0);
                begun = true;
            }
            glScissor((x0 - t.x0) * S, y0 * S, (x1 - x0) * S, (y1 - y0) * S);
            hq_draw(c);
            ++s_hq_window_draws;
        }
    }
    hiw_flush_tail();
}

static void hiw_flush_queue() {
    if (s_hq_n == 0) return;
    if (s_hiw && s_hiw_n > 0) {
        hiw_flush_full();
    } else {
        ++s_hq_flushes;
        hiw_flush_tail();
    }
}

static void hiw_queue_free() {
    std::free(s_hq);
    std::free(s_hq_v);
    s_hq = nullptr;
    s_hq_v = nullptr;
    s_hq_n = s_hq_cap = 0;
    s_hq_vn = s_hq_vcap = 0;
}


// ---------------------------------------------------------------------------
// GL_BACKEND operations.

extern "C" {

static void glb_init(uint16_t* vram) {
    s_vram = vram;
    sw_renderer_init(vram);
}

static void glb_set_scale(int n) {
    s_req_scale = std::clamp(n, 1, 32);
    sw_renderer_set_scale(1);
}

static int glb_scale(void) { return s_out_scale; }

static int glb_set_texture_filter(int f) {
    s_tex_filter = (static_cast<unsigned>(f) <= 3u) ? f : 0;
    sw_set_texture_filter(f != 0);
    return s_tex_filter;
}

static int glb_texture_filter(void) { return s_tex_filter; }

static void glb_set_semi_transparency(int enabled, int mode) {
    s_semi_en = enabled ? 1 : 0;
    s_semi_mode = mode & 3;
    sw_set_semi_transparency(enabled, mode);
}

static void glb_set_mask_bits(int set, int check) {
    const int c = check != 0;
    if (c != s_mask_check) {
        flush_both(kSiteMaskCheck);
        if (c && s_raster_ok && !s_stencil_valid) {
            flush_cpu_upload();
            rebuild_mask_stencils();
        }
    }
    s_mask_check = c;
    s_mask_set = set != 0;
    sw_set_mask_bits(set, check);
}

static void glb_set_texture_window(uint32_t word) {
    s_tw_mask_x = word & 31;
    s_tw_mask_y = (word >> 5) & 31;
    s_tw_off_x = (word >> 10) & 31;
    s_tw_off_y = (word >> 15) & 31;
    sw_set_texture_window(word);
}

static void glb_set_color_modulation(int r, int g, int b, int raw) {
    s_mod_r = r;
    s_mod_g = g;
    s_mod_b = b;
    s_mod_raw = raw;
    sw_set_color_modulation(r, g, b, raw);
}

static void glb_set_precise_triangle(int valid, int x0, int y0, int x1, int y1, int x2, int y2) {
    s_pc_valid = valid ? 1 : 0;
    if (valid) {
        const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
        for (int i = 0; i < 3; ++i) {
            s_pc_x[i] = static_cast<float>(xs[i]) / 65536.0f;
            s_pc_y[i] = static_cast<float>(ys[i]) / 65536.0f;
        }
    }
    sw_set_precise_triangle(valid, x0, y0, x1, y1, x2, y2);
}

static void glb_set_perspective_triangle(int valid, float q0, float q1, float q2) {
    s_pq_valid = (valid && q0 > 0.0f && q1 > 0.0f && q2 > 0.0f) ? 1 : 0;
    s_pq[0] = q0;
    s_pq[1] = q1;
    s_pq[2] = q2;
    sw_set_perspective_triangle(valid, q0, q1, q2);
}

static void glb_set_depth_triangle(int valid, float z0, float z1, float z2) {
    s_pz_valid = valid && z0 > 0.0f && z1 > 0.0f && z2 > 0.0f ? 1 : 0;
    s_pz[0] = z0;
    s_pz[1] = z1;
    s_pz[2] = z2;
}

static void glb_set_dither(int d) { s_dither_bit = d != 0; }

static void glb_fill_rect(int x, int y, int w, int h, uint16_t colour) {
    if (pass_guard_refuse_wrapped("fill", x, y, w, h)) return;
    if (s_depth_used) request_depth_clear(2);
    if (!authority_untextured([&] { sw_fill_rect(x, y, w, h, colour); })) return;
    gl_fill_body(x, y, w, h, colour);
}

static void glb_copy_rect(int sx, int sy, int dx, int dy, int w, int h) {
    if (pass_guard_refuse("copy", dx, dy, w, h)) return;
    if (!authority_untextured([&] { sw_copy_rect(sx, sy, dx, dy, w, h); })) return;
    gpu_copy_rect(sx, sy, dx, dy, w, h);
}

static void glb_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour) {
    if (authority_untextured([&] { sw_draw_flat_triangle(x0, y0, x1, y1, x2, y2, colour); })) {
        const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
        const uint16_t cs[3] = {colour, colour, colour};
        gpu_geometry_triangle(xs, ys, cs, blend_mode_now());
    }
    clear_triangle_inputs();
}

static void glb_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2, int y2,
                                      uint16_t c2) {
    s_prim_shaded = 1;
    if (authority_untextured([&] { sw_draw_gouraud_triangle(x0, y0, c0, x1, y1, c1, x2, y2, c2); })) {
        const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
        const uint16_t cs[3] = {c0, c1, c2};
        gpu_geometry_triangle(xs, ys, cs, blend_mode_now());
    }
    s_prim_shaded = 0;
    clear_triangle_inputs();
}

// A rectangle that fills the whole view is a backdrop: its rows are painted
// across the full wide surface, side bands included.
static void wide_backdrop_rows(int y, int h, uint16_t colour, int blend) {
    if (s_hq_n) {
        if (s_mask_check && s_out_scale > 1) wide_stencil_ready();
        hiw_flush_queue();
    }
    if (!s_mask_check) wst_add(wide_slot_of_fbo(g_wide_cur), 0, y, g_wide_w, y + h);
    const int S = s_out_scale;
    p_glBindFramebuffer(GL_FRAMEBUFFER, g_wide_cur);
    glViewport(0, 0, S * g_wide_w, S * 512);
    wide_band_scissor_x(0, g_wide_w);
    if (blend < 0) {
        cap_blend(false);
    } else {
        apply_psx_blend(blend);
    }
    mask_stencil_ex(s_mask_set, s_mask_check);
    p_glUseProgram(s_geo_prog);
    p_glUniform1f(s_geo_uXoff, 0.0f);
    p_glUniform1f(s_geo_uXhalf, static_cast<float>(g_wide_w) / 2.0f);
    if (s_hiw) p_glUniform1f(s_geo_uShift, s_shift_hi);
    const float code = s_mask_set ? 1.0f : 0.0f, x1 = static_cast<float>(g_wide_w);
    const float y0 = static_cast<float>(y), y1 = static_cast<float>(y + h);
    const float corners[6][2] = {{0, y0}, {x1, y0}, {0, y1}, {x1, y0}, {0, y1}, {x1, y1}};
    float v[6 * kGeoFloats];
    for (int i = 0; i < 6; ++i) geo_vertex(&v[i * kGeoFloats], corners[i][0], corners[i][1], colour, code);
    p_glBindVertexArray(s_geo_vao);
    p_glBindBuffer(GL_ARRAY_BUFFER, s_geo_vbo);
    p_glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    if (s_bcls_on) bcls_geo_passes(GL_TRIANGLES, 6, blend, blend < 0, blend >= 0, s_mask_set, s_mask_check);
    p_glUniform1f(s_geo_uXhalf, 512.0f);
    if (s_hiw) p_glUniform1f(s_geo_uShift, s_shift_hr);
    hr_end();
}

static void glb_draw_flat_rect(int x, int y, int w, int h, uint16_t colour) {
    if (!authority_untextured([&] { sw_draw_flat_rect(x, y, w, h, colour); })) return;
    if (w < 1 || h < 1) return;
    const int blend = blend_mode_now();
    const int visible = g_wide_w - 2 * g_wide_off;
    const bool backdrop = g_wide_cur && visible >= 1 && g_wide_cur_base >= x && x + w - g_wide_cur_base >= visible;
    if (backdrop) {
        // Its own batch, not replayed into the wide target: the rows are
        // painted there whole.
        flush_both(kSiteWide);
        s_wide_suppress = 1;
    }
    const uint16_t cs[3] = {colour, colour, colour};
    const int xs1[3] = {x, x + w, x}, ys1[3] = {y, y, y + h};
    const int xs2[3] = {x + w, x, x + w}, ys2[3] = {y, y + h, y + h};
    gpu_geometry_triangle(xs1, ys1, cs, blend);
    gpu_geometry_triangle(xs2, ys2, cs, blend);
    if (!backdrop) return;
    flush_flat_batch_impl(kSiteWide);
    s_wide_suppress = 0;
    if (s_ws_ablate != 1) wide_backdrop_rows(y, h, colour, blend);
}

static void glb_draw_line(int x0, int y0, int x1, int y1, uint16_t colour) {
    if (!authority_untextured([&] { sw_draw_line(x0, y0, x1, y1, colour); })) return;
    gpu_geometry_line(x0, y0, colour, x1, y1, colour, blend_mode_now());
}

static void glb_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1) {
    s_prim_shaded = 1;
    if (authority_untextured([&] { sw_draw_shaded_line(x0, y0, c0, x1, y1, c1); })) {
        gpu_geometry_line(x0, y0, c0, x1, y1, c1, blend_mode_now());
    }
    s_prim_shaded = 0;
}

static void glb_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2,
                                       int u2, int v2, int clut_x, int clut_y, int texpage) {
    authority_textured(
        [&] { sw_draw_textured_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, texpage); },
        [&] {
            TexturedInput in{{x0, x1, x2},
                             {y0, y1, y2},
                             {static_cast<float>(u0), static_cast<float>(u1), static_cast<float>(u2)},
                             {static_cast<float>(v0), static_cast<float>(v1), static_cast<float>(v2)},
                             {},
                             texpage,
                             clut_x,
                             clut_y,
                             s_mod_raw,
                             blend_mode_now(),
                             nullptr};
            modulation_rgb(in.rgb);
            gpu_textured_triangle(in);
        });
    clear_triangle_inputs();
}

static void glb_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1, int u1,
                                              int v1, uint32_t c1, int x2, int y2, int u2, int v2, uint32_t c2,
                                              int clut_x, int clut_y, int texpage, int raw) {
    authority_textured(
        [&] {
            sw_draw_shaded_textured_triangle(x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, clut_x,
                                             clut_y, texpage, raw);
        },
        [&] {
            TexturedInput in{{x0, x1, x2},
                             {y0, y1, y2},
                             {static_cast<float>(u0), static_cast<float>(u1), static_cast<float>(u2)},
                             {static_cast<float>(v0), static_cast<float>(v1), static_cast<float>(v2)},
                             {},
                             texpage,
                             clut_x,
                             clut_y,
                             raw,
                             blend_mode_now(),
                             nullptr};
            const uint32_t cs[3] = {c0, c1, c2};
            for (int i = 0; i < 3; ++i) {
                for (int k = 0; k < 3; ++k) in.rgb[i * 3 + k] = static_cast<float>((cs[i] >> (8 * k)) & 255) / 255.0f;
            }
            gpu_textured_triangle(in);
        });
    clear_triangle_inputs();
}

static void glb_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y, int texpage) {
    s_prim_rect = 1;
    authority_textured([&] { sw_draw_textured_rect(x, y, w, h, u, v, clut_x, clut_y, texpage); },
                       [&] {
                           if (w > 0 && h > 0) {
                               gpu_textured_rect(x, y, w, h, u, v, u + w, v + h, clut_x, clut_y, texpage,
                                                 blend_mode_now());
                           }
                       });
    s_prim_rect = 0;
}

static void glb_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x,
                                          int clut_y, int texpage) {
    s_prim_rect = 1;
    authority_textured([&] { sw_draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage); },
                       [&] {
                           if (w > 0 && h > 0) {
                               gpu_textured_rect(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage,
                                                 blend_mode_now());
                           }
                       });
    s_prim_rect = 0;
}

static void read_back_for_cpu() {
    if (s_raster_ok) depth24_upload_policy();
    ensure_cpu();
}

static int glb_render_display(uint32_t* out, int pitch, int x, int y, int w, int h) {
    read_back_for_cpu();
    return sw_render_display(out, pitch, x, y, w, h);
}

static int glb_render_display_hires(uint32_t* out, int pitch, int x, int y, int w, int h) {
    read_back_for_cpu();
    return sw_render_display_hires(out, pitch, x, y, w, h);
}

static void glb_vram_write(int x, int y, uint16_t value) {
    if (pass_guard_refuse("poke", x & 1023, y & 511, 1, 1)) return;
    if (s_raster_ok) depth24_upload_policy();
    sw_vram_write(x, y, value);
    up_add(x & 1023, y & 511, x & 1023, y & 511);
}

static uint16_t glb_vram_read(int x, int y) {
    read_back_for_cpu();
    return sw_vram_read(x, y);
}

static void glb_display_mode_changed() {
    if (s_raster_ok) depth24_upload_policy();
}

// A transfer onto the shown part of a 24-bit display, about the size of the
// picture: a movie frame, which the 24-bit path presents from the CPU copy.
static bool is_movie_frame(int x, int y, int w, int h) {
    if (!s_depth24_skip_up || on_render_thread() || !gpu_display_is_depth24()) return false;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    return Tamarind::gl::movie_frame_transfer(d.display_x, d.display_y, d.width, d.height, x, y, w, h);
}

static void glb_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src) {
    if (pass_guard_refuse_wrapped("upload", x, y, w, h)) return;
    if (s_raster_ok) depth24_upload_policy();
    sw_vram_transfer_in(x, y, w, h, src);
    if (is_movie_frame(x, y, w, h)) {
        if (w >= 1024 && h >= 512) {
            up_add_transfer(x, y, w, h);
            s_d24_skip_fb.active = 0;
        }
        if (gpu_display_is_depth24()) depth24_mark_scanout_band();
    } else {
        up_add_transfer(x, y, w, h);
    }
    coh_record(9, x, y, x + w - 1, y + h - 1);
}

static void glb_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst) {
    read_back_for_cpu();
    sw_vram_transfer_out(x, y, w, h, dst);
}

static void glb_set_draw_area(int x1, int y1, int x2, int y2) {
    if (s_depth_used && (x1 != s_area_x1 || y1 != s_area_y1 || x2 != s_area_x2 || y2 != s_area_y2)) {
        request_depth_clear(1);
    }
    flush_both(kSiteDrawArea);
    s_area_x1 = x1;
    s_area_y1 = y1;
    s_area_x2 = x2;
    s_area_y2 = y2;
    sw_set_draw_area(x1, y1, x2, y2);
}

static void glb_get_draw_area(int* x1, int* y1, int* x2, int* y2) { sw_get_draw_area(x1, y1, x2, y2); }

static void glb_set_draw_offset(int x, int y) {
    flush_both(kSiteDrawOffset);
    sw_set_draw_offset(x, y);
}

}  // extern "C"

static const GpuRenderBackend GL_BACKEND = {
    "opengl",
    glb_init,
    glb_set_scale,
    glb_scale,
    glb_set_texture_filter,
    glb_texture_filter,
    glb_set_semi_transparency,
    glb_set_mask_bits,
    glb_set_texture_window,
    glb_set_color_modulation,
    glb_set_precise_triangle,
    glb_set_perspective_triangle,
    glb_set_dither,
    glb_fill_rect,
    glb_copy_rect,
    glb_draw_flat_triangle,
    glb_draw_gouraud_triangle,
    glb_draw_textured_triangle,
    glb_draw_shaded_textured_triangle,
    glb_draw_flat_rect,
    glb_draw_textured_rect,
    glb_draw_textured_rect_scaled,
    glb_draw_line,
    glb_draw_shaded_line,
    glb_render_display,
    glb_render_display_hires,
    glb_vram_write,
    glb_vram_read,
    glb_vram_transfer_in,
    glb_vram_transfer_out,
    glb_set_draw_area,
    glb_get_draw_area,
    glb_set_draw_offset,
    glb_wide_configure,
    glb_wide_set_view,
    glb_wide_set_target,
    glb_wide_disable_target,
    glb_wide_clear,
    glb_wide_clear_margins,
    glb_render_wide_display,
    glb_wide_dump_full,
    glb_set_depth_triangle,
    nullptr,  // hd_texture_note
    nullptr,  // vram_upload_open
    glb_wide_feedback_rect,
    glb_display_mode_changed,
};

static void note_wide_recovery(int rescued) {
    if (rescued && s_raster_ok && g_wide_cur) ++s_wide_triangle_recovery_count;
}

// GPU-timed frames of the render thread, which dynamic resolution reads as
// its cost: each frame from its first record to the frame-boundary record
// (kind 37) is timed on the CPU, less the swaps and the idle waits inside
// it, and on the GPU with a time-elapsed query whose result is read once it
// is available, up to 8 frames later.

static uint64_t rthf_now_ns() {
    const uint64_t freq = SDL_GetPerformanceFrequency();
    return freq ? static_cast<uint64_t>(static_cast<double>(SDL_GetPerformanceCounter()) * 1e9 / freq) : 0;
}

static void rthf_open_frame() {
    if (s_rthf_open || !s_rthf_want.load()) return;
    if (s_rthf_qok.load() < 0) {
        const char* v = psx_switch(PSX_SW_DYNRES_GPU_TIMER);
        const bool ok = p_glGenQueries && p_glBeginQuery && p_glEndQuery && p_glGetQueryObjectui64v &&
                        !(v && v[0] == '0');
        if (ok) p_glGenQueries(32, s_rthf_q);
        s_rthf_qok.store(ok ? 1 : 0);
    }
    s_rthf_open = 1;
    s_rthf_taint = 0;
    s_rthf_t0 = rthf_now_ns();
    s_rthf_idle0 = rt_render_idle_ns();
    s_rthf_swap0 = s_rthf_swap_ns.load();
    s_rthf_has_q = 0;
    if (s_rthf_qok.load() == 1 && s_rthf_head - s_rthf_tail < kRthfSlots) {
        // One time-elapsed query at a time: presentation's own gives way.
        Tamarind::gl::gl_perf_end_open_query();
        p_glBeginQuery(GL_TIME_ELAPSED, s_rthf_q[s_rthf_head & (kRthfSlots - 1)]);
        s_rthf_has_q = 1;
    }
}

static void rthf_harvest() {
    while (s_rthf_tail != s_rthf_head) {
        const GLuint q = s_rthf_q[s_rthf_tail & (kRthfSlots - 1)];
        GLuint64 available = 0, gpu = 0;
        p_glGetQueryObjectui64v(q, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) break;
        p_glGetQueryObjectui64v(q, GL_QUERY_RESULT, &gpu);
        const uint64_t cpu = s_rthf_slot_cpu[s_rthf_tail & (kRthfSlots - 1)];
        s_rthf_gpu_ns.fetch_add(gpu);
        s_rthf_cpu_ns.fetch_add(cpu);
        s_rthf_cost_ns.fetch_add(std::max<uint64_t>(gpu, cpu));
        s_rthf_gpu_frames.fetch_add(1);
        s_rthf_frames.fetch_add(1);
        ++s_rthf_tail;
    }
}

static void rthf_close_frame() {
    if (!s_rthf_open) return;
    s_rthf_open = 0;
    if (s_rthf_has_q) p_glEndQuery(GL_TIME_ELAPSED);
    if (s_rthf_taint) {
        // The context left this thread inside the frame: nothing pending
        // can be trusted.
        s_rthf_head += s_rthf_has_q ? 1 : 0;
        s_rthf_tail = s_rthf_head;
        s_rthf_dropped.fetch_add(1);
        return;
    }
    const uint64_t spent = rthf_now_ns() - s_rthf_t0;
    const uint64_t away = (s_rthf_swap_ns.load() - s_rthf_swap0) + (rt_render_idle_ns() - s_rthf_idle0);
    const uint64_t cpu = spent > away ? spent - away : 0;
    if (s_rthf_has_q) {
        s_rthf_slot_cpu[s_rthf_head & (kRthfSlots - 1)] = cpu;
        ++s_rthf_head;
    } else {
        s_rthf_cpu_ns.fetch_add(cpu);
        s_rthf_cost_ns.fetch_add(cpu);
        s_rthf_frames.fetch_add(1);
    }
    if (s_rthf_qok.load() == 1) rthf_harvest();
}

// Executes one ring record on the render thread.
static void gl_rth_exec(void*, const RtRecordHeader* h, const void* payload) {
    if (h->kind == 37) {
        rthf_close_frame();
        return;
    }
    rthf_open_frame();
    uint32_t a[20] = {0};
    std::memcpy(a, payload, std::min<uint32_t>(h->payload_bytes, sizeof a));
    auto i = [&](int k) { return static_cast<int>(a[k]); };
    auto c16 = [&](int k) { return static_cast<uint16_t>(a[k]); };
    s_rthx_prim = h->flags & 1;
    s_rthx_tagged = (h->flags >> 1) & 1;
    s_rthx_backdrop = (h->flags >> 2) & 3;
    switch (h->kind) {
        case 1: glb_set_semi_transparency(i(0), i(1)); break;
        case 2: glb_set_mask_bits(i(0), i(1)); break;
        case 3: glb_set_texture_window(a[0]); break;
        case 4: glb_set_color_modulation(i(0), i(1), i(2), i(3)); break;
        case 5: glb_set_precise_triangle(i(0), i(1), i(2), i(3), i(4), i(5), i(6)); break;
        case 6: glb_set_perspective_triangle(i(0), float_of_bits(a[1]), float_of_bits(a[2]), float_of_bits(a[3])); break;
        case 7: glb_fill_rect(i(0), i(1), i(2), i(3), c16(4)); break;
        case 8: glb_copy_rect(i(0), i(1), i(2), i(3), i(4), i(5)); break;
        case 9: glb_draw_flat_triangle(i(0), i(1), i(2), i(3), i(4), i(5), c16(6)); break;
        case 10: glb_draw_gouraud_triangle(i(0), i(1), c16(2), i(3), i(4), c16(5), i(6), i(7), c16(8)); break;
        case 11:
            glb_draw_textured_triangle(i(0), i(1), i(2), i(3), i(4), i(5), i(6), i(7), i(8), i(9), i(10), i(11), c16(12),
                                       c16(13), c16(14));
            break;
        case 12:
            glb_draw_shaded_textured_triangle(i(0), i(1), i(2), i(3), a[4], i(5), i(6), i(7), i(8), a[9], i(10), i(11),
                                              i(12), i(13), a[14], c16(15), c16(16), c16(17), i(18));
            break;
        case 13: glb_draw_flat_rect(i(0), i(1), i(2), i(3), c16(4)); break;
        case 14: glb_draw_textured_rect(i(0), i(1), i(2), i(3), i(4), i(5), c16(6), c16(7), c16(8)); break;
        case 15:
            glb_draw_textured_rect_scaled(i(0), i(1), i(2), i(3), i(4), i(5), i(6), i(7), c16(8), c16(9), c16(10));
            break;
        case 16: glb_draw_line(i(0), i(1), i(2), i(3), c16(4)); break;
        case 17: glb_draw_shaded_line(i(0), i(1), c16(2), i(3), i(4), c16(5)); break;
        case 18: glb_vram_write(i(0), i(1), c16(2)); break;
        case 19: {
            const int w = i(2), hh = i(3);
            const uint16_t* pixels = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(payload) + 16);
            if (w > 0 && hh > 0) {
                glb_vram_transfer_in(i(0), i(1), w, hh, pixels);
            } else {
                glb_vram_transfer_in(i(0), i(1), w, hh, nullptr);
            }
            break;
        }
        case 20: glb_set_draw_area(i(0), i(1), i(2), i(3)); break;
        case 22: glb_wide_configure(i(0), i(1)); break;
        case 23: glb_wide_set_view(i(0), i(1), i(2), i(3)); break;
        case 24:
            if (s_raster_ok) {
                glb_wide_set_target(i(0));
            } else {
                g_wide_cur = 0;
            }
            break;
        case 25: glb_wide_disable_target(); break;
        case 26: glb_wide_clear(i(0), i(1), i(2), c16(3)); break;
        case 27: glb_wide_clear_margins(i(0), i(1), i(2), c16(3), i(4)); break;
        case 42: glb_wide_feedback_rect(i(0), i(1), i(2), i(3), i(4), i(5), i(6), i(7), i(8), i(9), i(10), i(11)); break;
        case 29: note_wide_recovery(i(0)); break;
        case 21: glb_set_draw_offset(i(0), i(1)); break;
        case 28: {
            double v[3][8];
            std::memcpy(v, payload, sizeof v);
            uint32_t t[6];
            std::memcpy(t, static_cast<const uint8_t*>(payload) + 192, sizeof t);
            draw_projected_now(v, static_cast<uint16_t>(t[0]), static_cast<uint16_t>(t[1]), static_cast<uint16_t>(t[2]),
                               static_cast<int>(t[3]), static_cast<int>(t[4]), static_cast<int>(t[5]));
            break;
        }
        case 33:
            s_rths_flat_bd = i(0);
            s_rths_vp_w = i(1);
            s_rths_bg_full = i(2);
            break;
        case 34: {
            uint16_t* out = nullptr;
            std::memcpy(&out, static_cast<const uint8_t*>(payload) + 16, sizeof out);
            gl_renderer_fbo_peek(i(0), i(1), i(2), i(3), out);
            s_peeks_done.fetch_add(1);
            break;
        }
        case 31:
        case 32: present_exec(h->kind, payload, h->payload_bytes); break;
        case 36: dyn_exec_record(payload); break;
        case 43: pgpu_exec_async(payload, h->payload_bytes); break;
        case 39: glb_set_depth_triangle(i(0), float_of_bits(a[1]), float_of_bits(a[2]), float_of_bits(a[3])); break;
        case 40: hd_note_direct(i(0), i(1), i(2), i(3), i(4), i(5), i(6)); break;
        case 41: glb_set_dither(i(0)); break;
        case 44:
            if (s_rth_vram_pub && s_rth_vram_priv) std::memcpy(s_rth_vram_pub, s_rth_vram_priv, kVramBytes);
            break;
        default: break;
    }
    s_rthx_prim = 0;
}

// ---------------------------------------------------------------------------
// GL_RT_BACKEND: records while the render thread runs, else GL_BACKEND.

extern "C" {

static void rtb_init(uint16_t* vram) {
    if (s_rth_on.load()) {
        if (!rt_on_render_thread()) gl_rth_acquire("init");
        s_rth_vram_pub = vram;
    }
    s_rth_a0_open = 0;
    glb_init(vram);
    if (s_rth_on.load() && !rt_held() && s_rth_vram_priv) {
        sw_renderer_rebind_vram(s_rth_vram_priv);
        gpu_hd_textures_bind_vram(s_rth_vram_priv);
    }
}

static void rtb_set_scale(int n) {
    if (rth_records()) gl_rth_acquire("set_scale");
    glb_set_scale(n);
}

static int rtb_scale(void) { return rth_records() ? s_rthm_scale : s_out_scale; }

static int rtb_set_texture_filter(int f) {
    if (rth_records()) gl_rth_acquire("texture_filter");
    return glb_set_texture_filter(f);
}

static int rtb_texture_filter(void) { return s_tex_filter; }

static void rtb_set_semi_transparency(int enabled, int mode) {
    if (rth_gate() && record(1, 0, {u32(enabled), u32(mode)})) return;
    if (rth_records()) return;
    glb_set_semi_transparency(enabled, mode);
}

static void rtb_set_mask_bits(int set, int check) {
    if (rth_gate() && record(2, 0, {u32(set), u32(check)})) return;
    if (rth_records()) return;
    glb_set_mask_bits(set, check);
}

static void rtb_set_texture_window(uint32_t word) {
    if (rth_gate() && record(3, 0, {word})) return;
    if (rth_records()) return;
    glb_set_texture_window(word);
}

static void rtb_set_color_modulation(int r, int g, int b, int raw) {
    if (rth_gate() && record(4, 0, {u32(r), u32(g), u32(b), u32(raw)})) return;
    if (rth_records()) return;
    glb_set_color_modulation(r, g, b, raw);
}

static void rtb_set_precise_triangle(int valid, int x0, int y0, int x1, int y1, int x2, int y2) {
    if (rth_gate() && record(5, 0, {u32(valid), u32(x0), u32(y0), u32(x1), u32(y1), u32(x2), u32(y2)})) return;
    if (rth_records()) return;
    glb_set_precise_triangle(valid, x0, y0, x1, y1, x2, y2);
}

static void rtb_set_perspective_triangle(int valid, float q0, float q1, float q2) {
    if (rth_gate() && record(6, 0, {u32(valid), bits_of_float(q0), bits_of_float(q1), bits_of_float(q2)})) return;
    if (rth_records()) return;
    glb_set_perspective_triangle(valid, q0, q1, q2);
}

static void rtb_set_depth_triangle(int valid, float z0, float z1, float z2) {
    if (rth_gate() && record(39, 0, {u32(valid), bits_of_float(z0), bits_of_float(z1), bits_of_float(z2)})) return;
    if (rth_records()) return;
    glb_set_depth_triangle(valid, z0, z1, z2);
}

static void rtb_set_dither(int d) {
    if (rth_gate() && record(41, 0, {u32(d != 0)})) return;
    if (rth_records()) return;
    glb_set_dither(d);
}

static void rtb_fill_rect(int x, int y, int w, int h, uint16_t colour) {
    if (rth_gate() && record(7, 0, {u32(x), u32(y), u32(w), u32(h), colour})) return;
    if (rth_records()) return;
    glb_fill_rect(x, y, w, h, colour);
}

static void rtb_copy_rect(int sx, int sy, int dx, int dy, int w, int h) {
    if (rth_gate() && record(8, 0, {u32(sx), u32(sy), u32(dx), u32(dy), u32(w), u32(h)})) return;
    if (rth_records()) return;
    glb_copy_rect(sx, sy, dx, dy, w, h);
}

// The widescreen class of the primitive being recorded.
static int16_t prim_flags() {
    if (s_rthm_wide_w <= 0 || !g_ws_bd_stretch_on) return 0;
    if (g_ws_bd_phase_mode) return static_cast<int16_t>(1 | ((psx_ws_prim_in_backdrop() << 2) & 12));
    return psx_ws_prim_is_tagged() ? 3 : 1;
}

static void rtb_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour) {
    if (rth_gate() && record(9, prim_flags(), {u32(x0), u32(y0), u32(x1), u32(y1), u32(x2), u32(y2), colour})) return;
    if (rth_records()) return;
    glb_draw_flat_triangle(x0, y0, x1, y1, x2, y2, colour);
}

static void rtb_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2, int y2,
                                      uint16_t c2) {
    if (rth_gate() &&
        record(10, prim_flags(), {u32(x0), u32(y0), c0, u32(x1), u32(y1), c1, u32(x2), u32(y2), c2})) {
        return;
    }
    if (rth_records()) return;
    glb_draw_gouraud_triangle(x0, y0, c0, x1, y1, c1, x2, y2, c2);
}

static void rtb_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2,
                                       int u2, int v2, int clut_x, int clut_y, int texpage) {
    if (rth_gate() && record(11, prim_flags(),
                             {u32(x0), u32(y0), u32(u0), u32(v0), u32(x1), u32(y1), u32(u1), u32(v1), u32(x2), u32(y2),
                              u32(u2), u32(v2), u32(clut_x) & 0xFFFF, u32(clut_y) & 0xFFFF, u32(texpage) & 0xFFFF})) {
        return;
    }
    if (rth_records()) return;
    glb_draw_textured_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, texpage);
}

static void rtb_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1, int u1,
                                              int v1, uint32_t c1, int x2, int y2, int u2, int v2, uint32_t c2,
                                              int clut_x, int clut_y, int texpage, int raw) {
    if (rth_gate() && record(12, prim_flags(),
                             {u32(x0), u32(y0), u32(u0), u32(v0), c0, u32(x1), u32(y1), u32(u1), u32(v1), c1, u32(x2),
                              u32(y2), u32(u2), u32(v2), c2, u32(clut_x) & 0xFFFF, u32(clut_y) & 0xFFFF,
                              u32(texpage) & 0xFFFF, u32(raw)})) {
        return;
    }
    if (rth_records()) return;
    glb_draw_shaded_textured_triangle(x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, clut_x, clut_y,
                                      texpage, raw);
}

static void rtb_draw_flat_rect(int x, int y, int w, int h, uint16_t colour) {
    if (rth_gate() && record(13, prim_flags(), {u32(x), u32(y), u32(w), u32(h), colour})) return;
    if (rth_records()) return;
    glb_draw_flat_rect(x, y, w, h, colour);
}

static void rtb_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y, int texpage) {
    if (rth_gate() && record(14, prim_flags(),
                             {u32(x), u32(y), u32(w), u32(h), u32(u), u32(v), u32(clut_x) & 0xFFFF,
                              u32(clut_y) & 0xFFFF, u32(texpage) & 0xFFFF})) {
        return;
    }
    if (rth_records()) return;
    glb_draw_textured_rect(x, y, w, h, u, v, clut_x, clut_y, texpage);
}

static void rtb_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x,
                                          int clut_y, int texpage) {
    if (rth_gate() && record(15, prim_flags(),
                             {u32(x), u32(y), u32(w), u32(h), u32(u0), u32(v0), u32(u1), u32(v1),
                              u32(clut_x) & 0xFFFF, u32(clut_y) & 0xFFFF, u32(texpage) & 0xFFFF})) {
        return;
    }
    if (rth_records()) return;
    glb_draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage);
}

static void rtb_draw_line(int x0, int y0, int x1, int y1, uint16_t colour) {
    if (rth_gate() && record(16, prim_flags(), {u32(x0), u32(y0), u32(x1), u32(y1), colour})) return;
    if (rth_records()) return;
    glb_draw_line(x0, y0, x1, y1, colour);
}

static void rtb_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1) {
    if (rth_gate() && record(17, prim_flags(), {u32(x0), u32(y0), c0, u32(x1), u32(y1), c1})) return;
    if (rth_records()) return;
    glb_draw_shaded_line(x0, y0, c0, x1, y1, c1);
}

static int rtb_render_display(uint32_t* out, int pitch, int x, int y, int w, int h) {
    if (rth_records()) gl_rth_acquire("render_display");
    return glb_render_display(out, pitch, x, y, w, h);
}

static int rtb_render_display_hires(uint32_t* out, int pitch, int x, int y, int w, int h) {
    if (rth_records()) gl_rth_acquire("render_display_hires");
    return glb_render_display_hires(out, pitch, x, y, w, h);
}

static void rtb_vram_write(int x, int y, uint16_t value) {
    if (rth_gate() && record(18, 0, {u32(x), u32(y), value})) return;
    if (rth_records()) return;
    glb_vram_write(x, y, value);
}

static uint16_t rtb_vram_read(int x, int y) {
    if (rth_records()) gl_rth_acquire("vram_read");
    return glb_vram_read(x, y);
}

static void rtb_vram_transfer_in(int x, int y, int w, int h, const uint16_t* src) {
    if (rth_gate()) {
        const uint64_t pixels = (w > 0 && h > 0) ? static_cast<uint64_t>(w) * static_cast<uint64_t>(h) : 0;
        void* p = rt_cmd_begin(19, 0, static_cast<uint32_t>(16 + pixels * 2));
        if (p) {
            const uint32_t rect[4] = {u32(x), u32(y), u32(w), u32(h)};
            std::memcpy(p, rect, sizeof rect);
            if (pixels) std::memcpy(static_cast<uint8_t*>(p) + 16, src, pixels * 2);
            rt_cmd_commit();
            return;
        }
        gl_rth_acquire("oversize_upload");
    }
    if (rth_records()) return;
    glb_vram_transfer_in(x, y, w, h, src);
}

static void rtb_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst) {
    if (w <= 0 || h <= 0 || !dst) return;
    if (s_hd_native_authority && rth_records() && s_rth_vram_pub) {
        record(44, 0, {0});
        rt_drain();
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                dst[row * w + col] = s_rth_vram_pub[(((y + row) << 10) & 0x7FFFF) | ((x + col) & 0x3FF)];
            }
        }
        return;
    }
    if (s_rth_on.load() && !rt_on_render_thread()) gl_rth_acquire("vram_transfer_out");
    glb_vram_transfer_out(x, y, w, h, dst);
}

static void rtb_set_draw_area(int x1, int y1, int x2, int y2) {
    if (rth_gate() && record(20, 0, {u32(x1), u32(y1), u32(x2), u32(y2)})) {
        s_rthm_area[0] = x1;
        s_rthm_area[1] = y1;
        s_rthm_area[2] = x2;
        s_rthm_area[3] = y2;
        return;
    }
    if (rth_records()) return;
    glb_set_draw_area(x1, y1, x2, y2);
}

static void rtb_get_draw_area(int* x1, int* y1, int* x2, int* y2) {
    if (rth_records()) {
        *x1 = s_rthm_area[0];
        *y1 = s_rthm_area[1];
        *x2 = s_rthm_area[2];
        *y2 = s_rthm_area[3];
        return;
    }
    glb_get_draw_area(x1, y1, x2, y2);
}

static void rtb_set_draw_offset(int x, int y) {
    if (rth_gate() && record(21, 0, {u32(x), u32(y)})) return;
    if (rth_records()) return;
    glb_set_draw_offset(x, y);
}

static void rtb_hd_texture_note(int kind, int a, int b, int c, int d, int e, int f) {
    if (rth_gate() && record(40, 0, {u32(kind), u32(a), u32(b), u32(c), u32(d), u32(e), u32(f)})) return;
    if (rth_records()) return;
    hd_note_direct(kind, a, b, c, d, e, f);
}

static void rtb_vram_upload_open(int open) {
    s_rth_a0_open = open ? 1 : 0;
    if (open && s_hd_native_authority && s_rth_on.load() && !rt_on_render_thread()) gl_rth_acquire("hd_upload");
    if (!open && s_hd_authority_pending) gl_renderer_set_hd_texture_mode(1);
}


// The emulation side's picture of the wide surfaces the render thread will
// have: a base gets a slot as wide_fbo_for would give it one.
static bool rthm_reserve(int base) {
    for (int i = 0; i < 4; ++i) {
        if (s_rthm_base[i] == base) return true;
    }
    if (!wide_fits(s_rthm_wide_w, s_rthm_scale)) return false;
    for (int i = 0; i < 4; ++i) {
        if (s_rthm_base[i] == -1) {
            s_rthm_base[i] = base;
            return true;
        }
    }
    return false;
}

static void rthm_forget_bases() {
    for (int& b : s_rthm_base) b = -1;
    s_rthm_cur = 0;
}

static void rtb_wide_configure(int width, int offset) {
    if (rth_gate()) {
        if (s_raster_ok) {
            if (width < 1) {
                rthm_forget_bases();
                s_rthm_wide_w = s_rthm_wide_off = 0;
            } else {
                if (width != s_rthm_wide_w) rthm_forget_bases();
                s_rthm_wide_off = offset;
                s_rthm_wide_w = width;
            }
        }
        record(22, 0, {u32(width), u32(offset)});
        return;
    }
    if (rth_records()) return;
    glb_wide_configure(width, offset);
}

static int rtb_wide_set_view(int enabled, int shift, int pad_left, int pad_right) {
    if (rth_gate()) return record(23, 0, {u32(enabled), u32(shift), u32(pad_left), u32(pad_right)}) ? 1 : 0;
    if (rth_records()) return 0;
    return glb_wide_set_view(enabled, shift, pad_left, pad_right);
}

static void rtb_wide_set_target(int base) {
    if (rth_gate()) {
        s_rthm_cur = (s_raster_ok && s_rthm_wide_w > 0 && rthm_reserve(base)) ? 1 : 0;
        record(24, 0, {u32(base)});
        return;
    }
    if (rth_records()) return;
    glb_wide_set_target(base);
}

static void rtb_wide_disable_target(void) {
    if (rth_gate()) {
        s_rthm_cur = 0;
        record(25, 0, {0});
        return;
    }
    if (rth_records()) return;
    glb_wide_disable_target();
}

static void rtb_wide_clear(int base, int y, int h, uint16_t colour) {
    if (rth_gate()) {
        if (s_raster_ok && s_ws_ablate != 1 && s_rthm_wide_w > 0) rthm_reserve(base);
        record(26, 0, {u32(base), u32(y), u32(h), colour});
        return;
    }
    if (rth_records()) return;
    glb_wide_clear(base, y, h, colour);
}

static void rtb_wide_clear_margins(int base, int y, int h, uint16_t colour, int sides) {
    if (rth_gate()) {
        if (s_raster_ok && s_ws_ablate != 1 && s_rthm_wide_w > 0 && s_rthm_wide_off > 0) rthm_reserve(base);
        record(27, 0, {u32(base), u32(y), u32(h), colour, u32(sides)});
        return;
    }
    if (rth_records()) return;
    glb_wide_clear_margins(base, y, h, colour, sides);
}

static void rtb_wide_feedback_rect(int src_base, int sx, int sy, int dx, int dy, int w, int h, int r, int g, int b,
                                   int raw, int blend) {
    if (rth_gate()) {
        record(42, 0, {u32(src_base), u32(sx), u32(sy), u32(dx), u32(dy), u32(w), u32(h), u32(r), u32(g), u32(b),
                       u32(raw), u32(blend)});
        return;
    }
    if (rth_records()) return;
    glb_wide_feedback_rect(src_base, sx, sy, dx, dy, w, h, r, g, b, raw, blend);
}

static int rtb_render_wide_display(uint32_t* out, int pitch, int base, int y, int h) {
    if (rth_records()) gl_rth_acquire("render_wide_display");
    return glb_render_wide_display(out, pitch, base, y, h);
}

static int rtb_wide_dump_full(uint32_t* out, int capacity, int* width, int* height, int base) {
    if (rth_records()) gl_rth_acquire("wide_dump_full");
    return glb_wide_dump_full(out, capacity, width, height, base);
}

static void rtb_display_mode_changed(void) {
    if (rth_records()) gl_rth_acquire("display_mode_changed");
    if (s_raster_ok) depth24_upload_policy();
}

}  // extern "C"

static const GpuRenderBackend GL_RT_BACKEND = {
    "opengl",
    rtb_init,
    rtb_set_scale,
    rtb_scale,
    rtb_set_texture_filter,
    rtb_texture_filter,
    rtb_set_semi_transparency,
    rtb_set_mask_bits,
    rtb_set_texture_window,
    rtb_set_color_modulation,
    rtb_set_precise_triangle,
    rtb_set_perspective_triangle,
    rtb_set_dither,
    rtb_fill_rect,
    rtb_copy_rect,
    rtb_draw_flat_triangle,
    rtb_draw_gouraud_triangle,
    rtb_draw_textured_triangle,
    rtb_draw_shaded_textured_triangle,
    rtb_draw_flat_rect,
    rtb_draw_textured_rect,
    rtb_draw_textured_rect_scaled,
    rtb_draw_line,
    rtb_draw_shaded_line,
    rtb_render_display,
    rtb_render_display_hires,
    rtb_vram_write,
    rtb_vram_read,
    rtb_vram_transfer_in,
    rtb_vram_transfer_out,
    rtb_set_draw_area,
    rtb_get_draw_area,
    rtb_set_draw_offset,
    rtb_wide_configure,
    rtb_wide_set_view,
    rtb_wide_set_target,
    rtb_wide_disable_target,
    rtb_wide_clear,
    rtb_wide_clear_margins,
    rtb_render_wide_display,
    rtb_wide_dump_full,
    rtb_set_depth_triangle,
    rtb_hd_texture_note,
    rtb_vram_upload_open,
    rtb_wide_feedback_rect,
    rtb_display_mode_changed,
};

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

static GLuint build_program_ex(const char* vs, const char* fs, int dual) {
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
static int s_tex_whole_only = 0;          // tests: every draw takes the whole program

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

// The textured program for a draw of `count` vertices at `v`.
static void tex_use(const float* v, int count) {
    const bool dither = s_tex_value[kTuDither] != 0;
    s_tex_current = tex_variant(tex_features(v, count, s_bcls_on != 0, dither));
    if (s_texv_bound != static_cast<int>(s_tex_current)) tex_bind(static_cast<int>(s_tex_current));
}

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

static void* load_proc(const char* name) {
    return s_proc_loader ? s_proc_loader(name) : SDL_GL_GetProcAddress(name);
}

static int load_entry_points() {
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

static void set_up_uniforms() {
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

static void delete_surfaces() {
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

static void delete_programs() {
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

static int allocate_surfaces() {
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

static void query_limits() {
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

static void fail_pipeline() {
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

static void reset_drawing_state() {
    s_up.n = 0;
    s_pack_dirty = s_cpu_dirty = s_stencil_stale = VramRect{};
    up_add(0, 0, 1023, 511);
    s_gpu_dirty = 0;
    for (uint64_t& w : s_present_dirty) w = ~0ull;
    s_stencil_valid = 1;
    s_fb_n = s_tb_n = s_fbl_n = 0;
    s_raster_ok = 1;
}

extern "C" {

void gl_renderer_window_attributes(void) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

int gl_renderer_init_context(SDL_Window* window) {
    if (s_ctx) return s_raster_ok;
    s_win = window;
    if (!window) {
        // SDL would refuse it too; say why the game stays on software.
        log_line("tamarind: GL context creation failed (no window)\n");
        return 0;
    }
    gl_renderer_window_attributes();
    s_ctx = SDL_GL_CreateContext(window);
    s_glcap_stencil = s_glcap_blend = 0xFF;
    if (!s_ctx) {
        log_line("tamarind: GL context creation failed (%s)\n", SDL_GetError());
        return 0;
    }
    if (SDL_GL_MakeCurrent(window, s_ctx) != 0) {
        log_line("tamarind: MakeCurrent failed (%s)\n", SDL_GetError());
        SDL_GL_DeleteContext(s_ctx);
        s_ctx = nullptr;
        return 0;
    }
    if (SDL_GL_SetSwapInterval(s_swap_interval) != 0 && s_swap_interval < 0) {
        SDL_GL_SetSwapInterval(1);
        s_swap_interval = 1;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glcap_disable();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    log_line("tamarind: OpenGL context created (%s; %s)\n", version ? version : "?", renderer ? renderer : "?");
    s_vendor_nvidia = (vendor && std::strstr(vendor, "NVIDIA")) ? 1 : 0;
    if (!load_entry_points()) {
        fail_pipeline();
        return 0;
    }
    s_present_tex = make_tex(GL_RGBA8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE);
    s_present_prog = build_program_ex(kPresentVertex, kPresentFragment, 0);
    p_glGenVertexArrays(1, &s_present_vao);
    query_limits();
    const ScaleChoice choice = choose_scale(s_req_scale, s_gl_max_dim, s_vram_budget,
                                            parse_window_switch(psx_switch(PSX_SW_GL_HIRES_WINDOW)));
    s_hr_scale = choice.hr_scale;
    s_out_scale = choice.out_scale;
    s_hiw = choice.window_mode;
    s_scale_clamp_reason = choice.reason;
    if (!choice.message.empty()) log_line("%s", choice.message.c_str());
    s_geo_prog = build_program_ex((std::string(kVertexPlacement) + kGeoVertex).c_str(), kGeoFragment, 0);
    s_tex_prog = build_program_ex((std::string(kVertexPlacement) + kTexVertex).c_str(), kTexFragment, 1);
    s_blit_prog = build_program_ex(kBlitVertex, kBlitFragment, 0);
    s_blit_hi_prog = build_program_ex(kBlitHiVertex, kBlitFragment, 0);
    s_pack_prog = build_program_ex(kFullScreenVertex, kPackFragment, 0);
    s_stencil_prog = build_program_ex(kFullScreenVertex, kStencilFragment, 0);
    if (!s_present_prog || !s_geo_prog || !s_tex_prog || !s_blit_prog || !s_blit_hi_prog || !s_pack_prog ||
        !s_stencil_prog || !allocate_surfaces()) {
        fail_pipeline();
        return 0;
    }
    set_up_uniforms();
    p_glBindFramebuffer(GL_FRAMEBUFFER, s_hr_fbo);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    reset_drawing_state();
    // Dynamic resolution switched on before the context existed allocates
    // for the start scale as its ceiling.
    if (s_dyn_on && !s_hiw && !s_cpu_auth_dual && s_hr_scale > 1) {
        if (dyn_resources()) {
            s_alloc_scale = s_rthm_scale = s_hr_scale;
            log_line("tamarind: GL dynamic resolution: levels 1x..%dx (surfaces allocated at the level, ceiling %dx)\n",
                     s_hr_scale, s_hr_scale);
        } else {
            log_line("tamarind: GL dynamic resolution unavailable (step resources failed); the scale stays %dx\n",
                     s_hr_scale);
        }
    }
    if (s_cpu_auth_dual) {
        log_line("tamarind: GL GPU pipeline ready (dual-raster, internal scale %dx%s, SW@1x authority, no FBO "
                 "readback)\n",
                 s_out_scale, s_hiw ? " windowed" : "");
    } else {
        log_line("tamarind: GL GPU pipeline ready (internal scale %dx%s, mask-bit stencil, texture window, GPU "
                 "copy/upload)\n",
                 s_out_scale, s_hiw ? " windowed" : "");
    }
    log_line("tamarind: GL textured batching = %s\n", gl_batch_policy_name());
    lend_present_gl(true);
    present_context_ready();
    return 1;
}

int gl_renderer_ready(void) { return s_raster_ok; }

void gl_renderer_set_proc_loader(GlProcLoader loader) { s_proc_loader = loader; }

void gl_renderer_set_netplay_query(int (*active)(void)) { s_netplay_query = active; }
void gl_renderer_set_mod_netplay_banks_query(int (*wanted)(void)) { s_mod_netplay_banks_query = wanted; }

void gl_renderer_scale_info(int* hr_scale, int* out_scale, int* reason, int* window_mode) {
    if (hr_scale) *hr_scale = s_hr_scale;
    if (out_scale) *out_scale = s_out_scale;
    if (reason) *reason = s_scale_clamp_reason;
    if (window_mode) *window_mode = s_hiw;
}

void gl_renderer_scale_info_record(GlScaleInfo* out) {
    if (!out) return;
    *out = GlScaleInfo{};
    const bool up = s_raster_ok != 0;
    out->requested = s_req_scale;
    out->output = up ? s_out_scale : 0;
    out->largest_usable = Tamarind::gl::largest_usable_scale(s_gl_max_dim, s_vram_budget);
    out->max_dim = s_gl_max_dim;
    out->clamp_reason = s_scale_clamp_reason;
    out->alloc_retries = s_scale_alloc_retries;
    out->budget_mb = static_cast<int32_t>(s_vram_budget >> 20);
    out->surface_w = up ? 1024 * s_hr_alloc : 0;
    out->surface_h = up ? 512 * s_hr_alloc : 0;
    if (s_win) SDL_GetWindowSizeInPixels(s_win, &out->window_w, &out->window_h);
    out->live = up ? s_hr_scale : 0;
    out->tiles_on = s_hiw ? 1 : 0;
    const HiWindow* tile = nullptr;
    for (int i = 0; i < s_hiw_n && !tile; ++i) {
        if (s_hiw_t[i].x0 <= s_hiw_last_x0 && s_hiw_last_x1 <= s_hiw_t[i].x1) tile = &s_hiw_t[i];
    }
    if (!tile && s_hiw_n > 0) tile = &s_hiw_t[0];
    if (tile) {
        out->tile_col0 = tile->x0;
        out->tile_cols = tile->x1 - tile->x0;
        out->tile_w = out->tile_cols * s_out_scale;
        out->tile_h = 512 * s_out_scale;
    }
    out->tile_growths = s_hiw_grows;
    out->tiles = s_hiw_n;
    uint64_t bytes = 0;
    for (int i = 0; i < s_hiw_n; ++i) {
        bytes += static_cast<uint64_t>(s_hiw_t[i].x1 - s_hiw_t[i].x0) * s_out_scale * s_out_scale * 4096;
    }
    out->tile_mb = static_cast<int32_t>(bytes >> 20);
    out->dyn_alloc = up ? s_alloc_scale : 0;
}

void gl_renderer_set_cpu_auth_dual(int on) {
    gl_rth_acquire("set_cpu_auth_dual");
    flush_pending(kSiteOptions);
    s_cpu_auth_dual = on ? 1 : 0;
    if (s_cpu_auth_dual) {
        s_gpu_dirty = 0;
        s_cpu_dirty.valid = 0;
    }
}

int gl_renderer_cpu_auth_dual(void) { return s_cpu_auth_dual; }

void gl_renderer_set_accurate_blending(int on) {
    gl_rth_acquire("accurate_blending");
    if (s_raster_ok) flush_pending(kSiteOptions);
    s_accurate_blend = on ? 1 : 0;
    if (!s_raster_ok) return;
    GLint saved = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &saved);
    p_glUseProgram(s_tex_prog);
    p_glUniform1i(s_uAccurate, s_accurate_blend);
    p_glUseProgram(s_geo_prog);
    p_glUniform1i(s_geo_uAccurate, s_accurate_blend);
    p_glUseProgram(static_cast<GLuint>(saved));
}

int gl_renderer_accurate_blending(void) { return s_accurate_blend; }

void gl_renderer_set_texture_lod(int on, int anisotropy) {
    gl_rth_acquire("texture_lod");
    if (s_ctx) flush_pending(kSiteOptions);
    s_tex_lod = on ? 1 : 0;
    s_tex_aniso = std::clamp(anisotropy, 1, 16);
    if (!s_raster_ok || !s_tex_prog) return;
    GLint saved = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &saved);
    p_glUseProgram(s_tex_prog);
    p_glUniform1i(s_uAniso, s_tex_aniso);
    p_glUseProgram(static_cast<GLuint>(saved));
}

int gl_renderer_texture_lod(void) { return s_tex_lod; }
int gl_renderer_dithering(void) { return s_dither_mode; }
int gl_renderer_anisotropy(void) { return s_tex_aniso; }

void gl_renderer_set_dithering(int mode) {
    gl_rth_acquire("dithering");
    if (mode != 1 && mode != 2) mode = 0;
    if (mode == s_dither_mode) return;
    if (s_raster_ok) flush_pending(kSiteOptions);
    s_dither_mode = mode;
    if (!s_raster_ok) return;
    GLint saved = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &saved);
    p_glUseProgram(s_geo_prog);
    p_glUniform1i(s_geo_uDither, s_dither_mode);
    p_glUseProgram(s_tex_prog);
    p_glUniform1i(s_tex_uDither, s_dither_mode);
    p_glUseProgram(static_cast<GLuint>(saved));
}

// Always a table: before the context exists (and after a failed one) the
// direct table draws through the software rasteriser, so start-up can choose
// OpenGL before the first GPU reset.
const GpuRenderBackend* gl_backend_get(void) { return s_rth_on.load() ? &GL_RT_BACKEND : &GL_BACKEND; }

void gl_renderer_note_wide_triangle_recovery(int rescued) {
    if (rth_gate() && record(29, 0, {u32(rescued)})) return;
    if (rth_records()) return;
    note_wide_recovery(rescued);
}

uint64_t gl_renderer_wide_triangle_recovery_count(void) {
    gl_rth_acquire("wide_triangle_recovery_count");
    return s_wide_triangle_recovery_count;
}

void gl_renderer_set_wide_fast(int on) {
    gl_rth_acquire("set_wide_fast");
    s_wide_fast = on ? 1 : 0;
}

int gl_renderer_get_wide_fast(void) { return s_wide_fast; }

void gl_renderer_set_ws_ablate(int mode) {
    gl_rth_acquire("set_ws_ablate");
    s_ws_ablate = static_cast<unsigned>(mode) > 3u ? 0 : mode;
}

int gl_renderer_get_ws_ablate(void) { return s_ws_ablate; }

void gl_renderer_wide_state(int* width, int* offset, int* has_target, int* target_base) {
    gl_rth_acquire("diag");
    if (width) *width = g_wide_w;
    if (offset) *offset = g_wide_off;
    if (has_target) *has_target = g_wide_cur ? 1 : 0;
    if (target_base) *target_base = g_wide_cur_base;
}
int gl_renderer_pgxp_render_wanted(void) { return s_pgxp_render_wanted; }

void gl_renderer_set_pgxp_depth(int on) {
    gl_rth_acquire("set_pgxp_depth");
    request_depth_clear(0);
    s_pgxp_depth = on ? 1 : 0;
    s_pz_valid = 0;
    recompute_pgxp_wanted();
}

int gl_renderer_get_pgxp_depth(void) { return s_pgxp_depth; }

void gl_renderer_set_pgxp_color_perspective(int on) {
    gl_rth_acquire("set_pgxp_color_perspective");
    s_pgxp_cpersp = on ? 1 : 0;
    recompute_pgxp_wanted();
}

int gl_renderer_get_pgxp_color_perspective(void) { return s_pgxp_cpersp; }

void gl_renderer_set_pgxp_seam(int mode) {
    gl_rth_acquire("set_pgxp_seam");
    s_pgxp_seam = std::clamp(mode, 0, 2);
    recompute_pgxp_wanted();
}

int gl_renderer_get_pgxp_seam(void) { return s_pgxp_seam; }

void gl_renderer_set_pgxp_depth_threshold(float threshold) {
    gl_rth_acquire("set_pgxp_depth_threshold");
    s_pgxp_depth_threshold = threshold;
}

void gl_renderer_pgxp_depth_clear_reasons(uint64_t out[5]) {
    gl_rth_acquire("pgxp_depth_clear_reasons");
    std::memcpy(out, s_depth_clear_reason, sizeof s_depth_clear_reason);
}

void gl_renderer_pgxp_render_stats(uint64_t* depth_tris, uint64_t* depth_clears, uint64_t* seam_tris) {
    gl_rth_acquire("pgxp_render_stats");
    if (depth_tris) *depth_tris = s_depth_tris;
    if (depth_clears) *depth_clears = s_depth_clears;
    if (seam_tris) *seam_tris = s_seam_tris;
}

int gl_renderer_projective_supported(void) {
    if (s_pass_active) return s_raster_ok;
    const bool modes_off = !s_cpu_auth_dual && !s_hd_native_authority && !s_depth24_skip_up;
    if (!rth_records()) return (s_raster_ok && g_wide_cur && modes_off) ? 1 : 0;
    return (s_raster_ok && s_rthm_cur && modes_off) ? 1 : 0;
}

void gl_renderer_draw_projected_triangle(const double v[3][8], int tpage, int clut_x, int clut_y, int raw, int semi,
                                         int perspective) {
    if (rth_gate()) {
        void* p = rt_cmd_begin(28, 0, 216);
        if (p) {
            std::memcpy(p, v, 192);
            const uint32_t tail[6] = {u32(tpage) & 0xFFFF, u32(clut_x) & 0xFFFF, u32(clut_y) & 0xFFFF,
                                      u32(raw),           u32(semi),           u32(perspective)};
            std::memcpy(static_cast<uint8_t*>(p) + 192, tail, sizeof tail);
            rt_cmd_commit();
            return;
        }
        gl_rth_acquire("projected_oversize");
    }
    draw_projected_now(v, tpage, clut_x, clut_y, raw, semi, perspective);
}
// ---------------------------------------------------------------------------
// Texture banks and the cache of replacement textures.

// A mod netplay profile is active and its title profile needs the banks.
static bool mod_netplay_wants_banks() { return s_mod_netplay_banks_query && s_mod_netplay_banks_query(); }

static bool banks_allowed() {
    return s_raster_ok && !s_hd_native_authority && (!s_cpu_auth_dual || mod_netplay_wants_banks());
}

int gl_renderer_texture_banks_supported(void) { return banks_allowed() ? 1 : 0; }

// The bank's texture, made on first use from the mod's texels; 0 when the
// bank has none or OpenGL refuses it (tried again at the next selection).
static GLuint bank_texture(uint16_t index) {
    if (s_bank_tex[index]) return s_bank_tex[index];
    int32_t w = 0, h = 0;
    const uint16_t* pixels = mod_texture_bank_pixels(index, &w, &h);
    if (!pixels || w < 1 || h < 1) return 0;
    GLuint tex = new_bound_texture(GL_TEXTURE0, GL_NEAREST, GL_NEAREST);
    unpack_tight(1, [&] { glTexImage2D(GL_TEXTURE_2D, 0, GL_R16UI, w, h, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT, pixels); });
    const bool failed = glGetError() != GL_NO_ERROR || s_fail_bank_upload;
    glBindTexture(GL_TEXTURE_2D, 0);
    if (failed) {
        glDeleteTextures(1, &tex);
        return 0;
    }
    s_bank_tex[index] = tex;
    return tex;
}

static int select_bank(uint16_t index, const char* reason, int live_clut) {
    gl_rth_acquire(reason);
    s_selected_bank_live_clut = 0;
    if (index == 0) {
        s_selected_bank_tex = 0;
        return 1;
    }
    if (!banks_allowed()) return 0;
    const GLuint tex = bank_texture(index);
    if (!tex) return 0;
    s_selected_bank_tex = tex;
    s_selected_bank_live_clut = live_clut;
    return 1;
}

int gl_renderer_select_texture_bank(uint16_t index) { return select_bank(index, "select_texture_bank", 0); }

int gl_renderer_select_texture_bank_live_clut(uint16_t index) {
    return select_bank(index, "select_texture_bank_live_clut", 1);
}

void gl_renderer_forget_texture_bank_range(unsigned first, unsigned count) {
    if (first == 0 || count == 0 || first > 0xFFFFu || count > 0x10000u - first) return;
    gl_rth_acquire("forget_texture_bank_range");
    // Queued primitives may still sample these banks.
    if (s_ctx) flush_pending(kSiteOptions);
    for (unsigned i = first; i < first + count; ++i) {
        GLuint& tex = s_bank_tex[i];
        if (!tex) continue;
        if (s_selected_bank_tex == tex) {
            s_selected_bank_tex = 0;
            s_selected_bank_live_clut = 0;
        }
        if (s_tb_bank_tex == tex) {
            s_tb_bank_tex = 0;
            s_tb_bank_live_clut = 0;
        }
        if (s_ctx) glDeleteTextures(1, &tex);
        tex = 0;
    }
}

void gl_renderer_clear_hd_texture_cache(void) {
    gl_rth_acquire("clear_hd_texture_cache");
    flush_pending(kSiteOptions);
    for (HdCacheEntry& e : s_hd_gl_cache) {
        if (s_ctx && e.tex) glDeleteTextures(1, &e.tex);
        e = HdCacheEntry{};
    }
    std::memset(s_hd_gl_hint, 0, sizeof s_hd_gl_hint);
    s_hd_gl_cache_bytes = 0;
    s_tb_hd_tex = 0;
}

int gl_renderer_hd_texture_cached(uint64_t key_a, uint64_t key_b, uint32_t* width, uint32_t* height) {
    const int i = hd_gl_find(key_a, key_b);
    if (i < 0) return 0;
    if (width) *width = s_hd_gl_cache[i].width;
    if (height) *height = s_hd_gl_cache[i].height;
    return 1;
}

void gl_renderer_hd_cache_state(int* entries, uint64_t* bytes, uint64_t* budget) {
    int n = 0;
    for (const HdCacheEntry& e : s_hd_gl_cache) n += e.tex != 0;
    if (entries) *entries = n;
    if (bytes) *bytes = s_hd_gl_cache_bytes;
    if (budget) *budget = s_hd_gl_cache_budget;
}

void gl_renderer_set_hd_image_source(GlHdImageAcquire acquire, GlHdImageRelease release) {
    s_hd_acquire_hook = acquire;
    s_hd_release_hook = release;
}

void gl_renderer_test_fail_hd_uploads(int on) { s_fail_hd_upload = on ? 1 : 0; }

// Batches, uploads and the queue drawn before the authority changes hands.
static void hd_mode_flush() {
    flush_both(kSiteOptions);
    if (s_raster_ok) flush_cpu_upload();
    hiw_flush_queue();
}

void gl_renderer_set_hd_texture_mode(int on) {
    gl_rth_acquire("set_hd_texture_mode");
    s_hd_authority_pending = 0;
    if ((on != 0) == (s_hd_native_authority != 0)) return;
    if (on) {
        // An open upload is finished under the old authority; its close
        // enters the mode.
        if (s_rth_a0_open && s_raster_ok) {
            s_hd_authority_pending = 1;
            return;
        }
        if (s_raster_ok) {
            hd_mode_flush();
            ensure_cpu();
        }
        s_hd_native_authority = 1;
        s_selected_bank_tex = 0;
        s_selected_bank_live_clut = 0;
    } else {
        if (s_raster_ok) {
            hd_mode_flush();
            gl_renderer_restage_vram_after_savestate();
        }
        s_hd_native_authority = 0;
    }
    s_gpu_dirty = 0;
    s_cpu_dirty.valid = 0;
}

int gl_renderer_hd_texture_mode(void) { return s_hd_native_authority; }

void gl_renderer_set_bloom_classification(int on) {
    gl_rth_acquire("bloom_classification");
    if ((on != 0) == (s_bcls_on != 0)) return;
    if (s_raster_ok) flush_pending(kSiteOptions);
    s_bcls_on = on ? 1 : 0;
    recompute_pgxp_wanted();
}

int gl_renderer_bloom_classification(void) { return s_bcls_on; }

int gl_renderer_read_stencil(int x, int y, int w, int h, uint8_t* out) {
    gl_rth_acquire("diag");
    const int S = s_hr_scale;
    if (!s_raster_ok || !out || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > 1024 * S || y + h > 512 * S) return 0;
    flush_both(kSitePeek);
    flush_cpu_upload();
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_hr_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return 1;
}

void gl_renderer_test_fail_bank_uploads(int on) { s_fail_bank_upload = on ? 1 : 0; }

int gl_renderer_set_texture_window_batching(int on) {
    gl_rth_acquire("set_texture_window_batching");
    if (s_raster_ok) flush_pending(kSiteOptions);
    s_twin_batching = on ? 1 : 0;
    return s_twin_batching;
}

int gl_renderer_get_texture_window_batching(void) { return s_twin_batching; }

int gl_renderer_render_thread_start(int frames_ahead) {
    if (s_rth_on.load()) return 1;
    if (!s_ctx || !s_raster_ok || !s_vram || !rth_eligible()) return 0;
    uint16_t* priv = static_cast<uint16_t*>(std::malloc(kVramBytes));
    if (!priv) return 0;
    SDL_SetHint("SDL_MAC_OPENGL_ASYNC_DISPATCH", "1");
    flush_both(kSiteRenderThread);
    flush_cpu_upload();
    std::memcpy(priv, s_vram, kVramBytes);
    s_rth_vram_priv = priv;
    s_rth_vram_pub = s_vram;
    refresh_mirrors();
    s_rthe_flat_bd = s_rthe_vp_w = s_rthe_bg_full = -1;
    point_vram(priv);
    s_rth_max_frames = std::clamp(frames_ahead, 1, 8);
    RtConfig cfg{};
    cfg.ring_bytes = s_rth_ring_bytes;
    cfg.frames_ahead = s_rth_max_frames;
    cfg.exec = gl_rth_exec;
    cfg.make_current = gl_rth_ctx;
    cfg.user = nullptr;
    cfg.tick = presentation_display_tick;
    // Started first, on this thread's context, so it exists before the
    // render thread's first present.
    Tamarind::gl::present_thread_begin();
    s_rth_on.store(1);
    if (!rt_start(&cfg)) {
        s_rth_on.store(0);
        Tamarind::gl::present_thread_end();
        point_vram(s_rth_vram_pub);
        std::free(s_rth_vram_priv);
        s_rth_vram_priv = nullptr;
        return 0;
    }
    gr_refresh_backend();
    return 1;
}

void gl_renderer_render_thread_frame_boundary(void) {
    if (!s_rth_on.load()) return;
    if (rt_held()) {
        if (rth_eligible() && s_rth_vram_priv && s_rth_vram_pub) {
            std::memcpy(s_rth_vram_priv, s_rth_vram_pub, kVramBytes);
            point_vram(s_rth_vram_priv);
            refresh_mirrors();
            rt_release();
        }
    } else if (!rth_eligible()) {
        gl_rth_acquire("ineligible");
    }
    if (!rt_held() && s_rthf_want.load()) record(37, 0, {0u});
    rt_frame_end();
}

int gl_renderer_render_thread_active(void) { return s_rth_on.load(); }

void gl_renderer_set_render_ring_bytes(uint64_t bytes) { s_rth_ring_bytes = bytes ? bytes : 0x2000000; }

void gl_renderer_render_thread_sync(const char* reason) { gl_rth_acquire(reason ? reason : "sync"); }

uint64_t gl_renderer_fbo_peeks_completed(void) { return s_peeks_done.load(); }

int gl_renderer_fbo_peek_deferred(int x, int y, int w, int h, uint16_t* out) {
    if (rth_records()) {
        if (gpu_display_is_depth24()) {
            gl_rth_acquire("depth24");
        } else {
            rth_gate();
            if (!s_raster_ok || !s_ctx || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > 1024 || y + h > 512) return 0;
            void* p = rt_cmd_begin(34, 0, 24);
            if (!p) return 0;
            const uint32_t rect[4] = {u32(x), u32(y), u32(w), u32(h)};
            std::memcpy(p, rect, sizeof rect);
            std::memcpy(static_cast<uint8_t*>(p) + 16, &out, sizeof out);
            rt_cmd_commit();
            return 1;
        }
    }
    const int done = gl_renderer_fbo_peek(x, y, w, h, out);
    if (done) s_peeks_done.fetch_add(1);
    return done;
}

int gl_renderer_render_thread_json(char* buf, int size) {
    if (!buf || size <= 0) return 0;
    RtStats st{};
    rt_get_stats(&st);
    RtAcquireEvent ev[16];
    const int n = rt_acquire_events(ev, 16);
    int len = std::snprintf(
        buf, static_cast<size_t>(size),
        "\"active\":%d,\"held\":%d,\"max_frames\":%d,\"records\":%llu,\"bytes\":%llu,\"frames_produced\":%llu,"
        "\"frames_consumed\":%llu,\"presents\":%llu,\"presents_stale\":%llu,\"acquires\":%llu,\"releases\":%llu,"
        "\"oversize\":%llu,\"backpressure_waits\":%llu,\"backpressure_ms\":%.3f,\"ring_full_waits\":%llu,"
        "\"ring_full_ms\":%.3f,\"acquire_ms\":%.3f,\"render_busy_ms\":%.3f,\"render_idle_ms\":%.3f,"
        "\"ring_high_water\":%llu,\"recent_acquires\":[",
        s_rth_on.load(), rt_held(), s_rth_max_frames, static_cast<unsigned long long>(st.records_committed),
        static_cast<unsigned long long>(st.bytes_committed), static_cast<unsigned long long>(st.frames_produced),
        static_cast<unsigned long long>(st.frames_consumed), static_cast<unsigned long long>(s_rth_presents),
        static_cast<unsigned long long>(s_rth_presents_stale), static_cast<unsigned long long>(st.acquisitions),
        static_cast<unsigned long long>(st.releases), static_cast<unsigned long long>(st.refused_oversize),
        static_cast<unsigned long long>(st.frame_throttle_waits), static_cast<double>(st.frame_throttle_wait_ns) / 1e6,
        static_cast<unsigned long long>(st.room_waits), static_cast<double>(st.room_wait_ns) / 1e6,
        static_cast<double>(st.acquire_wait_ns) / 1e6, static_cast<double>(st.render_busy_ns) / 1e6,
        static_cast<double>(st.render_idle_ns) / 1e6, static_cast<unsigned long long>(st.ring_high_water));
    if (len < 0 || len >= size) return len < 0 ? 0 : size - 1;
    for (int k = 0; k < n; ++k) {
        const int m = std::snprintf(buf + len, static_cast<size_t>(size - len), "%s{\"frame\":%llu,\"wait_us\":%.1f,\"reason\":\"%s\"}",
                                    k ? "," : "", static_cast<unsigned long long>(ev[k].frames_produced),
                                    static_cast<double>(ev[k].wait_ns) / 1e3, ev[k].label ? ev[k].label : "");
        if (m < 0 || m >= size - len) return len;
        len += m;
    }
    const int m = std::snprintf(buf + len, static_cast<size_t>(size - len), "],");
    if (m < 0 || m >= size - len) return len;
    return len + m;
}

}  // extern "C"

Tamarind::gl::RendererFrameWork Tamarind::gl::renderer_present_step(bool take_work) {
    g_bdg_applied = s_bdg_applied;
    g_bdg_prims = s_bdg_prims;
    g_bdg_cur = g_wide_cur;
    g_bdg_base = static_cast<uint32_t>(g_wide_cur_base);
    g_bdg_w = static_cast<uint32_t>(g_wide_w);
    g_bdg_off = static_cast<uint32_t>(g_wide_off);
    s_bdg_applied = 0;
    s_bdg_prims = 0;
    if (s_depth_used) request_depth_clear(4);
    RendererFrameWork work;
    work.primitives = s_scene_prims;
    if (!take_work) return work;
    work.flush_ms = s_cw_flush_ms;
    work.wide_ms = s_cw_wide_ms;
    work.batches = s_cw_batches;
    work.wide_sets = s_cw_wide_sets;
    work.fbo_creations = s_cw_fbo_creates;
    s_cw_flush_ms = s_cw_wide_ms = 0.0;
    s_cw_batches = s_cw_wide_sets = s_cw_fbo_creates = s_cw_wide_cfgs = s_cw_wide_clears = 0;
    return work;
}

unsigned Tamarind::gl::raw_upload_buffer() { return s_raw_pbo; }

bool Tamarind::gl::render_thread_owns_gpu_timing() {
    return s_rth_on.load() && s_rthf_want.load() && s_rthf_qok.load() >= 1;
}

extern "C" {

int gl_renderer_render_thread_measure(int on) { return s_rthf_want.exchange(on != 0 ? 1 : 0); }
void gl_renderer_render_thread_costs(GlRenderThreadCosts* out) {
    if (!out) return;
    out->frames_measured = s_rthf_frames.load();
    out->render_ns = s_rthf_cost_ns.load();
    out->cpu_ns = s_rthf_cpu_ns.load();
    out->gpu_ns = s_rthf_gpu_ns.load();
    out->gpu_frames = s_rthf_gpu_frames.load();
    out->frames_dropped = s_rthf_dropped.load();
}

void gl_renderer_flush_cpu_uploads(void) {
    gl_rth_acquire("flush_cpu_uploads");
    if (!s_raster_ok) return;
    flush_both(kSiteFrameUploads);
    flush_cpu_upload();
}

void gl_renderer_sync_cpu(void) {
    gl_rth_acquire("sync_cpu");
    ensure_cpu();
}

void gl_renderer_restage_vram_after_savestate(void) {
    gl_rth_acquire("restage_vram_after_savestate");
    gpu_hd_textures_restage();
    if (!s_raster_ok || !s_vram) return;
    s_up.n = 0;
    s_depth24_skip_up = 0;
    s_d24_skip_fb.active = 0;
    up_add(0, 0, 1023, 511);
    flush_cpu_upload();
    if (!on_render_thread() && gpu_display_is_depth24()) {
        s_depth24_skip_up = 1;
        depth24_mark_scanout_band();
    }
    if (s_cpu_auth_dual || s_hd_native_authority) {
        s_gpu_dirty = 0;
        s_cpu_dirty.valid = 0;
    }
}

int gl_renderer_vendor_is_nvidia(void) { return s_vendor_nvidia; }

int gl_renderer_fbo_peek(int x, int y, int w, int h, uint16_t* out) {
    gl_rth_acquire("fbo_peek");
    if (!s_raster_ok || !s_ctx || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > 1024 || y + h > 512) return 0;
    flush_both(kSitePeek);
    flush_cpu_upload();
    rect_add(&s_pack_dirty, x, y, x + w - 1, y + h - 1);
    pack_flush();
    coh_record(10, x, y, x + w - 1, y + h - 1);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_raw_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glReadPixels(x, y, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return 1;
}

int gl_renderer_vram_diff(int* count, int bbox[4], uint32_t items[8], uint32_t values[8]) {
    gl_rth_acquire("vram_diff");
    if (!s_raster_ok || !s_ctx) return 0;
    std::vector<uint16_t> gpu;
    try {
        gpu.resize(1024 * 512);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    flush_both(kSitePeek);
    flush_cpu_upload();
    rect_add(&s_pack_dirty, 0, 0, 1023, 511);
    pack_flush();
    coh_record(11, 0, 0, 1023, 511);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_raw_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glReadPixels(0, 0, 1024, 512, GL_RED_INTEGER, GL_UNSIGNED_SHORT, gpu.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    int n = 0, samples = 0;
    int box[4] = {1024, 512, -1, -1};
    for (int y = 0; y < 512; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const uint16_t c = s_vram[y * 1024 + x], g = gpu[y * 1024 + x];
            if (c == g) continue;
            if (n % 977 == 0 && samples < 8) {
                items[samples] = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16;
                values[samples] = static_cast<uint32_t>(c) << 16 | g;
                ++samples;
            }
            ++n;
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x);
            box[3] = std::max(box[3], y);
        }
    }
    if (count) *count = n;
    if (bbox) std::memcpy(bbox, box, sizeof box);
    return samples + 1;
}

uint64_t gl_renderer_coh_total(void) {
    gl_rth_acquire("coh_total");
    return s_coh_seq;
}

int gl_renderer_coh_get(uint64_t seq, uint32_t* frame, int* kind, int16_t corners[4]) {
    gl_rth_acquire("coh_get");
    if (seq >= s_coh_seq || s_coh_seq - seq > 65536) return 0;
    const uint8_t* r = s_coh_ring[seq & 0xFFFF];
    if (frame) std::memcpy(frame, r, 4);
    if (kind) *kind = r[4];
    if (corners) std::memcpy(corners, r + 6, 8);
    return 1;
}

void gl_renderer_work_counts(GlWorkCounts* out) {
    gl_rth_acquire("work_counts");
    if (out) *out = s_work;
}

void gl_renderer_test_whole_textured_program(int on) {
    gl_rth_acquire("whole_textured_program");
    if (s_raster_ok) flush_pending(kSiteOptions);
    s_tex_whole_only = on ? 1 : 0;
}

uint64_t gl_renderer_batch_diag(uint64_t out[9]) {
    gl_rth_acquire("batch_diag");
    if (out) {
        out[0] = s_batch_total;
        std::memcpy(out + 1, s_batch_reason, sizeof s_batch_reason);
    }
    return s_batch_total;
}

int gl_renderer_batch_sites(int flat, int* sites, uint64_t* counts, int max) {
    gl_rth_acquire("batch_sites");
    if (max <= 0) return 0;
    const BatchSite* t = s_batch_sites[flat ? 1 : 0];
    int n = 0;
    for (int i = 0; i < 128 && n < max; ++i) {
        if (t[i].site == 0) continue;
        if (sites) sites[n] = t[i].site;
        if (counts) counts[n] = t[i].count;
        ++n;
    }
    return n;
}

void gl_renderer_diag(int* gpu_dirty, int uploads[5], int pack[5]) {
    gl_rth_acquire("diag");
    if (gpu_dirty) *gpu_dirty = s_gpu_dirty;
    if (uploads) {
        VramRect box{};
        for (int i = 0; i < s_up.n; ++i) rect_add(&box, s_up.rects[i].x0, s_up.rects[i].y0, s_up.rects[i].x1, s_up.rects[i].y1);
        uploads[0] = s_up.n;
        uploads[1] = box.valid ? box.x0 : 0;
        uploads[2] = box.valid ? box.y0 : 0;
        uploads[3] = box.valid ? box.x1 : 0;
        uploads[4] = box.valid ? box.y1 : 0;
    }
    if (pack) {
        pack[0] = s_pack_dirty.valid ? 1 : 0;
        pack[1] = s_pack_dirty.x0;
        pack[2] = s_pack_dirty.y0;
        pack[3] = s_pack_dirty.x1;
        pack[4] = s_pack_dirty.y1;
    }
}

void gl_renderer_runtime_diag(uint64_t out[6]) {
    if (out) std::memcpy(out, s_rt_up_diag, sizeof s_rt_up_diag);
}

uint64_t gl_renderer_perf_prim_split(double* textured_ratio) {
    gl_rth_acquire("perf_prim_split");
    if (textured_ratio) {
        *textured_ratio = s_scene_prims ? static_cast<double>(s_scene_prims_tex) / static_cast<double>(s_scene_prims) : 0.0;
    }
    return s_scene_prims;
}

void gl_renderer_scene_prim_counts(uint64_t* all, uint64_t* textured) {
    gl_rth_acquire("scene_prim_counts");
    if (all) *all = s_scene_prims;
    if (textured) *textured = s_scene_prims_tex;
}

uint64_t gl_renderer_perf_ticks(void) { return SDL_GetPerformanceCounter(); }
uint64_t gl_renderer_perf_frequency(void) { return SDL_GetPerformanceFrequency(); }

void gl_renderer_dirty_state(VramRect* pack, VramRect* cpu, int* gpu_dirty) {
    gl_rth_acquire("diag");
    if (pack) *pack = s_pack_dirty;
    if (cpu) *cpu = s_cpu_dirty;
    if (gpu_dirty) *gpu_dirty = s_gpu_dirty;
}

int gl_renderer_upload_queue(VramRect out[16]) {
    gl_rth_acquire("diag");
    for (int i = 0; i < s_up.n; ++i) out[i] = s_up.rects[i];
    return s_up.n;
}

void gl_renderer_batch_counts(uint64_t reasons[8], uint64_t* textured_flushes, uint64_t* flat_flushes,
                              int* flat_vertices, int* textured_vertices) {
    gl_rth_acquire("batch_diag");
    if (reasons) std::memcpy(reasons, s_batch_reason, sizeof s_batch_reason);
    if (textured_flushes) *textured_flushes = s_batch_total;
    if (flat_flushes) *flat_flushes = s_flat_total;
    if (flat_vertices) *flat_vertices = s_fb_n;
    if (textured_vertices) *textured_vertices = s_tb_n;
}

void gl_renderer_present_dirty(uint64_t out[32]) { std::memcpy(out, s_present_dirty, sizeof s_present_dirty); }

int gl_renderer_hires_window(int x0, int x1, int* win_x0, int* win_x1) {
    gl_rth_acquire("hires_window");
    const HiWindow* t = hiw_ensure(x0, x1);
    if (!t) return 0;
    if (win_x0) *win_x0 = t->x0;
    if (win_x1) *win_x1 = t->x1;
    return 1;
}

int gl_renderer_hires_windows(int spans[8]) {
    for (int i = 0; spans && i < s_hiw_n; ++i) {
        spans[2 * i] = s_hiw_t[i].x0;
        spans[2 * i + 1] = s_hiw_t[i].x1;
    }
    return s_hiw_n;
}

int gl_renderer_read_hires_window(int x0, int x1, uint8_t* out, uint64_t capacity, int* width, int* height) {
    gl_rth_acquire("diag");
    if (!s_raster_ok) return 0;
    flush_both(kSitePeek);
    flush_cpu_upload();
    const HiWindow* t = hiw_ensure(x0, x1);
    if (!t) return 0;
    const int w = (t->x1 - t->x0) * s_out_scale, h = 512 * s_out_scale;
    if (!out || capacity < static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4u) return 0;
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, t->fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

void gl_renderer_hires_queue_stats(uint64_t out[6]) {
    out[0] = s_hq_cmds;
    out[1] = s_hq_flushes;
    out[2] = s_hq_wide_binds;
    out[3] = s_hq_window_draws;
    out[4] = static_cast<uint64_t>(s_hq_n);
    out[5] = static_cast<uint64_t>(s_hq_cap);
}

void gl_renderer_fail_hires_window_alloc(int on) { s_fail_hiw_alloc = on != 0; }
void gl_renderer_test_fail_queue_growth(int on) { s_hq_fail_growth = on != 0; }
void gl_renderer_test_fail_wide_realloc(int on) { s_wide_fail_alloc = on != 0; }
void gl_renderer_test_fail_surface_realloc(int on) { s_hr_fail_alloc = on != 0; }

}  // extern "C"

// The displayed rectangle (x, y, w, h in VRAM pixels) at the output scale,
// read as B, G, R, A bytes (alpha set to 255) into rows of row_px pixels,
// the first VRAM row first; the pixel count, 0 when it cannot be read.
static int read_display_rect(int x, int y, int w, int h, uint8_t* out, int row_px) {
    if (!s_raster_ok || !s_ctx || !out || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > 1024 || y + h > 512) return 0;
    const int S = s_out_scale;
    const uint64_t count = static_cast<uint64_t>(w) * S * static_cast<uint64_t>(h) * S;
    if (count > 0x7FFFFFFFull) return 0;
    flush_both(kSitePeek);
    flush_cpu_upload();
    GLuint fbo = s_hr_fbo;
    if (s_hiw) {
        hiw_flush_queue();
        fbo = 0;
        for (int i = 0; i < s_hiw_n && s_hiw; ++i) {
            if (s_hiw_t[i].x0 <= x && x + w <= s_hiw_t[i].x1) {
                fbo = s_hiw_t[i].fbo;
                x -= s_hiw_t[i].x0;
                break;
            }
        }
    }
    if (!fbo) return 0;
    GLint read_fb = 0, pack_buf = 0, row_len = 0, align = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buf);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &row_len);
    glGetIntegerv(GL_PACK_ALIGNMENT, &align);
    p_glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ROW_LENGTH, row_px);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    const int ow = w * S, oh = h * S;
    glReadPixels(x * S, y * S, ow, oh, GL_BGRA, GL_UNSIGNED_BYTE, out);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fb));
    p_glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack_buf));
    glPixelStorei(GL_PACK_ROW_LENGTH, row_len);
    glPixelStorei(GL_PACK_ALIGNMENT, align);
    for (int r = 0; r < oh; ++r) {
        uint8_t* row = out + static_cast<size_t>(r) * static_cast<size_t>(row_px) * 4;
        for (int c = 0; c < ow; ++c) row[static_cast<size_t>(c) * 4 + 3] = 255;
    }
    return static_cast<int>(count);
}

extern "C" {

int gl_renderer_read_display_hires(int x, int y, int w, int h, uint8_t* out, uint64_t capacity, int* width,
                                   int* height) {
    gl_rth_acquire("read_display_hires");
    const int S = s_out_scale;
    if (w <= 0 || h <= 0 || capacity < static_cast<uint64_t>(w) * S * static_cast<uint64_t>(h) * S) return 0;
    const int n = read_display_rect(x, y, w, h, out, w * S);
    if (n == 0) return 0;
    if (width) *width = w * S;
    if (height) *height = h * S;
    return n;
}

int gl_renderer_capture_display_hires(uint32_t* out, int pitch, int x, int y, int w, int h) {
    gl_rth_acquire("capture_display_hires");
    if (!out || w <= 0 || h <= 0 || static_cast<int64_t>(pitch) < static_cast<int64_t>(w) * s_out_scale * 4) return 0;
    if (s_raster_ok) depth24_upload_policy();
    if (s_raster_ok && !s_d24_skip_fb.active && pitch % 4 == 0) {
        const int n = read_display_rect(x, y, w, h, reinterpret_cast<uint8_t*>(out), pitch / 4);
        if (n > 0) return n;
    }
    return glb_render_display_hires(out, pitch, x, y, w, h);
}

int gl_renderer_read_surface(uint8_t* out, uint64_t capacity, int* width, int* height) {
    gl_rth_acquire("diag");
    if (!s_raster_ok) return 0;
    const int w = 1024 * s_hr_scale, h = 512 * s_hr_scale;
    if (capacity < static_cast<uint64_t>(w) * h * 4) return 0;
    flush_both(kSitePeek);
    flush_cpu_upload();
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_hr_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

}  // extern "C"

void gl_renderer_render_thread_stop() {
    if (!s_rth_on.load()) return;
    const bool held = rt_held() != 0;
    rt_stop();
    Tamarind::gl::present_thread_end();
    if (!held && s_hd_native_authority && s_rth_vram_pub && s_rth_vram_priv) {
        std::memcpy(s_rth_vram_pub, s_rth_vram_priv, kVramBytes);
    }
    if (s_rth_vram_pub) point_vram(s_rth_vram_pub);
    s_rth_on.store(0);
    std::free(s_rth_vram_priv);
    s_rth_vram_priv = nullptr;
    gr_refresh_backend();
}

void gl_renderer_shutdown() {
    gl_renderer_render_thread_stop();
    psx_openxr_renderer_shutdown();
    gl_renderer_clear_hd_texture_cache();
    s_hd_gl_cache_budget = 0;
    s_hd_gl_cache_clock = 0;
    // Texture names die with the context: banks are made again next time.
    gl_renderer_forget_texture_bank_range(1, 0xFFFF);
    s_selected_bank_tex = s_tb_bank_tex = 0;
    if (s_ctx) {
        if (s_raster_ok && s_vram) ensure_cpu();
        wide_free_all();
        hiw_free_all();
        g_wide_w = g_wide_off = g_wide_cur_base = 0;
        present_context_lost();
        psx_openxr_shutdown();
        gl_renderer_native_surface_set(0, 0, 0, 0);
        pgpu_teardown();
        dyn_release();
        Tamarind::gl::openxr_copies_release();  // with the presenter's entry points still lent
        lend_present_gl(false);
        pass_release_all();
        delete_surfaces();
        delete_programs();
        SDL_GL_DeleteContext(s_ctx);
        s_ctx = nullptr;
    } else {
        psx_openxr_shutdown();
        gl_renderer_native_surface_set(0, 0, 0, 0);
        pgpu_teardown();
    }
    std::free(s_conv);
    s_conv = nullptr;
    s_raster_ok = 0;
    s_up_diag_on = -1;
    s_win = nullptr;
    s_up.n = 0;
    s_fb_n = s_tb_n = s_fbl_n = 0;
    hiw_queue_free();
    gte_postfx_projection_enable(0);
}

// ---------------------------------------------------------------------------
// Internal-scale changes while the game runs (dynamic resolution, and a live
// change of the internal resolution from the video settings): the picture is
// carried over through a 1x copy of VRAM, with the display and drawing areas
// kept at full detail.

static const char* const kDynToOneFragment = R"(#version 330 core
uniform sampler2D u_hr;
uniform int u_s;
out vec4 o;
void main() { o = texelFetch(u_hr, ivec2(gl_FragCoord.xy) * u_s, 0); }
)";

static const char* const kDynSeedFragment = R"(#version 330 core
uniform sampler2D u_src;
uniform int u_s;
out vec4 o;
void main() { o = texelFetch(u_src, ivec2(gl_FragCoord.xy) / u_s, 0); }
)";

// Every new pixel takes the proportional sub-pixel of the old one.
static const char* const kDynRescaleFragment = R"(#version 330 core
uniform sampler2D u_src;
uniform int u_old;
uniform int u_new;
uniform ivec2 u_off;
uniform ivec2 u_src_off;
out vec4 o;
void main() {
    ivec2 d = ivec2(gl_FragCoord.xy) - u_off;
    ivec2 b = d / u_new;
    ivec2 r = d - b * u_new;
    o = texelFetch(u_src, u_src_off + b * u_old + (r * u_old) / u_new, 0);
}
)";

struct DynStats {
    uint64_t steps = 0, deferred = 0, refused = 0;
    int from = 0, to = 0;
    double last_ms = 0, drain_ms = 0, copy_ms = 0, rects_ms = 0, wide_ms = 0;
    int rects = 0;
    uint64_t hr_reallocs = 0, wide_reallocs = 0;
};

static int s_dyn_rth_disp[5];
static int s_dyn_rth_disp_valid = 0;
static GLuint s_dyn_tl_prog = 0, s_dyn_seed_prog = 0, s_dyn_rs_prog = 0, s_dyn_tl_tex = 0, s_dyn_tl_fbo = 0;
static GLint s_dyn_tl_uS = -1, s_dyn_seed_uS = -1, s_dyn_rs_uOld = -1, s_dyn_rs_uNew = -1, s_dyn_rs_uOff = -1,
             s_dyn_rs_uSrcOff = -1;
static DynStats s_dyn_stats;
static std::atomic<bool> s_dyn_stats_lock{false};

template <typename F>
static void dyn_stats_locked(F&& f) {
    while (s_dyn_stats_lock.exchange(true, std::memory_order_acquire)) {
    }
    f(s_dyn_stats);
    s_dyn_stats_lock.store(false, std::memory_order_release);
}

static int dyn_resources() {
    auto program = [](GLuint* prog, const char* fs) {
        if (!*prog) *prog = build_program_ex(kFullScreenVertex, fs, 0);
        return *prog != 0;
    };
    if (!program(&s_dyn_tl_prog, kDynToOneFragment) || !program(&s_dyn_seed_prog, kDynSeedFragment) ||
        !program(&s_dyn_rs_prog, kDynRescaleFragment)) {
        return 0;
    }
    s_dyn_tl_uS = p_glGetUniformLocation(s_dyn_tl_prog, "u_s");
    s_dyn_seed_uS = p_glGetUniformLocation(s_dyn_seed_prog, "u_s");
    s_dyn_rs_uOld = p_glGetUniformLocation(s_dyn_rs_prog, "u_old");
    s_dyn_rs_uNew = p_glGetUniformLocation(s_dyn_rs_prog, "u_new");
    s_dyn_rs_uOff = p_glGetUniformLocation(s_dyn_rs_prog, "u_off");
    s_dyn_rs_uSrcOff = p_glGetUniformLocation(s_dyn_rs_prog, "u_src_off");
    for (GLuint prog : {s_dyn_tl_prog, s_dyn_seed_prog, s_dyn_rs_prog}) {
        p_glUseProgram(prog);
        p_glUniform1i(p_glGetUniformLocation(prog, prog == s_dyn_tl_prog ? "u_hr" : "u_src"), 0);
    }
    p_glUseProgram(0);
    if (!s_dyn_tl_tex) {
        s_dyn_tl_tex = make_tex(GL_RGBA8, 1024, 512, GL_RGBA, GL_UNSIGNED_BYTE);
        if (!make_fbo(&s_dyn_tl_fbo, s_dyn_tl_tex, 0)) {
            glDeleteTextures(1, &s_dyn_tl_tex);
            if (s_dyn_tl_fbo) p_glDeleteFramebuffers(1, &s_dyn_tl_fbo);
            s_dyn_tl_tex = s_dyn_tl_fbo = 0;
            return 0;
        }
    }
    return 1;
}

static void dyn_release() {
    if (p_glDeleteProgram) {
        for (GLuint p : {s_dyn_tl_prog, s_dyn_seed_prog, s_dyn_rs_prog}) {
            if (p) p_glDeleteProgram(p);
        }
    }
    if (s_dyn_tl_fbo) p_glDeleteFramebuffers(1, &s_dyn_tl_fbo);
    if (s_dyn_tl_tex) glDeleteTextures(1, &s_dyn_tl_tex);
    s_dyn_tl_prog = s_dyn_seed_prog = s_dyn_rs_prog = s_dyn_tl_tex = s_dyn_tl_fbo = 0;
    s_dyn_on = s_alloc_scale = s_dyn_pending = 0;
    s_dyn_rth_disp_valid = 0;
}

static void dyn_pass_begin(GLuint program, GLuint fbo, int x, int y, int w, int h, GLuint tex) {
    p_glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(x, y, w, h);
    glDisable(GL_SCISSOR_TEST);
    cap_blend(false);
    cap_stencil(false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    p_glUseProgram(program);
    p_glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    p_glBindVertexArray(s_empty_vao);
}

static void dyn_rescale_rect(GLuint src_tex, int src_x, int src_y, int old_s, GLuint fbo, int x, int y, int w, int h,
                             int new_s) {
    dyn_pass_begin(s_dyn_rs_prog, fbo, x * new_s, y * new_s, w * new_s, h * new_s, src_tex);
    p_glUniform1i(s_dyn_rs_uOld, old_s);
    p_glUniform1i(s_dyn_rs_uNew, new_s);
    p_glUniform2i(s_dyn_rs_uOff, x * new_s, y * new_s);
    p_glUniform2i(s_dyn_rs_uSrcOff, src_x, src_y);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// The rectangles kept at full detail: the display area and the drawing area.
static int dyn_kept_rects(VramRect out[2]) {
    int disabled = 1, dx = 0, dy = 0, dw = 0, dh = 0;
    if (rt_on_render_thread()) {
        if (s_dyn_rth_disp_valid) {
            disabled = s_dyn_rth_disp[0];
            dx = s_dyn_rth_disp[1];
            dy = s_dyn_rth_disp[2];
            dw = s_dyn_rth_disp[3];
            dh = s_dyn_rth_disp[4];
        }
    } else {
        GpuDisplayInfo d{};
        gpu_get_display_info(&d);
        disabled = d.disabled ? 1 : 0;
        dx = static_cast<int>(d.display_x);
        dy = static_cast<int>(d.display_y);
        dw = static_cast<int>(d.width);
        dh = static_cast<int>(d.height);
    }
    const auto clip = [](int x0, int y0, int x1, int y1, VramRect* r) {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, 1023);
        y1 = std::min(y1, 511);
        if (x0 > x1 || y0 > y1) return false;
        *r = VramRect{};
        r->x0 = x0;
        r->y0 = y0;
        r->x1 = x1;
        r->y1 = y1;
        r->valid = 1;
        return true;
    };
    const bool area = s_area_x1 <= s_area_x2 && s_area_y1 <= s_area_y2;
    int n = 0;
    if (!disabled && dw > 0 && dh > 0) {
        n += clip(dx, dy, dx + dw - 1, dy + dh - 1, &out[n]) ? 1 : 0;
        const bool inside = s_area_x1 >= dx && s_area_y1 >= dy && s_area_x2 <= dx + dw - 1 && s_area_y2 <= dy + dh - 1;
        if (area && !inside) n += clip(s_area_x1, s_area_y1, s_area_x2, s_area_y2, &out[n]) ? 1 : 0;
    } else if (area) {
        n += clip(s_area_x1, s_area_y1, s_area_x2, s_area_y2, &out[n]) ? 1 : 0;
    }
    return n;
}

// The columns a wide surface's change redraws: the margins alone when the
// centre comes from the high-resolution surface, else the whole width.
static void dyn_rescale_wide_columns(GLuint src, int src_y, int old_s, GLuint fbo, int y0, int y1, int n, bool fast) {
    const auto columns = [&](int c0, int c1) {
        if (c1 > c0 && y1 > y0) dyn_rescale_rect(src, c0 * old_s, src_y, old_s, fbo, c0, y0, c1 - c0, y1 - y0, n);
    };
    if (fast) {
        columns(0, g_wide_off);
        columns(g_wide_w - g_wide_off, g_wide_w);
    } else {
        columns(0, g_wide_w);
    }
}

// Rescales lines [y0, y1) of a wide surface within its own (larger)
// allocation, 64 lines at a time through the scratch. A band's new place
// overlaps the old places of the bands on one side only: shrinking writes
// over lines already read above it, growing over lines below it, so bands
// go top down when shrinking and bottom up when growing.
static void dyn_rescale_wide_in_place(int slot, int old_s, int n, int y0, int y1, bool fast) {
    constexpr int kBand = 64;
    if (!stage_tex_grow(s_scratch_tex, &s_scratch_w, &s_scratch_h, g_wide_w * old_s, kBand * old_s,
                        "copy/stencil scratch", &s_scratch_refused_logged)) {
        return;
    }
    const int bands = (y1 - y0 + kBand - 1) / kBand;
    for (int k = 0; k < bands; ++k) {
        const int b0 = y0 + (n < old_s ? k : bands - 1 - k) * kBand, b1 = std::min(b0 + kBand, y1);
        p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_wide_fbo[slot]);
        p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s_scratch_fbo);
        glDisable(GL_SCISSOR_TEST);
        p_glBlitFramebuffer(0, b0 * old_s, g_wide_w * old_s, b1 * old_s, 0, 0, g_wide_w * old_s, (b1 - b0) * old_s,
                            GL_COLOR_BUFFER_BIT, GL_NEAREST);
        dyn_rescale_wide_columns(s_scratch_tex, 0, old_s, s_wide_fbo[slot], b0, b1, n, fast);
    }
}

static void dyn_wide_surfaces(int old_s, int n) {
    if (g_wide_w <= 0) return;
    const bool fast = s_wide_fast && wide_fast_center_valid() && !s_view_enabled && g_wide_w - 2 * g_wide_off > 0 &&
                      g_wide_off > 0;
    for (int i = 0; i < 4; ++i) {
        if (!s_wide_fbo[i]) continue;
        int y0 = s_dyn_wide_y0[i], y1 = s_dyn_wide_y1[i];
        if (y0 >= y1) {
            y0 = 0;
            y1 = 512;
        }
        GLuint tex = 0, rb = 0, fbo = 0;
        if (!s_wide_fail_alloc && wide_alloc_surface(n, &tex, &rb, &fbo)) {
            dyn_rescale_wide_columns(s_wide_tex[i], y0 * old_s, old_s, fbo, y0, y1, n, fast);
            if (g_wide_cur == s_wide_fbo[i]) g_wide_cur = fbo;
            p_glDeleteFramebuffers(1, &s_wide_fbo[i]);
            glDeleteTextures(1, &s_wide_tex[i]);
            p_glDeleteRenderbuffers(1, &s_wide_rb[i]);
            s_wide_fbo[i] = fbo;
            s_wide_tex[i] = tex;
            s_wide_rb[i] = rb;
            s_wide_as[i] = n;
            dyn_stats_locked([](DynStats& s) { ++s.wide_reallocs; });
        } else if (n <= s_wide_as[i]) {
            // The allocation already holds the new scale: it stays.
            dyn_rescale_wide_in_place(i, old_s, n, y0, y1, fast);
        } else {
            // Dropped: the widescreen path makes it again when it is drawn.
            if (g_wide_cur == s_wide_fbo[i]) g_wide_cur = 0;
            p_glDeleteFramebuffers(1, &s_wide_fbo[i]);
            glDeleteTextures(1, &s_wide_tex[i]);
            p_glDeleteRenderbuffers(1, &s_wide_rb[i]);
            s_wide_fbo[i] = s_wide_tex[i] = s_wide_rb[i] = 0;
            s_wide_base[i] = -1;
            s_wide_as[i] = 0;
            continue;
        }
        s_dyn_wide_y0[i] = s_dyn_wide_y1[i] = 0;
        wst_add(i, 0, 0, g_wide_w, 512);
    }
}

static double dyn_ms(uint64_t a, uint64_t b) {
    const uint64_t f = SDL_GetPerformanceFrequency();
    return f ? static_cast<double>(b - a) * 1000.0 / static_cast<double>(f) : 0.0;
}

static int dyn_apply(int n) {
    if (!s_alloc_scale || !s_raster_ok || !s_ctx || s_hiw) {
        dyn_stats_locked([](DynStats& s) { ++s.refused; });
        return 0;
    }
    n = std::clamp(n, 1, s_alloc_scale);
    if (n == s_hr_scale) return 1;
    if (s_pass_active) {
        dyn_stats_locked([](DynStats& s) { ++s.deferred; });
        s_dyn_pending = n;
        return 0;
    }
    if (s_dyn_timing < 0) {
        const char* v = psx_switch(PSX_SW_DYNRES_TIMING);
        s_dyn_timing = v && *v && v[0] != '0' ? 1 : 0;
    }
    const auto phase_end = [] {
        if (s_dyn_timing == 1) glFinish();
        return static_cast<uint64_t>(SDL_GetPerformanceCounter());
    };
    const int old_s = s_hr_scale;
    const uint64_t t0 = SDL_GetPerformanceCounter();
    flush_both(kSiteDynres);
    flush_cpu_upload();
    hiw_flush_queue();
    const uint64_t t1 = phase_end();

    // The whole of VRAM at 1x.
    dyn_pass_begin(s_dyn_tl_prog, s_dyn_tl_fbo, 0, 0, 1024, 512, s_hr_tex);
    p_glUniform1i(s_dyn_tl_uS, old_s);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    // The kept rectangles side by side in the scratch, at the old scale.
    VramRect rects[2];
    int kept = dyn_kept_rects(rects);
    int place[2] = {0, 0}, total_w = 0, high = 0;
    for (int i = 0; i < kept; ++i) {
        const int w = (rects[i].x1 - rects[i].x0 + 1) * old_s, h = (rects[i].y1 - rects[i].y0 + 1) * old_s;
        if (s_gl_max_dim > 0 && (total_w + w > s_gl_max_dim || std::max(high, h) > s_gl_max_dim)) {
            kept = i;
            break;
        }
        place[i] = total_w;
        total_w += w;
        high = std::max(high, h);
    }
    if (kept > 0 && !stage_tex_grow(s_scratch_tex, &s_scratch_w, &s_scratch_h, total_w, high, "copy/stencil scratch",
                                    &s_scratch_refused_logged)) {
        kept = 0;
    }
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_hr_fbo);
    p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s_scratch_fbo);
    for (int i = 0; i < kept; ++i) {
        const VramRect& r = rects[i];
        const int w = (r.x1 - r.x0 + 1) * old_s, h = (r.y1 - r.y0 + 1) * old_s;
        p_glBlitFramebuffer(r.x0 * old_s, r.y0 * old_s, r.x0 * old_s + w, r.y0 * old_s + h, place[i], 0, place[i] + w,
                            h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    const uint64_t t2 = phase_end();

    // The surface at the new scale, or the larger one kept.
    drain_gl_errors();
    GLuint tex = make_tex(GL_RGBA8, 1024 * n, 512 * n, GL_RGBA, GL_UNSIGNED_BYTE), rb = 0, fbo = 0;
    p_glGenRenderbuffers(1, &rb);
    p_glBindRenderbuffer(GL_RENDERBUFFER, rb);
    p_glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 1024 * n, 512 * n);
    p_glBindRenderbuffer(GL_RENDERBUFFER, 0);
    bool made = glGetError() == GL_NO_ERROR && !s_hr_fail_alloc && make_fbo(&fbo, tex, rb);
    if (made) {
        p_glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glDisable(GL_SCISSOR_TEST);
        glClearDepth(1.0);
        glClearStencil(0);
        glStencilMask(0xFF);
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        made = glGetError() == GL_NO_ERROR;
    }
    if (made) {
        p_glDeleteFramebuffers(1, &s_hr_fbo);
        glDeleteTextures(1, &s_hr_tex);
        p_glDeleteRenderbuffers(1, &s_hr_rb);
        s_hr_tex = tex;
        s_hr_fbo = fbo;
        s_hr_rb = rb;
        s_hr_alloc = n;
        dyn_stats_locked([](DynStats& s) { ++s.hr_reallocs; });
    } else {
        if (fbo) p_glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
        p_glDeleteRenderbuffers(1, &rb);
        drain_gl_errors();
        if (n > s_hr_alloc) {
            dyn_stats_locked([](DynStats& s) { ++s.refused; });
            p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
            log_line("tamarind: dynamic resolution %dx -> %dx refused (the surface could not be allocated)\n", old_s,
                     n);
            return 0;
        }
    }
    dyn_pass_begin(s_dyn_seed_prog, s_hr_fbo, 0, 0, 1024 * n, 512 * n, s_dyn_tl_tex);
    p_glUniform1i(s_dyn_seed_uS, n);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    const uint64_t t3 = phase_end();

    for (int i = 0; i < kept; ++i) {
        const VramRect& r = rects[i];
        dyn_rescale_rect(s_scratch_tex, place[i], 0, old_s, s_hr_fbo, r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1,
                         n);
    }
    const uint64_t t4 = phase_end();

    dyn_wide_surfaces(old_s, n);
    const int trim_w = n > 2 ? 2048 : 1024 * n, trim_h = n > 2 ? std::min(512 * n, 2048) : 512 * n;
    if (s_scratch_w > trim_w || s_scratch_h > trim_h) {
        glBindTexture(GL_TEXTURE_2D, s_scratch_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, trim_w, trim_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        s_scratch_w = trim_w;
        s_scratch_h = trim_h;
    }
    p_glUseProgram(0);
    p_glBindVertexArray(0);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const uint64_t t5 = phase_end();

    s_out_scale = s_hr_scale = n;
    s_shift_hr = s_shift_hi = 0.5f / static_cast<float>(n) - 1.0f / 64.0f;
    p_glUseProgram(s_geo_prog);
    p_glUniform1f(s_geo_uShift, s_shift_hr);
    p_glUseProgram(s_tex_prog);
    p_glUniform1f(s_tex_uShift, s_shift_hr);
    p_glUseProgram(s_blit_prog);
    p_glUniform1f(p_glGetUniformLocation(s_blit_prog, "u_shift"), s_shift_hr);
    p_glUseProgram(s_blit_hi_prog);
    p_glUniform1f(s_uBhShift, s_shift_hr);
    p_glUseProgram(0);

    s_stencil_valid = 0;
    s_stencil_stale = VramRect{};
    s_stencil_stale.x1 = 1023;
    s_stencil_stale.y1 = 511;
    s_stencil_stale.valid = 1;
    if (s_mask_check) rebuild_mask_stencils();
    pass_backup_invalidate();  // it holds pixels at the old scale
    invalidate_presentation();

    const uint64_t t_end = SDL_GetPerformanceCounter();
    dyn_stats_locked([&](DynStats& s) {
        ++s.steps;
        s.from = old_s;
        s.to = n;
        s.last_ms = dyn_ms(t0, t_end);
        s.drain_ms = dyn_ms(t0, t1);
        s.copy_ms = dyn_ms(t1, t3);
        s.rects_ms = dyn_ms(t3, t4);
        s.wide_ms = dyn_ms(t4, t5);
        s.rects = kept;
    });
    if (s_dyn_timing == 1) {
        log_line("tamarind: dynamic resolution %dx -> %dx in %.2f ms (drain %.2f, 1x+rects %.2f, reseed %.2f, rects "
                 "back %.2f, wide %.2f)\n",
                 old_s, n, dyn_ms(t0, t_end), dyn_ms(t0, t1), dyn_ms(t1, t2), dyn_ms(t2, t3), dyn_ms(t3, t4),
                 dyn_ms(t4, t5));
    }
    return 1;
}

// Takes the render thread for a caller that is neither it nor holding it.
static bool dyn_from_outside() { return s_rth_on.load() && !rt_on_render_thread() && !rt_held(); }

static void dyn_after_present() {
    if (!s_dyn_pending || dyn_from_outside()) return;
    const int n = s_dyn_pending;
    s_dyn_pending = 0;
    dyn_apply(n);
}

void Tamarind::gl::present_scale_after() { dyn_after_present(); }

// Sends a scale to the render thread; false when it must be applied here.
static bool dyn_send(int n) {
    if (gpu_display_is_depth24()) {
        gl_rth_acquire("depth24");
        return false;
    }
    if (n == s_rthm_scale) return true;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    void* p = rt_cmd_begin(36, 0, 24);
    if (!p) {
        gl_rth_acquire("dyn_step");
        return false;
    }
    const int32_t rec[6] = {n, d.disabled ? 1 : 0, static_cast<int32_t>(d.display_x), static_cast<int32_t>(d.display_y),
                            static_cast<int32_t>(d.width), static_cast<int32_t>(d.height)};
    std::memcpy(p, rec, sizeof rec);
    rt_cmd_commit();
    s_rthm_scale = n;
    return true;
}

static void dyn_exec_record(const void* payload) {
    int32_t rec[6];
    std::memcpy(rec, payload, sizeof rec);
    std::memcpy(s_dyn_rth_disp, rec + 1, sizeof s_dyn_rth_disp);
    s_dyn_rth_disp_valid = 1;
    dyn_apply(rec[0]);
    // The carried display area is for this step alone.
    s_dyn_rth_disp_valid = 0;
}

extern "C" {

int gl_renderer_set_dynamic_resolution(int on) {
    if (!s_ctx) {
        s_dyn_on = on ? 1 : 0;
        return s_alloc_scale;
    }
    gl_rth_acquire("set_dynamic_resolution");
    s_dyn_on = on ? 1 : 0;
    if (!s_raster_ok) return s_alloc_scale;
    if (s_dyn_on && !s_alloc_scale && !s_hiw && !s_cpu_auth_dual && s_hr_scale >= 2 && dyn_resources()) {
        s_alloc_scale = s_hr_scale;
        s_rthm_scale = s_hr_scale;
    } else if (!s_dyn_on && s_alloc_scale) {
        s_dyn_pending = s_alloc_scale;  // back to full scale at the next present
    }
    return s_alloc_scale;
}

int gl_renderer_dynamic_resolution_ceiling(void) { return s_dyn_on && s_raster_ok ? s_alloc_scale : 0; }

static int dyn_ask(int n, bool now) {
    if (!s_alloc_scale || !s_raster_ok) return 0;
    n = std::clamp(n, 1, s_alloc_scale);
    if (dyn_from_outside() && dyn_send(n)) return 1;
    if (!now) {
        s_dyn_pending = n == s_hr_scale ? 0 : n;
        return 1;
    }
    s_dyn_pending = 0;
    dyn_apply(n);
    return s_hr_scale == n ? 1 : 0;
}

int gl_renderer_request_internal_scale(int n) { return dyn_ask(n, false); }

int gl_renderer_step_internal_scale_now(int n) { return dyn_ask(n, true); }

int gl_renderer_internal_scale_live_capable(void) { return s_ctx && s_raster_ok && !s_hiw && !s_cpu_auth_dual; }

int gl_renderer_set_internal_scale_live(int n) {
    if (!s_ctx) return 0;
    if (s_rth_on.load() && !rt_on_render_thread()) gl_rth_acquire("set_internal_scale_live");
    if (!s_raster_ok || s_hiw || s_cpu_auth_dual || s_pass_active) return 0;
    n = std::clamp(n, 1, 32);
    if (n > 1) {
        int k = n;
        const auto fits = [](int s) {
            const bool dim = s_gl_max_dim <= 0 || 1024 * s <= s_gl_max_dim;
            const bool budget = s_vram_budget == 0 || static_cast<uint64_t>(s) * s * (4ull << 20) <= s_vram_budget;
            return dim && budget;
        };
        while (k > 1 && !fits(k)) --k;
        n = k;
    }
    const int old_alloc = s_alloc_scale ? s_alloc_scale : s_hr_scale;
    if (!s_alloc_scale && !dyn_resources()) return 0;
    s_alloc_scale = n;
    if (!dyn_apply(n) || s_hr_scale != n) {
        s_alloc_scale = old_alloc;
        return 0;
    }
    s_dyn_pending = 0;
    s_rthm_scale = s_req_scale = n;
    return n;
}

void gl_renderer_dynres_stats(GlDynresStats* out) {
    if (!out) return;
    DynStats copy;
    dyn_stats_locked([&](DynStats& s) { copy = s; });
    *out = GlDynresStats{};
    out->steps = copy.steps;
    out->deferred = copy.deferred;
    out->last_from = copy.from;
    out->last_to = copy.to;
    out->last_ms = copy.last_ms;
    out->last_prep_ms = copy.drain_ms;
    out->last_seed_ms = copy.copy_ms;
    out->last_rects_ms = copy.rects_ms;
    out->last_wide_ms = copy.wide_ms;
    out->hr_reallocs = copy.hr_reallocs;
    out->wide_reallocs = copy.wide_reallocs;
    if (!s_raster_ok) return;
    out->level = dyn_from_outside() ? s_rthm_scale : s_hr_scale;
    out->ceiling = gl_renderer_dynamic_resolution_ceiling();
}

void gl_renderer_dynres_counts(uint64_t* refused, int* pending, int* rects) {
    dyn_stats_locked([&](DynStats& s) {
        if (refused) *refused = s.refused;
        if (rects) *rects = s.rects;
    });
    if (pending) *pending = s_dyn_pending;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// What the presenter borrows.

Tamarind::gl::PresentCore Tamarind::gl::present_core() {
    PresentCore c;
    c.window = s_win;
    c.context = s_ctx;
    c.raster_ok = s_raster_ok;
    c.program = s_present_prog;
    c.vao = s_present_vao;
    c.out_scale = s_out_scale;
    c.live_scale = s_hr_scale;
    c.alloc_scale = s_hr_alloc;
    c.max_dim = s_gl_max_dim;
    c.vram_budget = s_vram_budget;
    c.dyn_on = s_dyn_on != 0;
    return c;
}

Tamarind::gl::PresentSource Tamarind::gl::present_source(int x, int w) {
    PresentSource src;
    src.tex = s_hr_tex;
    src.fbo = s_hr_fbo;
    src.scale = s_out_scale;
    if (!s_hiw) return src;
    s_hiw_last_x0 = x;
    s_hiw_last_x1 = x + w;
    const HiWindow* t = hiw_ensure(x, x + w);
    if (!t) {
        src.scale = s_hr_scale;
        return src;
    }
    src.tex = t->tex;
    src.fbo = t->fbo;
    src.col0 = t->x0;
    src.tex_w = t->x1 - t->x0;
    src.surface = false;
    return src;
}

bool Tamarind::gl::present_wide_source(int base_x, PresentWide* out) {
    if (g_wide_w <= 0) return false;
    for (int i = 0; i < 4; ++i) {
        if (!s_wide_fbo[i] || s_wide_base[i] != base_x) continue;
        out->tex = s_wide_tex[i];
        out->fbo = s_wide_fbo[i];
        out->wide_w = g_wide_w;
        out->alloc_scale = s_wide_as[i];
        out->offset = g_wide_off;
        out->centre = wide_fast_center_valid() && !s_view_enabled && !s_hiw && 2 * g_wide_off < g_wide_w;
        return true;
    }
    return false;
}

bool Tamarind::gl::present_wide_mirrored(int base_x) {
    if (s_rthm_wide_w <= 0) return false;
    for (int b : s_rthm_base) {
        if (b == base_x) return true;
    }
    return false;
}

void Tamarind::gl::present_flush(int flat_site, int textured_site) {
    flush_flat_batch_impl(flat_site);
    if (s_tb_n) flush_tex_batch_impl(textured_site);
    hiw_flush_queue();
    if (s_up.n) flush_cpu_upload();
}

uint64_t* Tamarind::gl::present_dirty_cells() { return s_present_dirty; }

uint64_t Tamarind::gl::present_dirty_marks(bool clear) {
    const uint64_t n = s_probe_dirty_marks;
    if (clear) s_probe_dirty_marks = 0;
    return n;
}

void Tamarind::gl::present_coherence(int kind, int x0, int y0, int x1, int y1) { coh_record(kind, x0, y0, x1, y1); }

bool Tamarind::gl::present_records() { return rth_gate(); }

void Tamarind::gl::present_take(const char* label) { gl_rth_acquire(label); }

Tamarind::gl::PresentGl Tamarind::gl::present_gl;

// The presenter takes the core's entry points (its own, or those a test's
// loader left).
static void lend_present_gl(bool on) {
    PresentGl g;
    if (on) {
        g.ok = true;
#define PRESENT_GL_LEND(type, name) \
    g.name = p_##name;              \
    g.ok = g.ok && g.name;
        PRESENT_GL_PROCS(PRESENT_GL_LEND)
#undef PRESENT_GL_LEND
        g.timers = g.ok;
#define PRESENT_GL_LEND_TIMER(type, name) \
    g.name = p_##name;                    \
    g.timers = g.timers && g.name;
        PRESENT_GL_TIMER_PROCS(PRESENT_GL_LEND_TIMER)
#undef PRESENT_GL_LEND_TIMER
#define PRESENT_GL_LEND_THREAD(type, name) g.name = p_##name;
        PRESENT_GL_THREAD_PROCS(PRESENT_GL_LEND_THREAD)
#undef PRESENT_GL_LEND_THREAD
        g.geometry = g.ok;
#define PRESENT_GL_LEND_GEOMETRY(type, name) \
    g.name = p_##name;                       \
    g.geometry = g.geometry && g.name;
        PRESENT_GL_GEOMETRY_PROCS(PRESENT_GL_LEND_GEOMETRY)
#undef PRESENT_GL_LEND_GEOMETRY
    }
    present_gl = g;
}

bool Tamarind::gl::present_bloom_classify(bool on) {
    if ((s_bcls_on != 0) == on) return false;
    s_bcls_on = on ? 1 : 0;
    recompute_pgxp_wanted();
    return true;
}

unsigned Tamarind::gl::present_surface_renderbuffer(unsigned fbo) {
    if (!fbo) return 0;
    if (fbo == s_hr_fbo) return s_hr_rb;
    for (int i = 0; i < s_hiw_n; ++i) {
        if (s_hiw_t[i].fbo == fbo) return s_hiw_t[i].rb;
    }
    for (int i = 0; i < 4; ++i) {
        if (s_wide_fbo[i] == fbo) return s_wide_rb[i];
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Render transactions: a run of guest code on top of the live machine that
// must leave VRAM as it found it. The rectangle it draws into is backed up
// on every image of VRAM at the start and written back at the end; writes
// outside it are journaled first (or refused once the journal is full).

namespace {

struct PassTarget {
    GLuint tex = 0, rb = 0, fbo = 0;
    int w = 0, h = 0;
};

// The dirty bookkeeping a transaction's draws move.
struct PassBook {
    VramRect cpu_dirty{}, pack_dirty{}, stencil_stale{};
    uint64_t present_dirty[32]{};
    UploadQueue up{};
    int gpu_dirty = 0, stencil_valid = 1;
    PresentBook presenter{};
};

struct PassBackup {
    PassTarget hr, raw, wide;
    GLuint wide_src = 0;
    std::vector<uint16_t> cpu;
    PassBook book;
    int x = 0, y = 0, w = 0, h = 0, scale = 0;
    bool valid = false;
};

struct PassJournalTargets {
    PassTarget hr, raw;
};

}  // namespace

static int s_pass_kind = 0, s_pass_local = 0;
static uint32_t s_pass_leaks = 0, s_pass_allocs = 0, s_pass_verify_result = 0;
static uint64_t s_pj_total = 0, s_pass_reuses = 0, s_pass_local_views = 0, s_pass_dirty_marks = 0;
static int s_pass_force_refuse = -1, s_pass_verify = -1, s_pass_fail_targets = 0;
static RenderPassJournal s_pj_cpu;
static PassJournalTargets s_pj[RENDER_PASS_JOURNAL_ENTRIES];
static PassBackup s_pass_backup;
static RenderPassBeginDiag s_pass_diag;
static std::vector<uint8_t> s_pv_hr_before, s_pv_hr_after;
static std::vector<uint16_t> s_pv_raw_before, s_pv_raw_after;
static uint64_t s_pv_hash_before = 0;

static bool pass_forced() {
    if (s_pass_force_refuse < 0) {
        s_pass_force_refuse = psx_switch_on(PSX_SW_RENDER_PASS_REFUSE) ? 1 : 0;
        if (s_pass_force_refuse) log_line("tamarind: render passes refused by the backend (PSX_RENDER_PASS_REFUSE, debug)\n");
    }
    return s_pass_force_refuse == 1;
}

static bool pass_verify_on() {
    if (s_pass_verify < 0) s_pass_verify = psx_switch_on(PSX_SW_RENDER_PASS_VERIFY) ? 1 : 0;
    return s_pass_verify == 1;
}

// No usable GL state for any kind: no context, no rasterisation, no
// high-resolution surface, or a 24-bit display (which shows the CPU copy).
static bool pass_no_gl() {
    return !s_ctx || !s_raster_ok || !s_hr_fbo || (!on_render_thread() && gpu_display_is_depth24());
}

static int pass_stereo_status() {
    if (pass_no_gl()) return 1;
    const bool forced = pass_forced();
    return (s_cpu_auth_dual || s_hd_native_authority || s_hiw || g_wide_w >= 1 || forced) ? 2 : 0;
}

static int pass_local_view_status() {
    if (pass_no_gl()) return 1;
    const bool forced = pass_forced();
    return (!s_cpu_auth_dual || s_hiw || forced) ? 2 : 0;
}

static int pass_local_pair_status() {
    if (pass_no_gl()) return 1;
    const bool forced = pass_forced();
    return (s_hd_native_authority || s_hiw || forced) ? 2 : 0;
}

static uint64_t pass_fold_vram() { return s_vram ? render_pass_fold(RENDER_PASS_FOLD_START, s_vram, kVramBytes) : 0; }

static void pass_target_free(PassTarget& t) {
    if (t.fbo) p_glDeleteFramebuffers(1, &t.fbo);
    if (t.tex) glDeleteTextures(1, &t.tex);
    if (t.rb) p_glDeleteRenderbuffers(1, &t.rb);
    t = PassTarget{};
}

// A colour target of w x h (with a depth-stencil renderbuffer when asked);
// one of that size already made is kept.
static int pass_make_color_fbo(PassTarget& t, bool depth_stencil, int w, int h, GLint internal, GLenum format,
                               GLenum type) {
    if (s_pass_fail_targets) return 0;
    if (t.fbo && t.w == w && t.h == h) return 1;
    const GLenum before = glGetError();
    if (before != GL_NO_ERROR && !s_pass_diag.gl_error_before) s_pass_diag.gl_error_before = before;
    drain_gl_errors();
    pass_target_free(t);
    ++s_pass_allocs;
    t.tex = make_tex(internal, w, h, format, type);
    if (depth_stencil) {
        p_glGenRenderbuffers(1, &t.rb);
        p_glBindRenderbuffer(GL_RENDERBUFFER, t.rb);
        p_glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        p_glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    const int ok = make_fbo(&t.fbo, t.tex, t.rb);
    s_pass_diag.fbo_status = s_last_fbo_status;
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR && !s_pass_diag.gl_error) s_pass_diag.gl_error = err;
    if (!ok || err != GL_NO_ERROR) {
        t.w = t.h = 0;
        return 0;
    }
    t.w = w;
    t.h = h;
    return 1;
}

static void pass_blit(GLuint src, GLuint dst, int sx, int sy, int dx, int dy, int w, int h, GLbitfield mask) {
    hiw_flush_queue();
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
    p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    p_glBlitFramebuffer(sx, sy, sx + w, sy + h, dx, dy, dx + w, dy + h, mask, GL_NEAREST);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

// The pass rectangle as the high-resolution surface (RGBA bytes) and the raw
// surface (16-bit words) hold it.
static void pass_verify_read(std::vector<uint8_t>& hr, std::vector<uint16_t>& raw) {
    hiw_flush_queue();
    const int S = s_hr_scale;
    hr.assign(static_cast<size_t>(s_pass_w) * S * s_pass_h * S * 4, 0);
    raw.assign(static_cast<size_t>(s_pass_w) * s_pass_h, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_hr_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(s_pass_x * S, s_pass_y * S, s_pass_w * S, s_pass_h * S, GL_RGBA, GL_UNSIGNED_BYTE, hr.data());
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_raw_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(s_pass_x, s_pass_y, s_pass_w, s_pass_h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, raw.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    p_glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

static void pass_book_save(PassBook& b) {
    b.cpu_dirty = s_cpu_dirty;
    b.pack_dirty = s_pack_dirty;
    b.stencil_stale = s_stencil_stale;
    std::memcpy(b.present_dirty, s_present_dirty, sizeof b.present_dirty);
    b.up = s_up;
    b.gpu_dirty = s_gpu_dirty;
    b.stencil_valid = s_stencil_valid;
    b.presenter = present_book_save();
}

static void pass_book_restore(const PassBook& b) {
    s_cpu_dirty = b.cpu_dirty;
    s_pack_dirty = b.pack_dirty;
    s_stencil_stale = b.stencil_stale;
    std::memcpy(s_present_dirty, b.present_dirty, sizeof b.present_dirty);
    s_up = b.up;
    s_gpu_dirty = b.gpu_dirty;
    s_stencil_valid = b.stencil_valid;
    present_book_restore(b.presenter);
}

// The wide surface that starts at column x, -1 when none.
static int pass_wide_slot_at(int x) {
    if (g_wide_w < 1) return -1;
    for (int i = 0; i < 4; ++i) {
        if (s_wide_fbo[i] && s_wide_base[i] == x) return i;
    }
    return -1;
}

static int pass_fail(const char* reason) {
    s_pass_diag.reason = reason;
    return 0;
}

static int pass_backup_take(int x, int y, int w, int h) {
    PassBackup& b = s_pass_backup;
    const int S = s_hr_scale;
    b.valid = false;
    s_pass_diag.resource = "backup_hr";
    if (!pass_make_color_fbo(b.hr, true, w * S, h * S, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)) return pass_fail("backup_hr");
    s_pass_diag.resource = "backup_raw";
    if (!pass_make_color_fbo(b.raw, false, w, h, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT)) {
        return pass_fail("backup_raw");
    }
    pass_blit(s_hr_fbo, b.hr.fbo, x * S, y * S, 0, 0, w * S, h * S, GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    pass_blit(s_raw_fbo, b.raw.fbo, x, y, 0, 0, w, h, GL_COLOR_BUFFER_BIT);
    b.wide_src = 0;
    const int slot = pass_wide_slot_at(x);
    if (slot >= 0) {
        s_pass_diag.resource = "backup_wide";
        if (!pass_make_color_fbo(b.wide, true, g_wide_w * S, h * S, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)) {
            return pass_fail("backup_wide");
        }
        pass_blit(s_wide_fbo[slot], b.wide.fbo, 0, y * S, 0, 0, g_wide_w * S, h * S,
                  GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        b.wide_src = s_wide_fbo[slot];
    }
    try {
        b.cpu.assign(static_cast<size_t>(w) * h, 0);
    } catch (const std::bad_alloc&) {
        b.cpu = std::vector<uint16_t>();
        return pass_fail("backup_cpu");
    }
    for (int row = 0; row < h; ++row) std::memcpy(&b.cpu[static_cast<size_t>(row) * w], s_vram + (y + row) * 1024 + x, w * 2u);
    pass_book_save(b.book);
    b.x = x;
    b.y = y;
    b.w = w;
    b.h = h;
    b.scale = S;
    return 1;
}

static int pass_availability(int kind) {
    switch (kind) {
        case 1: return pass_stereo_status();
        case 2: return pass_local_view_status();
        default: return pass_local_pair_status();
    }
}

// The display aspect is wider than 4:3.
static bool pass_aspect_wide() {
    int num = 4, den = 3;
    present_display_aspect(&num, &den);
    return 4 * den < 3 * num;
}

bool Tamarind::gl::stereo_make_target(unsigned* tex, unsigned* fbo, int* tw, int* th, int w, int h) {
    PassTarget t;
    t.tex = *tex;
    t.fbo = *fbo;
    t.w = *tw;
    t.h = *th;
    const int ok = pass_make_color_fbo(t, false, w, h, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    *tex = t.tex;
    *fbo = t.fbo;
    *tw = t.w;
    *th = t.h;
    return ok != 0;
}

int Tamarind::gl::stereo_core_scale() { return s_hr_scale; }
bool Tamarind::gl::stereo_core_pass_active() { return s_pass_active != 0; }
bool Tamarind::gl::stereo_core_context() { return s_ctx != nullptr; }
int Tamarind::gl::stereo_core_availability(int mode) {
    return mode == 2 ? pass_local_pair_status() : pass_stereo_status();
}

// kind 1 stereo eye, 2 local view, 3 local-pair view.
static int transaction_begin(int x, int y, int w, int h, int reuse, int kind) {
    s_pass_diag = RenderPassBeginDiag{};
    const int status = pass_availability(kind);
    s_pass_diag.status = static_cast<uint32_t>(status);
    s_pass_diag.hr_scale = s_hr_scale;
    s_pass_diag.out_scale = s_out_scale;
    s_pass_diag.active = s_pass_active;
    if (status != 0) return pass_fail("gl_status");
    if (s_pass_active) return pass_fail("gl_active");
    if (x < 0 || y < 0 || w < 1 || h < 1 || x > 1024 - w || y > 512 - h) return pass_fail("rect_range");
    const int S = s_hr_scale;
    s_pass_diag.requested_w = s_pass_diag.capture_w = w * S;
    s_pass_diag.requested_h = s_pass_diag.capture_h = h * S;
    flush_both(kSitePass);
    if (s_raster_ok) flush_cpu_upload();
    if (kind == 1 || kind == 3) {
        StereoPairSlot& stage = stereo_staging();
        stage.x = x;
        stage.y = y;
        stage.w = w;
        stage.h = h;
    }
    const PassBackup& b = s_pass_backup;
    const int slot = pass_wide_slot_at(x);
    const GLuint wide_now = slot >= 0 ? s_wide_fbo[slot] : 0;
    if (reuse && b.valid && b.x == x && b.y == y && b.w == w && b.h == h && b.scale == S && b.wide_src == wide_now) {
        ++s_pass_reuses;
    } else if (!pass_backup_take(x, y, w, h)) {
        return 0;
    }
    s_pass_diag.resource = nullptr;
    s_pass_x = x;
    s_pass_y = y;
    s_pass_w = w;
    s_pass_h = h;
    if (pass_verify_on()) {
        pass_verify_read(s_pv_hr_before, s_pv_raw_before);
        s_pv_hash_before = pass_fold_vram();
    }
    s_pj_cpu.count = 0;
    s_pass_kind = kind;
    s_pass_local = kind == 2 || (kind == 3 && s_cpu_auth_dual);
    s_pass_active = 1;
    return 1;
}

static void pass_mark_present_dirty(int x, int y, int w, int h) {
    const int x1 = std::min(x + w, 1024) - 1, y1 = std::min(y + h, 512) - 1;
    if (x1 < x || y1 < y) return;
    const int lo = x >> 4, hi = x1 >> 4;
    const uint64_t bits = (hi >= 63 ? ~0ull : ((1ull << (hi + 1)) - 1)) & ~((1ull << lo) - 1);
    for (int row = y >> 4; row <= (y1 >> 4); ++row) s_present_dirty[row] |= bits;
    ++s_pass_dirty_marks;
}

// Puts every image of VRAM back as the begin found it; a commit keeps the
// high-resolution colour of the rectangle (a local view's picture).
static uint32_t transaction_restore(bool commit) {
    if (!s_pass_active) return 0;
    const int S = s_hr_scale;
    for (int i = s_pj_cpu.count - 1; i >= 0; --i) {
        const PassJournalTargets& t = s_pj[i];
        const int x = s_pj_cpu.x[i], y = s_pj_cpu.y[i], w = s_pj_cpu.w[i], h = s_pj_cpu.h[i];
        pass_blit(t.hr.fbo, s_hr_fbo, 0, 0, x * S, y * S, w * S, h * S, GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        pass_blit(t.raw.fbo, s_raw_fbo, 0, 0, x, y, w, h, GL_COLOR_BUFFER_BIT);
    }
    render_pass_journal_rollback(&s_pj_cpu, s_vram, 1024);
    PassBackup& b = s_pass_backup;
    const GLbitfield mask = commit ? GL_STENCIL_BUFFER_BIT : (GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    pass_blit(b.hr.fbo, s_hr_fbo, 0, 0, b.x * S, b.y * S, b.w * S, b.h * S, mask);
    pass_blit(b.raw.fbo, s_raw_fbo, 0, 0, b.x, b.y, b.w, b.h, GL_COLOR_BUFFER_BIT);
    const int slot = pass_wide_slot_at(b.x);
    if (b.wide_src && slot >= 0 && s_wide_fbo[slot] == b.wide_src) {
        pass_blit(b.wide.fbo, b.wide_src, 0, 0, 0, b.y * S, g_wide_w * S, b.h * S, mask);
        wst_add(slot, 0, 0, g_wide_w, b.y + b.h);
    }
    for (int row = 0; row < b.h; ++row) {
        std::memcpy(s_vram + (b.y + row) * 1024 + b.x, &b.cpu[static_cast<size_t>(row) * b.w], b.w * 2u);
    }
    pass_book_restore(b.book);
    s_pass_active = 0;
    s_pass_kind = 0;
    s_pass_local = 0;
    b.valid = !commit;
    uint32_t result = 0;
    if (commit) {
        pass_mark_present_dirty(b.x, b.y, b.w, b.h);
        result = 1;
    } else if (pass_verify_on()) {
        pass_verify_read(s_pv_hr_after, s_pv_raw_after);
        result = !s_pv_hr_before.empty() && !s_pv_raw_before.empty() && s_pv_hr_after == s_pv_hr_before &&
                 s_pv_raw_after == s_pv_raw_before && pass_fold_vram() == s_pv_hash_before;
    }
    s_pass_verify_result = result;
    return result;
}

static void pass_backup_invalidate() { s_pass_backup.valid = false; }

static void pass_release_all() {
    if (s_ctx) {
        pass_target_free(s_pass_backup.hr);
        pass_target_free(s_pass_backup.raw);
        pass_target_free(s_pass_backup.wide);
        for (PassJournalTargets& t : s_pj) {
            pass_target_free(t.hr);
            pass_target_free(t.raw);
        }
        stereo_release_all();
    }
    s_pass_backup = PassBackup{};
    render_pass_journal_free(&s_pj_cpu);
    s_pass_active = 0;
    s_pass_kind = s_pass_local = 0;
    // The switches are read again by the next context.
    s_pass_force_refuse = s_pass_verify = -1;
}

// The render-pass guard of every VRAM write (fill, copy destination, poke,
// upload).
static int pass_guard_refuse(const char* label, int x, int y, int w, int h) {
    if (!s_pass_active) return 0;
    const int verdict =
        render_pass_vram_policy(&s_pj_cpu, s_pass_x, s_pass_y, s_pass_w, s_pass_h, 1024, 512, 1, &x, &y, &w, &h);
    if (verdict == RENDER_PASS_VRAM_PASS) return 0;
    if (verdict == RENDER_PASS_VRAM_JOURNAL && s_pj_cpu.count < RENDER_PASS_JOURNAL_ENTRIES) {
        const int i = s_pj_cpu.count;
        const int S = s_hr_scale;
        PassJournalTargets& t = s_pj[i];
        if (pass_make_color_fbo(t.hr, true, w * S, h * S, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE) &&
            pass_make_color_fbo(t.raw, false, w, h, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT)) {
            flush_flat_batch_impl(kSitePassJournal);
            if (s_tb_n) flush_tex_batch_impl(kSitePassJournal);
            flush_cpu_upload();
            if (render_pass_journal_add(&s_pj_cpu, s_vram, 1024, x, y, w, h) == i) {
                pass_blit(s_hr_fbo, t.hr.fbo, x * S, y * S, 0, 0, w * S, h * S,
                          GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
                pass_blit(s_raw_fbo, t.raw.fbo, x, y, 0, 0, w, h, GL_COLOR_BUFFER_BIT);
                ++s_pj_total;
                return 0;
            }
        }
    }
    if (++s_pass_leaks <= 8) {
        log_line("tamarind: render pass refused %s %d,%d %dx%d outside %d,%d %dx%d\n", label, x, y, w, h, s_pass_x,
                 s_pass_y, s_pass_w, s_pass_h);
    }
    return 1;
}

// Fills and uploads wrap around VRAM's edges: every piece they reach is
// guarded, and one refused piece refuses the whole write.
static int pass_guard_refuse_wrapped(const char* label, int x, int y, int w, int h) {
    if (!s_pass_active || w < 1 || h < 1) return 0;
    VramRect parts[4];
    const int n = split_wrapped(x & 1023, y & 511, std::min(w, 1024), std::min(h, 512), parts);
    int refused = 0;
    for (int i = 0; i < n; ++i) {
        const VramRect& r = parts[i];
        refused |= pass_guard_refuse(label, r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1);
    }
    return refused;
}

extern "C" {

int pass_refuse_write(const char* label, int x, int y, int w, int h) { return pass_guard_refuse(label, x, y, w, h); }

int pass_refuse_vram_write(const char* label, int x, int y, int w, int h) {
    return pass_guard_refuse_wrapped(label, x, y, w, h);
}

int gl_renderer_stereo_unavailable(void) {
    gl_rth_acquire("stereo_unavailable");
    return pass_stereo_status();
}

int gl_renderer_local_view_unavailable(void) { return pass_local_view_status(); }

int gl_renderer_local_pair_unavailable(void) {
    gl_rth_acquire("local_pair_unavailable");
    return pass_local_pair_status();
}

int gl_renderer_pass_unavailable(void) { return 1; }

void gl_renderer_pass_force_refuse(int on) { s_pass_force_refuse = on ? 1 : 0; }

int gl_renderer_stereo_begin(int x, int y, int w, int h, int reuse) {
    gl_rth_acquire("stereo_begin");
    return transaction_begin(x, y, w, h, reuse, 1);
}

int gl_renderer_local_pair_begin(int x, int y, int w, int h, int reuse) {
    gl_rth_acquire("local_pair_begin");
    if (!s_pass_active && pass_local_pair_status() == 0) ensure_cpu();
    return transaction_begin(x, y, w, h, reuse, 3);
}

int gl_renderer_local_view_begin(int x, int y, int w, int h) {
    gl_rth_acquire("local_view_begin");
    return transaction_begin(x, y, w, h, 0, 2);
}

int gl_renderer_stereo_end(uint32_t eye, int keep) {
    gl_rth_acquire("stereo_end");
    if (!s_pass_active) return 0;
    flush_both(kSitePassEnd);
    flush_cpu_upload();
    StereoPairSlot& stage = stereo_staging();
    // An image this eye left from an earlier pair is not this pair's.
    if (eye < 2) stage.staged &= ~(1u << eye);
    const int S = s_hr_scale;
    GLuint src_fbo = s_hr_fbo;
    int src_x = s_pass_x, src_w = s_pass_w;
    const int slot = pass_wide_slot_at(s_pass_x);
    if (s_pass_kind == 3 && stereo_wide_canvas() && pass_aspect_wide() && g_wide_w > s_pass_w && slot >= 0) {
        const int centre = g_wide_w - 2 * g_wide_off;
        if (wide_fast_center_valid() && !s_view_enabled && centre > 0) {
            pass_blit(s_hr_fbo, s_wide_fbo[slot], s_pass_x * S, s_pass_y * S, g_wide_off * S, s_pass_y * S, centre * S,
                      s_pass_h * S, GL_COLOR_BUFFER_BIT);
            wst_add(slot, 0, 0, g_wide_w, s_pass_y + s_pass_h);
        }
        src_fbo = s_wide_fbo[slot];
        src_x = 0;
        src_w = g_wide_w;
    }
    if (!keep) {
        transaction_restore(false);
        return 1;
    }
    if (eye > 1 || (eye == 1 && stage.logical_w != src_w)) {
        transaction_restore(false);
        return 0;
    }
    if (eye == 0) stage.logical_w = src_w;
    const uint64_t cw = static_cast<uint64_t>(src_w) * S, ch = static_cast<uint64_t>(s_pass_h) * S;
    if (cw * ch > 16777216ull) {
        transaction_restore(false);
        return 0;
    }
    int ok = stereo_make_target(&stage.tex[eye], &stage.fbo[eye], &stage.eye_w[eye], &stage.eye_h[eye],
                                static_cast<int>(cw), static_cast<int>(ch));
    if (ok) {
        drain_gl_errors();
        pass_blit(src_fbo, stage.fbo[eye], src_x * S, s_pass_y * S, 0, 0, static_cast<int>(cw), static_cast<int>(ch),
                  GL_COLOR_BUFFER_BIT);
        ok = glGetError() == GL_NO_ERROR;
    }
    if (ok) stage.staged |= 1u << eye;
    transaction_restore(false);
    return ok;
}

int gl_renderer_local_view_end(int keep) {
    gl_rth_acquire("local_view_end");
    if (!s_pass_active || !s_pass_local) return 0;
    flush_both(kSitePassEnd);
    flush_cpu_upload();
    transaction_restore(keep != 0);
    if (keep) ++s_pass_local_views;
    return 1;
}

void gl_renderer_pass_begin_diag(RenderPassBeginDiag* out) {
    gl_rth_acquire("pass_begin_diag");
    if (out) *out = s_pass_diag;
}

uint32_t gl_renderer_pass_leaks(void) {
    gl_rth_acquire("pass_leaks");
    return s_pass_leaks;
}

uint32_t gl_renderer_pass_verify_vram(void) {
    gl_rth_acquire("pass_verify_vram");
    return s_pass_verify_result;
}

uint64_t gl_renderer_pass_journaled(void) {
    gl_rth_acquire("pass_journaled");
    return s_pj_total;
}

uint64_t gl_renderer_pass_backups_reused(void) {
    gl_rth_acquire("pass_backups_reused");
    return s_pass_reuses;
}

uint64_t gl_renderer_pass_local_views(void) { return s_pass_local_views; }

void gl_renderer_test_fail_pass_targets(int on) { s_pass_fail_targets = on ? 1 : 0; }

int gl_renderer_pass_begin(int, int, int, int, uint32_t) { return 0; }
void gl_renderer_pass_end(int) {}
void gl_renderer_pass_note_cost(double) {}
void gl_renderer_pass_service_presents(void) {}
void gl_renderer_pass_dump_arm(const char*, int) {}
void gl_renderer_pass_set_flip_shown(uint32_t) {}
int gl_renderer_pass_ready(void) { return 0; }

int gl_renderer_pass_plan(uint32_t* out) {
    if (out) *out = 0;
    return 0;
}

void gl_renderer_pass_plan_diag(GlPassPlanDiag* out) {
    if (out) *out = GlPassPlanDiag{};
}

void gl_renderer_pass_diag(GlPassDiag* out) {
    if (out) *out = GlPassDiag{};
}

int gl_renderer_pass_image_textures(uint64_t* bytes) {
    if (bytes) *bytes = 0;
    return 0;
}

int gl_renderer_pass_active(void) { return s_pass_active; }

uint32_t gl_renderer_stereo_staged(void) { return stereo_staging().staged; }

uint32_t gl_renderer_stereo_eye_texture(uint32_t eye, int* width, int* height) {
    const StereoPairSlot& stage = stereo_staging();
    const bool have = eye < 2 && (stage.staged & (1u << eye));
    if (width) *width = have ? stage.eye_w[eye] : 0;
    if (height) *height = have ? stage.eye_h[eye] : 0;
    return have ? stage.tex[eye] : 0;
}

}

// ---------------------------------------------------------------------------
// What the presentation GPU borrows.

Tamarind::gl::PgpuCore Tamarind::gl::pgpu_core() {
    PgpuCore c;
    c.context = s_ctx;
    c.raster_ok = s_raster_ok;
    c.gl_backend = gr_backend() == 1 ? 1 : 0;
    c.depth24_skip = s_depth24_skip_up;
    c.pass_active = s_pass_active;
    c.raw_fbo = s_raw_fbo;
    c.out_scale = s_out_scale;
    c.max_dim = s_gl_max_dim;
    c.dither = s_dither_mode;
    c.accurate = s_accurate_blend;
    return c;
}

bool Tamarind::gl::pgpu_core_foreign() { return s_rth_on.load() && !rt_on_render_thread() && !rt_held(); }

void Tamarind::gl::pgpu_core_flush() {
    if (s_up.n) flush_cpu_upload();
    flush_flat_batch_impl(341);
    if (s_tb_n) flush_tex_batch_impl(341);
    pack_flush();
}

unsigned Tamarind::gl::pgpu_core_program(bool textured) {
    return textured ? build_program_ex((std::string(kVertexPlacement) + kTexVertex).c_str(), kTexFragment, 1)
                    : build_program_ex((std::string(kVertexPlacement) + kGeoVertex).c_str(), kGeoFragment, 0);
}

void Tamarind::gl::pgpu_core_blend(int mode) {
    if (mode < 0) {
        cap_blend(false);
        p_glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    } else {
        apply_psx_blend(mode);
    }
}

void Tamarind::gl::pgpu_core_mask(int set_mask, int check_mask) { mask_stencil_ex(set_mask, check_mask); }

void Tamarind::gl::pgpu_core_caps(bool* blend, bool* stencil) {
    glcap_init();
    *blend = (s_glcap_on && s_glcap_blend != 0xFF) ? s_glcap_blend != 0 : glIsEnabled(GL_BLEND) == GL_TRUE;
    *stencil = (s_glcap_on && s_glcap_stencil != 0xFF) ? s_glcap_stencil != 0
                                                         : glIsEnabled(GL_STENCIL_TEST) == GL_TRUE;
}

void Tamarind::gl::pgpu_core_set_caps(bool blend, bool stencil) {
    cap_blend(blend);
    cap_stencil(stencil);
}

void Tamarind::gl::pgpu_core_reset_caps() {
    glcap_disable();
    cap_blend(false);
    cap_stencil(false);
}

void* Tamarind::gl::pgpu_core_proc(const char* name) { return load_proc(name); }

uint64_t Tamarind::gl::pgpu_core_raw_epoch() { return s_pgpu_raw_epoch; }

void Tamarind::gl::pgpu_core_bump_epoch() { ++s_pgpu_raw_epoch; }

void Tamarind::gl::pgpu_core_ws_env() { (void)rth_gate(); }

void Tamarind::gl::present_note_swap_ns(uint64_t ns) { s_rthf_swap_ns.fetch_add(ns); }

uint64_t gl_renderer_render_thread_swap_ns(void) { return s_rthf_swap_ns.load(); }

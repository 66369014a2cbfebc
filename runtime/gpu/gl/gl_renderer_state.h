// Inside the OpenGL renderer: the state its source files (gpu_gl_renderer.cpp and
// gl_renderer_*.cpp) share, the GL entry points and the work-counting macros every
// call goes through. Only those files include this.
#pragma once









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
#include "runtime/gpu/present/gl_present_core.h"
#include "runtime/gpu/present/gl_present_records.h"
#include "runtime/gpu/gl/gl_render_pass.h"
#include "runtime/gpu/gl/gl_stereo_internal.h"
#include "runtime/gpu/present/gl_present_rules.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_renderer_internal.h"
#include "runtime/gpu/gl/gl_renderer_session.h"
#include "runtime/gpu/gl/gl_renderer_switches.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/gl/openxr_bridge.h"
#include "runtime/gpu/gl/openxr_copies.h"
#include "runtime/gpu/gl/openxr_stats.h"
#include "runtime/gpu/present/presentation_gpu.h"
#include "runtime/gpu/gl/render_pass.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gl/render_thread.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/gpu/textures/texture_banks.h"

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

namespace glrender {
#define GL_DECLARE_PROC(type, name) extern type p_##name;
GL_REQUIRED_PROCS(GL_DECLARE_PROC)
GL_OPTIONAL_PROCS(GL_DECLARE_PROC)
#undef GL_DECLARE_PROC
extern PFNGLBINDFRAMEBUFFERPROC p_glBindFramebuffer_raw;
extern PFNGLUSEPROGRAMPROC p_glUseProgram_raw;
extern PFNGLUNIFORM1IPROC p_glUniform1i_raw;
extern PFNGLUNIFORM1FPROC p_glUniform1f_raw;

// ---------------------------------------------------------------------------
// What the drawing costs OpenGL (gl_renderer_work_counts). Every call of
// this file below goes through these counters (program binds and the
// uniforms of one value through the textured variants' wrappers): a macro
// does not expand inside its own expansion, so each one calls the GL
// function of its name.

extern GlWorkCounts s_work;
}  // namespace glrender
using namespace glrender;

static inline void work_texels(uint64_t* calls, uint64_t* texels, long w, long h) {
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
namespace glrender {

// ---------------------------------------------------------------------------
// Module state.

extern SDL_Window* s_win;
extern SDL_GLContext s_ctx;
extern int s_vendor_nvidia;
// The context's renderer string (GL_RENDERER), empty before a context.
extern char s_device_name[128];
extern int s_raster_ok;
extern int s_swap_interval;
extern GlProcLoader s_proc_loader;
extern int (*s_netplay_query)(void);
extern int (*s_mod_netplay_banks_query)(void);

extern int s_glcap_on;
extern uint8_t s_glcap_stencil;
extern uint8_t s_glcap_blend;

extern int s_req_scale;
extern int s_hr_scale;
extern int s_out_scale;
extern int s_hr_alloc;
extern int s_gl_max_dim;
extern uint64_t s_vram_budget;
extern int s_scale_clamp_reason;
extern int s_scale_alloc_retries;
extern int s_hiw;
// Dynamic resolution: on, its allocated scale (0 none), a scale waiting for
// the next present, and whether its changes are timed.
extern int s_dyn_on, s_alloc_scale, s_dyn_pending, s_dyn_timing;

extern GLuint s_hr_tex, s_hr_fbo, s_hr_rb;
extern GLuint s_scratch_tex, s_scratch_fbo;
extern int s_scratch_w, s_scratch_h;
extern int s_scratch_refused_logged;
extern int s_test_refuse_scratch;  // test seam: the copy/stencil scratch refuses every request
extern GLuint s_hiw_scratch_tex, s_hiw_scratch_fbo;
extern GLuint s_up_tex, s_raw_tex, s_raw_fbo, s_present_tex;
// Pixel-unpack buffer of the buffered raw upload (PSX_GL_PBO_UPLOAD).
extern GLuint s_raw_pbo;
extern GLenum s_last_fbo_status;
extern uint64_t s_pgpu_raw_epoch;
// Nanoseconds the render thread spent swapping.
extern std::atomic<uint64_t> s_rthf_swap_ns;
// The render thread's GPU-timed frames (see rthf_open_frame).
extern std::atomic<int> s_rthf_want;
extern std::atomic<int> s_rthf_qok;
extern int s_rthf_open, s_rthf_taint, s_rthf_has_q;
}  // namespace glrender
static constexpr int kRthfSlots = 8;
namespace glrender {
extern GLuint s_rthf_q[32];
extern uint64_t s_rthf_head, s_rthf_tail;
extern uint64_t s_rthf_slot_cpu[kRthfSlots];
extern uint64_t s_rthf_t0, s_rthf_idle0, s_rthf_swap0;
extern std::atomic<uint64_t> s_rthf_cpu_ns, s_rthf_gpu_ns, s_rthf_cost_ns, s_rthf_frames, s_rthf_gpu_frames, s_rthf_dropped;
extern uint8_t* s_conv;
extern uint16_t* s_vram;

extern int s_cpu_auth_dual;
extern int s_hd_native_authority;
extern int s_hd_authority_pending;
extern int s_depth24_skip_up;
extern int s_pass_active;
// The rectangle a render transaction draws into while s_pass_active.
extern int s_pass_x, s_pass_y, s_pass_w, s_pass_h;

// Programs, vertex arrays and uniform locations.
extern GLuint s_present_prog, s_geo_prog, s_tex_prog, s_blit_prog, s_blit_hi_prog, s_pack_prog, s_stencil_prog, s_fb_prog;
extern GLint s_fb_uRect, s_fb_uSize, s_fb_uSrc, s_fb_uDstScale, s_fb_uSrcDelta, s_fb_uMod, s_fb_uRaw, s_fb_uAccurate;
extern GLuint s_present_vao, s_geo_vao, s_geo_vbo, s_tex_vao, s_tex_vbo, s_blit_vao, s_blit_vbo, s_empty_vao;
extern GLint s_geo_uShift, s_geo_uXoff, s_geo_uXhalf, s_geo_uXscale, s_geo_uXcenter, s_geo_uZbias, s_geo_uBcls, s_geo_uBadd, s_geo_uDither, s_geo_uAccurate;
extern GLint s_uVram, s_uPalette, s_uHdTexture, s_uSemipass, s_uSemimode, s_uMaskset, s_uAniso, s_uAccurate, s_tex_uShift, s_tex_uXoff, s_tex_uXhalf, s_tex_uXscale, s_tex_uXcenter, s_tex_uZbias, s_tex_uBcls, s_tex_uDither;
extern GLint s_uBlitSrc, s_uBlitPass, s_uBlitMaskset, s_uBlitSrcDiv, s_uBlitSrcOff;
extern GLint s_uBhSrc, s_uBhPass, s_uBhMaskset, s_uBhSrcDiv, s_uBhSrcOff, s_uBhShift, s_uBhXoff, s_uBhXhalf;
extern GLint s_uPackHr, s_uPackScale, s_uStencilSrc, s_uStencilOff;
extern float s_shift_hr, s_shift_hi;
extern int s_sampler_units_each_draw;

// Drawing state.
extern int s_semi_en, s_semi_mode, s_mask_set, s_mask_check;
extern int s_tw_mask_x, s_tw_mask_y, s_tw_off_x, s_tw_off_y;
extern int s_mod_r, s_mod_g, s_mod_b, s_mod_raw;
extern int s_tex_filter, s_dither_bit;
extern int s_area_x1, s_area_y1, s_area_x2, s_area_y2;
extern int s_prim_shaded, s_prim_rect;
extern int s_dither_mode, s_accurate_blend, s_tex_aniso, s_tex_lod;
extern int s_twin_batching;
extern int s_stencil_valid;
extern int s_bcls_on;

// Precision data of the next triangle.
extern int s_pc_valid, s_pq_valid, s_pz_valid, s_projected_uv_valid;
extern float s_pc_x[3], s_pc_y[3], s_pq[3], s_pz[3], s_projected_u[3], s_projected_v[3];

// Wide view (the surfaces themselves come with widescreen drawing).
extern int g_wide_w, g_wide_off, g_wide_cur_base, s_view_shift;
extern int s_wide_base[4];
extern GLuint s_wide_fbo[4], s_wide_tex[4], s_wide_rb[4];
extern int s_wide_as[4];
extern StaleRect s_wst[4];
extern int s_dyn_wide_y0[4], s_dyn_wide_y1[4];
extern GLuint g_wide_cur;
extern int s_wide_suppress;
extern int s_view_enabled, s_view_pad_left, s_view_pad_right;
extern int s_wide_fast, s_ws_ablate, s_wide_refused_logged;
extern int s_cw_wide_cfgs, s_cw_wide_sets, s_cw_fbo_creates, s_cw_wide_clears;
// Content work of the frame, taken and zeroed by presentation at every
// present: textured flushes and the time of the outermost ones, and the
// time spent configuring, targeting and clearing wide surfaces.
extern int s_cw_batches, s_cw_flush_depth;
extern double s_cw_flush_ms, s_cw_wide_ms;
// Backdrop stretches other than 1 computed in the frame.
extern uint32_t s_bdg_applied;
extern uint64_t s_wide_triangle_recovery_count;
extern int s_bd_gate;

// Precision options and the depth buffer.
extern int s_pgxp_depth, s_pgxp_cpersp, s_pgxp_seam, s_pgxp_render_wanted;
extern float s_pgxp_depth_threshold;
extern float s_pgxp_depth_near, s_pgxp_depth_tol, s_seam_fine_px;
extern int s_depth_need_clear, s_depth_need_reason, s_depth_used;
extern float s_depth_last_avg;
extern uint64_t s_depth_tris, s_depth_clears, s_seam_tris;
extern uint64_t s_depth_clear_reason[5];
extern std::FILE* s_tri_log;
extern int s_tri_log_read;
extern char s_tri_log_path[400];
}  // namespace glrender

constexpr size_t kVramBytes = 1024 * 512 * 2;
namespace glrender {

// Dirty bookkeeping and the coherence ring.
extern VramRect s_pack_dirty, s_cpu_dirty, s_stencil_stale;
extern int s_gpu_dirty;
extern uint64_t s_coh_seq;
extern uint8_t s_coh_ring[65536][16];
extern uint64_t s_present_dirty[32];
extern uint64_t s_probe_dirty_marks;
// Counts every change of the VRAM surfaces' contents (whatever marks cells
// present-dirty), so a reader can tell that nothing changed since it looked.
extern uint64_t s_vram_change_seq;
extern uint64_t s_scene_prims, s_scene_prims_tex;
extern uint32_t s_bdg_prims;

// Upload queue.
extern UploadQueue s_up;
}  // namespace glrender

// Batches.
constexpr int kFlatCapacity = 10920;
constexpr int kTexCapacity = 8190;
constexpr int kGeoFloats = 6;
constexpr int kTexFloats = 27;
namespace glrender {
extern float s_fb[kFlatCapacity * kGeoFloats];
}  // namespace glrender
// Window-mode lines: each line's end points (drawn as a line into the 1x
// VRAM surface) and where its quad (drawn into the windows) starts.
constexpr int kWindowLines = 1365;
namespace glrender {
extern float s_fbl[kWindowLines * 2 * kGeoFloats];
extern int s_fbl_at[kWindowLines];
extern int s_fbl_n;
extern int s_fb_n;
extern GLenum s_fb_mode;
extern int s_fb_semi, s_fb_mask, s_fb_gate, s_fb_depth, s_fb_b3d;
extern float s_tb[kTexCapacity * kTexFloats];
extern int s_tb_n;
extern int s_tb_semi, s_tb_mask, s_tb_filter, s_tb_gate, s_tb_depth, s_tb_b3d;
extern int s_tb_twin[4];
extern GLuint s_tb_bank_tex, s_tb_hd_tex;
extern int s_tb_bank_live_clut;
extern GLuint s_selected_bank_tex;
extern int s_selected_bank_live_clut;
extern GLuint s_bank_tex[65536];
extern int s_fail_bank_upload, s_fail_hd_upload, s_fail_hd_anisotropy;
}  // namespace glrender

// Replacement textures made for draws, found again by their two keys.
struct HdCacheEntry {
    uint64_t key_b = 0, key_a = 0, last_use = 0;
    GLuint tex = 0;
    uint64_t bytes = 0;
    uint32_t width = 0, height = 0;
};
constexpr int kHdCacheEntries = 4096;
namespace glrender {
extern HdCacheEntry s_hd_gl_cache[kHdCacheEntries];
extern int16_t s_hd_gl_hint[8192];
extern uint64_t s_hd_gl_cache_bytes;
extern uint64_t s_hd_gl_cache_clock;
extern uint64_t s_hd_gl_cache_budget;
extern GlHdImageAcquire s_hd_acquire_hook;
extern GlHdImageRelease s_hd_release_hook;
extern uint64_t s_batch_reason[8];
extern uint64_t s_batch_total, s_flat_total;
}  // namespace glrender
struct BatchSite {
    int site;
    uint64_t count;
};
namespace glrender {
extern BatchSite s_batch_sites[2][128];
}  // namespace glrender

// High-resolution windows and the deferred queue that feeds them.
struct HiWindow {
    int x0 = 0, x1 = 0;  // VRAM columns [x0, x1), full height
    GLuint tex = 0, fbo = 0, rb = 0;
};
namespace glrender {
extern HiWindow s_hiw_t[4];
extern int s_hiw_n, s_hiw_grows, s_hiw_refused_logged;
extern int s_hiw_last_x0, s_hiw_last_x1;
extern int s_hiw_scratch_w, s_hiw_scratch_h, s_hiw_scratch_refused_logged;
extern int s_fail_hiw_alloc;
}  // namespace glrender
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
namespace glrender {
extern HqCmd* s_hq;
extern int s_hq_n, s_hq_cap;
extern float* s_hq_v;
extern uint64_t s_hq_vn, s_hq_vcap;
extern int s_hq_depth_cur;
extern int s_wide_queue;
extern int s_hq_fail_growth;
extern int s_wide_fail_alloc;
extern int s_hr_fail_alloc;
extern uint64_t s_hq_cmds, s_hq_flushes, s_hq_wide_binds, s_hq_window_draws;
}  // namespace glrender

static inline void hiw_spans(int (*spans)[2]) {
    for (int i = 0; i < s_hiw_n; ++i) {
        spans[i][0] = s_hiw_t[i].x0;
        spans[i][1] = s_hiw_t[i].x1;
    }
}

// The anisotropy parameter of EXT_texture_filter_anisotropic.
constexpr GLenum kGlTextureMaxAnisotropy = 0x84FE;

// Flush sites (one number per place that flushes a batch).
enum FlushSite {
    kSiteDrawOffset = 1, kSiteDrawArea, kSiteMaskCheck, kSiteUpload, kSiteSampling, kSiteReadBack, kSiteFill,
    kSiteCopy, kSiteTexturedAdd, kSiteTexturedBreak, kSiteTexturedIsolate, kSiteFlatAdd, kSiteFlatFull,
    kSiteImmediateLine, kSiteSyncCpu, kSiteFrameUploads, kSitePeek, kSiteDepthClear, kSiteRenderThread,
    kSiteWideConfigure, kSiteWideView, kSiteWideTarget, kSiteWideDisable, kSiteWideClear, kSiteWideMargins,
    kSiteWideFeedback, kSiteWideDisplay, kSiteWideDump, kSiteBackdropBefore, kSiteBackdropAfter, kSiteDepth24,
    kSiteHdEvict, kSiteDynres, kSiteStencilRead,
    kSiteVramDiff, kSiteWindowRead, kSiteDisplayRead, kSiteSurfaceRead, kSiteTriangleAfterTextured,
    kSiteLineAfterTextured, kSiteWindowLinesFull, kSiteTexturedFull, kSiteDepthClearBatch, kSiteAccurateBlending,
    kSiteTextureLod, kSiteDithering, kSiteBankForget, kSiteHdCacheClear, kSiteHdMode, kSiteBloomClassification,
    kSiteWholeTexturedProgram
};

static inline void log_line(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
}

// Shared between the renderer's source files.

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

// GPU work on a wide surface inside its scope is timed as one mirror pair of
// the profiled frame; an enclosing pair already open keeps timing it.
class MirrorMark {
public:
    MirrorMark() : opened_(Tamarind::gl::gl_perf_mirror_begin()) {}
    MirrorMark(const MirrorMark&) = delete;
    MirrorMark& operator=(const MirrorMark&) = delete;
    ~MirrorMark() {
        if (opened_) Tamarind::gl::gl_perf_mirror_end();
    }

private:
    bool opened_;
};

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

// ---------------------------------------------------------------------------
// Textured primitives.

struct TexturedInput {
    int xs[3], ys[3];
    float us[3], vs[3];
    float rgb[9];
    int texpage, clut_x, clut_y, raw, blend;
    const int* limits;  // explicit umin, vmin, umax, vmax, or null
};

namespace glrender {
void glcap_init();
void cap_blend(bool on);
void cap_stencil(bool on);
void glcap_disable();
void drain_gl_errors();
GLuint make_tex(GLint internal, int w, int h, GLenum format, GLenum type);
int make_fbo(GLuint* fbo, GLuint colour, GLuint depth_stencil);
int stage_tex_grow(GLuint tex, int* width, int* height, int want_w, int want_h, const char* what, int* refused_logged);
void hr_begin(int clip_to_area);
void hr_end();
void apply_psx_blend(int mode);
void mask_stencil_ex(int set, int check);
void coh_record(int kind, int x0, int y0, int x1, int y1);
bool cpu_is_authority();
void mark_box_dirty(int x0, int y0, int x1, int y1);
void mark_prim_dirty(const int xs[3], const int ys[3]);
void flush_both(int site);
void flush_pending(int site);
void batch_site_note(int table, int site);
void up_add(int x0, int y0, int x1, int y1);
void up_add_transfer(int x, int y, int w, int h);
void blit_rect_vertices(float x0, float y0, float x1, float y1);
void blit_upload_passes(GLint loc_pass);
void blit_copy_passes(GLint loc_pass);
extern uint64_t s_rt_up_diag[6];
extern int s_up_diag_on;
void flush_cpu_upload();
extern int s_raw_pbo_wanted;
void pack_flush();
void flush_pack_if_sampling(int page_x, int page_y, int depth, int clut_x, int clut_y);
bool on_render_thread();
bool netplay_active();
// Console words of a rectangle of the raw framebuffer, rows row_words
// apart (0: w), the window's framebuffer left alone.
void read_raw_words(int x, int y, int w, int h, uint16_t* out, int row_words);
void ensure_cpu();
extern Depth24Band s_d24_skip_fb;
void depth24_mark_scanout_band();
void invalidate_presentation();
void depth24_upload_policy();
void clear_triangle_inputs();
int pgxp_tri_depth_mode(int semi);
void request_depth_clear(int reason);
void depth_before_tri();
void depth_apply_ex(int mode, GLint zbias);
void depth_restore_ex(int mode, int textured, int count, GLint zbias);
float float_of_bits(uint32_t bits);
uint32_t bits_of_float(float v);
float geo_depth_code(float base, float sz);
float tex_depth_code(float sz);
bool seam_grow(float* vertices, int stride, int colour_at, int uv_at);
void log_triangle(char what, int depth_mode, int blend, const float* vertices, int stride);
void recompute_pgxp_wanted();
extern std::atomic<int> s_rth_on;
extern uint16_t* s_rth_vram_pub;
extern uint16_t* s_rth_vram_priv;
extern int s_rthm_scale;
extern int s_rthm_wide_w, s_rthm_wide_off, s_rthm_cur;
extern int s_rthm_base[4];
extern int s_rthe_flat_bd, s_rthe_vp_w, s_rthe_bg_full;
extern int s_rths_flat_bd, s_rths_vp_w, s_rths_bg_full;
extern int s_rthx_prim, s_rthx_tagged, s_rthx_backdrop;
extern int s_rth_a0_open;
extern int s_rth_max_frames;
extern uint64_t s_rth_ring_bytes;
extern std::atomic<uint64_t> s_peeks_done;
void point_vram(uint16_t* v);
void refresh_mirrors();
bool rth_eligible();
void gl_rth_acquire(const char* reason);
void gl_rth_ctx(void*, int on);
bool rth_records();
bool rth_gate();
bool record(uint16_t kind, int16_t flags, std::initializer_list<uint32_t> values);
int16_t prim_flags();
uint32_t u32(int v);
int wide_alloc_surface(int scale, GLuint* tex, GLuint* rb, GLuint* fbo);
bool wide_fits(int width, int scale);
// A read rectangle inside a surface of width x height pixels. The far edges
// are compared without adding, so a corner near the integer range cannot
// wrap back inside.
inline bool rect_inside(int x, int y, int w, int h, int width, int height) {
    return x >= 0 && y >= 0 && w > 0 && h > 0 && x <= width - w && y <= height - h;
}
void wide_free_all();
bool wide_fast_center_valid();
void wide_band_scissor_x(int x, int w);
void wide_bd_scale(int gate, float* scale, float* centre);
void wide_target_begin(int xoff, GLint loc_xoff, GLint loc_xhalf);
void wide_target_end(GLint loc_xoff, GLint loc_xhalf);
bool wide_replay_wanted(int gate, bool textured, const float* v, int n, int stride);
extern "C" void glb_wide_configure(int width, int offset);
extern "C" int glb_wide_set_view(int enabled, int shift, int pad_left, int pad_right);
extern "C" void glb_wide_set_target(int base);
extern "C" void glb_wide_disable_target(void);
extern "C" void glb_wide_clear(int base, int y, int h, uint16_t colour);
extern "C" void glb_wide_clear_margins(int base, int y, int h, uint16_t colour, int sides);
extern "C" void glb_wide_feedback_rect(int src_base, int sx, int sy, int dx, int dy, int w, int h, int r, int g, int b, int raw, int blend);
extern "C" int glb_render_wide_display(uint32_t* out, int pitch, int base, int y, int h);
extern "C" int glb_wide_dump_full(uint32_t* out, int capacity, int* width, int* height, int base);
void bind_textured_resources(GLuint vram_tex, GLuint palette_tex, GLuint hd_tex);
void bcls_geo_passes(GLenum mode, int count, int blend, bool clear, bool mark, int set_mask, int check_mask);
void tex_draw_passes_ex(int count, int key, int set_mask, int check_mask, int invalidate, int b3d);
void flush_flat_batch_impl(int site);
void flush_tex_batch_impl(int site);
void geo_vertex(float* out, float x, float y, uint16_t colour, float code);
void gpu_geometry_triangle(const int xs[3], const int ys[3], const uint16_t cs[3], int blend);
void draw_depth_clear_batch();
void gpu_geometry_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int blend);
int blend_mode_now();
GLuint new_bound_texture(GLenum unit, GLint min_filter, GLint mag_filter);
int hd_gl_find(uint64_t a, uint64_t b);
void gpu_textured_triangle(TexturedInput in);
void draw_projected_now(const double v[3][8], int tpage, int clut_x, int clut_y, int raw, int semi, int perspective);
void modulation_rgb(float rgb[9]);
void gpu_textured_rect(int x, int y, int w, int h, int us, int vs, int ue, int ve, int clut_x, int clut_y, int texpage, int blend);
void gl_fill_body(int x, int y, int w, int h, uint16_t colour);
void gpu_copy_rect(int sx, int sy, int dx, int dy, int w, int h);
bool wide_stencil_full();
int wide_slot_of_fbo(GLuint fbo);
void wst_add(int slot, int x0, int y0, int x1, int y1);
void wst_note_draw(GLuint fbo, const float* v, int count, int stride, int xoff, float xscale, float xcenter);
void wide_stencil_ready();
void rebuild_mask_stencils();
HiWindow* hiw_ensure(int x0, int x1);
void hiw_free_all();
void hiw_clear_rect(int x, int y, int w, int h, float r, float g, float b);
void hiw_upload_rects(const UploadQueue& q);
void hiw_copy_rect(int sx, int sy, int dx, int dy, int w, int h);
bool hq_reserve(int count, int fpv);
int hiw_enqueue_batch(int kind, const float* v, int count, int blend, int maskset, const GLuint words[3], int wide, int gate);
// An untextured batch: hiw_enqueue_batch of kind 2.
int hiw_enqueue_geo(const float* v, int count, int blend, int maskset, int wide, int gate);
void hiw_flush_queue();
void hiw_queue_free();
extern "C" int glb_render_display_hires(uint32_t* out, int pitch, int x, int y, int w, int h);
extern const GpuRenderBackend GL_BACKEND;
void note_wide_recovery(int rescued);
void gl_rth_exec(void*, const RtRecordHeader* h, const void* payload);
extern const GpuRenderBackend GL_RT_BACKEND;
GLuint build_program_ex(const char* vs, const char* fs, int dual);
extern int s_tex_whole_only;
void tex_use(const float* v, int count);
void* load_proc(const char* name);
int load_entry_points();
void set_up_uniforms();
void delete_surfaces();
void delete_programs();
int allocate_surfaces();
void query_limits();
void fail_pipeline();
void reset_drawing_state();
int dyn_resources();
void dyn_release();
void dyn_exec_record(const void* payload);
void lend_present_gl(bool on);
void pass_backup_invalidate();
void pass_release_all();
int pass_guard_refuse(const char* label, int x, int y, int w, int h);
int pass_guard_refuse_wrapped(const char* label, int x, int y, int w, int h);
}  // namespace glrender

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
    depth24_upload_policy();
    const int R = s_raster_ok;
    if (!R || s_depth24_skip_up || ((s_cpu_auth_dual || s_hd_native_authority) && !s_pass_active)) faithful_sw(sw);
    return R != 0;
}

template <typename Sw, typename Gl>
static void authority_textured(Sw&& sw, Gl&& gl) {
    depth24_upload_policy();
    const int R = s_raster_ok;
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
    const MirrorMark timed;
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

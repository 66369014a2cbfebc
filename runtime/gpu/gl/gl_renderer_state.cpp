// The OpenGL renderer's shared state (declared in gl_renderer_state.h).
#include "runtime/gpu/gl/gl_renderer_state.h"

namespace glrender {

#define GL_DEFINE_PROC(type, name) type p_##name = nullptr;
GL_REQUIRED_PROCS(GL_DEFINE_PROC)
GL_OPTIONAL_PROCS(GL_DEFINE_PROC)
#undef GL_DEFINE_PROC
PFNGLBINDFRAMEBUFFERPROC p_glBindFramebuffer_raw = nullptr;
PFNGLUSEPROGRAMPROC p_glUseProgram_raw = nullptr;
PFNGLUNIFORM1IPROC p_glUniform1i_raw = nullptr;
PFNGLUNIFORM1FPROC p_glUniform1f_raw = nullptr;

// ---------------------------------------------------------------------------
// What the drawing costs OpenGL (gl_renderer_work_counts). Every call of
// this file below goes through these counters (program binds and the
// uniforms of one value through the textured variants' wrappers): a macro
// does not expand inside its own expansion, so each one calls the GL
// function of its name.

GlWorkCounts s_work;

// ---------------------------------------------------------------------------
// Module state.

SDL_Window* s_win = nullptr;
SDL_GLContext s_ctx = nullptr;
int s_vendor_nvidia = 0;
char s_device_name[128] = "";
int s_raster_ok = 0;
int s_swap_interval = 1;
GlProcLoader s_proc_loader = nullptr;
int (*s_netplay_query)(void) = nullptr;
int (*s_mod_netplay_banks_query)(void) = nullptr;

int s_glcap_on = -1;
uint8_t s_glcap_stencil = 0xFF;
uint8_t s_glcap_blend = 0xFF;

int s_req_scale = 1;
int s_hr_scale = 1;
int s_out_scale = 1;
int s_hr_alloc = 1;
int s_gl_max_dim = 0;
uint64_t s_vram_budget = 0;
int s_scale_clamp_reason = 0;
int s_scale_alloc_retries = 0;
int s_hiw = 0;
// Dynamic resolution: on, its allocated scale (0 none), a scale waiting for
// the next present, and whether its changes are timed.
int s_dyn_on = 0, s_alloc_scale = 0, s_dyn_pending = 0, s_dyn_timing = -1;

GLuint s_hr_tex = 0, s_hr_fbo = 0, s_hr_rb = 0;
GLuint s_scratch_tex = 0, s_scratch_fbo = 0;
int s_scratch_w = 0, s_scratch_h = 0;
int s_scratch_refused_logged = 0;
int s_test_refuse_scratch = 0;
GLuint s_hiw_scratch_tex = 0, s_hiw_scratch_fbo = 0;
GLuint s_up_tex = 0, s_raw_tex = 0, s_raw_fbo = 0, s_present_tex = 0;
// Pixel-unpack buffer of the buffered raw upload (PSX_GL_PBO_UPLOAD).
GLuint s_raw_pbo = 0;
GLenum s_last_fbo_status = 0;
uint64_t s_pgpu_raw_epoch = 1;
// Nanoseconds the render thread spent swapping.
std::atomic<uint64_t> s_rthf_swap_ns{0};
// The render thread's GPU-timed frames (see rthf_open_frame).
std::atomic<int> s_rthf_want{0};
std::atomic<int> s_rthf_qok{-1};
int s_rthf_open = 0, s_rthf_taint = 0, s_rthf_has_q = 0;
GLuint s_rthf_q[32] = {};
uint64_t s_rthf_head = 0, s_rthf_tail = 0;
uint64_t s_rthf_slot_cpu[kRthfSlots] = {};
uint64_t s_rthf_t0 = 0, s_rthf_idle0 = 0, s_rthf_swap0 = 0;
std::atomic<uint64_t> s_rthf_cpu_ns{0}, s_rthf_gpu_ns{0}, s_rthf_cost_ns{0}, s_rthf_frames{0},
    s_rthf_gpu_frames{0}, s_rthf_dropped{0};
uint8_t* s_conv = nullptr;
uint16_t* s_vram = nullptr;

int s_cpu_auth_dual = 0;
int s_hd_native_authority = 0;
int s_hd_authority_pending = 0;  // asked for while an upload was open
int s_depth24_skip_up = 0;
int s_pass_active = 0;
// The rectangle a render transaction draws into while s_pass_active.
int s_pass_x = 0, s_pass_y = 0, s_pass_w = 0, s_pass_h = 0;

// Programs, vertex arrays and uniform locations.
GLuint s_present_prog = 0, s_geo_prog = 0, s_tex_prog = 0, s_blit_prog = 0, s_blit_hi_prog = 0,
              s_pack_prog = 0, s_stencil_prog = 0, s_fb_prog = 0;
GLint s_fb_uRect = -1, s_fb_uSize = -1, s_fb_uSrc = -1, s_fb_uDstScale = -1, s_fb_uSrcDelta = -1,
             s_fb_uMod = -1, s_fb_uRaw = -1, s_fb_uAccurate = -1;
GLuint s_present_vao = 0, s_geo_vao = 0, s_geo_vbo = 0, s_tex_vao = 0, s_tex_vbo = 0, s_blit_vao = 0,
              s_blit_vbo = 0, s_empty_vao = 0;
GLint s_geo_uShift = -1, s_geo_uXoff = -1, s_geo_uXhalf = -1, s_geo_uXscale = -1, s_geo_uXcenter = -1,
             s_geo_uZbias = -1, s_geo_uBcls = -1, s_geo_uBadd = -1, s_geo_uDither = -1, s_geo_uAccurate = -1;
GLint s_uVram = -1, s_uPalette = -1, s_uHdTexture = -1, s_uSemipass = -1, s_uSemimode = -1, s_uMaskset = -1,
             s_uAniso = -1, s_uAccurate = -1, s_tex_uShift = -1, s_tex_uXoff = -1, s_tex_uXhalf = -1,
             s_tex_uXscale = -1, s_tex_uXcenter = -1, s_tex_uZbias = -1, s_tex_uBcls = -1, s_tex_uDither = -1;
GLint s_uBlitSrc = -1, s_uBlitPass = -1, s_uBlitMaskset = -1, s_uBlitSrcDiv = -1, s_uBlitSrcOff = -1;
GLint s_uBhSrc = -1, s_uBhPass = -1, s_uBhMaskset = -1, s_uBhSrcDiv = -1, s_uBhSrcOff = -1, s_uBhShift = -1,
             s_uBhXoff = -1, s_uBhXhalf = -1;
GLint s_uPackHr = -1, s_uPackScale = -1, s_uStencilSrc = -1, s_uStencilOff = -1;
float s_shift_hr = 0.0f, s_shift_hi = 0.0f;
int s_sampler_units_each_draw = -1;

// Drawing state.
int s_semi_en = 0, s_semi_mode = 0, s_mask_set = 0, s_mask_check = 0;
int s_tw_mask_x = 0, s_tw_mask_y = 0, s_tw_off_x = 0, s_tw_off_y = 0;
int s_mod_r = 128, s_mod_g = 128, s_mod_b = 128, s_mod_raw = 0;
int s_tex_filter = 0, s_dither_bit = 0;
int s_area_x1 = 0, s_area_y1 = 0, s_area_x2 = 1023, s_area_y2 = 511;
int s_prim_shaded = 0, s_prim_rect = 0;
int s_dither_mode = 1, s_accurate_blend = 1, s_tex_aniso = 1, s_tex_lod = 0;
int s_twin_batching = 0;
int s_stencil_valid = 1;
int s_bcls_on = 0;

// Precision data of the next triangle.
int s_pc_valid = 0, s_pq_valid = 0, s_pz_valid = 0, s_projected_uv_valid = 0;
float s_pc_x[3], s_pc_y[3], s_pq[3], s_pz[3], s_projected_u[3], s_projected_v[3];

// Wide view (the surfaces themselves come with widescreen drawing).
int g_wide_w = 0, g_wide_off = 0, g_wide_cur_base = 0, s_view_shift = 0;
int s_wide_base[4] = {-1, -1, -1, -1};
GLuint s_wide_fbo[4], s_wide_tex[4], s_wide_rb[4];
int s_wide_as[4];
StaleRect s_wst[4];  // stencil-stale area of each wide surface
int s_dyn_wide_y0[4], s_dyn_wide_y1[4];
GLuint g_wide_cur = 0;
int s_wide_suppress = 0;
int s_view_enabled = 0, s_view_pad_left = 0, s_view_pad_right = 0;
int s_wide_fast = 1, s_ws_ablate = 0, s_wide_refused_logged = 0;
int s_cw_wide_cfgs = 0, s_cw_wide_sets = 0, s_cw_fbo_creates = 0, s_cw_wide_clears = 0;
// Content work of the frame, taken and zeroed by presentation at every
// present: textured flushes and the time of the outermost ones, and the
// time spent configuring, targeting and clearing wide surfaces.
int s_cw_batches = 0, s_cw_flush_depth = 0;
double s_cw_flush_ms = 0.0, s_cw_wide_ms = 0.0;
// Backdrop stretches other than 1 computed in the frame.
uint32_t s_bdg_applied = 0;
uint64_t s_wide_triangle_recovery_count = 0;
int s_bd_gate = 0;

// Precision options and the depth buffer.
int s_pgxp_depth = 0, s_pgxp_cpersp = 0, s_pgxp_seam = 0, s_pgxp_render_wanted = 0;
float s_pgxp_depth_threshold = 4096.0f;
float s_pgxp_depth_near = -1.0f, s_pgxp_depth_tol = -1.0f, s_seam_fine_px = -1.0f;
int s_depth_need_clear = 1, s_depth_need_reason = 0, s_depth_used = 0;
float s_depth_last_avg = 0.0f;
uint64_t s_depth_tris = 0, s_depth_clears = 0, s_seam_tris = 0;
uint64_t s_depth_clear_reason[5];
std::FILE* s_tri_log = nullptr;
int s_tri_log_read = 0;
char s_tri_log_path[400];

// Dirty bookkeeping and the coherence ring.
VramRect s_pack_dirty, s_cpu_dirty, s_stencil_stale;
int s_gpu_dirty = 0;
uint64_t s_coh_seq = 0;
uint8_t s_coh_ring[65536][16];
uint64_t s_present_dirty[32];
uint64_t s_probe_dirty_marks = 0;
uint64_t s_vram_change_seq = 0;
uint64_t s_scene_prims = 0, s_scene_prims_tex = 0;
uint32_t s_bdg_prims = 0;

// Upload queue.
UploadQueue s_up;
float s_fb[kFlatCapacity * kGeoFloats];
float s_fbl[kWindowLines * 2 * kGeoFloats];
int s_fbl_at[kWindowLines];
int s_fbl_n = 0;
int s_fb_n = 0;
GLenum s_fb_mode = GL_TRIANGLES;
int s_fb_semi = -1, s_fb_mask = 0, s_fb_gate = 0, s_fb_depth = 0, s_fb_b3d = 0;
float s_tb[kTexCapacity * kTexFloats];
int s_tb_n = 0;
int s_tb_semi = 4, s_tb_mask = 0, s_tb_filter = 0, s_tb_gate = 0, s_tb_depth = 0, s_tb_b3d = 0;
int s_tb_twin[4];
GLuint s_tb_bank_tex = 0, s_tb_hd_tex = 0;
int s_tb_bank_live_clut = 0;
GLuint s_selected_bank_tex = 0;
int s_selected_bank_live_clut = 0;
GLuint s_bank_tex[65536];
int s_fail_bank_upload = 0, s_fail_hd_upload = 0, s_fail_hd_anisotropy = 0;
HdCacheEntry s_hd_gl_cache[kHdCacheEntries];
int16_t s_hd_gl_hint[8192];
uint64_t s_hd_gl_cache_bytes = 0;
uint64_t s_hd_gl_cache_clock = 0;
uint64_t s_hd_gl_cache_budget = 0;  // read from its switch at the first insertion
GlHdImageAcquire s_hd_acquire_hook = nullptr;
GlHdImageRelease s_hd_release_hook = nullptr;
uint64_t s_batch_reason[8];
uint64_t s_batch_total = 0, s_flat_total = 0;
BatchSite s_batch_sites[2][128];
HiWindow s_hiw_t[4];
int s_hiw_n = 0, s_hiw_grows = 0, s_hiw_refused_logged = 0;
int s_hiw_last_x0 = 0, s_hiw_last_x1 = 0;  // the columns last presented from the tiles
int s_hiw_scratch_w = 64, s_hiw_scratch_h = 64, s_hiw_scratch_refused_logged = 0;
int s_fail_hiw_alloc = 0;
HqCmd* s_hq = nullptr;
int s_hq_n = 0, s_hq_cap = 0;
float* s_hq_v = nullptr;
uint64_t s_hq_vn = 0, s_hq_vcap = 0;
int s_hq_depth_cur = 0;
int s_wide_queue = 1;      // wide passes wait in the queue outside window mode too
int s_hq_fail_growth = 0;  // tests: the queue cannot grow
int s_wide_fail_alloc = 0;  // tests: a scale change cannot make new wide surfaces
int s_hr_fail_alloc = 0;    // tests: a scale change cannot make a new high-resolution surface
uint64_t s_hq_cmds = 0, s_hq_flushes = 0, s_hq_wide_binds = 0, s_hq_window_draws = 0;

}  // namespace glrender

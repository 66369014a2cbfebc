// The OpenGL 3.3 renderer: every GPU drawing and VRAM operation on a
// high-resolution copy of VRAM at an internal scale of 1x to 32x.
//
// Three images of VRAM are kept: the CPU copy (s_vram, the GPU core's), a
// native-size texture of the raw 16-bit words (s_raw_tex, which textured
// primitives sample) and the high-resolution colour surface (s_hr_tex, whose
// stencil bit 0 mirrors the mask bit). CPU writes are queued and uploaded
// before the next GPU use; GPU drawing is packed into raw words before it is
// sampled and read back only when the console reads VRAM.
//
// This file holds the context and the renderer's C interface; the rest is in
// gl_renderer_*.cpp, sharing its state through gl_renderer_state.h.
#include "runtime/gpu/gl/gl_renderer_state.h"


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
    std::snprintf(s_device_name, sizeof s_device_name, "%s", renderer ? renderer : "");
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

void gl_renderer_scale_state(int* hr_scale, int* out_scale, int* reason, int* window_mode) {
    if (hr_scale) *hr_scale = s_hr_scale;
    if (out_scale) *out_scale = s_out_scale;
    if (reason) *reason = s_scale_clamp_reason;
    if (window_mode) *window_mode = s_hiw;
}

int gl_renderer_scale_info(GlScaleInfo* out) {
    if (!out) return 0;
    gl_rth_acquire("scale_info");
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
    return up ? 1 : 0;
}

int gl_renderer_set_cpu_auth_dual(int on) {
    // Which copy is the authority is decided as each primitive is added, so
    // what waits in the batches draws the same after the switch.
    gl_rth_acquire("set_cpu_auth_dual");
    s_cpu_auth_dual = on ? 1 : 0;
    if (s_cpu_auth_dual) {
        s_gpu_dirty = 0;
        s_cpu_dirty.valid = 0;
    }
    return s_cpu_auth_dual;
}

int gl_renderer_cpu_auth_dual(void) { return s_cpu_auth_dual; }

void gl_renderer_set_accurate_blending(int on) {
    gl_rth_acquire("accurate_blending");
    if (s_raster_ok) flush_pending(kSiteAccurateBlending);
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
    if (s_ctx) flush_pending(kSiteTextureLod);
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
    if (s_raster_ok) flush_pending(kSiteDithering);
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
        void* p = rt_cmd_begin(28, prim_flags(), 216);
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
    if (s_ctx) flush_pending(kSiteBankForget);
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
    flush_pending(kSiteHdCacheClear);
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

void gl_renderer_test_refuse_hd_anisotropy(int on) { s_fail_hd_anisotropy = on ? 1 : 0; }

// Batches, uploads and the queue drawn before the authority changes hands.
static void hd_mode_flush() {
    flush_both(kSiteHdMode);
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
    if (s_raster_ok) flush_pending(kSiteBloomClassification);
    s_bcls_on = on ? 1 : 0;
    recompute_pgxp_wanted();
}

int gl_renderer_bloom_classification(void) { return s_bcls_on; }

int gl_renderer_read_stencil(int x, int y, int w, int h, uint8_t* out) {
    gl_rth_acquire("diag");
    const int S = s_hr_scale;
    if (!s_raster_ok || !out || !rect_inside(x, y, w, h, 1024 * S, 512 * S)) return 0;
    flush_both(kSiteStencilRead);
    flush_cpu_upload();
    p_glBindFramebuffer(GL_FRAMEBUFFER, s_hr_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return 1;
}

void gl_renderer_test_fail_bank_uploads(int on) { s_fail_bank_upload = on ? 1 : 0; }

int gl_renderer_set_texture_window_batching(int on) {
    // The switch only decides where later textured batches break; the open
    // batch carries each triangle's window with it and draws the same.
    gl_rth_acquire("set_texture_window_batching");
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
        Tamarind::gl::pt_end();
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

void gl_renderer_render_thread_sync(const char* reason) { gl_rth_acquire(reason); }

uint64_t gl_renderer_fbo_peeks_completed(void) { return s_peeks_done.load(); }

int gl_renderer_fbo_peek_deferred(int x, int y, int w, int h, uint16_t* out) {
    if (rth_records()) {
        if (gpu_display_is_depth24()) {
            gl_rth_acquire("depth24");
        } else {
            rth_gate();
            if (!s_raster_ok || !s_ctx || !rect_inside(x, y, w, h, 1024, 512)) return 0;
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
    uint64_t presents = 0, presents_stale = 0;
    Tamarind::gl::present_record_totals(&presents, &presents_stale);
    int len = std::snprintf(
        buf, static_cast<size_t>(size),
        "\"active\":%d,\"held\":%d,\"max_frames\":%d,\"records\":%llu,\"bytes\":%llu,\"frames_produced\":%llu,"
        "\"frames_consumed\":%llu,\"presents\":%llu,\"presents_stale\":%llu,\"acquires\":%llu,\"releases\":%llu,"
        "\"oversize\":%llu,\"backpressure_waits\":%llu,\"backpressure_ms\":%.3f,\"ring_full_waits\":%llu,"
        "\"ring_full_ms\":%.3f,\"acquire_ms\":%.3f,\"render_busy_ms\":%.3f,\"render_idle_ms\":%.3f,"
        "\"ring_high_water\":%llu,\"recent_acquires\":[",
        s_rth_on.load(), rt_held(), s_rth_max_frames, static_cast<unsigned long long>(st.records_committed),
        static_cast<unsigned long long>(st.bytes_committed), static_cast<unsigned long long>(st.frames_produced),
        static_cast<unsigned long long>(st.frames_consumed), static_cast<unsigned long long>(presents),
        static_cast<unsigned long long>(presents_stale), static_cast<unsigned long long>(st.acquisitions),
        static_cast<unsigned long long>(st.releases), static_cast<unsigned long long>(st.refused_oversize),
        static_cast<unsigned long long>(st.frame_throttle_waits), static_cast<double>(st.frame_throttle_wait_ns) / 1e6,
        static_cast<unsigned long long>(st.room_waits), static_cast<double>(st.room_wait_ns) / 1e6,
        static_cast<double>(st.acquire_wait_ns) / 1e6, static_cast<double>(st.render_busy_ns) / 1e6,
        static_cast<double>(st.render_idle_ns) / 1e6, static_cast<unsigned long long>(st.ring_high_water));
    // A member cut short would break the caller's JSON: only whole prints count.
    if (len < 0 || len >= size) {
        buf[0] = '\0';
        return 0;
    }
    for (int k = 0; k < n; ++k) {
        const int m = std::snprintf(buf + len, static_cast<size_t>(size - len), "%s{\"frame\":%llu,\"wait_us\":%.1f,\"reason\":\"%s\"}",
                                    k ? "," : "", static_cast<unsigned long long>(ev[k].frames_produced),
                                    static_cast<double>(ev[k].wait_ns) / 1e3, ev[k].label ? ev[k].label : "");
        if (m < 0 || m >= size - len) {
            buf[len] = '\0';  // the event cut short is not part of the answer
            return len;
        }
        len += m;
    }
    const int m = std::snprintf(buf + len, static_cast<size_t>(size - len), "],");
    if (m < 0 || m >= size - len) {
        buf[len] = '\0';
        return len;
    }
    len += m;
    // The present thread's record follows the ring's.
    const int p = gl_renderer_present_thread_json(buf + len, static_cast<size_t>(size - len));
    if (p <= 0 || p >= size - len) {
        buf[len] = '\0';
        return len;
    }
    return len + p;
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

void gl_renderer_restage_vram_after_savestate(void) { gl_renderer_restage_vram_after_load(-1, nullptr); }

void gl_renderer_restage_vram_after_load(int change, const int box[4]) {
    gl_rth_acquire("restage_vram_after_savestate");
    gpu_hd_textures_restage();
    if (!s_raster_ok || !s_vram) return;
    s_up.n = 0;
    s_depth24_skip_up = 0;
    s_d24_skip_fb.active = 0;
    // Outside what the load changed the framebuffer already holds the same
    // words, drawn at the internal scale: uploading the 1x copy over them
    // would coarsen the picture.
    if (change < 0 || !box) up_add(0, 0, 1023, 511);
    else if (change > 0) up_add(box[0], box[1], box[2], box[3]);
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

const char* gl_renderer_device_name(void) { return s_device_name; }

}  // extern "C"

namespace {

// The words of the last whole-VRAM peek and the change count they were read
// at: a peek of a surface nothing has changed since (the display ring asks
// for the whole VRAM every frame) is answered from it, without packing the
// high-resolution surface again and waiting for the driver to read it back.
struct PeekCache {
    std::vector<uint16_t> words;
    uint64_t seq = 0;
    bool valid = false;
};
PeekCache s_peek_cache;

bool peek_from_cache(int x, int y, int w, int h, uint16_t* out) {
    if (!s_peek_cache.valid || s_peek_cache.seq != s_vram_change_seq || s_pack_dirty.valid || s_up.n != 0) {
        return false;
    }
    for (int row = 0; row < h; ++row) {
        std::memcpy(out + static_cast<size_t>(row) * static_cast<size_t>(w),
                    s_peek_cache.words.data() + static_cast<size_t>(y + row) * 1024 + static_cast<size_t>(x),
                    static_cast<size_t>(w) * sizeof(uint16_t));
    }
    return true;
}

void peek_keep(int x, int y, int w, int h, const uint16_t* words) {
    if (x != 0 || y != 0 || w != 1024 || h != 512) return;
    try {
        s_peek_cache.words.assign(words, words + 1024 * 512);
    } catch (const std::bad_alloc&) {
        s_peek_cache = PeekCache{};
        return;
    }
    s_peek_cache.seq = s_vram_change_seq;
    s_peek_cache.valid = true;
}

}  // namespace

extern "C" {

int gl_renderer_fbo_peek(int x, int y, int w, int h, uint16_t* out) {
    gl_rth_acquire("fbo_peek");
    if (!s_raster_ok || !s_ctx || !rect_inside(x, y, w, h, 1024, 512)) return 0;
    flush_both(kSitePeek);
    flush_cpu_upload();
    if (peek_from_cache(x, y, w, h, out)) {
        coh_record(10, x, y, x + w - 1, y + h - 1);
        return 1;
    }
    rect_add(&s_pack_dirty, x, y, x + w - 1, y + h - 1);
    pack_flush();
    coh_record(10, x, y, x + w - 1, y + h - 1);
    read_raw_words(x, y, w, h, out, 0);
    peek_keep(x, y, w, h, out);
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
    flush_both(kSiteVramDiff);
    flush_cpu_upload();
    rect_add(&s_pack_dirty, 0, 0, 1023, 511);
    pack_flush();
    coh_record(11, 0, 0, 1023, 511);
    read_raw_words(0, 0, 1024, 512, gpu.data(), 0);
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
    if (s_raster_ok) flush_pending(kSiteWholeTexturedProgram);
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
    flush_both(kSiteWindowRead);
    flush_cpu_upload();
    const HiWindow* t = hiw_ensure(x0, x1);
    if (!t) return 0;
    const int w = (t->x1 - t->x0) * s_out_scale, h = 512 * s_out_scale;
    if (!out || capacity < static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4u) return 0;
    p_glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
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
void gl_renderer_test_refuse_scratch(int on) { s_test_refuse_scratch = on != 0; }
void gl_renderer_test_fail_surface_realloc(int on) { s_hr_fail_alloc = on != 0; }

}  // extern "C"

// The displayed rectangle (x, y, w, h in VRAM pixels) at the output scale,
// read as B, G, R, A bytes (alpha set to 255) into rows of row_px pixels,
// the first VRAM row first; the pixel count, 0 when it cannot be read.
static int read_display_rect(int x, int y, int w, int h, uint8_t* out, int row_px) {
    if (!s_raster_ok || !s_ctx || !out || !rect_inside(x, y, w, h, 1024, 512)) return 0;
    const int S = s_out_scale;
    const uint64_t count = static_cast<uint64_t>(w) * S * static_cast<uint64_t>(h) * S;
    if (count > 0x7FFFFFFFull) return 0;
    flush_both(kSiteDisplayRead);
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
    depth24_upload_policy();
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
    flush_both(kSiteSurfaceRead);
    flush_cpu_upload();
    p_glBindFramebuffer(GL_FRAMEBUFFER, s_hr_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

}  // extern "C"

void gl_renderer_render_thread_stop() {
    if (!s_rth_on.load()) return;
    const bool held = rt_held() != 0;
    rt_stop();
    Tamarind::gl::pt_end();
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
    // A 24-bit display's upload skip ends with the surfaces it protected: a
    // later context uploads and reads back as usual.
    s_depth24_skip_up = 0;
    s_d24_skip_fb.active = 0;
    s_up_diag_on = -1;
    s_win = nullptr;
    s_up.n = 0;
    s_fb_n = s_tb_n = s_fbl_n = 0;
    hiw_queue_free();
    gte_postfx_projection_enable(0);
}

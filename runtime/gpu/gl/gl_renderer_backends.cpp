// The OpenGL renderer's two drawing backends: the direct one, and the render
// thread's one that records each call into the render ring for the thread to
// replay, with the mirrors of state the recording side answers from.
#include "runtime/gpu/gl/gl_renderer_state.h"



namespace glrender {
// ---------------------------------------------------------------------------
// Render thread: the ring, the context hand-over and the two VRAM copies.

std::atomic<int> s_rth_on{0};
uint16_t* s_rth_vram_pub = nullptr;
uint16_t* s_rth_vram_priv = nullptr;
int s_rthm_scale = 1;
}  // namespace glrender
static int s_rthm_area[4] = {0, 0, 1023, 511};
namespace glrender {
int s_rthm_wide_w = 0, s_rthm_wide_off = 0, s_rthm_cur = 0;
int s_rthm_base[4] = {-1, -1, -1, -1};
int s_rthe_flat_bd = -1, s_rthe_vp_w = -1, s_rthe_bg_full = -1;
int s_rths_flat_bd = 0, s_rths_vp_w = 0, s_rths_bg_full = 0;
int s_rthx_prim = 0, s_rthx_tagged = 0, s_rthx_backdrop = 0;
int s_rth_a0_open = 0;
int s_rth_max_frames = 0;
uint64_t s_rth_ring_bytes = 0x2000000;
std::atomic<uint64_t> s_peeks_done{0};

void point_vram(uint16_t* v) {
    s_vram = v;
    sw_renderer_rebind_vram(v);
    gpu_hd_textures_bind_vram(v);
}

void refresh_mirrors() {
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

bool rth_eligible() {
    return s_raster_ok && s_ctx && !s_cpu_auth_dual && !s_depth24_skip_up && !(s_hd_native_authority && s_rth_a0_open) &&
           !gpu_display_is_depth24() && !s_pass_active && !netplay_active() && gr_backend() == 1 &&
           !psx_openxr_session_active(nullptr, 0);
}

void gl_rth_acquire(const char* reason) {
    if (!s_rth_on.load() || rt_on_render_thread() || rt_held()) return;
    rt_acquire(reason);
    if (s_hd_native_authority && s_rth_vram_pub && s_rth_vram_priv) {
        std::memcpy(s_rth_vram_pub, s_rth_vram_priv, kVramBytes);
    }
    if (s_rth_vram_pub) point_vram(s_rth_vram_pub);
}

void gl_rth_ctx(void*, int on) {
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
bool rth_records() { return s_rth_on.load() && !rt_on_render_thread() && !rt_held(); }

bool rth_gate() {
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

bool record(uint16_t kind, int16_t flags, std::initializer_list<uint32_t> values) {
    void* p = rt_cmd_begin(kind, flags, static_cast<uint32_t>(values.size() * 4));
    if (!p) return false;
    std::memcpy(p, values.begin(), values.size() * 4);
    rt_cmd_commit();
    return true;
}
}  // namespace glrender

static void hd_note_direct(int kind, int a, int b, int c, int d, int e, int f) {
    switch (kind) {
        case 1: gpu_hd_textures_track_upload(a, b, c, d, nullptr); break;
        case 2: gpu_hd_textures_begin_upload(a, b, c, d); break;
        case 3: gpu_hd_textures_begin_copy(e, f, a, b, c, d); break;
        case 4: gpu_hd_textures_end_copy(); break;
        default: gpu_hd_textures_invalidate(a, b, c, d); break;
    }
}

namespace glrender {
uint32_t u32(int v) { return static_cast<uint32_t>(v); }
}  // namespace glrender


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
    const MirrorMark timed;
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
    p_glBindFramebuffer(GL_FRAMEBUFFER, s_hr_fbo);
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
        flush_both(kSiteBackdropBefore);
        s_wide_suppress = 1;
    }
    const uint16_t cs[3] = {colour, colour, colour};
    const int xs1[3] = {x, x + w, x}, ys1[3] = {y, y, y + h};
    const int xs2[3] = {x + w, x, x + w}, ys2[3] = {y, y + h, y + h};
    gpu_geometry_triangle(xs1, ys1, cs, blend);
    gpu_geometry_triangle(xs2, ys2, cs, blend);
    if (!backdrop) return;
    flush_flat_batch_impl(kSiteBackdropAfter);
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
    depth24_upload_policy();
    ensure_cpu();
}

static int glb_render_display(uint32_t* out, int pitch, int x, int y, int w, int h) {
    read_back_for_cpu();
    return sw_render_display(out, pitch, x, y, w, h);
}

namespace glrender {
int glb_render_display_hires(uint32_t* out, int pitch, int x, int y, int w, int h) {
    read_back_for_cpu();
    return sw_render_display_hires(out, pitch, x, y, w, h);
}
}  // namespace glrender

static void glb_vram_write(int x, int y, uint16_t value) {
    if (pass_guard_refuse("poke", x & 1023, y & 511, 1, 1)) return;
    depth24_upload_policy();
    sw_vram_write(x, y, value);
    up_add(x & 1023, y & 511, x & 1023, y & 511);
}

static uint16_t glb_vram_read(int x, int y) {
    read_back_for_cpu();
    return sw_vram_read(x, y);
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
    depth24_upload_policy();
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

namespace glrender {
const GpuRenderBackend GL_BACKEND = {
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
    depth24_upload_policy,
    nullptr,  // render_display_hires_rgba
};

void note_wide_recovery(int rescued) {
    if (rescued && s_raster_ok && g_wide_cur) ++s_wide_triangle_recovery_count;
}
}  // namespace glrender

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

namespace glrender {
// Executes one ring record on the render thread.
void gl_rth_exec(void*, const RtRecordHeader* h, const void* payload) {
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

// The widescreen class of the primitive being recorded, in the flags of its
// record.
int16_t prim_flags() {
    if (s_rthm_wide_w <= 0 || !g_ws_bd_stretch_on) return 0;
    if (g_ws_bd_phase_mode) return static_cast<int16_t>(1 | ((psx_ws_prim_in_backdrop() << 2) & 12));
    return psx_ws_prim_is_tagged() ? 3 : 1;
}
}  // namespace glrender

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
    // No upload is open now: a native authority asked for while one was
    // starts here.
    if (s_hd_authority_pending) gl_renderer_set_hd_texture_mode(1);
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
    // Recorded, it answers as the render thread's setter will: whether the
    // view is on.
    if (rth_gate()) return record(23, 0, {u32(enabled), u32(shift), u32(pad_left), u32(pad_right)}) && enabled ? 1 : 0;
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
    depth24_upload_policy();
}

}  // extern "C"

namespace glrender {
const GpuRenderBackend GL_RT_BACKEND = {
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
    nullptr,  // render_display_hires_rgba
};
}  // namespace glrender

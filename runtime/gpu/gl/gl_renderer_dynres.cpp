// The OpenGL renderer's dynamic resolution: live internal-scale changes that
// rescale the surfaces in place.
#include "runtime/gpu/gl/gl_renderer_state.h"
#include "runtime/gpu/gl/gl_stereo_internal.h"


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

namespace glrender {
int dyn_resources() {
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

void dyn_release() {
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
}  // namespace glrender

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
    // The batch statistics name these two flushes by their own numbers.
    flush_flat_batch_impl(10516);
    if (s_tb_n) flush_tex_batch_impl(10517);
    flush_cpu_upload();
    hiw_flush_queue();
    pack_flush();  // the raw copy is taken from the surface at the old scale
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
            std::printf("tamarind: dynamic resolution %dx -> %dx refused (the surface could not be allocated)\n", old_s,
                        n);
            std::fflush(stdout);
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
    // Every cell now holds new-scale pixels; the held picture stays. Stereo
    // pairs staged from the old surface are of the old size and go.
    for (uint64_t& row : s_present_dirty) row = ~0ull;
    ++s_vram_change_seq;
    Tamarind::gl::stereo_invalidate();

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
        std::printf("tamarind: dynamic resolution %dx -> %dx in %.2f ms (drain %.2f, 1x+rects %.2f, reseed %.2f, "
                    "rects back %.2f, wide %.2f)\n",
                    old_s, n, dyn_ms(t0, t_end), dyn_ms(t0, t1), dyn_ms(t1, t2), dyn_ms(t2, t3), dyn_ms(t3, t4),
                    dyn_ms(t4, t5));
        std::fflush(stdout);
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

namespace glrender {
void dyn_exec_record(const void* payload) {
    int32_t rec[6];
    std::memcpy(rec, payload, sizeof rec);
    std::memcpy(s_dyn_rth_disp, rec + 1, sizeof s_dyn_rth_disp);
    // Kept after the step: a step the render thread makes later without a
    // record of its own (a pending scale after a replayed present) takes the
    // display area from the last record.
    s_dyn_rth_disp_valid = 1;
    dyn_apply(rec[0]);
}
}  // namespace glrender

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
    out->refused = copy.refused;
    out->rects = copy.rects;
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
    const bool outside = dyn_from_outside();
    out->level = outside ? s_rthm_scale : s_hr_scale;
    out->ceiling = gl_renderer_dynamic_resolution_ceiling();
    out->pending = outside ? 0 : s_dyn_pending;
}

void gl_renderer_dynres_counts(uint64_t* refused, int* pending, int* rects) {
    dyn_stats_locked([&](DynStats& s) {
        if (refused) *refused = s.refused;
        if (rects) *rects = s.rects;
    });
    if (pending) *pending = s_dyn_pending;
}

}  // extern "C"

// The OpenGL renderer's batches and primitives: flat and textured batches, bloom
// classification passes, triangles, lines, rectangles, fills, copies and the
// replacement-texture cache.
#include "runtime/gpu/gl/gl_renderer_state.h"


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

namespace glrender {
// ---------------------------------------------------------------------------
// Drawing the batches.

void bind_textured_resources(GLuint vram_tex, GLuint palette_tex, GLuint hd_tex) {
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
}  // namespace glrender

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

namespace glrender {
// The classification passes over the bound geometry vertices (`clear`, then
// `mark`), leaving the colour pass's state behind.
void bcls_geo_passes(GLenum mode, int count, int blend, bool clear, bool mark, int set_mask, int check_mask) {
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
}  // namespace glrender

static void tex_colour_passes(int count, int key, int set_mask, int check_mask, int invalidate);

namespace glrender {
// The textured passes of a batch key, then (with classification on) the
// bloom-source passes: `b3d` 1 marks, 0 clears, 2 does both for an opaque
// key; other keys mark. A negative `b3d` (the deferred queue keeps none) does
// both, as 2: the mark keeps only 3D fragments, so the result is the batch's.
void tex_draw_passes_ex(int count, int key, int set_mask, int check_mask, int invalidate, int b3d) {
    tex_colour_passes(count, key, set_mask, check_mask, invalidate);
    if (!s_bcls_on) return;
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
}  // namespace glrender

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

// A mask-tested draw needs its stencils current: a rebuild the scratch
// refused is tried again, and the wide target's stale part is rebuilt, at
// any scale (a feedback copy made while mask checking is on leaves a part
// stale that no switch of the mask test rebuilds).
static void mask_stencils_for_batch() {
    if (!s_mask_check) return;
    if (!s_stencil_valid) rebuild_mask_stencils();
    if (g_wide_cur && !wide_stencil_full()) wide_stencil_ready();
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
    const int with_wide = wide && wide_pass_queues(mode);
    const int queued = kind == 2 ? hiw_enqueue_geo(v, n, blend, maskset, with_wide, gate)
                                 : hiw_enqueue_batch(kind, v, n, blend, maskset, words, with_wide, gate);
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

namespace glrender {
void flush_flat_batch_impl(int site) {
    if (s_fb_n == 0) return;
    mask_stencils_for_batch();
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

void flush_tex_batch_impl(int site) {
    const int n = s_tb_n;
    if (n == 0) return;
    mask_stencils_for_batch();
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
}  // namespace glrender

// ---------------------------------------------------------------------------
// Untextured primitives.

static float channel(int k) { return static_cast<float>(k & 31) * (8.0f / 255.0f); }

namespace glrender {
void geo_vertex(float* out, float x, float y, uint16_t colour, float code) {
    out[0] = x;
    out[1] = y;
    out[2] = channel(colour);
    out[3] = channel(colour >> 5);
    out[4] = channel(colour >> 10);
    out[5] = code;
}
}  // namespace glrender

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

namespace glrender {
// A depth-clear batch over the drawing area, drawn at once: its flush clears
// depth instead of drawing on every surface the batch reaches (VRAM, the
// windows, and the wide surface, whose side bands the 1024 columns on either
// side cover).
void draw_depth_clear_batch() {
    float* v = flat_batch_room(GL_TRIANGLES, -1, 0, 2, 0, 6, 8184);
    const float x0 = static_cast<float>(s_area_x1 - 1024), x1 = static_cast<float>(s_area_x2 + 1 + 1024);
    const float y0 = static_cast<float>(s_area_y1), y1 = static_cast<float>(s_area_y2 + 1);
    const float corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 6; ++i) {
        float* c = v + i * kGeoFloats;
        c[0] = corners[i][0];
        c[1] = corners[i][1];
        c[2] = c[3] = c[4] = 0.0f;
        c[5] = -1.0f;
    }
    flush_flat_batch_impl(kSiteDepthClearBatch);
}

void gpu_geometry_triangle(const int xs[3], const int ys[3], const uint16_t cs[3], int blend) {
    if (s_tb_n) flush_tex_batch_impl(kSiteTriangleAfterTextured);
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
}  // namespace glrender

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

namespace glrender {
void gpu_geometry_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int blend) {
    if (s_tb_n) flush_tex_batch_impl(kSiteLineAfterTextured);
    flush_cpu_upload();
    mark_box_dirty(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    const float code = base_code();
    float ends[2][kGeoFloats];
    geo_vertex(ends[0], static_cast<float>(x0), static_cast<float>(y0), c0, code);
    geo_vertex(ends[1], static_cast<float>(x1), static_cast<float>(y1), c1, code);
    if (s_out_scale > 1) {
        if (s_hiw && s_fbl_n == kWindowLines) flush_flat_batch_impl(kSiteWindowLinesFull);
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

int blend_mode_now() { return s_semi_en ? s_semi_mode : -1; }
}  // namespace glrender

static void triangle_limits(TexturedInput& in, int lim[4]) {
    Tamarind::gl::texel_limits(in.xs, in.ys, in.us, in.vs, s_pq_valid != 0, lim);
}

namespace glrender {
// A new texture bound on `unit`, clamped at the edges, after draining
// pending GL errors so that the caller's check sees only its own.
GLuint new_bound_texture(GLenum unit, GLint min_filter, GLint mag_filter) {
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

// ---------------------------------------------------------------------------
// Replacement textures: the session's image for a draw, kept as a texture
// found again by its two keys while the byte budget allows.

int hd_gl_find(uint64_t a, uint64_t b) {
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
}  // namespace glrender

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
        glTexParameterf(GL_TEXTURE_2D, s_fail_hd_anisotropy ? GLenum{0} : kGlTextureMaxAnisotropy,
                        static_cast<float>(s_tex_aniso));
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

namespace glrender {
void gpu_textured_triangle(TexturedInput in) {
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
        flush_tex_batch_impl(kSiteTexturedFull);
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
void draw_projected_now(const double v[3][8], int tpage, int clut_x, int clut_y, int raw, int semi,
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

void modulation_rgb(float rgb[9]) {
    for (int i = 0; i < 3; ++i) {
        rgb[i * 3] = static_cast<float>(s_mod_r) / 255.0f;
        rgb[i * 3 + 1] = static_cast<float>(s_mod_g) / 255.0f;
        rgb[i * 3 + 2] = static_cast<float>(s_mod_b) / 255.0f;
    }
}

void gpu_textured_rect(int x, int y, int w, int h, int us, int vs, int ue, int ve, int clut_x, int clut_y,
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
        Tamarind::gl::page_limits(lo, hi, lo_out, hi_out);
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
}  // namespace glrender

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

namespace glrender {
void gl_fill_body(int x, int y, int w, int h, uint16_t colour) {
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

void gpu_copy_rect(int sx, int sy, int dx, int dy, int w, int h) {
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
}  // namespace glrender

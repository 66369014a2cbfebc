// The OpenGL renderer's wide surfaces (widescreen targets, their stencils and
// feedback copies) and high-resolution windows with their draw queue.
#include "runtime/gpu/gl/gl_renderer_state.h"


namespace glrender {
// ---------------------------------------------------------------------------
// Wide surfaces: one per display framebuffer, the same primitives drawn a
// second time with the 4:3 frame in the middle and the side bands beside it.


int wide_alloc_surface(int scale, GLuint* tex, GLuint* rb, GLuint* fbo) {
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

// The scale a wide surface must fit at: dynamic resolution may step up to
// its ceiling later, and a width that fits only below it is refused at once
// rather than lost at the step.
static int wide_limit_scale(int scale) { return std::max(s_alloc_scale, scale); }

// Whether a surface of the current width fits the GPU's size limit.
bool wide_fits(int width, int scale) {
    const int g = wide_limit_scale(scale);
    return !(s_gl_max_dim > 0 && (static_cast<int64_t>(width) * g > s_gl_max_dim || 512 * g > s_gl_max_dim));
}
}  // namespace glrender

static GLuint wide_fbo_for(int base) {
    if (g_wide_w <= 0) return 0;
    for (int i = 0; i < 4; ++i) {
        if (s_wide_fbo[i] && s_wide_base[i] == base) return s_wide_fbo[i];
    }
    if (!wide_fits(g_wide_w, s_out_scale)) {
        if (!s_wide_refused_logged) {
            const int g = wide_limit_scale(s_out_scale);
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

namespace glrender {
void wide_free_all() {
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

bool wide_fast_center_valid() {
    const bool on_thread = rt_on_render_thread() != 0;
    const int vp = on_thread ? s_rths_vp_w : gpu_ws_netplay_local_viewport_width();
    const int full = on_thread ? s_rths_bg_full : gpu_ws_background_requires_full_composite();
    return s_wide_fast && vp < 1 && !full;
}
}  // namespace glrender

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

namespace glrender {
void wide_band_scissor_x(int x, int w) {
    const int S = s_out_scale;
    int y0 = 0, h = 0;
    wide_rows(s_area_y1, s_area_y2, &y0, &h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(S * x, S * y0, S * w, S * h);
}

void wide_bd_scale(int gate, float* scale, float* centre) {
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

void wide_target_begin(int xoff, GLint loc_xoff, GLint loc_xhalf) {
    if (s_ws_ablate != 3) p_glBindFramebuffer(GL_FRAMEBUFFER, g_wide_cur);
    const int S = s_out_scale;
    glViewport(0, 0, S * g_wide_w, S * 512);
    wide_band_scissor_x(s_view_pad_left, g_wide_w - s_view_pad_left - s_view_pad_right);
    p_glUniform1f(loc_xoff, static_cast<float>(xoff));
    p_glUniform1f(loc_xhalf, static_cast<float>(g_wide_w) / 2.0f);
    if (s_hiw) p_glUniform1f(loc_xoff == s_tex_uXoff ? s_tex_uShift : s_geo_uShift, s_shift_hi);
}

void wide_target_end(GLint loc_xoff, GLint loc_xhalf) {
    if (s_hiw) p_glUniform1f(loc_xoff == s_tex_uXoff ? s_tex_uShift : s_geo_uShift, s_shift_hr);
    p_glUniform1f(loc_xoff, 0.0f);
    p_glUniform1f(loc_xhalf, 512.0f);
    if (s_ws_ablate != 3) p_glBindFramebuffer(GL_FRAMEBUFFER, s_hr_fbo);
    glViewport(0, 0, 1024 * s_hr_scale, 512 * s_hr_scale);
}
}  // namespace glrender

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

namespace glrender {
// Draws the batch just drawn into VRAM again into the wide target. `draw`
// repeats the batch's draw under the state the VRAM draw left.
bool wide_replay_wanted(int gate, bool textured, const float* v, int n, int stride) {
    if (!g_wide_cur || s_ws_ablate == 1) return false;
    return !((textured ? gate == 0 : !g_ws_bd_stretch_on) && batch_in_centre(v, n, stride));
}
}  // namespace glrender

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
    // The windows' bloom-source marks travel with their colour.
    const GLbitfield buffers =
        (s_bcls_on && s_hiw) ? GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT;
    glDisable(GL_SCISSOR_TEST);
    p_glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    if (!t) {
        const int R = s_hr_scale;
        p_glBindFramebuffer(GL_READ_FRAMEBUFFER, s_hr_fbo);
        p_glBlitFramebuffer(R * base, 0, R * (base + c), 512 * R, S * g_wide_off, 0, S * (g_wide_off + c), 512 * S,
                            buffers, GL_NEAREST);
    }
    for (int i = 0; s_hiw && i < s_hiw_n; ++i) {
        const HiWindow& o = s_hiw_t[i];
        if (t && &o != t) continue;
        const int a = std::max(base, o.x0), b = std::min(base + c, o.x1);
        if (a >= b) continue;
        p_glBindFramebuffer(GL_READ_FRAMEBUFFER, o.fbo);
        p_glBlitFramebuffer((a - o.x0) * S, 0, (b - o.x0) * S, 512 * S, (g_wide_off + a - base) * S, 0,
                            (g_wide_off + b - base) * S, 512 * S, buffers, GL_NEAREST);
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

extern "C" {

namespace glrender {
void glb_wide_configure(int width, int offset) {
    if (!s_raster_ok) return;
    ++s_cw_wide_cfgs;
    const WorkTimer timed(s_cw_wide_ms);
    if (s_fb_n && s_fb_mode == GL_LINES) flush_flat_batch_impl(kSiteWideConfigure);
    if (s_tb_n) flush_tex_batch_impl(kSiteWideConfigure);
    hiw_flush_queue();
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

int glb_wide_set_view(int enabled, int shift, int pad_left, int pad_right) {
    if (!enabled) shift = pad_left = pad_right = 0;
    if (enabled != s_view_enabled || shift != s_view_shift || pad_left != s_view_pad_left ||
        pad_right != s_view_pad_right) {
        flush_both(kSiteWideView);
    }
    s_view_enabled = enabled ? 1 : 0;
    s_view_shift = shift;
    s_view_pad_left = pad_left;
    s_view_pad_right = pad_right;
    return s_view_enabled;
}

void glb_wide_set_target(int base) {
    if (!s_raster_ok) {
        g_wide_cur = 0;
        return;
    }
    ++s_cw_wide_sets;
    const WorkTimer timed(s_cw_wide_ms);
    flush_both(kSiteWideTarget);
    g_wide_cur = wide_fbo_for(base);
    g_wide_cur_base = base;
}

void glb_wide_disable_target(void) {
    flush_both(kSiteWideDisable);
    g_wide_cur = 0;
}
}  // namespace glrender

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

namespace glrender {
void glb_wide_clear(int base, int y, int h, uint16_t colour) {
    if (!s_raster_ok || s_ws_ablate == 1) return;
    ++s_cw_wide_clears;
    const WorkTimer timed(s_cw_wide_ms);
    if (s_tb_n) flush_tex_batch_impl(kSiteWideClear);
    hiw_flush_queue();
    const GLuint fbo = wide_fbo_for(base);
    if (!fbo) return;
    const int S = s_out_scale;
    int r0 = 0, r1 = 0;
    // The clear is wide-surface GPU work: profiled frames count it with the
    // mirror draws.
    const MirrorMark timed_gpu;
    if (wide_clear_rows(y, h, &r0, &r1)) {
        p_glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, g_wide_w * S, 512 * S);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, r0, g_wide_w * S, r1 - r0);
        wide_clear_colour(colour);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

void glb_wide_clear_margins(int base, int y, int h, uint16_t colour, int sides) {
    if (!s_raster_ok || s_ws_ablate == 1 || g_wide_off <= 0) return;
    ++s_cw_wide_clears;
    const WorkTimer timed(s_cw_wide_ms);
    flush_both(kSiteWideMargins);
    hiw_flush_queue();
    const GLuint fbo = wide_fbo_for(base);
    if (!fbo) return;
    const int S = s_out_scale, W = g_wide_w * S, m = g_wide_off * S;
    int r0 = 0, r1 = 0;
    const MirrorMark timed_gpu;
    if (wide_clear_rows(y, h, &r0, &r1) && 2 * m < W) {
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
}
}  // namespace glrender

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

namespace glrender {
// A rectangle of an earlier frame's wide surface drawn into the current
// target (a feedback or trail effect), modulated like a textured rectangle,
// so that the side bands follow the frame.
void glb_wide_feedback_rect(int src_base, int sx, int sy, int dx, int dy, int w, int h, int r, int g, int b,
                                   int raw, int blend) {
    if (!s_raster_ok || !g_wide_cur || w < 1 || h < 1 || g_wide_w < 1) return;
    flush_pending(kSiteWideFeedback);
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
}  // namespace glrender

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
    p_glBindFramebuffer(GL_FRAMEBUFFER, s_wide_fbo[slot]);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, r0, W, n, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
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

namespace glrender {
int glb_render_wide_display(uint32_t* out, int pitch, int base, int y, int h) {
    const int slot = wide_slot_of(base);
    if (!s_raster_ok || !s_ctx || g_wide_w <= 0 || slot < 0 || !out) return 0;
    flush_both(kSiteWideDisplay);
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

int glb_wide_dump_full(uint32_t* out, int capacity, int* width, int* height, int base) {
    const int slot = wide_slot_of(base);
    if (!s_raster_ok || !s_ctx || g_wide_w <= 0 || slot < 0 || !out) return 0;
    // Everything drawn so far belongs in the picture, untextured batches too.
    flush_both(kSiteWideDump);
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
}  // namespace glrender

int gl_renderer_read_wide_stencil(int base, int x, int y, int w, int h, uint8_t* out) {
    gl_rth_acquire("diag");
    const int slot = wide_slot_of(base);
    if (!s_raster_ok || slot < 0 || !out) return 0;
    const int S = s_wide_as[slot];
    if (!rect_inside(x, y, w, h, g_wide_w * S, 512 * S)) return 0;
    p_glBindFramebuffer(GL_FRAMEBUFFER, s_wide_fbo[slot]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return 1;
}
}  // extern "C"

// ---------------------------------------------------------------------------
// Mask-bit stencils. Stencil bit 0 mirrors each surface's mask bits (the
// colour alpha); draws that write colour alone leave it stale, so the stale
// area is kept and rebuilt only before a mask-tested draw.

static uint64_t s_wst_rebuilds = 0, s_wst_px = 0, s_wst_deferred = 0;

namespace glrender {
bool wide_stencil_full() {
    static const int on = [] {
        const char* v = psx_switch(PSX_SW_GL_WIDE_STENCIL_FULL);
        return v && v[0] == '1';
    }();
    return on != 0;
}
}  // namespace glrender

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

// Both answer false when the scratch could not hold the colour: the stencil
// was left as it was, still stale.
static bool rebuild_target_stencil_tiled(GLuint fbo, int W, int H, int x, int y, int w, int h) {
    const int cx0 = std::max(x, 0), cy0 = std::max(y, 0), cx1 = std::min(x + w, W), cy1 = std::min(y + h, H);
    if (cx1 <= cx0 || cy1 <= cy0) return true;
    w = cx1 - cx0;
    h = cy1 - cy0;
    if (!stage_tex_grow(s_scratch_tex, &s_scratch_w, &s_scratch_h, std::min(w, 2048), std::min(h, 2048),
                        "copy/stencil scratch", &s_scratch_refused_logged)) {
        return false;
    }
    for_each_stencil_tile(cx0, cy0, w, h, [&](int tx, int ty, int tw, int th) {
        stencil_tile_pass(fbo, W, H, tx, ty, tw, th);
    });
    stencil_pass_end();
    return true;
}

static bool rebuild_target_stencil(GLuint fbo, int W, int H) {
    if (!stage_tex_grow(s_scratch_tex, &s_scratch_w, &s_scratch_h, W, H, "copy/stencil scratch",
                        &s_scratch_refused_logged)) {
        return false;
    }
    stencil_tile_pass(fbo, W, H, 0, 0, W, H);
    stencil_pass_end();
    return true;
}

namespace glrender {
int wide_slot_of_fbo(GLuint fbo) {
    for (int i = 0; fbo && i < 4; ++i) {
        if (s_wide_fbo[i] == fbo) return i;
    }
    return -1;
}

void wst_add(int slot, int x0, int y0, int x1, int y1) {
    if (slot < 0 || slot > 3) return;
    s_wst[slot] = stale_add(s_wst[slot], x0, y0, x1, y1, g_wide_w);
}

void wst_note_draw(GLuint fbo, const float* v, int count, int stride, int xoff, float xscale, float xcenter) {
    const int slot = wide_slot_of_fbo(fbo);
    if (slot < 0) return;
    const StaleRect r = wide_draw_area(v, count, stride, xoff, xscale, xcenter, g_wide_w);
    wst_add(slot, r.x0, r.y0, r.x1, r.y1);
}
}  // namespace glrender

static bool wst_rebuild_part(int slot, const StaleRect& r) {
    const int S = s_out_scale;
    if (!rebuild_target_stencil_tiled(s_wide_fbo[slot], g_wide_w * S, 512 * S, r.x0 * S, r.y0 * S, (r.x1 - r.x0) * S,
                                      (r.y1 - r.y0) * S)) {
        return false;
    }
    ++s_wst_rebuilds;
    s_wst_px += static_cast<uint64_t>(r.x1 - r.x0) * static_cast<uint64_t>(r.y1 - r.y0);
    return true;
}

// Answers false when a part could not be rebuilt; the slot's rectangle then
// stays as it was, for the next mask-tested draw to try again.
static bool wst_rebuild(int slot, int bands_only) {
    const StaleRect r = s_wst[slot];
    if (r.empty() || !s_wide_fbo[slot]) return true;
    const int off = g_wide_off, e = g_wide_w - off;
    if (!bands_only || off < 1 || e <= off) {
        if (!wst_rebuild_part(slot, r)) return false;
        s_wst[slot] = StaleRect{};
        return true;
    }
    StaleRect parts[2], pending;
    const int n = stale_bands(r, off, e, parts, &pending);
    bool rebuilt = true;
    for (int i = 0; i < n; ++i) rebuilt = wst_rebuild_part(slot, parts[i]) && rebuilt;
    if (!rebuilt) return false;
    // The frame part is replaced from VRAM before it is read in wide-fast
    // mode, so it may wait.
    if (!pending.empty()) ++s_wst_deferred;
    s_wst[slot] = pending;
    return true;
}

namespace glrender {
void wide_stencil_ready() {
    const int slot = wide_slot_of_fbo(g_wide_cur);
    if (slot < 0 || s_wst[slot].empty()) return;
    if (s_wide_fast && wide_fast_center_valid() && !s_view_enabled) {
        // The 4:3 part is replaced from VRAM before it is read and may wait;
        // a side band's (a feedback copy, a band drawn without the mask test)
        // is what the coming draw tests.
        const StaleRect& r = s_wst[slot];
        const int off = g_wide_off, e = g_wide_w - off;
        if (off < 1 || e <= off || (off <= r.x0 && r.x1 <= e)) return;
        hiw_flush_queue();
        wst_rebuild(slot, 1);
        return;
    }
    hiw_flush_queue();
    wst_rebuild(slot, 0);
}

void rebuild_mask_stencils() {
    hiw_flush_queue();
    // What the scratch refuses stays stale (and the stencil not valid), so
    // the next mask-tested draw tries again; the refusal was logged.
    bool vram_rebuilt = true, all_rebuilt = true;
    if (s_out_scale < 2) {
        vram_rebuilt = rebuild_target_stencil(s_hr_fbo, 1024 * s_hr_scale, 512 * s_hr_scale);
        for (int i = 0; i < 4; ++i) {
            if (s_wide_fbo[i] && !rebuild_target_stencil(s_wide_fbo[i], g_wide_w * s_out_scale, 512 * s_hr_scale)) {
                all_rebuilt = false;
                continue;
            }
            s_wst[i] = StaleRect{};
        }
    } else {
        if (s_stencil_stale.valid) {
            const VramRect& r = s_stencil_stale;
            const int S = s_hr_scale;
            vram_rebuilt = rebuild_target_stencil_tiled(s_hr_fbo, 1024 * S, 512 * S, r.x0 * S, r.y0 * S,
                                                        (r.x1 - r.x0 + 1) * S, (r.y1 - r.y0 + 1) * S);
            const int O = s_out_scale;
            for (int i = 0; vram_rebuilt && s_hiw && i < s_hiw_n; ++i) {
                const HiWindow& t = s_hiw_t[i];
                const int a = std::max(r.x0, t.x0), b = std::min(r.x1 + 1, t.x1);
                if (a >= b) continue;
                vram_rebuilt = rebuild_target_stencil_tiled(t.fbo, (t.x1 - t.x0) * O, 512 * O, (a - t.x0) * O,
                                                            r.y0 * O, (b - a) * O, (r.y1 - r.y0 + 1) * O);
            }
        }
        const int bands_only = (wide_fast_center_valid() && !s_view_enabled) ? 1 : 0;
        for (int i = 0; i < 4; ++i) {
            if (!s_wide_fbo[i]) continue;
            if (wide_stencil_full()) wst_add(i, 0, 0, g_wide_w, 512);
            if (!wst_rebuild(i, wide_stencil_full() ? 0 : bands_only)) all_rebuilt = false;
        }
    }
    if (vram_rebuilt) s_stencil_stale.valid = 0;
    s_stencil_valid = vram_rebuilt && all_rebuilt ? 1 : 0;
}
}  // namespace glrender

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
    if (!rebuild_target_stencil_tiled(w.fbo, W, H, 0, 0, W, H)) {
        // Left stale like any other: the next mask-tested draw tries again.
        rect_add(&s_stencil_stale, x0, 0, x1 - 1, 511);
        s_stencil_valid = 0;
    }
    const uint64_t s = static_cast<uint64_t>(std::max(1, S));
    log_line("tamarind: GL high-resolution window x=[%d,%d) at %dx: %dx%d (%llu MiB; %d tile%s)\n", x0, x1, S, W, H,
             static_cast<unsigned long long>(s * s * static_cast<uint64_t>(x1 - x0) / 256u), s_hiw_n,
             s_hiw_n == 1 ? "" : "s");
    return &s_hiw_t[s_hiw_n - 1];
}

namespace glrender {
HiWindow* hiw_ensure(int x0, int x1) {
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

void hiw_free_all() {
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
void hiw_clear_rect(int x, int y, int w, int h, float r, float g, float b) {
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
}  // namespace glrender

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

namespace glrender {
// The uploaded rectangles again in every window they overlap (two passes,
// as into VRAM: the mask bit goes to stencil bit 0).
void hiw_upload_rects(const UploadQueue& q) {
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
void hiw_copy_rect(int sx, int sy, int dx, int dy, int w, int h) {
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
bool hq_reserve(int count, int fpv) {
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
}  // namespace glrender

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

namespace glrender {
// Queues a batch just drawn into VRAM; answers 1 when its wide pass was
// queued with it (the caller then skips drawing it now).
int hiw_enqueue_batch(int kind, const float* v, int count, int blend, int maskset, const GLuint words[3],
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

int hiw_enqueue_geo(const float* v, int count, int blend, int maskset, int wide, int gate) {
    return hiw_enqueue_batch(2, v, count, blend, maskset, nullptr, wide, gate);
}
}  // namespace glrender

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

// Sampler units set at each textured draw rather than once at set-up (the
// units switch): a window or wide surface names them again before its first
// command, the windows the VRAM unit, the wide surfaces the palette's too.
static void hq_sampler_units(bool palette) {
    if (s_sampler_units_each_draw <= 0) return;
    p_glUseProgram(s_tex_prog);
    p_glUniform1i(s_uVram, 0);
    if (palette) p_glUniform1i(s_uPalette, 1);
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
            hq_sampler_units(true);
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
    if (!s_hiw) p_glBindFramebuffer(GL_FRAMEBUFFER, s_hr_fbo);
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
                hq_sampler_units(false);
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

namespace glrender {
void hiw_flush_queue() {
    if (s_hq_n == 0) return;
    if (s_hiw && s_hiw_n > 0) {
        hiw_flush_full();
    } else {
        ++s_hq_flushes;
        hiw_flush_tail();
    }
}

void hiw_queue_free() {
    std::free(s_hq);
    std::free(s_hq_v);
    s_hq = nullptr;
    s_hq_v = nullptr;
    s_hq_n = s_hq_cap = 0;
    s_hq_vn = s_hq_vcap = 0;
}
}  // namespace glrender

// The OpenGL renderer's VRAM images: capability switches, surfaces, blending and
// mask state, dirty bookkeeping, CPU uploads and pack-back, 24-bit display bands,
// the CPU copy's authority and the precision depth and seam rules.
#include "runtime/gpu/gl/gl_renderer_state.h"

#include "platform/regular_file.h"

#include <cmath>

namespace glrender {
// ---------------------------------------------------------------------------
// GL state helpers.

void glcap_init() {
    if (s_glcap_on < 0) {
        const char* v = psx_switch(PSX_SW_GL_CAP_CACHE);
        s_glcap_on = (v && v[0] == '0') ? 0 : 1;
    }
}

void cap_blend(bool on) {
    on ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    s_glcap_blend = on ? 1 : 0;
}

void cap_stencil(bool on) {
    on ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
    s_glcap_stencil = on ? 1 : 0;
}
}  // namespace glrender

namespace Tamarind::gl {
void present_cap_blend(bool on) { cap_blend(on); }
void present_cap_stencil(bool on) { cap_stencil(on); }
}  // namespace Tamarind::gl

namespace glrender {
void glcap_disable() {
    glcap_init();
    glDisable(GL_SCISSOR_TEST);
}

void drain_gl_errors() {
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

GLuint make_tex(GLint internal, int w, int h, GLenum format, GLenum type) {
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

int make_fbo(GLuint* fbo, GLuint colour, GLuint depth_stencil) {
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

int stage_tex_grow(GLuint tex, int* width, int* height, int want_w, int want_h, const char* what,
                          int* refused_logged) {
    const bool test_refusal = s_test_refuse_scratch && tex == s_scratch_tex;
    if (!test_refusal && *width >= want_w && *height >= want_h) return 1;
    const int nw = std::max(*width, want_w), nh = std::max(*height, want_h);
    bool ok = !test_refusal && nw > 0 && nh > 0 && !(s_gl_max_dim > 0 && std::max(nw, nh) > s_gl_max_dim);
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

void hr_begin(int clip_to_area) {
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

void hr_end() {
    cap_blend(false);
    p_glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    cap_stencil(false);
    glDisable(GL_SCISSOR_TEST);
    p_glBindVertexArray(0);
    p_glUseProgram(0);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void apply_psx_blend(int mode) {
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

void mask_stencil_ex(int set, int check) {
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
}  // namespace glrender

// ---------------------------------------------------------------------------
// Dirty rectangles and coherence records.

static uint32_t frame_stamp() { return static_cast<uint32_t>(s_frame_count); }

namespace glrender {
void coh_record(int kind, int x0, int y0, int x1, int y1) {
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
    ++s_vram_change_seq;
}

bool cpu_is_authority() { return s_cpu_auth_dual || s_hd_native_authority || s_depth24_skip_up; }

void mark_box_dirty(int x0, int y0, int x1, int y1) {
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

void mark_prim_dirty(const int xs[3], const int ys[3]) {
    mark_box_dirty(std::min({xs[0], xs[1], xs[2]}), std::min({ys[0], ys[1], ys[2]}), std::max({xs[0], xs[1], xs[2]}),
                   std::max({ys[0], ys[1], ys[2]}));
}

void flush_both(int site) {
    flush_flat_batch_impl(site);
    if (s_tb_n) flush_tex_batch_impl(site);
}

// A pending flush: the batches, then what the deferred queue holds.
void flush_pending(int site) {
    flush_both(site);
    hiw_flush_queue();
}

void batch_site_note(int table, int site) {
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

void up_add(int x0, int y0, int x1, int y1) {
    if (upload_queue_add(&s_up, x0, y0, x1, y1, s_raster_ok)) {
        flush_cpu_upload();
        upload_queue_add(&s_up, x0, y0, x1, y1, s_raster_ok);
    }
}

void up_add_transfer(int x, int y, int w, int h) {
    VramRect parts[4];
    const int n = split_wrapped(x, y, w, h, parts);
    for (int i = 0; i < n; ++i) up_add(parts[i].x0, parts[i].y0, parts[i].x1, parts[i].y1);
}

void blit_rect_vertices(float x0, float y0, float x1, float y1) {
    const float v[12] = {x0, y0, x1, y0, x0, y1, x1, y0, x0, y1, x1, y1};
    p_glBindVertexArray(s_blit_vao);
    p_glBindBuffer(GL_ARRAY_BUFFER, s_blit_vbo);
    p_glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
}

// An uploaded rectangle's two passes: texels without the mask bit, then
// with it, each writing its bit to stencil bit 0.
void blit_upload_passes(GLint loc_pass) {
    glStencilFunc(GL_ALWAYS, 0, 1);
    p_glUniform1i(loc_pass, 1);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glStencilFunc(GL_ALWAYS, 1, 1);
    p_glUniform1i(loc_pass, 2);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

// A copied rectangle's two passes under the drawing's mask state.
void blit_copy_passes(GLint loc_pass) {
    mask_stencil_ex(s_mask_set, s_mask_check);
    p_glUniform1i(loc_pass, 1);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    mask_stencil_ex(1, s_mask_check);
    p_glUniform1i(loc_pass, 2);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

// Upload counters while runtime performance diagnostics are on: calls,
// rectangles, pixels, and ticks converting, uploading and drawing.
uint64_t s_rt_up_diag[6];

int s_up_diag_on = -1;  // read once a session
}  // namespace glrender

static bool up_diag_on() {
    if (s_up_diag_on < 0) {
        const char* v = psx_switch(PSX_SW_RUNTIME_PERF_DIAG);
        s_up_diag_on = (v && v[0] && v[0] != '0') ? 1 : 0;
    }
    return s_up_diag_on != 0;
}

namespace glrender {
void flush_cpu_upload() {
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
            Tamarind::gl::vram_words_to_rgba8(s_vram + y * 1024 + r.x0, w, out);
            out += 4 * w;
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
int s_raw_pbo_wanted = -1;
}  // namespace glrender
static bool raw_pbo_ready() {
    if (s_raw_pbo_wanted < 0) {
        const char* v = psx_switch(PSX_SW_GL_PBO_UPLOAD);
        s_raw_pbo_wanted = v && *v && v[0] != '0' ? 1 : 0;
    }
    if (!s_raw_pbo_wanted) return false;
    if (!s_raw_pbo) p_glGenBuffers(1, &s_raw_pbo);
    return s_raw_pbo != 0;
}

namespace glrender {
void pack_flush() {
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

// Whether the columns [x, x + n - 1] meet [x0, x1]; the sampler wraps
// addresses at VRAM's right edge, so a run past column 1023 goes on at 0.
static bool columns_meet(int x, int n, int x0, int x1) {
    if (x0 < x + n && x <= x1) return true;
    return x + n > 1024 && x0 < x + n - 1024;
}

void flush_pack_if_sampling(int page_x, int page_y, int depth, int clut_x, int clut_y) {
    const VramRect& d = s_pack_dirty;
    const int w = depth == 0 ? 64 : (depth == 1 ? 128 : 256);
    bool hit = page_x != -1 && columns_meet(page_x, w, d.x0, d.x1) && d.y0 <= page_y + 255 && page_y <= d.y1;
    if (!hit && depth < 2) {
        const int c = depth == 0 ? 16 : 256;
        hit = columns_meet(clut_x, c, d.x0, d.x1) && d.y0 <= clut_y && clut_y <= d.y1;
    }
    if (!hit) return;
    flush_both(kSiteSampling);
    if (s_raster_ok && s_pack_dirty.valid) pack_flush();
}

bool on_render_thread() { return rt_on_render_thread() != 0; }

bool netplay_active() { return s_netplay_query && s_netplay_query(); }

void read_raw_words(int x, int y, int w, int h, uint16_t* out, int row_words) {
    // Bound for drawing as well: a read while the window is the draw
    // framebuffer has the driver size the window's buffers then, and a
    // resize before the next swap would be presented at the old size.
    p_glBindFramebuffer(GL_FRAMEBUFFER, s_raw_fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ROW_LENGTH, row_words);
    glPixelStorei(GL_PACK_ALIGNMENT, 2);
    glReadPixels(x, y, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, out);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    p_glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ensure_cpu() {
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
    read_raw_words(r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, s_vram + r.y0 * 1024 + r.x0, 1024);
    s_gpu_dirty = 0;
    s_cpu_dirty.valid = 0;
    coh_record(7, r.x0, r.y0, r.x1, r.y1);
}
Depth24Band s_d24_skip_fb = {0, 0, 0, 0, 0};
}  // namespace glrender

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
    // The display's own size, not cut to VRAM: a PAL interlaced picture is
    // 576 lines high, and a frame is judged against what is shown.
    const int64_t dx = x & 1023u, dy = y & 511u, cw = std::max<int64_t>(8, (3 * static_cast<int64_t>(width) + 1) >> 1),
                  dh = std::max<int64_t>(1, height);
    const int64_t px = tx & 1023, py = ty & 511;
    if (!(dx < px + w && px < dx + cw && dy < py + h && py < dy + dh)) return false;
    return (dh - 8 <= h && h <= dh + 16 && w >= (3 * cw) >> 2) || static_cast<int64_t>(w) * h >= (cw * dh) >> 1;
}

namespace glrender {
void depth24_mark_scanout_band() {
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

// Every part of the last presented picture is stale.
void invalidate_presentation() {
    for (uint64_t& row : s_present_dirty) row = ~0ull;
    ++s_vram_change_seq;
    gl_renderer_invalidate_present();
}
}  // namespace glrender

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
    ++s_vram_change_seq;
}

namespace glrender {
void depth24_upload_policy() {
    if (!s_raster_ok) return;
    const bool render_thread = on_render_thread();
    if (!render_thread && gpu_display_is_depth24()) {
        if (s_depth24_skip_up) return;
        ensure_cpu();
        // Writes made before the display turned reach the surfaces: nothing
        // brings them there later outside the band shown.
        flush_cpu_upload();
        s_d24_skip_fb.active = 0;
        s_depth24_skip_up = 1;
        return;
    }
    if (!s_depth24_skip_up) return;
    s_depth24_skip_up = 0;
    if (s_d24_skip_fb.active) {
        depth24_clear_band(s_d24_skip_fb);
        s_d24_skip_fb.active = 0;
    }
    if (s_up.n) flush_cpu_upload();
    gpu_depth24_upload_span_reset();
    gl_rth_acquire("invalidate_present");
    invalidate_presentation();
}

// The software mirror is handed the same inputs; it forgets them only when
// it draws, so a triangle drawn here alone must clear them there too, or
// the next triangle it draws would take these positions.
void clear_triangle_inputs() {
    s_pc_valid = s_pq_valid = s_projected_uv_valid = s_pz_valid = 0;
    sw_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
    sw_set_perspective_triangle(0, 0.0f, 0.0f, 0.0f);
}
}  // namespace glrender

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
    if (s_pgxp_depth_near < 0.0f) {
        // A NaN limit compares false with every depth: no triangle would
        // ever count as far, whatever was meant.
        // Below zero it tests what zero tests (depths are above zero), and a
        // value below zero here would read as "not read yet" at every triangle.
        const float limit = switch_float(PSX_SW_PGXP_DEPTH_NEAR, 1024.0f);
        s_pgxp_depth_near = std::isnan(limit) ? 1024.0f : std::max(limit, 0.0f);
    }
    if (s_pgxp_depth_tol < 0.0f) {
        // A NaN passes a clamp unchanged and would make every biased depth NaN.
        const float tol = switch_float(PSX_SW_PGXP_DEPTH_TOL, 0.02f);
        s_pgxp_depth_tol = std::isnan(tol) ? 0.02f : std::clamp(tol, 0.0f, 0.5f);
    }
    if (s_seam_fine_px < 0.0f) s_seam_fine_px = Tamarind::gl::seam_fine_px(psx_switch(PSX_SW_PGXP_SEAM_PX));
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
    // Opened without blocking and only as a regular file: a named pipe there
    // would hold the renderer in its open until some writer came.
    if (Tamarind::platform::is_openable_regular_file(on)) {
        if (!s_tri_log) s_tri_log = std::fopen(s_tri_log_path, "a");
        return s_tri_log;
    }
    if (s_tri_log) {
        std::fclose(s_tri_log);
        s_tri_log = nullptr;
    }
    return nullptr;
}

namespace glrender {
int pgxp_tri_depth_mode(int semi) {
    pgxp_read_switches();
    if (!s_pgxp_depth || semi >= 0 || !s_pc_valid || !s_pz_valid) return 0;
    return std::min({s_pz[0], s_pz[1], s_pz[2]}) >= s_pgxp_depth_near ? 1 : 0;
}

void request_depth_clear(int reason) {
    s_depth_need_clear = 1;
    s_depth_need_reason = reason;
}

void depth_before_tri() {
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
        draw_depth_clear_batch();
        ++s_depth_clears;
        ++s_depth_clear_reason[std::clamp(s_depth_need_reason, 0, 4)];
        if (std::FILE* f = pgxp_tri_log()) std::fputs("C\n", f);
    }
    ++s_depth_tris;
    s_depth_used = 1;
}

void depth_apply_ex(int mode, GLint zbias) {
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
void depth_restore_ex(int mode, int textured, int count, GLint zbias) {
    if (mode == 1) {
        p_glUniform1f(zbias, 0.0f);
        bool stencil = false, blend = false;
        Tamarind::gl::pgpu_core_caps(&blend, &stencil);  // the cache first: no GL round trip per batch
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

float float_of_bits(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

uint32_t bits_of_float(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// The alpha code of a depth-carrying geometry vertex.
float geo_depth_code(float base, float sz) {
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
float tex_depth_code(float sz) {
    const float cp = s_pgxp_cpersp ? 1.0f : 0.0f;
    if (sz > 65535.0f) return float_of_bits((bits_of_float(sz + 2.0f) & ~7u) | (s_pgxp_cpersp ? 2u : 0u));
    if (sz + 65536.0f * cp > 0.0f) return -(sz + 65536.0f * cp);
    return 1.0f;
}
}  // namespace glrender

static float pgxp_seam_width() {
    pgxp_read_switches();
    const float S = static_cast<float>(s_out_scale);
    if (s_pgxp_seam == 1) return S > 1.0f ? s_seam_fine_px / S : 0.0f;
    if (s_pgxp_seam == 2) return S > 1.0f ? 0.5f : 0.0f;
    return 0.0f;
}

namespace glrender {
// Grows a depth-tested triangle over its seams: positions, then the
// attributes at `attr` (n floats per vertex, vertices `stride` apart), then
// the depths. Answers whether it grew.
bool seam_grow(float* vertices, int stride, int colour_at, int uv_at) {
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

void log_triangle(char what, int depth_mode, int blend, const float* vertices, int stride) {
    std::FILE* f = pgxp_tri_log();
    if (!f) return;
    std::fprintf(f, "%c %d %d %d", what, depth_mode, blend, s_pz_valid);
    for (int i = 0; i < 3; ++i) {
        std::fprintf(f, " %.3f %.3f %.1f", vertices[i * stride], vertices[i * stride + 1],
                     s_pz_valid ? s_pz[i] : 0.0f);
    }
    std::fprintf(f, " area %d %d %d %d\n", s_area_x1, s_area_y1, s_area_x2, s_area_y2);
}

void recompute_pgxp_wanted() {
    s_pgxp_render_wanted = (s_pgxp_depth || s_pgxp_cpersp || s_pgxp_seam >= 1 || s_bcls_on) ? 1 : 0;
}
}  // namespace glrender

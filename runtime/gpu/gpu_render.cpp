// The renderer forwarding layer: one table lookup per call, plus keeping
// texture replacement told of every VRAM change in drawing order.
#include "runtime/gpu/gpu_render.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "runtime/gpu/gpu_neighbours.h"

namespace {

const GpuRenderBackend* g_b = &SW_BACKEND;
int g_effective = 0;
int g_hd_perspective = 0;
int g_hd_semi = 0;
uint32_t g_hd_texture_window = 0;
// Every call that may change what VRAM or the backend's surfaces show counts
// here; while a CPU upload is open its words land in VRAM one by one, so
// every look counts as a change.
uint64_t s_vram_changes = 0;
int s_upload_open = 0;

enum NoteKind { kNoteInvalidate = 0, kNoteUpload = 1, kNoteBeginUpload = 2, kNoteBeginCopy = 3,
                kNoteEndCopy = 4 };

// A texture-replacement note goes to the backend when it records them in
// drawing order, else straight to texture replacement.
void hd_note(int kind, int a, int b, int c, int d, int e, int f, const uint16_t* pixels) {
    if (g_b->hd_texture_note) {
        g_b->hd_texture_note(kind, a, b, c, d, e, f);
        return;
    }
    switch (kind) {
        case kNoteUpload: gpu_hd_textures_track_upload(a, b, c, d, pixels); break;
        case kNoteBeginUpload: gpu_hd_textures_begin_upload(a, b, c, d); break;
        case kNoteBeginCopy: gpu_hd_textures_begin_copy(e, f, a, b, c, d); break;
        case kNoteEndCopy: gpu_hd_textures_end_copy(); break;
        default: gpu_hd_textures_invalidate(a, b, c, d); break;
    }
}

// Invalidates the drawn bounding box clipped to the drawing area.
void invalidate_drawn(int x1, int y1, int x2, int y2) {
    if (!gpu_hd_textures_active()) return;
    int ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0;
    g_b->get_draw_area(&ax1, &ay1, &ax2, &ay2);
    x1 = std::max(x1, ax1);
    y1 = std::max(y1, ay1);
    x2 = std::min(x2, ax2);
    y2 = std::min(y2, ay2);
    if (x1 > x2 || y1 > y2) return;
    hd_note(kNoteInvalidate, x1, y1, x2 - x1 + 1, y2 - y1 + 1, 0, 0, nullptr);
}

void invalidate_triangle(int x0, int y0, int x1, int y1, int x2, int y2) {
    invalidate_drawn(std::min({x0, x1, x2}), std::min({y0, y1, y2}), std::max({x0, x1, x2}),
                     std::max({y0, y1, y2}));
}

void invalidate_rect(int x, int y, int w, int h) {
    if (w > 0 && h > 0) invalidate_drawn(x, y, x + w - 1, y + h - 1);
}

bool observing() { return g_effective != 1 && gpu_hd_textures_dump_enabled(); }

void observe(int texpage, int clut_x, int clut_y, const int32_t box[4]) {
    gpu_hd_textures_observe_draw(static_cast<uint16_t>(texpage), static_cast<uint16_t>(clut_x),
                                 static_cast<uint16_t>(clut_y), box, g_hd_texture_window,
                                 g_hd_semi);
}

void observe_rect(int ua, int va, int ub, int vb, int clut_x, int clut_y, int texpage) {
    if (!observing()) return;
    int32_t box[4];
    gr_rect_texel_box(ua, va, ub, vb, box);
    observe(texpage, clut_x, clut_y, box);
}

void observe_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2,
                      int y2, int u2, int v2, int clut_x, int clut_y, int texpage) {
    if (!observing()) return;
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2}, us[3] = {u0, u1, u2},
              vs[3] = {v0, v1, v2};
    int32_t box[4];
    gr_triangle_texel_box(xs, ys, us, vs, g_hd_perspective, box);
    observe(texpage, clut_x, clut_y, box);
}

// A texel range that crosses a 256-texel block samples the whole page.
void finish_axis(int lo, int hi, int32_t* out_lo, int32_t* out_hi) {
    if ((lo >> 8) == (hi >> 8)) {
        *out_lo = lo & 0xFF;
        *out_hi = hi & 0xFF;
    } else {
        *out_lo = 0;
        *out_hi = 255;
    }
}

// The last texel along an increasing direction is not sampled.
void trim_axis(int64_t direction, int* lo, int* hi) {
    if (direction > 0 && *lo < *hi) {
        --*hi;
    } else if (direction < 0 && *lo < *hi) {
        ++*lo;
    }
}

int64_t axis_direction(int64_t gx, int64_t gy) {
    if (gy == 0) return gx;
    if (gx == 0) return gy;
    return 0;
}

}  // namespace

extern "C" {

void gr_triangle_texel_directions(const int x[3], const int y[3], const int u[3], const int v[3], int64_t* du,
                                  int64_t* dv) {
    *du = *dv = 0;
    const int64_t x0 = x[0], x1 = x[1], x2 = x[2], y0 = y[0], y1 = y[1], y2 = y[2];
    const int64_t area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area == 0) return;
    auto gx = [&](const int* a) { return a[0] * (y1 - y2) + a[1] * (y2 - y0) + a[2] * (y0 - y1); };
    auto gy = [&](const int* a) { return a[0] * (x2 - x1) + a[1] * (x0 - x2) + a[2] * (x1 - x0); };
    *du = axis_direction(gx(u), gy(u));
    *dv = axis_direction(gx(v), gy(v));
    if (area < 0) {
        *du = -*du;
        *dv = -*dv;
    }
}

void gr_triangle_texel_box(const int x[3], const int y[3], const int u[3], const int v[3],
                           int perspective, int32_t box[4]) {
    int umin = std::min({u[0], u[1], u[2]}), umax = std::max({u[0], u[1], u[2]});
    int vmin = std::min({v[0], v[1], v[2]}), vmax = std::max({v[0], v[1], v[2]});
    if (!perspective) {
        int64_t su = 0, sv = 0;
        gr_triangle_texel_directions(x, y, u, v, &su, &sv);
        trim_axis(su, &umin, &umax);
        trim_axis(sv, &vmin, &vmax);
    }
    finish_axis(umin, umax, &box[0], &box[2]);
    finish_axis(vmin, vmax, &box[1], &box[3]);
}

void gr_rect_texel_box(int ua, int va, int ub, int vb, int32_t box[4]) {
    int ulo = std::min(ua, ub), uhi = std::max(ua, ub);
    int vlo = std::min(va, vb), vhi = std::max(va, vb);
    trim_axis(ub - ua, &ulo, &uhi);
    trim_axis(vb - va, &vlo, &vhi);
    finish_axis(ulo, uhi, &box[0], &box[2]);
    finish_axis(vlo, vhi, &box[1], &box[3]);
}

void gr_set_backend(int id) {
    ++s_vram_changes;
    const GpuRenderBackend* table = nullptr;
    if (id == 1) {
        table = gl_backend_get();
        if (table) {
            g_b = table;
            g_effective = 1;
            std::printf("tamarind: renderer = opengl (%s)\n", table->name);
            std::fflush(stdout);
            return;
        }
        std::printf("tamarind: renderer = opengl requested but unavailable — falling back to software\n");
        std::fflush(stdout);
    } else if (id == 2) {
        table = vk_backend_get();
        if (table) {
            g_b = table;
            g_effective = 2;
            std::printf("tamarind: renderer = vulkan (%s)\n", table->name);
            std::fflush(stdout);
            return;
        }
        std::printf("tamarind: renderer = vulkan requested but unavailable — falling back to software\n");
        std::fflush(stdout);
    }
    g_effective = 0;
    g_b = &SW_BACKEND;
}

int gr_backend(void) { return g_effective; }

void gr_refresh_backend(void) {
    ++s_vram_changes;
    if (g_effective != 1) return;
    if (const GpuRenderBackend* table = gl_backend_get()) g_b = table;
}

const GpuRenderBackend* gr_current_backend(void) { return g_b; }

void gr_init(uint16_t* vram) {
    ++s_vram_changes;
    gpu_hd_textures_set_vram(vram);
    g_b->init(vram);
    g_hd_perspective = 0;
    g_hd_semi = 0;
    g_hd_texture_window = 0;
}

void gr_set_scale(int scale) {
    ++s_vram_changes;
    g_b->set_scale(scale);
}
int gr_scale(void) { return g_b->scale(); }
int gr_set_texture_filter(int mode) { return g_b->set_texture_filter(mode); }
int gr_texture_filter(void) { return g_b->texture_filter(); }

void gr_set_semi_transparency(int enabled, int mode) {
    g_b->set_semi_transparency(enabled, mode);
    g_hd_semi = enabled;
}

void gr_set_mask_bits(int set_bit, int check_bit) { g_b->set_mask_bits(set_bit, check_bit); }

void gr_set_texture_window(uint32_t word) {
    g_b->set_texture_window(word);
    g_hd_texture_window = word;
}

void gr_set_color_modulation(int r, int g, int b, int raw) {
    g_b->set_color_modulation(r, g, b, raw);
}

void gr_set_precise_triangle(int valid, int x0, int y0, int x1, int y1, int x2, int y2) {
    if (g_b->set_precise_triangle) g_b->set_precise_triangle(valid, x0, y0, x1, y1, x2, y2);
}

void gr_set_perspective_triangle(int valid, float q0, float q1, float q2) {
    g_hd_perspective = valid && q0 > 0.0f && q1 > 0.0f && q2 > 0.0f;
    if (g_b->set_perspective_triangle) g_b->set_perspective_triangle(valid, q0, q1, q2);
}

void gr_set_depth_triangle(int valid, float z0, float z1, float z2) {
    if (g_b->set_depth_triangle) g_b->set_depth_triangle(valid, z0, z1, z2);
}

void gr_set_dither(int enabled) {
    if (g_b->set_dither) g_b->set_dither(enabled);
}

void gr_fill_rect(int x, int y, int w, int h, uint16_t colour) {
    ++s_vram_changes;
    g_b->fill_rect(x, y, w, h, colour);
    if (gpu_hd_textures_active()) hd_note(kNoteInvalidate, x, y, w, h, 0, 0, nullptr);
}

void gr_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h) {
    ++s_vram_changes;
    if (!gpu_hd_textures_active()) {
        g_b->copy_rect(src_x, src_y, dst_x, dst_y, w, h);
        return;
    }
    hd_note(kNoteBeginCopy, dst_x, dst_y, w, h, src_x, src_y, nullptr);
    g_b->copy_rect(src_x, src_y, dst_x, dst_y, w, h);
    hd_note(kNoteEndCopy, 0, 0, 0, 0, 0, 0, nullptr);
}

void gr_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t colour) {
    ++s_vram_changes;
    g_b->draw_flat_triangle(x0, y0, x1, y1, x2, y2, colour);
    invalidate_triangle(x0, y0, x1, y1, x2, y2);
    g_hd_perspective = 0;
}

void gr_draw_gouraud_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                              int y2, uint16_t c2) {
    ++s_vram_changes;
    g_b->draw_gouraud_triangle(x0, y0, c0, x1, y1, c1, x2, y2, c2);
    invalidate_triangle(x0, y0, x1, y1, x2, y2);
    g_hd_perspective = 0;
}

void gr_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                               int x2, int y2, int u2, int v2, int clut_x, int clut_y,
                               int texpage) {
    ++s_vram_changes;
    observe_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, texpage);
    g_b->draw_textured_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y,
                                texpage);
    invalidate_triangle(x0, y0, x1, y1, x2, y2);
    g_hd_perspective = 0;
}

void gr_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1,
                                      int u1, int v1, uint32_t c1, int x2, int y2, int u2, int v2,
                                      uint32_t c2, int clut_x, int clut_y, int texpage, int raw) {
    ++s_vram_changes;
    observe_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, texpage);
    g_b->draw_shaded_textured_triangle(x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2,
                                       clut_x, clut_y, texpage, raw);
    invalidate_triangle(x0, y0, x1, y1, x2, y2);
    g_hd_perspective = 0;
}

void gr_draw_flat_rect(int x, int y, int w, int h, uint16_t colour) {
    ++s_vram_changes;
    g_b->draw_flat_rect(x, y, w, h, colour);
    invalidate_rect(x, y, w, h);
}

void gr_draw_textured_rect(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y,
                           int texpage) {
    ++s_vram_changes;
    observe_rect(u, v, u + w, v + h, clut_x, clut_y, texpage);
    g_b->draw_textured_rect(x, y, w, h, u, v, clut_x, clut_y, texpage);
    invalidate_rect(x, y, w, h);
}

void gr_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                  int clut_x, int clut_y, int texpage) {
    ++s_vram_changes;
    observe_rect(u0, v0, u1, v1, clut_x, clut_y, texpage);
    g_b->draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage);
    invalidate_rect(x, y, w, h);
}

void gr_draw_line(int x0, int y0, int x1, int y1, uint16_t colour) {
    ++s_vram_changes;
    g_b->draw_line(x0, y0, x1, y1, colour);
    invalidate_drawn(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

void gr_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1) {
    ++s_vram_changes;
    g_b->draw_shaded_line(x0, y0, c0, x1, y1, c1);
    invalidate_drawn(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

int gr_render_display(uint32_t* out, int pitch, int x, int y, int w, int h) {
    return g_b->render_display(out, pitch, x, y, w, h);
}

int gr_render_display_hires(uint32_t* out, int pitch, int x, int y, int w, int h) {
    return g_b->render_display_hires(out, pitch, x, y, w, h);
}

int gr_render_display_hires_rgba(uint32_t* out, int pitch, int x, int y, int w, int h) {
    return g_b->render_display_hires_rgba ? g_b->render_display_hires_rgba(out, pitch, x, y, w, h) : 0;
}

void gr_vram_write(int x, int y, uint16_t value) {
    ++s_vram_changes;
    g_b->vram_write(x, y, value);
    if (gpu_hd_textures_active()) hd_note(kNoteInvalidate, x, y, 1, 1, 0, 0, nullptr);
}

uint16_t gr_vram_read(int x, int y) { return g_b->vram_read(x, y); }

void gr_vram_transfer_in(int x, int y, int w, int h, const uint16_t* pixels) {
    ++s_vram_changes;
    g_b->vram_transfer_in(x, y, w, h, pixels);
    if (gpu_hd_textures_active()) hd_note(kNoteUpload, x, y, w, h, 0, 0, pixels);
}

void gr_vram_transfer_out(int x, int y, int w, int h, uint16_t* dst) {
    g_b->vram_transfer_out(x, y, w, h, dst);
}

void gr_vram_upload_begin(int x, int y, int w, int h) {
    ++s_vram_changes;
    s_upload_open = 1;
    if (g_b->vram_upload_open) g_b->vram_upload_open(1);
    if (gpu_hd_textures_active()) hd_note(kNoteBeginUpload, x, y, w, h, 0, 0, nullptr);
}

void gr_vram_upload_commit(int x, int y, int w, int h, const uint16_t* pixels) {
    ++s_vram_changes;
    s_upload_open = 0;
    gr_vram_transfer_in(x, y, w, h, pixels);
    if (g_b->vram_upload_open) g_b->vram_upload_open(0);
}

int gr_vram_upload_set_open(int open) {
    ++s_vram_changes;
    s_upload_open = open != 0;
    if (!g_b->vram_upload_open) return 0;
    g_b->vram_upload_open(open != 0);
    return 1;
}

void gr_set_draw_area(int x1, int y1, int x2, int y2) { g_b->set_draw_area(x1, y1, x2, y2); }
void gr_get_draw_area(int* x1, int* y1, int* x2, int* y2) { g_b->get_draw_area(x1, y1, x2, y2); }
void gr_set_draw_offset(int x, int y) { g_b->set_draw_offset(x, y); }

void gr_wide_configure(int width, int margin) {
    ++s_vram_changes;
    if (g_b->wide_configure) g_b->wide_configure(width, margin);
}

int gr_wide_set_view(int enabled, int shift, int pad_left, int pad_right) {
    ++s_vram_changes;
    return g_b->wide_set_view ? g_b->wide_set_view(enabled, shift, pad_left, pad_right) : 0;
}

void gr_wide_set_target(int base) {
    ++s_vram_changes;
    if (g_b->wide_set_target) g_b->wide_set_target(base);
}

void gr_wide_disable_target(void) {
    ++s_vram_changes;
    if (g_b->wide_disable_target) g_b->wide_disable_target();
}

void gr_wide_clear(int base, int y, int h, uint16_t colour) {
    ++s_vram_changes;
    if (g_b->wide_clear) g_b->wide_clear(base, y, h, colour);
}

void gr_wide_clear_margins(int base, int y, int h, uint16_t colour, int sides) {
    ++s_vram_changes;
    if (g_b->wide_clear_margins) g_b->wide_clear_margins(base, y, h, colour, sides);
}

void gr_wide_feedback_rect(int src_base, int src_x, int src_y, int dst_x, int dst_y, int w, int h,
                           int r, int g, int b, int raw, int semi_mode) {
    ++s_vram_changes;
    if (g_b->wide_feedback_rect) {
        g_b->wide_feedback_rect(src_base, src_x, src_y, dst_x, dst_y, w, h, r, g, b, raw,
                                semi_mode);
    }
}

int gr_render_wide_display(uint32_t* out, int pitch, int base, int y, int h) {
    return g_b->render_wide_display ? g_b->render_wide_display(out, pitch, base, y, h) : 0;
}

int gr_wide_dump_full(uint32_t* out, int capacity, int* width, int* height, int base) {
    return g_b->wide_dump_full ? g_b->wide_dump_full(out, capacity, width, height, base) : 0;
}

void gr_vram_change_count_reset(void) {
    s_vram_changes = 0;
    s_upload_open = 0;
}

uint64_t gr_vram_change_count(void) { return s_upload_open ? ++s_vram_changes : s_vram_changes; }

int gr_wide_supported(void) { return g_b->render_wide_display ? 1 : 0; }

void gr_display_mode_changed(void) {
    ++s_vram_changes;
    if (g_b->display_mode_changed) g_b->display_mode_changed();
}

const GpuRenderBackend* vk_backend_get(void) { return nullptr; }
int vk_renderer_init_context(void) { return 0; }
int vk_renderer_present_vram(void) { return 0; }
int vk_renderer_present_wide(void) { return 0; }
void vk_renderer_shutdown(void) {}
void vk_renderer_present_cpu(void) {}
void vk_renderer_present_blank(void) {}
void vk_renderer_sync_cpu(void) {}
void vk_renderer_restage_vram_after_savestate(void) {}
void vk_renderer_set_present_mode(int) {}
void vk_renderer_set_display_aspect(int, int) {}

int vk_perf_json(char* buf, int size) {
    if (!buf || size <= 2) return 0;
    buf[0] = '[';
    buf[1] = ']';
    buf[2] = '\0';
    return 2;
}

}  // extern "C"

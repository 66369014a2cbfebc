// Software rasteriser: wide surfaces for native widescreen. Each display
// buffer of the game may own one surface, wider than the buffer by a margin
// on each side, into which every primitive is drawn a second time (the wide
// pass) so that what the game draws beside its 4:3 picture is kept.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/sw_internal.h"
#include "runtime/gpu/sw_renderer.h"

namespace Tamarind::sw {

namespace {

constexpr int kSurfaces = 4;

int32_t g_wide_w = 0;    // surface width in native pixels; <= 0: off
int32_t g_wide_off = 0;  // native column of the 4:3 picture inside a surface
uint16_t* g_wide_surf[kSurfaces] = {};
int32_t g_wide_base[kSurfaces] = {-1, -1, -1, -1};
uint16_t* g_wide_cur = nullptr;
int32_t g_wide_cur_base = 0;
int32_t g_view_enabled = 0, g_view_shift = 0, g_view_pad_left = 0, g_view_pad_right = 0;

uint16_t* find_surface(int base) {
    for (int i = 0; i < kSurfaces; ++i) {
        if (g_wide_surf[i] && g_wide_base[i] == base) return g_wide_surf[i];
    }
    return nullptr;
}

uint16_t* surface_for(int base) {
    if (g_wide_w <= 0) return nullptr;
    if (uint16_t* found = find_surface(base)) return found;
    for (int i = 0; i < kSurfaces; ++i) {
        if (g_wide_surf[i]) continue;
        const size_t pixels = static_cast<size_t>(g_scale) * g_wide_w * kVramH * g_scale;
        g_wide_surf[i] = static_cast<uint16_t*>(std::calloc(pixels, sizeof(uint16_t)));
        if (!g_wide_surf[i]) return nullptr;
        g_wide_base[i] = base;
        return g_wide_surf[i];
    }
    return nullptr;
}

int surface_pitch() { return g_scale * g_wide_w; }
int surface_rows() { return kVramH * g_scale; }

// Fills columns [c0, c1) of the surface rows that native rows y .. y + h - 1
// cover.
void fill_rows(uint16_t* surf, int y, int h, int c0, int c1, uint16_t colour) {
    const int s = g_scale;
    const int r0 = std::max(s * y, 0), r1 = std::min(s * (y + h), surface_rows());
    for (int r = r0; r < r1; ++r) std::fill(surf + static_cast<intptr_t>(r) * surface_pitch() + c0,
                                            surf + static_cast<intptr_t>(r) * surface_pitch() + c1, colour);
}

uint32_t to_argb(uint16_t p) {
    const uint32_t r = p & 31, g = (p >> 5) & 31, b = (p >> 10) & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
}

}  // namespace

void wide_release_all() {
    for (int i = 0; i < kSurfaces; ++i) {
        std::free(g_wide_surf[i]);
        g_wide_surf[i] = nullptr;
        g_wide_base[i] = -1;
    }
    g_wide_cur = nullptr;
}

int wide_pass_target(SwRasterTarget* out) {
    if (!g_wide_cur || g_wide_w <= 0) return 0;
    const int s = g_scale;
    const int x1 = s * g_view_pad_left, x2 = s * (g_wide_w - g_view_pad_right) - 1;
    const int y1 = s * g_clip_y1, y2 = s * (g_clip_y2 + 1) - 1;
    *out = SwRasterTarget{g_wide_cur,
                          s * g_wide_w,
                          surface_rows(),
                          s,
                          std::max(x1, 0),
                          std::max(y1, 0),
                          std::min(x2, s * g_wide_w - 1),
                          std::min(y2, surface_rows() - 1),
                          g_view_shift + g_wide_off - g_wide_cur_base,
                          1};
    return out->clip_x1 <= out->clip_x2 ? 1 : 0;
}

int wide_target_base() { return g_wide_cur ? g_wide_cur_base : 0; }

int wide_picture_width() { return g_wide_cur ? g_wide_w - 2 * g_wide_off : 0; }

bool wide_stretch_active() {
    return g_ws_bd_stretch_on && g_wide_w > 0 && wide_picture_width() > 0 && psx_ws_prim_in_backdrop() != 0;
}

int wide_stretch_x(int x) {
    const float picture = static_cast<float>(g_wide_w - 2 * g_wide_off);
    const float p = g_ws_bd_stretch_pct > 0 ? static_cast<float>(g_ws_bd_stretch_pct) / 100.0f
                                            : static_cast<float>(g_wide_w) / picture;
    const float centre = static_cast<float>(g_wide_cur_base) + picture * 0.5f;
    const float q = (static_cast<float>(x) - centre) * p + centre;
    return q >= 0.0f ? static_cast<int>(q + 0.5f) : static_cast<int>(q - 0.5f);
}

}  // namespace Tamarind::sw

using namespace Tamarind::sw;

extern "C" {

void sw_wide_reset(void) {
    wide_release_all();
    g_wide_w = g_wide_off = 0;
    g_wide_cur_base = 0;
    g_view_enabled = g_view_shift = g_view_pad_left = g_view_pad_right = 0;
}

void sw_wide_configure(int width, int margin) {
    if (width <= 0) {
        wide_release_all();
        g_wide_w = 0;
        g_wide_off = 0;
        return;
    }
    if (width != g_wide_w) wide_release_all();
    g_wide_w = width;
    g_wide_off = margin;
}

int sw_wide_set_view(int enabled, int shift, int pad_left, int pad_right) {
    g_view_enabled = enabled != 0;
    g_view_shift = enabled ? shift : 0;
    g_view_pad_left = enabled ? pad_left : 0;
    g_view_pad_right = enabled ? pad_right : 0;
    return 0;
}

void sw_wide_set_target(int base) {
    g_wide_cur = g_wide_w > 0 ? surface_for(base) : nullptr;
    g_wide_cur_base = base;
}

void sw_wide_disable_target(void) { g_wide_cur = nullptr; }

void sw_wide_clear(int base, int y, int h, uint16_t colour) {
    uint16_t* surf = surface_for(base);
    if (!surf) return;
    fill_rows(surf, y, h, 0, surface_pitch(), colour);
}

void sw_wide_clear_margins(int base, int y, int h, uint16_t colour, int sides) {
    uint16_t* surf = surface_for(base);
    if (!surf) return;
    const int e = g_scale * g_wide_off, f = surface_pitch();
    if (e <= 0 || 2 * e >= f) return;
    if (sides & 1) fill_rows(surf, y, h, 0, e, colour);
    if (sides & 2) fill_rows(surf, y, h, f - e, f, colour);
}

void sw_wide_feedback_rect(int src_base, int src_x, int src_y, int dst_x, int dst_y, int w, int h, int r, int g,
                           int b, int raw, int semi_mode) {
    if (g_wide_w <= 0 || w <= 0 || h <= 0) return;
    const uint16_t* src = find_surface(src_base);
    if (!src || !g_wide_cur || g_wide_cur == src) return;
    const int saved_on = g_semi_trans_enabled, saved_mode = g_semi_trans_mode;
    sw_set_semi_transparency(semi_mode >= 0, semi_mode >= 0 ? semi_mode : 0);
    const int s = g_scale, pitch = surface_pitch(), rows = surface_rows();
    const int cs = s * (src_x + g_wide_off + g_view_shift - src_base), rs = s * src_y;
    const int cd = s * (dst_x + g_wide_off + g_view_shift - g_wide_cur_base), rd = s * dst_y;
    const int row_lo = s * g_clip_y1, row_hi = s * (g_clip_y2 + 1) - 1;
    const int col_lo = s * g_view_pad_left, col_hi = s * (g_wide_w - g_view_pad_right) - 1;
    for (int i = 0; i < s * h; ++i) {
        const int sy = rs + i, dy = rd + i;
        if (sy < 0 || sy >= rows || dy < 0 || dy >= rows || dy < row_lo || dy > row_hi) continue;
        for (int l = 0; l < s * w; ++l) {
            const int sx = cs + l, dx = cd + l;
            if (sx < 0 || sx >= pitch) continue;
            const uint16_t m = src[static_cast<intptr_t>(sy) * pitch + sx];
            if (m == 0) continue;  // transparent texel
            if (dx < 0 || dx >= pitch || dx < col_lo || dx > col_hi) continue;
            uint16_t& d = g_wide_cur[static_cast<intptr_t>(dy) * pitch + dx];
            if (g_mask_check_bit && (d & 0x8000)) continue;
            uint16_t c;
            if (raw) {
                c = m & 0x7FFF;
            } else {
                c = static_cast<uint16_t>(modulate_channel((r & 0xFF) >> 3, m & 31) |
                                          (modulate_channel((g & 0xFF) >> 3, (m >> 5) & 31) << 5) |
                                          (modulate_channel((b & 0xFF) >> 3, (m >> 10) & 31) << 10));
            }
            if (g_semi_trans_enabled) c = blend(d, c, g_semi_trans_mode);
            d = static_cast<uint16_t>(c | 0x8000);
        }
    }
    g_semi_trans_enabled = saved_on;
    g_semi_trans_mode = saved_mode;
}

int sw_render_wide_display(uint32_t* out, int pitch, int base, int y, int h) {
    const uint16_t* surf = find_surface(base);
    if (!surf || g_wide_w <= 0 || !out) return 0;
    const int s = g_scale, rows = surface_rows();
    // A row never passes the caller's pitch, whatever width it expected.
    const int surface_w = surface_pitch(), width = std::min(surface_w, pitch / 4);
    if (width <= 0) return 0;
    int written = 0;
    for (int i = 0; i < s * h; ++i) {
        const int sr = std::min(std::max(s * y + i, 0), rows - 1);
        uint32_t* line = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + static_cast<intptr_t>(i) * pitch);
        const uint16_t* from = surf + static_cast<intptr_t>(sr) * surface_w;
        for (int x = 0; x < width; ++x) line[x] = to_argb(from[x]);
        written += width;
    }
    return written;
}

int sw_wide_dump_full(uint32_t* out, int capacity, int* width, int* height, int base) {
    const uint16_t* surf = find_surface(base);
    if (!surf || g_wide_w <= 0) return 0;
    const int w = surface_pitch(), h = surface_rows();
    if (!out || capacity < w * h) return 0;
    for (int i = 0; i < w * h; ++i) out[i] = to_argb(surf[i]);
    if (width) *width = w;
    if (height) *height = h;
    return w * h;
}

int sw_wide_width(void) { return g_wide_w; }

}  // extern "C"

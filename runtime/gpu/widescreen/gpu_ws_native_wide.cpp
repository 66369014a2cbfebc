// Native-wide geometry and the renderer's wide draw target.
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"

#include <algorithm>
#include <cmath>

#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/pgxp/pgxp.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/widescreen_sites.h"

namespace {

constexpr uint32_t kNoSource = 0xFFFFFFFFu;

int32_t s_margin_override = -1;
int s_hud_corners = 0, s_backdrop = 0, s_hud_tag_rects = 0;
uint32_t s_left_hud_lo = 0, s_left_hud_hi = 0;

bool adjusting() { return ws_native_wide_active() && ws_nw_configured_offset() > 0; }

int sign_of(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int32_t display_height() {
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    return d.height ? static_cast<int32_t>(d.height) : 240;
}

int32_t nearest(double v) { return static_cast<int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// (n +- d/2) / d, halves away from zero, for a positive d.
int64_t div_round(int64_t n, int64_t d) { return (n + (n < 0 ? -d / 2 : d / 2)) / d; }

// The local split-screen layout is laid out (which it is only for a shown
// picture of some height) and its columns reach over the drawing area; x is
// the layout's left edge, width its widened width, both given whenever it is
// laid out.
bool layout_covers_draw_area(int32_t* x, int32_t* width = nullptr) {
    int32_t lx = 0, lw = 0;
    if (!ws_local_viewport_layout(&lx, nullptr, &lw, nullptr) || lw <= 0) return false;
    if (width) *width = lw;
    *x = lx;
    return lx <= static_cast<int32_t>(draw_area_right) && lx + lw > static_cast<int32_t>(draw_area_left) &&
           draw_area_top <= draw_area_bottom;
}

// While the split screen's local layout is laid out, the picture is the
// local player's half of the display, shown widened: its width, the width
// it is presented at and the columns added on each side.
struct SplitView {
    int32_t half, width, reveal;
};
bool split_view(SplitView* v) { return ws_local_viewport_layout(nullptr, &v->half, &v->width, &v->reveal) != 0; }

}  // namespace

extern "C" {

int ws_disp_w(void) {
    SplitView split{};
    if (split_view(&split)) return split.half;
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    return info.width ? static_cast<int>(info.width) : 320;
}

int gpu_ws_display_width(void) { return ws_disp_w(); }

int ws_nw_configured_offset(void) {
    if (ws_mode != 2 || !ws_wide_aspect()) return 0;
    SplitView split{};
    if (split_view(&split)) return split.reveal;
    const int64_t num = ws_draw_cfg.cfg_num, den = ws_draw_cfg.cfg_den, w = ws_disp_w();
    return static_cast<int>(((num * 3 - den * 4) * w + den * 4) / (den * 8));
}

int ws_native_wide_active(void) { return ws_mode == 2 && !gpu_ws_present_native_43(); }

int ws_nw_extra(void) { return ws_native_wide_active() ? 2 * ws_nw_configured_offset() : 0; }

int ws_nw_present_width(void) {
    // The local player's view is presented at its widened width whatever
    // the frame's 4:3 decision.
    SplitView split{};
    if (split_view(&split)) return split.width;
    return ws_disp_w() + ws_nw_extra();
}

int ws_nw_present_base(void) {
    int32_t x = 0;
    if (ws_local_viewport_layout(&x, nullptr, nullptr, nullptr)) return x;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    return static_cast<int>(d.display_x);
}

int ws_draw_area_is_display_buffer(void) {
    const uint32_t n = std::min<uint32_t>(ws_fb_n, 4);
    for (uint32_t i = 0; i < n; ++i) {
        if (ws_fb_base[i] == draw_area_left) return 1;
    }
    return 0;
}

void ws_nw_sync_target(void) {
    if (!ws_native_wide_active()) {
        gr_wide_set_view(0, 0, 0, 0);
        gr_wide_disable_target();
        return;
    }
    const int reveal = ws_nw_configured_offset();
    SplitView split{};
    gr_wide_configure(split_view(&split) ? split.width : ws_disp_w() + 2 * reveal, reveal);
    // The local player's widened view, else (with a local viewport chosen,
    // the other half belongs to nobody here) nothing, else the picture shown
    // or the display buffer drawn.
    int32_t x = 0;
    if (layout_covers_draw_area(&x)) gr_wide_set_target(x);
    else if (gpu_ws_local_viewport_cfg()) gr_wide_disable_target();
    else if (ws_display_viewport_draw_target(&x)) gr_wide_set_target(x);
    else if (ws_draw_area_is_display_buffer()) gr_wide_set_target(static_cast<int>(draw_area_left));
    else gr_wide_disable_target();
}

}  // extern "C"

namespace {

int32_t display_width() {
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    return d.width ? static_cast<int32_t>(d.width) : 320;
}

// Whether the drawing area is a target the frame is widened onto, and the
// picture width the widened range then reaches. The layout form also counts
// the columns of the local split-screen layout, which reach past the local
// player's half; the target form counts only what is drawn into that half
// or the displayed picture.
bool wide_target(WsDrawRange form, int32_t* width) {
    if (form == WS_RANGE_TARGET) {
        *width = ws_disp_w();
        return ws_local_viewport_draw_target(nullptr) || ws_display_viewport_draw_target(nullptr) ||
               ws_draw_area_is_display_buffer();
    }
    int32_t lx = 0, lw = 0;
    const bool covered = layout_covers_draw_area(&lx, &lw);
    *width = form == WS_RANGE_LAYOUT_SHOWN ? ws_disp_w() : lw > 0 ? lw : display_width();
    return covered || ws_display_viewport_draw_target(nullptr) || ws_draw_area_is_display_buffer();
}

// The shift is asked for only when the range is widened: finding the
// packet's view reads guest memory.
template <class Shift>
void widened_range(WsDrawRange form, Shift shift_of, int32_t* left, int32_t* right) {
    int32_t l = static_cast<int32_t>(draw_area_left), r = static_cast<int32_t>(draw_area_right);
    const int offset = ws_native_wide_active() ? ws_nw_configured_offset() : 0;
    int32_t width = 0;
    if (offset > 0 && wide_target(form, &width)) {
        const int32_t base = l;
        const int32_t shift = shift_of();
        l = std::min(l, base - offset - std::max(shift, 0));
        r = std::max(r, base + width + offset - 1 - std::min(shift, 0));
    }
    if (left) *left = l;
    if (right) *right = r;
}

int32_t packet_shift() {
    WsView view{};
    ws_view_packet(&view);
    return view.shift;
}

}  // namespace

extern "C" {

void ws_widened_draw_range(WsDrawRange form, int32_t shift, int32_t* left, int32_t* right) {
    widened_range(form, [shift] { return shift; }, left, right);
}

void ws_packet_draw_range(WsDrawRange form, int32_t* left, int32_t* right) {
    widened_range(form, packet_shift, left, right);
}

}  // extern "C"

namespace {

// The divider between the halves of a split screen is drawn opaque into the
// 4:3 picture only: widened, it would cover the other half's revealed side.
template <class Draw>
int draw_divider(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, int semi_transparent, Draw draw) {
    if (ws_mode == 0 || !ws_local_viewport_divider(x0, y0, x1, y1, colour, semi_transparent)) return 0;
    gr_wide_disable_target();
    gr_set_semi_transparency(0, static_cast<int>(semi_transparency));
    draw();
    ws_nw_sync_target();
    return 1;
}

}  // namespace

extern "C" {

int ws_draw_split_divider(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, int semi_transparent) {
    return draw_divider(x0, y0, x1, y1, colour, semi_transparent, [&] {
        gr_draw_flat_rect(x0 + draw_offset_x, y0 + draw_offset_y, x1 - x0, y1 - y0, colour);
    });
}

int ws_draw_split_divider_line(int32_t x, int32_t y0, int32_t y1, uint16_t colour, int semi_transparent) {
    return draw_divider(x, std::min(y0, y1), x + 1, std::max(y0, y1) + 1, colour, semi_transparent, [&] {
        gr_draw_line(x + draw_offset_x, y0 + draw_offset_y, x + draw_offset_x, y1 + draw_offset_y, colour);
    });
}

int32_t ws_side_fill_offset(void) {
    int32_t width = 0;
    if (!ws_native_wide_active() || !wide_target(WS_RANGE_LAYOUT, &width)) return 0;
    return ws_nw_configured_offset();
}

int ws_screen_mask_strips(const int32_t x[4], const int32_t y[4], int32_t offset, WsStrip out[2]) {
    if (x[0] != x[2] || y[0] != y[1]) return 0;
    const int32_t W = ws_disp_w(), H = display_height();
    int n = 0;
    const bool left_room = x[0] > -offset, right_room = x[1] < W + offset;
    if (x[1] == x[3] && y[2] == y[3]) {
        const bool bar = x[0] <= 0 && x[1] >= W && y[0] < y[2] && ((y[0] <= 0 && y[2] < H) || (y[0] >= 1 && y[2] >= H));
        if (bar) {
            if (left_room) out[n++] = WsStrip{-offset, x[0], y[0], y[2]};
            if (right_room) out[n++] = WsStrip{x[1], W + offset, y[0], y[2]};
            return n;
        }
    }
    if (y[0] != 0 || y[2] != H || y[3] != H) return 0;
    // A full-height curtain: the side it stands on is continued.
    const bool right_side = x[1] == x[3] && x[1] >= W && right_room;
    if (x[0] <= 0) {
        if (x[0] < x[1] && x[0] < x[3]) {
            if (left_room) out[n++] = WsStrip{-offset, x[0], 0, H};
        } else if (right_side) {
            out[n++] = WsStrip{x[1], W + offset, 0, H};
        }
    } else if (x[0] < x[1] && x[2] < x[1] && right_side) {
        out[n++] = WsStrip{x[1], W + offset, 0, H};
    }
    return n;
}

int ws_reveal_edge_strips(const int32_t x[4], const int32_t y[4], int sides, int32_t offset, WsStrip out[2]) {
    const int32_t W = ws_disp_w(), H = display_height();
    if (offset <= 0 || W <= 0 || !ws_axis_aligned_quad(x, y)) return 0;
    const int32_t xl = std::min({x[0], x[1], x[2], x[3]}), xr = std::max({x[0], x[1], x[2], x[3]});
    const int32_t yt = std::min({y[0], y[1], y[2], y[3]}), yb = std::max({y[0], y[1], y[2], y[3]});
    const bool left = (sides & 1) != 0, right = (sides & 2) != 0;
    int n = 0;
    if (!(xl <= 0 && xr >= W)) {
        if (left && xl <= 0 && xl > -offset) out[n++] = WsStrip{-offset, xl, yt, yb};
        else if (right && xr >= W && xr < W + offset) out[n++] = WsStrip{xr, W + offset, yt, yb};
        return n;
    }
    if (yt <= 0 && yb >= H) return 0;
    if (left && xl > -offset) out[n++] = WsStrip{-offset, xl, yt, yb};
    if (right && xr < W + offset) out[n++] = WsStrip{xr, W + offset, yt, yb};
    return n;
}

int32_t draw_area_host_x_bounds(int32_t* left, int32_t* right) {
    int32_t l = 0, r = 0;
    ws_packet_draw_range(WS_RANGE_LAYOUT, &l, &r);
    if (left) *left = l;
    if (right) *right = r;
    return r;
}

int draw_area_out_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return 1;
    int32_t l = 0, r = 0;
    draw_area_host_x_bounds(&l, &r);
    const bool inside = l < x + w && r >= x && static_cast<int32_t>(draw_area_top) < y + h &&
                        static_cast<int32_t>(draw_area_bottom) >= y;
    return !inside;
}

int draw_area_out_bbox(int32_t x0, int32_t x1, int32_t x2, int32_t y0, int32_t y1, int32_t y2) {
    int32_t l = 0, r = 0;
    draw_area_host_x_bounds(&l, &r);
    return std::max({x0, x1, x2}) < l || std::min({x0, x1, x2}) > r ||
           std::max({y0, y1, y2}) < static_cast<int32_t>(draw_area_top) ||
           std::min({y0, y1, y2}) > static_cast<int32_t>(draw_area_bottom);
}

int32_t ws_draw_margin(void) { return s_margin_override >= 0 ? s_margin_override : psx_ws_x_margin(); }
void gpu_ws_draw_set_margin(int32_t margin) { s_margin_override = margin < 0 ? -1 : margin; }

void gpu_ws_set_nw_hud_corners(int on) { s_hud_corners = on != 0; }

void gpu_ws_set_nw_left_hud_packet_range(uint32_t lo, uint32_t hi) {
    s_left_hud_lo = lo & 0x1FFFFFFFu;
    s_left_hud_hi = hi & 0x1FFFFFFFu;
}

void gpu_ws_set_nw_backdrop(int on) { s_backdrop = on != 0; }

int gpu_ws_set_nw_hud_tag_rects(int on) {
    s_hud_tag_rects = on != 0;
    return s_hud_tag_rects;
}

int ws_nw_left_hud_packet(void) {
    const uint32_t src = gp0_cmd_source_addr & 0x1FFFFFFFu;
    return s_left_hud_lo < s_left_hud_hi && gp0_cmd_source_addr != kNoSource && src >= s_left_hud_lo &&
           src < s_left_hud_hi;
}

int32_t ws_nw_hud_shift(int32_t x, int32_t w) {
    if (!adjusting()) return 0;
    const int32_t R = ws_nw_configured_offset();
    // World items of a streamed 2D background stay with the scenery.
    if (g_bg2d_host_size != 0 && ws_world_role()) return 0;
    if (const int side = ws_hud_role()) {
        // The view already moved the picture by its shift; the HUD lands on
        // the screen edge, not past it.
        WsView view{};
        ws_view_current(&view);
        return R * side - view.shift;
    }
    int side = 0;
    if (ws_explicit_hud_anchor_ex(&side, nullptr)) return R * sign_of(side);
    if (!ws_nw_left_hud_packet() && !s_hud_corners) return 0;
    if (ws_draw_cfg.anchor_addr != 0 && psx_ws_prim_is_tagged() && !s_hud_tag_rects) return 0;
    const int64_t W = ws_disp_w(), B = gpu_ws_netplay_local_viewport_base_x();
    const int64_t e = 6 * static_cast<int64_t>(x) + 3 * static_cast<int64_t>(w) - 6 * B;
    if (e < 2 * W) return -R;
    if (e > 4 * W) return R;
    return 0;
}

void ws_nw_hud_shift_vertices(int32_t* xs, int n) {
    if (!adjusting() || n <= 0) return;
    int side = 0;
    int32_t shift = 0;
    if (ws_explicit_hud_anchor_ex(&side, nullptr)) {
        shift = ws_nw_configured_offset() * sign_of(side);
    } else if (ws_draw_cfg.anchor_addr == 0) {
        const int32_t lo = *std::min_element(xs, xs + n), hi = *std::max_element(xs, xs + n);
        shift = ws_nw_hud_shift(lo, hi - lo);
    }
    for (int i = 0; i < n; ++i) xs[i] += shift;
}

int ws_nw_reveal_edges(uint32_t words) {
    if (!adjusting() || gp0_cmd_source_addr == kNoSource) return 0;
    int side = 0;
    if (static_cast<int32_t>(words) != gp0_words_needed || !ws_reveal_edge_tag(&side)) return 0;
    if (ws_explicit_hud_anchor_ex(nullptr, nullptr)) return 0;
    return side < 0 ? 1 : (side > 0 ? 2 : 3);
}

int ws_nw_radial_mask_transform(int32_t x[4], int32_t y[4]) {
    if (!adjusting() || ws_draw_margin() <= 0) return 0;
    float f = 0;
    if (!ws_radial_mask_tag(&f)) return 0;
    const int32_t W = ws_disp_w(), H = display_height();
    if (H < 0 || W <= 0 || !std::isfinite(f) || f < 1.0f || f > 64.0f) return 1;
    for (int i = 0; i < 4; ++i) {
        x[i] = nearest((x[i] - W / 2.0) * f + W / 2.0);
        y[i] = nearest((y[i] - H / 2.0) * f + H / 2.0);
    }
    return 1;
}

void ws_nw_backdrop_stretch_quad(int32_t x[4], int32_t y[4]) {
    if (!adjusting() || !s_backdrop || ws_explicit_hud_anchor_ex(nullptr, nullptr)) return;
    const int32_t W = ws_disp_w(), R = ws_nw_configured_offset(), B = gpu_ws_netplay_local_viewport_base_x();
    const int32_t x0 = std::min({x[0], x[1], x[2], x[3]}), x1 = std::max({x[0], x[1], x[2], x[3]});
    const int32_t y0 = std::min({y[0], y[1], y[2], y[3]}), y1 = std::max({y[0], y[1], y[2], y[3]});
    if (x0 > B + 24 || x1 < B + W - 24 || y1 - y0 <= 63) return;
    for (int i = 0; i < 4; ++i) {
        const bool near_x = x[i] - x0 <= 24 || x1 - x[i] <= 24, near_y = y[i] - y0 <= 24 || y1 - y[i] <= 24;
        if (!near_x || !near_y) return;
    }
    const int64_t c = static_cast<int64_t>(B) + W / 2;
    for (int i = 0; i < 4; ++i) x[i] = static_cast<int32_t>(c + div_round((x[i] - c) * (W + 2 * R), W));
}

void ws_expand_fullscreen_rect(int32_t* x, int32_t y, int32_t* w, int32_t h) {
    if (!ws_native_wide_active()) return;
    const int32_t W = ws_disp_w(), R = ws_nw_configured_offset(), V = gpu_ws_netplay_local_viewport_base_x();
    if (*x <= V && *x + *w >= V + W && y <= 0 && y + h >= display_height()) {
        *x -= R;
        *w += 2 * R;
    }
}

int ws_repeat_textured_rect_reveal(int32_t x, int32_t y, int32_t w, int32_t h, int32_t u, int32_t v,
                                   uint32_t palette, uint32_t page) {
    int32_t reach = 0;
    const int32_t R = ws_native_wide_active() && wide_target(WS_RANGE_LAYOUT, &reach) ? ws_nw_configured_offset() : 0;
    if (R <= 0 || gp0_cmd_source_addr == kNoSource) return 0;
    const int32_t D = ws_disp_w();
    const int32_t E = static_cast<int32_t>(draw_area_left), F = E + D;
    if (static_cast<int32_t>(draw_area_right) - E + 1 != D) return 0;
    if ((gp0_cmd_source_addr & 3) != 0 || (gp0_cmd_source_addr & 0x1FFFFFFFu) >= g_psx_ram_size) return 0;
    uint32_t k = 0;
    if (!ws_repeat_rect_tag(&k)) return 0;
    if (k < 1 || k > 4096 || w < 1 || w > 256 || x < -8192 || x > 8192 || u + w > 256 || D < 1 || D > 1024 ||
        E >= 1024 || R > 2048)
        return 0;
    const int32_t period = static_cast<int32_t>(k);
    // The copies reaching [E - R, E) and those reaching [F, F + R): at most
    // 128 of them. The copies over the displayed area between are not drawn
    // and do not count.
    const auto floor_div = [](int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
    const auto ceil_div = [&](int64_t n, int64_t d) { return -floor_div(-n, d); };
    const int64_t left_lo = ceil_div(int64_t{E} - R - w + 1 - x, period), left_hi = floor_div(int64_t{E} - 1 - x, period);
    const int64_t right_lo = std::max(ceil_div(int64_t{F} - w + 1 - x, period), left_hi + 1);
    const int64_t right_hi = floor_div(int64_t{F} + R - 1 - x, period);
    const int64_t copies = std::max<int64_t>(0, left_hi - left_lo + 1) + std::max<int64_t>(0, right_hi - right_lo + 1);
    if (copies > 128) return 0;
    const int clut_x = static_cast<int>((palette << 4) & 0x3F0), clut_y = static_cast<int>((palette >> 6) & 0x1FF);
    int32_t host_l = 0, host_r = 0;
    draw_area_host_x_bounds(&host_l, &host_r);
    int drawn = 0;
    const int64_t ranges[2][2] = {{left_lo, left_hi}, {right_lo, right_hi}};
    for (const auto& range : ranges) {
        for (int64_t i = range[0]; i <= range[1]; ++i) {
            const int32_t cx = x + static_cast<int32_t>(i) * period;
            const int32_t bands[2][2] = {{E - R, E}, {F, F + R}};
            for (const auto& band : bands) {
                const int32_t a = std::max(cx, band[0]), b = std::min(cx + w, band[1]);
                if (a >= b) continue;
                if (!(host_l < b && host_r >= a && static_cast<int32_t>(draw_area_top) < y + h &&
                      static_cast<int32_t>(draw_area_bottom) >= y))
                    continue;
                gr_draw_textured_rect(a, y, b - a, h, u + (a - cx), v, clut_x, clut_y, static_cast<int>(page));
                ++drawn;
            }
        }
    }
    return drawn;
}

int ws_projective_prepare(int any_needed, WsProjectiveDraw* out) {
    const uint32_t op = gp0_cmd_buf[0] >> 24;
    if (!out) return 0;
    out->missing = -1;
    if (op < 0x20 || op > 0x3F || !(op & 0x04) || gp0_cmd_source_addr == kNoSource) return 0;
    const bool shaded = (op & 0x10) != 0;
    const int n = op & 0x08 ? 4 : 3, stride = shaded ? 3 : 2;
    double v[4][8];
    bool needed = false;
    for (int i = 0; i < n; ++i) {
        const int at = 1 + i * stride;
        const uint32_t word = gp0_cmd_buf[at];
        float p[4];
        if (!pgxp_load_projection(gp0_cmd_source_addr + 4u * static_cast<uint32_t>(at), word, p)) {
            out->missing = i;
            return 0;
        }
        const int32_t x = static_cast<int32_t>(word << 21) >> 21, y = static_cast<int32_t>((word >> 16) << 21) >> 21;
        needed = needed || p[2] < p[3] || x == -1024 || x == 1023 || y == -1024 || y == 1023;
        const uint32_t tex = gp0_cmd_buf[at + 1], colour = gp0_cmd_buf[shaded ? at - 1 : 0];
        const double w = p[2];
        const double rec[8] = {draw_offset_x * w + p[0],
                               draw_offset_y * w + p[1],
                               w,
                               static_cast<double>(tex & 0xFF),
                               static_cast<double>((tex >> 8) & 0xFF),
                               (colour & 0xFF) / 255.0,
                               ((colour >> 8) & 0xFF) / 255.0,
                               ((colour >> 16) & 0xFF) / 255.0};
        std::copy(rec, rec + 8, v[i]);
    }
    if (any_needed && !needed) return 0;
    const uint32_t page = gp0_cmd_buf[shaded ? 5 : 4] >> 16, palette = gp0_cmd_buf[2] >> 16;
    // A quad is the triangles 0, 1, 2 and 2, 1, 3.
    static constexpr int kOrder[2][3] = {{0, 1, 2}, {2, 1, 3}};
    out->triangles = n == 4 ? 2 : 1;
    for (int t = 0; t < out->triangles; ++t)
        for (int k = 0; k < 3; ++k) std::copy(v[kOrder[t][k]], v[kOrder[t][k]] + 8, out->v[t][k]);
    out->page = static_cast<int>(page & 0x1FF);
    out->clut_x = static_cast<int>((palette << 4) & 0x3F0);
    out->clut_y = static_cast<int>((palette >> 6) & 0x1FF);
    out->raw = static_cast<int>(op & 1);
    out->semi = op & 2 ? static_cast<int>((page >> 5) & 3) : -1;
    return 1;
}

int native_wide_projective_draw(void) {
    const uint32_t op = gp0_cmd_buf[0] >> 24;
    if (op < 0x20 || op > 0x3F || !(op & 0x04)) return 0;
    const bool gl = gr_backend() == 1 && gl_renderer_projective_supported();
    // A projective render pass draws every textured polygon from its
    // projections and counts what it did; outside one, native-wide
    // projection correction draws only the polygons that need it.
    const bool counted = gl && gpu_render_projective_enabled();
    if (counted) {
        gte_counter_add("vr.projective.packet", 1);
    } else if (!gl || !s_native_wide_projection_correction || !pgxp_projection_tracking() ||
               !ws_native_wide_active() || ws_nw_configured_offset() <= 0) {
        return 0;
    }
    if (gp0_cmd_source_addr == kNoSource) return 0;
    WsProjectiveDraw d{};
    if (!ws_projective_prepare(counted ? 0 : 1, &d)) {
        static const char* const kMiss[3] = {"vr.projective.miss0", "vr.projective.miss1", "vr.projective.miss2"};
        if (counted && d.missing >= 0) gte_counter_add(kMiss[d.missing < 2 ? d.missing : 2], 1);
        return 0;
    }
    const uint32_t page = static_cast<uint32_t>(d.page);
    texpage_x = page & 0xF;
    texpage_y = (page >> 4) & 1;
    semi_transparency = (page >> 5) & 3;
    texpage_colors = (page >> 7) & 3;
    for (int t = 0; t < d.triangles; ++t)
        gl_renderer_draw_projected_triangle(d.v[t], d.page, d.clut_x, d.clut_y, d.raw, d.semi,
                                            counted || s_texture_correction_enabled);
    if (counted) gte_counter_add("vr.projective.draw", 1);
    return 1;
}

static bool source_in_ram() {
    return gp0_cmd_source_addr != kNoSource && (gp0_cmd_source_addr & 3) == 0 &&
           (gp0_cmd_source_addr & 0x1FFFFFFFu) < g_psx_ram_size;
}

void ws_textured_rect_margin_clear(int32_t y, int32_t h) {
    if (!ws_native_wide_active() || h == 0 || !source_in_ram() || !ws_reveal_clear_tagged()) return;
    // The surface the rows are drawn onto: the local player's half, else
    // (no local viewport chosen) the picture shown or the display buffer.
    int32_t x = static_cast<int32_t>(draw_area_left);
    const bool target = ws_local_viewport_draw_target(&x) ||
                        (!gpu_ws_local_viewport_cfg() &&
                         (ws_display_viewport_draw_target(&x) || ws_draw_area_is_display_buffer()));
    if (!target) return;
    const int32_t first = std::max(static_cast<int32_t>(draw_area_top), y);
    const int32_t end = std::min(static_cast<int32_t>(draw_area_bottom) + 1, y + h);
    if (end > first) gr_wide_clear_margins(static_cast<int>(x), first, end - first, 0, 3);
}

int ws_textured_rect_feedback(int32_t x, int32_t y, int32_t w, int32_t h, int32_t u, int32_t v, uint32_t colour_word) {
    const int32_t offset = ws_nw_configured_offset();
    int32_t reach = 0;
    if (!ws_native_wide_active() || offset <= 0 || !wide_target(WS_RANGE_LAYOUT, &reach) || !source_in_ram()) return 0;
    const int32_t W = ws_disp_w(), L = static_cast<int32_t>(draw_area_left), R = L + W;
    if (R != static_cast<int32_t>(draw_area_right) + 1) return 0;
    uint32_t value = 0;
    if (!ws_feedback_rect_tag(&value) || value == 0 || texpage_colors != 2) return 0;
    const int32_t sx = u + 64 * static_cast<int32_t>(texpage_x);
    int32_t base = -1;
    const uint32_t n = std::min<uint32_t>(ws_fb_n, 4);
    for (uint32_t i = 0; i < n && base < 0; ++i) {
        const int32_t b = static_cast<int32_t>(ws_fb_base[i]);
        if (sx >= b && sx < b + W) base = b;
    }
    if (base < 0) return 0;
    int32_t strips[2];
    int count = 0;
    if (x > L && x < R && R <= x + w) strips[count++] = R;
    if (x <= L && x + w > L) {
        strips[count++] = L - offset;
        if (x + w >= R) strips[count++] = R;
    }
    const int mode = (colour_word >> 25) & 1 ? static_cast<int>(semi_transparency) : -1;
    for (int i = 0; i < count; ++i) {
        const int32_t s = strips[i];
        gr_wide_feedback_rect(base, s + sx - x, v + 256 * static_cast<int32_t>(texpage_y), s, y, offset, h,
                              static_cast<int>(colour_word & 0xFF), static_cast<int>((colour_word >> 8) & 0xFF),
                              static_cast<int>((colour_word >> 16) & 0xFF), static_cast<int>((colour_word >> 24) & 1),
                              mode);
    }
    return count;
}

}  // extern "C"

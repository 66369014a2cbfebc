// GP0 line, polyline and rectangle commands 0x40..0x7F.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "psx_memory.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"

using Tamarind::gp0::colour15;
using Tamarind::gp0::parse_vertex;

namespace {

constexpr uint32_t kPolylineEnd = 0x50005000u;
// The host arena marker of a packet that names its texture bank.
constexpr uint32_t kHostBankMarker = 0x51324248u;

bool is_terminator(uint32_t w) { return (w & 0xF000F000u) == kPolylineEnd; }

// The drawing area, its horizontal range widened into the revealed sides
// (in the command's form) when the frame is presented wide.
struct Area {
    int32_t left, right, top, bottom;
};
Area area(WsDrawRange form) {
    Area a{0, 0, static_cast<int32_t>(draw_area_top), static_cast<int32_t>(draw_area_bottom)};
    ws_packet_draw_range(form, &a.left, &a.right);
    return a;
}

bool segment_fits(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return std::abs(x1 - x0) <= 1023 && std::abs(y1 - y0) <= 511;
}

void vertex_with_offset(uint32_t word, int32_t* x, int32_t* y) {
    parse_vertex(word, x, y);
    *x += draw_offset_x;
    *y += draw_offset_y;
}

void set_semi(uint32_t w) {
    gr_set_semi_transparency(Tamarind::gp0::semi_bit(w), static_cast<int>(semi_transparency));
}

void modulation_from(uint32_t w) {
    gr_set_color_modulation(static_cast<int>(w & 0xFF), static_cast<int>((w >> 8) & 0xFF),
                            static_cast<int>((w >> 16) & 0xFF), Tamarind::gp0::raw_bit(w));
}

// Widescreen placement of a sprite in guest coordinates (before the
// drawing offset): x-scale HUD anchoring, then the native-wide HUD shift.
// True when its drawn size changed.
bool widescreen_place(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    const int32_t old_w = *w, old_h = *h;
    const int32_t scaled = ws_sprt_fixed_transform(x, y, *w, h);
    if (scaled > 0) *w = scaled;
    *x += ws_nw_hud_shift(*x, *w);
    return *w != old_w || *h != old_h;
}

// Rectangle outside the drawing area; an empty one always is.
bool rect_outside(WsDrawRange form, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return true;
    const Area a = area(form);
    return x + w <= a.left || x > a.right || y + h <= a.top || y > a.bottom;
}

// x-scale mode: a strip tagged with a repeat period is drawn as copies at
// that period, each narrowed about the tag's anchor, until the copies cover
// the whole presented screen. False when the packet is no such strip or it
// would take more than 128 copies (the ordinary path draws it then).
bool draw_tiled_strip(int32_t x, int32_t y, int32_t w, int32_t h, int32_t tu, int32_t tv) {
    const WsScreenTag* tag = ws_screen_tag();
    if (!tag || tag->strip_w <= 0 || ws_draw_cfg.xnum <= 0 || ws_draw_cfg.xden <= 0) return false;
    const int64_t num = ws_draw_cfg.xnum, den = ws_draw_cfg.xden, a = tag->anchor, period = tag->strip_w;
    if (tag->tile_w > 0) {
        w = tag->tile_w;
        x -= tu;
        tu = 0;
    }
    const int64_t base = gpu_ws_netplay_local_viewport_base_x(), end = base + ws_disp_w();
    // The unscaled span whose narrowed image is base..end.
    const int64_t from = a + (base - a) * den / num - 1, to = a + (end - a) * den / num + 1;
    auto floor_div = [](int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
    const int64_t first = floor_div(from - (x + w), period), last = floor_div(to - x, period);
    if (last - first + 1 > 128) return false;
    const int64_t half = den / 2;
    const int32_t scaled_w = std::max<int32_t>(1, static_cast<int32_t>((w * num + half) / den));
    const uint32_t* b = gp0_cmd_buf;
    modulation_from(b[0]);
    set_semi(b[0]);
    for (int64_t i = first; i <= last; ++i) {
        const int64_t cx = x + i * period;
        const int32_t sx = static_cast<int32_t>(a + ws_scale_x(static_cast<int32_t>(cx - a)));
        if (sx + scaled_w <= base || sx >= end) continue;
        const int32_t hx = sx + draw_offset_x, hy = y + draw_offset_y;
        if (rect_outside(WS_RANGE_LAYOUT, hx, hy, scaled_w, h)) continue;
        gr_draw_textured_rect_scaled(hx, hy, scaled_w, h, tu, tv, tu + w, tv + h, Tamarind::gp0::palette_x(b[2]),
                                     Tamarind::gp0::palette_y(b[2]), Tamarind::gp0::state_texpage());
    }
    return true;
}

// A 16 x 16 sprite of the widescreen background host arena: placed as it
// stands (no sprite transform, no HUD shift), from the texture bank its
// packet names, mirrored when its marker's top bit says so. False when the
// packet is none of the arena's.
bool draw_host_background_sprite(int32_t x, int32_t y) {
    const uint32_t marker = ws_bg2d_host_packet_marker();
    if (marker == 0) return false;
    const uint32_t* b = gp0_cmd_buf;
    x += draw_offset_x;
    y += draw_offset_y;
    int32_t left = 0, right = 0;
    draw_area_host_x_bounds(&left, &right);
    if (left >= x + 16 || right < x || static_cast<int32_t>(draw_area_top) >= y + 16 ||
        static_cast<int32_t>(draw_area_bottom) < y) {
        return true;
    }
    uint16_t bank = 0;
    if ((marker & 0x7FFFFFFFu) == kHostBankMarker) {
        bank = static_cast<uint16_t>(psx_read_word_raw((gp0_cmd_source_addr & 0x1FFFFFFFu) + 12) >> 16);
        if (bank != 0 && !(gr_backend() == 1 && gl_renderer_select_texture_bank_live_clut(bank))) return true;
    }
    modulation_from(b[0]);
    set_semi(b[0]);
    const int u = static_cast<int>(b[2] & 0xFF), v = static_cast<int>((b[2] >> 8) & 0xFF);
    const int px = Tamarind::gp0::palette_x(b[2]), py = Tamarind::gp0::palette_y(b[2]);
    if (marker & 0x80000000u) {
        gr_draw_textured_rect_scaled(x, y, 16, 16, u + 15, v, u - 1, v + 16, px, py, Tamarind::gp0::state_texpage());
    } else {
        gr_draw_textured_rect(x, y, 16, 16, u, v, px, py, Tamarind::gp0::state_texpage());
    }
    if (bank != 0) gl_renderer_select_texture_bank(0);
    return true;
}

}  // namespace

namespace Tamarind::gp0 {

void exec_line(bool shaded) {
    const uint32_t* b = gp0_cmd_buf;
    int32_t x0, y0, x1, y1;
    parse_vertex(b[1], &x0, &y0);
    parse_vertex(shaded ? b[3] : b[2], &x1, &y1);
    if (!segment_fits(x0, y0, x1, y1)) return;
    if (!shaded && x0 == x1 && ws_draw_split_divider_line(x0, y0, y1, colour15(b[0]), semi_bit(b[0]))) return;
    int32_t xs[2] = {x0, x1};
    ws_nw_hud_shift_vertices(xs, 2);
    x0 = xs[0] + draw_offset_x;
    x1 = xs[1] + draw_offset_x;
    y0 += draw_offset_y;
    y1 += draw_offset_y;
    const Area a = area(WS_RANGE_LAYOUT);
    if (std::max(x0, x1) < a.left || std::min(x0, x1) > a.right || std::max(y0, y1) < a.top ||
        std::min(y0, y1) > a.bottom) {
        return;
    }
    set_semi(b[0]);
    if (shaded) {
        gr_draw_shaded_line(x0, y0, colour15(b[0]), x1, y1, colour15(b[2]));
    } else {
        gr_draw_line(x0, y0, x1, y1, colour15(b[0]));
    }
}

void polyline_start(uint32_t word) {
    polyline_has_prev = 0;
    polyline_semi_trans = semi_bit(word);
    polyline_color = polyline_prev_c = colour15(word);
    set_semi(word);
    ++gp0_draw_count;
    ++gp0_opcode_count[word >> 24];
    gp0_state = (word & (1u << 28)) ? 4 : 3;
}

void polyline_word(uint32_t word) {
    if (gp0_state == 3) {
        if (polyline_has_prev >= 2 && is_terminator(word)) {
            gp0_state = 0;
            return;
        }
        int32_t x, y;
        vertex_with_offset(word, &x, &y);
        if (polyline_has_prev != 0 && segment_fits(polyline_prev_x, polyline_prev_y, x, y)) {
            gr_draw_line(polyline_prev_x, polyline_prev_y, x, y, polyline_color);
        }
        polyline_prev_x = x;
        polyline_prev_y = y;
        if (polyline_has_prev < 2) ++polyline_has_prev;
        return;
    }
    // Shaded: phase 0 first vertex, 1/3 colour expected, 2 vertex expected.
    switch (polyline_has_prev) {
        case 0:
            vertex_with_offset(word, &polyline_prev_x, &polyline_prev_y);
            polyline_prev_c = polyline_color;
            polyline_has_prev = 1;
            break;
        case 2: {
            int32_t x, y;
            vertex_with_offset(word, &x, &y);
            if (segment_fits(polyline_prev_x, polyline_prev_y, x, y)) {
                gr_draw_shaded_line(polyline_prev_x, polyline_prev_y, polyline_prev_c, x, y,
                                    polyline_color);
            }
            polyline_prev_x = x;
            polyline_prev_y = y;
            polyline_prev_c = polyline_color;
            polyline_has_prev = 3;
            break;
        }
        default:
            if (polyline_has_prev == 3 && is_terminator(word)) {
                gp0_state = 0;
                return;
            }
            polyline_color = colour15(word);
            polyline_has_prev = 2;
            break;
    }
}

void exec_flat_rect_variable() {
    const uint32_t* b = gp0_cmd_buf;
    int32_t x, y;
    parse_vertex(b[1], &x, &y);
    int32_t w = static_cast<int32_t>(b[2] & 0xFFFF);
    if (w & 0xFC00) w = 1023;
    int32_t h = static_cast<int32_t>(b[2] >> 16);
    if (h > 511) h = 511;
    if (ws_draw_split_divider(x, y, x + w, y + h, colour15(b[0]), semi_bit(b[0]))) return;
    // A rectangle over the whole 4:3 picture reaches into the revealed
    // sides; a HUD one is anchored like a sprite, but without the sprite
    // rule, and an empty one stays empty.
    ws_expand_fullscreen_rect(&x, y, &w, h);
    if (w >= 1) ws_rect_anchor_transform(&x, &y, &w, &h);
    x += ws_nw_hud_shift(x, w);
    x += draw_offset_x;
    y += draw_offset_y;
    if (rect_outside(WS_RANGE_LAYOUT, x, y, w, h)) return;
    set_semi(b[0]);
    gr_draw_flat_rect(x, y, w, h, colour15(b[0]));
}

void exec_fixed_rect(uint8_t opcode) {
    const uint32_t* b = gp0_cmd_buf;
    int32_t x, y;
    parse_vertex(b[1], &x, &y);
    const bool textured = (opcode & 0x04) != 0;
    const int size = (opcode >> 3) & 3;  // 1: 1 x 1, 2: 8 x 8, 3: 16 x 16
    const int32_t n = size == 1 ? 1 : (size == 2 ? 8 : 16);
    if (opcode >= 0x7C && draw_host_background_sprite(x, y)) return;
    int32_t w = n, h = n;
    const bool narrowed = widescreen_place(&x, &y, &w, &h);
    x += draw_offset_x;
    y += draw_offset_y;
    const bool tested = opcode < 0x6C ? true : (opcode >= 0x70 && opcode <= 0x77) || opcode >= 0x7C;
    if (tested) {
        // The 8 x 8 sizes reach the displayed width, the others the layout's.
        const Area a = area(n == 8 ? WS_RANGE_LAYOUT_SHOWN : WS_RANGE_LAYOUT);
        const bool outside = n == 1 ? (x < a.left || x > a.right || y < a.top || y > a.bottom)
                                    : (a.left >= x + w || a.right < x || a.top >= y + h || a.bottom < y);
        // 0x6C (textured 1 x 1) and 0x78 (flat 16 x 16) reach the renderer
        // whatever the drawing area.
        if (outside) return;
    }
    set_semi(b[0]);
    if (!textured) {
        gr_draw_flat_rect(x, y, w, h, colour15(b[0]));
        return;
    }
    modulation_from(b[0]);
    const int u = static_cast<int>(b[2] & 0xFF), v = static_cast<int>((b[2] >> 8) & 0xFF);
    if (narrowed) {
        // A resized sprite keeps every texel, spread over its new size.
        gr_draw_textured_rect_scaled(x, y, w, h, u, v, u + n, v + n, palette_x(b[2]), palette_y(b[2]),
                                     state_texpage());
        return;
    }
    gr_draw_textured_rect(x, y, n, n, u, v, palette_x(b[2]), palette_y(b[2]), state_texpage());
}

}  // namespace Tamarind::gp0

extern "C" void gp0_exec_textured_rect(void) {
    const uint32_t* b = gp0_cmd_buf;
    int32_t x, y;
    parse_vertex(b[1], &x, &y);
    const int32_t tw = static_cast<int32_t>(b[3] & 0x3FF);
    int32_t w = tw;
    const int32_t th = static_cast<int32_t>((b[3] >> 16) & 0x1FF);
    int32_t h = th;
    ws_textured_rect_margin_clear(y + draw_offset_y, h);
    if (w >= 1 && h >= 1 && draw_tiled_strip(x, y, w, h, static_cast<int32_t>(b[2] & 0xFF),
                                             static_cast<int32_t>((b[2] >> 8) & 0xFF)))
        return;
    const bool narrowed = w >= 1 && h >= 1 && widescreen_place(&x, &y, &w, &h);
    x += draw_offset_x;
    y += draw_offset_y;
    if (rect_outside(WS_RANGE_TARGET, x, y, w, h)) return;
    modulation_from(b[0]);
    set_semi(b[0]);
    const int u = static_cast<int>(b[2] & 0xFF), v = static_cast<int>((b[2] >> 8) & 0xFF);
    const int px = Tamarind::gp0::palette_x(b[2]), py = Tamarind::gp0::palette_y(b[2]);
    if (narrowed) {
        gr_draw_textured_rect_scaled(x, y, w, h, u, v, u + tw, v + th, px, py, Tamarind::gp0::state_texpage());
    } else {
        gr_draw_textured_rect(x, y, w, h, u, v, px, py, Tamarind::gp0::state_texpage());
    }
    ws_repeat_textured_rect_reveal(x, y, w, h, u, v, b[2] >> 16, static_cast<uint32_t>(Tamarind::gp0::state_texpage()));
    ws_textured_rect_feedback(x, y, w, h, u, v, b[0]);
}

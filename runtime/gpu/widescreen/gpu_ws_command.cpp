// Widescreen steps of GP0 command execution: the view the renderer draws
// the packet with (clearing each display-buffer row's margins once per
// frame, or once per host-arena generation), a census record per drawing
// command, and the count of polygons overhanging the display that tells a
// wide 3D scene from a 4:3 screen.
#include "runtime/gpu/widescreen/gpu_ws_command.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

#include "psx_memory.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_diag.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gte/gte_hooks.h"

extern "C" {
int32_t ws_ovh_frame = -1000, ws_ovh_count, ws_ovh_prev, ws_last_ovh_stamp = -1000, ws_sust_ovh_stamp = -1000;
}

namespace {

uint32_t s_clear_frame[512], s_clear_generation[512];

int32_t sext11(uint32_t v) { return static_cast<int32_t>(v << 21) >> 21; }

struct Bdx {
    uint32_t frame;
    int armed, pending;
    int32_t w, h, offset, origin, cols, band_h, bands, min_x, max_x;
    uint32_t count;
    uint32_t masks[1024];
};

Bdx s_bdx;
WsBdxResult s_bdx_out;

int32_t floor_div(int32_t n, int32_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

int32_t display_height() {
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    return d.height ? static_cast<int32_t>(d.height) : 240;
}

void bdx_start(uint32_t frame, int32_t offset) {
    const uint32_t was = s_bdx.frame;
    const bool armed = s_bdx.armed, pending = s_bdx.pending;
    if (armed && static_cast<int32_t>(frame - was) < 0) {
        s_bdx = Bdx{};
        s_bdx_out = WsBdxResult{};
    } else if (armed && pending) {
        ws_bdx_evaluate();
    }
    Bdx& b = s_bdx;
    b.frame = frame;
    b.w = ws_disp_w();
    b.armed = b.pending = 1;
    b.h = display_height();
    b.offset = offset;
    const int32_t span = b.w + 2 * offset;
    if (span > 8192) {
        b.origin = (b.w - 8192) / 2;
        b.cols = 1024;
    } else {
        b.origin = -offset;
        b.cols = span > 0 ? (span + 7) / 8 : 0;
    }
    if (b.h > 0) {
        b.band_h = (b.h + 31) >> 5;
        b.bands = (b.h + b.band_h - 1) / b.band_h;
    } else {
        b.band_h = 1;
        b.bands = 0;
    }
    b.min_x = INT32_MAX;
    b.max_x = INT32_MIN;
    b.count = 0;
    std::fill(std::begin(b.masks), std::end(b.masks), 0u);
}

void bdx_mark(uint32_t opcode) {
    Bdx& b = s_bdx;
    if (!b.armed || !b.pending || !(opcode & 0x04) || psx_ws_prim_is_tagged() || psx_ws_prim_in_backdrop() ||
        ws_bg2d_host_packet())
        return;
    const int32_t x = sext11(gp0_cmd_buf[1] & 0x7FFu), y = sext11((gp0_cmd_buf[1] >> 16) & 0x7FFu);
    static constexpr int32_t kFixed[4] = {0, 1, 8, 16};
    int32_t w = kFixed[(opcode >> 3) & 3], h = w;
    if (w == 0) {
        w = static_cast<int32_t>(gp0_cmd_buf[3] & 0x3FFu);
        h = static_cast<int32_t>((gp0_cmd_buf[3] >> 16) & 0x1FFu);
    }
    // A sprite of no width or height still counts and widens the extent;
    // it marks no cell.
    b.count++;
    b.min_x = std::min(b.min_x, x);
    b.max_x = std::max(b.max_x, x + w);
    const int32_t c0 = std::max(0, floor_div(x - b.origin + 3, 8));
    const int32_t c1 = std::min(b.cols, floor_div(x + w - b.origin + 3, 8));
    const int32_t r = b.band_h, lift = r - r / 2 - 1;
    const int32_t b0 = std::max(0, floor_div(y + lift, r)), b1 = std::min(b.bands, floor_div(y + h + lift, r));
    if (b1 <= b0) return;
    const uint32_t bits = (b1 - b0 >= 32 ? 0xFFFFFFFFu : ((1u << (b1 - b0)) - 1u)) << b0;
    for (int32_t c = c0; c < c1; c++) b.masks[c] |= bits;
}

void detector(uint32_t opcode) {
    const int32_t offset = ws_nw_configured_offset();
    if (ws_mode != 2 || offset <= 0) return;
    const uint32_t frame = static_cast<uint32_t>(s_frame_count);
    if (!s_bdx.armed || frame != s_bdx.frame) bdx_start(frame, offset);
    if (opcode >= 0x60) {
        bdx_mark(opcode);
    } else if (s_bdx.pending) {
        s_bdx.pending = 0;
        ws_bdx_evaluate();
    }
}

bool wide_presentation() { return ws_mode == 2 && !gpu_ws_present_native_43(); }
bool camera_view() { return ws_view_camera_addr && ws_view_min_addr && ws_view_max_addr && ws_view_active_addr; }
bool any(const WsView& v) { return v.left || v.right || v.shift || v.pad_left || v.pad_right; }

void margin_clear(const WsView& view) {
    const bool small = wide_presentation() && ws_disp_w() <= 384;
    if (!small || !((ws_view_manual || camera_view()) || g_bg2d_host_size)) return;
    const uint32_t top = draw_area_top;
    if (top >= 512) return;
    const uint32_t frame = static_cast<uint32_t>(s_frame_count) + 1;
    const bool stale = g_bg2d_host_size ? s_clear_generation[top] != g_bg2d_host_generation
                                        : any(view) && s_clear_frame[top] != frame;
    if (!stale || !ws_draw_area_is_display_buffer()) return;
    s_clear_frame[top] = frame;
    s_clear_generation[top] = g_bg2d_host_generation;
    gr_wide_clear_margins(static_cast<int>(draw_area_left), static_cast<int>(top),
                          static_cast<int>(draw_area_bottom) - static_cast<int>(top) + 1, 0, 3);
}

void select_view(uint32_t opcode) {
    if (!ws_view_camera_addr && !g_bg2d_host_size && !ws_view_manual) return;
    WsView view;
    ws_view_current(&view);
    if (opcode >= 0x20 && opcode <= 0x7F) margin_clear(view);
    WsView packet;
    ws_view_packet(&packet);
    // HUD packets keep their 4:3 place; a packet the host arena's frame tags
    // as a world primitive stays in the view whatever HUD anchor it has.
    const bool world = g_bg2d_host_size != 0 && ws_world_role();
    if (wide_presentation() &&
        (ws_nw_left_hud_packet() || (!world && ws_explicit_hud_anchor_ex(nullptr, nullptr)))) {
        packet = WsView{};
    }
    const int enabled = (ws_view_manual || camera_view()) && wide_presentation() && ws_disp_w() <= 384;
    gr_wide_set_view(enabled, packet.shift, packet.pad_left, packet.pad_right);
}

void census(uint32_t opcode) {
    if (!gpu_ws_census_on()) return;
    int32_t xs[4], y = 0;
    const int n = ws_gp0_vertex_xs(opcode, xs, &y);
    GpuWsCensusRecord r{};
    r.frame = static_cast<uint32_t>(s_frame_count);
    r.src_addr = gp0_cmd_source_addr;
    r.cam_x = static_cast<int16_t>(psx_read_half_raw(0x1F800176u));
    r.cam_y = static_cast<int16_t>(psx_read_half_raw(0x1F800186u));
    r.x = static_cast<int16_t>(xs[0]);
    r.y = static_cast<int16_t>(y);
    r.xmin = static_cast<int16_t>(*std::min_element(xs, xs + n));
    r.xmax = static_cast<int16_t>(*std::max_element(xs, xs + n));
    r.base_x = static_cast<int16_t>(draw_area_left);
    r.opcode = static_cast<uint8_t>(opcode);
    r.tagged = static_cast<uint8_t>(psx_ws_prim_is_tagged() ? 1 : 0);
    gpu_ws_census_note(&r);
}

void overhang(uint32_t opcode) {
    if (opcode < 0x20 || opcode > 0x3F || psx_ws_prim_is_tagged()) return;
    int32_t xs[4], y;
    const int n = ws_gp0_vertex_xs(opcode, xs, &y);
    const int32_t lo = *std::min_element(xs, xs + n), hi = *std::max_element(xs, xs + n);
    if (lo >= -24 && hi <= ws_disp_w() + 24) return;
    const int32_t frame = static_cast<int32_t>(s_frame_count);
    if (frame != ws_ovh_frame) {
        ws_ovh_prev = ws_ovh_frame == frame - 1 ? ws_ovh_count : 0;
        ws_ovh_frame = frame;
        ws_ovh_count = 1;
        return;
    }
    if (++ws_ovh_count > 3 && ws_last_ovh_stamp != frame) {
        if (ws_last_ovh_stamp == frame - 1) ws_sust_ovh_stamp = frame;
        ws_last_ovh_stamp = frame;
    }
}

}  // namespace

extern "C" {

int ws_gp0_vertex_xs(uint32_t opcode, int32_t* xs, int32_t* first_y) {
    int n = 1, stride = 1;
    if (opcode >= 0x20 && opcode <= 0x3F) {
        n = opcode & 0x08 ? 4 : 3;
        stride = 1 + (opcode & 0x04 ? 1 : 0) + (opcode & 0x10 ? 1 : 0);
    }
    for (int i = 0; i < n; i++) xs[i] = sext11(gp0_cmd_buf[1 + i * stride] & 0x7FFu);
    if (first_y) *first_y = sext11((gp0_cmd_buf[1] >> 16) & 0x7FFu);
    return n;
}

void ws_gp0_before_command(uint32_t opcode) {
    select_view(opcode);
    if (opcode < 0x20 || opcode > 0x7F) return;
    census(opcode);
    overhang(opcode);
    detector(opcode);
}

int ws_gp0_copies(uint32_t opcode) {
    const bool quad = (opcode >= 0x28 && opcode <= 0x2F) || (opcode >= 0x38 && opcode <= 0x3F);
    if (!quad && !(opcode >= 0x60 && opcode <= 0x7F)) return 1;
    if (!gpu_ws_local_viewport_cfg() || ws_mode == 2 || !gpu_last_frame_vertical_split_screen()) return 1;
    if (psx_ws_prim_is_tagged()) return 1;
    const WsUiItem* it = ws_auto_ui_item();
    return it && it->shared ? 2 : 1;
}

void ws_bdx_evaluate(void) {
    const Bdx& b = s_bdx;
    if (!b.armed || b.count == 0 || b.offset < 1 || b.w < 1 || b.h < 1) return;
    const int32_t c0 = std::max(0, floor_div(3 - b.origin, 8)), c1 = std::min(b.cols, floor_div(b.w - b.origin + 3, 8));
    const uint32_t all = b.bands > 31 ? 0xFFFFFFFFu : (1u << b.bands) - 1u;
    WsBdxResult& o = s_bdx_out;
    o.frame = b.frame;
    o.count = b.count;
    o.min_x = b.min_x;
    o.max_x = b.max_x;
    o.offset = b.offset;
    o.evaluations++;
    const int32_t inner = c1 - c0;
    int64_t set = 0;
    int32_t per_band[32] = {};
    for (int32_t c = c0; c < c1; c++) {
        const uint32_t m = b.masks[c] & all;
        set += __builtin_popcount(m);
        for (int k = 0; k < 32; k++) per_band[k] += (m >> k) & 1u;
    }
    const int64_t cells = static_cast<int64_t>(b.bands) * inner;
    o.coverage_pct = cells > 0 ? static_cast<uint32_t>(set * 100 / cells) : 0;
    if (o.coverage_pct < 90) {
        o.full = o.short_frame_flag = o.left_pct = o.right_pct = 0;
        return;
    }
    o.full = 1;
    uint32_t full_bands = 0;
    for (int k = 0; k < 32; k++)
        if ((all >> k & 1u) && static_cast<int64_t>(per_band[k]) * 100 >= static_cast<int64_t>(inner) * 90)
            full_bands |= 1u << k;
    const int expected_per_col = __builtin_popcount(full_bands);
    auto side = [&](int32_t from, int32_t to, int64_t* present, int64_t* expected) {
        for (int32_t c = from; c < to; c++) {
            *present += __builtin_popcount(b.masks[c] & full_bands);
            *expected += expected_per_col;
        }
    };
    int64_t lp = 0, le = 0, rp = 0, re = 0;
    side(0, c0, &lp, &le);
    side(c1, b.cols, &rp, &re);
    o.left_pct = le ? static_cast<uint32_t>(lp * 100 / le) : 100;
    o.right_pct = re ? static_cast<uint32_t>(rp * 100 / re) : 100;
    const bool short_frame = -b.offset < std::min(b.origin, b.min_x) || lp < le || rp < re ||
                             std::max(b.max_x, b.origin + 8 * b.cols) < b.offset + b.w;
    if (!short_frame) {
        o.short_frame_flag = 0;
        return;
    }
    const uint32_t frame = static_cast<uint32_t>(s_frame_count);
    o.short_frames++;
    o.short_frame_flag = 1;
    if (o.seen && frame - o.last_short_frame <= 6u) {
        o.confirmed = 1;
        o.confirmed_frame = frame;
    }
    o.seen = 1;
    o.last_short_frame = frame;
}

void ws_bdx_result(WsBdxResult* out) {
    if (out) *out = s_bdx_out;
}

int ws_bdx_recent(void) {
    const WsBdxResult& o = s_bdx_out;
    return o.confirmed && o.confirmed_frame == o.last_short_frame &&
           static_cast<uint32_t>(s_frame_count) - o.last_short_frame <= 6u;
}

size_t ws_bdx_state_parts(WsStatePart out[2]) {
    out[0] = WsStatePart{&s_bdx, sizeof s_bdx};
    out[1] = WsStatePart{&s_bdx_out, sizeof s_bdx_out};
    return 2;
}

void ws_gp0_steps_reset(void) {
    s_bdx = Bdx{};
    s_bdx_out = WsBdxResult{};
    ws_ovh_frame = ws_last_ovh_stamp = ws_sust_ovh_stamp = static_cast<int32_t>(s_frame_count) - 1000;
    ws_ovh_count = ws_ovh_prev = 0;
}

}  // extern "C"

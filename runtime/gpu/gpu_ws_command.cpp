// Widescreen steps of GP0 command execution: the view the renderer draws
// the packet with (clearing each display-buffer row's margins once per
// frame, or once per host-arena generation), a census record per drawing
// command, and the count of polygons overhanging the display that tells a
// wide 3D scene from a 4:3 screen.
#include "runtime/gpu/gpu_ws_command.h"

#include <algorithm>

#include "psx_memory.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_ws_adaptive.h"
#include "runtime/gpu/gpu_ws_diag.h"
#include "runtime/gpu/gpu_ws_native_wide.h"
#include "runtime/gpu/gpu_ws_tags.h"
#include "runtime/gpu/gte/gte_hooks.h"

extern "C" {
int32_t ws_ovh_frame = -1000, ws_ovh_count, ws_ovh_prev, ws_last_ovh_stamp = -1000, ws_sust_ovh_stamp = -1000;
}

namespace {

uint32_t s_clear_frame[512], s_clear_generation[512];

int32_t sext11(uint32_t v) { return static_cast<int32_t>(v << 21) >> 21; }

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
    // HUD packets keep their 4:3 place.
    if (wide_presentation() && (ws_nw_left_hud_packet() || ws_explicit_hud_anchor_ex(nullptr, nullptr))) packet = WsView{};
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
}

void ws_gp0_steps_reset(void) {
    ws_ovh_frame = ws_last_ovh_stamp = ws_sust_ovh_stamp = static_cast<int32_t>(s_frame_count) - 1000;
    ws_ovh_count = ws_ovh_prev = 0;
}

}  // extern "C"

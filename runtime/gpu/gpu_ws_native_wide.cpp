// Native-wide geometry and the renderer's wide draw target.
#include "runtime/gpu/gpu_ws_native_wide.h"

#include <algorithm>

#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/gpu_ws.h"
#include "runtime/gpu/gpu_ws_tags.h"
#include "runtime/gpu/gte/gte_hooks.h"

extern "C" {

int ws_disp_w(void) {
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    return info.width ? static_cast<int>(info.width) : 320;
}

int gpu_ws_display_width(void) { return ws_disp_w(); }

int ws_nw_configured_offset(void) {
    if (ws_mode != 2 || !ws_wide_aspect()) return 0;
    const int64_t num = ws_draw_cfg.cfg_num, den = ws_draw_cfg.cfg_den, w = ws_disp_w();
    return static_cast<int>(((num * 3 - den * 4) * w + den * 4) / (den * 8));
}

int ws_native_wide_active(void) { return ws_mode == 2 && !gpu_ws_present_native_43(); }

int ws_nw_extra(void) { return ws_native_wide_active() ? 2 * ws_nw_configured_offset() : 0; }

int ws_nw_present_width(void) { return ws_disp_w() + ws_nw_extra(); }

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
    gr_wide_configure(ws_disp_w() + 2 * reveal, reveal);
    if (ws_draw_area_is_display_buffer()) gr_wide_set_target(static_cast<int>(draw_area_left));
    else gr_wide_disable_target();
}

void ws_widened_draw_range(int32_t shift, int32_t* left, int32_t* right) {
    int32_t l = static_cast<int32_t>(draw_area_left), r = static_cast<int32_t>(draw_area_right);
    if (ws_native_wide_active() && ws_draw_area_is_display_buffer()) {
        const int offset = ws_nw_configured_offset();
        const int32_t base = l;
        if (offset > 0) {
            l = std::min(l, base - offset - std::max(shift, 0));
            r = std::max(r, base + ws_disp_w() + offset - 1 - std::min(shift, 0));
        }
    }
    if (left) *left = l;
    if (right) *right = r;
}

}  // extern "C"

// The netplay local viewport: in the game's vertical split screen each
// machine may show only its own player's half, widened to the window. The
// split is seen through the GPU core's two draw-area ages.
#include <cstring>

#include "psx_memory.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "runtime/gpu/gpu_neighbours.h"

namespace {

int s_cfg = 0, s_slot = 0, s_native = 0;
uint32_t s_gate_addr = 0;
uint32_t s_gate_values[16];
int s_gate_n = 0;
uint32_t s_width_sites[16];
int s_width_n = 0;

bool split_recent() { return split_recent_left_age <= 8 && split_recent_right_age <= 8; }

bool gate_accepts() {
    if (s_gate_addr == 0 || s_gate_n == 0) return true;
    const uint32_t v = psx_read_word_raw(s_gate_addr);
    for (int i = 0; i < s_gate_n; i++)
        if (s_gate_values[i] == v) return true;
    return false;
}

bool display_valid(const GpuDisplayInfo& d) { return !d.depth24 && !d.disabled && d.height != 0; }

// h, w and e of the layout for a display W wide at the configured aspect.
struct Layout {
    int32_t h, w, e;
};
Layout layout_for(uint32_t width) {
    Layout l;
    l.h = static_cast<int32_t>(width / 2);
    l.w = static_cast<int32_t>((static_cast<int64_t>(width) * ws_cfg_num * 3 + int64_t{ws_cfg_den} * 2) /
                                 (int64_t{ws_cfg_den} * 4));
    l.e = (l.w > l.h ? l.w : l.h) - l.h;
    return l;
}

// Everything the local layout needs but its last rule.
bool layout_base(GpuDisplayInfo* d) {
    if (!s_cfg || ws_mode != 2 || !(int64_t{ws_cfg_den} * 4 < int64_t{ws_cfg_num} * 3) || !split_recent() ||
        !gate_accepts())
        return false;
    gpu_get_display_info(d);
    return display_valid(*d) && d->width > 1 && (d->width & 1) == 0;
}

bool wide_and_shown() { return ws_mode == 2 && !gpu_ws_present_native_43(); }

}  // namespace

extern "C" {

void gpu_ws_set_netplay_local_viewport(int on, int local_port) {
    s_cfg = on != 0;
    s_slot = local_port == 1;
    ws_nw_sync_target();
}

void gpu_ws_set_local_viewport_native_wide(int on) { s_native = on != 0; }

void gpu_ws_set_local_viewport_state_gate(uint32_t addr, const uint32_t* values, int count) {
    if (!values || count <= 0) {
        s_gate_addr = 0;
        s_gate_n = 0;
        return;
    }
    s_gate_addr = addr;
    s_gate_n = count > 16 ? 16 : count;
    std::memcpy(s_gate_values, values, sizeof(uint32_t) * static_cast<size_t>(s_gate_n));
}

void gpu_ws_set_local_viewport_width_sites(const uint32_t* addresses, int count) {
    s_width_n = !addresses || count < 0 ? 0 : count > 16 ? 16 : count;
    for (int i = 0; i < s_width_n; i++) s_width_sites[i] = addresses[i] & 0x1FFFFFFFu;
    // The interpreter consults its site hooks only while some site is live.
    gpu_ws_sites_refresh_live();
}

int gpu_ws_local_viewport_width_site_count(void) { return s_width_n; }

int psx_ws_is_local_viewport_width_site(uint32_t pc) {
    pc &= 0x1FFFFFFFu;
    for (int i = 0; i < s_width_n; i++)
        if (s_width_sites[i] == pc) return 1;
    return 0;
}

uint32_t psx_ws_local_viewport_width(uint32_t value) {
    const int32_t v = static_cast<int32_t>(value);
    if (!s_cfg || ws_mode != 1 || !split_recent() || !gate_accepts() || ws_xnum <= 0) return value;
    const int64_t d = Tamarind::gpu_display::width_now();
    if (v <= 0 || 2 * static_cast<int64_t>(v) != d) return value;
    return static_cast<uint32_t>((static_cast<int64_t>(v) * ws_xden + ws_xnum - 1) / ws_xnum);
}

int gpu_last_frame_vertical_split_screen(void) { return split_recent() && gate_accepts(); }

void gpu_vertical_split_debug(int32_t* split, int32_t* left_age, int32_t* right_age) {
    if (split) *split = gpu_last_frame_vertical_split_screen();
    if (left_age) *left_age = split_recent_left_age;
    if (right_age) *right_age = split_recent_right_age;
}

int ws_local_viewport_layout(int32_t* out_x, int32_t* out_half, int32_t* out_width, int32_t* out_extra) {
    GpuDisplayInfo d;
    if (!layout_base(&d)) return 0;
    const Layout l = layout_for(d.width);
    if (!(l.e > 1 && l.h < l.h + 2 * (l.e / 2))) return 0;
    if (out_x) *out_x = static_cast<int32_t>(d.display_x) + (s_slot ? l.h : 0);
    if (out_half) *out_half = l.h;
    if (out_width) *out_width = l.h + 2 * (l.e / 2);
    if (out_extra) *out_extra = l.e / 2;
    return 1;
}

int gpu_ws_netplay_local_viewport_width(void) {
    int32_t w = 0;
    return ws_local_viewport_layout(nullptr, nullptr, &w, nullptr) ? w : 0;
}

int gpu_ws_netplay_local_viewport_base_x(void) {
    int32_t x = 0;
    return ws_local_viewport_layout(&x, nullptr, nullptr, nullptr) ? x : 0;
}

int ws_display_viewport_draw_target(int32_t* out_x) {
    if (!wide_and_shown()) return 0;
    GpuDisplayInfo d;
    gpu_get_display_info(&d);
    if (!display_valid(d) || d.width == 0) return 0;
    const uint32_t x = d.display_x, y = d.display_y;
    if (draw_area_right < x || draw_area_left >= x + d.width || draw_area_bottom < y || draw_area_top >= y + d.height)
        return 0;
    if (out_x) *out_x = static_cast<int32_t>(x);
    return 1;
}

int ws_local_viewport_draw_target(int32_t* out_x) {
    GpuDisplayInfo d;
    if (!layout_base(&d)) return 0;
    const Layout l = layout_for(d.width);
    if (l.e <= 1) return 0;
    const uint32_t x = d.display_x + (s_slot ? static_cast<uint32_t>(l.h) : 0u);
    if (draw_area_right < x || draw_area_left >= x + static_cast<uint32_t>(l.h) || draw_area_bottom < draw_area_top)
        return 0;
    if (out_x) *out_x = static_cast<int32_t>(x);
    return 1;
}

int ws_local_viewport_divider(int x0, int y0, int x1, int y1, uint16_t colour, int semi_transparent) {
    if (colour != 0 || semi_transparent || !wide_and_shown()) return 0;
    int32_t half = 0;
    if (!ws_local_viewport_layout(nullptr, &half, nullptr, nullptr)) return 0;
    GpuDisplayInfo d;
    gpu_get_display_info(&d);
    const int c = static_cast<int>(d.display_x) + static_cast<int>(d.width / 2);
    x0 += draw_offset_x;
    x1 += draw_offset_x;
    return x0 >= c - 1 && x1 <= c + 1 && x0 < x1 && y0 <= 0 && y1 >= static_cast<int>(d.height);
}

int ws_local_split_geometry(int32_t* half, int32_t* extra) {
    GpuDisplayInfo d;
    if (!layout_base(&d)) return 0;
    const Layout l = layout_for(d.width);
    if (l.e <= 1) return 0;
    if (half) *half = l.h;
    if (extra) *extra = l.e;
    return 1;
}

void gpu_ws_local_view_reset(void) {
    s_cfg = s_slot = s_native = 0;
    s_gate_addr = 0;
    s_gate_n = 0;
    s_width_n = 0;
    std::memset(s_width_sites, 0, sizeof s_width_sites);
    std::memset(s_gate_values, 0, sizeof s_gate_values);
    gpu_ws_sites_refresh_live();
}

int gpu_ws_local_viewport_native(void) { return s_native; }
int gpu_ws_local_viewport_cfg(void) { return s_cfg; }

}  // extern "C"

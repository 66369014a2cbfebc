// Backdrop widening: the game stores the screen x of its full-screen
// backdrops itself, so at listed stores the value is rescaled around the
// display centre onto the widened picture, and in native-wide mode the
// interpreter's recognised backdrop extents are pushed outward. The last 512
// events are kept for the debug server.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/widescreen_sites.h"

extern "C" {
uint32_t g_ws_bd_from_interp;
uint32_t g_ws_backdrop_lo, g_ws_backdrop_hi;
int g_ws_bd_margin;
// The renderers' backdrop stretch: on, with the phase rule and its
// threshold; a percentage of 0 takes the renderer's own scale.
int g_ws_bd_stretch_on = 1, g_ws_bd_stretch_pct, g_ws_tex_edge_pct, g_ws_bd_phase_mode = 1, g_ws_bd_phase_thresh = 24;
uint32_t g_bdg_applied, g_bdg_prims, g_bdg_cur, g_bdg_base, g_bdg_w, g_bdg_off, g_bdg_src_lo, g_bdg_src_hi;
}

namespace {

struct BdEvent {
    uint32_t frame, pc;
    int32_t input, final_value;
    uint32_t base, dl;
    int32_t kind, magnitude, ext, cam, cnt;
};

uint32_t s_sites[16];
int s_n = 0;
BdEvent s_ring[512];
uint32_t s_seq = 0;

bool wide_shown() { return ws_mode == 2 && !gpu_ws_present_native_43(); }

// Rounds n / d half away from zero (d > 0).
int32_t div_round(int64_t n, int64_t d) {
    return static_cast<int32_t>(n >= 0 ? (n + d / 2) / d : (n - d / 2) / d);
}

void note(const BdEvent& e) {
    s_ring[s_seq % 512] = e;
    ++s_seq;
}

}  // namespace

extern "C" {

void psx_ws_set_backdrop_sites(const uint32_t* addresses, int count) {
    s_n = !addresses || count <= 0 ? 0 : std::min(count, 16);
    for (int i = 0; i < s_n; i++) s_sites[i] = addresses[i] & 0x1FFFFFFFu;
    gpu_ws_sites_refresh_live();
}

int gpu_ws_backdrop_site_count(void) { return s_n; }

int psx_ws_is_backdrop_site(uint32_t pc) {
    pc &= 0x1FFFFFFFu;
    for (int i = 0; i < s_n; i++)
        if (s_sites[i] == pc) return 1;
    return 0;
}

int32_t psx_ws_backdrop_x(int32_t x) {
    const int32_t v = static_cast<int16_t>(x & 0xFFFF);
    int32_t b = 0, local_w = 0;
    const bool local = ws_local_viewport_layout(&b, nullptr, &local_w, nullptr) != 0;
    if (!local) b = 0;
    if (wide_shown()) {
        // The shown picture: the local player's half of a split screen, or the display.
        const int64_t d = gpu_ws_display_width();
        const int64_t w = d + 2 * static_cast<int64_t>(gpu_ws_configured_x_reveal());
        const int64_t h = d / 2, off = v - b - h;
        return static_cast<int32_t>(b + h + div_round(w * off, d));
    }
    if (ws_xnum != ws_xden && (ws_mode == 0 || !gpu_ws_present_native_43())) {
        int64_t h;
        if (local) {
            h = local_w / 2;
        } else {
            GpuDisplayInfo info;
            gpu_get_display_info(&info);
            h = info.width ? info.width / 2 : 160;
        }
        const int64_t off = v - b - h;
        return static_cast<int32_t>(b + h + div_round(ws_xnum * off, ws_xden));
    }
    return v;
}

int psx_ws_backdrop_preload(void) { return gpu_ws_auto_backdrop_on() && wide_shown(); }

void gpu_ws_set_adaptive_backdrop_preload(int on) { g_ws_bd_margin = on ? -2 : 0; }

uint32_t psx_ws_backdrop_value(uint32_t value, int add, int magnitude) {
    if (!psx_ws_backdrop_preload()) return value;
    const int64_t mag = magnitude == INT32_MIN ? 0 : std::llabs(static_cast<int64_t>(magnitude));
    int64_t answer = static_cast<int32_t>(value);
    if (g_ws_bd_margin == -2) {
        const int64_t m = psx_ws_x_margin(), d = Tamarind::gpu_display::width_now();
        const int64_t delta = m > 0 && mag > 0 && d > 0 ? std::min<int64_t>((mag * m + d - 1) / d, 0x3FFF) : 0;
        answer = std::clamp<int64_t>(add ? answer + delta : answer - delta, 0, 0x7FFF);
    }
    if (g_ws_bd_from_interp) {
        g_ws_bd_from_interp = 0;
        return static_cast<uint32_t>(answer);
    }
    note({static_cast<uint32_t>(s_frame_count), 0, static_cast<int32_t>(value), static_cast<int32_t>(answer), 0, 0,
          add ? 2 : 1, static_cast<int32_t>(mag), 0, 0, 0});
    return static_cast<uint32_t>(answer);
}

void psx_ws_backdrop_ring_note(uint32_t pc, int kind, int magnitude, uint32_t value, uint32_t result, int32_t ext,
                               uint32_t cam, uint32_t cnt, uint32_t base, uint32_t dl) {
    note({static_cast<uint32_t>(s_frame_count), pc, static_cast<int32_t>(value), static_cast<int32_t>(result), base,
          dl, kind, magnitude, ext, static_cast<int32_t>(cam), static_cast<int32_t>(cnt)});
}

int psx_ws_backdrop_ring_json(char* buf, int size) {
    if (!buf || size <= 0) return 0;
    const uint32_t n = std::min<uint32_t>(s_seq, 512);
    int len = std::snprintf(buf, static_cast<size_t>(size), "\"seq\":%u,\"n\":%d,\"ents\":[", s_seq,
                            static_cast<int>(n));
    if (len < 0 || len >= size) return size - 1;
    for (uint32_t i = 0; i < n && size - len >= 200; i++) {
        const BdEvent& e = s_ring[(s_seq - n + i) % 512];
        len += std::snprintf(buf + len, static_cast<size_t>(size - len),
                             "%s{\"f\":%u,\"pc\":\"%08x\",\"k\":%d,\"wc\":%d,\"o\":%d,\"fin\":%d,\"ext\":%d,\"cam\":%d,"
                             "\"cnt\":%d,\"base\":\"%08x\",\"dl\":\"%08x\"}",
                             i ? "," : "", e.frame, e.pc, e.kind, e.magnitude, static_cast<int16_t>(e.input),
                             static_cast<int16_t>(e.final_value), e.ext, e.cam, e.cnt, e.base, e.dl);
    }
    if (size - len >= 2) len += std::snprintf(buf + len, static_cast<size_t>(size - len), "]");
    return len;
}

void gpu_ws_backdrop_reset(void) {
    s_n = 0;
    s_seq = 0;
    g_ws_bd_margin = 0;
    g_ws_bd_from_interp = 0;
}

}  // extern "C"

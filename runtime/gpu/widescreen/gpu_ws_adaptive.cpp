// Adaptive native-wide view and 2D background column streaming. Near the
// scroll limits of a level the symmetric reveal would show what lies beyond
// them, so the view shifts towards the side with content and pads the rest;
// a guest background kept in rings of columns only holds what a 4:3 screen
// needs, so the stream hooks widen the range it streams and a refill writes
// every ring column once per frame.
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"

#include <algorithm>

#include "psx_memory.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gte/gte_hooks.h"

extern "C" {
uint32_t ws_view_camera_addr, ws_view_min_addr, ws_view_max_addr, ws_view_active_addr;
int32_t ws_view_manual, ws_view_bounds_override, ws_view_bounds_min, ws_view_bounds_max;
WsView ws_view;
int32_t ws_view_frame = -1;
int32_t ws_view_layer = -1;
uint32_t ws_view_independent_mask;

uint32_t g_bg2d_layer_base = 0x800971F8u, g_bg2d_layer_count = 3, g_bg2d_layer_struct_stride = 84;
uint32_t g_bg2d_ring_base = 0x800A21B8u, g_bg2d_ring_cols = 64, g_bg2d_map_size_addr = 0x800CD338u;
uint32_t g_bg2d_layer_stride_addr = 0x8008EC10u;
uint32_t g_bg2d_packet_cap = 1000;
int32_t g_bg2d_native_cols = 21, g_bg2d_parent_links = 1;
int32_t g_brin_freshfix = 1, g_brin_refill_frame = -1, g_brin_refill_cols = 0;
uint32_t g_brin_void_generation = 1, g_bg2d_host_base, g_bg2d_host_size, g_bg2d_host_generation;
}

namespace {

constexpr uint32_t kMask = 0x1FFFFFFFu;
constexpr uint32_t kMaxLayers = 8;

struct ViewLayer {
    uint32_t first, end, frame;
    WsView view;
};

ViewLayer s_layers[kMaxLayers];
int32_t s_stage_frame = -1;

uint32_t frame_now() { return static_cast<uint32_t>(s_frame_count); }
bool recent(uint32_t stamp) { return frame_now() - stamp <= 1u; }

int32_t reveal() { return ws_mode == 2 && !gpu_ws_present_native_43() ? ws_nw_configured_offset() : 0; }
bool wide() { return ws_mode == 2 && !gpu_ws_present_native_43() && ws_disp_w() <= 384; }
bool anchored_by_addresses() {
    return ws_view_camera_addr && ws_view_min_addr && ws_view_max_addr && ws_view_active_addr;
}
bool anchored() { return ws_view_manual || anchored_by_addresses(); }
bool have_arena() { return g_bg2d_host_size != 0; }

WsView symmetric() {
    const int32_t r = reveal();
    return WsView{r, r, 0, 0, 0};
}

int32_t s16_at(uint32_t a) { return static_cast<int16_t>(psx_read_half_raw(a) & 0xFFFFu); }
uint32_t u8_at(uint32_t a) { return psx_read_byte_raw(a) & 0xFFu; }

int32_t ceil16(int32_t n) { return (n + 15) & ~15; }
int32_t ceil_cols(int32_t n) { return (n + 15) / 16; }

// Columns the view reveals beyond the guest's own, left and right.
int32_t extra_left(const WsView& v) { return v.left > 0 ? ceil_cols(v.left) : 0; }
int32_t extra_right(const WsView& v) { return (v.right + 15) / 16; }

uint32_t layer_record(uint32_t layer) { return g_bg2d_layer_base + layer * g_bg2d_layer_struct_stride; }

// The marker of the host-arena packet being executed, or 0.
uint32_t host_packet_tag() {
    if (!have_arena() || gp0_cmd_source_addr == 0xFFFFFFFFu) return 0;
    const uint32_t addr = gp0_cmd_source_addr & kMask;
    const int64_t off = static_cast<int64_t>(addr) - g_bg2d_host_base - 4;
    if (off < 0 || off % 32 != 0 || off + 32 > static_cast<int64_t>(g_bg2d_host_size)) return 0;
    const uint32_t tag = psx_read_word_raw(addr + 24) & 0x7FFFFFFFu;
    return tag == 0x51324247u || tag == 0x51324248u ? tag : 0;
}

// The hooks change nothing unless the frame is wide and the guest streams
// into its own rings (no host arena).
bool streaming() { return wide() && !have_arena(); }

WsView hook_view() {
    WsView v;
    ws_bg2d_layer_view(&v, static_cast<uint32_t>(ws_view_layer));
    return v;
}

// The first startcol or cols call of a frame samples the anchored view and
// refreshes the rings while widened.
void frame_work() {
    const int32_t f = static_cast<int32_t>(frame_now());
    if (g_brin_refill_frame == f) return;
    g_brin_refill_frame = f;
    if (anchored_by_addresses()) ws_view_sample();
    if (g_brin_freshfix && reveal() > 0) psx_ws_brin_bg_refill_all();
}

// Walks every ring column the widened view needs, for every layer, and
// hands each (ring address, tile it should hold) to visit. Returns 0 when
// the guest's page map is not set up.
template <typename Visit>
bool walk_rings(Visit visit) {
    const uint32_t map_base = psx_read_word_raw(0x1F800004u), tile_base = psx_read_word_raw(0x1F800008u);
    const uint32_t map_rows = u8_at(g_bg2d_map_size_addr);
    const uint32_t layer_stride = psx_read_half_raw(g_bg2d_layer_stride_addr) & 0xFFFFu;
    if (!map_base || !tile_base || !map_rows) return false;
    const uint32_t layers = std::min(g_bg2d_layer_count, kMaxLayers);
    for (uint32_t layer = 0; layer < layers; layer++) {
        const uint32_t rec = layer_record(layer);
        int32_t sx = s16_at(rec + 10), sy = s16_at(rec + 14);
        const uint32_t parent = u8_at(rec + 82);
        if (g_bg2d_parent_links && !(parent & 0x80u) && parent < layers && parent != layer) {
            sx += s16_at(layer_record(parent) + 10);
            sy += s16_at(layer_record(parent) + 14);
        }
        const int32_t p0 = static_cast<int32_t>(u8_at(rec + 77)), p1 = static_cast<int32_t>(u8_at(rec + 78));
        const int32_t pages = p1 >= p0 ? p1 - p0 + 1 : 1;
        WsView v;
        ws_bg2d_layer_view(&v, layer);
        const int32_t scroll_col = sx >> 4;
        const int32_t first_row = sy < 16 ? 0 : (sy >> 4) - 1, rows = sy < 16 ? 17 : 18;
        const uint32_t ring = g_bg2d_ring_base + layer * g_bg2d_ring_cols * 64;
        for (int32_t c = -extra_left(v); c <= g_bg2d_native_cols + extra_right(v) - 1; c++) {
            const int32_t col = scroll_col + c;
            int32_t page = col >> 4;
            if (page > p1) page = p0 + (page - p0) % pages;  // past the last page: wrap to the first
            for (int32_t r = first_row; r < first_row + rows; r++) {
                const uint32_t at = ring + static_cast<uint32_t>(r & 31) * g_bg2d_ring_cols * 2 +
                                    (static_cast<uint32_t>(col) & (g_bg2d_ring_cols - 1)) * 2;
                uint32_t tile = 0;
                if (col >= 0) {
                    const uint32_t entry = map_base + static_cast<uint32_t>(r >> 4) * map_rows + layer * layer_stride +
                                           static_cast<uint32_t>(page);
                    const uint32_t block = u8_at(entry);
                    tile = psx_read_half_raw(tile_base + block * 512 + static_cast<uint32_t>(r & 15) * 32 +
                                             static_cast<uint32_t>(col & 15) * 2) &
                           0xFFFFu;
                }
                visit(at, tile);
            }
            if (col >= 0) visit.column_done();
        }
    }
    return true;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- anchors

int gpu_ws_set_view_anchor(uint32_t camera, uint32_t min, uint32_t max, uint32_t active) {
    ws_view_manual = 0;
    ws_view_bounds_override = 0;
    ws_view_frame = -1;
    ws_view = WsView{};
    ws_view_camera_addr = camera;
    ws_view_min_addr = min;
    ws_view_max_addr = max;
    ws_view_active_addr = active;
    return gr_wide_set_view(0, 0, 0, 0);
}

int gpu_ws_set_manual_view_anchor(int on, int x) {
    if (on) {
        const int32_t r = ws_nw_configured_offset();
        const int32_t v = std::clamp<int32_t>(x, -r, r);
        ws_view_manual = 1;
        ws_view = WsView{r + v, r - v, v, 0, 0};
        ws_view_frame = static_cast<int32_t>(frame_now());
        const int enabled = ws_native_wide_active() && ws_disp_w() <= 384;
        return gr_wide_set_view(enabled, v, 0, 0);
    }
    if (!ws_view_manual) return 0;
    ws_view_manual = 0;
    if (ws_view_camera_addr) return 1;
    ws_view_frame = -1;
    return gr_wide_set_view(0, 0, 0, 0);
}

int gpu_ws_view_anchor_active(void) { return anchored() && wide(); }

int gpu_ws_set_view_bounds_override(int on, int min, int max) {
    ws_view_bounds_min = min;
    ws_view_bounds_max = max;
    ws_view_bounds_override = on && max >= min ? 1 : 0;
    return ws_view_bounds_override;
}

// ------------------------------------------------------------------ views

WsView* ws_view_current(WsView* out) {
    if (!out) return out;
    const bool fresh = ws_view_frame != -1 && recent(static_cast<uint32_t>(ws_view_frame));
    *out = anchored() && wide() && fresh ? ws_view : symmetric();
    return out;
}

void ws_view_sample(void) {
    ws_view_frame = static_cast<int32_t>(frame_now());
    if (!wide()) {
        ws_view = WsView{};
        return;
    }
    const int32_t r = reveal(), o = 2 * r;
    const int32_t max = ws_view_bounds_override ? ws_view_bounds_max : s16_at(ws_view_max_addr);
    const int32_t min = ws_view_bounds_override ? ws_view_bounds_min : s16_at(ws_view_min_addr);
    const int32_t cam = s16_at(ws_view_camera_addr);
    if (r <= 0 || max < min || cam < min || cam > max || u8_at(ws_view_active_addr) == 0) {
        ws_view = symmetric();
        return;
    }
    const int32_t d = cam - min;
    const int32_t right = std::min(max - cam, o - std::min(r, d));
    const int32_t left = std::min(d, o - right);
    const int32_t pad = o - left - right, pad_left = pad / 2;
    ws_view = WsView{left, right, left + pad_left - r, pad_left, pad - pad_left};
}

WsView* ws_bg2d_layer_view(WsView* out, uint32_t layer) {
    if (!out) return out;
    ws_view_current(out);
    if (!anchored() || !wide() || layer >= kMaxLayers || !((ws_view_independent_mask >> layer) & 1u)) return out;
    const uint32_t rec = layer_record(layer);
    if (!(u8_at(rec + 82) & 0x80u)) return out;
    const int32_t r = reveal(), s = s16_at(rec + 10);
    const int32_t p0 = static_cast<int32_t>(u8_at(rec + 77)), p1 = static_cast<int32_t>(u8_at(rec + 78));
    const int32_t v = ws_disp_w(), c = v + 2 * r, f = p0 * 256, e = (p1 + 1) * 256;
    if (e - f < c) {
        // Narrower than the widened view: centred and padded, only when the
        // packets carry their own views.
        if (!have_arena() || p0 >= p1 + 1) return out;
        const int32_t pad_left = (c + f - e) >> 1;
        out->left = f < s ? s - f : 0;
        out->right = s + v < e ? e - s - v : 0;
        out->shift = s - f + pad_left - r;
        out->pad_left = pad_left;
        out->pad_right = c + f - e - pad_left;
    } else if (s >= f && e >= s + v) {
        const int32_t left = std::max(std::min(s - f, out->shift + r), c - (e - s));
        out->left = left;
        out->right = 2 * r - left;
        out->shift = left - r;
    }
    return out;
}

int ws_bg2d_host_packet(void) { return host_packet_tag() != 0; }

uint32_t ws_bg2d_host_packet_marker(void) {
    return host_packet_tag() != 0 ? psx_read_word_raw((gp0_cmd_source_addr & kMask) + 24) : 0;
}

int ws_vertex_x_wide(void) {
    if (!have_arena()) return 0;
    if (host_packet_tag() != 0) return 1;
    return ws_mode == 2 && !gpu_ws_present_native_43() && ws_world_role();
}

WsView* ws_view_packet(WsView* out) {
    if (!out) return out;
    const uint32_t addr = gp0_cmd_source_addr & kMask;
    if (const uint32_t tag = host_packet_tag()) {
        const uint32_t xw = psx_read_word_raw(addr + 12);
        const int32_t x = tag == 0x51324248u ? static_cast<int16_t>(xw & 0xFFFFu) : static_cast<int32_t>(xw);
        const int32_t f = static_cast<int32_t>(psx_read_word_raw(addr + 16));
        const int32_t g = static_cast<int32_t>(psx_read_word_raw(addr + 20));
        const int32_t r = reveal(), left = x + r - f;
        *out = WsView{left, 2 * r - left - f - g, x, f, g};
        return out;
    }
    if (anchored() && wide() && gp0_cmd_source_addr != 0xFFFFFFFFu) {
        for (const ViewLayer& l : s_layers) {
            if (recent(l.frame) && addr >= l.first && addr < l.end) {
                *out = l.view;
                return out;
            }
        }
    }
    return ws_view_current(out);
}

// ---------------------------------------------------------- configuration

void gpu_ws_bg2d_configure(uint32_t layer_base, uint32_t ring_base, uint32_t map_size_addr, uint32_t layer_stride_addr,
                           uint32_t ring_cols, uint32_t layer_count, uint32_t layer_struct_stride, uint32_t packet_cap) {
    g_bg2d_layer_base = layer_base;
    g_bg2d_ring_base = ring_base;
    g_bg2d_map_size_addr = map_size_addr;
    g_bg2d_layer_stride_addr = layer_stride_addr;
    // The ring index is masked with ring_cols - 1.
    if (ring_cols && (ring_cols & (ring_cols - 1)) == 0) g_bg2d_ring_cols = ring_cols;
    g_bg2d_layer_count = std::min(layer_count, kMaxLayers);
    g_bg2d_layer_struct_stride = layer_struct_stride;
    g_bg2d_packet_cap = packet_cap;
}

int gpu_ws_bg2d_set_parent_links(int on) { return g_bg2d_parent_links = on != 0; }

void gpu_ws_bg2d_set_host_arena(uint32_t base, uint32_t size) {
    g_bg2d_host_base = base & kMask;
    g_bg2d_host_size = size >= 32 && (g_bg2d_host_base & 31u) == 0 ? size : 0;
}

void gpu_ws_bg2d_begin_view_layer(uint32_t layer, uint32_t first_packet, uint32_t independent_mask) {
    if (layer == 0) {
        if (have_arena()) g_bg2d_host_generation++;
        if (anchored_by_addresses()) ws_view_sample();
    }
    if (!anchored() || !wide() || layer >= kMaxLayers) return;
    ws_view_layer = static_cast<int32_t>(layer);
    ws_view_independent_mask = independent_mask;
    s_layers[layer].first = s_layers[layer].end = first_packet & kMask;
    s_layers[layer].frame = frame_now();
}

void gpu_ws_bg2d_end_view_layer(uint32_t layer, uint32_t end_packet) {
    if (!anchored() || !wide() || layer >= kMaxLayers) return;
    s_layers[layer].end = end_packet & kMask;
    ws_bg2d_layer_view(&s_layers[layer].view, layer);
    ws_view_layer = -1;
}

int gpu_ws_bg2d_get_view(int layer, WsView* out) {
    if (!out || !wide()) return 0;
    ws_bg2d_layer_view(out, static_cast<uint32_t>(layer));
    return ws_disp_w();
}

// ------------------------------------------------------------ stream hooks

int32_t psx_ws_bg2d_startx(int32_t x) {
    if (!streaming()) return x;
    const WsView v = hook_view();
    return v.left > 0 ? x - ceil16(v.left) : x;
}

int32_t psx_ws_bg2d_stream_left(int32_t x) { return psx_ws_bg2d_startx(x); }

int32_t psx_ws_bg2d_stream_right(int32_t x) { return streaming() ? x + ceil16(hook_view().right) : x; }

int32_t psx_ws_bg2d_startcol(int32_t column, int32_t mask) {
    if (!streaming()) return column;
    frame_work();
    return (column - extra_left(hook_view())) & mask;
}

int32_t psx_ws_bg2d_cols(int32_t n) {
    // Kept in 4:3 frames too: the first widened frame refills that many.
    g_bg2d_native_cols = n;
    if (!streaming()) return n;
    frame_work();
    const WsView v = hook_view();
    return n + extra_left(v) + extra_right(v);
}

int psx_ws_bg2d_undercap(int32_t count, int32_t cap) {
    if (streaming()) {
        const WsView v = hook_view();
        // The configured cap may lie anywhere up to 4,294,967,295.
        if (extra_left(v) + extra_right(v) > 0) return static_cast<int64_t>(count) < int64_t{g_bg2d_packet_cap};
    }
    return count < cap;
}

int32_t psx_ws_brin_bg_startx(int32_t x) { return psx_ws_bg2d_startx(x); }
int32_t psx_ws_brin_bg_stream_left(int32_t x) { return psx_ws_bg2d_startx(x); }
int32_t psx_ws_brin_bg_stream_right(int32_t x) { return psx_ws_bg2d_stream_right(x); }
int32_t psx_ws_brin_bg_startcol(int32_t column) {
    return streaming() ? psx_ws_bg2d_startcol(column, 63) : column;
}
int32_t psx_ws_brin_bg_cols(int32_t n) { return psx_ws_bg2d_cols(n); }
int psx_ws_brin_bg_undercap(int32_t count) { return psx_ws_bg2d_undercap(count, 1000); }
uint32_t psx_ws_brin_bg_bufbase(uint32_t base) { return base; }

void psx_ws_brin_bg_stage_init(void) {
    const int32_t f = static_cast<int32_t>(frame_now());
    if (ws_mode != 2 || !ws_clear_reveal || s_stage_frame == f) return;
    s_stage_frame = f;
    g_brin_void_generation++;
    if (have_arena()) return;
    for (uint32_t i = 0; i < std::min<uint32_t>(ws_fb_n, 4); ++i)
        gr_wide_clear_margins(static_cast<int>(ws_fb_base[i]), 0, 512, 0, 3);
}

void psx_ws_brin_bg_refill_all(void) {
    if (have_arena() || !g_brin_freshfix || !wide() || reveal() <= 0) return;
    g_brin_refill_cols = 0;
    struct Write {
        void operator()(uint32_t at, uint32_t tile) const { psx_host_write_half(at, tile); }
        void column_done() const { g_brin_refill_cols++; }
    };
    walk_rings(Write{});
}

int gpu_ws_brin_set_freshfix(int on) { return g_brin_freshfix = on != 0; }
int gpu_ws_brin_freshfix_get(void) { return g_brin_freshfix; }
int gpu_ws_brin_refill_cols(void) { return g_brin_refill_cols; }

int gpu_ws_brin_validate(int* out_bad) {
    struct Compare {
        int* total;
        int* bad;
        void operator()(uint32_t at, uint32_t tile) const {
            ++*total;
            if ((psx_read_half_raw(at) & 0xFFFFu) != tile) ++*bad;
        }
        void column_done() const {}
    };
    int total = 0, bad = 0;
    walk_rings(Compare{&total, &bad});
    if (out_bad) *out_bad = bad;
    return total;
}

void gpu_ws_adaptive_reset(void) {
    ws_view_camera_addr = ws_view_min_addr = ws_view_max_addr = ws_view_active_addr = 0;
    ws_view_manual = ws_view_bounds_override = ws_view_bounds_min = ws_view_bounds_max = 0;
    ws_view = WsView{};
    ws_view_frame = -1;
    ws_view_layer = -1;
    ws_view_independent_mask = 0;
    for (ViewLayer& l : s_layers) l = ViewLayer{};
    gpu_ws_bg2d_configure(0x800971F8u, 0x800A21B8u, 0x800CD338u, 0x8008EC10u, 64, 3, 84, 1000);
    g_bg2d_native_cols = 21;
    g_bg2d_parent_links = 1;
    g_brin_freshfix = 1;
    g_brin_refill_frame = -1;
    g_brin_refill_cols = 0;
    g_brin_void_generation = 1;
    g_bg2d_host_base = g_bg2d_host_size = g_bg2d_host_generation = 0;
    s_stage_frame = -1;
}

}  // extern "C"

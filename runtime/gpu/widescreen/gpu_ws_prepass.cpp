// The UI pre-pass over GP0 linked lists, its groups, and the HUD transforms
// of x-scale widescreen.
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>

#include "runtime/core/mod_arena.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gte/gte_hooks.h"

WsUiItem ws_ui_prepass[WS_UI_MAX_ITEMS];
uint32_t ws_ui_prepass_count = 0;
uint32_t ws_ui_prepass_node_count = 0;
uint32_t ws_ui_prepass_gen = 1;
uint16_t ws_ui_prepass_rank = 0xFFFF;
int ws_auto_ui_dense = 0;
uint32_t ws_ui_reject[WS_UI_REJECT_KINDS];
uint32_t ws_ui_stale_why[6];
uint32_t ws_ui_stale_addr = 0;
uint64_t ws_auto_ui_candidate_count = 0, ws_auto_ui_transform_count = 0;
int32_t ws_shared_ui_copy = -1;
int ws_full_2d = 0;
int ws_clear_reveal = 0;

namespace {

constexpr uint16_t kNoRank = 0xFFFF;
constexpr uint32_t kMaxWalk = 262145;
constexpr uint32_t kNoSource = 0xFFFFFFFFu;

int s_squash = 0, s_in_place = 0, s_proportional = 0;
WsUiNode s_nodes[WS_UI_MAX_NODES];
uint16_t s_order[WS_UI_MAX_NODES];
uint32_t s_order_gen = 0, s_order_count = 0xFFFFFFFFu;

struct RankDrop {
    int32_t x, y, w, h;
    uint16_t rank;
    uint8_t opcode;
};
RankDrop s_rankdrop[8];
uint32_t s_rankdrop_count = 0;

// What a walk over one list tracks: the drawing area, the offset, the
// display, the rank of the node being parsed and the top drawing rank.
struct ListWalk {
    GpuDisplayInfo display;
    int32_t area_left, area_right, offset_x;
    uint16_t rank, top;
};

ListWalk s_native;
int s_native_active = 0;
uint32_t s_native_nodes = 0;

int32_t display_height(const GpuDisplayInfo& d) { return d.height ? static_cast<int32_t>(d.height) : 240; }

bool transforms_active() { return ws_xscale_active() && !(ws_mode != 0 && gpu_ws_present_native_43()); }

bool prepass_wanted() { return s_squash && transforms_active(); }

void empty_prepass() {
    ws_ui_prepass_count = 0;
    ws_ui_prepass_node_count = 0;
    ws_ui_prepass_rank = kNoRank;
    ws_auto_ui_dense = 0;
}

void reset_prepass() {
    ++ws_ui_prepass_gen;
    empty_prepass();
    std::fill(std::begin(ws_ui_reject), std::end(ws_ui_reject), 0u);
    s_rankdrop_count = 0;
}

void stale(int reason, uint32_t key) {
    ++ws_ui_prepass_gen;
    ++ws_ui_reject[WS_UI_REJECT_STALE];
    ++ws_ui_stale_why[reason];
    ws_ui_stale_addr = key;
    empty_prepass();
}

int32_t sext11(uint32_t v) { return static_cast<int32_t>((v & 0x7FF) ^ 0x400) - 0x400; }

int32_t origin_x(const ListWalk& w) {
    const int32_t dw = static_cast<int32_t>(w.display.width);
    if (w.area_right - w.area_left + 1 == dw) return w.area_left;
    const uint32_t n = std::min<uint32_t>(ws_fb_n, 4);
    for (uint32_t i = 0; i < n; ++i) {
        if (static_cast<int32_t>(ws_fb_base[i]) == w.area_left) return w.area_left;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t b = static_cast<int32_t>(ws_fb_base[i]);
        if (b >= 0 && b <= w.area_left && w.area_left < b + dw) return b;
    }
    return static_cast<int32_t>(w.display.display_x);
}

int32_t vertex_x(uint32_t w) { return sext11(w); }
int32_t vertex_y(uint32_t w) { return sext11(w >> 16); }

void add_item(const uint32_t* words, uint32_t count, uint32_t address, const ListWalk& walk) {
    if (walk.rank == kNoRank) return;
    if (ws_ui_prepass_count >= WS_UI_MAX_ITEMS) {
        ++ws_ui_reject[WS_UI_REJECT_CAP];
        return;
    }
    const uint8_t op = static_cast<uint8_t>(words[0] >> 24);
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool not_axis = false;
    const bool rect = op >= 0x60 && op <= 0x7F, poly = op >= 0x20 && op <= 0x3F;
    const bool textured = (op & 0x04) != 0, shaded = (op & 0x10) != 0;
    if (rect) {
        if (count < 2) return;
        x = vertex_x(words[1]);
        y = vertex_y(words[1]);
        static const int32_t kFixed[4] = {0, 1, 8, 16};
        const int size = (op >> 3) & 3;
        if (size) {
            w = h = kFixed[size];
        } else if (textured && count >= 4) {
            w = static_cast<int32_t>(words[3] & 0x3FF);
            h = static_cast<int32_t>((words[3] >> 16) & 0x1FF);
        } else if (!textured && count >= 3) {
            w = std::min<int32_t>(static_cast<int32_t>(words[2] & 0xFFFF), 1023);
            h = std::min<int32_t>(static_cast<int32_t>(words[2] >> 16), 511);
        }
        if (w == 0 || h == 0) {
            ++ws_ui_reject[WS_UI_REJECT_DEGENERATE];
            return;
        }
    } else if (poly) {
        const bool quad = (op & 0x08) != 0;
        const uint32_t stride = 1 + (textured ? 1 : 0) + (shaded ? 1 : 0);
        const int n = quad ? 4 : 3;
        int32_t xs[4] = {}, ys[4] = {};
        for (int k = 0; k < n; ++k) {
            const uint32_t at = 1 + stride * static_cast<uint32_t>(k);
            if (at >= count) return;
            xs[k] = vertex_x(words[at]);
            ys[k] = vertex_y(words[at]);
        }
        const int32_t x0 = *std::min_element(xs, xs + n), x1 = *std::max_element(xs, xs + n);
        const int32_t y0 = *std::min_element(ys, ys + n), y1 = *std::max_element(ys, ys + n);
        x = x0;
        y = y0;
        w = x1 - x0;
        h = y1 - y0;
        not_axis = !quad || !ws_axis_aligned_quad(xs, ys);
        if (quad && not_axis) ++ws_ui_reject[WS_UI_REJECT_NOT_AXIS];
    } else {
        ++ws_ui_reject[WS_UI_REJECT_OPCODE];
        return;
    }
    const int32_t origin = origin_x(walk);
    x = walk.offset_x + x - origin;
    const int32_t W = ws_disp_w(), H = display_height(walk.display);
    if ((x <= W / 64 && x + w >= W - W / 64) || (w > W / 2 && h > H / 4) || (w >= W / 4 && h >= H / 2)) {
        ++ws_ui_reject[WS_UI_REJECT_TOO_BIG];
        return;
    }
    const int32_t c = y + h / 2;
    uint32_t v = 0, family = 1;
    if (rect) {
        v = count > 2 ? (words[2] >> 16) * 0x9E3779B1u : 0;
        family = 2;
    } else if (textured) {
        const uint32_t page_word = shaded ? 5 : 4;
        const uint32_t page = page_word < count ? words[page_word] >> 16 : 0;
        v = ((words[2] >> 16) * 0x9E3779B1u) ^ ((page << 11) & 0xFF800u);
    }
    if (c >= 0) v ^= (static_cast<uint32_t>(c / 24) << 3) & 0xFF;
    WsUiItem& it = ws_ui_prepass[ws_ui_prepass_count];
    it = WsUiItem{};
    it.group_key = v == family ? 1 : (v ^ family);
    it.x = x;
    it.w = w;
    it.y = it.list_y = y;
    it.h = it.list_h = h;
    it.root = static_cast<int32_t>(ws_ui_prepass_count);
    it.key = psx_gpu_packet_key(address);
    it.rank = walk.rank;
    it.offset_delta = walk.offset_x - origin;
    it.opcode = op;
    it.full_width = walk.area_right - walk.area_left + 1 >= static_cast<int32_t>(walk.display.width);
    it.not_axis = not_axis;
    it.count = count;
    it.digest = ws_packet_digest(words, count);
    ++ws_ui_prepass_count;
}

// Parses the commands of one node's words.
void parse_node(const uint32_t* words, uint32_t n, uint32_t first_address, ListWalk& walk) {
    uint32_t i = 0;
    while (i < n) {
        const uint8_t op = static_cast<uint8_t>(words[i] >> 24);
        const int len = gp0_command_word_count(op);
        if (len <= 0 || i + static_cast<uint32_t>(len) > n || (op >= 0xA0 && op <= 0xBF)) break;
        if (op >= 0x20 && op <= 0x7F && walk.rank != kNoRank) walk.top = walk.rank;
        add_item(words + i, std::min<uint32_t>(static_cast<uint32_t>(len), 12), first_address + 4 * i, walk);
        if (op == 0xE3) walk.area_left = static_cast<int32_t>(words[i] & 0x3FF);
        if (op == 0xE4) walk.area_right = static_cast<int32_t>(words[i] & 0x3FF);
        if (op == 0xE5) walk.offset_x = sext11(words[i]);
        i += static_cast<uint32_t>(len);
    }
}

ListWalk start_walk() {
    ListWalk w{};
    gpu_get_display_info(&w.display);
    w.area_left = static_cast<int32_t>(draw_area_left);
    w.area_right = static_cast<int32_t>(draw_area_right);
    w.offset_x = draw_offset_x;
    w.rank = w.top = kNoRank;
    return w;
}

bool overlap_x(const WsUiBox& a, const WsUiBox& b) { return a.x < b.x + b.w && b.x < a.x + a.w; }
int32_t gap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) { return std::max(0, std::max(a0, b0) - std::min(a1, b1)); }
int32_t gap_y(const WsUiBox& a, const WsUiBox& b) { return gap(a.y, a.y + a.h, b.y, b.y + b.h); }
int32_t gap_x(const WsUiBox& a, const WsUiBox& b) { return gap(a.x, a.x + a.w, b.x, b.x + b.w); }

WsUiBox box_of(const WsUiItem& it) { return WsUiBox{it.group_key, it.x, it.w, it.y, it.h, 0, it.root}; }

bool backing_panel(uint8_t op) {
    return (op >= 0x28 && op <= 0x2B) || (op >= 0x38 && op <= 0x3B) || (op >= 0x60 && op <= 0x63);
}

bool contains(const WsUiItem& outer, const WsUiItem& inner) {
    return outer.x <= inner.x && inner.x + inner.w <= outer.x + outer.w && outer.y <= inner.y &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Appends to a text kept terminated within size bytes.
__attribute__((format(printf, 4, 5))) void append(char* buf, int size, int* len, const char* fmt, ...) {
    if (*len >= size - 1) return;
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf + *len, static_cast<size_t>(size - *len), fmt, ap);
    va_end(ap);
    if (n > 0) *len = std::min(size - 1, *len + n);
}

// On a split screen outside native wide, a small group drawn across the
// middle of a full-width area is each player's: it is drawn once centred
// in each half.
void mark_shared_groups(uint32_t n, int32_t W, int32_t H) {
    if (!gpu_ws_local_viewport_cfg() || ws_mode == 2 || !gpu_last_frame_vertical_split_screen()) return;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t root = ws_ui_prepass[i].root;
        if (root != static_cast<int32_t>(i)) continue;  // once per group, at its root
        int32_t l = INT32_MAX, r = INT32_MIN, t = INT32_MAX, b = INT32_MIN;
        bool full = true;
        for (uint32_t k = 0; k < n; ++k) {
            const WsUiItem& it = ws_ui_prepass[k];
            if (it.root != root) continue;
            full = full && it.full_width;
            l = std::min(l, it.x), r = std::max(r, it.x + it.w), t = std::min(t, it.y), b = std::max(b, it.y + it.h);
        }
        if (!full || l >= W / 2 || r <= W / 2 || r - l > W / 2 || b - t > H / 4) continue;
        for (uint32_t k = 0; k < n; ++k) {
            WsUiItem& it = ws_ui_prepass[k];
            if (it.root != root) continue;
            it.shared = 1;
            it.anchor = gpu_ws_netplay_local_viewport_base_x() + W / 2 - it.offset_delta;
        }
    }
}

// Whether 32 or more retained items make a dense list. On a netplay split
// screen presented native-wide the halves carry each player's own HUD, so
// the list is dense only while the state gate says the split is not in use.
bool dense_list() {
    if (ws_draw_cfg.gte_game_mode) return false;
    const bool split_recent = split_recent_left_age <= 8 && split_recent_right_age <= 8;
    if (gpu_ws_local_viewport_cfg() && gpu_ws_local_viewport_native() && split_recent)
        return !gpu_last_frame_vertical_split_screen();
    return true;
}

void finalize(uint16_t top) {
    const uint32_t n = ws_ui_prepass_count;
    if (n == 0) return;
    if (top == kNoRank) {
        ws_ui_reject[WS_UI_REJECT_RANK] += n;
        ws_ui_prepass_count = 0;
        return;
    }
    ws_ui_prepass_rank = top;
    GpuDisplayInfo display{};
    gpu_get_display_info(&display);
    const int32_t W = ws_disp_w();
    const int32_t small_h = display.height ? static_cast<int32_t>(display.height) / 4 : 60;
    static uint8_t keep[WS_UI_MAX_ITEMS];
    int lower = -1;
    for (uint32_t i = 0; i < n; ++i) {
        const WsUiItem& it = ws_ui_prepass[i];
        keep[i] = it.rank == top && !it.not_axis;
        if (it.rank < top && !it.not_axis) lower = std::max(lower, static_cast<int>(it.rank));
    }
    for (bool changed = lower >= 0; changed;) {
        changed = false;
        for (uint32_t i = 0; i < n; ++i) {
            const WsUiItem& it = ws_ui_prepass[i];
            if (keep[i] || it.not_axis || it.rank != lower) continue;
            const bool small = it.w <= W / 4 && it.h <= small_h;
            for (uint32_t k = 0; k < n; ++k) {
                if (!keep[k]) continue;
                const WsUiItem& kt = ws_ui_prepass[k];
                const bool panel = backing_panel(it.opcode) && contains(it, kt);
                const bool near = small && overlap_x(box_of(it), box_of(kt)) && gap_y(box_of(it), box_of(kt)) <= 4;
                if (panel || near) {
                    keep[i] = 1;
                    ++ws_ui_reject[WS_UI_BACKING_PANELS];
                    changed = true;
                    break;
                }
            }
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        const WsUiItem& it = ws_ui_prepass[i];
        if (keep[i] || !it.not_axis || it.rank != top) continue;
        bool any = false;
        int32_t l = 0, r = 0, t = 0, b = 0;
        for (uint32_t k = 0; k < n; ++k) {
            const WsUiItem& kt = ws_ui_prepass[k];
            if (!keep[k] || kt.not_axis) continue;
            if (!(kt.x < it.x + it.w && it.x < kt.x + kt.w && kt.y < it.y + it.h && it.y < kt.y + kt.h)) continue;
            if (!any) {
                l = kt.x, r = kt.x + kt.w, t = kt.y, b = kt.y + kt.h;
                any = true;
            } else {
                l = std::min(l, kt.x), r = std::max(r, kt.x + kt.w), t = std::min(t, kt.y), b = std::max(b, kt.y + kt.h);
            }
        }
        if (any && l <= it.x && it.x + it.w <= r && t <= it.y && it.y + it.h <= b) {
            keep[i] = 1;
            ++ws_ui_reject[WS_UI_ENCLOSED_PARTS];
        }
    }
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const WsUiItem& it = ws_ui_prepass[i];
        if (!keep[i]) {
            if (s_rankdrop_count < 8) s_rankdrop[s_rankdrop_count++] = RankDrop{it.x, it.y, it.w, it.h, it.rank, it.opcode};
            continue;
        }
        ws_ui_prepass[kept] = it;
        ws_ui_prepass[kept].root = static_cast<int32_t>(kept);
        ++kept;
    }
    ws_ui_reject[WS_UI_REJECT_RANK] += n - kept;
    ws_ui_prepass_count = kept;
    if (kept == 0) return;
    ws_auto_ui_dense = kept >= 32 && dense_list();
    static WsUiBox boxes[WS_UI_MAX_ITEMS];
    for (uint32_t i = 0; i < kept; ++i) boxes[i] = box_of(ws_ui_prepass[i]);
    ws_ui_group_assign(boxes, kept, W, ws_auto_ui_dense, s_in_place);
    const int32_t H = display.height ? static_cast<int32_t>(display.height) : 240;
    for (uint32_t i = 0; i < kept; ++i) {
        WsUiItem& it = ws_ui_prepass[i];
        it.anchor = boxes[i].anchor - it.offset_delta;
        it.root = boxes[i].root;
        int32_t top_row = it.y, bottom_row = it.y + it.h;
        for (uint32_t k = 0; k < kept; ++k) {
            if (boxes[k].root != it.root) continue;
            top_row = std::min(top_row, boxes[k].y);
            bottom_row = std::max(bottom_row, boxes[k].y + boxes[k].h);
        }
        it.edge_y = (top_row + bottom_row) / 2 < H / 2 ? top_row : bottom_row;
    }
    mark_shared_groups(kept, W, H);
}

uint32_t find_root(int64_t* parent, uint32_t i) {
    while (parent[i] != static_cast<int64_t>(i)) {
        parent[i] = parent[parent[i]];
        i = static_cast<uint32_t>(parent[i]);
    }
    return i;
}

int32_t edge_anchor(int32_t left, int32_t right, int32_t W, int in_place) {
    if (in_place) return left + (right - left) / 2;
    const int64_t s = 3 * (static_cast<int64_t>(left) + right);
    if (s < 2 * static_cast<int64_t>(W)) return 0;
    if (s > 4 * static_cast<int64_t>(W)) return W;
    return W / 2;
}

bool read_node_words(uint32_t address, uint32_t n, uint32_t* out) {
    for (uint32_t i = 0; i < n; ++i) {
        if (!ws_guest_word(psx_mod_gpu_dma_resolve_address(address + 4 + 4 * i), &out[i])) return false;
    }
    return true;
}

int compare_order(const void* a, const void* b) {
    const uint16_t ia = *static_cast<const uint16_t*>(a), ib = *static_cast<const uint16_t*>(b);
    if (s_nodes[ia].key != s_nodes[ib].key) return s_nodes[ia].key < s_nodes[ib].key ? -1 : 1;
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

// Half away from zero.
int32_t round_half_away(double v) { return static_cast<int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

int32_t scaled_width(int32_t w) {
    const int64_t h = ws_draw_cfg.xden / 2;
    return std::max<int32_t>(1, static_cast<int32_t>((static_cast<int64_t>(w) * ws_draw_cfg.xnum + h) / ws_draw_cfg.xden));
}

int32_t scale_about(int32_t x, int32_t a) { return a + ws_scale_x(x - a); }

struct Box {
    int32_t x0, y0, x1, y1;
};

// Whole-display and too-big boxes are never moved by the automatic path.
bool left_alone(const Box& b) {
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    const int32_t W = ws_disp_w(), H = d.height ? static_cast<int32_t>(d.height) : 240;
    // The displayed area starts at the local viewport's left edge in a split screen.
    const int32_t L = gpu_ws_netplay_local_viewport_base_x();
    if (b.x0 <= L && b.x1 >= L + W && b.y0 <= 0 && b.y1 >= H) return true;
    return b.x1 - b.x0 > W / 2 && b.y1 - b.y0 > H / 4;
}

double proportional_factor() {
    if (!s_proportional || ws_mode == 2 || ws_draw_cfg.xden <= 0) return 1.0;
    const double d = 1.3333333333333333 * ws_draw_cfg.xnum / ws_draw_cfg.xden;
    return d < 1.0 ? std::sqrt(d) : 1.0;
}

// The explicit-anchor step shared by the three automatic transforms: 1 when
// it moved the points (n x values, optional width).
int explicit_anchor(int32_t* xs, int n, int32_t* w) {
    int32_t a = 0;
    int projected = 0;
    if (!ws_projection_hud_anchor_ex(&a, &projected)) return 0;
    if (projected) {
        const int32_t shift = ws_projected_hud_shift(a);
        for (int i = 0; i < n; ++i) xs[i] += shift;
        return 1;
    }
    for (int i = 0; i < n; ++i) xs[i] = scale_about(xs[i], a);
    if (w) *w = scaled_width(*w);
    return 1;
}

// An item's transform of n x and y values (a rectangle passes its two
// edges and gets its size back from them); counted when count is set.
void apply_item(const WsUiItem& it, int32_t* xs, int32_t* ys, int n, int32_t* w, int32_t* h, bool count = true) {
    const double c = proportional_factor();
    if (c >= 1.0) {
        for (int i = 0; i < n; ++i) xs[i] = scale_about(xs[i], it.anchor);
        if (w) *w = scaled_width(*w);
    } else {
        const double s = static_cast<double>(ws_draw_cfg.xnum) / ws_draw_cfg.xden;
        for (int i = 0; i < n; ++i) {
            xs[i] = it.anchor + round_half_away((xs[i] - it.anchor) * s * c);
            ys[i] = it.edge_y + round_half_away((ys[i] - it.edge_y) * c);
        }
        if (w) *w = std::max(1, xs[1] - xs[0]);
        if (h) *h = std::max(1, ys[1] - ys[0]);
    }
    if (ws_shared_ui_copy >= 0) {
        const int32_t d = ws_shared_ui_delta();
        for (int i = 0; i < n; ++i) xs[i] += d;
    }
    if (count) ++ws_auto_ui_transform_count;
}

// Native wide leaves explicit anchors to its own adjustments and screen tags
// alone.
bool native_wide_claims() {
    return ws_mode == 2 && !gpu_ws_present_native_43() &&
           (ws_explicit_hud_anchor_ex(nullptr, nullptr) || psx_ws_prim_is_tagged());
}

}  // namespace

extern "C" {

void gpu_ws_set_auto_ui_squash(int on) {
    empty_prepass();
    ws_auto_ui_candidate_count = ws_auto_ui_transform_count = 0;
    ++ws_ui_prepass_gen;
    s_squash = on != 0;
}

void gpu_ws_set_auto_ui_in_place(int on) { s_in_place = on != 0; }

void gpu_ws_auto_ui_settings(int* squash, int* in_place) {
    if (squash) *squash = s_squash;
    if (in_place) *in_place = s_in_place;
}
void gpu_ws_set_auto_ui_proportional(int on) { s_proportional = on != 0; }
int gpu_ws_auto_ui_proportional(void) { return s_proportional; }
void gpu_ws_set_full_2d(int on) { ws_full_2d = on != 0; }
void gpu_ws_set_clear_reveal(int on) { ws_clear_reveal = on != 0; }

void gpu_ws_begin_linked_list(void) { gp0_ot_rank = kNoRank; }
void gpu_ws_end_linked_list(void) { gp0_ot_rank = kNoRank; }
void gpu_ws_restore_linked_list_rank(int32_t rank) { gp0_ot_rank = static_cast<uint16_t>(rank); }

void gpu_ws_prepass_linked_list(uint32_t address) {
    reset_prepass();
    if (!prepass_wanted()) return;
    ListWalk walk = start_walk();
    static uint32_t words[256];
    uint32_t next = address & 0xFFFFFF;
    for (uint32_t walked = 0; walked < kMaxWalk; ++walked) {
        const uint32_t node = psx_mod_gpu_dma_resolve_address(next);
        uint32_t header = 0;
        if (ws_ui_prepass_node_count >= WS_UI_MAX_NODES) {
            ++ws_ui_reject[WS_UI_REJECT_CAP];
            break;
        }
        if (!ws_guest_word(node, &header)) break;
        const uint32_t n = header >> 24;
        if (n > 0 && !read_node_words(node, n, words)) break;
        s_nodes[ws_ui_prepass_node_count++] =
            WsUiNode{psx_gpu_packet_key(node), header, n, ws_packet_digest(words, n)};
        ++ws_ui_prepass_gen;
        if (n > 0) parse_node(words, n, node + 4, walk);
        else ++walk.rank;
        if ((header & 0xFFFFFF) == 0xFFFFFF) {
            finalize(walk.top);
            return;
        }
        next = header & 0xFFFFFF;
    }
    ws_ui_prepass_count = 0;
    ws_ui_prepass_node_count = 0;
    ++ws_ui_prepass_gen;
}

void gpu_ws_native_list_begin(void) {
    reset_prepass();
    s_native_active = prepass_wanted();
    s_native = start_walk();
    s_native_nodes = 0;
}

void gpu_ws_native_list_node(uint32_t address, uint32_t header, uint32_t words) {
    (void)words;
    if (!s_native_active) return;
    if (s_native_nodes >= WS_UI_MAX_NODES) {
        ++ws_ui_reject[WS_UI_REJECT_CAP];
        ws_ui_prepass_count = 0;
        ws_ui_prepass_node_count = 0;
        ++ws_ui_prepass_gen;
        s_native_active = 0;
        return;
    }
    ++s_native_nodes;
    const uint32_t n = header >> 24;
    if (n == 0) {
        ++s_native.rank;
        return;
    }
    static uint32_t buf[256];
    if (read_node_words(address, n, buf)) parse_node(buf, n, address + 4, s_native);
}

void gpu_ws_native_list_end(void) {
    if (s_native_active) finalize(s_native.top);
    s_native_active = 0;
}

const WsUiNode* ws_ui_prepass_find_node(uint32_t key) {
    const uint32_t n = ws_ui_prepass_node_count;
    if (s_order_gen != ws_ui_prepass_gen || s_order_count != n) {
        for (uint32_t i = 0; i < n; ++i) s_order[i] = static_cast<uint16_t>(i);
        std::qsort(s_order, n, sizeof s_order[0], compare_order);
        s_order_gen = ws_ui_prepass_gen;
        s_order_count = n;
    }
    uint32_t lo = 0, hi = n;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (s_nodes[s_order[mid]].key < key) lo = mid + 1;
        else hi = mid;
    }
    return lo < n && s_nodes[s_order[lo]].key == key ? &s_nodes[s_order[lo]] : nullptr;
}

void gpu_ws_validate_linked_list_header(uint32_t address, uint32_t header) {
    if (ws_ui_prepass_node_count == 0) return;
    const uint32_t key = psx_gpu_packet_key(address);
    const WsUiNode* node = ws_ui_prepass_find_node(key);
    if (!node) stale(2, key);
    else if (node->header != header) stale(3, key);
}

void gpu_ws_validate_linked_list_node(uint32_t address, uint32_t words) {
    if (ws_ui_prepass_node_count == 0) return;
    const uint32_t key = psx_gpu_packet_key(address);
    const WsUiNode* node = ws_ui_prepass_find_node(key);
    if (!node) {
        stale(2, key);
        return;
    }
    if (node->count != words) {
        stale(4, key);
        return;
    }
    static uint32_t buf[256];
    if (words > 255 || !read_node_words(address, words, buf) || ws_packet_digest(buf, words) != node->digest)
        stale(5, key);
}

const WsUiItem* ws_auto_ui_item(void) {
    if (!s_squash || !transforms_active() || gp0_cmd_source_addr == kNoSource) return nullptr;
    const uint32_t key = psx_gpu_packet_key(gp0_cmd_source_addr);
    for (uint32_t i = 0; i < ws_ui_prepass_count; ++i) {
        const WsUiItem& it = ws_ui_prepass[i];
        if (it.key != key) continue;
        const int n = gp0_words_needed;
        if (n > 0 && n <= 16 && static_cast<int32_t>(it.count) == std::min(n, 12) &&
            it.digest == ws_packet_digest(gp0_cmd_buf, it.count)) {
            ++ws_auto_ui_candidate_count;
            return &it;
        }
        stale(1, key);
        return nullptr;
    }
    return nullptr;
}

void ws_ui_group_assign(WsUiBox* items, uint32_t n, int32_t W, int dense, int in_place) {
    if (n == 0 || W <= 0) return;
    if (dense) {
        for (uint32_t i = 0; i < n; ++i) {
            items[i].anchor = W / 2;
            items[i].root = static_cast<int32_t>(i);
        }
        return;
    }
    int64_t* parent = new (std::nothrow) int64_t[n];
    if (!parent) {
        for (uint32_t i = 0; i < n; ++i) {
            items[i].anchor = edge_anchor(items[i].x, items[i].x + items[i].w, W, in_place);
            items[i].root = static_cast<int32_t>(i);
        }
        return;
    }
    for (uint32_t i = 0; i < n; ++i) parent[i] = i;
    for (uint32_t a = 0; a < n; ++a) {
        for (uint32_t b = a + 1; b < n; ++b) {
            const WsUiBox &A = items[a], &B = items[b];
            const bool same_key = A.group_key == B.group_key;
            bool join;
            if (overlap_x(A, B)) join = gap_y(A, B) <= 4 || same_key;
            else join = (same_key && gap_x(A, B) <= 24) || (b == a + 1 && gap_x(A, B) <= 24 && gap_y(A, B) <= 4);
            if (!join) continue;
            const uint32_t ra = find_root(parent, a), rb = find_root(parent, b);
            if (ra != rb) parent[rb] = ra;
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t r = find_root(parent, i);
        int32_t left = items[i].x, right = items[i].x + items[i].w;
        for (uint32_t k = 0; k < n; ++k) {
            if (find_root(parent, k) != r) continue;
            left = std::min(left, items[k].x);
            right = std::max(right, items[k].x + items[k].w);
        }
        items[i].anchor = edge_anchor(left, right, W, in_place);
        items[i].root = static_cast<int32_t>(r);
    }
    delete[] parent;
}

int32_t ws_ui_anchor_for_bounds(int32_t x, int32_t w, int32_t display_w) {
    return edge_anchor(x, x + w, display_w, 0);
}

int32_t ws_scale_x(int32_t v) {
    const int64_t num = ws_draw_cfg.xnum, den = ws_draw_cfg.xden;
    if (den == 0) return v;
    const int64_t h = den / 2;
    return static_cast<int32_t>((v * num + (v < 0 ? -h : h)) / den);
}

int ws_projection_hud_anchor_ex(int32_t* anchor, int* projected) {
    int side = 0, proj = 0;
    if (!ws_explicit_hud_anchor_ex(&side, &proj)) return 0;
    const int32_t W = ws_disp_w();
    if (anchor) *anchor = gpu_ws_netplay_local_viewport_base_x() + (side < 0 ? 0 : (side == 0 ? W / 2 : W));
    if (projected) *projected = proj;
    return 1;
}

int32_t ws_projected_hud_shift(int32_t a) {
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    // The centre of the displayed area: of the local half in a split screen.
    int32_t left = 0;
    const int32_t g = ws_local_viewport_layout(&left, nullptr, nullptr, nullptr) ? left + static_cast<int32_t>(d.width) / 4
                      : d.width                                                    ? static_cast<int32_t>(d.width) / 2
                                                                                   : 160;
    return (a + ws_scale_x(-a)) - (g + ws_scale_x(-g));
}

int ws_axis_aligned_quad(const int32_t x[4], const int32_t y[4]) {
    const int32_t x0 = std::min({x[0], x[1], x[2], x[3]}), x1 = std::max({x[0], x[1], x[2], x[3]});
    const int32_t y0 = std::min({y[0], y[1], y[2], y[3]}), y1 = std::max({y[0], y[1], y[2], y[3]});
    if (x0 == x1 || y0 == y1) return 0;
    int seen = 0;
    for (int i = 0; i < 4; ++i) {
        if ((x[i] != x0 && x[i] != x1) || (y[i] != y0 && y[i] != y1)) return 0;
        seen |= 1 << ((x[i] == x1 ? 1 : 0) | (y[i] == y1 ? 2 : 0));
    }
    return seen == 0xF;
}

int32_t ws_shared_ui_delta(void) {
    if (ws_shared_ui_copy < 0) return 0;
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    // In a split screen the copies share the local viewport, half the display.
    const int32_t w = ws_local_viewport_layout(nullptr, nullptr, nullptr, nullptr) ? static_cast<int32_t>(d.width) / 2
                      : d.width                                                  ? static_cast<int32_t>(d.width)
                                                                                 : 320;
    return (ws_shared_ui_copy ? 3 * w / 4 : w / 4) - w / 2;
}

int ws_auto_ui_transform_rect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    if (!transforms_active() || native_wide_claims()) return 0;
    if (explicit_anchor(x, 1, w)) return 1;
    if (left_alone(Box{*x, *y, *x + *w, *y + *h})) return 0;
    const WsUiItem* it = ws_auto_ui_item();
    if (!it) return 0;
    int32_t xs[2] = {*x, *x + *w}, ys[2] = {*y, *y + *h};
    apply_item(*it, xs, ys, 2, w, h);
    *x = xs[0];
    *y = ys[0];
    return 1;
}

int ws_auto_ui_transform_quad(int32_t x[4], int32_t y[4]) {
    if (!transforms_active() || native_wide_claims()) return 0;
    if (explicit_anchor(x, 4, nullptr)) return 1;
    if (ws_axis_aligned_quad(x, y)) {
        const Box b{std::min({x[0], x[1], x[2], x[3]}), std::min({y[0], y[1], y[2], y[3]}),
                    std::max({x[0], x[1], x[2], x[3]}), std::max({y[0], y[1], y[2], y[3]})};
        if (left_alone(b)) return 0;
    }
    const WsUiItem* it = ws_auto_ui_item();
    if (!it) return 0;
    apply_item(*it, x, y, 4, nullptr, nullptr);
    return 1;
}

int ws_auto_ui_transform_part(int32_t x[3], int32_t y[3]) {
    if (!transforms_active() || native_wide_claims()) return 0;
    if (explicit_anchor(x, 3, nullptr)) return 1;
    const WsUiItem* it = ws_auto_ui_item();
    if (!it) return 0;
    apply_item(*it, x, y, 3, nullptr, nullptr);
    return 1;
}

int gpu_ws_copy_presented_ui(uint32_t address, const uint32_t* words, uint32_t count, int32_t* x, int32_t* y, int n,
                              int keep_width) {
    if (!s_squash || (n != 3 && n != 4) || !transforms_active() || !words || !x || !y || count == 0) return 0;
    const uint32_t key = psx_gpu_packet_key(address), kept = std::min<uint32_t>(count, 12);
    const uint64_t digest = ws_packet_digest(words, kept);
    const WsUiItem* found = nullptr;
    for (uint32_t i = 0; i < ws_ui_prepass_count && !found; ++i) {
        const WsUiItem& it = ws_ui_prepass[i];
        if (it.key == key && it.count == kept && it.digest == digest) found = &it;
    }
    if (!found) return 0;
    const int32_t x0 = *std::min_element(x, x + n), x1 = *std::max_element(x, x + n);
    if (left_alone(Box{x0, *std::min_element(y, y + n), x1, *std::max_element(y, y + n)})) return 0;
    int32_t before[4];
    std::copy(x, x + n, before);
    apply_item(*found, x, y, n, nullptr, nullptr, false);
    if (keep_width && proportional_factor() >= 1.0) {
        // The box keeps its scaled width exactly, whatever rounding did to
        // each vertex.
        const int32_t left = scale_about(x0, found->anchor) + ws_shared_ui_delta();
        const int32_t right = left + scaled_width(x1 - x0);
        for (int i = 0; i < n; ++i) x[i] = before[i] == x1 ? right : left;
    }
    return 1;
}

int ws_rect_anchor_transform(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    if (!transforms_active()) return 0;
    int32_t a = 0;
    if (ws_tagged_anchor(&a)) {
        *x = scale_about(*x, a);
        *w = scaled_width(*w);
        return 1;
    }
    return ws_auto_ui_transform_rect(x, y, w, h);
}

int32_t ws_sprt_fixed_transform(int32_t* x, int32_t* y, int32_t w, int32_t* h) {
    int32_t drawn = w;
    if (ws_rect_anchor_transform(x, y, &drawn, h)) return drawn;
    if (!transforms_active() || !ws_draw_cfg.hud_sprt) return 0;
    // Thirds of the displayed area, which in a split screen is the local
    // player's half: measured from its left edge, over its guest width.
    const int32_t lx = gpu_ws_netplay_local_viewport_base_x();
    const int64_t W = ws_disp_w();
    const int64_t e = 3 * (2 * (static_cast<int64_t>(*x) - lx) + w);
    const int32_t a = lx + static_cast<int32_t>(e < 2 * W ? 0 : (e > 4 * W ? W : W / 2));
    *x = scale_about(*x, a);
    return scaled_width(w);
}

void ws_screen_transform_quad(int32_t x[4]) {
    if (!transforms_active()) return;
    const WsScreenTag* t = ws_screen_tag();
    if (!t) return;
    if (t->x0 >= t->x1) {
        for (int i = 0; i < 4; ++i) x[i] = scale_about(x[i], t->anchor);
        return;
    }
    const int64_t l = scale_about(t->x0, t->left_anchor), r = scale_about(t->x1, t->right_anchor);
    const int64_t span = t->x1 - t->x0, m = r - l;
    for (int i = 0; i < 4; ++i) {
        const int64_t num = m * (x[i] - t->x0);
        x[i] = static_cast<int32_t>(l + (num + (num < 0 ? -span / 2 : span / 2)) / span);
    }
}

// The pre-pass part of a render-pass checkpoint.
static const WsStatePart* prepass_parts(size_t* n) {
    static const WsStatePart parts[] = {
        {ws_ui_prepass, sizeof ws_ui_prepass},
        {&ws_ui_prepass_count, sizeof ws_ui_prepass_count},
        {s_nodes, sizeof s_nodes},
        {&ws_ui_prepass_node_count, sizeof ws_ui_prepass_node_count},
        {&ws_ui_prepass_gen, sizeof ws_ui_prepass_gen},
        {&ws_ui_prepass_rank, sizeof ws_ui_prepass_rank},
        {&ws_auto_ui_dense, sizeof ws_auto_ui_dense},
    };
    *n = sizeof parts / sizeof parts[0];
    return parts;
}

uint32_t ws_frame_state_bytes(void) {
    size_t n = 0;
    const WsStatePart* parts = prepass_parts(&n);
    return ws_tags_state_bytes() + ws_state_parts_bytes(parts, n);
}

void ws_frame_state_save(void* out) {
    ws_pass_scene_save();
    uint8_t* p = static_cast<uint8_t*>(out);
    ws_tags_state_save(p);
    size_t n = 0;
    const WsStatePart* parts = prepass_parts(&n);
    ws_state_parts_save(parts, n, p + ws_tags_state_bytes());
}

void ws_frame_state_restore(const void* in) {
    const uint8_t* p = static_cast<const uint8_t*>(in);
    ws_tags_state_restore(p);
    size_t n = 0;
    const WsStatePart* parts = prepass_parts(&n);
    ws_state_parts_restore(parts, n, p + ws_tags_state_bytes());
    // The restored generation may come round again over other nodes: the
    // node index is sorted afresh at its next use.
    s_order_count = 0xFFFFFFFFu;
}

int psx_ws_ui_groups_json(char* buf, int size) {
    if (!buf || size <= 0) return 0;
    int len = 0;
    int32_t disp_x = 0, disp_w = 0;
    if (!ws_local_viewport_layout(&disp_x, nullptr, &disp_w, nullptr)) {
        GpuDisplayInfo d{};
        gpu_get_display_info(&d);
        disp_x = 0;
        disp_w = d.width ? static_cast<int32_t>(d.width) : 320;
    }
    const int active = ws_draw_cfg.xnum != ws_draw_cfg.xden && !(ws_mode != 0 && gpu_ws_present_native_43());
    const uint32_t* r = ws_ui_reject;
    append(buf, size, &len, "\"active\":%d,\"squash\":%d,\"dense\":%d,\"rank\":%d,\"disp_x\":%d,\"disp_w\":%d,\"join_gap\":%d,"
        "\"rejected\":{\"opcode\":%u,\"not_axis\":%u,\"degenerate\":%u,\"too_big\":%u,\"cap\":%u,\"rank\":%u,"
        "\"stale\":%u},\"stale_why\":[%u,%u,%u,%u,%u],\"stale_addr\":\"0x%08X\",\"backing_panels\":%u,"
        "\"enclosed_parts\":%u,\"n\":%u,",
        active, s_squash, ws_auto_ui_dense, ws_ui_prepass_rank == kNoRank ? -1 : int{ws_ui_prepass_rank}, disp_x,
        disp_w, 24, r[WS_UI_REJECT_OPCODE], r[WS_UI_REJECT_NOT_AXIS], r[WS_UI_REJECT_DEGENERATE],
        r[WS_UI_REJECT_TOO_BIG], r[WS_UI_REJECT_CAP], r[WS_UI_REJECT_RANK], r[WS_UI_REJECT_STALE], ws_ui_stale_why[1],
        ws_ui_stale_why[2], ws_ui_stale_why[3], ws_ui_stale_why[4], ws_ui_stale_why[5], ws_ui_stale_addr,
        r[WS_UI_BACKING_PANELS], r[WS_UI_ENCLOSED_PARTS], ws_ui_prepass_count);
    append(buf, size, &len, "\"rank_dropped\":[");
    for (uint32_t i = 0; i < s_rankdrop_count && size - len >= 120; ++i) {
        const RankDrop& d = s_rankdrop[i];
        append(buf, size, &len, "%s{\"op\":\"%02x\",\"rank\":%u,\"x\":%d,\"w\":%d,\"y\":%d,\"h\":%d}", i ? "," : "", unsigned{d.opcode},
            unsigned{d.rank}, d.x, d.w, d.y, d.h);
    }
    append(buf, size, &len, "],\"items\":[");
    for (uint32_t i = 0; i < ws_ui_prepass_count && size - len >= 220; ++i) {
        const WsUiItem& it = ws_ui_prepass[i];
        const int32_t mid = it.y + it.h / 2;
        append(buf, size, &len, "%s{\"i\":%u,\"op\":\"%02x\",\"key\":\"%08x\",\"root\":%u,\"x\":%d,\"w\":%d,\"y\":%d,\"h\":%d,\"band\":%u,"
            "\"family\":%u,\"anchor\":%d,\"src\":\"%08x\"}",
            i ? "," : "", i, unsigned{it.opcode}, it.group_key, static_cast<uint32_t>(it.root), it.x, it.w, it.y, it.h,
            mid < 0 ? 0u : static_cast<uint32_t>(mid / 24) & 31u, it.opcode < 0x60 ? 1u : 2u, it.anchor, it.key);
    }
    append(buf, size, &len, "]");
    return len;
}

}  // extern "C"

// Widescreen packet tags and roles, and the backdrop decision.
#include "runtime/gpu/widescreen/gpu_ws_tags.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "psx_memory.h"
#include "runtime/core/mod_arena.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_command.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_scene.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/widescreen_sites.h"

WsDrawConfig ws_draw_cfg = {4, 3, 1, 1, 0, 0, 0};

namespace {

constexpr uint32_t kNoSource = 0xFFFFFFFFu;
constexpr uint32_t kLongAgo = static_cast<uint32_t>(-1000);
constexpr int kProbes = 8;
constexpr int kRoleProbes = 4;
constexpr uint32_t kMaxAge = 2;

// A digest-bound tag. `value` holds the repeat argument or the feedback
// value; `factor` the radial mask's radius factor.
struct Tag {
    uint32_t key, stamp;
    int8_t side;
    uint8_t used, projected;
    uint32_t count;
    uint64_t digest;
    uint32_t value;
    float factor;
};

struct Role {
    uint32_t key, stamp;
    int8_t hud;
    uint8_t world;
};

template <int N>
struct TagTable {
    Tag slot[N];
};

TagTable<4096> s_hud, s_background, s_reveal_clear, s_screen_mask, s_reveal_edge, s_radial;
TagTable<256> s_repeat, s_feedback;
WsScreenTag s_screen[4096];
Role s_roles[4096];

int s_background_used = 0, s_reveal_edge_used = 0;
uint32_t s_background_frame = kLongAgo;
uint32_t s_last_tag_stamp = kLongAgo;
WsTagStats s_hud_stats{}, s_background_stats{};

int s_phase_backdrop = 0, s_flat_backdrop = 0, s_textured_edges = 0;
uint32_t s_bg_phase_frame = kNoSource;
int s_bg_phase_over = 0;
uint32_t s_last_3d_stamp = kLongAgo;

int s_dbg_mode = 0;
uint32_t s_dbg_lo = 0, s_dbg_hi = 0, s_dbg_clut = 0;
uint32_t s_dbg_match_n = 0, s_dbg_match_tagged = 0;
uint32_t s_bdg_src_frame = kNoSource, s_bdg_src_lo = 0, s_bdg_src_hi = 0;

bool native_wide_on() { return ws_mode == 2 && ws_wide_aspect(); }
bool recent(uint32_t stamp) { return ws_frame() - stamp <= kMaxAge; }
bool source_known() { return gp0_cmd_source_addr != kNoSource; }
uint32_t source_key() { return psx_gpu_packet_key(gp0_cmd_source_addr); }
uint32_t header_key() { return psx_gpu_packet_key(gp0_cmd_source_addr - 4); }

uint64_t executing_digest() {
    const int n = gp0_words_needed;
    if (n <= 0 || n > 16) return 0;
    return ws_packet_digest(gp0_cmd_buf, static_cast<uint32_t>(n));
}

// A packet read for tagging: its first command word is at a + 4.
struct Packet {
    uint32_t words[12];
    uint32_t count;
    uint8_t opcode;
    uint64_t digest;
};

bool in_guest_ram(uint32_t address, uint32_t length) {
    const uint32_t p = address & 0x1FFFFFFFu;
    return p < g_psx_ram_size && g_psx_ram_size - p >= length;
}

bool read_packet(uint32_t a, Packet* p) {
    if ((a & 3) != 0 || a == 0xFFFFFFFCu) return false;
    const uint32_t first = a + 4;
    if (!in_guest_ram(first, 4) && !psx_mod_gpu_dma_memory_contains(first, 4)) return false;
    uint32_t w0 = 0;
    if (!ws_guest_word(first, &w0)) return false;
    const int8_t op = static_cast<int8_t>(w0 >> 24);
    if (op < 32) return false;
    const int n = gp0_command_word_count(static_cast<uint8_t>(op));
    if (n <= 0 || n > 12) return false;
    const uint32_t bytes = static_cast<uint32_t>(n) * 4;
    if (!in_guest_ram(first, bytes) && !psx_mod_gpu_dma_memory_contains(first, bytes)) return false;
    for (int i = 0; i < n; ++i) {
        if (!ws_guest_word(first + 4u * static_cast<uint32_t>(i), &p->words[i])) return false;
    }
    p->count = static_cast<uint32_t>(n);
    p->opcode = static_cast<uint8_t>(op);
    p->digest = ws_packet_digest(p->words, p->count);
    return true;
}

// The slot a new tag for key goes to: the first empty or same-key slot of
// the probe window, else the last slot after home at least 3 frames old,
// else home.
template <class R, int N, class Empty>
R* insert_slot(R (&table)[N], uint32_t key, int probes, Empty empty) {
    const uint32_t home = (key >> 2) & (N - 1);
    R* victim = nullptr;
    for (int i = 0; i < probes; ++i) {
        R& r = table[(home + static_cast<uint32_t>(i)) & (N - 1)];
        if (empty(r) || r.key == key) return &r;
        if (i > 0 && ws_frame() - r.stamp >= 3) victim = &r;
    }
    return victim ? victim : &table[home];
}

template <int N>
Tag* insert_tag(TagTable<N>& t, const Packet& p, uint32_t key) {
    Tag* r = insert_slot(t.slot, key, kProbes, [](const Tag& x) { return x.used == 0; });
    *r = Tag{key, ws_frame(), 0, 1, 0, p.count, p.digest, 0, 0.0f};
    return r;
}

// The digest-bound lookup for the executing packet, keyed by its first
// command word. 1 match, 0 none, -1 stale, -2 count or digest differ.
template <int N>
int lookup(const TagTable<N>& t, const Tag** found) {
    if (!source_known()) return 0;
    const uint32_t key = source_key();
    const uint32_t home = (key >> 2) & (N - 1);
    for (int i = 0; i < kProbes; ++i) {
        const Tag& r = t.slot[(home + static_cast<uint32_t>(i)) & (N - 1)];
        if (!r.used || r.key != key) continue;
        if (!recent(r.stamp)) return -1;
        if (static_cast<int32_t>(r.count) != gp0_words_needed || r.digest != executing_digest()) return -2;
        if (found) *found = &r;
        return 1;
    }
    return 0;
}

int counted_lookup(const TagTable<4096>& t, WsTagStats& stats, const Tag** found) {
    const int m = lookup(t, found);
    if (m == -1) ++stats.stale;
    if (m == -2) ++stats.guard_mismatch;
    if (m == 1) {
        ++stats.hit;
        stats.last_hit_frame = ws_frame();
    }
    return m == 1;
}

bool executing_count_ok() { return gp0_words_needed >= 1 && gp0_words_needed <= 12 && (gp0_cmd_source_addr & 3) == 0; }

bool is_rect_textured(uint8_t op) { return op == 0x64 || op == 0x65; }

// Screen tags, scanned in two passes (header key, then the first word's).
// A hook tag matches in either; a digest-bound one only in pass 1, in x-scale
// mode, when its count and digest match.
const WsScreenTag* screen_lookup(bool digest_bound_only) {
    if (!source_known()) return nullptr;
    const uint64_t digest = executing_digest();
    for (int pass = 0; pass < (digest_bound_only ? 1 : 2); ++pass) {
        const uint32_t key = pass == 0 ? header_key() : source_key();
        if (key == 0) continue;
        const uint32_t home = (key >> 2) & 4095;
        for (int i = 0; i < kProbes; ++i) {
            const WsScreenTag& r = s_screen[(home + static_cast<uint32_t>(i)) & 4095];
            if (r.key != key || !recent(r.stamp)) continue;
            if (!r.digest_bound) {
                if (!digest_bound_only) return &r;
                continue;
            }
            if (pass == 0 && ws_mode == 1 && static_cast<int32_t>(r.count) == gp0_words_needed && r.digest == digest)
                return &r;
        }
    }
    return nullptr;
}

WsScreenTag* screen_insert(uint32_t a, const Packet* p, int32_t anchor) {
    const uint32_t key = psx_gpu_packet_key(a);
    if (key == 0) return nullptr;
    WsScreenTag* r = insert_slot(s_screen, key, kProbes, [](const WsScreenTag& x) { return x.key == 0; });
    *r = WsScreenTag{key, ws_frame(), anchor, 0, 0, p ? 1 : 0, p ? p->count : 0, p ? p->digest : 0, 0, 0, 0, 0};
    return r;
}

const Role* role_lookup(uint32_t key) {
    if (key == 0) return nullptr;
    const uint32_t home = (key >> 2) & 4095;
    for (int i = 0; i < kRoleProbes; ++i) {
        const Role& r = s_roles[(home + static_cast<uint32_t>(i)) & 4095];
        if (r.key == key && recent(r.stamp)) return &r;
    }
    return nullptr;
}

Role* role_insert(uint32_t packet) {
    const uint32_t key = psx_gpu_packet_key(packet);
    if (key == 0) return nullptr;
    Role* r = insert_slot(s_roles, key, kRoleProbes, [](const Role& x) { return x.key == 0; });
    // HUD and world roles set within one frame coexist; an older record's
    // other role is forgotten.
    if (r->key != key || r->stamp != ws_frame()) *r = Role{key, ws_frame(), 0, 0};
    r->stamp = ws_frame();
    return r;
}

int sign_of(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

void tag_hud(uint32_t a, int side, uint8_t projected) {
    ++s_hud_stats.tag_calls;
    Packet p;
    if (!((native_wide_on()) || ws_xscale_active()) || !read_packet(a, &p)) {
        ++s_hud_stats.tag_rejected;
        return;
    }
    Tag* r = insert_tag(s_hud, p, psx_gpu_packet_key(a + 4));
    r->side = static_cast<int8_t>(sign_of(side));
    r->projected = projected;
    s_hud_stats.last_tag_frame = ws_frame();
}

bool textured_opcode(uint8_t op) { return (op >= 0x20 && op <= 0x3F && (op & 0x04)) || (op >= 0x64 && op <= 0x67); }

}  // namespace

extern "C" {

void gpu_ws_draw_set_config(const WsDrawConfig* config) {
    if (config) ws_draw_cfg = *config;
}

int ws_wide_aspect(void) {
    return static_cast<int64_t>(ws_draw_cfg.cfg_num) * 3 > static_cast<int64_t>(ws_draw_cfg.cfg_den) * 4;
}

int ws_xscale_active(void) { return ws_draw_cfg.xnum != ws_draw_cfg.xden; }

uint32_t ws_frame(void) { return static_cast<uint32_t>(s_frame_count); }

uint64_t ws_packet_digest(const uint32_t* words, uint32_t count) {
    uint64_t h = 0x14650FB0739D0383ull;
    for (uint32_t i = 0; i < count; ++i) {
        for (int b = 0; b < 4; ++b) h = (h ^ ((words[i] >> (8 * b)) & 0xFF)) * 0x100000001B3ull;
    }
    return (h ^ count) * 0x100000001B3ull;
}

int ws_guest_word(uint32_t address, uint32_t* out) {
    if ((address & 3) != 0) return 0;
    if (const uint8_t* view = psx_mod_gpu_dma_read_view(address, 4)) {
        std::memcpy(out, view, 4);
        return 1;
    }
    if (!in_guest_ram(address, 4)) return 0;
    std::memcpy(out, g_psx_ram + (address & 0x1FFFFFFFu), 4);
    return 1;
}

void gpu_ws_tag_hud_prim(uint32_t a, int side) { tag_hud(a, side, 0); }
void gpu_ws_tag_hud_prim_projected(uint32_t a, int side) { tag_hud(a, side, 1); }

void gpu_ws_tag_background_prim(uint32_t a) {
    ++s_background_stats.tag_calls;
    Packet p;
    const bool ok = native_wide_on() && read_packet(a, &p) &&
                    ((p.opcode >= 0x20 && p.opcode <= 0x3F && !(p.opcode & 0x02)) || is_rect_textured(p.opcode));
    if (!ok) {
        ++s_background_stats.tag_rejected;
        return;
    }
    insert_tag(s_background, p, psx_gpu_packet_key(a + 4));
    s_background_used = 1;
    s_background_frame = ws_frame();
    s_background_stats.last_tag_frame = ws_frame();
}

void gpu_ws_tag_black_reveal_rect(uint32_t a) {
    Packet p;
    if (native_wide_on() && read_packet(a, &p) && is_rect_textured(p.opcode))
        insert_tag(s_reveal_clear, p, psx_gpu_packet_key(a + 4));
}

void gpu_ws_tag_repeat_rect(uint32_t a, uint32_t repeat) {
    Packet p;
    if (repeat < 1 || repeat > 4096 || !native_wide_on() || !read_packet(a, &p) || !is_rect_textured(p.opcode)) return;
    const uint32_t u = p.words[2] & 0xFF, w = p.words[3] & 0xFFFF, h = p.words[3] >> 16;
    if (w < 1 || w > 256 || u + w > 256 || h < 1 || h > 511) return;
    insert_tag(s_repeat, p, psx_gpu_packet_key(a + 4))->value = repeat;
}

void gpu_ws_tag_feedback_rect(uint32_t a) {
    Packet p;
    if (native_wide_on() && read_packet(a, &p) && p.opcode >= 0x64 && p.opcode <= 0x67)
        insert_tag(s_feedback, p, psx_gpu_packet_key(a + 4))->value = 1;
}

void gpu_ws_tag_screen_mask_quad(uint32_t a) {
    Packet p;
    if (native_wide_on() && read_packet(a, &p) && (p.opcode == 0x28 || p.opcode == 0x2A) && p.count == 5)
        insert_tag(s_screen_mask, p, psx_gpu_packet_key(a + 4));
}

void gpu_ws_tag_reveal_edge_quad(uint32_t a, int side_code) {
    const int code = side_code & 3;
    Packet p;
    if (code == 0 || !native_wide_on() || !read_packet(a, &p)) return;
    bool ok = p.opcode >= 0x28 && p.opcode <= 0x2B && p.count == 5;
    if (p.opcode >= 0x2C && p.opcode <= 0x2F && p.count == 9) {
        const uint32_t uv = p.words[2] & 0xFFFF;
        ok = (p.words[4] & 0xFFFF) == uv && (p.words[6] & 0xFFFF) == uv && (p.words[8] & 0xFFFF) == uv;
    }
    if (!ok) return;
    insert_tag(s_reveal_edge, p, psx_gpu_packet_key(a + 4))->side = static_cast<int8_t>(code == 1 ? -1 : (code == 2 ? 1 : 0));
    s_reveal_edge_used = 1;
}

void gpu_ws_tag_radial_screen_mask_quad(uint32_t a, float factor) {
    Packet p;
    if (!std::isfinite(factor) || factor < 1.0f || factor > 64.0f || !native_wide_on() || !read_packet(a, &p)) return;
    const bool flat = (p.opcode == 0x28 || p.opcode == 0x2A) && p.count == 5;
    const bool shaded = (p.opcode == 0x38 || p.opcode == 0x3A) && p.count == 8;
    if (flat || shaded) insert_tag(s_radial, p, psx_gpu_packet_key(a + 4))->factor = factor;
}

void gpu_ws_tag_screen_prim(uint32_t a, int32_t anchor) {
    Packet p;
    if (ws_mode != 0 && read_packet(a, &p)) screen_insert(a, &p, anchor);
}

void gpu_ws_tag_tiled_strip(uint32_t a, int32_t anchor, int32_t strip_w, int32_t tile_w) {
    Packet p;
    if (tile_w < 1 || tile_w > 256 || strip_w < tile_w || strip_w > 4096 || ws_mode == 0 || !read_packet(a, &p)) return;
    if (WsScreenTag* r = screen_insert(a, &p, anchor)) {
        r->strip_w = strip_w;
        r->tile_w = tile_w;
    }
}

void gpu_ws_tag_stretched_prim(uint32_t a, int32_t x0, int32_t x1, int32_t left_anchor, int32_t right_anchor) {
    Packet p;
    if (x0 >= x1 || ws_mode == 0 || !read_packet(a, &p)) return;
    if (WsScreenTag* r = screen_insert(a, &p, left_anchor)) {
        r->x0 = x0;
        r->x1 = x1;
        r->left_anchor = left_anchor;
        r->right_anchor = right_anchor;
    }
}

void gpu_ws_tag_hud_primitive(uint32_t packet, int side) {
    if (Role* r = role_insert(packet)) r->hud = static_cast<int8_t>(sign_of(side));
}

void gpu_ws_tag_world_primitive(uint32_t packet, int flag) {
    if (Role* r = role_insert(packet)) r->world = flag != 0;
}

// The overlay hook: a screen tag for the packet in a0, anchored at the low
// half of the guest word the configuration names; not digest-bound. The
// word is read through the bus, the read every guest context makes, so an
// anchor in the scratchpad counts as one in RAM.
void ws_sprite_tag_packet(uint32_t packet) {
    if (ws_mode == 0 || ws_draw_cfg.anchor_addr == 0) return;
    const uint32_t word = psx_read_word(ws_draw_cfg.anchor_addr);
    screen_insert(packet, nullptr, static_cast<int16_t>(word & 0xFFFFu));
    s_last_tag_stamp = ws_frame();
}

// The compiled-overlay form of the same hook: the shard hands over a0 and
// gets it back unchanged.
uint32_t psx_ws_sprite_tag(uint32_t packet) {
    ws_sprite_tag_packet(packet);
    return packet;
}

int psx_ws_prim_is_tagged(void) { return ws_mode != 0 && screen_lookup(false) != nullptr; }

const WsScreenTag* ws_screen_tag(void) {
    if (ws_mode != 1 || !ws_xscale_active() || gpu_ws_present_native_43()) return nullptr;
    return screen_lookup(true);
}

int ws_tagged_anchor(int32_t* anchor) {
    if (!ws_xscale_active()) return 0;
    if (ws_mode != 0 && gpu_ws_present_native_43()) return 0;
    if (ws_explicit_hud_anchor_ex(nullptr, nullptr)) return 0;
    const WsScreenTag* t = screen_lookup(false);
    if (!t) return 0;
    if (anchor) *anchor = t->anchor;
    return 1;
}

int ws_explicit_hud_anchor_ex(int* side, int* projected) {
    if (!source_known() || !executing_count_ok()) return 0;
    const uint32_t src = gp0_cmd_source_addr;
    if (!in_guest_ram(src, 4) && !psx_mod_gpu_dma_memory_contains(src, 4)) return 0;
    const Tag* t = nullptr;
    if (!counted_lookup(s_hud, s_hud_stats, &t)) return 0;
    if (side) *side = t->side;
    if (projected) *projected = t->projected;
    return 1;
}

int ws_reveal_clear_tagged(void) { return lookup(s_reveal_clear, nullptr) == 1; }
int ws_screen_mask_tagged(void) { return lookup(s_screen_mask, nullptr) == 1; }

int ws_reveal_edge_tag(int* side) {
    const Tag* t = nullptr;
    if (!s_reveal_edge_used || lookup(s_reveal_edge, &t) != 1) return 0;
    if (side) *side = t->side;
    return 1;
}

int ws_radial_mask_tag(float* factor) {
    const Tag* t = nullptr;
    if (lookup(s_radial, &t) != 1) return 0;
    if (factor) *factor = t->factor;
    return 1;
}

int ws_repeat_rect_tag(uint32_t* repeat) {
    const Tag* t = nullptr;
    if (lookup(s_repeat, &t) != 1) return 0;
    if (repeat) *repeat = t->value;
    return 1;
}

int ws_feedback_rect_tag(uint32_t* value) {
    const Tag* t = nullptr;
    if (lookup(s_feedback, &t) != 1) return 0;
    if (value) *value = t->value;
    return 1;
}

int ws_world_role(void) {
    if (!source_known()) return 0;
    const Role* r = role_lookup(header_key());
    return r && r->world;
}

int ws_hud_role(void) {
    if (!source_known()) return 0;
    const Role* r = role_lookup(header_key());
    return r ? r->hud : 0;
}

int gpu_ws_background_requires_full_composite(void) {
    return native_wide_on() && (s_background_used || s_phase_backdrop || s_flat_backdrop);
}

int gpu_ws_nw_flat_backdrop_enabled(void) { return s_flat_backdrop; }

int gpu_ws_background_stretch_active(void) {
    return s_background_used && ws_mode == 2 && !gpu_ws_present_native_43() && recent(s_background_frame);
}

int psx_ws_prim_in_backdrop(void) {
    const uint8_t op = static_cast<uint8_t>(gp0_cmd_buf[0] >> 24);
    if (gpu_ws_background_stretch_active() && source_known()) {
        if (executing_count_ok() && (gp0_cmd_source_addr & 0x1FFFFFFFu) < 0x200000u &&
            counted_lookup(s_background, s_background_stats, nullptr))
            return 1;
    }
    if (source_known()) {
        if (s_bdg_src_frame != ws_frame()) {
            s_bdg_src_frame = ws_frame();
            s_bdg_src_lo = gp0_cmd_source_addr;
            s_bdg_src_hi = 0;
        }
        if (gp0_cmd_source_addr < s_bdg_src_lo) s_bdg_src_lo = gp0_cmd_source_addr;
        if (gp0_cmd_source_addr > s_bdg_src_hi) s_bdg_src_hi = gp0_cmd_source_addr;
    }
    if (s_dbg_mode != 0) {
        const bool textured = textured_opcode(op);
        const bool tagged = psx_ws_prim_is_tagged() != 0;
        const uint32_t src = gp0_cmd_source_addr & 0x1FFFFFFFu;
        bool match = false;
        switch (s_dbg_mode) {
            case 1: match = s_dbg_lo < s_dbg_hi && src >= s_dbg_lo && src <= s_dbg_hi; break;
            case 2: match = textured && (gp0_cmd_buf[2] >> 16) == s_dbg_clut; break;
            case 3: match = textured && ((gp0_cmd_buf[4] >> 16) & 0x1FF) == (s_dbg_clut & 0x1FF); break;
            case 4: match = tagged; break;
            case 5: match = textured && !tagged; break;
            case 6: match = textured; break;
            case 7: match = true; break;
            case 8: match = !textured; break;
            default: match = false; break;
        }
        if (!match) return 0;
        ++s_dbg_match_n;
        if (tagged) ++s_dbg_match_tagged;
        return 1;
    }
    if (ws_world_role()) return 0;
    if (s_textured_edges && op >= 0x20 && op <= 0x3F && (op & 0x04)) return 2;
    if (s_bg_phase_frame != ws_frame()) {
        s_bg_phase_frame = ws_frame();
        s_bg_phase_over = 0;
    }
    if (s_bg_phase_over) return 0;
    return s_phase_backdrop ? 1 : psx_ws_prim_is_tagged();
}

void ws_bg_phase_note(uint32_t opcode) {
    if (s_bg_phase_frame != ws_frame()) {
        s_bg_phase_frame = ws_frame();
        s_bg_phase_over = 0;
    }
    if (opcode >= 0x30 && opcode <= 0x3F) {
        s_bg_phase_over = 1;
        s_last_3d_stamp = ws_frame();
    }
}

void gpu_ws_get_tag_stats(WsTagStats* hud, WsTagStats* background) {
    if (hud) *hud = s_hud_stats;
    if (background) *background = s_background_stats;
}

void gpu_ws_get_role_stats(WsTagStats* hud, WsTagStats* world) {
    if (hud) *hud = WsTagStats{};
    if (world) *world = WsTagStats{};
}

uint32_t g_dbg_match_n = 0, g_dbg_match_tagged = 0;

void psx_ws_dbg_gate_frame_snapshot(void) {
    g_dbg_match_n = s_dbg_match_n;
    g_dbg_match_tagged = s_dbg_match_tagged;
    s_dbg_match_n = 0;
    s_dbg_match_tagged = 0;
}

void gpu_ws_set_nw_phase_backdrop(int on) { s_phase_backdrop = on != 0; }
void gpu_ws_set_nw_flat_backdrop(int on) { s_flat_backdrop = on != 0; }

void gpu_ws_set_nw_textured_edges(int on, int percent) {
    s_textured_edges = on != 0;
    g_ws_tex_edge_pct = percent;
}

void gpu_ws_set_backdrop_debug_gate(int mode, uint32_t lo, uint32_t hi, uint32_t clut) {
    s_dbg_mode = mode;
    s_dbg_lo = lo & 0x1FFFFFFFu;
    s_dbg_hi = hi & 0x1FFFFFFFu;
    s_dbg_clut = clut & 0xFFFF;
}

void gpu_ws_get_backdrop_debug_gate(int* mode, uint32_t* lo, uint32_t* hi, uint32_t* clut) {
    if (mode) *mode = s_dbg_mode;
    if (lo) *lo = s_dbg_lo;
    if (hi) *hi = s_dbg_hi;
    if (clut) *clut = s_dbg_clut;
}

uint32_t ws_last_tag_stamp(void) { return s_last_tag_stamp; }

uint32_t ws_last_3d_stamp(void) { return s_last_3d_stamp; }

void ws_reset_classification(void) {
    ws_reset_classification_keep_fmv();
    ws_scene_reset(0);
}

// A snapshot restore keeps the movie test of the frame it lands in.
void ws_reset_classification_keep_fmv(void) {
    ws_tags_reset();
    ws_gp0_steps_reset();
    ws_scene_reset(1);
    gpu_ws_reset_gte_stamps();
}

// What a render-pass checkpoint keeps of the tags: every table, the role
// table, the two used flags and the background phase.
static const WsStatePart* tag_parts(size_t* n) {
    static const WsStatePart parts[] = {
        {&s_hud, sizeof s_hud},
        {&s_background, sizeof s_background},
        {&s_reveal_clear, sizeof s_reveal_clear},
        {&s_screen_mask, sizeof s_screen_mask},
        {&s_reveal_edge, sizeof s_reveal_edge},
        {&s_radial, sizeof s_radial},
        {&s_repeat, sizeof s_repeat},
        {&s_feedback, sizeof s_feedback},
        {s_screen, sizeof s_screen},
        {s_roles, sizeof s_roles},
        {&s_background_used, sizeof s_background_used},
        {&s_reveal_edge_used, sizeof s_reveal_edge_used},
        {&s_background_frame, sizeof s_background_frame},
        {&s_bg_phase_frame, sizeof s_bg_phase_frame},
        {&s_bg_phase_over, sizeof s_bg_phase_over},
        {&s_last_3d_stamp, sizeof s_last_3d_stamp},
    };
    *n = sizeof parts / sizeof parts[0];
    return parts;
}

uint32_t ws_tags_state_bytes(void) {
    size_t n = 0;
    const WsStatePart* parts = tag_parts(&n);
    return ws_state_parts_bytes(parts, n);
}
void ws_tags_state_save(uint8_t* out) {
    size_t n = 0;
    const WsStatePart* parts = tag_parts(&n);
    ws_state_parts_save(parts, n, out);
}
void ws_tags_state_restore(const uint8_t* in) {
    size_t n = 0;
    const WsStatePart* parts = tag_parts(&n);
    ws_state_parts_restore(parts, n, in);
}

uint32_t ws_state_parts_bytes(const WsStatePart* parts, size_t n) {
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) total += parts[i].size;
    return static_cast<uint32_t>(total);
}

void ws_state_parts_save(const WsStatePart* parts, size_t n, uint8_t* out) {
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(out, parts[i].data, parts[i].size);
        out += parts[i].size;
    }
}

void ws_state_parts_restore(const WsStatePart* parts, size_t n, const uint8_t* in) {
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(parts[i].data, in, parts[i].size);
        in += parts[i].size;
    }
}

void ws_tags_reset(void) {
    for (auto* t : {&s_hud, &s_background, &s_reveal_clear, &s_screen_mask, &s_reveal_edge, &s_radial}) {
        for (Tag& r : t->slot) r.used = 0;
    }
    for (auto* t : {&s_repeat, &s_feedback}) {
        for (Tag& r : t->slot) r.used = 0;
    }
    for (WsScreenTag& r : s_screen) r.key = 0;
    for (Role& r : s_roles) r.key = 0;
    s_background_used = 0;
    s_reveal_edge_used = 0;
    s_last_tag_stamp = s_background_frame = s_last_3d_stamp = ws_frame() + kLongAgo;
    s_bg_phase_frame = kNoSource;
    s_bg_phase_over = 0;
}

}  // extern "C"

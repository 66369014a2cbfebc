// Draw-distance clamps: a mod caps a guest register at listed instructions
// so that a distance the game computes never exceeds a configured maximum.
// Beside them, the ordering tables guest hooks report for the intro batches.
#include "runtime/gpu/widescreen/gpu_ws_clamps.h"

#include <algorithm>
#include <cstdio>

extern "C" {
uint32_t g_psx_draw_distance_clamp;
uint32_t g_psx_draw_distance_clamp_live;
}

namespace {

constexpr int kMaxSites = 256;
constexpr uint32_t kMask = 0x1FFFFFFFu;

PsxDrawDistanceClamp s_sites[kMaxSites];
int s_site_count = 0;

uint32_t s_wood_batch_ot, s_wood_batch_ot_code, s_wood_batch_ot_glow, s_wood_batch_ot_box, s_sibling_ot_hint;

void update_live() { g_psx_draw_distance_clamp_live = g_psx_draw_distance_clamp && s_site_count > 0 ? 1u : 0u; }

// Only the intro's ordering-table area, word-aligned.
bool ot_accepted(uint32_t addr) { return addr >= 0x800F0000u && addr <= 0x800F7FFFu && (addr & 3u) == 0; }

}  // namespace

extern "C" {

int psx_draw_distance_set_clamp_sites(const PsxDrawDistanceClamp* sites, int count) {
    if (!sites || count <= 0) {
        s_site_count = 0;
        update_live();
        return 0;
    }
    if (count > kMaxSites) {
        std::fprintf(stderr, "tamarind: [[draw_distance.clamp]] lists %d sites; keeping the first %d\n", count,
                     kMaxSites);
        count = kMaxSites;
    }
    for (int i = 0; i < count; i++) {
        s_sites[i] = sites[i];
        s_sites[i].address &= kMask;
    }
    std::stable_sort(s_sites, s_sites + count, [](const PsxDrawDistanceClamp& a, const PsxDrawDistanceClamp& b) {
        return a.address < b.address;
    });
    s_site_count = count;
    update_live();
    return count;
}

int psx_draw_distance_clamp_site_count(void) { return s_site_count; }

const PsxDrawDistanceClamp* psx_draw_distance_clamp_find(uint32_t pc, uint32_t insn) {
    const uint32_t p = pc & kMask;
    const PsxDrawDistanceClamp* begin = s_sites;
    const PsxDrawDistanceClamp* end = s_sites + s_site_count;
    const PsxDrawDistanceClamp* it = std::lower_bound(
        begin, end, p, [](const PsxDrawDistanceClamp& s, uint32_t a) { return s.address < a; });
    return it != end && it->address == p && it->expected == insn ? it : nullptr;
}

int psx_mod_set_draw_distance_clamp(int on) {
    g_psx_draw_distance_clamp = on != 0 ? 1u : 0u;
    update_live();
    return s_site_count > 0 ? 1 : 0;
}

int psx_mod_draw_distance_clamp_enabled(void) { return g_psx_draw_distance_clamp ? 1 : 0; }

void psx_nd_note_wood_batch_ot(uint32_t addr) {
    if (ot_accepted(addr)) s_wood_batch_ot = addr;
}

void psx_nd_note_wood_batch_ot_tagged(uint32_t addr, uint32_t tag) {
    if (!ot_accepted(addr)) return;
    s_wood_batch_ot = addr;
    if (tag == 0x45444F43u) s_wood_batch_ot_code = addr;       // "CODE"
    else if (tag == 0x574F4C47u) s_wood_batch_ot_glow = addr;  // "GLOW"
    else if (tag == 0x5F584F42u) s_wood_batch_ot_box = addr;   // "BOX_"
}

uint32_t psx_nd_wood_batch_ot(void) {
    if (s_wood_batch_ot_code) return s_wood_batch_ot_code;
    if (s_wood_batch_ot_glow) return s_wood_batch_ot_glow;
    if (s_wood_batch_ot_box) return s_wood_batch_ot_box;
    return s_wood_batch_ot;
}

void psx_nd_note_sibling_ot_hint(uint32_t addr) {
    if (ot_accepted(addr)) s_sibling_ot_hint = addr;
}

uint32_t psx_nd_sibling_ot_hint(void) { return s_sibling_ot_hint; }

void gpu_ws_clamps_reset(void) {
    s_site_count = 0;
    g_psx_draw_distance_clamp = 0;
    update_live();
    s_wood_batch_ot = s_wood_batch_ot_code = s_wood_batch_ot_glow = s_wood_batch_ot_box = s_sibling_ot_hint = 0;
}

}  // extern "C"

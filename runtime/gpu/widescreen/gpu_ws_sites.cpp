// Guest cull sites: the tables of instruction addresses the game
// configuration names, the predicates the interpreter asks at every
// instruction of a site's kind, and the evaluators that answer what the
// instruction would give with the 4:3 screen edges pushed out by the
// widening margin. With a margin of 0 each evaluator gives the instruction's
// own comparison.
#include "runtime/gpu/widescreen/gpu_ws_sites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/fatal.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/widescreen_sites.h"

extern "C" {
uint32_t g_psx_ws_sites_live;
uint32_t g_psx_ws_sxy_cull_n;
}

namespace {

constexpr uint32_t kAddrMask = 0x1FFFFFFFu;
constexpr int kCap = 256;

struct PlainList {
    uint32_t a[kCap];
    int n;
};

PlainList s_lists[WS_LIST_COUNT];

struct MaskedReject {
    uint32_t addr, expected, mask;
};
struct CullKeep {
    uint32_t addr, expected;
    int32_t keep;
};
struct Keyed {
    uint32_t addr, expected;
};
struct CullScale {
    uint32_t addr, expected;
    int32_t operand, half_extent;
};
struct SxySite {
    uint32_t k;
    uint32_t step_addr[4], step_word[4], reg[4];
    uint32_t consumer_addr, consumer_word;
};

MaskedReject s_masked[kCap];
int s_masked_n;
CullKeep s_keep[kCap];
int s_keep_n;
Keyed s_packed[kCap];
int s_packed_n;
CullScale s_scale[kCap];
int s_scale_n;
Keyed s_signed_x[64];
int s_signed_x_n;
Keyed s_nclip[kCap];
uint8_t s_nclip_prev[kCap];
int s_nclip_n;
Keyed s_nclip_zero[kCap];
int s_nclip_zero_n;
SxySite s_sxy[64];
uint32_t s_nclip_rescues;
Keyed s_angle[kCap];
int s_angle_n;

int32_t s_w_imms[8] = {320, 321};
int s_w_n = 2;
int32_t s_h_imms[8] = {224, 241};
int s_h_n = 2;
uint32_t s_clip_edge_width = 320;

const char* const kListNames[WS_LIST_COUNT] = {
    "screen_x_sites", "bias_sites",   "slti_sites",        "range_sites",    "bias_lower_sites",
    "slti_lower_sites", "negsub_sites", "vxrange_sites",   "depth_sites",    "plane_nx_sites",
    "xclip_load_sites", "bltz_sites",   "bgez_sites",      "branch_keep_sites", "clip_edge_x_load_sites",
};

int clamp_count(int n, int cap) {
    return n < 0 ? 0 : n > cap ? cap : n;
}

void refresh_live() {
    uint32_t live = 0;
    for (const PlainList& l : s_lists) live |= l.n > 0;
    live |= s_masked_n > 0 || s_keep_n > 0 || s_packed_n > 0 || s_scale_n > 0 || s_signed_x_n > 0;
    live |= gpu_ws_backdrop_site_count() > 0 || gpu_ws_auto_backdrop_on() || s_angle_n > 0 || gpu_ws_aspect_cone_count() > 0 || s_nclip_n > 0 || s_nclip_zero_n > 0 || g_psx_ws_sxy_cull_n > 0 || psx_ws_auto_cull_on();
    live |= gpu_ws_local_viewport_width_site_count() > 0;
    g_psx_ws_sites_live = live;
}

bool in_list(WsSiteList which, uint32_t pc) {
    const PlainList& l = s_lists[which];
    pc &= kAddrMask;
    int lo = 0, hi = l.n;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (l.a[mid] < pc) lo = mid + 1;
        else hi = mid;
    }
    return lo < l.n && l.a[lo] == pc;
}

template <typename T>
int find_keyed(const T* table, int n, uint32_t pc, uint32_t word) {
    pc &= kAddrMask;
    for (int i = 0; i < n; i++)
        if (table[i].addr == pc && table[i].expected == word) return i;
    return -1;
}

[[noreturn]] void contract_violation(const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "widescreen: %s", what);
    psx_fatal_halt(text);
}

int32_t clamp_i32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Halves away from zero (d > 0).
int64_t round_div(int64_t n, int64_t d) { return n >= 0 ? (n + d / 2) / d : -((d / 2 - n) / d); }

int32_t margin_pos() {
    const int32_t m = psx_ws_x_margin();
    return m > 0 ? m : 0;
}

int32_t scale_by_margin(int32_t v, int32_t half_extent, int32_t m160) {
    if (m160 <= 0 || half_extent <= 0) return v;
    return clamp_i32(static_cast<int64_t>(v) * (half_extent + m160) / half_extent);
}

// The margin in 320-space as the scale sites see it: the display-mode width
// D, with 320 and 321 taken as the guest's own space.
int32_t scale_margin_160() {
    const int32_t m = psx_ws_x_margin();
    int32_t h = 0;
    if (ws_local_split_geometry(&h, nullptr)) {
        const int64_t half = h < 64 ? 160 : h / 2;
        return static_cast<int32_t>((static_cast<int64_t>(m) * 160 + half / 2) / half);
    }
    const int64_t d = Tamarind::gpu_display::width_now();
    if (d >= 64 && d != 320 && d != 321) return static_cast<int32_t>((static_cast<int64_t>(m) * 160 + d / 4) / (d / 2));
    return m;
}

bool is_slti_width(uint32_t w) {
    const uint32_t op = w >> 26;
    return (op == 0x0A || op == 0x0B) && psx_ws_is_cull_w_imm(w & 0xFFFFu);
}

}  // namespace

extern "C" {

// ---- Setters ----

int ws_explicit_store(WsSiteList which, const uint32_t* values, int count) {
    PlainList& l = s_lists[which];
    if (values == nullptr || count < 0) {
        l.n = 0;
        refresh_live();
        return 0;
    }
    if (count > kCap) {
        std::fprintf(stderr,
                     "[widescreen] %s: %d sites exceed the interpreter cap of %d; sites past the cap stay vanilla in "
                     "interpreted code\n",
                     kListNames[which], count, kCap);
        count = kCap;
    }
    for (int i = 0; i < count; i++) l.a[i] = values[i] & kAddrMask;
    std::sort(l.a, l.a + count);
    l.n = static_cast<int>(std::unique(l.a, l.a + count) - l.a);
    refresh_live();
    return l.n;
}

int gpu_ws_set_cull_screen_x_sites(const uint32_t* v, int n) { return ws_explicit_store(WS_LIST_SCREEN_X, v, n); }
int gpu_ws_set_slti_lower_cull_sites(const uint32_t* v, int n) { return ws_explicit_store(WS_LIST_SLTI_LOWER, v, n); }
int gpu_ws_set_negsub_cull_sites(const uint32_t* v, int n) { return ws_explicit_store(WS_LIST_NEGSUB, v, n); }
int gpu_ws_set_vxrange_cull_sites(const uint32_t* v, int n) { return ws_explicit_store(WS_LIST_VXRANGE, v, n); }
int gpu_ws_set_depth_cull_sites(const uint32_t* v, int n) { return ws_explicit_store(WS_LIST_DEPTH, v, n); }
int gpu_ws_set_plane_nx_sites(const uint32_t* v, int n) { return ws_explicit_store(WS_LIST_PLANE_NX, v, n); }
int gpu_ws_set_xclip_load_sites(const uint32_t* v, int n) { return ws_explicit_store(WS_LIST_XCLIP_LOAD, v, n); }

int gpu_ws_set_explicit_cull_sites(const uint32_t* bias, int bias_n, const uint32_t* slti, int slti_n,
                                   const uint32_t* range, int range_n) {
    ws_explicit_store(WS_LIST_BIAS, bias, bias_n);
    ws_explicit_store(WS_LIST_SLTI, slti, slti_n);
    return ws_explicit_store(WS_LIST_RANGE, range, range_n);
}

int gpu_ws_set_branch_cull_sites(const uint32_t* bltz, int bltz_n, const uint32_t* bgez, int bgez_n,
                                 const uint32_t* keep, int keep_n) {
    ws_explicit_store(WS_LIST_BLTZ, bltz, bltz_n);
    ws_explicit_store(WS_LIST_BGEZ, bgez, bgez_n);
    return ws_explicit_store(WS_LIST_BRANCH_KEEP, keep, keep_n);
}

int gpu_ws_set_clip_edge_x_load_sites(const uint32_t* v, int n, int width) {
    s_clip_edge_width = width == 0 ? 320u : static_cast<uint32_t>(width);
    return ws_explicit_store(WS_LIST_CLIP_EDGE_X_LOAD, v, n);
}

void gpu_ws_set_bias_lower_cull_sites(const uint32_t* values, int count) {
    // Quietly capped: the configuration loader already bounds this list.
    PlainList& l = s_lists[WS_LIST_BIAS_LOWER];
    l.n = values == nullptr ? 0 : clamp_count(count, kCap);
    for (int i = 0; i < l.n; i++) l.a[i] = values[i] & kAddrMask;
    std::sort(l.a, l.a + l.n);
    refresh_live();
}

void gpu_ws_set_masked_reject_sites(const uint32_t* addresses, const uint32_t* expected, const uint32_t* masks,
                                    int count) {
    if (count > kCap) {
        std::fprintf(stderr, "tamarind: invalid masked reject site count %d\n", count);
        contract_violation("invalid masked reject site count");
    }
    s_masked_n = (addresses && expected && masks) ? clamp_count(count, kCap) : 0;
    for (int i = 0; i < s_masked_n; i++) s_masked[i] = {addresses[i] & kAddrMask, expected[i], masks[i]};
    refresh_live();
}

void gpu_ws_set_cull_keep_sites(const uint32_t* addresses, const uint32_t* expected, const int32_t* results,
                                int count) {
    s_keep_n = (addresses && expected && results) ? clamp_count(count, kCap) : 0;
    for (int i = 0; i < s_keep_n; i++) s_keep[i] = {addresses[i] & kAddrMask, expected[i], results[i] != 0};
    refresh_live();
}

void gpu_ws_set_packed_x_sites(const uint32_t* addresses, const uint32_t* expected, int count) {
    s_packed_n = (addresses && expected) ? clamp_count(count, kCap) : 0;
    for (int i = 0; i < s_packed_n; i++) s_packed[i] = {addresses[i] & kAddrMask, expected[i]};
    refresh_live();
}

void gpu_ws_set_cull_scale_sites(const uint32_t* addresses, const uint32_t* expected, const int32_t* operands,
                                 const int32_t* half_extents, int count) {
    s_scale_n = (addresses && expected && operands && half_extents) ? clamp_count(count, kCap) : 0;
    for (int i = 0; i < s_scale_n; i++)
        s_scale[i] = {addresses[i] & kAddrMask, expected[i], operands[i] != 0, half_extents[i]};
    refresh_live();
}

void gpu_ws_set_signed_x_bound_sites(const uint32_t* addresses, const uint32_t* expected, int count) {
    s_signed_x_n = (addresses && expected) ? clamp_count(count, 64) : 0;
    for (int i = 0; i < s_signed_x_n; i++) s_signed_x[i] = {addresses[i] & kAddrMask, expected[i]};
    refresh_live();
}

void gpu_ws_set_sxy_cull_sites(const uint32_t* counts, const uint32_t* fold_addresses, const uint32_t* fold_expected,
                               const uint32_t* vertex_regs, const uint32_t* consumer_addresses,
                               const uint32_t* consumer_expected, int n) {
    uint32_t kept = 0;
    const int take = counts ? clamp_count(n, 64) : 0;
    for (int i = 0; i < take; i++) {
        if (counts[i] != 3 && counts[i] != 4) continue;
        SxySite& s = s_sxy[kept++];
        s.k = counts[i];
        for (int j = 0; j < 4; j++) {
            s.step_addr[j] = fold_addresses[i * 4 + j] & kAddrMask;
            s.step_word[j] = fold_expected[i * 4 + j];
            s.reg[j] = vertex_regs[i * 4 + j] & 31u;
        }
        s.consumer_addr = consumer_addresses[i] & kAddrMask;
        s.consumer_word = consumer_expected[i];
    }
    g_psx_ws_sxy_cull_n = kept;
    refresh_live();
}

void gpu_ws_set_cull_imms(const int32_t* w, int w_count, const int32_t* h, int h_count) {
    if (w && w_count >= 1) {
        s_w_n = std::min(w_count, 8);
        std::copy(w, w + s_w_n, s_w_imms);
    }
    if (h && h_count >= 1) {
        s_h_n = std::min(h_count, 8);
        std::copy(h, h + s_h_n, s_h_imms);
    }
}

static bool nclip_branch_word(uint32_t w) {
    const uint32_t op = w >> 26, rt = (w >> 16) & 31;
    return (op == 1 && rt <= 1) || ((op == 6 || op == 7) && rt == 0);
}

void psx_mod_set_native_wide_nclip_sites(const uint32_t* addresses, const uint32_t* instructions, int count) {
    if (count > kCap) contract_violation("more than 256 normal-clip sites");
    const int n = count < 0 ? 0 : count;
    if (n > 0 && (!addresses || !instructions)) contract_violation("normal-clip sites without their arrays");
    for (int i = 0; i < n; i++)
        if (!nclip_branch_word(instructions[i])) contract_violation("normal-clip site that is not a sign branch");
    for (int i = 0; i < n; i++) s_nclip[i] = {addresses[i] & kAddrMask, instructions[i]};
    std::fill(s_nclip_prev, s_nclip_prev + kCap, 0);
    s_nclip_rescues = 0;
    s_nclip_n = n;
    refresh_live();
}

void psx_mod_set_native_wide_nclip_zero_sites(const uint32_t* addresses, const uint32_t* instructions, int count) {
    if (count > kCap) contract_violation("more than 256 normal-clip zero sites");
    const int n = count < 0 ? 0 : count;
    if (n > 0 && (!addresses || !instructions)) contract_violation("normal-clip zero sites without their arrays");
    for (int i = 0; i < n; i++) {
        const uint32_t w = instructions[i];
        if ((addresses[i] & 3) != 0) contract_violation("normal-clip zero site not word aligned");
        if ((w >> 26) != 6 || ((w >> 16) & 31) != 0 || ((w >> 21) & 31) == 0)
            contract_violation("normal-clip zero site that is not BLEZ of a register");
    }
    for (int i = 0; i < n; i++) s_nclip_zero[i] = {addresses[i] & kAddrMask, instructions[i]};
    s_nclip_zero_n = n;
    refresh_live();
}

void psx_mod_set_native_wide_nclip_previous_site(uint32_t address, uint32_t instruction) {
    const int i = find_keyed(s_nclip, s_nclip_n, address, instruction);
    if (i < 0) contract_violation("previous-sign request for an unknown normal-clip site");
    s_nclip_prev[i] = 1;
}

uint32_t gpu_ws_native_wide_nclip_rescues(void) { return s_nclip_rescues; }

void gpu_ws_sites_reset(void) {
    for (PlainList& l : s_lists) l = PlainList{};
    gpu_ws_set_angle_sites(nullptr, nullptr, 0);
    gpu_ws_backdrop_reset();
    gpu_ws_set_aspect_cone(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0,
                           0, nullptr, nullptr, nullptr);
    s_masked_n = s_keep_n = s_packed_n = s_scale_n = s_signed_x_n = s_nclip_n = s_nclip_zero_n = 0;
    g_psx_ws_sxy_cull_n = 0;
    s_nclip_rescues = 0;
    s_w_imms[0] = 320;
    s_w_imms[1] = 321;
    s_w_n = 2;
    s_h_imms[0] = 224;
    s_h_imms[1] = 241;
    s_h_n = 2;
    s_clip_edge_width = 320;
    refresh_live();
}

void gpu_ws_sites_refresh_live(void) { refresh_live(); }

// ---- Predicates ----

int psx_ws_is_cull_screen_x_site(uint32_t pc) { return in_list(WS_LIST_SCREEN_X, pc); }
int psx_ws_is_cull_bias_site(uint32_t pc) { return in_list(WS_LIST_BIAS, pc); }
int psx_ws_is_cull_bias_lower_site(uint32_t pc) { return in_list(WS_LIST_BIAS_LOWER, pc); }
int psx_ws_is_cull_slti_site(uint32_t pc) { return in_list(WS_LIST_SLTI, pc); }
int psx_ws_is_cull_slti_lower_site(uint32_t pc) { return in_list(WS_LIST_SLTI_LOWER, pc); }
int psx_ws_is_cull_range_site(uint32_t pc) { return in_list(WS_LIST_RANGE, pc); }
int psx_ws_is_cull_negsub_site(uint32_t pc) { return in_list(WS_LIST_NEGSUB, pc); }
int psx_ws_is_cull_vxrange_site(uint32_t pc) { return in_list(WS_LIST_VXRANGE, pc); }
int psx_ws_is_cull_depth_site(uint32_t pc) { return in_list(WS_LIST_DEPTH, pc); }
int psx_ws_is_cull_plane_nx_site(uint32_t pc) { return in_list(WS_LIST_PLANE_NX, pc); }
int psx_ws_is_cull_xclip_load_site(uint32_t pc) { return in_list(WS_LIST_XCLIP_LOAD, pc); }
int psx_ws_is_cull_bltz_site(uint32_t pc) { return in_list(WS_LIST_BLTZ, pc); }
int psx_ws_is_cull_bgez_site(uint32_t pc) { return in_list(WS_LIST_BGEZ, pc); }
int psx_ws_is_cull_branch_keep_site(uint32_t pc) { return in_list(WS_LIST_BRANCH_KEEP, pc); }
int psx_ws_is_cull_clip_edge_x_load_site(uint32_t pc) { return in_list(WS_LIST_CLIP_EDGE_X_LOAD, pc); }

int psx_ws_is_signed_x_bound_site(uint32_t pc, uint32_t insn) {
    return find_keyed(s_signed_x, s_signed_x_n, pc, insn) >= 0;
}

int psx_ws_is_cull_w_imm(uint32_t imm) {
    for (int i = 0; i < s_w_n; i++)
        if (static_cast<uint32_t>(s_w_imms[i]) == imm) return 1;
    return 0;
}

static int is_cull_h_imm(uint32_t imm) {
    for (int i = 0; i < s_h_n; i++)
        if (static_cast<uint32_t>(s_h_imms[i]) == imm) return 1;
    return 0;
}

uint32_t psx_ws_clip_edge_width(void) { return s_clip_edge_width; }

int psx_ws_func_has_screen_cull(const uint32_t* words, uint32_t count) {
    bool w = false, h = false;
    for (uint32_t i = 0; words && i < count; i++) {
        const uint32_t op = words[i] >> 26;
        if (op != 0x0A && op != 0x0B) continue;
        const uint32_t imm = words[i] & 0xFFFFu;
        if (psx_ws_is_cull_w_imm(imm)) w = true;
        else if (is_cull_h_imm(imm)) h = true;
        if (w && h) return 1;
    }
    return 0;
}

int psx_ws_cull_bltz_at(const uint32_t* words, uint32_t n, uint32_t i) {
    if (!words || i >= n) return 0;
    const uint32_t b = words[i];
    if ((b >> 26) != 1 || ((b >> 16) & 31) != 0) return 0;
    if (i + 1 < n && is_slti_width(words[i + 1])) return 1;
    if (i == 0) return 0;
    const uint32_t add = words[i - 1];
    if ((add >> 26) != 0 || (add & 0x3F) != 0x21 || ((add >> 11) & 31) != ((b >> 21) & 31)) return 0;
    const uint32_t src = add & 0x03FF0000u;  // rs and rt of the ADDU
    for (uint32_t j = i + 1; j <= i + 4 && j < n; j++) {
        const uint32_t s = words[j];
        if ((s >> 26) != 0 || (s & 0x3F) != 0x23 || (s & 0x03FF0000u) != src) continue;
        if ((j + 1 < n && is_slti_width(words[j + 1])) || (j + 2 < n && is_slti_width(words[j + 2]))) return 1;
    }
    return 0;
}

uint32_t psx_ws_sxy_cull_vertex_reg(uint32_t pc, uint32_t insn, uint32_t (*reader)(uint32_t offset)) {
    pc &= kAddrMask;
    for (uint32_t i = 0; i < g_psx_ws_sxy_cull_n; i++) {
        const SxySite& s = s_sxy[i];
        uint32_t step = s.k;
        for (uint32_t j = 0; j < s.k; j++)
            if (s.step_addr[j] == pc && s.step_word[j] == insn) {
                step = j;
                break;
            }
        if (step == s.k || !reader) continue;
        bool ok = reader(s.consumer_addr) == s.consumer_word;
        for (uint32_t t = 0; ok && t < s.k; t++)
            if (t != step && reader(s.step_addr[t]) != s.step_word[t]) ok = false;
        if (ok) return s.reg[step];
    }
    return 0;
}

// ---- Threshold evaluators ----

int psx_ws_cull_bltz(uint32_t rs) { return static_cast<int32_t>(rs) < -psx_ws_x_margin(); }
int psx_ws_cull_bgez(uint32_t rs) { return static_cast<int32_t>(rs) >= -margin_pos(); }

int psx_ws_cull_bltz_hi(uint32_t rs) {
    const int32_t c = static_cast<int16_t>(margin_pos() & 0xFFFF);
    return static_cast<int32_t>(rs) < static_cast<int32_t>(static_cast<uint32_t>(-c) << 16);
}

int psx_ws_cull_bgez_hi(uint32_t rs) { return !psx_ws_cull_bltz_hi(rs); }

uint32_t psx_ws_cull_slti(uint32_t rs, uint32_t imm) {
    return static_cast<int32_t>(rs) < static_cast<int32_t>(imm & 0xFFFFu) + psx_ws_x_margin();
}

uint32_t psx_ws_cull_slti_lower(uint32_t rs, uint32_t imm) {
    return static_cast<int32_t>(rs) < static_cast<int16_t>(imm & 0xFFFFu) - margin_pos();
}

uint32_t psx_ws_cull_sltiu(uint32_t rs, uint32_t imm) {
    const int32_t m = psx_ws_x_margin(), x = static_cast<int16_t>(rs & 0xFFFFu);
    return static_cast<uint32_t>(x + m) < (imm & 0xFFFFu) + 2u * static_cast<uint32_t>(m);
}

uint32_t psx_ws_cull_vxrange(uint32_t rs, uint32_t imm) {
    const int32_t m = psx_ws_x_margin(), s = static_cast<int16_t>(imm & 0xFFFFu);
    return static_cast<uint32_t>(static_cast<uint16_t>(rs + static_cast<uint32_t>(m))) <
           static_cast<uint32_t>(s + 2 * m);
}

uint32_t psx_ws_cull_sltu_band(uint32_t rs, uint32_t rt) {
    const int32_t m = psx_ws_x_margin();
    if (m <= 0) return rs < rt;
    const int32_t x = static_cast<int16_t>(rs & 0xFFFFu);
    return -4 * m <= x && x < static_cast<int32_t>(rt);
}

uint32_t psx_ws_cull_lui_hi(uint32_t imm) {
    const int32_t s = static_cast<int16_t>(imm & 0xFFFFu), m = margin_pos();
    if (m == 0) return static_cast<uint32_t>(s) << 16;
    if (s == 0) return 0;
    return static_cast<uint32_t>(s > 0 ? s + m : s - m) << 16;
}

int32_t psx_ws_screen_x_bound(int32_t v) {
    const int32_t m = psx_ws_x_margin();
    return v < 0 ? v - m : v > 0 ? v + m : 0;
}

uint32_t psx_ws_clip_edge_x(uint32_t value, uint32_t width) {
    const int32_t m = margin_pos();
    if (m == 0) return value;
    if (value == 0) return static_cast<uint32_t>(-m);
    if (value == width) return value + static_cast<uint32_t>(m);
    return value;
}

int32_t psx_ws_xclip_bound(int32_t value) { return margin_pos() > 0 ? 0x7FFFFFFF : value; }

uint32_t psx_ws_cull_keep_result(uint32_t vanilla, uint32_t keep) { return margin_pos() > 0 ? keep != 0 : vanilla; }

uint32_t psx_ws_cull_sxy_and(uint32_t operand, uint32_t vertex) {
    uint32_t r = operand & vertex;
    const int32_t m = margin_pos();
    if (m > 0 && (r & 0x8000u) && static_cast<int16_t>(vertex & 0xFFFFu) >= -m) r &= ~0x8000u;
    return r;
}

int32_t psx_ws_depth_bound(int32_t imm) {
    if (margin_pos() <= 0) return imm;
    const int64_t d = static_cast<int64_t>(ws_cfg_den) * 4;
    if (d <= 0) return imm;
    return clamp_i32(round_div(static_cast<int64_t>(imm) * ws_cfg_num * 3, d));
}

int32_t psx_ws_plane_nx(int32_t value) {
    if (margin_pos() <= 0) return value;
    int32_t h = 0, e = 0;
    if (ws_local_split_geometry(&h, &e)) {
        const int32_t o = h + 2 * (e / 2);
        if (h < o) return clamp_i32(round_div(static_cast<int64_t>(value) * h, o));
    }
    const int64_t d = static_cast<int64_t>(ws_cfg_num) * 3;
    if (d <= 0) return value;
    return clamp_i32(round_div(static_cast<int64_t>(value) * ws_cfg_den * 4, d));
}

int32_t psx_ws_player_x_bound(int32_t value) {
    const int32_t m160 = psx_ws_x_margin_320();
    if (m160 <= 0 || margin_pos() <= 0) return value;
    return static_cast<int32_t>(static_cast<int64_t>(value) * (320 + 2 * static_cast<int64_t>(m160)) / 320);
}

// ---- Keyed evaluators ----

int psx_ws_cull_keep_site(uint32_t pc, uint32_t insn, uint32_t result, uint32_t* out) {
    const int i = find_keyed(s_keep, s_keep_n, pc, insn);
    if (i < 0) return 0;
    if (out) *out = margin_pos() < 1 ? result : static_cast<uint32_t>(s_keep[i].keep);
    return 1;
}

int psx_ws_cull_packed_x_site(uint32_t pc, uint32_t insn, uint32_t rs, uint32_t rt, uint32_t* out) {
    if (find_keyed(s_packed, s_packed_n, pc, insn) < 0) return 0;
    const int32_t m = margin_pos();
    uint32_t v = rs < rt;
    if (m > 0 && (rs & 0xFFFFu) == 0 && (rt & 0xFFFFu) == 0 && rt <= 0x0400FFFFu) {
        if (rt == 0) {
            v = 0;
        } else {
            const int64_t x = static_cast<int16_t>(rs >> 16), w = rt >> 16;
            v = static_cast<uint64_t>(x + m) < static_cast<uint64_t>(w + 2 * m);
        }
    }
    if (out) *out = v;
    return 1;
}

int psx_ws_cull_scale_site(uint32_t pc, uint32_t insn, uint32_t rs, uint32_t rt, uint32_t* out) {
    const int i = find_keyed(s_scale, s_scale_n, pc, insn);
    if (i < 0) return 0;
    const int32_t m160 = scale_margin_160();
    int32_t a = static_cast<int32_t>(rs), b = static_cast<int32_t>(rt);
    if (s_scale[i].operand) b = scale_by_margin(b, s_scale[i].half_extent, m160);
    else a = scale_by_margin(a, s_scale[i].half_extent, m160);
    const bool is_signed = (insn & 0x3F) == 0x2A;
    if (out) *out = is_signed ? a < b : static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
    return 1;
}

int32_t psx_ws_cull_scale(int32_t v, int32_t half_extent) {
    return scale_by_margin(v, half_extent, scale_margin_160());
}

int psx_ws_masked_reject_site(uint32_t pc, uint32_t insn, uint32_t rs, int taken) {
    if (psx_ws_x_margin() <= 0) return taken;
    const int i = find_keyed(s_masked, s_masked_n, pc, insn);
    return i < 0 ? taken : (rs & s_masked[i].mask) != 0;
}

int32_t psx_ws_masked_reject(uint32_t value, uint32_t mask) {
    return (psx_ws_x_margin() > 0 ? value & mask : value) != 0;
}

int psx_ws_nclip_branch(uint32_t pc, uint32_t insn, uint32_t rs, int taken) {
    if (!ws_precise_nclip_cfg || psx_ws_x_margin() <= 0) return taken;
    const int32_t v = static_cast<int32_t>(rs);
    const int z = find_keyed(s_nclip_zero, s_nclip_zero_n, pc, insn);
    if (z >= 0) {
        // The site's address is its key in the GTE's site statistics.
        if (v == 0 && gte_nclip_zero_positive(v, static_cast<int32_t>(pc))) {
            ++s_nclip_rescues;
            return 0;
        }
        return taken;
    }
    const int i = find_keyed(s_nclip, s_nclip_n, pc, insn);
    if (i < 0) return taken;
    int32_t s = 0;
    const int have = s_nclip_prev[i] ? gte_nclip_native_wide_previous_sign(v, &s) : gte_nclip_native_wide_sign(v, &s);
    if (!have) return taken;
    const uint32_t op = insn >> 26, rt = (insn >> 16) & 31;
    int decision;
    if (op == 6) decision = s <= 0;
    else if (op == 7) decision = s > 0;
    else decision = rt == 0 ? s < 0 : s >= 0;
    if (decision != (taken != 0)) ++s_nclip_rescues;
    return decision;
}

}  // extern "C"

// ---- Angle sites ----

namespace {

GpuWsAngleStats s_angle_stats;

int32_t widen_angle(int32_t angle) {
    const int32_t m = psx_ws_x_margin_320();
    ++s_angle_stats.calls;
    if (m <= 0) {
        ++s_angle_stats.identity_43;
        return angle;
    }
    const int32_t w = psx_ws_widen_angle_q12(angle, m);
    if (angle > s_angle_stats.max_vanilla) s_angle_stats.max_vanilla = angle;
    if (w > s_angle_stats.max_widened) s_angle_stats.max_widened = w;
    return w;
}

}  // namespace

extern "C" {

void gpu_ws_set_angle_sites(const uint32_t* addresses, const uint32_t* expected, int count) {
    s_angle_n = (addresses && expected) ? clamp_count(count, kCap) : 0;
    for (int i = 0; i < s_angle_n; i++) s_angle[i] = {addresses[i] & kAddrMask, expected[i]};
    s_angle_stats = GpuWsAngleStats{};
    refresh_live();
}

int32_t psx_ws_widen_angle_q12(int32_t angle, int32_t margin160) {
    if (margin160 <= 0 || angle == 0) return angle;
    if (static_cast<uint32_t>(angle) >= 1024) return 1023;
    const double turn = 2.0 * 3.14159265358979323846;
    const double t = std::tan(angle * turn / 4096.0) * (margin160 + 160) / 160.0;
    const long c = std::lround(std::atan(t) * 4096.0 / turn);
    return static_cast<int32_t>(std::clamp<long>(c, 1, 1023));
}

int psx_ws_angle_site(uint32_t pc, uint32_t insn, uint32_t* out) {
    if (find_keyed(s_angle, s_angle_n, pc, insn) < 0) return 0;
    const int32_t w = widen_angle(static_cast<int16_t>(insn & 0xFFFFu));
    if (out) *out = static_cast<uint32_t>(w);
    return 1;
}

int32_t psx_ws_angle_widen(uint32_t pc, int32_t value) {
    (void)pc;  // the site is compiled into the overlay
    // Outside a local-view pass the margin is 0: counted as an identity.
    return widen_angle(value);
}

void gpu_ws_angle_stats(GpuWsAngleStats* out) {
    if (out) *out = s_angle_stats;
}

}  // extern "C"

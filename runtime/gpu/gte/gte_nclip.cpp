// Normal clipping beyond the integer formula: culling correction from the
// precision layer's area, the latches of the last two NCLIP results with
// their precise signs, the branch-site queries of the widescreen layer and
// compiled overlay code, per-function and per-site statistics, and the
// winding of projective render passes.
#include <cmath>

#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/gte_internal.h"
#include "runtime/gpu/pgxp/pgxp.h"

namespace Tamarind::GTE {

uint8_t s_nclip_last_zero_safe = 0;

namespace {

constexpr int kStatSlots = 256;

// One NCLIP result with the winding its precise positions give.
struct Latch {
    int32_t native = 0;  // MAC0 after the culling correction
    int8_t precise_sign = 0;
    uint8_t precise_valid = 0;
    uint8_t horizontal_saturated = 0;
    uint32_t generation = 0;
};

int32_t s_nclip_exact_enabled = 1;
Latch s_nclip_last, s_nclip_previous;
uint64_t s_nclip_precise_hits = 0, s_nclip_fallbacks = 0, s_nclip_disagreements = 0;
GTENclipStatEntry s_nclip_func[kStatSlots];
GTENclipStatEntry s_nclip_site[kStatSlots];
int32_t s_nclip_func_dropped = 0, s_nclip_site_dropped = 0;

inline int sign_of(int64_t v) { return (v > 0) - (v < 0); }

// Open addressing over the fixed slots; null when the table is full.
GTENclipStatEntry* stat_slot(GTENclipStatEntry* table, uint32_t key) {
    uint32_t i = (uint32_t)(key * 0x9E3779B1u) >> 24;
    for (int n = 0; n < kStatSlots; ++n, i = (i + 1) & (kStatSlots - 1)) {
        GTENclipStatEntry& e = table[i];
        if (e.key == key) return &e;
        if (e.key == 0) {
            e.key = key;
            return &e;
        }
    }
    return nullptr;
}

// A key of 0 marks a free slot, so it is counted under 1: otherwise its
// counts would sit in a slot nobody lists until another key claimed them.
void count(GTENclipStatEntry* table, int32_t* dropped, uint32_t key, bool second, bool third) {
    GTENclipStatEntry* e = stat_slot(table, key ? key : 1);
    if (!e) {
        ++*dropped;
        return;
    }
    ++e->calls;
    if (second) ++e->second;
    if (third) ++e->third;
    e->last_frame = (uint32_t)s_frame_count;
}

int copy_used(const GTENclipStatEntry* table, GTENclipStatEntry* out, int n) {
    if (n <= 0 || !out) return 0;
    int copied = 0;
    for (int i = 0; i < kStatSlots && copied < n; ++i)
        if (table[i].key != 0) out[copied++] = table[i];
    return copied;
}

// Agreement of one native vertex with its precise 16.16 position.
struct VertexCheck {
    bool consistent, saturated;
};

VertexCheck check_vertex(int32_t sx, int32_t sy, int32_t x, int32_t y, uint32_t depth, uint32_t h) {
    VertexCheck c{false, false};
    if (sy != (y >> 16)) return c;
    const int32_t ix = x >> 16;
    if (ix < -4095 || ix > 4095) return c;
    if (depth == 0 || depth < (h >> 1)) return c;
    if (sx == ix) {
        c.consistent = true;
    } else if ((sx == 1023 && x > 0x3FFFFFF) || (sx == -1024 && x < -0x4000000)) {
        c.consistent = c.saturated = true;
    }
    return c;
}

// Precise winding from the FIFO's verified positions; false when a vertex
// has none.
bool evaluate_precise(const GTEState* s, int64_t m) {
    int32_t x[3], y[3];
    for (uint32_t i = 0; i < 3; ++i)
        if (!pgxp_get_gte_sxy_checked(i, s->sxy[i], 1, &x[i], &y[i])) return false;
    ++s_nclip_precise_hits;
    const int64_t r = ((int64_t)x[1] - x[0]) * ((int64_t)y[2] - y[0]);
    const int64_t q = ((int64_t)y[1] - y[0]) * ((int64_t)x[2] - x[0]);
    s_nclip_last.precise_sign = (int8_t)(r < q ? -1 : (r > q ? 1 : 0));
    s_nclip_last.precise_valid = 1;
    s_nclip_last.generation = s_geom_generation;

    const uint32_t h = gte_h_scaled(s->h);
    bool all_consistent = true, any_saturated = false, division_safe = true, at_limit = false;
    for (int i = 0; i < 3; ++i) {
        const int32_t sx = (int16_t)s->sxy[i], sy = (int16_t)(s->sxy[i] >> 16);
        const uint32_t depth = s->sz[i + 1];
        const VertexCheck c = check_vertex(sx, sy, x[i], y[i], depth, h);
        all_consistent = all_consistent && c.consistent;
        any_saturated = any_saturated || c.saturated;
        if (sx < -1023 || sx > 1022 || sy < -1023 || sy > 1022 || !(h < 2 * depth)) division_safe = false;
        if (sx == -1024 || sx == 1023 || sy == -1024 || sy == 1023) at_limit = true;
    }
    s_nclip_last.horizontal_saturated = all_consistent && any_saturated;
    s_nclip_last_zero_safe = all_consistent && !any_saturated && division_safe && m == 0;
    const int64_t d = r - q;
    const bool disagree = (d > 0 && m <= 0) || (d < 0 && m >= 0);
    if (disagree) ++s_nclip_disagreements;
    count(s_nclip_func, &s_nclip_func_dropped, g_debug_last_store_pc, disagree, at_limit);
    return true;
}

// Winding from the projective records of a render pass.
int64_t render_pass_winding(const GTEState* s, int64_t m) {
    gte_counter_add("vr.nclip.render.total", 1);
    float rec[3][4];
    bool all = true;
    for (uint32_t i = 0; i < 3 && all; ++i) all = pgxp_get_gte_projection(i, s->sxy[i], rec[i]) != 0;
    if (all) {
        gte_counter_add("vr.nclip.render.precise", 1);
        const double a[3][3] = {{rec[0][0], rec[0][1], rec[0][2]},
                                {rec[1][0], rec[1][1], rec[1][2]},
                                {rec[2][0], rec[2][1], rec[2][2]}};
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        if (det != 0.0 && (det > 0 ? 1 : -1) != sign_of(m)) {
            gte_counter_add("vr.nclip.render.corrected", 1);
            m = det > 0 ? 1 : -1;
            gte_counter_add(m > 0 ? "vr.nclip.render.positive" : "vr.nclip.render.negative", 1);
            return m;
        }
    } else {
        gte_counter_add("vr.nclip.render.miss", 1);
    }
    gte_counter_add(m > 0 ? "vr.nclip.render.positive"
                              : (m < 0 ? "vr.nclip.render.negative" : "vr.nclip.render.zero"),
                        1);
    return m;
}

}  // namespace

void nclip_clear_precise_latches() {
    s_nclip_last.precise_valid = 0;
    s_nclip_last_zero_safe = 0;
    s_nclip_previous.precise_valid = 0;
}

int64_t nclip_extended(const GTEState* s, int64_t m) {
    const bool quiet = precision_quiet();
    // Culling correction: the precise area decides the sign.
    if (s_geom_enabled && !quiet && !gte_overlay_shadow_diff_active()) {
        int64_t area = 0;
        if (pgxp_gte_nclip_precise(s->sxy, &area) && area != 0 && sign_of(area) != sign_of(m)) {
            const int culling = pgxp_culling();
            if (culling) {
                const uint64_t magnitude = area < 0 ? (uint64_t)0 - (uint64_t)area : (uint64_t)area;
                uint64_t rounded = (magnitude + 0x80000000u) >> 32;
                if (rounded < 1) rounded = 1;
                if (rounded > 0x7FFFFFFF) rounded = 0x7FFFFFFF;
                m = area < 0 ? -(int64_t)rounded : (int64_t)rounded;
            }
            pgxp_note_nclip(1, culling);
        }
    }
    // Latch shift; the previous precise mark only moves outside quiet runs.
    const uint8_t previous_valid = s_nclip_previous.precise_valid;
    s_nclip_previous = s_nclip_last;
    if (quiet) s_nclip_previous.precise_valid = previous_valid;
    s_nclip_last.native = (int32_t)m;
    s_nclip_last.precise_valid = 0;
    s_nclip_last.horizontal_saturated = 0;
    s_nclip_last_zero_safe = 0;

    if (!quiet && gpu_ws_precise_nclip_enabled() && !evaluate_precise(s, m)) ++s_nclip_fallbacks;
    if (g_projection.pose.projective && gpu_render_projective_enabled()) m = render_pass_winding(s, m);
    return m;
}

}  // namespace Tamarind::GTE

using namespace Tamarind::GTE;

namespace {

// A latched precise sign answers for a horizontally saturated NCLIP whose
// MAC0 the caller still holds, in the current timeline.
int wide_sign(const Latch& l, int32_t native, int32_t* sign) {
    if (!l.precise_valid || !l.horizontal_saturated || native != l.native || l.generation != s_geom_generation ||
        precision_quiet())
        return 0;
    if (sign) *sign = l.precise_sign;
    return 1;
}

}  // namespace

extern "C" {

void gte_nclip_exact_set_enabled(int on) { s_nclip_exact_enabled = on != 0; }
int gte_nclip_exact_enabled(void) { return s_nclip_exact_enabled; }

int32_t gte_nclip_exact_sign(int32_t native, int32_t site) {
    const int native_sign = sign_of(native);
    const bool precise = s_nclip_exact_enabled && s_nclip_last.precise_valid && native == s_nclip_last.native;
    const int answer = precise ? s_nclip_last.precise_sign : native_sign;
    if (!precision_quiet())
        count(s_nclip_site, &s_nclip_site_dropped, (uint32_t)site, precise && answer != native_sign, !precise);
    return answer;
}

int gte_nclip_native_wide_sign(int32_t native, int32_t* sign) { return wide_sign(s_nclip_last, native, sign); }
int gte_nclip_native_wide_previous_sign(int32_t native, int32_t* sign) {
    return wide_sign(s_nclip_previous, native, sign);
}

int gte_nclip_zero_positive(int32_t native, int32_t site) {
    const bool eligible = native == 0 && s_nclip_last.native == 0 && s_nclip_exact_enabled &&
                          gpu_ws_precise_nclip_enabled() && s_nclip_last.precise_valid && s_nclip_last_zero_safe &&
                          s_nclip_last.generation == s_geom_generation;
    if (eligible && precision_quiet()) return 0;
    const bool answered = eligible && !gte_overlay_shadow_diff_active();
    const int answer = answered && s_nclip_last.precise_sign > 0;
    if (!precision_quiet()) count(s_nclip_site, &s_nclip_site_dropped, (uint32_t)site, answer != 0, !answered);
    return answer;
}

void gte_nclip_precise_stats(uint64_t* hits, uint64_t* fallbacks, uint64_t* disagreements) {
    if (hits) *hits = s_nclip_precise_hits;
    if (fallbacks) *fallbacks = s_nclip_fallbacks;
    if (disagreements) *disagreements = s_nclip_disagreements;
}

int gte_nclip_func_stats(GTENclipStatEntry* out, int n) { return copy_used(s_nclip_func, out, n); }
int gte_nclip_site_stats(GTENclipStatEntry* out, int n) { return copy_used(s_nclip_site, out, n); }

void gte_nclip_stats_reset(void) {
    for (GTENclipStatEntry& e : s_nclip_func) e = GTENclipStatEntry{};
    for (GTENclipStatEntry& e : s_nclip_site) e = GTENclipStatEntry{};
    s_nclip_func_dropped = s_nclip_site_dropped = 0;
}

}  // extern "C"

// What the GTE hands the precision layer while it runs commands: precise
// projected points, MVMVA operands, precise normal clipping and the
// end-of-command notice.
#include <cmath>

#include "runtime/gpu/pgxp/pgxp_internal.h"

using namespace Tamarind::PGXP;

namespace {

constexpr int64_t k44Min = -(INT64_C(1) << 43);
constexpr int64_t k44Max = (INT64_C(1) << 43) - 1;

inline bool in44(int64_t v) { return v >= k44Min && v <= k44Max; }
inline int64_t clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

int32_t fixed_screen(double v) {
    if (v < -268435456.0) return (int32_t)0xF0000000u;
    if (v > 268435455.0) return 0x0FFFFFFF;
    return (int32_t)std::floor(v);
}

inline bool off_edge(int16_t native) { return native >= -1023 && native <= 1022; }

// While projections are kept, a coordinate away from the +-1024 screen edge
// may sit a few pixels off; otherwise it must match its integer.
bool axis_agrees(int32_t precise, int16_t native, bool wide) {
    const int64_t diff = (int64_t)precise - (int64_t)native * 65536;
    if (wide) return diff >= -0x3FFFF && diff <= 0x4FFFF;
    return (precise >> 16) == native;
}

bool nclip_axis_passes(int32_t precise, int16_t native, bool loose) {
    const int64_t diff = (int64_t)precise - (int64_t)native * 65536;
    if (loose) return diff >= -0xFFFF && diff <= 0x1FFFF;
    return axis_agrees(precise, native, s_preserve_projection && off_edge(native));
}

// Precise value of one 16-bit half of a record standing for integer e.
bool precise_half(const PGXPValue& r, int half, int16_t e, double* out) {
    if (!live(r) || !(r.flags & valid_flag(half)) || (int16_t)half_bits(r.value, half) != e) return false;
    const int32_t p = half_precise(r, half);
    const double d = p / 65536.0;
    if (r.flags & loose_flag(half)) {
        if (!(d - e > -1.0 && d - e < 2.0)) return false;
    } else if ((p >> 16) != e) {
        return false;
    }
    *out = d;
    return true;
}

void reset_mvmva_results(const PGXPMvmva* m) {
    for (int k = 0; k < 3; ++k) {
        assign_new(s_gte[25 + k], plain((uint32_t)m->mac[k]));
        assign_new(s_gte[9 + k], plain(m->ir[k]));
        drop(s_gte_s[25 + k]);
        drop(s_gte_s[9 + k]);
    }
}

}  // namespace

extern "C" {

int pgxp_project_precise(int64_t X, int64_t Y, int64_t Z, int shift, int ir1, int ir2, int sz3, int h,
                         int ofx, int ofy, int64_t xnum, int64_t xden, int32_t* sx, int32_t* sy) {
    const int64_t z12 = Z >> 12;
    if (shift != 12 || xden <= 0 || z12 < 1) return 0;
    bool clamped;
    int64_t expected;
    if (ir1 == (X >> 12) && ir2 == (Y >> 12) && z12 <= 0xFFFF) {
        clamped = false;
        expected = z12;
    } else {
        if (!s_preserve_projection || !in44(X) || !in44(Y) || !in44(Z)) return 0;
        if (ir1 != clamp(X >> 12, -0x8000, 0x7FFF) || ir2 != clamp(Y >> 12, -0x8000, 0x7FFF)) return 0;
        clamped = true;
        expected = z12 > 0xFFFF ? 0xFFFF : z12;
    }
    if (sz3 != expected || !((int64_t)h < 2 * z12)) return 0;
    const double k = (double)h * 65536.0 / (double)Z;
    const double x = (double)X * k * (double)xnum / (double)xden + ofx;
    const double y = (double)Y * k + ofy;
    if (sx) *sx = fixed_screen(x);
    if (sy) *sy = fixed_screen(y);
    return clamped ? 2 : 1;
}

int pgxp_ppp_accept(int32_t sx, int32_t sy, uint32_t sxy) {
    const int16_t nx = (int16_t)sxy, ny = (int16_t)(sxy >> 16);
    // The wide window is for points inside the screen: one at the
    // horizontal edge holds both axes to their integers.
    const bool wide = s_preserve_projection && off_edge(nx);
    if (axis_agrees(sx, nx, wide) && axis_agrees(sy, ny, wide && off_edge(ny))) {
        ++s_stats.ppp_produced;
        return 1;
    }
    ++s_stats.ppp_window_fallback;
    return 0;
}

void pgxp_gte_push_sxy(int32_t sx, int32_t sy, uint16_t sz3, uint32_t sxy) {
    if (!g_pgxp_active) return;
    ++s_stats.produced;
    assign(s_gte[12], s_gte[13]);
    assign(s_gte[13], s_gte[14]);
    PGXPValue r{};
    r.x = sx;
    r.y = sy;
    r.z = sz3;
    r.flags = PGXP_VALID_X | PGXP_VALID_Y | (sz3 ? PGXP_VALID_Z : 0);
    r.value = sxy;
    r.generation = s_gen;
    assign_new(s_gte[14], r);
    assign(s_gte[15], s_gte[14]);
}

void pgxp_gte_mark_unclamped(uint32_t depth) {
    if (!g_pgxp_active) return;
    s_gte[14].flags |= PGXP_UNCLAMPED;
    s_gte[14].projection[2] = (float)(int32_t)depth;
    assign(s_gte[15], s_gte[14]);
}

void pgxp_gte_set_projection(const float* p) {
    if (!g_pgxp_active || !s_projection_tracking || !p) return;
    s_gte[14].flags |= PGXP_PROJECTED;
    for (int i = 0; i < 4; ++i) s_gte[14].projection[i] = p[i];
    assign(s_gte[15], s_gte[14]);
}

int pgxp_gte_nclip_precise(const uint32_t sxy[3], int64_t* out) {
    if (!g_pgxp_active || !s_enabled) return 0;
    int64_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        const PGXPValue& e = s_gte[12 + i];
        if (!live(e) || (e.flags & (PGXP_VALID_X | PGXP_VALID_Y)) != (PGXP_VALID_X | PGXP_VALID_Y) ||
            e.value != sxy[i])
            return 0;
        const int16_t nx = (int16_t)sxy[i], ny = (int16_t)(sxy[i] >> 16);
        const bool lx = (e.flags & PGXP_LOOSE_X) != 0, ly = (e.flags & PGXP_LOOSE_Y) != 0;
        if (!(s_preserve_projection && (e.flags & PGXP_UNCLAMPED))) {
            if (!nclip_axis_passes(e.x, nx, lx) || !nclip_axis_passes(e.y, ny, ly)) return 0;
        }
        if (s_tolerance >= 0) {
            const int32_t h = (int32_t)((int64_t)e.x - (int64_t)nx * 65536);
            const int32_t g = (int32_t)((int64_t)e.y - (int64_t)ny * 65536);
            if (tolerance_distance(h, lx) > s_tolerance || tolerance_distance(g, ly) > s_tolerance) return 0;
        }
        x[i] = e.x;
        y[i] = e.y;
    }
    ++s_stats.nclip_precise;
    if (out) *out = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    return 1;
}

void pgxp_note_nclip(int disagree, int corrected) {
    if (disagree) ++s_stats.nclip_disagree;
    if (corrected) ++s_stats.nclip_corrected;
}

int pgxp_get_gte_sxy_checked(uint32_t index, uint32_t sxy, int check, int32_t* x, int32_t* y) {
    if (index > 3) return 0;
    const PGXPValue& e = s_gte[12 + index];
    if (!live(e) || (e.flags & (PGXP_VALID_X | PGXP_VALID_Y)) != (PGXP_VALID_X | PGXP_VALID_Y)) return 0;
    if (check && e.value != sxy) return 0;
    if (x) *x = e.x;
    if (y) *y = e.y;
    return 1;
}

int pgxp_get_gte_sxy(uint32_t index, int32_t* x, int32_t* y) {
    return pgxp_get_gte_sxy_checked(index, 0, 0, x, y);
}

int pgxp_get_gte_projection(uint32_t index, uint32_t sxy, float* out) {
    if (!s_enabled || !s_projection_tracking || index >= 4) return 0;
    const PGXPValue& e = s_gte[12 + index];
    const uint16_t need = PGXP_VALID_X | PGXP_VALID_Y | PGXP_PROJECTED;
    if (!live(e) || e.value != sxy || (e.flags & need) != need) return 0;
    if (out)
        for (int i = 0; i < 4; ++i) out[i] = e.projection[i];
    return 1;
}

void pgxp_gte_mvmva(PGXPMvmva* m) {
    if (!g_pgxp_active || !m) return;
    if (!s_cpu_mode || m->matrix > 2 || m->translation == 2) {
        reset_mvmva_results(m);
        return;
    }
    static constexpr uint32_t kBase[3] = {0, 8, 16};
    bool precise = false;
    double e[9], v[3], t[3];
    for (int i = 0; i < 9; ++i) {
        e[i] = m->elements[i];
        double p;
        if (precise_half(s_gtc[kBase[m->matrix] + i / 2], i & 1, m->elements[i], &p)) {
            e[i] = p;
            precise = true;
        }
    }
    for (int k = 0; k < 3; ++k) {
        const int16_t c = m->elements[9 + k];
        v[k] = c;
        double p;
        if (m->vector < 3) {
            const uint32_t n = m->vector;
            const PGXPValue& r = k < 2 ? s_gte[2 * n] : s_gte[2 * n + 1];
            if (precise_half(r, k == 1 ? 1 : 0, c, &p)) {
                v[k] = p;
                precise = true;
            }
        } else if (real_of(s_gte[9 + k], &s_gte_s[9 + k], (uint32_t)(int32_t)c, &p)) {
            v[k] = p;
            precise = true;
        }
    }
    for (int k = 0; k < 3; ++k) {
        t[k] = (double)m->terms[k];
        if (m->translation > 1) continue;
        const uint32_t r = (m->translation == 0 ? 5 : 13) + k;
        double p;
        if (real_of(s_gtc[r], &s_gtc_s[r], (uint32_t)(m->terms[k] >> 12), &p)) {
            t[k] = 4096.0 * p;
            precise = true;
        }
    }
    reset_mvmva_results(m);
    if (!precise) return;
    static constexpr uint32_t kMacBits[3] = {0x48000000u, 0x24000000u, 0x12000000u};
    static constexpr uint32_t kIrBits[3] = {0x1000000u, 0x800000u, 0x400000u};
    for (int k = 0; k < 3; ++k) {
        if (m->flag & kMacBits[k]) continue;
        int64_t exact = m->terms[k];
        for (int j = 0; j < 3; ++j) exact += (int64_t)m->elements[3 * k + j] * m->elements[9 + j];
        if ((int64_t)m->mac[k] != (exact >> m->shift)) continue;
        double real = t[k];
        for (int j = 0; j < 3; ++j) real += e[3 * k + j] * v[j];
        if (m->shift) real /= 4096.0;
        set_gte_scalar(25 + k, real, (uint32_t)m->mac[k]);
        if (!(m->flag & kIrBits[k]) && (int32_t)m->ir[k] == m->mac[k]) set_gte_scalar(9 + k, real, m->ir[k]);
    }
}

void pgxp_gte_op_end(uint32_t command) {
    drop(s_gte_s[24]);
    if (command == 0x06 || command == 0x12 || command == 0x2D || command == 0x2E) return;
    for (int r = 8; r <= 11; ++r) drop(s_gte_s[r]);
    for (int r = 25; r <= 27; ++r) drop(s_gte_s[r]);
    g_pgxp_gte_scalars_live = 0;  // all of 8-11 and 24-27 are dropped now
}

}  // extern "C"

// The fast forms of RTPS, RTPT and MVMVA. Their inputs are read straight
// from the register words into locals and every result is written back
// once. In the common case they cover (translation below 2^30 in
// magnitude) no accumulator can leave 44 bits, so only the saturation flags
// remain, and those are gathered branch-free: v - lo, taken as an unsigned
// number, has a bit at or above k exactly when v lies outside [lo, lo + 2^k),
// so one subtraction and one OR per value collect a whole command's worth
// of range checks, tested once at the end.
#include "runtime/gpu/gte/gte_fast.h"

#include "runtime/gpu/gte/gte_convert.h"
#include "runtime/gpu/gte/gte_divide.h"

#if GTE_FAST_VECTOR
#include <immintrin.h>
#endif

namespace Tamarind::GTE {
namespace {

#define GTE_INLINE [[gnu::always_inline]] inline

GTE_INLINE int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
GTE_INLINE int32_t clamp32(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A 3x3 matrix from its five words, widened once for the products.
struct Matrix {
    int64_t m[9];
    GTE_INLINE explicit Matrix(const uint32_t* w) {
        for (int i = 0; i < 4; ++i) {
            m[2 * i] = (int16_t)w[i];
            m[2 * i + 1] = (int16_t)(w[i] >> 16);
        }
        m[8] = (int16_t)w[4];
    }
    GTE_INLINE int64_t row(int i, int64_t start, int64_t x, int64_t y, int64_t z) const {
        return start + m[3 * i] * x + m[3 * i + 1] * y + m[3 * i + 2] * z;
    }
};

// The IR limit of a command: [lo, 0x7FFF] with lo = 0 under lm.
struct IrLimit {
    int32_t lo;
    uint32_t outside;  // bits of (v - lo) that mark v out of range
    GTE_INLINE explicit IrLimit(unsigned command)
        : lo((command & (1u << 10)) ? 0 : -0x8000), outside(lo ? 0xFFFF0000u : 0xFFFF8000u) {}
    GTE_INLINE int32_t clamp(int32_t v) const { return clamp32(v, lo, 0x7FFF); }
    GTE_INLINE uint32_t probe(int32_t v) const { return (uint32_t)v - (uint32_t)lo; }
    GTE_INLINE uint32_t flag(uint32_t probes, int bit) const { return (uint32_t)((probes & outside) != 0) << bit; }
};

GTE_INLINE uint32_t with_summary(uint32_t f) { return f | ((f & kFlagErrorMask) ? 0x80000000u : 0); }

GTE_INLINE void store_ir_mac(uint32_t* d, const int32_t* mac, const int32_t* ir) {
    for (int i = 0; i < 3; ++i) {
        d[25 + i] = (uint32_t)mac[i];
        d[kIR1 + i] = (uint32_t)ir[i];
    }
    d[kIRGB] = d[kORGB] = packed_orgb((int16_t)ir[0], (int16_t)ir[1], (int16_t)ir[2]);
}

// One command's perspective transforms: the inputs it reads, the range
// probes of all its vertices and the results of the latest vertex.
struct Projection {
    Matrix rt;
    int64_t tr12[3];
    int64_t ofx, ofy;
    uint32_t h;
    IrLimit lim;

    uint32_t p_ir1 = 0, p_ir2 = 0;
    uint64_t p_ir3 = 0, p_sz = 0, p_sx = 0, p_sy = 0;
    uint32_t p_div = 0;
    int64_t m0_all_low = -1;  // sign bit clear once a MAC0 value exceeds 32 bits upwards
    int64_t m0_any_low = 0;   // sign bit set once one falls below -2^31

    int32_t mac[3] = {}, ir[3] = {};
    uint32_t q = 0;

    GTE_INLINE Projection(const uint32_t* c, unsigned command)
        : rt(c), ofx((int32_t)c[24]), ofy((int32_t)c[25]), h((uint16_t)c[26]), lim(command) {
        for (int i = 0; i < 3; ++i) tr12[i] = (int64_t)(int32_t)c[5 + i] << 12;
    }

    GTE_INLINE void mac0_probe(int64_t v) {
        m0_all_low &= v - INT64_C(0x80000000);
        m0_any_low |= v + INT64_C(0x80000000);
    }

    // Projects vertex (xy, z word); returns SZ3 and the SXY word.
    template <int SF>
    GTE_INLINE void vertex(uint32_t xy, uint32_t zw, uint32_t& sz3_out, uint32_t& sxy_out) {
        const int64_t x = (int16_t)xy, y = (int16_t)(xy >> 16), z = (int16_t)zw;
        const int64_t X = rt.row(0, tr12[0], x, y, z);
        const int64_t Y = rt.row(1, tr12[1], x, y, z);
        const int64_t Z = rt.row(2, tr12[2], x, y, z);
        mac[0] = (int32_t)(X >> SF);
        mac[1] = (int32_t)(Y >> SF);
        mac[2] = (int32_t)(Z >> SF);
        p_ir1 |= lim.probe(mac[0]);
        p_ir2 |= lim.probe(mac[1]);
        for (int i = 0; i < 3; ++i) ir[i] = lim.clamp(mac[i]);
        // IR3's flag and SZ3 follow Z >> 12 whatever the shift.
        const int64_t z12 = Z >> 12;
        p_ir3 |= (uint64_t)(z12 + 0x8000);
        p_sz |= (uint64_t)z12;
        const uint32_t sz3 = (uint32_t)clamp64(z12, 0, 0xFFFF);
        if (divide_overflows(h, sz3)) [[unlikely]] {
            q = 0x1FFFF;
            p_div = 1;
        } else {
            q = unr_quotient(h, sz3);
        }
        const int64_t x16 = (int64_t)q * ir[0] + ofx;
        const int64_t y16 = (int64_t)q * ir[1] + ofy;
        mac0_probe(x16);
        mac0_probe(y16);
        const int64_t sx = x16 >> 16, sy = y16 >> 16;
        p_sx |= (uint64_t)(sx + 0x400);
        p_sy |= (uint64_t)(sy + 0x400);
        sxy_out = (uint16_t)clamp64(sx, -0x400, 0x3FF) | ((uint32_t)(uint16_t)clamp64(sy, -0x400, 0x3FF) << 16);
        sz3_out = sz3;
    }

    // Depth cue of the last vertex into MAC0/IR0; returns FLAG.
    GTE_INLINE uint32_t finish(const uint32_t* c, uint32_t& mac0, uint32_t& ir0) {
        const int64_t dq = (int64_t)q * (int16_t)c[27] + (int32_t)c[28];
        mac0_probe(dq);
        mac0 = (uint32_t)dq;
        const int64_t dq12 = dq >> 12;
        ir0 = (uint32_t)clamp64(dq12, 0, 0x1000);
        const uint32_t f = lim.flag(p_ir1, 24) | lim.flag(p_ir2, 23) | (uint32_t)((p_ir3 >> 16) != 0) << 22 |
                           (uint32_t)((p_sz >> 16) != 0) << 18 | p_div << 17 | (uint32_t)(m0_all_low >= 0) << 16 |
                           (uint32_t)(m0_any_low < 0) << 15 | (uint32_t)((p_sx >> 11) != 0) << 14 |
                           (uint32_t)((p_sy >> 11) != 0) << 13 | (uint32_t)((int64_t)ir0 != dq12) << 12;
        return with_summary(f);
    }
};

template <int SF>
void rtpt(uint32_t* d, uint32_t* c, unsigned command) {
    Projection p(c, command);
    uint32_t sz[3], sxy[3];
    for (int k = 0; k < 3; ++k) p.vertex<SF>(d[2 * k], d[2 * k + 1], sz[k], sxy[k]);
    uint32_t mac0, ir0;
    const uint32_t flag = p.finish(c, mac0, ir0);
    const uint32_t sz0 = d[kSZ3] & 0xFFFF;
    d[kSXY0] = sxy[0];
    d[kSXY1] = sxy[1];
    d[kSXY2] = d[kSXYP] = sxy[2];
    d[kSZ0] = sz0;
    for (int k = 0; k < 3; ++k) d[kSZ0 + 1 + k] = sz[k];
    d[24] = mac0;
    d[kIR0] = ir0;
    store_ir_mac(d, p.mac, p.ir);
    c[kFLAG] = flag;
}

template <int SF>
void rtps(uint32_t* d, uint32_t* c, unsigned command) {
    Projection p(c, command);
    uint32_t sz, sxy;
    p.vertex<SF>(d[0], d[1], sz, sxy);
    uint32_t mac0, ir0;
    const uint32_t flag = p.finish(c, mac0, ir0);
    const uint32_t sxy1 = d[kSXY1], sxy2 = d[kSXY2];
    const uint32_t sz1 = d[kSZ0 + 1] & 0xFFFF, sz2 = d[kSZ0 + 2] & 0xFFFF, sz3 = d[kSZ3] & 0xFFFF;
    d[kSXY0] = sxy1;
    d[kSXY1] = sxy2;
    d[kSXY2] = d[kSXYP] = sxy;
    d[kSZ0] = sz1;
    d[kSZ0 + 1] = sz2;
    d[kSZ0 + 2] = sz3;
    d[kSZ3] = sz;
    d[24] = mac0;
    d[kIR0] = ir0;
    store_ir_mac(d, p.mac, p.ir);
    c[kFLAG] = flag;
}

template <int SF>
void mvmva(uint32_t* d, uint32_t* c, const Matrix& m, const int64_t* v, const int64_t* t12, unsigned command) {
    const IrLimit lim(command);
    int32_t mac[3], ir[3];
    uint32_t probe[3];
    for (int i = 0; i < 3; ++i) {
        mac[i] = (int32_t)(m.row(i, t12[i], v[0], v[1], v[2]) >> SF);
        probe[i] = lim.probe(mac[i]);
        ir[i] = lim.clamp(mac[i]);
    }
    store_ir_mac(d, mac, ir);
    c[kFLAG] = with_summary(lim.flag(probe[0], 24) | lim.flag(probe[1], 23) | lim.flag(probe[2], 22));
}

#if GTE_FAST_VECTOR
// RTPT with one vertex per vector lane: lanes 0-2 hold V0-V2 and lane 3
// repeats lane 2, so it raises no flag of its own. (A single RTPS vertex
// is quicker in the portable form, whose steps are shorter.) Products and the 1.16 quotient times IR
// need 64-bit lanes; every other step fits 32 bits (|Z >> 12| < 2^31 under
// the small translation, and SX, SY lie within 2^19).
#define GTE_VECTOR __attribute__((target("avx2"), always_inline)) inline

GTE_VECTOR __m128i low_dwords(__m256i v) {
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

GTE_VECTOR __m128i clamp4(__m128i v, int32_t lo, int32_t hi) {
    return _mm_min_epi32(_mm_max_epi32(v, _mm_set1_epi32(lo)), _mm_set1_epi32(hi));
}

// FLAG bit `bit` when any lane of a and b differ.
GTE_VECTOR uint32_t differs(__m128i a, __m128i b, int bit) {
    const __m128i x = _mm_xor_si128(a, b);
    return (uint32_t)!_mm_testz_si128(x, x) << bit;
}

GTE_VECTOR __m256i matrix_row(const uint32_t* c, int r, __m256i x, __m256i y, __m256i z) {
    auto element = [c](int i) { return (int64_t)(int16_t)(c[i >> 1] >> (16 * (i & 1))); };
    __m256i sum = _mm256_set1_epi64x((int64_t)(int32_t)c[5 + r] * 4096);
    sum = _mm256_add_epi64(sum, _mm256_mul_epi32(_mm256_set1_epi64x(element(3 * r)), x));
    sum = _mm256_add_epi64(sum, _mm256_mul_epi32(_mm256_set1_epi64x(element(3 * r + 1)), y));
    return _mm256_add_epi64(sum, _mm256_mul_epi32(_mm256_set1_epi64x(element(3 * r + 2)), z));
}

GTE_VECTOR __m128i sign_low_halves(__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); }

template <int SF>
__attribute__((target("avx2"))) void rtpt_vector(uint32_t* d, uint32_t* c, unsigned command) {
    const __m128i xy = _mm_setr_epi32((int)d[0], (int)d[2], (int)d[4], (int)d[4]);
    const __m128i zw = _mm_setr_epi32((int)d[1], (int)d[3], (int)d[5], (int)d[5]);
    const __m256i vx = _mm256_cvtepi32_epi64(sign_low_halves(xy));
    const __m256i vy = _mm256_cvtepi32_epi64(_mm_srai_epi32(xy, 16));
    const __m256i vz = _mm256_cvtepi32_epi64(sign_low_halves(zw));
    const __m256i X = matrix_row(c, 0, vx, vy, vz);
    const __m256i Y = matrix_row(c, 1, vx, vy, vz);
    const __m256i Z = matrix_row(c, 2, vx, vy, vz);
    const __m128i mac1 = low_dwords(SF ? _mm256_srli_epi64(X, SF) : X);
    const __m128i mac2 = low_dwords(SF ? _mm256_srli_epi64(Y, SF) : Y);
    const __m128i mac3 = low_dwords(SF ? _mm256_srli_epi64(Z, SF) : Z);
    const __m128i z12 = SF == 12 ? mac3 : low_dwords(_mm256_srli_epi64(Z, 12));

    const int32_t lo = (command & (1u << 10)) ? 0 : -0x8000;
    const __m128i ir1 = clamp4(mac1, lo, 0x7FFF), ir2 = clamp4(mac2, lo, 0x7FFF), ir3 = clamp4(mac3, lo, 0x7FFF);
    const __m128i sz3 = clamp4(z12, 0, 0xFFFF);
    uint32_t f = differs(ir1, mac1, 24) | differs(ir2, mac2, 23) | differs(clamp4(z12, -0x8000, 0x7FFF), z12, 22) |
                 differs(sz3, z12, 18);

    // H / SZ3 in every lane; overflowing lanes divide a safe stand-in.
    const __m128i h = _mm_set1_epi32((int32_t)(uint16_t)c[26]);
    const __m128i ovf = _mm_xor_si128(_mm_cmpgt_epi32(_mm_add_epi32(sz3, sz3), h), _mm_set1_epi32(-1));
    f |= (uint32_t)!_mm_testz_si128(ovf, ovf) << 17;
    const __m128i den = _mm_blendv_epi8(sz3, _mm_set1_epi32(0x8000), ovf);
    // Leading zeros below bit 16 from the float exponent (exact below 2^24).
    const __m128i shift =
        _mm_sub_epi32(_mm_set1_epi32(142), _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(den)), 23));
    const __m128i dn = _mm_sllv_epi32(den, shift);
    const __m128i n = _mm_sllv_epi32(h, shift);
    const __m256i u = _mm256_cvtepu32_epi64(_mm_add_epi32(
        _mm_i32gather_epi32((const int*)kUnr.v, _mm_srli_epi32(_mm_sub_epi32(dn, _mm_set1_epi32(0x7FC0)), 7), 4),
        _mm_set1_epi32(0x101)));
    // The refinement in 64-bit lanes: the 32x32-bit multiply there is the
    // short one, and the last product needs the width anyway.
    __m256i r = _mm256_sub_epi64(_mm256_set1_epi64x(0x2000080), _mm256_mul_epu32(_mm256_cvtepu32_epi64(dn), u));
    r = _mm256_srli_epi64(_mm256_add_epi64(_mm256_set1_epi64x(0x80), _mm256_mul_epu32(_mm256_srli_epi64(r, 8), u)), 8);
    const __m256i q64 = _mm256_srli_epi64(
        _mm256_add_epi64(_mm256_mul_epu32(_mm256_cvtepu32_epi64(n), r), _mm256_set1_epi64x(0x8000)), 16);
    const __m128i q = _mm_blendv_epi8(_mm_min_epu32(low_dwords(q64), _mm_set1_epi32(0x1FFFF)),
                                      _mm_set1_epi32(0x1FFFF), ovf);

    const __m256i q4 = _mm256_cvtepi32_epi64(q);
    const __m256i x16 = _mm256_add_epi64(_mm256_mul_epi32(q4, _mm256_cvtepi32_epi64(ir1)),
                                         _mm256_set1_epi64x((int32_t)c[24]));
    const __m256i y16 = _mm256_add_epi64(_mm256_mul_epi32(q4, _mm256_cvtepi32_epi64(ir2)),
                                         _mm256_set1_epi64x((int32_t)c[25]));
    const __m256i above = _mm256_set1_epi64x(INT32_MAX), below = _mm256_set1_epi64x(INT32_MIN);
    const __m256i m0_high = _mm256_or_si256(_mm256_cmpgt_epi64(x16, above), _mm256_cmpgt_epi64(y16, above));
    const __m256i m0_low = _mm256_or_si256(_mm256_cmpgt_epi64(below, x16), _mm256_cmpgt_epi64(below, y16));
    f |= (uint32_t)!_mm256_testz_si256(m0_high, m0_high) << 16 | (uint32_t)!_mm256_testz_si256(m0_low, m0_low) << 15;
    const __m128i sx = low_dwords(_mm256_srli_epi64(x16, 16)), sy = low_dwords(_mm256_srli_epi64(y16, 16));
    const __m128i sxc = clamp4(sx, -0x400, 0x3FF), syc = clamp4(sy, -0x400, 0x3FF);
    f |= differs(sxc, sx, 14) | differs(syc, sy, 13);
    const __m128i sxy = _mm_blend_epi16(sxc, _mm_slli_epi32(syc, 16), 0xAA);

    // Depth cue of the last vertex.
    const int64_t dq = (int64_t)(uint32_t)_mm_extract_epi32(q, 2) * (int16_t)c[27] + (int32_t)c[28];
    const int64_t dq12 = dq >> 12;
    const uint32_t ir0 = (uint32_t)clamp64(dq12, 0, 0x1000);
    f |= (uint32_t)((int64_t)(int32_t)dq != dq) << (dq < 0 ? 15 : 16) | (uint32_t)((int64_t)ir0 != dq12) << 12;

    const __m128i old_sz3 = _mm_set1_epi32((int32_t)(d[kSZ3] & 0xFFFF));
    _mm_storeu_si128((__m128i*)(d + kSXY0), sxy);  // lane 3 repeats SXY2 into SXYP
    _mm_storeu_si128((__m128i*)(d + kSZ0), _mm_alignr_epi8(sz3, old_sz3, 12));
    d[24] = (uint32_t)dq;
    d[kIR0] = ir0;
    const int32_t mac[3] = {_mm_extract_epi32(mac1, 2), _mm_extract_epi32(mac2, 2), _mm_extract_epi32(mac3, 2)};
    const int32_t ir[3] = {_mm_extract_epi32(ir1, 2), _mm_extract_epi32(ir2, 2), _mm_extract_epi32(ir3, 2)};
    store_ir_mac(d, mac, ir);
    c[kFLAG] = with_summary(f);
}
#endif

}  // namespace

bool gte_fast_projection_portable(CPUState* ctx, unsigned command) {
    uint32_t* d = ctx->gte_data;
    uint32_t* c = ctx->gte_ctrl;
    if (!small_starts(c[5], c[6], c[7])) return false;
    const bool sf = (command & (1u << 19)) != 0;
    if ((command & 0x3F) == 0x30)
        sf ? rtpt<12>(d, c, command) : rtpt<0>(d, c, command);
    else
        sf ? rtps<12>(d, c, command) : rtps<0>(d, c, command);
    return true;
}

#if GTE_FAST_VECTOR
bool gte_fast_projection_vector(CPUState* ctx, unsigned command) {
    if ((command & 0x3F) != 0x30) return gte_fast_projection_portable(ctx, command);
    uint32_t* d = ctx->gte_data;
    uint32_t* c = ctx->gte_ctrl;
    if (!small_starts(c[5], c[6], c[7])) return false;
    (command & (1u << 19)) ? rtpt_vector<12>(d, c, command) : rtpt_vector<0>(d, c, command);
    return true;
}
#endif

bool gte_fast_vector_available() {
#if GTE_FAST_VECTOR
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
#else
    return false;
#endif
}

#if GTE_FAST_VECTOR
namespace {
// Decided once, before the first command: the forms this processor runs.
const bool s_vector = gte_fast_vector_available();
}  // namespace
#endif

bool gte_fast_projection(CPUState* ctx, unsigned command) {
    uint32_t* d = ctx->gte_data;
    uint32_t* c = ctx->gte_ctrl;
    if (!small_starts(c[5], c[6], c[7])) return false;
    const bool sf = (command & (1u << 19)) != 0;
    if ((command & 0x3F) == 0x30) {
#if GTE_FAST_VECTOR
        if (s_vector) {
            sf ? rtpt_vector<12>(d, c, command) : rtpt_vector<0>(d, c, command);
            return true;
        }
#endif
        sf ? rtpt<12>(d, c, command) : rtpt<0>(d, c, command);
    } else {
        sf ? rtps<12>(d, c, command) : rtps<0>(d, c, command);
    }
    return true;
}

bool gte_fast_mvmva(CPUState* ctx, unsigned command) {
    uint32_t* d = ctx->gte_data;
    uint32_t* c = ctx->gte_ctrl;
    const unsigned mx = (command >> 17) & 3, vx = (command >> 15) & 3, cv = (command >> 13) & 3;
    if (mx == 3 || cv == 2) return false;
    const uint32_t* tw = c + (cv == 0 ? 5 : 13);
    const uint32_t t[3] = {cv == 3 ? 0 : tw[0], cv == 3 ? 0 : tw[1], cv == 3 ? 0 : tw[2]};
    if (!small_starts(t[0], t[1], t[2])) return false;
    const Matrix m(c + 8 * mx);
    int64_t v[3];
    if (vx == 3) {
        for (int i = 0; i < 3; ++i) v[i] = (int16_t)d[kIR1 + i];
    } else {
        v[0] = (int16_t)d[2 * vx];
        v[1] = (int16_t)(d[2 * vx] >> 16);
        v[2] = (int16_t)d[2 * vx + 1];
    }
    const int64_t t12[3] = {(int64_t)(int32_t)t[0] << 12, (int64_t)(int32_t)t[1] << 12, (int64_t)(int32_t)t[2] << 12};
    if (command & (1u << 19))
        mvmva<12>(d, c, m, v, t12, command);
    else
        mvmva<0>(d, c, m, v, t12, command);
    return true;
}

}  // namespace Tamarind::GTE

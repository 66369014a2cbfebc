// GTE command execution: the arithmetic of the 22 commands on a working
// record, with the 44-bit accumulators, saturation and FLAG rules of the
// console's coprocessor.
#include <cstdio>
#include <type_traits>

#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_convert.h"
#include "runtime/gpu/gte/gte_divide.h"
#include "runtime/gpu/gte/gte_fast.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/gte_internal.h"
#include "runtime/gpu/pgxp/pgxp.h"

namespace Tamarind::GTE {
namespace {

constexpr int64_t kMacMax = (INT64_C(1) << 43) - 1;
constexpr int64_t kMacMin = -(INT64_C(1) << 43);

inline int shift_of(unsigned cmd) { return (cmd & (1u << 19)) ? 12 : 0; }
inline bool lm_of(unsigned cmd) { return (cmd & (1u << 10)) != 0; }

// FLAG bits are gathered in a local accumulator (F&) held in a register:
// the record's FLAG word may alias its MAC words, which would turn every
// flag update into a memory round trip.
#define GTE_INLINE [[gnu::always_inline]] inline

GTE_INLINE int64_t wrap44(int64_t v) { return (int64_t)((uint64_t)v << 20) >> 20; }

// Overflow bits of MAC row i (1..3): 30/29/28 above, 27/26/25 below.
GTE_INLINE void mac_flags(uint32_t& f, int i, int64_t v) {
    f |= (uint32_t)(v > kMacMax) << (31 - i);
    f |= (uint32_t)(v < kMacMin) << (28 - i);
}

// One addition of the common rules: flags, then the sum goes on wrapped.
GTE_INLINE int64_t acc(uint32_t& f, int i, int64_t v) {
    mac_flags(f, i, v);
    return wrap44(v);
}

// MAC0 outside 32 bits: bit 16 above, bit 15 below.
GTE_INLINE void mac0_flags(uint32_t& f, int64_t v) {
    f |= (uint32_t)((int64_t)(int32_t)v != v) << (v < 0 ? 15 : 16);
}

GTE_INLINE int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// IRi limited to [lm ? 0 : -0x8000, 0x7FFF]; bits 24/23/22.
// Limits v to [lo, hi], raising `bit` when it had to.
GTE_INLINE int64_t limit(uint32_t& f, int64_t v, int64_t lo, int64_t hi, int bit) {
    const int64_t c = clamp64(v, lo, hi);
    f |= (uint32_t)(c != v) << bit;
    return c;
}

GTE_INLINE int16_t ir_sat(uint32_t& f, int i, int64_t v, bool lm) {
    return (int16_t)limit(f, v, lm ? 0 : -0x8000, 0x7FFF, 25 - i);
}

// Final sum of row i into MACi and IRi.
GTE_INLINE void set_mac_ir(GTEState* s, uint32_t& f, int i, int64_t sum, int sf, bool lm) {
    const int32_t mac = (int32_t)(sum >> sf);
    s->mac[i - 1] = mac;
    s->ir[i] = ir_sat(f, i, mac, lm);
}

GTE_INLINE uint32_t colour_sat(uint32_t& f, int i, int32_t mac) { return (uint32_t)limit(f, mac >> 4, 0, 255, 22 - i); }

inline uint8_t rgbc_byte(const GTEState* s, int i) { return (uint8_t)(s->rgbc >> (8 * i)); }

// Matrix * vector rows with a translation start value, by the common rules.
GTE_INLINE void matrix_rows(GTEState* s, uint32_t& f, const int16_t* m, const int32_t* tr, const int16_t* v,
                            int sf, bool lm) {
    if (small_starts(tr)) {
        for (int i = 0; i < 3; ++i) {
            const int64_t sum = ((int64_t)tr[i] << 12) + (int32_t)m[3 * i] * v[0] +
                                (int64_t)((int32_t)m[3 * i + 1] * v[1]) + (int32_t)m[3 * i + 2] * v[2];
            set_mac_ir(s, f, i + 1, sum, sf, lm);
        }
        return;
    }
    for (int i = 0; i < 3; ++i) {
        int64_t sum = (int64_t)tr[i] << 12;
        sum = acc(f, i + 1, sum + (int32_t)m[3 * i] * v[0]);
        sum = acc(f, i + 1, sum + (int32_t)m[3 * i + 1] * v[1]);
        sum = acc(f, i + 1, sum + (int32_t)m[3 * i + 2] * v[2]);
        set_mac_ir(s, f, i + 1, sum, sf, lm);
    }
}

// H / SZ3 in 1.16; overflow gives 0x1FFFF and FLAG bit 17.
GTE_INLINE uint32_t divide(uint32_t& f, uint32_t h, uint32_t sz3) {
    if (divide_overflows(h, sz3)) {
        f |= 1u << 17;
        return 0x1FFFF;
    }
    return unr_quotient(h, sz3);
}

GTE_INLINE int16_t sxy_sat(uint32_t& f, int64_t v, int bit) { return (int16_t)limit(f, v, -0x400, 0x3FF, bit); }

// What the precision layer gets of one projected point: h is the projection
// distance in use (field-of-view scaled), xnum/xden the horizontal factor.
struct ProjectedPoint {
    int64_t X, Y, Z, x16, y16;
    int32_t mac1, mac2, ofx, ofy;
    int16_t ir1, ir2;
    uint16_t sz3, h;
    uint32_t sxy;
    int64_t xnum, xden;
};

// Hands the new screen point to the precision layer. Called only while it
// is active.
[[gnu::noinline]] void precision_handoff(unsigned cmd, const ProjectedPoint& p) {
    if (gte_replay_sandbox_active()) return;
    const int32_t x16c = (int32_t)clamp64(p.x16, -0x10000000, 0x0FFFFFFF);
    const int32_t y16c = (int32_t)clamp64(p.y16, -0x10000000, 0x0FFFFFFF);
    if (pgxp_preserve_projection() && pgxp_active()) {
        int32_t px = 0, py = 0;
        const int verdict = pgxp_project_precise(p.X, p.Y, p.Z, shift_of(cmd), p.ir1, p.ir2, p.sz3, p.h, p.ofx,
                                                 p.ofy, p.xnum, p.xden, &px, &py);
        if (verdict == 2) {
            pgxp_gte_push_sxy(px, py, p.sz3, p.sxy);
            pgxp_gte_mark_unclamped((uint32_t)(p.Z >> 12));
        } else if (verdict == 1 && pgxp_ppp_accept(px, py, p.sxy)) {
            pgxp_gte_push_sxy(px, py, p.sz3, p.sxy);
        } else {
            pgxp_gte_push_sxy(x16c, y16c, p.sz3, p.sxy);
        }
    } else {
        pgxp_gte_push_sxy(x16c, y16c, p.sz3, p.sxy);
    }
    if (pgxp_projection_tracking() && shift_of(cmd) && !lm_of(cmd)) {
        const double zs = (double)(p.Z >> 12);
        const double h = p.h;
        double x_term = (double)p.mac1 * h;
        if (p.xnum != p.xden) x_term = x_term * (double)p.xnum / (double)p.xden;
        const float rec[4] = {(float)(p.ofx / 65536.0 * zs + x_term),
                              (float)(p.ofy / 65536.0 * zs + (double)p.mac2 * h), (float)zs, (float)(h * 0.5)};
        pgxp_gte_set_projection(rec);
    }
}

GTE_INLINE void push_rgb_from_mac(GTEState* s, uint32_t& f) {
    const uint32_t r = colour_sat(f, 1, s->mac[0]);
    const uint32_t g = colour_sat(f, 2, s->mac[1]);
    const uint32_t b = colour_sat(f, 3, s->mac[2]);
    s->rgb[0] = s->rgb[1];
    s->rgb[1] = s->rgb[2];
    s->rgb[2] = r | (g << 8) | (b << 16) | (s->rgbc & 0xFF000000u);
}

// IR = saturate(light matrix * V); the sum cannot overflow 44 bits.
GTE_INLINE void light_transform(GTEState* s, uint32_t& f, const int16_t* v, int sf, bool lm) {
    for (int i = 0; i < 3; ++i) {
        int64_t sum = wrap44((int64_t)s->llm[3 * i] * v[0]);
        sum = wrap44(sum + (int32_t)s->llm[3 * i + 1] * v[1]);
        sum = wrap44(sum + (int32_t)s->llm[3 * i + 2] * v[2]);
        set_mac_ir(s, f, i + 1, sum, sf, lm);
    }
}

// IR = saturate(BK * 0x1000 + light colour matrix * IR).
GTE_INLINE void light_color(GTEState* s, uint32_t& f, int sf, bool lm) {
    const int16_t ir[3] = {s->ir[1], s->ir[2], s->ir[3]};
    matrix_rows(s, f, s->lcm, s->bk, ir, sf, lm);
}

// MACi = (colour byte_i * IRi) << 4, shifted; IR saturated.
GTE_INLINE void color_multiply(GTEState* s, uint32_t& f, int sf, bool lm) {
    for (int i = 0; i < 3; ++i) {
        const int64_t sum = acc(f, i + 1, ((int64_t)rgbc_byte(s, i) * s->ir[i + 1]) << 4);
        set_mac_ir(s, f, i + 1, sum, sf, lm);
    }
}

// MAC = A + (FC - A) * IR0, with the intermediate limited without lm.
GTE_INLINE void depth_cue_from_mac(GTEState* s, uint32_t& f, const int64_t* a, int sf, bool lm) {
    for (int i = 0; i < 3; ++i) {
        // The difference passes through the 32-bit MAC register before it
        // is limited, as every IR value does.
        const int32_t t = (int32_t)(acc(f, i + 1, ((int64_t)s->fc[i] << 12) - a[i]) >> sf);
        const int16_t tl = ir_sat(f, i + 1, t, false);
        const int64_t sum = acc(f, i + 1, a[i] + (int64_t)s->ir[0] * tl);
        set_mac_ir(s, f, i + 1, sum, sf, lm);
    }
}

GTE_INLINE void depth_cue_colour_products(GTEState* s, uint32_t& f, int sf, bool lm) {
    int64_t a[3];
    for (int i = 0; i < 3; ++i) a[i] = ((int64_t)rgbc_byte(s, i) * s->ir[i + 1]) << 4;
    depth_cue_from_mac(s, f, a, sf, lm);
}

GTE_INLINE void dpcs_from(GTEState* s, uint32_t& f, uint32_t colour, int sf, bool lm) {
    int64_t a[3];
    for (int i = 0; i < 3; ++i) a[i] = (int64_t)((colour >> (8 * i)) & 0xFF) << 16;
    depth_cue_from_mac(s, f, a, sf, lm);
    push_rgb_from_mac(s, f);
}

GTE_INLINE void avsz(GTEState* s, int64_t sum) {
    uint32_t f = s->flag;
    mac0_flags(f, sum);
    s->mac0 = (uint32_t)sum;
    s->otz = (uint16_t)limit(f, sum >> 12, 0, 0xFFFF, 18);
    s->flag = f;
}

GTE_INLINE void finish_flag(GTEState* s) {
    if (s->flag & kFlagErrorMask) s->flag |= 0x80000000u;
}

// Runs body(f) with the record's FLAG in a register.
template <typename Body>
GTE_INLINE void with_flags(GTEState* s, Body body) {
    uint32_t f = s->flag;
    body(f);
    s->flag = f;
}

// One perspective transform; `last` produces the depth cue IR0/MAC0.
// The inputs of a perspective transform, copied once per command into a
// local so that the record's stores cannot force them to be re-read.
struct RtpParams {
    const int16_t* rt;  // 16-bit loads are as cheap as a copy
    int64_t tr12[3];
    int64_t ofx, ofy, dqa, dqb;
    uint32_t h;      // the projection distance the division uses
    uint32_t h_reg;  // the H register
    int sf;
    bool lm, small;
    PoseCommand pose;
};

GTE_INLINE RtpParams rtp_params(const GTEState* s, unsigned cmd) {
    RtpParams p;
    p.rt = s->rt;
    for (int i = 0; i < 3; ++i) p.tr12[i] = (int64_t)s->tr[i] << 12;
    p.ofx = s->ofx;
    p.ofy = s->ofy;
    p.dqa = s->dqa;
    p.dqb = s->dqb;
    p.h = p.h_reg = s->h;
    p.sf = shift_of(cmd);
    p.lm = lm_of(cmd);
    p.small = small_starts(s->tr);
    p.pose = PoseCommand{};
    return p;
}

// The same with the widescreen, field-of-view and render-pose settings in
// force: the scaled distance, and the view offset moved into TR while no
// camera rotation carries it.
RtpParams rtp_params_hooked(const GTEState* s, unsigned cmd) {
    RtpParams p = rtp_params(s, cmd);
    p.h = gte_h_scaled(s->h);
    p.pose = pose_command();
    if (!p.pose.float_matrix && !p.pose.rotate) {
        const int32_t* view = g_projection.render_view;
        bool small = true;
        for (int i = 0; i < 3; ++i) {
            const int64_t t = (int64_t)s->tr[i] + view[i];
            p.tr12[i] = t * 4096;
            small = small && t > -0x40000000 && t < 0x40000000;
        }
        p.small = small;
    }
    return p;
}

// One perspective transform; `last` produces the depth cue IR0/MAC0. With
// Hooks the widescreen, field-of-view, render-pose and geometry-correction
// steps run around the console's own.
template <bool Hooks>
GTE_INLINE void rtp_vertex(GTEState* s, const RtpParams& p, uint32_t& f, const int16_t* vp, bool last,
                           unsigned cmd) {
    const int32_t v[3] = {vp[0], vp[1], vp[2]};
    const int sf = p.sf;
    const bool lm = p.lm;
    int64_t raw[3];
    if (p.small) {
        for (int i = 0; i < 3; ++i)
            raw[i] = p.tr12[i] + (int64_t)((int32_t)p.rt[3 * i] * v[0]) + (int64_t)((int32_t)p.rt[3 * i + 1] * v[1]) +
                     (int64_t)((int32_t)p.rt[3 * i + 2] * v[2]);
    } else {
        for (int i = 0; i < 3; ++i) {
            int64_t sum = p.tr12[i];
            sum = acc(f, i + 1, sum + (int32_t)p.rt[3 * i] * v[0]);
            sum = acc(f, i + 1, sum + (int32_t)p.rt[3 * i + 1] * v[1]);
            const int64_t last = sum + (int32_t)p.rt[3 * i + 2] * v[2];
            if constexpr (Hooks) {
                // A render pass's camera takes the game's sum whole; its
                // own result is checked below.
                if (p.pose.rotate || p.pose.float_matrix) {
                    raw[i] = last;
                    continue;
                }
            }
            // The last addition wraps too: screen Z, the divide and the IR3
            // flag all follow the wrapped 44-bit value, as on the console.
            raw[i] = acc(f, i + 1, last);
        }
    }
    if constexpr (Hooks) {
        // The camera of a render pass; overflow is judged on its sums.
        if (p.pose.rotate || p.pose.float_matrix) {
            pose_transform(p.pose, raw[0], raw[1], raw[2]);
            for (int i = 0; i < 3; ++i) mac_flags(f, i + 1, raw[i]);
        }
    }
    const int64_t X = raw[0], Y = raw[1], Z = raw[2];
    const int32_t mac1 = (int32_t)(X >> sf), mac2 = (int32_t)(Y >> sf), mac3 = (int32_t)(Z >> sf);
    s->mac[0] = mac1;
    s->mac[1] = mac2;
    s->mac[2] = mac3;
    const int16_t ir1 = ir_sat(f, 1, mac1, lm);
    const int16_t ir2 = ir_sat(f, 2, mac2, lm);
    s->ir[1] = ir1;
    s->ir[2] = ir2;
    // IR3 is limited from MAC3, but its flag follows Z >> 12 whatever sf is.
    s->ir[3] = (int16_t)clamp64(mac3, lm ? 0 : -0x8000, 0x7FFF);
    const int64_t z12 = Z >> 12;
    f |= (uint32_t)(z12 < -0x8000 || z12 > 0x7FFF) << 22;

    s->sz[0] = s->sz[1];
    s->sz[1] = s->sz[2];
    s->sz[2] = s->sz[3];
    const uint32_t sz3 = (uint32_t)limit(f, z12, 0, 0xFFFF, 18);
    s->sz[3] = (uint16_t)sz3;

    const int64_t q = divide(f, p.h, sz3);
    int64_t x_product = q * ir1;
    HorizontalFactor factor;
    if constexpr (Hooks) {
        x_product = scale_horizontal(x_product, sz3, &factor);
        observe_projection(sz3, p.h_reg, (int32_t)p.ofx, (int32_t)p.ofy);
    }
    int64_t x16 = x_product + p.ofx;
    int64_t y16 = q * ir2 + p.ofy;
    bool pose_mapped = false;
    if constexpr (Hooks)
        pose_mapped = pose_screen(p.pose, X, Y, Z, ir1, ir2, sz3, p.h, p.h_reg, (int32_t)p.ofx, (int32_t)p.ofy,
                                  sf != 0, lm, x16, y16);
    mac0_flags(f, x16);
    mac0_flags(f, y16);
    const int16_t sx = sxy_sat(f, x16 >> 16, 14);
    const int16_t sy = sxy_sat(f, y16 >> 16, 13);
    const uint32_t sxy = (uint16_t)sx | ((uint32_t)(uint16_t)sy << 16);
    s->sxy[0] = s->sxy[1];
    s->sxy[1] = s->sxy[2];
    s->sxy[2] = s->sxy[3] = sxy;

    if (last) {
        const int64_t dq = q * p.dqa + p.dqb;
        mac0_flags(f, dq);
        s->mac0 = (uint32_t)dq;
        s->ir[0] = (int16_t)limit(f, dq >> 12, 0, 0x1000, 12);
    }
    if constexpr (Hooks) {
        capture_presentation(p.h, factor, (int32_t)p.ofx, (int32_t)p.ofy, sxy, sz3, sf && !lm && !pose_mapped);
        gpu_ws_note_gte_sxy(sx, sy);
    }
    if (g_pgxp_active) {
        if (Hooks && pose_mapped) {
            if (!gte_replay_sandbox_active())
                pgxp_gte_push_sxy((int32_t)clamp64(x16, -0x10000000, 0x0FFFFFFF),
                                  (int32_t)clamp64(y16, -0x10000000, 0x0FFFFFFF), (uint16_t)sz3, sxy);
        } else {
            const ProjectedPoint pt{X, Y, Z, x16, y16, mac1, mac2, (int32_t)p.ofx, (int32_t)p.ofy, ir1, ir2,
                                    (uint16_t)sz3, (uint16_t)p.h, sxy, factor.num, factor.den};
            precision_handoff(cmd, pt);
        }
    }
    if constexpr (Hooks) {
        if (p.pose.pass && !gte_replay_sandbox_active() && pgxp_projection_tracking() && sf && !lm)
            pose_projective_vertex(X, Y, Z, p.h, (int32_t)p.ofx, (int32_t)p.ofy);
        geometry_cache_write(sx, sy, (int32_t)x16, (int32_t)y16);
    }
}

// Runs body(params, hooked) with the command's parameters, hooked or not.
template <typename Body>
GTE_INLINE void with_projection(GTEState* s, unsigned cmd, Body body) {
    if (g_projection.hooks) [[unlikely]]
        body(rtp_params_hooked(s, cmd), std::true_type{});
    else
        body(rtp_params(s, cmd), std::false_type{});
}

}  // namespace

void gte_rtps_internal(GTEState* s, short* v, bool last, unsigned cmd) {
    with_projection(s, cmd, [&](const RtpParams& p, auto hooked) {
        with_flags(s, [&](uint32_t& f) { rtp_vertex<decltype(hooked)::value>(s, p, f, v, last, cmd); });
    });
}

void gte_nclip(GTEState* s, unsigned) {
    const int64_t x0 = (int16_t)s->sxy[0], y0 = (int16_t)(s->sxy[0] >> 16);
    const int64_t x1 = (int16_t)s->sxy[1], y1 = (int16_t)(s->sxy[1] >> 16);
    const int64_t x2 = (int16_t)s->sxy[2], y2 = (int16_t)(s->sxy[2] >> 16);
    const int64_t v = x0 * (y1 - y2) + x1 * (y2 - y0) + x2 * (y0 - y1);
    with_flags(s, [&](uint32_t& f) { mac0_flags(f, v); });
    s->mac0 = (uint32_t)nclip_extended(s, v);
}

void gte_op(GTEState* s, unsigned cmd) {
    const int sf = shift_of(cmd);
    const bool lm = lm_of(cmd);
    const int64_t d1 = s->rt[0], d2 = s->rt[4], d3 = s->rt[8];
    const int64_t ir1 = s->ir[1], ir2 = s->ir[2], ir3 = s->ir[3];
    const int64_t terms[3][2] = {{ir3 * d2, ir2 * d3}, {ir1 * d3, ir3 * d1}, {ir2 * d1, ir1 * d2}};
    with_flags(s, [&](uint32_t& f) {
        for (int i = 0; i < 3; ++i) {
            int64_t sum = acc(f, i + 1, terms[i][0]);
            sum = acc(f, i + 1, sum - terms[i][1]);
            set_mac_ir(s, f, i + 1, sum, sf, lm);
        }
    });
}

void gte_mvmva(GTEState* s, unsigned cmd) {
    const int sf = shift_of(cmd);
    const bool lm = lm_of(cmd);
    const unsigned mx = (cmd >> 17) & 3, vx = (cmd >> 15) & 3, cv = (cmd >> 13) & 3;
    int16_t substitute[9];
    const int16_t* m = mx == 0 ? s->rt : mx == 1 ? s->llm : mx == 2 ? s->lcm : substitute;
    if (mx == 3) {
        const int16_t r = (int16_t)(rgbc_byte(s, 0) << 4);
        const int16_t sub[9] = {(int16_t)-r, r, s->ir[0], s->rt[2], s->rt[2], s->rt[2],
                                s->rt[4], s->rt[4], s->rt[4]};
        for (int i = 0; i < 9; ++i) substitute[i] = sub[i];
    }
    int16_t v[3];
    if (vx == 3) {
        v[0] = s->ir[1];
        v[1] = s->ir[2];
        v[2] = s->ir[3];
    } else {
        v[0] = s->v[vx][0];
        v[1] = s->v[vx][1];
        v[2] = s->v[vx][2];
    }
    const int32_t zero[3] = {0, 0, 0};
    const int32_t* tr = cv == 0 ? s->tr : cv == 1 ? s->bk : cv == 2 ? s->fc : zero;
    with_flags(s, [&](uint32_t& f) {
        if (cv == 2) {
            // Far colour: the first column only leaves its flags behind.
            for (int i = 0; i < 3; ++i) {
                const int64_t first = acc(f, i + 1, ((int64_t)tr[i] << 12) + (int32_t)m[3 * i] * v[0]);
                ir_sat(f, i + 1, (int32_t)(first >> sf), false);
                int64_t sum = acc(f, i + 1, (int64_t)((int32_t)m[3 * i + 1] * v[1]));
                sum = acc(f, i + 1, sum + (int32_t)m[3 * i + 2] * v[2]);
                set_mac_ir(s, f, i + 1, sum, sf, lm);
            }
        } else {
            matrix_rows(s, f, m, tr, v, sf, lm);
        }
    });
    if (g_pgxp_active && !gte_replay_sandbox_active()) {
        PGXPMvmva rec{};
        rec.matrix = mx;
        rec.vector = vx;
        rec.translation = cv;
        rec.shift = (uint32_t)sf;
        for (int i = 0; i < 9; ++i) rec.elements[i] = m[i];
        for (int i = 0; i < 3; ++i) {
            rec.elements[9 + i] = v[i];
            rec.terms[i] = (int64_t)tr[i] << 12;
            rec.mac[i] = s->mac[i];
            rec.ir[i] = (uint32_t)(int32_t)s->ir[i + 1];
        }
        rec.flag = s->flag | ((s->flag & kFlagErrorMask) ? 0x80000000u : 0);
        pgxp_gte_mvmva(&rec);
    }
}

void gte_sqr(GTEState* s, unsigned cmd) {
    const int sf = shift_of(cmd);
    const bool lm = lm_of(cmd);
    with_flags(s, [&](uint32_t& f) {
        for (int i = 1; i <= 3; ++i) set_mac_ir(s, f, i, acc(f, i, (int64_t)s->ir[i] * s->ir[i]), sf, lm);
    });
}

void gte_gpf(GTEState* s, unsigned cmd) {
    const int sf = shift_of(cmd);
    const bool lm = lm_of(cmd);
    with_flags(s, [&](uint32_t& f) {
        for (int i = 1; i <= 3; ++i) set_mac_ir(s, f, i, acc(f, i, (int64_t)s->ir[0] * s->ir[i]), sf, lm);
        push_rgb_from_mac(s, f);
    });
}

void gte_gpl(GTEState* s, unsigned cmd) {
    const int sf = shift_of(cmd);
    const bool lm = lm_of(cmd);
    with_flags(s, [&](uint32_t& f) {
        for (int i = 1; i <= 3; ++i) {
            const int64_t product = ((int64_t)s->ir[0] * s->ir[i]) >> sf;
            s->mac[i - 1] = (int32_t)((uint32_t)s->mac[i - 1] + (uint32_t)product);
            s->ir[i] = ir_sat(f, i, s->mac[i - 1], lm);
        }
        push_rgb_from_mac(s, f);
    });
}

void gte_ncs_internal(GTEState* s, short* v, unsigned cmd) {
    const int sf = shift_of(cmd);
    const bool lm = lm_of(cmd);
    with_flags(s, [&](uint32_t& f) {
        light_transform(s, f, v, sf, lm);
        light_color(s, f, sf, lm);
        push_rgb_from_mac(s, f);
    });
}

void gte_nccs_internal(GTEState* s, short* v, unsigned cmd) {
    const int sf = shift_of(cmd);
    const bool lm = lm_of(cmd);
    with_flags(s, [&](uint32_t& f) {
        light_transform(s, f, v, sf, lm);
        light_color(s, f, sf, lm);
        color_multiply(s, f, sf, lm);
        push_rgb_from_mac(s, f);
    });
}

void gte_ncds_internal(GTEState* s, short* v, unsigned cmd) {
    const int sf = shift_of(cmd);
    const bool lm = lm_of(cmd);
    with_flags(s, [&](uint32_t& f) {
        light_transform(s, f, v, sf, lm);
        light_color(s, f, sf, lm);
        depth_cue_colour_products(s, f, sf, lm);
        push_rgb_from_mac(s, f);
    });
}

void gte_ncdt(GTEState* s, unsigned cmd) {
    for (auto& v : s->v) gte_ncds_internal(s, v, cmd);
}

void gte_ncct(GTEState* s, unsigned cmd) {
    for (auto& v : s->v) gte_nccs_internal(s, v, cmd);
}

void gte_cc(GTEState* s, unsigned cmd) {
    const int sf = shift_of(cmd);
    const bool lm = lm_of(cmd);
    with_flags(s, [&](uint32_t& f) {
        light_color(s, f, sf, lm);
        color_multiply(s, f, sf, lm);
        push_rgb_from_mac(s, f);
    });
}

void gte_dpct(GTEState* s, unsigned cmd) {
    with_flags(s, [&](uint32_t& f) {
        for (int n = 0; n < 3; ++n) dpcs_from(s, f, s->rgb[0], shift_of(cmd), lm_of(cmd));
    });
}

namespace {

void cdp(GTEState* s, unsigned cmd) {
    const int sf = shift_of(cmd);
    const bool lm = lm_of(cmd);
    with_flags(s, [&](uint32_t& f) {
        light_color(s, f, sf, lm);
        depth_cue_colour_products(s, f, sf, lm);
        push_rgb_from_mac(s, f);
    });
}

void dcpl(GTEState* s, unsigned cmd) {
    with_flags(s, [&](uint32_t& f) {
        depth_cue_colour_products(s, f, shift_of(cmd), lm_of(cmd));
        push_rgb_from_mac(s, f);
    });
}

void intpl(GTEState* s, unsigned cmd) {
    int64_t a[3];
    for (int i = 0; i < 3; ++i) a[i] = (int64_t)s->ir[i + 1] << 12;
    with_flags(s, [&](uint32_t& f) {
        depth_cue_from_mac(s, f, a, shift_of(cmd), lm_of(cmd));
        push_rgb_from_mac(s, f);
    });
}

void avsz3(GTEState* s) { avsz(s, (int64_t)s->zsf3 * ((int64_t)s->sz[1] + s->sz[2] + s->sz[3])); }
void avsz4(GTEState* s) {
    avsz(s, (int64_t)s->zsf4 * ((int64_t)s->sz[0] + s->sz[1] + s->sz[2] + s->sz[3]));
}

void rtpt(GTEState* s, unsigned cmd) {
    with_projection(s, cmd, [&](const RtpParams& p, auto hooked) {
        constexpr bool kHooks = decltype(hooked)::value;
        with_flags(s, [&](uint32_t& f) {
            rtp_vertex<kHooks>(s, p, f, s->v[0], false, cmd);
            rtp_vertex<kHooks>(s, p, f, s->v[1], false, cmd);
            rtp_vertex<kHooks>(s, p, f, s->v[2], true, cmd);
        });
    });
}

template <void (*Op)(GTEState*, unsigned)>
unsigned whole(GTEState* s, unsigned cmd) {
    s->flag = 0;
    Op(s, cmd);
    finish_flag(s);
    return s->flag;
}

void rtps_op(GTEState* s, unsigned cmd) { gte_rtps_internal(s, s->v[0], true, cmd); }
void nccs_op(GTEState* s, unsigned cmd) { gte_nccs_internal(s, s->v[0], cmd); }
void ncds_op(GTEState* s, unsigned cmd) { gte_ncds_internal(s, s->v[0], cmd); }
void ncs_op(GTEState* s, unsigned cmd) { gte_ncs_internal(s, s->v[0], cmd); }
void nct_op(GTEState* s, unsigned cmd) {
    for (auto& v : s->v) gte_ncs_internal(s, v, cmd);
}
void dpcs_op(GTEState* s, unsigned cmd) {
    with_flags(s, [&](uint32_t& f) { dpcs_from(s, f, s->rgbc, shift_of(cmd), lm_of(cmd)); });
}
void avsz3_op(GTEState* s, unsigned) { avsz3(s); }
void avsz4_op(GTEState* s, unsigned) { avsz4(s); }

}  // namespace

unsigned gte_rtps(GTEState* s, unsigned c) { return whole<rtps_op>(s, c); }
unsigned gte_rtpt(GTEState* s, unsigned c) { return whole<rtpt>(s, c); }
unsigned gte_nccs(GTEState* s, unsigned c) { return whole<nccs_op>(s, c); }
unsigned gte_ncds(GTEState* s, unsigned c) { return whole<ncds_op>(s, c); }
unsigned gte_ncs(GTEState* s, unsigned c) { return whole<ncs_op>(s, c); }
unsigned gte_nct(GTEState* s, unsigned c) { return whole<nct_op>(s, c); }
unsigned gte_dpcs(GTEState* s, unsigned c) { return whole<dpcs_op>(s, c); }
unsigned gte_dpcl(GTEState* s, unsigned c) { return whole<dcpl>(s, c); }
unsigned gte_intpl(GTEState* s, unsigned c) { return whole<intpl>(s, c); }
unsigned gte_cdp(GTEState* s, unsigned c) { return whole<cdp>(s, c); }
unsigned gte_avsz3(GTEState* s, unsigned c) { return whole<avsz3_op>(s, c); }
unsigned gte_avsz4(GTEState* s, unsigned c) { return whole<avsz4_op>(s, c); }

bool gte_run_command(GTEState* s, unsigned cmd) {
    s_nclip_last_zero_safe = 0;
    s->flag = 0;
    switch (cmd & 0x3F) {
    case 0x01: rtps_op(s, cmd); break;
    case 0x06: gte_nclip(s, cmd); break;
    case 0x0C: gte_op(s, cmd); break;
    case 0x10: dpcs_op(s, cmd); break;
    case 0x11: intpl(s, cmd); break;
    case 0x12: gte_mvmva(s, cmd); break;
    case 0x13: ncds_op(s, cmd); break;
    case 0x14: cdp(s, cmd); break;
    case 0x16: gte_ncdt(s, cmd); break;
    case 0x1B: nccs_op(s, cmd); break;
    case 0x1C: gte_cc(s, cmd); break;
    case 0x1E: ncs_op(s, cmd); break;
    case 0x20: nct_op(s, cmd); break;
    case 0x28: gte_sqr(s, cmd); break;
    case 0x29: dcpl(s, cmd); break;
    case 0x2A: gte_dpct(s, cmd); break;
    case 0x2D: avsz3(s); break;
    case 0x2E: avsz4(s); break;
    case 0x30: rtpt(s, cmd); break;
    case 0x3D: gte_gpf(s, cmd); break;
    case 0x3E: gte_gpl(s, cmd); break;
    case 0x3F: gte_ncct(s, cmd); break;
    default: return false;
    }
    finish_flag(s);
    return true;
}

}  // namespace Tamarind::GTE

using namespace Tamarind::GTE;

namespace {

uint64_t s_undefined_commands;

bool is_defined(unsigned number) {
    // Bit n set: command number n exists.
    constexpr uint64_t kDefined = (1ull << 0x01) | (1ull << 0x06) | (1ull << 0x0C) |
                                  (1ull << 0x10) | (1ull << 0x11) | (1ull << 0x12) |
                                  (1ull << 0x13) | (1ull << 0x14) | (1ull << 0x16) |
                                  (1ull << 0x1B) | (1ull << 0x1C) | (1ull << 0x1E) |
                                  (1ull << 0x20) | (1ull << 0x28) | (1ull << 0x29) |
                                  (1ull << 0x2A) | (1ull << 0x2D) | (1ull << 0x2E) |
                                  (1ull << 0x30) | (1ull << 0x3D) | (1ull << 0x3E) |
                                  (1ull << 0x3F);
    return (kDefined >> (number & 0x3F)) & 1;
}

// The coprocessor ignores an undefined number: nothing changes. It is
// reported once, since it points at a translation or interpreter fault.
void note_undefined(unsigned command) {
    if (s_undefined_commands++ == 0)
        std::fprintf(stderr, "tamarind gte: undefined command number 0x%02X (word 0x%08X) ignored\n",
                     command & 0x3F, command);
}

// The general form of RTPS and RTPT: every rule, and the precision
// layer's hand-offs. It converts only the registers the commands touch (the
// others are canonical already), with the record local to this function.
// The general forms stay out of line, so the fast paths' dispatch needs no
// stack frame for their records.
template <bool Hooks>
[[gnu::noinline]] void projection_general(CPUState* ctx, unsigned command) {
    const bool three = (command & 0x3F) == 0x30;
    GTEState s;
    load_projection_inputs(s, ctx->gte_data, ctx->gte_ctrl);
    const RtpParams p = Hooks ? rtp_params_hooked(&s, command) : rtp_params(&s, command);
    uint32_t f = 0;
    if (three) {
        rtp_vertex<Hooks>(&s, p, f, s.v[0], false, command);
        rtp_vertex<Hooks>(&s, p, f, s.v[1], false, command);
    }
    rtp_vertex<Hooks>(&s, p, f, s.v[three ? 2 : 0], true, command);
    s.flag = f | ((f & kFlagErrorMask) ? 0x80000000u : 0);
    store_projection_outputs(ctx->gte_data, s);
    store_results(ctx->gte_data, ctx->gte_ctrl, s);
}

[[gnu::noinline]] void mvmva_general(CPUState* ctx, unsigned command) {
    GTEState s;  // filled by the load for every field MVMVA uses
    gte_load_mvmva(s, *ctx, command);
    gte_mvmva(&s, command);
    finish_flag(&s);
    gte_store_mvmva(*ctx, s);
}

// RTPS, RTPT and MVMVA are most of the game's commands. While the precision
// layer is off and no projection setting is in force (predictable tests)
// their fast forms serve every case they cover; the rest, and every command
// while the layer is on, take the general forms.
void execute_projection(CPUState* ctx, unsigned command) {
    const int points = (command & 0x3F) == 0x30 ? 3 : 1;
    // No projection setting, no replay sandbox, no precision layer: one test
    // and the console's own transform.
    if ((g_projection.hooks | (uint32_t)s_gte_replay_sandbox | g_pgxp_active) == 0) [[likely]] {
        psx_ws_note_gte_project(points);
        if (!gte_fast_projection(ctx, command)) projection_general<false>(ctx, command);
        pgxp_gte_op_end_if_live(command & 0x3F);
        return;
    }
    if (!s_gte_replay_sandbox) psx_ws_note_gte_project(points);
    if (g_projection.hooks) [[unlikely]] {
        // The routine that issued the projection, for the dome sites.
        g_projection.caller_ra = ctx->gpr[31];
        projection_general<true>(ctx, command);
    } else if (g_pgxp_active || !gte_fast_projection(ctx, command)) {
        projection_general<false>(ctx, command);
    }
    pgxp_gte_op_end_if_live(command & 0x3F);
}

void execute_mvmva(CPUState* ctx, unsigned command) {
    if (g_pgxp_active || !gte_fast_mvmva(ctx, command)) mvmva_general(ctx, command);
    pgxp_gte_op_end_if_live(0x12);
}

[[gnu::noinline]] void execute_other(CPUState* ctx, unsigned command) {
    GTEState s;
    gte_load_state(s, *ctx);
    gte_run_command(&s, command);
    pgxp_gte_op_end_if_live(command & 0x3F);
    gte_store_state(*ctx, s);
}

int64_t gte_execute_impl(CPUState* ctx, unsigned command, bool timed) {
    const unsigned number = command & 0x3F;
    s_nclip_last_zero_safe = 0;
    if (number == 0x30 || number == 0x01) {
        execute_projection(ctx, command);
    } else if (number == 0x12) {
        execute_mvmva(ctx, command);
    } else if (!is_defined(number)) {
        note_undefined(command);
    } else {
        execute_other(ctx, command);
    }
    if (timed) return psx_gte_set(ctx, psx_gte_cmd_latency(command));
    return ctx->gte_ctrl[31];
}

}  // namespace

int psx_hle_gte_packet_command(GTEState& s, unsigned command) {
    switch (command & 0x3F) {
    case 0x06: case 0x10: case 0x12: case 0x2A: case 0x2D: case 0x2E:
        gte_run_command(&s, command);
        pgxp_gte_op_end_if_live(command & 0x3F);
        return 1;
    default:
        return 0;
    }
}

extern "C" {

int64_t gte_execute(CPUState* ctx, unsigned command) { return gte_execute_impl(ctx, command, true); }
int64_t psx_hle_gte_execute(CPUState* ctx, unsigned command) {
    return gte_execute_impl(ctx, command, false);
}

uint64_t gte_undefined_command_count(void) { return s_undefined_commands; }

uint64_t gte_get_exec_count(void) { return 0; }
uint64_t gte_rtp_ring_total(void) { return 0; }
uint64_t gte_latch_total(void) { return 0; }
uint64_t gte_intpl_ring_total(void) { return 0; }

static int empty_json(char* buf, int size) {
    if (buf && size != 0) buf[0] = '\0';
    return 0;
}
int gte_rtp_ring_dump_json(char* buf, int size, ...) { return empty_json(buf, size); }
int gte_latch_dump_json(char* buf, int size, ...) { return empty_json(buf, size); }
int gte_intpl_ring_dump_json(char* buf, int size, ...) { return empty_json(buf, size); }
int gte_fstat_dump_json(char* buf, int size, ...) { return empty_json(buf, size); }

}  // extern "C"

// Propagation of precise records through ALU instructions and of real-valued
// scalars through arithmetic, multiplication and division (CPU mode).
#include "runtime/gpu/pgxp/pgxp_internal.h"

using namespace Tamarind::PGXP;

namespace {

enum : uint32_t {
    kADDI = 0x08, kADDIU = 0x09, kANDI = 0x0C, kORI = 0x0D, kXORI = 0x0E, kLUI = 0x0F
};
enum : uint32_t {
    kSLL = 0x00, kSRL = 0x02, kSRA = 0x03, kSLLV = 0x04, kSRLV = 0x06, kSRAV = 0x07,
    kMFHI = 0x10, kMTHI = 0x11, kMFLO = 0x12, kMTLO = 0x13,
    kMULT = 0x18, kMULTU = 0x19, kDIV = 0x1A, kDIVU = 0x1B,
    kADD = 0x20, kADDU = 0x21, kSUB = 0x22, kSUBU = 0x23,
    kAND = 0x24, kOR = 0x25, kXOR = 0x26, kNOR = 0x27
};

inline const PGXPValue& gpr(uint32_t r) { return r ? s_gpr[r] : kNoShadow; }

bool gpr_real(uint32_t r, uint32_t v, double* out) {
    return r != 0 && real_of(s_gpr[r], &s_gpr_s[r], v, out);
}

// Does precise half p (16.16) stand for the native 16-bit half m?
bool matches(int32_t p, uint16_t m16, bool loose) {
    const int64_t m = (int16_t)m16;
    const int64_t diff = (int64_t)p - m * 65536;
    if (loose) return diff >= -0xFFFF && diff <= 0x1FFFF;
    const uint32_t mod = m16 & 0x7FF;
    const uint32_t b10 = (m16 >> 10) & 1;
    if (s_preserve_projection && mod != 1023 && mod != 1024 && ((m16 >> 11) & 1) == b10 &&
        ((m16 >> 12) & 1) == b10)
        return diff >= -0x3FFFF && diff <= 0x4FFFF;
    return (p >> 16) == m;
}

// A move keeps the source's tag when it carries the source's record.
uint64_t s_move_tag = 0;
void move(PGXPValue& d, const PGXPValue& src, uint32_t result) {
    s_move_tag = live(src) ? tag_of(&src) : 0;
    d = carried(src, result);
}

// Bitwise operations keep a half's precise value while they leave its 11
// coordinate bits alone.
void bitwise(PGXPValue& d, PGXPValue a, uint32_t va, const PGXPValue* bp, uint32_t vb, uint32_t result) {
    PGXPValue b = bp ? *bp : kNoShadow;
    bool have_b = bp != nullptr;
    d = plain(result);
    if (!has_depth(a) && have_b && has_depth(b)) {
        std::swap(a, b);
        std::swap(va, vb);
    }
    const PGXPValue* ops[2] = {&a, have_b ? &b : nullptr};
    const uint32_t vals[2] = {va, vb};
    int source[2] = {-1, -1};
    for (int half = 0; half < 2; ++half) {
        const uint16_t rh = half_bits(result, half);
        for (int k = 0; k < 2 && source[half] < 0; ++k) {
            const PGXPValue* o = ops[k];
            if (!o || !live(*o) || (o->flags & PGXP_UNCLAMPED) || !(o->flags & valid_flag(half))) continue;
            const uint16_t oh = half_bits(vals[k], half);
            if (half_bits(o->value, half) != oh) continue;
            const int32_t p = half_precise(*o, half);
            if (!matches(p, oh, (o->flags & loose_flag(half)) != 0)) continue;
            if (((rh ^ oh) & 0x7FF) != 0) continue;
            const int32_t moved = (int32_t)((uint32_t)p + ((uint32_t)(uint16_t)(rh - oh) << 16));
            (half ? d.y : d.x) = moved;
            d.flags |= valid_flag(half);
            if (o->flags & loose_flag(half)) d.flags |= loose_flag(half);
            source[half] = k;
        }
        if (source[half] < 0) {
            const bool zero = half ? result <= 0xFFFFu : (result & 0xFFFFu) == 0;
            if (zero) {
                (half ? d.y : d.x) = 0;
                d.flags |= valid_flag(half);
            }
        }
    }
    if (source[0] >= 0 && source[0] == source[1]) {
        const PGXPValue* o = ops[source[0]];
        const PGXPValue* other = ops[1 - source[0]];
        if (has_depth(*o) && !(other && has_depth(*other))) {
            d.z = o->z;
            d.flags |= PGXP_VALID_Z;
        }
    }
}

void add_immediate(PGXPValue& d, PGXPValue s, uint32_t a, int32_t imm, uint32_t result) {
    if (imm == 0) {
        move(d, s, result);
        return;
    }
    const int32_t low = (int32_t)(a & 0xFFFFu) + imm;
    const bool low_ok = ((result ^ (a + (uint32_t)imm)) & 0xFFFFu) == 0 && low >= 0 && low <= 0xFFFF;
    const bool ux = usable(s, 0, a), uy = usable(s, 1, a);
    if (!s_cpu_mode || !low_ok || !live(s) || (s.flags & PGXP_UNCLAMPED) || !(ux || uy)) {
        d = plain(result);
        return;
    }
    PGXPValue r{};
    r.x = ux ? (int32_t)((uint32_t)s.x + ((uint32_t)imm << 16)) : (int32_t)((uint32_t)low << 16);
    r.y = uy ? s.y : (int32_t)(a & 0xFFFF0000u);
    r.flags = PGXP_VALID_X | PGXP_VALID_Y;
    if (ux && (s.flags & PGXP_LOOSE_X)) r.flags |= PGXP_LOOSE_X;
    if (uy && (s.flags & PGXP_LOOSE_Y)) r.flags |= PGXP_LOOSE_Y;
    if (ux && uy && has_depth(s)) {
        r.z = s.z;
        r.flags |= PGXP_VALID_Z;
    }
    r.value = result;
    r.generation = s_gen;
    d = r;
}

void add_sub(PGXPValue& d, uint32_t funct, uint32_t rs, uint32_t rt, uint32_t a, uint32_t b, uint32_t result) {
    const bool sub = funct == kSUB || funct == kSUBU;
    const PGXPValue A = gpr(rs), B = gpr(rt);
    const uint32_t sum = sub ? a - b : a + b;
    const int32_t low = sub ? (int32_t)(a & 0xFFFFu) - (int32_t)(b & 0xFFFFu)
                            : (int32_t)(a & 0xFFFFu) + (int32_t)(b & 0xFFFFu);
    const bool ua[2] = {usable(A, 0, a), usable(A, 1, a)};
    const bool ub[2] = {usable(B, 0, b), usable(B, 1, b)};
    if (!s_cpu_mode || result != sum || low < 0 || low > 0xFFFF || !(ua[0] || ua[1] || ub[0] || ub[1])) {
        d = plain(result);
        return;
    }
    PGXPValue r{};
    r.flags = PGXP_VALID_X | PGXP_VALID_Y;
    for (int half = 0; half < 2; ++half) {
        const uint32_t pa = ua[half] ? (uint32_t)half_precise(A, half) : (uint32_t)half_bits(a, half) << 16;
        const uint32_t pb = ub[half] ? (uint32_t)half_precise(B, half) : (uint32_t)half_bits(b, half) << 16;
        (half ? r.y : r.x) = (int32_t)(sub ? pa - pb : pa + pb);
        if (ua[half] && (A.flags & loose_flag(half))) r.flags |= loose_flag(half);
        if (ub[half] && (B.flags & loose_flag(half))) r.flags |= loose_flag(half);
    }
    if (ua[0] && ua[1] && has_depth(A) && !has_depth(B)) {
        r.z = A.z;
        r.flags |= PGXP_VALID_Z;
    } else if (!sub && ub[0] && ub[1] && has_depth(B) && !has_depth(A)) {
        r.z = B.z;
        r.flags |= PGXP_VALID_Z;
    }
    r.value = result;
    r.generation = s_gen;
    d = r;
}

void shift16(PGXPValue& d, bool right, const PGXPValue& r, uint32_t a, uint32_t result) {
    if (right) {
        if (!(r.flags & PGXP_UNCLAMPED) && (r.flags & PGXP_VALID_Y) && (a >> 16) == (r.value >> 16)) {
            d.x = r.y;
            d.flags = PGXP_VALID_X | ((r.flags & PGXP_LOOSE_Y) ? PGXP_LOOSE_X : 0);
        }
        d.flags |= PGXP_VALID_Y;
        d.y = (int32_t)(result & 0xFFFF0000u);
    } else {
        if (!(r.flags & PGXP_UNCLAMPED) && (r.flags & PGXP_VALID_X) && (a & 0xFFFFu) == (r.value & 0xFFFFu)) {
            d.y = r.x;
            d.flags = PGXP_VALID_Y | ((r.flags & PGXP_LOOSE_X) ? PGXP_LOOSE_Y : 0);
        }
        d.flags |= PGXP_VALID_X;
        d.x = 0;
    }
}

inline bool is_shift(uint32_t f) {
    return f == kSLL || f == kSRL || f == kSRA || f == kSLLV || f == kSRLV || f == kSRAV;
}

// Real value the destination's scalar takes after the instruction (CPU mode).
bool alu_real(uint32_t insn, uint32_t result, uint32_t a, uint32_t b, double* out) {
    const uint32_t op = insn >> 26, rs = (insn >> 21) & 31, rt = (insn >> 16) & 31;
    const uint32_t funct = insn & 63;
    const auto sext = [](uint32_t v) { return (int64_t)(int32_t)v; };
    if (op == kADDI || op == kADDIU) {
        const int32_t imm = (int16_t)insn;
        double x;
        if (!gpr_real(rs, a, &x) || sext(a) + imm != sext(result)) return false;
        *out = x + imm;
        return true;
    }
    if (op != 0) return false;
    if (is_shift(funct)) {
        const uint32_t sh = (funct < kSLLV) ? (insn >> 6) & 31 : b & 31;
        double x;
        if (!gpr_real(rt, a, &x)) return false;
        if (funct == kSLL || funct == kSLLV) {
            if (sext(a) * (INT64_C(1) << sh) != sext(result)) return false;
            *out = x * (double)(INT64_C(1) << sh);
            return true;
        }
        if ((funct == kSRL || funct == kSRLV) && (a & 0x80000000u)) return false;
        *out = x / (double)(INT64_C(1) << sh);
        return true;
    }
    switch (funct) {
    case kMFHI: case kMFLO: {
        const PGXPScalar& s = s_gpr_s[funct == kMFHI ? kHi : kLo];
        if (!live(s) || s.value != result) return false;
        *out = s.real;
        return true;
    }
    case kMTHI: case kMTLO: return gpr_real(rs, result, out);
    case kOR:
        if ((rs == 0) == (rt == 0)) return false;
        return gpr_real(rs ? rs : rt, result, out);
    case kADD: case kADDU: case kSUB: case kSUBU: {
        const bool sub = funct >= kSUB;
        double x = 0, y = 0;
        const bool hx = gpr_real(rs, a, &x), hy = gpr_real(rt, b, &y);
        if (!hx && !hy) return false;
        if (!hx) x = rs ? (double)(int32_t)a : 0.0;
        if (!hy) y = rt ? (double)(int32_t)b : 0.0;
        const int64_t exact = sub ? sext(a) - sext(b) : sext(a) + sext(b);
        if (exact != sext(result)) return false;
        *out = sub ? x - y : x + y;
        return true;
    }
    default: return false;
    }
}

}  // namespace


namespace Tamarind::PGXP {

void alu_apply(uint32_t insn, uint32_t result, uint32_t a, uint32_t b) {
    const uint32_t op = insn >> 26, rs = (insn >> 21) & 31, rt = (insn >> 16) & 31;
    const uint32_t rd = (insn >> 11) & 31, funct = insn & 63;
    uint32_t dest = op != 0 ? rt : rd;
    if (op == 0 && funct == kMTHI) dest = kHi;
    if (op == 0 && funct == kMTLO) dest = kLo;

    double real = 0;
    const bool has_real = s_cpu_mode && alu_real(insn, result, a, b, &real);

    s_move_tag = 0;
    if (dest != 0) {
        PGXPValue& d = s_gpr[dest];
        if (op != 0) {
            switch (op) {
            case kANDI: case kORI: case kXORI:
                bitwise(d, gpr(rs), a, nullptr, 0, result);
                if (op == kORI && !(d.flags & PGXP_VALID_X) && (a & 0xFFFFu) == 0) {
                    d.x = (int32_t)((insn & 0xFFFFu) << 16);
                    d.flags |= PGXP_VALID_X;
                }
                break;
            case kADDI: case kADDIU: add_immediate(d, gpr(rs), a, (int16_t)insn, result); break;
            case kLUI: {
                PGXPValue r = plain(result);
                r.y = (int32_t)(result & 0xFFFF0000u);
                r.flags = PGXP_VALID_X | PGXP_VALID_Y;
                d = r;
                break;
            }
            default: d = plain(result); break;
            }
        } else if (is_shift(funct)) {
            const PGXPValue r = gpr(rt);
            d = plain(result);
            const uint32_t sh = (funct < kSLLV) ? (insn >> 6) & 31 : b & 31;
            if (sh == 16 && s_cpu_mode && live(r))
                shift16(d, !(funct == kSLL || funct == kSLLV), r, a, result);
        } else {
            switch (funct) {
            // The record read is re-keyed where it stands (HI or LO, or the
            // source register), as every read of a live record for a new
            // value is, then copied.
            case kMFHI: case kMFLO: {
                PGXPValue& src = s_gpr[funct == kMFHI ? kHi : kLo];
                if (s_cpu_mode && live(src)) {
                    rekey(src, result);
                    move(d, src, result);
                } else {
                    d = plain(result);
                }
                break;
            }
            case kMTHI: case kMTLO:
                if (s_cpu_mode && rs != 0 && live(s_gpr[rs])) {
                    rekey(s_gpr[rs], result);
                    move(d, s_gpr[rs], result);
                } else {
                    d = plain(result);
                }
                break;
            case kADD: case kADDU: case kSUB: case kSUBU:
                if (rt == 0) move(d, gpr(rs), result);
                else if ((funct == kADD || funct == kADDU) && rs == 0) move(d, gpr(rt), result);
                else add_sub(d, funct, rs, rt, a, b, result);
                break;
            case kOR:
                if (rs == 0) move(d, gpr(rt), result);
                else if (rt == 0) move(d, gpr(rs), result);
                else bitwise(d, s_gpr[rs], a, &s_gpr[rt], b, result);
                break;
            case kAND: case kXOR: case kNOR:
                bitwise(d, gpr(rs), a, &gpr(rt), b, result);
                break;
            default: d = plain(result); break;
            }
        }
    }
    if (dest != 0) set_tag(&s_gpr[dest], s_move_tag);
    if (s_cpu_mode && dest != 0) {
        if (has_real) s_gpr_s[dest] = make_scalar(real, result);
        else drop(s_gpr_s[dest]);
    }
}

}  // namespace Tamarind::PGXP

namespace {

void muldiv_apply(uint32_t insn, uint32_t hi, uint32_t lo, uint32_t a, uint32_t b) {
    assign_new(s_gpr[kHi], plain(hi));
    assign_new(s_gpr[kLo], plain(lo));
    drop(s_gpr_s[kHi]);
    drop(s_gpr_s[kLo]);
    if (!s_cpu_mode) return;
    const uint32_t funct = insn & 63, rs = (insn >> 21) & 31, rt = (insn >> 16) & 31;
    if ((funct == kMULTU || funct == kDIVU) && ((a | b) & 0x80000000u)) return;
    double x = 0, y = 0;
    const bool hx = gpr_real(rs, a, &x), hy = gpr_real(rt, b, &y);
    if (!hx && !hy) return;
    if (!hx) x = rs ? (double)(int32_t)a : 0.0;
    if (!hy) y = rt ? (double)(int32_t)b : 0.0;
    if (funct == kMULT || funct == kMULTU) {
        const int64_t p = (int64_t)(int32_t)a * (int32_t)b;
        if (p == (int64_t)(int32_t)lo) s_gpr_s[kLo] = make_scalar(x * y, lo);
    } else if (funct == kDIV || funct == kDIVU) {
        if (b != 0 && y != 0 && !(a == 0x80000000u && b == 0xFFFFFFFFu))
            s_gpr_s[kLo] = make_scalar(x / y, lo);
    }
}

}  // namespace

extern "C" {

void psx_pgxp_alu(CPUState*, uint32_t insn, uint32_t result, uint32_t a, uint32_t b) {
    if (!g_pgxp_active) return;
    ++s_hook_stats.alu;
    alu_apply(insn, result, a, b);
}

void psx_pgxp_muldiv(CPUState*, uint32_t insn, uint32_t hi, uint32_t lo, uint32_t a, uint32_t b) {
    if (!g_pgxp_active) return;
    ++s_hook_stats.muldiv;
    muldiv_apply(insn, hi, lo, a, b);
}

}  // extern "C"

// GTE register file: the 64 words in the CPU context, their read and write
// rules, and the conversions to and from the working record of a command.
#include <cstring>
#include <initializer_list>

#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_convert.h"
#include "runtime/gpu/gte/gte_internal.h"

#include "runtime/gpu/pgxp/pgxp.h"

namespace Tamarind::GTE {
namespace {

inline uint32_t zext16(uint32_t v) { return v & 0xFFFFu; }

// Control registers holding a sign-extended 16-bit value.
inline bool ctrl_is_half(unsigned reg) {
    return reg == 4 || reg == 12 || reg == 20 || reg == 26 || reg == 27 || reg == 29 || reg == 30;
}

inline uint32_t flag_with_summary(uint32_t v) {
    v &= 0x7FFFF000u;
    if (v & kFlagErrorMask) v |= 0x80000000u;
    return v;
}

uint32_t orgb_from_words(const uint32_t* d) {
    return gte_packed_orgb((int16_t)d[kIR1], (int16_t)d[kIR1 + 1], (int16_t)d[kIR3]);
}

// Every register write recomputes the packed ORGB value, yet IR1-IR3
// rarely change between two writes: the last words and their value are
// kept (per thread, as it is only a cache of a pure function).
struct OrgbMemo {
    uint32_t ir[3];
    uint32_t orgb;
};
thread_local OrgbMemo t_orgb_memo{{0, 0, 0}, 0};

inline uint32_t orgb_memoized(const uint32_t* d) {
    OrgbMemo& m = t_orgb_memo;
    if (d[kIR1] != m.ir[0] || d[kIR1 + 1] != m.ir[1] || d[kIR3] != m.ir[2]) [[unlikely]]
        m = OrgbMemo{{d[kIR1], d[kIR1 + 1], d[kIR3]}, orgb_from_words(d)};
    return m.orgb;
}

// Four consecutive words (IR0-IR3, SZ0-SZ3) handled as one vector.
typedef int32_t Words4 __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Words4 load4(const uint32_t* w) {
    Words4 v;
    std::memcpy(&v, w, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void store4(uint32_t* w, Words4 v) { std::memcpy(w, &v, sizeof v); }

[[gnu::always_inline]] inline void canonicalize(CPUState* ctx) {
    uint32_t* d = ctx->gte_data;
    uint32_t* c = ctx->gte_ctrl;
    d[kVZ0] = sext16(d[kVZ0]);
    d[kVZ1] = sext16(d[kVZ1]);
    d[kVZ2] = sext16(d[kVZ2]);
    d[kOTZ] = zext16(d[kOTZ]);
    const Words4 ir = load4(d + kIR0);
    store4(d + kIR0, (ir << 16) >> 16);
    store4(d + kSZ0, load4(d + kSZ0) & 0xFFFF);
    d[kSXYP] = d[kSXY2];
    d[kIRGB] = d[kORGB] = orgb_memoized(d);
    d[kLZCR] = gte_leading_count(d[kLZCS]);
    for (unsigned r : {4u, 12u, 20u, 26u, 27u, 29u, 30u}) c[r] = sext16(c[r]);
}

void store_matrix(uint32_t* w, const int16_t* m) {
    for (int i = 0; i < 4; ++i) w[i] = pack_pair(m[2 * i], m[2 * i + 1]);
    w[4] = (uint32_t)(int32_t)m[8];
}

}  // namespace

uint32_t gte_leading_count(uint32_t lzcs) {
    uint32_t sign = (uint32_t)((int32_t)lzcs >> 31);
    uint32_t x = lzcs ^ sign;
    return x == 0 ? 32u : (uint32_t)__builtin_clz(x);
}

uint32_t gte_packed_orgb(int16_t ir1, int16_t ir2, int16_t ir3) { return packed_orgb(ir1, ir2, ir3); }

void gte_load_state(GTEState& s, const CPUState& ctx) {
    const uint32_t* d = ctx.gte_data;
    const uint32_t* c = ctx.gte_ctrl;
    load_projection_inputs(s, d, c);
    s.rgbc = d[6];
    s.rgb[0] = d[20];
    s.rgb[1] = d[21];
    s.rgb[2] = d[22];
    s.res1 = d[23];
    load_matrix(c + 8, s.llm);
    for (int i = 0; i < 3; ++i) s.bk[i] = (int32_t)c[13 + i];
    load_matrix(c + 16, s.lcm);
    for (int i = 0; i < 3; ++i) s.fc[i] = (int32_t)c[21 + i];
    s.zsf3 = (int16_t)c[29];
    s.zsf4 = (int16_t)c[30];
    for (int i = 0; i < 4; ++i) s.ir[i] = (int16_t)d[kIR0 + i];
    s.mac0 = d[24];
    for (int i = 0; i < 3; ++i) s.mac[i] = (int32_t)d[25 + i];
    s.otz = (uint16_t)d[kOTZ];
    s.lzcs = d[kLZCS];
    s.lzcr = gte_leading_count(s.lzcs);
    s.flag = c[kFLAG] & 0x7FFFF000u;
}

void gte_store_state(CPUState& ctx, const GTEState& s) {
    uint32_t* d = ctx.gte_data;
    uint32_t* c = ctx.gte_ctrl;
    for (int i = 0; i < 3; ++i) {
        d[2 * i] = pack_pair(s.v[i][0], s.v[i][1]);
        d[2 * i + 1] = (uint32_t)(int32_t)s.v[i][2];
    }
    d[6] = s.rgbc;
    d[kOTZ] = s.otz;
    store_projection_outputs(d, s);
    d[20] = s.rgb[0];
    d[21] = s.rgb[1];
    d[22] = s.rgb[2];
    d[23] = s.res1;
    d[kLZCS] = s.lzcs;
    d[kLZCR] = gte_leading_count(s.lzcs);
    store_matrix(c + 0, s.rt);
    for (int i = 0; i < 3; ++i) c[5 + i] = (uint32_t)s.tr[i];
    store_matrix(c + 8, s.llm);
    for (int i = 0; i < 3; ++i) c[13 + i] = (uint32_t)s.bk[i];
    store_matrix(c + 16, s.lcm);
    for (int i = 0; i < 3; ++i) c[21 + i] = (uint32_t)s.fc[i];
    c[24] = (uint32_t)s.ofx;
    c[25] = (uint32_t)s.ofy;
    c[26] = sext16(s.h);
    c[27] = (uint32_t)(int32_t)s.dqa;
    c[28] = (uint32_t)s.dqb;
    c[29] = (uint32_t)(int32_t)s.zsf3;
    c[30] = (uint32_t)(int32_t)s.zsf4;
    store_results(d, c, s);
}

// MVMVA converts only the registers it reads and writes; the other words are
// left alone, as every entry point keeps them canonical already.
void gte_load_mvmva(GTEState& s, const CPUState& ctx, unsigned command) {
    const uint32_t* d = ctx.gte_data;
    const uint32_t* c = ctx.gte_ctrl;
    const unsigned mx = (command >> 17) & 3, vx = (command >> 15) & 3, cv = (command >> 13) & 3;
    if (vx < 3) {
        unpack_pair(d[2 * vx], s.v[vx]);
        s.v[vx][2] = (int16_t)d[2 * vx + 1];
    }
    for (int i = 0; i < 4; ++i) s.ir[i] = (int16_t)d[kIR0 + i];
    s.rgbc = d[6];
    load_matrix(c + (mx == 3 ? 0 : 8 * mx), mx == 1 ? s.llm : mx == 2 ? s.lcm : s.rt);
    int32_t* tr = cv == 1 ? s.bk : cv == 2 ? s.fc : s.tr;
    const uint32_t* words = c + (cv == 1 ? 13 : cv == 2 ? 21 : 5);
    const int32_t t0 = (int32_t)words[0], t1 = (int32_t)words[1], t2 = (int32_t)words[2];
    tr[0] = t0;
    tr[1] = t1;
    tr[2] = t2;
    s.flag = 0;
}

void gte_store_mvmva(CPUState& ctx, const GTEState& s) { store_results(ctx.gte_data, ctx.gte_ctrl, s); }

// The record forms go through a scratch context so that one set of rules
// serves both the guest's words and a caller-held record.
void gte_mtc2(GTEState* s, unsigned char reg, unsigned value) {
    CPUState ctx{};
    gte_store_state(ctx, *s);
    // Same rules as the guest path, without its precision notices.
    const int sandbox = gte_replay_side_effects_begin();
    gte_write_data(&ctx, reg, value);
    if (sandbox) gte_replay_side_effects_end();
    gte_load_state(*s, ctx);
}

unsigned gte_mfc2(GTEState* s, unsigned char reg) {
    CPUState ctx{};
    gte_store_state(ctx, *s);
    return gte_read_data(&ctx, reg);
}

void gte_ctc2(GTEState* s, unsigned char reg, unsigned value) {
    CPUState ctx{};
    gte_store_state(ctx, *s);
    gte_write_ctrl(&ctx, reg, value);
    gte_load_state(*s, ctx);
}

unsigned gte_cfc2(GTEState* s, unsigned char reg) {
    CPUState ctx{};
    gte_store_state(ctx, *s);
    return gte_read_ctrl(&ctx, reg);
}

}  // namespace Tamarind::GTE

using namespace Tamarind::GTE;

[[gnu::always_inline]] static inline void gte_cpu_canonicalize_backing(CPUState* ctx) { canonicalize(ctx); }

extern "C" {

uint32_t gte_read_data(CPUState* ctx, unsigned reg) {
    if (reg >= 32) return 0;
    const uint32_t* d = ctx->gte_data;
    switch (reg) {
    case kVZ0: case kVZ1: case kVZ2: case kIR0: case kIR1: case kIR1 + 1: case kIR3:
        return sext16(d[reg]);
    case kOTZ: case kSZ0: case kSZ0 + 1: case kSZ0 + 2: case kSZ3:
        return zext16(d[reg]);
    case kSXYP: return d[kSXY2];
    case kIRGB: case kORGB: return orgb_from_words(d);
    case kLZCR: return gte_leading_count(d[kLZCS]);
    default: return d[reg];
    }
}

uint32_t gte_read_ctrl(const CPUState* ctx, unsigned reg) {
    if (reg >= 32) return 0;
    uint32_t v = ctx->gte_ctrl[reg];
    return ctrl_is_half(reg) ? sext16(v) : v;
}

void gte_write_data(CPUState* ctx, unsigned reg, uint32_t value) {
    if (reg >= 32) return;
    s_nclip_last_zero_safe = 0;
    gte_cpu_canonicalize_backing(ctx);
    uint32_t* d = ctx->gte_data;
    switch (reg) {
    case kVZ0: case kVZ1: case kVZ2: case kIR0:
        d[reg] = sext16(value);
        break;
    case kIR1: case kIR1 + 1: case kIR3:
        d[reg] = sext16(value);
        d[kIRGB] = d[kORGB] = orgb_memoized(d);
        break;
    case kOTZ: case kSZ0: case kSZ0 + 1: case kSZ0 + 2: case kSZ3:
        d[reg] = zext16(value);
        break;
    case kSXY0: case kSXY1:
        d[reg] = value;
        if (!gte_replay_sandbox_active()) pgxp_gte_reg_written((int)reg, value);
        break;
    case kSXY2:
        d[kSXY2] = d[kSXYP] = value;
        if (!gte_replay_sandbox_active()) pgxp_gte_reg_written((int)reg, value);
        break;
    case kSXYP:
        d[kSXY0] = d[kSXY1];
        d[kSXY1] = d[kSXY2];
        d[kSXY2] = d[kSXYP] = value;
        if (!gte_replay_sandbox_active()) pgxp_gte_reg_written((int)reg, value);
        break;
    case kIRGB:
        d[kIR1] = (value & 0x1F) << 7;
        d[kIR1 + 1] = ((value >> 5) & 0x1F) << 7;
        d[kIR3] = ((value >> 10) & 0x1F) << 7;
        d[kIRGB] = d[kORGB] = value & 0x7FFF;
        break;
    case kORGB:
        d[kIRGB] = d[kORGB] = orgb_memoized(d);
        break;
    case kLZCS:
        d[kLZCS] = value;
        d[kLZCR] = gte_leading_count(value);
        break;
    case kLZCR:
        d[kLZCR] = gte_leading_count(d[kLZCS]);
        break;
    default:
        d[reg] = value;
        break;
    }
}

void gte_write_ctrl(CPUState* ctx, unsigned reg, uint32_t value) {
    if (reg >= 32) return;
    s_nclip_last_zero_safe = 0;
    gte_cpu_canonicalize_backing(ctx);
    uint32_t* c = ctx->gte_ctrl;
    if (ctrl_is_half(reg))
        c[reg] = sext16(value);
    else if (reg == kFLAG)
        c[reg] = flag_with_summary(value);
    else
        c[reg] = value;
}

void gte_canonicalize_cpu_state(CPUState* ctx) {
    gte_cpu_canonicalize_backing(ctx);
    gte_precision_timeline_invalidate();
}

}  // extern "C"

void psx_hle_gte_packet_load(GTEState& s, const CPUState& ctx) {
    s = GTEState{};
    gte_load_state(s, ctx);
}

void psx_hle_gte_packet_store(CPUState& ctx, const GTEState& s) { gte_store_state(ctx, s); }

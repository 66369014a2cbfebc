// Precise records along the coprocessor transfers (MFC2, CFC2, MTC2, CTC2,
// LWC2, SWC2) and through the GTE's screen-coordinate FIFO.
#include "runtime/gpu/pgxp/pgxp_internal.h"

using namespace Tamarind::PGXP;

namespace {

enum : uint32_t { kCOP2 = 0x12, kLWC2 = 0x32, kSWC2 = 0x3A };
enum : uint32_t { kMFC2 = 0, kCFC2 = 2, kMTC2 = 4, kCTC2 = 6 };

// SXYP reads as SXY2, so its record always mirrors SXY2's.
inline void mirror() { assign(s_gte[15], s_gte[14]); }
inline void pull() { assign(s_gte[14], s_gte[15]); }

void after_fifo_write(uint32_t g) {
    if (g == 14) mirror();
    else if (g == 15) pull();
}

void lwc2(uint32_t g, uint32_t value, uint32_t addr) {
    PGXPValue* s = slot_of(addr);
    if (s) {
        journal(s);
        assign_carried(s_gte[g], *s, value);
    } else {
        assign_new(s_gte[g], plain(value));
    }
    drop(s_gte_s[g]);
    after_fifo_write(g);
}

void swc2(uint32_t g, uint32_t value, uint32_t addr) {
    PGXPValue* s = slot_of(addr);
    if (!s) return;
    journal(s);
    const PGXPValue snapshot = s_gte[g];
    assign_carried(*s, s_gte[g], value);
    note_store(58, (uint8_t)g, &snapshot, addr, value, s);
}

// Register-to-register move of a record and its scalar.
void move_record(PGXPValue& dst, PGXPScalar& dst_s, PGXPValue& src, const PGXPScalar& src_s,
                 uint32_t value) {
    assign_carried(dst, src, value);
    if (s_cpu_mode && live(src_s) && src_s.value == value) dst_s = src_s;
    else drop(dst_s);
}

}  // namespace

extern "C" {

void psx_pgxp_cop2(CPUState*, uint32_t insn, uint32_t value, uint32_t addr) {
    if (!g_pgxp_active) return;
    ++s_hook_stats.cop2;
    const uint32_t op = insn >> 26, rs = (insn >> 21) & 31, rt = (insn >> 16) & 31;
    const uint32_t rd = (insn >> 11) & 31;
    if (op == kLWC2) {
        lwc2(rt, value, addr);
        return;
    }
    if (op == kSWC2) {
        swc2(rt, value, addr);
        return;
    }
    if (op != kCOP2) return;
    switch (rs) {
    case kMFC2:
        if (rt != 0) move_record(s_gpr[rt], s_gpr_s[rt], s_gte[rd], s_gte_s[rd], value);
        break;
    case kCFC2:
        if (rt == 0) break;
        if (s_cpu_mode) {
            move_record(s_gpr[rt], s_gpr_s[rt], s_gtc[rd], s_gtc_s[rd], value);
        } else {
            assign_new(s_gpr[rt], plain(value));
            drop(s_gpr_s[rt]);
        }
        break;
    case kMTC2: {
        if (rt != 0) assign_carried(s_gte[rd], s_gpr[rt], value);
        else assign_new(s_gte[rd], plain(value));
        drop(s_gte_s[rd]);
        if (s_cpu_mode && rd >= 8 && rd <= 11 && rt != 0 && live(s_gpr_s[rt]) &&
            s_gpr_s[rt].value == value && fits_s16(value))
            set_gte_scalar(rd, s_gpr_s[rt].real, value);
        after_fifo_write(rd);
        break;
    }
    case kCTC2:
        if (s_cpu_mode && rt != 0) {
            move_record(s_gtc[rd], s_gtc_s[rd], s_gpr[rt], s_gpr_s[rt], value);
        } else {
            assign_new(s_gtc[rd], plain(value));
            drop(s_gtc_s[rd]);
        }
        break;
    default:
        break;
    }
}

void pgxp_gte_reg_written(int reg, uint32_t value) {
    if (s_suppress != 0 || reg < 0 || reg > 31) return;
    if (reg == 15) {
        assign(s_gte[12], s_gte[13]);
        assign(s_gte[13], s_gte[14]);
        assign_new(s_gte[14], plain(value));
        mirror();
        return;
    }
    assign_new(s_gte[reg], plain(value));
    if (reg == 14) mirror();
}

void pgxp_store_gte_reg(uint32_t addr, uint32_t reg) {
    if (!g_pgxp_active) return;
    PGXPValue* s = slot_of(addr);
    if (!s) return;
    journal(s);
    const PGXPValue& r = s_gte[reg & 31];
    if (live(r)) {
        ++s_stats.swc2_stores;
        assign(*s, r);
    }
}

}  // extern "C"

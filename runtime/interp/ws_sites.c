/* Widescreen and draw-distance sites in interpreted code. */
#include "runtime/interp/ws_sites.h"

#include <string.h>

#include "psx_memory.h"
#include "runtime/gpu/gte/widescreen_sites.h"
#include "runtime/interp/interp_internal.h"
#include "runtime/core/ring_clear.h"

typedef struct WsCacheEntry {
    uint32_t pc, gen, word;
    uint8_t valid, result, kind;
    int16_t magnitude;
} WsCacheEntry;

enum { CACHE_CULL = 0, CACHE_BLTZ = 1, CACHE_BACKDROP = 2, BD_TABLE = 32 };

static WsCacheEntry s_cache[3][WS_CACHE_SLOTS];
static uint32_t s_win[WS_WINDOW_MAX];
static uint32_t s_win_n;

static inline uint32_t imm16(uint32_t w) { return w & 0xFFFFu; }
static inline uint32_t simm(uint32_t w) { return (uint32_t)(int32_t)(int16_t)(w & 0xFFFFu); }
static inline uint32_t f_rs(uint32_t w) { return (w >> 21) & 31; }
static inline uint32_t f_rt(uint32_t w) { return (w >> 16) & 31; }
static inline uint32_t f_rd(uint32_t w) { return (w >> 11) & 31; }

uint32_t ws_window_load(uint32_t pc, uint32_t* base, uint32_t* index) {
    uint32_t p = pc & 0x1FFFFFFFu;
    uint32_t s = (p > 512u ? p : 512u) - 512u;
    /* Up to the word 512 bytes past pc, within RAM. */
    uint32_t last = p + 512u < g_psx_ram_size - 4u ? p + 512u : g_psx_ram_size - 4u;
    uint32_t n = last >= s ? (last - s) / 4u + 1u : 0;
    if (n > WS_WINDOW_MAX) n = WS_WINDOW_MAX;
    /* end never passes the RAM size, so every word lies inside RAM. */
    for (uint32_t i = 0; i < n; i++) memcpy(&s_win[i], ram + ((s + 4u * i) & g_psx_ram_mask), 4);
    s_win_n = n;
    if (base) *base = s;
    if (index) *index = (p - s) / 4u;
    return n;
}

uint32_t sxy_fold_word(uint32_t offset) {
    if (offset > 0x7FFFFFu) return 0xFFFFFFFFu;
    uint32_t v;
    memcpy(&v, ram + (offset & g_psx_ram_mask & ~3u), 4);
    return v;
}

/* The cache entry for pc of one analysis, or null when it must be redone
 * (the slot is then claimed for pc). */
static WsCacheEntry* cache_lookup(int which, uint32_t pc, int* hit) {
    WsCacheEntry* e = &s_cache[which][(pc >> 2) & (WS_CACHE_SLOTS - 1)];
    uint32_t word = fetch_word(pc);
    *hit = e->valid && e->pc == pc && e->gen == g_dirty_ram_code_gen && e->word == word;
    if (!*hit) {
        e->valid = 1;
        e->pc = pc;
        e->gen = g_dirty_ram_code_gen;
        e->word = word;
    }
    return e;
}

int ws_cull_site(uint32_t pc) {
    int hit;
    WsCacheEntry* e = cache_lookup(CACHE_CULL, pc, &hit);
    if (!hit) {
        uint32_t n = ws_window_load(pc, NULL, NULL);
        e->result = (uint8_t)(psx_ws_func_has_screen_cull(s_win, n) != 0);
    }
    return e->result;
}

static int auto_bltz_site(uint32_t pc) {
    int hit;
    WsCacheEntry* e = cache_lookup(CACHE_BLTZ, pc, &hit);
    if (!hit) {
        uint32_t index, n = ws_window_load(pc, NULL, &index);
        e->result = (uint8_t)(psx_ws_func_has_screen_cull(s_win, n) && psx_ws_cull_bltz_at(s_win, n, index));
    }
    return e->result;
}

static int backdrop_kind(uint32_t pc, int* magnitude) {
    int hit;
    WsCacheEntry* e = cache_lookup(CACHE_BACKDROP, pc, &hit);
    if (!hit) {
        uint32_t base, n = ws_window_load(pc, &base, NULL);
        int mag = 0;
        e->kind = (uint8_t)psx_ws_backdrop_kind_at(n, base, pc, &mag);
        e->magnitude = (int16_t)mag;
    }
    *magnitude = e->magnitude;
    return e->kind;
}

/* --------------------------------------------------------- the analysis */

static int is_cond_branch(uint32_t w) {
    uint32_t op = w >> 26;
    return op == 1 || (op >= 4 && op <= 7);
}

/* The register an instruction writes, or -1. */
static int written_reg(uint32_t w) {
    uint32_t op = w >> 26;
    if (op == 0) {
        uint32_t fn = w & 0x3F;
        if (fn < 8 || fn == 0x10 || fn == 0x12 || (fn >= 0x20 && fn <= 0x2B)) return (int)f_rd(w);
        return -1;
    }
    if ((op >= 8 && op <= 15) || (op >= 0x20 && op <= 0x26)) return (int)f_rt(w);
    if ((op == 0x10 || op == 0x12) && (f_rs(w) == 0 || f_rs(w) == 2)) return (int)f_rt(w);
    return -1;
}

/* The index of the last writer of reg before point (looking back to
 * lower), following the only branch into a point that a J before it makes
 * unreachable by fall-through; -1 when unknown. */
static int find_writer(int point, int lower, uint32_t reg) {
    int p = point;
    while (p > lower) {
        if (p - 2 >= lower && (s_win[p - 2] >> 26) == 2) {
            int found = -1, n = 0;
            for (int b = lower; b < p; b++) {
                if (is_cond_branch(s_win[b]) && b + 1 + (int32_t)simm(s_win[b]) == p) {
                    found = b;
                    n++;
                }
            }
            if (n != 1 || found + 2 >= p) return -1;
            p = found + 2;
            continue;
        }
        uint32_t w = s_win[p - 1], op = w >> 26;
        if (op == 3) { /* JAL */
            if (reg >= 16 && reg <= 23) {
                p--;
                continue;
            }
            return -1;
        }
        if (op == 0 && (w & 0x3F) == 9) { /* JALR */
            if (f_rd(w) == reg) return p - 1;
            if (reg >= 16 && reg <= 23) {
                p--;
                continue;
            }
            return -1;
        }
        if (written_reg(w) == (int)reg) return p - 1;
        p--;
    }
    return -1;
}

int psx_ws_bd_constant(int index, int lower, uint32_t reg, int budget, uint32_t* value) {
    if (reg == 0) {
        *value = 0;
        return 1;
    }
    int k = find_writer(index, lower, reg);
    if (k < 0) return 0;
    uint32_t w = s_win[k], op = w >> 26, base = 0;
    if (op == 0x0F) {
        *value = imm16(w) << 16;
        return 1;
    }
    if (op == 0x0D || op == 0x09) {
        if (f_rs(w) != 0 && (budget <= 0 || !psx_ws_bd_constant(k, lower, f_rs(w), budget - 1, &base))) return 0;
        *value = op == 0x0D ? (imm16(w) | base) : base + simm(w);
        return 1;
    }
    if (op == 0 && ((w & 0x3F) == 0x21 || (w & 0x3F) == 0x25)) {
        uint32_t rs = f_rs(w), rt = f_rt(w);
        if (rs == 0 && rt == 0) {
            *value = 0;
            return 1;
        }
        if (rs != 0 && rt != 0) return 0;
        return psx_ws_bd_constant(k, lower, rs ? rs : rt, budget, value);
    }
    return 0;
}

int psx_ws_bd_camera(int index, int lower, uint32_t reg, int budget) {
    if (budget <= 0 || reg == 0) return 0;
    int k = find_writer(index, lower, reg);
    if (k < 0) return 0;
    uint32_t w = s_win[k], op = w >> 26;
    if (op == 0x21 || op == 0x25) { /* LH, LHU */
        uint32_t base;
        return psx_ws_bd_constant(k, lower, f_rs(w), 3, &base) && base + simm(w) == 0x1F800176u;
    }
    if (op == 0x08 || op == 0x09) return psx_ws_bd_camera(k, lower, f_rs(w), budget - 1);
    if (op == 0) {
        uint32_t fn = w & 0x3F, rs = f_rs(w), rt = f_rt(w);
        if (fn != 0x21 && fn != 0x25 && fn != 0x23) return 0;
        if (fn == 0x25 && rs != 0 && rt != 0) return 0;
        return psx_ws_bd_camera(k, lower, rs, budget - 1) || (fn != 0x23 && psx_ws_bd_camera(k, lower, rt, budget - 1));
    }
    return 0;
}

typedef struct BdSite {
    uint32_t addr;
    int kind, magnitude;
} BdSite;

static void bd_add(BdSite* t, int* n, uint32_t addr, int kind, int magnitude) {
    for (int i = 0; i < *n; i++)
        if (t[i].addr == addr) return;
    if (*n < BD_TABLE) t[(*n)++] = (BdSite){addr, kind, magnitude};
}

/* A value derived from q: ADDI/ADDIU of q into another register, or a move
 * of q. */
static int derives_from(uint32_t w, uint32_t q, uint32_t* dest, int32_t* imm, int* move) {
    uint32_t op = w >> 26;
    if ((op == 0x08 || op == 0x09) && f_rs(w) == q && f_rt(w) != q) {
        *dest = f_rt(w);
        *imm = (int32_t)simm(w);
        *move = 0;
        return 1;
    }
    if (op == 0 && ((w & 0x3F) == 0x21 || (w & 0x3F) == 0x25) &&
        ((f_rs(w) == q && f_rt(w) == 0) || (f_rt(w) == q && f_rs(w) == 0)) && f_rd(w) != q) {
        *dest = f_rd(w);
        *imm = 0;
        *move = 1;
        return 1;
    }
    return 0;
}

/* The five words a move of q into r1 may be followed by, skipped as one. */
static int move_tail_at(uint32_t i, uint32_t count, uint32_t q, uint32_t r1) {
    if (i + 5 > count) return 0;
    const uint32_t* w = &s_win[i];
    uint32_t addiu = w[2];
    return w[0] == ((q << 16) | (q << 11) | (16u << 6)) &&                             /* SLL q, q, 16 */
           w[1] == ((1u << 26) | (q << 21) | (1u << 16) | 3u) &&                       /* BGEZ q, +3 */
           (addiu >> 26) == 0x09 && f_rs(addiu) == r1 && f_rt(addiu) == q &&          /* ADDIU q, r1, imm */
           w[3] == ((r1 << 11) | 0x21u) &&                                              /* ADDU r1, r0, r0 */
           w[4] == addiu;
}

static int is_ends_attempt(uint32_t w) {
    uint32_t op = w >> 26;
    return op == 1 || op == 3 || (op >= 4 && op <= 7) || (op == 0 && ((w & 0x3F) == 8 || (w & 0x3F) == 9));
}

/* From the SRA that made q: the two sites that derive values from it, when
 * their immediates differ. */
static void bd_sites_after(BdSite* t, int* n, uint32_t count, uint32_t base, uint32_t sra_at, uint32_t q) {
    uint32_t end = sra_at + 8 < count - 1 ? sra_at + 8 : count - 1;
    int have1 = 0;
    uint32_t a1 = 0, r1 = 0;
    int32_t i1 = 0;
    for (uint32_t i = sra_at + 1; i <= end; i++) {
        uint32_t w = s_win[i], dest;
        int32_t imm;
        int move;
        if ((w >> 26) == 2) { /* J: the range ends after its delay slot */
            if (i + 1 < end) end = i + 1;
            continue;
        }
        if (is_ends_attempt(w)) return;
        if (derives_from(w, q, &dest, &imm, &move)) {
            if (!have1) {
                have1 = 1;
                a1 = base + 4u * i;
                i1 = imm;
                r1 = dest;
                if (move && move_tail_at(i + 1, count, q, r1)) {
                    end = i + 14 < count - 1 ? i + 14 : count - 1;
                    i += 5;
                }
                continue;
            }
            if (dest == r1) return;
            if (imm != i1) {
                int32_t d = imm - i1;
                int mag = d < 0 ? -d : d;
                bd_add(t, n, a1, d <= 0 ? 2 : 1, mag);
                bd_add(t, n, base + 4u * i, d > 0 ? 2 : 1, mag);
            }
            return;
        }
        int wr = written_reg(w);
        if (wr == (int)q || (have1 && wr == (int)r1)) return;
    }
}

int psx_ws_backdrop_kind_at(uint32_t count, uint32_t base, uint32_t pc, int* magnitude) {
    BdSite t[BD_TABLE];
    int n = 0;
    if (count > s_win_n) count = s_win_n;
    for (uint32_t j = 1; j < count; j++) {
        uint32_t w = s_win[j];
        if ((w >> 26) != 0 || (w & 0x3F) != 0x18 || f_rs(w) == f_rt(w)) continue;
        for (int role = 0; role < 2; role++) {
            uint32_t creg = role ? f_rt(w) : f_rs(w), camreg = role ? f_rs(w) : f_rt(w), v;
            if (creg == 0) continue;
            int lower = j > 49 ? (int)j - 49 : 0;
            if (!psx_ws_bd_constant((int)j, lower, creg, 3, &v) || v != 0x66666667u) continue;
            if (!psx_ws_bd_camera((int)j, lower, camreg, 7)) continue;
            int h = -1;
            uint32_t stop = j + 16 < count ? j + 16 : count;
            for (uint32_t i = j; i < stop; i++) {
                uint32_t x = s_win[i];
                if ((x >> 26) == 0 && (x & 0x3F) == 0x10) {
                    h = (int)f_rd(x);
                } else if (is_ends_attempt(x) || (x >> 26) == 2) {
                    break;
                } else if ((x >> 26) == 0 && (x & 0x3F) == 0x03 && (int)f_rt(x) == h && ((x >> 6) & 31) == 5) {
                    bd_sites_after(t, &n, count, base, i, f_rd(x));
                    break;
                }
            }
        }
    }
    uint32_t p = pc & 0x1FFFFFFFu;
    for (int i = 0; i < n; i++) {
        if (t[i].addr == p) {
            if (magnitude) *magnitude = t[i].magnitude;
            return t[i].kind;
        }
    }
    if (magnitude) *magnitude = 0;
    return 0;
}

/* ------------------------------------------------------------ the hooks */

void interp_ws_clamp(CPUState* ctx, uint32_t pc, uint32_t insn) {
    if (!g_psx_draw_distance_clamp_live) return;
    const PsxDrawDistanceClamp* c = psx_draw_distance_clamp_find(pc, insn);
    if (!c || !psx_game_address_in_text(pc) || c->reg >= 32) return;
    if ((int32_t)ctx->gpr[c->reg] > c->limit) ctx->gpr[c->reg] = (uint32_t)c->limit;
    ctx->gpr[0] = 0;
}

static uint32_t read_byte_by_word(CPUState* ctx, uint32_t a) {
    return (ctx->read_word(a & ~3u) >> ((a & 3u) * 8u)) & 0xFFu;
}

/* A backdrop site: 1 with the widened value for *dest. */
static int backdrop_site(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t rs_v, uint32_t rt_v, uint32_t* dest,
                         uint32_t* value) {
    int magnitude;
    int kind = backdrop_kind(pc, &magnitude);
    if (!kind) return 0;
    uint32_t op = insn >> 26, in;
    if (op == 0x08 || op == 0x09) {
        in = rs_v + simm(insn);
        *dest = f_rt(insn);
    } else {
        in = f_rt(insn) ? rt_v : rs_v;
        *dest = f_rd(insn);
    }
    g_ws_bd_from_interp = 1;
    /* Kind 2 is the extent's far edge, moved out by adding; kind 1 the near
     * edge, moved out by subtracting. */
    uint32_t result = psx_ws_backdrop_value(in, kind == 2, magnitude);
    uint32_t* r = ctx->gpr;
    int32_t r23 = (int16_t)r[23];
    uint32_t camera = ctx->read_word(0x1F800174u) >> 16;
    psx_ws_backdrop_ring_note(pc, kind, magnitude, in, result, r23, camera, read_byte_by_word(ctx, r[16] + 3u), r[20],
                              r[16]);
    if ((uint32_t)(r23 - 1) < 256u) {
        g_ws_backdrop_lo = r[20];
        g_ws_backdrop_hi = ctx->read_word(r[20] + 4u + (uint32_t)(r23 - 1) * 4u) + r[20] + 0x400u;
    }
    *value = result;
    return 1;
}

static int auto_rule(uint32_t pc, uint32_t imm) {
    return psx_ws_auto_cull_on() && psx_ws_is_cull_w_imm(imm) && ws_cull_site(pc);
}

int interp_ws_alu(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t rs_v, uint32_t rt_v, uint32_t* dest,
                  uint32_t* value) {
    if (!g_psx_ws_sites_live) return 0;
    const uint32_t op = insn >> 26, fn = insn & 0x3F, rs = f_rs(insn), rt = f_rt(insn), imm = simm(insn);
    uint32_t v;
    const int backdrop_class = op == 0x08 || op == 0x09 || (op == 0 && (fn == 0x21 || fn == 0x25));
    if (backdrop_class && psx_ws_backdrop_preload() && backdrop_site(ctx, pc, insn, rs_v, rt_v, dest, value)) return 1;
    if (op == 0x08 || op == 0x09) {
        *dest = rt;
        if (psx_ws_angle_site(pc, insn, &v)) return *value = v, 1;
        if (op == 0x09 && rs == 0 && rt != 0 && psx_ws_is_signed_x_bound_site(pc, insn))
            return *value = (uint32_t)psx_ws_screen_x_bound((int32_t)imm), 1;
        if (psx_ws_is_cull_bias_lower_site(pc)) return *value = rs_v + imm - (uint32_t)psx_ws_activation_margin(), 1;
        if (psx_ws_is_cull_bias_site(pc)) return *value = rs_v + imm + (uint32_t)psx_ws_activation_margin(), 1;
        return 0;
    }
    if (op == 0) {
        *dest = f_rd(insn);
        switch (fn) {
        case 0x22: case 0x23: /* SUB, SUBU */
            if (rs == 0 && psx_ws_is_cull_negsub_site(pc))
                return *value = (uint32_t)(-((int32_t)psx_ws_x_margin() + (int32_t)rt_v)), 1;
            return 0;
        case 0x24: { /* AND */
            if (g_psx_ws_sxy_cull_n < 1) return 0;
            uint32_t r = psx_ws_sxy_cull_vertex_reg(pc, insn, sxy_fold_word);
            if (r == 0) return 0;
            uint32_t vertex = r == rs ? rs_v : r == rt ? rt_v : ctx->gpr[r];
            return *value = psx_ws_cull_sxy_and(r == rs ? rt_v : rs_v, vertex), 1;
        }
        case 0x2A: { /* SLT */
            uint32_t res = (int32_t)rs_v < (int32_t)rt_v;
            if (psx_ws_cull_scale_site(pc, insn, rs_v, rt_v, &v) || psx_ws_aspect_cone_site(ctx, pc, insn, res, &v) ||
                psx_ws_cull_keep_site(pc, insn, res, &v))
                return *value = v, 1;
            return 0;
        }
        case 0x2B: { /* SLTU */
            uint32_t res = rs_v < rt_v;
            if (psx_ws_cull_packed_x_site(pc, insn, rs_v, rt_v, &v) || psx_ws_cull_scale_site(pc, insn, rs_v, rt_v, &v) ||
                psx_ws_cull_keep_site(pc, insn, res, &v))
                return *value = v, 1;
            if (psx_ws_is_cull_screen_x_site(pc)) return *value = psx_ws_cull_sltu_band(rs_v, rt_v), 1;
            return 0;
        }
        default:
            return 0;
        }
    }
    *dest = rt;
    switch (op) {
    case 0x0A: { /* SLTI */
        uint32_t res = (int32_t)rs_v < (int32_t)imm;
        if (psx_ws_aspect_cone_site(ctx, pc, insn, res, &v) || psx_ws_cull_keep_site(pc, insn, res, &v))
            return *value = v, 1;
        if (psx_ws_is_cull_depth_site(pc)) return *value = (int32_t)rs_v < psx_ws_depth_bound((int32_t)imm), 1;
        if (imm == 0 && psx_ws_is_cull_screen_x_site(pc)) return *value = (uint32_t)psx_ws_cull_bltz_hi(rs_v), 1;
        if (psx_ws_is_cull_slti_lower_site(pc)) return *value = psx_ws_cull_slti_lower(rs_v, imm), 1;
        if (psx_ws_is_cull_slti_site(pc) || auto_rule(pc, imm)) return *value = psx_ws_cull_slti(rs_v, imm), 1;
        return 0;
    }
    case 0x0B: { /* SLTIU */
        uint32_t res = rs_v < imm;
        if (psx_ws_cull_keep_site(pc, insn, res, &v)) return *value = v, 1;
        if (psx_ws_is_cull_depth_site(pc)) return *value = rs_v < (uint32_t)psx_ws_depth_bound((int32_t)imm), 1;
        if (psx_ws_is_cull_vxrange_site(pc)) return *value = psx_ws_cull_vxrange(rs_v, imm), 1;
        if (psx_ws_is_cull_range_site(pc))
            return *value = rs_v < imm + 2u * (uint32_t)psx_ws_activation_margin(), 1;
        if (psx_ws_is_cull_screen_x_site(pc) || auto_rule(pc, imm)) return *value = psx_ws_cull_sltiu(rs_v, imm), 1;
        return 0;
    }
    case 0x0D: /* ORI */
        if (rs == 0 && rt != 0 && psx_ws_is_signed_x_bound_site(pc, insn))
            return *value = (uint32_t)psx_ws_screen_x_bound((int32_t)imm16(insn)), 1;
        return 0;
    case 0x0F: /* LUI */
        if (psx_ws_is_signed_x_bound_site(pc, insn))
            return *value = (uint32_t)psx_ws_player_x_bound((int32_t)(imm16(insn) << 16)), 1;
        if (psx_ws_is_cull_screen_x_site(pc)) return *value = psx_ws_cull_lui_hi(imm16(insn)), 1;
        return 0;
    default:
        return 0;
    }
}

int interp_ws_branch(uint32_t pc, uint32_t insn, uint32_t rs_v, int taken) {
    if (!g_psx_ws_sites_live) return taken;
    const uint32_t op = insn >> 26, rt = f_rt(insn);
    if (op == 1) {
        if (rt == 0) {
            if (psx_ws_is_cull_bltz_site(pc)) taken = psx_ws_cull_bltz(rs_v);
            else if (psx_ws_is_cull_screen_x_site(pc)) taken = psx_ws_cull_bltz_hi(rs_v);
            else if (psx_ws_auto_cull_on() && auto_bltz_site(pc)) taken = psx_ws_cull_bltz(rs_v);
        } else if (rt == 1) {
            if (psx_ws_is_cull_bgez_site(pc)) taken = psx_ws_cull_bgez(rs_v);
            else if (psx_ws_is_cull_screen_x_site(pc)) taken = psx_ws_cull_bgez_hi(rs_v);
        }
        /* Of the REGIMM branches only the linking ones are branch-keep
         * kinds; BLTZ and BGEZ have their own. */
        if ((rt == 16 || rt == 17) && taken && psx_ws_is_cull_branch_keep_site(pc) && psx_ws_x_margin() > 0) taken = 0;
        taken = psx_ws_masked_reject_site(pc, insn, rs_v, taken);
        return psx_ws_nclip_branch(pc, insn, rs_v, taken);
    }
    if (taken && psx_ws_is_cull_branch_keep_site(pc) && psx_ws_x_margin() >= 1) taken = 0;
    if (op == 5) taken = psx_ws_masked_reject_site(pc, insn, rs_v, taken);
    if (op == 6 || op == 7) taken = psx_ws_nclip_branch(pc, insn, rs_v, taken);
    return taken;
}

uint32_t interp_ws_load(uint32_t pc, uint32_t insn, uint32_t value) {
    if (!g_psx_ws_sites_live) return value;
    if ((insn >> 26) == 0x23) {
        if (psx_ws_is_local_viewport_width_site(pc)) return psx_ws_local_viewport_width(value);
        if (psx_ws_is_cull_plane_nx_site(pc)) return (uint32_t)psx_ws_plane_nx((int32_t)value);
        if (psx_ws_is_cull_xclip_load_site(pc)) return (uint32_t)psx_ws_xclip_bound((int32_t)value);
    }
    if (psx_ws_is_cull_clip_edge_x_load_site(pc)) return psx_ws_clip_edge_x(value, psx_ws_clip_edge_width());
    return value;
}

uint32_t interp_ws_store_half(uint32_t pc, uint32_t value) {
    if (!g_psx_ws_sites_live || !psx_ws_is_backdrop_site(pc)) return value;
    return (uint32_t)psx_ws_backdrop_x((int32_t)(int16_t)value) & 0xFFFFu;
}

void ws_sites_reset(void) {
    psx_clear_pages(s_cache, sizeof s_cache);
    memset(s_win, 0, sizeof s_win);
    s_win_n = 0;
}

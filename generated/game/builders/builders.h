/* What the game's primitive builders share: the frame's packet pointer and
 * ordering tables, the SDK packet routines they call, the fields of a
 * sprite descriptor, and the fills of a textured quad's corners. */
#ifndef TAMARIND_GENERATED_GAME_BUILDERS_H
#define TAMARIND_GENERATED_GAME_BUILDERS_H

#include "generated/game/sdk_frame.h"

#define SAVE(off, reg, pc) SW(SP + (off), (reg), pc)
#define LOAD(reg, off) ((reg) = LW(SP + (off)))

/* A frame of `size` bytes whose saved registers are s0..s(n-1) from sp + at
 * on, then fp (when with_fp is set) and ra in the words after them: made
 * and saved (the stores from pc on), or restored and released. */
static inline void builders_frame(CPUState* ctx, uint32_t size, uint32_t at, uint32_t n, int with_fp, uint32_t pc,
                                  int open) {
    uint32_t* const r = ctx->gpr;
    if (open) SP -= size;
    uint32_t slot = SP + at;
    for (uint32_t i = 0; i <= n + (with_fp ? 1u : 0u); ++i, slot += 4u) {
        uint32_t* const reg = i < n ? &r[16 + i] : (with_fp && i == n) ? &FP : &RA;
        if (open)
            SW_AT(slot, *reg, pc + 4u * i);
        else
            *reg = LW(slot);
    }
    if (!open) SP += size;
}
#define FRAME_OPEN(size, at, n, with_fp, pc) builders_frame(ctx, (size), (at), (n), (with_fp), G(pc), 1)
#define FRAME_CLOSE(size, at, n, with_fp) builders_frame(ctx, (size), (at), (n), (with_fp), 0u, 0)

/* Words of the main state block the builders read (and the packet pointer,
 * which they advance). */
#define FREE_PACKET 0x800CE6CCu
#define BUFFER_INDEX 0x800CE644u
#define FRAME_COUNTER 0x800CE624u
#define FADE_LEVEL 0x800CE2B2u
#define GAME_FLAG 0x800DCCDCu

/* The base words (entry 0) of the current buffer's ordering tables. */
#define OT_A_BASE() LW(0x8010E9CCu + 20u * LW(BUFFER_INDEX))
#define OT_B_BASE() LW(0x8010E9F4u + 20u * LW(BUFFER_INDEX))

/* The SDK's packet routines. */
#define F_TEX_QUAD 0x8005C814u
#define F_GOURAUD_QUAD 0x8005C828u
#define F_GT_QUAD 0x8005C83Cu
#define F_FLAT_QUAD 0x8005C800u
#define F_FLAT_RECT 0x8005C8C8u
#define F_SEMI 0x8005C760u
#define F_RAW 0x8005C788u
#define F_LINK 0x8005C6ACu
#define F_TPAGE 0x8005C484u
#define F_CLUT 0x8005C54Cu

/* Builders that others of them call. */
#define B_SPRITE_LIST 0x80045618u
#define B_ICON_CELL 0x8004619Cu
#define B_SLIDING_CELL 0x800462F8u
#define B_PANEL_VALUE 0x80046A18u
#define F_TEXT 0x80024A94u
#define B_GAUGE 0x80048F34u

/* A sprite descriptor's fields. */
#define D_TPAGE(d) LHU(d)
#define D_CLUT(d) LHU((d) + 2u)
#define D_U(d) LBU((d) + 4u)
#define D_V(d) LBU((d) + 5u)
#define D_W(d) LBU((d) + 6u)
#define D_H(d) LBU((d) + 7u)

/* The same grey level in the three colour bytes of vertex 0 of packet p
 * (blue, green, red, the order the builders store them). */
#define GREY(p, c, pc)          \
    do {                        \
        SB((p) + 6u, (c), pc);  \
        SB((p) + 5u, (c), pc);  \
        SB((p) + 4u, (c), pc);  \
    } while (0)

/* The corners of a textured quad (GP0 0x2C) at p: top-left (x, y), then
 * top-right, bottom-left, bottom-right, screen sums kept as halfwords and
 * texture sums as bytes. Arguments are guest registers. */
#define TEX_CORNERS(p, x, y, u, v, w, h, sw, pc)              \
    do {                                                      \
        SH((p) + 0x08u, (x), pc);                             \
        SH((p) + 0x0Au, (y), pc);                             \
        SB((p) + 0x0Cu, (u), pc);                             \
        SB((p) + 0x0Du, (v), pc);                             \
        SH((p) + 0x10u, (x) + (sw), pc);                      \
        SH((p) + 0x12u, (y), pc);                             \
        SB((p) + 0x14u, (u) + (w), pc);                       \
        SB((p) + 0x15u, (v), pc);                             \
        SH((p) + 0x18u, (x), pc);                             \
        SH((p) + 0x1Au, (y) + (h), pc);                       \
        SB((p) + 0x1Cu, (u), pc);                             \
        SB((p) + 0x1Du, (v) + (h), pc);                       \
        SH((p) + 0x20u, (x) + (sw), pc);                      \
        SH((p) + 0x22u, (y) + (h), pc);                       \
        SB((p) + 0x24u, (u) + (w), pc);                       \
        SB((p) + 0x25u, (v) + (h), pc);                       \
    } while (0)

/* A textured quad at p from descriptor d at (x, y), its page word and the
 * palette word pal (0: the descriptor's), through t0..t5. */
#define DESC_QUAD(p, d, x, y, pal, pc)                                    \
    do {                                                                  \
        SH((p) + 0x16u, D_TPAGE(d), pc);                                  \
        T0 = (pal);                                                       \
        SH((p) + 0x0Eu, T0 != 0u ? T0 : D_CLUT(d), pc);                   \
        T1 = (x);                                                         \
        T2 = (y);                                                         \
        T3 = D_U(d);                                                      \
        T4 = D_V(d);                                                      \
        T5 = D_W(d);                                                      \
        T6 = D_H(d);                                                      \
        TEX_CORNERS((p), T1, T2, T3, T4, T5, T6, T5, pc);                 \
    } while (0)

/* The packet in s-register p made a textured quad: the initialiser, the
 * semi-transparency flag and the raw-texture flag cleared, returning to
 * x, y and z (given resume points, or synthetic ones with SCALL). */
#define TEX_HEADER(CALL, p, semi, x, y, z) \
    A0 = (p);                              \
    CALL(F_TEX_QUAD, x);                   \
    A0 = (p);                              \
    A1 = (semi);                           \
    CALL(F_SEMI, y);                       \
    A0 = (p);                              \
    A1 = 0u;                               \
    CALL(F_RAW, z)

/* The pulse level from the low byte n of the frame counter: falling from
 * 0xFF to 0x80 and climbing back over 16 frames. */
#define PULSE_OF(n) (((n) & 8u) ? (((n) << 4) & 0xFFu) : (~((n) << 4) & 0xFFu))

#endif

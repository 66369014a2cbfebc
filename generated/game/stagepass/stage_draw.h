/* What the stage pass, the floor, the ground shadows and the status area
 * share beyond the primitive builders' words: the flag and selector words,
 * the camera words, the callees outside, the axis-aligned textured quad and
 * the copy of a packet onto the next one. */
#ifndef TAMARIND_GENERATED_GAME_STAGE_DRAW_H
#define TAMARIND_GENERATED_GAME_STAGE_DRAW_H

#include "generated/game/builders/builders.h"

#define FLAG_WORD 0x800DB0E4u
#define STAGE_SELECTOR 0x800DB0E0u
#define CAMERA_WORD 0x800CE4ACu
#define CAMERA_YAW 0x800CE4CCu
#define CHARACTER_COUNT 0x800DB0C9u
#define SIDE_ENTRIES 0x800DCB64u
#define PANORAMA_MODE 0x800DCCDDu
#define RECORDS 0x800DB164u

#define FLOOR_VERTICES 0x8010E600u
#define FLOOR_PROJECTED 0x800EB104u
#define FLOOR_CELLS 0x800EB5B8u

#define F_SINE 0x80063E3Cu
#define F_COSINE 0x80063F18u
#define F_PROJECT_ONE 0x8006263Cu
#define F_PROJECT_FOUR 0x800628ECu
#define F_TRANSLATION 0x80061878u
#define F_ROTATION 0x800617E8u
#define F_MODEL_DRAW 0x8005D4B4u
#define F_NODE_UPDATE 0x80015988u
#define F_STAGE_GEOMETRY 0x800170F4u
#define F_FILL_REQUEST 0x80013B40u
#define F_THRESHOLD 0x8002C24Cu
#define B_GRADIENT 0x80045508u

/* Routines of this group that call each other. */
#define R_FLOOR_DRAW 0x80053814u
#define R_PANEL 0x80053EF4u
#define R_VALUE_BAR 0x80054B00u
#define R_TIMER 0x80054CECu
#define R_DIGITS 0x8005511Cu
#define R_BAND 0x80055778u
#define R_STRIPS 0x800558F4u

/* The packet in s-register p made a textured quad with the given
 * semi-transparency and raw-texture flags, returning to synthetic resume
 * points x, y and z. */
#define TEX_START(p, semi, raw, x, y, z) \
    A0 = (p);                            \
    SCALL(F_TEX_QUAD, x);                \
    A0 = (p);                            \
    A1 = (semi);                         \
    SCALL(F_SEMI, y);                    \
    A0 = (p);                            \
    A1 = (raw);                          \
    SCALL(F_RAW, z)

/* The texture-page word (colour mode, rate, page x and y) stored at p + 0x16,
 * returning to synthetic resume point x. */
#define TEX_PAGE(p, mode, rate, px, py, x) \
    A0 = (mode);                           \
    A1 = (rate);                           \
    A2 = (px);                             \
    A3 = (py);                             \
    SCALL(F_TPAGE, x);                     \
    SH((p) + 0x16u, V0, x)

/* The palette word of VRAM (cx, cy) stored at p + 0x0E, returning to
 * synthetic resume point x. */
#define TEX_CLUT(p, cx, cy, x) \
    A0 = (cx);                 \
    A1 = (cy);                 \
    SCALL(F_CLUT, x);          \
    SH((p) + 0x0Eu, V0, x)

/* The colour bytes of the four vertices of a gouraud quad at p: vertices 0
 * and 1 from the three bytes at c01, vertices 2 and 3 from those at c23. */
static inline void stage_quad_colours(CPUState* ctx, uint32_t p, uint32_t c01, uint32_t c23, uint32_t pc) {
    for (uint32_t k = 0; k < 4u; ++k)
        for (uint32_t i = 0; i < 3u; ++i) SB_AT(p + 4u + 8u * k + i, LBU((k < 2u ? c01 : c23) + i), pc);
}
#define QUAD_COLOURS(p, c01, c23, pc) stage_quad_colours(ctx, (p), (c01), (c23), G(pc))

/* A textured quad at p over screen (l, t)-(rr, b) with texels (u0, v0)-(u1,
 * v1): corners top-left, top-right, bottom-left, bottom-right, screen values
 * stored as halfwords and texels as bytes. */
#define RECT_QUAD(p, l, t, rr, b, u0, v0, u1, v1, pc) \
    do {                                              \
        SH((p) + 0x08u, (l), pc);                     \
        SH((p) + 0x0Au, (t), pc);                     \
        SB((p) + 0x0Cu, (u0), pc);                    \
        SB((p) + 0x0Du, (v0), pc);                    \
        SH((p) + 0x10u, (rr), pc);                    \
        SH((p) + 0x12u, (t), pc);                     \
        SB((p) + 0x14u, (u1), pc);                    \
        SB((p) + 0x15u, (v0), pc);                    \
        SH((p) + 0x18u, (l), pc);                     \
        SH((p) + 0x1Au, (b), pc);                     \
        SB((p) + 0x1Cu, (u0), pc);                    \
        SB((p) + 0x1Du, (v1), pc);                    \
        SH((p) + 0x20u, (rr), pc);                    \
        SH((p) + 0x22u, (b), pc);                     \
        SB((p) + 0x24u, (u1), pc);                    \
        SB((p) + 0x25u, (v1), pc);                    \
    } while (0)

/* The ten words of the 40-byte packet at `from` copied to `to` in ascending
 * order, tag word included, through the scratch registers the game uses. */
static inline void stage_copy_packet(CPUState* ctx, uint32_t from, uint32_t to, uint32_t pc) {
    uint32_t* const r = ctx->gpr;
    uint32_t* const scratch[4] = {&A2, &A3, &T0, &V0};
    for (uint32_t k = 0; k < 10u; ++k) {
        uint32_t* const reg = k < 8u ? scratch[k & 3u] : (k == 8u ? &V1 : &A0);
        *reg = LW(from + 4u * k);
        SW_AT(to + 4u * k, *reg, pc);
    }
}
#define COPY_PACKET(from, to, pc) stage_copy_packet(ctx, (from), (to), G(pc))

/* A signed division through the multiply unit, as the guest leaves lo and
 * hi (a zero divisor gives the processor's results, the compiler's checks
 * doing nothing). */
#define QUOTIENT(dst, a, b)  \
    do {                     \
        PSX_DIV((a), (b));   \
        MFLO(dst);           \
    } while (0)

/* A rounded-toward-zero division by 4096 of a 32-bit signed value. */
#define DIV4096(v) SRA((v) + (SLT((v), 0u) ? 4095u : 0u), 12u)

#endif

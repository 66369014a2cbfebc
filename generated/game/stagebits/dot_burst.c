/* The dot burst of the screens between matches: each call blacks the
 * screen, spawns one dot at the middle (a pool node of list 3, type 7)
 * and moves and draws every dot of the list, freeing those that left the
 * screen. Other users of list 3 are walked past. Only the entries are
 * given: call returns and loop heads are synthetic (../README.md), charges
 * are estimates. */
#include "generated/game/builders/builders.h"

#define MULT(a, b) PSX_MULT((a), (b))

#define F_BACKDROP 0x80045508u
#define F_POOL_TAKE 0x80013BF8u
#define F_POOL_FREE 0x80013C90u
#define F_DOT_HEADER 0x8005C88Cu
#define F_RANDOM 0x800586C8u
#define F_SINE 0x80063E3Cu
#define F_COSINE 0x80063F18u
#define F_DOT 0x80055D50u

#define DOT_LIST 3u
#define LIST3_HEAD 0x800EAF64u
#define LIST4_HEAD 0x800EB030u
#define EXTENT_X 0x8010D544u /* largest visible x */
#define EXTENT_Y 0x8010D548u /* largest visible y */

#define D_RED 0x09u
#define D_TYPE 0x0Cu
#define D_X 0x18u
#define D_IX 0x1Au
#define D_Y 0x1Cu
#define D_IY 0x1Eu
#define D_SPEED 0x58u
#define D_HEADING 0x5Cu
#define D_ACCEL 0x60u
#define DOT_TYPE 7u
#define DOT_ENTRY (254u * 4u)

/* A product's low word divided by 4096, truncating toward zero. */
#define BY_4096(v) ((uint32_t)((int32_t)(v) / 4096))

/* ---- One dot --------------------------------------------------------------------- */

enum { /* charges: func_80055D50 */
    C_55D50 = PSX_KCOST(14, 3),
    C_55D54 = PSX_KCOST(6, 2),
    C_55D58 = PSX_KCOST(16, 5),
    C_55D5C = PSX_KCOST(1, 0),
    C_55D60 = PSX_KCOST(12, 6),
    C_55D64 = PSX_KCOST(8, 3),
};

/* a0 = the dot. Speeds up, moves along its heading and is drawn as one
 * pixel in entry 254 of table B, or freed (not drawn) once its integer x
 * or y has left 0..extent. s0 = the dot, s1 = the step, then the packet. */
PSX_ROUTINE(func_80055D50) {
    PSX_ENTER(func_80055D50);
    BLOCK(55D50);
    SP -= 0x20u;
    SAVE(0x10u, S0, 55D50);
    SAVE(0x14u, S1, 55D50);
    SAVE(0x18u, RA, 55D50);
    S0 = A0;
    V0 = LW(S0 + D_SPEED) + LW(S0 + D_ACCEL);
    SW(S0 + D_SPEED, V0, 55D50);
    S1 = SRA(V0, 12);
    A0 = LH(S0 + D_HEADING);
    SCALL(F_COSINE, 55D54);
    MULT(V0, S1);
    MFLO(V0);
    SW(S0 + D_X, LW(S0 + D_X) + V0, 55D54);
    A0 = LH(S0 + D_HEADING);
    SCALL(F_SINE, 55D58);
    MULT(V0, S1);
    MFLO(V0);
    SW(S0 + D_Y, LW(S0 + D_Y) + V0, 55D58);
    V0 = LH(S0 + D_IX);
    V1 = LH(S0 + D_IY);
    if (SLT(V0, 0) || SLT(LW(EXTENT_X), V0) || SLT(V1, 0) || SLT(LW(EXTENT_Y), V1)) {
        A0 = S0;
        SCALL(F_POOL_FREE, 55D5C);
        goto out;
    }
    S1 = LW(FREE_PACKET);
    A0 = S1;
    SCALL(F_DOT_HEADER, 55D60);
    SB(S1 + 4u, LBU(S0 + D_RED), 55D60);
    SB(S1 + 5u, LBU(S0 + D_RED + 1u), 55D60);
    SB(S1 + 6u, LBU(S0 + D_RED + 2u), 55D60);
    SH(S1 + 8u, LHU(S0 + D_IX), 55D60);
    SH(S1 + 10u, LHU(S0 + D_IY), 55D60);
    A0 = OT_B_BASE() + DOT_ENTRY;
    A1 = S1;
    SCALL(F_LINK, 55D64);
    SW(FREE_PACKET, S1 + 12u, 55D64);
out:
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- The burst ------------------------------------------------------------------- */

enum { /* charges: func_80055EB8 */
    C_55EB8 = PSX_KCOST(16, 0),
    C_55EBC = PSX_KCOST(3, 0),
    C_55EC0 = PSX_KCOST(5, 0),
    C_55EC4 = PSX_KCOST(5, 0),
    C_55EC8 = PSX_KCOST(5, 0),
    C_55ECC = PSX_KCOST(12, 2),
    C_55ED0 = PSX_KCOST(4, 0),
    C_55ED4 = PSX_KCOST(4, 0),
    C_55ED8 = PSX_KCOST(6, 0),
    C_55EDC = PSX_KCOST(4, 0),
    C_55EE0 = PSX_KCOST(8, 1),
    C_55EE4 = PSX_KCOST(8, 1),
    C_55EE8 = PSX_KCOST(6, 2),
    C_55EEC = PSX_KCOST(2, 0),
};

/* One frame of the burst. s0 = the new dot, then the node walked; s1 =
 * the new dot's heading, then the next node; s2 = its radius. The next
 * link is read before a dot is updated, since the update may free it. */
PSX_ROUTINE(func_80055EB8) {
    PSX_ENTER(func_80055EB8);
    BLOCK(55EB8);
    SP -= 0x30u;
    SAVE(0x18u, S0, 55EB8);
    SAVE(0x1Cu, S1, 55EB8);
    SAVE(0x20u, S2, 55EB8);
    SAVE(0x28u, RA, 55EB8);
    SAVE(0x10u, 0, 55EB8);
    SAVE(0x14u, 0, 55EB8);
    A0 = 0;
    A1 = 0;
    A2 = 0;
    A3 = 0;
    SCALL(F_BACKDROP, 55EBC);
    A0 = DOT_LIST;
    SCALL(F_POOL_TAKE, 55EC0);
    S0 = V0;
    if (S0 == 0) goto walk;
    SH(S0 + D_TYPE, DOT_TYPE, 55EC0);
    SCALL(F_RANDOM, 55EC4);
    SB(S0 + D_RED, (V0 & 0x3Fu) + 32u, 55EC4);
    SCALL(F_RANDOM, 55EC8);
    SB(S0 + D_RED + 1u, (V0 & 0x3Fu) + 32u, 55EC8);
    SCALL(F_RANDOM, 55ECC);
    SB(S0 + D_RED + 2u, (V0 & 0x3Fu) + 32u, 55ECC);
    SH(S0 + D_IX, (uint32_t)((int32_t)LW(EXTENT_X) / 2), 55ECC);
    SH(S0 + D_IY, (uint32_t)((int32_t)LW(EXTENT_Y) / 2), 55ECC);
    SCALL(F_RANDOM, 55ED0);
    SW(S0 + D_SPEED, (V0 << 11) & 0x3800u, 55ED0);
    SCALL(F_RANDOM, 55ED4);
    S1 = V0 & 0xFFFu;
    SW(S0 + D_HEADING, S1, 55ED4);
    SCALL(F_RANDOM, 55ED8);
    SW(S0 + D_ACCEL, (V0 & 7u) * 768u + 1024u, 55ED8);
    SCALL(F_RANDOM, 55EDC);
    S2 = V0 & 0x3Fu;
    A0 = S1;
    SCALL(F_COSINE, 55EE0);
    MULT(V0, S2);
    MFLO(V0);
    SH(S0 + D_IX, LH(S0 + D_IX) + BY_4096(V0), 55EE0);
    A0 = S1;
    SCALL(F_SINE, 55EE4);
    MULT(V0, S2);
    MFLO(V0);
    SH(S0 + D_IY, LH(S0 + D_IY) + BY_4096(V0), 55EE4);
walk:
    S0 = LIST3_HEAD;
    SBLOCK(55EE8);
    V0 = LHU(S0 + D_TYPE);
    S1 = LW(S0 + 4u);
    if (V0 == DOT_TYPE) {
        A0 = S0;
        SCALL(F_DOT, 55EEC);
    }
    S0 = S1;
    if (S0 != LIST4_HEAD) RGOTO(55EE8);
    LOAD(RA, 0x28u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x30u;
    RETURN();
}

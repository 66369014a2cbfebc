/* The set-up handlers of stages 2 and 5, which place objects from constant
 * tables copied into their frames: stage 2 two type-6 objects at random
 * headings, banded tiles and six table objects; stage 5 tiles lit from the
 * grid's centre, the first light, ten table objects and one more made by
 * the engine. The blocks, registers and frames are the guest code's. An
 * object that finds no free record (or no part node) is left out: the game
 * would write it relative to guest address 0. */
#include "stage_handlers.h"

/* ---- Stage 2 ---------------------------------------------------------------------- */

enum {
    C_312EC = PSX_KSPAN(G(312EC), G(313A8), 14),
    C_313A8 = PSX_KSPAN(G(313A8), G(313B0), 0),
    C_313B0 = PSX_KSPAN(G(313B0), G(313C4), 1),
    C_313C4 = PSX_KSPAN(G(313C4), G(313D8), 0),
    C_313D8 = PSX_KSPAN(G(313D8), G(313E4), 0),
    C_313E4 = PSX_KSPAN(G(313E4), G(313F4), 0),
    C_313F4 = PSX_KSPAN(G(313F4), G(31420), 0),
    C_31420 = PSX_KSPAN(G(31420), G(31448), 0),
    C_31448 = PSX_KSPAN(G(31448), G(3144C), 0),
    C_3144C = PSX_KSPAN(G(3144C), G(31460), 0),
    C_31460 = PSX_KSPAN(G(31460), G(31464), 0),
    C_31464 = PSX_KSPAN(G(31464), G(31480), 0),
    C_31480 = PSX_KSPAN(G(31480), G(31484), 0),
    C_31484 = PSX_KSPAN(G(31484), G(314A4), 0),
    C_314A4 = PSX_KSPAN(G(314A4), G(314A8), 0),
    C_314A8 = PSX_KSPAN(G(314A8), G(314BC), 0),
    C_314BC = PSX_KSPAN(G(314BC), G(314C0), 0),
    C_314C0 = PSX_KSPAN(G(314C0), G(314DC), 0),
    C_314DC = PSX_KSPAN(G(314DC), G(314E0), 0),
    C_314E0 = PSX_KSPAN(G(314E0), G(314FC), 0),
    C_314FC = PSX_KSPAN(G(314FC), G(3150C), 0),
    C_3150C = PSX_KSPAN(G(3150C), G(31560), 0),
    C_31560 = PSX_KSPAN(G(31560), G(31568), 0),
    C_31568 = PSX_KSPAN(G(31568), G(31574), 0),
    C_31574 = PSX_KSPAN(G(31574), G(315A0), 2),
    C_315A0 = PSX_KSPAN(G(315A0), G(315A8), 0),
    C_315A8 = PSX_KSPAN(G(315A8), G(315F0), 3),
    C_315F0 = PSX_KSPAN(G(315F0), G(31600), 0),
    C_31600 = PSX_KSPAN(G(31600), G(3160C), 0),
    C_3160C = PSX_KSPAN(G(3160C), G(31614), 0),
    C_31614 = PSX_KSPAN(G(31614), G(31624), 0),
    C_31624 = PSX_KSPAN(G(31624), G(31634), 0),
    C_31634 = PSX_KSPAN(G(31634), G(31654), 5),
};

/* v0 := v0 / 2^s rounding toward zero: a negative value first gets
 * 2^s - 1 added (block neg), then the shift (block at). */
#define ROUND_SHIFT(s, neg, at)                   \
    if (!SLT(V0, 0u)) RGOTO(at);                  \
    RBLOCK(neg);                                  \
    V0 += (1u << (s)) - 1u;                       \
    RBLOCK(at);                                   \
    V0 = SRA(V0, s)

/* A colour value v / 2^s into the bytes at packet offsets a and b. */
#define SCALED_PAIR(v, s, neg, at, a, b) \
    V0 = (v);                            \
    ROUND_SHIFT(s, neg, at);             \
    SB(T4 + (a), V0, at);                \
    SB(T4 + (b), V0, at)

/* s3 = a0; the type-6 objects: s0 = record, s1 = x, s2 = count; the tiles:
 * t0 = t, t1 = B, t2 = B - 20, t3 = k, t4 = packet; the table objects:
 * s0 = record, s1 = node, s2 = i, t5 = type. */
PSX_ROUTINE(func_800312EC) {
    PSX_ENTER(func_800312EC);
    BLOCK(312EC);
    FRAME_OPEN(0x48u, 0x30u, 4, 0, 312EC);
    S3 = A0;
    COPY_ANY(SP + 0x10u, 0x8009DD5Cu, 4u, 312EC);
    SB(SP + 0x14u, LBU(0x8009DD60u), 312EC);
    SB(SP + 0x15u, LBU(0x8009DD61u), 312EC);
    COPY_ANY(SP + 0x18u, 0x800109B0u, 24u, 312EC);
    SW(S3 + 4u, 1u, 312EC);
    S1 = 0xFFFFFC00u;
    S2 = 0u;
    RBLOCK(313A8);
    RCALL(F_TYPE6_OBJECT, 313B0);
    S0 = V0;
    if (S0 == 0u) RGOTO(313D8); /* none made (noted by the maker) */
    T0 = LW(S0 + R_NODE);
    SW(S0 + R_X, S1, 313B0);
    SH(T0 + N_X, S1, 313B0);
    RCALL(F_RANDOM, 313C4);
    SH(S0 + R_HEADING, V0 & 0xFFFu, 313C4);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 313D8);
    S2 += 1u;
    S1 += 0x800u;
    if (SLT(S2, 2u)) RGOTO(313A8);
    RBLOCK(313E4);
    T0 = 0u;
    RBLOCK(313F4);
    DIV_BY_PRODUCT(T1, T0, 0x66666667u, 3u);
    T1 = 336u - 20u * T1;
    T2 = T1 - 20u;
    T3 = 0u;
    RBLOCK(31420);
    T4 = TILES + 80u * T0 + 36u * T3;
    SCALED_PAIR(80u * T1, 8u, 31448, 3144C, 12u, 4u);
    SCALED_PAIR(T1, 2u, 31460, 31464, 13u, 5u);
    SCALED_PAIR(48u * T1, 8u, 31480, 31484, 14u, 6u);
    SCALED_PAIR(80u * T2, 8u, 314A4, 314A8, 28u, 20u);
    SCALED_PAIR(T2, 2u, 314BC, 314C0, 29u, 21u);
    SCALED_PAIR(48u * T2, 8u, 314DC, 314E0, 30u, 22u);
    T3 += 1u;
    if (SLT(T3, 2u)) RGOTO(31420);
    RBLOCK(314FC);
    T0 += 1u;
    if (SLT(T0, 100u)) RGOTO(313F4);
    RBLOCK(3150C);
    {
        static const StageByte k_triples[] = {{8, 0xA8},  {9, 0xA8},  {10, 0xFF}, {12, 0xFF}, {13, 0xFF}, {14, 0xFF},
                                              {17, 0x40}, {18, 0x30}, {16, 0x50}, {20, 0x50}, {21, 0x50}, {22, 0x20}};
        STORE_BYTES(S3, k_triples, 3150C);
    }
    S2 = 0u;
    RBLOCK(31560);
    TAKE_OBJECT(S0, S1, 31568, 31574, 31600);
    T5 = LBU(SP + 0x10u + S2);
    SH(S1 + N_FLAGS, LHU(S1 + N_FLAGS) | 0x50u, 31574);
    SH(S1 + N_TYPE, T5, 31574);
    if (!SLT(S2, 2u)) RGOTO(315A8);
    RBLOCK(315A0);
    SH(S1 + N_STATE, 1u, 315A0);
    RBLOCK(315A8);
    PLACE_AT(S0, S1, T5, SP + 0x18u + 4u * S2, 315A8);
    A0 = S0;
    RCALL(F_PLACE_MODEL, 315F0);
    SH(S0 + R_HEADING, 0u, 315F0);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 31600);
    S2 += 1u;
    if (SLT(S2, 6u)) RGOTO(31560);
    RBLOCK(3160C);
    UPLOAD_IMAGES3(RCALL, 31614, 31624, 31634);
    FRAME_CLOSE(0x48u, 0x30u, 4, 0);
    RETURN();
}

/* ---- Stage 5 ---------------------------------------------------------------------- */

enum {
    C_31A60 = PSX_KSPAN(G(31A60), G(31AE8), 6),
    C_31AE8 = PSX_KSPAN(G(31AE8), G(31B34), 8),
    C_31B34 = PSX_KSPAN(G(31B34), G(31B3C), 0),
    C_31B3C = PSX_KSPAN(G(31B3C), G(31B68), 4),
    C_31B68 = PSX_KSPAN(G(31B68), G(31BF0), 14),
    C_31BF0 = PSX_KSPAN(G(31BF0), G(31C40), 1),
    C_31C40 = PSX_KSPAN(G(31C40), G(31C78), 2),
    C_31C78 = PSX_KSPAN(G(31C78), G(31CC0), 0),
    C_31CC0 = PSX_KSPAN(G(31CC0), G(31D0C), 1),
    C_31D0C = PSX_KSPAN(G(31D0C), G(31D58), 0),
    C_31D58 = PSX_KSPAN(G(31D58), G(31D90), 0),
    C_31D90 = PSX_KSPAN(G(31D90), G(31DA8), 1),
    C_31DA8 = PSX_KSPAN(G(31DA8), G(31E58), 0),
    C_31E58 = PSX_KSPAN(G(31E58), G(31E60), 0),
    C_31E60 = PSX_KSPAN(G(31E60), G(31E68), 0),
    C_31E68 = PSX_KSPAN(G(31E68), G(31E74), 0),
    C_31E74 = PSX_KSPAN(G(31E74), G(31ED8), 5),
    C_31ED8 = PSX_KSPAN(G(31ED8), G(31EF0), 1),
    C_31EF0 = PSX_KSPAN(G(31EF0), G(31EFC), 0),
    C_31EFC = PSX_KSPAN(G(31EFC), G(31F04), 0),
    C_31F04 = PSX_KSPAN(G(31F04), G(31F10), 0),
    C_31F10 = PSX_KSPAN(G(31F10), G(31F20), 0),
    C_31F20 = PSX_KSPAN(G(31F20), G(31F30), 0),
    C_31F30 = PSX_KSPAN(G(31F30), G(31F64), 10),
};

/* The light fall-off at corner (x, z) with the bounds in the frame's
 * argument words, returning to resume point ret; then its red, green and
 * blue bytes at s0 + off: c, c / 2 and c / 6 (the product with s3). */
#define CORNER(x0, z0, ret, off)            \
    A0 = (x0);                              \
    A1 = (z0);                              \
    A2 = 7u;                                \
    A3 = 0xE0u;                             \
    SW(SP + 0x10u, 0xF0u, ret);             \
    SW(SP + 0x14u, 0x80u, ret);             \
    RCALL(F_LIGHT_FALL, ret);               \
    V0 &= 0xFFu;                            \
    SB(S0 + (off), V0, ret);                \
    SB(S0 + (off) + 1u, SRA(V0, 1u), ret);  \
    PSX_MULT(V0, S3);                       \
    MFHI(V1);                               \
    SB(S0 + (off) + 2u, V1, ret)

/* s1 = a0; the tiles: s2 = t, s3 = 0x2AAAAAAB, s4 = 36k, s5 = k, fp = q - 5,
 * s6 = q - 4, s7 = m - 4, s0 = packet; the objects: s2 = i, s3 = type byte
 * i, s1 = frame + 0x18 + 2i, s0 = record, t1 = node. */
PSX_ROUTINE(func_80031A60) {
    PSX_ENTER(func_80031A60);
    BLOCK(31A60);
    FRAME_OPEN(0xA8u, 0x80u, 8, 1, 31A60);
    S1 = A0;
    COPY_ANY(SP + 0x18u, 0x800109C8u, 8u, 31A60);
    SB(SP + 0x20u, LBU(0x800109D0u), 31A60);
    SB(SP + 0x21u, LBU(0x800109D1u), 31A60);
    COPY_STEPS(0x800109D4u, SP + 0x28u, 0x800109F4u, 31AE8, 31B34, 31B3C, 31B68);
    COPY_ANY(T1, T0, 8u, 31B68);
    COPY_ANY(SP + 0x50u, 0x800109FCu, 20u, 31B68);
    S3 = 0x2AAAAAABu;
    S2 = 0u;
    SW(SP + 0x78u, 0u, 31B68);
    RBLOCK(31BF0);
    DIV_BY_PRODUCT(T0, S2, 0x66666667u, 2u);
    T1 = S2 - 10u * T0;
    SW(SP + 0x70u, LW(SP + 0x78u), 31BF0);
    SW(SP + 0x68u, T1 - 5u, 31BF0);
    FP = T0 - 5u;
    S6 = T0 - 4u;
    S7 = T1 - 4u;
    S4 = 0u;
    S5 = 0u;
    RBLOCK(31C40);
    S0 = TILES + LW(SP + 0x70u) + S4;
    CORNER(LW(SP + 0x68u), FP, 31C78, 4u);
    CORNER(S7, FP, 31CC0, 12u);
    CORNER(LW(SP + 0x68u), S6, 31D0C, 20u);
    CORNER(S7, S6, 31D58, 28u);
    S5 += 1u;
    S4 += 36u;
    if (SLT(S5, 2u)) RGOTO(31C40);
    RBLOCK(31D90);
    SW(SP + 0x78u, LW(SP + 0x78u) + 80u, 31D90);
    S2 += 1u;
    if (SLT(S2, 100u)) RGOTO(31BF0);
    RBLOCK(31DA8);
    {
        static const StageByte k_triples[] = {{0x0A, 0xB8}, {0x08, 0x78}, {0x09, 0x78}, {0x11, 0x78}, {0x0E, 0xA0},
                                              {0x14, 0x90}, {0x15, 0x48}, {0x16, 0x24}, {0x1C, 0x80}, {0x0C, 0xF8},
                                              {0x0D, 0xC0}, {0x10, 0xF8}, {0x12, 0x40}, {0x1D, 0x60}, {0x1E, 0x40}};
        STORE_BYTES(S1, k_triples, 31DA8);
    }
    SB(LIGHT0 + 0x0Du, 0x60u, 31DA8);
    SW(LIGHT0 + 0x14u, 0x20u, 31DA8);
    SW(LIGHT0 + 0x04u, 0u, 31DA8);
    SB(LIGHT0 + 0x0Cu, 0xC0u, 31DA8);
    SB(LIGHT0 + 0x0Eu, 0u, 31DA8);
    SW(LIGHT0 + 0x10u, 0x200u, 31DA8);
    A0 = CAMERA_BLOCK;
    RCALL(F_LIGHTS_AIM, 31E58);
    S2 = 0u;
    S3 = SP + 0x18u;
    S1 = SP + 0x18u;
    RBLOCK(31E60);
    TAKE_OBJECT(S0, T1, 31E68, 31E74, 31EF0);
    SH(T1 + N_FLAGS, LHU(T1 + N_FLAGS) | 0x40u, 31E74);
    T2 = LBU(S3);
    SH(T1 + N_TYPE, T2, 31E74);
    PLACE_AT(S0, T1, T2, SP + 0x28u + 4u * S2, 31E74);
    A0 = S0;
    RCALL(F_PLACE_MODEL, 31ED8);
    SH(S0 + R_HEADING, LHU(S1 + 0x38u), 31ED8);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    RCALL(F_MATRIX, 31EF0);
    S2 += 1u;
    S1 += 2u;
    S3 += 1u;
    if (SLT(S2, 10u)) RGOTO(31E60);
    RBLOCK(31EFC);
    RCALL(F_LINKED_OBJECT, 31F04);
    UPLOAD_IMAGES3(RCALL, 31F10, 31F20, 31F30);
    FRAME_CLOSE(0xA8u, 0x80u, 8, 1);
    RETURN();
}

/* The stage model set-up and the set-up handlers of stages 0, 1 and 7: the
 * stage flags, the tile colours of both packets of the 100 tiles, the four
 * colour triples, the stage images, the stage model, the background colour
 * and (stage 7) the lights. The handlers keep the blocks and frames the
 * guest code gives; the model set-up's call returns are synthetic. */
#include "stage_handlers.h"

#define STAGE_MODEL_HANDLER 0x800CE520u

/* The twelve colour bytes of packet p: red r01 and green/blue g01 at
 * vertices 0 and 1, r23 and g23 at vertices 2 and 3, in the game's order. */
#define PACKET_COLOURS(p, r01, g01, r23, g23, pc)                                      \
    do {                                                                             \
        SB((p) + 12u, (r01), pc);                                                    \
        SB((p) + 4u, (r01), pc);                                                     \
        SB((p) + 28u, (r23), pc);                                                    \
        SB((p) + 20u, (r23), pc);                                                    \
        SB((p) + 14u, (g01), pc);                                                    \
        SB((p) + 6u, (g01), pc);                                                     \
        SB((p) + 13u, (g01), pc);                                                    \
        SB((p) + 5u, (g01), pc);                                                     \
        SB((p) + 30u, (g23), pc);                                                    \
        SB((p) + 22u, (g23), pc);                                                    \
        SB((p) + 29u, (g23), pc);                                                    \
        SB((p) + 21u, (g23), pc);                                                    \
    } while (0)

/* ---- Stage model ------------------------------------------------------------------ */

enum {
    C_32184 = PSX_KCOST(10, 0),
    C_32188 = PSX_KCOST(6, 0),
    C_3218C = PSX_KCOST(10, 3),
};

/* s0 = the attribute word, s1 = the block's flags word. */
PSX_ROUTINE(func_80032184) {
    PSX_ENTER(func_80032184);
    EBLOCK(32184);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 32184);
    S0 = A1;
    S1 = A0 + 4u;
    A0 = S1;
    SCALL(F_MAP_MODEL, 32188);
    A0 = S1 + 8u;
    A1 = STAGE_MODEL_HANDLER;
    A2 = 0u;
    SCALL(F_LINK_OBJECT, 3218C);
    SW(STAGE_MODEL_HANDLER, S0, 3218C);
    SW(STAGE_MODEL_HANDLER + 4u, 0u, 3218C);
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

/* ---- Stage 0 ---------------------------------------------------------------------- */

enum {
    C_30B2C = PSX_KSPAN(G(30B2C), G(30B54), 0),
    C_30B54 = PSX_KSPAN(G(30B54), G(30B90), 0),
    C_30B90 = PSX_KSPAN(G(30B90), G(30BA4), 0),
    C_30BA4 = PSX_KSPAN(G(30BA4), G(30BB0), 0),
    C_30BB0 = PSX_KSPAN(G(30BB0), G(30C00), 0),
    C_30C00 = PSX_KSPAN(G(30C00), G(30C58), 0),
    C_30C58 = PSX_KSPAN(G(30C58), G(30C68), 0),
    C_30C68 = PSX_KSPAN(G(30C68), G(30C78), 0),
    C_30C78 = PSX_KSPAN(G(30C78), G(30CC8), 0),
    C_30CC8 = PSX_KSPAN(G(30CC8), G(30CD8), 0),
    C_30CD8 = PSX_KSPAN(G(30CD8), G(30CE8), 0),
    C_30CE8 = PSX_KSPAN(G(30CE8), G(30CF8), 0),
    C_30CF8 = PSX_KSPAN(G(30CF8), G(30D08), 1),
};

/* Two colour schemes in bands darkening every two rows. t4 = a0, t0 = t,
 * t1 = t / 20, t2 = parity, t3 = packet, t9 = k, t5..t8 = the colours. */
PSX_ROUTINE(func_80030B2C) {
    PSX_ENTER(func_80030B2C);
    BLOCK(30B2C);
    FRAME_OPEN(0x18u, 0x10u, 0, 0, 30B2C);
    T4 = A0;
    SW(T4 + 4u, 0x501u, 30B2C);
    T0 = 0u;
    RBLOCK(30B54);
    DIV_BY_PRODUCT(T1, T0, 0x66666667u, 3u);
    T2 = (T0 + T1) & 1u;
    T3 = TILES + 80u * T0;
    T9 = 0u;
    RBLOCK(30B90);
    if (T2 == 1u || SLT(T0, 20u)) RGOTO(30BB0);
    RBLOCK(30BA4);
    T5 = 160u - 10u * T1;
    T6 = 144u - 9u * T1;
    T7 = 150u - 10u * T1;
    T8 = 135u - 9u * T1;
    RGOTO(30C00);
    RBLOCK(30BB0);
    T5 = 184u - 11u * T1;
    T6 = 168u - 10u * T1;
    T7 = 173u - 11u * T1;
    T8 = 158u - 10u * T1;
    RBLOCK(30C00);
    PACKET_COLOURS(T3 + 36u * T9, T5, T6, T7, T8, 30C00);
    RBLOCK(30C58);
    T9 += 1u;
    if (SLT(T9, 2u)) RGOTO(30B90);
    RBLOCK(30C68);
    T0 += 1u;
    if (SLT(T0, 100u)) RGOTO(30B54);
    RBLOCK(30C78);
    SB(T4 + 0x10u, 0xB0u, 30C78);
    SB(T4 + 0x11u, 0xA8u, 30C78);
    SB(T4 + 0x12u, 0x98u, 30C78);
    SB(T4 + 0x08u, 0u, 30C78);
    SB(T4 + 0x09u, 0u, 30C78);
    SB(T4 + 0x0Au, 0xFFu, 30C78);
    SB(T4 + 0x0Cu, 0xFFu, 30C78);
    SB(T4 + 0x0Du, 0xFFu, 30C78);
    SB(T4 + 0x0Eu, 0xFFu, 30C78);
    SB(T4 + 0x14u, 0xFFu, 30C78);
    SB(T4 + 0x15u, 0xFFu, 30C78);
    SB(T4 + 0x16u, 0xE0u, 30C78);
    A0 = 0x80170000u;
    A1 = 1u;
    RCALL(F_UPLOAD_IMAGE, 30CC8);
    A0 = 0x80174220u;
    A1 = 1u;
    RCALL(F_UPLOAD_IMAGE, 30CD8);
    A0 = 0x80178440u;
    A1 = 0u;
    RCALL(F_STAGE_MODEL, 30CE8);
    A0 = 0x800u;
    A1 = 0x800u;
    A2 = 0x800u;
    RCALL(F_BACKGROUND, 30CF8);
    FRAME_CLOSE(0x18u, 0x10u, 0, 0);
    RETURN();
}

/* ---- Stage 7 ---------------------------------------------------------------------- */

enum {
    C_30D08 = PSX_KSPAN(G(30D08), G(30D4C), 0),
    C_30D4C = PSX_KSPAN(G(30D4C), G(30D58), 0),
    C_30D58 = PSX_KSPAN(G(30D58), G(30DA0), 0),
    C_30DA0 = PSX_KSPAN(G(30DA0), G(30DB0), 0),
    C_30DB0 = PSX_KSPAN(G(30DB0), G(30DF8), 0),
    C_30DF8 = PSX_KSPAN(G(30DF8), G(30E08), 0),
    C_30E08 = PSX_KSPAN(G(30E08), G(30E18), 0),
    C_30E18 = PSX_KSPAN(G(30E18), G(30E28), 0),
    C_30E28 = PSX_KSPAN(G(30E28), G(30EA4), 0),
    C_30EA4 = PSX_KSPAN(G(30EA4), G(30EB4), 0),
    C_30EB4 = PSX_KSPAN(G(30EB4), G(30EBC), 0),
    C_30EBC = PSX_KSPAN(G(30EBC), G(30EDC), 4),
};

/* One fixed colour set, three images, the model, two lights, a list-3
 * node and the stage number back to 0. s2 = a0, s0 = t, s1 = k. */
PSX_ROUTINE(func_80030D08) {
    PSX_ENTER(func_80030D08);
    BLOCK(30D08);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 30D08);
    S2 = A0;
    SW(S2 + 4u, 0x20401u, 30D08);
    S0 = 0u;
    RBLOCK(30D4C);
    S1 = 0u;
    RBLOCK(30D58);
    T0 = TILES + 80u * S0 + 36u * S1;
    SB(T0 + 4u, 0x98u, 30D58);
    SB(T0 + 5u, 0x70u, 30D58);
    SB(T0 + 6u, 0x80u, 30D58);
    SB(T0 + 12u, 0x84u, 30D58);
    SB(T0 + 13u, 0x60u, 30D58);
    SB(T0 + 14u, 0x70u, 30D58);
    SB(T0 + 20u, 0x84u, 30D58);
    SB(T0 + 21u, 0x60u, 30D58);
    SB(T0 + 22u, 0x70u, 30D58);
    SB(T0 + 28u, 0x70u, 30D58);
    SB(T0 + 29u, 0x50u, 30D58);
    SB(T0 + 30u, 0x60u, 30D58);
    S1 += 1u;
    if (SLT(S1, 2u)) RGOTO(30D58);
    RBLOCK(30DA0);
    S0 += 1u;
    if (SLT(S0, 100u)) RGOTO(30D4C);
    RBLOCK(30DB0);
    {
        static const StageByte k_triples[] = {{8, 0x28},  {9, 0},  {10, 0}, {12, 0x80}, {13, 0}, {14, 0},
                                              {16, 0x40}, {17, 0}, {18, 0}, {20, 0x50}, {21, 0}, {22, 0}};
        STORE_BYTES(S2, k_triples, 30DB0);
    }
    UPLOAD_IMAGES3(RCALL, 30DF8, 30E08, 30E18);
    A0 = 0x8017C660u;
    A1 = 0u;
    RCALL(F_STAGE_MODEL, 30E28);
    SW(0x800CE4DCu, 0x10u, 30E28);
    SW(0x800CE4ECu, 0x20u, 30E28);
    SW(0x800CE504u, 0x20u, 30E28);
    SB(0x800CE4E4u, 0x80u, 30E28);
    SB(0x800CE4E5u, 0u, 30E28);
    SB(0x800CE4E6u, 0u, 30E28);
    SW(0x800CE4E8u, 0u, 30E28);
    SW(0x800CE4F4u, 0u, 30E28);
    SB(0x800CE4FCu, 0u, 30E28);
    SB(0x800CE4FDu, 0u, 30E28);
    SB(0x800CE4FEu, 0x40u, 30E28);
    SW(0x800CE500u, 0xFFFFFF1Du, 30E28);
    A0 = 0x800CE4A8u;
    RCALL(F_LIGHTS_AIM, 30EA4);
    A0 = 0x400u;
    A1 = 0x400u;
    A2 = 0x400u;
    RCALL(F_BACKGROUND, 30EB4);
    RCALL(F_EFFECT_NODE, 30EBC);
    SW(S2, 0u, 30EBC);
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

/* ---- Stage 1 ---------------------------------------------------------------------- */

enum {
    C_30EDC = PSX_KSPAN(G(30EDC), G(30F58), 5),
    C_30F58 = PSX_KSPAN(G(30F58), G(30FA4), 8),
    C_30FA4 = PSX_KSPAN(G(30FA4), G(30FAC), 0),
    C_30FAC = PSX_KSPAN(G(30FAC), G(30FD8), 4),
    C_30FD8 = PSX_KSPAN(G(30FD8), G(31044), 11),
    C_31044 = PSX_KSPAN(G(31044), G(31090), 1),
    C_31090 = PSX_KSPAN(G(31090), G(310CC), 1),
    C_310CC = PSX_KSPAN(G(310CC), G(310FC), 0),
    C_310FC = PSX_KSPAN(G(310FC), G(3112C), 0),
    C_3112C = PSX_KSPAN(G(3112C), G(3115C), 0),
    C_3115C = PSX_KSPAN(G(3115C), G(31174), 0),
    C_31174 = PSX_KSPAN(G(31174), G(3118C), 1),
    C_3118C = PSX_KSPAN(G(3118C), G(311E0), 0),
    C_311E0 = PSX_KSPAN(G(311E0), G(311E8), 0),
    C_311E8 = PSX_KSPAN(G(311E8), G(311F4), 0),
    C_311F4 = PSX_KSPAN(G(311F4), G(3120C), 2),
    C_3120C = PSX_KSPAN(G(3120C), G(3121C), 1),
    C_3121C = PSX_KSPAN(G(3121C), G(3126C), 3),
    C_3126C = PSX_KSPAN(G(3126C), G(31284), 1),
    C_31284 = PSX_KSPAN(G(31284), G(31290), 0),
    C_31290 = PSX_KSPAN(G(31290), G(31298), 0),
    C_31298 = PSX_KSPAN(G(31298), G(312A8), 0),
    C_312A8 = PSX_KSPAN(G(312A8), G(312B8), 0),
    C_312B8 = PSX_KSPAN(G(312B8), G(312EC), 10),
};

/* The light fall-off L(x, z) into the green byte at p + off, with the
 * bounds in the frame's argument words; returns to resume point x. */
#define FALL_OFF(x0, z0, ret)          \
    A0 = (x0);                         \
    A1 = (z0);                         \
    A2 = 7u;                           \
    A3 = 0xC0u;                        \
    SW(SP + 0x10u, 0xA0u, 31090);      \
    SW(SP + 0x14u, 0x50u, 31090);      \
    RCALL(F_LIGHT_FALL, ret)

/* Green tiles brightest at the grid's centre, and eight placed objects.
 * fp = a0; the tiles: s0 = t, s1 = k, s2 = packet, s3 = q, s4 = m; the
 * objects: s0 = i, s1 = record, s2 = node, s3 = type. */
PSX_ROUTINE(func_80030EDC) {
    PSX_ENTER(func_80030EDC);
    BLOCK(30EDC);
    FRAME_OPEN(0xA0u, 0x78u, 8, 1, 30EDC);
    FP = A0;
    COPY_ANY(SP + 0x18u, 0x8001096Cu, 8u, 30EDC);
    SB(SP + 0x20u, LBU(0x80010974u), 30EDC);
    COPY_STEPS(0x80010978u, SP + 0x28u, 0x80010998u, 30F58, 30FA4, 30FAC, 30FD8);
    COPY_ANY(T1, T0, 4u, 30FD8);
    COPY_ANY(SP + 0x50u, 0x8001099Cu, 16u, 30FD8);
    SH(SP + 0x60u, LHU(0x800109ACu), 30FD8);
    SW(SP + 0x70u, 0u, 30FD8);
    S0 = 0u;
    RBLOCK(31044);
    DIV_BY_PRODUCT(S3, S0, 0x66666667u, 2u);
    S4 = S0 - 10u * S3;
    SW(SP + 0x68u, LW(SP + 0x70u), 31044);
    S1 = 0u;
    RBLOCK(31090);
    S2 = TILES + LW(SP + 0x68u) + 36u * S1;
    SB(S2 + 4u, 0u, 31090);
    FALL_OFF(S4 - 5u, S3 - 5u, 310CC);
    SB(S2 + 5u, V0, 310CC);
    SB(S2 + 6u, 0u, 310CC);
    SB(S2 + 12u, 0u, 310CC);
    FALL_OFF(S4 - 4u, S3 - 5u, 310FC);
    SB(S2 + 13u, V0, 310FC);
    SB(S2 + 14u, 0u, 310FC);
    SB(S2 + 20u, 0u, 310FC);
    FALL_OFF(S4 - 5u, S3 - 4u, 3112C);
    SB(S2 + 21u, V0, 3112C);
    SB(S2 + 22u, 0u, 3112C);
    SB(S2 + 28u, 0u, 3112C);
    FALL_OFF(S4 - 4u, S3 - 4u, 3115C);
    SB(S2 + 29u, V0, 3115C);
    SB(S2 + 30u, 0u, 3115C);
    S1 += 1u;
    if (SLT(S1, 2u)) RGOTO(31090);
    RBLOCK(31174);
    SW(SP + 0x70u, LW(SP + 0x70u) + 80u, 31174);
    S0 += 1u;
    if (SLT(S0, 100u)) RGOTO(31044);
    RBLOCK(3118C);
    {
        static const StageByte k_triples[] = {{8, 0x40},  {9, 0x54},  {10, 0xFF}, {12, 0xFF}, {13, 0xFF}, {14, 0xFF},
                                              {16, 0x74}, {17, 0x99}, {18, 0},    {20, 0},    {21, 0x60}, {22, 0}};
        STORE_BYTES(FP, k_triples, 3118C);
    }
    S0 = 0u;
    RBLOCK(311E0);
    TAKE_OBJECT(S1, S2, 311E8, 311F4, 31284);
    S3 = LBU(SP + 0x18u + S0);
    SH(S2 + N_TYPE, S3, 311F4);
    if (!SLT(S0, 3u)) RGOTO(3121C);
    RBLOCK(3120C);
    SH(S2 + N_FLAGS, LHU(S2 + N_FLAGS) | 0x40u, 3120C);
    RBLOCK(3121C);
    PLACE_AT(S1, S2, S3, SP + 0x28u + 4u * S0, 3121C);
    A0 = S1;
    RCALL(F_PLACE_MODEL, 3126C);
    SH(S1 + R_HEADING, LHU(SP + 0x50u + 2u * S0), 3126C);
    A0 = S1 + 0x58u;
    A1 = S1 + 0x04u;
    RCALL(F_MATRIX, 31284);
    S0 += 1u;
    if (SLT(S0, 8u)) RGOTO(311E0);
    RBLOCK(31290);
    UPLOAD_IMAGES3(RCALL, 31298, 312A8, 312B8);
    FRAME_CLOSE(0xA0u, 0x78u, 8, 1);
    RETURN();
}

/* A round's play: the in-game frame driver (round phase 1) and the
 * play-area clamp and test. The play area is a disc of radius 6000 around
 * the origin or the rectangle -5000..5000 by -7500..7500 in the x/z plane,
 * less the object's radius; products go through the multiply unit and keep
 * their low 32 bits as the guest's do. */
#include "rounds.h"

/* ---- In-game frame driver ------------------------------------------------- */

enum {
    C_19F0C = PSX_KSPAN(0x19F0C, 0x19F44, 2),
    C_19F44 = PSX_KSPAN(0x19F44, 0x19F4C, 0),
    C_19F4C = PSX_KSPAN(0x19F4C, 0x19F78, 0),
    C_19F78 = PSX_KSPAN(0x19F78, 0x19F8C, 1),
    C_19F8C = PSX_KSPAN(0x19F8C, 0x19F9C, 1),
    C_19F9C = PSX_KSPAN(0x19F9C, 0x19FB4, 1),
    C_19FB4 = PSX_KSPAN(0x19FB4, 0x19FC4, 1),
    C_19FC4 = PSX_KSPAN(0x19FC4, 0x19FCC, 0),
    C_19FCC = PSX_KSPAN(0x19FCC, 0x19FE0, 1),
    C_19FE0 = PSX_KSPAN(0x19FE0, 0x19FE8, 1),
    C_19FE8 = PSX_KSPAN(0x19FE8, 0x19FFC, 0),
    C_19FFC = PSX_KSPAN(0x19FFC, 0x1A004, 0),
    C_1A004 = PSX_KSPAN(0x1A004, 0x1A010, 0),
    C_1A010 = PSX_KSPAN(0x1A010, 0x1A018, 0),
    C_1A018 = PSX_KSPAN(0x1A018, 0x1A020, 0),
    C_1A020 = PSX_KSPAN(0x1A020, 0x1A028, 0),
    C_1A028 = PSX_KSPAN(0x1A028, 0x1A030, 0),
    C_1A030 = PSX_KSPAN(0x1A030, 0x1A038, 0),
    C_1A038 = PSX_KSPAN(0x1A038, 0x1A048, 1),
    C_1A048 = PSX_KSPAN(0x1A048, 0x1A060, 1),
    C_1A060 = PSX_KSPAN(0x1A060, 0x1A070, 0),
    C_1A070 = PSX_KSPAN(0x1A070, 0x1A078, 0),
    C_1A078 = PSX_KSPAN(0x1A078, 0x1A088, 1),
    C_1A088 = PSX_KSPAN(0x1A088, 0x1A08C, 0),
    C_1A08C = PSX_KSPAN(0x1A08C, 0x1A0A0, 1),
    C_1A0A0 = PSX_KSPAN(0x1A0A0, 0x1A0A4, 0),
    C_1A0A4 = PSX_KSPAN(0x1A0A4, 0x1A0B8, 1),
    C_1A0B8 = PSX_KSPAN(0x1A0B8, 0x1A0C8, 1),
    C_1A0C8 = PSX_KSPAN(0x1A0C8, 0x1A0DC, 1),
    C_1A0DC = PSX_KSPAN(0x1A0DC, 0x1A0F4, 1),
    C_1A0F4 = PSX_KSPAN(0x1A0F4, 0x1A10C, 3),
};

/* One frame of play: timer and 450-frame counter, the characters in an
 * order that alternates with the frame counter's bit 0, the object update,
 * contacts, clamp, stage pass and effects, then the round-end test (all but
 * one character out, or the timer at 0 unless the rule byte is 0xFF). */
PSX_ROUTINE(func_80019F0C) {
    PSX_ENTER(func_80019F0C);
    BLOCK(19F0C);
    SP -= 48u;
    SAVE(36u, S1, 19F10);
    S1 = A0;
    SAVE(40u, RA, 19F18);
    SAVE(32u, S0, 19F1C);
    V0 = LW(S1 + P_TIMER) - 1u;
    SW(S1 + P_TIMER, V0, 19F28);
    V1 = LBU(PLAY_RULE);
    A0 = 0xFFu;
    RIF(V1 == A0, 19F9C, 19F44);
    RBLOCK(19F44);
    RIF(V0 == 0u, 19F9C, 19F4C);
    RBLOCK(19F4C);
    /* t is a multiple of 450 exactly when ((t * 0x91A2B3C5) >> 40) * 450 = t. */
    PSX_MULTU(V0, 0x91A2B3C5u);
    PSX_MFHI(3);
    V1 >>= 8;
    A0 = V1 * 450u;
    RIF(A0 != V0, 19F9C, 19F78);
    RBLOCK(19F78);
    V0 = LBU(S1 + P_COUNTER_GATE);
    RIF(!(V0 < 2u), 19F9C, 19F8C);
    RBLOCK(19F8C);
    V0 = LBU(S1 + P_COUNTER) + 1u;
    SB(S1 + P_COUNTER, V0, 19F98);
    RBLOCK(19F9C);
    V0 = LW(FRAME_COUNTER) & 1u;
    RIF(V0 == 0u, 19FE0, 19FB4);
    RBLOCK(19FB4);
    V0 = LBU(S1 + P_COUNT);
    S0 = 0;
    RIF(V0 == 0u, 1A010, 19FC4);
    RBLOCK(19FC4);
    A0 = S0;
    RCALL(F_ROUND_UPDATE, 19FCC);
    S0 += 1u;
    V0 = LBU(S1 + P_COUNT);
    RIF(SLT(S0, V0), 19FC4, 1A010);
    RBLOCK(19FE0);
    S0 = LBU(S1 + P_COUNT) - 1u;
    RBLOCK(19FE8);
    RIF(SLT(S0, 0u), 1A010, 19FFC);
    RBLOCK(19FFC);
    A0 = S0;
    RCALL(F_ROUND_UPDATE, 1A004);
    S0 -= 1u;
    RIF(!SLT(S0, 0u), 19FFC, 1A010);
    RBLOCK(1A010);
    S0 = 0;
    RCALL(F_OBJECT_UPDATE, 1A018);
    RCALL(F_CONTACTS, 1A020);
    A0 = S1;
    RCALL(R_CLAMP, 1A028);
    RCALL(F_STAGE_PASS, 1A030);
    RCALL(F_EFFECTS, 1A038);
    /* Characters out of the round: +4 at 0, or type 14 at index 2 or more. */
    A1 = 0;
    A2 = LBU(S1 + P_COUNT);
    A0 = 0;
    RIF(A2 == 0u, 1A0A4, 1A048);
    RBLOCK(1A048);
    V1 = SIDE(A0);
    V0 = LH(V1 + 4u);
    RIF(V0 != 0u, 1A070, 1A060);
    RBLOCK(1A060);
    A1 += 1u;
    RGOTO(1A08C);
    RBLOCK(1A070);
    RIF(SLT(A0, 2u), 1A08C, 1A078);
    RBLOCK(1A078);
    V0 = LB(V1 + 0x15u);
    RIF(V0 != 14u, 1A08C, 1A088);
    RBLOCK(1A088);
    A1 += 1u;
    RBLOCK(1A08C);
    A0 += 1u;
    A2 = LBU(S1 + P_COUNT);
    RIF(SLT(A0, A2), 1A048, 1A0A0);
    RBLOCK(1A0A0);
    RBLOCK(1A0A4);
    V0 = LBU(S1 + P_COUNT) - 1u;
    RIF(!SLT(A1, V0), 1A0DC, 1A0B8);
    RBLOCK(1A0B8);
    V0 = LW(S1 + P_TIMER);
    RIF(V0 != 0u, 1A0F4, 1A0C8);
    RBLOCK(1A0C8);
    V0 = LBU(PLAY_RULE);
    RIF(V0 == 0xFFu, 1A0F4, 1A0DC);
    RBLOCK(1A0DC);
    SB(ROUND_TIMED, 0u, 1A0E0);
    NEXT_PHASE(S1, 1A0E8, 1A0F0);
    RBLOCK(1A0F4);
    LOAD(RA, 40u);
    LOAD(S1, 36u);
    LOAD(S0, 32u);
    SP += 48u;
    RETURN();
}

/* ---- Play-area clamp ------------------------------------------------------ */

enum {
    C_1A10C = PSX_KSPAN(0x1A10C, 0x1A13C, 0),
    C_1A13C = PSX_KSPAN(0x1A13C, 0x1A14C, 2),
    C_1A14C = PSX_KSPAN(0x1A14C, 0x1A154, 0),
    C_1A154 = PSX_KSPAN(0x1A154, 0x1A168, 1),
    C_1A168 = PSX_KSPAN(0x1A168, 0x1A17C, 1),
    C_1A17C = PSX_KSPAN(0x1A17C, 0x1A1BC, 3),
    C_1A1BC = PSX_KSPAN(0x1A1BC, 0x1A1C4, 0),
    C_1A1C4 = PSX_KSPAN(0x1A1C4, 0x1A1D4, 0),
    C_1A1D4 = PSX_KSPAN(0x1A1D4, 0x1A1F0, 1),
    C_1A1F0 = PSX_KSPAN(0x1A1F0, 0x1A1F4, 0),
    C_1A1F4 = PSX_KSPAN(0x1A1F4, 0x1A20C, 0),
    C_1A20C = PSX_KSPAN(0x1A20C, 0x1A228, 1),
    C_1A228 = PSX_KSPAN(0x1A228, 0x1A22C, 0),
    C_1A22C = PSX_KSPAN(0x1A22C, 0x1A234, 0),
    C_1A234 = PSX_KSPAN(0x1A234, 0x1A250, 2),
    C_1A250 = PSX_KSPAN(0x1A250, 0x1A258, 0),
    C_1A258 = PSX_KSPAN(0x1A258, 0x1A268, 0),
    C_1A268 = PSX_KSPAN(0x1A268, 0x1A26C, 0),
    C_1A26C = PSX_KSPAN(0x1A26C, 0x1A27C, 0),
    C_1A27C = PSX_KSPAN(0x1A27C, 0x1A298, 2),
    C_1A298 = PSX_KSPAN(0x1A298, 0x1A2A0, 0),
    C_1A2A0 = PSX_KSPAN(0x1A2A0, 0x1A2B0, 0),
    C_1A2B0 = PSX_KSPAN(0x1A2B0, 0x1A2B4, 0),
    C_1A2B4 = PSX_KSPAN(0x1A2B4, 0x1A2C4, 0),
    C_1A2C4 = PSX_KSPAN(0x1A2C4, 0x1A2D4, 0),
    C_1A2D4 = PSX_KSPAN(0x1A2D4, 0x1A2FC, 7),
};

/* A clamped coordinate: its low 16 bits into the part node's halfword, the
 * same 16 bits sign-extended into the record's word. */
#define STORE_AXIS(part_off, rec_word, value, pc1, pc2)  \
    do {                                                 \
        SH(S2 + (part_off), (value), pc1);               \
        SW((rec_word), SX16(value), pc2);                \
    } while (0)

/* Every active record (word +0x48 clear, a first part node without flag
 * 0x10) that reaches past the edge is put back on it. s0 walks the records'
 * z words (record + 0x20), so x is s0 - 8 and the radius s0 + 0x48. */
PSX_ROUTINE(func_8001A10C) {
    PSX_ENTER(func_8001A10C);
    BLOCK(1A10C);
    SP -= 64u;
    SAVE(48u, S4, 1A110);
    S4 = A0;
    SAVE(44u, S3, 1A118);
    S3 = 0;
    SAVE(52u, S5, 1A120);
    S5 = 6000u;
    SAVE(32u, S0, 1A128);
    S0 = A0 + 0xF4u;
    SAVE(56u, RA, 1A130);
    SAVE(40u, S2, 1A134);
    SAVE(36u, S1, 1A138);
    RBLOCK(1A13C);
    V0 = LW(S0 + 0x28u);
    S2 = LW(S0 + 0x34u);
    RIF(V0 != 0u, 1A2C4, 1A14C);
    RBLOCK(1A14C);
    RIF(S2 == 0u, 1A2C4, 1A154);
    RBLOCK(1A154);
    V0 = LHU(S2 + 0xEu) & 0x10u;
    RIF(V0 != 0u, 1A2C4, 1A168);
    RBLOCK(1A168);
    V0 = LW(S4 + P_AREA) & 1u;
    RIF(V0 == 0u, 1A234, 1A17C);
    RBLOCK(1A17C);
    A1 = LW(S0 - 8u);
    A0 = LW(S0);
    V1 = LH(S0 + 0x48u);
    V1 = S5 - V1;
    /* x * x + z * z, then (6000 - r) squared, which hi and lo keep (the
     * scratch register of z's square is not kept). */
    V0 = MUL(A1, A1);
    V0 += MUL(A0, A0);
    V1 = MUL(V1, V1);
    RIF(!SLT(V1, V0), 1A2C4, 1A1BC);
    RBLOCK(1A1BC);
    RCALL(F_ATAN2, 1A1C4);
    S1 = SX16(V0);
    A0 = S1;
    RCALL(F_COS, 1A1D4);
    V1 = S5 - LH(S0 + 0x48u);
    PSX_MULT(V0, V1);
    PSX_MFLO(2);
    RIF(!SLT(V0, 0u), 1A1F4, 1A1F0);
    RBLOCK(1A1F0);
    V0 += 0xFFFu;
    RBLOCK(1A1F4);
    V0 = (uint32_t)((int32_t)V0 >> 12);
    STORE_AXIS(0x1Au, S0 - 8u, V0, 1A1F8, 1A200);
    A0 = S1;
    RCALL(F_SIN, 1A20C);
    V1 = S5 - LH(S0 + 0x48u);
    PSX_MULT(V0, V1);
    PSX_MFLO(2);
    RIF(!SLT(V0, 0u), 1A22C, 1A228);
    RBLOCK(1A228);
    V0 += 0xFFFu;
    RBLOCK(1A22C);
    V0 = (uint32_t)((int32_t)V0 >> 12);
    RGOTO(1A2B4);
    RBLOCK(1A234);
    A0 = LH(S0 + 0x48u);
    V1 = LW(S0 - 8u);
    RIF(!SLT(V1 - A0, (uint32_t)-5000), 1A258, 1A250);
    RBLOCK(1A250);
    V0 = A0 - 5000u;
    RGOTO(1A26C);
    RBLOCK(1A258);
    RIF(!SLT(5000u, V1 + A0), 1A27C, 1A268);
    RBLOCK(1A268);
    V0 = 5000u - A0;
    RBLOCK(1A26C);
    STORE_AXIS(0x1Au, S0 - 8u, V0, 1A26C, 1A274);
    RBLOCK(1A27C);
    A0 = LH(S0 + 0x48u);
    V1 = LW(S0);
    RIF(!SLT(V1 - A0, (uint32_t)-7500), 1A2A0, 1A298);
    RBLOCK(1A298);
    V0 = A0 - 7500u;
    RGOTO(1A2B4);
    RBLOCK(1A2A0);
    RIF(!SLT(7500u, V1 + A0), 1A2C4, 1A2B0);
    RBLOCK(1A2B0);
    V0 = 7500u - A0;
    RBLOCK(1A2B4);
    STORE_AXIS(0x22u, S0, V0, 1A2B4, 1A2BC);
    RBLOCK(1A2C4);
    S3 += 1u;
    V0 = SLT(S3, 52u);
    S0 += 0x80u;
    RIF(V0 != 0u, 1A13C, 1A2D4);
    RBLOCK(1A2D4);
    LOAD(RA, 56u);
    LOAD(S5, 52u);
    LOAD(S4, 48u);
    LOAD(S3, 44u);
    LOAD(S2, 40u);
    LOAD(S1, 36u);
    LOAD(S0, 32u);
    SP += 64u;
    RETURN();
}

/* ---- Play-area test ------------------------------------------------------- */

enum {
    C_1A2FC = PSX_KSPAN(0x1A2FC, 0x1A314, 1),
    C_1A314 = PSX_KSPAN(0x1A314, 0x1A354, 3),
    C_1A354 = PSX_KSPAN(0x1A354, 0x1A370, 2),
    C_1A370 = PSX_KSPAN(0x1A370, 0x1A380, 0),
    C_1A380 = PSX_KSPAN(0x1A380, 0x1A398, 1),
    C_1A398 = PSX_KSPAN(0x1A398, 0x1A3A8, 0),
    C_1A3A8 = PSX_KSPAN(0x1A3A8, 0x1A3AC, 0),
    C_1A3AC = PSX_KSPAN(0x1A3AC, 0x1A3B4, 0),
};

/* v0 = 1 when the record at a0 lies outside the play area, whatever its
 * flags (a leaf: the play-area flag is read at its fixed address). */
PSX_ROUTINE(func_8001A2FC) {
    PSX_ENTER(func_8001A2FC);
    BLOCK(1A2FC);
    V1 = LW(PLAY_AREA) & 1u;
    V0 = 0;
    RIF(V1 == 0u, 1A354, 1A314);
    RBLOCK(1A314);
    V1 = LW(A0 + 0x18u);
    A1 = LW(A0 + 0x20u);
    A2 = LH(A0 + 0x68u);
    V1 = MUL(V1, V1);
    V1 += MUL(A1, A1);
    A2 = 6000u - A2;
    A2 = MUL(A2, A2);
    V0 = SLT(A2, V1);
    RGOTO(1A3AC);
    RBLOCK(1A354);
    A1 = LH(A0 + 0x68u);
    V1 = LW(A0 + 0x18u);
    RIF(SLT(V1 - A1, (uint32_t)-5000), 1A3A8, 1A370);
    RBLOCK(1A370);
    RIF(SLT(5000u, V1 + A1), 1A3A8, 1A380);
    RBLOCK(1A380);
    V1 = LW(A0 + 0x20u);
    RIF(SLT(V1 - A1, (uint32_t)-7500), 1A3A8, 1A398);
    RBLOCK(1A398);
    RIF(!SLT(7500u, V1 + A1), 1A3AC, 1A3A8);
    RBLOCK(1A3A8);
    V0 = 1;
    RBLOCK(1A3AC);
    RETURN();
}

/* Rival aiming of a computer-controlled character that holds something. */
#include "objects.h"

enum { /* charges: func_80036AA0 */
    C_36AA0 = PSX_KSPAN(0x36AA0, 0x36AD0, 1),
    C_36AD0 = PSX_KSPAN(0x36AD0, 0x36AF0, 1),
    C_36AF0 = PSX_KSPAN(0x36AF0, 0x36AF8, 0),
    C_36AF8 = PSX_KSPAN(0x36AF8, 0x36B14, 2),
    C_36B14 = PSX_KSPAN(0x36B14, 0x36B30, 0),
    C_36B30 = PSX_KSPAN(0x36B30, 0x36B38, 0),
    C_36B38 = PSX_KSPAN(0x36B38, 0x36B48, 1),
    C_36B48 = PSX_KSPAN(0x36B48, 0x36B58, 1),
    C_36B58 = PSX_KSPAN(0x36B58, 0x36B68, 1),
    C_36B68 = PSX_KSPAN(0x36B68, 0x36B9C, 4),
    C_36B9C = PSX_KSPAN(0x36B9C, 0x36BA4, 0),
    C_36BA4 = PSX_KSPAN(0x36BA4, 0x36BB8, 0),
    C_36BB8 = PSX_KSPAN(0x36BB8, 0x36BC8, 0),
    C_36BC8 = PSX_KSPAN(0x36BC8, 0x36BD8, 0),
    C_36BD8 = PSX_KSPAN(0x36BD8, 0x36BE0, 0),
    C_36BE0 = PSX_KSPAN(0x36BE0, 0x36C00, 1),
    C_36C00 = PSX_KSPAN(0x36C00, 0x36C14, 0),
    C_36C14 = PSX_KSPAN(0x36C14, 0x36C34, 1),
    C_36C34 = PSX_KSPAN(0x36C34, 0x36C3C, 0),
    C_36C3C = PSX_KSPAN(0x36C3C, 0x36C50, 1),
    C_36C50 = PSX_KSPAN(0x36C50, 0x36C7C, 2),
    C_36C7C = PSX_KSPAN(0x36C7C, 0x36C9C, 5),
};

/* Decision entry a0 of character a1: while the character holds a record that
 * gives aiming, the nearest living rival not held by anyone is found; when
 * the last candidate's squared distance is at most 999999 the movement
 * direction turns toward the rival (away from it when it is behind and an
 * object is held, without the button), its pad bits are pressed and the entry
 * goes to mode 10 for 30 frames. A held record without a part gives no aiming.
 * s0 = held record, s1 = entry, s2 = character's record, s3 = number;
 * t0 = candidate, t1 = its side entry, t2 = k, t3 = nearest, t4 = its
 * distance, t5 = last distance. */
PSX_ROUTINE(func_80036AA0) {
    PSX_ENTER(func_80036AA0);
    BLOCK(36AA0);
    SP -= 0x28u;
    SAVE(0x10u, S0, 36AA0);
    SAVE(0x14u, S1, 36AA0);
    SAVE(0x18u, S2, 36AA0);
    SAVE(0x1Cu, S3, 36AA0);
    SAVE(0x20u, RA, 36AA0);
    S1 = A0;
    S3 = A1;
    V0 = LBU(S1 + 0x05u) & 0x80u;
    RIF(V0 != 0, 36C7C, 36AD0);
    RBLOCK(36AD0);
    S2 = RECORDS + (S3 << 7);
    S0 = LW(S2 + R_HOLD);
    RIF(S0 != 0, 36AF8, 36AF0);
    RBLOCK(36AF0);
    SH(S1 + 0x06u, 0, 36AF4);
    RGOTO(36C7C);
    RBLOCK(36AF8);
    V1 = LW(S0 + R_PART);
    V0 = V1 == 0 ? 1u : (LHU(V1 + P_FLAGS) & 1u);
    RIF(V0 != 0, 36C7C, 36B14);
    RBLOCK(36B14);
    T0 = RECORDS;
    T1 = CHAR_SIDES;
    T2 = 0;
    T3 = 0;
    T4 = 0x7FFFFFFFu;
    RBLOCK(36B30);
    RIF(T0 == S2, 36BB8, 36B38);
    RBLOCK(36B38);
    V0 = LW(T0 + R_PART);
    RIF(V0 == 0, 36BB8, 36B48);
    RBLOCK(36B48);
    V0 = LH(T1 + 0x04u);
    RIF(V0 == 0, 36BB8, 36B58);
    RBLOCK(36B58);
    V0 = LW(T0 + R_PARENT);
    RIF(V0 != 0, 36BB8, 36B68);
    RBLOCK(36B68);
    V0 = LW(S2 + R_X) - LW(T0 + R_X);
    V1 = LW(S2 + R_Z) - LW(T0 + R_Z);
    MULT(V0, V0);
    MFLO(V0);
    MULT(V1, V1);
    MFLO(V1);
    T5 = V0 + V1;
    SW(SCAN_WORD, T5, 36B94);
    RIF(!SLT(T5, T4), 36BA4, 36B9C);
    RBLOCK(36B9C);
    T4 = T5;
    T3 = T0;
    RBLOCK(36BA4);
    RBLOCK(36BB8);
    T2 += 1u;
    T0 += 0x80u;
    T1 += 24u;
    RIF(SLT(T2, 4u), 36B30, 36BC8);
    RBLOCK(36BC8);
    RIF(T3 == 0 || SLT(999999u, T5), 36C7C, 36BD8);
    RBLOCK(36BD8);
    A0 = S2;
    A1 = T3;
    RCALL(F_HEADING_TO, 36BE0);
    V1 = (LHU(S2 + R_YAW) - V0 + 0x400u) & 0xFFFu;
    A0 = V0;
    RIF(V1 <= 0x800u, 36C14, 36C00);
    RBLOCK(36C00);
    RIF(S0 >= OBJECTS, 36C34, 36C14);
    RBLOCK(36C14);
    V1 = LHU(AIM_PADS + (S3 << 1));
    SW(S1 + 0x10u, V1, 36C24);
    SW(S1 + 0x0Cu, V1, 36C28);
    RGOTO(36C3C);
    RBLOCK(36C34);
    A0 = (A0 + 0x800u) & 0xFFFu;
    RBLOCK(36C3C);
    A0 = SX16(A0);
    SW(LW(S2 + R_PART) + P_ARG, A0, 36C44);
    RCALL(F_PAD_FOR_ANGLE, 36C50);
    SH(S1 + 0x06u, 10u, 36C54);
    SH(S1 + 0x08u, 30u, 36C5C);
    SW(S1 + 0x0Cu, LW(S1 + 0x0Cu) | V0, 36C68);
    SH(S1 + 0x0Au, LHU(FRAME_COUNTER), 36C74);
    RBLOCK(36C7C);
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* Letting a held object fly: the release launch by the holder's state, and
 * the slide that loses a sixteenth of its speed each frame. */
#include "objects.h"

/* ---- Release launch -------------------------------------------------------------- */

enum { /* charges: func_800387A8 */
    C_387A8 = PSX_KSPAN(0x387A8, 0x387D0, 0),
    C_387D0 = PSX_KSPAN(0x387D0, 0x387FC, 2),
    C_387FC = PSX_KSPAN(0x387FC, 0x38860, 4),
    C_38860 = PSX_KSPAN(0x38860, 0x3886C, 1),
    C_3886C = PSX_KSPAN(0x3886C, 0x38874, 0),
    C_38874 = PSX_KSPAN(0x38874, 0x38894, 0),
    C_38894 = PSX_KSPAN(0x38894, 0x388A4, 1),
    C_388A4 = PSX_KSPAN(0x388A4, 0x388B0, 0),
    C_388B0 = PSX_KSPAN(0x388B0, 0x388C4, 1),
    C_388C4 = PSX_KSPAN(0x388C4, 0x388CC, 0),
    C_388CC = PSX_KSPAN(0x388CC, 0x388F4, 0),
    C_388F4 = PSX_KSPAN(0x388F4, 0x388F8, 0),
    C_388F8 = PSX_KSPAN(0x388F8, 0x3890C, 0),
    C_3890C = PSX_KSPAN(0x3890C, 0x38914, 0),
    C_38914 = PSX_KSPAN(0x38914, 0x38944, 0),
    C_38944 = PSX_KSPAN(0x38944, 0x38948, 0),
    C_38948 = PSX_KSPAN(0x38948, 0x38958, 1),
    C_38958 = PSX_KSPAN(0x38958, 0x3895C, 0),
    C_3895C = PSX_KSPAN(0x3895C, 0x3896C, 0),
    C_3896C = PSX_KSPAN(0x3896C, 0x38974, 0),
    C_38974 = PSX_KSPAN(0x38974, 0x38984, 1),
    C_38984 = PSX_KSPAN(0x38984, 0x38988, 0),
    C_38988 = PSX_KSPAN(0x38988, 0x389A0, 0),
    C_389A0 = PSX_KSPAN(0x389A0, 0x389B0, 1),
    C_389B0 = PSX_KSPAN(0x389B0, 0x389B4, 0),
    C_389B4 = PSX_KSPAN(0x389B4, 0x389D8, 0),
    C_389D8 = PSX_KSPAN(0x389D8, 0x389F8, 5),
};

/* k = (-(c - 2) x f) / 22, the compiler's way (the high word of a product with
 * 0x2E8BA2E9 shifted by 2, less the sign). */
#define TWENTY_SECOND(dst, c, f)                  \
    do {                                          \
        T1 = (0u - ((c) - 2u)) * (f);             \
        MULT(T1, 0x2E8BA2E9u);                    \
        MFHI(dst);                                \
        dst = SRA(dst, 2) - SRA(T1, 31);          \
    } while (0)

/* Object a0 (part a1) released from holder a2, then by the holder's state:
 * 25 and up its launch routine (fifth argument the holder's side byte
 * +0x17) and state - 18 while the object keeps its part; 19 backwards at 0xC00000; any other forward along
 * the heading with a speed and vertical speed from the holder's counter and
 * the object's flag 0x0008, then state 2. s0 = object, s1 = part, s2 =
 * holder, s3 = heading (the holder's state across a launch routine). */
PSX_ROUTINE(func_800387A8) {
    PSX_ENTER(func_800387A8);
    BLOCK(387A8);
    SP -= 0x30u;
    SAVE(0x18u, S0, 387A8);
    SAVE(0x1Cu, S1, 387A8);
    SAVE(0x20u, S2, 387A8);
    SAVE(0x24u, S3, 387A8);
    SAVE(0x28u, RA, 387A8);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    RCALL(0x80038294u, 387D0);
    S3 = SX16(V0);
    SW(S0 + R_HEADING, S3, 387D4);
    V0 = LW(S2 + R_PART);
    V1 = LH(V0 + P_STATE);
    RIF(SLT(V1, 25u), 3886C, 387FC);
    RBLOCK(387FC);
    SH(S1 + P_COUNT, 0, 387FC);
    SH(S1 + P_PHASE, 0, 38800);
    V0 = LBU(CHAR_SIDES + 0x17u + LBU(S2 + R_INDEX) * 24u);
    SW(S1 + P_ARG, V0, 3881C);
    SW(S0 + R_HEADING, S3, 38820);
    SW(SP + 0x10u, LW(S1 + P_ARG), 3882C);
    V0 = LW(0x800791DCu + ((V1 - 25u) << 2));
    A0 = S0;
    A1 = S1;
    A2 = S2;
    A3 = S3;
    S3 = V1;
    RCALL(V0, 38860);
    /* A launch routine may release the object: its node is then back in the
     * pool, which hands out clear nodes, so the state goes in only while the
     * record still names the part. */
    if (LW(S0 + R_PART) == S1) SH(S1 + P_STATE, S3 - 18u, 38864);
    RGOTO(389D8);
    RBLOCK(3886C);
    RIF(V1 != 19u, 38894, 38874);
    RBLOCK(38874);
    S3 = (S3 - 0x800u) & 0xFFFu;
    SW(S0 + R_SPEED, 0xC00000u, 38880);
    SW(S0 + R_HEADING, S3, 38884);
    SW(S1 + P_VY, 0x1000000u, 3888C);
    RGOTO(38948);
    RBLOCK(38894);
    T0 = LH(V0 + P_COUNT);
    RIF(!SLT(T0, 0u), 388B0, 388A4);
    RBLOCK(388A4);
    SW(S0 + R_SPEED, 0xC00000u, 388A4);
    SW(S1 + P_VY, 0x1000000u, 388AC);
    RGOTO(38948);
    RBLOCK(388B0);
    V0 = LHU(S1 + P_FLAGS) & 8u;
    RIF(V0 == 0, 3890C, 388C4);
    RBLOCK(388C4);
    RIF(SLT(T0, 3u), 388F4, 388CC);
    RBLOCK(388CC);
    TWENTY_SECOND(V0, T0, 256u);
    RGOTO(388F8);
    RBLOCK(388F4);
    V0 = 0;
    RBLOCK(388F8);
    SW(S0 + R_SPEED, 0x1000000u, 388F8);
    SW(S1 + P_VY, (V0 << 16) + 0xFFE00000u, 38904);
    RGOTO(38948);
    RBLOCK(3890C);
    RIF(SLT(T0, 3u), 38944, 38914);
    RBLOCK(38914);
    TWENTY_SECOND(V0, T0, 224u);
    SW(S0 + R_SPEED, 0x1200000u, 38934);
    SW(S1 + P_VY, (V0 << 16) + 0x400000u, 38940);
    RGOTO(38948);
    RBLOCK(38944);
    SW(S0 + R_SPEED, 0x1200000u, 38944);
    SW(S1 + P_VY, 0x400000u, 38944);
    /* The launch along the heading, the speed's whole part taken again
     * after each call. */
    RBLOCK(38948);
    V1 = LW(S0 + R_SPEED);
    QUARTER(V1, 38958, 3895C);
    A0 = S3;
    RBLOCK(3896C);
    RCALL(F_SINE, 38974);
    V1 = LW(S0 + R_SPEED);
    QUARTER(V1, 38984, 38988);
    MULT(V0, V1);
    MFLO(V0);
    SW(S1 + P_VX, 0u - V0, 38990);
    A0 = S3;
    RCALL(F_COSINE, 389A0);
    V1 = LW(S0 + R_SPEED);
    QUARTER(V1, 389B0, 389B4);
    MULT(V0, V1);
    MFLO(V0);
    SW(S1 + P_VZ, 0u - V0, 389C0);
    SH(S1 + P_STATE, 2u, 389C8);
    SH(S1 + P_PHASE, 0, 389CC);
    SH(S1 + P_COUNT2, 0x40u, 389D4);
    RBLOCK(389D8);
    LOAD(RA, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x30u;
    RETURN();
}

/* ---- Slide ------------------------------------------------------------------------ */

enum { /* charges: func_800389F8 */
    C_389F8 = PSX_KSPAN(0x389F8, 0x38A30, 1),
    C_38A30 = PSX_KSPAN(0x38A30, 0x38A34, 0),
    C_38A34 = PSX_KSPAN(0x38A34, 0x38A48, 1),
    C_38A48 = PSX_KSPAN(0x38A48, 0x38A54, 0),
    C_38A54 = PSX_KSPAN(0x38A54, 0x38A58, 0),
    C_38A58 = PSX_KSPAN(0x38A58, 0x38A74, 0),
    C_38A74 = PSX_KSPAN(0x38A74, 0x38A94, 0),
    C_38A94 = PSX_KSPAN(0x38A94, 0x38AA8, 0),
    C_38AA8 = PSX_KSPAN(0x38AA8, 0x38AB0, 0),
    C_38AB0 = PSX_KSPAN(0x38AB0, 0x38AB8, 0),
    C_38AB8 = PSX_KSPAN(0x38AB8, 0x38ABC, 0),
    C_38ABC = PSX_KSPAN(0x38ABC, 0x38AE0, 6),
};

/* The speed loses a sixteenth (rounded toward zero), the part's speeds follow
 * the heading, one motion step without gravity; at 0x1FFFFF or less, or
 * outside the play area, the object stops in state 0. s0 = object, s1 =
 * part, s2 = speed, s3 = heading, s4 = the speed's whole part. */
PSX_ROUTINE(func_800389F8) {
    PSX_ENTER(func_800389F8);
    BLOCK(389F8);
    SP -= 0x28u;
    SAVE(0x10u, S0, 389F8);
    SAVE(0x14u, S1, 389F8);
    SAVE(0x18u, S2, 389F8);
    SAVE(0x1Cu, S3, 389F8);
    SAVE(0x20u, S4, 389F8);
    SAVE(0x24u, RA, 389F8);
    S0 = A0;
    S1 = A1;
    V0 = LW(S0 + R_SPEED);
    V0 = (V0 << 4) - V0;
    RIF(!SLT(V0, 0u), 38A34, 38A30);
    RBLOCK(38A30);
    V0 += 15u;
    RBLOCK(38A34);
    S2 = SRA(V0, 4);
    SW(S0 + R_SPEED, S2, 38A34);
    S3 = LW(S0 + R_HEADING);
    A0 = S3;
    RCALL(F_SINE, 38A48);
    S4 = S2;
    QUARTER(S4, 38A54, 38A58);
    MULT(V0, S4);
    MFLO(V0);
    SW(S1 + P_VY, 0, 38A60);
    SW(S1 + P_VX, 0u - V0, 38A68);
    A0 = S3;
    RCALL(F_COSINE, 38A74);
    MULT(S4, 0u - V0);
    MFLO(V0);
    SW(S1 + P_VZ, V0, 38A80);
    A0 = S0;
    A1 = S1;
    A2 = 0;
    RCALL(F_MOVE_CONTACT, 38A94);
    A0 = S0;
    RIF(!SLT(0x1FFFFFu, S2), 38AB8, 38AA8);
    RBLOCK(38AA8);
    RCALL(F_OUTSIDE, 38AB0);
    RIF(V0 == 0, 38ABC, 38AB8);
    RBLOCK(38AB8);
    SH(S1 + P_STATE, 0, 38AB8);
    RBLOCK(38ABC);
    LOAD(RA, 0x24u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

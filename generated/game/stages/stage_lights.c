/* The set-up handlers of stages 3, 4 and 6: stage 3's engine-made objects,
 * colours, four images and stage model; stage 4's banded tiles, dark
 * triples, its two objects (the type-0x20 object named in 0x800DB100 and
 * the box of part type 8 without a model), the stage model and the first
 * light; stage 6's banded tiles with a fixed bottom row of bands, the
 * circling objects and two lights. Written natively: their call returns
 * are synthetic, the given loop heads offer no precise slice, the charges
 * are estimates. An object that finds no free record (or no part node) is
 * left out: the game would write it relative to guest address 0. */
#include "stage_handlers.h"

/* ---- Stage 3 ---------------------------------------------------------------------- */

enum {
    C_31654 = PSX_KCOST(12, 0),
    C_31658 = PSX_KCOST(3, 0),
    C_3165C = PSX_KCOST(30, 0),
    C_31660 = PSX_KCOST(12, 0),
    C_31664 = PSX_KCOST(4, 0),
    C_31668 = PSX_KCOST(4, 0),
    C_3166C = PSX_KCOST(4, 0),
    C_31670 = PSX_KCOST(5, 0),
    C_31674 = PSX_KCOST(6, 3),
};

/* s0 = a0, s1 = 0x20. */
PSX_ROUTINE(func_80031654) {
    PSX_ENTER(func_80031654);
    EBLOCK(31654);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 31654);
    S0 = A0;
    S1 = 0x20u;
    SW(S0 + 4u, 0x400u, 31654);
    SCALL(F_SWAP_RECORD, 31658);
    SCALL(F_STAGE_OBJECT, 3165C);
    {
        static const StageByte k_triples[] = {{8, 1},  {9, 1},  {10, 1},    {12, 0x18}, {13, 0x18}, {14, 0x60},
                                              {16, 8}, {17, 8}, {18, 8},    {20, 8},    {21, 0x10}, {22, 0x20}};
        STORE_BYTES(S0, k_triples, 3165C);
    }
    A0 = 0x200u;
    A1 = 0x200u;
    A2 = 0x200u;
    SCALL(F_BACKGROUND, 31660);
    SB(S0 + 0x1Du, 0x30u, 31660);
    SB(S0 + 0x1Cu, S1, 31660);
    SB(S0 + 0x1Eu, 0x58u, 31660);
    UPLOAD_IMAGES3(SCALL, 31664, 31668, 3166C);
    A0 = 0x8017C660u;
    A1 = 1u;
    SCALL(F_UPLOAD_IMAGE, 31670);
    A0 = 0x80180880u;
    A1 = 0x40u;
    SCALL(F_STAGE_MODEL, 31674);
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

/* ---- Stage 4 ---------------------------------------------------------------------- */

enum {
    C_31748 = PSX_KCOST(12, 0),
    C_31788 = PSX_KCOST(14, 0),
    C_317C0 = PSX_KCOST(20, 0),
    C_31810 = PSX_KCOST(4, 0),
    C_31820 = PSX_KCOST(16, 0),
    C_3174C = PSX_KCOST(8, 0),
    C_31750 = PSX_KCOST(10, 3),
    C_31754 = PSX_KCOST(12, 0),
    C_31758 = PSX_KCOST(18, 5),
    C_3175C = PSX_KCOST(4, 0),
    C_31760 = PSX_KCOST(24, 6),
    C_31764 = PSX_KCOST(16, 0),
    C_31768 = PSX_KCOST(16, 0),
    C_3176C = PSX_KCOST(5, 0),
    C_31770 = PSX_KCOST(4, 0),
    C_31774 = PSX_KCOST(6, 5),
};

/* The tiles: t4 = a0, s0 = tile, t0 = t, t1 = c, t3 = k; the objects:
 * s0 = record, s3 = its first part node, s2 = 1, s1 = the object side
 * entries. */
PSX_ROUTINE(func_80031748) {
    PSX_ENTER(func_80031748);
    EBLOCK(31748);
    FRAME_OPEN(0x28u, 0x10u, 4, 0, 31748);
    T4 = A0;
    SW(T4 + 4u, 0x505u, 31748);
    S0 = TILES;
    T0 = 0u;
    NBLOCK(31788);
    DIV_BY_PRODUCT(T1, T0, 0x66666667u, 3u);
    T1 = 128u - 30u * T1;
    T3 = 0u;
    NBLOCK(317C0);
    T2 = S0 + 36u * T3;
    SB(T2 + 6u, T1 + 72u, 317C0);
    SB(T2 + 14u, T1 + 72u, 317C0);
    SB(T2 + 4u, T1 + 88u, 317C0);
    SB(T2 + 5u, T1 + 80u, 317C0);
    SB(T2 + 12u, T1 + 88u, 317C0);
    SB(T2 + 13u, T1 + 80u, 317C0);
    SB(T2 + 20u, T1 + 58u, 317C0);
    SB(T2 + 21u, T1 + 50u, 317C0);
    SB(T2 + 22u, T1 + 42u, 317C0);
    SB(T2 + 28u, T1 + 58u, 317C0);
    SB(T2 + 29u, T1 + 50u, 317C0);
    SB(T2 + 30u, T1 + 42u, 317C0);
    T3 += 1u;
    if (SLT(T3, 2u)) RGOTO(317C0);
    NBLOCK(31810);
    S0 += 80u;
    T0 += 1u;
    if (SLT(T0, 100u)) RGOTO(31788);
    NBLOCK(31820);
    {
        static const uint8_t k_dark[] = {0x14, 0x10, 0x0C, 0x08, 0x15, 0x11, 0x0D, 0x09, 0x16, 0x12, 0x0E, 0x0A};
        for (uint32_t i = 0; i < sizeof k_dark; ++i) SB(T4 + k_dark[i], 0u, 31820);
    }
    S2 = 1u;
    S1 = OBJECT_SIDES;
    SCALL(F_FREE_RECORD, 3174C);
    S0 = V0;
    if (S0 == 0u) {
        psx_play_note_guard(G(3174C), "object");
        goto second;
    }
    SW(CREATED_RECORD, S0, 3174C);
    A0 = S0;
    A1 = 0x80175950u;
    SCALL(F_BIND, 31750);
    S3 = LW(S0 + R_NODE);
    if (S3 == 0u) {
        psx_play_note_guard(G(31750), "object");
        goto second;
    }
    SH(S3 + N_MARKS, LHU(S3 + N_MARKS) | N_ANCHOR, 31750);
    SH(S3 + N_FLAGS, LHU(S3 + N_FLAGS) | 0x40u, 31750);
    A0 = S0;
    A1 = 0u;
    SCALL(F_MOTION, 31754);
    SW(S0 + R_X, 0u, 31754);
    SH(S3 + N_X, 0u, 31754);
    SW(S0 + R_Y, 0u, 31754);
    SH(S3 + 0x1Eu, 0u, 31754);
    SW(S0 + R_Z, 0u, 31754);
    SH(S3 + N_Z, 0u, 31754);
    SH(S0 + R_HEADING, 0u, 31754);
    A0 = S0 + 0x58u;
    A1 = S0 + 0x04u;
    SCALL(F_MATRIX, 31758);
    SB(S0 + 0x63u, 0xFFu, 31758);
    SH(S0 + R_TOP, LHU(0x80078974u), 31758);
    SH(S0 + R_HEIGHT, LHU(0x80078976u), 31758);
    SW(S0 + 0x7Cu, 0u, 31758);
    SH(S0 + R_RADIUS, LHU(0x80078978u), 31758);
    SH(S3 + N_TYPE, 0x20u, 31758);
    SH(S3 + N_STATE, S2, 31758);
    STORE_ANY(S1 + 4u * LBU(S0 + R_NUMBER), LOAD_ANY(0x80078A20u), 31758);
second:
    SCALL(F_FREE_RECORD, 3175C);
    S0 = V0;
    if (S0 == 0u) {
        psx_play_note_guard(G(3175C), "object");
        goto model;
    }
    A0 = S0;
    SCALL(F_FIRST_NODE, 31760);
    S3 = V0;
    if (S3 == 0u) {
        psx_play_note_guard(G(31760), "object");
        goto model;
    }
    SH(S3 + N_MARKS, LHU(S3 + N_MARKS) | N_ANCHOR, 31760);
    SH(S3 + N_FLAGS, LHU(S3 + N_FLAGS) | 0x52u, 31760);
    SH(S0 + R_HEIGHT, 0u, 31760);
    SH(S0 + R_TOP, LHU(0x800788E4u), 31760);
    SH(S0 + R_DEPTH, 3000u, 31760);
    SH(S0 + R_RADIUS, LHU(0x800788E8u), 31760);
    SH(S1 + 4u * LBU(S0 + R_NUMBER) + 2u, 0u, 31760);
    SH(S3 + N_TYPE, 8u, 31760);
    SH(S3 + N_STATE, S2, 31760);
    SW(S0 + R_Y, 0xFFFFFF00u, 31760);
    SH(S3 + 0x1Eu, 0xFF00u, 31760);
    A0 = 0u;
    A1 = S0;
    SCALL(F_COORD_INIT, 31764);
model:
    A0 = 0x80174220u;
    A1 = 0u;
    SCALL(F_STAGE_MODEL, 31768);
    SW(LIGHT0 + 0x04u, 0x18u, 31768);
    SB(LIGHT0 + 0x0Cu, 0xE0u, 31768);
    SB(LIGHT0 + 0x0Du, 0xE0u, 31768);
    SB(LIGHT0 + 0x0Eu, 0xE0u, 31768);
    SW(LIGHT0 + 0x14u, 0x20u, 31768);
    SW(LIGHT0 + 0x10u, 0x40u, 31768);
    A0 = CAMERA_BLOCK;
    SCALL(F_LIGHTS_AIM, 3176C);
    A0 = 0x400u;
    A1 = 0x400u;
    A2 = 0x400u;
    SCALL(F_BACKGROUND, 31770);
    A0 = 0x80170000u;
    A1 = 1u;
    SCALL(F_UPLOAD_IMAGE, 31774);
    FRAME_CLOSE(0x28u, 0x10u, 4, 0);
    RETURN();
}

/* ---- Stage 6 ---------------------------------------------------------------------- */

enum {
    C_31F64 = PSX_KCOST(8, 0),
    C_31F98 = PSX_KCOST(16, 0),
    C_31FD8 = PSX_KCOST(12, 0),
    C_32008 = PSX_KCOST(7, 0),
    C_32024 = PSX_KCOST(9, 0),
    C_32048 = PSX_KCOST(4, 0),
    C_32058 = PSX_KCOST(4, 0),
    C_32068 = PSX_KCOST(28, 0),
    C_31F68 = PSX_KCOST(24, 0),
    C_31F6C = PSX_KCOST(4, 0),
    C_31F70 = PSX_KCOST(4, 0),
    C_31F74 = PSX_KCOST(4, 0),
    C_31F78 = PSX_KCOST(6, 3),
};

/* The tiles: t3 = a0, t0 = t, t1/t2 = top red/green, t4/t5 = bottom
 * red/green, t9 = k, t6 = packet. */
PSX_ROUTINE(func_80031F64) {
    PSX_ENTER(func_80031F64);
    EBLOCK(31F64);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 31F64);
    T3 = A0;
    SW(T3 + 4u, 0x10003u, 31F64);
    T0 = 0u;
    NBLOCK(31F98);
    DIV_BY_PRODUCT(T7, T0, 0x66666667u, 3u);
    T1 = 232u - 28u * T7;
    T2 = 232u - 18u * T7;
    T4 = 204u - 28u * T7;
    T5 = 214u - 18u * T7;
    T9 = 0u;
    NBLOCK(31FD8);
    T6 = TILES + 80u * T0 + 36u * T9;
    SB(T6 + 4u, T1, 31FD8);
    SB(T6 + 5u, T2, 31FD8);
    SB(T6 + 6u, T2, 31FD8);
    SB(T6 + 12u, T1, 31FD8);
    SB(T6 + 13u, T2, 31FD8);
    SB(T6 + 14u, T2, 31FD8);
    if (!SLT(T0, 80u)) RGOTO(32024);
    NBLOCK(32008);
    SB(T6 + 20u, T4, 32008);
    SB(T6 + 21u, T5, 32008);
    SB(T6 + 22u, T5, 32008);
    SB(T6 + 28u, T4, 32008);
    SB(T6 + 29u, T5, 32008);
    SB(T6 + 30u, T5, 32008);
    RGOTO(32048);
    NBLOCK(32024);
    SB(T6 + 28u, 0x40u, 32024);
    SB(T6 + 20u, 0x40u, 32024);
    SB(T6 + 29u, 0x50u, 32024);
    SB(T6 + 21u, 0x50u, 32024);
    SB(T6 + 30u, 0xA8u, 32024);
    SB(T6 + 22u, 0xA8u, 32024);
    NBLOCK(32048);
    T9 += 1u;
    if (SLT(T9, 2u)) RGOTO(31FD8);
    NBLOCK(32058);
    T0 += 1u;
    if (SLT(T0, 100u)) RGOTO(31F98);
    NBLOCK(32068);
    {
        static const StageByte k_triples[] = {{9, 0x98},  {12, 0xC0}, {16, 0x58}, {17, 0x78}, {8, 0x80},  {10, 0xF8},
                                              {13, 0xE0}, {14, 0xF8}, {18, 0xD8}, {20, 0},    {21, 0},    {22, 0x80}};
        STORE_BYTES(T3, k_triples, 32068);
    }
    SCALL(F_CIRCLING, 31F68);
    SW(LIGHT0 + 0x04u, 0x3Cu, 31F68);
    SW(LIGHT0 + 0x14u, 0x19u, 31F68);
    SW(LIGHT0 + 0x10u, 0xFFFFFCABu, 31F68);
    SW(LIGHT1 + 0x04u, 0xFFFFFFCEu, 31F68);
    SB(LIGHT0 + 0x0Cu, 0xE0u, 31F68);
    SB(LIGHT0 + 0x0Du, 0xE0u, 31F68);
    SB(LIGHT0 + 0x0Eu, 0xE0u, 31F68);
    SB(LIGHT1 + 0x0Cu, 0x80u, 31F68);
    SB(LIGHT1 + 0x0Du, 0x80u, 31F68);
    SB(LIGHT1 + 0x0Eu, 0x80u, 31F68);
    SW(LIGHT1 + 0x14u, 0x28u, 31F68);
    SW(LIGHT1 + 0x10u, 0u, 31F68);
    A0 = CAMERA_BLOCK;
    SCALL(F_LIGHTS_AIM, 31F6C);
    UPLOAD_IMAGES3(SCALL, 31F70, 31F74, 31F78);
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

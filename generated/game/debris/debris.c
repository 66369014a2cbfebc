/* Debris pieces and the objects that ride, break and are collected: the
 * break-up, the piece thrower (five routines joined by falling through),
 * the kind dispatcher and the shrink-or-release, the growing, flashing,
 * bouncing and settling pieces, the collection dispatch and its five
 * routines, the object made from a data block, the carried object and the
 * first part turned into a sprite. Blocks the guest code names keep their
 * addresses; every other call return and loop head has a synthetic one
 * (../README.md), and charges are estimates. */
#include "generated/game/builders/builders.h"

#define F_FREE_RECORD 0x80038FC8u
#define F_FIRST_NODE 0x8002F948u
#define F_RELEASE_RECORD 0x8002F88Cu
#define F_RANDOM 0x800586C8u
#define F_SINE 0x80063E3Cu
#define F_COSINE 0x80063F18u
#define F_ATAN2 0x80060FB4u
#define F_AUDIO 0x80024ECCu
#define F_SCAN_PUSH 0x80030920u
#define F_SCAN 0x80030858u
#define F_PUSH 0x800301D4u
#define F_NEAREST 0x8002C174u
#define F_HANDOVER 0x80042458u
#define F_BIND 0x8002F4CCu
#define F_MOTION 0x8002F660u
#define F_MATRIX 0x800632E0u
#define F_EFFECT_AT 0x80043F24u
#define F_THROW 0x80042EE8u
#define F_SHRINK_OR_RELEASE 0x80043C60u

#define RECORDS 0x800DB164u
#define FIRST_OBJECT 0x800DB364u
#define SIDE_TABLE 0x800DCBB4u
#define BREAK_COUNT 0x800DCD6Bu
#define DEBRIS_COLOUR 0x800DB0FCu
#define KIND_ROUTINES 0x80079318u
#define COLLECTION_ROUTINES 0x80079330u

/* ---- Break-up ------------------------------------------------------------------- */

enum {
    C_42E20 = PSX_KCOST(12, 1),
    C_42E24 = PSX_KCOST(2, 0),
    C_42E28 = PSX_KCOST(2, 0),
    C_42E2C = PSX_KCOST(2, 0),
    C_42E30 = PSX_KCOST(2, 0),
    C_42E34 = PSX_KCOST(3, 0),
    C_42E38 = PSX_KCOST(3, 0),
    C_42E3C = PSX_KCOST(2, 0),
    C_42E40 = PSX_KCOST(4, 0),
    C_42E44 = PSX_KCOST(2, 0),
    C_42E48 = PSX_KCOST(4, 0),
    C_42E4C = PSX_KCOST(2, 0),
    C_42E50 = PSX_KCOST(2, 0),
    C_42E54 = PSX_KCOST(5, 2),
};

/* Object a0 bursts: counted off, a sprite effect and two sounds, one or two
 * pieces of kind 5, one of kinds 0..3, on half the calls one of kind 4
 * with its sound, then the record released. s1 = record, s0 = count. */
PSX_ROUTINE(func_80042E20) {
    PSX_ENTER(func_80042E20);
    BLOCK(42E20);
    SP -= 0x20u;
    SAVE(0x14u, S1, 42E20);
    SAVE(0x18u, RA, 42E20);
    SAVE(0x10u, S0, 42E20);
    S1 = A0;
    SB(BREAK_COUNT, LBU(BREAK_COUNT) - 1u, 42E20);
    SW(S1 + 0x78u, 0u, 42E20);
    SCALL(F_EFFECT_AT, 42E24);
    A0 = 0x100Cu;
    SCALL(F_AUDIO, 42E28);
    A0 = 0x100Eu;
    SCALL(F_AUDIO, 42E2C);
    SCALL(F_RANDOM, 42E30);
    S0 = V0 & 1u;
    SBLOCK(42E34);
    A0 = S1;
    A1 = 5u;
    SCALL(F_THROW, 42E38);
    S0 -= 1u;
    if (!SLT(S0, 0u)) RGOTO(42E34);
    SCALL(F_RANDOM, 42E3C);
    SCALL(F_RANDOM, 42E40);
    A0 = S1;
    A1 = V0 & 3u;
    SCALL(F_THROW, 42E44);
    SCALL(F_RANDOM, 42E48);
    if ((V0 & 1u) == 0u) goto release;
    A0 = S1;
    A1 = 4u;
    SCALL(F_THROW, 42E4C);
    A0 = 0x1014u;
    SCALL(F_AUDIO, 42E50);
release:
    A0 = S1;
    SCALL(F_RELEASE_RECORD, 42E54);
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

/* ---- Piece thrower -------------------------------------------------------------- */

/* s4 = source, s3 = kind, s1 = the piece's record, s2 = its node, s0 = the
 * sprite data block. */
enum {
    C_42EE8 = PSX_KCOST(12, 0),
    C_42EEC = PSX_KCOST(3, 0),
    C_42EF0 = PSX_KCOST(4, 0),
    C_42EF4 = PSX_KCOST(38, 9),
};

/* A free record with a part node becomes a piece of kind a1 at source a0:
 * type 7, state 3, sizes from the kind's tables, placed at the source one
 * unit above its resting height; the texture page call returns into the
 * routine after it. No record or node: v0 = 7 and out through the exit. */
PSX_ROUTINE(func_80042EE8) {
    PSX_ENTER(func_80042EE8);
    BLOCK(42EE8);
    FRAME_OPEN(0x28u, 0x10u, 5, 0, 42EE8);
    S4 = A0;
    S3 = A1;
    SCALL(F_FREE_RECORD, 42EEC);
    S1 = V0;
    A0 = S1;
    SCALL(F_FIRST_NODE, 42EF0);
    S2 = V0;
    if (S2 != 0u) RGOTO(42EF4);
    V0 = 7u;
    PSX_JUMP(0x800431E4u);
    SBLOCK(42EF4);
    SH(S2 + 0x0Cu, 7u, 42EF4);
    SH(S2 + 0x42u, 3u, 42EF4);
    SW(S2 + 0x64u, S3, 42EF4);
    SH(S2 + 0x44u, 0u, 42EF4);
    SH(S2 + 0x0Eu, LHU(S2 + 0x0Eu) | 4u, 42EF4);
    V1 = 0x80078A58u + 6u * S3;
    SH(S1 + 0x64u, LHU(V1), 42EF4);
    SH(S1 + 0x66u, LHU(V1 + 2u), 42EF4);
    SH(S1 + 0x68u, LHU(V1 + 4u), 42EF4);
    SB(S1 + 0x63u, LBU(0x80078A50u + S3), 42EF4);
    SW(S1 + 0x18u, LW(S4 + 0x18u), 42EF4);
    SH(S2 + 0x1Au, LW(S1 + 0x18u), 42EF4);
    SW(S1 + 0x1Cu, LW(S4 + 0x1Cu) - LH(S1 + 0x64u) - 1u, 42EF4);
    SH(S2 + 0x1Eu, LW(S1 + 0x1Cu), 42EF4);
    SW(S1 + 0x20u, LW(S4 + 0x20u), 42EF4);
    A0 = 0u;
    A1 = 1u;
    A2 = 0x200u;
    A3 = 0x100u;
    V1 = LW(S1 + 0x20u);
    SH(S2 + 0x22u, V1, 42FF0);
    PSX_CALL(F_TPAGE, 0x80042FF4u);
}

enum { C_42FF0 = PSX_KCOST(1, 0) };

/* The texture page call's delay slot alone: the node's integer z. */
PSX_ROUTINE(func_80042FF0) {
    PSX_ENTER(func_80042FF0);
    BLOCK(42FF0);
    SH(S2 + 0x22u, V1, 42FF0);
    PSX_FALL_THROUGH(func_80042FF4);
}

enum { C_42FF4 = PSX_KCOST(2, 0) };

/* The texture page call's return: the page word into the node. */
PSX_ROUTINE(func_80042FF4) {
    PSX_ENTER(func_80042FF4);
    BLOCK(42FF4);
    SH(S2 + 0x12u, V0, 42FF4);
    V0 = 0x100u;
    PSX_FALL_THROUGH(func_80042FFC);
}

enum {
    C_42FFC = PSX_KCOST(48, 12),
    C_43000 = PSX_KCOST(16, 3),
    C_43004 = PSX_KCOST(8, 1),
    C_43008 = PSX_KCOST(7, 0),
    C_4300C = PSX_KCOST(7, 0),
    C_43010 = PSX_KCOST(3, 0),
    C_43014 = PSX_KCOST(16, 0),
};

/* Sprite, colour and per-kind fields, then the launch: a random angle, the
 * horizontal speed 0x600000 along (-sin, -cos), an upward speed of 7c x
 * 0x40000 with c from two more random values; v0 = 8c. */
PSX_ROUTINE(func_80042FFC) {
    PSX_ENTER(func_80042FFC);
    BLOCK(42FFC);
    SB(S2 + 0x08u, 0u, 42FFC);
    SH(S2 + 0x10u, 0u, 42FFC);
    SH(S2 + 0x14u, V0, 42FFC);
    SH(S2 + 0x16u, LHU(0x80078A98u + 2u * S3), 42FFC);
    SB(S2 + 0x09u, LBU(DEBRIS_COLOUR), 42FFC);
    SB(S2 + 0x0Au, LBU(DEBRIS_COLOUR + 1u), 42FFC);
    SB(S2 + 0x0Bu, LBU(DEBRIS_COLOUR + 2u), 42FFC);
    S0 = 0x800806E4u;
    if (S3 == 0u) {
        SB(S2 + 0x31u, 0u, 42FFC);
        SB(S2 + 0x30u, 0u, 42FFC);
        SW(S2 + 0x38u, LW(LW(0x800806F4u)), 42FFC);
        goto launch;
    }
    if (S3 != 5u) {
        V1 = LW(LW(0x800806F4u) + 4u);
        SB(S2 + 0x30u, 0x20u, 42FFC);
        SW(S2 + 0x2Cu, 0u, 42FFC);
        SW(S2 + 0x28u, 0u, 42FFC);
        SW(S2 + 0x24u, 0u, 42FFC);
        SB(S2 + 0x31u, 0x10u, 42FFC);
        SW(S2 + 0x38u, V1, 42FFC);
        goto launch;
    }
    A0 = 0u;
    A1 = 0u;
    A2 = 0x240u;
    A3 = 0x100u;
    SCALL(F_TPAGE, 43000);
    SH(S2 + 0x12u, V0, 43000);
    V1 = LW(LW(0x80080BA0u) + 0x28u);
    S0 = 0x80080B90u;
    SB(S2 + 0x30u, 0x20u, 43000);
    SB(S2 + 0x31u, 0x10u, 43000);
    SH(S2 + 0x14u, 0x130u, 43000);
    SH(S2 + 0x16u, 0xF0u, 43000);
    SW(S2 + 0x38u, V1, 43000);
launch:
    SW(S2 + 0x34u, LW(S0 + 12u), 43000);
    SH(S2 + 0x4Au, LHU(S2 + 0x4Au) | 0x1000u, 43000);
    SH(SIDE_TABLE + 4u * LBU(S1 + 0x60u), 0x4D2u, 43000);
    SW(S1 + 0x70u, 0x600000u, 43000);
    SCALL(F_RANDOM, 43004);
    S0 = V0 & 0xFFFu;
    SW(S1 + 0x74u, S0, 43004);
    S1 = 0x600u;
    A0 = S0;
    SCALL(F_SINE, 43008);
    SW(S2 + 0x24u, MUL(0u - V0, S1), 43008);
    A0 = S0;
    SCALL(F_COSINE, 4300C);
    SW(S2 + 0x2Cu, MUL(0u - V0, S1), 4300C);
    SCALL(F_RANDOM, 43010);
    S0 = V0;
    SCALL(F_RANDOM, 43014);
    V1 = REMS_5(S0);
    V1 += REMS_5(V0) + 4u;
    SW(S2 + 0x28u, (V1 - 8u * V1) << 18, 43014);
    V0 = 8u * V1;
    PSX_FALL_THROUGH(func_800431E4);
}

enum { C_431E4 = PSX_KCOST(9, 6) };

/* The thrower's exit: v0 as it stands. */
PSX_ROUTINE(func_800431E4) {
    PSX_ENTER(func_800431E4);
    BLOCK(431E4);
    FRAME_CLOSE(0x28u, 0x10u, 5, 0);
    RETURN();
}

/* ---- Kind dispatch, shrink-or-release and the fall step -------------------- */

enum {
    C_43208 = PSX_KCOST(11, 2),
    C_4320C = PSX_KCOST(14, 6),
};

/* A piece's kind routine from the table at 0x80079318, then the record's
 * position from the node's integer halves. s0 = node, s1 = record. */
PSX_ROUTINE(func_80043208) {
    PSX_ENTER(func_80043208);
    BLOCK(43208);
    FRAME_OPEN(0x20u, 0x10u, 2, 0, 43208);
    S0 = A1;
    S1 = A0;
    V0 = LW(KIND_ROUTINES + (LW(S0 + 0x64u) << 2));
    SCALL(V0, 4320C);
    SW(S1 + 0x18u, LH(S0 + 0x1Au), 4320C);
    SW(S1 + 0x1Cu, LH(S0 + 0x1Eu), 4320C);
    V0 = LH(S0 + 0x22u);
    SW(S1 + 0x20u, V0, 4320C);
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

enum {
    C_43C60 = PSX_KCOST(8, 1),
    C_43C64 = PSX_KCOST(3, 1),
};

/* One unit of size off (half size = size >> 1), or the record released
 * once the size is below 2. */
PSX_ROUTINE(func_80043C60) {
    PSX_ENTER(func_80043C60);
    BLOCK(43C60);
    SP -= 0x18u;
    SAVE(0x10u, RA, 43C60);
    V0 = LBU(A1 + 0x30u);
    if (V0 >= 2u) {
        SB(A1 + 0x30u, V0 - 1u, 43C60);
        SB(A1 + 0x31u, LBU(A1 + 0x30u) >> 1, 43C60);
        goto out;
    }
    SCALL(F_RELEASE_RECORD, 43C64);
out:
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* The fall step: above its resting height the piece moves by its speed,
 * lands on it exactly (speed kept) or gains gravity. */
#define FALL_STEP(rec, node, pc)                                          \
    do {                                                                  \
        T7 = 0u - LH((rec) + 0x64u);                                      \
        if (SLT(LH((node) + 0x1Eu), T7)) {                                \
            SW((node) + 0x18u, LW((node) + 0x18u) + LW((node) + 0x24u), pc); \
            SW((node) + 0x1Cu, LW((node) + 0x1Cu) + LW((node) + 0x28u), pc); \
            SW((node) + 0x20u, LW((node) + 0x20u) + LW((node) + 0x2Cu), pc); \
            if (SLT(T7, LH((node) + 0x1Eu)))                              \
                SH((node) + 0x1Eu, T7, pc);                               \
            else                                                          \
                SW((node) + 0x28u, LW((node) + 0x28u) + 0x1C0000u, pc);   \
        }                                                                 \
    } while (0)

/* Frames of the timed kinds: s0 = node at +24, s1 = record at +28, ra at
 * +32 of 40 bytes. */
#define KIND_ENTER(at)                   \
    FRAME_OPEN(0x28u, 0x18u, 2, 0, at);  \
    S0 = A1;                             \
    S1 = A0
#define KIND_LEAVE()                     \
    FRAME_CLOSE(0x28u, 0x18u, 2, 0);     \
    RETURN()

/* ---- Growing and pulsing piece ---------------------------------------------------- */

enum {
    C_43280 = PSX_KCOST(14, 2),
    C_43284 = PSX_KCOST(16, 4),
    C_43288 = PSX_KCOST(2, 0),
    C_4328C = PSX_KCOST(6, 1),
};

/* Grows 2 a frame to half size 16, pulses about size 32 for 300 frames,
 * then shrinks away; falls, is pushed apart and its contact size follows. */
PSX_ROUTINE(func_80043280) {
    PSX_ENTER(func_80043280);
    BLOCK(43280);
    KIND_ENTER(43280);
    V1 = LH(S0 + 0x44u);
    if (V1 == 0u) {
        SB(S0 + 0x31u, LBU(S0 + 0x31u) + 1u, 43280);
        V0 = LBU(S0 + 0x30u);
        V1 = LBU(S0 + 0x31u);
        SB(S0 + 0x30u, V0 + 2u, 43280);
        if (V1 >= 16u) SH(S0 + 0x44u, LHU(S0 + 0x44u) + 1u, 43280);
        goto fall;
    }
    if (V1 == 2u) {
        A0 = S1;
        A1 = S0;
        SCALL(F_SHRINK_OR_RELEASE, 43288);
        goto fall;
    }
    if (V1 != 1u) goto fall;
    SH(S0 + 0x50u, LHU(S0 + 0x50u) + 0x155u, 43280);
    A0 = LH(S0 + 0x50u);
    SCALL(F_SINE, 43284);
    if (SLT(V0, 0u)) V0 += 1023u;
    SB(S0 + 0x30u, (uint32_t)((int32_t)V0 >> 10) + 32u, 43284);
    SH(S0 + 0x52u, LHU(S0 + 0x52u) + 1u, 43284);
    SB(S0 + 0x31u, LBU(S0 + 0x30u) >> 1, 43284);
    if (!SLT(LH(S0 + 0x52u), 300u)) SH(S0 + 0x44u, LHU(S0 + 0x44u) + 1u, 43284);
fall:
    FALL_STEP(S1, S0, 43284);
    A0 = S1;
    SCALL(F_SCAN_PUSH, 4328C);
    SB(S1 + 0x63u, LBU(S0 + 0x30u) << 2, 4328C);
    KIND_LEAVE();
}

/* ---- Colour-flashing piece -------------------------------------------------------- */

enum {
    C_43428 = PSX_KCOST(40, 8),
    C_4342C = PSX_KCOST(2, 0),
    C_43430 = PSX_KCOST(6, 3),
};

/* The colour bytes scaled by a factor cycling over eight frames; after 300
 * frames no contact size and the shrink to its release. */
PSX_ROUTINE(func_80043428) {
    PSX_ENTER(func_80043428);
    BLOCK(43428);
    KIND_ENTER(43428);
    V1 = LBU(FRAME_COUNTER);
    V0 = V1 << 5;
    if (V1 & 4u) V0 = ~V0;
    V0 = (V0 + 0x70u) & 0xFFu;
    for (T0 = 0; T0 < 3u; ++T0) {
        /* Through the multiply unit: hi and lo keep the last channel's
         * product. */
        PSX_MULT(LBU(DEBRIS_COLOUR + T0), V0);
        MFLO(T1);
        if (SLT(T1, 0u)) T1 += 127u;
        SB(S0 + 0x09u + T0, (uint32_t)((int32_t)T1 >> 7), 43428);
    }
    V1 = LH(S0 + 0x44u);
    if (V1 == 0u) {
        SH(S0 + 0x52u, LHU(S0 + 0x52u) + 1u, 43428);
        if (!SLT(LH(S0 + 0x52u), 300u)) {
            SB(S1 + 0x63u, 0u, 43428);
            SH(S0 + 0x44u, LHU(S0 + 0x44u) + 1u, 43428);
        }
    } else if (V1 == 1u) {
        A0 = S1;
        A1 = S0;
        SCALL(F_SHRINK_OR_RELEASE, 4342C);
    }
    FALL_STEP(S1, S0, 4342C);
    A0 = S1;
    SCALL(F_SCAN_PUSH, 43430);
    KIND_LEAVE();
}

/* ---- Bouncing pieces ------------------------------------------------------------- */

/* Frame: s0 = record (then the angle) at +48, s1 = node at +52, s2 = hit
 * record (then the horizontal speed) at +56, ra at +60 of 64 bytes. */
#define BOUNCE_ENTER(at)                 \
    FRAME_OPEN(0x40u, 0x30u, 3, 0, at);  \
    S1 = A1;                             \
    S0 = A0
#define BOUNCE_LEAVE()                   \
    FRAME_CLOSE(0x40u, 0x30u, 3, 0);     \
    RETURN()

/* Steps up to the bounce: shrinking (returning to x_shrink), or the move,
 * the ground clamp, the overlap scan (x_scan), the push-apart (x_push) or
 * the landing on an object; without a bounce, gravity and out. */
#define BOUNCE_MOVE(x_shrink, x_scan, x_push, pc)                                    \
    if (LH(S1 + 0x44u) != 0u) {                                                      \
        A0 = S0;                                                                     \
        A1 = S1;                                                                     \
        SCALL(F_SHRINK_OR_RELEASE, x_shrink);                                        \
        goto out;                                                                    \
    }                                                                                \
    V1 = LHU(S1 + 0x52u);                                                            \
    SW(S1 + 0x18u, LW(S1 + 0x18u) + LW(S1 + 0x24u), pc);                             \
    SW(S1 + 0x1Cu, LW(S1 + 0x1Cu) + LW(S1 + 0x28u), pc);                             \
    SH(S1 + 0x52u, V1 + 1u, pc);                                                     \
    SW(S1 + 0x20u, LW(S1 + 0x20u) + LW(S1 + 0x2Cu), pc);                             \
    if (SLT(0u, LW(S1 + 0x1Cu))) {                                                   \
        SW(S1 + 0x1Cu, 0u, pc);                                                      \
        SW(S0 + 0x1Cu, 0u, pc);                                                      \
    }                                                                                \
    A0 = S0;                                                                         \
    SCALL(F_SCAN, x_scan);                                                           \
    S2 = V0;                                                                         \
    if (!SLT(S2, 4u)) {                                                              \
        A1 = RECORDS + (S2 << 7);                                                    \
        V1 = 3u * LH(A1 + 0x66u);                                                    \
        if (SLT(V1, 0u)) V1 += 3u;                                                   \
        V1 = LW(A1 + 0x1Cu) + LH(A1 + 0x64u) - (uint32_t)((int32_t)V1 >> 2);         \
        if (SLT(V1, LW(S0 + 0x1Cu) + LH(S0 + 0x64u)) || A1 < FIRST_OBJECT) {         \
            A0 = S0;                                                                 \
            A2 = 0x80u;                                                              \
            SCALL(F_PUSH, x_push);                                                   \
            S2 = 0u;                                                                 \
        } else {                                                                     \
            SH(S1 + 0x1Eu, LHU(A1 + 0x1Cu) + LHU(A1 + 0x64u) - LHU(A1 + 0x66u) - LHU(S0 + 0x64u), pc); \
        }                                                                            \
    }                                                                                \
    if (LW(S1 + 0x1Cu) != 0u && SLT(S2, 4u)) {                                       \
        SW(S1 + 0x28u, LW(S1 + 0x28u) + 0x1C0000u, pc);                              \
        goto out;                                                                    \
    }

/* The bounce's new direction (angle in s0, speed in s2) once two bounces
 * were counted; the age limit; the sound. */
#define BOUNCE_FINISH(limit, x_cos, x_sin, x_audio, pc)      \
    V1 = LH(S1 + 0x50u);                                     \
    if (!SLT(1u, V1)) {                                      \
        SH(S1 + 0x50u, V1 + 1u, pc);                         \
        goto aged;                                           \
    }                                                        \
    A0 = S0;                                                 \
    SCALL(F_COSINE, x_cos);                                  \
    SW(S1 + 0x24u, MUL(S2, V0) << 4, pc);                    \
    A0 = S0;                                                 \
    SCALL(F_SINE, x_sin);                                    \
    SW(S1 + 0x2Cu, MUL(S2, V0) << 4, pc);                    \
aged:                                                        \
    if (!SLT(LH(S1 + 0x52u), (limit)))                       \
        SH(S1 + 0x44u, LHU(S1 + 0x44u) + 1u, pc);            \
    A0 = 0x100Fu;                                            \
    SCALL(F_AUDIO, x_audio)

enum {
    C_435D8 = PSX_KCOST(10, 1),
    C_435DC = PSX_KCOST(2, 0),
    C_435E0 = PSX_KCOST(14, 8),
    C_435E4 = PSX_KCOST(2, 0),
    C_435E8 = PSX_KCOST(4, 0),
    C_435EC = PSX_KCOST(10, 0),
    C_435F0 = PSX_KCOST(4, 0),
    C_435F4 = PSX_KCOST(6, 1),
    C_435F8 = PSX_KCOST(5, 0),
    C_435FC = PSX_KCOST(8, 1),
    C_43600 = PSX_KCOST(2, 0),
};

/* Bounces with a random upward speed, a sprite effect and a sound; from the
 * third bounce on in a random direction at 16..47; shrinks from the first
 * bounce at or after 300 frames. */
PSX_ROUTINE(func_800435D8) {
    PSX_ENTER(func_800435D8);
    BLOCK(435D8);
    BOUNCE_ENTER(435D8);
    BOUNCE_MOVE(435DC, 435E0, 435E4, 435E0);
    A0 = S0;
    SCALL(F_EFFECT_AT, 435E8);
    SCALL(F_RANDOM, 435EC);
    V1 = REMS_6(V0) + 5u;
    SW(S1 + 0x28u, (V1 - 8u * V1) << 18, 435EC);
    SCALL(F_RANDOM, 435F0);
    S2 = (V0 & 0x1Fu) + 0x10u;
    SCALL(F_RANDOM, 435F4);
    S0 = V0 & 0xFFFu;
    BOUNCE_FINISH(300u, 435F8, 435FC, 43600, 435F4);
out:
    BOUNCE_LEAVE();
}

enum {
    C_439C4 = PSX_KCOST(10, 1),
    C_439C8 = PSX_KCOST(2, 0),
    C_439CC = PSX_KCOST(14, 8),
    C_439D0 = PSX_KCOST(2, 0),
    C_439D4 = PSX_KCOST(4, 0),
    C_439D8 = PSX_KCOST(10, 0),
    C_439DC = PSX_KCOST(5, 0),
    C_439E0 = PSX_KCOST(12, 4),
    C_439E4 = PSX_KCOST(6, 1),
    C_439E8 = PSX_KCOST(5, 0),
    C_439EC = PSX_KCOST(8, 1),
    C_439F0 = PSX_KCOST(2, 0),
};

/* As the other bouncing piece, a little slower upwards and faster across,
 * aiming at the nearest character from the third bounce on; shrinks from
 * the first bounce at or after 240 frames. */
PSX_ROUTINE(func_800439C4) {
    PSX_ENTER(func_800439C4);
    BLOCK(439C4);
    BOUNCE_ENTER(439C4);
    BOUNCE_MOVE(439C8, 439CC, 439D0, 439CC);
    A0 = S0;
    SCALL(F_EFFECT_AT, 439D4);
    SCALL(F_RANDOM, 439D8);
    V1 = REMS_6(V0) + 4u;
    SW(S1 + 0x28u, (V1 - 8u * V1) << 18, 439D8);
    SCALL(F_RANDOM, 439DC);
    S2 = (V0 & 0x1Fu) + 0x20u;
    A0 = S0;
    SCALL(F_NEAREST, 439E0);
    V1 = RECORDS + (V0 << 7);
    A0 = SX16(LHU(V1 + 0x20u) - LHU(S0 + 0x20u));
    A1 = SX16(LHU(V1 + 0x18u) - LHU(S0 + 0x18u));
    SCALL(F_ATAN2, 439E4);
    S0 = SX16(V0);
    BOUNCE_FINISH(240u, 439E8, 439EC, 439F0, 439E4);
out:
    BOUNCE_LEAVE();
}

/* ---- Settling piece ------------------------------------------------------------------- */

enum {
    C_4382C = PSX_KCOST(20, 2),
    C_43830 = PSX_KCOST(40, 9),
    C_43834 = PSX_KCOST(10, 0),
    C_43838 = PSX_KCOST(9, 4),
};

/* (x * 2^k) / d by the reciprocal in s0: the high word plus x, shifted. */
#define RECIP(dst, x, s)                                                         \
    do {                                                                         \
        PSX_MULT((x), S0);                                                       \
        MFHI(dst);                                                               \
        (dst) = (uint32_t)(((int32_t)((dst) + (x)) >> (s)) - ((int32_t)(x) >> 31)); \
    } while (0)

/* Sixty frames of a quickening wobble, two colours fading and a straight
 * drop, then the hand-over to state 6 in grey with sound 0x1013. s2 =
 * record, s1 = node, s0 = the reciprocal 0x88888889. */
PSX_ROUTINE(func_8004382C) {
    PSX_ENTER(func_8004382C);
    BLOCK(4382C);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 4382C);
    S2 = A0;
    S1 = A1;
    S0 = 0x88888889u;
    V1 = LH(S1 + 0x50u);
    T0 = V1 << 12;
    RECIP(V0, T0, 7);
    A0 = MUL(V0, V1 + 1u);
    SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) & 0xFFDBu, 4382C);
    SCALL(F_SINE, 43830);
    V0 = (uint32_t)((int32_t)(2u * V0) >> 12);
    V1 = LH(S1 + 0x50u);
    SB(S1 + 0x30u, 2u * V0 + 32u, 43830);
    SB(S1 + 0x31u, 16u - V0, 43830);
    SH(S1 + 0x50u, V1 + 1u, 43830);
    T0 = (60u - V1) << 7;
    RECIP(V0, T0, 5);
    SB(S1 + 0x0Bu, V0, 43830);
    SB(S1 + 0x0Au, V0, 43830);
    if (SLT(LH(S1 + 0x1Eu), 0u)) {
        SW(S1 + 0x1Cu, LW(S1 + 0x1Cu) + LW(S1 + 0x28u), 43830);
        if (SLT(0u, LH(S1 + 0x1Eu))) {
            SW(S1 + 0x28u, 0u, 43830);
            SH(S1 + 0x1Eu, 0u, 43830);
        } else {
            SW(S1 + 0x28u, LW(S1 + 0x28u) + 0x1C0000u, 43830);
        }
        SW(S2 + 0x1Cu, LH(S1 + 0x1Eu), 43830);
    }
    if (SLT(LH(S1 + 0x50u), 60u)) goto out;
    SH(SIDE_TABLE + 2u + 4u * LBU(S2 + 0x60u), 40u, 43830);
    SH(S1 + 0x0Eu, LHU(S1 + 0x0Eu) | 1u, 43830);
    A0 = S2;
    A1 = S1;
    SCALL(F_HANDOVER, 43834);
    SW(S1 + 0x60u, 0xB40u, 43834);
    SW(S1 + 0x34u, 0u, 43834);
    SB(S1 + 0x0Bu, 0xA0u, 43834);
    SB(S1 + 0x0Au, 0xA0u, 43834);
    SB(S1 + 0x09u, 0xA0u, 43834);
    A0 = 0x1013u;
    SCALL(F_AUDIO, 43838);
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

/* ---- Collection ------------------------------------------------------------------------- */

enum {
    C_43CB8 = PSX_KCOST(12, 3),
    C_43D04 = PSX_KCOST(3, 0),
    C_43CBC = PSX_KCOST(2, 0),
    C_43CC0 = PSX_KCOST(5, 2),
};

/* Character a0 collects object a1: the object kind's routine, sound 0x1010,
 * the object released. s0 = the object's record. */
PSX_ROUTINE(func_80043CB8) {
    PSX_ENTER(func_80043CB8);
    BLOCK(43CB8);
    FRAME_OPEN(0x18u, 0x10u, 1, 0, 43CB8);
    S0 = RECORDS + (A1 << 7);
    V0 = LW(LW(S0 + 0x54u) + 0x64u);
    A1 = S0;
    V0 = LW(COLLECTION_ROUTINES + (V0 << 2));
    RCALL(V0, 43D04);
    A0 = 0x1010u;
    SCALL(F_AUDIO, 43CBC);
    A0 = S0;
    SCALL(F_RELEASE_RECORD, 43CC0);
    FRAME_CLOSE(0x18u, 0x10u, 1, 0);
    RETURN();
}

#define SIDE(c) (0x800DCB64u + 24u * (c))
#define CHARACTER_PART(c) LW(RECORDS + ((c) << 7) + 0x54u)

enum { C_43D28 = PSX_KCOST(15, 1) };

/* Bytes +0x12 = 4 and +0x13 = 0x1E of the character's side entry while its
 * halfword +4 is not 0. */
PSX_ROUTINE(func_80043D28) {
    PSX_ENTER(func_80043D28);
    BLOCK(43D28);
    V1 = SIDE(A0);
    if (LH(V1 + 4u) != 0u) {
        SB(V1 + 0x12u, 4u, 43D28);
        SB(V1 + 0x13u, 0x1Eu, 43D28);
    }
    RETURN();
}

/* The character's part flags without bits 0x0700, and with bit `set` and
 * the side byte +0x14 = `value` when bits 0x2800 were set. */
#define COLLECT_FLAG(set, value, pc)                             \
    SP -= 8u;                                                    \
    V1 = CHARACTER_PART(A0);                                     \
    V0 = LHU(V1 + 0x0Eu);                                        \
    SH(V1 + 0x0Eu, V0 & 0xF8FFu, pc);                            \
    if (V0 & 0x2800u) {                                          \
        SH(V1 + 0x0Eu, (V0 & 0xF8FFu) | (set), pc);              \
        SB(SIDE(A0) + 0x14u, (value), pc);                       \
    }                                                            \
    SP += 8u;                                                    \
    RETURN()

enum { C_43D64 = PSX_KCOST(24, 2) };
PSX_ROUTINE(func_80043D64) {
    PSX_ENTER(func_80043D64);
    BLOCK(43D64);
    COLLECT_FLAG(0x0100u, 0xB4u, 43D64);
}

enum { C_43DC4 = PSX_KCOST(24, 2) };
PSX_ROUTINE(func_80043DC4) {
    PSX_ENTER(func_80043DC4);
    BLOCK(43DC4);
    COLLECT_FLAG(0x0200u, 0xF0u, 43DC4);
}

enum { C_43E24 = PSX_KCOST(23, 3) };

/* The character's current value raised by half its maximum, capped. */
PSX_ROUTINE(func_80043E24) {
    PSX_ENTER(func_80043E24);
    BLOCK(43E24);
    SP -= 8u;
    V1 = SIDE(A0);
    A1 = LH(V1 + 0x0Cu);
    SH(V1 + 0x0Eu, LHU(V1 + 0x0Eu) + (uint32_t)((int32_t)A1 >> 1), 43E24);
    if (SLT(A1, LH(V1 + 0x0Eu))) SH(V1 + 0x0Eu, A1, 43E24);
    SP += 8u;
    RETURN();
}

enum { C_43E80 = PSX_KCOST(14, 1) };

/* The character's counter byte raised, up to 0x45. */
PSX_ROUTINE(func_80043E80) {
    PSX_ENTER(func_80043E80);
    BLOCK(43E80);
    V1 = 0x800DCCECu + A0;
    V0 = LBU(V1);
    if (V0 <= 0x44u) SB(V1, V0 + 1u, 43E80);
    RETURN();
}

/* ---- Object from a data block and the carried object -------------------------- */

enum {
    C_4524C = PSX_KCOST(8, 0),
    C_45250 = PSX_KCOST(5, 0),
    C_45254 = PSX_KCOST(6, 1),
    C_45258 = PSX_KCOST(26, 6),
};

/* A free object record bound to block a1 at source a0's position, motion
 * 0, following the source; v0 = the record, or 0. s0 = record, s1 =
 * source, s2 = block. */
PSX_ROUTINE(func_8004524C) {
    PSX_ENTER(func_8004524C);
    BLOCK(4524C);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 4524C);
    S1 = A0;
    S2 = A1;
    SCALL(F_FREE_RECORD, 45250);
    S0 = V0;
    if (S0 == 0u) goto out;
    A0 = S0;
    A1 = S2;
    SCALL(F_BIND, 45254);
    V0 = 0u;
    if (LBU(S0 + 0x62u) == 0u) goto out;
    S2 = LW(S0 + 0x54u);
    A0 = S0;
    A1 = 0u;
    SCALL(F_MOTION, 45258);
    for (T0 = 0; T0 < 12u; T0 += 4u) {
        V1 = LH(S1 + 0x18u + T0);
        SH(S2 + 0x1Au + T0, V1, 45258);
        SW(S0 + 0x18u + T0, V1, 45258);
    }
    SW(S0 + 0x78u, S1, 45258);
    SH(S2 + 0x0Cu, 0x25u, 45258);
    SH(S2 + 0x42u, 1u, 45258);
    V0 = S0;
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

enum {
    C_4531C = PSX_KCOST(16, 5),
    C_45320 = PSX_KCOST(3, 1),
    C_45324 = PSX_KCOST(3, 1),
};

/* Object a0 on its owner: the owner's position and heading, the matrix
 * rebuilt; released once the owner or its first part's state (below 7) is
 * gone. */
PSX_ROUTINE(func_8004531C) {
    PSX_ENTER(func_8004531C);
    BLOCK(4531C);
    SP -= 0x18u;
    SAVE(0x10u, RA, 4531C);
    V1 = LW(A0 + 0x78u);
    V0 = LW(V1 + 0x54u);
    if (SLT(LH(V0 + 0x42u), 7u) || V0 == 0u || V1 == 0u) {
        SCALL(F_RELEASE_RECORD, 45320);
        goto out;
    }
    for (T0 = 0; T0 < 12u; T0 += 4u) {
        T1 = LHU(V1 + 0x18u + T0);
        SH(A1 + 0x1Au + T0, T1, 4531C);
        SW(A0 + 0x18u + T0, SX16(T1), 4531C);
    }
    SH(A0 + 0x5Au, LHU(V1 + 0x5Au), 4531C);
    A1 = A0 + 4u;
    A0 += 0x58u;
    SCALL(F_MATRIX, 45324);
out:
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- First part into a sprite ------------------------------------------------------- */

enum {
    C_44590 = PSX_KCOST(16, 1),
    C_44594 = PSX_KCOST(40, 8),
};

/* The record's first part drawn as a palette-row sprite effect (subtractive
 * page for row 0xF9) with fixed collision extents and side entry; v0 = 4
 * x the record's index. s0 = record, s1 = row, s2 = variant, s3 = part. */
PSX_ROUTINE(func_80044590) {
    PSX_ENTER(func_80044590);
    BLOCK(44590);
    SP -= 0x30u;
    SAVE(0x10u, S0, 44590);
    SAVE(0x14u, S1, 44590);
    SAVE(0x18u, S2, 44590);
    SAVE(0x1Cu, S3, 44590);
    SAVE(0x20u, S4, 44590);
    SAVE(0x28u, RA, 44590);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = LW(S0 + 0x54u);
    SH(S3 + 0x0Cu, 1u, 44590);
    A0 = 0u;
    A1 = S1 == 0xF9u ? 2u : 1u;
    A2 = 0x240u;
    A3 = 0x100u;
    SCALL(F_TPAGE, 44594);
    SH(S3 + 0x12u, V0, 44594);
    SB(S3 + 0x30u, 0x30u, 44594);
    SB(S3 + 0x31u, 0x18u, 44594);
    SB(S3 + 0x08u, 0x80u, 44594);
    SH(S3 + 0x10u, 1u, 44594);
    SH(S3 + 0x14u, 0x130u, 44594);
    SH(S3 + 0x16u, S1, 44594);
    SB(S3 + 0x0Bu, 0x80u, 44594);
    SB(S3 + 0x0Au, 0x80u, 44594);
    SB(S3 + 0x09u, 0x80u, 44594);
    SH(S3 + 0x1Au, LHU(S0 + 0x18u), 44594);
    SH(S3 + 0x1Eu, LHU(S0 + 0x1Cu), 44594);
    SH(S3 + 0x22u, LHU(S0 + 0x20u), 44594);
    SW(S3 + 0x34u, LW(0x80080B9Cu), 44594);
    SH(S3 + 0x4Au, (LHU(S3 + 0x4Au) | 0x1800u) & 0xBFFFu, 44594);
    SW(S3 + 0x38u, LW(LW(0x80080BA0u) + 4u * S2), 44594);
    SB(S0 + 0x63u, 0xD0u, 44594);
    SH(S0 + 0x66u, 0x260u, 44594);
    SH(S0 + 0x68u, 0x130u, 44594);
    SH(S0 + 0x64u, 0x130u, 44594);
    SH(SIDE_TABLE + 4u * LBU(S0 + 0x60u), 0x64u, 44594);
    V0 = LBU(S0 + 0x60u) << 2;
    SH(SIDE_TABLE + 2u + V0, 0x1Eu, 44594);
    LOAD(RA, 0x28u);
    LOAD(S4, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x30u;
    RETURN();
}

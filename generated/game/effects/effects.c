/* The game's sprite effects: the effect list runner, the per-frame
 * handlers of the eight effect types, the nine spawners that put effect
 * nodes on the sprite-effect list (list 3 of the node pool), and the
 * contact effect. Only the runner's handler return and the attachment
 * handler's trigonometry returns are given; every other call return and
 * loop head has a synthetic address (../README.md), and charges are
 * estimates. */
#include "generated/game/builders/builders.h"

#define F_TAKE_NODE 0x80013BF8u
#define F_RELEASE_NODE 0x80013C90u
#define F_COPY_NODE 0x800139C0u
#define F_RANDOM 0x800586C8u
#define F_SINE 0x80063E3Cu
#define F_COSINE 0x80063F18u
#define F_ATAN2 0x80060FB4u
#define F_SCENE_LIGHTS 0x80016078u
#define F_SHRINK_STEP 0x80039C70u

#define EFFECT_HEAD 0x800EAF64u /* head record of list 3 */
#define HANDLERS 0x800792F4u
#define FIXED_SETS 0x80080754u
#define FIXED_SCRIPTS 0x80080758u
#define ROW_SETS 0x80080B9Cu
#define ROW_SCRIPTS 0x80080BA0u
#define KIND_SIZES 0x8007888Cu
#define SIDES 0x800DCB64u
#define FIRST_OBJECT 0x800DB364u

/* A product divided by 4096, truncated toward zero. */
static inline uint32_t effects_div4096(uint32_t v) { return (uint32_t)((int32_t)(v + (SLT(v, 0u) ? 0xFFFu : 0u)) >> 12); }
#define DIV4096(v) effects_div4096(v)

/* ---- Effect list runner ----------------------------------------------------- */

enum {
    C_43EB8 = PSX_KCOST(10, 0),
    C_43EBC = PSX_KCOST(6, 2),
    C_43F04 = PSX_KCOST(3, 0),
    C_43F10 = PSX_KCOST(5, 3),
};

/* Every record from head 3 to the chain's end: the next record is read
 * first, then a record of type t runs the handler at 0x800792F4 + 4 t. */
PSX_ROUTINE(func_80043EB8) {
    PSX_ENTER(func_80043EB8);
    BLOCK(43EB8);
    SP -= 0x20u;
    SAVE(0x10u, S0, 43EBC);
    S0 = EFFECT_HEAD;
    SAVE(0x18u, RA, 43EC4);
    SAVE(0x14u, S1, 43ECC);
    S1 = HANDLERS;
    A0 = S0;
    SBLOCK(43EBC);
    V0 = LHU(A0 + 0x0Cu);
    S0 = LW(S0 + 4u);
    if (V0 == 0u) RGOTO(43F04);
    V0 = LW(S1 + (V0 << 2));
    RCALL(V0, 43F04);
    A0 = S0;
    if (S0 != 0u) RGOTO(43EBC);
    FRAME_CLOSE(0x20u, 0x10u, 2, 0);
    RETURN();
}

/* ---- Record-following handlers ---------------------------------------------- */

/* Node +0x1A, +0x1E, +0x22 = the record's x, y and z (low halves). */
#define FOLLOW(node, rec, pc)                              \
    do {                                                   \
        SH((node) + 0x1Au, LHU((rec) + 0x18u), pc);        \
        SH((node) + 0x1Eu, LHU((rec) + 0x1Cu), pc);        \
        SH((node) + 0x22u, LHU((rec) + 0x20u), pc);        \
    } while (0)

enum {
    C_44824 = PSX_KCOST(24, 9),
    C_44828 = PSX_KCOST(4, 1),
};

/* Type 3: on the followed record, with its first part's scales unless that
 * part is a model part; ends with the part's state below 7, a missing part
 * or record, or a negative part word +0x68. */
PSX_ROUTINE(func_80044824) {
    PSX_ENTER(func_80044824);
    BLOCK(44824);
    SP -= 0x18u;
    SAVE(0x10u, RA, 44824);
    V1 = LW(A0 + 0x4Cu);
    V0 = LW(V1 + 0x54u);
    if (SLT(LH(V0 + 0x42u), 7u)) goto release;
    if (V0 == 0u || V1 == 0u || SLT(LW(V0 + 0x68u), 0u)) goto release;
    FOLLOW(A0, V1, 44824);
    if ((LHU(V0 + 0x4Au) & 0x4000u) == 0u) {
        SB(A0 + 0x30u, LBU(V0 + 0x30u), 44824);
        SB(A0 + 0x31u, LBU(V0 + 0x31u), 44824);
    }
    goto out;
release:
    SCALL(F_RELEASE_NODE, 44828);
out:
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

enum {
    C_451E8 = PSX_KCOST(16, 6),
    C_451EC = PSX_KCOST(4, 1),
};

/* Type 7: on the followed record while its first part's state is 0x18. */
PSX_ROUTINE(func_800451E8) {
    PSX_ENTER(func_800451E8);
    BLOCK(451E8);
    SP -= 0x18u;
    SAVE(0x10u, RA, 451E8);
    V1 = LW(A0 + 0x4Cu);
    FOLLOW(A0, V1, 451E8);
    if (LH(LW(V1 + 0x54u) + 0x42u) == 0x18u) goto out;
    SCALL(F_RELEASE_NODE, 451EC);
out:
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

enum {
    C_44F60 = PSX_KCOST(34, 10),
    C_44F64 = PSX_KCOST(24, 6),
    C_44F68 = PSX_KCOST(8, 4),
};

/* Type 6: at the middle of the followed record's span; grows to 0x60,
 * pulses with a sine of its counter until the record's part leaves its
 * state, then shrinks by 4 and ends below 0x10. s0 = node, s1 = record, s2
 * = its first part. */
PSX_ROUTINE(func_80044F60) {
    PSX_ENTER(func_80044F60);
    BLOCK(44F60);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 44F60);
    S0 = A0;
    S1 = LW(S0 + 0x4Cu);
    SH(S0 + 0x1Au, LHU(S1 + 0x18u), 44F60);
    SH(S0 + 0x1Eu, LHU(S1 + 0x1Cu) - (uint32_t)((int32_t)LH(S1 + 0x66u) >> 1), 44F60);
    SH(S0 + 0x22u, LHU(S1 + 0x20u), 44F60);
    S2 = LW(S1 + 0x54u);
    V1 = LHU(S0 + 0x42u);
    if (V1 == 0u) {
        V0 = (LBU(S0 + 0x30u) + 8u) & 0xFFu;
        SB(S0 + 0x30u, V0, 44F60);
        if (V0 > 0x60u) {
            SB(S0 + 0x30u, 0x60u, 44F60);
            SH(S0 + 0x50u, 0u, 44F60);
            SH(S0 + 0x42u, V1 + 1u, 44F60);
        }
        goto heights;
    }
    if (V1 != 1u) goto shrink;
    V0 = LHU(S0 + 0x50u) + 1u;
    SH(S0 + 0x50u, V0, 44F60);
    A0 = SX16(V0) << 8;
    SCALL(F_SINE, 44F64);
    if (SLT(V0, 0u)) V0 += 0xFFu;
    SB(S0 + 0x30u, (uint32_t)((int32_t)V0 >> 8) + 0x60u, 44F64);
    V1 = LB(SIDES + 24u * LBU(S1 + 0x60u) + 0x15u);
    if (V1 != 0x0Eu && SLT(LH(S2 + 0x42u), 25u)) goto advance;
    if (S2 == 0u || S1 == 0u || SLT(LW(S2 + 0x68u), 0u)) goto advance;
    goto heights;
advance:
    SH(S0 + 0x42u, LHU(S0 + 0x42u) + 1u, 44F64);
    goto heights;
shrink:
    V0 = (LBU(S0 + 0x30u) - 4u) & 0xFFu;
    SB(S0 + 0x30u, V0, 44F60);
    if (V0 > 0x0Fu) goto heights;
    A0 = S0;
    SCALL(F_RELEASE_NODE, 44F68);
    goto out;
heights:
    SB(S0 + 0x31u, LBU(S0 + 0x30u) >> 1, 44F64);
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

/* ---- Attachment-point handler ---------------------------------------------- */

#define POINT_TABLES 0x80148108u

enum {
    C_44318 = PSX_KCOST(52, 14),
    C_4431C = PSX_KCOST(10, 6),
    C_444E0 = PSX_KCOST(4, 0),
    C_444EC = PSX_KCOST(17, 1),
    C_44530 = PSX_KCOST(4, 0),
    C_4453C = PSX_KCOST(21, 7),
};

/* (v x sc + 25) / 50, truncated toward zero. */
#define POINT_SCALE(dst, v, sc)                                                     \
    do {                                                                           \
        T9 = MUL((v), (sc)) + 25u;                                                 \
        PSX_MULT(T9, 0x51EB851Fu);                                                 \
        MFHI(dst);                                                                 \
        (dst) = (uint32_t)(((int32_t)(dst) >> 4) - ((int32_t)T9 >> 31));          \
    } while (0)

/* Type 2: grows toward its target scale and rides on the point of the
 * record's motion table for its first part's frame, scaled by the part
 * and turned by the heading; ends with a motion above 0x1A, a frame
 * without a point or a part state below 25. s0 = node, s1 = record (then
 * a trigonometric result), s2 = ox, s3 = oz, s4 = heading. */
PSX_ROUTINE(func_80044318) {
    PSX_ENTER(func_80044318);
    BLOCK(44318);
    SP -= 0x28u;
    SAVE(0x1Cu, S3, 44318);
    SAVE(0x24u, RA, 44318);
    SAVE(0x20u, S4, 44318);
    SAVE(0x18u, S2, 44318);
    SAVE(0x14u, S1, 44318);
    SAVE(0x10u, S0, 44318);
    S0 = A0;
    S1 = LW(S0 + 0x58u);
    if (LBU(S1 + 0x61u) > 0x1Au) goto release;
    V0 = LW(S0 + 0x60u);
    if (SLT(LBU(S0 + 0x30u), V0)) SB(S0 + 0x30u, LBU(S0 + 0x30u) + (uint32_t)((int32_t)V0 >> 3), 44318);
    SB(S0 + 0x31u, LBU(S0 + 0x30u) >> 1, 44318);
    V1 = LW(S1 + 0x54u);
    T0 = LW(POINT_TABLES + 4u * LBU(S1 + 0x61u)) + 8u * LH(V1 + 0x3Cu);
    if (LH(T0 + 6u) == 0x7FFFu) goto release;
    if (SLT(LH(V1 + 0x42u), 25u)) goto release;
    T1 = LBU(V1 + 0x31u);
    if (T1 < 100u) T1 += (100u - T1) >> 1;
    FOLLOW(S0, S1, 44318);
    POINT_SCALE(V0, LH(T0 + 2u), T1);
    SH(S0 + 0x1Eu, LHU(S0 + 0x1Eu) + V0, 44318);
    POINT_SCALE(S2, LH(T0), T1);
    S2 = SX16(S2);
    POINT_SCALE(S3, LH(T0 + 4u), T1);
    S3 = SX16(S3);
    S4 = LH(S1 + 0x5Au);
    A0 = S4;
    RCALL(F_COSINE, 444E0);
    S1 = V0;
    A0 = S4;
    RCALL(F_SINE, 444EC);
    V0 = MUL_ADD(S1, S2, V0, S3);
    SH(S0 + 0x1Au, LHU(S0 + 0x1Au) + DIV4096(V0), 444EC);
    A0 = S4;
    RCALL(F_SINE, 44530);
    S1 = V0;
    A0 = S4;
    RCALL(F_COSINE, 4453C);
    V0 = MUL_SUB(S2, S1, S3, V0);
    SH(S0 + 0x22u, LHU(S0 + 0x22u) - DIV4096(V0), 4453C);
    goto out;
release:
    A0 = S0;
    SCALL(F_RELEASE_NODE, 4431C);
out:
    FRAME_CLOSE(0x28u, 0x10u, 5, 0);
    RETURN();
}

/* ---- Drifting, shrinking and scripted handlers ---------------------------- */

#define CIRCLED_RECORD 0x800DB100u

enum {
    C_44D34 = PSX_KCOST(24, 8),
    C_44D38 = PSX_KCOST(4, 0),
    C_44D3C = PSX_KCOST(8, 1),
    C_44D40 = PSX_KCOST(20, 4),
    C_44D44 = PSX_KCOST(8, 4),
};

/* Type 5: drifts in x and z at the circled record's speed on a course 0x155
 * off the line toward it (or along its heading), growing and fading; ends
 * when the colour reaches 0. s0 = node, s1 = speed, s2 = angle. */
PSX_ROUTINE(func_80044D34) {
    PSX_ENTER(func_80044D34);
    BLOCK(44D34);
    SP -= 0x20u;
    SAVE(0x10u, S0, 44D34);
    SAVE(0x14u, S1, 44D34);
    SAVE(0x1Cu, RA, 44D34);
    SAVE(0x18u, S2, 44D34);
    S0 = A0;
    V1 = LW(CIRCLED_RECORD);
    S1 = (uint32_t)((int32_t)LW(V1 + 0x70u) >> 9);
    if (SLT(LW(LW(V1 + 0x54u) + 0x68u), 0u)) {
        S2 = LH(V1 + 0x5Au);
        goto turned;
    }
    A0 = LW(V1 + 0x18u) - LH(S0 + 0x1Au);
    A1 = LW(V1 + 0x20u) - LH(S0 + 0x22u);
    SCALL(F_ATAN2, 44D38);
    S2 = SX16(V0 + 0x155u);
turned:
    A0 = S2;
    SCALL(F_SINE, 44D3C);
    SW(S0 + 0x18u, LW(S0 + 0x18u) + MUL(S1, V0), 44D3C);
    A0 = S2;
    SCALL(F_COSINE, 44D40);
    V1 = (LBU(S0 + 0x30u) + 2u) & 0xFFu;
    SB(S0 + 0x30u, V1, 44D40);
    SB(S0 + 0x31u, V1 >> 1, 44D40);
    V1 = LBU(S0 + 0x0Bu) - 8u;
    SB(S0 + 0x09u, V1, 44D40);
    SB(S0 + 0x0Bu, V1, 44D40);
    SB(S0 + 0x0Au, V1, 44D40);
    SW(S0 + 0x20u, LW(S0 + 0x20u) + MUL(S1, V0), 44D40);
    if (LBU(S0 + 0x09u) != 0u) goto out;
    A0 = S0;
    SCALL(F_RELEASE_NODE, 44D44);
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

enum {
    C_44A50 = PSX_KCOST(7, 1),
    C_44A54 = PSX_KCOST(4, 1),
};

/* Type 4: the shared shrink step by the node's step halfword (no record:
 * the node ends once the step reaches its width). */
PSX_ROUTINE(func_80044A50) {
    PSX_ENTER(func_80044A50);
    BLOCK(44A50);
    SP -= 0x18u;
    SAVE(0x10u, RA, 44A50);
    A1 = A0;
    A2 = LH(A0 + 0x52u);
    A0 = 0u;
    SCALL(F_SHRINK_STEP, 44A54);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

enum {
    C_441F0 = PSX_KCOST(12, 3),
    C_441F4 = PSX_KCOST(4, 1),
};

/* Type 1: ends at the end mark of its frame script. */
PSX_ROUTINE(func_800441F0) {
    PSX_ENTER(func_800441F0);
    BLOCK(441F0);
    SP -= 0x18u;
    SAVE(0x10u, RA, 441F0);
    V0 = LH(A0 + 0x3Cu);
    V1 = LW(A0 + 0x38u);
    if (!SLT(LH(V1 + (V0 << 2)), 0u)) goto out;
    SCALL(F_RELEASE_NODE, 441F4);
out:
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Flashing light ------------------------------------------------------------ */

#define LIGHT2 0x800CE508u
#define LIGHT_BLOCK 0x800CE4A8u
#define LIGHT_END_WORD 0x800DB0CCu

enum {
    C_45410 = PSX_KCOST(22, 2),
    C_45414 = PSX_KCOST(6, 0),
    C_45418 = PSX_KCOST(12, 2),
    C_4541C = PSX_KCOST(4, 0),
    C_45420 = PSX_KCOST(10, 4),
};

/* Type 8: light 2 on or off by the counter's pattern (single flashes at
 * 0..7, random flicker at 0xF0..0xFF), the light directions refreshed;
 * once the halfword 0x800DB0CC reaches 2 the light goes off and the node
 * ends. s0 = node, s1 = counter, s2 = light value. */
PSX_ROUTINE(func_80045410) {
    PSX_ENTER(func_80045410);
    BLOCK(45410);
    SP -= 0x20u;
    SAVE(0x14u, S1, 45410);
    SAVE(0x1Cu, RA, 45410);
    SAVE(0x18u, S2, 45410);
    SAVE(0x10u, S0, 45410);
    S0 = A0;
    SW(LIGHT2 + 4u, 0u, 45410);
    S1 = LHU(S0 + 0x50u);
    S2 = 0u;
    if ((S1 & 0xF8u) == 0u) {
        if (S1 & 1u) S2 = 0xFFu;
        goto set;
    }
    if ((S1 & 0xF0u) != 0xF0u) goto set;
    SCALL(F_RANDOM, 45414);
    if (V0 & 3u) S2 = 0xFFu;
set:
    SB(LIGHT2 + 0x0Cu, S2, 45410);
    SW(LIGHT2 + 0x14u, 100u, 45410);
    SW(LIGHT2 + 0x10u, 0u, 45410);
    SB(LIGHT2 + 0x0Eu, S2, 45410);
    SB(LIGHT2 + 0x0Du, S2, 45410);
    A0 = LIGHT_BLOCK;
    SCALL(F_SCENE_LIGHTS, 45418);
    SH(S0 + 0x50u, S1 + 1u, 45418);
    if (LHU(LIGHT_END_WORD) < 2u) goto out;
    SB(LIGHT2 + 0x0Cu, 0u, 45418);
    SB(LIGHT2 + 0x0Eu, 0u, 45418);
    SB(LIGHT2 + 0x0Du, 0u, 45418);
    A0 = LIGHT_BLOCK;
    SCALL(F_SCENE_LIGHTS, 4541C);
    A0 = S0;
    SCALL(F_RELEASE_NODE, 45420);
out:
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

/* ---- Spawners ------------------------------------------------------------------ */

/* The drawing fields every sprite effect gets: page, flags OR f, scales,
 * depth bias, semi-transparency, palette, neutral colour. */
#define EFFECT_LOOK(n, page, f, w, h, bias, semi, row, pc) \
    do {                                                  \
        SH((n) + 0x12u, (page), pc);                      \
        SH((n) + 0x4Au, LHU((n) + 0x4Au) | (f), pc);       \
        SB((n) + 0x30u, (w), pc);                         \
        SB((n) + 0x31u, (h), pc);                         \
        SB((n) + 0x08u, (bias), pc);                      \
        SH((n) + 0x10u, (semi), pc);                      \
        SH((n) + 0x14u, 0x130u, pc);                      \
        SH((n) + 0x16u, (row), pc);                       \
        SB((n) + 0x0Bu, 0x80u, pc);                       \
        SB((n) + 0x0Au, 0x80u, pc);                       \
        SB((n) + 0x09u, 0x80u, pc);                       \
    } while (0)
/* The integer position (16-bit stores). */
#define EFFECT_AT(n, x, y, z, pc)        \
    do {                                 \
        SH((n) + 0x1Au, (x), pc);        \
        SH((n) + 0x1Eu, (y), pc);        \
        SH((n) + 0x22u, (z), pc);        \
    } while (0)
/* The script state of a fixed effect cleared. */
#define SCRIPT_RESET(n, pc)              \
    do {                                 \
        SH((n) + 0x32u, 0u, pc);         \
        SH((n) + 0x3Cu, 0u, pc);         \
        SH((n) + 0x3Eu, 0u, pc);         \
        SH((n) + 0x40u, 0u, pc);         \
        SH((n) + 0x48u, 0u, pc);         \
    } while (0)
#define FIXED_SCRIPT(k) LW(LW(FIXED_SCRIPTS) + 4u * (k))
#define ROW_SCRIPT(k) LW(LW(ROW_SCRIPTS) + 4u * (k))
/* The size byte of the kind of a part node. */
#define KIND_SIZE(part) LBU(KIND_SIZES + LHU((part) + 0x0Cu))

/* Frames of the one-node spawners: s0 = record, s1 = row, s2 = variant,
 * ra; 32 bytes. */
#define SPAWN_ENTER(at)                  \
    FRAME_OPEN(0x20u, 0x10u, 3, 0, at);  \
    S0 = A0;                             \
    S1 = A1;                             \
    S2 = A2
#define SPAWN_LEAVE()                    \
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);     \
    RETURN()
/* A node for list 3, returning to x; none: v0 = `empty` and out. */
#define SPAWN_TAKE(x, empty)             \
    A0 = 3u;                             \
    SCALL(F_TAKE_NODE, x);               \
    if (V0 == 0u) {                      \
        V0 = (empty);                    \
        goto out;                        \
    }
/* The palette-row effect's sprite-set table, its variant's script and
 * the followed record. */
#define ROW_SPRITES(n, pc)                         \
    do {                                           \
        SW((n) + 0x34u, LW(ROW_SETS), pc);         \
        SW((n) + 0x38u, ROW_SCRIPT(S2), pc);       \
        SW((n) + 0x4Cu, S0, pc);                   \
    } while (0)
/* The type, also left in v0. */
#define TYPE_RESULT(n, t, pc)           \
    do {                                \
        V1 = (t);                       \
        SH((n) + 0x0Cu, V1, pc);        \
        V0 = V1;                        \
    } while (0)

enum {
    C_43F24 = PSX_KCOST(8, 0),
    C_43F28 = PSX_KCOST(36, 6),
};

/* Type 1 at the record, 0x100 above it: the fixed effect with script 0. */
PSX_ROUTINE(func_80043F24) {
    PSX_ENTER(func_80043F24);
    BLOCK(43F24);
    SPAWN_ENTER(43F24);
    SPAWN_TAKE(43F28, 0u);
    EFFECT_LOOK(V0, 0x39u, 0x1000u, 0x18u, 0x0Cu, 0u, 1u, 0xF0u, 43F28);
    EFFECT_AT(V0, LHU(S0 + 0x18u), LHU(S0 + 0x1Cu) - 0x100u, LHU(S0 + 0x20u), 43F28);
    SW(V0 + 0x34u, LW(FIXED_SETS), 43F28);
    SW(V0 + 0x38u, FIXED_SCRIPT(0u), 43F28);
    SCRIPT_RESET(V0, 43F28);
    SH(V0 + 0x0Cu, 1u, 43F28);
out:
    SPAWN_LEAVE();
}

enum {
    C_44004 = PSX_KCOST(8, 0),
    C_44008 = PSX_KCOST(38, 7),
    C_4400C = PSX_KCOST(5, 0),
    C_44010 = PSX_KCOST(8, 3),
    C_44014 = PSX_KCOST(36, 6),
};

/* Three type-1 nodes: two at height 0 one radius either side of the record
 * (the second a copy of the first), one 0x100 above it; v0 = the third.
 * s0 = record, s1 = the first node. */
PSX_ROUTINE(func_80044004) {
    PSX_ENTER(func_80044004);
    BLOCK(44004);
    SPAWN_ENTER(44004);
    SPAWN_TAKE(44008, 0u);
    S1 = V0;
    EFFECT_LOOK(S1, 0x39u, 0x1000u, 0x18u, 0x0Cu, 0u, 1u, 0xF0u, 44008);
    EFFECT_AT(S1, LHU(S0 + 0x18u) - LHU(S0 + 0x68u), 0u, LHU(S0 + 0x20u), 44008);
    SW(S1 + 0x34u, LW(FIXED_SETS), 44008);
    SW(S1 + 0x38u, FIXED_SCRIPT(1u), 44008);
    SCRIPT_RESET(S1, 44008);
    SH(S1 + 0x0Cu, 1u, 44008);
    SPAWN_TAKE(4400C, 0u);
    S2 = V0;
    A0 = S2;
    A1 = S1;
    SCALL(F_COPY_NODE, 44010);
    SH(S2 + 0x1Au, LHU(S2 + 0x1Au) + 2u * LHU(S0 + 0x68u), 44010);
    SPAWN_TAKE(44014, 0u);
    EFFECT_LOOK(V0, 0x39u, 0x1000u, 0x18u, 0x0Cu, 0u, 1u, 0xF0u, 44014);
    EFFECT_AT(V0, LHU(S0 + 0x18u), LHU(S0 + 0x1Cu) - 0x100u, LHU(S0 + 0x20u), 44014);
    SW(V0 + 0x34u, LW(FIXED_SETS), 44014);
    SW(V0 + 0x38u, FIXED_SCRIPT(0u), 44014);
    SCRIPT_RESET(V0, 44014);
    SH(V0 + 0x0Cu, 1u, 44014);
out:
    SPAWN_LEAVE();
}

enum {
    C_44230 = PSX_KCOST(8, 0),
    C_44234 = PSX_KCOST(36, 9),
};

/* Type 2 on the record's attachment point, growing toward the size of the
 * kind of the first part of the record it was made at. */
PSX_ROUTINE(func_80044230) {
    PSX_ENTER(func_80044230);
    BLOCK(44230);
    SPAWN_ENTER(44230);
    SPAWN_TAKE(44234, 0u);
    EFFECT_LOOK(V0, 0x39u, 0x1800u, 0u, 0u, 0x80u, 1u, S1, 44234);
    SW(V0 + 0x34u, LW(ROW_SETS), 44234);
    SW(V0 + 0x38u, ROW_SCRIPT(S2), 44234);
    SW(V0 + 0x58u, S0, 44234);
    SW(V0 + 0x60u, KIND_SIZE(LW(LW(S0 + 0x78u) + 0x54u)), 44234);
    SH(V0 + 0x0Cu, 2u, 44234);
out:
    SPAWN_LEAVE();
}

/* Page and flags by the palette row: the subtractive row 0xF9 alone, any
 * other additive with its subtractive copy. */
#define ROW_LOOK(n, is_f9, pc)                                            \
    do {                                                                  \
        if (is_f9) {                                                      \
            SH((n) + 0x12u, 0x59u, pc);                                   \
            SH((n) + 0x4Au, LHU((n) + 0x4Au) | 0x1000u, pc);              \
        } else {                                                          \
            SH((n) + 0x12u, 0x39u, pc);                                   \
            SH((n) + 0x4Au, LHU((n) + 0x4Au) | 0x1800u, pc);              \
        }                                                                 \
    } while (0)
/* The rest of a palette-row effect's look. */
#define ROW_REST(n, row, pc)                    \
    do {                                        \
        SB((n) + 0x08u, 0x80u, pc);             \
        SH((n) + 0x10u, 1u, pc);                \
        SH((n) + 0x14u, 0x130u, pc);            \
        SH((n) + 0x16u, (row), pc);             \
        SB((n) + 0x0Bu, 0x80u, pc);             \
        SB((n) + 0x0Au, 0x80u, pc);             \
        SB((n) + 0x09u, 0x80u, pc);             \
    } while (0)

enum {
    C_446E8 = PSX_KCOST(8, 0),
    C_446EC = PSX_KCOST(40, 10),
};

/* Type 3 following the record, sized by its first part's kind; v0 = 3, or
 * 0xF9 when the pool is empty. */
PSX_ROUTINE(func_800446E8) {
    PSX_ENTER(func_800446E8);
    BLOCK(446E8);
    SPAWN_ENTER(446E8);
    SPAWN_TAKE(446EC, 0xF9u);
    ROW_LOOK(V0, S1 == 0xF9u, 446EC);
    SH(V0 + 0x4Au, LHU(V0 + 0x4Au) & 0xBFFFu, 446EC);
    SB(V0 + 0x30u, KIND_SIZE(LW(S0 + 0x54u)), 446EC);
    SB(V0 + 0x31u, LBU(V0 + 0x30u) >> 1, 446EC);
    ROW_REST(V0, S1, 446EC);
    EFFECT_AT(V0, LHU(S0 + 0x18u), LHU(S0 + 0x1Cu), LHU(S0 + 0x20u), 446EC);
    ROW_SPRITES(V0, 446EC);
    TYPE_RESULT(V0, 3u, 446EC);
out:
    SPAWN_LEAVE();
}

enum {
    C_448E0 = PSX_KCOST(8, 0),
    C_448E4 = PSX_KCOST(44, 10),
};

/* Type 4 at the record (0x200 higher on a character) shrinking by 1 or 4
 * a frame; its width from the record's first part (0x20 for a model part,
 * halved for variant 0). v0 = the node, or 0. */
PSX_ROUTINE(func_800448E0) {
    PSX_ENTER(func_800448E0);
    BLOCK(448E0);
    SPAWN_ENTER(448E0);
    SPAWN_TAKE(448E4, 0u);
    ROW_LOOK(V0, (S1 & 0xFFFFu) == 0xF9u, 448E4);
    V1 = LW(S0 + 0x54u);
    if (LHU(V1 + 0x4Au) & 0x4000u) {
        SB(V0 + 0x30u, 0x20u, 448E4);
    } else {
        SB(V0 + 0x30u, LBU(V1 + 0x30u), 448E4);
        if (S2 == 0u) SB(V0 + 0x30u, LBU(V0 + 0x30u) >> 1, 448E4);
    }
    SB(V0 + 0x08u, 0x80u, 448E4);
    SH(V0 + 0x10u, 1u, 448E4);
    SH(V0 + 0x14u, 0x130u, 448E4);
    SH(V0 + 0x16u, S1, 448E4);
    SB(V0 + 0x0Bu, 0x80u, 448E4);
    SB(V0 + 0x0Au, 0x80u, 448E4);
    SB(V0 + 0x09u, 0x80u, 448E4);
    SB(V0 + 0x31u, LBU(V0 + 0x30u) >> 1, 448E4);
    EFFECT_AT(V0, LHU(S0 + 0x18u), LHU(S0 + 0x1Cu), LHU(S0 + 0x20u), 448E4);
    SW(V0 + 0x34u, LW(ROW_SETS), 448E4);
    SW(V0 + 0x38u, ROW_SCRIPT(S2), 448E4);
    SH(V0 + 0x0Cu, 4u, 448E4);
    if (S0 < FIRST_OBJECT) {
        SH(V0 + 0x52u, 1u, 448E4);
        SH(V0 + 0x1Eu, LHU(V0 + 0x1Eu) - 0x200u, 448E4);
    } else {
        SH(V0 + 0x52u, 4u, 448E4);
    }
out:
    SPAWN_LEAVE();
}

enum {
    C_44C54 = PSX_KCOST(8, 0),
    C_44C58 = PSX_KCOST(36, 6),
};

/* Type 5 at the record: the fixed effect with script 3, drifting. */
PSX_ROUTINE(func_80044C54) {
    PSX_ENTER(func_80044C54);
    BLOCK(44C54);
    SPAWN_ENTER(44C54);
    SPAWN_TAKE(44C58, 0u);
    EFFECT_LOOK(V0, 0x39u, 0x1000u, 8u, 4u, 0u, 1u, 0xF0u, 44C58);
    EFFECT_AT(V0, LHU(S0 + 0x18u), LHU(S0 + 0x1Cu), LHU(S0 + 0x20u), 44C58);
    SW(V0 + 0x34u, LW(FIXED_SETS), 44C58);
    SW(V0 + 0x38u, FIXED_SCRIPT(3u), 44C58);
    SCRIPT_RESET(V0, 44C58);
    SH(V0 + 0x0Cu, 5u, 44C58);
out:
    SPAWN_LEAVE();
}

enum {
    C_44E34 = PSX_KCOST(8, 0),
    C_44E38 = PSX_KCOST(40, 8),
};

/* Type 6 at the middle of the record's span, following it; v0 = 6, or
 * 0xF9 when the pool is empty. */
PSX_ROUTINE(func_80044E34) {
    PSX_ENTER(func_80044E34);
    BLOCK(44E34);
    SPAWN_ENTER(44E34);
    SPAWN_TAKE(44E38, 0xF9u);
    ROW_LOOK(V0, S1 == 0xF9u, 44E38);
    SH(V0 + 0x4Au, LHU(V0 + 0x4Au) & 0xBFFFu, 44E38);
    SB(V0 + 0x30u, 0x10u, 44E38);
    SB(V0 + 0x31u, 8u, 44E38);
    ROW_REST(V0, S1, 44E38);
    EFFECT_AT(V0, LHU(S0 + 0x18u), LHU(S0 + 0x1Cu) - (uint32_t)((int32_t)LH(S0 + 0x66u) >> 1),
              LHU(S0 + 0x20u), 44E38);
    ROW_SPRITES(V0, 44E38);
    TYPE_RESULT(V0, 6u, 44E38);
out:
    SPAWN_LEAVE();
}

enum {
    C_4510C = PSX_KCOST(8, 0),
    C_45110 = PSX_KCOST(38, 7),
};

/* Type 7 following the record, opaque; v0 = 7, or 0x39 when the pool is
 * empty. */
PSX_ROUTINE(func_8004510C) {
    PSX_ENTER(func_8004510C);
    BLOCK(4510C);
    SPAWN_ENTER(4510C);
    SPAWN_TAKE(45110, 0x39u);
    SH(V0 + 0x12u, 0x39u, 45110);
    SH(V0 + 0x4Au, LHU(V0 + 0x4Au) | 0x1000u, 45110);
    SH(V0 + 0x4Au, LHU(V0 + 0x4Au) & 0xBFFFu, 45110);
    SB(V0 + 0x30u, 0x30u, 45110);
    SB(V0 + 0x31u, 0x18u, 45110);
    SB(V0 + 0x08u, 0x80u, 45110);
    SH(V0 + 0x14u, 0x130u, 45110);
    SH(V0 + 0x16u, 0xF0u, 45110);
    SB(V0 + 0x0Bu, 0x80u, 45110);
    SB(V0 + 0x0Au, 0x80u, 45110);
    SB(V0 + 0x09u, 0x80u, 45110);
    EFFECT_AT(V0, LHU(S0 + 0x18u), LHU(S0 + 0x1Cu), LHU(S0 + 0x20u), 45110);
    SW(V0 + 0x34u, LW(ROW_SETS), 45110);
    SW(V0 + 0x38u, LW(LW(ROW_SCRIPTS) + 0x24u), 45110);
    SW(V0 + 0x4Cu, S0, 45110);
    TYPE_RESULT(V0, 7u, 45110);
out:
    SPAWN_LEAVE();
}

enum {
    C_453D8 = PSX_KCOST(6, 0),
    C_453DC = PSX_KCOST(8, 1),
};

/* Type 8, the flashing light, with its counter at 0x10; v0 = 0x10, or 8
 * when the pool is empty. */
PSX_ROUTINE(func_800453D8) {
    PSX_ENTER(func_800453D8);
    BLOCK(453D8);
    SP -= 0x18u;
    SAVE(0x10u, RA, 453D8);
    SPAWN_TAKE(453DC, 8u);
    SH(V0 + 0x0Cu, 8u, 453DC);
    V1 = 0x10u;
    SH(V0 + 0x50u, V1, 453DC);
    V0 = V1;
out:
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Contact effect ------------------------------------------------------------ */

enum {
    C_44A78 = PSX_KCOST(20, 4),
    C_44A7C = PSX_KCOST(6, 1),
    C_44A80 = PSX_KCOST(12, 2),
    C_44A84 = PSX_KCOST(36, 14),
    C_44A88 = PSX_KCOST(14, 0),
    C_44A8C = PSX_KCOST(30, 6),
};

/* The span of a record: bottom = y + (+0x64), top = bottom - (+0x66),
 * signed 16-bit. */
#define SPAN_BOTTOM(rec) SX16(LHU((rec) + 0x1Cu) + LHU((rec) + 0x64u))
#define SPAN_TOP(rec) SX16(LHU((rec) + 0x1Cu) + LHU((rec) + 0x64u) - LHU((rec) + 0x66u))

/* One type-1 effect on record a0's radius toward record a1, at the middle
 * of the height the two spans share, palette row 0xF2 or 0xF4 at random;
 * v0 = the node's new flags, or 0. s0 = A (then the node), s1 = B (then
 * y), s2 = angle, s3 = x, s4 = z. */
PSX_ROUTINE(func_80044A78) {
    PSX_ENTER(func_80044A78);
    BLOCK(44A78);
    FRAME_OPEN(0x28u, 0x10u, 5, 0, 44A78);
    S0 = A0;
    S1 = A1;
    A0 = SX16(LHU(S1 + 0x20u) - LHU(S0 + 0x20u));
    A1 = SX16(LHU(S1 + 0x18u) - LHU(S0 + 0x18u));
    SCALL(F_ATAN2, 44A7C);
    S2 = SX16(V0);
    A0 = S2;
    SCALL(F_COSINE, 44A80);
    S3 = LHU(S0 + 0x18u) + DIV4096(MUL(V0, LH(S0 + 0x68u)));
    A0 = S2;
    SCALL(F_SINE, 44A84);
    S4 = LHU(S0 + 0x20u) + DIV4096(MUL(V0, LH(S0 + 0x68u)));
    T0 = SPAN_BOTTOM(S1);
    T1 = SPAN_BOTTOM(S0);
    T2 = SLT(T0, T1) ? T0 : T1;
    T0 = SPAN_TOP(S0);
    T1 = SPAN_TOP(S1);
    T3 = SLT(T0, T1) ? T1 : T0;
    S1 = (uint32_t)((int32_t)(T3 + T2) >> 1);
    SPAWN_TAKE(44A88, 0u);
    S0 = V0;
    SH(S0 + 0x12u, 0x39u, 44A88);
    SB(S0 + 0x30u, 0x30u, 44A88);
    SB(S0 + 0x31u, 0x18u, 44A88);
    SB(S0 + 0x08u, 1u, 44A88);
    SH(S0 + 0x10u, 1u, 44A88);
    SH(S0 + 0x14u, 0x130u, 44A88);
    SCALL(F_RANDOM, 44A8C);
    SH(S0 + 0x16u, 0xF2u + 2u * (V0 & 1u), 44A8C);
    SB(S0 + 0x0Bu, 0x80u, 44A8C);
    SB(S0 + 0x0Au, 0x80u, 44A8C);
    SB(S0 + 0x09u, 0x80u, 44A8C);
    EFFECT_AT(S0, S3, S1, S4, 44A8C);
    SW(S0 + 0x34u, LW(FIXED_SETS), 44A8C);
    V1 = LHU(S0 + 0x4Au) | 0x1800u;
    SH(S0 + 0x4Au, V1, 44A8C);
    SH(S0 + 0x0Cu, 1u, 44A8C);
    SW(S0 + 0x38u, FIXED_SCRIPT(2u), 44A8C);
    V0 = V1;
out:
    FRAME_CLOSE(0x28u, 0x10u, 5, 0);
    RETURN();
}

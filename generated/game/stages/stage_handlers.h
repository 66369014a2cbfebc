/* What the stage set-up handlers share: the tile packet table, the routines
 * they call, the upload of the stage's first three images, the byte lists
 * they store into the round block, the division by a reciprocal product,
 * the copy of a constant table by partial words and the placing of an
 * object at a table position and its type's height. */
#ifndef TAMARIND_GENERATED_GAME_STAGE_HANDLERS_H
#define TAMARIND_GENERATED_GAME_STAGE_HANDLERS_H

#include "generated/game/play.h"

#define TILES 0x800EB5B8u
#define HEIGHTS 0x800787C4u /* s16 per part type: an object's y */
#define OBJECT_SIDES 0x800DCBB4u
#define CREATED_RECORD 0x800DB100u
#define LIGHT0 0x800CE4D8u
#define LIGHT1 0x800CE4F0u
#define CAMERA_BLOCK 0x800CE4A8u

#define F_UPLOAD_IMAGE 0x80014280u
#define F_STAGE_MODEL 0x80032184u
#define F_BACKGROUND 0x8005E19Cu
#define F_MAP_MODEL 0x8005E124u
#define F_LINK_OBJECT 0x8005EB8Cu
#define F_LIGHTS_AIM 0x80016078u
#define F_EFFECT_NODE 0x800453D8u
#define F_LIGHT_FALL 0x80053A8Cu
#define F_PLACE_MODEL 0x80038D44u
#define F_FREE_RECORD 0x80038FC8u
#define F_FIRST_NODE 0x8002F948u
#define F_MATRIX 0x800632E0u
#define F_BIND 0x8002F4CCu
#define F_MOTION 0x8002F660u
#define F_COORD_INIT 0x8005DCA4u
#define F_TYPE6_OBJECT 0x800321E0u
#define F_CIRCLING 0x80034184u
#define F_SWAP_RECORD 0x80057AD8u
#define F_STAGE_OBJECT 0x80057194u
#define F_LINKED_OBJECT 0x80057C88u

/* A block at a given address of a routine written natively: its label and
 * charge, but no precise slice (the interpreter would find the guest's
 * registers other than the body keeps them). */
#define NBLOCK(x)     \
    L_800##x:         \
    psx_cpu_charge(C_##x)

/* The stage's first three images, palettes too, each call returning to the
 * next resume point (CALL is RCALL or SCALL). */
#define UPLOAD_IMAGES3(CALL, r1, r2, r3) \
    A0 = 0x80170000u;                    \
    A1 = 1u;                             \
    CALL(F_UPLOAD_IMAGE, r1);            \
    A0 = 0x80174220u;                    \
    A1 = 1u;                             \
    CALL(F_UPLOAD_IMAGE, r2);            \
    A0 = 0x80178440u;                    \
    A1 = 1u;                             \
    CALL(F_UPLOAD_IMAGE, r3)

/* Byte stores at base + offset in the order of a list of pairs. */
typedef struct {
    uint8_t at, value;
} StageByte;
#define STORE_BYTES(base, list, pc)                                              \
    for (uint32_t sb_i_ = 0; sb_i_ < sizeof(list) / sizeof((list)[0]); ++sb_i_) \
    SB((base) + (list)[sb_i_].at, (list)[sb_i_].value, pc)

/* dst := t / d for the divisor whose reciprocal product is magic >> 32 >>
 * shift, as the guest's multiply computes it (hi read back, corrected by
 * the dividend's sign). */
#define DIV_BY_PRODUCT(dst, t, magic, shift)    \
    do {                                        \
        PSX_MULT((t), (magic));                 \
        MFHI(dst);                              \
        (dst) = SRA((dst), (shift)) - SRA((t), 31u); \
    } while (0)

/* n bytes (a multiple of 4) copied as words of any alignment. */
#define COPY_ANY(dst, src, n, pc)                                 \
    for (uint32_t ca_i_ = 0; ca_i_ < (n); ca_i_ += 4u)             \
    STORE_ANY((dst) + ca_i_, LOAD_ANY((src) + ca_i_), pc)

/* A table copy in 16-byte steps from src (t0) to dst (t1) until t0 reaches
 * end (t2): by partial words from loop head u, or by words from loop head a
 * when dst is word-aligned; block j jumps on to the tail block. */
#define COPY_STEPS(src, dst, end, u, j, a, tail)                                 \
    T0 = (src);                                                                  \
    T1 = (dst);                                                                  \
    T2 = (end);                                                                  \
    if ((T1 & 3u) == 0u) RGOTO(a);                                               \
    RBLOCK(u);                                                                   \
    COPY_ANY(T1, T0, 16u, u);                                                    \
    T0 += 16u;                                                                   \
    T1 += 16u;                                                                   \
    if (T0 != T2) RGOTO(u);                                                      \
    RBLOCK(j);                                                                   \
    RGOTO(tail);                                                                 \
    RBLOCK(a);                                                                   \
    for (T3 = 0u; T3 < 16u; T3 += 4u) SW_AT(T1 + T3, LW(T0 + T3), G(a));         \
    T0 += 16u;                                                                   \
    T1 += 16u;                                                                   \
    if (T0 != T2) RGOTO(a);                                                      \
    RBLOCK(tail)

/* A free object record into rec and its first part node into node, the
 * calls returning to after_free and after_node; without either the object
 * is left out (the game would write it relative to guest address 0) and
 * the loop goes on at skip. */
#define TAKE_OBJECT(rec, node, after_free, after_node, skip) \
    RCALL(F_FREE_RECORD, after_free);                        \
    rec = V0;                                                \
    if (rec == 0u) {                                         \
        psx_play_note_guard(G(after_free), "object");        \
        RGOTO(skip);                                         \
    }                                                        \
    A0 = rec;                                                \
    RCALL(F_FIRST_NODE, after_node);                         \
    node = V0;                                               \
    if (node == 0u) {                                        \
        psx_play_note_guard(G(after_node), "object");        \
        RGOTO(skip);                                         \
    }

/* Record r with first part node n at the table position (x, z) of the
 * halfwords at xz, at the height of its type: the record's words and the
 * node's halves, in the game's order. */
#define PLACE_AT(r, n, type, xz, pc)        \
    do {                                    \
        T0 = LH(xz);                        \
        SW((r) + R_X, T0, pc);              \
        SH((n) + N_X, T0, pc);              \
        T0 = LH(HEIGHTS + 2u * (type));     \
        SW((r) + R_Y, T0, pc);              \
        SH((n) + 0x1Eu, T0, pc);            \
        T0 = LH((xz) + 2u);                 \
        SW((r) + R_Z, T0, pc);              \
        SH((n) + N_Z, T0, pc);              \
    } while (0)

#endif

/* What the contact, camera, decision and stage-object routines share: the
 * gameplay records and their part nodes, the round block's words, the
 * box-contact words, the decision records and the routines they call.
 * A field reached through a register is named by its offset, one reached
 * through its fixed address by that address. */
#ifndef TAMARIND_GENERATED_GAME_PLAY_H
#define TAMARIND_GENERATED_GAME_PLAY_H

#include "generated/game/builders/builders.h"
#include "play_log.h"

/* Round block (the first record follows it). */
#define ROUND_BLOCK 0x800DB090u
#define ROUND_COUNT 0x800DB0C9u /* u8 N: the leading records in play */

/* Gameplay records (0x80 bytes) and their fields. */
#define RECORD_BASE 0x800DB164u
#define OBJECT_BASE 0x800DB364u
#define RECORD_AT(k) (RECORD_BASE + 0x80u * (k))
#define RECORD_COUNT 52u
#define R_X 0x18u
#define R_Y 0x1Cu
#define R_Z 0x20u
#define R_PARENT 0x48u
#define R_NODE 0x54u
#define R_HEADING 0x5Au
#define R_NUMBER 0x60u
#define R_TOP 0x64u
#define R_HEIGHT 0x66u
#define R_RADIUS 0x68u
#define R_DEPTH 0x6Au
#define R_TOUCHED 0x6Cu
#define R_OWNER 0x6Du
#define R_LINK 0x78u

/* Part node fields. */
#define N_TYPE 0x0Cu
#define N_FLAGS 0x0Eu
#define N_X 0x1Au
#define N_Z 0x22u
#define N_SCALE 0x30u
#define N_STATE 0x42u
#define N_MARKS 0x4Au
#define N_ANCHOR 0x0100u

/* Side entries of the characters (24 bytes). */
#define SIDE_BASE 0x800DCB64u
#define SIDE_AT(n) (SIDE_BASE + 24u * (n))
#define SIDE0_IN_PLAY 0x800DCB68u

/* The box-contact words (also a scratch word of the decisions and scans). */
#define BOX_GAP_X 0x800CE6DCu
#define BOX_GAP_Z 0x800CE6E0u
#define BOX_SIDE_X 0x800CE6E4u
#define BOX_SIDE_Z 0x800CE6E8u

/* Decisions. */
#define DECISION_BASE 0x800DCC84u
#define DECISION_CONTROL 0x800DCCDCu
#define PREFER_FIRST 0x800DCD5Cu
#define DECISION_STEPS 0x800793B8u
#define TARGET_CHANCE 0x80080490u

/* Routines these call. */
#define F_RANDOM 0x800586C8u
#define F_ATAN2 0x80060FB4u
#define F_SQRT 0x800612BCu
#define F_SINE 0x80063E3Cu
#define F_COSINE 0x80063F18u
#define F_CONTACT 0x8002FE44u
#define F_BOX_CONTACT 0x8002FF9Cu
#define F_PUSH 0x800301D4u
#define F_BOX_PUSH 0x800303DCu
#define F_HIT 0x8002C2F8u
#define F_OBJECT_CONTACT 0x80043CB8u

/* A block at an entry whose routine is written natively: its charge, but no
 * precise slice (no guest code may run from inside a native body). */
#define EBLOCK(x) psx_cpu_charge(C_##x)

/* Vertical spans [y + top - height, y + top) of two records overlap (strict,
 * signed); tops and heights as the record fields give them. */
#define SPANS_OVERLAP(ya, ta, ha, yb, tb, hb)                                  \
    (SLT((ya) + (ta) - (ha), (yb) + (tb)) && SLT((yb) + (tb) - (hb), (ya) + (ta)))


#endif

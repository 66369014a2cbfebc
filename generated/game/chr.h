/* What the characters' code shares: the actor records, part nodes, side and
 * control entries and the globals around the state block at 0x800DB090, the
 * callees outside this code, and the frame every routine opens for the
 * s-registers and ra it keeps (s0.. from sp + 16, ra after them). */
#ifndef TAMARIND_GENERATED_GAME_CHR_H
#define TAMARIND_GENERATED_GAME_CHR_H

#include "builders.h"
#include "chr_log.h"

#define CHR_OPEN(size, n, pc) FRAME_OPEN((size), 0x10u, (n), 0, pc)
#define CHR_CLOSE(size, n) FRAME_CLOSE((size), 0x10u, (n), 0)

/* Records, entries and globals. */
#define RECORDS 0x800DB164u
#define FIRST_OBJECT 0x800DB364u
#define RECORD(i) (RECORDS + ((i) << 7))
#define SIDES 0x800DCB64u
#define SIDE(i) (SIDES + 24u * (i))
#define OBJECT_SIDES 0x800DCBB4u
#define CONTROLS 0x800DCC84u
#define MASKS 0x800DB090u
#define CHAR_COUNT 0x800DB0C9u
#define INPUT_GATE 0x800DB0CCu
#define REFILL 0x800DCCDCu
#define CYCLING 0x800DCD6Cu
#define CAMERA 0x800CE4CCu
#define HANDLERS 0x80078FE8u
#define MODE14_HANDLERS 0x80079094u
#define GLOBAL_MOTIONS 0x80148000u

/* Callees. */
#define F_NODE_ALLOC 0x80013BF8u
#define F_NODE_FREE 0x80013C90u
#define F_ANIM_STEP 0x800156ACu
#define F_MARKER 0x80017984u
#define F_AUDIO 0x80024ECCu
#define F_DECIDE 0x800353ECu
#define F_SPRITE_F5 0x800448E0u
#define F_ZERO 0x800586A8u
#define F_RANDOM 0x800586C8u
#define F_ATAN2 0x80060FB4u
#define F_MATRIX 0x800632E0u
#define F_SINE 0x80063E3Cu
#define F_COSINE 0x80063F18u
#define F_COORD_INIT 0x8005DCA4u
#define F_MODEL_MAP 0x8005E124u
#define F_MODEL_LINK 0x8005EB8Cu

/* Routines of this code that others of it call. */
#define F_BITS_OF 0x8002B730u
#define F_SET_SCALE 0x8002F490u
#define F_RELEASE 0x8002F88Cu

/* A product with a 4.12 value brought back to whole units, truncating
 * toward zero. */
#define FIX12(p) ((uint32_t)(((int32_t)(p) + (SLT((p), 0u) ? 0xFFF : 0)) >> 12))

#endif

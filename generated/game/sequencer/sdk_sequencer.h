/* The sound library's sequencer (0x8006EE38..0x80073A84): its fixed guest
 * words, the fields of a sequence record, the request flags the entry
 * points set for the per-tick pass, and the shorthands its routines share.
 * A sequence record is named by a slot and a sequence number (the low
 * halves of two registers, sign-extended): slot word i of the slot table
 * points at slot i's records of 0xAC bytes. Every access is a guest load or
 * store through the bus; the slot word is read again for each use, as the
 * guest code does. */
#ifndef TAMARIND_GENERATED_GAME_SDK_SEQUENCER_H
#define TAMARIND_GENERATED_GAME_SDK_SEQUENCER_H

#include "generated/game/sound/sdk_sound.h"

/* ---- Fixed words (the slot count and records per slot are SND_SEQ_COUNT
 * and SND_CHANNELS, the tick rate word SND_TICK_RATE) ---------------------- */
#define SEQ_OPEN_MASK 0x8010EB68u /* bit i: slot i open */
#define SEQ_CALLBACKS 0x8012AA70u /* a word per sequence, 16 per slot */

/* The tick's state words; the rate code and the no-timer word are
 * SND_TICK_MODE and SND_NO_TIMER. */
#define TICK_FRAME_COUNT 0x8009D42Cu /* per-frame routine registrations */
#define TICK_IRQ 0x8009D430u         /* interrupt source of the handler, -1 none */
#define TICK_HALF_RATE 0x8009D434u   /* timer runs at twice the tick rate */
#define TICK_PREV_VBLANK 0x8009D43Cu /* the vertical-blank handler found */
#define TICK_TOGGLE 0x8009D440u      /* the halving handler's toggle */
/* A store to a tick word leaves at = the word's page. */
#define TICK_PAGE 0x800A0000u

/* ---- Sequence record fields --------------------------------------------- */
#define SR_CHAIN_SEQ 0x00u   /* sequence started after the last pass */
#define SR_POS 0x04u         /* read position */
#define SR_START 0x08u       /* first event */
#define SR_SAVED 0x0Cu       /* loop start */
#define SR_LOOP_SET 0x10u    /* loop count taken */
#define SR_STATUS 0x11u      /* running status */
#define SR_CHANNEL 0x12u     /* current channel */
#define SR_PARAM1 0x13u
#define SR_PARAM2 0x14u
#define SR_FUNC 0x15u        /* function number byte */
#define SR_SELECTOR 0x16u
#define SR_PAN 0x17u         /* + channel */
#define SR_LOOP_START 0x27u
#define SR_LOOP_COUNT 0x28u
#define SR_PARAM_COUNT 0x29u
#define SR_FUNC_COUNT 0x2Au
#define SR_PLAY_STATE 0x2Bu
#define SR_PROGRAM 0x2Cu     /* + channel */
#define SR_CHAIN_SLOT 0x3Cu  /* 0xFF: none */
#define SR_FADE_GATE 0x3Eu
#define SR_FADE_AMOUNT 0x40u
#define SR_FADE_INTERVAL 0x42u
#define SR_RAMP_INTERVAL 0x44u
#define SR_PLAY_COUNT 0x46u
#define SR_PASSES 0x48u
#define SR_RESOLUTION 0x4Au
#define SR_BANK 0x4Cu
#define SR_VOLUME 0x4Eu      /* + 2 x channel */
#define SR_COUNTDOWN 0x6Eu   /* tick countdown, 0xFFFF in step mode */
#define SR_STEP 0x70u
#define SR_STEP0 0x72u
#define SR_VOL_L 0x74u
#define SR_VOL_R 0x76u
#define SR_FADE_L 0x78u
#define SR_FADE_R 0x7Au
#define SR_DELTA0 0x7Cu
#define SR_ELAPSED 0x80u
#define SR_TEMPO0 0x84u
#define SR_DELTA 0x88u       /* delta counter, tenths of a sequence tick */
#define SR_TEMPO 0x8Cu
#define SR_FLAGS 0x90u
#define SR_FADE_COUNT 0x98u
#define SR_RAMP_COUNT 0xA0u
#define SR_RAMP_TARGET 0xA4u
#define SR_VELOCITY 0xA8u

/* Request flags. */
#define RQF_PLAYING 0x1u
#define RQF_STOP 0x2u
#define RQF_RESET 0x4u
#define RQF_PLAY_SET 0x8u
#define RQF_FADE_IN 0x10u
#define RQF_FADE_OUT 0x20u
#define RQF_RAMP 0x40u
#define RQF_RAMP2 0x80u
#define RQF_PLAY_CLEAR 0x100u
#define RQF_FINISHED 0x200u

/* ---- Callees -------------------------------------------------------------- */
#define F_KEY_ON_PASS F_FLUSH
#define F_RELEASE_KEY 0x8006CCF8u
#define F_BEND 0x8006BC6Cu
#define F_PROGRAM_VOLUME 0x8006CE4Cu
#define F_VOICES_VOLUME 0x8006CFDCu
#define F_REVERB_DEPTH 0x8006F360u
#define F_DELTA 0x80071B20u
#define F_PASS 0x800728C8u
#define K_ENTER_CRITICAL 0x80058408u
#define K_EXIT_CRITICAL 0x80058678u
#define K_TIMER_STOP 0x800585B0u
#define K_TIMER_SET 0x80058468u
#define K_TIMER_IRQ_ON 0x80058540u
#define K_IRQ_HANDLER 0x800686E0u   /* handler of an interrupt source */
#define K_FRAME_ROUTINE 0x80068740u /* routine run at every vertical blank */

/* The record of slot a and sequence b. */
#define SEQ_REC(a, b) (LW(SND_SEQ_TABLE + 4u * SX16(a)) + SND_CHANNEL_BYTES * SX16(b))
/* The 16-bit key of slot a and sequence b as the upper layer takes it:
 * (a | b << 8) of the registers as they are, sign-extended. */
#define SEQ_KEY(a, b) SX16((a) | ((b) << 8))

/* One request-flag update: a load, an AND with mask, a store (of the record
 * whose address the caller has just formed); the new word comes back. */
static inline uint32_t seq_flags_and(CPUState* ctx, uint32_t rec, uint32_t mask, uint32_t pc) {
    const uint32_t v = LW(rec + SR_FLAGS) & mask;
    SW_AT(rec + SR_FLAGS, v, pc);
    return v;
}
static inline uint32_t seq_flags_or(CPUState* ctx, uint32_t rec, uint32_t bits, uint32_t pc) {
    const uint32_t v = LW(rec + SR_FLAGS) | bits;
    SW_AT(rec + SR_FLAGS, v, pc);
    return v;
}

/* A branch whose delay slot changes a register the branch tests: the
 * condition is taken first, then the slot runs. */
#define RIF_DS(cond, slot, x, f)  \
    do {                          \
        const int c_ = (cond);    \
        slot;                     \
        RIF(c_, x, f);            \
    } while (0)

/* The tick step of the record rec for the tempo in its field tf, with a2 =
 * P (resolution x tempo), a1 = 60 x rate and a3 = 15 x rate, the rate in
 * register s: countdown mode (block cd; the count of ticks per delta unit,
 * 600 x rate / P, as countdown and step) when 10P < 60 x rate, else step
 * mode (block st: 10P / (60 x rate), rounded up at block up when the
 * remainder exceeds 30 x rate; quotient and remainder each from a product
 * and divide of their own). z, z1 and z2 are the divides' break blocks,
 * cs, m1 and m2 the blocks after them; done follows. */
#define SEQ_TEMPO_TO_STEP(rec, tf, s, cd, z, cs, st, z1, m1, z2, m2, up, done) \
    RIF(!(10u * A2 < A1), st, cd);                                             \
    RBLOCK(cd);                                                                \
    V0 = 5u * (s);                                                             \
    V1 = 600u * (s);                                                           \
    PSX_DIVU(V1, A2);                                                          \
    DIVU_CHECK(A2, z, cs);                                                     \
    MFLO(V0);                                                                  \
    SH_AT((rec) + SR_COUNTDOWN, V0, G(cs) + 4u);                               \
    SH_AT((rec) + SR_STEP, V0, G(cs) + 12u);                                   \
    RGOTO(done);                                                               \
    RBLOCK(st);                                                                \
    PSX_MULT(LH((rec) + SR_RESOLUTION), LW((rec) + (tf)));                     \
    MFLO(V0);                                                                  \
    PSX_DIVU(10u * V0, A1);                                                    \
    DIVU_CHECK(A1, z1, m1);                                                    \
    MFLO(V1);                                                                  \
    PSX_MULT(LH((rec) + SR_RESOLUTION), LW((rec) + (tf)));                     \
    MFLO(V0);                                                                  \
    PSX_DIVU(10u * V0, A1);                                                    \
    DIVU_CHECK(A1, z2, m2);                                                    \
    MFHI(V0);                                                                  \
    A0 = 0xFFFFu;                                                              \
    SH_AT((rec) + SR_COUNTDOWN, A0, G(m2) + 8u);                               \
    SH_AT((rec) + SR_STEP, V1, G(m2) + 12u);                                   \
    RIF(!((A3 << 1) < V0), done, up);                                          \
    RBLOCK(up);                                                                \
    SH_AT((rec) + SR_STEP, V1 + 1u, G(up) + 4u);                               \
    RBLOCK(done)

/* Every channel of the record s0 at its set-up values, the loop block x
 * with v1 = 0 and a0 = s0 on entry: its own number as program, the pan in
 * register pan (0x40), the volume in a2 (0x7F); then block f. */
#define SEQ_CHANNEL_LOOP(x, pan, f)                        \
    RBLOCK(x);                                             \
    SB_AT(S0 + SR_PROGRAM + V1, V1, G(x) + 4u);            \
    SB_AT(S0 + SR_PAN + V1, (pan), G(x) + 8u);             \
    SH_AT(A0 + SR_VOLUME, A2, G(x) + 12u);                 \
    V1 += 1u;                                              \
    A0 += 2u;                                              \
    RIF(SLT(V1, 16), x, f);                                \
    RBLOCK(f)

/* The body of a wrapper at x: a 24-byte frame with ra at sp+16, the
 * arguments adjusted (args), a call of target returning to resume point
 * ret, v0 passed back. */
#define SEQ_WRAPPER(name, x, args, target, ret) \
    PSX_ENTER(name);                            \
    BLOCK(x);                                   \
    SP -= 24u;                                  \
    SW(SP + 16u, RA, x);                        \
    args;                                       \
    RCALL(target, ret);                         \
    RA = LW(SP + 16u);                          \
    SP += 24u;                                  \
    RETURN()

/* The guest's delay loop: from v0 = n, one pass per value down to -1 (each
 * pass a branch back to block x), v0 ending at -2; then block f. */
#define DELAY_LOOP(x, f)                                   \
    RBLOCK(x);                                             \
    RIF_DS(SLT(0xFFFFFFFFu, V0), V0 -= 1u, x, f);          \
    RBLOCK(f)

#endif

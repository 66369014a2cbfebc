/* Shorthands shared by the audio request layer and the CD data loader. */
#ifndef TAMARIND_GENERATED_GAME_AUDIO_FRAME_H
#define TAMARIND_GENERATED_GAME_AUDIO_FRAME_H

#include "audio_layout.h"
#include "generated/game/sdk_frame.h"

/* The current music sequence's id (the signed halfword of its word). */
#define MUSIC_SEQ_ID() LH(MUSIC_SEQUENCE_ID_BASE + (LW(MUSIC_SEQUENCE_SELECT) << 2))

/* Record i of a game table. */
#define BANK_FILE_RECORD(i) (SOUND_BANK_FILE_TABLE + 44u * (i))
#define EFFECT_RECORD(i) (SOUND_EFFECT_TABLE + 44u * (i))
#define MUSIC_RECORD(i) (MUSIC_TABLE + 40u * (i))
#define TRACK_RECORD(i) (CD_TRACK_TABLE + 40u * (i))

/* The request history takes id as its newest word (the oldest drops out);
 * the guest reads both words it moves before it stores. */
#define PUSH_REQUEST_HISTORY(id, pc)                              \
    do {                                                          \
        T0 = LW(AUDIO_REQUEST_HISTORY + 4u);                      \
        T1 = LW(AUDIO_REQUEST_HISTORY + 8u);                      \
        SW(AUDIO_REQUEST_HISTORY + 8u, (id), pc);                 \
        SW(AUDIO_REQUEST_HISTORY, T0, pc);                        \
        SW(AUDIO_REQUEST_HISTORY + 4u, T1, pc);                   \
    } while (0)
/* Every id outside 0x1000..0xA000 (negative ones too) is recorded. */
#define REQUEST_IS_RECORDED(id) ((uint32_t)(id) - 0x1000u > 0x9000u)

/* Drive command c with parameters at p, sent again within the call until the
 * CD-ROM library acknowledges it (no limit, as the guest does): the loop head
 * at synthetic address l, the call's return at x. */
#define UNTIL_ACCEPTED(c, p, l, x)   \
    SBLOCK(l);                       \
    A0 = (c);                        \
    A1 = (p);                        \
    A2 = 0;                          \
    SCALL(CD_CONTROL, x);            \
    if (V0 == 0) RGOTO(l)

/* CD-audio input volume (left, right) through the sound library, returning
 * to x. */
#define CD_VOLUME_CALL(left, right, x) \
    A0 = 0;                            \
    A1 = (left);                       \
    A2 = (right);                      \
    SCALL(SND_CD_VOLUME, x)

/* A slot of the bank tables: 999 in handle and key once released. */
#define SLOT_HANDLE(k) (SOUND_BANK_HANDLES + ((k) << 2))
#define SLOT_KEY(k) (SOUND_BANK_KEYS + ((k) << 2))

/* Release of bank slots first..last (s0 the slot): a loaded bank is closed
 * and its slot emptied; an empty slot keeps its key. Loop head at synthetic
 * address head, the close returning to ret. */
#define RELEASE_BANK_SLOTS(first, last, head, ret) \
    S0 = (first);                                  \
    SBLOCK(head);                                  \
    V0 = LW(SLOT_HANDLE(S0));                      \
    if (V0 == EMPTY_SLOT) goto next_##head;        \
    A0 = SX16(V0);                                 \
    SCALL(SND_BANK_CLOSE, ret);                    \
    V0 = EMPTY_SLOT;                               \
    SW(SLOT_HANDLE(S0), V0, ret);                  \
    SW(SLOT_KEY(S0), V0, ret);                     \
    next_##head:                                   \
    S0 += 1u;                                      \
    if (SLT(S0, (last) + 1u)) RGOTO(head)

/* One step of a music sequence fade: each volume loses the step, or drops
 * to 0 when the step is not smaller (signed halfwords, left first). */
#define STEP_MUSIC_FADE(pc)                             \
    do {                                                \
        V0 = LH(MUSIC_FADE_STEP);                       \
        V1 = LH(MUSIC_VOLUME_LEFT);                     \
        V1 = SLT(V0, V1) ? V1 - V0 : 0;                 \
        SH(MUSIC_VOLUME_LEFT, V1, pc);                  \
        V1 = LH(MUSIC_VOLUME_RIGHT);                    \
        V1 = SLT(V0, V1) ? V1 - V0 : 0;                 \
        SH(MUSIC_VOLUME_RIGHT, V1, pc);                 \
    } while (0)

#endif

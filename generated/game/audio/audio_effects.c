/* Sound effects: the request handler of ids 0x1000..0xEFFF (look-up of the
 * effect and of its bank slot, one-shots, cut-and-restart, looping voices
 * with their companions, stops through the game's stop switch, timed repeat
 * requests) and the replay of an effect at given volumes for the loader's
 * repeat patterns. Blocks the game names keep their addresses; other call
 * returns and loop heads are synthetic (../README.md). */
#include "audio_frame.h"

#define EFFECT_BODY psx_alias_body_80025B30

/* Frame of 0x88 bytes: s0..s3 at +0x70.., ra at +0x80; the looping key-on's
 * stack arguments at +0x10, +0x14, +0x18. */
enum {
    C_25B30 = PSX_KCOST(10, 0),
    C_25B5C = PSX_KCOST(3, 0),
    C_25B34 = PSX_KCOST(8, 1),
    C_25B98 = PSX_KCOST(6, 2),
    C_25B38 = PSX_KCOST(7, 1),
    C_25BE8 = PSX_KCOST(4, 1),
    C_CLASSIFY = PSX_KCOST(48, 0),
    C_25C5C = PSX_KCOST(6, 1),
    C_25F54 = PSX_KCOST(20, 7),
    C_25B3C = PSX_KCOST(12, 0),
    C_25B40 = PSX_KCOST(8, 1),
    C_25B44 = PSX_KCOST(2, 0),
    C_25B48 = PSX_KCOST(2, 0),
    C_25B4C = PSX_KCOST(2, 0),
    C_26168 = PSX_KSPAN(0x26168, 0x261BC, 5),
    C_261BC = PSX_KSPAN(0x261BC, 0x26244, 8),
    /* The stop switch's cases (partner id into s3) and the shared blocks. */
    C_25CB4 = PSX_KSPAN(0x25CB4, 0x25CBC, 0),
    C_25CBC = PSX_KSPAN(0x25CBC, 0x25CC4, 0),
    C_25CC4 = PSX_KSPAN(0x25CC4, 0x25CCC, 0),
    C_25CCC = PSX_KSPAN(0x25CCC, 0x25CD4, 0),
    C_25CD4 = PSX_KSPAN(0x25CD4, 0x25CDC, 0),
    C_25CDC = PSX_KSPAN(0x25CDC, 0x25CE4, 0),
    C_25CE4 = PSX_KSPAN(0x25CE4, 0x25CEC, 0),
    C_25CEC = PSX_KSPAN(0x25CEC, 0x25CF4, 0),
    C_25CF4 = PSX_KSPAN(0x25CF4, 0x25CFC, 0),
    C_25CFC = PSX_KSPAN(0x25CFC, 0x25D04, 0),
    C_25D04 = PSX_KSPAN(0x25D04, 0x25D0C, 0),
    C_25D0C = PSX_KSPAN(0x25D0C, 0x25D14, 0),
    C_25D14 = PSX_KCOST(8, 1),
    C_RELEASE_NEWEST = PSX_KCOST(2, 0),
    C_25D38 = PSX_KCOST(8, 1),
    C_25D54 = PSX_KSPAN(0x25D54, 0x25D58, 0),
    C_25D58 = PSX_KCOST(2, 0),
    C_25D5C = PSX_KCOST(12, 2),
    C_25DC8 = PSX_KCOST(2, 0),
    C_25D60 = PSX_KCOST(12, 2),
    C_25E30 = PSX_KCOST(8, 0),
    C_25EC0 = PSX_KCOST(2, 0),
    C_25ED4 = PSX_KCOST(2, 0),
    C_25EE8 = PSX_KCOST(2, 0),
    C_25EF0 = PSX_KCOST(2, 0),
    C_26244 = PSX_KCOST(14, 2),
    C_262B4 = PSX_KSPAN(0x262B4, 0x262D4, 5),
};

/* The one-shot key-on's packed words from the current entry at t0. */
#define ONE_SHOT_ARGS()                                               \
    A0 = (LB(SOUND_BANK_HANDLE) << 8) + LH(T0 + 0x18u);               \
    A1 = (LB(T0 + 0x1Cu) << 8) + LH(T0 + 0x1Eu);                      \
    A2 = LHU(T0 + 0x22u);                                             \
    A3 = LHU(T0 + 0x24u)

static int is_stop_id(uint32_t id) {
    switch (id) {
    case 0x108B: case 0x108F: case 0x1096: case 0x109B: case 0x10AD: case 0x10BA:
    case 0x10DB: case 0x10E2: case 0x10F5: case 0x10F8: case 0x10F9: case 0x10AA:
        return 1;
    default:
        return 0;
    }
}
static int is_looping_id(uint32_t id) {
    switch (id) {
    case 0x1089: case 0x108E: case 0x1095: case 0x109A: case 0x10AC: case 0x10B9:
    case 0x10DA: case 0x10E1: case 0x10F4: case 0x10F6: case 0x10F7: case 0x10A9:
        return 1;
    default:
        return 0;
    }
}
static int is_cut_id(uint32_t id) {
    switch (id) {
    case 0x1015: case 0x10CA: case 0x10CE: case 0x1002: case 0x1003: case 0x1040: case 0x1041:
    case 0x1042: case 0x1022: case 0x1024: case 0x1026: case 0x1028: case 0x102A: case 0x102C:
    case 0x102E: case 0x1030: case 0x1032: case 0x1034: case 0x1036: case 0x1038: case 0x103A:
    case 0x103C: case 0x1080: case 0x1004: case 0x103E:
        return 1;
    default:
        return 0;
    }
}

/* Ids 0x1001..0x9FFF: the table entry (the entry found last when the id is
 * missing), its bank among slots 0..12, then by the id's class. */
PSX_ROUTINE(func_80025B30) {
    PSX_ENTER(func_80025B30);
    BLOCK(25B30);
    SP -= 0x88u;
    SW(SP + 0x70u, S0, 25B30);
    SW(SP + 0x74u, S1, 25B30);
    SW(SP + 0x78u, S2, 25B30);
    SW(SP + 0x7Cu, S3, 25B30);
    SW(SP + 0x80u, RA, 25B30);
    S2 = A0;
    RIF(A0 - 0x1001u > 0x8FFEu, 262B4, 25B5C);

    RBLOCK(25B5C);
    SB(SOUND_BANK_FOUND, 0, 25B5C);
    V1 = 0;
    SBLOCK(25B34);
    if (LW(EFFECT_RECORD(V1)) == S2) {
        SW(SOUND_EFFECT_INDEX, V1, 25B34);
        RGOTO(25B98);
    }
    V1 += 1u;
    if (SLT(V1, SOUND_EFFECT_RECORDS)) RGOTO(25B34);
    RGOTO(25B98);

    /* The slot whose key is the entry's bank key; the lowest one wins. */
    RBLOCK(25B98);
    T1 = LW(EFFECT_RECORD(LW(SOUND_EFFECT_INDEX)) + 0x28u);
    V1 = 0;
    SBLOCK(25B38);
    if (LW(SLOT_KEY(V1)) == T1) {
        V0 = LW(SLOT_HANDLE(V1));
        SW(SOUND_BANK_HANDLE, V0, 25B38);
        V0 = 1;
        SB(SOUND_BANK_FOUND, V0, 25B38);
        RGOTO(25BE8);
    }
    V1 += 1u;
    if (SLT(V1, SOUND_BANK_SLOTS)) RGOTO(25B38);
    RGOTO(25BE8);

    RBLOCK(25BE8);
    V0 = LBU(SOUND_BANK_FOUND);
    if (V0 != 1) RGOTO(262B4);
    psx_cpu_charge(C_CLASSIFY);
    if (is_stop_id(S2)) RGOTO(25C5C);
    if (is_looping_id(S2)) RGOTO(25F54);
    if (is_cut_id(S2)) RGOTO(26168);
    RGOTO(261BC);

    /* Stop: the game's switch names the case that loads the partner. */
    RBLOCK(25C5C);
    V1 = S2 - 0x108Bu;
    if (V1 > 0x6Eu) RGOTO(25D58);
    V0 = LW(SOUND_STOP_JUMP_TABLE + (V1 << 2));
    PSX_JUMP(V0);

    /* Start of a looping id on the voice the key-on gives. */
    RBLOCK(25F54);
    T0 = EFFECT_RECORD(LW(SOUND_EFFECT_INDEX));
    A0 = SX16(LW(SOUND_BANK_HANDLE));
    A1 = LH(T0 + 0x18u);
    A2 = LH(T0 + 0x1Au);
    A3 = LH(T0 + 0x1Cu);
    V0 = LH(T0 + 0x1Eu);
    SW(SP + 0x10u, V0, 25F54);
    V0 = LH(T0 + 0x22u);
    SW(SP + 0x14u, V0, 25F54);
    V0 = LH(T0 + 0x24u);
    SW(SP + 0x18u, V0, 25F54);
    SCALL(SND_KEY_ON_TONE, 25B3C);
    SH(LOOP_VOICE_LAST, V0, 25B3C);
    S0 = SX16(V0);
    /* A start the library refused (no voice 0..23) records nothing and is
     * not counted: the tables have no element for it. */
    if (S0 >= 24u) goto companions;
    SW(LOOP_VOICE_IDS + (S0 << 2), S2, 25B3C);
    V0 = 1;
    SW(LOOP_VOICE_NEWEST + (S0 << 2), V0, 25B3C);
    V1 = 0;
    SBLOCK(25B40);
    if (V1 != S0 && LW(LOOP_VOICE_IDS + (V1 << 2)) == S2) SW(LOOP_VOICE_NEWEST + (V1 << 2), 0, 25B40);
    V1 += 1u;
    if (SLT(V1, 24u)) RGOTO(25B40);
    V0 = LW(LOOP_VOICE_COUNT) + 1u;
    SW(LOOP_VOICE_COUNT, V0, 25B40);
companions:
    if (S2 == 0x10E1u) {
        A0 = 0x10F4u;
        SCALL(AUDIO_EFFECT_REQUEST, 25B44);
    } else if (S2 == 0x10B9u) {
        A0 = 0x10F6u;
        SCALL(AUDIO_EFFECT_REQUEST, 25B48);
        A0 = 0x10F7u;
        SCALL(AUDIO_EFFECT_REQUEST, 25B4C);
    }
    RGOTO(26244);

    /* Cut and restart: the note released, then the one-shot. */
    RBLOCK(26168);
    T0 = EFFECT_RECORD(LW(SOUND_EFFECT_INDEX));
    A0 = (LB(SOUND_BANK_HANDLE) << 8) + LH(T0 + 0x18u);
    A1 = LB(T0 + 0x1Cu) << 8;
    RCALL(SND_KEY_OFF_NOTE, 261BC);
    T0 = EFFECT_RECORD(LW(SOUND_EFFECT_INDEX));
    ONE_SHOT_ARGS();
    PSX_CALL(SND_ONE_SHOT, G(26244));
    PSX_EXIT();

    ALIAS_AT(EFFECT_BODY, 25D58);
    ALIAS_AT(EFFECT_BODY, 26244);
    ALIAS_AT(EFFECT_BODY, 262B4);
}

/* The stop switch's cases and the code after them, and the repeat step and
 * return; every resume point inside comes in through the first case's stub. */
PSX_ALIAS_ROUTINE(psx_alias_body_80025B30) {
    PSX_ALIAS_ENTER(psx_alias_body_80025B30);
    PSX_EXIT();

    RBLOCK(25CB4);
    S3 = 0x1089u;
    RGOTO(25D58);
    RBLOCK(25CBC);
    S3 = 0x108Eu;
    RGOTO(25D58);
    RBLOCK(25CC4);
    S3 = 0x1095u;
    RGOTO(25D58);
    RBLOCK(25CCC);
    S3 = 0x109Au;
    RGOTO(25D58);
    RBLOCK(25CD4);
    S3 = 0x10ACu;
    RGOTO(25D58);
    RBLOCK(25CDC);
    S3 = 0x10B9u;
    RGOTO(25D58);
    RBLOCK(25CE4);
    S3 = 0x10DAu;
    RGOTO(25D58);
    RBLOCK(25CEC);
    S3 = 0x10E1u;
    RGOTO(25D58);
    RBLOCK(25CF4);
    S3 = 0x10F4u;
    RGOTO(25D58);
    RBLOCK(25CFC);
    S3 = 0x10F6u;
    RGOTO(25D58);
    RBLOCK(25D04);
    S3 = 0x10F7u;
    RGOTO(25D58);

    /* Release of the voice whose elements s1 and s0 address (voice in a0). */
    RBLOCK(25D0C);
    RCALL(SND_KEY_OFF_VOICE, 25D14);
    SW(S1, 0, 25D14);
    SW(S0, 0, 25D14);
    V0 = LW(LOOP_VOICE_COUNT) - 1u;
    SW(LOOP_VOICE_COUNT, V0, 25D14);
    RGOTO(25E30);
release_newest:
    psx_cpu_charge(C_RELEASE_NEWEST);
    RCALL(SND_KEY_OFF_VOICE, 25D38);
    SW(S1, 0, 25D38);
    SW(S0, 0, 25D38);
    V0 = LW(LOOP_VOICE_COUNT) - 1u;
    SW(LOOP_VOICE_COUNT, V0, 25D38);
    RGOTO(25E30);

    RBLOCK(25D54);
    S3 = 0x10A9u;
    /* Runs on into the first pass. */

    /* First pass: the lowest voice of the partner not marked newest. The
     * counter is a signed halfword, as the guest forms it. */
    RBLOCK(25D58);
    V1 = 0;
    SBLOCK(25D5C);
    S1 = LOOP_VOICE_IDS + (SX16(V1) << 2);
    S0 = LOOP_VOICE_NEWEST + (SX16(V1) << 2);
    if (LW(S1) == S3 && LW(S0) == 0) {
        A0 = SX16(V1);
        RGOTO(25D0C);
    }
    V1 += 1u;
    if ((int32_t)(V1 << 16) <= 0x170000) RGOTO(25D5C);
    RGOTO(25DC8);

    /* Second pass: the newest instance. */
    RBLOCK(25DC8);
    V1 = 0;
    SBLOCK(25D60);
    S1 = LOOP_VOICE_IDS + (SX16(V1) << 2);
    S0 = LOOP_VOICE_NEWEST + (SX16(V1) << 2);
    if (LW(S1) == S3 && LW(S0) == 1) {
        A0 = SX16(V1);
        goto release_newest;
    }
    V1 += 1u;
    if ((int32_t)(V1 << 16) <= 0x170000) RGOTO(25D60);
    RGOTO(25E30);

    /* Follow-ups of a stop, whether or not a voice was released. */
    RBLOCK(25E30);
    if (S2 == 0x108Fu) {
        T0 = EFFECT_RECORD(LW(SOUND_EFFECT_INDEX));
        ONE_SHOT_ARGS();
        RCALL(SND_ONE_SHOT, 25EC0);
        RGOTO(26244);
    }
    if (S2 == 0x10E2u) {
        A0 = 0x10F5u;
        RCALL(AUDIO_EFFECT_REQUEST, 25ED4);
        RGOTO(26244);
    }
    if (S2 == 0x10BAu) {
        A0 = 0x10F8u;
        RCALL(AUDIO_EFFECT_REQUEST, 25EE8);
        A0 = 0x10F9u;
        RCALL(AUDIO_EFFECT_REQUEST, 25EF0);
    }
    RGOTO(26244);

    /* Repeat request of the entry current now (a companion's, after one). */
    RBLOCK(26244);
    V0 = LBU(EFFECT_RECORD(LW(SOUND_EFFECT_INDEX)) + 0x26u);
    if (V0 == 1 || V0 == 2) {
        SW(SOUND_REPEAT_ID, S2, 26244);
        SB(SOUND_REPEAT_PATTERN, V0, 26244);
        SW(SOUND_REPEAT_FRAME, 0, 26244);
    }

    RBLOCK(262B4);
    RA = LW(SP + 0x80u);
    S3 = LW(SP + 0x7Cu);
    S2 = LW(SP + 0x78u);
    S1 = LW(SP + 0x74u);
    S0 = LW(SP + 0x70u);
    SP += 0x88u;
    RETURN();
}

/* ---- Replay at given volumes --------------------------------------------- */

enum {
    C_29400 = PSX_KCOST(8, 1),
    C_29404 = PSX_KCOST(8, 1),
    C_29408 = PSX_KCOST(7, 1),
    C_KEY_ON = PSX_KCOST(14, 6),
    C_2953C = PSX_KSPAN(0x2953C, 0x2954C, 1),
};

/* The effect of sound_repeat_id once more at volumes a0 (left) and a1
 * (right): the handler's look-up over bank slots 0..9 only, and the key-on
 * whether or not a slot was found. */
PSX_ROUTINE(func_80029400) {
    PSX_ENTER(func_80029400);
    BLOCK(29400);
    SP -= 0x18u;
    SW(SP + 0x10u, RA, 29400);
    A2 = A0 & 0xFFFFu;
    A3 = A1 & 0xFFFFu;
    SB(SOUND_BANK_FOUND, 0, 29400);
    T1 = LW(SOUND_REPEAT_ID);
    V1 = 0;
    SBLOCK(29404);
    if (LW(EFFECT_RECORD(V1)) == T1) {
        SW(SOUND_EFFECT_INDEX, V1, 29404);
        goto bank;
    }
    V1 += 1u;
    if (SLT(V1, SOUND_EFFECT_RECORDS)) RGOTO(29404);
bank:
    T1 = LW(EFFECT_RECORD(LW(SOUND_EFFECT_INDEX)) + 0x28u);
    V1 = 0;
    SBLOCK(29408);
    if (LW(SLOT_KEY(V1)) == T1) {
        V0 = LW(SLOT_HANDLE(V1));
        SW(SOUND_BANK_HANDLE, V0, 29408);
        V0 = 1;
        SB(SOUND_BANK_FOUND, V0, 29408);
        goto key_on;
    }
    V1 += 1u;
    if (SLT(V1, 10u)) RGOTO(29408);
key_on:
    psx_cpu_charge(C_KEY_ON);
    T0 = EFFECT_RECORD(LW(SOUND_EFFECT_INDEX));
    A0 = (LB(SOUND_BANK_HANDLE) << 8) + LH(T0 + 0x18u);
    A1 = (LB(T0 + 0x1Cu) << 8) + LH(T0 + 0x1Eu);
    RCALL(SND_ONE_SHOT, 2953C);
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

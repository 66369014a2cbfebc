/* The game's audio request entry and its control requests: the range
 * dispatch with the request history, the requests below 0x100 (stops, fades,
 * output mode, reverb presets, bank releases, the pause toggle and the
 * reset), the fade-out start, the music start requests, the output switch,
 * the sound system's start-up and shutdown, the sequencer tick and the sound
 * reset. The guest code of these routines is not at hand: blocks the game
 * names keep their addresses, every other call return and loop head has a
 * synthetic one (see ../README.md), and charges are estimates. */
#include "audio_frame.h"

/* ---- Request entry ------------------------------------------------------- */

enum {
    C_24ECC = PSX_KCOST(16, 2),
    C_24ED0 = PSX_KCOST(4, 1),
    C_24ED4 = PSX_KCOST(4, 1),
    C_24ED8 = PSX_KCOST(4, 1),
    C_24EDC = PSX_KCOST(4, 1),
};

/* Every audio request: ids outside 0x1000..0xA000 go into the history, then
 * the handler of the id's range (signed tests) runs with a0..a3 unchanged. */
PSX_ROUTINE(func_80024ECC) {
    PSX_ENTER(func_80024ECC);
    BLOCK(24ECC);
    SP -= 0x18u;
    SW(SP + 0x10u, RA, 24ECC);
    if (REQUEST_IS_RECORDED(A0)) PUSH_REQUEST_HISTORY(A0, 24ECC);
    if (SLT(A0, 0x100u)) goto small;
    if (SLT(A0, 0x1000u)) goto music;
    if (SLT(A0, 0xF000u)) goto effect;
    SCALL(AUDIO_BANK_REQUEST, 24ED0);
    goto leave;
small:
    SCALL(AUDIO_SMALL_REQUEST, 24ED4);
    goto leave;
music:
    SCALL(AUDIO_MUSIC_REQUEST, 24ED8);
    goto leave;
effect:
    SCALL(AUDIO_EFFECT_REQUEST, 24EDC);
leave:
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Requests below 0x100 ------------------------------------------------ */

#define SMALL_BODY psx_alias_body_80024F60

/* The handler's frame: 0x40 bytes, s0..s3 at +0x28.., ra at +0x38. */
enum {
    C_24F60 = PSX_KSPAN(0x24F60, 0x24F88, 0),
    C_24F88 = PSX_KSPAN(0x24F88, 0x24FA8, 1),
    C_25780 = PSX_KSPAN(0x25780, 0x257A0, 5),
    /* Pause and resume toggle. */
    C_24FA8 = PSX_KCOST(4, 1),
    C_24FB8 = PSX_KCOST(12, 3),
    C_24FAC = PSX_KCOST(4, 0),
    C_24FB0 = PSX_KCOST(5, 1),
    C_24FB4 = PSX_KCOST(8, 1),
    C_24FBC = PSX_KCOST(7, 0),
    C_24FC0 = PSX_KCOST(5, 0),
    C_24FC4 = PSX_KCOST(4, 0),
    C_24FC8 = PSX_KCOST(12, 2),
    C_24FCC = PSX_KCOST(8, 0),
    C_24FD0 = PSX_KCOST(5, 0),
    C_24FD4 = PSX_KCOST(5, 0),
    C_24FD8 = PSX_KCOST(6, 0),
    C_24FDC = PSX_KCOST(5, 0),
    C_24FE0 = PSX_KCOST(5, 0),
    C_24FE4 = PSX_KCOST(4, 0),
    C_24FE8 = PSX_KCOST(10, 3),
    C_24FEC = PSX_KCOST(6, 0),
    C_24FF0 = PSX_KCOST(10, 4),
    C_24FF4 = PSX_KCOST(6, 0),
    C_24FF8 = PSX_KCOST(5, 0),
    C_24FFC = PSX_KCOST(8, 2),
    C_25000 = PSX_KCOST(5, 1),
    C_25004 = PSX_KCOST(3, 0),
    C_251EC = PSX_KCOST(10, 2),
    /* Stop music and disc audio. */
    C_25314 = PSX_KCOST(6, 1),
    C_25318 = PSX_KCOST(6, 0),
    C_2531C = PSX_KCOST(3, 0),
    C_25320 = PSX_KCOST(5, 0),
    C_25324 = PSX_KCOST(8, 0),
    /* Output mode. */
    C_2539C = PSX_KCOST(2, 0),
    C_253A0 = PSX_KCOST(3, 0),
    C_253B0 = PSX_KCOST(2, 0),
    C_253B4 = PSX_KCOST(4, 0),
    /* Idle stop of the disc audio. */
    C_253C8 = PSX_KCOST(4, 1),
    C_253CC = PSX_KCOST(7, 0),
    C_253D0 = PSX_KCOST(3, 0),
    C_253D4 = PSX_KCOST(5, 0),
    C_253D8 = PSX_KCOST(6, 0),
    /* Stop of the music sequence. */
    C_25430 = PSX_KCOST(6, 1),
    C_25434 = PSX_KCOST(5, 0),
    /* Silence every voice. */
    C_2546C = PSX_KCOST(2, 0),
    C_25470 = PSX_KCOST(2, 0),
    C_25474 = PSX_KCOST(2, 0),
    /* Fade-outs: three cases store and jump to the fourth's call. */
    C_25484 = PSX_KSPAN(0x25484, 0x2549C, 0),
    C_2549C = PSX_KSPAN(0x2549C, 0x254B4, 0),
    C_254B4 = PSX_KSPAN(0x254B4, 0x254CC, 0),
    C_254CC = PSX_KCOST(5, 0),
    C_FADE_CALL = PSX_KCOST(2, 0),
    C_254D0 = PSX_KCOST(2, 0),
    /* Bank releases. */
    C_254F4 = PSX_KCOST(4, 0),
    C_254F8 = PSX_KCOST(6, 1),
    C_254FC = PSX_KCOST(7, 0),
    C_2554C = PSX_KCOST(4, 0),
    C_25550 = PSX_KCOST(6, 1),
    C_25554 = PSX_KCOST(7, 0),
    C_255A4 = PSX_KCOST(4, 0),
    C_255A8 = PSX_KCOST(6, 1),
    C_255AC = PSX_KCOST(7, 0),
    /* Reverb presets. */
    C_255FC = PSX_KCOST(2, 0),
    C_25600 = PSX_KCOST(2, 0),
    C_25604 = PSX_KCOST(3, 0),
    C_25608 = PSX_KCOST(2, 0),
    C_25620 = PSX_KCOST(2, 0),
    C_25624 = PSX_KCOST(2, 0),
    C_25628 = PSX_KCOST(3, 0),
    C_2562C = PSX_KCOST(2, 0),
    /* Single-slot releases of group B. */
    C_25644 = PSX_KCOST(8, 1),
    C_25648 = PSX_KCOST(6, 0),
    C_25680 = PSX_KCOST(8, 1),
    C_25684 = PSX_KCOST(6, 0),
    C_256C0 = PSX_KCOST(8, 1),
    C_256C4 = PSX_KCOST(6, 0),
    C_25700 = PSX_KCOST(8, 1),
    C_25704 = PSX_KCOST(6, 0),
    /* Reset. */
    C_25740 = PSX_KCOST(8, 2),
    C_25744 = PSX_KCOST(10, 0),
};

/* The head: frame, registers, and the jump through the game's case table
 * for ids 1..60 (others go to the common exit). */
PSX_ROUTINE(func_80024F60) {
    PSX_ENTER(func_80024F60);
    BLOCK(24F60);
    SP -= 0x40u;
    SW(SP + 0x28u, S0, 24F60);
    SW(SP + 0x2Cu, S1, 24F60);
    SW(SP + 0x30u, S2, 24F60);
    SW(SP + 0x34u, S3, 24F60);
    SW(SP + 0x38u, RA, 24F60);
    S0 = A0;
    V0 = A0 - 1u;
    RIF(V0 > 0x3Bu, 25780, 24F88);
    RBLOCK(24F88);
    V0 = LW(SMALL_REQUEST_JUMP_TABLE + ((S0 - 1u) << 2));
    PSX_JUMP(V0);
    ALIAS_AT(SMALL_BODY, 25780);
}

/* Reverb of type 4 with its work area cleared, at depth d on both sides. */
#define REVERB_PRESET(d, cleared, on, set) \
    A0 = 4;                                \
    SCALL(SPU_REVERB_CLEAR, cleared);      \
    SCALL(SND_REVERB_ON, on);              \
    A0 = (d);                              \
    A1 = (d);                              \
    SCALL(SND_REVERB_DEPTH, set);          \
    RGOTO(25780)

/* One slot of group B: the next-slot byte points at it first. */
#define RELEASE_ONE_SLOT(next, slot, ret, pc)                     \
    V0 = (next);                                                  \
    SB(SOUND_BANK_NEXT_B, V0, pc);                                \
    V0 = LW(SLOT_HANDLE(slot));                                   \
    if (V0 == EMPTY_SLOT) RGOTO(25780);                           \
    A0 = SX16(V0);                                                \
    SCALL(SND_BANK_CLOSE, ret);                                   \
    V0 = EMPTY_SLOT;                                              \
    SW(SLOT_HANDLE(slot), V0, ret);                               \
    SW(SLOT_KEY(slot), V0, ret);                                  \
    RGOTO(25780)

/* The cases, entered through their stubs (and the common exit from the
 * head); resume points inside them come in through the pause case's stub. */
PSX_ALIAS_ROUTINE(psx_alias_body_80024F60) {
    PSX_ALIAS_ENTER(psx_alias_body_80024F60);
    PSX_EXIT();

    /* Pause and resume of all game audio. */
    RBLOCK(24FA8);
    V0 = LBU(AUDIO_PAUSED);
    RIF(V0 != 0, 251EC, 24FB8);

    /* Pause: only while the loader's gate allows it. */
    RBLOCK(24FB8);
    V0 = LBU(AUDIO_PAUSE_GATE);
    if (V0 != 0) RGOTO(25780);
    V0 = 1;
    SB(AUDIO_PAUSED, V0, 24FB8);
    V0 = 3;
    SB(AUDIO_PAUSE_GATE, V0, 24FB8);
    V0 = LW(MUSIC_SEQUENCE_SELECT);
    if (V0 == 0) goto pause_voices;
    A0 = MUSIC_SEQ_ID();
    SCALL(SND_SEQ_PAUSE, 24FAC);
    A0 = 4;
    SCALL(SPU_REVERB_CLEAR, 24FB0);
    V0 = LBU(MUSIC_FADE_ACTIVE);
    if (V0 != 1) goto pause_voices;
    /* A sequence fading out is stopped for good. */
    A0 = MUSIC_SEQ_ID();
    SCALL(SND_SEQ_STOP, 24FB4);
    SW(MUSIC_SEQUENCE_SELECT, 0, 24FB4);
    SH(MUSIC_VOLUME_RIGHT, 0, 24FB4);
    SH(MUSIC_VOLUME_LEFT, 0, 24FB4);
    SB(MUSIC_FADE_ACTIVE, 0, 24FB4);
pause_voices:
    /* Each voice's volume is saved, then set to 0. */
    S0 = 0;
    SBLOCK(24FBC);
    A0 = S0;
    A1 = PAUSED_VOICE_VOLUME_LEFT + (S0 << 1);
    A2 = PAUSED_VOICE_VOLUME_RIGHT + (S0 << 1);
    SCALL(SND_VOICE_VOLUME_GET, 24FC0);
    A0 = S0;
    A1 = 0;
    A2 = 0;
    SCALL(SND_VOICE_VOLUME_SET, 24FC4);
    S0 += 1u;
    if (SLT(S0, 24u)) RGOTO(24FBC);
    A0 = 0x1001u;
    SCALL(AUDIO_EFFECT_REQUEST, 24FC8);
    /* The disc: by the loader's state now. */
    V1 = LBU(CD_LOADER_STATE);
    if (V1 == 0x20u) goto pause_track;
    if (V1 == 0) RGOTO(25780);
    if (V1 - 0x33u <= 0x1Bu) goto pause_load;
    if (V1 - 0x15u <= 0x19u) goto pause_rewind;
    RGOTO(25780);
pause_track:
    V0 = LBU(CD_MUSIC_FADE_REQUEST);
    if (V0 != 1) goto pause_playing;
    /* A track fading out to its stop is stopped now. */
    CD_VOLUME_CALL(0, 0, 24FCC);
    SW(CD_MUSIC_VOLUME_RIGHT, 0, 24FCC);
    SW(CD_MUSIC_VOLUME_LEFT, 0, 24FCC);
    SH(CD_AUDIO_LEVEL, 0, 24FCC);
    UNTIL_ACCEPTED(9u, 0, 24FD0, 24FD4);
    V0 = 1;
    SB(CD_LOADER_STATE, V0, 24FD4);
    SB(CD_MUSIC_FADE_REQUEST, 0, 24FD4);
    RGOTO(25780);
pause_playing:
    /* A playing track: the loader fades it out and keeps its position. */
    V0 = 0x24u;
    SB(CD_LOADER_STATE, V0, 24FC8);
    A0 = 0xFFFFFFFFu;
    SCALL(VSYNC, 24FD8);
    SW(CD_MUSIC_PAUSE_TIME, V0, 24FD8);
    SB(CD_MUSIC_TIMER_RUNNING, 0, 24FD8);
    V0 = 1;
    SB(CD_MUSIC_RESUME_PENDING, V0, 24FD8);
    RGOTO(25780);
pause_load:
    /* A data load is abandoned. */
    UNTIL_ACCEPTED(9u, 0, 24FDC, 24FE0);
    V0 = 1;
    SB(CD_LOADER_STATE, V0, 24FE0);
    RGOTO(25780);
pause_rewind:
    /* Any other track state: the track will resume from its start. */
    CD_VOLUME_CALL(0, 0, 24FE4);
    SH(CD_AUDIO_LEVEL, 0, 24FE4);
    SW(CD_MUSIC_VOLUME_RIGHT, 0, 24FE4);
    SW(CD_MUSIC_VOLUME_LEFT, 0, 24FE4);
    V0 = 0x27u;
    SB(CD_LOADER_STATE, V0, 24FE4);
    A0 = LW(TRACK_RECORD(LW(CD_LOADER_ENTRY)) + 8u);
    A1 = CD_MUSIC_POSITION;
    SCALL(CD_POSITION, 24FE8);
    V0 = LW(CD_MUSIC_POSITION);
    SW(CD_MUSIC_RESUME_POSITION, V0, 24FE8);
    RGOTO(25780);

    /* Resume: only while the gate allows it. */
    RBLOCK(251EC);
    V0 = LBU(AUDIO_PAUSE_GATE);
    if (V0 != 2) RGOTO(25780);
    S1 = LBU(CD_LOADER_STATE);
    V0 = 3;
    SB(AUDIO_PAUSE_GATE, V0, 251EC);
    SB(AUDIO_PAUSED, 0, 251EC);
    if (S1 != 0x23u) goto resume_voices;
    /* A paused track: filter and mode again, then the loader resumes it. */
    V1 = TRACK_RECORD(LW(CD_LOADER_ENTRY));
    V0 = LBU(V1 + 3u);
    SB(CD_FILTER_PARAM, V0, 251EC);
    V0 = LBU(V1 + 2u);
    SB(CD_FILTER_PARAM + 1u, V0, 251EC);
    UNTIL_ACCEPTED(0x0Du, CD_FILTER_PARAM, 24FEC, 24FF0);
    V0 = 0xC8u;
    SB(SP + 0x18u, V0, 24FF0);
    UNTIL_ACCEPTED(0x0Eu, SP + 0x18u, 24FF4, 24FF8);
    V0 = 0x29u;
    SB(CD_LOADER_STATE, V0, 24FF8);
resume_voices:
    S0 = 0;
    SBLOCK(24FFC);
    A0 = S0;
    A1 = LH(PAUSED_VOICE_VOLUME_LEFT + (S0 << 1));
    A2 = LH(PAUSED_VOICE_VOLUME_RIGHT + (S0 << 1));
    SCALL(SND_VOICE_VOLUME_SET, 25000);
    S0 += 1u;
    if (SLT(S0, 24u)) RGOTO(24FFC);
    V0 = LW(MUSIC_SEQUENCE_SELECT);
    if (V0 == 0) RGOTO(25780);
    A0 = MUSIC_SEQ_ID();
    A1 = 1;
    A2 = 1;
    SCALL(SND_SEQ_PLAY, 25004);
    RGOTO(25780);

    /* Stop of the music and the disc audio; voices too unless the id is 0xE. */
    RBLOCK(25314);
    V0 = LW(MUSIC_SEQUENCE_SELECT);
    if (V0 == 0) goto stop_disc;
    A0 = MUSIC_SEQ_ID();
    SCALL(SND_SEQ_STOP, 25318);
    SW(MUSIC_SEQUENCE_SELECT, 0, 25318);
    SH(MUSIC_VOLUME_RIGHT, 0, 25318);
    SH(MUSIC_VOLUME_LEFT, 0, 25318);
stop_disc:
    V0 = LBU(CD_LOADER_STATE);
    if (V0 == 0) goto stop_voices;
    CD_VOLUME_CALL(0, 0, 2531C);
    UNTIL_ACCEPTED(9u, 0, 25320, 25324);
    SH(CD_AUDIO_LEVEL, 0, 25324);
    V0 = 1;
    SB(CD_LOADER_STATE, V0, 25324);
stop_voices:
    if (S0 == 0xEu) RGOTO(25780);
    RGOTO(2546C);

    /* Mono, then stereo. */
    RBLOCK(2539C);
    A0 = 0;
    SCALL(AUDIO_OUTPUT_MODE, 253A0);
    SB(AUDIO_STEREO, 0, 253A0);
    RGOTO(25780);
    RBLOCK(253B0);
    A0 = 1;
    SCALL(AUDIO_OUTPUT_MODE, 253B4);
    V0 = 1;
    SB(AUDIO_STEREO, V0, 253B4);
    RGOTO(25780);

    /* Stop of the disc audio once the drive has finished its command. */
    RBLOCK(253C8);
    V0 = LBU(CD_LOADER_STATE);
    if (V0 == 0) RGOTO(25780);
    CD_VOLUME_CALL(0, 0, 253CC);
    SH(CD_AUDIO_LEVEL, 0, 253CC);
    SW(CD_MUSIC_VOLUME_RIGHT, 0, 253CC);
    SW(CD_MUSIC_VOLUME_LEFT, 0, 253CC);
    A0 = 1;
    A1 = 0;
    SCALL(CD_SYNC, 253D0);
    if (V0 != 2) RGOTO(25780);
    UNTIL_ACCEPTED(9u, 0, 253D4, 253D8);
    SW(CD_MUSIC_ELAPSED, 0, 253D8);
    V0 = 1;
    SB(CD_LOADER_STATE, V0, 253D8);
    RGOTO(25780);

    /* Stop of the music sequence alone. */
    RBLOCK(25430);
    V0 = LW(MUSIC_SEQUENCE_SELECT);
    if (V0 == 0) RGOTO(25780);
    A0 = MUSIC_SEQ_ID();
    SCALL(SND_SEQ_STOP, 25434);
    SW(MUSIC_SEQUENCE_SELECT, 0, 25434);
    SH(MUSIC_VOLUME_RIGHT, 0, 25434);
    SH(MUSIC_VOLUME_LEFT, 0, 25434);
    RGOTO(25780);

    /* Silence every voice. */
    RBLOCK(2546C);
    SCALL(SOUND_RESET, 25470);
    A0 = 0;
    SCALL(SND_VOICES_RESET, 25474);
    RGOTO(25780);

    /* Fade-outs of speed 1..4 (duration 600, 300, 150, 70). */
    RBLOCK(25484);
    V0 = 1;
    V1 = 600;
    goto fade_store;
    RBLOCK(2549C);
    V0 = 2;
    V1 = 300;
    goto fade_store;
    RBLOCK(254B4);
    V0 = 3;
    V1 = 150;
fade_store:
    SB(CD_MUSIC_FADE_SPEED, V0, 25484);
    SW(AUDIO_FADE_DURATION, V1, 25484);
    SH(MUSIC_FADE_STEP, V0, 25484);
    goto fade_call;
    RBLOCK(254CC);
    V0 = 4;
    SB(CD_MUSIC_FADE_SPEED, V0, 254CC);
    V1 = 70;
    SW(AUDIO_FADE_DURATION, V1, 254CC);
    SH(MUSIC_FADE_STEP, V0, 254CC);
fade_call:
    psx_cpu_charge(C_FADE_CALL);
    SCALL(AUDIO_FADE_START, 254D0);
    RGOTO(25780);

    /* Releases of a group's four slots. */
    RBLOCK(254F4);
    SB(SOUND_BANK_NEXT_A, 0, 254F4);
    RELEASE_BANK_SLOTS(1u, 4u, 254F8, 254FC);
    RGOTO(25780);
    RBLOCK(2554C);
    SB(SOUND_BANK_NEXT_B, 0, 2554C);
    RELEASE_BANK_SLOTS(5u, 8u, 25550, 25554);
    RGOTO(25780);
    RBLOCK(255A4);
    SB(SOUND_BANK_NEXT_C, 0, 255A4);
    RELEASE_BANK_SLOTS(5u, 8u, 255A8, 255AC);
    RGOTO(25780);

    /* Reverb presets: depth 25, then depth 10. */
    RBLOCK(255FC);
    REVERB_PRESET(25u, 25600, 25604, 25608);
    RBLOCK(25620);
    REVERB_PRESET(10u, 25624, 25628, 2562C);

    /* Single slots of group B. */
    RBLOCK(25644);
    RELEASE_ONE_SLOT(0u, 5u, 25648, 25644);
    RBLOCK(25680);
    RELEASE_ONE_SLOT(1u, 6u, 25684, 25680);
    RBLOCK(256C0);
    RELEASE_ONE_SLOT(2u, 7u, 256C4, 256C0);
    RBLOCK(25700);
    RELEASE_ONE_SLOT(3u, 8u, 25704, 25700);

    /* Reset: request 0xF pushed and run nested, then the flags cleared. */
    RBLOCK(25740);
    A0 = 0xFu;
    PUSH_REQUEST_HISTORY(A0, 25740);
    SCALL(AUDIO_SMALL_REQUEST, 25744);
    SB(AUDIO_PAUSE_GATE, 0, 25744);
    SB(CD_LOADER_STATE, 0, 25744);
    SB(CD_LOADER_RESUME_STATE, 0, 25744);
    SB(CD_MUSIC_FADE_REQUEST, 0, 25744);
    SB(MUSIC_FADE_ACTIVE, 0, 25744);
    SB(AUDIO_PAUSED, 0, 25744);
    SB(CD_LOADER_PAUSE_PENDING, 0, 25744);
    SB(CD_MUSIC_RESUME_PENDING, 0, 25744);
    RGOTO(25780);

    /* Common exit. */
    RBLOCK(25780);
    RA = LW(SP + 0x38u);
    S3 = LW(SP + 0x34u);
    S2 = LW(SP + 0x30u);
    S1 = LW(SP + 0x2Cu);
    S0 = LW(SP + 0x28u);
    SP += 0x40u;
    RETURN();
}

/* ---- Fade-out start ------------------------------------------------------ */

enum {
    C_257A0 = PSX_KCOST(24, 1),
    C_257A4 = PSX_KCOST(1, 0),
    C_257A8 = PSX_KCOST(5, 0),
    C_257AC = PSX_KCOST(4, 0),
    C_257B0 = PSX_KCOST(12, 2),
};

/* The CD side by the loader's state (fade request, pause instead of the
 * read, or pause now and stop), then the first fade step of the music
 * sequence. */
PSX_ROUTINE(func_800257A0) {
    PSX_ENTER(func_800257A0);
    BLOCK(257A0);
    SP -= 0x38u;
    SW(SP + 0x30u, RA, 257A0);
    V1 = LBU(CD_LOADER_STATE);
    if (V1 == 0x20u) {
        V0 = 1;
        SB(CD_MUSIC_FADE_REQUEST, V0, 257A0);
        SW(CD_MUSIC_FADE_TICK, 0, 257A0);
        SW(CD_MUSIC_FADE_COUNT, 0, 257A0);
        goto sequence;
    }
    if (V1 == 0x1Du || V1 == 0x2Cu) {
        V0 = 1;
        SB(CD_LOADER_PAUSE_PENDING, V0, 257A0);
        goto sequence;
    }
    if (V1 - 0x15u >= 0x1Au) goto sequence;
    A0 = 0;
    A1 = 0;
    SCALL(CD_SYNC, 257A4);
    UNTIL_ACCEPTED(9u, 0, 257A8, 257AC);
    V0 = 1;
    SB(CD_LOADER_STATE, V0, 257AC);
sequence:
    V0 = LW(MUSIC_SEQUENCE_SELECT);
    if (V0 == 0) goto leave;
    STEP_MUSIC_FADE(257A0);
    A0 = MUSIC_SEQ_ID();
    A1 = LH(MUSIC_VOLUME_LEFT);
    A2 = LH(MUSIC_VOLUME_RIGHT);
    SCALL(SND_SEQ_VOLUME, 257B0);
    V0 = (LH(MUSIC_VOLUME_LEFT) | LH(MUSIC_VOLUME_RIGHT)) != 0;
    SB(MUSIC_FADE_ACTIVE, V0, 257B0);
leave:
    RA = LW(SP + 0x30u);
    SP += 0x38u;
    RETURN();
}

/* ---- Music start requests ------------------------------------------------ */

enum {
    C_258FC = PSX_KCOST(30, 6),
    C_25900 = PSX_KCOST(22, 6),
    C_25904 = PSX_KCOST(6, 2),
    C_25908 = PSX_KCOST(12, 3),
    C_2590C = PSX_KCOST(2, 0),
    C_25910 = PSX_KCOST(5, 0),
    C_25914 = PSX_KCOST(14, 0),
};

/* 0x101..0x1FE: music sequence 1 or 2 at the volumes of the matching music
 * record; 0x301..0xEFE: CD music track id - 0x301 through the loader. */
PSX_ROUTINE(func_800258FC) {
    PSX_ENTER(func_800258FC);
    BLOCK(258FC);
    SP -= 0x20u;
    SW(SP + 0x18u, S0, 258FC);
    SW(SP + 0x1Cu, RA, 258FC);
    S0 = A0;
    if (S0 - 0x101u < 0xFEu) goto sequence;
    if (S0 - 0x301u < 0xBFEu) goto track;
    goto leave;
sequence:
    V0 = LBU(CD_LOADER_STATE);
    if (V0 > 0x32u) goto leave;
    V0 = LW(MUSIC_SEQUENCE_SELECT);
    if (V0 == 0) goto sequence_search;
    A0 = MUSIC_SEQ_ID();
    SCALL(SND_SEQ_STOP, 25900);
sequence_search:
    /* The two music records, the first equal one wins. */
    if (LW(MUSIC_RECORD(0)) == S0) {
        SW(MUSIC_RECORD_INDEX, 0, 25900);
    } else if (LW(MUSIC_RECORD(1)) == S0) {
        V0 = 1;
        SW(MUSIC_RECORD_INDEX, V0, 25900);
    }
    if (S0 == 0x101u) {
        V0 = LBU(MUSIC_SEQUENCE_READY_1) == 1 ? 1 : 0;
        SW(MUSIC_SEQUENCE_SELECT, V0, 25900);
    } else if (S0 == 0x102u) {
        V0 = LBU(MUSIC_SEQUENCE_READY_2) == 1 ? 2 : 0;
        SW(MUSIC_SEQUENCE_SELECT, V0, 25900);
    }
    V0 = LW(MUSIC_SEQUENCE_SELECT);
    if (V0 == 0) goto leave;
    V1 = MUSIC_RECORD(LW(MUSIC_RECORD_INDEX));
    A0 = MUSIC_SEQ_ID();
    A1 = LBU(V1 + 0x23u);
    A2 = LBU(V1 + 0x24u);
    SCALL(SND_SEQ_VOLUME, 25904);
    A0 = MUSIC_SEQ_ID();
    A1 = 1;
    A2 = 0;
    SCALL(SND_SEQ_PLAY, 25908);
    V1 = MUSIC_RECORD(LW(MUSIC_RECORD_INDEX));
    V0 = LBU(V1 + 0x23u);
    SH(MUSIC_VOLUME_LEFT, V0, 25908);
    SB(MUSIC_FADE_ACTIVE, 0, 25908);
    V0 = LBU(V1 + 0x24u);
    SH(MUSIC_VOLUME_RIGHT, V0, 25908);
    goto leave;
track:
    V1 = LBU(CD_LOADER_STATE);
    if (V1 > 0x32u) goto leave;
    if (V1 != 0x20u) goto track_start;
    /* A playing track is silenced and the drive paused first. */
    CD_VOLUME_CALL(0, 0, 2590C);
    UNTIL_ACCEPTED(9u, 0, 25910, 25914);
track_start:
    V0 = S0 - 0x301u;
    SW(CD_LOADER_ENTRY, V0, 258FC);
    SW(CD_LOADER_REQUEST, S0, 258FC);
    SW(REQUEST_CLEARED_WORD, 0, 258FC);
    SB(CD_LOADER_PAUSE_PENDING, 0, 258FC);
    V0 = 0x15u;
    SB(CD_LOADER_STATE, V0, 258FC);
leave:
    RA = LW(SP + 0x1Cu);
    S0 = LW(SP + 0x18u);
    SP += 0x20u;
    RETURN();
}

/* ---- Output mode --------------------------------------------------------- */

enum {
    C_2792C = PSX_KCOST(12, 0),
    C_27930 = PSX_KCOST(2, 0),
    C_27934 = PSX_KCOST(2, 0),
    C_27938 = PSX_KCOST(4, 1),
};

/* 0 mono, 1 stereo: the sound library's mono flag and the drive's CD mix
 * record built in the frame (0x20 bytes, record at +0x10, ra at +0x18). */
PSX_ROUTINE(func_8002792C) {
    PSX_ENTER(func_8002792C);
    BLOCK(2792C);
    SP -= 0x20u;
    SW(SP + 0x18u, RA, 2792C);
    if (A0 == 0) {
        V0 = 0x4Fu;
        SB(SP + 0x10u, V0, 2792C);
        SB(SP + 0x11u, V0, 2792C);
        SB(SP + 0x12u, V0, 2792C);
        SB(SP + 0x13u, V0, 2792C);
        SCALL(SND_MONO, 27930);
        goto mix;
    }
    if (A0 != 1) goto leave;
    V0 = 0x7Fu;
    SB(SP + 0x10u, V0, 2792C);
    SB(SP + 0x11u, 0, 2792C);
    SB(SP + 0x12u, V0, 2792C);
    SB(SP + 0x13u, 0, 2792C);
    SCALL(SND_STEREO, 27934);
mix:
    A0 = SP + 0x10u;
    SCALL(CD_MIX, 27938);
leave:
    RA = LW(SP + 0x18u);
    SP += 0x20u;
    RETURN();
}

/* ---- Sequencer tick ------------------------------------------------------ */

enum {
    C_279A8 = PSX_KCOST(4, 0),
    C_279AC = PSX_KCOST(4, 1),
};

PSX_ROUTINE(func_800279A8) {
    PSX_ENTER(func_800279A8);
    BLOCK(279A8);
    SP -= 0x18u;
    SW(SP + 0x10u, RA, 279A8);
    SCALL(SND_SEQ_TICK, 279AC);
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Start-up and shutdown ----------------------------------------------- */

enum {
    C_24CBC = PSX_KCOST(7, 0),
    C_24CC0 = PSX_KCOST(10, 0),
    C_24CC4 = PSX_KCOST(2, 0),
    C_24CC8 = PSX_KCOST(6, 0),
    C_24CCC = PSX_KCOST(4, 0),
    C_24CD0 = PSX_KCOST(2, 0),
    C_24CD4 = PSX_KCOST(2, 0),
    C_24CD8 = PSX_KCOST(3, 0),
    C_24CDC = PSX_KCOST(4, 0),
    C_24CE0 = PSX_KCOST(5, 0),
    C_24CE4 = PSX_KCOST(4, 0),
    C_24CE8 = PSX_KCOST(4, 0),
    C_24CEC = PSX_KCOST(4, 0),
    C_24CF0 = PSX_KCOST(2, 0),
    C_24CF4 = PSX_KCOST(2, 0),
    C_24CF8 = PSX_KCOST(2, 0),
    C_24CFC = PSX_KCOST(2, 0),
    C_24D00 = PSX_KCOST(3, 0),
    C_24D04 = PSX_KCOST(8, 0),
    C_24D08 = PSX_KCOST(2, 0),
    C_24D0C = PSX_KCOST(4, 1),
    C_24E38 = PSX_KCOST(6, 1),
    C_24E3C = PSX_KCOST(6, 0),
    C_24E40 = PSX_KCOST(4, 1),
    C_24E44 = PSX_KCOST(3, 0),
    C_24E48 = PSX_KCOST(5, 0),
    C_24E4C = PSX_KCOST(2, 0),
    C_24E50 = PSX_KCOST(2, 0),
    C_24E54 = PSX_KCOST(4, 1),
};

/* The sound system's start-up: sequence table, levels, stereo, double
 * speed, empty slots, sequencer timer, reverb, loader at rest, voices reset.
 * Frame 0x90: attribute record at +0x18, the drive mode byte at +0x80, ra
 * at +0x88. */
PSX_ROUTINE(func_80024CBC) {
    PSX_ENTER(func_80024CBC);
    BLOCK(24CBC);
    SP -= 0x90u;
    SW(SP + 0x88u, RA, 24CBC);
    A0 = SEQUENCE_WORK_AREA;
    A1 = 16;
    A2 = 1;
    SCALL(SND_SEQ_TABLE, 24CC0);
    V0 = 0x2C3u;
    SW(SP + 0x18u, V0, 24CC0);
    V0 = 0x3FFFu;
    SH(SP + 0x1Cu, V0, 24CC0);
    SH(SP + 0x1Eu, V0, 24CC0);
    V0 = 0x7FFFu;
    SH(SP + 0x28u, V0, 24CC0);
    SH(SP + 0x2Au, V0, 24CC0);
    V0 = 1;
    SW(SP + 0x30u, V0, 24CC0);
    A0 = SP + 0x18u;
    SCALL(SPU_COMMON_ATTR, 24CC4);
    A0 = 1;
    SCALL(AUDIO_OUTPUT_MODE, 24CC8);
    V0 = 1;
    SB(AUDIO_STEREO, V0, 24CC8);
    A0 = 0;
    A1 = 0;
    A2 = 1;
    SCALL(SPU_INPUT_SWITCH, 24CCC);
    CD_VOLUME_CALL(127, 127, 24CD0);
    A0 = 23;
    SCALL(SND_VOICE_COUNT, 24CD4);
    A0 = 0;
    SCALL(SPU_TRANSFER_MODE, 24CD8);
    V0 = 0x80u;
    SB(SP + 0x80u, V0, 24CD8);
    UNTIL_ACCEPTED(0x0Eu, SP + 0x80u, 24CDC, 24CE0);
    /* Slots 12..0 of handles, then of keys, then the two sequence ids. */
    V1 = 12;
    SBLOCK(24CE4);
    V0 = EMPTY_SLOT;
    SW(SLOT_HANDLE(V1), V0, 24CE4);
    V1 -= 1u;
    if (!SLT(V1, 0)) RGOTO(24CE4);
    V1 = 12;
    SBLOCK(24CE8);
    V0 = EMPTY_SLOT;
    SW(SLOT_KEY(V1), V0, 24CE8);
    V1 -= 1u;
    if (!SLT(V1, 0)) RGOTO(24CE8);
    V0 = EMPTY_SLOT;
    SW(MUSIC_SEQUENCE_IDS + 4u, V0, 24CE8);
    SW(MUSIC_SEQUENCE_IDS, V0, 24CE8);
    A0 = 1;
    SCALL(SND_TICK_MODE, 24CEC);
    SCALL(SND_TICK_START, 24CF0);
    A0 = 4;
    SCALL(SND_REVERB_TYPE, 24CF4);
    A0 = 4;
    SCALL(SPU_REVERB_CLEAR, 24CF8);
    SCALL(SND_REVERB_ON, 24CFC);
    A0 = 25;
    A1 = 25;
    SCALL(SND_REVERB_DEPTH, 24D00);
    SB(AUDIO_PAUSE_GATE, 0, 24D00);
    SB(CD_LOADER_STATE, 0, 24D00);
    SB(CD_LOADER_RESUME_STATE, 0, 24D00);
    SB(CD_MUSIC_FADE_REQUEST, 0, 24D00);
    SB(MUSIC_FADE_ACTIVE, 0, 24D00);
    SB(AUDIO_PAUSED, 0, 24D00);
    SCALL(SOUND_RESET, 24D04);
    A0 = 0;
    SCALL(SND_VOICES_RESET, 24D08);
    RA = LW(SP + 0x88u);
    SP += 0x90u;
    RETURN();
}

/* The sound side's shutdown: music stopped, voices reset, the disc silenced
 * and paused while the loader works, the sequencer timer and the sound
 * processor library stopped. */
PSX_ROUTINE(func_80024E38) {
    PSX_ENTER(func_80024E38);
    BLOCK(24E38);
    SP -= 0x18u;
    SW(SP + 0x10u, RA, 24E38);
    V0 = LW(MUSIC_SEQUENCE_SELECT);
    if (V0 == 0) goto voices;
    A0 = MUSIC_SEQ_ID();
    SCALL(SND_SEQ_STOP, 24E3C);
    SH(MUSIC_VOLUME_RIGHT, 0, 24E3C);
    SH(MUSIC_VOLUME_LEFT, 0, 24E3C);
    SW(MUSIC_SEQUENCE_SELECT, 0, 24E3C);
voices:
    A0 = 0;
    SCALL(SND_VOICES_RESET, 24E40);
    V0 = LBU(CD_LOADER_STATE);
    if (V0 == 0) goto timer;
    CD_VOLUME_CALL(0, 0, 24E44);
    UNTIL_ACCEPTED(9u, 0, 24E48, 24E4C);
timer:
    SCALL(SND_TICK_STOP, 24E50);
    SCALL(SND_SPU_QUIT, 24E54);
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Sound reset --------------------------------------------------------- */

enum {
    C_29590 = PSX_KCOST(4, 0),
    C_29594 = PSX_KCOST(6, 0),
    C_29598 = PSX_KCOST(4, 1),
};

/* Forgets every looping voice, then resets the sound library's voices. */
PSX_ROUTINE(func_80029590) {
    PSX_ENTER(func_80029590);
    BLOCK(29590);
    SP -= 0x18u;
    SW(SP + 0x10u, RA, 29590);
    V1 = 0;
    SBLOCK(29594);
    SW(LOOP_VOICE_IDS + (V1 << 2), 0, 29594);
    SW(LOOP_VOICE_NEWEST + (V1 << 2), 0, 29594);
    V1 += 1u;
    if (SLT(V1, 24u)) RGOTO(29594);
    SW(LOOP_VOICE_COUNT, 0, 29594);
    SB(SOUND_RESET_BYTE, 0, 29594);
    A0 = 0;
    SCALL(SND_VOICES_RESET, 29598);
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

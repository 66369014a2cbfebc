/* The game's CD data loader: one step per tick of a state machine kept in
 * guest words. CD music tracks (start, playback with its loudness and fade,
 * pause, stop, resume), sound bank and music sequence loads, recovery after
 * an opened lid, and the tick's tail (music fade, effect repeats, pause
 * gate, the sound library's service). Its states are entered through the
 * game's jump tables; each case address has a stub into the shared body.
 * Also the drive command issue with its retry limit and the activity query.
 * Blocks the game names keep their addresses; other call returns and loop
 * heads are synthetic (../README.md). */
#include "audio_frame.h"

#define LOADER_BODY psx_alias_body_800279C8

/* The loader's idioms. A poll or an issue that does not succeed ends the
 * tick with the state unchanged; a read start or read wait that does not
 * succeed takes the wait step; the advance step clears the counter and
 * stores the next state. */
#define TAIL() RGOTO(2919C)
#define POLL(x)                \
    A0 = 1;                    \
    A1 = 0;                    \
    SCALL(CD_SYNC, x);         \
    if (V0 != 2) TAIL()
#define ISSUE(c, p, x)               \
    A0 = (c);                        \
    A1 = (p);                        \
    A2 = 0;                          \
    SCALL(CD_LOADER_ISSUE, x);       \
    if ((V0 & 0xFFu) != 0) TAIL()
#define NEXT(s, pc)                    \
    V0 = (s);                          \
    SB(CD_LOADER_STATE, V0, pc);       \
    TAIL()
#define ADVANCE(s) \
    V1 = (s);      \
    RGOTO(28F9C)
#define READ_START(count, x)      \
    A0 = (count);                 \
    A1 = CD_READ_BUFFER;          \
    A2 = 0x80u;                   \
    SCALL(CD_READ, x);            \
    if (V0 == 0) RGOTO(29000)
#define READ_WAIT(x)              \
    A0 = 1;                       \
    A1 = 0;                       \
    SCALL(CD_READ_SYNC, x);       \
    if (V0 != 0) RGOTO(29000)

/* The current records. */
#define BANK_REC() BANK_FILE_RECORD(LW(SOUND_BANK_RECORD_INDEX))
#define TRACK_REC() TRACK_RECORD(LW(CD_LOADER_ENTRY))
#define MUSIC_REC() MUSIC_RECORD(LW(MUSIC_LOAD_INDEX))

/* The capture copy (0x200 samples per channel) cleared. */
#define CLEAR_CAPTURE(loop)                                   \
    V1 = 0;                                                   \
    SBLOCK(loop);                                             \
    SH(CD_CAPTURE_COPY + (V1 << 1), 0, loop);                 \
    SH(CD_CAPTURE_COPY + 0x400u + (V1 << 1), 0, loop);        \
    V1 += 1u;                                                 \
    if (SLT(V1, 0x200u)) RGOTO(loop)

/* The seek of a track start or resume has completed: the read's state
 * next, or the drive paused and the loader stopping when a pause was asked
 * for meanwhile. */
#define SEEK_DONE(read_state, x, head, ret)       \
    POLL(x);                                      \
    V0 = LBU(CD_LOADER_PAUSE_PENDING);            \
    if (V0 != 1) {                                \
        NEXT(read_state, x);                      \
    }                                             \
    UNTIL_ACCEPTED(9u, 0, head, ret);             \
    SB(CD_LOADER_PAUSE_PENDING, 0, ret);          \
    NEXT(1u, ret)

/* The header's bytes from the read buffer to the load address, one at a
 * time, the count read again before each byte. */
#define HEADER_COPY(loop)                         \
    T0 = LW(SOUND_LOAD_ADDRESS);                  \
    V1 = 0;                                       \
    SBLOCK(loop);                                 \
    if (V1 < LW(BANK_REC() + 4u)) {               \
        V0 = LBU(CD_READ_BUFFER + V1);            \
        SB(T0 + V1, V0, loop);                    \
        V1 += 1u;                                 \
        RGOTO(loop);                              \
    }

/* The header opened with the sound library; a refused one goes to the
 * open failure. */
#define OPEN_HEADER(x)                            \
    A0 = LW(SOUND_LOAD_ADDRESS);                  \
    A1 = 0xFFFFFFFFu;                             \
    A2 = LW(SOUND_BANK_SPU_ADDRESS);              \
    SCALL(SND_BANK_OPEN, x);                      \
    V0 = SX16(V0);                                \
    SW(SOUND_BANK_OPEN_HANDLE, V0, x);            \
    if (V0 == 0xFFFFFFFFu) goto open_failed

/* A piece of the body handed to the sound library. */
#define HAND_PIECE(from, x)                       \
    A0 = (from);                                  \
    A1 = 0x16800u;                                \
    A2 = SX16(LW(SOUND_BANK_OPEN_HANDLE));        \
    SCALL(SND_TRANSFER_PIECE, x);                 \
    V0 = SX16(V0);                                \
    SW(SOUND_BANK_TRANSFER_RESULT, V0, x)

/* A piece's sector count: what is left of the body, at most 45. */
#define PIECE_SECTORS(left) (SLT(44u, (left)) ? 45u : (left))

enum {
    /* Entry, lid check, dispatch. */
    C_279C8 = PSX_KCOST(10, 0),
    C_279CC = PSX_KCOST(20, 3),
    /* State 0x4F: lid open. */
    C_27AA8 = PSX_KCOST(1, 0),
    C_27AAC = PSX_KCOST(5, 0),
    C_27AB0 = PSX_KCOST(6, 1),
    C_27AB4 = PSX_KCOST(4, 0),
    C_27AB8 = PSX_KCOST(5, 1),
    /* State 0x20: playing. */
    C_27B08 = PSX_KCOST(8, 2),
    C_27B0C = PSX_KCOST(5, 0),
    C_27B10 = PSX_KCOST(10, 2),
    C_27B14 = PSX_KCOST(10, 2),
    C_END_OF_TRACK = PSX_KCOST(4, 0),
    C_27B18 = PSX_KCOST(4, 0),
    C_27B1C = PSX_KCOST(5, 0),
    C_27B20 = PSX_KCOST(14, 3),
    C_LEVEL = PSX_KCOST(6, 1),
    C_27B24 = PSX_KCOST(4, 0),
    C_27B28 = PSX_KCOST(4, 0),
    C_27B2C = PSX_KCOST(8, 1),
    C_27B30 = PSX_KCOST(14, 2),
    C_LEVEL_DONE = PSX_KCOST(10, 0),
    C_27B34 = PSX_KCOST(12, 3),
    C_FADE = PSX_KCOST(24, 5),
    C_27B38 = PSX_KCOST(2, 0),
    C_27B3C = PSX_KCOST(5, 0),
    C_27B40 = PSX_KCOST(8, 0),
    /* States 1, 0x24..0x2E. */
    C_27F3C = PSX_KCOST(4, 0),
    C_27F40 = PSX_KCOST(6, 0),
    C_27F44 = PSX_KCOST(5, 0),
    C_27F48 = PSX_KCOST(3, 0),
    C_27F7C = PSX_KCOST(12, 2),
    C_27F80 = PSX_KCOST(4, 0),
    C_27F9C = PSX_KCOST(7, 2),
    C_27F84 = PSX_KCOST(2, 0),
    C_27FD0 = PSX_KCOST(3, 0),
    C_27FD4 = PSX_KCOST(3, 0),
    C_27FD8 = PSX_KCOST(5, 0),
    C_27FDC = PSX_KCOST(4, 0),
    C_27FE0 = PSX_KCOST(7, 0),
    C_28040 = PSX_KCOST(3, 0),
    C_28044 = PSX_KCOST(14, 4),
    C_28048 = PSX_KCOST(4, 0),
    C_280A0 = PSX_KCOST(3, 0),
    C_280A4 = PSX_KCOST(3, 0),
    C_280A8 = PSX_KCOST(5, 0),
    C_280AC = PSX_KCOST(5, 0),
    C_280DC = PSX_KCOST(3, 0),
    C_280E0 = PSX_KCOST(5, 0),
    C_28100 = PSX_KCOST(4, 0),
    C_28104 = PSX_KCOST(5, 0),
    C_2812C = PSX_KCOST(3, 0),
    C_28130 = PSX_KCOST(5, 0),
    C_28150 = PSX_KCOST(4, 0),
    C_28154 = PSX_KCOST(5, 0),
    C_28178 = PSX_KCOST(3, 0),
    C_2817C = PSX_KCOST(5, 1),
    C_28180 = PSX_KCOST(5, 0),
    C_28184 = PSX_KCOST(6, 0),
    C_281CC = PSX_KCOST(4, 0),
    C_281D0 = PSX_KCOST(5, 0),
    C_281F4 = PSX_KCOST(3, 0),
    C_281F8 = PSX_KCOST(14, 4),
    C_281FC = PSX_KCOST(4, 0),
    /* States 0x15..0x1F: track start. */
    C_2826C = PSX_KCOST(3, 0),
    C_28270 = PSX_KCOST(12, 3),
    C_282D8 = PSX_KCOST(4, 0),
    C_282DC = PSX_KCOST(12, 3),
    C_2833C = PSX_KCOST(3, 0),
    C_28340 = PSX_KCOST(6, 0),
    C_28368 = PSX_KCOST(4, 0),
    C_2836C = PSX_KCOST(3, 0),
    C_28388 = PSX_KSPAN(0x28388, 0x28394, 0),
    C_28394 = PSX_KCOST(3, 0),
    C_28398 = PSX_KCOST(3, 0),
    C_2839C = PSX_KCOST(7, 0),
    C_283A0 = PSX_KCOST(5, 0),
    C_2841C = PSX_KCOST(4, 0),
    C_28420 = PSX_KCOST(5, 0),
    C_28448 = PSX_KCOST(3, 0),
    C_2844C = PSX_KCOST(5, 0),
    C_2846C = PSX_KCOST(4, 0),
    C_28470 = PSX_KCOST(5, 0),
    C_28494 = PSX_KCOST(3, 0),
    C_28498 = PSX_KCOST(5, 1),
    C_2849C = PSX_KCOST(5, 0),
    C_284A0 = PSX_KCOST(6, 0),
    C_284F4 = PSX_KCOST(4, 0),
    C_284F8 = PSX_KCOST(5, 0),
    C_2851C = PSX_KCOST(3, 0),
    C_28520 = PSX_KCOST(12, 4),
    C_28524 = PSX_KCOST(12, 3),
    /* State 0x33 and the data load. */
    C_285C0 = PSX_KCOST(3, 0),
    C_285C4 = PSX_KCOST(10, 2),
    C_285C8 = PSX_KCOST(6, 0),
    C_28620 = PSX_KCOST(4, 0),
    C_28624 = PSX_KCOST(14, 3),
    C_286B0 = PSX_KCOST(3, 0),
    C_286B4 = PSX_KCOST(12, 3),
    C_286B8 = PSX_KCOST(4, 0),
    C_28728 = PSX_KCOST(3, 0),
    C_2872C = PSX_KCOST(14, 4),
    C_28730 = PSX_KCOST(4, 0),
    C_287B0 = PSX_KCOST(4, 0),
    C_287B4 = PSX_KCOST(5, 0),
    C_287DC = PSX_KCOST(4, 0),
    C_287E0 = PSX_KCOST(5, 0),
    C_28808 = PSX_KCOST(3, 0),
    C_2880C = PSX_KCOST(3, 0),
    C_2882C = PSX_KCOST(3, 0),
    C_28830 = PSX_KCOST(3, 0),
    C_28850 = PSX_KCOST(10, 2),
    C_28854 = PSX_KCOST(3, 0),
    C_28894 = PSX_KCOST(5, 1),
    C_28898 = PSX_KCOST(3, 0),
    C_288B4 = PSX_KCOST(3, 0),
    C_288B8 = PSX_KCOST(8, 2),
    C_288BC = PSX_KCOST(11, 3),
    C_28954 = PSX_KCOST(3, 0),
    C_28958 = PSX_KCOST(8, 2),
    C_2895C = PSX_KCOST(11, 3),
    C_289F4 = PSX_KCOST(3, 0),
    C_289F8 = PSX_KCOST(6, 2),
    C_289FC = PSX_KCOST(5, 0),
    C_OPEN_FAILED = PSX_KCOST(4, 0),
    C_28A00 = PSX_KCOST(6, 0),
    C_28A04 = PSX_KCOST(3, 0),
    C_BODY_FIRST = PSX_KCOST(16, 4),
    C_28AE0 = PSX_KCOST(3, 0),
    C_28AE4 = PSX_KCOST(6, 2),
    C_28AE8 = PSX_KCOST(7, 0),
    C_28B54 = PSX_KCOST(4, 0),
    C_28B58 = PSX_KCOST(5, 0),
    C_28B80 = PSX_KCOST(3, 0),
    C_28B84 = PSX_KCOST(3, 0),
    C_28BA4 = PSX_KCOST(5, 1),
    C_28BA8 = PSX_KCOST(3, 0),
    C_28BC4 = PSX_KCOST(3, 0),
    C_28BC8 = PSX_KCOST(3, 0),
    C_28BE0 = PSX_KCOST(3, 0),
    C_28BE4 = PSX_KCOST(6, 1),
    C_28BE8 = PSX_KCOST(6, 0),
    C_28C24 = PSX_KCOST(3, 0),
    C_28C28 = PSX_KCOST(6, 1),
    C_28C2C = PSX_KCOST(6, 0),
    C_28C6C = PSX_KCOST(3, 0),
    C_28C70 = PSX_KCOST(8, 1),
    C_NEXT_PIECE = PSX_KCOST(22, 6),
    C_28C74 = PSX_KCOST(3, 0),
    C_BANK_DONE = PSX_KCOST(16, 5),
    C_28C78 = PSX_KCOST(6, 1),
    C_28C7C = PSX_KCOST(6, 1),
    C_28C80 = PSX_KCOST(5, 0),
    C_28DF8 = PSX_KCOST(3, 0),
    C_28DFC = PSX_KCOST(8, 1),
    C_28EE0 = PSX_KCOST(4, 0),
    C_28EE4 = PSX_KCOST(5, 0),
    C_28F0C = PSX_KCOST(3, 0),
    C_28F10 = PSX_KCOST(16, 3),
    C_28F84 = PSX_KCOST(5, 1),
    C_28F88 = PSX_KCOST(3, 0),
    C_28F9C = PSX_KCOST(2, 0),
    C_28FAC = PSX_KCOST(3, 0),
    C_28FB0 = PSX_KCOST(10, 4),
    C_28FB4 = PSX_KCOST(8, 1),
    C_29000 = PSX_KCOST(7, 1),
    C_28FB8 = PSX_KCOST(4, 0),
    C_28FBC = PSX_KCOST(4, 0),
    C_29048 = PSX_KCOST(3, 0),
    C_2904C = PSX_KCOST(6, 2),
    C_29050 = PSX_KCOST(10, 1),
    C_29054 = PSX_KCOST(4, 0),
    C_290E4 = PSX_KCOST(3, 0),
    C_290E8 = PSX_KCOST(16, 4),
    C_290EC = PSX_KCOST(2, 0),
    C_290F0 = PSX_KCOST(2, 0),
    C_290F4 = PSX_KCOST(2, 0),
    C_290F8 = PSX_KCOST(2, 0),
    C_29198 = PSX_KSPAN(0x29198, 0x2919C, 0),
    /* The tail. */
    C_2919C = PSX_KCOST(4, 2),
    C_MUSIC_FADE = PSX_KCOST(22, 5),
    C_291A0 = PSX_KCOST(6, 2),
    C_291A4 = PSX_KCOST(2, 0),
    C_REPEATS = PSX_KCOST(8, 2),
    C_291A8 = PSX_KCOST(3, 1),
    C_291AC = PSX_KCOST(3, 1),
    C_291B0 = PSX_KCOST(3, 1),
    C_291B4 = PSX_KCOST(4, 0),
    C_291B8 = PSX_KCOST(3, 1),
    C_291BC = PSX_KCOST(3, 1),
    C_291C0 = PSX_KCOST(4, 0),
    C_GATE = PSX_KCOST(8, 2),
    C_293A8 = PSX_KSPAN(0x293A8, 0x293B8, 1),
    C_293B8 = PSX_KSPAN(0x293B8, 0x293C4, 0),
    C_293C4 = PSX_KSPAN(0x293C4, 0x293CC, 0),
    C_293CC = PSX_KSPAN(0x293CC, 0x293D4, 0),
    C_293D4 = PSX_KSPAN(0x293D4, 0x293DC, 0),
    C_293DC = PSX_KCOST(2, 0),
    C_293E0 = PSX_KCOST(6, 4),
};

/* Prologue, the start-of-tick completion query (result bytes into
 * cd_status_result), the lid check and the jump through the state table;
 * states above 0x4F go straight to the tail. */
PSX_ROUTINE(func_800279C8) {
    PSX_ENTER(func_800279C8);
    BLOCK(279C8);
    SP -= 0x98u;
    SW(SP + 0x94u, RA, 279C8);
    SW(SP + 0x90u, S2, 279C8);
    SW(SP + 0x8Cu, S1, 279C8);
    SW(SP + 0x88u, S0, 279C8);
    A0 = 1;
    A1 = CD_STATUS_RESULT;
    SCALL(CD_SYNC, 279CC);
    V0 = LBU(CD_STATUS_RESULT) & 0x10u;
    if (V0 == 0) goto dispatch;
    V1 = LBU(CD_LOADER_STATE);
    if (V1 - 0x15u <= 0x0Bu || V1 - 0x23u <= 0x0Bu || V1 <= 1u) {
        SB(CD_LOADER_RESUME_STATE, 0, 279CC);
        V0 = 0x4Fu;
        SB(CD_LOADER_STATE, V0, 279CC);
    } else if (V1 - 0x33u <= 0x1Bu) {
        V0 = 0x33u;
        SB(CD_LOADER_RESUME_STATE, V0, 279CC);
        V0 = 0x4Fu;
        SB(CD_LOADER_STATE, V0, 279CC);
        V0 = 1;
        SB(CD_LID_OPENED_DURING_LOAD, V0, 279CC);
    }
dispatch:
    V1 = LBU(CD_LOADER_STATE);
    if (V1 > 0x4Fu) RGOTO(2919C);
    V0 = LW(CD_LOADER_STATE_TABLE + (V1 << 2));
    PSX_JUMP(V0);
    ALIAS_AT(LOADER_BODY, 2919C);
}

/* The state steps and the tail; each case comes in through its stub, and so
 * does every resume point inside the case that holds it. */
PSX_ALIAS_ROUTINE(psx_alias_body_800279C8) {
    PSX_ALIAS_ENTER(psx_alias_body_800279C8);
    PSX_EXIT();

    /* 0x4F: status until acknowledged; once the lid is closed, the drive
     * initialised and the state the lid check kept. */
    RBLOCK(27AA8);
    SBLOCK(27AAC);
    A0 = 1;
    A1 = 0;
    A2 = CD_STATUS_RESULT;
    SCALL(CD_CONTROL, 27AB0);
    if (V0 == 0) RGOTO(27AAC);
    V0 = LBU(CD_STATUS_RESULT) & 0x10u;
    if (V0 != 0) TAIL();
    A0 = 0x0Au;
    A1 = 0;
    A2 = 0;
    SCALL(CD_CONTROL_WAIT, 27AB4);
    A0 = 1;
    A1 = 0;
    A2 = 0;
    SCALL(CD_CONTROL_WAIT, 27AB8);
    V0 = LBU(CD_LOADER_RESUME_STATE);
    SB(CD_LOADER_STATE, V0, 27AB8);
    TAIL();

    /* 0x20: a playing track. */
    RBLOCK(27B08);
    V0 = LBU(CD_MUSIC_TIMER_RUNNING);
    if (V0 != 0) goto playing;
    V0 = LBU(CD_MUSIC_RESUME_PENDING);
    if (V0 != 0) goto resumed;
    /* First tick of a new track: its start time. */
    A0 = 0xFFFFFFFFu;
    SCALL(VSYNC, 27B0C);
    SW(CD_MUSIC_START_TIME, V0, 27B0C);
    V0 = 1;
    SB(CD_MUSIC_TIMER_RUNNING, V0, 27B0C);
    TAIL();
resumed:
    /* First tick after a resume: the start time moves on by the pause. */
    A0 = 0xFFFFFFFFu;
    SCALL(VSYNC, 27B10);
    V1 = 1;
    SB(CD_MUSIC_TIMER_RUNNING, V1, 27B10);
    SB(CD_MUSIC_RESUME_PENDING, 0, 27B10);
    V1 = LW(CD_MUSIC_START_TIME) + V0 - LW(CD_MUSIC_PAUSE_TIME);
    SW(CD_MUSIC_START_TIME, V1, 27B10);
    A0 = 0xFFFFFFFFu;
    SCALL(VSYNC, 27B14);
    SW(CD_MUSIC_LAST_TICK, V0, 27B14);
    V0 -= LW(CD_MUSIC_START_TIME);
    SW(CD_MUSIC_ELAPSED, V0, 27B14);
    if (SLT(LW(CD_MUSIC_LENGTH), LW(CD_MUSIC_ELAPSED))) goto end_of_track;
    TAIL();
end_of_track:
    /* Silence, pause, then stop or replay a looping track (unless a fade
     * to stop was asked for). */
    psx_cpu_charge(C_END_OF_TRACK);
    CD_VOLUME_CALL(0, 0, 27B18);
    SW(CD_MUSIC_VOLUME_RIGHT, 0, 27B18);
    SW(CD_MUSIC_VOLUME_LEFT, 0, 27B18);
    UNTIL_ACCEPTED(9u, 0, 27B1C, 27B20);
    SH(CD_AUDIO_LEVEL, 0, 27B20);
    SW(CD_MUSIC_ELAPSED, 0, 27B20);
    SB(CD_MUSIC_TIMER_RUNNING, 0, 27B20);
    V0 = LBU(TRACK_REC() + 0x0Cu);
    if (V0 != 0 && LBU(CD_MUSIC_FADE_REQUEST) != 1) RGOTO(28388);
    NEXT(1u, 27B20);
playing:
    /* The level from the half of the capture areas not being written. */
    psx_cpu_charge(C_LEVEL);
    V0 = LW(CD_LOADER_REQUEST);
    if (V0 - 0x301u <= 7u) {
        SH(CD_AUDIO_LEVEL, 0, 27B08);
        goto play_time;
    }
    A0 = 0;
    SCALL(SPU_TRANSFER_ADDRESS, 27B24);
    A0 = CD_CAPTURE_COPY;
    A1 = 5;
    SCALL(SPU_CAPTURE_READ, 27B28);
    SW(CD_CAPTURE_HALF, V0, 27B28);
    A0 = 1;
    SCALL(SPU_TRANSFER_SYNC, 27B2C);
    T0 = LW(CD_CAPTURE_HALF) == 0 ? 0x100u : 0u;
    T1 = 0;
    T2 = 0;
    V1 = 0;
    SBLOCK(27B30);
    V0 = LH(CD_CAPTURE_COPY + ((T0 + V1) << 1));
    T1 += SLT(V0, 0) ? 0u - V0 : V0;
    V0 = LH(CD_CAPTURE_COPY + 0x400u + ((T0 + V1) << 1));
    T2 += SLT(V0, 0) ? 0u - V0 : V0;
    V1 += 1u;
    if (SLT(V1, 0x100u)) RGOTO(27B30);
    psx_cpu_charge(C_LEVEL_DONE);
    V0 = (uint32_t)(((int32_t)T1 / 256 + (int32_t)T2 / 256) / 2);
    SH(CD_AUDIO_LEVEL, V0, 27B30);
play_time:
    A0 = 0xFFFFFFFFu;
    SCALL(VSYNC, 27B34);
    SW(CD_MUSIC_LAST_TICK, V0, 27B34);
    V0 -= LW(CD_MUSIC_START_TIME);
    SW(CD_MUSIC_ELAPSED, V0, 27B34);
    if (SLT(LW(CD_MUSIC_LENGTH), LW(CD_MUSIC_ELAPSED))) goto end_of_track;
    V0 = LBU(CD_MUSIC_FADE_REQUEST);
    if (V0 == 0) TAIL();
    /* Fade to stop: a step every 6, 4, 3 or 2 ticks by the speed. */
    psx_cpu_charge(C_FADE);
    V1 = LW(CD_MUSIC_FADE_TICK);
    if (V1 != 0) {
        V1 += 1u;
        SW(CD_MUSIC_FADE_TICK, V1, 27B34);
        V0 = LBU(CD_MUSIC_FADE_SPEED);
        T0 = V0 == 1 ? 5u : V0 == 2 ? 3u : V0 == 3 ? 2u : 1u;
        if (SLT(T0, V1)) SW(CD_MUSIC_FADE_TICK, 0, 27B34);
        TAIL();
    }
    V0 = 1;
    SW(CD_MUSIC_FADE_TICK, V0, 27B34);
    V1 = LW(CD_MUSIC_FADE_COUNT) + 1u;
    SW(CD_MUSIC_FADE_COUNT, V1, 27B34);
    V1 = SLT(9u, V1) ? 1u : V1;
    V0 = LW(CD_MUSIC_VOLUME_LEFT) + V1 - 10u;
    SW(CD_MUSIC_VOLUME_LEFT, SLT(0, V0) ? V0 : 0u, 27B34);
    V0 = LW(CD_MUSIC_VOLUME_RIGHT) + V1 - 10u;
    SW(CD_MUSIC_VOLUME_RIGHT, SLT(0, V0) ? V0 : 0u, 27B34);
    if (LW(CD_MUSIC_VOLUME_LEFT) != 0 || LW(CD_MUSIC_VOLUME_RIGHT) != 0) RGOTO(27F9C);
    CD_VOLUME_CALL(0, 0, 27B38);
    UNTIL_ACCEPTED(9u, 0, 27B3C, 27B40);
    SH(CD_AUDIO_LEVEL, 0, 27B40);
    V0 = 1;
    SB(CD_LOADER_STATE, V0, 27B40);
    SB(CD_MUSIC_FADE_REQUEST, 0, 27B40);
    TAIL();

    /* 1: stopping; a drive error pauses again. */
    RBLOCK(27F3C);
    A0 = 1;
    A1 = 0;
    SCALL(CD_SYNC, 27F40);
    if (V0 == 2) RGOTO(29198);
    if (V0 != 5) TAIL();
    UNTIL_ACCEPTED(9u, 0, 27F44, 27F48);
    TAIL();

    /* 0x24: both volumes halved each tick until the left one is 0. */
    RBLOCK(27F7C);
    V0 = (uint32_t)((int32_t)LW(CD_MUSIC_VOLUME_LEFT) >> 1);
    SW(CD_MUSIC_VOLUME_LEFT, V0, 27F7C);
    V1 = (uint32_t)((int32_t)LW(CD_MUSIC_VOLUME_RIGHT) >> 1);
    SW(CD_MUSIC_VOLUME_RIGHT, V1, 27F7C);
    if (SLT(0, V0)) RGOTO(27F9C);
    CD_VOLUME_CALL(0, 0, 27F80);
    NEXT(0x25u, 27F80);
    /* The CD-audio volume from the two volume words (also state 0x20's). */
    RBLOCK(27F9C);
    CD_VOLUME_CALL(SX16(LW(CD_MUSIC_VOLUME_LEFT)), SX16(LW(CD_MUSIC_VOLUME_RIGHT)), 27F84);
    TAIL();

    /* 0x25: pause, capture copy and level cleared. */
    RBLOCK(27FD0);
    POLL(27FD4);
    UNTIL_ACCEPTED(9u, 0, 27FD8, 27FDC);
    CLEAR_CAPTURE(27FE0);
    SH(CD_AUDIO_LEVEL, 0, 27FE0);
    NEXT(0x26u, 27FE0);

    /* 0x26: the resume position, 2 sectors per tick of play. */
    RBLOCK(28040);
    POLL(28044);
    A0 = LW(TRACK_REC() + 8u) + ((LW(CD_MUSIC_PAUSE_TIME) - LW(CD_MUSIC_START_TIME)) << 1);
    A1 = CD_MUSIC_RESUME_POSITION;
    SCALL(CD_POSITION, 28048);
    NEXT(0x23u, 28048);

    /* 0x27, 0x28: stop with rewind. */
    RBLOCK(280A0);
    POLL(280A4);
    UNTIL_ACCEPTED(9u, 0, 280A8, 280AC);
    NEXT(0x28u, 280AC);
    RBLOCK(280DC);
    POLL(280E0);
    NEXT(0x23u, 280E0);

    /* 0x29..0x2E: resume from the held position. */
    RBLOCK(28100);
    ISSUE(0x02u, CD_MUSIC_RESUME_POSITION, 28104);
    NEXT(0x2Au, 28104);
    RBLOCK(2812C);
    POLL(28130);
    NEXT(0x2Bu, 28130);
    RBLOCK(28150);
    ISSUE(0x15u, 0, 28154);
    NEXT(0x2Cu, 28154);
    RBLOCK(28178);
    SEEK_DONE(0x2Du, 2817C, 28180, 28184);
    RBLOCK(281CC);
    ISSUE(0x06u, 0, 281D0);
    NEXT(0x2Eu, 281D0);
    RBLOCK(281F4);
    POLL(281F8);
    V1 = TRACK_REC();
    V0 = LBU(V1);
    SW(CD_MUSIC_VOLUME_LEFT, V0, 281F8);
    V0 = LBU(V1 + 1u);
    SW(CD_MUSIC_VOLUME_RIGHT, V0, 281F8);
    CD_VOLUME_CALL(SX16(LW(CD_MUSIC_VOLUME_LEFT)), SX16(LW(CD_MUSIC_VOLUME_RIGHT)), 281FC);
    NEXT(0x20u, 281FC);

    /* 0x15..0x1F: track start, one drive step per tick. */
    RBLOCK(2826C);
    POLL(28270);
    V1 = TRACK_REC();
    V0 = LBU(V1 + 3u);
    SB(CD_FILTER_PARAM, V0, 28270);
    V0 = LBU(V1 + 2u);
    SB(CD_FILTER_PARAM + 1u, V0, 28270);
    NEXT(0x16u, 28270);
    RBLOCK(282D8);
    ISSUE(0x0Du, CD_FILTER_PARAM, 282DC);
    V0 = 0x17u;
    SB(CD_LOADER_STATE, V0, 282DC);
    V0 = LW(TRACK_REC() + 4u) * 6u;
    SW(CD_MUSIC_LENGTH, V0, 282DC);
    TAIL();
    RBLOCK(2833C);
    POLL(28340);
    V0 = 0xC8u;
    SB(CD_MODE_PARAM, V0, 28340);
    NEXT(0x18u, 28340);
    RBLOCK(28368);
    ISSUE(0x0Eu, CD_MODE_PARAM, 2836C);
    RBLOCK(28388);
    NEXT(0x19u, 28388);
    RBLOCK(28394);
    POLL(28398);
    CLEAR_CAPTURE(2839C);
    A0 = LW(TRACK_REC() + 8u);
    A1 = CD_MUSIC_POSITION;
    SCALL(CD_POSITION, 283A0);
    NEXT(0x1Au, 283A0);
    RBLOCK(2841C);
    ISSUE(0x02u, CD_MUSIC_POSITION, 28420);
    NEXT(0x1Bu, 28420);
    RBLOCK(28448);
    POLL(2844C);
    NEXT(0x1Cu, 2844C);
    RBLOCK(2846C);
    ISSUE(0x15u, 0, 28470);
    NEXT(0x1Du, 28470);
    RBLOCK(28494);
    SEEK_DONE(0x1Eu, 28498, 2849C, 284A0);
    RBLOCK(284F4);
    ISSUE(0x06u, 0, 284F8);
    NEXT(0x1Fu, 284F8);
    RBLOCK(2851C);
    POLL(28520);
    V0 = 0x20u;
    SB(CD_LOADER_STATE, V0, 28520);
    V1 = TRACK_REC();
    CD_VOLUME_CALL(LBU(V1), LBU(V1 + 1u), 28524);
    V1 = TRACK_REC();
    V0 = LBU(V1);
    SW(CD_MUSIC_VOLUME_LEFT, V0, 28524);
    V0 = LBU(V1 + 1u);
    SW(CD_MUSIC_VOLUME_RIGHT, V0, 28524);
    SB(CD_MUSIC_FADE_REQUEST, 0, 28524);
    SB(CD_MUSIC_TIMER_RUNNING, 0, 28524);
    TAIL();

    /* 0x33: start of a data load; the slot's old bank is closed first. */
    RBLOCK(285C0);
    POLL(285C4);
    V0 = LW(SLOT_HANDLE(LW(SOUND_BANK_SLOT)));
    if (V0 == EMPTY_SLOT) goto load_mode;
    A0 = SX16(V0);
    SCALL(SND_BANK_CLOSE, 285C8);
load_mode:
    V0 = 0x80u;
    SB(CD_MODE_PARAM, V0, 285C8);
    NEXT(0x34u, 285C8);

    /* 0x34..0x3E: mode, one read or two parts, seek, header read and copy. */
    RBLOCK(28620);
    ISSUE(0x0Eu, CD_MODE_PARAM, 28624);
    V1 = BANK_REC();
    V0 = LW(V1 + 8u) + LW(V1 + 0x14u);
    SW(CD_READ_SECTOR_COUNT, V0, 28624);
    NEXT(SLT(45u, V0) ? 0x35u : 0x36u, 28624);
    RBLOCK(286B0);
    POLL(286B4);
    V1 = BANK_REC();
    V0 = LW(V1 + 8u);
    SW(CD_READ_SECTOR_COUNT, V0, 286B4);
    A0 = LW(V1);
    A1 = CD_DATA_POSITION;
    SCALL(CD_POSITION, 286B8);
    NEXT(0x37u, 286B8);
    RBLOCK(28728);
    POLL(2872C);
    V1 = BANK_REC();
    V0 = LW(V1 + 0x14u) + LW(V1 + 8u);
    SW(CD_READ_SECTOR_COUNT, V0, 2872C);
    A0 = LW(V1);
    A1 = CD_DATA_POSITION;
    SCALL(CD_POSITION, 28730);
    NEXT(0x38u, 28730);
    RBLOCK(287B0);
    ISSUE(0x02u, CD_DATA_POSITION, 287B4);
    NEXT(0x39u, 287B4);
    RBLOCK(287DC);
    ISSUE(0x02u, CD_DATA_POSITION, 287E0);
    NEXT(0x3Au, 287E0);
    RBLOCK(28808);
    POLL(2880C);
    NEXT(0x3Bu, 2880C);
    RBLOCK(2882C);
    POLL(28830);
    NEXT(0x3Cu, 28830);
    RBLOCK(28850);
    READ_START(LW(BANK_REC() + 8u), 28854);
    ADVANCE(0x3Du);
    RBLOCK(28894);
    READ_START(LW(CD_READ_SECTOR_COUNT), 28898);
    ADVANCE(0x3Eu);
    /* Header copy: byte by byte, the count read again before each byte. */
    RBLOCK(288B4);
    READ_WAIT(288B8);
    HEADER_COPY(288BC);
    ADVANCE(0x3Fu);
    RBLOCK(28954);
    READ_WAIT(28958);
    HEADER_COPY(2895C);
    ADVANCE(0x40u);

    /* 0x3F, 0x40: the header opened with the sound library. */
    RBLOCK(289F4);
    POLL(289F8);
    OPEN_HEADER(289FC);
    psx_cpu_charge(C_BODY_FIRST);
    SW(SOUND_BANK_CHUNK, 0, 289FC);
    V1 = BANK_REC();
    V0 = LW(V1 + 0x14u);
    SW(CD_READ_SECTOR_COUNT, PIECE_SECTORS(V0), 289FC);
    A0 = LW(V1 + 0x0Cu);
    A1 = CD_DATA_POSITION;
    SCALL(CD_POSITION, 28A04);
    NEXT(0x41u, 28A04);
open_failed:
    /* The library refuses the body of a bank it did not open; the load
     * starts again. */
    psx_cpu_charge(C_OPEN_FAILED);
    A0 = CD_READ_BUFFER;
    A1 = 0x16800u;
    A2 = 0xFFFFFFFFu;
    SCALL(SND_TRANSFER_PIECE, 28A00);
    V0 = SX16(V0);
    SW(SOUND_BANK_TRANSFER_RESULT, V0, 28A00);
    NEXT(0x33u, 28A00);
    RBLOCK(28AE0);
    POLL(28AE4);
    OPEN_HEADER(28AE8);
    NEXT(0x46u, 28AE8);

    /* 0x41..0x47: the body in pieces of at most 45 sectors. */
    RBLOCK(28B54);
    ISSUE(0x02u, CD_DATA_POSITION, 28B58);
    NEXT(0x42u, 28B58);
    RBLOCK(28B80);
    POLL(28B84);
    NEXT(0x43u, 28B84);
    RBLOCK(28BA4);
    READ_START(LW(CD_READ_SECTOR_COUNT), 28BA8);
    ADVANCE(0x44u);
    RBLOCK(28BC4);
    READ_WAIT(28BC8);
    ADVANCE(0x45u);
    RBLOCK(28BE0);
    POLL(28BE4);
    HAND_PIECE(CD_READ_BUFFER, 28BE8);
    NEXT(0x47u, 28BE8);
    /* 0x46: the one-read path's body, 4 KiB into the buffer. */
    RBLOCK(28C24);
    POLL(28C28);
    HAND_PIECE(CD_READ_BUFFER + 0x1000u, 28C2C);
    NEXT(0x48u, 28C2C);

    /* 0x47: the piece's transfer awaited; the next piece, or the bank done. */
    RBLOCK(28C6C);
    A0 = 1;
    SCALL(SND_TRANSFER_WAIT, 28C70);
    if (SX16(V0) != 1) TAIL();
    S0 = LW(SOUND_BANK_TRANSFER_RESULT);
    if (S0 == 0xFFFFFFFFu) {
        NEXT(0x33u, 28C70);
    }
    if (S0 != 0xFFFFFFFEu) goto bank_done;
    psx_cpu_charge(C_NEXT_PIECE);
    V0 = LW(SOUND_BANK_CHUNK) + 1u;
    SW(SOUND_BANK_CHUNK, V0, 28C70);
    V1 = BANK_REC();
    T0 = V0 * 45u;
    V0 = LW(V1 + 0x14u) - T0;
    SW(CD_READ_SECTOR_COUNT, PIECE_SECTORS(V0), 28C70);
    A0 = LW(V1 + 0x0Cu) + T0;
    A1 = CD_DATA_POSITION;
    SCALL(CD_POSITION, 28C74);
    NEXT(0x41u, 28C74);
bank_done:
    /* The handle into the slot; with music, the old sequences closed and the
     * first sequence's position taken. */
    psx_cpu_charge(C_BANK_DONE);
    V0 = LBU(SOUND_LOAD_MUSIC);
    if (V0 != 1) {
        V0 = 0x4Eu;
        SB(CD_LOADER_STATE, V0, 28C70);
        SW(SLOT_HANDLE(LW(SOUND_BANK_SLOT)), S0, 28C70);
        TAIL();
    }
    SW(SLOT_HANDLE(LW(SOUND_BANK_SLOT)), S0, 28C70);
    A0 = LW(MUSIC_REC() + 0x18u);
    A1 = CD_DATA_POSITION;
    SCALL(CD_POSITION, 28C78);
    V0 = LW(MUSIC_SEQUENCE_IDS);
    if (V0 == EMPTY_SLOT) goto second_sequence;
    A0 = SX16(V0);
    SCALL(SND_SEQ_CLOSE, 28C7C);
second_sequence:
    V0 = EMPTY_SLOT;
    SW(MUSIC_SEQUENCE_IDS, V0, 28C7C);
    V0 = LW(MUSIC_SEQUENCE_IDS + 4u);
    if (V0 == EMPTY_SLOT) goto sequences_closed;
    A0 = SX16(V0);
    SCALL(SND_SEQ_CLOSE, 28C80);
sequences_closed:
    V0 = EMPTY_SLOT;
    SW(MUSIC_SEQUENCE_IDS + 4u, V0, 28C80);
    NEXT(0x49u, 28C80);
    /* 0x48: the one-read path's transfer awaited. */
    RBLOCK(28DF8);
    A0 = 1;
    SCALL(SND_TRANSFER_WAIT, 28DFC);
    if (SX16(V0) != 1) TAIL();
    S0 = LW(SOUND_BANK_TRANSFER_RESULT);
    if (S0 != 0xFFFFFFFFu) goto bank_done;
    NEXT(0x33u, 28DFC);

    /* 0x49..0x4D: the two music sequences. */
    RBLOCK(28EE0);
    ISSUE(0x02u, CD_DATA_POSITION, 28EE4);
    NEXT(0x4Au, 28EE4);
    RBLOCK(28F0C);
    POLL(28F10);
    SW(SEQUENCE_READ_CLEARED_WORD, 0, 28F10);
    V0 = 0x4Bu;
    SB(CD_LOADER_STATE, V0, 28F10);
    V1 = LW(MUSIC_LOAD_INDEX);
    V0 = MUSIC_SEQUENCE_AREA + 0xDA0u * V1;
    SW(SOUND_LOAD_ADDRESS, V0, 28F10);
    V0 = LH(MUSIC_RECORD(V1) + 0x20u);
    SW(CD_READ_SECTOR_COUNT, V0, 28F10);
    TAIL();
    RBLOCK(28F84);
    READ_START(LW(CD_READ_SECTOR_COUNT), 28F88);
    ADVANCE(0x4Cu);
    /* The advance step, then the wait step with its time-out: more than 450
     * ticks without progress re-initialise the drive and restart the load. */
    RBLOCK(28F9C);
    SW(CD_LOADER_WAIT_TICKS, 0, 28F9C);
    SB(CD_LOADER_STATE, V1, 28F9C);
    RBLOCK(29000);
    V0 = LW(CD_LOADER_WAIT_TICKS) + 1u;
    SW(CD_LOADER_WAIT_TICKS, V0, 29000);
    if (!SLT(450u, V0)) TAIL();
    A0 = 0x0Au;
    A1 = 0;
    A2 = 0;
    SCALL(CD_CONTROL_WAIT, 28FB8);
    A0 = 1;
    A1 = 0;
    A2 = 0;
    SCALL(CD_CONTROL_WAIT, 28FBC);
    NEXT(0x33u, 28FBC);
    RBLOCK(28FAC);
    READ_WAIT(28FB0);
    A0 = LW(SOUND_LOAD_ADDRESS);
    A1 = CD_READ_BUFFER;
    A2 = LW(MUSIC_REC() + 0x1Cu);
    SCALL(K_MEMCPY, 28FB4);
    SW(CD_LOADER_WAIT_TICKS, 0, 28FB4);
    V0 = 0x4Du;
    SB(CD_LOADER_STATE, V0, 28FB4);
    V0 = LW(SOUND_LOAD_ADDRESS);
    SW(MUSIC_LAST_LOADED, V0, 28FB4);
    RGOTO(29000);
    RBLOCK(29048);
    POLL(2904C);
    A0 = LW(SOUND_LOAD_ADDRESS);
    A1 = SX16(LW(SLOT_HANDLE(9u)));
    SCALL(SND_SEQ_OPEN, 29050);
    V1 = LW(MUSIC_LOAD_INDEX);
    SW(MUSIC_SEQUENCE_IDS + (V1 << 2), SX16(V0), 29050);
    if (V1 != 0) {
        V0 = 1;
        SB(MUSIC_SEQUENCE_READY_1, V0, 29050);
        SB(MUSIC_SEQUENCE_READY_2, V0, 29050);
        NEXT(0x4Eu, 29050);
    }
    V0 = 1;
    SW(MUSIC_LOAD_INDEX, V0, 29050);
    A0 = LW(MUSIC_RECORD(1u) + 0x18u);
    A1 = CD_DATA_POSITION;
    SCALL(CD_POSITION, 29054);
    NEXT(0x49u, 29054);

    /* 0x4E: end of the load; after a lid interruption the load's request is
     * issued again as the request entry would. */
    RBLOCK(290E4);
    POLL(290E8);
    V0 = LBU(CD_LID_OPENED_DURING_LOAD);
    if (V0 != 1) RGOTO(29198);
    SB(CD_LID_OPENED_DURING_LOAD, 0, 290E8);
    A0 = LW(LAST_LOAD_REQUEST);
    if (REQUEST_IS_RECORDED(A0)) PUSH_REQUEST_HISTORY(A0, 290E8);
    if (SLT(A0, 0x100u)) {
        SCALL(AUDIO_SMALL_REQUEST, 290EC);
        TAIL();
    }
    if (SLT(A0, 0x1000u)) {
        SCALL(AUDIO_MUSIC_REQUEST, 290F0);
        TAIL();
    }
    if (SLT(A0, 0xF000u)) {
        SCALL(AUDIO_EFFECT_REQUEST, 290F4);
        TAIL();
    }
    SCALL(AUDIO_BANK_REQUEST, 290F8);
    TAIL();

    /* A finished step: idle, then on into the tail. */
    RBLOCK(29198);
    SB(CD_LOADER_STATE, 0, 29198);

    /* The tail: music fade step, effect repeats, pause gate, service. */
    RBLOCK(2919C);
    V0 = LW(MUSIC_SEQUENCE_SELECT);
    if (V0 == 0 || LBU(MUSIC_FADE_ACTIVE) != 1) goto repeats;
    psx_cpu_charge(C_MUSIC_FADE);
    STEP_MUSIC_FADE(2919C);
    A0 = MUSIC_SEQ_ID();
    A1 = LH(MUSIC_VOLUME_LEFT);
    A2 = LH(MUSIC_VOLUME_RIGHT);
    SCALL(SND_SEQ_VOLUME, 291A0);
    if (LH(MUSIC_VOLUME_LEFT) != 0 || LH(MUSIC_VOLUME_RIGHT) != 0) {
        V0 = 1;
        SB(MUSIC_FADE_ACTIVE, V0, 291A0);
        goto repeats;
    }
    A0 = MUSIC_SEQ_ID();
    SCALL(SND_SEQ_STOP, 291A4);
    SB(MUSIC_FADE_ACTIVE, 0, 291A4);
repeats:
    psx_cpu_charge(C_REPEATS);
    V0 = LBU(SOUND_REPEAT_PATTERN);
    if (V0 == 1) goto pattern_1;
    if (V0 == 2) goto pattern_2;
    goto gate;
pattern_1:
    V0 = LW(SOUND_REPEAT_FRAME) + 1u;
    SW(SOUND_REPEAT_FRAME, V0, 2919C);
    if (LW(SOUND_REPEAT_FRAME) != 2) goto pattern_1_5;
    A0 = 0x41u;
    A1 = 0x19u;
    SCALL(SOUND_EFFECT_REPLAY, 291A8);
pattern_1_5:
    if (LW(SOUND_REPEAT_FRAME) != 5) goto pattern_1_8;
    A0 = 0x19u;
    A1 = 0x41u;
    SCALL(SOUND_EFFECT_REPLAY, 291AC);
pattern_1_8:
    if (LW(SOUND_REPEAT_FRAME) != 8) goto pattern_1_11;
    A0 = 0x50u;
    A1 = 0;
    SCALL(SOUND_EFFECT_REPLAY, 291B0);
pattern_1_11:
    if (LW(SOUND_REPEAT_FRAME) != 11) goto gate;
    A0 = 0;
    A1 = 0x5Au;
    SCALL(SOUND_EFFECT_REPLAY, 291B4);
    goto pattern_done;
pattern_2:
    V0 = LW(SOUND_REPEAT_FRAME) + 1u;
    SW(SOUND_REPEAT_FRAME, V0, 2919C);
    if (LW(SOUND_REPEAT_FRAME) != 12) goto pattern_2_24;
    A0 = 0x23u;
    A1 = 0;
    SCALL(SOUND_EFFECT_REPLAY, 291B8);
pattern_2_24:
    if (LW(SOUND_REPEAT_FRAME) != 24) goto pattern_2_34;
    A0 = 0;
    A1 = 0x1Bu;
    SCALL(SOUND_EFFECT_REPLAY, 291BC);
pattern_2_34:
    if (LW(SOUND_REPEAT_FRAME) != 34) goto gate;
    A0 = 0x0Bu;
    A1 = 0x0Bu;
    SCALL(SOUND_EFFECT_REPLAY, 291C0);
pattern_done:
    SB(SOUND_REPEAT_PATTERN, 0, 291C0);
    SW(SOUND_REPEAT_ID, 0, 291C0);
gate:
    /* The pause gate by the state, through the game's gate table. */
    psx_cpu_charge(C_GATE);
    V1 = LBU(CD_LOADER_STATE);
    if (V1 > 0x4Fu) RGOTO(293DC);
    V0 = LW(CD_LOADER_GATE_TABLE + (V1 << 2));
    PSX_JUMP(V0);
    RBLOCK(293A8);
    V0 = LBU(AUDIO_PAUSED) != 0 ? 2u : 0u;
    SB(AUDIO_PAUSE_GATE, V0, 293A8);
    RGOTO(293DC);
    RBLOCK(293B8);
    SB(AUDIO_PAUSE_GATE, 0, 293B8);
    RGOTO(293DC);
    RBLOCK(293C4);
    V0 = 2;
    SB(AUDIO_PAUSE_GATE, V0, 293C4);
    RGOTO(293DC);
    RBLOCK(293CC);
    V0 = 3;
    SB(AUDIO_PAUSE_GATE, V0, 293CC);
    RGOTO(293DC);
    RBLOCK(293D4);
    V0 = 1;
    SB(AUDIO_PAUSE_GATE, V0, 293D4);
    RBLOCK(293DC);
    SCALL(SND_SERVICE, 293E0);
    RA = LW(SP + 0x94u);
    S2 = LW(SP + 0x90u);
    S1 = LW(SP + 0x8Cu);
    S0 = LW(SP + 0x88u);
    SP += 0x98u;
    RETURN();
}

/* ---- Activity query ------------------------------------------------------ */

enum { C_2954C = PSX_KSPAN(0x2954C, 0x29590, 1) };

/* 1 for CD music states, 2 for data loads and the open lid, else 0. */
PSX_ROUTINE(func_8002954C) {
    PSX_ENTER(func_8002954C);
    BLOCK(2954C);
    V1 = LBU(CD_LOADER_STATE);
    if (V1 - 0x15u <= 0x19u) {
        V0 = 1;
    } else if (V1 - 0x33u <= 0x1Bu || V1 == 0x4Fu) {
        V0 = 2;
    } else {
        V0 = 0;
    }
    RETURN();
}

/* ---- Drive command issue ------------------------------------------------- */

enum {
    C_295E8 = PSX_KCOST(12, 0),
    C_295EC = PSX_KCOST(6, 0),
    C_295F0 = PSX_KCOST(3, 0),
    C_FAILED = PSX_KCOST(6, 1),
    C_295F4 = PSX_KCOST(4, 0),
    C_295F8 = PSX_KCOST(10, 1),
    C_295FC = PSX_KCOST(3, 0),
    C_LEAVE = PSX_KCOST(8, 4),
};

/* Sends the command once the previous one has completed; counts the calls
 * that could not, and after 450 of them re-initialises the drive and sends
 * the loader back to the start of its job. Frame 0x28: the poll's result
 * buffer at +0x10, s0..s2 at +0x18.., ra at +0x24. v0: 0 sent, 1 not. */
PSX_ROUTINE(func_800295E8) {
    PSX_ENTER(func_800295E8);
    BLOCK(295E8);
    SP -= 0x28u;
    SW(SP + 0x18u, S0, 295E8);
    SW(SP + 0x1Cu, S1, 295E8);
    SW(SP + 0x20u, S2, 295E8);
    SW(SP + 0x24u, RA, 295E8);
    S0 = A0 & 0xFFu;
    S1 = A1;
    S2 = A2;
    A0 = 1;
    A1 = SP + 0x10u;
    SCALL(CD_SYNC, 295EC);
    if (V0 != 2) goto failed;
    A0 = S0;
    A1 = S1;
    A2 = S2;
    SCALL(CD_CONTROL, 295F0);
    if (V0 == 0) goto failed;
    SW(CD_LOADER_WAIT_TICKS, 0, 295F0);
    V0 = 0;
    goto leave;
failed:
    psx_cpu_charge(C_FAILED);
    V0 = LW(CD_LOADER_WAIT_TICKS) + 1u;
    SW(CD_LOADER_WAIT_TICKS, V0, 295EC);
    if (!SLT(450u, V0)) {
        V0 = 1;
        goto leave;
    }
    A0 = 0x0Au;
    A1 = 0;
    A2 = 0;
    SCALL(CD_CONTROL_WAIT, 295F4);
    A0 = 1;
    A1 = 0;
    A2 = 0;
    SCALL(CD_CONTROL_WAIT, 295F8);
    V1 = LBU(CD_LOADER_STATE);
    if (V1 - 0x15u <= 0x0Bu) {
        SB(CD_LOADER_STATE, 0, 295F8);
    } else if (V1 - 0x33u <= 0x1Bu) {
        A0 = 0;
        SCALL(CD_READY_CALLBACK, 295FC);
        V0 = 0x33u;
        SB(CD_LOADER_STATE, V0, 295FC);
    } else if (V1 <= 1u) {
        SB(CD_LOADER_STATE, 0, 295F8);
    }
    SW(CD_LOADER_WAIT_TICKS, 0, 295F8);
    V0 = 1;
leave:
    psx_cpu_charge(C_LEAVE);
    RA = LW(SP + 0x24u);
    S2 = LW(SP + 0x20u);
    S1 = LW(SP + 0x1Cu);
    S0 = LW(SP + 0x18u);
    SP += 0x28u;
    RETURN();
}

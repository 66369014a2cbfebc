/* The disc start-up mode (the opening movie, the start-up file and task, the
 * per-character reset), its screen-position adjustment (the prompt in the
 * small sprite font, or, while circle is held, the alignment grid and the
 * picture moved one pixel per direction bit within its limits, written
 * into both display environments), and the picture display mode.
 *
 * Only call returns and the start-up mode's epilogue are known blocks:
 * other branches between them are plain jumps; the grid's, the slots' and
 * the blanks' loops have a call in every pass, the record numbering is
 * bounded by the 52 records. The movie, the picture's 250 blanks hold the
 * frame loop inside one call, as the game does. */
#include "generated/game/screens/screens.h"

#define SCREEN_OFFSET_X 0x800DB057u /* i8, settings record +0x73 */
#define SCREEN_OFFSET_Y 0x800DB058u /* i8, settings record +0x74 */
#define DISP_ENV0 0x800CE36Cu
#define DISP_ENV1 0x800CE380u
#define POSITION_PROMPT 0x80010124u

#define S_SMALL_FONT 0x80024814u
#define S_OFFSET_APPLY 0x80022DFCu
#define S_POSITION 0x80022C58u

/* ---- Screen-position adjustment ---------------------------------------------------- */

enum {
    C_22C58 = PSX_KSPAN(0x22C58, 0x22CA4, 1),
    C_22CA4 = PSX_KSPAN(0x22CA4, 0x22CB8, 0),
    C_22CD0 = PSX_KSPAN(0x22CD0, 0x22D2C, 2),
    C_22D2C = PSX_KSPAN(0x22D2C, 0x22D3C, 0),
    C_22D54 = PSX_KSPAN(0x22D54, 0x22DB0, 2),
    C_22DB0 = PSX_KSPAN(0x22DB0, 0x22DC0, 0),
    C_22DD4 = PSX_KSPAN(0x22DD4, 0x22DFC, 6),
    C_22DFC = PSX_KSPAN(0x22DFC, 0x22EA8, 2),
};

/* The picture moved by the direction bits of a0, each offset by one within
 * -7..7 (x) and -8..8 (y); both environments take (x, y + 8) on every
 * call. */
PSX_ROUTINE(func_80022DFC) {
    PSX_ENTER(func_80022DFC);
    BLOCK(22DFC);
    V0 = LB(SCREEN_OFFSET_X);
    V1 = LB(SCREEN_OFFSET_Y);
    if ((A0 & 0x8000u) && !SLT(V0, 0xFFFFFFFAu)) V0 -= 1u;
    else if ((A0 & 0x2000u) && SLT(V0, 7u)) V0 += 1u;
    if ((A0 & 0x1000u) && !SLT(V1, 0xFFFFFFF9u)) V1 -= 1u;
    else if ((A0 & 0x4000u) && SLT(V1, 8u)) V1 += 1u;
    SB(SCREEN_OFFSET_X, V0, 22E70);
    SH(DISP_ENV1 + 8u, V0, 22E74);
    SH(DISP_ENV0 + 8u, V0, 22E78);
    SB(SCREEN_OFFSET_Y, V1, 22E88);
    SH(DISP_ENV1 + 10u, V1 + 8u, 22E94);
    SH(DISP_ENV0 + 10u, V1 + 8u, 22E98);
    RETURN();
}

/* One grey line of the grid at s1 (x, y, width, height), linked at entry 0
 * of table B; s1 moves on. */
#define GRID_LINE(x, y, w, h, ret_hdr, ret_link) \
    A0 = S1;                                     \
    RCALL(F_RECT_HEADER, ret_hdr);               \
    SH(S1 + 8u, (x), ret_hdr);                   \
    SH(S1 + 10u, (y), ret_hdr);                  \
    SH(S1 + 12u, (w), ret_hdr);                  \
    SH(S1 + 14u, (h), ret_hdr);                  \
    SB(S1 + 4u, S3, ret_hdr);                    \
    SB(S1 + 5u, S3, ret_hdr);                    \
    SB(S1 + 6u, S3, ret_hdr);                    \
    A0 = OT_B_FIRST();                           \
    A1 = S1;                                     \
    RCALL(F_LINK, ret_link);                     \
    S1 += 16u;                                   \
    S2 += 16u

/* Circle released: the prompt, v0 = 1. Circle held: the 16-pixel grid over
 * the 320 x 240 screen (20 columns, 15 rows) and the held directions
 * applied, v0 = 0. s1 the packet, s2 the line's place, s3 the grey, s4 the
 * last place. */
PSX_ROUTINE(func_80022C58) {
    PSX_ENTER(func_80022C58);
    BLOCK(22C58);
    SP -= 48u;
    SAVE(44u, RA, 22C5C);
    SAVE(40u, S4, 22C60);
    SAVE(36u, S3, 22C64);
    SAVE(32u, S2, 22C68);
    SAVE(28u, S1, 22C6C);
    SAVE(24u, S0, 22C70);
    if ((LW(PAD_HELD(0)) & 0x20u) == 0u) {
        A0 = 0xD0u;
        A1 = 0xD8u;
        A2 = 3u;
        A3 = 0x80u;
        SW(SP + 16u, POSITION_PROMPT, 22C94);
        RCALL(S_SMALL_FONT, 22CA4);
        V0 = 1u;
        goto out;
    }
    S1 = LW(FREE_PACKET);
    S3 = 0xE0u;
    S2 = 8u;
    S4 = 312u;
columns:
    GRID_LINE(S2 - 1u, 7u, 2u, 0xE1u, 22CD0, 22D2C);
    if (!SLT(S4, S2)) goto columns;
    S2 = 8u;
    S4 = 232u;
rows:
    GRID_LINE(7u, S2 - 1u, 0x131u, 2u, 22D54, 22DB0);
    if (!SLT(S4, S2)) goto rows;
    SW(FREE_PACKET, S1, 22DC4);
    A0 = LW(PAD_HELD(0));
    RCALL(S_OFFSET_APPLY, 22DD4);
    V0 = 0;
out:
    LOAD(RA, 44u);
    LOAD(S4, 40u);
    LOAD(S3, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 48u;
    RETURN();
}

/* ---- Disc start-up mode -------------------------------------------------------------- */

enum {
    C_228FC = PSX_KSPAN(0x228FC, 0x22930, 0),
    C_22930 = PSX_KSPAN(0x22930, 0x22974, 1),
    C_2297C = PSX_KSPAN(0x2297C, 0x22998, 1),
    C_229A0 = PSX_KSPAN(0x229A0, 0x229A8, 0),
    C_229B0 = PSX_KSPAN(0x229B0, 0x229BC, 1),
    C_229BC = PSX_KSPAN(0x229BC, 0x229C8, 1),
    C_229C8 = PSX_KSPAN(0x229C8, 0x229D0, 0),
    C_229D0 = PSX_KSPAN(0x229D0, 0x229D8, 0),
    C_229D8 = PSX_KSPAN(0x229D8, 0x229E0, 0),
    C_229E0 = PSX_KSPAN(0x229E0, 0x229EC, 1),
    C_229EC = PSX_KSPAN(0x229EC, 0x229F8, 1),
    C_229F8 = PSX_KSPAN(0x229F8, 0x22A00, 0),
    C_22A00 = PSX_KSPAN(0x22A00, 0x22A10, 0),
    C_22A10 = PSX_KSPAN(0x22A10, 0x22A28, 1),
    C_22A30 = PSX_KSPAN(0x22A30, 0x22A48, 2),
    C_22A58 = PSX_KSPAN(0x22A58, 0x22A6C, 0),
    C_22A6C = PSX_KSPAN(0x22A6C, 0x22A80, 1),
    C_22A84 = PSX_KSPAN(0x22A84, 0x22AC8, 3),
    C_22AFC = PSX_KSPAN(0x22AFC, 0x22B0C, 0),
    C_22B14 = PSX_KSPAN(0x22B14, 0x22B44, 0),
    C_22B4C = PSX_KSPAN(0x22B4C, 0x22B54, 0),
    C_22B5C = PSX_KSPAN(0x22B5C, 0x22B64, 0),
    C_22B6C = PSX_KSPAN(0x22B6C, 0x22B84, 0),
    C_22B84 = PSX_KSPAN(0x22B84, 0x22BA0, 4),
};

#define M_COUNTER 0x390u     /* main state block: the mode counter */
#define M_REQUEST 0x3B4u     /* main state block: the start-up file's request slot */
#define M_EVENT_A 0x338u     /* main state block: root-counter event handles */
#define M_EVENT_B 0x33Cu
#define STARTUP_RUN 0x800DB05Au /* bit 0: the start-up sequence has run */
#define STARTUP_ENTRY 0x800780ACu
#define STARTUP_BUFFER 0x801B0000u
#define CHANNEL_LIST_0 0x80078170u
#define CHANNEL_LIST_1 0x8007823Cu
#define CHANNEL_LIST_2 0x8007826Cu
#define P_LOADED_TYPES 0x1CCDu /* + slot */
#define P_AUDIO_CODES 0x1CD1u  /* + slot */

#define F_EVENT_ENABLE 0x80058448u
#define F_EVENT_DISABLE 0x800585F8u
#define F_DISPLAY_ON 0x80059C54u
#define F_VSYNC 0x80069220u
#define S_MOVIE 0x80023554u
#define S_STARTUP_TASK 0x80023AD4u
#define S_SLOT_TEMPLATE 0x80022BA0u
#define S_NUMBER_RECORDS 0x80022C34u

/* Every frame a black quad, then the counter's work: 0 the opening movie
 * (once per power-on) and the start-up file's request, 1 its image and the
 * start-up task, 2 the prompt or the position grid until the task has
 * ended, then the per-character reset and the end of the mode. s0 the main
 * state block, s1 the slot, s2 the actor array. */
PSX_ROUTINE(func_800228FC) {
    PSX_ENTER(func_800228FC);
    BLOCK(228FC);
    SP -= 40u;
    SAVE(24u, S0, 22900);
    SAVE(36u, RA, 22904);
    SAVE(32u, S2, 22908);
    SAVE(28u, S1, 2290C);
    S0 = A0;
    A0 = A1 = A2 = A3 = 0;
    SW(SP + 16u, 0u, 2291C);
    SW(SP + 20u, 0u, 22920);
    RCALL(F_FULL_QUAD, 22930);
    S2 = PLAY;
    V1 = LW(S0 + M_COUNTER);
    if (V1 == 1u) goto waiting;
    if (V1 == 0u) goto start;
    if (V1 == 2u) goto loading;
    goto finish;
start:
    RCALL(F_CLEAR_FRAMES, 2297C);
    if ((LBU(STARTUP_RUN) & 1u) == 0u) goto first_run;
    SW(S0 + M_COUNTER, 3u, 22990);
    A0 = 1u;
    RCALL(F_DISPLAY_ON, 229A0);
    goto channel;
first_run:
    A0 = 0x140u;
    RCALL(F_DISPLAY_WIDTH, 229B0);
    A0 = LW(S0 + M_EVENT_A);
    RCALL(F_EVENT_DISABLE, 229BC);
    A0 = LW(S0 + M_EVENT_B);
    RCALL(F_EVENT_DISABLE, 229C8);
    RCALL(S_MOVIE, 229D0);
    RCALL(F_CLEAR_FRAMES, 229D8);
    A0 = 2u;
    RCALL(F_VSYNC, 229E0);
    A0 = LW(S0 + M_EVENT_A);
    RCALL(F_EVENT_ENABLE, 229EC);
    A0 = LW(S0 + M_EVENT_B);
    RCALL(F_EVENT_ENABLE, 229F8);
    A0 = 1u;
    RCALL(F_DISPLAY_ON, 22A00);
    A0 = STARTUP_ENTRY;
    A1 = 3u;
    RCALL(F_LOAD_QUEUE, 22A10);
    SW(S0 + M_REQUEST, V0, 22A14);
    ADD_WORD(S0 + M_COUNTER, 1u, 22A20);
channel:
    A0 = 0;
    A1 = CHANNEL_LIST_0;
    RCALL(F_EFFECT_SLOT, 22A30);
    RGOTO(22B84);
waiting:
    if (LH(LW(S0 + M_REQUEST) + 6u) == 0u) RGOTO(22B84);
    A0 = STARTUP_BUFFER;
    A1 = 1u;
    RCALL(F_UNPACK_UPLOAD, 22A58);
    A0 = S_STARTUP_TASK;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 22A6C);
    KEEP_TASK_INDEX(22A6C, G(22A6C));
    ADD_WORD(S0 + M_COUNTER, 1u, 22A78);
    RGOTO(22B84);
loading:
    RCALL(S_POSITION, 22A84);
    if (V0 == 0u) RGOTO(22B84);
    if (LAST_TASK_STATUS() != 0x11u) RGOTO(22B84);
    SB(STARTUP_RUN, LBU(STARTUP_RUN) | 1u, 22AB0);
    ADD_WORD(S0 + M_COUNTER, 1u, 22ABC);
    RGOTO(22B84);
finish:
    S1 = 0;
slots:
    SB(S2 + P_LOADED_TYPES + S1, 0xFFu, 22AE0);
    SB(S2 + P_AUDIO_CODES + S1, 0xFFu, 22AE8);
    A0 = S1;
    RCALL(S_SLOT_TEMPLATE, 22AFC);
    S1 += 1u;
    if (SLT(S1, 4u)) goto slots;
    RCALL(S_NUMBER_RECORDS, 22B14);
    SB(0x800DCD6Du, 0xFFu, 22B1C);
    SB(PLAY + P_COUNT, 4u, 22B20);
    SH(0x800DCC8Au, 0xFFFFu, 22B28);
    SH(0x800DCCC6u, 0u, 22B2C);
    SH(0x800DCCB2u, 0u, 22B30);
    SH(0x800DCC9Eu, 0u, 22B34);
    SB(0x800DCD6Eu, 0u, 22B38);
    A0 = 0;
    A1 = CHANNEL_LIST_0;
    RCALL(F_EFFECT_SLOT, 22B4C);
    A0 = 1u;
    A1 = CHANNEL_LIST_1;
    RCALL(F_EFFECT_SLOT, 22B5C);
    A0 = 2u;
    A1 = CHANNEL_LIST_2;
    RCALL(F_EFFECT_SLOT, 22B6C);
    SB(0x800CE65Fu, 1u, 22B74);
    SW(MODE_DONE, 1u, 22B7C);
    RBLOCK(22B84);
    LOAD(RA, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 40u;
    RETURN();
}

enum {
    C_22BA0 = PSX_KSPAN(0x22BA0, 0x22C34, 6),
    C_22C34 = PSX_KSPAN(0x22C34, 0x22C58, 0),
};

#define SLOT_TEMPLATE 0x800DB060u

/* The six words of the slot record template into slot a0's record. */
PSX_ROUTINE(func_80022BA0) {
    PSX_ENTER(func_80022BA0);
    BLOCK(22BA0);
    V1 = TOTAL(A0);
    for (V0 = 0; V0 < 24u; V0 += 4u) SW(V1 + V0, LW(SLOT_TEMPLATE + V0), 22BE4);
    RETURN();
}

/* Each of the 52 records' index byte (+0x60) numbered, from the last. */
PSX_ROUTINE(func_80022C34) {
    PSX_ENTER(func_80022C34);
    BLOCK(22C34);
    for (V1 = 52u; V1-- != 0u;) SB(REC(V1) + 0x60u, V1, 22C44);
    RETURN();
}

/* ---- Picture display mode -------------------------------------------------------------- */

enum {
    C_22EA8 = PSX_KSPAN(0x22EA8, 0x22ECC, 1),
    C_22EDC = PSX_KSPAN(0x22EDC, 0x22EF0, 1),
    C_22F28 = PSX_KSPAN(0x22F28, 0x22F34, 0),
    C_22F34 = PSX_KSPAN(0x22F34, 0x22F3C, 0),
    C_22F3C = PSX_KSPAN(0x22F3C, 0x22F68, 3),
    C_22F7C = PSX_KSPAN(0x22F7C, 0x22F84, 0),
    C_22F84 = PSX_KSPAN(0x22F84, 0x22F8C, 0),
    C_22F8C = PSX_KSPAN(0x22F8C, 0x22F94, 0),
    C_22F94 = PSX_KSPAN(0x22F94, 0x22FA4, 0),
    C_22FAC = PSX_KSPAN(0x22FAC, 0x22FB4, 0),
    C_22FB4 = PSX_KSPAN(0x22FB4, 0x22FBC, 0),
    C_22FBC = PSX_KSPAN(0x22FBC, 0x22FE0, 3),
};

#define PICTURE_REQUEST 0x8009DDC0u
#define PICTURE_ENTRY 0x80078118u
#define PICTURE_BUFFER 0x80130000u
#define DRAW_ENV1 0x800CE310u
#define F_IMAGE_UPLOAD 0x80014280u
#define F_SET_DISP_ENV 0x8005A3C4u
#define F_SET_DRAW_ENV 0x8005A2C8u

/* State 0 the picture's request; 1 the upload with the display off and a
 * 640-wide display raised by 8; 2 the picture shown for 250 blanks within
 * the call, then VRAM cleared, a 512-wide display and the end. s0 the
 * blanks, s1 the main state block. */
PSX_ROUTINE(func_80022EA8) {
    PSX_ENTER(func_80022EA8);
    BLOCK(22EA8);
    SP -= 32u;
    SAVE(20u, S1, 22EAC);
    SAVE(24u, RA, 22EB4);
    SAVE(16u, S0, 22EB8);
    S1 = MAIN;
    V1 = LW(STATE_WORD);
    if (V1 == 1u) goto upload;
    if (V1 == 2u) goto show;
    if (V1 != 0u) goto out;
    A0 = PICTURE_ENTRY;
    A1 = 3u;
    RCALL(F_LOAD_QUEUE, 22EDC);
    SW(PICTURE_REQUEST, V0, 22EE0);
    ADD_WORD(STATE_WORD, 1u, 22EEC);
    goto out;
upload:
    if (LH(LW(PICTURE_REQUEST) + 6u) == 0u) goto out;
    A0 = 0;
    RCALL(F_DISPLAY_ON, 22F28);
    A0 = PICTURE_BUFFER;
    A1 = 0;
    RCALL(F_IMAGE_UPLOAD, 22F34);
    A0 = 0x280u;
    RCALL(F_DISPLAY_WIDTH, 22F3C);
    SH(DISP_ENV1 + 10u, LHU(DISP_ENV1 + 10u) - 8u, 22F48);
    ADD_WORD(STATE_WORD, 1u, 22F54);
    goto out;
show:
    S0 = 0;
blank:
    A0 = 0;
    RCALL(F_VSYNC, 22F7C);
    A0 = 1u;
    RCALL(F_DISPLAY_ON, 22F84);
    A0 = DISP_ENV1;
    RCALL(F_SET_DISP_ENV, 22F8C);
    A0 = DRAW_ENV1;
    RCALL(F_SET_DRAW_ENV, 22F94);
    S0 += 1u;
    SW(BUFFER_INDEX, 0u, 22F98);
    if (SLT(S0, 250u)) goto blank;
    A0 = 0;
    RCALL(F_DISPLAY_ON, 22FAC);
    RCALL(F_CLEAR_FRAMES, 22FB4);
    A0 = 0x200u;
    RCALL(F_DISPLAY_WIDTH, 22FBC);
    SW(MODE_DONE, 1u, 22FC4);
out:
    LOAD(RA, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

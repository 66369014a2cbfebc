/* The round-end screen (its handler, the rise and camera sequences, the
 * award and the release of the scene), the light fade step of the camera
 * sequence, the amount display in pulsing digit sprites, the image-loading
 * task of a screen's fixed and selected images, and the scene reset.
 *
 * Only call returns are known blocks: branches between them are plain
 * jumps; the record loops, bounded by the 52 records or the record count,
 * run without a check of their own. */
#include "generated/game/screens/screens.h"

#define AMOUNT_TABLE 0x80078D04u
#define BLINK_LIST 0x80079B58u
#define AWARD_FLAGS 0x800DCD0Cu /* u16: bit 0 set by the first camera finish */
#define P_SELECTOR 0x1C4Cu
#define P_SCENE_FIELD 0x1C4Du
#define P_TOTAL 0x1C60u
#define P_FLAG_WORD 0x1C70u
#define P_SEQUENCE 0x1CD5u /* non-zero: the rise sequence */
#define P_CLOSE_BYTE 0x1CDCu
#define REC1 0x800DB1E4u
#define REC0_PARTS 0x800DB1B8u
#define REC1_PARTS 0x800DB238u
#define LIGHT_FLAGS 0x800DB0E4u

#define F_FACING 0x8002BBB8u
#define F_SPRITE_EFFECT 0x80044E34u
#define S_LIGHT_FADE 0x80021174u
#define S_CLOSE_STATE0 0x80020E7Cu
#define S_CLOSE_STATE1 0x80020F58u
#define S_CLOSE_STATE2 0x800210A4u

/* ---- Amount display ------------------------------------------------------------ */

enum {
    C_208BC = PSX_KSPAN(0x208BC, 0x20920, 3),
    C_20944 = PSX_KCOST(14, 0),
    C_209A8 = PSX_KCOST(16, 0),
    C_20A0C = PSX_KCOST(12, 0),
    C_20A40 = PSX_KSPAN(0x20A40, 0x20A58, 0),
    C_20A58 = PSX_KSPAN(0x20A58, 0x20A80, 7),
};

#define DIGITS 0x80079C7Cu
#define SEPARATOR 0x80079CCCu
#define LEFT_SPRITE_1 0x80079CD4u
#define LEFT_SPRITE_2 0x80079CDCu

/* One sprite of descriptor d at (x, y) in the grey level s0. */
#define AMOUNT_SPRITE(d, x, y, ret)  \
    A0 = (d);                        \
    A1 = (x);                        \
    A2 = (y);                        \
    A3 = 0;                          \
    SW(SP + 16u, S0, ret);           \
    RCALL(F_SPRITE, ret)

/* The amount the selector byte at a0 + 0x1C4C picks: three fixed zeros, the
 * digits right to left with a separator before each group of three, two
 * sprites to the left; all at a grey level pulsing over 16 frames. s0 the
 * grey level, s1 the cursor, s2 the amount, s3 the digit count, s4 the
 * fixed zeros' x. */
PSX_ROUTINE(func_800208BC) {
    PSX_ENTER(func_800208BC);
    BLOCK(208BC);
    SP -= 56u;
    SAVE(48u, RA, 208C0);
    SAVE(44u, S5, 208C4);
    SAVE(40u, S4, 208C8);
    SAVE(36u, S3, 208CC);
    SAVE(32u, S2, 208D0);
    SAVE(28u, S1, 208D4);
    SAVE(24u, S0, 208D8);
    V1 = LBU(FRAME_COUNTER) << 4;
    S2 = LHU(AMOUNT_TABLE + 2u * LBU(A0 + P_SELECTOR));
    S0 = ((V1 & 0x80u) == 0u ? V1 + 0x70u : ~V1 + 0x70u) & 0xFFu;
    S4 = 232u;
zeros:
    AMOUNT_SPRITE(DIGITS, S4, 50u, 20944);
    S4 += 24u;
    if (SLT(S4, 281u)) goto zeros;
    S1 = 232u;
    S3 = 0;
    if ((S2 & 0xFFFFu) == 0u) goto left;
digit:
    if (REMS_3(S3) == 0u) {
        S1 -= 6u;
        AMOUNT_SPRITE(SEPARATOR, S1, 72u, 209A8);
    }
    V0 = SX16(S2);
    V1 = DIVS_10(V0);
    V0 -= V1 * 10u; /* the remainder, negative for an amount of 0x8000 and above */
    S2 = V1;
    S1 -= 24u;
    AMOUNT_SPRITE(DIGITS + 8u * V0, S1, 50u, 20A0C);
    S3 += 1u;
    if ((S2 & 0xFFFFu) != 0u) goto digit;
left:
    AMOUNT_SPRITE(LEFT_SPRITE_1, S1 - 26u, 50u, 20A40);
    AMOUNT_SPRITE(LEFT_SPRITE_2, S1 - 92u, 50u, 20A58);
    LOAD(RA, 48u);
    LOAD(S5, 44u);
    LOAD(S4, 40u);
    LOAD(S3, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 56u;
    RETURN();
}

/* ---- Image-loading task -------------------------------------------------------- */

enum {
    C_20A80 = PSX_KSPAN(0x20A80, 0x20AA0, 0),
    C_20AA0 = PSX_KSPAN(0x20AA0, 0x20AB4, 1),
    C_20ABC = PSX_KSPAN(0x20ABC, 0x20AD4, 1),
    C_20ADC = PSX_KSPAN(0x20ADC, 0x20AF0, 1),
    C_20AF0 = PSX_KSPAN(0x20AF0, 0x20B00, 0),
    C_20B08 = PSX_KSPAN(0x20B08, 0x20B2C, 2),
    C_20B2C = PSX_KSPAN(0x20B2C, 0x20B38, 0),
    C_20B40 = PSX_KSPAN(0x20B40, 0x20B58, 3),
};

#define CLOSE_IMAGES_ENTRY 0x80078100u
#define IMAGE_TABLE 0x801B0000u
#define SELECTOR_BYTE 0x800DCCDCu

/* The request; then, a turn each, the three fixed images and the selector's
 * pair (the selector read again for each). s0 the request slot, s1 the
 * image count. */
PSX_ROUTINE(func_80020A80) {
    PSX_ENTER(func_80020A80);
    BLOCK(20A80);
    SP -= 32u;
    SAVE(24u, RA, 20A84);
    SAVE(20u, S1, 20A88);
    SAVE(16u, S0, 20A8C);
    A0 = CLOSE_IMAGES_ENTRY;
    A1 = 3u;
    RCALL(F_LOAD_QUEUE, 20AA0);
    S0 = V0;
    WAIT_DISC_REQUEST(20ABC);
    S1 = 0;
fixed:
    YIELD_TO_MAIN(20ADC);
    A0 = LW(IMAGE_TABLE + 4u * S1);
    A1 = 1u;
    RCALL(F_UNPACK_UPLOAD, 20AF0);
    S1 += 1u;
    if (SLT(S1, 3u)) goto fixed;
    S1 = 0;
selected:
    YIELD_TO_MAIN(20B08);
    A0 = LW(IMAGE_TABLE + 0xCu + 8u * LBU(SELECTOR_BYTE) + 4u * S1);
    A1 = 1u;
    RCALL(F_UNPACK_UPLOAD, 20B2C);
    S1 += 1u;
    if (SLT(S1, 2u)) goto selected;
    RCALL(F_TASK_FINISH, 20B40);
    LOAD(RA, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- Scene reset ----------------------------------------------------------------- */

enum {
    C_20B58 = PSX_KSPAN(0x20B58, 0x20B74, 0),
    C_20B74 = PSX_KSPAN(0x20B74, 0x20B80, 0),
    C_20B88 = PSX_KSPAN(0x20B88, 0x20B98, 0),
    C_20BA0 = PSX_KSPAN(0x20BA0, 0x20BC8, 4),
};

/* Both frame areas cleared, the 52 records and list 0 released, the scene
 * field and the flags cleared. s0 the count, s1 the record, s2 a0. */
PSX_ROUTINE(func_80020B58) {
    PSX_ENTER(func_80020B58);
    BLOCK(20B58);
    SP -= 32u;
    SAVE(28u, RA, 20B5C);
    SAVE(24u, S2, 20B60);
    SAVE(20u, S1, 20B64);
    SAVE(16u, S0, 20B68);
    S2 = A0;
    RCALL(F_CLEAR_FRAMES, 20B74);
    S0 = 0;
    S1 = RECORDS;
release:
    A0 = S1;
    S0 += 1u;
    S1 += 0x80u;
    RCALL(F_RELEASE, 20B88);
    if (SLT(S0, 52u)) goto release;
    RCALL(F_RELEASE_LISTS, 20BA0);
    SB(S2 + P_SCENE_FIELD, 0u, 20BA4);
    SH(MAIN_FLAGS, 0u, 20BA8);
    LOAD(RA, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- Round-end screen: the handler -------------------------------------------- */

enum {
    C_20BC8 = PSX_KSPAN(0x20BC8, 0x20C24, 1),
    C_20C34 = PSX_KSPAN(0x20C34, 0x20C3C, 0),
    C_20C44 = PSX_KSPAN(0x20C44, 0x20C4C, 0),
    C_20C54 = PSX_KSPAN(0x20C54, 0x20C68, 1),
    C_20C78 = PSX_KSPAN(0x20C78, 0x20CB4, 3),
    C_20CC4 = PSX_KSPAN(0x20CC4, 0x20D00, 4),
    C_20D08 = PSX_KSPAN(0x20D08, 0x20DA0, 6),
    C_20DA8 = PSX_KSPAN(0x20DA8, 0x20DB0, 0),
    C_20DB8 = PSX_KSPAN(0x20DB8, 0x20DC8, 0),
    C_20DD0 = PSX_KSPAN(0x20DD0, 0x20E38, 4),
    C_20E40 = PSX_KSPAN(0x20E40, 0x20E48, 0),
    C_20E48 = PSX_KSPAN(0x20E48, 0x20E50, 0),
    C_20E50 = PSX_KSPAN(0x20E50, 0x20E58, 0),
    C_20E58 = PSX_KSPAN(0x20E58, 0x20E60, 0),
    C_20E60 = PSX_KSPAN(0x20E60, 0x20E7C, 4),
};

/* The sub-state of the mode state (0, 1, 2), or the wait of state 99, or
 * the mode done for any other value; then, every frame, the scene's pass.
 * s2 the actor array; s0, s1 the release loop. */
PSX_ROUTINE(func_80020BC8) {
    PSX_ENTER(func_80020BC8);
    BLOCK(20BC8);
    SP -= 40u;
    SAVE(36u, RA, 20BCC);
    SAVE(32u, S2, 20BD0);
    SAVE(28u, S1, 20BD4);
    SAVE(24u, S0, 20BD8);
    S2 = PLAY;
    V1 = LW(STATE_WORD);
    A0 = S2;
    if (V1 == 1u) goto state1;
    if (SLT(V1, 2u)) {
        if (V1 != 0u) goto mode_done;
        RCALL(S_CLOSE_STATE0, 20C34);
        goto pass;
    }
    if (V1 == 2u) goto state2;
    if (V1 != 99u) goto mode_done;
    /* The wait: the camera sequence keeps fading and blinking. */
    if (LBU(S2 + P_SEQUENCE) != 0u) goto countdown;
    RCALL(S_LIGHT_FADE, 20C78);
    if ((LW(FRAME_COUNTER) & 8u) == 0u) goto countdown;
    A0 = BLINK_LIST;
    A1 = 3u;
    A2 = OT_A_FIRST();
    RCALL(F_SPRITES, 20CC4);
countdown:
    V0 = LW(S2 + P_COUNTDOWN);
    if (V0 != 0u) SW(S2 + P_COUNTDOWN, V0 - 1u, 20CDC);
    if ((LW(PAD_NEW(0)) & 0x40u) == 0u && LW(S2 + P_COUNTDOWN) != 0u) goto pass;
    /* The finish. */
    A0 = 0xFu;
    RCALL(F_AUDIO, 20D08);
    A1 = LHU(AMOUNT_TABLE + 2u * LBU(S2 + P_SELECTOR));
    if (LBU(S2 + P_SEQUENCE) != 0u) {
        SH(S2 + P_TOTAL, LHU(S2 + P_TOTAL) + A1, 20D44);
    } else {
        V0 = LHU(AWARD_FLAGS);
        if ((V0 & 1u) == 0u) {
            SH(AWARD_FLAGS, V0 | 1u, 20D64);
        } else {
            A1 = SX16(A1);
            if (SLT(A1, 0u)) A1 += 1u;
            SH(S2 + P_TOTAL, LHU(S2 + P_TOTAL) + (uint32_t)((int32_t)A1 >> 1), 20D98);
        }
    }
    RCALL(F_CLEAR_FRAMES, 20DA8);
    S0 = 0;
    S1 = RECORDS;
release:
    A0 = S1;
    S0 += 1u;
    S1 += 0x80u;
    RCALL(F_RELEASE, 20DB8);
    if (SLT(S0, 52u)) goto release;
    RCALL(F_RELEASE_LISTS, 20DD0);
    V0 = LW(STATE_WORD);
    SB(S2 + P_SCENE_FIELD, 0u, 20DDC);
    SH(MAIN_FLAGS, 0u, 20DE4);
    SW(STEP_WORD, 0u, 20DEC);
    SW(STATE_WORD, V0 + 1u, 20DF0);
    goto pass;
state1:
    RCALL(S_CLOSE_STATE1, 20C44);
    goto pass;
state2:
    RCALL(S_CLOSE_STATE2, 20C54);
    goto pass;
mode_done:
    SW(MODE_DONE, 1u, 20E00);
pass:
    /* The first word of every active record cleared, the count read again
     * after each. */
    if (LBU(PLAY + P_COUNT) != 0u) {
        V1 = 0;
        do {
            SW(REC(V1), 0u, 20E18);
            V1 += 1u;
        } while (SLT(V1, LBU(PLAY + P_COUNT)));
    }
    RCALL(F_OBJECT_UPDATE, 20E40);
    RCALL(F_CONTACTS, 20E48);
    A0 = PLAY;
    RCALL(R_CLAMP, 20E50);
    RCALL(F_STAGE_PASS, 20E58);
    RCALL(F_EFFECTS, 20E60);
    LOAD(RA, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 40u;
    RETURN();
}

/* ---- Round-end screen: the sequences' set-up, rise and camera ------------------ */

enum {
    C_20E7C = PSX_KSPAN(0x20E7C, 0x20EB8, 2),
    C_20EB8 = PSX_KSPAN(0x20EB8, 0x20ECC, 0),
    C_20ECC = PSX_KSPAN(0x20ECC, 0x20EF0, 1),
    C_20F10 = PSX_KSPAN(0x20F10, 0x20F18, 0),
    C_20F18 = PSX_KSPAN(0x20F18, 0x20F58, 3),
};

/* Flags bit 1; the rise sequence (audio 0x30D, an effect at character 1,
 * state 1) or the camera sequence (character 1's parts shown, audio 0x30B,
 * the camera word and flag bits, state 2). s0 a0. */
PSX_ROUTINE(func_80020E7C) {
    PSX_ENTER(func_80020E7C);
    BLOCK(20E7C);
    SP -= 24u;
    SAVE(20u, RA, 20E80);
    SAVE(16u, S0, 20E84);
    S0 = A0;
    SH(MAIN_FLAGS, LHU(MAIN_FLAGS) | 2u, 20E98);
    if (LBU(S0 + P_SEQUENCE) == 0u) goto camera;
    A0 = 0x30Du;
    RCALL(F_AUDIO, 20EB8);
    A0 = REC1;
    A1 = 0xF7u;
    A2 = 2u;
    RCALL(F_SPRITE_EFFECT, 20ECC);
    SB(S0 + P_CLOSE_BYTE, 7u, 20ED0);
    ADD_WORD(STATE_WORD, 1u, 20EDC);
    goto out;
camera:
    if (SLT(LW(LW(REC1_PARTS) + 0x68u), 0u)) goto shown;
    A0 = REC1;
    RCALL(F_DISPLAY_FLIP, 20F10);
shown:
    A0 = 0x30Bu;
    RCALL(F_AUDIO, 20F18);
    SB(S0 + P_CLOSE_BYTE, 0u, 20F1C);
    SW(CAM_VIEW, 100u, 20F24);
    SW(S0 + P_FLAG_WORD, LW(S0 + P_FLAG_WORD) | 3u, 20F30);
    SW(STATE_WORD, 2u, 20F38);
out:
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_20F58 = PSX_KSPAN(0x20F58, 0x20FD8, 2),
    C_20FE0 = PSX_KSPAN(0x20FE0, 0x20FEC, 0),
    C_20FF4 = PSX_KSPAN(0x20FF4, 0x21000, 0),
    C_21000 = PSX_KSPAN(0x21000, 0x2100C, 0),
    C_2100C = PSX_KSPAN(0x2100C, 0x21020, 0),
    C_21020 = PSX_KSPAN(0x21020, 0x21048, 1),
    C_21054 = PSX_KSPAN(0x21054, 0x2105C, 0),
    C_2105C = PSX_KSPAN(0x2105C, 0x21070, 0),
    C_21080 = PSX_KSPAN(0x21080, 0x210A4, 3),
};

#define RISE_TOP 0xFFFFE801u /* -6143: one more step */

/* The two characters placed facing each other, character 1 lifted by 32
 * until it is high enough (then character 0's motion 50, 150 frames, state
 * 99); the character pass with the sequence byte at 0. s0 record 0, s1 a0,
 * s2 record 1. */
PSX_ROUTINE(func_80020F58) {
    PSX_ENTER(func_80020F58);
    BLOCK(20F58);
    SP -= 32u;
    SAVE(28u, RA, 20F5C);
    SAVE(24u, S2, 20F60);
    SAVE(20u, S1, 20F64);
    SAVE(16u, S0, 20F68);
    S1 = A0;
    S0 = REC(0);
    S2 = REC(1);
    V0 = LW(REC0_PARTS);
    V1 = LW(REC1_PARTS);
    SH(V0 + 0x1Au, 0u, 20F8C);
    SW(S0 + 0x18u, 0u, 20F90);
    SH(V0 + 0x22u, 0u, 20F94);
    SW(S0 + 0x20u, 0u, 20F98);
    SH(V1 + 0x1Au, 0u, 20FA4);
    SW(S2 + 0x18u, 0u, 20FA8);
    SH(V1 + 0x22u, 0x1000u, 20FB0);
    SW(S2 + 0x20u, 0x1000u, 20FB4);
    A0 = S0;
    A1 = S2;
    RCALL(F_FACING, 20FE0);
    SH(S0 + 0x5Au, V0, 20FE0);
    A0 = S0 + 0x58u;
    A1 = S0 + 4u;
    RCALL(F_MATRIX, 20FF4);
    A0 = S0;
    A1 = 27u;
    RCALL(F_GLOBAL_MOTION, 21000);
    A0 = S2;
    A1 = S0;
    RCALL(F_FACING, 2100C);
    SH(S2 + 0x5Au, V0, 2100C);
    A0 = S2 + 0x58u;
    A1 = S2 + 4u;
    RCALL(F_MATRIX, 21020);
    V0 = LW(S2 + 0x1Cu);
    if (!SLT(V0, RISE_TOP)) {
        SW(S2 + 0x1Cu, V0 - 32u, 21034);
        goto pass;
    }
    A0 = S0;
    A1 = 50u;
    RCALL(F_GLOBAL_MOTION, 21054);
    A0 = S2;
    RCALL(F_DISPLAY_FLIP, 2105C);
    SW(S1 + P_COUNTDOWN, 150u, 21064);
    SW(STATE_WORD, 99u, 2106C);
pass:
    SB(S1 + P_SEQUENCE, 0u, 21074);
    A0 = PLAY;
    RCALL(R_SECTOR_PASS, 21080);
    SB(S1 + P_SEQUENCE, 1u, 21088);
    LOAD(RA, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_210A4 = PSX_KSPAN(0x210A4, 0x210C0, 0),
    C_210C0 = PSX_KSPAN(0x210C0, 0x210D4, 0),
    C_210D4 = PSX_KSPAN(0x210D4, 0x210E8, 0),
    C_210E8 = PSX_KSPAN(0x210E8, 0x21124, 3),
    C_21134 = PSX_KSPAN(0x21134, 0x2113C, 0),
    C_21144 = PSX_KSPAN(0x21144, 0x21174, 0),
};

/* The light fade, the camera one step towards character 0, the lights
 * re-aimed, the blinking list; on arrival character 0's own motion 1, 450
 * frames and state 99. s0 the arrival flag, s1 a0, s2 record 0. */
PSX_ROUTINE(func_800210A4) {
    PSX_ENTER(func_800210A4);
    BLOCK(210A4);
    SP -= 32u;
    SAVE(28u, RA, 210A8);
    SAVE(24u, S2, 210AC);
    SAVE(20u, S1, 210B0);
    SAVE(16u, S0, 210B4);
    S1 = A0;
    S2 = REC(0);
    RCALL(S_LIGHT_FADE, 210C0);
    A0 = S2;
    A1 = 0;
    RCALL(R_CAMERA_AIM, 210D4);
    S0 = SX16(V0);
    A0 = CAMERA;
    RCALL(F_LIGHTS_AIM, 210E8);
    if ((LW(FRAME_COUNTER) & 8u) == 0u) goto arrived;
    A0 = BLINK_LIST;
    A1 = 3u;
    A2 = OT_A_FIRST();
    RCALL(F_SPRITES, 21134);
arrived:
    if (S0 == 0u) goto out;
    A0 = S2;
    A1 = 1u;
    RCALL(F_OWN_MOTION, 21144);
    SW(S1 + P_COUNTDOWN, 450u, 21148);
    SW(STATE_WORD, 99u, 21154);
out:
    LOAD(RA, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

/* ---- Light fade step -------------------------------------------------------------- */

/* One byte's step: 28 bytes of code each, its call's return at `ret`. */
#define FADE_CHARGE(ret) C_##ret = PSX_KCOST(7, 1)
enum {
    C_21174 = PSX_KSPAN(0x21174, 0x21190, 1),
    FADE_CHARGE(21190),
    FADE_CHARGE(211AC),
    FADE_CHARGE(211C8),
    FADE_CHARGE(211E4),
    FADE_CHARGE(21200),
    FADE_CHARGE(2121C),
    FADE_CHARGE(21238),
    FADE_CHARGE(21254),
    FADE_CHARGE(21270),
    FADE_CHARGE(2128C),
    FADE_CHARGE(212A8),
    FADE_CHARGE(212C4),
    FADE_CHARGE(212E0),
    FADE_CHARGE(212FC),
    C_21318 = PSX_KSPAN(0x21318, 0x21330, 0),
    C_21330 = PSX_KSPAN(0x21330, 0x21358, 2),
};

/* The byte at a stepped by at most 4 towards target, stored when the call
 * returns at ret. */
#define FADE_BYTE(a, target, ret) \
    A0 = LBU(a);                  \
    A1 = (target);                \
    A2 = 4u;                      \
    RCALL(F_STEP_TOWARD, ret);    \
    SB((a), V0, ret)

/* Fifteen light bytes of the scene one step towards their final values,
 * the lights set up again and bit 8 of the scene's light flags set. */
PSX_ROUTINE(func_80021174) {
    PSX_ENTER(func_80021174);
    BLOCK(21174);
    SP -= 24u;
    SAVE(16u, RA, 21178);
    FADE_BYTE(0x800DB0E8u, 0x80u, 21190);
    FADE_BYTE(0x800DB0E9u, 0x80u, 211AC);
    FADE_BYTE(0x800DB0EAu, 0xFFu, 211C8);
    FADE_BYTE(0x800DB0ECu, 0x80u, 211E4);
    FADE_BYTE(0x800DB0EDu, 0x80u, 21200);
    FADE_BYTE(0x800DB0EEu, 0xFFu, 2121C);
    FADE_BYTE(0x800DB0F0u, 0x80u, 21238);
    FADE_BYTE(0x800DB0F1u, 0x80u, 21254);
    FADE_BYTE(0x800DB0F2u, 0xFFu, 21270);
    FADE_BYTE(0x800DB0F4u, 0xFFu, 2128C);
    FADE_BYTE(0x800DB0F5u, 0xFFu, 212A8);
    FADE_BYTE(0x800DB0F6u, 0xFFu, 212C4);
    FADE_BYTE(0x800CE4E4u, 0xE0u, 212E0);
    FADE_BYTE(0x800CE4E5u, 0xE0u, 212FC);
    FADE_BYTE(0x800CE4E6u, 0xE0u, 21318);
    A0 = CAMERA;
    RCALL(F_LIGHTS_AIM, 21330);
    SW(LIGHT_FLAGS, LW(LIGHT_FLAGS) | 0x100u, 2133C);
    LOAD(RA, 16u);
    SP += 24u;
    RETURN();
}

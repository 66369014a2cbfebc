/* The line-up scene: its set-up handler (the loading task, the scene's
 * sound, CD audio heard, the scene and the second actor set up), the scene
 * handler (the draw mode, the fade-in, lights, camera keyframe, the
 * timeline, until a skip button or frame 960), the fade-out handler, and
 * the timeline that fires the scene's events at fixed frames and shows the
 * slots' type images one by one, fades them out and shows the number panel.
 *
 * Only the entries and call returns are known blocks: the branches between
 * them are plain jumps; the timeline's events that choose a motion of the
 * first actor share one call. */
#include "cards.h"

#define REC1 0x800DB1E4u
#define PART0_WORD 0x800DB1B8u /* actor 0's first part record */
#define L_STEP 0x44u          /* part + : line-up step */
#define L_COUNTER 0x50u       /* part + : scene frame counter */
#define L_BRIGHT 0x52u        /* part + : brightness of the newest image */
#define SCENE_SOUNDS 0x80080478u
#define TYPE_SOUNDS 0x8008045Cu
#define CD_LEVEL 0x8009DD2Eu
#define ACTOR1_BLOCK 0x80180E20u
#define EFFECT_WORDS 0x800EB30Cu /* entries 3..7 of the image-effect table, 12 apart */
#define F_RELEASE_RECORD 0x8002F88Cu
#define F_PART_ATTRIBUTES 0x8002FB14u
#define F_MODE_PACKET 0x8005A980u
#define F_TPAGE_WORD 0x8005C484u
#define F_OT_LINK 0x8005C6ACu
#define S_SCENE_SETUP 0x8004D100u
#define S_CAMERA_PATH 0x8004D2CCu
#define S_KEYFRAME 0x8004D33Cu
#define S_SCENE_LIGHTS 0x8004D7BCu
#define S_TIMELINE 0x8004CD28u
#define S_TYPE_QUAD 0x8004D40Cu
#define S_NUMBER_PANEL 0x8004D5A8u

/* ---- Set-up handler --------------------------------------------------------------------- */

enum {
    C_4C63C = PSX_KCOST(12, 0),
    C_4C660 = PSX_KCOST(10, 3),
    C_4C6C0 = PSX_KCOST(6, 1),
    C_4C704 = PSX_KCOST(6, 0),
    C_4C71C = PSX_KCOST(4, 0),
    C_4C728 = PSX_KCOST(6, 0),
    C_4C734 = PSX_KCOST(14, 4),
};

/* The marker every frame; sub-state 0 waits for the loading task (then the
 * scene's sound), 1 for CD audio: the scene with path 0, actor 1 bound,
 * keyframe 1, fade 0, the next handler. s0 = game record. */
PSX_ROUTINE(func_8004C63C) {
    PSX_ENTER(func_8004C63C);
    BLOCK(4C63C);
    SP -= 24u;
    SAVE(20u, RA, 4C640);
    SAVE(16u, S0, 4C644);
    S0 = A0;
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 4C660);
    V0 = LW(STEP_WORD);
    if (V0 == 0u) {
        if (LAST_TASK_STATUS() == 0x11u) {
            A0 = LHU(SCENE_SOUNDS + 2u * LBU(S0 + P_RULE));
            RCALL(F_AUDIO, 4C6C0);
            ADD_WORD(STEP_WORD, 1u, 4C6CC);
        }
    } else if (V0 == 1u && LH(CD_LEVEL) != 0u) {
        A0 = 0;
        RCALL(S_SCENE_SETUP, 4C704);
        A0 = REC1;
        A1 = ACTOR1_BLOCK;
        RCALL(F_BIND_MODEL, 4C71C);
        A0 = REC1;
        A1 = 0;
        RCALL(F_OWN_MOTION, 4C728);
        A0 = REC1;
        A1 = 0x70000000u;
        RCALL(F_PART_ATTRIBUTES, 4C734);
        SW(S0 + 0x4Cu, LW(STEP_WORD), 4C740);
        SB(LEVEL_BYTE, 0u, 4C748);
        ADD_WORD(STATE_WORD, 1u, 4C754);
    }
    psx_cpu_charge(PSX_KCOST(4, 2));
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Scene handler ------------------------------------------------------------------------ */

enum {
    C_4C770 = PSX_KCOST(14, 0),
    C_4C7A0 = PSX_KCOST(10, 1),
    C_4C7B8 = PSX_KCOST(8, 2),
    C_4C7E8 = PSX_KCOST(12, 3),
    C_4C818 = PSX_KCOST(4, 0),
    C_4C82C = PSX_KCOST(10, 3),
    C_4C860 = PSX_KCOST(12, 2),
    C_4C8A4 = PSX_KCOST(6, 0),
    C_4C8DC = PSX_KCOST(10, 4),
};

/* s0 = game record, s1 = the mode packet, then the release loop's record,
 * s2 = the frame counter's new value. The frame keeps sp+16 free for the
 * mode packet's fifth argument. */
PSX_ROUTINE(func_8004C770) {
    PSX_ENTER(func_8004C770);
    BLOCK(4C770);
    SP -= 40u;
    SAVE(36u, RA, 4C774);
    SAVE(32u, S2, 4C778);
    SAVE(28u, S1, 4C77C);
    SAVE(24u, S0, 4C780);
    S0 = A0;
    A0 = 0;
    A1 = 1u;
    A2 = 0x200u;
    A3 = 0x100u;
    RCALL(F_TPAGE_WORD, 4C7A0);
    S1 = LW(FREE_PACKET);
    A0 = S1;
    A1 = 0;
    A2 = 1u;
    A3 = V0 & 0xFFFFu;
    SW(SP + 16u, 0u, 4C7AC);
    RCALL(F_MODE_PACKET, 4C7B8);
    A0 = OT_B_FIRST();
    A1 = S1;
    RCALL(F_OT_LINK, 4C7E8);
    SW(FREE_PACKET, S1 + 12u, 4C7F4);
    V0 = LBU(LEVEL_BYTE);
    if (V0 <= 0x7Fu) SB(LEVEL_BYTE, V0 + 0x10u, 4C808);
    RCALL(S_SCENE_LIGHTS, 4C818);
    A0 = S0;
    A1 = RECORDS;
    RCALL(S_KEYFRAME, 4C82C);
    V1 = LW(PART0_WORD);
    S2 = SX16(LHU(V1 + L_COUNTER) + 1u);
    SH(V1 + L_COUNTER, S2, 4C840);
    A0 = S2;
    RCALL(S_TIMELINE, 4C860);
    if ((LW(PAD_NEW(0)) & 0x840u) == 0u && !SLT(0x3BFu, S2)) goto out;
    S1 = OBJECTS;
release:
    A0 = S1;
    RCALL(F_RELEASE_RECORD, 4C8A4);
    S1 += 0x80u;
    if (S1 < OBJECTS + 48u * 0x80u) goto release;
    for (uint32_t j = 0; j < 5u; ++j) SW_AT(EFFECT_WORDS + 12u * j, 0u, G(4C8B4));
    A0 = 9u;
    RCALL(F_AUDIO, 4C8DC);
    ADD_WORD(STATE_WORD, 1u, 4C8E8);
out:
    psx_cpu_charge(PSX_KCOST(4, 3));
    LOAD(RA, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 40u;
    RETURN();
}

/* ---- Fade-out handler --------------------------------------------------------------------- */

enum {
    C_4C90C = PSX_KCOST(4, 0),
    C_4C91C = PSX_KCOST(8, 1),
    C_4C950 = PSX_KCOST(2, 0),
    C_4C958 = PSX_KCOST(2, 0),
    C_4C960 = PSX_KCOST(8, 1),
};

/* The lit scene dimmed by 4 a frame; at black both actors released, sound
 * 0xF and the mode's end. */
PSX_ROUTINE(func_8004C90C) {
    PSX_ENTER(func_8004C90C);
    BLOCK(4C90C);
    SP -= 24u;
    SAVE(16u, RA, 4C910);
    RCALL(S_SCENE_LIGHTS, 4C91C);
    V0 = LBU(LEVEL_BYTE);
    if (V0 != 0u) {
        SB(LEVEL_BYTE, V0 - 4u, 4C930);
        goto out;
    }
    A0 = RECORDS;
    RCALL(F_RELEASE_RECORD, 4C950);
    A0 = REC1;
    RCALL(F_RELEASE_RECORD, 4C958);
    A0 = 0xFu;
    RCALL(F_AUDIO, 4C960);
    SW(MODE_DONE, 1u, 4C968);
out:
    LOAD(RA, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Timeline ------------------------------------------------------------------------------ */

enum {
    C_4CD28 = PSX_KCOST(30, 2),
    C_4CE28 = PSX_KCOST(2, 0),
    C_4CE38 = PSX_KCOST(2, 0),
    C_4CE74 = PSX_KCOST(6, 1),
    C_4CEAC = PSX_KCOST(6, 1),
    C_4CEE4 = PSX_KCOST(6, 1),
    C_4CF1C = PSX_KCOST(6, 1),
    C_4CF38 = PSX_KCOST(4, 0),
    C_4CF6C = PSX_KCOST(10, 1),
    C_4CF7C = PSX_KCOST(6, 1),
    C_4CF9C = PSX_KCOST(2, 0),
    C_4D004 = PSX_KCOST(10, 1),
    C_4D058 = PSX_KCOST(8, 0),
    C_4D084 = PSX_KCOST(8, 3),
};

/* The sound of slot k's type, the brightness 0xFF, the next step. */
#define SLOT_SOUND(k, ret)                                      \
    A0 = LHU(TYPE_SOUNDS + 2u * LB(SIDE_TYPE(k)));              \
    RCALL(F_AUDIO, ret);                                        \
    SH(S0 + L_BRIGHT, 0xFFu, ret);                              \
    SH(S0 + L_STEP, LHU(S0 + L_STEP) + 1u, ret);                \
    goto draw

/* s0 = actor 0's first part, s1 = the frame counter, s2 = the slot drawn,
 * s3 = the step (then the grey of a fade). */
PSX_ROUTINE(func_8004CD28) {
    PSX_ENTER(func_8004CD28);
    BLOCK(4CD28);
    SP -= 40u;
    SAVE(32u, RA, 4CD2C);
    SAVE(28u, S3, 4CD30);
    SAVE(24u, S2, 4CD34);
    SAVE(20u, S1, 4CD38);
    SAVE(16u, S0, 4CD3C);
    S1 = A0;
    S0 = LW(PART0_WORD);
    switch (S1) {
    case 0x96u:
        A0 = REC1;
        RCALL(F_RELEASE_RECORD, 4CE28);
        goto draw;
    case 0xD8u:
        A0 = 1u;
        RCALL(S_CAMERA_PATH, 4CE38);
        goto draw;
    case 0x100u:
        A0 = RECORDS;
        A1 = 1u;
        RCALL(F_OWN_MOTION, 4CF9C);
        goto draw;
    case 0x13Cu:
        SLOT_SOUND(0u, 4CE74);
    case 0x15Eu:
        SLOT_SOUND(1u, 4CEAC);
    case 0x181u:
        SLOT_SOUND(2u, 4CEE4);
    case 0x1A4u:
        SLOT_SOUND(3u, 4CF1C);
    case 0x320u:
        A0 = 2u;
        RCALL(S_CAMERA_PATH, 4CF38);
        A0 = RECORDS;
        A1 = 0;
        RCALL(F_OWN_MOTION, 4CF7C);
        SH(S0 + L_STEP, LHU(S0 + L_STEP) + 1u, 4CF84);
        goto draw;
    case 0x1D7u: A1 = 2u; break;
    case 0x1E6u: A1 = 6u; break;
    case 0x276u: A1 = 3u; break;
    case 0x294u: A1 = 7u; break;
    case 0x366u: A1 = 4u; break;
    default: goto draw;
    }
    A0 = RECORDS;
    RCALL(F_OWN_MOTION, 4CF6C);
    if (S1 == 0x1D7u) SH(S0 + L_BRIGHT, 0x80u, 4CF70);
    if (S1 == 0x1D7u || S1 == 0x294u) SH(S0 + L_STEP, LHU(S0 + L_STEP) + 1u, 4CF74);
draw:
    psx_cpu_charge(PSX_KCOST(6, 1));
    S3 = LH(S0 + L_STEP);
    if (SLT(S3, 5u)) {
        V0 = LH(S0 + L_BRIGHT);
        V0 = SLT(0x83u, V0) ? V0 - 8u : 0x80u;
        SH(S0 + L_BRIGHT, V0, 4CFC0);
        S2 = 0;
        if (!SLT(S2, S3)) goto out;
    lineup:
        A0 = S2;
        A1 = S2 + 1u == S3 ? LBU(S0 + L_BRIGHT) : 0x80u;
        RCALL(S_TYPE_QUAD, 4D004);
        S2 += 1u;
        if (SLT(S2, S3)) goto lineup;
    } else if (S3 == 5u) {
        V0 = LH(S0 + L_BRIGHT);
        if (V0 == 0u) goto out;
        S3 = (V0 - 0x10u) & 0xFFFFu;
        SH(S0 + L_BRIGHT, S3, 4D024);
        S2 = 0;
    fade:
        A0 = S2;
        A1 = S3 & 0xFFu;
        RCALL(S_TYPE_QUAD, 4D058);
        S2 += 1u;
        if (S2 < 4u) goto fade;
    } else if (S3 == 6u) {
        A0 = PLAY;
        RCALL(S_NUMBER_PANEL, 4D084);
    }
out:
    psx_cpu_charge(PSX_KCOST(4, 5));
    LOAD(RA, 32u);
    LOAD(S3, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 40u;
    RETURN();
}

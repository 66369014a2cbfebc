/* The lit stage scene's mode handler (the step of the mode state word, the
 * two-tone backdrop, lights after the camera and the fade, the stage model
 * once set up) and its set-up step (display, models and motions of the
 * characters and three extra records, positions, images, stage model,
 * camera path). */
#include <stdio.h>
#include <string.h>

#include "scene.h"

#define STEP_TABLE 0x80078EE8u
#define LIGHT0 0x800CE4D8u
#define LIGHT1 0x800CE4F0u
#define AMBIENT 0x800CE394u
#define SCENE_COORDS 0x800CE3A0u
#define STAGE_HANDLER 0x800CE520u
#define OVERLAY_GATE 0x800DB1D8u
#define F_LIGHT 0x8005F028u
#define F_BACKGROUND 0x8005E19Cu
#define F_COORDS_UPDATE 0x80015988u
#define F_DRAW_MODEL 0x8005D4B4u

/* The kinds noted so far (at most four). */
static const char* s_noted[4];

void psx_scene_note_skipped(uint32_t site, const char* what) {
    int slot = 0;
    while (slot < 4 && s_noted[slot] && strcmp(s_noted[slot], what) != 0) ++slot;
    if (slot == 4 || s_noted[slot]) return;
    s_noted[slot] = what;
    fprintf(stderr, "tamarind: scene: no %s at 0x%08X: its stores (kernel RAM) left out\n", what, (unsigned)site);
}

void psx_scene_reset_notes(void) {
    for (int i = 0; i < 4; ++i) s_noted[i] = 0;
}

/* ---- Mode handler ------------------------------------------------------------------ */

enum {
    C_4E8B4 = PSX_KCOST(24, 8),
    C_4E8B8 = PSX_KCOST(4, 1),
    C_4E8BC = PSX_KCOST(22, 5),
    C_4E8C0 = PSX_KCOST(6, 0),
    C_4E8C4 = PSX_KCOST(4, 0),
    C_4E8C8 = PSX_KCOST(8, 0),
    C_4E8CC = PSX_KCOST(8, 0),
    C_4E8D0 = PSX_KCOST(4, 0),
    C_4E8D4 = PSX_KCOST(14, 2),
    C_4E8D8 = PSX_KCOST(6, 1),
    C_4E8DC = PSX_KCOST(10, 2),
    C_4E8E0 = PSX_KCOST(4, 0),
};

/* s0 = the light heading. */
PSX_ROUTINE(func_8004E8B4) {
    PSX_ENTER(func_8004E8B4);
    BLOCK(4E8B4);
    STEP_OPEN(0x18u, 0x10u, 1, 4E8B4);
    for (uint32_t i = 0; i < 6u; ++i) SW(0x800DB060u + 4u * i, LW(0x800DCCFCu + 4u * i), 4E8B4);
    T0 = LW(STEP_TABLE + 4u * LW(MODE_STATE));
    A0 = GAME_BLOCK;
    A1 = SUBJECT;
    SCALL(T0, 4E8B8);
    A0 = LBU(FADE_LEVEL);
    SCALL(F_BACKDROP, 4E8BC);
    T0 = (LBU(FADE_LEVEL) * 0xC0u) >> 7;
    SB(LIGHT0 + 0xEu, T0, 4E8BC);
    SB(LIGHT0 + 0xDu, T0, 4E8BC);
    SB(LIGHT0 + 0xCu, T0, 4E8BC);
    A0 = LW(CAMERA + 0xCu) - LW(CAMERA);
    A1 = LW(CAMERA + 0x14u) - LW(CAMERA + 8u);
    SCALL(F_ATAN2, 4E8C0);
    S0 = SX16(V0 - 0x200u);
    A0 = S0;
    SCALL(F_SINE, 4E8C4);
    SW(LIGHT0, V0, 4E8C4);
    A0 = S0;
    SCALL(F_COSINE, 4E8C8);
    SW(LIGHT0 + 8u, V0, 4E8C8);
    SW(LIGHT0 + 4u, 0x2000u, 4E8C8);
    A0 = 0u;
    A1 = LIGHT0;
    SCALL(F_LIGHT, 4E8CC);
    SB(LIGHT1 + 0xEu, 0u, 4E8CC);
    SB(LIGHT1 + 0xDu, 0u, 4E8CC);
    SB(LIGHT1 + 0xCu, 0u, 4E8CC);
    A0 = 1u;
    A1 = LIGHT1;
    SCALL(F_LIGHT, 4E8D0);
    A0 = 2u;
    A1 = LIGHT1;
    SCALL(F_LIGHT, 4E8D4);
    PSX_MULT(LHU(AMBIENT), LBU(FADE_LEVEL)); /* hi and lo keep the product */
    MFLO(T0);
    if (SLT(T0, 0u)) T0 += 0x7Fu;
    A0 = SX16(SRA(T0, 7u));
    A1 = A0;
    A2 = A0;
    SCALL(F_BACKGROUND, 4E8D8);
    if (SLT(0u, LW(MODE_STATE))) {
        A0 = SCENE_COORDS;
        SCALL(F_COORDS_UPDATE, 4E8DC);
        A0 = STAGE_HANDLER;
        A1 = 0x8010E9C8u + 20u * LW(BUFFER_INDEX);
        A2 = 0u;
        A3 = 0u;
        SCALL(F_DRAW_MODEL, 4E8E0);
    }
    STEP_CLOSE(0x18u, 0x10u, 1);
    RETURN();
}

/* ---- Backdrop ---------------------------------------------------------------------- */

enum {
    C_4F3C4 = PSX_KCOST(8, 1),
    C_4F3C8 = PSX_KCOST(40, 4),
    C_4F3CC = PSX_KCOST(60, 16),
    C_4F3D0 = PSX_KCOST(4, 0),
    C_4F3D4 = PSX_KCOST(6, 0),
};

/* s0 = the packet, s1 = ordering table B's entries. */
PSX_ROUTINE(func_8004F3C4) {
    PSX_ENTER(func_8004F3C4);
    BLOCK(4F3C4);
    STEP_OPEN(0x20u, 0x10u, 2, 4F3C4);
    S0 = LW(FREE_PACKET);
    A0 = S0;
    SCALL(F_GOURAUD_QUAD, 4F3C8);
    for (uint32_t o = 4u; o < 7u; ++o) {
        SB(S0 + o, 0u, 4F3C8);
        SB(S0 + 8u + o, 0u, 4F3C8);
    }
    {
        static const uint8_t k_tone[3] = {0xC0, 0xB8, 0xC0};
        for (uint32_t c = 0; c < 3u; ++c) {
            T0 = SRA(LBU(FADE_LEVEL) * k_tone[c], 7u);
            SB(S0 + 0x1Cu + c, T0, 4F3C8);
            SB(S0 + 0x14u + c, T0, 4F3C8);
        }
    }
    {
        static const uint16_t k_corner[4][2] = {{0, 0}, {0x200, 0}, {0, 0xF0}, {0x200, 0xF0}};
        for (uint32_t v = 0; v < 4u; ++v) {
            SH(S0 + 8u + 8u * v, k_corner[v][0], 4F3C8);
            SH(S0 + 0xAu + 8u * v, k_corner[v][1], 4F3C8);
        }
    }
    S1 = OT_B_BASE();
    A0 = S1 + 0x3FCu;
    A1 = S0;
    SCALL(F_LINK, 4F3CC);
    if (LW(MODE_STATE) == 4u && SLT(LW(OVERLAY_GATE), 2u)) {
        SW(FREE_PACKET, S0 + 0x24u, 4F3CC);
        STEP_CLOSE(0x20u, 0x10u, 2);
        RETURN();
    }
    T1 = S0 + 0x24u;
    for (uint32_t o = 0; o < 0x24u; o += 4u) SW(T1 + o, LW(S0 + o), 4F3CC);
    SH(T1 + 0xAu, 0x78u, 4F3CC);
    SH(T1 + 0x12u, 0x78u, 4F3CC);
    for (uint32_t c = 0; c < 3u; ++c) {
        T0 = LBU(T1 + 0x14u + c) >> 1;
        SB(T1 + 4u + c, T0, 4F3CC);
        SB(T1 + 0xCu + c, T0, 4F3CC);
    }
    A0 = T1;
    A1 = 1u;
    SCALL(F_SEMI, 4F3D0);
    A0 = S1;
    A1 = S0 + 0x24u;
    SCALL(F_LINK, 4F3D4);
    SW(FREE_PACKET, S0 + 0x48u, 4F3D4);
    STEP_CLOSE(0x20u, 0x10u, 2);
    RETURN();
}

/* ---- Set-up ------------------------------------------------------------------------ */

#define F_SCREEN 0x80012F08u
#define F_PROJECTION 0x8005CE68u
#define F_COORD_INIT 0x8005DCA4u
#define F_MAP_MODEL 0x8005E124u
#define F_LINK_OBJECT 0x8005EB8Cu
#define F_UPLOAD_IMAGE 0x80014280u
#define START_POSITIONS 0x80010BC4u
#define CHARACTER_BLOCKS 0x80130000u

enum {
    C_4EAD4 = PSX_KCOST(30, 7),
    C_4EAD8 = PSX_KCOST(3, 0),
    C_4EADC = PSX_KCOST(4, 0),
    C_4EAE0 = PSX_KCOST(4, 0),
    C_4EAE4 = PSX_KCOST(6, 0),
    C_4EAE8 = PSX_KCOST(10, 0),
    C_4EAEC = PSX_KCOST(4, 0),
    C_4EAF0 = PSX_KCOST(8, 1),
    C_4EAF4 = PSX_KCOST(4, 0),
    C_4EAF8 = PSX_KCOST(4, 0),
    C_4EAFC = PSX_KCOST(6, 1),
    C_4EB00 = PSX_KCOST(6, 0),
    C_4EB04 = PSX_KCOST(8, 0),
    C_4EB08 = PSX_KCOST(8, 1),
    C_4EB0C = PSX_KCOST(4, 0),
    C_4EB10 = PSX_KCOST(40, 16),
    C_4EB14 = PSX_KCOST(60, 24),
    C_4EB18 = PSX_KCOST(5, 1),
    C_4EB1C = PSX_KCOST(5, 1),
    C_4EB20 = PSX_KCOST(14, 2),
    C_4EB24 = PSX_KCOST(8, 1),
};

/* The start positions copied to sp + 0x10 (24 bytes); s0 = record 0,
 * s1 = the game block, s2 = s, s3 = the part node, s4 = the model data. */
PSX_ROUTINE(func_8004EAD4) {
    PSX_ENTER(func_8004EAD4);
    BLOCK(4EAD4);
    FRAME_OPEN(0x48u, 0x28u, 5, 0, 4EAD4);
    S0 = A1;
    S1 = A0;
    for (uint32_t o = 0; o < 24u; o += 4u) SW(SP + 0x10u + o, LW(START_POSITIONS + o), 4EAD4);
    A0 = 0x200u;
    SCALL(F_SCREEN, 4EAD8);
    A0 = 0x280u;
    SCALL(F_PROJECTION, 4EADC);
    A0 = S0;
    A1 = CHARACTER_BLOCKS;
    SCALL(F_BIND, 4EAE0);
    A0 = S0;
    A1 = 0x1Bu;
    SCALL(F_GLOBAL_MOTION, 4EAE4);
    SH(S0 + 0x66u, 1u, 4EAE4);
    SH(S0 + 0x68u, 0x100u, 4EAE4);
    /* Records 2, 1, 3: data block and motion 0; hidden past the count. */
    S2 = 1u;
    SBLOCK(4EAE8);
    T0 = S2 < 3u ? 3u - S2 : S2;
    A0 = S0 + 0x80u * T0;
    A1 = CHARACTER_BLOCKS + 0x6000u * T0;
    SCALL(F_BIND, 4EAEC);
    T0 = S2 < 3u ? 3u - S2 : S2;
    A0 = S0 + 0x80u * T0;
    A1 = 0u;
    SCALL(F_MOTION, 4EAF0);
    if ((LW(S1 + 0x1C70u) & 3u) + 1u < S2) {
        T0 = S2 < 3u ? 3u - S2 : S2;
        A0 = S0 + 0x80u * T0;
        SCALL(F_TOGGLE_DRAWN, 4EAF4);
    }
    S2 += 1u;
    if (S2 < 4u) RGOTO(4EAE8);
    /* Record 7: a coordinate block carrying the package's model. */
    A0 = RECORD7;
    SCALL(F_FIRST_NODE, 4EAF8);
    S3 = V0;
    A0 = 0u;
    A1 = RECORD7;
    SCALL(F_COORD_INIT, 4EAFC);
    S4 = WORK + 4u + LW(WORK + 0x44u);
    A0 = S4;
    SCALL(F_MAP_MODEL, 4EB00);
    A0 = S4 + 8u;
    A1 = S3 + 0x68u;
    A2 = 0u;
    if (S3 == 0u) {
        psx_scene_note_skipped(G(4EB00), "part node");
    } else {
        SCALL(F_LINK_OBJECT, 4EB04);
        SW(S3 + 0x78u, RECORD7, 4EB04);
        A0 = RECORD7;
        A1 = S3 + 0x7Cu;
        SCALL(F_COORD_INIT, 4EB08);
        SW(S3 + 0x6Cu, S3 + 0x7Cu, 4EB08);
        SH(S3 + N_MARKS, LHU(S3 + N_MARKS) | 0x4000u, 4EB08);
    }
    /* Record 5, the reflection: the subject's model; parts 0..5 hidden,
     * 6 and 7 with the other attribute. */
    A0 = REFLECTION;
    A1 = CHARACTER_BLOCKS;
    SCALL(F_BIND, 4EB0C);
    A0 = REFLECTION;
    A1 = 0x1Bu;
    SCALL(F_GLOBAL_MOTION, 4EB10);
    T1 = LW(REFLECTION + R_NODE);
    for (T0 = 0u; T0 < LBU(REFLECTION + 0x62u) && T1 != 0u; ++T0) {
        SH(T1 + N_MARKS, LHU(T1 + N_MARKS) | 1u, 4EB10);
        if (T0 <= 5u)
            SW(T1 + 0x68u, 0x80000000u, 4EB10);
        else if (T0 <= 7u)
            SW(T1 + 0x68u, 0x40000000u, 4EB10);
        T1 = LW(T1 + 4u);
    }
    /* Record 6, the zone probe: a part node that is not pushed. */
    A0 = PROBE;
    SCALL(F_FIRST_NODE, 4EB14);
    if (V0 != 0u)
        SH(V0 + N_MARKS, 0x100u, 4EB14);
    else
        psx_scene_note_skipped(G(4EB14), "part node");
    for (uint32_t k = 0; k < 4u; ++k) {
        const uint32_t rk = SUBJECT + 0x80u * k, nk = LW(rk + R_NODE), e = SP + 0x10u + 6u * k;
        for (uint32_t c = 0; c < 3u; ++c) {
            if (nk != 0u) SH(nk + 0x1Au + 4u * c, LHU(e + 2u * c), 4EB14);
            SW(rk + 0x18u + 4u * c, LH(e + 2u * c), 4EB14);
        }
    }
    A0 = WORK_AT(0u);
    A1 = 1u;
    SCALL(F_UPLOAD_IMAGE, 4EB18);
    A0 = WORK_AT(4u);
    A1 = 1u;
    SCALL(F_UPLOAD_IMAGE, 4EB1C);
    A0 = WORK_AT(8u);
    A1 = 0u;
    SCALL(F_STAGE_MODEL, 4EB20);
    SW(CAMERA_YAW, 0u, 4EB20);
    SW(S0 + R_PATH, WORK_AT(0xCu), 4EB20);
    SW(S1 + 0x4Cu, 0u, 4EB20);
    SB(FADE_LEVEL, 0u, 4EB20);
    A0 = 0x102u;
    SCALL(F_SOUND, 4EB24);
    ADD_WORD(MODE_STATE, 1u, 4EB24);
    FRAME_CLOSE(0x48u, 0x28u, 5, 0);
    RETURN();
}

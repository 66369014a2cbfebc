/* The menu mode: its table-driven driver with the shared backdrop, the
 * set-up handler and the image-loading thread it starts, the three-choice
 * menu and its three-types routine, the walking demonstration character,
 * and the taking-part set-up screen.
 *
 * Call returns are the given blocks; other branches are plain jumps, and
 * the loops over the four players or the image list hold a call or are
 * bounded, so they run without a check of their own. */
#include <stdio.h>

#include "menus.h"

static const char* s_noted[16];
static uint32_t s_noted_site[16];
static unsigned s_noted_count;

void psx_menus_note(uint32_t site, const char* what) {
    for (unsigned k = 0; k < s_noted_count; ++k)
        if (s_noted_site[k] == site && s_noted[k] == what) return;
    if (s_noted_count < 16u) {
        s_noted_site[s_noted_count] = site;
        s_noted[s_noted_count++] = what;
    }
    fprintf(stderr, "tamarind: menus: %s at 0x%08X\n", what, (unsigned)site);
}

void psx_menus_reset(void) { s_noted_count = 0; }

/* ---- Driver ------------------------------------------------------------------ */

enum {
    C_491E4 = PSX_KSPAN(0x491E4, 0x49220, 4),
    C_49220 = PSX_KSPAN(0x49220, 0x49228, 0),
    C_49228 = PSX_KSPAN(0x49228, 0x49238, 0),
    C_49238 = PSX_KSPAN(0x49238, 0x49248, 1),
};

/* The handler the mode state word picks, then the dots and the band. */
PSX_ROUTINE(func_800491E4) {
    PSX_ENTER(func_800491E4);
    BLOCK(491E4);
    SP -= 0x18u;
    SAVE(0x10u, RA, 491E8);
    V0 = LW(DRIVER_TABLE + (LW(STATE_WORD) << 2));
    A0 = PLAY;
    A1 = LW(RESULT_NODE_WORD);
    RCALL(V0, 49220);
    RCALL(F_DOTS_EFFECT, 49228);
    A0 = 0;
    A1 = 0xC8u;
    A2 = 0x140u;
    RCALL(F_BAND, 49238);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Set-up and image thread ------------------------------------------------- */

enum {
    C_49248 = PSX_KSPAN(0x49248, 0x49268, 0),
    C_49268 = PSX_KSPAN(0x49268, 0x49270, 0),
    C_49270 = PSX_KSPAN(0x49270, 0x4932C, 30),
    C_4932C = PSX_KSPAN(0x4932C, 0x4933C, 0),
    C_4933C = PSX_KSPAN(0x4933C, 0x49344, 0),
    C_49344 = PSX_KSPAN(0x49344, 0x49374, 4),
};

/* One frame: a 320-wide display, the collections from the template, the
 * menu's words, the image thread and the demonstration character. s0 the
 * game record, s1 the work record. */
PSX_ROUTINE(func_80049248) {
    PSX_ENTER(func_80049248);
    BLOCK(49248);
    SP -= 0x20u;
    SAVE(0x18u, RA, 4924C);
    SAVE(0x14u, S1, 49250);
    SAVE(0x10u, S0, 49254);
    S0 = A0;
    S1 = A1;
    A0 = 0x140u;
    RCALL(F_DISPLAY_WIDTH, 49268);
    A0 = 0x140u;
    RCALL(F_CLEAR_RIGHT, 49270);
    if (LBU(TEMPLATE_OWNED) == 1u && LHU(TEMPLATE_MASK1) != 0u) {
        SB(TEMPLATE_OWNED, 0u, 4929C);
        SH(TEMPLATE_MASK1, 0u, 492A0);
    }
    for (T0 = 0; T0 < 4u; ++T0)
        for (T1 = 0; T1 < 24u; T1 += 4u) SW(S0 + 0x1C6Cu + 24u * T0 + T1, LW(TEMPLATE + T1), 492D0);
    SW(S1 + W_SELECT, 0u, 492F4);
    SH(S1 + W_SUB, 0u, 492F8);
    SH(S1 + W_COUNT, 450u, 492FC);
    SB(S0 + G_CARD_MASK, 0u, 49304);
    SB(S0 + G_COMPUTERS, LBU(SET_COMPUTER), 4930C);
    A0 = M_IMAGE_THREAD;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 4932C);
    KEEP_TASK_INDEX(4932C, G(4932C));
    RCALL(M_DEMO_SETUP, 4933C);
    A0 = 0x101u;
    RCALL(F_AUDIO, 49344);
    ADD_WORD(STATE_WORD, 1u, 49350);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_4B004 = PSX_KSPAN(0x4B004, 0x4B020, 0),
    C_4B020 = PSX_KSPAN(0x4B020, 0x4B030, 1),
    C_4B03C = PSX_KSPAN(0x4B03C, 0x4B048, 1),
    C_4B068 = PSX_KSPAN(0x4B068, 0x4B078, 1),
    C_4B078 = PSX_KSPAN(0x4B078, 0x4B088, 1),
    C_4B090 = PSX_KSPAN(0x4B090, 0x4B0A4, 2),
};

#define IMAGE_FILE 0x800780DCu
#define IMAGE_LIST 0x801B0000u

/* The disc request, then a turn per image of the list until its 0 word.
 * s0 the request slot, then the list pointer. */
PSX_ROUTINE(func_8004B004) {
    PSX_ENTER(func_8004B004);
    BLOCK(4B004);
    SP -= 0x18u;
    SAVE(0x14u, RA, 4B008);
    SAVE(0x10u, S0, 4B00C);
    A0 = IMAGE_FILE;
    A1 = 3u;
    RCALL(F_LOAD_QUEUE, 4B020);
    S0 = V0;
    WAIT_DISC_REQUEST(4B03C);
    S0 = IMAGE_LIST;
    if (LW(S0) == 0u) goto finish;
image:
    YIELD_TO_MAIN(4B068);
    A0 = LW(S0);
    S0 += 4u;
    A1 = 1u;
    RCALL(F_UNPACK_UPLOAD, 4B078);
    if (LW(S0) != 0u) goto image;
finish:
    RCALL(F_TASK_FINISH, 4B090);
    LOAD(RA, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Three-choice menu ------------------------------------------------------- */

enum {
    C_49374 = PSX_KSPAN(0x49374, 0x493D8, 2),
    C_493D8 = PSX_KSPAN(0x493D8, 0x493E0, 0),
    C_493E0 = PSX_KSPAN(0x493E0, 0x49430, 12),
    C_49438 = PSX_KSPAN(0x49438, 0x49450, 0),
    C_49458 = PSX_KSPAN(0x49458, 0x494A0, 2),
    C_494A8 = PSX_KSPAN(0x494A8, 0x494C0, 0),
    C_494C0 = PSX_KSPAN(0x494C0, 0x49500, 0),
    C_49500 = PSX_KSPAN(0x49500, 0x49518, 0),
    C_49518 = PSX_KSPAN(0x49518, 0x4954C, 0),
    C_4954C = PSX_KSPAN(0x4954C, 0x4956C, 1),
    C_4956C = PSX_KSPAN(0x4956C, 0x495A4, 2),
    C_495A4 = PSX_KSPAN(0x495A4, 0x495D4, 1),
    C_495D4 = PSX_KSPAN(0x495D4, 0x495DC, 0),
    C_495DC = PSX_KSPAN(0x495DC, 0x49618, 3),
    C_49618 = PSX_KSPAN(0x49618, 0x49668, 1),
    C_49668 = PSX_KSPAN(0x49668, 0x49704, 6),
    C_49704 = PSX_KSPAN(0x49704, 0x49718, 0),
    C_49718 = PSX_KSPAN(0x49718, 0x49738, 0),
    C_49738 = PSX_KSPAN(0x49738, 0x49748, 0),
    C_49748 = PSX_KSPAN(0x49748, 0x49774, 0),
};

#define TITLE_SPRITES 0x8007975Cu
#define MENU_CELLS 0x80079B7Cu /* five cells, 8 bytes apart */
#define SIDE0_REMEMBERED 0x800DCD0Eu

/* One sprite of a menu line: the cursor's line in its own palette at full
 * grey, the others darker in palette 0x3C1E. */
#define MENU_CELL(n, x, y, line, ret)                       \
    A0 = MENU_CELLS + 8u * (n);                             \
    A1 = (x);                                               \
    A2 = (y);                                               \
    A3 = S3 == (line) ? 0u : 0x3C1Eu;                       \
    SW(SP + 0x10u, S3 == (line) ? 0x80u : 0x40u, ret);      \
    RCALL(F_SPRITE, ret)

/* s0 the game record, s1 the work record, s2 the new presses of all pads,
 * s3 the cursor. */
PSX_ROUTINE(func_80049374) {
    PSX_ENTER(func_80049374);
    BLOCK(49374);
    SP -= 0x38u;
    SAVE(0x34u, RA, 49378);
    SAVE(0x30u, S6, 4937C);
    SAVE(0x2Cu, S5, 49380);
    SAVE(0x28u, S4, 49384);
    SAVE(0x24u, S3, 49388);
    SAVE(0x20u, S2, 4938C);
    SAVE(0x1Cu, S1, 49390);
    SAVE(0x18u, S0, 49394);
    S0 = A0;
    S1 = A1;
    A0 = TITLE_SPRITES;
    A1 = 2u;
    A2 = OT_B_FIRST();
    RCALL(F_SPRITES, 493D8);
    RCALL(M_DEMO_STEP, 493E0);
    S2 = 0;
    for (T0 = 0; T0 < 8u; ++T0) S2 |= LW(PAD_NEW(T0));
    if ((S2 & ~0x600u) != 0u) SH(S1 + W_COUNT, 450u, 49410);
    S3 = LW(S1 + W_SELECT);
    if (LH(S1 + W_SUB) != 0u) goto lines;
    if ((S2 & 0x1000u) != 0u) {
        A0 = 0x1002u;
        RCALL(F_AUDIO, 49438);
        S3 = S3 == 0u ? 2u : S3 - 1u;
    } else if ((S2 & 0x4000u) != 0u) {
        A0 = 0x1002u;
        RCALL(F_AUDIO, 49458);
        S3 = S3 == 0u || S3 == 1u ? S3 + 1u : 0u;
    }
lines:
    SW(S1 + W_SELECT, S3, 49468);
    MENU_CELL(0u, 0x50u, 0x40u, 0u, 494A8);
    MENU_CELL(1u, 0xCFu, 0x40u, 0u, 494C0);
    MENU_CELL(2u, 0x50u, 0x60u, 1u, 49500);
    MENU_CELL(3u, 0xCFu, 0x60u, 1u, 49518);
    MENU_CELL(4u, 0x64u, 0x80u, 2u, 4954C);
    if (LH(S1 + W_SUB) != 0u) goto by_state;
    if ((S2 & 0x40u) != 0u) {
        A0 = 0x1003u;
        RCALL(F_AUDIO, 4956C);
        SH(S1 + W_SUB, LH(S1 + W_SUB) + 1u, 49574);
        goto by_state;
    }
    SH(S1 + W_COUNT, LHU(S1 + W_COUNT) - 1u, 49588);
    if (LHU(S1 + W_COUNT) != 0u) goto by_state;
    RCALL(R_TEARDOWN_SCENE, 495A4);
by_state:
    V0 = LH(S1 + W_SUB);
    if (V0 == 0u) {
        A0 = TEXT_STRIP;
        RCALL(F_GLYPH_COUNT, 495D4);
        A0 = V0;
        RCALL(F_STRIP, 495DC);
        goto out;
    }
    if (V0 != 1u) goto out;
    if (LAST_TASK_STATUS() != 0x11u) goto waiting;
    RCALL(M_DEMO_RELEASE, 49618);
    if (S3 == 0u) {
        SB(PLAY_KIND, 0x80u, 49620);
        SB(S0 + G_DRUM_USED, 0u, 49628);
        A0 = TEXT_CHOSEN;
        A1 = 0x380u;
        A2 = 0x100u;
        RCALL(F_TEXT_RENDER, 49668);
        SW(S1 + W_SELECT, 4u, 4966C);
        ADD_WORD(STATE_WORD, 1u, 49678);
        goto out;
    }
    if (S3 == 1u) {
        SH(CONTROL(0) + 6u, 0xFFFFu, 49684);
        SB(PLAY_KIND, 0u, 49688);
        V1 = 2u;
        if ((LBU(SET_FLAGS) & 4u) != 0u && (LW(PAD_HELD(0)) & 0x46u) == 0x46u) V1 = LBU(SET_ROUNDS);
        SB(S0 + G_ROUND_LIMIT, V1, 496D4);
        SB(SIDE0_TYPE, ~LBU(SIDE0_REMEMBERED), 496E8);
        RCALL(M_THREE_TYPES, 49704);
        A0 = TEXT_CHOSEN;
        A1 = 0x380u;
        A2 = 0x100u;
        RCALL(F_TEXT_RENDER, 49718);
        SW(STATE_WORD, 8u, 49720);
        goto out;
    }
    if (S3 == 2u) {
        SB(S0 + G_BOX_CURSOR, 0u, 4972C);
        A0 = 2u;
        RCALL(F_MODE_SET, 49738);
    }
    goto out;
waiting:
    A0 = 0xD0u;
    A1 = 0xD8u;
    RCALL(F_MARKER, 49748);
out:
    LOAD(RA, 0x34u);
    LOAD(S6, 0x30u);
    LOAD(S5, 0x2Cu);
    LOAD(S4, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x38u;
    RETURN();
}

enum {
    C_4B248 = PSX_KSPAN(0x4B248, 0x4B290, 0),
    C_4B290 = PSX_KSPAN(0x4B290, 0x4B2A0, 1),
};

#define THREE_TYPES_TASK 0x80023D44u

/* The special types of players 1 to 3 and their task. */
PSX_ROUTINE(func_8004B248) {
    PSX_ENTER(func_8004B248);
    BLOCK(4B248);
    SP -= 0x18u;
    SAVE(0x10u, RA, 4B24C);
    SB(SIDE_TYPE(1), 0xFu, 4B25C);
    SB(SIDE_TYPE(2), 0x10u, 4B264);
    SB(SIDE_TYPE(3), 0x11u, 4B26C);
    SB(PLAY + 0x1CDDu, 0xFFu, 4B278);
    A0 = THREE_TYPES_TASK;
    RCALL(F_TASK_START_PARAMS, 4B290);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Demonstration character ------------------------------------------------- */

enum {
    C_4B888 = PSX_KSPAN(0x4B888, 0x4B8A4, 0),
    C_4B8A4 = PSX_KSPAN(0x4B8A4, 0x4B8AC, 0),
    C_4B8AC = PSX_KSPAN(0x4B8AC, 0x4B8C0, 0),
    C_4B8C0 = PSX_KSPAN(0x4B8C0, 0x4B8CC, 0),
    C_4B8CC = PSX_KSPAN(0x4B8CC, 0x4B910, 2),
    C_4B910 = PSX_KSPAN(0x4B910, 0x4B944, 1),
    C_4B94C = PSX_KSPAN(0x4B94C, 0x4B954, 0),
    C_4B96C = PSX_KSPAN(0x4B96C, 0x4B974, 0),
    C_4B984 = PSX_KSPAN(0x4B984, 0x4B98C, 0),
    C_4B994 = PSX_KSPAN(0x4B994, 0x4B9E0, 2),
    C_4B9E0 = PSX_KSPAN(0x4B9E0, 0x4B9FC, 2),
    C_4B9FC = PSX_KSPAN(0x4B9FC, 0x4BA14, 0),
    C_4BA14 = PSX_KSPAN(0x4BA14, 0x4BA24, 1),
};

#define DEMO RECORDS
#define DEMO_DATA 0x80130000u
#define DEMO_ANGLES 0x800DB1BCu
#define DEMO_MATRIX 0x800DB168u

/* Camera and lights, then record 0 bound, at its start and facing. */
PSX_ROUTINE(func_8004B888) {
    PSX_ENTER(func_8004B888);
    BLOCK(4B888);
    SP -= 0x18u;
    SAVE(0x14u, RA, 4B88C);
    SAVE(0x10u, S0, 4B890);
    A0 = MAIN;
    RCALL(F_CAMERA_RESET, 4B8A4);
    A0 = MAIN;
    RCALL(F_LIGHT_DEFAULTS, 4B8AC);
    S0 = DEMO;
    A0 = S0;
    A1 = DEMO_DATA;
    RCALL(F_BIND_MODEL, 4B8C0);
    A0 = S0;
    A1 = 0;
    RCALL(F_OWN_MOTION, 4B8CC);
    SW(S0 + 0x18u, 1800u, 4B8E0);
    SW(S0 + 0x1Cu, 250u, 4B8E8);
    SW(S0 + 0x20u, (uint32_t)-5000, 4B8F0);
    SH(S0 + 0x5Au, 0x400u, 4B8F8);
    LOAD(RA, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* The gait pad 0's shoulder buttons choose, the walk along x and the turns
 * past either end. s0 the record, s1 the speed. */
PSX_ROUTINE(func_8004B910) {
    PSX_ENTER(func_8004B910);
    BLOCK(4B910);
    SP -= 0x20u;
    SAVE(0x18u, RA, 4B914);
    SAVE(0x14u, S1, 4B918);
    SAVE(0x10u, S0, 4B91C);
    S0 = DEMO;
    V0 = LW(PAD_HELD(0));
    A0 = S0;
    if ((V0 & 5u) == 5u) {
        A1 = 0x2Bu;
        S1 = 90u;
        RCALL(F_GLOBAL_MOTION, 4B94C);
        goto walk;
    }
    if ((V0 & 4u) != 0u) {
        A1 = 0x3Du;
        S1 = 48u;
        RCALL(F_GLOBAL_MOTION, 4B96C);
        goto walk;
    }
    if ((V0 & 1u) != 0u) {
        A1 = 0x22u;
        S1 = 30u;
        RCALL(F_GLOBAL_MOTION, 4B984);
        goto walk;
    }
    A1 = 0;
    S1 = 60u;
    RCALL(F_OWN_MOTION, 4B994);
walk:
    V0 = LW(S0 + 0x18u);
    V0 = LH(S0 + 0x5Au) == 0x400u ? V0 - S1 : V0 + S1;
    SW(S0 + 0x18u, V0, 4B9B4);
    if (SLT(V0, -4500)) SH(S0 + 0x5Au, 0xC00u, 4B9C4);
    else if (SLT(1800, V0)) SH(S0 + 0x5Au, 0x400u, 4B9D0);
    A0 = DEMO_ANGLES;
    A1 = DEMO_MATRIX;
    RCALL(F_MATRIX, 4B9E0);
    SW(S0, 0u, 4B9E0);
    LOAD(RA, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

PSX_ROUTINE(func_8004B9FC) {
    PSX_ENTER(func_8004B9FC);
    BLOCK(4B9FC);
    SP -= 0x18u;
    SAVE(0x10u, RA, 4BA00);
    A0 = DEMO;
    RCALL(F_RELEASE, 4BA14);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Taking-part set-up ------------------------------------------------------- */

enum {
    C_49774 = PSX_KSPAN(0x49774, 0x49908, 40),
    C_49910 = PSX_KSPAN(0x49910, 0x49A5C, 16),
    C_49A64 = PSX_KSPAN(0x49A64, 0x49AEC, 6),
    C_49AF4 = PSX_KSPAN(0x49AF4, 0x49B28, 3),
    C_49B30 = PSX_KSPAN(0x49B30, 0x49B74, 2),
    C_49B7C = PSX_KSPAN(0x49B7C, 0x49BB8, 1),
    C_49BC0 = PSX_KSPAN(0x49BC0, 0x49BD4, 0),
    C_49BD4 = PSX_KSPAN(0x49BD4, 0x49BEC, 0),
    C_49BEC = PSX_KSPAN(0x49BEC, 0x49C00, 0),
    C_49C18 = PSX_KSPAN(0x49C18, 0x49CA0, 4),
    C_49CA8 = PSX_KSPAN(0x49CA8, 0x49CF0, 1),
    C_49CF0 = PSX_KSPAN(0x49CF0, 0x49D00, 0),
    C_49D00 = PSX_KSPAN(0x49D00, 0x49D08, 0),
    C_49D08 = PSX_KSPAN(0x49D08, 0x49D3C, 8),
};

#define PORT1_BUFFER 0x800CE5D8u
#define PORT2_BUFFER 0x800CE5DCu
#define SETUP_MARKER 0x80079BF4u

/* s0 the game record, s1 the work record, s2 the pad limit, s3 the cursor,
 * s4 the new presses of the four players, s5 the types left, s6 the
 * player, then the marker's x, s7 its y. */
PSX_ROUTINE(func_80049774) {
    PSX_ENTER(func_80049774);
    BLOCK(49774);
    SP -= 0x40u;
    SAVE(0x38u, RA, 49778);
    SAVE(0x34u, S7, 4977C);
    SAVE(0x30u, S6, 49780);
    SAVE(0x2Cu, S5, 49784);
    SAVE(0x28u, S4, 49788);
    SAVE(0x24u, S3, 4978C);
    SAVE(0x20u, S2, 49790);
    SAVE(0x1Cu, S1, 49794);
    SAVE(0x18u, S0, 49798);
    S0 = A0;
    S1 = A1;
    T0 = LBU(LW(PORT1_BUFFER) + 1u) >> 4;
    T1 = LBU(LW(PORT2_BUFFER) + 1u) >> 4;
    S2 = T0 == 8u || T1 == 8u ? 4u : T1 == 4u ? 2u : 1u;
    SB(S0 + P_PORT, 0u, 497E0);
    for (T2 = 1; T2 < 4u; ++T2) SB(S0 + P_PORT + T2, T0 == 8u ? T2 : T2 + 3u, 497F0);
    S3 = LW(S1 + W_SELECT);
    S4 = 0;
    for (T2 = 0; T2 < 4u; ++T2) {
        T3 = LW(PAD_NEW(LBU(S0 + P_PORT + T2)));
        S4 |= T3;
        if ((T3 & 0x100u) == 0u) continue;
        T4 = LBU(S0 + G_CARD_MASK) ^ (1u << (T2 & 31u));
        SB(S0 + G_CARD_MASK, T4, 49864);
        if ((T4 & (1u << (T2 & 31u))) == 0u) continue;
        SH(CONTROL(T2) + 6u, 0xFFFFu, 49878);
        if (LBU(S0 + P_COUNT) < T2 + 1u) SB(S0 + P_COUNT, T2 + 1u, 49890);
    }
    if ((S4 & 0xF000u) == 0u) goto moved;
    A0 = 0x1002u;
    RCALL(F_AUDIO, 49910);
    T5 = (LBU(SET_FLAGS) >> 1) & 1u;
    T4 = LBU(S0 + P_COUNT);
    if ((S4 & 0x1000u) != 0u) {
        S3 = S3 == 0u ? 4u : S3 - 1u;
    } else if ((S4 & 0x4000u) != 0u) {
        S3 = SLT(3, S3) ? 0u : S3 + 1u;
    } else if ((S4 & 0x8000u) != 0u) {
        if (S3 == 5u) S3 = 4u;
        else if (S3 == 4u) {
        } else if (!SLT(S3, T4)) {
            SB(S0 + P_COUNT, S3 + 1u, 499C0);
            SH(CONTROL(S3) + 6u, 0u, 499CC);
        } else if (SLT(S3, S2)) {
            SH(CONTROL(S3) + 6u, 0xFFFFu, 499DC);
        }
    } else if ((S4 & 0x2000u) != 0u) {
        if (S3 == 4u) S3 = 5u;
        else if (S3 == 5u) {
        } else if (HUMAN(S3)) {
            SH(CONTROL(S3) + 6u, 0u, 49A1C);
        } else if (SLT(1u - T5, S3)) {
            SB(S0 + P_COUNT, S3, 49A34);
        }
    }
moved:
    if ((S4 & 0x40u) == 0u) goto keep;
    if (S3 == 5u) goto back;
    if (S3 != 4u) goto keep;
    A0 = 0x1003u;
    RCALL(F_AUDIO, 49A64);
    for (T2 = LBU(S0 + P_COUNT); T2 < 4u; ++T2) SH(CONTROL(T2) + 6u, 0u, 49A84);
    S5 = (LW(TEMPLATE_SKIPS) >> 2) & 0x3FFFu;
    S6 = 0;
type:
    SB(SIDE_TYPE(S6), ~LBU(COLL(S6) + 0x12u), 49AB8);
    if (HUMAN(S6)) goto skill;
    A0 = S5;
    RCALL(F_FREE_TYPE, 49AF4);
    SB(SIDE_TYPE(S6), V0, 49AF8);
    S5 |= 1u << (V0 & 31u);
skill:
    SB(CONTROL(S6) + 4u, (LHU(SET_LEVEL) * 64u + 32u) & 0xE0u, 49B14);
    A0 = REC_WORK(S6);
    A1 = 0x10u;
    RCALL(F_ZERO_FILL, 49B30);
    S6 += 1u;
    if (S6 < 4u) goto type;
    if (LBU(S0 + P_COUNT) == 1u) {
        SB(S0 + P_COUNT, 2u, 49B48);
        SB(SIDE_TYPE(1), 0xEu, 49B50);
    }
    SB(S0 + G_ROUND_LIMIT, LBU(SET_ROUNDS), 49B60);
    A0 = TEXT_ROW7;
    A1 = 0x380u;
    A2 = 0x170u;
    RCALL(F_TEXT_RENDER, 49B7C);
    SH(S1 + W_SUB, 0u, 49B80);
    SW(STEP_WORD, 0u, 49B84);
    ADD_WORD(STATE_WORD, 1u, 49B90);
    goto keep;
back:
    A0 = 0x1003u;
    RCALL(F_AUDIO, 49BC0);
    A0 = TEXT_STRIP;
    A1 = 0x380u;
    A2 = 0x100u;
    RCALL(F_TEXT_RENDER, 49BD4);
    SW(S1 + W_SELECT, 0u, 49BD8);
    SH(S1 + W_SUB, 0u, 49BDC);
    SH(S1 + W_COUNT, 0x1C2u, 49BE0);
    RCALL(M_DEMO_SETUP, 49BEC);
    SW(STATE_WORD, 1u, 49BF4);
    goto out;
keep:
    SW(S1 + W_SELECT, S3, 49C00);
    A0 = S0;
    A1 = S3;
    A2 = S2;
    RCALL(F_ROSTER_PANEL, 49C18);
    if (S3 == 4u || S3 == 5u) {
        S6 = S3 == 4u ? 0x80u : 0xF0u;
        S7 = 0xB8u;
        goto marker;
    }
    S7 = 0x40u + 32u * S3;
    S6 = !SLT(S3, LBU(S0 + P_COUNT)) ? 0xB0u : HUMAN(S3) ? 0x28u : 0x68u;
    A0 = 0x24u;
    A1 = S7 - 8u;
    A2 = 0xC8u;
    RCALL(F_BAND, 49CA8);
marker:
    V0 = (LBU(FRAME_COUNTER) * 8u) & 0xFFu;
    A0 = SETUP_MARKER;
    A1 = S6;
    A2 = S7;
    A3 = 0;
    SW(SP + 0x10u, V0 <= 0x80u ? V0 : 0x100u - V0, 49CE8);
    RCALL(F_SPRITE, 49CF0);
    A0 = TEXT_CHOSEN;
    RCALL(F_GLYPH_COUNT, 49D00);
    A0 = V0;
    RCALL(F_STRIP, 49D08);
out:
    LOAD(RA, 0x38u);
    LOAD(S7, 0x34u);
    LOAD(S6, 0x30u);
    LOAD(S5, 0x2Cu);
    LOAD(S4, 0x28u);
    LOAD(S3, 0x24u);
    LOAD(S2, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x40u;
    RETURN();
}

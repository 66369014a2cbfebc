/* The free-type pick and the type assignment of computer players with the
 * screen step that gives every undecided player a type; the type selection
 * of all players (a column each) and of player 0 alone with its confirm
 * state.
 *
 * Call returns are the given blocks; other branches are plain jumps. The
 * player loops hold a call in every pass or are bounded by the count byte,
 * and run without a check of their own. */
#include "menus.h"

/* ---- Free-type pick ---------------------------------------------------------- */

/* The free types of mask m into the list at sp + 0x10 (s0 their count),
 * then a random one of them; with no free type the game would divide by
 * zero and read past its list: the draw is kept and r mod 14 given. */
#define FREE_TYPE_LIST(m)                                           \
    do {                                                            \
        S0 = 0;                                                     \
        for (T0 = 0; T0 < 14u; ++T0)                                \
            if (((m) & (1u << (T0 & 31u))) == 0u) {                 \
                SW(SP + 0x10u + 4u * S0, T0, 4C9B0);                \
                S0 += 1u;                                           \
            }                                                       \
    } while (0)
#define FREE_TYPE_TAKE(site)                                                         \
    do {                                                                             \
        if (S0 == 0u) {                                                              \
            psx_menus_note(site, "a free-type pick with no free type; the draw mod 14 is given");             \
            V0 = REMS_14(V0);                                                        \
        } else {                                                                     \
            V0 = LW(SP + 0x10u + 4u * REM_CHECKED(V0, S0));                          \
        }                                                                            \
    } while (0)

enum {
    C_4C980 = PSX_KSPAN(0x4C980, 0x4C9D0, 2),
    C_4C9D0 = PSX_KSPAN(0x4C9D0, 0x4CA20, 3),
};

PSX_ROUTINE(func_8004C980) {
    PSX_ENTER(func_8004C980);
    BLOCK(4C980);
    SP -= 0x50u;
    SAVE(0x4Cu, RA, 4C984);
    SAVE(0x48u, S0, 4C988);
    FREE_TYPE_LIST(A0 & 0xFFFFu);
    RCALL(F_RANDOM, 4C9D0);
    FREE_TYPE_TAKE(G(4C9D0));
    LOAD(RA, 0x4Cu);
    LOAD(S0, 0x48u);
    SP += 0x50u;
    RETURN();
}

enum {
    C_4CA20 = PSX_KSPAN(0x4CA20, 0x4CA84, 3),
    C_4CA84 = PSX_KSPAN(0x4CA84, 0x4CAC8, 3),
    C_4CAC8 = PSX_KSPAN(0x4CAC8, 0x4CAE4, 3),
};

/* The pick over the taken-type mask, then the assignment. s1 the game
 * record, s2 the player. */
PSX_ROUTINE(func_8004CA20) {
    PSX_ENTER(func_8004CA20);
    BLOCK(4CA20);
    SP -= 0x58u;
    SAVE(0x54u, RA, 4CA24);
    SAVE(0x50u, S2, 4CA28);
    SAVE(0x4Cu, S1, 4CA2C);
    SAVE(0x48u, S0, 4CA30);
    S1 = A0;
    S2 = A1;
    FREE_TYPE_LIST(LHU(S1 + G_TAKEN));
    RCALL(F_RANDOM, 4CA84);
    FREE_TYPE_TAKE(G(4CA84));
    A0 = S1;
    A1 = S2;
    A2 = V0;
    RCALL(M_ASSIGN, 4CAC8);
    LOAD(RA, 0x54u);
    LOAD(S2, 0x50u);
    LOAD(S1, 0x4Cu);
    LOAD(S0, 0x48u);
    SP += 0x58u;
    RETURN();
}

enum {
    C_4CAE4 = PSX_KSPAN(0x4CAE4, 0x4CBC8, 8),
    C_4CBD0 = PSX_KSPAN(0x4CBD0, 0x4CD28, 4),
};

/* Type t for player i with the item code pair, behaviour flags and skill
 * of a computer player of the play kind and stage. s0 the game record, s1
 * the player, s2 the play kind. */
PSX_ROUTINE(func_8004CAE4) {
    PSX_ENTER(func_8004CAE4);
    BLOCK(4CAE4);
    SP -= 0x20u;
    SAVE(0x1Cu, RA, 4CAE8);
    SAVE(0x18u, S2, 4CAEC);
    SAVE(0x14u, S1, 4CAF0);
    SAVE(0x10u, S0, 4CAF4);
    S0 = A0;
    S1 = A1;
    S2 = LBU(S0 + G_PLAY_KIND);
    V1 = LBU(S0 + G_STAGE);
    SB(SIDE_TYPE(S1), A2, 4CB10);
    SH(TAKEN_TYPES, LHU(TAKEN_TYPES) | (1u << (A2 & 31u)), 4CB24);
    SB(SIDE(S1) + 0x16u, LBU(DEFAULT_ITEMS + A2), 4CB34);
    if (S2 == 0u) {
        V0 = V1 > 4u ? 1u : 0u;
    } else if (S2 == 1u) {
        V0 = V1 <= 4u ? 1u : 2u;
    } else {
        RCALL(F_RANDOM, 4CBD0);
        V0 = 2u + REMS_3(V0);
    }
    SB(SIDE(S1) + 0x17u, V0, 4CBE0);
    V1 = LBU(S0 + G_STAGE);
    V0 = 0;
    if (S2 == 0u) {
        if (V1 == 0u) V0 |= 0x20u;
        if (V1 <= 2u) V0 |= 0x10u;
        if (V1 <= 3u) V0 |= 0x08u;
        V0 |= 0xC0u;
    } else if (S2 == 1u) {
        if (V1 <= 1u) V0 |= 0x88u;
        if (V1 == 0u) V0 |= 0x40u;
    }
    SB(CONTROL(S1) + 5u, V0, 4CC90);
    V0 = 32u * (S2 + 1u) + 48u * LHU(SET_LEVEL) + 8u * V1 - (S2 == 2u ? 0u : 32u);
    if (SLT(V0, 0)) V0 = 0;
    else if (SLT(255, V0)) V0 = 255u;
    SB(CONTROL(S1) + 4u, V0, 4CD08);
    LOAD(RA, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_4E234 = PSX_KSPAN(0x4E234, 0x4E2BC, 6),
    C_4E2C4 = PSX_KSPAN(0x4E2C4, 0x4E2CC, 0),
    C_4E2D4 = PSX_KSPAN(0x4E2D4, 0x4E33C, 5),
};

#define STAGE_TYPE 10u

/* A type for every taking-part player still to choose one, listed from the
 * work record's word +0x58. s0 the game record, s1 the work record, s2 the
 * player, s3 the list length. */
PSX_ROUTINE(func_8004E234) {
    PSX_ENTER(func_8004E234);
    BLOCK(4E234);
    SP -= 0x28u;
    SAVE(0x20u, RA, 4E238);
    SAVE(0x1Cu, S3, 4E23C);
    SAVE(0x18u, S2, 4E240);
    SAVE(0x14u, S1, 4E244);
    SAVE(0x10u, S0, 4E248);
    S0 = A0;
    S1 = A1;
    S3 = 0;
    S2 = 0;
player:
    if (S2 >= LBU(S0 + P_COUNT)) goto done;
    if (!SLT(LB(SIDE_TYPE(S2)), 0)) goto next;
    A0 = S0;
    A1 = S2;
    if (LBU(S0 + G_PLAY_KIND) == 0u && LBU(S0 + G_STAGE) > 4u && LB(SIDE_TYPE(0)) != STAGE_TYPE) {
        A2 = STAGE_TYPE;
        RCALL(M_ASSIGN, 4E2C4);
        goto listed;
    }
    RCALL(M_PICK_ASSIGN, 4E2D4);
listed:
    SW(S1 + W_SELECT + 4u * S3, LB(SIDE_TYPE(S2)), 4E2E4);
    S3 += 1u;
next:
    S2 += 1u;
    goto player;
done:
    SH(S1 + W_COUNT, 0xA0u, 4E304);
    ADD_WORD(STATE_WORD, 1u, 4E310);
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

/* ---- Type selection, all players --------------------------------------------- */

enum {
    C_4A004 = PSX_KSPAN(0x4A004, 0x4A034, 0),
    C_4A034 = PSX_KSPAN(0x4A034, 0x4A03C, 0),
    C_4A03C = PSX_KSPAN(0x4A03C, 0x4A074, 2),
    C_4A074 = PSX_KSPAN(0x4A074, 0x4A088, 1),
    C_4A090 = PSX_KSPAN(0x4A090, 0x4A0EC, 4),
    C_4A0F4 = PSX_KSPAN(0x4A0F4, 0x4A148, 2),
};

#define TYPE_SPRITES 0x8007978Cu

/* s0 the game record, s1 the work record, s2 the player, s3 the finished
 * count. */
PSX_ROUTINE(func_8004A004) {
    PSX_ENTER(func_8004A004);
    BLOCK(4A004);
    SP -= 0x28u;
    SAVE(0x20u, RA, 4A008);
    SAVE(0x1Cu, S3, 4A00C);
    SAVE(0x18u, S2, 4A010);
    SAVE(0x14u, S1, 4A014);
    SAVE(0x10u, S0, 4A018);
    S0 = A0;
    S1 = A1;
    A0 = TEXT_STRIP;
    RCALL(F_GLYPH_COUNT, 4A034);
    A0 = V0;
    RCALL(F_STRIP, 4A03C);
    A0 = TYPE_SPRITES;
    A1 = 6u;
    A2 = OT_B_FIRST();
    RCALL(F_SPRITES, 4A074);
    S3 = 0;
    S2 = 0;
column:
    if (S2 >= LBU(S0 + P_COUNT)) goto counted;
    A0 = S0;
    A1 = S2;
    RCALL(M_COLUMN, 4A090);
    S3 += V0;
    S2 += 1u;
    goto column;
counted:
    if (S3 != LBU(S0 + P_COUNT)) goto out;
    S2 = 0;
finish:
    if (!HUMAN(S2)) SB(S0 + G_COMPUTERS, LBU(S0 + G_COMPUTERS) | (1u << (S2 & 31u)), 4A0D4);
    A0 = REC_WORK(S2);
    A1 = 0x10u;
    RCALL(F_ZERO_FILL, 4A0F4);
    S2 += 1u;
    if (S2 < 4u) goto finish;
    SH(S1 + W_SUB, 0u, 4A108);
    ADD_WORD(STATE_WORD, 1u, 4A114);
out:
    LOAD(RA, 0x20u);
    LOAD(S3, 0x1Cu);
    LOAD(S2, 0x18u);
    LOAD(S1, 0x14u);
    LOAD(S0, 0x10u);
    SP += 0x28u;
    RETURN();
}

enum {
    C_4A148 = PSX_KSPAN(0x4A148, 0x4A214, 10),
    C_4A21C = PSX_KSPAN(0x4A21C, 0x4A2F8, 8),
    C_4A300 = PSX_KSPAN(0x4A300, 0x4A314, 0),
    C_4A31C = PSX_KSPAN(0x4A31C, 0x4A344, 1),
    C_4A34C = PSX_KSPAN(0x4A34C, 0x4A370, 0),
    C_4A378 = PSX_KSPAN(0x4A378, 0x4A3CC, 4),
    C_4A3D4 = PSX_KSPAN(0x4A3D4, 0x4A464, 6),
};

#define TYPE_STEP(coll, forward, audio_ret, roll, site) \
    A0 = 0x1002u;                                       \
    RCALL(F_AUDIO, audio_ret);                          \
    S2 = menus_type_step(ctx, (coll), S2, (forward), (site))

/* Player i's column for a frame; v0 1 once finished. s0 the game record,
 * s1 the player, s2 the type, s3 the shade, s4 the result, s5 the held
 * buttons, s6 the new presses. */
PSX_ROUTINE(func_8004A148) {
    PSX_ENTER(func_8004A148);
    BLOCK(4A148);
    SP -= 0x38u;
    SAVE(0x34u, RA, 4A14C);
    SAVE(0x30u, S6, 4A150);
    SAVE(0x2Cu, S5, 4A154);
    SAVE(0x28u, S4, 4A158);
    SAVE(0x24u, S3, 4A15C);
    SAVE(0x20u, S2, 4A160);
    SAVE(0x1Cu, S1, 4A164);
    SAVE(0x18u, S0, 4A168);
    S0 = A0;
    S1 = A1;
    S2 = LB(SIDE_TYPE(S1));
    V0 = 1u;
    if (S2 == 14u) goto out;
    T0 = LBU(S0 + P_PORT + S1);
    S5 = LW(PAD_HELD(T0));
    S6 = LW(PAD_NEW(T0));
    S4 = 0;
    T1 = REC(S1);
    if (SLT(S2, 0)) {
        S2 = ~S2;
        SW(T1 + 0x70u, 0u, 4A1D0);
        S3 = 0x40u;
        if ((S5 & 5u) == 0u) goto drawn;
        S3 = 0x30u;
        A0 = SX8(S2);
        A1 = 0x24u + 65u * S1;
        A2 = 0x48u;
        RCALL(F_VALUE_BARS, 4A21C);
        goto drawn;
    }
    V1 = LW(T1 + 0x70u);
    if (V1 == 0u) {
        SW(T1 + 0x70u, 1u, 4A238);
        SW(T1 + 0x74u, 0xF8u, 4A23C);
        S3 = 0xF8u;
    } else if (V1 == 1u) {
        S3 = LW(T1 + 0x74u) - 8u;
        SW(T1 + 0x74u, S3, 4A254);
        if (SLT(S3, 0x81)) {
            SW(T1 + 0x74u, 10u, 4A264);
            SW(T1 + 0x70u, 2u, 4A268);
        }
    } else if (V1 == 2u) {
        S3 = 0x80u;
        V0 = LW(T1 + 0x74u) - 1u;
        SW(T1 + 0x74u, V0, 4A288);
        if (V0 == 0xFFFFFFFFu) SW(T1 + 0x70u, 3u, 4A294);
    } else {
        S3 = 0x80u;
        S4 = 1u;
    }
drawn:
    A0 = 0x1Eu + 65u * S1;
    A1 = 0xB8u;
    A2 = SX8(S2);
    A3 = 0x80u;
    RCALL(F_TYPE_LABEL, 4A300);
    A0 = 0x1Eu + 65u * S1;
    A1 = 0x38u;
    A2 = S1;
    A3 = SX8(S2);
    SW(SP + 0x10u, S3 & 0xFFu, 4A314);
    RCALL(F_TYPE_IMAGE, 4A31C);
    if (V0 == 0u || !SLT(S3, 0x80)) goto result;
    SW(REC(S1) + 0x78u, S2, 4A32C);
    if ((S6 & 0x40u) != 0u) {
        A0 = 0x1003u;
        RCALL(F_AUDIO, 4A34C);
        SB(SIDE_TYPE(S1), S2, 4A354);
        SB(COLL(S1) + 0x12u, S2, 4A364);
    } else if ((S5 & 0x4000u) != 0u) {
        TYPE_STEP(COLL(S1), 0, 4A378, -7, G(4A378));
        SB(SIDE_TYPE(S1), ~S2, 4A3B4);
        SW(REC(S1) + 0x7Cu, (uint32_t)-7, 4A3C4);
    } else if ((S5 & 0x1000u) != 0u) {
        TYPE_STEP(COLL(S1), 1, 4A3D4, 7, G(4A3D4));
        SB(SIDE_TYPE(S1), ~S2, 4A410);
        SW(REC(S1) + 0x7Cu, 7u, 4A420);
    }
result:
    V0 = S4;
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

/* ---- Type selection, player 0 ------------------------------------------------ */

enum {
    C_4B2A0 = PSX_KSPAN(0x4B2A0, 0x4B2E0, 0),
    C_4B2E0 = PSX_KSPAN(0x4B2E0, 0x4B2E8, 0),
    C_4B2E8 = PSX_KSPAN(0x4B2E8, 0x4B314, 3),
    C_4B314 = PSX_KSPAN(0x4B314, 0x4B340, 0),
    C_4B348 = PSX_KSPAN(0x4B348, 0x4B36C, 0),
    C_4B374 = PSX_KSPAN(0x4B374, 0x4B384, 0),
    C_4B38C = PSX_KSPAN(0x4B38C, 0x4B3CC, 2),
    C_4B3D4 = PSX_KSPAN(0x4B3D4, 0x4B41C, 4),
    C_4B424 = PSX_KSPAN(0x4B424, 0x4B48C, 5),
    C_4B494 = PSX_KSPAN(0x4B494, 0x4B4DC, 1),
};

/* s0 the game record, s1 the work record, s2 the type, s3 the held
 * buttons, s4 the new presses, s5 the shade. */
PSX_ROUTINE(func_8004B2A0) {
    PSX_ENTER(func_8004B2A0);
    BLOCK(4B2A0);
    SP -= 0x30u;
    SAVE(0x2Cu, RA, 4B2A4);
    SAVE(0x28u, S5, 4B2A8);
    SAVE(0x24u, S4, 4B2AC);
    SAVE(0x20u, S3, 4B2B0);
    SAVE(0x1Cu, S2, 4B2B4);
    SAVE(0x18u, S1, 4B2B8);
    SAVE(0x14u, S0, 4B2BC);
    S0 = A0;
    S1 = A1;
    A0 = TEXT_CHOSEN;
    RCALL(F_GLYPH_COUNT, 4B2E0);
    A0 = V0;
    RCALL(F_STRIP, 4B2E8);
    T0 = LBU(S0 + P_PORT);
    S3 = LW(PAD_HELD(T0));
    S4 = LW(PAD_NEW(T0));
    A0 = S0;
    RCALL(F_PLAYER0_PANEL, 4B314);
    S2 = V0;
    S5 = 0x80u;
    if ((S3 & 5u) != 0u) {
        S5 = 0x30u;
        A0 = SX8(S2);
        A1 = 0x40u;
        A2 = 0x48u;
        RCALL(F_VALUE_BARS, 4B348);
    }
    A0 = 0x38u;
    A1 = 0x38u;
    A2 = 0;
    A3 = SX8(S2);
    SW(SP + 0x10u, S5, 4B36C);
    RCALL(F_TYPE_IMAGE, 4B374);
    if (V0 == 0u) goto select;
    SW(REC(0) + 0x78u, SX8(S2), 4B380);
    if ((S4 & 0x40u) != 0u) {
        A0 = 0x1003u;
        RCALL(F_AUDIO, 4B38C);
        SB(COLL(0) + 0x12u, S2, 4B394);
        SB(SIDE_TYPE(0), S2, 4B398);
        SW(S0 + P_COUNTDOWN, 0xF8u, 4B3A0);
        SW(STEP_WORD, 0u, 4B3A8);
        ADD_WORD(STATE_WORD, 1u, 4B3B4);
    } else if ((S3 & 0x4000u) != 0u) {
        TYPE_STEP(COLL(0), 0, 4B3D4, -7, G(4B3D4));
        SB(SIDE_TYPE(0), ~S2, 4B408);
        SW(REC(0) + 0x7Cu, (uint32_t)-7, 4B414);
    } else if ((S3 & 0x1000u) != 0u) {
        TYPE_STEP(COLL(0), 1, 4B424, 7, G(4B424));
        SB(SIDE_TYPE(0), ~S2, 4B470);
        SW(REC(0) + 0x7Cu, 7u, 4B47C);
    }
select:
    if ((S4 & 0x100u) == 0u) goto out;
    SW(S1 + W_SELECT, 0u, 4B484);
    SH(S1 + W_SUB, 0u, 4B488);
    A0 = TEXT_ROW7;
    A1 = 0x380u;
    A2 = 0x170u;
    RCALL(F_TEXT_RENDER, 4B494);
    SW(STEP_WORD, 0u, 4B49C);
    SW(STATE_WORD, 10u, 4B4A4);
out:
    LOAD(RA, 0x2Cu);
    LOAD(S5, 0x28u);
    LOAD(S4, 0x24u);
    LOAD(S3, 0x20u);
    LOAD(S2, 0x1Cu);
    LOAD(S1, 0x18u);
    LOAD(S0, 0x14u);
    SP += 0x30u;
    RETURN();
}

enum {
    C_4B4DC = PSX_KSPAN(0x4B4DC, 0x4B5E0, 10),
    C_4B5E8 = PSX_KSPAN(0x4B5E8, 0x4B708, 8),
    C_4B710 = PSX_KSPAN(0x4B710, 0x4B724, 0),
    C_4B72C = PSX_KSPAN(0x4B72C, 0x4B74C, 2),
};

/* The flash, the hold and the task wait after player 0's confirm, then its
 * item code pair. s0 the game record, s1 the shade. */
PSX_ROUTINE(func_8004B4DC) {
    PSX_ENTER(func_8004B4DC);
    BLOCK(4B4DC);
    SP -= 0x28u;
    SAVE(0x20u, RA, 4B4E0);
    SAVE(0x1Cu, S1, 4B4E4);
    SAVE(0x18u, S0, 4B4E8);
    S0 = A0;
    S1 = 0x80u;
    V0 = LW(STEP_WORD);
    if (V0 == 0u) {
        V1 = LW(S0 + P_COUNTDOWN);
        S1 = V1 & 0xFFu;
        if (SLT(0x80, V1)) {
            SW(S0 + P_COUNTDOWN, V1 - 8u, 4B51C);
        } else {
            SW(S0 + P_COUNTDOWN, 30u, 4B528);
            SW(STEP_WORD, 1u, 4B530);
        }
        goto draw;
    }
    if (V0 != 1u) goto draw;
    V1 = LW(S0 + P_COUNTDOWN);
    if (V1 != 0u) {
        SW(S0 + P_COUNTDOWN, V1 - 1u, 4B550);
        goto draw;
    }
    if (LAST_TASK_STATUS() != 0x11u) goto draw;
    if (LBU(COLL(0) + 0x14u) == 1u && LHU(COLL(0) + 8u) != 0u) {
        SH(COLL(0) + 8u, 0u, 4B5A4);
        SB(COLL(0) + 0x14u, 0u, 4B5A8);
    }
    A0 = 0xFFFFFFFFu;
    A1 = 0xFFFFFFFFu;
    A2 = 0;
    A3 = LBU(COLL(0) + 0x13u);
    RCALL(F_OWNED_LIST, 4B5E8);
    V0 = SX8(V0);
    if (SLT(V0, 0)) {
        V1 = LBU(DEFAULT_ITEMS + LB(SIDE_TYPE(0)));
        SB(SIDE(0) + 0x16u, V1, 4B610);
        SB(SIDE(0) + 0x17u, 1u, 4B618);
        V0 = menus_row_of(ctx, V1, G(4B640));
        SH(COLL(0) + 8u, LHU(COLL(0) + 8u) | (1u << (V0 & 31u)), 4B660);
        SB(COLL(0) + 0x13u, 0u, 4B664);
        SB(COLL(0) + 0x14u, 1u, 4B66C);
    } else {
        V1 = DIVS_14(V0);
        V0 -= 14u * V1;
        SB(SIDE(0) + 0x17u, V1, 4B6A8);
        SB(SIDE(0) + 0x16u, V1 <= 4u ? LBU(ROW_CODES + V0) : V0 + 0x27u, 4B6E0);
    }
    SW(STATE_WORD, 7u, 4B6F0);
draw:
    A0 = S0;
    RCALL(F_PLAYER0_PANEL, 4B710);
    A0 = 0x38u;
    A1 = 0x38u;
    A2 = 0;
    A3 = SX8(V0);
    SW(SP + 0x10u, S1, 4B720);
    RCALL(F_TYPE_IMAGE, 4B72C);
    LOAD(RA, 0x20u);
    LOAD(S1, 0x1Cu);
    LOAD(S0, 0x18u);
    SP += 0x28u;
    RETURN();
}

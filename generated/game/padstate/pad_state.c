/* The pad state: each port's handler by its controller class, the class
 * re-detection, the pad state records built from the driver's receive
 * buffers, the Start and Select soft-reset watch, the pause toggle, the
 * paused screen's pad scan, the shoulder-button mode switch and the
 * drawing-done callback. */
#include "generated/game/sdk_frame.h"

#define MAIN_STATE 0x800CE2ACu
#define PADS 0x800CE530u       /* eight records of 20 bytes */
#define PAD_PRESSED 0x800CE53Cu
#define RX_BUFFER_0 0x800DCEACu
#define RESTART 0x800CE648u
#define PAUSE_ENABLE 0x800CE65Eu
#define RESET_ENABLE 0x800CE65Fu
#define DRAW_DONE 0x800CE66Eu
#define GAME 0x800DB090u
#define GAME_PLAYERS 0x800DB0C9u
#define PAUSE_MENU 0x8009DD2Cu

#define F_PAD_REDETECT 0x800134E4u
#define F_PAD_UPDATE 0x80013584u
#define F_RESET_WATCH 0x80013600u
#define F_BUTTONS 0x80013738u
#define F_AUDIO_REQUEST 0x80024ECCu
#define F_LOADER_TICK 0x800279C8u
#define F_LOADER_STATUS 0x8002954Cu
#define F_TASK_END 0x80018918u
#define F_VSYNC 0x80069220u
#define F_CD_COMMAND 0x80065090u
#define F_SCREEN_MOVE 0x80022DFCu
#define F_DISP_ENV_GET 0x8005A7E8u

enum {
    /* drawing-done callback, paused pad scan, shoulder switch */
    C_11EFC = PSX_KSPAN(0x11EFC, 0x11F0C, 0),
    C_11F0C = PSX_KSPAN(0x11F0C, 0x11F20, 0),
    C_11F20 = PSX_KSPAN(0x11F20, 0x11F34, 1),
    C_11F34 = PSX_KSPAN(0x11F34, 0x11F3C, 0),
    C_11F3C = PSX_KSPAN(0x11F3C, 0x11F44, 0),
    C_11F44 = PSX_KSPAN(0x11F44, 0x11F50, 0),
    C_11F50 = PSX_KSPAN(0x11F50, 0x11F60, 1),
    C_11F60 = PSX_KSPAN(0x11F60, 0x11F7C, 1),
    C_11F7C = PSX_KSPAN(0x11F7C, 0x11F94, 1),
    C_11F94 = PSX_KSPAN(0x11F94, 0x11FA4, 1),
    C_11FA4 = PSX_KSPAN(0x11FA4, 0x11FC0, 1),
    C_11FC0 = PSX_KSPAN(0x11FC0, 0x11FD0, 1),
    /* handlers and re-detection */
    C_132EC = PSX_KSPAN(0x132EC, 0x13320, 1),
    C_13320 = PSX_KSPAN(0x13320, 0x13334, 1),
    C_13334 = PSX_KSPAN(0x13334, 0x1333C, 0),
    C_1333C = PSX_KSPAN(0x1333C, 0x13344, 0),
    C_13344 = PSX_KSPAN(0x13344, 0x1339C, 4),
    C_1339C = PSX_KSPAN(0x1339C, 0x133AC, 1),
    C_133AC = PSX_KSPAN(0x133AC, 0x133BC, 0),
    C_133BC = PSX_KSPAN(0x133BC, 0x133CC, 1),
    C_133CC = PSX_KSPAN(0x133CC, 0x133DC, 0),
    C_133DC = PSX_KSPAN(0x133DC, 0x133EC, 1),
    C_133EC = PSX_KSPAN(0x133EC, 0x13438, 1),
    C_13438 = PSX_KSPAN(0x13438, 0x1344C, 1),
    C_1344C = PSX_KSPAN(0x1344C, 0x13454, 0),
    C_13454 = PSX_KSPAN(0x13454, 0x1345C, 0),
    C_1345C = PSX_KSPAN(0x1345C, 0x13460, 0),
    C_13460 = PSX_KSPAN(0x13460, 0x13464, 0),
    C_13464 = PSX_KSPAN(0x13464, 0x13478, 1),
    C_13478 = PSX_KSPAN(0x13478, 0x13488, 0),
    C_13488 = PSX_KSPAN(0x13488, 0x13490, 0),
    C_13490 = PSX_KSPAN(0x13490, 0x134B4, 0),
    C_134B4 = PSX_KSPAN(0x134B4, 0x134C0, 0),
    C_134C0 = PSX_KSPAN(0x134C0, 0x134E4, 6),
    C_134E4 = PSX_KSPAN(0x134E4, 0x13510, 2),
    C_13510 = PSX_KSPAN(0x13510, 0x13518, 0),
    C_13518 = PSX_KSPAN(0x13518, 0x13520, 0),
    C_13520 = PSX_KSPAN(0x13520, 0x13524, 0),
    C_13524 = PSX_KSPAN(0x13524, 0x13528, 0),
    C_13528 = PSX_KSPAN(0x13528, 0x13534, 0),
    C_13534 = PSX_KSPAN(0x13534, 0x13548, 0),
    C_13548 = PSX_KSPAN(0x13548, 0x13550, 0),
    C_13550 = PSX_KSPAN(0x13550, 0x1357C, 0),
    C_1357C = PSX_KSPAN(0x1357C, 0x13584, 0),
    /* pad update, soft-reset watch, button test, pause toggle */
    C_13584 = PSX_KSPAN(0x13584, 0x135F0, 4),
    C_135F0 = PSX_KSPAN(0x135F0, 0x13600, 1),
    C_13600 = PSX_KSPAN(0x13600, 0x13628, 0),
    C_13628 = PSX_KSPAN(0x13628, 0x13630, 0),
    C_13630 = PSX_KSPAN(0x13630, 0x13648, 1),
    C_13648 = PSX_KSPAN(0x13648, 0x13654, 0),
    C_13654 = PSX_KSPAN(0x13654, 0x13670, 1),
    C_13670 = PSX_KSPAN(0x13670, 0x13684, 1),
    C_13684 = PSX_KSPAN(0x13684, 0x13694, 1),
    C_13694 = PSX_KSPAN(0x13694, 0x136A8, 2),
    C_136A8 = PSX_KSPAN(0x136A8, 0x136B0, 0),
    C_136B0 = PSX_KSPAN(0x136B0, 0x136C0, 0),
    C_136C0 = PSX_KSPAN(0x136C0, 0x136D8, 1),
    C_136D8 = PSX_KSPAN(0x136D8, 0x136E4, 1),
    C_136E4 = PSX_KSPAN(0x136E4, 0x136F0, 0),
    C_136F0 = PSX_KSPAN(0x136F0, 0x13700, 0),
    C_13700 = PSX_KSPAN(0x13700, 0x13708, 0),
    C_13708 = PSX_KSPAN(0x13708, 0x13710, 0),
    C_13710 = PSX_KSPAN(0x13710, 0x13720, 0),
    C_13720 = PSX_KSPAN(0x13720, 0x13738, 3),
    C_13738 = PSX_KSPAN(0x13738, 0x13744, 0),
    C_13744 = PSX_KSPAN(0x13744, 0x13768, 1),
    C_13768 = PSX_KSPAN(0x13768, 0x1378C, 1),
    C_1378C = PSX_KSPAN(0x1378C, 0x13798, 0),
    C_13798 = PSX_KSPAN(0x13798, 0x137C8, 1),
    C_137C8 = PSX_KSPAN(0x137C8, 0x137D8, 1),
    C_137D8 = PSX_KSPAN(0x137D8, 0x137EC, 1),
    C_137EC = PSX_KSPAN(0x137EC, 0x13804, 1),
    C_13804 = PSX_KSPAN(0x13804, 0x13818, 0),
    C_13818 = PSX_KSPAN(0x13818, 0x13848, 2),
    C_13848 = PSX_KSPAN(0x13848, 0x13850, 0),
    C_13850 = PSX_KSPAN(0x13850, 0x13860, 1),
    C_13860 = PSX_KSPAN(0x13860, 0x13870, 1),
    C_13870 = PSX_KSPAN(0x13870, 0x13880, 0),
    C_13880 = PSX_KSPAN(0x13880, 0x13888, 0),
    C_13888 = PSX_KSPAN(0x13888, 0x13890, 0),
    C_13890 = PSX_KSPAN(0x13890, 0x13898, 0),
    C_13898 = PSX_KSPAN(0x13898, 0x138AC, 0),
    C_138AC = PSX_KSPAN(0x138AC, 0x138C0, 1),
    C_138C0 = PSX_KSPAN(0x138C0, 0x138EC, 2),
    C_138EC = PSX_KSPAN(0x138EC, 0x138F4, 0),
    C_138F4 = PSX_KSPAN(0x138F4, 0x138FC, 0),
    C_138FC = PSX_KSPAN(0x138FC, 0x13904, 0),
    C_13904 = PSX_KSPAN(0x13904, 0x1391C, 3),
};

/* ---- Drawing done, paused pad scan, shoulder switch ---------------------------- */

PSX_ROUTINE(func_80011EFC) {
    PSX_ENTER(func_80011EFC);
    BLOCK(11EFC);
    AT = 0x800D0000u;
    SH(DRAW_DONE, 0, 11F00);
    RETURN();
}

/* While paused: the held word of the first pad holding Circle goes to the
 * screen-position mover with the record number (1 to 8). */
PSX_ROUTINE(func_80011F0C) {
    PSX_ENTER(func_80011F0C);
    BLOCK(11F0C);
    SP -= 24u;
    SW(SP + 16u, RA, 11F10);
    V1 = MAIN_STATE;
    A1 = 0;
    RBLOCK(11F20);
    A0 = LW(V1 + 0x284u);
    A1 += 1u;
    V0 = A0 & 0x20u;
    RIF(V0 == 0, 11F44, 11F34);
    RBLOCK(11F34);
    RCALL(F_SCREEN_MOVE, 11F3C);
    RGOTO(11F50);
    RBLOCK(11F44);
    V0 = SLT(A1, 8) ? 1u : 0u;
    V1 += 20u;
    RIF(V0 != 0, 11F20, 11F50);
    RBLOCK(11F50);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* All four shoulder buttons held on pad 0, one newly pressed: mode 16, the
 * interrupted mode's low half kept and the display environment copied. */
PSX_ROUTINE(func_80011F60) {
    PSX_ENTER(func_80011F60);
    BLOCK(11F60);
    V0 = LW(PADS);
    SP -= 24u;
    V1 = 15u;
    V0 &= 15u;
    SW(SP + 16u, RA, 11F78);
    RIF(V0 != V1, 11FC0, 11F7C);
    RBLOCK(11F7C);
    V0 = LW(PAD_PRESSED);
    A1 = 16u;
    V0 &= 15u;
    RIF(V0 == 0, 11FC0, 11F94);
    RBLOCK(11F94);
    V0 = LW(A0 + 0x380u);
    RIF(V0 == A1, 11FC0, 11FA4);
    RBLOCK(11FA4);
    V1 = LHU(A0 + 0x380u);
    V0 = 1u;
    SW(A0 + 0x380u, A1, 11FAC);
    SH(A0 + 0x41Eu, V0, 11FB0);
    SH(A0 + 0x41Cu, V1, 11FB4);
    A0 += 0x408u;
    RCALL(F_DISP_ENV_GET, 11FC0);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Port handlers and the class re-detection ------------------------------------ */

/* A single controller: identity 4 updates pad 4 x port and runs the watch;
 * anything else re-detects the class. */
PSX_ROUTINE(func_800132EC) {
    PSX_ENTER(func_800132EC);
    BLOCK(132EC);
    SP -= 24u;
    T0 = A1;
    V1 = RX_BUFFER_0 + 34u * A1;
    SW(SP + 16u, RA, 13318);
    V0 = LBU(V1);
    RIF(V0 != 0, 13334, 13320);
    RBLOCK(13320);
    V0 = LBU(V1 + 1u) >> 4;
    V1 = 4u;
    RIF(V0 == V1, 13344, 13334);
    RBLOCK(13334);
    A1 = T0;
    RCALL(F_PAD_REDETECT, 1333C);
    RGOTO(1339C);
    RBLOCK(13344);
    {
        const uint32_t rec = A0 + 0x284u + 80u * T0;
        T1 = LW(A0 + 0x32Cu + 4u * T0);
        A3 = LW(rec);
        V1 = LBU(T1 + 2u);
        V0 = LBU(T1 + 3u);
        SW(rec + 4u, A3, 13368);
        V0 = ~((V1 << 8) | V0);
        V1 = A3 ^ V0;
        SW(rec, V0, 13378);
        A2 = rec;
        T1 = V0 & V1;
        SW(rec + 0xCu, T1, 13384);
        V1 = A3 & V1;
        SW(rec + 0x10u, V1, 13390);
        A1 = T0 << 2;
    }
    RCALL(F_RESET_WATCH, 1339C);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* The two handlers that only re-detect (identical bodies). */
#define REDETECT_ONLY(name, entry, back)      \
    PSX_ENTER(name);                          \
    BLOCK(entry);                             \
    SP -= 24u;                                \
    SW_AT(SP + 16u, RA, G(entry) + 4u);       \
    RCALL(F_PAD_REDETECT, back);              \
    RA = LW(SP + 16u);                        \
    SP += 24u;                                \
    RETURN();
PSX_ROUTINE(func_800133AC) { REDETECT_ONLY(func_800133AC, 133AC, 133BC) }
PSX_ROUTINE(func_800133CC) { REDETECT_ONLY(func_800133CC, 133CC, 133DC) }

/* A four-slot port: slots answering identity 4 updated, the others'
 * held and pressed words cleared; a port answering other than a multi-tap
 * re-detects its class. */
PSX_ROUTINE(func_800133EC) {
    PSX_ENTER(func_800133EC);
    BLOCK(133EC);
    SP -= 40u;
    SW(SP + 28u, S3, 133F4);
    S3 = A0;
    SW(SP + 20u, S1, 133FC);
    S1 = A1;
    SW(SP + 16u, S0, 13404);
    S0 = 0;
    SW(SP + 36u, RA, 1340C);
    SW(SP + 32u, S4, 13410);
    SW(SP + 24u, S2, 13414);
    A0 = RX_BUFFER_0 + 34u * S1;
    V0 = LBU(A0);
    RIF(V0 != 0, 1345C, 13438);
    RBLOCK(13438);
    V0 = LBU(A0 + 1u) >> 4;
    V1 = 8u;
    S4 = 4u;
    RIF(V0 == V1, 13460, 1344C);
    RBLOCK(1344C);
    A0 = S3;
    A1 = S1;
    RCALL(F_PAD_REDETECT, 13454);
    RGOTO(134C0);
    RBLOCK(1345C);
    S4 = 4u;
    RBLOCK(13460);
    S2 = A0;
    RBLOCK(13464);
    V0 = LBU(S2 + 3u) >> 4;
    V1 = 4u;
    RIF(V0 != V1, 13490, 13478);
    RBLOCK(13478);
    A0 = S3;
    A1 = S1;
    A2 = S0;
    RCALL(F_PAD_UPDATE, 13488);
    RGOTO(134B4);
    RBLOCK(13490);
    V0 = S3 + 0x284u + 20u * ((S1 << 2) + S0);
    SW(V0, 0, 134AC);
    SW(V0 + 0xCu, 0, 134B0);
    RBLOCK(134B4);
    S0 += 1u;
    S2 += 8u;
    RIF(SLT(S0, S4), 13464, 134C0);
    RBLOCK(134C0);
    RA = LW(SP + 36u);
    S4 = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 40u;
    RETURN();
}

/* The port's class from its identity (4 -> 2, 8 -> 3, 1..3 -> 0..2, others
 * unchanged); its four records get held 0 and pressed 0x600. */
PSX_ROUTINE(func_800134E4) {
    PSX_ENTER(func_800134E4);
    BLOCK(134E4);
    V0 = LW(A0 + 0x32Cu + 4u * A1);
    V0 = LBU(V0 + 1u);
    A2 = V0 >> 4;
    V1 = 4u;
    RIF(A2 != V1, 13518, 13510);
    RBLOCK(13510);
    A2 = 3u;
    RGOTO(13528);
    RBLOCK(13518);
    V0 = 8u;
    RIF(A2 != V0, 13528, 13520);
    RBLOCK(13520);
    A2 = 4u;
    RBLOCK(13524);
    RBLOCK(13528);
    V0 = A2 - 1u;
    V0 = V0 < 4u ? 1u : 0u;
    RIF(V0 == 0, 13548, 13534);
    RBLOCK(13534);
    SH(A0 + 0x328u + 2u * A1, (A2 - 1u) & 3u, 13544);
    RBLOCK(13548);
    A3 = 0x600u;
    RBLOCK(13550);
    V1 = A0 + 0x284u + 80u * A1;
    for (uint32_t k = 0; k < 4u; ++k) {
        SW_AT(V1 + 20u * k, 0, G(13560) + 8u * k);
        SW_AT(V1 + 20u * k + 0xCu, A3, G(13564) + 8u * k);
    }
    RBLOCK(1357C);
    RETURN();
}

/* ---- Pad update, soft-reset watch, button test, pause ------------------------------ */

/* a1 = port, a2 = slot: the pad's record from the slot's two button bytes,
 * then the soft-reset watch for it. */
PSX_ROUTINE(func_80013584) {
    PSX_ENTER(func_80013584);
    BLOCK(13584);
    SP -= 0x18u;
    V0 = A1 << 2;
    A1 = V0 + A2;
    A3 = A0 + 0x284u + 20u * A1;
    V0 = A0 + V0;
    A2 = (A2 << 3) + 2u;
    SW(SP + 0x10u, RA, 135B0);
    V0 = LW(V0 + 0x32Cu);
    T0 = LW(A3);
    A2 = V0 + A2;
    V1 = LBU(A2 + 2u);
    V0 = LBU(A2 + 3u);
    SW(A3 + 4u, T0, 135C8);
    V1 <<= 8;
    V0 = ~(V1 | V0);
    SW(A3, V0, 135D8);
    V1 = T0 ^ V0;
    V0 &= V1;
    V1 = T0 & V1;
    SW(A3 + 0xCu, V0, 135E4);
    SW(A3 + 0x10u, V1, 135EC);
    RCALL(F_RESET_WATCH, 135F0);
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

/* a1 = pad index: Start and Select held for 60 calls (or a reset already
 * pending) end the tasks and restart the game, unless the task scheduler
 * is between slots or the loader answers 2. */
PSX_ROUTINE(func_80013600) {
    PSX_ENTER(func_80013600);
    BLOCK(13600);
    SP -= 0x20u;
    SW(SP + 0x10u, S0, 13604);
    S0 = A0;
    SW(SP + 0x14u, S1, 1360C);
    S1 = A1;
    A0 = A1;
    A1 = 1u;
    SW(SP + 0x18u, RA, 1361C);
    A2 = 0x900u;
    RCALL(F_BUTTONS, 13628);
    V1 = S1 << 1;
    RIF(V0 == 0, 13648, 13630);
    RBLOCK(13630);
    V1 = S0 + V1;
    V0 = LHU(V1 + 0x3A0u) + 1u;
    SH(V1 + 0x3A0u, V0, 13644);
    RGOTO(13654);
    RBLOCK(13648);
    V0 = S0 + V1;
    SH(V0 + 0x3A0u, 0, 13650);
    RBLOCK(13654);
    V0 = S1 << 1;
    V0 = S0 + V0;
    V0 = LH(V0 + 0x3A0u);
    V0 = SLT(V0, 60) ? 1u : 0u;
    RIF(V0 != 0, 13684, 13670);
    RBLOCK(13670);
    V0 = LBU(RESET_ENABLE);
    RIF(V0 != 0, 13694, 13684);
    RBLOCK(13684);
    V0 = LW(S0 + 0x42Cu);
    RIF(V0 == 0, 13720, 13694);
    RBLOCK(13694);
    V1 = LH(S0 + 0x3C4u);
    V0 = LH(S0 + 0x3C6u);
    S1 = 1u;
    SW(S0 + 0x42Cu, S1, 136A4);
    RIF(V1 != V0, 13720, 136A8);
    RBLOCK(136A8);
    RCALL(F_LOADER_STATUS, 136B0);
    V0 &= 0xFFu;
    V1 = 2u;
    RIF(V0 == V1, 13720, 136C0);
    RBLOCK(136C0);
    AT = 0x800D0000u;
    SW(RESTART, S1, 136C4);
    A0 = LW(S0 + 0x360u);
    RIF(A0 == 0, 136F0, 136D8);
    RBLOCK(136D8); /* the chain read before each task is ended */
    S0 = LW(A0);
    RCALL(F_TASK_END, 136E4);
    A0 = S0;
    RIF(A0 != 0, 136D8, 136F0);
    RBLOCK(136F0);
    AT = 0x800D0000u;
    SB(PAUSE_ENABLE, 0, 136F4);
    A0 = 0x3Cu;
    RCALL(F_AUDIO_REQUEST, 13700);
    A0 = 0;
    RCALL(F_VSYNC, 13708);
    RCALL(F_LOADER_TICK, 13710);
    A0 = 10u;
    A1 = 0;
    A2 = 0;
    RCALL(F_CD_COMMAND, 13720);
    RA = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x20u;
    RETURN();
}

/* a0 = pad index, a1 = 1 for the held word (else the pressed word), a2 =
 * mask: v0 = 1 when every bit of the mask is set. */
PSX_ROUTINE(func_80013738) {
    PSX_ENTER(func_80013738);
    BLOCK(13738);
    V0 = 1u;
    RIF(A1 != V0, 13768, 13744);
    RBLOCK(13744);
    V0 = 20u * A0;
    AT = PADS + V0;
    V0 = LW(AT) & A2;
    RGOTO(1378C);
    RBLOCK(13768);
    V0 = 20u * A0;
    AT = PAD_PRESSED + V0;
    V0 = LW(AT) & A2;
    RBLOCK(1378C);
    V0 = (V0 ^ A2) < 1u ? 1u : 0u;
    RETURN();
}

/* The pause toggle: a player allowed to pause (record +6 = -1) pauses with
 * a new Start press (or a re-detected pad); only that player unpauses,
 * with the pause menu in state 2. */
PSX_ROUTINE(func_80013798) {
    PSX_ENTER(func_80013798);
    BLOCK(13798);
    SP -= 0x20u;
    SW(SP + 0x14u, S1, 1379C);
    S1 = A0;
    A3 = GAME;
    V0 = LBU(PAUSE_ENABLE);
    A1 = MAIN_STATE;
    SW(SP + 0x18u, RA, 137BC);
    SW(SP + 0x10u, S0, 137C4);
    RIF(V0 == 0, 13904, 137C8);
    RBLOCK(137C8);
    A0 = LH(S1 + 0x3B0u);
    V0 = 2u;
    RIF(A0 != 0, 138AC, 137D8);
    RBLOCK(137D8);
    V0 = LBU(PAUSE_MENU);
    RIF(V0 != 0, 13904, 137EC);
    RBLOCK(137EC);
    V1 = LBU(GAME_PLAYERS);
    S0 = 0;
    RIF(V1 == 0, 13904, 13804);
    RBLOCK(13804);
    T2 = A1;
    T0 = 0xFFFFFFFFu;
    T1 = 0x600u;
    A2 = V1;
    A1 = A3 + 0x1BF4u;
    RBLOCK(13818);
    V1 = LBU(A3 + 0x1C44u + S0);
    A0 = T2 + 20u * V1;
    V1 = LW(A0 + 0x290u);
    RIF((V1 & 0x800u) != 0, 13860, 13848);
    RBLOCK(13848);
    RIF(V1 != T1, 13870, 13850);
    RBLOCK(13850);
    V0 = LW(A0 + 0x284u);
    RIF(V0 != 0, 13870, 13860);
    RBLOCK(13860);
    V0 = LH(A1 + 6u);
    RIF(V0 == T0, 13888, 13870);
    RBLOCK(13870);
    S0 += 1u;
    A1 += 20u;
    V0 = SLT(S0, A2) ? 1u : 0u;
    RIF(V0 != 0, 13818, 13880);
    RBLOCK(13880);
    RGOTO(13904);
    RBLOCK(13888);
    A0 = 2u;
    RCALL(F_AUDIO_REQUEST, 13890);
    RCALL(F_LOADER_TICK, 13898);
    V0 = 1u;
    SH(S1 + 0x426u, V0, 1389C);
    V0 = S0 + 1u;
    SH(S1 + 0x3B0u, V0, 138A8);
    RGOTO(13904);
    RBLOCK(138AC);
    V1 = LBU(PAUSE_MENU);
    V0 = A3 + A0;
    RIF(V1 != 2u, 13904, 138C0);
    RBLOCK(138C0);
    V1 = LBU(V0 + 0x1C43u);
    V0 = LW(MAIN_STATE + 0x290u + 20u * V1);
    RIF((V0 & 0x800u) == 0, 13904, 138EC);
    RBLOCK(138EC);
    A0 = 2u;
    RCALL(F_AUDIO_REQUEST, 138F4);
    RCALL(F_LOADER_TICK, 138FC);
    SH(S1 + 0x426u, 0, 138FC);
    SH(S1 + 0x3B0u, 0, 13900);
    RBLOCK(13904);
    RA = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x20u;
    RETURN();
}

/* The sequencer's tick: the set-up that reads the rate the voice layer chose
 * and makes the per-tick pass run from timer 2, from its own vertical-blank
 * handler or as the interrupt service's per-frame routine; the shutdown that
 * takes the handler away again; the two handlers between the interrupt
 * service and the pass. */
#include "sdk_sequencer.h"

enum {
    C_6EE38 = PSX_KSPAN(0x6EE38, 0x6EE50, 0),
    C_6EE50 = PSX_KSPAN(0x6EE50, 0x6EE58, 0),
    C_6EE58 = PSX_KSPAN(0x6EE58, 0x6EE6C, 1),
    C_6EE6C = PSX_KSPAN(0x6EE6C, 0x6EE74, 0),
    C_6EE74 = PSX_KSPAN(0x6EE74, 0x6EE7C, 0),
    C_6EE7C = PSX_KSPAN(0x6EE7C, 0x6EE84, 0),
    C_6EE84 = PSX_KSPAN(0x6EE84, 0x6EE90, 0),
    C_6EE90 = PSX_KSPAN(0x6EE90, 0x6EE98, 0),
    C_6EE98 = PSX_KSPAN(0x6EE98, 0x6EEA0, 0),
    C_6EEA0 = PSX_KSPAN(0x6EEA0, 0x6EEC0, 1),
    C_6EEC0 = PSX_KSPAN(0x6EEC0, 0x6EED8, 0),
    C_6EED8 = PSX_KSPAN(0x6EED8, 0x6EEE8, 0),
    C_6EEE8 = PSX_KSPAN(0x6EEE8, 0x6EEF4, 0),
    C_6EEF4 = PSX_KSPAN(0x6EEF4, 0x6EF08, 0),
    C_6EF08 = PSX_KSPAN(0x6EF08, 0x6EF1C, 1),
    C_6EF1C = PSX_KSPAN(0x6EF1C, 0x6EF3C, 1),
    C_6EF3C = PSX_KSPAN(0x6EF3C, 0x6EF50, 0),
    C_6EF50 = PSX_KSPAN(0x6EF50, 0x6EF54, 0),
    C_6EF54 = PSX_KSPAN(0x6EF54, 0x6EF60, 0),
    C_6EF60 = PSX_KSPAN(0x6EF60, 0x6EF68, 0),
    C_6EF68 = PSX_KSPAN(0x6EF68, 0x6EF6C, 0),
    C_6EF6C = PSX_KSPAN(0x6EF6C, 0x6EF90, 1),
    C_6EF90 = PSX_KSPAN(0x6EF90, 0x6EFA4, 0),
    C_6EFA4 = PSX_KSPAN(0x6EFA4, 0x6EFA8, 0),
    C_6EFA8 = PSX_KSPAN(0x6EFA8, 0x6EFB4, 0),
    C_6EFB4 = PSX_KSPAN(0x6EFB4, 0x6EFBC, 0),
    C_6EFBC = PSX_KSPAN(0x6EFBC, 0x6EFC0, 0),
    C_6EFC0 = PSX_KSPAN(0x6EFC0, 0x6EFCC, 0),
    C_6EFCC = PSX_KSPAN(0x6EFCC, 0x6EFE0, 1),
    C_6EFE0 = PSX_KSPAN(0x6EFE0, 0x6EFF0, 0),
    C_6EFF0 = PSX_KSPAN(0x6EFF0, 0x6EFF8, 0),
    C_6EFF8 = PSX_KSPAN(0x6EFF8, 0x6F000, 0),
    C_6F000 = PSX_KSPAN(0x6F000, 0x6F008, 0),
    C_6F008 = PSX_KSPAN(0x6F008, 0x6F018, 0),
    C_6F018 = PSX_KSPAN(0x6F018, 0x6F020, 0),
    C_6F020 = PSX_KSPAN(0x6F020, 0x6F028, 0),
    C_6F028 = PSX_KSPAN(0x6F028, 0x6F030, 0),
    C_6F030 = PSX_KSPAN(0x6F030, 0x6F038, 0),
    C_6F038 = PSX_KSPAN(0x6F038, 0x6F040, 0),
    C_6F040 = PSX_KSPAN(0x6F040, 0x6F054, 1),
    C_6F054 = PSX_KSPAN(0x6F054, 0x6F060, 0),
    C_6F060 = PSX_KSPAN(0x6F060, 0x6F080, 1),
    C_6F080 = PSX_KSPAN(0x6F080, 0x6F098, 1),
    C_6F098 = PSX_KSPAN(0x6F098, 0x6F0A0, 0),
    C_6F0A0 = PSX_KSPAN(0x6F0A0, 0x6F0A8, 0),
    C_6F0A8 = PSX_KSPAN(0x6F0A8, 0x6F0B0, 0),
    C_6F0B0 = PSX_KSPAN(0x6F0B0, 0x6F0C8, 3),
};

/* Tick set-up: a0 chooses, for the vertical-blank rate, the library's own
 * handler (nonzero) or the interrupt service's per-frame routine (0). s1
 * holds the timer's identifier and s0 its target. */
PSX_ROUTINE(func_8006EE38) {
    PSX_ENTER(func_8006EE38);
    BLOCK(6EE38);
    V0 = 999;
    SP -= 32u;
    SW(SP + 24u, RA, 6EE40);
    SW(SP + 20u, S1, 6EE44);
    SW(SP + 16u, S0, 6EE48);
    V0 = 998;
    DELAY_LOOP(6EE50, 6EE58);
    V1 = LW(SND_TICK_MODE);
    V0 = SLT(V1, 3);
    RIF(V1 == 2, 6EEE8, 6EE6C);
    RBLOCK(6EE6C);
    RIF(V0 == 0, 6EE84, 6EE74);
    RBLOCK(6EE74);
    RIF(V1 == 0, 6F0B0, 6EE7C);
    RBLOCK(6EE7C);
    RGOTO(6EF08);
    RBLOCK(6EE84);
    V0 = 5;
    RIF(V1 == 3, 6EED8, 6EE90);
    RBLOCK(6EE90);
    RIF(V1 != V0, 6EF08, 6EE98);
    RBLOCK(6EE98);
    RIF(A0 != 0, 6EEC0, 6EEA0);
    /* The per-frame routine: counted. */
    RBLOCK(6EEA0);
    V0 = LW(TICK_FRAME_COUNT) + 1u;
    SW(TICK_FRAME_COUNT, V0, 6EEB0);
    AT = TICK_PAGE;
    RGOTO(6EFCC);
    /* The library's own vertical-blank handler. */
    RBLOCK(6EEC0);
    S1 = 0xF2000003u;
    SW(TICK_IRQ, 0, 6EEC8);
    AT = TICK_PAGE;
    S0 = 1;
    RGOTO(6EFCC);
    /* The fixed timer rates. */
    RBLOCK(6EED8);
    S0 = 0x89D0u;
    S1 = 0xF2000002u;
    RGOTO(6EEF4);
    RBLOCK(6EEE8);
    S0 = 0x44E8u;
    S1 = 0xF2000002u;
    RBLOCK(6EEF4);
    AT = TICK_PAGE;
    V0 = 6;
    SW(TICK_IRQ, V0, 6EEFC);
    RGOTO(6EFCC);
    /* A computed rate, only with the library's own timer. */
    RBLOCK(6EF08);
    V0 = LW(SND_NO_TIMER);
    S1 = 0xF2000000u;
    RIF(V0 != 0, 6F0B0, 6EF1C);
    RBLOCK(6EF1C);
    V1 = LW(SND_TICK_MODE);
    AT = TICK_PAGE;
    V0 = 6;
    SW(TICK_IRQ, V0, 6EF2C);
    S1 |= 2u;
    V0 = SLT(V1, 70);
    RIF(V0 == 0, 6EF90, 6EF3C);
    /* Below 70 ticks a second the timer runs at twice the rate. */
    RBLOCK(6EF3C);
    V0 = 0x204CC0u;
    PSX_DIV(V0, V1);
    DIV_CHECKS(V0, V1, 6EF50, 6EF54, 6EF60, 6EF68, 6EF6C);
    MFLO(V0);
    V1 = LW(TICK_HALF_RATE) + 1u;
    SW(TICK_HALF_RATE, V1, 6EF80);
    AT = TICK_PAGE;
    S0 = V0;
    RGOTO(6EFCC);
    RBLOCK(6EF90);
    V0 = 0x409980u;
    PSX_DIV(V0, V1);
    DIV_CHECKS(V0, V1, 6EFA4, 6EFA8, 6EFB4, 6EFBC, 6EFC0);
    MFLO(V0);
    S0 = V0;
    /* A registered per-frame routine wins over any timer. */
    RBLOCK(6EFCC);
    V0 = LW(TICK_FRAME_COUNT);
    RIF(V0 == 0, 6EFF8, 6EFE0);
    RBLOCK(6EFE0);
    A0 = F_PASS;
    RCALL(K_FRAME_ROUTINE, 6EFF0);
    RGOTO(6F0B0);
    RBLOCK(6EFF8);
    RCALL(K_ENTER_CRITICAL, 6F000);
    A0 = S1;
    RCALL(K_TIMER_STOP, 6F008);
    A0 = S1;
    A1 = S0 & 0xFFFFu;
    A2 = 0x1000u;
    RCALL(K_TIMER_SET, 6F018);
    V0 = 1998;
    DELAY_LOOP(6F020, 6F028);
    V0 = 1998;
    DELAY_LOOP(6F030, 6F038);
    A0 = S1;
    RCALL(K_TIMER_IRQ_ON, 6F040);
    A0 = LW(TICK_IRQ);
    RIF(A0 != 0, 6F080, 6F054);
    /* Vertical blank: the handler found there is kept and chained. */
    RBLOCK(6F054);
    A0 = 0;
    A1 = 0;
    RCALL(K_IRQ_HANDLER, 6F060);
    A0 = LW(TICK_IRQ);
    A1 = 0x8006F1CCu;
    SW(TICK_PREV_VBLANK, V0, 6F074);
    AT = TICK_PAGE;
    RGOTO(6F0A0);
    /* Timer 2: the pass itself, or the halving handler. */
    RBLOCK(6F080);
    V0 = LW(TICK_HALF_RATE);
    A1 = 0x8006F200u;
    RIF(V0 != 0, 6F0A0, 6F098);
    RBLOCK(6F098);
    A1 = F_PASS;
    RBLOCK(6F0A0);
    RCALL(K_IRQ_HANDLER, 6F0A8);
    RCALL(K_EXIT_CRITICAL, 6F0B0);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_6F0C8 = PSX_KSPAN(0x6F0C8, 0x6F0D8, 0),
    C_6F0D8 = PSX_KSPAN(0x6F0D8, 0x6F0E8, 1),
    C_6F0E8 = PSX_KSPAN(0x6F0E8, 0x6F0F8, 0),
    C_6F0F8 = PSX_KSPAN(0x6F0F8, 0x6F108, 1),
};

/* The set-up with the library's own vertical-blank handler, and with the
 * per-frame routine. */
PSX_ROUTINE(func_8006F0C8) {
    SEQ_WRAPPER(func_8006F0C8, 6F0C8, A0 = 1, 0x8006EE38u, 6F0D8);
}
PSX_ROUTINE(func_8006F0E8) {
    SEQ_WRAPPER(func_8006F0E8, 6F0E8, A0 = 0, 0x8006EE38u, 6F0F8);
}

enum {
    C_6F108 = PSX_KSPAN(0x6F108, 0x6F11C, 1),
    C_6F11C = PSX_KSPAN(0x6F11C, 0x6F12C, 0),
    C_6F12C = PSX_KSPAN(0x6F12C, 0x6F140, 1),
    C_6F140 = PSX_KSPAN(0x6F140, 0x6F148, 0),
    C_6F148 = PSX_KSPAN(0x6F148, 0x6F158, 0),
    C_6F158 = PSX_KSPAN(0x6F158, 0x6F16C, 1),
    C_6F16C = PSX_KSPAN(0x6F16C, 0x6F174, 0),
    C_6F174 = PSX_KSPAN(0x6F174, 0x6F180, 1),
    C_6F180 = PSX_KSPAN(0x6F180, 0x6F188, 0),
    C_6F188 = PSX_KSPAN(0x6F188, 0x6F194, 0),
    C_6F194 = PSX_KSPAN(0x6F194, 0x6F19C, 0),
    C_6F19C = PSX_KSPAN(0x6F19C, 0x6F1AC, 1),
};

/* Tick shutdown: the handler or per-frame routine taken away (timer 2 keeps
 * running); nothing at all while the voice layer runs without a timer. */
PSX_ROUTINE(func_8006F108) {
    PSX_ENTER(func_8006F108);
    BLOCK(6F108);
    V0 = LW(SND_NO_TIMER);
    SP -= 24u;
    SW(SP + 16u, RA, 6F114);
    RIF(V0 != 0, 6F19C, 6F11C);
    RBLOCK(6F11C);
    SW(TICK_HALF_RATE, 0, 6F120);
    AT = TICK_PAGE;
    RCALL(K_ENTER_CRITICAL, 6F12C);
    V1 = LW(TICK_FRAME_COUNT);
    V0 = 0xFFFFFFFFu;
    RIF(V1 == 0, 6F158, 6F140);
    RBLOCK(6F140);
    A0 = 0;
    RCALL(K_FRAME_ROUTINE, 6F148);
    SW(TICK_FRAME_COUNT, 0, 6F14C);
    AT = TICK_PAGE;
    RGOTO(6F194);
    RBLOCK(6F158);
    A0 = LW(TICK_IRQ);
    RIF(A0 == V0, 6F194, 6F16C);
    RBLOCK(6F16C);
    A1 = 0;
    RIF(A0 != 0, 6F180, 6F174);
    RBLOCK(6F174);
    A1 = LW(TICK_PREV_VBLANK);
    A0 = 0;
    RBLOCK(6F180);
    RCALL(K_IRQ_HANDLER, 6F188);
    AT = TICK_PAGE;
    V0 = 0xFFFFFFFFu;
    SW(TICK_IRQ, V0, 6F190);
    RBLOCK(6F194);
    RCALL(K_EXIT_CRITICAL, 6F19C);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_6F1CC = PSX_KSPAN(0x6F1CC, 0x6F1E0, 1),
    C_6F1E0 = PSX_KSPAN(0x6F1E0, 0x6F1E8, 0),
    C_6F1E8 = PSX_KSPAN(0x6F1E8, 0x6F1F0, 0),
    C_6F1F0 = PSX_KSPAN(0x6F1F0, 0x6F200, 1),
};

/* Vertical-blank handler: the handler it replaced first, then the pass. */
PSX_ROUTINE(func_8006F1CC) {
    PSX_ENTER(func_8006F1CC);
    BLOCK(6F1CC);
    V0 = LW(TICK_PREV_VBLANK);
    SP -= 24u;
    SW(SP + 16u, RA, 6F1D8);
    RIF(V0 == 0, 6F1E8, 6F1E0);
    RBLOCK(6F1E0);
    RCALL(V0, 6F1E8);
    RCALL(F_PASS, 6F1F0);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_6F200 = PSX_KSPAN(0x6F200, 0x6F214, 1),
    C_6F214 = PSX_KSPAN(0x6F214, 0x6F228, 0),
    C_6F228 = PSX_KSPAN(0x6F228, 0x6F238, 0),
    C_6F238 = PSX_KSPAN(0x6F238, 0x6F248, 1),
};

/* Timer handler at twice the tick rate: a pass every second call. */
PSX_ROUTINE(func_8006F200) {
    PSX_ENTER(func_8006F200);
    BLOCK(6F200);
    V0 = LW(TICK_TOGGLE);
    SP -= 24u;
    SW(SP + 16u, RA, 6F20C);
    RIF(V0 != 0, 6F228, 6F214);
    RBLOCK(6F214);
    AT = TICK_PAGE;
    V0 = 1;
    SW(TICK_TOGGLE, V0, 6F220);
    RGOTO(6F238);
    RBLOCK(6F228);
    SW(TICK_TOGGLE, 0, 6F22C);
    AT = TICK_PAGE;
    RCALL(F_PASS, 6F238);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

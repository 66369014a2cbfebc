/* Event delivery (0x2610) and reset (0x26E4) over the event table named by
 * the words 0x120 (base) and 0x124 (byte size); records of 28 bytes:
 * +0 class, +4 status, +8 spec, +12 mode, +16 handler. */
#include "zovirarodu_routines.h"

#include "guest_registers.h"
enum { EV_ENABLED = 0x2000u, EV_READY = 0x4000u, EV_MODE_READY = 0x2000u, EV_MODE_CALL = 0x1000u };

enum {
    C_2610 = PSX_KSPAN(0x2610, 0x263C, 2), /* frame, table bounds, first bound test */
    C_263C = PSX_KSPAN(0x263C, 0x2648, 1), /* status */
    C_2648 = PSX_KSPAN(0x2648, 0x2660, 2), /* class, spec */
    C_2660 = PSX_KSPAN(0x2660, 0x2670, 1), /* mode */
    C_2670 = PSX_KSPAN(0x2670, 0x2680, 0), /* mark ready */
    C_2680 = PSX_KSPAN(0x2680, 0x2690, 1), /* handler */
    C_2690 = PSX_KSPAN(0x2690, 0x26A0, 0), /* next record */
    C_26A0 = PSX_KSPAN(0x26A0, 0x26A8, 0),
    C_26A8 = PSX_KSPAN(0x26A8, 0x26B0, 2), /* epilogue */
    C_26B0 = PSX_KSPAN(0x26B0, 0x26B8, 2),
    C_26B8 = PSX_KSPAN(0x26B8, 0x26C8, 0),
    C_26C8 = PSX_KSPAN(0x26C8, 0x26D4, 0), /* handler call */
    C_26D4 = PSX_KSPAN(0x26D4, 0x26E4, 2), /* after the handler */
};

/* Delivers (a0 = class, a1 = spec) to every enabled matching record in table
 * order; v0 = 0. s0 walks the table, s1 is its end, s2 = 0x2000. */
PSX_ROUTINE(Zovirarodu_func_00002610) {
    PSX_ENTER(Zovirarodu_func_00002610);
    PSX_BLOCK(C_2610);
    {
        uint32_t size;
        SP -= 32u;
        PSX_SW(SP + 16u, S0, 0x2614u);
        PSX_SW(SP + 20u, S1, 0x2618u);
        PSX_SW(SP + 24u, S2, 0x261Cu);
        PSX_SW(SP + 28u, RA, 0x2620u);
        PSX_LW(S0, 0x120u, 0x2624u);
        PSX_LW(size, 0x124u, 0x2628u);
        S1 = S0 + size;
        S2 = EV_ENABLED;
        PSX_GOTO_IF(!(S0 < S1), L_000026A8, 0x26A8u, 0x263Cu);
    }
L_0000263C:
    PSX_BLOCK(C_263C);
    PSX_LW(V0, S0 + 4u, 0x263Cu);
    PSX_GOTO_IF(V0 != S2, L_00002690, 0x2690u, 0x2648u);
L_00002648:
    PSX_BLOCK(C_2648);
    PSX_LW(V0, S0, 0x2648u);
    if (V0 != A0) PSX_GOTO(L_00002690, 0x2690u);
    PSX_LW(V0, S0 + 8u, 0x2654u);
    PSX_GOTO_IF(V0 != A1, L_00002690, 0x2690u, 0x2660u);
L_00002660:
    PSX_BLOCK(C_2660);
    PSX_LW(V1, S0 + 12u, 0x2660u);
    PSX_GOTO_IF(V1 != EV_MODE_READY, L_00002680, 0x2680u, 0x2670u);
L_00002670:
    PSX_BLOCK(C_2670);
    PSX_SW(S0 + 4u, EV_READY, 0x2674u);
    PSX_GOTO(L_00002690, 0x2690u);
L_00002680:
    PSX_BLOCK(C_2680);
    PSX_LW(V0, S0 + 16u, 0x2684u);
    if (V1 != EV_MODE_CALL || V0 == 0) PSX_GOTO(L_00002690, 0x2690u);
    PSX_GOTO(L_000026C8, 0x26C8u);
L_00002690:
    PSX_BLOCK(C_2690);
    S0 += 28u;
    PSX_GOTO_IF(S0 < S1, L_0000263C, 0x263Cu, 0x26A0u);
L_000026A0:
    PSX_BLOCK(C_26A0);
L_000026A8:
    PSX_BLOCK(C_26A8);
    PSX_LW(RA, SP + 28u, 0x26A8u);
    PSX_LW(S2, SP + 24u, 0x26ACu);
L_000026B0:
    PSX_BLOCK(C_26B0);
    PSX_LW(S1, SP + 20u, 0x26B0u);
    PSX_LW(S0, SP + 16u, 0x26B4u);
L_000026B8:
    PSX_BLOCK(C_26B8);
    SP += 32u;
    V0 = 0;
    PSX_JUMP(RA);
L_000026C8:
    PSX_BLOCK(C_26C8);
    PSX_SW(SP + 36u, A1, 0x26C8u);
    PSX_SW(SP + 32u, A0, 0x26CCu);
    PSX_CALL(V0, 0x26D4u);
L_000026D4:
    PSX_BLOCK(C_26D4);
    PSX_LW(A0, SP + 32u, 0x26D4u);
    PSX_LW(A1, SP + 36u, 0x26D8u);
    PSX_GOTO(L_00002690, 0x2690u);
}

enum {
    C_26E4 = PSX_KSPAN(0x26E4, 0x26FC, 2),
    C_26FC = PSX_KSPAN(0x26FC, 0x2708, 1),
    C_2708 = PSX_KSPAN(0x2708, 0x2710, 0),
    C_2710 = PSX_KSPAN(0x2710, 0x2720, 1),
    C_2720 = PSX_KSPAN(0x2720, 0x2730, 1),
    C_2730 = PSX_KSPAN(0x2730, 0x2740, 1),
    C_2740 = PSX_KSPAN(0x2740, 0x2750, 0),
    C_2750 = PSX_KSPAN(0x2750, 0x2754, 0),
    C_2754 = PSX_KSPAN(0x2754, 0x275C, 0),
};

/* Ready records of mode 0x2000 matching (a0, a1) go back to enabled. The
 * record pointer is v1, the table end a2; v0 is left as scratch. */
PSX_ROUTINE(Zovirarodu_func_000026E4) {
    PSX_ENTER(Zovirarodu_func_000026E4);
#define REC V1
#define END r[PSX_REG_A2]
    PSX_BLOCK(C_26E4);
    {
        uint32_t size;
        PSX_LW(REC, 0x120u, 0x26E4u);
        PSX_LW(size, 0x124u, 0x26E8u);
        END = REC + size;
        PSX_GOTO_IF(!(REC < END), L_00002754, 0x2754u, 0x26FCu);
    }
L_000026FC:
    PSX_BLOCK(C_26FC);
    PSX_LW(V0, REC + 4u, 0x26FCu);
    PSX_GOTO_IF(V0 != EV_READY, L_00002750, 0x2750u, 0x2708u);
L_00002708:
    PSX_BLOCK(C_2708);
L_00002710:
    PSX_BLOCK(C_2710);
    PSX_LW(V0, REC, 0x2710u);
    PSX_GOTO_IF(V0 != A0, L_00002750, 0x2750u, 0x2720u);
L_00002720:
    PSX_BLOCK(C_2720);
    PSX_LW(V0, REC + 8u, 0x2720u);
    PSX_GOTO_IF(V0 != A1, L_00002750, 0x2750u, 0x2730u);
L_00002730:
    PSX_BLOCK(C_2730);
    PSX_LW(V0, REC + 12u, 0x2730u);
    PSX_GOTO_IF(V0 != EV_MODE_READY, L_00002750, 0x2750u, 0x2740u);
L_00002740:
    PSX_BLOCK(C_2740);
    PSX_SW(REC + 4u, EV_ENABLED, 0x2740u);
L_00002750:
    PSX_BLOCK(C_2750);
    REC += 28u;
    PSX_GOTO_IF(REC < END, L_000026FC, 0x26FCu, 0x2754u);
L_00002754:
    PSX_BLOCK(C_2754);
    PSX_JUMP(RA);
#undef REC
#undef END
}

/* CD-ROM event clear: B0 function 0x20 (event reset) with class 0xF0000003
 * for each spec of a fixed list; the last spec, 0x200, as a tail call after
 * the frame is released. Frame of 32 bytes: ra +28, s1 +24, s0 +20; s1 =
 * 0xF0000000, s0 = 0xB0. */
#define CD_RESET_CALL(spec, ret)       \
    do {                               \
        A0 = S1 | 3u;                  \
        A1 = (spec);                   \
        r[9] = 0x20u;                  \
        PSX_CALL(S0, (ret));           \
    } while (0)

/* 0x06F8: the frame, then on into 0x070C. */
PSX_ROUTINE(Zovirarodu_func_000006F8) {
    PSX_ENTER(Zovirarodu_func_000006F8);
    PSX_BLOCK(PSX_KSPAN(0x06F8, 0x070C, 0));
    SP -= 32u;
    PSX_SW(SP + 28u, RA, 0x06FCu);
    PSX_SW(SP + 24u, S1, 0x0700u);
    PSX_SW(SP + 20u, S0, 0x0704u);
    S1 = 0xF0000000u;
    PSX_JUMP(0x070Cu);
}

/* Specs 0x20, 0x80, 0x8000, 0x100, then 0x200. */
PSX_ROUTINE(Zovirarodu_func_0000070C) {
    PSX_ENTER(Zovirarodu_func_0000070C);
    PSX_BLOCK(PSX_KSPAN(0x070C, 0x0720, 0));
    S0 = 0xB0u;
    CD_RESET_CALL(0x20u, 0x0720u);
L_00000720:
    PSX_BLOCK(PSX_KSPAN(0x0720, 0x0730, 0));
    CD_RESET_CALL(0x80u, 0x0730u);
L_00000730:
    PSX_BLOCK(PSX_KSPAN(0x0730, 0x0740, 0));
    CD_RESET_CALL(0x8000u, 0x0740u);
L_00000740:
    PSX_BLOCK(PSX_KSPAN(0x0740, 0x0750, 0));
    CD_RESET_CALL(0x100u, 0x0750u);
L_00000750:
    PSX_BLOCK(PSX_KSPAN(0x0750, 0x0774, 3));
    PSX_LW(RA, SP + 28u, 0x0750u);
    PSX_LW(S1, SP + 24u, 0x0754u);
    PSX_LW(S0, SP + 20u, 0x0758u);
    SP += 32u;
    A0 = 0xF0000003u;
    A1 = 0x200u;
    r[9] = 0x20u;
    PSX_JUMP(0xB0u);
}

/* Specs 0x40, 0x10, 0x20, 0x80, 0x8000, 0x100, then 0x200 through the two
 * epilogue pieces 0x0800 and 0x0808. */
PSX_ROUTINE(Zovirarodu_func_00000774) {
    PSX_ENTER(Zovirarodu_func_00000774);
    PSX_BLOCK(PSX_KSPAN(0x0774, 0x079C, 0));
    SP -= 32u;
    PSX_SW(SP + 28u, RA, 0x0778u);
    PSX_SW(SP + 24u, S1, 0x077Cu);
    PSX_SW(SP + 20u, S0, 0x0780u);
    S1 = 0xF0000000u;
    S0 = 0xB0u;
    CD_RESET_CALL(0x40u, 0x079Cu);
L_0000079C:
    PSX_BLOCK(PSX_KSPAN(0x079C, 0x07AC, 0));
    CD_RESET_CALL(0x10u, 0x07ACu);
L_000007AC:
    PSX_BLOCK(PSX_KSPAN(0x07AC, 0x07BC, 0));
    CD_RESET_CALL(0x20u, 0x07BCu);
L_000007BC:
    PSX_BLOCK(PSX_KSPAN(0x07BC, 0x07CC, 0));
    CD_RESET_CALL(0x80u, 0x07CCu);
L_000007CC:
    PSX_BLOCK(PSX_KSPAN(0x07CC, 0x07DC, 0));
    CD_RESET_CALL(0x8000u, 0x07DCu);
L_000007DC:
    PSX_BLOCK(PSX_KSPAN(0x07DC, 0x07EC, 0));
    CD_RESET_CALL(0x100u, 0x07ECu);
L_000007EC:
    PSX_BLOCK(PSX_KSPAN(0x07EC, 0x0800, 3));
    PSX_LW(RA, SP + 28u, 0x07ECu);
    PSX_LW(S1, SP + 24u, 0x07F0u);
    PSX_LW(S0, SP + 20u, 0x07F4u);
    A0 = 0xF0000003u;
    A1 = 0x200u;
    PSX_JUMP(0x0800u);
}
PSX_ROUTINE(Zovirarodu_func_00000800) {
    PSX_ENTER(Zovirarodu_func_00000800);
    PSX_BLOCK(PSX_KSPAN(0x0800, 0x0808, 0));
    r[9] = 0x20u;
    SP += 32u;
    PSX_JUMP(0x0808u);
}
PSX_ROUTINE(Zovirarodu_func_00000808) {
    PSX_ENTER(Zovirarodu_func_00000808);
    PSX_BLOCK(PSX_KSPAN(0x0808, 0x0810, 0));
    PSX_JUMP(0xB0u);
}

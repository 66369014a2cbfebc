/* Memory-card requests: the starters fill the kernel's per-port words for
 * a sector read, a sector write or a probe (the kernel's card driver runs
 * them); the waits poll the completion words the ROM's card event routines
 * set, and the reset clears them and resets the card events. Port p is the
 * port code / 16 rounded towards zero; bit 0 of byte 0x4C4C + p is idle. */
#include "rom_services.h"

#define CARD_SECTOR 0x4C08u
#define CARD_PORT_CODE 0x4C10u
#define CARD_HANDLER 0x4C18u
#define CARD_BUFFER 0x4C28u
#define CARD_STEP 0x4C48u
#define CARD_STATE 0x4C4Cu
#define CARD_DONE 0x4C00u
#define RESET ROM(7578)

#define REQUEST(name, start, handler, state, with_sector, a, b, refused, c, d)  \
    PSX_ENTER(name);                                                            \
    PSX_BLOCK(PSX_RSPAN(0x##start, 0x##a, 0));                                  \
    V0 = A0;                                                                    \
    RIF((int32_t)A0 >= 0, b, a);                                                \
    RBLOCK(a);                                                                  \
    V0 = A0 + 15u;                                                              \
    RBLOCK(b);                                                                  \
    V1 = (uint32_t)((int32_t)V0 >> 4);                                          \
    PSX_LBU(T0, CARD_STATE + V1);                                               \
    RIF((T0 & 1u) == 0, refused, c);                                            \
    RBLOCK(refused);                                                            \
    V0 = 0;                                                                     \
    PSX_JUMP(RA);                                                               \
    RBLOCK(c);                                                                  \
    if (with_sector) RIF(A1 > 0x400u, refused, d);                              \
    RBLOCK(d);                                                                  \
    PSX_SW(CARD_STEP, 0, ROM(d));                                               \
    PSX_SW(CARD_PORT_CODE + 4u * V1, A0, ROM(d) + 8u);                          \
    PSX_SW(CARD_BUFFER + 4u * V1, (with_sector) ? A2 : 0u, ROM(d) + 12u);       \
    PSX_SW(CARD_HANDLER + 4u * V1, (handler), ROM(d) + 20u);                    \
    PSX_SW(CARD_SECTOR + 4u * V1, (with_sector) ? A1 : 0u, ROM(d) + 24u);       \
    PSX_SB(CARD_STATE + V1, (state), ROM(d) + 32u);                             \
    V0 = 1;                                                                     \
    PSX_JUMP(RA)

enum {
    C_7768 = PSX_RSPAN(0x7768, 0x776C, 0), C_776C = PSX_RSPAN(0x776C, 0x7790, 1),
    C_7790 = PSX_RSPAN(0x7790, 0x7798, 0), C_7798 = PSX_RSPAN(0x7798, 0x77A4, 0),
    C_77A4 = PSX_RSPAN(0x77A4, 0x7808, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC07760) {
    REQUEST(Zovirarodu_func_1FC07760, 7760, 0x2B5Cu, 2u, 1, 7768, 776C, 7790, 7798, 77A4);
}

enum {
    C_7810 = PSX_RSPAN(0x7810, 0x7814, 0), C_7814 = PSX_RSPAN(0x7814, 0x7838, 1),
    C_7838 = PSX_RSPAN(0x7838, 0x7840, 0), C_7840 = PSX_RSPAN(0x7840, 0x784C, 0),
    C_784C = PSX_RSPAN(0x784C, 0x78B0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC07808) {
    REQUEST(Zovirarodu_func_1FC07808, 7808, 0x2F44u, 4u, 1, 7810, 7814, 7838, 7840, 784C);
}

/* The probe has no sector test: its "c" block falls into the writes. */
enum {
    C_78B8 = PSX_RSPAN(0x78B8, 0x78BC, 0), C_78BC = PSX_RSPAN(0x78BC, 0x78E0, 1),
    C_793C = PSX_RSPAN(0x793C, 0x7944, 0), C_78E0 = PSX_RSPAN(0x78E0, 0x793C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC078B0) {
    PSX_ENTER(Zovirarodu_func_1FC078B0);
    PSX_BLOCK(PSX_RSPAN(0x78B0, 0x78B8, 0));
    V0 = A0;
    RIF((int32_t)A0 >= 0, 78BC, 78B8);
    RBLOCK(78B8);
    V0 = A0 + 15u;
    RBLOCK(78BC);
    V1 = (uint32_t)((int32_t)V0 >> 4);
    PSX_LBU(T0, CARD_STATE + V1);
    V0 = 0;
    RIF((T0 & 1u) == 0, 793C, 78E0);
    RBLOCK(78E0);
    PSX_SW(CARD_STEP, 0, ROM(78E0));
    PSX_SW(CARD_PORT_CODE + 4u * V1, A0, ROM(78E8));
    PSX_SW(CARD_BUFFER + 4u * V1, 0, ROM(78EC));
    PSX_SW(CARD_HANDLER + 4u * V1, 0x330Cu, ROM(78F4));
    PSX_SW(CARD_SECTOR + 4u * V1, 0, ROM(78F8));
    PSX_SB(CARD_STATE + V1, 0, ROM(7900));
    V0 = 1;
    RBLOCK(793C);
    PSX_JUMP(RA);
}

/* The port code of the port whose event is reported. */
PSX_ROUTINE(Zovirarodu_func_1FC07944) {
    PSX_ENTER(Zovirarodu_func_1FC07944);
    PSX_BLOCK(PSX_RSPAN(0x7944, 0x7968, 2));
    PSX_LW(V0, 0x4C54u, ROM(7948));
    PSX_LW(V0, CARD_PORT_CODE + 4u * V0, ROM(7954));
    PSX_JUMP(RA);
}

PSX_ROUTINE(Zovirarodu_func_1FC07750) {
    PSX_ENTER(Zovirarodu_func_1FC07750);
    PSX_BLOCK(PSX_RSPAN(0x7750, 0x7760, 0));
    V1 = 1;
    PSX_SW(0x4C44u, V1, ROM(7754));
    V0 = 0;
    PSX_JUMP(RA);
}

/* ---- Reset: the completion words to 0, then B0 0x20 for class 0xF4000001
 * with 4, 0x8000, 0x2000 and 0x100 (the last a tail call). s0 = 0xB0, s1 =
 * 0xF4000000. ---- */

enum { C_75C0 = PSX_RSPAN(0x75C0, 0x75D0, 0), C_75D0 = PSX_RSPAN(0x75D0, 0x75E0, 0), C_75E0 = PSX_RSPAN(0x75E0, 0x7604, 3) };
PSX_ROUTINE(Zovirarodu_func_1FC07578) {
    PSX_ENTER(Zovirarodu_func_1FC07578);
    PSX_BLOCK(PSX_RSPAN(0x7578, 0x75C0, 0));
    FRAME_OPEN(32);
    SAVE(28, RA, 757C);
    SAVE(24, S1, 7580);
    SAVE(20, S0, 7584);
    PSX_SW(CARD_DONE, 0, ROM(7588));
    PSX_SW(0xAE9Cu, 0, ROM(7590));
    PSX_SW(0xAEA0u, 0, ROM(7594));
    PSX_SW(0xAEA4u, 0, ROM(7598));
    PSX_SW(0xAEA8u, 0, ROM(759C));
    S0 = 0xB0u;
    S1 = 0xF4000000u;
    T1 = 0x20u;
    A0 = S1 | 1u;
    A1 = 4;
    RCALL(S0, 75C0);
    T1 = 0x20u;
    A0 = S1 | 1u;
    A1 = 0x8000u;
    RCALL(S0, 75D0);
    T1 = 0x20u;
    A0 = S1 | 1u;
    A1 = 0x2000u;
    RCALL(S0, 75E0);
    T1 = 0x20u;
    LOAD(RA, 28, 75E0);
    A0 = S1 | 1u;
    T9 = S0;
    LOAD(S1, 24, 75EC);
    LOAD(S0, 20, 75F0);
    SP += 32u;
    A1 = 0x100u;
    PSX_JUMP(T9);
}

/* ---- Waits: for ever until word 0x4C00 (first) or one of the four event
 * words is set; each pass charges its cycles, so the interrupt that sets a
 * word is taken at a branch. ---- */

enum {
    C_7614 = PSX_RSPAN(0x7614, 0x7624, 1), C_7624 = PSX_RSPAN(0x7624, 0x762C, 1),
    C_762C = PSX_RSPAN(0x762C, 0x7630, 1), C_7630 = PSX_RSPAN(0x7630, 0x7640, 1),
    C_7640 = PSX_RSPAN(0x7640, 0x7644, 1), C_7644 = PSX_RSPAN(0x7644, 0x7654, 0),
    C_7654 = PSX_RSPAN(0x7654, 0x7660, 0), C_7660 = PSX_RSPAN(0x7660, 0x766C, 0),
    C_766C = PSX_RSPAN(0x766C, 0x7674, 1), C_7674 = PSX_RSPAN(0x7674, 0x767C, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC07604) {
    PSX_ENTER(Zovirarodu_func_1FC07604);
    PSX_BLOCK(PSX_RSPAN(0x7604, 0x7614, 0));
    FRAME_OPEN(32);
    SAVE(28, RA, 7608);
    RBLOCK(7614);
    PSX_LW(V0, CARD_DONE, ROM(7614));
    RIF(V0 != 0, 7654, 7624);
    RBLOCK(7624);
    PSX_LW(V0, 0xAE9Cu, ROM(7624));
    RIF(V0 != 0, 7660, 762C);
    RBLOCK(762C);
    PSX_LW(V0, 0xAEA0u, ROM(762C));
    RIF(V0 != 0, 7660, 7630);
    RBLOCK(7630);
    PSX_LW(V0, 0xAEA4u, ROM(7630));
    RIF(V0 != 0, 7660, 7640);
    RBLOCK(7640);
    PSX_LW(V0, 0xAEA8u, ROM(7640));
    RIF(V0 != 0, 7660, 7644);
    RBLOCK(7644);
    RGOTO(7614);
    RBLOCK(7654);
    RCALL(RESET, 766C);
    V0 = 1;
    LOAD(RA, 28, 766C);
    SP += 32u;
    PSX_JUMP(RA);
    RBLOCK(7660);
    SAVE(16, 0, 7660);
    RCALL(RESET, 7674);
    LOAD(V0, 16, 7674);
    LOAD(RA, 28, 7678);
    SP += 32u;
    PSX_JUMP(RA);
}

/* The second wait answers 0 for word 0x4C00, else the event word's number
 * 1..4 (s0). Its last block, reached only through the dispatcher, calls the
 * kernel's card data-phase routine with the next routine's entry as ra. */
enum {
    C_7694 = PSX_RSPAN(0x7694, 0x76A4, 1), C_76A4 = PSX_RSPAN(0x76A4, 0x76AC, 1),
    C_76AC = PSX_RSPAN(0x76AC, 0x76B0, 0), C_76B0 = PSX_RSPAN(0x76B0, 0x76C0, 1),
    C_76C0 = PSX_RSPAN(0x76C0, 0x76C4, 0), C_76C4 = PSX_RSPAN(0x76C4, 0x76D4, 1),
    C_76D4 = PSX_RSPAN(0x76D4, 0x76DC, 1), C_76DC = PSX_RSPAN(0x76DC, 0x76E4, 0),
    C_76E4 = PSX_RSPAN(0x76E4, 0x76EC, 0), C_76EC = PSX_RSPAN(0x76EC, 0x76F4, 2),
    C_76F4 = PSX_RSPAN(0x76F4, 0x7704, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0767C) {
    PSX_ENTER(Zovirarodu_func_1FC0767C);
    PSX_BLOCK(PSX_RSPAN(0x767C, 0x7694, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 7680);
    SAVE(16, S0, 7684);
    RBLOCK(7694);
    S0 = 0;
    PSX_LW(V0, CARD_DONE, ROM(7698));
    RIF(V0 != 0, 76DC, 76A4);
    RBLOCK(76A4);
    S0 += 1u;
    PSX_LW(V0, 0xAE9Cu, ROM(76A4));
    RIF(V0 != 0, 76E4, 76AC);
    RBLOCK(76AC);
    S0 += 1u;
    RBLOCK(76B0);
    PSX_LW(V0, 0xAEA0u, ROM(76B0));
    RIF(V0 != 0, 76E4, 76C0);
    RBLOCK(76C0);
    S0 += 1u;
    RBLOCK(76C4);
    PSX_LW(V0, 0xAEA4u, ROM(76C4));
    RIF(V0 != 0, 76E4, 76D4);
    RBLOCK(76D4);
    S0 += 1u;
    PSX_LW(V0, 0xAEA8u, ROM(76D4));
    RIF(V0 != 0, 76E4, 7694);
    RBLOCK(76DC);
    S0 = 0;
    RBLOCK(76E4);
    RCALL(RESET, 76EC);
    V0 = S0;
    LOAD(RA, 20, 76EC);
    LOAD(S0, 16, 76F0);
    SP += 24u;
    PSX_JUMP(RA);
    RBLOCK(76F4);
    V0 = 0x3554u;
    PSX_CALL(V0, ROM(7704));
}

/* The start-up configuration record's setter and getter, the empty reset
 * routine, the expansion-region-1 hooks, the boot-program launcher, and the
 * BIOS start and stop routines. */
#include "rom_services.h"

#define CONFIG_THREADS 0xAE88u
#define CONFIG_EVENTS 0xAE8Cu
#define CONFIG_STACK 0xAE90u

PSX_ROUTINE(Zovirarodu_func_1FC073E0) {
    PSX_ENTER(Zovirarodu_func_1FC073E0);
    PSX_BLOCK(PSX_RSPAN(0x73E0, 0x73F8, 0));
    PSX_SW(CONFIG_THREADS, A1, ROM(73E4));
    PSX_SW(CONFIG_EVENTS, A0, ROM(73E8));
    PSX_SW(CONFIG_STACK, A2, ROM(73F0));
    PSX_JUMP(RA);
}

/* The stack top first, then the event count, then the thread count. */
PSX_ROUTINE(Zovirarodu_func_1FC073F8) {
    PSX_ENTER(Zovirarodu_func_1FC073F8);
    PSX_BLOCK(PSX_RSPAN(0x73F8, 0x7424, 3));
    PSX_LW(V0, CONFIG_STACK, ROM(73FC));
    PSX_SW(A2, V0, ROM(7404));
    PSX_LW(V0, CONFIG_EVENTS, ROM(7408));
    PSX_SW(A0, V0, ROM(7410));
    PSX_LW(V0, CONFIG_THREADS, ROM(7414));
    PSX_SW(A1, V0, ROM(741C));
    PSX_JUMP(RA);
}

PSX_ROUTINE(Zovirarodu_func_1FC07424) {
    PSX_ENTER(Zovirarodu_func_1FC07424);
    PSX_BLOCK(PSX_RSPAN(0x7424, 0x742C, 0));
    PSX_JUMP(RA);
}

/* Expansion hooks: when the ROM's first word is its own address and the
 * expansion region 1 holds the ROM's signature text, jump to the entry word
 * there with the caller's ra. */
#define EXPANSION_HOOK(name, start, entry_word, sig, b1, b2, b3, b4, b5)         \
    PSX_ENTER(name);                                                              \
    PSX_BLOCK(PSX_RSPAN(0x##start, 0x##b1, 1));                                   \
    PSX_LW(V0, 0xBFC00000u, ROM(start));                                          \
    RIF(V0 != 0xBFC00000u, b4, b1);                                               \
    RBLOCK(b1);                                                                   \
    A2 = (sig);                                                                   \
    A3 = 0xBFC09C40u;                                                             \
    RBLOCK(b2);                                                                   \
    PSX_LB(A0, A2);                                                               \
    PSX_LB(A1, A3);                                                               \
    A2 += 1u;                                                                     \
    RBLOCK(b3);                                                                   \
    if (A1 != A0) RGOTO(b4);                                                      \
    A3 += 1u;                                                                     \
    RIF(A0 != 0, b2, b5);                                                         \
    RBLOCK(b4);                                                                   \
    PSX_JUMP(RA);                                                                 \
    RBLOCK(b5);                                                                   \
    PSX_LW(T9, (entry_word), ROM(b5));                                            \
    PSX_JUMP(T9)

enum {
    C_7444 = PSX_RSPAN(0x7444, 0x744C, 0), C_744C = PSX_RSPAN(0x744C, 0x745C, 2),
    C_745C = PSX_RSPAN(0x745C, 0x7470, 0), C_7470 = PSX_RSPAN(0x7470, 0x7478, 0),
    C_7478 = PSX_RSPAN(0x7478, 0x7484, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0742C) {
    EXPANSION_HOOK(Zovirarodu_func_1FC0742C, 742C, 0x1F000080u, 0x1F000084u, 7444, 744C, 745C, 7470, 7478);
}

enum {
    C_749C = PSX_RSPAN(0x749C, 0x74A4, 0), C_74A4 = PSX_RSPAN(0x74A4, 0x74B4, 2),
    C_74B4 = PSX_RSPAN(0x74B4, 0x74C8, 0), C_74C8 = PSX_RSPAN(0x74C8, 0x74D0, 0),
    C_74D0 = PSX_RSPAN(0x74D0, 0x74DC, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC07484) {
    EXPANSION_HOOK(Zovirarodu_func_1FC07484, 7484, 0x1F000000u, 0x1F000004u, 749C, 74A4, 74B4, 74C8, 74D0);
}

/* ---- Boot-program launcher: the image from ROM 0xBFC0A500 to RAM
 * 0x80030000 in copies of at most 0x8000 bytes, the cache flush, then a
 * jump there with the caller's ra and the argument in a0. s0 the bytes
 * left, s1 the source, s2 the argument; the destination and the chunk are
 * kept at sp+16 and sp+24. ---- */

enum {
    C_7510 = PSX_RSPAN(0x7510, 0x7518, 0), C_7518 = PSX_RSPAN(0x7518, 0x7520, 0),
    C_7520 = PSX_RSPAN(0x7520, 0x7540, 4), C_7540 = PSX_RSPAN(0x7540, 0x7548, 0),
    C_7548 = PSX_RSPAN(0x7548, 0x754C, 1), C_754C = PSX_RSPAN(0x754C, 0x755C, 0),
    C_755C = PSX_RSPAN(0x755C, 0x7578, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC074DC) {
    PSX_ENTER(Zovirarodu_func_1FC074DC);
    PSX_BLOCK(PSX_RSPAN(0x74DC, 0x7510, 0));
    FRAME_OPEN(48);
    SAVE(32, S0, 74E0);
    SAVE(36, S1, 74E4);
    SAVE(40, S2, 74E8);
    SAVE(44, RA, 74EC);
    S2 = A0;
    S1 = 0xBFC0A500u;
    S0 = 0x13D44u;
    V0 = 0x80030000u;
    SAVE(16, V0, 7500);
    RBLOCK(7510);
    RIF(S0 != 0, 7540, 7518);
    RBLOCK(7518);
    RCALL(ROM(57F0), 7520);
    LOAD(RA, 44, 7520);
    LOAD(S1, 36, 7524);
    LOAD(S0, 32, 7528);
    A0 = S2;
    LOAD(S2, 40, 7530);
    SP += 48u;
    T9 = 0x80030000u;
    PSX_JUMP(T9);
    RBLOCK(7540);
    A2 = S0 < 0x8001u ? S0 : 0x8000u;
    RBLOCK(7548);
    LOAD(A0, 16, 7548);
    A1 = S1;
    SAVE(20, A1, 7548);
    SAVE(24, A2, 7548);
    RBLOCK(754C);
    RCALL(ROM(85D8), 755C);
    LOAD(A2, 24, 755C);
    LOAD(A0, 16, 7560);
    SAVE(16, A0 + A2, 7568);
    S1 += A2;
    S0 -= A2;
    RGOTO(7510);
}

/* ---- Start: the empty start-up routines, the banner on the debug port, the
 * start-up hook lists, the BIOS main and the exit routine with its result.
 * ---- */

enum {
    C_913C = PSX_RSPAN(0x913C, 0x9144, 0), C_9144 = PSX_RSPAN(0x9144, 0x914C, 0),
    C_914C = PSX_RSPAN(0x914C, 0x9158, 0), C_9158 = PSX_RSPAN(0x9158, 0x9160, 0),
    C_9160 = PSX_RSPAN(0x9160, 0x9168, 0), C_9168 = PSX_RSPAN(0x9168, 0x9170, 0),
    C_9170 = PSX_RSPAN(0x9170, 0x9178, 0), C_9178 = PSX_RSPAN(0x9178, 0x9180, 0),
    C_9180 = PSX_RSPAN(0x9180, 0x9190, 0), C_9190 = PSX_RSPAN(0x9190, 0x9198, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0912C) {
    PSX_ENTER(Zovirarodu_func_1FC0912C);
    PSX_BLOCK(PSX_RSPAN(0x912C, 0x913C, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 9130);
    RCALL(ROM(8370), 913C);
    RCALL(ROM(8398), 9144);
    RCALL(ROM(8330), 914C);
    A0 = 0xBFC09F4Cu;
    RCALL(ROM(8338), 9158);
    RCALL(ROM(83B8), 9160);
    RCALL(ROM(8378), 9168);
    RCALL(ROM(83A0), 9170);
    RCALL(ROM(8380), 9178);
    RCALL(ROM(83A8), 9180);
    A0 = A1 = A2 = 0;
    RCALL(ROM(0144), 9190);
    A0 = V0;
    PSX_CALL(ROM(0084), ROM(9198));
}

/* ---- Stop: a nonzero code ends in the loop at 0xBFC08390, a zero one in
 * the loop here, after the empty routine. ---- */

enum { C_9114 = PSX_RSPAN(0x9114, 0x911C, 0), C_911C = PSX_RSPAN(0x911C, 0x9124, 0), C_9124 = PSX_RSPAN(0x9124, 0x912C, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC09108) {
    PSX_ENTER(Zovirarodu_func_1FC09108);
    PSX_BLOCK(PSX_RSPAN(0x9108, 0x9114, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 910C);
    RIF(A0 == 0, 911C, 9114);
    RBLOCK(9114);
    RCALL(ROM(8390), 911C);
    RCALL(ROM(8388), 9124);
    RGOTO(9124);
}

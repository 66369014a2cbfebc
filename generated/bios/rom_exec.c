/* Executables: the 2048-byte header into RAM 0x8598 and its execution
 * parameters (header bytes 16..75) into an ExecRecord, loading the text,
 * the load-and-run service, the run routine (zero area, stack, gp, the
 * entry called with a0 = a1, a1 = a2) and the start routine of the boot
 * sequence. Files go through B0 0x32 (open), 0x34 (read) and 0x36 (close). */
#include "rom_services.h"

#define HEADER 0x8598u
#define PRINT ROM(4F64)
#define LOADER ROM(63E4)
#define RUN ROM(6634)

/* ---- Header reader: a short read returns its count, the record untouched.
 * ---- */

enum {
    C_6348 = PSX_RSPAN(0x6348, 0x6354, 0), C_6354 = PSX_RSPAN(0x6354, 0x6368, 1),
    C_6368 = PSX_RSPAN(0x6368, 0x636C, 1), C_636C = PSX_RSPAN(0x636C, 0x637C, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC06324) {
    PSX_ENTER(Zovirarodu_func_1FC06324);
    PSX_BLOCK(PSX_RSPAN(0x6324, 0x6348, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 6328);
    SAVE(28, A1, 632C);
    A1 = HEADER;
    A2 = 0x800u;
    KCALL(0xB0u, 0x34u, 6348);
    RIF((int32_t)V0 < 2048, 636C, 6354);
    RBLOCK(6354);
    LOAD(A0, 28, 6354);
    A1 = HEADER + 16u;
    A2 = 60;
    RCALL(ROM(85D8), 6368);
    V0 = 1;
    LOAD(RA, 20, 6368);
    SP += 24u;
    PSX_JUMP(RA);
    RBLOCK(636C);
    LOAD(RA, 20, 636C);
    SP += 24u;
    PSX_JUMP(RA);
}

/* ---- Header by path: open, header, close; 0 when the open fails. s1 keeps
 * the B0 vector. ---- */

enum {
    C_63A0 = PSX_RSPAN(0x63A0, 0x63A8, 0), C_63A8 = PSX_RSPAN(0x63A8, 0x63B8, 1),
    C_63B8 = PSX_RSPAN(0x63B8, 0x63CC, 1), C_63CC = PSX_RSPAN(0x63CC, 0x63E4, 3),
};
PSX_ROUTINE(Zovirarodu_func_1FC0637C) {
    PSX_ENTER(Zovirarodu_func_1FC0637C);
    PSX_BLOCK(PSX_RSPAN(0x637C, 0x63A0, 0));
    FRAME_OPEN(40);
    SAVE(28, S0, 6380);
    SAVE(32, S1, 6384);
    SAVE(36, RA, 6388);
    SAVE(44, A1, 638C);
    S1 = 0xB0u;
    A1 = 1;
    T1 = 0x32u;
    RCALL(S1, 63A0);
    S0 = 0;
    RIF((int32_t)V0 < 0, 63CC, 63A8);
    RBLOCK(63A8);
    LOAD(A1, 44, 63A8);
    A0 = V0;
    SAVE(16, V0, 63B0);
    RCALL(ROM(6324), 63B8);
    T1 = 0x36u;
    S0 = V0;
    LOAD(A0, 16, 63C0);
    RCALL(S1, 63CC);
    V0 = S0;
    LOAD(RA, 36, 63CC);
    LOAD(S1, 32, 63D0);
    LOAD(S0, 28, 63D4);
    SP += 40u;
    PSX_JUMP(RA);
}

/* ---- Loader: open, header, the text read to the record's load address
 * (its result is not checked), close, the cache flush; any nonzero header
 * result counts as success. s1 the record, s2 the B0 vector. ---- */

enum {
    C_640C = PSX_RSPAN(0x640C, 0x6414, 0), C_6414 = PSX_RSPAN(0x6414, 0x6424, 0),
    C_6424 = PSX_RSPAN(0x6424, 0x6430, 0), C_6430 = PSX_RSPAN(0x6430, 0x643C, 1),
    C_643C = PSX_RSPAN(0x643C, 0x6458, 0), C_6458 = PSX_RSPAN(0x6458, 0x646C, 3),
    C_646C = PSX_RSPAN(0x646C, 0x647C, 1), C_647C = PSX_RSPAN(0x647C, 0x6484, 0),
    C_6484 = PSX_RSPAN(0x6484, 0x648C, 4),
};
PSX_ROUTINE(Zovirarodu_func_1FC063E4) {
    PSX_ENTER(Zovirarodu_func_1FC063E4);
    PSX_BLOCK(PSX_RSPAN(0x63E4, 0x640C, 0));
    FRAME_OPEN(40);
    SAVE(24, S0, 63E8);
    SAVE(28, S1, 63EC);
    SAVE(32, S2, 63F0);
    SAVE(36, RA, 63F4);
    S1 = A1;
    S2 = 0xB0u;
    A1 = 1;
    T1 = 0x32u;
    RCALL(S2, 640C);
    S0 = 0;
    RIF((int32_t)V0 < 0, 643C, 6414);
    RBLOCK(6414);
    SAVE(16, V0, 6414);
    A0 = V0;
    A1 = S1;
    RCALL(ROM(6324), 6424);
    S0 = V0;
    RIF(S0 == 0, 6430, 6458);
    RBLOCK(6430);
    LOAD(A0, 16, 6430);
    T1 = 0x36u;
    RCALL(S2, 643C);
    RGOTO(6484);
    RBLOCK(6458);
    LOAD(A0, 16, 6458);
    PSX_LW(A1, S1 + 8u, ROM(645C));
    PSX_LW(A2, S1 + 12u, ROM(6460));
    T1 = 0x34u;
    RCALL(S2, 646C);
    LOAD(A0, 16, 646C);
    T1 = 0x36u;
    RCALL(S2, 647C);
    RCALL(ROM(57F0), 6484);
    V0 = S0;
    LOAD(RA, 36, 6484);
    LOAD(S2, 32, 6488);
    LOAD(S1, 28, 648C);
    LOAD(S0, 24, 6490);
    SP += 40u;
    PSX_JUMP(RA);
}

/* ---- Run: the caller's s0, ra, sp, fp and gp into the record, the zero
 * area cleared in words (trapping adds), the stack when one is given, gp,
 * then the entry with a0 = a1 and a1 = a2; 1 when the program returns (s0
 * must still be the record). ---- */

enum {
    C_6658 = PSX_RSPAN(0x6658, 0x665C, 1), C_665C = PSX_RSPAN(0x665C, 0x666C, 0),
    C_666C = PSX_RSPAN(0x666C, 0x6674, 1), C_6674 = PSX_RSPAN(0x6674, 0x6684, 1),
    C_6684 = PSX_RSPAN(0x6684, 0x6694, 1), C_6694 = PSX_RSPAN(0x6694, 0x66B0, 5),
};
PSX_ROUTINE(Zovirarodu_func_1FC06634) {
    PSX_ENTER(Zovirarodu_func_1FC06634);
    PSX_BLOCK(PSX_RSPAN(0x6634, 0x6658, 2));
    PSX_SW(A0 + 56u, S0, ROM(6634));
    PSX_SW(A0 + 52u, RA, ROM(6638));
    PSX_SW(A0 + 40u, SP, ROM(663C));
    PSX_SW(A0 + 44u, FP, ROM(6640));
    PSX_SW(A0 + 48u, GP, ROM(6644));
    PSX_LW(T0, A0 + 28u, ROM(6648));
    PSX_LW(T3, A0 + 32u, ROM(664C));
    S0 = A0;
    RIF(T0 == 0, 666C, 6658);
    RBLOCK(6658);
    PSX_LW(T1, A0 + 24u, ROM(6658));
    RBLOCK(665C); /* the zero area, a word at a time */
    PSX_ADD(T0, T0, 0xFFFFFFFCu, ROM(665C));
    PSX_SW(T1, 0, ROM(6660));
    PSX_ADD(T1, T1, 4u, ROM(6664));
    RIF((int32_t)T0 > 0, 665C, 666C);
    RBLOCK(666C);
    PSX_LW(T2, S0, ROM(666C));
    RIF(T3 == 0, 6684, 6674);
    RBLOCK(6674);
    PSX_LW(T1, S0 + 36u, ROM(6674));
    PSX_ADD(SP, T3, T1, ROM(667C));
    FP = SP;
    RBLOCK(6684);
    PSX_LW(GP, S0 + 4u, ROM(6684));
    A0 = A1;
    A1 = A2;
    RCALL(T2, 6694);
    PSX_LW(RA, S0 + 52u, ROM(6694));
    PSX_LW(SP, S0 + 40u, ROM(6698));
    PSX_LW(FP, S0 + 44u, ROM(669C));
    PSX_LW(GP, S0 + 48u, ROM(66A0));
    PSX_LW(S0, S0 + 56u, ROM(66A4));
    V0 = 1;
    PSX_JUMP(RA);
}

/* ---- Start: interrupts on and off again, the display enabled, then the
 * run routine with the record. ---- */

PSX_ROUTINE(Zovirarodu_func_1FC06C54) {
    PSX_ENTER(Zovirarodu_func_1FC06C54);
    PSX_BLOCK(PSX_RSPAN(0x6C54, 0x6C7C, 0));
    V1 = A0;
    A0 = 2;
    PSX_SYSCALL(ROM(6C5C));
    A0 = 1;
    PSX_SYSCALL(ROM(6C64));
    V0 = 0x1F800000u;
    PSX_SW(V0 + 0x1814u, 0x03000000u, ROM(6C70));
    A0 = V1;
    PSX_JUMP(RUN);
}

/* ---- Load and run: the path copied to the stack with everything from the
 * colon on in upper case and ";1" added when it has no ';', the load into
 * the service's record at RAM 0x8558 and the run with the given stack.
 * After a failed load or a return: a message, a second load from the path
 * at guest address 0 with the saved stack words, and at the end a message
 * and a loop for ever. The buffer holds 36 bytes; a path that does not fit
 * (with its suffix) is loaded as the empty path, so it fails to load. ---- */

enum {
    C_64BC = PSX_RSPAN(0x64BC, 0x64CC, 1), C_64CC = PSX_RSPAN(0x64CC, 0x64D4, 0),
    C_64D4 = PSX_RSPAN(0x64D4, 0x64DC, 0), C_64DC = PSX_RSPAN(0x64DC, 0x64E4, 0),
    C_64E4 = PSX_RSPAN(0x64E4, 0x64F4, 0), C_64F4 = PSX_RSPAN(0x64F4, 0x6500, 0),
    C_6500 = PSX_RSPAN(0x6500, 0x650C, 0), C_650C = PSX_RSPAN(0x650C, 0x6514, 1),
    C_6514 = PSX_RSPAN(0x6514, 0x6524, 0), C_6524 = PSX_RSPAN(0x6524, 0x652C, 0),
    C_652C = PSX_RSPAN(0x652C, 0x6560, 2), C_6560 = PSX_RSPAN(0x6560, 0x6568, 0),
    C_6568 = PSX_RSPAN(0x6568, 0x657C, 0), C_657C = PSX_RSPAN(0x657C, 0x6580, 0),
    C_6580 = PSX_RSPAN(0x6580, 0x658C, 0), C_658C = PSX_RSPAN(0x658C, 0x65A0, 0),
    C_65A0 = PSX_RSPAN(0x65A0, 0x65A8, 0), C_65A8 = PSX_RSPAN(0x65A8, 0x65C8, 2),
    C_65C8 = PSX_RSPAN(0x65C8, 0x65CC, 0), C_65CC = PSX_RSPAN(0x65CC, 0x65D4, 0),
    C_65D4 = PSX_RSPAN(0x65D4, 0x65DC, 0), C_65DC = PSX_RSPAN(0x65DC, 0x65E8, 0),
    C_65E8 = PSX_RSPAN(0x65E8, 0x65F0, 0), C_65F0 = PSX_RSPAN(0x65F0, 0x65F4, 0),
    C_65F4 = PSX_RSPAN(0x65F4, 0x6604, 0), C_6604 = PSX_RSPAN(0x6604, 0x6618, 0),
    C_6618 = PSX_RSPAN(0x6618, 0x6620, 0), C_6620 = PSX_RSPAN(0x6620, 0x662C, 0),
    C_662C = PSX_RSPAN(0x662C, 0x6634, 0),
};
#define PATH_ROOM 36u
PSX_ROUTINE(Zovirarodu_func_1FC0648C) {
    PSX_ENTER(Zovirarodu_func_1FC0648C);
    PSX_BLOCK(PSX_RSPAN(0x648C, 0x64BC, 0));
    FRAME_OPEN(80);
    for (uint32_t i = 0; i < 6u; ++i) SAVE(52u + 4u * i, r[16 + i], 6490);
    SAVE(76, RA, 64A8);
    S2 = A1;
    S1 = A2;
    T0 = SP + 16u; /* the copy's position */
    T1 = 0;        /* the colon has been seen */
    T2 = 0;        /* bytes copied */
    RBLOCK(64BC);
    PSX_LB(V0, A0);
    A0 += 1u;
    if (T2 >= PATH_ROOM) {
        PSX_SB(SP + 16u, 0, ROM(64C4));
        RGOTO(652C);
    }
    RBLOCK(64CC);
    RIF(V0 == 0x3Au, 64D4, 64DC);
    RBLOCK(64D4);
    T1 = 1;
    RBLOCK(64DC);
    RIF(T1 != 0 && V0 - 0x61u < 26u, 64E4, 64F4);
    RBLOCK(64E4);
    V0 &= 0xDFu;
    RBLOCK(64F4);
    PSX_SB(T0, V0, ROM(64F4));
    T0 += 1u;
    T2 += 1u;
    RIF(V0 != 0, 64BC, 6500);
    RBLOCK(6500); /* a ';' in the path? */
    V1 = SP + 16u;
    RBLOCK(650C);
    PSX_LB(V0, V1);
    RIF(V0 == 0x3Bu, 652C, 6514);
    RBLOCK(6514);
    V1 += 1u;
    RIF(V0 != 0, 650C, 6524);
    RBLOCK(6524);
    if (T2 + 2u > PATH_ROOM) PSX_SB(SP + 16u, 0, ROM(6524));
    RIF(T2 + 2u > PATH_ROOM, 652C, 65DC);
    RBLOCK(652C);
    S5 = S4 = S3 = 0x10000u;
    S0 = 0x8558u;
    PSX_LW(V0, 0x8578u, ROM(6534));
    PSX_SW(0x8554u, V0, ROM(6538));
    PSX_LW(V0, 0x857Cu, ROM(653C));
    PSX_SW(0x8550u, V0, ROM(6540));
    A0 = 2;
    PSX_SYSCALL(ROM(6550));
    A0 = SP + 16u;
    A1 = S0;
    RCALL(LOADER, 6560);
    RIF(V0 == 0, 6618, 6568);
    RBLOCK(6568);
    PSX_SW(S0 + 32u, S2, ROM(6568));
    PSX_SW(S0 + 36u, S1, ROM(656C));
    A0 = S0;
    A1 = 1;
    A2 = 0;
    RCALL(RUN, 657C);
    RBLOCK(6580);
    A0 = 0xBFC09A4Cu;
    A1 = 0;
    RCALL(PRINT, 658C);
    A0 = 2;
    PSX_SYSCALL(ROM(6590));
    A0 = 0;
    A1 = S0;
    RCALL(LOADER, 65A0);
    RIF(V0 == 0, 65CC, 65A8);
    RBLOCK(65A8);
    PSX_LW(V0, 0x8554u, ROM(65A8));
    PSX_SW(S0 + 32u, V0, ROM(65AC));
    PSX_LW(V0, 0x8550u, ROM(65B0));
    PSX_SW(S0 + 36u, V0, ROM(65B4));
    A0 = S0;
    A1 = 1;
    A2 = 0;
    RCALL(RUN, 65C8);
    RBLOCK(65CC);
    A0 = 0xBFC09A68u;
    RCALL(PRINT, 65D4);
    RGOTO(65D4);
    RBLOCK(65DC); /* the suffix ";1" at the terminator */
    V1 -= 1u;
    RBLOCK(65E8);
    V0 = 0x3Bu;
    PSX_SB(V1, V0, ROM(65E8));
    RBLOCK(65F0);
    RBLOCK(65F4);
    V0 = 0x31u;
    PSX_SB(V1 + 1u, V0, ROM(65F4));
    RBLOCK(6604);
    PSX_SB(V1 + 2u, 0, ROM(6604));
    RGOTO(652C);
    RBLOCK(6618); /* the load failed */
    A0 = 0xBFC09A3Cu;
    RBLOCK(6620);
    RCALL(PRINT, 662C);
    RGOTO(6580);
}

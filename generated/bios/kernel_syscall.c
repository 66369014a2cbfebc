/* Kernel RAM 0x1E58-0x2088: counter interrupt masking and clearing, linking
 * and unlinking handler-chain elements, and the system-call handler with its
 * small continuation routines. Block layouts follow the routines' resume
 * points. */
#include "zovirarodu_routines.h"

#include "guest_registers.h"
enum { C_1E58 = PSX_KSPAN(0x1E58, 0x1E8C, 2) };

/* I_MASK &= ~(counter interrupt bit of a0), the bit from the ROM table. */
PSX_ROUTINE(Zovirarodu_func_00001E58) {
    PSX_ENTER(Zovirarodu_func_00001E58);
    PSX_BLOCK(C_1E58);
    PSX_LW(V0, 0xBFC0A2CCu + 4u * (A0 & 0xFFFFu), 0x1E68u);
    uint32_t mask;
    PSX_LW(mask, 0xBF801074u, 0x1E74u);
    PSX_SW(0xBF801074u, mask & ~V0, 0x1E80u);
    V0 = 1;
    PSX_JUMP(RA);
}

enum {
    C_1E8C = PSX_KSPAN(0x1E8C, 0x1E9C, 0),
    C_1E9C = PSX_KSPAN(0x1E9C, 0x1EB0, 0),
    C_1EB0 = PSX_KSPAN(0x1EB0, 0x1EB8, 0),
};

/* Counter a0 (low half) value = 0; v0 = 1, or 0 for a0 >= 3. */
PSX_ROUTINE(Zovirarodu_func_00001E8C) {
    PSX_ENTER(Zovirarodu_func_00001E8C);
    PSX_BLOCK(C_1E8C);
    A0 &= 0xFFFFu;
    PSX_GOTO_IF(A0 >= 3u, L_00001EB0, 0x1EB0u, 0x1E9Cu);
L_00001E9C:
    PSX_BLOCK(C_1E9C);
    PSX_SH(0xBF801100u + 16u * A0, 0, 0x1EA4u);
    V0 = 1;
    PSX_JUMP(RA);
L_00001EB0:
    PSX_BLOCK(C_1EB0);
    V0 = 0;
    PSX_JUMP(RA);
}

enum { C_1EB8 = PSX_KSPAN(0x1EB8, 0x1EDC, 2) };

/* Links element a1 at the head of class a0. */
PSX_ROUTINE(Zovirarodu_func_00001EB8) {
    PSX_ENTER(Zovirarodu_func_00001EB8);
    PSX_BLOCK(C_1EB8);
    uint32_t table, old;
    PSX_LW(table, 0x100u, 0x1EB8u);
    const uint32_t entry = table + 8u * A0;
    PSX_LW(old, entry, 0x1EC4u);
    PSX_SW(entry, A1, 0x1ECCu);
    PSX_SW(A1, old, 0x1ED0u);
    V0 = 0;
    PSX_JUMP(RA);
}

enum {
    C_1EDC = PSX_KSPAN(0x1EDC, 0x1EFC, 2),
    C_1EFC = PSX_KSPAN(0x1EFC, 0x1F04, 0),
    C_1F04 = PSX_KSPAN(0x1F04, 0x1F10, 1),
    C_1F10 = PSX_KSPAN(0x1F10, 0x1F20, 1),
    C_1F20 = PSX_KSPAN(0x1F20, 0x1F24, 0),
    C_1F24 = PSX_KSPAN(0x1F24, 0x1F2C, 0),
    C_1F2C = PSX_KSPAN(0x1F2C, 0x1F3C, 1),
    C_1F3C = PSX_KSPAN(0x1F3C, 0x1F40, 0),
    C_1F40 = PSX_KSPAN(0x1F40, 0x1F48, 1),
    C_1F48 = PSX_KSPAN(0x1F48, 0x1F5C, 0),
    C_1F5C = PSX_KSPAN(0x1F5C, 0x1F64, 0),
    C_1F64 = PSX_KSPAN(0x1F64, 0x1F6C, 0),
};

/* Unlinks element a1 from class a0: v0 = a1 when found, else 0. The walk
 * keeps prev in a2, the class entry in a3 and cur in v1. */
PSX_ROUTINE(Zovirarodu_func_00001EDC) {
    PSX_ENTER(Zovirarodu_func_00001EDC);
#define prev (&r[PSX_REG_A2])
#define entry (&r[PSX_REG_A3])
    PSX_BLOCK(C_1EDC);
    {
        uint32_t table;
        PSX_LW(table, 0x100u, 0x1EDCu);
        *entry = table + 8u * A0;
        PSX_LW(V1, *entry, 0x1EECu); /* head */
        V0 = 0;
        PSX_GOTO_IF(V1 == 0, L_00001F64, 0x1F64u, 0x1EFCu);
    }
L_00001EFC:
    PSX_BLOCK(C_1EFC);
    PSX_GOTO_IF(V1 != A1, L_00001F10, 0x1F10u, 0x1F04u);
L_00001F04: {
    PSX_BLOCK(C_1F04);
    uint32_t next;
    PSX_LW(next, V1, 0x1F04u);
    PSX_SW(*entry, next, 0x1F0Cu);
    V0 = V1;
    PSX_GOTO(L_00001F5C, 0x1F5Cu);
}
L_00001F10:
    PSX_BLOCK(C_1F10);
    *prev = V1;
    PSX_LW(V1, V1, 0x1F14u);
L_00001F20:
    PSX_BLOCK(C_1F20);
    PSX_GOTO_IF(V1 == A1, L_00001F40, 0x1F40u, 0x1F24u);
L_00001F24:
    PSX_BLOCK(C_1F24);
    /* The chain's end: a1 = 0 would match it, so the end is tested first. */
    PSX_GOTO_IF(V1 == 0, L_00001F64, 0x1F64u, 0x1F2Cu);
L_00001F2C:
    PSX_BLOCK(C_1F2C);
    *prev = V1;
    PSX_LW(V1, V1, 0x1F30u);
    PSX_GOTO(L_00001F20, 0x1F20u);
L_00001F3C:
    PSX_BLOCK(C_1F3C);
L_00001F40: {
    PSX_BLOCK(C_1F40);
    if (V1 == 0) PSX_GOTO(L_00001F64, 0x1F64u);
    uint32_t next;
    PSX_LW(next, V1, 0x1F40u);
    PSX_SW(*prev, next, 0x1F44u);
}
L_00001F48:
    PSX_BLOCK(C_1F48);
    V0 = V1;
L_00001F5C:
    PSX_BLOCK(C_1F5C);
    PSX_JUMP(RA);
L_00001F64:
    PSX_BLOCK(C_1F64);
    V0 = 0;
    PSX_JUMP(RA);
#undef prev
#undef entry
}

enum {
    C_1F6C = PSX_KSPAN(0x1F6C, 0x1F94, 3),
    C_1F94 = PSX_KSPAN(0x1F94, 0x1FA4, 0),
    C_1FA4 = PSX_KSPAN(0x1FA4, 0x1FC4, 2),
    C_1FC4 = PSX_KSPAN(0x1FC4, 0x1FCC, 0),
    C_1FCC = PSX_KSPAN(0x1FCC, 0x1FD4, 0),
    C_1FD4 = PSX_KSPAN(0x1FD4, 0x1FDC, 0),
    C_1FDC = PSX_KSPAN(0x1FDC, 0x1FE8, 0),
    C_1FE8 = PSX_KSPAN(0x1FE8, 0x1FF4, 0),
    C_1FF4 = PSX_KSPAN(0x1FF4, 0x1FFC, 0),
    C_1FFC = PSX_KSPAN(0x1FFC, 0x2000, 0),
};

/* The system-call handler, first handler of the class-0 element. v0 holds
 * the running thread's record throughout. */
PSX_ROUTINE(Zovirarodu_func_00001F6C) {
    PSX_ENTER(Zovirarodu_func_00001F6C);
    PSX_BLOCK(C_1F6C);
    {
        uint32_t cause;
        PSX_LW(A0, 0x108u, 0x1F6Cu);
        PSX_LW(V0, A0, 0x1F74u);
        PSX_LW(cause, V0 + 0x98u, 0x1F7Cu);
        V1 = cause & 0x3Cu;
        if (V1 == 0) PSX_JUMP(0x2070u); /* interrupt: nothing to do here */
        psx_frame_transfer_check(ctx, 0x1F94u);
    }
L_00001F94:
    PSX_BLOCK(C_1F94);
    SP -= 24u;
    PSX_SW(SP + 20u, RA, 0x1F98u);
    if (V1 != 0x20u) PSX_JUMP(0x2058u); /* neither interrupt nor system call */
    psx_frame_transfer_check(ctx, 0x1FA4u);
L_00001FA4: {
    PSX_BLOCK(C_1FA4);
    uint32_t resume;
    PSX_LW(resume, V0 + 0x88u, 0x1FA4u);
    PSX_SW(V0 + 0x88u, resume + 4u, 0x1FACu); /* never run the SYSCALL twice */
    PSX_LW(A0, V0 + 0x18u, 0x1FB0u);         /* the call number: saved a0 */
    PSX_GOTO_IF(A0 == 0, L_00001FF4, 0x1FF4u, 0x1FC4u);
}
L_00001FC4:
    PSX_BLOCK(C_1FC4);
    if (A0 == 1) PSX_JUMP(0x2014u);
    psx_frame_transfer_check(ctx, 0x1FCCu);
L_00001FCC:
    PSX_BLOCK(C_1FCC);
    if (A0 == 2) PSX_JUMP(0x2030u);
    psx_frame_transfer_check(ctx, 0x1FD4u);
L_00001FD4:
    PSX_BLOCK(C_1FD4);
    if (A0 == 3) PSX_JUMP(0x203Cu);
    psx_frame_transfer_check(ctx, 0x1FDCu);
L_00001FDC:
    PSX_BLOCK(C_1FDC);
    A0 = 0xF0000010u;
    A1 = 0x4000u;
    PSX_CALL(0x2610u, 0x1FE8u);
L_00001FE8:
    PSX_BLOCK(C_1FE8);
    PSX_GOTO(L_00001FF4, 0x1FF4u);
L_00001FF4:
    PSX_BLOCK(C_1FF4);
    PSX_CALL(0x29CCu, 0x1FFCu); /* the restore does not come back */
L_00001FFC:
    PSX_BLOCK(C_1FFC);
    PSX_JUMP(0x2000u);
}

/* 0x2000-0x2010: the common end of every system call, a call of the
 * restore routine. Each piece continues at the next. */
enum { C_ONE = PSX_KCOST(1, 0) };

PSX_ROUTINE(Zovirarodu_func_00002000) {
    PSX_ENTER(Zovirarodu_func_00002000);
    PSX_BLOCK(C_ONE);
    PSX_JUMP(0x2004u);
}
PSX_ROUTINE(Zovirarodu_func_00002004) {
    PSX_ENTER(Zovirarodu_func_00002004);
    PSX_BLOCK(C_ONE);
    PSX_JUMP(0x2008u);
}
PSX_ROUTINE(Zovirarodu_func_00002008) {
    PSX_ENTER(Zovirarodu_func_00002008);
    PSX_BLOCK(C_ONE);
    PSX_JUMP(0x200Cu);
}
PSX_ROUTINE(Zovirarodu_func_0000200C) {
    PSX_ENTER(Zovirarodu_func_0000200C);
    PSX_BLOCK(C_ONE);
    PSX_JUMP(0x2010u);
}
enum { C_2010 = PSX_KSPAN(0x2010, 0x2014, 0) };
PSX_ROUTINE(Zovirarodu_func_00002010) {
    PSX_ENTER(Zovirarodu_func_00002010);
    PSX_BLOCK(C_2010);
    PSX_CALL(0x29CCu, 0x2018u);
}

/* System call 1: saved v0 = whether interrupts were on (SR bits 2 and 10
 * both set), saved SR loses both bits. */
enum { C_2014 = PSX_KSPAN(0x2014, 0x2020, 1), C_2020 = PSX_KSPAN(0x2020, 0x2024, 0), C_2024 = PSX_KSPAN(0x2024, 0x2030, 0) };
PSX_ROUTINE(Zovirarodu_func_00002014) {
    PSX_ENTER(Zovirarodu_func_00002014);
    PSX_BLOCK(C_2014);
    PSX_LW(V1, V0 + 0x94u, 0x2014u);
    A1 = (V1 & 0x404u) == 0x404u;
    PSX_JUMP(0x2020u);
}
PSX_ROUTINE(Zovirarodu_func_00002020) {
    PSX_ENTER(Zovirarodu_func_00002020);
    PSX_BLOCK(C_2020);
L_00002024:
    PSX_BLOCK(C_2024);
    PSX_SW(V0 + 0x10u, A1, 0x2024u);
    PSX_SW(V0 + 0x94u, V1 & ~0x404u, 0x2028u);
    PSX_JUMP(0x2000u);
}

/* System call 2: saved SR gains bits 2 and 10. */
enum { C_2030 = PSX_KSPAN(0x2030, 0x2038, 1), C_2038 = PSX_KSPAN(0x2038, 0x203C, 0) };
PSX_ROUTINE(Zovirarodu_func_00002030) {
    PSX_ENTER(Zovirarodu_func_00002030);
    PSX_BLOCK(C_2030);
    PSX_LW(V1, V0 + 0x94u, 0x2030u);
L_00002038:
    PSX_BLOCK(C_2038);
    PSX_SW(V0 + 0x94u, V1 | 0x404u, 0x2038u);
    PSX_JUMP(0x2000u);
}

/* System call 3: the process block names the record in saved a1; the
 * caller's record gets v0 = 1. */
PSX_ROUTINE(Zovirarodu_func_0000203C) {
    PSX_ENTER(Zovirarodu_func_0000203C);
    PSX_BLOCK(C_ONE);
    PSX_JUMP(0x2040u);
}
PSX_ROUTINE(Zovirarodu_func_00002040) {
    PSX_ENTER(Zovirarodu_func_00002040);
    PSX_BLOCK(C_ONE);
    PSX_JUMP(0x2044u);
}
enum { C_2044 = PSX_KSPAN(0x2044, 0x2050, 2), C_2050 = PSX_KSPAN(0x2050, 0x2058, 0) };
PSX_ROUTINE(Zovirarodu_func_00002044) {
    PSX_ENTER(Zovirarodu_func_00002044);
    PSX_BLOCK(C_2044);
    PSX_LW(A1, V0 + 0x1Cu, 0x2044u);
    PSX_LW(A0, 0x108u, 0x2048u);
L_00002050:
    PSX_BLOCK(C_2050);
    PSX_SW(A0, A1, 0x2050u);
    PSX_SW(V0 + 0x10u, 1u, 0x2054u);
    PSX_JUMP(0x2000u);
}

/* Neither interrupt nor system call: event 0xF0000010 / 0x1000, then A0
 * function 0x40 as a tail call. */
enum { C_2058 = PSX_KSPAN(0x2058, 0x2060, 0), C_2060 = PSX_KSPAN(0x2060, 0x2070, 1) };
PSX_ROUTINE(Zovirarodu_func_00002058) {
    PSX_ENTER(Zovirarodu_func_00002058);
    PSX_BLOCK(C_2058);
    A0 = 0xF0000010u;
    A1 = 0x1000u;
    PSX_CALL(0x2610u, 0x2060u);
}
PSX_ROUTINE(Zovirarodu_func_00002060) {
    PSX_ENTER(Zovirarodu_func_00002060);
    PSX_BLOCK(C_2060);
    PSX_LW(RA, SP + 20u, 0x2060u);
    SP += 24u;
    r[9] = 0x40u;
    PSX_JUMP(0xA0u);
}

/* Interrupts: back to the chain walk with v0 = 0. */
enum { C_2070 = PSX_KSPAN(0x2070, 0x2074, 0), C_2074 = PSX_KSPAN(0x2074, 0x207C, 0) };
PSX_ROUTINE(Zovirarodu_func_00002070) {
    PSX_ENTER(Zovirarodu_func_00002070);
    PSX_BLOCK(C_2070);
L_00002074:
    PSX_BLOCK(C_2074);
    V0 = 0;
    PSX_JUMP(RA);
}

/* Links the system-call element at 0x463C into class a0. */
enum { C_207C = PSX_KSPAN(0x207C, 0x2088, 0) };
PSX_ROUTINE(Zovirarodu_func_0000207C) {
    PSX_ENTER(Zovirarodu_func_0000207C);
    PSX_BLOCK(C_207C);
    A1 = 0x463Cu;
    PSX_JUMP(0x1EB8u);
}

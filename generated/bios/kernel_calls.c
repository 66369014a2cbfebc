/* Kernel-call table dispatchers (the vector stubs at 0xA0, 0xB0 and 0xC0
 * lead here), the reporter of unimplemented calls and the forwarder to A0
 * function 0x3F. The tables are image data in guest RAM; no bound is applied
 * to the function number in t1. */
#include "zovirarodu_routines.h"

#include "guest_registers.h"
/* addiu t0, zero, base; sll t2, t1, 2; add t2, t2, t0; lw t2, 0(t2);
 * nop; nop; jr t2; addiu t0, zero, letter */
enum { C_TABLE = PSX_KCOST(8, 1), C_FOURTH = PSX_KCOST(7, 1) };

#define TABLE_DISPATCH(base, letter, load_pc)   \
    do {                                        \
        PSX_BLOCK(C_TABLE);                     \
        T0 = (base);                            \
        T2 = T1 << 2;                           \
        PSX_ADD(T2, T2, T0, (load_pc) - 4u);    \
        PSX_LW(T2, T2, (load_pc));              \
        T0 = (letter);                          \
        PSX_JUMP(T2);                           \
    } while (0)

PSX_ROUTINE(Zovirarodu_func_00002A80) {
    PSX_ENTER(Zovirarodu_func_00002A80);
    TABLE_DISPATCH(0x200u, 0xA0u, 0x2A8Cu);
}

PSX_ROUTINE(Zovirarodu_func_00002AA0) {
    PSX_ENTER(Zovirarodu_func_00002AA0);
    TABLE_DISPATCH(0x49CCu, 0xB0u, 0x2AACu);
}

PSX_ROUTINE(Zovirarodu_func_00002AC0) {
    PSX_ENTER(Zovirarodu_func_00002AC0);
    TABLE_DISPATCH(0x494Cu, 0xC0u, 0x2ACCu);
}

/* The fourth table: t0 keeps the table base. */
PSX_ROUTINE(Zovirarodu_func_00002AE0) {
    PSX_ENTER(Zovirarodu_func_00002AE0);
    PSX_BLOCK(C_FOURTH);
    T0 = 0x4B7Cu;
    T2 = T1 << 2;
    PSX_ADD(T2, T2, T0, 0x2AE8u);
    PSX_LW(T2, T2, 0x2AECu);
    PSX_JUMP(T2);
}

enum { C_2AFC = PSX_KSPAN(0x2AFC, 0x2B14, 0) };

/* Unimplemented function: table letter, number and the caller's return
 * address go to the ROM reporter, which reports and stops. */
PSX_ROUTINE(Zovirarodu_func_00002AFC) {
    PSX_ENTER(Zovirarodu_func_00002AFC);
    PSX_BLOCK(C_2AFC);
    r[PSX_REG_A0] = T0;
    r[PSX_REG_A1] = T1;
    r[PSX_REG_A2] = r[PSX_REG_RA];
    PSX_JUMP(0xBFC05C8Cu);
}

enum { C_2B14 = PSX_KSPAN(0x2B14, 0x2B20, 0) };

/* A0 function 0x3F with the caller's arguments and return address. */
PSX_ROUTINE(Zovirarodu_func_00002B14) {
    PSX_ENTER(Zovirarodu_func_00002B14);
    PSX_BLOCK(C_2B14);
    T1 = 0x3Fu;
    PSX_JUMP(0xA0u);
}

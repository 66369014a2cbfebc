/* The reset vector and the start-up that runs from it (memory control, cache
 * set-up, the kernel copied into RAM 0x500..0x4B9F and its variables cleared
 * up to 0xB15B, the stack, the ROM's runtime start-up), the BIOS main
 * program, the exit routine with its handlers, and the fatal halts, which
 * print two messages, write post code 0 and spin for ever (interrupts are
 * still taken on every pass). */
#include "rom_services.h"

#define IO 0x1F800000u
#define PRINTF ROM(91EC)

/* ---- Reset vector: ROM delay and RAM size, then the start-up. ---- */

enum {
    C_0000 = PSX_RSPAN(0x0000, 0x0078, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC00000) {
    PSX_ENTER(Zovirarodu_func_1FC00000);
    PSX_BLOCK(C_0000);
    T0 = 0x0013243Fu;
    AT = IO;
    PSX_SW(AT + 0x1010u, T0, ROM(000C));
    T0 = 0x00000B88u;
    PSX_SW(AT + 0x1060u, T0, ROM(001C));
    PSX_JUMP(ROM(01AC));
}

/* ---- Exit: the registered handlers by index (the count byte is read again
 * on every pass, so a handler may add one), then the ROM's terminate, whose
 * return address is the handler call. ---- */

enum {
    C_0084 = PSX_RSPAN(0x0084, 0x00B8, 0), C_00B8 = PSX_RSPAN(0x00B8, 0x00E8, 1),
    C_00E8 = PSX_RSPAN(0x00E8, 0x00FC, 1), C_00FC = PSX_RSPAN(0x00FC, 0x0118, 2),
    C_0118 = PSX_RSPAN(0x0118, 0x0144, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC00084) {
    PSX_ENTER(Zovirarodu_func_1FC00084);
    PSX_BLOCK(C_0084);
    FRAME_OPEN(40);
    SAVE(0x1C, S2, 0088);
    SAVE(0x18, S1, 008C);
    SAVE(0x20, S3, 0090);
    SAVE(0x14, S0, 0094);
    SAVE(0x24, RA, 0098);
    SAVE(0x28, A0, 009C);
    S2 = 0xB054u;
    S1 = 0xB0D4u;
    S3 = 0x00010000u;
    S0 = 0;
    RBLOCK(00B8);
    PSX_LBU(V0, 0xB154u);
    RIF(S0 < V0, 00FC, 00E8);
    RBLOCK(00E8);
    LOAD(A0, 0x28, 00E8);
    RCALL(ROM(9108), 00FC);
    PSX_LW(T9, S1 + 4u * S0, ROM(00FC));
    PSX_LW(A0, S2 + 4u * S0, ROM(0104));
    S0 += 1u;
    RCALL(T9, 0118);
    S0 &= 0xFFu;
    RGOTO(00B8);
}

/* ---- BIOS main program: post codes, sound off, the expansion check, the
 * boot. No epilogue: a boot that returns runs into 0x1FC0019C. ---- */

enum {
    C_0144 = PSX_RSPAN(0x0144, 0x0178, 0), C_0178 = PSX_RSPAN(0x0178, 0x0180, 0),
    C_0180 = PSX_RSPAN(0x0180, 0x0190, 0), C_0190 = PSX_RSPAN(0x0190, 0x019C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC00144) {
    PSX_ENTER(Zovirarodu_func_1FC00144);
    PSX_BLOCK(C_0144);
    FRAME_OPEN(24);
    SAVE(0x14, RA, 0148);
    SAVE(0x10, S0, 014C);
    V0 = 0x60u;
    V1 = 0xFFu;
    PSX_SW(V0 + 8u, V1, ROM(015C));
    PSX_SW(V0 + 4u, 0, ROM(0160));
    S0 = 0xBF800000u;
    V0 = 0x0Fu;
    PSX_SB(S0 + 0x2041u, V0, ROM(016C));
    RCALL(ROM(69F4), 0178);
    RCALL(ROM(742C), 0180);
    V0 = 0x0Eu;
    PSX_SB(S0 + 0x2041u, V0, ROM(0184));
    RCALL(ROM(7424), 0190);
    V0 = 0;
    PSX_SW(0x4C68u, 0, ROM(0198));
    PSX_CALL(ROM(7390), ROM(019C));
}

/* ---- Clears the word the pointer at RAM 0x4B88 names. ---- */

enum {
    C_019C = PSX_RSPAN(0x019C, 0x01AC, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0019C) {
    PSX_ENTER(Zovirarodu_func_1FC0019C);
    PSX_BLOCK(C_019C);
    PSX_LW(V0, 0x4B88u, ROM(01A0));
    PSX_SW(V0, 0, ROM(01A8));
    PSX_JUMP(RA);
}

/* ---- Start-up after reset. ---- */

enum {
    C_01AC = PSX_RSPAN(0x01AC, 0x02A8, 0), C_02A8 = PSX_RSPAN(0x02A8, 0x0314, 0),
    C_0314 = PSX_RSPAN(0x0314, 0x0330, 1), C_0330 = PSX_RSPAN(0x0330, 0x0348, 0),
    C_0348 = PSX_RSPAN(0x0348, 0x0358, 0), C_0358 = PSX_RSPAN(0x0358, 0x0380, 0),
    C_0380 = PSX_RSPAN(0x0380, 0x0394, 0), C_0394 = PSX_RSPAN(0x0394, 0x039C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC001AC) {
    PSX_ENTER(Zovirarodu_func_1FC001AC);
    PSX_BLOCK(C_01AC);
    AT = IO;
    T0 = 0x00031125u;
    PSX_SW(AT + 0x1020u, T0, ROM(01B8));
    T0 = 0x1F000000u;
    PSX_SW(AT + 0x1000u, T0, ROM(01C4));
    T0 = 0x1F802000u;
    PSX_SW(AT + 0x1004u, T0, ROM(01D4));
    T0 = 0x0013243Fu;
    PSX_SW(AT + 0x1008u, T0, ROM(01E4));
    T0 = 0x200931E1u;
    PSX_SW(AT + 0x1014u, T0, ROM(01F4));
    T0 = 0x00020843u;
    PSX_SW(AT + 0x1018u, T0, ROM(0204));
    T0 = 0x00003022u;
    PSX_SW(AT + 0x100Cu, T0, ROM(0210));
    T0 = 0x00080777u;
    PSX_SW(AT + 0x101Cu, T0, ROM(0220));
    /* at .. fp to 0; ra is kept. */
    for (unsigned n = 1; n <= 30; ++n) r[n] = 0;
    RCALL(ROM(57F0), 02A8);
    T2 = 0xBFC1E4D4u;
    PSX_MTC0(PSX_COP0_SR, 0x40000000u);
    PSX_MTC0(7, 0);
    PSX_MTC0(3, 0);
    PSX_MTC0(9, 0);
    PSX_MTC0(11, 0);
    PSX_MTC0(PSX_COP0_CAUSE, 0);
    PSX_MTC0(5, 0);
    PSX_MTC0(6, 0);
    T0 = 0x00000500u;
    T1 = 0x00004BA0u;
    RBLOCK(0314); /* the kernel copy */
    PSX_LW(T3, T2, ROM(0314));
    PSX_SW(T0, T3, ROM(031C));
    T2 += 4u;
    T0 += 4u;
    RIF(T0 != T1, 0314, 0330);
    RBLOCK(0330);
    T0 = 0x00004BA0u;
    T1 = 0x0000B15Cu;
    RBLOCK(0348); /* the kernel variables cleared */
    PSX_SW(T0, 0, ROM(0348));
    T0 += 4u;
    RIF(T0 != T1, 0348, 0358);
    RBLOCK(0358);
    SP = 0x801FFF00u;
    FP = 0x801FFF00u;
    AT = IO;
    T0 = 0x00000B88u;
    PSX_SW(AT + 0x1060u, T0, ROM(036C));
    T0 = 2;
    PSX_SW(0x60u, T0, ROM(0374));
    RCALL(ROM(912C), 0380);
    T0 = 0x1F802080u;
    T1 = 0x0Au;
    PSX_SB(T0, T1, ROM(038C));
    PSX_SB(T0 + 1u, T1, ROM(0390));
    RBLOCK(0394); /* final state */
    RGOTO(0394);
}

/* ---- Fatal halts: two messages through the formatted print, post code 0,
 * an endless loop. The first has fixed texts; the other two pass their
 * caller's return address to the first message. ---- */

enum {
    C_153C = PSX_RSPAN(0x153C, 0x1554, 0), C_1554 = PSX_RSPAN(0x1554, 0x1560, 0),
    C_1560 = PSX_RSPAN(0x1560, 0x1568, 0), C_1568 = PSX_RSPAN(0x1568, 0x1570, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0153C) {
    PSX_ENTER(Zovirarodu_func_1FC0153C);
    PSX_BLOCK(C_153C);
    A0 = 0xBFC09638u;
    A1 = 0xBFC09620u;
    A2 = 5;
    RCALL(PRINTF, 1554);
    A0 = 0xBFC09670u;
    RCALL(PRINTF, 1560);
    V0 = IO;
    PSX_SB(V0 + 0x2081u, 0, ROM(1564));
    RBLOCK(1568);
    RGOTO(1568);
}

#define CALLER_HALT_CHARGES(s, a, b, c, end)                                                      \
    C_##s = PSX_RSPAN(0x##s, 0x##a, 0), C_##a = PSX_RSPAN(0x##a, 0x##b, 0),                       \
    C_##b = PSX_RSPAN(0x##b, 0x##c, 0), C_##c = PSX_RSPAN(0x##c, 0x##end, 0)

#define CALLER_HALT(name, s, text, ra_pc, a, b, byte_pc, c) \
    PSX_ENTER(name);                                        \
    PSX_BLOCK(C_##s);                                       \
    SP -= 24u;                                              \
    A0 = 0xBFC09690u;                                       \
    A1 = (text);                                            \
    PSX_SW(SP + 20u, RA, ROM(ra_pc));                       \
    A2 = RA;                                                \
    RCALL(PRINTF, a);                                       \
    A0 = 0xBFC09670u;                                       \
    RCALL(PRINTF, b);                                       \
    V0 = IO;                                                \
    PSX_SB(V0 + 0x2081u, 0, ROM(byte_pc));                  \
    RBLOCK(c);                                              \
    RGOTO(c)

enum { CALLER_HALT_CHARGES(1A44, 1A68, 1A74, 1A7C, 1A84) /* by hand */ };
PSX_ROUTINE(Zovirarodu_func_1FC01A44) {
    CALLER_HALT(Zovirarodu_func_1FC01A44, 1A44, 0xBFC09684u, 1A58, 1A68, 1A74, 1A78, 1A7C);
}
enum { CALLER_HALT_CHARGES(2554, 2578, 2584, 258C, 2594) /* by hand */ };
PSX_ROUTINE(Zovirarodu_func_1FC02554) {
    CALLER_HALT(Zovirarodu_func_1FC02554, 2554, 0xBFC096C8u, 2568, 2578, 2584, 2588, 258C);
}

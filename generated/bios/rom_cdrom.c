/* The ROM's CD-ROM access layer: the five CD events (class 0xF0000003;
 * specs 0x10, 0x20 complete, 0x40, 0x80 read failure, 0x8000 error) opened
 * and closed around the kernel's driver, its two interrupt handler records,
 * the drive start and status, runs of 2048-byte sectors read with retries,
 * and two pieces of the driver's state. Kernel errors are reported through
 * A0 0xA1 with 'D' and a code; the routines then give -1. */
#include "rom_services.h"
#include "runtime/bios/bios_backend.h"

#define EV_DATA 0x4BE4u     /* spec 0x0010 */
#define EV_COMPLETE 0x4BE0u /* spec 0x0020 */
#define EV_ACK 0x4BDCu      /* spec 0x0040 */
#define EV_READ_END 0x4BD8u /* spec 0x0080 */
#define EV_ERROR 0x4BD4u    /* spec 0x8000 */
#define CD_CLASS 0xF0000003u
#define CURRENT_DIR 0x5E38u
#define RECORD_A 0x5EC8u
#define RECORD_B 0x5EB8u
#define DISC_ERROR 0xA1u

/* System error 'D' code (A0 0xA1), returning at resume point x. */
#define DISC_FAILURE(code, vector, x) \
    A0 = 0x44u;                       \
    A1 = (code);                      \
    KCALL((vector), DISC_ERROR, x)

/* ---- Events shut down: inside a critical section the five events closed,
 * then A0 0xA3 (a tail call; the section is left to the caller). ---- */

enum {
    C_2DEC = PSX_RSPAN(0x2DEC, 0x2E14, 1), C_2E14 = PSX_RSPAN(0x2E14, 0x2E28, 1),
    C_2E28 = PSX_RSPAN(0x2E28, 0x2E3C, 1), C_2E3C = PSX_RSPAN(0x2E3C, 0x2E50, 1),
    C_2E50 = PSX_RSPAN(0x2E50, 0x2E64, 1), C_2E64 = PSX_RSPAN(0x2E64, 0x2E70, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC02DEC) {
    PSX_ENTER(Zovirarodu_func_1FC02DEC);
    PSX_BLOCK(C_2DEC);
    SP -= 24u;
    SAVE(20, RA, 2DF0);
    SAVE(16, S0, 2DF4);
    A0 = 1;
    PSX_SYSCALL(ROM(2DFC));
    S0 = 0xB0u;
    T1 = 0x09u;
    PSX_LW(A0, EV_DATA, ROM(2E04));
    RCALL(S0, 2E14);
    T1 = 0x09u;
    PSX_LW(A0, EV_COMPLETE, ROM(2E18));
    RCALL(S0, 2E28);
    T1 = 0x09u;
    PSX_LW(A0, EV_ACK, ROM(2E2C));
    RCALL(S0, 2E3C);
    T1 = 0x09u;
    PSX_LW(A0, EV_READ_END, ROM(2E40));
    RCALL(S0, 2E50);
    T1 = 0x09u;
    PSX_LW(A0, EV_ERROR, ROM(2E54));
    RCALL(S0, 2E64);
    LOAD(RA, 20, 2E64);
    LOAD(S0, 16, 2E68);
    SP += 24u;
    KJUMP(0xA0u, 0xA3u);
}

/* ---- Events set up: A0 0xA2, the five events opened (mode 0x2000, no
 * handler) and enabled, the critical section left, the current directory
 * emptied. ---- */

#define OPEN_EVENT(spec, x) \
    A0 = S1;                \
    A1 = (spec);            \
    A2 = S2;                \
    A3 = 0;                 \
    T1 = 0x08u;             \
    RCALL(S0, x)
#define ENABLE_EVENT(handle, pc, x)    \
    T1 = 0x0Cu;                        \
    PSX_LW(A0, (handle), ROM(pc));     \
    RCALL(S0, x)

enum {
    C_2E70 = PSX_RSPAN(0x2E70, 0x2EA0, 0), C_2EA0 = PSX_RSPAN(0x2EA0, 0x2EC0, 0),
    C_2EC0 = PSX_RSPAN(0x2EC0, 0x2ED8, 0), C_2ED8 = PSX_RSPAN(0x2ED8, 0x2EF0, 0),
    C_2EF0 = PSX_RSPAN(0x2EF0, 0x2F08, 0), C_2F08 = PSX_RSPAN(0x2F08, 0x2F20, 0),
    C_2F20 = PSX_RSPAN(0x2F20, 0x2F34, 1), C_2F34 = PSX_RSPAN(0x2F34, 0x2F48, 1),
    C_2F48 = PSX_RSPAN(0x2F48, 0x2F5C, 1), C_2F5C = PSX_RSPAN(0x2F5C, 0x2F70, 1),
    C_2F70 = PSX_RSPAN(0x2F70, 0x2F84, 1), C_2F84 = PSX_RSPAN(0x2F84, 0x2FB8, 7),
};
PSX_ROUTINE(Zovirarodu_func_1FC02E70) {
    PSX_ENTER(Zovirarodu_func_1FC02E70);
    PSX_BLOCK(C_2E70);
    SP -= 48u;
    SAVE(40, RA, 2E74);
    SAVE(36, S5, 2E78);
    SAVE(32, S4, 2E7C);
    SAVE(28, S3, 2E80);
    SAVE(24, S2, 2E84);
    SAVE(20, S1, 2E88);
    SAVE(16, S0, 2E8C);
    KCALL(0xA0u, 0xA2u, 2EA0);
    S0 = 0xB0u;
    S1 = CD_CLASS;
    S2 = 0x2000u;
    OPEN_EVENT(0x0010u, 2EC0);
    PSX_SW(EV_DATA, V0, ROM(2EC0));
    OPEN_EVENT(0x0020u, 2ED8);
    PSX_SW(EV_COMPLETE, V0, ROM(2ED8));
    OPEN_EVENT(0x0040u, 2EF0);
    PSX_SW(EV_ACK, V0, ROM(2EF0));
    OPEN_EVENT(0x0080u, 2F08);
    PSX_SW(EV_READ_END, V0, ROM(2F08));
    OPEN_EVENT(0x8000u, 2F20);
    PSX_SW(EV_ERROR, V0, ROM(2F20));
    ENABLE_EVENT(EV_DATA, 2F28, 2F34);
    ENABLE_EVENT(EV_COMPLETE, 2F38, 2F48);
    ENABLE_EVENT(EV_ACK, 2F4C, 2F5C);
    ENABLE_EVENT(EV_READ_END, 2F60, 2F70);
    ENABLE_EVENT(EV_ERROR, 2F74, 2F84);
    A0 = 2;
    PSX_SYSCALL(ROM(2F88));
    PSX_SB(CURRENT_DIR, 0, ROM(2F90));
    LOAD(RA, 40, 2F94);
    LOAD(S5, 36, 2F98);
    LOAD(S4, 32, 2F9C);
    LOAD(S3, 28, 2FA0);
    LOAD(S2, 24, 2FA4);
    LOAD(S1, 20, 2FA8);
    LOAD(S0, 16, 2FAC);
    SP += 48u;
    PSX_JUMP(RA);
}

/* ---- Drive start: the events, A0 0x95 until the drive answers, a pause
 * of 49,999 passes, then the mount (a tail call: its result). ---- */

enum {
    C_2FB8 = PSX_RSPAN(0x2FB8, 0x2FC8, 0), C_2FC8 = PSX_RSPAN(0x2FC8, 0x2FCC, 0),
    C_2FCC = PSX_RSPAN(0x2FCC, 0x2FD4, 0),
    C_2FD4 = PSX_RSPAN(0x2FD4, 0x2FDC, 0), C_2FDC = PSX_RSPAN(0x2FDC, 0x2FE0, 0),
    C_2FE0 = PSX_RSPAN(0x2FE0, 0x2FEC, 0), C_2FEC = PSX_RSPAN(0x2FEC, 0x3000, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC02FB8) {
    PSX_ENTER(Zovirarodu_func_1FC02FB8);
    PSX_BLOCK(C_2FB8);
    SP -= 24u;
    SAVE(20, RA, 2FBC);
    SAVE(16, S0, 2FC0);
    RCALL(ROM(2E70), 2FC8);
    S0 = 0xA0u;
    RBLOCK(2FCC); /* A0 0x95 until the drive answers */
    T1 = 0x95u;
    RCALL(S0, 2FD4);
    RIF(V0 == 0, 2FCC, 2FDC);
    RBLOCK(2FDC);
    V0 = 49999;
    RBLOCK(2FE0);
    V0 -= 1u;
    RIF(V0 != 0, 2FE0, 2FEC);
    RBLOCK(2FEC);
    LOAD(RA, 20, 2FEC);
    LOAD(S0, 16, 2FF0);
    SP += 24u;
    PSX_JUMP(ROM(3404));
}

/* ---- Drive status: A0 0x7C tried 9 times, then the command's completion
 * or error event polled; v0 = the status byte, or -1. ---- */

enum {
    C_3000 = PSX_RSPAN(0x3000, 0x3018, 0), C_3018 = PSX_RSPAN(0x3018, 0x3024, 0),
    C_3024 = PSX_RSPAN(0x3024, 0x302C, 0), C_302C = PSX_RSPAN(0x302C, 0x3034, 0),
    C_3034 = PSX_RSPAN(0x3034, 0x3040, 0), C_3040 = PSX_RSPAN(0x3040, 0x3048, 0),
    C_3048 = PSX_RSPAN(0x3048, 0x304C, 0), C_304C = PSX_RSPAN(0x304C, 0x305C, 1),
    C_305C = PSX_RSPAN(0x305C, 0x3064, 0), C_3064 = PSX_RSPAN(0x3064, 0x3074, 1),
    C_3074 = PSX_RSPAN(0x3074, 0x307C, 0), C_307C = PSX_RSPAN(0x307C, 0x308C, 0),
    C_308C = PSX_RSPAN(0x308C, 0x309C, 0),
    C_309C = PSX_RSPAN(0x309C, 0x30A4, 1), C_30A4 = PSX_RSPAN(0x30A4, 0x30BC, 4),
};
PSX_ROUTINE(Zovirarodu_func_1FC03000) {
    PSX_ENTER(Zovirarodu_func_1FC03000);
    PSX_BLOCK(C_3000);
    SP -= 40u;
    SAVE(36, RA, 3004);
    SAVE(32, S2, 3008);
    SAVE(28, S1, 300C);
    SAVE(24, S0, 3010);
    S0 = 9;
    S1 = 0xA0u;
    RBLOCK(3018);
    A0 = SP + 16u;
    T1 = 0x7Cu;
    RCALL(S1, 3024);
    RIF(V0 != 0, 3048, 302C);
    RBLOCK(302C);
    S0 -= 1u;
    RIF(S0 != 0, 3018, 3034);
    RBLOCK(3034);
    DISC_FAILURE(0x1Fu, S1, 3040);
    V0 = 0xFFFFFFFFu;
    RGOTO(30A4);
    RBLOCK(3048); /* accepted: its end or an error, through B0 */
    S2 = 0xB0u;
    RBLOCK(304C);
    T1 = 0x0Bu;
    PSX_LW(A0, EV_COMPLETE, ROM(3050));
    RCALL(S2, 305C);
    RIF(V0 != 0, 309C, 3064);
    RBLOCK(3064);
    T1 = 0x0Bu;
    PSX_LW(A0, EV_ERROR, ROM(3068));
    RCALL(S2, 3074);
    RIF(V0 == 0, 304C, 307C);
    RBLOCK(307C);
    DISC_FAILURE(0x20u, S1, 308C);
    V0 = 0xFFFFFFFFu;
    RGOTO(30A4);
    RBLOCK(309C);
    PSX_LBU(V0, SP + 16u);
    RBLOCK(30A4);
    LOAD(RA, 36, 30A4);
    LOAD(S2, 32, 30A8);
    LOAD(S1, 28, 30AC);
    LOAD(S0, 24, 30B0);
    SP += 40u;
    PSX_JUMP(RA);
}

/* ---- Sector read (a0 = count, a1 = first sector, a2 = destination), the
 * translation its native replacement (Zovirarodu_func_1FC03A78, which owns
 * the address and the resume points after the kernel calls) hands the other
 * resume points and the entries it does not take; the resume ladder is the
 * listed routine's. The
 * seek to (a1 + 150) as BCD minute, second, frame on the frame at sp+16,
 * its end awaited, then the read of a0 sectors, its end awaited; an error
 * event during the read starts again from the seek, ten times at most.
 * v0 = a0, or -1. The frame: ra at sp+60, s0..s7 at sp+28.., the
 * destination in the caller's slot sp+72. The divisions trap on a zero
 * divisor as the compiler's checks do (they never can here). ---- */

#define DIVIDE(a, b, pc, ok, trap) \
    T0 = (b);                      \
    PSX_DIV((a), T0);              \
    RIF(T0 != 0, ok, trap);        \
    RBLOCK(trap);                  \
    PSX_BREAK(0x1C00u, ROM(pc));   \
    PSX_EXIT()

enum {
    C_3A78 = PSX_RSPAN(0x3A78, 0x3A88, 0), C_3A88 = PSX_RSPAN(0x3A88, 0x3A8C, 0),
    C_3A8C = PSX_RSPAN(0x3A8C, 0x3AD0, 0), C_3AD0 = PSX_RSPAN(0x3AD0, 0x3AD8, 0),
    C_3AD8 = PSX_RSPAN(0x3AD8, 0x3AF4, 0), C_3AF4 = PSX_RSPAN(0x3AF4, 0x3AFC, 0),
    C_3AFC = PSX_RSPAN(0x3AFC, 0x3B0C, 0), C_3B0C = PSX_RSPAN(0x3B0C, 0x3B14, 0),
    C_3B14 = PSX_RSPAN(0x3B14, 0x3B28, 0), C_3B28 = PSX_RSPAN(0x3B28, 0x3B30, 0),
    C_3B30 = PSX_RSPAN(0x3B30, 0x3B48, 0), C_3B48 = PSX_RSPAN(0x3B48, 0x3B50, 0),
    C_3B50 = PSX_RSPAN(0x3B50, 0x3B68, 0), C_3B68 = PSX_RSPAN(0x3B68, 0x3B70, 0),
    C_3B70 = PSX_RSPAN(0x3B70, 0x3B78, 0), C_3B78 = PSX_RSPAN(0x3B78, 0x3B84, 0),
    C_3B84 = PSX_RSPAN(0x3B84, 0x3B90, 0), C_3B90 = PSX_RSPAN(0x3B90, 0x3B9C, 1),
    C_3B9C = PSX_RSPAN(0x3B9C, 0x3BA4, 0), C_3BA4 = PSX_RSPAN(0x3BA4, 0x3BB4, 0),
    C_3BB4 = PSX_RSPAN(0x3BB4, 0x3BC4, 1), C_3BC4 = PSX_RSPAN(0x3BC4, 0x3BCC, 0),
    C_3BCC = PSX_RSPAN(0x3BCC, 0x3BDC, 0), C_3BDC = PSX_RSPAN(0x3BDC, 0x3BE8, 1),
    C_3BE8 = PSX_RSPAN(0x3BE8, 0x3BF0, 0), C_3BF0 = PSX_RSPAN(0x3BF0, 0x3BFC, 1),
    C_3BFC = PSX_RSPAN(0x3BFC, 0x3C04, 0), C_3C04 = PSX_RSPAN(0x3C04, 0x3C10, 1),
    C_3C10 = PSX_RSPAN(0x3C10, 0x3C1C, 0), C_3C1C = PSX_RSPAN(0x3C1C, 0x3C24, 0),
    C_3C24 = PSX_RSPAN(0x3C24, 0x3C2C, 0), C_3C2C = PSX_RSPAN(0x3C2C, 0x3C38, 0),
    C_3C38 = PSX_RSPAN(0x3C38, 0x3C40, 0), C_3C40 = PSX_RSPAN(0x3C40, 0x3C60, 9),
    C_3C60 = PSX_RSPAN(0x3C60, 0x3C78, 1), C_3C78 = PSX_RSPAN(0x3C78, 0x3C80, 0),
    C_3C80 = PSX_RSPAN(0x3C80, 0x3C84, 0), C_3C84 = PSX_RSPAN(0x3C84, 0x3C90, 0),
    C_3C90 = PSX_RSPAN(0x3C90, 0x3C98, 0),
    C_3C98 = PSX_RSPAN(0x3C98, 0x3CA0, 0), C_3CA0 = PSX_RSPAN(0x3CA0, 0x3CB0, 0),
    C_3CB0 = PSX_RSPAN(0x3CB0, 0x3CC0, 0), C_3CC0 = PSX_RSPAN(0x3CC0, 0x3CD0, 0),
    C_3CD0 = PSX_RSPAN(0x3CD0, 0x3CD8, 0), C_3CD8 = PSX_RSPAN(0x3CD8, 0x3CE4, 0),
    C_3CE4 = PSX_RSPAN(0x3CE4, 0x3CEC, 0),
};
void psx_lle_Zovirarodu_func_1FC03A78(CPUState* ctx) {
    PSX_ENTER(Zovirarodu_func_1FC03A78);
    PSX_BLOCK(C_3A78);
    V1 = A1 + 150u;
    DIVIDE(V1, 4500u, 3A88, 3A8C, 3A88);
    RBLOCK(3A8C); /* the frame, then the minute */
    SP -= 64u;
    SAVE(60, RA, 3A90);
    SAVE(56, S7, 3A94);
    SAVE(52, S6, 3A98);
    SAVE(48, S5, 3A9C);
    SAVE(44, S4, 3AA0);
    SAVE(40, S3, 3AA4);
    SAVE(36, S2, 3AA8);
    SAVE(32, S1, 3AAC);
    SAVE(28, S0, 3AB0);
    SAVE(72, A2, 3AB4);
    PSX_MFLO(10);
    PSX_MFHI(11);
    DIVIDE(T2, 10u, 3AD0, 3AD8, 3AD0);
    RBLOCK(3AD8); /* the minute */
    PSX_MFLO(12);
    PSX_MFHI(13);
    T4 = (T4 << 4) + T5;
    PSX_SB(SP + 16u, T4, ROM(3AE8));
    DIVIDE(T3, 750u, 3AF4, 3AFC, 3AF4);
    RBLOCK(3AFC);
    PSX_MFLO(12);
    DIVIDE(T3, 75u, 3B0C, 3B14, 3B0C);
    RBLOCK(3B14);
    PSX_MFLO(13);
    PSX_MFHI(14);
    DIVIDE(T5, 10u, 3B28, 3B30, 3B28);
    RBLOCK(3B30); /* the second */
    PSX_MFHI(13);
    T4 = (T4 << 4) + T5;
    PSX_SB(SP + 17u, T4, ROM(3B38));
    DIVIDE(T6, 10u, 3B48, 3B50, 3B48);
    RBLOCK(3B50); /* the frame */
    PSX_MFLO(12);
    PSX_MFHI(13);
    T4 = (T4 << 4) + T5;
    PSX_SB(SP + 18u, T4, ROM(3B5C));
    S0 = A0;
    S2 = 10;
    S3 = 0xA0u;
    S4 = 0x10000u;
    RBLOCK(3B68); /* the seek, 99,999 tries to start it */
    S1 = 99999;
    RBLOCK(3B70);
    A0 = SP + 16u;
    T1 = 0x78u;
    RCALL(S3, 3B78);
    RIF(V0 == 0, 3C24, 3B84);
    RBLOCK(3B84);
    S1 = 0xB0u;
    S5 = 0;
    S6 = 0;
    RBLOCK(3B90); /* the seek's end or an error */
    T1 = 0x0Bu;
    PSX_LW(A0, EV_COMPLETE, ROM(3B94));
    RCALL(S1, 3B9C);
    RIF(V0 == 0, 3C60, 3BA4);
    RBLOCK(3BA4);
    S1 = 99999;
    S6 = 0xA0u;
    RBLOCK(3BB4); /* the read, 99,999 tries to start it */
    A0 = S0;
    LOAD(A1, 72, 3BB4);
    A2 = 0x80u;
    T1 = 0x7Eu;
    RCALL(S3, 3BC4);
    RIF(V0 == 0, 3C98, 3BCC);
    RBLOCK(3BCC);
    S1 = 0xB0u;
    S6 = 0;
    S7 = 0;
    RBLOCK(3BDC); /* the read's end, an error or a failure */
    T1 = 0x0Bu;
    PSX_LW(A0, EV_COMPLETE, ROM(3BE0));
    RCALL(S1, 3BE8);
    RIF(V0 != 0, 3C40, 3BF0);
    RBLOCK(3BF0);
    T1 = 0x0Bu;
    PSX_LW(A0, EV_ERROR, ROM(3BF4));
    RCALL(S1, 3BFC);
    RIF(V0 != 0, 3CC0, 3C04);
    RBLOCK(3C04);
    T1 = 0x0Bu;
    PSX_LW(A0, EV_READ_END, ROM(3C08));
    RCALL(S1, 3C10);
    RIF(V0 == 0, 3BDC, 3C1C);
    RBLOCK(3C1C); /* the read failed: 'D' 0x17 through the tail of the seek's report */
    A1 = 0x17u;
    RGOTO(3C84);
    RBLOCK(3C24);
    S1 -= 1u;
    RIF(S1 != 0, 3B70, 3C2C);
    RBLOCK(3C2C);
    DISC_FAILURE(0x0Bu, S3, 3C38);
    S0 = 0xFFFFFFFFu;
    RBLOCK(3C40);
    V0 = S0;
    LOAD(RA, 60, 3C40);
    LOAD(S7, 56, 3C44);
    LOAD(S6, 52, 3C48);
    LOAD(S5, 48, 3C4C);
    LOAD(S4, 44, 3C50);
    LOAD(S3, 40, 3C54);
    LOAD(S2, 36, 3C58);
    LOAD(S1, 32, 3C5C);
    LOAD(S0, 28, 3C5C);
    SP += 64u;
    PSX_JUMP(RA);
    RBLOCK(3C60);
    T1 = 0x0Bu;
    PSX_LW(A0, EV_ERROR, ROM(3C64));
    RCALL(S1, 3C78);
    RIF(V0 == 0, 3B90, 3C80);
    RBLOCK(3C80);
    A1 = 0x0Cu;
    RBLOCK(3C84);
    A0 = 0x44u;
    KCALL(S3, DISC_ERROR, 3C90);
    S0 = 0xFFFFFFFFu;
    RGOTO(3C40);
    RBLOCK(3C98);
    S1 -= 1u;
    RIF(S1 != 0, 3BB4, 3CA0);
    RBLOCK(3CA0);
    DISC_FAILURE(0x0Cu, S3, 3CB0);
    S0 = 0xFFFFFFFFu;
    RGOTO(3C40);
    RBLOCK(3CC0); /* an error during the read: again from the seek */
    S2 -= 1u;
    DISC_FAILURE(0x16u, S3, 3CD0);
    RIF(S2 != 0, 3B68, 3CD8);
    RBLOCK(3CD8);
    DISC_FAILURE(0x0Cu, S3, 3CE4);
    S0 = 0xFFFFFFFFu;
    RGOTO(3C40);
}

/* ---- Driver state: the bytes at 0x5EED and 0x5EEC to a0 and a1 (v0 the
 * latter); the exchange of slot a0 of the word table at 0x5ED8. ---- */

enum {
    C_3CEC = PSX_RSPAN(0x3CEC, 0x3D0C, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC03CEC) {
    PSX_ENTER(Zovirarodu_func_1FC03CEC);
    PSX_BLOCK(C_3CEC);
    PSX_LBU(V0, 0x5EEDu);
    PSX_SB(A0, V0, ROM(3CF4));
    PSX_LBU(V0, 0x5EECu);
    PSX_SB(A1, V0, ROM(3D04));
    PSX_JUMP(RA);
}

enum {
    C_3D0C = PSX_RSPAN(0x3D0C, 0x3D28, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC03D0C) {
    PSX_ENTER(Zovirarodu_func_1FC03D0C);
    PSX_BLOCK(C_3D0C);
    V1 = 0x5ED8u + (A0 << 2);
    PSX_LW(V0, V1, ROM(3D18));
    PSX_SW(V1, A1, ROM(3D20));
    PSX_JUMP(RA);
}

/* ---- The driver's interrupt handler records linked into (C0 0x02) and
 * removed from (C0 0x03) the priority-0 chain. ---- */

enum {
    C_3D28 = PSX_RSPAN(0x3D28, 0x3D6C, 0), C_3D6C = PSX_RSPAN(0x3D6C, 0x3DA0, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC03D28) {
    PSX_ENTER(Zovirarodu_func_1FC03D28);
    PSX_BLOCK(C_3D28);
    SP -= 24u;
    SAVE(20, RA, 3D2C);
    PSX_SW(RECORD_A, 0, ROM(3D34));
    V0 = 0x0A14u;
    PSX_SW(RECORD_A + 4u, V0, ROM(3D3C));
    V0 = 0x0A8Cu;
    PSX_SW(RECORD_A + 8u, V0, ROM(3D44));
    A0 = 0;
    A1 = RECORD_A;
    KCALL(0xC0u, 0x02u, 3D6C);
    PSX_SW(RECORD_B, 0, ROM(3D70));
    V0 = 0x0A50u;
    PSX_SW(RECORD_B + 4u, V0, ROM(3D78));
    V0 = 0x0978u;
    PSX_SW(RECORD_B + 8u, V0, ROM(3D80));
    LOAD(RA, 20, 3D84);
    SP += 24u;
    A0 = 0;
    A1 = RECORD_B;
    KJUMP(0xC0u, 0x02u);
}

enum {
    C_3DA0 = PSX_RSPAN(0x3DA0, 0x3DC0, 0), C_3DC0 = PSX_RSPAN(0x3DC0, 0x3DE0, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC03DA0) {
    PSX_ENTER(Zovirarodu_func_1FC03DA0);
    PSX_BLOCK(C_3DA0);
    SP -= 24u;
    SAVE(20, RA, 3DA4);
    A0 = 0;
    A1 = RECORD_A;
    KCALL(0xC0u, 0x03u, 3DC0);
    LOAD(RA, 20, 3DC0);
    SP += 24u;
    A0 = 0;
    A1 = RECORD_B;
    KJUMP(0xC0u, 0x03u);
}

/* The boot program's music timing and the small routines its main calls:
 * the music start and stop around root counter 1 (horizontal retraces),
 * the pacing that runs one player tick when the counter passes the next
 * tick time, the idle routine of the vertical-blank wait, the song
 * position requests, and the stub of the kernel's console print. */
#include "boot_program.h"

#define RCNT1_COUNT 0xBF801110u
#define RCNT1_MODE 0xBF801114u
#define SAVED_TIMER1_MODE 0x80044E84u
#define TICK_DEADLINE 0x80044E86u

/* ---- Start: root counter 1 counts horizontal retraces, the module in the
 * boot program's data starts, the first tick falls due a period later. ---- */

enum {
    C_CC40 = PSX_KSPAN(0xCC40, 0xCC70, 1), C_CC70 = PSX_KSPAN(0xCC70, 0xCC98, 4),
};
PSX_ROUTINE(Zovirarodu_func_1FC0CC40) {
    PSX_ENTER(Zovirarodu_func_1FC0CC40);
    PSX_BLOCK(C_CC40);
    FRAME(24);
    SAVE(16, S0, CC40);
    SAVE(20, RA, CC40);
    S0 = 0x80040000u;
    LHU(V0, RCNT1_MODE, CC40);
    SH(SAVED_TIMER1_MODE, V0, CC40);
    SH(RCNT1_MODE, 0x0100u, CC40);
    A0 = BOOT_MODULE;
    BCALL(BOOT_MODULE_START_OWN, CC70);
    LHU(V0, RCNT1_COUNT, CC70);
    LW(V1, MP_TICK_PERIOD, CC70);
    SH(TICK_DEADLINE, V0 + V1, CC70);
    LOAD(RA, 20, CC70);
    LOAD(S0, 16, CC70);
    UNFRAME(24);
    PSX_JUMP(RA);
}

/* ---- Pacing: one tick when the counter has reached the deadline (a
 * signed 16-bit difference), the deadline a period further; away from
 * position 0 the song stays below row 60; the position snapshot follows
 * row, position and pattern. ---- */

enum {
    C_CC98 = PSX_KSPAN(0xCC98, 0xCCCC, 2), C_CCCC = PSX_KSPAN(0xCCCC, 0xCCD4, 0),
    C_CCD4 = PSX_KSPAN(0xCCD4, 0xCD00, 2), C_CD00 = PSX_KSPAN(0xCD00, 0xCD10, 1),
    C_CD10 = PSX_KSPAN(0xCD10, 0xCD18, 1), C_CD18 = PSX_KSPAN(0xCD18, 0xCD1C, 0),
    C_CD1C = PSX_KSPAN(0xCD1C, 0xCD38, 4), C_CD38 = PSX_KSPAN(0xCD38, 0xCD48, 1),
    C_CD48 = PSX_KSPAN(0xCD48, 0xCD58, 1), C_CD58 = PSX_KSPAN(0xCD58, 0xCD64, 0),
    C_CD64 = PSX_KSPAN(0xCD64, 0xCD74, 2),
};
PSX_ROUTINE(Zovirarodu_func_1FC0CC98) {
    PSX_ENTER(Zovirarodu_func_1FC0CC98);
    PSX_BLOCK(C_CC98);
    FRAME(24);
    SAVE(16, S0, CC98);
    SAVE(20, RA, CC98);
    S0 = 0x80040000u;
    LHU(V0, RCNT1_COUNT, CC98);
    LHU(V1, TICK_DEADLINE, CC98);
    V1 = (uint32_t)(int32_t)(int16_t)(V1 - V0);
    BIF((int32_t)V1 > 0, CD64, CCCC);
    BLOCK(CCCC);
    BCALL(BOOT_MODULE_TICK, CCD4);
    LHU(V0, TICK_DEADLINE, CCD4);
    LW(V1, MP_TICK_PERIOD, CCD4);
    SH(TICK_DEADLINE, V0 + V1, CCD4);
    LW(A0, MP_POSITION, CCD4);
    BIF(A0 == 0, CD1C, CD00);
    BLOCK(CD00);
    LW(V0, MP_ROW, CD00);
    BIF(V0 != 60u, CD1C, CD10);
    BLOCK(CD10);
    SW(MP_ROW, 59u, CD10);
    BLOCK(CD18);
    BLOCK(CD1C);
    LW(V0, MP_ROW, CD1C);
    LW(V1, BOOT_POSITION_SNAPSHOT + 8u, CD1C);
    LW(A0, MP_POSITION, CD1C);
    LW(A1, MP_PATTERN, CD1C);
    BIF(V0 != V1, CD58, CD38);
    BLOCK(CD38);
    LW(V1, BOOT_POSITION_SNAPSHOT + 4u, CD38);
    BIF(A0 != V1, CD58, CD48);
    BLOCK(CD48);
    LW(V1, BOOT_POSITION_SNAPSHOT, CD48);
    BIF(A1 == V1, CD64, CD58);
    BLOCK(CD58);
    SW(BOOT_POSITION_SNAPSHOT + 8u, V0, CD58);
    SW(BOOT_POSITION_SNAPSHOT + 4u, A0, CD58);
    SW(BOOT_POSITION_SNAPSHOT, A1, CD58);
    BLOCK(CD64);
    LOAD(RA, 20, CD64);
    LOAD(S0, 16, CD64);
    UNFRAME(24);
    PSX_JUMP(RA);
}

/* ---- Stop: root counter 1's mode back, then the player's stop, which
 * returns to this routine's caller. ---- */

enum { C_CD74 = PSX_KSPAN(0xCD74, 0xCD8C, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0CD74) {
    PSX_ENTER(Zovirarodu_func_1FC0CD74);
    PSX_BLOCK(C_CD74);
    LHU(V0, SAVED_TIMER1_MODE, CD74);
    SH(RCNT1_MODE, V0, CD74);
    PSX_JUMP(BOOT_MODULE_STOP);
}

/* ---- Keep the song in its second section: position 2 requested once the
 * second section is on and position 1 is past its row 30. ---- */

enum {
    C_CD8C = PSX_KSPAN(0xCD8C, 0xCDA0, 1), C_CDA0 = PSX_KSPAN(0xCDA0, 0xCDB0, 1),
    C_CDB0 = PSX_KSPAN(0xCDB0, 0xCDB8, 0), C_CDB8 = PSX_KSPAN(0xCDB8, 0xCDCC, 1),
    C_CDCC = PSX_KSPAN(0xCDCC, 0xCDE4, 0), C_CDE4 = PSX_KSPAN(0xCDE4, 0xCDEC, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0CD8C) {
    PSX_ENTER(Zovirarodu_func_1FC0CD8C);
    PSX_BLOCK(C_CD8C);
    LW(V0, MP_ALT_SECTION, CD8C);
    BIF(V0 == 0, CDE4, CDA0);
    BLOCK(CDA0);
    LW(V1, MP_POSITION, CDA0);
    BIF(V1 == 0, CDE4, CDB0);
    BLOCK(CDB0);
    BIF(V1 != 1u, CDCC, CDB8);
    BLOCK(CDB8);
    LW(V0, MP_ROW, CDB8);
    BIF(V0 < 31u, CDE4, CDCC);
    BLOCK(CDCC);
    SW(MP_JUMP_PENDING, 1u, CDCC);
    SW(MP_JUMP_POSITION, 2u, CDCC);
    BLOCK(CDE4);
    PSX_JUMP(RA);
}

/* ---- Enter the second section once: position 2 requested. ---- */

enum {
    C_CDEC = PSX_KSPAN(0xCDEC, 0xCE00, 1), C_CE00 = PSX_KSPAN(0xCE00, 0xCE18, 0),
    C_CE18 = PSX_KSPAN(0xCE18, 0xCE20, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0CDEC) {
    PSX_ENTER(Zovirarodu_func_1FC0CDEC);
    PSX_BLOCK(C_CDEC);
    LW(V0, MP_ALT_SECTION, CDEC);
    BIF(V0 != 0, CE18, CE00);
    BLOCK(CE00);
    SW(MP_ALT_SECTION, 1u, CE00);
    SW(MP_JUMP_PENDING, 1u, CE00);
    SW(MP_JUMP_POSITION, 2u, CE00);
    BLOCK(CE18);
    PSX_JUMP(RA);
}

/* ---- Request position 3 once position 1 is past its row 30; the second
 * section ends. ---- */

enum {
    C_CE20 = PSX_KSPAN(0xCE20, 0xCE3C, 1), C_CE3C = PSX_KSPAN(0xCE3C, 0xCE44, 0),
    C_CE44 = PSX_KSPAN(0xCE44, 0xCE58, 1), C_CE58 = PSX_KSPAN(0xCE58, 0xCE70, 0),
    C_CE70 = PSX_KSPAN(0xCE70, 0xCE78, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0CE20) {
    PSX_ENTER(Zovirarodu_func_1FC0CE20);
    PSX_BLOCK(C_CE20);
    SW(MP_ALT_SECTION, 0, CE20);
    LW(V1, MP_POSITION, CE20);
    BIF(V1 == 0, CE70, CE3C);
    BLOCK(CE3C);
    BIF(V1 != 1u, CE58, CE44);
    BLOCK(CE44);
    LW(V0, MP_ROW, CE44);
    BIF(V0 <= 30u, CE70, CE58);
    BLOCK(CE58);
    SW(MP_JUMP_PENDING, 1u, CE58);
    SW(MP_JUMP_POSITION, 3u, CE58);
    BLOCK(CE70);
    PSX_JUMP(RA);
}

/* ---- Request position 4 at once; the second section ends. ---- */

enum { C_CE78 = PSX_KSPAN(0xCE78, 0xCE9C, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0CE78) {
    PSX_ENTER(Zovirarodu_func_1FC0CE78);
    PSX_BLOCK(C_CE78);
    SW(MP_ALT_SECTION, 0, CE78);
    SW(MP_JUMP_PENDING, 1u, CE78);
    SW(MP_JUMP_POSITION, 4u, CE78);
    PSX_JUMP(RA);
}

/* ---- Idle routine of the vertical-blank wait: one disc-check step with
 * a0 = 0, then the pacing, which returns to this routine's caller. ---- */

enum {
    C_C2AC = PSX_KSPAN(0xC2AC, 0xC2BC, 0), C_C2BC = PSX_KSPAN(0xC2BC, 0xC2C8, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0C2AC) {
    PSX_ENTER(Zovirarodu_func_1FC0C2AC);
    PSX_BLOCK(C_C2AC);
    FRAME(24);
    SAVE(20, RA, C2AC);
    A0 = 0;
    BCALL(BOOT_DC_STEP, C2BC);
    LOAD(RA, 20, C2BC);
    UNFRAME(24);
    PSX_JUMP(BOOT_MUSIC_PACE);
}

/* ---- Kernel service A0:3F (formatted console print), ra unchanged. ---- */

enum { C_E050 = PSX_KSPAN(0xE050, 0xE05C, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0E050) {
    PSX_ENTER(Zovirarodu_func_1FC0E050);
    PSX_BLOCK(C_E050);
    T2 = 0xA0u;
    T1 = 0x3Fu;
    PSX_JUMP(0xA0u);
}

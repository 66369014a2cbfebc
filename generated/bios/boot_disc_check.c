/* The boot program's disc check: a state machine that drives the CD-ROM
 * controller through its registers and DMA channel 3 to read the ISO 9660
 * volume descriptor and the first root-directory sector and to find one of
 * two boot-file names there. One guest function entered through three
 * jump tables of the boot program's data (by response type and by state);
 * its pieces are translated functions of their own, entered by jumps with
 * the step's 56-byte frame in place (s0 = s2 = 0x80040000) and leaving
 * through its common tails. Writes go to 0x1F8018xx, reads come from
 * 0xBF8018xx. */
#include "boot_program.h"

#define CD_INDEX 0x1F801800u
#define CD_CMD 0x1F801801u
#define CD_PARAM 0x1F801802u
#define CD_REQ 0x1F801803u
#define CD_READ(n) (0xBF801800u + (n))
#define DMA3_MADR 0x1F8010B0u
#define DMA3_BCR 0x1F8010B4u
#define DMA3_CHCR 0x1F8010B8u
#define DPCR 0x1F8010F0u
#define DICR 0x1F8010F4u

/* The step's common tails. */
#define TAIL_STATE BRAM(B4C8)   /* state <- v0, epilogue */
#define TAIL_COMMAND BRAM(B530) /* command register <- v1, epilogue */
#define TAIL_DELAY BRAM(B604)   /* delay <- v0, epilogue */
#define EPILOGUE BOOT_DC_EPILOGUE
#define STATE_SET(v, x) SW(DC_STATE, (v), x)
/* The step's 56-byte frame released: ra, s5..s0 back. */
#define STEP_FRAME_CLOSE(x)     \
    do {                        \
        LOAD(RA, 52, x);        \
        LOAD(S5, 48, x);        \
        LOAD(S4, 44, x);        \
        LOAD(S3, 40, x);        \
        LOAD(S2, 36, x);        \
        LOAD(S1, 32, x);        \
        LOAD(S0, 28, x);        \
        UNFRAME(56);            \
    } while (0)
/* Bank 0 and one response byte, discarded. */
#define DROP_RESPONSE_BYTE(x)                 \
    do {                                      \
        SB(CD_INDEX, 0, x);                   \
        PSX_LBU(AT, CD_READ(1));              \
    } while (0)

/* ---- Sector read start: the drive hands the sector to DMA channel 3,
 * which moves 0x200 words into the sector buffer; then Pause. ---- */

enum { C_B184 = PSX_KSPAN(0xB184, 0xB218, 4) };
PSX_ROUTINE(Zovirarodu_func_1FC0B184) {
    PSX_ENTER(Zovirarodu_func_1FC0B184);
    PSX_BLOCK(C_B184);
    V0 = 0x1F800000u;
    SW(V0 + 0x1018u, 0x00020943u, B184);
    SW(V0 + 0x1020u, 0x0000132Cu, B184);
    SB(CD_INDEX, 0, B184);
    PSX_LBU(V1, CD_READ(0));
    SB(CD_REQ, 0, B184);
    PSX_LBU(V1, CD_READ(3));
    SB(CD_INDEX, 0, B184);
    SB(CD_REQ, 0x80u, B184);
    LW(V1, DICR, B184);
    SW(DICR, (V1 & 0x00FFFFFFu) | 0x00880000u, B184);
    LW(V1, DPCR, B184);
    SW(DPCR, V1 | 0x00008000u, B184);
    SW(DMA3_MADR, DC_SECTOR, B184);
    SW(DMA3_BCR, 0x00010200u, B184);
    SW(DMA3_CHCR, 0x11000000u, B184);
    SB(CD_INDEX, 0, B184);
    SB(CD_CMD, 0x09u, B184);
    PSX_JUMP(RA);
}

/* ---- Start: acknowledge and enable the drive's interrupts, Init, state
 * 1. ---- */

enum { C_B218 = PSX_KSPAN(0xB218, 0xB250, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0B218) {
    PSX_ENTER(Zovirarodu_func_1FC0B218);
    PSX_BLOCK(C_B218);
    SB(CD_INDEX, 1u, B218);
    SB(CD_REQ, 0x1Fu, B218);
    SB(CD_INDEX, 1u, B218);
    SB(CD_PARAM, 0x1Fu, B218);
    SB(CD_INDEX, 0, B218);
    SB(CD_CMD, 0x0Au, B218);
    STATE_SET(1u, B218);
    PSX_JUMP(RA);
}

/* ---- Drive trouble: state 0, or more than nine errors. ---- */

enum {
    C_B250 = PSX_KSPAN(0xB250, 0xB264, 1), C_B264 = PSX_KSPAN(0xB264, 0xB278, 1),
    C_B278 = PSX_KSPAN(0xB278, 0xB280, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0B250) {
    PSX_ENTER(Zovirarodu_func_1FC0B250);
    PSX_BLOCK(C_B250);
    LW(V1, DC_STATE, B250);
    V0 = 1;
    BIF(V1 == 0, B278, B264);
    BLOCK(B264);
    LW(V1, DC_ERRORS, B264);
    V0 = V1 > 9u ? 1u : 0u;
    BLOCK(B278);
    PSX_JUMP(RA);
}

/* ---- Finished: state 14 or 15. ---- */

enum { C_B280 = PSX_KSPAN(0xB280, 0xB298, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0B280) {
    PSX_ENTER(Zovirarodu_func_1FC0B280);
    PSX_BLOCK(C_B280);
    LW(V0, DC_STATE, B280);
    V0 = V0 - 14u < 2u ? 1u : 0u;
    PSX_JUMP(RA);
}

/* ---- State 15 (never set by this machine). ---- */

enum { C_B298 = PSX_KSPAN(0xB298, 0xB2B0, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0B298) {
    PSX_ENTER(Zovirarodu_func_1FC0B298);
    PSX_BLOCK(C_B298);
    LW(V0, DC_STATE, B298);
    V0 = V0 == 15u ? 1u : 0u;
    PSX_JUMP(RA);
}

/* ---- Step, a0 = frames per second for the retry delay (0: service the
 * drive only). ---- */

enum {
    C_B2B0 = PSX_KSPAN(0xB2B0, 0xB2E0, 1), C_B2E0 = PSX_KSPAN(0xB2E0, 0xB2EC, 0),
    C_B2EC = PSX_KSPAN(0xB2EC, 0xB2F4, 0), C_B2F4 = PSX_KSPAN(0xB2F4, 0xB308, 0),
    C_B308 = PSX_KSPAN(0xB308, 0xB324, 2), C_B324 = PSX_KSPAN(0xB324, 0xB328, 0),
    C_B328 = PSX_KSPAN(0xB328, 0xB32C, 0), C_B32C = PSX_KSPAN(0xB32C, 0xB33C, 1),
    C_B33C = PSX_KSPAN(0xB33C, 0xB344, 0), C_B344 = PSX_KSPAN(0xB344, 0xB34C, 0),
    C_B34C = PSX_KSPAN(0xB34C, 0xB35C, 1), C_B35C = PSX_KSPAN(0xB35C, 0xB368, 0),
    C_B368 = PSX_KSPAN(0xB368, 0xB378, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0B2B0) {
    PSX_ENTER(Zovirarodu_func_1FC0B2B0);
    PSX_BLOCK(C_B2B0);
    FRAME(56);
    SAVE(28, S0, B2B0);
    SAVE(52, RA, B2B0);
    SAVE(48, S5, B2B0);
    SAVE(44, S4, B2B0);
    SAVE(40, S3, B2B0);
    SAVE(36, S2, B2B0);
    SAVE(32, S1, B2B0);
    S0 = 0x80040000u;
    LW(V0, S0 + 0x3D8Cu, B2B0);
    BJUMP_IF(V0 == 12u, BRAM(B39C), B2E0);
    BLOCK(B2E0);
    BJUMP_IF(V0 == 14u, EPILOGUE, B2EC);
    BLOCK(B2EC);
    BIF(V0 != 8u, B32C, B2F4);
    BLOCK(B2F4);
    V1 = 0x1F800000u;
    BLOCK(B308); /* state 8: the descriptor sector has arrived once DMA 3 ends */
    LW(V0, DMA3_CHCR, B308);
    BIF((V0 & 0x01000000u) != 0, B32C, B324);
    BLOCK(B324);
    LW(V0, DICR, B324);
    SW(DICR, (V0 & 0x00FFFFFFu) | 0x88000000u, B324);
    BLOCK(B328);
    STATE_SET(9u, B328);
    BLOCK(B32C); /* the retry delay */
    S2 = 0x80040000u;
    LW(V1, DC_DELAY, B32C);
    BJUMP_IF(V1 == 0, BRAM(B410), B33C);
    BLOCK(B33C);
    BJUMP_IF(A0 == 0, EPILOGUE, B344);
    BLOCK(B344);
    BIF(!(V1 < A0), B35C, B34C);
    BLOCK(B34C);
    SW(DC_DELAY, V1 + 1u, B34C);
    PSX_JUMP(EPILOGUE);
    BLOCK(B35C); /* a second has passed: resend or restart */
    SW(DC_DELAY, 0, B35C);
    LW(V0, S0 + 0x3D8Cu, B35C);
    BJUMP_IF(V0 == 3u, BRAM(B548), B368);
    BLOCK(B368);
    BJUMP_IF(V0 - 1u < 2u, BRAM(B3EC), B368 + 8u);
    PSX_JUMP(BRAM(B3D4));
}

/* ---- Epilogue of the step. ---- */

enum { C_B378 = PSX_KSPAN(0xB378, 0xB39C, 7) };
PSX_ROUTINE(Zovirarodu_func_1FC0B378) {
    PSX_ENTER(Zovirarodu_func_1FC0B378);
    PSX_BLOCK(C_B378);
    STEP_FRAME_CLOSE(B378);
    PSX_JUMP(RA);
}

/* ---- State 12: the directory sector has arrived once DMA 3 ends; its
 * second part serves the delay test's other states (4: GetID again). ---- */

enum {
    C_B39C = PSX_KSPAN(0xB39C, 0xB3B4, 1), C_B3B4 = PSX_KSPAN(0xB3B4, 0xB3D4, 1),
    C_B3D4 = PSX_KSPAN(0xB3D4, 0xB3E0, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0B39C) {
    PSX_ENTER(Zovirarodu_func_1FC0B39C);
    PSX_BLOCK(C_B39C);
    LW(V0, DMA3_CHCR, B39C);
    BJUMP_IF((V0 & 0x01000000u) != 0, BRAM(B32C), B3B4);
    BLOCK(B3B4);
    LW(V0, DICR, B3B4);
    SW(DICR, (V0 & 0x00FFFFFFu) | 0x88000000u, B3B4);
    STATE_SET(13u, B3B4);
    PSX_JUMP(BRAM(B32C));
    BLOCK(B3D4);
    LW(V0, DC_STATE, B3D4);
    BJUMP_IF(V0 == 4u, BRAM(B3E0), B3D4 + 8u);
    PSX_JUMP(EPILOGUE);
}

/* ---- Command 0x1A (GetID); its second part restarts the machine with the
 * step's frame released (the start returns to the step's caller). ---- */

enum { C_B3E0 = PSX_KSPAN(0xB3E0, 0xB3EC, 0), C_B3EC = PSX_KSPAN(0xB3EC, 0xB410, 7) };
PSX_ROUTINE(Zovirarodu_func_1FC0B3E0) {
    PSX_ENTER(Zovirarodu_func_1FC0B3E0);
    PSX_BLOCK(C_B3E0);
    V0 = 0x1F800000u;
    SB(CD_INDEX, 0, B3E0);
    V1 = 0x1Au;
    PSX_JUMP(TAIL_COMMAND);
    BLOCK(B3EC);
    STEP_FRAME_CLOSE(B3EC);
    PSX_JUMP(BOOT_DC_START);
}

/* ---- Drive poll: acknowledge the flags, then the piece for the response
 * type (1..5) from the boot program's table. ---- */

enum {
    C_B410 = PSX_KSPAN(0xB410, 0xB430, 1), C_B430 = PSX_KSPAN(0xB430, 0xB43C, 0),
    C_B43C = PSX_KSPAN(0xB43C, 0xB448, 0), C_B448 = PSX_KSPAN(0xB448, 0xB454, 0),
    C_B454 = PSX_KSPAN(0xB454, 0xB468, 0), C_B468 = PSX_KSPAN(0xB468, 0xB484, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0B410) {
    PSX_ENTER(Zovirarodu_func_1FC0B410);
    PSX_BLOCK(C_B410);
    SB(CD_INDEX, 1u, B410);
    PSX_LBU(S1, CD_READ(3));
    V0 = S1 & 7u;
    BIF(V0 == 0, B43C, B430);
    BLOCK(B430);
    SB(CD_INDEX, 1u, B430);
    SB(CD_REQ, 7u, B430);
    BLOCK(B43C);
    BIF((S1 & 0x18u) == 0, B454, B448);
    BLOCK(B448);
    SB(CD_INDEX, 1u, B448);
    SB(CD_REQ, S1 & 0x18u, B448);
    BLOCK(B454);
    V0 = (S1 & 7u) - 1u;
    BJUMP_IF(!(V0 < 5u), EPILOGUE, B468);
    BLOCK(B468);
    LW(V0, BOOT_RESPONSE_TABLE + 4u * V0, B468);
    PSX_JUMP(V0);
}

/* ---- Data ready: the sector DMA and Pause in states 7 and 11. ---- */

enum {
    C_B484 = PSX_KSPAN(0xB484, 0xB4A4, 1), C_B4A4 = PSX_KSPAN(0xB4A4, 0xB4AC, 0),
    C_B4AC = PSX_KSPAN(0xB4AC, 0xB4B4, 0), C_B4B4 = PSX_KSPAN(0xB4B4, 0xB4BC, 0),
    C_B4BC = PSX_KSPAN(0xB4BC, 0xB4C4, 0), C_B4C4 = PSX_KSPAN(0xB4C4, 0xB4C8, 0),
    C_B4C8 = PSX_KSPAN(0xB4C8, 0xB4D0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0B484) {
    PSX_ENTER(Zovirarodu_func_1FC0B484);
    PSX_BLOCK(C_B484);
    DROP_RESPONSE_BYTE(B484);
    LW(V1, S0 + 0x3D8Cu, B484);
    BIF(V1 == 7u, B4BC, B4A4);
    BLOCK(B4A4);
    BIF(V1 == 11u, B4AC, B4B4);
    BLOCK(B4AC);
    BCALL(BOOT_SECTOR_READ, B4B4);
    V0 = 12;
    BGOTO(B4C8);
    BLOCK(B4BC);
    BCALL(BOOT_SECTOR_READ, B4C4);
    V0 = 8;
    BLOCK(B4C8); /* state <- v0 */
    STATE_SET(V0, B4C8);
    PSX_JUMP(EPILOGUE);
}

/* ---- Acknowledge response: one byte, then the piece of the state. ---- */

enum { C_B4D0 = PSX_KSPAN(0xB4D0, 0xB4F8, 1), C_B4F8 = PSX_KSPAN(0xB4F8, 0xB514, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0B4D0) {
    PSX_ENTER(Zovirarodu_func_1FC0B4D0);
    PSX_BLOCK(C_B4D0);
    DROP_RESPONSE_BYTE(B4D0);
    LW(V0, S0 + 0x3D8Cu, B4D0);
    V0 -= 1u;
    BJUMP_IF(!(V0 < 13u), EPILOGUE, B4F8);
    BLOCK(B4F8);
    LW(V0, BOOT_STATE_TABLE_A + 4u * V0, B4F8);
    PSX_JUMP(V0);
}

/* ---- State 2, errors cleared, Init; its tail writes the command. ---- */

enum { C_B514 = PSX_KSPAN(0xB514, 0xB530, 0), C_B530 = PSX_KSPAN(0xB530, 0xB538, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0B514) {
    PSX_ENTER(Zovirarodu_func_1FC0B514);
    PSX_BLOCK(C_B514);
    STATE_SET(2u, B514);
    SW(DC_ERRORS, 0, B514);
    V0 = 0x1F800000u;
    SB(CD_INDEX, 0, B514);
    V1 = 0x0Au;
    BLOCK(B530); /* command register <- v1 */
    SB(V0 + 0x1801u, V1, B530);
    PSX_JUMP(EPILOGUE);
}

/* ---- State 3, errors cleared, GetTN; 0x80031048 is the command alone. ---- */

enum { C_B538 = PSX_KSPAN(0xB538, 0xB548, 0), C_B548 = PSX_KSPAN(0xB548, 0xB558, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0B538) {
    PSX_ENTER(Zovirarodu_func_1FC0B538);
    PSX_BLOCK(C_B538);
    STATE_SET(3u, B538);
    SW(DC_ERRORS, 0, B538);
    BLOCK(B548);
    V0 = 0x1F800000u;
    SB(CD_INDEX, 0, B548);
    V1 = 0x13u;
    PSX_JUMP(TAIL_COMMAND);
}

/* ---- The identification's seven bytes dropped; Setmode 0, state 5. ---- */

enum {
    C_B558 = PSX_KSPAN(0xB558, 0xB568, 0), C_B568 = PSX_KSPAN(0xB568, 0xB578, 1),
    C_B578 = PSX_KSPAN(0xB578, 0xB594, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0B558) {
    PSX_ENTER(Zovirarodu_func_1FC0B558);
    PSX_BLOCK(C_B558);
    SB(CD_INDEX, 0, B558);
    V1 = 7;
    BLOCK(B568);
    PSX_LBU(AT, CD_READ(1));
    V1 -= 1u;
    BIF(V1 != 0, B568, B578);
    BLOCK(B578);
    SB(CD_INDEX, 0, B578);
    SB(CD_PARAM, 0, B578);
    SB(CD_CMD, 0x0Eu, B578);
    V0 = 5;
    PSX_JUMP(TAIL_STATE);
}

/* ---- The volume descriptor ("CD001", version 1) and the seek to the root
 * directory's first sector; it also holds the failure block (state 1 and
 * the one-second delay), the delay tail and the body of the directory
 * scan (s1 the record, s3 the buffer's end, s5 the 12-character name, s4
 * found). ---- */

enum {
    C_B594 = PSX_KSPAN(0xB594, 0xB5AC, 1), C_B5AC = PSX_KSPAN(0xB5AC, 0xB5BC, 1),
    C_B5BC = PSX_KSPAN(0xB5BC, 0xB5CC, 1), C_B5CC = PSX_KSPAN(0xB5CC, 0xB5DC, 1),
    C_B5DC = PSX_KSPAN(0xB5DC, 0xB5EC, 1), C_B5EC = PSX_KSPAN(0xB5EC, 0xB5FC, 1),
    C_B5FC = PSX_KSPAN(0xB5FC, 0xB604, 0), C_B604 = PSX_KSPAN(0xB604, 0xB60C, 0),
    C_B60C = PSX_KSPAN(0xB60C, 0xB634, 2), C_B634 = PSX_KSPAN(0xB634, 0xB638, 0),
    C_B638 = PSX_KSPAN(0xB638, 0xB654, 0), C_B654 = PSX_KSPAN(0xB654, 0xB658, 0),
    C_B658 = PSX_KSPAN(0xB658, 0xB674, 0), C_B674 = PSX_KSPAN(0xB674, 0xB678, 0),
    C_B678 = PSX_KSPAN(0xB678, 0xB68C, 0), C_B68C = PSX_KSPAN(0xB68C, 0xB690, 0),
    C_B690 = PSX_KSPAN(0xB690, 0xB6A0, 0), C_B6A0 = PSX_KSPAN(0xB6A0, 0xB6A4, 0),
    C_B6A4 = PSX_KSPAN(0xB6A4, 0xB6B8, 0), C_B6B8 = PSX_KSPAN(0xB6B8, 0xB6BC, 0),
    C_B6BC = PSX_KSPAN(0xB6BC, 0xB6F0, 0), C_B6F0 = PSX_KSPAN(0xB6F0, 0xB700, 1),
    C_B700 = PSX_KSPAN(0xB700, 0xB70C, 0), C_B70C = PSX_KSPAN(0xB70C, 0xB718, 0),
    C_B718 = PSX_KSPAN(0xB718, 0xB71C, 0), C_B71C = PSX_KSPAN(0xB71C, 0xB734, 1),
    C_B734 = PSX_KSPAN(0xB734, 0xB73C, 0), C_B73C = PSX_KSPAN(0xB73C, 0xB744, 0),
    C_B744 = PSX_KSPAN(0xB744, 0xB750, 0), C_B750 = PSX_KSPAN(0xB750, 0xB760, 0),
};
/* The unsigned division with the compiler's check: BREAK 7 at trap x. */
#define CHECKED_DIVU(a, b, x, f)                 \
    do {                                         \
        BIF((b) != 0, f, x);                     \
        BLOCK(x);                                \
        PSX_BREAK(0x1C00u, BRAM(x));             \
        PSX_EXIT();                              \
        BLOCK(f);                                \
        PSX_DIVU((a), (b));                      \
    } while (0)
PSX_ROUTINE(Zovirarodu_func_1FC0B594) {
    PSX_ENTER(Zovirarodu_func_1FC0B594);
    PSX_BLOCK(C_B594);
    PSX_LBU(V0, DC_SECTOR + 1u);
    BIF(V0 != 0x43u, B5FC, B5AC);
    BLOCK(B5AC);
    PSX_LBU(V0, DC_SECTOR + 2u);
    BIF(V0 != 0x44u, B5FC, B5BC);
    BLOCK(B5BC);
    PSX_LBU(V0, DC_SECTOR + 3u);
    BIF(V0 != 0x30u, B5FC, B5CC);
    BLOCK(B5CC);
    PSX_LBU(V0, DC_SECTOR + 4u);
    BIF(V0 != 0x30u, B5FC, B5DC);
    BLOCK(B5DC);
    PSX_LBU(V0, DC_SECTOR + 5u);
    BIF(V0 != 0x31u, B5FC, B5EC);
    BLOCK(B5EC);
    PSX_LBU(V0, DC_SECTOR + 6u);
    BIF(V0 == 1u, B60C, B5FC);
    BLOCK(B5FC); /* failure: state 1, the drive restarted a second later */
    STATE_SET(1u, B5FC);
    V0 = 1;
    BLOCK(B604); /* delay <- v0 */
    SW(DC_DELAY, V0, B604);
    PSX_JUMP(EPILOGUE);
    BLOCK(B60C); /* the root directory's extent, as minute, second, sector */
    LHU(V0, DC_SECTOR + 0x9Eu, B60C);
    SH(SP + 16u, V0, B60C);
    LHU(V0, DC_SECTOR + 0xA0u, B60C);
    SH(SP + 18u, V0, B60C);
    LW(V0, SP + 16u, B60C);
    A1 = V0 + 150u;
    V1 = 4500;
    CHECKED_DIVU(A1, V1, B634, B638);
    MFLO(A0);  /* minutes */
    MFHI(A1);  /* r */
    V1 = 75;
    CHECKED_DIVU(A1, V1, B654, B658);
    MFLO(A2);  /* seconds */
    MFHI(A3);  /* frames */
    V1 = 10;
    CHECKED_DIVU(A0, V1, B674, B678);
    MFLO(T0);
    MFHI(T1);
    A0 = (T0 << 4) | T1;
    V1 = 750;
    CHECKED_DIVU(A1, V1, B68C, B690);
    MFLO(T0);  /* tens of seconds */
    V1 = 10;
    CHECKED_DIVU(A2, V1, B6A0, B6A4);
    MFHI(T1);
    A2 = (T0 << 4) | T1;
    CHECKED_DIVU(A3, V1, B6B8, B6BC);
    MFLO(T0);
    MFHI(T1);
    A3 = (T0 << 4) | T1;
    SB(CD_INDEX, 0, B6BC);
    SB(CD_PARAM, A0, B6BC);
    SB(CD_PARAM, A2, B6BC);
    SB(CD_PARAM, A3, B6BC);
    SB(CD_CMD, 0x02u, B6BC);
    V0 = 10;
    PSX_JUMP(TAIL_STATE);
    BLOCK(B6F0); /* the directory scan: one record's name */
    PSX_LBU(V0, S1 + 32u);
    A0 = S1 + 33u;
    A1 = BOOT_NAME9;
    A2 = 9;
    BIF(V0 == 9u, B70C, B700);
    BLOCK(B700);
    A1 = S5;
    A2 = 12;
    BIF(V0 != 12u, B71C, B70C);
    BLOCK(B70C);
    T1 = 0x18u;
    BCALL(0xA0u, B718);
    S4 = V0 == 0 ? 1u : 0u;
    BLOCK(B71C);
    PSX_LBU(V0, S1);
    S1 += V0;
    BIF(!(S1 < S3), B73C, B734);
    BLOCK(B734);
    PSX_JUMP(BRAM(B780));
    BLOCK(B73C); /* the end of the records */
    BIF(S4 == 0, B750, B744);
    BLOCK(B744);
    V0 = 14;
    PSX_JUMP(TAIL_STATE);
    BLOCK(B750);
    BGOTO(B5FC);
}
#undef CHECKED_DIVU

/* ---- Root-directory scan: its start and loop head (the body is above). */

enum {
    C_B760 = PSX_KSPAN(0xB760, 0xB780, 0), C_B780 = PSX_KSPAN(0xB780, 0xB790, 1),
    C_B790 = PSX_KSPAN(0xB790, 0xB798, 0), C_B798 = PSX_KSPAN(0xB798, 0xB7A0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0B760) {
    PSX_ENTER(Zovirarodu_func_1FC0B760);
    PSX_BLOCK(C_B760);
    S1 = DC_SECTOR;
    S3 = DC_SECTOR_END;
    S5 = BOOT_NAME12;
    S4 = 0; /* found */
    BLOCK(B780);
    PSX_LBU(V0, S1);
    BJUMP_IF(V0 == 0, BRAM(B73C), B790);
    BLOCK(B790);
    BJUMP_IF(S4 == 0, BRAM(B6F0), B798);
    BLOCK(B798);
    V0 = 14;
    PSX_JUMP(TAIL_STATE);
}

/* ---- Complete response: the piece of the state (states 1..10). ---- */

enum { C_B7A0 = PSX_KSPAN(0xB7A0, 0xB7B8, 1), C_B7B8 = PSX_KSPAN(0xB7B8, 0xB7D4, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC0B7A0) {
    PSX_ENTER(Zovirarodu_func_1FC0B7A0);
    PSX_BLOCK(C_B7A0);
    LW(V0, S0 + 0x3D8Cu, B7A0);
    V0 -= 1u;
    BJUMP_IF(!(V0 < 10u), EPILOGUE, B7B8);
    BLOCK(B7B8);
    LW(V0, BOOT_STATE_TABLE_B + 4u * V0, B7B8);
    PSX_JUMP(V0);
}

/* ---- One response byte dropped. ---- */

enum { C_B7D4 = PSX_KSPAN(0xB7D4, 0xB7EC, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0B7D4) {
    PSX_ENTER(Zovirarodu_func_1FC0B7D4);
    PSX_BLOCK(C_B7D4);
    DROP_RESPONSE_BYTE(B7D4);
    PSX_JUMP(EPILOGUE);
}

/* ---- Three response bytes dropped; state 4 and GetID. ---- */

enum { C_B7EC = PSX_KSPAN(0xB7EC, 0xB810, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0B7EC) {
    PSX_ENTER(Zovirarodu_func_1FC0B7EC);
    PSX_BLOCK(C_B7EC);
    SB(CD_INDEX, 0, B7EC);
    PSX_LBU(AT, CD_READ(1));
    PSX_LBU(AT, CD_READ(1));
    PSX_LBU(AT, CD_READ(1));
    STATE_SET(4u, B7EC);
    PSX_JUMP(BRAM(B3E0));
}

/* ---- One byte dropped; Setloc 00:02:16 (sector 16); state 6. ---- */

enum { C_B810 = PSX_KSPAN(0xB810, 0xB844, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0B810) {
    PSX_ENTER(Zovirarodu_func_1FC0B810);
    PSX_BLOCK(C_B810);
    V0 = 0x1F800000u;
    SB(CD_INDEX, 0, B810);
    V1 = 0xBF800000u;
    PSX_LBU(AT, CD_READ(1));
    V1 = 2;
    A0 = 0x16u;
    SB(CD_INDEX, 0, B810);
    SB(CD_PARAM, 0, B810);
    SB(CD_PARAM, V1, B810);
    SB(CD_PARAM, A0, B810);
    SB(CD_CMD, V1, B810);
    V0 = 6;
    PSX_JUMP(TAIL_STATE);
}

/* ---- One byte dropped; state 7, ReadN; 0x80031358 is the state store and
 * the command for the next piece as well. ---- */

enum { C_B844 = PSX_KSPAN(0xB844, 0xB858, 0), C_B858 = PSX_KSPAN(0xB858, 0xB868, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0B844) {
    PSX_ENTER(Zovirarodu_func_1FC0B844);
    PSX_BLOCK(C_B844);
    V0 = 0x1F800000u;
    SB(CD_INDEX, 0, B844);
    PSX_LBU(AT, CD_READ(1));
    V1 = 7;
    BLOCK(B858);
    STATE_SET(V1, B858);
    SB(CD_INDEX, 0, B858);
    V1 = 6;
    PSX_JUMP(TAIL_COMMAND);
}

/* ---- One byte dropped; state 11, ReadN. ---- */

enum { C_B868 = PSX_KSPAN(0xB868, 0xB880, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0B868) {
    PSX_ENTER(Zovirarodu_func_1FC0B868);
    PSX_BLOCK(C_B868);
    V0 = 0x1F800000u;
    SB(CD_INDEX, 0, B868);
    PSX_LBU(AT, CD_READ(1));
    V1 = 11;
    PSX_JUMP(BRAM(B858));
}

/* ---- State 0. ---- */

enum { C_B880 = PSX_KSPAN(0xB880, 0xB888, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC0B880) {
    PSX_ENTER(Zovirarodu_func_1FC0B880);
    PSX_BLOCK(C_B880);
    STATE_SET(0, B880);
    PSX_JUMP(EPILOGUE);
}

/* ---- Error response: two bytes dropped, one more error (state 1 after
 * the 21st), the one-second delay. ---- */

enum {
    C_B888 = PSX_KSPAN(0xB888, 0xB8BC, 1), C_B8BC = PSX_KSPAN(0xB8BC, 0xB8C4, 0),
    C_B8C4 = PSX_KSPAN(0xB8C4, 0xB8CC, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC0B888) {
    PSX_ENTER(Zovirarodu_func_1FC0B888);
    PSX_BLOCK(C_B888);
    V0 = 0x1F800000u;
    SB(CD_INDEX, 0, B888);
    V0 = 0xBF800000u;
    PSX_LBU(AT, CD_READ(1));
    PSX_LBU(AT, CD_READ(1));
    V1 = 0x80040000u;
    LW(AT, DC_ERRORS, B888);
    A0 = AT + 1u;
    SW(DC_ERRORS, A0, B888);
    V1 = 20;
    BIF(AT != V1, B8C4, B8BC);
    BLOCK(B8BC);
    V0 = 1;
    STATE_SET(V0, B8BC);
    BLOCK(B8C4);
    V0 = 1;
    PSX_JUMP(TAIL_DELAY);
}

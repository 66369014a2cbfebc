/* The kernel's CD-ROM driver, command side: the acknowledge (type 3) with
 * the command sequences it drives (position then seek, mode then read, the
 * track-start loop) and the acknowledge table's handlers; completion
 * (type 2) and error (type 5) with the driver's own resets; the client's
 * command-issue routines; and the drive initialisation. */
#include "kernel_drivers.h"

#define CD_ACK_TABLE 0xBFC0A084u /* image data: the handler of each state 1-25 */

static inline uint32_t bcd_to_binary(uint32_t b) { return (b >> 4) * 10u + (b & 0xFu); }

/* ---- Acknowledge ---------------------------------------------------------- */

/* Type 3; the state c is in t0, the status byte in a1. */
PSX_ROUTINE(Zovirarodu_func_00000DF0) {
    PSX_ENTER(Zovirarodu_func_00000DF0);
    PSX_BLOCK(PSX_KSPAN(0x0DF0, 0x0E04, 1));
    V1 = 0;
    PSX_LW(T0, CD_STATE, 0x0DF4u);
    V0 = 0x10u;
    if (T0 == V0) {
        V0 = 0x11u;
        PSX_GOTO(L_00000E50, 0x0E50u);
    }
    V0 = 0x11u;
    psx_frame_transfer_check(ctx, 0x0E04u);
L_00000E04:
    PSX_BLOCK(PSX_KSPAN(0x0E04, 0x0E0C, 0));
    PSX_GOTO_IF(T0 == V0, L_00000E60, 0x0E60u, 0x0E0Cu);
L_00000E0C:
    PSX_BLOCK(PSX_KSPAN(0x0E0C, 0x0E1C, 1));
    A0 = IO_BASE;
    PSX_LBU(A1, CD_CMD);
    V0 = T0 < 26u;
    if (T0 == 0) PSX_JUMP(0x0C00u);
    psx_frame_transfer_check(ctx, 0x0E1Cu);
L_00000E1C:
    PSX_BLOCK(PSX_KSPAN(0x0E1C, 0x0E24, 0));
    {
        const uint32_t below_26 = V0;
        V0 = T0 - 1u;
        PSX_GOTO_IF(below_26 == 0, L_00000E90, 0x0E90u, 0x0E24u);
    }
L_00000E24: /* states 1-25: the acknowledge table's handler */
    PSX_BLOCK(PSX_KSPAN(0x0E24, 0x0E34, 0));
    V0 <<= 2;
    A0 = CD_ACK_TABLE;
    V0 += A0;
L_00000E34:
    PSX_BLOCK(PSX_KSPAN(0x0E34, 0x0E50, 1));
    PSX_LW(V0, V0, 0x0E34u);
    A2 = 1;
    PSX_JUMP(V0);
L_00000E50: /* state 0x10: stop */
    PSX_BLOCK(PSX_KSPAN(0x0E50, 0x0E60, 1));
    A0 = IO_BASE;
    PSX_LBU(V0, CD_CMD);
    PSX_SB(0u, 0, 0x0E58u);
    PSX_BREAK(0, 0x0E5Cu);
    PSX_JUMP(0x0E60u);
L_00000E60: /* state 0x11: the saved state back, five bytes, stop */
    PSX_BLOCK(PSX_KSPAN(0x0E60, 0x0E90, 6));
    PSX_LW(V0, CD_SAVED_STATE, 0x0E60u);
    PSX_SW(CD_STATE, V0, 0x0E68u);
    A0 = IO_BASE;
    for (uint32_t i = 0; i < 5; ++i) PSX_LBU(V0, CD_CMD);
    PSX_SB(0u, 0, 0x0E88u);
    PSX_BREAK(0, 0x0E8Cu);
    PSX_JUMP(0x0E90u);
L_00000E90: /* states 26 and up */
    PSX_BLOCK(PSX_KSPAN(0x0E90, 0x0EAC, 0));
    V0 = T0 < 230u;
    if (V0 == 0) PSX_GOTO(L_00000EBC, 0x0EBCu);
    V0 = 0x50u;
    if (T0 == V0) PSX_GOTO(L_00000EAC, 0x0EACu);
    V0 = 226;
    if (T0 != V0) PSX_JUMP(0x0C00u);
    PSX_GOTO(L_00000EEC, 0x0EECu);
L_00000EAC: /* state 0x50: restore the saved state */
    PSX_BLOCK(PSX_KSPAN(0x0EAC, 0x0EBC, 0));
    PSX_JUMP(0x10A8u);
L_00000EBC:
    PSX_BLOCK(PSX_KSPAN(0x0EBC, 0x0EC4, 0));
    V0 = T0 - 230u;
    if (V0 >= 25u) PSX_JUMP(0x0F0Cu); /* 255 and up */
    psx_frame_transfer_check(ctx, 0x0EC4u);
L_00000EC4:
    PSX_BLOCK(PSX_KSPAN(0x0EC4, 0x0ECC, 0));
    A3 = 1;
    A1 = A3 << ((T0 - 6u) & 31u);
L_00000ECC:
    PSX_BLOCK(PSX_KSPAN(0x0ECC, 0x0ED8, 0));
    V0 = A1 & 0x00210021u;
    if (V0 != 0) PSX_JUMP(0x10B8u); /* 230, 235, 246, 251: a read runs */
    psx_frame_transfer_check(ctx, 0x0ED8u);
L_00000ED8:
    PSX_BLOCK(PSX_KSPAN(0x0ED8, 0x0EE0, 0));
    V0 = A1 & 0x01000100u;
    if (V0 != 0) PSX_JUMP(0x10C4u); /* 238, 254: the mode went ahead of a read */
    psx_frame_transfer_check(ctx, 0x0EE0u);
L_00000EE0:
    PSX_BLOCK(PSX_KSPAN(0x0EE0, 0x0EEC, 0));
    V0 = 242;
    if (T0 != V0) PSX_JUMP(0x0C00u);
    V0 = 0x15u;
    PSX_GOTO(L_00000EF8, 0x0EF8u);
L_00000EEC: /* 226: seek 0x16 */
    PSX_BLOCK(PSX_KSPAN(0x0EEC, 0x0EF4, 0));
    V0 = 0x16u;
L_00000EF4:
    PSX_BLOCK(PSX_KCOST(1, 0));
    A0 = IO_BASE;
L_00000EF8: /* send command v0: it becomes the state */
    PSX_BLOCK(PSX_KSPAN(0x0EF8, 0x0F00, 0));
    PSX_SW(CD_STATE, V0, 0x0EF8u);
    PSX_SB(CD_INDEX, 0, 0x0EFCu);
    PSX_JUMP(0x0F00u);
}

/* The state's low byte, re-read, to the command register (0x0D74); 0x0F0C
 * starts the test of states 255 and up. */
PSX_ROUTINE(Zovirarodu_func_00000F00) {
    PSX_ENTER(Zovirarodu_func_00000F00);
    PSX_BLOCK(PSX_KSPAN(0x0F00, 0x0F0C, 1));
    PSX_LBU(V0, CD_STATE);
    PSX_JUMP(0x0D74u);
L_00000F0C:
    PSX_BLOCK(PSX_KCOST(1, 0));
    V1 = 0x0F14u;
    PSX_JUMP(0x0F10u);
}

/* States 255 and up: 0x0F14 stops, idle delivers spec 0x200, the others
 * (initialisation, driver reset, automatic pause) just return. */
PSX_ROUTINE(Zovirarodu_func_00000F10) {
    PSX_ENTER(Zovirarodu_func_00000F10);
    PSX_BLOCK(PSX_KSPAN(0x0F10, 0x0F18, 0));
    if (T0 == V1) PSX_JUMP(0x111Cu);
    psx_frame_transfer_check(ctx, 0x0F18u);
L_00000F18:
    PSX_BLOCK(PSX_KSPAN(0x0F18, 0x0F20, 0));
    V0 = CD_IDLE;
    if (T0 != V0) PSX_JUMP(0x0C00u);
    psx_frame_transfer_check(ctx, 0x0F20u);
L_00000F20:
    PSX_BLOCK(PSX_KSPAN(0x0F20, 0x0F28, 0));
    T1 = 7;
    PSX_JUMP(0x0BE4u);
}

/* Table handler: stop. */
PSX_ROUTINE(Zovirarodu_func_00000F28) {
    PSX_ENTER(Zovirarodu_func_00000F28);
    PSX_BLOCK(PSX_KSPAN(0x0F28, 0x0F30, 1));
    PSX_LBU(V0, 1u);
    PSX_BREAK(0, 0x0F2Cu);
    PSX_JUMP(0x0F30u);
}

/* Table handler: the read command was acknowledged; spec 0x20, the state
 * kept. */
PSX_ROUTINE(Zovirarodu_func_00000F30) {
    PSX_ENTER(Zovirarodu_func_00000F30);
    PSX_BLOCK(PSX_KSPAN(0x0F30, 0x0F40, 0));
    V1 = 1;
    PSX_SW(CD_READ_ACKED, V1, 0x0F34u);
    V0 = 0;
    PSX_JUMP(0x0D10u);
}

/* Table handler: the status request's answer to its destination; idle,
 * spec 0x20. */
PSX_ROUTINE(Zovirarodu_func_00000F40) {
    PSX_ENTER(Zovirarodu_func_00000F40);
    PSX_BLOCK(PSX_KSPAN(0x0F40, 0x0F50, 1));
    PSX_LW(V0, CD_STATUS_DEST, 0x0F40u);
    PSX_SB(V0, A1, 0x0F48u);
    PSX_JUMP(0x0D08u);
}

/* Table handler: restore the saved state (with spec 0x20). */
PSX_ROUTINE(Zovirarodu_func_00000F50) {
    PSX_ENTER(Zovirarodu_func_00000F50);
    PSX_BLOCK(PSX_KSPAN(0x0F50, 0x0F58, 0));
    PSX_CALL(0x0948u, 0x0F58u);
L_00000F58:
    PSX_BLOCK(PSX_KSPAN(0x0F58, 0x0F60, 0));
    PSX_JUMP(0x0C00u);
}

/* Table handler: one step of the track-start loop. The answer for track
 * n - 1 (minutes, seconds) lands at guest bytes 3n - 3 and 3n - 2; then the
 * next track's request, or idle with spec 0x20 after the last. */
PSX_ROUTINE(Zovirarodu_func_00000F60) {
    PSX_ENTER(Zovirarodu_func_00000F60);
    PSX_BLOCK(PSX_KSPAN(0x0F60, 0x0FA0, 4));
    {
        uint32_t n;
        A2 = 0;
        PSX_LBU(n, CD_NEXT_TRACK);
        A0 = IO_BASE;
        V1 = n * 3u;
        PSX_LBU(V0, CD_CMD);
        PSX_SB(V1 - 3u, V0, 0x0F80u);
        PSX_LBU(V0, CD_CMD);
        PSX_SB(V1 - 2u, V0, 0x0F8Cu);
        PSX_LBU(V0, CD_LAST_TRACK);
        V1 = n;
        if (V0 < n) PSX_JUMP(0x0D08u);
    }
    psx_frame_transfer_check(ctx, 0x0FA0u);
L_00000FA0:
    PSX_BLOCK(PSX_KSPAN(0x0FA0, 0x0FB4, 1));
    PSX_LBU(V0, CD_INDEX);
    V0 &= 0x10u;
    if (V0 == 0) PSX_JUMP(0x1070u);
    psx_frame_transfer_check(ctx, 0x0FB4u);
L_00000FB4:
    PSX_BLOCK(PSX_KSPAN(0x0FB4, 0x0FD4, 0));
    PSX_SB(CD_INDEX, 0, 0x0FB4u);
    V0 = V1 + 1u;
    PSX_SB(CD_NEXT_TRACK, V0, 0x0FBCu);
    A1 = 10;
    PSX_DIV(V1, 10u);
    /* The compiler's divide-by-zero guard: 10 is never 0. */
    PSX_GOTO_IF(A1 != 0, L_00000FD8, 0x0FD8u, 0x0FD4u);
L_00000FD4:
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_BREAK(0x1C00u, 0x0FD4u);
L_00000FD8:
    PSX_BLOCK(PSX_KSPAN(0x0FD8, 0x0FF0, 0));
    PSX_MFLO(PSX_REG_V0);
    PSX_MFHI(PSX_REG_V1);
    V0 = (V0 << 4) + V1;
    PSX_SB(CD_PARAM, V0, 0x0FE8u);
    V0 = 0x14u;
    PSX_JUMP(0x0FF0u);
}
PSX_ROUTINE(Zovirarodu_func_00000FF0) {
    PSX_ENTER(Zovirarodu_func_00000FF0);
    PSX_BLOCK(PSX_KSPAN(0x0FF0, 0x0FF8, 0));
    PSX_SW(CD_STATE, V0, 0x0FF4u);
    PSX_JUMP(0x0D74u);
}

/* Table handler: one more response byte, then stop. */
PSX_ROUTINE(Zovirarodu_func_00000FF8) {
    PSX_ENTER(Zovirarodu_func_00000FF8);
    PSX_BLOCK(PSX_KSPAN(0x0FF8, 0x1000, 1));
    A0 = IO_BASE;
    PSX_LBU(V0, CD_CMD);
    PSX_JUMP(0x1000u);
}
PSX_ROUTINE(Zovirarodu_func_00001000) {
    PSX_ENTER(Zovirarodu_func_00001000);
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_SB(0u, 0, 0x1000u);
    PSX_JUMP(0x1004u);
}
PSX_ROUTINE(Zovirarodu_func_00001004) {
    PSX_ENTER(Zovirarodu_func_00001004);
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_BREAK(0, 0x1004u);
    PSX_JUMP(0x1008u);
}

/* Table handler: the track count. First track into a3, last into a2 (BCD
 * as received), both stored in binary; then the first track-start request. */
PSX_ROUTINE(Zovirarodu_func_00001008) {
    PSX_ENTER(Zovirarodu_func_00001008);
    PSX_BLOCK(PSX_KSPAN(0x1008, 0x1010, 1));
    A1 = IO_BASE;
    PSX_LBU(A3, CD_CMD);
    PSX_JUMP(0x1010u);
}
PSX_ROUTINE(Zovirarodu_func_00001010) {
    PSX_ENTER(Zovirarodu_func_00001010);
    PSX_BLOCK(PSX_KSPAN(0x1010, 0x1018, 0));
    V0 = A3 >> 4;
    V1 = A3 & 0xFu;
    PSX_JUMP(0x1018u);
}
PSX_ROUTINE(Zovirarodu_func_00001018) {
    PSX_ENTER(Zovirarodu_func_00001018);
    PSX_BLOCK(PSX_KCOST(1, 0));
    A0 = V0 << 2;
    PSX_JUMP(0x101Cu);
}
PSX_ROUTINE(Zovirarodu_func_0000101C) {
    PSX_ENTER(Zovirarodu_func_0000101C);
    PSX_BLOCK(PSX_KCOST(1, 0));
    A0 += V0;
    PSX_JUMP(0x1020u);
}
PSX_ROUTINE(Zovirarodu_func_00001020) {
    PSX_ENTER(Zovirarodu_func_00001020);
    PSX_BLOCK(PSX_KSPAN(0x1020, 0x1030, 0));
    A0 <<= 1;
    A0 += V1;
    PSX_SB(CD_FIRST_TRACK, A0, 0x1028u);
    PSX_JUMP(0x1030u);
}
PSX_ROUTINE(Zovirarodu_func_00001030) {
    PSX_ENTER(Zovirarodu_func_00001030);
    PSX_BLOCK(PSX_KSPAN(0x1030, 0x103C, 1));
    PSX_LBU(A2, CD_CMD);
    V0 = A2 >> 4;
    PSX_JUMP(0x103Cu);
}
PSX_ROUTINE(Zovirarodu_func_0000103C) {
    PSX_ENTER(Zovirarodu_func_0000103C);
    PSX_BLOCK(PSX_KCOST(1, 0));
    V1 = A2 & 0xFu;
    PSX_JUMP(0x1040u);
}
PSX_ROUTINE(Zovirarodu_func_00001040) {
    PSX_ENTER(Zovirarodu_func_00001040);
    PSX_BLOCK(PSX_KSPAN(0x1040, 0x1060, 1));
    V0 = bcd_to_binary(A2);
    PSX_SB(CD_LAST_TRACK, V0, 0x1050u);
    PSX_LBU(V0, CD_INDEX);
    V0 &= 0x10u;
    PSX_JUMP(0x1060u);
}

/* Track count continued (status test, the first request), the reset
 * fallback, restore, read acknowledged, and the read command after the
 * mode. */
PSX_ROUTINE(Zovirarodu_func_00001060) {
    PSX_ENTER(Zovirarodu_func_00001060);
    PSX_BLOCK(PSX_KSPAN(0x1060, 0x106C, 0));
    PSX_GOTO_IF(V0 != 0, L_00001080, 0x1080u, 0x106Cu);
L_0000106C: /* parameters not accepted: the next track is the first */
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_SB(CD_NEXT_TRACK, bcd_to_binary(A3), 0x106Cu);
L_00001070: /* reset fallback */
    PSX_BLOCK(PSX_KSPAN(0x1070, 0x1078, 0));
    PSX_CALL(0x08F8u, 0x1078u);
L_00001078:
    PSX_BLOCK(PSX_KSPAN(0x1078, 0x1080, 0));
    PSX_JUMP(0x0C00u);
L_00001080:
    PSX_BLOCK(PSX_KSPAN(0x1080, 0x10A8, 1));
    PSX_SB(CD_INDEX, 0, 0x1080u);
    PSX_LBU(V0, CD_FIRST_TRACK);
    V0 += 1u;
    PSX_SB(CD_NEXT_TRACK, V0, 0x108Cu);
    PSX_SB(CD_PARAM, A3, 0x1090u);
    V0 = 0x14u;
    PSX_SW(CD_STATE, V0, 0x1098u);
    PSX_SB(CD_CMD, V0, 0x109Cu);
    PSX_JUMP(0x0C00u);
L_000010A8: /* restore the saved state */
    PSX_BLOCK(PSX_KSPAN(0x10A8, 0x10B0, 0));
    PSX_CALL(0x0948u, 0x10B0u);
L_000010B0:
    PSX_BLOCK(PSX_KSPAN(0x10B0, 0x10B8, 0));
    PSX_JUMP(0x0C00u);
L_000010B8: /* a read runs: its command was acknowledged */
    PSX_BLOCK(PSX_KSPAN(0x10B8, 0x10C4, 0));
    PSX_SW(CD_READ_ACKED, A3, 0x10B8u);
    PSX_JUMP(0x0C00u);
L_000010C4: /* the mode went ahead of a read: the read command */
    PSX_BLOCK(PSX_KSPAN(0x10C4, 0x10E0, 1));
    PSX_SB(CD_INDEX, 0, 0x10C4u);
    PSX_LW(V0, CD_READ_MODE, 0x10C8u);
    V0 &= 0x100u;
    if (V0 != 0) {
        V0 = 254;
        PSX_JUMP(0x10F8u);
    }
    V0 = 254;
    PSX_GOTO_IF(T0 != V0, L_000010E8, 0x10E8u, 0x10E0u);
L_000010E0:
    PSX_BLOCK(PSX_KSPAN(0x10E0, 0x10E8, 0));
    A1 = 246;
    PSX_GOTO(L_000010EC, 0x10ECu);
L_000010E8:
    PSX_BLOCK(PSX_KCOST(1, 0));
    A1 = 230;
L_000010EC:
    PSX_BLOCK(PSX_KCOST(1, 0));
    A2 = 0x06u;
    PSX_JUMP(0x10F0u);
}

/* Sends the read command a2 as state a1; the 0x1B form of the choice; the
 * stop in state 0x0F14. */
PSX_ROUTINE(Zovirarodu_func_000010F0) {
    PSX_ENTER(Zovirarodu_func_000010F0);
    PSX_BLOCK(PSX_KSPAN(0x10F0, 0x10F8, 0));
    PSX_GOTO(L_0000110C, 0x110Cu);
L_000010F8: /* mode bit 0x100: command 0x1B */
    PSX_BLOCK(PSX_KSPAN(0x10F8, 0x1100, 0));
    A2 = 0x1Bu;
    PSX_GOTO_IF(T0 != V0, L_00001108, 0x1108u, 0x1100u);
L_00001100:
    PSX_BLOCK(PSX_KSPAN(0x1100, 0x1108, 0));
    A1 = 251;
    PSX_GOTO(L_0000110C, 0x110Cu);
L_00001108:
    PSX_BLOCK(PSX_KCOST(1, 0));
    A1 = 235;
L_0000110C:
    PSX_BLOCK(PSX_KSPAN(0x110C, 0x111C, 0));
    PSX_SW(CD_STATE, A1, 0x110Cu);
    PSX_SB(CD_CMD, A2, 0x1110u);
    PSX_JUMP(0x0C00u);
L_0000111C: /* state 0x0F14: one more byte, stop */
    PSX_BLOCK(PSX_KSPAN(0x111C, 0x1128, 1));
    PSX_LBU(V0, CD_CMD);
    PSX_SB(0u, 0, 0x1120u);
    PSX_BREAK(0, 0x1124u);
    PSX_JUMP(0x1128u);
}

/* ---- Completion ------------------------------------------------------------ */

/* Type 2: the status byte is read and dropped. */
PSX_ROUTINE(Zovirarodu_func_00000CC0) {
    PSX_ENTER(Zovirarodu_func_00000CC0);
    PSX_BLOCK(PSX_KSPAN(0x0CC0, 0x0CCC, 1));
    V1 = 0;
    A0 = IO_BASE;
    PSX_LBU(V0, CD_CMD);
    PSX_JUMP(0x0CCCu);
}

/* Decision by state (in t0): below 27 here; 27 and up at 0x0DA8. */
PSX_ROUTINE(Zovirarodu_func_00000CCC) {
    PSX_ENTER(Zovirarodu_func_00000CCC);
    PSX_BLOCK(PSX_KSPAN(0x0CCC, 0x0CDC, 1));
    PSX_LW(T0, CD_STATE, 0x0CCCu);
    V0 = T0 < 27u;
    if (V0 == 0) {
        V0 = 26;
        PSX_JUMP(0x0DA8u);
    }
    V0 = 26;
    psx_frame_transfer_check(ctx, 0x0CDCu);
L_00000CDC:
    PSX_BLOCK(PSX_KSPAN(0x0CDC, 0x0CE4, 0));
    if (T0 == V0) {
        V0 = 18;
        PSX_JUMP(0x0DC8u);
    }
    V0 = 18;
    psx_frame_transfer_check(ctx, 0x0CE4u);
L_00000CE4:
    PSX_BLOCK(PSX_KSPAN(0x0CE4, 0x0CEC, 0));
    if (T0 == V0) {
        V0 = T0 < 19u;
        PSX_JUMP(0x0D50u);
    }
    V0 = T0 < 19u;
    psx_frame_transfer_check(ctx, 0x0CECu);
L_00000CEC:
    PSX_BLOCK(PSX_KSPAN(0x0CEC, 0x0CF8, 0));
    {
        const uint32_t below_19 = V0;
        V0 = T0 - 8u;
        PSX_GOTO_IF(below_19 == 0, L_00000CFC, 0x0CFCu, 0x0CF8u);
    }
L_00000CF8: /* stop, pause */
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = V0 < 2u;
    PSX_JUMP(0x0D00u);
L_00000CFC: /* seeks */
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = (T0 - 21u) < 2u;
    PSX_JUMP(0x0D00u);
}

/* To the saved-state outcome (v0 set) or the idle outcome. */
PSX_ROUTINE(Zovirarodu_func_00000D00) {
    PSX_ENTER(Zovirarodu_func_00000D00);
    PSX_BLOCK(PSX_KSPAN(0x0D00, 0x0D08, 0));
    PSX_JUMP(V0 != 0 ? 0x0D80u : 0x0D08u);
}

/* The outcomes, shared with the acknowledge and error routines. */
PSX_ROUTINE(Zovirarodu_func_00000D08) {
    PSX_ENTER(Zovirarodu_func_00000D08);
idle_outcome: /* idle, spec 0x20 */
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = CD_IDLE;
L_00000D0C:
    PSX_BLOCK(PSX_KCOST(1, 0));
    PSX_SW(CD_STATE, V0, 0x0D0Cu);
L_00000D10: /* spec 0x20 */
    PSX_BLOCK(PSX_KSPAN(0x0D10, 0x0D1C, 0));
    T1 = 7;
    A1 = 0x20u;
    PSX_JUMP(0x0C2Cu);
L_00000D1C: /* the driver's reset completed: idle, spec 0x8000 */
    PSX_BLOCK(PSX_KSPAN(0x0D1C, 0x0D24, 0));
    PSX_SW(CD_RESET_ACTIVE, 0, 0x0D1Cu);
    V0 = CD_IDLE;
L_00000D24:
    PSX_BLOCK(PSX_KSPAN(0x0D24, 0x0D30, 0));
    PSX_SW(CD_STATE, V0, 0x0D24u);
    T1 = 7;
    A1 = 0x8000u;
L_00000D30:
    PSX_BLOCK(PSX_KSPAN(0x0D30, 0x0D38, 0));
    PSX_JUMP(0x0C2Cu);
L_00000D38: /* the initialisation reset completed */
    PSX_BLOCK(PSX_KSPAN(0x0D38, 0x0D40, 0));
    V0 = CD_IDLE;
    PSX_SW(CD_STATE, V0, 0x0D3Cu);
L_00000D40:
    PSX_BLOCK(PSX_KSPAN(0x0D40, 0x0D48, 0));
    V1 = 1;
L_00000D48: /* v1 is the initialisation result */
    PSX_BLOCK(PSX_KSPAN(0x0D48, 0x0D50, 0));
    PSX_SW(CD_INIT_RESULT, V1, 0x0D4Cu);
    PSX_JUMP(0x0C00u);
L_00000D50: /* state 0x12: the track-start request for track 0 */
    PSX_BLOCK(PSX_KSPAN(0x0D50, 0x0D64, 1));
    PSX_LBU(V0, CD_INDEX);
    V0 &= 0x10u;
    if (V0 == 0) PSX_JUMP(0x1070u);
    psx_frame_transfer_check(ctx, 0x0D64u);
L_00000D64:
    PSX_BLOCK(PSX_KSPAN(0x0D64, 0x0D74, 0));
    V0 = 0x0F14u;
    PSX_SW(CD_STATE, V0, 0x0D64u);
    PSX_SB(CD_INDEX, 0, 0x0D68u);
    PSX_SB(CD_PARAM, 0, 0x0D6Cu);
    V0 = 0x14u;
L_00000D74: /* v0 to the command register */
    PSX_BLOCK(PSX_KSPAN(0x0D74, 0x0D80, 0));
    PSX_SB(CD_CMD, V0, 0x0D74u);
    PSX_JUMP(0x0C00u);
L_00000D80: /* a seek, stop or pause completed: a saved read or play is dropped */
    PSX_BLOCK(PSX_KSPAN(0x0D80, 0x0D90, 1));
    PSX_LW(V1, CD_SAVED_STATE, 0x0D80u);
    V0 = 230;
    PSX_GOTO_IF(V1 == V0, L_00000DC0, 0x0DC0u, 0x0D90u);
L_00000D90:
    PSX_BLOCK(PSX_KSPAN(0x0D90, 0x0D98, 0));
    PSX_GOTO_IF(V1 == 235u, L_00000DC0, 0x0DC0u, 0x0D98u);
L_00000D98:
    PSX_BLOCK(PSX_KSPAN(0x0D98, 0x0DA8, 0));
    V0 = V1 - 3u;
    if (V0 < 3u) PSX_GOTO(L_00000DC0, 0x0DC0u);
    PSX_GOTO(idle_outcome, 0x0D08u);
L_00000DA8: /* states 27 and up */
    PSX_BLOCK(PSX_KSPAN(0x0DA8, 0x0DB4, 0));
    V0 = 0x0DDDu;
    PSX_GOTO_IF(T0 == V0, L_00000D1C, 0x0D1Cu, 0x0DB4u);
L_00000DB4:
    PSX_BLOCK(PSX_KSPAN(0x0DB4, 0x0DC0, 0));
    V0 = CD_IDLE;
    if (T0 == V0) PSX_JUMP(0x0BE0u);
    PSX_GOTO(L_00000DD4, 0x0DD4u);
L_00000DC0:
    PSX_BLOCK(PSX_KSPAN(0x0DC0, 0x0DC8, 0));
    V0 = CD_IDLE;
    PSX_SW(CD_SAVED_STATE, V0, 0x0DC0u);
    PSX_GOTO(idle_outcome, 0x0D08u);
L_00000DC8: /* state 0x1A: one more byte, stop */
    PSX_BLOCK(PSX_KSPAN(0x0DC8, 0x0DD4, 1));
    PSX_LBU(V0, CD_CMD);
    PSX_SB(0u, 0, 0x0DCCu);
    PSX_BREAK(0, 0x0DD0u);
L_00000DD4:
    PSX_BLOCK(PSX_KSPAN(0x0DD4, 0x0DE0, 0));
    V0 = 0x0CCCu;
    if (T0 == V0) PSX_GOTO(L_00000D38, 0x0D38u);
    PSX_GOTO(idle_outcome, 0x0D08u);
L_00000DE0: /* v0 is the state; spec 0x8000 */
    PSX_BLOCK(PSX_KSPAN(0x0DE0, 0x0DF0, 0));
    PSX_SW(CD_STATE, V0, 0x0DE0u);
    T1 = 7;
    A1 = 0x8000u;
    PSX_JUMP(0x0C2Cu);
}

/* ---- Error ------------------------------------------------------------------ */

/* Type 5: keeps the status and error bytes; a failed initialisation is
 * reported in its result word; otherwise one reset, and spec 0x8000 when
 * an error hits that reset. Ends with the verifier's exits 0x12B0/0x12B4. */
PSX_ROUTINE(Zovirarodu_func_0000121C) {
    PSX_ENTER(Zovirarodu_func_0000121C);
    PSX_BLOCK(PSX_KSPAN(0x121C, 0x124C, 3));
    V0 = IO_BASE;
    PSX_LBU(A0, CD_CMD);
    PSX_SB(CD_ERROR_STATUS, A0, 0x1224u);
    PSX_LBU(A0, CD_CMD);
    V1 = 0;
    PSX_SB(CD_ERROR_CODE, A0, 0x1230u);
    PSX_LW(T0, CD_STATE, 0x1234u);
    V0 = 0x1Au;
    if (T0 == V0) {
        V0 = 0x0CCCu;
        PSX_GOTO(L_0000128C, 0x128Cu);
    }
    V0 = 0x0CCCu;
    psx_frame_transfer_check(ctx, 0x124Cu);
L_0000124C:
    PSX_BLOCK(PSX_KSPAN(0x124C, 0x1254, 0));
    PSX_GOTO_IF(T0 == V0, L_00001294, 0x1294u, 0x1254u);
L_00001254:
    PSX_BLOCK(PSX_KSPAN(0x1254, 0x1264, 1));
    PSX_LW(V0, CD_RESET_ACTIVE, 0x1254u);
    PSX_GOTO_IF(V0 != 0, L_000012A0, 0x12A0u, 0x1264u);
L_00001264: /* reset the drive once */
    PSX_BLOCK(PSX_KSPAN(0x1264, 0x128C, 0));
    V0 = 1;
    PSX_SW(CD_RESET_ACTIVE, V0, 0x1264u);
    V0 = CD_IDLE;
    PSX_SW(CD_SAVED_STATE, V0, 0x126Cu);
    PSX_SB(CD_INDEX, 0, 0x1270u);
    V0 = 0x0Au;
    PSX_SB(CD_CMD, V0, 0x1278u);
    V0 = 0x0DDDu;
    PSX_SW(CD_STATE, V0, 0x1280u);
    PSX_JUMP(0x0C00u);
L_0000128C: /* state 0x1A: stop */
    PSX_BLOCK(PSX_KSPAN(0x128C, 0x1294, 0));
    PSX_SB(0u, 0, 0x128Cu);
    PSX_BREAK(0, 0x1290u);
L_00001294: /* the initialisation reset failed */
    PSX_BLOCK(PSX_KSPAN(0x1294, 0x12A0, 0));
    V0 = 0;
    V1 = 2;
    PSX_JUMP(0x0D48u);
L_000012A0: /* an error while the driver's own reset is outstanding */
    PSX_BLOCK(PSX_KSPAN(0x12A0, 0x12B0, 0));
    PSX_SW(CD_RESET_ACTIVE, 0, 0x12A0u);
    V0 = CD_IDLE;
    PSX_SW(CD_SAVED_STATE, V0, 0x12A8u);
    PSX_JUMP(0x0DE0u);
L_000012B0: /* verifier exits: v0 = 1, or v0 as it stands */
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = 1;
L_000012B4:
    PSX_BLOCK(PSX_KSPAN(0x12B4, 0x12BC, 0));
    PSX_JUMP(RA);
}

/* ---- Command issue ------------------------------------------------------------ */

/* The common frame: 24 bytes, s0 at +16 (0, the base of the driver's
 * words), ra at +20; arguments parked in the caller's slots at +24.. */
#define CD_CLIENT_FRAME(first_store_pc)          \
    SP -= 24u;                                  \
    PSX_SW(SP + 16u, S0, (first_store_pc));     \
    PSX_SW(SP + 20u, RA, (first_store_pc) + 4u); \
    S0 = 0
#define CD_CLIENT_RETURN(load_pc)               \
    PSX_LW(RA, SP + 20u, (load_pc));            \
    PSX_LW(S0, SP + 16u, (load_pc) + 4u);       \
    SP += 24u;                                  \
    PSX_JUMP(RA)

/* Position request: a0 = the three position bytes; accepted when idle, or
 * in a client read whose command was acknowledged (that read is saved).
 * Command 0x02, state 242; the acknowledge sends the seek. */
PSX_ROUTINE(Zovirarodu_func_000012BC) {
    PSX_ENTER(Zovirarodu_func_000012BC);
    PSX_BLOCK(PSX_KSPAN(0x12BC, 0x12D8, 1));
    CD_CLIENT_FRAME(0x12C0u);
    PSX_LW(V1, S0 + CD_STATE, 0x12CCu);
    V0 = 230;
    PSX_GOTO_IF(V1 == V0, L_000012E4, 0x12E4u, 0x12D8u);
L_000012D8:
    PSX_BLOCK(PSX_KSPAN(0x12D8, 0x12E4, 0));
    V0 = 235;
    PSX_GOTO_IF(V1 != V0, L_000012F8, 0x12F8u, 0x12E4u);
L_000012E4: /* a client read: acknowledged? */
    PSX_BLOCK(PSX_KSPAN(0x12E4, 0x12F8, 1));
    PSX_LW(V0, S0 + CD_READ_ACKED, 0x12E4u);
    if (V0 != 0) PSX_GOTO(L_000012FC, 0x12FCu);
    V0 = 0;
    PSX_GOTO(give_result, 0x1384u);
L_000012F8: /* else only from idle */
    PSX_BLOCK(PSX_KCOST(1, 0));
    if (V1 != CD_IDLE) {
        V0 = 0;
        PSX_GOTO(give_result, 0x1384u);
    }
    psx_frame_transfer_check(ctx, 0x12FCu);
L_000012FC:
    PSX_BLOCK(PSX_KSPAN(0x12FC, 0x130C, 1));
    PSX_LBU(V0, CD_INDEX);
    V0 &= 0x10u;
    if (V0 == 0) PSX_GOTO(give_result, 0x1384u);
    psx_frame_transfer_check(ctx, 0x130Cu);
L_0000130C:
    PSX_BLOCK(PSX_KSPAN(0x130C, 0x1314, 0));
    V0 = 0;
L_00001314:
    PSX_BLOCK(PSX_KSPAN(0x1314, 0x1328, 0));
    V1 = 0;
L_00001328:
    PSX_BLOCK(PSX_KSPAN(0x1328, 0x1330, 0));
    PSX_SW(SP + 24u, A0, 0x132Cu);
    PSX_CALL(0x06F8u, 0x1330u);
L_00001330:
    PSX_BLOCK(PSX_KSPAN(0x1330, 0x1344, 2));
    PSX_LW(A0, SP + 24u, 0x1330u);
    PSX_LW(V1, S0 + CD_STATE, 0x1334u);
    V0 = 230;
    PSX_GOTO_IF(V1 == V0, L_0000134C, 0x134Cu, 0x1344u);
L_00001344:
    PSX_BLOCK(PSX_KSPAN(0x1344, 0x134C, 0));
    V0 = 235;
    PSX_GOTO_IF(V1 != V0, L_00001354, 0x1354u, 0x134Cu);
L_0000134C: /* the client read is saved */
    PSX_BLOCK(PSX_KSPAN(0x134C, 0x1354, 0));
    PSX_SW(S0 + CD_SAVED_STATE, V1, 0x134Cu);
L_00001354:
    PSX_BLOCK(PSX_KSPAN(0x1354, 0x1384, 3));
    PSX_SB(CD_INDEX, 0, 0x1358u);
    for (uint32_t i = 0; i < 3; ++i) {
        PSX_LBU(V0, A0 + i);
        PSX_SB(CD_PARAM, V0, 0x1360u + 8u * i);
    }
    V0 = 0x02u;
    PSX_SB(CD_CMD, V0, 0x1378u);
    V0 = 242;
    PSX_SW(S0 + CD_STATE, V0, 0x1380u);
    V0 = 1;
give_result: /* v0 is the result */
    PSX_BLOCK(PSX_KSPAN(0x1384, 0x1398, 2));
    CD_CLIENT_RETURN(0x1384u);
}

/* Status request: a0 = where the drive status goes; only from idle.
 * Command 0x01, state 1. */
PSX_ROUTINE(Zovirarodu_func_00001398) {
    PSX_ENTER(Zovirarodu_func_00001398);
    PSX_BLOCK(PSX_KSPAN(0x1398, 0x13B8, 1));
    CD_CLIENT_FRAME(0x139Cu);
    PSX_LW(V1, S0 + CD_STATE, 0x13A8u);
    V0 = CD_IDLE;
    if (V1 != V0) {
        V0 = 0;
        PSX_GOTO(L_000013E4, 0x13E4u);
    }
    psx_frame_transfer_check(ctx, 0x13B8u);
L_000013B8:
    PSX_BLOCK(PSX_KSPAN(0x13B8, 0x13C0, 0));
    PSX_SW(SP + 24u, A0, 0x13BCu);
    PSX_CALL(0x0774u, 0x13C0u);
L_000013C0:
    PSX_BLOCK(PSX_KSPAN(0x13C0, 0x13E4, 1));
    PSX_LW(A0, SP + 24u, 0x13C0u);
    PSX_SB(CD_INDEX, 0, 0x13C8u);
    V0 = 1;
    PSX_SW(S0 + CD_STATE, V0, 0x13D0u);
    PSX_SB(CD_CMD, V0, 0x13D4u);
    PSX_SW(S0 + CD_STATUS_DEST, A0, 0x13D8u);
    V0 = 1;
L_000013E4:
    PSX_BLOCK(PSX_KSPAN(0x13E4, 0x13F4, 2));
    CD_CLIENT_RETURN(0x13E4u);
}

/* Kernel read: a0 = sectors (at least 1), a1 = buffer, a2 = mode; only from
 * idle. Sets up the read's words, then command 0x0E with the mode's low
 * byte as state 254; the acknowledge sends the read command. */
PSX_ROUTINE(Zovirarodu_func_000013F4) {
    PSX_ENTER(Zovirarodu_func_000013F4);
    PSX_BLOCK(PSX_KSPAN(0x13F4, 0x1410, 1));
    CD_CLIENT_FRAME(0x13F8u);
    PSX_LW(V1, S0 + CD_STATE, 0x1404u);
    V0 = CD_IDLE;
    if (V1 != V0) {
        V0 = 0;
        PSX_JUMP(0x14ACu);
    }
    psx_frame_transfer_check(ctx, 0x1410u);
L_00001410:
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = (int32_t)A0 < 1;
L_00001414:
    PSX_BLOCK(PSX_KSPAN(0x1414, 0x141C, 0));
    if (V0 != 0) {
        V0 = 0;
        PSX_JUMP(0x14ACu);
    }
    PSX_JUMP(0x141Cu);
}
PSX_ROUTINE(Zovirarodu_func_0000141C) {
    PSX_ENTER(Zovirarodu_func_0000141C);
    PSX_BLOCK(PSX_KSPAN(0x141C, 0x1424, 0));
    PSX_SW(SP + 24u, A0, 0x141Cu);
    PSX_SW(SP + 28u, A1, 0x1420u);
    PSX_JUMP(0x1424u);
}
PSX_ROUTINE(Zovirarodu_func_00001424) {
    PSX_ENTER(Zovirarodu_func_00001424);
    PSX_BLOCK(PSX_KSPAN(0x1424, 0x142C, 0));
    PSX_SW(SP + 32u, A2, 0x1424u);
L_0000142C:
    PSX_BLOCK(PSX_KSPAN(0x142C, 0x1434, 0));
    PSX_JUMP(0x1434u);
}
PSX_ROUTINE(Zovirarodu_func_00001434) {
    PSX_ENTER(Zovirarodu_func_00001434);
    PSX_BLOCK(PSX_KSPAN(0x1434, 0x143C, 0));
    PSX_CALL(0x0774u, 0x143Cu);
L_0000143C:
    PSX_BLOCK(PSX_KSPAN(0x143C, 0x1454, 3));
    PSX_LW(A0, SP + 24u, 0x143Cu);
    PSX_LW(A1, SP + 28u, 0x1440u);
    PSX_LW(A2, SP + 32u, 0x1444u);
    V0 = A2 & 0x10u;
    V1 = 582;
    PSX_GOTO_IF(V0 != 0, L_00001464, 0x1464u, 0x1454u);
L_00001454:
    PSX_BLOCK(PSX_KSPAN(0x1454, 0x1460, 0));
    V0 = A2 & 0x20u;
    V1 = 585;
    PSX_GOTO_IF(V0 != 0, L_00001464, 0x1464u, 0x1460u);
L_00001460:
    PSX_BLOCK(PSX_KCOST(1, 0));
    V1 = 512;
L_00001464:
    PSX_BLOCK(PSX_KSPAN(0x1464, 0x14AC, 1));
    PSX_SW(S0 + CD_READ_ACKED, 0, 0x1464u);
    PSX_SW(S0 + CD_SECTOR_WORDS, V1, 0x1468u);
    PSX_SW(S0 + CD_SECTORS_LEFT, A0, 0x146Cu);
    PSX_SW(S0 + CD_DMA_PENDING, A0, 0x1470u);
    PSX_SW(S0 + CD_DMA_ADDRESS, A1, 0x1474u);
    PSX_SW(S0 + CD_READ_MODE, A2, 0x1478u);
    PSX_LBU(V0, CD_INDEX);
    V0 &= 0x10u;
    if (V0 == 0) PSX_GOTO(L_000014AC, 0x14ACu);
    V0 = 254;
    PSX_SW(S0 + CD_STATE, V0, 0x1490u);
    PSX_SB(CD_INDEX, 0, 0x1494u);
    PSX_SB(CD_PARAM, A2, 0x1498u);
    V0 = 0x0Eu;
    PSX_SB(CD_CMD, V0, 0x14A0u);
    V0 = 1;
L_000014AC: /* v0 is the result */
    PSX_BLOCK(PSX_KSPAN(0x14AC, 0x14C8, 2));
    CD_CLIENT_RETURN(0x14ACu);
}

/* Mode request: a0 = the mode word; only from idle. Command 0x0E with the
 * low byte, state 0x0E. */
PSX_ROUTINE(Zovirarodu_func_000014C8) {
    PSX_ENTER(Zovirarodu_func_000014C8);
    PSX_BLOCK(PSX_KSPAN(0x14C8, 0x14E4, 1));
    CD_CLIENT_FRAME(0x14CCu);
    PSX_LW(V1, S0 + CD_STATE, 0x14D8u);
    V0 = CD_IDLE;
    PSX_GOTO_IF(V1 == V0, L_000014E8, 0x14E8u, 0x14E4u);
L_000014E4:
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = 0;
    PSX_GOTO(L_00001524, 0x1524u);
L_000014E8:
    PSX_BLOCK(PSX_KSPAN(0x14E8, 0x14F8, 0));
    V0 = 0;
L_000014F8:
    PSX_BLOCK(PSX_KSPAN(0x14F8, 0x1500, 0));
    PSX_SW(SP + 24u, A0, 0x14FCu);
    PSX_CALL(0x0774u, 0x1500u);
L_00001500:
    PSX_BLOCK(PSX_KSPAN(0x1500, 0x1524, 2));
    PSX_LW(A0, SP + 24u, 0x1500u);
    PSX_SW(S0 + CD_READ_MODE, A0, 0x1508u);
    PSX_LBU(V0, CD_INDEX);
    V0 &= 0x10u;
    if (V0 == 0) PSX_GOTO(L_00001524, 0x1524u);
    PSX_SB(CD_INDEX, 0, 0x1510u);
    PSX_SB(CD_PARAM, A0, 0x1514u);
    V0 = 0x0Eu;
    PSX_SW(S0 + CD_STATE, V0, 0x1518u);
    PSX_SB(CD_CMD, V0, 0x151Cu);
    V0 = 1;
L_00001524: /* v0 is the result */
    PSX_BLOCK(PSX_KSPAN(0x1524, 0x153C, 2));
    CD_CLIENT_RETURN(0x1524u);
}

/* ---- Initialisation ------------------------------------------------------------ */

/* Puts the driver in its starting state with interrupts off, resets the
 * drive and polls the result word the interrupt path fills: 1 when the
 * reset completed, 0 on a failure or after 30000 polls. */
PSX_ROUTINE(Zovirarodu_func_00001594) {
    PSX_ENTER(Zovirarodu_func_00001594);
    PSX_BLOCK(PSX_KSPAN(0x1594, 0x1658, 5));
    SP -= 24u;
    PSX_SW(CD_INIT_RESULT, 0, 0x1598u);
    PSX_SW(SP + 20u, RA, 0x159Cu);
    PSX_SW(CD_RESET_ACTIVE, 0, 0x15A0u);
    A0 = 1;
    PSX_SYSCALL(0x15B0u);
    A0 = IO_K1;
    A1 = IO_BASE;
    A2 = 0xFFFFFFFBu;
    A3 = 0;
    PSX_LW(V0, A0 + 0x1074u, 0x15BCu);
    PSX_SW(A0 + 0x1074u, V0 & A2, 0x15C4u);
    PSX_LW(V0, A0 + 0x1074u, 0x15C8u);
    PSX_SW(A0 + 0x1074u, V0 & 0xFFFFFFF7u, 0x15D4u);
    PSX_LW(V0, A0 + 0x1070u, 0x15D8u);
    PSX_SW(A0 + 0x1070u, V0 & A2, 0x15E4u);
    PSX_LW(V0, A0 + 0x1070u, 0x15E8u);
    PSX_SW(A0 + 0x1070u, V0 & 0xFFFFFFF7u, 0x15F4u);
    V0 = 1;
    PSX_SW(A3 + CD_IRQ_AUTO_END, V0, 0x1604u);
    PSX_SW(A3 + CD_IRQ_AUTO_END + 4u, V0, 0x1608u);
    V0 = 0x9099u;
    PSX_SW(A1 + 0x10F0u, V0, 0x1614u);
    PSX_LW(V0, A1 + 0x10F4u, 0x1618u);
    V0 = (V0 & 0x00FFFFFFu) | 0x88000000u;
    PSX_SW(A1 + 0x10F4u, V0, 0x1630u);
    V0 = CD_IDLE;
    PSX_SW(A3 + CD_SAVED_STATE, V0, 0x163Cu);
    V0 = 0x0CCCu;
    PSX_SW(A3 + CD_STATE, V0, 0x1648u);
    PSX_SW(A3 + CD_READ_ACKED, 0, 0x1654u);
    PSX_CALL(0x153Cu, 0x1658u);
L_00001658:
    PSX_BLOCK(PSX_KSPAN(0x1658, 0x1660, 0));
    PSX_CALL(0x1578u, 0x1660u);
L_00001660:
    PSX_BLOCK(PSX_KSPAN(0x1660, 0x16AC, 3));
    PSX_LW(V0, A0 + 0x1070u, 0x1660u);
    PSX_SW(A0 + 0x1070u, V0 & A2, 0x166Cu);
    PSX_LW(V0, A0 + 0x1074u, 0x1670u);
    PSX_SW(A0 + 0x1074u, V0 | 4u, 0x167Cu);
    PSX_LW(V0, A0 + 0x1074u, 0x1680u);
    PSX_SW(A0 + 0x1074u, V0 | 8u, 0x168Cu);
    A0 = 2;
    PSX_SYSCALL(0x1694u);
    V0 = 0x0Au;
    PSX_SB(A1 + 0x1800u, 0, 0x169Cu);
    V1 = 30000;
    PSX_SB(A1 + 0x1801u, V0, 0x16A4u);
    A1 = 1;
L_000016AC: /* poll */
    PSX_BLOCK(PSX_KSPAN(0x16AC, 0x16BC, 1));
    PSX_LW(V0, A3 + CD_INIT_RESULT, 0x16ACu);
    PSX_GOTO_IF(V0 == A0, L_000016D0, 0x16D0u, 0x16BCu);
L_000016BC:
    PSX_BLOCK(PSX_KSPAN(0x16BC, 0x16C4, 0));
    PSX_GOTO_IF(V0 == A1, L_000016D4, 0x16D4u, 0x16C4u);
L_000016C4:
    PSX_BLOCK(PSX_KSPAN(0x16C4, 0x16D0, 0));
    V1 -= 1u;
    PSX_GOTO_IF(V1 != 0, L_000016AC, 0x16ACu, 0x16D0u);
L_000016D0:
    PSX_BLOCK(PSX_KCOST(1, 0));
    V0 = 0;
L_000016D4:
    PSX_BLOCK(PSX_KSPAN(0x16D4, 0x16E4, 1));
    PSX_LW(RA, SP + 20u, 0x16D4u);
    SP += 24u;
    PSX_JUMP(RA);
}

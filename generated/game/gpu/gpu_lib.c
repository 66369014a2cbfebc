/* The graphics library's state and reset, its settings, and the entry
 * points that switch the display, wait for drawing and move VRAM rectangles.
 * Everything reaches the GPU through the driver table whose address is the
 * word at 0x80096560 (read afresh for every slot call). Each entry point
 * prints a trace line through the routine at 0x80096564 when the trace
 * level is 2 or more. */
#include "generated/game/sdk_frame.h"

#define K_BYTE_FILL 0x8005C448u
#define K_GPU_RESET 0x8005BF44u
#define K_GP0_WORD 0x8005C474u  /* A0:49 */
#define K_IRQ_SERVICE_RESET 0x800686B0u
#define K_DMA_CALLBACK 0x80068710u
#define RECT_CHECK 0x80059D5Cu
#define GPU_MOVE_PACKET 0x80096610u

/* The routine in driver slot s (the driver table read afresh). */
#define SLOT(s) LW(LW(GPU_DRIVER_PTR) + (s))
#define TRACE_PRINT() LW(GPU_TRACE_PRINT_PTR)

enum {
    C_59850 = PSX_KSPAN(0x59850, 0x5986C, 0),
    C_5986C = PSX_KSPAN(0x5986C, 0x5988C, 1),
    C_5988C = PSX_KSPAN(0x5988C, 0x5989C, 1),
    C_5989C = PSX_KSPAN(0x5989C, 0x598A4, 2),
    C_598A4 = PSX_KSPAN(0x598A4, 0x598BC, 3),
    C_598BC = PSX_KSPAN(0x598BC, 0x598C4, 0),
    C_598C4 = PSX_KSPAN(0x598C4, 0x59928, 0),
    C_59928 = PSX_KSPAN(0x59928, 0x59938, 0),
    C_59938 = PSX_KSPAN(0x59938, 0x59944, 1),
    C_59944 = PSX_KSPAN(0x59944, 0x5995C, 0),
    C_5995C = PSX_KSPAN(0x5995C, 0x59978, 3),
    C_59978 = PSX_KSPAN(0x59978, 0x59994, 0),
    C_59994 = PSX_KSPAN(0x59994, 0x599AC, 4),
};

/* Library reset: (a0 & 7) == 0 full (state block cleared and filled, the
 * driver reset, the GPU type returned), else partial (driver slot +0x34). */
PSX_ROUTINE(func_80059850) {
    PSX_ENTER(func_80059850);
    BLOCK(59850);
    SP -= 32u;
    SW(SP + 20u, S1, 59854);
    SW(SP + 24u, RA, 59858);
    SW(SP + 16u, S0, 5985C);
    S1 = A0;
    V0 = A0 & 7u;
    RIF(V0 == 0, 598BC, 5986C);
    RBLOCK(5986C);
    V0 = LBU(GPU_TRACE_LEVEL);
    RIF(V0 < 2u, 5989C, 5988C);
    RBLOCK(5988C);
    A0 = 0x80010E50u;
    A1 = S1;
    RCALL(TRACE_PRINT(), 5989C);
    A0 = 1;
    RCALL(SLOT(0x34u), 598A4);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
    /* Full reset: the banner whatever the trace level. */
    RBLOCK(598BC);
    S0 = GPU_STATE;
    A0 = 0x80010E30u;
    A1 = 0x80096520u;
    A2 = S0;
    RCALL(K_PRINTF, 598C4);
    A0 = S0;
    A1 = 0;
    A2 = 0x80u;
    RCALL(K_BYTE_FILL, 59928);
    RCALL(K_IRQ_SERVICE_RESET, 59938);
    A0 = LW(GPU_DRIVER_PTR) & 0x00FFFFFFu;
    RCALL(K_GP0_WORD, 59944);
    A0 = S1;
    RCALL(K_GPU_RESET, 5995C);
    SB(S0, V0, 5995C);
    SB(S0 + 1u, 1u, 59960);
    V0 = LBU(S0) << 2;
    SH(S0 + 4u, LHU(0x800965E8u + V0), 5996C);
    SH(S0 + 6u, LHU(0x800965FCu + V0), 59970);
    A0 = GPU_DRAW_ENV;
    A1 = 0xFFFFFFFFu;
    A2 = 0x5Cu;
    RCALL(K_BYTE_FILL, 59978);
    A0 = GPU_DISP_ENV;
    A1 = 0xFFFFFFFFu;
    A2 = 0x14u;
    RCALL(K_BYTE_FILL, 59994);
    V0 = LBU(S0);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_599AC = PSX_KSPAN(0x599AC, 0x599E0, 2),
    C_599E0 = PSX_KSPAN(0x599E0, 0x599FC, 1),
    C_599FC = PSX_KSPAN(0x599FC, 0x59A18, 2),
    C_59A18 = PSX_KSPAN(0x59A18, 0x59A28, 1),
    C_59A28 = PSX_KSPAN(0x59A28, 0x59A34, 0),
    C_59A34 = PSX_KSPAN(0x59A34, 0x59A38, 0),
    C_59A38 = PSX_KSPAN(0x59A38, 0x59A58, 2),
    C_59A58 = PSX_KSPAN(0x59A58, 0x59A6C, 1),
    C_59A6C = PSX_KSPAN(0x59A6C, 0x59A88, 1),
    C_59A88 = PSX_KSPAN(0x59A88, 0x59A90, 0),
    C_59A90 = PSX_KSPAN(0x59A90, 0x59AA0, 2),
    C_59AA0 = PSX_KSPAN(0x59AA0, 0x59AA4, 0),
    C_59AA4 = PSX_KSPAN(0x59AA4, 0x59AC0, 4),
};

/* Display reverse flag = low byte of a0: the display-mode word is sent again
 * from its read-back low byte with bit 7 by the flag (and GP1 0x20 on a type
 * 2 GPU); v0 = the previous flag. */
PSX_ROUTINE(func_800599AC) {
    PSX_ENTER(func_800599AC);
    BLOCK(599AC);
    SP -= 32u;
    SW(SP + 16u, S0, 599B0);
    SW(SP + 20u, S1, 599B4);
    SW(SP + 24u, S2, 599B8);
    SW(SP + 28u, RA, 599BC);
    S0 = GPU_REVERSE;
    S1 = A0;
    S2 = LBU(S0);
    V0 = LBU(GPU_TRACE_LEVEL);
    RIF(V0 < 2u, 599FC, 599E0);
    RBLOCK(599E0);
    A0 = 0x80010E64u;
    A1 = S1;
    RCALL(TRACE_PRINT(), 599FC);
    SB(S0, S1, 599FC);
    A0 = 8;
    RCALL(SLOT(0x28u), 59A18);
    V1 = LBU(S0);
    A0 = V0 | 0x08000000u;
    RIF(V1 == 0, 59A34, 59A28);
    RBLOCK(59A28);
    A0 |= 0x80u;
    RBLOCK(59A34);
    RBLOCK(59A38);
    RCALL(SLOT(0x10u), 59A58);
    V1 = LBU(GPU_TYPE);
    RIF(V1 != 2u, 59AA4, 59A6C);
    RBLOCK(59A6C);
    V1 = LBU(S0);
    A0 = 0x20000504u;
    RIF(V1 == 0, 59A90, 59A88);
    RBLOCK(59A88);
    A0 = 0x20000501u;
    RBLOCK(59A90);
    RCALL(SLOT(0x10u), 59AA0);
    RBLOCK(59AA4);
    V0 = S2;
    RA = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_59AC0 = PSX_KSPAN(0x59AC0, 0x59AE8, 1),
    C_59AE8 = PSX_KSPAN(0x59AE8, 0x59B14, 4),
    C_59B14 = PSX_KSPAN(0x59B14, 0x59B18, 0),
    C_59B18 = PSX_KSPAN(0x59B18, 0x59B2C, 2),
};

/* Trace level = low byte of a0 (printed when not 0); v0 = the previous. */
PSX_ROUTINE(func_80059AC0) {
    PSX_ENTER(func_80059AC0);
    BLOCK(59AC0);
    SP -= 24u;
    SW(SP + 16u, S0, 59AC4);
    SW(SP + 20u, RA, 59AC8);
    S0 = LBU(GPU_TRACE_LEVEL);
    SB(GPU_TRACE_LEVEL, A0, 59AD4);
    V0 = A0 & 0xFFu;
    RIF(V0 == 0, 59B18, 59AE8);
    RBLOCK(59AE8);
    A0 = 0x80010E7Cu;
    A1 = LBU(GPU_TRACE_LEVEL);
    A2 = LBU(GPU_TYPE);
    A3 = LBU(GPU_REVERSE);
    RCALL(TRACE_PRINT(), 59B14);
    RBLOCK(59B18);
    V0 = S0;
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_59B2C = PSX_KSPAN(0x59B2C, 0x59B60, 2),
    C_59B60 = PSX_KSPAN(0x59B60, 0x59B7C, 1),
    C_59B7C = PSX_KSPAN(0x59B7C, 0x59B8C, 1),
    C_59B8C = PSX_KSPAN(0x59B8C, 0x59BA8, 2),
    C_59BA8 = PSX_KSPAN(0x59BA8, 0x59BB8, 0),
    C_59BB8 = PSX_KSPAN(0x59BB8, 0x59BBC, 0),
    C_59BBC = PSX_KSPAN(0x59BBC, 0x59BD8, 4),
};

/* Queue flag = low byte of a0; a change resets the driver partly and removes
 * DMA channel 2's callback. v0 = the previous flag. */
PSX_ROUTINE(func_80059B2C) {
    PSX_ENTER(func_80059B2C);
    BLOCK(59B2C);
    SP -= 32u;
    SW(SP + 16u, S0, 59B30);
    SW(SP + 20u, S1, 59B34);
    SW(SP + 24u, S2, 59B38);
    SW(SP + 28u, RA, 59B3C);
    S1 = GPU_QUEUE_FLAG;
    S2 = LBU(S1);
    S0 = A0;
    V0 = LBU(GPU_TRACE_LEVEL);
    RIF(V0 < 2u, 59B7C, 59B60);
    RBLOCK(59B60);
    A0 = 0x80010EA8u;
    A1 = S0;
    RCALL(TRACE_PRINT(), 59B7C);
    V0 = LBU(S1);
    RIF(V0 == S0, 59BBC, 59B8C);
    RBLOCK(59B8C);
    A0 = 1;
    RCALL(SLOT(0x34u), 59BA8);
    SB(S1, S0, 59BA8);
    A0 = 2;
    A1 = 0;
    RCALL(K_DMA_CALLBACK, 59BB8);
    RBLOCK(59BBC);
    V0 = S2;
    RA = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_59BD8 = PSX_KSPAN(0x59BD8, 0x59BE8, 1),
    C_59BE8 = PSX_KSPAN(0x59BE8, 0x59BF8, 1),
};

/* The GPU type byte. */
PSX_ROUTINE(func_80059BD8) {
    PSX_ENTER(func_80059BD8);
    BLOCK(59BD8);
    V0 = LBU(GPU_TYPE);
    RETURN();
}

/* The trace level byte. */
PSX_ROUTINE(func_80059BE8) {
    PSX_ENTER(func_80059BE8);
    BLOCK(59BE8);
    V0 = LBU(GPU_TRACE_LEVEL);
    RETURN();
}

enum {
    C_59BF8 = PSX_KSPAN(0x59BF8, 0x59C18, 1),
    C_59C18 = PSX_KSPAN(0x59C18, 0x59C30, 1),
    C_59C30 = PSX_KSPAN(0x59C30, 0x59C54, 3),
};

/* Drawing-complete callback = a0; v0 = the previous. */
PSX_ROUTINE(func_80059BF8) {
    PSX_ENTER(func_80059BF8);
    BLOCK(59BF8);
    SP -= 24u;
    SW(SP + 16u, S0, 59BFC);
    SW(SP + 20u, RA, 59C00);
    S0 = A0;
    V0 = LBU(GPU_TRACE_LEVEL);
    RIF(V0 < 2u, 59C30, 59C18);
    RBLOCK(59C18);
    A0 = 0x80010EBCu;
    A1 = S0;
    RCALL(TRACE_PRINT(), 59C30);
    V0 = LW(GPU_CALLBACK);
    SW(GPU_CALLBACK, S0, 59C38);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Display enable, drawing wait, VRAM operations ---------------------- */

enum { C_59C54 = PSX_KSPAN(0x59C54, 0x59C5C, 0) };

/* Display on (a0 != 0) or off: the frame opens here, the body follows. */
PSX_ROUTINE(func_80059C54) {
    PSX_ENTER(func_80059C54);
    BLOCK(59C54);
    SP -= 32u;
    SW(SP + 20u, S1, 59C58);
    PSX_FALL_THROUGH(func_80059C5C);
}

enum {
    C_59C5C = PSX_KSPAN(0x59C5C, 0x59C80, 1),
    C_59C80 = PSX_KSPAN(0x59C80, 0x59C9C, 1),
    C_59C9C = PSX_KSPAN(0x59C9C, 0x59CA4, 0),
    C_59CA4 = PSX_KSPAN(0x59CA4, 0x59CB0, 0),
    C_59CB0 = PSX_KSPAN(0x59CB0, 0x59CC4, 0),
};

/* Display off refills the display-environment copy with 0xFF first, so the
 * next display environment sends all of its commands. */
PSX_ROUTINE(func_80059C5C) {
    PSX_ENTER(func_80059C5C);
    BLOCK(59C5C);
    SW(SP + 24u, RA, 59C5C);
    SW(SP + 16u, S0, 59C60);
    S1 = GPU_TRACE_LEVEL;
    S0 = A0;
    V0 = LBU(S1);
    RIF(V0 < 2u, 59C9C, 59C80);
    RBLOCK(59C80);
    A0 = 0x80010ED8u;
    A1 = S0;
    RCALL(TRACE_PRINT(), 59C9C);
    if (S0 != 0) PSX_JUMP(0x80059CC4u);
    psx_frame_transfer_check(ctx, G(59CA4));
    RBLOCK(59CA4);
    A0 = S1 + 0x6Au;
    A1 = 0xFFFFFFFFu;
    A2 = 0x14u;
    RCALL(K_BYTE_FILL, 59CB0);
    A0 = 0x03000001u;
    PSX_JUMP(0x80059CC8u);
}

enum { C_59CC4 = PSX_KSPAN(0x59CC4, 0x59CC8, 0) };

PSX_ROUTINE(func_80059CC4) {
    PSX_ENTER(func_80059CC4);
    BLOCK(59CC4);
    A0 = 0x03000000u;
    PSX_FALL_THROUGH(func_80059CC8);
}

enum {
    C_59CC8 = PSX_KSPAN(0x59CC8, 0x59CD8, 2),
    C_59CD8 = PSX_KSPAN(0x59CD8, 0x59CF0, 3),
};

/* The GP1 word in a0 through slot +0x10; the display-enable frame closes. */
PSX_ROUTINE(func_80059CC8) {
    PSX_ENTER(func_80059CC8);
    BLOCK(59CC8);
    RCALL(SLOT(0x10u), 59CD8);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_59CF0 = PSX_KSPAN(0x59CF0, 0x59D10, 1),
    C_59D10 = PSX_KSPAN(0x59D10, 0x59D2C, 1),
};

/* Drawing wait, mode a0: the trace, then the tail. */
PSX_ROUTINE(func_80059CF0) {
    PSX_ENTER(func_80059CF0);
    BLOCK(59CF0);
    SP -= 24u;
    SW(SP + 16u, S0, 59CF4);
    SW(SP + 20u, RA, 59CF8);
    S0 = A0;
    V0 = LBU(GPU_TRACE_LEVEL);
    if (V0 < 2u) PSX_JUMP(0x80059D2Cu);
    psx_frame_transfer_check(ctx, G(59D10));
    RBLOCK(59D10);
    A0 = 0x80010EECu;
    A1 = S0;
    PSX_CALL(TRACE_PRINT(), 0x80059D2Cu);
}

enum {
    C_59D2C = PSX_KSPAN(0x59D2C, 0x59D48, 2),
    C_59D48 = PSX_KSPAN(0x59D48, 0x59D5C, 2),
};

/* Drawing wait tail: slot +0x3C with the mode; its v0 returned. */
PSX_ROUTINE(func_80059D2C) {
    PSX_ENTER(func_80059D2C);
    BLOCK(59D2C);
    A0 = S0;
    RCALL(SLOT(0x3Cu), 59D48);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_59D5C = PSX_KSPAN(0x59D5C, 0x59D80, 1),
    C_59D80 = PSX_KSPAN(0x59D80, 0x59D8C, 0),
    C_59D8C = PSX_KSPAN(0x59D8C, 0x59D94, 0),
};

/* Rectangle check (a0 = label, kept in t0; a1 = rect16, kept in s0): level 1
 * tests, level 2 traces, any other level returns at once. It never stops
 * the operation. */
PSX_ROUTINE(func_80059D5C) {
    PSX_ENTER(func_80059D5C);
    BLOCK(59D5C);
    SP -= 32u;
    SW(SP + 24u, S0, 59D60);
    SW(SP + 28u, RA, 59D64);
    T0 = A0;
    S0 = A1;
    V1 = LBU(GPU_TRACE_LEVEL);
    V0 = 1;
    if (V1 == V0) PSX_JUMP(0x80059D94u);
    psx_frame_transfer_check(ctx, G(59D80));
    RBLOCK(59D80);
    V0 = 2;
    if (V1 == V0) PSX_JUMP(0x80059E2Cu);
    psx_frame_transfer_check(ctx, G(59D8C));
    RBLOCK(59D8C);
    PSX_JUMP(0x80059E70u);
}

/* A test of the rectangle check: failure goes to 0x80059E1C. */
#define FAIL_IF(cond, next)                     \
    do {                                        \
        if (cond) PSX_JUMP(0x80059E1Cu);        \
        psx_frame_transfer_check(ctx, G(next)); \
    } while (0)

enum {
    C_59D94 = PSX_KSPAN(0x59D94, 0x59DB0, 2),
    C_59DB0 = PSX_KSPAN(0x59DB0, 0x59DC8, 1),
    C_59DC8 = PSX_KSPAN(0x59DC8, 0x59DE4, 2),
    C_59DE4 = PSX_KSPAN(0x59DE4, 0x59DFC, 1),
};

/* Bound tests, signed halves, in order (the third compares the height limit
 * with y, not with h). */
PSX_ROUTINE(func_80059D94) {
    PSX_ENTER(func_80059D94);
    BLOCK(59D94);
    V1 = LH(GPU_VRAM_W);
    A1 = LH(S0 + 4u);
    FAIL_IF(SLT(V1, A1), 59DB0);
    RBLOCK(59DB0);
    A2 = LH(S0);
    FAIL_IF(SLT(V1, A2 + A1), 59DC8);
    RBLOCK(59DC8);
    V1 = LH(GPU_VRAM_H);
    A2 = LH(S0 + 2u);
    FAIL_IF(SLT(V1, A2), 59DE4);
    RBLOCK(59DE4);
    A1 = LH(S0 + 6u);
    FAIL_IF(SLT(V1, A2 + A1), 59DFC);
    PSX_JUMP(0x80059DFCu);
}

enum {
    C_59DFC = PSX_KSPAN(0x59DFC, 0x59E04, 1),
    C_59E04 = PSX_KSPAN(0x59E04, 0x59E0C, 1),
    C_59E0C = PSX_KSPAN(0x59E0C, 0x59E14, 1),
    C_59E14 = PSX_KSPAN(0x59E14, 0x59E1C, 1),
};

/* Sign tests: w <= 0, x < 0, y < 0, h <= 0; none: return. */
PSX_ROUTINE(func_80059DFC) {
    PSX_ENTER(func_80059DFC);
    BLOCK(59DFC);
    V0 = LH(S0 + 4u);
    FAIL_IF(!SLT(0u, V0), 59E04);
    RBLOCK(59E04);
    V0 = LH(S0);
    FAIL_IF(SLT(V0, 0u), 59E0C);
    RBLOCK(59E0C);
    V0 = LH(S0 + 2u);
    FAIL_IF(SLT(V0, 0u), 59E14);
    RBLOCK(59E14);
    V0 = LH(S0 + 6u);
    if (!SLT(0u, V0)) PSX_JUMP(0x80059E1Cu);
    PSX_JUMP(0x80059E70u);
}

enum {
    C_59E1C = PSX_KSPAN(0x59E1C, 0x59E2C, 0),
    C_59E2C = PSX_KSPAN(0x59E2C, 0x59E34, 0),
};

/* Failure: the error prefix. */
PSX_ROUTINE(func_80059E1C) {
    PSX_ENTER(func_80059E1C);
    BLOCK(59E1C);
    A0 = 0x80010F00u;
    PSX_JUMP(0x80059E34u);
}

/* Trace: the trace prefix. */
PSX_ROUTINE(func_80059E2C) {
    PSX_ENTER(func_80059E2C);
    BLOCK(59E2C);
    A0 = 0x80010F20u;
    PSX_FALL_THROUGH(func_80059E34);
}

enum {
    C_59E34 = PSX_KSPAN(0x59E34, 0x59E48, 1),
    C_59E48 = PSX_KSPAN(0x59E48, 0x59E70, 5),
};

/* The two lines: prefix and label, then x, y, w and h. */
PSX_ROUTINE(func_80059E34) {
    PSX_ENTER(func_80059E34);
    BLOCK(59E34);
    A1 = T0;
    RCALL(TRACE_PRINT(), 59E48);
    A0 = 0x80010F0Cu;
    A1 = LH(S0);
    A2 = LH(S0 + 2u);
    A3 = LH(S0 + 4u);
    SW(SP + 16u, LH(S0 + 6u), 59E60);
    PSX_CALL(TRACE_PRINT(), 0x80059E70u);
}

enum { C_59E70 = PSX_KSPAN(0x59E70, 0x59E84, 2) };

/* The rectangle check's return. */
PSX_ROUTINE(func_80059E70) {
    PSX_ENTER(func_80059E70);
    BLOCK(59E70);
    RA = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 32u;
    RETURN();
}

enum {
    C_59E84 = PSX_KSPAN(0x59E84, 0x59EBC, 0),
    C_59EBC = PSX_KSPAN(0x59EBC, 0x59EF8, 3),
    C_59EF8 = PSX_KSPAN(0x59EF8, 0x59F18, 5),
};

/* Fill the rect16 at a0 with a1 red, a2 green, a3 blue through the queue. */
PSX_ROUTINE(func_80059E84) {
    PSX_ENTER(func_80059E84);
    BLOCK(59E84);
    SP -= 40u;
    SW(SP + 16u, S0, 59E88);
    SW(SP + 20u, S1, 59E8C);
    SW(SP + 24u, S2, 59E90);
    SW(SP + 28u, S3, 59E94);
    SW(SP + 32u, RA, 59E98);
    S0 = A0;
    S1 = A1;
    S2 = A2;
    S3 = A3;
    A0 = 0x80010F24u;
    A1 = S0;
    RCALL(RECT_CHECK, 59EBC);
    A0 = SLOT(0x0Cu);
    A1 = S0;
    A2 = 8;
    A3 = ((S3 & 0xFFu) << 16) | ((S2 & 0xFFu) << 8) | (S1 & 0xFFu);
    RCALL(SLOT(0x08u), 59EF8);
    RA = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 40u;
    RETURN();
}

/* Upload (slot +0x20) and download (slot +0x1C): the rect16 at a0 and the
 * memory address a1 through the queue. The frame's three saves follow the
 * stack adjustment at the entry (store PCs S0_PC, S1_PC, RA_PC). */
#define TRANSFER(E, S0_PC, S1_PC, RA_PC, CHECKED, QUEUED, LABEL, JOB_SLOT) \
    do {                                                    \
        PSX_ENTER(func_800##E);                             \
        BLOCK(E);                                           \
        SP -= 32u;                                          \
        SW(SP + 16u, S0, S0_PC);                            \
        SW(SP + 20u, S1, S1_PC);                            \
        SW(SP + 24u, RA, RA_PC);                            \
        S0 = A0;                                            \
        S1 = A1;                                            \
        A0 = (LABEL);                                       \
        A1 = S0;                                            \
        RCALL(RECT_CHECK, CHECKED);                         \
        A0 = SLOT(JOB_SLOT);                                \
        A1 = S0;                                            \
        A2 = 8;                                             \
        A3 = S1;                                            \
        RCALL(SLOT(0x08u), QUEUED);                         \
        RA = LW(SP + 24u);                                  \
        S1 = LW(SP + 20u);                                  \
        S0 = LW(SP + 16u);                                  \
        SP += 32u;                                          \
        RETURN();                                           \
    } while (0)

enum {
    C_59F18 = PSX_KSPAN(0x59F18, 0x59F40, 0),
    C_59F40 = PSX_KSPAN(0x59F40, 0x59F64, 3),
    C_59F64 = PSX_KSPAN(0x59F64, 0x59F7C, 3),
    C_59F7C = PSX_KSPAN(0x59F7C, 0x59FA4, 0),
    C_59FA4 = PSX_KSPAN(0x59FA4, 0x59FC8, 3),
    C_59FC8 = PSX_KSPAN(0x59FC8, 0x59FE0, 3),
};

/* Upload: the pixel data at a1 into the rect16 at a0. */
PSX_ROUTINE(func_80059F18) { TRANSFER(59F18, 59F1C, 59F20, 59F24, 59F40, 59F64, 0x80010F30u, 0x20u); }
/* Download: the rect16 at a0 into memory at a1. */
PSX_ROUTINE(func_80059F7C) { TRANSFER(59F7C, 59F80, 59F84, 59F88, 59FA4, 59FC8, 0x80010F3Cu, 0x1Cu); }

enum {
    C_59FE0 = PSX_KSPAN(0x59FE0, 0x5A010, 0),
    C_5A010 = PSX_KSPAN(0x5A010, 0x5A020, 1),
    C_5A020 = PSX_KSPAN(0x5A020, 0x5A030, 1),
    C_5A030 = PSX_KSPAN(0x5A030, 0x5A038, 0),
    C_5A038 = PSX_KSPAN(0x5A038, 0x5A088, 5),
    C_5A088 = PSX_KSPAN(0x5A088, 0x5A0A4, 4),
};

/* VRAM copy of the rect16 at a0 to (a1, a2) by the move packet; -1 for a
 * zero width or height (nothing queued). */
PSX_ROUTINE(func_80059FE0) {
    PSX_ENTER(func_80059FE0);
    BLOCK(59FE0);
    SP -= 32u;
    SW(SP + 16u, S0, 59FE4);
    SW(SP + 20u, S1, 59FE8);
    SW(SP + 24u, S2, 59FEC);
    SW(SP + 28u, RA, 59FF0);
    S0 = A0;
    S2 = A1;
    S1 = A2;
    A0 = 0x80010F48u;
    A1 = S0;
    RCALL(RECT_CHECK, 5A010);
    V0 = LH(S0 + 4u);
    RIF(V0 == 0, 5A030, 5A020);
    RBLOCK(5A020);
    V0 = LH(S0 + 6u);
    RIF(V0 != 0, 5A038, 5A030);
    RBLOCK(5A030);
    V0 = 0xFFFFFFFFu;
    RGOTO(5A088);
    RBLOCK(5A038);
    SW(GPU_MOVE_PACKET + 0x0Cu, (S1 << 16) | (S2 & 0xFFFFu), 5A040);
    SW(GPU_MOVE_PACKET + 0x08u, LW(S0), 5A048);
    SW(GPU_MOVE_PACKET + 0x10u, LW(S0 + 4u), 5A050);
    A0 = SLOT(0x18u);
    A1 = GPU_MOVE_PACKET;
    A2 = 20;
    A3 = 0;
    RCALL(SLOT(0x08u), 5A088);
    RA = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

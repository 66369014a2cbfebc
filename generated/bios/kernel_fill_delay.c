/* Kernel memory fill (0x0540) and the counted busy-wait delay (0x2B20). */
#include "zovirarodu_routines.h"

#include "guest_registers.h"
enum {
    C_0540 = PSX_KSPAN(0x0540, 0x0548, 0),
    C_0548 = PSX_KSPAN(0x0548, 0x0554, 0), /* also the delay slot of the branch at 0x0544 */
    C_0554 = PSX_KSPAN(0x0554, 0x055C, 0),
    C_055C = PSX_KSPAN(0x055C, 0x0568, 0), /* byte loop */
    C_0568 = PSX_KSPAN(0x0568, 0x056C, 0), /* return */
    C_056C = PSX_KSPAN(0x056C, 0x05A8, 1), /* long fill set-up; also the return's delay slot */
    C_05B8 = PSX_KSPAN(0x05B8, 0x05C0, 0), /* head bytes */
    C_05C0 = PSX_KSPAN(0x05C0, 0x05C8, 0),
    C_05C8 = PSX_KSPAN(0x05C8, 0x05D0, 0),
    C_05D0 = PSX_KSPAN(0x05D0, 0x05D4, 0), /* block loop test */
    C_05D4 = PSX_KSPAN(0x05D4, 0x05D8, 0), /* its delay slot, a block of its own */
    C_05D8 = PSX_KSPAN(0x05D8, 0x06E0, 0), /* 64 word stores */
    C_06E0 = PSX_KSPAN(0x06E0, 0x06E8, 0), /* tail */
    C_06E8 = PSX_KSPAN(0x06E8, 0x06F0, 0),
    C_06F0 = PSX_KSPAN(0x06F0, 0x06F8, 0),
};

/* Fills a0[0 .. a2) with the byte a1; v0 = a0 as passed. */
PSX_ROUTINE(Zovirarodu_func_00000540) {
    PSX_ENTER(Zovirarodu_func_00000540);
    PSX_BLOCK(C_0540);
    V0 = A0;
    if (A2 == 0) {
        PSX_BLOCK(C_0548); /* delay slot */
        PSX_GOTO(L_000006F0, 0x06F0u);
    }
    psx_frame_transfer_check(ctx, 0x0548u);
L_00000548:
    PSX_BLOCK(C_0548);
    T0 = A1;
    if (A2 >= 32u) {
        PSX_BLOCK(C_0554);
        PSX_GOTO(L_0000056C, 0x056Cu);
    }
    psx_frame_transfer_check(ctx, 0x0554u);
L_00000554:
    PSX_BLOCK(C_0554);
    A2 = A0 + A2 - 1u; /* the last byte */
L_0000055C: {
    PSX_BLOCK(C_055C);
    const uint32_t stored = A0;
    PSX_SB(stored, A1, 0x055Cu);
    A0 += 1u;
    PSX_GOTO_IF(stored != A2, L_0000055C, 0x055Cu, 0x0568u);
}
L_00000568:
    PSX_BLOCK(C_0568);
    PSX_BLOCK(C_056C); /* the delay slot at 0x056C */
    T0 <<= 8;
    PSX_JUMP(RA);
L_0000056C:
    PSX_BLOCK(C_056C);
    T0 = (T0 << 8) | A1;
    A1 = T0 | (T0 << 16);
    V1 = A0 & 3u;
    A2 -= V1;
    T2 = 0x05A8u + 4u * V1;
    T1 = A2 & 0xFFu;
    T0 = A2 >> 8;
    PSX_LW(T2, T2, 0x0594u);
    switch (T2) { /* the head entry the image's table names */
    case 0x05B8u: PSX_GOTO(L_000005B8, 0x05B8u);
    case 0x05C0u: PSX_GOTO(L_000005C0, 0x05C0u);
    case 0x05C8u: PSX_GOTO(L_000005C8, 0x05C8u);
    case 0x05D0u: PSX_GOTO(L_000005D0, 0x05D0u);
    default: PSX_JUMP(T2);
    }
L_000005B8:
    PSX_BLOCK(C_05B8);
    PSX_SB(A0, A1, 0x05B8u);
    A0 += 1u;
L_000005C0:
    PSX_BLOCK(C_05C0);
    PSX_SB(A0, A1, 0x05C0u);
    A0 += 1u;
L_000005C8:
    PSX_BLOCK(C_05C8);
    PSX_SB(A0, A1, 0x05C8u);
    A0 += 1u;
L_000005D0: {
    PSX_BLOCK(C_05D0);
    const int done = (int32_t)T0 <= 0;
    PSX_BLOCK(C_05D4); /* the delay slot: t0 - 1 */
    T0 -= 1u;
    if (done) PSX_GOTO(L_000006E0, 0x06E0u);
    psx_frame_transfer_check(ctx, 0x05D8u);
    goto L_000005D8;
}
L_000005D4:
    PSX_BLOCK(C_05D4);
    T0 -= 1u;
L_000005D8:
    PSX_BLOCK(C_05D8);
    for (uint32_t i = 0; i < 64u; ++i) PSX_SW(A0 + 4u * i, A1, 0x05D8u + 4u * i);
    A0 += 256u;
    PSX_GOTO(L_000005D0, 0x05D0u);
L_000006E0:
    PSX_BLOCK(C_06E0);
    A2 = A0 + T1;
    if (T1 == 0) {
        PSX_BLOCK(C_06E8);
        PSX_GOTO(L_000006F0, 0x06F0u);
    }
    psx_frame_transfer_check(ctx, 0x06E8u);
L_000006E8:
    PSX_BLOCK(C_06E8);
    A2 -= 1u;
    PSX_GOTO(L_0000055C, 0x055Cu);
L_000006F0:
    PSX_BLOCK(C_06F0);
    PSX_JUMP(RA);
}

/* sw a0,0(sp); then passes of: lw v0,0(sp); lw v1,0(sp); nop;
 * addiu v1,v1,-1; branch; sw v1,0(sp) (delay slot); jr ra; move v0,zero. */
enum {
    C_2B20 = PSX_KSPAN(0x2B20, 0x2B3C, 2), /* the store and the first pass */
    C_2B3C = PSX_KSPAN(0x2B3C, 0x2B54, 2), /* every further pass */
    C_2B54 = PSX_KSPAN(0x2B54, 0x2B5C, 0),
};

/* Counts the word at 0(sp) from a0 down to -1 through memory. */
PSX_ROUTINE(Zovirarodu_func_00002B20) {
    PSX_ENTER(Zovirarodu_func_00002B20);
    PSX_BLOCK(C_2B20);
    PSX_SW(SP, A0, 0x2B20u);
    PSX_LW(V0, SP, 0x2B24u);
    PSX_LW(V1, SP, 0x2B28u);
    V1 -= 1u;
    PSX_SW(SP, V1, 0x2B38u);
    PSX_GOTO_IF(V0 == 0, L_00002B54, 0x2B54u, 0x2B3Cu);
L_00002B3C:
    PSX_BLOCK(C_2B3C);
    PSX_LW(V0, SP, 0x2B3Cu);
    PSX_LW(V1, SP, 0x2B40u);
    V1 -= 1u;
    PSX_SW(SP, V1, 0x2B50u);
    PSX_GOTO_IF(V0 != 0, L_00002B3C, 0x2B3Cu, 0x2B54u);
L_00002B54:
    PSX_BLOCK(C_2B54);
    V0 = 0;
    PSX_JUMP(RA);
}

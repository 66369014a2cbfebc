/* Transfers between main RAM and sound RAM: the programmed-I/O write
 * through the data port, the DMA transfer control (address, direction,
 * start) and the one-go DMA read, and the completion callback of DMA
 * channel 4. Loop heads the guest code does not give are synthetic resume
 * points. */
#include "sdk_spu.h"

/* ---- Programmed-I/O write ----------------------------------------------------------- */

enum {
    C_74F90 = PSX_KSPAN(0x74F90, 0x74FE0, 5),
    C_74F94 = SPU_DELAY_COST,
    C_7502C = PSX_KSPAN(0x7502C, 0x75034, 0),
    C_75034 = PSX_KSPAN(0x75034, 0x75038, 0),
    C_75038 = PSX_KSPAN(0x75038, 0x75040, 0),
    C_75040 = PSX_KSPAN(0x75040, 0x75044, 0),
    C_75044 = PSX_KSPAN(0x75044, 0x75054, 1),
    C_75054 = PSX_KSPAN(0x75054, 0x75070, 1),
    C_75070 = PSX_KSPAN(0x75070, 0x750B8, 4),
    C_74F98 = SPU_DELAY_COST,
    C_750E0 = PSX_KCOST(8, 2),
    C_74F9C = PSX_KCOST(5, 1),
    C_74FA0 = PSX_KCOST(4, 0),
    C_75140 = PSX_KSPAN(0x75140, 0x75148, 0),
    C_74FA4 = PSX_KCOST(6, 2),
    C_75168 = PSX_KCOST(6, 1),
    C_74FA8 = SPU_DELAY_COST,
    C_74FAC = PSX_KCOST(6, 1),
    C_74FB0 = SPU_DELAY_COST,
    C_75208 = PSX_KSPAN(0x75208, 0x75214, 0),
    C_75214 = PSX_KSPAN(0x75214, 0x7524C, 4),
    C_7524C = PSX_KCOST(5, 1),
    C_74FB4 = PSX_KCOST(4, 0),
    C_75288 = PSX_KSPAN(0x75288, 0x75290, 0),
    C_74FB8 = PSX_KCOST(6, 2),
    C_752B0 = PSX_KSPAN(0x752B0, 0x752D4, 6),
};

/* a1 bytes from a0 to sound RAM at the transfer start address, by chunks
 * of up to 64 bytes through the data port: s1 bytes left, s2 the source,
 * s0 the chunk, s3 = 13 (the delays' start value), s4 the status at entry. */
PSX_ROUTINE(func_80074F90) {
    PSX_ENTER(func_80074F90);
    BLOCK(74F90);
    V1 = LW(SPU_BASE);
    V0 = LHU(SPU_XFER_START);
    SP -= 56u;
    SW(SP + 36u, S1, 74F9C);
    SW(SP + 52u, RA, 74FA0);
    SW(SP + 48u, S4, 74FA4);
    SW(SP + 44u, S3, 74FA8);
    SW(SP + 40u, S2, 74FAC);
    SW(SP + 32u, S0, 74FB0);
    S1 = A1;
    A1 = LHU(V1 + SPU_STATUS);
    S2 = A0;
    SH(V1 + SPU_XFER_ADDR, V0, 74FBC);
    S4 = A1 & 0x7FFu;
    SPU_DELAY(20u, 16u, 13u, 74FC4, SBLOCK, 74F94, 7502C, (void)0);
    RBLOCK(7502C);
    V0 = S1 < 65u ? 1u : 0u;
    RIF(S1 == 0, 75214, 75034);
    RBLOCK(75034);
    S3 = 13;
    /* The next chunk: all that is left, at most 64 bytes. */
    RBLOCK(75038);
    S0 = S1;
    RIF(V0 != 0, 75044, 75040);
    RBLOCK(75040);
    S0 = 64;
    RBLOCK(75044);
    V1 = 0;
    if (SLT(S0, 1)) RGOTO(75070);
    A0 = LW(SPU_BASE);
    RGOTO(75054);
    RBLOCK(75054);
    V0 = LHU(S2);
    V1 += 2u;
    S2 += 2u;
    SH(A0 + SPU_XFER_DATA, V0, 75060);
    V0 = SLT(V1, S0) ? 1u : 0u;
    RIF(V0 != 0, 75054, 75070);
    /* Transfer mode 1 (programmed-I/O write), then let it drain. */
    RBLOCK(75070);
    V1 = LW(SPU_BASE);
    V0 = LHU(V1 + SPU_CONTROL) & 0xFFCFu;
    A0 = V0 | 0x10u;
    SH(V1 + SPU_CONTROL, A0, 75084);
    SPU_DELAY(20u, 16u, S3, 75088, SBLOCK, 74F98, 750E0, (void)0);
    RBLOCK(750E0);
    V0 = LHU(LW(SPU_BASE) + SPU_STATUS);
    SW(SPU_POLL, 0, 750EC);
    V0 &= 0x400u;
    SPU_STATUS_WAIT(V0 == 0, V0 = SPU_REG(SPU_STATUS) & 0x400u, SPU_TEXT_BUSY_WAIT, SBLOCK, 74F9C, 74FA0, 75140,
                    74FA4, 75168);
    RBLOCK(75168);
    SPU_DELAY(20u, 16u, S3, 75168, SBLOCK, 74FA8, 74FAC, (void)0);
    SBLOCK(74FAC);
    SPU_DELAY(20u, 16u, S3, 751B8, SBLOCK, 74FB0, 75208, (void)0);
    RBLOCK(75208);
    S1 -= S0;
    V0 = S1 < 65u ? 1u : 0u;
    RIF(S1 != 0, 75038, 75214);
    /* Transfer mode 0; wait for the status as it was at entry. */
    RBLOCK(75214);
    V0 = LW(SPU_BASE);
    A0 = LHU(V0 + SPU_CONTROL) & 0xFFCFu;
    SH(V0 + SPU_CONTROL, A0, 75224);
    V0 = SPU_REG(SPU_STATUS);
    SW(SPU_POLL, 0, 75234);
    A1 = S4;
    V0 &= 0x7FFu;
    SPU_STATUS_WAIT(V0 == A1, V0 = SPU_REG(SPU_STATUS) & 0x7FFu, SPU_TEXT_FINAL_WAIT, RBLOCK, 7524C, 74FB4, 75288,
                    74FB8, 752B0);
    RBLOCK(752B0);
    RA = LW(SP + 52u);
    S4 = LW(SP + 48u);
    S3 = LW(SP + 44u);
    S2 = LW(SP + 40u);
    S1 = LW(SP + 36u);
    S0 = LW(SP + 32u);
    SP += 56u;
    RETURN();
}

/* ---- DMA transfer control ------------------------------------------------------------ */

enum {
    C_75670 = PSX_KSPAN(0x75670, 0x756C8, 0),
    C_756C8 = PSX_KSPAN(0x756C8, 0x756F4, 3),
    C_756F4 = PSX_KSPAN(0x756F4, 0x75718, 3),
    C_75674 = PSX_KCOST(6, 1),
    C_7573C = PSX_KSPAN(0x7573C, 0x75764, 2),
    C_75764 = PSX_KSPAN(0x75764, 0x75788, 3),
    C_75678 = PSX_KCOST(6, 1),
    C_757AC = PSX_KSPAN(0x757AC, 0x757D0, 2),
    C_757D0 = PSX_KSPAN(0x757D0, 0x757F4, 3),
    C_7567C = PSX_KCOST(6, 1),
    C_75680 = PSX_KCOST(40, 9),
    C_75910 = PSX_KSPAN(0x75910, 0x75918, 0),
};

/* Modes 0 and 1: the direction word := dir, then a wait until the
 * address register reads back the transfer start (at most 3841 reads, then
 * v0 = -2); the poll's loop block L, then block N. */
#define ADDRESS_READBACK(dir, pc, L, N)          \
    A1 = LW(SPU_BASE);                           \
    A0 = LHU(SPU_XFER_START);                    \
    V0 = LHU(A1 + SPU_XFER_ADDR);                \
    SW(SPU_DMA_DIR, (dir), pc);                  \
    V1 = 0;                                      \
    if (V0 == A0) RGOTO(N);                      \
    V1 = 1;                                      \
    SBLOCK(L);                                   \
    if (!SLT(V1, 3841)) {                        \
        V0 = 0xFFFFFFFEu;                        \
        RETURN();                                \
    }                                            \
    V0 = LHU(A1 + SPU_XFER_ADDR);                \
    V1 += 1u;                                    \
    RIF(V0 != A0, L, N);                         \
    RBLOCK(N)

/* The DMA transfer control: a0 the mode, further arguments read through
 * the cursor a2 over the caller's argument area (a3 = 1). v0 = 0, or -2
 * when a wait gives up. */
PSX_ROUTINE(func_80075670) {
    PSX_ENTER(func_80075670);
    BLOCK(75670);
    SW(SP + 8u, A2, 75670);
    SW(SP + 12u, A3, 75674);
    SW(SP + 0u, A0, 75678);
    SW(SP + 0u, A0, 7567C);
    SW(SP + 4u, A1, 75680);
    A2 = SP + 4u;
    A3 = 1;
    if (A0 == 1u) RGOTO(756F4);
    V0 = SLT(A0, 2) ? 1u : 0u;
    if (V0 != 0) {
        if (A0 == 0) RGOTO(75764);
        V0 = 0;
        RGOTO(75910);
    }
    V0 = 3;
    if (A0 == 2u) RGOTO(756C8);
    V0 = 0;
    if (A0 == 3u) RGOTO(757D0);
    RGOTO(75910);
    /* Mode 2: the transfer start in 8-byte units. */
    RBLOCK(756C8);
    A0 = LW(SP + 4u);
    V0 = LW(SPU_UNIT_SHIFT);
    V1 = LW(SPU_BASE);
    V0 = A0 >> (V0 & 31u);
    SH(SPU_XFER_START, V0, 756E0);
    SH(V1 + SPU_XFER_ADDR, V0, 756E8);
    V0 = 0;
    RETURN();
    /* Mode 1: a write once the address register reads back (direction 0,
     * transfer mode 2). Mode 0: a read (direction 1, transfer mode 3). */
    RBLOCK(756F4);
    ADDRESS_READBACK(0u, 75708, 75674, 7573C);
    V1 = LW(SPU_BASE);
    V0 = LHU(V1 + SPU_CONTROL) & 0xFFCFu;
    A0 = V0 | 0x20u;
    SH(V1 + SPU_CONTROL, A0, 75754);
    V0 = 0;
    RETURN();
    RBLOCK(75764);
    ADDRESS_READBACK(A3, 75778, 75678, 757AC);
    V0 = LW(SPU_BASE);
    A0 = (LHU(V0 + SPU_CONTROL) | 0x30u) & 0xFFFFu;
    SH(V0 + SPU_CONTROL, A0, 757C4);
    V0 = 0;
    RETURN();
    /* Mode 3: the control register's transfer mode as asked, then the
     * memory control and DMA channel 4. */
    RBLOCK(757D0);
    V0 = LW(SPU_DMA_DIR);
    A0 = V0 == 1u ? 0x30u : 0x20u;
    A1 = LW(SPU_BASE);
    V1 = 0;
    V0 = LHU(A1 + SPU_CONTROL);
    A0 &= 0xFFFFu;
    V1 = 1;
    V0 &= 0x30u;
    if (V0 == A0) RGOTO(75680);
    SBLOCK(7567C);
    V0 = 0xFFFFFFFEu;
    if (!SLT(V1, 3841)) RETURN();
    V0 = LHU(A1 + SPU_CONTROL) & 0x30u;
    V1 += 1u;
    RIF(V0 != A0, 7567C, 75680);
    SBLOCK(75680);
    V1 = LW(SPU_DMA_DIR);
    V0 = 1;
    A0 = LW(SPU_MEMCTL_PTR);
    V0 = LW(A0) & 0xF0FFFFFFu;
    V1 = V1 == 1u ? 0x22000000u : 0x20000000u;
    V0 |= V1;
    SW(A0, V0, 75840);
    A0 = LW(A2);
    A2 += 4u;
    A1 = LW(SPU_DMA_MADR_PTR);
    SW(SPU_DMA_ADDR, A0, 75858);
    V0 = LW(A2);
    A2 = 0x01000000u;
    V1 = V0 >> 6;
    V0 = (V0 & 63u) != 0 ? 1u : 0u;
    A0 = LW(SPU_DMA_ADDR);
    V1 = V0 + V1;
    SW(SPU_DMA_BLOCKS, V1, 75880);
    SW(A1, A0, 75884);
    V0 = LW(SPU_DMA_BLOCKS);
    V1 = LW(SPU_DMA_BCR_PTR);
    V0 = (V0 << 16) | 0x10u;
    SW(V1, V0, 758A4);
    V1 = LW(SPU_DMA_DIR);
    A2 |= 0x201u;
    V0 = 1;
    if (V1 == 1u) A2 = 0x01000200u;
    V0 = LW(SPU_DMA_CHCR_PTR);
    SW(V0, A2, 75904);
    V0 = 0;
    RBLOCK(75910);
    RETURN();
}

/* ---- One-go DMA read -------------------------------------------------------------------- */

enum {
    C_75480 = PSX_KSPAN(0x75480, 0x754A8, 1),
    C_75484 = SPU_DELAY_COST,
    C_754F0 = PSX_KCOST(5, 1),
    C_75488 = SPU_DELAY_COST,
    C_75544 = PSX_KSPAN(0x75544, 0x75548, 0),
    C_75548 = PSX_KCOST(12, 2),
    C_7554C = SPU_DELAY_COST,
    C_75550 = PSX_KCOST(5, 1),
    C_75554 = SPU_DELAY_COST,
    C_75604 = PSX_KSPAN(0x75604, 0x75670, 5),
};

/* a2 64-byte blocks from sound RAM at a1 (8-byte units) to RAM at a0, with
 * fixed delays in place of read-back waits; split at 0x80075548. */
PSX_ROUTINE(func_80075480) {
    PSX_ENTER(func_80075480);
    BLOCK(75480);
    V0 = LW(SPU_BASE);
    SP -= 8u;
    SH(V0 + SPU_XFER_ADDR, A1, 7548C);
    A3 = A0;
    SPU_DELAY(4u, 0u, 13u, 75490, SBLOCK, 75484, 754F0, V0 = 13u);
    RBLOCK(754F0);
    SPU_DELAY(4u, 0u, V0, 754F0, SBLOCK, 75488, 75544, (void)0);
    RBLOCK(75544);
    V1 = 0x800A0000u;
    PSX_FALL_THROUGH(func_80075548);
}

PSX_ROUTINE(func_80075548) {
    PSX_ENTER(func_80075548);
    BLOCK(75548);
    V1 = LW(V1 - 0x2B38u);
    V0 = (LHU(V1 + SPU_CONTROL) | 0x30u) & 0xFFFFu;
    SH(V1 + SPU_CONTROL, V0, 75558);
    SPU_DELAY(4u, 0u, 13u, 7555C, SBLOCK, 7554C, 75550, V0 = 13u);
    SBLOCK(75550);
    SPU_DELAY(4u, 0u, V0, 75550, SBLOCK, 75554, 75604, V1 = 0xF0FF0000u);
    RBLOCK(75604);
    A0 = LW(SPU_MEMCTL_PTR);
    V1 |= 0xFFFFu;
    V0 = LW(A0);
    A1 = 0x01000000u;
    V0 = (V0 & V1) | 0x22000000u;
    V1 = 0x22000000u;
    SW(A0, V0, 75624);
    V0 = LW(SPU_DMA_MADR_PTR);
    A1 |= 0x200u;
    SW(V0, A3, 75634);
    V0 = A2 << 16;
    V1 = LW(SPU_DMA_BCR_PTR);
    V0 |= 0x10u;
    SW(V1, V0, 75648);
    V1 = LW(SPU_DMA_CHCR_PTR);
    V0 = 1;
    SW(SPU_DMA_DIR, V0, 7565C);
    SW(V1, A1, 75660);
    SP += 8u;
    RETURN();
}

/* ---- DMA completion callback ------------------------------------------------------------------ */

enum {
    C_752D4 = PSX_KSPAN(0x752D4, 0x752E8, 1),
    C_752E8 = PSX_KCOST(5, 1),
    C_752D8 = SPU_DELAY_COST,
    C_752DC = PSX_KCOST(5, 1),
    C_752E0 = SPU_DELAY_COST,
    C_752E4 = PSX_KCOST(5, 1),
    C_752EC = SPU_DELAY_COST,
    C_753DC = PSX_KSPAN(0x753DC, 0x7540C, 4),
    C_7540C = PSX_KCOST(1, 0),
    C_752F0 = PSX_KCOST(8, 2),
    C_75430 = PSX_KSPAN(0x75430, 0x75434, 0),
    C_75434 = PSX_KSPAN(0x75434, 0x75448, 1),
    C_75448 = PSX_KSPAN(0x75448, 0x7545C, 1),
    C_7545C = PSX_KSPAN(0x7545C, 0x75464, 0),
    C_75464 = PSX_KSPAN(0x75464, 0x75470, 0),
    C_75470 = PSX_KSPAN(0x75470, 0x75480, 1),
};

/* The end of a channel 4 transfer: after a write three delays; transfer
 * mode 0 and its bits read back; then the completion callback word's
 * routine (a0 = 0xF0000000) or the transfer event. */
PSX_ROUTINE(func_800752D4) {
    PSX_ENTER(func_800752D4);
    BLOCK(752D4);
    V0 = LW(SPU_DMA_DIR);
    SP -= 32u;
    SW(SP + 24u, RA, 752E0);
    RIF(V0 != 0, 753DC, 752E8);
    RBLOCK(752E8);
    SPU_DELAY(20u, 16u, 13u, 752E8, SBLOCK, 752D8, 752DC, V0 = 13u);
    SBLOCK(752DC);
    SPU_DELAY(20u, 16u, V0, 752DC, SBLOCK, 752E0, 752E4, V0 = 13u);
    SBLOCK(752E4);
    SPU_DELAY(20u, 16u, V0, 752E4, SBLOCK, 752EC, 753DC, (void)0);
    RBLOCK(753DC);
    A0 = LW(SPU_BASE);
    V0 = LHU(A0 + SPU_CONTROL) & 0xFFCFu;
    SH(A0 + SPU_CONTROL, V0, 753EC);
    V0 = LHU(A0 + SPU_CONTROL) & 0x30u;
    V1 = 0;
    RIF(V0 == 0, 75434, 7540C);
    RBLOCK(7540C);
    V1 = 1;
    SBLOCK(752F0);
    if (!SLT(V1, 3841)) RGOTO(75434);
    V0 = LHU(A0 + SPU_CONTROL) & 0x30u;
    V1 += 1u;
    RIF(V0 != 0, 752F0, 75430);
    RBLOCK(75430);
    V1 -= 1u;
    RBLOCK(75434);
    V0 = LW(SPU_XFER_CALLBACK);
    A0 = 0xF0000000u;
    RIF(V0 == 0, 75464, 75448);
    RBLOCK(75448);
    V0 = LW(SPU_XFER_CALLBACK);
    PSX_CALL(V0, G(7545C));
    RBLOCK(7545C);
    RGOTO(75470);
    RBLOCK(75464);
    A0 = SPU_EVENT_CLASS;
    A1 = SPU_EVENT_SPEC;
    RCALL(F_SPU_DELIVER_EVENT, 75470);
    RA = LW(SP + 24u);
    SP += 32u;
    RETURN();
}

/* The graphics library's lower half: the request queue with its executor,
 * drawing sync and time-out guard, the GPU port and DMA primitives, the
 * VRAM transfer and fill executors, the ordering-table clear by DMA, the
 * environment command words, and the GPU reset with type detection. The
 * upper half reaches most of them through the driver table (game data);
 * every GPU and DMA register is reached through the address words of the
 * game's data. Whenever the queue's indices change or an executor runs,
 * all interrupts are held off, because the executor also runs as the GPU
 * DMA channel's completion handler. */
#include "gpu_driver.h"

/* ---- Environment command words (leaf) ----------------------------------- */

enum { C_5ADA4 = PSX_KCOST(50, 3) };

/* Drawing-area bottom-right word 0xE4 of (a0, a1), clamped to the VRAM. */
PSX_ROUTINE(func_8005ADA4) {
    PSX_ENTER(func_8005ADA4);
    BLOCK(5ADA4);
    A0 = SX16(A0);
    A1 = SX16(A1);
    V1 = LH(GPU_VRAM_W) - 1u;
    if (SLT(A0, 0u)) A0 = 0;
    else if (SLT(V1, A0)) A0 = V1;
    V1 = LH(GPU_VRAM_H) - 1u;
    if (SLT(A1, 0u)) A1 = 0;
    else if (SLT(V1, A1)) A1 = V1;
    if (WIDE_GPU_TYPE(LBU(GPU_TYPE)))
        V0 = 0xE4000000u | (A0 & 0xFFFu) | ((A1 & 0xFFFu) << 12);
    else
        V0 = 0xE4000000u | (A0 & 0x3FFu) | ((A1 << 10) & 0xFFC00u);
    RETURN();
}

enum { C_5AE70 = PSX_KCOST(18, 1) };

/* Drawing-offset word 0xE5 of (a0, a1), no clamping: negative offsets stay
 * two's-complement fields. */
PSX_ROUTINE(func_8005AE70) {
    PSX_ENTER(func_8005AE70);
    BLOCK(5AE70);
    if (WIDE_GPU_TYPE(LBU(GPU_TYPE)))
        V0 = 0xE5000000u | (A0 & 0xFFFu) | ((A1 & 0xFFFu) << 12);
    else
        V0 = 0xE5000000u | (A0 & 0x7FFu) | ((A1 << 11) & 0x3FF800u);
    RETURN();
}

enum { C_5AEB8 = PSX_KCOST(33, 4) };

/* Texture-window word 0xE2 of the rectangle at a0 (0 for none): offsets
 * from the low bytes of x and y, masks from the negated width and height.
 * The four fields pass through 16 bytes of stack that nothing reads. */
PSX_ROUTINE(func_8005AEB8) {
    PSX_ENTER(func_8005AEB8);
    BLOCK(5AEB8);
    V0 = 0;
    if (A0 != 0) {
        SP -= 16u;
        T0 = LBU(A0) >> 3;
        T1 = LBU(A0 + 2u) >> 3;
        T2 = (uint32_t)(-(int32_t)LH(A0 + 4u) >> 3) & 0x1Fu;
        T3 = (uint32_t)(-(int32_t)LH(A0 + 6u) >> 3) & 0x1Fu;
        SW(SP, T0, 5AEE0);
        SW(SP + 4u, T1, 5AEE4);
        SW(SP + 8u, T2, 5AEE8);
        SW(SP + 12u, T3, 5AEEC);
        V0 = 0xE2000000u | (T1 << 15) | (T0 << 10) | (T3 << 5) | T2;
        SP += 16u;
    }
    RETURN();
}

enum { C_5AF3C = PSX_KCOST(24, 4) };

/* Horizontal position of the rectangle at a0 on the mirrored display of
 * GPU types 1 and 2; the rectangle's own x on every other type. */
PSX_ROUTINE(func_8005AF3C) {
    PSX_ENTER(func_8005AF3C);
    BLOCK(5AF3C);
    T0 = LH(A0);
    T1 = LH(A0 + 4u);
    V1 = LBU(GPU_TYPE);
    V0 = T0;
    if (LBU(GPU_REVERSE) == 0) {
        if (V1 == 2u) V0 = (uint32_t)((int32_t)T0 / 2);
    } else if (V1 == 1u) {
        V0 = 1024u - T0 - T1;
    } else if (V1 == 2u) {
        V0 = 1024u - T0 - (uint32_t)((int32_t)T1 / 2);
    }
    RETURN();
}

/* ---- GPU port and DMA primitives ------------------------------------------ */

enum { C_5AFF8 = PSX_KCOST(6, 2) };

/* The GPU status word. */
PSX_ROUTINE(func_8005AFF8) {
    PSX_ENTER(func_8005AFF8);
    BLOCK(5AFF8);
    V0 = GPU_STATUS();
    RETURN();
}

enum { C_5B808 = PSX_KCOST(11, 1) };

/* GP1 word a0, written before its low byte is kept in the control shadow
 * under its command number (the other 24 bits are not kept). */
PSX_ROUTINE(func_8005B808) {
    PSX_ENTER(func_8005B808);
    BLOCK(5B808);
    GP1_WRITE(A0, 5B814);
    V0 = A0 >> 24;
    SB(GPU_CONTROL_SHADOW + V0, A0, 5B82C);
    RETURN();
}

enum { C_5B834 = PSX_KCOST(6, 1) };

/* The kept low byte of GP1 command a0. */
PSX_ROUTINE(func_8005B834) {
    PSX_ENTER(func_8005B834);
    BLOCK(5B834);
    V0 = LBU(GPU_CONTROL_SHADOW + A0);
    RETURN();
}

enum {
    C_5B84C = PSX_KSPAN(0x5B84C, 0x5B868, 1),
    C_5B868 = PSX_KSPAN(0x5B868, 0x5B888, 3),
    C_5B888 = PSX_KSPAN(0x5B888, 0x5B89C, 0),
};

/* GP1 0x04000000 (DMA off), then a1 words from a0 through the data port by
 * the CPU; v0 = 0. The count is signed: none is sent for a1 <= 0. */
PSX_ROUTINE(func_8005B84C) {
    PSX_ENTER(func_8005B84C);
    BLOCK(5B84C);
    SP -= 8u;
    GP1_WRITE(0x04000000u, 5B85C);
    V1 = A1 - 1u;
    RIF(!SLT(0u, A1), 5B888, 5B868);
    RBLOCK(5B868);
    GP0_WRITE(LW(A0), 5B874);
    A0 += 4u;
    V1 -= 1u;
    RIF(V1 != 0xFFFFFFFFu, 5B868, 5B888);
    RBLOCK(5B888);
    V0 = 0;
    SP += 8u;
    RETURN();
}

enum { C_5B89C = PSX_KCOST(19, 4) };

/* Packet-list transfer of the list at a0 on the GPU DMA channel (DMA
 * direction memory to GP0, linked-list mode); returns without waiting. */
PSX_ROUTINE(func_8005B89C) {
    PSX_ENTER(func_8005B89C);
    BLOCK(5B89C);
    GP1_WRITE(0x04000002u, 5B8A8);
    REG_WRITE(GPU_DMA_MADR_PTR, A0, 5B8B4);
    REG_WRITE(GPU_DMA_BCR_PTR, 0, 5B8C0);
    REG_WRITE(GPU_DMA_CHCR_PTR, 0x01000401u, 5B8D0);
    RETURN();
}

enum { C_5B8E8 = PSX_KCOST(12, 3) };

/* GPU information a0 (GP1 0x10), read back with its top byte cleared. */
PSX_ROUTINE(func_8005B8E8) {
    PSX_ENTER(func_8005B8E8);
    BLOCK(5B8E8);
    GP1_WRITE(0x10000000u | A0, 5B8F8);
    V0 = REG_READ(GPU_DATA_PORT_PTR) & 0x00FFFFFFu;
    RETURN();
}

/* ---- VRAM fill ------------------------------------------------------------ */

/* A rectangle's width or height at a, clamped to [0, limit] and stored back. */
#define CLAMP_SIZE(a, limit, pc)                  \
    do {                                          \
        V0 = LH(a);                               \
        V1 = (limit);                             \
        if (SLT(V0, 0u)) V0 = 0;                  \
        else if (SLT(V1, V0)) V0 = V1;            \
        SH((a), V0, pc);                          \
    } while (0)

enum {
    C_5B0F8 = PSX_KSPAN(0x5B0F8, 0x5B1C0, 6),
    C_5B1C0 = PSX_KSPAN(0x5B1C0, 0x5B258, 3),
    C_5B258 = PSX_KSPAN(0x5B258, 0x5B26C, 0),
    C_5B26C = PSX_KSPAN(0x5B26C, 0x5B284, 0),
    C_5B284 = PSX_KSPAN(0x5B284, 0x5B28C, 0),
    C_5B28C = PSX_KSPAN(0x5B28C, 0x5B2EC, 2),
    C_5B2EC = PSX_KSPAN(0x5B2EC, 0x5B2FC, 0),
    C_5B2FC = PSX_KSPAN(0x5B2FC, 0x5B318, 2),
};

/* Fill executor: the rectangle at a0 (size clamped to the VRAM limits - 1
 * and stored back) in the colour a1 (its low 24 bits), as a packet list in
 * the fill buffer started on the GPU DMA channel. A rectangle whose x and
 * width are multiples of 64 takes the GPU's fill command; any other is a
 * flat rectangle drawn with the drawing area opened to the whole VRAM and
 * offset 0, followed by a packet that restores the area and offset the GPU
 * reports. v0 = 0. */
PSX_ROUTINE(func_8005B0F8) {
    PSX_ENTER(func_8005B0F8);
    BLOCK(5B0F8);
    SP -= 32u;
    SW(SP + 16u, S0, 5B0FC);
    SW(SP + 20u, S1, 5B100);
    SW(SP + 24u, RA, 5B104);
    T0 = A0;
    T1 = A1;
    S0 = 0xE3000000u;
    S1 = 0xE5000000u;
    CLAMP_SIZE(T0 + 4u, LH(GPU_VRAM_W) - 1u, 5B150);
    CLAMP_SIZE(T0 + 6u, LH(GPU_VRAM_H) - 1u, 5B198);
    RIF(((LH(T0) | LH(T0 + 4u)) & 0x3Fu) == 0, 5B28C, 5B1C0);
    RBLOCK(5B1C0);
    SW(GPU_FILL_PACKETS, 0x0709DF88u, 5B1CC);
    SW(GPU_FILL_PACKETS + 4u, S0, 5B1D4);
    SW(GPU_FILL_PACKETS + 8u, 0xE4FFFFFFu, 5B1E0);
    SW(GPU_FILL_PACKETS + 12u, S1, 5B1E8);
    SW(GPU_FILL_PACKETS + 16u, 0xE6000000u, 5B1F4);
    SW(GPU_FILL_PACKETS + 20u, 0x60000000u | (T1 & 0x00FFFFFFu), 5B208);
    SW(GPU_FILL_PACKETS + 24u, LW(T0), 5B214);
    SW(GPU_FILL_PACKETS + 28u, LW(T0 + 4u), 5B220);
    SW(GPU_FILL_PACKETS + 32u, 0x03FFFFFFu, 5B230);
    A0 = 3;
    RCALL(K_GPU_INFO, 5B258);
    SW(GPU_FILL_PACKETS + 36u, S0 | V0, 5B258);
    A0 = 4;
    RCALL(K_GPU_INFO, 5B26C);
    SW(GPU_FILL_PACKETS + 40u, 0xE4000000u | V0, 5B270);
    A0 = 5;
    RCALL(K_GPU_INFO, 5B284);
    SW(GPU_FILL_PACKETS + 44u, S1 | V0, 5B288);
    RGOTO(5B2EC);
    RBLOCK(5B28C);
    SW(GPU_FILL_PACKETS, 0x04FFFFFFu, 5B298);
    SW(GPU_FILL_PACKETS + 4u, 0xE6000000u, 5B2A4);
    SW(GPU_FILL_PACKETS + 8u, 0x02000000u | (T1 & 0x00FFFFFFu), 5B2BC);
    SW(GPU_FILL_PACKETS + 12u, LW(T0), 5B2C8);
    SW(GPU_FILL_PACKETS + 16u, LW(T0 + 4u), 5B2E0);
    RBLOCK(5B2EC);
    A0 = GPU_FILL_PACKETS;
    RCALL(K_PACKET_LIST, 5B2FC);
    V0 = 0;
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

/* ---- VRAM transfers ---------------------------------------------------------
 * Both executors clamp the rectangle at a0 to the VRAM limits themselves
 * (stored back), send n = (w * h + 1) / 2 words: r = n % 16 by the CPU
 * first, then n / 16 blocks of 16 words by DMA, which runs on after the
 * executor returns. v0 = 0 when started, -1 for an empty rectangle or when
 * the time-out guard expired. Registers: s1 rectangle, s2 memory address,
 * s4/s5 (s3/s4 in the read-back) the blocks and the leading words. */

/* Clamp both sizes; s0 = w * h + 1, s3 = n. */
#define TRANSFER_SIZES(pc_w, pc_h)                                      \
    do {                                                               \
        CLAMP_SIZE(S1 + 4u, LH(GPU_VRAM_W), pc_w);                     \
        CLAMP_SIZE(S1 + 6u, LH(GPU_VRAM_H), pc_h);                     \
        S0 = MUL(LH(S1 + 4u), LH(S1 + 6u)) + 1u;                       \
        S3 = (uint32_t)((int32_t)S0 / 2);                              \
    } while (0)

/* The wait for a GPU status bit, each turn through the guard's check: at
 * resume point L the test, C the guard check's return, X the expiry. */
#define WAIT_STATUS(bit, L, F, C, X, GO, FAIL)                         \
    RBLOCK(L);                                                         \
    RIF((GPU_STATUS() & (bit)) != 0, GO, F);                           \
    RBLOCK(F);                                                         \
    RCALL(K_GUARD_CHECK, C);                                           \
    RIF(V0 == 0, L, X);                                                \
    RBLOCK(X);                                                         \
    RGOTO(FAIL)

/* The blocks (register n) by DMA from the memory address in s2: the GP1 DMA
 * direction, then base address, block control and channel control. */
#define TRANSFER_BLOCKS(direction, n, chcr, a, b, c, d)                \
    GP1_WRITE((direction), a);                                         \
    REG_WRITE(GPU_DMA_MADR_PTR, S2, b);                                \
    REG_WRITE(GPU_DMA_BCR_PTR, ((n) << 16) | 0x10u, c);                \
    REG_WRITE(GPU_DMA_CHCR_PTR, (chcr), d)

/* GP1 DMA off, GP0 cache clear, the copy command and the rectangle words. */
#define TRANSFER_HEADER(command, a, b, c, d, e)                        \
    GP1_WRITE(0x04000000u, a);                                         \
    GP0_WRITE(0x01000000u, b);                                         \
    GP0_WRITE((command), c);                                           \
    GP0_WRITE(LW(S1), d);                                              \
    GP0_WRITE(LW(S1 + 4u), e)

enum {
    C_5B318 = PSX_KSPAN(0x5B318, 0x5B344, 0),
    C_5B344 = PSX_KSPAN(0x5B344, 0x5B41C, 6),
    C_5B41C = PSX_KSPAN(0x5B41C, 0x5B42C, 2),
    C_5B42C = PSX_KSPAN(0x5B42C, 0x5B43C, 0),
    C_5B43C = PSX_KSPAN(0x5B43C, 0x5B444, 0),
    C_5B444 = PSX_KSPAN(0x5B444, 0x5B44C, 0),
    C_5B44C = PSX_KSPAN(0x5B44C, 0x5B488, 8),
    C_5B488 = PSX_KSPAN(0x5B488, 0x5B4A8, 2),
    C_5B4A8 = PSX_KSPAN(0x5B4A8, 0x5B4B0, 0),
    C_5B4B0 = PSX_KSPAN(0x5B4B0, 0x5B4E8, 4),
    C_5B4E8 = PSX_KSPAN(0x5B4E8, 0x5B4F0, 0),
    C_5B4F0 = PSX_KSPAN(0x5B4F0, 0x5B4F4, 0),
    C_5B4F4 = PSX_KSPAN(0x5B4F4, 0x5B518, 7),
};

/* Memory to VRAM: the pixels at a1 into the rectangle at a0. */
PSX_ROUTINE(func_8005B318) {
    PSX_ENTER(func_8005B318);
    BLOCK(5B318);
    SP -= 64u;
    SW(SP + 32u, S0, 5B31C);
    SW(SP + 36u, S1, 5B320);
    SW(SP + 40u, S2, 5B324);
    SW(SP + 44u, S3, 5B328);
    SW(SP + 48u, S4, 5B32C);
    SW(SP + 52u, S5, 5B330);
    SW(SP + 56u, RA, 5B334);
    S1 = A0;
    S2 = A1;
    RCALL(K_GUARD_START, 5B344);
    TRANSFER_SIZES(5B370, 5B3A4);
    S4 = (uint32_t)((int32_t)S0 >> 5);
    S5 = S3 - (S4 << 4);
    RIF(!SLT(0u, S3), 5B4F0, 5B41C);
    WAIT_STATUS(0x04000000u, 5B41C, 5B42C, 5B43C, 5B444, 5B44C, 5B4F0);
    RBLOCK(5B44C);
    TRANSFER_HEADER(0xA0000000u, 5B454, 5B45C, 5B464, 5B474, 5B484);
    RIF(S5 == 0, 5B4A8, 5B488);
    RBLOCK(5B488);
    GP0_WRITE(LW(S2), 5B494);
    S2 += 4u;
    S5 -= 1u;
    RIF(S5 != 0, 5B488, 5B4A8);
    RBLOCK(5B4A8);
    RIF(S4 == 0, 5B4E8, 5B4B0);
    RBLOCK(5B4B0);
    TRANSFER_BLOCKS(0x04000002u, S4, 0x01000201u, 5B4BC, 5B4C4, 5B4D4, 5B4E4);
    RBLOCK(5B4E8);
    V0 = 0;
    RGOTO(5B4F4);
    RBLOCK(5B4F0);
    V0 = 0xFFFFFFFFu;
    RBLOCK(5B4F4);
    RA = LW(SP + 56u);
    S5 = LW(SP + 52u);
    S4 = LW(SP + 48u);
    S3 = LW(SP + 44u);
    S2 = LW(SP + 40u);
    S1 = LW(SP + 36u);
    S0 = LW(SP + 32u);
    SP += 64u;
    RETURN();
}

enum {
    C_5B56C = PSX_KSPAN(0x5B56C, 0x5B594, 0),
    C_5B594 = PSX_KSPAN(0x5B594, 0x5B66C, 6),
    C_5B66C = PSX_KSPAN(0x5B66C, 0x5B67C, 2),
    C_5B67C = PSX_KSPAN(0x5B67C, 0x5B68C, 0),
    C_5B68C = PSX_KSPAN(0x5B68C, 0x5B694, 0),
    C_5B694 = PSX_KSPAN(0x5B694, 0x5B69C, 0),
    C_5B69C = PSX_KSPAN(0x5B69C, 0x5B718, 8),
    C_5B718 = PSX_KSPAN(0x5B718, 0x5B728, 2),
    C_5B728 = PSX_KSPAN(0x5B728, 0x5B738, 0),
    C_5B738 = PSX_KSPAN(0x5B738, 0x5B740, 0),
    C_5B740 = PSX_KSPAN(0x5B740, 0x5B748, 0),
    C_5B748 = PSX_KSPAN(0x5B748, 0x5B758, 0),
    C_5B758 = PSX_KSPAN(0x5B758, 0x5B77C, 2),
    C_5B77C = PSX_KSPAN(0x5B77C, 0x5B784, 0),
    C_5B784 = PSX_KSPAN(0x5B784, 0x5B7D0, 4),
    C_5B7D0 = PSX_KSPAN(0x5B7D0, 0x5B7D8, 0),
    C_5B7D8 = PSX_KSPAN(0x5B7D8, 0x5B7DC, 0),
    C_5B7DC = PSX_KSPAN(0x5B7DC, 0x5B7FC, 6),
};

/* VRAM to memory: the rectangle at a0 read back to a1, once the GPU is
 * ready to send (status bit 27). An expiry after the copy command leaves
 * the GPU's read-back open. */
PSX_ROUTINE(func_8005B56C) {
    PSX_ENTER(func_8005B56C);
    BLOCK(5B56C);
    SP -= 56u;
    SW(SP + 32u, S0, 5B570);
    SW(SP + 36u, S1, 5B574);
    SW(SP + 40u, S2, 5B578);
    SW(SP + 44u, S3, 5B57C);
    SW(SP + 48u, S4, 5B580);
    SW(SP + 52u, RA, 5B584);
    S1 = A0;
    S2 = A1;
    RCALL(K_GUARD_START, 5B594);
    TRANSFER_SIZES(5B5C0, 5B5F4);
    V1 = S3;
    S3 = (uint32_t)((int32_t)S0 >> 5);
    S4 = V1 - (S3 << 4);
    RIF(!SLT(0u, V1), 5B7D8, 5B66C);
    WAIT_STATUS(0x04000000u, 5B66C, 5B67C, 5B68C, 5B694, 5B69C, 5B7D8);
    RBLOCK(5B69C);
    TRANSFER_HEADER(0xC0000000u, 5B6A4, 5B6AC, 5B6B4, 5B6C4, 5B6D4);
    WAIT_STATUS(0x08000000u, 5B718, 5B728, 5B738, 5B740, 5B748, 5B7D8);
    RBLOCK(5B748);
    RIF(S4 == 0, 5B77C, 5B758);
    RBLOCK(5B758);
    SW(S2, REG_READ(GPU_DATA_PORT_PTR), 5B764);
    S2 += 4u;
    S4 -= 1u;
    RIF(S4 != 0, 5B758, 5B77C);
    RBLOCK(5B77C);
    RIF(S3 == 0, 5B7D0, 5B784);
    RBLOCK(5B784);
    TRANSFER_BLOCKS(0x04000003u, S3, 0x01000200u, 5B790, 5B798, 5B7A8, 5B7B8);
    RBLOCK(5B7D0);
    V0 = 0;
    RGOTO(5B7DC);
    RBLOCK(5B7D8);
    V0 = 0xFFFFFFFFu;
    RBLOCK(5B7DC);
    RA = LW(SP + 52u);
    S4 = LW(SP + 48u);
    S3 = LW(SP + 44u);
    S2 = LW(SP + 40u);
    S1 = LW(SP + 36u);
    S0 = LW(SP + 32u);
    SP += 56u;
    RETURN();
}

/* ---- Ordering-table clear ----------------------------------------------- */

enum {
    C_5B010 = PSX_KSPAN(0x5B010, 0x5B08C, 7),
    C_5B08C = PSX_KSPAN(0x5B08C, 0x5B0A8, 2),
    C_5B0A8 = PSX_KSPAN(0x5B0A8, 0x5B0B8, 0),
    C_5B0B8 = PSX_KSPAN(0x5B0B8, 0x5B0C0, 0),
    C_5B0C0 = PSX_KSPAN(0x5B0C0, 0x5B0D8, 2),
    C_5B0D8 = PSX_KSPAN(0x5B0D8, 0x5B0E0, 0),
    C_5B0E0 = PSX_KSPAN(0x5B0E0, 0x5B0E4, 0),
    C_5B0E4 = PSX_KSPAN(0x5B0E4, 0x5B0F8, 3),
};

/* The a1 entries at a0 made an empty ordering table by the ordering-table
 * clear DMA channel (from the last entry down, each linked to the one below,
 * entry 0 to the end of list), waited for under the time-out guard. v0 =
 * a1, or -1 when the guard expired first. */
PSX_ROUTINE(func_8005B010) {
    PSX_ENTER(func_8005B010);
    BLOCK(5B010);
    SP -= 32u;
    SW(SP + 16u, S0, 5B014);
    SW(SP + 20u, S1, 5B018);
    SW(SP + 24u, RA, 5B01C);
    S0 = A1;
    V1 = LW(DMA_DPCR_PTR);
    SW(V1, LW(V1) | 0x08000000u, 5B038);
    REG_WRITE(OTC_DMA_CHCR_PTR, 0, 5B044);
    REG_WRITE(OTC_DMA_MADR_PTR, A0 + ((A1 - 1u) << 2), 5B05C);
    REG_WRITE(OTC_DMA_BCR_PTR, A1, 5B068);
    REG_WRITE(OTC_DMA_CHCR_PTR, 0x11000002u, 5B07C);
    RCALL(K_GUARD_START, 5B08C);
    RIF((REG_READ(OTC_DMA_CHCR_PTR) & 0x01000000u) == 0, 5B0D8, 5B0A8);
    RBLOCK(5B0A8);
    RCALL(K_GUARD_CHECK, 5B0B8);
    RIF(V0 != 0, 5B0E0, 5B0C0);
    RBLOCK(5B0C0);
    RIF((REG_READ(OTC_DMA_CHCR_PTR) & 0x01000000u) != 0, 5B0A8, 5B0D8);
    RBLOCK(5B0D8);
    V0 = S0;
    RGOTO(5B0E4);
    RBLOCK(5B0E0);
    V0 = 0xFFFFFFFFu;
    RBLOCK(5B0E4);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

/* ---- Request queue ----------------------------------------------------------- */

enum {
    C_5B918 = PSX_KSPAN(0x5B918, 0x5B92C, 0),
    C_5B92C = PSX_KSPAN(0x5B92C, 0x5B93C, 1),
};

/* Issue without a parameter copy: (a0 executor, a1 parameter, a2 argument)
 * passed on as size 0; v0 as the issue answers. */
PSX_ROUTINE(func_8005B918) {
    PSX_ENTER(func_8005B918);
    BLOCK(5B918);
    SP -= 24u;
    SW(SP + 16u, RA, 5B91C);
    A3 = A2;
    A2 = 0;
    RCALL(K_ISSUE, 5B92C);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5B93C = PSX_KSPAN(0x5B93C, 0x5B968, 0),
    C_5B968 = PSX_KSPAN(0x5B968, 0x5B970, 0),
    C_5B970 = PSX_KSPAN(0x5B970, 0x5B978, 0),
    C_5B978 = PSX_KSPAN(0x5B978, 0x5B980, 0),
    C_5B980 = PSX_KSPAN(0x5B980, 0x5B988, 0),
    C_5B988 = PSX_KSPAN(0x5B988, 0x5B9A8, 2),
    C_5B9A8 = PSX_KSPAN(0x5B9A8, 0x5B9B0, 0),
    C_5B9B0 = PSX_KSPAN(0x5B9B0, 0x5B9D0, 1),
    C_5B9D0 = PSX_KSPAN(0x5B9D0, 0x5B9E4, 2),
    C_5B9E4 = PSX_KSPAN(0x5B9E4, 0x5BA00, 2),
    C_5BA00 = PSX_KSPAN(0x5BA00, 0x5BA14, 1),
    C_5BA14 = PSX_KSPAN(0x5BA14, 0x5BA2C, 2),
    C_5BA2C = PSX_KSPAN(0x5BA2C, 0x5BA54, 0),
    C_5BA54 = PSX_KSPAN(0x5BA54, 0x5BA80, 1),
    C_5BA80 = PSX_KSPAN(0x5BA80, 0x5BA88, 0),
    C_5BA88 = PSX_KSPAN(0x5BA88, 0x5BA98, 0),
    C_5BA98 = PSX_KSPAN(0x5BA98, 0x5BAB4, 1),
    C_5BAB4 = PSX_KSPAN(0x5BAB4, 0x5BAC8, 0),
    C_5BAC8 = PSX_KSPAN(0x5BAC8, 0x5BB04, 2),
    C_5BB04 = PSX_KSPAN(0x5BB04, 0x5BB20, 1),
    C_5BB20 = PSX_KSPAN(0x5BB20, 0x5BB34, 1),
    C_5BB34 = PSX_KSPAN(0x5BB34, 0x5BBEC, 3),
    C_5BBEC = PSX_KSPAN(0x5BBEC, 0x5BBF4, 0),
    C_5BBF4 = PSX_KSPAN(0x5BBF4, 0x5BC0C, 2),
    C_5BC0C = PSX_KSPAN(0x5BC0C, 0x5BC10, 0),
    C_5BC10 = PSX_KSPAN(0x5BC10, 0x5BC30, 5),
};

/* Issue a request: a0 executor, a1 parameter address, a2 parameter size (0:
 * the caller's block is used in place; else size / 4 words are copied into
 * the record), a3 argument. It waits, under the time-out guard and running
 * the executor between checks, while the queue is full (v0 = -1 when the
 * guard expires). With interrupts held off it runs the request at once (v0
 * = 0) when the queue mode is 0, or when nothing is pending, the GPU DMA
 * channel is idle and no drawing-complete callback is installed; else it
 * queues it, makes the executor the GPU DMA completion handler, kicks the
 * executor with interrupts restored and answers the requests still
 * pending. */
PSX_ROUTINE(func_8005B93C) {
    PSX_ENTER(func_8005B93C);
    BLOCK(5B93C);
    SP -= 40u;
    SW(SP + 16u, S0, 5B940);
    SW(SP + 20u, S1, 5B944);
    SW(SP + 24u, S2, 5B948);
    SW(SP + 28u, S3, 5B94C);
    SW(SP + 32u, RA, 5B950);
    S3 = A0;
    S0 = A1;
    S1 = A2;
    S2 = A3;
    RCALL(K_GUARD_START, 5B968);
    RGOTO(5B988);
    RBLOCK(5B970);
    RCALL(K_GUARD_CHECK, 5B978);
    RIF(V0 != 0, 5BC0C, 5B980);
    RBLOCK(5B980);
    RCALL(K_EXECUTOR, 5B988);
    RIF(((LW(GPU_QUEUE_WRITE) + 1u) & 0x3Fu) == LW(GPU_QUEUE_READ), 5B970, 5B9A8);
    RBLOCK(5B9A8);
    A0 = 0;
    RCALL(K_SET_IRQ_MASK, 5B9B0);
    SW(GPU_ISSUE_MASK, V0, 5B9B8);
    SW(GPU_PENDING, 1u, 5B9C0);
    RIF(LBU(GPU_QUEUE_FLAG) == 0, 5BA14, 5B9D0);
    RBLOCK(5B9D0);
    RIF(LW(GPU_QUEUE_WRITE) != LW(GPU_QUEUE_READ), 5BA88, 5B9E4);
    RBLOCK(5B9E4);
    RIF(GPU_DMA_BUSY(), 5BA88, 5BA00);
    RBLOCK(5BA00);
    RIF(LW(GPU_CALLBACK) != 0, 5BA88, 5BA14);
    /* Run at once, the caller's parameter block in place. */
    RBLOCK(5BA14);
    RIF(!GPU_READY_FOR_COMMAND(), 5BA14, 5BA2C);
    RBLOCK(5BA2C);
    A0 = S0;
    A1 = S2;
    RCALL(S3, 5BA54);
    SW(GPU_LAST_REQUEST, S3, 5BA5C);
    SW(GPU_LAST_REQUEST + 4u, S0, 5BA64);
    SW(GPU_LAST_REQUEST + 8u, S2, 5BA6C);
    A0 = LW(GPU_ISSUE_MASK);
    RCALL(K_SET_IRQ_MASK, 5BA80);
    V0 = 0;
    RGOTO(5BC10);
    /* Queue it. */
    RBLOCK(5BA88);
    A0 = 2;
    A1 = K_EXECUTOR;
    RCALL(K_SET_COMPLETION, 5BA98);
    RIF(S1 == 0, 5BB20, 5BAB4);
    RBLOCK(5BAB4);
    T1 = (uint32_t)((int32_t)S1 / 4);
    T0 = 0;
    RIF(!SLT(0u, T1), 5BB04, 5BAC8);
    RBLOCK(5BAC8);
    T2 = GPU_QUEUE_RECORD(LW(GPU_QUEUE_WRITE));
    SW(T2 + 12u + T0, LW(S0 + T0), 5BAF0);
    T0 += 4u;
    T1 -= 1u;
    RIF(T1 != 0, 5BAC8, 5BB04);
    RBLOCK(5BB04);
    T2 = GPU_QUEUE_RECORD(LW(GPU_QUEUE_WRITE));
    SW(T2 + 4u, T2 + 12u, 5BB18);
    RGOTO(5BB34);
    RBLOCK(5BB20);
    SW(GPU_QUEUE_RECORD(LW(GPU_QUEUE_WRITE)) + 4u, S0, 5BB30);
    RBLOCK(5BB34);
    T2 = GPU_QUEUE_RECORD(LW(GPU_QUEUE_WRITE));
    SW(T2 + 8u, S2, 5BB68);
    SW(T2, S3, 5BBA0);
    SW(GPU_QUEUE_WRITE, (LW(GPU_QUEUE_WRITE) + 1u) & 0x3Fu, 5BBD4);
    A0 = LW(GPU_ISSUE_MASK);
    RCALL(K_SET_IRQ_MASK, 5BBEC);
    RCALL(K_EXECUTOR, 5BBF4);
    V0 = QUEUE_PENDING();
    RGOTO(5BC10);
    RBLOCK(5BC0C);
    V0 = 0xFFFFFFFFu;
    RBLOCK(5BC10);
    RA = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 40u;
    RETURN();
}

/* ---- Queue executor, drawing sync and time-out guard ------------------------- */

enum {
    C_5BC30 = PSX_KSPAN(0x5BC30, 0x5BC50, 2),
    C_5BC50 = PSX_KSPAN(0x5BC50, 0x5BC60, 0),
    C_5BC60 = PSX_KSPAN(0x5BC60, 0x5BC78, 2),
    C_5BC78 = PSX_KSPAN(0x5BC78, 0x5BC90, 2),
    C_5BC90 = PSX_KSPAN(0x5BC90, 0x5BCB4, 2),
    C_5BCB4 = PSX_KSPAN(0x5BCB4, 0x5BCC8, 1),
    C_5BCC8 = PSX_KSPAN(0x5BCC8, 0x5BCE8, 0),
    C_5BCE8 = PSX_KSPAN(0x5BCE8, 0x5BD00, 2),
    C_5BD00 = PSX_KSPAN(0x5BD00, 0x5BD9C, 5),
    C_5BD9C = PSX_KSPAN(0x5BD9C, 0x5BE5C, 9),
    C_5BE5C = PSX_KSPAN(0x5BE5C, 0x5BE74, 2),
    C_5BE74 = PSX_KSPAN(0x5BE74, 0x5BE94, 1),
    C_5BE94 = PSX_KSPAN(0x5BE94, 0x5BEA8, 2),
    C_5BEA8 = PSX_KSPAN(0x5BEA8, 0x5BEC0, 2),
    C_5BEC0 = PSX_KSPAN(0x5BEC0, 0x5BED4, 1),
    C_5BED4 = PSX_KSPAN(0x5BED4, 0x5BEE8, 1),
    C_5BEE8 = PSX_KSPAN(0x5BEE8, 0x5BF14, 1),
    C_5BF14 = PSX_KSPAN(0x5BF14, 0x5BF24, 2),
    C_5BF24 = PSX_KSPAN(0x5BF24, 0x5BF28, 0),
    C_5BF28 = PSX_KSPAN(0x5BF28, 0x5BF44, 2),
};

/* Queue executor: nothing while the GPU DMA channel is busy (v0 = 1).
 * Otherwise, with interrupts held off, it runs queued requests one by one
 * while the channel stays idle, removing itself as the completion handler
 * before the last one when no drawing-complete callback is installed; then,
 * with the entry mask restored, it delivers the callback once per burst of
 * requests when everything has drained. v0 = the requests still pending. */
PSX_ROUTINE(func_8005BC30) {
    PSX_ENTER(func_8005BC30);
    BLOCK(5BC30);
    SP -= 24u;
    SW(SP + 20u, RA, 5BC34);
    SW(SP + 16u, S0, 5BC38);
    RIF(GPU_DMA_BUSY(), 5BF24, 5BC50);
    RBLOCK(5BC50);
    A0 = 0;
    RCALL(K_SET_IRQ_MASK, 5BC60);
    SW(GPU_EXECUTOR_MASK, V0, 5BC68);
    RIF(LW(GPU_QUEUE_READ) == LW(GPU_QUEUE_WRITE), 5BE74, 5BC78);
    RBLOCK(5BC78);
    RIF(GPU_DMA_BUSY(), 5BE74, 5BC90);
    RBLOCK(5BC90);
    RIF(((LW(GPU_QUEUE_READ) + 1u) & 0x3Fu) != LW(GPU_QUEUE_WRITE), 5BCE8, 5BCB4);
    RBLOCK(5BCB4);
    RIF(LW(GPU_CALLBACK) != 0, 5BCE8, 5BCC8);
    RBLOCK(5BCC8);
    A0 = 2;
    A1 = 0;
    RCALL(K_SET_COMPLETION, 5BCE8);
    RIF(!GPU_READY_FOR_COMMAND(), 5BCE8, 5BD00);
    RBLOCK(5BD00);
    S0 = GPU_QUEUE_RECORD(LW(GPU_QUEUE_READ));
    A0 = LW(S0 + 4u);
    A1 = LW(S0 + 8u);
    RCALL(LW(S0), 5BD9C);
    V1 = GPU_QUEUE_RECORD(LW(GPU_QUEUE_READ));
    SW(GPU_LAST_REQUEST, LW(V1), 5BDC4);
    SW(GPU_LAST_REQUEST + 4u, LW(V1 + 4u), 5BDF4);
    SW(GPU_LAST_REQUEST + 8u, LW(V1 + 8u), 5BE24);
    SW(GPU_QUEUE_READ, (LW(GPU_QUEUE_READ) + 1u) & 0x3Fu, 5BE38);
    RIF(LW(GPU_QUEUE_READ) == LW(GPU_QUEUE_WRITE), 5BE74, 5BE5C);
    RBLOCK(5BE5C);
    RIF(!GPU_DMA_BUSY(), 5BC90, 5BE74);
    RBLOCK(5BE74);
    A0 = LW(GPU_EXECUTOR_MASK);
    RCALL(K_SET_IRQ_MASK, 5BE94);
    RIF(LW(GPU_QUEUE_READ) != LW(GPU_QUEUE_WRITE), 5BF14, 5BEA8);
    RBLOCK(5BEA8);
    RIF(GPU_DMA_BUSY(), 5BF14, 5BEC0);
    RBLOCK(5BEC0);
    RIF(LW(GPU_PENDING) == 0, 5BF14, 5BED4);
    RBLOCK(5BED4);
    RIF(LW(GPU_CALLBACK) == 0, 5BF14, 5BEE8);
    RBLOCK(5BEE8);
    SW(GPU_PENDING, 0, 5BEF0);
    RCALL(LW(GPU_CALLBACK), 5BF14);
    V0 = QUEUE_PENDING();
    RGOTO(5BF28);
    RBLOCK(5BF24);
    V0 = 1;
    RBLOCK(5BF28);
    S0 = LW(SP + 16u);
    RA = LW(SP + 20u);
    SP += 24u;
    RETURN();
}

enum {
    C_5C080 = PSX_KSPAN(0x5C080, 0x5C090, 0),
    C_5C090 = PSX_KSPAN(0x5C090, 0x5C098, 0),
    C_5C098 = PSX_KSPAN(0x5C098, 0x5C0A0, 2),
    C_5C0A0 = PSX_KSPAN(0x5C0A0, 0x5C0A8, 0),
    C_5C0A8 = PSX_KSPAN(0x5C0A8, 0x5C0B0, 0),
    C_5C0B0 = PSX_KSPAN(0x5C0B0, 0x5C0B8, 0),
    C_5C0B8 = PSX_KSPAN(0x5C0B8, 0x5C0C0, 0),
    C_5C0C0 = PSX_KSPAN(0x5C0C0, 0x5C0D0, 2),
    C_5C0D0 = PSX_KSPAN(0x5C0D0, 0x5C0DC, 2),
    C_5C0DC = PSX_KSPAN(0x5C0DC, 0x5C0E4, 0),
    C_5C0E4 = PSX_KSPAN(0x5C0E4, 0x5C0EC, 0),
    C_5C0EC = PSX_KSPAN(0x5C0EC, 0x5C0F4, 0),
    C_5C0F4 = PSX_KSPAN(0x5C0F4, 0x5C0FC, 0),
    C_5C140 = PSX_KSPAN(0x5C140, 0x5C158, 2),
    C_5C158 = PSX_KSPAN(0x5C158, 0x5C160, 0),
    C_5C160 = PSX_KSPAN(0x5C160, 0x5C174, 2),
    C_5C174 = PSX_KSPAN(0x5C174, 0x5C184, 2),
    C_5C184 = PSX_KSPAN(0x5C184, 0x5C18C, 0),
    C_5C18C = PSX_KSPAN(0x5C18C, 0x5C198, 0),
    C_5C198 = PSX_KSPAN(0x5C198, 0x5C1A0, 0),
    C_5C1A0 = PSX_KSPAN(0x5C1A0, 0x5C1B4, 2),
};

/* Drawing sync. Mode 0 waits, under the time-out guard: first while
 * requests are pending (running the executor), then until the GPU DMA
 * channel is idle and the GPU takes commands; v0 = 0, or -1 on expiry. Any
 * other mode never waits: n = the pending count before one executor run;
 * v0 = n when the GPU is idle afterwards, else n or 1 when n is 0. */
PSX_ROUTINE(func_8005C080) {
    PSX_ENTER(func_8005C080);
    BLOCK(5C080);
    SP -= 24u;
    SW(SP + 20u, RA, 5C084);
    SW(SP + 16u, S0, 5C08C);
    RIF(A0 != 0, 5C140, 5C090);
    RBLOCK(5C090);
    RCALL(K_GUARD_START, 5C098);
    RIF(LW(GPU_QUEUE_READ) == LW(GPU_QUEUE_WRITE), 5C0C0, 5C0A0);
    RBLOCK(5C0A0);
    RCALL(K_EXECUTOR, 5C0A8);
    RCALL(K_GUARD_CHECK, 5C0B0);
    RIF(V0 != 0, 5C0EC, 5C0B8);
    RBLOCK(5C0B8);
    RGOTO(5C098);
    RBLOCK(5C0C0);
    RIF(GPU_DMA_BUSY(), 5C0DC, 5C0D0);
    RBLOCK(5C0D0);
    RIF(GPU_READY_FOR_COMMAND(), 5C0F4, 5C0DC);
    RBLOCK(5C0DC);
    RCALL(K_GUARD_CHECK, 5C0E4);
    RIF(V0 == 0, 5C0C0, 5C0EC);
    RBLOCK(5C0EC);
    V0 = 0xFFFFFFFFu;
    RGOTO(5C1A0);
    RBLOCK(5C0F4);
    V0 = 0;
    RGOTO(5C1A0);
    RBLOCK(5C140);
    S0 = QUEUE_PENDING();
    RIF(S0 == 0, 5C160, 5C158);
    RBLOCK(5C158);
    RCALL(K_EXECUTOR, 5C160);
    RIF(GPU_DMA_BUSY(), 5C184, 5C174);
    RBLOCK(5C174);
    RIF(GPU_READY_FOR_COMMAND(), 5C198, 5C184);
    RBLOCK(5C184);
    RIF(S0 != 0, 5C198, 5C18C);
    RBLOCK(5C18C);
    V0 = 1;
    RGOTO(5C1A0);
    RBLOCK(5C198);
    V0 = S0;
    RBLOCK(5C1A0);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5C1C8 = PSX_KSPAN(0x5C1C8, 0x5C1D8, 0),
    C_5C1D8 = PSX_KSPAN(0x5C1D8, 0x5C1FC, 1),
};

/* Start the time-out guard: deadline = the vertical-blank count + 240, poll
 * counter 0; v0 = the deadline. */
PSX_ROUTINE(func_8005C1C8) {
    PSX_ENTER(func_8005C1C8);
    BLOCK(5C1C8);
    SP -= 24u;
    SW(SP + 16u, RA, 5C1CC);
    A0 = 0xFFFFFFFFu;
    RCALL(K_VBLANK_COUNT, 5C1D8);
    V0 += 240u;
    SW(GPU_GUARD_DEADLINE, V0, 5C1E4);
    SW(GPU_GUARD_POLLS, 0, 5C1EC);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_5C1FC = PSX_KSPAN(0x5C1FC, 0x5C20C, 0),
    C_5C20C = PSX_KSPAN(0x5C20C, 0x5C21C, 1),
    C_5C21C = PSX_KSPAN(0x5C21C, 0x5C238, 1),
    C_5C238 = PSX_KSPAN(0x5C238, 0x5C240, 0),
    C_5C240 = PSX_KSPAN(0x5C240, 0x5C29C, 10),
    C_5C29C = PSX_KSPAN(0x5C29C, 0x5C2C8, 3),
    C_5C2C8 = PSX_KSPAN(0x5C2C8, 0x5C2D0, 0),
    C_5C2D0 = PSX_KSPAN(0x5C2D0, 0x5C34C, 7),
    C_5C34C = PSX_KSPAN(0x5C34C, 0x5C354, 0),
    C_5C354 = PSX_KSPAN(0x5C354, 0x5C368, 1),
};

/* Check the time-out guard: v0 = 0 to go on waiting. It expires once the
 * vertical-blank count has passed the deadline (signed) or on the check
 * after the poll counter passed 0xF0000: two diagnostic lines through the
 * kernel's print, then, with interrupts held off, the queue emptied (its
 * requests dropped), the GPU DMA channel stopped and enabled, the GPU's
 * interrupt acknowledged and its command buffer reset; v0 = -1. */
PSX_ROUTINE(func_8005C1FC) {
    PSX_ENTER(func_8005C1FC);
    BLOCK(5C1FC);
    SP -= 32u;
    SW(SP + 24u, RA, 5C200);
    A0 = 0xFFFFFFFFu;
    RCALL(K_VBLANK_COUNT, 5C20C);
    RIF(SLT(LW(GPU_GUARD_DEADLINE), V0), 5C240, 5C21C);
    RBLOCK(5C21C);
    V1 = LW(GPU_GUARD_POLLS);
    SW(GPU_GUARD_POLLS, V1 + 1u, 5C22C);
    RIF(SLT(0xF0000u, V1), 5C240, 5C238);
    RBLOCK(5C238);
    V0 = 0;
    RGOTO(5C354);
    RBLOCK(5C240);
    A0 = 0x80010FC8u;
    A1 = QUEUE_PENDING();
    A2 = GPU_STATUS();
    A3 = REG_READ(GPU_DMA_CHCR_PTR);
    SW(SP + 16u, REG_READ(GPU_DMA_MADR_PTR), 5C28C);
    RCALL(K_PRINTF, 5C29C);
    A0 = 0x80010FFCu;
    A1 = LW(GPU_LAST_REQUEST);
    A2 = LW(GPU_LAST_REQUEST + 4u);
    A3 = LW(GPU_LAST_REQUEST + 8u);
    RCALL(K_PRINTF, 5C2C8);
    A0 = 0;
    RCALL(K_SET_IRQ_MASK, 5C2D0);
    SW(GPU_QUEUE_READ, 0, 5C2D8);
    SW(GPU_RESET_MASK, V0, 5C2E0);
    SW(GPU_QUEUE_WRITE, 0, 5C2E8);
    REG_WRITE(GPU_DMA_CHCR_PTR, 0x401u, 5C2F8);
    V1 = LW(DMA_DPCR_PTR);
    SW(V1, LW(V1) | 0x800u, 5C314);
    GP1_WRITE(0x02000000u, 5C324);
    GP1_WRITE(0x01000000u, 5C334);
    A0 = LW(GPU_RESET_MASK);
    RCALL(K_SET_IRQ_MASK, 5C34C);
    V0 = 0xFFFFFFFFu;
    RBLOCK(5C354);
    RA = LW(SP + 24u);
    SP += 32u;
    RETURN();
}

/* ---- GPU reset and type detection ------------------------------------------ */

enum {
    C_5BF44 = PSX_KSPAN(0x5BF44, 0x5BF5C, 0),
    C_5BF5C = PSX_KSPAN(0x5BF5C, 0x5BF8C, 0),
    C_5BF8C = PSX_KSPAN(0x5BF8C, 0x5BFE0, 5),
    C_5BFE0 = PSX_KSPAN(0x5BFE0, 0x5BFF4, 0),
    C_5BFF4 = PSX_KSPAN(0x5BFF4, 0x5BFFC, 0),
    C_5BFFC = PSX_KSPAN(0x5BFFC, 0x5C008, 0),
    C_5C008 = PSX_KSPAN(0x5C008, 0x5C048, 6),
    C_5C048 = PSX_KSPAN(0x5C048, 0x5C058, 1),
    C_5C058 = PSX_KSPAN(0x5C058, 0x5C060, 0),
    C_5C060 = PSX_KSPAN(0x5C060, 0x5C06C, 0),
    C_5C06C = PSX_KSPAN(0x5C06C, 0x5C074, 2),
    C_5C074 = PSX_KSPAN(0x5C074, 0x5C07C, 0),
};

/* GPU reset, mode a0. With interrupts held off the queue is emptied; mode &
 * 7 = 0 (full) also stops the GPU DMA channel, resets the GPU and clears
 * the control shadow and every queue record, then detects the GPU type
 * (mode bit 3 passed on) and returns it; 1 (partial) stops the channel,
 * acknowledges the GPU's interrupt and resets its command buffer; 2..7 do
 * nothing more. v0 = 0 for every partial mode. */
PSX_ROUTINE(func_8005BF44) {
    PSX_ENTER(func_8005BF44);
    BLOCK(5BF44);
    SP -= 24u;
    SW(SP + 16u, S0, 5BF48);
    SW(SP + 20u, RA, 5BF4C);
    S0 = A0;
    A0 = 0;
    RCALL(K_SET_IRQ_MASK, 5BF5C);
    SW(GPU_QUEUE_READ, 0, 5BF60);
    SW(GPU_RESET_MASK, V0, 5BF68);
    SW(GPU_QUEUE_WRITE, 0, 5BF70);
    RIF((S0 & 7u) != 0, 5BFFC, 5BF8C);
    RBLOCK(5BF8C);
    REG_WRITE(GPU_DMA_CHCR_PTR, 0x401u, 5BF94);
    V1 = LW(DMA_DPCR_PTR);
    SW(V1, LW(V1) | 0x800u, 5BFA8);
    GP1_WRITE(0, 5BFB4);
    A0 = GPU_CONTROL_SHADOW;
    A1 = 0;
    A2 = 0x100u;
    RCALL(K_FILL_BYTES, 5BFE0);
    A0 = GPU_QUEUE_RECORDS;
    A1 = 0;
    A2 = 64u * GPU_QUEUE_RECORD_BYTES;
    RCALL(K_FILL_BYTES, 5BFF4);
    RGOTO(5C048);
    RBLOCK(5BFFC);
    RIF((S0 & 7u) != 1u, 5C048, 5C008);
    RBLOCK(5C008);
    REG_WRITE(GPU_DMA_CHCR_PTR, 0x401u, 5C010);
    V1 = LW(DMA_DPCR_PTR);
    SW(V1, LW(V1) | 0x800u, 5C024);
    GP1_WRITE(0x02000000u, 5C030);
    GP1_WRITE(0x01000000u, 5C040);
    RBLOCK(5C048);
    A0 = LW(GPU_RESET_MASK);
    RCALL(K_SET_IRQ_MASK, 5C058);
    RIF((S0 & 7u) != 0, 5C074, 5C060);
    RBLOCK(5C060);
    A0 = S0;
    RCALL(K_DETECT, 5C06C);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
    RBLOCK(5C074);
    V0 = 0;
    RGOTO(5C06C);
}

enum { C_5C368 = PSX_KCOST(48, 8) };

/* GPU type: 3 (4 with mode bit 3, after GP1 0x09000001) when the
 * information query 7 answers 2; otherwise by whether status bit 12 follows
 * a drawing-mode word that sets it: 0, or 1 (2 with mode bit 3, after GP1
 * 0x20000504). */
PSX_ROUTINE(func_8005C368) {
    PSX_ENTER(func_8005C368);
    BLOCK(5C368);
    GP1_WRITE(0x10000007u, 5C374);
    V0 = REG_READ(GPU_DATA_PORT_PTR) & 0x00FFFFFFu;
    if (V0 == 2u) {
        if (A0 & 8u) {
            GP1_WRITE(0x09000001u, 5C3A0);
            V0 = 4;
        } else {
            V0 = 3;
        }
        RETURN();
    }
    V1 = GPU_STATUS();
    GP0_WRITE(0xE1001000u | (V1 & 0x3FFFu), 5C3D4);
    V1 = REG_READ(GPU_DATA_PORT_PTR);
    V1 = GPU_STATUS();
    if ((V1 & 0x1000u) == 0) {
        V0 = 0;
    } else if (A0 & 8u) {
        GP1_WRITE(0x20000504u, 5C420);
        V0 = 2;
    } else {
        V0 = 1;
    }
    RETURN();
}

enum {
    C_5C448 = PSX_KSPAN(0x5C448, 0x5C458, 0),
    C_5C458 = PSX_KSPAN(0x5C458, 0x5C468, 0),
    C_5C468 = PSX_KSPAN(0x5C468, 0x5C474, 0),
};

/* The low byte of a1 into a2 bytes from a0 (any nonzero count taken as
 * unsigned); v0 = -1. */
PSX_ROUTINE(func_8005C448) {
    PSX_ENTER(func_8005C448);
    BLOCK(5C448);
    SP -= 8u;
    V0 = 0xFFFFFFFFu;
    A2 -= 1u;
    RIF(A2 == 0xFFFFFFFFu, 5C468, 5C458);
    RBLOCK(5C458);
    SB(A0, A1, 5C458);
    A0 += 1u;
    A2 -= 1u;
    RIF(A2 != 0xFFFFFFFFu, 5C458, 5C468);
    RBLOCK(5C468);
    SP += 8u;
    RETURN();
}

/* The smallest working form of the graphics library's lower half (the GPU
 * driver behind the driver table, its word builders and byte fill): what
 * the library's upper half relies on, written natively under the routine
 * contract (guest calls through the dispatcher, returns to ra, charges
 * estimated per block). The driver's request queue runs a job at once when
 * it can and otherwise keeps it in its 64-entry ring; its interrupt masking
 * and time-out guard are not here yet. Every GPU and DMA register is reached
 * through the address words of the game's data. */
#include "sdk_frame.h"

#define GPU_DATA_PORT_PTR 0x80096638u
#define GPU_CTRL_PORT_PTR 0x8009663Cu
#define GPU_DMA_MADR_PTR 0x80096640u
#define GPU_DMA_BCR_PTR 0x80096644u
#define GPU_DMA_CHCR_PTR 0x80096648u
#define OTC_DMA_MADR_PTR 0x8009664Cu
#define OTC_DMA_BCR_PTR 0x80096650u
#define OTC_DMA_CHCR_PTR 0x80096654u
#define DMA_DPCR_PTR 0x80096658u
#define GPU_LAST_JOB 0x8009665Cu /* job, parameter, further word */
#define GPU_QUEUE_IN 0x8009666Cu
#define GPU_QUEUE_OUT 0x80096670u
#define GPU_RESET_MASK 0x8009667Cu
#define GPU_CONTROL_SHADOW 0x8009DFA8u
#define GPU_QUEUE_RING 0x80118690u
#define GPU_QUEUE_RECORD 96u
#define K_SET_MASK 0x8006882Cu
#define K_DMA_CALLBACK 0x80068710u
#define K_QUEUE 0x8005B93Cu
#define K_RUNNER 0x8005BC30u
#define K_PROBE 0x8005C368u
#define K_BYTE_FILL 0x8005C448u

#define REG_READ(p) LW(LW(p))
#define REG_WRITE(p, v, pc) SW(LW(p), (v), pc)
#define GP0_WRITE(v, pc) REG_WRITE(GPU_DATA_PORT_PTR, (v), pc)
#define GP1_WRITE(v, pc) REG_WRITE(GPU_CTRL_PORT_PTR, (v), pc)
#define GPU_STATUS() REG_READ(GPU_CTRL_PORT_PTR)
#define GPU_DMA_BUSY() (REG_READ(GPU_DMA_CHCR_PTR) & 0x01000000u)
#define GPU_READY_FOR_COMMAND() (GPU_STATUS() & 0x04000000u)
#define PENDING_JOBS() ((LW(GPU_QUEUE_IN) - LW(GPU_QUEUE_OUT)) & 0x3Fu)
#define WIDE_TYPE() (LBU(GPU_TYPE) - 1u < 2u)

/* ---- Word builders (leaf) ---------------------------------------------- */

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
    if (WIDE_TYPE())
        V0 = 0xE4000000u | (A0 & 0xFFFu) | ((A1 & 0xFFFu) << 12);
    else
        V0 = 0xE4000000u | (A0 & 0x3FFu) | ((A1 & 0x3FFu) << 10);
    RETURN();
}

enum { C_5AE70 = PSX_KCOST(18, 1) };

/* Drawing-offset word 0xE5 of (a0, a1), no clamping. */
PSX_ROUTINE(func_8005AE70) {
    PSX_ENTER(func_8005AE70);
    BLOCK(5AE70);
    if (WIDE_TYPE())
        V0 = 0xE5000000u | (A0 & 0xFFFu) | ((A1 & 0xFFFu) << 12);
    else
        V0 = 0xE5000000u | (A0 & 0x7FFu) | ((A1 & 0x7FFu) << 11);
    RETURN();
}

enum { C_5AEB8 = PSX_KCOST(33, 4) };

/* Texture-window word 0xE2 of the rect16 at a0 (0 for none); the four fields
 * pass through 16 bytes of stack below the caller's sp. */
PSX_ROUTINE(func_8005AEB8) {
    PSX_ENTER(func_8005AEB8);
    BLOCK(5AEB8);
    V0 = 0;
    if (A0 != 0) {
        SP -= 16u;
        T0 = (LBU(A0) >> 3);                       /* offset x */
        T1 = (LBU(A0 + 2u) >> 3);                  /* offset y */
        T2 = (uint32_t)(-(int32_t)LH(A0 + 4u) >> 3) & 0x1Fu; /* mask x */
        T3 = (uint32_t)(-(int32_t)LH(A0 + 6u) >> 3) & 0x1Fu; /* mask y */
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

/* Display-start x of the display environment at a0 for GPU types 1 and 2
 * (mirrored by the reverse flag); the record's x for any other type. */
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

/* ---- Byte fill ------------------------------------------------------------ */

enum {
    C_5C448 = PSX_KSPAN(0x5C448, 0x5C458, 0),
    C_5C458 = PSX_KSPAN(0x5C458, 0x5C468, 0),
    C_5C468 = PSX_KSPAN(0x5C468, 0x5C474, 0),
};

/* The low byte of a1 into a2 bytes from a0; v0 = -1. */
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

/* ---- Ports and jobs ------------------------------------------------------- */

enum { C_5B808 = PSX_KCOST(11, 2) };

/* GP1 word a0; its low byte kept per command number. */
PSX_ROUTINE(func_8005B808) {
    PSX_ENTER(func_8005B808);
    BLOCK(5B808);
    GP1_WRITE(A0, 5B810);
    SB(GPU_CONTROL_SHADOW + (A0 >> 24), A0, 5B82C);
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
    C_5B84C = PSX_KSPAN(0x5B84C, 0x5B864, 0),
    C_5B864 = PSX_KSPAN(0x5B864, 0x5B884, 3),
    C_5B884 = PSX_KSPAN(0x5B884, 0x5B89C, 0),
};

/* a1 GP0 words from a0, written by the CPU. */
PSX_ROUTINE(func_8005B84C) {
    PSX_ENTER(func_8005B84C);
    BLOCK(5B84C);
    V0 = 0;
    A1 -= 1u;
    RIF(A1 == 0xFFFFFFFFu, 5B884, 5B864);
    RBLOCK(5B864);
    GP0_WRITE(LW(A0), 5B86C);
    A0 += 4u;
    A1 -= 1u;
    RIF(A1 != 0xFFFFFFFFu, 5B864, 5B884);
    RBLOCK(5B884);
    RETURN();
}

enum { C_5B89C = PSX_KCOST(19, 5) };

/* The packet-list job: GP1 DMA direction CPU-to-GPU, then a linked-list
 * transfer of the list at a0 on the GPU's DMA channel. */
PSX_ROUTINE(func_8005B89C) {
    PSX_ENTER(func_8005B89C);
    BLOCK(5B89C);
    GP1_WRITE(0x04000002u, 5B8A8);
    REG_WRITE(GPU_DMA_MADR_PTR, A0, 5B8B4);
    REG_WRITE(GPU_DMA_BCR_PTR, 0, 5B8C0);
    REG_WRITE(GPU_DMA_CHCR_PTR, 0x01000401u, 5B8D0);
    RETURN();
}

enum { C_5B0F8 = PSX_KCOST(22, 6) };

/* The fill job: the rect16 at a0 filled with the colour word a1. */
PSX_ROUTINE(func_8005B0F8) {
    PSX_ENTER(func_8005B0F8);
    BLOCK(5B0F8);
    GP0_WRITE(0x02000000u | (A1 & 0x00FFFFFFu), 5B108);
    GP0_WRITE((LHU(A0 + 2u) << 16) | LHU(A0), 5B120);
    GP0_WRITE((LHU(A0 + 6u) << 16) | LHU(A0 + 4u), 5B138);
    RETURN();
}

/* The pixel words of a rect16: (w * h + 1) / 2 halves in pairs. */
#define RECT_WORDS(a) ((LHU((a) + 4u) * LHU((a) + 6u) + 1u) >> 1)

enum {
    C_5B318 = PSX_KSPAN(0x5B318, 0x5B360, 6),
    C_5B360 = PSX_KSPAN(0x5B360, 0x5B380, 3),
    C_5B380 = PSX_KSPAN(0x5B380, 0x5B38C, 0),
};

/* The memory-to-VRAM job: the pixels at a1 into the rect16 at a0, by CPU. */
PSX_ROUTINE(func_8005B318) {
    PSX_ENTER(func_8005B318);
    BLOCK(5B318);
    GP1_WRITE(0x04000000u, 5B320);
    GP0_WRITE(0x01000000u, 5B328);
    GP0_WRITE(0xA0000000u, 5B330);
    GP0_WRITE((LHU(A0 + 2u) << 16) | LHU(A0), 5B340);
    GP0_WRITE((LHU(A0 + 6u) << 16) | LHU(A0 + 4u), 5B350);
    A2 = RECT_WORDS(A0);
    RIF(A2 == 0, 5B380, 5B360);
    RBLOCK(5B360);
    GP0_WRITE(LW(A1), 5B368);
    A1 += 4u;
    A2 -= 1u;
    RIF(A2 != 0, 5B360, 5B380);
    RBLOCK(5B380);
    RETURN();
}

enum {
    C_5B56C = PSX_KSPAN(0x5B56C, 0x5B5A8, 6),
    C_5B5A8 = PSX_KSPAN(0x5B5A8, 0x5B5B8, 1),
    C_5B5B8 = PSX_KSPAN(0x5B5B8, 0x5B5C8, 0),
    C_5B5C8 = PSX_KSPAN(0x5B5C8, 0x5B5D8, 2),
    C_5B5D8 = PSX_KSPAN(0x5B5D8, 0x5B5E4, 0),
};

/* The VRAM-to-memory job: the rect16 at a0 read back to a1, by CPU once the
 * GPU is ready to send. */
PSX_ROUTINE(func_8005B56C) {
    PSX_ENTER(func_8005B56C);
    BLOCK(5B56C);
    GP1_WRITE(0x04000000u, 5B574);
    GP0_WRITE(0x01000000u, 5B57C);
    GP0_WRITE(0xC0000000u, 5B584);
    GP0_WRITE((LHU(A0 + 2u) << 16) | LHU(A0), 5B594);
    GP0_WRITE((LHU(A0 + 6u) << 16) | LHU(A0 + 4u), 5B5A4);
    A2 = RECT_WORDS(A0);
    RBLOCK(5B5A8);
    RIF((GPU_STATUS() & 0x08000000u) == 0, 5B5A8, 5B5B8);
    RBLOCK(5B5B8);
    RIF(A2 == 0, 5B5D8, 5B5C8);
    RBLOCK(5B5C8);
    SW(A1, REG_READ(GPU_DATA_PORT_PTR), 5B5C8);
    A1 += 4u;
    A2 -= 1u;
    RIF(A2 != 0, 5B5C8, 5B5D8);
    RBLOCK(5B5D8);
    RETURN();
}

enum {
    C_5B010 = PSX_KSPAN(0x5B010, 0x5B060, 8),
    C_5B060 = PSX_KSPAN(0x5B060, 0x5B070, 2),
    C_5B070 = PSX_KSPAN(0x5B070, 0x5B078, 0),
};

/* Ordering-table clear by the DMA: a1 entries at a0 filled in reverse
 * (entry i links to entry i - 1, entry 0 ends the list); returns when the
 * transfer has ended. */
PSX_ROUTINE(func_8005B010) {
    PSX_ENTER(func_8005B010);
    BLOCK(5B010);
    V1 = LW(DMA_DPCR_PTR);
    SW(V1, LW(V1) | 0x08000000u, 5B020);
    REG_WRITE(OTC_DMA_MADR_PTR, A0 + ((A1 - 1u) << 2), 5B034);
    REG_WRITE(OTC_DMA_BCR_PTR, A1, 5B040);
    REG_WRITE(OTC_DMA_CHCR_PTR, 0x11000002u, 5B050);
    RBLOCK(5B060);
    RIF((REG_READ(OTC_DMA_CHCR_PTR) & 0x01000000u) != 0, 5B060, 5B070);
    RBLOCK(5B070);
    RETURN();
}

/* ---- Request queue, its runner and the drawing wait ----------------------
 * Ring records of 96 bytes: +0 job, +4 parameter address, +8 further word,
 * +12 the copied parameter words. */

enum {
    C_5B93C = PSX_KSPAN(0x5B93C, 0x5BA30, 9),
    C_5BA30 = PSX_KSPAN(0x5BA30, 0x5BA44, 2),
    C_5BA44 = PSX_KSPAN(0x5BA44, 0x5BA54, 0),
    C_5BA54 = PSX_KSPAN(0x5BA54, 0x5BA88, 0),
    C_5BA88 = PSX_KSPAN(0x5BA88, 0x5BA98, 0),
    C_5BA98 = PSX_KSPAN(0x5BA98, 0x5BAB0, 1),
    C_5BAB0 = PSX_KSPAN(0x5BAB0, 0x5BAC8, 0),
    C_5BAC8 = PSX_KSPAN(0x5BAC8, 0x5BAE8, 1),
    C_5BAE8 = PSX_KSPAN(0x5BAE8, 0x5BBB0, 0),
    C_5BBB0 = PSX_KSPAN(0x5BBB0, 0x5BBC0, 0),
    C_5BBC0 = PSX_KSPAN(0x5BBC0, 0x5BBF4, 1),
    C_5BBF4 = PSX_KSPAN(0x5BBF4, 0x5BC10, 2),
    C_5BC10 = PSX_KSPAN(0x5BC10, 0x5BC30, 5),
};

/* Hand a job to the drawing queue: a0 = job, a1 = parameter address, a2 =
 * parameter size (0: the address alone is kept), a3 = a further word. With
 * the queue flag clear, or nothing waiting, DMA idle and no drawing-complete
 * callback, the job runs at once (once the GPU takes commands) and v0 = 0;
 * otherwise it is queued, the runner installed as DMA channel 2's callback
 * and run once, and v0 = the jobs still waiting. */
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
    SW(GPU_PENDING, 1u, 5B9B8);
    V0 = LBU(GPU_QUEUE_FLAG) != 0 &&
         (LW(GPU_QUEUE_IN) != LW(GPU_QUEUE_OUT) || GPU_DMA_BUSY() != 0 || LW(GPU_CALLBACK) != 0);
    RIF(V0 != 0, 5BA88, 5BA30);
    RBLOCK(5BA30);
    RIF(GPU_READY_FOR_COMMAND() == 0, 5BA30, 5BA44);
    RBLOCK(5BA44);
    A0 = S0;
    A1 = S2;
    RCALL(S3, 5BA54);
    SW(GPU_LAST_JOB, S3, 5BA54);
    SW(GPU_LAST_JOB + 4u, S0, 5BA5C);
    SW(GPU_LAST_JOB + 8u, S2, 5BA64);
    V0 = 0;
    RGOTO(5BC10);
    RBLOCK(5BA88);
    A0 = 2;
    A1 = K_RUNNER;
    RCALL(K_DMA_CALLBACK, 5BA98);
    T0 = GPU_QUEUE_RING + GPU_QUEUE_RECORD * LW(GPU_QUEUE_IN);
    RIF(S1 == 0, 5BBB0, 5BAB0);
    RBLOCK(5BAB0);
    T1 = S1 >> 2;
    T2 = S0;
    T3 = T0 + 12u;
    RIF(T1 == 0, 5BAE8, 5BAC8);
    RBLOCK(5BAC8);
    SW(T3, LW(T2), 5BAD0);
    T2 += 4u;
    T3 += 4u;
    T1 -= 1u;
    RIF(T1 != 0, 5BAC8, 5BAE8);
    RBLOCK(5BAE8);
    SW(T0 + 4u, T0 + 12u, 5BAE8);
    RGOTO(5BBC0);
    RBLOCK(5BBB0);
    SW(T0 + 4u, S0, 5BBB0);
    RBLOCK(5BBC0);
    SW(T0 + 8u, S2, 5BBC0);
    SW(T0, S3, 5BBC4);
    SW(GPU_QUEUE_IN, (LW(GPU_QUEUE_IN) + 1u) & 0x3Fu, 5BBD4);
    RCALL(K_RUNNER, 5BBF4);
    V0 = PENDING_JOBS();
    RBLOCK(5BC10);
    RA = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 40u;
    RETURN();
}

enum {
    C_5BC30 = PSX_KSPAN(0x5BC30, 0x5BC50, 0),
    C_5BC50 = PSX_KSPAN(0x5BC50, 0x5BC60, 2),
    C_5BC60 = PSX_KSPAN(0x5BC60, 0x5BC74, 2),
    C_5BC74 = PSX_KSPAN(0x5BC74, 0x5BC88, 2),
    C_5BC88 = PSX_KSPAN(0x5BC88, 0x5BD9C, 5),
    C_5BD9C = PSX_KSPAN(0x5BD9C, 0x5BDA4, 0),
    C_5BE9C = PSX_KSPAN(0x5BE9C, 0x5BEB0, 2),
    C_5BEB0 = PSX_KSPAN(0x5BEB0, 0x5BEBC, 1),
    C_5BEBC = PSX_KSPAN(0x5BEBC, 0x5BECC, 0),
    C_5BECC = PSX_KSPAN(0x5BECC, 0x5BED4, 0),
    C_5BED4 = PSX_KSPAN(0x5BED4, 0x5BEE0, 1),
    C_5BEE0 = PSX_KSPAN(0x5BEE0, 0x5BEF0, 1),
    C_5BEF0 = PSX_KSPAN(0x5BEF0, 0x5BF14, 5),
    C_5BF14 = PSX_KSPAN(0x5BF14, 0x5BF1C, 0),
};

/* The queue runner: runs waiting jobs while DMA channel 2 is idle and the
 * GPU takes commands; once drained and idle it removes its channel-2
 * callback when no drawing-complete callback is set, and calls that
 * callback when a job was handed over since it last ran. v0 = the jobs
 * still waiting. */
PSX_ROUTINE(func_8005BC30) {
    PSX_ENTER(func_8005BC30);
    BLOCK(5BC30);
    SP -= 32u;
    SW(SP + 16u, S0, 5BC34);
    SW(SP + 20u, S1, 5BC38);
    SW(SP + 24u, RA, 5BC3C);
    RBLOCK(5BC50);
    RIF(LW(GPU_QUEUE_IN) == LW(GPU_QUEUE_OUT), 5BE9C, 5BC60);
    RBLOCK(5BC60);
    RIF(GPU_DMA_BUSY() != 0, 5BEF0, 5BC74);
    RBLOCK(5BC74);
    RIF(GPU_READY_FOR_COMMAND() == 0, 5BEF0, 5BC88);
    RBLOCK(5BC88);
    V1 = LW(GPU_QUEUE_OUT);
    S0 = GPU_QUEUE_RING + GPU_QUEUE_RECORD * V1;
    SW(GPU_QUEUE_OUT, (V1 + 1u) & 0x3Fu, 5BCA0);
    S1 = LW(S0);
    A0 = LW(S0 + 4u);
    A1 = LW(S0 + 8u);
    SW(GPU_LAST_JOB, S1, 5BCB0);
    SW(GPU_LAST_JOB + 4u, A0, 5BCB4);
    SW(GPU_LAST_JOB + 8u, A1, 5BCB8);
    RCALL(S1, 5BD9C);
    RGOTO(5BC50);
    RBLOCK(5BE9C);
    RIF(GPU_DMA_BUSY() != 0, 5BEF0, 5BEB0);
    RBLOCK(5BEB0);
    RIF(LW(GPU_CALLBACK) != 0, 5BED4, 5BEBC);
    RBLOCK(5BEBC);
    A0 = 2;
    A1 = 0;
    RCALL(K_DMA_CALLBACK, 5BECC);
    RGOTO(5BEF0);
    RBLOCK(5BED4);
    RIF(LW(GPU_PENDING) == 0, 5BEF0, 5BEE0);
    RBLOCK(5BEE0);
    SW(GPU_PENDING, 0, 5BEE0);
    RCALL(LW(GPU_CALLBACK), 5BF14);
    RGOTO(5BEF0);
    RBLOCK(5BEF0);
    V0 = PENDING_JOBS();
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_5C080 = PSX_KSPAN(0x5C080, 0x5C098, 0),
    C_5C098 = PSX_KSPAN(0x5C098, 0x5C0A8, 0),
    C_5C0A8 = PSX_KSPAN(0x5C0A8, 0x5C0B8, 2),
    C_5C0B8 = PSX_KSPAN(0x5C0B8, 0x5C0C8, 2),
    C_5C0C8 = PSX_KSPAN(0x5C0C8, 0x5C0D8, 2),
    C_5C0D8 = PSX_KSPAN(0x5C0D8, 0x5C0E0, 0),
    C_5C150 = PSX_KSPAN(0x5C150, 0x5C160, 0),
    C_5C160 = PSX_KSPAN(0x5C160, 0x5C170, 2),
    C_5C170 = PSX_KSPAN(0x5C170, 0x5C180, 2),
};

/* Drawing wait: mode 0 runs the queue until it is empty, DMA channel 2 idle
 * and the GPU takes commands again (v0 = 0); any other mode runs the queue
 * once and returns the jobs still waiting. */
PSX_ROUTINE(func_8005C080) {
    PSX_ENTER(func_8005C080);
    BLOCK(5C080);
    SP -= 24u;
    SW(SP + 16u, S0, 5C084);
    SW(SP + 20u, RA, 5C088);
    S0 = A0;
    RIF(S0 != 0, 5C150, 5C098);
    RBLOCK(5C098);
    RCALL(K_RUNNER, 5C0A8);
    RIF(PENDING_JOBS() != 0, 5C098, 5C0B8);
    RBLOCK(5C0B8);
    RIF(GPU_DMA_BUSY() != 0, 5C098, 5C0C8);
    RBLOCK(5C0C8);
    RIF(GPU_READY_FOR_COMMAND() == 0, 5C0C8, 5C0D8);
    RBLOCK(5C0D8);
    V0 = 0;
    RGOTO(5C170);
    RBLOCK(5C150);
    RCALL(K_RUNNER, 5C160);
    V0 = PENDING_JOBS();
    RBLOCK(5C170);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Driver reset and GPU type ------------------------------------------- */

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

/* Driver reset, mode a0: interrupts masked around emptying the queue; mode
 * & 7 == 0 stops the GPU's DMA, resets the GPU, clears the control shadow
 * and the ring, and returns the GPU type; 1 stops the DMA and resets the
 * GPU's interrupt and command buffer; others only empty the queue. */
PSX_ROUTINE(func_8005BF44) {
    PSX_ENTER(func_8005BF44);
    BLOCK(5BF44);
    SP -= 24u;
    SW(SP + 16u, S0, 5BF48);
    SW(SP + 20u, RA, 5BF4C);
    S0 = A0;
    A0 = 0;
    RCALL(K_SET_MASK, 5BF5C);
    SW(GPU_QUEUE_OUT, 0, 5BF60);
    SW(GPU_RESET_MASK, V0, 5BF68);
    SW(GPU_QUEUE_IN, 0, 5BF70);
    RIF((S0 & 7u) != 0, 5BFFC, 5BF8C);
    RBLOCK(5BF8C);
    REG_WRITE(GPU_DMA_CHCR_PTR, 0x401u, 5BF94);
    V1 = LW(DMA_DPCR_PTR);
    SW(V1, LW(V1) | 0x800u, 5BFA8);
    GP1_WRITE(0, 5BFB4);
    A0 = GPU_CONTROL_SHADOW;
    A1 = 0;
    A2 = 0x100u;
    RCALL(K_BYTE_FILL, 5BFE0);
    A0 = GPU_QUEUE_RING;
    A1 = 0;
    A2 = 64u * GPU_QUEUE_RECORD;
    RCALL(K_BYTE_FILL, 5BFF4);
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
    RCALL(K_SET_MASK, 5C058);
    RIF((S0 & 7u) != 0, 5C074, 5C060);
    RBLOCK(5C060);
    A0 = S0;
    RCALL(K_PROBE, 5C06C);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
    RBLOCK(5C074);
    V0 = 0;
    RGOTO(5C06C);
}

enum { C_5C368 = PSX_KCOST(48, 8) };

/* GPU type: 3 (4 with mode bit 3) when the information query answers 2;
 * else by the probe of status bit 12: 0, or 1 (2 with mode bit 3). */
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

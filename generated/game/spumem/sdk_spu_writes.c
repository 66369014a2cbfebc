/* Transfers between main RAM and sound RAM at the held transfer start: the
 * write (DMA or through the data port), the DMA read, the clamped write
 * entry and the continued write that moves the start on, the transfer-done
 * word with its test and wait on the transfer event, the capture-area read,
 * and the 24-voice bit-mask register pairs. */
#include "generated/game/spulib/sdk_spu.h"

/* A write moves at most the sound RAM above the 4 KiB capture area. */
#define SPU_WRITE_LIMIT 0x7F000u

/* ---- Write and read --------------------------------------------------------------------- */

enum {
    C_75918 = PSX_KSPAN(0x75918, 0x7593C, 1),
    C_7593C = PSX_KSPAN(0x7593C, 0x75958, 2),
    C_75958 = PSX_KSPAN(0x75958, 0x75960, 0),
    C_75960 = PSX_KSPAN(0x75960, 0x75970, 0),
    C_75970 = PSX_KSPAN(0x75970, 0x75978, 0),
    C_75978 = PSX_KSPAN(0x75978, 0x75984, 0),
    C_75984 = PSX_KSPAN(0x75984, 0x75988, 0),
    C_75988 = PSX_KSPAN(0x75988, 0x759A0, 3),
};

/* a1 bytes from a0 (s1 the source, s0 the size): by DMA while the method
 * word is 0, else through the data port before returning. v0 = a1. */
PSX_ROUTINE(func_80075918) {
    PSX_ENTER(func_80075918);
    BLOCK(75918);
    V0 = LW(SPU_XFER_MODE);
    SP -= 0x20u;
    SW(SP + 0x14u, S1, 75924);
    S1 = A0;
    SW(SP + 0x10u, S0, 7592C);
    S0 = A1;
    SW(SP + 0x18u, RA, 75938);
    RIF(V0 != 0, 75978, 7593C);
    RBLOCK(7593C);
    V0 = LHU(SPU_XFER_START);
    A1 = LW(SPU_UNIT_SHIFT);
    A0 = 2;
    A1 = V0 << (A1 & 31u);
    RCALL(F_SPU_DMA_CONTROL, 75958);
    A0 = 1;
    RCALL(F_SPU_DMA_CONTROL, 75960);
    A0 = 3;
    A1 = S1;
    A2 = S0;
    RCALL(F_SPU_DMA_CONTROL, 75970);
    V0 = S0;
    RGOTO(75988);
    RBLOCK(75978);
    A0 = S1;
    A1 = S0;
    RCALL(F_SPU_PIO_WRITE, 75984);
    V0 = S0;
    RBLOCK(75988);
    RA = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_759A0 = PSX_KSPAN(0x759A0, 0x759D4, 2),
    C_759D4 = PSX_KSPAN(0x759D4, 0x759DC, 0),
    C_759DC = PSX_KSPAN(0x759DC, 0x759EC, 0),
    C_759EC = PSX_KSPAN(0x759EC, 0x75A08, 3),
};

/* a1 bytes of sound RAM into a0 by DMA, not waited for. v0 = a1. */
PSX_ROUTINE(func_800759A0) {
    PSX_ENTER(func_800759A0);
    BLOCK(759A0);
    SP -= 0x20u;
    SW(SP + 0x14u, S1, 759A4);
    SW(SP + 0x10u, S0, 759A8);
    SW(SP + 0x18u, RA, 759AC);
    S1 = A0;
    S0 = A1;
    V0 = LHU(SPU_XFER_START);
    A1 = LW(SPU_UNIT_SHIFT);
    A0 = 2;
    A1 = V0 << (A1 & 31u);
    RCALL(F_SPU_DMA_CONTROL, 759D4);
    A0 = 0;
    RCALL(F_SPU_DMA_CONTROL, 759DC);
    A0 = 3;
    A1 = S1;
    A2 = S0;
    RCALL(F_SPU_DMA_CONTROL, 759EC);
    V0 = S0;
    RA = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_761F4 = PSX_KSPAN(0x761F4, 0x76214, 0),
    C_76214 = PSX_KSPAN(0x76214, 0x7621C, 0),
    C_7621C = PSX_KSPAN(0x7621C, 0x76224, 0),
    C_76224 = PSX_KSPAN(0x76224, 0x76238, 1),
    C_76238 = PSX_KSPAN(0x76238, 0x76240, 0),
    C_76240 = PSX_KSPAN(0x76240, 0x76254, 2),
};

/* The write entry: the size clamped, the write started, and without a
 * completion callback the transfer marked outstanding. v0 = the size used. */
PSX_ROUTINE(func_800761F4) {
    PSX_ENTER(func_800761F4);
    BLOCK(761F4);
    SP -= 0x18u;
    SW(SP + 0x10u, S0, 761F8);
    V0 = SPU_WRITE_LIMIT < A1 ? 1u : 0u;
    SW(SP + 0x14u, RA, 76208);
    S0 = A1;
    RIF(V0 == 0, 7621C, 76214);
    RBLOCK(76214);
    S0 = SPU_WRITE_LIMIT;
    RBLOCK(7621C);
    A1 = S0;
    RCALL(F_SPU_WRITE, 76224);
    V0 = LW(SPU_XFER_CALLBACK);
    RIF(V0 != 0, 76240, 76238);
    RBLOCK(76238);
    SW(SPU_XFER_BUSY, 0, 7623C);
    RBLOCK(76240);
    V0 = S0;
    RA = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- The transfer-done word ------------------------------------------------------------ */

enum {
    C_76088 = PSX_KSPAN(0x76088, 0x760AC, 1),
    C_760AC = PSX_KSPAN(0x760AC, 0x760C0, 1),
    C_760C0 = PSX_KSPAN(0x760C0, 0x760C8, 0),
    C_760C8 = PSX_KSPAN(0x760C8, 0x760D8, 1),
    C_760D8 = PSX_KSPAN(0x760D8, 0x760E0, 0),
    C_760E0 = PSX_KSPAN(0x760E0, 0x760E8, 0),
    C_760E8 = PSX_KSPAN(0x760E8, 0x760F8, 1),
    C_760F8 = PSX_KSPAN(0x760F8, 0x76100, 0),
    C_76100 = PSX_KSPAN(0x76100, 0x76108, 0),
    C_76108 = PSX_KSPAN(0x76108, 0x76110, 0),
    C_76110 = PSX_KSPAN(0x76110, 0x76118, 0),
    C_76118 = PSX_KSPAN(0x76118, 0x76130, 3),
};

/* Has the outstanding transfer ended? a0 = 1 waits for the event (no bound
 * on the tests), else one test. v0 = 1 when it has (the word back at 1),
 * else the test's 0. s1 = a0, s0 = 1. */
PSX_ROUTINE(func_80076088) {
    PSX_ENTER(func_80076088);
    BLOCK(76088);
    SP -= 0x20u;
    SW(SP + 0x14u, S1, 7608C);
    SW(SP + 0x18u, RA, 76090);
    SW(SP + 0x10u, S0, 76094);
    V1 = LW(SPU_XFER_KIND);
    S0 = 1;
    V0 = 1;
    RIF(V1 == S0, 76118, 760AC);
    RBLOCK(760AC);
    V0 = LW(SPU_XFER_BUSY);
    S1 = A0;
    {
        const int idle_ = V0 == S0;
        V0 = 1;
        RIF(idle_, 76118, 760C0);
    }
    RBLOCK(760C0);
    A0 = 0x800A0000u;
    RBLOCK(760C8);
    A0 = LW(SPU_EVENT);
    RCALL(K_TEST_EVENT, 760D8);
    RIF(S1 != S0, 76108, 760E0);
    RBLOCK(760E0);
    RIF(V0 != 0, 76110, 760E8);
    RBLOCK(760E8);
    A0 = LW(SPU_EVENT);
    RCALL(K_TEST_EVENT, 760F8);
    RIF(V0 == 0, 760E8, 76100);
    RBLOCK(76100);
    RGOTO(76110);
    RBLOCK(76108);
    RIF(V0 != S0, 76118, 76110);
    RBLOCK(76110);
    SW(SPU_XFER_BUSY, S0, 76114);
    V0 = S0;
    RBLOCK(76118);
    RA = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_76254 = PSX_KSPAN(0x76254, 0x76260, 0),
    C_76260 = PSX_KSPAN(0x76260, 0x76270, 0),
    C_76270 = PSX_KSPAN(0x76270, 0x76278, 0),
    C_76278 = PSX_KSPAN(0x76278, 0x76280, 0),
};

/* a0 = 1 marks a transfer outstanding, anything else none. v0 = 1. */
PSX_ROUTINE(func_80076254) {
    PSX_ENTER(func_80076254);
    BLOCK(76254);
    V0 = 1;
    RIF(A0 != V0, 76270, 76260);
    RBLOCK(76260);
    SW(SPU_XFER_BUSY, 0, 76264);
    RGOTO(76278);
    RBLOCK(76270);
    SW(SPU_XFER_BUSY, V0, 76274);
    RBLOCK(76278);
    V0 = 1;
    RETURN();
}

enum { C_76280 = PSX_KSPAN(0x76280, 0x76290, 1) };

/* v0 = 1 while a transfer is outstanding. */
PSX_ROUTINE(func_80076280) {
    PSX_ENTER(func_80076280);
    BLOCK(76280);
    V0 = LW(SPU_XFER_BUSY) == 0 ? 1u : 0u;
    RETURN();
}

/* ---- Capture-area read ------------------------------------------------------------------ */

enum {
    C_76014 = PSX_KSPAN(0x76014, 0x76024, 0),
    C_76024 = PSX_KSPAN(0x76024, 0x76030, 0),
    C_76030 = PSX_KSPAN(0x76030, 0x76038, 0),
    C_76038 = PSX_KSPAN(0x76038, 0x76044, 0),
    C_76044 = PSX_KSPAN(0x76044, 0x76050, 0),
    C_76050 = PSX_KSPAN(0x76050, 0x76054, 0),
    C_76054 = PSX_KSPAN(0x76054, 0x7605C, 0),
    C_7605C = PSX_KSPAN(0x7605C, 0x76088, 3),
};

/* The first 4 KiB of sound RAM into a0 by DMA: kind 5 the CD-audio half,
 * 6 the voice half, else both. v0 = status bit 11 right after the start. */
PSX_ROUTINE(func_80076014) {
    PSX_ENTER(func_80076014);
    BLOCK(76014);
    SP -= 0x18u;
    V0 = 5;
    SW(SP + 0x10u, RA, 76020);
    RIF(A1 == V0, 76044, 76024);
    RBLOCK(76024);
    V0 = 6;
    {
        const int voices_ = A1 == V0;
        A1 = 0;
        RIF(voices_, 76038, 76030);
    }
    RBLOCK(76030);
    A2 = 0x40u;
    RGOTO(76054);
    RBLOCK(76038);
    A0 += 0x800u;
    A1 = 0x100u;
    RGOTO(76050);
    RBLOCK(76044);
    A1 = 0;
    A2 = 0x20u;
    RGOTO(76054);
    RBLOCK(76050);
    A2 = 0x20u;
    RBLOCK(76054);
    RCALL(F_SPU_DMA_READ_GO, 7605C);
    V0 = LHU(LW(SPU_BASE) + SPU_STATUS) & 0x800u;
    V0 = V0 != 0 ? 1u : 0u;
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Continued write ---------------------------------------------------------------------- */

enum {
    C_76558 = PSX_KSPAN(0x76558, 0x7657C, 0),
    C_7657C = PSX_KSPAN(0x7657C, 0x76584, 0),
    C_76584 = PSX_KSPAN(0x76584, 0x765A0, 2),
    C_765A0 = PSX_KSPAN(0x765A0, 0x765AC, 0),
    C_765AC = PSX_KSPAN(0x765AC, 0x765C4, 1),
    C_765C4 = PSX_KSPAN(0x765C4, 0x765CC, 0),
    C_765CC = PSX_KSPAN(0x765CC, 0x765E4, 3),
};

/* One piece of a1 bytes (clamped, s1) from a0 at the held start (s0 its
 * byte address), which then moves to the piece's end rounded to the unit.
 * v0 = the clamped size. */
PSX_ROUTINE(func_80076558) {
    PSX_ENTER(func_80076558);
    BLOCK(76558);
    SP -= 0x20u;
    SW(SP + 0x14u, S1, 7655C);
    V0 = SPU_WRITE_LIMIT < A1 ? 1u : 0u;
    S1 = A1;
    SW(SP + 0x18u, RA, 76570);
    SW(SP + 0x10u, S0, 76578);
    RIF(V0 == 0, 76584, 7657C);
    RBLOCK(7657C);
    S1 = SPU_WRITE_LIMIT;
    RBLOCK(76584);
    S0 = LHU(SPU_XFER_START);
    V0 = LW(SPU_UNIT_SHIFT);
    S0 <<= V0 & 31u;
    A1 = S1;
    RCALL(F_SPU_WRITE, 765A0);
    A0 = 0xFFFFFFFFu;
    A1 = S1 + S0;
    RCALL(F_SPU_ADDRESS, 765AC);
    V1 = LW(SPU_XFER_CALLBACK);
    AT = 0x800A0000u;
    SH(SPU_XFER_START, V0, 765B8);
    V0 = S1;
    RIF(V1 != 0, 765CC, 765C4);
    RBLOCK(765C4);
    AT = 0x800A0000u;
    SW(SPU_XFER_BUSY, 0, 765C8);
    RBLOCK(765CC);
    RA = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x20u;
    RETURN();
}

/* ---- Voice bit masks -------------------------------------------------------------------- */

enum {
    C_768E4 = PSX_KSPAN(0x768E4, 0x76914, 3),
    C_76914 = PSX_KSPAN(0x76914, 0x76920, 0),
    C_76920 = PSX_KSPAN(0x76920, 0x7694C, 2),
    C_7694C = PSX_KSPAN(0x7694C, 0x76984, 2),
    C_76984 = PSX_KSPAN(0x76984, 0x76988, 0),
    C_76988 = PSX_KSPAN(0x76988, 0x76998, 0),
};

/* The 24 voice bits of the register pair a2 (voices 0-15) and a3 (16-23):
 * a0 = 1 sets the bits of a1, 0 clears them, else only reads. Each register
 * is read again before it is written, the low one first. v0 = the mask as
 * read on entry with the change applied. */
PSX_ROUTINE(func_800768E4) {
    PSX_ENTER(func_800768E4);
    BLOCK(768E4);
    V1 = LW(SPU_BASE);
    A3 = V1 + (A3 << 1);
    A2 = V1 + (A2 << 1);
    V0 = LHU(A3);
    V1 = LHU(A2);
    V0 = (V0 & 0xFFu) << 16;
    T0 = V1 | V0;
    RIF(A0 == 0, 7694C, 76914);
    RBLOCK(76914);
    V0 = 1;
    V1 = 0x00FF0000u;
    RIF(A0 != V0, 76988, 76920);
    RBLOCK(76920);
    V1 = A1 & 0x00FFFFFFu;
    T0 |= V1;
    V0 = LHU(A2) | A1;
    SH(A2, V0, 76934);
    V0 = (A1 >> 16) & 0xFFu;
    V1 = LHU(A3) | V0;
    RGOTO(76984);
    RBLOCK(7694C);
    V0 = ~(A1 & 0x00FFFFFFu);
    T0 &= V0;
    V0 = LHU(A2);
    V1 = ~A1;
    V0 &= V1;
    SH(A2, V0, 7696C);
    V0 = (A1 >> 16) & 0xFFu;
    V1 = LHU(A3);
    V0 = ~V0;
    V1 &= V0;
    RBLOCK(76984);
    SH(A3, V1, 76984);
    RBLOCK(76988);
    V0 = T0 & 0x00FFFFFFu;
    RETURN();
}

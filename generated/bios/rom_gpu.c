/* The ROM's GPU access: the two ports, the wait for a ready GPU (with time-
 * outs that report and abort), single commands and command lists written by
 * the CPU, image uploads by the CPU and by DMA channel 2, the linked-list
 * transfer, the abort and the error report; and the instruction-cache
 * flush. */
#include "rom_services.h"

#define GP0 0x1F801810u
#define GP1 0x1F801814u
#define D2_MADR 0x1F8010A0u
#define D2_BCR 0x1F8010A4u
#define D2_CHCR 0x1F8010A8u
#define DPCR 0x1F8010F0u
#define DICR 0x1F8010F4u
#define PRINT ROM(4F64)
#define WAIT ROM(52F4)
#define REPORT ROM(51CC)

PSX_ROUTINE(Zovirarodu_func_1FC05190) {
    PSX_ENTER(Zovirarodu_func_1FC05190);
    PSX_BLOCK(PSX_RSPAN(0x5190, 0x51A0, 0));
    PSX_SW(GP1, A0, ROM(5194));
    PSX_JUMP(RA);
}

PSX_ROUTINE(Zovirarodu_func_1FC052E4) {
    PSX_ENTER(Zovirarodu_func_1FC052E4);
    PSX_BLOCK(PSX_RSPAN(0x52E4, 0x52F4, 1));
    PSX_LW(V0, GP1, ROM(52E8));
    PSX_JUMP(RA);
}

/* Abort: stop channel 2, DMA direction off, acknowledge, reset the command
 * buffer. */
PSX_ROUTINE(Zovirarodu_func_1FC051A0) {
    PSX_ENTER(Zovirarodu_func_1FC051A0);
    PSX_BLOCK(PSX_RSPAN(0x51A0, 0x51CC, 0));
    PSX_SW(D2_CHCR, 0x401u, ROM(51A8));
    PSX_SW(GP1, 0x04000000u, ROM(51B0));
    PSX_SW(GP1, 0x02000000u, ROM(51B8));
    PSX_SW(GP1, 0x01000000u, ROM(51C4));
    PSX_JUMP(RA);
}

/* Report: the message and the status, then the abort (which returns to the
 * report's caller). */
enum { C_51EC = PSX_RSPAN(0x51EC, 0x51F8, 1) };
PSX_ROUTINE(Zovirarodu_func_1FC051CC) {
    PSX_ENTER(Zovirarodu_func_1FC051CC);
    PSX_BLOCK(PSX_RSPAN(0x51CC, 0x51EC, 1));
    FRAME_OPEN(24);
    SAVE(20, RA, 51D0);
    A1 = A0;
    PSX_LW(A2, GP1, ROM(51D8));
    A0 = 0xBFC097B4u;
    RCALL(PRINT, 51EC);
    LOAD(RA, 20, 51EC);
    SP += 24u;
    PSX_JUMP(ROM(51A0));
}

/* Wait: with DMA direction off, for status bit 28 (at most 0x10000001
 * reads); otherwise for channel 2 to stop (the same bound), then without
 * bound for bit 26, and DMA direction off. -1 after a time-out's report. */
enum {
    C_5320 = PSX_RSPAN(0x5320, 0x5324, 0), C_5324 = PSX_RSPAN(0x5324, 0x5338, 1),
    C_5338 = PSX_RSPAN(0x5338, 0x5344, 0), C_5344 = PSX_RSPAN(0x5344, 0x534C, 0),
    C_534C = PSX_RSPAN(0x534C, 0x5354, 0), C_5354 = PSX_RSPAN(0x5354, 0x535C, 0),
    C_535C = PSX_RSPAN(0x535C, 0x5360, 0), C_5360 = PSX_RSPAN(0x5360, 0x5370, 1),
    C_5370 = PSX_RSPAN(0x5370, 0x5378, 0), C_5378 = PSX_RSPAN(0x5378, 0x5384, 0),
    C_5384 = PSX_RSPAN(0x5384, 0x5398, 1), C_5398 = PSX_RSPAN(0x5398, 0x53A4, 0),
    C_53A4 = PSX_RSPAN(0x53A4, 0x53B8, 0), C_53B8 = PSX_RSPAN(0x53B8, 0x53C4, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC052F4) {
    PSX_ENTER(Zovirarodu_func_1FC052F4);
    PSX_BLOCK(PSX_RSPAN(0x52F4, 0x5320, 1));
    FRAME_OPEN(24);
    SAVE(20, RA, 52F8);
    PSX_LW(V0, GP1, ROM(5300));
    T0 = 0x10000001u;
    RIF((V0 & 0x60000000u) != 0, 5360, 5320);
    RBLOCK(5320);
    RBLOCK(5324); /* DMA off: until ready for a DMA block */
    PSX_LW(V0, GP1, ROM(5324));
    T0 -= 1u;
    RIF((V0 & 0x10000000u) != 0, 5344, 5338);
    RBLOCK(5338);
    RIF(T0 != 0, 5324, 534C);
    RBLOCK(5344);
    V0 = 0;
    RGOTO(53B8);
    RBLOCK(534C);
    A0 = 0xBFC097D4u;
    RBLOCK(5354);
    RCALL(REPORT, 535C);
    V0 = 0xFFFFFFFFu;
    RGOTO(53B8);
    RBLOCK(5360); /* until channel 2 stops */
    PSX_LW(V0, D2_CHCR, ROM(5360));
    T0 -= 1u;
    RIF((V0 & 0x01000000u) == 0, 5384, 5370);
    RBLOCK(5370);
    RIF(T0 != 0, 5360, 5378);
    RBLOCK(5378);
    A0 = 0xBFC097E4u;
    PSX_CALL(REPORT, ROM(535C));
    RBLOCK(5384); /* then until ready for a command word */
    PSX_LW(V0, GP1, ROM(5384));
    RIF((V0 & 0x04000000u) == 0, 5384, 5398);
    RBLOCK(5398);
    PSX_SW(GP1, 0x04000000u, ROM(539C));
    V0 = 0;
    RBLOCK(53A4);
    RBLOCK(53B8);
    LOAD(RA, 20, 53B8);
    SP += 24u;
    PSX_JUMP(RA);
}

/* One GP0 word after the wait, whatever the wait returned. */
enum { C_5484 = PSX_RSPAN(0x5484, 0x54A0, 2) };
PSX_ROUTINE(Zovirarodu_func_1FC05474) {
    PSX_ENTER(Zovirarodu_func_1FC05474);
    PSX_BLOCK(PSX_RSPAN(0x5474, 0x5484, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 5478);
    SAVE(24, A0, 547C);
    RCALL(WAIT, 5484);
    LOAD(A0, 24, 5484);
    V1 = 0x1F800000u;
    PSX_SW(V1 + 0x1810u, A0, ROM(548C));
    LOAD(RA, 20, 5490);
    SP += 24u;
    PSX_JUMP(RA);
}

/* a1 GP0 words from a0 after the wait. */
enum {
    C_54B8 = PSX_RSPAN(0x54B8, 0x54C4, 2), C_54C4 = PSX_RSPAN(0x54C4, 0x54CC, 0),
    C_54CC = PSX_RSPAN(0x54CC, 0x54DC, 1), C_54DC = PSX_RSPAN(0x54DC, 0x54F4, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC054A0) {
    PSX_ENTER(Zovirarodu_func_1FC054A0);
    PSX_BLOCK(PSX_RSPAN(0x54A0, 0x54B8, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 54A4);
    SAVE(24, A0, 54A8);
    SAVE(28, A1, 54AC);
    RCALL(WAIT, 54B8);
    LOAD(A0, 24, 54B8);
    LOAD(A1, 28, 54BC);
    RIF(A1 == 0, 54CC, 54C4);
    RBLOCK(54C4);
    V1 = 0x1F800000u;
    RGOTO(54DC);
    RBLOCK(54CC);
    LOAD(RA, 20, 54CC);
    SP += 24u;
    PSX_JUMP(RA);
    RBLOCK(54DC);
    PSX_LW(V0, A0, ROM(54DC));
    PSX_SW(V1 + 0x1810u, V0, ROM(54E4));
    A0 += 4u;
    A1 -= 1u;
    RIF(A1 != 0, 54DC, 54CC);
}

/* CPU upload: the copy command, position and size, then (w * h) >> 1 words
 * (an odd pixel count drops the last pixel). A GPU that never becomes ready
 * is reported after 0x100001 reads and then after every 2^32 reads. s0 x,
 * s1 the I/O base, s2 the source, s3 the ready bit. */
enum {
    C_522C = PSX_RSPAN(0x522C, 0x5240, 1), C_5240 = PSX_RSPAN(0x5240, 0x5274, 0),
    C_5274 = PSX_RSPAN(0x5274, 0x527C, 0), C_527C = PSX_RSPAN(0x527C, 0x5298, 0),
    C_5298 = PSX_RSPAN(0x5298, 0x52A0, 0), C_52A0 = PSX_RSPAN(0x52A0, 0x52B4, 1),
    C_52B4 = PSX_RSPAN(0x52B4, 0x52CC, 3), C_52CC = PSX_RSPAN(0x52CC, 0x52E4, 5),
};
PSX_ROUTINE(Zovirarodu_func_1FC051F8) {
    PSX_ENTER(Zovirarodu_func_1FC051F8);
    PSX_BLOCK(PSX_RSPAN(0x51F8, 0x522C, 1));
    FRAME_OPEN(48);
    SAVE(28, S0, 51FC);
    SAVE(32, S1, 5200);
    SAVE(36, S2, 5204);
    SAVE(40, S3, 5208);
    SAVE(44, RA, 520C);
    S0 = A0;
    S1 = 0x1F800000u;
    LOAD(S2, 64, 5218);
    S3 = 0x04000000u;
    V1 = 0x100000u;
    RBLOCK(522C);
    PSX_LW(V0, S1 + 0x1814u, ROM(522C));
    RIF((V0 & S3) != 0, 5274, 5240);
    RBLOCK(5240);
    if (V1 == 0) RGOTO(5298);
    V1 -= 1u;
    RGOTO(522C);
    RBLOCK(5274);
    PSX_SW(S1 + 0x1810u, 0xA0000000u, ROM(5274));
    PSX_SW(S1 + 0x1810u, (A1 << 16) | (S0 & 0xFFFFu), ROM(5278));
    RBLOCK(527C);
    PSX_SW(S1 + 0x1810u, (A3 << 16) | (A2 & 0xFFFFu), ROM(527C));
    PSX_MULT(A2, A3);
    PSX_MFLO(PSX_REG_T0);
    T0 >>= 1;
    RGOTO(52A0);
    RBLOCK(5298);
    SAVE(52, A1, 5298);
    SAVE(56, A2, 5298);
    SAVE(60, A3, 5298);
    A0 = 0xBFC097CCu;
    SAVE(16, A0, 529C);
    PSX_CALL(REPORT, ROM(52B4));
    RBLOCK(52A0);
    if (T0 == 0) RGOTO(52CC);
    PSX_LW(V0, S2, ROM(52A0));
    PSX_SW(S1 + 0x1810u, V0, ROM(52A8));
    S2 += 4u;
    T0 -= 1u;
    RGOTO(52A0);
    RBLOCK(52B4);
    LOAD(A1, 52, 52B4);
    LOAD(A2, 56, 52B8);
    LOAD(A3, 60, 52BC);
    V1 = 0xFFFFFFFFu;
    RGOTO(522C);
    RBLOCK(52CC);
    V0 = 0;
    LOAD(RA, 44, 52CC);
    LOAD(S3, 40, 52D0);
    LOAD(S2, 36, 52D4);
    LOAD(S1, 32, 52D8);
    LOAD(S0, 28, 52DC);
    SP += 48u;
    PSX_JUMP(RA);
}

/* DMA upload: the copy command and channel 2 in block mode, 16 words (32
 * pixels) a block; returns without waiting. */
enum { C_53E0 = PSX_RSPAN(0x53E0, 0x5474, 7) };
PSX_ROUTINE(Zovirarodu_func_1FC053C4) {
    PSX_ENTER(Zovirarodu_func_1FC053C4);
    PSX_BLOCK(PSX_RSPAN(0x53C4, 0x53E0, 0));
    FRAME_OPEN(24);
    SAVE(20, RA, 53C8);
    SAVE(24, A0, 53CC);
    SAVE(28, A1, 53D0);
    SAVE(32, A2, 53D4);
    SAVE(36, A3, 53D8);
    RCALL(WAIT, 53E0);
    LOAD(A0, 24, 53E0);
    LOAD(A1, 28, 53E4);
    LOAD(A2, 32, 53E8);
    LOAD(A3, 36, 53EC);
    V1 = 0x1F800000u;
    PSX_SW(V1 + 0x1810u, 0xA0000000u, ROM(53F8));
    PSX_SW(V1 + 0x1810u, (A1 << 16) | (A0 & 0xFFFFu), ROM(5404));
    PSX_SW(V1 + 0x1810u, (A3 << 16) | (A2 & 0xFFFFu), ROM(5410));
    PSX_SW(V1 + 0x1814u, 0x04000002u, ROM(5418));
    PSX_LW(V0, V1 + 0x10F0u, ROM(541C));
    PSX_SW(V1 + 0x10F0u, V0 | 0x800u, ROM(5424));
    LOAD(V0, 40, 5428);
    PSX_SW(V1 + 0x10A0u, V0, ROM(5430));
    PSX_MULT(A2, A3);
    PSX_MFLO(PSX_REG_V0);
    PSX_SW(V1 + 0x10A4u, ((V0 >> 5) << 16) | 0x10u, ROM(5448));
    PSX_SW(V1 + 0x10A8u, 0x01000201u, ROM(5454));
    LOAD(RA, 20, 5458);
    SP += 24u;
    PSX_JUMP(RA);
}

/* Linked-list transfer between two messages; the third message is a tail
 * call with the registers the second left. */
enum { C_5514 = PSX_RSPAN(0x5514, 0x551C, 0), C_551C = PSX_RSPAN(0x551C, 0x5554, 3), C_5554 = PSX_RSPAN(0x5554, 0x5578, 2) };
PSX_ROUTINE(Zovirarodu_func_1FC054F4) {
    PSX_ENTER(Zovirarodu_func_1FC054F4);
    PSX_BLOCK(PSX_RSPAN(0x54F4, 0x5514, 0));
    FRAME_OPEN(32);
    SAVE(24, S0, 54F8);
    SAVE(28, RA, 54FC);
    SAVE(16, A0, 5500);
    A1 = A0;
    A0 = 0xBFC097F4u;
    RCALL(PRINT, 5514);
    S0 = 0x1F800000u;
    RCALL(WAIT, 551C);
    PSX_SW(S0 + 0x1814u, 0x04000002u, ROM(5520));
    PSX_SW(S0 + 0x10F4u, 0, ROM(5524));
    PSX_LW(V0, S0 + 0x10F0u, ROM(5528));
    PSX_SW(S0 + 0x10F0u, V0 | 0x800u, ROM(5530));
    LOAD(A1, 16, 5534);
    PSX_SW(S0 + 0x10A0u, A1, ROM(5538));
    PSX_SW(S0 + 0x10A4u, 0, ROM(553C));
    A0 = 0xBFC09800u;
    RCALL(PRINT, 5554);
    V0 = 0x01000401u;
    PSX_SW(S0 + 0x10A8u, V0, ROM(5558));
    LOAD(RA, 28, 555C);
    LOAD(S0, 24, 5560);
    SP += 32u;
    A0 = 0xBFC09808u;
    PSX_JUMP(PRINT);
}

/* Instruction-cache flush: with the cache isolated, one store of 0 per
 * 16-byte line of the 4 KiB cache; the status register comes back as it
 * was and the cache-control word ends at 0x1E988. */
enum { C_5818 = PSX_RSPAN(0x5818, 0x5840, 0), C_5840 = PSX_RSPAN(0x5840, 0x5858, 0) };
PSX_ROUTINE(Zovirarodu_func_1FC057F0) {
    PSX_ENTER(Zovirarodu_func_1FC057F0);
    PSX_BLOCK(PSX_RSPAN(0x57F0, 0x5818, 0));
    T5 = 0xFFFE0000u;
    T2 = 0x1E90Cu;
    PSX_MFC0(PSX_REG_T0, PSX_COP0_SR);
    PSX_MTC0(PSX_COP0_SR, 0);
    PSX_SW(T5 + 0x130u, T2, ROM(5804));
    PSX_MTC0(PSX_COP0_SR, 0x10000u);
    T3 = 0;
    RBLOCK(5818);
    for (uint32_t i = 0; i < 8u; ++i) PSX_SW(T3 + 0x10u * i, 0, ROM(5818) + 4u * i);
    T4 = T3;
    T3 += 0x80u;
    RIF(T4 != 0xF80u, 5818, 5840);
    RBLOCK(5840);
    PSX_MTC0(PSX_COP0_SR, 0);
    T2 += 0x7Cu;
    PSX_SW(T5 + 0x130u, T2, ROM(5848));
    PSX_MTC0(PSX_COP0_SR, T0);
    PSX_JUMP(RA);
}

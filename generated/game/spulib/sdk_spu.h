/* The sound processor library (from 0x80073A84 on): its fixed guest words,
 * the register base pointer every register access loads first, the
 * transfer state, and the timing idioms its routines share (the counted
 * busy-wait on two stack words and the bounded polls of a register). Every
 * access is a guest load or store through the bus; the base pointer and the
 * DMA register address words are game data, read again at each use. */
#ifndef TAMARIND_GENERATED_GAME_SDK_SPU_H
#define TAMARIND_GENERATED_GAME_SDK_SPU_H

#include "generated/game/sequencer/sdk_sequencer.h"

/* ---- Register base and register offsets ------------------------------------ */
#define SPU_BASE 0x8009D4C8u /* holds 0x1F801C00 */
#define SPU_MAIN_L 0x180u
#define SPU_MAIN_R 0x182u
#define SPU_REVERB_OUT_L 0x184u
#define SPU_REVERB_OUT_R 0x186u
#define SPU_KEY_ON_LO 0x188u
#define SPU_KEY_ON_HI 0x18Au
#define SPU_KEY_OFF_LO 0x18Cu
#define SPU_KEY_OFF_HI 0x18Eu
#define SPU_PITCH_MOD_LO 0x190u
#define SPU_PITCH_MOD_HI 0x192u
#define SPU_NOISE_LO 0x194u
#define SPU_NOISE_HI 0x196u
#define SPU_REVERB_ON_LO 0x198u
#define SPU_REVERB_ON_HI 0x19Au
#define SPU_REVERB_AREA 0x1A2u
#define SPU_XFER_ADDR 0x1A6u
#define SPU_XFER_DATA 0x1A8u
#define SPU_CONTROL 0x1AAu
#define SPU_XFER_CONTROL 0x1ACu
#define SPU_STATUS 0x1AEu
#define SPU_CD_L 0x1B0u
#define SPU_CD_R 0x1B2u
#define SPU_EXT_L 0x1B4u
#define SPU_EXT_R 0x1B6u
#define SPU_REVERB_REGS 0x1C0u

/* ---- Transfer state ---------------------------------------------------------- */
#define SPU_POLL 0x8009D4C0u      /* status-poll counter */
#define SPU_XFER_START 0x8009D4C4u /* halfword: transfer start, 8-byte units */
#define SPU_DMA_MADR_PTR 0x8009D4CCu
#define SPU_DMA_BCR_PTR 0x8009D4D0u
#define SPU_DMA_CHCR_PTR 0x8009D4D4u
#define SPU_DMA_DPCR_PTR 0x8009D4D8u
#define SPU_MEMCTL_PTR 0x8009D4DCu
#define SPU_XFER_MODE 0x8009D4E0u /* 0 DMA, else programmed I/O */
#define SPU_WORD_E4 0x8009D4E4u
#define SPU_CONST_2 0x8009D4E8u
#define SPU_UNIT_SHIFT 0x8009D4ECu
#define SPU_CONST_8 0x8009D4F0u
#define SPU_CONST_7 0x8009D4F4u
#define SPU_XFER_BUSY 0x8009D4F8u
#define SPU_XFER_CALLBACK 0x8009D4FCu
#define SPU_WORD_500 0x8009D500u
#define SPU_SILENT_BLOCK 0x8009D504u /* 16 bytes of game data */
#define SPU_DMA_DIR 0x8009D514u     /* 1 read (sound RAM to RAM), 0 write */
#define SPU_DMA_ADDR 0x8009D518u
#define SPU_DMA_BLOCKS 0x8009D51Cu
#define SPU_WORD_520 0x8009D520u
#define SPU_XFER_KIND 0x8009D524u /* as last set: 1 programmed I/O, else DMA */
#define SPU_REVERB_ON 0x8009D528u
#define SPU_REVERB_KEEP 0x8009D52Cu /* the reverb work area is kept from the allocator */
#define SPU_REVERB_ATTR 0x8009D534u
#define SPU_REVERB_DEPTH_L 0x8009D538u
#define SPU_REVERB_DEPTH_R 0x8009D53Au
#define SPU_REVERB_DELAY 0x8009D53Cu
#define SPU_REVERB_FEEDBACK 0x8009D540u
#define SPU_REVERB_START 0x8009D544u /* 8-byte units */
#define SPU_WORD_578 0x8009D578u
#define SPU_EVENT 0x8009D57Cu   /* the transfer event's descriptor */
#define SPU_ZEROES 0x8009D580u  /* 1 KiB of zeros (game data) */
#define SPU_EVENT_OPEN 0x8009D980u
#define SPU_TABLE_CAP 0x8009D984u /* block table: capacity, end index, address */
#define SPU_TABLE_END 0x8009D988u
#define SPU_TABLE 0x8009D98Cu
#define SPU_REVERB_STARTS 0x8009D990u /* a word per reverb type */

/* Diagnostic texts of the poll time-outs (game data). */
#define SPU_TEXT_FORMAT 0x800119C4u
#define SPU_TEXT_RESET_WAIT 0x800119D4u
#define SPU_TEXT_BUSY_WAIT 0x800119E4u
#define SPU_TEXT_FINAL_WAIT 0x800119F8u

/* ---- Callees ----------------------------------------------------------------- */
#define F_SPU_VOICE_BITS 0x800768E4u
#define F_SPU_PIO_WRITE 0x80074F90u
#define F_SPU_DELIVER_EVENT 0x80067774u
#define SPU_EVENT_CLASS 0xF0000009u
#define SPU_EVENT_SPEC 0x20u
#define F_SPU_AREA_USED 0x80074588u
#define F_SPU_HW_RESET 0x80074A48u
#define F_SPU_DMA_CONTROL 0x80075670u
#define F_SPU_DMA_READ_GO 0x80075480u
#define F_SPU_DMA_DONE 0x800752D4u
#define F_SPU_WRITE 0x80075918u
#define F_SPU_REG_WRITE 0x80075A08u
#define F_SPU_ADDRESS 0x80075A50u
#define F_SPU_OPEN_EVENT 0x80075EF0u
#define F_SPU_DMA_HANDLER 0x80075F74u
#define F_SPU_START 0x80075E4Cu
#define F_SPU_COMPACT 0x800765E4u
#define F_IRQ_CALLBACKS_RESET 0x800686B0u
#define F_IRQ_DMA_CALLBACK 0x80068710u
#define K_WAIT_EVENT 0x80075CD0u    /* B0:0A */
#define K_OPEN_EVENT 0x80058648u    /* B0:08 */
#define K_CLOSE_EVENT 0x800583E8u   /* B0:09 */
#define K_TEST_EVENT 0x80058668u    /* B0:0B */
#define K_ENABLE_EVENT 0x80058448u  /* B0:0C */
#define K_DISABLE_EVENT 0x800585F8u /* B0:0D */

/* The register at offset off from the base word, read afresh. */
#define SPU_REG(off) LHU(LW(SPU_BASE) + (off))

/* The counted delay on the stack words sp+vo (value) and sp+co (counter):
 * the value word from v and the counter 0 (stores at the guest address
 * pc), the first test, then the loop block L (one pass and the test,
 * 240 passes in all; opened by LBLOCK, RBLOCK where the guest gives the
 * block, else SBLOCK); SPU_DELAY_LOOP when the stores were made before. slot is the test's delay slot (a register set there
 * runs after the test's result is taken). The caller opens the block that
 * follows, N. The stack words end 0xA61BC5CD and 240, v1 the value before
 * the last pass. */
#define SPU_DELAY_TEST(co, slot, taken, x, f)           \
    do {                                                \
        V0 = SLT(LW(SP + (co)), 240) ? 1u : 0u;         \
        const int t_ = (taken);                         \
        slot;                                           \
        RIF(t_, x, f);                                  \
    } while (0)
#define SPU_DELAY_LOOP(vo, co, pc, LBLOCK, L, N, slot)  \
    SPU_DELAY_TEST(co, slot, V0 == 0, N, L);            \
    LBLOCK(L);                                          \
    V1 = LW(SP + (vo));                                 \
    V0 = V1 * 3u;                                       \
    SW(SP + (vo), V0, pc);                              \
    V0 = LW(SP + (co)) + 1u;                            \
    SW(SP + (co), V0, pc);                              \
    SPU_DELAY_TEST(co, slot, V0 != 0, L, N)
#define SPU_DELAY(vo, co, v, pc, LBLOCK, L, N, slot)    \
    SW(SP + (vo), (v), pc);                             \
    SW(SP + (co), 0u, pc);                              \
    SPU_DELAY_LOOP(vo, co, pc, LBLOCK, L, N, slot)
/* Charge of a delay's loop block. */
#define SPU_DELAY_COST PSX_KCOST(10, 3)

/* The counter form of a status wait: the block before has read v0 and
 * cleared the poll word; done tells whether v0 holds what is awaited, and
 * reread reads it again. Each further read first counts the poll word;
 * past 5000 the diagnostic naming text is printed once (call in block P,
 * returning to R) and the routine goes on at N as after success. L is the
 * count block (opened by LBLOCK: RBLOCK when the guest gives it, else
 * SBLOCK), Q the read. */
#define SPU_STATUS_WAIT(done, reread, text, LBLOCK, L, P, R, Q, N) \
    RIF((done), N, L);                                      \
    LBLOCK(L);                                              \
    V0 = LW(SPU_POLL) + 1u;                                 \
    SW(SPU_POLL, V0, L);                                    \
    RIF(!SLT(5000, V0), Q, P);                              \
    SBLOCK(P);                                              \
    A0 = SPU_TEXT_FORMAT;                                   \
    A1 = (text);                                            \
    PSX_CALL(K_PRINTF, G(R));                               \
    RBLOCK(R);                                              \
    RGOTO(N);                                               \
    SBLOCK(Q);                                              \
    reread;                                                 \
    RIF(!(done), L, N)

#endif

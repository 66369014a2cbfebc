/* Kernel RAM of the ROM's memory-card code, per port p (0 or 1; the port
 * code is 0x00 or 0x10), and the card's own layout: 128-byte sectors, the
 * header in sector 0, directory frame i + 1 for entry i, replacement-table
 * frames 16..35 naming the bad sector that 36 + i replaces, blocks of 64
 * sectors (block b at sector 64 (b + 1)). Directory entries are 32 bytes:
 * state, size, next-block index (0xFFFF none), name. */
#ifndef TAMARIND_GENERATED_BIOS_ROM_CARD_LAYOUT_H
#define TAMARIND_GENERATED_BIOS_ROM_CARD_LAYOUT_H

#include "rom_services.h"

#define CARD_FORMAT_FLAG 0x4BA0u /* format a card without a header */
#define CARD_REQ_STATE 0x4BA4u   /* + 4p: the callback's step, 0 idle */
#define CARD_REQ_FCB 0x4BACu     /* + 4p */
#define CARD_REQ_BUFFER 0x4BB4u  /* + 4p */
#define CARD_REQ_SECTOR 0x4BBCu  /* + 4p */
#define CARD_REQ_LEFT 0x4BC4u    /* + 4p: sectors remaining */
#define CARD_REQ_INDEX 0x4BCCu   /* + 4p: sector index in the file */
#define CARD_DONE_WORD 0x4C00u
#define CARD_DIR_COUNTER 0x4C78u /* + 4p */
#define CARD_DIR_PHASE 0x4C80u   /* + 4p */
#define CARD_TABLE 0x4C88u       /* + 80p: 20 words */
#define CARD_BUFFER_P 0x4D28u    /* + 128p */
#define CARD_DIR 0x4E28u         /* + 480p: 15 entries of 32 bytes */
#define CARD_FAILURE 0x51E8u     /* + 4p */
#define CARD_FOUND 0x51F0u       /* last entry the name search found */
#define CARD_PATTERN 0x51F4u
#define CARD_DONE_FAIL 0xAE9Cu
#define CARD_DONE_TIMEOUT 0xAEA0u
#define CARD_DONE_NEW 0xAEA4u
#define CARD_CLASS 0xF4000001u

/* ROM routines the card code calls. */
#define R_CLEAR ROM(6084)
#define R_COPY 0xBFC085D8u
#define R_WAIT ROM(7604)
#define R_WAIT_RESULT ROM(767C)
#define R_RESET_EVENTS ROM(7578)
#define R_SAVE_CONTEXT ROM(66B0)
#define R_RESTORE_CONTEXT ROM(66EC)

/* The port index of a port code in src (a negative code is raised by 15 so
 * the shift rounds towards zero); a and b are the two sides of the raise. */
#define PORT_OF(dst, src, a, b)         \
    V0 = (src);                         \
    RIF((int32_t)V0 >= 0, b, a);        \
    RBLOCK(a);                          \
    V0 += 15u;                          \
    RBLOCK(b);                          \
    (dst) = (uint32_t)((int32_t)V0 >> 4)

/* The remainder of src by 64 into dst (src unchanged), signed as the
 * guest's own blocks compute it: a negative dividend with a nonzero
 * remainder gets the remainder minus 64. a and b follow the two tests, c is
 * where they join. */
#define REM64_OF(dst, src, a, b, c)     \
    (dst) = (src) & 63u;                \
    RIF((int32_t)(src) >= 0, c, a);     \
    RBLOCK(a);                          \
    RIF((dst) == 0, c, b);              \
    RBLOCK(b);                          \
    (dst) -= 64u;                       \
    RBLOCK(c)

/* Restores and frees the 120-byte frame of the card callback and of the
 * checked directory read: ra at +0x74, fp, s7 .. s0 below it. */
#define POP_FRAME120(pc) \
    LOAD(RA, 0x74, pc);  \
    LOAD(FP, 0x70, pc);  \
    LOAD(S7, 0x6C, pc);  \
    LOAD(S6, 0x68, pc);  \
    LOAD(S5, 0x64, pc);  \
    LOAD(S4, 0x60, pc);  \
    LOAD(S3, 0x5C, pc);  \
    LOAD(S2, 0x58, pc);  \
    LOAD(S1, 0x54, pc);  \
    LOAD(S0, 0x50, pc);  \
    SP += 120u

/* The block count of the size word in reg, in place: signed division by
 * 8192 towards zero, as the guest's own branch blocks (a negative size is
 * raised by 0x1FFF first); a and b are the two sides of the raise, resume
 * points like any other. */
#define BLOCKS_OF(reg, a, b)            \
    RIF((int32_t)(reg) >= 0, b, a);     \
    RBLOCK(a);                          \
    (reg) += 0x1FFFu;                   \
    RBLOCK(b);                          \
    (reg) = (uint32_t)((int32_t)(reg) >> 13)

#endif

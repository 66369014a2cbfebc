/* The movie-decoder driver: reset, sending a command with its data by DMA
 * channel 0, receiving decoded data by channel 1, waits with a time-out, the
 * report that ends in a register reset, the completion-callback setters and
 * the decoder's tables. Every register is reached through an address word of
 * the game's data ("*p": the address word, then the register). */
#include "generated/game/sdk_frame.h"

#define MDEC_DMA0_MADR 0x800844CCu
#define MDEC_DMA0_BCR 0x800844D0u
#define MDEC_DMA0_CHCR 0x800844D4u
#define MDEC_DMA1_MADR 0x800844D8u
#define MDEC_DMA1_BCR 0x800844DCu
#define MDEC_DMA1_CHCR 0x800844E0u
#define MDEC_CMD 0x800844FCu
#define MDEC_CTRL 0x80084500u
#define DMA_DPCR 0x80084504u
#define MDEC_QUANT 0x800843C4u /* command word, then the two quantisation tables */
#define MDEC_QUANT0 0x800843C8u
#define MDEC_QUANT1 0x80084408u
#define MDEC_SCALE 0x80084448u /* command word, then the scale table */
#define MDEC_SCALE_TABLE 0x8008444Cu
#define MDEC_TIMEOUT 0x100000u

#define REG_READ(p) LW(LW(p))
#define REG_WRITE(p, v, pc) SW(LW(p), (v), pc)

enum {
    C_58788 = PSX_KSPAN(0x58788, 0x5879C, 0),
    C_5879C = PSX_KSPAN(0x5879C, 0x587A4, 0),
    C_587A4 = PSX_KSPAN(0x587A4, 0x587AC, 0),
    C_587AC = PSX_KSPAN(0x587AC, 0x587C0, 2),
};

/* Reset entry: mode 0 first resets the interrupt-callback service. */
PSX_ROUTINE(func_80058788) {
    PSX_ENTER(func_80058788);
    BLOCK(58788);
    SP -= 24u;
    SW(SP + 16u, S0, 5878C);
    SW(SP + 20u, RA, 58790);
    S0 = A0;
    RIF(A0 != 0, 587A4, 5879C);
    RBLOCK(5879C);
    RCALL(0x800686B0u, 587A4);
    A0 = S0;
    RCALL(0x800589DCu, 587AC);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* Copy loop: a2 + 1 words from v1 to a1 (count register a2 down to -1). */
#define COPY_LOOP(head, next, store_pc)    \
    RBLOCK(head);                          \
    V0 = LW(V1);                           \
    A2 -= 1u;                              \
    SW(A1, V0, store_pc);                  \
    V1 += 4u;                              \
    A1 += 4u;                              \
    RIF(A2 != 0xFFFFFFFFu, head, next)

enum {
    C_587C0 = PSX_KSPAN(0x587C0, 0x587D4, 0),
    C_587D4 = PSX_KSPAN(0x587D4, 0x587EC, 1),
    C_587EC = PSX_KSPAN(0x587EC, 0x58800, 0),
    C_58800 = PSX_KSPAN(0x58800, 0x58818, 1),
    C_58818 = PSX_KSPAN(0x58818, 0x5882C, 0),
    C_5882C = PSX_KSPAN(0x5882C, 0x58844, 1),
    C_58844 = PSX_KSPAN(0x58844, 0x5884C, 0),
};

/* The decoder's tables to a0: both quantisation tables, then the scale
 * table (256 bytes). */
PSX_ROUTINE(func_800587C0) {
    PSX_ENTER(func_800587C0);
    BLOCK(587C0);
    V1 = MDEC_QUANT0;
    A1 = A0;
    A2 = 15;
    COPY_LOOP(587D4, 587EC, 587DC);
    RBLOCK(587EC);
    V1 = MDEC_QUANT1;
    A1 = A0 + 64u;
    A2 = 15;
    COPY_LOOP(58800, 58818, 58808);
    RBLOCK(58818);
    V1 = MDEC_SCALE_TABLE;
    A1 = A0 + 128u;
    A2 = 31;
    COPY_LOOP(5882C, 58844, 58834);
    RBLOCK(58844);
    V0 = A0;
    RETURN();
}

enum {
    C_5884C = PSX_KSPAN(0x5884C, 0x58860, 0),
    C_58860 = PSX_KSPAN(0x58860, 0x58878, 1),
    C_58878 = PSX_KSPAN(0x58878, 0x5888C, 0),
    C_5888C = PSX_KSPAN(0x5888C, 0x588A4, 1),
    C_588A4 = PSX_KSPAN(0x588A4, 0x588AC, 0),
};

/* Both quantisation tables from a0 (the scale table stays); they reach the
 * decoder with the next full reset. */
PSX_ROUTINE(func_8005884C) {
    PSX_ENTER(func_8005884C);
    BLOCK(5884C);
    V1 = A0;
    A1 = MDEC_QUANT0;
    A2 = 15;
    COPY_LOOP(58860, 58878, 58868);
    RBLOCK(58878);
    V1 = A0 + 64u;
    A1 = MDEC_QUANT1;
    A2 = 15;
    COPY_LOOP(5888C, 588A4, 58894);
    RBLOCK(588A4);
    V0 = A0;
    RETURN();
}

enum { C_588AC = PSX_KSPAN(0x588AC, 0x588B8, 1) };

/* Data word count of the command buffer at a0. */
PSX_ROUTINE(func_800588AC) {
    PSX_ENTER(func_800588AC);
    BLOCK(588AC);
    V0 = LHU(A0);
    RETURN();
}

enum {
    C_588B8 = PSX_KSPAN(0x588B8, 0x588C8, 0),
    C_588C8 = PSX_KSPAN(0x588C8, 0x588DC, 1),
    C_588DC = PSX_KSPAN(0x588DC, 0x588E8, 1),
    C_588E8 = PSX_KSPAN(0x588E8, 0x588F8, 0),
    C_588F8 = PSX_KSPAN(0x588F8, 0x58904, 1),
    C_58904 = PSX_KSPAN(0x58904, 0x58914, 1),
    C_58914 = PSX_KSPAN(0x58914, 0x58924, 1),
    C_58924 = PSX_KSPAN(0x58924, 0x58934, 1),
};

/* Output depth (a1 & 1: bit 27 cleared) and mask bit (a1 & 2: bit 25 set)
 * into the command word, then the command and its data words. */
PSX_ROUTINE(func_800588B8) {
    PSX_ENTER(func_800588B8);
    BLOCK(588B8);
    SP -= 24u;
    SW(SP + 16u, RA, 588BC);
    V1 = A1 & 1u;
    RIF(V1 == 0, 588DC, 588C8);
    RBLOCK(588C8);
    V0 = LW(A0) & 0xF7FFFFFFu;
    SW(A0, V0, 588D4);
    RGOTO(588E8);
    RBLOCK(588DC);
    V0 = LW(A0) | 0x08000000u;
    SW(A0, V0, 588E4);
    RBLOCK(588E8);
    V1 = A1 & 2u;
    RIF(V1 == 0, 58904, 588F8);
    RBLOCK(588F8);
    V0 = LW(A0) | 0x02000000u;
    SW(A0, V0, 58900);
    RGOTO(58914);
    RBLOCK(58904);
    V0 = LW(A0) & 0xFDFFFFFFu;
    SW(A0, V0, 58910);
    RBLOCK(58914);
    A1 = LHU(A0);
    RCALL(0x80058AE4u, 58924);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* A wrapper: one call with the arguments as they are, its v0 returned. */
#define WRAPPER(entry, back, target)            \
    do {                                        \
        PSX_ENTER(func_800##entry);             \
        BLOCK(entry);                           \
        SP -= 24u;                              \
        SW(SP + 16u, RA, entry);                \
        RCALL((target), back);                  \
        RA = LW(SP + 16u);                      \
        SP += 24u;                              \
        RETURN();                               \
    } while (0)
/* A callback setter: DMA channel ch gets the routine in a0. */
#define CALLBACK_SETTER(entry, back, ch)        \
    do {                                        \
        PSX_ENTER(func_800##entry);             \
        BLOCK(entry);                           \
        SP -= 24u;                              \
        SW(SP + 16u, RA, entry);                \
        A1 = A0;                                \
        A0 = (ch);                              \
        RCALL(0x80068710u, back);               \
        RA = LW(SP + 16u);                      \
        SP += 24u;                              \
        RETURN();                               \
    } while (0)

enum {
    C_58934 = PSX_KSPAN(0x58934, 0x58944, 0),
    C_58944 = PSX_KSPAN(0x58944, 0x58954, 1),
    C_58954 = PSX_KSPAN(0x58954, 0x58964, 0),
    C_58964 = PSX_KSPAN(0x58964, 0x58974, 1),
    C_58974 = PSX_KSPAN(0x58974, 0x58984, 0),
    C_58984 = PSX_KSPAN(0x58984, 0x58994, 1),
    C_58994 = PSX_KSPAN(0x58994, 0x589A8, 0),
    C_589A8 = PSX_KSPAN(0x589A8, 0x589B8, 1),
    C_589B8 = PSX_KSPAN(0x589B8, 0x589CC, 0),
    C_589CC = PSX_KSPAN(0x589CC, 0x589DC, 1),
};

/* Receive a1 words into a0. */
PSX_ROUTINE(func_80058934) { WRAPPER(58934, 58944, 0x80058B78u); }
/* Wait for the decoder. */
PSX_ROUTINE(func_80058954) { WRAPPER(58954, 58964, 0x80058C08u); }
/* Wait for the output channel. */
PSX_ROUTINE(func_80058974) { WRAPPER(58974, 58984, 0x80058CA0u); }
/* The input channel's completion callback. */
PSX_ROUTINE(func_80058994) { CALLBACK_SETTER(58994, 589A8, 0u); }
/* The output channel's completion callback. */
PSX_ROUTINE(func_800589B8) { CALLBACK_SETTER(589B8, 589CC, 1u); }

/* Decoder reset, both channels stopped, DMA requests on; the read of the
 * output channel's control (mode 1) is made and not used. */
#define REGISTER_RESET(pc, read_between)                                        \
    do {                                                                        \
        REG_WRITE(MDEC_CTRL, 0x80000000u, pc);                                  \
        REG_WRITE(MDEC_DMA0_CHCR, 0, pc);                                       \
        REG_WRITE(MDEC_DMA1_CHCR, 0, pc);                                       \
        if (read_between) V1 = REG_READ(MDEC_DMA1_CHCR);                        \
        V0 = 0x60000000u;                                                       \
        REG_WRITE(MDEC_CTRL, V0, pc);                                           \
    } while (0)

enum {
    C_589DC = PSX_KSPAN(0x589DC, 0x589EC, 0),
    C_589EC = PSX_KSPAN(0x589EC, 0x589F8, 0),
    C_589F8 = PSX_KSPAN(0x589F8, 0x58A00, 0),
    C_58A00 = PSX_KSPAN(0x58A00, 0x58A4C, 4),
    C_58A4C = PSX_KSPAN(0x58A4C, 0x58A5C, 0),
    C_58A5C = PSX_KSPAN(0x58A5C, 0x58A64, 0),
    C_58A64 = PSX_KSPAN(0x58A64, 0x58ABC, 6),
    C_58ABC = PSX_KSPAN(0x58ABC, 0x58ACC, 0),
    C_58ACC = PSX_KSPAN(0x58ACC, 0x58AD4, 0),
    C_58AD4 = PSX_KSPAN(0x58AD4, 0x58AE4, 1),
};

/* Reset by mode: 0 registers and tables, 1 registers only, anything else a
 * message and B0:38. */
PSX_ROUTINE(func_800589DC) {
    PSX_ENTER(func_800589DC);
    BLOCK(589DC);
    SP -= 24u;
    SW(SP + 16u, RA, 589E0);
    A1 = A0;
    RIF(A0 == 0, 58A00, 589EC);
    RBLOCK(589EC);
    V0 = 1;
    RIF(A0 == V0, 58A64, 589F8);
    RBLOCK(589F8);
    RGOTO(58ABC);
    RBLOCK(58A00);
    REGISTER_RESET(58A00, 0);
    A0 = MDEC_QUANT;
    A1 = 0x20u;
    RCALL(0x80058AE4u, 58A4C);
    A0 = MDEC_SCALE;
    A1 = 0x20u;
    RCALL(0x80058AE4u, 58A5C);
    RGOTO(58AD4);
    RBLOCK(58A64);
    REGISTER_RESET(58A64, 1);
    RGOTO(58AD4);
    RBLOCK(58ABC);
    A0 = 0x80010D34u; /* a1 = the mode */
    RCALL(K_PRINTF, 58ACC);
    RCALL(0x80058E7Cu, 58AD4);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* The block control of n words in blocks of 32. */
#define BLOCK_CONTROL(n) ((((n) >> 5) << 16) | 0x20u)

enum {
    C_58AE4 = PSX_KSPAN(0x58AE4, 0x58B00, 0),
    C_58B00 = PSX_KSPAN(0x58B00, 0x58B78, 11),
};

/* Send the command at a0 and its a1 data words (from a0 + 4) by channel 0,
 * after waiting for the decoder (a time-out does not stop the send). */
PSX_ROUTINE(func_80058AE4) {
    PSX_ENTER(func_80058AE4);
    BLOCK(58AE4);
    SP -= 32u;
    SW(SP + 16u, S0, 58AE8);
    SW(SP + 20u, S1, 58AEC);
    SW(SP + 24u, RA, 58AF0);
    S1 = A0;
    S0 = A1;
    RCALL(0x80058C08u, 58B00);
    V1 = LW(DMA_DPCR);
    SW(V1, LW(V1) | 0x88u, 58B10);
    REG_WRITE(MDEC_DMA0_MADR, S1 + 4u, 58B20);
    REG_WRITE(MDEC_DMA0_BCR, BLOCK_CONTROL(S0), 58B38);
    V0 = LW(S1);
    REG_WRITE(MDEC_CMD, V0, 58B48);
    REG_WRITE(MDEC_DMA0_CHCR, 0x01000201u, 58B58);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_58B78 = PSX_KSPAN(0x58B78, 0x58B94, 0),
    C_58B94 = PSX_KSPAN(0x58B94, 0x58C08, 10),
};

/* Receive a1 words into a0 by channel 1, after waiting for the channel. */
PSX_ROUTINE(func_80058B78) {
    PSX_ENTER(func_80058B78);
    BLOCK(58B78);
    SP -= 32u;
    SW(SP + 16u, S0, 58B7C);
    SW(SP + 20u, S1, 58B80);
    SW(SP + 24u, RA, 58B84);
    S0 = A0;
    S1 = A1;
    RCALL(0x80058CA0u, 58B94);
    V1 = LW(DMA_DPCR);
    SW(V1, LW(V1) | 0x88u, 58BA4);
    REG_WRITE(MDEC_DMA1_CHCR, 0, 58BB0);
    REG_WRITE(MDEC_DMA1_MADR, S0, 58BBC);
    REG_WRITE(MDEC_DMA1_BCR, BLOCK_CONTROL(S1), 58BD4);
    REG_WRITE(MDEC_DMA1_CHCR, 0x01000200u, 58BE4);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

/* Wait while (*reg & bit): 0, or -1 after the report once the counter at
 * sp + 16 (from 0x100000) has counted down past 0. The two waits have the
 * same shape at the same offsets from their entries. */
#define WAIT_ROUTINE(E, L1, L2, L3, L4, L5, L6, REG, BIT, MESSAGE)                   \
    do {                                                                              \
        PSX_ENTER(func_800##E);                                                       \
        BLOCK(E);                                                                     \
        SP -= 32u;                                                                    \
        SW(SP + 24u, RA, E);                                                          \
        V0 = MDEC_TIMEOUT;                                                            \
        SW(SP + 16u, V0, E);                                                          \
        V0 = REG_READ(REG) & (BIT);                                                   \
        if (V0 == 0) {                                                                \
            V0 = 0;                                                                   \
            RGOTO(L6);                                                                \
        }                                                                             \
        PSX_GOTO(L_800##L1, G(L1));                                                   \
        RBLOCK(L1);                                                                   \
        V1 = 0xFFFFFFFFu;                                                             \
        RBLOCK(L2);                                                                   \
        V0 = LW(SP + 16u) - 1u;                                                       \
        SW(SP + 16u, V0, L2);                                                         \
        V0 = LW(SP + 16u);                                                            \
        RIF(V0 != V1, L5, L3);                                                        \
        RBLOCK(L3);                                                                   \
        A0 = (MESSAGE);                                                               \
        RCALL(0x80058D38u, L4);                                                       \
        V0 = 0xFFFFFFFFu;                                                             \
        RGOTO(L6);                                                                    \
        RBLOCK(L5);                                                                   \
        A0 = REG_READ(REG) & (BIT);                                                   \
        V0 = 0;                                                                       \
        RIF(A0 != 0, L2, L6);                                                         \
        RBLOCK(L6);                                                                   \
        RA = LW(SP + 24u);                                                            \
        SP += 32u;                                                                    \
        RETURN();                                                                     \
    } while (0)

enum {
    C_58C08 = PSX_KSPAN(0x58C08, 0x58C34, 2),
    C_58C34 = PSX_KSPAN(0x58C34, 0x58C38, 0),
    C_58C38 = PSX_KSPAN(0x58C38, 0x58C58, 2),
    C_58C58 = PSX_KSPAN(0x58C58, 0x58C68, 0),
    C_58C68 = PSX_KSPAN(0x58C68, 0x58C70, 0),
    C_58C70 = PSX_KSPAN(0x58C70, 0x58C90, 2),
    C_58C90 = PSX_KSPAN(0x58C90, 0x58CA0, 1),
    C_58CA0 = PSX_KSPAN(0x58CA0, 0x58CCC, 2),
    C_58CCC = PSX_KSPAN(0x58CCC, 0x58CD0, 0),
    C_58CD0 = PSX_KSPAN(0x58CD0, 0x58CF0, 2),
    C_58CF0 = PSX_KSPAN(0x58CF0, 0x58D00, 0),
    C_58D00 = PSX_KSPAN(0x58D00, 0x58D08, 0),
    C_58D08 = PSX_KSPAN(0x58D08, 0x58D28, 2),
    C_58D28 = PSX_KSPAN(0x58D28, 0x58D38, 1),
};

/* Wait while the decoder is busy. */
PSX_ROUTINE(func_80058C08) {
    WAIT_ROUTINE(58C08, 58C34, 58C38, 58C58, 58C68, 58C70, 58C90, MDEC_CTRL, 0x20000000u, 0x80010D50u);
}
/* Wait while the output channel transfers. */
PSX_ROUTINE(func_80058CA0) {
    WAIT_ROUTINE(58CA0, 58CCC, 58CD0, 58CF0, 58D00, 58D08, 58D28, MDEC_DMA1_CHCR, 0x01000000u, 0x80010D60u);
}

enum {
    C_58D38 = PSX_KSPAN(0x58D38, 0x58D54, 0),
    C_58D54 = PSX_KSPAN(0x58D54, 0x58DB0, 9),
    C_58DB0 = PSX_KSPAN(0x58DB0, 0x58E04, 0),
    C_58E04 = PSX_KSPAN(0x58E04, 0x58E6C, 10),
};

/* The time-out report: the message, both channels' busy bits and
 * addresses, seven status bits; then the register reset. */
PSX_ROUTINE(func_80058D38) {
    PSX_ENTER(func_80058D38);
    BLOCK(58D38);
    SP -= 40u;
    SW(SP + 32u, S0, 58D3C);
    SW(SP + 36u, RA, 58D40);
    A1 = A0;
    A0 = 0x80010DD0u;
    RCALL(K_PRINTF, 58D54);
    S0 = REG_READ(MDEC_CTRL);
    A1 = (REG_READ(MDEC_DMA0_CHCR) >> 24) & 1u;
    A2 = (REG_READ(MDEC_DMA1_CHCR) >> 24) & 1u;
    A3 = REG_READ(MDEC_DMA0_MADR);
    SW(SP + 16u, REG_READ(MDEC_DMA1_MADR), 58DA0);
    A0 = 0x80010D70u;
    RCALL(K_PRINTF, 58DB0);
    A1 = (S0 >> 31) ^ 1u;
    A2 = (S0 >> 30) & 1u;
    A3 = (S0 >> 29) & 1u;
    SW(SP + 16u, (S0 >> 28) & 1u, 58DD0);
    SW(SP + 20u, (S0 >> 27) & 1u, 58DDC);
    SW(SP + 24u, (S0 >> 25) & 1u, 58DE8);
    SW(SP + 28u, (S0 >> 23) & 1u, 58DF4);
    A0 = 0x80010D98u;
    RCALL(K_PRINTF, 58E04);
    REGISTER_RESET(58E04, 1);
    V0 = 0;
    RA = LW(SP + 36u);
    S0 = LW(SP + 32u);
    SP += 40u;
    RETURN();
}

/* The game-mode sequencer: once per frame the dispatch calls the entry of
 * the current mode through the mode-entry table; an entry calls its screen
 * handler and, when the handler has raised the done flag, changes the mode
 * (to the next one or to a fixed one). Every change writes the mode and
 * clears the five other mode words, always in the same order. */
#include "generated/game/sdk_frame.h"

#define MODE_WORD 0x800CE62Cu
#define MODE_DONE 0x800CE630u
#define MODE_STATE 0x800CE634u
#define MODE_STEPS 0x800CE638u
#define MODE_WORK0 0x800CE63Cu
#define MODE_WORK1 0x800CE640u
#define MODE_ENTRIES 0x80078E2Cu

/* The five words a change clears, from the store at pc on, one store every
 * two instructions. */
static void mode_words_clear(CPUState* ctx, uint32_t pc) {
    static const uint32_t words[5] = {MODE_STATE, MODE_WORK0, MODE_DONE, MODE_STEPS, MODE_WORK1};
    for (int i = 0; i < 5; ++i) {
        g_debug_last_store_pc = pc + 8u * (uint32_t)i;
        psx_native_store_word(ctx->write_word, words[i], 0);
    }
}

/* The change block of the fixed form at b: the mode first, then the rest;
 * $at = 0x800D0000 after it. */
static void mode_set(CPUState* ctx, uint32_t mode, uint32_t b) {
    g_debug_last_store_pc = b + 4u;
    psx_native_store_word(ctx->write_word, MODE_WORD, mode);
    mode_words_clear(ctx, b + 12u);
    ctx->gpr[PSX_REG_AT] = 0x800D0000u;
}

/* The change block of the +1 form at b: the mode read, the rest cleared, the
 * mode + 1 stored last; v0 = the new mode. */
static void mode_next(CPUState* ctx, uint32_t b) {
    uint32_t* const r = ctx->gpr;
    V0 = LW(MODE_WORD);
    mode_words_clear(ctx, b + 12u);
    V0 += 1u;
    AT = 0x800D0000u;
    g_debug_last_store_pc = b + 56u;
    psx_native_store_word(ctx->write_word, MODE_WORD, V0);
}

/* An entry's frame (the ra store at pc) and its epilogue. */
#define MODE_OPEN(pc) \
    SP -= 24u;        \
    SW(SP + 16u, RA, pc)
#define MODE_CLOSE()    \
    RA = LW(SP + 16u);  \
    SP += 24u;          \
    RETURN()
/* The fixed form's done test: the flag decides, v0 = n on both paths (the
 * branch's delay slot). */
#define MODE_DONE_TEST(n, epilogue, change)         \
    do {                                            \
        const uint32_t done_ = LW(MODE_DONE);       \
        V0 = (n);                                   \
        RIF(done_ == 0, epilogue, change);          \
    } while (0)

enum {
    C_11FD0 = PSX_KCOST(7, 1),
    C_11FEC = PSX_KCOST(7, 1),
    C_12008 = PSX_KCOST(4, 1),
};

/* Mode dispatch: the entry of mode +0x380 of a0 (a signed test against 17:
 * a negative mode indexes below the table). */
PSX_ROUTINE(func_80011FD0) {
    PSX_ENTER(func_80011FD0);
    BLOCK(11FD0);
    SP -= 24u;
    SW(SP + 16u, RA, 11FD4);
    V1 = LW(A0 + 0x380u);
    V0 = V1 << 2;
    RIF(!SLT(V1, 17), 12008, 11FEC);
    RBLOCK(11FEC);
    AT = MODE_ENTRIES + V0;
    V0 = LW(AT);
    RCALL(V0, 12008);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum { C_1205C = PSX_KCOST(14, 0) };

/* Set the mode to a0. */
PSX_ROUTINE(func_8001205C) {
    PSX_ENTER(func_8001205C);
    BLOCK(1205C);
    g_debug_last_store_pc = G(12060);
    psx_native_store_word(ctx->write_word, MODE_WORD, A0);
    mode_words_clear(ctx, G(12068));
    AT = 0x800D0000u;
    RETURN();
}

enum { C_12018 = PSX_KCOST(17, 1) };

/* The next mode (reached only through guest data). */
PSX_ROUTINE(func_80012018) {
    PSX_ENTER(func_80012018);
    BLOCK(12018);
    V0 = LW(MODE_WORD);
    mode_words_clear(ctx, G(12024));
    V0 += 1u;
    SW(MODE_WORD, V0, 12050);
    AT = 0x800D0000u;
    RETURN();
}

enum { C_126C8 = PSX_KCOST(9, 1) };

/* The next state of the mode; its step counter cleared. */
PSX_ROUTINE(func_800126C8) {
    PSX_ENTER(func_800126C8);
    BLOCK(126C8);
    V0 = LW(MODE_STATE);
    SW(MODE_STEPS, 0, 126D4);
    V0 += 1u;
    SW(MODE_STATE, V0, 126E0);
    AT = 0x800D0000u;
    RETURN();
}

/* ---- The mode entries, reached only through the mode-entry table ---------- */

enum {
    C_12190 = PSX_KCOST(4, 0),
    C_121A0 = PSX_KCOST(5, 1),
    C_121B4 = PSX_KCOST(6, 1),
    C_121CC = PSX_KCOST(17, 1),
    C_12210 = PSX_KCOST(12, 0),
    C_12240 = PSX_KCOST(4, 1),
};

/* Handler 0x800491E4; when done, mode + 1 if bit 7 of byte 0x800DCCDC is
 * set, else mode 7. */
PSX_ROUTINE(func_80012190) {
    PSX_ENTER(func_80012190);
    BLOCK(12190);
    MODE_OPEN(12194);
    RCALL(0x800491E4u, 121A0);
    V0 = LW(MODE_DONE);
    RIF(V0 == 0, 12240, 121B4);
    RBLOCK(121B4);
    V0 = 0x800E0000u;
    {
        const uint32_t bit_ = LBU(0x800DCCDCu) & 0x80u;
        V0 = 7;
        RIF(bit_ == 0, 12210, 121CC);
    }
    RBLOCK(121CC);
    mode_next(ctx, G(121CC));
    RGOTO(12240);
    RBLOCK(12210);
    mode_set(ctx, V0, G(12210));
    RBLOCK(12240);
    MODE_CLOSE();
}

enum {
    C_1232C = PSX_KCOST(4, 0),
    C_1233C = PSX_KCOST(5, 1),
    C_12350 = PSX_KCOST(4, 0),
    C_12360 = PSX_KCOST(4, 1),
};

/* Handler 0x8001F124; when done, halfword 0x800DCC8A = 0xFFFF and the scene
 * teardown, which sets the next mode itself. */
PSX_ROUTINE(func_8001232C) {
    PSX_ENTER(func_8001232C);
    BLOCK(1232C);
    MODE_OPEN(12330);
    RCALL(0x8001F124u, 1233C);
    {
        const uint32_t done_ = LW(MODE_DONE);
        V0 = 0xFFFFFFFFu;
        RIF(done_ == 0, 12360, 12350);
    }
    RBLOCK(12350);
    AT = 0x800E0000u;
    SH(0x800DCC8Au, V0, 12354);
    RCALL(0x8001EA6Cu, 12360);
    MODE_CLOSE();
}

enum {
    C_12094 = PSX_KCOST(6, 0),
    C_120AC = PSX_KCOST(5, 1),
    C_120C0 = PSX_KCOST(15, 1),
    C_120FC = PSX_KCOST(4, 1),
};

/* Handler 0x800228FC; mode + 1 when done. */
PSX_ROUTINE(func_80012094) {
    PSX_ENTER(func_80012094);
    BLOCK(12094);
    MODE_OPEN(120A0);
    A0 = 0x800CE2ACu;
    RCALL(0x800228FCu, 120AC);
    V0 = LW(MODE_DONE);
    RIF(V0 == 0, 120FC, 120C0);
    RBLOCK(120C0);
    mode_next(ctx, G(120C0));
    RBLOCK(120FC);
    MODE_CLOSE();
}

enum {
    C_1210C = PSX_KCOST(4, 0),
    C_1211C = PSX_KCOST(5, 1),
    C_12130 = PSX_KCOST(12, 0),
    C_12160 = PSX_KCOST(4, 1),
};

/* Handler 0x8001EAE0; mode 3 when done. */
PSX_ROUTINE(func_8001210C) {
    PSX_ENTER(func_8001210C);
    BLOCK(1210C);
    MODE_OPEN(12110);
    RCALL(0x8001EAE0u, 1211C);
    MODE_DONE_TEST(3, 12160, 12130);
    RBLOCK(12130);
    mode_set(ctx, V0, G(12130));
    RBLOCK(12160);
    MODE_CLOSE();
}

enum {
    C_12170 = PSX_KCOST(4, 0),
    C_12180 = PSX_KCOST(4, 1),
};

/* Handler 0x80021E64; the handler sets the mode itself. */
PSX_ROUTINE(func_80012170) {
    PSX_ENTER(func_80012170);
    BLOCK(12170);
    MODE_OPEN(12174);
    RCALL(0x80021E64u, 12180);
    MODE_CLOSE();
}

enum {
    C_12250 = PSX_KCOST(6, 0),
    C_12268 = PSX_KCOST(5, 1),
    C_1227C = PSX_KCOST(12, 0),
    C_122AC = PSX_KCOST(4, 1),
};

/* Handler 0x8001A3B4; mode 5 when done. */
PSX_ROUTINE(func_80012250) {
    PSX_ENTER(func_80012250);
    BLOCK(12250);
    MODE_OPEN(1225C);
    A0 = 0x800DB090u;
    RCALL(0x8001A3B4u, 12268);
    MODE_DONE_TEST(5, 122AC, 1227C);
    RBLOCK(1227C);
    mode_set(ctx, V0, G(1227C));
    RBLOCK(122AC);
    MODE_CLOSE();
}

enum {
    C_122BC = PSX_KCOST(4, 0),
    C_122CC = PSX_KCOST(5, 1),
    C_122E0 = PSX_KCOST(15, 1),
    C_1231C = PSX_KCOST(4, 1),
};

/* Handler 0x80019E68; mode + 1 when done. */
PSX_ROUTINE(func_800122BC) {
    PSX_ENTER(func_800122BC);
    BLOCK(122BC);
    MODE_OPEN(122C0);
    RCALL(0x80019E68u, 122CC);
    V0 = LW(MODE_DONE);
    RIF(V0 == 0, 1231C, 122E0);
    RBLOCK(122E0);
    mode_next(ctx, G(122E0));
    RBLOCK(1231C);
    MODE_CLOSE();
}

enum {
    C_12370 = PSX_KCOST(4, 0),
    C_12380 = PSX_KCOST(5, 1),
    C_12394 = PSX_KCOST(15, 1),
    C_123D0 = PSX_KCOST(4, 1),
};

/* Handler 0x8004E8B4; mode + 1 when done. */
PSX_ROUTINE(func_80012370) {
    PSX_ENTER(func_80012370);
    BLOCK(12370);
    MODE_OPEN(12374);
    RCALL(0x8004E8B4u, 12380);
    V0 = LW(MODE_DONE);
    RIF(V0 == 0, 123D0, 12394);
    RBLOCK(12394);
    mode_next(ctx, G(12394));
    RBLOCK(123D0);
    MODE_CLOSE();
}

enum {
    C_123E0 = PSX_KCOST(4, 0),
    C_123F0 = PSX_KCOST(5, 1),
    C_12404 = PSX_KCOST(15, 1),
    C_12440 = PSX_KCOST(4, 1),
};

/* Handler 0x8004C53C; mode + 1 when done. */
PSX_ROUTINE(func_800123E0) {
    PSX_ENTER(func_800123E0);
    BLOCK(123E0);
    MODE_OPEN(123E4);
    RCALL(0x8004C53Cu, 123F0);
    V0 = LW(MODE_DONE);
    RIF(V0 == 0, 12440, 12404);
    RBLOCK(12404);
    mode_next(ctx, G(12404));
    RBLOCK(12440);
    MODE_CLOSE();
}

enum {
    C_12450 = PSX_KCOST(4, 0),
    C_12460 = PSX_KCOST(5, 1),
    C_12474 = PSX_KCOST(12, 0),
    C_124A4 = PSX_KCOST(4, 1),
};

/* Handler 0x8004D994; mode 4 when done. */
PSX_ROUTINE(func_80012450) {
    PSX_ENTER(func_80012450);
    BLOCK(12450);
    MODE_OPEN(12454);
    RCALL(0x8004D994u, 12460);
    MODE_DONE_TEST(4, 124A4, 12474);
    RBLOCK(12474);
    mode_set(ctx, V0, G(12474));
    RBLOCK(124A4);
    MODE_CLOSE();
}

enum {
    C_124B4 = PSX_KCOST(4, 0),
    C_124C4 = PSX_KCOST(4, 1),
};

/* Handler 0x8001DCD4; the handler sets the mode itself. */
PSX_ROUTINE(func_800124B4) {
    PSX_ENTER(func_800124B4);
    BLOCK(124B4);
    MODE_OPEN(124B8);
    RCALL(0x8001DCD4u, 124C4);
    MODE_CLOSE();
}

enum {
    C_124D4 = PSX_KCOST(4, 0),
    C_124E4 = PSX_KCOST(5, 1),
    C_124F8 = PSX_KCOST(12, 0),
    C_12528 = PSX_KCOST(4, 1),
};

/* Handler 0x8004E168; mode 9 when done. */
PSX_ROUTINE(func_800124D4) {
    PSX_ENTER(func_800124D4);
    BLOCK(124D4);
    MODE_OPEN(124D8);
    RCALL(0x8004E168u, 124E4);
    MODE_DONE_TEST(9, 12528, 124F8);
    RBLOCK(124F8);
    mode_set(ctx, V0, G(124F8));
    RBLOCK(12528);
    MODE_CLOSE();
}

enum {
    C_12538 = PSX_KCOST(4, 0),
    C_12548 = PSX_KCOST(5, 1),
    C_1255C = PSX_KCOST(12, 0),
    C_1258C = PSX_KCOST(4, 1),
};

/* Handler 0x8001F56C; mode 7 when done. */
PSX_ROUTINE(func_80012538) {
    PSX_ENTER(func_80012538);
    BLOCK(12538);
    MODE_OPEN(1253C);
    RCALL(0x8001F56Cu, 12548);
    MODE_DONE_TEST(7, 1258C, 1255C);
    RBLOCK(1255C);
    mode_set(ctx, V0, G(1255C));
    RBLOCK(1258C);
    MODE_CLOSE();
}

enum {
    C_1259C = PSX_KCOST(4, 0),
    C_125AC = PSX_KCOST(5, 1),
    C_125C0 = PSX_KCOST(12, 0),
    C_125F0 = PSX_KCOST(4, 1),
};

/* Handler 0x80020BC8; mode 14 when done. */
PSX_ROUTINE(func_8001259C) {
    PSX_ENTER(func_8001259C);
    BLOCK(1259C);
    MODE_OPEN(125A0);
    RCALL(0x80020BC8u, 125AC);
    MODE_DONE_TEST(14, 125F0, 125C0);
    RBLOCK(125C0);
    mode_set(ctx, V0, G(125C0));
    RBLOCK(125F0);
    MODE_CLOSE();
}

enum {
    C_12600 = PSX_KCOST(4, 0),
    C_12610 = PSX_KCOST(5, 1),
    C_12624 = PSX_KCOST(12, 0),
    C_12654 = PSX_KCOST(4, 1),
};

/* Handler 0x80021358; mode 7 when done. */
PSX_ROUTINE(func_80012600) {
    PSX_ENTER(func_80012600);
    BLOCK(12600);
    MODE_OPEN(12604);
    RCALL(0x80021358u, 12610);
    MODE_DONE_TEST(7, 12654, 12624);
    RBLOCK(12624);
    mode_set(ctx, V0, G(12624));
    RBLOCK(12654);
    MODE_CLOSE();
}

enum {
    C_12664 = PSX_KCOST(4, 0),
    C_12674 = PSX_KCOST(5, 1),
    C_12688 = PSX_KCOST(12, 0),
    C_126B8 = PSX_KCOST(4, 1),
};

/* Handler 0x80022EA8; mode 0 when done. */
PSX_ROUTINE(func_80012664) {
    PSX_ENTER(func_80012664);
    BLOCK(12664);
    MODE_OPEN(12668);
    RCALL(0x80022EA8u, 12674);
    V0 = LW(MODE_DONE);
    RIF(V0 == 0, 126B8, 12688);
    RBLOCK(12688);
    mode_set(ctx, 0, G(12688));
    RBLOCK(126B8);
    MODE_CLOSE();
}

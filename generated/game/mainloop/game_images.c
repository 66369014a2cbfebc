/* The game's pictures in VRAM: the compressed-image unpacker (a dictionary
 * decoder over a 1 KiB ring window at a fixed guest address), the VRAM
 * transfer wrappers and standard image uploads (each transfer steps the
 * upload counter and calls the upload hook it selects), the eight per-frame
 * effect slots and their runner, the image animation and the two palette
 * fades. Guest quirks stay: the fade-out's 3-byte clear leaves its slot
 * occupied, and an animation with no entries or no delay that repeats for
 * ever never returns. */
#include "generated/game/sdk_frame.h"

#define UPLOAD_COUNTER 0x800CE66Cu
#define UPLOAD_HOOKS 0x80078F38u
#define EFFECT_SLOTS 0x800EB2E8u
#define EFFECT_HANDLERS 0x80078FB8u
#define RECT_RING 0x800EB348u
#define RECT_INDEX 0x8009DCF0u
#define WORK_RING 0x80119E94u
#define WORK_INDEX 0x8009DCF2u
#define BUMP_AREA 0x8010EBACu
#define BUMP_END 0x8010ED2Cu
#define BUMP_INDEX 0x8009DEC4u
#define UNPACK_BUFFER 0x801E0000u
#define WINDOW 0x801E7C00u
#define K_BZERO 0x800586A8u
#define VRAM_UPLOAD 0x80059F18u
#define VRAM_FILL 0x80059E84u
#define VRAM_READ 0x80059F7Cu
#define DRAW_SYNC 0x80059CF0u
#define UPLOAD 0x80013AD0u

/* The rest of an upload step after the counter's load into v0: the counter
 * + 1 (mod 32) stored back (store at pc), $at = the hook word's address and
 * v0 = the hook it holds. */
static inline void upload_hook_step(CPUState* ctx, uint32_t pc) {
    uint32_t* const r = ctx->gpr;
    V0 = (V0 + 1u) & 0x1Fu;
    AT = 0x800D0000u;
    g_debug_last_store_pc = pc;
    psx_native_store_half(ctx->write_half, UPLOAD_COUNTER, V0);
    V0 <<= 2;
    AT = UPLOAD_HOOKS + V0;
    V0 = LW(AT);
}

/* ---- Unpacker ----------------------------------------------------------- */

enum {
    C_13FB8 = PSX_KCOST(16, 3),
    C_13FF8 = PSX_KCOST(4, 0),
    C_14008 = PSX_KCOST(1, 0),
    C_1400C = PSX_KCOST(1, 0),
    C_14010 = PSX_KCOST(3, 0),
    C_1401C = PSX_KCOST(5, 1),
    C_14030 = PSX_KCOST(1, 0),
    C_14034 = PSX_KCOST(2, 0),
    C_1403C = PSX_KCOST(5, 1),
    C_14050 = PSX_KCOST(6, 0),
    C_14068 = PSX_KCOST(5, 1),
    C_1407C = PSX_KCOST(2, 0),
    C_14084 = PSX_KCOST(5, 1),
    C_14098 = PSX_KCOST(7, 0),
    C_140B4 = PSX_KCOST(13, 1),
    C_140E8 = PSX_KCOST(2, 0),
    C_140F0 = PSX_KCOST(2, 0),
    C_140F8 = PSX_KCOST(6, 0),
    C_14110 = PSX_KCOST(13, 1),
    C_14144 = PSX_KCOST(2, 0),
    C_1414C = PSX_KCOST(5, 0),
    C_14160 = PSX_KCOST(5, 1),
    C_14174 = PSX_KCOST(8, 0),
    C_14194 = PSX_KCOST(2, 0),
    C_1419C = PSX_KCOST(2, 0),
};

/* Unpacks the stream at a0 (3-byte length, a byte not read, the payload)
 * into a1. Every output byte goes to the output, then to the window at the
 * write position r (starting at 0x3DE; window bytes below it cleared first).
 * The output is bounded only by the stream. */
PSX_ROUTINE(func_80013FB8) {
    PSX_ENTER(func_80013FB8);
    BLOCK(13FB8);
    T4 = WINDOW;
    T1 = A0;
    V0 = LBU(A0);
    V1 = LBU(T1 + 1u);
    A0 = LBU(T1 + 2u) << 16;
    A2 = WINDOW + 0x3DDu;
    T2 = 0x3DEu;
    T3 = 0x3DDu;
    T1 += 4u;
    V1 <<= 8;
    V0 = A0 + V1 + V0;
    T6 = T1 + V0;
    RBLOCK(13FF8);
    SB(A2, 0, 13FF8);
    A2 -= 1u;
    T3 -= 1u;
    RIF(!SLT(T3, 0), 13FF8, 14008);
    RBLOCK(14008);
    T5 = 0;
    RBLOCK(1400C);
    T5 >>= 1;
    RBLOCK(14010);
    V0 = T5 & 1u;
    RIF((T5 & 0x100u) != 0, 14034, 1401C);
    /* A new flag byte: eight items, bit 0 first. */
    RBLOCK(1401C);
    A2 = LBU(T1);
    T1 += 1u;
    T5 = A2 | 0xFF00u;
    V0 = T6 < T1;
    RIF(V0 != 0, 1419C, 14030);
    RBLOCK(14030);
    V0 = T5 & 1u;
    RBLOCK(14034);
    RIF(V0 != 0, 14068, 1403C);
    /* Literal. */
    RBLOCK(1403C);
    A2 = LBU(T1);
    T1 += 1u;
    V0 = T6 < T1;
    V1 = T2 + T4;
    RIF(V0 != 0, 1419C, 14050);
    RBLOCK(14050);
    SB(A1, A2, 14050);
    A1 += 1u;
    T2 = (T2 + 1u) & 0x3FFu;
    SB(V1, A2, 14064);
    RGOTO(1400C);
    /* Coded item: long copy (b < 0x80), short copy (b < 0xC0) or run. */
    RBLOCK(14068);
    T0 = LBU(T1);
    T1 += 1u;
    {
        const uint32_t end_ = T6 < T1;
        V0 = T0 < 0x80u;
        RIF(end_ != 0, 1419C, 1407C);
    }
    RBLOCK(1407C);
    {
        const uint32_t long_ = V0;
        V0 = T0 < 0xC0u;
        RIF(long_ == 0, 140F0, 14084);
    }
    RBLOCK(14084);
    T3 = LBU(T1);
    T1 += 1u;
    {
        const uint32_t end_ = T6 < T1;
        V0 = T0 & 3u;
        RIF(end_ != 0, 1419C, 14098);
    }
    RBLOCK(14098);
    T3 |= V0 << 8;
    T0 = (uint32_t)((int32_t)T0 >> 2) + 2u;
    V0 = SLT(T0, 0);
    A3 = 0;
    RIF(V0 != 0, 1400C, 140B4);
    RBLOCK(140B4);
    V1 = T4 + T2;
    T2 = (T2 + 1u) & 0x3FFu;
    V0 = T4 + ((T3 + A3) & 0x3FFu);
    A3 += 1u;
    A2 = LBU(V0);
    V0 = SLT(T0, A3);
    SB(A1, A2, 140D8);
    A1 += 1u;
    SB(V1, A2, 140E4);
    RIF(V0 == 0, 140B4, 140E8);
    RBLOCK(140E8);
    T5 >>= 1;
    RGOTO(14010);
    RBLOCK(140F0);
    T3 = T0 & 0xFu;
    RIF(V0 == 0, 1414C, 140F8);
    RBLOCK(140F8);
    T0 = ((T0 >> 4) & 3u) + 1u;
    V0 = SLT(T0, 0);
    A3 = 0;
    RBLOCK(14110);
    A0 = T2 + T4;
    V0 = T4 + ((T2 - T3) & 0x3FFu);
    T2 = (T2 + 1u) & 0x3FFu;
    A3 += 1u;
    A2 = LBU(V0);
    V0 = SLT(T0, A3);
    SB(A1, A2, 14134);
    A1 += 1u;
    SB(A0, A2, 14140);
    RIF(V0 == 0, 14110, 14144);
    RBLOCK(14144);
    T5 >>= 1;
    RGOTO(14010);
    RBLOCK(1414C);
    T0 = (T0 & 0x3Fu) + 7u;
    V0 = SLT(T0, 0);
    A3 = 0;
    RBLOCK(14160);
    A2 = LBU(T1);
    T1 += 1u;
    {
        const uint32_t end_ = T6 < T1;
        V0 = T2 + T4;
        RIF(end_ != 0, 1400C, 14174); /* a cut run: the next read ends it all */
    }
    RBLOCK(14174);
    SB(A1, A2, 14174);
    A1 += 1u;
    A3 += 1u;
    V1 = T2 + 1u;
    SB(V0, A2, 14184);
    V0 = SLT(T0, A3);
    T2 = V1 & 0x3FFu;
    RIF(V0 == 0, 14160, 14194);
    RBLOCK(14194);
    T5 >>= 1;
    RGOTO(14010);
    RBLOCK(1419C);
    RETURN();
}

/* ---- VRAM transfer wrappers --------------------------------------------- */

enum {
    C_13AD0 = PSX_KCOST(19, 2),
    C_13B1C = PSX_KCOST(3, 0),
    C_13B28 = PSX_KCOST(6, 3),
};

/* Upload of the pixels a1 into the VRAM rectangle a0, after the upload
 * hook (which runs with the arguments still in a0..a3). */
PSX_ROUTINE(func_80013AD0) {
    PSX_ENTER(func_80013AD0);
    BLOCK(13AD0);
    V0 = LHU(UPLOAD_COUNTER);
    SP -= 0x20u;
    SW(SP + 0x10u, S0, 13ADC);
    S0 = A0;
    SW(SP + 0x18u, RA, 13AE4);
    SW(SP + 0x14u, S1, 13AE8);
    upload_hook_step(ctx, G(13AF8));
    S1 = A1;
    RCALL(V0, 13B1C);
    A0 = S0;
    A1 = S1;
    RCALL(VRAM_UPLOAD, 13B28);
    RA = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_13B40 = PSX_KCOST(23, 2),
    C_13B9C = PSX_KCOST(5, 0),
    C_13BB0 = PSX_KCOST(8, 5),
};

/* Fill of the VRAM rectangle a0 with the colour (a1, a2, a3; low bytes),
 * after the upload hook. */
PSX_ROUTINE(func_80013B40) {
    PSX_ENTER(func_80013B40);
    BLOCK(13B40);
    V0 = LHU(UPLOAD_COUNTER);
    SP -= 0x28u;
    SW(SP + 0x1Cu, S3, 13B4C);
    S3 = A0;
    SW(SP + 0x14u, S1, 13B54);
    S1 = A1;
    SW(SP + 0x18u, S2, 13B5C);
    S2 = A2;
    SW(SP + 0x20u, RA, 13B64);
    SW(SP + 0x10u, S0, 13B68);
    upload_hook_step(ctx, G(13B78));
    S0 = A3;
    RCALL(V0, 13B9C);
    A0 = S3;
    A1 = S1 & 0xFFu;
    A2 = S2 & 0xFFu;
    A3 = S0 & 0xFFu;
    RCALL(VRAM_FILL, 13BB0);
    RA = LW(SP + 0x20u);
    S3 = LW(SP + 0x1Cu);
    S2 = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x28u;
    RETURN();
}

enum {
    C_13BD0 = PSX_KCOST(4, 0),
    C_13BE0 = PSX_KCOST(4, 1),
};

/* Wait for the queued drawing. */
PSX_ROUTINE(func_80013BD0) {
    PSX_ENTER(func_80013BD0);
    BLOCK(13BD0);
    SP -= 0x18u;
    SW(SP + 0x10u, RA, 13BD4);
    A0 = 0;
    RCALL(DRAW_SYNC, 13BE0);
    RA = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

enum { C_13BF0 = PSX_KCOST(2, 0) };

PSX_ROUTINE(func_80013BF0) {
    PSX_ENTER(func_80013BF0);
    BLOCK(13BF0);
    RETURN();
}

/* ---- Effect slots ------------------------------------------------------- */

enum {
    C_14534 = PSX_KCOST(10, 0),
    C_1455C = PSX_KCOST(4, 1),
    C_1456C = PSX_KCOST(8, 2),
    C_1458C = PSX_KCOST(3, 0),
    C_14598 = PSX_KCOST(7, 4),
};

/* The effect runner: the handler of every occupied slot, in slot order,
 * with the slot in a0 (the handler index is not bounded). */
PSX_ROUTINE(func_80014534) {
    PSX_ENTER(func_80014534);
    BLOCK(14534);
    SP -= 0x20u;
    SW(SP + 0x10u, S0, 14538);
    S0 = EFFECT_SLOTS;
    SW(SP + 0x14u, S1, 14544);
    S1 = 0;
    SW(SP + 0x18u, S2, 1454C);
    S2 = EFFECT_HANDLERS;
    SW(SP + 0x1Cu, RA, 14558);
    RBLOCK(1455C);
    V0 = LW(S0);
    S1 += 1u;
    RIF(V0 == 0, 1458C, 1456C);
    RBLOCK(1456C);
    V0 = LH(V0 + 4u);
    V0 = S2 + (V0 << 2);
    V0 = LW(V0);
    A0 = S0;
    RCALL(V0, 1458C);
    V0 = SLT(S1, 8);
    S0 += 12u;
    RIF(V0 != 0, 1455C, 14598);
    RBLOCK(14598);
    RA = LW(SP + 0x1Cu);
    S2 = LW(SP + 0x18u);
    S1 = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x20u;
    RETURN();
}

enum {
    C_14AF0 = PSX_KCOST(4, 0),
    C_14B00 = PSX_KCOST(4, 1),
    C_14B10 = PSX_KCOST(2, 0),
    C_14B18 = PSX_KCOST(4, 0),
    C_14B28 = PSX_KCOST(2, 0),
};

/* v0 = the first free effect slot, or 0; a0 = its index (8 when none). */
PSX_ROUTINE(func_80014AF0) {
    PSX_ENTER(func_80014AF0);
    BLOCK(14AF0);
    V1 = EFFECT_SLOTS;
    A1 = 0;
    A0 = 0;
    RBLOCK(14B00);
    V0 = LW(V1);
    RIF(V0 != 0, 14B18, 14B10);
    RBLOCK(14B10);
    A1 = V1;
    RGOTO(14B28);
    RBLOCK(14B18);
    A0 += 1u;
    V0 = SLT(A0, 8);
    V1 += 12u;
    RIF(V0 != 0, 14B00, 14B28);
    RBLOCK(14B28);
    V0 = A1;
    RETURN();
}

enum {
    C_14B30 = PSX_KCOST(20, 1),
    C_14B80 = PSX_KCOST(5, 0),
    C_14B94 = PSX_KCOST(2, 0),
    C_14B9C = PSX_KCOST(1, 0),
    C_14BA0 = PSX_KCOST(2, 0),
};

/* a0 consecutive 12-byte records of the bump area, or 0; the index is
 * (index + a0) mod 32 before the fit test, a0 when the run restarts. */
PSX_ROUTINE(func_80014B30) {
    PSX_ENTER(func_80014B30);
    BLOCK(14B30);
    A3 = BUMP_AREA;
    T0 = A3 + 0x180u;
    V1 = LW(BUMP_INDEX);
    A1 = BUMP_AREA + 12u * V1;
    V1 = (V1 + A0) & 0x1Fu;
    AT = 0x800A0000u;
    SW(BUMP_INDEX, V1, 14B68);
    V1 = (A0 * 3u) << 2;
    A2 = 0;
    V0 = A1 + V1 < T0;
    RIF(V0 != 0, 14B9C, 14B80);
    RBLOCK(14B80);
    A1 = BUMP_AREA;
    V0 = BUMP_AREA + V1 < BUMP_END;
    RIF(V0 == 0, 14BA0, 14B94);
    RBLOCK(14B94);
    AT = 0x800A0000u;
    SW(BUMP_INDEX, A0, 14B98);
    RBLOCK(14B9C);
    A2 = A1;
    RBLOCK(14BA0);
    V0 = A2;
    RETURN();
}

/* ---- Standard image uploads ---------------------------------------------- */

enum {
    C_14280 = PSX_KCOST(19, 2),
    C_142CC = PSX_KCOST(2, 0),
    C_142D4 = PSX_KCOST(27, 6),
    C_14340 = PSX_KCOST(3, 0),
    C_1434C = PSX_KCOST(5, 1),
    C_14360 = PSX_KCOST(27, 6),
    C_143CC = PSX_KCOST(3, 0),
    C_143D8 = PSX_KCOST(6, 3),
};

/* The standard image a0 to VRAM through one ring rectangle: its palette
 * block first (flags bit 3, and a1 non-zero), then its image block. */
PSX_ROUTINE(func_80014280) {
    PSX_ENTER(func_80014280);
    BLOCK(14280);
    SP -= 0x28u;
    SW(SP + 0x18u, S0, 14284);
    V1 = LH(RECT_INDEX);
    S0 = A0 + 8u;
    A0 = RECT_RING;
    SW(SP + 0x20u, RA, 1429C);
    SW(SP + 0x1Cu, S1, 142A0);
    V0 = (V1 + 1u) & 0x1Fu;
    AT = 0x800A0000u;
    SH(RECT_INDEX, V0, 142B4);
    V1 <<= 3;
    V0 = LW(S0 - 4u) & 8u;
    S1 = A0 + V1;
    RIF(V0 == 0, 14360, 142CC);
    RBLOCK(142CC);
    RIF(A1 == 0, 1434C, 142D4);
    /* The palette block. */
    RBLOCK(142D4);
    V0 = LHU(S0 + 4u);
    SH(S1, V0, 142DC);
    V0 = LHU(S0 + 6u);
    SH(S1 + 2u, V0, 142E8);
    V0 = LHU(S0 + 8u);
    SH(S1 + 4u, V0, 142F4);
    V0 = LHU(S0 + 0xAu);
    SH(S1 + 6u, V0, 14300);
    V0 = LHU(UPLOAD_COUNTER);
    upload_hook_step(ctx, G(1431C));
    RCALL(V0, 14340);
    A0 = S1;
    A1 = S0 + 0xCu;
    RCALL(VRAM_UPLOAD, 1434C);
    V0 = LW(S0) & ~3u;
    S0 += V0;
    /* The image block. */
    RBLOCK(14360);
    V0 = LHU(S0 + 4u);
    SH(S1, V0, 14368);
    V0 = LHU(S0 + 6u);
    SH(S1 + 2u, V0, 14374);
    V0 = LHU(S0 + 8u);
    SH(S1 + 4u, V0, 14380);
    V0 = LHU(S0 + 0xAu);
    SH(S1 + 6u, V0, 1438C);
    V0 = LHU(UPLOAD_COUNTER);
    upload_hook_step(ctx, G(143A8));
    RCALL(V0, 143CC);
    A0 = S1;
    A1 = S0 + 0xCu;
    RCALL(VRAM_UPLOAD, 143D8);
    RA = LW(SP + 0x20u);
    S1 = LW(SP + 0x1Cu);
    S0 = LW(SP + 0x18u);
    SP += 0x28u;
    RETURN();
}

enum {
    C_143F0 = PSX_KCOST(26, 2),
    C_14458 = PSX_KCOST(3, 0),
    C_14464 = PSX_KCOST(28, 3),
    C_144D4 = PSX_KCOST(4, 0),
    C_144E4 = PSX_KCOST(6, 3),
};

/* The first palette row and a 0x40 x 0x80 image area of the standard image
 * a0 to placement a1: palette row y = 0xF0 + a1, image at x = 0x200 + 0x40 *
 * bit 1, y = 0x80 * bit 0 (the blocks' own rectangles ignored). */
PSX_ROUTINE(func_800143F0) {
    PSX_ENTER(func_800143F0);
    BLOCK(143F0);
    SP -= 0x38u;
    SW(SP + 0x2Cu, S1, 143F4);
    S1 = A1;
    V0 = A1 + 0xF0u;
    SH(SP + 0x1Au, V0, 14400);
    V0 = 0x100u;
    SH(SP + 0x1Cu, V0, 14408);
    V0 = LHU(UPLOAD_COUNTER);
    V1 = 1;
    SW(SP + 0x30u, RA, 14418);
    SW(SP + 0x28u, S0, 1441C);
    SH(SP + 0x18u, 0, 14420);
    SH(SP + 0x1Eu, V1, 14424);
    upload_hook_step(ctx, G(14434));
    S0 = A0 + 8u;
    RCALL(V0, 14458);
    A0 = SP + 0x18u;
    A1 = S0 + 0xCu;
    RCALL(VRAM_UPLOAD, 14464);
    V0 = 0x200u + ((S1 << 5) & 0x40u);
    S1 = (S1 & 1u) << 7;
    A0 = LW(S0);
    SH(SP + 0x10u, V0, 1447C);
    V0 = 0x40u;
    SH(SP + 0x14u, V0, 14484);
    V0 = LHU(UPLOAD_COUNTER);
    V1 = 0x80u;
    SH(SP + 0x12u, S1, 14494);
    SH(SP + 0x16u, V1, 14498);
    A0 &= ~3u;
    upload_hook_step(ctx, G(144B0));
    S0 += A0;
    RCALL(V0, 144D4);
    A0 = SP + 0x10u;
    S0 += 0xCu;
    A1 = S0;
    RCALL(VRAM_UPLOAD, 144E4);
    RA = LW(SP + 0x30u);
    S1 = LW(SP + 0x2Cu);
    S0 = LW(SP + 0x28u);
    SP += 0x38u;
    RETURN();
}

enum {
    C_144FC = PSX_KCOST(6, 0),
    C_14514 = PSX_KCOST(3, 0),
    C_14520 = PSX_KCOST(5, 2),
};

/* The compressed image a0 unpacked into the unpack buffer and uploaded as a
 * standard image (a1 as for the upload). */
PSX_ROUTINE(func_800144FC) {
    PSX_ENTER(func_800144FC);
    BLOCK(144FC);
    SP -= 0x18u;
    SW(SP + 0x10u, S0, 14500);
    S0 = A1;
    SW(SP + 0x14u, RA, 14508);
    A1 = UNPACK_BUFFER;
    RCALL(0x80013FB8u, 14514);
    A0 = UNPACK_BUFFER;
    A1 = S0;
    RCALL(0x80014280u, 14520);
    RA = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Image animation ---------------------------------------------------- */

enum {
    C_145B4 = PSX_KCOST(14, 3),
    C_145EC = PSX_KCOST(6, 2),
    C_14604 = PSX_KCOST(1, 0),
    C_14608 = PSX_KCOST(4, 1),
    C_14618 = PSX_KCOST(24, 7),
    C_14678 = PSX_KCOST(10, 2),
    C_146A0 = PSX_KCOST(6, 2),
    C_146B8 = PSX_KCOST(5, 1),
    C_146CC = PSX_KCOST(3, 1),
    C_146D8 = PSX_KCOST(3, 0),
    C_146E4 = PSX_KCOST(10, 2),
    C_1470C = PSX_KCOST(2, 0),
    C_14714 = PSX_KCOST(8, 5),
};

/* Effect handler (a0 = the slot): the record's next image entry every D
 * frames; after the last entry of a pass, the next pass while the pass count
 * stays below R (R < 0: for ever), else the slot freed. */
PSX_ROUTINE(func_800145B4) {
    PSX_ENTER(func_800145B4);
    BLOCK(145B4);
    SP -= 0x38u;
    SW(SP + 0x24u, S1, 145B8);
    S1 = A0;
    SW(SP + 0x30u, RA, 145C0);
    SW(SP + 0x2Cu, S3, 145C4);
    SW(SP + 0x28u, S2, 145C8);
    SW(SP + 0x20u, S0, 145CC);
    V0 = LH(S1 + 8u);
    S3 = LW(S1);
    V1 = ((V0 << 1) + V0) << 2;
    V0 = LW(S3);
    S2 = V0 + V1;
    RBLOCK(145EC);
    V0 = LH(S1 + 8u);
    V1 = LH(S3 + 0xAu);
    V0 = SLT(V0, V1);
    RIF(V0 == 0, 146B8, 14604);
    RBLOCK(14604);
    S0 = S2 + 0xAu;
    RBLOCK(14608);
    V1 = LH(S1 + 4u);
    V0 = V1;
    RIF(V0 != 0, 146D8, 14618);
    /* Send one entry through a ring rectangle. */
    RBLOCK(14618);
    A1 = LH(RECT_INDEX);
    V0 = LHU(S3 + 6u);
    A0 = A1 << 3;
    SH(S1 + 4u, V0, 14628);
    V0 = RECT_RING;
    V1 = LHU(S0 - 6u);
    A0 = V0 + A0;
    SH(A0, V1, 1463C);
    V0 = LHU(S0 - 4u);
    SH(A0 + 2u, V0, 14648);
    V0 = LHU(S0 - 2u);
    A1 += 1u;
    SH(A0 + 4u, V0, 14654);
    V0 = LHU(S0);
    A1 &= 0x1Fu;
    AT = 0x800A0000u;
    SH(RECT_INDEX, A1, 14664);
    SH(A0 + 6u, V0, 14668);
    A1 = LW(S2);
    S0 += 12u;
    RCALL(UPLOAD, 14678);
    V0 = LHU(S1 + 8u) + 1u;
    SH(S1 + 8u, V0, 14684);
    V1 = LH(S3 + 0xAu);
    V0 = SLT(SX16(V0), V1);
    S2 += 12u;
    RIF(V0 != 0, 14608, 146A0);
    RBLOCK(146A0);
    V0 = LH(S1 + 8u);
    V1 = LH(S3 + 0xAu);
    V0 = SLT(V0, V1);
    RIF(V0 != 0, 14714, 146B8);
    /* A pass finished. */
    RBLOCK(146B8);
    SH(S1 + 8u, 0, 146B8);
    V0 = LH(S3 + 8u);
    RIF(!SLT(V0, 0), 146E4, 146CC);
    RBLOCK(146CC);
    S2 = LW(S3);
    RGOTO(145EC);
    RBLOCK(146D8);
    V0 = V1 - 1u;
    SH(S1 + 4u, V0, 146E0);
    RGOTO(146A0);
    RBLOCK(146E4);
    V0 = LHU(S1 + 6u) + 1u;
    SH(S1 + 6u, V0, 146F0);
    V1 = LH(S3 + 8u);
    V0 = SLT(SX16(V0), V1);
    A0 = S1;
    RIF(V0 != 0, 146CC, 1470C);
    RBLOCK(1470C);
    A1 = 12;
    RCALL(K_BZERO, 14714);
    RA = LW(SP + 0x30u);
    S3 = LW(SP + 0x2Cu);
    S2 = LW(SP + 0x28u);
    S1 = LW(SP + 0x24u);
    S0 = LW(SP + 0x20u);
    SP += 0x38u;
    RETURN();
}

/* ---- Palette fades ------------------------------------------------------ */

enum {
    C_14938 = PSX_KCOST(7, 1),
    C_14954 = PSX_KCOST(3, 0),
    C_14960 = PSX_KCOST(8, 1),
    C_14980 = PSX_KCOST(3, 0),
    C_1498C = PSX_KCOST(2, 0),
    C_14994 = PSX_KCOST(23, 6),
    C_149F0 = PSX_KCOST(1, 0),
    C_149F4 = PSX_KCOST(4, 0),
    C_14A04 = PSX_KCOST(3, 0),
    C_14A10 = PSX_KCOST(6, 1),
    C_14A28 = PSX_KCOST(1, 0),
    C_14A2C = PSX_KCOST(6, 1),
    C_14A44 = PSX_KCOST(1, 0),
    C_14A48 = PSX_KCOST(7, 1),
    C_14A64 = PSX_KCOST(1, 0),
    C_14A68 = PSX_KCOST(6, 0),
    C_14A80 = PSX_KCOST(1, 0),
    C_14A84 = PSX_KCOST(5, 0),
    C_14A98 = PSX_KCOST(18, 4),
    C_14AE0 = PSX_KCOST(4, 1),
};

/* Fade-in (a0 = the slot): every D + 1 calls one step; step s (1 to 31)
 * uploads the source palette with each component lowered by 31 - s (floored
 * at 0); the step reaching 32 frees the slot. */
PSX_ROUTINE(func_80014938) {
    PSX_ENTER(func_80014938);
    BLOCK(14938);
    SP -= 0x38u;
    A2 = A0;
    SW(SP + 0x30u, RA, 14940);
    V1 = LH(A2 + 4u);
    V0 = V1;
    RIF(V0 == 0, 14960, 14954);
    RBLOCK(14954);
    V0 = V1 - 1u;
    SH(A2 + 4u, V0, 1495C);
    RGOTO(14AE0);
    RBLOCK(14960);
    V1 = LHU(A2 + 6u) + 1u;
    V0 = SLT(SX16(V1), 0x20);
    SH(A2 + 6u, V1, 1497C);
    RIF(V0 != 0, 14994, 14980);
    RBLOCK(14980);
    A0 = A2;
    A1 = 12;
    RCALL(K_BZERO, 1498C);
    RGOTO(14AE0);
    RBLOCK(14994);
    A0 = 0x1Fu - V1;
    T5 = 0x100u;
    T3 = A0 << 10;
    T4 = A0 << 5;
    A1 = LH(WORK_INDEX);
    V1 = LW(A2);
    AT = 0x800A0000u;
    SH(WORK_INDEX, (A1 + 1u) & 0x1Fu, 149C4);
    A1 <<= 11;
    V0 = WORK_RING;
    T2 = LW(V1);
    V1 = LHU(V1 + 6u);
    A1 += WORK_RING;
    SH(A2 + 4u, V1, 149DC);
    V1 = LH(T2 + 8u);
    A2 = LW(T2);
    V0 = V1;
    RIF(V0 == 0, 149F4, 149F0);
    RBLOCK(149F0);
    T5 = V0;
    RBLOCK(149F4);
    V0 = SX16(T5);
    T1 = A1;
    RIF(SLT(V0, 1), 14A98, 14A04);
    RBLOCK(14A04);
    T0 = A2;
    V0 <<= 1;
    T6 = V0 + A1;
    RBLOCK(14A10);
    V1 = LHU(T0) & 0x1Fu;
    V0 = V1 < (A0 & 0xFFFFu);
    V1 -= A0;
    RIF(V0 == 0, 14A2C, 14A28);
    RBLOCK(14A28);
    V1 = 0;
    RBLOCK(14A2C);
    A2 = LHU(T0) & 0x3E0u;
    V0 = A2 < (T4 & 0xFFFFu);
    A2 -= T4;
    RIF(V0 == 0, 14A48, 14A44);
    RBLOCK(14A44);
    A2 = 0;
    RBLOCK(14A48);
    A3 = LHU(T0) & 0x7C00u;
    V0 = 0;
    RIF(A3 < (T3 & 0xFFFFu), 14A68, 14A64);
    RBLOCK(14A64);
    V0 = A3 - T3;
    RBLOCK(14A68);
    A2 = A2 | V0 | V1;
    T0 += 2u;
    V1 = A2;
    V0 = A2 & 0xFFFFu;
    RIF(V0 == 0, 14A84, 14A80);
    RBLOCK(14A80);
    V1 = A2 | 0x8000u;
    RBLOCK(14A84);
    SH(T1, V1, 14A84);
    T1 += 2u;
    V0 = SLT(T1, T6);
    RIF(V0 != 0, 14A10, 14A98);
    /* Upload through a ring rectangle: the colour count as its width. */
    RBLOCK(14A98);
    V0 = RECT_RING;
    A2 = LH(RECT_INDEX);
    V1 = LHU(T2 + 4u);
    A0 = RECT_RING + (A2 << 3);
    SH(A0, V1, 14AB4);
    V0 = LHU(T2 + 6u);
    A2 += 1u;
    SH(A0 + 4u, T5, 14AC0);
    SH(A0 + 2u, V0, 14AC4);
    V0 = LHU(T2 + 0xAu);
    A2 &= 0x1Fu;
    AT = 0x800A0000u;
    SH(RECT_INDEX, A2, 14AD4);
    SH(A0 + 6u, V0, 14ADC);
    RCALL(UPLOAD, 14AE0);
    RA = LW(SP + 0x30u);
    SP += 0x38u;
    RETURN();
}

enum {
    C_14734 = PSX_KCOST(13, 1),
    C_14768 = PSX_KCOST(3, 0),
    C_14774 = PSX_KCOST(9, 1),
    C_14798 = PSX_KCOST(2, 0),
    C_147A0 = PSX_KCOST(2, 0),
    C_147A8 = PSX_KCOST(9, 4),
    C_147CC = PSX_KCOST(3, 0),
    C_147D8 = PSX_KCOST(27, 5),
    C_14844 = PSX_KCOST(3, 0),
    C_14850 = PSX_KCOST(3, 0),
    C_1485C = PSX_KCOST(5, 1),
    C_14870 = PSX_KCOST(2, 0),
    C_14878 = PSX_KCOST(4, 0),
    C_14888 = PSX_KCOST(2, 0),
    C_14890 = PSX_KCOST(6, 1),
    C_148A8 = PSX_KCOST(1, 0),
    C_148AC = PSX_KCOST(3, 0),
    C_148B8 = PSX_KCOST(2, 0),
    C_148C0 = PSX_KCOST(2, 0),
    C_148C8 = PSX_KCOST(2, 0),
    C_148D0 = PSX_KCOST(2, 0),
    C_148D8 = PSX_KCOST(1, 0),
    C_148DC = PSX_KCOST(4, 0),
    C_148EC = PSX_KCOST(3, 0),
    C_148F8 = PSX_KCOST(5, 1),
    C_1490C = PSX_KCOST(11, 8),
};

/* Fade-out (a0 = the slot): every D + 1 calls one step over every entry of
 * the list (ended by a colour count of 0): its rectangle read back from
 * VRAM, each non-zero component of the first `count` colours lowered by 1,
 * uploaded again. The step reaching 33 clears only bytes +0..+2 of the slot,
 * which so stays occupied (guest behaviour). */
PSX_ROUTINE(func_80014734) {
    PSX_ENTER(func_80014734);
    BLOCK(14734);
    SP -= 0x58u;
    SW(SP + 0x54u, RA, 14738);
    SW(SP + 0x50u, S6, 1473C);
    SW(SP + 0x4Cu, S5, 14740);
    SW(SP + 0x48u, S4, 14744);
    SW(SP + 0x44u, S3, 14748);
    SW(SP + 0x40u, S2, 1474C);
    SW(SP + 0x3Cu, S1, 14750);
    SW(SP + 0x38u, S0, 14754);
    V1 = LH(A0 + 4u);
    V0 = V1;
    RIF(V0 == 0, 14774, 14768);
    RBLOCK(14768);
    V0 = V1 - 1u;
    SH(A0 + 4u, V0, 14770);
    RGOTO(1490C);
    RBLOCK(14774);
    V0 = LHU(A0 + 6u) + 1u;
    SH(A0 + 6u, V0, 14780);
    V0 = SLT(SX16(V0), 33);
    RIF(V0 != 0, 147A8, 14798);
    RBLOCK(14798);
    A1 = 3;
    RCALL(K_BZERO, 147A0);
    RGOTO(1490C);
    RBLOCK(147A8);
    V0 = LW(A0);
    V1 = LHU(V0 + 6u);
    A1 = LW(V0);
    SH(A0 + 4u, V1, 147B8);
    V0 = LH(A1 + 8u);
    S6 = 0xFFFFu;
    RIF(V0 == 0, 1490C, 147CC);
    RBLOCK(147CC);
    S4 = 0xFC00u;
    S5 = 0xFFE0u;
    S2 = A1 + 8u;
    /* Per entry: a ring rectangle and a work buffer. */
    RBLOCK(147D8);
    V1 = 0x800A0000u;
    A0 = RECT_RING;
    V1 = LH(RECT_INDEX);
    A1 = 0x800A0000u;
    A1 = LH(WORK_INDEX);
    AT = 0x800A0000u;
    V0 = (V1 + 1u) & 0x1Fu;
    V1 <<= 3;
    SH(RECT_INDEX, V0, 14800);
    V0 = LHU(S2 - 4u);
    S0 = A0 + V1;
    SH(S0, V0, 1480C);
    V0 = (A1 + 1u) & 0x1Fu;
    V1 = LHU(S2 - 2u);
    A1 <<= 11;
    SH(WORK_INDEX, V0, 14824);
    V0 = WORK_RING;
    SH(S0 + 2u, V1, 14830);
    S3 = WORK_RING + A1;
    V1 = LH(S2);
    V0 = V1;
    RIF(V0 == 0, 14850, 14844);
    RBLOCK(14844);
    SH(S0 + 4u, V0, 14844);
    S1 = V0;
    RGOTO(1485C);
    RBLOCK(14850);
    V0 = 0x100u;
    SH(S0 + 4u, V0, 14854);
    S1 = 0x100u;
    RBLOCK(1485C);
    A0 = S0;
    V0 = LHU(S2 + 2u);
    A1 = S3;
    SH(S0 + 6u, V0, 1486C);
    RCALL(VRAM_READ, 14870);
    A0 = 0;
    RCALL(DRAW_SYNC, 14878);
    A2 = 0;
    V0 = SX16(S1);
    RIF(SLT(V0, 1), 148EC, 14888);
    RBLOCK(14888);
    A3 = V0;
    A1 = S3;
    RBLOCK(14890);
    A0 = LHU(A1) & 0x7FFFu;
    V1 = A0;
    V0 = A0 & 0x1Fu;
    RIF(V0 == 0, 148AC, 148A8);
    RBLOCK(148A8);
    V1 = S6 + A0;
    RBLOCK(148AC);
    {
        const uint32_t green_ = V1 & 0x3E0u;
        V0 = V1 & 0x7C00u;
        RIF(green_ == 0, 148C0, 148B8);
    }
    RBLOCK(148B8);
    V1 = S5 + V1;
    V0 = V1 & 0x7C00u;
    RBLOCK(148C0);
    {
        const uint32_t blue_ = V0;
        V0 = V1 & 0xFFFFu;
        RIF(blue_ == 0, 148D0, 148C8);
    }
    RBLOCK(148C8);
    V1 = S4 + V1;
    V0 = V1 & 0xFFFFu;
    RBLOCK(148D0);
    A2 += 1u;
    RIF(V0 == 0, 148DC, 148D8);
    RBLOCK(148D8);
    V1 |= 0x8000u;
    RBLOCK(148DC);
    SH(A1, V1, 148DC);
    V0 = SLT(A2, A3);
    A1 += 2u;
    RIF(V0 != 0, 14890, 148EC);
    RBLOCK(148EC);
    A0 = S0;
    A1 = S3;
    RCALL(UPLOAD, 148F8);
    S2 += 12u;
    V0 = LH(S2);
    RIF(V0 != 0, 147D8, 1490C);
    RBLOCK(1490C);
    RA = LW(SP + 0x54u);
    S6 = LW(SP + 0x50u);
    S5 = LW(SP + 0x4Cu);
    S4 = LW(SP + 0x48u);
    S3 = LW(SP + 0x44u);
    S2 = LW(SP + 0x40u);
    S1 = LW(SP + 0x3Cu);
    S0 = LW(SP + 0x38u);
    SP += 0x58u;
    RETURN();
}

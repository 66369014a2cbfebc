/* The game's graphics start-up and state reset (run at boot and after every
 * soft reset), the display-mode switch, the default coordinate systems,
 * camera and lights, and the options record loaded from the memory card at
 * boot (or filled with the defaults). */
#include "generated/game/sdk_frame.h"

#define MAIN_STATE 0x800CE2ACu
#define SCREEN_X 0x800DB057u /* options record: screen position bytes */
#define SCREEN_Y 0x800DB058u
#define KERNEL_TABLES_PTR 0x8009DCECu
#define TASK_RECORDS 0x8010D570u
#define TASK_RECORD_SIZE 0x424u
#define OBJECT_POOL 0x8010ED2Cu /* the free-list head record, then 191 records */
#define OBJECT_SIZE 0xCCu
#define LIST_HEADS 0x800EAD00u
#define K_BZERO 0x800586A8u /* A0:28 */

/* A word store the translation makes by name when the context's word-store
 * callback is the runtime's default one (the same store either way). */
static inline void store_word_direct(CPUState* ctx, uint32_t a, uint32_t v, uint32_t pc) {
    g_debug_last_store_pc = pc;
    if (ctx->write_word == psx_write_word)
        psx_write_word(a, v);
    else
        ctx->write_word(a, v);
}

enum {
    C_12818 = PSX_KCOST(6, 0),
    C_12830 = PSX_KCOST(2, 0),
    C_12838 = PSX_KCOST(6, 0),
    C_12850 = PSX_KCOST(2, 0),
    C_12858 = PSX_KCOST(6, 0),
    C_12870 = PSX_KCOST(6, 0),
    C_12888 = PSX_KCOST(19, 0),
    C_128D4 = PSX_KCOST(6, 0),
    C_128EC = PSX_KCOST(16, 2),
    C_1292C = PSX_KCOST(3, 0),
    C_12938 = PSX_KCOST(2, 0),
    C_12940 = PSX_KCOST(4, 0),
    C_12950 = PSX_KCOST(10, 0),
    C_12978 = PSX_KCOST(7, 1),
    C_12994 = PSX_KCOST(2, 0),
    C_1299C = PSX_KCOST(3, 0),
    C_129A8 = PSX_KCOST(1, 0),
    C_129AC = PSX_KCOST(6, 1),
    C_129C4 = PSX_KCOST(3, 0),
    C_129D0 = PSX_KCOST(1, 0),
    C_129D4 = PSX_KCOST(6, 0),
    C_129EC = PSX_KCOST(15, 0),
    C_12A28 = PSX_KCOST(20, 4),
    C_12A78 = PSX_KCOST(2, 0),
    C_12A80 = PSX_KCOST(2, 0),
    C_12A88 = PSX_KCOST(2, 0),
    C_12A90 = PSX_KCOST(5, 0),
    C_12AA4 = PSX_KCOST(2, 0),
    C_12AAC = PSX_KCOST(2, 0),
    C_12AB4 = PSX_KCOST(6, 3),
};

/* Graphics start-up ($a0 = main state, kept in $s1): state reset, a
 * 512 x 240 screen, both drawing and display environments, the geometry
 * coprocessor, the controller classes, the ordering-table headers, camera and
 * lights, the CD read thread, root counter 1 quietened, VRAM cleared. */
PSX_ROUTINE(func_80012818) {
    PSX_ENTER(func_80012818);
    BLOCK(12818);
    SP -= 48u;
    SW(SP + 36u, S1, 1281C);
    S1 = A0;
    SW(SP + 40u, RA, 12824);
    SW(SP + 32u, S0, 1282C);
    RCALL(0x80012ACCu, 12830); /* state reset */
    A0 = 3;
    RCALL(0x80059850u, 12838);
    A0 = 512;
    A1 = 240;
    A2 = 0;
    A3 = 1;
    SW(SP + 16u, 0, 12844);
    RCALL(0x8005CE88u, 12850);
    S0 = 224;
    RCALL(0x8005E1C4u, 12858);
    A0 = S1 + 8u;
    A1 = 0;
    A2 = 0;
    A3 = 512;
    SW(SP + 16u, S0, 12864);
    RCALL(0x8005CD6Cu, 12870);
    A0 = S1 + 100u;
    A1 = 0;
    A2 = 256;
    A3 = 512;
    SW(SP + 16u, S0, 1287C);
    RCALL(0x8005CD6Cu, 12888);
    /* Offsets y and the background colours of both drawing environments. */
    V0 = 0xFFFFFFF8u;
    SH(S1 + 18u, V0, 1288C);
    V0 = 248;
    SH(S1 + 110u, V0, 12894);
    SB(S1 + 32u, 0, 12898);
    SB(S1 + 35u, 0, 1289C);
    SB(S1 + 34u, 0, 128A0);
    SB(S1 + 33u, 0, 128A4);
    SB(S1 + 124u, 0, 128A8);
    SB(S1 + 127u, 0, 128AC);
    SB(S1 + 126u, 0, 128B0);
    SB(S1 + 125u, 0, 128B4);
    S0 = 240;
    A0 = S1 + 192u;
    A1 = 0;
    A2 = 256;
    A3 = 512;
    SW(SP + 16u, S0, 128C8);
    RCALL(0x8005CE2Cu, 128D4);
    A0 = S1 + 212u;
    A1 = 0;
    A2 = 0;
    A3 = 512;
    SW(SP + 16u, S0, 128E0);
    RCALL(0x8005CE2Cu, 128EC);
    /* The options' screen position into both display environments. */
    V0 = LB(SCREEN_X);
    SH(S1 + 220u, V0, 128F8);
    SH(S1 + 200u, V0, 128FC);
    V0 = LB(SCREEN_Y) + 8u;
    SH(S1 + 222u, V0, 1290C);
    SH(S1 + 202u, V0, 12910);
    RCALL(0x8006296Cu, 1292C); /* geometry coprocessor */
    A0 = 256;
    A1 = 120;
    RCALL(0x80061274u, 12938);
    A0 = 512;
    RCALL(0x8006128Cu, 12940);
    A0 = 0;
    A1 = 0;
    A2 = 0;
    RCALL(0x800611C0u, 12950);
    A2 = 0;
    T0 = 4;
    T1 = 3;
    A0 = S1;
    A1 = 0x800DCEACu;
    A3 = S1;
    SW(S1 + 0x380u, 0, 1296C);
    SW(S1 + 0x388u, 0, 12970);
    SB(S1 + 0x3B2u, 0, 12974);
    /* Controller class of ports 0 and 1 from the identity byte. */
    RBLOCK(12978);
    SW(A3 + 0x32Cu, A1, 12978);
    V0 = LBU(A1 + 1u) >> 4;
    SH(A0 + 0x328u, V0, 12988);
    V1 = 8;
    RIF(V0 == T0, 129A8, 12994);
    RBLOCK(12994);
    RIF(V0 != V1, 129AC, 1299C);
    RBLOCK(1299C);
    SH(A0 + 0x328u, T0, 1299C);
    RGOTO(129AC);
    RBLOCK(129A8);
    SH(A0 + 0x328u, T1, 129A8);
    RBLOCK(129AC);
    V0 = LHU(A0 + 0x328u) - 1u;
    V1 = V0 < 4u;
    V0 &= 3u;
    RIF(V1 == 0, 129D0, 129C4);
    RBLOCK(129C4);
    SH(A0 + 0x328u, V0, 129C4);
    RGOTO(129D4);
    RBLOCK(129D0);
    SH(A0 + 0x328u, T0, 129D0);
    RBLOCK(129D4);
    A2 += 1u;
    A0 += 2u;
    A1 += 34u;
    A3 += 4u;
    V0 = SLT(A2, 2);
    RIF(V0 != 0, 12978, 129EC);
    /* Scene root, task list, ordering-table headers. */
    RBLOCK(129EC);
    V0 = LIST_HEADS;
    SW(S1 + 0x3B8u, V0, 129F4);
    SW(S1 + 0x360u, 0, 129F8);
    V0 = 0x8010E9C8u;
    SW(S1 + 0x3BCu, V0, 12A04);
    A0 = 0;
    A1 = 0x800ED504u;
    A2 = 0x800CE788u;
    A3 = 14;
    T0 = 8;
    RBLOCK(12A28);
    V0 = LW(S1 + 0x3BCu) + A0;
    SW(V0, A3, 12A34);
    V0 = LW(S1 + 0x3BCu) + A0;
    SW(V0 + 4u, A1, 12A44);
    V0 = LW(S1 + 0x3BCu) + A0;
    SW(V0 + 40u, T0, 12A54);
    V0 = LW(S1 + 0x3BCu) + A0;
    store_word_direct(ctx, V0 + 44u, A2, G(12A64));
    A0 += 20u;
    A1 += 0x10000u;
    A2 += 0x400u;
    V0 = A0 < 40u;
    RIF(V0 != 0, 12A28, 12A78);
    RBLOCK(12A78);
    A0 = S1;
    RCALL(0x80012D74u, 12A80); /* coordinate systems */
    A0 = S1;
    RCALL(0x80012E00u, 12A88); /* camera */
    A0 = S1;
    RCALL(0x80012E60u, 12A90); /* lights */
    A0 = 0x80018358u;
    A1 = 5;
    A2 = 0;
    RCALL(0x800187F0u, 12AA4); /* the CD read thread */
    RCALL(0x8005E23Cu, 12AAC);
    RCALL(0x80056120u, 12AB4); /* both display areas black */
    RA = LW(SP + 40u);
    S1 = LW(SP + 36u);
    S0 = LW(SP + 32u);
    SP += 48u;
    RETURN();
}

enum {
    C_12ACC = PSX_KCOST(8, 1),
    C_12AEC = PSX_KCOST(7, 1),
    C_12B08 = PSX_KCOST(3, 0),
    C_12B14 = PSX_KCOST(4, 0),
    C_12B24 = PSX_KCOST(7, 1),
    C_12B40 = PSX_KCOST(6, 0),
    C_12B58 = PSX_KCOST(4, 0),
    C_12B68 = PSX_KCOST(4, 0),
    C_12B78 = PSX_KCOST(4, 0),
    C_12B88 = PSX_KCOST(4, 0),
    C_12B98 = PSX_KCOST(5, 0),
    C_12BAC = PSX_KCOST(4, 0),
    C_12BBC = PSX_KCOST(14, 0),
    C_12BF4 = PSX_KCOST(2, 0),
    C_12BFC = PSX_KCOST(2, 0),
    C_12C04 = PSX_KCOST(6, 3),
};

/* State reset ($a0 = main state): the main state cleared but for the nine
 * event words (+0x338, +0x340..+0x35C), seven work areas and the ring
 * indexes cleared, then the task and object pools built. */
PSX_ROUTINE(func_80012ACC) {
    PSX_ENTER(func_80012ACC);
    BLOCK(12ACC);
    SP -= 64u;
    SW(SP + 52u, S1, 12AD0);
    S1 = A0;
    SW(SP + 56u, RA, 12AD8);
    SW(SP + 48u, S0, 12ADC);
    S0 = LW(S1 + 0x338u);
    V1 = 0;
    RBLOCK(12AEC);
    V0 = LW(S1 + V1 + 0x340u);
    SW(SP + V1 + 16u, V0, 12AF4);
    V1 += 4u;
    V0 = V1 < 32u;
    RIF(V0 != 0, 12AEC, 12B08);
    RBLOCK(12B08);
    A0 = S1;
    A1 = 0x4D8u;
    RCALL(K_BZERO, 12B14);
    SW(S1 + 0x338u, S0, 12B14);
    V1 = 0;
    RBLOCK(12B24);
    V0 = LW(SP + V1 + 16u);
    store_word_direct(ctx, S1 + V1 + 0x340u, V0, G(12B30));
    V1 += 4u;
    V0 = V1 < 32u;
    RIF(V0 != 0, 12B24, 12B40);
    RBLOCK(12B40);
    V0 = 0xFFFFFFFFu;
    SW(S1 + 0x4D0u, V0, 12B44);
    A0 = 0x800DB090u;
    A1 = 0x1CF8u;
    RCALL(K_BZERO, 12B58);
    A0 = 0x800EB2E8u; /* the effect slots */
    A1 = 0x60u;
    RCALL(K_BZERO, 12B68);
    A0 = 0x800EB4B8u;
    A1 = 0x100u;
    RCALL(K_BZERO, 12B78);
    A0 = 0x800DAF0Cu;
    A1 = 0xC0u;
    RCALL(K_BZERO, 12B88);
    A0 = 0x800DAB0Cu;
    A1 = 0x400u;
    RCALL(K_BZERO, 12B98);
    A0 = TASK_RECORDS;
    A1 = 0x1090u;
    RCALL(K_BZERO, 12BAC);
    A0 = 0x800CE1F4u;
    A1 = 0xA8u;
    RCALL(K_BZERO, 12BBC);
    /* The palette work and rectangle ring indexes, four game words. */
    SH(0x8009DCF2u, 0, 12BC0);
    SH(0x8009DCF0u, 0, 12BC8);
    SW(0x8009DEECu, 0, 12BD0);
    SW(0x8009DED0u, 0, 12BD8);
    SW(0x8009DEE4u, 0, 12BE0);
    SW(0x8009DEC4u, 0, 12BE8);
    RCALL(0x80012C1Cu, 12BF4);
    A0 = TASK_RECORDS;
    RCALL(0x80012C50u, 12BFC);
    A0 = S1;
    RCALL(0x80012CA8u, 12C04);
    RA = LW(SP + 56u);
    S1 = LW(SP + 52u);
    S0 = LW(SP + 48u);
    SP += 64u;
    RETURN();
}

enum {
    C_12C1C = PSX_KCOST(6, 2),
    C_12C34 = PSX_KCOST(5, 0),
    C_12C48 = PSX_KCOST(2, 0),
};

/* Saved status word 0x404 in the kernel's thread records 1 to 3. */
PSX_ROUTINE(func_80012C1C) {
    PSX_ENTER(func_80012C1C);
    BLOCK(12C1C);
    V0 = LW(KERNEL_TABLES_PTR);
    A0 = LW(V0 + 16u);
    A1 = 1;
    V1 = 0x404u;
    A0 += 192u;
    RBLOCK(12C34);
    SW(A0 + 0x94u, V1, 12C34);
    A1 += 1u;
    A0 += 192u;
    V0 = SLT(A1, 4);
    RIF(V0 != 0, 12C34, 12C48);
    RBLOCK(12C48);
    RETURN();
}

enum {
    C_12C50 = PSX_KCOST(9, 0),
    C_12C74 = PSX_KCOST(10, 0),
    C_12C9C = PSX_KCOST(3, 0),
};

/* The free task list of four records from $a0, slots 0 to 3. */
PSX_ROUTINE(func_80012C50) {
    PSX_ENTER(func_80012C50);
    BLOCK(12C50);
    SW(0x800CE618u, A0, 12C54);
    V0 = A0 + TASK_RECORD_SIZE;
    SW(A0, V0, 12C5C);
    SW(A0 + 4u, 0, 12C60);
    SH(A0 + 12u, 0, 12C64);
    A1 = 1;
    A2 = A0;
    A0 = V0;
    RBLOCK(12C74);
    V0 = A0 + TASK_RECORD_SIZE;
    SW(A0, V0, 12C78);
    SH(A0 + 12u, A1, 12C7C);
    SW(A0 + 4u, A2, 12C80);
    A2 = A0;
    A0 = V0;
    A1 += 1u;
    V0 = SLT(A1, 4);
    RIF(V0 != 0, 12C74, 12C9C);
    RBLOCK(12C9C);
    SW(A2, 0, 12CA0);
    RETURN();
}

enum {
    C_12CA8 = PSX_KCOST(10, 0),
    C_12CD0 = PSX_KCOST(4, 0),
    C_12CE0 = PSX_KCOST(7, 0),
    C_12CFC = PSX_KCOST(8, 0),
    C_12D1C = PSX_KCOST(6, 0),
    C_12D34 = PSX_KCOST(9, 0),
    C_12D58 = PSX_KCOST(7, 3),
};

/* The object pool (its free-list head record and 191 records chained in
 * address order) and the five chained list heads, each keeping itself. */
PSX_ROUTINE(func_80012CA8) {
    PSX_ENTER(func_80012CA8);
    BLOCK(12CA8);
    SP -= 32u;
    SW(SP + 16u, S0, 12CAC);
    S0 = A0;
    SW(SP + 20u, S1, 12CB4);
    SW(SP + 24u, RA, 12CB8);
    A0 = OBJECT_POOL;
    A1 = 0x9900u;
    RCALL(K_BZERO, 12CD0);
    A0 = LIST_HEADS;
    A1 = 0x3FCu;
    RCALL(K_BZERO, 12CE0);
    SW(OBJECT_POOL, 0, 12CE0);
    V0 = OBJECT_POOL + OBJECT_SIZE;
    SW(OBJECT_POOL + 4u, V0, 12CEC);
    A0 = V0;
    A1 = 1;
    A2 = OBJECT_POOL;
    RBLOCK(12CFC);
    SW(A0, A2, 12CFC);
    V0 = A0 + OBJECT_SIZE;
    SW(A0 + 4u, V0, 12D04);
    A2 = A0;
    A0 = V0;
    A1 += 1u;
    V0 = SLT(A1, 192);
    RIF(V0 != 0, 12CFC, 12D1C);
    RBLOCK(12D1C);
    SW(A2 + 4u, 0, 12D1C);
    V0 = LIST_HEADS;
    SW(S0 + 0x3B8u, V0, 12D24);
    A0 = LIST_HEADS;
    A1 = 0;
    A2 = 0x8000u;
    RBLOCK(12D34);
    SW(A0, A0, 12D34);
    V0 = A0 + OBJECT_SIZE;
    SW(A0 + 4u, V0, 12D3C);
    SH(A0 + 0x4Au, A2, 12D40);
    V1 = A0;
    A0 = V0;
    A1 += 1u;
    V0 = SLT(A1, 5);
    RIF(V0 != 0, 12D34, 12D58);
    RBLOCK(12D58);
    SW(V1 + 4u, 0, 12D58);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

/* ---- Coordinate systems, camera, lights, display mode --------------------- */

enum {
    C_12D74 = PSX_KCOST(9, 0),
    C_12D98 = PSX_KCOST(3, 0),
    C_12DA4 = PSX_KCOST(3, 0),
    C_12DB0 = PSX_KCOST(10, 0),
    C_12DD8 = PSX_KCOST(4, 0),
    C_12DE8 = PSX_KCOST(6, 3),
};

/* Coordinate systems 0 (world), 1 (parent value 1) and 2 (child of 0), the
 * last one's matrix from zero angles and a zero translation. */
PSX_ROUTINE(func_80012D74) {
    PSX_ENTER(func_80012D74);
    BLOCK(12D74);
    SP -= 32u;
    SW(SP + 16u, S0, 12D78);
    S0 = A0;
    SW(SP + 20u, S1, 12D80);
    S1 = A0 + 0xF4u;
    SW(SP + 24u, RA, 12D88);
    A0 = 0;
    A1 = S1;
    RCALL(0x8005DCA4u, 12D98);
    A0 = 1;
    A1 = S0 + 0x144u;
    RCALL(0x8005DCA4u, 12DA4);
    A0 = S1;
    A1 = S0 + 0x194u;
    RCALL(0x8005DCA4u, 12DB0);
    SH(S0 + 0x1E8u, 0, 12DB0);
    SH(S0 + 0x1E6u, 0, 12DB4);
    SH(S0 + 0x1E4u, 0, 12DB8);
    SW(S0 + 0x1F4u, 0, 12DBC);
    SW(S0 + 0x1F0u, 0, 12DC0);
    SW(S0 + 0x1ECu, 0, 12DC4);
    A0 = S0 + 0x1E4u;
    A1 = S0 + 0x198u;
    RCALL(0x800632E0u, 12DD8);
    A0 = S0 + 0x198u;
    S0 += 0x1ECu;
    A1 = S0;
    RCALL(0x800616A0u, 12DE8);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_12E00 = PSX_KCOST(6, 0),
    C_12E18 = PSX_KCOST(13, 0),
    C_12E4C = PSX_KCOST(5, 2),
};

/* Projection distance 1024 and the default camera (elevation 256, azimuth
 * 0, distance 11000 from the origin), then its view. */
PSX_ROUTINE(func_80012E00) {
    PSX_ENTER(func_80012E00);
    BLOCK(12E00);
    SP -= 24u;
    SW(SP + 16u, S0, 12E04);
    S0 = A0;
    SW(SP + 20u, RA, 12E0C);
    A0 = 1024;
    RCALL(0x8005CE68u, 12E18);
    V0 = 11000;
    SW(S0 + 0x224u, V0, 12E1C);
    SW(S0 + 0x220u, 0, 12E20);
    V0 = 256;
    SW(S0 + 0x21Cu, V0, 12E28);
    SW(S0 + 0x208u, 0, 12E2C);
    SW(S0 + 0x20Cu, 0, 12E30);
    SW(S0 + 0x210u, 0, 12E34);
    SW(S0 + 0x214u, 0, 12E38);
    SW(S0 + 0x218u, 0, 12E3C);
    SW(S0 + 0x228u, 0, 12E40);
    A0 = S0 + 0x1FCu;
    RCALL(0x80015F50u, 12E4C);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_12E60 = PSX_KCOST(27, 0),
    C_12ECC = PSX_KCOST(8, 2),
    C_12EEC = PSX_KCOST(2, 0),
    C_12EF4 = PSX_KCOST(5, 2),
};

/* The default lights and the ambient colour 1638 in each component. */
PSX_ROUTINE(func_80012E60) {
    PSX_ENTER(func_80012E60);
    BLOCK(12E60);
    SP -= 24u;
    SW(SP + 16u, S0, 12E64);
    S0 = A0;
    SW(SP + 20u, RA, 12E6C);
    A0 = S0 + 0x1FCu;
    V0 = 80;
    SW(S0 + 0x230u, V0, 12E78);
    V0 = 224;
    SB(S0 + 0x238u, V0, 12E80);
    SB(S0 + 0x239u, V0, 12E84);
    SB(S0 + 0x23Au, V0, 12E88);
    V0 = 32;
    SW(S0 + 0x240u, V0, 12E90);
    V1 = 0xFFFFFF80u;
    SW(S0 + 0x23Cu, V1, 12E98);
    SB(S0 + 0x250u, V0, 12E9C);
    SB(S0 + 0x251u, V0, 12EA0);
    SB(S0 + 0x252u, V0, 12EA4);
    SW(S0 + 0x248u, 0, 12EA8);
    SW(S0 + 0x254u, 0, 12EAC);
    V0 = 30;
    SW(S0 + 0x258u, V0, 12EB4);
    SB(S0 + 0x26Au, 0, 12EB8);
    SB(S0 + 0x269u, 0, 12EBC);
    SB(S0 + 0x268u, 0, 12EC0);
    RCALL(0x80016078u, 12ECC);
    V0 = 1638;
    SH(S0 + 0xEAu, V0, 12ED0);
    A1 = LH(S0 + 0xEAu);
    SH(S0 + 0xECu, V0, 12ED8);
    A2 = LH(S0 + 0xECu);
    A0 = 1638;
    SH(S0 + 0xE8u, V0, 12EE4);
    RCALL(0x8005E19Cu, 12EEC);
    A0 = 0;
    RCALL(0x8005EE70u, 12EF4);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_12F08 = PSX_KCOST(11, 0),
    C_12F34 = PSX_KCOST(9, 0),
    C_12F58 = PSX_KCOST(6, 0),
    C_12F70 = PSX_KCOST(29, 0),
    C_12FE4 = PSX_KCOST(6, 0),
    C_12FFC = PSX_KCOST(29, 6),
};

/* Display-mode switch to a width of $a0 (320, 512 or 640) x 240: the
 * library re-initialised without its reset, both environment pairs rebuilt,
 * screen height 232. */
PSX_ROUTINE(func_80012F08) {
    PSX_ENTER(func_80012F08);
    BLOCK(12F08);
    SP -= 40u;
    SW(SP + 32u, S2, 12F0C);
    S2 = A0;
    SW(SP + 36u, RA, 12F14);
    SW(SP + 28u, S1, 12F18);
    SW(SP + 24u, S0, 12F1C);
    A1 = 240;
    A2 = 0;
    A3 = 1;
    SW(SP + 16u, 0, 12F2C);
    S1 = MAIN_STATE;
    RCALL(0x8005D058u, 12F34);
    S0 = 224;
    A0 = 0x800CE2B4u;
    A1 = 0;
    A2 = 0;
    A3 = S2;
    SW(SP + 16u, S0, 12F4C);
    RCALL(0x8005CD6Cu, 12F58);
    A0 = 0x800CE310u;
    A1 = 0;
    A2 = 256;
    A3 = S2;
    SW(SP + 16u, S0, 12F64);
    RCALL(0x8005CD6Cu, 12F70);
    V0 = 0xFFFFFFF8u;
    SH(0x800CE2BEu, V0, 12F78);
    V0 = 248;
    SH(0x800CE31Au, V0, 12F84);
    SB(0x800CE2CCu, 0, 12F8C);
    SB(0x800CE2CFu, 0, 12F94);
    SB(0x800CE2CEu, 0, 12F9C);
    SB(0x800CE2CDu, 0, 12FA4);
    SB(0x800CE328u, 0, 12FAC);
    SB(0x800CE32Bu, 0, 12FB4);
    SB(0x800CE32Au, 0, 12FBC);
    SB(0x800CE329u, 0, 12FC4);
    S0 = 240;
    A0 = 0x800CE36Cu;
    A1 = 0;
    A2 = 256;
    A3 = S2;
    SW(SP + 16u, S0, 12FD8);
    RCALL(0x8005CE2Cu, 12FE4);
    A0 = 0x800CE380u;
    A1 = 0;
    A2 = 0;
    A3 = S2;
    SW(SP + 16u, S0, 12FF0);
    RCALL(0x8005CE2Cu, 12FFC);
    V0 = 232;
    SH(0x800CE38Eu, V0, 13004);
    SH(0x800CE37Au, V0, 1300C);
    V1 = LB(SCREEN_X);
    V0 = LB(SCREEN_Y) + 8u;
    SH(0x800CE388u, V1, 13024);
    SH(0x800CE374u, V1, 1302C);
    SH(0x800CE38Au, V0, 13034);
    SH(0x800CE376u, V0, 1303C);
    RA = LW(SP + 36u);
    S2 = LW(SP + 32u);
    S1 = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 40u;
    RETURN();
}

/* ---- Options ----------------------------------------------------------- */

#define OPTIONS 0x800DAFE4u
#define DEFAULT_OPTIONS 0x80078124u
#define SAVE_NAME 0x80077C08u
#define CARD_BUFFER 0x800DE87Cu

enum {
    C_13070 = PSX_KCOST(9, 0),
    C_13094 = PSX_KCOST(2, 0),
    C_1309C = PSX_KCOST(5, 0),
    C_130B0 = PSX_KCOST(46, 14),
    C_13168 = PSX_KCOST(15, 1),
    C_131A4 = PSX_KCOST(5, 1),
    C_131B8 = PSX_KCOST(1, 0),
    C_131BC = PSX_KCOST(2, 0),
    C_131C4 = PSX_KCOST(12, 4),
};

/* The options at boot: from the card, else (negative result) the defaults;
 * audio request 4 or 5 by bit 7 of the flags byte; flag bit 0 of +0x76
 * cleared. */
PSX_ROUTINE(func_80013070) {
    PSX_ENTER(func_80013070);
    BLOCK(13070);
    SP -= 32u;
    SW(SP + 16u, S0, 13074);
    S0 = OPTIONS;
    SW(SP + 20u, S1, 1307C);
    S1 = 0x800DB060u;
    SW(SP + 24u, RA, 13088);
    A0 = S0;
    RCALL(0x800131F4u, 13094);
    RIF(!SLT(V0, 0), 131A4, 1309C);
    RBLOCK(1309C);
    A1 = DEFAULT_OPTIONS;
    A3 = 1;
    A2 = 0;
    A0 = OPTIONS;
    /* Per column: the fourteen default rows (4 and 5, 11 and 12 swapped). */
    RBLOCK(130B0);
    {
        static const uint8_t rows[14] = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 12, 11, 13};
        for (uint32_t j = 0; j < 14; ++j) {
            V0 = LHU(A1 + 2u * j);
            g_debug_last_store_pc = G(130B4) + 8u * j;
            psx_native_store_half(ctx->write_half, A0 + 8u * rows[j], V0);
        }
    }
    SB(A2 + OPTIONS + 0x78u, A3, 13150);
    A2 += 1u;
    A0 += 2u;
    V0 = SLT(A2, 4);
    RIF(V0 != 0, 130B0, 13168);
    RBLOCK(13168);
    V0 = 1;
    SB(S0 + 0x72u, V0, 13170);
    V1 = 2;
    SB(S0 + 0x75u, V1, 13178);
    SB(S0 + 0x77u, 0, 1317C);
    SH(S0 + 0x70u, V0, 13180);
    V0 = 100;
    SW(S1, V0, 13188);
    V0 = (LW(S0 + 0x80u) & 0xFFFF0003u) | 0x5780u;
    SW(S0 + 0x80u, V0, 131A0);
    RBLOCK(131A4);
    {
        const uint32_t bit_ = LBU(S0 + 0x72u) & 0x80u;
        A0 = 5;
        RIF(bit_ == 0, 131BC, 131B8);
    }
    RBLOCK(131B8);
    A0 = 4;
    RBLOCK(131BC);
    RCALL(0x80024ECCu, 131C4); /* audio request */
    V0 = LBU(0x800DB05Au) & 0xFEu;
    SB(0x800DB05Au, V0, 131D0);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_131F4 = PSX_KCOST(7, 0),
    C_13210 = PSX_KCOST(2, 0),
    C_13218 = PSX_KCOST(5, 0),
    C_1322C = PSX_KCOST(3, 0),
    C_13238 = PSX_KCOST(2, 0),
    C_13240 = PSX_KCOST(9, 0),
    C_13264 = PSX_KCOST(4, 0),
    C_13274 = PSX_KCOST(2, 0),
    C_1327C = PSX_KCOST(2, 0),
    C_13284 = PSX_KCOST(5, 0),
    C_13298 = PSX_KCOST(2, 0),
    C_132A0 = PSX_KCOST(3, 0),
    C_132AC = PSX_KCOST(5, 1),
    C_132C0 = PSX_KCOST(4, 0),
    C_132D0 = PSX_KCOST(1, 0),
    C_132D4 = PSX_KCOST(6, 3),
};

/* The options from the card in port 0 ($a0 = the options record): 1 when
 * loaded; the card check's own code after three unusable checks; -4 without
 * the save file; -5 when it cannot be read or its checksum byte differs. */
PSX_ROUTINE(func_800131F4) {
    PSX_ENTER(func_800131F4);
    BLOCK(131F4);
    SP -= 32u;
    SW(SP + 20u, S1, 131F8);
    S1 = A0;
    SW(SP + 24u, RA, 13200);
    SW(SP + 16u, S0, 13204);
    S0 = 0;
    A0 = 0;
    RBLOCK(13210);
    A1 = 0;
    RCALL(0x80019A7Cu, 13218); /* card check */
    S0 += 1u;
    V1 = (V0 - 1u) < 2u;
    RIF(V1 != 0, 13240, 1322C);
    RBLOCK(1322C);
    V1 = SLT(S0, 3);
    A0 = 0;
    RIF(V1 != 0, 13210, 13238);
    RBLOCK(13238);
    RGOTO(132D4);
    RBLOCK(13240);
    V0 = 0x30u;
    S0 = 0x80077C0Au;
    SB(0x80077C0Au, V0, 13248);
    SB(0x80077C0Bu, V0, 13250);
    A0 = 0;
    A1 = 0;
    RCALL(0x800197C0u, 13264); /* directory */
    S0 = SAVE_NAME;
    A0 = V0;
    A1 = S0;
    RCALL(0x800198C0u, 13274); /* name search */
    {
        const uint32_t found_ = V0;
        V0 = 0xFFFFFFFCu;
        RIF(found_ != 0, 13284, 1327C);
    }
    RBLOCK(1327C);
    RGOTO(132D4);
    RBLOCK(13284);
    A0 = S0;
    A1 = CARD_BUFFER;
    A2 = 0x200u;
    RCALL(0x80019984u, 13298); /* the first block */
    {
        const uint32_t failed_ = V0;
        V0 = 0xFFFFFFFBu;
        RIF(failed_ != 0, 132D4, 132A0);
    }
    RBLOCK(132A0);
    A0 = CARD_BUFFER;
    A1 = 0x1FFu;
    RCALL(0x80019E40u, 132AC); /* byte sum */
    {
        const uint32_t sum_ = V0 & 0xFFu;
        V1 = LBU(CARD_BUFFER + 0x1FFu);
        V0 = 0xFFFFFFFBu;
        RIF(sum_ != V1, 132D4, 132C0);
    }
    RBLOCK(132C0);
    A0 = S1;
    A1 = CARD_BUFFER + 0x100u;
    A2 = 37;
    RCALL(0x8001391Cu, 132D0); /* 37 words of options */
    V0 = 1;
    RBLOCK(132D4);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

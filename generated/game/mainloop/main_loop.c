/* The game's main program and its frame: the start-up calls, the frame loop
 * over two buffers (ordering tables, packet buffers and model packet areas
 * alternate every frame), the frame flip with the mod runtime's instruction
 * hook before the second table is drawn, the cooperative task pass that the
 * vertical-blank watchdog ends, the task clean-up and the system start-up
 * that opens the watchdog's event. */
#include "generated/game/sdk_frame.h"

#include "runtime/dynamic/dynamic_services.h"

/* The main state and the fields these routines use. */
#define MAIN_STATE 0x800CE2ACu
#define OT_A 0x8010E9C8u      /* ordering-table headers of set A; set B 40 bytes on */
#define HANDLERS 0x80078E18u  /* per-port handler table */
#define PACKETS 0x800CEF8Cu   /* packet buffers, 24000 bytes each */
#define MODEL_AREA 0x8009E83Cu /* model packet areas, 97500 bytes each */
#define PAUSE_SPRITES 0x80079B4Cu
#define KERNEL_TABLES_PTR 0x8009DCECu

enum {
    C_11A0C = PSX_KCOST(6, 0),
    C_11A24 = PSX_KCOST(4, 0),
    C_11A34 = PSX_KCOST(2, 0),
    C_11A3C = PSX_KCOST(4, 0),
    C_11A4C = PSX_KCOST(2, 0),
    C_11A54 = PSX_KCOST(2, 0),
    C_11A5C = PSX_KCOST(4, 1),
    C_11A6C = PSX_KCOST(22, 2),
    C_11AC4 = PSX_KCOST(9, 1),
    C_11AE8 = PSX_KCOST(15, 1),
    C_11B24 = PSX_KCOST(4, 1),
    C_11B34 = PSX_KCOST(2, 0),
    C_11B3C = PSX_KCOST(2, 0),
    C_11B44 = PSX_KCOST(5, 1),
    C_11B58 = PSX_KCOST(11, 2),
    C_11B84 = PSX_KCOST(2, 0),
    C_11B8C = PSX_KCOST(2, 0),
    C_11B94 = PSX_KCOST(2, 0),
    C_11B9C = PSX_KCOST(4, 1),
    C_11BAC = PSX_KCOST(2, 0),
    C_11BB4 = PSX_KCOST(2, 0),
    C_11BBC = PSX_KCOST(5, 1),
    C_11BD0 = PSX_KCOST(2, 0),
    C_11BD8 = PSX_KCOST(2, 0),
    C_11BE0 = PSX_KCOST(4, 1),
    C_11BF0 = PSX_KCOST(2, 0),
    C_11BF8 = PSX_KCOST(4, 1),
    C_11C08 = PSX_KCOST(2, 0),
    C_11C10 = PSX_KCOST(2, 0),
    C_11C18 = PSX_KCOST(2, 0),
    C_11C20 = PSX_KCOST(8, 2),
    C_11C40 = PSX_KCOST(8, 2),
    C_11C60 = PSX_KCOST(2, 0),
    C_11C68 = PSX_KCOST(3, 1),
    C_11C74 = PSX_KCOST(4, 1),
    C_11C84 = PSX_KCOST(2, 0),
};

/* Never returns: start-up, then one pass of the loop per frame; a re-start
 * request (+0x39C) repeats the graphics start-up until it reads 0. */
PSX_ROUTINE(func_80011A0C) {
    PSX_ENTER(func_80011A0C);
    BLOCK(11A0C);
    SP -= 32u;
    SW(SP + 0x1Cu, RA, 11A10);
    SW(SP + 0x18u, S2, 11A14);
    SW(SP + 0x14u, S1, 11A18);
    SW(SP + 0x10u, S0, 11A20);
    RCALL(0x80058324u, 11A24);
    S0 = MAIN_STATE;
    RCALL(0x800126ECu, 11A34); /* system start-up */
    RCALL(0x80013070u, 11A3C); /* options */
    S1 = OT_A;
    S2 = HANDLERS;
    /* Graphics (re)start. */
    RBLOCK(11A4C);
    A0 = 15;
    RCALL(0x80024ECCu, 11A54);
    A0 = S0;
    RCALL(0x80012818u, 11A5C);
    V0 = LW(S0 + 0x39Cu);
    A0 = 0;
    RIF(V0 != 0, 11A4C, 11A6C);

    /* The frame: clear both tables of buffer i, reset the packet pointers. */
    RBLOCK(11A6C);
    A1 = 0;
    V0 = LW(S0 + 0x398u);
    V1 = V0;
    A2 = S1 + 20u * V1;
    V0 = LW(S0 + 0x378u) + 1u;
    SW(S0 + 0x378u, V0, 11A90);
    V0 = PACKETS + 24000u * V1;
    V1 = PACKETS;
    SW(S0 + 0x420u, V0, 11AC0);
    RCALL(0x8005EE18u, 11AC4);
    A0 = 0;
    V0 = S1 + 40u;
    A1 = 0;
    A2 = V0 + 20u * LW(S0 + 0x398u);
    RCALL(0x8005EE18u, 11AE8);
    V1 = LW(S0 + 0x398u);
    V0 = MODEL_AREA;
    A0 = MODEL_AREA + 97500u * V1;
    RCALL(0x8005EDBCu, 11B24);
    V0 = LH(S0 + 0x3B0u);
    RIF(V0 != 0, 11B44, 11B34);
    RBLOCK(11B34);
    A0 = S0;
    RCALL(0x80011FD0u, 11B3C); /* the game mode */
    RGOTO(11B8C);
    /* Paused: the sprite list on 16 frames of 32, then the pad scan. */
    RBLOCK(11B44);
    V0 = LW(S0 + 0x378u) & 0x10u;
    RIF(V0 == 0, 11B84, 11B58);
    RBLOCK(11B58);
    V1 = LW(0x800CE644u);
    A0 = PAUSE_SPRITES;
    V0 = S1 + 20u * V1;
    A2 = LW(V0 + 4u);
    A1 = 1;
    RCALL(0x80045618u, 11B84);
    RCALL(0x80011F0Cu, 11B8C);
    /* Scene and overlay passes, effects. */
    A0 = S0;
    RCALL(0x80014BA8u, 11B94);
    RCALL(0x80014534u, 11B9C);
    V0 = LHU(S0 + 4u);
    RIF(V0 == 0, 11BD8, 11BAC);
    RBLOCK(11BAC);
    RCALL(0x80055368u, 11BB4);
    RCALL(0x80055AC8u, 11BBC);
    V0 = LHU(S0 + 4u) & 2u;
    RIF(V0 != 0, 11BD8, 11BD0);
    RBLOCK(11BD0);
    RCALL(0x80053B34u, 11BD8);
    RCALL(0x8002954Cu, 11BE0); /* CD loader status */
    /* Tasks, whose pass the vertical-blank watchdog ends; then the flip. */
    A1 = LW(S0 + 0x360u);
    A0 = S0;
    SB(S0 + 0x4D4u, V0, 11BEC);
    RCALL(0x80011D94u, 11BF0);
    A0 = S0;
    RCALL(0x80011CA8u, 11BF8);
    A0 = LW(S0 + 0x4D0u);
    RIF(SLT(A0, 0), 11C18, 11C08);
    RBLOCK(11C08);
    RCALL(0x80024ECCu, 11C10); /* the deferred sound request */
    V0 = 0xFFFFFFFFu;
    SW(S0 + 0x4D0u, V0, 11C14);
    RBLOCK(11C18);
    RCALL(0x800279C8u, 11C20); /* one step of the CD loader */
    /* The two per-port handlers of the table. */
    V0 = LH(S0 + 0x328u);
    A0 = S0;
    V0 = LW(S2 + (V0 << 2));
    A1 = 0;
    RCALL(V0, 11C40);
    V0 = LH(S0 + 0x32Au);
    A0 = S0;
    V0 = LW(S2 + (V0 << 2));
    A1 = 1;
    RCALL(V0, 11C60);
    A0 = S0;
    RCALL(0x80013798u, 11C68);
    A1 = LW(S0 + 0x360u);
    A0 = S0;
    RCALL(0x80011DFCu, 11C74); /* task clean-up */
    V0 = LW(S0 + 0x39Cu);
    A0 = 0;
    RIF(V0 == 0, 11A6C, 11C84);
    RBLOCK(11C84);
    RGOTO(11A4C);
}

enum {
    C_11CA8 = PSX_KCOST(6, 0),
    C_11CC0 = PSX_KCOST(8, 1),
    C_11CE0 = PSX_KCOST(10, 1),
    C_11D08 = PSX_KCOST(11, 2),
    C_11D34 = PSX_KCOST(11, 2),
    C_11D60 = PSX_KCOST(8, 1),
    C_11D80 = PSX_KCOST(5, 2),
};

/* The guest instruction at the flip's second draw call: jal 0x8005A254. */
#define FLIP_HOOK_PC 0x80011D58u
#define FLIP_HOOK_WORD 0x0C016895u

/* Environments of buffer i, table B[i] then table A[i] drawn, buffer index
 * toggled. The mod runtime sees the second draw call before it is made, with
 * a0 already the entry to draw. */
PSX_ROUTINE(func_80011CA8) {
    PSX_ENTER(func_80011CA8);
    BLOCK(11CA8);
    SP -= 32u;
    SW(SP + 24u, S0, 11CAC);
    S0 = A0;
    SW(SP + 28u, RA, 11CB4);
    A0 = 1;
    RCALL(0x80059850u, 11CC0); /* GPU reset, level 1 */
    V0 = LW(S0 + 0x398u);
    A0 = S0 + 192u + 20u * V0;
    RCALL(0x8005A3C4u, 11CE0); /* display environment */
    V0 = LW(S0 + 0x398u);
    A0 = S0 + 8u + 92u * V0;
    RCALL(0x8005A2C8u, 11D08); /* drawing environment */
    V1 = LW(S0 + 0x398u);
    V0 = 20u * V1;
    AT = 0x8010EA00u + V0;
    A0 = LW(AT);
    RCALL(0x8005A254u, 11D34); /* table B */
    V1 = LW(S0 + 0x398u);
    V0 = 20u * V1;
    AT = 0x8010E9D8u + V0;
    A0 = LW(AT);
    {
        const PsxDynamicHostServices* h = psx_dynamic_host_services();
        if (h->mod_instruction) h->mod_instruction(ctx, FLIP_HOOK_PC, FLIP_HOOK_WORD);
    }
    RCALL(0x8005A254u, 11D60); /* table A */
    A0 = 0xF2000001u;
    V0 = LW(S0 + 0x398u);
    SH(S0 + 0x3C0u, 0, 11D6C);
    SB(S0 + 0x425u, 0, 11D70);
    V0 ^= 1u;
    SW(S0 + 0x398u, V0, 11D7C);
    RCALL(0x800585B0u, 11D80); /* hardware timer 1 stopped */
    RA = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 32u;
    RETURN();
}

enum {
    C_11D94 = PSX_KCOST(8, 0),
    C_11DB4 = PSX_KCOST(2, 0),
    C_11DBC = PSX_KCOST(4, 1),
    C_11DCC = PSX_KCOST(1, 1),
    C_11DD0 = PSX_KCOST(4, 1),
    C_11DE0 = PSX_KCOST(7, 3),
};

/* Task pass: each task's thread in list order, then a busy wait until the
 * watchdog clears the pass flag (+0x334) at a vertical blank. */
PSX_ROUTINE(func_80011D94) {
    PSX_ENTER(func_80011D94);
    BLOCK(11D94);
    SP -= 32u;
    SW(SP + 20u, S1, 11D98);
    S1 = A0;
    SW(SP + 16u, S0, 11DA0);
    V0 = 1;
    S0 = A1;
    SW(SP + 24u, RA, 11DAC);
    SH(S1 + 0x334u, V0, 11DB0);
    RBLOCK(11DB4);
    RIF(S0 == 0, 11DD0, 11DBC);
    RBLOCK(11DBC);
    SW(S1 + 0x368u, S0, 11DBC);
    A0 = LW(S0 + 8u);
    RCALL(0x80058608u, 11DCC); /* ChangeThread */
    S0 = LW(S0);
    RBLOCK(11DD0);
    V0 = LH(S1 + 0x334u);
    RIF(V0 != 0, 11DB4, 11DE0);
    RBLOCK(11DE0);
    SW(S1 + 0x368u, 0, 11DE0);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_11EA0 = PSX_KCOST(9, 2),
    C_11EC4 = PSX_KCOST(4, 0),
    C_11ED4 = PSX_KCOST(8, 3),
    C_11EF4 = PSX_KCOST(2, 0),
};

/* Vertical-blank watchdog (an event handler): counts blanks; while a pass
 * runs and the count has reached 2, ends the pass (flag and count to 0 in one
 * word) and makes the main thread the kernel's current thread, so the return
 * from the interrupt resumes it. */
PSX_ROUTINE(func_80011EA0) {
    PSX_ENTER(func_80011EA0);
    BLOCK(11EA0);
    V0 = LHU(0x800CE5E2u);
    V1 = LH(0x800CE5E0u);
    AT = 0x800D0000u;
    V0 += 1u;
    SH(0x800CE5E2u, V0, 11EB8);
    V0 <<= 16;
    RIF(V1 == 0, 11EF4, 11EC4);
    RBLOCK(11EC4);
    V0 = ((int32_t)V0 >> 16) < 2;
    RIF(V0 != 0, 11EF4, 11ED4);
    RBLOCK(11ED4);
    V0 = LW(KERNEL_TABLES_PTR);
    AT = 0x800D0000u;
    SW(0x800CE5E0u, 0, 11EE0);
    V1 = LW(V0 + 8u);
    V0 = LW(V0 + 16u);
    SW(V1, V0, 11EF0);
    RBLOCK(11EF4);
    RETURN();
}

enum {
    C_11DFC = PSX_KCOST(9, 0),
    C_11E20 = PSX_KCOST(2, 0),
    C_11E28 = PSX_KCOST(8, 2),
    C_11E48 = PSX_KCOST(3, 1),
    C_11E54 = PSX_KCOST(2, 0),
    C_11E5C = PSX_KCOST(5, 1),
    C_11E70 = PSX_KCOST(4, 1),
    C_11E80 = PSX_KCOST(8, 5),
};

/* Task clean-up: a task whose status is 16 has its thread closed, its record
 * freed and status 17. Freeing puts the record at the front of the free list,
 * so the walk goes on along the free list after it (guest behaviour). */
PSX_ROUTINE(func_80011DFC) {
    PSX_ENTER(func_80011DFC);
    BLOCK(11DFC);
    SP -= 40u;
    SW(SP + 20u, S1, 11E00);
    S1 = A0;
    SW(SP + 16u, S0, 11E08);
    S0 = A1;
    SW(SP + 32u, RA, 11E10);
    SW(SP + 28u, S3, 11E14);
    SW(SP + 24u, S2, 11E1C);
    RIF(S0 == 0, 11E80, 11E20);
    RBLOCK(11E20);
    S2 = 17;
    S3 = 16;
    RBLOCK(11E28);
    V0 = LH(S0 + 12u);
    V0 = S1 + (V0 << 1);
    V0 = LH(V0 + 0x370u);
    RIF(V0 != S3, 11E70, 11E48);
    RBLOCK(11E48);
    A0 = LW(S0 + 8u);
    RCALL(0x800585E8u, 11E54); /* CloseThread */
    A0 = S0;
    RCALL(0x800189D0u, 11E5C); /* record to the free list */
    V0 = LH(S0 + 12u);
    V0 = S1 + (V0 << 1);
    SH(V0 + 0x370u, S2, 11E6C);
    RBLOCK(11E70);
    S0 = LW(S0);
    RIF(S0 != 0, 11E28, 11E80);
    RBLOCK(11E80);
    RA = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 40u;
    RETURN();
}

enum {
    C_126EC = PSX_KCOST(4, 0),
    C_126FC = PSX_KCOST(2, 0),
    C_12704 = PSX_KCOST(6, 0),
    C_1271C = PSX_KCOST(2, 0),
    C_12724 = PSX_KCOST(4, 0),
    C_12734 = PSX_KCOST(2, 0),
    C_1273C = PSX_KCOST(2, 0),
    C_12744 = PSX_KCOST(7, 0),
    C_12760 = PSX_KCOST(8, 0),
    C_12780 = PSX_KCOST(6, 1),
    C_12798 = PSX_KCOST(4, 1),
    C_127A8 = PSX_KCOST(5, 0),
    C_127BC = PSX_KCOST(5, 0),
    C_127D0 = PSX_KCOST(3, 0),
    C_127DC = PSX_KCOST(3, 0),
    C_127E8 = PSX_KCOST(2, 0),
    C_127F0 = PSX_KCOST(4, 0),
    C_12800 = PSX_KCOST(2, 0),
    C_12808 = PSX_KCOST(4, 1),
};

/* System start-up: CD, sound, pads, memory cards and audio; inside one
 * critical section the vertical-blank event (handler: the watchdog) and the
 * root-counter-1 event are opened and enabled and both counters set and
 * started; then the drawing-complete callback and the model-drawing table. */
PSX_ROUTINE(func_800126EC) {
    PSX_ENTER(func_800126EC);
    BLOCK(126EC);
    SP -= 24u;
    SW(SP + 16u, RA, 126F0);
    RCALL(0x8006766Cu, 126FC); /* CD-ROM library */
    RCALL(0x8006EA98u, 12704); /* sound library */
    A0 = 0x800DCEACu;
    A1 = 0x22u;
    A2 = 0x800DCECEu;
    A3 = 0x22u;
    RCALL(0x80077B5Cu, 1271C); /* controller driver: two receive buffers */
    RCALL(0x80077B7Cu, 12724);
    A0 = MAIN_STATE;
    RCALL(0x80019420u, 12734); /* memory-card module */
    RCALL(0x80024CBCu, 1273C); /* audio layer */
    RCALL(0x80058408u, 12744); /* critical section in */
    A0 = 0xF2000003u;
    A1 = 2;
    A2 = 0x1000u;
    A3 = 0x80011EA0u;
    RCALL(0x80058648u, 12760); /* OpenEvent: vertical blank, the watchdog */
    SW(0x800CE5E4u, V0, 12774);
    A0 = 0xF2000001u;
    A1 = 2;
    A2 = 0x2000u;
    A3 = 0;
    RCALL(0x80058648u, 12780); /* OpenEvent: root counter 1, flag only */
    A0 = LW(0x800CE5E4u);
    SW(0x800CE5E8u, V0, 1278C);
    RCALL(0x80058448u, 12798); /* EnableEvent */
    A0 = LW(0x800CE5E8u);
    RCALL(0x80058448u, 127A8);
    A0 = 0xF2000003u;
    A1 = 1;
    A2 = 0x1000u;
    RCALL(0x80058468u, 127BC); /* counter 3: no such counter, no change */
    A0 = 0xF2000001u;
    A1 = 0xF8u;
    A2 = 0x1000u;
    RCALL(0x80058468u, 127D0); /* counter 1: target 248 */
    A0 = 0xF2000003u;
    RCALL(0x80058540u, 127DC);
    A0 = 0xF2000001u;
    RCALL(0x80058540u, 127E8);
    RCALL(0x80058678u, 127F0); /* critical section out */
    A0 = 0x80011EFCu;
    RCALL(0x80059BF8u, 12800); /* drawing-complete callback */
    RCALL(0x80015EE8u, 12808); /* model-drawing table */
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* The stage set-up dispatch: the clear-all choice (one draw for a choice of
 * 2 or more), the round block's stage words reset, the stage's handler
 * through the game's table, the tile grid, and the clearing of the first
 * twelve object records. The blocks, registers and frame are the guest
 * code's. s0 = the stage number, then the record; s1 = i; s2 = clear all. */
#include "generated/game/play.h"

#define STAGE_WORD 0x800DB0E0u
#define CLEAR_CHOICE 0x800DCD6Fu
#define STAGE_HANDLERS 0x80079418u
#define F_TILE_GRID 0x80053430u
#define F_SCAN_LOOK 0x80030858u
#define F_COUNT_REMOVED 0x80039DA8u
#define F_RELEASE 0x8002F88Cu

enum {
    C_30A0C = PSX_KSPAN(G(30A0C), G(30A34), 1),
    C_30A34 = PSX_KSPAN(G(30A34), G(30A40), 0),
    C_30A40 = PSX_KSPAN(G(30A40), G(30A48), 0),
    C_30A48 = PSX_KSPAN(G(30A48), G(30A54), 0),
    C_30A54 = PSX_KSPAN(G(30A54), G(30A58), 0),
    C_30A58 = PSX_KSPAN(G(30A58), G(30A5C), 0),
    C_30A5C = PSX_KSPAN(G(30A5C), G(30A90), 0),
    C_30A90 = PSX_KSPAN(G(30A90), G(30AA0), 0),
    C_30AA0 = PSX_KSPAN(G(30AA0), G(30AC4), 1),
    C_30AC4 = PSX_KSPAN(G(30AC4), G(30ACC), 0),
    C_30ACC = PSX_KSPAN(G(30ACC), G(30AD4), 0),
    C_30AD4 = PSX_KSPAN(G(30AD4), G(30ADC), 0),
    C_30ADC = PSX_KSPAN(G(30ADC), G(30AE4), 0),
    C_30AE4 = PSX_KSPAN(G(30AE4), G(30AF8), 2),
    C_30AF8 = PSX_KSPAN(G(30AF8), G(30B00), 0),
    C_30B00 = PSX_KSPAN(G(30B00), G(30B10), 0),
    C_30B10 = PSX_KSPAN(G(30B10), G(30B2C), 4),
};

PSX_ROUTINE(func_80030A0C) {
    PSX_ENTER(func_80030A0C);
    BLOCK(30A0C);
    FRAME_OPEN(0x20u, 0x10u, 3, 0, 30A0C);
    S0 = A0;
    V1 = LBU(CLEAR_CHOICE);
    if (V1 == 1u) RGOTO(30A54);
    RBLOCK(30A34);
    S2 = 0u;
    if (V1 == 0u) RGOTO(30A58);
    RBLOCK(30A40);
    RCALL(F_RANDOM, 30A48);
    if ((V0 & 1u) == 0u) RGOTO(30A58);
    RBLOCK(30A54);
    S2 = 1u;
    RBLOCK(30A58);
    RBLOCK(30A5C);
    SW(STAGE_WORD, S0, 30A5C);
    SW(STAGE_WORD + 4u, 0u, 30A5C);
    SB(0x800DB0FEu, 0x80u, 30A5C);
    SB(0x800DB0FDu, 0x80u, 30A5C);
    SB(0x800DB0FCu, 0x80u, 30A5C);
    V1 = 0x800DB11Cu;
    V0 = 7u;
    RBLOCK(30A90);
    SW(V1, 0u, 30A90);
    V1 -= 4u;
    V0 -= 1u;
    if (!SLT(V0, 0u)) RGOTO(30A90);
    RBLOCK(30AA0);
    if (S0 > 7u) {
        /* The table has eight entries; a word of the next table is no
         * handler. */
        psx_play_note_guard(G(30AA0), "stage");
        S0 = OBJECT_BASE;
        S1 = 0u;
        RGOTO(30AC4);
    }
    V0 = LW(STAGE_HANDLERS + 4u * S0);
    S0 = OBJECT_BASE;
    S1 = 0u;
    A0 = STAGE_WORD;
    RCALL(V0, 30AC4);
    RCALL(F_TILE_GRID, 30ACC);
    A0 = S0;
    RCALL(F_SCAN_LOOK, 30AD4);
    if (!SLT(V0, 0u)) RGOTO(30AE4);
    RBLOCK(30ADC);
    if (S2 == 0u) RGOTO(30B00);
    RBLOCK(30AE4);
    A0 = LHU(LW(S0 + R_NODE) + N_TYPE);
    RCALL(F_COUNT_REMOVED, 30AF8);
    A0 = S0;
    RCALL(F_RELEASE, 30B00);
    S1 += 1u;
    S0 += 0x80u;
    if (SLT(S1, 12u)) RGOTO(30ACC);
    RBLOCK(30B10);
    FRAME_CLOSE(0x20u, 0x10u, 3, 0);
    RETURN();
}

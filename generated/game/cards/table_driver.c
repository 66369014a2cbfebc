/* The per-frame driver of the mode with two handler tables: the background
 * effect, the mode's two sprites, then the handler of the mode state word
 * from the table the play kind byte chooses (0 the first, any other value
 * the second), with the game record and the screen work record. */
#include "cards.h"

#define FIRST_HANDLERS 0x80078F20u
#define SECOND_HANDLERS 0x80078F2Cu
#define MODE_SPRITES 0x80079A98u
#define F_BACKGROUND_EFFECT 0x80055EB8u

enum {
    C_4E168 = PSX_KCOST(6, 0),
    C_4E178 = PSX_KCOST(12, 2),
    C_4E1AC = PSX_KCOST(24, 4),
    C_4E220 = PSX_KCOST(4, 2),
};

PSX_ROUTINE(func_8004E168) {
    PSX_ENTER(func_8004E168);
    BLOCK(4E168);
    SP -= 24u;
    SAVE(20u, RA, 4E16C);
    SAVE(16u, S0, 4E170);
    RCALL(F_BACKGROUND_EFFECT, 4E178);
    A0 = MODE_SPRITES;
    A1 = 2u;
    A2 = OT_B_FIRST();
    RCALL(F_SPRITES, 4E1AC);
    S0 = LBU(PLAY_RULE) == 0u ? FIRST_HANDLERS : SECOND_HANDLERS;
    V0 = LW(S0 + (LW(STATE_WORD) << 2));
    A0 = PLAY;
    A1 = LW(RESULT_NODE_WORD);
    RCALL(V0, 4E220);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

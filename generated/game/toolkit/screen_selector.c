/* The counter screens' step of the stage scene: runs the screen state
 * machine of the counter zone that fired last (the screen record's
 * selector) and moves the mode on once the machine has raised its done
 * flag.
 *
 * Only the entry is given: call returns are synthetic (../README.md), the
 * charges estimates. */
#include "menu_toolkit.h"

#define MODE_STATE 0x800CE634u
#define SUB_DONE 0x800CE640u
#define M_ITEM_SHOP 0x8005007Cu
#define M_SHOP 0x800502D8u
#define M_PANEL_MENU 0x8005076Cu
#define M_AWARD_MENU 0x80050940u

enum {
    C_4F23C = PSX_KCOST(10, 1),
    C_4F240 = PSX_KCOST(6, 2),
    C_4F244 = PSX_KCOST(6, 2),
    C_4F248 = PSX_KCOST(6, 2),
    C_4F24C = PSX_KCOST(6, 2),
};

/* a0, a1 go on to the machine unchanged; a selector outside 0..3 runs none,
 * and the done flag is tested all the same. */
PSX_ROUTINE(func_8004F23C) {
    PSX_ENTER(func_8004F23C);
    BLOCK(4F23C);
    SP -= 0x18u;
    SAVE(0x10u, RA, 4F23C);
    V0 = LW(A1 + 0x74u);
    if (V0 == 1u) {
        SCALL(M_SHOP, 4F240);
    } else if (SLT(V0, 2u)) {
        if (V0 == 0u) {
            SCALL(M_ITEM_SHOP, 4F244);
        }
    } else if (V0 == 2u) {
        SCALL(M_PANEL_MENU, 4F248);
    } else if (V0 == 3u) {
        SCALL(M_AWARD_MENU, 4F24C);
    }
    V0 = 0u;
    if (LW(SUB_DONE) != 0u) {
        V0 = LW(MODE_STATE) + 1u;
        SW(MODE_STATE, V0, 4F24C);
    }
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

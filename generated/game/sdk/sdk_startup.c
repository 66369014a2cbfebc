/* The game executable's entry (uninitialised data cleared, stack, global
 * pointer and kernel heap set, then the game's main) and the one composite
 * among the kernel-call stubs: acknowledging a new memory card. */
#include "generated/game/sdk_frame.h"

#define BSS_START 0x8009DDB4u
#define BSS_END 0x8012B370u
#define RA_SAVE 0x8009DDC4u
#define GAME_MAIN 0x80011A0Cu

enum {
    C_5832C = PSX_KSPAN(0x5832C, 0x5833C, 0),
    C_5833C = PSX_KSPAN(0x5833C, 0x58350, 0),
    C_58350 = PSX_KSPAN(0x58350, 0x583C0, 2),
    C_583C0 = PSX_KSPAN(0x583C0, 0x583D4, 1),
    C_583D4 = PSX_KSPAN(0x583D4, 0x583E8, 0),
};

PSX_ROUTINE(func_8005832C) {
    PSX_ENTER(func_8005832C);
    BLOCK(5832C);
    V0 = BSS_START;
    V1 = BSS_END;
    /* The BSS loop: one word per pass, each pass through the check. */
    RBLOCK(5833C);
    SW(V0, 0, 5833C);
    V0 += 4u;
    AT = V0 < V1;
    RIF(AT != 0, 5833C, 58350);
    RBLOCK(58350);
    V0 = LW(0x800583DCu); /* top of RAM, a data word of this routine's own area */
    SP = V0 | 0x80000000u;
    T0 = 0x80000000u;
    V1 = LW(0x8009D264u); /* stack size */
    A1 = V0 - 0x0012B370u - V1;
    A0 = 0x0012B370u | T0;
    AT = 0x800A0000u;
    SW(RA_SAVE, RA, 5838C);
    A0 += 4u;
    GP = 0x8009DCC8u;
    FP = SP;
    RCALL(0x80058628u, 583C0); /* kernel heap: A0:39 */
    RA = LW(RA_SAVE);          /* replaced at once by the call */
    RCALL(GAME_MAIN, 583D4);
    /* The five words up to the next routine, a data word among them, only
     * cost their cycles; then the close-event stub follows. */
    PSX_FALL_THROUGH(func_800583E8);
}

enum {
    C_586F8 = PSX_KSPAN(0x586F8, 0x58708, 0),
    C_58708 = PSX_KSPAN(0x58708, 0x58718, 1),
    C_58718 = PSX_KSPAN(0x58718, 0x58728, 1),
};

/* New card in port a0: B0:50, then B0:4E with (port, 0x3F, 0); v0 is the
 * latter's. */
PSX_ROUTINE(func_800586F8) {
    PSX_ENTER(func_800586F8);
    BLOCK(586F8);
    SP -= 32u;
    SW(SP + 28u, RA, 586FC);
    SW(SP + 32u, A0, 58704);
    RCALL(0x80058778u, 58708);
    A0 = LW(SP + 32u);
    A1 = 0x3Fu;
    A2 = 0;
    RCALL(0x80058728u, 58718);
    RA = LW(SP + 28u);
    SP += 32u;
    RETURN();
}

/* The set-up sub-state of the game mode that starts the splitting
 * character: record 1 made a kind-0x0E character, two tasks run one after
 * the other, then the play block's values and game mode 4. */
#include "objects.h"

#define SUB_STATE 0x800CE63Cu
#define TASK_STATUS(i) (0x800CE61Cu + 2u * (i))

enum { /* charges: func_80037714 */
    C_37714 = PSX_KSPAN(0x37714, 0x37734, 1),
    C_37734 = PSX_KSPAN(0x37734, 0x37754, 0),
    C_37754 = PSX_KSPAN(0x37754, 0x37774, 1),
    C_37774 = PSX_KSPAN(0x37774, 0x37780, 0),
    C_37780 = PSX_KSPAN(0x37780, 0x377A4, 2),
    C_377A4 = PSX_KSPAN(0x377A4, 0x377B4, 0),
    C_377B4 = PSX_KSPAN(0x377B4, 0x377D8, 1),
    C_377D8 = PSX_KSPAN(0x377D8, 0x377FC, 2),
    C_377FC = PSX_KSPAN(0x377FC, 0x3782C, 1),
    C_3782C = PSX_KSPAN(0x3782C, 0x3783C, 1),
};

/* a0 = the play block. Sub-state 0 starts the first task; 1 starts the
 * second once the first has ended (status 0x11); later ones, once the
 * awaited task has ended, set the round variant 7, the flag bit, the stage
 * byte 6 and the round byte 0 and switch to game mode 4. */
PSX_ROUTINE(func_80037714) {
    PSX_ENTER(func_80037714);
    BLOCK(37714);
    SP -= 0x18u;
    SAVE(0x10u, RA, 37714);
    V1 = LW(SUB_STATE);
    RIF(V1 != 0, 37774, 37734);
    RBLOCK(37734);
    SB(CHAR_SIDES + 24u + 0x15u, 0x0Eu, 3773C);
    SB(A0 + 0x39u, 2u, 37744);
    A0 = 0x80023C54u;
    RCALL(F_TASK_START_PARAMS, 37754);
    SW(SUB_STATE, LW(SUB_STATE) + 1u, 37764);
    RGOTO(3782C);
    RBLOCK(37774);
    RIF(V1 != 1u, 377D8, 37780);
    RBLOCK(37780);
    V0 = LH(TASK_STATUS(LH(WAIT_TASK)));
    RIF(V0 != 0x11u, 3782C, 377A4);
    RBLOCK(377A4);
    A0 = 0x8002420Cu;
    A1 = 0;
    A2 = 0;
    RCALL(F_TASK_START, 377B4);
    SH(WAIT_TASK, V0, 377B8);
    SW(SUB_STATE, LW(SUB_STATE) + 1u, 377C8);
    RGOTO(3782C);
    RBLOCK(377D8);
    V0 = LH(TASK_STATUS(LH(WAIT_TASK)));
    RIF(V0 != 0x11u, 3782C, 377FC);
    RBLOCK(377FC);
    SW(ROUND_VARIANT, 7u, 37800);
    SB(0x800DB05Au, LBU(0x800DB05Au) | 2u, 37810);
    SB(A0 + 0x1C4Du, 6u, 37814);
    SB(A0 + 0x1CDFu, 0, 37818);
    A0 = 4u;
    RCALL(F_MODE_SET, 3782C);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

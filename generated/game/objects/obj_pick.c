/* The random object pick and the drop counts of the object types. */
#include "objects.h"

/* ---- Random object pick -------------------------------------------------------- */

enum { /* charges: func_80037B58 */
    C_37B58 = PSX_KSPAN(0x37B58, 0x37B68, 0),
    C_37B68 = PSX_KSPAN(0x37B68, 0x37BC0, 2),
    C_37BC0 = PSX_KSPAN(0x37BC0, 0x37BD0, 1),
    C_37BD0 = PSX_KSPAN(0x37BD0, 0x37BD8, 0),
    C_37BD8 = PSX_KSPAN(0x37BD8, 0x37BE0, 0),
    C_37BE0 = PSX_KSPAN(0x37BE0, 0x37BF0, 1),
};

/* One draw among the first 24 object records: v0 = the record when it is in
 * use, in state 0 and without flag 0x40, else 0. The flag and state are read
 * before the part is tested, as the guest does. */
PSX_ROUTINE(func_80037B58) {
    PSX_ENTER(func_80037B58);
    BLOCK(37B58);
    SP -= 0x18u;
    SAVE(0x10u, RA, 37B58);
    RCALL(F_RANDOM, 37B68);
    MULT(V0, 0x2AAAAAABu);
    MFHI(V1);
    V1 = SRA(V1, 2) - SRA(V0, 31);
    V1 = V0 - V1 * 24u;
    A0 = OBJECTS + (V1 << 7);
    A1 = LW(A0 + R_PART);
    V0 = LHU(A1 + P_FLAGS) & 0x40u;
    RIF(V0 != 0, 37BD8, 37BC0);
    RBLOCK(37BC0);
    V0 = LH(A1 + P_STATE);
    RIF(V0 != 0, 37BD8, 37BD0);
    RBLOCK(37BD0);
    V0 = A0;
    RIF(A1 != 0, 37BE0, 37BD8);
    RBLOCK(37BD8);
    V0 = 0;
    RBLOCK(37BE0);
    LOAD(RA, 0x10u);
    SP += 0x18u;
    RETURN();
}

/* ---- Drop counts --------------------------------------------------------------- */

enum { /* charges: func_80039DA8 */
    C_39DA8 = PSX_KSPAN(0x39DA8, 0x39DB8, 0),
    C_39DB8 = PSX_KSPAN(0x39DB8, 0x39DD4, 1),
    C_39DD4 = PSX_KSPAN(0x39DD4, 0x39DDC, 0),
};

/* The drop count of type a0 (0 to 4) raised by 1, wrapping; v0 = the sum
 * before the wrap, or 0 for any other type. a0 is left at the type - 1. */
PSX_ROUTINE(func_80039DA8) {
    PSX_ENTER(func_80039DA8);
    BLOCK(39DA8);
    A0 -= 1u;
    V0 = 0;
    RIF(!SLT(A0, 4u), 39DD4, 39DB8);
    RBLOCK(39DB8);
    V0 = LBU(DROP_COUNTS + 1u + A0) + 1u;
    SB(DROP_COUNTS + 1u + A0, V0, 39DCC);
    RBLOCK(39DD4);
    RETURN();
}

enum { /* charges: func_80039DDC */
    C_39DDC = PSX_KSPAN(0x39DDC, 0x39DEC, 0),
    C_39DEC = PSX_KSPAN(0x39DEC, 0x39DFC, 1),
    C_39DFC = PSX_KSPAN(0x39DFC, 0x39E0C, 0),
    C_39E0C = PSX_KSPAN(0x39E0C, 0x39E10, 0),
    C_39E10 = PSX_KSPAN(0x39E10, 0x39E18, 0),
};

/* v0 = the lowest type 1 to 5 with a drop count left, or -1; a0 is left at
 * the play block. */
PSX_ROUTINE(func_80039DDC) {
    PSX_ENTER(func_80039DDC);
    BLOCK(39DDC);
    A0 = PLAY;
    V0 = 1u;
    RBLOCK(39DEC);
    V1 = LBU(A0 + 0x1CD5u + V0);
    RIF(V1 != 0, 39E10, 39DFC);
    RBLOCK(39DFC);
    V0 += 1u;
    RIF(SLT(V0, 6u), 39DEC, 39E0C);
    RBLOCK(39E0C);
    V0 = 0xFFFFFFFFu;
    RBLOCK(39E10);
    RETURN();
}

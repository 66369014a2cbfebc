/* Root counters 0-2 and the vertical blank: first handlers that turn a
 * pending source into event 0xF2000000 + n, second handlers that acknowledge
 * it and end the exception while the source's auto-end flag is set, the
 * installer of the four chain elements and the counter services. */
#include "zovirarodu_routines.h"

#include "guest_registers.h"
#define IO 0xBF800000u
#define I_STAT_K1 0xBF801070u
#define I_MASK_K1 0xBF801074u

/* Body of a source's first handler: blocks test I_MASK [e, t), test I_STAT
 * [t, c), call the delivery [c, b) returning at b, return 1 [b, z), return 0
 * [z, end). */
#define RCNT_FIRST(E, T, C, B, Z, END, BIT, CLASS, STORE_RA)                          \
    do {                                                                             \
        PSX_ENTER(Zovirarodu_func_##E);                                              \
        PSX_BLOCK(PSX_KSPAN(0x##E, 0x##T, 1));                                       \
        V1 = IO;                                                                     \
        PSX_LW(V0, I_MASK_K1, 0x##E + 4u);                                           \
        V0 &= (BIT);                                                                 \
        PSX_GOTO_IF(V0 == 0, L_##Z, 0x##Z, 0x##T);                                   \
    L_##T:                                                                           \
        PSX_BLOCK(PSX_KSPAN(0x##T, 0x##C, 1));                                       \
        A0 = 0xF2000000u;                                                            \
        PSX_LW(V0, I_STAT_K1, 0x##T + 4u);                                           \
        V0 &= (BIT);                                                                 \
        if ((BIT) == 0x10u) A1 = 2;                                                  \
        PSX_GOTO_IF(V0 == 0, L_##Z, 0x##Z, 0x##C);                                   \
    L_##C:                                                                           \
        PSX_BLOCK(PSX_KSPAN(0x##C, 0x##B, 0));                                       \
        SP -= 24u;                                                                   \
        A1 = 2;                                                                      \
        PSX_SW(SP + 20u, RA, (STORE_RA));                                            \
        A0 = (CLASS);                                                                \
        PSX_CALL(0x2610u, 0x##B);                                                    \
    L_##B:                                                                           \
        PSX_BLOCK(PSX_KSPAN(0x##B, 0x##Z, 1));                                       \
        PSX_LW(RA, SP + 20u, 0x##B);                                                 \
        SP += 24u;                                                                   \
        V0 = 1;                                                                      \
        PSX_JUMP(RA);                                                                \
    L_##Z:                                                                           \
        PSX_BLOCK(PSX_KSPAN(0x##Z, 0x##END, 0));                                     \
        PSX_JUMP(RA);                                                                \
    } while (0)

PSX_ROUTINE(Zovirarodu_func_00001A74) {
    RCNT_FIRST(00001A74, 00001A8C, 00001AA0, 00001AB4, 00001AC4, 00001ACC, 0x01u, 0xF2000003u, 0x1AA8u);
}
PSX_ROUTINE(Zovirarodu_func_00001ACC) {
    RCNT_FIRST(00001ACC, 00001AE4, 00001AF8, 00001B0C, 00001B1C, 00001B24, 0x40u, 0xF2000002u, 0x1B00u);
}
PSX_ROUTINE(Zovirarodu_func_00001B24) {
    RCNT_FIRST(00001B24, 00001B3C, 00001B50, 00001B64, 00001B74, 00001B7C, 0x20u, 0xF2000001u, 0x1B58u);
}
PSX_ROUTINE(Zovirarodu_func_00001B7C) {
    RCNT_FIRST(00001B7C, 00001B94, 00001BA8, 00001BB8, 00001BC8, 00001BD0, 0x10u, 0xF2000000u, 0x1BACu);
}

enum { C_ONE = PSX_KCOST(1, 0) };

/* Acknowledge the source (I_STAT = ack) and end the exception in the
 * restore, which does not come back here. */
#define RCNT_END(ACK, SAVE_RA_PC, STORE_PC, RETURN_PC)       \
    do {                                                     \
        PSX_SW(SP + 20u, RA, (SAVE_RA_PC));                  \
        PSX_SW(I_STAT_K1, (ACK), (STORE_PC));                \
        PSX_CALL(0x29CCu, (RETURN_PC));                      \
    } while (0)

/* Vertical blank, flag 0x6508. */
PSX_ROUTINE(Zovirarodu_func_00001BD0) {
    PSX_ENTER(Zovirarodu_func_00001BD0);
    PSX_BLOCK(PSX_KSPAN(0x1BD0, 0x1BE4, 1));
    {
        uint32_t flag;
        PSX_LW(flag, 0x6508u, 0x1BD4u);
        V0 = IO; /* delay slot */
        PSX_GOTO_IF(flag == 0, L_00001BFC, 0x1BFCu, 0x1BE4u);
    }
L_00001BE4:
    PSX_BLOCK(PSX_KSPAN(0x1BE4, 0x1BFC, 0));
    SP -= 24u;
    V1 = 0xFFFFFFFEu;
    RCNT_END(V1, 0x1BECu, 0x1BF0u, 0x1BFCu);
L_00001BFC:
    PSX_BLOCK(PSX_KSPAN(0x1BFC, 0x1C00, 0));
    PSX_BLOCK(C_ONE); /* the delay slot 0x1C00 */
    PSX_JUMP(RA);
}
PSX_ROUTINE(Zovirarodu_func_00001C00) {
    PSX_ENTER(Zovirarodu_func_00001C00);
    PSX_BLOCK(C_ONE);
    PSX_JUMP(0x1C04u);
}

/* Root counter 2, flag 0x6504. */
PSX_ROUTINE(Zovirarodu_func_00001C04) {
    PSX_ENTER(Zovirarodu_func_00001C04);
    PSX_BLOCK(PSX_KSPAN(0x1C04, 0x1C14, 1));
    PSX_LW(V0, 0x6504u, 0x1C08u);
    const int off = V0 == 0;
    PSX_BLOCK(C_ONE); /* the delay slot 0x1C14 */
    V0 = IO;
    PSX_JUMP(off ? 0x1C30u : 0x1C18u);
}
PSX_ROUTINE(Zovirarodu_func_00001C14) {
    PSX_ENTER(Zovirarodu_func_00001C14);
    PSX_BLOCK(C_ONE);
    V0 = IO;
    PSX_JUMP(0x1C18u);
}
PSX_ROUTINE(Zovirarodu_func_00001C18) {
    PSX_ENTER(Zovirarodu_func_00001C18);
    PSX_BLOCK(C_ONE);
    SP -= 24u;
    PSX_JUMP(0x1C1Cu);
}
PSX_ROUTINE(Zovirarodu_func_00001C1C) {
    PSX_ENTER(Zovirarodu_func_00001C1C);
    PSX_BLOCK(PSX_KSPAN(0x1C1C, 0x1C30, 0));
    V1 = 0xFFFFFFBFu;
    RCNT_END(V1, 0x1C20u, 0x1C24u, 0x1C30u);
L_00001C30:
    PSX_BLOCK(C_ONE);
    PSX_BLOCK(C_ONE); /* the delay slot 0x1C34 */
    PSX_JUMP(RA);
}
PSX_ROUTINE(Zovirarodu_func_00001C34) {
    PSX_ENTER(Zovirarodu_func_00001C34);
    PSX_BLOCK(C_ONE);
    PSX_JUMP(0x1C38u);
}

/* Root counter 1, flag 0x6500. */
PSX_ROUTINE(Zovirarodu_func_00001C38) {
    PSX_ENTER(Zovirarodu_func_00001C38);
    PSX_BLOCK(PSX_KSPAN(0x1C38, 0x1C44, 1));
    V0 = 0;
    PSX_LW(V0, 0x6500u, 0x1C3Cu);
    PSX_JUMP(0x1C44u);
}
PSX_ROUTINE(Zovirarodu_func_00001C44) {
    PSX_ENTER(Zovirarodu_func_00001C44);
    PSX_BLOCK(C_ONE);
    const int off = V0 == 0;
    PSX_BLOCK(C_ONE); /* the delay slot 0x1C48 */
    V0 = IO;
    PSX_JUMP(off ? 0x1C64u : 0x1C4Cu);
}
PSX_ROUTINE(Zovirarodu_func_00001C48) {
    PSX_ENTER(Zovirarodu_func_00001C48);
    PSX_BLOCK(C_ONE);
    V0 = IO;
    PSX_JUMP(0x1C4Cu);
}
PSX_ROUTINE(Zovirarodu_func_00001C4C) {
    PSX_ENTER(Zovirarodu_func_00001C4C);
    PSX_BLOCK(PSX_KSPAN(0x1C4C, 0x1C58, 0));
    SP -= 24u;
    V1 = 0xFFFFFFDFu;
    PSX_SW(SP + 20u, RA, 0x1C54u);
    PSX_JUMP(0x1C58u);
}
PSX_ROUTINE(Zovirarodu_func_00001C58) {
    PSX_ENTER(Zovirarodu_func_00001C58);
    PSX_BLOCK(PSX_KSPAN(0x1C58, 0x1C64, 0));
    PSX_SW(I_STAT_K1, V1, 0x1C58u);
    PSX_CALL(0x29CCu, 0x1C64u);
L_00001C64:
    PSX_BLOCK(PSX_KSPAN(0x1C64, 0x1C6C, 0));
    PSX_JUMP(RA);
}

/* Root counter 0, flag 0x64FC. */
PSX_ROUTINE(Zovirarodu_func_00001C6C) {
    PSX_ENTER(Zovirarodu_func_00001C6C);
    PSX_BLOCK(C_ONE);
    V0 = 0;
    PSX_JUMP(0x1C70u);
}
PSX_ROUTINE(Zovirarodu_func_00001C70) {
    PSX_ENTER(Zovirarodu_func_00001C70);
    PSX_BLOCK(PSX_KSPAN(0x1C70, 0x1C78, 1));
    PSX_LW(V0, 0x64FCu, 0x1C70u);
    PSX_JUMP(0x1C78u);
}
PSX_ROUTINE(Zovirarodu_func_00001C78) {
    PSX_ENTER(Zovirarodu_func_00001C78);
    PSX_BLOCK(PSX_KSPAN(0x1C78, 0x1C80, 0));
    {
        const int off = V0 == 0;
        V0 = IO; /* delay slot */
        PSX_GOTO_IF(off, L_00001C98, 0x1C98u, 0x1C80u);
    }
L_00001C80:
    PSX_BLOCK(PSX_KSPAN(0x1C80, 0x1C98, 0));
    SP -= 24u;
    V1 = 0xFFFFFFEFu;
    RCNT_END(V1, 0x1C88u, 0x1C8Cu, 0x1C98u);
L_00001C98:
    PSX_BLOCK(PSX_KSPAN(0x1C98, 0x1CA0, 0));
    PSX_JUMP(RA);
}

/* Installer: masks the four sources, links element n (0x45EC + 16n) with
 * auto-end flag n = 1 for n = 0..3 at the head of class a0, clears every
 * counter's mode, target and value. */
enum {
    C_1CE0 = PSX_KSPAN(0x1CE0, 0x1D20, 1),
    C_1D20 = PSX_KSPAN(0x1D20, 0x1D30, 0),
    C_1D30 = PSX_KSPAN(0x1D30, 0x1D44, 2),
    C_1D44 = PSX_KSPAN(0x1D44, 0x1D84, 4),
};
PSX_ROUTINE(Zovirarodu_func_00001CE0) {
    PSX_ENTER(Zovirarodu_func_00001CE0);
    PSX_BLOCK(C_1CE0);
    {
        uint32_t mask;
        SP -= 40u;
        PSX_SW(SP + 32u, S2, 0x1CE4u);
        PSX_SW(SP + 28u, S1, 0x1CE8u);
        PSX_SW(SP + 24u, S0, 0x1CECu);
        PSX_SW(SP + 36u, RA, 0x1CF0u);
        PSX_LW(mask, I_MASK_K1, 0x1D00u);
        PSX_SW(I_MASK_K1, mask & 0xFFFFFF8Eu, 0x1D10u);
        S0 = 0x64FCu;
        S1 = 0x650Cu;
        S2 = 1;
        A1 = 0x45ECu;
    }
L_00001D20:
    PSX_BLOCK(C_1D20);
    PSX_SW(S0, S2, 0x1D20u);
    PSX_SW(SP + 16u, A1, 0x1D24u);
    PSX_SW(SP + 40u, A0, 0x1D2Cu);
    PSX_CALL(0x1EB8u, 0x1D30u);
L_00001D30:
    PSX_BLOCK(C_1D30);
    S0 += 4u;
    PSX_LW(A1, SP + 16u, 0x1D34u);
    A1 += 16u;
    PSX_LW(A0, SP + 40u, 0x1D3Cu);
    if (S0 != S1) PSX_GOTO(L_00001D20, 0x1D20u);
    psx_frame_transfer_check(ctx, 0x1D44u);
L_00001D44: {
    static const uint16_t s_regs[9] = {0x1104, 0x1108, 0x1100, 0x1114, 0x1118, 0x1110, 0x1124, 0x1128, 0x1120};
    PSX_BLOCK(C_1D44);
    V1 = IO;
    for (uint32_t i = 0; i < 9; ++i) PSX_SH(IO + s_regs[i], 0, 0x1D48u + 4u * i);
    PSX_LW(RA, SP + 36u, 0x1D6Cu);
    PSX_LW(S2, SP + 32u, 0x1D70u);
    PSX_LW(S1, SP + 28u, 0x1D74u);
    PSX_LW(S0, SP + 24u, 0x1D78u);
    SP += 40u;
    PSX_JUMP(RA);
}
}

/* Auto-end flag n = a1; v0 = the previous flag. No bound on n. */
PSX_ROUTINE(Zovirarodu_func_00001D84) {
    PSX_ENTER(Zovirarodu_func_00001D84);
    PSX_BLOCK(PSX_KSPAN(0x1D84, 0x1DA0, 1));
    A0 = A0 * 4u + 0x64FCu;
    PSX_LW(V0, A0, 0x1D94u);
    PSX_SW(A0, A1, 0x1D9Cu);
    PSX_JUMP(RA);
}

/* Counter value 0..0xFFFF, or 0 for a0 > 2 (all 32 bits compared). */
PSX_ROUTINE(Zovirarodu_func_00001DA0) {
    PSX_ENTER(Zovirarodu_func_00001DA0);
    PSX_BLOCK(PSX_KSPAN(0x1DA0, 0x1DAC, 0));
    V0 = 0;
    PSX_GOTO_IF(A0 > 2u, L_00001DBC, 0x1DBCu, 0x1DACu);
L_00001DAC:
    PSX_BLOCK(PSX_KSPAN(0x1DAC, 0x1DBC, 1));
    V0 = IO;
    A0 = A0 * 16u + IO;
    PSX_LHU(V0, A0 + 0x1100u, 0x1DB4u);
    PSX_JUMP(RA);
L_00001DBC:
    PSX_BLOCK(PSX_KSPAN(0x1DBC, 0x1DC4, 0));
    PSX_JUMP(RA);
}

/* Programs counter a0 (low half): mode 0, target a1, then the mode built
 * from the flags in a2. */
PSX_ROUTINE(Zovirarodu_func_00001DC4) {
    PSX_ENTER(Zovirarodu_func_00001DC4);
    PSX_BLOCK(PSX_KSPAN(0x1DC4, 0x1DD4, 0));
    A0 &= 0xFFFFu;
    V0 = 0;
    V1 = A0 < 3u;
    PSX_GOTO_IF(V1 == 0, L_00001E1C, 0x1E1Cu, 0x1DD4u);
L_00001DD4:
    PSX_BLOCK(PSX_KSPAN(0x1DD4, 0x1E10, 0));
    A0 = A0 * 16u + 0xBF801100u;
    V0 = 0x48u + ((A2 & 0x10u) ? 1u : 0u);
    V1 = (A2 << 8) & 0x100u;
    A2 &= 0x1000u;
    PSX_SH(A0 + 4u, 0, 0x1DFCu);
    V0 |= V1;
    PSX_SH(A0 + 8u, A1, 0x1E04u);
    PSX_GOTO_IF(A2 == 0, L_00001E14, 0x1E14u, 0x1E10u);
L_00001E10:
    PSX_BLOCK(PSX_KSPAN(0x1E10, 0x1E14, 0));
    V0 |= 0x10u;
L_00001E14:
    PSX_BLOCK(PSX_KSPAN(0x1E14, 0x1E1C, 0));
    PSX_SH(A0 + 4u, V0, 0x1E14u);
    V0 = 1;
L_00001E1C:
    PSX_BLOCK(PSX_KSPAN(0x1E1C, 0x1E24, 0));
    PSX_JUMP(RA);
}

/* I_MASK |= the ROM table's bit word of a0 (low half), for every index;
 * v0 = 1 for 0..2, else 0. */
PSX_ROUTINE(Zovirarodu_func_00001E24) {
    PSX_ENTER(Zovirarodu_func_00001E24);
    PSX_BLOCK(PSX_KSPAN(0x1E24, 0x1E58, 2));
    V0 = A0 & 0xFFFFu;
    A1 = 0xBFC0A2CCu;
    A2 = IO;
    A0 = V0 * 4u + 0xBFC0A2CCu;
    PSX_LW(V1, I_MASK_K1, 0x1E38u);
    PSX_LW(A0, A0, 0x1E3Cu);
    V0 = V0 < 3u;
    PSX_SW(I_MASK_K1, A0 | V1, 0x1E4Cu);
    PSX_JUMP(RA);
}

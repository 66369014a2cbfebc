/* The ground shadows: a dark square in the ground plane under every record
 * in use, projected with the transform the stage pass left loaded and drawn
 * subtractively into entry 0 of table B. A square the coprocessor cannot
 * project is left unlinked and the next one is built over it.
 *
 * Only the entry is given: call returns and the loop head are synthetic and
 * the charges estimates. */
#include "stage_draw.h"

enum {
    C_55AC8 = PSX_KCOST(12, 1),
    C_55ACC = PSX_KCOST(14, 3),
    C_55AD0 = PSX_KCOST(4, 0),
    C_55AD4 = PSX_KCOST(4, 0),
    C_55AD8 = PSX_KCOST(6, 0),
    C_55ADC = PSX_KCOST(6, 0),
    C_55AE0 = PSX_KCOST(48, 3),
    C_55AE4 = PSX_KCOST(16, 3),
    C_55AE8 = PSX_KCOST(6, 0),
};

/* The frame: the four corner vectors at sp + 0x28 (8 bytes apart), the
 * depth cue at sp + 0x48 and the flags at sp + 0x4C. s0 = the packet, s1 =
 * the record number, s2 = the record. */
PSX_ROUTINE(func_80055AC8) {
    PSX_ENTER(func_80055AC8);
    BLOCK(55AC8);
    FRAME_OPEN(0x68u, 0x50u, 5, 0, 55AC8);
    S0 = LW(FREE_PACKET);
    S1 = 0u;
    SBLOCK(55ACC);
    S2 = RECORDS + 0x80u * S1;
    if (LW(S2 + 0x54u) == 0u || LW(S2 + 0x48u) != 0u || LBU(S2 + 0x63u) == 0u) goto next;
    TEX_START(S0, 1u, 1u, 55AD0, 55AD4, 55AD8);
    TEX_PAGE(S0, 0u, 2u, 512u, 256u, 55ADC);
    TEX_CLUT(S0, 256u, 241u, 55AE0);
    T0 = 2u * LBU(S2 + 0x63u);
    T1 = LHU(S2 + 0x18u);
    T2 = LHU(S2 + 0x20u);
    for (uint32_t k = 0; k < 4u; ++k) {
        const uint32_t v = SP + 0x28u + 8u * k;
        SH_AT(v, (k & 1u) ? T1 + T0 : T1 - T0, G(55AE0));
        SH_AT(v + 2u, 0u, G(55AE0));
        SH_AT(v + 4u, (k & 2u) ? T2 + T0 : T2 - T0, G(55AE0));
        SW_AT(SP + 16u + 4u * k, S0 + 8u + 8u * k, G(55AE0));
    }
    SW(SP + 32u, SP + 0x48u, 55AE0);
    SW(SP + 36u, SP + 0x4Cu, 55AE0);
    A0 = SP + 0x28u;
    A1 = SP + 0x30u;
    A2 = SP + 0x38u;
    A3 = SP + 0x40u;
    SCALL(F_PROJECT_FOUR, 55AE4);
    if (SLT(LW(SP + 0x4Cu), 0u)) goto next;
    /* The texels only: the projection wrote the corners. */
    SB(S0 + 0x0Cu, 0u, 55AE4);
    SB(S0 + 0x0Du, 0u, 55AE4);
    SB(S0 + 0x14u, 31u, 55AE4);
    SB(S0 + 0x15u, 0u, 55AE4);
    SB(S0 + 0x1Cu, 0u, 55AE4);
    SB(S0 + 0x1Du, 31u, 55AE4);
    SB(S0 + 0x24u, 31u, 55AE4);
    SB(S0 + 0x25u, 31u, 55AE4);
    A0 = OT_B_BASE();
    A1 = S0;
    SCALL(F_LINK, 55AE8);
    S0 += 40u;
next:
    S1 += 1u;
    if (S1 < 52u) RGOTO(55ACC);
    SW(FREE_PACKET, S0, 55AE8);
    FRAME_CLOSE(0x68u, 0x50u, 5, 0);
    RETURN();
}

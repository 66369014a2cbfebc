/* The reverb work area at the top of sound RAM: cleared in DMA chunks of
 * the zero buffer, each waited for on the transfer event, and the reverb
 * master enable (control bit 7), refused while the work area overlaps
 * handed-out sound RAM. */
#include "generated/game/spulib/sdk_spu.h"

#define SPU_CHUNK 0x400u

enum {
    C_75B30 = PSX_KSPAN(0x75B30, 0x75B64, 0),
    C_75B64 = PSX_KSPAN(0x75B64, 0x75B80, 1),
    C_75B80 = PSX_KSPAN(0x75B80, 0x75B88, 0),
    C_75B88 = PSX_KSPAN(0x75B88, 0x75B90, 0),
    C_75B90 = PSX_KSPAN(0x75B90, 0x75B98, 0),
    C_75B98 = PSX_KSPAN(0x75B98, 0x75BB4, 1),
    C_75BB4 = PSX_KSPAN(0x75BB4, 0x75BCC, 2),
    C_75BCC = PSX_KSPAN(0x75BCC, 0x75BE0, 1),
    C_75BE0 = PSX_KSPAN(0x75BE0, 0x75BEC, 0),
    C_75BEC = PSX_KSPAN(0x75BEC, 0x75C00, 1),
    C_75C00 = PSX_KSPAN(0x75C00, 0x75C18, 1),
    C_75C18 = PSX_KSPAN(0x75C18, 0x75C1C, 0),
    C_75C1C = PSX_KSPAN(0x75C1C, 0x75C24, 0),
    C_75C24 = PSX_KSPAN(0x75C24, 0x75C2C, 0),
    C_75C2C = PSX_KSPAN(0x75C2C, 0x75C30, 0),
    C_75C30 = PSX_KSPAN(0x75C30, 0x75C3C, 0),
    C_75C3C = PSX_KSPAN(0x75C3C, 0x75C44, 0),
    C_75C44 = PSX_KSPAN(0x75C44, 0x75C58, 0),
    C_75C58 = PSX_KSPAN(0x75C58, 0x75C6C, 1),
    C_75C6C = PSX_KSPAN(0x75C6C, 0x75C74, 0),
    C_75C74 = PSX_KSPAN(0x75C74, 0x75C7C, 0),
    C_75C7C = PSX_KSPAN(0x75C7C, 0x75C84, 0),
    C_75C84 = PSX_KSPAN(0x75C84, 0x75C94, 1),
    C_75C94 = PSX_KSPAN(0x75C94, 0x75CA8, 1),
    C_75CA8 = PSX_KSPAN(0x75CA8, 0x75CD0, 7),
};

/* Reverb type a0 (s0; 0..9): its work area (s1 bytes from s2) zeroed in
 * chunks (s0 each, s3 = 1 while more follow), the method forced to DMA
 * meanwhile (s4 its value, s5 = 1 when it was 1) and a completion callback
 * parked in the frame's word at sp+0x10. v0 = 0, or -1 for another type or
 * an area that overlaps handed-out sound RAM. */
PSX_ROUTINE(func_80075B30) {
    PSX_ENTER(func_80075B30);
    BLOCK(75B30);
    SP -= 0x38u;
    SW(SP + 0x18u, S0, 75B34);
    SW(SP + 0x1Cu, S1, 75B38);
    SW(SP + 0x20u, S2, 75B3C);
    SW(SP + 0x24u, S3, 75B40);
    SW(SP + 0x28u, S4, 75B44);
    SW(SP + 0x2Cu, S5, 75B48);
    SW(SP + 0x30u, RA, 75B4C);
    S0 = A0;
    V0 = A0 < 10u ? 1u : 0u;
    SW(SP + 0x10u, 0, 75B58);
    {
        const int bad_ = V0 == 0;
        V0 = 0xFFFFFFFFu;
        RIF(bad_, 75CA8, 75B64);
    }
    RBLOCK(75B64);
    S5 = 0;
    S1 = SPU_REVERB_STARTS + (S0 << 2);
    A0 = LW(S1);
    RCALL(F_SPU_AREA_USED, 75B80);
    RIF(V0 == 0, 75B90, 75B88);
    RBLOCK(75B88);
    V0 = 0xFFFFFFFFu;
    RGOTO(75CA8);
    RBLOCK(75B90);
    V0 = 0x800A0000u;
    RIF(S0 != 0, 75BB4, 75B98);
    /* Type 0: the last 16 units. */
    RBLOCK(75B98);
    V0 = LW(SPU_UNIT_SHIFT) & 31u;
    V1 = 0x10u;
    S1 = V1 << V0;
    V1 = 0xFFF0u;
    S2 = V1 << V0;
    RGOTO(75BCC);
    RBLOCK(75BB4);
    V0 = LW(SPU_UNIT_SHIFT) & 31u;
    V1 = LW(S1);
    A0 = 0x10000u - V1;
    S1 = A0 << V0;
    S2 = V1 << V0;
    RBLOCK(75BCC);
    S4 = LW(SPU_XFER_MODE);
    V0 = 1;
    RIF(S4 != V0, 75BEC, 75BE0);
    RBLOCK(75BE0);
    SW(SPU_XFER_MODE, 0, 75BE4);
    S5 = 1;
    RBLOCK(75BEC);
    V0 = LW(SPU_XFER_CALLBACK);
    S3 = 1;
    RIF(V0 == 0, 75C18, 75C00);
    RBLOCK(75C00);
    V0 = LW(SPU_XFER_CALLBACK);
    SW(SP + 0x10u, V0, 75C0C);
    SW(SPU_XFER_CALLBACK, 0, 75C14);
    RBLOCK(75C18);
    V0 = S1 < SPU_CHUNK + 1u ? 1u : 0u;
    RBLOCK(75C1C);
    S0 = S1;
    RIF(V0 != 0, 75C2C, 75C24);
    RBLOCK(75C24);
    S0 = SPU_CHUNK;
    RGOTO(75C30);
    RBLOCK(75C2C);
    S3 = 0;
    RBLOCK(75C30);
    A0 = 2;
    A1 = S2;
    RCALL(F_SPU_DMA_CONTROL, 75C3C);
    A0 = 1;
    RCALL(F_SPU_DMA_CONTROL, 75C44);
    A1 = SPU_ZEROES;
    A0 = 3;
    A2 = S0;
    RCALL(F_SPU_DMA_CONTROL, 75C58);
    A0 = LW(SPU_EVENT);
    S1 -= SPU_CHUNK;
    S2 += SPU_CHUNK;
    RCALL(K_WAIT_EVENT, 75C6C);
    V0 = S1 < SPU_CHUNK + 1u ? 1u : 0u;
    RIF(S3 != 0, 75C1C, 75C74);
    RBLOCK(75C74);
    RIF(S5 == 0, 75C84, 75C7C);
    RBLOCK(75C7C);
    SW(SPU_XFER_MODE, S4, 75C80);
    RBLOCK(75C84);
    V1 = LW(SP + 0x10u);
    V0 = 0;
    RIF(V1 == 0, 75CA8, 75C94);
    RBLOCK(75C94);
    V1 = LW(SP + 0x10u);
    SW(SPU_XFER_CALLBACK, V1, 75CA0);
    V0 = 0;
    RBLOCK(75CA8);
    RA = LW(SP + 0x30u);
    S5 = LW(SP + 0x2Cu);
    S4 = LW(SP + 0x28u);
    S3 = LW(SP + 0x24u);
    S2 = LW(SP + 0x20u);
    S1 = LW(SP + 0x1Cu);
    S0 = LW(SP + 0x18u);
    SP += 0x38u;
    RETURN();
}

enum {
    C_75D7C = PSX_KSPAN(0x75D7C, 0x75D90, 0),
    C_75D90 = PSX_KSPAN(0x75D90, 0x75D9C, 0),
    C_75D9C = PSX_KSPAN(0x75D9C, 0x75DA4, 0),
    C_75DA4 = PSX_KSPAN(0x75DA4, 0x75DC4, 2),
    C_75DC4 = PSX_KSPAN(0x75DC4, 0x75DD8, 1),
    C_75DD8 = PSX_KSPAN(0x75DD8, 0x75DE8, 1),
    C_75DE8 = PSX_KSPAN(0x75DE8, 0x75DF0, 0),
    C_75DF0 = PSX_KSPAN(0x75DF0, 0x75E10, 2),
    C_75E10 = PSX_KSPAN(0x75E10, 0x75E2C, 2),
    C_75E2C = PSX_KSPAN(0x75E2C, 0x75E30, 0),
    C_75E30 = PSX_KSPAN(0x75E30, 0x75E4C, 3),
};

/* The control register with bit 7 cleared (v1), the enabled word 0. */
#define REVERB_OFF(pc)                          \
    V0 = LW(SPU_BASE);                          \
    V1 = LHU(V0 + SPU_CONTROL);                 \
    SW(SPU_REVERB_ON, 0, pc);                   \
    V1 &= 0xFF7Fu

/* a0 = 1 enables the reverb unless its work area overlaps handed-out sound
 * RAM (not asked while the area is kept), 0 disables it, anything else
 * changes nothing. v0 = the enabled word. */
PSX_ROUTINE(func_80075D7C) {
    PSX_ENTER(func_80075D7C);
    BLOCK(75D7C);
    SP -= 0x18u;
    SW(SP + 0x10u, S0, 75D80);
    S0 = A0;
    SW(SP + 0x14u, RA, 75D8C);
    RIF(A0 == 0, 75DA4, 75D90);
    RBLOCK(75D90);
    V0 = 1;
    RIF(S0 == V0, 75DC4, 75D9C);
    RBLOCK(75D9C);
    RGOTO(75E30);
    RBLOCK(75DA4);
    REVERB_OFF(75DB8);
    RGOTO(75E2C);
    RBLOCK(75DC4);
    V1 = LW(SPU_REVERB_KEEP);
    RIF(V1 == V0, 75E10, 75DD8);
    RBLOCK(75DD8);
    A0 = LW(SPU_REVERB_START);
    RCALL(F_SPU_AREA_USED, 75DE8);
    RIF(V0 == 0, 75E10, 75DF0);
    RBLOCK(75DF0);
    REVERB_OFF(75E04);
    RGOTO(75E2C);
    RBLOCK(75E10);
    V0 = LW(SPU_BASE);
    A0 = 1;
    V1 = LHU(V0 + SPU_CONTROL);
    SW(SPU_REVERB_ON, A0, 75E24);
    V1 |= 0x80u;
    RBLOCK(75E2C);
    SH(V0 + SPU_CONTROL, V1, 75E2C);
    RBLOCK(75E30);
    V0 = LW(SPU_REVERB_ON);
    RA = LW(SP + 0x14u);
    S0 = LW(SP + 0x10u);
    SP += 0x18u;
    RETURN();
}

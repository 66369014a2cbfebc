/* Sound banks: the header open (a bank slot claimed, the header checked,
 * its program and tone tables recorded, the samples' sizes and sound RAM
 * addresses worked out and written into the program table), its three
 * entries, and the bank slots' sample upload, open-and-upload and close.
 * The transfer busy word guards an open: it is refused while a transfer is
 * outstanding and a successful open leaves the word set for the upload. */
#include "sdk_spu.h"

#define SLOT_COUNT 0x8012B2D8u
#define SLOT_SOURCE 0x8012B324u
#define BANK_MAGIC 0x564142u
#define F_BANK_OPEN 0x8006F54Cu
#define F_BANK_OPEN_ALLOC 0x8006F4B0u
#define F_BANK_UPLOAD 0x800732D8u
#define F_XFER_BUSY_GET 0x80076280u
#define F_XFER_BUSY_SET 0x80076254u
#define F_SPU_ALLOC 0x80076290u
#define F_SPU_FREE 0x80075CE0u
#define F_XFER_START 0x800761F4u

/* ---- Header open ------------------------------------------------------------------ */

enum {
    C_6F54C = PSX_KSPAN(0x6F54C, 0x6F588, 0),
    C_6F588 = PSX_KSPAN(0x6F588, 0x6F594, 0),
    C_6F594 = PSX_KSPAN(0x6F594, 0x6F59C, 0),
    C_6F59C = PSX_KSPAN(0x6F59C, 0x6F5A4, 0),
    C_6F5A4 = PSX_KSPAN(0x6F5A4, 0x6F5B8, 0),
    C_6F5B8 = PSX_KSPAN(0x6F5B8, 0x6F5C0, 0),
    C_6F5C0 = PSX_KSPAN(0x6F5C0, 0x6F5C8, 0),
    C_6F5C8 = PSX_KSPAN(0x6F5C8, 0x6F5D0, 0),
    C_6F5D0 = PSX_KSPAN(0x6F5D0, 0x6F5EC, 1),
    C_6F5EC = PSX_KSPAN(0x6F5EC, 0x6F5FC, 0),
    C_6F5FC = PSX_KSPAN(0x6F5FC, 0x6F604, 0),
    C_6F604 = PSX_KSPAN(0x6F604, 0x6F624, 1),
    C_6F624 = PSX_KSPAN(0x6F624, 0x6F640, 1),
    C_6F640 = PSX_KSPAN(0x6F640, 0x6F660, 1),
    C_6F660 = PSX_KSPAN(0x6F660, 0x6F670, 0),
    C_6F670 = PSX_KSPAN(0x6F670, 0x6F680, 0),
    C_6F680 = PSX_KSPAN(0x6F680, 0x6F688, 0),
    C_6F688 = PSX_KSPAN(0x6F688, 0x6F6B8, 1),
    C_6F6B8 = PSX_KSPAN(0x6F6B8, 0x6F6D0, 0),
    C_6F6D0 = PSX_KSPAN(0x6F6D0, 0x6F6E0, 0),
    C_6F6E0 = PSX_KSPAN(0x6F6E0, 0x6F6F4, 1),
    C_6F6F4 = PSX_KSPAN(0x6F6F4, 0x6F6F8, 0),
    C_6F6F8 = PSX_KSPAN(0x6F6F8, 0x6F71C, 2),
    C_6F71C = PSX_KSPAN(0x6F71C, 0x6F748, 0),
    C_6F748 = PSX_KSPAN(0x6F748, 0x6F750, 0),
    C_6F750 = PSX_KSPAN(0x6F750, 0x6F760, 1),
    C_6F760 = PSX_KSPAN(0x6F760, 0x6F764, 0),
    C_6F764 = PSX_KSPAN(0x6F764, 0x6F774, 0),
    C_6F774 = PSX_KSPAN(0x6F774, 0x6F7B0, 2),
    C_6F7B0 = PSX_KSPAN(0x6F7B0, 0x6F7BC, 0),
    C_6F7BC = PSX_KSPAN(0x6F7BC, 0x6F7D0, 2),
    C_6F7D0 = PSX_KSPAN(0x6F7D0, 0x6F7D4, 0),
    C_6F7D4 = PSX_KSPAN(0x6F7D4, 0x6F7E4, 1),
    C_6F7E4 = PSX_KSPAN(0x6F7E4, 0x6F7F4, 0),
    C_6F7F4 = PSX_KSPAN(0x6F7F4, 0x6F81C, 0),
    C_6F81C = PSX_KSPAN(0x6F81C, 0x6F824, 0),
    C_6F824 = PSX_KSPAN(0x6F824, 0x6F834, 0),
    C_6F834 = PSX_KSPAN(0x6F834, 0x6F84C, 0),
    C_6F84C = PSX_KSPAN(0x6F84C, 0x6F850, 0),
    C_6F850 = PSX_KSPAN(0x6F850, 0x6F860, 0),
    C_6F860 = PSX_KSPAN(0x6F860, 0x6F87C, 0),
    C_6F87C = PSX_KSPAN(0x6F87C, 0x6F884, 0),
    C_6F884 = PSX_KSPAN(0x6F884, 0x6F8A4, 1),
    C_6F8A4 = PSX_KSPAN(0x6F8A4, 0x6F8CC, 0),
    C_6F8CC = PSX_KSPAN(0x6F8CC, 0x6F8D4, 0),
    C_6F8D4 = PSX_KSPAN(0x6F8D4, 0x6F8EC, 1),
    C_6F8EC = PSX_KSPAN(0x6F8EC, 0x6F90C, 0),
    C_6F90C = PSX_KSPAN(0x6F90C, 0x6F928, 0),
    C_6F928 = PSX_KSPAN(0x6F928, 0x6F938, 0),
    C_6F938 = PSX_KSPAN(0x6F938, 0x6F968, 0),
    C_6F968 = PSX_KSPAN(0x6F968, 0x6F994, 8),
};

/* A store through a fixed address leaves at = the upper half the guest
 * code forms for it; an access to a fixed table at an index leaves at =
 * the address accessed. */
#define AT_UPPER(a) (((a) + 0x8000u) & 0xFFFF0000u)

/* The header at a0 into bank slot a1 (-1: any free slot); a2 = 0 allocates
 * the samples' sound RAM, else a3 is its start. v0 = the slot or -1. s3 the
 * header (then its program table), s2 the claimed slot (16: none), s0 the
 * running sum, s4 the sample count, s5 and s6 the mode and address; the
 * samples' sizes in bytes in the frame's array at sp+16. */
PSX_ROUTINE(func_8006F54C) {
    PSX_ENTER(func_8006F54C);
    BLOCK(6F54C);
    SP -= 1080u;
    SW(SP + 1048u, S0, 6F550);
    SW(SP + 1052u, S1, 6F554);
    SW(SP + 1056u, S2, 6F558);
    SW(SP + 1060u, S3, 6F55C);
    SW(SP + 1064u, S4, 6F560);
    SW(SP + 1068u, S5, 6F564);
    SW(SP + 1072u, S6, 6F568);
    SW(SP + 1076u, RA, 6F56C);
    S3 = A0;
    S0 = A1;
    S2 = 16;
    S6 = A3;
    S5 = A2;
    RCALL(F_XFER_BUSY_GET, 6F588);
    S1 = S0;
    V1 = 1;
    RIF(V0 == 1u, 6F594, 6F59C);
    /* A transfer outstanding. */
    RBLOCK(6F594);
    V0 = 0xFFFFFFFFu;
    RGOTO(6F968);
    RBLOCK(6F59C);
    A0 = 1;
    RCALL(F_XFER_BUSY_SET, 6F5A4);
    V1 = SX16(S0);
    V0 = 0xFFFFFFFFu;
    RIF(SLT(15, V1), 6F5B8, 6F5C8);
    RBLOCK(6F5B8);
    A0 = 0;
    RCALL(F_XFER_BUSY_SET, 6F5C0);
    V0 = 0xFFFFFFFFu;
    RGOTO(6F968);
    RBLOCK(6F5C8);
    A1 = 0;
    RIF(V1 == 0xFFFFFFFFu, 6F5D0, 6F624);
    /* The first free slot. */
    RBLOCK(6F5D0);
    AT = SND_SLOT_STATE + A1;
    V1 = LBU(AT);
    V0 = 1;
    RIF(V1 == 0, 6F604, 6F5EC);
    RBLOCK(6F5EC);
    A1 += 1u;
    V0 = S2 << 16;
    RIF(SLT(A1, 16), 6F5D0, 6F5FC);
    RBLOCK(6F5FC);
    RGOTO(6F670);
    RBLOCK(6F604);
    AT = SND_SLOT_STATE + A1;
    SB_AT(AT, V0, G(6F604));
    V0 = LHU(SLOT_COUNT);
    S2 = A1;
    RGOTO(6F660);
    /* The slot asked for. */
    RBLOCK(6F624);
    AT = SND_SLOT_STATE + V1;
    A2 = LBU(AT);
    V0 = S2 << 16;
    RIF(A2 != 0, 6F670, 6F640);
    RBLOCK(6F640);
    V0 = 1;
    AT = SND_SLOT_STATE + V1;
    SB_AT(AT, V0, G(6F644));
    V0 = LHU(SLOT_COUNT);
    S2 = S1;
    RBLOCK(6F660);
    AT = AT_UPPER(SLOT_COUNT);
    SH(SLOT_COUNT, V0 + 1u, 6F664);
    V0 = S2 << 16;
    RBLOCK(6F670);
    A3 = SX16(S2);
    A2 = S3;
    V0 = SLT(A3, 16) ? 1u : 0u;
    RIF(V0 == 0, 6F680, 6F688);
    RBLOCK(6F680);
    A0 = 0;
    RGOTO(6F87C);
    /* The header's magic. */
    RBLOCK(6F688);
    AT = SND_SLOT_HEADERS + 4u * A3;
    SW_AT(AT, A2, G(6F690));
    A0 = S3;
    V1 = 0x00560000u;
    A1 = LW(S3);
    A2 += 0x20u;
    V0 = A1 >> 8;
    V1 = BANK_MAGIC;
    RIF(V0 != V1, 6F6B8, 6F6D0);
    RBLOCK(6F6B8);
    AT = SND_SLOT_STATE + A3;
    SB_AT(AT, 0, G(6F6C0));
    A0 = 0;
    RGOTO(6F87C);
    /* Programs per bank: 128 for a marked header of version 5 on. */
    RBLOCK(6F6D0);
    V1 = A1 & 0xFFu;
    V0 = 64;
    RIF(V1 != 0x70u, 6F6F8, 6F6E0);
    RBLOCK(6F6E0);
    V0 = 64;
    RIF(!SLT(4, LW(S3 + 4u)), 6F6F8, 6F6F4);
    RBLOCK(6F6F4);
    V0 = 128;
    RBLOCK(6F6F8);
    AT = AT_UPPER(SND_PROGRAM_LIMIT);
    SH(SND_PROGRAM_LIMIT, V0, 6F6FC);
    V0 = LHU(S3 + 0x12u);
    V1 = LH(SND_PROGRAM_LIMIT);
    S3 = A2;
    V0 = SLT(V1, V0) ? 1u : 0u;
    RIF(V0 != 0, 6F860, 6F71C);
    /* Group indices of the programs in use. */
    RBLOCK(6F71C);
    AT = SND_SLOT_PROGRAMS + 4u * SX16(S2);
    SW_AT(AT, A2, G(6F72C));
    S0 = 0;
    V0 = V1 << 4;
    A1 = 0;
    A2 = S3 + V0;
    RIF(!SLT(0, V1), 6F774, 6F748);
    RBLOCK(6F748);
    A3 = V1;
    V1 = S3;
    RBLOCK(6F750);
    V0 = LBU(V1);
    SW_AT(V1 + 8u, S0, G(6F758));
    RIF(V0 != 0, 6F760, 6F764);
    RBLOCK(6F760);
    S0 += 1u;
    RBLOCK(6F764);
    A1 += 1u;
    V1 += 16u;
    V0 = SLT(A1, A3) ? 1u : 0u;
    RIF(V0 != 0, 6F750, 6F774);
    /* The samples' sizes in bytes. */
    RBLOCK(6F774);
    S0 = 0;
    A1 = SP + 16u;
    T0 = SP + 1040u;
    AT = SND_SLOT_TONES + 4u * SX16(S2);
    SW_AT(AT, A2, G(6F780));
    V0 = LHU(A0 + 0x12u);
    S4 = LBU(A0 + 0x16u);
    A2 += V0 * 512u;
    V0 = S4 << 2;
    A3 = A1 + V0;
    RBLOCK(6F7B0);
    V0 = A3 < A1 ? 1u : 0u;
    RIF(V0 != 0, 6F7E4, 6F7BC);
    RBLOCK(6F7BC);
    V0 = LW(A0 + 4u);
    V1 = LHU(A2);
    {
        const int old = !SLT(4, V0);
        V0 = V1 << 2;
        RIF(old, 6F7D4, 6F7D0);
    }
    RBLOCK(6F7D0);
    V0 = V1 << 3;
    RBLOCK(6F7D4);
    SW_AT(A1, V0, G(6F7D4));
    V0 = LW(A1);
    S0 += V0;
    RBLOCK(6F7E4);
    A1 += 4u;
    A2 += 2u;
    V0 = A1 < T0 ? 1u : 0u;
    RIF(V0 != 0, 6F7B0, 6F7F4);
    /* The sample area: allocated, or as given. */
    RBLOCK(6F7F4);
    S1 = SX16(S2);
    AT = SLOT_SOURCE + 4u * S1;
    SW_AT(AT, A2, G(6F804));
    A3 = S6;
    V0 = S5 << 16;
    RIF(V0 != 0, 6F84C, 6F81C);
    RBLOCK(6F81C);
    A0 = S0;
    RCALL(F_SPU_ALLOC, 6F824);
    A3 = V0;
    V1 = V0 + S0;
    V0 = 0xFFFFFFFFu;
    RIF(A3 == 0xFFFFFFFFu, 6F834, 6F850);
    RBLOCK(6F834);
    AT = SND_SLOT_STATE + S1;
    SB_AT(AT, 0, G(6F840));
    A0 = 0;
    RGOTO(6F87C);
    RBLOCK(6F84C);
    V1 = S0 + A3;
    RBLOCK(6F850);
    V0 = V1 > 0x80000u ? 1u : 0u;
    S0 = 0;
    RIF(V0 == 0, 6F8A4, 6F860);
    /* Refused after the claim: the slot free again. */
    RBLOCK(6F860);
    V0 = SX16(S2);
    A0 = 0;
    AT = SND_SLOT_STATE + V0;
    SB_AT(AT, 0, G(6F874));
    RBLOCK(6F87C);
    RCALL(F_XFER_BUSY_SET, 6F884);
    V1 = LHU(SLOT_COUNT) - 1u;
    AT = AT_UPPER(SLOT_COUNT);
    SH(SLOT_COUNT, V1, 6F890);
    V0 = 0xFFFFFFFFu;
    RGOTO(6F968);
    /* Each sample's end, in 8-byte units, into the program table. */
    RBLOCK(6F8A4);
    AT = SND_SLOT_ADDR + 4u * SX16(S2);
    SW_AT(AT, A3, G(6F8B4));
    V1 = S4 & 0xFFu;
    V0 = 0;
    A1 = 0;
    RBLOCK(6F8CC);
    A2 = V1;
    A0 = SP + 16u;
    RBLOCK(6F8D4);
    S0 += LW(A0);
    V1 = A1 >> 31;
    V0 = A1 & 1u;
    RIF(V0 == 0, 6F8EC, 6F90C);
    RBLOCK(6F8EC);
    V1 = ((uint32_t)((int32_t)(V1 + A1) >> 1) << 4) + S3;
    V0 = (S0 + A3) >> 3;
    SH_AT(V1 + 0x0Cu, V0, G(6F904));
    RGOTO(6F928);
    RBLOCK(6F90C);
    V1 = ((uint32_t)((int32_t)(V1 + A1) >> 1) << 4) + S3;
    V0 = (S0 + A3) >> 3;
    SH_AT(V1 + 0x0Eu, V0, G(6F920));
    RBLOCK(6F928);
    A1 += 1u;
    A0 += 4u;
    V0 = SLT(A2, A1) ? 1u : 0u;
    RIF(V0 == 0, 6F8D4, 6F938);
    RBLOCK(6F938);
    V0 = SX16(S2);
    V1 = V0 * 4u;
    AT = SND_SLOT_SIZE + V1;
    SW_AT(AT, S0, G(6F950));
    V1 = 2;
    AT = SND_SLOT_STATE + V0;
    SB_AT(AT, V1, G(6F960));
    RBLOCK(6F968);
    RA = LW(SP + 1076u);
    S6 = LW(SP + 1072u);
    S5 = LW(SP + 1068u);
    S4 = LW(SP + 1064u);
    S3 = LW(SP + 1060u);
    S2 = LW(SP + 1056u);
    S1 = LW(SP + 1052u);
    S0 = LW(SP + 1048u);
    SP += 1080u;
    RETURN();
}

/* The entries: a 24-byte frame, the open, its result sign-extended. */
#define OPEN_ENTRY(name, x, args, ret)  \
    PSX_ENTER(name);                    \
    BLOCK(x);                           \
    SP -= 24u;                          \
    SW(SP + 16u, RA, x);                \
    args;                               \
    RCALL(F_BANK_OPEN, ret);            \
    V0 = SX16(V0);                      \
    RA = LW(SP + 16u);                  \
    SP += 24u;                          \
    RETURN()

enum {
    C_6F4B0 = PSX_KSPAN(0x6F4B0, 0x6F4CC, 0),
    C_6F4CC = PSX_KSPAN(0x6F4CC, 0x6F4E4, 1),
};
/* Open, allocating the samples' sound RAM. */
PSX_ROUTINE(func_8006F4B0) {
    OPEN_ENTRY(func_8006F4B0, 6F4B0, (A1 = SX16(A1), A2 = 0, A3 = 0), 6F4CC);
}

enum {
    C_6F4E4 = PSX_KSPAN(0x6F4E4, 0x6F500, 0),
    C_6F500 = PSX_KSPAN(0x6F500, 0x6F518, 1),
};
/* Open with the samples at the sound RAM address a2. */
PSX_ROUTINE(func_8006F4E4) {
    OPEN_ENTRY(func_8006F4E4, 6F4E4, (A3 = A2, A2 = 1, A1 = SX16(A1)), 6F500);
}

enum {
    C_6F518 = PSX_KSPAN(0x6F518, 0x6F534, 0),
    C_6F534 = PSX_KSPAN(0x6F534, 0x6F54C, 1),
};
PSX_ROUTINE(func_8006F518) {
    OPEN_ENTRY(func_8006F518, 6F518, (A3 = A2, A2 = 1, A1 = SX16(A1)), 6F534);
}

/* ---- Sample upload, open-and-upload, close --------------------------------------------- */

enum {
    C_732D8 = PSX_KSPAN(0x732D8, 0x7333C, 2),
    C_7333C = PSX_KSPAN(0x7333C, 0x73344, 0),
    C_73344 = PSX_KSPAN(0x73344, 0x7335C, 1),
    C_7335C = PSX_KSPAN(0x7335C, 0x73374, 0),
    C_73384 = PSX_KSPAN(0x73384, 0x733A8, 5),
};

/* The samples at a0 into the sound RAM of bank slot a1 (state 2 only);
 * v0 = the slot, or -1 with the transfer busy word cleared. */
PSX_ROUTINE(func_800732D8) {
    PSX_ENTER(func_800732D8);
    BLOCK(732D8);
    SP -= 40u;
    SW(SP + 28u, S3, 732DC);
    SW(SP + 32u, RA, 732E0);
    SW(SP + 24u, S2, 732E4);
    SW(SP + 20u, S1, 732E8);
    SW(SP + 16u, S0, 732EC);
    S3 = A0;
    if ((A1 & 0xFFFFu) >= 17u) goto refused;
    S2 = SX16(A1);
    if (LBU(SND_SLOT_STATE + S2) != 2u) goto refused;
    S1 = S2 * 4u;
    S0 = LW(SND_SLOT_ADDR + S1);
    A0 = 0;
    RCALL(K_SPU_XFER_MODE, 7333C);
    A0 = S0;
    RCALL(K_SPU_XFER_ADDR, 73344);
    A0 = S3;
    A1 = LW(SND_SLOT_SIZE + S1);
    RCALL(F_XFER_START, 7335C);
    V0 = 1;
    SB_AT(SND_SLOT_STATE + S2, V0, G(73364));
    V0 = S2;
    goto out;
refused:
    A0 = 0;
    RCALL(F_XFER_BUSY_SET, 73384);
    V0 = 0xFFFFFFFFu;
out:
    RA = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 40u;
    RETURN();
}

enum {
    C_7327C = PSX_KSPAN(0x7327C, 0x7328C, 0),
    C_7328C = PSX_KSPAN(0x7328C, 0x732BC, 1),
    C_732BC = PSX_KSPAN(0x732BC, 0x732D8, 1),
};

/* Open the header at a0 in any free slot, then upload its samples. */
PSX_ROUTINE(func_8007327C) {
    PSX_ENTER(func_8007327C);
    BLOCK(7327C);
    SP -= 24u;
    SW(SP + 16u, RA, 73280);
    A1 = 0xFFFFFFFFu;
    RCALL(F_BANK_OPEN_ALLOC, 7328C);
    V1 = SX16(V0);
    A1 = V1;
    V0 = V1;
    if (V1 != 0xFFFFFFFFu) {
        A0 = LW(SLOT_SOURCE + 4u * V1);
        RCALL(F_BANK_UPLOAD, 732BC);
        V0 = SX16(V0);
    }
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_731EC = PSX_KSPAN(0x731EC, 0x73230, 2),
    C_73240 = PSX_KSPAN(0x73240, 0x7327C, 3),
};

/* Close bank slot a0 (0..15, uploaded): its sound RAM freed, the slot free. */
PSX_ROUTINE(func_800731EC) {
    PSX_ENTER(func_800731EC);
    BLOCK(731EC);
    SP -= 24u;
    SW(SP + 20u, RA, 731F0);
    SW(SP + 16u, S0, 731F4);
    if ((A0 & 0xFFF0u) != 0) goto out;
    S0 = SX16(A0);
    if (LBU(SND_SLOT_STATE + S0) != 1u) goto out;
    A0 = LW(SND_SLOT_ADDR + 4u * S0);
    RCALL(F_SPU_FREE, 73240);
    SB_AT(SND_SLOT_STATE + S0, 0, G(73244));
    V0 = LHU(SLOT_COUNT) - 1u;
    SH(SLOT_COUNT, V0, 73254);
out:
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* The sound processor's reset: the sound DMA channel on, the processor
 * silenced and stopped until idle, the library's transfer constants, and in
 * a full reset every common register cleared, the silent block uploaded,
 * every voice pointed at it and keyed on and off with long pauses, then the
 * processor enabled. One guest routine split into five pieces at the
 * addresses other blocks jump to; they share the frame the entry opens
 * (s0 the reset kind, delays on sp+20 and sp+16). */
#include "sdk_spu.h"

enum {
    C_74A48 = PSX_KSPAN(0x74A48, 0x74AD4, 4),
    C_74A4C = SPU_DELAY_COST,
    C_74AFC = PSX_KSPAN(0x74AFC, 0x74B28, 2),
    C_74B28 = PSX_KCOST(6, 1),
    C_74A50 = PSX_KCOST(4, 0),
    C_74B64 = PSX_KSPAN(0x74B64, 0x74B6C, 0),
    C_74A54 = PSX_KCOST(7, 3),
    C_74B8C = PSX_KSPAN(0x74B8C, 0x74BF0, 1),
    C_74BF0 = PSX_KSPAN(0x74BF0, 0x74C30, 1),
    C_74C30 = PSX_KSPAN(0x74C30, 0x74C44, 1),
    C_74C44 = PSX_KSPAN(0x74C44, 0x74C70, 0),
    C_74C70 = PSX_KSPAN(0x74C70, 0x74CB0, 3),
};

/* a0 = 0: full reset; any other kind: the registers only. v0 = 0. */
PSX_ROUTINE(func_80074A48) {
    PSX_ENTER(func_80074A48);
    BLOCK(74A48);
    SP -= 32u;
    SW(SP + 24u, S0, 74A4C);
    S0 = A0;
    A0 = LW(SPU_DMA_DPCR_PTR);
    SW(SP + 28u, RA, 74A58);
    V0 = LW(A0);
    V1 = 0x000B0000u;
    V0 |= V1;
    SW(A0, V0, 74A68);
    V0 = LW(SPU_BASE);
    SH(V0 + SPU_MAIN_L, 0, 74A74);
    SH(V0 + SPU_MAIN_R, 0, 74A78);
    SH(V0 + SPU_CONTROL, 0, 74A7C);
    SW(SP + 20u, 13u, 74A84);
    SW(SP + 16u, 0, 74A88);
    SW(SPU_XFER_MODE, 0, 74A8C);
    SW(SPU_WORD_E4, 0, 74A94);
    SH(SPU_XFER_START, 0, 74A9C);
    SPU_DELAY_LOOP(20u, 16u, 74AA0, SBLOCK, 74A4C, 74AFC, (void)0);
    RBLOCK(74AFC);
    V0 = LW(SPU_BASE);
    SH(V0 + SPU_MAIN_L, 0, 74B04);
    SH(V0 + SPU_MAIN_R, 0, 74B08);
    V0 = LHU(V0 + SPU_STATUS);
    SW(SPU_POLL, 0, 74B14);
    V0 &= 0x7FFu;
    SPU_STATUS_WAIT(V0 == 0, V0 = SPU_REG(SPU_STATUS) & 0x7FFu, SPU_TEXT_RESET_WAIT, RBLOCK, 74B28, 74A50, 74B64,
                    74A54, 74B8C);
    /* The library's transfer constants; every voice keyed off. */
    RBLOCK(74B8C);
    V1 = LW(SPU_BASE);
    SW(SPU_CONST_2, 2u, 74B94);
    SW(SPU_UNIT_SHIFT, 3u, 74B9C);
    SW(SPU_CONST_8, 8u, 74BA4);
    SW(SPU_CONST_7, 7u, 74BAC);
    SH(V1 + SPU_XFER_CONTROL, 4u, 74BB0);
    SH(V1 + SPU_REVERB_OUT_L, 0, 74BB4);
    SH(V1 + SPU_REVERB_OUT_R, 0, 74BB8);
    SH(V1 + SPU_KEY_OFF_LO, 0xFFFFu, 74BC0);
    SH(V1 + SPU_KEY_OFF_HI, 0xFFFFu, 74BC4);
    SH(V1 + SPU_REVERB_ON_LO, 0, 74BC8);
    SH(V1 + SPU_REVERB_ON_HI, 0, 74BCC);
    V0 = 0;
    RIF_OUT(S0 != 0, G(74F50), 74BF0);
    /* Full reset: the other common registers, the silent block. */
    RBLOCK(74BF0);
    V0 = 0x200u;
    A0 = SPU_SILENT_BLOCK;
    A1 = 16u;
    V1 = LW(SPU_BASE);
    SH(V1 + SPU_PITCH_MOD_LO, 0, 74C00);
    SH(V1 + SPU_PITCH_MOD_HI, 0, 74C04);
    SH(V1 + SPU_NOISE_LO, 0, 74C08);
    SH(V1 + SPU_NOISE_HI, 0, 74C0C);
    SH(V1 + SPU_CD_L, 0, 74C10);
    SH(V1 + SPU_CD_R, 0, 74C14);
    SH(V1 + SPU_EXT_L, 0, 74C18);
    SH(V1 + SPU_EXT_R, 0, 74C1C);
    SH(SPU_XFER_START, V0, 74C24);
    RCALL(F_SPU_PIO_WRITE, 74C30);
    A0 = 0;
    A1 = 0x200u;
    A2 = 0x3FFFu;
    V1 = LW(SPU_BASE);
    RGOTO(74C44);
    /* Every voice silent at the block. */
    RBLOCK(74C44);
    SH(V1 + 0x0u, 0, 74C44);
    SH(V1 + 0x2u, 0, 74C48);
    SH(V1 + 0x4u, A2, 74C4C);
    SH(V1 + 0x6u, A1, 74C50);
    SH(V1 + 0x8u, 0, 74C54);
    SH(V1 + 0xAu, 0, 74C58);
    A0 += 1u;
    V1 += 16u;
    V0 = A0 < 24u ? 1u : 0u;
    RIF(V0 != 0, 74C44, 74C70);
    /* Key on voices 0..23 (the high register's other bits kept). */
    RBLOCK(74C70);
    V1 = LW(SPU_BASE);
    (void)LHU(V1 + SPU_KEY_ON_LO);
    SH(V1 + SPU_KEY_ON_LO, 0xFFFFu, 74C80);
    V0 = (LHU(V1 + SPU_KEY_ON_HI) | 0xFFu) & 0xFFFFu;
    SH(V1 + SPU_KEY_ON_HI, V0, 74C90);
    V0 = 13u;
    SW(SP + 20u, V0, 74C98);
    SW(SP + 16u, 0, 74C9C);
    GOTO_OUT(74CD8);
}

enum {
    C_74CB0 = PSX_KSPAN(0x74CB0, 0x74CC8, 2),
};
/* The first delay after the key-on, in three pieces: the pass (value word
 * tripled), the count, the test. */
PSX_ROUTINE(func_80074CB0) {
    PSX_ENTER(func_80074CB0);
    BLOCK(74CB0);
    V1 = LW(SP + 20u);
    V0 = V1 * 3u;
    SW(SP + 20u, V0, 74CC0);
    V0 = LW(SP + 16u);
    PSX_FALL_THROUGH(func_80074CC8);
}

enum {
    C_74CC8 = PSX_KSPAN(0x74CC8, 0x74CD8, 1),
};

PSX_ROUTINE(func_80074CC8) {
    PSX_ENTER(func_80074CC8);
    BLOCK(74CC8);
    V0 += 1u;
    SW(SP + 16u, V0, 74CD0);
    V0 = LW(SP + 16u);
    PSX_FALL_THROUGH(func_80074CD8);
}

enum {
    C_74CD8 = PSX_KSPAN(0x74CD8, 0x74CF0, 1),
    C_74CF0 = PSX_KCOST(5, 1),
    C_74CDC = SPU_DELAY_COST,
    C_74CE0 = PSX_KCOST(5, 1),
    C_74CE4 = SPU_DELAY_COST,
    C_74CE8 = PSX_KCOST(5, 1),
    C_74CEC = SPU_DELAY_COST,
    C_74DE0 = PSX_KSPAN(0x74DE0, 0x74E20, 4),
    C_74E20 = SPU_DELAY_COST,
    C_74CF4 = PSX_KCOST(5, 1),
    C_74CF8 = SPU_DELAY_COST,
    C_74CFC = PSX_KCOST(5, 1),
    C_74D00 = SPU_DELAY_COST,
    C_74D04 = PSX_KCOST(5, 1),
    C_74D08 = SPU_DELAY_COST,
    C_74D0C = PSX_KCOST(2, 0),
};

/* The test of the first delay, then delays 2 to 4, the key-off of every
 * voice, delays 5 to 8 and the epilogue. */
PSX_ROUTINE(func_80074CD8) {
    PSX_ENTER(func_80074CD8);
    BLOCK(74CD8);
    V0 = SLT(LW(SP + 16u), 240) ? 1u : 0u;
    {
        const int again = V0 != 0;
        V0 = 13u;
        RIF_OUT(again, G(74CB0), 74CF0);
    }
    RBLOCK(74CF0);
    SPU_DELAY(20u, 16u, V0, 74CF0, SBLOCK, 74CDC, 74CE0, V0 = 13u);
    SBLOCK(74CE0);
    SPU_DELAY(20u, 16u, V0, 74CE0, SBLOCK, 74CE4, 74CE8, V0 = 13u);
    SBLOCK(74CE8);
    SPU_DELAY(20u, 16u, V0, 74CE8, SBLOCK, 74CEC, 74DE0, (void)0);
    /* Key off voices 0..23. */
    RBLOCK(74DE0);
    V1 = LW(SPU_BASE);
    (void)LHU(V1 + SPU_KEY_OFF_LO);
    SH(V1 + SPU_KEY_OFF_LO, 0xFFFFu, 74DF0);
    V0 = (LHU(V1 + SPU_KEY_OFF_HI) | 0xFFu) & 0xFFFFu;
    SH(V1 + SPU_KEY_OFF_HI, V0, 74E00);
    V0 = 13u;
    SW(SP + 20u, V0, 74E08);
    SW(SP + 16u, 0, 74E0C);
    SPU_DELAY_LOOP(20u, 16u, 74E20, RBLOCK, 74E20, 74CF4, V0 = 13u);
    SBLOCK(74CF4);
    SPU_DELAY(20u, 16u, V0, 74CF4, SBLOCK, 74CF8, 74CFC, V0 = 13u);
    SBLOCK(74CFC);
    SPU_DELAY(20u, 16u, V0, 74CFC, SBLOCK, 74D00, 74D04, V0 = 13u);
    SBLOCK(74D04);
    SPU_DELAY(20u, 16u, V0, 74D04, SBLOCK, 74D08, 74D0C, (void)0);
    SBLOCK(74D0C);
    GOTO_OUT(74F50);
}

enum {
    C_74F50 = PSX_KSPAN(0x74F50, 0x74F90, 3),
};

/* The epilogue of both kinds: the transfer busy word 1, the processor
 * enabled and unmuted with transfer mode 0, no completion callback. */
PSX_ROUTINE(func_80074F50) {
    PSX_ENTER(func_80074F50);
    BLOCK(74F50);
    A0 = LW(SPU_BASE);
    V1 = 1;
    SW(SPU_XFER_BUSY, V1, 74F5C);
    V1 = 0xC000u;
    SH(A0 + SPU_CONTROL, V1, 74F64);
    SW(SPU_XFER_CALLBACK, 0, 74F6C);
    SW(SPU_WORD_500, 0, 74F74);
    RA = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 32u;
    RETURN();
}

/* Reverb: the application of a reverb attribute block (mode with its preset
 * record and work area, output volume, the delay- and feedback-dependent
 * registers of the two modes that have them), the reverb register record
 * writer, and the test of a work area against allocated sound RAM. */
#include "sdk_spu.h"

/* Reverb state words and game tables. */
#define REVERB_MODE 0x8009D534u
#define REVERB_DEPTH_L 0x8009D538u
#define REVERB_DEPTH_R 0x8009D53Au
#define REVERB_DELAY 0x8009D53Cu
#define REVERB_FEEDBACK 0x8009D540u
#define REVERB_AREA_WORD 0x8009D544u
#define REVERB_AREAS 0x8009D990u   /* a word per mode */
#define REVERB_PRESETS 0x8009D9E0u /* a 68-byte register record per mode */
#define SPU_ALLOC_TABLE 0x8009D98Cu
#define F_REVERB_WRITE 0x80074048u
#define F_AREA_TEST 0x80074588u
#define F_AREA_REFILL 0x80075B30u
#define F_REG_WRITE 0x80075A08u

/* Field f of the block is asked for: every field (s5) or its mask bit. */
#define WANTED(bit) (S5 == 1u || (S3 & (bit)) != 0)

/* The current mode's preset record into the frame's record at sp+0x10,
 * byte by byte, the mode read just before. */
static inline void reverb_copy_preset(CPUState* ctx) {
    uint32_t* const r = ctx->gpr;
    const uint32_t src = REVERB_PRESETS + 0x44u * LW(REVERB_MODE);
    for (uint32_t k = 0; k < 0x44u; ++k) SB_AT(SP + 0x10u + k, LBU(src + k), G(73C00));
}

/* ---- Application: the entry, the mode ------------------------------------------------- */

enum {
    C_73B38 = PSX_KSPAN(0x73B38, 0x73BB4, 2),
    C_73BDC = PSX_KCOST(40, 6),
};

/* The block at a0 (s2): s3 its mask, s5 = (mask = 0), s0 the mode asked
 * for without 0x100 (fp = 1 when it had it), s1 the work-area table, s4
 * once a mode is loaded, s6 and s7 once the delay or the feedback
 * registers are computed; the record being built at sp+0x10. */
PSX_ROUTINE(func_80073B38) {
    PSX_ENTER(func_80073B38);
    BLOCK(73B38);
    SP -= 144u;
    SW(SP + 0x70u, S2, 73B3C);
    SW(SP + 0x88u, FP, 73B40);
    SW(SP + 0x78u, S4, 73B44);
    SW(SP + 0x80u, S6, 73B48);
    SW(SP + 0x8Cu, RA, 73B4C);
    SW(SP + 0x84u, S7, 73B50);
    SW(SP + 0x7Cu, S5, 73B54);
    SW(SP + 0x74u, S3, 73B58);
    SW(SP + 0x6Cu, S1, 73B5C);
    SW(SP + 0x68u, S0, 73B60);
    S2 = A0;
    FP = 0;
    S4 = 0;
    S6 = 0;
    S7 = 0;
    S3 = LW(S2);
    S5 = S3 == 0 ? 1u : 0u;
    S1 = REVERB_AREAS;
    SW(SP + 0x10u, 0, 73B80);
    if (WANTED(0x1u)) {
        S0 = LW(S2 + 4u);
        if (S0 & 0x100u) {
            S0 &= ~0x100u;
            FP = 1;
        }
        if (S0 >= 10u) {
            V0 = 0xFFFFFFFFu;
            GOTO_OUT(74014);
        }
        A0 = LW(S1 + 4u * S0);
        RCALL(F_AREA_TEST, 73BDC);
        S4 = 1;
        if (V0 != 0) {
            V0 = 0xFFFFFFFFu;
            GOTO_OUT(74014);
        }
        /* The mode: its work-area word, its preset, the delay and feedback
         * of its defaults. */
        SW(REVERB_MODE, S0, 73BF0);
        SW(REVERB_AREA_WORD, LW(S1 + 4u * LW(REVERB_MODE)), 73BFC);
        reverb_copy_preset(ctx);
        V0 = LW(REVERB_MODE);
        if (V0 == 7u) {
            SW(REVERB_FEEDBACK, 0x7Fu, 73C40);
            SW(REVERB_DELAY, 0x7Fu, 73C48);
        } else if (V0 == 8u) {
            SW(REVERB_FEEDBACK, 0, 73C54);
            SW(REVERB_DELAY, 0x7Fu, 73C5C);
        } else {
            SW(REVERB_FEEDBACK, 0, 73C64);
            SW(REVERB_DELAY, 0, 73C6C);
        }
    }
    /* The delay: modes 7 and 8 only. */
    if (!WANTED(0x8u)) GOTO_OUT(73DDC);
    V0 = LW(REVERB_MODE);
    if (SLT(8, V0) || SLT(V0, 7)) GOTO_OUT(73DD4);
    S6 = 1;
    if (S4 == 1u) GOTO_OUT(73D3C);
    reverb_copy_preset(ctx);
    PSX_FALL_THROUGH(func_80073D34);
}

enum {
    C_73D34 = PSX_KSPAN(0x73D34, 0x73D3C, 0),
};

/* Only the six delay registers of the record are written. */
PSX_ROUTINE(func_80073D34) {
    PSX_ENTER(func_80073D34);
    BLOCK(73D34);
    V0 = 0x0C011C00u;
    SW(SP + 0x10u, V0, 73D38);
    PSX_FALL_THROUGH(func_80073D3C);
}

enum {
    C_73D3C = PSX_KSPAN(0x73D3C, 0x73D7C, 1),
};

/* d := the block's delay: t0 = (d << 13) / 127, t1 = (d << 12) / 127. */
PSX_ROUTINE(func_80073D3C) {
    PSX_ENTER(func_80073D3C);
    BLOCK(73D3C);
    V1 = LW(S2 + 0x0Cu);
    SW(REVERB_DELAY, V1, 73D48);
    T0 = DIVS_127(V1 << 13);
    T1 = DIVS_127(V1 << 12);
    PSX_FALL_THROUGH(func_80073D7C);
}

enum {
    C_73D7C = PSX_KSPAN(0x73D7C, 0x73DD4, 8),
};

/* Registers 10, 11, 16, 12, 26, 27 of the record (halfword i at sp+0x14 +
 * 2i) from t0 and t1. */
#define RR(i) (SP + 0x14u + 2u * (i))
PSX_ROUTINE(func_80073D7C) {
    PSX_ENTER(func_80073D7C);
    BLOCK(73D7C);
    SH(RR(10), T0 - LHU(RR(0)), 73D84);
    SH(RR(11), T1 - LHU(RR(1)), 73D90);
    SH(RR(16), LHU(RR(17)) + T1, 73D9C);
    SH(RR(12), LHU(RR(13)) + T1, 73DA8);
    SH(RR(26), LHU(RR(28)) + T1, 73DB4);
    SH(RR(27), LHU(RR(29)) + T1, 73DC0);
    GOTO_OUT(73DDC);
}

enum {
    C_73DD4 = PSX_KSPAN(0x73DD4, 0x73DDC, 0),
};

/* No delay in the other modes. */
PSX_ROUTINE(func_80073DD4) {
    PSX_ENTER(func_80073DD4);
    BLOCK(73DD4);
    SW(REVERB_DELAY, 0, 73DD8);
    PSX_FALL_THROUGH(func_80073DDC);
}

/* ---- Feedback -------------------------------------------------------------------------------- */

enum {
    C_73DDC = PSX_KSPAN(0x73DDC, 0x73E04, 1),
};

PSX_ROUTINE(func_80073DDC) {
    PSX_ENTER(func_80073DDC);
    BLOCK(73DDC);
    if (!WANTED(0x10u)) GOTO_OUT(73EBC);
    V1 = LW(REVERB_MODE);
    if (SLT(8, V1)) GOTO_OUT(73EB4);
    GOTO_OUT(73E04);
}

enum {
    C_73E04 = PSX_KSPAN(0x73E04, 0x73E0C, 0),
};

PSX_ROUTINE(func_80073E04) {
    PSX_ENTER(func_80073E04);
    BLOCK(73E04);
    if (SLT(V1, 7)) GOTO_OUT(73EB4);
    GOTO_OUT(73E0C);
}

enum {
    C_73E0C = PSX_KSPAN(0x73E0C, 0x73EB4, 3),
};

/* Register 7 (sp+0x22) := f x 0x8100 / 127, f the block's feedback; only
 * it is written unless a mode or the delay built the record. */
PSX_ROUTINE(func_80073E0C) {
    PSX_ENTER(func_80073E0C);
    BLOCK(73E0C);
    S7 = 1;
    if (S4 == 0) {
        if (S6 == 0) {
            reverb_copy_preset(ctx);
            SW(SP + 0x10u, 0x80u, 73E50);
        } else {
            SW(SP + 0x10u, LW(SP + 0x10u) | 0x80u, 73E60);
        }
    }
    V1 = LW(S2 + 0x10u);
    SW(REVERB_FEEDBACK, V1, 73E70);
    V0 = DIVS_127(V1 * 0x8100u);
    SH(RR(7), V0, 73EAC);
    GOTO_OUT(73EBC);
}

enum {
    C_73EB4 = PSX_KSPAN(0x73EB4, 0x73EBC, 0),
};

PSX_ROUTINE(func_80073EB4) {
    PSX_ENTER(func_80073EB4);
    BLOCK(73EB4);
    SW(REVERB_FEEDBACK, 0, 73EB8);
    PSX_FALL_THROUGH(func_80073EBC);
}

/* ---- Depth, and the reverb off around a mode change --------------------------------------------- */

enum {
    C_73EBC = PSX_KSPAN(0x73EBC, 0x73F14, 3),
};

PSX_ROUTINE(func_80073EBC) {
    PSX_ENTER(func_80073EBC);
    BLOCK(73EBC);
    if (S4 != 0) {
        V1 = LW(SPU_BASE);
        V0 = (LHU(V1 + SPU_CONTROL) >> 7) & 1u;
        SW(SP + 0x58u, V0, 73ED8);
        if (V0 == 1u) {
            V0 = LHU(V1 + SPU_CONTROL) & 0xFF7Fu;
            SH(V1 + SPU_CONTROL, V0, 73EF0);
        }
        GOTO_OUT(73F70);
    }
    if (!WANTED(0x2u)) GOTO_OUT(73F34);
    PSX_FALL_THROUGH(func_80073F14);
}

enum {
    C_73F14 = PSX_KSPAN(0x73F14, 0x73F34, 3),
};

PSX_ROUTINE(func_80073F14) {
    PSX_ENTER(func_80073F14);
    BLOCK(73F14);
    V1 = LW(SPU_BASE);
    SH(V1 + SPU_REVERB_OUT_L, LHU(S2 + 8u), 73F20);
    SH(REVERB_DEPTH_L, LHU(S2 + 8u), 73F2C);
    PSX_FALL_THROUGH(func_80073F34);
}

enum {
    C_73F34 = PSX_KSPAN(0x73F34, 0x73F70, 3),
};

PSX_ROUTINE(func_80073F34) {
    PSX_ENTER(func_80073F34);
    BLOCK(73F34);
    if (WANTED(0x4u)) {
        V1 = LW(SPU_BASE);
        SH(V1 + SPU_REVERB_OUT_R, LHU(S2 + 0x0Au), 73F58);
        SH(REVERB_DEPTH_R, LHU(S2 + 0x0Au), 73F68);
    }
    GOTO_OUT(73F94);
}

enum {
    C_73F70 = PSX_KSPAN(0x73F70, 0x73F94, 1),
};

/* A mode was loaded: the reverb output silent until a later depth. */
PSX_ROUTINE(func_80073F70) {
    PSX_ENTER(func_80073F70);
    BLOCK(73F70);
    V1 = LW(SPU_BASE);
    SH(V1 + SPU_REVERB_OUT_L, 0, 73F7C);
    SH(V1 + SPU_REVERB_OUT_R, 0, 73F80);
    SH(REVERB_DEPTH_L, 0, 73F88);
    SH(REVERB_DEPTH_R, 0, 73F90);
    PSX_FALL_THROUGH(func_80073F94);
}

/* ---- Write-out and exit -------------------------------------------------------------------------- */

enum {
    C_73F94 = PSX_KSPAN(0x73F94, 0x73FB4, 0),
    C_73FB4 = PSX_KSPAN(0x73FB4, 0x73FCC, 0),
    C_73FCC = PSX_KSPAN(0x73FCC, 0x73FE4, 0),
    C_73FE4 = PSX_KSPAN(0x73FE4, 0x74014, 3),
};

/* The record written when anything built it, the work area refilled for a
 * mode asked with 0x100, the work-area start register for a loaded mode
 * and the reverb on again when it was on before. */
PSX_ROUTINE(func_80073F94) {
    PSX_ENTER(func_80073F94);
    BLOCK(73F94);
    if (S4 == 1u || S6 == 1u || S7 == 1u) {
        A0 = SP + 0x10u;
        RCALL(F_REVERB_WRITE, 73FB4);
    }
    if (FP == 1u) {
        A0 = LW(REVERB_MODE);
        RCALL(F_AREA_REFILL, 73FCC);
    }
    A0 = 0xD1u;
    if (S4 == 0) {
        V0 = 0;
        GOTO_OUT(74014);
    }
    A1 = LW(REVERB_AREA_WORD);
    A2 = 0;
    RCALL(F_REG_WRITE, 73FE4);
    T0 = LW(SP + 0x58u);
    V0 = 0;
    if (T0 != 0) {
        V1 = LW(SPU_BASE);
        SH(V1 + SPU_CONTROL, LHU(V1 + SPU_CONTROL) | 0x80u, 74008);
        V0 = 0;
    }
    PSX_FALL_THROUGH(func_80074014);
}

enum {
    C_74014 = PSX_KSPAN(0x74014, 0x74048, 10),
};

PSX_ROUTINE(func_80074014) {
    PSX_ENTER(func_80074014);
    BLOCK(74014);
    RA = LW(SP + 0x8Cu);
    FP = LW(SP + 0x88u);
    S7 = LW(SP + 0x84u);
    S6 = LW(SP + 0x80u);
    S5 = LW(SP + 0x7Cu);
    S4 = LW(SP + 0x78u);
    S3 = LW(SP + 0x74u);
    S2 = LW(SP + 0x70u);
    S1 = LW(SP + 0x6Cu);
    S0 = LW(SP + 0x68u);
    SP += 144u;
    RETURN();
}

/* ---- Reverb register record ------------------------------------------------------------------------ */

/* The guest code runs one block per register: its bit test, then (when
 * selected) the base word, the record's halfword and the store. */
enum {
    C_74048 = PSX_KCOST(6, 1),
    C_REVERB_TEST = PSX_KCOST(4, 0),
    C_REVERB_WRITE = PSX_KCOST(5, 2),
    C_REVERB_EXIT = PSX_KCOST(2, 0),
};

/* The 32 reverb registers from the record at a0: those its mask selects,
 * all for a mask of 0; the base word loaded for each. */
PSX_ROUTINE(func_80074048) {
    PSX_ENTER(func_80074048);
    BLOCK(74048);
    A1 = LW(A0);
    A2 = A1 == 0 ? 1u : 0u;
    for (uint32_t i = 0; i < 32u; ++i) {
        int write;
        PSX_BLOCK(C_REVERB_TEST);
        if (i < 16u) {
            V0 = A1 & (1u << i);
            write = A2 != 0 || V0 != 0;
        } else if (i < 31u) {
            V0 = 1u << i;
            if (A2 == 0) V0 &= A1;
            write = A2 != 0 || V0 != 0;
        } else {
            write = A2 != 0 || SLT(A1, 0);
        }
        if (write) {
            PSX_BLOCK(C_REVERB_WRITE);
            V1 = LW(SPU_BASE);
            V0 = LHU(A0 + 4u + 2u * i);
            SH_AT(V1 + SPU_REVERB_REGS + 2u * i, V0, G(74058) + 36u * i);
        }
    }
    PSX_BLOCK(C_REVERB_EXIT);
    RETURN();
}

/* ---- Work-area test ------------------------------------------------------------------------------------ */

/* Whether an allocated block of the table reaches a0 or above: v0 = 1 at
 * the first one that is not released, starts at a0 or later or ends past
 * it; 0 at the last entry. */
#define AREA_TEST(loop)                                \
    A1 = LW(SPU_ALLOC_TABLE);                          \
    A2 = 0x0FFFFFFFu;                                  \
    A3 = 0x40000000u;                                  \
    T0 = 0x80000000u;                                  \
    SBLOCK(loop);                                      \
    V1 = LW(A1);                                       \
    V0 = V1 & A3;                                      \
    if ((V1 & T0) == 0) {                              \
        V1 &= A2;                                      \
        if (V0 != 0) {                                 \
            V0 = 0;                                    \
            RETURN();                                  \
        }                                              \
        V0 = 1;                                        \
        if (V1 >= A0) RETURN();                        \
        if (A0 < V1 + LW(A1 + 4u)) RETURN();           \
        V0 = 1;                                        \
    }                                                  \
    A1 += 8u;                                          \
    RGOTO(loop)

enum {
    C_74518 = PSX_KCOST(6, 1),
    C_7451C = PSX_KCOST(13, 2),
};

PSX_ROUTINE(func_80074518) {
    PSX_ENTER(func_80074518);
    BLOCK(74518);
    AREA_TEST(7451C);
}

enum {
    C_74588 = PSX_KCOST(9, 2),
    C_7458C = PSX_KCOST(13, 2),
};

/* The same with a0 in 0x10000-unit scale: shifted by the unit shift. */
PSX_ROUTINE(func_80074588) {
    PSX_ENTER(func_80074588);
    BLOCK(74588);
    V0 = LW(SPU_UNIT_SHIFT);
    A0 <<= V0 & 31u;
    AREA_TEST(7458C);
}

/* The sound processor library's register routines: the noise-mode voice
 * bits, the common attributes (main volumes as fixed levels or sweeps, the
 * CD and external input volumes and their mix and reverb switches) and the
 * stop of any transfer mode. Every register access loads the base word
 * first. */
#include "sdk_spu.h"

#define COMMON psx_alias_body_80074624
#define LEFT_MODES 0x80011984u
#define RIGHT_MODES 0x800119A4u

/* ---- Noise-mode voice bits ---------------------------------------------------- */

enum {
    C_74600 = PSX_KSPAN(0x74600, 0x74614, 0),
    C_74614 = PSX_KSPAN(0x74614, 0x74624, 1),
};

/* a0 = 1 sets, 0 clears the noise bits of the voices in a1; v0 = the
 * noise voices after. */
PSX_ROUTINE(func_80074600) {
    PSX_ENTER(func_80074600);
    BLOCK(74600);
    SP -= 24u;
    SW(SP + 16u, RA, 74604);
    A2 = 0xCAu;
    A3 = 0xCBu;
    RCALL(F_SPU_VOICE_BITS, 74614);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Common attributes ---------------------------------------------------------- */

enum {
    C_74624 = PSX_KSPAN(0x74624, 0x7464C, 1),
    C_7464C = PSX_KSPAN(0x7464C, 0x74660, 1),
    C_74660 = PSX_KSPAN(0x74660, 0x7467C, 1),
    C_7467C = PSX_KCOST(2, 0),
    C_74684 = PSX_KCOST(2, 0),
    C_7468C = PSX_KCOST(2, 0),
    C_74694 = PSX_KCOST(2, 0),
    C_7469C = PSX_KCOST(2, 0),
    C_746A4 = PSX_KCOST(2, 0),
    C_746AC = PSX_KCOST(2, 0),
    C_746B4 = PSX_KCOST(2, 1),
    C_746B8 = PSX_KCOST(6, 0),
    C_746BC = PSX_KSPAN(0x746BC, 0x746C4, 0),
    C_746C4 = PSX_KSPAN(0x746C4, 0x746F0, 1),
    C_746F0 = PSX_KCOST(4, 1),
    C_74718 = PSX_KSPAN(0x74718, 0x7472C, 1),
    C_7472C = PSX_KSPAN(0x7472C, 0x74748, 1),
    C_74748 = PSX_KCOST(2, 0),
    C_74750 = PSX_KCOST(2, 0),
    C_74758 = PSX_KCOST(2, 0),
    C_74760 = PSX_KCOST(2, 0),
    C_74768 = PSX_KCOST(2, 0),
    C_74770 = PSX_KCOST(2, 0),
    C_74778 = PSX_KCOST(2, 0),
    C_74780 = PSX_KSPAN(0x74780, 0x74788, 1),
    C_74788 = PSX_KSPAN(0x74788, 0x74790, 0),
    C_74790 = PSX_KSPAN(0x74790, 0x747BC, 1),
    C_747BC = PSX_KSPAN(0x747BC, 0x747CC, 1),
    C_747CC = PSX_KSPAN(0x747CC, 0x747F0, 2),
    C_747F0 = PSX_KSPAN(0x747F0, 0x74814, 2),
    C_74814 = PSX_KSPAN(0x74814, 0x74868, 3),
    C_74868 = PSX_KSPAN(0x74868, 0x748BC, 3),
    C_748BC = PSX_KSPAN(0x748BC, 0x748E0, 2),
    C_748E0 = PSX_KSPAN(0x748E0, 0x74904, 2),
    C_74904 = PSX_KSPAN(0x74904, 0x74958, 3),
    C_74958 = PSX_KSPAN(0x74958, 0x749AC, 3),
    C_749AC = PSX_KSPAN(0x749AC, 0x749B8, 0),
};

/* The record at a0: t0 its mask, t1 = (mask = 0), which applies every
 * field. The left main volume is chosen here; the code from the first case
 * of the mode tables on is the shared body. */
PSX_ROUTINE(func_80074624) {
    PSX_ENTER(func_80074624);
    BLOCK(74624);
    T0 = LW(A0);
    SP -= 16u;
    T1 = T0 == 0 ? 1u : 0u;
    if (T1 != 0) RGOTO(7464C);
    V0 = T0 & 4u;
    if ((T0 & 1u) == 0) RGOTO(746B8);
    if (V0 == 0) RGOTO(746B4);
    RGOTO(7464C);
    /* The left mode through the game's table; 8 and up (and any negative
     * mode) give the fixed level. */
    RBLOCK(7464C);
    V1 = LH(A0 + 8u);
    V0 = V1 << 2;
    RIF(V1 > 7u, 746B4, 74660);
    RBLOCK(74660);
    AT = V0 + LEFT_MODES;
    V0 = LW(AT);
    PSX_JUMP(V0);
    ALIAS_AT(COMMON, 746B4);
    ALIAS_AT(COMMON, 746B8);
    ALIAS_AT(COMMON, 746BC);
    ALIAS_AT(COMMON, 746C4);
    ALIAS_AT(COMMON, 746F0);
    ALIAS_AT(COMMON, 74718);
    ALIAS_AT(COMMON, 7472C);
    ALIAS_AT(COMMON, 74788);
    ALIAS_AT(COMMON, 74790);
    ALIAS_AT(COMMON, 747BC);
    ALIAS_AT(COMMON, 747CC);
    ALIAS_AT(COMMON, 747F0);
    ALIAS_AT(COMMON, 74814);
    ALIAS_AT(COMMON, 74868);
    ALIAS_AT(COMMON, 748BC);
    ALIAS_AT(COMMON, 748E0);
    ALIAS_AT(COMMON, 74904);
    ALIAS_AT(COMMON, 74958);
    ALIAS_AT(COMMON, 749AC);
}

/* A case of a mode table: the sweep code in a1, then the side's rate. */
#define SWEEP_CASE(x, code, next) \
    RBLOCK(x);                    \
    A1 = (code);                  \
    RGOTO(next)

/* The sweep rate of a level (the halfword at a0 + off, signed) into reg:
 * 127 from 128 on, 0 below 0; v0 = reg & 0x7FFF. */
#define SWEEP_RATE(off, reg)               \
    V1 = LH(A0 + (off));                   \
    A2 = V1;                               \
    V0 = SLT(V1, 128) ? 1u : 0u;           \
    if (V0 == 0)                           \
        reg = 127u;                        \
    else                                   \
        reg = SLT(V1, 0) ? 0u : V1;        \
    V0 = reg & 0x7FFFu

/* A volume applied when every field is or its mask bit is set: the
 * halfword at a0 + field to the register off. */
#define INPUT_VOLUME(bit, field, off, pc)          \
    V0 = T0 & (bit);                               \
    if (T1 != 0 || V0 != 0) {                      \
        V1 = LW(SPU_BASE);                         \
        V0 = LHU(A0 + (field));                    \
        SH(V1 + (off), V0, pc);                    \
    }

/* A switch of the control register: set bit when the word at a0 + field is
 * not 0, else clear it; the other bits written back as read. */
#define CONTROL_SWITCH(mask, field, bit, pc)       \
    V0 = T0 & (mask);                              \
    if (T1 != 0 || V0 != 0) {                      \
        const uint32_t on_ = LW(A0 + (field));     \
        V0 = LW(SPU_BASE);                         \
        V1 = LHU(V0 + SPU_CONTROL);                \
        V1 = on_ != 0 ? (V1 | (bit)) : (V1 & ~(uint32_t)(bit) & 0xFFFFu); \
        SH(V0 + SPU_CONTROL, V1, pc);              \
    }

PSX_ALIAS_ROUTINE(psx_alias_body_80074624) {
    PSX_ALIAS_ENTER(psx_alias_body_80074624);
    /* Any other entry: nothing. */
    PSX_EXIT();
    SWEEP_CASE(7467C, 0x8000u, 746BC);
    SWEEP_CASE(74684, 0x9000u, 746BC);
    SWEEP_CASE(7468C, 0xA000u, 746BC);
    SWEEP_CASE(74694, 0xB000u, 746BC);
    SWEEP_CASE(7469C, 0xC000u, 746BC);
    SWEEP_CASE(746A4, 0xD000u, 746BC);
    SWEEP_CASE(746AC, 0xE000u, 746BC);
    /* Fixed level: the halfword as it is. */
    RBLOCK(746B4);
    A3 = LHU(A0 + 4u);
    A1 = 0;
    RBLOCK(746BC);
    V0 = A3 & 0x7FFFu;
    RIF(A1 == 0, 746F0, 746C4);
    RBLOCK(746C4);
    SWEEP_RATE(4u, A3);
    RBLOCK(746F0);
    V1 = LW(SPU_BASE);
    V0 |= A1;
    SH(V1 + SPU_MAIN_L, V0, 746F0);
    /* The right main volume. */
    SBLOCK(746B8);
    V0 = T0 & 2u;
    if (T1 != 0) RGOTO(74718);
    V0 = T0 & 8u;
    if ((T0 & 2u) == 0) RGOTO(747CC);
    RIF(V0 == 0, 74780, 74718);
    RBLOCK(74718);
    V1 = LH(A0 + 0x0Au);
    V0 = V1 << 2;
    RIF(V1 > 7u, 74780, 7472C);
    RBLOCK(7472C);
    AT = V0 + RIGHT_MODES;
    V0 = LW(AT);
    PSX_JUMP(V0);
    SWEEP_CASE(74748, 0x8000u, 74788);
    SWEEP_CASE(74750, 0x9000u, 74788);
    SWEEP_CASE(74758, 0xA000u, 74788);
    SWEEP_CASE(74760, 0xB000u, 74788);
    SWEEP_CASE(74768, 0xC000u, 74788);
    SWEEP_CASE(74770, 0xD000u, 74788);
    SWEEP_CASE(74778, 0xE000u, 74788);
    RBLOCK(74780);
    T2 = LHU(A0 + 6u);
    A1 = 0;
    RBLOCK(74788);
    V0 = T2 & 0x7FFFu;
    RIF(A1 == 0, 747BC, 74790);
    RBLOCK(74790);
    SWEEP_RATE(6u, T2);
    RBLOCK(747BC);
    V1 = LW(SPU_BASE);
    V0 |= A1;
    SH(V1 + SPU_MAIN_R, V0, 747BC);
    /* Inputs and switches. */
    RBLOCK(747CC);
    INPUT_VOLUME(0x40u, 0x10u, SPU_CD_L, 747CC);
    RBLOCK(747F0);
    INPUT_VOLUME(0x80u, 0x12u, SPU_CD_R, 747F0);
    RBLOCK(74814);
    CONTROL_SWITCH(0x100u, 0x14u, 4u, 74814);
    RBLOCK(74868);
    CONTROL_SWITCH(0x200u, 0x18u, 1u, 74868);
    RBLOCK(748BC);
    INPUT_VOLUME(0x400u, 0x1Cu, SPU_EXT_L, 748BC);
    RBLOCK(748E0);
    INPUT_VOLUME(0x800u, 0x1Eu, SPU_EXT_R, 748E0);
    RBLOCK(74904);
    CONTROL_SWITCH(0x1000u, 0x20u, 8u, 74904);
    RBLOCK(74958);
    CONTROL_SWITCH(0x2000u, 0x24u, 2u, 74958);
    RBLOCK(749AC);
    SP += 16u;
    RETURN();
}

/* ---- Stop of any transfer mode ----------------------------------------------------- */

enum {
    C_749B8 = PSX_KSPAN(0x749B8, 0x749E8, 3),
    C_749E8 = SPU_DELAY_COST,
    C_74A10 = PSX_KSPAN(0x74A10, 0x74A28, 1),
    C_74A28 = PSX_KSPAN(0x74A28, 0x74A48, 0),
};

/* The transfer-mode bits and the enable bit off, a delay, then the enable
 * bit as it was with transfer mode 0; v0 = 0. */
PSX_ROUTINE(func_800749B8) {
    PSX_ENTER(func_800749B8);
    BLOCK(749B8);
    V1 = LW(SPU_BASE);
    A0 = LHU(V1 + SPU_CONTROL);
    SP -= 8u;
    V0 = A0 & 0x7FCFu;
    SH(V1 + SPU_CONTROL, V0, 749B8);
    SPU_DELAY(4u, 0u, 13u, 749B8, RBLOCK, 749E8, 74A10, (void)0);
    RBLOCK(74A10);
    V0 = LW(SPU_BASE);
    A0 &= 0xFFCFu;
    SH(V0 + SPU_CONTROL, A0, 74A10);
    RBLOCK(74A28);
    SP += 8u;
    V0 = 0;
    RETURN();
}

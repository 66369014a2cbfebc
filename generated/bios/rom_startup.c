/* The BIOS boot entry and the main start-up sequence: kernel installation
 * and bring-up, the boot program, SYSTEM.CNF (or the defaults), loading and
 * starting the executable. Neither returns. Every call's return address and
 * every branch target inside the sequence is a resume point; the blocks
 * between them are charged as four ROM instructions each. */
#include "zovirarodu_routines.h"

#include "guest_registers.h"
/* Callees in ROM (KSEG1) and kernel RAM. */
#define ROM_STRCPY 0xBFC06A8Cu
#define ROM_STRCAT 0xBFC06AA8u
#define ROM_PRINT 0xBFC04F64u
#define ROM_COPY 0xBFC085D8u
#define ROM_FILL 0xBFC086C4u
#define ROM_MUTE 0xBFC069F4u
#define ROM_SAVE_CONTEXT 0xBFC066B0u
#define ROM_FATAL 0xBFC06A10u
#define ROM_NSTRCMP 0xBFC069B8u
#define ROM_ISSPACE 0xBFC0699Cu
#define ROM_CONFIG_VALUE 0xBFC06AE4u
#define ROM_LOAD 0xBFC063E4u
#define ROM_START 0xBFC06C54u
#define ROM_BOOT_LAUNCH 0xBFC074DCu
#define ROM_POST_BOOT_HOOK 0xBFC07484u

#define PROGRESS_BYTE 0xBF802041u
#define RECOVERY_BUFFER 0xAE58u
#define STARTUP_CONFIG 0xAE88u
#define BOOT_PATH 0xADD8u
#define BOOT_ARGS 0x180u
#define CNF_TEXT 0x8598u
#define EXEC_RECORD 0x8D98u

enum { C_STEP = PSX_RCOST(4, 0), C_STEP_LOAD = PSX_RCOST(4, 1) };

/* A call returning at 0xBFC0<RET>, where the next block starts. */
#define MS_CALL(target, RET)                   \
    PSX_CALL((target), 0xBFC0##RET##u);        \
    L_BFC0##RET:                               \
    PSX_BLOCK(C_STEP)
/* Kernel function n of the table behind vector (0xA0, 0xB0, 0xC0). */
#define MS_KCALL(vector, n, RET)               \
    r[9] = (n);                                \
    MS_CALL((vector), RET)
/* Recovery check: arm the jump buffer; a return through it is fatal. */
#define MS_RECOVER(code, RET_SAVE, RET_FATAL)  \
    A0 = RECOVERY_BUFFER;                      \
    MS_CALL(ROM_SAVE_CONTEXT, RET_SAVE);       \
    if (V0 != 0) {                             \
        A0 = (code);                           \
        MS_CALL(ROM_FATAL, RET_FATAL);         \
    }
#define MS_PROGRESS(n, pc) PSX_SB(PROGRESS_BYTE, (n), (pc))

/* The boot entry: builds the configuration and executable paths on its
 * stack from the ROM's texts and calls the main sequence. */
PSX_ROUTINE(Zovirarodu_func_1FC07390) {
    PSX_ENTER(Zovirarodu_func_1FC07390);
    PSX_BLOCK(PSX_RSPAN(0x7390, 0x73A8, 0));
    SP -= 184u;
    PSX_SW(SP + 180u, RA, 0xBFC07394u);
    A0 = SP + 16u;
    A1 = 0xBFC09C1Cu;
    MS_CALL(ROM_STRCPY, 73A8);
    A0 = SP + 16u;
    A1 = 0xBFC09C24u;
    MS_CALL(ROM_STRCAT, 73B8);
    A0 = SP + 96u;
    A1 = 0xBFC09C1Cu;
    MS_CALL(ROM_STRCPY, 73C4);
    A0 = SP + 96u;
    A1 = 0xBFC09C34u;
    MS_CALL(ROM_STRCAT, 73D4);
    A0 = SP + 16u;
    A1 = SP + 96u;
    PSX_CALL(0xBFC06C7Cu, 0xBFC073E0u); /* never comes back */
}

/* The three built-in start-up words from ROM 0xBFC095F8, in order. */
#define MS_DEFAULT_CONFIG(pc)                                            \
    for (uint32_t i = 0; i < 3u; ++i) {                                  \
        PSX_LW(T0, 0xBFC095F8u + 4u * i, (pc) + 8u * i);                 \
        PSX_SW(STARTUP_CONFIG + 4u * i, T0, (pc) + 8u * i + 4u);         \
    }

/* The kernel bring-up, run with the ROM defaults and again with the
 * configured values. */
#define MS_BRING_UP(R1, R2, R3, R4, R5, R6, R7)                          \
    A0 = 0x8DD8u;                                                        \
    A1 = 0x2000u;                                                        \
    MS_KCALL(S1, 0x08u, R1);                                             \
    MS_CALL(0xBFC06A38u, R2);                                            \
    A0 = 0;                                                              \
    MS_KCALL(S1, 0x01u, R3);                                             \
    A0 = 3;                                                              \
    MS_KCALL(S1, 0x0Cu, R4);                                             \
    PSX_LW(A0, STARTUP_CONFIG + 4u, 0xBFC0##R4##u);                      \
    MS_CALL(0xBFC05578u, R5);                                            \
    A0 = 1;                                                              \
    PSX_LW(A1, STARTUP_CONFIG, 0xBFC0##R5##u);                           \
    MS_CALL(0xBFC06728u, R6);                                            \
    A0 = 1;                                                              \
    MS_KCALL(S1, 0x00u, R7)

PSX_ROUTINE(Zovirarodu_func_1FC06C7C) {
    PSX_ENTER(Zovirarodu_func_1FC06C7C);
    /* 1. Frame, progress 1, interrupts off, sound muted. */
    PSX_BLOCK(PSX_RSPAN(0x6C7C, 0x6CC4, 0));
    SP -= 112u;
    PSX_SW(SP + 96u, S0, 0xBFC06C80u);
    PSX_SW(SP + 100u, S1, 0xBFC06C84u);
    PSX_SW(SP + 104u, S2, 0xBFC06C88u);
    PSX_SW(SP + 108u, RA, 0xBFC06C8Cu);
    PSX_SW(SP + 112u, A0, 0xBFC06C90u);
    PSX_SW(SP + 116u, A1, 0xBFC06C94u);
    S0 = 0xBF800000u;
    S1 = 0xC0u;
    MS_PROGRESS(1, 0xBFC06CA0u);
    PSX_MFC0(PSX_REG_T0, PSX_COP0_SR);
    PSX_MTC0(PSX_COP0_SR, T0 & 0xFFFFFBFEu);
    MS_CALL(ROM_MUTE, 6CC4);
    /* 2-3. The kernel in RAM, its tables and vectors. */
    MS_PROGRESS(2, 0xBFC06CC4u);
    MS_CALL(0xBFC05E10u, 6CD4);
    MS_PROGRESS(3, 0xBFC06CD4u);
    MS_CALL(0xBFC05E54u, 6CE4);
    MS_CALL(0xBFC05B24u, 6CF4);
    MS_KCALL(S1, 0x1Cu, 6D04);
    MS_KCALL(S1, 0x07u, 6D14);
    MS_KCALL(0xB0u, 0x18u, 6D24);
    /* 4. Interrupts cleared. */
    MS_PROGRESS(4, 0xBFC06D24u);
    MS_CALL(ROM_MUTE, 6D34);
    PSX_SW(0xBF801074u, 0, 0xBFC06D34u);
    PSX_SW(0xBF801070u, 0, 0xBFC06D38u);
    PSX_LW(A0, 0x4C68u, 0xBFC06D3Cu);
    MS_KCALL(S1, 0x12u, 6D44);
    /* 5. The build identifier, printed. */
    MS_PROGRESS(5, 0xBFC06D44u);
    A0 = SP + 16u;
    A1 = 0xBFC09C14u;
    A2 = 8;
    MS_CALL(ROM_COPY, 6D54);
    A0 = SP + 24u;
    A1 = 0;
    A2 = 57;
    MS_CALL(ROM_FILL, 6D64);
    A0 = 0xBFC09AA4u;
    A1 = SP + 16u;
    MS_CALL(ROM_PRINT, 6D74);
    /* 6. The default start-up configuration. */
    MS_PROGRESS(6, 0xBFC06D74u);
    MS_CALL(ROM_MUTE, 6D84);
    MS_DEFAULT_CONFIG(0xBFC06D84u);
    A0 = 0xBFC09B00u;
    MS_CALL(ROM_PRINT, 6D94);
    /* 7. First kernel bring-up. */
    MS_BRING_UP(6DA4, 6DB4, 6DC4, 6DD4, 6DE4, 6DF4, 6E04);
    /* 8. Recovery point. */
    A0 = RECOVERY_BUFFER;
    MS_CALL(ROM_MUTE, 6E14);
    MS_CALL(ROM_SAVE_CONTEXT, 6E24);
    if (V0 != 0) {
        A0 = 901;
        MS_CALL(ROM_FATAL, 6E34);
    }
    /* 9. The boot program returns here. */
    MS_PROGRESS(7, 0xBFC06E34u);
    A0 = 7;
    MS_CALL(ROM_BOOT_LAUNCH, 6EA8);
    /* 10. After the boot program. */
    MS_PROGRESS(8, 0xBFC06EA8u);
    PSX_SW(0xBF801074u, 0, 0xBFC06EACu);
    PSX_SW(0xBF801070u, 0, 0xBFC06EB0u);
    MS_CALL(0xBFC02FB8u, 6EB8);
    MS_RECOVER(921, 6EC8, 6ED8);
    MS_CALL(ROM_POST_BOOT_HOOK, 6EE8);
    A0 = 0xBFC09B10u;
    MS_CALL(ROM_PRINT, 6EF8);
    MS_RECOVER(902, 6F08, 6F18);
    /* 11. The configuration file. */
    MS_PROGRESS(9, 0xBFC06F18u);
    MS_RECOVER(903, 6F28, 6F38);
    PSX_LW(A0, SP + 112u, 0xBFC06F38u);
    A1 = 1;
    MS_KCALL(0xB0u, 0x32u, 6F48);
    PSX_SW(SP + 88u, V0, 0xBFC06F48u);
    PSX_GOTO_IF((int32_t)V0 >= 0, L_BFC06FA8, 0xBFC06FA8u, 0xBFC06F58u);
L_BFC06F58: /* no file */
    PSX_BLOCK(C_STEP);
    MS_RECOVER(913, 6F68, 6F78);
    PSX_SW(BOOT_ARGS, 0, 0xBFC06F78u);
L_BFC06F88: /* the defaults */
    PSX_BLOCK(C_STEP);
    MS_DEFAULT_CONFIG(0xBFC06F88u);
    A0 = BOOT_PATH;
    PSX_LW(A1, SP + 116u, 0xBFC06F90u);
    MS_CALL(ROM_STRCPY, 6F98);
    PSX_GOTO(L_BFC07158, 0xBFC07158u);
L_BFC06FA8: /* the file is open */
    PSX_BLOCK(C_STEP);
    A0 = 0xBFC09B24u;
    PSX_LW(A1, SP + 112u, 0xBFC06FA8u);
    MS_CALL(ROM_PRINT, 6FB8);
    MS_RECOVER(911, 6FC8, 6FD8);
    PSX_LW(A0, SP + 88u, 0xBFC06FD8u);
    A1 = CNF_TEXT;
    A2 = 0x800u;
    MS_KCALL(0xB0u, 0x34u, 6FE8);
    if (V0 == 0) PSX_GOTO(L_BFC06F88, 0xBFC06F88u); /* empty: the defaults, the file left open */
    PSX_SB(CNF_TEXT + V0, 0, 0xBFC06FECu);
    PSX_LW(A0, SP + 88u, 0xBFC06FF0u);
    MS_KCALL(0xB0u, 0x36u, 6FF8);
    MS_RECOVER(912, 7008, 7018);
    A0 = STARTUP_CONFIG;
    A1 = 0;
    A2 = 12;
    MS_CALL(ROM_FILL, 7028);
    PSX_SB(BOOT_PATH, 0, 0xBFC07028u);
    PSX_SB(BOOT_ARGS, 0, 0xBFC0702Cu);
    A0 = STARTUP_CONFIG;
    A1 = 0xBFC09B38u;
    MS_CALL(ROM_CONFIG_VALUE, 7038);
    A0 = STARTUP_CONFIG + 4u;
    A1 = 0xBFC09B3Cu;
    MS_CALL(ROM_CONFIG_VALUE, 7048);
    A0 = STARTUP_CONFIG + 8u;
    A1 = 0xBFC09B44u;
    MS_CALL(ROM_CONFIG_VALUE, 7058);
    /* The boot line: s2 walks the text, t3 the path being written. */
    S2 = CNF_TEXT;
L_BFC07068: /* a line start: compare the key */
    PSX_BLOCK(C_STEP);
    A0 = S2;
    A1 = 0xBFC09B4Cu;
    A2 = 4;
    MS_CALL(ROM_NSTRCMP, 7078);
    if (V0 == 0) {
        S2 += 4u;
        PSX_GOTO(L_BFC07098, 0xBFC07098u);
    }
    psx_frame_transfer_check(ctx, 0xBFC07088u);
L_BFC07088: /* to the next line start */
    PSX_BLOCK(C_STEP_LOAD);
    PSX_LB(T0, S2);
    S2 += 1u;
    if (T0 == 0) PSX_GOTO(L_BFC07118, 0xBFC07118u);
    if (T0 == 10u || T0 == 13u) PSX_GOTO(L_BFC07068, 0xBFC07068u);
    PSX_GOTO(L_BFC07088, 0xBFC07088u);
L_BFC07098: /* after the key: white space up to 0 or '=' */
    PSX_BLOCK(C_STEP_LOAD);
    PSX_LB(T0, S2);
    S2 += 1u;
    if (T0 == 0 || T0 == 0x3Du) PSX_GOTO(L_BFC070B8, 0xBFC070B8u);
    A0 = T0;
    MS_CALL(ROM_ISSPACE, 70A8);
    if (V0 != 0) PSX_GOTO(L_BFC07098, 0xBFC07098u);
    PSX_GOTO(L_BFC07118, 0xBFC07118u);
L_BFC070B8: /* the value */
    PSX_BLOCK(C_STEP);
    T3 = BOOT_PATH;
    T2 = 0; /* started */
L_BFC070C8:
    PSX_BLOCK(C_STEP_LOAD);
    PSX_LB(S1, S2);
    S2 += 1u;
    if (T2 == 0) {
        A0 = S1;
        MS_CALL(ROM_ISSPACE, 70D8);
        if (V0 != 0) PSX_GOTO(L_BFC070C8, 0xBFC070C8u);
    }
    psx_frame_transfer_check(ctx, 0xBFC070E8u);
L_BFC070E8: {
    PSX_BLOCK(C_STEP);
    const int32_t c = (int32_t)S1;
    if (c == 10) PSX_GOTO(L_BFC07128, 0xBFC07128u);
    if (c < 11) {
        if (c == 0) PSX_GOTO(L_BFC07128, 0xBFC07128u);
        if (c == 9) PSX_GOTO(L_BFC07138, 0xBFC07138u);
    } else {
        if (c == 13) PSX_GOTO(L_BFC07128, 0xBFC07128u);
        if (c == 32) PSX_GOTO(L_BFC07138, 0xBFC07138u);
    }
    PSX_SB(T3, S1, 0xBFC070F8u);
    T3 += 1u;
    T2 = 1;
    PSX_GOTO(L_BFC070C8, 0xBFC070C8u);
}
L_BFC07118: /* no boot line: an empty path */
    PSX_BLOCK(C_STEP);
    T3 = BOOT_PATH;
L_BFC07128: /* the path ends, no arguments */
    PSX_BLOCK(C_STEP);
    PSX_SB(T3, 0, 0xBFC07128u);
    PSX_SB(BOOT_ARGS, 0, 0xBFC0712Cu);
    PSX_GOTO(L_BFC07148, 0xBFC07148u);
L_BFC07138: /* the path ends, arguments follow */
    PSX_BLOCK(C_STEP);
    PSX_SB(T3, 0, 0xBFC07138u);
    T3 = BOOT_ARGS;
    for (;;) {
        uint32_t c;
        PSX_BLOCK(C_STEP_LOAD);
        if (T3 == 0x1FFu) break;
        PSX_LBU(c, S2);
        S2 += 1u;
        if (c < 14u && ((0x2401u >> c) & 1u)) break;
        PSX_SB(T3, c, 0xBFC07140u);
        T3 += 1u;
        psx_frame_transfer_check(ctx, 0xBFC0713Cu);
    }
    psx_frame_transfer_check(ctx, 0xBFC07144u);
    PSX_SB(T3, 0, 0xBFC07144u);
L_BFC07148:
    PSX_BLOCK(C_STEP);
    S1 = 0xC0u;
    A0 = 0xBFC09B54u;
    A1 = BOOT_PATH;
    MS_CALL(ROM_PRINT, 7150);
    A0 = 0xBFC09B60u;
    A1 = BOOT_ARGS;
    MS_CALL(ROM_PRINT, 7154);
L_BFC07158: /* 12. Second kernel bring-up. */
    PSX_BLOCK(C_STEP);
    MS_RECOVER(904, 7168, 7178);
    A0 = 0xBFC09B00u;
    MS_CALL(ROM_PRINT, 7188);
    MS_BRING_UP(7198, 71A8, 71B8, 71C8, 71D8, 71E8, 71F8);
    MS_CALL(0xBFC02E70u, 7208);
    A0 = 0xBFC09B70u;
    A1 = BOOT_PATH;
    MS_CALL(ROM_PRINT, 7218);
    MS_RECOVER(905, 7228, 7238);
    /* 13. User memory from 0x10000 up to the stack, through uncached RAM. */
    A0 = 0xA0010000u;
    A1 = 0;
    A2 = (SP & 0x3FFFFFFFu) - 0x10000u;
    MS_CALL(0x540u, 7248);
    /* 14. Load. */
    S2 = 0x10000u;
    A0 = BOOT_PATH;
    A1 = EXEC_RECORD;
    MS_CALL(ROM_LOAD, 7258);
    if (V0 == 0) {
        A0 = 906;
        MS_CALL(ROM_FATAL, 7268);
    }
    /* 15. Report and stack. */
    A0 = 0xBFC09B84u;
    PSX_LW(A1, EXEC_RECORD, 0xBFC07268u);
    PSX_LW(A2, EXEC_RECORD + 8u, 0xBFC0726Cu);
    PSX_LW(A3, EXEC_RECORD + 12u, 0xBFC07270u);
    MS_CALL(ROM_PRINT, 7278);
    A0 = 0xBFC09BB0u;
    PSX_LW(A1, EXEC_RECORD, 0xBFC07278u);
    PSX_LW(A2, STARTUP_CONFIG + 8u, 0xBFC0727Cu);
    MS_CALL(ROM_PRINT, 7288);
    PSX_LW(A1, STARTUP_CONFIG + 8u, 0xBFC07288u);
    PSX_SW(EXEC_RECORD + 0x20u, A1, 0xBFC0728Cu);
    PSX_SW(EXEC_RECORD + 0x24u, 0, 0xBFC07290u);
    A0 = 0xBFC09BD8u;
    A2 = 0;
    MS_CALL(ROM_PRINT, 7298);
    /* 16. Interrupts off, then the executable. */
    A0 = 1;
    PSX_SYSCALL(0xBFC07298u);
L_BFC0729C:
    PSX_BLOCK(C_STEP);
    MS_RECOVER(907, 72AC, 72BC);
    A0 = EXEC_RECORD;
    A1 = 1;
    A2 = 0;
    MS_CALL(ROM_START, 72CC);
    A0 = 0xBFC09C04u; /* the start came back */
    MS_CALL(ROM_PRINT, 72DC);
    A0 = 908;
    MS_CALL(ROM_FATAL, 72EC);
    PSX_JUMP(0xBFC072ECu); /* the fatal stop does not come back */
}

/* The BIOS boot entry and the main start-up sequence: kernel installation
 * and bring-up, the boot program, SYSTEM.CNF (or the defaults), loading and
 * starting the executable. Neither returns. Every call's return address and
 * every block leader of the sequence is a resume point at the guest's own
 * address; each block is charged for its guest span. */
#include "rom_services.h"

/* Callees in ROM (KSEG1) and kernel RAM. */
#define ROM_STRCPY ROM(6A8C)
#define ROM_STRCAT ROM(6AA8)
#define ROM_PRINT ROM(4F64)
#define ROM_COPY ROM(85D8)
#define ROM_FILL ROM(86C4)
#define ROM_MUTE ROM(69F4)
#define ROM_SAVE_CONTEXT ROM(66B0)
#define ROM_FATAL ROM(6A10)
#define ROM_NSTRCMP ROM(69B8)
#define ROM_ISSPACE ROM(699C)
#define ROM_CONFIG_VALUE ROM(6AE4)
#define ROM_LOAD ROM(63E4)
#define ROM_START ROM(6C54)
#define ROM_BOOT_LAUNCH ROM(74DC)
#define ROM_POST_BOOT_HOOK ROM(7484)

#define PROGRESS_BYTE 0xBF802041u
#define I_STAT 0xBF801070u
#define I_MASK 0xBF801074u
#define RECOVERY_BUFFER 0xAE58u
#define STARTUP_CONFIG 0xAE88u
#define BOOT_PATH 0xADD8u
#define BOOT_ARGS 0x180u
#define CNF_TEXT 0x8598u
#define EXEC_RECORD 0x8D98u
/* The image's identification note: both bounds are the same address. */
#define NOTE_START 0xBFC00080u
#define NOTE_END 0xBFC00080u

/* ---- The boot entry: builds the configuration and executable paths on its
 * stack from the ROM's texts and calls the main sequence. ---- */

enum {
    C_73A8 = PSX_RSPAN(0x73A8, 0x73B8, 0), C_73B8 = PSX_RSPAN(0x73B8, 0x73C4, 0),
    C_73C4 = PSX_RSPAN(0x73C4, 0x73D4, 0), C_73D4 = PSX_RSPAN(0x73D4, 0x73E0, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC07390) {
    PSX_ENTER(Zovirarodu_func_1FC07390);
    PSX_BLOCK(PSX_RSPAN(0x7390, 0x73A8, 0));
    FRAME_OPEN(184);
    SAVE(180, RA, 7394);
    A0 = SP + 16u;
    A1 = ROM(9C1C);
    RCALL(ROM_STRCPY, 73A8);
    A0 = SP + 16u;
    A1 = ROM(9C24);
    RCALL(ROM_STRCAT, 73B8);
    A0 = SP + 96u;
    A1 = ROM(9C1C);
    RCALL(ROM_STRCPY, 73C4);
    A0 = SP + 96u;
    A1 = ROM(9C34);
    RCALL(ROM_STRCAT, 73D4);
    A0 = SP + 16u;
    A1 = SP + 96u;
    PSX_CALL(ROM(6C7C), ROM(73E0)); /* never comes back */
}

/* ---- The main sequence. s0 holds the I/O base and s1 the C0 vector for the
 * kernel calls; the boot-line parser borrows s0 for the path it writes and
 * s1 for the byte it looks at. ---- */

/* Arm the jump buffer: a0 = the buffer, the save-context call returning at
 * x. */
#define ARM(x)              \
    A0 = RECOVERY_BUFFER;   \
    RCALL(ROM_SAVE_CONTEXT, x)
/* A return through the jump buffer goes to the one stop call at the end with
 * its code; the code is loaded on both paths (the branch's delay slot). */
#define OR_STOP(code, f)    \
    A0 = (code);            \
    RIF(V0 != 0, 7384, f)
/* The three built-in start-up words from ROM 0xBFC095F8, in order. */
#define DEFAULT_CONFIG(pc)                                              \
    do {                                                                \
        PSX_LW(T0, ROM(95F8), (pc));                                    \
        PSX_LW(T1, ROM(95FC), (pc) + 4u);                               \
        PSX_LW(T2, ROM(9600), (pc) + 8u);                               \
        PSX_SW(STARTUP_CONFIG, T0, (pc) + 12u);                         \
        PSX_SW(STARTUP_CONFIG + 4u, T1, (pc) + 16u);                    \
        PSX_SW(STARTUP_CONFIG + 8u, T2, (pc) + 20u);                    \
    } while (0)
/* The kernel bring-up, with the ROM defaults and again with the configured
 * values: seven calls returning at r1..r7. */
#define BRING_UP(r1, r2, r3, r4, r5, r6, r7)                            \
    A0 = 0x8DD8u;                                                       \
    A1 = 0x2000u;                                                       \
    KCALL(S1, 0x08u, r1);                                               \
    RCALL(ROM(6A38), r2);                                               \
    A0 = 0;                                                             \
    KCALL(S1, 0x01u, r3);                                               \
    A0 = 3;                                                             \
    KCALL(S1, 0x0Cu, r4);                                               \
    PSX_LW(A0, STARTUP_CONFIG + 4u, ROM(r4));                           \
    RCALL(ROM(5578), r5);                                               \
    PSX_LW(A1, STARTUP_CONFIG, ROM(r5));                                \
    A0 = 1;                                                             \
    RCALL(ROM(6728), r6);                                               \
    A0 = 1;                                                             \
    KCALL(S1, 0x00u, r7)

enum {
    C_6CC4 = PSX_RSPAN(0x6CC4, 0x6CD0, 0), C_6CD0 = PSX_RSPAN(0x6CD0, 0x6CDC, 0),
    C_6CDC = PSX_RSPAN(0x6CDC, 0x6CE4, 0), C_6CE4 = PSX_RSPAN(0x6CE4, 0x6CF4, 0),
    C_6CF4 = PSX_RSPAN(0x6CF4, 0x6CFC, 0), C_6CFC = PSX_RSPAN(0x6CFC, 0x6D0C, 0),
    C_6D0C = PSX_RSPAN(0x6D0C, 0x6D18, 0), C_6D18 = PSX_RSPAN(0x6D18, 0x6D30, 1),
    C_6D30 = PSX_RSPAN(0x6D30, 0x6D50, 0), C_6D50 = PSX_RSPAN(0x6D50, 0x6D60, 0),
    C_6D60 = PSX_RSPAN(0x6D60, 0x6D78, 0), C_6D78 = PSX_RSPAN(0x6D78, 0x6D8C, 0),
    C_6D8C = PSX_RSPAN(0x6D8C, 0x6D90, 0), C_6D90 = PSX_RSPAN(0x6D90, 0x6DB4, 1),
    C_6DB4 = PSX_RSPAN(0x6DB4, 0x6DBC, 0), C_6DBC = PSX_RSPAN(0x6DBC, 0x6DC8, 0),
    C_6DC8 = PSX_RSPAN(0x6DC8, 0x6DD8, 0), C_6DD8 = PSX_RSPAN(0x6DD8, 0x6DEC, 0),
    C_6DEC = PSX_RSPAN(0x6DEC, 0x6E1C, 3), C_6E1C = PSX_RSPAN(0x6E1C, 0x6E34, 0),
    C_6E34 = PSX_RSPAN(0x6E34, 0x6E3C, 0), C_6E3C = PSX_RSPAN(0x6E3C, 0x6E48, 0),
    C_6E48 = PSX_RSPAN(0x6E48, 0x6E54, 0), C_6E54 = PSX_RSPAN(0x6E54, 0x6E60, 1),
    C_6E60 = PSX_RSPAN(0x6E60, 0x6E6C, 1), C_6E6C = PSX_RSPAN(0x6E6C, 0x6E78, 0),
    C_6E78 = PSX_RSPAN(0x6E78, 0x6E84, 0), C_6E84 = PSX_RSPAN(0x6E84, 0x6E8C, 0),
    C_6E8C = PSX_RSPAN(0x6E8C, 0x6E94, 0), C_6E94 = PSX_RSPAN(0x6E94, 0x6EA8, 0),
    C_6EA8 = PSX_RSPAN(0x6EA8, 0x6EBC, 0), C_6EBC = PSX_RSPAN(0x6EBC, 0x6EC8, 0),
    C_6EC8 = PSX_RSPAN(0x6EC8, 0x6ED0, 0), C_6ED0 = PSX_RSPAN(0x6ED0, 0x6ED8, 0),
    C_6ED8 = PSX_RSPAN(0x6ED8, 0x6F0C, 0), C_6F0C = PSX_RSPAN(0x6F0C, 0x6F14, 0),
    C_6F14 = PSX_RSPAN(0x6F14, 0x6F20, 0), C_6F20 = PSX_RSPAN(0x6F20, 0x6F2C, 0),
    C_6F2C = PSX_RSPAN(0x6F2C, 0x6F34, 0), C_6F34 = PSX_RSPAN(0x6F34, 0x6F4C, 0),
    C_6F4C = PSX_RSPAN(0x6F4C, 0x6F54, 0), C_6F54 = PSX_RSPAN(0x6F54, 0x6F68, 1),
    C_6F68 = PSX_RSPAN(0x6F68, 0x6F70, 0), C_6F70 = PSX_RSPAN(0x6F70, 0x6F7C, 0),
    C_6F7C = PSX_RSPAN(0x6F7C, 0x6F84, 0), C_6F84 = PSX_RSPAN(0x6F84, 0x6F88, 0),
    C_6F88 = PSX_RSPAN(0x6F88, 0x6FC0, 4), C_6FC0 = PSX_RSPAN(0x6FC0, 0x6FC4, 0),
    C_6FC4 = PSX_RSPAN(0x6FC4, 0x6FCC, 1), C_6FCC = PSX_RSPAN(0x6FCC, 0x6FD4, 0),
    C_6FD4 = PSX_RSPAN(0x6FD4, 0x6FE0, 0), C_6FE0 = PSX_RSPAN(0x6FE0, 0x6FF8, 1),
    C_6FF8 = PSX_RSPAN(0x6FF8, 0x7000, 0), C_7000 = PSX_RSPAN(0x7000, 0x700C, 1),
    C_700C = PSX_RSPAN(0x700C, 0x701C, 0), C_701C = PSX_RSPAN(0x701C, 0x702C, 0),
    C_702C = PSX_RSPAN(0x702C, 0x7038, 0), C_7038 = PSX_RSPAN(0x7038, 0x7044, 0),
    C_7044 = PSX_RSPAN(0x7044, 0x704C, 0), C_704C = PSX_RSPAN(0x704C, 0x7060, 0),
    C_7060 = PSX_RSPAN(0x7060, 0x706C, 0), C_706C = PSX_RSPAN(0x706C, 0x7074, 1),
    C_7074 = PSX_RSPAN(0x7074, 0x70A0, 0), C_70A0 = PSX_RSPAN(0x70A0, 0x70B4, 0),
    C_70B4 = PSX_RSPAN(0x70B4, 0x70BC, 0), C_70BC = PSX_RSPAN(0x70BC, 0x70E0, 0),
    C_70E0 = PSX_RSPAN(0x70E0, 0x70F4, 0), C_70F4 = PSX_RSPAN(0x70F4, 0x7110, 1),
    C_7110 = PSX_RSPAN(0x7110, 0x7124, 0), C_7124 = PSX_RSPAN(0x7124, 0x712C, 0),
    C_712C = PSX_RSPAN(0x712C, 0x7140, 0), C_7140 = PSX_RSPAN(0x7140, 0x714C, 0),
    C_714C = PSX_RSPAN(0x714C, 0x7154, 0), C_7154 = PSX_RSPAN(0x7154, 0x7164, 1),
    C_7164 = PSX_RSPAN(0x7164, 0x7170, 0), C_7170 = PSX_RSPAN(0x7170, 0x7178, 0),
    C_7178 = PSX_RSPAN(0x7178, 0x7194, 0), C_7194 = PSX_RSPAN(0x7194, 0x719C, 0),
    C_719C = PSX_RSPAN(0x719C, 0x71B4, 0), C_71B4 = PSX_RSPAN(0x71B4, 0x71C0, 0),
    C_71C0 = PSX_RSPAN(0x71C0, 0x71C8, 0), C_71C8 = PSX_RSPAN(0x71C8, 0x71DC, 0),
    C_71DC = PSX_RSPAN(0x71DC, 0x71F8, 0), C_71F8 = PSX_RSPAN(0x71F8, 0x720C, 0),
    C_720C = PSX_RSPAN(0x720C, 0x7220, 0), C_7220 = PSX_RSPAN(0x7220, 0x7238, 1),
    C_7238 = PSX_RSPAN(0x7238, 0x7240, 0), C_7240 = PSX_RSPAN(0x7240, 0x7248, 0),
    C_7248 = PSX_RSPAN(0x7248, 0x7250, 0), C_7250 = PSX_RSPAN(0x7250, 0x7260, 0),
    C_7260 = PSX_RSPAN(0x7260, 0x726C, 0), C_726C = PSX_RSPAN(0x726C, 0x727C, 0),
    C_727C = PSX_RSPAN(0x727C, 0x7284, 0), C_7284 = PSX_RSPAN(0x7284, 0x728C, 0),
    C_728C = PSX_RSPAN(0x728C, 0x7294, 0), C_7294 = PSX_RSPAN(0x7294, 0x729C, 0),
    C_729C = PSX_RSPAN(0x729C, 0x72A4, 0), C_72A4 = PSX_RSPAN(0x72A4, 0x72AC, 0),
    C_72AC = PSX_RSPAN(0x72AC, 0x72B8, 1), C_72B8 = PSX_RSPAN(0x72B8, 0x72C0, 1),
    C_72C0 = PSX_RSPAN(0x72C0, 0x72C8, 0), C_72C8 = PSX_RSPAN(0x72C8, 0x72D8, 0),
    C_72D8 = PSX_RSPAN(0x72D8, 0x72E0, 0), C_72E0 = PSX_RSPAN(0x72E0, 0x72E8, 0),
    C_72E8 = PSX_RSPAN(0x72E8, 0x72F0, 0), C_72F0 = PSX_RSPAN(0x72F0, 0x72F8, 0),
    C_72F8 = PSX_RSPAN(0x72F8, 0x7300, 0), C_7300 = PSX_RSPAN(0x7300, 0x730C, 0),
    C_730C = PSX_RSPAN(0x730C, 0x7314, 3), C_7314 = PSX_RSPAN(0x7314, 0x732C, 2),
    C_732C = PSX_RSPAN(0x732C, 0x733C, 1), C_733C = PSX_RSPAN(0x733C, 0x7344, 0),
    C_7344 = PSX_RSPAN(0x7344, 0x7354, 0), C_7354 = PSX_RSPAN(0x7354, 0x7370, 0),
    C_7370 = PSX_RSPAN(0x7370, 0x737C, 0), C_737C = PSX_RSPAN(0x737C, 0x7384, 0),
    C_7384 = PSX_RSPAN(0x7384, 0x7390, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC06C7C) {
    PSX_ENTER(Zovirarodu_func_1FC06C7C);
    /* Frame, progress 1, interrupts off, sound muted. */
    PSX_BLOCK(PSX_RSPAN(0x6C7C, 0x6CC4, 0));
    FRAME_OPEN(112);
    SAVE(96, S0, 6C80);
    SAVE(100, S1, 6C84);
    SAVE(104, S2, 6C88);
    SAVE(108, RA, 6C8C);
    SAVE(112, A0, 6C90);
    SAVE(116, A1, 6C94);
    S0 = 0xBF800000u;
    S1 = 0xC0u;
    PSX_SB(PROGRESS_BYTE, 1, ROM(6CA4));
    PSX_MFC0(PSX_REG_T0, PSX_COP0_SR);
    PSX_MTC0(PSX_COP0_SR, T0 & 0xFFFFFBFEu);
    RCALL(ROM_MUTE, 6CC4);
    /* The kernel in RAM, its tables and vectors. */
    PSX_SB(PROGRESS_BYTE, 2, ROM(6CCC));
    RCALL(ROM(5E10), 6CD0);
    PSX_SB(PROGRESS_BYTE, 3, ROM(6CD8));
    RCALL(ROM(5E54), 6CDC);
    RCALL(ROM(5B24), 6CE4);
    KCALL(S1, 0x1Cu, 6CF4);
    KCALL(S1, 0x07u, 6CFC);
    KCALL(0xB0u, 0x18u, 6D0C);
    /* Progress 4: interrupts cleared. */
    PSX_SB(PROGRESS_BYTE, 4, ROM(6D14));
    RCALL(ROM_MUTE, 6D18);
    PSX_SW(I_MASK, 0, ROM(6D18));
    PSX_SW(I_STAT, 0, ROM(6D1C));
    PSX_LW(A0, 0x4C68u, ROM(6D24));
    KCALL(S1, 0x12u, 6D30);
    /* Progress 5: the build identifier, printed. */
    PSX_SB(PROGRESS_BYTE, 5, ROM(6D34));
    A0 = SP + 16u;
    A1 = ROM(9C14);
    A2 = 8;
    RCALL(ROM_COPY, 6D50);
    A0 = SP + 24u;
    A1 = 0;
    A2 = 57;
    RCALL(ROM_FILL, 6D60);
    /* The identification note's descriptor as hexadecimal after the copied
     * text: t0 walks the note, t2 the text. */
    T0 = NOTE_START;
    T1 = NOTE_END;
    T2 = SP + 24u;
    RGOTO(6D8C);
    RBLOCK(6D78); /* only the ladder reaches it: at most 16 bytes are shown */
    T1 = T0 + 16u;
    RBLOCK(6D8C);
    RIF(T0 >= T1, 6DB4, 6D90);
    RBLOCK(6D90);
    PSX_LBU(T3, T0);
    T4 = T3 >> 4;
    T5 = T3 & 15u;
    PSX_SB(T2, T4 + 0x57u - 39u * (T4 < 10u), ROM(6DA4));
    PSX_SB(T2 + 1u, T5 + 0x57u - 39u * (T5 < 10u), ROM(6DA8));
    T0 += 1u;
    T2 += 2u;
    RGOTO(6D8C);
    RBLOCK(6DB4);
    RIF(T2 == SP + 24u, 6DC8, 6DBC);
    RBLOCK(6DBC);
    PSX_SB(T2, 0, ROM(6DBC));
    RBLOCK(6DC8);
    A0 = ROM(9AA4);
    A1 = SP + 16u;
    RCALL(ROM_PRINT, 6DD8);
    /* Progress 6: the default start-up configuration. */
    PSX_SB(PROGRESS_BYTE, 6, ROM(6DE4));
    RCALL(ROM_MUTE, 6DEC);
    DEFAULT_CONFIG(ROM(6DEC));
    A0 = ROM(9B00);
    RCALL(ROM_PRINT, 6E1C);
    /* First kernel bring-up. */
    BRING_UP(6E34, 6E3C, 6E48, 6E54, 6E60, 6E6C, 6E78);
    /* The recovery point (the mute leaves a0 alone). */
    A0 = RECOVERY_BUFFER;
    RCALL(ROM_MUTE, 6E84);
    RCALL(ROM_SAVE_CONTEXT, 6E8C);
    OR_STOP(901, 6E94);
    /* Progress 7: the boot program, which comes back here. */
    RBLOCK(6E94);
    PSX_SB(PROGRESS_BYTE, 7, ROM(6E98));
    A0 = 7;
    RCALL(ROM_BOOT_LAUNCH, 6EA8);
    /* Progress 8: after the boot program. The two checks here stop in line. */
    PSX_SB(PROGRESS_BYTE, 8, ROM(6EAC));
    PSX_SW(I_MASK, 0, ROM(6EB0));
    PSX_SW(I_STAT, 0, ROM(6EB8));
    RCALL(ROM(2FB8), 6EBC);
    ARM(6EC8);
    RIF(V0 == 0, 6ED8, 6ED0);
    RBLOCK(6ED0);
    A0 = 921;
    RCALL(ROM_FATAL, 6ED8);
    RCALL(ROM_POST_BOOT_HOOK, 6F0C);
    A0 = ROM(9B10);
    RCALL(ROM_PRINT, 6F14);
    ARM(6F20);
    RIF(V0 == 0, 6F34, 6F2C);
    RBLOCK(6F2C);
    A0 = 902;
    RCALL(ROM_FATAL, 6F34);
    /* Progress 9: the configuration file. */
    PSX_SB(PROGRESS_BYTE, 9, ROM(6F38));
    ARM(6F4C);
    OR_STOP(903, 6F54);
    RBLOCK(6F54);
    LOAD(A0, 112, 6F54);
    A1 = 1;
    KCALL(0xB0u, 0x32u, 6F68);
    SAVE(88, V0, 6F6C);
    RIF((int32_t)V0 >= 0, 6FC4, 6F70);
    RBLOCK(6F70); /* no file */
    ARM(6F7C);
    OR_STOP(913, 6F84);
    RBLOCK(6F84);
    PSX_SW(BOOT_ARGS, 0, ROM(6F84));
    RBLOCK(6F88); /* the defaults and the default executable */
    DEFAULT_CONFIG(ROM(6F88));
    A0 = BOOT_PATH;
    LOAD(A1, 116, 6FB0);
    RCALL(ROM_STRCPY, 6FC0);
    RGOTO(726C);
    RBLOCK(6FC4); /* the file is open */
    A0 = ROM(9B24);
    LOAD(A1, 112, 6FC4);
    RCALL(ROM_PRINT, 6FCC);
    ARM(6FD4);
    OR_STOP(911, 6FE0);
    RBLOCK(6FE0);
    LOAD(A0, 88, 6FE0);
    A1 = CNF_TEXT;
    A2 = 0x800u;
    KCALL(0xB0u, 0x34u, 6FF8);
    RIF(V0 == 0, 6F88, 7000); /* empty: the defaults, the file left open */
    RBLOCK(7000);
    PSX_SB(CNF_TEXT + V0, 0, ROM(7000));
    LOAD(A0, 88, 7004);
    KCALL(0xB0u, 0x36u, 700C);
    ARM(701C);
    OR_STOP(912, 702C);
    RBLOCK(702C);
    A0 = STARTUP_CONFIG;
    A1 = 0;
    A2 = 12;
    RCALL(ROM_FILL, 7038);
    PSX_SB(BOOT_PATH, 0, ROM(7038));
    PSX_SB(BOOT_ARGS, 0, ROM(703C));
    A0 = STARTUP_CONFIG;
    A1 = ROM(9B38);
    RCALL(ROM_CONFIG_VALUE, 7044);
    A0 = STARTUP_CONFIG + 4u;
    A1 = ROM(9B3C);
    RCALL(ROM_CONFIG_VALUE, 704C);
    A0 = STARTUP_CONFIG + 8u;
    A1 = ROM(9B44);
    RCALL(ROM_CONFIG_VALUE, 7060);
    /* The boot line: s2 walks the text, s0 the path being written (a path
     * has started once s0 has moved). */
    S2 = CNF_TEXT;
    S0 = BOOT_PATH;
    RGOTO(70B4);
    RBLOCK(706C); /* to the next line start */
    PSX_LB(T0, S2);
    S2 += 1u;
    RIF(T0 == 0, 7140, 7074);
    RBLOCK(7074);
    RIF(T0 == 10u, 70B4, 70A0);
    RBLOCK(70A0);
    RIF(T0 != 13u, 706C, 70B4);
    RBLOCK(70B4); /* a line start: compare the key */
    A0 = S2;
    A1 = ROM(9B4C);
    A2 = 4;
    RCALL(ROM_NSTRCMP, 70BC);
    RIF(V0 != 0, 706C, 70E0);
    RBLOCK(70E0);
    S2 += 4u;
    RBLOCK(70F4); /* after the key: white space up to 0 or '=' */
    PSX_LB(S1, S2);
    S2 += 1u;
    RIF(S1 == 0, 714C, 7110);
    RBLOCK(7110);
    RIF(S1 == 0x3Du, 714C, 7124);
    RBLOCK(7124);
    A0 = S1;
    RCALL(ROM_ISSPACE, 712C);
    RIF(V0 != 0, 70F4, 7140);
    RBLOCK(7140); /* the path ends, no arguments */
    PSX_SB(S0, 0, ROM(7140));
    PSX_SB(BOOT_ARGS, 0, ROM(7144));
    RGOTO(7250);
    RBLOCK(714C); /* the value */
    S0 = BOOT_PATH;
    RBLOCK(7154);
    PSX_LB(S1, S2);
    S2 += 1u;
    RIF(S0 != BOOT_PATH, 7178, 7164);
    RBLOCK(7164);
    A0 = S1;
    RCALL(ROM_ISSPACE, 7170);
    RIF(V0 != 0, 7154, 7178);
    RBLOCK(7178);
    RIF(S1 == 10u, 7140, 7194);
    RBLOCK(7194);
    RIF((int32_t)S1 < 11, 71C8, 719C);
    RBLOCK(719C);
    RIF(S1 == 13u, 7140, 71B4);
    RBLOCK(71B4);
    RIF(S1 == 32u, 71F8, 71C0);
    RBLOCK(71C0);
    PSX_SB(S0, S1, ROM(71C0));
    S0 += 1u;
    RGOTO(7154);
    RBLOCK(71C8);
    RIF(S1 == 0, 7140, 71DC);
    RBLOCK(71DC);
    RIF(S1 != 9u, 71C0, 71F8);
    RBLOCK(71F8); /* the path ends, arguments follow */
    PSX_SB(S0, 0, ROM(71F8));
    S0 = BOOT_ARGS;
    RBLOCK(720C);
    RIF(S0 == 0x1FFu, 7248, 7220);
    RBLOCK(7220);
    PSX_LBU(T0, S2);
    S2 += 1u;
    RIF(T0 >= 14u, 7240, 7238);
    RBLOCK(7238);
    RIF((0x2401u >> (T0 & 31u)) & 1u, 7248, 7240);
    RBLOCK(7240);
    PSX_SB(S0, T0, ROM(7240));
    S0 += 1u;
    RGOTO(720C);
    RBLOCK(7248);
    PSX_SB(S0, 0, ROM(7248));
    RBLOCK(7250);
    S1 = 0xC0u;
    A0 = ROM(9B54);
    A1 = BOOT_PATH;
    RCALL(ROM_PRINT, 7260);
    A0 = ROM(9B60);
    A1 = BOOT_ARGS;
    RCALL(ROM_PRINT, 726C);
    /* Second kernel bring-up, with what the file said. */
    ARM(727C);
    OR_STOP(904, 7284);
    RBLOCK(7284);
    A0 = ROM(9B00);
    RCALL(ROM_PRINT, 728C);
    BRING_UP(7294, 729C, 72A4, 72AC, 72B8, 72C0, 72C8);
    RCALL(ROM(2E70), 72D8);
    A0 = ROM(9B70);
    A1 = BOOT_PATH;
    RCALL(ROM_PRINT, 72E0);
    ARM(72E8);
    OR_STOP(905, 72F0);
    /* User memory from 0x10000 up to the stack, through uncached RAM. */
    RBLOCK(72F0);
    A0 = 0xA0010000u;
    A1 = 0;
    A2 = (SP & 0x3FFFFFFFu) - 0x10000u;
    RCALL(0x540u, 72F8);
    /* Load. */
    S2 = 0x10000u;
    A0 = BOOT_PATH;
    A1 = EXEC_RECORD;
    RCALL(ROM_LOAD, 7300);
    A0 = 906;
    RIF(V0 == 0, 7384, 730C);
    /* Report and stack. */
    RBLOCK(730C);
    A0 = ROM(9B84);
    PSX_LW(A1, EXEC_RECORD, ROM(730C));
    PSX_LW(A2, EXEC_RECORD + 8u, ROM(7310));
    PSX_LW(A3, EXEC_RECORD + 12u, ROM(7314));
    RCALL(ROM_PRINT, 7314);
    A0 = ROM(9BB0);
    PSX_LW(A1, EXEC_RECORD, ROM(7314));
    PSX_LW(A2, STARTUP_CONFIG + 8u, ROM(7318));
    RCALL(ROM_PRINT, 732C);
    PSX_LW(A1, STARTUP_CONFIG + 8u, ROM(732C));
    PSX_SW(EXEC_RECORD + 0x20u, A1, ROM(7330));
    PSX_SW(EXEC_RECORD + 0x24u, 0, ROM(7334));
    A0 = ROM(9BD8);
    A2 = 0;
    RCALL(ROM_PRINT, 733C);
    /* Interrupts off (the system call is no branch), then the executable. */
    A0 = 1;
    PSX_SYSCALL(ROM(733C));
    ARM(7344);
    OR_STOP(907, 7354);
    RBLOCK(7354);
    A0 = EXEC_RECORD;
    A1 = 1;
    A2 = 0;
    RCALL(ROM_START, 7370);
    A0 = ROM(9C04); /* the start came back */
    RCALL(ROM_PRINT, 737C);
    A0 = 908;
    RBLOCK(7384); /* the one stop call: a0 holds the code */
    PSX_CALL(ROM_FATAL, ROM(7390)); /* the fatal stop does not come back */
}

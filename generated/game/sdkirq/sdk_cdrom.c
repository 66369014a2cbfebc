/* The CD-ROM library of the console SDK: the interrupt reader and the
 * library's interrupt handler, the command and data completion waits, the
 * one command issuer, the controller reset and audio mixing, the lid
 * recovery, the initialisations and the start-up with its event-posting
 * callbacks, the settings and the command entry points, and the conversion
 * between sector numbers and BCD positions. The library reaches the drive
 * only through the register pointer words of its data. */
#include "generated/game/sdk_frame.h"

/* Per-command tables (a word per command byte). */
#define CMD_POSITION_TABLE 0x8009BCD8u
#define CMD_NAMES 0x8009BD7Cu
#define STATUS_NAMES 0x8009BDFCu
#define CMD_COMPLETES 0x8009BE1Cu
#define CMD_CLEARS_DATA 0x8009BE9Cu
#define CMD_STATUS_FIRST 0x8009BF1Cu
#define CMD_PARAMS 0x8009BF9Cu
#define CMD_ENTRY(table, c) ((table) + 4u * ((c) & 0xFFu))

/* Library state. */
#define CB_COMMAND 0x8009BD58u
#define CB_DATA 0x8009BD5Cu
#define CB_READ_END 0x8009BD60u
#define DEBUG_LEVEL 0x8009BD64u
#define DRIVE_STATUS 0x8009BD68u
#define DRIVE_STATUS2 0x8009BD6Cu
#define SHELL_OPENS 0x8009BD70u
#define LAST_POSITION 0x8009BD74u
#define MODE_BYTE 0x8009BD78u
#define LAST_COMMAND 0x8009BD79u
#define UNUSED_WORD 0x8009C000u
#define CMD_STATUS 0x8009C034u
#define DATA_STATUS 0x8009C035u
#define DATA_END 0x8009C036u
#define READ_STATE 0x8009C038u
#define LID_HANDLED 0x8009C060u
#define LID_PARAMS 0x8009C064u
#define BANNER_TEXT 0x8009C068u
#define CMD_RESULT 0x8009E0C8u
#define DATA_RESULT 0x8009E0D0u
#define END_RESULT 0x8009E0D8u
#define DEADLINE 0x8009E0E0u
#define POLLS 0x8009E0E4u
#define WAITER 0x8009E0E8u

/* Register pointer words. */
#define CD_INDEX_PTR 0x8009C01Cu
#define CD_REG1_PTR 0x8009C020u
#define CD_REG2_PTR 0x8009C024u
#define CD_REG3_PTR 0x8009C028u
#define COM_DELAY_PTR 0x8009C02Cu
#define SPU_BASE_PTR 0x8009C030u
#define CD_WRITE(ptr, v, pc) SB(LW(ptr), (v), pc)
#define CD_READ(ptr) LBU(LW(ptr))

/* Game-image strings. */
#define MSG_TIMEOUT 0x80011458u
#define FMT_TIMEOUT 0x80011468u
#define MSG_CD_ERROR 0x80011484u
#define FMT_CD_ERROR 0x80011490u
#define MSG_UNKNOWN 0x800114ACu
#define FMT_UNKNOWN 0x800114C0u
#define READER_CASES 0x800114CCu
#define NAME_CMD_WAIT 0x800114E0u
#define NAME_DATA_WAIT 0x800114E8u
#define FMT_TRACE 0x800114F4u
#define FMT_NO_PARAMS 0x800114FCu
#define NAME_ISSUER 0x8001150Cu
#define MSG_LID_OPEN 0x80011514u
#define MSG_LID_RETRY 0x80011524u
#define MSG_BANNER 0x80011568u
#define FMT_BANNER 0x80011574u
#define MSG_START_FAILED 0x800115C0u
#define NAME_UNKNOWN 0x80011314u

/* Callees. */
#define VSYNC 0x80069220u
#define DISPATCHING_Q 0x80068804u
#define IRQ_RESET_FWD 0x800686B0u
#define IRQ_INSTALL_FWD 0x800686E0u
#define DMA_SET_FWD 0x80068710u
#define READER 0x80065494u
#define READER_BODY psx_alias_body_80065494
#define CMD_WAIT 0x800659D8u
#define DATA_WAIT 0x80065C5Cu
#define ISSUE 0x80065F2Cu
#define MIXING 0x80066394u
#define LID 0x8006641Cu
#define RESET 0x8006652Cu
#define AUDIO_START 0x80066614u
#define INIT_HANDLER 0x80066708u
#define INIT_FULL 0x80066778u
#define READ_START 0x80066E04u
#define READ_WAIT 0x80066EFCu
#define TRANSFER_WAIT 0x800671B4u
#define TRANSFER 0x80067320u
#define CD_HANDLER 0x80067410u
#define K_PUTS 0x8006765Cu
#define K_DELIVER_EVENT 0x80067774u
#define STARTUP_STEP 0x80064C70u
#define SET_CMD_CB 0x80064DC4u
#define SET_DATA_CB 0x80064DDCu
#define SET_END_CB 0x80064DF4u


/* ---- Controller reset: acknowledge until no code is pending, then the
 * idle statuses, index 0, no request, the normal bus delay. --------------- */

/* The steps after the acknowledge loop (the initialisation and the read
 * restart carry them inline too). */
#define RESET_IDLE(p0, p1, p2, p3, p4, p5, p6, p7)  \
    SB(DATA_END, 0, p0);                            \
    V0 = LBU(DATA_END);                             \
    SB(MODE_BYTE, 0, p1);                           \
    SB(DATA_STATUS, V0, p2);                        \
    SB(CMD_STATUS, 2u, p3);                         \
    CD_WRITE(CD_INDEX_PTR, 0, p4);                  \
    CD_WRITE(CD_REG3_PTR, 0, p5);                   \
    V1 = LW(COM_DELAY_PTR);                         \
    V0 = 0x1325u;                                   \
    SW(V1, V0, p7)

enum {
    C_6652C = PSX_KSPAN(0x6652C, 0x6655C, 3),
    C_6655C = PSX_KSPAN(0x6655C, 0x66560, 0),
    C_66560 = PSX_KSPAN(0x66560, 0x665B0, 5),
    C_665B0 = PSX_KSPAN(0x665B0, 0x66614, 4),
};

PSX_ROUTINE(func_8006652C) {
    PSX_ENTER(func_8006652C);
    BLOCK(6652C);
    V1 = 1u;
    CD_WRITE(CD_INDEX_PTR, V1, 66538);
    V0 = CD_READ(CD_REG3_PTR) & 7u;
    RIF(V0 == 0, 665B0, 6655C);
    RBLOCK(6655C);
    A0 = 1u;
    RBLOCK(66560);
    CD_WRITE(CD_INDEX_PTR, A0, 66568);
    CD_WRITE(CD_REG3_PTR, 7u, 66574);
    CD_WRITE(CD_REG2_PTR, 7u, 66584);
    V0 = CD_READ(CD_REG3_PTR) & 7u;
    RIF(V0 != 0, 66560, 665B0);
    RBLOCK(665B0);
    RESET_IDLE(665B4, 665C4, 665C8, 665D0, 665DC, 665E8, 0, 66608);
    RETURN();
}

/* Index 2: record +0, +1; index 3: +2, +3, apply (the record at p). */
#define MIX_WRITES(p, q0, q1, q2, q3, q4, q5, q6) \
    CD_WRITE(CD_INDEX_PTR, 2u, q0);                   \
    CD_WRITE(CD_REG2_PTR, LBU((p)), q1);              \
    CD_WRITE(CD_REG3_PTR, LBU((p) + 1u), q2);         \
    CD_WRITE(CD_INDEX_PTR, 3u, q3);                   \
    CD_WRITE(CD_REG1_PTR, LBU((p) + 2u), q4);         \
    CD_WRITE(CD_REG2_PTR, LBU((p) + 3u), q5);         \
    CD_WRITE(CD_REG3_PTR, 0x20u, q6)

enum { C_66394 = PSX_KSPAN(0x66394, 0x6641C, 13) };

PSX_ROUTINE(func_80066394) {
    PSX_ENTER(func_80066394);
    BLOCK(66394);
    MIX_WRITES(A0, 663A0, 663B4, 663C8, 663D8, 663EC, 66400, 66410);
    V0 = 0;
    RETURN();
}

enum {
    C_66614 = PSX_KSPAN(0x66614, 0x66630, 2),
    C_66630 = PSX_KSPAN(0x66630, 0x66640, 1),
    C_66640 = PSX_KSPAN(0x66640, 0x66650, 0),
    C_66650 = PSX_KSPAN(0x66650, 0x66654, 1),
    C_66654 = PSX_KSPAN(0x66654, 0x66708, 14),
};

/* The sound processor made to play with the CD input on, then straight
 * left-to-left and right-to-right mixing. */
PSX_ROUTINE(func_80066614) {
    PSX_ENTER(func_80066614);
    BLOCK(66614);
    SP -= 8u;
    V1 = LW(SPU_BASE_PTR);
    V0 = LHU(V1 + 0x1B8u);
    RIF(V0 != 0, 66654, 66630);
    RBLOCK(66630);
    V0 = LHU(V1 + 0x1BAu);
    RIF(V0 != 0, 66654, 66640);
    RBLOCK(66640);
    V0 = 0x3FFFu;
    SH(V1 + 0x180u, V0, 66644);
    SH(V1 + 0x182u, V0, 6664C);
    RBLOCK(66650);
    V1 = LW(SPU_BASE_PTR);
    RBLOCK(66654);
    V0 = 0x3FFFu;
    SH(V1 + 0x1B0u, V0, 6665C);
    SH(V1 + 0x1B2u, V0, 66660);
    SH(V1 + 0x1AAu, 0xC001u, 66668);
    V0 = 0x80u;
    SB(SP + 2u, V0, 6666C);
    SB(SP, V0, 66670);
    SB(SP + 3u, 0, 66674);
    SB(SP + 1u, 0, 66678);
    MIX_WRITES(SP, 66684, 66698, 666A8, 666B8, 666CC, 666E0, 666F0);
    SP += 8u;
    V0 = 0;
    RETURN();
}

/* ---- Interrupt reader: the settled code, up to eight response bytes, the
 * acknowledge, the status mirror, then the code's case through the game's
 * jump table (the cases are a shared body). v0: 0 nothing, 1 acknowledged
 * with a completion to come, 2 command side, 4 data side, 6 both, -1 an
 * unknown code. ------------------------------------------------------------ */

enum {
    C_65494 = PSX_KCOST(60, 14),
    C_6566C = PSX_KCOST(20, 5),
    C_656BC = PSX_KCOST(13, 3),
    C_656F0 = PSX_KCOST(28, 9),
    C_657F4 = PSX_KCOST(19, 9),
    C_65840 = PSX_KCOST(19, 9),
    C_6588C = PSX_KCOST(34, 17),
    C_65914 = PSX_KCOST(34, 17),
    C_659AC = PSX_KCOST(5, 1),
    C_659C0 = PSX_KCOST(6, 2),
};

/* The eight response bytes at sp+24 to dst, byte by byte. */
#define COPY_RESPONSE(dst, pc)                                   \
    for (V1 = 0; V1 < 8u; ++V1) SB_AT((dst) + V1, LBU(SP + 24u + V1), G(pc))

PSX_ROUTINE(func_80065494) {
    PSX_ENTER(func_80065494);
    BLOCK(65494);
    SP -= 40u;
    SW(SP + 36u, RA, 65498);
    SW(SP + 32u, S0, 6549C);
    CD_WRITE(CD_INDEX_PTR, 1u, 654A8);
    V0 = CD_READ(CD_REG3_PTR) & 7u;
    SB(SP + 16u, V0, 654B8);
    S0 = 0;
    if (V0 == 0) goto done;
    /* The code two successive reads agree on. */
    V1 = CD_READ(CD_REG3_PTR) & 7u;
    while (V1 != LBU(SP + 16u)) {
        SB(SP + 16u, CD_READ(CD_REG3_PTR) & 7u, 654E8);
        V1 = CD_READ(CD_REG3_PTR) & 7u;
    }
    for (A0 = 0; A0 < 8u && (CD_READ(CD_INDEX_PTR) & 0x20u) != 0; ++A0)
        SB_AT(SP + 24u + A0, CD_READ(CD_REG1_PTR), G(65530));
    for (; A0 < 8u; ++A0) SB_AT(SP + 24u + A0, 0, G(65554));
    CD_WRITE(CD_INDEX_PTR, 1u, 65564);
    CD_WRITE(CD_REG3_PTR, 7u, 65570);
    CD_WRITE(CD_REG2_PTR, 7u, 6557C);
    /* The status mirror, unless an acknowledge without the status byte. */
    V0 = LBU(SP + 16u);
    if (V0 != 3u || LW(CMD_ENTRY(CMD_STATUS_FIRST, LBU(LAST_COMMAND))) != 0) {
        V1 = LBU(SP + 24u);
        if ((LW(DRIVE_STATUS) & 0x10u) == 0 && (V1 & 0x10u) != 0) SW(SHELL_OPENS, LW(SHELL_OPENS) + 1u, 655F4);
        SW(DRIVE_STATUS, V1, 65604);
        SW(DRIVE_STATUS2, LBU(SP + 25u), 65610);
        S0 = V1 & 0x1Du;
    }
    if (LBU(SP + 16u) != 5u) RGOTO(656BC);
    A0 = MSG_CD_ERROR;
    RCALL(K_PUTS, 6566C);
    if (!SLT(0, LW(DEBUG_LEVEL))) RGOTO(656BC);
    A0 = FMT_CD_ERROR;
    A1 = LW(CMD_ENTRY(CMD_NAMES, LBU(LAST_COMMAND)));
    A2 = LW(DRIVE_STATUS);
    A3 = LW(DRIVE_STATUS2);
    RCALL(K_PRINTF, 656BC);
    V0 = LBU(SP + 16u) - 1u;
    if (V0 > 4u) {
        A0 = MSG_UNKNOWN;
        PSX_CALL(K_PUTS, G(659AC));
    }
    V0 = LW(READER_CASES + 4u * V0);
    PSX_JUMP(V0);
done:
    RA = LW(SP + 36u);
    S0 = LW(SP + 32u);
    SP += 40u;
    RETURN();
    ALIAS_AT(READER_BODY, 659AC);
    ALIAS_AT(READER_BODY, 659C0);
}

PSX_ALIAS_ROUTINE(psx_alias_body_80065494) {
    PSX_ALIAS_ENTER(psx_alias_body_80065494);
    /* 3: acknowledge. */
    RBLOCK(656F0);
    if (S0 != 0) {
        SB(CMD_STATUS, 5u, 65704);
        COPY_RESPONSE(CMD_RESULT, 65714);
        V0 = 2u;
    } else if (LW(CMD_ENTRY(CMD_COMPLETES, LBU(LAST_COMMAND))) != 0) {
        SB(CMD_STATUS, 3u, 65754);
        COPY_RESPONSE(CMD_RESULT, 65764);
        V0 = 1u;
    } else {
        SB(CMD_STATUS, 2u, 6579C);
        COPY_RESPONSE(CMD_RESULT, 657AC);
        V0 = 2u;
    }
    goto done;
    /* 2: complete. */
    RBLOCK(657F4);
    SB(CMD_STATUS, S0 != 0 ? 5u : 2u, 65804);
    COPY_RESPONSE(CMD_RESULT, 65820);
    V0 = 2u;
    goto done;
    /* 1: data ready. */
    RBLOCK(65840);
    SB(DATA_STATUS, S0 != 0 ? 5u : 1u, 65850);
    COPY_RESPONSE(DATA_RESULT, 6586C);
    V0 = 4u;
    goto done;
    /* 4: data end, on both data results. */
    RBLOCK(6588C);
    SB(DATA_END, 4u, 65894);
    SB(DATA_STATUS, LBU(DATA_END), 6589C);
    COPY_RESPONSE(END_RESULT, 658B8);
    COPY_RESPONSE(DATA_RESULT, 658E8);
    V0 = 4u;
    goto done;
    /* 5: error, on both sides. */
    RBLOCK(65914);
    SB(DATA_STATUS, 5u, 6591C);
    SB(CMD_STATUS, LBU(DATA_STATUS), 65924);
    COPY_RESPONSE(CMD_RESULT, 65940);
    COPY_RESPONSE(DATA_RESULT, 65970);
    V0 = 6u;
    goto done;
    /* A code outside 1-5. */
    RBLOCK(659AC);
    A0 = FMT_UNKNOWN;
    A1 = LBU(SP + 16u);
    RCALL(K_PRINTF, 659C0);
    V0 = 0xFFFFFFFFu;
done:
    RA = LW(SP + 36u);
    S0 = LW(SP + 32u);
    SP += 40u;
    RETURN();
}

/* ---- Draining the controller inside interrupt dispatch: the reader until
 * it reports nothing, the data callback then the command callback for each
 * side it changed, the index bits kept in s1 and written back. The
 * callbacks' skips branch to their own return points. ------------------------ */
#define DRAIN(head, after_reader, after_data, after_cmd, data_status, out) \
    S1 = CD_READ(CD_INDEX_PTR) & 3u;                                    \
    head:                                                               \
    RCALL(READER, after_reader);                                        \
    S0 = V0;                                                            \
    if (S0 == 0) goto out;                                              \
    V0 = LW(CB_DATA);                                                   \
    if ((S0 & 4u) == 0 || V0 == 0) RGOTO(after_data);                   \
    A0 = LBU(data_status);                                              \
    A1 = DATA_RESULT;                                                   \
    RCALL(V0, after_data);                                              \
    V0 = LW(CB_COMMAND);                                                \
    if ((S0 & 2u) == 0 || V0 == 0) RGOTO(after_cmd);                    \
    A0 = LBU(CMD_STATUS);                                               \
    A1 = CMD_RESULT;                                                    \
    RCALL(V0, after_cmd);                                               \
    goto head;                                                          \
    out:                                                                \
    CD_WRITE(CD_INDEX_PTR, S1 & 0xFFu, after_cmd)

/* ---- The library's handler of interrupt cause 2. ---------------------- */

enum {
    C_67410 = PSX_KCOST(13, 2),
    C_67444 = PSX_KCOST(15, 2),
    C_67480 = PSX_KCOST(15, 2),
    C_674BC = PSX_KCOST(13, 6),
};

PSX_ROUTINE(func_80067410) {
    PSX_ENTER(func_80067410);
    BLOCK(67410);
    SP -= 32u;
    SW(SP + 28u, RA, 67414);
    SW(SP + 24u, S2, 67418);
    SW(SP + 20u, S1, 6741C);
    SW(SP + 16u, S0, 67420);
    S2 = DATA_STATUS;
    DRAIN(drain, 67444, 67480, 674BC, S2, drained);
    V0 = LW(CD_INDEX_PTR);
    RA = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

/* ---- Command and data completion waits: the shared time-out (480 blanks,
 * or a poll counter above 0x1E0000), the controller drained by the wait
 * itself inside interrupt dispatch, the outcome consumed. Each wait is cut
 * into pieces at the addresses its branches reach. -------------------------- */

/* The time-out's two prints and the reset; the results name the waiting
 * routine, the command and the two statuses. */
#define TIMEOUT_PRINTS(after_puts, after_printf, after_reset)            \
    A0 = MSG_TIMEOUT;                                                    \
    RCALL(K_PUTS, after_puts);                                           \
    A0 = FMT_TIMEOUT;                                                    \
    A1 = LW(WAITER);                                                     \
    A2 = LW(CMD_ENTRY(CMD_NAMES, LBU(LAST_COMMAND)));                    \
    A3 = LW(STATUS_NAMES + 4u * LBU(CMD_STATUS));                        \
    SW(SP + 16u, LW(STATUS_NAMES + 4u * LBU(DATA_STATUS)), after_puts);  \
    RCALL(K_PRINTF, after_printf);                                       \
    RCALL(RESET, after_reset)

/* A new deadline and poll count, and the waiting routine's name. */
#define TIMEOUT_START(name, pc)           \
    SW(DEADLINE, V0 + 480u, pc);          \
    SW(POLLS, 0, pc);                     \
    SW(WAITER, (name), pc)

/* The deadline and the poll counter tested after the count query (v0). */
#define TIMED_OUT(pc) (SLT(LW(DEADLINE), V0) || (V1 = LW(POLLS), SW(POLLS, V1 + 1u, pc), SLT(0x1E0000u, V1)))

/* Eight bytes from src to the buffer dst (a counter from 7 to -1). */
#define COPY8(src, dst, pc)                                                 \
    for (A0 = (src), A1 = (dst), V1 = 7u; V1 != 0xFFFFFFFFu; --V1, ++A0, ++A1) \
        SB_AT(A1, LBU(A0), G(pc))

enum {
    C_659D8 = PSX_KCOST(13, 0),
    C_65A0C = PSX_KCOST(14, 0),
    C_65A44 = PSX_KCOST(2, 0),
    C_65A4C = PSX_KCOST(14, 3),
    C_65A9C = PSX_KCOST(22, 7),
    C_65AF4 = PSX_KCOST(2, 0),
    C_65AFC = PSX_KCOST(4, 0),
    C_65B18 = PSX_KCOST(8, 2),
    C_65B40 = PSX_KCOST(14, 2),
    C_65B7C = PSX_KCOST(13, 2),
    C_65BB0 = PSX_KCOST(17, 3),
    C_65BF4 = PSX_KSPAN(0x65BF4, 0x65C28, 8),
    C_65C28 = PSX_KSPAN(0x65C28, 0x65C30, 0),
    C_65C30 = PSX_KSPAN(0x65C30, 0x65C5C, 8),
};

PSX_ROUTINE(func_800659D8) {
    PSX_ENTER(func_800659D8);
    BLOCK(659D8);
    SP -= 56u;
    SW(SP + 52u, RA, 659DC);
    SW(SP + 48u, S6, 659E0);
    SW(SP + 44u, S5, 659E4);
    SW(SP + 40u, S4, 659E8);
    SW(SP + 36u, S3, 659EC);
    SW(SP + 32u, S2, 659F0);
    SW(SP + 28u, S1, 659F4);
    SW(SP + 24u, S0, 659F8);
    S5 = A0;
    S6 = A1;
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 65A0C);
    S2 = CMD_STATUS;
    S3 = STATUS_NAMES;
    S4 = DATA_STATUS;
    TIMEOUT_START(NAME_CMD_WAIT, 65A2C);
    PSX_FALL_THROUGH(func_80065A44);
}

PSX_ROUTINE(func_80065A44) {
    PSX_ENTER(func_80065A44);
    BLOCK(65A44);
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 65A4C);
    if (!TIMED_OUT(65A78)) goto poll;
    TIMEOUT_PRINTS(65A9C, 65AF4, 65AFC);
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(G(65C30));
poll:
    RCALL(DISPATCHING_Q, 65B18);
    if (V0 == 0) goto status;
    DRAIN(drain, 65B40, 65B7C, 65BB0, S4, drained);
status:
    V0 = LBU(S2);
    if (V0 != 2u && V0 != 5u) PSX_JUMP(G(65C28));
    SB(S2, 2u, 65BDC);
    if (S6 == 0) PSX_JUMP(G(65C30));
    PSX_FALL_THROUGH(func_80065BF4);
}

/* The command result to the buffer; the result is the status read (v0). */
PSX_ROUTINE(func_80065BF4) {
    PSX_ENTER(func_80065BF4);
    BLOCK(65BF4);
    COPY8(CMD_RESULT, S6, 65C10);
    PSX_JUMP(G(65C30));
}

PSX_ROUTINE(func_80065C28) {
    PSX_ENTER(func_80065C28);
    BLOCK(65C28);
    V0 = 0;
    if (S5 == 0) PSX_JUMP(G(65A44));
    PSX_FALL_THROUGH(func_80065C30);
}

PSX_ROUTINE(func_80065C30) {
    PSX_ENTER(func_80065C30);
    BLOCK(65C30);
    RA = LW(SP + 52u);
    S6 = LW(SP + 48u);
    S5 = LW(SP + 44u);
    S4 = LW(SP + 40u);
    S3 = LW(SP + 36u);
    S2 = LW(SP + 32u);
    S1 = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 56u;
    RETURN();
}

enum {
    C_65C5C = PSX_KCOST(14, 0),
    C_65C94 = PSX_KCOST(15, 0),
    C_65CD0 = PSX_KCOST(2, 0),
    C_65CD8 = PSX_KCOST(14, 3),
    C_65D28 = PSX_KCOST(22, 7),
    C_65D80 = PSX_KCOST(2, 0),
    C_65D88 = PSX_KCOST(4, 0),
    C_65DA4 = PSX_KCOST(8, 2),
    C_65DCC = PSX_KCOST(14, 2),
    C_65E08 = PSX_KCOST(13, 2),
    C_65E3C = PSX_KCOST(12, 3),
    C_65E6C = PSX_KSPAN(0x65E6C, 0x65EA4, 8),
    C_65EA4 = PSX_KSPAN(0x65EA4, 0x65ED4, 1),
    C_65ED4 = PSX_KSPAN(0x65ED4, 0x65EDC, 1),
    C_65EDC = PSX_KSPAN(0x65EDC, 0x65EEC, 0),
    C_65EEC = PSX_KSPAN(0x65EEC, 0x65EF4, 0),
    C_65EF4 = PSX_KSPAN(0x65EF4, 0x65EFC, 0),
    C_65EFC = PSX_KSPAN(0x65EFC, 0x65F04, 2),
    C_65F04 = PSX_KSPAN(0x65F04, 0x65F2C, 7),
};

PSX_ROUTINE(func_80065C5C) {
    PSX_ENTER(func_80065C5C);
    BLOCK(65C5C);
    SP -= 64u;
    SW(SP + 56u, RA, 65C60);
    SW(SP + 52u, S7, 65C64);
    SW(SP + 48u, S6, 65C68);
    SW(SP + 44u, S5, 65C6C);
    SW(SP + 40u, S4, 65C70);
    SW(SP + 36u, S3, 65C74);
    SW(SP + 32u, S2, 65C78);
    SW(SP + 28u, S1, 65C7C);
    SW(SP + 24u, S0, 65C80);
    S7 = A0;
    S4 = A1;
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 65C94);
    S2 = CMD_STATUS;
    S3 = DATA_END;
    S5 = STATUS_NAMES;
    S6 = DATA_STATUS;
    TIMEOUT_START(NAME_DATA_WAIT, 65CB4);
    PSX_FALL_THROUGH(func_80065CD0);
}

PSX_ROUTINE(func_80065CD0) {
    PSX_ENTER(func_80065CD0);
    BLOCK(65CD0);
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 65CD8);
    if (!TIMED_OUT(65D04)) goto poll;
    TIMEOUT_PRINTS(65D28, 65D80, 65D88);
    V0 = 0xFFFFFFFFu;
    PSX_JUMP(G(65EFC));
poll:
    RCALL(DISPATCHING_Q, 65DA4);
    if (V0 == 0) goto status;
    DRAIN(drain, 65DCC, 65E08, 65E3C, S6, drained);
status:
    V0 = LBU(S3);
    if (V0 == 0) PSX_JUMP(G(65EA4));
    SB(S3, 0, 65E64);
    PSX_FALL_THROUGH(func_80065E6C);
}

/* The data-end result; the result is the flag read (v0). */
PSX_ROUTINE(func_80065E6C) {
    PSX_ENTER(func_80065E6C);
    BLOCK(65E6C);
    if (S4 != 0) COPY8(END_RESULT, S4, 65E88);
    PSX_JUMP(G(65EFC));
}

/* The data status: cleared when set; its result copy set up (t0 keeps the
 * status read). */
PSX_ROUTINE(func_80065EA4) {
    PSX_ENTER(func_80065EA4);
    BLOCK(65EA4);
    T0 = LBU(S6);
    V0 = 0;
    if (T0 == 0) PSX_JUMP(G(65EF4));
    SB(S6, 0, 65EB8);
    if (S4 == 0) PSX_JUMP(G(65EEC));
    V1 = 7u;
    A0 = DATA_RESULT;
    A1 = S4;
    PSX_FALL_THROUGH(func_80065ED4);
}

/* The copy loop of the data result, over two pieces. */
PSX_ROUTINE(func_80065ED4) {
    PSX_ENTER(func_80065ED4);
    BLOCK(65ED4);
    A2 = LBU(A0);
    A0 += 1u;
    PSX_FALL_THROUGH(func_80065EDC);
}

PSX_ROUTINE(func_80065EDC) {
    PSX_ENTER(func_80065EDC);
    BLOCK(65EDC);
    SB(A1, A2, 65EDC);
    A1 += 1u;
    V1 -= 1u;
    if (V1 != 0xFFFFFFFFu) PSX_JUMP(G(65ED4));
    PSX_FALL_THROUGH(func_80065EEC);
}

PSX_ROUTINE(func_80065EEC) {
    PSX_ENTER(func_80065EEC);
    BLOCK(65EEC);
    V0 = T0;
    PSX_JUMP(G(65EFC));
}

PSX_ROUTINE(func_80065EF4) {
    PSX_ENTER(func_80065EF4);
    BLOCK(65EF4);
    V0 = 0;
    if (S7 == 0) PSX_JUMP(G(65CD0));
    PSX_FALL_THROUGH(func_80065EFC);
}

PSX_ROUTINE(func_80065EFC) {
    PSX_ENTER(func_80065EFC);
    BLOCK(65EFC);
    RA = LW(SP + 56u);
    S7 = LW(SP + 52u);
    PSX_FALL_THROUGH(func_80065F04);
}

PSX_ROUTINE(func_80065F04) {
    PSX_ENTER(func_80065F04);
    BLOCK(65F04);
    S6 = LW(SP + 48u);
    S5 = LW(SP + 44u);
    S4 = LW(SP + 40u);
    S3 = LW(SP + 36u);
    S2 = LW(SP + 32u);
    S1 = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 64u;
    RETURN();
}

/* ---- Command issuer: the parameter check, the wait for the previous
 * command, the remembered position and command byte, the parameters and the
 * command written, then (unless told not to wait) the first outcome awaited
 * under the shared time-out. v0: 0 accepted, -1 failed or timed out, -2
 * parameters missing. ------------------------------------------------------- */

enum { C_65F2C = PSX_KSPAN(0x65F2C, 0x65F4C, 1) };

PSX_ROUTINE(func_80065F2C) {
    PSX_ENTER(func_80065F2C);
    BLOCK(65F2C);
    V0 = LW(DEBUG_LEVEL);
    SP -= 80u;
    SW(SP + 60u, S5, 65F38);
    S5 = A1;
    SW(SP + 68u, S7, 65F40);
    S7 = A2;
    SW(SP + 40u, S0, 65F48);
    PSX_FALL_THROUGH(func_80065F4C);
}

enum {
    C_65F4C = PSX_KSPAN(0x65F4C, 0x65F74, 0),
    C_65F74 = PSX_KSPAN(0x65F74, 0x65F9C, 2),
    C_65F9C = PSX_KSPAN(0x65F9C, 0x65FC0, 2),
    C_65FC0 = PSX_KSPAN(0x65FC0, 0x65FC8, 0),
    C_65FC8 = PSX_KSPAN(0x65FC8, 0x65FDC, 1),
    C_65FDC = PSX_KSPAN(0x65FDC, 0x65FFC, 2),
    C_65FFC = PSX_KSPAN(0x65FFC, 0x66004, 0),
    C_66004 = PSX_KSPAN(0x66004, 0x6600C, 0),
    C_6600C = PSX_KSPAN(0x6600C, 0x6601C, 0),
    C_6601C = PSX_KSPAN(0x6601C, 0x66020, 0),
    C_66020 = PSX_KSPAN(0x66020, 0x66048, 1),
    C_66048 = PSX_KSPAN(0x66048, 0x6607C, 2),
    C_6607C = PSX_KSPAN(0x6607C, 0x66084, 0),
    C_66084 = PSX_KSPAN(0x66084, 0x660AC, 2),
    C_660AC = PSX_KSPAN(0x660AC, 0x660B4, 0),
    C_660B4 = PSX_KSPAN(0x660B4, 0x660DC, 3),
    C_660DC = PSX_KSPAN(0x660DC, 0x660F8, 1),
    C_660F8 = PSX_KSPAN(0x660F8, 0x66100, 0),
    C_66100 = PSX_KSPAN(0x66100, 0x66138, 1),
    C_66138 = PSX_KSPAN(0x66138, 0x66148, 0),
    C_66148 = PSX_KSPAN(0x66148, 0x66150, 0),
    C_66150 = PSX_KSPAN(0x66150, 0x66168, 1),
    C_66168 = PSX_KSPAN(0x66168, 0x66190, 1),
    C_66190 = PSX_KSPAN(0x66190, 0x661A0, 0),
    C_661A0 = PSX_KSPAN(0x661A0, 0x661F8, 7),
    C_661F8 = PSX_KSPAN(0x661F8, 0x66200, 0),
    C_66200 = PSX_KSPAN(0x66200, 0x66208, 0),
    C_66208 = PSX_KSPAN(0x66208, 0x6620C, 0),
    C_6620C = PSX_KSPAN(0x6620C, 0x66214, 0),
    C_66214 = PSX_KSPAN(0x66214, 0x6621C, 0),
    C_6621C = PSX_KSPAN(0x6621C, 0x66224, 0),
    C_66224 = PSX_KSPAN(0x66224, 0x6623C, 2),
    C_6623C = PSX_KSPAN(0x6623C, 0x66244, 0),
    C_66244 = PSX_KSPAN(0x66244, 0x66250, 0),
    C_66250 = PSX_KSPAN(0x66250, 0x66258, 0),
    C_66258 = PSX_KSPAN(0x66258, 0x6626C, 1),
    C_6626C = PSX_KSPAN(0x6626C, 0x66280, 1),
    C_66280 = PSX_KSPAN(0x66280, 0x66284, 0),
    C_66284 = PSX_KSPAN(0x66284, 0x6628C, 0),
    C_6628C = PSX_KSPAN(0x6628C, 0x662A0, 1),
    C_662A0 = PSX_KSPAN(0x662A0, 0x662B4, 1),
    C_662B4 = PSX_KSPAN(0x662B4, 0x662BC, 0),
    C_662BC = PSX_KSPAN(0x662BC, 0x662CC, 1),
    C_662CC = PSX_KSPAN(0x662CC, 0x662DC, 1),
    C_662DC = PSX_KSPAN(0x662DC, 0x662F8, 1),
    C_662F8 = PSX_KSPAN(0x662F8, 0x66308, 1),
    C_66308 = PSX_KSPAN(0x66308, 0x66318, 0),
    C_66318 = PSX_KSPAN(0x66318, 0x66328, 0),
    C_66328 = PSX_KSPAN(0x66328, 0x66330, 1),
    C_66330 = PSX_KSPAN(0x66330, 0x66348, 1),
    C_66348 = PSX_KSPAN(0x66348, 0x66364, 0),
    C_66364 = PSX_KSPAN(0x66364, 0x66394, 9),
};

PSX_ROUTINE(func_80065F4C) {
    PSX_ENTER(func_80065F4C);
    BLOCK(65F4C);
    S0 = A3;
    SW(SP + 52u, S3, 65F50);
    S3 = A0;
    SW(SP + 72u, RA, 65F58);
    SW(SP + 64u, S6, 65F5C);
    SW(SP + 56u, S4, 65F60);
    SW(SP + 48u, S2, 65F64);
    SW(SP + 44u, S1, 65F68);
    RIF(SLT(V0, 2), 65F9C, 65F74);
    RBLOCK(65F74);
    A0 = FMT_TRACE;
    A1 = LW(CMD_ENTRY(CMD_NAMES, S3));
    RCALL(K_PRINTF, 65F9C);
    V0 = LW(CMD_ENTRY(CMD_PARAMS, S3));
    RIF(V0 == 0, 66004, 65FC0);
    RBLOCK(65FC0);
    RIF(S5 != 0, 66004, 65FC8);
    RBLOCK(65FC8);
    V0 = LW(DEBUG_LEVEL);
    RIF(!SLT(0, V0), 65FFC, 65FDC);
    RBLOCK(65FDC);
    A0 = FMT_NO_PARAMS;
    A1 = LW(CMD_ENTRY(CMD_NAMES, S3));
    RCALL(K_PRINTF, 65FFC);
    V0 = 0xFFFFFFFEu;
    RGOTO(66364);
    /* The previous command ended first. */
    RBLOCK(66004);
    A0 = 0;
    A1 = 0;
    RCALL(CMD_WAIT, 6600C);
    V0 = S3 & 0xFFu;
    RIF(V0 != 2u, 66048, 6601C);
    RBLOCK(6601C);
    V1 = 0;
    RBLOCK(66020);
    SB(LAST_POSITION + V1, LBU(S5 + V1), 66030);
    V1 += 1u;
    RIF(SLT(V1, 4), 66020, 66048);
    RBLOCK(66048);
    SB(CMD_STATUS, 0, 66050);
    V0 = LW(CMD_ENTRY(CMD_CLEARS_DATA, S3));
    RIF(V0 == 0, 66084, 6607C);
    RBLOCK(6607C);
    SB(DATA_STATUS, 0, 66080);
    RBLOCK(66084);
    CD_WRITE(CD_INDEX_PTR, 0, 6608C);
    V1 = 0;
    V0 = LW(CMD_ENTRY(CMD_PARAMS, S3));
    RIF(!SLT(V1, V0), 660DC, 660AC);
    RBLOCK(660AC);
    A0 = CD_REG2_PTR;
    RBLOCK(660B4);
    SB(LW(A0), LBU(S5 + V1), 660C4);
    V1 += 1u;
    V0 = LW(CMD_ENTRY(CMD_PARAMS, S3));
    RIF(SLT(V1, V0), 660B4, 660DC);
    RBLOCK(660DC);
    V0 = S3 & 0xFFu;
    SB(LAST_COMMAND, V0, 660E4);
    CD_WRITE(CD_REG1_PTR, V0, 660EC);
    if (S0 != 0) {
        V0 = 0;
        RGOTO(66364);
    }
    RBLOCK(660F8);
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 66100);
    SW(DEADLINE, V0 + 480u, 66108);
    SW(POLLS, 0, 66110);
    SW(WAITER, NAME_ISSUER, 6611C);
    V0 = LBU(CMD_STATUS);
    RIF(V0 != 0, 662DC, 66138);
    RBLOCK(66138);
    S4 = STATUS_NAMES;
    S2 = CMD_STATUS;
    S6 = DATA_STATUS;
    RBLOCK(66148);
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 66150);
    V1 = LW(DEADLINE);
    RIF(SLT(V1, V0), 66190, 66168);
    RBLOCK(66168);
    V1 = LW(POLLS);
    SW(POLLS, V1 + 1u, 66178);
    RIF(SLT(0x1E0000u, V1), 66190, 66208);
    RBLOCK(66190);
    A0 = MSG_TIMEOUT;
    RCALL(K_PUTS, 661A0);
    A0 = FMT_TIMEOUT;
    A1 = LW(WAITER);
    A2 = LW(CMD_ENTRY(CMD_NAMES, LBU(LAST_COMMAND)));
    A3 = LW(S4 + 4u * LBU(CMD_STATUS));
    SW(SP + 16u, LW(S4 + 4u * LBU(DATA_STATUS)), 661E8);
    RCALL(K_PRINTF, 661F8);
    RCALL(RESET, 66200);
    V0 = 0xFFFFFFFFu;
    RGOTO(66364);
    /* Inside interrupt dispatch the issuer drains the controller itself. */
    RBLOCK(66208);
    RBLOCK(6620C);
    RBLOCK(66214);
    RCALL(DISPATCHING_Q, 6621C);
    RIF(V0 == 0, 662CC, 66224);
    RBLOCK(66224);
    S1 = CD_READ(CD_INDEX_PTR) & 3u;
    RBLOCK(6623C);
    RCALL(READER, 66244);
    S0 = V0;
    RIF(S0 == 0, 662BC, 66250);
    RBLOCK(66250);
    V0 = S0 & 4u;
    RIF(V0 == 0, 66280, 66258);
    RBLOCK(66258);
    V0 = LW(CB_DATA);
    RIF(V0 == 0, 66280, 6626C);
    RBLOCK(6626C);
    A0 = LBU(S6);
    A1 = DATA_RESULT;
    RCALL(V0, 66280);
    V0 = S0 & 2u;
    RBLOCK(66284);
    RIF(V0 == 0, 6623C, 6628C);
    RBLOCK(6628C);
    V0 = LW(CB_COMMAND);
    RIF(V0 == 0, 6623C, 662A0);
    RBLOCK(662A0);
    A0 = LBU(S2);
    A1 = CMD_RESULT;
    RCALL(V0, 662B4);
    RGOTO(6623C);
    RBLOCK(662BC);
    CD_WRITE(CD_INDEX_PTR, S1 & 0xFFu, 662C4);
    RBLOCK(662CC);
    V0 = LBU(S2);
    RIF(V0 == 0, 66148, 662DC);
    /* The outcome: the mode of a completed set-mode kept, the result
     * copied. */
    RBLOCK(662DC);
    V0 = LBU(CMD_STATUS);
    RIF(V0 != 2u || (S3 & 0xFFu) != 0x0Eu, 66308, 662F8);
    RBLOCK(662F8);
    SB(MODE_BYTE, LBU(S5), 66304);
    RBLOCK(66308);
    RIF(S7 == 0, 66330, 66318);
    RBLOCK(66318);
    V1 = 7u;
    A0 = CMD_RESULT;
    A1 = S7;
    RBLOCK(66328);
    SB(A1, LBU(A0), 66328);
    A0 += 1u;
    A1 += 1u;
    V1 -= 1u;
    RIF(V1 != 0xFFFFFFFFu, 66328, 66330);
    RBLOCK(66330);
    V1 = LBU(CMD_STATUS);
    V0 = 0;
    RIF(V1 != 5u, 66364, 66348);
    RBLOCK(66348);
    V0 = 0xFFFFFFFFu;
    RBLOCK(66364);
    RA = LW(SP + 72u);
    S7 = LW(SP + 68u);
    S6 = LW(SP + 64u);
    S5 = LW(SP + 60u);
    S4 = LW(SP + 56u);
    S3 = LW(SP + 52u);
    S2 = LW(SP + 48u);
    S1 = LW(SP + 44u);
    S0 = LW(SP + 40u);
    SP += 80u;
    RETURN();
}

/* ---- Lid recovery: after a counted opening, get-status until the lid
 * reads closed, then command 0x16 until the drive accepts it; the command
 * callback is kept out meanwhile. -------------------------------------------- */

#define ISSUE_ARGS(cmd, params) \
    A0 = (cmd);                 \
    A1 = (params);              \
    A2 = 0;                     \
    A3 = 0

/* The lid recovery's steps inline (the initialisation and the read restart
 * carry them): the command callback kept in s1 and out meanwhile, the lid
 * wait counted in s0, command 0x16 until accepted, the count recorded. */
#define LID_INLINE(b54, head, test, msg, issue1, check, b_c0, retry, after16, again, after1, after_msg, done) \
    RBLOCK(b54);                                                                                      \
    S1 = LW(CB_COMMAND);                                                                              \
    SW(CB_COMMAND, 0, b54);                                                                           \
    V0 = LW(DRIVE_STATUS) & 0x10u;                                                                    \
    RIF(V0 == 0, retry, head);                                                                        \
    RBLOCK(head);                                                                                     \
    V0 = S0 & 0xFFu;                                                                                  \
    RBLOCK(test);                                                                                     \
    RIF(V0 != 0, issue1, msg);                                                                        \
    RBLOCK(msg);                                                                                      \
    A0 = MSG_LID_OPEN;                                                                                \
    RCALL(K_PUTS, issue1);                                                                            \
    S0 += 1u;                                                                                         \
    ISSUE_ARGS(1u, 0);                                                                                \
    RCALL(ISSUE, check);                                                                              \
    V0 = LW(DRIVE_STATUS) & 0x10u;                                                                    \
    RIF(V0 != 0, head, b_c0);                                                                         \
    RBLOCK(b_c0);                                                                                     \
    RBLOCK(retry);                                                                                    \
    ISSUE_ARGS(0x16u, LID_PARAMS);                                                                    \
    RCALL(ISSUE, after16);                                                                            \
    RIF(V0 == 0, done, again);                                                                        \
    RBLOCK(again);                                                                                    \
    ISSUE_ARGS(1u, 0);                                                                                \
    RCALL(ISSUE, after1);                                                                             \
    A0 = MSG_LID_RETRY;                                                                               \
    RCALL(K_PUTS, after_msg);                                                                         \
    RGOTO(retry);                                                                                     \
    RBLOCK(done);                                                                                     \
    SW(CB_COMMAND, S1, done);                                                                         \
    V0 = LW(SHELL_OPENS);                                                                             \
    SW(LID_HANDLED, V0, done)

enum {
    C_6641C = PSX_KSPAN(0x6641C, 0x66448, 2),
    C_66448 = PSX_KSPAN(0x66448, 0x6646C, 2),
    C_6646C = PSX_KSPAN(0x6646C, 0x66470, 0),
    C_66470 = PSX_KSPAN(0x66470, 0x66478, 0),
    C_66478 = PSX_KSPAN(0x66478, 0x66488, 0),
    C_66488 = PSX_KSPAN(0x66488, 0x6649C, 0),
    C_6649C = PSX_KSPAN(0x6649C, 0x664B4, 1),
    C_664B4 = PSX_KSPAN(0x664B4, 0x664B8, 0),
    C_664B8 = PSX_KSPAN(0x664B8, 0x664CC, 0),
    C_664CC = PSX_KSPAN(0x664CC, 0x664D4, 0),
    C_664D4 = PSX_KSPAN(0x664D4, 0x664E4, 0),
    C_664E4 = PSX_KSPAN(0x664E4, 0x664F4, 0),
    C_664F4 = PSX_KSPAN(0x664F4, 0x664FC, 0),
    C_664FC = PSX_KSPAN(0x664FC, 0x66514, 1),
    C_66514 = PSX_KSPAN(0x66514, 0x6652C, 3),
};

PSX_ROUTINE(func_8006641C) {
    PSX_ENTER(func_8006641C);
    BLOCK(6641C);
    V0 = LW(LID_HANDLED);
    V1 = LW(SHELL_OPENS);
    SP -= 32u;
    SW(SP + 16u, S0, 66430);
    SW(SP + 20u, S1, 66434);
    SW(SP + 24u, RA, 66438);
    S0 = 0;
    if (!SLT(V0, V1)) {
        V0 = 0;
        RGOTO(66514);
    }
    RBLOCK(66448);
    S1 = LW(CB_COMMAND);
    SW(CB_COMMAND, 0, 66454);
    V0 = LW(DRIVE_STATUS) & 0x10u;
    RIF(V0 == 0, 664B8, 6646C);
    RBLOCK(6646C);
    V0 = S0 & 0xFFu;
    RBLOCK(66470);
    RIF(V0 != 0, 66488, 66478);
    RBLOCK(66478);
    A0 = MSG_LID_OPEN;
    RCALL(K_PUTS, 66488);
    S0 += 1u;
    ISSUE_ARGS(1u, 0);
    RCALL(ISSUE, 6649C);
    V0 = LW(DRIVE_STATUS) & 0x10u;
    RIF(V0 != 0, 6646C, 664B4);
    RBLOCK(664B4);
    RBLOCK(664B8);
    ISSUE_ARGS(0x16u, LID_PARAMS);
    RCALL(ISSUE, 664CC);
    RIF(V0 == 0, 664FC, 664D4);
    RBLOCK(664D4);
    ISSUE_ARGS(1u, 0);
    RCALL(ISSUE, 664E4);
    A0 = MSG_LID_RETRY;
    RCALL(K_PUTS, 664F4);
    RGOTO(664B8);
    RBLOCK(664FC);
    SW(CB_COMMAND, S1, 66500);
    V0 = LW(SHELL_OPENS);
    SW(LID_HANDLED, V0, 66510);
    RBLOCK(66514);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

/* ---- Initialisations: the full one (banner, state cleared, the handler
 * installed, the controller reset, get-status, a lid recovery when one is
 * outstanding, commands 0x0A and 0x0C, the last command's end) and the one
 * that only installs the handler. ------------------------------------------- */

enum {
    C_66778 = PSX_KSPAN(0x66778, 0x66794, 0),
    C_66794 = PSX_KSPAN(0x66794, 0x667AC, 0),
    C_667AC = PSX_KSPAN(0x667AC, 0x667EC, 0),
    C_667EC = PSX_KSPAN(0x667EC, 0x667FC, 0),
    C_667FC = PSX_KSPAN(0x667FC, 0x66804, 0),
    C_66804 = PSX_KSPAN(0x66804, 0x66814, 0),
    C_66814 = PSX_KSPAN(0x66814, 0x66844, 3),
    C_66844 = PSX_KSPAN(0x66844, 0x66848, 0),
    C_66848 = PSX_KSPAN(0x66848, 0x66898, 5),
    C_66898 = PSX_KSPAN(0x66898, 0x66908, 4),
    C_66908 = PSX_KSPAN(0x66908, 0x66920, 1),
    C_66920 = PSX_KSPAN(0x66920, 0x66934, 0),
    C_66934 = PSX_KSPAN(0x66934, 0x66954, 2),
    C_66954 = PSX_KSPAN(0x66954, 0x66978, 2),
    C_66978 = PSX_KSPAN(0x66978, 0x6697C, 0),
    C_6697C = PSX_KSPAN(0x6697C, 0x66984, 0),
    C_66984 = PSX_KSPAN(0x66984, 0x66994, 0),
    C_66994 = PSX_KSPAN(0x66994, 0x669A8, 0),
    C_669A8 = PSX_KSPAN(0x669A8, 0x669C0, 1),
    C_669C0 = PSX_KSPAN(0x669C0, 0x669C4, 0),
    C_669C4 = PSX_KSPAN(0x669C4, 0x669D8, 0),
    C_669D8 = PSX_KSPAN(0x669D8, 0x669E0, 0),
    C_669E0 = PSX_KSPAN(0x669E0, 0x669F0, 0),
    C_669F0 = PSX_KSPAN(0x669F0, 0x66A00, 0),
    C_66A00 = PSX_KSPAN(0x66A00, 0x66A08, 0),
    C_66A08 = PSX_KSPAN(0x66A08, 0x66A24, 1),
    C_66A24 = PSX_KSPAN(0x66A24, 0x66A34, 0),
    C_66A34 = PSX_KSPAN(0x66A34, 0x66A3C, 0),
    C_66A3C = PSX_KSPAN(0x66A3C, 0x66A50, 0),
    C_66A50 = PSX_KSPAN(0x66A50, 0x66A58, 0),
    C_66A58 = PSX_KSPAN(0x66A58, 0x66A64, 0),
    C_66A64 = PSX_KSPAN(0x66A64, 0x66A70, 0),
    C_66A70 = PSX_KSPAN(0x66A70, 0x66A88, 3),
};

PSX_ROUTINE(func_80066778) {
    PSX_ENTER(func_80066778);
    BLOCK(66778);
    SP -= 32u;
    SW(SP + 24u, RA, 6677C);
    SW(SP + 20u, S1, 66780);
    SW(SP + 16u, S0, 66784);
    A0 = MSG_BANNER;
    RCALL(K_PUTS, 66794);
    A0 = FMT_BANNER;
    A1 = BANNER_TEXT;
    RCALL(K_PRINTF, 667AC);
    SB(LAST_COMMAND, 0, 667B4);
    SB(MODE_BYTE, 0, 667BC);
    SW(CB_DATA, 0, 667C4);
    SW(CB_COMMAND, 0, 667CC);
    SW(DRIVE_STATUS2, 0, 667D4);
    SW(DRIVE_STATUS, 0, 667DC);
    A0 = 9u;
    V1 = READ_STATE;
    RBLOCK(667EC);
    SW(V1, 0, 667EC);
    V1 += 4u;
    A0 -= 1u;
    RIF(A0 != 0xFFFFFFFFu, 667EC, 667FC);
    RBLOCK(667FC);
    RCALL(IRQ_RESET_FWD, 66804);
    A0 = 2u;
    A1 = CD_HANDLER;
    RCALL(IRQ_INSTALL_FWD, 66814);
    V1 = 1u;
    CD_WRITE(CD_INDEX_PTR, V1, 66820);
    V0 = CD_READ(CD_REG3_PTR) & 7u;
    RIF(V0 == 0, 66898, 66844);
    RBLOCK(66844);
    A0 = 1u;
    RBLOCK(66848);
    CD_WRITE(CD_INDEX_PTR, A0, 66850);
    CD_WRITE(CD_REG3_PTR, 7u, 6685C);
    CD_WRITE(CD_REG2_PTR, 7u, 6686C);
    V0 = CD_READ(CD_REG3_PTR) & 7u;
    RIF(V0 != 0, 66848, 66898);
    RBLOCK(66898);
    RESET_IDLE(6689C, 668AC, 668B0, 668B8, 668C4, 668D0, 0, 668F0);
    ISSUE_ARGS(1u, 0);
    RCALL(ISSUE, 66908);
    S0 = 0;
    V0 = LW(DRIVE_STATUS) & 0x10u;
    RIF(V0 == 0, 66934, 66920);
    RBLOCK(66920);
    ISSUE_ARGS(1u, 0);
    RCALL(ISSUE, 66934);
    V0 = LW(LID_HANDLED);
    V1 = LW(SHELL_OPENS);
    RIF(!SLT(V0, V1), 66A24, 66954);
    LID_INLINE(66954, 66978, 6697C, 66984, 66994, 669A8, 669C0, 669C4, 669D8, 669E0, 669F0, 66A00, 66A08);
    RBLOCK(66A24);
    ISSUE_ARGS(0x0Au, 0);
    RCALL(ISSUE, 66A34);
    if (V0 != 0) {
        V0 = 0xFFFFFFFFu;
        RGOTO(66A70);
    }
    RBLOCK(66A3C);
    ISSUE_ARGS(0x0Cu, 0);
    RCALL(ISSUE, 66A50);
    if (V0 != 0) {
        V0 = 0xFFFFFFFFu;
        RGOTO(66A70);
    }
    RBLOCK(66A58);
    A0 = 0;
    A1 = 0;
    RCALL(CMD_WAIT, 66A64);
    V0 = V0 == 2u ? 0u : 0xFFFFFFFFu;
    RBLOCK(66A70);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_66708 = PSX_KSPAN(0x66708, 0x66740, 0),
    C_66740 = PSX_KSPAN(0x66740, 0x66750, 0),
    C_66750 = PSX_KSPAN(0x66750, 0x66758, 0),
    C_66758 = PSX_KSPAN(0x66758, 0x66768, 0),
    C_66768 = PSX_KSPAN(0x66768, 0x66778, 1),
};

PSX_ROUTINE(func_80066708) {
    PSX_ENTER(func_80066708);
    BLOCK(66708);
    SP -= 24u;
    SW(SP + 16u, RA, 6670C);
    SW(CB_DATA, 0, 66714);
    SW(CB_COMMAND, 0, 6671C);
    SW(DRIVE_STATUS2, 0, 66724);
    SW(DRIVE_STATUS, 0, 6672C);
    A0 = 9u;
    V1 = READ_STATE;
    RBLOCK(66740);
    SW(V1, 0, 66740);
    V1 += 4u;
    A0 -= 1u;
    RIF(A0 != 0xFFFFFFFFu, 66740, 66750);
    RBLOCK(66750);
    RCALL(IRQ_RESET_FWD, 66758);
    A0 = 2u;
    A1 = CD_HANDLER;
    RCALL(IRQ_INSTALL_FWD, 66768);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Start-up: the start-up step at level 1, up to five times, then the
 * three event-posting callbacks. ------------------------------------------- */

enum {
    C_6766C = PSX_KSPAN(0x6766C, 0x6767C, 0),
    C_6767C = PSX_KSPAN(0x6767C, 0x67684, 0),
    C_67684 = PSX_KSPAN(0x67684, 0x67690, 0),
    C_67690 = PSX_KSPAN(0x67690, 0x676A0, 0),
    C_676A0 = PSX_KSPAN(0x676A0, 0x676B0, 0),
    C_676B0 = PSX_KSPAN(0x676B0, 0x676C0, 0),
    C_676C0 = PSX_KSPAN(0x676C0, 0x676C8, 0),
    C_676C8 = PSX_KSPAN(0x676C8, 0x676D4, 0),
    C_676D4 = PSX_KSPAN(0x676D4, 0x676E4, 0),
    C_676E4 = PSX_KSPAN(0x676E4, 0x676E8, 0),
    C_676E8 = PSX_KSPAN(0x676E8, 0x676FC, 2),
};

PSX_ROUTINE(func_8006766C) {
    PSX_ENTER(func_8006766C);
    BLOCK(6766C);
    SP -= 24u;
    SW(SP + 16u, S0, 67670);
    SW(SP + 20u, RA, 67674);
    S0 = 4u;
    RBLOCK(6767C);
    A0 = 1u;
    RCALL(STARTUP_STEP, 67684);
    S0 -= 1u;
    RIF(V0 == 1u, 67690, 676C8);
    RBLOCK(67690);
    A0 = 0x800676FCu;
    RCALL(SET_CMD_CB, 676A0);
    A0 = 0x80067724u;
    RCALL(SET_DATA_CB, 676B0);
    A0 = 0x8006774Cu;
    RCALL(SET_END_CB, 676C0);
    V0 = 1u;
    RGOTO(676E8);
    RBLOCK(676C8);
    RIF(S0 != 0xFFFFFFFFu, 6767C, 676D4);
    RBLOCK(676D4);
    A0 = MSG_START_FAILED;
    RCALL(K_PRINTF, 676E4);
    V0 = 0;
    RBLOCK(676E8);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* Library reports as kernel events of the CD-ROM class. */
#define EVENT_CALLBACK(e, back, what)                        \
    enum {                                                   \
        C_##e = PSX_KSPAN(0x##e, 0x##back, 0),               \
        C_##back = PSX_KSPAN(0x##back, 0x##back + 0x10, 1),  \
    };                                                       \
    BLOCK(e);                                                \
    SP -= 24u;                                               \
    SW(SP + 16u, RA, e);                                     \
    A0 = 0xF0000003u;                                        \
    A1 = (what);                                             \
    RCALL(K_DELIVER_EVENT, back);                            \
    RA = LW(SP + 16u);                                       \
    SP += 24u;                                               \
    RETURN()

PSX_ROUTINE(func_800676FC) {
    PSX_ENTER(func_800676FC);
    EVENT_CALLBACK(676FC, 67714, 0x20u);
}

PSX_ROUTINE(func_80067724) {
    PSX_ENTER(func_80067724);
    EVENT_CALLBACK(67724, 6773C, 0x40u);
}

PSX_ROUTINE(func_8006774C) {
    PSX_ENTER(func_8006774C);
    EVENT_CALLBACK(6774C, 67764, 0x40u);
}

enum { C_67400 = PSX_KSPAN(0x67400, 0x67410, 0) };

PSX_ROUTINE(func_80067400) {
    PSX_ENTER(func_80067400);
    BLOCK(67400);
    SW(UNUSED_WORD, A0, 67408);
    RETURN();
}

/* ---- Settings, exchanges, name look-ups, the start-up step. ------------ */

enum {
    C_64C50 = PSX_KSPAN(0x64C50, 0x64C60, 1),
    C_64C60 = PSX_KSPAN(0x64C60, 0x64C70, 1),
    C_64CFC = PSX_KSPAN(0x64CFC, 0x64D14, 1),
    C_64DC4 = PSX_KSPAN(0x64DC4, 0x64DDC, 1),
    C_64DDC = PSX_KSPAN(0x64DDC, 0x64DF4, 1),
    C_64DF4 = PSX_KSPAN(0x64DF4, 0x64E0C, 1),
};

PSX_ROUTINE(func_80064C50) {
    PSX_ENTER(func_80064C50);
    BLOCK(64C50);
    V0 = LBU(DRIVE_STATUS);
    RETURN();
}

PSX_ROUTINE(func_80064C60) {
    PSX_ENTER(func_80064C60);
    BLOCK(64C60);
    V0 = LBU(LAST_COMMAND);
    RETURN();
}

/* The word at w exchanged for a0: the old value back. */
#define EXCHANGE(e, w, store)  \
    BLOCK(e);                  \
    V0 = LW(w);                \
    SW((w), A0, store);        \
    RETURN()

PSX_ROUTINE(func_80064CFC) {
    PSX_ENTER(func_80064CFC);
    EXCHANGE(64CFC, DEBUG_LEVEL, 64D08);
}

PSX_ROUTINE(func_80064DC4) {
    PSX_ENTER(func_80064DC4);
    EXCHANGE(64DC4, CB_COMMAND, 64DD0);
}

PSX_ROUTINE(func_80064DDC) {
    PSX_ENTER(func_80064DDC);
    EXCHANGE(64DDC, CB_DATA, 64DE8);
}

PSX_ROUTINE(func_80064DF4) {
    PSX_ENTER(func_80064DF4);
    EXCHANGE(64DF4, CB_READ_END, 64E00);
}

/* The name of entry a0 (its low byte) below the bound, else the unknown
 * name. */
#define NAME_LOOKUP(e, load, other, out, table, bound) \
    BLOCK(e);                                          \
    A0 &= 0xFFu;                                       \
    RIF(A0 >= (bound), other, load);                   \
    RBLOCK(load);                                      \
    V0 = LW((table) + 4u * A0);                        \
    RGOTO(out);                                        \
    RBLOCK(other);                                     \
    V0 = NAME_UNKNOWN;                                 \
    RBLOCK(out);                                       \
    RETURN()

enum {
    C_64D14 = PSX_KSPAN(0x64D14, 0x64D24, 0),
    C_64D24 = PSX_KSPAN(0x64D24, 0x64D3C, 1),
    C_64D3C = PSX_KSPAN(0x64D3C, 0x64D44, 0),
    C_64D44 = PSX_KSPAN(0x64D44, 0x64D4C, 0),
    C_64D4C = PSX_KSPAN(0x64D4C, 0x64D5C, 0),
    C_64D5C = PSX_KSPAN(0x64D5C, 0x64D74, 1),
    C_64D74 = PSX_KSPAN(0x64D74, 0x64D7C, 0),
    C_64D7C = PSX_KSPAN(0x64D7C, 0x64D84, 0),
};

PSX_ROUTINE(func_80064D14) {
    PSX_ENTER(func_80064D14);
    NAME_LOOKUP(64D14, 64D24, 64D3C, 64D44, CMD_NAMES, 28u);
}

PSX_ROUTINE(func_80064D4C) {
    PSX_ENTER(func_80064D4C);
    NAME_LOOKUP(64D4C, 64D5C, 64D74, 64D7C, STATUS_NAMES, 7u);
}

enum {
    C_64C70 = PSX_KSPAN(0x64C70, 0x64C88, 0),
    C_64C88 = PSX_KSPAN(0x64C88, 0x64C90, 0),
    C_64C90 = PSX_KSPAN(0x64C90, 0x64C98, 0),
    C_64C98 = PSX_KSPAN(0x64C98, 0x64CA0, 0),
    C_64CA0 = PSX_KSPAN(0x64CA0, 0x64CA8, 0),
    C_64CA8 = PSX_KSPAN(0x64CA8, 0x64CB4, 0),
    C_64CB4 = PSX_KSPAN(0x64CB4, 0x64CBC, 0),
    C_64CBC = PSX_KSPAN(0x64CBC, 0x64CC4, 0),
    C_64CC4 = PSX_KSPAN(0x64CC4, 0x64CC8, 0),
    C_64CC8 = PSX_KSPAN(0x64CC8, 0x64CDC, 2),
};

/* Level 2: the handler only; else the full initialisation, and at level 1
 * the audio start-up. v0 = 1 success, 0 failure. */
PSX_ROUTINE(func_80064C70) {
    PSX_ENTER(func_80064C70);
    BLOCK(64C70);
    SP -= 24u;
    SW(SP + 16u, S0, 64C74);
    SW(SP + 20u, RA, 64C78);
    S0 = A0;
    RIF(A0 != 2u, 64C98, 64C88);
    RBLOCK(64C88);
    RCALL(INIT_HANDLER, 64C90);
    V0 = 1u;
    RGOTO(64CC8);
    RBLOCK(64C98);
    RCALL(INIT_FULL, 64CA0);
    RIF(V0 != 0, 64CC4, 64CA8);
    RBLOCK(64CA8);
    V0 = 1u;
    RIF(S0 != 1u, 64CC8, 64CB4);
    RBLOCK(64CB4);
    RCALL(AUDIO_START, 64CBC);
    V0 = V0 == 0;
    RGOTO(64CC8);
    RBLOCK(64CC4);
    V0 = 0;
    RBLOCK(64CC8);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Sector reads: the read start, the restart that (re)issues the read,
 * the data callback that moves each sector in by DMA channel 3, the sector
 * transfer, the read wait (which restarts a stalled read) and the transfer
 * wait. -------------------------------------------------------------------- */

#define RETRY_BUDGET 0x8009C038u
#define SECTOR_COUNT 0x8009C03Cu
#define FIRST_DEST 0x8009C040u
#define NEXT_DEST 0x8009C044u
#define READ_MODE 0x8009C048u
#define SECTOR_WORDS 0x8009C04Cu
#define REMAINING 0x8009C050u
#define PROGRESS_CLOCK 0x8009C054u
#define SAVED_CMD_CB 0x8009C058u
#define SAVED_DATA_CB 0x8009C05Cu
#define CD_BUS_PTR 0x8009C080u
#define DPCR_PTR 0x8009C084u
#define CH3_MADR_PTR 0x8009C088u
#define CH3_BCR_PTR 0x8009C08Cu
#define CH3_CHCR_PTR 0x8009C090u
#define MSG_RETRY 0x80011580u
#define FMT_RETRY 0x80011590u
#define NAME_READ_WAIT 0x800115ACu
#define NAME_TRANSFER_WAIT 0x800115B4u
#define READ_RESTART 0x80066A88u
#define READ_CALLBACK 0x800674F0u

enum {
    C_66E04 = PSX_KSPAN(0x66E04, 0x66E2C, 0),
    C_66E2C = PSX_KSPAN(0x66E2C, 0x66E34, 0),
    C_66E34 = PSX_KSPAN(0x66E34, 0x66E3C, 0),
    C_66E3C = PSX_KSPAN(0x66E3C, 0x66E50, 0),
    C_66E50 = PSX_KSPAN(0x66E50, 0x66E60, 0),
    C_66E60 = PSX_KSPAN(0x66E60, 0x66E6C, 0),
    C_66E6C = PSX_KSPAN(0x66E6C, 0x66EC0, 3),
    C_66EC0 = PSX_KSPAN(0x66EC0, 0x66ED0, 0),
    C_66ED0 = PSX_KSPAN(0x66ED0, 0x66EDC, 0),
    C_66EDC = PSX_KSPAN(0x66EDC, 0x66EE4, 0),
    C_66EE4 = PSX_KSPAN(0x66EE4, 0x66EFC, 1),
};

/* A read of a1 sectors to a0 in mode a2: the request recorded, the drive
 * paused when busy, the previous command's end awaited, the read issued.
 * v0 = 0 when it was, else -1. */
PSX_ROUTINE(func_80066E04) {
    PSX_ENTER(func_80066E04);
    BLOCK(66E04);
    SP -= 24u;
    SW(SP + 16u, RA, 66E08);
    SW(READ_MODE, A2, 66E10);
    V1 = A2 & 0x30u;
    RIF(V1 == 0, 66E50, 66E2C);
    RBLOCK(66E2C);
    RIF(V1 == 0x20u, 66E3C, 66E34);
    RBLOCK(66E34);
    V0 = 582u;
    RGOTO(66E60);
    RBLOCK(66E3C);
    V0 = 585u;
    RGOTO(66E60);
    RBLOCK(66E50);
    V0 = 512u;
    RBLOCK(66E60);
    SW(SECTOR_WORDS, V0, 66E64);
    RBLOCK(66E6C);
    SW(FIRST_DEST, A0, 66E70);
    SW(SECTOR_COUNT, A1, 66E78);
    SW(RETRY_BUDGET, 8u, 66E80);
    SW(SAVED_CMD_CB, LW(CB_COMMAND), 66E90);
    SW(SAVED_DATA_CB, LW(CB_DATA), 66EA0);
    V0 = LW(DRIVE_STATUS) & 0xE0u;
    RIF(V0 == 0, 66ED0, 66EC0);
    RBLOCK(66EC0);
    ISSUE_ARGS(9u, 0);
    RCALL(ISSUE, 66ED0);
    A0 = 0;
    A1 = 0;
    RCALL(CMD_WAIT, 66EDC);
    RCALL(READ_RESTART, 66EE4);
    V0 = SLT(0, V0) ? 0u : 0xFFFFFFFFu;
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_674F0 = PSX_KSPAN(0x674F0, 0x6750C, 0),
    C_6750C = PSX_KSPAN(0x6750C, 0x67524, 1),
    C_67524 = PSX_KSPAN(0x67524, 0x6753C, 2),
    C_6753C = PSX_KSPAN(0x6753C, 0x67578, 4),
    C_67578 = PSX_KSPAN(0x67578, 0x67588, 0),
    C_67588 = PSX_KSPAN(0x67588, 0x67590, 0),
    C_67590 = PSX_KSPAN(0x67590, 0x675B0, 1),
    C_675B0 = PSX_KSPAN(0x675B0, 0x675C4, 1),
    C_675C4 = PSX_KSPAN(0x675C4, 0x675CC, 0),
    C_675CC = PSX_KSPAN(0x675CC, 0x675E4, 1),
    C_675E4 = PSX_KSPAN(0x675E4, 0x67614, 2),
    C_67614 = PSX_KSPAN(0x67614, 0x67628, 1),
    C_67628 = PSX_KSPAN(0x67628, 0x67638, 1),
    C_67638 = PSX_KSPAN(0x67638, 0x6763C, 0),
    C_6763C = PSX_KSPAN(0x6763C, 0x67644, 0),
    C_67644 = PSX_KSPAN(0x67644, 0x6765C, 3),
};

/* The read's data callback (a0 = data status, a1 = the data result). */
PSX_ROUTINE(func_800674F0) {
    PSX_ENTER(func_800674F0);
    BLOCK(674F0);
    SP -= 32u;
    SW(SP + 20u, S1, 674F4);
    SW(SP + 24u, RA, 674F8);
    SW(SP + 16u, S0, 674FC);
    S1 = A1;
    RIF(A0 != 1u, 67578, 6750C);
    RBLOCK(6750C);
    S0 = REMAINING;
    V0 = LW(S0);
    RIF(!SLT(0, V0), 67588, 67524);
    RBLOCK(67524);
    A0 = LW(NEXT_DEST);
    A1 = LW(SECTOR_WORDS);
    RCALL(TRANSFER, 6753C);
    SW(NEXT_DEST, LW(NEXT_DEST) + 4u * LW(SECTOR_WORDS), 67558);
    SW(S0, LW(S0) - 1u, 6756C);
    RGOTO(67588);
    RBLOCK(67578);
    S0 = REMAINING;
    SW(S0, 0xFFFFFFFFu, 67584);
    RBLOCK(67588);
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 67590);
    SW(PROGRESS_CLOCK, V0, 67598);
    V0 = LW(S0);
    RIF(!SLT(V0, 0), 675CC, 675B0);
    RBLOCK(675B0);
    V0 = LW(RETRY_BUDGET);
    RIF(!SLT(0, V0), 675CC, 675C4);
    RBLOCK(675C4);
    RCALL(READ_RESTART, 675CC);
    V0 = LW(S0);
    RIF(SLT(0, V0), 67644, 675E4);
    /* The end of the read: the callbacks from before it, the drive paused,
     * the read-end callback told 2 (complete) or 5 (failed). */
    RBLOCK(675E4);
    SW(CB_COMMAND, LW(SAVED_CMD_CB), 675F0);
    SW(CB_DATA, LW(SAVED_DATA_CB), 675FC);
    ISSUE_ARGS(9u, 0);
    RCALL(ISSUE, 67614);
    V0 = LW(CB_READ_END);
    RIF(V0 == 0, 67644, 67628);
    RBLOCK(67628);
    V1 = LW(S0);
    A0 = 2u;
    RIF(V1 == 0, 6763C, 67638);
    RBLOCK(67638);
    A0 = 5u;
    RBLOCK(6763C);
    A1 = S1;
    RCALL(V0, 67644);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_67320 = PSX_KSPAN(0x67320, 0x673D0, 10),
    C_673D0 = PSX_KSPAN(0x673D0, 0x673D4, 0),
    C_673D4 = PSX_KSPAN(0x673D4, 0x673E8, 2),
    C_673E8 = PSX_KSPAN(0x673E8, 0x67400, 1),
};

/* a1 words of the current sector to a0 by DMA channel 3, waited for. */
PSX_ROUTINE(func_80067320) {
    PSX_ENTER(func_80067320);
    BLOCK(67320);
    CD_WRITE(CD_INDEX_PTR, 0, 67328);
    CD_WRITE(CD_REG3_PTR, 0x80u, 67334);
    SW(LW(CD_BUS_PTR), 0x00020943u, 67344);
    SW(LW(COM_DELAY_PTR), 0x1323u, 67354);
    V1 = LW(DPCR_PTR);
    SW(V1, LW(V1) | 0x8000u, 67370);
    SW(LW(CH3_MADR_PTR), A0, 6737C);
    SW(LW(CH3_BCR_PTR), A1 | 0x10000u, 6738C);
    SW(LW(CH3_CHCR_PTR), 0x11000000u, 673A0);
    RBLOCK(673D0);
    V1 = CH3_CHCR_PTR;
    RBLOCK(673D4);
    V0 = LW(LW(V1)) & 0x01000000u;
    RIF(V0 != 0, 673D4, 673E8);
    RBLOCK(673E8);
    SW(LW(COM_DELAY_PTR), 0x1325u, 673F0);
    V0 = 0;
    RETURN();
}

enum {
    C_66EFC = PSX_KSPAN(0x66EFC, 0x66F34, 0),
    C_66F34 = PSX_KSPAN(0x66F34, 0x66F74, 0),
    C_66F74 = PSX_KSPAN(0x66F74, 0x66F7C, 0),
    C_66F7C = PSX_KSPAN(0x66F7C, 0x66F94, 1),
    C_66F94 = PSX_KSPAN(0x66F94, 0x66FBC, 1),
    C_66FBC = PSX_KSPAN(0x66FBC, 0x66FCC, 0),
    C_66FCC = PSX_KSPAN(0x66FCC, 0x67024, 7),
    C_67024 = PSX_KSPAN(0x67024, 0x6702C, 0),
    C_6702C = PSX_KSPAN(0x6702C, 0x67034, 0),
    C_67034 = PSX_KSPAN(0x67034, 0x67038, 0),
    C_67038 = PSX_KSPAN(0x67038, 0x67040, 0),
    C_67040 = PSX_KSPAN(0x67040, 0x67048, 0),
    C_67048 = PSX_KSPAN(0x67048, 0x67050, 0),
    C_67050 = PSX_KSPAN(0x67050, 0x67068, 2),
    C_67068 = PSX_KSPAN(0x67068, 0x67070, 0),
    C_67070 = PSX_KSPAN(0x67070, 0x6707C, 0),
    C_6707C = PSX_KSPAN(0x6707C, 0x67084, 0),
    C_67084 = PSX_KSPAN(0x67084, 0x67098, 1),
    C_67098 = PSX_KSPAN(0x67098, 0x670AC, 1),
    C_670AC = PSX_KSPAN(0x670AC, 0x670B0, 0),
    C_670B0 = PSX_KSPAN(0x670B0, 0x670B8, 0),
    C_670B8 = PSX_KSPAN(0x670B8, 0x670CC, 1),
    C_670CC = PSX_KSPAN(0x670CC, 0x670E0, 1),
    C_670E0 = PSX_KSPAN(0x670E0, 0x670E8, 0),
    C_670E8 = PSX_KSPAN(0x670E8, 0x670FC, 1),
    C_670FC = PSX_KSPAN(0x670FC, 0x6710C, 0),
    C_6710C = PSX_KSPAN(0x6710C, 0x67110, 0),
    C_67110 = PSX_KSPAN(0x67110, 0x67128, 8),
    C_67128 = PSX_KSPAN(0x67128, 0x67130, 0),
    C_67130 = PSX_KSPAN(0x67130, 0x67148, 1),
    C_67148 = PSX_KSPAN(0x67148, 0x67150, 0),
    C_67150 = PSX_KSPAN(0x67150, 0x67160, 1),
    C_67160 = PSX_KSPAN(0x67160, 0x67168, 0),
    C_67168 = PSX_KSPAN(0x67168, 0x67170, 0),
    C_67170 = PSX_KSPAN(0x67170, 0x67180, 1),
    C_67180 = PSX_KSPAN(0x67180, 0x67184, 1),
    C_67184 = PSX_KSPAN(0x67184, 0x671B4, 9),
};

/* The sectors still to come (one pass when a0 is nonzero), the data result
 * to the buffer a1 each pass; a read silent for 60 blanks is restarted, the
 * last sector's transfer awaited. */
PSX_ROUTINE(func_80066EFC) {
    PSX_ENTER(func_80066EFC);
    BLOCK(66EFC);
    SP -= 64u;
    SW(SP + 56u, RA, 66F00);
    SW(SP + 52u, S7, 66F04);
    SW(SP + 48u, S6, 66F08);
    SW(SP + 44u, S5, 66F0C);
    SW(SP + 40u, S4, 66F10);
    SW(SP + 36u, S3, 66F14);
    SW(SP + 32u, S2, 66F18);
    SW(SP + 28u, S1, 66F1C);
    SW(SP + 24u, S0, 66F20);
    S6 = A0;
    S7 = A1;
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 66F34);
    S2 = PROGRESS_CLOCK;
    S3 = CMD_STATUS;
    S4 = STATUS_NAMES;
    S5 = DATA_STATUS;
    TIMEOUT_START(NAME_READ_WAIT, 66F54);
    RBLOCK(66F74);
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 66F7C);
    V1 = LW(DEADLINE);
    RIF(SLT(V1, V0), 66FBC, 66F94);
    RBLOCK(66F94);
    V1 = LW(POLLS);
    SW(POLLS, V1 + 1u, 66FA4);
    RIF(SLT(0x1E0000u, V1), 66FBC, 67034);
    RBLOCK(66FBC);
    TIMEOUT_PRINTS(66FCC, 67024, 6702C);
    V0 = 0xFFFFFFFFu;
    RGOTO(67184);
    RBLOCK(67034);
    RBLOCK(67038);
    RBLOCK(67040);
    RCALL(DISPATCHING_Q, 67048);
    RIF(V0 == 0, 6710C, 67050);
    /* Inside interrupt dispatch: the controller drained as the handler
     * does. */
    RBLOCK(67050);
    S1 = CD_READ(CD_INDEX_PTR) & 3u;
    RBLOCK(67068);
    RCALL(READER, 67070);
    S0 = V0;
    RIF(S0 == 0, 670E8, 6707C);
    RBLOCK(6707C);
    V0 = S0 & 4u;
    RIF(V0 == 0, 670AC, 67084);
    RBLOCK(67084);
    V0 = LW(CB_DATA);
    RIF(V0 == 0, 670AC, 67098);
    RBLOCK(67098);
    A0 = LBU(S5);
    A1 = DATA_RESULT;
    RCALL(V0, 670AC);
    V0 = S0 & 2u;
    RBLOCK(670B0);
    RIF(V0 == 0, 67068, 670B8);
    RBLOCK(670B8);
    V0 = LW(CB_COMMAND);
    RIF(V0 == 0, 67068, 670CC);
    RBLOCK(670CC);
    A0 = LBU(S3);
    A1 = CMD_RESULT;
    RCALL(V0, 670E0);
    RGOTO(67068);
    RBLOCK(670E8);
    V0 = LW(CD_INDEX_PTR);
    RBLOCK(670FC);
    SB(V0, S1 & 0xFFu, 67100);
    RBLOCK(6710C);
    RIF(S7 == 0, 67128, 67110);
    RBLOCK(67110);
    COPY8(DATA_RESULT, S7, 67118);
    RBLOCK(67128);
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 67130);
    V1 = LW(S2) + 60u;
    RIF(!SLT(V1, V0), 67150, 67148);
    RBLOCK(67148);
    RCALL(READ_RESTART, 67150);
    V0 = LW(REMAINING);
    RIF(V0 != 0, 67170, 67160);
    RBLOCK(67160);
    A0 = 0;
    RCALL(TRANSFER_WAIT, 67168);
    RBLOCK(67170);
    V0 = LW(REMAINING);
    RIF(S6 == 0 && SLT(0, V0), 66F74, 67180);
    RBLOCK(67180);
    V0 = LW(REMAINING);
    RBLOCK(67184);
    RA = LW(SP + 56u);
    S7 = LW(SP + 52u);
    S6 = LW(SP + 48u);
    S5 = LW(SP + 44u);
    S4 = LW(SP + 40u);
    S3 = LW(SP + 36u);
    S2 = LW(SP + 32u);
    S1 = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 64u;
    RETURN();
}

enum {
    C_671B4 = PSX_KSPAN(0x671B4, 0x671D8, 0),
    C_671D8 = PSX_KSPAN(0x671D8, 0x67214, 0),
    C_67214 = PSX_KSPAN(0x67214, 0x6721C, 0),
    C_6721C = PSX_KSPAN(0x6721C, 0x67234, 1),
    C_67234 = PSX_KSPAN(0x67234, 0x6725C, 1),
    C_6725C = PSX_KSPAN(0x6725C, 0x6726C, 0),
    C_6726C = PSX_KSPAN(0x6726C, 0x672BC, 7),
    C_672BC = PSX_KSPAN(0x672BC, 0x672C4, 0),
    C_672C4 = PSX_KSPAN(0x672C4, 0x672CC, 0),
    C_672CC = PSX_KSPAN(0x672CC, 0x672D0, 0),
    C_672D0 = PSX_KSPAN(0x672D0, 0x672D8, 1),
    C_672D8 = PSX_KSPAN(0x672D8, 0x672F8, 1),
    C_672F8 = PSX_KSPAN(0x672F8, 0x67300, 0),
    C_67300 = PSX_KSPAN(0x67300, 0x6731C, 5),
};

/* DMA channel 3's transfer: 0 idle, 1 busy (a0 nonzero: one look), -1 on
 * the time-out. */
PSX_ROUTINE(func_800671B4) {
    PSX_ENTER(func_800671B4);
    BLOCK(671B4);
    SP -= 48u;
    SW(SP + 40u, RA, 671B8);
    SW(SP + 36u, S3, 671BC);
    SW(SP + 32u, S2, 671C0);
    SW(SP + 28u, S1, 671C4);
    SW(SP + 24u, S0, 671C8);
    S2 = A0;
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 671D8);
    S3 = CMD_NAMES;
    S0 = STATUS_NAMES;
    S1 = CMD_STATUS;
    TIMEOUT_START(NAME_TRANSFER_WAIT, 671F8);
    RBLOCK(67214);
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 6721C);
    V1 = LW(DEADLINE);
    RIF(SLT(V1, V0), 6725C, 67234);
    RBLOCK(67234);
    V1 = LW(POLLS);
    SW(POLLS, V1 + 1u, 67244);
    RIF(SLT(0x1E0000u, V1), 6725C, 672CC);
    RBLOCK(6725C);
    TIMEOUT_PRINTS(6726C, 672BC, 672C4);
    V0 = 0xFFFFFFFFu;
    RGOTO(67300);
    RBLOCK(672CC);
    RBLOCK(672D0);
    V1 = LW(CH3_CHCR_PTR);
    RBLOCK(672D8);
    V0 = LW(V1) & 0x01000000u;
    if (V0 == 0) RGOTO(67300);
    V0 = 1u;
    RIF(S2 == 0, 67214, 672F8);
    RBLOCK(672F8);
    RBLOCK(67300);
    RA = LW(SP + 40u);
    S3 = LW(SP + 36u);
    S2 = LW(SP + 32u);
    S1 = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 48u;
    RETURN();
}

enum {
    C_66A88 = PSX_KSPAN(0x66A88, 0x66AD4, 1),
    C_66AD4 = PSX_KSPAN(0x66AD4, 0x66AE4, 0),
    C_66AE4 = PSX_KSPAN(0x66AE4, 0x66AF8, 1),
    C_66AF8 = PSX_KSPAN(0x66AF8, 0x66B08, 0),
    C_66B08 = PSX_KSPAN(0x66B08, 0x66B34, 4),
    C_66B34 = PSX_KSPAN(0x66B34, 0x66B54, 2),
    C_66B54 = PSX_KSPAN(0x66B54, 0x66B78, 2),
    C_66B78 = PSX_KSPAN(0x66B78, 0x66B7C, 0),
    C_66B7C = PSX_KSPAN(0x66B7C, 0x66B84, 0),
    C_66B84 = PSX_KSPAN(0x66B84, 0x66B94, 0),
    C_66B94 = PSX_KSPAN(0x66B94, 0x66BA8, 0),
    C_66BA8 = PSX_KSPAN(0x66BA8, 0x66BC0, 1),
    C_66BC0 = PSX_KSPAN(0x66BC0, 0x66BC4, 0),
    C_66BC4 = PSX_KSPAN(0x66BC4, 0x66BD8, 0),
    C_66BD8 = PSX_KSPAN(0x66BD8, 0x66BE0, 0),
    C_66BE0 = PSX_KSPAN(0x66BE0, 0x66BF0, 0),
    C_66BF0 = PSX_KSPAN(0x66BF0, 0x66C00, 0),
    C_66C00 = PSX_KSPAN(0x66C00, 0x66C08, 0),
    C_66C08 = PSX_KSPAN(0x66C08, 0x66C24, 1),
    C_66C24 = PSX_KSPAN(0x66C24, 0x66C34, 0),
    C_66C34 = PSX_KSPAN(0x66C34, 0x66C3C, 0),
    C_66C3C = PSX_KSPAN(0x66C3C, 0x66C50, 0),
    C_66C50 = PSX_KSPAN(0x66C50, 0x66C58, 0),
    C_66C58 = PSX_KSPAN(0x66C58, 0x66C70, 0),
    C_66C70 = PSX_KSPAN(0x66C70, 0x66CA0, 3),
    C_66CA0 = PSX_KSPAN(0x66CA0, 0x66CC0, 5),
    C_66CC0 = PSX_KSPAN(0x66CC0, 0x66D38, 6),
    C_66D38 = PSX_KSPAN(0x66D38, 0x66D48, 0),
    C_66D48 = PSX_KSPAN(0x66D48, 0x66D50, 0),
    C_66D50 = PSX_KSPAN(0x66D50, 0x66D80, 1),
    C_66D80 = PSX_KSPAN(0x66D80, 0x66D94, 1),
    C_66D94 = PSX_KSPAN(0x66D94, 0x66DA8, 1),
    C_66DA8 = PSX_KSPAN(0x66DA8, 0x66DC8, 1),
    C_66DC8 = PSX_KSPAN(0x66DC8, 0x66DDC, 1),
    C_66DDC = PSX_KSPAN(0x66DDC, 0x66E04, 7),
};

/* The read of the read state (re)issued: one unit of the retry budget per
 * attempt; a retry prints, recovers the lid, pauses and sets the position
 * again; then the reset, the mode when it differs, the read's data callback
 * and the read command unwaited. v0 = the sectors of the read, or -1 when
 * the budget is spent. */
PSX_ROUTINE(func_80066A88) {
    PSX_ENTER(func_80066A88);
    BLOCK(66A88);
    SP -= 64u;
    SW(SP + 56u, RA, 66A8C);
    SW(SP + 52u, S5, 66A90);
    SW(SP + 48u, S4, 66A94);
    SW(SP + 44u, S3, 66A98);
    SW(SP + 40u, S2, 66A9C);
    SW(SP + 36u, S1, 66AA0);
    SW(SP + 32u, S0, 66AA4);
    V0 = LW(RETRY_BUDGET);
    SW(CB_DATA, 0, 66AB4);
    SW(CB_COMMAND, 0, 66ABC);
    SW(RETRY_BUDGET, V0 - 1u, 66AC8);
    RIF(!SLT(0, V0), 66DA8, 66AD4);
    RBLOCK(66AD4);
    S3 = 7u;
    S4 = 1u;
    S5 = RETRY_BUDGET;
    S2 = READ_MODE;
    RBLOCK(66AE4);
    V0 = LW(S5);
    RIF(!SLT(V0, 7), 66C70, 66AF8);
    RBLOCK(66AF8);
    S0 = 0;
    A0 = MSG_RETRY;
    RCALL(K_PUTS, 66B08);
    A0 = FMT_RETRY;
    A1 = LW(S5);
    A2 = LBU(LAST_POSITION);
    A3 = LBU(LAST_POSITION + 1u);
    SW(SP + 16u, LBU(LAST_POSITION + 2u), 66B28);
    RCALL(K_PRINTF, 66B34);
    V0 = LW(LID_HANDLED);
    V1 = LW(SHELL_OPENS);
    RIF(!SLT(V0, V1), 66C24, 66B54);
    LID_INLINE(66B54, 66B78, 66B7C, 66B84, 66B94, 66BA8, 66BC0, 66BC4, 66BD8, 66BE0, 66BF0, 66C00, 66C08);
    RBLOCK(66C24);
    ISSUE_ARGS(9u, 0);
    RCALL(ISSUE, 66C34);
    RIF(V0 != 0, 66DC8, 66C3C);
    RBLOCK(66C3C);
    ISSUE_ARGS(2u, LAST_POSITION);
    RCALL(ISSUE, 66C50);
    RIF(V0 != 0, 66DC8, 66C58);
    RBLOCK(66C58);
    /* The controller reset, inline. */
    RBLOCK(66C70);
    CD_WRITE(CD_INDEX_PTR, S4, 66C78);
    V0 = CD_READ(CD_REG3_PTR) & 7u;
    RIF(V0 == 0, 66CC0, 66CA0);
    RBLOCK(66CA0);
    CD_WRITE(CD_INDEX_PTR, S4, 66CA8);
    CD_WRITE(CD_REG3_PTR, S3, 66CB0);
    CD_WRITE(CD_REG2_PTR, S3, 66CB8);
    V0 = CD_READ(CD_REG3_PTR) & 7u;
    RIF(V0 != 0, 66CA0, 66CC0);
    RBLOCK(66CC0);
    RESET_IDLE(66CC4, 66CD4, 66CD8, 66CE0, 66CEC, 66CF8, 0, 66D14);
    V0 = LW(S2) & 0xFFu;
    SB(SP + 24u, V0, 66D20);
    RIF(V0 == LBU(MODE_BYTE), 66D50, 66D38);
    RBLOCK(66D38);
    ISSUE_ARGS(0x0Eu, SP + 24u);
    RCALL(ISSUE, 66D48);
    RIF(V0 != 0, 66DC8, 66D50);
    RBLOCK(66D50);
    SW(CB_DATA, READ_CALLBACK, 66D58);
    SW(NEXT_DEST, LW(FIRST_DEST), 66D64);
    A0 = 6u;
    A1 = 0;
    A2 = 0;
    A3 = 1u;
    RCALL(ISSUE, 66D80);
    SW(REMAINING, LW(SECTOR_COUNT), 66D88);
    A0 = 0xFFFFFFFFu;
    RCALL(VSYNC, 66D94);
    SW(PROGRESS_CLOCK, V0 + 480u, 66D9C);
    V0 = LW(REMAINING);
    RGOTO(66DDC);
    RBLOCK(66DA8);
    SW(REMAINING, 0xFFFFFFFFu, 66DB0);
    V0 = LW(REMAINING);
    RGOTO(66DDC);
    RBLOCK(66DC8);
    V0 = LW(S5);
    SW(S5, V0 - 1u, 66DD0);
    RIF(SLT(0, V0), 66AE4, 66DA8);
    RBLOCK(66DDC);
    RA = LW(SP + 56u);
    S5 = LW(SP + 52u);
    S4 = LW(SP + 48u);
    S3 = LW(SP + 44u);
    S2 = LW(SP + 40u);
    S1 = LW(SP + 36u);
    S0 = LW(SP + 32u);
    SP += 64u;
    RETURN();
}

/* ---- Entry points. ---------------------------------------------------- */

/* A call of target with the arguments as they are, in a frame of its own;
 * then result. */
#define FORWARD_BODY(e, back, target, result)                  \
    enum {                                                     \
        C_##e = PSX_KSPAN(0x##e, 0x##back, 0),                 \
        C_##back = PSX_KSPAN(0x##back, 0x##back + 0x10, 1),    \
    };                                                         \
    BLOCK(e);                                                  \
    SP -= 24u;                                                 \
    SW(SP + 16u, RA, e);                                       \
    RCALL(target, back);                                       \
    result;                                                    \
    RA = LW(SP + 16u);                                         \
    SP += 24u;                                                 \
    RETURN()

PSX_ROUTINE(func_80064D84) {
    PSX_ENTER(func_80064D84);
    FORWARD_BODY(64D84, 64D94, CMD_WAIT, (void)0);
}

PSX_ROUTINE(func_80064DA4) {
    PSX_ENTER(func_80064DA4);
    FORWARD_BODY(64DA4, 64DB4, DATA_WAIT, (void)0);
}

PSX_ROUTINE(func_80065270) {
    PSX_ENTER(func_80065270);
    FORWARD_BODY(65270, 65280, READ_WAIT, (void)0);
}

PSX_ROUTINE(func_80065250) {
    PSX_ENTER(func_80065250);
    FORWARD_BODY(65250, 65260, TRANSFER_WAIT, (void)0);
}

PSX_ROUTINE(func_80065208) {
    PSX_ENTER(func_80065208);
    FORWARD_BODY(65208, 65218, TRANSFER, V0 = V0 == 0);
}

PSX_ROUTINE(func_800651E4) {
    PSX_ENTER(func_800651E4);
    FORWARD_BODY(651E4, 651F4, MIXING, V0 = 1u);
}

PSX_ROUTINE(func_80064CDC) {
    PSX_ENTER(func_80064CDC);
    FORWARD_BODY(64CDC, 64CEC, RESET, (void)0);
}

/* The routine of DMA channel 3 through the interrupt manager. */
enum {
    C_6522C = PSX_KSPAN(0x6522C, 0x65240, 0),
    C_65240 = PSX_KSPAN(0x65240, 0x65250, 1),
};

PSX_ROUTINE(func_8006522C) {
    PSX_ENTER(func_8006522C);
    BLOCK(6522C);
    SP -= 24u;
    SW(SP + 16u, RA, 65230);
    A1 = A0;
    A0 = 3u;
    RCALL(DMA_SET_FWD, 65240);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Command entry points: up to four attempts, each (but for get-status)
 * after a lid recovery and, for a command that takes a position, the
 * set-location command with the caller's bytes; the caller's command
 * callback is kept out meanwhile and back for the command itself. ---------- */

/* The attempts of func_80064E0C and func_80064F54 (their blocks in order):
 * cmd the command byte's register, saved the callback's, entry the table
 * entry's, outcome the outcome's; the set-location and command issues take
 * (buf, 0) and (buf, wait_flag). */
#define COMMAND_ATTEMPTS(head, b70, b88, b90, b98, bA0, bB0, bB8, bC8, bD8, bE0, bEC, bFC, b04, b0C, b14, b24, \
                         saved, entry, outcome, buf, no_wait)                                                 \
    RBLOCK(head);                                                                                             \
    RIF(S2 != 0x10u, b98, b70);                                                                               \
    RBLOCK(b70);                                                                                              \
    V0 = LBU(DRIVE_STATUS) & 0x20u;                                                                           \
    RIF(V0 != 0, b98, b88);                                                                                   \
    RBLOCK(b88);                                                                                              \
    S0 -= 1u;                                                                                                 \
    RCALL(LID, b90);                                                                                          \
    RGOTO(b14);                                                                                               \
    RBLOCK(b98);                                                                                              \
    RIF(S2 == 1u, bEC, bA0);                                                                                  \
    RBLOCK(bA0);                                                                                              \
    SW(CB_COMMAND, 0, bA0);                                                                                   \
    RCALL(LID, bB0);                                                                                          \
    V0 = 0;                                                                                                   \
    RIF(S1 == 0, bD8, bB8);                                                                                   \
    RBLOCK(bB8);                                                                                              \
    V0 = LW(entry);                                                                                           \
    RIF(V0 == 0, bD8, bC8);                                                                                   \
    RBLOCK(bC8);                                                                                              \
    A0 = 2u;                                                                                                  \
    A1 = S1;                                                                                                  \
    A2 = (buf);                                                                                               \
    A3 = 0;                                                                                                   \
    RCALL(ISSUE, bD8);                                                                                        \
    RIF(V0 != 0, b0C, bE0);                                                                                   \
    RBLOCK(bE0);                                                                                              \
    SW(CB_COMMAND, saved, bE0);                                                                               \
    RBLOCK(bEC);                                                                                              \
    A0 = S2;                                                                                                  \
    A1 = S1;                                                                                                  \
    A2 = (buf);                                                                                               \
    A3 = (no_wait);                                                                                           \
    RCALL(ISSUE, bFC);                                                                                        \
    RIF(V0 == 0, b24, b04);                                                                                   \
    RBLOCK(b04);                                                                                              \
    S0 -= 1u;                                                                                                 \
    RGOTO(b14);                                                                                               \
    RBLOCK(b0C);                                                                                              \
    S0 -= 1u;                                                                                                 \
    RBLOCK(b14);                                                                                              \
    if (S0 != 0xFFFFFFFFu) RGOTO(head);                                                                       \
    SW(CB_COMMAND, saved, b14);                                                                               \
    outcome = 0xFFFFFFFFu;                                                                                    \
    RBLOCK(b24);                                                                                              \
    V0 = outcome + 1u

enum {
    C_64E0C = PSX_KSPAN(0x64E0C, 0x64E68, 1),
    C_64E68 = PSX_KSPAN(0x64E68, 0x64E70, 0),
    C_64E70 = PSX_KSPAN(0x64E70, 0x64E88, 1),
    C_64E88 = PSX_KSPAN(0x64E88, 0x64E90, 0),
    C_64E90 = PSX_KSPAN(0x64E90, 0x64E98, 0),
    C_64E98 = PSX_KSPAN(0x64E98, 0x64EA0, 0),
    C_64EA0 = PSX_KSPAN(0x64EA0, 0x64EB0, 0),
    C_64EB0 = PSX_KSPAN(0x64EB0, 0x64EB8, 0),
    C_64EB8 = PSX_KSPAN(0x64EB8, 0x64EC8, 1),
    C_64EC8 = PSX_KSPAN(0x64EC8, 0x64ED8, 0),
    C_64ED8 = PSX_KSPAN(0x64ED8, 0x64EE0, 0),
    C_64EE0 = PSX_KSPAN(0x64EE0, 0x64EEC, 0),
    C_64EEC = PSX_KSPAN(0x64EEC, 0x64EFC, 0),
    C_64EFC = PSX_KSPAN(0x64EFC, 0x64F04, 0),
    C_64F04 = PSX_KSPAN(0x64F04, 0x64F0C, 0),
    C_64F0C = PSX_KSPAN(0x64F0C, 0x64F14, 0),
    C_64F14 = PSX_KSPAN(0x64F14, 0x64F24, 0),
    C_64F24 = PSX_KSPAN(0x64F24, 0x64F54, 9),
};

/* The command a0 with the parameter bytes at a1, its result to a2; 1 when
 * an attempt was accepted, 0 after four. */
PSX_ROUTINE(func_80064E0C) {
    PSX_ENTER(func_80064E0C);
    BLOCK(64E0C);
    SP -= 56u;
    SW(SP + 48u, RA, 64E10);
    SW(SP + 44u, S7, 64E14);
    SW(SP + 40u, S6, 64E18);
    SW(SP + 36u, S5, 64E1C);
    SW(SP + 32u, S4, 64E20);
    SW(SP + 28u, S3, 64E24);
    SW(SP + 24u, S2, 64E28);
    SW(SP + 20u, S1, 64E2C);
    SW(SP + 16u, S0, 64E30);
    S1 = A1;
    S3 = A2;
    S4 = A0;
    S2 = A0 & 0xFFu;
    S0 = 3u;
    S5 = LW(CB_COMMAND);
    S6 = CMD_POSITION_TABLE + 4u * S2;
    S7 = 0;
    COMMAND_ATTEMPTS(64E68, 64E70, 64E88, 64E90, 64E98, 64EA0, 64EB0, 64EB8, 64EC8, 64ED8, 64EE0, 64EEC, 64EFC,
                     64F04, 64F0C, 64F14, 64F24, S5, S6, S7, S3, 0);
    RA = LW(SP + 48u);
    S7 = LW(SP + 44u);
    S6 = LW(SP + 40u);
    S5 = LW(SP + 36u);
    S4 = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 56u;
    RETURN();
}

enum {
    C_64F54 = PSX_KSPAN(0x64F54, 0x64FA8, 1),
    C_64FA8 = PSX_KSPAN(0x64FA8, 0x64FB0, 0),
    C_64FB0 = PSX_KSPAN(0x64FB0, 0x64FC8, 1),
    C_64FC8 = PSX_KSPAN(0x64FC8, 0x64FD0, 0),
    C_64FD0 = PSX_KSPAN(0x64FD0, 0x64FD8, 0),
    C_64FD8 = PSX_KSPAN(0x64FD8, 0x64FE0, 0),
    C_64FE0 = PSX_KSPAN(0x64FE0, 0x64FF0, 0),
    C_64FF0 = PSX_KSPAN(0x64FF0, 0x64FF8, 0),
    C_64FF8 = PSX_KSPAN(0x64FF8, 0x65008, 1),
    C_65008 = PSX_KSPAN(0x65008, 0x65018, 0),
    C_65018 = PSX_KSPAN(0x65018, 0x65020, 0),
    C_65020 = PSX_KSPAN(0x65020, 0x6502C, 0),
    C_6502C = PSX_KSPAN(0x6502C, 0x6503C, 0),
    C_6503C = PSX_KSPAN(0x6503C, 0x65044, 0),
    C_65044 = PSX_KSPAN(0x65044, 0x6504C, 0),
    C_6504C = PSX_KSPAN(0x6504C, 0x65054, 0),
    C_65054 = PSX_KSPAN(0x65054, 0x65064, 0),
    C_65064 = PSX_KSPAN(0x65064, 0x65090, 8),
};

/* The same without a result buffer, the command itself not waited for. */
PSX_ROUTINE(func_80064F54) {
    PSX_ENTER(func_80064F54);
    BLOCK(64F54);
    SP -= 48u;
    SW(SP + 44u, RA, 64F58);
    SW(SP + 40u, S6, 64F5C);
    SW(SP + 36u, S5, 64F60);
    SW(SP + 32u, S4, 64F64);
    SW(SP + 28u, S3, 64F68);
    SW(SP + 24u, S2, 64F6C);
    SW(SP + 20u, S1, 64F70);
    SW(SP + 16u, S0, 64F74);
    S1 = A1;
    S3 = A0;
    S2 = A0 & 0xFFu;
    S0 = 3u;
    S4 = LW(CB_COMMAND);
    S5 = CMD_POSITION_TABLE + 4u * S2;
    S6 = 0;
    COMMAND_ATTEMPTS(64FA8, 64FB0, 64FC8, 64FD0, 64FD8, 64FE0, 64FF0, 64FF8, 65008, 65018, 65020, 6502C, 6503C,
                     65044, 6504C, 65054, 65064, S4, S5, S6, 0, 1u);
    RA = LW(SP + 44u);
    S6 = LW(SP + 40u);
    S5 = LW(SP + 36u);
    S4 = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 48u;
    RETURN();
}

enum {
    C_65090 = PSX_KSPAN(0x65090, 0x650E0, 1),
    C_650E0 = PSX_KSPAN(0x650E0, 0x650EC, 0),
    C_650EC = PSX_KSPAN(0x650EC, 0x65104, 1),
    C_65104 = PSX_KSPAN(0x65104, 0x6510C, 0),
    C_6510C = PSX_KSPAN(0x6510C, 0x65114, 0),
    C_65114 = PSX_KSPAN(0x65114, 0x6511C, 0),
    C_6511C = PSX_KSPAN(0x6511C, 0x6512C, 0),
    C_6512C = PSX_KSPAN(0x6512C, 0x65134, 0),
    C_65134 = PSX_KSPAN(0x65134, 0x65144, 1),
    C_65144 = PSX_KSPAN(0x65144, 0x65154, 0),
    C_65154 = PSX_KSPAN(0x65154, 0x6515C, 0),
    C_6515C = PSX_KSPAN(0x6515C, 0x65168, 0),
    C_65168 = PSX_KSPAN(0x65168, 0x65178, 0),
    C_65178 = PSX_KSPAN(0x65178, 0x65180, 0),
    C_65180 = PSX_KSPAN(0x65180, 0x65188, 0),
    C_65188 = PSX_KSPAN(0x65188, 0x65190, 0),
    C_65190 = PSX_KSPAN(0x65190, 0x65198, 0),
    C_65198 = PSX_KSPAN(0x65198, 0x651A0, 0),
    C_651A0 = PSX_KSPAN(0x651A0, 0x651A8, 0),
    C_651A8 = PSX_KSPAN(0x651A8, 0x651B4, 0),
    C_651B4 = PSX_KSPAN(0x651B4, 0x651B8, 0),
    C_651B8 = PSX_KSPAN(0x651B8, 0x651E4, 8),
};

/* The command, then its end awaited: 1 when the wait reports 2. */
PSX_ROUTINE(func_80065090) {
    PSX_ENTER(func_80065090);
    BLOCK(65090);
    SP -= 48u;
    SW(SP + 44u, RA, 65094);
    SW(SP + 40u, S6, 65098);
    SW(SP + 36u, S5, 6509C);
    SW(SP + 32u, S4, 650A0);
    SW(SP + 28u, S3, 650A4);
    SW(SP + 24u, S2, 650A8);
    SW(SP + 20u, S1, 650AC);
    SW(SP + 16u, S0, 650B0);
    S1 = A1;
    S3 = A2;
    S4 = A0;
    S2 = A0 & 0xFFu;
    S0 = 3u;
    S5 = LW(CB_COMMAND);
    S6 = CMD_POSITION_TABLE + 4u * S2;
    RBLOCK(650E0);
    RIF(S2 != 0x10u, 65114, 650EC);
    RBLOCK(650EC);
    V0 = LBU(DRIVE_STATUS) & 0x20u;
    RIF(V0 != 0, 65114, 65104);
    RBLOCK(65104);
    S0 -= 1u;
    RCALL(LID, 6510C);
    RGOTO(65190);
    RBLOCK(65114);
    RIF(S2 == 1u, 65168, 6511C);
    RBLOCK(6511C);
    SW(CB_COMMAND, 0, 6511C);
    RCALL(LID, 6512C);
    V0 = 0;
    RIF(S1 == 0, 65154, 65134);
    RBLOCK(65134);
    V0 = LW(S6);
    RIF(V0 == 0, 65154, 65144);
    RBLOCK(65144);
    A0 = 2u;
    A1 = S1;
    A2 = S3;
    A3 = 0;
    RCALL(ISSUE, 65154);
    RIF(V0 != 0, 65188, 6515C);
    RBLOCK(6515C);
    SW(CB_COMMAND, S5, 65160);
    RBLOCK(65168);
    A0 = S2;
    A1 = S1;
    A2 = S3;
    A3 = 0;
    RCALL(ISSUE, 65178);
    RIF(V0 == 0, 651A0, 65180);
    RBLOCK(65180);
    S0 -= 1u;
    RGOTO(65190);
    RBLOCK(65188);
    S0 -= 1u;
    RBLOCK(65190);
    RIF(S0 != 0xFFFFFFFFu, 650E0, 65198);
    RBLOCK(65198);
    SW(CB_COMMAND, S5, 65198);
    V0 = 0;
    RGOTO(651B8);
    RBLOCK(651A0);
    A0 = 0;
    A1 = S3;
    RCALL(CMD_WAIT, 651A8);
    V0 = V0 == 2u;
    RBLOCK(651B4);
    RBLOCK(651B8);
    RA = LW(SP + 44u);
    S6 = LW(SP + 40u);
    S5 = LW(SP + 36u);
    S4 = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 48u;
    RETURN();
}

enum {
    C_65290 = PSX_KSPAN(0x65290, 0x652C4, 0),
    C_652C4 = PSX_KSPAN(0x652C4, 0x652D0, 0),
    C_652D0 = PSX_KSPAN(0x652D0, 0x652D8, 0),
    C_652D8 = PSX_KSPAN(0x652D8, 0x652E0, 0),
    C_652E0 = PSX_KSPAN(0x652E0, 0x652E8, 0),
    C_652E8 = PSX_KSPAN(0x652E8, 0x652EC, 0),
    C_652EC = PSX_KSPAN(0x652EC, 0x65310, 6),
};

/* A read of a0 sectors to a1 in mode a2: up to four read starts. */
PSX_ROUTINE(func_80065290) {
    PSX_ENTER(func_80065290);
    BLOCK(65290);
    SP -= 40u;
    SW(SP + 36u, RA, 65294);
    SW(SP + 32u, S4, 65298);
    SW(SP + 28u, S3, 6529C);
    SW(SP + 24u, S2, 652A0);
    SW(SP + 20u, S1, 652A4);
    SW(SP + 16u, S0, 652A8);
    S1 = A0;
    S2 = A1;
    S3 = A2;
    S0 = 3u;
    S4 = 0xFFFFFFFFu;
    RBLOCK(652C4);
    A0 = S2;
    A1 = S1;
    A2 = S3;
    RCALL(READ_START, 652D0);
    S0 -= 1u;
    RIF(V0 == 0, 652E8, 652D8);
    RBLOCK(652D8);
    RIF(S0 != S4, 652C4, 652E0);
    RBLOCK(652E0);
    V0 = 0;
    RGOTO(652EC);
    RBLOCK(652E8);
    V0 = 1u;
    RBLOCK(652EC);
    RA = LW(SP + 36u);
    S4 = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 40u;
    RETURN();
}

/* ---- Sector numbers and BCD positions. --------------------------------- */


/* Signed division by a reciprocal multiply, truncating toward zero: the
 * high word of v x magic (plus v when the magic needs the add-back),
 * shifted, corrected by v's sign. */
#define SDIV(dst, v, magic, shift, add_back)                             \
    do {                                                                 \
        PSX_MULT((v), (magic));                                          \
        MFHI(dst);                                                       \
        (dst) = SRA((dst) + ((add_back) ? (v) : 0u), shift) - SRA((v), 31); \
    } while (0)
#define DIV10(dst, v) SDIV(dst, v, 0x66666667u, 2, 0)

enum {
    C_65310 = PSX_KSPAN(0x65310, 0x65414, 0),
    C_65414 = PSX_KSPAN(0x65414, 0x65494, 3),
};

/* Sector a0 to the position record at a1 (v0 = a1): seconds, frames, then
 * minutes stored. */
PSX_ROUTINE(func_80065310) {
    PSX_ENTER(func_80065310);
    BLOCK(65310);
    T0 = A0 + 150u;
    SDIV(V1, T0, 0x1B4E81B5u, 3, 0);       /* sectors / 75 */
    A2 = T0 - V1 * 75u;                    /* frames */
    DIV10(A3, A2);
    T0 = A3 * 16u + (A2 - A3 * 10u);
    SDIV(T1, V1, 0x88888889u, 5, 1);       /* minutes */
    A2 = V1 - T1 * 60u;                    /* seconds */
    DIV10(A3, A2);
    SB(A1 + 1u, A3 * 16u + (A2 - A3 * 10u), 65388);
    SB(A1 + 2u, T0, 6538C);
    DIV10(A3, T1);
    A0 = A3 * 16u + (T1 - A3 * 10u);
    SB(A1, A0, 65408);
    V0 = A1;
    RETURN();
}

/* The position record at a0 to its sector (nibbles unchecked). */
PSX_ROUTINE(func_80065414) {
    PSX_ENTER(func_80065414);
    BLOCK(65414);
    V1 = LBU(A0);
    A1 = LBU(A0 + 1u);
    A2 = LBU(A0 + 2u);
    V1 = (V1 >> 4) * 10u + (V1 & 15u);
    A1 = (A1 >> 4) * 10u + (A1 & 15u);
    A2 = (A2 >> 4) * 10u + (A2 & 15u);
    A3 = V1 * 4500u + A1 * 75u;
    V0 = A3 + A2 - 150u;
    RETURN();
}

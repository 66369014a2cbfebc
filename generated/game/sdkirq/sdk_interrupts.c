/* The interrupt manager of the console SDK: its start-up takes the kernel's
 * interrupt entry over (a resume context saved with A0:13 and hooked with
 * B0:19), the dispatcher acknowledges and serves every enabled pending
 * cause in ascending order, handlers are installed per cause; the seven
 * forwarders through the service table, the stop and restart, the status
 * and video-mode accessors; the vertical-blank service with its eight
 * callbacks and the vertical-sync wait; the DMA completion service with a
 * routine per channel. Every register is reached through the pointer words
 * of the game's data. */
#include "generated/game/sdk_frame.h"

/* The manager's state record and its fields. */
#define STATE 0x8009C164u
#define DISPATCHING 0x8009C166u
#define HANDLERS 0x8009C168u
#define ENABLED 0x8009C194u
#define SAVED_MASK 0x8009C196u
#define SAVED_DPCR 0x8009C198u
#define CONTEXT 0x8009C19Cu
#define CONTEXT_SP 0x8009C1A0u
#define MANAGER_STACK 0x8009D17Cu
#define STATE_WORDS 1050u

/* Words of the game's data. */
#define SERVICE_TABLE_PTR 0x8009D1ECu
#define ISTAT_PTR 0x8009D1F0u
#define IMASK_PTR 0x8009D1F4u
#define DPCR_PTR 0x8009D1F8u
#define UNSERVED_RUNS 0x8009D1FCu
#define VIDEO_MODE 0x8009D200u
#define DICR_PTR 0x8009D204u
#define DMA_SLOTS 0x8009D208u
#define DMA_CHANNELS_PTR 0x8009D228u
#define VBLANK_SLOTS 0x8009D22Cu
#define VBLANK_COUNT 0x8009D24Cu
#define TIMER1_MODE_PTR 0x8009D250u
#define GPUSTAT_PTR 0x8009D254u
#define TIMER1_COUNT_PTR 0x8009D258u
#define WAIT_END_LINES 0x8009D25Cu
#define WAIT_END_COUNT 0x8009D260u

/* Diagnostic formats of the game image. */
#define MSG_NOT_STARTED 0x80011624u
#define MSG_UNSERVED 0x80011640u
#define MSG_DMA_ERROR 0x8001165Cu
#define MSG_DMA_CHANNEL 0x80011678u
#define MSG_VSYNC_TIMEOUT 0x80011688u

/* Callees. */
#define K_CRITICAL_ENTER 0x80058408u
#define K_CRITICAL_LEAVE 0x80058678u
#define K_PORT_ACK 0x80058618u   /* B0:5B */
#define K_PUTS 0x8006765Cu       /* B0:3F */
#define K_HOOK_ENTRY 0x80068DC4u /* B0:19 */
#define K_UNHOOK 0x80068DD4u     /* B0:18 */
#define K_TIMER_ACK 0x80068DE4u  /* C0:0A */
#define K_NO_CD_IRQ 0x80068DF4u  /* A0:72 */
#define K_RETURN_EXC 0x80068E04u /* B0:17 */
#define K_SAVE_CTX 0x80068E14u   /* A0:13 */
#define INSTALL_FWD 0x800686E0u
#define DISPATCHER 0x80068924u
#define WORD_CLEAR 0x80068D98u
#define DMA_START 0x80068E4Cu
#define DMA_HANDLER 0x80068E9Cu
#define DMA_SETTER 0x80069020u
#define DMA_CLEAR 0x800690C8u
#define VBLANK_START 0x800690F4u
#define VBLANK_HANDLER 0x8006914Cu
#define VBLANK_SETTER 0x800691C8u
#define VBLANK_CLEAR 0x800691F4u
#define COUNTER_WAIT 0x80069368u

/* ---- Start-up: clear the record, save the resume context, hook it, start
 * the two services. An interrupt resumes the context at 0x800688B0 with v0
 * nonzero, on the manager's stack, and runs the dispatcher. ------------ */

enum {
    C_68848 = PSX_KSPAN(0x68848, 0x6886C, 1),
    C_6886C = PSX_KSPAN(0x6886C, 0x688A8, 4),
    C_688A8 = PSX_KSPAN(0x688A8, 0x688B0, 0),
    C_688B0 = PSX_KSPAN(0x688B0, 0x688B8, 0),
    C_688B8 = PSX_KSPAN(0x688B8, 0x688C0, 0),
    C_688C0 = PSX_KSPAN(0x688C0, 0x688D8, 0),
    C_688D8 = PSX_KSPAN(0x688D8, 0x688E4, 0),
    C_688E4 = PSX_KSPAN(0x688E4, 0x688F4, 1),
    C_688F4 = PSX_KSPAN(0x688F4, 0x68904, 1),
    C_68904 = PSX_KSPAN(0x68904, 0x6890C, 0),
    C_6890C = PSX_KSPAN(0x6890C, 0x68910, 0),
    C_68910 = PSX_KSPAN(0x68910, 0x68924, 2),
};

PSX_ROUTINE(func_80068848) {
    PSX_ENTER(func_80068848);
    BLOCK(68848);
    SP -= 24u;
    SW(SP + 16u, S0, 6884C);
    SW(SP + 20u, RA, 68850);
    S0 = STATE;
    V0 = LHU(S0);
    {
        const uint32_t started = V0;
        V0 = 0;
        RIF(started != 0, 68910, 6886C);
    }
    RBLOCK(6886C);
    V1 = LW(ISTAT_PTR);
    V0 = LW(IMASK_PTR);
    SH(V0, 0, 68878);
    V0 = LHU(V0);
    SH(V1, V0, 68880);
    V1 = LW(DPCR_PTR);
    V0 = 0x33333333u;
    SW(V1, V0, 68890);
    A0 = S0;
    A1 = STATE_WORDS;
    RCALL(WORD_CLEAR, 688A8);
    A0 = CONTEXT;
    RCALL(K_SAVE_CTX, 688B0);
    RIF(V0 == 0, 688C0, 688B8);
    RBLOCK(688B8);
    RCALL(DISPATCHER, 688C0);
    S0 = CONTEXT_SP;
    V0 = MANAGER_STACK;
    SW(S0, V0, 688CC);
    A0 = CONTEXT;
    RCALL(K_HOOK_ENTRY, 688D8);
    V0 = 1u;
    SH(S0 - 0x3Cu, V0, 688DC);
    RCALL(VBLANK_START, 688E4);
    V1 = LW(SERVICE_TABLE_PTR);
    SW(V1 + 0x14u, V0, 688EC);
    RCALL(DMA_START, 688F4);
    V1 = LW(SERVICE_TABLE_PTR);
    SW(V1 + 0x04u, V0, 688FC);
    RCALL(K_NO_CD_IRQ, 68904);
    S0 = STATE;
    RCALL(K_CRITICAL_LEAVE, 6890C);
    V0 = S0;
    RBLOCK(68910);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Dispatcher: passes over the enabled pending causes until none is
 * left, then the count of runs that leave a cause nobody takes, and the
 * return from the exception. --------------------------------------------- */

enum {
    C_68924 = PSX_KSPAN(0x68924, 0x68958, 1),
    C_68958 = PSX_KSPAN(0x68958, 0x68978, 2),
    C_68978 = PSX_KSPAN(0x68978, 0x68980, 0),
    C_68980 = PSX_KSPAN(0x68980, 0x689BC, 5),
    C_689BC = PSX_KSPAN(0x689BC, 0x689C4, 0),
    C_689C4 = PSX_KSPAN(0x689C4, 0x689CC, 0),
    C_689CC = PSX_KSPAN(0x689CC, 0x689D0, 0),
    C_689D0 = PSX_KSPAN(0x689D0, 0x689DC, 0),
    C_689DC = PSX_KSPAN(0x689DC, 0x689E4, 1),
    C_689E4 = PSX_KSPAN(0x689E4, 0x68A04, 1),
    C_68A04 = PSX_KSPAN(0x68A04, 0x68A0C, 0),
    C_68A0C = PSX_KSPAN(0x68A0C, 0x68A20, 0),
    C_68A20 = PSX_KSPAN(0x68A20, 0x68A50, 5),
    C_68A50 = PSX_KSPAN(0x68A50, 0x68A78, 4),
    C_68A78 = PSX_KSPAN(0x68A78, 0x68A9C, 1),
    C_68A9C = PSX_KSPAN(0x68A9C, 0x68AB4, 4),
    C_68AB4 = PSX_KSPAN(0x68AB4, 0x68AD0, 1),
    C_68AD0 = PSX_KSPAN(0x68AD0, 0x68AD8, 0),
    C_68AD8 = PSX_KSPAN(0x68AD8, 0x68AE8, 0),
    C_68AE8 = PSX_KSPAN(0x68AE8, 0x68B0C, 6),
};

/* The enabled causes now pending: manager mask AND I_STAT AND I_MASK. */
#define PENDING() (LHU(ENABLED) & LHU(LW(ISTAT_PTR)) & LHU(LW(IMASK_PTR)))

PSX_ROUTINE(func_80068924) {
    PSX_ENTER(func_80068924);
    BLOCK(68924);
    SP -= 40u;
    SW(SP + 16u, S0, 68928);
    SW(SP + 20u, S1, 6892C);
    SW(SP + 24u, S2, 68930);
    SW(SP + 28u, S3, 68934);
    SW(SP + 32u, S4, 68938);
    SW(SP + 36u, RA, 6893C);
    S1 = STATE;
    V0 = LHU(S1);
    RIF(V0 != 0, 68980, 68958);
    RBLOCK(68958);
    A0 = MSG_NOT_STARTED;
    V0 = LW(ISTAT_PTR);
    A1 = LHU(V0);
    RCALL(K_PRINTF, 68978);
    RCALL(K_RETURN_EXC, 68980);
    V0 = 1u;
    SH(DISPATCHING, V0, 68984);
    S0 = PENDING();
    RIF(S0 == 0, 68A50, 689BC);
    RBLOCK(689BC);
    S3 = 1u;
    S4 = HANDLERS;
    /* One pass from cause 0. */
    RBLOCK(689C4);
    S1 = 0;
    S2 = S4;
    RBLOCK(689CC);
    V0 = S0 & 1u;
    RIF(V0 == 0, 68A0C, 689D0);
    RBLOCK(689D0);
    V1 = LW(ISTAT_PTR);
    V0 = S3 << (S1 & 31u);
    RBLOCK(689DC);
    SH(V1, ~V0, 689E0);
    RBLOCK(689E4);
    V0 = LW(S2);
    RIF(V0 == 0, 68A0C, 68A04);
    RBLOCK(68A04);
    PSX_CALL(V0, G(68A0C));
    RBLOCK(68A0C);
    S0 = (S0 >> 1) & 0xFFFFu;
    S2 += 4u;
    S1 += 1u;
    RIF(S0 != 0 && SLT(S1, 11), 689CC, 68A20);
    RBLOCK(68A20);
    S0 = PENDING();
    RIF(S0 != 0, 689C4, 68A50);
    RBLOCK(68A50);
    A1 = LW(ISTAT_PTR);
    A2 = LW(IMASK_PTR);
    V0 = LHU(A1) & LHU(A2);
    RIF(V0 == 0, 68AD0, 68A78);
    RBLOCK(68A78);
    V1 = LW(UNSERVED_RUNS);
    V0 = V1 + 1u;
    SW(UNSERVED_RUNS, V0, 68A88);
    RIF(!SLT(0x800u, V1), 68AD8, 68A9C);
    RBLOCK(68A9C);
    A0 = MSG_UNSERVED;
    A1 = LHU(LW(ISTAT_PTR));
    A2 = LHU(LW(IMASK_PTR));
    RCALL(K_PRINTF, 68AB4);
    V0 = LW(ISTAT_PTR);
    SH(V0, 0, 68ABC);
    RGOTO(68AD0);
    RBLOCK(68AD0);
    SW(UNSERVED_RUNS, 0, 68AD4);
    RBLOCK(68AD8);
    SH(DISPATCHING, 0, 68ADC);
    RCALL(K_RETURN_EXC, 68AE8);
    RA = LW(SP + 36u);
    S4 = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 40u;
    RETURN();
}

/* ---- Cause-handler installer: the slot exchanged with I_MASK at 0, the
 * manager's mask, and the kernel's settings of the causes it serves too. */

enum {
    C_68B0C = PSX_KSPAN(0x68B0C, 0x68B50, 1),
    C_68B50 = PSX_KSPAN(0x68B50, 0x68B60, 1),
    C_68B60 = PSX_KSPAN(0x68B60, 0x68B7C, 2),
    C_68B7C = PSX_KSPAN(0x68B7C, 0x68B9C, 1),
    C_68B9C = PSX_KSPAN(0x68B9C, 0x68BC4, 1),
    C_68BC4 = PSX_KSPAN(0x68BC4, 0x68BCC, 0),
    C_68BCC = PSX_KSPAN(0x68BCC, 0x68BD8, 0),
    C_68BD8 = PSX_KSPAN(0x68BD8, 0x68BE4, 0),
    C_68BE4 = PSX_KSPAN(0x68BE4, 0x68BE8, 0),
    C_68BE8 = PSX_KSPAN(0x68BE8, 0x68BF0, 0),
    C_68BF0 = PSX_KSPAN(0x68BF0, 0x68BFC, 0),
    C_68BFC = PSX_KSPAN(0x68BFC, 0x68C00, 0),
    C_68C00 = PSX_KSPAN(0x68C00, 0x68C08, 0),
    C_68C08 = PSX_KSPAN(0x68C08, 0x68C14, 0),
    C_68C14 = PSX_KSPAN(0x68C14, 0x68C18, 0),
    C_68C18 = PSX_KSPAN(0x68C18, 0x68C20, 0),
    C_68C20 = PSX_KSPAN(0x68C20, 0x68C28, 0),
    C_68C28 = PSX_KSPAN(0x68C28, 0x68C3C, 1),
    C_68C3C = PSX_KSPAN(0x68C3C, 0x68C60, 6),
};

PSX_ROUTINE(func_80068B0C) {
    PSX_ENTER(func_80068B0C);
    BLOCK(68B0C);
    SP -= 40u;
    SW(SP + 16u, S0, 68B10);
    SW(SP + 20u, S1, 68B14);
    SW(SP + 24u, S2, 68B18);
    SW(SP + 28u, S3, 68B1C);
    SW(SP + 32u, S4, 68B20);
    SW(SP + 36u, RA, 68B24);
    S1 = A0;
    S2 = A1;
    A1 = HANDLERS;
    A0 = A1 + (S1 << 2);
    S4 = LW(A0);
    RIF(S4 == S2, 68C3C, 68B50);
    RBLOCK(68B50);
    V0 = LHU(STATE);
    RIF(V0 == 0, 68C3C, 68B60);
    RBLOCK(68B60);
    V0 = LW(IMASK_PTR);
    S3 = LHU(V0);
    SH(V0, 0, 68B70);
    RIF(S2 == 0, 68B9C, 68B7C);
    RBLOCK(68B7C);
    SW(A0, S2, 68B7C);
    V0 = 1u << (S1 & 31u);
    S3 |= V0;
    V1 = LHU(ENABLED) | V0;
    SH(ENABLED, V1, 68B98);
    RGOTO(68BC4);
    RBLOCK(68B9C);
    SW(A0, 0, 68B9C);
    V0 = ~(1u << (S1 & 31u));
    S3 &= V0;
    V1 = LHU(ENABLED) & V0;
    SH(ENABLED, V1, 68BC0);
    RBLOCK(68BC4);
    S0 = S2 == 0;
    RIF(S1 != 0, 68BE8, 68BCC);
    RBLOCK(68BCC);
    A0 = S0;
    RCALL(K_PORT_ACK, 68BD8);
    A0 = 3u;
    A1 = S0;
    RCALL(K_TIMER_ACK, 68BE4);
    RGOTO(68C28);
    RBLOCK(68BE8);
    RIF(S1 != 4u, 68C00, 68BF0);
    RBLOCK(68BF0);
    A0 = 0;
    A1 = S0;
    RCALL(K_TIMER_ACK, 68BFC);
    RGOTO(68C28);
    RBLOCK(68C00);
    RIF(S1 != 5u, 68C18, 68C08);
    RBLOCK(68C08);
    A0 = 1u;
    A1 = S0;
    RCALL(K_TIMER_ACK, 68C14);
    RGOTO(68C28);
    RBLOCK(68C18);
    RIF(S1 != 6u, 68C28, 68C20);
    RBLOCK(68C20);
    A0 = 2u;
    A1 = S0;
    RCALL(K_TIMER_ACK, 68C28);
    V0 = LW(IMASK_PTR);
    SH(V0, S3, 68C34);
    RBLOCK(68C3C);
    V0 = S4;
    RA = LW(SP + 36u);
    S4 = LW(SP + 32u);
    S3 = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 40u;
    RETURN();
}

/* ---- Stop and restart. -------------------------------------------------- */

enum {
    C_68C60 = PSX_KSPAN(0x68C60, 0x68C84, 1),
    C_68C84 = PSX_KSPAN(0x68C84, 0x68C8C, 0),
    C_68C8C = PSX_KSPAN(0x68C8C, 0x68CF4, 8),
    C_68CF4 = PSX_KSPAN(0x68CF4, 0x68CFC, 0),
    C_68CFC = PSX_KSPAN(0x68CFC, 0x68D10, 2),
};

PSX_ROUTINE(func_80068C60) {
    PSX_ENTER(func_80068C60);
    BLOCK(68C60);
    SP -= 24u;
    SW(SP + 16u, S0, 68C64);
    SW(SP + 20u, RA, 68C68);
    S0 = STATE;
    V0 = LHU(S0);
    RIF(V0 == 0, 68CFC, 68C84);
    RBLOCK(68C84);
    RCALL(K_CRITICAL_ENTER, 68C8C);
    V1 = LW(IMASK_PTR);
    SH(SAVED_MASK, LHU(V1), 68C9C);
    A0 = LW(DPCR_PTR);
    SW(SAVED_DPCR, LW(A0), 68CAC);
    SH(V1, 0, 68CB0);
    V0 = LHU(V1);
    A1 = LW(ISTAT_PTR);
    SH(A1, V0, 68CC4);
    V0 = LW(A0) & 0x77777777u;
    SW(A0, V0, 68CE4);
    RCALL(K_UNHOOK, 68CF4);
    SH(S0, 0, 68CF4);
    V0 = S0;
    RBLOCK(68CFC);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_68D10 = PSX_KSPAN(0x68D10, 0x68D34, 1),
    C_68D34 = PSX_KSPAN(0x68D34, 0x68D3C, 0),
    C_68D3C = PSX_KSPAN(0x68D3C, 0x68D78, 4),
    C_68D78 = PSX_KSPAN(0x68D78, 0x68D80, 0),
    C_68D80 = PSX_KSPAN(0x68D80, 0x68D84, 0),
    C_68D84 = PSX_KSPAN(0x68D84, 0x68D98, 2),
};

PSX_ROUTINE(func_80068D10) {
    PSX_ENTER(func_80068D10);
    BLOCK(68D10);
    SP -= 24u;
    SW(SP + 16u, S0, 68D14);
    SW(SP + 20u, RA, 68D18);
    S0 = STATE;
    V0 = LHU(S0);
    RIF(V0 != 0, 68D80, 68D34);
    RBLOCK(68D34);
    A0 = CONTEXT;
    RCALL(K_HOOK_ENTRY, 68D3C);
    V0 = 1u;
    SH(S0, V0, 68D40);
    V1 = LW(IMASK_PTR);
    SH(V1, LHU(SAVED_MASK), 68D54);
    V1 = LW(DPCR_PTR);
    SW(V1, LW(SAVED_DPCR), 68D6C);
    RCALL(K_CRITICAL_LEAVE, 68D78);
    V0 = S0;
    RGOTO(68D84);
    RBLOCK(68D80);
    V0 = 0;
    RBLOCK(68D84);
    RA = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

/* ---- Word clear and its two twins: a1 zero words from a0 up. ----------- */

#define WORD_CLEAR_BODY(name, e, h, loop, out)                       \
    enum {                                                           \
        C_##e = PSX_KSPAN(0x##e, 0x##h, 0),                          \
        C_##h = PSX_KSPAN(0x##h, 0x##loop, 0),                       \
        C_##loop = PSX_KSPAN(0x##loop, 0x##out, 0),                  \
        C_##out = PSX_KSPAN(0x##out, 0x##out + 0xC, 0),              \
    };                                                               \
    {                                                                \
        PSX_ENTER(name);                                             \
        BLOCK(e);                                                    \
        SP -= 8u;                                                    \
        V0 = A1 - 1u;                                                \
        RIF(A1 == 0, out, h);                                        \
        RBLOCK(h);                                                   \
        V1 = 0xFFFFFFFFu;                                            \
        RBLOCK(loop);                                                \
        SW_AT(A0, 0, G(loop));                                       \
        A0 += 4u;                                                    \
        V0 -= 1u;                                                    \
        RIF(V0 != V1, loop, out);                                    \
        RBLOCK(out);                                                 \
        SP += 8u;                                                    \
        RETURN();                                                    \
    }

PSX_ROUTINE(func_80068D98) { WORD_CLEAR_BODY(func_80068D98, 68D98, 68DA4, 68DA8, 68DB8) }
PSX_ROUTINE(func_800690C8) { WORD_CLEAR_BODY(func_800690C8, 690C8, 690D4, 690D8, 690E8) }
PSX_ROUTINE(func_800691F4) { WORD_CLEAR_BODY(func_800691F4, 691F4, 69200, 69204, 69214) }

/* ---- Forwarders: the routine in a slot of the service table, called with
 * a frame of their own. -------------------------------------------------- */

#define FORWARDER_BODY(name, e, back, slot, args)              \
    enum {                                                     \
        C_##e = PSX_KSPAN(0x##e, 0x##back, 2),                 \
        C_##back = PSX_KSPAN(0x##back, 0x##back + 0x10, 1),    \
    };                                                         \
    {                                                          \
        PSX_ENTER(name);                                       \
        BLOCK(e);                                              \
        V0 = LW(SERVICE_TABLE_PTR);                            \
        SP -= 24u;                                             \
        SW(SP + 16u, RA, e);                                   \
        args;                                                  \
        V0 = LW(V0 + (slot));                                  \
        RCALL(V0, back);                                       \
        RA = LW(SP + 16u);                                     \
        SP += 24u;                                             \
        RETURN();                                              \
    }

PSX_ROUTINE(func_800686B0) { FORWARDER_BODY(func_800686B0, 686B0, 686D0, 0x0Cu, (void)0) }
PSX_ROUTINE(func_800686E0) { FORWARDER_BODY(func_800686E0, 686E0, 68700, 0x08u, (void)0) }
PSX_ROUTINE(func_80068710) { FORWARDER_BODY(func_80068710, 68710, 68730, 0x04u, (void)0) }
PSX_ROUTINE(func_80068740) { FORWARDER_BODY(func_80068740, 68740, 68764, 0x14u, (A1 = A0, A0 = 0)) }
PSX_ROUTINE(func_80068774) { FORWARDER_BODY(func_80068774, 68774, 68794, 0x14u, (void)0) }
PSX_ROUTINE(func_800687A4) { FORWARDER_BODY(func_800687A4, 687A4, 687C4, 0x10u, (void)0) }
PSX_ROUTINE(func_800687D4) { FORWARDER_BODY(func_800687D4, 687D4, 687F4, 0x18u, (void)0) }

/* ---- Accessors. ------------------------------------------------------- */

enum {
    C_68804 = PSX_KSPAN(0x68804, 0x68814, 1),
    C_68814 = PSX_KSPAN(0x68814, 0x6882C, 2),
    C_6882C = PSX_KSPAN(0x6882C, 0x68848, 2),
    C_68E24 = PSX_KSPAN(0x68E24, 0x68E3C, 1),
    C_68E3C = PSX_KSPAN(0x68E3C, 0x68E4C, 1),
};

/* The dispatching flag: nonzero while handlers run. */
PSX_ROUTINE(func_80068804) {
    PSX_ENTER(func_80068804);
    BLOCK(68804);
    V0 = LHU(DISPATCHING);
    RETURN();
}

PSX_ROUTINE(func_80068814) {
    PSX_ENTER(func_80068814);
    BLOCK(68814);
    V0 = LHU(LW(IMASK_PTR));
    RETURN();
}

/* I_MASK = the low half of a0; v0 = the half it held. */
PSX_ROUTINE(func_8006882C) {
    PSX_ENTER(func_8006882C);
    BLOCK(6882C);
    V1 = LW(IMASK_PTR);
    V0 = LHU(V1);
    SH(V1, A0, 6883C);
    RETURN();
}

PSX_ROUTINE(func_80068E24) {
    PSX_ENTER(func_80068E24);
    BLOCK(68E24);
    V0 = LW(VIDEO_MODE);
    SW(VIDEO_MODE, A0, 68E30);
    RETURN();
}

/* The system's video mode (0 NTSC, 1 PAL). */
PSX_ROUTINE(func_80068E3C) {
    PSX_ENTER(func_80068E3C);
    BLOCK(68E3C);
    V0 = LW(VIDEO_MODE);
    RETURN();
}

/* ---- DMA completion service. ------------------------------------------ */

enum {
    C_68E4C = PSX_KSPAN(0x68E4C, 0x68E64, 0),
    C_68E64 = PSX_KSPAN(0x68E64, 0x68E84, 1),
    C_68E84 = PSX_KSPAN(0x68E84, 0x68E9C, 1),
};

PSX_ROUTINE(func_80068E4C) {
    PSX_ENTER(func_80068E4C);
    BLOCK(68E4C);
    SP -= 24u;
    SW(SP + 16u, RA, 68E50);
    A0 = DMA_SLOTS;
    A1 = 8u;
    RCALL(DMA_CLEAR, 68E64);
    V0 = LW(DICR_PTR);
    SW(V0, 0, 68E6C);
    A0 = 3u;
    A1 = DMA_HANDLER;
    RCALL(INSTALL_FWD, 68E84);
    V0 = DMA_SETTER;
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_68E9C = PSX_KSPAN(0x68E9C, 0x68EDC, 2),
    C_68EDC = PSX_KSPAN(0x68EDC, 0x68EF0, 0),
    C_68EF0 = PSX_KSPAN(0x68EF0, 0x68EF8, 0),
    C_68EF8 = PSX_KSPAN(0x68EF8, 0x68EFC, 0),
    C_68EFC = PSX_KSPAN(0x68EFC, 0x68F08, 0),
    C_68F08 = PSX_KSPAN(0x68F08, 0x68F10, 1),
    C_68F10 = PSX_KSPAN(0x68F10, 0x68F3C, 2),
    C_68F3C = PSX_KSPAN(0x68F3C, 0x68F44, 0),
    C_68F44 = PSX_KSPAN(0x68F44, 0x68F54, 0),
    C_68F54 = PSX_KSPAN(0x68F54, 0x68F78, 2),
    C_68F78 = PSX_KSPAN(0x68F78, 0x68F9C, 2),
    C_68F9C = PSX_KSPAN(0x68F9C, 0x68FB0, 1),
    C_68FB0 = PSX_KSPAN(0x68FB0, 0x68FC4, 1),
    C_68FC4 = PSX_KSPAN(0x68FC4, 0x68FEC, 2),
    C_68FEC = PSX_KSPAN(0x68FEC, 0x68FF8, 0),
    C_68FF8 = PSX_KSPAN(0x68FF8, 0x69020, 7),
};

/* Channels 0-6 whose completion flag DICR shows. */
#define DMA_FLAGS() ((LW(LW(DICR_PTR)) >> 24) & 0x7Fu)

PSX_ROUTINE(func_80068E9C) {
    PSX_ENTER(func_80068E9C);
    BLOCK(68E9C);
    SP -= 48u;
    SW(SP + 16u, S0, 68EA0);
    SW(SP + 20u, S1, 68EA4);
    SW(SP + 24u, S2, 68EA8);
    SW(SP + 28u, S3, 68EAC);
    SW(SP + 32u, S4, 68EB0);
    SW(SP + 36u, S5, 68EB4);
    SW(SP + 40u, RA, 68EB8);
    S1 = DMA_FLAGS();
    RIF(S1 == 0, 68F78, 68EDC);
    RBLOCK(68EDC);
    S5 = DMA_SLOTS;
    S3 = 0x00FFFFFFu;
    S4 = 1u;
    /* One pass from channel 0. */
    RBLOCK(68EF0);
    S0 = 0;
    S2 = S5;
    RBLOCK(68EF8);
    V0 = S1 & 1u;
    RBLOCK(68EFC);
    RIF(V0 == 0, 68F44, 68F08);
    RBLOCK(68F08);
    A0 = LW(DICR_PTR);
    RBLOCK(68F10);
    V1 = S3 | (S4 << ((S0 + 24u) & 31u));
    V1 &= LW(A0);
    SW(A0, V1, 68F28);
    V0 = LW(S2);
    RIF(V0 == 0, 68F44, 68F3C);
    RBLOCK(68F3C);
    PSX_CALL(V0, G(68F44));
    RBLOCK(68F44);
    S1 >>= 1;
    S2 += 4u;
    S0 += 1u;
    RIF(S1 != 0 && SLT(S0, 7), 68EF8, 68F54);
    RBLOCK(68F54);
    S1 = DMA_FLAGS();
    RIF(S1 != 0, 68EF0, 68F78);
    /* A master flag without a channel's, or bit 15: the report. */
    RBLOCK(68F78);
    A1 = LW(DICR_PTR);
    V0 = LW(A1) & 0xFF000000u;
    RIF(V0 == 0x80000000u, 68FB0, 68F9C);
    RBLOCK(68F9C);
    V0 = LW(A1) & 0x8000u;
    RIF(V0 == 0, 68FF8, 68FB0);
    RBLOCK(68FB0);
    A0 = MSG_DMA_ERROR;
    A1 = LW(A1);
    S0 = 0;
    RCALL(K_PRINTF, 68FC4);
    A0 = MSG_DMA_CHANNEL;
    A1 = S0;
    A2 = LW(LW(DMA_CHANNELS_PTR) + (S0 << 4));
    RCALL(K_PRINTF, 68FEC);
    S0 += 1u;
    RIF(SLT(S0, 7), 68FC4, 68FF8);
    RBLOCK(68FF8);
    RA = LW(SP + 40u);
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
    C_69020 = PSX_KSPAN(0x69020, 0x69044, 1),
    C_69044 = PSX_KSPAN(0x69044, 0x6904C, 0),
    C_6904C = PSX_KSPAN(0x6904C, 0x69088, 2),
    C_69088 = PSX_KSPAN(0x69088, 0x690C0, 2),
    C_690C0 = PSX_KSPAN(0x690C0, 0x690C8, 0),
};

/* The routine of channel a0 exchanged for a1; DICR's enables follow, its
 * completion flags written as 0 so none is acknowledged. */
PSX_ROUTINE(func_80069020) {
    PSX_ENTER(func_80069020);
    BLOCK(69020);
    A2 = A0;
    A0 = A1;
    V1 = DMA_SLOTS + (A2 << 2);
    A3 = LW(V1);
    RIF(A3 == A0, 690C0, 69044);
    RBLOCK(69044);
    SW(V1, A0, 69048);
    RIF(A0 == 0, 69088, 6904C);
    RBLOCK(6904C);
    V1 = LW(DICR_PTR);
    V0 = (LW(V1) & 0x00FFFFFFu) | 0x00800000u | (1u << ((A2 + 16u) & 31u));
    SW(V1, V0, 6907C);
    RGOTO(690C0);
    RBLOCK(69088);
    V1 = LW(DICR_PTR);
    V0 = ((LW(V1) & 0x00FFFFFFu) | 0x00800000u) & ~(1u << ((A2 + 16u) & 31u));
    SW(V1, V0, 690B8);
    RBLOCK(690C0);
    V0 = A3;
    RETURN();
}

/* ---- Vertical-blank service. ------------------------------------------- */

enum {
    C_690F4 = PSX_KSPAN(0x690F4, 0x69124, 1),
    C_69124 = PSX_KSPAN(0x69124, 0x69134, 0),
    C_69134 = PSX_KSPAN(0x69134, 0x6914C, 1),
};

PSX_ROUTINE(func_800690F4) {
    PSX_ENTER(func_800690F4);
    BLOCK(690F4);
    SP -= 24u;
    SW(SP + 16u, RA, 690F8);
    V0 = LW(TIMER1_MODE_PTR);
    V1 = 0x107u;
    SW(V0, V1, 69104);
    SW(VBLANK_COUNT, 0, 6910C);
    A0 = VBLANK_SLOTS;
    A1 = 8u;
    RCALL(VBLANK_CLEAR, 69124);
    A0 = 0;
    A1 = VBLANK_HANDLER;
    RCALL(INSTALL_FWD, 69134);
    V0 = VBLANK_SETTER;
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_6914C = PSX_KSPAN(0x6914C, 0x69184, 1),
    C_69184 = PSX_KSPAN(0x69184, 0x69198, 1),
    C_69198 = PSX_KSPAN(0x69198, 0x691A0, 0),
    C_691A0 = PSX_KSPAN(0x691A0, 0x691B0, 0),
    C_691B0 = PSX_KSPAN(0x691B0, 0x691C8, 3),
};

PSX_ROUTINE(func_8006914C) {
    PSX_ENTER(func_8006914C);
    BLOCK(6914C);
    SP -= 32u;
    SW(SP + 20u, S1, 69150);
    SW(SP + 16u, S0, 69154);
    SW(SP + 24u, RA, 69158);
    V0 = LW(VBLANK_COUNT) + 1u;
    SW(VBLANK_COUNT, V0, 69168);
    S1 = 0;
    S0 = VBLANK_SLOTS;
    RBLOCK(69184);
    V0 = LW(S0);
    RIF(V0 == 0, 691A0, 69198);
    RBLOCK(69198);
    PSX_CALL(V0, G(691A0));
    RBLOCK(691A0);
    S1 += 1u;
    S0 += 4u;
    RIF(SLT(S1, 8), 69184, 691B0);
    RBLOCK(691B0);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_691C8 = PSX_KSPAN(0x691C8, 0x691E8, 1),
    C_691E8 = PSX_KSPAN(0x691E8, 0x691EC, 0),
    C_691EC = PSX_KSPAN(0x691EC, 0x691F4, 0),
};

PSX_ROUTINE(func_800691C8) {
    PSX_ENTER(func_800691C8);
    BLOCK(691C8);
    A0 = VBLANK_SLOTS + (A0 << 2);
    V0 = LW(A0);
    RIF(V0 == A1, 691EC, 691E8);
    RBLOCK(691E8);
    SW(A0, A1, 691E8);
    RBLOCK(691EC);
    RETURN();
}

/* ---- Vertical-sync wait: a0 < 0 the count, 1 the lines since the last
 * wait, 0 the next blank, n > 1 the n-th blank after the last wait. The
 * query path (a0 < 0) is the one the load accelerator stands in for; it
 * leaves v1 = the timer word of the last wait as the guest does. ----------- */

enum {
    C_69220 = PSX_KSPAN(0x69220, 0x69260, 5),
    C_69260 = PSX_KSPAN(0x69260, 0x69270, 1),
    C_69270 = PSX_KSPAN(0x69270, 0x6927C, 0),
    C_6927C = PSX_KSPAN(0x6927C, 0x69284, 0),
    C_69284 = PSX_KSPAN(0x69284, 0x6929C, 1),
    C_6929C = PSX_KSPAN(0x6929C, 0x692A4, 1),
    C_692A4 = PSX_KSPAN(0x692A4, 0x692AC, 0),
    C_692AC = PSX_KSPAN(0x692AC, 0x692B0, 0),
    C_692B0 = PSX_KSPAN(0x692B0, 0x692B8, 0),
    C_692B8 = PSX_KSPAN(0x692B8, 0x692DC, 3),
    C_692DC = PSX_KSPAN(0x692DC, 0x692EC, 0),
    C_692EC = PSX_KSPAN(0x692EC, 0x6930C, 2),
    C_6930C = PSX_KSPAN(0x6930C, 0x69310, 0),
    C_69310 = PSX_KSPAN(0x69310, 0x69328, 1),
    C_69328 = PSX_KSPAN(0x69328, 0x69350, 2),
    C_69350 = PSX_KSPAN(0x69350, 0x69368, 3),
};

PSX_ROUTINE(func_80069220) {
    PSX_ENTER(func_80069220);
    BLOCK(69220);
    V0 = LW(GPUSTAT_PTR);
    V1 = LW(TIMER1_COUNT_PTR);
    SP -= 32u;
    SW(SP + 24u, RA, 69234);
    SW(SP + 20u, S1, 69238);
    SW(SP + 16u, S0, 6923C);
    S0 = LW(V0);
    V0 = LW(V1);
    V1 = LW(WAIT_END_LINES);
    V0 -= V1;
    S1 = V0 & 0xFFFFu;
    RIF(SLT(A0, 0), 69260, 69270);
    RBLOCK(69260);
    V0 = LW(VBLANK_COUNT);
    RGOTO(69350);
    RBLOCK(69270);
    V0 = S1;
    RIF(A0 == 1u, 69350, 6927C);
    RBLOCK(6927C);
    RIF(A0 == 0, 6929C, 69284);
    RBLOCK(69284);
    V0 = LW(WAIT_END_COUNT);
    A1 = A0 - 1u;
    A0 = V0 + A1;
    RGOTO(692B0);
    RBLOCK(6929C);
    V0 = LW(WAIT_END_COUNT);
    RBLOCK(692A4);
    A0 = V0;
    RBLOCK(692AC);
    A1 = 0;
    RBLOCK(692B0);
    RCALL(COUNTER_WAIT, 692B8);
    V0 = LW(GPUSTAT_PTR);
    S0 = LW(V0);
    A0 = LW(VBLANK_COUNT) + 1u;
    A1 = 1u;
    RCALL(COUNTER_WAIT, 692DC);
    V0 = S0 & 0x80000u;
    RIF(V0 == 0, 69310, 692EC);
    /* 480 lines: the field flag must change before the wait ends. */
    RBLOCK(692EC);
    V1 = LW(GPUSTAT_PTR);
    V0 = (LW(V1) ^ S0) & 0x80000000u;
    RIF(V0 != 0, 69310, 6930C);
    RBLOCK(6930C);
    RGOTO(692EC);
    RBLOCK(69310);
    V0 = LW(VBLANK_COUNT);
    SW(WAIT_END_COUNT, V0, 69320);
    RBLOCK(69328);
    V1 = LW(TIMER1_COUNT_PTR);
    V0 = LW(V1);
    SW(WAIT_END_LINES, V0, 69344);
    V0 = S1;
    RBLOCK(69350);
    RA = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_69368 = PSX_KSPAN(0x69368, 0x6938C, 1),
    C_6938C = PSX_KSPAN(0x6938C, 0x69390, 0),
    C_69390 = PSX_KSPAN(0x69390, 0x693B0, 2),
    C_693B0 = PSX_KSPAN(0x693B0, 0x693C0, 0),
    C_693C0 = PSX_KSPAN(0x693C0, 0x693C8, 0),
    C_693C8 = PSX_KSPAN(0x693C8, 0x693D4, 0),
    C_693D4 = PSX_KSPAN(0x693D4, 0x693DC, 0),
    C_693DC = PSX_KSPAN(0x693DC, 0x693F4, 1),
    C_693F4 = PSX_KSPAN(0x693F4, 0x69404, 1),
};

/* Until the count reaches a0 (signed), polling at most a1 x 32768 + 1
 * times before the time-out's report and kernel settings. */
PSX_ROUTINE(func_80069368) {
    PSX_ENTER(func_80069368);
    BLOCK(69368);
    SP -= 32u;
    A1 <<= 15;
    SW(SP + 16u, A1, 69374);
    SW(SP + 24u, RA, 69378);
    V0 = LW(VBLANK_COUNT);
    RIF(!SLT(V0, A0), 693F4, 6938C);
    RBLOCK(6938C);
    V1 = 0xFFFFFFFFu;
    RBLOCK(69390);
    V0 = LW(SP + 16u) - 1u;
    SW(SP + 16u, V0, 69398);
    V0 = LW(SP + 16u);
    RIF(V0 != V1, 693DC, 693B0);
    RBLOCK(693B0);
    A0 = MSG_VSYNC_TIMEOUT;
    RCALL(K_PUTS, 693C0);
    A0 = 0;
    RCALL(K_PORT_ACK, 693C8);
    A0 = 3u;
    A1 = 0;
    RCALL(K_TIMER_ACK, 693D4);
    RGOTO(693F4);
    RBLOCK(693DC);
    V0 = LW(VBLANK_COUNT);
    RIF(SLT(V0, A0), 69390, 693F4);
    RBLOCK(693F4);
    RA = LW(SP + 24u);
    SP += 32u;
    RETURN();
}

/* Memory-card port control: the three card event handlers the kernel's
 * card driver calls (failure, time-out, new card: each sets its done flag
 * and ends the port's pending request with its spec), the callback-driven
 * header read, the directory commit under a saved failure context, the
 * format flag exchange, the busy test, the directory load check and the
 * format of a file control block's port. */
#include "rom_card_layout.h"

/* ---- Event handlers: done flag := 1; the port from B0 0x58; a pending
 * request ends with the spec (0x1FC00E98, a tail call), else v0 = 0. ---- */

#define EVENT_CHARGES(s, a, b, c, d, e, end)                                                         \
    C_##s = PSX_RSPAN(0x##s, 0x##a, 0), C_##a = PSX_RSPAN(0x##a, 0x##b, 0),                          \
    C_##b = PSX_RSPAN(0x##b, 0x##c, 0), C_##c = PSX_RSPAN(0x##c, 0x##d, 1),                          \
    C_##d = PSX_RSPAN(0x##d, 0x##e, 1), C_##e = PSX_RSPAN(0x##e, 0x##end, 1)

#define EVENT_HANDLER(name, s, flag, spec, a, b, c, d, e) \
    PSX_ENTER(name);                                      \
    PSX_BLOCK(C_##s);                                     \
    SP -= 24u;                                            \
    V0 = 1;                                               \
    PSX_SW((flag), V0, ROM(s) + 8u);                      \
    SAVE(20, RA, s);                                      \
    KCALL(0xB0u, 0x58u, a);                               \
    PORT_OF(A0, V0, b, c);                                \
    V1 = CARD_REQ_STATE;                                  \
    PSX_LW(V0, V1 + (A0 << 2), ROM(c) + 8u);              \
    A1 = (spec);                                          \
    RIF(V0 != 0, e, d);                                   \
    RBLOCK(d);                                            \
    LOAD(RA, 20, d);                                      \
    SP += 24u;                                            \
    V0 = 0;                                               \
    PSX_JUMP(RA);                                         \
    RBLOCK(e);                                            \
    LOAD(RA, 20, e);                                      \
    SP += 24u;                                            \
    PSX_JUMP(ROM(0E98))

enum { EVENT_CHARGES(1570, 1594, 159C, 15A4, 15C4, 15D0, 15E0) /* by hand */ };
PSX_ROUTINE(Zovirarodu_func_1FC01570) {
    EVENT_HANDLER(Zovirarodu_func_1FC01570, 1570, CARD_DONE_FAIL, 0x8000u, 1594, 159C, 15A4, 15C4, 15D0);
}
enum { EVENT_CHARGES(15E0, 1604, 160C, 1614, 1634, 1640, 1650) /* by hand */ };
PSX_ROUTINE(Zovirarodu_func_1FC015E0) {
    EVENT_HANDLER(Zovirarodu_func_1FC015E0, 15E0, CARD_DONE_TIMEOUT, 0x0100u, 1604, 160C, 1614, 1634, 1640);
}
enum { EVENT_CHARGES(1650, 1674, 167C, 1684, 16A4, 16B0, 16C0) /* by hand */ };
PSX_ROUTINE(Zovirarodu_func_1FC01650) {
    EVENT_HANDLER(Zovirarodu_func_1FC01650, 1650, CARD_DONE_NEW, 0x2000u, 1674, 167C, 1684, 16A4, 16B0);
}

/* ---- Header read of port a0 through the callback: request state 4,
 * directory-read phase 1. v0 = 1 accepted, 0 refused. ---- */

enum {
    C_16C0 = PSX_RSPAN(0x16C0, 0x16DC, 0), C_16DC = PSX_RSPAN(0x16DC, 0x16E0, 0),
    C_16E0 = PSX_RSPAN(0x16E0, 0x171C, 0), C_171C = PSX_RSPAN(0x171C, 0x1724, 0),
    C_1724 = PSX_RSPAN(0x1724, 0x173C, 0), C_173C = PSX_RSPAN(0x173C, 0x1754, 4),
    C_1754 = PSX_RSPAN(0x1754, 0x175C, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC016C0) {
    PSX_ENTER(Zovirarodu_func_1FC016C0);
    PSX_BLOCK(C_16C0);
    SP -= 32u;
    SAVE(28, RA, 16C4);
    SAVE(24, S2, 16C8);
    SAVE(20, S1, 16CC);
    SAVE(16, S0, 16D0);
    PORT_OF(V1, A0, 16DC, 16E0);
    S1 = V1 << 2;
    S0 = CARD_REQ_STATE + S1;
    S2 = 4;
    PSX_SW(S0, S2, ROM(1704));
    A1 = 0;
    A2 = CARD_BUFFER_P + (V1 << 7);
    KCALL(0xB0u, 0x4Fu, 171C);
    RIF(V0 == 0, 1754, 1724);
    RBLOCK(1724);
    PSX_SW(S0, S2, ROM(1734));
    V1 = 1;
    PSX_SW(CARD_DIR_PHASE + S1, V1, ROM(1738));
    V0 = 1;
    RBLOCK(173C);
    LOAD(RA, 28, 173C);
    LOAD(S2, 24, 1740);
    LOAD(S1, 20, 1744);
    LOAD(S0, 16, 1748);
    SP += 32u;
    PSX_JUMP(RA);
    RBLOCK(1754);
    PSX_SW(S0, 0, ROM(1758));
    V0 = 0;
    RGOTO(173C);
}

/* ---- Directory commit of port a0 with the 15-word array a1: the frames of
 * further blocks (0x52), then of first blocks (0x51), under a saved context
 * that a failed write resumes with 1. v0 = 0 written, 1 failed. ---- */

enum {
    C_175C = PSX_RSPAN(0x175C, 0x1774, 0), C_1774 = PSX_RSPAN(0x1774, 0x177C, 0),
    C_177C = PSX_RSPAN(0x177C, 0x1794, 2), C_1794 = PSX_RSPAN(0x1794, 0x17AC, 2),
    C_17AC = PSX_RSPAN(0x17AC, 0x17B0, 1), C_17B0 = PSX_RSPAN(0x17B0, 0x17C0, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC0175C) {
    PSX_ENTER(Zovirarodu_func_1FC0175C);
    PSX_BLOCK(C_175C);
    SP -= 80u;
    SAVE(80, A0, 1760);
    SAVE(84, A1, 1764);
    SAVE(76, RA, 1768);
    A0 = SP + 16u;
    RCALL(R_SAVE_CONTEXT, 1774);
    RIF(V0 != 0, 17B0, 177C);
    RBLOCK(177C);
    SAVE(64, 0, 177C);
    LOAD(A0, 80, 1780);
    A1 = SP + 16u;
    A2 = ROM(0514);
    LOAD(A3, 84, 178C);
    RCALL(ROM(0D60), 1794);
    LOAD(A0, 80, 1794);
    A1 = SP + 16u;
    A2 = ROM(0520);
    LOAD(A3, 84, 17A0);
    RCALL(ROM(0D60), 17AC);
    LOAD(V0, 64, 17AC);
    RBLOCK(17B0);
    V0 = V0 != 0;
    LOAD(RA, 76, 17B4);
    SP += 80u;
    PSX_JUMP(RA);
}

/* ---- Exchange of the format-when-unformatted flag. ---- */

enum {
    C_17C0 = PSX_RSPAN(0x17C0, 0x17D0, 1),
};
PSX_ROUTINE(Zovirarodu_func_1FC017C0) {
    PSX_ENTER(Zovirarodu_func_1FC017C0);
    PSX_BLOCK(C_17C0);
    V1 = 0;
    PSX_LW(V0, CARD_FORMAT_FLAG, ROM(17C4));
    PSX_SW(CARD_FORMAT_FLAG, A0, ROM(17CC));
    PSX_JUMP(RA);
}

/* ---- Busy test of the file control block a0: 1 while its port has a
 * request, else the card events are reset and 0. ---- */

enum {
    C_17D0 = PSX_RSPAN(0x17D0, 0x17E0, 1), C_17E0 = PSX_RSPAN(0x17E0, 0x17E4, 0),
    C_17E4 = PSX_RSPAN(0x17E4, 0x1808, 1), C_1808 = PSX_RSPAN(0x1808, 0x1818, 0),
    C_1818 = PSX_RSPAN(0x1818, 0x1828, 2), C_1828 = PSX_RSPAN(0x1828, 0x1830, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC017D0) {
    PSX_ENTER(Zovirarodu_func_1FC017D0);
    PSX_BLOCK(C_17D0);
    PSX_LW(V0, A0 + 4u, ROM(17D0));
    PORT_OF(V0, V0, 17E0, 17E4);
    V1 = CARD_REQ_STATE;
    PSX_LW(V0, V1 + (V0 << 2), ROM(17F0));
    RIF(V0 == 0, 1808, 1828);
    RBLOCK(1808);
    SP -= 32u;
    SAVE(28, RA, 180C);
    SAVE(16, 0, 1810);
    RCALL(R_RESET_EVENTS, 1818);
    LOAD(RA, 28, 1818);
    LOAD(V0, 16, 181C);
    SP += 32u;
    PSX_JUMP(RA);
    RBLOCK(1828);
    V0 = 1;
    PSX_JUMP(RA);
}

/* ---- Directory load check of port a0: sector 0 read and waited for. A
 * header keeps the cache (1); none formats when allowed, else 0; the
 * completion of a new card reloads the directory; a refused read clears
 * the cache and the table (0). ---- */

#define POP_1830(pc)    \
    LOAD(RA, 36, pc);   \
    LOAD(S4, 32, pc);   \
    LOAD(S3, 28, pc);   \
    LOAD(S2, 24, pc);   \
    LOAD(S1, 20, pc);   \
    LOAD(S0, 16, pc);   \
    SP += 40u

enum {
    C_1830 = PSX_RSPAN(0x1830, 0x1858, 0), C_1858 = PSX_RSPAN(0x1858, 0x185C, 0),
    C_185C = PSX_RSPAN(0x185C, 0x1888, 0), C_1888 = PSX_RSPAN(0x1888, 0x1890, 0),
    C_1890 = PSX_RSPAN(0x1890, 0x18B0, 0), C_18B0 = PSX_RSPAN(0x18B0, 0x18C0, 0),
    C_18C0 = PSX_RSPAN(0x18C0, 0x18C8, 0), C_18C8 = PSX_RSPAN(0x18C8, 0x18EC, 0),
    C_18EC = PSX_RSPAN(0x18EC, 0x18FC, 0), C_18FC = PSX_RSPAN(0x18FC, 0x1904, 6),
    C_1904 = PSX_RSPAN(0x1904, 0x1920, 0), C_1920 = PSX_RSPAN(0x1920, 0x1928, 0),
    C_1928 = PSX_RSPAN(0x1928, 0x1930, 0), C_1930 = PSX_RSPAN(0x1930, 0x1938, 0),
    C_1938 = PSX_RSPAN(0x1938, 0x195C, 6), C_195C = PSX_RSPAN(0x195C, 0x196C, 1),
    C_196C = PSX_RSPAN(0x196C, 0x197C, 1), C_197C = PSX_RSPAN(0x197C, 0x1990, 1),
    C_1990 = PSX_RSPAN(0x1990, 0x19B4, 6),
};
PSX_ROUTINE(Zovirarodu_func_1FC01830) {
    PSX_ENTER(Zovirarodu_func_1FC01830);
    PSX_BLOCK(C_1830);
    SP -= 40u;
    SAVE(16, S0, 1834);
    SAVE(20, S1, 1838);
    SAVE(24, S2, 183C);
    SAVE(28, S3, 1840);
    SAVE(32, S4, 1844);
    SAVE(36, RA, 1848);
    S3 = A0;
    PORT_OF(S1, A0, 1858, 185C);
    S2 = CARD_BUFFER_P + (S1 << 7);
    A0 = S3;
    A1 = 0;
    A2 = S2;
    KCALL(0xB0u, 0x4Fu, 1888);
    S0 = V0;
    RIF(V0 != 0, 1904, 1890);
    RBLOCK(1890); /* refused: cache and table cleared */
    S2 = CARD_DIR + S1 * 480u;
    S4 = 15;
    S3 = 0;
    RBLOCK(18B0);
    S3 += 1u;
    A0 = S2;
    A1 = 32;
    RCALL(R_CLEAR, 18C0);
    S2 += 32u;
    RIF(S3 != S4, 18B0, 18C8);
    RBLOCK(18C8);
    V0 = CARD_TABLE + S1 * 80u;
    V1 = 0;
    A0 = 20;
    A1 = 0xFFFFFFFFu;
    RBLOCK(18EC);
    V1 += 1u;
    PSX_SW(V0, A1, ROM(18F0));
    V0 += 4u;
    RIF(V1 != A0, 18EC, 18FC);
    RBLOCK(18FC);
    V0 = S0;
    POP_1830(18FC); /* +6 loads */
    PSX_JUMP(RA);
    RBLOCK(1904);
    RCALL(R_WAIT_RESULT, 1920);
    V1 = 3;
    RIF(V0 == 0, 195C, 1928);
    RBLOCK(1928);
    RIF(V0 == V1, 1938, 1930);
    RBLOCK(1930);
    S0 = 0;
    RGOTO(18FC);
    RBLOCK(1938); /* a new card: the directory read again */
    A0 = S3;
    POP_1830(1938); /* +6 loads */
    PSX_JUMP(ROM(0894));
    RBLOCK(195C);
    PSX_LBU(V1, S2);
    V0 = 0x43u;
    RIF(V1 != 0x4Du, 197C, 196C);
    RBLOCK(196C);
    PSX_LBU(V1, S2 + 1u);
    S0 = 1;
    RIF(V1 == V0, 18FC, 197C);
    RBLOCK(197C); /* no header */
    PSX_LW(S0, CARD_FORMAT_FLAG, ROM(1980));
    RIF(S0 == 0, 18FC, 1990);
    RBLOCK(1990);
    A0 = S3;
    POP_1830(1990); /* +6 loads */
    PSX_JUMP(ROM(06C8));
}

/* ---- Format of the file control block a0's port unless it is busy: error
 * 0 and v0 = 0, or error 16 and v0 = 1. ---- */

enum {
    C_19B4 = PSX_RSPAN(0x19B4, 0x19D8, 1), C_19D8 = PSX_RSPAN(0x19D8, 0x19DC, 0),
    C_19DC = PSX_RSPAN(0x19DC, 0x19F8, 1), C_19F8 = PSX_RSPAN(0x19F8, 0x1A08, 0),
    C_1A08 = PSX_RSPAN(0x1A08, 0x1A14, 1), C_1A14 = PSX_RSPAN(0x1A14, 0x1A1C, 0),
    C_1A1C = PSX_RSPAN(0x1A1C, 0x1A38, 3),
    C_1A38 = PSX_RSPAN(0x1A38, 0x1A44, 0),
};
PSX_ROUTINE(Zovirarodu_func_1FC019B4) {
    PSX_ENTER(Zovirarodu_func_1FC019B4);
    PSX_BLOCK(C_19B4);
    SP -= 40u;
    SAVE(32, S1, 19B8);
    SAVE(36, RA, 19BC);
    SAVE(28, S0, 19C0);
    S1 = A0;
    PSX_LW(A0, A0 + 4u, ROM(19C8));
    PORT_OF(V0, A0, 19D8, 19DC);
    V1 = CARD_REQ_STATE;
    PSX_LW(S0, V1 + (V0 << 2), ROM(19E8));
    RIF(S0 != 0, 1A38, 19F8);
    RBLOCK(19F8);
    SAVE(16, A0, 19F8);
    RCALL(R_RESET_EVENTS, 1A08);
    LOAD(A0, 16, 1A08);
    RCALL(ROM(06C8), 1A14);
    {
        const uint32_t failed = V0 == 0;
        V0 = 0; /* the branch's delay slot: error 0 when it is not taken */
        RIF(failed, 1A38, 1A1C);
    }
    RBLOCK(1A1C);
    PSX_SW(S1 + 0x18u, V0, ROM(1A1C));
    V0 = S0;
    LOAD(RA, 36, 1A24);
    LOAD(S1, 32, 1A28);
    LOAD(S0, 28, 1A2C);
    SP += 40u;
    PSX_JUMP(RA);
    RBLOCK(1A38);
    V0 = 16;
    S0 = 1;
    RGOTO(1A1C);
}

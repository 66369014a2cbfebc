/* The CD-ROM library's streaming reader: the stream parameters and the drive
 * start, the ring of sector entries with its reset and the game's take and
 * give-back of whole frames, the data-ready handler that files each sector's
 * header into the ring, the payload transfer with the frame completion, and
 * the DMA channel start and word copy beneath them. Sectors come from the
 * drive through DMA channel 3, or (a path the library keeps) from whole
 * sectors already in memory. */
#include "generated/game/sdk_frame.h"

/* The ring: header entries of 32 bytes, then a 2016-byte payload slot per
 * entry. */
#define RING 0x8012B294u
#define RING_N 0x8012B364u
#define WRITE_IX 0x80129E98u
#define FRAME_IX 0x80129E9Cu
#define READ_IX 0x8012A964u
#define ENTRY 0x8009E0ECu
#define SLOT 0x8012B290u
#define ENTRY_AT(i) (LW(RING) + 32u * (i))
#define SLOT_AT(i) (LW(RING) + 32u * LW(RING_N) + 2016u * (i))

/* Reader state. */
#define PENDING 0x8010D56Cu
#define SEARCH 0x8012B28Cu
#define START_FRAME 0x800EB0FCu
#define END_FRAME 0x8012B284u
#define MODE_BIT 0x800DCD88u
#define DATA_ONLY 0x800DCD8Cu
#define FRAME_CB 0x800DE6F0u
#define END_CB 0x800DE6F8u
#define CHANNEL 0x8010D540u
#define NEXT_CHANNEL 0x800DECFCu
#define EXPECTED 0x800DB08Cu
#define FRAME_NO 0x800CEF88u
#define DEFERRED 0x800DE760u
#define SOURCE 0x8012B278u
#define SOURCE_IX 0x8010EBA4u
#define OUTCOME 0x8009C0ECu

/* Register pointer words. */
#define S_INDEX_PTR 0x8009C0A4u
#define S_DATA_PTR 0x8009C0ACu
#define S_REQUEST_PTR 0x8009C0B0u
#define S_BUS_PTR 0x8009C0B4u
#define S_DELAY_PTR 0x8009C0B8u
#define S_DPCR_PTR 0x8009C0BCu
#define S_DICR_PTR 0x8009C0C0u
#define S_BUSY_PTR 0x8009C0C4u
#define S_CH3_CHCR_PTR 0x8009C0D4u
#define FMT_DMA_BUSY 0x800115D8u

/* Callees. */
#define CONTROL 0x80064E0Cu
#define DATA_QUERY 0x80064DA4u
#define SET_DATA_CB 0x80064DDCu
#define SET_DMA3 0x8006522Cu
#define HANDLER 0x800678A0u
#define DMA_START 0x8006824Cu
#define WORD_COPY 0x80068218u
#define ENTRY_CLEAR 0x800683D8u
#define STREAM_LIMITS 0x80068418u
#define RING_CLEAR 0x80068468u
#define FRAME_DONE 0x8006858Cu

#define STREAM_WRITE(ptr, v, pc) SB(LW(ptr), (v), pc)
#define BUSY 0x01000000u
#define STREAM_MARK 0x0160u

/* Jumps of the handler's pieces to one another, through the dispatcher. */
#define TO(x) PSX_JUMP(G(x))

/* ---- DMA channel start and word copy. ---------------------------------- */

enum {
    C_6824C = PSX_KCOST(22, 3),
    C_68318 = PSX_KCOST(38, 12),
    C_BUSY_PASS = PSX_KCOST(6, 1), /* one more read of a busy channel's control register */
};

/* a1 to channel a0's address, a2 blocks of a3 words, control word at the
 * caller's sp+16, the completion interrupt on when the low byte at sp+20 is
 * 1. A channel still busy after 65,536 further reads is reported and started
 * all the same. v0 = the control register read back. */
PSX_ROUTINE(func_8006824C) {
    PSX_ENTER(func_8006824C);
    BLOCK(6824C);
    SP -= 56u;
    SW(SP + 24u, S0, 68250);
    SW(SP + 28u, S1, 68254);
    SW(SP + 32u, S2, 68258);
    SW(SP + 36u, S3, 6825C);
    SW(SP + 40u, S4, 68260);
    SW(SP + 44u, S5, 68264);
    SW(SP + 48u, RA, 68268);
    S0 = A0;
    S2 = A1;
    S3 = A2;
    S4 = A3;
    S5 = LW(SP + 72u);
    S1 = LBU(SP + 76u);
    V1 = 0x1F801088u + 16u * S0;
    V0 = LW(V1) & BUSY;
    if (V0 != 0) {
        /* Bounded and without an interrupt check, but every pass takes its
         * guest time: the running transfer ends inside the wait, as on the
         * console, instead of being started over after the time-out. */
        for (A0 = 0; A0 < 0x10000u && V0 != 0; ++A0) {
            PSX_BLOCK(C_BUSY_PASS);
            V0 = LW(V1) & BUSY;
        }
        if (V0 != 0) {
            A0 = FMT_DMA_BUSY;
            A1 = LW(V1);
            PSX_CALL(K_PRINTF, G(68318));
        }
    }
    RGOTO(68318);
    RBLOCK(68318);
    V1 = 1u << (S0 & 31u);
    A0 = LW(S_DICR_PTR) + 2u;
    V0 = LBU(A0);
    SB(A0, S1 == 1u ? (V0 | V1) : (V0 & ~V1), 68340);
    SW(SP + 16u, LW(LW(S_DICR_PTR)), 68350);
    A0 = LW(S_DPCR_PTR);
    SW(A0, LW(A0) | (1u << ((4u * S0 + 3u) & 31u)), 68370);
    V1 = 0x1F801080u + 16u * S0;
    SW(V1, S2, 68384);
    SW(V1 + 4u, (S3 << 16) | S4, 68390);
    SW(V1 + 8u, S5, 6839C);
    V0 = LW(V1 + 8u);
    SW(SP + 16u, V0, 683A8);
    RA = LW(SP + 48u);
    S5 = LW(SP + 44u);
    S4 = LW(SP + 40u);
    S3 = LW(SP + 36u);
    S2 = LW(SP + 32u);
    S1 = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 56u;
    RETURN();
}

enum { C_68218 = PSX_KCOST(12, 1) };

/* a2 words from a1 to a0, ascending. */
PSX_ROUTINE(func_80068218) {
    PSX_ENTER(func_80068218);
    BLOCK(68218);
    SP -= 8u;
    if (A2 != 0) {
        A3 = 0;
        do {
            V1 = LW(A1);
            A3 += 1u;
            A1 += 4u;
            SW(A0, V1, 68234);
            A0 += 4u;
            V0 = A3 < A2;
        } while (V0 != 0);
    }
    SP += 8u;
    RETURN();
}

/* ---- Stream parameters, drive start, ring reset and entry clear. -------- */

enum {
    C_67818 = PSX_KCOST(12, 1),
    C_67840 = PSX_KCOST(22, 4),
};

/* Mode a0 (bit 0 kept), start frame a1, end frame a2, frame callback a3,
 * end callback at sp+16: the start-frame search on, channel 0, nothing
 * assembled, the sectors from the drive. */
PSX_ROUTINE(func_80067818) {
    PSX_ENTER(func_80067818);
    BLOCK(67818);
    SP -= 32u;
    SW(SP + 16u, S0, 6781C);
    SW(SP + 20u, S1, 67820);
    SW(SP + 24u, S2, 67824);
    SW(SP + 28u, RA, 67828);
    S0 = A0;
    S1 = A3;
    S2 = LW(SP + 48u);
    A0 = 1u;
    RCALL(STREAM_LIMITS, 67840);
    S0 &= 1u;
    SW(SOURCE, 0, 67848);
    SW(FRAME_CB, S1, 67850);
    SW(MODE_BIT, S0, 67858);
    SW(CHANNEL, 0, 67860);
    SW(NEXT_CHANNEL, 0, 67868);
    SH(EXPECTED, 0, 67870);
    SW(FRAME_NO, 0, 67878);
    SW(END_CB, S2, 67880);
    RA = LW(SP + 28u);
    S2 = LW(SP + 24u);
    S1 = LW(SP + 20u);
    S0 = LW(SP + 16u);
    SP += 32u;
    RETURN();
}

enum { C_68418 = PSX_KCOST(8, 0) };

PSX_ROUTINE(func_80068418) {
    PSX_ENTER(func_80068418);
    BLOCK(68418);
    SW(SEARCH, A0, 6841C);
    SW(START_FRAME, A1, 68424);
    SW(END_FRAME, A2, 6842C);
    RETURN();
}

enum {
    C_67784 = PSX_KCOST(10, 0),
    C_677A8 = PSX_KCOST(14, 0),
    C_677E4 = PSX_KCOST(4, 0),
    C_677F4 = PSX_KCOST(4, 0),
    C_67804 = PSX_KCOST(5, 2),
};

/* Set mode a0's low byte, then start reading; with mode bit 8 (never sent)
 * the streaming handler and the frame completion are attached first. v0 =
 * the read command's result. */
PSX_ROUTINE(func_80067784) {
    PSX_ENTER(func_80067784);
    BLOCK(67784);
    SP -= 32u;
    SW(SP + 24u, S0, 67788);
    SW(SP + 28u, RA, 6778C);
    S0 = A0;
    SB(SP + 16u, A0, 67790);
    A0 = 0x0Eu;
    A1 = SP + 16u;
    A2 = 0;
    RCALL(CONTROL, 677A8);
    V0 = S0 & 0x100u;
    if (V0 == 0) RGOTO(677F4);
    SW(DATA_ONLY, (S0 & 0x20u) ? 0u : 1u, 677C8);
    A0 = FRAME_DONE;
    RCALL(SET_DMA3, 677E4);
    A0 = HANDLER;
    RCALL(SET_DATA_CB, 677F4);
    A0 = 0x1Bu;
    A1 = 0;
    A2 = 0;
    RCALL(CONTROL, 67804);
    RA = LW(SP + 28u);
    S0 = LW(SP + 24u);
    SP += 32u;
    RETURN();
}

enum {
    C_68438 = PSX_KCOST(8, 0),
    C_68458 = PSX_KCOST(4, 1),
};

/* The ring at a0 of a1 entries, emptied. */
PSX_ROUTINE(func_80068438) {
    PSX_ENTER(func_80068438);
    BLOCK(68438);
    SP -= 24u;
    SW(SP + 16u, RA, 6843C);
    SW(RING, A0, 68444);
    SW(RING_N, A1, 6844C);
    RCALL(RING_CLEAR, 68458);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_68468 = PSX_KCOST(14, 1),
    C_684A0 = PSX_KCOST(10, 1),
};

PSX_ROUTINE(func_80068468) {
    PSX_ENTER(func_80068468);
    BLOCK(68468);
    SP -= 24u;
    SW(SP + 16u, RA, 6846C);
    A1 = LW(RING_N);
    SW(READ_IX, 0, 6847C);
    SW(FRAME_IX, 0, 68484);
    SW(WRITE_IX, 0, 6848C);
    SW(PENDING, 0, 68494);
    A0 = 0;
    RCALL(ENTRY_CLEAR, 684A0);
    SW(DEFERRED, 0, 684A4);
    SH(EXPECTED, 0, 684AC);
    SW(FRAME_NO, 0, 684B4);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_683D8 = PSX_KCOST(3, 0),
    C_CLEAR_PASS = PSX_KCOST(11, 1), /* one entry: the ring word loaded again, the store, the count */
    C_CLEAR_EXIT = PSX_KCOST(2, 0),
};

/* a1 entries from a0 made free (the whole first word of each cleared). */
PSX_ROUTINE(func_800683D8) {
    PSX_ENTER(func_800683D8);
    BLOCK(683D8);
    SP -= 8u;
    if (A1 != 0) {
        V1 = 0;
        do {
            PSX_BLOCK(C_CLEAR_PASS);
            V0 = LW(RING) + 32u * (A0 + V1);
            SW_AT(V0, 0, 0x80068400u);
            V1 += 1u;
        } while (V1 < A1);
    }
    PSX_BLOCK(C_CLEAR_EXIT);
    SP += 8u;
    RETURN();
}

/* ---- The game's take and give-back of frames. -------------------------- */

enum { C_684C8 = PSX_KCOST(44, 12) };

/* The frame at the read index (past a wrap marker) taken: its payload
 * address to the word a0, its header entry's to the word a1, v0 = 0; or
 * v0 = 1 when none is ready. */
PSX_ROUTINE(func_800684C8) {
    PSX_ENTER(func_800684C8);
    BLOCK(684C8);
    V1 = ENTRY_AT(LW(READ_IX));
    if (LHU(V1) == 1u) {
        SW(READ_IX, 0, 684F4);
        if (LW(END_FRAME) != 0) SH(V1, 0, 68504);
        V1 = ENTRY_AT(LW(READ_IX));
    }
    if (LHU(V1) != 2u) {
        V0 = 1u;
        RETURN();
    }
    SH(V1, 4u, 68544);
    V0 = SLOT_AT(LW(READ_IX));
    SW(A0, V0, 68578);
    SW(A1, V1, 6857C);
    V0 = 0;
    RETURN();
}

enum {
    C_685F4 = PSX_KCOST(32, 6),
    C_GIVE_PASS = PSX_KCOST(10, 1), /* one entry of the frame: the ring word loaded again, the store */
    C_GIVE_EXIT = PSX_KCOST(5, 0),
};

/* The frame whose payload the game had at a0 given back: its entries free,
 * the read index past it, v0 = 0; v0 = 1 and nothing changed when that
 * entry is not a taken frame's. */
PSX_ROUTINE(func_800685F4) {
    PSX_ENTER(func_800685F4);
    BLOCK(685F4);
    SP -= 8u;
    V0 = A0 - (LW(RING) + 32u * LW(RING_N));
    /* The entry index: (d >> 2) / 504 by the reciprocal product. */
    A1 = SRA(V0, 2);
    PSX_MULT(A1, 0x82082083u);
    MFHI(V1);
    V1 = SRA(A1 + V1, 8) - SRA(V0, 31);
    A2 = ENTRY_AT(V1);
    if (LH(A2) != 4u) {
        V0 = 1u;
        SP += 8u;
        RETURN();
    }
    A3 = LH(A2 + 6u);
    A1 = 0;
    if (SLT(0, A3)) {
        do {
            PSX_BLOCK(C_GIVE_PASS);
            SH_AT(ENTRY_AT(V1 + A1), 0, 0x80068670u);
            A1 += 1u;
        } while (SLT(A1, A3));
    }
    PSX_BLOCK(C_GIVE_EXIT);
    SW(READ_IX, V1 + A1, 686A0);
    V0 = 0;
    SP += 8u;
    RETURN();
}

/* ---- The data-ready handler. ------------------------------------------- */

/* "Count": the memory source moves on to its next sector. */
#define COUNT(pc)                                                     \
    do {                                                              \
        if (LW(SOURCE) != 0) SW(SOURCE_IX, LW(SOURCE_IX) + 1u, pc);   \
    } while (0)

/* The partly assembled frame dropped: its entries free, the write index
 * back to its first entry (the call returns to x). */
#define DROP_FRAME(x)                                  \
    SW(FRAME_NO, 0, x);                                \
    SH(EXPECTED, 0, x);                                \
    A0 = LW(FRAME_IX);                                 \
    A1 = LW(WRITE_IX) - A0;                            \
    RCALL(ENTRY_CLEAR, x);                             \
    SW(WRITE_IX, LW(FRAME_IX), x);                     \
    SH(LW(ENTRY), 0, x)

enum {
    C_678A0 = PSX_KCOST(14, 2),
    C_67934 = PSX_KCOST(70, 14),
    C_67AE4 = PSX_KCOST(2, 0),
    C_67B10 = PSX_KCOST(4, 1),
    C_678A4 = PSX_KCOST(4, 1),
    C_67CF4 = PSX_KCOST(40, 12),
    C_67DC4 = PSX_KCOST(14, 4),
    C_67E04 = PSX_KCOST(8, 2),
    C_67EB0 = PSX_KCOST(8, 2),
};

/* Called for every sector the drive has ready while streaming (arguments
 * unused): the sector's header filed into the entry at the write index,
 * then the sector stored (the payload transfer), waited for, or dropped.
 * Every way out leaves its outcome code; the pieces from 0x80067F24 on hold
 * the tail of the same guest function and share its 64-byte frame. */
PSX_ROUTINE(func_800678A0) {
    PSX_ENTER(func_800678A0);
    BLOCK(678A0);
    SP -= 64u;
    SW(SP + 56u, RA, 678A4);
    A0 = 1u;
    if (LW(PENDING) == 1u) TO(68208);
    if (LW(MODE_BIT) != 0 && (LW(LW(S_BUSY_PTR)) & BUSY) != 0) {
        SW(DEFERRED, 1u, 678E0);
        COUNT(678F8);
        SW(OUTCOME, 1u, 67908);
        TO(68208);
    }
    A0 = 1u;
    A1 = SP + 48u;
    RCALL(DATA_QUERY, 67934);
    if (V0 == 5u) TO(68208);
    SH(SP + 34u, LBU(SP + 48u), 67948);
    SH(SP + 36u, LBU(SP + 49u), 67950);
    if (LHU(SP + 34u) & 4u) {
        SW(OUTCOME, 3u, 67964);
        TO(68208);
    }
    V1 = ENTRY_AT(LW(WRITE_IX));
    SW(ENTRY, V1, 67988);
    if (LHU(V1) != 0) {
        COUNT(679A8);
        SW(OUTCOME, 4u, 679B8);
        TO(68208);
    }
    STREAM_WRITE(S_INDEX_PTR, 0, 679C8);
    STREAM_WRITE(S_REQUEST_PTR, 0, 679D4);
    STREAM_WRITE(S_INDEX_PTR, 0, 679E0);
    STREAM_WRITE(S_REQUEST_PTR, 0x80u, 679EC);
    SW(LW(S_BUS_PTR), 0x20943u, 679FC);
    SW(LW(S_DELAY_PTR), 0x1323u, 67A0C);
    if (LW(DATA_ONLY) == 0) {
        /* The raw sector's address and mode bytes and its subheader, ahead
         * of the header: the first four kept, the rest dropped. */
        for (A2 = 0; A2 < 4u; ++A2) SB_AT(SP + 40u + A2, LBU(LW(S_DATA_PTR)), 0x80067A30u + 8u * A2);
        V1 = LW(S_DATA_PTR);
        for (A2 = 0; A2 < 8u; ++A2) (void)LBU(V1);
    }
    A0 = LW(ENTRY);
    V0 = LW(SOURCE);
    if (V0 != 0) {
        A1 = V0 + 2048u * LW(SOURCE_IX);
        A2 = 8u;
        A3 = 0;
        RCALL(WORD_COPY, 67AE4);
        RGOTO(67B10);
    }
    A1 = A0;
    A0 = 3u;
    A2 = 0;
    A3 = 8u;
    SW(SP + 16u, 0x11000000u, 67AF8);
    SW(SP + 20u, 0, 67AFC);
    SW(SP + 24u, 0, 67B04);
    RCALL(DMA_START, 67B10);
    /* The header transfer, waited for without a limit. */
    V1 = LW(S_CH3_CHCR_PTR);
    SBLOCK(678A4);
    V0 = LW(V1) & BUSY;
    if (V0 != 0) PSX_GOTO(L_800678A4, G(678A4));
    A0 = LW(ENTRY);
    for (A2 = 0; A2 < 4u; ++A2) SB_AT(A0 + 28u + A2, LBU(SP + 40u + A2), 0x80067B44u);
    SW(LW(S_BUS_PTR), 0x20843u, 67B58);
    SW(LW(S_DELAY_PTR), 0x1325u, 67B68);
    /* The start-frame search drops every sector before one of the start
     * frame. */
    if (LW(SEARCH) == 1u && (V1 = LW(START_FRAME)) != 0) {
        if (LHU(A0 + 8u) != V1) {
            SH(A0, 0, 67BA0);
            COUNT(67BB8);
            TO(68208);
        }
        SW(SEARCH, 0, 67BC4);
    }
    if (LHU(A0) != STREAM_MARK || ((LHU(A0 + 2u) >> 10) & 0x1Fu) != LW(CHANNEL)) {
        if (LW(SOURCE) != 0) SW(SOURCE_IX, 0, 67C04);
        SW(OUTCOME, 5u, 67C10);
        SH(LW(ENTRY), 0, 67C1C);
        TO(68208);
    }
    V1 = LHU(A0 + 4u);
    A1 = LW(FRAME_NO);
    if (V1 != LH(EXPECTED) || (A1 != 0 && A1 != LHU(A0 + 8u))) goto out_of_sequence;
    V0 = 10u;
    if (V1 != 0) TO(67FB8);
    /* A frame's first sector: set up, unless it ends the stream or does not
     * fit before the ring's end. */
    V1 = LHU(A0 + 8u);
    SH(EXPECTED, 0, 67C7C);
    SW(FRAME_NO, V1, 67C84);
    A1 = LW(END_FRAME);
    if (A1 != 0 && V1 >= A1) goto end_of_stream;
    A2 = LW(WRITE_IX);
    if (LW(RING_N) - A2 - 1u < LHU(A0 + 6u)) goto no_fit;
    SW(FRAME_IX, A2, 67CC4);
    V0 = 10u;
    TO(67FB8);

out_of_sequence:
    DROP_FRAME(67CF4);
    COUNT(67D20);
    SW(OUTCOME, 6u, 67D2C);
    TO(68208);

end_of_stream:
    DROP_FRAME(67DC4);
    SW(SEARCH, 1u, 67DD0);
    V0 = LW(END_CB);
    if (V0 == 0) RGOTO(67E04);
    RCALL(V0, 67E04);
    COUNT(67E1C);
    SW(OUTCOME, 7u, 67E2C);
    TO(68208);

no_fit:
    if (LW(END_FRAME) == 0) {
        SH(A0, 1u, 67E50);
        SW(SEARCH, 1u, 67E5C);
        V0 = LW(END_CB);
        if (V0 == 0) RGOTO(67EB0);
        RCALL(V0, 67EB0);
        COUNT(67EC8);
        SW(OUTCOME, 8u, 67ED8);
        TO(68208);
    }
    if (LH(LW(RING)) == 0) TO(67F50);
    SH(A0, 0, 67F18);
    TO(67F24);
}

enum { C_67F24 = PSX_KCOST(7, 2) };

PSX_ROUTINE(func_80067F24) {
    PSX_ENTER(func_80067F24);
    BLOCK(67F24);
    COUNT(67F34);
    PSX_FALL_THROUGH(func_80067F40);
}

enum { C_67F40 = PSX_KCOST(4, 0) };

PSX_ROUTINE(func_80067F40) {
    PSX_ENTER(func_80067F40);
    BLOCK(67F40);
    SW(OUTCOME, 9u, 67F48);
    TO(68208);
}

enum { C_67F50 = PSX_KCOST(20, 10) };

/* The frame starts again at entry 0: a wrap marker where it would have
 * gone, its header moved to entry 0. */
PSX_ROUTINE(func_80067F50) {
    PSX_ENTER(func_80067F50);
    BLOCK(67F50);
    A0 = LW(ENTRY);
    A1 = LW(RING);
    SH(A0, 1u, 67F5C);
    SW(WRITE_IX, 0, 67F64);
    for (A2 = 0; A2 < 32u; A2 += 4u) SW_AT(A1 + A2, LW(A0 + A2), 0x80067F6Cu + A2);
    SW(ENTRY, A1, 67F98);
    PSX_FALL_THROUGH(func_80067FA0);
}

enum { C_67FA0 = PSX_KCOST(6, 1) };

PSX_ROUTINE(func_80067FA0) {
    PSX_ENTER(func_80067FA0);
    BLOCK(67FA0);
    SW(FRAME_IX, LW(WRITE_IX), 67FA8);
    V0 = 10u;
    PSX_FALL_THROUGH(func_80067FB8);
}

/* ---- Payload transfer and frame completion. ---------------------------- */

enum {
    C_67FB8 = PSX_KCOST(56, 13),
    C_680C0 = PSX_KCOST(5, 1),
    C_68104 = PSX_KCOST(9, 1),
    C_68164 = PSX_KCOST(5, 1),
    C_681A8 = PSX_KCOST(18, 7),
};

/* The accepted sector's payload into its slot (504 words), the entry marked
 * stored, the write index moved on; a frame's last sector arms the frame
 * completion, which the memory source runs at once. */
PSX_ROUTINE(func_80067FB8) {
    PSX_ENTER(func_80067FB8);
    BLOCK(67FB8);
    SW(OUTCOME, V0, 67FB8);
    V1 = LH(EXPECTED);
    A2 = LW(WRITE_IX);
    SH(EXPECTED, V1 + 1u, 67FD8);
    A1 = SLOT_AT(A2);
    SW(SLOT, A1, 68010);
    if (LW(MODE_BIT) != 0) {
        T0 = 0x11000000u;
        SW(LW(S_BUS_PTR), 0x20943u, 68030);
        SW(LW(S_DELAY_PTR), 0x1323u, 68040);
    } else {
        T0 = 0x11400000u | 0x100u;
        SW(LW(S_BUS_PTR), 0x21020843u, 68058);
    }
    A0 = LW(ENTRY);
    V1 = LW(SOURCE);
    if (LHU(A0 + 6u) == LHU(A0 + 4u) + 1u) {
        SW(PENDING, 1u, 68084);
        if (V1 != 0) {
            A0 = A1;
            A1 = V1 + 2048u * LW(SOURCE_IX) + 32u;
            A2 = 504u;
            A3 = 1u;
            RCALL(WORD_COPY, 680C0);
            SW(SOURCE_IX, LW(SOURCE_IX) + 1u, 680D0);
            RGOTO(68104);
        }
        SW(SP + 16u, T0, 680DC);
        SW(SP + 20u, 1u, 680E4);
        SW(SP + 24u, 0, 680E8);
        A0 = 3u;
        A2 = 0;
        A3 = 504u;
        RCALL(DMA_START, 68104);
        V0 = LW(NEXT_CHANNEL);
        SH(EXPECTED, 0, 6810C);
        SW(FRAME_NO, 0, 68114);
        SW(CHANNEL, V0, 6811C);
        RGOTO(681A8);
    }
    if (V1 != 0) {
        A0 = A1;
        A1 = V1 + 2048u * LW(SOURCE_IX) + 32u;
        A2 = 504u;
        A3 = 0;
        RCALL(WORD_COPY, 68164);
        SW(SOURCE_IX, LW(SOURCE_IX) + 1u, 68174);
        RGOTO(681A8);
    }
    SW(SP + 16u, T0, 68180);
    SW(SP + 20u, 0, 68188);
    SW(SP + 24u, 0, 6818C);
    A0 = 3u;
    A2 = 0;
    A3 = 504u;
    RCALL(DMA_START, 681A8);
    SW(LW(S_DELAY_PTR), 0x1325u, 681B4);
    SH(LW(ENTRY), 3u, 681C0);
    SW(WRITE_IX, LW(WRITE_IX) + 1u, 681D0);
    if (LW(SOURCE) != 0 && LW(PENDING) != 0) PSX_CALL(FRAME_DONE, G(68208));
    TO(68208);
}

enum { C_68208 = PSX_KCOST(4, 1) };

/* The handler's common exit. */
PSX_ROUTINE(func_80068208) {
    PSX_ENTER(func_80068208);
    BLOCK(68208);
    RA = LW(SP + 56u);
    SP += 64u;
    RETURN();
}

enum {
    C_6858C = PSX_KCOST(14, 4),
    C_685DC = PSX_KCOST(6, 1),
};

/* DMA channel 3's completion routine while streaming: the frame's first
 * entry ready for the game, the frame start index past it, the frame
 * callback told. */
PSX_ROUTINE(func_8006858C) {
    PSX_ENTER(func_8006858C);
    BLOCK(6858C);
    V1 = LW(FRAME_IX);
    V0 = LW(RING);
    SP -= 24u;
    SW(SP + 16u, RA, 685A0);
    SH(V0 + 32u * V1, 2u, 685A8);
    V1 = LW(WRITE_IX);
    V0 = LW(FRAME_CB);
    SW(FRAME_IX, V1, 685C8);
    if (V0 == 0) RGOTO(685DC);
    RCALL(V0, 685DC);
    SW(PENDING, 0, 685E0);
    RA = LW(SP + 16u);
    SP += 24u;
    RETURN();
}

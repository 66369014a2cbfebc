/* The opening movie player: the playback sequence, its slice and stream-end
 * callbacks, the frame fetch and the stand-alone stream steps, all over the
 * movie work record at 0x80148000 that the word 0x8009DE6C points to.
 *
 * The sequence streams the movie from sector 36 into a ring, decodes each
 * frame's bitstream into run-length codes, has the movie decoder expand one
 * 16-pixel column (24 VRAM units) at a time, and the slice callback puts
 * each column into one of two frame rectangles; every pass shows the
 * completed rectangle with a 24-bit display.
 *
 * Only call returns are known blocks: branches between them are plain
 * jumps. The two frame-done polls loop without a call, so each checks
 * interrupts at a resume address of its own (the callbacks that end them
 * run from interrupt handling, taken at those checks). The seek and read
 * starts are retried without limit, as the game does. */
#include "generated/game/screens/screens.h"

#define MOVIE_RECORD_PTR 0x8009DE6Cu
#define MOVIE_RECORD 0x80148000u
#define READER_DEFERRED 0x800DE760u
#define PORT_TYPES 0x800CE5D4u
#define PORT_ROUTINES 0x80078E18u
#define SCREEN_OFFSET_X 0x800DB057u
#define SCREEN_OFFSET_Y 0x800DB058u
#define MOVIE_BUDGET 0x800000u

/* Fields of the record (offsets from the record). */
#define M_POSITION 0x00u
#define M_RL0 0x04u
#define M_RL1 0x08u
#define M_RL_INDEX 0x0Cu
#define M_SLICE_BUF 0x10u
#define M_RECT0 0x14u
#define M_RECT1 0x1Cu
#define M_RECT_INDEX 0x24u
#define M_SLICE 0x28u
#define M_DONE 0x30u
#define M_END 0x34u
#define M_WIDTH 0x3Cu
#define M_HEIGHT 0x40u
#define M_NUMBER 0x44u
#define M_RING 0x48u

/* Routines the player calls. */
#define F_CD_READY 0x800678A0u
#define F_VRAM_UPLOAD 0x80059F18u
#define F_VRAM_FILL 0x80059E84u
#define F_MDEC_OUT 0x80058934u
#define F_MDEC_IN 0x800588B8u
#define F_MDEC_RESET 0x80058788u
#define F_MDEC_OUT_DONE 0x800589B8u
#define F_FRAME_DECODE 0x80058EACu
#define F_DISPLAY_ON 0x80059C54u
#define F_SET_DISP_ENV 0x8005A3C4u
#define F_SET_DRAW_ENV 0x8005A2C8u
#define F_FILL_DISP_ENV 0x8005CE2Cu
#define F_FILL_DRAW_ENV 0x8005CD6Cu
#define F_CD_WAIT_COMMAND 0x80065090u
#define F_CD_COMMAND 0x80064E0Cu
#define F_READ_START 0x80067784u
#define F_STREAM_SETUP 0x80067818u
#define F_RING_SETUP 0x80068438u
#define F_RING_NEXT 0x800684C8u
#define F_RING_RELEASE 0x800685F4u
#define F_VBLANK_WAIT 0x80069220u
#define F_CD_READY_SET 0x80064DDCu
#define F_CD_DMA_DONE_SET 0x8006522Cu
#define F_CD_VOLUME 0x8007253Cu
#define F_CD_AUDIO_INPUT 0x80073A84u
#define F_SECTOR_POSITION 0x800186CCu
#define M_FRAME_FETCH 0x8002327Cu
#define M_SLICE_CALLBACK 0x80023160u
#define M_STREAM_END 0x8002326Cu

/* x / 3 of a signed halfword, rounding toward zero (the multiply by the
 * reciprocal of 3), times 3. */
#define THIRDS(v) (3u * DIVS_3(SX16(v)))

/* The frame-done wait's forced end: done, the other rectangle, the slice at
 * that rectangle's corner (rounded down to a multiple of 3). base is the
 * record + 4. */
#define FORCE_FRAME_DONE(base, pc)                                            \
    do {                                                                      \
        SW((base) + M_DONE - 4u, 1u, pc);                                     \
        V1 = LW((base) + M_RECT_INDEX - 4u) == 0u ? 1u : 0u;                  \
        SW((base) + M_RECT_INDEX - 4u, V1, pc);                               \
        V1 = (base) + M_RECT0 - 4u + 8u * V1;                                 \
        SH((base) + M_SLICE - 4u, THIRDS(LH(V1)), pc);                        \
        SH((base) + M_SLICE + 2u - 4u, THIRDS(LH(V1 + 2u)), pc);              \
    } while (0)

/* The seek to the position at `pos` and the read start (mode byte 0xC0 and
 * the reader's CD routines), each retried until it answers non-zero. */
#define SEEK_AND_READ(pos, seek_ret, read_ret)  \
seek:                                           \
    A0 = 0x15u;                                 \
    A1 = (pos);                                 \
    A2 = 0;                                     \
    RCALL(F_CD_COMMAND, seek_ret);              \
    if (V0 == 0u) goto seek;                    \
read:                                           \
    A0 = 0x1C0u;                                \
    RCALL(F_READ_START, read_ret);              \
    if (V0 == 0u) goto read

/* ---- Slice and stream-end callbacks ---------------------------------------------- */

enum {
    C_23160 = PSX_KSPAN(0x23160, 0x2317C, 1),
    C_2317C = PSX_KSPAN(0x2317C, 0x23198, 1),
    C_23198 = PSX_KSPAN(0x23198, 0x231E8, 8),
    C_231E8 = PSX_KSPAN(0x231E8, 0x23218, 4),
    C_23218 = PSX_KSPAN(0x23218, 0x2326C, 1),
};

/* On each completed decoder output: a deferred CD data-ready event handled
 * first, the slice uploaded into the current frame rectangle and the slice
 * moved right; the next slice's output started, or, past the rectangle's
 * right edge, the frame done and the slice at the other rectangle's corner. */
PSX_ROUTINE(func_80023160) {
    PSX_ENTER(func_80023160);
    BLOCK(23160);
    SP -= 24u;
    SAVE(16u, RA, 23164);
    if (LW(READER_DEFERRED) == 0u) goto upload;
    RCALL(F_CD_READY, 2317C);
    SW(READER_DEFERRED, 0u, 2317C);
upload:
    V0 = LW(MOVIE_RECORD_PTR);
    A0 = V0 + M_SLICE;
    A1 = LW(V0 + M_SLICE_BUF);
    RCALL(F_VRAM_UPLOAD, 23198);
    V1 = LW(MOVIE_RECORD_PTR);
    A0 = (LHU(V1 + M_SLICE) + LHU(V1 + M_SLICE + 4u)) & 0xFFFFu;
    SH(V1 + M_SLICE, A0, 231AC);
    A1 = V1 + M_RECT0 + 8u * LW(V1 + M_RECT_INDEX);
    if (!SLT(SX16(A0), LH(A1) + LH(A1 + 4u))) goto frame_done;
    A0 = 0;
    RCALL(F_GPU_SYNC, 231E8);
    V1 = LW(MOVIE_RECORD_PTR);
    A0 = LW(V1 + M_SLICE_BUF);
    PSX_MULT(LH(V1 + M_SLICE + 4u), LH(V1 + M_SLICE + 6u));
    MFLO(A1);
    A1 = (uint32_t)((int32_t)A1 / 2);
    RCALL(F_MDEC_OUT, 23218);
    goto out;
frame_done:
    SW(V1 + M_DONE, 1u, 23224);
    V0 = LW(V1 + M_RECT_INDEX) == 0u ? 1u : 0u;
    SW(V1 + M_RECT_INDEX, V0, 23230);
    A1 = V1 + M_RECT0 + 8u * V0;
    SH(V1 + M_SLICE, LHU(A1), 2323C);
    SH(V1 + M_SLICE + 2u, LHU(A1 + 2u), 23248);
out:
    LOAD(RA, 16u);
    SP += 24u;
    RETURN();
}

enum {
    C_2326C = PSX_KSPAN(0x2326C, 0x2327C, 1),
};

/* The stream's end: the flag that ends playback. */
PSX_ROUTINE(func_8002326C) {
    PSX_ENTER(func_8002326C);
    BLOCK(2326C);
    V0 = LW(MOVIE_RECORD_PTR);
    SW(V0 + M_END, 1u, 23274);
    V0 = 1;
    RETURN();
}

/* ---- Frame fetch ----------------------------------------------------------------- */

enum {
    C_2327C = PSX_KSPAN(0x2327C, 0x232A0, 0),
    C_232A0 = PSX_KSPAN(0x232A0, 0x232F0, 6),
    C_232F0 = PSX_KSPAN(0x232F0, 0x23358, 4),
    C_23358 = PSX_KSPAN(0x23358, 0x233D8, 6),
};

/* The next complete frame of the ring (up to 0x800000 queries), checked
 * against its header's copies of its first two words; its number kept, a
 * change of size clearing VRAM (0, 0, 640, 480), and the rectangles and the
 * slice following the size. a0 is the record + 4; v0 the frame's data or 0. */
PSX_ROUTINE(func_8002327C) {
    PSX_ENTER(func_8002327C);
    BLOCK(2327C);
    SP -= 48u;
    SAVE(36u, S1, 23280);
    S1 = A0;
    SAVE(32u, S0, 23288);
    S0 = MOVIE_BUDGET;
    SAVE(40u, RA, 23290);
query:
    A0 = SP + 24u;
    A1 = SP + 28u;
    RCALL(F_RING_NEXT, 232A0);
    S0 -= 1u;
    if (V0 == 0u) goto got;
    if (S0 != 0u) goto query;
    V0 = 0;
    goto out;
got:
    A0 = LW(SP + 24u);
    V1 = LW(SP + 28u);
    if (LW(A0) == LW(V1 + 20u) && LW(A0 + 4u) == LW(V1 + 24u)) goto accepted;
    RCALL(F_RING_RELEASE, 232F0);
    V0 = 0;
    goto out;
accepted:
    SW(S1 + M_NUMBER - 4u, LW(V1 + 8u), 2330C);
    if (LHU(V1 + 16u) == LW(S1 + M_WIDTH - 4u) && LHU(V1 + 18u) == LW(S1 + M_HEIGHT - 4u)) goto resize;
    SH(SP + 16u, 0u, 23330);
    SH(SP + 18u, 0u, 23334);
    SH(SP + 20u, 640u, 2333C);
    SH(SP + 22u, 480u, 23344);
    A0 = SP + 16u;
    A1 = A2 = A3 = 0;
    RCALL(F_VRAM_FILL, 23358);
    V1 = LW(SP + 28u);
    SW(S1 + M_WIDTH - 4u, LHU(V1 + 16u), 23364);
    SW(S1 + M_HEIGHT - 4u, LHU(V1 + 18u), 2336C);
resize:
    V0 = (uint32_t)((int32_t)(3u * LW(S1 + M_WIDTH - 4u)) / 2);
    V1 = LHU(S1 + M_HEIGHT - 4u);
    SH(S1 + M_RECT1 + 4u - 4u, V0, 23388);
    SH(S1 + M_RECT0 + 4u - 4u, V0, 2338C);
    SH(S1 + M_RECT1 + 6u - 4u, V1, 23390);
    SH(S1 + M_RECT0 + 6u - 4u, V1, 23394);
    SH(S1 + M_SLICE + 6u - 4u, V1, 23398);
    V0 = LW(SP + 24u);
out:
    LOAD(RA, 40u);
    LOAD(S1, 36u);
    LOAD(S0, 32u);
    SP += 48u;
    RETURN();
}

/* A fetched frame (s1) decoded into the other run-length buffer of the
 * record + 4 in base, then released. */
#define DECODE_FETCHED(base, decode_ret, release_ret)                  \
    V0 = LW((base) + M_RL_INDEX - 4u) == 0u ? 1u : 0u;                 \
    SW((base) + M_RL_INDEX - 4u, V0, decode_ret);                      \
    A0 = S1;                                                           \
    A1 = LW((base) + 4u * V0);                                         \
    RCALL(F_FRAME_DECODE, decode_ret);                                 \
    A0 = S1;                                                           \
    RCALL(F_RING_RELEASE, release_ret)

enum {
    C_233D8 = PSX_KSPAN(0x233D8, 0x233FC, 0),
    C_233FC = PSX_KSPAN(0x233FC, 0x2342C, 1),
    C_2342C = PSX_KSPAN(0x2342C, 0x23434, 0),
    C_23434 = PSX_KSPAN(0x23434, 0x23460, 4),
};

/* One frame fetched (up to 0x800000 attempts) and decoded: v0 0, or -1
 * when none came. a0 is the record + 4. */
PSX_ROUTINE(func_800233D8) {
    PSX_ENTER(func_800233D8);
    BLOCK(233D8);
    SP -= 32u;
    SAVE(16u, S0, 233DC);
    SAVE(20u, S1, 233E0);
    SAVE(24u, S2, 233E4);
    SAVE(28u, RA, 233E8);
    S0 = A0;
    S2 = MOVIE_BUDGET;
fetch:
    A0 = S0;
    RCALL(M_FRAME_FETCH, 233FC);
    S1 = V0;
    S2 -= 1u;
    if (S1 != 0u) goto decode;
    if (S2 != 0u) goto fetch;
    V0 = 0xFFFFFFFFu;
    goto out;
decode:
    DECODE_FETCHED(S0, 2342C, 23434);
    V0 = 0;
out:
    LOAD(RA, 28u);
    LOAD(S2, 24u);
    LOAD(S1, 20u);
    LOAD(S0, 16u);
    SP += 32u;
    RETURN();
}

enum {
    C_23460 = PSX_KSPAN(0x23460, 0x23464, 0),
    C_23464 = PSX_KCOST(7, 2),
    C_23480 = PSX_KCOST(14, 4),
};

/* Waits for the frame-done flag of the record + 4 in a0, ending the wait
 * itself after 0x800000 polls, then clears the flag. */
PSX_ROUTINE(func_80023460) {
    PSX_ENTER(func_80023460);
    BLOCK(23460);
    SP -= 8u;
    SW(SP, MOVIE_BUDGET, 23464);
    SBLOCK(23464);
    if (LW(A0 + M_DONE - 4u) != 0u) goto done;
    SW(SP, LW(SP) - 1u, 23470);
    if (LW(SP) == 0u) {
        psx_cpu_charge(C_23480);
        FORCE_FRAME_DONE(A0, 23480);
    }
    RGOTO(23464);
done:
    SW(A0 + M_DONE - 4u, 0u, 234D8);
    SP += 8u;
    RETURN();
}

/* ---- Stand-alone stream steps -------------------------------------------------- */

enum {
    C_230DC = PSX_KSPAN(0x230DC, 0x23160, 4),
};

/* The record + 4 in a0 filled: rectangles 480 wide and 240 high at (a1, a2)
 * and (a3, fifth argument), the slice 24 wide at the first, indexes and
 * the done flag 0, the buffers after the record the pointer word names. */
PSX_ROUTINE(func_800230DC) {
    PSX_ENTER(func_800230DC);
    BLOCK(230DC);
    T0 = LW(MOVIE_RECORD_PTR);
    SH(A0 + M_RECT0 + 4u - 4u, 480u, 230E4);
    SH(A0 + M_RECT1 + 4u - 4u, 480u, 230E8);
    SW(A0 + M_RL_INDEX - 4u, 0u, 230EC);
    SW(A0 + M_RECT_INDEX - 4u, 0u, 230F0);
    SW(A0 + M_DONE - 4u, 0u, 230F4);
    SH(A0 + M_RECT0 - 4u, A1, 230F8);
    SH(A0 + M_RECT0 + 2u - 4u, A2, 230FC);
    SH(A0 + M_RECT0 + 6u - 4u, 240u, 23100);
    SH(A0 + M_RECT1 - 4u, A3, 23104);
    SH(A0 + M_RECT1 + 6u - 4u, 240u, 23108);
    SH(A0 + M_SLICE - 4u, A1, 2310C);
    SH(A0 + M_SLICE + 2u - 4u, A2, 23110);
    SH(A0 + M_SLICE + 4u - 4u, 24u, 23118);
    SH(A0 + M_SLICE + 6u - 4u, 240u, 2311C);
    SW(A0 + M_RL0 - 4u, T0 + 0x2A448u, 2312C);
    SW(A0 + M_RL1 - 4u, T0 + 0x52448u, 2313C);
    SW(A0 + M_SLICE_BUF - 4u, T0 + 0x26848u, 2314C);
    SH(A0 + M_RECT1 + 2u - 4u, LW(SP + 16u), 23158);
    RETURN();
}

enum {
    C_2302C = PSX_KSPAN(0x2302C, 0x2305C, 0),
    C_2305C = PSX_KSPAN(0x2305C, 0x2306C, 1),
    C_2306C = PSX_KSPAN(0x2306C, 0x2307C, 1),
    C_2307C = PSX_KSPAN(0x2307C, 0x23094, 0),
    C_23094 = PSX_KSPAN(0x23094, 0x230A4, 0),
    C_230A4 = PSX_KSPAN(0x230A4, 0x230B4, 0),
    C_230B4 = PSX_KSPAN(0x230B4, 0x230DC, 5),
};

/* The stream opened: decoder reset, the end flag cleared and a2 installed
 * for decoder output completion, the ring of 77 sectors, the reader set up
 * with a1 and the end routine a3, then the seek to a0 and the read start. */
PSX_ROUTINE(func_8002302C) {
    PSX_ENTER(func_8002302C);
    BLOCK(2302C);
    SP -= 48u;
    SAVE(36u, S3, 23030);
    S3 = A0;
    SAVE(32u, S2, 23038);
    S2 = A1;
    SAVE(24u, S0, 23040);
    S0 = A2;
    SAVE(28u, S1, 23048);
    S1 = A3;
    SAVE(40u, RA, 23050);
    A0 = 0;
    RCALL(F_MDEC_RESET, 2305C);
    SW(LW(MOVIE_RECORD_PTR) + M_END, 0u, 23064);
    A0 = S0;
    RCALL(F_MDEC_OUT_DONE, 2306C);
    A0 = LW(MOVIE_RECORD_PTR) + M_RING;
    A1 = 77;
    RCALL(F_RING_SETUP, 2307C);
    A0 = 1;
    A1 = 1;
    A2 = S2;
    A3 = 0;
    SW(SP + 16u, S1, 23088);
    RCALL(F_STREAM_SETUP, 23094);
    SEEK_AND_READ(S3, 230A4, 230B4);
    LOAD(RA, 40u);
    LOAD(S3, 36u);
    LOAD(S2, 32u);
    LOAD(S1, 28u);
    LOAD(S0, 24u);
    SP += 48u;
    RETURN();
}

enum {
    C_22FE0 = PSX_KSPAN(0x22FE0, 0x23000, 0),
    C_23000 = PSX_KSPAN(0x23000, 0x23010, 0),
    C_23010 = PSX_KSPAN(0x23010, 0x2302C, 2),
};

/* The reading restarted at the position at a0. */
PSX_ROUTINE(func_80022FE0) {
    PSX_ENTER(func_80022FE0);
    BLOCK(22FE0);
    SP -= 24u;
    SAVE(16u, S0, 22FE4);
    S0 = A0;
    SAVE(20u, RA, 22FEC);
    SEEK_AND_READ(S0, 23000, 23010);
    LOAD(RA, 20u);
    LOAD(S0, 16u);
    SP += 24u;
    RETURN();
}

/* ---- Playback sequence ------------------------------------------------------------- */

enum {
    C_23554 = PSX_KSPAN(0x23554, 0x23590, 0),
    C_23558 = PSX_KCOST(8, 2),
    C_23590 = PSX_KSPAN(0x23590, 0x235C8, 0),
    C_235C8 = PSX_KSPAN(0x235C8, 0x235D8, 0),
    C_235D8 = PSX_KSPAN(0x235D8, 0x23660, 1),
    C_23660 = PSX_KSPAN(0x23660, 0x23674, 1),
    C_23674 = PSX_KSPAN(0x23674, 0x23684, 1),
    C_23684 = PSX_KSPAN(0x23684, 0x236AC, 0),
    C_236AC = PSX_KSPAN(0x236AC, 0x236BC, 0),
    C_236BC = PSX_KSPAN(0x236BC, 0x236CC, 0),
    C_236CC = PSX_KSPAN(0x236CC, 0x236E0, 0),
    C_236E0 = PSX_KSPAN(0x236E0, 0x236F0, 0),
    C_236F0 = PSX_KSPAN(0x236F0, 0x23704, 0),
    C_23704 = PSX_KSPAN(0x23704, 0x23744, 2),
    C_23744 = PSX_KSPAN(0x23744, 0x2374C, 0),
    C_2374C = PSX_KSPAN(0x2374C, 0x23770, 1),
    C_23770 = PSX_KSPAN(0x23770, 0x23794, 2),
    C_23794 = PSX_KSPAN(0x23794, 0x237C4, 3),
    C_237C4 = PSX_KSPAN(0x237C4, 0x237D8, 0),
    C_237D8 = PSX_KSPAN(0x237D8, 0x23818, 2),
    C_23818 = PSX_KSPAN(0x23818, 0x23820, 0),
    C_23820 = PSX_KSPAN(0x23820, 0x23840, 1),
    C_23840 = PSX_KSPAN(0x23840, 0x23904, 8),
    C_23904 = PSX_KSPAN(0x23904, 0x2392C, 2),
    C_2392C = PSX_KSPAN(0x2392C, 0x23954, 2),
    C_23954 = PSX_KSPAN(0x23954, 0x239DC, 12),
    C_239DC = PSX_KSPAN(0x239DC, 0x23A04, 4),
    C_23A04 = PSX_KSPAN(0x23A04, 0x23A44, 2),
    C_23A44 = PSX_KSPAN(0x23A44, 0x23A4C, 0),
    C_23A4C = PSX_KSPAN(0x23A4C, 0x23A6C, 0),
    C_23A6C = PSX_KSPAN(0x23A6C, 0x23A74, 0),
    C_23A74 = PSX_KSPAN(0x23A74, 0x23A7C, 0),
    C_23A7C = PSX_KSPAN(0x23A7C, 0x23A84, 0),
    C_23A84 = PSX_KSPAN(0x23A84, 0x23A94, 0),
    C_23A94 = PSX_KSPAN(0x23A94, 0x23A9C, 0),
    C_23A9C = PSX_KSPAN(0x23A9C, 0x23AD4, 11),
};

/* Frame slots of the sequence. */
#define F_ARG5 16u
#define F_DISP_ENV 24u
#define F_DRAW_ENV 48u
#define F_MODE_BYTE 144u
#define F_POLLS 192u

/* One frame fetched with the budget in s0 and, when one came, decoded into
 * the other run-length buffer (s2 is the record + 4). */
#define FETCH_AND_DECODE(fetch_ret, decode_ret, release_ret) \
    do {                                                     \
    fetch_##fetch_ret:                                       \
        A0 = S2;                                             \
        RCALL(M_FRAME_FETCH, fetch_ret);                     \
        S1 = V0;                                             \
        S0 -= 1u;                                            \
        if (S1 != 0u) break;                                 \
        if (S0 != 0u) goto fetch_##fetch_ret;                \
        goto fetched_##fetch_ret;                            \
    } while (0);                                             \
    DECODE_FETCHED(S2, decode_ret, release_ret);             \
    fetched_##fetch_ret:

/* Plays the movie from sector 36 until its stream ends, 202 frames have
 * been shown or a button of 0x840 is held on any pad; every pass shows the
 * rectangle the decoder finished. v0 = 0. */
PSX_ROUTINE(func_80023554) {
    PSX_ENTER(func_80023554);
    BLOCK(23554);
    SP -= 248u;
    SAVE(208u, S0, 23558);
    SAVE(212u, S1, 2355C);
    SAVE(216u, S2, 23560);
    SAVE(220u, S3, 23564);
    SAVE(224u, S4, 23568);
    SAVE(228u, S5, 2356C);
    SAVE(232u, S6, 23570);
    SAVE(236u, S7, 23574);
    SAVE(240u, FP, 23578);
    SAVE(244u, RA, 2357C);
    A0 = MOVIE_RECORD;
    A1 = 0x804u;
    RCALL(F_ZERO_FILL, 23590);
    SW(MOVIE_RECORD_PTR, MOVIE_RECORD, 23594);
    S4 = 0;
    SW(MOVIE_RECORD + M_WIDTH, 0u, 2359C);
    SW(MOVIE_RECORD + M_HEIGHT, 0u, 235A0);
    SW(MOVIE_RECORD + M_NUMBER, 0u, 235A4);
    S2 = MOVIE_RECORD + 4u;
    S3 = SP + F_POLLS;
    S5 = 0x55555556u;
    S6 = 1;
    S7 = MAIN;
    A0 = 36;
    A1 = MOVIE_RECORD;
    RCALL(F_SECTOR_POSITION, 235C8);
    A0 = 0xAu;
    A1 = 0;
    A2 = 0;
    RCALL(F_CD_WAIT_COMMAND, 235D8);
    /* The record's start values, through the pointer word. */
    V0 = LW(MOVIE_RECORD_PTR);
    SW(V0 + M_RL0, V0 + 0x2A448u, 235E8);
    SW(V0 + M_RL1, V0 + 0x52448u, 235F0);
    SH(V0 + M_RECT0 + 4u, 480u, 235F4);
    SH(V0 + M_RECT1 + 4u, 480u, 235F8);
    SW(V0 + M_RL_INDEX, 0u, 235FC);
    SW(V0 + M_SLICE_BUF, V0 + 0x26848u, 23604);
    SW(V0 + M_RECT_INDEX, 0u, 23608);
    SW(V0 + M_DONE, 0u, 2360C);
    SH(V0 + M_RECT0, 0u, 23610);
    SH(V0 + M_RECT0 + 2u, 0u, 23614);
    SH(V0 + M_RECT0 + 6u, 240u, 23618);
    SH(V0 + M_RECT1, 0u, 2361C);
    SH(V0 + M_RECT1 + 2u, 240u, 23620);
    SH(V0 + M_RECT1 + 6u, 240u, 23624);
    SH(V0 + M_SLICE, 0u, 23628);
    SH(V0 + M_SLICE + 2u, 0u, 2362C);
    SH(V0 + M_SLICE + 4u, 24u, 23630);
    SH(V0 + M_SLICE + 6u, 240u, 23634);
    A0 = 0;
    RCALL(F_MDEC_RESET, 23660);
    SW(LW(MOVIE_RECORD_PTR) + M_END, 0u, 23668);
    A0 = M_SLICE_CALLBACK;
    RCALL(F_MDEC_OUT_DONE, 23674);
    A0 = LW(MOVIE_RECORD_PTR) + M_RING;
    A1 = 77;
    RCALL(F_RING_SETUP, 23684);
    A0 = 1;
    A1 = 1;
    A2 = 0x8Cu;
    A3 = 0;
    SW(SP + F_ARG5, M_STREAM_END, 2369C);
    RCALL(F_STREAM_SETUP, 236AC);
    SEEK_AND_READ(LW(MOVIE_RECORD_PTR) + M_POSITION, 236BC, 236CC);
    A0 = 0;
    A1 = 0;
    A2 = 1;
    RCALL(F_CD_AUDIO_INPUT, 236E0);
    A0 = 0;
    A1 = 0x7FFFu;
    A2 = 0x7FFFu;
    RCALL(F_CD_VOLUME, 236F0);
    /* The first frame. */
    S0 = MOVIE_BUDGET;
    FETCH_AND_DECODE(23704, 23744, 2374C);
    FP = 1;
pass:
    psx_cpu_charge(PSX_KCOST(4, 0));
    S0 = MOVIE_BUDGET;
    if (S4 != S6) goto start_decoder;
    A0 = 1;
    RCALL(F_DISPLAY_ON, 23770);
start_decoder:
    V0 = LW(S2 + M_RL_INDEX - 4u);
    A0 = LW(S2 + 4u * V0);
    A1 = 1;
    RCALL(F_MDEC_IN, 23794);
    A0 = LW(S2 + M_SLICE_BUF - 4u);
    PSX_MULT(LH(S2 + M_SLICE + 4u - 4u), LH(S2 + M_SLICE + 6u - 4u));
    MFLO(A1);
    A1 = (uint32_t)((int32_t)A1 / 2);
    RCALL(F_MDEC_OUT, 237C4);
    FETCH_AND_DECODE(237D8, 23818, 23820);
    S0 = MOVIE_BUDGET;
    SW(S3, S0, 23828);
    /* The frame-done wait, ended by the slice callback or by force. */
    SBLOCK(23558);
    if (LW(S2 + M_DONE - 4u) != 0u) goto frame_shown;
    SW(S3, LW(S3) - 1u, 2384C);
    if (LW(S3) == 0u) {
        psx_cpu_charge(C_23840);
        FORCE_FRAME_DONE(S2, 23870);
    }
    RGOTO(23558);
frame_shown:
    SW(S2 + M_DONE - 4u, 0u, 238F0);
    A0 = 0;
    RCALL(F_VBLANK_WAIT, 23904);
    A0 = S7;
    A1 = 0;
    V0 = LW(PORT_ROUTINES + 4u * LH(PORT_TYPES));
    RCALL(V0, 2392C);
    A0 = S7;
    A1 = 1;
    V0 = LW(PORT_ROUTINES + 4u * LH(PORT_TYPES + 2u));
    RCALL(V0, 23954);
    V1 = LW(PAD_HELD(0)) | LW(PAD_HELD(1)) | LW(PAD_HELD(2)) | LW(PAD_HELD(3)) | LW(PAD_HELD(4)) |
         LW(PAD_HELD(5)) | LW(PAD_HELD(6)) | LW(PAD_HELD(7));
    if (LW(S2 + M_END - 4u) != 0u || !SLT(S4, 201u) || (V1 & 0x840u) != 0u) FP = 0;
    S4 += 1u;
    /* The rectangle the decoder finished: the other one. */
    S0 = (LW(S2 + M_RECT_INDEX - 4u) == 0u ? 1u : 0u) << 3;
    V0 = S2 + M_RECT0 - 4u + S0;
    A0 = SP + F_DISP_ENV;
    A1 = LH(V0);
    A2 = LH(V0 + 2u);
    A3 = 320u;
    SW(SP + F_ARG5, 240u, 239C8);
    RCALL(F_FILL_DISP_ENV, 239DC);
    V0 = S2 + M_RECT0 - 4u + S0;
    S1 = SP + F_DRAW_ENV;
    A0 = S1;
    A1 = LH(V0);
    A2 = LH(V0 + 2u);
    A3 = LH(V0 + 4u);
    SW(SP + F_ARG5, LH(V0 + 6u), 239F0);
    RCALL(F_FILL_DRAW_ENV, 23A04);
    SH(SP + F_DISP_ENV + 14u, 232u, 23A0C);
    SB(SP + F_DISP_ENV + 17u, 1u, 23A14);
    SH(SP + F_DISP_ENV + 8u, LB(SCREEN_OFFSET_X), 23A24);
    SH(SP + F_DISP_ENV + 10u, LB(SCREEN_OFFSET_Y) + 8u, 23A30);
    A0 = SP + F_DISP_ENV;
    RCALL(F_SET_DISP_ENV, 23A44);
    A0 = S1;
    RCALL(F_SET_DRAW_ENV, 23A4C);
    if (FP != 0u) goto pass;
    /* Shut-down. */
    SB(SP + F_MODE_BYTE, 0x80u, 23A54);
    A0 = 0xEu;
    A1 = SP + F_MODE_BYTE;
    A2 = 0;
    RCALL(F_CD_WAIT_COMMAND, 23A6C);
    A0 = 0;
    RCALL(F_MDEC_OUT_DONE, 23A74);
    A0 = 0;
    RCALL(F_CD_READY_SET, 23A7C);
    A0 = 0;
    RCALL(F_CD_DMA_DONE_SET, 23A84);
    A0 = 9;
    A1 = 0;
    A2 = 0;
    RCALL(F_CD_WAIT_COMMAND, 23A94);
    A0 = 0;
    RCALL(F_DISPLAY_ON, 23A9C);
    V0 = 0;
    LOAD(RA, 244u);
    LOAD(FP, 240u);
    LOAD(S7, 236u);
    LOAD(S6, 232u);
    LOAD(S5, 228u);
    LOAD(S4, 224u);
    LOAD(S3, 220u);
    LOAD(S2, 216u);
    LOAD(S1, 212u);
    LOAD(S0, 208u);
    SP += 248u;
    RETURN();
}

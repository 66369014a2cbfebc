/* Shorthands of the game's translated console-SDK routines: guest register
 * names, addresses by their low five hex digits (every routine here lies in
 * 0x800xxxxx), resume blocks, calls whose return address is the next resume
 * point, and loads and stores through the bus. These routines have no
 * alignment test: their loads and stores go to the bus as they are. Resume
 * labels are L_800xxxxx; each block's charge is C_xxxxx of the routine's
 * charge table (one instruction per cycle plus two per load). */
#ifndef TAMARIND_GENERATED_GAME_SDK_FRAME_H
#define TAMARIND_GENERATED_GAME_SDK_FRAME_H

#include "game_routines.h"

#include "generated/bios/guest_registers.h"
#include "generated/bios/guest_muldiv.h"
#include "psx_gte_ops.h"

/* A guest address of the game text by its low five hex digits. */
#define G(x) (0x800##x##u)

/* A block that no resume point names (the entry), and the block of resume
 * point x: its label, precise-slice check and charge. */
#define BLOCK(x) PSX_GBLOCK(G(x), C_##x)
#define RBLOCK(x) \
    L_800##x:     \
    BLOCK(x)

/* A guest call that returns to resume point x, where the next block starts. */
#define RCALL(target, x)        \
    PSX_CALL((target), G(x));   \
    RBLOCK(x)

/* A block at a synthetic resume address (a call's return or a loop head
 * the guest code does not give; its list line marks it): its label and
 * charge, but no precise slice, since the interpreter cannot start there.
 * A call returning to one. */
#define SBLOCK(x)                 \
    L_800##x:                     \
    (void)PSX_SYNTHETIC_800##x;   \
    psx_cpu_charge(C_##x)
#define SCALL(target, x)        \
    PSX_CALL((target), G(x));   \
    SBLOCK(x)

/* Branch to resume point x with its interrupt check; not taken, execution
 * continues at resume point f (checked there too). */
#define RGOTO(x) PSX_GOTO(L_800##x, G(x))
#define RIF(cond, x, f)                                     \
    do {                                                    \
        PSX_GOTO_IF((cond), L_800##x, G(x), G(f));          \
        goto L_800##f;                                      \
    } while (0)
#define RETURN() PSX_JUMP(RA)

/* Loads (values zero- or sign-extended to 32 bits) and stores; a store names
 * its guest address first. */
#define LW(a) psx_native_span_word(ctx->read_word, (a))
#define LHU(a) (psx_native_span_half(ctx->read_half, (a)) & 0xFFFFu)
#define LH(a) ((uint32_t)(int32_t)(int16_t)psx_native_span_half(ctx->read_half, (a)))
#define LBU(a) (psx_native_span_byte(ctx->read_byte, (a)) & 0xFFu)
#define LB(a) ((uint32_t)(int32_t)(int8_t)psx_native_span_byte(ctx->read_byte, (a)))
#define SW(a, v, pc) (g_debug_last_store_pc = G(pc), psx_native_store_word(ctx->write_word, (a), (v)))
#define SH(a, v, pc) (g_debug_last_store_pc = G(pc), psx_native_store_half(ctx->write_half, (a), (v)))
#define SB(a, v, pc) (g_debug_last_store_pc = G(pc), psx_native_store_byte(ctx->write_byte, (a), (v)))
/* The same with the store's whole guest address (computed in a loop). */
#define SW_AT(a, v, pc) (g_debug_last_store_pc = (pc), psx_native_store_word(ctx->write_word, (a), (v)))
#define SH_AT(a, v, pc) (g_debug_last_store_pc = (pc), psx_native_store_half(ctx->write_half, (a), (v)))
#define SB_AT(a, v, pc) (g_debug_last_store_pc = (pc), psx_native_store_byte(ctx->write_byte, (a), (v)))
/* A word at any alignment, as the guest's left and right halves take it
 * (LWL at a + 3, LWR at a). Stored the same way, the two halves are two store
 * instructions, each naming its own guest address: SWL at pc, then SWR in the
 * next word, as the assembler lays out an unaligned word store. */
#define LOAD_ANY(a) psx_lwr(ctx->read_word, (a), psx_lwl(ctx->read_word, (a) + 3u, 0u))
#define STORE_ANY(a, v, pc)                  \
    do {                                     \
        const uint32_t sa_a_ = (a);          \
        const uint32_t sa_v_ = (v);          \
        g_debug_last_store_pc = G(pc);       \
        psx_swl(ctx, sa_a_ + 3u, sa_v_);     \
        g_debug_last_store_pc = G(pc) + 4u;  \
        psx_swr(ctx, sa_a_, sa_v_);          \
    } while (0)

/* The geometry coprocessor: a move or load into one of its registers waits
 * for the command in progress; a move out names the guest register that
 * receives it (for the timing bookkeeping); a stored data register is told
 * to the precision shadow; a command starts without a wait of its own. */
#define MTC2(reg, v) (psx_gte_stall(ctx), gte_write_data(ctx, (reg), (v)))
#define CTC2(reg, v) (psx_gte_stall(ctx), gte_write_ctrl(ctx, (reg), (v)))
#define LWC2(reg, a) (psx_gte_stall(ctx), gte_write_data(ctx, (reg), LW(a)))
#define MFC2(dst, reg) (psx_gte_read(ctx, (uint32_t)(&(dst) - r)), (dst) = gte_read_data(ctx, (reg)))
#define CFC2(dst, reg) (psx_gte_read(ctx, (uint32_t)(&(dst) - r)), (dst) = gte_read_ctrl(ctx, (reg)))
#define SWC2(reg, a, pc)                                  \
    do {                                                  \
        const uint32_t swc2_a_ = (a);                     \
        psx_gte_stall(ctx);                               \
        SW(swc2_a_, gte_read_data(ctx, (reg)), pc);       \
        gte_precision_store_word(swc2_a_, (reg));         \
    } while (0)
#define COP2(command) ((void)gte_execute(ctx, (command)))

/* A branch from inside the routine to code of another routine (through the
 * dispatcher); not taken, execution continues at resume point f. */
#define RIF_OUT(cond, target, f)                  \
    do {                                          \
        if (cond) PSX_JUMP(target);               \
        PSX_GOTO(L_800##f, G(f));                 \
    } while (0)

/* Multiply and divide results, with the interlock on hi and lo. */
#define MFLO(dst) ((dst) = ctx->lo, psx_muldiv_stall(ctx))
#define MFHI(dst) ((dst) = ctx->hi, psx_muldiv_stall(ctx))

/* The checks the assembler puts after a signed divide of x by y: a break
 * for a zero divisor at block z, the overflow test at a (whose delay slot
 * leaves at = 0x80000000 on either way) and b, its break at c; the breaks
 * do nothing, the divide's own results stand. Execution goes on at n. */
#define DIV_CHECKS(x, y, z, a, b, c, n) \
    RIF((y) != 0, a, z);                \
    RBLOCK(z);                          \
    RBLOCK(a);                          \
    AT = 0x80000000u;                   \
    RIF((y) != 0xFFFFFFFFu, n, b);      \
    RBLOCK(b);                          \
    RIF((x) != AT, n, c);               \
    RBLOCK(c);                          \
    RBLOCK(n)
/* The same where the blocks have synthetic addresses. */
#define SDIV_CHECKS(x, y, z, a, b, c, n) \
    RIF((y) != 0, a, z);                 \
    SBLOCK(z);                           \
    SBLOCK(a);                           \
    AT = 0x80000000u;                    \
    RIF((y) != 0xFFFFFFFFu, n, b);       \
    SBLOCK(b);                           \
    RIF((x) != AT, n, c);                \
    SBLOCK(c);                           \
    SBLOCK(n)
/* The check after an unsigned divide: the zero divisor's break at z. */
#define DIVU_CHECK(y, z, n) \
    RIF((y) != 0, n, z);    \
    RBLOCK(z);              \
    RBLOCK(n)

/* A label of the owner's code that its shared body holds too (the code from
 * the first extra entry on): the body runs from there. */
#define ALIAS_AT(body, x)      \
    L_800##x:                  \
    body(ctx, G(x));           \
    PSX_EXIT()

/* A branch of the owner of a switch to code of its shared body, through the
 * check of the target: the body runs from there. */
#define ALIAS_GOTO(body, x)                        \
    do {                                           \
        psx_frame_transfer_check(ctx, G(x));       \
        body(ctx, G(x));                           \
        PSX_EXIT();                                \
    } while (0)

/* Signed 16-bit value of the low half of a register. */
#define SX16(v) ((uint32_t)(int32_t)(int16_t)(v))
/* Signed compare of two register values. */
#define SLT(a, b) ((int32_t)(a) < (int32_t)(b))
/* Arithmetic shift right of a register value. */
#define SRA(v, s) ((uint32_t)((int32_t)(v) >> ((s) & 31u)))

/* The graphics library's state and driver table (game data). */
#define GPU_DRIVER_PTR 0x80096560u
#define GPU_TRACE_PRINT_PTR 0x80096564u
#define GPU_STATE 0x80096568u
#define GPU_TYPE 0x80096568u
#define GPU_QUEUE_FLAG 0x80096569u
#define GPU_TRACE_LEVEL 0x8009656Au
#define GPU_REVERSE 0x8009656Bu
#define GPU_VRAM_W 0x8009656Cu
#define GPU_VRAM_H 0x8009656Eu
#define GPU_PENDING 0x80096570u
#define GPU_CALLBACK 0x80096574u
#define GPU_DRAW_ENV 0x80096578u
#define GPU_DISP_ENV 0x800965D4u
#define GPU_END_PACKET_LINK 0x00096624u

/* Kernel-call stubs the SDK routines call. */
#define K_PRINTF 0x80058E6Cu /* A0:3F */
#define K_MEMCPY 0x800586B8u /* A0:2A */

#endif

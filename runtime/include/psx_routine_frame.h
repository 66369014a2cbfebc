/* The frame of a hand-written translated routine: one native function per
 * guest routine that runs the guest code on the CPU context, written with
 * the macros below so every routine has the same boundaries.
 *
 *   PSX_ROUTINE(name) {              void name(CPUState* ctx)
 *       PSX_ENTER(name);             entry store, nesting count, resume ladder
 *       PSX_BLOCK(C_0540);           a basic block's charge, from the
 *       ...                          routine's own charge table
 *   L_00000548:                      a resume point (label named by its
 *       PSX_BLOCK(C_0548);           guest address; the ladder jumps here)
 *       PSX_GOTO_IF(c, L_x, tgt, fall)  branch inside the routine
 *       PSX_CALL(target, ret)        call: ra = ret, then leave
 *       PSX_JUMP(target)             any transfer out (return: PSX_JUMP(ra))
 *   }
 *
 * Every block starts with its charge; loads and stores go through the bus
 * with their alignment traps; each transfer flushes batched cycles and
 * checks interrupts at the address where execution continues; every
 * transfer that leaves the routine sets the pc word and returns to the
 * dispatcher. Registers are r[n] (r[0] is never written); a routine with
 * resume points declares no initialised local that the ladder of
 * PSX_ENTER could jump past (keep values in guest registers). The generated
 * header of the routine lists (PSX_ENTRY_name, PSX_RESUMES_name,
 * PSX_LADDER_name) supplies the entry and the resume ladder, so a resume
 * point in the lists without its label in the body does not compile.
 *
 * Charges: a block costs its instruction count (times 5 for ROM code) plus
 * 2 per load; each routine keeps them in one enum, its charge table, written
 * with PSX_KCOST / PSX_KSPAN (kernel code in RAM) or PSX_RCOST / PSX_RSPAN
 * (ROM), so a cost is corrected in one place. */
#ifndef TAMARIND_PSX_ROUTINE_FRAME_H
#define TAMARIND_PSX_ROUTINE_FRAME_H

#include "psx_generated.h"
#include "runtime/core/cpu_timing.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/interp/precise.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Block charge of n instructions with l loads, and of the guest code
 * [start, end) with l loads. */
#define PSX_KCOST(n, l) ((n) + 2 * (l))
#define PSX_RCOST(n, l) (5 * (n) + 2 * (l))
#define PSX_KSPAN(start, end, l) PSX_KCOST(((end) - (start)) / 4, (l))
#define PSX_RSPAN(start, end, l) PSX_RCOST(((end) - (start)) / 4, (l))

#define PSX_ROUTINE(name) void name(CPUState* ctx)

/* Entry: nesting count, then the resume ladder on the pc word (a word that
 * names no resume point starts at the entry); only a start at the entry is
 * noted as the routine last entered, so a return into a caller keeps naming
 * the routine that ran last from its start. */
#define PSX_ENTER(name)                           \
    uint32_t* const r = ctx->gpr;                 \
    (void)r;                                      \
    g_psx_cyc_bb_defer++;                         \
    if (PSX_RESUMES_##name) {                     \
        uint32_t rw_ = ctx->pc;                   \
        if (rw_ != 0) {                           \
            ctx->pc = 0;                          \
            PSX_LADDER_##name(rw_)                \
        }                                         \
    }                                             \
    g_psx_last_fn_entry = PSX_ENTRY_##name;

/* Exit on every path: nesting count down, batched cycles flushed at 0. */
#define PSX_EXIT()               \
    do {                         \
        psx_cyc_bb_defer_end();  \
        return;                  \
    } while (0)

#define PSX_BLOCK(cost) psx_cpu_charge((uint32_t)(cost))

/* The interrupt check of a control transfer that continues at t. */
static inline void psx_frame_transfer_check(CPUState* ctx, uint32_t t) {
    psx_cyc_batch_flush();
    psx_check_interrupts_at(ctx, t);
}

/* Branch inside the routine: the delay slot has run; check at the target
 * (taken) or at the address after the delay slot (not taken). */
#define PSX_GOTO_IF(cond, label, taken_pc, fall_pc)      \
    do {                                                 \
        if (cond) {                                      \
            psx_frame_transfer_check(ctx, (taken_pc));   \
            goto label;                                  \
        }                                                \
        psx_frame_transfer_check(ctx, (fall_pc));        \
    } while (0)
#define PSX_GOTO(label, target_pc)                     \
    do {                                               \
        psx_frame_transfer_check(ctx, (target_pc));    \
        goto label;                                    \
    } while (0)

/* Leave the routine for t through the dispatcher. */
#define PSX_JUMP(target)                       \
    do {                                       \
        uint32_t t_ = (target);                \
        psx_frame_transfer_check(ctx, t_);     \
        ctx->pc = t_;                          \
        PSX_EXIT();                            \
    } while (0)
#define PSX_CALL(target, return_pc)            \
    do {                                       \
        uint32_t c_ = (target);                \
        r[PSX_REG_RA] = (return_pc);           \
        PSX_JUMP(c_);                          \
    } while (0)

/* Kernel function n of the table behind vector (0xA0, 0xB0 or 0xC0): the
 * dispatcher there reads the function number from t1. */
#define PSX_KERNEL_JUMP(vector, n) \
    do {                           \
        r[9] = (n);                \
        PSX_JUMP(vector);          \
    } while (0)
#define PSX_KERNEL_CALL(vector, n, return_pc)  \
    do {                                       \
        r[9] = (n);                            \
        PSX_CALL((vector), (return_pc));       \
    } while (0)

/* Loads: base + offset computed by the caller; pc = the load's guest address.
 * A misaligned address traps and the destination keeps its value. */
static inline int psx_frame_misaligned(CPUState* ctx, uint32_t a, uint32_t mask, uint32_t pc) {
    if ((a & mask) == 0) return 0;
    psx_unaligned_access(ctx, a, pc);
    return 1;
}
#define PSX_LW(dst, addr, ipc)                                                   \
    do {                                                                        \
        uint32_t a_ = (addr);                                                   \
        if (psx_frame_misaligned(ctx, a_, 3u, (ipc))) PSX_EXIT();                \
        (dst) = psx_native_span_word(ctx->read_word, a_);                       \
    } while (0)
#define PSX_LH(dst, addr, ipc)                                                   \
    do {                                                                        \
        uint32_t a_ = (addr);                                                   \
        if (psx_frame_misaligned(ctx, a_, 1u, (ipc))) PSX_EXIT();                \
        (dst) = (uint32_t)(int32_t)(int16_t)psx_native_span_half(ctx->read_half, a_); \
    } while (0)
#define PSX_LHU(dst, addr, ipc)                                                  \
    do {                                                                        \
        uint32_t a_ = (addr);                                                   \
        if (psx_frame_misaligned(ctx, a_, 1u, (ipc))) PSX_EXIT();                \
        (dst) = psx_native_span_half(ctx->read_half, a_) & 0xFFFFu;             \
    } while (0)
#define PSX_LB(dst, addr) ((dst) = (uint32_t)(int32_t)(int8_t)psx_native_span_byte(ctx->read_byte, (addr)))
#define PSX_LBU(dst, addr) ((dst) = psx_native_span_byte(ctx->read_byte, (addr)) & 0xFFu)

/* Stores: the store's guest address is noted first; the write always goes
 * through the callback. */
#define PSX_SW(addr, value, ipc)                                                 \
    do {                                                                        \
        uint32_t a_ = (addr);                                                   \
        if (psx_frame_misaligned(ctx, a_, 3u, (ipc))) PSX_EXIT();                \
        g_debug_last_store_pc = (ipc);                                           \
        psx_native_store_word(ctx->write_word, a_, (value));                    \
    } while (0)
#define PSX_SH(addr, value, ipc)                                                 \
    do {                                                                        \
        uint32_t a_ = (addr);                                                   \
        if (psx_frame_misaligned(ctx, a_, 1u, (ipc))) PSX_EXIT();                \
        g_debug_last_store_pc = (ipc);                                           \
        psx_native_store_half(ctx->write_half, a_, (value));                    \
    } while (0)
#define PSX_SB(addr, value, ipc)                                                 \
    do {                                                                        \
        g_debug_last_store_pc = (ipc);                                           \
        psx_native_store_byte(ctx->write_byte, (addr), (value));                \
    } while (0)

/* ADD/ADDI and SUB at guest address pc: an overflow traps (the report names
 * pc) and the destination keeps its value. */
#define PSX_ADD(dst, a, b, ipc)                                       \
    do {                                                             \
        uint32_t x_ = (a), y_ = (b);                                 \
        if (psx_add_overflows(x_, y_)) {                             \
            ctx->pc = (ipc);                                          \
            psx_arith_overflow(ctx);                                 \
            PSX_EXIT();                                              \
        }                                                            \
        (dst) = x_ + y_;                                             \
    } while (0)
#define PSX_SUB(dst, a, b, ipc)                                       \
    do {                                                             \
        uint32_t x_ = (a), y_ = (b);                                 \
        if (psx_sub_overflows(x_, y_)) {                             \
            ctx->pc = (ipc);                                          \
            psx_arith_overflow(ctx);                                 \
            PSX_EXIT();                                              \
        }                                                            \
        (dst) = x_ - y_;                                             \
    } while (0)

/* Coprocessor 0. MFC0 names its destination as the last delayed
 * coprocessor load. */
static inline void psx_frame_mfc0(CPUState* ctx, unsigned rd, unsigned creg) {
    ctx->gpr[rd] = ctx->cop0[creg];
    ctx->load_pending_reg = (uint8_t)rd;
    ctx->load_pending_absorb = 0;
}
#define PSX_MFC0(rd, creg) psx_frame_mfc0(ctx, (rd), (creg))
#define PSX_MTC0(creg, value) (ctx->cop0[(creg)] = (value))
static inline void psx_frame_rfe(CPUState* ctx) {
    uint32_t sr = ctx->cop0[PSX_COP0_SR];
    ctx->cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
    psx_rfe_mark_escape();
}
#define PSX_RFE() psx_frame_rfe(ctx)

/* Multiply and divide with their latency and the MFHI/MFLO interlock. */
#define PSX_MFHI(rd) (r[(rd)] = ctx->hi, psx_muldiv_stall(ctx))
#define PSX_MFLO(rd) (r[(rd)] = ctx->lo, psx_muldiv_stall(ctx))
static inline void psx_frame_mult(CPUState* ctx, uint32_t a, uint32_t b) {
    int64_t p = (int64_t)(int32_t)a * (int64_t)(int32_t)b;
    ctx->lo = (uint32_t)p;
    ctx->hi = (uint32_t)((uint64_t)p >> 32);
    psx_muldiv_set(ctx, psx_mult_latency_s((int32_t)a));
}
#define PSX_MULT(a, b) psx_frame_mult(ctx, (a), (b))
/* MULTU: the unsigned 64-bit product. */
static inline void psx_frame_multu(CPUState* ctx, uint32_t a, uint32_t b) {
    const uint64_t p = (uint64_t)a * b;
    ctx->lo = (uint32_t)p;
    ctx->hi = (uint32_t)(p >> 32);
    psx_muldiv_set(ctx, psx_mult_latency_u(a));
}
#define PSX_MULTU(a, b) psx_frame_multu(ctx, (a), (b))
/* DIVU: a zero divisor leaves lo = 0xFFFFFFFF and hi = the dividend, as the
 * processor does (the compiler's check before it traps first). */
static inline void psx_frame_divu(CPUState* ctx, uint32_t a, uint32_t b) {
    ctx->lo = b ? a / b : 0xFFFFFFFFu;
    ctx->hi = b ? a % b : a;
    psx_muldiv_set(ctx, 37u);
}
#define PSX_DIVU(a, b) psx_frame_divu(ctx, (a), (b))
/* DIV: signed, quotient truncated towards zero; a zero divisor leaves lo =
 * -1 (1 for a negative dividend) and hi = the dividend, and 0x80000000 / -1
 * gives lo = 0x80000000, hi = 0, as the processor does. */
static inline void psx_frame_div(CPUState* ctx, uint32_t a, uint32_t b) {
    const int32_t x = (int32_t)a, y = (int32_t)b;
    if (y == 0) {
        ctx->lo = x < 0 ? 1u : 0xFFFFFFFFu;
        ctx->hi = a;
    } else if (a == 0x80000000u && y == -1) {
        ctx->lo = a;
        ctx->hi = 0;
    } else {
        ctx->lo = (uint32_t)(x / y);
        ctx->hi = (uint32_t)(x % y);
    }
    psx_muldiv_set(ctx, 37u);
}
#define PSX_DIV(a, b) psx_frame_div(ctx, (a), (b))

/* SYSCALL at guest address pc: the service either names where to go on
 * (the routine leaves) or lets the next instruction run. */
#define PSX_SYSCALL(ipc)                              \
    do {                                             \
        ctx->pc = (ipc);                              \
        if (psx_syscall(ctx, r[PSX_REG_V0])) PSX_EXIT(); \
        ctx->pc = 0;                                 \
    } while (0)
#define PSX_BREAK(code, ipc) psx_break(ctx, (code), (ipc))

/* Guard before the instruction at pc inside the patch range that starts at
 * start: once guest software has changed a word of the range, the range runs
 * in the interpreter from pc and comes back at the range's end. */
/* 1 while the guest words [lo, hi) equal their copies delta bytes above (a
 * kernel patch range and the image's kernel copy in ROM), loaded as a
 * translated load and the bus would load them, and counted as they count.
 * While nothing watches or records reads the words are compared in place. */
/* The word loads of a differing range: they stop at the first word that
 * differs. */
static __attribute__((noinline, unused)) uint64_t psx_patch_words_loaded(const uint8_t* live, const uint8_t* image) {
    uint64_t n = 1;
    while (memcmp(live + 4u * (n - 1u), image + 4u * (n - 1u), 4) == 0) ++n;
    return n;
}
static inline __attribute__((always_inline)) int psx_patch_words_intact(CPUState* ctx, uint32_t lo, uint32_t hi,
                                                                       uint32_t delta) {
    const uint32_t rom = lo + delta - 0xBFC00000u;
    if (g_psx_dispatch_fast > 0 && ctx->read_word == psx_read_word && psx_mem_direct_allowed() && g_psx_ram &&
        rom < PSX_BIOS_ROM_SIZE &&
        hi - lo <= PSX_BIOS_ROM_SIZE - rom && (lo & 0x1F800000u) == 0 && (hi - 1u) <= g_psx_ram_mask) {
        const uint8_t* live = g_psx_ram + lo;
        const uint8_t* image = bios_rom + rom;
        /* The ranges are short and fixed: compared eight bytes at a time
         * in line. */
        const uint32_t bytes = hi - lo;
        uint64_t diff = 0;
        uint32_t o = 0;
        for (; o + 8u <= bytes; o += 8u) {
            uint64_t x, y;
            memcpy(&x, live + o, 8);
            memcpy(&y, image + o, 8);
            diff |= x ^ y;
        }
        if (o < bytes) {
            uint32_t x, y;
            memcpy(&x, live + o, 4);
            memcpy(&y, image + o, 4);
            diff |= x ^ y;
        }
        const uint64_t n = diff == 0 ? bytes / 4u : psx_patch_words_loaded(live, image);
        g_psx_direct_memory_stats.load_inline_ram += n;
        g_psx_memory_width_stats.mem_inline_load_ram_u32 += n;
        g_psx_memory_width_stats.mem_helper_load_other_u32 += n;
        return diff == 0;
    }
    for (uint32_t a = lo; a < hi; a += 4u)
        if (psx_native_span_word(ctx->read_word, a) != ctx->read_word(a + delta)) return 0;
    return 1;
}

#define PSX_PATCH_GUARD(start_hex, ipc)                      \
    do {                                                    \
        if (!psx_patch_intact_##start_hex(ctx)) PSX_JUMP(ipc); \
    } while (0)

/* The end of a routine, or the state restore of an exception: inside an
 * exception delivery it leaves the delivery and does not return. */
#define PSX_RESTORE_ESCAPE() ((void)psx_restore_state_escape())

/* ---- Game routines ----------------------------------------------------------
 * A game routine (func_8XXXXXXX, named by its KSEG0 entry) uses the same
 * frame; its resume words are the resume addresses themselves, and every
 * block starts with PSX_GBLOCK instead of PSX_BLOCK: while precise slices are
 * on, the interpreter may run the block instead (the pc word then names
 * where execution goes on, and the routine leaves). */

/* The precise-slice decision (g_psx_precise_slice, psx_slice_block_impl,
 * runtime/interp/precise.h) and the game text check
 * (psx_game_text_native_ok, runtime/dispatch/game_dispatch.h) come from
 * their owners' headers, included above. */

#define PSX_GBLOCK(pc, cost)                                                          \
    do {                                                                             \
        if (g_psx_precise_slice && psx_slice_block_impl(ctx, (pc), (uint32_t)(cost), 0)) \
            PSX_EXIT();                                                              \
        psx_cpu_charge((uint32_t)(cost));                                            \
    } while (0)

/* Execution runs on into the next routine's entry: its native code is called
 * directly while the game text there is intact, else the dispatcher goes on
 * there. */
#define PSX_FALL_THROUGH(next)                              \
    do {                                                    \
        if (psx_game_text_native_ok(PSX_ENTRY_##next)) {    \
            ctx->pc = 0;                                    \
            next(ctx);                                      \
            PSX_EXIT();                                     \
        }                                                   \
        ctx->pc = PSX_ENTRY_##next;                         \
        PSX_EXIT();                                         \
    } while (0)

/* A guest routine that other code enters in its middle (through a jump
 * table) keeps its whole code in its routine and that code from its first
 * extra entry on in one shared body as well, entered with the address to
 * start at: an extra entry (generated from the alias list, it notes its own
 * address as the last entry first when it starts there) or a resume point of the owner that the
 * owner hands over. An extra entry that takes resume points of the body is
 * entered with the pc word naming one; the body starts there instead. The
 * generated ladder jumps to the label of that address; the body leaves like
 * a routine. */
#define PSX_ALIAS_ROUTINE(name) void name(CPUState* ctx, uint32_t entry)
#define PSX_ALIAS_ENTER(name)                                    \
    uint32_t* const r = ctx->gpr;                                \
    (void)r;                                                     \
    g_psx_cyc_bb_defer++;                                        \
    {                                                            \
        const uint32_t at_ = ctx->pc != 0 ? ctx->pc : entry;     \
        ctx->pc = 0;                                             \
        PSX_ALIAS_LADDER_##name(at_)                             \
    }
#define PSX_GAME_ALIAS_ENTRY(name, entry, body)                        \
    void name(CPUState* ctx) {                                          \
        if (ctx->pc == 0 || ctx->pc == (entry)) g_psx_last_fn_entry = (entry); \
        body(ctx, (entry));                                             \
    }

/* The game's kernel-call stubs (bodies generated from the stub list): one
 * block each. A vector stub sets t2 = vector and t1 = n and jumps to the
 * vector, ra untouched, so the kernel function returns to the stub's
 * caller; a syscall stub runs SYSCALL with a0 = code and returns. */
#define PSX_GAME_STUB_OPEN(name, entry, n)                                 \
    g_psx_last_fn_entry = (entry);                                          \
    g_psx_cyc_bb_defer++;                                                   \
    if (g_psx_precise_slice && psx_slice_block_impl(ctx, (entry), (n), 0)) { \
        psx_cyc_bb_defer_end();                                             \
        return;                                                             \
    }                                                                       \
    psx_cpu_charge(n)
#define PSX_GAME_VECTOR_STUB(name, entry, vector, n)   \
    void name(CPUState* ctx) {                          \
        PSX_GAME_STUB_OPEN(name, entry, 3u);            \
        ctx->gpr[9] = (n);                              \
        ctx->gpr[10] = (vector);                        \
        psx_frame_transfer_check(ctx, (vector));        \
        ctx->pc = (vector);                             \
        psx_cyc_bb_defer_end();                         \
    }
#define PSX_GAME_SYSCALL_STUB(name, entry, code)                    \
    void name(CPUState* ctx) {                                       \
        PSX_GAME_STUB_OPEN(name, entry, 4u);                         \
        ctx->gpr[PSX_REG_A0] = (code);                               \
        ctx->pc = (entry) + 4u;                                      \
        psx_syscall(ctx, 0);                                         \
        uint32_t ra_ = ctx->gpr[PSX_REG_RA];                         \
        psx_frame_transfer_check(ctx, ra_);                          \
        ctx->pc = ra_;                                               \
        psx_cyc_bb_defer_end();                                      \
    }

#ifdef __cplusplus
}
#endif

#endif

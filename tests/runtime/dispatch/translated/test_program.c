/* A small hand-written translated guest program that follows the
 * translated-function contract: entry and resume points chosen from the PC,
 * block charges, interrupt checks at every control transfer, calls and
 * returns through the dispatcher, loops kept inside the function. */
#include "test_program.h"

#include "runtime/dispatch/dispatch_tables.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/irq_delivery.h"

#define TP_TCB0 0x1000u
#define TP_TCB1 0x10C0u

#define ENTER() (g_psx_cyc_bb_defer++)
#define XFER(ctx, next)                       \
    do {                                      \
        psx_cyc_batch_flush();                \
        psx_check_interrupts_at((ctx), (next)); \
    } while (0)
#define JUMP_OUT(ctx, target)        \
    do {                             \
        uint32_t t_ = (target);      \
        XFER((ctx), t_);             \
        (ctx)->pc = t_;              \
        psx_cyc_bb_defer_end();      \
        return;                      \
    } while (0)

/* ChangeThread(tcb) through the library stub, resuming at ret. */
#define CHANGE_THREAD(ctx, tcb, ret)          \
    do {                                      \
        (ctx)->gpr[PSX_REG_A0] = (tcb);       \
        (ctx)->gpr[PSX_REG_RA] = (ret);       \
        JUMP_OUT((ctx), TP_CHANGE_THREAD);    \
    } while (0)

uint32_t tp_code_word(uint32_t address) { return (address * 2654435761u) ^ 0x5A5A1234u; }

static uint32_t load(CPUState* ctx, uint32_t a) { return psx_native_span_word(ctx->read_word, a); }
static void store(CPUState* ctx, uint32_t pc, uint32_t a, uint32_t v) {
    g_debug_last_store_pc = pc;
    psx_native_store_word(ctx->write_word, a, v);
}

static void log_value(CPUState* ctx, uint32_t pc, uint32_t v) {
    uint32_t n = load(ctx, TP_LOG_LEN);
    store(ctx, pc, TP_LOG + 4u * n, v);
    store(ctx, pc + 4u, TP_LOG_LEN, n + 1u);
}

PSX_GAME_FUNCTION(func_80011000, 0x80011000, 0x80011000, 0x40)
PSX_GAME_RESUME(func_80011000, 0x80011010)
PSX_GAME_RESUME(func_80011000, 0x80011024)
void func_80011000(CPUState* ctx) {
    uint32_t* r = ctx->gpr;
    uint32_t resume = ctx->pc;
    ENTER();
    ctx->pc = 0;
    if (resume == TP_MAIN_LOOP) goto loop;
    if (resume == TP_MAIN_AFTER_CALL) goto after_call;
    g_psx_last_fn_entry = TP_MAIN;
    psx_cpu_charge(4);
    r[PSX_REG_SP] -= 8;
    store(ctx, 0x80011004u, r[PSX_REG_SP] + 4, r[PSX_REG_RA]);
    r[PSX_REG_S0] = 0;
    r[PSX_REG_S1] = 0;
    XFER(ctx, TP_MAIN_LOOP);
loop:
    psx_cpu_charge(4);
    r[PSX_REG_S0] += 3;
    r[PSX_REG_S1] += 1;
    if (r[PSX_REG_S1] < r[PSX_REG_A0]) {
        XFER(ctx, TP_MAIN_LOOP);
        goto loop;
    }
    XFER(ctx, 0x80011020u);
    psx_cpu_charge(2);
    r[PSX_REG_A0] = r[PSX_REG_S0];
    r[PSX_REG_RA] = TP_MAIN_AFTER_CALL;
    JUMP_OUT(ctx, TP_DOUBLE);
after_call:
    psx_cpu_charge(7);
    r[PSX_REG_S2] = r[PSX_REG_V0];
    r[PSX_REG_RA] = load(ctx, r[PSX_REG_SP] + 4);
    r[PSX_REG_SP] += 8;
    JUMP_OUT(ctx, r[PSX_REG_RA]);
}

PSX_GAME_FUNCTION(func_80011100, 0x80011100, 0x80011100, 0x10)
void func_80011100(CPUState* ctx) {
    ENTER();
    ctx->pc = 0;
    g_psx_last_fn_entry = TP_DOUBLE;
    psx_cpu_charge(2);
    ctx->gpr[PSX_REG_V0] = ctx->gpr[PSX_REG_A0] * 2u;
    JUMP_OUT(ctx, ctx->gpr[PSX_REG_RA]);
}

PSX_GAME_FUNCTION(func_80011200, 0x80011200, 0x80011200, 0x40)
PSX_GAME_RESUME(func_80011200, 0x80011220)
void func_80011200(CPUState* ctx) {
    uint32_t* r = ctx->gpr;
    uint32_t resume = ctx->pc;
    ENTER();
    ctx->pc = 0;
    if (resume == TP_RECURSE_RET) goto ret;
    psx_cpu_charge(3);
    if (r[PSX_REG_A0] == 0) {
        r[PSX_REG_V0] = 0;
        JUMP_OUT(ctx, r[PSX_REG_RA]);
    }
    r[PSX_REG_SP] -= 8;
    store(ctx, 0x80011210u, r[PSX_REG_SP] + 4, r[PSX_REG_RA]);
    r[PSX_REG_A0] -= 1;
    r[PSX_REG_RA] = TP_RECURSE_RET;
    JUMP_OUT(ctx, TP_RECURSE);
ret:
    psx_cpu_charge(6);
    r[PSX_REG_RA] = load(ctx, r[PSX_REG_SP] + 4);
    r[PSX_REG_SP] += 8;
    r[PSX_REG_V0] += 1;
    JUMP_OUT(ctx, r[PSX_REG_RA]);
}

/* Interrupt handler: acknowledges what is pending (software interrupts
 * included), counts, clobbers registers the interrupted code must get back,
 * returns with RFE. */
PSX_GAME_FUNCTION(func_80011600, 0x80011600, 0x80011600, 0x40)
void func_80011600(CPUState* ctx) {
    uint32_t* r = ctx->gpr;
    ENTER();
    ctx->pc = 0;
    psx_cpu_charge(12);
    store(ctx, 0x80011604u, TP_HANDLER_COUNT, load(ctx, TP_HANDLER_COUNT) + 1u);
    uint32_t stat = load(ctx, 0x1F801070u);
    store(ctx, 0x8001160Cu, 0x1F801070u, ~stat);
    r[PSX_REG_AT] = 1;
    r[PSX_REG_V0] = 0xBEEFu;
    r[PSX_REG_T0] = 0xDEADu;
    r[PSX_REG_S0] = 0x5EEDu;
    ctx->hi = 7;
    ctx->lo = 9;
    r[PSX_REG_K0] = ctx->cop0[PSX_COP0_EPC];
    ctx->cop0[PSX_COP0_CAUSE] &= ~0x300u; /* software interrupts acknowledged too */
    uint32_t sr = ctx->cop0[PSX_COP0_SR];
    ctx->cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
    psx_rfe_mark_escape();
    JUMP_OUT(ctx, r[PSX_REG_K0]);
}

/* ChangeThread(a0): the kernel-call stub of the game's library. */
PSX_GAME_FUNCTION(func_80011500, 0x80011500, 0x80011500, 0x10)
void func_80011500(CPUState* ctx) {
    uint32_t* r = ctx->gpr;
    ENTER();
    ctx->pc = 0;
    psx_cpu_charge(4);
    r[PSX_REG_A1] = r[PSX_REG_A0];
    r[PSX_REG_A0] = 3;
    psx_syscall(ctx, 0);
    JUMP_OUT(ctx, r[PSX_REG_RA]);
}

PSX_GAME_FUNCTION(func_80011400, 0x80011400, 0x80011400, 0x40)
PSX_GAME_RESUME(func_80011400, 0x80011410)
PSX_GAME_RESUME(func_80011400, 0x80011420)
void func_80011400(CPUState* ctx) {
    uint32_t resume = ctx->pc;
    ENTER();
    ctx->pc = 0;
    if (resume == TP_THREAD0_R1) goto r1;
    if (resume == TP_THREAD0_R2) goto r2;
    psx_cpu_charge(5);
    log_value(ctx, 0x80011400u, 1);
    CHANGE_THREAD(ctx, TP_TCB1, TP_THREAD0_R1);
r1:
    psx_cpu_charge(5);
    log_value(ctx, 0x80011410u, 3);
    CHANGE_THREAD(ctx, TP_TCB1, TP_THREAD0_R2);
r2:
    psx_cpu_charge(3);
    log_value(ctx, 0x80011420u, 5);
    JUMP_OUT(ctx, 0);
}

PSX_GAME_FUNCTION(func_80011300, 0x80011300, 0x80011300, 0x40)
PSX_GAME_RESUME(func_80011300, 0x80011310)
PSX_GAME_RESUME(func_80011300, 0x80011320)
void func_80011300(CPUState* ctx) {
    uint32_t resume = ctx->pc;
    ENTER();
    ctx->pc = 0;
    if (resume == TP_THREAD1_R1) goto r1;
    if (resume == TP_THREAD1_R2) goto r2;
    psx_cpu_charge(5);
    log_value(ctx, 0x80011300u, 2);
    CHANGE_THREAD(ctx, TP_TCB0, TP_THREAD1_R1);
r1:
    psx_cpu_charge(5);
    log_value(ctx, 0x80011310u, 4);
    CHANGE_THREAD(ctx, TP_TCB0, TP_THREAD1_R2);
r2:
    psx_cpu_charge(3);
    log_value(ctx, 0x80011320u, 6);
    JUMP_OUT(ctx, 0);
}

/* Tight loop of four guest instructions per pass, for the benchmark. */
PSX_GAME_FUNCTION(func_80011700, 0x80011700, 0x80011700, 0x20)
void func_80011700(CPUState* ctx) {
    uint32_t* r = ctx->gpr;
    ENTER();
    ctx->pc = 0;
    psx_cpu_charge(1);
    r[PSX_REG_T0] = 0;
    XFER(ctx, 0x80011704u);
    do {
        psx_cpu_charge(4);
        r[PSX_REG_T0] += 1;
        r[9] += r[PSX_REG_T0];
        XFER(ctx, r[PSX_REG_T0] < r[PSX_REG_A0] ? 0x80011704u : 0x80011714u);
    } while (r[PSX_REG_T0] < r[PSX_REG_A0]);
    JUMP_OUT(ctx, r[PSX_REG_RA]);
}

PSX_GAME_FUNCTION(func_80011B40, 0x80011B40, 0x80011B40, 0x40)
void func_80011B40(CPUState* ctx) {
    uint32_t* r = ctx->gpr;
    ENTER();
    ctx->pc = 0;
    psx_cpu_charge(1);
    r[PSX_REG_T0] = 0;
    XFER(ctx, 0x80011B44u);
    do {
        psx_cpu_charge(4);
        r[PSX_REG_T0] += 1;
        r[9] += r[PSX_REG_T0];
        if ((r[PSX_REG_T0] & 15u) == 0) {
            XFER(ctx, 0x80011B54u);
            psx_cpu_charge(6);
            uint32_t slot = (r[PSX_REG_T0] >> 4) & 15u;
            store(ctx, 0x80011B5Cu, 0x1F801074u, load(ctx, TP_MASK_TABLE + 4u * slot));
            uint32_t sw = load(ctx, TP_MASK_TABLE + 64u + 4u * slot) & 0x300u;
            ctx->cop0[PSX_COP0_CAUSE] = (ctx->cop0[PSX_COP0_CAUSE] & ~0x300u) | sw;
        }
        XFER(ctx, r[PSX_REG_T0] < r[PSX_REG_A0] ? 0x80011B44u : 0x80011B70u);
    } while (r[PSX_REG_T0] < r[PSX_REG_A0]);
    JUMP_OUT(ctx, r[PSX_REG_RA]);
}

PSX_GAME_FUNCTION(func_80011B80, 0x80011B80, 0x80011B80, 0x10)
void func_80011B80(CPUState* ctx) {
    uint32_t* r = ctx->gpr;
    ENTER();
    ctx->pc = 0;
    do {
        psx_cpu_charge(4 + 2);
        r[PSX_REG_V0] = load(ctx, TP_HANDLER_COUNT);
        XFER(ctx, r[PSX_REG_V0] < r[PSX_REG_A0] ? TP_POLL : 0x80011B8Cu);
    } while (r[PSX_REG_V0] < r[PSX_REG_A0]);
    JUMP_OUT(ctx, r[PSX_REG_RA]);
}

/* The kernel's current thread: word 0x108 names the process control block,
 * whose first word is the current TCB. */
static uint32_t current_tcb(CPUState* ctx) { return load(ctx, load(ctx, 0x108u)); }

/* What the kernel's exception entry does: the interrupted registers and the
 * EPC as resume point go into the current thread's TCB (k0 already holds the
 * handler address). */
static void save_interrupted_context(CPUState* ctx, uint32_t pc) {
    uint32_t t = current_tcb(ctx);
    for (uint32_t i = 1; i < 32; ++i) {
        if (i != PSX_REG_K0) store(ctx, pc, t + 8u + 4u * i, ctx->gpr[i]);
    }
    store(ctx, pc, t + PSX_TCB_RESUME_PC, ctx->cop0[PSX_COP0_EPC]);
    store(ctx, pc, t + PSX_TCB_HI, ctx->hi);
    store(ctx, pc, t + PSX_TCB_LO, ctx->lo);
    store(ctx, pc, t + PSX_TCB_SR, ctx->cop0[PSX_COP0_SR]);
}

static void acknowledge_and_count(CPUState* ctx, uint32_t pc) {
    store(ctx, pc, TP_HANDLER_COUNT, load(ctx, TP_HANDLER_COUNT) + 1u);
    store(ctx, pc + 4u, 0x1F801070u, ~load(ctx, 0x1F801070u));
}

static void rfe(CPUState* ctx) {
    uint32_t sr = ctx->cop0[PSX_COP0_SR];
    ctx->cop0[PSX_COP0_SR] = (sr & ~0xFu) | ((sr >> 2) & 0xFu);
    psx_rfe_mark_escape();
}

PSX_GAME_FUNCTION(func_80011800, 0x80011800, 0x80011800, 0x80)
PSX_GAME_RESUME(func_80011800, 0x80011840)
void func_80011800(CPUState* ctx) {
    uint32_t* r = ctx->gpr;
    uint32_t resume = ctx->pc;
    ENTER();
    ctx->pc = 0;
    if (resume == TP_KRETURN) goto kreturn;
    psx_cpu_charge(40);
    save_interrupted_context(ctx, 0x80011800u);
    acknowledge_and_count(ctx, 0x80011810u);
    {
        uint32_t wake = load(ctx, TP_WAKE_TCB);
        if (wake) {
            log_value(ctx, 0x80011820u, 0x30);
            store(ctx, 0x80011828u, load(ctx, 0x108u), wake);
            store(ctx, 0x8001182Cu, TP_WAKE_TCB, 0);
        }
    }
    XFER(ctx, TP_KRETURN);
kreturn:
    psx_cpu_charge(40);
    {
        uint32_t t = current_tcb(ctx);
        for (uint32_t i = 1; i < 32; ++i) {
            if (i != PSX_REG_K0) r[i] = load(ctx, t + 8u + 4u * i);
        }
        ctx->hi = load(ctx, t + PSX_TCB_HI);
        ctx->lo = load(ctx, t + PSX_TCB_LO);
        r[PSX_REG_K0] = load(ctx, t + PSX_TCB_RESUME_PC);
    }
    rfe(ctx);
    JUMP_OUT(ctx, r[PSX_REG_K0]);
}

PSX_GAME_FUNCTION(func_80011900, 0x80011900, 0x80011900, 0x80)
PSX_GAME_RESUME(func_80011900, 0x80011940)
void func_80011900(CPUState* ctx) {
    uint32_t* r = ctx->gpr;
    uint32_t resume = ctx->pc;
    ENTER();
    ctx->pc = 0;
    if (resume == TP_CT_HANDLER_AFTER) goto after;
    psx_cpu_charge(40);
    save_interrupted_context(ctx, 0x80011900u);
    store(ctx, 0x80011904u, TP_HANDLER_SAVE, r[PSX_REG_A0]);
    store(ctx, 0x80011908u, TP_HANDLER_SAVE + 4u, r[PSX_REG_A1]);
    store(ctx, 0x8001190Cu, TP_HANDLER_SAVE + 8u, ctx->cop0[PSX_COP0_EPC]);
    acknowledge_and_count(ctx, 0x80011910u);
    log_value(ctx, 0x80011920u, 0x10);
    r[PSX_REG_A0] = 3;
    r[PSX_REG_A1] = load(ctx, TP_WAKE_TCB);
    psx_cyc_batch_flush();
    ctx->pc = TP_CT_HANDLER_SYSCALL;
    if (psx_syscall(ctx, 0)) {
        psx_cyc_bb_defer_end();
        return;
    }
after:
    psx_cpu_charge(8);
    log_value(ctx, 0x80011940u, 0x11);
    r[PSX_REG_A0] = load(ctx, TP_HANDLER_SAVE);
    r[PSX_REG_A1] = load(ctx, TP_HANDLER_SAVE + 4u);
    r[PSX_REG_K0] = load(ctx, TP_HANDLER_SAVE + 8u);
    rfe(ctx);
    JUMP_OUT(ctx, r[PSX_REG_K0]);
}

PSX_GAME_FUNCTION(func_80011A00, 0x80011A00, 0x80011A00, 0x20)
PSX_GAME_RESUME(func_80011A00, 0x80011A10)
void func_80011A00(CPUState* ctx) {
    uint32_t resume = ctx->pc;
    ENTER();
    ctx->pc = 0;
    if (resume == TP_WORKER_R1) goto r1;
    psx_cpu_charge(5);
    log_value(ctx, 0x80011A00u, 0x20);
    CHANGE_THREAD(ctx, TP_TCB0, TP_WORKER_R1);
r1:
    psx_cpu_charge(3);
    log_value(ctx, 0x80011A10u, 0x21);
    JUMP_OUT(ctx, 0);
}

PSX_GAME_FUNCTION(func_80011A40, 0x80011A40, 0x80011A40, 0x10)
void func_80011A40(CPUState* ctx) {
    ENTER();
    ctx->pc = 0;
    psx_cpu_charge(3);
    log_value(ctx, 0x80011A40u, ctx->gpr[PSX_REG_S2]);
    JUMP_OUT(ctx, 0);
}

PSX_GAME_FUNCTION(func_80011A80, 0x80011A80, 0x80011A80, 0x8)
void func_80011A80(CPUState* ctx) {
    ENTER();
    ctx->pc = 0;
    psx_cpu_charge(2);
    JUMP_OUT(ctx, PSX_EXC_SENTINEL);
}

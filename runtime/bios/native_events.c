/* Kernel events, the interrupt handler chains and the exception return of
 * the native kernel, all on the kernel's tables in guest RAM: event control
 * blocks (28 bytes), thread control blocks (192 bytes) and the four priority
 * chains of handler nodes (16 bytes: next, second function, first function). */
#include "psx_irq.h"
#include "runtime/bios/native_kernel_internal.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/interp/dirty_dispatch.h"

enum {
    EV_CLASS = 0, EV_STATUS = 4, EV_SPEC = 8, EV_MODE = 12, EV_FUNC = 16, EV_SIZE = 28,
    EV_FREE = 0, EV_DISABLED = 0x1000, EV_ENABLED = 0x2000, EV_DELIVERED = 0x4000,
    MODE_CALL = 0x1000, MODE_MARK = 0x2000,
    I_STAT_ADDR = 0x1F801070u, I_MASK_ADDR = 0x1F801074u,
    TCB_V0 = 8 + 4 * PSX_REG_V0, TCB_A0 = 8 + 4 * PSX_REG_A0, TCB_A1 = 8 + 4 * PSX_REG_A1
};

static uint32_t pending_irqs(CPUState* ctx) { return nk_rw(ctx, I_STAT_ADDR) & nk_rw(ctx, I_MASK_ADDR); }

uint32_t nk_call_guest(CPUState* ctx, uint32_t function) {
    NK_RA(ctx) = 0x80000000u | PSX_NK_CALLBACK_RETURN;
    const uint32_t phase = g_exec_phase;
    g_exec_phase = 3;
    psx_dispatch_call(ctx, function, 0x80000000u | PSX_NK_CALLBACK_RETURN);
    g_exec_phase = phase;
    return NK_V0(ctx);
}

/* ------------------------------------------------------------- events */

void hle_deliver_event(CPUState* ctx, uint32_t evcb, uint32_t count, uint32_t ret) {
    const uint32_t cls = NK_A0(ctx), spec = NK_A1(ctx);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t b = evcb + EV_SIZE * i;
        if (nk_rw(ctx, b + EV_STATUS) != EV_ENABLED || nk_rw(ctx, b + EV_CLASS) != cls ||
            nk_rw(ctx, b + EV_SPEC) != spec)
            continue;
        const uint32_t mode = nk_rw(ctx, b + EV_MODE);
        if (mode == MODE_MARK) {
            nk_ww(ctx, b + EV_STATUS, EV_DELIVERED);
        } else if (mode == MODE_CALL) {
            const uint32_t func = nk_rw(ctx, b + EV_FUNC);
            if (func == 0) continue;
            const uint32_t ra = NK_RA(ctx);
            const uint32_t phase = g_exec_phase;
            NK_RA(ctx) = ret;
            g_exec_phase = 3;
            psx_dispatch_call(ctx, func, ret);
            g_exec_phase = phase;
            NK_RA(ctx) = ra;
        }
    }
    NK_V0(ctx) = 0;
    nk_charge(36 + 12 * count);
}

void hle_undeliver_event(CPUState* ctx, uint32_t evcb, uint32_t count, uint32_t cls, uint32_t spec) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t b = evcb + EV_SIZE * i;
        if (nk_rw(ctx, b + EV_STATUS) == EV_DELIVERED && nk_rw(ctx, b + EV_CLASS) == cls &&
            nk_rw(ctx, b + EV_SPEC) == spec && nk_rw(ctx, b + EV_MODE) == MODE_MARK)
            nk_ww(ctx, b + EV_STATUS, EV_ENABLED);
    }
}

static void hle_set_event_status(CPUState* ctx, uint32_t evcb, uint32_t status) {
    const uint32_t b = evcb + EV_SIZE * (NK_A0(ctx) & 0xFFFFu);
    if (nk_rw(ctx, b + EV_STATUS) != 0) nk_ww(ctx, b + EV_STATUS, status);
    NK_V0(ctx) = 1;
    nk_charge(40);
}

int hle_service_b0(CPUState* ctx, uint32_t fn) {
    const uint32_t evcb = nk_rw(ctx, 0xA0000000u | PSX_NK_EVCB_TABLE_WORD);
    const uint32_t count = nk_rw(ctx, 0xA0000000u | PSX_NK_EVCB_SIZE_WORD) / EV_SIZE;
    if (evcb == 0 || count < 1 || count > 4096) return 0;
    switch (fn) {
    case 0x07: {
        uint32_t ret = NK_RA(ctx);
        /* The BIOS-assisted mode hands handlers the BIOS's own return point
         * and declines when it has neither; the native kernel always uses
         * the caller's return address. */
        if (!psx_bios_hle_native_kernel()) {
            if (psx_bios_image.deliver_event_ret != 0) ret = psx_bios_image.deliver_event_ret;
            if (ret == 0) return 0;
        }
        hle_deliver_event(ctx, evcb, count, ret);
        return 1;
    }
    case 0x08:
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t b = evcb + EV_SIZE * i;
            if (nk_rw(ctx, b + EV_STATUS) != EV_FREE) continue;
            nk_ww(ctx, b + EV_CLASS, NK_A0(ctx));
            nk_ww(ctx, b + EV_SPEC, NK_A1(ctx));
            nk_ww(ctx, b + EV_MODE, NK_A2(ctx));
            nk_ww(ctx, b + EV_FUNC, NK_A3(ctx));
            nk_ww(ctx, b + EV_STATUS, EV_DISABLED);
            NK_V0(ctx) = 0xF1000000u | i;
            nk_charge(40 + 6 * (i + 1));
            return 1;
        }
        NK_V0(ctx) = 0xFFFFFFFFu;
        nk_charge(40 + 6 * count);
        return 1;
    case 0x09:
        nk_ww(ctx, evcb + EV_SIZE * (NK_A0(ctx) & 0xFFFFu) + EV_STATUS, EV_FREE);
        NK_V0(ctx) = 1;
        nk_charge(36);
        return 1;
    case 0x0B: {
        const uint32_t b = evcb + EV_SIZE * (NK_A0(ctx) & 0xFFFFu);
        const int fired = nk_rw(ctx, b + EV_STATUS) == EV_DELIVERED;
        if (fired) nk_ww(ctx, b + EV_STATUS, EV_ENABLED);
        NK_V0(ctx) = fired ? 1u : 0u;
        nk_charge(40);
        return 1;
    }
    case 0x0C:
        hle_set_event_status(ctx, evcb, EV_ENABLED);
        return 1;
    case 0x0D:
        hle_set_event_status(ctx, evcb, EV_DISABLED);
        return 1;
    case 0x20:
        hle_undeliver_event(ctx, evcb, count, NK_A0(ctx), NK_A1(ctx));
        NK_V0(ctx) = 0;
        nk_charge(36 + 12 * count);
        return 1;
    default:
        return 0;
    }
}

void psx_native_bios_event(CPUState* ctx, uint32_t cls, uint32_t spec, int deliver) {
    const uint32_t evcb = nk_rw(ctx, 0xA0000000u | PSX_NK_EVCB_TABLE_WORD);
    const uint32_t size = nk_rw(ctx, 0xA0000000u | PSX_NK_EVCB_SIZE_WORD);
    if (evcb == 0 || size == 0 || size % EV_SIZE != 0 || !nk_in_ram(evcb, size)) return;
    if (deliver) {
        NK_A0(ctx) = cls;
        NK_A1(ctx) = spec;
        hle_deliver_event(ctx, evcb, size / EV_SIZE, 0x80000000u | PSX_NK_CALLBACK_RETURN);
    } else {
        hle_undeliver_event(ctx, evcb, size / EV_SIZE, cls, spec);
    }
}

void native_wait_event(CPUState* ctx, int resume) {
    uint32_t block;
    if (resume) {
        block = ctx->gpr[PSX_REG_V1];
    } else {
        const uint32_t evcb = nk_rw(ctx, 0xA0000000u | PSX_NK_EVCB_TABLE_WORD);
        block = evcb + EV_SIZE * (NK_A0(ctx) & 0xFFFFu);
    }
    if (!nk_in_ram(block, EV_SIZE)) native_bios_unavailable(ctx, 0xB0u, 0x0Au);
    const uint32_t status = nk_rw(ctx, block + EV_STATUS);
    uint32_t result = 0;
    if (resume || status == EV_ENABLED || status == EV_DELIVERED) {
        ctx->gpr[PSX_REG_V1] = block;
        const uint32_t at = 0x80000000u | PSX_NK_WAIT_RESUME;
        while (nk_rw(ctx, block + EV_STATUS) != EV_DELIVERED) {
            /* Nothing happens until the next event the guest can observe. */
            ctx->pc = at;
            uint32_t idle = psx_idle_cycles_to_next_observable_event();
            psx_advance_cycles(idle ? idle : 1u);
            psx_check_interrupts_at(ctx, at);
            if (ctx->pc == 0) ctx->pc = at;
            /* Control went elsewhere (a thread switch); the wait goes on when
             * the guest comes back to the resume point. */
            if (ctx->pc != at) return;
        }
        nk_ww(ctx, block + EV_STATUS, EV_ENABLED);
        result = 1;
    }
    NK_V0(ctx) = result;
    ctx->pc = NK_RA(ctx);
    nk_charge(40);
}

/* ----------------------------------------------------- exception return */

void native_exception_return(CPUState* ctx) {
    NK_A0(ctx) = 3;
    NK_A1(ctx) = psx_sched_current_tcb(ctx);
    psx_syscall(ctx, 0);
    trap_crashf("native exception return did not leave the exception");
}

/* A built-in handler address of a chain node or a dispatch: 0xA120 + 8i
 * (second half) and 0xA124 + 8i (first half), marked. */
static int builtin_at(CPUState* ctx, uint32_t address) {
    const uint32_t p = address & 0x1FFFFFFFu;
    return p >= PSX_NK_BUILTIN_HANDLERS && p <= PSX_NK_BUILTIN_HANDLERS + 0x37u && (p & 3u) == 0 &&
           nk_rw(ctx, p) == PSX_NK_MARKER;
}

static uint32_t run_handler(CPUState* ctx, uint32_t function) {
    if (builtin_at(ctx, function)) {
        const uint32_t p = function & 0x1FFFFFFFu;
        return native_builtin_irq_call(ctx, (p - PSX_NK_BUILTIN_HANDLERS) / 8u, (p >> 2) & 1u);
    }
    return nk_call_guest(ctx, function);
}

static uint32_t syscall_verifier(CPUState* ctx) {
    const uint32_t tcb = psx_sched_current_tcb(ctx);
    if (tcb == 0 || !nk_in_ram(tcb, PSX_TCB_SIZE)) trap_crashf("native syscall verifier: invalid current thread");
    const uint32_t c = nk_rw(ctx, tcb + PSX_TCB_CAUSE) & 0x3Cu;
    if (c == 0) return 0;
    if (c != 0x20u) trap_crashf("native syscall verifier: unsupported exception %02x", c);
    nk_ww(ctx, tcb + PSX_TCB_RESUME_PC, nk_rw(ctx, tcb + PSX_TCB_RESUME_PC) + 4u);
    const uint32_t sr = nk_rw(ctx, tcb + PSX_TCB_SR);
    switch (nk_rw(ctx, tcb + TCB_A0)) {
    case 0:
        break;
    case 1:
        nk_ww(ctx, tcb + TCB_V0, (sr & 0x404u) == 0x404u ? 1u : 0u);
        nk_ww(ctx, tcb + PSX_TCB_SR, sr & ~0x404u);
        break;
    case 2:
        nk_ww(ctx, tcb + PSX_TCB_SR, sr | 0x404u);
        break;
    case 3: {
        const uint32_t target = nk_rw(ctx, tcb + TCB_A1);
        const uint32_t current_word = nk_rw(ctx, PSX_NK_PROCESS_WORD);
        if (!nk_in_ram(target, PSX_TCB_SIZE) || !nk_in_ram(current_word, 4))
            trap_crashf("native syscall verifier: invalid thread target");
        nk_ww(ctx, current_word, target);
        nk_ww(ctx, tcb + TCB_V0, 1);
        break;
    }
    default:
        NK_RA(ctx) = 0x80000000u | PSX_NK_CALLBACK_RETURN;
        psx_native_bios_event(ctx, 0xF0000010u, 0x4000u, 1);
        break;
    }
    native_exception_return(ctx);
}

uint32_t native_builtin_irq_call(CPUState* ctx, uint32_t index, uint32_t half) {
    static const uint32_t counter_mask[4] = {0x10u, 0x20u, 0x40u, 0x01u};
    if (index < 4) {
        const uint32_t mask = counter_mask[index];
        if (half) {
            if (!(pending_irqs(ctx) & mask)) return 0;
            NK_RA(ctx) = 0x80000000u | PSX_NK_CALLBACK_RETURN;
            psx_native_bios_event(ctx, 0xF2000000u + index, 2, 1);
            return 1;
        }
        if (nk_rw(ctx, PSX_NKV_RCNT_AUTOCLEAR + 4u * index) == 0) return 0;
        nk_ww(ctx, I_STAT_ADDR, ~mask);
        native_exception_return(ctx);
    }
    if (index == 4 && half) {
        /* Timer 2 (bit 6) delivers the class of timer 1, as the console's
         * kernel does. */
        static const uint8_t bits[11] = {2, 9, 1, 10, 8, 0, 4, 5, 6, 7, 3};
        static const uint8_t classes[11] = {3, 9, 2, 10, 11, 1, 5, 6, 6, 8, 4};
        for (int i = 0; i < 11; ++i) {
            const uint32_t bit = 1u << bits[i];
            if (!(pending_irqs(ctx) & bit)) continue;
            NK_RA(ctx) = 0x80000000u | PSX_NK_CALLBACK_RETURN;
            psx_native_bios_event(ctx, 0xF0000000u + classes[i], 0x1000u, 1);
            if (nk_rw(ctx, PSX_NKV_IRQ_AUTOACK + 4u * bits[i]) != 0) nk_ww(ctx, I_STAT_ADDR, ~bit);
        }
        return 0;
    }
    if (index == 5 && half) return syscall_verifier(ctx);
    if (index == 6) {
        if (half) return pending_irqs(ctx) & 1u;
        psx_native_card_vblank(ctx);
        return 0;
    }
    return 0;
}

void native_exception_entry(CPUState* ctx, int continuation) {
    if (continuation) {
        const uint32_t tcb = psx_sched_current_tcb(ctx);
        if (tcb == 0 || !psx_get_in_exception() || !nk_in_ram(tcb, PSX_TCB_SIZE))
            trap_crashf("native exception continuation without a live TCB");
        NK_V0(ctx) = nk_rw(ctx, tcb + TCB_V0);
    }
    const uint32_t tcb = psx_sched_current_tcb(ctx);
    if (tcb == 0 || !psx_get_in_exception()) trap_crashf("native exception entry without an active TCB");
    const uint32_t sr = ctx->cop0[PSX_COP0_SR];
    ctx->cop0[PSX_COP0_SR] = (sr & ~0x3Fu) | ((sr >> 2) & 0xFu);
    psx_sched_save_context(ctx, tcb, ctx->cop0[PSX_COP0_EPC]);
    ctx->cop0[PSX_COP0_SR] = sr;
    if (nk_rw(ctx, PSX_NKV_CD_HANDLERS) != 0 && (pending_irqs(ctx) & 0xCu))
        trap_crashf("native BIOS CD IRQ provider gap: kernel CD handlers still active");
    ctx->gpr[PSX_REG_GP] = 0;
    ctx->gpr[PSX_REG_SP] = ctx->gpr[PSX_REG_FP] = 0x80000000u | PSX_NK_EXC_STACK;

    const uint32_t limit = g_psx_ram_size / 4u;
    for (uint32_t p = 0; p < 4; ++p) {
        const uint32_t table = nk_rw(ctx, PSX_NK_PRIORITY_TABLE_WORD);
        if (table == 0) continue;
        if (!nk_in_ram(table, 32)) trap_crashf("native IRQ: invalid priority table");
        uint32_t node = nk_rw(ctx, table + 8u * p);
        for (uint32_t k = 0; node != 0 && k < limit; ++k) {
            if ((node & 3u) || !nk_in_ram(node, 12)) trap_crashf("native IRQ: invalid handler chain at priority %u", p);
            const uint32_t second = nk_rw(ctx, node + 4), first = nk_rw(ctx, node + 8);
            if (first != 0) {
                const uint32_t v = run_handler(ctx, first);
                if (v != 0 && second != 0) {
                    NK_A0(ctx) = v;
                    run_handler(ctx, second);
                }
            }
            node = nk_rw(ctx, node);
        }
    }

    const uint32_t exit = nk_rw(ctx, PSX_NKV_CUSTOM_EXIT);
    if (exit == 0) native_exception_return(ctx);
    if (!nk_in_ram(exit, 48))
        trap_crashf("native IRQ provider gap: no usable custom exception hook (I_STAT=%04x I_MASK=%04x)",
                 nk_rw(ctx, I_STAT_ADDR) & 0xFFFFu, nk_rw(ctx, I_MASK_ADDR) & 0xFFFFu);
    NK_A0(ctx) = exit;
    NK_A1(ctx) = 1;
    if (nk_longjmp(ctx) != 2) trap_crashf("native exception hook failed to restore its jump buffer");
    psx_restore_state_escape();
    trap_crashf("native exception hook failed to restore its jump buffer");
}

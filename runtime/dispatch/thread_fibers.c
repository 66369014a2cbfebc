/* The fiber scheduler: every guest thread that has run gets a host fiber on
 * which its translated code keeps its own native stack, so a switched-out
 * thread simply stays suspended inside its SYSCALL. Everything runs on the
 * emulation thread; fibers only interleave, at ChangeThread and when a
 * thread's code ends. */
#include <setjmp.h>
#include "runtime/core/switches.h"
#include <stdlib.h>
#include <string.h>

#include "platform/fiber.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dispatch/irq_delivery.h"

enum { HOST_THREADS = 32 };

typedef struct PsxHostThread {
    uint32_t tcb;
    PsxFiber fiber;
    PsxFiber return_fiber;
    uint32_t next_tcb;
    CPUState* ctx;
    uint32_t used;
    uint32_t own_fiber;
    uint32_t done;
} PsxHostThread;

static PsxHostThread s_host_threads[HOST_THREADS];
static PsxFiber s_main_fiber;
static int s_stack_kib = -1;

static size_t fiber_stack_bytes(void) {
    if (s_stack_kib < 0) {
        const char* v = psx_switch(PSX_SW_FIBER_STACK_KB);
        if (!v || !*v) {
            s_stack_kib = 1024;
        } else {
            long kib = strtol(v, NULL, 10);
            s_stack_kib = kib <= 255 ? 256 : (kib > 1048576 ? 1048576 : (int)kib);
        }
    }
    return (size_t)s_stack_kib * 1024u;
}

static PsxHostThread* find_record(uint32_t tcb) {
    for (int i = 0; i < HOST_THREADS; ++i) {
        if (s_host_threads[i].used && s_host_threads[i].tcb == tcb) return &s_host_threads[i];
    }
    return NULL;
}

/* Two records hold one fiber when a thread switched away while the kernel
 * named another thread as current: that record took the running fiber too.
 * A fiber is freed only once no other record holds it. */
static int held_by_another_record(const PsxHostThread* rec, PsxFiber fiber) {
    for (int i = 0; i < HOST_THREADS; ++i) {
        if (&s_host_threads[i] != rec && s_host_threads[i].used && s_host_threads[i].fiber == fiber) return 1;
    }
    return 0;
}

static void release_own_fiber(PsxHostThread* rec, PsxFiber running) {
    if (rec->own_fiber && rec->fiber && rec->fiber != running && !held_by_another_record(rec, rec->fiber)) {
        psx_fiber_destroy(rec->fiber);
    }
    rec->fiber = NULL;
}

static PsxHostThread* take_free_record(void) {
    for (int i = 0; i < HOST_THREADS; ++i) {
        if (!s_host_threads[i].used) {
            memset(&s_host_threads[i], 0, sizeof s_host_threads[i]);
            return &s_host_threads[i];
        }
    }
    trap_crash("BIOS thread fiber table full");
}

void psx_thread_fiber_entry(void* param);

static void start_fresh_fiber(PsxHostThread* rec, uint32_t tcb, CPUState* ctx) {
    rec->tcb = tcb;
    rec->ctx = ctx;
    rec->used = 1;
    rec->own_fiber = 1;
    rec->done = 0;
    rec->return_fiber = NULL;
    rec->next_tcb = 0;
    rec->fiber = psx_fiber_create(fiber_stack_bytes(), psx_thread_fiber_entry, rec);
    if (!rec->fiber) trap_crash("psx_fiber_create failed for BIOS thread");
}

/* After a switch back: a parked exception long jump of this fiber goes first,
 * then a return to the lobby that another fiber handed over. */
static int resumed(CPUState* ctx, uint32_t cur, int cur_was_in_use) {
    if (cur_was_in_use && psx_tcb_valid(ctx, cur)) {
        psx_sched_set_current_tcb(ctx, cur);
        psx_restore_context_from_tcb(ctx, cur);
    }
    if (psx_exception_owned_by_current_fiber()) {
        uint32_t v = psx_exception_take_parked_longjmp();
        if (v) deferred_exception_longjmp((int)v);
    }
    if (!psx_get_in_exception()) psx_scheduler_take_lobby_request();
    ctx->pc = 0;
    return 0;
}

int psx_fiber_change_thread(CPUState* ctx, uint32_t nt) {
    ds_note_thread_switch();
    uint32_t cur = psx_sched_current_tcb(ctx);
    if (!psx_tcb_valid(ctx, cur) || !psx_tcb_valid(ctx, nt)) return psx_thread_exception_return(ctx);
    if (nt == cur) {
        ctx->pc = 0;
        return 0;
    }
    if (overlay_loader_shadow_native_thread_switch_bail()) return 1;
    if (!s_main_fiber) {
        s_main_fiber = psx_fiber_convert_thread();
        if (!s_main_fiber) trap_crash("psx_fiber_convert_thread failed");
    }
    PsxFiber running = psx_fiber_current();
    PsxHostThread* cur_rec = find_record(cur);
    if (!cur_rec) cur_rec = take_free_record();
    /* The record is taken over by the running fiber: a fiber of its own that
     * is not the one running could never be switched to again. */
    release_own_fiber(cur_rec, running);
    cur_rec->fiber = running;
    cur_rec->tcb = cur;
    cur_rec->ctx = ctx;
    cur_rec->used = 1;
    cur_rec->own_fiber = running != s_main_fiber;
    cur_rec->done = 0;

    uint32_t status = ctx->read_word(cur);
    if (status == PSX_TCB_STATUS_IN_USE || status == PSX_TCB_STATUS_FREE) {
        psx_save_context_to_tcb(ctx, cur, ctx->gpr[PSX_REG_RA]);
    }
    if (status == PSX_TCB_STATUS_FREE) cur_rec->done = 1;
    int cur_was_in_use = status == PSX_TCB_STATUS_IN_USE;

    PsxHostThread* rec = find_record(nt);
    if (ctx->read_word(nt) != PSX_TCB_STATUS_IN_USE) return psx_thread_exception_return(ctx);
    if (!rec) {
        start_fresh_fiber(take_free_record(), nt, ctx);
        rec = find_record(nt);
    } else if (!rec->fiber) {
        start_fresh_fiber(rec, nt, ctx);
    } else if (rec->done) {
        release_own_fiber(rec, running);
        start_fresh_fiber(rec, nt, ctx);
    }
    rec->return_fiber = running;
    rec->next_tcb = cur;
    psx_sched_set_current_tcb(ctx, nt);
    psx_restore_context_from_tcb(ctx, nt);
    psx_fiber_switch(rec->fiber);
    return resumed(ctx, cur, cur_was_in_use);
}

void psx_thread_fiber_entry(void* param) {
    PsxHostThread* rec = (PsxHostThread*)param;
    CPUState* ctx = rec->ctx;
    psx_sched_set_current_tcb(ctx, rec->tcb);
    uint32_t pc = psx_restore_context_from_tcb(ctx, rec->tcb);
    if (pc == PSX_EXC_SENTINEL) {
        trap_crashf("fatal: exception sentinel 0x%08X persisted in TCB 0x%08X resume PC (%s)", PSX_EXC_SENTINEL,
                    rec->tcb, "thread_fiber_entry dispatch");
    }
    if (pc) psx_dispatch(ctx, pc);
    rec->done = 1;
    if (!rec->return_fiber) trap_crash("BIOS thread fiber returned with no scheduler target");
    if (psx_tcb_valid(ctx, rec->next_tcb)) {
        psx_sched_set_current_tcb(ctx, rec->next_tcb);
        psx_restore_context_from_tcb(ctx, rec->next_tcb);
    }
    psx_fiber_switch(rec->return_fiber);
    trap_crash("BIOS thread fiber returned with no scheduler target");
}

void psx_thread_fibers_reset_for_test(void) {
    PsxFiber running = psx_fiber_current();
    for (int i = 0; i < HOST_THREADS; ++i) release_own_fiber(&s_host_threads[i], running);
    memset(s_host_threads, 0, sizeof s_host_threads);
    s_stack_kib = -1;
    s_main_fiber = NULL;
}

PsxFiber psx_thread_fibers_main(void) { return s_main_fiber; }

size_t psx_thread_fiber_stack_bytes(void) { return fiber_stack_bytes(); }

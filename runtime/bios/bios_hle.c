/* BIOS HLE modes and the kernel dispatch hook. The dispatcher asks the hook
 * about every target before it looks the target up; in native-kernel mode
 * the hook answers the call vectors, the stubs and sinks of the call tables,
 * the exception entry and the built-in interrupt handlers, each only while
 * the guest has left the native kernel's words there as the boot laid them
 * down. */
#include <string.h>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/native_kernel_internal.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/dispatch/traps.h"
#include "runtime/interp/fntrace.h"
#include "runtime/core/ring_clear.h"

PsxBiosHleHookFn g_psx_bios_hle_hook;

const PsxNativeBiosTables psx_native_bios_tables = {
    {
        {0xA0u, 0x200u, 192u, 0x9000u, 0x8E00u, 0x8F00u},
        {0xB0u, 0x500u, 96u, 0x9900u, 0x8E10u, 0x8F20u},
        {0xC0u, 0x680u, 32u, 0x9D80u, 0x8E20u, 0x8F40u},
    },
    {0x3C020001u, 0x8C42B098u},
    {{0x14u, 0x65u}, {0x24u, 0x66u}, {0x28u, 0x67u}, {0x1Cu, 0x68u}, {0x34u, 0x69u}, {0x38u, 0x6Au}, {0x3Cu, 0x6Du}},
    {0x10u, 0x20u, 0x40u, 0x80u, 0x8000u},
    0x40000400u,
    0u,
};

static int s_native_kernel_on;
static int s_call_hle_on;
static int s_boot_skip_on;
static int s_shell_skipped;

static PsxHleRecord s_ring[PSX_HLE_RING_SIZE];
static uint64_t s_ring_seq;

enum { ROW_A0 = 0, ROW_B0 = 1, ROW_C0 = 2, SYSINFO_FN = 0x9D };

uint32_t psx_native_stub_address(const PsxNativeBiosRow* row, uint32_t n) {
    if (row->vector == 0xA0u && n == SYSINFO_FN) return 0x80000000u | PSX_NK_SYSINFO_STUB;
    return 0x80000000u + row->stub_base + 12u * n;
}

/* ---------------------------------------------------------------- modes */

/* The event interface was written against one Zovirarodu build; its digest
 * comes with the translated BIOS (empty until then, so nothing matches). */
static int sha_is_builtin(const char* sha) {
    const char* builtin = Zovirarodu_psx_bios_image.sha256;
    return sha && builtin && strlen(builtin) == 64 && strcmp(sha, builtin) == 0;
}

int psx_bios_hle_event_abi_supported(void) {
    if (psx_bios_image.deliver_event_ret != 0) return 1;
    return sha_is_builtin(psx_bios_image.sha256);
}

void psx_bios_hle_configure(int enable, int boot_skip) {
    s_native_kernel_on = 0;
    const PsxBiosImage* img = &psx_bios_image;
    if (!enable || (img->deliver_event_ret == 0 && (!img->sha256 || !*img->sha256))) {
        s_call_hle_on = 0;
    } else {
        s_call_hle_on = img->deliver_event_ret != 0 ? 1 : sha_is_builtin(img->sha256);
    }
    if (boot_skip && img->shell_entry_phys != 0) {
        s_boot_skip_on = 1;
        s_shell_skipped = 0;
    } else {
        s_boot_skip_on = 0;
        s_shell_skipped = 0;
    }
    psx_set_bios_hle_hook((s_call_hle_on || s_boot_skip_on) ? bios_hle_dispatch : NULL);
}

void psx_bios_hle_configure_native(void) {
    s_native_kernel_on = 1;
    s_call_hle_on = 1;
    s_boot_skip_on = 0;
    psx_set_bios_hle_hook(bios_hle_dispatch);
}

int psx_bios_hle_enabled(void) { return s_call_hle_on; }
int psx_bios_hle_native_kernel(void) { return s_native_kernel_on; }
int psx_bios_hle_boot_skip_enabled(void) { return s_boot_skip_on; }
int psx_bios_hle_boot_turbo_active(void) { return s_boot_skip_on && !fntrace_is_game_started(); }

const char* psx_bios_hle_backend_name(void) {
    if (s_native_kernel_on) return "HLE (native kernel)";
    if (s_call_hle_on) return "HLE (LLE fallback)";
    return "LLE (recompiled BIOS)";
}

void psx_bios_hle_plan(uint32_t out[4], const uint32_t in[6]) {
    const uint32_t p0 = in[0] != 0, p1 = in[1] != 0, p2 = in[2] != 0, p3 = in[3] != 0, p4 = in[4] != 0,
                   p5 = in[5] != 0;
    out[0] = p0 & p3;
    out[2] = p0 & !p3;
    const uint32_t g = (p0 == 0 || p1 != 0) ? p2 : 1u;
    if (g == 0 || p5 == 0) {
        out[1] = out[3] = 0;
    } else {
        out[1] = p4;
        out[3] = !p4;
    }
}

/* --------------------------------------------------------------- record */

uint64_t psx_hle_ring_seq(void) { return s_ring_seq; }

const PsxHleRecord* psx_hle_ring_entry(uint64_t n) {
    if (n >= s_ring_seq || s_ring_seq - n > PSX_HLE_RING_SIZE) return NULL;
    return &s_ring[n % PSX_HLE_RING_SIZE];
}

static uint32_t current_tcb_for_record(CPUState* ctx) {
    const uint32_t pcb = nk_rw(ctx, 0xA0000000u | PSX_NK_PROCESS_WORD);
    if (pcb == 0 || !nk_in_ram(pcb, 4)) return 0;
    return nk_rw(ctx, pcb);
}

/* The registers a record shows are the call's: a service may run guest
 * handlers or replace the context before the record is written. */
typedef struct CallRegs {
    uint32_t a0, a1, a2, a3, ra;
} CallRegs;

static CallRegs call_regs(const CPUState* ctx) {
    const CallRegs c = {NK_A0(ctx), NK_A1(ctx), NK_A2(ctx), NK_A3(ctx), NK_RA(ctx)};
    return c;
}

static void record_call(uint32_t vector, uint32_t fn, const CallRegs* at, CPUState* ctx, uint32_t v0,
                        uint8_t route) {
    const uint64_t now = psx_get_cycle_count();
    PsxHleRecord r;
    memset(&r, 0, sizeof r);
    r.vec = vector;
    r.fn = fn;
    r.a0 = at->a0;
    r.a1 = at->a1;
    r.a2 = at->a2;
    r.a3 = at->a3;
    r.ra = at->ra;
    r.v0 = v0;
    r.tcb = current_tcb_for_record(ctx);
    r.route = route;
    r.exc = psx_get_in_exception() ? 1 : 0;
    const uint64_t back = s_ring_seq < 8 ? s_ring_seq : 8;
    for (uint64_t i = 1; i <= back; ++i) {
        PsxHleRecord* o = &s_ring[(s_ring_seq - i) % PSX_HLE_RING_SIZE];
        if (o->vec == r.vec && o->fn == r.fn && o->route == r.route && o->a0 == r.a0 && o->a1 == r.a1 &&
            o->a2 == r.a2 && o->a3 == r.a3 && o->ra == r.ra && o->v0 == r.v0 && o->tcb == r.tcb &&
            o->exc == r.exc) {
            o->repeat++;
            o->cycle_last = now;
            return;
        }
    }
    r.seq = s_ring_seq;
    r.cycle = r.cycle_last = now;
    r.repeat = 1;
    s_ring[s_ring_seq % PSX_HLE_RING_SIZE] = r;
    s_ring_seq++;
}

void hle_record(uint32_t vector, uint32_t fn, CPUState* ctx, uint32_t v0, uint8_t route) {
    const CallRegs at = call_regs(ctx);
    record_call(vector, fn, &at, ctx, v0, route);
}

/* ---------------------------------------------------------- fatal stops */

void native_bios_unavailable(CPUState* ctx, uint32_t vector, uint32_t fn) {
    trap_crashf("native BIOS service unavailable: %02x:%02x ra=%08x args=%08x,%08x,%08x,%08x", vector, fn,
             NK_RA(ctx), NK_A0(ctx), NK_A1(ctx), NK_A2(ctx), NK_A3(ctx));
}

/* ------------------------------------------------------------- serving */

static int marked(CPUState* ctx, uint32_t physical) { return nk_rw(ctx, physical) == PSX_NK_MARKER; }

static int native_stub_unchanged(CPUState* ctx, const PsxNativeBiosRow* row, uint32_t fn) {
    if (row->vector == 0xA0u && fn == SYSINFO_FN) {
        const uint32_t want[5] = {0x3C020001u, 0x8C42B098u, 0x2409009Du, 0x08002380u, 0u};
        for (uint32_t i = 0; i < 5; ++i)
            if (nk_rw(ctx, 0x80000000u + PSX_NK_SYSINFO_STUB + 4u * i) != want[i]) return 0;
        return 1;
    }
    const uint32_t at = psx_native_stub_address(row, fn);
    return nk_rw(ctx, at) == (0x24090000u | fn) && nk_rw(ctx, at + 4) == (0x08000000u | (row->sink >> 2)) &&
           nk_rw(ctx, at + 8) == 0;
}

static int native_service_dispatch(CPUState* ctx, uint32_t vector, uint32_t fn) {
    const CallRegs at = call_regs(ctx);
    if (vector == 0xB0u && fn == 0x0Au) {
        native_wait_event(ctx, 0);
        record_call(vector, fn, &at, ctx, NK_V0(ctx), 1);
        return 1;
    }
    if (vector == 0xB0u && fn == 0x17u && psx_get_in_exception()) native_exception_return(ctx);
    if (vector == 0xB0u && hle_service_b0(ctx, fn)) {
        ctx->pc = NK_RA(ctx);
        record_call(vector, fn, &at, ctx, NK_V0(ctx), 1);
        return 1;
    }
    /* Most services return to the caller; the ones that replace the context
     * name their own next PC. */
    const int r = psx_native_bios_service(ctx, vector, fn);
    if (r == 0) native_bios_unavailable(ctx, vector, fn);
    record_call(vector, fn, &at, ctx, NK_V0(ctx), 1);
    if (r == 2) {
        if (psx_get_in_exception()) psx_restore_state_escape();
        psx_scheduler_resume_at(ctx->pc);
    }
    if (ctx->pc == 0) ctx->pc = at.ra;
    return 1;
}

/* The call vector of row r: a jump to the row's dispatcher and three zeros,
 * then table entry t1. */
static int vector_path(CPUState* ctx, const PsxNativeBiosRow* row) {
    const uint32_t v = 0x80000000u | row->vector;
    if (nk_rw(ctx, v) != (0x08000000u | (row->dispatcher >> 2)) || nk_rw(ctx, v + 4) || nk_rw(ctx, v + 8) ||
        nk_rw(ctx, v + 12))
        return 0;
    const uint32_t fn = ctx->gpr[9];
    if (fn >= row->entries) native_bios_unavailable(ctx, row->vector, fn);
    const uint32_t entry = nk_rw(ctx, 0x80000000u + row->table + 4u * fn);
    if (entry == psx_native_stub_address(row, fn) && native_stub_unchanged(ctx, row, fn))
        return native_service_dispatch(ctx, row->vector, fn);
    if (entry == 0) native_bios_unavailable(ctx, row->vector, fn);
    /* The guest patched the table or the stub: its own function answers. */
    const uint32_t ra = NK_RA(ctx);
    psx_dispatch_call(ctx, entry, ra);
    ctx->pc = ra;
    return 1;
}

static int native_hook(CPUState* ctx, uint32_t t) {
    const PsxNativeBiosRow* rows = psx_native_bios_tables.rows;
    if (t < 0x10000u) {
        if (t >= 0xA120u && t <= 0xA157u) {
            if ((t & 3u) || !marked(ctx, t)) return 0;
            const uint32_t ra = NK_RA(ctx);
            const uint32_t v = native_builtin_irq_call(ctx, (t - 0xA120u) / 8u, (t >> 2) & 1u);
            NK_RA(ctx) = ra;
            NK_V0(ctx) = v;
            ctx->pc = ra;
            return 1;
        }
        if (t == PSX_NK_PAD_POLL_ON || t == PSX_NK_PAD_POLL_OFF) {
            if (!marked(ctx, t)) return 0;
            nk_ww(ctx, PSX_NKV_PAD_POLL, t == PSX_NK_PAD_POLL_ON ? 1u : 0u);
            nk_charge(16);
            ctx->pc = NK_RA(ctx);
            return 1;
        }
        if (t == PSX_NK_WAIT_RESUME) {
            if (!marked(ctx, t)) return 0;
            native_wait_event(ctx, 1);
            return 1;
        }
        if (t == PSX_NK_EXC_ENTRY || t == PSX_NK_EXC_CONTINUE) {
            if (!marked(ctx, t)) return 0;
            native_exception_entry(ctx, t == PSX_NK_EXC_CONTINUE);
        }
        if (t == PSX_NK_SYSINFO_STUB) {
            if (!native_stub_unchanged(ctx, &rows[ROW_A0], SYSINFO_FN)) return 0;
            ctx->gpr[9] = SYSINFO_FN;
            return native_service_dispatch(ctx, 0xA0u, SYSINFO_FN);
        }
        for (int r = 0; r < 3; ++r) {
            if (t == rows[r].sink) {
                if (!marked(ctx, t)) return 0;
                const uint32_t fn = ctx->gpr[9];
                if (fn >= rows[r].entries) native_bios_unavailable(ctx, rows[r].vector, fn);
                return native_service_dispatch(ctx, rows[r].vector, fn);
            }
        }
        for (int r = 0; r < 3; ++r)
            if (t == rows[r].vector) return vector_path(ctx, &rows[r]);
        if (t >= 0x9000u && t <= 0x9EFFu) {
            const int r = t < 0x9900u ? ROW_A0 : t < 0x9D80u ? ROW_B0 : ROW_C0;
            const uint32_t offset = t - rows[r].stub_base;
            if (offset % 12u) return 0;
            const uint32_t n = offset / 12u;
            if (n >= rows[r].entries) return 0;
            if (r == ROW_A0 && n == SYSINFO_FN) return 0;
            if (!native_stub_unchanged(ctx, &rows[r], n)) return 0;
            ctx->gpr[9] = n;
            return native_service_dispatch(ctx, rows[r].vector, n);
        }
        if (t == PSX_NK_PROGRAM_RETURN) goto entry_unavailable;
        return 0;
    }
    if (t >= 0x1FC00000u && t <= 0x1FC7FFFFu) goto entry_unavailable;
    return 0;
entry_unavailable:
    trap_crashf("native BIOS entry unavailable: %08x ra=%08x", t, NK_RA(ctx));
}

static int lle_hook(CPUState* ctx, uint32_t t) {
    if (t == 0xB0u) {
        const uint32_t fn = ctx->gpr[9];
        const CallRegs at = call_regs(ctx);
        if (s_call_hle_on && hle_service_b0(ctx, fn)) {
            ctx->pc = NK_RA(ctx);
            record_call(0xB0u, fn, &at, ctx, NK_V0(ctx), 1);
            return 1;
        }
        hle_record(0xB0u, fn, ctx, 0, 0);
        return 0;
    }
    if (t == 0xA0u || t == 0xC0u) {
        hle_record(t, ctx->gpr[9], ctx, 0, 0);
        return 0;
    }
    const uint32_t shell = psx_bios_image.shell_entry_phys;
    if (shell != 0 && t == shell && s_boot_skip_on && !s_shell_skipped && !fntrace_is_game_started()) {
        NK_V0(ctx) = 0;
        s_shell_skipped = 1;
        hle_record(t, 0, ctx, 0, 2);
        ctx->pc = NK_RA(ctx);
        return 1;
    }
    return 0;
}

int bios_hle_dispatch(CPUState* ctx, uint32_t physical) {
    const uint32_t t = physical & 0x1FFFFFFFu;
    return s_native_kernel_on ? native_hook(ctx, t) : lle_hook(ctx, t);
}

int psx_bios_hle_dispatch_quiet(uint32_t address) {
    if (!g_psx_bios_hle_hook) return 1;
    if (g_psx_bios_hle_hook != bios_hle_dispatch) return 0;
    const uint32_t t = address & 0x1FFFFFFFu;
    if (!s_native_kernel_on) {
        if (t == 0xA0u || t == 0xB0u || t == 0xC0u) return 0;
        if (psx_bios_image.shell_entry_phys != 0 && t == psx_bios_image.shell_entry_phys) return 0;
        return 1;
    }
    if (t == 0xA0u || t == 0xB0u || t == 0xC0u) return 0;
    if (t >= 0x8E00u && t <= 0x9EFFu) return 0;
    if (t == PSX_NK_EXC_ENTRY || t == PSX_NK_PROGRAM_RETURN || t == PSX_NK_EXC_CONTINUE || t == PSX_NK_WAIT_RESUME)
        return 0;
    if (t >= 0xA120u && t <= 0xA157u && (t & 3u) == 0) return 0;
    if (t == PSX_NK_SYSINFO_STUB || t == PSX_NK_PAD_POLL_ON || t == PSX_NK_PAD_POLL_OFF) return 0;
    if (t >= 0x1FC00000u && t <= 0x1FC7FFFFu) return 0;
    return 1;
}

void psx_bios_hle_reset(void) {
    s_native_kernel_on = 0;
    s_call_hle_on = 0;
    s_boot_skip_on = 0;
    s_shell_skipped = 0;
    psx_set_bios_hle_hook(NULL);
    psx_clear_pages(s_ring, sizeof s_ring);
    s_ring_seq = 0;
    nk_devices_reset();
    nk_card_reset();
}

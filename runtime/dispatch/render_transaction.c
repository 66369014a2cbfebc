/* Render transactions (render_transaction.h): the checkpoint, the guest run
 * under frozen time with its way out, the restore and the fault limit. */
#include "runtime/dispatch/render_transaction.h"

#include <math.h>
#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/fiber.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/icache.h"
#include "runtime/core/isolated_store.h"
#include "runtime/core/mod_arena.h"
#include "runtime/core/ram_size.h"
#include "runtime/core/switches.h"
#include "runtime/core/trace_context.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/mod_hooks.h"
#include "runtime/dispatch/render_stereo.h"
#include "runtime/dispatch/session_hooks.h"
#include "runtime/dma/dma.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gl/gl_stereo.h"
#include "runtime/gpu/gpu_snapshot.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gl/render_pass.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/interp.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/mdec/mdec.h"
#include "runtime/sio/sio.h"
#include "runtime/spu/spu.h"
#include "runtime/timers/timers.h"
#include "runtime/validity/kernel_bless.h"

#define FAULT_LIMIT 8u
#define DEFAULT_WATCHDOG 8000000ull

/* The host-side counters a guest run moves and an abort would leave wrong. */
typedef struct HostNestingState {
    uint32_t call_unit_depth;
    uint32_t dma_exec_depth;
    int32_t dma_cur_ch;
    uint32_t host_store_depth;
    uint32_t dma_cur_madr, dma_cur_bcr, dma_initiator_pc;
    uint32_t interp_active;
    uint32_t exec_phase;
    uint32_t precise_mode;
    uint32_t safe_resume_pc;
    InterpLoadDelayRecord load_delay;
    int32_t overlay_nesting;
    uint32_t overlay_in_progress;
    void (*overlay_cycle_hook)(void);
    PsxModEntryContext mod_ctx;
    uint32_t host_call_depth;
    GTERenderPose pose;
    uint32_t span_lo, span_hi;
} HostNestingState;

typedef struct RenderCheckpoint {
    CPUState cpu;
    uint8_t* ram;
    uint32_t ram_capacity;
    uint32_t ram_bytes;
    uint8_t scratchpad[1024];
    uint8_t icache[4096];
    uint32_t i_stat, i_mask;
    uint32_t cycles_since_vblank;
    uint16_t timer_counts[3], timer_targets[3];
    uint32_t timer_modes[3], timer_toggles[3], timer_fracs[3];
    uint8_t* dma;
    uint32_t dma_bytes;
    uint64_t guest_store_count, mmio_access_count;
    uint32_t last_store_pc, current_func;
    uint32_t dispatch_depth, call_bail;
    HostNestingState nesting;
} RenderCheckpoint;

static const RenderTransactionBackend kGlBackend = {
    gl_renderer_stereo_unavailable, gl_renderer_local_view_unavailable, gl_renderer_local_pair_unavailable,
    gl_renderer_stereo_begin,       gl_renderer_local_pair_begin,       gl_renderer_local_view_begin,
    gl_renderer_stereo_end,         gl_renderer_local_view_end,         gl_renderer_pass_begin_diag,
    gl_renderer_pass_leaks,         gl_renderer_pass_verify_vram,       gl_renderer_stereo_stage_reset,
    gl_renderer_stereo_stage_park,  gl_renderer_stereo_parked_cancel,   gl_renderer_stereo_publish,
    gl_renderer_stereo_parked_publish, gl_renderer_stereo_stage_readback_pair, gl_renderer_stereo_reset,
    gl_renderer_scene_prim_counts,  gl_renderer_runtime_diag,           gl_renderer_perf_latest_gpu};

static RenderTransactionBackend s_gl = {0};
static int s_gl_set = 0;
static RenderTransactionSessionQueries s_session;
static RenderCheckpoint s_cp;
static RenderPassStats s_stats;
static RenderPassAttempt s_attempt;
static uint32_t s_nesting;   /* a transaction runs */
static uint32_t s_scope;     /* local-view scope */
static uint32_t s_read_fault;
static uint32_t s_netplay_allowed;
static jmp_buf s_abort;
/* The time freeze of the running transaction (outside the frame the jump
 * returns to). */
static PsxCycleFreezeRecord s_freeze;
static int s_abort_armed;
static PsxFiber s_abort_fiber;
static CPUState* s_pass_cpu;
static int s_verify = -1;
static uint64_t s_watchdog_budget;
static uint64_t s_plan_serial;
/* The previous eye of the same pair restored (and verified) cleanly, so the
 * next may keep its RAM and device checkpoint; and whether the switch and
 * the session allow that (-1 until read). */
static int s_baseline_ready;
/* A capture pair runs: no trace sub-stages. */
static int s_capture_mode;
static int s_baseline_enabled = -1;
/* Where the last restore left the machine. */
static struct {
    int valid;
    uint64_t plan, cycle, stores;
} s_restored;

static const RenderTransactionBackend* gl(void) { return s_gl_set ? &s_gl : &kGlBackend; }

/* The renderer's counters around a traced eye. */
enum { EYE_UPLOAD_PIXELS = 2 };
typedef struct EyeSample {
    uint64_t up[6];
    uint64_t prims, tex_prims;
} EyeSample;

static void eye_sample(EyeSample* s) {
    memset(s, 0, sizeof *s);
    if (gl()->scene_prim_counts) gl()->scene_prim_counts(&s->prims, &s->tex_prims);
    if (gl()->runtime_diag) gl()->runtime_diag(s->up);
}

/* A counter's growth; one that went back (reset meanwhile) counts from 0. */
static uint64_t counter_delta(uint64_t before, uint64_t after) { return after >= before ? after - before : after; }

const RenderTransactionBackend* render_transaction_backend(void) { return gl(); }

void render_pass_next_pair_request(void) { ++s_plan_serial; }
void render_pass_baseline_clear(void) { s_baseline_ready = 0; }
void render_pass_set_capture_mode(int on) { s_capture_mode = on ? 1 : 0; }

static int baseline_enabled(void) {
    if (s_baseline_enabled < 0) {
        const char* text = psx_switch(PSX_SW_STEREO_BASELINE);
        s_baseline_enabled = (text && text[0] == '0') ? 0 : 1;
    }
    return s_baseline_enabled;
}

void render_transaction_set_backend(const RenderTransactionBackend* backend) {
    s_gl_set = backend != NULL;
    if (backend) s_gl = *backend;
}

void render_transaction_set_session_queries(const RenderTransactionSessionQueries* queries) {
    memset(&s_session, 0, sizeof s_session);
    if (queries) s_session = *queries;
}

static int ask(int (*q)(void)) { return q ? q() : 0; }

int render_pass_verification_enabled(void) {
    if (s_verify < 0) s_verify = psx_switch_on(PSX_SW_RENDER_PASS_VERIFY) ? 1 : 0;
    return s_verify;
}

static uint64_t watchdog_budget(void) {
    if (s_watchdog_budget) return s_watchdog_budget;
    s_watchdog_budget = DEFAULT_WATCHDOG;
    const char* text = psx_switch(PSX_SW_RENDER_PASS_WATCHDOG);
    if (text && *text) {
        char* end = NULL;
        const unsigned long long v = strtoull(text, &end, 10);
        if (end && *end == '\0' && text[0] != '-' && v >= 1000ull && v < DEFAULT_WATCHDOG) {
            s_watchdog_budget = v;
            fprintf(stderr, "tamarind: render pass watchdog lowered to %llu guest cycles (PSX_RENDER_PASS_WATCHDOG)\n", v);
        }
    }
    return s_watchdog_budget;
}

static double ticks_ms(uint64_t a, uint64_t b) {
    const uint64_t f = render_perf_frequency();
    return f ? (double)(b - a) * 1000.0 / (double)f : 0.0;
}

// A clock that reports no frequency counts one microsecond a tick, so the
// traced phases keep their measure.
static double ticks_us(uint64_t a, uint64_t b) {
    return render_perf_frequency() ? ticks_ms(a, b) * 1000.0 : (double)(b - a);
}

static void average(double* avg, double sample) { *avg = *avg > 0.0 ? sample * 0.1 + *avg * 0.9 : sample; }

/* ---- Status ---- */

static int status_of_kind(int kind) {
    switch (kind) {
        case RENDER_TX_LOCAL_VIEW: return 2;
        case RENDER_TX_PLAIN: return 0;
        case RENDER_TX_LEFT_EYE:
        case RENDER_TX_RIGHT_EYE: return 1;
        default: return 3;
    }
}

int transaction_status(int status_kind) {
    if (s_stats.disabled) return 3;
    const int netplay = psx_session_netplay_active();
    if (status_kind == 2 && !netplay) return 4;
    if (status_kind == 3 && netplay) return 4;
    if ((status_kind == 0 || status_kind == 1) && netplay && !s_netplay_allowed) return 4;
    if (ask(s_session.selfcheck_resimulating) || ask(s_session.rewind_open) || g_ls_mode || g_ls_replay_active) return 4;
    if (ask(s_session.fast_forwarding)) return 5;
    int backend = 1;
    switch (status_kind) {
        case 1: backend = gl()->stereo_unavailable(); break;
        case 2: backend = gl()->local_view_unavailable(); break;
        case 3: backend = gl()->local_pair_unavailable(); break;
        default: backend = 1; break; /* plain passes are never offered */
    }
    if (backend) return backend;
    if (s_nesting || g_psx_guest_time_frozen || psx_get_in_exception() || dma_gpu_linked_list_active()) return 6;
    return 0;
}

int psx_mod_render_pass_status(void) { return transaction_status(0); }
int psx_mod_render_local_view_status(void) { return transaction_status(2); }
int psx_mod_local_view_scope(void) { return (int)s_scope; }

int psx_mod_set_render_pass_netplay(int allow) {
    s_netplay_allowed = allow ? 1u : 0u;
    return 1;
}

int render_pass_netplay_enabled(void) { return (int)s_netplay_allowed; }

/* ---- Checkpoint ---- */

static void nesting_save(HostNestingState* n) {
    memset(n, 0, sizeof *n);
    n->call_unit_depth = g_call_unit_depth;
    n->dma_exec_depth = g_dma_exec_depth;
    n->dma_cur_ch = g_dma_cur_ch;
    n->host_store_depth = g_host_store_depth;
    n->dma_cur_madr = g_dma_cur_madr;
    n->dma_cur_bcr = g_dma_cur_bcr;
    n->dma_initiator_pc = g_dma_initiator_pc;
    n->interp_active = g_dirty_interp_active;
    n->exec_phase = g_exec_phase;
    n->precise_mode = g_precise_mode;
    n->safe_resume_pc = g_dirty_safe_resume_pc;
    dirty_ram_ld_delay_save(&n->load_delay);
    int depth = 0;
    overlay_loader_native_nesting(&depth, &n->overlay_in_progress);
    n->overlay_nesting = depth;
    n->overlay_cycle_hook = g_overlay_flush_pending_cycles;
    psx_mod_entry_context_save(&n->mod_ctx);
    n->host_call_depth = psx_snapshot_host_call_depth();
    gte_render_pose_get(&n->pose);
    dirty_ram_span_get(&n->span_lo, &n->span_hi);
}

static void nesting_restore(const HostNestingState* n) {
    g_call_unit_depth = n->call_unit_depth;
    g_dma_exec_depth = n->dma_exec_depth;
    g_dma_cur_ch = n->dma_cur_ch;
    g_host_store_depth = n->host_store_depth;
    g_dma_cur_madr = n->dma_cur_madr;
    g_dma_cur_bcr = n->dma_cur_bcr;
    g_dma_initiator_pc = n->dma_initiator_pc;
    g_dirty_interp_active = n->interp_active;
    g_exec_phase = n->exec_phase;
    g_precise_mode = n->precise_mode;
    g_dirty_safe_resume_pc = n->safe_resume_pc;
    dirty_ram_ld_delay_restore(&n->load_delay);
    overlay_loader_set_native_nesting(n->overlay_nesting, n->overlay_in_progress);
    g_overlay_flush_pending_cycles = n->overlay_cycle_hook;
    psx_mod_entry_context_restore(&n->mod_ctx);
    psx_snapshot_host_call_restore(n->host_call_depth);
    gte_render_pose_set(&n->pose);
    dirty_ram_span_set(n->span_lo, n->span_hi);
}

/* The mod call context's parts: the entry and replacement depths (one word),
 * the running plugin and its CPU context, and the finish flag (the low byte
 * of the last word; the rest of it is padding). */
static int32_t mod_entries(const PsxModEntryContext* c) {
    int32_t depth[2];
    memcpy(depth, &c->words[0], sizeof depth);
    return depth[0] + depth[1];
}
static int mod_owner_same(const PsxModEntryContext* a, const PsxModEntryContext* b) {
    return a->words[1] == b->words[1] && a->words[2] == b->words[2];
}
static int mod_finish_same(const PsxModEntryContext* a, const PsxModEntryContext* b) {
    return (uint8_t)a->words[3] == (uint8_t)b->words[3];
}
static int mod_context_same(const PsxModEntryContext* a, const PsxModEntryContext* b) {
    return a->words[0] == b->words[0] && mod_owner_same(a, b) && mod_finish_same(a, b);
}

/* The fields a run must bring back to where it found them. */
static int nesting_balanced(const HostNestingState* a, const HostNestingState* b) {
    return a->call_unit_depth == b->call_unit_depth && a->dma_exec_depth == b->dma_exec_depth &&
           a->host_store_depth == b->host_store_depth && a->interp_active == b->interp_active &&
           a->exec_phase == b->exec_phase && a->precise_mode == b->precise_mode &&
           a->overlay_nesting == b->overlay_nesting && a->overlay_cycle_hook == b->overlay_cycle_hook &&
           a->span_lo == b->span_lo && a->span_hi == b->span_hi && a->host_call_depth == b->host_call_depth &&
           mod_context_same(&a->mod_ctx, &b->mod_ctx);
}

/* The RAM and device part of the checkpoint: the reason of a failure, or
 * null. */
static const char* checkpoint_take(CPUState* cpu) {
    const uint32_t ram_bytes = memory_get_ram_bytes();
    if (s_cp.ram_capacity < ram_bytes) {
        uint8_t* grown = (uint8_t*)realloc(s_cp.ram, ram_bytes);
        if (!grown) return "checkpoint_ram";
        s_cp.ram = grown;
        s_cp.ram_capacity = ram_bytes;
    }
    const uint32_t dma_bytes = dma_snapshot_bytes();
    if (!s_cp.dma || s_cp.dma_bytes != dma_bytes) {
        free(s_cp.dma);
        s_cp.dma = (uint8_t*)malloc(dma_bytes);
        s_cp.dma_bytes = s_cp.dma ? dma_bytes : 0;
        if (!s_cp.dma) return "checkpoint_dma";
    }
    if (!gpu_pass_checkpoint_save()) return "checkpoint_gpu";
    s_cp.cpu = *cpu;
    s_cp.ram_bytes = ram_bytes;
    memcpy(s_cp.ram, memory_get_ram_ptr(), ram_bytes);
    memcpy(s_cp.scratchpad, memory_get_scratchpad_ptr(), sizeof s_cp.scratchpad);
    memcpy(s_cp.icache, g_psx_icache_tv, sizeof s_cp.icache);
    s_cp.i_stat = i_stat;
    s_cp.i_mask = i_mask;
    s_cp.cycles_since_vblank = interrupts_get_cycles_since_vblank();
    timers_get_snapshot(s_cp.timer_counts, s_cp.timer_modes, s_cp.timer_targets, s_cp.timer_toggles,
                        s_cp.timer_fracs);
    dma_snapshot_write(s_cp.dma);
    s_cp.guest_store_count = g_guest_store_count;
    s_cp.mmio_access_count = g_mmio_access_count;
    s_cp.last_store_pc = g_debug_last_store_pc;
    s_cp.current_func = g_debug_current_func_addr;
    s_cp.dispatch_depth = g_psx_dispatch_depth;
    s_cp.call_bail = g_psx_call_bail;
    nesting_save(&s_cp.nesting);
    gte_precision_checkpoint_begin();
    return NULL;
}

/* With the previous eye's RAM and device checkpoint still exact, only the
 * GPU state is taken again. */
static const char* checkpoint_refresh_gpu(void) {
    if (!gpu_pass_checkpoint_save()) return "checkpoint_gpu";
    gte_precision_checkpoint_begin();
    return NULL;
}

static void checkpoint_restore(CPUState* cpu) {
    gpu_pass_checkpoint_restore();
    dma_snapshot_read(s_cp.dma, s_cp.dma_bytes);
    timers_set_snapshot(s_cp.timer_counts, s_cp.timer_modes, s_cp.timer_targets, s_cp.timer_toggles,
                        s_cp.timer_fracs);
    interrupts_set_cycles_since_vblank(s_cp.cycles_since_vblank);
    i_stat = s_cp.i_stat;
    i_mask = s_cp.i_mask;
    memcpy(memory_get_ram_ptr(), s_cp.ram, s_cp.ram_bytes);
    psx_kernel_bless_note_range(0, s_cp.ram_bytes);
    memcpy(memory_get_scratchpad_ptr(), s_cp.scratchpad, sizeof s_cp.scratchpad);
    memcpy(g_psx_icache_tv, s_cp.icache, sizeof s_cp.icache);
    /* The context keeps its own memory callbacks. */
    memcpy(cpu, &s_cp.cpu, offsetof(CPUState, read_word));
    memcpy((uint8_t*)cpu + offsetof(CPUState, muldiv_ready_cycle),
           (const uint8_t*)&s_cp.cpu + offsetof(CPUState, muldiv_ready_cycle),
           sizeof(CPUState) - offsetof(CPUState, muldiv_ready_cycle));
    psx_irq_refresh_cause_ip2();
    g_guest_store_count = s_cp.guest_store_count;
    g_mmio_access_count = s_cp.mmio_access_count;
    g_debug_last_store_pc = s_cp.last_store_pc;
    g_debug_current_func_addr = s_cp.current_func;
    g_psx_dispatch_depth = s_cp.dispatch_depth;
    g_psx_call_bail = s_cp.call_bail;
    nesting_restore(&s_cp.nesting);
    render_pass_mod_arenas_rollback();
    gte_precision_checkpoint_rollback();
}

/* ---- State hash ---- */

typedef struct Fold {
    uint64_t h;
} Fold;

static void fold_bytes(Fold* f, const void* data, size_t n) { f->h = render_pass_fold(f->h, data, n); }

static void fold_snapshot(Fold* f, uint64_t bytes, void (*write)(uint8_t*)) {
    if (!bytes) return;
    uint8_t* buf = (uint8_t*)malloc((size_t)bytes);
    if (!buf) return;
    write(buf);
    fold_bytes(f, buf, (size_t)bytes);
    free(buf);
}

static void write_cdrom(uint8_t* b) { cdrom_snapshot_write(b); }
static void write_spu(uint8_t* b) { spu_snapshot_write(b); }
static void write_sio(uint8_t* b) { sio_snapshot_write(b); }
static void write_mdec(uint8_t* b) { mdec_snapshot_write(b); }

_Static_assert(RENDER_PASS_FOLD_START == PSX_RENDER_PASS_HASH_START,
               "the arenas hash starts where the state hash starts");

static uint64_t state_hash(const CPUState* cpu) {
    Fold f = {RENDER_PASS_FOLD_START};
    fold_bytes(&f, cpu->gpr, sizeof cpu->gpr);
    fold_bytes(&f, &cpu->hi, sizeof cpu->hi);
    fold_bytes(&f, &cpu->lo, sizeof cpu->lo);
    fold_bytes(&f, cpu->cop0, sizeof cpu->cop0);
    fold_bytes(&f, cpu->gte_data, sizeof cpu->gte_data);
    fold_bytes(&f, cpu->gte_ctrl, sizeof cpu->gte_ctrl);
    fold_bytes(&f, memory_get_ram_ptr(), memory_get_ram_bytes());
    fold_bytes(&f, memory_get_scratchpad_ptr(), 1024);
    const uint64_t arenas = render_pass_mod_arenas_hash();
    fold_bytes(&f, &arenas, sizeof arenas);
    fold_bytes(&f, g_psx_icache_tv, 4096);
    fold_bytes(&f, &i_stat, sizeof i_stat);
    fold_bytes(&f, &i_mask, sizeof i_mask);
    const uint32_t since = interrupts_get_cycles_since_vblank();
    fold_bytes(&f, &since, sizeof since);
    fold_bytes(&f, &psx_cycle_count, sizeof psx_cycle_count);
    PsxGuestCycleScaleSnapshot gcs;
    memset(&gcs, 0, sizeof gcs);
    psx_guest_cycle_scale_snapshot(&gcs);
    fold_bytes(&f, &gcs, sizeof gcs);
    uint16_t counts[3], targets[3];
    uint32_t modes[3], toggles[3], fracs[3];
    timers_get_snapshot(counts, modes, targets, toggles, fracs);
    fold_bytes(&f, counts, sizeof counts);
    fold_bytes(&f, modes, sizeof modes);
    fold_bytes(&f, targets, sizeof targets);
    fold_bytes(&f, toggles, sizeof toggles);
    fold_bytes(&f, fracs, sizeof fracs);
    if (s_cp.dma) fold_snapshot(&f, dma_snapshot_bytes(), dma_snapshot_write);
    const uint64_t gpu = gpu_pass_state_hash();
    fold_bytes(&f, &gpu, sizeof gpu);
    const int cd = cdrom_snapshot_bytes();
    if (cd > 0) fold_snapshot(&f, (uint64_t)cd, write_cdrom);
    fold_snapshot(&f, spu_snapshot_bytes(), write_spu);
    fold_snapshot(&f, sio_snapshot_bytes(), write_sio);
    fold_snapshot(&f, mdec_snapshot_bytes(), write_mdec);
    return f.h;
}

/* ---- Faults and the way out ---- */

static void attempt_fail(const char* reason, uint32_t status) {
    s_attempt.reason = reason;
    s_attempt.status = status;
    s_stats.last_failure = s_attempt;
}

static void leave_run(void) {
    /* Only from the stack the run started on: never across a fiber. */
    if (s_abort_armed && psx_fiber_current() == s_abort_fiber) {
        s_abort_armed = 0;
        longjmp(s_abort, 1);
    }
}

static void note_fault(const char* reason) {
    ++s_stats.aborted;
    if (s_stats.aborted <= 4) {
        const int detail = s_stats.last_abort_detail[0] != '\0';
        fprintf(stderr, "tamarind: render pass rolled back (%s%s%s)\n", reason,
                detail ? "; restored skipped exits: " : "", detail ? s_stats.last_abort_detail : "");
    }
    s_stats.last_abort_detail[0] = '\0';
    if (s_stats.vram_leaks + s_stats.watchdog + s_stats.device_reads >= FAULT_LIMIT && !s_stats.disabled) {
        s_stats.disabled = 1;
        fprintf(stderr, "tamarind: render passes disabled for this session after %u faults\n", FAULT_LIMIT);
    }
}

static void device_read_refused(uint32_t address, uint32_t width) {
    s_read_fault = 1;
    ++s_stats.device_reads;
    s_stats.last_device_read = address;
    s_stats.last_device_read_width = width;
    if (s_stats.device_reads <= 4 && s_pass_cpu) {
        fprintf(stderr, "tamarind: render pass device read=0x%08X pc=0x%08X function=0x%08X ra=0x%08X last_store=0x%08X\n",
                (unsigned)address, (unsigned)s_pass_cpu->pc, (unsigned)g_debug_current_func_addr,
                (unsigned)s_pass_cpu->gpr[31], (unsigned)g_debug_last_store_pc);
    }
    s_attempt.reason = "device_read";
    s_stats.last_failure = s_attempt;
    leave_run();
}

static void watchdog_overrun(void) {
    s_stats.watchdog_fired = 1;
    ++s_stats.watchdog;
    if (s_stats.watchdog <= 4 && s_pass_cpu) {
        fprintf(stderr, "tamarind: render pass watchdog pc=0x%08X function=0x%08X ra=0x%08X last_store=0x%08X\n",
                (unsigned)s_pass_cpu->pc, (unsigned)g_debug_current_func_addr, (unsigned)s_pass_cpu->gpr[31],
                (unsigned)g_debug_last_store_pc);
    }
    leave_run();
}

static void detail_add(char* out, size_t size, const char* item) {
    const size_t used = strlen(out);
    if (used >= size - 1) return;
    snprintf(out + used, size - used, "%s%s", used ? ", " : "", item);
}

/* What an abort skipped on the host side, compared with the checkpoint. */
static int abort_detail(const HostNestingState* now, int32_t defer_delta) {
    char* d = s_stats.last_abort_detail;
    const size_t size = sizeof s_stats.last_abort_detail;
    const HostNestingState* cp = &s_cp.nesting;
    char item[64];
    d[0] = '\0';
    if (defer_delta) snprintf(item, sizeof item, "cycle deferral %+d", (int)defer_delta), detail_add(d, size, item);
    if (now->call_unit_depth != cp->call_unit_depth) {
        snprintf(item, sizeof item, "call unit %+d", (int)(now->call_unit_depth - cp->call_unit_depth));
        detail_add(d, size, item);
    }
    if (now->overlay_nesting != cp->overlay_nesting) {
        snprintf(item, sizeof item, "shard stack %+d", (int)(now->overlay_nesting - cp->overlay_nesting));
        detail_add(d, size, item);
    }
    if (now->overlay_cycle_hook != cp->overlay_cycle_hook) detail_add(d, size, "shard cycle hook");
    if (now->dma_exec_depth != cp->dma_exec_depth) {
        snprintf(item, sizeof item, "DMA depth %+d", (int)(now->dma_exec_depth - cp->dma_exec_depth));
        detail_add(d, size, item);
    }
    if (now->host_store_depth != cp->host_store_depth) {
        snprintf(item, sizeof item, "host store depth %+d", (int)(now->host_store_depth - cp->host_store_depth));
        detail_add(d, size, item);
    }
    if (now->interp_active != cp->interp_active) detail_add(d, size, "interpreter flag");
    if (now->precise_mode != cp->precise_mode) detail_add(d, size, "precise flag");
    if (now->exec_phase != cp->exec_phase) {
        snprintf(item, sizeof item, "exec phase %u->%u", (unsigned)now->exec_phase, (unsigned)cp->exec_phase);
        detail_add(d, size, item);
    }
    if (memcmp(&now->load_delay, &cp->load_delay, sizeof now->load_delay) != 0) detail_add(d, size, "pending load");
    if (mod_entries(&now->mod_ctx) != mod_entries(&cp->mod_ctx)) {
        snprintf(item, sizeof item, "mod entries %+d", (int)(mod_entries(&now->mod_ctx) - mod_entries(&cp->mod_ctx)));
        detail_add(d, size, item);
    }
    if (!mod_owner_same(&now->mod_ctx, &cp->mod_ctx)) detail_add(d, size, "mod owner");
    if (!mod_finish_same(&now->mod_ctx, &cp->mod_ctx)) detail_add(d, size, "mod completion context");
    if (now->host_call_depth != cp->host_call_depth) {
        snprintf(item, sizeof item, "host adapter depth %u->%u", (unsigned)cp->host_call_depth,
                 (unsigned)now->host_call_depth);
        detail_add(d, size, item);
    }
    if (now->span_lo != cp->span_lo || now->span_hi != cp->span_hi) detail_add(d, size, "guest span");
    return d[0] != '\0';
}

/* ---- The transaction ---- */

static int gl_end(int kind, int keep) {
    if (kind == RENDER_TX_LOCAL_VIEW) return gl()->local_view_end(keep);
    return gl()->stereo_end((uint32_t)kind & 1u, keep);
}

int render_transaction(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw, void* user, int kind) {
    /* First of all: a request refused below must not leave an earlier,
     * failed eye traced. */
    render_stereo_trace_eye(-1);
    memset(&s_attempt, 0, sizeof s_attempt);
    s_attempt.attempt = ++s_stats.pass_attempts;
    s_attempt.plan = s_plan_serial;
    s_attempt.guest_cycle = psx_cycle_count;
    if (plan) {
        s_attempt.struct_size = plan->struct_size;
        s_attempt.alpha_q16 = plan->alpha_q16;
        s_attempt.rect[0] = plan->x;
        s_attempt.rect[1] = plan->y;
        s_attempt.rect[2] = plan->w;
        s_attempt.rect[3] = plan->h;
    }
    const int status_kind = status_of_kind(kind);
    if (!plan || plan->struct_size < 16 || !cpu || !draw || plan->w == 0 || plan->h == 0 || kind < RENDER_TX_LOCAL_VIEW ||
        kind > RENDER_TX_PAIR_SECOND ||
        (kind == RENDER_TX_PLAIN && (plan->alpha_q16 < 1 || plan->alpha_q16 > 65535))) {
        ++s_stats.argument_refused;
        attempt_fail("arguments", (uint32_t)transaction_status(status_kind));
        return 0;
    }
    const int status = transaction_status(status_kind);
    if (status) {
        ++s_stats.status_refused;
        attempt_fail("status", (uint32_t)status);
        return 0;
    }
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    s_attempt.guest_cycle = psx_cycle_count;
    const uint64_t t_start = render_perf_ticks();
    const int traced = kind >= RENDER_TX_LEFT_EYE && !s_capture_mode && render_stereo_trace_on();
    if (traced) render_stereo_trace_eye((int)((uint32_t)kind & 1u));
    EyeSample sample_before = {{0}, 0, 0};
    if (traced) eye_sample(&sample_before);

    const int reuse = s_restored.valid && s_restored.plan == s_plan_serial && s_restored.cycle == psx_cycle_count &&
                      s_restored.stores == g_guest_store_count;
    int begun = 0;
    if (kind == RENDER_TX_LOCAL_VIEW) {
        begun = gl()->local_view_begin(plan->x, plan->y, plan->w, plan->h);
    } else if (kind == RENDER_TX_LEFT_EYE || kind == RENDER_TX_RIGHT_EYE) {
        begun = gl()->stereo_begin(plan->x, plan->y, plan->w, plan->h, reuse);
    } else if (kind == RENDER_TX_PAIR_FIRST || kind == RENDER_TX_PAIR_SECOND) {
        begun = gl()->local_pair_begin(plan->x, plan->y, plan->w, plan->h, reuse);
    }
    if (!begun) {
        gl()->begin_diag(&s_attempt.gl);
        ++s_stats.begin_refused;
        attempt_fail(s_attempt.gl.reason ? s_attempt.gl.reason : "gl_begin", s_attempt.gl.status);
        return 0;
    }
    const uint32_t leaks_before = gl()->leaks();

    const int pair_kind = kind >= RENDER_TX_LEFT_EYE;
    const uint32_t eye = (uint32_t)kind & 1u;
    const int baseline = pair_kind && s_baseline_ready && baseline_enabled() && s_cp.ram &&
                         s_cp.ram_bytes == memory_get_ram_bytes() && s_cp.dma && s_cp.dma_bytes == dma_snapshot_bytes();
    const uint64_t t_checkpoint = render_perf_ticks();
    const char* failed = baseline ? checkpoint_refresh_gpu() : checkpoint_take(cpu);
    if (!failed) render_stereo_note_checkpoint(!baseline, baseline ? 0 : s_cp.ram_bytes);
    if (!failed && traced && !baseline) {
        render_stereo_trace_stage(29, ticks_us(t_checkpoint, render_perf_ticks()));
    }
    if (failed) {
        gl()->begin_diag(&s_attempt.gl);
        ++s_stats.checkpoint_refused;
        gl_end(kind, 0);
        attempt_fail(failed, (uint32_t)transaction_status(status_kind));
        return 0;
    }
    /* An eye asked to draw from its projections needs the precision layer's
     * projective scope. */
    if (pair_kind && !s_capture_mode && !gpu_render_projective_begin()) {
        gl()->begin_diag(&s_attempt.gl);
        gl_end(kind, 0);
        checkpoint_restore(cpu);
        attempt_fail("projective_pgxp", (uint32_t)transaction_status(status_kind));
        return 0;
    }
    const int verify = render_pass_verification_enabled();
    const uint64_t hash_before = verify ? state_hash(cpu) : 0;

    render_pass_set_read_refused_hook(device_read_refused);
    const uint64_t t_run = render_perf_ticks();
    const uint64_t cycle_run = psx_cycle_count;
    s_nesting = 1;
    s_read_fault = 0;
    if (pair_kind) render_stereo_note_eye_start(eye, cycle_run, hash_before);
    psx_cycle_freeze_begin(&s_freeze, watchdog_budget(), watchdog_overrun);
    const int32_t defer_at_freeze = (int32_t)s_freeze.bb_defer;
    if (kind == RENDER_TX_LOCAL_VIEW || kind == RENDER_TX_PAIR_FIRST || kind == RENDER_TX_PAIR_SECOND) {
        s_scope = 1;
        gpu_ws_set_local_view_scope(1);
    }

    /* Everything the run may change lives in globals or in the checkpoint:
     * what follows re-reads them after a jump. */
    volatile int kept = 0;
    s_pass_cpu = cpu;
    s_abort_fiber = psx_fiber_current();
    if (setjmp(s_abort) == 0) {
        s_abort_armed = 1;
        const int drawn = draw(cpu, user, plan->alpha_q16);
        s_abort_armed = 0;
        kept = drawn != 0;
        if (!drawn) ++s_stats.discarded;
        if (verify) {
            HostNestingState now;
            nesting_save(&now);
            if (!nesting_balanced(&now, &s_cp.nesting)) {
                ++s_stats.verify_mismatch;
                if (kind >= 0) kept = 0;
                fprintf(stderr, "tamarind: RENDER PASS VERIFY mismatch (host nesting not balanced after the pass)\n");
            }
        }
    } else {
        if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
        HostNestingState now;
        nesting_save(&now);
        if (abort_detail(&now, g_psx_cyc_bb_defer - defer_at_freeze)) ++s_stats.nesting_repairs;
        kept = 0;
    }
    s_abort_armed = 0;
    s_stats.guest_cycles_last = psx_cycle_count - cycle_run;
    const uint64_t t_end = render_perf_ticks();
    s_pass_cpu = NULL;
    if (pair_kind) {
        int32_t view[3] = {0, 0, 0};
        gte_render_view_get(view);
        render_stereo_note_eye_view(eye, view);
    }
    const uint32_t leaks = gl()->leaks() - leaks_before;
    s_stats.vram_leaks += leaks;
    /* A fault on a guest thread's fiber could not jump out: the run went
     * on to its end and is thrown away here. */
    if (leaks || s_read_fault || s_stats.watchdog_fired) kept = 0;

    if (!gl_end(kind, kept)) {
        if (pair_kind && kept) render_stereo_note_reason("eye_capture");
        kept = 0;
    }
    const uint64_t t_gl = render_perf_ticks();
    if (s_scope) {
        s_scope = 0;
        gpu_ws_set_local_view_scope(0);
    }
    gpu_render_projective_end();
    checkpoint_restore(cpu);
    psx_cycle_freeze_end(&s_freeze);
    s_nesting = 0;
    const int committed_view = kind == RENDER_TX_LOCAL_VIEW && kept;
    s_restored.valid = !committed_view;
    s_restored.plan = s_plan_serial;
    s_restored.cycle = psx_cycle_count;
    s_restored.stores = g_guest_store_count;
    const uint64_t t_restored = render_perf_ticks();
    render_stereo_trace_eye(-1);
    if (traced) {
        EyeSample sample_after;
        eye_sample(&sample_after);
        RenderEyeTrace t = {{ticks_us(t_start, t_run), ticks_us(t_run, t_end), ticks_us(t_end, t_gl),
                             ticks_us(t_gl, t_restored)},
                            s_stats.guest_cycles_last,
                            counter_delta(sample_before.prims, sample_after.prims),
                            counter_delta(sample_before.tex_prims, sample_after.tex_prims),
                            /* 16-bit pixels */
                            2u * counter_delta(sample_before.up[EYE_UPLOAD_PIXELS], sample_after.up[EYE_UPLOAD_PIXELS]),
                            leaks,
                            baseline};
        render_stereo_trace_eye_done(eye, &t);
    }
    average(&s_stats.avg_begin_ms, ticks_ms(t_start, t_run));
    average(&s_stats.avg_guest_ms, ticks_ms(t_run, t_end));
    average(&s_stats.avg_end_ms, ticks_ms(t_end, t_gl));
    average(&s_stats.avg_restore_ms, ticks_ms(t_gl, t_restored));

    int verified = 1;
    if (verify) {
        const uint64_t hash_after = state_hash(cpu);
        ++s_stats.verify_checks;
        if (hash_after != hash_before || !gl()->verify_vram()) {
            verified = 0;
            ++s_stats.verify_mismatch;
            if (pair_kind) {
                kept = 0;
                render_stereo_note_reason("restore_verify");
                if (baseline && s_baseline_enabled == 1) {
                    s_baseline_enabled = 0;
                    fprintf(stderr, "tamarind: pair baseline reuse disabled after a restore-verify mismatch\n");
                }
            }
            if (s_stats.verify_mismatch <= 8) {
                fprintf(stderr, "tamarind: RENDER PASS VERIFY mismatch (state %016llx -> %016llx)\n",
                        (unsigned long long)hash_before, (unsigned long long)hash_after);
            }
        }
    }
    s_baseline_ready = pair_kind && kept && verified;
    s_stats.last_pass_ms = ticks_ms(t_start, render_perf_ticks());
    average(&s_stats.avg_pass_ms, s_stats.last_pass_ms);

    const int watchdog_fired = (int)s_stats.watchdog_fired;
    s_stats.watchdog_fired = 0;
    if (kept) {
        if (committed_view) {
            ++s_stats.local_views;
            if (s_session.local_view_committed) s_session.local_view_committed();
        } else {
            ++s_stats.passes;
        }
        return 1;
    }
    if (leaks) {
        note_fault("VRAM write outside the pass rect");
    } else if (watchdog_fired) {
        note_fault("guest-cycle watchdog");
    } else if (s_read_fault) {
        note_fault("read from an uncheckpointed device");
    }
    return 0;
}

int psx_mod_render_local_view(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw, void* user) {
    ++s_stats.local_attempts;
    if (!plan || plan->struct_size < 16 || (uint32_t)plan->x + plan->w > 1024u || (uint32_t)plan->y + plan->h > 512u) {
        ++s_stats.argument_refused;
        memset(&s_attempt, 0, sizeof s_attempt);
        attempt_fail("arguments", (uint32_t)transaction_status(2));
        return 0;
    }
    RenderPassPlan copy = *plan;
    copy.alpha_q16 = 0;
    return render_transaction(cpu, &copy, draw, user, RENDER_TX_LOCAL_VIEW);
}

static int within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

static int finite_within(double v, double limit) { return isfinite(v) && fabs(v) <= limit; }

int render_pass_pose_from_record(const void* record, GTERenderPose* out) {
    if (!record || !out) return 0;
    GTERenderPose p;
    _Static_assert(sizeof p == 176, "the mod's pose record is GTERenderPose with its size first");
    uint32_t size = 0;
    memcpy(&size, record, sizeof size);
    if (size < sizeof p) return 0;
    memcpy(&p, record, sizeof p);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (!within(p.rotation[r][c], -4096, 4096)) return 0;
        }
        if (!within(p.view[r], -65536, 65536)) return 0;
    }
    if ((uint32_t)p.projective > 1u || p.projection_distance > 65535u) return 0;
    if (p.projective && (p.scale_x <= 0 || p.scale_y <= 0)) return 0;
    if ((uint32_t)p.float_matrix > 1u) return 0;
    if (p.float_matrix) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                if (!finite_within(p.matrix[r][c], 1.001)) return 0;
            }
            if (!finite_within(p.translation[r], 65536.0)) return 0;
        }
    }
    p.enabled = 1;
    *out = p;
    return 1;
}

int psx_mod_render_view(const void* pose) {
    GTERenderPose p;
    if (!g_psx_render_pass_active || !render_pass_pose_from_record(pose, &p)) return 0;
    gte_render_pose_set(&p);
    return 1;
}

int psx_mod_render_view_offset(int x, int y, int z) {
    if (!g_psx_render_pass_active) return 0;
    const int32_t view[3] = {x, y, z};
    gte_render_view_set(view);
    return 1;
}

int psx_mod_run_guest_span(CPUState* cpu, uint32_t lo, uint32_t hi) {
    if (!s_nesting || !cpu) return 0;
    const int ok = dirty_ram_run_span(cpu, lo, hi, 1000000u);
    if (ok) {
        ++s_stats.spans;
    } else {
        ++s_stats.span_failures;
    }
    return ok;
}

int psx_mod_render_pass(void) { return 0; }
int psx_mod_render_pass_plan(void) { return 0; }
int psx_mod_activate_render_pass_rate(void) { return 0; }
int psx_mod_render_pass_frame(void) { return 0; }

int psx_mod_set_render_pass_flip(uint32_t on) {
    if (on > 1) return 0;
    gl_renderer_pass_set_flip_shown(on);
    return 1;
}

void render_pass_get_stats(RenderPassStats* out) {
    if (!out) return;
    for (int i = 0; i < 6; ++i) s_stats.dropped[i] = g_render_pass_dropped_writes[i];
    *out = s_stats;
}

void render_pass_reset_session(void) {
    render_pass_reset();
    gpu_render_projective_end();
    psx_mod_set_render_projective(0);
    render_pass_set_read_refused_hook(device_read_refused);
    s_netplay_allowed = 0;
    memset(&s_stats, 0, sizeof s_stats);
    memset(&s_attempt, 0, sizeof s_attempt);
    memset(&s_restored, 0, sizeof s_restored);
    for (int i = 0; i < PSX_RENDER_PASS_REFUSALS; ++i) g_render_pass_dropped_writes[i] = 0;
    s_read_fault = 0;
    s_verify = -1;
    s_watchdog_budget = 0;
    s_baseline_ready = 0;
    s_baseline_enabled = -1;
    render_stereo_reset_session();
}

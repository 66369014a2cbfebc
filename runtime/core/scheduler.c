/* The guest cycle counter and the device event scheduler. */
#include <stdlib.h>
#include "runtime/core/switches.h"
#include <string.h>

#include "psx_cycles.h"
#include "runtime/core/core_reset.h"
#include "psx_irq.h"
#include "psx_irq_check.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/starvation_ring.h"
#include "runtime/core/machine_tables.h"
#include "runtime/core/bus_modes.h"

uint64_t psx_cycle_count;
uint64_t psx_next_service_cycle;
uint32_t psx_in_device_service;
uint32_t g_event_step_conservative;

PsxCycleSampleHook psx_cycle_sample_hook;
uint32_t psx_cycle_sample_period;
uint64_t psx_next_cycle_sample;

uint64_t psx_device_service_calls;
uint64_t psx_hr_service_requests[4];
uint64_t psx_hr_service_deadlines[10];
uint64_t psx_hr_gpu_hold_implicit_services;
uint32_t psx_hr_gpu_hold_depth;
uint32_t g_plp_cycle_diag;
uint64_t g_plp_svc_calls;
uint64_t g_plp_adv_calls, g_plp_adv_sum;
uint32_t g_plp_adv_max_chunk;

static uint64_t s_devices_synced_cycle;
static uint32_t s_hr_deadline_source = PSX_DEADLINE_NONE_YET;
static uint64_t s_next_watchdog;
static uint64_t s_next_pc_sample;
static uint32_t s_cycle_replay_active;
static uint64_t s_cycle_replay_live;

enum { WATCHDOG_PERIOD = 0x10000u, PC_SAMPLE_PERIOD = 0x100000u, NEVER = PSX_NEVER_CYCLES, ALL_LINES = 0xFFFFFFFFu };

/* The machine's own devices (installed by the machine wiring) and the table
 * being driven, which tests may replace. */
static PsxDeviceEntry s_machine[PSX_MAX_DEVICES];
static uint32_t s_machine_count;
static uint32_t s_dev_count;

/* The driven table in the form the hot loops want: null members replaced by
 * ones that do nothing or answer "never", and the event queries in deadline
 * order (lower source first), so the nearest event is the first strictly
 * nearer one. */
static void (*s_advance[PSX_MAX_DEVICES])(uint32_t);
static void (*s_service[PSX_MAX_DEVICES])(void);
static uint32_t s_service_count;
static uint32_t (*s_event[PSX_MAX_DEVICES])(void);
static uint32_t (*s_event_irq[PSX_MAX_DEVICES])(uint32_t); /* when s_event is null */
static uint32_t s_event_source[PSX_MAX_DEVICES];
static uint32_t (*s_irq[PSX_MAX_DEVICES])(uint32_t);
static uint32_t (*s_observable[PSX_MAX_DEVICES])(uint32_t);
static uint32_t (*s_vblank_event)(void);

/* The settled entries' nearest event, kept from the last deadline
 * computation. A settled entry's answer changes only when it is stepped or
 * when its device notes a change (psx_devices_note_change); the others (and
 * every entry of a table other than the machine's) are asked each time. The
 * stepping loop's first query, at the cycle the last computation was made
 * at, takes the kept part instead of asking again. */
static uint32_t s_settled_sources;   /* deadline sources the machine's settled entries report */
static uint32_t s_settled_mask;      /* bit i: sorted entry i is settled */
static uint32_t s_unsettled[PSX_MAX_DEVICES]; /* per sorted entry: 0 settled, else all ones */
static uint32_t s_settled_nearest;   /* their nearest event when last asked */
static uint64_t s_settled_at;        /* the synced cycle it was asked at */
uint32_t g_psx_settled_valid;
uint32_t g_psx_settled_cache = 1u;   /* 0: always ask; 2: ask and compare */
uint64_t g_psx_settled_mismatches;
uint64_t g_psx_settled_uses;

static void advance_nothing(uint32_t k) { (void)k; }
static uint32_t never_event(void) { return PSX_NEVER_CYCLES; }
static uint32_t never_irq(uint32_t mask) {
    (void)mask;
    return PSX_NEVER_CYCLES;
}

static uint32_t copy_table(PsxDeviceEntry* to, const PsxDeviceEntry* from, uint32_t count) {
    if (!from) return 0;
    if (count > PSX_MAX_DEVICES) count = PSX_MAX_DEVICES;
    memcpy(to, from, count * sizeof *from);
    return count;
}

static void drive(const PsxDeviceEntry* table, uint32_t count) {
    PsxDeviceEntry t[PSX_MAX_DEVICES];
    g_psx_settled_valid = 0;
    s_settled_mask = 0;
    const int machine = table == s_machine;
    s_dev_count = copy_table(t, table, count);
    s_service_count = 0;
    s_vblank_event = never_event;
    uint32_t order[PSX_MAX_DEVICES];
    for (uint32_t i = 0; i < s_dev_count; ++i) {
        s_advance[i] = t[i].advance ? t[i].advance : advance_nothing;
        if (t[i].service) s_service[s_service_count++] = t[i].service;
        s_irq[i] = t[i].cycles_to_irq ? t[i].cycles_to_irq : never_irq;
        s_observable[i] = t[i].cycles_to_observable ? t[i].cycles_to_observable : s_irq[i];
        if (t[i].deadline_source == PSX_DEADLINE_VBLANK && t[i].cycles_to_event) s_vblank_event = t[i].cycles_to_event;
        /* insertion by deadline source, stable */
        uint32_t j = i;
        while (j > 0 && t[order[j - 1]].deadline_source > t[i].deadline_source) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = i;
    }
    for (uint32_t i = 0; i < s_dev_count; ++i) {
        const PsxDeviceEntry* e = &t[order[i]];
        s_event[i] = e->cycles_to_event;
        s_event_irq[i] = e->cycles_to_irq ? e->cycles_to_irq : never_irq;
        s_event_source[i] = e->deadline_source;
        s_unsettled[i] = 0xFFFFFFFFu;
        if (machine && e->deadline_source < 32u && (s_settled_sources >> e->deadline_source & 1u)) {
            s_settled_mask |= 1u << i;
            s_unsettled[i] = 0;
        }
    }
}

void psx_scheduler_set_settled_sources(uint32_t sources) { s_settled_sources = sources; }

void psx_scheduler_set_machine_devices(const PsxDeviceEntry* entries, uint32_t count) {
    s_machine_count = copy_table(s_machine, entries, count);
    drive(s_machine, s_machine_count);
}

const PsxDeviceEntry* psx_scheduler_machine_devices(uint32_t* count) {
    if (count) *count = s_machine_count;
    return s_machine;
}

void psx_scheduler_set_devices(const PsxDeviceEntry* entries, uint32_t count) {
    if (entries && count) {
        drive(entries, count);
    } else {
        drive(s_machine, s_machine_count);
    }
}

uint32_t psx_devices_deadline_source(void) { return s_hr_deadline_source; }
uint64_t psx_devices_synced_cycle(void) { return s_devices_synced_cycle; }

/* ---- Stepping -------------------------------------------------------------- */

/* The loops below are unrolled so that every entry has its own call site:
 * one shared indirect call with a different target each time would be
 * mispredicted on nearly every call. */
#define PSX_EACH_DEVICE(X) X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15)
_Static_assert(PSX_MAX_DEVICES == 16, "the unrolled loops cover every entry");

static void step_devices(uint32_t k) {
    psx_cycle_count += k;
    if (g_plp_cycle_diag) {
        g_plp_adv_calls++;
        g_plp_adv_sum += k;
        if (k > g_plp_adv_max_chunk) g_plp_adv_max_chunk = k;
    }
    const uint32_t n = s_dev_count;
#define STEP(i)         \
    if ((i) >= n) return; \
    s_advance[i](k);
    PSX_EACH_DEVICE(STEP)
#undef STEP
}

/* After every chunk of steps. */
static void service_devices(void) {
    for (uint32_t i = 0; i < s_service_count; ++i) s_service[i]();
}

static inline uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

static inline uint32_t ask(uint32_t i) { return s_event[i] ? s_event[i]() : s_event_irq[i](ALL_LINES); }

/* Guest time as the queries see it equals the synced cycle, so what they
 * answer now is what they would answer at the next stepping's start. */
static int at_synced_time(void) {
    return psx_cycle_count == s_devices_synced_cycle && g_psx_cyc_batch == 0 &&
           !(g_psx_cyc_local_acc && *g_psx_cyc_local_acc);
}

/* Nearest event of all entries; on a tie the lower deadline source wins.
 * Keeps the settled entries' part when asked at the synced cycle. */
static uint32_t nearest_source(uint32_t* source) {
    if (s_dev_count == 0) {
        if (source) *source = PSX_DEADLINE_CAPPED;
        return NEVER;
    }
    const uint32_t n = s_dev_count;
    uint32_t best = ask(0), which = 0;
    uint32_t kept = best | s_unsettled[0];
#define NEAREST(i)                     \
    if ((i) > 0) {                     \
        if ((i) >= n) goto done;       \
        uint32_t d = ask(i);           \
        kept = min_u32(kept, d | s_unsettled[i]); \
        if (d < best) {                \
            best = d;                  \
            which = (i);               \
        }                              \
    }
    PSX_EACH_DEVICE(NEAREST)
#undef NEAREST
done:
    if (source) *source = s_event_source[which];
    if (s_settled_mask && at_synced_time()) {
        s_settled_nearest = kept;
        s_settled_at = s_devices_synced_cycle;
        g_psx_settled_valid = 1;
    } else {
        g_psx_settled_valid = 0;
    }
    return best;
}

/* The stepping loop's query: the kept part of the settled entries and a
 * fresh answer from every other entry, when the kept part still holds. */
static uint32_t nearest_event(void) {
    if (!(g_psx_settled_valid && g_psx_settled_cache && s_settled_at == s_devices_synced_cycle && at_synced_time())) {
        return nearest_source(NULL);
    }
    const uint32_t n = s_dev_count, settled = s_settled_mask;
    uint32_t best = s_settled_nearest;
    g_psx_settled_uses++;
#define FRESH(i)                                         \
    if ((i) >= n) goto done;                             \
    if (!(settled >> (i) & 1u)) {                        \
        uint32_t d = ask(i);                             \
        best = d < best ? d : best;                      \
    }
    PSX_EACH_DEVICE(FRESH)
#undef FRESH
done:
    if (g_psx_settled_cache == 2u) {
        uint32_t kept = NEVER;
        for (uint32_t i = 0; i < n; ++i) {
            if (!(settled >> i & 1u)) continue;
            uint32_t d = ask(i);
            if (d < kept) kept = d;
        }
        if (kept != s_settled_nearest) g_psx_settled_mismatches++;
    }
    return best;
}

uint64_t psx_devices_recompute_deadline(void) {
    uint32_t source;
    uint32_t d = nearest_source(&source);
    if (d > PSX_DEADLINE_CAP) {
        d = PSX_DEADLINE_CAP;
        source = PSX_DEADLINE_CAPPED;
    }
    if (d == 0) d = 1;
    uint64_t now = psx_cycle_count;
    if (psx_cycle_sample_period && psx_next_cycle_sample > now && psx_next_cycle_sample - now < d) {
        d = (uint32_t)(psx_next_cycle_sample - now);
        source = PSX_DEADLINE_CYCLE_SAMPLE;
    }
    s_hr_deadline_source = source;
    psx_next_service_cycle = now + d;
    psx_irq_check_deadline_lower(psx_next_service_cycle);
    return psx_next_service_cycle;
}

/* While frozen the devices stand still: only the deadline moves on. */
static void frozen_deadline(void) {
    g_psx_settled_valid = 0;
    psx_next_service_cycle = psx_cycle_count + PSX_DEADLINE_CAP;
    psx_irq_check_deadline_lower(psx_next_service_cycle);
    psx_cycle_freeze_limit_check();
}

static void run_cycle_sample(void) {
    if (!psx_cycle_sample_period || !psx_cycle_sample_hook) return;
    uint64_t now = psx_cycle_count;
    uint64_t period = psx_cycle_sample_period;
    if (psx_next_cycle_sample == 0 || psx_next_cycle_sample > now + period) {
        psx_next_cycle_sample = now + period;
    } else if (now >= psx_next_cycle_sample) {
        uint64_t due = psx_next_cycle_sample;
        uint64_t k = (now - due) / period + 1;
        psx_next_cycle_sample = due + k * period;
        psx_cycle_sample_hook(now, k > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)k, due);
    }
}

void psx_devices_service_to_now_cause(int cause) {
    if (g_psx_guest_time_frozen) {
        frozen_deadline();
        return;
    }
    if (psx_in_device_service) return;

    if (g_plp_cycle_diag) g_plp_svc_calls++;
    psx_device_service_calls++;
    if (cause < 0 || cause > 3) cause = PSX_SERVICE_CHARGE;
    if (psx_hr_gpu_hold_depth) {
        if (cause != PSX_SERVICE_DMA) psx_hr_gpu_hold_implicit_services++;
        cause = PSX_SERVICE_DMA;
    }
    psx_hr_service_requests[cause]++;

    uint64_t target = psx_cycle_count;
    int early = psx_next_service_cycle == 0 || psx_next_service_cycle > target;
    psx_hr_service_deadlines[early ? PSX_DEADLINE_EARLY : s_hr_deadline_source]++;
    psx_in_device_service = 1;

    if (s_devices_synced_cycle < target) {
        psx_cycle_count = s_devices_synced_cycle;
        service_devices();
        while (psx_cycle_count < target) {
            uint32_t u = (uint32_t)(target - psx_cycle_count);
            if (u == 0) u = 1;
            uint32_t t = nearest_event();
            if (t == 0) t = 1;
            uint32_t n = t < u ? t : u;
            if (n >= 2 && u >= t) {
                /* The event's edge always falls in a one-cycle step. */
                step_devices(n - 1);
                step_devices(1);
            } else {
                step_devices(n);
            }
            service_devices();
        }
        s_devices_synced_cycle = target;
    }

    run_cycle_sample();
    psx_devices_recompute_deadline();
    psx_in_device_service = 0;

    uint64_t now = psx_cycle_count;
    if (now >= s_next_watchdog) {
        s_next_watchdog = now + WATCHDOG_PERIOD;
        starvation_watchdog_check();
    }
    if (now >= s_next_pc_sample) {
        s_next_pc_sample = now + PC_SAMPLE_PERIOD;
        starvation_ring_pc_sample();
    }
}

void psx_devices_service_to_now(void) { psx_devices_service_to_now_cause(PSX_SERVICE_CHARGE); }

void psx_devices_io_written(void) {
    /* Kept answers still holding: no device the write reached has changed. */
    if (g_psx_settled_valid || psx_in_device_service || g_psx_guest_time_frozen) return;
    if (!at_synced_time()) return;
    uint32_t source;
    uint32_t d = nearest_source(&source);
    if (d > PSX_DEADLINE_CAP) return;
    if (d == 0) d = 1;
    uint64_t at = psx_cycle_count + d;
    if (psx_next_service_cycle == 0 || at >= psx_next_service_cycle) return;
    /* The write brought an event nearer than the deadline: its interrupt
     * must not wait for the old one. */
    s_hr_deadline_source = source;
    psx_next_service_cycle = at;
    psx_irq_check_deadline_lower(at);
}

/* ---- Charges ------------------------------------------------------------ */

/* The vertical-blank source's distance (conservative stepping stops there). */
static uint32_t cycles_to_vblank(void) { return s_vblank_event(); }

static void conservative_steps(uint32_t n) {
    /* Device callbacks may charge while we step: they only add to the
     * counter instead of stepping again underneath us. */
    psx_in_device_service = 1;
    g_psx_settled_valid = 0;
    for (;;) {
        service_devices();
        while (n != 1 && g_event_step_conservative) {
            step_devices(1);
            n--;
            service_devices();
        }
        if (!g_event_step_conservative && n > 1) {
            uint32_t vb = cycles_to_vblank();
            if (vb != 0 && vb < n) {
                step_devices(vb);
                n -= vb;
                continue;
            }
        }
        break;
    }
    step_devices(n);
    service_devices();
    psx_in_device_service = 0;
    psx_next_service_cycle = 0;
    psx_irq_check_request();
    s_devices_synced_cycle = psx_cycle_count;
}

void psx_advance_cycles_slow(uint32_t n) {
    if (g_ls_replay_active) {
        /* Devices never move during replay; time does only in a cycle replay. */
        if (s_cycle_replay_active) psx_cycle_count += n;
        return;
    }
    if (n == 0) return;
    if (g_psx_guest_time_frozen) {
        psx_cycle_count += n;
        if (psx_cycle_count >= psx_next_service_cycle) frozen_deadline();
        return;
    }
    if (g_event_step_conservative && !psx_in_device_service) {
        conservative_steps(n);
        return;
    }
    psx_cycle_count += n;
    if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle) {
        psx_devices_service_to_now_cause(PSX_SERVICE_CHARGE);
    }
}

/* "Charge" as the scheduler means it: the slow path under replay or
 * conservative stepping, else add and service when due. */
static void charge(uint32_t n) {
    if (g_ls_replay_active || g_event_step_conservative) {
        psx_advance_cycles_slow(n);
        return;
    }
    psx_cycle_count += n;
    if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle) {
        psx_devices_service_to_now_cause(PSX_SERVICE_CHARGE);
    }
}

void psx_devices_mmio_sync(void) {
    uint32_t* acc = g_psx_cyc_local_acc;
    if (acc && *acc) {
        uint32_t v = *acc;
        *acc = 0;
        g_psx_cyc_local_acc = NULL;
        uint32_t b = g_psx_cyc_batch;
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        uint32_t sum = v + b;
        if (sum < v) {
            charge(b);
            charge(v);
        } else {
            charge(sum);
        }
        g_psx_cyc_local_acc = acc;
    } else if (g_psx_cyc_batch) {
        uint32_t b = g_psx_cyc_batch;
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        charge(b);
    }
    if (g_psx_guest_time_frozen) {
        frozen_deadline();
    } else if (s_devices_synced_cycle != psx_cycle_count) {
        psx_devices_service_to_now_cause(PSX_SERVICE_MMIO);
    } else {
        psx_devices_recompute_deadline();
    }
}

uint64_t psx_get_cycle_count(void) { return psx_cycle_count_exact(); }

/* ---- Queries --------------------------------------------------------------- */

/* The nearest answer of one query over every entry (inlined into each
 * caller, so each keeps its own call sites). */
static inline __attribute__((always_inline)) uint32_t nearest_of(uint32_t (*const* query)(uint32_t),
                                                                 uint32_t mask) {
    uint32_t m = NEVER;
    const uint32_t n = s_dev_count;
#define QUERY(i)             \
    if ((i) >= n) return m;  \
    m = min_u32(m, query[i](mask));
    PSX_EACH_DEVICE(QUERY)
#undef QUERY
    return m;
}

uint32_t psx_idle_cycles_to_next_observable_event(void) {
    uint32_t m = nearest_of(s_observable, i_mask);
    return m ? m : 1u;
}

uint32_t cycles_to_next_event(void) { return nearest_of(s_irq, i_mask); }

/* ---- Switches, replay, resets ------------------------------------------------ */

void psx_event_step_conservative_env_init(void) {
    const char* v = psx_switch(PSX_SW_EVENT_STEP_CONSERVATIVE);
    g_event_step_conservative = (v && v[0] == '1') ? 1u : 0u;
}

int psx_cycle_replay_begin(uint64_t recorded) {
    if (!g_ls_replay_active || s_cycle_replay_active) return 0;
    s_cycle_replay_live = psx_cycle_count;
    psx_cycle_count = recorded;
    s_cycle_replay_active = 1;
    psx_irq_check_request();
    return 1;
}

uint64_t psx_cycle_replay_end(void) {
    uint64_t replayed = psx_cycle_count;
    if (s_cycle_replay_active) {
        psx_cycle_count = s_cycle_replay_live;
        s_cycle_replay_active = 0;
        psx_irq_check_request();
    }
    return replayed;
}

void psx_cycles_watchdog_fire(void) { starvation_watchdog_check(); }
void psx_cycles_pc_sample_fire(void) { starvation_ring_pc_sample(); }

void psx_cyc_batch_discard(void) {
    if (g_psx_cyc_local_acc) *g_psx_cyc_local_acc = 0;
    g_psx_cyc_local_acc = NULL;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    g_psx_cyc_bb_defer = 0;
}

void psx_cycles_reset_for_boot(void) {
    g_psx_settled_valid = 0;
    psx_hr_gpu_hold_depth = 0;
    psx_cyc_batch_discard();
    psx_cycle_count = 0;
    s_devices_synced_cycle = 0;
    psx_next_service_cycle = 0;
    s_next_watchdog = 0;
    s_next_pc_sample = 0;
    psx_next_cycle_sample = 0;
    psx_in_device_service = 0;
    psx_irq_check_request();
}

void psx_scheduler_reset_for_test(void) {
    psx_cycles_reset_for_boot();
    psx_device_service_calls = 0;
    memset(psx_hr_service_requests, 0, sizeof psx_hr_service_requests);
    memset(psx_hr_service_deadlines, 0, sizeof psx_hr_service_deadlines);
    psx_hr_gpu_hold_implicit_services = 0;
    g_plp_cycle_diag = 0;
    g_plp_svc_calls = 0;
    g_plp_adv_calls = g_plp_adv_sum = 0;
    g_plp_adv_max_chunk = 0;
    s_hr_deadline_source = PSX_DEADLINE_NONE_YET;
    s_cycle_replay_active = 0;
    s_cycle_replay_live = 0;
    g_psx_settled_valid = 0;
    g_psx_settled_mismatches = 0;
    g_psx_settled_uses = 0;
}

void psx_cycles_resync_to_now(void) {
    g_psx_settled_valid = 0;
    psx_hr_gpu_hold_depth = 0;
    psx_cyc_batch_discard();
    s_devices_synced_cycle = psx_cycle_count;
    psx_next_cycle_sample = 0;
    psx_next_service_cycle = 0;
    psx_in_device_service = 0;
    psx_irq_check_request();
}

void psx_scheduler_reset(void) {
    psx_scheduler_reset_for_test();
    g_event_step_conservative = 0;
    psx_cycle_sample_hook = 0;
    psx_cycle_sample_period = 0;
    psx_cycle_count = 0;
}

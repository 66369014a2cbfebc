/* The cycle charges of translated code and the runtime. Every object that
 * includes this header carries private inline copies, so the block charge at
 * the head of each translated basic block costs a few compares in the common
 * case (scale 1.0, empty batch, no slow path, not in service).
 *
 *   psx_cpu_charge(n)      block charge: scaled, takes in the batch, adds,
 *                          services the devices when the deadline is reached
 *   psx_cyc_charge(n)      batching charge for one-cycle instruction steps
 *   psx_cyc_charge_steps(n) n such one-cycle steps at once
 *   psx_advance_cycles(n)  unscaled charge that takes in the batch first
 *   psx_cyc_batch_flush()  adds everything held back (before every guest
 *                          control transfer and before interrupt delivery)
 *   psx_cyc_bb_defer_end() exit bookkeeping of a translated function */
#ifndef TAMARIND_PSX_CYCLE_CHARGE_H
#define TAMARIND_PSX_CYCLE_CHARGE_H

#include <stdint.h>

#include "psx_cycles.h"
#include "runtime/core/bus_modes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_GCS_UNITY 0x10000u
#define PSX_CYC_BATCH_MAX 64u

static inline int psx_cyc_slow_path(void) { return (g_ls_replay_active | g_event_step_conservative) != 0; }

static inline void psx_cyc_service_if_due(void) {
    if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle) psx_devices_service_to_now();
}

/* Adds n to the counter through the slow path or directly. */
static inline void psx_cyc_add(uint32_t n) {
    if (psx_cyc_slow_path()) {
        psx_advance_cycles_slow(n);
        return;
    }
    psx_cycle_count += n;
    psx_cyc_service_if_due();
}

/* Applies the guest cycle scale; returns the scaled count (0 = nothing). */
static inline uint32_t psx_cyc_scale(uint32_t n) {
    uint64_t t = (uint64_t)n * g_psx_gcs_recip_q16 + g_psx_gcs_frac;
    g_psx_gcs_frac = (uint32_t)(t & 0xFFFFu);
    return (uint32_t)(t >> 16);
}

static inline void psx_advance_cycles(uint32_t c) {
    uint32_t b = g_psx_cyc_batch;
    if (b) {
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        uint32_t s = b + c;
        if (s >= b) {
            c = s;
        } else {
            /* The sum would carry: the older part goes first. */
            psx_cycle_count += b;
            psx_cyc_service_if_due();
        }
    }
    if (c == 0) return;
    psx_cyc_add(c);
}

/* The block charge off its common case: a scale, a batch held back or the
 * slow path. */
static __attribute__((noinline, unused)) void psx_cpu_charge_full(uint32_t n) {
    if (g_psx_gcs_recip_q16 != PSX_GCS_UNITY) {
        n = psx_cyc_scale(n);
        if (n == 0) return;
    }
    psx_advance_cycles(n);
}

/* The common case inline (scale 1.0, nothing batched, no slow path): add
 * and service when the deadline is reached, as the full charge would. */
static inline __attribute__((always_inline)) void psx_cpu_charge(uint32_t n) {
    if (__builtin_expect(((g_psx_gcs_recip_q16 ^ PSX_GCS_UNITY) | g_psx_cyc_batch | g_ls_replay_active |
                          g_event_step_conservative) == 0,
                         1)) {
        if (n == 0) return;
        psx_cycle_count += n;
        psx_cyc_service_if_due();
        return;
    }
    psx_cpu_charge_full(n);
}

static __attribute__((noinline, unused)) void psx_cyc_batch_flush_held(void) {
    uint32_t* acc = g_psx_cyc_local_acc;
    if (acc && *acc) {
        uint32_t v = *acc;
        *acc = 0;
        g_psx_cyc_local_acc = 0;
        psx_advance_cycles(v);
        g_psx_cyc_local_acc = acc;
    }
    uint32_t b = g_psx_cyc_batch;
    if (b) {
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        psx_cyc_add(b);
    }
}

/* Nothing held back (the usual case) costs two tests inline. */
static inline __attribute__((always_inline)) void psx_cyc_batch_flush(void) {
    if (__builtin_expect(((uintptr_t)g_psx_cyc_local_acc | g_psx_cyc_batch) != 0, 0)) psx_cyc_batch_flush_held();
}

static inline void psx_cyc_bb_defer_end(void) {
    int32_t d = g_psx_cyc_bb_defer;
    if (d > 0) {
        d -= 1;
        g_psx_cyc_bb_defer = d;
    }
    if (d == 0) psx_cyc_batch_flush();
}

static inline void psx_cyc_charge(uint32_t n) {
    int scaled = 0;
    if (g_psx_gcs_recip_q16 != PSX_GCS_UNITY) {
        n = psx_cyc_scale(n);
        if (n == 0) return;
        if (!g_psx_gcs_batch) {
            psx_advance_cycles(n);
            return;
        }
        scaled = 1;
    }
    if (psx_cyc_slow_path()) {
        psx_advance_cycles(n);
        return;
    }
    if (psx_in_device_service) {
        psx_cycle_count += n;
        return;
    }
    if (!scaled && g_psx_cyc_local_acc) {
        uint32_t* acc = g_psx_cyc_local_acc;
        uint32_t v = *acc;
        uint32_t s = v + n;
        if (s >= v && s <= 0x0FFFFFFFu) {
            *acc = s;
            return;
        }
        *acc = 0;
        g_psx_cyc_local_acc = 0;
        psx_advance_cycles(v);
        g_psx_cyc_local_acc = acc;
        *acc = n;
        return;
    }
    uint32_t b = g_psx_cyc_batch;
    uint32_t s = b + n;
    if (s < b) {
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        psx_cycle_count += b;
        psx_cyc_service_if_due();
        psx_cyc_add(n);
        return;
    }
    if (!scaled && g_psx_cyc_bb_defer > 0) {
        g_psx_cyc_batch = s;
        return;
    }
    if (b == 0) {
        if (psx_cycle_count >= psx_next_service_cycle) {
            g_psx_cyc_batch_limit = 1;
            psx_cycle_count += n;
            psx_cyc_service_if_due();
            return;
        }
        uint64_t gap = psx_next_service_cycle - psx_cycle_count;
        if (!scaled) {
            if (gap >= PSX_CYC_BATCH_MAX) {
                g_psx_cyc_batch_limit = PSX_CYC_BATCH_MAX;
                g_psx_cyc_batch = s;
            } else {
                g_psx_cyc_batch_limit = (uint32_t)gap;
                if (s >= gap) {
                    psx_cycle_count += s;
                    psx_cyc_service_if_due();
                } else {
                    g_psx_cyc_batch = s;
                }
            }
        } else {
            uint32_t limit = gap < PSX_CYC_BATCH_MAX ? (uint32_t)gap : PSX_CYC_BATCH_MAX;
            g_psx_cyc_batch_limit = limit;
            if (n >= limit) {
                psx_cycle_count += n;
                psx_cyc_service_if_due();
            } else {
                g_psx_cyc_batch = n;
            }
        }
        return;
    }
    if (s < g_psx_cyc_batch_limit) {
        g_psx_cyc_batch = s;
        return;
    }
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_cycle_count += s;
    psx_cyc_service_if_due();
}

/* n one-cycle steps, leaving what n calls of psx_cyc_charge(1) leave. Unscaled,
 * off the slow path, outside device service and with no local accumulator,
 * the steps only add to the batch as long as none of them reaches the batch
 * limit or the service deadline; then they are one addition. Otherwise they
 * are charged one by one. */
static inline void psx_cyc_charge_steps(uint32_t n) {
    if (n == 0) return;
    if (g_psx_gcs_recip_q16 == PSX_GCS_UNITY && !psx_cyc_slow_path() && !psx_in_device_service &&
        !g_psx_cyc_local_acc && n < PSX_CYC_BATCH_MAX) {
        const uint32_t b = g_psx_cyc_batch;
        if (b <= UINT32_MAX - n) {
            if (g_psx_cyc_bb_defer > 0) {
                g_psx_cyc_batch = b + n;
                return;
            }
            if (b != 0) {
                if (b + n < g_psx_cyc_batch_limit) {
                    g_psx_cyc_batch = b + n;
                    return;
                }
            } else if (psx_cycle_count < psx_next_service_cycle && psx_next_service_cycle - psx_cycle_count > n) {
                const uint64_t gap = psx_next_service_cycle - psx_cycle_count;
                g_psx_cyc_batch_limit = gap >= PSX_CYC_BATCH_MAX ? PSX_CYC_BATCH_MAX : (uint32_t)gap;
                g_psx_cyc_batch = n;
                return;
            }
        }
    }
    for (; n; --n) psx_cyc_charge(1);
}

#ifdef __cplusplus
}
#endif

#endif

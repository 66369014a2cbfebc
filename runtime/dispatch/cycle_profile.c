/* The guest cycle profile ring and its CSV. */
#include "runtime/dispatch/cycle_profile.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "runtime/core/trace_context.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/core/ring_clear.h"
#include "runtime/core/ring_storage.h"
#include "runtime/core/switches.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interp/dirty_dispatch.h"

uint32_t g_psx_last_block;

/* PsxGcpSample[PSX_GCP_CAPACITY], taken at the first sample. */
static void* s_gcp_ring;
static uint64_t s_gcp_total;

int guest_cycle_profile_install(void) {
    uint64_t period = PSX_GCP_DEFAULT_PERIOD;
    const char* v = psx_switch(PSX_SW_GCP_PERIOD);
    if (v && *v) {
        period = strtoull(v, NULL, 0);
        if (period > 0x7FFFFFFFu) period = 0x7FFFFFFFu;
    }
    psx_cycle_sample_hook = gcp_record;
    psx_cycle_sample_period = (uint32_t)period;
    return (int)period;
}

void gcp_record(uint64_t cycle, uint32_t weight, uint64_t due) {
    (void)due;
    PsxGcpSample* ring = (PsxGcpSample*)psx_ring_storage(&s_gcp_ring, PSX_GCP_CAPACITY * sizeof(PsxGcpSample));
    if (!ring) return;
    PsxGcpSample* r = &ring[s_gcp_total % PSX_GCP_CAPACITY];
    r->cycle = cycle;
    r->frame = (uint32_t)s_frame_count;
    r->block = g_psx_last_block;
    r->fn = g_psx_last_fn_entry;
    r->ra = debug_cpu_ptr ? debug_cpu_ptr->gpr[PSX_REG_RA] : 0u;
    r->native = overlay_loader_native_inprogress();
    r->disp = g_debug_current_func_addr;
    r->weight = weight;
    r->phase = (uint8_t)psx_exec_phase();
    r->flags = psx_get_in_exception() ? 1u : 0u;
    s_gcp_total++;
}

uint32_t guest_cycle_profile_period(void) { return psx_cycle_sample_period; }
uint64_t guest_cycle_profile_total(void) { return s_gcp_total; }
int guest_cycle_profile_capacity(void) { return (int)PSX_GCP_CAPACITY; }
uint64_t guest_cycle_profile_oldest(void) { return s_gcp_total >= PSX_GCP_CAPACITY ? s_gcp_total - PSX_GCP_CAPACITY : 0; }

int guest_cycle_profile_get(uint64_t s, PsxGcpSample* out) {
    const PsxGcpSample* ring = (const PsxGcpSample*)psx_ring_storage_peek(&s_gcp_ring);
    if (!ring || s >= s_gcp_total || s_gcp_total - s > PSX_GCP_CAPACITY) return 0;
    *out = ring[s % PSX_GCP_CAPACITY];
    return 1;
}

int guest_cycle_profile_write_csv(const char* path, uint64_t frame_lo, uint64_t frame_hi, uint64_t* rows,
                                  uint64_t* weight) {
    FILE* f = path ? fopen(path, "wb") : NULL;
    if (!f) return 0;
    fputs("seq,cycle,frame,weight,phase,flags,block,fn,ra,native,disp\n", f);
    uint64_t n = 0, sum = 0;
    PsxGcpSample r;
    for (uint64_t s = guest_cycle_profile_oldest(); s < guest_cycle_profile_total(); ++s) {
        if (!guest_cycle_profile_get(s, &r) || r.frame < frame_lo || r.frame > frame_hi) continue;
        fprintf(f, "%llu,%llu,%u,%u,%u,%u,%08X,%08X,%08X,%08X,%08X\n", (unsigned long long)s,
                (unsigned long long)r.cycle, r.frame, r.weight, r.phase, r.flags, r.block, r.fn, r.ra, r.native,
                r.disp);
        n++;
        sum += r.weight;
    }
    /* A file the disk would not take whole is no profile. */
    const int written = fflush(f) == 0 && !ferror(f);
    if (fclose(f) != 0 || !written) return 0;
    if (rows) *rows = n;
    if (weight) *weight = sum;
    return 1;
}

void guest_cycle_profile_reset(void) {
    psx_ring_storage_release(&s_gcp_ring);
    s_gcp_total = 0;
    g_psx_last_block = 0;
}

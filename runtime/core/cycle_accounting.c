/* Batching state of the cycle charges and the guest cycle scale values the
 * charges apply; the charge routines themselves are inline in
 * psx_cycle_charge.h so every translated object carries its own copy. */
#include "psx_cycles.h"
#include "runtime/core/core_reset.h"

uint32_t g_psx_cyc_batch;
uint32_t g_psx_cyc_batch_limit;
uint32_t* g_psx_cyc_local_acc;
int32_t g_psx_cyc_bb_defer;
uint32_t g_psx_gcs_recip_q16 = 0x10000u;
uint32_t g_psx_gcs_frac;
uint32_t g_psx_gcs_batch;
uint32_t g_psx_last_fn_entry;

void psx_cycle_accounting_reset(void) {
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    g_psx_cyc_local_acc = 0;
    g_psx_cyc_bb_defer = 0;
    g_psx_gcs_recip_q16 = 0x10000u;
    g_psx_gcs_frac = 0;
    g_psx_gcs_batch = 0;
    g_psx_last_fn_entry = 0;
}

/* A translated file at its smallest: the one header and nothing else. Its
 * dependency file shows which headers a translated routine depends on. */
#include "psx_generated.h"

void translated_header_probe(CPUState* ctx) {
    g_psx_cyc_bb_defer += 1;
    psx_cpu_charge(4);
    psx_cyc_batch_flush();
    psx_check_interrupts_at(ctx, ctx->pc);
    psx_cyc_bb_defer_end();
}

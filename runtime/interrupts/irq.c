/* Raising interrupt lines and the CPU's pending-interrupt line (Cause IP2).
 * I_STAT and I_MASK live in the bus module, which acknowledges and masks. */
#include "psx_irq.h"

#include "debug/debug_hooks.h"

static uint32_t* s_cause_ptr;

void psx_irq_set_cause_ptr(uint32_t* cause) {
    s_cause_ptr = cause;
    psx_irq_refresh_cause_ip2();
}

void psx_irq_refresh_cause_ip2(void) {
    if (!s_cause_ptr) return;
    if (i_stat & i_mask & 0x7FFu) {
        *s_cause_ptr |= 1u << 10;
    } else {
        *s_cause_ptr &= ~(1u << 10);
    }
}

void psx_irq_raise(int line, int note) {
    i_stat |= 1u << ((unsigned)line & 31u);
    psx_irq_refresh_cause_ip2();
    device_trace_note(line, note);
}

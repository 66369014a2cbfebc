/* Smallest working form of the interrupt controller: lines are latched into
 * I_STAT and reflected in Cause IP2, but nothing is delivered to the guest.
 * The interrupt controller replaces this file. */
#include "runtime/interrupts/interrupts.h"
#include "runtime/interrupts/vblank_events.h"

#include "debug/debug_hooks.h"
#include "psx_irq.h"

static uint32_t* s_cause;

void psx_irq_set_cause_ptr(uint32_t* cause) { s_cause = cause; }

void psx_irq_refresh_cause_ip2(void) {
    if (!s_cause) return;
    if (i_stat & i_mask & 0x7FFu) {
        *s_cause |= 1u << 10;
    } else {
        *s_cause &= ~(1u << 10);
    }
}

void psx_irq_raise(int line, int note) {
    i_stat |= 1u << ((unsigned)line & 31u);
    psx_irq_refresh_cause_ip2();
    device_trace_note(line, note);
}

int psx_get_in_exception(void) { return 0; }

void interrupts_init(void) { interrupts_vblank_events_init(); }

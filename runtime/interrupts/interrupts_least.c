/* Smallest working form of the interrupt controller and its scheduled
 * events: lines are latched into I_STAT and reflected in Cause IP2, but no
 * vertical blank or sample event is ever scheduled and nothing is delivered
 * to the guest. The interrupt controller replaces this file. */
#include "runtime/interrupts/interrupts.h"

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

void interrupts_init(void) {}
void interrupts_service_scheduled_events(void) {}
uint32_t interrupts_cycles_to_vblank(void) { return 0xFFFFFFFFu; }
void interrupts_advance_cycles(uint32_t n) { (void)n; }
uint32_t psx_spu_sample_event_cycles_to_next(void) { return 0xFFFFFFFFu; }
void psx_spu_sample_event_service(void) {}

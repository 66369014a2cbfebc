/* Storage of the interrupt check's deadline word (psx_irq_check.h). */
#include "psx_irq_check.h"

uint64_t g_psx_irq_check_deadline;
int32_t g_psx_irq_fast_checks_left;
int32_t g_psx_irq_fast_checks_armed;

void psx_irq_check_deadline_reset(void) {
    g_psx_irq_check_deadline = 0;
    g_psx_irq_fast_checks_left = 0;
    g_psx_irq_fast_checks_armed = 0;
}

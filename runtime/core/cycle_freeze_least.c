/* Smallest working form of the guest time freeze: guest time is never
 * frozen and no render pass runs, so there is no limit to test. The freeze
 * module replaces this file. */
#include "runtime/core/cycle_freeze.h"

uint32_t g_psx_guest_time_frozen;
uint32_t g_psx_render_pass_active;

void psx_cycle_freeze_limit_check(void) {}

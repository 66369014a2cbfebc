/* The entry points of an interpreter debugger (stepping, breakpoints,
 * tracing) that this program does not have: they do nothing and give fixed
 * answers, for callers written against them. */
#ifndef TAMARIND_RUNTIME_INTERP_INTERP_DEBUGGER_H
#define TAMARIND_RUNTIME_INTERP_INTERP_DEBUGGER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void interp_init(void);
int interp_step(void);
int interp_run(void);
int interp_hit_breakpoint(void);
uint32_t interp_break_add(void);  /* 0xFFFFFFFF: no breakpoint slot */
int interp_break_remove(void);
void interp_break_clear_all(void);
void interp_trace_enable(void);
uint32_t interp_trace_count(void);
uint32_t interp_trace_get(void);

#ifdef __cplusplus
}
#endif

#endif

/* CPU timing model entry points used by the interpreter and compiled overlay
 * shards: timed loads, the instruction cache and the multiply/divide and GTE
 * interlocks. */
#ifndef TAMARIND_RUNTIME_CORE_PSX_TIMING_H
#define TAMARIND_RUNTIME_CORE_PSX_TIMING_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

int psx_load_delay_enabled(void);
uint32_t psx_cyc_load_word_slow(CPUState* ctx, uint32_t address, uint32_t rt, uint32_t mask);
uint32_t psx_cyc_load_half_slow(CPUState* ctx, uint32_t address, uint32_t rt, uint32_t mask);
uint32_t psx_cyc_load_byte(CPUState* ctx, uint32_t address, uint32_t rt, uint32_t mask);
uint32_t psx_cyc_lwc2_read(CPUState* ctx, uint32_t address);

/* Instruction cache: -1 undecided, 0 off, >0 on; one tag/valid word per slot. */
extern int32_t g_psx_icache_active;
extern uint32_t g_psx_icache_tv[1024];
void psx_icache_fetch(CPUState* ctx, uint32_t pc);
void psx_icache_fetch_miss(CPUState* ctx, uint32_t pc);

void psx_muldiv_set(CPUState* ctx, uint32_t cycles);
void psx_muldiv_stall(CPUState* ctx);
uint32_t psx_mult_latency_s(int32_t operand);
uint32_t psx_mult_latency_u(uint32_t operand);
void psx_gte_stall(CPUState* ctx);
void psx_gte_read(CPUState* ctx, uint32_t rt);

#ifdef __cplusplus
}
#endif

#endif

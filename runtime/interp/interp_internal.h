/* State and neighbour services shared by the interpreter, the dispatch
 * fallback and the function trace. */
#ifndef TAMARIND_RUNTIME_INTERP_INTERP_INTERNAL_H
#define TAMARIND_RUNTIME_INTERP_INTERP_INTERNAL_H

#include <stdint.h>

#include "cpu_state.h"
#include "debug/debug_hooks.h"
#include "debug/dispatch_diag.h"
#include "mods/mod_hooks.h"
#include "psx_memory.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interp/dirty_ram.h"
#include "runtime/interp/interp.h"
#include "runtime/interrupts/irq_delivery.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Precise execution is in force for the current block. */
extern uint32_t g_precise_mode;

/* Inline fast loads served from RAM: halfword, word. */
extern uint64_t psx_hr_runtime_fast_loads[4];

/* Geometry coprocessor and its precision shadow. */
extern uint32_t g_pgxp_active;
void gte_execute(CPUState* ctx, uint32_t command);
uint32_t gte_read_data(CPUState* ctx, uint32_t reg);
uint32_t gte_read_ctrl(CPUState* ctx, uint32_t reg);
void gte_write_data(CPUState* ctx, uint32_t reg, uint32_t value);
void gte_write_ctrl(CPUState* ctx, uint32_t reg, uint32_t value);
void gte_precision_store_word(uint32_t address, uint32_t reg);
void psx_pgxp_alu(CPUState* ctx, uint32_t insn, uint32_t result, uint32_t a, uint32_t b);
void psx_pgxp_muldiv(CPUState* ctx, uint32_t insn, uint32_t hi, uint32_t lo, uint32_t a, uint32_t b);
void psx_pgxp_load(CPUState* ctx, uint32_t insn, uint32_t address, uint32_t value);
void psx_pgxp_store(CPUState* ctx, uint32_t insn, uint32_t address, uint32_t value);
void psx_pgxp_cop2(CPUState* ctx, uint32_t insn, uint32_t value, uint32_t address);
int psx_pgxp_load_delay_prepare(uint32_t rt);
int psx_pgxp_load_delay_arm(uint32_t rt);
void psx_pgxp_load_delay_begin(uint32_t rt);
void psx_pgxp_load_delay_end(uint32_t rt, int overwritten);
void psx_pgxp_load_delay_discard(void);

/* Interpreter side of the dispatch fallback. */
int dirty_ram_span_contains(uint32_t pc);

/* RAM offset of a guest address as the fallback and fetch use it. */
static inline uint32_t interp_ram_offset(uint32_t address) {
    uint32_t phys = address & 0x1FFFFFFFu;
    return (address & 0x1F800000u) == 0 ? (phys & g_psx_ram_mask) : phys;
}

/* One bit per RAM word in a byte-addressed bitmap: the bit (phys >> 2) & 31
 * of 32-bit word phys >> 7, on a little-endian host. */
static inline void interp_word_bit_set(uint8_t* bitmap, uint32_t phys) {
    if (phys < 0x800000u) bitmap[phys >> 5] |= (uint8_t)(1u << ((phys >> 2) & 7));
}

#ifdef __cplusplus
}
#endif

#endif

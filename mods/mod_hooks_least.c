/* Smallest working form of the mod runtime's guest-execution hooks: no mod is
 * active, so every switch is 0 and every hook declines. The mod runtime
 * replaces this file in place. */
#include <stdint.h>

#include "cpu_state.h"

uint32_t g_psx_mod_instruction_hooks = 0;
uint32_t g_psx_mod_function_entry_hooks = 0;

void psx_mod_instruction(CPUState* ctx, uint32_t pc, uint32_t insn) { (void)ctx, (void)pc, (void)insn; }

uint32_t psx_mod_memory_address(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t address) {
    (void)ctx, (void)pc, (void)insn;
    return address;
}

int psx_mod_function_entry(CPUState* ctx, uint32_t target) {
    (void)ctx, (void)target;
    return 0;
}

void mod_runtime_on_dispatch(uint32_t target) { (void)target; }

void text_xlate_on_dispatch(CPUState* ctx, uint32_t target) { (void)ctx, (void)target; }

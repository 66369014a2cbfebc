/* Smallest working form of the geometry coprocessor as the interpreter sees
 * it: register transfers land in the context's GTE register files, commands
 * change nothing, and the precision shadow is switched off. The GTE replaces
 * this file in place. */
#include <stdint.h>

#include "cpu_state.h"

uint32_t g_pgxp_active = 0;

void gte_execute(CPUState* ctx, uint32_t command) {
    (void)ctx;
    (void)command;
}

uint32_t gte_read_data(CPUState* ctx, uint32_t reg) { return ctx->gte_data[reg & 31]; }
uint32_t gte_read_ctrl(CPUState* ctx, uint32_t reg) { return ctx->gte_ctrl[reg & 31]; }
void gte_write_data(CPUState* ctx, uint32_t reg, uint32_t value) { ctx->gte_data[reg & 31] = value; }
void gte_write_ctrl(CPUState* ctx, uint32_t reg, uint32_t value) { ctx->gte_ctrl[reg & 31] = value; }

void gte_precision_store_word(uint32_t address, uint32_t reg) {
    (void)address;
    (void)reg;
}

/* Precision-shadow hooks: inactive, so they take their arguments and return. */
void psx_pgxp_alu(CPUState* c, uint32_t i, uint32_t r, uint32_t a, uint32_t b) {
    (void)c, (void)i, (void)r, (void)a, (void)b;
}
void psx_pgxp_muldiv(CPUState* c, uint32_t i, uint32_t hi, uint32_t lo, uint32_t a, uint32_t b) {
    (void)c, (void)i, (void)hi, (void)lo, (void)a, (void)b;
}
void psx_pgxp_load(CPUState* c, uint32_t i, uint32_t addr, uint32_t v) { (void)c, (void)i, (void)addr, (void)v; }
void psx_pgxp_store(CPUState* c, uint32_t i, uint32_t addr, uint32_t v) { (void)c, (void)i, (void)addr, (void)v; }
void psx_pgxp_cop2(CPUState* c, uint32_t i, uint32_t v, uint32_t addr) { (void)c, (void)i, (void)v, (void)addr; }
int psx_pgxp_load_delay_prepare(uint32_t rt) {
    (void)rt;
    return 0;
}
int psx_pgxp_load_delay_arm(uint32_t rt) {
    (void)rt;
    return (int)g_pgxp_active;
}
void psx_pgxp_load_delay_begin(uint32_t rt) { (void)rt; }
void psx_pgxp_load_delay_end(uint32_t rt, int overwritten) { (void)rt, (void)overwritten; }
void psx_pgxp_load_delay_discard(void) {}

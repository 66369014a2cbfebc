/* The geometry coprocessor as translated code reaches it: register moves,
 * commands and the precision shadow's store report. The coprocessor's own
 * header (runtime/gpu/gte/gte.h) includes this one, so translated routines
 * depend on no device header. */
#ifndef TAMARIND_PSX_GTE_OPS_H
#define TAMARIND_PSX_GTE_OPS_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Register moves: MFC2/SWC2, CFC2, MTC2/LWC2, CTC2. Numbers 32..255 read 0
 * and are ignored on write. */
uint32_t gte_read_data(CPUState* ctx, unsigned reg);
uint32_t gte_read_ctrl(const CPUState* ctx, unsigned reg);
void gte_write_data(CPUState* ctx, unsigned reg, uint32_t value);
void gte_write_ctrl(CPUState* ctx, unsigned reg, uint32_t value);

/* Runs one command word. gte_execute starts the coprocessor's busy time and
 * returns the scaled latency. */
int64_t gte_execute(CPUState* ctx, unsigned command);

/* A word stored to guest memory from data register reg (the precision
 * shadow follows the screen-XY registers 12-15). */
void gte_precision_store_word(unsigned address, unsigned reg);

#ifdef __cplusplus
}
#endif

#endif

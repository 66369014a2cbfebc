/* Interrupt lines: 0 vertical blank, 1 GPU, 2 CD-ROM, 3 DMA, 4..6 root
 * counters, 7 controller and memory-card port, 9 sound processor.
 * I_STAT (0x1F801070) and I_MASK (0x1F801074) are stored by the core (memory
 * start-up clears them, the scheduler reads the mask); the interrupt
 * controller (runtime/interrupts/irq.c) raises, acknowledges and masks. Only
 * bits 0..10 are significant. */
#ifndef TAMARIND_PSX_IRQ_H
#define TAMARIND_PSX_IRQ_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_IMASK_TRACE_SIZE 4096

extern uint32_t i_stat;
extern uint32_t i_mask;
extern uint64_t g_vblank_ack_count; /* guest writes that cleared I_STAT bit 0 */

/* I_MASK write trace: one 20-byte record per write. */
typedef struct PsxImaskTraceRecord {
    uint32_t old_mask;
    uint32_t new_mask;
    uint32_t func_addr;     /* g_debug_current_func_addr */
    uint32_t last_store_pc; /* g_debug_last_store_pc */
    uint8_t width;          /* 8, 16 or 32 */
    uint8_t bit7_on;
    uint8_t bit7_off;
    uint8_t in_exception;
} PsxImaskTraceRecord;

extern PsxImaskTraceRecord imask_trace[PSX_IMASK_TRACE_SIZE];
extern int32_t imask_trace_idx; /* next slot */
extern uint32_t imask_trace_count, imask_bit7_set_count, imask_bit7_clear_count;

/* The I_MASK trace ring; next slot and total through the pointers. */
const PsxImaskTraceRecord* memory_get_imask_trace(int32_t* next_slot, int32_t* total);
uint32_t memory_get_imask_bit7_set_count(void);
uint32_t memory_get_imask_bit7_clear_count(void);

/* I_STAT as the guest reads it (the serial port catches up first). */
uint32_t psx_irq_read_istat(void);
/* An I_STAT write: bits under lane that value holds 0 are acknowledged. */
void psx_irq_ack(uint32_t value, uint32_t lane);
/* The I_MASK write: bits of value under mask replace I_MASK (11 bits kept),
 * traced with the given width in bits. */
void interrupt_write_mask_masked(uint32_t value, uint32_t mask, int32_t width);
/* The controller at power-on: no line raised or enabled, the mask trace
 * empty. */
void psx_irq_controller_reset(void);

/* Sets I_STAT bit (line & 31), updates the CPU's pending-interrupt line and
 * notes (line, note) in the device trace. */
void psx_irq_raise(int line, int note);
/* Times line became pending (raised while clear in I_STAT). */
uint64_t psx_irq_raise_count(int line);

/* Recomputes Cause bit 10 (IP2) from I_STAT & I_MASK & 0x7FF; no other Cause
 * bit changes. Called after every I_STAT or I_MASK write; a pending line
 * also makes the next interrupt check run in full (psx_irq_check.h). */
void psx_irq_refresh_cause_ip2(void);

/* Installs the guest Cause register (COP0 13 of the CPU context); null
 * disables the IP2 update. Called once by start-up. */
void psx_irq_set_cause_ptr(uint32_t* cause);

/* Nonzero while the guest's exception handler runs. */
int psx_get_in_exception(void);

#ifdef __cplusplus
}
#endif

#endif

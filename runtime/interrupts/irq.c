/* The interrupt controller: I_STAT and I_MASK, raising lines, the guest's
 * acknowledge and mask writes (with the mask-write trace) and the CPU's
 * pending-interrupt line (Cause IP2). */
#include "psx_irq.h"

#include <string.h>

#include "psx_irq_check.h"
#include "psx_memory.h"
#include "runtime/core/diag_hooks.h"
#include "runtime/core/trace_context.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/sio/sio.h"
#include "runtime/core/ring_clear.h"

uint64_t g_vblank_ack_count;

PsxImaskTraceRecord imask_trace[PSX_IMASK_TRACE_SIZE];
int32_t imask_trace_idx;
uint32_t imask_trace_count, imask_bit7_set_count, imask_bit7_clear_count;

_Static_assert(sizeof(PsxImaskTraceRecord) == 20, "imask trace record layout");

static uint32_t* s_cause_ptr;

void psx_irq_set_cause_ptr(uint32_t* cause) {
    s_cause_ptr = cause;
    psx_irq_refresh_cause_ip2();
}

void psx_irq_refresh_cause_ip2(void) {
    /* A pending line: the next interrupt check must look. */
    if (i_stat & i_mask) psx_irq_check_request();
    if (!s_cause_ptr) return;
    if (i_stat & i_mask & 0x7FFu) {
        *s_cause_ptr |= 1u << 10;
    } else {
        *s_cause_ptr &= ~(1u << 10);
    }
}

static uint64_t s_irq_raise_count[32];

void psx_irq_raise(int line, int note) {
    const uint32_t bit = 1u << ((unsigned)line & 31u);
    if (!(i_stat & bit)) s_irq_raise_count[(unsigned)line & 31u]++;
    i_stat |= bit;
    psx_irq_refresh_cause_ip2();
    psx_diag_line_raised(line, note);
}

uint64_t psx_irq_raise_count(int line) { return s_irq_raise_count[(unsigned)line & 31u]; }

uint32_t psx_irq_read_istat(void) {
    if (!g_psx_render_pass_active) sio_tick(0);
    return i_stat;
}

void psx_irq_ack(uint32_t value, uint32_t lane) {
    uint32_t before = i_stat;
    i_stat &= ~(before & 0x7FFu & lane & ~value);
    if ((before & 1u) && !(i_stat & 1u)) g_vblank_ack_count++;
    psx_irq_refresh_cause_ip2();
}

void interrupt_write_mask_masked(uint32_t value, uint32_t mask, int32_t width) {
    uint32_t old = i_mask;
    uint32_t now = (((value ^ old) & mask) ^ old) & 0x7FFu;
    i_mask = now;
    PsxImaskTraceRecord* r = &imask_trace[imask_trace_idx];
    r->old_mask = old;
    r->new_mask = now;
    r->func_addr = g_debug_current_func_addr;
    r->last_store_pc = g_debug_last_store_pc;
    r->width = (uint8_t)width;
    r->bit7_on = (uint8_t)(!(old & 0x80u) && (now & 0x80u));
    r->bit7_off = (uint8_t)((old & 0x80u) && !(now & 0x80u));
    r->in_exception = (uint8_t)psx_get_in_exception();
    if (r->bit7_on) imask_bit7_set_count++;
    if (r->bit7_off) imask_bit7_clear_count++;
    imask_trace_count++;
    imask_trace_idx = (imask_trace_idx + 1) % PSX_IMASK_TRACE_SIZE;
    sio_card_handoff_on_imask(old, now);
    psx_irq_refresh_cause_ip2();
}

const PsxImaskTraceRecord* memory_get_imask_trace(int32_t* next_slot, int32_t* total) {
    if (next_slot) *next_slot = imask_trace_idx;
    if (total) *total = (int32_t)imask_trace_count;
    return imask_trace;
}

uint32_t memory_get_imask_bit7_set_count(void) { return imask_bit7_set_count; }
uint32_t memory_get_imask_bit7_clear_count(void) { return imask_bit7_clear_count; }

void psx_irq_controller_reset(void) {
    i_stat = 0;
    i_mask = 0;
    g_vblank_ack_count = 0;
    memset(s_irq_raise_count, 0, sizeof s_irq_raise_count);
    psx_clear_pages(imask_trace, sizeof imask_trace);
    imask_trace_idx = 0;
    imask_trace_count = imask_bit7_set_count = imask_bit7_clear_count = 0;
    psx_irq_refresh_cause_ip2();
}

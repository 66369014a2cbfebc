/* What the native kernel's service files share: guest memory access through
 * the CPU context, the RAM tests, the cycle charge and the services one file
 * offers another. */
#ifndef TAMARIND_RUNTIME_BIOS_NATIVE_KERNEL_INTERNAL_H
#define TAMARIND_RUNTIME_BIOS_NATIVE_KERNEL_INTERNAL_H

#include <stdint.h>

#include "cpu_state.h"
#include "psx_cycle_charge.h"
#include "psx_memory.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/dispatch/traps.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Guest memory, always through the context's bus callbacks. */
static inline uint32_t nk_rw(CPUState* c, uint32_t a) { return c->read_word(a); }
static inline void nk_ww(CPUState* c, uint32_t a, uint32_t v) { c->write_word(a, v); }
static inline uint32_t nk_rh(CPUState* c, uint32_t a) { return c->read_half(a) & 0xFFFFu; }
static inline void nk_wh(CPUState* c, uint32_t a, uint32_t v) { c->write_half(a, v & 0xFFFFu); }
static inline uint32_t nk_rb(CPUState* c, uint32_t a) { return c->read_byte(a) & 0xFFu; }
static inline void nk_wb(CPUState* c, uint32_t a, uint32_t v) { c->write_byte(a, v & 0xFFu); }

static inline uint32_t* nk_reg(CPUState* c, int r) { return &c->gpr[r]; }
#define NK_A0(c) ((c)->gpr[PSX_REG_A0])
#define NK_A1(c) ((c)->gpr[PSX_REG_A1])
#define NK_A2(c) ((c)->gpr[PSX_REG_A2])
#define NK_A3(c) ((c)->gpr[PSX_REG_A3])
#define NK_V0(c) ((c)->gpr[PSX_REG_V0])
#define NK_RA(c) ((c)->gpr[PSX_REG_RA])
#define NK_SP(c) ((c)->gpr[PSX_REG_SP])

/* Argument k (from 0): a0..a3, then the guest stack at sp + 4k. */
static inline uint32_t nk_arg(CPUState* c, uint32_t k) {
    return k < 4 ? c->gpr[PSX_REG_A0 + k] : c->read_word(c->gpr[PSX_REG_SP] + 4u * k);
}

/* In RAM for n bytes: none of the bits 0x1F800000, and the rest of RAM from
 * the address's offset holds n bytes. */
static inline int nk_in_ram(uint32_t a, uint32_t n) {
    if (a & 0x1F800000u) return 0;
    return (uint64_t)g_psx_ram_size - (uint64_t)(a & g_psx_ram_mask & 0x1FFFFFFFu) >= (uint64_t)n;
}
/* Word aligned and in RAM for n bytes. */
static inline int nk_in_ram_aligned(uint32_t a, uint32_t n) { return (a & 3u) == 0 && nk_in_ram(a, n); }

static inline void nk_charge(uint32_t cycles) { psx_cpu_charge(cycles); }

/* Guest strings are scanned for at most this many bytes: a string without
 * its NUL never walks the bus for ever. */
static inline uint32_t nk_string_bound(void) { return g_psx_ram_size; }

/* ---- the fatal stop of an unavailable service, and the call record ---- */
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void native_bios_unavailable(CPUState* ctx, uint32_t vector, uint32_t fn);
void hle_record(uint32_t vector, uint32_t fn, CPUState* ctx, uint32_t v0, uint8_t route);

/* ---- events, interrupt chains, exception return ---- */
void hle_deliver_event(CPUState* ctx, uint32_t evcb, uint32_t count, uint32_t ret);
void hle_undeliver_event(CPUState* ctx, uint32_t evcb, uint32_t count, uint32_t event_class, uint32_t spec);
void native_wait_event(CPUState* ctx, int resume);
uint32_t native_builtin_irq_call(CPUState* ctx, uint32_t index, uint32_t half);
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void native_exception_return(CPUState* ctx);
/* Exception entry (continuation nonzero: at 0xA108); does not return. */
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void native_exception_entry(CPUState* ctx, int continuation);
/* Calls a guest function with ra = 0x8000A100 and the engine code 3; its v0. */
uint32_t nk_call_guest(CPUState* ctx, uint32_t function);

/* ---- C library, heaps, threads and chains ---- */
typedef struct NkHeap {
    uint32_t head, start, end, sentinel;
} NkHeap;
extern const NkHeap native_kernel_heap;
extern const NkHeap native_user_heap;
void heap_init(CPUState* ctx, const NkHeap* heap, uint32_t addr, uint32_t size);
uint32_t heap_malloc(CPUState* ctx, const NkHeap* heap, uint32_t n);
void heap_free(CPUState* ctx, const NkHeap* heap, uint32_t ptr);
int heap_valid_block(CPUState* ctx, const NkHeap* heap, uint32_t block, uint32_t size);
void copy_bytes(CPUState* ctx, uint32_t dst, uint32_t src, uint32_t count, int overlap);
/* C0 0x02 (op 2) and 0x03 (op 3): 0 unavailable, 1 done. */
int service_irq_chain(CPUState* ctx, int op);
/* The long-jump service (A0 0x14): the jump buffer at a0 with the value a1,
 * then its cycles; 2 (the context was replaced). */
int nk_longjmp(CPUState* ctx);

/* ---- console, GPU, pads, CD events, loader ---- */
int nk_service_console(CPUState* ctx, uint32_t vector, uint32_t fn, int* result);
int nk_service_devices(CPUState* ctx, uint32_t vector, uint32_t fn);
int psx_native_padcard_init(CPUState* ctx);
int psx_native_padcard_set_active(CPUState* ctx, int active);
int psx_native_pad_read_legacy(CPUState* ctx, uint32_t* out);
/* Serial port control 0x40 (reset), baud 0x88, mode 0x0D, control 0. */
void nk_serial_port_reset(CPUState* ctx);
void nk_devices_reset(void);

/* ---- memory cards ---- */
void nk_card_reset(void);

#ifdef __cplusplus
}
#endif

#endif

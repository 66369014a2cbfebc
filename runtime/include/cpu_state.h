/* The guest CPU context: one instance for the whole run, passed by pointer to
 * every translated function and runtime entry point. Separately compiled code
 * (overlay shards, BIOS modules) relies on this exact layout, so every offset
 * is pinned below. */
#ifndef TAMARIND_CPU_STATE_H
#define TAMARIND_CPU_STATE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t (*PsxReadFn)(uint32_t address);
typedef void (*PsxWriteFn)(uint32_t address, uint32_t value);

/* Register indices used throughout the runtime. */
enum {
    PSX_REG_ZERO = 0, PSX_REG_AT = 1, PSX_REG_V0 = 2, PSX_REG_V1 = 3,
    PSX_REG_A0 = 4, PSX_REG_A1 = 5, PSX_REG_A2 = 6, PSX_REG_A3 = 7,
    PSX_REG_T0 = 8, PSX_REG_S0 = 16, PSX_REG_S1 = 17, PSX_REG_S2 = 18,
    PSX_REG_T9 = 25, PSX_REG_K0 = 26, PSX_REG_K1 = 27, PSX_REG_GP = 28,
    PSX_REG_SP = 29, PSX_REG_FP = 30, PSX_REG_RA = 31
};
enum { PSX_COP0_SR = 12, PSX_COP0_CAUSE = 13, PSX_COP0_EPC = 14 };
/* load_pending_reg / load_absorb slot meaning "no register". */
enum { PSX_LOAD_NO_REG = 32 };

typedef struct CPUState {
    uint32_t gpr[32];
    uint32_t pc; /* next guest PC; 0 means none was named (start at the entry) */
    uint32_t hi;
    uint32_t lo;
    uint32_t cop0[32];
    uint32_t gte_data[32];
    uint32_t gte_ctrl[32];
    uint32_t spare_word; /* keeps the callbacks 8-byte aligned; always zero */
    PsxReadFn read_word;
    PsxWriteFn write_word;
    PsxReadFn read_half;
    PsxWriteFn write_half;
    PsxReadFn read_byte;
    PsxWriteFn write_byte;
    /* CPU pipeline timing: guest cycles at which hi/lo and the GTE are ready. */
    uint64_t muldiv_ready_cycle;
    uint64_t gte_ready_cycle;
    /* Load-delay interlock model: one counter per register, slot 32 = none. */
    uint8_t load_absorb[33];
    uint8_t load_absorb_index;
    uint8_t load_prev_reg;
    uint8_t load_pending_reg;
    uint32_t load_pending_absorb;
} CPUState;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define PSX_STATIC_ASSERT static_assert
#else
#define PSX_STATIC_ASSERT _Static_assert
#endif

PSX_STATIC_ASSERT(offsetof(CPUState, gpr) == 0, "gpr");
PSX_STATIC_ASSERT(offsetof(CPUState, pc) == 128, "pc");
PSX_STATIC_ASSERT(offsetof(CPUState, hi) == 132, "hi");
PSX_STATIC_ASSERT(offsetof(CPUState, lo) == 136, "lo");
PSX_STATIC_ASSERT(offsetof(CPUState, cop0) == 140, "cop0");
PSX_STATIC_ASSERT(offsetof(CPUState, gte_data) == 268, "gte_data");
PSX_STATIC_ASSERT(offsetof(CPUState, gte_ctrl) == 396, "gte_ctrl");
PSX_STATIC_ASSERT(offsetof(CPUState, spare_word) == 524, "spare_word");
PSX_STATIC_ASSERT(offsetof(CPUState, read_word) == 528, "read_word");
PSX_STATIC_ASSERT(offsetof(CPUState, write_word) == 536, "write_word");
PSX_STATIC_ASSERT(offsetof(CPUState, read_half) == 544, "read_half");
PSX_STATIC_ASSERT(offsetof(CPUState, write_half) == 552, "write_half");
PSX_STATIC_ASSERT(offsetof(CPUState, read_byte) == 560, "read_byte");
PSX_STATIC_ASSERT(offsetof(CPUState, write_byte) == 568, "write_byte");
PSX_STATIC_ASSERT(offsetof(CPUState, muldiv_ready_cycle) == 576, "muldiv_ready_cycle");
PSX_STATIC_ASSERT(offsetof(CPUState, gte_ready_cycle) == 584, "gte_ready_cycle");
PSX_STATIC_ASSERT(offsetof(CPUState, load_absorb) == 592, "load_absorb");
PSX_STATIC_ASSERT(offsetof(CPUState, load_absorb_index) == 625, "load_absorb_index");
PSX_STATIC_ASSERT(offsetof(CPUState, load_prev_reg) == 626, "load_prev_reg");
PSX_STATIC_ASSERT(offsetof(CPUState, load_pending_reg) == 627, "load_pending_reg");
PSX_STATIC_ASSERT(offsetof(CPUState, load_pending_absorb) == 628, "load_pending_absorb");
PSX_STATIC_ASSERT(sizeof(CPUState) == 632, "CPUState size");

#endif

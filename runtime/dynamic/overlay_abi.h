/* The binary contract between the runtime and a compiled overlay shard (or a
 * BIOS module): the ABI value, the exports a shard library provides, and the
 * table of runtime entry points handed to its overlay_init. Shards are built
 * apart from the program and include only this header and cpu_state.h, so
 * the slot order and every signature here are fixed: a change needs a new
 * ABI value. */
#ifndef TAMARIND_DYNAMIC_OVERLAY_ABI_H
#define TAMARIND_DYNAMIC_OVERLAY_ABI_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a shard's overlay_abi export returns. */
#define PSX_OVERLAY_ABI 0x40028u
/* The code generator the runtime expects shards from (part of the cache
 * folder name, and what the compile tier's toolchain check compares). */
#define PSX_OVERLAY_CODEGEN_HASH 0x5A1E0019u

/* Exports of a shard library:
 *   uint32_t overlay_abi(void);            returns PSX_OVERLAY_ABI
 *   uint64_t overlay_pair_id(void);        optional, equals the manifest's P line
 *   void overlay_init(const OverlayCallbacks*);
 *   void overlay_flush_cycles(void);       charges the cycles counted so far
 *   void func_XXXXXXXX(CPUState*);         one per manifest entry, entered at
 *                                          the entry or any resume address in
 *                                          its ranges, chosen by ctx->pc */

typedef struct OverlayCallbacks {
    /* 0 */ void (*dispatch_call)(CPUState* ctx, uint32_t target, uint32_t return_pc);
    /* 1 */ void (*check_interrupts)(CPUState* ctx);
    /* 2 */ void (*check_interrupts_at)(CPUState* ctx, uint32_t target);
    /* 3 */ void (*charge)(uint32_t cycles);
    /* 4 */ int64_t (*gte_execute)(CPUState* ctx, unsigned command);
    /* 5 */ int (*syscall)(CPUState* ctx, uint32_t code);
    /* 6 */ void (*unknown_dispatch)(CPUState* ctx, uint32_t target, uint32_t physical);
    /* 7 */ void* reserved7;
    /* 8 */ int (*restore_state_escape)(void);
    /* 9 */ uint32_t* call_bail;
    /* 10 */ uint64_t* bail_first;
    /* 11 */ uint64_t* bail_resolved;
    /* 12 */ int32_t (*ws_backdrop_x)(int32_t value);
    /* 13 */ int32_t (*ws_x_margin)(void);
    /* 14 */ uint32_t (*ws_sprite_tag)(uint32_t value);
    /* 15 */ uint32_t (*ws_backdrop_value)(uint32_t value, int kind, int magnitude);
    /* 16 */ void (*native_bad_entry)(CPUState* ctx, uint32_t owner, uint32_t pc);
    /* 17 */ uint32_t (*load_word)(CPUState* ctx, uint32_t address, uint32_t rt, uint32_t src_mask);
    /* 18 */ uint32_t (*load_half)(CPUState* ctx, uint32_t address, uint32_t rt, uint32_t src_mask);
    /* 19 */ uint32_t (*load_byte)(CPUState* ctx, uint32_t address, uint32_t rt, uint32_t src_mask);
    /* 20 */ uint32_t (*lwc2_read)(CPUState* ctx, uint32_t address);
    /* 21 */ void (*icache_fetch)(CPUState* ctx, uint32_t pc);
    /* 22 */ void (*muldiv_set)(CPUState* ctx, uint32_t cycles);
    /* 23 */ void (*muldiv_stall)(CPUState* ctx);
    /* 24 */ uint32_t (*mult_latency_s)(int32_t rs);
    /* 25 */ uint32_t (*mult_latency_u)(uint32_t rs);
    /* 26 */ void (*gte_stall)(CPUState* ctx);
    /* 27 */ void (*gte_read)(CPUState* ctx, uint32_t rt);
    /* 28 */ int (*slice_block)(CPUState* ctx, uint32_t block_pc, uint32_t block_cycles, int force);
    /* 29 */ uint32_t (*gte_read_data)(CPUState* ctx, unsigned reg);
    /* 30 */ uint32_t (*gte_read_ctrl)(const CPUState* ctx, unsigned reg);
    /* 31 */ void (*gte_write_data)(CPUState* ctx, unsigned reg, uint32_t value);
    /* 32 */ void (*gte_write_ctrl)(CPUState* ctx, unsigned reg, uint32_t value);
    /* 33 */ int (*rfe_mark_escape)(void);
    /* 34 */ int32_t (*ws_player_x_bound)(int32_t value);
    /* 35 */ void (*gte_precision_store_word)(unsigned address, unsigned gte_reg);
    /* 36 */ int32_t (*ws_depth_bound)(int32_t imm);
    /* 37 */ int32_t (*ws_plane_nx)(int32_t value);
    /* 38 */ int32_t (*ws_xclip_bound)(int32_t value);
    /* 39 */ uint32_t (*ws_cull_keep_result)(uint32_t vanilla, uint32_t keep);
    /* 40 */ uint32_t (*ws_aspect_cone_result)(CPUState* ctx, uint32_t pc, uint32_t result);
    /* 41 */ int32_t (*ws_angle_widen)(uint32_t pc, int32_t value);
    /* 42 */ int (*game_text_native_ok)(uint32_t address);
    /* 43 */ const void* pgxp_hooks; /* PgxpHookTable of five functions */
    /* 44 */ int32_t (*ws_screen_x_bound)(int32_t imm);
    /* 45 */ int (*mod_function_entry)(CPUState* ctx, uint32_t target);
    /* 46 */ uint32_t* last_store_pc;
    /* 47 */ int32_t (*ws_masked_reject)(uint32_t value, uint32_t mask);
    /* 48 */ int (*ws_nclip_branch)(uint32_t pc, uint32_t insn, uint32_t rs, int taken);
    /* 49 */ int32_t (*ws_cull_scale)(int32_t value, int32_t half_extent);
    /* 50 */ int32_t (*gte_nclip_exact_sign)(int32_t native, int32_t site);
    /* 51 */ void (*mod_instruction)(CPUState* ctx, uint32_t pc, uint32_t insn);
    /* 52 */ uint32_t (*mod_memory_address)(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t address);
    /* 53 */ int (*mod_immediate_select)(uint32_t group);
    /* 54 */ int (*mod_try_function_replacement)(CPUState* ctx, uint32_t target);
    /* 55 */ uint32_t (*read_word)(uint32_t address);
    /* 56 */ uint32_t (*read_half)(uint32_t address);
    /* 57 */ uint32_t (*read_byte)(uint32_t address);
    /* 58 */ void (*write_word)(uint32_t address, uint32_t value);
    /* 59 */ void (*write_half)(uint32_t address, uint32_t value);
    /* 60 */ void (*write_byte)(uint32_t address, uint32_t value);
    /* 61 */ void* bus_callback_counters; /* six u64 */
    /* 62 */ const void* memory_view; /* the host view of guest memory */
    /* 63 */ void* reserved63;
    /* 64 */ void (*ld_delay_stage)(uint32_t* gpr, uint32_t rt, uint32_t value, uint32_t next_pc);
    /* 65 */ uint64_t (*ld_delay_begin)(CPUState* ctx, uint32_t pc, uint32_t insn);
    /* 66 */ void (*ld_delay_end)(CPUState* ctx, uint64_t token, uint32_t insn);
} OverlayCallbacks;

#ifdef __cplusplus
#define PSX_OVERLAY_ABI_ASSERT static_assert
#else
#define PSX_OVERLAY_ABI_ASSERT _Static_assert
#endif
PSX_OVERLAY_ABI_ASSERT(sizeof(OverlayCallbacks) == 67 * sizeof(void*), "OverlayCallbacks has 67 slots");

#ifdef __cplusplus
}
#endif

#endif

/* Precision shadow of screen coordinates: beside every general register,
 * GTE register and guest memory word that can hold a vertex, a record of the
 * word's sub-pixel halves. A record is believed only while its generation is
 * current and the integer word it describes is still the word the guest
 * holds, so a stale shadow degrades to the native integer coordinate. */
#ifndef TAMARIND_GPU_PGXP_H
#define TAMARIND_GPU_PGXP_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/gpu/pgxp_hooks.h" /* pgxp_invalidate_word */

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PGXP_VALID_X = 0x01,
    PGXP_VALID_Y = 0x02,
    PGXP_VALID_Z = 0x04,
    PGXP_PROJECTED = 0x08,
    PGXP_LOOSE_X = 0x10,
    PGXP_LOOSE_Y = 0x20,
    PGXP_UNCLAMPED = 0x40
};

#pragma pack(push, 1)
typedef struct PGXPValue {
    int32_t x;           /* low half, signed 16.16 */
    int32_t y;           /* high half, signed 16.16 */
    uint16_t z;          /* depth (SZ3 of a projection); 0 = none */
    uint16_t flags;
    uint32_t value;      /* the integer word this record describes */
    uint32_t generation; /* live while equal to the current generation */
    float projection[4];
} PGXPValue;
#pragma pack(pop)

typedef struct PGXPScalar {
    double real;     /* the real value the integer register approximates */
    uint32_t value;  /* the integer it approximates */
    uint32_t generation;
} PGXPScalar;

/* Operands of one MVMVA, handed over by the GTE. */
typedef struct PGXPMvmva {
    uint32_t matrix, vector, translation, shift;
    int16_t elements[12]; /* nine matrix elements row by row, then the vector */
    int64_t terms[3];     /* translation * 4096 */
    int32_t mac[3];
    uint32_t ir[3];
    uint32_t flag;
} PGXPMvmva;

typedef struct PGXPStoreNote {
    uint64_t seq;
    uint32_t frame;
    uint32_t pc;
    uint32_t addr;
    uint32_t v;
    uint8_t op;
    uint8_t reg;
    uint8_t src_live;
    uint16_t src_flags;
    uint16_t dst_flags;
    int32_t x16;
    int32_t y16;
} PGXPStoreNote;

/* Counter blocks, in the order the debug server reports them. */
typedef struct PGXPStats {
    uint64_t lookups, dataflow_hit, fallback_hit, native, value_mismatch, trunc_reject,
        tolerance_reject, depth_only, w_valid, produced, swc2_stores, ppp_produced,
        ppp_window_fallback, tri_precise, tri_mixed, tri_native, rect_bypass, rect_partial,
        nclip_precise, nclip_disagree, nclip_corrected, word_lookups, word_hit, word_untracked,
        word_mismatch, word_partial, word_no_z;
} PGXPStats;

typedef struct PGXPHookStats {
    uint64_t alu, load, store, cop2, muldiv, plain_batches, plain_registers,
        native_words_captured, native_words_published, native_sxy_imports, native_clobbers,
        native_gpr_imports, operations, operation_refusals, operation_alu, operation_loads,
        operation_stores;
} PGXPHookStats;

/* Program-wide activity flags, read inline by generated code. */
extern uint32_t g_pgxp_active;
extern uint32_t psx_pgxp_plain_enabled;
extern uint32_t psx_pgxp_plain_mask;

/* CPU hooks (interpreter and compiled overlay code, after each instruction). */
void psx_pgxp_load(CPUState* ctx, uint32_t insn, uint32_t addr, uint32_t loaded);
void psx_pgxp_store(CPUState* ctx, uint32_t insn, uint32_t addr, uint32_t value);
void psx_pgxp_alu(CPUState* ctx, uint32_t insn, uint32_t result, uint32_t a, uint32_t b);
void psx_pgxp_muldiv(CPUState* ctx, uint32_t insn, uint32_t hi, uint32_t lo, uint32_t a, uint32_t b);
void psx_pgxp_cop2(CPUState* ctx, uint32_t insn, uint32_t value, uint32_t addr);

/* The PGXP hook table handed to compiled overlay code, in this order. */
typedef struct PGXPHooksTable {
    void (*load)(CPUState*, uint32_t, uint32_t, uint32_t);
    void (*store)(CPUState*, uint32_t, uint32_t, uint32_t);
    void (*alu)(CPUState*, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*muldiv)(CPUState*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*cop2)(CPUState*, uint32_t, uint32_t, uint32_t);
} PGXPHooksTable;
extern const PGXPHooksTable pgxp_hooks_table;

/* Stores that do not come from a CPU instruction (DMA, host). */
void pgxp_invalidate_all(void);
void pgxp_write_owned(void);

/* GTE side. */
void pgxp_gte_reg_written(int reg, uint32_t value);
void pgxp_store_gte_reg(uint32_t addr, uint32_t reg);
int pgxp_project_precise(int64_t X, int64_t Y, int64_t Z, int shift, int ir1, int ir2, int sz3,
                         int h, int ofx, int ofy, int64_t xnum, int64_t xden, int32_t* sx,
                         int32_t* sy);
int pgxp_ppp_accept(int32_t sx, int32_t sy, uint32_t sxy);
void pgxp_gte_push_sxy(int32_t sx, int32_t sy, uint16_t sz3, uint32_t sxy);
void pgxp_gte_mark_unclamped(uint32_t depth);
void pgxp_gte_set_projection(const float* projection4);
int pgxp_gte_nclip_precise(const uint32_t sxy[3], int64_t* out);
void pgxp_note_nclip(int disagree, int corrected);
int pgxp_get_gte_sxy_checked(uint32_t index, uint32_t sxy, int check, int32_t* x, int32_t* y);
int pgxp_get_gte_projection(uint32_t index, uint32_t sxy, float* out4);
int pgxp_get_gte_sxy(uint32_t index, int32_t* x, int32_t* y);
void pgxp_gte_mvmva(PGXPMvmva* m);
void pgxp_gte_op_end(uint32_t command);

/* Non-zero while a real-value shadow of an IR, MAC0 or MAC register may be
 * live. It is cleared only when every one of them has been dropped, so
 * while it is zero the end-of-command notice would change nothing. */
extern uint32_t g_pgxp_gte_scalars_live;

/* The end-of-command notice as the GTE gives it after every command: only
 * when there is something to drop. */
static inline void pgxp_gte_op_end_if_live(uint32_t command) {
    if (g_pgxp_gte_scalars_live) pgxp_gte_op_end(command);
}

/* Switches. */
void pgxp_set_enabled(int on);
uint32_t pgxp_enabled(void);
int pgxp_active(void);
int pgxp_set_cpu_mode(int on);
uint32_t pgxp_cpu_mode(void);
void pgxp_set_projection_tracking(int on);
int pgxp_projection_tracking(void);
void pgxp_set_tolerance(float tolerance);
float pgxp_tolerance(void);
int pgxp_set_position_fallback(int on);
int pgxp_position_fallback(void);
int pgxp_set_preserve_projection(int on);
int pgxp_preserve_projection(void);
int pgxp_set_culling(int on);
int pgxp_culling(void);
int pgxp_mod_request(int request, int cpu, int cull);
int pgxp_mod_requested(int* cpu, int* cull);
int pgxp_mod_request_take(int* cpu, int* cull);
int pgxp_suppress_begin(void);
int pgxp_suppress_end(void);

typedef struct PGXPProjectiveScope {
    uint32_t saved_enabled;
    uint32_t saved_cpu_mode;
    uint32_t open;
} PGXPProjectiveScope;
int pgxp_projective_scope_begin(PGXPProjectiveScope* scope);
void pgxp_projective_scope_end(PGXPProjectiveScope* scope);

typedef struct PsxPgxpSessionSettings {
    uint32_t geometry_correction;
    uint32_t perspective_texturing;
    uint32_t cpu_mode;
    float tolerance;
    uint32_t position_fallback;
    uint32_t tolerance_set;
    uint32_t position_fallback_set;
    uint32_t preserve_projection;
    uint32_t mod_only;
    uint32_t netplay;
    uint32_t player_geometry_set;
    uint32_t player_texture_set;
    uint32_t player_cpu_set;
    uint32_t player_culling;
} PsxPgxpSessionSettings;

typedef struct PsxPgxpSessionSwitches {
    uint32_t geometry, texture, cpu_mode, culling;
} PsxPgxpSessionSwitches;

typedef struct PsxPgxpSessionReport {
    int32_t geometry_correction, perspective_texturing, cpu_mode;
    int32_t env_geometry, env_texture, env_cpu_mode, env_culling; /* -1 unset */
    int32_t mod_request, mod_cpu_request, mod_culling_request;
    int32_t mod_only, netplay, corrections_set, explicit_geometry, explicit_texture;
    int32_t player_geometry_set, player_texture_set, player_cpu_set, player_culling;
} PsxPgxpSessionReport;

void psx_pgxp_session_reset(void);
int psx_pgxp_session_request_corrections(int geometry, int texture);
PsxPgxpSessionSwitches* psx_pgxp_session_arm(PsxPgxpSessionSwitches* out,
                                             const PsxPgxpSessionSettings* in,
                                             PsxPgxpSessionReport* report);
void psx_pgxp_operation_begin(void);
void psx_pgxp_operation_end(void);

/* Load-delay mirroring (interpreter). */
int psx_pgxp_load_delay_prepare(uint32_t r);
int psx_pgxp_load_delay_arm(uint32_t r);
void psx_pgxp_load_delay_begin(uint32_t r);
void psx_pgxp_load_delay_end(uint32_t r, int overwritten);
void psx_pgxp_load_delay_discard(void);

/* Checkpoints: every checkpoint ends in a rollback. */
void pgxp_checkpoint_begin(void);
void pgxp_checkpoint_rollback(void);

/* Precise vertices for the renderers. A vertex query answers 2 (from the
 * word shadow), 1 (from the GTE's geometry-correction cache) or 0 (native;
 * the outputs are then the native coordinates shifted left by 16). */
int pgxp_get_precise_vertex(uint32_t addr, uint32_t word, int32_t nx, int32_t ny, int32_t* x, int32_t* y,
                            uint16_t* z);
int pgxp_probe_precise_vertex(uint32_t addr, uint32_t word, int32_t nx, int32_t ny);
float pgxp_get_unclamped_depth(uint32_t addr, uint32_t word);
int pgxp_load_projection(uint32_t addr, uint32_t word, float* out4);
int pgxp_load_precise_word(uint32_t addr, uint32_t word, int32_t* x, int32_t* y, uint16_t* z);

#pragma pack(push, 1)
/* A word query that found no precise position with a depth. */
typedef struct PGXPWordMiss {
    uint64_t seq;
    uint32_t addr;
    uint32_t packet;
    uint32_t shadow;
    uint8_t flags;
    uint8_t live;
    uint8_t reason; /* 1 untracked, 2 mismatch, 3 partial, 4 no_z */
} PGXPWordMiss;
#pragma pack(pop)

/* One precise triangle as the GPU core prepared it; the precision layer
 * stamps seq and pass (1 while a precision checkpoint is open). */
typedef struct PGXPTriangleNote {
    uint64_t seq;
    uint32_t frame;
    uint32_t packet_addr;
    uint32_t command;
    uint8_t pass;
    uint8_t precise;   /* vertices that got a precise position */
    uint8_t result[3]; /* per-vertex query result */
    uint16_t depth[3];
    int32_t nx[3], ny[3];
    int32_t px[3], py[3];
    uint32_t raw[3];    /* the vertex words as the packet gave them */
    uint8_t vertex[3];  /* which vertex of the packet each one is */
} PGXPTriangleNote;

void pgxp_note_triangle(int precise_vertices);
void pgxp_note_triangle_detail(const PGXPTriangleNote* note);
void pgxp_note_rect_bypass(int all_precise);

/* Inspection. */
uint64_t pgxp_tri_ring(PGXPTriangleNote** ring, uint32_t* capacity);
uint64_t pgxp_word_miss_ring(PGXPWordMiss** ring, uint32_t* capacity);
void pgxp_get_stats(PGXPStats* out);
void pgxp_get_hook_stats(PGXPHookStats* out);
uint64_t pgxp_store_ring(PGXPStoreNote** ring, uint32_t* capacity);
void pgxp_set_trace_sources(const uint32_t* pc, const uint64_t* frame);
int pgxp_debug_shadow(int space, uint32_t key, int32_t* live, int32_t* value, int32_t* flags,
                      int32_t* x, int32_t* y, int16_t* z);
int pgxp_test_active(void);
int pgxp_test_suppress_depth(void);
uint32_t pgxp_test_generation(void);
void pgxp_test_set_generation(uint32_t generation);
void pgxp_test_seed_gte_sxy(uint32_t index, uint32_t word, int32_t x, int32_t y, uint16_t z, int live);
void pgxp_test_get_gte_sxy(uint32_t index, uint32_t* word, int32_t* x, int32_t* y, uint16_t* z,
                           uint8_t* valid);

/* Native bridge: native code that replaces guest code exchanges precise
 * records in batches; source tags remember where a slot's value came from. */
#pragma pack(push, 1)
typedef struct PGXPWordCapture {
    uint32_t address; /* main RAM: the mirror-masked physical address */
    uint32_t word;
    uint32_t generation;
    uint32_t present; /* 1: a live record was captured; 0: none */
    int32_t x;
    int32_t y;
    uint16_t z;
    uint16_t flags;
    float projection[4];
    uint64_t source;
} PGXPWordCapture;
#pragma pack(pop)

typedef struct PGXPImmediateAdd {
    uint8_t destination;
    uint8_t source;
    int16_t immediate;
} PGXPImmediateAdd;

int pgxp_set_source_tracking(int on);
int pgxp_tag_gte_source(uint32_t index, uint32_t word, uint64_t tag);
uint64_t pgxp_load_source(uint32_t addr, uint32_t word);
int pgxp_tag_word_source(uint32_t addr, uint32_t word, uint64_t tag);
int pgxp_capture_word_shadow(uint32_t addr, uint32_t word, PGXPWordCapture* out);
int pgxp_native_capture_words(const uint32_t* addrs, const uint32_t* words, PGXPWordCapture* out, uint32_t count);
int pgxp_native_capture_half(uint32_t addr, uint32_t half, PGXPWordCapture* out);
int pgxp_native_publish_words(const uint32_t* addrs, const PGXPWordCapture* records, uint32_t count);
int pgxp_native_publish_half(uint32_t addr, uint32_t half, uint32_t reg, const PGXPWordCapture* record);
int pgxp_native_import_gpr(uint32_t r, const PGXPWordCapture* record);
int pgxp_native_import_sxy(uint32_t g, const PGXPWordCapture* record);
int pgxp_native_import_control(uint32_t c, const PGXPWordCapture* record);
int pgxp_native_import_data(uint32_t g, const PGXPWordCapture* record);
void pgxp_native_clobber(const uint32_t* regs, uint32_t gpr_mask, uint32_t gte_mask);
void pgxp_native_exact_gpr(const uint32_t* regs, uint32_t mask);
int pgxp_native_scalar_gpr(uint32_t* regs, uint32_t r, double real, int set);
int pgxp_native_gpr_scalar(uint32_t r, uint32_t value, double* out);
int pgxp_native_gte_scalar(uint32_t g, uint32_t value, double* out);
int pgxp_native_scalar_data(uint32_t g, uint32_t value, double real, int set);
int pgxp_native_word_exact(uint32_t addr, uint32_t word);
int pgxp_restore_word_shadow(uint32_t addr, uint32_t word, const PGXPWordCapture* record);
int pgxp_restore_relocated_word_shadow(uint32_t addr, uint32_t word, const PGXPWordCapture* record);
int pgxp_store_flagged_gte_sxy(uint32_t addr, uint32_t reg, uint32_t native, uint32_t flagged);
void psx_pgxp_region_materialize(const uint32_t* regs, uint32_t mask, uint32_t low_plain, uint32_t high_plain,
                                 uint32_t low_cpu, uint32_t high_cpu);
void psx_pgxp_region_add_immediates(const uint32_t* regs, const PGXPImmediateAdd* ops, uint32_t count);

#ifdef __cplusplus
}  // extern "C"

namespace TamarindV4::precision {
[[noreturn]] void reject_legacy_operations();
}
#endif

#endif

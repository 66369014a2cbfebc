/* Widescreen and draw-distance sites in interpreted code: at the
 * instruction classes the widescreen feature knows, the interpreter lets it
 * supply the result; three kinds of site are recognised from the code itself
 * (screen-space culls for the automatic rule, backdrop scroll computations),
 * with caches per guest address and code generation. */
#ifndef TAMARIND_RUNTIME_INTERP_WS_SITES_H
#define TAMARIND_RUNTIME_INTERP_WS_SITES_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { WS_CACHE_SLOTS = 8192, WS_WINDOW_MAX = 257 };

/* Whether the function around pc has a screen-space cull (cached). */
int ws_cull_site(uint32_t pc);
/* The RAM word at offset (masked to RAM), 0xFFFFFFFF above 0x7FFFFF. */
uint32_t sxy_fold_word(uint32_t offset);

/* Backdrop analysis over the window of words W[0..count) at physical base:
 * the kind (0 none, 1, 2) and magnitude of the site at pc. */
int psx_ws_backdrop_kind_at(uint32_t count, uint32_t base, uint32_t pc, int* magnitude);
/* Constant tracing: the value reg holds just before index, looking back to
 * lower; 1 when it is known. */
int psx_ws_bd_constant(int index, int lower, uint32_t reg, int budget, uint32_t* value);
/* Camera tracing: reg holds the camera halfword loaded from 0x1F800176. */
int psx_ws_bd_camera(int index, int lower, uint32_t reg, int budget);
/* Loads the analysis window around pc (the one the three analyses read). */
uint32_t ws_window_load(uint32_t pc, uint32_t* base, uint32_t* index);

/* The interpreter's hooks (only while g_psx_ws_sites_live or the clamp is). */
void interp_ws_clamp(CPUState* ctx, uint32_t pc, uint32_t insn);
/* After an ALU-class instruction: 1 when a site supplied the value for the
 * destination register *dest (rs_v and rt_v are the operands it read). */
int interp_ws_alu(CPUState* ctx, uint32_t pc, uint32_t insn, uint32_t rs_v, uint32_t rt_v, uint32_t* dest,
                  uint32_t* value);
int interp_ws_branch(uint32_t pc, uint32_t insn, uint32_t rs_v, int taken);
uint32_t interp_ws_load(uint32_t pc, uint32_t insn, uint32_t value);
uint32_t interp_ws_store_half(uint32_t pc, uint32_t value);

void ws_sites_reset(void);

#ifdef __cplusplus
}
#endif

#endif

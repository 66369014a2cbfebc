/* The guest cull-site tables the game configuration and mods fill (the
 * predicates and evaluators the interpreter and overlay code call are in
 * gte/widescreen_sites.h). Addresses are kept masked to 29 bits, so the
 * cached and uncached views of one instruction are one site. */
#ifndef TAMARIND_GPU_WS_SITES_H
#define TAMARIND_GPU_WS_SITES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The plain (address-only) lists, at most 256 sorted distinct addresses each. */
typedef enum WsSiteList {
    WS_LIST_SCREEN_X,
    WS_LIST_BIAS,
    WS_LIST_SLTI,
    WS_LIST_RANGE,
    WS_LIST_BIAS_LOWER,
    WS_LIST_SLTI_LOWER,
    WS_LIST_NEGSUB,
    WS_LIST_VXRANGE,
    WS_LIST_DEPTH,
    WS_LIST_PLANE_NX,
    WS_LIST_XCLIP_LOAD,
    WS_LIST_BLTZ,
    WS_LIST_BGEZ,
    WS_LIST_BRANCH_KEEP,
    WS_LIST_CLIP_EDGE_X_LOAD,
    WS_LIST_COUNT
} WsSiteList;

/* Fills one list: null or a negative count empties it; past 256 the rest are
 * dropped with a message naming the list. Returns the distinct count. */
int ws_explicit_store(WsSiteList which, const uint32_t* values, int count);
int gpu_ws_set_cull_screen_x_sites(const uint32_t* values, int count);
int gpu_ws_set_slti_lower_cull_sites(const uint32_t* values, int count);
int gpu_ws_set_negsub_cull_sites(const uint32_t* values, int count);
int gpu_ws_set_vxrange_cull_sites(const uint32_t* values, int count);
int gpu_ws_set_depth_cull_sites(const uint32_t* values, int count);
int gpu_ws_set_plane_nx_sites(const uint32_t* values, int count);
int gpu_ws_set_xclip_load_sites(const uint32_t* values, int count);
/* bias, slti, range; returns the range count. */
int gpu_ws_set_explicit_cull_sites(const uint32_t* bias, int bias_n, const uint32_t* slti, int slti_n,
                                   const uint32_t* range, int range_n);
/* bltz, bgez, branch-keep; returns the branch-keep count. */
int gpu_ws_set_branch_cull_sites(const uint32_t* bltz, int bltz_n, const uint32_t* bgez, int bgez_n,
                                 const uint32_t* keep, int keep_n);
/* width 0 means 320. */
int gpu_ws_set_clip_edge_x_load_sites(const uint32_t* values, int count, int width);
void gpu_ws_set_bias_lower_cull_sites(const uint32_t* values, int count);

/* Keyed tables: address plus the expected instruction word. More than 256
 * masked-reject sites end the process. */
void gpu_ws_set_masked_reject_sites(const uint32_t* addresses, const uint32_t* expected, const uint32_t* masks,
                                    int count);
void gpu_ws_set_cull_keep_sites(const uint32_t* addresses, const uint32_t* expected, const int32_t* results,
                                int count);
void gpu_ws_set_packed_x_sites(const uint32_t* addresses, const uint32_t* expected, int count);
/* operand 0 scales rs, 1 scales rt. */
void gpu_ws_set_cull_scale_sites(const uint32_t* addresses, const uint32_t* expected, const int32_t* operands,
                                 const int32_t* half_extents, int count);
void gpu_ws_set_signed_x_bound_sites(const uint32_t* addresses, const uint32_t* expected, int count);
/* Screen-XY fold sites: vertex count (3 or 4; others are skipped), four fold
 * steps each (address, word, vertex register), the consumer branch. */
void gpu_ws_set_sxy_cull_sites(const uint32_t* counts, const uint32_t* fold_addresses, const uint32_t* fold_expected,
                               const uint32_t* vertex_regs, const uint32_t* consumer_addresses,
                               const uint32_t* consumer_expected, int n);
/* Screen width and height immediates (at most 8 each); null or empty keeps a set. */
void gpu_ws_set_cull_imms(const int32_t* w, int w_count, const int32_t* h, int h_count);

/* Normal-clip sites of the mod interface: invalid input ends the process. */
void psx_mod_set_native_wide_nclip_sites(const uint32_t* addresses, const uint32_t* instructions, int count);
void psx_mod_set_native_wide_nclip_zero_sites(const uint32_t* addresses, const uint32_t* instructions, int count);
void psx_mod_set_native_wide_nclip_previous_site(uint32_t address, uint32_t instruction);
/* Normal-clip decisions widescreen changed since the sites were set. */
uint32_t gpu_ws_native_wide_nclip_rescues(void);

/* Angle sites: ADDI/ADDIU loads of a half view angle (Q12 turns). */
void gpu_ws_set_angle_sites(const uint32_t* addresses, const uint32_t* expected, int count);
/* The angle whose tangent grows as the 160-pixel half width grows by the
 * margin (in 320-space); 0 and margins of 0 or less leave it. */
int32_t psx_ws_widen_angle_q12(int32_t angle, int32_t margin160);
typedef struct GpuWsAngleStats {
    int32_t calls, identity_43, max_vanilla, max_widened;
} GpuWsAngleStats;
void gpu_ws_angle_stats(GpuWsAngleStats* out);

/* Aspect-cone sites and the camera, object and queue layout they read. */
typedef struct GpuWsConeCounters {
    uint64_t calls, identity_43, vanilla_keep, visible_keep, guard_keep, hysteresis_keep, outside_reject,
        queue_reject;
} GpuWsConeCounters;
typedef struct GpuWsConeSiteDebug {
    uint32_t address; /* with bit 31 set */
    GpuWsConeCounters n;
} GpuWsConeSiteDebug;
/* Per-site arrays may be null (threshold 0, registers 0, queue guard on);
 * null triples give offsets {0, 2, 4} and zeros otherwise. Resets every
 * counter and the per-object memory. */
void gpu_ws_set_aspect_cone(const uint32_t* addresses, const uint32_t* expected, const uint32_t* cos_q10,
                            const uint8_t* obj_regs, const uint8_t* x_regs, const uint8_t* z_regs,
                            const uint8_t* y_regs, const uint8_t* queue_guards, int count, uint32_t forward_addr,
                            const int32_t* forward_offsets, int object_type_offset, int hysteresis_pixels,
                            int queue_reserve, const uint32_t* count_addrs, const uint32_t* capacities,
                            const uint32_t* type_masks);
int gpu_ws_aspect_cone_count(void);
/* Whether camera-relative p lies in the cone around forward f (Q12) of
 * cosine cos_q10 (Q10), widened by margin160. */
int psx_ws_aspect_cone_contains(int px, int pz, int py, int fx, int fz, int fy, int cos_q10, int margin160);
/* 0 keeps the object, 1 rejects it; vanilla is the guest comparison's. */
int psx_ws_aspect_cone_result(uint32_t pc, int vanilla, uint32_t object, int x, int z, int y);
int gpu_ws_get_aspect_cone_site_debug(uint32_t address, GpuWsConeSiteDebug* out);
void gpu_ws_aspect_cone_totals(GpuWsConeCounters* totals, uint32_t highwater[3]);

/* Backdrop widening: at most 16 SH sites of backdrop x values; the
 * adaptive preload (mod API) lets recognised backdrop extents widen. */
void psx_ws_set_backdrop_sites(const uint32_t* addresses, int count);
int gpu_ws_backdrop_site_count(void);
void gpu_ws_set_adaptive_backdrop_preload(int on);
extern int g_ws_bd_margin; /* -2 while the adaptive preload is on */
/* Backdrop stretch diagnostics of the last frame, written by the renderers:
 * applied, primitives, current wide width, base, wide width, offset and the
 * source address range. */
extern uint32_t g_bdg_applied, g_bdg_prims, g_bdg_cur, g_bdg_base, g_bdg_w, g_bdg_off, g_bdg_src_lo, g_bdg_src_hi;
/* The event ring as JSON members; answers the length written. */
int psx_ws_backdrop_ring_json(char* buf, int size);
void gpu_ws_backdrop_reset(void);

/* Empties every table and restores the default immediates. */
void gpu_ws_sites_reset(void);
/* Recomputes whether the interpreter has any site to look at. */
void gpu_ws_sites_refresh_live(void);

#ifdef __cplusplus
}
#endif

#endif

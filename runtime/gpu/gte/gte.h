/* The geometry coprocessor (COP2). Its 64 registers live as words inside the
 * CPU context (gte_data, gte_ctrl); every entry point leaves them in canonical
 * form, so translated code may also read them directly. Commands run on a
 * typed working copy (GTEState) built from the words and written back. */
#ifndef TAMARIND_GPU_GTE_H
#define TAMARIND_GPU_GTE_H

#include <stdint.h>

#include "cpu_state.h"
#include "psx_gte_ops.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The register moves, gte_execute and gte_precision_store_word are declared
 * in psx_gte_ops.h. */

/* After the CPU context was replaced wholesale (machine-state load): brings
 * the words to canonical form and invalidates every precise shadow. */
void gte_canonicalize_cpu_state(CPUState* ctx);

/* Runs one command word without timing; returns the new FLAG. */
int64_t psx_hle_gte_execute(CPUState* ctx, unsigned command);

/* Number of undefined command words seen so far (each changes nothing). */
uint64_t gte_undefined_command_count(void);

/* Debug-server queries; the rings behind them are not kept in this build. */
uint64_t gte_get_exec_count(void);
uint64_t gte_rtp_ring_total(void);
uint64_t gte_latch_total(void);
uint64_t gte_intpl_ring_total(void);
int gte_rtp_ring_dump_json(char* buf, int size, ...);
int gte_latch_dump_json(char* buf, int size, ...);
int gte_intpl_ring_dump_json(char* buf, int size, ...);
int gte_fstat_dump_json(char* buf, int size, ...);

/* Precision timeline (shadows that are only valid for the run of guest code
 * that produced them). */
void gte_precision_timeline_invalidate(void);
int gte_precision_speculative_begin(void);
void gte_precision_speculative_end(void);
void gte_precision_tracking_set(int on);
void gte_precision_invalidate_word(void);
uint32_t gte_precision_checkpoint_begin(void);
void gte_precision_checkpoint_rollback(void);
int gte_replay_side_effects_begin(void);
uint32_t gte_replay_side_effects_end(void);
int gte_replay_sandbox_active(void);
uint32_t gte_geometry_generation(void);
int gte_precision_load_word(unsigned address, int word, int32_t* x, int32_t* y, uint16_t* depth);

/* Geometry correction: the exact 16.16 screen position behind each integer
 * screen point of the current generation, for the renderers. */
void gte_geometry_correction_set(int on);
int gte_geometry_correction_enabled(void);
int gte_geometry_correction_hits(void);
void gte_geometry_correction_stats(int32_t* lookups, int32_t* hits, int32_t* unrecognised,
                                   int32_t* ambiguous);
int gte_geometry_correction_lookup(uint32_t sxy, int32_t* x, int32_t* y);
int gte_geometry_correction_lookup_probe(uint32_t sxy, int32_t* x, int32_t* y);

/* Widescreen and field-of-view projection inside RTPS/RTPT. */
void gte_set_display_aspect(int num, int den);
void gte_set_fov_scale(int num, int den);
int gte_ws_set_suppress(int on);
void gte_ws_set_far_threshold(int threshold);
int gte_ws_get_far_threshold(void);
void gte_ws_get_sz_stats(int32_t* min, int32_t* max, int32_t* count, int32_t* far_count);
void gte_ws_set_dome_expand(int on, int num, int den);
void gte_ws_configure_dome_sites(const uint32_t* sites, int n);
void gte_dome_probe(int on, int threshold);
int gte_dome_probe_dump(int32_t* sites, int32_t* counts, int32_t* depths, int n);
int gte_presentation_capture(int on);
int gte_presentation_projection(unsigned index, uint32_t sxy, uint32_t sz, double out[5]);
/* Post-effect projection record: published by the emulation thread, read
 * by the presentation side (H, OFX, OFY). */
uint32_t gte_postfx_projection_enable(int on);
int gte_postfx_projection_read(uint32_t out[3]);

/* Render pose: a camera applied to every perspective transform of a render
 * pass, with an optional projective screen mapping. */
typedef struct GTERenderPose {
    int32_t enabled;
    int32_t rotation[3][3]; /* 4.12 fixed point, row-major */
    int32_t view[3];
    int32_t projective;
    uint32_t projection_distance;
    int32_t scale_x, scale_y;   /* 16.16 screen units per unit of IR / SZ */
    int32_t offset_x, offset_y; /* 16.16, added to OFX and OFY */
    int32_t float_matrix;
    double matrix[3][3];
    double translation[3];
} GTERenderPose;
int32_t gte_render_pose_set(const GTERenderPose* pose);
void gte_render_pose_get(GTERenderPose* pose);
int32_t gte_render_view_set(const int32_t view[3]);
void gte_render_view_get(int32_t view[3]);

/* Normal clipping with precise signs: switches, latch queries and the
 * statistics of the debug server. */
typedef struct GTENclipStatEntry {
    uint32_t key, calls, second, third, last_frame;
} GTENclipStatEntry;
void gte_nclip_exact_set_enabled(int on);
int gte_nclip_exact_enabled(void);
int32_t gte_nclip_exact_sign(int32_t native, int32_t site);
int gte_nclip_native_wide_sign(int32_t native, int32_t* sign);
int gte_nclip_native_wide_previous_sign(int32_t native, int32_t* sign);
int gte_nclip_zero_positive(int32_t native, int32_t site);
void gte_nclip_precise_stats(uint64_t* hits, uint64_t* fallbacks, uint64_t* disagreements);
int gte_nclip_func_stats(GTENclipStatEntry* out, int n);
int gte_nclip_site_stats(GTENclipStatEntry* out, int n);
void gte_nclip_stats_reset(void);

#ifdef __cplusplus
}  // extern "C"

namespace Tamarind::GTE {

// Working record of one command, in the register file's declared order.
struct GTEState {
    int16_t v[3][3];      // V0..V2: X, Y, Z
    uint32_t sxy[4];      // SXY0, SXY1, SXY2, SXYP
    uint16_t sz[4];       // SZ0..SZ3 (SZ3 newest)
    uint32_t rgbc;
    uint32_t rgb[3];      // colour FIFO, RGB2 newest
    uint32_t res1;
    int16_t rt[9];        // rotation matrix, row-major
    int32_t tr[3];
    int16_t llm[9];       // light matrix
    int32_t bk[3];
    int16_t lcm[9];       // light colour matrix
    int32_t fc[3];
    int32_t ofx, ofy;
    uint16_t h;
    int16_t dqa;
    int32_t dqb;
    int16_t zsf3, zsf4;
    int16_t ir[4];        // IR0..IR3
    uint32_t mac0;
    int32_t mac[3];       // MAC1..MAC3
    uint16_t otz;
    uint32_t lzcs, lzcr;
    uint32_t flag;
};

void gte_load_state(GTEState& s, const CPUState& ctx);
void gte_store_state(CPUState& ctx, const GTEState& s);
// Partial conversions for MVMVA: only the registers it reads or writes.
void gte_load_mvmva(GTEState& s, const CPUState& ctx, unsigned command);
void gte_store_mvmva(CPUState& ctx, const GTEState& s);
// Runs a defined command on a record; returns false for an undefined number.
bool gte_run_command(GTEState* s, unsigned command);

uint32_t gte_leading_count(uint32_t lzcs);
uint32_t gte_packed_orgb(int16_t ir1, int16_t ir2, int16_t ir3);

// The register rules applied to a working record.
void gte_mtc2(GTEState* s, unsigned char reg, unsigned value);
unsigned gte_mfc2(GTEState* s, unsigned char reg);
void gte_ctc2(GTEState* s, unsigned char reg, unsigned value);
unsigned gte_cfc2(GTEState* s, unsigned char reg);

// Per-command operations on a working record.
void gte_rtps_internal(GTEState* s, short* vector, bool last, unsigned command);
void gte_nclip(GTEState* s, unsigned command);
void gte_op(GTEState* s, unsigned command);
void gte_mvmva(GTEState* s, unsigned command);
void gte_sqr(GTEState* s, unsigned command);
void gte_gpf(GTEState* s, unsigned command);
void gte_gpl(GTEState* s, unsigned command);
void gte_dpct(GTEState* s, unsigned command);
void gte_ncdt(GTEState* s, unsigned command);
void gte_cc(GTEState* s, unsigned command);
void gte_ncct(GTEState* s, unsigned command);
void gte_nccs_internal(GTEState* s, short* vector, unsigned command);
void gte_ncds_internal(GTEState* s, short* vector, unsigned command);
void gte_ncs_internal(GTEState* s, short* vector, unsigned command);

// Whole commands (clear FLAG first, set bit 31 last); return FLAG.
unsigned gte_rtps(GTEState* s, unsigned command);
unsigned gte_rtpt(GTEState* s, unsigned command);
unsigned gte_nccs(GTEState* s, unsigned command);
unsigned gte_ncds(GTEState* s, unsigned command);
unsigned gte_ncs(GTEState* s, unsigned command);
unsigned gte_nct(GTEState* s, unsigned command);
unsigned gte_dpcs(GTEState* s, unsigned command);
unsigned gte_dpcl(GTEState* s, unsigned command);
unsigned gte_intpl(GTEState* s, unsigned command);
unsigned gte_cdp(GTEState* s, unsigned command);
unsigned gte_avsz3(GTEState* s, unsigned command);
unsigned gte_avsz4(GTEState* s, unsigned command);

}  // namespace Tamarind::GTE

// Conversions for a working record held by the caller (HLE helpers).
void psx_hle_gte_packet_load(Tamarind::GTE::GTEState& s, const CPUState& ctx);
void psx_hle_gte_packet_store(CPUState& ctx, const Tamarind::GTE::GTEState& s);
int psx_hle_gte_packet_command(Tamarind::GTE::GTEState& s, unsigned command);
#endif

#endif

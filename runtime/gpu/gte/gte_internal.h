// State the coprocessor's modules share: the precision timeline (geometry
// generation, speculative passes, the replay sandbox, the geometry-
// correction cache), the widescreen, field-of-view and render-pose settings
// of the perspective transform, and the NCLIP latches. Emulation thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gpu/gte/gte.h"

namespace Tamarind::GTE {

// ---- Precision timeline (gte_precision.cpp) ------------------------------

extern uint32_t s_geom_generation;
extern int32_t s_geom_enabled;
extern int32_t s_speculative_depth;
extern int32_t s_gte_replay_sandbox;

// Precision results may be produced: no speculative pass, no sandbox.
inline bool precision_quiet() { return s_speculative_depth > 0 || s_gte_replay_sandbox != 0; }

// Records the final 16.16 screen position behind the new SX2/SY2.
void geometry_cache_write(int32_t sx, int32_t sy, int32_t x16, int32_t y16);

// Test seam: replaces the cache allocator (null restores calloc) and drops
// an existing cache so the next switch-on allocates again.
void geometry_cache_set_calloc_for_test(void* (*fn)(size_t, size_t));
// Test seam: how the checkpoint journal grows (null restores realloc); the
// journal starts empty again, so the next journaled change must grow it.
// Only outside a checkpoint.
void geometry_journal_set_realloc_for_test(void* (*fn)(void*, size_t));

// ---- Projection settings (gte_projection.cpp) ----------------------------

struct DomeProbeEntry {
    uint32_t site;
    uint32_t count;
    int32_t deepest;
};

struct PresentationEntry {
    double scaled_h, h, ofx, ofy, near_distance;
    uint32_t sxy, sz;
    uint8_t valid;
};

struct ProjectionState {
    int32_t ws_xnum = 1, ws_xden = 1;
    int32_t h_num = 1, h_den = 1;
    int32_t ws_suppress = 0;
    int32_t ws_far_threshold = 900;
    int32_t sz_min = 0x7FFFFFFF, sz_max = 0, sz_n = 0, sz_far = 0;
    int32_t dome_on = 0, dome_num = 1, dome_den = 1;
    uint32_t dome_sites[32] = {};
    int32_t dome_sites_n = 0;
    uint32_t caller_ra = 0;
    int32_t probe_on = 0, probe_thr = 4000;
    DomeProbeEntry probe[48] = {};
    uint8_t presentation_capture = 0;
    PresentationEntry fifo[3] = {};
    GTERenderPose pose = {};
    uint8_t render_rotate = 0;
    int32_t render_view[3] = {};
    // Non-zero while any setting can change or observe a projected point;
    // while it is zero RTPS/RTPT keep the console's own transform.
    uint32_t hooks = 0;
};
extern ProjectionState g_projection;

// Re-derives g_projection.hooks after a setting changed.
void refresh_projection_hooks();

// H scaled by the field-of-view ratio (H', never 0 unless H is 0).
uint32_t gte_h_scaled(uint32_t h);

// The horizontal factor b/d applied to one point's X product.
struct HorizontalFactor {
    int64_t num = 1, den = 1;
};
// Applies the x-scale or dome expansion to q * IR1 (with the depth
// statistics) and reports the factor used.
int64_t scale_horizontal(int64_t x_product, uint32_t sz3, HorizontalFactor* factor);
// Dome probe and post-effect publication of one projected point.
void observe_projection(uint32_t sz3, uint32_t h, int32_t ofx, int32_t ofy);
// Shifts the presentation capture FIFO and records this point.
void capture_presentation(uint32_t h_scaled, const HorizontalFactor& factor, int32_t ofx, int32_t ofy,
                          uint32_t sxy, uint32_t sz3, bool valid);

// What the render pose does to one command's perspective transforms.
struct PoseCommand {
    bool rotate;        // integer camera rotation in force
    bool float_matrix;  // double-precision camera transform in force
    bool projective;    // the pose's screen mapping (render pass or not)
    bool pass;          // projective and a projective render pass is active
};
PoseCommand pose_command();
// Camera transform of the raw sums (rotation or float matrix).
void pose_transform(const PoseCommand& pc, int64_t& x, int64_t& y, int64_t& z);
// The pose's screen mapping; false when the console mapping stays.
bool pose_screen(const PoseCommand& pc, int64_t x, int64_t y, int64_t z, int16_t ir1, int16_t ir2, uint32_t sz3,
                 uint32_t h_scaled, uint32_t h_reg, int32_t ofx, int32_t ofy, bool sf, bool lm, int64_t& x16,
                 int64_t& y16);
// The homogeneous screen point of a projective pass.
void pose_projective_vertex(int64_t x, int64_t y, int64_t z, uint32_t h_scaled, int32_t ofx, int32_t ofy);

// ---- NCLIP latches (gte_nclip.cpp) ---------------------------------------

extern uint8_t s_nclip_last_zero_safe;
// The generation advanced: precise latches no longer describe this timeline.
void nclip_clear_precise_latches();
// Extensions of NCLIP on top of the native MAC0; returns the final MAC0.
int64_t nclip_extended(const GTEState* s, int64_t native);

}  // namespace Tamarind::GTE

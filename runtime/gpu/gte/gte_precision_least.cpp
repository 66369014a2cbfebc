// Smallest working form of the precision timeline: the geometry generation,
// the replay sandbox, speculative passes, checkpoints and the SWC2 store
// companion. The geometry-correction cache and the NCLIP latches are not
// kept yet; correction is a switch that only keeps the precision layer on.
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/pgxp/pgxp.h"

extern "C" void gpu_pgxp_rederive_enable(void);

namespace Tamarind::GTE {
namespace {

uint32_t s_geom_generation = 1;
int32_t s_geom_enabled = 0;
int32_t s_speculative_depth = 0;
int32_t s_speculative_timeline_invalidated = 0;
int32_t s_gte_replay_sandbox = 0;
int32_t s_gck_depth = 0;
uint32_t s_gck_generation = 0;
int32_t s_gck_spec_depth = 0;
int32_t s_gck_spec_invalidated = 0;

// Generation 0 never occurs, so a zeroed record is never valid.
void advance_generation() {
    if (++s_geom_generation == 0) s_geom_generation = 1;
}

}  // namespace
}  // namespace Tamarind::GTE

using namespace Tamarind::GTE;

extern "C" {

void gte_precision_timeline_invalidate(void) {
    pgxp_invalidate_all();
    if (s_speculative_depth > 0)
        s_speculative_timeline_invalidated = 1;
    else
        advance_generation();
}

int gte_precision_speculative_begin(void) {
    if (s_speculative_depth++ == 0) s_speculative_timeline_invalidated = 0;
    return pgxp_suppress_begin();
}

void gte_precision_speculative_end(void) {
    if (s_speculative_depth == 0) return;
    pgxp_suppress_end();
    if (--s_speculative_depth == 0 && s_speculative_timeline_invalidated) {
        advance_generation();
        s_speculative_timeline_invalidated = 0;
    }
}

void gte_precision_tracking_set(int on) { pgxp_set_enabled(on); }

void gte_precision_store_word(unsigned address, unsigned reg) {
    if (s_gte_replay_sandbox || reg < 12 || reg > 15) return;
    pgxp_store_gte_reg(address, reg);
}

void gte_precision_invalidate_word(void) {}

uint32_t gte_precision_checkpoint_begin(void) {
    pgxp_checkpoint_begin();
    const int32_t previous = s_gck_depth++;
    if (previous > 0) return (uint32_t)previous;
    s_gck_generation = s_geom_generation;
    s_gck_spec_depth = s_speculative_depth;
    s_gck_spec_invalidated = s_speculative_timeline_invalidated;
    return (uint32_t)s_gck_spec_invalidated;
}

void gte_precision_checkpoint_rollback(void) {
    if (s_gck_depth > 0 && --s_gck_depth == 0) {
        s_speculative_depth = s_gck_spec_depth;
        s_speculative_timeline_invalidated = s_gck_spec_invalidated;
        // The counter wrapped inside the checkpoint: a fresh generation is
        // the only safe choice; otherwise the earlier one is valid again.
        if (s_geom_generation < s_gck_generation)
            advance_generation();
        else
            s_geom_generation = s_gck_generation;
    }
    pgxp_checkpoint_rollback();
}

int gte_replay_side_effects_begin(void) {
    if (s_gte_replay_sandbox) return 0;
    s_gte_replay_sandbox = 1;
    pgxp_suppress_begin();
    return 1;
}

uint32_t gte_replay_side_effects_end(void) {
    if (!s_gte_replay_sandbox) return 0;
    pgxp_suppress_end();
    s_gte_replay_sandbox = 0;
    return 0;
}

int gte_replay_sandbox_active(void) { return s_gte_replay_sandbox; }

uint32_t gte_geometry_generation(void) { return s_geom_generation; }

void gte_geometry_correction_set(int on) {
    s_geom_enabled = on != 0;
    advance_generation();
    gpu_pgxp_rederive_enable();
}

int gte_geometry_correction_enabled(void) { return s_geom_enabled; }

}  // extern "C"

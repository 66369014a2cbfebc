// Smallest form of the live internal-scale changes as the host frame sees
// them: the internal scale cannot change live, and the dynamic-resolution
// step has nothing to report.
#include <initializer_list>

#include "runtime/gpu/gl_presentation.h"

extern "C" {

int gl_renderer_internal_scale_live_capable(void) { return 0; }
int gl_renderer_set_internal_scale_live(int) { return 0; }
int gl_renderer_dynamic_resolution_ceiling(void) { return 0; }
int gl_renderer_step_internal_scale_now(int) { return 0; }
void gl_renderer_host_ledger(uint64_t* a, uint64_t* b, uint64_t* c, uint64_t* swap_ticks, uint64_t* e,
                             uint64_t* swaps) {
    for (uint64_t* p : {a, b, c, swap_ticks, e, swaps}) {
        if (p) *p = 0;
    }
}
void gl_renderer_dynres_stats(GlDynresStats* out) {
    if (!out) return;
    *out = GlDynresStats{};
    out->level = 1;
}

}  // extern "C"

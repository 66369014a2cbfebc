// Smallest form of the OpenGL presentation as the host frame sees it: there
// is no OpenGL presentation yet, so nothing is presented through it and the
// internal scale cannot change live; the slow-present vsync fallback, which
// the software presenter shares, keeps its count and its switch.
#include <initializer_list>

#include "runtime/gpu/gl_presentation.h"

namespace {

int s_vsync_disabled = 0;
int s_slow_presents = 0;

}  // namespace

extern "C" {

void gl_renderer_set_present_thread(int, int) {}
void gl_renderer_set_frame_generation(int) {}
void gl_renderer_set_frame_generation_method(int) {}
void gl_renderer_frame_gen_configure(double, double) {}
void gl_renderer_set_interpolation(int, double, int, double) {}
void gl_renderer_set_interpolation_suspended(int) {}
int gl_renderer_interpolation_owns_cadence(void) { return 0; }
void gl_renderer_set_swap_interval(int) {}
void gl_renderer_invalidate_display_rate(void) {}
void gl_renderer_set_display_rate_timing(uint64_t, uint64_t, uint64_t) {}
void gl_renderer_present_vram(int, int, int, int, uint8_t, int) {}
int gl_renderer_present_wide_fbo(int, int, int, uint8_t) { return 0; }
void gl_renderer_present(const uint32_t*, int, int, uint8_t, int, int, uint64_t, uint64_t, uint32_t, uint32_t, int,
                         int, uint32_t) {}
void gl_renderer_present_blank(void) {}
int gl_renderer_present_hold_last(void) { return 0; }
void gl_renderer_set_fmv_filter(int) {}
void gl_renderer_note_present_depth24(int) {}
void gl_renderer_set_display_aspect(int, int) {}
int gl_renderer_set_scanlines(int, float) { return 0; }
void gl_renderer_set_post_aa(int) {}
void gl_renderer_set_dithering(int) {}
void gl_renderer_invalidate_present(void) {}

int psx_present_vsync_disabled(void) { return s_vsync_disabled; }
void psx_present_disable_vsync(void) { s_vsync_disabled = 1; }
void psx_present_vsync_reset(void) {
    s_vsync_disabled = 0;
    s_slow_presents = 0;
}
int psx_present_note_slow(void) { return ++s_slow_presents; }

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

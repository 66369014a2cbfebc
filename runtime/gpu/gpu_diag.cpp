// GPU diagnostics, the texture-correction switch, which keeps the precision
// layer on while any of its users still wants it, and the projective render
// scope of mod render passes.
#include "runtime/gpu/gpu_diag.h"

#include "runtime/core/cycle_freeze.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gpu_internal.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/gte/gte.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/pgxp/pgxp.h"

namespace {

// Projective rendering asked for by a mod, and the precision layer's scope
// a render pass opens for it.
int s_render_projective = 0;
int s_render_scope = 0;
PGXPProjectiveScope s_render_pgxp_scope{};

}  // namespace

extern "C" {

void psx_mod_set_render_projective(int on) {
    s_render_projective = on != 0;
    pgxp_set_projection_tracking(s_render_projective || s_native_wide_projection_correction);
}

int gpu_render_projective_requested(void) { return s_render_projective; }

int gpu_render_projective_begin(void) {
    if (!s_render_projective || s_render_scope) return 1;
    if (!pgxp_projective_scope_begin(&s_render_pgxp_scope)) return 0;
    s_render_scope = 1;
    return 1;
}

void gpu_render_projective_end(void) {
    if (!s_render_scope) return;
    pgxp_projective_scope_end(&s_render_pgxp_scope);
    s_render_scope = 0;
}

int gpu_render_projective_scope_open(void) { return s_render_scope; }

int gpu_render_projective_enabled(void) {
    return s_render_projective && s_render_scope && g_psx_render_pass_active != 0;
}

void gpu_pgxp_rederive_enable(void) {
    // The switch, not whether a margin is in force now: the margin comes and
    // goes with the mode and the frame, the precise positions must be there
    // when it comes.
    pgxp_set_enabled(s_texture_correction_enabled || ws_precise_nclip_cfg ||
                     s_native_wide_projection_correction || gte_geometry_correction_enabled());
}

void gpu_texture_correction_set(int on) {
    s_texture_correction_enabled = on != 0;
    gpu_pgxp_rederive_enable();
}

int gpu_texture_correction_enabled(void) { return s_texture_correction_enabled; }

uint32_t gpu_get_opcode_count(uint8_t opcode) { return gp0_opcode_count[opcode]; }

uint64_t gpu_get_gp0_count(void) { return gp0_write_count; }

void gpu_get_gp0_stats(uint64_t* nop, uint64_t* fill, uint64_t* draw, uint64_t* env, uint64_t* copy) {
    if (nop) *nop = gp0_nop_count;
    if (fill) *fill = gp0_fill_count;
    if (draw) *draw = gp0_draw_count;
    if (env) *env = gp0_env_count;
    if (copy) *copy = gp0_copy_count;
}

void gpu_texture_correction_stats(uint64_t* attempts, uint64_t* armed, uint64_t* no_correction, uint64_t* no_source,
                                  uint64_t* no_depth) {
    uint64_t* const out[5] = {attempts, armed, no_correction, no_source, no_depth};
    for (int i = 0; i < 5; ++i) {
        if (out[i]) *out[i] = s_texcorr[i];
    }
}

void gpu_get_draw_area(int32_t out[6]) {
    out[0] = static_cast<int32_t>(draw_area_left);
    out[1] = static_cast<int32_t>(draw_area_top);
    out[2] = static_cast<int32_t>(draw_area_right);
    out[3] = static_cast<int32_t>(draw_area_bottom);
    out[4] = draw_offset_x;
    out[5] = draw_offset_y;
}

void gpu_get_drawing_environment(int32_t out[8]) {
    gpu_get_draw_area(out);
    out[6] = static_cast<int32_t>(texpage_x | texpage_y << 4 | semi_transparency << 5 | texpage_colors << 7 |
                                  dither_enabled << 9 | set_mask_bit << 11 | check_mask_bit << 12 |
                                  texture_disable << 15);
    out[7] = static_cast<int32_t>(texture_window_value);
}

void gpu_get_crtc_debug(uint32_t* h_x1, uint32_t* h_x2, int32_t* v_y1, int32_t* v_y2, int32_t* hres1_out,
                        int32_t* hres2_out) {
    if (h_x1) *h_x1 = h_display_x1;
    if (h_x2) *h_x2 = h_display_x2;
    if (v_y1) *v_y1 = static_cast<int32_t>(v_display_y1);
    if (v_y2) *v_y2 = static_cast<int32_t>(v_display_y2);
    if (hres1_out) *hres1_out = static_cast<int32_t>(hres1);
    if (hres2_out) *hres2_out = static_cast<int32_t>(hres2);
}

int psx_mod_texture_banks_supported(void) { return gr_backend() == 1 && gl_renderer_texture_banks_supported() ? 1 : 0; }

void gpu_gp0_ring_set_frozen(int) {}
uint64_t gpu_gp0_ring_total(void) { return 0; }
uint32_t gpu_gp0_ring_capacity(void) { return 0; }
uint32_t gpu_gp0_ring_max_words(void) { return 12; }
int gpu_gp0_ring_dump_frame(int, uint32_t*, int) { return 0; }
uint64_t gpu_texture_correction_hits(void) { return static_cast<uint64_t>(sw_perspective_triangle_count()); }
void gpu_gp0_ring_frame_span(int* oldest, int* newest) {
    if (oldest) *oldest = 0;
    if (newest) *newest = 0;
}

}  // extern "C"

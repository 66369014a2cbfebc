// Widescreen configuration and the widening margin. The margin is never
// stored: every cull site recomputes it from the mode, the aspect, the
// display width and the frame, so a change takes effect at the next site.
#include "runtime/gpu/widescreen/gpu_ws_config.h"

#include <cstring>

#include "psx_memory.h"
#include "runtime/core/switches.h"
#include "runtime/gpu/gpu_control.h"
#include "runtime/gpu/gpu_diag.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws.h"
#include "runtime/gpu/widescreen/gpu_ws_adaptive.h"
#include "runtime/gpu/widescreen/gpu_ws_command.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_scene.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/pgxp/pgxp.h"
#include "runtime/gpu/gte/gte_hooks.h"
#include "runtime/gpu/gte/widescreen_sites.h"

extern "C" {

int ws_mode = 0;
int ws_cfg_num = 4, ws_cfg_den = 3, ws_xnum = 1, ws_xden = 1;
uint32_t ws_anchor_addr = 0;
int ws_hud_sprt = 0;
int ws_cull_guard_pixels = 0, ws_activation_guard_pixels = 0;
int ws_precise_nclip_cfg = 0, ws_gte_game_mode_cfg = 0;
int ws_local_view_only = 0, ws_local_view_scope = 0;
int ws_margin_override = -1;
int s_native_wide_projection_correction = 0;
uint64_t s_native_wide_projection_vertices = 0;

}  // extern "C"

namespace {

int s_auto_cull = 0, s_auto_backdrop = 0;
uint32_t s_gate_addr = 0;
uint32_t s_gate_values[16];
int s_gate_count = 0;
GpuWsScenePredicate s_native_scene = nullptr;
GpuWsScenePredicate s_world_scene = nullptr, s_retained_scene = nullptr;
int s_force_2d = -1;  // read once
int s_sxy_tracking = 0;
uint16_t s_sxy[512][1024];
GpuWsGteActivity s_gte = {-1, 0, 0, {-1000, -1000}, -1000, -1000, -1000};

int clamp_px(int px) { return px < 0 ? 0 : px > 256 ? 256 : px; }

int32_t frame_now() { return static_cast<int32_t>(static_cast<uint32_t>(s_frame_count)); }

int64_t gcd(int64_t a, int64_t b) {
    while (b != 0) {
        const int64_t t = a % b;
        a = b;
        b = t;
    }
    return a < 0 ? -a : a;
}

bool wider_than_43() { return int64_t{ws_cfg_den} * 4 < int64_t{ws_cfg_num} * 3; }

// Widening suspended for everything outside a local-view pass.
bool local_view_blocks() { return ws_local_view_only && !ws_local_view_scope; }

// The margin from the configuration alone (no override, no local-view rule).
int32_t computed_margin() {
    if (ws_mode == 2 && wider_than_43()) {
        // An anchored view may put all of the extra width on one side.
        const bool anchored = ws_view_camera_addr != 0 || ws_view_manual != 0;
        return gpu_ws_configured_x_reveal() * (anchored ? 2 : 1) + ws_cull_guard_pixels;
    }
    if (ws_xnum == ws_xden || ws_xnum <= 0) return 0;
    if (ws_mode != 0 && gpu_ws_present_native_43()) return 0;
    const int64_t h = ws_cull_half_width();
    return static_cast<int32_t>(((int64_t{ws_xden} - ws_xnum) * h + ws_xnum / 2) / ws_xnum) + ws_cull_guard_pixels;
}

// The drawing side keeps its own copy of what it reads, set at every change.
void push_draw_config() {
    const WsDrawConfig cfg = {ws_cfg_num, ws_cfg_den, ws_xnum, ws_xden, ws_hud_sprt ? 1 : 0, ws_anchor_addr,
                              ws_gte_game_mode_cfg ? 1 : 0};
    gpu_ws_draw_set_config(&cfg);
}

}  // namespace

extern "C" {

int gpu_ws_configure(int num, int den, uint32_t anchor_addr, int hud_sprt, int mode) {
    ws_mode = mode;
    ws_cfg_num = num <= 0 ? 4 : num;
    ws_cfg_den = den <= 0 ? 3 : den;
    if (mode == 1) {
        // 64-bit, so any aspect a caller passes reduces without overflow.
        const int64_t a = 4 * int64_t{ws_cfg_den}, b = 3 * int64_t{ws_cfg_num}, g = gcd(a, b);
        ws_xnum = static_cast<int>(a / g);
        ws_xden = static_cast<int>(b / g);
    } else {
        ws_xnum = ws_xden = 1;
    }
    ws_anchor_addr = anchor_addr;
    ws_hud_sprt = hud_sprt != 0;
    push_draw_config();
    ws_nw_sync_target();
    return 1;
}

void gpu_ws_set_gte_game_mode(int on) {
    ws_gte_game_mode_cfg = on != 0;
    push_draw_config();
}

void gpu_ws_set_precise_nclip(int on) {
    ws_precise_nclip_cfg = on != 0;
    gpu_pgxp_rederive_enable();
}

int gpu_ws_precise_nclip_enabled(void) {
    if (!ws_precise_nclip_cfg || local_view_blocks()) return 0;
    if (ws_margin_override >= 0) return ws_margin_override > 0;
    return computed_margin() > 0;
}

void psx_mod_set_native_wide_projection_correction(int on) {
    s_native_wide_projection_vertices = 0;
    s_native_wide_projection_correction = on != 0;
    // The correction reads the shadow's projections, which only tracking keeps.
    pgxp_set_projection_tracking(s_native_wide_projection_correction || gpu_render_projective_requested());
    gpu_pgxp_rederive_enable();
}

int gpu_ws_native_wide_projection_correction(uint64_t* out_vertices) {
    if (out_vertices) *out_vertices = s_native_wide_projection_vertices;
    return s_native_wide_projection_correction;
}

void gpu_ws_set_gameplay_state_gate(uint32_t addr, const uint32_t* values, int count) {
    s_gate_addr = addr;
    s_gate_count = count <= 0 || values == nullptr ? 0 : count > 16 ? 16 : count;
    if (s_gate_count > 0) std::memcpy(s_gate_values, values, sizeof(uint32_t) * static_cast<size_t>(s_gate_count));
}

void gpu_ws_set_native_scene_predicate(GpuWsScenePredicate fn) { s_native_scene = fn; }
GpuWsScenePredicate gpu_ws_native_scene_predicate(void) { return s_native_scene; }

void psx_mod_set_world_scene_predicate(GpuWsScenePredicate fn) { s_world_scene = fn; }
GpuWsScenePredicate gpu_ws_world_scene_predicate(void) { return s_world_scene; }
void psx_mod_set_retained_scene_predicate(GpuWsScenePredicate fn) {
    s_retained_scene = fn;
    ws_scene_hold_restart();
    const int32_t old = frame_now() - 1000;
    s_gte.world_scale[0] = s_gte.world_scale[1] = old;
}
GpuWsScenePredicate gpu_ws_retained_scene_predicate(void) { return s_retained_scene; }

int ws_game_mode(void) {
    if (ws_mode == 2 && s_world_scene && s_world_scene()) return 1;
    if (gpu_ws_local_viewport_cfg() && gpu_ws_local_viewport_native() && gpu_last_frame_vertical_split_screen())
        return 1;
    if (s_gate_addr != 0 && s_gate_count > 0) {
        const uint32_t v = psx_read_word_raw(s_gate_addr);
        for (int i = 0; i < s_gate_count; i++)
            if (s_gate_values[i] == v) return 1;
        return 0;
    }
    if (ws_force_2d() || ws_full_2d) return 1;
    const uint32_t frame = static_cast<uint32_t>(frame_now());
    if (ws_gte_game_mode_cfg && frame - static_cast<uint32_t>(s_gte.last_gte) <= 45u) return 1;
    return frame - ws_last_tag_stamp() <= 2u;
}

int ws_force_2d(void) {
    if (s_force_2d < 0) {
        const char* f = psx_switch(PSX_SW_WS_FORCE_2D);
        s_force_2d = f && f[0] == '1';
    }
    return s_force_2d;
}

void gpu_ws_set_cull_guard_pixels(int px) { ws_cull_guard_pixels = clamp_px(px); }
void gpu_ws_set_activation_guard_pixels(int px) { ws_activation_guard_pixels = clamp_px(px); }

void gpu_ws_set_auto_hooks(int auto_cull, int auto_backdrop) {
    s_auto_cull = auto_cull != 0;
    s_auto_backdrop = auto_backdrop != 0;
    gpu_ws_sites_refresh_live();
}
int psx_ws_auto_cull_on(void) { return s_auto_cull; }
int gpu_ws_auto_backdrop_on(void) { return s_auto_backdrop; }

void gpu_ws_set_local_view_only(int on) { ws_local_view_only = on != 0; }
void gpu_ws_set_local_view_scope(int on) { ws_local_view_scope = on != 0; }
int gpu_ws_local_view_only(void) { return ws_local_view_only; }

// Held at 32,767 like the reveal: guest x coordinates are 16-bit, and a
// larger margin overflowed the sums the cull sites make of it (the margin
// plus the activation guard, an edge immediate or a register).
void gpu_ws_set_margin_override(int value) { ws_margin_override = value < 0 ? -1 : value > 0x7FFF ? 0x7FFF : value; }

int32_t psx_ws_x_margin(void) {
    if (local_view_blocks()) return 0;
    if (ws_margin_override >= 0) return ws_margin_override;
    return computed_margin();
}

int32_t psx_ws_activation_margin(void) {
    const int32_t m = psx_ws_x_margin();
    return m > 0 ? m + ws_activation_guard_pixels : 0;
}

int ws_cull_half_width(void) {
    int32_t h = 0;
    if (ws_local_split_geometry(&h, nullptr)) return h < 64 ? 160 : h / 2;
    // In the 368-pixel mode with an empty range the width reads as 368.
    const uint32_t d = Tamarind::gpu_display::width_now();
    return d >= 64 ? static_cast<int>(d / 2) : 160;
}

int gpu_ws_configured_x_reveal(void) {
    if (ws_mode != 2 || !wider_than_43()) return 0;
    // The local player's half of a split screen is widened on its own.
    int32_t split = 0;
    if (ws_local_viewport_layout(nullptr, nullptr, nullptr, &split)) return split;
    const int64_t w = Tamarind::gpu_display::width_now();
    const int64_t num = ws_cfg_num, den = ws_cfg_den;
    // Guest x coordinates are 16-bit: a wider reveal means nothing, and the
    // cap keeps the margin (reveal plus guard) in range for any aspect.
    const int64_t r = ((num * 3 - den * 4) * w + den * 4) / (den * 8);
    return static_cast<int>(r < 0x7FFF ? r : 0x7FFF);
}

int32_t psx_ws_x_margin_320(void) {
    const int32_t m = psx_ws_x_margin();
    const int64_t h = ws_cull_half_width();
    if (h == 160) return m;
    return static_cast<int32_t>((static_cast<int64_t>(m) * 160 + h / 2) / h);
}

// ---- Projection activity ----

void psx_ws_note_gte_project(int vertices) {
    const int32_t frame = frame_now();
    if (frame != s_gte.frame) {
        s_gte.prev_verts = s_gte.frame == frame - 1 ? s_gte.count : 0;
        s_gte.frame = frame;
        s_gte.count = 0;
    }
    s_gte.count += vertices;
    const int32_t c = s_gte.count;
    if (c >= 512) {
        if (frame != s_gte.world_scale[0]) {
            if (frame == s_gte.world_scale[0] + 1) s_gte.world_scale[1] = frame;
            s_gte.world_scale[0] = frame;
        }
        if (ws_gte_game_mode_cfg) s_gte.last_gte = frame;
    } else if (ws_gte_game_mode_cfg && c >= 3) {
        s_gte.last_gte = frame;
    }
    if (c >= 48 && frame != s_gte.last_world3d) {
        if (frame == s_gte.last_world3d + 1) s_gte.sust_world3d = frame;
        s_gte.last_world3d = frame;
    }
}

void gpu_ws_gte_activity(GpuWsGteActivity* out) {
    if (out) *out = s_gte;
}

WsStatePart gpu_ws_gte_state_part(void) { return WsStatePart{&s_gte, sizeof s_gte}; }

void gpu_ws_reset_gte_stamps(void) {
    const int32_t old = frame_now() - 1000;
    s_gte.world_scale[0] = s_gte.world_scale[1] = old;
    s_gte.last_world3d = s_gte.sust_world3d = s_gte.last_gte = old;
}

void gpu_ws_age_world_stamps(void) {
    const int32_t old = frame_now() - 1000;
    s_gte.world_scale[0] = s_gte.world_scale[1] = old;
    s_gte.last_world3d = s_gte.sust_world3d = old;
}

int gpu_ws_set_gte_sxy_tracking(int on) { return s_sxy_tracking = on != 0; }

void gpu_ws_note_gte_sxy(int x, int y) {
    if (!s_sxy_tracking || ws_xnum == ws_xden) return;
    if (ws_mode != 0 && gpu_ws_present_native_43()) return;
    s_sxy[(y + 256) & 0x1FF][(x + 512) & 0x3FF] = static_cast<uint16_t>((frame_now() & 0xFFFF) | 0x8000);
}

int gpu_ws_gte_sxy_recent(int x, int y) {
    if (!s_sxy_tracking) return 0;
    const uint32_t cell = s_sxy[(y + 256) & 0x1FF][(x + 512) & 0x3FF];
    if (cell == 0) return 0;
    return ((static_cast<uint32_t>(frame_now()) - cell) & 0x7FFF) <= 8;
}

void gpu_ws_get_debug(GpuWsDebug* out) {
    if (!out) return;
    out->mode = ws_mode;
    out->cfg_num = ws_cfg_num;
    out->cfg_den = ws_cfg_den;
    out->xnum = ws_xnum;
    out->xden = ws_xden;
    out->margin_override = ws_margin_override;
    out->x_margin = psx_ws_x_margin();
    out->activation_margin = psx_ws_activation_margin();
    out->present_native_43 = ws_mode != 0 && gpu_ws_present_native_43() ? 1 : 0;
    out->configured = ws_xnum != ws_xden;
    out->active = out->configured && !out->present_native_43;
    out->nw_extra = ws_nw_extra();
    out->half_width = ws_cull_half_width();
    out->game_mode = ws_game_mode();
    out->view_anchor = gpu_ws_view_anchor_active();
    WsView view{};
    ws_view_current(&view);
    out->view_left = view.left;
    out->view_right = view.right;
    out->view_shift = view.shift;
    out->view_padding[0] = view.pad_left;
    out->view_padding[1] = view.pad_right;
    out->cur_frame = s_frame_count;
    out->bg2d_generations = g_bg2d_host_generation;
    out->last_tag_frame = ws_last_tag_stamp();
    out->last_3d_frame = ws_last_3d_stamp();
    out->gte_verts = s_gte.prev_verts;
    out->last_world3d_frame = s_gte.sust_world3d;
    out->ovh_prims = ws_ovh_prev;
    out->last_ovh_frame = ws_sust_ovh_stamp;

    gpu_ws_auto_ui_settings(&out->auto_ui.configured, &out->auto_ui.in_place);
    out->auto_ui.dense = ws_auto_ui_dense;
    out->auto_ui.ot_rank = ws_ui_prepass_rank == 0xFFFF ? -1 : int32_t{ws_ui_prepass_rank};
    out->auto_ui.candidates = ws_auto_ui_candidate_count;
    out->auto_ui.transforms = ws_auto_ui_transform_count;

    gpu_ws_aspect_cone_totals(&out->aspect_cone.n, out->aspect_cone.queue_highwater);

    GpuWsAngleStats angle{};
    gpu_ws_angle_stats(&angle);
    out->terrain_angle.calls = static_cast<uint32_t>(angle.calls);
    out->terrain_angle.identity_43 = static_cast<uint32_t>(angle.identity_43);
    out->terrain_angle.max_vanilla = angle.max_vanilla;
    out->terrain_angle.max_widened = angle.max_widened;

    WsBdxResult bdx{};
    ws_bdx_result(&bdx);
    out->backdrop.veto = ws_bdx_recent();
    out->backdrop.eval_frame = bdx.frame;
    out->backdrop.rects = bdx.count;
    out->backdrop.last_short = bdx.last_short_frame;
    out->backdrop.full = bdx.full;
    out->backdrop.short_frame = bdx.short_frame_flag;
    out->backdrop.x[0] = bdx.count ? bdx.min_x : 0;
    out->backdrop.x[1] = bdx.count ? bdx.max_x : 0;
    out->backdrop.reveal = bdx.offset;
    out->backdrop.canon_pct = bdx.coverage_pct;
    out->backdrop.left_pct = bdx.left_pct;
    out->backdrop.right_pct = bdx.right_pct;
    out->backdrop.evaluations = bdx.evaluations;
    out->backdrop.short_frames = bdx.short_frames;
}

void gpu_ws_config_reset(void) {
    static const WsDrawConfig kAt43 = {4, 3, 1, 1, 0, 0, 0};
    gpu_ws_draw_set_config(&kAt43);
    ws_mode = 0;
    ws_cfg_num = 4;
    ws_cfg_den = 3;
    ws_xnum = ws_xden = 1;
    ws_anchor_addr = 0;
    ws_hud_sprt = 0;
    ws_cull_guard_pixels = ws_activation_guard_pixels = 0;
    ws_precise_nclip_cfg = ws_gte_game_mode_cfg = 0;
    ws_local_view_only = ws_local_view_scope = 0;
    ws_margin_override = -1;
    s_native_wide_projection_correction = 0;
    s_native_wide_projection_vertices = 0;
    gpu_ws_local_view_reset();
    s_auto_cull = s_auto_backdrop = 0;
    s_gate_addr = 0;
    s_gate_count = 0;
    s_native_scene = nullptr;
    s_world_scene = s_retained_scene = nullptr;
    s_force_2d = -1;
    s_sxy_tracking = 0;
    std::memset(s_sxy, 0, sizeof s_sxy);
    s_gte = {-1, 0, 0, {-1000, -1000}, -1000, -1000, -1000};
    // The correction held the precision layer and projection tracking on;
    // without it they follow what is left.
    pgxp_set_projection_tracking(gpu_render_projective_requested());
    gpu_pgxp_rederive_enable();
}

}  // extern "C"

// The session start hook: every session begins from a clean slate of
// mod-owned and session-owned state, whatever the launcher or earlier
// start-up steps changed; then the selected mods' choices are applied.
#include "host/startup/start_steps.h"
#include "host/startup/widescreen_start.h"

#include "config/host_enhancements.h"
#include "debug/debug_server.h"
#include "debug/frame_trace.h"
#include "host/frame/host_time.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/frame_turbo.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_mod_settings.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_input.h"
#include "host/input/pad_input.h"
#include "host/video/netplay_view.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "mods/mod_activation.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_services.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/starvation_ring.h"
#include "runtime/core/mod_arena.h"
#include "runtime/dispatch/render_stereo.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/widescreen/gpu_ws_clamps.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/pgxp/pgxp.h"
#include "runtime/gpu/textures/texture_banks.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/sio/memcard.h"
#include "runtime/spu/audio_trace.h"
#include "state/host_frame_state.h"
#include "state/netplay_services.h"
#include "state/netplay_title_profile.h"
#include "state/savestate_slots.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The load acceleration a mod chose (multiplier 0 is uncapped), unless the
// title opts out of it.
void mod_load_acceleration() {
    if (g_mod_load_wall_multiplier < 0) return;
    if (g_fast_loading_optout) {
        std::printf("tamarind: Fast Loading is off for this title (game.toml [runtime] fast_loading_optout)\n");
        std::fflush(stdout);
        return;
    }
    const int release = g_mod_load_release_frames < 0 ? 0 : g_mod_load_release_frames;
    g_turbo_loads_enabled = 1;
    g_turbo_load_wall_multiplier = g_mod_load_wall_multiplier;
    g_turbo_load_release_frames = release;
    if (g_mod_load_wall_multiplier > 1) g_turbo_audio_sink_enabled = 1;
    if (g_mod_load_wall_multiplier > 0) {
        std::printf("tamarind: mod selected %dx load acceleration (%d release frames)\n", g_mod_load_wall_multiplier,
                    release);
    } else {
        std::printf("tamarind: mod selected uncapped load acceleration (%d release frames)\n", release);
    }
    std::fflush(stdout);
}

}  // namespace

bool session_start_hook(bool netplay_enabled, int audio_buffer_ms, int* audio_sync_target, int* controller_modes) {
    // Long disc reads of the mods count as progress for the watchdog.
    mod_runtime_set_progress_hook(starvation_watchdog_heartbeat);
    psx_audio_sync_set_enabled(0);
    // Controller state of mods.
    for (int32_t& mode : g_mod_controller_mode_override) mode = -1;
    input_game_start_reset();
    g_direct_shortcut_allowed = 0;
    // Title blocks, load acceleration and disc speed of mods.
    psx_rewind_set_title_blocked(0);
    savestate_set_title_blocked(0);
    g_mod_load_wall_multiplier = g_mod_load_release_frames = -1;
    g_mod_disc_speed_divisor = -1;
    g_mod_disc_instant_rate = -1;
    g_turbo_loads_enabled = 0;
    g_turbo_load_wall_multiplier = 0;
    g_turbo_load_release_frames = 6;
    g_turbo_audio_sink_enabled = g_turbo_audio_sink_config_enabled;
    psx_mod_internal_resolution_reset();
    memcard_set_extension_codec(nullptr, nullptr);
    debug_server_request(0);
    // Mod-owned presentation: the player's own values are kept aside for the
    // video settings to show, then interpolation off, the host's own pacing
    // and texture filter back.
    psx_mod_owned_baseline_capture();
    g_frame_interpolation = 0;
    g_mod_native_vblank_rate = 0;
    g_mod_texfilter = -1;
    g_video_texfilter_from_env = 0;
    gr_set_texture_filter(g_video_texfilter);
    // Widescreen state mods set: what an earlier session's plugins chose
    // (view, scene predicates, corrections, backdrop preload, clamps, bezel)
    // is gone until this session's plugins choose again.
    g_ws_adaptive_view = 0;
    g_ws_adaptive_max_num = 16;
    g_ws_adaptive_max_den = 9;
    gpu_ws_set_auto_ui_proportional(g_ws_auto_ui_proportional_cfg);
    psx_mod_set_world_scene_predicate(nullptr);
    gpu_ws_set_native_scene_predicate(nullptr);
    psx_mod_set_retained_scene_predicate(nullptr);
    psx_mod_set_native_wide_projection_correction(0);
    psx_mod_set_adaptive_backdrop_preload(0);
    psx_mod_set_draw_distance_clamp(0);
    g_bezel_path.clear();
    // Closed until a mod of this session opens it.
    psx_mod_set_guest_cycle_scale_gate(0);
    psx_pgxp_session_reset();
    psx_host_enh_reset();
    render_pass_reset_session();
    // Pairs are timed by the host's monotonic clock and traced, when the
    // frame trace is on, one record per pair.
    static const RenderFrameTraceHooks kFrameTrace = {
        psx_frame_trace_enabled, psx_frame_trace_open,       psx_frame_trace_add,  psx_frame_trace_attempt,
        psx_frame_trace_result,  psx_frame_trace_eye_cycles, psx_frame_trace_flag, psx_frame_trace_note,
        psx_frame_trace_commit,  psx_frame_trace_draw,       psx_frame_trace_gpu,  psx_frame_trace_gpu_sample};
    render_stereo_set_frame_trace(&kFrameTrace);
    render_stereo_set_clock(psx_host_mono_ms);
    psx_frame_trace_configure_from_env();
    psx_frame_trace_set_clock(psx_host_mono_ms);
    psx_frame_trace_reset();
    // No render transaction runs over the rewind overlay, a self-check
    // re-run or a fast-forwarded frame; a committed local view replaces
    // netplay's own.
    static const RenderTransactionSessionQueries kRenderPassQueries = {
        psx_rewind_is_open, psx_selfcheck_resim_active, psx_presentation_fast_forward, psx_netplay_local_view_clear};
    render_transaction_set_session_queries(&kRenderPassQueries);
    // Texture banks and packet memory defined earlier survive into the new
    // session; the resolver and batching are the next plugins' to set.
    psx_mod_set_texture_bank_resolver(nullptr);
    psx_mod_set_texture_bank_batching(0);
    if (!mod_texture_banks_begin_session(0) || !psx_mod_memory_begin_session(0)) {
        std::fprintf(stderr, "tamarind: cannot reset enhancement resources at session start\n");
        return false;
    }
    // A match shows this player's own view mods to this player alone.
    gpu_ws_set_local_view_only(netplay_enabled && TamarindV4::mod_runtime_netplay_view_active() ? 1 : 0);
    // Immediate patches follow the session kind: a match admits only the
    // stock choice of every selector.
    psx_mod_immediate_begin_session(netplay_enabled ? 1 : 0);
    // The selected mods' plugins take effect; a refused activation or a
    // savestate scope that cannot be trusted stops the start.
    mod_runtime_activate_plugins();
    if (const char* error = mod_runtime_activation_error()) {
        std::fprintf(stderr, "tamarind: %s\n", error);
        return false;
    }
    if (audio_sync_target) *audio_sync_target = psx_audio_sync_target(audio_buffer_ms);
    func_override_install();
    // A session refused for its immediate choices takes no save-state scope.
    if (!psx_mod_immediate_session_valid()) {
        std::fprintf(stderr, "tamarind: immediate-selector enhancements are offline-only\n");
        return false;
    }
    std::string scope, scope_error;
    if (!TamarindV4::mod_runtime_savestate_scope(scope, &scope_error)) {
        savestate_set_content_scope("invalid");
        std::fprintf(stderr, "tamarind: cannot establish save-state scope: %s\n", scope_error.c_str());
        return false;
    }
    savestate_set_content_scope(scope.c_str());
    // A match's memory cards are plain images on both sides.
    if (netplay_enabled && memcard_extension_codec_active()) {
        std::fprintf(stderr, "tamarind: selected mod uses extended memory cards, which are unsupported in netplay\n");
        return false;
    }
    // A title that plays its matches at an agreed aspect shows that one.
    if (const PSXModNetplayProfile* profile = netplay_enabled ? psx_mod_netplay_profile() : nullptr;
        profile && profile->aspects) {
        static const unsigned kAspects[3][2] = {{4, 3}, {16, 9}, {21, 9}};
        const unsigned* a = kAspects[std::min(psx_mod_netplay_aspect(), 2u)];
        psx_mod_set_fixed_display_aspect(a[0], a[1]);
    }
    // A split-screen match shows this player's half at the match's aspect
    // from the window's first frame; offline play has no local viewport.
    apply_netplay_local_viewport_aspect(netplay_enabled);
    for (int i = 0; i < 5; ++i) {
        if (controller_modes && g_mod_controller_mode_override[i] >= 0) {
            controller_modes[i] = g_mod_controller_mode_override[i];
        }
    }
    mod_load_acceleration();
    return true;
}

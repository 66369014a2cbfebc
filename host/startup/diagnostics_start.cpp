#include "host/startup/diagnostics_start.h"

#include "debug/host_controls.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/frame_report.h"
#include "host/frame/frame_turbo.h"
#include "host/frame/host_mod_settings.h"
#include "host/input/host_hotkeys.h"
#include "host/input/input_overrides.h"
#include "host/input/mod_input.h"
#include "host/media/disc_tray.h"
#include "host/menus/pause_stack.h"
#include "host/menus/psx_menu_host.h"
#include "host/menus/psx_runtime_menu.h"
#include "host/startup/start_refusal.h"
#include "host/video/dynres.h"
#include "host/video/host_osd.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "host/video/window.h"

namespace {

void turbo_loads(int enable, DebugTurboLoads* out) {
    if (enable == 0 || enable == 1) g_turbo_loads_enabled = enable;
    if (!out) return;
    const HostLoadProbe& probe = host_load_probe();
    out->enabled = g_turbo_loads_enabled;
    out->load_active = probe.load_in_progress() ? 1 : 0;
    out->game_started = probe.game_started() ? 1 : 0;
    out->turbo_frames = g_turbo_loads_frames;
}

void turbo_audio_sink(int enable, DebugTurboAudioSink* out) {
    if (enable == 0 || enable == 1) g_turbo_audio_sink_enabled = enable;
    if (!out) return;
    out->enabled = g_turbo_audio_sink_enabled;
    out->active = g_turbo_audio_sink_active;
    out->discarded_frames = g_turbo_audio_sink_frames;
}

void video_resolution_info(int out[8]) {
    psx_video_resolution_info(&out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7]);
}

// The current settings with the given values in place, applied without a
// restart where the host can.
void video_set_live(int internal_resolution, int supersample_milli, int out[7]) {
    PsxHostVideoSettings want{};
    psx_video_current(&want);
    if (internal_resolution != kDebugVideoKeep) want.internal_resolution = internal_resolution;
    if (supersample_milli != kDebugVideoKeep) want.supersample_milli = supersample_milli;
    out[0] = psx_video_apply_live(&want);
    out[1] = want.internal_resolution;
    out[2] = want.supersample_milli;
    psx_video_resolution_applied(&out[3], &out[4], &out[5], &out[6]);
}

// The tray service's ring, oldest first.
uint64_t disc_tray_log(DebugDiscTrayEvent* out, int* count) {
    const PsxDiscTrayLogEntry* ring = nullptr;
    const uint64_t total = psx_disc_tray_log(&ring);
    int n = 0;
    const uint64_t first = total > PSX_DISC_TRAY_LOG_ENTRIES ? total - PSX_DISC_TRAY_LOG_ENTRIES : 0;
    for (uint64_t seq = first; ring && out && seq < total && n < kDebugDiscTrayEvents; ++seq) {
        const PsxDiscTrayLogEntry& e = ring[seq % PSX_DISC_TRAY_LOG_ENTRIES];
        out[n++] = DebugDiscTrayEvent{e.seq,   e.cycle,  e.origin, e.requested, e.before, e.after, e.result,
                                      e.rewind_dropped, psx_disc_tray_origin_name(e.origin),
                                      psx_disc_tray_result_name(e.result)};
    }
    if (count) *count = n;
    return total;
}

}  // namespace

void diagnostics_host_controls_install() {
    static const DebugHostControls controls = {
        .start_refusal_json = psx_start_refusal_json,
        .launcher_status_json = psx_start_launcher_status_json,
        .disc_warning_json = psx_disc_warning_json,
        .disc_tray_cycle = psx_disc_tray_cycle,
        .disc_tray_mounted_disc = psx_disc_tray_mounted_disc,
        .disc_tray_log = disc_tray_log,
        .turbo_loads = turbo_loads,
        .turbo_audio_sink = turbo_audio_sink,
        .fmv_config = debug_get_fmv_config,
        .audio_out_stats = psx_audio_out_stats,
        .runtime_menu_open = psx_runtime_menu_open,
        .runtime_menu_close = psx_runtime_menu_close,
        .runtime_menu_is_open = psx_runtime_menu_is_open,
        .runtime_menu_selected_disc = psx_runtime_menu_selected_disc,
        .runtime_menu_input = psx_runtime_menu_input,
        .runtime_menu_select_disc = psx_runtime_menu_select_disc,
        .runtime_menu_insert = psx_runtime_menu_insert,
        .runtime_menu_overlay_image = psx_runtime_menu_overlay_image,
        .menu_host_json = psx_debug_menu_host_json,
        .window_size = psx_debug_window_size,
        .push_host_key = psx_debug_push_host_key,
        .push_host_button = psx_debug_push_host_button,
        .push_host_mouse = psx_debug_push_host_mouse,
        .toggle_debug_key = psx_debug_toggle_key,
        .pause_push = psx_host_pause_push,
        .pause_pop = psx_host_pause_pop,
        .pause_depth = psx_host_pause_depth,
        .dynres_status_json = psx_dynres_status_json,
        .dynres_force = psx_dynres_force,
        .display_timing_json = psx_display_timing_json,
        .set_scanlines = psx_video_set_scanlines,
        .scanlines = psx_video_get_scanlines,
        .present_shot_request = present_shot_request,
        .present_shot_seq = present_shot_seq,
        .present_shot_ok = present_shot_ok,
        .osd_image = host_osd_image,
        .video_resolution_info = video_resolution_info,
        .dynres_summary = psx_dynres_summary,
        .video_set_live = video_set_live,
        .display_aspect = psx_debug_display_aspect,
        .set_native_wide = psx_ws_set_native_wide,
        .native_wide = psx_ws_get_native_wide,
        .controller_source_present = mod_controller_source_present,
    };
    debug_set_host_controls(&controls);
}

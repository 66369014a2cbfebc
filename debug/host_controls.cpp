#include "debug/host_controls.h"

#include <initializer_list>

namespace {

size_t no_text(char* buffer, size_t size) {
    if (buffer && size) buffer[0] = '\0';
    return 0;
}
int no_disc_change(int, int) { return -1; }  // any code but 0 is a refusal
int none() { return 0; }
void no_turbo_loads(int, DebugTurboLoads* out) {
    if (out) *out = DebugTurboLoads{};
}
void no_audio_sink(int, DebugTurboAudioSink* out) {
    if (out) *out = DebugTurboAudioSink{};
}
void no_fmv_config(int* auto_skip, int* total_table, int* movie_id, int* no_xa_hold, const char** config_path) {
    if (auto_skip) *auto_skip = 0;
    if (total_table) *total_table = 0;
    if (movie_id) *movie_id = 0;
    if (no_xa_hold) *no_xa_hold = 0;
    if (config_path) *config_path = nullptr;
}
int no_audio_out(double*, double*, uint64_t*, uint64_t*, double*, int*, int*) { return 0; }
void nothing() {}
void no_menu_input(int, int) {}
void no_native_wide(int) {}
int no_disc(int) { return 0; }
int no_image(const uint32_t** pixels, int* w, int* h) {
    if (pixels) *pixels = nullptr;
    if (w) *w = 0;
    if (h) *h = 0;
    return 0;
}
int no_members(char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
}
int no_window(int, int) { return 0; }
int no_key(const char*, int, int) { return 0; }
int no_button(const char*, int) { return 0; }
int no_mouse(float, float, int) { return 0; }
int no_toggle(void*, char* state, int size) {
    if (state && size > 0) state[0] = '\0';
    return 0;
}
int no_pause(const char*) { return 0; }
void no_status(char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
}
int no_level(int) { return -1; }
int no_scanline_switch(int, float) { return 0; }
int no_shot(const char*) { return 0; }
unsigned no_seq() { return 0; }
void no_resolution_info(int out[8]) {
    for (int i = 0; i < 8; ++i) out[i] = 0;
}
void no_dynres_summary(int* enabled, int* level, int* floor, int* ceiling) {
    for (int* p : {enabled, level, floor, ceiling}) {
        if (p) *p = 0;
    }
}
// Nothing applied: a restart is still needed for anything asked.
void no_video_set(int internal_resolution, int supersample_milli, int out[7]) {
    const int given[7] = {1, internal_resolution, supersample_milli, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i) out[i] = given[i];
}
int no_aspect(unsigned, unsigned, int) { return 0; }
int no_source(int) { return 0; }
int no_scanlines(float* strength) {
    if (strength) *strength = 0.0f;
    return 0;
}

uint64_t no_tray_log(DebugDiscTrayEvent*, int* count) {
    if (count) *count = 0;
    return 0;
}

constexpr DebugHostControls kNoHost = {
    .start_refusal_json = no_text,
    .launcher_status_json = no_text,
    .disc_warning_json = no_text,
    .disc_tray_cycle = no_disc_change,
    .disc_tray_mounted_disc = none,
    .disc_tray_log = no_tray_log,
    .turbo_loads = no_turbo_loads,
    .turbo_audio_sink = no_audio_sink,
    .fmv_config = no_fmv_config,
    .audio_out_stats = no_audio_out,
    .runtime_menu_open = none,
    .runtime_menu_close = nothing,
    .runtime_menu_is_open = none,
    .runtime_menu_selected_disc = none,
    .runtime_menu_input = no_menu_input,
    .runtime_menu_select_disc = no_disc,
    .runtime_menu_insert = none,
    .runtime_menu_overlay_image = no_image,
    .menu_host_json = no_members,
    .window_size = no_window,
    .push_host_key = no_key,
    .push_host_button = no_button,
    .push_host_mouse = no_mouse,
    .toggle_debug_key = no_toggle,
    .pause_push = no_pause,
    .pause_pop = nothing,
    .pause_depth = none,
    .dynres_status_json = no_status,
    .dynres_force = no_level,
    .display_timing_json = no_members,
    .set_scanlines = no_scanline_switch,
    .scanlines = no_scanlines,
    .present_shot_request = no_shot,
    .present_shot_seq = no_seq,
    .present_shot_ok = none,
    .osd_image = no_image,
    .video_resolution_info = no_resolution_info,
    .dynres_summary = no_dynres_summary,
    .video_set_live = no_video_set,
    .display_aspect = no_aspect,
    .set_native_wide = no_native_wide,
    .native_wide = none,
    .controller_source_present = no_source,
};

DebugHostControls s_controls = kNoHost;

template <typename Fn>
void take(Fn& member, Fn given, Fn fallback) {
    member = given ? given : fallback;
}

}  // namespace

void debug_set_host_controls(const DebugHostControls* controls) {
    s_controls = kNoHost;
    if (!controls) return;
    const DebugHostControls& c = *controls;
    DebugHostControls& s = s_controls;
    take(s.start_refusal_json, c.start_refusal_json, kNoHost.start_refusal_json);
    take(s.launcher_status_json, c.launcher_status_json, kNoHost.launcher_status_json);
    take(s.disc_warning_json, c.disc_warning_json, kNoHost.disc_warning_json);
    take(s.disc_tray_cycle, c.disc_tray_cycle, kNoHost.disc_tray_cycle);
    take(s.disc_tray_mounted_disc, c.disc_tray_mounted_disc, kNoHost.disc_tray_mounted_disc);
    take(s.disc_tray_log, c.disc_tray_log, kNoHost.disc_tray_log);
    take(s.turbo_loads, c.turbo_loads, kNoHost.turbo_loads);
    take(s.turbo_audio_sink, c.turbo_audio_sink, kNoHost.turbo_audio_sink);
    take(s.fmv_config, c.fmv_config, kNoHost.fmv_config);
    take(s.audio_out_stats, c.audio_out_stats, kNoHost.audio_out_stats);
    take(s.runtime_menu_open, c.runtime_menu_open, kNoHost.runtime_menu_open);
    take(s.runtime_menu_close, c.runtime_menu_close, kNoHost.runtime_menu_close);
    take(s.runtime_menu_is_open, c.runtime_menu_is_open, kNoHost.runtime_menu_is_open);
    take(s.runtime_menu_selected_disc, c.runtime_menu_selected_disc, kNoHost.runtime_menu_selected_disc);
    take(s.runtime_menu_input, c.runtime_menu_input, kNoHost.runtime_menu_input);
    take(s.runtime_menu_select_disc, c.runtime_menu_select_disc, kNoHost.runtime_menu_select_disc);
    take(s.runtime_menu_insert, c.runtime_menu_insert, kNoHost.runtime_menu_insert);
    take(s.runtime_menu_overlay_image, c.runtime_menu_overlay_image, kNoHost.runtime_menu_overlay_image);
    take(s.menu_host_json, c.menu_host_json, kNoHost.menu_host_json);
    take(s.window_size, c.window_size, kNoHost.window_size);
    take(s.push_host_key, c.push_host_key, kNoHost.push_host_key);
    take(s.push_host_button, c.push_host_button, kNoHost.push_host_button);
    take(s.push_host_mouse, c.push_host_mouse, kNoHost.push_host_mouse);
    take(s.toggle_debug_key, c.toggle_debug_key, kNoHost.toggle_debug_key);
    take(s.pause_push, c.pause_push, kNoHost.pause_push);
    take(s.pause_pop, c.pause_pop, kNoHost.pause_pop);
    take(s.pause_depth, c.pause_depth, kNoHost.pause_depth);
    take(s.dynres_status_json, c.dynres_status_json, kNoHost.dynres_status_json);
    take(s.dynres_force, c.dynres_force, kNoHost.dynres_force);
    take(s.display_timing_json, c.display_timing_json, kNoHost.display_timing_json);
    take(s.set_scanlines, c.set_scanlines, kNoHost.set_scanlines);
    take(s.scanlines, c.scanlines, kNoHost.scanlines);
    take(s.present_shot_request, c.present_shot_request, kNoHost.present_shot_request);
    take(s.present_shot_seq, c.present_shot_seq, kNoHost.present_shot_seq);
    take(s.present_shot_ok, c.present_shot_ok, kNoHost.present_shot_ok);
    take(s.osd_image, c.osd_image, kNoHost.osd_image);
    take(s.video_resolution_info, c.video_resolution_info, kNoHost.video_resolution_info);
    take(s.dynres_summary, c.dynres_summary, kNoHost.dynres_summary);
    take(s.video_set_live, c.video_set_live, kNoHost.video_set_live);
    take(s.display_aspect, c.display_aspect, kNoHost.display_aspect);
    take(s.set_native_wide, c.set_native_wide, kNoHost.set_native_wide);
    take(s.native_wide, c.native_wide, kNoHost.native_wide);
    take(s.controller_source_present, c.controller_source_present, kNoHost.controller_source_present);
}

const DebugHostControls& debug_host_controls() { return s_controls; }

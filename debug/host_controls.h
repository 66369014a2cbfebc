// What the debug server and the run report reach of the host above them:
// the run report's start texts, the disc tray, the host frame's load turbo
// and audio sink, the runtime pause menu and the in-game menu host, the
// window, host input and the pause stack. The start-up fills the record
// (debug_set_host_controls); until then, and for every member left null, the
// diagnostics see a host without that part: texts are empty, switches read 0
// and actions answer that they did nothing.
#pragma once

#include <cstddef>
#include <cstdint>

struct DebugTurboLoads {
    int enabled;
    int load_active;
    int game_started;
    uint64_t turbo_frames;
};

struct DebugTurboAudioSink {
    int enabled;
    int active;
    uint64_t discarded_frames;
};

// One disc-tray event with its origin and result named.
struct DebugDiscTrayEvent {
    uint64_t seq;
    uint64_t cycle;
    int origin;
    int requested;
    int from;
    int to;
    int result;
    int rewind_dropped;
    const char* origin_name;
    const char* result_name;
};

constexpr int kDebugDiscTrayEvents = 32;

struct DebugHostControls {
    // The run report's start texts: a JSON value written into buffer, and its
    // length (0: none).
    size_t (*start_refusal_json)(char* buffer, size_t size);
    size_t (*launcher_status_json)(char* buffer, size_t size);
    size_t (*disc_warning_json)(char* buffer, size_t size);

    // 0 when the disc changed (or was reinserted); any other code: refused.
    int (*disc_tray_cycle)(int disc, int origin);
    int (*disc_tray_mounted_disc)();
    // The disc-tray log: up to kDebugDiscTrayEvents newest events, oldest
    // first, into out (*count of them); the number of events ever logged.
    uint64_t (*disc_tray_log)(DebugDiscTrayEvent* out, int* count);

    // enable 0 or 1 switches, any other value only reads.
    void (*turbo_loads)(int enable, DebugTurboLoads* out);
    void (*turbo_audio_sink)(int enable, DebugTurboAudioSink* out);
    void (*fmv_config)(int* auto_skip, int* total_table, int* movie_id, int* no_xa_hold, const char** config_path);
    int (*audio_out_stats)(double* fill_ms, double* target_ms, uint64_t* underruns, uint64_t* overflow_frames,
                           double* adjust, int* legacy, int* host_rate);

    int (*runtime_menu_open)();
    void (*runtime_menu_close)();
    int (*runtime_menu_is_open)();
    int (*runtime_menu_selected_disc)();
    void (*runtime_menu_input)(int code, int repeat);
    int (*runtime_menu_select_disc)(int n);
    int (*runtime_menu_insert)();
    int (*runtime_menu_overlay_image)(const uint32_t** pixels, int* w, int* h);
    // The in-game menu host's state as JSON members; their length.
    int (*menu_host_json)(char* buffer, int size);

    int (*window_size)(int w, int h);
    int (*push_host_key)(const char* key_name, int down, int modifiers);
    int (*push_host_button)(const char* button_name, int down);
    int (*push_host_mouse)(float x, float y, int wheel);
    int (*toggle_debug_key)(void* ctx, char* state, int size);
    int (*pause_push)(const char* reason);
    void (*pause_pop)();
    int (*pause_depth)();
    // Video: the dynamic-resolution and display-timing members (their
    // length); a forced dynamic-resolution level (0 releases; -1: not on);
    // scanlines on or off with a strength 0..1 (outside it: kept), and
    // their state (on, and the strength).
    void (*dynres_status_json)(char* buffer, int size);
    int (*dynres_force)(int level);
    int (*display_timing_json)(char* buffer, int size);
    int (*set_scanlines)(int on, float strength);
    int (*scanlines)(float* strength);
    // Screenshots at the swap: a request for the next presented frame under
    // a bare name (0: refused), the sequence number of the last one and
    // whether it was written; the on-screen-display text image (B, G, R, A
    // bytes; 0 when none is shown).
    int (*present_shot_request)(const char* name);
    unsigned (*present_shot_seq)();
    int (*present_shot_ok)();
    int (*osd_image)(const uint32_t** pixels, int* w, int* h);
    // Video settings: the resolution facts (internal-resolution code in
    // effect, reference lines, requested scale, high-DPI flag, window size
    // in points, then in pixels); the dynamic-resolution summary (enabled,
    // level, floor, ceiling); a live change of the internal-resolution code
    // and the supersampling (kDebugVideoKeep: unchanged) and what it applied
    // (restart still needed, the applied record's resolution and
    // supersampling, then the applied resolution and supersampling, live
    // capable, restart pending); the display aspect, fixed or adaptive (0:
    // refused).
    void (*video_resolution_info)(int out[8]);
    void (*dynres_summary)(int* enabled, int* level, int* floor, int* ceiling);
    void (*video_set_live)(int internal_resolution, int supersample_milli, int out[7]);
    int (*display_aspect)(unsigned num, unsigned den, int adaptive);
    // Widescreen: native-wide presentation switched (the projection is
    // chosen again), and whether it is on.
    void (*set_native_wide)(int on);
    int (*native_wide)();
    // Whether a mod supplies the controller source of a port (0 or 1).
    int (*controller_source_present)(int port);
};

constexpr int kDebugVideoKeep = -1000000;

// Copies the record (null: none); a null member answers as described above.
void debug_set_host_controls(const DebugHostControls* controls);
// The installed record with every member set.
const DebugHostControls& debug_host_controls();

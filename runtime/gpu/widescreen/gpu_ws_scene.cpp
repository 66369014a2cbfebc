// The native 4:3 decision. It is asked many times per primitive, so every
// step is a few comparisons; only the movie test reads devices, once a frame.
#include "runtime/gpu/widescreen/gpu_ws_scene.h"

#include <vector>

#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_neighbours.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/widescreen/gpu_ws_command.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_prepass.h"
#include "runtime/gpu/widescreen/gpu_ws_tags.h"
#include "runtime/gpu/gte/gte_hooks.h"

namespace {

// Frames of 3D silence the latch bridges, and how recent heavy projection
// and plain 3D projection must be to count.
constexpr uint32_t kHoldFrames = 6, kProjectionFrames = 2;

WsSceneLatch s_latch{};
WsSceneHold s_hold{0, 1, 0, 0};
int64_t s_movie_frame = -1;
int s_movie_cached = 0;

uint32_t frame_now() { return static_cast<uint32_t>(s_frame_count); }
bool within(uint32_t frame, int32_t stamp, uint32_t frames) { return frame - static_cast<uint32_t>(stamp) <= frames; }

bool movie_playing() {
    const int64_t frame = frame_now();
    if (s_movie_frame != frame) {
        GpuDisplayInfo d{};
        gpu_get_display_info(&d);
        s_movie_cached = d.depth24 != 0 || mdec_recently_active(30);
        s_movie_frame = frame;
    }
    return s_movie_cached != 0;
}

void latch_restart_if_rewound(uint32_t frame) {
    if (s_latch.initialised && static_cast<int32_t>(frame - s_latch.last_seen) < 0) s_latch.active = 0;
}

// 0 wide, 1 native.
int decide(uint32_t frame) {
    const GpuWsScenePredicate world = gpu_ws_world_scene_predicate();
    if (ws_mode == 2 && world && world()) return 0;
    if (gpu_ws_local_viewport_cfg() && gpu_ws_local_viewport_native() && gpu_last_frame_vertical_split_screen())
        return 0;
    if (ws_gte_game_mode_cfg || ws_full_2d || ws_force_2d()) return 0;
    GpuWsGteActivity gte{};
    gpu_ws_gte_activity(&gte);
    const bool sustained_overhang = within(frame, ws_sust_ovh_stamp, kHoldFrames);
    if (ws_bdx_recent()) {
        // A confirmed 2D screen is native unless a wide 3D scene is plainly
        // drawn over it.
        if (!(sustained_overhang && within(frame, gte.world_scale[1], kProjectionFrames))) {
            s_latch.active = 0;
            return 1;
        }
        latch_restart_if_rewound(frame);
        s_latch = WsSceneLatch{frame, frame, 1, 1};
        return 0;
    }
    latch_restart_if_rewound(frame);
    s_latch.initialised = 1;
    s_latch.last_seen = frame;
    if (sustained_overhang) {
        s_latch.active = 1;
        s_latch.last_wide = frame;
        return 0;
    }
    if (within(frame, gte.last_world3d, kProjectionFrames)) {
        if (!s_latch.active) return 1;
        s_latch.last_wide = frame;
        return 0;
    }
    if (s_latch.active && frame - s_latch.last_wide <= kHoldFrames) return 0;
    s_latch.active = 0;
    return 1;
}

int without_retained(uint32_t frame) {
    if (!ws_game_mode()) {
        s_latch.active = 0;
        return 1;
    }
    return decide(frame) ? 1 : movie_playing() ? 1 : 0;
}

int with_retained(GpuWsScenePredicate retained, uint32_t frame) {
    const int b = retained();
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    const uint32_t key = (d.display_y << 10) | d.display_x;
    if (s_hold.valid && s_hold.held == 1 && s_hold.latched && !(b == 1 || (b == 2 && key == s_hold.key))) {
        // The held 4:3 scene has ended: forget the 3D activity seen under it,
        // so the next scene is judged afresh.
        s_latch.active = 0;
        ws_ovh_count = 0;
        ws_sust_ovh_stamp = ws_last_ovh_stamp = static_cast<int32_t>(frame - 1000);
        gpu_ws_age_world_stamps();
    }
    int result;
    if (!ws_game_mode()) {
        s_latch.active = 0;
        result = 1;
    } else {
        result = decide(frame);
    }
    if (movie_playing()) {
        s_hold.valid = s_hold.held = 1;
        s_hold.latched = 0;
        return 1;
    }
    if (b == 1) {
        s_hold.latched = 1;
        s_hold.key = key;
    } else if (b != 2 || key != s_hold.key) {
        s_hold.latched = 0;
    }
    if (s_hold.latched && s_hold.valid) return s_hold.held;
    s_hold.held = result;
    s_hold.valid = 1;
    return result;
}

}  // namespace

extern "C" {

int gpu_ws_present_native_43(void) {
    if (ws_mode == 0) return 0;
    if (const GpuWsScenePredicate native = gpu_ws_native_scene_predicate(); native && native()) return 1;
    const uint32_t frame = frame_now();
    const GpuWsScenePredicate retained = ws_mode == 2 ? gpu_ws_retained_scene_predicate() : nullptr;
    return retained ? with_retained(retained, frame) : without_retained(frame);
}

void ws_scene_latch(WsSceneLatch* out) {
    if (out) *out = s_latch;
}

void ws_scene_hold(WsSceneHold* out) {
    if (out) *out = s_hold;
}

void ws_scene_reset(int keep_movie) {
    s_latch = WsSceneLatch{};
    ws_scene_hold_restart();
    if (!keep_movie) {
        s_movie_frame = -1;
        s_movie_cached = 0;
    }
}

void ws_scene_hold_restart(void) { s_hold = WsSceneHold{0, 1, 0, 0}; }

}  // extern "C"

namespace {

// What the 4:3 decision reads and keeps across calls. A render pass re-runs
// guest code for the same frame; putting this back makes every pass of a
// frame, and the frame after, decide as if only the first had run.
size_t scene_parts(WsStatePart* out) {
    size_t n = 0;
    out[n++] = WsStatePart{&s_latch, sizeof s_latch};
    out[n++] = WsStatePart{&s_hold, sizeof s_hold};
    out[n++] = WsStatePart{&s_movie_frame, sizeof s_movie_frame};
    out[n++] = WsStatePart{&s_movie_cached, sizeof s_movie_cached};
    out[n++] = WsStatePart{&ws_ovh_frame, sizeof ws_ovh_frame};
    out[n++] = WsStatePart{&ws_ovh_count, sizeof ws_ovh_count};
    out[n++] = WsStatePart{&ws_ovh_prev, sizeof ws_ovh_prev};
    out[n++] = WsStatePart{&ws_last_ovh_stamp, sizeof ws_last_ovh_stamp};
    out[n++] = WsStatePart{&ws_sust_ovh_stamp, sizeof ws_sust_ovh_stamp};
    out[n++] = gpu_ws_gte_state_part();
    n += ws_bdx_state_parts(out + n);
    return n;
}

constexpr size_t kSceneParts = 12;
std::vector<uint8_t> s_pass_scene;

}  // namespace

extern "C" {

void ws_pass_scene_save(void) {
    WsStatePart parts[kSceneParts];
    const size_t n = scene_parts(parts);
    s_pass_scene.assign(ws_state_parts_bytes(parts, n), 0);
    ws_state_parts_save(parts, n, s_pass_scene.data());
}

// Called after the checkpoint's frame state is back, and again after the
// draw-target sync, which asks the decision and may have moved the latch.
void gpu_pass_scene_transfer(void) {
    if (s_pass_scene.empty()) return;
    WsStatePart parts[kSceneParts];
    const size_t n = scene_parts(parts);
    ws_state_parts_restore(parts, n, s_pass_scene.data());
}

}  // extern "C"

#include "host/menus/pause_stack.h"

#include "debug/dispatch_diag.h"
#include "debug/freeze_heartbeat.h"
#include "debug/host_frame_diag.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_time.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_hotkeys.h"
#include "host/input/input_players.h"
#include "host/input/mod_input.h"
#include "host/input/pad_input.h"
#include "host/input/rumble.h"
#include "host/menus/ingame_menu.h"
#include "host/startup/start_flags.h"
#include "host/startup/teardown.h"
#include "host/video/window.h"
#include "runtime/core/starvation_ring.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "state/host_frame_state.h"

#include <SDL.h>

#include <cstring>

namespace {

const char* s_reasons[kPauseStackDepth];
int s_depth = 0;
PsxPauseRefuseProbe s_refuse_probe = nullptr;
void (*s_pass_observer)(int) = nullptr;

// The pause loop's event drain: everything reaches the local mouse policy,
// a press the Steam echo guard holds goes no further, the rest reaches the
// menu sink; a window close still ends the process; devices that come and
// go are re-assigned; hotkeys do not act.
void drain_paused() {
    psx_window_placement_step();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (host_event_prefilter(e, EchoGuard::after_policy)) nested_loop_common_event(e);
    }
}

}  // namespace

int psx_host_pause_push(const char* name) {
    if (!name) name = "host";
    if (s_refuse_probe && s_refuse_probe(name)) return 0;
    if (s_depth >= kPauseStackDepth) return 0;
    s_reasons[s_depth++] = name;
    return 1;
}

void psx_host_pause_pop() {
    if (s_depth > 0) s_reasons[--s_depth] = nullptr;
}

void psx_host_pause_pop_reason(const char* name) {
    if (!name) return;
    for (int i = s_depth - 1; i >= 0; --i) {
        if (std::strcmp(s_reasons[i], name) != 0) continue;
        for (int j = i; j + 1 < s_depth; ++j) s_reasons[j] = s_reasons[j + 1];
        s_reasons[--s_depth] = nullptr;
        return;
    }
}

int psx_host_pause_depth() { return s_depth; }

const char* psx_host_pause_reason() { return s_depth > 0 ? s_reasons[s_depth - 1] : nullptr; }

void psx_host_pause_set_refuse_probe(PsxPauseRefuseProbe probe) { s_refuse_probe = probe; }
PsxPauseRefuseProbe psx_host_pause_refuse_probe() { return s_refuse_probe; }

void nested_loop_enter(bool audio) {
    mouse_set_relative(false);
    psx_local_mouse_reset();
    freeze_heartbeat_set_paused(1);
    if (audio) psx_sdl_audio_set_paused(host_session().audio_device, 1);
    else jogcon_ffb_stop_all();
}

void nested_loop_pass() { starvation_watchdog_heartbeat(); }

void nested_loop_leave() {
    freeze_heartbeat_set_paused(0);
    psx_local_mouse_reset();
    arm_input_guard();
}

void nested_loop_leave_with_pacing() {
    psx_sdl_audio_set_paused(host_session().audio_device, 0);
    freeze_heartbeat_set_paused(0);
    host_frame_restart_pacing();
    psx_local_mouse_reset();
    arm_input_guard();
}

void rewind_pause_present() {
    psx_rewind_present_tick(SDL_GetTicks());
    if (g_gl_active) {
        gl_renderer_set_interpolation_suspended(1);
        if (!gl_renderer_present_hold_last()) gl_renderer_present_blank();
        return;
    }
    if (g_vk_active) return;
    host_represent_held_frame();
}

void host_pause_loop() {
    if (s_depth <= 0) return;
    nested_loop_enter(true);
    for (int pass = 0; s_depth > 0; ++pass) {
        nested_loop_pass();
        debug_server_poll();
        if (!g_headless) drain_paused();
        host_pause_service();
        if (!g_headless) rewind_pause_present();
        if (s_pass_observer) s_pass_observer(pass);
        if (s_depth > 0) psx_host_sleep_ms(g_headless ? 1 : 8);
    }
    nested_loop_leave_with_pacing();
}

void host_pause_set_pass_observer(void (*observer)(int)) { s_pass_observer = observer; }

void pause_stack_reset() {
    for (const char*& r : s_reasons) r = nullptr;
    s_depth = 0;
    s_refuse_probe = nullptr;
    s_pass_observer = nullptr;
}

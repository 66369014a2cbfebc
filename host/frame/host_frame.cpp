// The host vblank frame: entry (render thread, dynamic resolution, netplay
// pacing) and body (capture, diagnostics, input, menus, fast forward, pacing
// and the present step), in the fixed order of the frame.
#include "host/frame/host_frame.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <numeric>

#include "codegen/codegen_services.h"
#include "config/runtime_settings.h"
#include "debug/crash_trace.h"
#include "debug/dispatch_diag.h"
#include "debug/host_frame_diag.h"
#include "debug/host_frame_reports.h"
#include "debug/host_span.h"
#include "host/audio/psx_sdl_audio.h"
#include "host/frame/frame_report.h"
#include "host/frame/post_load_probe.h"
#include "host/frame/frame_turbo.h"
#include "host/frame/host_mod_settings.h"
#include "host/frame/openxr_ready.h"
#include "host/frame/host_time.h"
#include "host/frame/present_cadence.h"
#include "host/input/host_input.h"
#include "host/input/input_overrides.h"
#include "host/input/input_players.h"
#include "host/input/pad_input.h"
#include "host/media/disc_tray.h"
#include "host/replay/replay_host.h"
#include "host/startup/start_flags.h"
#include "host/startup/start_steps.h"
#include "host/video/dynres.h"
#include "host/video/host_osd.h"
#include "host/video/sdl_shim.h"
#include "host/video/sw_present.h"
#include "host/video/video_settings.h"
#include "host/video/widescreen_projection.h"
#include "host/video/window.h"
#include "mods/mod_runtime.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/switches.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/gpu/present/gl_presentation.h"
#include "runtime/gpu/gl/gl_stereo.h"
#include "runtime/gpu/gpu_display.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/widescreen/gpu_ws_native_wide.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/fntrace.h"
#include "runtime/mdec/mdec.h"
#include "runtime/sio/sio_pads.h"
#include "state/host_frame_state.h"
#include "state/netplay_services.h"
#include "state/self_check.h"
#include "state/session_services.h"
#include "state/state_hooks.h"

int g_render_thread = 0;
int g_render_thread_frames = 2;
int g_present_thread = 0;
int g_present_thread_slots = 3;
int g_frame_generation = 0;
int g_gl_fbo_present = 1;
int g_ws_adaptive_view = 0;
int g_ws_adaptive_max_num = 16;
int g_ws_adaptive_max_den = 9;
int g_ws_native_wide = 1;
int g_ws_engaged = 1;
int g_ws_projection_mode = -1;
int g_fast_forward_toggle_mode = 0;
int g_hotkey_pad_save_state_menu = 0;
int g_hotkey_pad_rewind = 0;
int g_hotkey_pad_fast_forward = 0;
int g_hotkey_pad_fast_forward_toggle = 0;
int g_direct_shortcut_allowed = 0;
int g_offline_pad_count = 2;
uint32_t g_p1_claim_latched = 0;
uint32_t g_p1_claimed_buttons = 0;

namespace {

int s_capture_load_pending = 0;
int s_capture_reading = 0;  // the capture reads this frame's picture back
int s_netplay_depth24_present_skip = 0;
uint8_t s_replay_terminal_boundary = 0;
int turbo_skip = 0;
int turbo_was_down = 0;
int s_presentation_fast_forward = 0;
int s_render_thread_tried = 0;
int s_digital_pad_injected_frame = 0;

// Load turbo and movie skip.
TurboLoadsGate s_turbo_gate{};
int s_turbo_present_skip = 0;
int s_fmv_skip_present_skip = 0;
MovieSkipState s_fmv_skip{};
// This vblank's decisions (read by the audio update).
int s_frame_load_turbo = 0;
int s_frame_movie_skip = 0;
int s_frame_fast_forward = 0;

// When a gamepad player without a controller last tried to get one back.
uint64_t s_controller_retry_ms = 0;
constexpr uint64_t kControllerRetryMs = 500;

// Counts frames that reach the present step.
uint64_t s_presented = 0;

// The four single-button chords whose buttons are withheld from the game.
uint32_t p1_claim_mask() {
    const int chords[4] = {g_hotkey_pad_rewind, g_hotkey_pad_save_state_menu, g_hotkey_pad_fast_forward,
                           g_hotkey_pad_fast_forward_toggle};
    uint32_t claim = 0;
    for (int i = 0; i < 4; ++i) {
        if (!(g_direct_shortcut_allowed & (1 << i))) continue;
        const int value = chords[i];
        if (value <= 999) continue;
        const uint32_t bit = static_cast<uint32_t>(value - 1000);
        if (bit == 0 || (bit & (bit - 1)) != 0) continue;
        if (i == 0 && (!g_rewind_enabled || psx_rewind_title_blocked())) continue;
        claim |= bit;
    }
    return claim;
}

void update_p1_claims() {
    if (g_standalone) return;
    const uint32_t claim = p1_claim_mask();
    uint32_t held = 0;
    for (int b = 0; b < 26; ++b) {
        if (p1_host_button_down(b)) held |= 1u << b;
    }
    g_p1_claim_latched = (g_p1_claim_latched | claim) & held;
    g_p1_claimed_buttons = g_p1_claim_latched | claim;
}

void nested_menu_loops() {
    if (savestate_menu_open) savestate_menu_host_pause_loop();
    if (psx_rewind_is_open()) rewind_host_pause_loop();
    if (psx_host_pause_depth() > 0) host_pause_loop();
}

// Host input and menus. False when the frame's input work
// ends early (a netplay soft exit began).
bool host_input_and_menus(int port1) {
    const bool mouse_live = local_mouse_frame_live(port1);
    psx_local_mouse_begin(sdl_window, mouse_live);
    if (!drain_host_events()) return false;
    host_pause_service();
    runtime_menu_chord_poll();
    recover_disconnected_controllers();
    savestate_menu_shortcut_poll();
    rewind_poll_toggle_buttons();
    fast_forward_toggle_poll_buttons();
    psx_rewind_note_frame();
    psx_rewind_present_tick(SDL_GetTicks());
    mouse_set_relative(mouse_capture_requested());
    if (psx_runtime_menu_is_open()) runtime_menu_host_loop();
    nested_menu_loops();
    return true;
}

void sample_input_again(int port1, int port2) {
    sample_pad_into_sio(port1);
    apply_input_override_port2(port2);
    apply_input_override_seats();
    env_pad_hold_apply();
    latency_ring_restamp_input();
}

// PSX_RUMBLE_TRACE, present at all, runs the rumble even headless so that
// its trace can be read; read once.
int s_rumble_trace = -1;
bool rumble_traced() {
    if (s_rumble_trace < 0) s_rumble_trace = psx_switch(PSX_SW_RUMBLE_TRACE) ? 1 : 0;
    return s_rumble_trace != 0;
}

// Answers the counter ticks waited.
uint64_t pace(double period_ms) {
    const uint64_t t0 = psx_host_counter();
    frame_pacer_wait(&s_frame_pacer, period_ms);
    const uint64_t waited = psx_host_counter() - t0;
    if (g_runtime_perf.enabled) g_runtime_perf.pacer_ticks += waited;
    if (dynres_enabled()) dynres_add_pacing_wait(waited);
    return waited;
}

// Load turbo and movie skip present one vblank in this many.
constexpr int kTurboPresentEvery = 30;

// More than two players: once the game runs the multitap goes in, and its
// seats are digital pads unless multitap analog is on.
void automatic_multitap() {
    if (g_offline_pad_count <= 2 || !fntrace_is_game_started() || sio_get_multitap()) return;
    sio_set_multitap(1);
    if (sio_get_multitap_analog()) return;
    for (int slot = 0; slot < 5; ++slot) {
        if (!sio_pad_on_multitap(static_cast<unsigned>(slot))) continue;
        sio_set_pad_config_capable(slot, 0);
        sio_set_pad_analog(slot, 0, 128, 128, 128, 128);
    }
}

void idle_pad(int port) {
    sio_set_pad_state_slot(port, 0xFFFFFFFFu);
    sio_set_pad_sticks(port, 128, 128, 128, 128);
}

// Without a window the pads come from, in this order: a replay that owns
// player 1, the debug server's forced word, the self-check's mashing, the
// debug server's host pad (port 1 idle); otherwise both ports idle.
void headless_pads(int port1) {
    if (put_replay_pads()) return;
    if (port1 >= 0) {
        apply_input_override_to_sio(port1);
        return;
    }
    uint16_t mash = 0xFFFF;
    if (psx_selfcheck_mash_override(&mash)) {
        apply_input_override_to_sio(mash);
        return;
    }
    uint16_t buttons = 0xFFFF;
    uint8_t axes[4] = {}, lt = 0, rt = 0;
    if (debug_server_get_host_pad(&buttons, axes, &lt, &rt)) {
        PsxNetPad pad;
        if (pad_adapter_resolve(0, &pad)) apply_pad_slot_to_sio(0, pad);
        idle_pad(1);
        return;
    }
    idle_pad(0);
    idle_pad(1);
}

// Decides this vblank's load turbo from the drive's gate and its movie skip
// from the decoder and the XA stream; a skipped movie is told it ended.
void load_turbo_and_movie_skip() {
    const HostLoadProbe& probe = host_load_probe();
    const bool netplay = psx_netplay_active() != 0;
    const bool blocked = netplay || psx_selfcheck_resim_active();
    LoadTurboInput in;
    in.enabled = g_turbo_loads_enabled != 0;
    in.blocked = blocked;
    in.started = probe.game_started() != 0;
    in.depth24 = gpu_display_is_depth24() != 0;
    in.read_now = probe.data_load_read_now() != 0;
    in.load_in_progress = probe.load_in_progress() != 0;
    in.xa_mode = probe.xa_mode_enabled() != 0;
    in.savestate_wait = probe.savestate_cd_wait_active() != 0;
    in.boot_turbo = probe.boot_turbo_active() != 0;
    in.release_frames = g_turbo_load_release_frames;
    const LoadTurboStep turbo = load_turbo_step(&s_turbo_gate, in);
    s_frame_load_turbo = turbo.turbo ? 1 : 0;
    load_transition_note(probe.data_read_active() != 0, turbo.loading, turbo.turbo, turbo.window_reads);

    const uint32_t decodes = probe.movie_decode_count();
    s_frame_movie_skip = 0;
    if (g_auto_skip_fmv && !blocked) {
        s_frame_movie_skip = movie_skip_step(&s_fmv_skip, decodes, probe.xa_stream_active() != 0,
                                             g_fmv_skip_no_xa != 0, g_fmv_skip_no_xa_hold)
                                 ? 1
                                 : 0;
        if (s_frame_movie_skip) movie_skip_apply();
    } else {
        // Decodes seen while skipping was off are no news once it is on.
        s_fmv_skip.last_decode = decodes;
    }
}

// During netplay a 24-bit movie shows one frame in the divider's count, so
// the peers keep up with its decoding; the frames between leave unshown and
// are not counted as skipped.
bool netplay_movie_frame_shown() {
    static int divider = 0;
    if (!psx_netplay_active() || !gpu_display_is_depth24() || !mdec_recently_active(8)) {
        s_netplay_depth24_present_skip = 0;
        return true;
    }
    if (divider == 0) divider = netplay_movie_present_divider(psx_switch(PSX_SW_NET_FMV_PRESENT_DIV));
    if (divider <= 1) {
        s_netplay_depth24_present_skip = 0;
        return true;
    }
    if (s_netplay_depth24_present_skip > 0) {
        --s_netplay_depth24_present_skip;
        return false;
    }
    s_netplay_depth24_present_skip = divider - 1;
    return true;
}

// Whether a frame resimulated in a rollback is shown; a catch-up frame shown
// live is logged once per tick.
bool resim_frame_shown() {
    static uint64_t last_live_ms = 0;
    static uint32_t logged_tick = 0;
    const uint32_t tick = psx_netplay_sim_tick();
    const int shown = netplay_resim_present(tick, present_sim_watermark(), psx_netplay_rb_fmv_media_active(),
                                            psx_netplay_rb_confirmed_remaining(), psx_host_mono_ms(), &last_live_ms);
    if (shown == 2 && tick != logged_tick) {
        logged_tick = tick;
        std::fprintf(stderr, "tamarind: rb catchup frontier_rem=%u sim=%u target=%u present=live\n",
                     psx_netplay_rb_confirmed_remaining(), tick, psx_netplay_rb_episode_target());
        std::fflush(stderr);
    }
    return shown != 0;
}

// The body proper; answers whether the frame reached the present step, and
// gives this frame's load turbo once it is decided (turbo stays 0 when the
// body is left before).
bool run_body(HostFrameResult* result, int* turbo) {
    if (s_capture_load_pending) {
        if (savestate_take_load_failed()) replay_exit(2, "capture-state-load-failed");
        if (savestate_take_load_completed()) {
            s_capture_load_pending = 0;
            psx_capture_begin();
        }
    }
    if (psx_capture_vblank()) {
        if (psx_capture_failed()) replay_exit(2, "capture-output-failed");
        // A completed capture (its frame limit reached) ends the guest run
        // the ordinary way, so the exit report is written as after any run.
        if (!psx_run_end_requested()) psx_crash_trace_set_exit_origin("capture-complete");
        psx_request_run_end();
    }
    // The OpenGL presenter leaves out the present of an unchanged picture,
    // and the capture reads its picture from the window after a present: a
    // capture that starts reading while the guest draws nothing has the
    // picture drawn again.
    const int reading = psx_capture_wants_readback();
    if (reading && !s_capture_reading && g_gl_active) gl_renderer_invalidate_present();
    s_capture_reading = reading;
    s_replay_terminal_boundary = 1;
    psx_scheduler_top_level_resume_clear();

    debug_server_set_fmv_quiet(mdec_recently_active(2) ? 1 : 0);
    debug_server_poll();
    debug_server_record_display_frame();
    psx_headroom_record_frame();
    // Records this frame into the debug frame history and advances the
    // frame counter.
    debug_server_record_frame();
    debug_server_history_frame();

    int port1 = 0xFFFF, port2 = 0xFFFF;
    const bool capture = psx_capture_requested() != 0;
    if (capture) {
        psx_capture_input(&port1, &port2);
        if (port2 < 0) port2 = 0xFFFF;
    } else {
        port1 = debug_server_get_input_override();
        port2 = debug_server_get_input_override_port2();
    }
    s_digital_pad_injected_frame = port1 >= 0 ? 1 : 0;
    host_frame_stamp(s_frame_count, static_cast<uint32_t>(g_dirty_ram_insns_run), 0);
    psx_local_mouse_begin(sdl_window, local_mouse_frame_live(port1));
    openxr_ready_report_tick(s_frame_count);
    frame_report_tick();
    // The diagnostics' set-up and frame accounting come after the frame
    // report: the host work before them counts as guest time.
    runtime_perf_frame_begin();
    runtime_perf_diag_tick();
    audio_buffer_diagnostics_tick(psx_host_counter(), psx_host_counter_frequency());
    fps_telemetry_tick();
    stack_profile_sample();

    {
        const uint64_t start = host_span_begin();
        const uint64_t perf = runtime_perf_section_begin();
        overlay_autocapture_tick();
        runtime_perf_section_end(perf, &g_runtime_perf.autocapture_ticks);
        host_span_end(HOST_SPAN_AUTOCAPTURE_TICK, start, 0);
    }
    if (const CodeProviderOps* provider = code_provider_active(); provider && provider->frame_poll) {
        const uint64_t start = host_span_begin();
        const uint64_t perf = runtime_perf_section_begin();
        provider->frame_poll();
        runtime_perf_section_end(perf, &g_runtime_perf.provider_ticks);
        host_span_end(HOST_SPAN_PROVIDER_POLL, start, 0);
    }
    int armed = 0;
    const int disc = mod_runtime_disc_request(&armed);
    if (psx_disc_tray_auto_poll(disc, armed) > 0) {
        host_osd_push("Disc unavailable. Open game menu to choose another.", 5000);
    }
    if (g_headless && psx_runtime_menu_is_open()) runtime_menu_host_loop();
    update_p1_claims();
    if (!g_headless && !capture) {
        if (!host_input_and_menus(port1)) return false;
    } else if (g_headless) {
        uint16_t buttons = 0;
        uint8_t axes[4] = {}, lt = 0, rt = 0;
        if (debug_server_get_host_pad(&buttons, axes, &lt, &rt)) {
            rewind_poll_toggle_buttons();
            fast_forward_toggle_poll_buttons();
            psx_rewind_note_frame();
            if (psx_rewind_is_open()) rewind_host_pause_loop();
        }
    }
    if (g_headless && psx_host_pause_depth() > 0) host_pause_loop();

    result->netplay_step = psx_netplay_active() ? 1 : 0;
    result->input_override = port1;

    if (psx_netplay_active()) {
        psx_netplay_finish_frame();
    } else {
        automatic_multitap();
        mod_controller_source_begin_frame();
        s_replay_terminal_boundary = 0;
        // While the self-check re-runs its window the recorded input is the
        // pads; live input (or a debug override) would make the re-run differ.
        if (!psx_selfcheck_replay_input()) {
            if (g_headless) headless_pads(port1);
            else sample_pad_into_sio(port1);
            apply_input_override_port2(port2);
            apply_input_override_seats();
            env_pad_hold_apply();
        }
        // After the host's own pad writes, so that a recording starts with
        // the pads as this frame connects them; playback then writes port 1.
        // A self-check owning input keeps the replay's frames out of its window.
        if (!psx_selfcheck_input_locked()) {
            replay_host_frame_prepare(port1);
            replay_host_frame_observe();
        }
        // More than two pads without a multitap cannot be recorded for a window.
        psx_selfcheck_finish_frame(g_offline_pad_count > 2 && !sio_get_multitap() ? 1 : 0);
    }
    if (!g_headless || rumble_traced()) update_controller_rumble();
    latency_ring_frame_begin();

    const bool resimulating = psx_netplay_is_resimulating() || psx_selfcheck_resim_active();
    if (!resimulating) cdrom_savestate_boost_vblank();
    load_turbo_and_movie_skip();
    *turbo = s_frame_load_turbo;

    const bool ff = fast_forward_held();
    s_frame_fast_forward = ff ? 1 : 0;
    if (!resimulating) sdl_audio_update();
    s_presentation_fast_forward = s_frame_load_turbo || s_frame_movie_skip;
    mod_run_frame_hooks();
    adaptive_widescreen_view();
    if (!g_ws_engaged && fntrace_is_game_started()) {
        g_ws_engaged = 1;
        g_ws_projection_mode = -1;
    }
    if (g_ws_engaged) refresh_widescreen_projection();

    if (g_headless) {
        result->skipped = 1;
        return false;
    }
    if (sdl_window) refresh_host_display_cadence(0, 0);

    bool paced = false;
    if (ff) {
        const double multiplier = manual_fast_forward_multiplier();
        const int factor = multiplier < 0 ? 4 : static_cast<int>(std::ceil(multiplier));
        s_presentation_fast_forward = 1;
        if (!turbo_was_down && !g_manual_turbo_latched) {
            char text[40];
            if (multiplier < 0) std::snprintf(text, sizeof text, "Fast forward: max");
            else std::snprintf(text, sizeof text, "Fast forward: %.1fx", multiplier);
            host_osd_push(text, 900);
        }
        turbo_was_down = 1;
        if (multiplier >= 1 && g_frame_period_ms > 0) {
            pace(g_frame_period_ms / multiplier);
            latency_ring_mark(1);
        }
        // A fast-forward frame never waits a whole guest period: uncapped
        // fast forward runs free.
        paced = true;
        turbo_skip = (turbo_skip + 1) % (factor > 0 ? factor : 1);
        if (turbo_skip != 0) {
            result->skipped = 1;
            return false;
        }
    } else {
        turbo_skip = 0;
        turbo_was_down = 0;
    }
    if (s_frame_load_turbo) {
        ++g_turbo_loads_frames;
        if (g_turbo_load_wall_multiplier > 1 && g_frame_period_ms > 0) {
            pace(g_frame_period_ms / g_turbo_load_wall_multiplier);
            latency_ring_mark(1);
            paced = true;
        }
        s_turbo_present_skip = (s_turbo_present_skip + 1) % kTurboPresentEvery;
        if (s_turbo_present_skip != 0) {
            result->skipped = 1;
            return false;
        }
    }
    if (s_frame_movie_skip) {
        s_fmv_skip_present_skip = (s_fmv_skip_present_skip + 1) % kTurboPresentEvery;
        if (s_fmv_skip_present_skip != 0) {
            result->skipped = 1;
            return false;
        }
    }

    if (!netplay_movie_frame_shown()) return false;
    if (!psx_netplay_active() && !psx_selfcheck_resim_active()) {
        if (!paced && present_should_wall_pace()) g_frame_report_wait_ticks += pace(g_frame_period_ms);
        latency_ring_mark(1);
        if (g_runtime_settings.low_latency_input && !psx_selfcheck_input_locked()) {
            Tamarind::sdl3::UpdateGamepads();
            if (!psx_local_mouse_installed()) {
                SDL_PumpEvents();
            } else {
                psx_local_mouse_begin(sdl_window, local_mouse_frame_live(port1));
                if (!drain_host_events()) return false;
                host_pause_service();
                nested_menu_loops();
                psx_local_mouse_begin(sdl_window, local_mouse_frame_live(port1));
            }
            sample_input_again(port1, port2);
        }
    }
    if (gpu_depth24_present_hold_tick()) return false;
    if (psx_netplay_is_resimulating() && !resim_frame_shown()) {
        netplay_hold_last_present_tick();
        return false;
    }
    const uint64_t span = host_span_begin();
    const uint64_t perf = runtime_perf_section_begin();
    host_present_frame(ff);
    runtime_perf_section_end(perf, &g_runtime_perf.present_ticks);
    host_span_end(HOST_SPAN_FRAME_PRESENT, span, 0);
    ++s_presented;
    return true;
}

}  // namespace

void sdl_vblank_present_body(HostFrameResult* result) {
    HostFrameResult local;
    if (!result) result = &local;
    // The exit step runs however the body is left, an exception passing
    // through included, so the post-load probe sees every vblank.
    struct ExitStep {
        bool reached = false;
        int turbo = 0;
        ~ExitStep() {
            runtime_perf_frame_end();
            post_load_probe_on_vblank(turbo, reached ? 1 : 0);
            s_replay_terminal_boundary = 0;
        }
    } exit_step;
    exit_step.reached = run_body(result, &exit_step.turbo);
}

void sdl_vblank_present() {
    sync_guest_cadence_to_video_standard();
    HostFrameResult r;
    sdl_vblank_present_body(&r);
    if (g_render_thread) {
        if (!s_render_thread_tried) {
            s_render_thread_tried = 1;
            gl_renderer_set_present_thread(g_present_thread, g_present_thread_slots);
            if (g_gl_active && gr_backend() == 1 && gl_renderer_render_thread_start(g_render_thread_frames)) {
                apply_present_cadence();
                log_present_cadence();
                std::printf("tamarind: render thread on (OpenGL, %d frame(s) in flight)\n", g_render_thread_frames);
                if (g_frame_generation) {
                    gl_renderer_set_frame_generation_method(g_runtime_settings.frame_generation_method);
                    gl_renderer_set_frame_generation(1);
                    std::printf("tamarind: Smooth motion (frame generation) on (render thread, from surplus only)\n");
                }
            } else {
                std::printf("tamarind: render thread requested but not started (needs the OpenGL backend without "
                            "netplay, frame interpolation or a 24-bit display)\n");
                if (g_frame_generation) {
                    std::printf("tamarind: Smooth motion (frame generation) needs the render thread; off\n");
                }
            }
            std::fflush(stdout);
        }
        if (g_frame_generation) {
            const double guest_fps = g_guest_frame_period_ms > 0 ? 1000.0 / g_guest_frame_period_ms : 0;
            const double host_hz =
                g_video_vsync == 2 && g_host_refresh_max_hz > 0 ? g_host_refresh_max_hz : g_host_refresh_hz;
            gl_renderer_frame_gen_configure(host_hz, guest_fps);
        }
        gl_renderer_render_thread_frame_boundary();
    }
    psx_selfcheck_flush_load();
    dynres_tick();
    host_frame_netplay_tail(r);
}

void host_frame_netplay_tail(const HostFrameResult& r) {
    if (!r.netplay_step) return;
    if (!psx_return_to_lobby_requested()) netplay_barrier_admit(r.input_override);
    psx_netplay_rb_flush_resume();
    if (r.skipped || psx_return_to_lobby_requested() || psx_netplay_is_resimulating() ||
        psx_netplay_rb_tip_holding()) {
        return;
    }
    if (!gpu_display_is_depth24() && psx_netplay_catchup_budget() > 0) {
        psx_netplay_catchup_consume_frame();
        return;
    }
    // Counted like the offline wait, so the diagnostics' pacer share holds in
    // a session too and dynamic resolution does not take the wait for work.
    if (present_should_wall_pace()) pace(g_frame_period_ms);
    latency_ring_mark(1);
}

int psx_presentation_fast_forward() { return s_presentation_fast_forward; }

int netplay_movie_present_divider(const char* text) {
    if (!text || !*text) return 2;
    int n = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || n > 8) return 2;
        n = n * 10 + (*c - '0');
    }
    return n >= 1 && n <= 8 ? n : 2;
}

int netplay_resim_present(uint32_t tick, uint32_t watermark, int movie_media, uint32_t confirmed_remaining,
                          uint64_t now_ms, uint64_t* last_live_ms) {
    if (tick != 0 && tick != 0xFFFFFFFFu && tick > watermark) return movie_media ? 0 : 1;
    // A catch-up shows only a frame the player saw before; a frame without a
    // tick past the watermark is no such frame.
    if (tick > watermark) return 0;
    return netplay_replay_catchup_should_live_present(confirmed_remaining, now_ms, last_live_ms) ? 2 : 0;
}

bool netplay_replay_catchup_should_live_present(uint32_t confirmed_remaining, uint64_t now_ms, uint64_t* last_live_ms) {
    if (confirmed_remaining <= 24 || now_ms - *last_live_ms < 150) return false;
    *last_live_ms = now_ms;
    return true;
}

void recover_disconnected_controllers() {
    const uint64_t now = psx_host_mono_ms();
    for (int i = 0; i < kInputPlayers; ++i) {
        const PlayerInput& p = g_players[i];
        if (p.device != kDeviceGamepad) continue;
        if (p.gamepad) {
            if (Tamarind::sdl3::GamepadConnected(p.gamepad)) continue;
            std::fprintf(stderr, "tamarind input: detached controller slot=%d instance=%d; recovering\n", i + 1,
                         static_cast<int>(p.instance));
        } else if (s_controller_retry_ms != 0 && now - s_controller_retry_ms < kControllerRetryMs) {
            continue;
        }
        s_controller_retry_ms = now;
        refresh_player_devices();
        return;
    }
}

int host_frame_load_turbo() { return s_frame_load_turbo; }
int host_frame_movie_skip() { return s_frame_movie_skip; }
int host_frame_fast_forward_engaged() { return s_frame_fast_forward; }

void host_frame_turbo_session_reset() {
    s_turbo_present_skip = 0;
    s_fmv_skip_present_skip = 0;
    s_fmv_skip = MovieSkipState{};
}

void host_frame_restart_skips() {
    turbo_skip = 0;
    turbo_was_down = 0;
}

int host_frame_override_injected() { return s_digital_pad_injected_frame; }

void host_frame_clear_replay_boundary() { s_replay_terminal_boundary = 0; }

int host_frame_replay_boundary_pending() { return s_replay_terminal_boundary; }

void host_frame_capture_after_load() { s_capture_load_pending = 1; }

uint64_t host_frame_presented_count() { return s_presented; }

void host_frame_reset() {
    s_capture_load_pending = 0;
    s_capture_reading = 0;
    s_replay_terminal_boundary = 0;
    turbo_skip = turbo_was_down = 0;
    s_presentation_fast_forward = 0;
    s_render_thread_tried = 0;
    s_digital_pad_injected_frame = 0;
    s_presented = 0;
    turbo_loads_gate_reset(&s_turbo_gate);
    host_frame_reports_reset();
    frame_report_reset();
    runtime_perf_reset();
    s_controller_retry_ms = 0;
    s_frame_load_turbo = s_frame_movie_skip = s_frame_fast_forward = 0;
    g_turbo_loads_enabled = 0;
    g_turbo_load_wall_multiplier = 0;
    g_turbo_load_release_frames = 6;
    g_turbo_audio_sink_config_enabled = 0;
    g_turbo_loads_frames = 0;
    g_fmv_skip_no_xa = 0;
    g_fmv_skip_no_xa_hold = 4;
    g_fmv_skip_total_table = g_fmv_skip_movie_id = 0;
    g_fmv_skip_end_total = 3;
    g_render_thread = 0;
    g_render_thread_frames = 2;
    g_present_thread = 0;
    g_present_thread_slots = 3;
    g_frame_generation = 0;
    g_gl_fbo_present = 1;
    g_ws_engaged = 1;
    g_ws_projection_mode = -1;
    g_ws_projection_num = 4;
    g_ws_projection_den = 3;
    g_ws_native_wide = 1;
    g_ws_adaptive_view = 0;
    g_ws_adaptive_max_num = 16;
    g_ws_adaptive_max_den = 9;
    g_fast_forward_toggle_mode = 0;
    g_offline_pad_count = 2;
    g_p1_claim_latched = g_p1_claimed_buttons = 0;
    s_rumble_trace = -1;
    present_session_reset();
}

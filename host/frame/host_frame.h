// The host frame: the one place where the host side runs. The GPU calls
// sdl_vblank_present at every emulated vertical blank, on the emulation
// thread, while the guest is suspended in its vblank. The frame samples
// input, drains events, runs the nested menus, decides whether this vblank
// is presented (fast forward presents only some), paces to the guest's rate,
// presents the picture and pumps the sound, then hands over to the render
// thread and dynamic resolution.
#pragma once

#include "runtime/gpu/gpu_display.h"

#include <cstdint>

struct HostFrameResult {
    int32_t netplay_step = 0;     // 1: the entry runs the netplay barrier
    int32_t skipped = 0;          // left without presenting and without pacing
    int32_t input_override = -1;  // player 1's override word (negative: none)
};

// Configuration set at start-up (plain values).
extern int g_render_thread;
extern int g_render_thread_frames;
extern int g_present_thread;
extern int g_present_thread_slots;
extern int g_frame_generation;
extern int g_gl_fbo_present;
extern int g_ws_adaptive_view;
extern int g_ws_adaptive_max_num;
extern int g_ws_adaptive_max_den;
extern int g_ws_native_wide;
extern int g_ws_engaged;
extern int g_ws_projection_mode;
extern int g_fast_forward_toggle_mode;
extern int g_hotkey_pad_save_state_menu;
extern int g_hotkey_pad_rewind;
extern int g_hotkey_pad_fast_forward;
extern int g_hotkey_pad_fast_forward_toggle;
extern int g_direct_shortcut_allowed;  // bit per chord: rewind, save-state menu, fast forward, toggle
extern int g_offline_pad_count;
// Player-1 host buttons held back from the game by hotkey chords.
extern uint32_t g_p1_claim_latched;
extern uint32_t g_p1_claimed_buttons;

void sdl_vblank_present();
void sdl_vblank_present_body(HostFrameResult* result);
// The entry's netplay barrier and pacing, run after the body when a session
// is active (r.netplay_step).
void host_frame_netplay_tail(const HostFrameResult& r);
// 1 while this frame runs faster than real time.
int psx_presentation_fast_forward();

// This vblank's load turbo, movie skip and fast-forward key (the audio
// update reads them).
int host_frame_load_turbo();
int host_frame_movie_skip();
int host_frame_fast_forward_engaged();
// A new session: the load-turbo and movie-skip present counters and the
// movie-skip hold start again.
void host_frame_turbo_session_reset();

// Gets gamepad players their controllers back: a detached one is dropped
// and looked for again at once, a player without one retries every 500 ms;
// at most one re-evaluation of the players per call.
void recover_disconnected_controllers();

// The present step: the displayed picture to the window through the active
// presenter (entered from the body with its fast-forward flag).
void host_present_frame(bool fast_forward);
// The display interval a plain OpenGL present hands the renderer when a
// guest frame spans more than one host refresh: the frame's start and end on
// the render thread's clock (t_ns now) and one host refresh, all in ns.
// False when the frame fits a refresh or the pacer's deadline (in counter
// ticks at freq) is not ahead by at most one guest period.
bool display_rate_interval(uint64_t now, uint64_t deadline, uint64_t freq, double period_ms, double host_hz,
                           uint64_t t_ns, uint64_t out[3]);
// The part of the displayed picture one netplay player sees, in VRAM
// pixels: kind 0 the whole picture, 1 the local player's half of a vertical
// split screen, 2 the sub-rectangle of a local pair view.
struct PresentLocalView {
    int kind = 0;
    int x = 0, y = 0, w = 0, h = 0;
};
// What the netplay layer and the widescreen layer say of this frame.
struct PresentNetplayFacts {
    int viewport = 0;    // g_netplay_local_viewport
    int active = 0;      // a session runs
    int split = 0;       // the last frame was a vertical split screen
    int local_port = -1;
    int pair = 0;        // a local pair view is shown
    int pair_rect[4] = {0, 0, 0, 0};
};
PresentLocalView present_local_view(const GpuDisplayInfo& info, const PresentNetplayFacts& facts);
// Tests: the facts the present step takes in place of the netplay layer's
// (null: the netplay layer's again).
void present_set_netplay_facts_for_test(const PresentNetplayFacts* facts);
// Moves the view's rectangle of a picture of pw x ph pixels (scale pixels
// per VRAM pixel, drawn from the display origin ox, oy) to the top-left of
// the buffer, row by row; answers its size, clipped to the picture.
void present_cut_out(uint32_t* pixels, int pw, int ph, int scale, int ox, int oy, const PresentLocalView& view,
                     int* out_w, int* out_h);
// The highest netplay simulation tick already presented.
uint32_t present_sim_watermark();
// Raised to a valid tick (not 0 and not 0xFFFFFFFF) at each present.
void present_raise_sim_watermark(uint32_t tick);
// Back to 0: a match's start, before its first tick is presented.
void present_reset_sim_watermark();
// A frame that netplay resimulates during a rollback: 1 when it is shown
// (its tick is valid and past the watermark, and no rollback movie media
// plays), 2 when a long catch-up shows it (a tick at or below the
// watermark, more than 24 confirmed frames left and at least 150 ms since
// the last such frame, whose time last_live_ms keeps), 0 when the last
// picture is shown again.
int netplay_resim_present(uint32_t tick, uint32_t watermark, int movie_media, uint32_t confirmed_remaining,
                          uint64_t now_ms, uint64_t* last_live_ms);
// The long catch-up part of it: more than 24 confirmed frames left and at
// least 150 ms since the last frame it showed (whose time it keeps).
bool netplay_replay_catchup_should_live_present(uint32_t confirmed_remaining, uint64_t now_ms, uint64_t* last_live_ms);
// The netplay movie divider of PSX_NET_FMV_PRESENT_DIV: a decimal 1..8;
// anything else, empty or unset gives 2.
int netplay_movie_present_divider(const char* text);
// Presents the held software frame again (menus, pause, netplay hold).
void host_represent_held_frame();
// Whether the software presenter holds a frame to show again.
bool host_frame_holds_sw_frame();
// A state load inside this frame: it is no replay terminal boundary.
void host_frame_clear_replay_boundary();
// 1 from the start of a frame until its input was sampled: a recording
// stopped then holds every frame up to this boundary.
int host_frame_replay_boundary_pending();
// A capture run whose --load-state is staged begins once that load is done
// (and ends with status 2 when it fails).
void host_frame_capture_after_load();
// After a state load the next frame is presented whatever it shows.
void host_frame_force_present_after_load();
// A new session (run start, state load): skip counters, 24-bit tracking,
// forced present and the pacer start again.
void present_session_reset();

// After a pause: the pacer, the present-skip counters and the held frame
// start again, a deferred present is dropped and dynamic resolution holds
// for 2 s, so the time spent paused counts for nothing.
void host_frame_restart_pacing();
// The fast-forward present skip and the FPS readout's base restart.
void host_frame_restart_skips();
// 1 when this frame's player-1 pad word came from a debug override.
int host_frame_override_injected();

// Frames presented and vblanks seen since the last reset (tests, bench).
uint64_t host_frame_presented_count();
// Everything of the host frame back at its start values (tests).
void host_frame_reset();

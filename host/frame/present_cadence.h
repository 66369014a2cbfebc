// How presentation is clocked: by the driver's vertical sync, by the
// wall-clock pacer (also as a cap under vsync), or by nothing. Follows the
// guest's video standard and the window's display, picks the swap interval
// for every presenter, decides whether the host frame waits on the pacer and
// computes the fast-forward multiplier. Decisions are logged once per change.
#pragma once

#include <cstdint>

inline constexpr double kNtscFramePeriodMs = 1000.0 / 59.94;

// 0 off, 1 on, -1 adaptive, 2 variable refresh (no driver swap interval).
extern int g_video_vsync;
extern double g_guest_frame_period_ms;
// The period the pacer waits for; not positive means no pacing.
extern double g_frame_period_ms;
extern double g_host_refresh_hz;
extern double g_host_refresh_max_hz;
extern int g_host_refresh_display_idx;
extern uint64_t g_host_refresh_last_probe_ms;
extern int g_video_timing_generation_seen;
extern uint8_t g_mod_native_vblank_rate;
extern int g_netplay_vsync_forced_off;
extern int g_frame_interpolation;
extern int g_frame_interpolation_fps;
extern double g_fast_forward_preference;
// The host frame's pacer (next deadline in counter ticks, 0 = not started).
extern uint64_t s_frame_pacer;
// Which presenter is live: the OpenGL presentation, the Vulkan stubs, or
// (neither) the SDL renderer of the software path.
extern int g_gl_active;
extern int g_vk_active;

// The switches the cadence reads, taken once at start (and again by tests).
struct PresentCadenceEnv {
    bool trust_driver_vsync = false;
    double host_refresh_hz = 0;      // PSX_HOST_REFRESH_HZ when positive
    double host_refresh_max_hz = 0;  // PSX_HOST_REFRESH_MAX_HZ when positive
    bool fast_forward_set = false;   // PSX_FAST_FORWARD_SPEED usable
    double fast_forward = 0;         // -1 uncapped
};
void present_cadence_read_env();
const PresentCadenceEnv& present_cadence_env();

void sync_guest_cadence_to_video_standard();
void refresh_host_display_cadence(int force, int reprobe);
void apply_present_cadence();
int present_effective_swap_interval();
int host_driver_vsync_unreliable();
int present_should_wall_pace();
int psx_present_vsync_owns_cadence();
void log_present_cadence();
double manual_fast_forward_multiplier();
double psx_fast_forward_preference(double x);

// Every cadence setting back at its start value (tests, session reset).
void present_cadence_reset();
// Where the display probe's milliseconds come from (null: SDL's ticks).
void present_cadence_set_clock_for_test(uint64_t (*now)());

/* Stereo and local pairs: two pictures of the current game frame, each by a
 * render transaction from the same machine state, published for the present
 * path only when both eyes succeeded and provably started alike. Stereo
 * pairs are skipped under a time budget; a local pair can be prepared and
 * committed a little later; a capture reads both eyes back as RGBA.
 * Emulation thread only; reached through the mod API. */
#ifndef TAMARIND_DISPATCH_RENDER_STEREO_H
#define TAMARIND_DISPATCH_RENDER_STEREO_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/dispatch/render_transaction.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RenderStereoStats {
    uint64_t attempts; /* pair requests; also the pair ids */
    uint64_t pairs;    /* published, committed prepared pairs included */
    uint64_t refused;
    uint64_t failed;
    uint64_t shed;
    uint64_t last_pair_id, last_guest_cycle;
    uint64_t eye_cycles[2];
    uint64_t eye_hashes[2]; /* 0 without verification */
    int32_t eye_view[2][3];
    double last_pair_ms;
    double avg_pair_ms;
    int32_t last_eye; /* -1 when none */
    const char* last_failure;
    uint64_t last_failed_attempt;
    uint64_t retained_pair_id;
    int32_t last_failed_eye;
    const char* last_failed_reason;
    uint64_t shed_streak, shed_streak_max;
    uint32_t shed_streak_ms;
    uint64_t stale_frames;
    uint64_t budget_resets;
    double budget_ms;
    uint32_t budget_source; /* 0 from the period, 1 a mod's, 2 the environment */
    uint64_t last_pair_age_ms;
    int32_t shedding;
    uint64_t checkpoint_saves, checkpoint_reuses, checkpoint_ram_bytes;
} RenderStereoStats;

/* The draw callback of a pair gets the eye (0 left, 1 right) as its third
 * argument. period (the plan's second field) is 1..8 guest frames. */
int psx_mod_render_stereo(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw, void* user);
int psx_mod_render_local_pair(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw, void* user);
/* A local pair parked instead of published: its handle, 0 on failure. */
uint64_t psx_mod_prepare_local_pair(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw, void* user);
/* Publishes the parked pair when it is at most 4 vblank periods old; any
 * failure drops it. */
int psx_mod_commit_prepared_local_pair(uint64_t handle);
void psx_mod_cancel_prepared_local_pair(uint64_t handle);
/* Both eyes (user_left, user_right; draw called with 0) read back into out:
 * w x 2h RGBA pixels, the left eye in the first h rows. */
int psx_mod_render_capture_rgba_pair(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw,
                                     void* user_left, void* user_right, void* out, uint32_t out_bytes);
int psx_mod_render_stereo_status(void);
void render_stereo_get_stats(RenderStereoStats* out);
/* 1 when 0 < ms < 1000 (then the mod's budget), else 0 (and the mod's
 * budget unset). */
int psx_mod_stereo_set_budget_ms(double ms);
void psx_mod_stereo_reset_budget(void);
/* 0 off, 1 stereo: the pair presentation's mode. */
int psx_mod_set_stereo_presentation(uint32_t mode);
int psx_mod_set_local_pair_presentation(int on);
int psx_mod_set_local_pair_wide_presentation(void);
/* Host milliseconds the shedding policy is timed by (null: the performance
 * counter). */
void render_stereo_set_clock(uint64_t (*now_ms)(void));
/* The counter every stopwatch of the render passes and pairs reads (what a
 * pair cost, which the shedding policy weighs, and the traced stages), with
 * its ticks per second; null: the performance counter. A test's own counter
 * makes each timing exact, whatever the machine's load. */
void render_stereo_set_ticks(uint64_t (*ticks)(void), uint64_t frequency);
uint64_t render_perf_ticks(void);
uint64_t render_perf_frequency(void);

/* The frame trace (one record per pair, its stages in microseconds), as the
 * host installs it at start; null members: no tracing. */
typedef struct RenderFrameTraceHooks {
    int (*enabled)(void);
    int (*open)(void);
    int (*add)(int stage, uint32_t microseconds);
    int (*attempt)(uint64_t attempt, uint32_t shed, uint32_t shed_ms);
    int (*result)(int published, uint64_t pair_id, int eye_failed, const char* reason);
    int (*eye_cycles)(int eye, uint32_t cycles);
    int (*flag)(uint32_t bits);
    int (*note)(const char* text);
    int (*commit)(void);
    /* An eye's primitives (all, textured); the bytes it uploaded and the
     * VRAM writes it had refused; the newest GPU timing of the renderer. */
    int (*draw)(int eye, uint32_t prims, uint32_t tex_prims);
    int (*gpu)(uint64_t bytes, uint32_t refused_writes);
    int (*gpu_sample)(uint32_t scene_us, uint32_t present_us, uint32_t age_frames);
} RenderFrameTraceHooks;
void render_stereo_set_frame_trace(const RenderFrameTraceHooks* hooks);
/* Stage stopwatches a mod runs inside a traced eye (stage 0..32): the time
 * between begin and end is added to that stage. */
void psx_mod_frame_trace_stage_begin(uint32_t stage);
void psx_mod_frame_trace_stage_end(uint32_t stage);
/* A note on the open record, flagged "scene". */
void psx_mod_frame_trace_note(const char* text);
/* The transactions' side: whether sub-stages are traced, the eye being
 * traced (-1 none), and what one traced eye did. */
typedef struct RenderEyeTrace {
    double phase_us[4]; /* begin, guest, end, restore */
    uint64_t cycles;
    uint64_t prims, tex_prims; /* drawn by the eye */
    uint64_t upload_bytes;
    uint32_t refused_writes;
    int baseline_reused;
} RenderEyeTrace;
int render_stereo_trace_on(void);
void render_stereo_trace_eye(int eye);
void render_stereo_trace_eye_done(uint32_t eye, const RenderEyeTrace* t);
void render_stereo_trace_stage(int stage, double us);

/* What the transactions report of each eye. */
void render_stereo_note_eye_start(uint32_t eye, uint64_t cycle, uint64_t hash);
void render_stereo_note_eye_view(uint32_t eye, const int32_t view[3]);
void render_stereo_note_reason(const char* reason);
void render_stereo_note_checkpoint(int full, uint64_t ram_bytes);
/* Back to a session's start (called by render_pass_reset_session). */
void render_stereo_reset_session(void);

#ifdef __cplusplus
}
#endif

#endif

/* Render transactions: a span of guest code run once more on top of the
 * live machine to draw an extra picture (a stereo eye, a local view), then
 * undone. Before the run a checkpoint of everything the guest can change is
 * taken; during it guest time is frozen, device stores are refused by the
 * bus's store screen, a read of a device the checkpoint cannot cover leaves
 * the run at once, and VRAM writes outside the transaction's rectangle are
 * journaled by the renderer; afterwards the checkpoint is put back. Only the
 * renderer's captured image lasts. Emulation thread only. */
#ifndef TAMARIND_DISPATCH_RENDER_TRANSACTION_H
#define TAMARIND_DISPATCH_RENDER_TRANSACTION_H

#include <stdint.h>

#include "cpu_state.h"
#include "runtime/gpu/gl/gl_render_pass.h"
#include "runtime/gpu/gte/gte.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The caller's request. */
typedef struct RenderPassPlan {
    uint32_t struct_size; /* at least 16 */
    uint32_t alpha_q16;   /* plain pass: 1..65535; pair requests: frame period; local view: 0 */
    uint16_t x, y, w, h;  /* the VRAM rectangle the run draws into */
} RenderPassPlan;

/* Transaction kinds. */
enum {
    RENDER_TX_LOCAL_VIEW = -2,
    RENDER_TX_PLAIN = -1,
    RENDER_TX_LEFT_EYE = 0,
    RENDER_TX_RIGHT_EYE = 1,
    RENDER_TX_PAIR_FIRST = 2,
    RENDER_TX_PAIR_SECOND = 3
};

/* Status codes: 0 may run; 1, 2 the renderer's reason; 3 disabled for the
 * session after faults; 4 session state forbids it; 5 fast-forwarding;
 * 6 busy. */
typedef int (*RenderPassDrawFn)(CPUState* cpu, void* user, uint32_t alpha_q16);

typedef struct RenderPassAttempt {
    const char* reason; /* null while none */
    uint64_t attempt;
    uint64_t plan;
    uint64_t guest_cycle;
    uint32_t status;
    uint32_t alpha_q16;
    uint32_t struct_size;
    uint16_t rect[4];
    RenderPassBeginDiag gl;
} RenderPassAttempt;

typedef struct RenderPassStats {
    uint64_t plans, planned, wanted, refused;
    uint64_t pass_attempts;
    uint64_t argument_refused;
    uint64_t status_refused;
    uint64_t begin_refused;
    uint64_t checkpoint_refused;
    RenderPassAttempt last_failure;
    uint64_t passes;
    uint64_t local_views;
    uint64_t local_attempts;
    uint64_t aborted;
    uint64_t discarded;
    uint64_t watchdog;
    uint64_t vram_leaks;
    uint64_t device_reads;
    uint32_t last_device_read, last_device_read_width;
    uint64_t nesting_repairs;
    char last_abort_detail[192];
    uint64_t verify_checks, verify_mismatch;
    uint64_t spans, span_failures;
    uint64_t dropped[6];
    double last_pass_ms, avg_pass_ms;
    double avg_begin_ms, avg_guest_ms, avg_end_ms, avg_restore_ms;
    uint64_t guest_cycles_last;
    uint32_t disabled;
    uint32_t watchdog_fired;
} RenderPassStats;

/* Runs one transaction; 1 when its result was kept. */
int render_transaction(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw, void* user, int kind);
/* Status of a kind of transaction: 0 plain pass, 1 stereo, 2 local view,
 * 3 local pair. */
int transaction_status(int status_kind);
int psx_mod_render_pass_status(void);
int psx_mod_render_local_view_status(void);
/* A local view (kind -2) of the plan with its alpha forced to 0; the plan
 * must lie inside VRAM. */
int psx_mod_render_local_view(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw, void* user);
/* Nonzero while a local view or local-pair view runs. */
int psx_mod_local_view_scope(void);
int psx_mod_set_render_pass_netplay(int allow);
int render_pass_netplay_enabled(void);
/* A mod's render pose record: GTERenderPose's layout with its first word
 * the record's size in bytes (at least 176). 1 when every field is within
 * its range (rotation entries -4096..4096, view -65536..65536, projection
 * flag 0 or 1 with a distance up to 65535 and positive scales when it is 1,
 * precise flag 0 or 1 with finite matrix entries of magnitude up to 1.001
 * and finite translations up to 65536 when it is 1); the pose, enabled, is
 * written to out. 0 with out untouched otherwise. */
int render_pass_pose_from_record(const void* record, GTERenderPose* out);
/* Installs a validated render pose while a transaction runs; 0 otherwise. */
int psx_mod_render_view(const void* pose);
/* Sets the render view offset while a transaction runs; 0 otherwise. */
int psx_mod_render_view_offset(int x, int y, int z);
/* Interprets guest code from lo until control reaches hi, inside a
 * transaction only. */
int psx_mod_run_guest_span(CPUState* cpu, uint32_t lo, uint32_t hi);

/* Plain passes and their planner are not offered: these do nothing and
 * answer 0 (the flip switch takes 0 or 1 and answers 1 for them). */
int psx_mod_render_pass(void);
int psx_mod_render_pass_plan(void);
int psx_mod_activate_render_pass_rate(void);
int psx_mod_render_pass_frame(void);
int psx_mod_set_render_pass_flip(uint32_t on);

void render_pass_get_stats(RenderPassStats* out);
int render_pass_verification_enabled(void);
/* Everything back to a session's start: statistics, the fault limit, the
 * cached switches. */
void render_pass_reset_session(void);

/* The renderer's side as a transaction calls it (the OpenGL renderer's
 * functions by default; tests hand in their own). */
typedef struct RenderTransactionBackend {
    int (*stereo_unavailable)(void);
    int (*local_view_unavailable)(void);
    int (*local_pair_unavailable)(void);
    int (*stereo_begin)(int x, int y, int w, int h, int reuse);
    int (*local_pair_begin)(int x, int y, int w, int h, int reuse);
    int (*local_view_begin)(int x, int y, int w, int h);
    int (*stereo_end)(uint32_t eye, int keep);
    int (*local_view_end)(int keep);
    void (*begin_diag)(RenderPassBeginDiag* out);
    uint32_t (*leaks)(void);
    uint32_t (*verify_vram)(void);
    /* The pair store (null members: nothing staged, parked or published). */
    void (*stage_reset)(void);
    uint64_t (*stage_park)(void);
    void (*parked_cancel)(uint64_t lease);
    int (*publish)(uint64_t pair_id, uint64_t guest_cycle, const int32_t views[2][3]);
    int (*parked_publish)(uint64_t lease, uint64_t pair_id, uint64_t guest_cycle, const int32_t views[2][3]);
    int (*readback_pair)(int w, int h, void* out);
    uint32_t (*stereo_reset)(void);
    /* What a traced eye is measured by (null members: nothing measured):
     * the scene's primitive counters, the upload counters (calls,
     * rectangles, pixels, ticks...), the newest GPU timing. */
    void (*scene_prim_counts)(uint64_t* all, uint64_t* textured);
    void (*runtime_diag)(uint64_t out[6]);
    int (*latest_gpu)(double* scene_ms, double* present_ms, int64_t* frames_ago);
} RenderTransactionBackend;
/* Copies the table; null puts the OpenGL renderer's back. */
void render_transaction_set_backend(const RenderTransactionBackend* backend);
/* The table in force. */
const RenderTransactionBackend* render_transaction_backend(void);

/* What a pair request needs of the transactions: a new request serial (the
 * plan of the attempt records), and forgetting that the previous eye left a
 * checkpoint the next one may reuse. */
void render_pass_next_pair_request(void);
void render_pass_baseline_clear(void);
/* While a capture pair runs, its eyes are not traced. */
void render_pass_set_capture_mode(int on);

/* Session states under which no transaction may run, and who is told of a
 * committed local view (netplay drops its own view then), installed by the
 * host (null members: never, nobody). */
typedef struct RenderTransactionSessionQueries {
    int (*rewind_open)(void);
    int (*selfcheck_resimulating)(void);
    int (*fast_forwarding)(void);
    void (*local_view_committed)(void);
} RenderTransactionSessionQueries;
void render_transaction_set_session_queries(const RenderTransactionSessionQueries* queries);

#ifdef __cplusplus
}
#endif

#endif

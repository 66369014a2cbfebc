/* Dynamic-resolution controllers: pure decision machines that turn frame-cost
 * samples into an internal-scale level between a floor and a ceiling. The
 * host controller (dynres_) judges host-frame busy time while the renderer
 * draws on the emulation thread; the render-thread controller (dynrt_)
 * judges the render thread's cost per frame and the emulation thread's wait
 * for ring room. Both sum samples into windows of target time, step at full
 * windows, judge each step two windows later against their prediction and
 * learn from it which share of the load scales with the pixel area. No
 * clock, thread or GL call of their own: the caller passes "now". */
#ifndef TAMARIND_GPU_DYNRES_CONTROLLER_H
#define TAMARIND_GPU_DYNRES_CONTROLLER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DYNRES_MAX_LEVEL 32

typedef struct DynresParams {
    double window_s;         /* window length in target time */
    double late_factor;      /* a frame is late beyond target x this */
    double gap_factor;       /* a sample beyond target x this is a gap */
    double gap_hold_s;
    double busy_load;
    int busy_late_frames;
    double sustained_load;   /* busy when two windows in a row exceed it */
    double down_target_load; /* a down step aims at or below this */
    double down_spacing_s;
    int urgent_late_frames;  /* this many late frames skip the spacing */
    double ineffective_ratio;
    double undo_delay_s;
    double down_block_s, down_block_max_s, down_block_reset_s;
    double up_load;
    double up_headroom_s;
    double up_spacing_after_up_s, up_spacing_after_down_s;
    double relapse_s;
    double up_block_s, up_block_max_s;
    double settle_s;
    double initial_share, share_rate;
    double initial_step_cost_s;
} DynresParams;

typedef struct DynrtParams {
    double window_s;
    double budget_margin;   /* the load budget is 1 - margin */
    int over_windows;       /* over-budget windows before a step */
    double interval_load;   /* at or above: step at once */
    double queue_share;     /* back-pressure share meaning the ring is full */
    double idle_queue_share;
    double slow_guest_factor;
    double limiter_share;
    double up_load;
    double up_headroom_s;
    double up_spacing_s;
    double ineffective_ratio;
    double down_block_s, down_block_max_s, down_block_reset_s;
    double strike_expiry_s;
    double relapse_s;
    double up_block_s, up_block_max_s;
    double settle_s;
    double initial_share, share_rate;
    double gap_factor, gap_hold_s;
    double thin_ratio;      /* fewer render frames than this x host frames: thin */
    double descent_window_s;
    double descent_load;
} DynrtParams;

/* One state record serves either controller; the fields a controller does
 * not use stay at their initial values. */
typedef struct DynresController {
    DynresParams params;
    DynrtParams rt_params;
    int floor, ceiling, level, forced;
    double scaled_share;
    /* The window being summed. */
    double sum_target, sum_busy, sum_measured, sum_cost, sum_generated, sum_backpressure;
    int sum_frames, sum_late, sum_rt_frames;
    int window_done;
    double hold_until;
    double headroom_s;
    double last_change, last_down;
    /* Per level: when an up step last entered it, until when up steps into
     * it are blocked, and the current up-block length. */
    double up_entered[DYNRES_MAX_LEVEL + 1];
    double up_blocked_until[DYNRES_MAX_LEVEL + 1];
    double up_block_len[DYNRES_MAX_LEVEL + 1];
    double down_blocked_until, down_block_len, last_block;
    /* The step waiting for its judgement. */
    int pending, pending_from, pending_to, pending_windows, pending_down;
    double pending_before, pending_predicted, pending_bp_before;
    uint64_t downs, ups, undos, relapses, windows, held_windows;
    const char* last_reason;
    double last_reason_t;
    /* Host controller. */
    double load, vblank_hz;
    int late;
    double prev_load;
    int up_armed, last_change_up, undo_target;
    double undo_time;
    double step_cost_s;
    /* Render-thread controller. */
    double bp_share, guest_hz, load_no_generated;
    int guest_bound, over, over_count;
    int strike, strike_from;
    double strike_t;
    int descent_armed, fast_descent_used;
    double descent_deadline;
    uint64_t guest_bound_windows, thin_windows, fast_downs;
} DynresController;

typedef struct DynresSample {
    double target_s, measured_s, busy_s;
    int unsteady;
} DynresSample;

typedef struct DynrtSample {
    double target_s, measured_s;
    int rt_frames;         /* render-thread frames completed */
    double render_s;       /* their render cost */
    double backpressure_s; /* emulation-thread wait for ring room */
    int unsteady;
    double generated_s;    /* cost of generated frames within render_s */
} DynrtSample;

/* Load at level `to` predicted from a load measured at level `from`. */
double dynres_predict(const DynresController* c, double load, int from, int to);
double dynrt_predict(const DynresController* c, double load, int from, int to);

void dynres_default_params(DynresParams* p);
void dynrt_default_params(DynrtParams* p);
void dynres_init(DynresController* c, const DynresParams* p, int floor, int ceiling, int start);
void dynrt_init(DynresController* c, const DynrtParams* p, int floor, int ceiling, int start);
/* Feeds one sample; returns the level in effect. */
int dynres_sample(DynresController* c, double now_s, const DynresSample* s);
int dynrt_sample(DynresController* c, double now_s, const DynrtSample* s);
void dynres_hold(DynresController* c, double now_s, double seconds);
void dynrt_hold(DynresController* c, double now_s, double seconds);
/* level <= 0 releases a forced level; returns the level in effect. */
int dynres_force(DynresController* c, int level);
int dynrt_force(DynresController* c, int level);
/* Folds a measured step cost into the average; returns the previous one. */
double dynres_note_step_cost(DynresController* c, double seconds);
double dynres_up_blocked_s(const DynresController* c, int level, double now_s);
double dynrt_up_blocked_s(const DynresController* c, int level, double now_s);
void dynrt_arm_descent(DynresController* c);
int dynrt_descent_target(const DynresController* c, double load, int level);

#ifdef __cplusplus
}
#endif

#endif

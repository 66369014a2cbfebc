// Dynamic-resolution controllers (see the header). Times are seconds on the
// caller's clock; "never" lies far in the past so that every "since" test
// against it passes.
#include "runtime/gpu/present/dynres_controller.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr double kNever = -1e9;
constexpr double kEps = 1e-9;

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

double predict(double share, double load, int from, int to) {
    if (from <= 0 || to <= 0) return load;
    const double area = (static_cast<double>(to) * to) / (static_cast<double>(from) * from);
    return load * (area * share + (1.0 - share));
}

void note(DynresController* c, const char* reason, double now_s) {
    c->last_reason = reason;
    c->last_reason_t = now_s;
}

// Reasons that do not count as a decision keep the decision time.
void note_untimed(DynresController* c, const char* reason) { c->last_reason = reason; }

void clear_sums(DynresController* c) {
    c->sum_target = c->sum_busy = c->sum_measured = 0;
    c->sum_cost = c->sum_generated = c->sum_backpressure = 0;
    c->sum_frames = c->sum_late = c->sum_rt_frames = 0;
}

void reset_host(DynresController* c) {
    clear_sums(c);
    c->headroom_s = 0;
    c->pending = 0;
    c->up_armed = 0;
    c->prev_load = -1;
}

void reset_rt(DynresController* c) {
    clear_sums(c);
    c->headroom_s = 0;
    c->pending = 0;
    c->over_count = 0;
}

// A hold or force ends the window; a window with frames in it counts held.
void end_window_held(DynresController* c, bool rt) {
    if (c->sum_frames > 0) c->held_windows++;
    rt ? reset_rt(c) : reset_host(c);
}

void init_common(DynresController* c, int floor, int ceiling, int start, double share, double down_block,
                 double up_block) {
    c->ceiling = clampi(ceiling, 1, DYNRES_MAX_LEVEL);
    c->floor = floor <= 0 ? 1 : clampi(floor, 1, c->ceiling);
    c->level = clampi(start, c->floor, c->ceiling);
    c->scaled_share = share;
    c->down_block_len = down_block;
    c->last_block = kNever;
    c->last_change = c->last_down = kNever;
    for (int i = 0; i <= DYNRES_MAX_LEVEL; ++i) {
        c->up_entered[i] = kNever;
        c->up_blocked_until[i] = 0;
        c->up_block_len[i] = up_block;
    }
    c->prev_load = -1;
    c->descent_deadline = kNever;
    c->last_reason_t = kNever;
    c->last_reason = "start";
}

// Levels held long enough forget their relapse history.
void settle(DynresController* c, double now_s, double settle_s, double up_block) {
    if (now_s - c->up_entered[c->level] >= settle_s) {
        c->up_entered[c->level] = kNever;
        c->up_block_len[c->level] = up_block;
    }
}

// Stepping down out of a level soon after stepping up into it blocks up
// steps into that level for a doubling time.
void relapse(DynresController* c, double now_s, double relapse_s, double up_block_max) {
    const int l = c->level;
    if (now_s - c->up_entered[l] < relapse_s) {
        c->up_blocked_until[l] = now_s + c->up_block_len[l];
        c->up_block_len[l] = std::min(up_block_max, 2 * c->up_block_len[l]);
        c->relapses++;
    }
    c->up_entered[l] = kNever;
}

void block_down(DynresController* c, double now_s, double base, double max, double reset) {
    if (now_s - c->last_block > reset) c->down_block_len = base;
    c->down_blocked_until = now_s + c->down_block_len;
    c->down_block_len = std::min(max, 2 * c->down_block_len);
    c->last_block = now_s;
}

void learn(DynresController* c, double load, double rate) {
    const int from = c->pending_from, to = c->pending_to;
    if (c->pending_before <= 0.05 || from == to) return;
    const double area = (static_cast<double>(to) * to) / (static_cast<double>(from) * from);
    const double q = std::clamp((load / c->pending_before - 1.0) / (area - 1.0), 0.1, 0.95);
    c->scaled_share += (q - c->scaled_share) * rate;
}

void begin_step(DynresController* c, int to, bool down, double load) {
    c->pending = 1;
    c->pending_windows = 0;
    c->pending_from = c->level;
    c->pending_to = to;
    c->pending_down = down ? 1 : 0;
    c->pending_before = load;
    c->pending_bp_before = c->bp_share;
    c->pending_predicted = predict(c->scaled_share, load, c->level, to);
}

void hold(DynresController* c, double now_s, double seconds, bool rt) {
    if (!c) return;
    c->hold_until = std::max(c->hold_until, now_s + std::max(seconds, 0.0));
    end_window_held(c, rt);
}

int force(DynresController* c, int level, bool rt) {
    if (!c) return 0;
    if (level <= 0) {
        c->forced = 0;
        note_untimed(c, "force released");
    } else {
        c->forced = c->level = clampi(level, c->floor, c->ceiling);
        note_untimed(c, "forced");
        if (!rt) c->undo_target = 0;
    }
    end_window_held(c, rt);
    return c->level;
}

double up_blocked(const DynresController* c, int level, double now_s) {
    if (!c || level < 0 || level > DYNRES_MAX_LEVEL) return 0;
    return std::max(0.0, c->up_blocked_until[level] - now_s);
}

// --- host controller ---------------------------------------------------

// The judgement of a step two windows after it.
void host_judge(DynresController* c, double now_s, double load) {
    const DynresParams& p = c->params;
    const double predicted_drop = c->pending_before - c->pending_predicted;
    const double actual_drop = c->pending_before - load;
    if (c->pending_down && predicted_drop > 0 && actual_drop < p.ineffective_ratio * predicted_drop) {
        note(c, "down step did not lower the load (not resolution-bound)", now_s);
        c->undo_target = c->pending_from;
        c->undo_time = now_s + p.undo_delay_s;
        block_down(c, now_s, p.down_block_s, p.down_block_max_s, p.down_block_reset_s);
    } else {
        learn(c, load, p.share_rate);
    }
    c->pending = 0;
}

void host_up_armed_check(DynresController* c, double now_s, double window_target) {
    const DynresParams& p = c->params;
    if (c->level >= c->ceiling) {
        c->headroom_s = 0;
        c->up_armed = 0;
        return;
    }
    if (c->late == 0 && predict(c->scaled_share, c->load, c->level, c->level + 1) <= p.up_load) {
        c->headroom_s += window_target;
    } else {
        c->headroom_s = 0;
    }
    const double spacing = c->last_change_up ? p.up_spacing_after_up_s : p.up_spacing_after_down_s;
    if (c->headroom_s >= p.up_headroom_s - kEps && now_s - c->last_change >= spacing &&
        now_s >= c->up_blocked_until[c->level + 1]) {
        c->up_armed = 1;
    }
}

void host_down(DynresController* c, double now_s) {
    const DynresParams& p = c->params;
    c->headroom_s = 0;
    c->up_armed = 0;
    if (c->level <= c->floor || now_s < c->down_blocked_until) return;
    if (now_s - c->last_down < p.down_spacing_s && c->late < p.urgent_late_frames) return;
    int n = c->floor;
    for (int i = c->level - 1; i >= c->floor; --i) {
        if (predict(c->scaled_share, c->load, c->level, i) <= p.down_target_load) {
            n = i;
            break;
        }
    }
    relapse(c, now_s, p.relapse_s, p.up_block_max_s);
    begin_step(c, n, true, c->load);
    c->downs++;
    c->level = n;
    c->prev_load = -1;
    c->last_change_up = 0;
    note(c, c->late < p.busy_late_frames ? "busy for two windows" : "busy with late frames", now_s);
    c->last_change = c->last_down = now_s;
}

int host_window(DynresController* c, double now_s) {
    const DynresParams& p = c->params;
    const double window_target = c->sum_target;
    c->load = c->sum_busy / c->sum_target;
    c->vblank_hz = c->sum_measured > 0 ? c->sum_frames / c->sum_measured : 0;
    c->late = c->sum_late;
    c->windows++;
    c->window_done = 1;
    clear_sums(c);
    if (c->pending && ++c->pending_windows >= 2) host_judge(c, now_s, c->load);
    if (c->undo_target && now_s >= c->undo_time) {
        const int target = clampi(c->undo_target, c->floor, c->ceiling);
        c->undo_target = 0;
        if (target != c->level) {
            c->level = target;
            c->undos++;
            c->prev_load = -1;
            note(c, "undo", now_s);
            c->last_change_up = 1;
            c->headroom_s = 0;
            c->up_armed = 0;
            c->last_change = now_s;
            return c->level;
        }
    }
    settle(c, now_s, p.settle_s, p.up_block_s);
    const double prev = c->prev_load;
    c->prev_load = c->load;
    if (c->pending || c->undo_target) return c->level;
    const bool busy = (c->load >= p.busy_load && c->late >= p.busy_late_frames) ||
                      (c->load > p.sustained_load && prev > p.sustained_load);
    busy ? host_down(c, now_s) : host_up_armed_check(c, now_s, window_target);
    return c->level;
}

// --- render-thread controller -------------------------------------------

// The second strike: both down steps are undone and down steps blocked.
int rt_second_strike(DynresController* c, double now_s) {
    const DynrtParams& p = c->rt_params;
    c->strike = 0;
    block_down(c, now_s, p.down_block_s, p.down_block_max_s, p.down_block_reset_s);
    const int target = clampi(std::max(c->strike_from, c->pending_from), c->floor, c->ceiling);
    if (target != c->level) {
        c->level = target;
        c->undos++;
    }
    c->headroom_s = 0;
    c->over_count = 0;
    c->pending = 0;
    note(c, "two down steps did not lower the cost: undone, down steps blocked", now_s);
    return c->level;
}

// Returns true when the window ends with the judgement.
bool rt_judge(DynresController* c, double now_s) {
    const DynrtParams& p = c->rt_params;
    if (++c->pending_windows < 2) {
        settle(c, now_s, p.settle_s, p.up_block_s);
        return true;
    }
    const double predicted_drop = c->pending_before - c->pending_predicted;
    const double actual_drop = c->pending_before - c->load;
    const bool ring_relieved = c->pending_bp_before >= p.queue_share && c->bp_share < p.idle_queue_share;
    const bool effective =
        !c->pending_down || predicted_drop <= 0 || actual_drop >= p.ineffective_ratio * predicted_drop || ring_relieved;
    if (effective) {
        learn(c, c->load, p.share_rate);
        c->pending = 0;
        return false;
    }
    c->descent_armed = 0;
    if (c->strike) {
        rt_second_strike(c, now_s);
        return true;
    }
    c->strike = 1;
    c->strike_from = c->pending_from;
    c->strike_t = now_s;
    note(c, "down step removed less than predicted (one strike)", now_s);
    c->pending = 0;
    return false;
}

void rt_up(DynresController* c, double now_s, double window_target) {
    const DynrtParams& p = c->rt_params;
    if (c->level >= c->ceiling) {
        c->headroom_s = 0;
        return;
    }
    if (c->bp_share < p.idle_queue_share && predict(c->scaled_share, c->load, c->level, c->level + 1) <= p.up_load) {
        c->headroom_s += window_target;
    } else {
        c->headroom_s = 0;
    }
    if (c->headroom_s >= p.up_headroom_s - kEps && now_s - c->last_change >= p.up_spacing_s &&
        now_s >= c->up_blocked_until[c->level + 1]) {
        begin_step(c, c->level + 1, false, c->load);
        c->descent_armed = 0;
        c->up_entered[c->level + 1] = now_s;
        note(c, "headroom", now_s);
        c->ups++;
        c->headroom_s = 0;
        c->last_change = now_s;
        c->level++;
    }
}

// Over budget or the ring full: maybe a down step. Returns true when the
// window's decision is complete.
void rt_over(DynresController* c, double now_s) {
    const DynrtParams& p = c->rt_params;
    c->over = 1;
    c->headroom_s = 0;
    c->over_count++;
    if (c->level <= c->floor) {
        note_untimed(c, "over budget at the floor");
        return;
    }
    if (now_s < c->down_blocked_until) return;
    const bool ring_full = c->bp_share >= p.queue_share;
    const bool over_interval = c->load >= p.interval_load;
    const bool long_over = c->over_count >= p.over_windows;
    const char* reason = nullptr;
    if (ring_full) {
        reason = "queue full (render thread behind)";
    } else if (over_interval) {
        reason = "render cost over the interval";
    } else if (long_over) {
        reason = "render cost over budget";
    } else {
        return;
    }
    int target = c->level - 1;
    if (c->descent_armed) {
        if (!ring_full || over_interval || long_over) {
            target = dynrt_descent_target(c, c->load, c->level);
            if (target < c->level - 1) {
                c->fast_downs++;
                reason = "fast descent (predicted from area)";
            }
        }
        c->fast_descent_used = 1;
    }
    begin_step(c, target, true, c->load);
    relapse(c, now_s, p.relapse_s, p.up_block_max_s);
    c->downs++;
    c->level = target;
    c->over_count = 0;
    c->last_change = c->last_down = now_s;
    note(c, reason, now_s);
}

int rt_window(DynresController* c, double now_s) {
    const DynrtParams& p = c->rt_params;
    const int h = c->sum_frames, f = c->sum_rt_frames;
    const double window_target = c->sum_target, measured = c->sum_measured;
    const double cost = c->sum_cost, generated = c->sum_generated, bp = c->sum_backpressure;
    clear_sums(c);
    c->windows++;
    c->window_done = 1;
    if (f <= 0 || p.thin_ratio * h > f) {
        c->thin_windows++;
        c->over_count = 0;
        c->headroom_s = 0;
        c->pending = 0;
        return c->level;
    }
    const double mean = window_target / h;
    c->load = (cost / f) / mean;
    c->load_no_generated = ((cost - generated) / f) / mean;
    c->bp_share = measured > 0 ? bp / measured : 0;
    c->guest_hz = measured > 0 ? h / measured : 0;
    if (c->descent_armed) {
        if (c->descent_deadline <= kNever) {
            c->descent_deadline = now_s + p.descent_window_s;
        } else if (now_s > c->descent_deadline) {
            c->descent_armed = 0;
        }
    }
    const double host_interval = measured / h;
    c->guest_bound = c->bp_share < p.idle_queue_share && host_interval > mean * p.slow_guest_factor &&
                     cost / f < host_interval * p.limiter_share;
    if (c->pending && rt_judge(c, now_s)) return c->level;
    if (c->strike && now_s - c->strike_t > p.strike_expiry_s) c->strike = 0;
    settle(c, now_s, p.settle_s, p.up_block_s);
    if (c->guest_bound) {
        c->over = 0;
        c->over_count = 0;
        if (c->fast_descent_used) c->descent_armed = 0;
        c->guest_bound_windows++;
        note_untimed(c, "guest-bound (no step)");
    } else if (c->load >= 1.0 - p.budget_margin || c->bp_share >= p.queue_share) {
        rt_over(c, now_s);
        return c->level;
    } else {
        c->over = 0;
        c->over_count = 0;
        if (c->fast_descent_used) c->descent_armed = 0;
    }
    rt_up(c, now_s, window_target);
    return c->level;
}

struct Params {
    DynresParams host;
    DynrtParams rt;
};

Params default_params() {
    Params both{};
    dynres_default_params(&both.host);
    dynrt_default_params(&both.rt);
    return both;
}

// Both records are kept; the controller's own one sets the start values.
void reset_state(DynresController* c, const Params& both, bool rt, int floor, int ceiling, int start) {
    std::memset(c, 0, sizeof *c);
    c->params = both.host;
    c->rt_params = both.rt;
    if (rt) {
        init_common(c, floor, ceiling, start, both.rt.initial_share, both.rt.down_block_s, both.rt.up_block_s);
        if (both.rt.descent_window_s > 0) c->descent_armed = 1;
    } else {
        init_common(c, floor, ceiling, start, both.host.initial_share, both.host.down_block_s, both.host.up_block_s);
    }
    c->step_cost_s = both.host.initial_step_cost_s;
}

}  // namespace

extern "C" {

double dynres_predict(const DynresController* c, double load, int from, int to) {
    return c ? predict(c->scaled_share, load, from, to) : load;
}
double dynrt_predict(const DynresController* c, double load, int from, int to) {
    return dynres_predict(c, load, from, to);
}

void dynres_default_params(DynresParams* p) {
    if (!p) return;
    *p = DynresParams{0.5, 1.1, 4.0, 1.0, 0.9,  2,    0.92, 0.8,  2.0, 6,   0.3,  1.0, 30,  480,
                      300, 0.75, 3.0, 3.0, 5.0, 10, 10, 160, 60, 0.6, 0.3, 0.004};
}

void dynrt_default_params(DynrtParams* p) {
    if (!p) return;
    *p = DynrtParams{0.25, 0.15, 2,  1.0, 0.05, 0.01, 1.03, 0.9, 0.7, 3.0, 2.0, 0.3, 20, 320,
                     300,  2.0,  10, 10,  160,  60,   0.8,  0.3, 4.0, 1.0, 0.5, 6.0, 0.78};
}

void dynres_init(DynresController* c, const DynresParams* p, int floor, int ceiling, int start) {
    if (!c) return;
    Params both = default_params();
    if (p) both.host = *p;  // copied before the reset: p may point into c
    reset_state(c, both, false, floor, ceiling, start);
}

void dynrt_init(DynresController* c, const DynrtParams* p, int floor, int ceiling, int start) {
    if (!c) return;
    Params both = default_params();
    if (p) both.rt = *p;
    reset_state(c, both, true, floor, ceiling, start);
}

int dynres_sample(DynresController* c, double now_s, const DynresSample* s) {
    if (!c) return 0;
    c->window_done = 0;
    if (c->forced || !s || s->target_s <= 0) return c->level;
    const DynresParams& p = c->params;
    // An unsteady sample always restarts the window; a hold only restarts
    // one that has frames in it.
    const bool held = now_s < c->hold_until;
    if (s->unsteady || held) {
        if (c->sum_frames > 0 || !held) end_window_held(c, false);
        return c->level;
    }
    if (s->measured_s > p.gap_factor * s->target_s) {
        c->hold_until = std::max(c->hold_until, now_s + p.gap_hold_s);
        end_window_held(c, false);
        note_untimed(c, "gap");
        return c->level;
    }
    // An up step waits for a frame with room for its cost.
    if (c->up_armed && c->step_cost_s <= s->target_s - s->busy_s && c->level < c->ceiling) {
        begin_step(c, c->level + 1, false, c->load);
        c->up_entered[c->level + 1] = now_s;
        c->ups++;
        c->last_change_up = 1;
        c->headroom_s = 0;
        c->up_armed = 0;
        c->prev_load = -1;
        note(c, "headroom", now_s);
        c->last_change = now_s;
        c->level++;
        return c->level;
    }
    c->sum_target += s->target_s;
    c->sum_busy += std::max(s->busy_s, 0.0);
    c->sum_measured += s->measured_s;
    c->sum_frames++;
    if (s->measured_s > p.late_factor * s->target_s) c->sum_late++;
    if (c->sum_target < p.window_s - kEps) return c->level;
    return host_window(c, now_s);
}

int dynrt_sample(DynresController* c, double now_s, const DynrtSample* s) {
    if (!c) return 0;
    c->window_done = 0;
    if (c->forced || !s || s->target_s <= 0) return c->level;
    const DynrtParams& p = c->rt_params;
    const bool held = now_s < c->hold_until;
    if (s->unsteady || held) {
        if (c->sum_frames > 0 || !held) end_window_held(c, true);
        return c->level;
    }
    // Waiting for ring room is not a gap: the render thread was working.
    const double measured = s->backpressure_s > 0 ? s->measured_s - s->backpressure_s : s->measured_s;
    if (measured > p.gap_factor * s->target_s) {
        c->hold_until = std::max(c->hold_until, now_s + p.gap_hold_s);
        end_window_held(c, true);
        note_untimed(c, "gap");
        return c->level;
    }
    c->sum_target += s->target_s;
    c->sum_measured += s->measured_s;
    c->sum_frames++;
    if (s->rt_frames > 0 && s->render_s >= 0) {
        c->sum_rt_frames += s->rt_frames;
        c->sum_cost += s->render_s;
        c->sum_generated += std::min(s->render_s, std::max(s->generated_s, 0.0));
    }
    if (s->backpressure_s > 0) c->sum_backpressure += s->backpressure_s;
    if (c->sum_target < p.window_s - kEps) return c->level;
    return rt_window(c, now_s);
}

void dynres_hold(DynresController* c, double now_s, double seconds) { hold(c, now_s, seconds, false); }
void dynrt_hold(DynresController* c, double now_s, double seconds) { hold(c, now_s, seconds, true); }
int dynres_force(DynresController* c, int level) { return force(c, level, false); }
int dynrt_force(DynresController* c, int level) { return force(c, level, true); }

double dynres_note_step_cost(DynresController* c, double seconds) {
    if (!c || seconds <= 0) return 0;
    const double previous = c->step_cost_s;
    c->step_cost_s += (seconds - previous) * 0.3;
    return previous;
}

double dynres_up_blocked_s(const DynresController* c, int level, double now_s) { return up_blocked(c, level, now_s); }
double dynrt_up_blocked_s(const DynresController* c, int level, double now_s) { return up_blocked(c, level, now_s); }

void dynrt_arm_descent(DynresController* c) {
    if (!c || c->rt_params.descent_window_s <= 0) return;
    c->descent_armed = 1;
    c->fast_descent_used = 0;
    c->descent_deadline = kNever;
}

int dynrt_descent_target(const DynresController* c, double load, int level) {
    if (!c) return level;
    for (int i = level - 1; i > c->floor; --i) {
        if (c->rt_params.descent_load >= (static_cast<double>(i) * i * load) / (static_cast<double>(level) * level)) {
            return i;
        }
    }
    return std::min(level, c->floor);
}

}  // extern "C"

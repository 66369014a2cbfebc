/* Stereo and local pairs (render_stereo.h): the pair request over two render
 * transactions, shedding under a budget, prepared local pairs and the RGBA
 * capture. */
#include "runtime/dispatch/render_stereo.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/switches.h"
#include "runtime/core/video_timing.h"
#include "runtime/gpu/gl/gl_renderer.h"
#include "runtime/gpu/gl/gl_stereo.h"
#include "runtime/gpu/gl/stereo_shed_policy.h"

/* Guest cycles per millisecond. */
#define GUEST_CYCLES_PER_MS 33868.8

typedef struct StereoEyeContext {
    RenderPassDrawFn draw;
    void* user;
    uint32_t eye;
} StereoEyeContext;

typedef struct PreparedLocalPair {
    uint64_t handle; /* non-zero while parked */
    uint64_t pair_id;
    uint64_t cycle;
    int32_t views[2][3];
    double cost_ms;
} PreparedLocalPair;

static RenderStereoStats s_st = {.last_eye = -1, .last_failed_eye = -1};
static PreparedLocalPair s_prepared;
static int s_busy;
static StereoShedPolicy s_policy;
static int s_policy_ready;
static struct {
    int valid;
    uint32_t period, w, h;
} s_geometry;
static double s_mod_budget;
static double s_env_budget = -1.0; /* -1 until read */
static uint64_t (*s_clock)(void);
static uint64_t (*s_ticks)(void);
static uint64_t s_ticks_frequency;

static const RenderTransactionBackend* gl(void) { return render_transaction_backend(); }

/* ---- Frame trace ---- */

enum {
    TRACE_STAGES = 33,
    STAGE_GUEST_SIM = 0,
    STAGE_PAIR_TOTAL = 1,
    STAGE_HUD_CAPTURE = 18,
    STAGE_HUD_DRAW = 19,
    STAGE_HUD_READBACK = 20,
    STAGE_SNAPSHOT_PUBLISH = 30
};
enum { FT_STALE = 0x2, FT_SHED = 0x4, FT_SCENE = 0x20, FT_BASELINE_REUSED = 0x100 };

static RenderFrameTraceHooks s_ft;
static int s_traced_eye = -1;
static uint8_t s_stage_open[TRACE_STAGES];
static uint64_t s_stage_start[TRACE_STAGES];
static int s_have_prev_pair;
static uint64_t s_prev_pair_ms;

void render_stereo_set_frame_trace(const RenderFrameTraceHooks* hooks) {
    memset(&s_ft, 0, sizeof s_ft);
    if (hooks) s_ft = *hooks;
}

int render_stereo_trace_on(void) { return s_ft.enabled && s_ft.enabled() && s_ft.add; }

void render_stereo_trace_eye(int eye) {
    s_traced_eye = eye;
    memset(s_stage_open, 0, sizeof s_stage_open);
}

static uint32_t us_of(double us) { return us <= 0.0 ? 0u : us >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t)us; }

void render_stereo_trace_stage(int stage, double us) {
    if (render_stereo_trace_on()) s_ft.add(stage, us_of(us));
}

static uint32_t u32_of(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)v; }

void render_stereo_trace_eye_done(uint32_t eye, const RenderEyeTrace* t) {
    if (!render_stereo_trace_on() || eye > 1 || !t) return;
    for (int i = 0; i < 4; ++i) s_ft.add(2 + 4 * (int)eye + i, us_of(t->phase_us[i]));
    if (s_ft.draw) s_ft.draw((int)eye, u32_of(t->prims), u32_of(t->tex_prims));
    if (s_ft.eye_cycles) s_ft.eye_cycles((int)eye, u32_of(t->cycles));
    if (s_ft.gpu) s_ft.gpu(t->upload_bytes, t->refused_writes);
    if (t->baseline_reused && s_ft.flag) s_ft.flag(FT_BASELINE_REUSED);
}

/* The renderer's newest GPU timing, into the open record. */
static void trace_gpu_sample(void) {
    double scene_ms = 0.0, present_ms = 0.0;
    int64_t ago = -1;
    if (!s_ft.gpu_sample || !gl()->latest_gpu || !gl()->latest_gpu(&scene_ms, &present_ms, &ago)) return;
    /* A sample too old to place has age -1: the largest age. */
    s_ft.gpu_sample(us_of(scene_ms * 1000.0), us_of(present_ms * 1000.0),
                    ago < 0 ? 0xFFFFFFFFu : u32_of((uint64_t)ago));
}

void psx_mod_frame_trace_stage_begin(uint32_t stage) {
    if (s_traced_eye < 0 || stage >= TRACE_STAGES) return;
    s_stage_start[stage] = render_perf_ticks();
    s_stage_open[stage] = 1;
}

void psx_mod_frame_trace_stage_end(uint32_t stage) {
    if (s_traced_eye < 0 || stage >= TRACE_STAGES || !s_stage_open[stage]) return;
    s_stage_open[stage] = 0;
    const uint64_t f = render_perf_frequency();
    const uint64_t ticks = render_perf_ticks() - s_stage_start[stage];
    // A clock that reports no frequency counts one microsecond a tick.
    const double us = f ? (double)ticks * 1000000.0 / (double)f : (double)ticks;
    render_stereo_trace_stage((int)stage, us);
}

void psx_mod_frame_trace_note(const char* text) {
    if (!s_ft.note || !text) return;
    if (s_ft.note(text) && s_ft.flag) s_ft.flag(FT_SCENE);
}

static uint64_t now_ms(void) {
    if (s_clock) return s_clock();
    const uint64_t f = render_perf_frequency();
    return f ? render_perf_ticks() * 1000ull / f : 0;
}

static double ticks_ms(uint64_t a, uint64_t b) {
    const uint64_t f = render_perf_frequency();
    return f ? (double)(b - a) * 1000.0 / (double)f : 0.0;
}

static StereoShedPolicy* policy(void) {
    if (!s_policy_ready) {
        stereo_shed_policy_init(&s_policy);
        stereo_shed_policy_configure_from_env(&s_policy);
        s_policy_ready = 1;
    }
    return &s_policy;
}

static void stage_reset(void) {
    if (gl()->stage_reset) gl()->stage_reset();
}

static void drop_parked(void) {
    if (s_prepared.handle && gl()->parked_cancel) gl()->parked_cancel(s_prepared.handle);
    memset(&s_prepared, 0, sizeof s_prepared);
}

static int stereo_eye_draw(CPUState* cpu, void* user, uint32_t alpha) {
    (void)alpha;
    const StereoEyeContext* e = (const StereoEyeContext*)user;
    return e->draw(cpu, e->user, e->eye);
}

void render_stereo_note_eye_start(uint32_t eye, uint64_t cycle, uint64_t hash) {
    if (eye > 1) return;
    s_st.eye_cycles[eye] = cycle;
    s_st.eye_hashes[eye] = hash;
}

void render_stereo_note_eye_view(uint32_t eye, const int32_t view[3]) {
    if (eye > 1 || !view) return;
    memcpy(s_st.eye_view[eye], view, sizeof s_st.eye_view[eye]);
}

void render_stereo_note_reason(const char* reason) { s_st.last_failure = reason; }

void render_stereo_note_checkpoint(int full, uint64_t ram_bytes) {
    if (full) {
        ++s_st.checkpoint_saves;
        s_st.checkpoint_ram_bytes += ram_bytes;
    } else {
        ++s_st.checkpoint_reuses;
    }
}

/* The budget in force: the environment's, else a mod's, else 80 % of the
 * frames the pair covers. */
static double pair_budget(uint32_t period, uint32_t* source) {
    if (s_env_budget < 0.0) {
        s_env_budget = 0.0;
        const char* text = psx_switch(PSX_SW_STEREO_SHED_BUDGET_MS);
        if (text && *text) {
            const double v = atof(text);
            if (v > 0.0 && v < 1000.0) s_env_budget = v;
        }
    }
    if (s_env_budget > 0.0) {
        *source = 2;
        return s_env_budget;
    }
    if (s_mod_budget > 0.0) {
        *source = 1;
        return s_mod_budget;
    }
    *source = 0;
    return (double)g_psx_vblank_cycles * (double)period / GUEST_CYCLES_PER_MS * 0.8;
}

static void note_policy(double cost, uint64_t now, int published) {
    StereoShedPolicy* p = policy();
    stereo_shed_policy_note_pair(p, cost, now, published);
    s_st.avg_pair_ms = stereo_shed_policy_avg_ms(p);
    s_st.last_pair_age_ms = stereo_shed_policy_pair_age_ms(p, now);
    s_st.shedding = (int32_t)p->shedding;
}

static int plan_ok(const CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw) {
    return plan && draw && cpu && plan->struct_size >= 16 && plan->w && plan->h && plan->alpha_q16 >= 1 &&
           plan->alpha_q16 <= 8 && (uint32_t)plan->x + plan->w <= 1024u && (uint32_t)plan->y + plan->h <= 512u;
}

static int render_pair(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw, void* user, int local,
                       int prepare, uint64_t* handle_out) {
    if (s_busy || s_prepared.handle) return 0;
    const uint64_t pair_id = ++s_st.attempts;
    s_st.last_eye = -1;
    if (!plan_ok(cpu, plan, draw)) {
        ++s_st.refused;
        s_st.last_failure = "arguments";
        return 0;
    }
    if (transaction_status(local ? 3 : 1) != 0) {
        ++s_st.refused;
        s_st.last_failure = "status";
        return 0;
    }
    const uint64_t now = now_ms();
    const int traced = !prepare && render_stereo_trace_on() && s_ft.open && s_ft.open();
    if (traced) {
        if (s_have_prev_pair) s_ft.add(STAGE_GUEST_SIM, us_of((double)(now - s_prev_pair_ms) * 1000.0));
        s_have_prev_pair = 1;
        s_prev_pair_ms = now;
        if (s_ft.attempt) s_ft.attempt(pair_id, 0, 0);
    }

    uint32_t source = 0;
    const double budget = pair_budget(plan->alpha_q16, &source);
    s_st.budget_ms = budget;
    s_st.budget_source = source;
    StereoShedPolicy* p = policy();
    if (!s_geometry.valid || s_geometry.period != plan->alpha_q16 || s_geometry.w != plan->w ||
        s_geometry.h != plan->h) {
        if (s_geometry.valid) ++s_st.budget_resets;
        s_geometry.valid = 1;
        s_geometry.period = plan->alpha_q16;
        s_geometry.w = plan->w;
        s_geometry.h = plan->h;
        stereo_shed_policy_reset(p);
    }
    stereo_shed_policy_set_budget(p, budget);
    const int was_shedding = (int)p->shedding;
    if (!local && stereo_shed_policy_should_shed(p, now)) {
        ++s_st.shed;
        ++s_st.stale_frames;
        s_st.shed_streak = stereo_shed_policy_streak_sheds(p);
        if (s_st.shed_streak > s_st.shed_streak_max) s_st.shed_streak_max = s_st.shed_streak;
        s_st.shed_streak_ms = stereo_shed_policy_streak_ms(p, now);
        s_st.shedding = 1;
        if (traced) {
            if (s_ft.attempt) s_ft.attempt(pair_id, (uint32_t)s_st.shed_streak, s_st.shed_streak_ms);
            if (s_ft.flag) s_ft.flag(FT_STALE | FT_SHED);
            if (s_ft.commit) s_ft.commit();
        }
        return 0;
    }
    if (was_shedding) {
        fprintf(stderr, "tamarind: stereo shed streak ended after %llu skipped, %u ms\n",
                (unsigned long long)s_st.shed_streak, (unsigned)s_st.shed_streak_ms);
    }
    s_st.shedding = (int32_t)p->shedding;

    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    const uint64_t cycle0 = psx_cycle_count, stores0 = g_guest_store_count;
    RenderPassStats rs;
    render_pass_get_stats(&rs);
    const uint64_t mismatch0 = rs.verify_mismatch, aborted0 = rs.aborted;
    s_st.last_failure = NULL;
    memset(s_st.eye_cycles, 0, sizeof s_st.eye_cycles);
    memset(s_st.eye_hashes, 0, sizeof s_st.eye_hashes);
    stage_reset();

    const RenderPassPlan eye_plan = {16, 0, plan->x, plan->y, plan->w, plan->h};
    render_pass_next_pair_request();
    s_busy = 1;
    render_pass_baseline_clear();
    const uint64_t t0 = render_perf_ticks();
    int done = 0;
    for (uint32_t eye = 0; eye < 2; ++eye) {
        s_st.last_eye = (int32_t)eye;
        if (psx_cycle_count != cycle0 || g_guest_store_count != stores0) {
            s_st.last_failure = "checkpoint_changed";
            break;
        }
        StereoEyeContext ctx = {draw, user, eye};
        if (!render_transaction(cpu, &eye_plan, stereo_eye_draw, &ctx, (int)eye + 2 * local)) {
            if (!s_st.last_failure) {
                render_pass_get_stats(&rs);
                s_st.last_failure = rs.aborted != aborted0 ? "eye_abort" : "eye_refused_or_discarded";
            }
            break;
        }
        ++done;
    }
    render_pass_get_stats(&rs);
    const int verify = render_pass_verification_enabled();
    const int consistent = done == 2 && rs.verify_mismatch == mismatch0 && s_st.eye_cycles[0] == s_st.eye_cycles[1] &&
                           (!verify || s_st.eye_hashes[0] == s_st.eye_hashes[1]);
    const double cost = ticks_ms(t0, render_perf_ticks());
    s_st.last_pair_ms = cost;
    if (consistent && prepare) {
        const uint64_t handle = gl()->stage_park ? gl()->stage_park() : 0;
        if (handle) {
            s_prepared.handle = handle;
            s_prepared.pair_id = pair_id;
            s_prepared.cycle = cycle0;
            memcpy(s_prepared.views, s_st.eye_view, sizeof s_prepared.views);
            s_prepared.cost_ms = cost;
            s_busy = 0;
            if (handle_out) *handle_out = handle;
            return 1;
        }
        s_st.last_failure = "pair_prepare";
    } else if (consistent) {
        const uint64_t t_publish = render_perf_ticks();
        const int published = gl()->publish && gl()->publish(pair_id, cycle0, (const int32_t(*)[3])s_st.eye_view);
        if (published && traced) {
            const uint64_t ticks = render_perf_ticks() - t_publish;
            const double us = ticks_ms(0, ticks) * 1000.0;
            s_ft.add(STAGE_SNAPSHOT_PUBLISH, ticks && us < 1.0 ? 1u : us_of(us));
        }
        if (published) {
            ++s_st.pairs;
            s_st.last_pair_id = pair_id;
            s_st.last_guest_cycle = cycle0;
            note_policy(cost, now, 1);
            if (traced) {
                s_ft.add(STAGE_PAIR_TOTAL, us_of(cost * 1000.0));
                trace_gpu_sample();
                if (s_ft.result) s_ft.result(1, pair_id, -1, NULL);
                if (s_ft.commit) s_ft.commit();
            }
            s_busy = 0;
            return 1;
        }
        s_st.last_failure = "pair_publish";
    } else if (done == 2 || !s_st.last_failure) {
        s_st.last_failure = "eye_checkpoint_mismatch";
    }
    s_st.last_failed_attempt = pair_id;
    s_st.retained_pair_id = s_st.last_pair_id;
    ++s_st.failed;
    s_st.last_failed_eye = s_st.last_eye;
    s_st.last_failed_reason = s_st.last_failure;
    stage_reset();
    note_policy(cost, now, 0);
    ++s_st.stale_frames;
    if (traced) {
        s_ft.add(STAGE_PAIR_TOTAL, us_of(cost * 1000.0));
        trace_gpu_sample();
        if (s_ft.result) s_ft.result(0, pair_id, s_st.last_failed_eye, s_st.last_failure);
        if (s_ft.commit) s_ft.commit();
    }
    s_busy = 0;
    return 0;
}

int psx_mod_render_stereo(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw, void* user) {
    return render_pair(cpu, plan, draw, user, 0, 0, NULL);
}

int psx_mod_render_local_pair(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw, void* user) {
    return render_pair(cpu, plan, draw, user, 1, 0, NULL);
}

uint64_t psx_mod_prepare_local_pair(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw, void* user) {
    uint64_t handle = 0;
    return render_pair(cpu, plan, draw, user, 1, 1, &handle) ? handle : 0;
}

int psx_mod_commit_prepared_local_pair(uint64_t handle) {
    if (!handle || handle != s_prepared.handle) return 0;
    /* A commit that cannot be made now drops the pair: it would be stale by
     * the time another could be. */
    if (s_busy || g_psx_guest_time_frozen) {
        drop_parked();
        return 0;
    }
    const uint64_t now = psx_get_cycle_count();
    const uint64_t limit = s_prepared.cycle + 4ull * g_psx_vblank_cycles;
    if (s_prepared.cycle <= now && now <= limit && transaction_status(3) == 0 && gl()->parked_publish &&
        gl()->parked_publish(handle, s_prepared.pair_id, now, (const int32_t(*)[3])s_prepared.views)) {
        ++s_st.pairs;
        s_st.last_pair_id = s_prepared.pair_id;
        s_st.last_guest_cycle = now;
        note_policy(s_prepared.cost_ms, now_ms(), 1);
        memset(&s_prepared, 0, sizeof s_prepared);
        return 1;
    }
    drop_parked();
    return 0;
}

void psx_mod_cancel_prepared_local_pair(uint64_t handle) {
    if (handle && handle == s_prepared.handle) drop_parked();
}

int psx_mod_render_capture_rgba_pair(CPUState* cpu, const RenderPassPlan* plan, RenderPassDrawFn draw,
                                     void* user_left, void* user_right, void* out, uint32_t out_bytes) {
    if (s_busy || !cpu || !plan || !draw || !user_left || !user_right || !out || plan->struct_size < 16 || !plan->w ||
        !plan->h ||
        (uint32_t)plan->x + plan->w > 1024u || (uint32_t)plan->y + plan->h > 512u ||
        (uint64_t)out_bytes < (uint64_t)plan->w * plan->h * 8u || transaction_status(1) != 0) {
        return 0;
    }
    if (g_overlay_flush_pending_cycles) g_overlay_flush_pending_cycles();
    const uint64_t t0 = render_perf_ticks();
    render_pass_next_pair_request();
    s_busy = 1;
    stage_reset();
    const uint64_t cycle0 = psx_cycle_count, stores0 = g_guest_store_count;
    render_pass_set_capture_mode(1);
    render_pass_baseline_clear();
    const RenderPassPlan eye_plan = {16, 0, plan->x, plan->y, plan->w, plan->h};
    int ok = render_transaction(cpu, &eye_plan, draw, user_left, RENDER_TX_LEFT_EYE);
    if (psx_cycle_count != cycle0 || g_guest_store_count != stores0) render_pass_baseline_clear();
    if (ok) ok = render_transaction(cpu, &eye_plan, draw, user_right, RENDER_TX_RIGHT_EYE);
    render_pass_set_capture_mode(0);
    render_pass_baseline_clear();
    /* The capture's own figures go to whatever record is open: the eyes
     * themselves are not traced. */
    const uint64_t t_eyes = render_perf_ticks();
    render_stereo_trace_stage(STAGE_HUD_DRAW, ticks_ms(t0, t_eyes) * 1000.0);
    if (ok) ok = gl()->readback_pair ? gl()->readback_pair(plan->w, plan->h, out) : 0;
    const uint64_t t_read = render_perf_ticks();
    render_stereo_trace_stage(STAGE_HUD_READBACK, ticks_ms(t_eyes, t_read) * 1000.0);
    stage_reset();
    s_busy = 0;
    render_stereo_trace_stage(STAGE_HUD_CAPTURE, ticks_ms(t0, render_perf_ticks()) * 1000.0);
    return ok;
}

int psx_mod_render_stereo_status(void) { return s_busy ? 6 : transaction_status(1); }

void render_stereo_get_stats(RenderStereoStats* out) {
    if (!out) return;
    *out = s_st;
    StereoShedPolicy* p = policy();
    const uint64_t now = now_ms();
    out->shed_streak_ms = stereo_shed_policy_streak_ms(p, now);
    out->last_pair_age_ms = stereo_shed_policy_pair_age_ms(p, now);
}

int psx_mod_stereo_set_budget_ms(double ms) {
    /* A value outside the range (0 among them) unsets the mod's budget: the
     * period's budget serves again. */
    const int ok = ms > 0.0 && ms < 1000.0;
    s_mod_budget = ok ? ms : 0.0;
    return ok;
}

void psx_mod_stereo_reset_budget(void) {
    stereo_shed_policy_reset(policy());
    ++s_st.budget_resets;
    s_geometry.valid = 0;
    s_mod_budget = 0.0;
}

int psx_mod_set_stereo_presentation(uint32_t mode) {
    return mode <= 1 ? gl_renderer_stereo_set_presentation(mode) : 0;
}

int psx_mod_set_local_pair_presentation(int on) { return gl_renderer_local_pair_set_presentation(on ? 1u : 0u); }

int psx_mod_set_local_pair_wide_presentation(void) { return gl_renderer_local_pair_set_presentation(2u); }

void render_stereo_set_clock(uint64_t (*fn)(void)) { s_clock = fn; }

void render_stereo_set_ticks(uint64_t (*ticks)(void), uint64_t frequency) {
    s_ticks = ticks;
    s_ticks_frequency = frequency;
}

uint64_t render_perf_ticks(void) { return s_ticks ? s_ticks() : gl_renderer_perf_ticks(); }
uint64_t render_perf_frequency(void) { return s_ticks ? s_ticks_frequency : gl_renderer_perf_frequency(); }

void render_stereo_reset_session(void) {
    drop_parked();
    s_busy = 0;
    memset(&s_st, 0, sizeof s_st);
    s_st.last_eye = -1;
    s_st.last_failed_eye = -1;
    stereo_shed_policy_init(&s_policy);
    stereo_shed_policy_configure_from_env(&s_policy);
    stereo_shed_policy_reset(&s_policy);
    s_policy_ready = 1;
    s_geometry.valid = 0;
    s_mod_budget = 0.0;
    s_env_budget = -1.0;
    s_have_prev_pair = 0;
    render_stereo_trace_eye(-1);
    if (gl()->stereo_reset) gl()->stereo_reset();
}

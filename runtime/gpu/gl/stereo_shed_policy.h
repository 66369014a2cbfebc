/* When stereo pairs cost more than the frames they cover, some pair requests
 * are skipped and the previous pair stays on screen; now and then one goes
 * through as a probe, to learn when the cost has come down. A small record
 * with pure functions of it and of the caller's clock (host milliseconds).
 * Every function takes a null record and then does nothing (queries 0). */
#ifndef TAMARIND_GPU_STEREO_SHED_POLICY_H
#define TAMARIND_GPU_STEREO_SHED_POLICY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct StereoShedPolicy {
    uint32_t enabled;
    double budget_ms;  /* per pair; 0 when none was set */
    double probe_ms;   /* longest streak before a probe */
    uint32_t max_streak;
    double hysteresis; /* shedding ends below budget x hysteresis */
    double avg_ms;     /* moving average of the pair cost */
    uint32_t shedding;
    uint32_t probe_pending;
    uint32_t streak_sheds;
    uint64_t streak_start_ms;
    uint64_t last_pair_ms;
    uint32_t has_pair;
    uint64_t pairs_noted;
    uint64_t total_sheds;
} StereoShedPolicy;

void stereo_shed_policy_init(StereoShedPolicy* p);
/* PSX_STEREO_SHED, _PROBE_MS, _MAX_STREAK and _HYSTERESIS; an unset switch
 * leaves its field alone. */
void stereo_shed_policy_configure_from_env(StereoShedPolicy* p);
void stereo_shed_policy_set_budget(StereoShedPolicy* p, double ms);
/* Forgets what was learnt; configuration, the last pair and total_sheds stay. */
void stereo_shed_policy_reset(StereoShedPolicy* p);
/* 1: skip this pair; 0: render it. */
int stereo_shed_policy_should_shed(StereoShedPolicy* p, uint64_t now_ms);
/* The cost of a rendered pair (a probe's cost replaces the average). */
void stereo_shed_policy_note_pair(StereoShedPolicy* p, double cost_ms, uint64_t now_ms, int published);
uint32_t stereo_shed_policy_streak_sheds(const StereoShedPolicy* p);
/* How long the streak has run, saturated at 0xFFFFFFFF; 0 when none runs. */
uint32_t stereo_shed_policy_streak_ms(const StereoShedPolicy* p, uint64_t now_ms);
double stereo_shed_policy_avg_ms(const StereoShedPolicy* p);
uint64_t stereo_shed_policy_pair_age_ms(const StereoShedPolicy* p, uint64_t now_ms);

#ifdef __cplusplus
}
#endif

#endif

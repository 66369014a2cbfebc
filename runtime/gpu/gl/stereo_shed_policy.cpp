// The stereo shedding policy: a streak of skipped pairs while the average pair
// cost is over budget, a probe pair at the end of each streak.
#include "runtime/gpu/gl/stereo_shed_policy.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/c_locale_number.h"
#include "runtime/core/switches.h"

namespace {

// A leading floating-point number as strtod reads it (decimal, exponent,
// hexadecimal, "inf"; past the double range its limit), in the C locale;
// false when none is there or it is not a number.
bool leading_double(const char* text, double* out) {
    char* end = nullptr;
    const double v = Tamarind::platform::c_locale_strtod(text, &end);
    if (end == text || std::isnan(v)) return false;
    *out = v;
    return true;
}

double clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

extern "C" {

void stereo_shed_policy_init(StereoShedPolicy* p) {
    if (!p) return;
    *p = StereoShedPolicy{};
    p->enabled = 1;
    p->probe_ms = 250.0;
    p->max_streak = 8;
    p->hysteresis = 0.9;
}

void stereo_shed_policy_configure_from_env(StereoShedPolicy* p) {
    if (!p) return;
    if (const char* v = psx_switch(PSX_SW_STEREO_SHED)) p->enabled = v[0] != '\0' && v[0] != '0';
    double d = 0;
    if (const char* v = psx_switch(PSX_SW_STEREO_SHED_PROBE_MS)) {
        p->probe_ms = leading_double(v, &d) ? clamp(d, 10.0, 5000.0) : 10.0;
    }
    if (const char* v = psx_switch(PSX_SW_STEREO_SHED_MAX_STREAK)) {
        const long long n = std::strtoll(v, nullptr, 0);
        p->max_streak = static_cast<uint32_t>(n < 1 ? 1 : (n > 240 ? 240 : n));
    }
    if (const char* v = psx_switch(PSX_SW_STEREO_SHED_HYSTERESIS)) {
        p->hysteresis = leading_double(v, &d) ? clamp(d, 0.5, 1.0) : 0.5;
    }
}

void stereo_shed_policy_set_budget(StereoShedPolicy* p, double ms) {
    if (p) p->budget_ms = ms > 0 && std::isfinite(ms) ? ms : 0.0;
}

void stereo_shed_policy_reset(StereoShedPolicy* p) {
    if (!p) return;
    p->avg_ms = 0;
    p->shedding = 0;
    p->probe_pending = 0;
    p->streak_sheds = 0;
    p->streak_start_ms = 0;
    p->pairs_noted = 0;
}

int stereo_shed_policy_should_shed(StereoShedPolicy* p, uint64_t now_ms) {
    if (!p || !p->enabled) return 0;
    if (p->avg_ms > p->budget_ms) {
        if (!p->shedding) {
            p->shedding = 1;
            p->streak_start_ms = now_ms;
            p->streak_sheds = 0;
        }
    } else if (p->avg_ms < p->budget_ms * p->hysteresis) {
        p->shedding = 0;
        p->streak_sheds = 0;
        return 0;
    } else if (!p->shedding) {
        return 0;  // inside the band: neither starts nor ends a streak
    }
    const uint64_t elapsed = now_ms >= p->streak_start_ms ? now_ms - p->streak_start_ms : 0;
    if (p->streak_sheds < p->max_streak && static_cast<double>(elapsed) < std::trunc(p->probe_ms)) {
        p->total_sheds++;
        p->streak_sheds++;
        return 1;
    }
    p->probe_pending = 1;
    p->streak_sheds = 0;
    p->streak_start_ms = now_ms;
    return 0;
}

void stereo_shed_policy_note_pair(StereoShedPolicy* p, double cost_ms, uint64_t now_ms, int published) {
    if (!p) return;
    if (!(cost_ms > 0) || !std::isfinite(cost_ms)) cost_ms = cost_ms > 0 ? 1e300 : 0.0;
    if (p->probe_pending) {
        p->avg_ms = cost_ms;
        p->probe_pending = 0;
        if (cost_ms <= p->budget_ms) {
            p->shedding = 0;
            p->streak_sheds = 0;
        }
    } else {
        p->avg_ms = p->pairs_noted == 0 ? cost_ms : cost_ms * 0.1 + p->avg_ms * 0.9;
    }
    p->pairs_noted++;
    if (published) {
        p->last_pair_ms = now_ms;
        p->has_pair = 1;
    }
}

uint32_t stereo_shed_policy_streak_sheds(const StereoShedPolicy* p) { return p ? p->streak_sheds : 0; }

uint32_t stereo_shed_policy_streak_ms(const StereoShedPolicy* p, uint64_t now_ms) {
    if (!p || !p->shedding || now_ms < p->streak_start_ms) return 0;
    const uint64_t d = now_ms - p->streak_start_ms;
    return d > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(d);
}

double stereo_shed_policy_avg_ms(const StereoShedPolicy* p) { return p ? p->avg_ms : 0.0; }

uint64_t stereo_shed_policy_pair_age_ms(const StereoShedPolicy* p, uint64_t now_ms) {
    if (!p || !p->has_pair || now_ms < p->last_pair_ms) return 0;
    return now_ms - p->last_pair_ms;
}

}  // extern "C"

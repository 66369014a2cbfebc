/* The audio shadow: a float mix of the voices with cubic interpolation, and
 * the verifier that lets it replace the canonical mix only while the two
 * agree in loudness and shape. */
#include "runtime/spu/spu_shadow.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/core/switches.h"
#include "runtime/spu/spu.h"

static int s_cfg;
static int s_enabled = -1;
static float shadow_l[2048], shadow_r[2048];
static int s_cd_bypass;
static uint64_t s_cd_consumed;
static ShadowVerifier s_verifier;
static SpuShadowInfo s_info;

void spu_shadow_set_enabled(int on) {
    s_cfg = on != 0;
    s_enabled = -1;
}

int spu_shadow_enabled(void) {
    if (s_enabled < 0) {
        const char* v = psx_switch(PSX_SW_AUDIO_SHADOW);
        if (v) s_enabled = v[0] && strchr("1yYtToO", v[0]) != 0;
        else s_enabled = s_cfg;
    }
    return s_enabled;
}

void spu_shadow_forget_setting(void) {
    s_cfg = 0;
    s_enabled = -1;
    memset(shadow_l, 0, sizeof shadow_l);
    memset(shadow_r, 0, sizeof shadow_r);
}

void shadow_verifier_init(ShadowVerifier* v) {
    memset(v, 0, sizeof *v);
    v->gain = 1.0f;
    v->required = 1;
}

void spu_shadow_reset(void) {
    s_cd_bypass = 0;
    s_cd_consumed = 0;
    shadow_verifier_init(&s_verifier);
    memset(&s_info, 0, sizeof s_info);
    s_info.enabled = (uint32_t)spu_shadow_enabled();
    s_info.gain = 1.0f;
}

void spu_shadow_get_info(SpuShadowInfo* out) {
    if (out) *out = s_info;
}

/* ---- Verifier ---------------------------------------------------------------- */

static double mean_of(const float (*pts)[2], int ch, int from, int count) {
    double s = 0;
    for (int i = 0; i < count; ++i) s += pts[from + i][ch];
    return s / count;
}

/* Pearson coefficient of canonical points 56..1023 against shadow points
 * lag..lag+967 on one channel; counted only when both spreads are not zero. */
static int pearson(const ShadowVerifier* v, int ch, int lag, double* out) {
    const int n = 968;
    double mc = mean_of(v->canon, ch, 56, n), ms = mean_of(v->shadow, ch, lag, n);
    double sxy = 0, sxx = 0, syy = 0;
    for (int i = 0; i < n; ++i) {
        double x = v->canon[56 + i][ch] - mc, y = v->shadow[lag + i][ch] - ms;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    if (!(sxx > 1e-12 && syy > 1e-12)) return 0;
    *out = sxy / sqrt(sxx * syy);
    return 1;
}

static void judge_calibration(ShadowVerifier* v, double ratio) {
    if (ratio >= 0.85 && ratio <= 1.15) return;
    if (ratio < 0.2 || ratio > 5.0 || v->cal_attempts >= 6) return;
    v->cal_ratio[v->cal_attempts % 3] = (float)ratio;
    v->cal_attempts++;
    if (v->cal_attempts < 3) return;
    double mean = (v->cal_ratio[0] + v->cal_ratio[1] + v->cal_ratio[2]) / 3.0;
    for (int i = 0; i < 3; ++i) {
        if (fabs(v->cal_ratio[i] / mean - 1.0) >= 0.1) return;
    }
    double g = v->gain / mean;
    v->gain = (float)(g < 0.25 ? 0.25 : g > 4.0 ? 4.0 : g);
    v->calibrated = 1;
    v->strikes = 0;
}

int shadow_verifier_judge(ShadowVerifier* v, float cl, float cr, float sl, float sr) {
    const float x[4] = {cl, cr, sl, sr};
    for (int i = 0; i < 4; ++i) v->env[i] += 0.0075f * (fabsf(x[i]) - v->env[i]);
    if (++v->decimation < 64) return 0;
    v->decimation = 0;
    v->canon[v->points][0] = v->env[0];
    v->canon[v->points][1] = v->env[1];
    v->shadow[v->points][0] = v->env[2];
    v->shadow[v->points][1] = v->env[3];
    if (++v->points < SHADOW_POINTS) return 0;
    v->points = 0;

    double lc = (mean_of(v->canon, 0, 0, SHADOW_POINTS) + mean_of(v->canon, 1, 0, SHADOW_POINTS)) / 2.0;
    if (lc < 0.002) return 0;
    double ratio = ((mean_of(v->shadow, 0, 0, SHADOW_POINTS) + mean_of(v->shadow, 1, 0, SHADOW_POINTS)) / 2.0) / lc;

    double var = 0;
    for (int ch = 0; ch < 2; ++ch) {
        double m = mean_of(v->canon, ch, 0, SHADOW_POINTS);
        for (int i = 0; i < SHADOW_POINTS; ++i) var += (v->canon[i][ch] - m) * (v->canon[i][ch] - m);
    }
    var /= SHADOW_POINTS;
    double corr = 0;
    int counted_any = 0;
    if (var <= 1e-10) {
        corr = 1.0;
        counted_any = 1;
    } else {
        for (int lag = 56; lag >= 0; lag -= 2) {
            double sum = 0, c;
            int counted = 0;
            for (int ch = 0; ch < 2; ++ch) {
                if (pearson(v, ch, lag, &c)) {
                    sum += c;
                    counted++;
                }
            }
            if (!counted) continue;
            double value = sum / counted;
            if (!counted_any || value > corr) corr = value;
            counted_any = 1;
        }
    }
    v->correlation = (float)corr;
    v->level_ratio = (float)ratio;
    if (counted_any && !v->calibrated && corr >= 0.7) {
        uint32_t before = v->cal_attempts;
        uint8_t was = v->calibrated;
        judge_calibration(v, ratio);
        if (v->cal_attempts != before || v->calibrated != was) return 0;
    }
    if (ratio >= 0.55 && ratio <= 1.6 && corr >= 0.5) {
        if (v->active) {
            if (v->strikes > 0) v->strikes--;
        } else if (++v->good_windows >= v->required) {
            v->active = 1;
            v->strikes = 0;
        }
        return 1;
    }
    if (!v->active) {
        v->good_windows = 0;
    } else if (++v->strikes >= 3) {
        snprintf(v->reason, sizeof v->reason,
                 "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)", corr,
                 ratio);
        v->required = v->required * 2 > 16 ? 16 : v->required * 2;
        v->active = 0;
        v->good_windows = 0;
        v->strikes = 0;
        v->degrades++;
    }
    return 2;
}

/* ---- Chunks -------------------------------------------------------------------- */

static float cubic(const SpuTapVoice* e) {
    float x0 = e->x[0], x1 = e->x[1], x2 = e->x[2], x3 = e->x[3], t = e->frac;
    float a = -0.5f * x0 + 1.5f * x1 - 1.5f * x2 + 0.5f * x3;
    float b = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
    float c = 0.5f * (x2 - x0);
    return (((a * t + b) * t + c) * t + x1) * (float)e->env / 32768.0f;
}

static int cd_audio_in_use(void) {
    SpuDebugInfo d;
    spu_debug_info(&d);
    uint64_t consumed = d.cd_push_frames - d.cd_frames;
    if (d.cd_frames == 0 && consumed == s_cd_consumed) return 0;
    s_cd_consumed = consumed;
    if (!(d.spucnt & 1u)) return 0;
    if (!s_cd_bypass) {
        shadow_verifier_init(&s_verifier);
        s_info.active = 0;
        s_info.correlation = s_info.level_ratio = 0;
        s_info.gain = 1.0f;
        snprintf(s_info.message, sizeof s_info.message, "%s", "CD/XA input uses the complete canonical mix");
        fputs("[spu_shadow] CD/XA input: canonical mix immediately\n", stderr);
    }
    s_cd_bypass = 1;
    return 1;
}

static int16_t to_sample(float v) {
    float x = v * 32768.0f;
    if (x != x) return 0; /* a NaN has no value to convert: silence */
    if (x >= 32767.0f) return 32767;
    if (x <= -32768.0f) return -32768;
    return (int16_t)x; /* truncated toward zero */
}

void spu_shadow_to_samples(const float* left, const float* right, int16_t* out, uint32_t frames) {
    uint32_t i = 0;
#if defined(__SSE2__)
    /* Eight frames at a time: a NaN lane is made 0 first (the scalar form's
     * silence; the clamp would take it to the largest sample), the clamp
     * before the conversion makes the saturation the scalar form's, the pack
     * only narrows. */
    const __m128 scale = _mm_set1_ps(32768.0f), hi = _mm_set1_ps(32767.0f), lo = _mm_set1_ps(-32768.0f);
    for (; i + 8 <= frames; i += 8) {
        __m128i l[2], r[2];
        for (int h = 0; h < 2; ++h) {
            __m128 lv = _mm_mul_ps(_mm_loadu_ps(left + i + 4 * h), scale);
            __m128 rv = _mm_mul_ps(_mm_loadu_ps(right + i + 4 * h), scale);
            lv = _mm_and_ps(lv, _mm_cmpord_ps(lv, lv));
            rv = _mm_and_ps(rv, _mm_cmpord_ps(rv, rv));
            l[h] = _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(lv, hi), lo));
            r[h] = _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(rv, hi), lo));
        }
        const __m128i lw = _mm_packs_epi32(l[0], l[1]), rw = _mm_packs_epi32(r[0], r[1]);
        _mm_storeu_si128((__m128i*)(out + 2 * i), _mm_unpacklo_epi16(lw, rw));
        _mm_storeu_si128((__m128i*)(out + 2 * i + 8), _mm_unpackhi_epi16(lw, rw));
    }
#endif
    for (; i < frames; ++i) {
        out[2 * i] = to_sample(left[i]);
        out[2 * i + 1] = to_sample(right[i]);
    }
}

void spu_shadow_process(int16_t* chunk, int count) {
    if (!spu_shadow_enabled() || !chunk || count <= 0) return;
    if (cd_audio_in_use()) return;
    s_cd_bypass = 0;
    uint32_t n = spu_shadow_tap_count();
    if ((uint32_t)count < n) n = (uint32_t)count;
    const SpuTapFrame* tap = (const SpuTapFrame*)spu_shadow_tap_buffer();
    if (!tap || n == 0) return;
    float gain = s_verifier.gain;
    for (uint32_t i = 0; i < n; ++i) {
        const SpuTapFrame* f = &tap[i];
        float l = 0, r = 0;
        if (f->enabled) {
            float sum_l = 0, sum_r = 0;
            for (int v = 0; v < 48; ++v) {
                const SpuTapVoice* e = &f->v[v];
                if (!e->active) continue;
                float s = cubic(e);
                sum_l += s * e->vol_l / 16384.0f;
                sum_r += s * e->vol_r / 16384.0f;
            }
            l = f->main_l / 16384.0f * sum_l;
            r = f->main_r / 16384.0f * sum_r;
        }
        shadow_l[i] = l * gain / 32768.0f;
        shadow_r[i] = r * gain / 32768.0f;
    }
    int was_active = s_verifier.active;
    for (uint32_t i = 0; i < n; ++i) {
        shadow_verifier_judge(&s_verifier, chunk[2 * i] / 32768.0f, chunk[2 * i + 1] / 32768.0f, shadow_l[i],
                              shadow_r[i]);
    }
    s_info.enabled = 1;
    s_info.active = s_verifier.active;
    s_info.degrades = s_verifier.degrades;
    s_info.correlation = s_verifier.correlation;
    s_info.level_ratio = s_verifier.level_ratio;
    s_info.gain = s_verifier.gain;
    if (was_active && !s_verifier.active && s_verifier.reason[0]) {
        snprintf(s_info.message, sizeof s_info.message, "%s", s_verifier.reason);
        fprintf(stderr, "[spu_shadow] DEGRADED: reverting to canon SPU mix \xe2\x80\x94 %s\n", s_verifier.reason);
        s_verifier.reason[0] = 0;
    }
    if (s_verifier.active) spu_shadow_to_samples(shadow_l, shadow_r, chunk, n);
}

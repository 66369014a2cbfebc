/* The host audio resampling buffer with dynamic rate control. */
#include "host/audio/rab_buffer.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

static const double k_pi = 3.14159265358979323846;

void rab_config_defaults(RabConfig* cfg) {
    if (!cfg) return;
    cfg->channels = 2;
    cfg->in_rate = 48000.0;
    cfg->out_rate = 48000.0;
    cfg->taps = 32;
    cfg->phases = 512;
    cfg->target_ms = 180.0;
    cfg->max_ms = 280.0;
    cfg->kp = 0.02;
    cfg->ki = 0.0;
    cfg->max_adjust = 0.005;
    cfg->error_filter_ms = 75.0;
    cfg->slew_pct_per_s = 0.75;
    cfg->deadband_ms = 1.0;
}

int rab_init(RabBuffer* rab, const RabConfig* cfg) {
    if (!rab || !cfg) return 1;
    if (cfg->channels != 1 && cfg->channels != 2) return 2;
    if (cfg->taps < 4 || cfg->taps % 2) return 3;
    if (cfg->phases < 16) return 4;
    if (!(cfg->in_rate > 0) || !(cfg->out_rate > 0)) return 5;
    memset(rab, 0, sizeof *rab);
    rab->cfg = *cfg;
    int taps = cfg->taps, phases = cfg->phases, half = taps / 2;
    rab->half_taps = half;
    rab->table = (float*)malloc((size_t)phases * (size_t)taps * sizeof(float));
    if (!rab->table) return 6;
    double ratio = cfg->out_rate / cfg->in_rate;
    double fc = 0.92 * (ratio < 1.0 ? ratio : 1.0);
    for (int p = 0; p < phases; ++p) {
        double v = (double)p / phases, sum = 0;
        float* row = rab->table + (size_t)p * (size_t)taps;
        for (int k = 0; k < taps; ++k) {
            double d = (double)(k + 1 - half) - v;
            double q = d / half;
            double w = (q > -1.0 && q < 1.0) ? 0.42 - 0.5 * cos(k_pi * (q + 1.0)) + 0.08 * cos(2.0 * k_pi * (q + 1.0))
                                             : 0.0;
            double x = d * fc;
            double sinc = fabs(x) < 1e-9 ? fc : fc * sin(k_pi * x) / (k_pi * x);
            row[k] = (float)(w * sinc);
            sum += row[k];
        }
        if (sum > 1e-12) {
            for (int k = 0; k < taps; ++k) row[k] = (float)(row[k] / sum);
        }
    }
    double hold = 40.0 + cfg->target_ms > cfg->max_ms ? 40.0 + cfg->target_ms : cfg->max_ms;
    rab->ring_frames = (uint64_t)floor(hold * cfg->in_rate / 1000.0) + (uint64_t)taps + 2u;
    rab->ring = (float*)calloc((size_t)rab->ring_frames * (size_t)cfg->channels, sizeof(float));
    if (!rab->ring) {
        free(rab->table);
        rab->table = 0;
        return 7;
    }
    rab->read_pos = half - 1;
    rab->step = cfg->in_rate / cfg->out_rate;
    return 0;
}

void rab_free(RabBuffer* rab) {
    if (!rab) return;
    free(rab->table);
    free(rab->ring);
    rab->table = 0;
    rab->ring = 0;
}

static double fill_frames(const RabBuffer* rab) {
    double f = (double)rab->write_pos - rab->read_pos;
    return f > 0 ? f : 0;
}

double rab_fill_ms(const RabBuffer* rab) { return fill_frames(rab) * 1000.0 / rab->cfg.in_rate; }

double rab_push(RabBuffer* rab, const int16_t* frames, int count) {
    int ch = rab->cfg.channels;
    for (int i = 0; i < count; ++i) {
        if (fill_frames(rab) >= (double)(rab->ring_frames - 1u)) {
            rab->read_pos += 1.0;
            rab->overflow_frames++;
        }
        float x[2];
        for (int c = 0; c < ch; ++c) x[c] = frames[i * ch + c] / 32768.0f;
        if (rab->fade_left > 0) {
            float t = 1.0f - (float)rab->fade_left / (float)rab->fade_len;
            for (int c = 0; c < ch; ++c) x[c] = (x[c] - rab->fade_from[c]) * t + rab->fade_from[c];
            rab->fade_left--;
        }
        float* slot = rab->ring + (size_t)(rab->write_pos % rab->ring_frames) * (size_t)ch;
        for (int c = 0; c < ch; ++c) slot[c] = x[c];
        rab->write_pos++;
    }
    rab->frames_pushed += (uint64_t)(count > 0 ? count : 0);
    return fill_frames(rab);
}

static double clampd(double x, double lo, double hi) { return x < lo ? lo : x > hi ? hi : x; }

static void rate_control(RabBuffer* rab, int count) {
    const RabConfig* c = &rab->cfg;
    double fill_ms = rab_fill_ms(rab);
    rab->last_fill_ms = fill_ms;
    if (!rab->primed && fill_ms >= c->target_ms) rab->primed = 1;
    double dt_ms = clampd(count * 1000.0 / c->out_rate, 0.1, 100.0), dt_s = dt_ms / 1000.0;
    double err = 0;
    if (!(fill_ms > c->target_ms - c->deadband_ms && fill_ms < c->target_ms + c->deadband_ms)) {
        err = (fill_ms - c->target_ms) / c->target_ms;
    }
    rab->filtered_error += dt_ms / (c->error_filter_ms + dt_ms) * (err - rab->filtered_error);
    double u = c->kp * rab->filtered_error + rab->integral;
    if ((u >= -c->max_adjust && u <= c->max_adjust) || (u > c->max_adjust && rab->filtered_error < 0) ||
        (u < -c->max_adjust && rab->filtered_error > 0)) {
        rab->integral = clampd(rab->integral + c->ki * dt_s * rab->filtered_error, -c->max_adjust, c->max_adjust);
    }
    u = clampd(u, -c->max_adjust, c->max_adjust);
    double s = c->slew_pct_per_s / 100.0 * dt_s;
    rab->adjust += clampd(u - rab->adjust, -s, s);
    rab->last_adjust = rab->adjust;
    rab->step = c->in_rate / c->out_rate * (1.0 + rab->adjust);
}

void rab_pull(RabBuffer* rab, int16_t* out, int count) {
    /* No frames still measures the fill; a negative count is no request. */
    if (count < 0) return;
    rate_control(rab, count);
    int ch = rab->cfg.channels, taps = rab->cfg.taps, phases = rab->cfg.phases, half = rab->half_taps;
    double ramp = 1.0 / (rab->cfg.out_rate * 0.003);
    for (int n = 0; n < count; ++n) {
        double target = 0;
        if (rab->primed) {
            double fi = floor(rab->read_pos);
            int64_t i = (int64_t)fi;
            if (i + half < (int64_t)rab->write_pos) {
                int64_t base = i - half;
                if (base >= -1) {
                    int phase = (int)floor((rab->read_pos - fi) * phases);
                    if (phase > phases - 1) phase = phases - 1;
                    const float* row = rab->table + (size_t)phase * (size_t)taps;
                    uint64_t start = (uint64_t)(base + 1) % rab->ring_frames;
                    float acc[2] = {0, 0};
                    for (int k = 0; k < taps; ++k) {
                        uint64_t at = start + (uint64_t)k;
                        if (at >= rab->ring_frames) at -= rab->ring_frames;
                        const float* f = rab->ring + at * (uint64_t)ch;
                        for (int c = 0; c < ch; ++c) acc[c] += f[c] * row[k];
                    }
                    for (int c = 0; c < ch; ++c) rab->last_out[c] = acc[c];
                    rab->read_pos += rab->step;
                    target = 1;
                }
            } else {
                rab->underruns++;
                rab->primed = 0;
            }
        }
        if (rab->gain < target) rab->gain = rab->gain + ramp > target ? target : rab->gain + ramp;
        else if (rab->gain > target) rab->gain = rab->gain - ramp < target ? target : rab->gain - ramp;
        for (int c = 0; c < ch; ++c) {
            double v = round((double)rab->last_out[c] * rab->gain * 32768.0);
            out[n * ch + c] = (int16_t)clampd(v, -32768.0, 32767.0);
        }
    }
    rab->frames_pulled += (uint64_t)count;
}

int rab_resume_after_sink(RabBuffer* rab) {
    int fade = 0;
    if (rab->primed && floor(rab->read_pos) + rab->half_taps < (double)rab->write_pos && rab->write_pos > 0) {
        int ch = rab->cfg.channels;
        const float* last = rab->ring + (size_t)((rab->write_pos - 1u) % rab->ring_frames) * (size_t)ch;
        for (int c = 0; c < ch; ++c) rab->fade_from[c] = last[c];
        fade = (int)floor(0.003 * rab->cfg.in_rate);
        if (fade < 1) fade = 1;
        rab->fade_len = rab->fade_left = fade;
    } else {
        rab->primed = 0;
    }
    rab->integral = rab->adjust = rab->filtered_error = 0;
    rab->step = rab->cfg.in_rate / rab->cfg.out_rate;
    return fade;
}

void rab_get_stats(const RabBuffer* rab, RabStats* out) {
    if (!rab || !out) return;
    out->frames_pushed = rab->frames_pushed;
    out->frames_pulled = rab->frames_pulled;
    out->underruns = rab->underruns;
    out->overflow_frames = rab->overflow_frames;
    out->fill_ms = rab->last_fill_ms;
    out->adjust = rab->last_adjust;
}

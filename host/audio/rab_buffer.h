/* The host audio resampling buffer: the emulation thread pushes 16-bit frames
 * at the sound processor's rate, the audio device's thread pulls them at the
 * device's rate through a windowed-sinc filter, and a slowly moving rate
 * correction (dynamic rate control) keeps the fill near a target so that the
 * guest clock and the device clock never drift apart audibly. Callers hold
 * the audio device's lock around push, pull, resume and reads of the state
 * (not around init and free). */
#ifndef TAMARIND_HOST_RAB_BUFFER_H
#define TAMARIND_HOST_RAB_BUFFER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RabConfig {
    int channels;          /* 1 or 2 */
    double in_rate;        /* Hz of the pushed frames */
    double out_rate;       /* Hz of the pulled frames */
    int taps;              /* filter length; even, at least 4 */
    int phases;            /* sub-sample positions of the filter table; at least 16 */
    double target_ms;      /* fill the rate control steers to */
    double max_ms;         /* latency the ring must hold */
    double kp, ki;         /* proportional and integral gains */
    double max_adjust;     /* limit of the rate correction */
    double error_filter_ms; /* time constant of the error smoothing */
    double slew_pct_per_s; /* fastest change of the correction, percent per second */
    double deadband_ms;    /* fill error treated as zero */
} RabConfig;

typedef struct RabStats {
    uint64_t frames_pushed, frames_pulled, underruns, overflow_frames;
    double fill_ms, adjust;
} RabStats;

typedef struct RabBuffer {
    RabConfig cfg;
    int half_taps;
    float* table; /* phases x taps */
    float* ring;  /* ring_frames x channels */
    uint64_t ring_frames;
    uint64_t write_pos;
    double read_pos, step;
    double filtered_error, integral, adjust;
    double gain;
    int primed;
    float last_out[2];
    float fade_from[2];
    int fade_left, fade_len;
    uint64_t frames_pushed, frames_pulled, underruns, overflow_frames;
    double last_fill_ms, last_adjust;
} RabBuffer;

/* 48,000 Hz both ways, 180 ms target, the other values as the host uses them. */
void rab_config_defaults(RabConfig* cfg);
/* 0 success; 1 null argument, 2 channels not 1 or 2, 3 taps below 4 or odd,
 * 4 phases below 16, 5 a rate not positive, 6 and 7 allocation failures. */
int rab_init(RabBuffer* rab, const RabConfig* cfg);
void rab_free(RabBuffer* rab);
double rab_fill_ms(const RabBuffer* rab);
/* Appends count interleaved frames; answers the fill in frames after it. */
double rab_push(RabBuffer* rab, const int16_t* frames, int count);
/* Produces count interleaved frames. */
void rab_pull(RabBuffer* rab, int16_t* out, int count);
/* Prepares a click-free resumption after a stretch of discarded audio;
 * answers the fade length in frames (0 when none). */
int rab_resume_after_sink(RabBuffer* rab);
void rab_get_stats(const RabBuffer* rab, RabStats* out);

#ifdef __cplusplus
}
#endif

#endif

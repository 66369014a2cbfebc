/* The audio shadow: an optional high-quality mix of the voices (32-bit float,
 * cubic interpolation) computed beside the canonical one from the per-voice
 * data the mixer records in its tap. A verifier compares the loudness
 * envelopes of both mixes over windows of 65,536 frames; only while the
 * shadow has passed does it replace the canonical samples. CD or XA input
 * always keeps the canonical mix (the shadow holds voices only). */
#ifndef TAMARIND_SPU_SHADOW_H
#define TAMARIND_SPU_SHADOW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One voice of one frame in the mixer's tap (20 bytes). */
typedef struct SpuTapVoice {
    int16_t x[4]; /* x[n-1], x[n], x[n+1], x[n+2] of the decoded block, clamped to it */
    float frac;   /* phase / 4096 */
    uint16_t env; /* envelope level used for the frame's sample */
    int16_t vol_l, vol_r; /* halved */
    uint8_t active;       /* a playing voice filled the entry this frame */
    uint8_t unused;
} SpuTapVoice;

/* One frame of the tap (968 bytes): guest voices 0..23, private voices
 * 0..23, the main volume (halved) and whether the processor was enabled. */
typedef struct SpuTapFrame {
    SpuTapVoice v[48];
    int16_t main_l, main_r;
    uint32_t enabled;
} SpuTapFrame;

#define SHADOW_POINTS 1024
#define SHADOW_REASON_BYTES 160

typedef struct ShadowVerifier {
    float env[4]; /* canonical left, right, shadow left, right */
    float canon[SHADOW_POINTS][2];
    float shadow[SHADOW_POINTS][2];
    uint32_t points;
    uint32_t decimation;
    uint32_t strikes;
    float gain;
    uint8_t calibrated;
    float cal_ratio[3];
    uint32_t cal_attempts;
    uint8_t active;
    uint32_t required;
    uint32_t good_windows;
    uint64_t degrades;
    char reason[SHADOW_REASON_BYTES];
    float correlation, level_ratio;
} ShadowVerifier;

typedef struct SpuShadowInfo {
    uint32_t enabled; /* after a reset: the switch; 1 once a chunk went through the shadow path */
    uint32_t active;
    uint64_t degrades;
    float correlation, level_ratio, gain;
    char message[SHADOW_REASON_BYTES];
    uint8_t unused[4];
} SpuShadowInfo;

void spu_shadow_set_enabled(int on);
/* The effective switch: PSX_AUDIO_SHADOW when set (on when its first
 * character is one of 1 y Y t T o O), else the setting. Read once. */
int spu_shadow_enabled(void);
void spu_shadow_reset(void);
/* Forgets the cached switch and the setting (program start). */
void spu_shadow_forget_setting(void);
void spu_shadow_process(int16_t* chunk, int count);
void spu_shadow_get_info(SpuShadowInfo* out);
/* Shadow frames in -1..1 (left and right apart) into interleaved samples:
 * each value x 32768, truncated toward zero, saturated to 16 bits; a NaN
 * becomes 0. */
void spu_shadow_to_samples(const float* left, const float* right, int16_t* out, uint32_t frames);

void shadow_verifier_init(ShadowVerifier* v);
/* Feeds one frame: 0 no verdict, 1 a good window, 2 a bad window. */
int shadow_verifier_judge(ShadowVerifier* v, float canon_l, float canon_r, float shadow_l, float shadow_r);

#ifdef __cplusplus
}
#endif

#endif

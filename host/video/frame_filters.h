/* Two stand-alone filters for presented frames, working in place on 32-bit
 * pixels (rows of `stride` bytes): the frame blend averages each frame with
 * the previous one (the cure for sprites or fields that flicker every other
 * frame), and the flash guard softens full-screen flashes for photosensitive
 * players and counts flash reversals. Each keeps one copy of a frame. */
#ifndef TAMARIND_HOST_FRAME_FILTERS_H
#define TAMARIND_HOST_FRAME_FILTERS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RecompFrameBlend {
    uint32_t* previous; /* the previous input frame, width x height packed */
    size_t capacity;    /* pixels it can hold */
    int width;
    int height;
    int valid; /* previous holds a frame of this size */
} RecompFrameBlend;

RecompFrameBlend* recomp_frame_blend_create(void);
void recomp_frame_blend_destroy(RecompFrameBlend* fb);
/* The next frame is stored, not blended. */
void recomp_frame_blend_reset(RecompFrameBlend* fb);
/* Averages the frame with the previous one, which it then replaces; 1 when
 * it blended. */
int recomp_frame_blend_apply(RecompFrameBlend* fb, uint32_t* pixels, int width, int height, int stride);
/* A frame shown again: averaged with the stored frame, which stays; 1 when
 * it blended. */
int recomp_frame_blend_apply_holding(RecompFrameBlend* fb, uint32_t* pixels, int width, int height, int stride);

typedef struct RecompFlashGuard {
    uint32_t* buffer; /* the last shown frame */
    size_t capacity;
    int width;
    int height;
    int have_frame;
    int limit; /* largest change of a channel average per frame; 0 off */
    int shown_b, shown_g, shown_r;
    int input_b, input_g, input_r;
    int streak;         /* consecutive softened frames */
    uint32_t direction; /* of the last large jump: 0 none, 1 brighter, 255 darker */
    int hold;           /* frames of softening left after a reversal */
    uint64_t frames;
    uint64_t limited_frames;
    uint64_t flashes;
    int max_change;
} RecompFlashGuard;

typedef struct RecompFlashGuardStats {
    uint64_t frames;
    uint64_t limited_frames;
    uint64_t flashes;
    uint32_t max_change;
    uint32_t holding;
} RecompFlashGuardStats;

RecompFlashGuard* recomp_flash_guard_create(void);
void recomp_flash_guard_destroy(RecompFlashGuard* fg);
void recomp_flash_guard_set_limit(RecompFlashGuard* fg, int limit);
int recomp_flash_guard_get_limit(const RecompFlashGuard* fg);
void recomp_flash_guard_reset(RecompFlashGuard* fg);
/* 1 when the frame was softened. */
int recomp_flash_guard_apply(RecompFlashGuard* fg, uint32_t* pixels, int width, int height, size_t stride);
void recomp_flash_guard_get_stats(const RecompFlashGuard* fg, RecompFlashGuardStats* out);

/* Tests and benchmarks: 0 makes both filters take their plain loops instead
 * of the 128-bit vector loops (1, the default). */
void recomp_frame_filters_set_vector(int on);

#ifdef __cplusplus
}
#endif

#endif

/* Smallest form of the published stereo pair that the OpenXR bridge asks
 * about: whether one is valid, its id and guest cycle. The stereo
 * presentation replaces this file. */
#ifndef TAMARIND_GPU_STEREO_PAIR_LEAST_H
#define TAMARIND_GPU_STEREO_PAIR_LEAST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 with the current pair's id and guest cycle while a pair is published. */
int stereo_pair_current(uint64_t* pair_id, uint64_t* guest_cycle);
/* The current pair's eye colour texture and framebuffer with its size
 * (0 when no pair is published). */
uint32_t stereo_pair_eye(uint32_t eye, uint32_t* framebuffer, int* width, int* height);

#ifdef __cplusplus
}
#endif

#endif

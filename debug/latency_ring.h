/* Input-to-present latency: one entry per host frame with four stamps (input
 * sampled, pacing released, just before and just after the buffer swap),
 * kept for the last 4,096 frames and read back as percentiles or as a
 * per-frame timeline. Writers are the emulation thread and the render
 * thread; every word is stored atomically. */
#ifndef TAMARIND_DEBUG_LATENCY_RING_H
#define TAMARIND_DEBUG_LATENCY_RING_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { LATENCY_RING_FRAMES = 4096, LATENCY_MARK_PACED = 1, LATENCY_MARK_SWAP_BEGIN = 2, LATENCY_MARK_SWAP_END = 3 };

/* Stamps kind (1..3) into the frame's entry when it still owns it; 1 when
 * stored. */
int latency_ring_mark_frame(uint64_t frame, int kind);
/* The newest frame number (counter - 1). */
int64_t latency_ring_current_frame(void);
/* The calling thread's marks go to frame (-1: the newest frame). */
void latency_ring_replay_frame(int64_t frame);
void latency_ring_set_backend(const char* name);
/* JSON texts; the length the whole text needs (cut at size). window and
 * count <= 0 mean 240 and 120 frames. */
int latency_ring_summary_json(char* buffer, int size, int window);
int latency_ring_dump_json(char* buffer, int size, int count);
/* The clock the stamps read (ticks, ticks per second); tests install their
 * own, null puts the steady clock back. */
void latency_ring_set_clock_for_test(uint64_t (*now)(void), uint64_t frequency);
/* Tests: no frame opened, backend "?", present mode 1. */
void latency_ring_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif

/* Host time: a monotonic clock, precise sleeps, deadline waits, the frame
 * pacer. The guest's video standard, which sets the frame period, is the
 * core's (runtime/core/video_timing.h). */
#ifndef TAMARIND_HOST_TIME_H
#define TAMARIND_HOST_TIME_H

#include <stdint.h>

#include "runtime/core/video_timing.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Monotonic milliseconds. */
uint64_t psx_host_mono_ms(void);
/* Monotonic counter and its ticks per second (never 0). */
uint64_t psx_host_counter(void);
uint64_t psx_host_counter_frequency(void);

/* Sleeps about us microseconds (0 returns at once). */
void psx_host_sleep_micros(uint32_t us);
/* Sleeps ms milliseconds, at most 1,000,000 (0 returns at once). */
void psx_host_sleep_ms(uint32_t ms);

/* Waits until the counter reaches deadline, never longer than max_ticks:
 * sleeps most of the way and spins the last 300 us. Returns the ticks waited
 * (0 when nothing was waited or an argument is 0). */
uint64_t psx_host_wait_until(uint64_t deadline, uint64_t frequency, uint64_t max_ticks);
/* Microseconds a caller may sleep before deadline (200 us early; 0 when 300 us
 * or less remain). */
uint64_t psx_host_deadline_sleep_us(uint64_t now, uint64_t deadline, uint64_t frequency,
                                    uint64_t max_ticks);
/* Whole milliseconds a caller may sleep before deadline (one early). */
uint64_t frame_pacing_sleep_ms(uint64_t now, uint64_t deadline, uint64_t frequency,
                               uint64_t max_ticks);

/* Frame pacer: the next deadline in counter ticks, 0 = not started. Waits for
 * the deadline and advances it by one period; a stall of 12 periods or more
 * restarts it. */
void frame_pacer_wait(uint64_t* pacer, double period_ms);

/* No idle-wait family is chosen at build time: -1. */
int psx_build_idle_wait_configure(void);

/* The clock and sleeper the functions above use. Tests install a simulated
 * one; null restores the monotonic system clock. */
typedef struct PsxHostClock {
    uint64_t (*counter)(void);
    uint64_t frequency;
    void (*sleep_ns)(uint64_t ns);
} PsxHostClock;
void psx_host_time_set_clock(const PsxHostClock* clock);

#ifdef __cplusplus
}
#endif

#endif

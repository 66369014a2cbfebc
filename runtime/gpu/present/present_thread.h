/* The present thread: the producer draws each finished frame into one of 2 to
 * 4 swap slots and hands it over with pt_submit; the present thread presents
 * the slots in submission order through a callback, so a swap that blocks on
 * the display never stalls the producer while a slot is free. */
#ifndef TAMARIND_GPU_PRESENT_THREAD_H
#define TAMARIND_GPU_PRESENT_THREAD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PtConfig {
    int32_t slots; /* 2..4 */
    /* Binds (1) or releases (0) the present thread's context; non-zero on
     * success. Required. */
    int (*make_current)(void* user, int bind);
    /* Presents one slot; its result is handed back to the producer when the
     * slot is reused. Required. */
    uint64_t (*present)(void* user, int slot, uint64_t payload);
    /* Frees a result nobody collected. Optional. */
    void (*dispose)(void* user, uint64_t result);
    void* user;
} PtConfig;

typedef struct PtStats {
    uint64_t submits;
    uint64_t presents;
    uint64_t waits;
    uint64_t wait_ns;
    uint64_t present_ns_total;
    uint64_t longest_present_ns;
    uint32_t slots;
    uint32_t queue_high_water;
} PtStats;

/* 1 when the thread runs with its context bound. */
int pt_start(const PtConfig* config);
/* 0 when not running; otherwise presents what is queued, stops, and answers 1. */
int pt_stop(void);
int pt_running(void);
/* The producer's current slot; -1 when not running. */
int pt_current(void);
/* Queues the current slot with payload and answers the producer's new slot
 * (-1 when not running). The new slot's previous result goes to out_result
 * when given (else to dispose); out_wait_ns gets the time spent waiting for a
 * free slot. */
int pt_submit(uint64_t payload, uint64_t* out_result, uint64_t* out_wait_ns);
/* 1 when an optional extra frame may be queued without making the producer
 * wait (two slots free, nothing queued or presenting). */
int pt_optional_room(void);
void pt_drain(void);
void pt_get_stats(PtStats* out);

#ifdef __cplusplus
}
#endif

#endif

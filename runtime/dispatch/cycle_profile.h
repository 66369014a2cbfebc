/* The guest cycle profile: a sampling profiler over guest time. Installed as
 * the scheduler's cycle-sample hook, it records for every period of guest
 * cycles where the guest was (host frame, translated function last entered,
 * return address, function being dispatched, native overlay function,
 * execution engine, handler running) into a ring of the newest 0x80000
 * samples that the debug server reads or writes as CSV. Emulation thread
 * only; recording never allocates. */
#ifndef TAMARIND_DISPATCH_CYCLE_PROFILE_H
#define TAMARIND_DISPATCH_CYCLE_PROFILE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_GCP_CAPACITY 0x80000u
#define PSX_GCP_DEFAULT_PERIOD 4096u

typedef struct PsxGcpSample {
    uint64_t cycle;  /* guest cycle of the sample */
    uint32_t frame;  /* host frame counter, low 32 bits */
    uint32_t block;  /* g_psx_last_block (nothing writes it: 0) */
    uint32_t fn;     /* translated function last entered */
    uint32_t ra;     /* guest return address of the inspected context, 0 without one */
    uint32_t native; /* non-zero while a native overlay function runs */
    uint32_t disp;   /* guest function being dispatched or interpreted */
    uint32_t weight; /* sampling periods the sample stands for */
    uint8_t phase;   /* execution engine */
    uint8_t flags;   /* bit 0: a handler was running */
} PsxGcpSample;

extern uint32_t g_psx_last_block;

/* Installs the profile with the period from PSX_GCP_PERIOD (C base
 * prefixes; unset or empty: 4096; 0: off) and returns the period. */
int guest_cycle_profile_install(void);
/* The hook: the current cycle, the periods passed, the due cycle (unused). */
void gcp_record(uint64_t cycle, uint32_t weight, uint64_t due);
uint32_t guest_cycle_profile_period(void);
uint64_t guest_cycle_profile_total(void);
int guest_cycle_profile_capacity(void);
/* Number of the oldest sample still held. */
uint64_t guest_cycle_profile_oldest(void);
/* 1 and *out filled when sample s is held, else 0 with *out untouched. */
int guest_cycle_profile_get(uint64_t s, PsxGcpSample* out);
/* Writes the held samples of host frames frame_lo..frame_hi as CSV; rows
 * and the weight sum through the outputs that are not null. 0 when the file
 * cannot be opened (outputs untouched), else 1. The caller names the file. */
int guest_cycle_profile_write_csv(const char* path, uint64_t frame_lo, uint64_t frame_hi, uint64_t* rows,
                                  uint64_t* weight);

void guest_cycle_profile_reset(void);

#ifdef __cplusplus
}
#endif

#endif

/* The freeze heartbeat: a thread that every 100 ms snapshots the emulation's
 * progress counters, rewrites psx_freeze_heartbeat.json and, when the wedge
 * classifier and the dump policy say so, writes a freeze dump with native
 * stack samples of the emulation thread. Also the one fatal dump and the dump
 * requested by PSX_DUMP_AT_FRAME. */
#ifndef TAMARIND_DEBUG_FREEZE_HEARTBEAT_H
#define TAMARIND_DEBUG_FREEZE_HEARTBEAT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    WEDGE_NONE = 0,
    WEDGE_HARD_FREEZE = 1,
    WEDGE_REENTRY_STORM = 2,
    WEDGE_SLOW_FRAMES = 3,
    WEDGE_FATAL = 4,
    WEDGE_SPIN_FREEZE = 5,
    WEDGE_REQUESTED = 6
};

/* Starts the heartbeat on the calling (emulation) thread's behalf; returns 1
 * when it runs (also when it already ran), 0 when the thread failed. */
int freeze_heartbeat_start(const char* label);
/* Ends the heartbeat thread, waiting for a tick in progress; a later start
 * runs it again. Also registered as exit work by the first start. */
void freeze_heartbeat_stop(void);
void freeze_heartbeat_set_paused(int paused);
int freeze_heartbeat_paused(void);
/* Where dumps are written: "diagnostics" in the diagnostics folder
 * (PSX_DEBUG_DIR, else the current one); the newest 8 are kept. */
const char* freeze_dump_folder(void);
/* Once per process: a dump of kind "fatal" (async-signal-safe). */
void freeze_heartbeat_fatal_dump(const char* reason);
/* One dump of the given wedge kind now, from a fresh snapshot; 1 when the
 * file was written whole, 0 when another dump is being written or the file
 * failed. */
int freeze_dump_write_now(uint32_t kind);
/* "psx_freeze_dump_<label>_<epoch>_<seq>.json"; 0 when it does not fit. */
int freeze_dump_format_path(char* buf, size_t size, const char* label, int64_t epoch, uint32_t seq);
/* Reads a PSX_DUMP_AT_FRAME value: decimal digits only (leading zeros
 * allowed), 1 to 18446744073709551609. 1 and *frame on success, else 0. */
int freeze_dump_parse_frame(const char* text, uint64_t* frame);
const char* freeze_wedge_kind_name(uint32_t kind);
/* Dumps written or attempted so far (for tests and the heartbeat file). */
uint32_t freeze_dump_sequence(void);
/* How long a dump's stack sample waits for the main thread (500 ms; 0 or
 * less puts it back): a test on a loaded machine waits longer, so the sample
 * it checks is never missing for want of time. */
void freeze_heartbeat_set_stack_sample_ms_for_test(int ms);
/* Called by freeze_dump_write_now after it names the dump's kind and before
 * the dump is written (tests: a paused tick that comes in between); null for
 * none. */
void freeze_heartbeat_set_dump_hook_for_test(void (*hook)(void));
/* Called by a tick after its snapshot and dumps, before the heartbeat file
 * is formatted (tests: counters that move meanwhile); null for none. */
void freeze_heartbeat_set_file_hook_for_test(void (*hook)(void));
/* One heartbeat tick now, on the calling thread (tests). */
void freeze_heartbeat_tick(void);

/* ---- wedge classification and dump policy ---- */

typedef struct FreezeWindowEntry {
    uint64_t frame;
    uint64_t reentry_blocks;
    uint64_t interp_insns;
    uint32_t func;
    uint32_t store_pc;
} FreezeWindowEntry;

typedef int (*FreezeMdecRecent)(uint32_t frames);
typedef int (*FreezeFnSample)(uint64_t index, uint32_t* fn, uint32_t* in_exception);

uint32_t freeze_wedge_classify(const FreezeWindowEntry* window, uint32_t count, uint32_t diversity,
                               FreezeMdecRecent mdec_recent);
uint32_t freeze_window_fn_diversity(uint64_t from, uint64_t to, uint64_t oldest, FreezeFnSample sample);
/* The sampler over the guest cycle profile: 1 with the function last entered
 * and whether a handler ran for sample index, 0 when it is no longer held. */
int gcp_sample_fn(uint64_t index, uint32_t* fn, uint32_t* in_exception);

typedef struct FreezeDumpPolicy {
    uint32_t dumps_written, dumps_failed, events_suppressed, calm_ticks, episode_kind, pending_slot;
    uint32_t general_failures, hard_failures, general_used, hard_used, episode_active, clean_ticks;
    uint32_t general_refilled, hard_refilled;
} FreezeDumpPolicy;

int freeze_dump_policy_observe(FreezeDumpPolicy* p, uint32_t kind, int fatal_set);
void freeze_dump_policy_record_result(FreezeDumpPolicy* p, int written);
uint32_t freeze_distinct_add(uint32_t set[10], uint32_t value);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <string>
class SafeText;
// One frame of a freeze dump's stack sample, appended to out whole or not at
// all: depth, address, and the symbol and the module when known.
void freeze_dump_frame_json(SafeText& out, int depth, const void* addr, std::string symbol, std::string module,
                            uintptr_t offset);
#endif

#endif

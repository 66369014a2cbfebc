/* The render thread's command ring: the emulation thread records renderer
 * operations as records in a single-producer, single-consumer byte ring and
 * a render thread executes them in order through the renderer's callback.
 * What a record means is the renderer's business; the ring only moves them,
 * counts frames and lends the GL context back (acquire / release).
 *
 * Every rt_ function is for the producer (the emulation thread) except
 * rt_tick_at, which only the render thread may call. */
#ifndef TAMARIND_GPU_RENDER_THREAD_H
#define TAMARIND_GPU_RENDER_THREAD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 16 bytes at a 16-byte aligned ring offset, followed by the payload. */
typedef struct RtRecordHeader {
    uint32_t size;          /* 16 + payload rounded up to 16 */
    uint16_t kind;          /* 0: padding or frame marker; others are executed */
    int16_t flags;          /* kind 0: bit 15 marks a frame marker */
    uint32_t payload_bytes; /* as requested */
    uint32_t seq;           /* per ring, one per record and marker */
} RtRecordHeader;

typedef struct RtConfig {
    uint64_t ring_bytes;  /* power of two, at least 1 MiB */
    int32_t frames_ahead; /* values <= 0 become 1 */
    void (*exec)(void* user, const RtRecordHeader* header, const void* payload);
    void (*make_current)(void* user, int bind);
    void* user;
    /* Optional: runs on the render thread at its deadline; answers the next
     * deadline in ns (0 none). */
    uint64_t (*tick)(void* user, uint64_t now_ns);
} RtConfig;

typedef struct RtStats {
    uint64_t records_committed;
    uint64_t bytes_committed;
    uint64_t frames_produced;
    uint64_t frames_consumed;
    uint64_t acquisitions;
    uint64_t releases;
    uint64_t refused_oversize;
    uint64_t frame_throttle_waits;
    uint64_t room_waits;
    uint64_t frame_throttle_wait_ns;
    uint64_t room_wait_ns;
    uint64_t acquire_wait_ns;
    uint64_t render_busy_ns;
    uint64_t render_idle_ns;
    uint64_t ring_high_water;
    uint32_t frames_ahead_limit;
    uint32_t running;
    uint32_t held;
} RtStats;

typedef struct RtAcquireEvent {
    uint64_t frames_produced;
    uint64_t wait_ns;
    const char* label;
} RtAcquireEvent;

/* 1 when the thread runs; 0 when already running, the config is incomplete
 * or invalid, or the ring or thread cannot be made. */
int rt_start(const RtConfig* config);
void rt_stop(void);

/* Payload pointer of a new open record; null when not running, a record is
 * open, kind is 0 or the record is larger than half the ring. */
void* rt_cmd_begin(uint16_t kind, int16_t flags, uint32_t payload_bytes);
void rt_cmd_commit(void);
void rt_kick(void);
void rt_frame_end(void);
uint64_t rt_frames_ahead(void);
void rt_drain(void);
void rt_acquire(const char* label);
void rt_release(void);

int rt_held(void);
int rt_running(void);
int rt_on_render_thread(void);
int rt_has_pending_records(void);
uint64_t rt_render_idle_ns(void);
uint64_t rt_backpressure_events(void);
uint64_t rt_now_ns(void);
/* Tests: the ring's clock in nanoseconds (null: the steady clock). */
void rt_set_clock_for_test(uint64_t (*clock)(void));
/* Tests: how often the producer signalled the render thread's condition
 * variable since the start. */
uint64_t rt_consumer_signals_for_test(void);
void rt_tick_at(uint64_t ns);
void rt_get_stats(RtStats* out);
/* Up to min(n, 64) most recent acquisitions, newest first. */
int rt_acquire_events(RtAcquireEvent* out, int n);

#ifdef __cplusplus
}
#endif

#endif

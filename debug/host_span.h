/* Host timing: a microsecond clock from its first use, the span ring of
 * host-side work that took 50 us or more (from any thread) and one stamp per
 * host frame with wall time, page faults and bytes read. Writers never wait:
 * a slot busy with another writer drops the record. */
#ifndef TAMARIND_DEBUG_HOST_SPAN_H
#define TAMARIND_DEBUG_HOST_SPAN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    HOST_SPAN_NONE = 0,
    HOST_SPAN_AUTOCAPTURE_TICK = 1,
    HOST_SPAN_PROVIDER_POLL = 2,
    HOST_SPAN_PUBLISH_COMMIT = 3,
    HOST_SPAN_LOADER_RESCAN = 4,
    HOST_SPAN_DLL_REGISTER = 5,
    HOST_SPAN_LAZY_LOAD = 6,
    HOST_SPAN_CAPTURE_ON_DMA = 7,
    HOST_SPAN_CAPTURE_BEFORE_DMA = 8,
    HOST_SPAN_AC_REQUEST = 9,
    HOST_SPAN_AC_DONE_JOIN = 10,
    HOST_SPAN_AC_PREPARE_IMAGE = 11,
    HOST_SPAN_AC_CHILD = 12,
    HOST_SPAN_OVERLAY_DISPATCH = 13,
    HOST_SPAN_MOD_WORK = 14,
    HOST_SPAN_FRAME_PRESENT = 15,
    HOST_SPAN_DISC_READ = 16
};

typedef struct HostSpan {
    uint64_t start_us;
    uint32_t duration_us;
    uint32_t frame;
    uint32_t argument;
    uint16_t kind;
    uint16_t on_frame_thread;
} HostSpan;

/* Microseconds since the first call (which returns 0). */
uint64_t host_clock_us(void);
uint64_t host_span_begin(void);
void host_span_end(int kind, uint64_t start_us, int argument);
void host_span_record(int kind, uint64_t start_us, uint64_t duration_us, uint32_t argument);
uint64_t host_span_total(void);
/* Spans recorded so far (the ring keeps the last 65,536). */
uint64_t host_span_recorded(void);
int host_span_get(uint64_t seq, HostSpan* out);
const char* host_span_kind_name(uint32_t kind);

/* frame keeps its low 32 bits. */
void host_frame_stamp(uint64_t frame, uint32_t value1, uint32_t value2);
uint64_t host_frame_stamp_total(void);
int host_frame_stamp_get(uint64_t seq, uint32_t* frame, uint64_t* time_us, uint32_t* value1, uint32_t* value2,
                         uint32_t* page_faults, uint32_t* read_kib);

#ifdef __cplusplus
}
#endif

#endif

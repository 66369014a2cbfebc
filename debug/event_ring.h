/* The event ring: an always-on record of interrupt, DMA and device-queue
 * events stamped with the guest cycle and the execution mode, written by the
 * devices on the emulation thread. */
#ifndef TAMARIND_DEBUG_EVENT_RING_H
#define TAMARIND_DEBUG_EVENT_RING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    EVENT_IRQ_DELIVER = 1,
    EVENT_IRQ_GATE = 2,
    EVENT_ISTAT_RAISE = 3,
    EVENT_ISTAT_CHANGE = 4,
    EVENT_DMA_KICK = 5,
    EVENT_DMA_DONE = 6,
    EVENT_MODE = 7,
    EVENT_DMA_SCHED = 8,
    EVENT_ENQ = 9,
    EVENT_DEQ = 10
};

typedef struct EventRecord {
    uint64_t seq;
    uint64_t cycle;
    uint32_t pc, func, ovl, istat, imask, aux;
    uint16_t kind;
    uint8_t mode;
    uint8_t detail;
} EventRecord;

/* One record; detail keeps its low 8 bits. Answers the execution mode
 * recorded: 1 translated code, 2 overlay load in progress, 3 interpreter. */
int event_ring_record(int kind, uint32_t detail);
int event_ring_record_aux(int kind, uint32_t detail, uint32_t aux);
void event_ring_clear(void);
uint64_t event_ring_total(void);
/* Record seq when still kept; 0 otherwise. */
int event_ring_get(uint64_t seq, EventRecord* out);
/* The kept records, oldest first, as a JSON list written into the
 * diagnostics folder under a bare name (null: "event_ring.json"); the count
 * written, or -1 when the file cannot be written. */
int event_ring_dump_file(const char* name);
/* {"total":N,"events":[...]} of the n newest records (n <= 0: 256) into
 * buf; stops adding records near the end and always closes the text; the
 * length written. */
int event_ring_dump_json(char* buf, int size, int n);
const char* event_ring_kind_name(int kind);
const char* event_ring_mode_name(int mode);

#ifdef __cplusplus
}
#endif

#endif

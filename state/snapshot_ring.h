/* A bounded ring of in-memory machine-state images labelled by a caller's
 * tick (rewind uses its frame counter). Images are written into a spare
 * staging buffer that is swapped with the buffer of the entry it replaces,
 * so once the ring is warm a capture allocates nothing. At most one entry
 * per tick. Emulation thread only; no locking. */
#ifndef TAMARIND_STATE_SNAPSHOT_RING_H
#define TAMARIND_STATE_SNAPSHOT_RING_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct RbeSnapEntry {
    int32_t used;
    uint32_t tick;
    uint8_t* data;
    uint64_t size;
    uint64_t buffer_capacity;
} RbeSnapEntry;

typedef struct RbeSnapRing {
    RbeSnapEntry* entries;
    uint32_t capacity;
    uint32_t used;
    uint32_t cursor;
    RbeSnapEntry spare;
} RbeSnapRing;

/* Writes an image into *buffer (which it may grow or replace, leaving
 * *buffer and *capacity describing what it holds); non-zero on success. */
typedef int (*RbeSnapWriter)(void* user, uint32_t tick, uint8_t** buffer, uint64_t* capacity, uint64_t* size);
/* save: hands out a new malloc'd image (*data, *size); load: takes one. */
typedef struct RbeSnapProvider {
    int (*save)(void* user, uint32_t tick, uint8_t** data, uint64_t* size);
    int (*load)(void* user, uint32_t tick, const uint8_t* data, uint64_t size);
    void* user;
} RbeSnapProvider;

/* Capacity 0 becomes 40, above 512 becomes 512; null when out of memory. */
RbeSnapRing* rbe_snap_ring_create(uint32_t capacity);
void rbe_snap_ring_destroy(RbeSnapRing* ring);
/* Frees every image and the spare's buffer. */
void rbe_snap_ring_clear(RbeSnapRing* ring);
uint32_t rbe_snap_ring_depth(const RbeSnapRing* ring);
uint32_t rbe_snap_ring_count(const RbeSnapRing* ring);
int rbe_snap_ring_has(const RbeSnapRing* ring, uint32_t tick);
/* The image of tick (the ring keeps it); null and 0 when absent. */
const uint8_t* rbe_snap_ring_peek(const RbeSnapRing* ring, uint32_t tick, uint64_t* size);
/* Writes through the writer into the spare and files it under tick: the
 * entry of that tick, else a free one, else the oldest is replaced. */
int rbe_snap_ring_capture(RbeSnapRing* ring, uint32_t tick, RbeSnapWriter writer, void* user);
/* Files a malloc'd buffer the caller gives away (freed when refused). */
int rbe_snap_ring_store(RbeSnapRing* ring, uint32_t tick, void* data, uint64_t size);
int rbe_snap_ring_save(RbeSnapRing* ring, uint32_t tick, const RbeSnapProvider* provider);
int rbe_snap_ring_load(const RbeSnapRing* ring, uint32_t tick, const RbeSnapProvider* provider);
int rbe_snap_ring_drop_tick(RbeSnapRing* ring, uint32_t tick);
/* Drops every entry with a greater tick; how many. */
uint32_t rbe_snap_ring_drop_after(RbeSnapRing* ring, uint32_t tick);
/* 0 when empty. */
uint32_t rbe_snap_ring_oldest_tick(const RbeSnapRing* ring);
uint32_t rbe_snap_ring_newest_tick(const RbeSnapRing* ring);
/* A raw machine-state image of cpu filed under tick. */
int psx_capture_ring_save(RbeSnapRing* ring, uint32_t tick, CPUState* cpu, uint32_t bios_checksum, uint32_t entry_pc);

#ifdef __cplusplus
}
#endif

#endif

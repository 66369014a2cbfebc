#include "state/snapshot_ring.h"

#include <cstdlib>
#include <cstring>

#include "runtime/bios/boot_state.h"

namespace {

constexpr uint32_t kDefaultCapacity = 40, kMaxCapacity = 512;

RbeSnapEntry* find(const RbeSnapRing* ring, uint32_t tick) {
    if (!ring) return nullptr;
    for (uint32_t i = 0; i < ring->capacity; ++i) {
        if (ring->entries[i].used && ring->entries[i].tick == tick) return &ring->entries[i];
    }
    return nullptr;
}

// The entry a new image of tick goes to: the one of that tick, else the
// first free one from the cursor, else the oldest (the later one of equal
// ticks).
RbeSnapEntry* choose(RbeSnapRing* ring, uint32_t tick) {
    if (RbeSnapEntry* e = find(ring, tick)) return e;
    uint32_t index = 0;
    if (ring->used < ring->capacity) {
        for (uint32_t k = 0; k < ring->capacity; ++k) {
            index = (ring->cursor + k) % ring->capacity;
            if (!ring->entries[index].used) break;
        }
    } else {
        for (uint32_t i = 1; i < ring->capacity; ++i) {
            if (ring->entries[i].tick <= ring->entries[index].tick) index = i;
        }
    }
    ring->cursor = (index + 1) % ring->capacity;
    return &ring->entries[index];
}

void drop(RbeSnapRing* ring, RbeSnapEntry* e) {
    std::free(e->data);
    *e = RbeSnapEntry{};
    --ring->used;
}

void forget_empty_spare(RbeSnapEntry& spare) {
    spare.size = 0;
    if (!spare.data) spare.buffer_capacity = 0;
}

int write_raw(void* user, uint32_t, uint8_t** buffer, uint64_t* capacity, uint64_t* size) {
    auto* args = static_cast<BootStateSaveArgs*>(user);
    return boot_state_capture_raw(args->cpu, args->checksum, args->entry, buffer, capacity, size);
}

}  // namespace

extern "C" {

RbeSnapRing* rbe_snap_ring_create(uint32_t capacity) {
    if (capacity == 0) capacity = kDefaultCapacity;
    if (capacity > kMaxCapacity) capacity = kMaxCapacity;
    auto* ring = static_cast<RbeSnapRing*>(std::calloc(1, sizeof(RbeSnapRing)));
    if (!ring) return nullptr;
    ring->entries = static_cast<RbeSnapEntry*>(std::calloc(capacity, sizeof(RbeSnapEntry)));
    if (!ring->entries) {
        std::free(ring);
        return nullptr;
    }
    ring->capacity = capacity;
    return ring;
}

void rbe_snap_ring_clear(RbeSnapRing* ring) {
    if (!ring) return;
    for (uint32_t i = 0; i < ring->capacity; ++i) {
        std::free(ring->entries[i].data);
        ring->entries[i] = RbeSnapEntry{};
    }
    std::free(ring->spare.data);
    ring->spare = RbeSnapEntry{};
    ring->used = ring->cursor = 0;
}

void rbe_snap_ring_destroy(RbeSnapRing* ring) {
    if (!ring) return;
    rbe_snap_ring_clear(ring);
    std::free(ring->entries);
    std::free(ring);
}

uint32_t rbe_snap_ring_depth(const RbeSnapRing* ring) { return ring ? ring->capacity : 0; }
uint32_t rbe_snap_ring_count(const RbeSnapRing* ring) { return ring ? ring->used : 0; }
int rbe_snap_ring_has(const RbeSnapRing* ring, uint32_t tick) { return find(ring, tick) != nullptr; }

const uint8_t* rbe_snap_ring_peek(const RbeSnapRing* ring, uint32_t tick, uint64_t* size) {
    const RbeSnapEntry* e = find(ring, tick);
    if (size) *size = e ? e->size : 0;
    return e ? e->data : nullptr;
}

int rbe_snap_ring_capture(RbeSnapRing* ring, uint32_t tick, RbeSnapWriter writer, void* user) {
    if (!ring || !writer || ring->capacity == 0) return 0;
    RbeSnapEntry& spare = ring->spare;
    uint64_t size = 0;
    if (!writer(user, tick, &spare.data, &spare.buffer_capacity, &size) || !spare.data || size == 0 ||
        spare.buffer_capacity < size) {
        forget_empty_spare(spare);
        return 0;
    }
    RbeSnapEntry* e = choose(ring, tick);
    if (!e->used) ++ring->used;
    RbeSnapEntry old = *e;
    *e = RbeSnapEntry{1, tick, spare.data, size, spare.buffer_capacity};
    spare = RbeSnapEntry{0, 0, old.data, 0, old.buffer_capacity};
    return 1;
}

int rbe_snap_ring_store(RbeSnapRing* ring, uint32_t tick, void* data, uint64_t size) {
    if (!ring || !data || size == 0 || ring->capacity == 0) {
        std::free(data);
        return 0;
    }
    RbeSnapEntry* e = choose(ring, tick);
    if (!e->used) ++ring->used;
    std::free(e->data);
    *e = RbeSnapEntry{1, tick, static_cast<uint8_t*>(data), size, size};
    return 1;
}

int rbe_snap_ring_save(RbeSnapRing* ring, uint32_t tick, const RbeSnapProvider* provider) {
    if (!ring || !provider || !provider->save) return 0;
    uint8_t* data = nullptr;
    uint64_t size = 0;
    if (!provider->save(provider->user, tick, &data, &size)) {
        std::free(data);
        return 0;
    }
    return rbe_snap_ring_store(ring, tick, data, size);
}

int rbe_snap_ring_load(const RbeSnapRing* ring, uint32_t tick, const RbeSnapProvider* provider) {
    const RbeSnapEntry* e = find(ring, tick);
    if (!e || !e->data || !e->size || !provider || !provider->load) return 0;
    return provider->load(provider->user, tick, e->data, e->size);
}

int rbe_snap_ring_drop_tick(RbeSnapRing* ring, uint32_t tick) {
    RbeSnapEntry* e = find(ring, tick);
    if (!e) return 0;
    drop(ring, e);
    return 1;
}

uint32_t rbe_snap_ring_drop_after(RbeSnapRing* ring, uint32_t tick) {
    if (!ring) return 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < ring->capacity; ++i) {
        if (ring->entries[i].used && ring->entries[i].tick > tick) {
            drop(ring, &ring->entries[i]);
            ++n;
        }
    }
    return n;
}

uint32_t rbe_snap_ring_oldest_tick(const RbeSnapRing* ring) {
    bool any = false;
    uint32_t best = 0;
    for (uint32_t i = 0; ring && i < ring->capacity; ++i) {
        const RbeSnapEntry& e = ring->entries[i];
        if (e.used && (!any || e.tick < best)) best = e.tick, any = true;
    }
    return best;
}

uint32_t rbe_snap_ring_newest_tick(const RbeSnapRing* ring) {
    uint32_t best = 0;
    for (uint32_t i = 0; ring && i < ring->capacity; ++i) {
        if (ring->entries[i].used && ring->entries[i].tick > best) best = ring->entries[i].tick;
    }
    return best;
}

int psx_capture_ring_save(RbeSnapRing* ring, uint32_t tick, CPUState* cpu, uint32_t bios_checksum, uint32_t entry_pc) {
    BootStateSaveArgs args = {cpu, bios_checksum, entry_pc};
    return rbe_snap_ring_capture(ring, tick, write_raw, &args);
}

}  // extern "C"

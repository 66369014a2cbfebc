// The snapshot ring: capacities, which entry a tick replaces, buffers that
// circulate through the spare instead of being reallocated, drops and the
// machine-state writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "state/snapshot_ring.h"
#include "tests/runtime/bios/state_machine.h"

namespace Tamarind::test {
namespace {

// Writes size bytes of the tick's value, growing the buffer only when it is
// too small, and counts the allocations.
struct CountingWriter {
    uint64_t size = 64;
    int allocations = 0;
    bool fail = false;
    static int write(void* user, uint32_t tick, uint8_t** buffer, uint64_t* capacity, uint64_t* size) {
        auto* self = static_cast<CountingWriter*>(user);
        if (self->fail) return 0;
        if (!*buffer || *capacity < self->size) {
            std::free(*buffer);
            *buffer = static_cast<uint8_t*>(std::malloc(self->size));
            *capacity = self->size;
            ++self->allocations;
        }
        std::memset(*buffer, static_cast<int>(tick), self->size);
        *size = self->size;
        return 1;
    }
};

struct Ring {
    explicit Ring(uint32_t capacity) : r(rbe_snap_ring_create(capacity)) {}
    ~Ring() { rbe_snap_ring_destroy(r); }
    int capture(uint32_t tick) { return rbe_snap_ring_capture(r, tick, CountingWriter::write, &w); }
    std::set<uint32_t> ticks() const {
        std::set<uint32_t> out;
        for (uint32_t i = 0; i < r->capacity; ++i) {
            if (r->entries[i].used) out.insert(r->entries[i].tick);
        }
        return out;
    }
    RbeSnapRing* r;
    CountingWriter w;
};

TEST(SnapshotRing, CapacityIsBounded) {
    for (auto [asked, depth] : {std::pair{0u, 40u}, {1u, 1u}, {512u, 512u}, {1000u, 512u}}) {
        Ring ring(asked);
        EXPECT_EQ(rbe_snap_ring_depth(ring.r), depth) << asked;
    }
    EXPECT_EQ(rbe_snap_ring_depth(nullptr), 0u);
    EXPECT_EQ(rbe_snap_ring_count(nullptr), 0u);
    rbe_snap_ring_destroy(nullptr);
}

TEST(SnapshotRing, AFullRingReplacesItsOldestAndRecyclesTheBuffer) {
    Ring ring(2);
    ASSERT_EQ(ring.capture(1), 1);
    const uint8_t* first = rbe_snap_ring_peek(ring.r, 1, nullptr);
    ASSERT_EQ(ring.capture(2), 1);
    ASSERT_EQ(ring.capture(3), 1);
    EXPECT_EQ(ring.ticks(), (std::set<uint32_t>{2, 3}));
    EXPECT_EQ(ring.r->spare.data, first) << "tick 1's buffer is the next staging buffer";
    uint64_t size = 0;
    const uint8_t* three = rbe_snap_ring_peek(ring.r, 3, &size);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(size, 64u);
    EXPECT_EQ(three[0], 3);
    EXPECT_EQ(rbe_snap_ring_peek(ring.r, 1, &size), nullptr);
    EXPECT_EQ(size, 0u);

    // Warm: every entry and the spare hold a buffer, so captures allocate
    // nothing more; the same tick twice keeps one entry.
    const int warm = ring.w.allocations;
    EXPECT_EQ(warm, 3);
    for (uint32_t t = 4; t < 40; ++t) ASSERT_EQ(ring.capture(t), 1);
    ASSERT_EQ(ring.capture(39), 1);
    EXPECT_EQ(ring.w.allocations, warm);
    EXPECT_EQ(rbe_snap_ring_count(ring.r), 2u);
    EXPECT_EQ(ring.ticks(), (std::set<uint32_t>{38, 39}));

    // A failed write changes no entry.
    ring.w.fail = true;
    EXPECT_EQ(ring.capture(50), 0);
    EXPECT_EQ(ring.ticks(), (std::set<uint32_t>{38, 39}));

    // After a clear the writer starts from an empty spare.
    rbe_snap_ring_clear(ring.r);
    ring.w.fail = false;
    EXPECT_EQ(rbe_snap_ring_oldest_tick(ring.r), 0u);
    EXPECT_EQ(rbe_snap_ring_newest_tick(ring.r), 0u);
    ASSERT_EQ(ring.capture(5), 1);
    EXPECT_EQ(ring.w.allocations, warm + 1);
}

TEST(SnapshotRing, DropsStoresAndProviders) {
    Ring ring(8);
    for (uint32_t t : {3u, 5u, 6u, 9u}) ASSERT_EQ(ring.capture(t), 1);
    EXPECT_EQ(rbe_snap_ring_oldest_tick(ring.r), 3u);
    EXPECT_EQ(rbe_snap_ring_newest_tick(ring.r), 9u);
    EXPECT_EQ(rbe_snap_ring_drop_after(ring.r, 5), 2u);
    EXPECT_EQ(ring.ticks(), (std::set<uint32_t>{3, 5}));
    EXPECT_EQ(rbe_snap_ring_drop_tick(ring.r, 4), 0);
    EXPECT_EQ(rbe_snap_ring_drop_tick(ring.r, 3), 1);
    EXPECT_EQ(rbe_snap_ring_count(ring.r), 1u);

    EXPECT_EQ(rbe_snap_ring_store(ring.r, 7, nullptr, 4), 0);
    // A buffer given away is the ring's also when the store is refused: the
    // leak check of the sanitized run sees these two freed.
    EXPECT_EQ(rbe_snap_ring_store(ring.r, 7, std::malloc(4), 0), 0);
    EXPECT_EQ(rbe_snap_ring_store(nullptr, 7, std::malloc(4), 4), 0);
    EXPECT_FALSE(rbe_snap_ring_has(ring.r, 7));
    void* data = std::malloc(4);
    std::memcpy(data, "abcd", 4);
    ASSERT_EQ(rbe_snap_ring_store(ring.r, 7, data, 4), 1);
    EXPECT_TRUE(rbe_snap_ring_has(ring.r, 7));
    static std::vector<uint8_t> loaded;
    const RbeSnapProvider provider = {
        [](void*, uint32_t, uint8_t** out, uint64_t* size) {
            *out = static_cast<uint8_t*>(std::malloc(2));
            (*out)[0] = 'x', (*out)[1] = 'y';
            *size = 2;
            return 1;
        },
        [](void*, uint32_t, const uint8_t* in, uint64_t size) {
            loaded.assign(in, in + size);
            return 5;
        },
        nullptr};
    EXPECT_EQ(rbe_snap_ring_load(ring.r, 7, &provider), 5);
    EXPECT_EQ(loaded, (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
    ASSERT_EQ(rbe_snap_ring_save(ring.r, 7, &provider), 1) << "replaces tick 7's buffer";
    EXPECT_EQ(rbe_snap_ring_load(ring.r, 7, &provider), 5);
    EXPECT_EQ(loaded, (std::vector<uint8_t>{'x', 'y'}));
    EXPECT_EQ(rbe_snap_ring_load(ring.r, 8, &provider), 0);
    // A provider that fails may still hand a buffer back: the save frees it
    // and files nothing.
    const RbeSnapProvider failing = {[](void*, uint32_t, uint8_t** out, uint64_t* size) {
                                         *out = static_cast<uint8_t*>(std::malloc(2));
                                         *size = 2;
                                         return 0;
                                     },
                                     nullptr, nullptr};
    EXPECT_EQ(rbe_snap_ring_save(ring.r, 8, &failing), 0);
    EXPECT_FALSE(rbe_snap_ring_has(ring.r, 8));
}

TEST(SnapshotRing, MachineStatesRoundTripAndReuseTheirBuffers) {
    StateMachine m;
    ASSERT_TRUE(m.start(2000));
    Ring ring(3);
    for (uint32_t t = 1; t <= 4; ++t) {
        m.ctx.pc = m.pc;
        ASSERT_EQ(psx_capture_ring_save(ring.r, t, &m.ctx, kStateBios, kStateEntry), 1);
        ASSERT_TRUE(m.run(500) && m.run_to_loop_top());
    }
    std::set<const uint8_t*> buffers = {ring.r->spare.data};
    for (uint32_t i = 0; i < 3; ++i) buffers.insert(ring.r->entries[i].data);
    for (uint32_t t = 5; t <= 9; ++t) {
        m.ctx.pc = m.pc;
        ASSERT_EQ(psx_capture_ring_save(ring.r, t, &m.ctx, kStateBios, kStateEntry), 1);
        ASSERT_TRUE(buffers.count(rbe_snap_ring_peek(ring.r, t, nullptr))) << "a recycled buffer";
        if (t < 9) {
            ASSERT_TRUE(m.run(500) && m.run_to_loop_top());
        }
    }
    // The newest image restores the machine it was taken of.
    const std::vector<uint8_t> at_nine = [&] {
        m.ctx.pc = m.pc;
        return m.raw_image();
    }();
    ASSERT_TRUE(m.run(700) && m.run_to_loop_top());
    uint64_t size = 0;
    const uint8_t* nine = rbe_snap_ring_peek(ring.r, 9, &size);
    ASSERT_EQ(boot_state_load_buffer_quiet(nine, size, kStateBios, kStateEntry, &m.ctx), 1);
    m.resync_after_load();
    EXPECT_EQ(m.raw_image(), at_nine);
    m.release();
}

}  // namespace
}  // namespace Tamarind::test

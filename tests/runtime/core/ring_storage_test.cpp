// Trace rings whose records are taken at the first record: nothing is taken
// before (reading and clearing such a ring take nothing), the first record
// takes zero-filled storage that holds what is recorded, clearing zeroes
// what was written, a released ring starts afresh, and takers racing on
// several threads share one block.
#include "runtime/core/ring_storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

struct Record {
    uint64_t seq;
    uint32_t value;
};

TEST(RingStorage, ARingIsTakenAtItsFirstRecordOnly) {
    PsxLazyRing<Record, 1024> ring;
    EXPECT_FALSE(ring.exists());
    EXPECT_EQ(ring.at(5).seq, 0u) << "an untaken ring reads as empty records";
    ring.clear();
    EXPECT_FALSE(ring.exists()) << "clearing an untaken ring takes nothing";

    Record* r = ring.slot_for(1024 + 7);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(ring.exists());
    EXPECT_EQ(r, &ring.slot_for(7)[0]) << "slot = sequence modulo the capacity";
    EXPECT_EQ(ring.at(3).value, 0u) << "the storage starts zero-filled";
    *r = {1031, 0xABCDu};
    EXPECT_EQ(ring.at(7).value, 0xABCDu);
    ring.clear(8);
    EXPECT_EQ(ring.at(7).value, 0u) << "the written slots are zeroed";
    EXPECT_TRUE(ring.exists()) << "and the storage is kept";
    ring.release();
    EXPECT_FALSE(ring.exists()) << "a released ring holds nothing until its next record";
}

TEST(RingStorage, AReleasedRingIsTakenAfreshZeroFilled) {
    void* slot = nullptr;
    auto* first = static_cast<uint32_t*>(psx_ring_storage(&slot, 4096));
    ASSERT_NE(first, nullptr);
    first[10] = 77;
    psx_ring_storage_release(&slot);
    EXPECT_EQ(psx_ring_storage_peek(&slot), nullptr) << "a reset gives the block back";
    auto* second = static_cast<uint32_t*>(psx_ring_storage(&slot, 4096));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[10], 0u);
    psx_ring_storage_release(&slot);
}

TEST(RingStorage, TakersOnSeveralThreadsShareOneBlock) {
    for (int round = 0; round < 20; ++round) {
        void* slot = nullptr;
        std::vector<void*> got(8);
        std::vector<std::thread> takers;
        for (size_t i = 0; i < got.size(); ++i)
            takers.emplace_back([&slot, &got, i] { got[i] = psx_ring_storage(&slot, 1 << 16); });
        for (std::thread& t : takers) t.join();
        ASSERT_NE(slot, nullptr);
        for (void* p : got) EXPECT_EQ(p, slot);
        std::free(slot);
    }
}

}  // namespace

// The card read summary and the card data-write verifier.
#include <gtest/gtest.h>

#include <type_traits>

#include "runtime/core/machine_fixture.h"
#include "runtime/sio/card_diag.h"

namespace {

using Tamarind::test::MachineCoreTest;

class CardDiagTest : public MachineCoreTest {};

TEST_F(CardDiagTest, SummaryKeepsTheFirst32ReadsUntilReset) {
    for (int i = 0; i < 33; ++i) card_read_summary_record(0, 0x52, i, 0, 128, nullptr);
    const CardReadSummaryEntry* e = nullptr;
    EXPECT_EQ(card_read_summary_get(&e), 32u);
    EXPECT_EQ(e[31].sector, 31);
    card_read_summary_set_dest(0x80010000u);
    EXPECT_EQ(e[31].dest_ram, 0x80010000u);
    card_read_summary_reset();
    EXPECT_EQ(card_read_summary_get(nullptr), 0u);
}

TEST_F(CardDiagTest, VerifierRecordsOnlyTheFirstMatchingStoreAfterEachArming) {
    card_data_writes_arm(0x41, 10, 5, 1);
    EXPECT_EQ(card_data_writes_check(0x1000, 0x12345642u, 4), 0) << "low byte differs";
    EXPECT_EQ(card_data_writes_check(0x1004, 0xAABBCC41u, 4), 1);
    EXPECT_EQ(card_data_writes_check(0x1008, 0x41u, 1), 0) << "disarmed after one";
    const CardDataWriteEntry* ring = nullptr;
    uint64_t total = 0;
    uint32_t head = 0;
    ASSERT_EQ(card_data_writes_get(&ring, &total, &head), 1u);
    EXPECT_EQ(ring[0].value, 0xAABBCC41u);
    EXPECT_EQ(ring[0].width, 4);
    EXPECT_EQ(ring[0].mc_idx, 5);
    for (int i = 0; i < 4999; ++i) {
        card_data_writes_arm(0x41, 10, 0, 0);
        card_data_writes_check(0x2000, 0x41, 1);
    }
    EXPECT_EQ(card_data_writes_get(nullptr, &total, &head), 4096u);
    EXPECT_EQ(total, 5000u);
    EXPECT_EQ(head, 5000u % 4096u);
}

// Compiled shards read the armed flag through the host view as an unsigned
// 32-bit word; arming and each recorded store set it to 1 and 0.
TEST_F(CardDiagTest, TheArmedFlagIsTheHostViewsUnsignedWord) {
    static_assert(std::is_same_v<decltype(g_card_data_write_armed), uint32_t>);
    card_data_writes_reset();
    EXPECT_EQ(g_card_data_write_armed, 0u);
    card_data_writes_arm(0x41, 11, 127, 0);
    EXPECT_EQ(g_card_data_write_armed, 1u);
    EXPECT_EQ(card_data_writes_check(0x100, 0x41u, 1), 1);
    EXPECT_EQ(g_card_data_write_armed, 0u);
    card_data_writes_reset();
}

}  // namespace

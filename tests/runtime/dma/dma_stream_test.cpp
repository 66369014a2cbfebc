#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "dma_test_support.h"
#include "psx_irq.h"
#include "runtime/gpu/gpu_state.h"

namespace {

using Tamarind::test::DmaTest;

constexpr uint32_t kBusy = 1u << 24;

class Streams : public DmaTest {
protected:
    void cd_words(uint32_t n, uint32_t first = 0) {
        for (uint32_t i = 0; i < n; ++i) dev.cd_data.push_back(first + i);
    }
};

TEST_F(Streams, MdecOutMovesInChunksOfAtLeast32Words) {
    for (uint32_t i = 0; i < 64; ++i) dev.mdec_out.push_back(0x100 + i);
    start(1, 0x80005000, 64, kBusy);
    EXPECT_EQ(dev.mdec_out_starts, std::vector<uint32_t>{0x5000});
    dma_advance(447);  // 31 words allowed
    EXPECT_EQ(dev.mdec_out.size(), 64u);
    dma_advance(1);
    EXPECT_EQ(dev.mdec_out.size(), 32u);
    EXPECT_EQ(get(0x5000), 0x100u);
    EXPECT_EQ(madr(1), 0x5080u);
    DmaDebugState st;
    dma_debug_get_state(&st);
    EXPECT_EQ(st.ch[1].cycles_accum, 0u);
    EXPECT_EQ(st.ch[1].remaining_words, 32u);
    dma_advance(448);
    EXPECT_EQ(chcr(1) & kBusy, 0u);
}

TEST_F(Streams, MdecInTakesTheRestOfAShortTransferAtOnce) {
    dev.mdec_in_ready = true;
    for (uint32_t i = 0; i < 10; ++i) put(0x6000 + 4 * i, 0x7000 + i);
    start(0, 0x80006000, 10, kBusy | 1u);
    EXPECT_EQ(dma_cycles_to_internal_event(), 10u);
    dma_advance(10);
    ASSERT_EQ(dev.mdec_in.size(), 10u);
    EXPECT_EQ(dev.mdec_in[9], 0x7009u);
    EXPECT_EQ(chcr(0) & kBusy, 0u);
}

TEST_F(Streams, WrongDirectionMdecStartCompletesAtOnce) {
    start(0, 0x80006000, 10, kBusy);  // channel 0 must read RAM
    EXPECT_EQ(dma_cycles_to_internal_event(), 1u);
    dma_advance(1);
    EXPECT_EQ(chcr(0) & kBusy, 0u);
}

TEST_F(Streams, CdromSectorMovesAsTheBudgetAllowsAndIsLogged) {
    cd_words(512);
    const uint32_t total = cd_dma_log_get_total();
    start(3, 0x80080000, 0, kBusy);  // BCR 0: the drive's sector length
    EXPECT_EQ(dma_cdrom_transfer_active(), 1);
    dma_advance(200);
    EXPECT_EQ(dev.cd_data.size(), 312u);
    dma_advance(311);
    EXPECT_EQ(chcr(3) & kBusy, kBusy);
    dma_advance(1);
    EXPECT_EQ(chcr(3) & kBusy, 0u);
    EXPECT_EQ(get(0x80000 + 4 * 511), 511u);
    ASSERT_EQ(cd_dma_log_get_total(), total + 1);
    int32_t lba = 0;
    uint32_t addr = 0, len = 0;
    cd_dma_log_get_entry(total, &lba, &addr, &len);
    EXPECT_EQ(lba, 100);
    EXPECT_EQ(addr, 0x80000u);
    EXPECT_EQ(len, 2048u);
}

TEST_F(Streams, CdromIntoTheKernelBufferAreaIsNotLogged) {
    cd_words(4);
    const uint32_t total = cd_dma_log_get_total();
    start(3, 0x801C0000, 4, kBusy);
    dma_advance(4);
    EXPECT_EQ(get(0x1C000C), 3u);
    EXPECT_EQ(chcr(3) & kBusy, 0u);
    EXPECT_EQ(cd_dma_log_get_total(), total);
}

TEST_F(Streams, CdromWaitsWhileNoDataArrives) {
    start(3, 0x80010000, 8, kBusy);
    dma_advance(1000);
    EXPECT_EQ(chcr(3) & kBusy, kBusy);
    EXPECT_EQ(dma_cycles_to_internal_event(), 0xFFFFFFFFu);
    cd_words(8);
    EXPECT_EQ(dma_cycles_to_internal_event(), 1u);
    dma_advance(8);
    EXPECT_EQ(chcr(3) & kBusy, 0u);
}

TEST_F(Streams, CdromHistoryKeepsFirstAndLastWords) {
    dma_debug_clear_cdrom_history();
    cd_words(40, 1000);
    start(3, 0x80020000, 40, kBusy);
    dma_advance(40);
    const DmaCdromHistoryEntry* ring = nullptr;
    ASSERT_EQ(dma_debug_get_cdrom_history(&ring), 1u);
    const DmaCdromHistoryEntry& e = ring[0];
    EXPECT_EQ(e.moved_words, 40u);
    EXPECT_EQ(e.requested_words, 40u);
    EXPECT_EQ(e.completed, 1);
    EXPECT_EQ(e.start_addr, 0x20000u);
    EXPECT_EQ(e.final_addr, 0x200A0u);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(e.first_words[i], 1000 + i);
        EXPECT_EQ(e.last_words[i], 1024 + i);
    }
}

// The drive's sector as its debug record shows it when the transfer starts
// and when it ends: the sector, its size and mode, and how far it was read.
TEST_F(Streams, CdromHistoryRecordsTheDrivesSector) {
    struct Case {
        const char* what;
        int32_t fifo_size, last_size;
        uint8_t last_mode, mode_reg;
        int32_t size;
        uint8_t mode;
    };
    const Case cases[] = {
        {"the current sector", 2048, 2340, 0x02, 0x80, 2048, 0x02},
        {"no current sector: the last one, the drive's mode", 0, 2340, 0x00, 0xA0, 2340, 0xA0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dma_debug_clear_cdrom_history();
        dev.cd_snapshot = CdromDebugSnapshot{};
        dev.cd_snapshot.last_lba = 4321;
        dev.cd_snapshot.fifo_size = c.fifo_size;
        dev.cd_snapshot.last_size = c.last_size;
        dev.cd_snapshot.last_mode = c.last_mode;
        dev.cd_snapshot.mode_reg = c.mode_reg;
        dev.cd_snapshot.fifo_pos = 16;
        dev.cd_snapshot.fifo_unread = 1;
        cd_words(8);
        start(3, 0x80020000, 8, kBusy);
        dev.cd_snapshot.fifo_pos = 48;
        dev.cd_snapshot.fifo_unread = 0;
        dma_advance(8);
        const DmaCdromHistoryEntry* ring = nullptr;
        ASSERT_EQ(dma_debug_get_cdrom_history(&ring), 1u);
        const DmaCdromHistoryEntry& e = ring[0];
        EXPECT_EQ(e.lba, 4321);
        EXPECT_EQ(e.sector_size, c.size);
        EXPECT_EQ(e.mode, c.mode);
        EXPECT_EQ(e.sector_read_pos_start, 16);
        EXPECT_EQ(e.sector_available_start, 1);
        EXPECT_EQ(e.sector_read_pos_end, 48);
        EXPECT_EQ(e.sector_available_end, 0);
    }
}

TEST_F(Streams, CdromCancelClosesTheHistoryAsIncomplete) {
    dma_debug_clear_cdrom_history();
    cd_words(4);
    start(3, 0x80020000, 40, kBusy);
    dma_advance(4);
    dma_write(0x1F8010B8, 0);
    EXPECT_EQ(dma_cdrom_transfer_active(), 0);
    const DmaCdromHistoryEntry* ring = nullptr;
    ASSERT_EQ(dma_debug_get_cdrom_history(&ring), 1u);
    EXPECT_EQ(ring[0].completed, 0);
    EXPECT_EQ(ring[0].moved_words, 4u);
}

TEST_F(Streams, HostCdromWriteChecksAndStores) {
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint32_t total = cd_dma_log_get_total();
    EXPECT_EQ(dma_host_cdrom_write(0x80010002, data, 4, 20), 0);
    EXPECT_EQ(dma_host_cdrom_write(0x80010000, data, 6, 20), 0);
    EXPECT_EQ(dma_host_cdrom_write(0x80010000, nullptr, 4, 20), 0);
    EXPECT_EQ(dma_host_cdrom_write(0x801FFFFC, data, 8, 20), 0);  // runs past RAM
    EXPECT_EQ(dma_host_cdrom_write(0x80010000, nullptr, 0, -1), 1);
    EXPECT_EQ(cd_dma_log_get_total(), total);
    // An empty load with a sector is still a load: the log names it.
    EXPECT_EQ(dma_host_cdrom_write(0x80010000, nullptr, 0, 7), 1);
    ASSERT_EQ(cd_dma_log_get_total(), total + 1);
    int32_t lba = -1;
    uint32_t addr = 0, len = 99;
    cd_dma_log_get_entry(total, &lba, &addr, &len);
    EXPECT_EQ(lba, 7);
    EXPECT_EQ(addr, 0x10000u);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(g_dma_cur_ch, -1);
    EXPECT_EQ(dma_host_cdrom_write(0x80010000, data, 8, 20), 1);
    EXPECT_EQ(get(0x10004), 0x08070605u);
    EXPECT_EQ(cd_dma_log_get_total(), total + 2);
    EXPECT_EQ(chcr(3), 0u);
    EXPECT_EQ(g_dma_cur_ch, -1);
}

TEST_F(Streams, LoadLogKeepsTheNewest65536Entries) {
    const uint8_t data[4] = {};
    const uint32_t base = cd_dma_log_get_total();
    for (uint32_t i = 0; i < 65541; ++i) dma_host_cdrom_write(0x80010000, data, 4, int32_t(base + i));
    int32_t lba = 0;
    cd_dma_log_get_entry(base + 4, &lba, nullptr, nullptr);
    EXPECT_EQ(lba, -1);
    cd_dma_log_get_entry(base + 5, &lba, nullptr, nullptr);
    EXPECT_EQ(lba, int32_t(base + 5));
    cd_dma_log_get_entry(base + 65541, &lba, nullptr, nullptr);
    EXPECT_EQ(lba, -1);
    // With every output missing, held or not, nothing is written.
    cd_dma_log_get_entry(base + 5, nullptr, nullptr, nullptr);
    cd_dma_log_get_entry(base + 4, nullptr, nullptr, nullptr);
    uint32_t want_addr = 0, want_len = 0, addr = 0, len = 0;
    cd_dma_log_get_entry(base + 5, &lba, &want_addr, &want_len);
    ASSERT_EQ(want_len, 4u);
    cd_dma_log_get_entry(base + 5, nullptr, &addr, &len);
    EXPECT_EQ(addr, want_addr);
    EXPECT_EQ(len, want_len);
}

// ---- Snapshot block ------------------------------------------------------------

std::vector<uint8_t> snapshot() {
    std::vector<uint8_t> b(dma_snapshot_bytes());
    dma_snapshot_write(b.data());
    return b;
}

TEST_F(Streams, SnapshotRoundTripsByteForByte) {
    EXPECT_EQ(dma_snapshot_bytes(), 253u);
    // Transfers in flight on every kind of channel.
    dma_write(0x1F8010F4, 0x00FF0000);
    cd_words(4);
    start(3, 0x80030000, 8, kBusy);
    dma_advance(4);
    for (uint32_t i = 0; i < 64; ++i) dev.mdec_out.push_back(i);
    start(1, 0x80040000, 64, kBusy);
    dma_advance(100);
    start(4, 0x80001000, 3, kBusy | 1u);
    node(0x1000, 0x1004, {});
    node(0x1004, 0xFFFFFF, {1, 2, 3});
    psx_in_device_service = 1;
    start(2, 0x80001000, 0, kBusy | 1u | (2u << 9));
    psx_in_device_service = 0;
    dma_advance(2);
    const std::vector<uint8_t> saved = snapshot();

    dma_init();
    dma_write(0x1F8010F0, 0);
    EXPECT_NE(snapshot(), saved);
    ASSERT_EQ(dma_snapshot_read(saved.data(), 253), 1);
    EXPECT_EQ(snapshot(), saved);
    EXPECT_EQ(dma_gpu_linked_list_active(), 1);
    dma_advance(3);  // the restored walk sends its last three words
    EXPECT_EQ(dma_gpu_linked_list_active(), 0);
}

// The widescreen view follows the walk a block restores: a walk in flight
// re-opens it at the walk's ordering-table rank, and an idle block restored
// over a walk closes it.
TEST_F(Streams, ARestoredWalkReopensTheWidescreenViewAtItsRank) {
    const std::vector<uint8_t> idle = snapshot();
    node(0x1000, 0x1004, {});
    node(0x1004, 0x1008, {});
    node(0x1008, 0xFFFFFF, {1, 2, 3});
    psx_in_device_service = 1;
    start(2, 0x80001000, 0, kBusy | 1u | (2u << 9));
    psx_in_device_service = 0;
    dma_advance(4);
    ASSERT_EQ(dma_gpu_linked_list_active(), 1);
    const std::vector<uint8_t> walking = snapshot();
    int32_t rank = 0;
    std::memcpy(&rank, walking.data() + 186, 4);

    gp0_ot_rank = 500;
    ASSERT_EQ(dma_snapshot_read(walking.data(), 253), 1);
    EXPECT_EQ(gp0_ot_rank, static_cast<uint16_t>(rank)) << "re-opened at the walk's rank";
    gp0_ot_rank = 42;  // as the walk's nodes would have moved it
    ASSERT_EQ(dma_snapshot_read(idle.data(), 253), 1);
    EXPECT_EQ(dma_gpu_linked_list_active(), 0);
    EXPECT_EQ(gp0_ot_rank, 0xFFFF) << "the restored idle controller closed the view";
}

// The walker's reset state (rank 0, no nodes: what a machine that never
// started a GPU list saves) was refused, so such a machine's image did not
// load in a fresh process.
TEST_F(Streams, AControllerStraightAfterResetReadsItsOwnBlockBack) {
    dma_init();
    const std::vector<uint8_t> fresh = snapshot();
    EXPECT_EQ(dma_snapshot_read(fresh.data(), 253), 1);
    EXPECT_EQ(snapshot(), fresh);
    // No other rank passes with no nodes walked.
    std::vector<uint8_t> b = fresh;
    b[186] = 1;
    EXPECT_EQ(dma_snapshot_read(b.data(), 253), 0);
}

TEST_F(Streams, DamagedOrShortBlocksAreRefusedAndChangeNothing) {
    start(4, 0x80001000, 3, kBusy | 1u);
    const std::vector<uint8_t> before = snapshot();
    std::vector<uint8_t> other = before;
    other[0] ^= 0xFF;
    EXPECT_EQ(dma_snapshot_read(other.data(), 252), 0);
    EXPECT_EQ(dma_snapshot_read(nullptr, 253), 0);
    // node_done 5 of node_words 4.
    other[162] = 4;
    other[166] = 5;
    EXPECT_EQ(dma_snapshot_read(other.data(), 253), 0);
    EXPECT_EQ(snapshot(), before);
    other[166] = 0;
    other[147] = 4;  // phase beyond 3
    EXPECT_EQ(dma_snapshot_read(other.data(), 253), 0);
    EXPECT_EQ(snapshot(), before);
}

// Every field is checked against what a running machine can hold. The
// reproducer: a paced walk over a circular list, saved with a wait of
// 0xFFFFFFFF cycles, was accepted, and the next start of channel 2 then
// walked billions of nodes inside one device service.
TEST_F(Streams, BlocksNoRunningMachineCanHoldAreRefused) {
    node(0x3000, 0x3000, {0xE1000001});
    psx_in_device_service = 1;
    start(2, 0x80003000, 0, kBusy | 1u | (2u << 9));
    psx_in_device_service = 0;
    dma_advance(3);  // at a word of the node
    cd_words(4);
    start(3, 0x80030000, 8, kBusy);
    dma_advance(2);
    start(4, 0x80001000, 3, kBusy | 1u);
    const std::vector<uint8_t> good = snapshot();
    ASSERT_EQ(dma_snapshot_read(good.data(), 253), 1);

    auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
        bool word;
    };
    const Damage cases[] = {
        {"walker wait", 170, 0xFFFFFFFFu, true},
        {"walker wait 0 while active", 170, 0, true},
        {"walker active 2", 146, 2, false},
        {"walker phase 0 while active", 147, 0, false},
        {"walker deliver 2", 148, 2, false},
        {"walker aborted 7", 149, 7, false},
        {"walker start outside 24 bits", 150, 0x01000000u, true},
        {"walker current unaligned", 154, 0x3002, true},
        {"walker next beyond the end marker", 158, 0x01000000u, true},
        {"walker node of 256 words", 162, 256, true},
        {"walker node finished in phase 3", 166, 1, true},
        {"walker budget", 178, 7, true},
        {"walker fewer words than nodes", 182, 0, true},
        {"walker rank below -1", 186, 0xFFFFFFFEu, true},
        {"walker rank beyond its nodes", 186, 0x7FFFFFFFu, true},
        {"DICR master flag", 88, 0x80000000u, true},
        {"CD-ROM stream active 2", 128, 2, false},
        {"CD-ROM stream more left than asked", 128 + 6, 9, true},
        {"CD-ROM stream start outside RAM", 128 + 14, 0x00800000u, true},
        {"MDEC stream idle with words", 92 + 2, 5, true},
        {"SPU completion pending 2", 190 + 9 * 4, 2, false},
        {"idle completion with cycles", 190 + 5, 10, true},
    };
    for (const Damage& c : cases) {
        std::vector<uint8_t> b = good;
        if (c.word) put(b, c.at, c.value);
        else b[c.at] = uint8_t(c.value);
        EXPECT_EQ(dma_snapshot_read(b.data(), 253), 0) << c.what;
        EXPECT_EQ(snapshot(), good) << c.what;
    }
    // Phase 2 has sent nothing of its node yet.
    std::vector<uint8_t> b = good;
    b[147] = 2;
    b[162] = 2;
    b[166] = 1;
    EXPECT_EQ(dma_snapshot_read(b.data(), 253), 0);
    b[166] = 0;
    EXPECT_EQ(dma_snapshot_read(b.data(), 253), 1);
}

}  // namespace

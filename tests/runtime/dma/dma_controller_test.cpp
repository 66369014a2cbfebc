#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dma_test_support.h"
#include "psx_cycle_charge.h"
#include "psx_irq.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/diag_hooks.h"
#include "runtime/core/fatal.h"
#include "runtime/core/trace_context.h"
#include "runtime/dma/dma_internal.h"
#include "support/temp_dir.h"
#include "runtime/dispatch/store_bookkeeping.h"

namespace {

using Tamarind::test::DmaTest;

constexpr uint32_t kDicr = 0x1F8010F4, kDpcr = 0x1F8010F0;
constexpr uint32_t kBusy = 1u << 24, kTrigger = 1u << 28, kFromRam = 1;
constexpr uint32_t kNever = 0xFFFFFFFF;

TEST_F(DmaTest, ResetValues) {
    dma_init();
    EXPECT_EQ(dma_read(kDpcr), 0x07654321u);
    EXPECT_EQ(dma_read(kDicr), 0u);
    EXPECT_EQ(g_dma_cur_ch, -1);
    EXPECT_EQ(dma_cycles_to_internal_event(), kNever);
}

TEST_F(DmaTest, GpuBlockCompletesAfterOneCyclePerWordAndRaisesOnce) {
    dma_write(kDicr, 0x00840000);
    for (uint32_t i = 0; i < 16; ++i) put(0x1000 + 4 * i, 0xE1000000 + i);
    start(2, 0x80001000, 0x10, kBusy | kFromRam);
    EXPECT_EQ(dev.gp0.size(), 16u);
    EXPECT_EQ(dev.gp0_sources.front(), 0x1000u);
    EXPECT_EQ(madr(2), 0x1040u);
    EXPECT_EQ(dma_cycles_to_internal_event(), 16u);
    EXPECT_EQ(dma_cycles_to_irq(0x8), 16u);
    dma_advance(15);
    EXPECT_EQ(chcr(2) & kBusy, kBusy);
    EXPECT_EQ(i_stat & 8u, 0u);
    dma_advance(1);
    EXPECT_EQ(chcr(2) & kBusy, 0u);
    EXPECT_EQ(dma_read(kDicr), 0x84840000u);
    EXPECT_EQ(i_stat & 8u, 8u);
    // A second completion before the flag is cleared raises nothing.
    i_stat = 0;
    start(2, 0x80001000, 0x10, kBusy | kFromRam);
    dma_advance(16);
    EXPECT_EQ(i_stat & 8u, 0u);
}

TEST_F(DmaTest, BlockCompletionReachesTheGuestThroughTheScheduler) {
    dma_write(kDicr, 0x00840000);
    psx_write_word(0x1F8010A0, 0x80001000);
    psx_write_word(0x1F8010A4, 0x10);
    psx_write_word(0x1F8010A8, kBusy | kFromRam);
    for (int i = 0; i < 15; ++i) psx_cpu_charge(1);
    psx_devices_mmio_sync();
    EXPECT_EQ(i_stat & 8u, 0u);
    psx_cpu_charge(1);
    psx_devices_mmio_sync();
    EXPECT_EQ(i_stat & 8u, 8u);
}

TEST_F(DmaTest, DicrWritesClearFlagsAndEnablesAndForce) {
    dma_write(kDicr, 0x00840000);
    start(6, 0x80000100, 1, kBusy | kTrigger);  // any completion on an enabled channel
    dma_write(kDicr, 0x00C40000);               // enable channel 6 too
    start(6, 0x80000100, 1, kBusy | kTrigger);
    EXPECT_EQ(dma_read(kDicr) & 0x7F000000u, 0x40000000u);
    // Writing a 1 to a flag clears it and keeps the enables.
    dma_write(kDicr, 0x40C40000);
    EXPECT_EQ(dma_read(kDicr), 0x00C40000u);
    start(2, 0x80001000, 0, kBusy);  // from the GPU, mode 0: completes at once
    EXPECT_EQ(dma_read(kDicr), 0x84C40000u);
    dma_write(kDicr, 0x04000000);  // clears the flag and the enables
    EXPECT_EQ(dma_read(kDicr), 0u);
    i_stat = 0;
    dma_write(kDicr, 0x00008000);  // force
    EXPECT_EQ(i_stat & 8u, 8u);
    EXPECT_EQ(dma_read(kDicr), 0x80008000u);
    i_stat = 0;
    dma_write(kDicr, 0x00008000);  // the master flag was already 1
    EXPECT_EQ(i_stat & 8u, 0u);
}

TEST_F(DmaTest, MasterFlagNeedsTheMasterEnable) {
    dma_write(kDicr, 0x00840000);
    start(2, 0x80001000, 0, kBusy);
    EXPECT_EQ(dma_read(kDicr) >> 31, 1u);
    dma_write_masked(kDicr, 0, 0x00FF0000);  // master enable off, flag kept
    EXPECT_EQ(dma_read(kDicr), 0x04000000u);
}

TEST_F(DmaTest, PartialWritesTakeOnlyTheMaskedBits) {
    dma_write(0x1F8010C0, 0x11223344);
    dma_write_masked(0x1F8010C0, 0xAABB0000, 0xFFFF0000);
    EXPECT_EQ(madr(4), 0xAABB3344u);
    // A byte write that does not cover bit 24 only stores.
    for (int i = 0; i < 4; ++i) put(0x2000 + 4 * i, i);
    dma_write(0x1F8010C4, 4);
    dma_write_masked(0x1F8010C8, kBusy | kFromRam, 0xFF);
    EXPECT_TRUE(dev.spu_in.empty());
    dma_write_masked(0x1F8010C8, kBusy | kFromRam, 0xFF000000);
    EXPECT_EQ(dev.spu_in.size(), 4u);
}

TEST_F(DmaTest, OrderingTableClear) {
    start(6, 0x80100010, 4, kBusy | kTrigger);
    EXPECT_EQ(get(0x100010), 0x10000Cu);
    EXPECT_EQ(get(0x10000C), 0x100008u);
    EXPECT_EQ(get(0x100008), 0x100004u);
    EXPECT_EQ(get(0x100004), 0xFFFFFFu);
    EXPECT_EQ(chcr(6) & (kBusy | kTrigger), 0u);
    EXPECT_EQ(madr(6), 0x80100010u);
}

// The hardware log names what the ordering-table clear must and must not do;
// each case below is the specified behaviour for one of them.
TEST_F(DmaTest, OrderingTableClearCasesOfTheHardwareLog) {
    std::ifstream in(std::string(TAMARIND_TESTDATA_DIR) + "/hwlogs/dma-otc.log");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* name;
        uint32_t chcr;
        uint32_t dpcr;
        uint32_t dicr;
        bool runs;
    } cases[] = {
        {"testOtcStandard", kBusy | kTrigger | 2, 0x08000000, 0, true},
        {"testOtcWontStartOnAutomaticMode", kBusy | 2, 0x08000000, 0, false},  // no trigger
        {"testOtcWontStartWithoutStartFlag", kTrigger | 2, 0x08000000, 0, false},
        {"testOtcForward", kBusy | kTrigger, 0x08000000, 0, true},  // always steps down
        {"testOtcFromRam", kBusy | kTrigger | 2 | kFromRam, 0x08000000, 0, true},
        {"testOtcSyncModeBlocks", kBusy | kTrigger | 2 | (1 << 9), 0x08000000, 0, true},
        {"testOtcSyncModeLinkedList", kBusy | kTrigger | 2 | (2 << 9), 0x08000000, 0, true},
        {"testOtcSyncModeReserved", kBusy | kTrigger | 2 | (3 << 9), 0x08000000, 0, true},
        {"testOtcStandardWithMasterDisabled", kBusy | kTrigger | 2, 0x08000000, 0x00000000, true},
    };
    for (const Case& c : cases) {
        EXPECT_NE(all.find(std::string("pass - ") + c.name), std::string::npos) << c.name;
        dma_init();
        put(0x200, 0x55555555);
        put(0x1FC, 0x55555555);
        dma_write(kDpcr, c.dpcr);
        dma_write(kDicr, c.dicr);
        start(6, 0x80000200, 2, c.chcr);
        EXPECT_EQ(get(0x200), c.runs ? 0x1FCu : 0x55555555u) << c.name;
        EXPECT_EQ(get(0x1FC), c.runs ? 0xFFFFFFu : 0x55555555u) << c.name;
        // testOtcControlBitsAfterTransfer: start and trigger drop when it
        // ran; otherwise the register keeps what was written.
        EXPECT_EQ(chcr(6), c.runs ? c.chcr & ~(kBusy | kTrigger) : c.chcr) << c.name;
    }
}

struct MachineEvent {
    int kind;
    uint32_t detail, aux;
    bool operator==(const MachineEvent&) const = default;
};
std::vector<MachineEvent>* g_events;
void note_machine_event(int kind, uint32_t detail, uint32_t aux) { g_events->push_back({kind, detail, aux}); }

// A start names the channel and its length in the event ring and stamps the
// store that started it; its completion names the channel again.
TEST_F(DmaTest, StartsAndCompletionsAreRecordedAndStampTheirStore) {
    std::vector<MachineEvent> events;
    g_events = &events;
    const PsxDiagHooks hooks = {nullptr, note_machine_event, nullptr, nullptr};
    psx_set_diag_hooks(&hooks);
    g_debug_last_store_pc = 0x80012344;
    start(4, 0x80001000, 0x00020003, kBusy | kFromRam | (1 << 9));
    const uint32_t busy = kBusy | kFromRam | (1 << 9);
    EXPECT_EQ(g_dma_initiator_pc, 0x80012344u);
    EXPECT_EQ(s_dma_ch_initiator_pc[4], 0x80012344u);
    EXPECT_EQ(g_dma_cur_madr, 0x80001000u);
    EXPECT_EQ(g_dma_cur_bcr, 0x00020003u);
    EXPECT_EQ(g_dma_cur_ch, -1);
    EXPECT_EQ(g_dma_exec_depth, 0u);
    dma_advance(6 * 48);
    psx_set_diag_hooks(nullptr);
    g_events = nullptr;
    const std::vector<MachineEvent> expected = {
        {5, 4, busy}, {9, 5, 6}, {8, 4, busy}, {6, 4, busy & ~kBusy}, {10, 5, busy & ~kBusy}};
    EXPECT_EQ(events, expected);
}

// A render pass runs outside guest time: block transfers that would wait for
// their cost complete at once, and leave nothing pending for the guest.
TEST_F(DmaTest, BlockTransfersInARenderPassCompleteAtOnce) {
    dma_write(kDicr, 0x00940000);
    g_psx_render_pass_active = 1;
    start(2, 0x80001000, 4, kBusy | kFromRam);
    start(4, 0x80002000, 4, kBusy | kFromRam);
    g_psx_render_pass_active = 0;
    EXPECT_EQ(dev.gp0.size(), 4u);
    EXPECT_EQ(dev.spu_in.size(), 4u);
    EXPECT_EQ(chcr(2) & kBusy, 0u);
    EXPECT_EQ(chcr(4) & kBusy, 0u);
    EXPECT_EQ(dma_read(kDicr) & 0x14000000u, 0x14000000u);
    EXPECT_EQ(dma_cycles_to_internal_event(), kNever);
}

TEST_F(DmaTest, ModeOneWithZeroBlocksMovesNothingForTheGpuButSixteenWordsForTheSpu) {
    start(2, 0x80001000, 0x10, kBusy | kFromRam | (1 << 9));
    EXPECT_TRUE(dev.gp0.empty());
    EXPECT_EQ(chcr(2) & kBusy, 0u);
    start(4, 0x80001000, 0x10, kBusy | kFromRam | (1 << 9));
    EXPECT_EQ(dev.spu_in.size(), 16u);
    EXPECT_EQ(dma_cycles_to_internal_event(), 16u * 48u);
}

TEST_F(DmaTest, GpuReadBackAndSpuReadIntoRam) {
    start(2, 0x80003000, 0x00020002, kBusy | (1 << 9));
    EXPECT_EQ(get(0x3000), 0x12345678u);
    EXPECT_EQ(get(0x300C), 0x1234567Bu);
    EXPECT_EQ(madr(2), 0x3010u);
    start(4, 0x80004000, 2, kBusy);
    EXPECT_EQ(get(0x4000), 0xABCD0000u);
    EXPECT_EQ(dma_cycles_to_internal_event(), 4u);  // the GPU's read-back completion
}

// Only mode 1 reads the GPU back; the other modes move nothing and leave the
// address register as the guest wrote it.
TEST_F(DmaTest, GpuReadBackOutsideModeOneLeavesTheAddressAsWritten) {
    dma_write(kDicr, 0x00840000);
    for (uint32_t mode : {0u, 2u, 3u}) {
        i_stat = 0;
        dma_write(kDicr, 0x04840000);
        put(0x3000, 0xCAFEF00D);
        start(2, 0x80003000, 0x00020002, kBusy | (mode << 9));
        EXPECT_EQ(madr(2), 0x80003000u) << "mode " << mode;
        EXPECT_EQ(get(0x3000), 0xCAFEF00Du) << "mode " << mode;
        EXPECT_EQ(chcr(2) & kBusy, 0u) << "mode " << mode;
        EXPECT_EQ(dma_read(kDicr) & 0x04000000u, 0x04000000u) << "mode " << mode;
        EXPECT_EQ(dma_cycles_to_internal_event(), kNever) << "mode " << mode;
    }
}

TEST_F(DmaTest, CdromFromRamIsDroppedWithoutAFlag) {
    dma_write(kDicr, 0x00880000);
    start(3, 0x80001000, 0x200, kBusy | kFromRam);
    EXPECT_EQ(chcr(3) & kBusy, 0u);
    EXPECT_EQ(dma_read(kDicr), 0x00880000u);
    EXPECT_EQ(i_stat, 0u);
}

std::jmp_buf g_fatal_jump;
[[noreturn]] void jumping_exit(int) { std::longjmp(g_fatal_jump, 1); }

TEST_F(DmaTest, InsaneLengthStopsTheEmulationAndTheLimitPasses) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());
    psx_fatal_reset_for_test();
    psx_fatal_set_exit_for_test(jumping_exit);
    volatile bool stopped = false;
    if (setjmp(g_fatal_jump) == 0) {
        start(4, 0x80000000, 0x00090000, kBusy | kFromRam | (1 << 9));
    } else {
        stopped = true;
    }
    psx_fatal_set_exit_for_test(nullptr);
    EXPECT_TRUE(stopped);
    ASSERT_NE(psx_fatal_reason(), nullptr);
    EXPECT_STREQ(psx_fatal_reason(),
                 "DMA ch4 insane transfer length 0x90000 words (MADR=0x80000000 BCR=0x00090000 CHCR=0x01000201)");
    psx_fatal_reset_for_test();
    g_dma_exec_depth = 0;
    psx_watch_refresh_for_test();
    g_dma_cur_ch = -1;
    dev.spu_in.clear();
    start(4, 0x80000000, 0x00080000, kBusy | kFromRam | (1 << 9));
    EXPECT_EQ(dev.spu_in.size(), 0x80000u);
}

TEST_F(DmaTest, DisabledChannelKeepsItsStartBitAndWaitsForANewWrite) {
    dma_write(kDpcr, Tamarind::test::kAllChannels & ~(8u << 16));
    start(4, 0x80001000, 4, kBusy | kFromRam);
    EXPECT_EQ(chcr(4) & kBusy, kBusy);
    EXPECT_TRUE(dev.spu_in.empty());
    dma_write(kDpcr, Tamarind::test::kAllChannels);
    EXPECT_TRUE(dev.spu_in.empty());
    dma_write(0x1F8010C8, kBusy | kFromRam);
    EXPECT_EQ(dev.spu_in.size(), 4u);
}

TEST_F(DmaTest, ClearingTheStartBitDropsADelayedCompletion) {
    dma_write(kDicr, 0x00900000);
    start(4, 0x80001000, 4, kBusy | kFromRam);
    dma_write(0x1F8010C8, kFromRam);
    dma_advance(1000);
    EXPECT_EQ(dma_read(kDicr), 0x00900000u);
    EXPECT_EQ(i_stat, 0u);
    EXPECT_EQ(dma_cycles_to_internal_event(), kNever);
}

TEST_F(DmaTest, InterruptQueries) {
    start(4, 0x80001000, 1, kBusy | kFromRam);
    EXPECT_EQ(dma_cycles_to_irq(0), kNever);
    EXPECT_EQ(dma_cycles_to_irq(0x8), 48u);
    EXPECT_EQ(dma_cycles_to_deliverable_irq(0x8), kNever);
    dma_write(kDicr, 0x00900000);
    EXPECT_EQ(dma_cycles_to_deliverable_irq(0x8), 48u);
}

TEST_F(DmaTest, OpenBusAccessesAreCounted) {
    EXPECT_EQ(dma_read(0x1F8010F8), 0u);
    dma_write(0x1F8010FC, 1);
    EXPECT_EQ(g_io_openbus_reads, 1u);
    EXPECT_EQ(g_io_openbus_writes, 1u);
    dma_write(0x1F80108C, 1);  // offset 0xC: ignored, not counted
    EXPECT_EQ(dma_read(0x1F80108C), 0u);
    EXPECT_EQ(g_io_openbus_writes, 1u);
}

TEST_F(DmaTest, TraceRingWrapsAndCounts) {
    dma_debug_clear_trace();
    for (int i = 0; i < 16385; ++i) dma_write(kDicr, uint32_t(i & 1) << 16);
    const DmaTraceRecord* ring = nullptr;
    EXPECT_EQ(dma_debug_get_trace(&ring), 16385u);
    EXPECT_EQ(ring[0].seq, 16384u);
    EXPECT_EQ(ring[0].kind, uint32_t(DMA_TRACE_WRITE));
    EXPECT_EQ(ring[0].ch, -1);
    EXPECT_EQ(ring[0].reg_addr, kDicr);
    EXPECT_EQ(ring[1].seq, 1u);
}

// A clear empties every slot written, whether the ring wrapped or not (it
// clears only as far as the count reached).
TEST_F(DmaTest, TraceClearEmptiesEveryWrittenSlot) {
    for (const int writes : {3, 16384 + 5}) {
        dma_debug_clear_trace();
        for (int i = 0; i < writes; ++i) dma_write(kDicr, 0);
        dma_debug_clear_trace();
        const DmaTraceRecord* ring = nullptr;
        EXPECT_EQ(dma_debug_get_trace(&ring), 0u);
        const auto* bytes = reinterpret_cast<const uint8_t*>(ring);
        EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(DmaTraceRecord) * DMA_TRACE_SIZE, [](uint8_t b) { return b == 0; }))
            << writes << " writes";
    }
}

}  // namespace

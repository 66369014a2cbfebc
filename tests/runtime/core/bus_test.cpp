#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "debug/debug_hooks.h"
#include "machine_fixture.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/bus_hooks.h"
#include "runtime/core/machine_tables.h"
#include "psx_memory.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/core/mod_arena.h"
#include "runtime/core/trace_context.h"

namespace {

using Tamarind::test::MachineCoreTest;

void put_ram_word(uint32_t offset, uint32_t v) { std::memcpy(ram + offset, &v, 4); }
std::string hex(uint32_t v) {
    char text[12];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}
uint32_t ram_word(uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, ram + offset, 4);
    return v;
}

class BusTest : public MachineCoreTest {};

TEST_F(BusTest, SegmentsReduceToTheSamePhysicalWord) {
    put_ram_word(0x1234, 0xCAFEBABE);
    for (uint32_t base : {0x00000000u, 0x80000000u, 0xA0000000u}) {
        EXPECT_EQ(psx_read_word(base + 0x1234), 0xCAFEBABEu) << std::hex << base;
    }
    psx_write_word(0xA0000040, 0x11223344);
    EXPECT_EQ(ram_word(0x40), 0x11223344u);
    psx_write_byte(0x9F800010, 0xAB);
    EXPECT_EQ(scratchpad[0x10], 0xAB);
    EXPECT_EQ(psx_read_byte(0x1F800010), 0xABu);
}

TEST_F(BusTest, RamMirrorsFollowTheConfiguredSize) {
    put_ram_word(0x0, 0xAAAAAAAA);
    put_ram_word(0x200000, 0xBBBBBBBB);
    EXPECT_EQ(psx_read_word(0x80200000), 0xAAAAAAAAu);
    EXPECT_EQ(psx_read_word(0x80600000), 0xAAAAAAAAu);
    psx_write_half(0x807FFFFE, 0x1234);  // mirrors onto the last halfword of 2 MiB
    EXPECT_EQ(psx_read_half(0x801FFFFE), 0x1234u);

    g_psx_ram_mask = 0x7FFFFF;
    g_psx_ram_size = 0x800000;
    EXPECT_EQ(psx_read_word(0x80200000), 0xBBBBBBBBu);
}

TEST_F(BusTest, UnalignedAccessesOutsideIoAreSplitIntoBytes) {
    const uint8_t bytes[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16};
    std::memcpy(ram, bytes, sizeof bytes);
    EXPECT_EQ(psx_read_word(0x80000002), 0x15141312u);
    EXPECT_EQ(psx_read_half(0x80000003), 0x1413u);
    psx_write_word(0x80000001, 0xA1A2A3A4);
    EXPECT_EQ(ram[0], 0x10);
    EXPECT_EQ(ram[1], 0xA4);
    EXPECT_EQ(ram[4], 0xA1);
    EXPECT_EQ(ram[5], 0x15);
    // A split that runs off the end of KSEG1 into KSEG2 drops those bytes.
    uint64_t before = g_kseg2_ignored_writes;
    psx_write_word(0xBFFFFFFE, 0xFFFFFFFF);
    EXPECT_EQ(g_kseg2_ignored_writes - before, 2u);
}

TEST_F(BusTest, RomAndUnmappedRegions) {
    bios_rom[0] = 0x78;
    bios_rom[1] = 0x56;
    EXPECT_EQ(psx_read_half(0xBFC00000), 0x5678u);
    psx_write_word(0xBFC00000, 0);
    EXPECT_EQ(bios_rom[0], 0x78);
    EXPECT_EQ(psx_read_word(0x1F000000), 0xFFFFFFFFu);  // empty mod arena reads all ones
    psx_write_word(0x1F000000, 0x1234);
    EXPECT_EQ(psx_read_word(0x1F000000), 0xFFFFFFFFu);
    EXPECT_EQ(psx_read_word(0x80800000), 0u);  // empty GPU-DMA arena
    EXPECT_EQ(psx_read_word(0x1F800400), 0u);
    EXPECT_EQ(g_io_openbus_reads + g_io_openbus_writes + g_kseg2_ignored_reads + g_kseg2_ignored_writes, 0u);
}

TEST_F(BusTest, ModArenasAnswerOnlyInsideTheirUsedPart) {
    mod_memory_used = 8;
    psx_write_word(0x9F000004, 0x01020304);
    EXPECT_EQ(psx_read_word(0x1F000004), 0x01020304u);
    EXPECT_EQ(psx_read_word(0x1F000008), 0xFFFFFFFFu);
    mod_gpu_dma_memory_used = 4;
    psx_write_word(0x80800000, 0x55667788);
    EXPECT_EQ(psx_read_word(0x00800000), 0x55667788u);
    EXPECT_EQ(psx_read_word(0x00800004), 0u);
}

enum class Op { R8, R16, R32, W8, W16, W32 };

struct CountCase {
    const char* what;
    Op op;
    uint32_t address;
    uint32_t expected;  // read result (ignored for writes)
    uint64_t openbus;   // open-bus reads + writes counted
    uint64_t kseg2;     // ignored KSEG2 reads + writes counted
};

uint32_t run(Op op, uint32_t a) {
    switch (op) {
    case Op::R8: return psx_read_byte(a);
    case Op::R16: return psx_read_half(a);
    case Op::R32: return psx_read_word(a);
    case Op::W8: psx_write_byte(a, 0x5A); return 0;
    case Op::W16: psx_write_half(a, 0x5A5A); return 0;
    case Op::W32: psx_write_word(a, 0x5A5A5A5A); return 0;
    }
    return 0;
}

TEST_F(BusTest, OpenBusAndKseg2Counting) {
    const CountCase cases[] = {
        {"half read of CD-ROM port", Op::R16, 0x1F801800, 0, 1, 0},
        // Byte reads reach the drive's ports (repeated every 4 bytes) and
        // give the drive's own answer, whatever drive is built in.
        {"byte read of CD-ROM status", Op::R8, 0x1F801800, cdrom_read(0x1F801800), 0, 0},
        {"byte read of CD-ROM mirror 0x1804", Op::R8, 0x1F801804, cdrom_read(0x1F801800), 0, 0},
        {"byte read of CD-ROM port 1", Op::R8, 0x1F801805, cdrom_read(0x1F801801), 0, 0},
        // GPUSTAT reads pass the GPU's own status word through unchanged.
        {"word read of GPUSTAT", Op::R32, 0x1F801814, gpu_read_gpustat(), 0, 0},
        {"byte read of GPUSTAT", Op::R8, 0x1F801814, 0, 1, 0},
        {"half read of cache control", Op::R16, 0xFFFE0130, 0, 0, 1},
        {"word read of cache control", Op::R32, 0xFFFE0130, 0, 0, 0},
        {"word read in KSEG2", Op::R32, 0xFFFF0000, 0, 0, 1},
        {"word read of unused I/O", Op::R32, 0x1F801064, 0, 1, 0},
        {"word read of expansion 2", Op::R32, 0x1F802000, 0, 0, 0},
        {"byte write to expansion 2", Op::W8, 0x1F802041, 0, 0, 0},
        {"half write to expansion 2", Op::W16, 0x1F802041, 0, 1, 0},
        {"unaligned word write near I_STAT", Op::W32, 0x1F801072, 0, 1, 0},
        {"word write to ROM", Op::W32, 0xBFC00100, 0, 0, 0},
        {"byte write in KSEG2", Op::W8, 0xFFFE0130, 0, 0, 1},
        {"word write in KSEG2", Op::W32, 0xFFFE0000, 0, 0, 1},
        {"half write to GPU", Op::W16, 0x1F801810, 0, 1, 0},
    };
    for (const CountCase& c : cases) {
        Tamarind::test::reset_machine_core();
        uint32_t got = run(c.op, c.address);
        if (c.op == Op::R8 || c.op == Op::R16 || c.op == Op::R32) {
            EXPECT_EQ(got, c.expected) << c.what;
        }
        EXPECT_EQ(g_io_openbus_reads + g_io_openbus_writes, c.openbus) << c.what;
        EXPECT_EQ(g_kseg2_ignored_reads + g_kseg2_ignored_writes, c.kseg2) << c.what;
    }
}

TEST_F(BusTest, IoAccessesAreCountedAndCatchTheDevicesUp) {
    psx_cycle_count = 5000;  // devices last stepped at 0
    psx_read_word(0x1F801070);
    EXPECT_EQ(g_mmio_access_count, 1u);
    EXPECT_EQ(psx_hr_service_requests[PSX_SERVICE_MMIO], 1u);
    EXPECT_EQ(psx_get_cycle_count(), 5000u);
    EXPECT_EQ(g_psx_memory_width_stats.mem_helper_load_mmio_u32, 1u);
}

TEST_F(BusTest, WidthStatsFollowTheUnreducedAddress) {
    psx_read_byte(0x80000000);
    psx_read_half(0x1F800000);
    psx_write_word(0xFFFE0130, 1);
    psx_write_half(0xBFC00000, 1);
    EXPECT_EQ(g_psx_memory_width_stats.mem_helper_load_ram_u8, 1u);
    EXPECT_EQ(g_psx_memory_width_stats.mem_helper_load_scratch_u16, 1u);
    EXPECT_EQ(g_psx_memory_width_stats.mem_helper_store_other_u32, 1u);
    EXPECT_EQ(g_psx_memory_width_stats.mem_helper_store_other_u16, 1u);
}

TEST_F(BusTest, MemoryControlRegistersAreLaneStorage) {
    psx_write_word(0x1F801004, 0x11223344);
    psx_write_byte(0x1F801005, 0xAA);
    EXPECT_EQ(psx_read_word(0x1F801004), 0x1122AA44u);
    psx_write_half(0x1F801006, 0xBEEF);
    EXPECT_EQ(psx_read_word(0x1F801004), 0xBEEFAA44u);
    EXPECT_EQ(psx_read_half(0x1F801006), 0xBEEFu);
    psx_write_word(0x1F801060, 0x00000B88);
    EXPECT_EQ(psx_read_byte(0x1F801061), 0x0Bu);
    EXPECT_EQ(g_psx_ram_mask, 0x1FFFFFu);  // the size register never changes the mirror
}

struct AckCase {
    const char* what;
    Op op;
    uint32_t address;
    uint32_t value;
    uint32_t before;
    uint32_t after;
    uint64_t vblank_acks;
};

TEST_F(BusTest, IStatAcknowledgeByByteHalfAndWord) {
    const AckCase cases[] = {
        {"byte 0 clears bits 0..7", Op::W8, 0x1F801070, 0x00, 0x0081, 0x0000, 1},
        {"byte at +1 only touches bits 8..15", Op::W8, 0x1F801071, 0x00, 0x0081, 0x0081, 0},
        {"byte at +1 clears bit 9", Op::W8, 0x1F801071, 0xFD, 0x0201, 0x0001, 0},
        {"written ones keep bits", Op::W8, 0x1F801070, 0x01, 0x0003, 0x0001, 0},
        {"half clears low lane", Op::W16, 0x1F801070, 0xFFFE, 0x0405, 0x0404, 1},
        {"half at +2 is the upper lane", Op::W16, 0x1F801072, 0x0000, 0x07FF, 0x07FF, 0},
        {"word clears all zero bits", Op::W32, 0x1F801070, 0x00000004, 0x07FF, 0x0004, 1},
        {"a write never sets bits", Op::W32, 0x1F801070, 0xFFFFFFFF, 0x0010, 0x0010, 0},
        {"0xFFFFFFFE clears only bit 0", Op::W32, 0x1F801070, 0xFFFFFFFE, 0x07FF, 0x07FE, 1},
        {"bits above 10 are never cleared", Op::W32, 0x1F801070, 0x00000000, 0xFFFFF801, 0xFFFFF800, 1},
        {"nor by the upper half", Op::W16, 0x1F801072, 0x0000, 0x80010000, 0x80010000, 0},
    };
    for (const AckCase& c : cases) {
        Tamarind::test::reset_machine_core();
        i_stat = c.before;
        if (c.op == Op::W8) psx_write_byte(c.address, c.value);
        if (c.op == Op::W16) psx_write_half(c.address, c.value);
        if (c.op == Op::W32) psx_write_word(c.address, c.value);
        EXPECT_EQ(i_stat, c.after) << c.what;
        EXPECT_EQ(g_vblank_ack_count, c.vblank_acks) << c.what;
    }
}

TEST_F(BusTest, IStatReadsByLane) {
    i_stat = 0x0604;
    EXPECT_EQ(psx_read_word(0x1F801070), 0x0604u);
    EXPECT_EQ(psx_read_half(0x1F801070), 0x0604u);
    EXPECT_EQ(psx_read_byte(0x1F801071), 0x06u);
    EXPECT_EQ(psx_read_half(0x1F801072), 0u);
}

TEST_F(BusTest, IMaskWritesAreTracedAndUpdateCause) {
    uint32_t cause = 0;
    psx_irq_set_cause_ptr(&cause);
    i_stat = 0x80;
    g_debug_last_store_pc = 0x80012344;

    psx_write_word(0x1F801074, 0xFFFFFFFF);
    EXPECT_EQ(i_mask, 0x7FFu);
    EXPECT_EQ(cause & (1u << 10), 1u << 10);
    int32_t next = -1, total = -1;
    const PsxImaskTraceRecord* ring = memory_get_imask_trace(&next, &total);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(ring[0].old_mask, 0u);
    EXPECT_EQ(ring[0].new_mask, 0x7FFu);
    EXPECT_EQ(ring[0].width, 32);
    EXPECT_EQ(ring[0].bit7_on, 1);
    EXPECT_EQ(ring[0].bit7_off, 0);
    EXPECT_EQ(ring[0].last_store_pc, 0x80012344u);

    psx_write_byte(0x1F801074, 0x00);  // clears bits 0..7 only
    EXPECT_EQ(i_mask, 0x700u);
    EXPECT_EQ(cause & (1u << 10), 0u);
    EXPECT_EQ(ring[1].width, 8);
    EXPECT_EQ(ring[1].bit7_off, 1);
    psx_write_half(0x1F801076, 0xFFFF);  // upper lane: nothing significant
    EXPECT_EQ(i_mask, 0x700u);
    EXPECT_EQ(ring[2].width, 16);
    EXPECT_EQ(memory_get_imask_bit7_set_count(), 1u);
    EXPECT_EQ(memory_get_imask_bit7_clear_count(), 1u);
    EXPECT_EQ(psx_read_half(0x1F801074), 0x700u);
}

TEST_F(BusTest, IMaskTraceRingWraps) {
    for (int i = 0; i < PSX_IMASK_TRACE_SIZE + 3; ++i) psx_write_word(0x1F801074, (uint32_t)i);
    int32_t next = 0, total = 0;
    const PsxImaskTraceRecord* ring = memory_get_imask_trace(&next, &total);
    EXPECT_EQ(next, 3);
    EXPECT_EQ(total, PSX_IMASK_TRACE_SIZE + 3);
    EXPECT_EQ(ring[2].new_mask, (uint32_t)(PSX_IMASK_TRACE_SIZE + 2) & 0x7FF);
}

TEST_F(BusTest, CacheIsolationDivertsGuestStoresButNotHostStores) {
    uint32_t sr = 0x10000;
    memory_set_sr_ptr(&sr);
    psx_write_word(0xFFFE0130, 0x1E988);
    EXPECT_EQ(cache_ctrl, 0u);
    psx_write_word(0x80000100, 0xDEADBEEF);
    EXPECT_EQ(ram_word(0x100), 0u);
    psx_host_write_word(0xFFFE0130, 0x1E988);
    EXPECT_EQ(cache_ctrl, 0x1E988u);
    psx_host_write_word(0x80000100, 0xDEADBEEF);
    EXPECT_EQ(ram_word(0x100), 0xDEADBEEFu);
    EXPECT_EQ(g_host_store_depth, 0u);
    EXPECT_EQ(g_guest_store_count, 4u);
    sr = 0;
    psx_write_word(0xFFFE0130, 0x800);
    EXPECT_EQ(psx_read_word(0xFFFE0130), 0x800u);
}

TEST_F(BusTest, LastStoreTracking) {
    g_psx_track_last_store = 1;
    psx_watch_refresh_for_test();
    psx_write_word(0x80000010, 7);
    EXPECT_EQ(g_guest_last_store_addr, 0x80000010u);
    EXPECT_EQ(g_guest_last_store_val, 7u);
    psx_write_byte(0x80000010, 7);
    EXPECT_EQ(g_guest_last_store_addr, 0xFFFFFFFFu);
}

TEST_F(BusTest, ReplayTouchesNoMemory) {
    g_ls_mode = 2;
    psx_watch_refresh_for_test();
    psx_write_word(0x80000000, 0x12345678);
    EXPECT_EQ(ram_word(0), 0u);
    i_stat = 0x5;
    EXPECT_EQ(psx_read_word(0x1F801070), 0u);  // the recorded value, not the register
    EXPECT_EQ(g_mmio_access_count, 0u);
    EXPECT_EQ(g_guest_store_count, 0u);
}

// What the bus hands to the installed traces: every I/O access with its
// value and width, and word reads of RAM while the read watch is armed.
TEST_F(BusTest, TraceHooksSeeIoAccessesAndWatchedRamReads) {
    static std::vector<std::string> seen;
    seen.clear();
    const PsxBusTraceHooks hooks = {
        [](uint32_t a, uint32_t v, int w) { seen.push_back("r" + std::to_string(w) + " " + hex(a) + "=" + hex(v)); },
        [](uint32_t a, uint32_t v, int w) { seen.push_back("w" + std::to_string(w) + " " + hex(a) + "=" + hex(v)); },
        [](uint32_t a, uint32_t v) { seen.push_back("watch " + hex(a) + "=" + hex(v)); },
    };
    psx_bus_set_trace_hooks(&hooks);
    put_ram_word(0x40, 0x1234);
    psx_write_half(0xBF801000u, 0xABCDEF01u);
    EXPECT_EQ(psx_read_word(0x1F801000u), 0xEF01u);
    psx_read_word(0x80200040u);  // not watched
    g_ram_read_watch_active = 1;
    psx_watch_refresh_for_test();
    psx_read_word(0x80200040u);  // a mirror: the reduced address
    psx_read_half(0x80000040u);  // words only
    psx_bus_set_trace_hooks(nullptr);
    psx_write_word(0x1F801000u, 1);
    psx_read_word(0x80000040u);
    EXPECT_EQ(seen, (std::vector<std::string>{"w2 1f801000=ef01", "r4 1f801000=ef01", "watch 40=1234"}));
}

// The recorders see accesses only in their modes: the data shards CPU reads
// and stores (a DMA store as such), the load/store shadow's replay answers
// reads and takes stores in place of memory.
TEST_F(BusTest, RecordersSeeAccessesOnlyInTheirModes) {
    static std::vector<std::string> seen;
    seen.clear();
    const PsxBusRecorders recorders = {
        [](uint32_t a, int w, uint32_t v) {
            seen.push_back("ls_r" + std::to_string(w) + " " + hex(a) + "=" + hex(v));
            return 0x5A5Au;
        },
        [](uint32_t a, int w, uint32_t v) { seen.push_back("ls_w" + std::to_string(w) + " " + hex(a) + "=" + hex(v)); },
        [](uint32_t a, int w) { seen.push_back("ds_r" + std::to_string(w) + " " + hex(a)); },
        [](uint32_t a, int w) { seen.push_back("ds_w" + std::to_string(w) + " " + hex(a)); },
        [] { seen.push_back("ds_dma"); },
    };
    psx_bus_set_recorders(&recorders);
    psx_write_word(0x80000100u, 1);
    psx_read_word(0x80000100u);
    g_ds_recording = 1;
    psx_watch_refresh_for_test();
    psx_read_byte(0x80000101u);
    psx_write_half(0x80000102u, 2);
    g_dma_exec_depth = 1;
    psx_watch_refresh_for_test();
    psx_write_word(0x80000104u, 3);
    g_dma_exec_depth = 0;
    g_ds_recording = 0;
    g_ls_mode = 2;
    psx_watch_refresh_for_test();
    EXPECT_EQ(psx_read_word(0x80000100u), 0x5A5Au);
    psx_write_word(0x80000108u, 4);
    EXPECT_EQ(ram_word(0x108), 0u);
    EXPECT_EQ(seen, (std::vector<std::string>{"ds_r1 80000101", "ds_w2 80000102", "ds_dma", "ls_r4 80000100=0",
                                              "ls_w4 80000108=4"}));
    // Nothing installed: a replayed read answers 0.
    psx_bus_set_recorders(nullptr);
    EXPECT_EQ(psx_read_word(0x80000100u), 0u);
}

// A watched word read of main RAM reports what the read answered, also while
// the load/store shadow replays it: the watch follows the guest's reads.
TEST_F(BusTest, AWatchedRamReadReportsTheReplayedValue) {
    static std::vector<std::string> seen;
    seen.clear();
    const PsxBusTraceHooks hooks = {nullptr, nullptr,
                                    [](uint32_t a, uint32_t v) { seen.push_back("watch " + hex(a) + "=" + hex(v)); }};
    const PsxBusRecorders recorders = {[](uint32_t, int, uint32_t) { return 0x5A5Au; }, nullptr, nullptr, nullptr,
                                       nullptr};
    psx_bus_set_trace_hooks(&hooks);
    psx_bus_set_recorders(&recorders);
    put_ram_word(0x40, 0x1234);
    g_ram_read_watch_active = 1;
    g_ls_mode = 2;
    psx_watch_refresh_for_test();
    EXPECT_EQ(psx_read_word(0x80000040u), 0x5A5Au);
    psx_bus_set_trace_hooks(nullptr);
    psx_bus_set_recorders(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"watch 40=5a5a"}));
}

TEST_F(BusTest, RawDecodersDoNotCount) {
    put_ram_word(0x20, 0x99);
    EXPECT_EQ(psx_read_word_raw(0x80000020), 0x99u);
    EXPECT_EQ(psx_peek_word_untraced(0x80000020), 0x99u);
    EXPECT_EQ(g_psx_memory_width_stats.mem_helper_load_ram_u32, 0u);
    psx_write_word_raw(0x80000020, 0x42);
    EXPECT_EQ(ram_word(0x20), 0x42u);
    EXPECT_EQ(g_psx_memory_width_stats.mem_helper_store_ram_u32, 0u);
}

// A register block of the I/O range table that records what reaches it and
// answers only halfword accesses.
struct IoDouble {
    static inline std::vector<std::string> seen;
    static int read(uint32_t a, unsigned n, uint32_t* v) {
        seen.push_back("r" + std::to_string(n) + "@" + std::to_string(a & 0xFFFu));
        if (n != 2) return 0;
        *v = 0xBEEF0000u | (a & 0xFFu);
        return 1;
    }
    static int write(uint32_t a, uint32_t v, unsigned n) {
        seen.push_back("w" + std::to_string(n) + "@" + std::to_string(a & 0xFFFu) + "=" + std::to_string(v));
        return n == 2;
    }
};

TEST_F(BusTest, IoRangeTableReachesTheBlockOrCountsOpenBus) {
    const PsxIoRange table[] = {{0x1F801200u, 0x10u, "double", IoDouble::read, IoDouble::write}};
    ASSERT_EQ(psx_bus_set_io_ranges(table, 1), 1);
    IoDouble::seen.clear();
    EXPECT_EQ(psx_read_half(0x1F801206), 0x0006u);  // cut to the width
    EXPECT_EQ(g_io_openbus_reads, 0u);
    EXPECT_EQ(psx_read_word(0x1F801204), 0u);  // not answered: open bus
    EXPECT_EQ(g_io_openbus_reads, 1u);
    psx_write_half(0x1F80120E, 0x12345);
    psx_write_byte(0x1F801201, 0x1FF);
    EXPECT_EQ(g_io_openbus_writes, 1u);
    EXPECT_EQ(psx_read_half(0x1F801210), 0u);  // past the block
    EXPECT_EQ(g_io_openbus_reads, 2u);
    EXPECT_EQ(IoDouble::seen, (std::vector<std::string>{"r2@518", "r4@516", "w2@526=9029", "w1@513=255"}));
    EXPECT_EQ(psx_bus_io_range_at(0x1F80120C), psx_bus_io_range_at(0x1F801200));
    EXPECT_EQ(psx_bus_io_range_at(0x1F801210), nullptr);
}

TEST_F(BusTest, IoRangeTableRefusesBadRangesAndKeepsTheOldOne) {
    const PsxIoRange good[] = {{0x1F801200u, 0x10u, "double", IoDouble::read, IoDouble::write}};
    ASSERT_EQ(psx_bus_set_io_ranges(good, 1), 1);
    const PsxIoRange misaligned[] = {{0x1F801202u, 0x10u, "x", IoDouble::read, IoDouble::write}};
    const PsxIoRange odd_size[] = {{0x1F801300u, 0x6u, "x", IoDouble::read, IoDouble::write}};
    const PsxIoRange outside[] = {{0x1F803FF0u, 0x20u, "x", IoDouble::read, IoDouble::write}};
    const PsxIoRange below[] = {{0x1F800FF0u, 0x20u, "x", IoDouble::read, IoDouble::write}};
    const PsxIoRange overlap[] = {{0x1F801200u, 0x10u, "a", IoDouble::read, IoDouble::write},
                                  {0x1F80120Cu, 0x10u, "b", IoDouble::read, IoDouble::write}};
    EXPECT_EQ(psx_bus_set_io_ranges(misaligned, 1), 0);
    EXPECT_EQ(psx_bus_set_io_ranges(odd_size, 1), 0);
    EXPECT_EQ(psx_bus_set_io_ranges(outside, 1), 0);
    EXPECT_EQ(psx_bus_set_io_ranges(below, 1), 0);
    EXPECT_EQ(psx_bus_set_io_ranges(overlap, 2), 0);
    EXPECT_EQ(psx_bus_set_io_ranges(nullptr, 1), 0);
    ASSERT_NE(psx_bus_io_range_at(0x1F801200), nullptr);
    EXPECT_STREQ(psx_bus_io_range_at(0x1F801200)->name, "double");
}

TEST_F(BusTest, SpuWordAccessesSplitIntoTwoHalfwords) {
    psx_write_word(0x1F801C04, 0xBBBBAAAA);
    EXPECT_EQ(psx_read_half(0x1F801C04), 0xAAAAu);
    EXPECT_EQ(psx_read_half(0x1F801C06), 0xBBBBu);
    EXPECT_EQ(psx_read_word(0x1F801C04), 0xBBBBAAAAu);
}


// The GP0 port names where a written word came from: the port itself, except
// for the reference BIOS's copy loop at 0x80050B1C, whose word came from the
// address before the one in a0 (kept in the GPU-DMA arena's used part, else
// folded into RAM).
TEST_F(BusTest, Gp0SourceNamesTheReferenceBiosCopyLoopsAddress) {
    const PsxBiosImage saved_image = psx_bios_image;
    CPUState cpu{};
    struct Case {
        const char* what;
        bool debugged, copy_loop, reference_crc, code_intact;
        uint32_t a0;
        uint32_t expected;
    } cases[] = {
        {"the copy loop's word comes from a0 - 4", true, true, true, true, 0x80123458u, 0x00123454u},
        {"a RAM mirror folds", true, true, true, true, 0x80300008u, 0x00100004u},
        {"a word in the arena's used part stays", true, true, true, true, 0x80800008u, 0x00800004u},
        {"a word reaching past the used part folds", true, true, true, true, 0x8080000Cu, 0x00000008u},
        {"no debugged context", false, true, true, true, 0x80123458u, 0x1F801810u},
        {"another store", true, false, true, true, 0x80123458u, 0x1F801810u},
        {"another BIOS", true, true, false, true, 0x80123458u, 0x1F801810u},
        {"changed code at the loop", true, true, true, false, 0x80123458u, 0x1F801810u},
    };
    for (const Case& c : cases) {
        Tamarind::test::reset_machine_core();
        mod_gpu_dma_memory_used = 8;
        cpu.gpr[4] = c.a0;
        debug_cpu_ptr = c.debugged ? &cpu : nullptr;
        g_debug_last_store_pc = c.copy_loop ? 0x80050B1Cu : 0x80050B18u;
        psx_bios_image.crc32 = c.reference_crc ? 0x37157331u : 0x37157332u;
        const uint32_t loop_word = 0xAC850000u;
        std::memcpy(bios_rom + 0x38B1C, &loop_word, 4);
        put_ram_word(0x50B1C, c.code_intact ? loop_word : loop_word + 1);
        EXPECT_EQ(psx_reference_bios_gp0_source(), c.expected) << c.what;
    }
    debug_cpu_ptr = nullptr;
    psx_bios_image = saved_image;
}

}  // namespace

// Guest stores to main RAM with nothing watching take a shorter road than
// the full store pipeline. Tracking the last store forces the full road
// without changing anything else, so the same random stores run both ways
// must leave the same memory, counters, bitmaps and generations behind.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "psx_memory.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/validity/dirty_ram.h"

namespace {

using Tamarind::test::MachineCoreTest;

struct Store {
    uint32_t addr, value;
    int width;
};

struct MachineState {
    std::vector<uint8_t> ram_bytes;
    PsxMemoryWidthStats widths;
    uint64_t store_count, watched_seq;
    uint32_t dirty[64], modified[64], exec_pages[64], overlay_watch[64];
    std::vector<uint32_t> page_gen;
    uint32_t code_gen;
    uint64_t revision;
};

MachineState capture() {
    MachineState s;
    s.ram_bytes.assign(ram, ram + 0x200000);
    s.widths = g_psx_memory_width_stats;
    s.store_count = g_guest_store_count;
    s.watched_seq = g_d44_seq;
    std::memcpy(s.dirty, dirty_ram_bitmap, sizeof s.dirty);
    std::memcpy(s.modified, text_modified_bitmap, sizeof s.modified);
    std::memcpy(s.exec_pages, g_dirty_ram_exec_page_bitmap, sizeof s.exec_pages);
    std::memcpy(s.overlay_watch, g_psx_overlay_watch_bitmap, sizeof s.overlay_watch);
    s.page_gen.assign(overlay_page_gen, overlay_page_gen + 2048);
    s.code_gen = g_dirty_ram_code_gen;
    s.revision = text_validation_revision;
    return s;
}

// Kernel, text image, watched overlay and executed pages, the watched word,
// address 0, the RAM mirrors, every segment, every width, some misaligned.
std::vector<Store> random_stores(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    const uint32_t hot[] = {0x0u, 0x79D44u, 0x10000u, 0x12344u, 0xA0000u, 0xA1FFCu, 0x150000u, 0x1FFFFCu};
    const uint32_t segments[] = {0x00000000u, 0x80000000u, 0xA0000000u};
    std::vector<Store> out;
    for (int i = 0; i < count; ++i) {
        Store s;
        s.width = 1 << (rng() % 3);
        uint32_t off = (rng() % 4 == 0) ? hot[rng() % 8] + (rng() % 16) : rng() % 0x800000u;
        if (rng() % 8 != 0) off &= ~static_cast<uint32_t>(s.width - 1);
        s.addr = segments[rng() % 3] + off;
        s.value = rng();
        out.push_back(s);
    }
    return out;
}

MachineState run(const std::vector<Store>& stores, uint32_t track_last_store) {
    Tamarind::test::reset_machine_core();
    dirty_ram_reset_for_test();
    psx_store_rules_reset_for_test();
    static uint32_t sr = 0;  // the status register, caches not isolated
    g_psx_memory_sr_ptr = &sr;
    static const std::vector<uint8_t> image(0x8000, 0);
    dirty_ram_register_text_image(0x10000u, image.data(), 0x8000u);
    overlay_watch_set_range(0xA0000u, 0x2000u);
    g_dirty_ram_exec_page_bitmap[0x150000u >> 17] |= 1u << ((0x150000u >> 12) & 31);
    g_psx_track_last_store = track_last_store;
    psx_watch_refresh_for_test();
    // The generation counters only ever grow; compare what the stores added.
    const uint32_t code_gen0 = g_dirty_ram_code_gen;
    const uint64_t revision0 = text_validation_revision;
    for (const Store& s : stores) {
        if (s.width == 4) psx_write_word(s.addr, s.value);
        else if (s.width == 2) psx_write_half(s.addr, s.value);
        else psx_write_byte(s.addr, s.value);
    }
    MachineState out = capture();
    out.code_gen -= code_gen0;
    out.revision -= revision0;
    dirty_ram_reset_for_test();
    psx_store_rules_reset_for_test();
    return out;
}

class BusLeanStoreTest : public MachineCoreTest {};

TEST_F(BusLeanStoreTest, LeanAndFullRoadsLeaveTheSameState) {
    for (uint32_t seed : {1u, 7u, 2024u}) {
        const std::vector<Store> stores = random_stores(seed, 4000);
        const MachineState lean = run(stores, 0);
        const MachineState full = run(stores, 1);
        EXPECT_EQ(lean.ram_bytes, full.ram_bytes) << seed;
        EXPECT_EQ(std::memcmp(&lean.widths, &full.widths, sizeof lean.widths), 0) << seed;
        EXPECT_EQ(lean.store_count, full.store_count) << seed;
        EXPECT_EQ(lean.store_count, stores.size()) << seed;
        EXPECT_EQ(lean.watched_seq, full.watched_seq) << seed;
        EXPECT_EQ(std::memcmp(lean.dirty, full.dirty, sizeof lean.dirty), 0) << seed;
        EXPECT_EQ(std::memcmp(lean.modified, full.modified, sizeof lean.modified), 0) << seed;
        EXPECT_EQ(std::memcmp(lean.exec_pages, full.exec_pages, sizeof lean.exec_pages), 0) << seed;
        EXPECT_EQ(std::memcmp(lean.overlay_watch, full.overlay_watch, sizeof lean.overlay_watch), 0) << seed;
        EXPECT_EQ(lean.page_gen, full.page_gen) << seed;
        EXPECT_EQ(lean.code_gen, full.code_gen) << seed;
        EXPECT_EQ(lean.revision, full.revision) << seed;
    }
}

// The random stores do reach the bookkeeping the early outs skip over.
TEST_F(BusLeanStoreTest, RandomStoresTouchEveryKindOfPage) {
    const MachineState lean = run(random_stores(1u, 4000), 0);
    EXPECT_NE(lean.dirty[0], 0u);                                          // kernel pages
    EXPECT_NE(lean.modified[0x10000u >> 17], 0u);                          // text image
    EXPECT_NE(lean.page_gen[0xA0000u >> 12] + lean.page_gen[0xA1000u >> 12], 0u);  // watched overlay
    EXPECT_EQ(lean.exec_pages[0x150000u >> 17] & (1u << ((0x150000u >> 12) & 31)), 0u);  // cleared by a store
    EXPECT_GT(lean.watched_seq, 0u);
    EXPECT_GT(lean.code_gen, 0u);  // first stores to clean kernel pages
}

}  // namespace

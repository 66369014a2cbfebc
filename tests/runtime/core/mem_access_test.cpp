#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "psx_generated.h"
#include "runtime/dispatch/store_bookkeeping.h"

namespace {

using Tamarind::test::MachineCoreTest;

uint32_t g_ignored_stores = 0;
void ignore_store(uint32_t, uint32_t) { ++g_ignored_stores; }
uint32_t other_read(uint32_t a) { return psx_read_word(a); }

class MemAccessTest : public MachineCoreTest {
protected:
    void SetUp() override {
        MachineCoreTest::SetUp();
        g_ignored_stores = 0;
        ctx = CPUState{};
        ctx.read_word = psx_read_word;
        ctx.write_word = psx_write_word;
        ctx.read_half = psx_read_half;
        ctx.write_half = psx_write_half;
        ctx.read_byte = psx_read_byte;
        ctx.write_byte = psx_write_byte;
        const uint8_t m[4] = {0x00, 0x11, 0x22, 0x33};  // m0..m3, memory word 0x33221100
        std::memcpy(ram + 0x100, m, 4);
    }
    uint32_t word_at(uint32_t off) {
        uint32_t v;
        std::memcpy(&v, ram + off, 4);
        return v;
    }
    CPUState ctx;
};

TEST_F(MemAccessTest, DirectLoadsReadEverySegmentAlike) {
    for (uint32_t base : {0x00000000u, 0x80000000u, 0xA0000000u}) {
        EXPECT_EQ(psx_native_span_word(ctx.read_word, base + 0x100), 0x33221100u);
    }
    EXPECT_EQ(g_psx_direct_memory_stats.load_inline_ram, 3u);
    EXPECT_EQ(g_psx_memory_width_stats.mem_inline_load_ram_u32, 3u);
    EXPECT_EQ(psx_native_span_half(ctx.read_half, 0x80000102), 0x3322u);
    EXPECT_EQ(psx_native_span_byte(ctx.read_byte, 0x801FFFFF), 0u);  // last byte of the mirror: direct
    EXPECT_EQ(g_psx_direct_memory_stats.load_inline_ram, 5u);
    EXPECT_EQ(g_psx_direct_memory_stats.load_helper_ram, 0u);
}

TEST_F(MemAccessTest, NonRamOrBlockedLoadsGoThroughTheCallback) {
    psx_native_span_word(ctx.read_word, 0x801FFFFD);  // word would leave the mirror
    EXPECT_EQ(g_psx_direct_memory_stats.load_helper_ram, 1u);
    psx_native_span_word(ctx.read_word, 0x1F800000);
    psx_native_span_word(ctx.read_word, 0x1F801070);
    psx_native_span_word(ctx.read_word, 0xBFC00000);
    psx_native_span_word(ctx.read_word, 0xFFFE0130);
    EXPECT_EQ(g_psx_direct_memory_stats.load_helper_scratch, 1u);
    EXPECT_EQ(g_psx_direct_memory_stats.load_helper_mmio, 1u);
    EXPECT_EQ(g_psx_direct_memory_stats.load_helper_other, 2u);
    g_dma_exec_depth = 1;
    psx_watch_refresh_for_test();
    EXPECT_EQ(psx_native_span_word(ctx.read_word, 0x80000100), 0x33221100u);
    g_dma_exec_depth = 0;
    psx_watch_refresh_for_test();
    EXPECT_EQ(g_psx_direct_memory_stats.load_helper_ram, 2u);
    EXPECT_EQ(psx_native_span_word(other_read, 0x80000100), 0x33221100u);
    EXPECT_EQ(psx_hr_bus_callbacks.mem_callback_load_u32, 1u);
}

TEST_F(MemAccessTest, StoresAlwaysUseTheCallback) {
    psx_native_store_word(ignore_store, 0x80000100, 0xFFFFFFFF);
    EXPECT_EQ(word_at(0x100), 0x33221100u);
    EXPECT_EQ(g_ignored_stores, 1u);
    EXPECT_EQ(psx_hr_bus_callbacks.mem_callback_store_u32, 1u);
    psx_native_store_half(ctx.write_half, 0x80000100, 0xABCDEF01);
    EXPECT_EQ(word_at(0x100), 0x3322EF01u);
    EXPECT_EQ(g_psx_direct_memory_stats.store_helper_ram, 2u);
}

TEST_F(MemAccessTest, UnalignedLoadMerges) {
    const uint32_t r = 0xA3A2A1A0;  // r3 r2 r1 r0
    struct Case {
        uint32_t offset;
        uint32_t lwl, lwr;
    } cases[] = {
        {0, 0x00A2A1A0, 0x33221100},
        {1, 0x1100A1A0, 0xA3332211},  // LWL: m1 m0 r1 r0
        {2, 0x221100A0, 0xA3A23322},  // LWR: r3 r2 m3 m2
        {3, 0x33221100, 0xA3A2A133},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(psx_lwl(ctx.read_word, 0x80000100 + c.offset, r), c.lwl) << c.offset;
        EXPECT_EQ(psx_lwr(ctx.read_word, 0x80000100 + c.offset, r), c.lwr) << c.offset;
    }
}

TEST_F(MemAccessTest, UnalignedStoreMerges) {
    const uint32_t r = 0xA3A2A1A0;
    struct Case {
        uint32_t offset;
        uint32_t swl, swr;
    } cases[] = {
        {0, 0x332211A3, 0xA3A2A1A0},
        {1, 0x3322A3A2, 0xA2A1A000},  // SWL: m3 m2 r3 r2
        {2, 0x33A3A2A1, 0xA1A01100},  // SWR: r1 r0 m1 m0
        {3, 0xA3A2A1A0, 0xA0221100},
    };
    auto stored = [&](void (*op)(CPUState*, uint32_t, uint32_t), uint32_t offset) {
        std::memcpy(ram + 0x100, "\x00\x11\x22\x33", 4);
        op(&ctx, 0x80000100 + offset, r);
        return word_at(0x100);
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stored(psx_swl, c.offset), c.swl) << c.offset;
        EXPECT_EQ(stored(psx_swr, c.offset), c.swr) << c.offset;
    }
    EXPECT_EQ(g_psx_direct_memory_stats.load_inline_ram + g_psx_direct_memory_stats.load_helper_ram, 0u);
}

}  // namespace

// The render pass's store rule, VRAM journal and pair freshness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/gpu/gl/render_pass.h"

namespace {

struct Write {
    uint32_t address, value;
    int width;
};
std::vector<Write> g_writes;
void record_write(uint32_t address, uint32_t value, int width) { g_writes.push_back({address, value, width}); }

class StorePolicy : public ::testing::Test {
protected:
    void SetUp() override {
        g_writes.clear();
        ram.assign(0x200000, 0);
        scratch.assign(1024, 0);
        c = {ram.data(), static_cast<uint32_t>(ram.size()), scratch.data(), 1024, 0, record_write};
    }
    std::vector<uint8_t> ram, scratch;
    PsxRenderPassStoreContext c{};
};

TEST_F(StorePolicy, DeviceRegistersByClass) {
    struct Case {
        uint32_t address, value;
        int width, expected;
    } cases[] = {
        {0x1F801814u, 0x05000000u, 4, PSX_RP_REFUSED_GPU},  // display start: changes what is shown
        {0x1F801814u, 0x10000007u, 4, -1},                  // GPU information
        {0x1F801814u, 0x04000002u, 4, -1},                  // DMA direction
        {0x1F801810u, 0xE1000000u, 4, -1},
        {0x1F801810u, 0x1234u, 2, PSX_RP_REFUSED_GPU},
        {0x1F8010F0u, 0x07654321u, 4, -1},                  // DMA control
        {0x1F8010A8u, 0x01000401u, 4, -1},                  // GPU DMA channel
        {0x1F8010E8u, 0x11000002u, 4, -1},                  // ordering-table channel
        {0x1F801074u, 0xFFu, 4, -1},                        // I_MASK
        {0x1F801080u, 0x1u, 4, PSX_RP_REFUSED_DMA},         // MDEC input channel
        {0x1F8010F8u, 0x1u, 4, PSX_RP_REFUSED_DMA},
        {0x1F801104u, 0x1u, 2, PSX_RP_REFUSED_TIMERS},      // root counter mode
        {0x1F801801u, 0x1u, 1, PSX_RP_REFUSED_CDROM},
        {0x1F801C00u, 0x1u, 2, PSX_RP_REFUSED_SPU},
        {0x1F802041u, 0x1u, 1, PSX_RP_REFUSED_OTHER},       // expansion 2
        {0x1F801040u, 0x1u, 1, PSX_RP_REFUSED_OTHER},       // serial port
        {0xFFFE0130u, 0x1u, 4, PSX_RP_REFUSED_OTHER},       // KSEG2 cache control
        {0x00900000u, 0x1u, 4, PSX_RP_REFUSED_OTHER},       // between RAM and scratchpad
    };
    for (const Case& k : cases) {
        g_writes.clear();
        EXPECT_EQ(render_pass_store_to(&c, k.address | (k.address < 0x20000000u ? 0xA0000000u : 0u), k.value, k.width),
                  k.expected)
            << std::hex << k.address;
        const uint32_t physical = k.address & 0x1FFFFFFFu;
        if (k.address < 0xC0000000u && physical >= 0x1F801000u && physical <= 0x1F803FFFu) {
            EXPECT_EQ(render_pass_mmio_class(physical, k.value, k.width), k.expected) << std::hex << k.address;
        }
        ASSERT_EQ(g_writes.size(), k.expected == -1 ? 1u : 0u) << std::hex << k.address;
        if (k.expected == -1) {
            EXPECT_EQ(g_writes[0].address, k.address);
            EXPECT_EQ(g_writes[0].value, k.value);
            EXPECT_EQ(g_writes[0].width, k.width);
        }
    }
}

TEST_F(StorePolicy, MemoryStoresMirrorAndStayInside) {
    EXPECT_EQ(render_pass_store_to(&c, 0x80200004u, 0xAABBCCDDu, 4), -1);
    EXPECT_EQ(ram[4], 0xDD);
    EXPECT_EQ(ram[7], 0xAA);
    // A halfword across the mirror's end wraps to the start.
    EXPECT_EQ(render_pass_store_to(&c, 0x001FFFFFu, 0x1122u, 2), -1);
    EXPECT_EQ(ram[0x1FFFFF], 0x22);
    EXPECT_EQ(ram[0], 0x11);
    // Across the scratchpad's end: the bytes inside land, the rest is dropped.
    EXPECT_EQ(render_pass_store_to(&c, 0x1F8003FEu, 0x44332211u, 4), -1);
    EXPECT_EQ(scratch[1022], 0x11);
    EXPECT_EQ(scratch[1023], 0x22);
    EXPECT_TRUE(g_writes.empty());
}

TEST_F(StorePolicy, IsolatedCacheSwallowsAllButKseg2) {
    c.isolated = 1;
    EXPECT_EQ(render_pass_store_to(&c, 0x80000010u, 0x12345678u, 4), -1);
    EXPECT_EQ(render_pass_store_to(&c, 0x1F801814u, 0x05000000u, 4), -1);
    EXPECT_EQ(render_pass_store_to(&c, 0xFFFE0130u, 0u, 4), PSX_RP_REFUSED_OTHER);
    EXPECT_EQ(ram[0x10], 0);
    EXPECT_TRUE(g_writes.empty());
}

// What no caller passes: another store width, a context without RAM.
TEST_F(StorePolicy, StoresOutsideTheContractAreRefusedAsOther) {
    for (int width : {0, 3, 8}) {
        EXPECT_EQ(render_pass_store_to(&c, 0x80000010u, 0xFFFFFFFFu, width), PSX_RP_REFUSED_OTHER) << width;
    }
    PsxRenderPassStoreContext none = c;
    none.ram = nullptr;
    EXPECT_EQ(render_pass_store_to(&none, 0x80000010u, 0xFFu, 1), PSX_RP_REFUSED_OTHER);
    none = c;
    none.ram_size = 0;
    EXPECT_EQ(render_pass_store_to(&none, 0x80000010u, 0xFFu, 1), PSX_RP_REFUSED_OTHER);
    EXPECT_EQ(std::count(ram.begin(), ram.end(), 0), static_cast<long>(ram.size()));
    none = c;
    none.io_write = nullptr;
    EXPECT_EQ(render_pass_store_to(&none, 0x1F801810u, 0xE1000000u, 4), -1) << "allowed, with nothing to apply it";
    EXPECT_TRUE(g_writes.empty());
}

class Journal : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&j, 0, sizeof j);
        vram.resize(1024 * 512);
        for (size_t i = 0; i < vram.size(); ++i) vram[i] = static_cast<uint16_t>(i * 7u);
    }
    void TearDown() override { render_pass_journal_free(&j); }
    int policy(int& x, int& y, int& w, int& h) {
        return render_pass_vram_policy(&j, 100, 100, 64, 64, 1024, 512, 1, &x, &y, &w, &h);
    }
    RenderPassJournal j;
    std::vector<uint16_t> vram;
};

TEST_F(Journal, PolicyClipsAndSkipsCoveredWrites) {
    int x = -10, y = -10, w = 20, h = 20;
    EXPECT_EQ(policy(x, y, w, h), RENDER_PASS_VRAM_JOURNAL);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 10);
    x = 1020, y = 508, w = 100, h = 100;
    EXPECT_EQ(policy(x, y, w, h), RENDER_PASS_VRAM_JOURNAL);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    x = -30, y = 0, w = 20, h = 20;  // wholly off the surface
    EXPECT_EQ(policy(x, y, w, h), RENDER_PASS_VRAM_PASS);
    x = 110, y = 110, w = 16, h = 16;  // the pass's own rectangle
    EXPECT_EQ(policy(x, y, w, h), RENDER_PASS_VRAM_PASS);
    x = 0, y = 0, w = 4, h = 4;
    EXPECT_EQ(render_pass_vram_policy(&j, 100, 100, 64, 64, 1024, 512, 0, &x, &y, &w, &h), RENDER_PASS_VRAM_REFUSE);
    ASSERT_EQ(render_pass_journal_add(&j, vram.data(), 1024, 0, 0, 8, 8), 0);
    x = 2, y = 2, w = 4, h = 4;
    EXPECT_EQ(policy(x, y, w, h), RENDER_PASS_VRAM_PASS);  // already backed up
}

TEST_F(Journal, SixtyFourthEntryWidensToAllVram) {
    for (int i = 0; i < 63; ++i) {
        int x = (i % 32) * 20, y = 300 + (i / 32) * 20, w = 10, h = 10;
        ASSERT_EQ(policy(x, y, w, h), RENDER_PASS_VRAM_JOURNAL) << i;
        ASSERT_EQ(render_pass_journal_add(&j, vram.data(), 1024, x, y, w, h), i);
    }
    int x = 900, y = 0, w = 5, h = 5;
    ASSERT_EQ(policy(x, y, w, h), RENDER_PASS_VRAM_JOURNAL);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 512);
    ASSERT_EQ(render_pass_journal_add(&j, vram.data(), 1024, x, y, w, h), 63);
    x = 500, y = 500, w = 3, h = 3;
    EXPECT_EQ(policy(x, y, w, h), RENDER_PASS_VRAM_PASS);
    EXPECT_EQ(render_pass_journal_add(&j, vram.data(), 1024, 0, 0, 1, 1), -1);
    EXPECT_EQ(j.count, 64);
}

TEST_F(Journal, RollbackRestoresNewestFirstAndBuffersStay) {
    const std::vector<uint16_t> before = vram;
    ASSERT_EQ(render_pass_journal_add(&j, vram.data(), 1024, 10, 10, 4, 4), 0);
    for (int r = 10; r < 14; ++r) std::fill_n(&vram[r * 1024 + 8], 8, uint16_t{0x1111});
    // A later, overlapping backup holds the first write; the older one must win.
    ASSERT_EQ(render_pass_journal_add(&j, vram.data(), 1024, 8, 10, 8, 4), 1);
    for (int r = 10; r < 14; ++r) std::fill_n(&vram[r * 1024 + 8], 8, uint16_t{0x2222});
    render_pass_journal_rollback(&j, vram.data(), 1024);
    for (int r = 10; r < 14; ++r) {
        for (int col = 10; col < 14; ++col) EXPECT_EQ(vram[r * 1024 + col], before[r * 1024 + col]);
        EXPECT_EQ(vram[r * 1024 + 8], 0x1111);  // outside the oldest backup: the first write
    }
    EXPECT_EQ(j.count, 0);
    EXPECT_GE(j.capacity[1], 32u);
    EXPECT_EQ(render_pass_journal_add(&j, vram.data(), 1024, -1, 0, 4, 4), -1);
    EXPECT_EQ(render_pass_journal_add(&j, vram.data(), 1024, 1022, 0, 4, 4), -1);  // past the row
    render_pass_journal_free(&j);
    EXPECT_EQ(j.capacity[1], 0u);
    EXPECT_EQ(j.data[1], nullptr);
}

// Without a journal the VRAM policy refuses; a rollback without a picture
// to write into only empties the journal.
TEST_F(Journal, NoJournalRefusesAndNoDestinationOnlyEmpties) {
    int x = 0, y = 0, w = 4, h = 4;
    EXPECT_EQ(render_pass_vram_policy(nullptr, 100, 100, 64, 64, 1024, 512, 1, &x, &y, &w, &h),
              RENDER_PASS_VRAM_REFUSE);
    ASSERT_EQ(render_pass_journal_add(&j, vram.data(), 1024, 0, 0, 4, 4), 0);
    render_pass_journal_rollback(&j, nullptr, 1024);
    EXPECT_EQ(j.count, 0);
}

TEST(StereoPairFreshness, TwentyFourVblanks) {
    const uint32_t vb = 564480;
    const uint64_t c = 1000000;
    EXPECT_TRUE(render_pass_stereo_pair_fresh(c, c, vb));
    EXPECT_TRUE(render_pass_stereo_pair_fresh(c, c + 24ull * vb, vb));
    EXPECT_FALSE(render_pass_stereo_pair_fresh(c, c + 24ull * vb + 1, vb));
    EXPECT_FALSE(render_pass_stereo_pair_fresh(c + 1, c, vb));
}

}  // namespace

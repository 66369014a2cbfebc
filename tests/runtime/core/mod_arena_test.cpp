// The mod memory arenas: bump allocation, the GPU-DMA views, the snapshot
// block, the render pass's page journal and the session reset.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "runtime/core/core_reset.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/mod_arena.h"
#include "runtime/gpu/gl/render_pass.h"

namespace Tamarind::test {
namespace {

class ModArena : public MachineCoreTest {
protected:
    void TearDown() override {
        if (g_psx_render_pass_active) psx_cycle_freeze_end(&freeze_);
        MachineCoreTest::TearDown();
    }
    void begin_render_pass() { ASSERT_TRUE(psx_cycle_freeze_begin(&freeze_, 0, nullptr)); }
    void end_render_pass() { psx_cycle_freeze_end(&freeze_); }

    PsxCycleFreezeRecord freeze_{};
};

TEST_F(ModArena, AllocationBumpsAlignsAndRefuses) {
    EXPECT_EQ(psx_mod_memory_alloc(16, 0), 0x9F000000u);
    EXPECT_EQ(psx_mod_memory_alloc(1, 4), 0x9F000010u);
    EXPECT_EQ(psx_mod_memory_alloc(0, 4), 0u);
    EXPECT_EQ(mod_memory_used, 17u);
    EXPECT_EQ(psx_mod_memory_alloc(4, 3), 0u);
    EXPECT_EQ(psx_mod_memory_alloc(4, 8192), 0u);
    EXPECT_EQ(mod_memory_used, 17u);
    EXPECT_EQ(psx_mod_memory_alloc(4, 4096), 0x9F001000u);

    // New bytes are zeroed even when something was left in the storage.
    mod_gpu_dma_memory[0] = 0xEE;
    EXPECT_EQ(psx_mod_gpu_dma_memory_alloc(0x800000, 1), 0x80800000u);
    EXPECT_EQ(mod_gpu_dma_memory[0], 0u);
    EXPECT_EQ(psx_mod_gpu_dma_memory_alloc(1, 1), 0u);
    EXPECT_EQ(mod_gpu_dma_memory_used, 0x800000u);

    // A request that does not fit changes nothing.
    EXPECT_EQ(psx_mod_memory_alloc(PSX_MOD_MEMORY_SIZE, 1), 0u);
    EXPECT_EQ(mod_memory_used, 0x1004u);
}

TEST_F(ModArena, GpuDmaViewsStayInsideTheUsedArena) {
    g_psx_ram_mask = 0x1FFFFF;
    ASSERT_EQ(psx_mod_gpu_dma_memory_alloc(10, 4), 0x80800000u);
    // The word at 8 reaches past the 10 used bytes: the console's RAM word.
    EXPECT_EQ(psx_mod_gpu_dma_resolve_address(0x80800004u), 0x800004u);
    EXPECT_EQ(psx_mod_gpu_dma_resolve_address(0x80800008u), 0x000008u);
    EXPECT_EQ(psx_mod_gpu_dma_resolve_address(0x80345679u), 0x145678u);
    // Bits 24..28 keep a packet key out of the arena.
    EXPECT_EQ(psx_gpu_packet_key(0x00800004u), 0x800004u);
    EXPECT_EQ(psx_gpu_packet_key(0x01800004u), 0x000004u);
    EXPECT_EQ(psx_mod_gpu_dma_resolve_address(0x01800004u), 0x800004u);

    EXPECT_TRUE(psx_mod_gpu_dma_memory_contains(0x80800000u, 10));
    EXPECT_FALSE(psx_mod_gpu_dma_memory_contains(0x80800000u, 11));
    EXPECT_FALSE(psx_mod_gpu_dma_memory_contains(0x80800000u, 0));
    EXPECT_FALSE(psx_mod_gpu_dma_memory_contains(0x807FFFFCu, 4));
    EXPECT_EQ(psx_mod_gpu_dma_read_view(0xA0800008u, 2), mod_gpu_dma_memory + 8);
    EXPECT_EQ(psx_mod_gpu_dma_read_view(0xA0800008u, 3), nullptr);
}

TEST_F(ModArena, DrawWritesLandOnlyInsideTheArena) {
    ASSERT_EQ(psx_mod_gpu_dma_memory_alloc(16, 4), 0x80800000u);
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(psx_mod_write_gpu_draw_memory(0x80800004u, bytes, 5), 1);
    EXPECT_EQ(std::memcmp(mod_gpu_dma_memory + 4, bytes, 5), 0);
    EXPECT_EQ(psx_mod_write_gpu_draw_memory(0x8080000Cu, bytes, 5), 0);
    EXPECT_EQ(psx_mod_write_gpu_draw_memory(0xC0800004u, bytes, 1), 0);
    EXPECT_EQ(psx_mod_write_gpu_draw_memory(0x80800004u, nullptr, 1), 0);
    EXPECT_EQ(psx_mod_write_gpu_draw_memory(0x80800004u, bytes, 0), 0);
    EXPECT_EQ(mod_gpu_dma_memory[12], 0u);
}

// Inside a mod host-output scope the mod services that change guest-visible
// state refuse; the core learns of the scope from the query the mod runtime
// installs.
TEST_F(ModArena, HostOutputScopeRefusesDrawWritesAndTheCycleScaleGate) {
    ASSERT_EQ(psx_mod_gpu_dma_memory_alloc(16, 4), 0x80800000u);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    static int scope;
    psx_set_host_output_scope_query([] { return scope; });
    scope = 7;
    EXPECT_EQ(psx_host_output_scope(), 7);
    EXPECT_EQ(psx_mod_write_gpu_draw_memory(0x80800000u, bytes, 4), 0);
    EXPECT_EQ(mod_gpu_dma_memory[0], 0u);
    EXPECT_EQ(psx_mod_set_guest_cycle_scale_gate(1), 7);
    scope = 0;
    EXPECT_EQ(psx_mod_write_gpu_draw_memory(0x80800000u, bytes, 4), 1);
    EXPECT_EQ(mod_gpu_dma_memory[3], 4u);
    EXPECT_EQ(psx_mod_set_guest_cycle_scale_gate(1), 0);
    // Without a query no scope is ever open.
    psx_set_host_output_scope_query(nullptr);
    EXPECT_EQ(psx_host_output_scope(), 0);
}

TEST_F(ModArena, SnapshotRoundTripsOnlyIntoTheSameLayout) {
    uint8_t none[16] = {};
    EXPECT_EQ(psx_mod_memory_snapshot_bytes(), 0u);
    EXPECT_EQ(psx_mod_memory_layout_cookie(), 0u);
    psx_mod_memory_snapshot_write(none);
    EXPECT_EQ(none[0], 0u);
    EXPECT_EQ(psx_mod_memory_snapshot_validate(none, 16), 0);
    EXPECT_EQ(psx_mod_memory_snapshot_read(none, 16), 0);

    psx_mod_memory_alloc(32, 4);
    psx_mod_gpu_dma_memory_alloc(8, 4);
    mod_memory[0] = 0x11;
    mod_gpu_dma_memory[7] = 0x77;
    ASSERT_EQ(psx_mod_memory_snapshot_bytes(), 16u + 32u + 8u);
    EXPECT_EQ(psx_mod_memory_layout_cookie(), (32u * 0x01000193u) ^ 8u ^ 0x4D4F4402u);
    std::vector<uint8_t> snap(psx_mod_memory_snapshot_bytes());
    psx_mod_memory_snapshot_write(snap.data());
    EXPECT_EQ(snap[0], 1u);
    EXPECT_EQ(snap[6], 0x80u);
    EXPECT_EQ(snap[8], 32u);
    EXPECT_EQ(snap[12], 8u);
    EXPECT_EQ(snap[16], 0x11u);
    EXPECT_EQ(snap[16 + 32 + 7], 0x77u);

    mod_memory[0] = 0;
    mod_gpu_dma_memory[7] = 0;
    ASSERT_EQ(psx_mod_memory_snapshot_read(snap.data(), static_cast<uint32_t>(snap.size())), 1);
    EXPECT_EQ(mod_memory[0], 0x11u);
    EXPECT_EQ(mod_gpu_dma_memory[7], 0x77u);

    // Refused, with the arenas kept: wrong size, version, marker, layout.
    struct Bad {
        const char* what;
        size_t at;
        uint8_t value;
        uint32_t size;
    } bad[] = {{"short", 0, 1, static_cast<uint32_t>(snap.size()) - 1},
               {"version", 0, 2, static_cast<uint32_t>(snap.size())},
               {"marker", 6, 0x81, static_cast<uint32_t>(snap.size())},
               {"used size", 8, 33, static_cast<uint32_t>(snap.size())}};
    mod_memory[0] = 0x99;
    for (const Bad& b : bad) {
        std::vector<uint8_t> damaged = snap;
        damaged[b.at] = b.value;
        EXPECT_EQ(psx_mod_memory_snapshot_validate(damaged.data(), b.size), 0) << b.what;
        EXPECT_EQ(psx_mod_memory_snapshot_read(damaged.data(), b.size), 0) << b.what;
        EXPECT_EQ(mod_memory[0], 0x99u) << b.what;
    }
    // The session allocated more since: the old snapshot no longer fits.
    psx_mod_memory_alloc(4, 1);
    EXPECT_EQ(psx_mod_memory_snapshot_read(snap.data(), static_cast<uint32_t>(snap.size())), 0);
    EXPECT_EQ(mod_memory[0], 0x99u);
}

TEST_F(ModArena, RenderPassJournalRollsPagesBackAndHashesUsedBytes) {
    EXPECT_EQ(render_pass_mod_arenas_hash(), PSX_RENDER_PASS_HASH_START);
    psx_mod_memory_alloc(0x3000, 1);
    psx_mod_gpu_dma_memory_alloc(0x10, 4);
    mod_memory[0x10] = 0xAA;
    const uint64_t before_hash = render_pass_mod_arenas_hash();
    EXPECT_NE(before_hash, PSX_RENDER_PASS_HASH_START);

    begin_render_pass();
    // Two stores into one page journal it once; a store into another page
    // journals that one too.
    psx_write_word(0x9F000010u, 0x01020304u);
    psx_write_word(0x9F000020u, 0x05060708u);
    EXPECT_EQ(g_render_pass_mod_pages, 1u);
    psx_write_word(0x9F002000u, 0x0A0B0C0Du);
    EXPECT_EQ(g_render_pass_mod_pages, 2u);
    const uint8_t draw[] = {9, 9, 9, 9};
    ASSERT_EQ(psx_mod_write_gpu_draw_memory(0x80800000u, draw, 4), 1);
    EXPECT_EQ(g_render_pass_mod_pages, 3u);
    EXPECT_EQ(psx_read_word(0x9F000010u), 0x01020304u);
    EXPECT_NE(render_pass_mod_arenas_hash(), before_hash);

    // The session cannot be reset while the pass runs.
    EXPECT_EQ(psx_mod_memory_begin_session(1), 0);
    EXPECT_EQ(mod_memory_used, 0x3000u);

    render_pass_mod_arenas_rollback();
    EXPECT_EQ(mod_memory[0x10], 0xAAu);
    EXPECT_EQ(psx_read_word(0x9F002000u), 0u);
    EXPECT_EQ(mod_gpu_dma_memory[0], 0u);
    EXPECT_EQ(render_pass_mod_arenas_hash(), before_hash);
    // Emptied: the next change of a page journals it again.
    psx_write_byte(0x9F000011u, 0x55);
    EXPECT_EQ(g_render_pass_mod_pages, 4u);
    end_render_pass();
}

// The arenas hash starts where the render pass's state hash starts, so two
// empty arenas fold in that very value.
TEST_F(ModArena, TheArenasHashStartsFromTheStateHashsStartValue) {
    EXPECT_EQ(render_pass_mod_arenas_hash(), RENDER_PASS_FOLD_START);
    psx_mod_memory_alloc(1, 1);
    mod_memory[0] = 0x5A;
    EXPECT_EQ(render_pass_mod_arenas_hash(), (RENDER_PASS_FOLD_START ^ 0x5Au) * 0x100000001B3ull);
}

TEST_F(ModArena, StoreIsDroppedWhenTheJournalCannotGrow) {
    psx_mod_memory_alloc(0x3000, 1);
    psx_mod_journal_limit_for_test(1);
    begin_render_pass();
    psx_write_word(0x9F000000u, 0x11111111u);
    psx_write_word(0x9F001000u, 0x22222222u);  // a second page: no room
    EXPECT_EQ(g_render_pass_mod_pages, 1u);
    EXPECT_EQ(psx_read_word(0x9F000000u), 0x11111111u);
    EXPECT_EQ(psx_read_word(0x9F001000u), 0u);
    render_pass_mod_arenas_rollback();
    EXPECT_EQ(psx_read_word(0x9F000000u), 0u);
    end_render_pass();
}

// An empty range takes no page, and a range past the pages the journal maps
// is refused rather than read beyond its arena: a state restored during a
// pass with only the GPU-DMA arena in use journals that arena's page alone.
TEST_F(ModArena, TheJournalTakesNoPageForAnEmptyRangeNorOneItDoesNotMap) {
    psx_mod_gpu_dma_memory_alloc(8, 4);
    mod_gpu_dma_memory[3] = 0x33;
    std::vector<uint8_t> snap(psx_mod_memory_snapshot_bytes());
    psx_mod_memory_snapshot_write(snap.data());
    mod_gpu_dma_memory[3] = 0;
    begin_render_pass();
    ASSERT_EQ(psx_mod_memory_snapshot_read(snap.data(), static_cast<uint32_t>(snap.size())), 1);
    EXPECT_EQ(mod_gpu_dma_memory[3], 0x33u);
    EXPECT_EQ(g_render_pass_mod_pages, 1u);
    for (uint32_t offset : {0u, 0x1001u, 0xFFFFFu}) {
        EXPECT_EQ(rp_mod_journal(mod_memory, PSX_MOD_JOURNAL_MEMORY_INDEX, offset, 0), 1) << offset;
    }
    EXPECT_EQ(g_render_pass_mod_pages, 1u);
    // The arena's last page is journaled; the page after it is no page of
    // the journal.
    EXPECT_EQ(rp_mod_journal(mod_gpu_dma_memory, PSX_MOD_JOURNAL_GPU_DMA_INDEX, 0x7FF000u, 0x2000u), 0);
    EXPECT_EQ(g_render_pass_mod_pages, 2u);
    render_pass_mod_arenas_rollback();
    EXPECT_EQ(mod_gpu_dma_memory[3], 0u);
    end_render_pass();
}

TEST_F(ModArena, SessionResetEmptiesBothArenas) {
    psx_mod_memory_alloc(8, 1);
    psx_mod_gpu_dma_memory_alloc(8, 1);
    mod_memory[3] = 1;
    EXPECT_EQ(psx_mod_memory_begin_session(0), 1);
    EXPECT_EQ(mod_memory_used, 8u);
    EXPECT_EQ(psx_mod_memory_reset_session(), 1);
    EXPECT_EQ(mod_memory_used, 0u);
    EXPECT_EQ(mod_gpu_dma_memory_used, 0u);
    EXPECT_EQ(mod_memory[3], 0u);
    EXPECT_EQ(psx_mod_memory_alloc(4, 1), 0x9F000000u);
}

// The reset clears as far as the arenas were filled: a store at the last
// byte of a full arena is gone after it.
TEST_F(ModArena, ResetClearsAFullArenaToItsEnd) {
    ASSERT_EQ(psx_mod_gpu_dma_memory_alloc(PSX_MOD_GPU_DMA_MEMORY_SIZE, 1), 0x80800000u);
    ASSERT_EQ(psx_mod_memory_alloc(PSX_MOD_MEMORY_SIZE, 1), 0x9F000000u);
    psx_write_byte(0x80800000u + PSX_MOD_GPU_DMA_MEMORY_SIZE - 1, 0x5A);
    psx_write_byte(0x9F000000u + PSX_MOD_MEMORY_SIZE - 1, 0xA5);
    ASSERT_EQ(mod_gpu_dma_memory[PSX_MOD_GPU_DMA_MEMORY_SIZE - 1], 0x5A);
    ASSERT_EQ(mod_memory[PSX_MOD_MEMORY_SIZE - 1], 0xA5);
    psx_mod_arena_reset();
    EXPECT_EQ(mod_gpu_dma_memory[PSX_MOD_GPU_DMA_MEMORY_SIZE - 1], 0u);
    EXPECT_EQ(mod_memory[PSX_MOD_MEMORY_SIZE - 1], 0u);
}

}  // namespace
}  // namespace Tamarind::test

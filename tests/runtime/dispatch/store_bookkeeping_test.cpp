#include "guest_machine.h"

#include <vector>
#include "runtime/core/switches.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/core/mod_arena.h"
#include "runtime/dma/dma.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/pgxp/pgxp.h"
#include "runtime/gpu/pgxp/pgxp_internal.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp.h"

#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/sio/card_diag.h"

namespace Tamarind::test {
namespace {

class StoreRules : public GuestMachine {};

// The function trace marks the game as started; its smallest form never
// does, so the address-0 filter is exercised through its precondition.
TEST_F(StoreRules, AddressZeroStoresAreWrittenBeforeTheGameStarts) {
    ASSERT_EQ(fntrace_is_game_started(), 0);
    g_debug_last_store_pc = 0x800125ACu;
    psx_write_word(0x80000000u, 0x1234u);
    EXPECT_EQ(word(0), 0x1234u);
    psx_write_byte(0x80000000u, 0x56u);
    EXPECT_EQ(word(0) & 0xFFu, 0x56u);
}

std::vector<uint32_t> g_traced_writes;

// After the game has started, word stores to RAM offset 0 from the listed
// writers are dropped (memory and write trace untouched); the BIOS routine
// writers only while the reference BIOS's code is still there as its ROM
// holds it. Byte and halfword stores, other writers and other words pass.
TEST_F(StoreRules, AddressZeroFilterDropsTheListedWritersOnceTheGameHasStarted) {
    struct Case {
        const char* what;
        uint32_t address, pc;
        int width;
        bool reference_bios, code_intact, dropped;
    } cases[] = {
        {"game writer", 0x80000000u, 0x80012434u, 4, false, false, true},
        {"game writer, RAM mirror", 0x80200000u, 0x800125ACu, 4, false, false, true},
        {"game writer, uncached", 0xA0000000u, 0x800125ACu, 4, false, false, true},
        {"ROM writer 1", 0x80000000u, 0xBFC04E90u, 4, false, false, true},
        {"ROM writer 2", 0x80000000u, 0xBFC04EF0u, 4, false, false, true},
        {"ROM writer 3", 0x80000000u, 0xBFC05164u, 4, false, false, true},
        {"ROM writer 4", 0x80000000u, 0xBFC0D634u, 4, false, false, true},
        {"BIOS routine 1 intact", 0x80000000u, 0x80056EB4u, 4, true, true, true},
        {"BIOS routine 2 intact", 0x80000000u, 0x800585E4u, 4, true, true, true},
        {"BIOS routine 3 intact", 0x80000000u, 0x80058788u, 4, true, true, true},
        {"BIOS routine 4 intact", 0x80000000u, 0x80059C50u, 4, true, true, true},
        {"BIOS routine, another BIOS", 0x80000000u, 0x80056EB4u, 4, false, true, false},
        {"BIOS routine, code changed", 0x80000000u, 0x80059C50u, 4, true, false, false},
        {"another writer", 0x80000000u, 0x800125B0u, 4, true, true, false},
        {"halfword", 0x80000000u, 0x800125ACu, 2, false, false, false},
        {"byte", 0x80000000u, 0x800125ACu, 1, false, false, false},
        {"another word", 0x80000004u, 0x800125ACu, 4, false, false, false},
    };
    for (const Case& c : cases) for (bool translated : {false, true}) {
        reset_machine();
        fntrace_restore_game_started(1);
        g_traced_writes.clear();
        // The translated road is taken bare: the guard decided off (by a
        // first word store) and no trace installed.
        if (translated) psx_write_word(0x80000100u, 0);
        else psx_set_write_trace([](uint32_t p, uint32_t, uint32_t, int) { g_traced_writes.push_back(p); });
        psx_bios_image.crc32 = c.reference_bios ? 0x37157331u : 0x37157332u;
        const uint32_t phys = c.pc & 0x1FFFFFFFu;
        if (phys >= 0x50000u && phys < 0x200000u) {  // a BIOS routine in RAM
            const uint32_t code = 0x27BDFFE8u;
            std::memcpy(bios_rom + (phys - 0x18000u), &code, 4);
            set_word(phys, c.code_intact ? code : code + 1);
        }
        set_word(c.address, 0x11111111u);
        g_debug_last_store_pc = c.pc;
        // The bus's store and the translated code's store road; counted as a
        // store whether or not it is dropped.
        const uint64_t stores = g_guest_store_count;
        if (c.width == 4) (translated ? psx_guest_store_word : psx_write_word)(c.address, 0x22222222u);
        else if (c.width == 2) (translated ? psx_guest_store_half : psx_write_half)(c.address, 0x2222u);
        else (translated ? psx_guest_store_byte : psx_write_byte)(c.address, 0x22u);
        psx_set_write_trace(nullptr);
        EXPECT_EQ(word(c.address) == 0x11111111u, c.dropped) << c.what << (translated ? ", translated" : "");
        if (!translated) {
            EXPECT_EQ(g_traced_writes.empty(), c.dropped) << c.what;
        }
        EXPECT_EQ(g_guest_store_count, stores + 1) << c.what;
    }
}

// Code validity hears of a store alike on the bus's road and on the
// translated store's bare road: a kernel page is marked once, a watched
// overlay page's generation moves (its wrap moves the revision), a word that
// differs from the registered text image marks its page, and the dynamic
// layer's caches of an executed page are dropped.
TEST_F(StoreRules, CodeValidityHearsOfAStoreOnEitherRoad) {
    for (bool translated : {false, true}) {
        SCOPED_TRACE(translated ? "translated" : "bus");
        reset_machine();
        const auto store = [&](uint32_t a, uint32_t v) { (translated ? psx_guest_store_word : psx_write_word)(a, v); };
        if (translated) psx_write_word(0x80100000u, 0);  // the card guard decided off
        const uint32_t gen = g_dirty_ram_code_gen;
        store(0x80001000u, 5);
        store(0x80001004u, 6);
        EXPECT_EQ(dirty_ram_get_bitmap(), 2u);
        EXPECT_EQ(g_dirty_ram_code_gen, gen + 1);

        overlay_watch_set_range(0x40000, 0x1000);
        overlay_page_gen[0x40] = 0xFFFFFFFFu;
        const uint64_t rev = dirty_ram_text_validation_revision();
        store(0x80040010u, 1);
        EXPECT_EQ(overlay_page_gen[0x40], 0u);
        EXPECT_EQ(dirty_ram_text_validation_revision(), rev + 1);

        const uint32_t code = word(TP_MAIN + 0x400);
        const uint32_t page = ((TP_MAIN + 0x400) & 0x1FFFFFu) >> 12;
        store(TP_MAIN + 0x400, code);  // the image's own word
        EXPECT_EQ((dirty_ram_text_modified_bitmap_word(page >> 5) >> (page & 31)) & 1u, 0u);
        store(TP_MAIN + 0x400, code + 1);
        EXPECT_EQ((dirty_ram_text_modified_bitmap_word(page >> 5) >> (page & 31)) & 1u, 1u);

        const uint32_t exec_page = 0x150;
        g_dirty_ram_exec_page_bitmap[exec_page >> 5] |= 1u << (exec_page & 31);
        g_dirty_ram_exec_pc_bitmap[exec_page * 128u + 5] = 0xFF;
        store(0x80150040u, 1);
        EXPECT_EQ((g_dirty_ram_exec_page_bitmap[exec_page >> 5] >> (exec_page & 31)) & 1u, 0u);
        EXPECT_EQ(g_dirty_ram_exec_pc_bitmap[exec_page * 128u + 5], 0u);
    }
}

TEST_F(StoreRules, WatchedWordRingKeepsTheOldValue) {
    set_word(0x80079D44u, 0xAAAAu);
    g_debug_last_store_pc = 0x80020000u;
    psx_write_word(0x80079D44u, 0xBBBBu);
    ASSERT_EQ(g_d44_seq, 1u);
    EXPECT_EQ(g_d44_ring[0].old_value, 0xAAAAu);
    EXPECT_EQ(g_d44_ring[0].value, 0xBBBBu);
    EXPECT_EQ(g_d44_ring[0].pc, 0x80020000u);
    for (int i = 0; i < 32; ++i) psx_write_word(0x80079D44u, static_cast<uint32_t>(i));
    EXPECT_EQ(g_d44_seq, 33u);
    EXPECT_EQ(g_d44_ring[0].seq, 32u);  // the 33rd store overwrote the first record
    psx_write_half(0x80079D44u, 1);    // halfword stores pass no rule
    EXPECT_EQ(g_d44_seq, 33u);
}

// A DMA transfer's word store to the watched word is recorded with the
// transfer that made it (depth, channel, address, block control) and the
// host frame's low 32 bits; a store to the word next to it is not.
TEST_F(StoreRules, WatchedWordRecordsTheTransferThatStoredIt) {
    const uint64_t frames = s_frame_count;
    s_frame_count = 0x100000007ull;
    g_debug_last_store_pc = 0x80031234u;
    g_dma_exec_depth = 1;
    g_dma_cur_ch = 3;
    g_dma_cur_madr = 0x00079D40u;
    g_dma_cur_bcr = 0x00010004u;
    psx_watch_note(PSX_WATCH_DMA_EXEC, 1);
    psx_write_word(0x80079D48u, 1);
    psx_write_word(0x00079D44u, 0xCAFEu);
    g_dma_exec_depth = 0;
    g_dma_cur_ch = -1;
    g_dma_cur_madr = g_dma_cur_bcr = 0;
    psx_watch_note(PSX_WATCH_DMA_EXEC, 0);
    s_frame_count = frames;
    ASSERT_EQ(g_d44_seq, 1u);
    const PsxWatchedStore& r = g_d44_ring[0];
    EXPECT_EQ(r.seq, 0u);
    EXPECT_EQ(r.value, 0xCAFEu);
    EXPECT_EQ(r.pc, 0x80031234u);
    EXPECT_EQ(r.dma_depth, 1u);
    EXPECT_EQ(r.dma_ch, 3u);
    EXPECT_EQ(r.dma_madr, 0x00079D40u);
    EXPECT_EQ(r.dma_bcr, 0x00010004u);
    EXPECT_EQ(r.frame, 7u);
    EXPECT_EQ(word(0x80079D44u), 0xCAFEu);
    // An unaligned word store reaches the rules as bytes: no record.
    psx_write_word(0x80079D42u, 0x11223344u);
    EXPECT_EQ(g_d44_seq, 1u);
    EXPECT_EQ(word(0x80079D44u), 0x00001122u);  // its two high bytes
}

TEST_F(StoreRules, CardGuardOffUnlessSwitchedOnWithTheReferenceBios) {
    // Re-arming a memory-card event block: stays a plain store without the guard.
    set_word(0x80050000u - 4, 0xF0000011u);
    set_word(0x80050000u, 0x4000u);
    set_word(0x80050004u, 0x4u);
    set_word(0x80050008u, 0x2000u);
    g_debug_last_store_pc = 0x1CE4u;
    psx_write_word(0x80050000u, 0x2000u);
    EXPECT_EQ(word(0x80050000u), 0x2000u);
    psx_switch_set(PSX_SW_QUILL_CARD_EVCB_PROTECT, "1");
    psx_store_rules_reset_for_test();
    set_word(0x80050000u, 0x4000u);
    psx_write_word(0x80050000u, 0x2000u);  // another BIOS image: still written
    EXPECT_EQ(word(0x80050000u), 0x2000u);
}

// With the guard switched on, the reference BIOS's store that re-arms a
// memory-card event block after the game has started is dropped; any one
// condition missing lets it through.
TEST_F(StoreRules, CardGuardDropsTheReferenceBiosStoreThatReArmsACardEventBlock) {
    struct Case {
        const char* what;
        const char* guard;
        bool started, reference_bios, code_intact;
        uint32_t pc, value, kind, status;
        bool dropped;
    } cases[] = {
        {"every condition holds", "1", true, true, true, 0x1CE4u, 0x2000u, 0x4u, 0x4000u, true},
        {"event kind 0x100", "1", true, true, true, 0x1CE4u, 0x2000u, 0x100u, 0x4000u, true},
        {"event kind 0x200", "1", true, true, true, 0x1CE4u, 0x2000u, 0x200u, 0x4000u, true},
        {"event kind 0x2000", "1", true, true, true, 0x1CE4u, 0x2000u, 0x2000u, 0x4000u, true},
        {"event kind 0x8000", "1", true, true, true, 0x1CE4u, 0x2000u, 0x8000u, 0x4000u, true},
        {"switch read by its first character", "1x", true, true, true, 0x1CE4u, 0x2000u, 0x4u, 0x4000u, true},
        {"switch 0", "0", true, true, true, 0x1CE4u, 0x2000u, 0x4u, 0x4000u, false},
        {"switch unset", nullptr, true, true, true, 0x1CE4u, 0x2000u, 0x4u, 0x4000u, false},
        {"before the game starts", "1", false, true, true, 0x1CE4u, 0x2000u, 0x4u, 0x4000u, false},
        {"another BIOS", "1", true, false, true, 0x1CE4u, 0x2000u, 0x4u, 0x4000u, false},
        {"BIOS code changed", "1", true, true, false, 0x1CE4u, 0x2000u, 0x4u, 0x4000u, false},
        {"another writer", "1", true, true, true, 0x1CE8u, 0x2000u, 0x4u, 0x4000u, false},
        {"another value", "1", true, true, true, 0x1CE4u, 0x2001u, 0x4u, 0x4000u, false},
        {"another event kind", "1", true, true, true, 0x1CE4u, 0x2000u, 0x8u, 0x4000u, false},
        {"not waiting", "1", true, true, true, 0x1CE4u, 0x2000u, 0x4u, 0x1000u, false},
    };
    const uint32_t block = 0x80050000u;
    for (const Case& c : cases) for (bool translated : {false, true}) {
        reset_machine();
        psx_switch_set(PSX_SW_QUILL_CARD_EVCB_PROTECT, c.guard);
        psx_store_rules_reset_for_test();
        fntrace_restore_game_started(c.started ? 1 : 0);
        psx_bios_image.crc32 = c.reference_bios ? 0x37157331u : 0x37157332u;
        const uint32_t code = 0xAC820000u;
        std::memcpy(bios_rom + 0x117E4u, &code, 4);
        set_word(0x1CE4u, c.code_intact ? code : code + 1);
        set_word(block - 4, 0xF0000011u);
        set_word(block, c.status);
        set_word(block + 4, c.kind);
        set_word(block + 8, 0x2000u);
        g_debug_last_store_pc = c.pc;
        (translated ? psx_guest_store_word : psx_write_word)(block, c.value);
        EXPECT_EQ(word(block) == c.status, c.dropped) << c.what << (translated ? ", translated" : "");
        psx_switch_set(PSX_SW_QUILL_CARD_EVCB_PROTECT, nullptr);
        psx_store_rules_reset_for_test();
    }
}

// The guard's address limits: a block whose status word is at 4 is one
// (its class word at 0); at 0 there is no class word before it.
TEST_F(StoreRules, CardGuardAddressLimits) {
    for (uint32_t status_at : {4u, 0u}) {
        reset_machine();
        psx_switch_set(PSX_SW_QUILL_CARD_EVCB_PROTECT, "1");
        psx_store_rules_reset_for_test();
        fntrace_restore_game_started(1);
        psx_bios_image.crc32 = 0x37157331u;
        const uint32_t code = 0xAC820000u;
        std::memcpy(bios_rom + 0x117E4u, &code, 4);
        set_word(0x1CE4u, code);
        if (status_at >= 4) set_word(0x80000000u + status_at - 4, 0xF0000011u);
        set_word(0x80000000u + status_at, 0x4000u);
        set_word(0x80000000u + status_at + 4, 0x4u);
        set_word(0x80000000u + status_at + 8, 0x2000u);
        g_debug_last_store_pc = 0x1CE4u;
        psx_write_word(0x80000000u + status_at, 0x2000u);
        EXPECT_EQ(word(0x80000000u + status_at) == 0x4000u, status_at == 4) << status_at;
        psx_switch_set(PSX_SW_QUILL_CARD_EVCB_PROTECT, nullptr);
        psx_store_rules_reset_for_test();
    }
}

// The card-data verifier is one of the RAM store's recorders: a matching
// byte stored to the scratchpad is not its store, and the RAM store it
// records is named by its RAM offset.
TEST_F(StoreRules, TheCardDataVerifierSeesMainRamStoresByTheirOffset) {
    card_data_writes_reset();
    card_data_writes_arm(0x41, 10, 5, 1);
    psx_write_byte(0x1F800010u, 0x41u);
    EXPECT_EQ(card_data_writes_get(nullptr, nullptr, nullptr), 0u) << "a scratchpad store";
    psx_write_byte(0x800A1234u, 0x41u);
    const CardDataWriteEntry* ring = nullptr;
    ASSERT_EQ(card_data_writes_get(&ring, nullptr, nullptr), 1u);
    EXPECT_EQ(ring[0].addr, 0x000A1234u);
    card_data_writes_reset();
}

struct ParityNote {
    uint32_t address;
    int width;
    uint32_t writer;
    bool operator==(const ParityNote& o) const {
        return address == o.address && width == o.width && writer == o.writer;
    }
};
std::vector<ParityNote> g_parity_notes;

// The parity trace learns the writer of every store into RAM or the
// scratchpad, a cache-isolated one that lands in the scratchpad included.
TEST_F(StoreRules, TheParityTraceHearsOfRamAndScratchpadStores) {
    g_parity_notes.clear();
    PsxExecDiagHooks hooks{};
    hooks.parity_note_write = [](uint32_t p, int w, uint32_t pc) { g_parity_notes.push_back({p, w, pc}); };
    psx_set_exec_diag_hooks(&hooks);
    g_parity_trace_armed = 1;
    psx_watch_note(PSX_WATCH_PARITY, 1);
    g_debug_last_store_pc = 0x80020000u;
    psx_write_word(0x1F800010u, 5);
    psx_write_half(0x800A0000u, 1);
    ctx.cop0[PSX_COP0_SR] |= 0x10000u;  // the cache isolated, its stores to the scratchpad
    cache_ctrl = 0x80;
    psx_write_byte(0x80000020u, 7);
    ctx.cop0[PSX_COP0_SR] &= ~0x10000u;
    cache_ctrl = 0;
    g_parity_trace_armed = 0;
    psx_watch_note(PSX_WATCH_PARITY, 0);
    psx_set_exec_diag_hooks(nullptr);
    EXPECT_EQ(scratchpad[0x20], 7u) << "the isolated store landed in the scratchpad";
    const std::vector<ParityNote> want = {
        {0x1F800010u, 4, 0x80020000u}, {0x000A0000u, 2, 0x80020000u}, {0x1F800020u, 1, 0x80020000u}};
    EXPECT_EQ(g_parity_notes, want);
}

// A store into the mod arena is written and traced by no one; it marks no
// page.
TEST_F(StoreRules, AModArenaStoreIsWrittenUntraced) {
    mod_memory_used = 16;
    g_traced_writes.clear();
    psx_set_write_trace([](uint32_t p, uint32_t, uint32_t, int) { g_traced_writes.push_back(p); });
    const uint32_t gen = g_dirty_ram_code_gen;
    psx_write_word(0x1F000008u, 0xABCD1234u);
    psx_set_write_trace(nullptr);
    uint32_t v;
    std::memcpy(&v, mod_memory + 8, 4);
    EXPECT_EQ(v, 0xABCD1234u);
    EXPECT_TRUE(g_traced_writes.empty());
    EXPECT_EQ(g_dirty_ram_code_gen, gen);
    mod_memory_used = 0;
    std::memset(mod_memory, 0, 16);
}

// A store that does not come from a CPU instruction (a DMA transfer, the
// host) drops the precision record of the word; the guest CPU's own store
// leaves it to the CPU's precision hooks.
TEST_F(StoreRules, OnlyDmaAndHostStoresDropTheWordsPrecisionRecord) {
    using namespace Tamarind::PGXP;
    struct Case {
        const char* what;
        uint32_t address;
        uint32_t dma_depth, host_depth;
        bool dropped;
    } cases[] = {
        {"guest CPU, RAM", 0x80001000u, 0, 0, false},
        {"DMA, RAM", 0x80001000u, 1, 0, true},
        {"host, RAM", 0x80001000u, 0, 1, true},
        {"guest CPU, scratchpad", 0x1F800040u, 0, 0, false},
        {"DMA, scratchpad", 0x1F800040u, 1, 0, true},
    };
    for (const Case& c : cases) {
        reset_machine();
        pgxp_set_enabled(1);
        ASSERT_TRUE(pgxp_active());
        PGXPValue* rec = slot_of(c.address);
        ASSERT_NE(rec, nullptr) << c.what;
        *rec = PGXPValue{};
        rec->value = 5;
        rec->flags = PGXP_VALID_X | PGXP_VALID_Y;
        rec->generation = s_gen;
        g_dma_exec_depth = c.dma_depth;
        g_host_store_depth = c.host_depth;
        psx_watch_note(PSX_WATCH_DMA_EXEC, c.dma_depth != 0);
        psx_watch_note(PSX_WATCH_HOST_STORE, c.host_depth != 0);
        psx_write_word(c.address, 6);
        g_dma_exec_depth = 0;
        g_host_store_depth = 0;
        psx_watch_note(PSX_WATCH_DMA_EXEC | PSX_WATCH_HOST_STORE, 0);
        EXPECT_EQ(!live(*slot_of(c.address)), c.dropped) << c.what;
        pgxp_set_enabled(0);
    }
}

struct TracedWrite {
    uint32_t address, old_value, new_value;
    int width;
    bool operator==(const TracedWrite& o) const {
        return address == o.address && old_value == o.old_value && new_value == o.new_value && width == o.width;
    }
};
std::vector<TracedWrite> g_trace_seen;

TEST_F(StoreRules, ScratchpadStoresMarkNoPage) {
    uint32_t gen = g_dirty_ram_code_gen;
    g_trace_seen.clear();
    psx_set_write_trace([](uint32_t p, uint32_t o, uint32_t n, int w) { g_trace_seen.push_back({p, o, n, w}); });
    std::memcpy(scratchpad + 8, "\x11\x22", 2);
    psx_write_word(0x1F800000u, 7);
    psx_write_half(0x1F800008u, 0xABCDu);
    psx_set_write_trace(nullptr);
    EXPECT_EQ(g_dirty_ram_code_gen, gen);
    EXPECT_EQ(dirty_ram_get_bitmap(), 0u);
    // Traced with the values before and after, at the scratchpad's address.
    const std::vector<TracedWrite> want = {{0x1F800000u, 0, 7, 4}, {0x1F800008u, 0x2211u, 0xABCDu, 2}};
    EXPECT_EQ(g_trace_seen, want);
}

}  // namespace
}  // namespace Tamarind::test

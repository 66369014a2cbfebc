#include "guest_machine.h"

#include <vector>
#include "runtime/core/switches.h"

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

TEST_F(StoreRules, ScratchpadStoresMarkNoPage) {
    uint32_t gen = g_dirty_ram_code_gen;
    psx_write_word(0x1F800000u, 7);
    EXPECT_EQ(g_dirty_ram_code_gen, gen);
    EXPECT_EQ(dirty_ram_get_bitmap(), 0u);
}

}  // namespace
}  // namespace Tamarind::test

// The one word the load and store fast paths test (g_psx_watch) follows every
// switch it stands for as the switches' own writers turn them on and off,
// and a switch that is on keeps guest accesses off the plain road.
#include "guest_machine.h"

#include <vector>

#include "psx_mem_access.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/dispatch/guest_calls.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/ls_shadow.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/dispatch/mod_hooks.h"
#include "runtime/sio/card_diag.h"

namespace Tamarind::test {
namespace {

std::vector<uint32_t> g_words_seen;  // the word as the write trace saw it
void note_word(uint32_t, uint32_t, uint32_t, int) { g_words_seen.push_back(g_psx_watch ^ psx_watch_expected()); }
std::vector<uint32_t> g_offered;  // what a declining lookup hook was asked
int decline(CPUState*, uint32_t physical) {
    g_offered.push_back(physical);
    return 0;
}
int no_override(CPUState*) { return 0; }

class WatchWord : public GuestMachine {
protected:
    void call_double() {
        ctx.gpr[PSX_REG_A0] = 21;
        ctx.gpr[PSX_REG_RA] = TP_MAIN_AFTER_CALL;
        psx_dispatch_call(&ctx, TP_DOUBLE, TP_MAIN_AFTER_CALL);
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], 42u);
    }
    // The word agrees with the switches and has exactly `bits` set of `mask`.
    void expect_bits(uint32_t mask, uint32_t bits, const char* what) {
        EXPECT_EQ(g_psx_watch, psx_watch_expected()) << what;
        EXPECT_EQ(g_psx_watch & mask, bits) << what;
    }
};

TEST_F(WatchWord, FollowsEachSwitchThroughItsWriter) {
    expect_bits(~0u, g_psx_watch, "after the reset");

    ASSERT_TRUE(ls_shadow_record_begin());
    expect_bits(PSX_WATCH_LS_MODE, PSX_WATCH_LS_MODE, "recording");
    ls_shadow_record_end(nullptr, nullptr);
    expect_bits(PSX_WATCH_LS_MODE, 0, "recording ended");

    ASSERT_TRUE(ls_shadow_replay_begin());
    expect_bits(PSX_WATCH_LS_MODE | PSX_WATCH_LS_REPLAY, PSX_WATCH_LS_MODE | PSX_WATCH_LS_REPLAY, "replaying");
    ls_shadow_abort();
    expect_bits(PSX_WATCH_LS_MODE | PSX_WATCH_LS_REPLAY, 0, "replay aborted");

    PsxCycleFreezeRecord freeze{};
    ASSERT_TRUE(psx_cycle_freeze_begin(&freeze, 1000, nullptr));
    expect_bits(PSX_WATCH_RENDER_PASS, PSX_WATCH_RENDER_PASS, "render pass");
    psx_cycle_freeze_end(&freeze);
    expect_bits(PSX_WATCH_RENDER_PASS, 0, "render pass ended");

    card_data_writes_arm(0x5A, 1, 2, 0);
    expect_bits(PSX_WATCH_CARD_DATA, PSX_WATCH_CARD_DATA, "card data armed");
    card_data_writes_reset();
    expect_bits(PSX_WATCH_CARD_DATA, 0, "card data disarmed");

    psx_dispatcher_reset();
    expect_bits(PSX_WATCH_SLOW_STORES, PSX_WATCH_SLOW_STORES, "the fast paths undecided");
    call_double();
    expect_bits(PSX_WATCH_SLOW_STORES, 0, "decided on at the first dispatch");

    psx_store_rules_reset_for_test();
    expect_bits(PSX_WATCH_CARD_EVCB, PSX_WATCH_CARD_EVCB, "the card event guard undecided");
    psx_guest_store_word(0x80123450u, 1);  // the slow road decides it
    expect_bits(PSX_WATCH_CARD_EVCB, 0, "the card event guard decided off");

    // Host stores and DMA raise their depth only while they store: the write
    // trace sees the word agree in the middle of each.
    g_words_seen.clear();
    psx_set_write_trace(note_word);
    expect_bits(PSX_WATCH_WRITE_TRACE, PSX_WATCH_WRITE_TRACE, "write trace on");
    psx_host_write_word(0x80123454u, 2);
    psx_set_write_trace(nullptr);
    expect_bits(PSX_WATCH_WRITE_TRACE | PSX_WATCH_HOST_STORE, 0, "write trace off, host store over");
    ASSERT_EQ(g_words_seen.size(), 1u);
    EXPECT_EQ(g_words_seen[0], 0u) << "the word agreed inside the host store";
}

// With a switch on through its writer, translated loads and stores take the
// watched road (the helper counts), and the plain one again once it is off.
TEST_F(WatchWord, ASwitchOnSendsAccessesOffThePlainRoad) {
    call_double();                         // the fast paths decided on
    psx_guest_store_word(0x80123450u, 1);      // and the card event guard off
    const auto load_helpers = [] { return g_psx_direct_memory_stats.load_helper_ram; };
    const auto inline_loads = [] { return g_psx_direct_memory_stats.load_inline_ram; };
    const uint64_t helpers = load_helpers(), inlined = inline_loads();
    EXPECT_EQ(psx_native_span_word(psx_read_word, 0x80123450u), 1u);
    EXPECT_EQ(inline_loads(), inlined + 1) << "plain: inline";

    ASSERT_TRUE(ls_shadow_record_begin());
    psx_native_span_word(psx_read_word, 0x80123450u);
    EXPECT_EQ(load_helpers(), helpers + 1) << "recording: through the bus";
    const uint64_t recorded_stores = g_psx_memory_width_stats.mem_helper_store_ram_u32;
    psx_guest_store_word(0x80123458u, 3);
    ls_shadow_record_end(nullptr, nullptr);
    EXPECT_EQ(g_psx_memory_width_stats.mem_helper_store_ram_u32, recorded_stores + 1);

    psx_native_span_word(psx_read_word, 0x80123450u);
    EXPECT_EQ(inline_loads(), inlined + 2) << "inline again";
    EXPECT_EQ(load_helpers(), helpers + 1);
}

// The dispatcher's lookup hooks ahead of the table follow their writers, and
// a hook in the word is asked: an HLE hook through the HLE configuration, the
// override through the override registry, mod replacements through the mod
// runtime's record and count, the block observer through its note; a hook
// pointer assigned directly is noted at the next dispatch and asked there.
TEST_F(WatchWord, FollowsTheDispatcherLookupHooks) {
    call_double();
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, 0, "nothing installed");

    psx_bios_hle_configure_native();
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, PSX_WATCH_BIOS_HLE, "native kernel services on");
    psx_bios_hle_reset();
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, 0, "native kernel services off");

    ASSERT_EQ(func_override_add("watch", 0x80077770u, no_override, 0), FUNC_OVERRIDE_ADDED);
    func_override_install();
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, PSX_WATCH_FUNC_OVERRIDE, "an override registered");
    psx_mod_code_reset();
    func_override_install();
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, 0, "the registry emptied");

    PsxModExecHooks mod{};
    mod.dispatch_guest_function = decline;
    psx_set_mod_exec_hooks(&mod);
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, 0, "a mod record, no replacement registered");
    g_psx_mod_guest_functions = 1;
    psx_mod_guest_functions_note();
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, PSX_WATCH_MOD_FUNCTIONS, "a replacement registered");
    g_offered.clear();
    call_double();
    EXPECT_FALSE(g_offered.empty()) << "the mod runtime was asked";
    psx_mod_exec_hooks_reset();
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, 0, "the mod runtime reset");

    g_psx_block_observer = [](CPUState*, uint32_t) {};
    psx_block_observer_note();
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, 0, "an observer nothing asks for");
    g_psx_debug_block_interest |= PSX_BLOCK_INTEREST_CYCLE_WATCH;
    psx_block_observer_note();
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, PSX_WATCH_BLOCK_OBSERVER, "the cycle watch asks for it");
    g_psx_debug_block_interest &= ~PSX_BLOCK_INTEREST_CYCLE_WATCH;
    psx_block_observer_note();
    g_psx_block_observer = nullptr;
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, 0, "the observer off");

    // As fixtures do: the pointer alone, noted by the next dispatch.
    g_psx_bios_hle_hook = decline;
    g_offered.clear();
    call_double();
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, PSX_WATCH_BIOS_HLE, "a directly assigned HLE hook");
    EXPECT_FALSE(g_offered.empty()) << "and asked";
    g_psx_bios_hle_hook = nullptr;
    g_psx_func_override_hook = decline;
    g_offered.clear();
    call_double();
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, PSX_WATCH_FUNC_OVERRIDE, "a directly assigned override");
    EXPECT_FALSE(g_offered.empty()) << "and asked";
    psx_set_func_override_hook(nullptr);
    call_double();
    expect_bits(PSX_WATCH_DISPATCH_HOOKS, 0, "all gone");
}

}  // namespace
}  // namespace Tamarind::test

// The plugins' hook points over tables built from a plan: entry hooks and
// filters in plan order, finishing a function, guarded instruction and
// memory-address hooks, host-output hooks of a local-view plan, the game's
// netplay hooks, override registration and the range queries.
#include "mods/mod_guest_hooks.h"
#include "mods/mod_guest_memory.h"
#include "mods/mod_hooks.h"
#include "mods/mod_runtime_state.h"
#include "runtime/core/switches.h"
#include "runtime/include/psx_memory.h"

#include "mod_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace TamarindV4;

constexpr uint32_t kEntry = 0x80012340u;
constexpr uint32_t kReturn = 0x80011000u;
constexpr uint32_t kHookPc = 0x80020000u;
constexpr uint32_t kStoreWord = 0xAC820010u;  // sw v0, 0x10(a0)

std::vector<std::string> g_calls;
CPUState* g_seen = nullptr;

using Tamarind::mod_test::counter_total;

class ModGuestHooks : public ::testing::Test {
protected:
    void SetUp() override {
        psx_switches_clear();
        mod_clear_plugins_for_tests();
        // The game's netplay hooks stay registered for the process, but a
        // runtime reset by an earlier test zeroes the count the dispatcher
        // reads: counted again, with the game's hooks in it.
        clear_function_entry_hooks();
        // Overrides stay registered until cleared: a repeated run would find
        // its own records and refuse them.
        function_override_plugins().clear();
        g_psx_ram_mask = 0x1FFFFF;
        std::memset(memory_get_ram_ptr(), 0, 0x200000);
        psx_host_write_word(kHookPc, kStoreWord);
        g_calls.clear();
        g_seen = nullptr;
        cpu = CPUState{};
        cpu.gpr[31] = kReturn;
        cpu.pc = kEntry;
        cpu.read_word = psx_read_word;
        cpu.write_word = psx_host_write_word;
        cpu.read_half = psx_read_half;
        cpu.write_half = psx_host_write_half;
        cpu.read_byte = psx_read_byte;
        cpu.write_byte = psx_host_write_byte;
    }
    void TearDown() override {
        clear_function_entry_hooks();
        function_override_plugins().clear();
        mod_clear_plugins_for_tests();
        state().local_view_plan = false;
        psx_switches_clear();
    }
    // A plan of the named plugins, in this order.
    void activate(std::vector<std::string> ids, size_t host_output_first = 0) {
        plan.plugins.clear();
        for (const std::string& id : ids) {
            ModResolution::Plugin p;
            p.id = id;
            plan.plugins.push_back(p);
        }
        for (size_t i = 0; i < host_output_first; ++i) plan.plugins[i].netplay_host_output = true;
        build_active_hook_tables(plan);
    }
    ModResolution plan;
    CPUState cpu{};
};

TEST_F(ModGuestHooks, EntryHooksRunInPlanOrderUntilOneFinishes) {
    ASSERT_EQ(psx_mod_register_function_entry_plugin("b.second", kEntry, [](CPUState* c, uint32_t) {
                  g_calls.push_back("second");
                  EXPECT_EQ(psx_mod_finish_function(c), 1);
              }), 1);
    ASSERT_EQ(psx_mod_register_function_entry_plugin("a.first", kEntry | 0xA0000000u, [](CPUState* c, uint32_t) {
                  g_calls.push_back("first");
                  CPUState other{};
                  EXPECT_EQ(psx_mod_finish_function(&other), 0) << "only the hook's own CPU finishes";
                  (void)c;
              }), 1);
    ASSERT_EQ(psx_mod_register_function_entry_plugin("c.third", kEntry, [](CPUState*, uint32_t) {
                  g_calls.push_back("third");
              }), 1);
    activate({"b.second", "a.first", "c.third"});
    EXPECT_EQ(g_psx_mod_function_entry_hooks, 3u + game_netplay_entry_hooks().size()) << "the game's hooks are never cleared";
    // "a.first" registered at KSEG1: the tables key on the physical address.
    activate({"a.first", "b.second", "c.third"});
    EXPECT_EQ(psx_mod_function_entry(&cpu, kEntry), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(cpu.pc, kReturn);
    EXPECT_EQ(psx_mod_function_entry_active(), 0) << "the context is restored";
    EXPECT_EQ(psx_mod_finish_function(&cpu), 0) << "no callback runs now";
    EXPECT_EQ(psx_mod_function_entry_has_hook(kEntry), 1);
    EXPECT_EQ(psx_mod_function_entry_has_hook(kEntry + 4), 0);
}

TEST_F(ModGuestHooks, AFilterFinishesWhatItsEntryDidNot) {
    ASSERT_EQ(mod_register_function_entry_plugin("a.plug", kEntry, [](CPUState*, uint32_t) { g_calls.push_back("entry"); }),
              1);
    ASSERT_EQ(psx_mod_register_function_filter_plugin("a.filt", kEntry, [](CPUState*, uint32_t) {
                  g_calls.push_back("filter");
                  return 1;
              }), 1);
    activate({"a.plug", "a.filt"});
    EXPECT_EQ(psx_mod_function_entry(&cpu, kEntry), 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"entry", "filter"}));
    EXPECT_EQ(cpu.pc, kReturn);
    g_calls.clear();
    cpu.pc = kEntry;
    activate({"a.plug"});
    EXPECT_EQ(psx_mod_function_entry(&cpu, kEntry), 0) << "an entry that does not finish leaves the function";
    EXPECT_EQ(cpu.pc, kEntry);
}

TEST_F(ModGuestHooks, InstructionHooksAreGuardedTwiceAndMustKeepThePc) {
    ASSERT_EQ(psx_mod_register_instruction_plugin("a.ins", kHookPc, kStoreWord, [](CPUState* c, uint32_t) {
                  g_calls.push_back("ins");
                  c->gpr[0] = 5;
              }), 1);
    activate({"a.ins"});
    cpu.pc = kHookPc;
    psx_mod_instruction(&cpu, kHookPc, kStoreWord + 1);
    EXPECT_TRUE(g_calls.empty()) << "the executed word differs";
    psx_host_write_word(kHookPc, kStoreWord + 1);
    psx_mod_instruction(&cpu, kHookPc, kStoreWord);
    EXPECT_TRUE(g_calls.empty()) << "the word in memory differs";
    psx_host_write_word(kHookPc, kStoreWord);
    psx_mod_instruction(&cpu, kHookPc, kStoreWord);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ins"}));
    EXPECT_EQ(cpu.gpr[0], 0u) << "register 0 stays 0";

    EXPECT_EQ(psx_mod_instruction_range_has_hook(kHookPc, kHookPc), 1) << "an empty range cannot be judged";
    EXPECT_EQ(psx_mod_instruction_range_has_hook(kHookPc - 8, kHookPc), 0);
    EXPECT_EQ(psx_mod_instruction_range_has_hook(kHookPc, kHookPc + 4), 1);
    EXPECT_EQ(psx_mod_instruction_range_has_unhandled_hook(kHookPc, kHookPc + 4, nullptr, 0), 1);
    const PsxModHandledInstructionHook handled{kHookPc, kStoreWord, mod_instruction_hooks("a.ins")[0].instruction};
    EXPECT_EQ(psx_mod_instruction_range_has_unhandled_hook(kHookPc, kHookPc + 4, &handled, 1), 0);
    clear_function_entry_hooks();
    EXPECT_EQ(psx_mod_instruction_range_has_hook(kHookPc, kHookPc), 0) << "no hooks: every range is clear";
}

TEST_F(ModGuestHooks, AnInstructionHookMovingThePcEndsTheRun) {
    ASSERT_EQ(psx_mod_register_instruction_plugin("a.mover", kHookPc, kStoreWord,
                                                  [](CPUState* c, uint32_t) { c->pc += 4; }), 1);
    activate({"a.mover"});
    cpu.pc = kHookPc;
    EXPECT_EXIT(psx_mod_instruction(&cpu, kHookPc, kStoreWord), ::testing::ExitedWithCode(1),
                "a\\.mover.*0x80020000");
}

TEST_F(ModGuestHooks, MemoryAddressHooksChainAndKeepTheAlignment) {
    ASSERT_EQ(psx_mod_register_memory_address_plugin("a.skew", kHookPc, kStoreWord,
                                                     [](const CPUState*, uint32_t, uint32_t, uint32_t a) { return a + 2; }),
              1);
    ASSERT_EQ(psx_mod_register_memory_address_plugin("b.move", kHookPc, kStoreWord,
                                                     [](const CPUState*, uint32_t, uint32_t, uint32_t a) { return a + 4; }),
              1);
    ASSERT_EQ(psx_mod_register_memory_address_plugin("c.next", kHookPc, kStoreWord,
                                                     [](const CPUState*, uint32_t, uint32_t, uint32_t a) {
                                                         g_calls.push_back(std::to_string(a - 0x80030000u));
                                                         return a;
                                                     }),
              1);
    activate({"a.skew", "b.move", "c.next"});
    const uint64_t bad = counter_total("mod.memory_address.bad_alignment");
    EXPECT_EQ(psx_mod_memory_address(&cpu, kHookPc, kStoreWord, 0x80030000u), 0x80030004u);
    EXPECT_EQ(counter_total("mod.memory_address.bad_alignment"), bad + 1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"4"})) << "the next hook gets the moved address";
    EXPECT_EQ(psx_mod_memory_address(&cpu, kHookPc, kStoreWord + 1, 0x80030000u), 0x80030000u);
}

TEST_F(ModGuestHooks, LocalViewPlansRunOnlyHostOutputHooksOnACopy) {
    ASSERT_EQ(psx_mod_register_function_entry_plugin("a.overlay", kEntry, [](CPUState* c, uint32_t) {
                  g_seen = c;
                  g_calls.push_back(std::to_string(c->read_word(0x80001000u)));
                  c->write_word(0x80001000u, 99);
                  c->write_half(0x80001004u, 0xBEEFu);
                  c->write_byte(0x80001007u, 0x5Au);
                  // Its reads of every width only peek: the bus counts none.
                  uint64_t before[36], after[36];
                  psx_memory_get_width_stats(before);
                  const uint32_t word = c->read_word(0x80001004u), half = c->read_half(0x80001006u),
                                 byte = c->read_byte(0x80001005u);
                  psx_memory_get_width_stats(after);
                  EXPECT_EQ(word, 0x11223344u);
                  EXPECT_EQ(half, 0x1122u);
                  EXPECT_EQ(byte, 0x33u);
                  EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << "a read of the copy went through the bus";
                  c->gpr[2] = 7;
                  EXPECT_EQ(psx_mod_finish_function(c), 0) << "no finishing in the host-output scope";
                  EXPECT_EQ(psx_mod_alloc_guest_memory(16, 4), 0u);
              }), 1);
    ASSERT_EQ(psx_mod_register_function_filter_plugin("a.filter", kEntry, [](CPUState*, uint32_t) {
                  g_calls.push_back("filter");
                  return 1;
              }), 1);
    ASSERT_EQ(psx_mod_register_function_entry_plugin("b.shared", kEntry,
                                                     [](CPUState*, uint32_t) { g_calls.push_back("shared"); }), 1);
    activate({"a.overlay", "a.filter", "b.shared"}, 2);
    psx_host_write_word(0x80001000u, 42);
    psx_host_write_word(0x80001004u, 0x11223344u);
    state().local_view_plan = true;
    EXPECT_EQ(psx_mod_function_entry(&cpu, kEntry), 0) << "the game's netplay hooks decide";
    EXPECT_EQ(g_calls, (std::vector<std::string>{"42"}));
    EXPECT_NE(g_seen, &cpu);
    EXPECT_EQ(psx_read_word(0x80001000u), 42u) << "writes through the copy go nowhere";
    EXPECT_EQ(psx_read_word(0x80001004u), 0x11223344u) << "nor do its half-word and byte writes";
    EXPECT_EQ(cpu.gpr[2], 0u);
    EXPECT_EQ(s_host_output_depth, 0);
    EXPECT_EQ(psx_mod_instruction_range_has_hook(kHookPc, kHookPc), 0);
}

TEST_F(ModGuestHooks, GameNetplayHooksNeedASessionOrTheExactProbe) {
    ASSERT_EQ(psx_game_register_netplay_function_filter(kEntry, [](CPUState*, uint32_t) {
                  g_calls.push_back("game");
                  return 1;
              }), 1);
    EXPECT_EQ(psx_game_register_netplay_function_filter(kEntry, game_netplay_entry_hooks()[0].filter), 1);
    EXPECT_EQ(game_netplay_entry_hooks().size(), 1u) << "the same hook twice is kept once";
    EXPECT_EQ(psx_game_register_netplay_function_entry(0, [](CPUState*, uint32_t) {}), 0);
    for (const char* probe : {"", "11", "true", "1"}) {
        g_calls.clear();
        cpu.pc = kEntry;
        psx_switch_set(PSX_SW_GAME_FILTER_OFFLINE_PROBE, probe);
        const bool on = std::strcmp(probe, "1") == 0;
        EXPECT_EQ(psx_mod_function_entry(&cpu, kEntry), on ? 1 : 0) << probe;
        EXPECT_EQ(g_calls.size(), on ? 1u : 0u) << probe;
        EXPECT_EQ(psx_mod_function_entry_has_hook(kEntry), on ? 1 : 0) << probe;
    }
    EXPECT_EQ(cpu.pc, kReturn);
    psx_switch_set(PSX_SW_GAME_FILTER_OFFLINE_PROBE, "");
    mod_runtime_set_netplay_active_query([] { return 1; });
    EXPECT_EQ(psx_mod_function_entry_has_hook(kEntry), 1) << "a session runs them";
    mod_runtime_set_netplay_active_query(nullptr);
}

TEST_F(ModGuestHooks, OverrideRegistrationRules) {
    auto fn = [](CPUState*) { return 1; };
    const int32_t guards[5] = {1, 2, 3, 4, 5};
    struct Case {
        const char* name;
        uint32_t address;
        uint32_t count;
        int cycles;
        int result;
    } cases[] = {
        {"speed.fix:draw", 0x80040000u, 2, -1, 1},
        {"speed.fix:draw", 0x80040000u, 2, -1, 0},  // the same name and address again
        {"speed.fix:draw", 0x80040010u, 0, 5, 1},
        {":draw", 0x80040000u, 0, 0, 0},
        {"speed.fix:", 0x80040000u, 0, 0, 0},
        {"whole", 0x80040000u, 5, 0, 0},
        {"whole", 0x80040002u, 0, 0, 0},
        {"whole", 0xA0000000u, 0, 0, 0},
        {"whole", 0x80040000u, 0, -2, 0},
        {"", 0x80040000u, 0, 0, 0},
    };
    const size_t before = function_override_plugins().size();
    for (const Case& c : cases) {
        EXPECT_EQ(psx_mod_register_function_override(c.name, c.address, fn, guards, c.count, c.cycles), c.result)
            << c.name << " " << std::hex << c.address << " " << c.count;
    }
    ASSERT_EQ(function_override_plugins().size(), before + 2);
    const FunctionOverridePlugin& r = function_override_plugins()[before];
    EXPECT_EQ(r.plugin, "speed.fix");
    EXPECT_EQ(r.guard_count, 2u);
    EXPECT_EQ(r.guards[1], 2);
    EXPECT_EQ(r.guards[2], 0);
    EXPECT_TRUE(mod_plugin_registered("speed.fix"));
}

TEST_F(ModGuestHooks, GuestFunctionsReplaceAndTheContextSurvivesAThrow) {
    ASSERT_EQ(psx_mod_register_guest_function_plugin("a.native", 0x8F000000u, [](CPUState* c, uint32_t) {
                  c->gpr[2] = 0x1234;
                  EXPECT_EQ(state().current_cpu, c);
              }), 1);
    ASSERT_EQ(psx_mod_register_function_entry_plugin("b.throws", kEntry,
                                                     [](CPUState*, uint32_t) { throw std::runtime_error("x"); }), 1);
    activate({"a.native", "b.throws"});
    EXPECT_EQ(psx_mod_dispatch_guest_function(&cpu, 0x8F000000u), 1);
    EXPECT_EQ(cpu.gpr[2], 0x1234u);
    EXPECT_EQ(cpu.pc, kReturn);
    EXPECT_EQ(psx_mod_dispatch_guest_function(&cpu, 0x8F000004u), 0);
    EXPECT_EQ(psx_mod_dispatch_guest_function(&cpu, 0xCF000000u), 0) << "KSEG2 has no hook points";
    EXPECT_THROW(psx_mod_function_entry(&cpu, kEntry), std::runtime_error);
    EXPECT_EQ(psx_mod_function_entry_active(), 0) << "the throw restored the depth";
    EXPECT_EQ(state().current_plugin, nullptr);

    PsxModEntryContext saved;
    mod_runtime_function_entry_context_save(&saved);
    state().current_cpu = &cpu;
    mod_runtime_function_entry_context_restore(&saved);
    EXPECT_EQ(state().current_cpu, nullptr) << "the saved context comes back whole";
}

}  // namespace

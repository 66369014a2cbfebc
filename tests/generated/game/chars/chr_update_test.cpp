// The character update on synthetic records, side and control entries:
// inputs from the pad words or the decision logic, the handler through the
// handler tables (and the mod hook site), the meter, the flag timer, the
// paced effect and the cycling byte.
#include <gtest/gtest.h>

#include <random>

#include "chr_machine.h"
#include "mods/mod_activation.h"
#include "mods/mod_guest_hooks.h"
#include "mods/mod_hooks.h"
#include "mods/mod_netplay_plans.h"
#include "mods/mod_plugin_registry.h"
#include "mods/mod_plugin_services.h"
#include "mods/mod_revival.h"
#include "mods/mod_runtime_state.h"
#include "runtime/dynamic/dynamic_services.h"
#include "tests/mods/mod_fixture.h"

namespace Tamarind::test {
namespace {
using namespace chr;

constexpr uint32_t kUpdate = 0x800296E8u;
constexpr uint32_t kHandler = 0x8007F000u, kHandler14 = 0x8007F800u;

uint32_t g_redirect = 0;
std::vector<uint32_t> g_hook_pcs;
void seen_instruction(CPUState*, uint32_t pc, uint32_t word) {
    g_hook_pcs.push_back(pc);
    EXPECT_EQ(word, 0x86620042u);
}
uint32_t redirect(CPUState*, uint32_t pc, uint32_t, uint32_t address) {
    EXPECT_EQ(pc, 0x8002985Cu);
    return g_redirect ? g_redirect : address;
}

class ChrUpdate : public ChrMachine {
protected:
    void SetUp() override {
        ChrMachine::SetUp();
        for (uint32_t s = 0; s < 0x2B; ++s) {  // the mode-14 table follows the first
            set_word(kHandlers + 4 * s, kHandler + 8 * s);
            set_word(kMode14Handlers + 4 * s, kHandler14 + 8 * s);
            model(kHandler + 8 * s, {});
            model(kHandler14 + 8 * s, {});
        }
        // Direction bits of the eight sectors (camera 0).
        for (uint32_t k = 0; k < 8; ++k) set_word(0x80010924u + 4 * k, 0x1000u << (k & 3));
        set_half(kInputGate, 1);
        set_byte(kCharCount, 4);
        for (uint32_t i = 0; i < 4; ++i) {
            node[i] = give_parts(rec(i), 1);
            set_half(control(i) + 6, 0xFFFF);
            set_byte(0x800DCCD4u + i, static_cast<uint8_t>(3 - i));
            set_half(side(i) + 0x0C, 1000);
        }
        g_redirect = 0;
        g_hook_pcs.clear();
    }
    void TearDown() override {
        psx_dynamic_set_host_services(nullptr);
        ChrMachine::TearDown();
    }
    void pad(uint32_t slot, uint32_t input, uint32_t trigger) {
        set_word(0x800CE530u + 20 * slot, input);
        set_word(0x800CE53Cu + 20 * slot, trigger);
    }
    std::vector<Call> handler_calls() const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.target >= kHandler && c.target < kHandler14) out.push_back(c);
        return out;
    }
    uint32_t node[4] = {};
};

TEST_F(ChrUpdate, APlayerTakesItsPadWordsAndAsksForTheMarker) {
    set_half(node[1] + 0x42, 5);
    pad(2, 0x00002004u, 0x00000040u);
    call_keeping(kUpdate, 1);
    EXPECT_EQ(calls, (std::vector<Call>{{kMarker, 1, calls[0].a1, calls[0].a2, calls[0].a3},
                                        {kHandler + 40, rec(1), node[1], 0x2004u, 0x40u}}));
    // Without bit 2 no marker; the state picks the handler.
    calls.clear();
    pad(2, 0x00001000u, 0);
    set_half(node[1] + 0x42, 0x11);
    call_keeping(kUpdate, 1);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kHandler + 8 * 0x11}));
    EXPECT_EQ(count(kDecide), 0);
}

TEST_F(ChrUpdate, AComputerTakesTheWordsTheDecisionLeaves) {
    set_half(control(2) + 6, 3);
    decided_input = 0x3000u;
    decided_trigger = 0x100u;
    pad(1, 0xFFFFFFFFu, 0xFFFFFFFFu);
    call_keeping(kUpdate, 2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target, kDecide);
    EXPECT_EQ(calls[0].a0, control(2));
    EXPECT_EQ(calls[0].a1, 2u);
    EXPECT_EQ(calls[1], (Call{kHandler, rec(2), node[2], 0x3000u, 0x100u}));
}

TEST_F(ChrUpdate, AClosedGateGivesZeroWordsToPlayerAndComputerAlike) {
    set_half(kInputGate, 2);
    set_half(control(3) + 6, 0);
    for (uint32_t i : {0u, 3u}) {
        pad(3 - i, 0xF004u, 0x100u);
        calls.clear();
        call_keeping(kUpdate, i);
        EXPECT_EQ(calls, (std::vector<Call>{{kHandler, rec(i), node[i], 0, 0}})) << i;
    }
    EXPECT_EQ(byte(kCycling), 0u);
}

TEST_F(ChrUpdate, AutoSteerOnlyWithoutDirectionBits) {
    // Steering angle 0x400 is sector 2 of the table: bits 0x4000.
    struct Case {
        uint32_t input;
        uint16_t flags;
        bool computer;
        uint32_t expect;
    } cases[] = {
        {0x0010u, 0x0200u, false, 0x4010u},
        {0x1010u, 0x0200u, false, 0x1010u},
        {0x0010u, 0x0000u, false, 0x0010u},
        {0x0000u, 0x0200u, true, 0x4000u},
        {0x8000u, 0x0200u, true, 0x8000u},
    };
    for (const Case& k : cases) {
        calls.clear();
        set_half(control(0) + 6, k.computer ? 1 : 0xFFFF);
        decided_input = k.input;
        pad(3, k.input, 0);
        set_half(node[0] + 0x0E, k.flags);
        set_word(node[0] + 0x5C, 0x400);
        call_keeping(kUpdate, 0);
        ASSERT_EQ(handler_calls().size(), 1u);
        EXPECT_EQ(handler_calls()[0].a2, k.expect) << std::hex << k.input;
    }
}

TEST_F(ChrUpdate, ModeFourteenTakesItsOwnTableAndSkipsInputsHookAndCycling) {
    PsxDynamicHostServices s{};
    s.mod_instruction = seen_instruction;
    s.mod_memory_address = redirect;
    psx_dynamic_set_host_services(&s);
    set_byte(side(1) + 0x15, 14);
    set_half(node[1] + 0x42, 3);
    pad(2, 0xF104u, 0x100u);
    set_byte(kCycling, 1);
    call_routine(kUpdate, 1, 0, 0xA2A2A2A2u, 0xA3A3A3A3u);
    EXPECT_EQ(calls, (std::vector<Call>{{kHandler14 + 24, rec(1), node[1], 0xA2A2A2A2u, 0xA3A3A3A3u}}));
    EXPECT_TRUE(g_hook_pcs.empty());
    EXPECT_EQ(byte(kCycling), 1u);
}

TEST_F(ChrUpdate, AModRedirectReadsTheStateThere) {
    PsxDynamicHostServices s{};
    s.mod_instruction = seen_instruction;
    s.mod_memory_address = redirect;
    psx_dynamic_set_host_services(&s);
    set_half(node[0] + 0x42, 2);
    set_half(0x80170042u, 9);
    call_routine(kUpdate, 0);
    EXPECT_EQ(g_hook_pcs, (std::vector<uint32_t>{0x8002985Cu}));
    EXPECT_EQ(handler_calls()[0].target, kHandler + 16);
    g_redirect = 0x80170042u;
    calls.clear();
    call_routine(kUpdate, 0);
    EXPECT_EQ(handler_calls()[0].target, kHandler + 72);
}

// What a plugin at the hook site finds in s0 and s1, and leaves there.
uint32_t g_seen_s0 = 0, g_seen_s1 = 0, g_seen_s3 = 0, g_seen_s4 = 0;
void words_at_the_hook(CPUState* cpu, uint32_t, uint32_t) {
    g_seen_s0 = cpu->gpr[16];
    g_seen_s1 = cpu->gpr[17];
    g_seen_s3 = cpu->gpr[19];
    g_seen_s4 = cpu->gpr[20];
    cpu->gpr[17] |= 0x10u;  // a press seen again
}

// The hook site holds the input word in s0 and the trigger word in s1 (the
// node in s3, the record in s4), and the handler gets the words as the
// plugin left them.
TEST_F(ChrUpdate, TheHookSiteHoldsTheWordsInS0AndS1) {
    PsxDynamicHostServices s{};
    s.mod_instruction = words_at_the_hook;
    psx_dynamic_set_host_services(&s);
    g_seen_s0 = g_seen_s1 = g_seen_s3 = g_seen_s4 = 0;
    set_half(node[1] + 0x42, 5);
    pad(2, 0x00003000u, 0x00000040u);
    call_keeping(kUpdate, 1);
    EXPECT_EQ(g_seen_s0, 0x3000u) << "the input word";
    EXPECT_EQ(g_seen_s1, 0x40u) << "the trigger word";
    EXPECT_EQ(g_seen_s3, node[1]);
    EXPECT_EQ(g_seen_s4, rec(1));
    ASSERT_EQ(handler_calls().size(), 1u);
    EXPECT_EQ(handler_calls()[0], (Call{kHandler + 40, rec(1), node[1], 0x3000u, 0x50u}));
}

// The update with the revival mod's easier-dive plugin active, its hook
// reached the way the game reaches it: the update calls the mod runtime at
// the state load, the runtime runs the plugin, and the handler is called
// with what the plugin left. Character 0 is a human on pad slot 3.
class ChrUpdateWithTheDive : public ChrUpdate {
protected:
    static constexpr uint16_t kJumpMask = 0x0010u;
    void SetUp() override {
        ChrUpdate::SetUp();
        using namespace TamarindV4;
        mod_clear_plugins_for_tests();
        register_ruckus_revival();
        reset_live_option_overrides();
        RuntimeMods& m = state();
        m.plan = ModResolution{};
        m.plan.ok = true;
        m.plan.fingerprint = std::string(64, 'a');
        m.initialized = m.committed = true;
        m.applied = false;
        m.apply_address = 0;
        ModResolution::Plugin dive;
        dive.package = "ruckus.revival";
        dive.feature = "easier-dive";
        dive.id = "ruckus.revival.dive";
        m.plan.plugins.push_back(dive);
        live_option_values()[live_option_key("ruckus.revival", "easier-dive", "window")] = "generous";
        // Activation installs the mod runtime's function overrides; the
        // fixture's stand-ins for the callees go back in after it.
        const auto stand_ins = g_psx_func_override_hook;
        testing::internal::CaptureStderr();
        mod_runtime_activate_plugins();
        testing::internal::GetCapturedStderr();
        psx_set_func_override_hook(stand_ins);
        services.mod_instruction = psx_mod_instruction;
        services.mod_memory_address = psx_mod_memory_address;
        psx_dynamic_set_host_services(&services);
        // The game's word at the hook site, as its executable has it.
        set_word(0x8002985Cu, 0x86620042u);
        set_half(kMasks + 8 * 3, kJumpMask);
        // Pad direction 1 points at angle 0x400, direction 2 at 0x800.
        for (uint32_t d = 0; d < 16; ++d) set_half(0x80010904u + 2 * d, 0xFFFFu);
        set_half(0x80010904u + 2 * 1, 0x400);
        set_half(0x80010904u + 2 * 2, 0x800);
        set_half(kCamera, 0);
        set_half(rec(0) + 0x5A, 0x400);
    }
    void TearDown() override {
        using namespace TamarindV4;
        RuntimeMods& m = state();
        m.plan = ModResolution{};
        m.initialized = m.committed = false;
        reset_live_option_overrides();
        clear_function_entry_hooks();
        mod_clear_plugins_for_tests();
        mod_runtime_install_hooks();
        ChrUpdate::TearDown();
    }
    // One update of character 0 in the given state with the pad words.
    Call tick(uint16_t state, uint32_t held, uint32_t pressed) {
        set_half(node[0] + 0x42, state);
        pad(3, held, pressed);
        calls.clear();
        call_keeping(kUpdate, 0);
        const std::vector<Call> h = handler_calls();
        EXPECT_EQ(h.size(), 1u);
        return h.empty() ? Call{} : h[0];
    }
    PsxDynamicHostServices services{};
};

// Jump pressed with no direction, the jump under way on the next update,
// then a new direction: the plugin puts the character back in state 0 and
// replays the press, so the update calls the state-0 handler with the jump
// bit in the trigger word, and the facing from before the turn stays.
TEST_F(ChrUpdateWithTheDive, AJumpThenATurnRestartsTheJumpThroughTheHook) {
    using Tamarind::mod_test::counter_total;
    const uint64_t before = counter_total("ruckus.dive.jump_first");
    EXPECT_EQ(tick(0, 0, kJumpMask), (Call{kHandler, rec(0), node[0], 0, kJumpMask}));
    EXPECT_EQ(tick(14, 0, 0), (Call{kHandler + 8 * 14, rec(0), node[0], 0, 0}));
    EXPECT_EQ(tick(14, 0x2000u, 0), (Call{kHandler, rec(0), node[0], 0x2000u, kJumpMask}));
    EXPECT_EQ(counter_total("ruckus.dive.jump_first"), before + 1);
    EXPECT_EQ(half(node[0] + 0x42), 0u);
    EXPECT_EQ(half(rec(0) + 0x5A), 0x400u);
}

TEST_F(ChrUpdate, MeterRefillsToItsMaximum) {
    struct Case {
        int16_t max, meter, rate;
        uint8_t refill;
        int16_t expect;
    } cases[] = {
        {1000, 990, 20, 0, 1000}, {1000, 500, 20, 0, 520}, {1000, 5, -20, 0, -15},
        {1000, 10, 0, 0xFF, 1000}, {1000, 1000, 0, 0xFE, 1000},
    };
    for (const Case& k : cases) {
        set_half(side(0) + 0x0C, static_cast<uint16_t>(k.max));
        set_half(side(0) + 0x0E, static_cast<uint16_t>(k.meter));
        set_half(side(0) + 0x10, static_cast<uint16_t>(k.rate));
        set_byte(kRefill, k.refill);
        call_routine(kUpdate, 0);
        EXPECT_EQ(static_cast<int16_t>(half(side(0) + 0x0E)), k.expect) << k.meter << " " << k.rate;
    }
}

TEST_F(ChrUpdate, FlagTimerExpirySoundsOnceAndClearsTheTimedFlags) {
    set_half(node[0] + 0x0E, 0xFFFF);
    set_byte(side(0) + 0x14, 2);
    set_word(rec(0) + 0x48, 1);  // no paced effect
    for (int k = 0; k < 4; ++k) call_routine(kUpdate, 0);
    EXPECT_EQ(of(kAudio), (std::vector<Call>{{kAudio, 0x10AAu, of(kAudio)[0].a1, of(kAudio)[0].a2, of(kAudio)[0].a3}}));
    EXPECT_EQ(half(node[0] + 0x0E), 0xD0FFu);
    EXPECT_EQ(byte(side(0) + 0x14), 0u);
    // Without the effect flag: no sound, the flags still cleared.
    calls.clear();
    set_half(node[0] + 0x0E, 0x0F02);
    set_byte(side(0) + 0x14, 1);
    call_routine(kUpdate, 0);
    EXPECT_EQ(count(kAudio), 0);
    EXPECT_EQ(half(node[0] + 0x0E), 0x0002u);
}

TEST_F(ChrUpdate, PacedEffectEveryFourthUpdateWhileTheTimerRuns) {
    set_half(node[2] + 0x0E, 0x2000);
    set_byte(side(2) + 0x14, 9);
    set_half(control(2) + 6, 0xFFFF);
    for (int k = 0; k < 8; ++k) call_routine(kUpdate, 2);
    // Timer before the test: 9, 8, 7, 6, 5, 4, 3, 2 -> effects at 8 and 4.
    ASSERT_EQ(count(kSpriteF5), 2);
    EXPECT_EQ(of(kSpriteF5)[0].a0, rec(2));
    EXPECT_EQ(of(kSpriteF5)[0].a1, 0xF5u);
    EXPECT_EQ(of(kSpriteF5)[0].a2, 0u);
    // A record with a parent link makes none.
    set_word(rec(2) + 0x48, 0x800DB164u);
    set_byte(side(2) + 0x14, 0);
    call_routine(kUpdate, 2);
    EXPECT_EQ(count(kSpriteF5), 2);
}

// The remainder by 3 is the compiler's multiply by its reciprocal: hi and
// lo keep that product, and are left alone when nothing is stepped.
TEST_F(ChrUpdate, TheTriggerSteppsTheCyclingByte) {
    const uint8_t from[] = {0, 1, 2, 3, 4}, to[] = {1, 2, 3, 1, 2};
    for (int k = 0; k < 5; ++k) {
        set_byte(kCycling, from[k]);
        pad(3, 0, 0x100);
        ctx.hi = ctx.lo = 0xDEADBEEFu;
        call_routine(kUpdate, 0);
        EXPECT_EQ(byte(kCycling), to[k]);
        const uint64_t p = uint64_t{from[k]} * 0x55555556u;
        EXPECT_EQ(ctx.lo, static_cast<uint32_t>(p));
        EXPECT_EQ(ctx.hi, static_cast<uint32_t>(p >> 32));
        pad(3, 0, 0xEFF);
        ctx.hi = ctx.lo = 0xDEADBEEFu;
        call_routine(kUpdate, 0);
        EXPECT_EQ(byte(kCycling), to[k]);
        EXPECT_EQ(ctx.lo, 0xDEADBEEFu);
    }
}

TEST_F(ChrUpdate, NoFirstNodeInModeFourteenWritesNothingThroughIt) {
    set_byte(side(0) + 0x15, 14);
    set_word(rec(0) + 0x54, 0);
    set_byte(side(0) + 0x14, 1);
    const std::vector<uint8_t> low(ram, ram + 0x100);
    call_routine(kUpdate, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(std::equal(low.begin(), low.end(), ram));
    EXPECT_EQ(byte(side(0) + 0x14), 0u);
}

TEST_F(ChrUpdate, SwitchedAtEveryCheckItEndsAsOnePlainRun) {
    auto setup = [this] {
        set_half(control(1) + 6, 2);
        decided_input = 0x0104u;
        decided_trigger = 0x100u;
        set_half(node[1] + 0x0E, 0x2200);
        set_word(node[1] + 0x5C, 0x800);
        set_byte(side(1) + 0x14, 1);
        set_byte(kCycling, 2);
        calls.clear();
    };
    setup();
    call_routine(kUpdate, 1);
    const std::vector<Call> plain = calls;
    const std::vector<uint8_t> after(ram + 0xDB000, ram + 0xDD000);
    set_half(node[1] + 0x0E, 0);
    setup();
    const SwitchedCall s = switching_call(kUpdate, 1);
    EXPECT_TRUE(s.returned) << s.fatal;
    EXPECT_GE(s.switches.size(), 5u);
    EXPECT_EQ(calls, plain);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), ram + 0xDB000));
    EXPECT_EQ(plain.size(), 3u);
}

}  // namespace
}  // namespace Tamarind::test

namespace Tamarind::test {
namespace {
using namespace chr;

// Every state handler of the characters' code behind the update, run on
// records, nodes and side entries of random bytes (the first part node and
// its state kept pointing at handlers): the guest may do anything, the
// host never faults and the update always comes back.
class ChrRandom : public ChrMachine {};

TEST_F(ChrRandom, RandomRecordBytesNeverFaultTheHost) {
    const uint32_t handlers[] = {0x800299B4u, 0x80029F88u, 0x8002A2C8u, 0x8002A3C8u, 0x8002A934u, 0x8002AAB0u,
                                 0x8002AB50u, 0x8002AD88u, 0x8002AE84u, 0x8002B184u, 0x8002B28Cu, 0x8002B394u,
                                 0x8002B4D4u, 0x8002B5C0u, 0x8002C714u, 0x8002C9C4u, 0x8002CB24u, 0x8002CDF8u,
                                 0x8002CF08u, 0x8002CFA0u, 0x8002D300u, 0x8002D588u, 0x8002D894u, 0x8002D904u,
                                 0x8002DA6Cu, 0x8002DBD4u, 0x8002DC60u, 0x8002DDB8u, 0x8002DE50u, 0x8002DF1Cu,
                                 0x8002E0B8u, 0x8002E1C8u, 0x8002E298u, 0x8002E424u, 0x8002E574u, 0x8002E6D8u,
                                 0x8002E7A4u, 0x8002E948u, 0x8002EB8Cu, 0x8002ECECu, 0x8002F000u};
    constexpr uint32_t kCount = sizeof handlers / sizeof handlers[0];
    for (uint32_t s = 0; s < kCount; ++s) {
        set_word(kHandlers + 4 * s, handlers[s]);
        set_word(kMode14Handlers + 4 * s, handlers[s]);
    }
    const uint32_t jump_cases[5] = {0x8002AEDCu, 0x8002AEF8u, 0x8002AF14u, 0x8002AF28u, 0x8002AF8Cu};
    for (uint32_t p = 0; p < 5; ++p) set_text_word(0x800108F0u + 4 * p, jump_cases[p]);
    const uint32_t rise_cases[6] = {0x8002E990u, 0x8002E9B8u, 0x8002EA0Cu, 0x8002EA74u, 0x8002EAA0u, 0x8002EB04u};
    for (uint32_t p = 0; p < 6; ++p) set_text_word(0x80010954u + 4 * p, rise_cases[p]);
    for (uint32_t t : {0x80037034u, 0x80038294u, 0x800380B0u, 0x8003814Cu, 0x800387A8u, 0x80038FC8u, 0x80042458u,
                       0x80043F24u, 0x80044004u, 0x80044230u, 0x80044E34u, 0x8004510Cu, 0x8002FE44u})
        model(t, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0; });
    std::mt19937 rng(1234);
    int returned = 0;
    for (int round = 0; round < 300; ++round) {
        for (uint32_t a = 0x800DB000u; a < 0x800DD000u; a += 4) set_word(a, rng());
        for (uint32_t a = kNodes; a < kNodes + 4 * 0x100; a += 4) set_word(a, rng());
        set_byte(kCharCount, static_cast<uint8_t>(rng() % 5));
        for (uint32_t i = 0; i < 52; ++i) {
            const uint32_t r = rec(i);
            set_word(r + 0x54, i < 4 ? kNodes + 0x100 * i : 0);
            set_word(r + 0x78, rng() % 2 ? rec(rng() % 52) : 0);
            set_word(r + 0x7C, rng() % 2 ? rec(rng() % 52) : 0);
            set_byte(r + 0x62, static_cast<uint8_t>(i < 4 ? 1 : 0));
            set_word(r + 0x50, 0x80170000u);
        }
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t n = kNodes + 0x100 * i;
            set_word(n + 0x04, n);
            set_half(n + 0x42, static_cast<uint16_t>(rng() % kCount));
            set_word(n + 0x4C, rec(i));
        }
        const uint32_t i = rng() % 4;
        ctx.gpr[PSX_REG_A0] = i;
        const Outcome o = call(0x800296E8u, 20000);
        returned += o.returned;
    }
    EXPECT_EQ(returned, 300);
}

}  // namespace
}  // namespace Tamarind::test

// The counter screens' step: the machine chosen by the screen record's
// selector (the machines answered by recorders through the override hook)
// and the mode state word moved on by the done flag.
#include "generated/game/game_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kSelector = 0x8004F23Cu, kGame = 0x800DB090u, kScreen = 0x800DB164u;
constexpr uint32_t kModeState = 0x800CE634u, kSubState = 0x800CE63Cu, kSubDone = 0x800CE640u;
constexpr uint32_t kMachines[4] = {0x8005007Cu, 0x800502D8u, 0x8005076Cu, 0x80050940u};

class ScreenSelector : public GameMachine {
protected:
    void SetUp() override {
        GameMachine::SetUp();
        for (uint32_t m : kMachines)
            stub(m, [this, m](CPUState& c) {
                ran.push_back(m);
                EXPECT_EQ(c.gpr[PSX_REG_A0], kGame);
                EXPECT_EQ(c.gpr[PSX_REG_A1], kScreen);
                if (raise_done) set_word(kSubDone, 1);
            });
    }
    uint32_t run(bool switching) {
        if (!switching) return call_routine(kSelector, kGame, kScreen);
        const SwitchedCall s = switching_call(kSelector, kGame, kScreen);
        EXPECT_TRUE(s.returned) << s.fatal;
        EXPECT_FALSE(s.switches.empty());
        return ctx.gpr[PSX_REG_V0];
    }
    std::vector<uint32_t> ran;
    bool raise_done = false;
};

TEST_F(ScreenSelector, SelectorPicksTheMachineAndTheDoneFlagMovesTheMode) {
    const struct {
        uint32_t selector;
        int machine;  // -1: none
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, -1}, {0xFFFFFFFFu, -1}, {0x80000000u, -1}, {0x7FFFFFFFu, -1}};
    for (bool switching : {false, true})
        for (const auto& c : cases)
            for (bool done : {false, true}) {
                ran.clear();
                raise_done = done;
                set_word(kScreen + 0x74, c.selector);
                set_word(kSubDone, 0);
                set_word(kSubState, 5);
                set_word(kModeState, 4);
                const uint32_t v0 = run(switching);
                EXPECT_EQ(ran, c.machine < 0 ? std::vector<uint32_t>{}
                                             : std::vector<uint32_t>{kMachines[c.machine]})
                    << std::hex << c.selector;
                // Only a machine raises the flag here; the step moves on in
                // the call that raised it.
                const bool moved = done && c.machine >= 0;
                EXPECT_EQ(word(kModeState), moved ? 5u : 4u) << std::hex << c.selector;
                EXPECT_EQ(v0, moved ? 5u : 0u);
                EXPECT_EQ(word(kSubState), 5u);  // neither reset
            }
}

TEST_F(ScreenSelector, ADoneFlagLeftSetMovesTheModeOnEveryCall) {
    set_word(kScreen + 0x74, 0xFFFFFFFFu);  // no machine at all
    set_word(kSubDone, 1);
    set_word(kModeState, 4);
    for (uint32_t k = 1; k <= 3; ++k) EXPECT_EQ(call_routine(kSelector, kGame, kScreen), 4u + k);
    EXPECT_EQ(word(kModeState), 7u);
    EXPECT_EQ(word(kSubDone), 1u);  // never cleared here
}

}  // namespace
}  // namespace Tamarind::test

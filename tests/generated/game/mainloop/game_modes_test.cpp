// The game-mode sequencer: the dispatch through the mode-entry table, the
// entries' handler calls and mode changes (+1, fixed and plain forms, the
// bit-7 choice and the teardown entry), and the three mode-word steppers.
#include <vector>

#include "generated/game/game_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kMain = 0x800CE2ACu, kMode = 0x800CE62Cu, kDone = 0x800CE630u, kState = 0x800CE634u;
constexpr uint32_t kOthers[5] = {0x800CE634u, 0x800CE63Cu, 0x800CE630u, 0x800CE638u, 0x800CE640u};

class GameModes : public GameMachine {
protected:
    void set_mode_words(uint32_t mode, uint32_t fill) {
        set_word(kMode, mode);
        for (uint32_t a : kOthers) set_word(a, fill);
    }
    void expect_changed_to(uint32_t mode, const char* what) {
        EXPECT_EQ(word(kMode), mode) << what;
        for (uint32_t a : kOthers) EXPECT_EQ(word(a), 0u) << what << " " << std::hex << a;
    }
};

TEST_F(GameModes, DispatchCallsTheEntryOfTheModeAndNothingFrom17On) {
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    for (uint32_t m = 0; m < 17; ++m) {
        const uint32_t entry = 0x80FE2000u + 16 * m;
        set_word(0x80078E2Cu + 4 * m, entry);
        stub(entry, [&seen, m](CPUState& c) { seen.push_back({m, c.gpr[PSX_REG_A0]}); });
    }
    set_word(0x80078E28u, 0x80FE2200u);  // the word below the table
    stub(0x80FE2200u, [&seen](CPUState& c) { seen.push_back({0xFFFFFFFFu, c.gpr[PSX_REG_A0]}); });
    for (uint32_t m : {0u, 5u, 16u, 17u, 100u, 0xFFFFFFFFu}) {
        seen.clear();
        set_word(kMode, m);
        call_routine(0x80011FD0u, kMain);
        if (m < 17 || m == 0xFFFFFFFFu) {
            ASSERT_EQ(seen.size(), 1u) << m;
            EXPECT_EQ(seen[0], (std::pair<uint32_t, uint32_t>{m, kMain}));
        } else {
            EXPECT_TRUE(seen.empty()) << "mode " << m << " calls nothing";
        }
    }
}

struct EntryCase {
    uint32_t entry, handler, a0;  // a0 0: passed on
    int next;                     // -1: +1, -2: plain (no change)
};
const EntryCase kEntries[] = {
    {0x80012094u, 0x800228FCu, kMain, -1},        {0x8001210Cu, 0x8001EAE0u, 0, 3},
    {0x80012170u, 0x80021E64u, 0, -2},            {0x80012250u, 0x8001A3B4u, 0x800DB090u, 5},
    {0x800122BCu, 0x80019E68u, 0, -1},            {0x80012370u, 0x8004E8B4u, 0, -1},
    {0x800123E0u, 0x8004C53Cu, 0, -1},            {0x80012450u, 0x8004D994u, 0, 4},
    {0x800124B4u, 0x8001DCD4u, 0, -2},            {0x800124D4u, 0x8004E168u, 0, 9},
    {0x80012538u, 0x8001F56Cu, 0, 7},             {0x8001259Cu, 0x80020BC8u, 0, 14},
    {0x80012600u, 0x80021358u, 0, 7},             {0x80012664u, 0x80022EA8u, 0, 0},
};

TEST_F(GameModes, EntriesCallTheirHandlerAndChangeTheModeWhenDone) {
    for (const EntryCase& e : kEntries) {
        for (int done = 0; done < 2; ++done) {
            int called = 0;
            uint32_t a0 = 0;
            stub(e.handler, [&, done](CPUState& c) {
                ++called;
                a0 = c.gpr[PSX_REG_A0];
                if (done) set_word(kDone, 1);
            });
            set_mode_words(6, 0x77);
            set_word(kDone, 0);
            const uint32_t sp = ctx.gpr[PSX_REG_SP];
            call_routine(e.entry, kMain);
            EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
            EXPECT_EQ(called, 1) << std::hex << e.entry;
            EXPECT_EQ(a0, e.a0 ? e.a0 : kMain) << std::hex << e.entry;
            if (!done || e.next == -2) {
                EXPECT_EQ(word(kMode), 6u) << std::hex << e.entry;
                EXPECT_EQ(word(kState), 0x77u) << std::hex << e.entry;
            } else {
                expect_changed_to(e.next == -1 ? 7u : static_cast<uint32_t>(e.next), "entry");
            }
        }
    }
}

TEST_F(GameModes, TheFixedFormOverwritesAModeTheHandlerSetAndThePlusOneFormReadsIt) {
    // The handler sets mode 12 through the setter's effect and raises the flag.
    auto handler = [this](CPUState&) {
        set_word(kMode, 12);
        set_word(kDone, 1);
    };
    stub(0x8001F56Cu, handler);
    stub(0x80019E68u, handler);
    set_mode_words(6, 0);
    call_routine(0x80012538u, kMain);
    expect_changed_to(7, "fixed");
    set_mode_words(6, 0);
    call_routine(0x800122BCu, kMain);
    expect_changed_to(13, "+1 from the new mode");
}

TEST_F(GameModes, Mode3EntryChoosesByBit7AndTheTeardownEntryMarksTheHalfword) {
    stub(0x800491E4u, [this](CPUState&) { set_word(kDone, 1); });
    for (uint8_t b : {0x80, 0x7F}) {
        set_byte(0x800DCCDCu, b);
        set_mode_words(3, 0x55);
        call_routine(0x80012190u, kMain);
        expect_changed_to(b & 0x80 ? 4u : 7u, "bit 7");
    }
    int teardowns = 0;
    stub(0x8001F124u, [this](CPUState&) { set_word(kDone, 1); });
    stub(0x8001EA6Cu, [&teardowns](CPUState&) { ++teardowns; });
    set_half(0x800DCC8Au, 0);
    set_mode_words(6, 0x55);
    call_routine(0x8001232Cu, kMain);
    EXPECT_EQ(half(0x800DCC8Au), 0xFFFFu);
    EXPECT_EQ(teardowns, 1);
    EXPECT_EQ(word(kMode), 6u) << "the teardown sets the mode itself";
}

TEST_F(GameModes, SetAdvanceAndStepTheModeWords) {
    set_mode_words(4, 0x99);
    call_routine(0x8001205Cu, 11);
    expect_changed_to(11, "set");
    EXPECT_EQ(ctx.gpr[PSX_REG_AT], 0x800D0000u);

    set_mode_words(4, 0x99);
    call_routine(0x80012018u);
    expect_changed_to(5, "advance");
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 5u);
    EXPECT_EQ(ctx.gpr[PSX_REG_AT], 0x800D0000u);

    set_mode_words(4, 0x99);
    call_routine(0x800126C8u);
    EXPECT_EQ(word(kState), 0x9Au);
    EXPECT_EQ(word(0x800CE638u), 0u);
    EXPECT_EQ(word(0x800CE63Cu), 0x99u);
    EXPECT_EQ(ctx.gpr[PSX_REG_V0], 0x9Au);
}

}  // namespace
}  // namespace Tamarind::test

// The menu mode: the driver's dispatch and backdrop through the mode entry;
// the set-up and the image thread on a real guest thread; the three-choice
// menu's cursor, idle timeout, wait and choices; the demonstration
// character's gaits and turns; the taking-part screen's pads, rows, start
// and back; every check resumed; random bytes.
#include <gtest/gtest.h>

#include <random>

#include "menus_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kHandlers = 0x80FE1100u;  // the tests' stand-in handlers, 16 apart
constexpr uint32_t kModeEntry = 0x80012190u;

class MenuDriver : public MenusMachine {
protected:
    void SetUp() override {
        MenusMachine::SetUp();
        for (uint32_t i = 0; i < 11; ++i) {
            table({{i, kHandlers + 16 * i}});
            fake(kHandlers + 16 * i);
        }
    }
};

TEST_F(MenuDriver, TheStateWordsHandlerGetsBothRecordsThenTheBackdrop) {
    set_word(kStateWord, 3);
    menu_frame();
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kHandlers + 48, kDots, kBand}));
    EXPECT_EQ(calls[0].a0, kPlay);
    EXPECT_EQ(calls[0].a1, kWork);
    EXPECT_EQ(calls[2].a0, 0u);
    EXPECT_EQ(calls[2].a1, 0xC8u);
    EXPECT_EQ(calls[2].a2, 0x140u);
}

// A raised or stored index acts from the next frame; the backdrop is drawn
// in every frame, also in one that changes the game mode; the mode entry's
// end of the mode leaves the next mode at handler 0.
TEST_F(MenuDriver, AChangeActsNextFrameAndANewModeStartsAtHandlerZero) {
    fake(kHandlers, [this](CPUState&) { set_word(kStateWord, word(kStateWord) + 1); });
    fake(kHandlers + 16, [this](CPUState&) { set_word(kStateWord, 8); });
    fake(kHandlers + 128, [this](CPUState&) { set_word(kGameMode, 2); });
    for (uint32_t expect : {0u, 1u, 8u}) {
        calls.clear();
        menu_frame();
        EXPECT_EQ(targets(), (std::vector<uint32_t>{kHandlers + 16 * expect, kDots, kBand})) << expect;
    }
    EXPECT_EQ(word(kGameMode), 2u);
    set_word(kStateWord, 5);
    set_word(kGameMode, 3);
    fake(kHandlers + 80, [this](CPUState&) { set_word(kModeDone, 1); });
    calls.clear();
    set_word(kFreePacket, 0x800CEF8Cu);
    call_routine(kModeEntry);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kHandlers + 80, kDots, kBand}));
    EXPECT_EQ(word(kStateWord), 0u);
    EXPECT_EQ(word(kGameMode), 7u) << "bit 0x80 of the play kind clear: game mode 7";
    calls.clear();
    menu_frame();
    EXPECT_EQ(calls[0].target, kHandlers);
}

// ---- Set-up and image thread ---------------------------------------------------

class MenuSetup : public MenusMachine {};

TEST_F(MenuSetup, TheTemplateIsCheckedAndCopiedAndTheMenuPrepared) {
    struct Case {
        uint8_t owned;
        uint16_t mask1;
        bool cleared;
    } cases[] = {{1, 0x0020, true}, {1, 0, false}, {2, 0x0020, false}, {0, 0x4000, false}};
    for (const Case& k : cases) {
        calls.clear();
        for (uint32_t o = 0; o < 24; ++o) set_byte(kTemplate + o, static_cast<uint8_t>(0xA0 + o));
        set_half(kTemplate + 8, k.mask1);
        set_byte(kTemplate + 0x14, k.owned);
        set_byte(kSettings + 0x77, 0x0B);
        set_byte(kPlay + 0x1C6A, 0xFF);
        set_word(selection(0), 3);
        set_half(kWork + 0x42, 1);
        set_word(kStateWord, 0);
        call_routine(kSetupHandler, kPlay, kWork);
        for (uint32_t i = 0; i < 4; ++i) {
            for (uint32_t o = 0; o < 24; ++o) ASSERT_EQ(byte(coll(i) + o), byte(kTemplate + o)) << i << " " << o;
        }
        EXPECT_EQ(half(kTemplate + 8), k.cleared ? 0u : k.mask1);
        EXPECT_EQ(byte(kTemplate + 0x14), k.cleared ? 0u : k.owned);
        EXPECT_EQ(word(selection(0)), 0u);
        EXPECT_EQ(half(kWork + 0x42), 0u);
        EXPECT_EQ(half(kWork + 0x50), 450u);
        EXPECT_EQ(byte(kPlay + 0x1C6A), 0u);
        EXPECT_EQ(byte(kPlay + 0x1C6B), 0x0Bu);
        EXPECT_EQ(word(kStateWord), 1u);
        EXPECT_EQ(audio(), std::vector<uint32_t>{0x101});
        EXPECT_EQ(started.back(), kImageThread);
        EXPECT_EQ(half(kTaskIndex), half(kTaskIndex) & 3u);
        const std::vector<uint32_t> t = targets();
        EXPECT_EQ(std::vector<uint32_t>(t.begin(), t.begin() + 3), (std::vector<uint32_t>{0x80012F08u, 0x8005604Cu, kTaskStart}));
        EXPECT_EQ(of(0x80012F08u)[0].a0, 0x140u);
        EXPECT_EQ(of(0x8005604Cu)[0].a0, 0x140u);
        EXPECT_EQ(of(0x8002F4CCu).size(), 1u) << "the demonstration character";
        close_all();
    }
}

// With no free task record the set-up keeps the index -1, and the menu
// waits on the status halfword below the first, as the game does.
TEST_F(MenuSetup, NoFreeTaskRecordKeepsIndexMinusOneAndTheMenuWaitsOnIt) {
    free_records.clear();
    call_routine(kSetupHandler, kPlay, kWork);
    EXPECT_EQ(half(kTaskIndex), 0xFFFFu);
    table({{1, kMenu}});
    set_half(kWork + 0x42, 1);
    set_word(selection(0), 2);
    set_half(kTaskStatus - 2, 1);
    menu_frame();
    EXPECT_EQ(word(kGameMode), 0u);
    EXPECT_EQ(of(kMarkerFn).size(), 1u);
    set_half(kTaskStatus - 2, 0x11);
    menu_frame();
    EXPECT_EQ(word(kGameMode), 2u);
}

// Runs the task pass until every task has closed.
struct ThreadRun {
    std::vector<size_t> uploads_per_frame;
};

class MenuImageThread : public MenusMachine {
protected:
    ThreadRun run(std::initializer_list<uint32_t> images, int ticks) {
        for (uint32_t k = 0; k < 8; ++k) set_word(0x801B0000u + 4 * k, 0);
        uint32_t k = 0;
        for (uint32_t w : images) set_word(0x801B0000u + 4 * k++, w);
        disc_ticks = ticks;
        ThreadRun out;
        task_frame([this] { call_routine(kTaskStart, kImageThread, 0, 0); });
        const uint32_t index = static_cast<uint32_t>(discs.size());
        EXPECT_EQ(index, 1u);
        EXPECT_EQ(discs[0].entry, 0x800780DCu);
        for (int f = 0; f < 20 && half(kTaskStatus) != 0x11; ++f) {
            const size_t before = of(kUnpack).size();
            task_frame([] {});
            out.uploads_per_frame.push_back(of(kUnpack).size() - before);
        }
        EXPECT_EQ(half(kTaskStatus), 0x11u);
        return out;
    }
};

// After the request is served the thread takes a turn per image and ends in
// the turn of the last; an empty list ends in the turn the request is seen
// served.
TEST_F(MenuImageThread, OneImagePerTurnAfterTheRequestIsServed) {
    ThreadRun r = run({0x80190000u, 0x80191000u, 0x80192000u}, 3);
    EXPECT_EQ(r.uploads_per_frame, (std::vector<size_t>{0, 0, 0, 1, 1, 1})) << "served at the end of the third frame";
    EXPECT_EQ(of(kUnpack)[1].a0, 0x80191000u);
    EXPECT_EQ(of(kUnpack)[2].a1, 1u);
    EXPECT_EQ(of(kLoadQueue)[0].a1, 3u);
}

TEST_F(MenuImageThread, AnEmptyListEndsInTheTurnTheRequestIsServed) {
    ThreadRun r = run({}, 1);
    EXPECT_EQ(r.uploads_per_frame, (std::vector<size_t>{0}));
    EXPECT_TRUE(of(kUnpack).empty());
}

// ---- Three-choice menu ---------------------------------------------------------

class ThreeChoiceMenu : public MenusMachine {
protected:
    void SetUp() override {
        MenusMachine::SetUp();
        fake(kThreeTypesFn);
        table({{0, kMenu}});
        set_half(kWork + 0x50, 450);
        set_half(kTaskIndex, 2);
        set_half(kTaskStatus + 4, 0x11);
    }
};

TEST_F(ThreeChoiceMenu, MovesWrapWithOneSoundEach) {
    struct Case {
        uint32_t cursor, bits, after;
        size_t sounds;
    } cases[] = {{0, 0x1000, 2, 1}, {2, 0x4000, 0, 1}, {1, 0x1000, 0, 1}, {0, 0x4000, 1, 1},
                 {1, 0x1000 | 0x4000, 0, 1}, {2, 0x0010, 2, 0}, {1, 0x8000 | 0x2000, 1, 0}};
    for (const Case& k : cases) {
        calls.clear();
        set_word(selection(0), k.cursor);
        menu_frame({{5, k.bits}});
        EXPECT_EQ(word(selection(0)), k.after) << std::hex << k.bits;
        EXPECT_EQ(audio(), std::vector<uint32_t>(k.sounds, 0x1002));
        const auto cells = of(kSpriteFn);
        ASSERT_EQ(cells.size(), 5u);
        for (size_t n = 0; n < 5; ++n) {
            const uint32_t line = n < 2 ? 0 : n < 4 ? 1 : 2;
            EXPECT_EQ(cells[n].a0, 0x80079B7Cu + 8 * n);
            EXPECT_EQ(cells[n].a3, line == k.after ? 0u : 0x3C1Eu);
            EXPECT_EQ(cells[n].s16, line == k.after ? 0x80u : 0x40u);
        }
        EXPECT_EQ(of(kStripFn).size(), 1u);
    }
}

// Only new presses other than 0x200 and 0x400 reset the countdown; the
// 450th idle frame tears the scene down and still draws the strip; a cross
// in the last frame confirms instead.
TEST_F(ThreeChoiceMenu, FourHundredFiftyIdleFramesTearTheSceneDown) {
    for (int f = 0; f < 449; ++f) menu_frame({{3, f % 2 ? 0x200u : 0x400u}}, 0x40);
    EXPECT_TRUE(of(kTeardown).empty());
    EXPECT_EQ(half(kWork + 0x50), 1u);
    calls.clear();
    menu_frame();
    EXPECT_EQ(of(kTeardown).size(), 1u);
    EXPECT_EQ(targets().back() == kBand, true);
    EXPECT_EQ(of(kStripFn).size(), 1u);

    set_half(kWork + 0x50, 1);
    calls.clear();
    menu_frame({{7, 0x40}});
    EXPECT_TRUE(of(kTeardown).empty());
    EXPECT_EQ(half(kWork + 0x42), 1u);
    EXPECT_EQ(half(kWork + 0x50), 450u);
}

TEST_F(ThreeChoiceMenu, CrossWaitsForTheImageThreadThenCarriesOutTheChoice) {
    set_half(kTaskStatus + 4, 1);
    set_word(selection(0), 0);
    menu_frame({{0, 0x40 | 0x4000}});
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x1002, 0x1003}));
    EXPECT_EQ(half(kWork + 0x42), 1u);
    EXPECT_EQ(word(selection(0)), 1u) << "the move first, then the confirm";
    for (int f = 0; f < 3; ++f) {
        calls.clear();
        menu_frame({{0, 0x1000}});
        EXPECT_EQ(of(kMarkerFn).size(), 1u);
        EXPECT_EQ(of(kMarkerFn)[0].a0, 0xD0u);
        EXPECT_EQ(of(kMarkerFn)[0].a1, 0xD8u);
        EXPECT_TRUE(audio().empty()) << "the cursor is frozen";
        EXPECT_TRUE(of(kStripFn).empty());
        EXPECT_EQ(word(kStateWord), 0u);
    }
    set_half(kTaskStatus + 4, 0x11);
    set_byte(kPlay + 0x1C7E, 5);
    set_byte(kPlay + 0x1CDE, 9);
    calls.clear();
    menu_frame({}, 0x46);
    EXPECT_EQ(word(kStateWord), 8u) << "choice 1: handler 8";
    EXPECT_EQ(half(control(0) + 6), 0xFFFFu);
    EXPECT_EQ(byte(kRule), 0u);
    EXPECT_EQ(byte(kPlay + 0x1CDE), 2u) << "bit 2 of the settings byte clear: two rounds";
    EXPECT_EQ(type_of(0), ~5);
    EXPECT_EQ(of(kThreeTypesFn).size(), 1u);
    EXPECT_EQ(of(kReleaseFn).size(), 1u);
    EXPECT_EQ(of(kReleaseFn)[0].a0, rec(0));
    EXPECT_EQ(of(0x80018D84u)[0].a0, 0x80079FE4u);
}

TEST_F(ThreeChoiceMenu, EachChoiceDoesItsOwnWork) {
    struct Case {
        uint32_t cursor, flags, held, limit;
    } cases[] = {{0, 0, 0, 0}, {1, 4, 0x46, 7}, {1, 4, 0x06, 2}, {1, 0, 0x46, 2}, {2, 0, 0, 0}};
    for (const Case& k : cases) {
        calls.clear();
        set_word(kStateWord, 0);
        set_word(kGameMode, 3);
        set_half(kWork + 0x42, 1);
        set_word(selection(0), k.cursor);
        set_byte(kSettings + 0x76, static_cast<uint8_t>(k.flags));
        set_byte(kSettings + 0x75, 7);
        set_byte(kPlay + 0x1C4E, 0x55);
        set_byte(kPlay + 0x1CE4, 3);
        set_byte(kRule, 0x11);
        menu_frame({}, k.held);
        if (k.cursor == 0) {
            EXPECT_EQ(byte(kRule), 0x80u);
            EXPECT_EQ(byte(kPlay + 0x1C4E), 0u);
            EXPECT_EQ(word(selection(0)), 4u);
            EXPECT_EQ(word(kStateWord), 1u);
            EXPECT_EQ(of(0x80018D84u).size(), 1u);
        } else if (k.cursor == 1) {
            EXPECT_EQ(byte(kPlay + 0x1CDE), k.limit) << k.flags << " " << k.held;
        } else {
            EXPECT_EQ(word(kGameMode), 2u);
            EXPECT_EQ(byte(kPlay + 0x1CE4), 0u);
            EXPECT_EQ(byte(kRule), 0x11u);
        }
    }
}

TEST_F(ThreeChoiceMenu, TheThreeTypesRoutineSetsTheSpecialTypesAndStartsItsTask) {
    unstub(kThreeTypesFn);
    call_routine(kThreeTypesFn);
    EXPECT_EQ(type_of(1), 0xF);
    EXPECT_EQ(type_of(2), 0x10);
    EXPECT_EQ(type_of(3), 0x11);
    EXPECT_EQ(byte(kPlay + 0x1CDD), 0xFFu);
    EXPECT_EQ(of(kTaskStarter).size(), 1u);
    EXPECT_EQ(of(kTaskStarter)[0].a0, 0x80023D44u);
}

// ---- Demonstration character -----------------------------------------------------

class MenuDemoWalker : public MenusMachine {};

TEST_F(MenuDemoWalker, SetUpPlacesRecordZero) {
    call_routine(kDemoSetup);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{0x80012E00u, 0x80012E60u, 0x8002F4CCu, 0x8002F660u}));
    EXPECT_EQ(of(0x8002F4CCu)[0].a1, 0x80130000u);
    EXPECT_EQ(word(rec(0) + 0x18), 1800u);
    EXPECT_EQ(word(rec(0) + 0x1C), 250u);
    EXPECT_EQ(static_cast<int32_t>(word(rec(0) + 0x20)), -5000);
    EXPECT_EQ(half(rec(0) + 0x5A), 0x400u);
}

TEST_F(MenuDemoWalker, GaitsAndTurns) {
    struct Case {
        int32_t x;
        uint16_t facing;
        uint32_t held, motion;
        int32_t x_after;
        uint16_t facing_after;
    } cases[] = {
        {-4470, 0x400, 0, 0, -4530, 0xC00},      {-4530, 0xC00, 0, 0, -4470, 0xC00},
        {-4440, 0x400, 0, 0, -4500, 0x400},      {1740, 0xC00, 0, 0, 1800, 0xC00},
        {1770, 0xC00, 0, 0, 1830, 0x400},        {0, 0x123, 0, 0, 60, 0x123},
        {0, 0x400, 5 | 0x40, 0x12B, -90, 0x400}, {0, 0x400, 4, 0x13D, -48, 0x400},
        {0, 0x400, 1, 0x122, -30, 0x400},        {0, 0x400, 0x2, 0, -60, 0x400},
    };
    for (const Case& k : cases) {
        calls.clear();
        set_word(rec(0) + 0x18, static_cast<uint32_t>(k.x));
        set_half(rec(0) + 0x5A, k.facing);
        set_word(rec(0), 1);
        set_word(pad_held(0), k.held);
        set_word(pad_held(1), 5);
        call_routine(kDemoStep);
        EXPECT_EQ(static_cast<int32_t>(word(rec(0) + 0x18)), k.x_after) << k.x << " " << k.held;
        EXPECT_EQ(half(rec(0) + 0x5A), k.facing_after) << k.x;
        EXPECT_EQ(motions(), (std::vector<std::pair<uint32_t, uint32_t>>{{rec(0), k.motion}}));
        EXPECT_EQ(of(0x800632E0u).size(), 1u);
        EXPECT_EQ(of(0x800632E0u)[0].a0, 0x800DB1BCu);
        EXPECT_EQ(of(0x800632E0u)[0].a1, 0x800DB168u);
        EXPECT_EQ(word(rec(0)), 0u);
    }
    calls.clear();
    call_routine(kDemoRelease);
    EXPECT_EQ(targets(), std::vector<uint32_t>{kReleaseFn});
}

// ---- Taking-part set-up ------------------------------------------------------------

class TakingPartSetup : public MenusMachine {
protected:
    void SetUp() override {
        MenusMachine::SetUp();
        table({{2, kTakingPart}});
        set_word(kStateWord, 2);
        pad_kinds(4, 4);
        set_byte(kCount, 1);
        for (uint32_t i = 1; i < 4; ++i) set_half(control(i) + 6, 0);
    }
};

TEST_F(TakingPartSetup, PortKindsGivePadsAndLimits) {
    struct Case {
        uint8_t port1, port2;
        uint32_t first_pad, limit;
    } cases[] = {{8, 4, 1, 4}, {8, 8, 1, 4}, {4, 8, 4, 4}, {1, 8, 4, 4}, {4, 4, 4, 2}, {7, 4, 4, 2}, {4, 1, 4, 1}, {0xF, 0, 4, 1}};
    for (const Case& k : cases) {
        calls.clear();
        pad_kinds(k.port1, k.port2);
        set_word(selection(0), 2);
        menu_frame();
        EXPECT_EQ(byte(kPorts), 0u);
        for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(byte(kPorts + i), k.first_pad + i - 1) << int(k.port1) << " " << int(k.port2);
        ASSERT_EQ(of(kRoster).size(), 1u);
        EXPECT_EQ(of(kRoster)[0].a2, k.limit);
        EXPECT_EQ(of(kRoster)[0].a1, 2u);
    }
}

TEST_F(TakingPartSetup, SelectTogglesTheCardBitAndMakesTheRowHuman) {
    set_word(selection(0), 4);
    menu_frame({{5, 0x100}});
    EXPECT_EQ(byte(kPlay + 0x1C6A), 4u);
    EXPECT_EQ(half(control(2) + 6), 0xFFFFu);
    EXPECT_EQ(count(), 3u);
    set_half(control(2) + 6, 0);
    menu_frame({{5, 0x100}});
    EXPECT_EQ(byte(kPlay + 0x1C6A), 0u);
    EXPECT_EQ(half(control(2) + 6), 0u) << "clearing changes nothing else";
    EXPECT_EQ(count(), 3u);
}

struct Move {
    uint32_t cursor, bits, count, solo;
    uint32_t cursor_after, count_after;
    uint16_t row_after;  // control halfword of the cursor's row (rows only)
};

TEST_F(TakingPartSetup, OneDirectionActsInItsOrder) {
    const Move cases[] = {
        {0, 0x1000, 1, 0, 4, 1, 0xFFFF},         {5, 0x1000, 1, 0, 4, 1, 0},
        {4, 0x4000, 1, 0, 0, 1, 0xFFFF},            {3, 0x4000, 1, 0, 4, 1, 0},
        {4, 0x2000, 1, 0, 5, 1, 0},              {5, 0x8000, 1, 0, 4, 1, 0},
        {2, 0x8000, 1, 0, 2, 3, 0},              {1, 0x8000, 2, 0, 1, 2, 0xFFFF},
        {1, 0x2000, 2, 0, 1, 2, 0},              {1, 0x2000, 2, 1, 1, 1, 0},
        {0, 0x2000 | 0x0, 1, 1, 0, 1, 0},        {3, 0x2000, 1, 0, 3, 3, 0},
        {1, 0x1000 | 0x4000 | 0x8000 | 0x2000, 2, 0, 0, 2, 0xFFFF},
    };
    for (const Move& k : cases) {
        calls.clear();
        set_byte(kCount, static_cast<uint8_t>(k.count));
        for (uint32_t i = 0; i < 4; ++i) set_half(control(i) + 6, i == 0 ? 0xFFFF : 0);
        set_byte(kSettings + 0x76, static_cast<uint8_t>(k.solo << 1));
        set_word(selection(0), k.cursor);
        menu_frame({{0, k.bits}});
        EXPECT_EQ(word(selection(0)), k.cursor_after) << k.cursor << " " << std::hex << k.bits;
        EXPECT_EQ(count(), k.count_after) << k.cursor << " " << std::hex << k.bits;
        if (k.cursor_after < 4) {
            EXPECT_EQ(half(control(k.cursor_after) + 6), k.row_after) << k.cursor << " " << std::hex << k.bits;
        }
        EXPECT_EQ(audio(), std::vector<uint32_t>{0x1002});
    }
}

// Start: every row gets its skill and cleared work words, the rows past
// the count become computer rows, computer rows random distinct types that
// avoid the template's skip flags, human rows their remembered type's
// complement; a count of 1 becomes 2 with player 1 of type 0xE.
TEST_F(TakingPartSetup, StartGivesTypesAndSkillsAndMovesOn) {
    set_word(selection(0), 4);
    set_word(kSettings + 0x80, 0x3FF8u << 2);  // only types 0, 1, 2 free
    set_half(kSettings + 0x70, 2);
    set_byte(kSettings + 0x75, 5);
    set_byte(coll(0) + 0x12, 9);
    for (uint32_t i = 0; i < 4; ++i) set_word(rec(i) + 0x74, 0x12345678u);
    draws = {1, 0, 0};
    set_word(kSubWord, 3);
    set_half(kWork + 0x42, 2);
    menu_frame({{0, 0x40}});
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(type_of(0), ~9);
    EXPECT_EQ(type_of(1), 0xE) << "the count of 1 made 2 after the types";
    EXPECT_EQ(type_of(2), 0);
    EXPECT_EQ(type_of(3), 2);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(byte(control(i) + 4), (2u * 64 + 32) & 0xE0u);
        EXPECT_EQ(word(rec(i) + 0x74), 0u);
    }
    EXPECT_EQ(byte(kPlay + 0x1CDE), 5u);
    EXPECT_EQ(word(kStateWord), 3u);
    EXPECT_EQ(word(kSubWord), 0u);
    EXPECT_EQ(half(kWork + 0x42), 0u);
    EXPECT_EQ(audio(), std::vector<uint32_t>{0x1003});
    EXPECT_EQ(of(0x80018D84u)[0].a0, 0x8007A040u);
    EXPECT_EQ(of(0x80018D84u)[0].a2, 0x170u);
    EXPECT_EQ(of(kRoster).size(), 1u) << "the frame is still drawn";
}

TEST_F(TakingPartSetup, BackReturnsToTheMenuAtOnce) {
    set_word(selection(0), 5);
    menu_frame({{4, 0x40}});
    EXPECT_EQ(word(kStateWord), 1u);
    EXPECT_EQ(word(selection(0)), 0u);
    EXPECT_EQ(half(kWork + 0x50), 0x1C2u);
    EXPECT_EQ(of(0x8002F4CCu).size(), 1u) << "the demonstration character again";
    EXPECT_TRUE(of(kRoster).empty());
    EXPECT_EQ(of(0x80018D84u)[0].a0, 0x80079FA4u);
}

TEST_F(TakingPartSetup, TheMarkerFollowsTheCursorWithATriangleShade) {
    struct Case {
        uint32_t cursor, human, frame;
        uint32_t x, y, shade;
        bool bar;
    } cases[] = {{0, 1, 4, 0x28, 0x40, 0x20, true}, {1, 0, 16, 0x68, 0x60, 0x80, true},
                 {3, 0, 20, 0xB0, 0xA0, 0x60, true}, {4, 0, 0, 0x80, 0xB8, 0, false},
                 {5, 0, 31, 0xF0, 0xB8, 8, false}};
    set_byte(kCount, 2);
    for (const Case& k : cases) {
        calls.clear();
        set_half(control(k.cursor & 3) + 6, k.human ? 0xFFFF : 0);
        set_word(selection(0), k.cursor);
        set_word(kFrameCounter, k.frame - 1);
        menu_frame();
        const auto marker = of(kSpriteFn);
        ASSERT_EQ(marker.size(), 1u);
        EXPECT_EQ(marker[0].a1, k.x) << k.cursor;
        EXPECT_EQ(marker[0].a2, k.y);
        EXPECT_EQ(marker[0].s16, k.shade) << k.frame;
        EXPECT_EQ(of(kBand).size(), k.bar ? 2u : 1u);
        if (k.bar) {
            EXPECT_EQ(of(kBand)[0].a1, k.y - 8);
        }
    }
}

// ---- Every check resumed, random bytes ----------------------------------------------

class MenuScreenChecks : public MenusMachine {};

// Each handler and routine run with every interrupt check switching away
// and back leaves what one plain run leaves.
TEST_F(MenuScreenChecks, EveryCheckResumes) {
    const uint32_t routines[] = {kDriver, kSetupHandler, kMenu, kTakingPart, kDemoSetup, kDemoStep, kThreeTypesFn};
    table({{0, kMenu}});
    for (uint32_t r : routines) {
        std::vector<uint8_t> after[2];
        std::vector<uint32_t> seen[2];
        for (int switching = 0; switching < 2; ++switching) {
            close_all();
            set_word(kStateWord, 0);
            std::mt19937 rng(r);
            for (uint32_t o = 0; o < 0x1D00; ++o) set_byte(kPlay + o, static_cast<uint8_t>(rng() & 0x3));
            for (uint32_t k = 0; k < 8; ++k) set_word(pad_new(k), rng() & 0xF140);
            set_byte(kCount, 2);
            set_word(selection(0), 4);
            set_half(kWork + 0x42, 1);
            set_half(kTaskIndex, 0);
            set_half(kTaskStatus, 0x11);
            pad_kinds(8, 4);
            draws = {3, 4, 5, 6};
            calls.clear();
            set_word(kFreePacket, 0x800CEF8Cu);
            if (switching) {
                const SwitchedCall s = switching_call(r, kPlay, kWork);
                EXPECT_TRUE(s.returned) << std::hex << r << " " << s.fatal;
                EXPECT_FALSE(s.switches.empty()) << std::hex << r;
            } else {
                call_routine(r, kPlay, kWork);
            }
            draws.clear();
            for (uint32_t a = 0x800DB090u; a < 0x800DCDA0u; ++a) after[switching].push_back(byte(a));
            for (uint32_t a = kWork; a < kWork + 0x70; ++a) after[switching].push_back(byte(a));
            after[switching].push_back(static_cast<uint8_t>(word(kStateWord)));
            seen[switching] = targets();
        }
        for (size_t n = 0; n < after[0].size(); ++n)
            if (after[0][n] != after[1][n]) {
                ADD_FAILURE() << std::hex << r << " differs at byte " << n;
                break;
            }
        EXPECT_EQ(seen[0], seen[1]) << std::hex << r;
    }
}

// Random bytes in the game record, the work record, the pads and the
// settings never fault the host.
TEST_F(MenuScreenChecks, RandomBytesNeverFaultTheHost) {
    std::mt19937 rng(0x6060);
    table({{0, kMenu}, {1, kTakingPart}, {2, kSetupHandler}});
    for (int round = 0; round < 40; ++round) {
        for (uint32_t o = 0; o < 0x1D00; ++o) set_byte(kPlay + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(kWork + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0xA0; ++o) set_byte(0x800CE530u + o, static_cast<uint8_t>(rng()));
        for (uint32_t o = 0; o < 0x98; ++o) set_byte(kSettings + o, static_cast<uint8_t>(rng()));
        pad_kinds(static_cast<uint8_t>(rng() & 0xF), static_cast<uint8_t>(rng() & 0xF));
        set_word(kResultNodeWord, kWork);
        set_half(kTaskIndex, static_cast<uint16_t>(rng() & 3));
        set_word(kStateWord, rng() % 3);
        for (int k = 0; k < 8; ++k) draws.push_back(rng());
        set_word(kFreePacket, 0x800CEF8Cu);
        const Outcome o = call(kDriver);
        EXPECT_TRUE(o.returned) << round << " " << o.fatal;
        call_routine(kDemoStep);
        draws.clear();
        close_all();
    }
}

}  // namespace
}  // namespace Tamarind::test

// The results after a round: the stage set-up, ranks, the award counter and
// record release, the tally panel, and the results screen through its
// sub-states to each of its ends.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "generated/fixture_contract.h"
#include "generated/game/screens/screen_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kRanks = 0x8001D22Cu, kAddAward = 0x8001DC84u, kReleaseAll = 0x8001D8B8u;
constexpr uint32_t kPanel = 0x8001D344u, kRelease = 0x8002F88Cu, kOwn = 0x8002F660u;
constexpr uint32_t kSqueezed = 0x80045898u, kSprites = 0x80045618u, kDigits = 0x80046FD0u, kNumber = 0x80046A18u;
constexpr uint32_t kNode = 0x80158000u, kScreenStep = 0x8001C0A4u;

class Results : public ScreenMachine {
protected:
    void SetUp() override {
        ScreenMachine::SetUp();
        set_half(kPhase, 2);
        set_byte(kCount, 4);
        set_word(kResultNode, kNode);
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(side(i) + 0x15, static_cast<uint8_t>(i));
            set_byte(kPorts + i, static_cast<uint8_t>(i));
            give_parts(rec(i), 0x80160000u + 0x1000u * i, 2);
        }
    }
    void set_awards(std::initializer_list<int> v) { set_halves(kAward, v); }
    std::vector<uint32_t> ranks(uint32_t n = 4) const {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < n; ++i) out.push_back(byte(kRank + i));
        return out;
    }
};

TEST_F(Results, RanksAreTheFirstPositionsInTheAwardsSortedDescending) {
    struct Case {
        uint8_t n;
        std::vector<int> awards;
        std::vector<uint32_t> ranks;
    } cases[] = {
        {4, {30, 50, 50, 10}, {2, 0, 0, 3}},  {4, {7, 7, 7, 7}, {0, 0, 0, 0}},      {1, {9, 5, 5, 5}, {0, 0xEE, 0xEE, 0xEE}},
        {2, {1, 0xFFFF, 0, 0}, {1, 0, 0xEE, 0xEE}}, {0, {1, 2, 3, 4}, {0xEE, 0xEE, 0xEE, 0xEE}},
        {3, {5, 9, 7, 100}, {2, 0, 1, 0xEE}},
    };
    for (const Case& c : cases) {
        set_byte(kCount, c.n);
        for (uint32_t i = 0; i < 4; ++i) {
            set_half(kAward + 2 * i, static_cast<uint16_t>(c.awards[i]));
            set_byte(kRank + i, 0xEE);
        }
        const uint32_t sp = ctx.gpr[PSX_REG_SP];
        const FixtureContract contract(ctx, ram, c.n);  // up to 4 characters: within its frame
        call_routine(kRanks, kPlay);
        contract.expect_kept();
        EXPECT_EQ(ranks(), c.ranks) << int(c.n);
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(half(kAward + 2 * i), static_cast<uint16_t>(c.awards[i]));
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp);
    }
}

TEST_F(Results, TheTotalCounterIsCappedAt999999) {
    struct Case {
        uint32_t total;
        uint16_t award;
        uint32_t after, v0;
    } cases[] = {{999990, 20, 999999, 1}, {999979, 20, 999999, 0}, {1000005, 0, 999999, 1}, {5, 0xFFFF, 65540, 0}};
    for (const Case& c : cases) {
        set_word(0x800DCCFCu + 24 * 2, c.total);
        set_half(kAward + 4, c.award);
        EXPECT_EQ(call_routine(kAddAward, 2), c.v0) << c.total;
        EXPECT_EQ(word(0x800DCCFCu + 24 * 2), c.after);
        EXPECT_EQ(half(kAward + 4), c.award);
    }
    call_routine(kReleaseAll, kPlay);
    const std::vector<Call> released = of(kRelease);
    ASSERT_EQ(released.size(), 52u);
    for (uint32_t k = 0; k < 52; ++k) EXPECT_EQ(released[k].a0, rec(k));
}

// ---- Results stage ---------------------------------------------------------------

TEST_F(Results, TheStageIsSetUpOnTheSecondFrame) {
    set_half(kStep, 4);
    set_half(kSub, 0);
    for (uint32_t i = 0; i < 4; ++i) {
        set_word(rec(i) + 0x18, 999);
        set_half(rec(i) + 0x5A, 0x123);
        set_half(rec(i) + 0x66, 77);
    }
    frame();
    EXPECT_EQ(targets(), (std::vector<uint32_t>{0x80045508u, 0x80024ECCu, 0x80037E18u, 0x8002FB50u, 0x80043EB8u}));
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x31}));
    EXPECT_EQ(half(kSub), 1u);
    calls.clear();
    randoms = {0x12, 0x0F, 0x7FFF, 0x100};
    frame();
    EXPECT_EQ(of(0x80012F08u).at(0).a0, 0x140u);
    EXPECT_EQ(of(0x8005604Cu).at(0).a0, 0x140u);
    EXPECT_EQ(word(0x800CE4B4u), 0x860u);
    EXPECT_EQ(word(0x800CE4B8u), 0xFFFFFD80u);
    EXPECT_EQ(word(0x800CE4D0u), 6000u);
    const uint32_t frames[4] = {2, 7, 7, 0};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(word(rec(i) + 0x18), 720u * i);
        EXPECT_EQ(half(word(rec(i) + 0x54) + 0x1A), 720u * i);
        EXPECT_EQ(half(rec(i) + 0x5A), 0u);
        EXPECT_EQ(half(rec(i) + 0x66), 0u);
        EXPECT_EQ(byte(kRank + i), 0xFFu);
        EXPECT_EQ(of(0x8002F720u).at(i).a1, frames[i]) << "motion frames 0..7 from the random numbers";
        EXPECT_EQ(of(0x8002F7D0u).at(i).a0, rec(i));
    }
    EXPECT_EQ(motions().size(), 4u);
    for (auto [r, m] : motions()) EXPECT_EQ(m, 0x13Fu);
    EXPECT_EQ(word(kResultNode), kNodes);
    EXPECT_EQ(word(kCountdown), 45u);
    EXPECT_EQ(half(kSub), 0u);
    EXPECT_EQ(half(kStep), 5u);
    EXPECT_TRUE(of(0x8002F490u).empty());

    // Side entry 1 of type 14: its own motion 3, every part byte 12, then a
    // two-character stage; an empty pool leaves the node word 0.
    calls.clear();
    set_half(kStep, 4);
    set_half(kSub, 1);
    set_byte(side(1) + 0x15, 14);
    set_byte(kRank + 3, 0x44);
    pool_empty = true;
    frame();
    EXPECT_EQ(of(kOwn).size(), 1u);
    EXPECT_EQ(of(kOwn)[0].a0, rec(1));
    EXPECT_EQ(of(kOwn)[0].a1, 3u);
    EXPECT_EQ(of(0x8002F490u).size(), 4u);
    EXPECT_EQ(byte(word(rec(0) + 0x54) + 0x30), 12u);
    EXPECT_EQ(byte(kCount), 2u);
    EXPECT_EQ(of(kRelease).size(), 2u);
    EXPECT_EQ(of(0x8002C59Cu).at(1).a0, rec(3));
    EXPECT_EQ(word(kResultNode), 0u);
    EXPECT_EQ(byte(kRank + 3), 0xFFu) << "set before the count became 2";

    // Sub-states above 1: the black quad only.
    calls.clear();
    set_half(kSub, 2);
    set_half(kStep, 4);
    frame();
    EXPECT_EQ(targets(), (std::vector<uint32_t>{0x80045508u, 0x80037E18u, 0x8002FB50u, 0x80043EB8u}));
}

// ---- Tally panel --------------------------------------------------------------------

class Panel : public Results {
protected:
    void SetUp() override {
        Results::SetUp();
        set_byte(kCount, 3);
        set_word(kCountdown, 12);
        set_values({5, 9, 9});
    }
    void set_values(std::initializer_list<int> v) {
        uint32_t i = 0;
        for (int x : v) set_word(kNode + 0x58 + 4 * i++, static_cast<uint32_t>(x));
    }
    uint32_t step(uint32_t pads = 0, uint32_t variant = 6) {
        calls.clear();
        return call_routine(kPanel, kPlay, kNode, pads, variant);
    }
    int16_t state() const { return static_cast<int16_t>(half(kNode + 0x42)); }
};

TEST_F(Panel, EveryBlockOfThePanelCanBeResumed) {
    struct Case {
        int16_t state, reveal;
        uint32_t countdown, pads, variant;
        int top;  // the values 5, top, top
        uint8_t type1;
    } cases[] = {
        {0, 0, 2, 0, 6, 9, 1},    {0, 0, 6, 0, 4, 9, 1},  {1, 0, 0, 0, 6, 9, 1},     {1, 5, 0, 0, 2, 9, 1},
        {1, 35, 0, 0, 6, 9, 14},  {1, 7, 0, 0x40, 6, 0, 1}, {2, 0, 0, 0x40, 6, 9, 1}, {2, 0, 1, 0, 6, 9, 1},
        {3, 0, 0, 0, 6, 9, 14},   {3, 0, 5, 0, 4, 9, 1},  {3, 0, 5, 0x40, 6, 9, 1},  {4, 0, 12, 0, 6, 9, 1},
        {-1, 0, 2, 0, 4, 9, 1},
    };
    std::set<uint32_t> resumed;
    for (const Case& c : cases) {
        set_half(kNode + 0x42, static_cast<uint16_t>(c.state));
        set_half(kNode + 0x50, static_cast<uint16_t>(c.reveal));
        set_word(kCountdown, c.countdown);
        set_values({5, c.top, c.top});
        set_byte(side(1) + 0x15, c.type1);
        for (uint32_t i = 0; i < 3; ++i) set_byte(kPlay + 0x1CE5 + i, static_cast<uint8_t>(i));
        expect_switching_like_plain(resumed, kPanel, kPlay, kNode, c.pads, c.variant);
    }
    EXPECT_EQ(resume_points(kPanel).size(), 8u + 40u);
    EXPECT_EQ(never_resumed(kPanel, resumed), std::vector<uint32_t>{});
}

TEST_F(Panel, OpensRevealsTalliesHoldsAndClosesReturningOneOnlyAtTheEnd) {
    set_byte(side(2) + 0x15, 14);
    for (uint32_t i = 0; i < 3; ++i) set_byte(kPlay + 0x1CE5 + i, static_cast<uint8_t>(2 * i + 1));
    set_byte(kRule, 1);
    std::vector<uint32_t> insets;
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(step(), 0u);
        insets.push_back(of(kSqueezed).at(0).a3);
        EXPECT_EQ(of(kSqueezed).size(), 2u) << "variant 6 has one more sprite";
        EXPECT_EQ(of(kSqueezed)[1].a0, 0x800799F0u);
        EXPECT_TRUE(of(kDigits).empty());
    }
    EXPECT_EQ(insets, (std::vector<uint32_t>{10, 8, 6, 4, 2, 0}));
    EXPECT_EQ(state(), 1);

    int ticks = 0, shown = 0;
    while (state() == 1) {
        step();
        ticks += static_cast<int>(audio().size());
        shown = static_cast<int>(of(kDigits).size());
        ASSERT_LT(half(kNode + 0x50), 100u);
    }
    EXPECT_EQ(half(kNode + 0x50), 36u) << "three characters: complete when the counter reaches 36";
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(shown, 3);
    // The two sharing the highest value take 0x2E; type 14 is left out.
    EXPECT_EQ(motions(), (std::vector<std::pair<uint32_t, uint32_t>>{{rec(0), 0x13F}, {rec(1), 0x12E}}));

    // Tally: one unit per character every other tick, at rule byte + 1 a unit.
    set_awards({0, 0, 0, 0});
    int tally_calls = 0;
    while (state() == 2) {
        step();
        ++tally_calls;
        ASSERT_LT(tally_calls, 50);
    }
    EXPECT_EQ(half(kAward), 2u);
    EXPECT_EQ(half(kAward + 2), 6u);
    EXPECT_EQ(half(kAward + 4), 10u);
    EXPECT_EQ(tally_calls, 11) << "5 units need 10 ticks; done is seen on the next call";
    EXPECT_EQ(word(kCountdown), 60u);
    EXPECT_TRUE(audio().empty()) << "no tick sound on the call that completes";

    int hold = 0;
    while (state() == 3) {
        step();
        ++hold;
    }
    EXPECT_EQ(hold, 61);
    EXPECT_EQ(motions(), (std::vector<std::pair<uint32_t, uint32_t>>{{rec(0), 0x13F}, {rec(1), 0x13F}, {rec(2), 3}}));
    EXPECT_EQ(word(kCountdown), 0u);
    std::vector<uint32_t> results;
    insets.clear();
    for (int f = 0; f < 6; ++f) {
        results.push_back(step());
        insets.push_back(of(kSqueezed).at(0).a3);
    }
    EXPECT_EQ(results, (std::vector<uint32_t>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(insets, (std::vector<uint32_t>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(step(0, 4), 0u) << "the next call opens again";
    EXPECT_EQ(of(kSqueezed).size(), 1u) << "variant 4 draws the pair only";
    EXPECT_EQ(of(kSqueezed)[0].a0, 0x80079990u + 12 * 4);
}

TEST_F(Panel, TheConfirmBitHurriesEveryPhase) {
    set_half(kNode + 0x42, 1);
    EXPECT_EQ(step(0x40), 0u);
    EXPECT_EQ(state(), 2) << "reveal complete at once";
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x1004})) << "the counter was 0";
    set_awards({1, 1, 1, 1});
    for (uint32_t i = 0; i < 3; ++i) set_byte(kPlay + 0x1CE5 + i, 10);
    set_byte(kRule, 0x80);  // bit 7: one per unit
    step(0x40);
    EXPECT_EQ(state(), 3);
    EXPECT_TRUE(audio().empty());
    EXPECT_EQ(half(kAward), 11u);
    EXPECT_EQ(byte(kPlay + 0x1CE5), 10u) << "the remaining bytes are left";
    step(0x40);
    EXPECT_EQ(state(), 4);

    // No characters: the tally is complete on its first call.
    set_byte(kCount, 0);
    set_half(kNode + 0x42, 2);
    step();
    EXPECT_EQ(state(), 3);
    EXPECT_TRUE(of(kDigits).empty());
}

TEST_F(Panel, AllValuesAtOrBelowZeroTakeMotion3F) {
    set_values({0, -4, 0});
    set_half(kNode + 0x42, 1);
    set_half(kNode + 0x50, 35);
    step();
    EXPECT_EQ(motions(), (std::vector<std::pair<uint32_t, uint32_t>>{{rec(0), 0x13F}, {rec(1), 0x13F}, {rec(2), 0x13F}}));
}

// Every branch of the stage set-up, the tally panel and its tally step
// checks interrupts at the block it goes to: with every check switching the
// guest away and back each does what a plain call does, and over these
// cases each comes back through every one of its block starts.
TEST_F(Results, EveryBlockOfTheStageSetUpCanBeResumed) {
    constexpr uint32_t kStageSetUp = 0x8001BE54u;
    struct Case {
        uint16_t sub;
        uint8_t type1, type2;
    } cases[] = {{0, 1, 2}, {1, 1, 14}, {1, 14, 2}, {2, 1, 2}};
    std::set<uint32_t> resumed;
    for (const Case& c : cases) {
        set_byte(kCount, 4);
        set_half(kSub, c.sub);
        set_byte(side(1) + 0x15, c.type1);
        set_byte(side(2) + 0x15, c.type2);
        randoms = {3, 5, 7, 9};
        expect_switching_like_plain(resumed, kStageSetUp, kPlay);
    }
    EXPECT_EQ(resume_points(kStageSetUp).size(), 17u + 13u);
    EXPECT_EQ(never_resumed(kStageSetUp, resumed), std::vector<uint32_t>{});
}

// The tally step's hurried transfer multiplies the step by each
// character's remaining units through the multiply unit; the panel's
// reveal divides its counter by 12 with the compiler's reciprocal. hi and
// lo keep the last product.
TEST_F(Results, TheTallyAndTheRevealMultiplyThroughTheUnit) {
    set_byte(kCount, 3);
    set_byte(kRule, 4);  // step 5
    for (uint32_t i = 0; i < 3; ++i) set_byte(kPlay + 0x1CE5 + i, static_cast<uint8_t>(7 + i));
    set_awards({1, 2, 3});
    ctx.hi = ctx.lo = 0xDEADBEEFu;
    EXPECT_EQ(call_routine(0x8001D740u, kPlay, 0x40), 1u);
    EXPECT_EQ(half(kAward + 4), 3u + 5u * 9u);
    EXPECT_EQ(ctx.lo, 5u * 9u);
    EXPECT_EQ(ctx.hi, 0u);

    // Reveal counter 23: 23 mod 12 is no tick; 24 / 12 shows two values.
    set_half(kNode + 0x42, 1);
    set_half(kNode + 0x50, 23);
    ctx.hi = ctx.lo = 0xDEADBEEFu;
    calls.clear();
    call_routine(kPanel, kPlay, kNode, 0, 6);
    EXPECT_TRUE(audio().empty());
    EXPECT_EQ(of(kDigits).size(), 3u);
    const uint64_t p = uint64_t{24} * 0x2AAAAAABu;
    EXPECT_EQ(ctx.lo, static_cast<uint32_t>(p));
    EXPECT_EQ(ctx.hi, static_cast<uint32_t>(p >> 32));
}

TEST_F(Results, EveryBlockOfTheTallyStepCanBeResumed) {
    constexpr uint32_t kTallyStep = 0x8001D740u;
    struct Case {
        uint8_t count, rule, units0, units1;
        uint32_t tick, pads;
    } cases[] = {{3, 1, 4, 0, 1, 0}, {3, 0x81, 4, 2, 2, 0}, {2, 0, 0, 0, 5, 0}, {4, 2, 3, 1, 7, 0x40}};
    std::set<uint32_t> resumed;
    for (const Case& c : cases) {
        set_byte(kCount, c.count);
        set_byte(kRule, c.rule);
        set_byte(kPlay + 0x1CE5, c.units0);
        set_byte(kPlay + 0x1CE6, c.units1);
        set_byte(kPlay + 0x1CE7, 0);
        set_byte(kPlay + 0x1CE8, 1);
        set_word(kCountdown, c.tick);
        expect_switching_like_plain(resumed, kTallyStep, kPlay, c.pads);
    }
    EXPECT_EQ(resume_points(kTallyStep).size(), 1u + 18u);
    EXPECT_EQ(never_resumed(kTallyStep, resumed), std::vector<uint32_t>{});
}

// ---- Results screen -------------------------------------------------------------------

class Screen : public Results {
protected:
    void SetUp() override {
        Results::SetUp();
        set_half(kStep, 5);
        set_half(kSub, 0);
        set_word(kCountdown, 45);
        set_byte(kLastRound, 2);
        set_byte(kRound, 2);
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(kRank + i, 0xFF);
            set_byte(kPlay + 0x1C58 + i, static_cast<uint8_t>(10 + i));
            set_byte(kPlay + 0x1C5C + i, static_cast<uint8_t>(100 + 50 * i));
            set_byte(kPlay + 0x1C50 + i, 4);
            set_half(side(i) + 2, 100);
            set_half(side(i) + 4, 50);
        }
        set_awards({30, 50, 40, 10});
        fake(kPanel, [this](CPUState& c) { c.gpr[PSX_REG_V0] = panel_closes ? 1 : 0; });
    }
    bool panel_closes = false;
};

TEST_F(Screen, TheTitleWaitsOrTheConfirmBitThenTheTalliesLoadTheirUnits) {
    for (int f = 0; f < 44; ++f) frame();
    EXPECT_EQ(half(kSub), 0u);
    EXPECT_EQ(of(kSprites).back().a0, 0x80079990u);
    frame();
    EXPECT_EQ(half(kSub), 1u);
    EXPECT_EQ(word(kCountdown), 0u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(byte(kPlay + 0x1CE5 + i), 10u + i);
        EXPECT_EQ(word(kNode + 0x58 + 4 * i), 10u + i);
    }
    // The title closes over five frames (insets 2..10); the sixth opens the
    // panel at state 0.
    set_half(kNode + 0x42, 7);
    std::vector<uint32_t> insets;
    for (int f = 0; f < 6; ++f) {
        calls.clear();
        frame();
        if (!of(kSqueezed).empty()) insets.push_back(of(kSqueezed)[0].a3);
    }
    EXPECT_EQ(insets, (std::vector<uint32_t>{2, 4, 6, 8, 10}));
    EXPECT_EQ(half(kSub), 2u);
    EXPECT_EQ(half(kNode + 0x42), 0u);

    // The panel, variant 6 with the held words of the characters' ports.
    calls.clear();
    set_word(pad_held(1), 0x40);
    set_word(pad_held(6), 0x1000);  // no character plays on port 6
    frame();
    EXPECT_EQ(of(kPanel).at(0), (Call{kPanel, kPlay, kNode, 0x40, 6, of(kPanel)[0].s16, of(kPanel)[0].s20}));
    EXPECT_EQ(half(kSub), 2u);
    panel_closes = true;
    calls.clear();
    frame();
    EXPECT_EQ(half(kSub), 3u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{8}));
    EXPECT_EQ(byte(kPlay + 0x1CE5 + 2), (2 * 200) & 0xFFu) << "200 units counted twice";
    // Third tally: 5 x +4 / +2 added to the base units.
    set_halves(side(0) + 2, {100, 50});
    set_halves(side(1) + 2, {5, static_cast<uint16_t>(-7)});
    set_halves(side(2) + 2, {0, 3});
    set_halves(side(3) + 2, {0, static_cast<uint16_t>(-3)});
    set_byte(kPlay + 0x1C52, 0);
    calls.clear();
    frame();
    EXPECT_EQ(of(kPanel).at(0).a3, 4u);
    EXPECT_EQ(half(kSub), 4u);
    EXPECT_EQ(word(kNode + 0x58), 6u);                 // 4 + 2
    EXPECT_EQ(word(kNode + 0x5C), (4u - 7u) & 0xFFu);  // -35 / 5
    EXPECT_EQ(word(kNode + 0x60), 255u) << "0 + (-1) for a zero starting value";
    EXPECT_EQ(word(kNode + 0x64), 5u) << "a negative dividend over 0 gives 1";
}

TEST_F(Screen, TheConfirmBitOfANewWordOnACharactersPortEndsTheTitle) {
    set_word(pad_new(6), 0x40);
    frame();
    EXPECT_EQ(half(kSub), 0u) << "port 6 is nobody's";
    set_word(pad_new(3), 0x40);
    frame();
    EXPECT_EQ(half(kSub), 1u);
    EXPECT_EQ(word(kCountdown), 0u);
}

TEST_F(Screen, TheMeterMovesByTheFirstCharactersRank) {
    panel_closes = true;
    struct Case {
        int award0;  // character 0's award against 50, 40, 10
        uint8_t meter, rule;
        uint16_t step;
        uint8_t after;
    } cases[] = {{60, 250, 0, 0, 254}, {60, 251, 0, 0, 255}, {60, 252, 0, 0, 255}, {60, 240, 2, 1, 250},
                 {60, 2, 0, 3, 12},    {5, 7, 0, 0, 1},       {5, 6, 0, 0, 0},       {5, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        set_half(kSub, 4);
        set_byte(kMeter, c.meter);
        set_byte(kRule, c.rule);
        set_half(0x800DB054u, c.step);
        set_awards({c.award0, 50, 40, 10});
        set_byte(kRound, 2);
        frame();
        EXPECT_EQ(byte(kMeter), c.after) << int(c.meter) << " rule " << int(c.rule);
    }
}

TEST_F(Screen, AfterTheThirdTallyAnEarlierRoundStartsTheNext) {
    panel_closes = true;
    set_half(kSub, 4);
    set_byte(kRound, 0);
    set_half(kPhase, 2);
    frame();
    EXPECT_EQ(ranks(), (std::vector<uint32_t>{2, 0, 1, 3}));
    EXPECT_EQ(byte(kRound), 1u);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0xF}));
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(word(rec(i) + 0x54), 0u);
    EXPECT_EQ(of(0x800141A4u).size(), 1u);
    EXPECT_EQ(half(kPhase), 0u);
    EXPECT_EQ(half(kStep), 0u);
    EXPECT_EQ(word(kGameMode), 4u);
    EXPECT_EQ(half(kSub), 4u) << "the sub-state is left";
}

TEST_F(Screen, AfterTheLastRoundThePosingStandingAndOutcomeFollow) {
    panel_closes = true;
    set_half(kSub, 4);
    set_awards({50, 50, 40, 10});
    set_byte(side(3) + 0x15, 14);
    frame();
    EXPECT_EQ(ranks(), (std::vector<uint32_t>{0, 0, 2, 3}));
    EXPECT_EQ(motions(), (std::vector<std::pair<uint32_t, uint32_t>>{{rec(2), 0x132}, {rec(1), 1}, {rec(0), 1}}));
    EXPECT_EQ(byte(kWinner), 0u) << "the lowest-numbered character of rank 0";
    EXPECT_EQ(audio(), (std::vector<uint32_t>{0x36, 0x30A}));
    EXPECT_EQ(half(kSub), 5u);

    // The standing opens (the panel left the countdown at 12).
    set_word(kCountdown, 12);
    std::vector<uint32_t> insets;
    while (half(kSub) == 5) {
        calls.clear();
        frame();
        insets.push_back(of(kSqueezed).at(0).a3);
        EXPECT_EQ(of(kSqueezed).at(1).a0, 0x80079A2Cu);
        ASSERT_LT(insets.size(), 10u);
    }
    EXPECT_EQ(insets, (std::vector<uint32_t>{10, 8, 6, 4, 2, 0}));

    // The numbers of the rank-0 characters blink.
    calls.clear();
    set_word(kFrameCounter, 1);  // the frame makes it even
    frame();
    std::vector<uint32_t> drawn;
    for (const Call& c : of(kNumber)) drawn.push_back(c.a0);
    EXPECT_EQ(drawn, (std::vector<uint32_t>{62 + 65 * 2, 62 + 65 * 3}));
    EXPECT_EQ(of(kNumber).at(0).a1, 200u);
    calls.clear();
    frame();
    EXPECT_EQ(of(kNumber).size(), 4u);

    // The standing ends by itself on its 151st frame: rank 0 and stage
    // below 5 lead to round-end step 6, the award added to the total.
    int frames = 2;
    set_word(0x800DCCFCu, 100);
    while (half(kStep) == 5) {
        calls.clear();
        frame();
        ++frames;
        ASSERT_LT(frames, 200);
    }
    EXPECT_EQ(frames, 151);
    EXPECT_EQ(audio(), (std::vector<uint32_t>{7}));
    EXPECT_EQ(word(0x800DCCFCu), 150u);
    EXPECT_EQ(half(kSub), 0u);
    EXPECT_EQ(half(kStep), 6u);
}

TEST_F(Screen, TheOutcomeIsModeAOrCOrTheClosingBranch) {
    struct Case {
        uint8_t rank0, stage, rule;
        uint32_t mode;
        uint16_t step;
    } cases[] = {{1, 0, 0, 0xA, 5}, {0, 5, 0, 0xC, 5}, {0, 4, 0, 0, 6}, {0, 4, 0x80, 0, 7}, {3, 9, 0x81, 0, 7}};
    for (const Case& c : cases) {
        calls.clear();
        set_half(kStep, 5);
        set_half(kSub, 6);
        set_word(kGameMode, 0);
        set_word(kCountdown, 0);
        set_byte(kRank, c.rank0);
        set_byte(kStage, c.stage);
        set_byte(kRule, c.rule);
        set_byte(kRound, 2);
        set_half(kAward, 30);
        set_word(0x800DB1D4u, 9);
        set_word(pad_new(0), 0x40);
        frame();
        EXPECT_EQ(word(kGameMode), c.mode) << int(c.rank0) << " stage " << int(c.stage);
        EXPECT_EQ(half(kStep), c.step);
        EXPECT_EQ(of(kRelease).size(), c.mode ? 52u : 0u) << "every record released on a mode change";
        if (c.mode == 0xC) {
            EXPECT_EQ(half(kAward), 0u);
        }
        if (c.step == 7) {
            EXPECT_EQ(byte(kRound), 3u);
            EXPECT_EQ(word(0x800DB1D4u), 0u);
            EXPECT_EQ(half(kSub), 0u);
            const std::vector<Call> texts = of(0x80018D84u);
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_EQ(texts[0].a0, 0x8009DD18u);
            EXPECT_EQ(texts[1].a0, 0x8009DD20u);
            EXPECT_EQ(texts[1].a2, 0x110u);
        }
    }
    // A sub-state above 6 draws the backdrop and numbers only.
    calls.clear();
    set_half(kStep, 5);
    set_half(kSub, 7);
    set_byte(kRank, 1);
    frame();
    EXPECT_EQ(targets(), (std::vector<uint32_t>{0x800471FCu, kNumber, kNumber, kNumber, kNumber, 0x80037E18u,
                                                0x8002FB50u, 0x80043EB8u}));
}

// Every check of each sub-state switches the guest away and back through
// its resume point, and the frame comes out as a plain one: the same calls,
// the same memory. Together the sub-states resume at every one of the
// step's return points.
TEST_F(Screen, EveryCheckOfEachSubStateCanBeResumed) {
    struct Case {
        uint16_t sub;
        uint32_t countdown;
        bool closes;
        uint8_t round, rank0, stage, rule;
        uint32_t press;
        int award0 = 30;      // character 0's award against 50, 40, 10
        uint8_t meter = 0;
        uint16_t divisor = 100;  // side entry 0's halfword +2
    };
    const Case cases[] = {
        {0, 45, false, 2, 0xFF, 0, 0, 0},  {0, 1, false, 2, 0xFF, 0, 0, 0},  {1, 0, false, 2, 0xFF, 0, 0, 0},
        {2, 0, false, 2, 0xFF, 0, 0, 0},   {2, 0, true, 2, 0xFF, 0, 0, 0},   {3, 0, true, 2, 0xFF, 0, 0, 0},
        {4, 0, true, 0, 0xFF, 0, 0, 0},    {4, 0, true, 2, 0xFF, 0, 0, 0},   {5, 12, false, 2, 0, 0, 0, 0},
        {5, 1, false, 2, 0, 0, 0, 0},      {6, 0, false, 2, 1, 0, 0, 0x40},  {6, 0, false, 2, 0, 5, 0, 0x40},
        {6, 0, false, 2, 0, 4, 0, 0x40},   {6, 0, false, 2, 0, 4, 0x80, 0x40}, {6, 0, false, 2, 3, 9, 0x81, 0x40},
        {1, 9, false, 2, 0xFF, 0, 0, 0},   {3, 0, true, 2, 0xFF, 0, 0, 0, 30, 0, 0},
        {3, 0, true, 2, 0xFF, 0, 0, 0, 30, 0, 0xFFFF},                        {4, 0, true, 2, 0xFF, 0, 0, 0, 60, 250},
        {4, 0, true, 2, 0xFF, 0, 2, 0, 60, 252},                              {4, 0, true, 2, 0xFF, 0, 0, 0, 5, 7},
        {5, 2, false, 2, 0, 0, 0, 0},      {6, 0, false, 2, 0, 4, 0, 0},
    };
    std::set<uint32_t> resumed;
    for (const Case& c : cases) {
        set_half(kStep, 5);
        set_half(kSub, c.sub);
        set_word(kCountdown, c.countdown);
        set_word(kGameMode, 0);
        set_byte(kRound, c.round);
        set_byte(kRank, c.rank0);
        set_byte(kStage, c.stage);
        set_byte(kRule, c.rule);
        set_word(pad_new(0), c.press);
        set_word(0x800DB1D4u, 9);
        set_awards({c.award0, 50, 40, 10});
        set_byte(kMeter, c.meter);
        set_half(side(0) + 2, c.divisor);
        panel_closes = c.closes;
        const std::vector<uint8_t> before(ram, ram + 0x200000);
        calls.clear();
        call_routine(kScreenStep, kPlay);
        const std::vector<Call> plain_calls = calls;
        const std::vector<uint8_t> plain(ram + 0x10000, ram + 0x200000 - 0x1000);
        std::memcpy(ram, before.data(), before.size());
        calls.clear();
        const SwitchedCall r = switching_call(kScreenStep, kPlay);
        EXPECT_TRUE(r.returned) << c.sub << " " << r.fatal;
        EXPECT_EQ(calls, plain_calls) << "sub-state " << c.sub;
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), ram + 0x10000)) << "sub-state " << c.sub;
        resumed.insert(r.switches.begin(), r.switches.end());
    }
    const PsxGameDispatchEntry* entry = psx_game_row_lookup(kScreenStep);
    ASSERT_NE(entry, nullptr);
    std::vector<uint32_t> missed;
    int points = 0;
    for (uint32_t i = 0; i < psx_game_tables->row_count; ++i) {
        const PsxGameDispatchEntry& row = psx_game_tables->rows[i];
        if (row.fn != entry->fn || row.resume_pc == 0) continue;
        ++points;
        if (!resumed.count(row.resume_pc)) missed.push_back(row.resume_pc);
    }
    // The call returns and every other block start (synthetic); only the
    // break after the third tally's overflow test is never reached: its
    // dividend, 5 x a halfword, is never 0x80000000.
    EXPECT_EQ(points, 29 + 69);
    std::ostringstream list;
    for (uint32_t a : missed) list << " 0x" << std::hex << a;
    EXPECT_EQ(missed, (std::vector<uint32_t>{0x8001C120u})) << list.str();
}

}  // namespace
}  // namespace Tamarind::test

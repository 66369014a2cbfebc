// The circling objects on the round fixture: their creation and the
// cycle of their five states, with the record, motion, scan, play-area and
// audio routines answered by logged models.
#include <random>

#include "generated/game/play_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kCreate = 0x80034184u, kHandler = 0x80034388u, kStrike = 0x800349FCu;
constexpr uint32_t kStates[5] = {0x80034400u, 0x800345A0u, 0x80034618u, 0x800347DCu, 0x80034924u};
constexpr uint32_t kStateTable = 0x800793A4u;
constexpr uint32_t kFreeRecord = 0x80038FC8u, kBind = 0x8002F4CCu, kToggle = 0x8002F9A8u, kMotion = 0x8002F660u;
constexpr uint32_t kModelSet = 0x8002F9ECu, kMotionFrame = 0x8002F720u, kTurn = 0x8002B7C0u, kMatrix = 0x800632E0u;
constexpr uint32_t kAudio = 0x80024ECCu, kMove = 0x8003842Cu, kMoveCollide = 0x80038490u, kScanPushAll = 0x8003076Cu;
constexpr uint32_t kOutside = 0x8001A2FCu, kHeading = 0x8002BBB8u, kHitLift = 0x8002C654u, kHandover = 0x80042458u;
constexpr uint32_t kRunning = 0x800DB0D8u, kObjectSides = 0x800DCBB4u;

class Circling : public PlayMachine {
protected:
    void SetUp() override {
        PlayMachine::SetUp();
        for (uint32_t s = 0; s < 5; ++s) set_word(kStateTable + 4 * s, kStates[s]);
        model_free_record();
        model(kBind, [this](CPUState& c) { use((c.gpr[PSX_REG_A0] - kRecords) / 0x80); });
        model(kToggle, {});
        model(kMotion,
              [this](CPUState& c) { set_byte(c.gpr[PSX_REG_A0] + 0x61, static_cast<uint8_t>(c.gpr[PSX_REG_A1])); });
        model(kModelSet, {});
        model(kMotionFrame, {});
        model(kTurn, [](CPUState& c) { c.gpr[PSX_REG_V0] = c.gpr[PSX_REG_A0] & 0xFFF; });
        model(kMatrix, {});
        model(kAudio, {});
        const auto step = [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0], p = c.gpr[PSX_REG_A1];
            for (uint32_t o : {0x18u, 0x1Cu, 0x20u}) {
                set_word(p + o, word(p + o) + word(p + o + 0xC));
                set_word(r + o, static_cast<uint32_t>(static_cast<int32_t>(word(p + o)) >> 16));
            }
            set_word(p + 0x28, word(p + 0x28) + c.gpr[PSX_REG_A2]);
        };
        model(kMove, step);
        model(kMoveCollide, [this, step](CPUState& c) {
            step(c);
            c.gpr[PSX_REG_V0] = collide;
        });
        model(kScanPushAll, [this](CPUState& c) { c.gpr[PSX_REG_V0] = scan; });
        model(kOutside, [this](CPUState& c) { c.gpr[PSX_REG_V0] = outside; });
        model(kHeading, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0x321; });
        model(kHitLift, {});
        model(kHandover, {});
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : calls_to(kAudio)) out.push_back(c.a0);
        return out;
    }
    uint32_t collide = 0xFFFFFFFFu, scan = 0xFFFFFFFFu, outside = 0;
};

TEST_F(Circling, CreationMakesThreeOnTheCircle) {
    for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, k == 5 || k == 8 || k == 30 ? 0 : 0x80160000u);
    set_halves(0x80078986u, {-0x40, 0x80, 0x120});
    set_word(0x80078A2Cu, 0x0BADCAFEu);
    randoms = {0x100, 0x1FF, 7};
    expect_saved_registers_kept([&] { call_routine(kCreate); });
    const uint32_t made[3] = {5, 8, 30};
    const uint32_t timers[3] = {150, 300 + 0xFF, 450 + 7};
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t r = rec(made[i]), p = node(made[i]);
        const int32_t a = static_cast<int32_t>(4096 * i / 3);
        EXPECT_EQ(half(p + 0x0C), 0x23);
        EXPECT_EQ(half(p + 0x0E), 0xD0);
        EXPECT_EQ(half(p + 0x4A), 0x100);
        EXPECT_EQ(half(p + 0x50), timers[i]);
        EXPECT_EQ(word(r + 0x18), static_cast<uint32_t>(static_cast<int16_t>((trig::cosine(a) * 6666) >> 12)));
        EXPECT_EQ(word(r + 0x20), static_cast<uint32_t>(static_cast<int16_t>((-trig::sine(a) * 6666) >> 12)));
        EXPECT_EQ(word(r + 0x1C), 256u);
        EXPECT_EQ(word(r + 0x74), static_cast<uint32_t>(a));
        EXPECT_EQ(half(r + 0x68), 0x120);
        EXPECT_EQ(word(kObjectSides + 4 * made[i]), 0x0BADCAFEu);
    }
    EXPECT_EQ(word(rec(5) + 0x18), 6666u);
    EXPECT_EQ(word(rec(5) + 0x20), 0u);
}

TEST_F(Circling, CreationWithoutFreeRecordsWritesNothing) {
    for (uint32_t k = 4; k < 52; ++k) set_word(rec(k) + 0x54, 0x80160000u);
    const std::vector<uint8_t> low(ram, ram + 0x10000);
    call_routine(kCreate);
    EXPECT_TRUE(std::equal(low.begin(), low.end(), ram));
    EXPECT_EQ(count(kFreeRecord), 3);
    EXPECT_EQ(count(kBind), 0);
}

TEST_F(Circling, TheStatesCycle) {
    const uint32_t r = rec(9), p = use(9);
    set_half(p + 0x0C, 0x23);
    set_half(0x800788B8u + 6 * 0x23, 0x90);
    set_word(r + 0x18, 6666);
    set_word(r + 0x20, 0);
    set_word(p + 0x18, 6666u << 16);
    set_word(p + 0x1C, 256u << 16);
    set_word(r + 0x74, 0);
    set_half(r + 0x5A, 0);
    set_half(p + 0x50, 3);
    use(2);
    std::vector<int> seen = {0};
    const auto frame = [&](int n) {
        for (int i = 0; i < n; ++i) {
            call_routine(kHandler, r, p, 0x23);
            const int s = half(p + 0x44);
            if (s != seen.back()) seen.push_back(s);
        }
    };
    set_word(kRunning, 1);
    frame(3);  // the timer runs out on the third frame: the leap
    EXPECT_EQ(half(p + 0x44), 1);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10FB});
    frame(40);  // falls back to the floor: roaming
    EXPECT_EQ(half(p + 0x44), 2);
    EXPECT_EQ(byte(r + 0x63), 0x80);
    scan = 2;  // a character touched: strike
    frame(1);
    EXPECT_EQ(half(p + 0x44), 4);
    EXPECT_EQ(word(r + 0x7C), 2u);
    scan = 0xFFFFFFFFu;
    set_half(p + 0x3C, 2);
    model(kContact, [](CPUState& c) { c.gpr[PSX_REG_V0] = 1; });
    frame(1);
    EXPECT_EQ(count(kHitLift), 1);
    EXPECT_EQ(half(r + 0x68), 0x90);
    set_half(p + 0x3C, 0);
    set_half(p + 0x4A, 0x2000);
    randoms = {0x7123};
    frame(1);
    EXPECT_EQ(half(p + 0x44), 2);
    EXPECT_EQ(word(r + 0x74), 0x123u);
    set_half(p + 0x4A, 0);
    outside = 1;
    randoms = {0x200};
    frame(1);
    EXPECT_EQ(half(p + 0x44), 3);
    outside = 0;
    randoms = {5};
    for (int i = 0; i < 200 && half(p + 0x44) != 0; ++i) frame(1);
    EXPECT_EQ(half(p + 0x44), 0);
    EXPECT_EQ(half(p + 0x50), 155);
    EXPECT_EQ(byte(r + 0x63), 0);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 4, 2, 3, 0}));
}

TEST_F(Circling, StrikeEffectOnObjects) {
    const uint32_t r = rec(9);
    use(9);
    set_word(r + 0x74, 0x400);
    struct Case {
        const char* what;
        int flags, state;
        bool reinit, pushed;
    };
    const Case cases[] = {
        {"flag 1, state 0: re-initialised", 1, 0, true, false},
        {"flag 1, state 3: nothing", 1, 3, false, false},
        {"state 0: pushed", 0, 0, false, true},
        {"state 2: nothing", 0, 2, false, false},
    };
    for (const Case& c : cases) {
        const uint32_t q = use(20);
        set_half(q + 0x0E, static_cast<uint16_t>(c.flags));
        set_half(q + 0x42, static_cast<uint16_t>(c.state));
        set_word(rec(20) + 0x70, 0);
        calls.clear();
        expect_saved_registers_kept([&] { call_routine(kStrike, r, rec(20)); });
        EXPECT_EQ(count(kHandover), c.reinit ? 1 : 0) << c.what;
        EXPECT_EQ(word(rec(20) + 0x70), c.pushed ? 0xC00000u : 0u) << c.what;
        if (c.pushed) {
            EXPECT_EQ(word(q + 0x24), static_cast<uint32_t>(-4096 * 3072)) << c.what;
            EXPECT_EQ(half(q + 0x42), 5) << c.what;
            EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10E6}) << c.what;
        }
        if (c.reinit) {
            EXPECT_EQ(sounds(), std::vector<uint32_t>{0x100B}) << c.what;
        }
    }
    use(1);
    calls.clear();
    call_routine(kStrike, r, rec(1));
    EXPECT_EQ(calls_to(kHitLift).at(0).a1, 1u);
}

TEST_F(Circling, AnInterruptAtEveryCheckChangesNothing) {
    std::mt19937 rng(5623);
    for (int round = 0; round < 60; ++round) {
        const uint32_t r = rec(9), p = use(9);
        set_half(p + 0x0C, 0x23);
        place(9, static_cast<int32_t>(rng() % 8000) - 4000, static_cast<int32_t>(rng() % 3) - 1,
              static_cast<int32_t>(rng() % 8000) - 4000);
        set_half(p + 0x44, static_cast<uint16_t>(rng() % 5));
        set_half(p + 0x50, static_cast<uint16_t>(rng() % 3));
        set_half(p + 0x3C, static_cast<uint16_t>(rng() % 3));
        set_half(p + 0x4A, static_cast<uint16_t>(rng() % 2 ? 0x2000 : 0));
        set_byte(r + 0x6C, static_cast<uint8_t>(rng() % 2));
        set_byte(r + 0x61, static_cast<uint8_t>(rng() % 4));
        set_word(r + 0x7C, rng() % 4);
        set_word(kRunning, rng() % 2 ? 32 : 33);
        for (uint32_t n = 0; n < 4; ++n) use(n);
        scan = rng() % 2 ? 0xFFFFFFFFu : rng() % 12;
        collide = rng() % 2 ? 0xFFFFFFFFu : 3;
        outside = rng() % 2;
        std::deque<uint32_t> script = {static_cast<uint32_t>(rng() & 0x7FFF), static_cast<uint32_t>(rng() & 0x7FFF)};
        expect_switching_matches_plain(kHandler, script, {r, p, 0x23}, 0x800DB000u, 0x80160000u);
    }
}

}  // namespace
}  // namespace Tamarind::test

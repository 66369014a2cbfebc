// Falling, landing, the release launch and the slide on synthetic records,
// with the release, contact scans, play-area test, sounds and trigonometry
// answered by recording stand-ins.
#include "objects_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kFromHolder = 0x80037F3Cu, kEmpty = 0x800380A8u, kLanding = 0x8003AAB8u;
constexpr uint32_t kLaunch = 0x800387A8u, kSlide = 0x800389F8u, kReleaseHold = 0x80038294u;
constexpr uint32_t kLaunchTable = 0x800791DCu, kLaunchRoutine = 0x801B0000u;

class Fall : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        for (uint32_t t = 0; t < 8; ++t) {
            set_half(0x800787C4u + 2 * t, static_cast<uint16_t>(100 + t));
            set_byte(0x80078864u + t, static_cast<uint8_t>(0xB0 + t));
        }
        holder = give_part(1, 0x40, 1);
        part = give_part(20, 3, 8);
        set_word(rec(20) + 0x78, rec(1));
    }
    uint32_t holder = 0, part = 0;
};

TEST_F(Fall, TheWaitBlinksTwentyFramesThenTheFallBegins) {
    set_word(part + 0x68, 0x00000005u);
    for (int call = 1; call <= 21; ++call) {
        set_half(holder + 0x1A, static_cast<uint16_t>(-call));
        set_half(holder + 0x22, static_cast<uint16_t>(call * 3));
        set_word(part + 0x1C, 0x00100000u);
        call_routine(kFromHolder, rec(20), part);
        EXPECT_EQ(sword(rec(20) + 0x18), -call);
        EXPECT_EQ(shalf(part + 0x22), call * 3);
        if (call < 20) {
            EXPECT_EQ(word(part + 0x68), (call % 2 ? 0x80000005u : 0x00000005u)) << call;
            EXPECT_EQ(half(part + 0x44), 0);
        } else if (call == 20) {
            EXPECT_EQ(word(part + 0x68), 0x00000005u);
            EXPECT_EQ(half(part + 0x44), 1);
            EXPECT_EQ(byte(rec(20) + 0x63), 0xB3);
        } else {
            EXPECT_EQ(word(part + 0x1C), 0x00100000u);  // vertical speed 0 on the first falling frame
            EXPECT_EQ(word(part + 0x28), 0x1C0000u);
        }
    }
}

TEST_F(Fall, TheWaitCountIsASignedHalfword) {
    struct Case {
        uint16_t start;
        int calls;
    };
    for (const Case& k : {Case{19, 1}, Case{0x7FFE, 1}, Case{0x7FFF, 100}, Case{0xFFF0, 36}}) {
        set_half(part + 0x50, k.start);
        set_half(part + 0x44, 0);
        int n = 0;
        while (half(part + 0x44) == 0 && n < 100) {
            call_routine(kFromHolder, rec(20), part);
            ++n;
        }
        EXPECT_EQ(n, k.calls) << k.start;
        EXPECT_EQ(half(part + 0x44), k.start == 0x7FFF ? 0 : 1);
    }
}

TEST_F(Fall, TheFallLandsAtTheRestHeightAfterTheStep) {
    struct Case {
        int16_t y;
        uint32_t vy;
        bool lands;
    };
    // Rest height of type 3: 103.
    for (const Case& k : {Case{98, 0x30000, false}, Case{100, 0x30000, true}, Case{101, 0x10000, false},
                          Case{101, 0x20000, true}, Case{50, 0x400000, true}}) {
        set_half(part + 0x44, 1);
        set_half(part + 0x42, 8);
        set_half(part + 0x0E, 0x0013);
        set_word(rec(20) + 0x78, rec(1));
        set_half(rec(20) + 0x5C, 0x321);
        set_half(rec(20) + 0x58, 0x123);
        set_word(part + 0x1C, (static_cast<uint32_t>(static_cast<int32_t>(k.y)) << 16) | 0x8000u);
        set_word(part + 0x28, k.vy);
        calls.clear();
        call_routine(kFromHolder, rec(20), part);
        const int32_t moved = k.y + static_cast<int32_t>(k.vy >> 16);
        SCOPED_TRACE(testing::Message() << "y " << k.y);
        EXPECT_EQ(word(part + 0x28), k.vy + 0x1C0000u);
        if (!k.lands) {
            EXPECT_EQ(sword(rec(20) + 0x1C), moved);
            EXPECT_EQ(half(part + 0x42), 8);
            EXPECT_EQ(count(kMatrix), 0);
            continue;
        }
        EXPECT_EQ(sword(rec(20) + 0x1C), 103);
        EXPECT_EQ(shalf(part + 0x1E), 103);
        EXPECT_EQ(half(part + 0x1C), 0x8000);
        EXPECT_EQ(half(part + 0x42), 0);
        EXPECT_EQ(half(part + 0x44), 0);
        EXPECT_EQ(half(part + 0x0E), 0x0011);
        EXPECT_EQ(half(rec(20) + 0x5C), 0);
        EXPECT_EQ(half(rec(20) + 0x58), 0x123);
        EXPECT_EQ(word(rec(20) + 0x78), 0u);
        EXPECT_EQ(count(kMatrix), 1);
    }
    const std::vector<uint8_t> before(ram + 0xDB000, ram + 0xDD000);
    calls.clear();
    call_routine(kEmpty, rec(20), part, 7);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ram + 0xDB000));
    EXPECT_TRUE(calls.empty());
}

TEST_F(Fall, TheLandingTestComparesWithTheCollisionOffset) {
    struct Case {
        int16_t y;      // integer y before the step (speed 0)
        uint32_t flags; // play flags
        bool lands;
        uint32_t sound;
        uint16_t state;
    };
    // Offset 40: the object lands once its y is not below -40.
    const Case cases[] = {{-41, 2, false, 0, 9}, {-40, 2, true, 0x10E5, 5}, {-40, 0xFFFD, true, 0x100A, 0},
                          {300, 0, true, 0x100A, 0}};
    for (const Case& k : cases) {
        set_half(rec(20) + 0x64, 40);
        set_word(part + 0x1C, static_cast<uint32_t>(static_cast<int32_t>(k.y)) << 16);
        set_word(part + 0x28, 0);
        set_half(part + 0x42, 9);
        set_half(part + 0x44, 4);
        set_halves(rec(20) + 0x58, {0x11, 0x22, 0x33});
        set_word(0x800DB0E4u, k.flags);
        calls.clear();
        call_routine(kLanding, rec(20), part);
        SCOPED_TRACE(testing::Message() << "y " << k.y);
        EXPECT_EQ(count(kScanPush) + count(kScan), 1);
        if (!k.lands) {
            EXPECT_EQ(word(part + 0x28), 0x1C0000u);
            EXPECT_EQ(count(kAudio), 0);
            continue;
        }
        EXPECT_EQ(sword(rec(20) + 0x1C), 103);
        EXPECT_EQ(shalf(part + 0x1E), 103);
        ASSERT_EQ(count(kAudio), 1);
        EXPECT_EQ(of(kAudio)[0].a0, k.sound);
        EXPECT_EQ(half(part + 0x42), k.state);
        EXPECT_EQ(word(part + 0x28), 0u);
        EXPECT_EQ(half(part + 0x44), 0);
        EXPECT_EQ(half(rec(20) + 0x5C), 0);
        EXPECT_EQ(half(rec(20) + 0x5A), 0x22);
    }
}

// ---- Release launch and slide ---------------------------------------------------------

class Launch : public Fall {
protected:
    void SetUp() override {
        Fall::SetUp();
        model(kReleaseHold, [this](CPUState& c) { c.gpr[PSX_REG_V0] = heading; });
        for (uint32_t k = 0; k < 8; ++k) {
            set_word(kLaunchTable + 4 * k, kLaunchRoutine + 0x10 * k);
            model(kLaunchRoutine + 0x10 * k, [this](CPUState& c) {
                fifth = word(c.gpr[PSX_REG_SP] + 0x10);
                set_half(part + 0x42, 0x55);
            });
        }
        set_byte(kCharSides + 24 * 1 + 0x17, 0x6B);
    }
    void launch(uint16_t holder_state, int16_t counter = 0) {
        set_half(holder + 0x42, holder_state);
        set_half(holder + 0x50, static_cast<uint16_t>(counter));
        calls.clear();
        call_routine(kLaunch, rec(20), part, rec(1));
    }
    uint32_t heading = 0x300, fifth = 0;
};

TEST_F(Launch, StateNineteenSendsTheObjectBackwards) {
    for (auto [h, a] : {std::pair<uint32_t, uint32_t>{0x300, 0xB00}, {0x900, 0x100}, {0xFFFFF800u, 0}}) {
        heading = h;
        launch(19);
        EXPECT_EQ(word(rec(20) + 0x74), a);
        EXPECT_EQ(word(rec(20) + 0x70), 0xC00000u);
        EXPECT_EQ(word(part + 0x28), 0x1000000u);
        EXPECT_EQ(sword(part + 0x24), -trig::sine(static_cast<int32_t>(a)) * 0xC00);
        EXPECT_EQ(sword(part + 0x2C), -trig::cosine(static_cast<int32_t>(a)) * 0xC00);
        EXPECT_EQ(half(part + 0x42), 2);
        EXPECT_EQ(half(part + 0x52), 0x40);
        EXPECT_EQ(of(kReleaseHold)[0].a0, rec(20));
        EXPECT_EQ(of(kReleaseHold)[0].a1, part);
    }
}

TEST_F(Launch, StatesFromTwentyFiveHandTheObjectToTheirLaunchRoutine) {
    for (uint16_t s : {25, 27}) {
        heading = 0xFF00;
        set_half(part + 0x50, 9);
        set_half(part + 0x44, 9);
        launch(s);
        const uint32_t routine = kLaunchRoutine + 0x10 * (s - 25u);
        ASSERT_EQ(count(routine), 1);
        const Call c = of(routine)[0];
        EXPECT_EQ(c.a0, rec(20));
        EXPECT_EQ(c.a1, part);
        EXPECT_EQ(c.a2, rec(1));
        EXPECT_EQ(c.a3, 0xFFFFFF00u);
        EXPECT_EQ(fifth, 0x6Bu);
        EXPECT_EQ(word(part + 0x5C), 0x6Bu);
        EXPECT_EQ(half(part + 0x50), 0);
        EXPECT_EQ(half(part + 0x44), 0);
        EXPECT_EQ(half(part + 0x42), s - 18);
        EXPECT_EQ(word(rec(20) + 0x74), 0xFFFFFF00u);
        EXPECT_EQ(count(kSine), 0);
    }
    // A launch routine that releases the object: its former part is not
    // written.
    model(kLaunchRoutine + 0x10, [this](CPUState& c) {
        set_word(c.gpr[PSX_REG_A0] + 0x54, 0);
        set_half(part + 0x42, 0x55);
    });
    launch(26);
    EXPECT_EQ(half(part + 0x42), 0x55);
    set_word(rec(20) + 0x54, part);
    launch(24, 0);
    EXPECT_EQ(half(part + 0x42), 2);
    EXPECT_EQ(word(rec(20) + 0x70), 0x1200000u);
}

TEST_F(Launch, TheHoldersCounterSetsTheVerticalSpeed) {
    struct Case {
        int16_t counter;
        int set, clear;  // whole units per frame
    };
    const Case cases[] = {{-1, 256, 256}, {0, -32, 64}, {2, -32, 64}, {3, -43, 54},
                          {4, -55, 44},   {5, -66, 34}, {10, -125, -17}};
    for (const Case& k : cases) {
        for (bool flag : {true, false}) {
            set_half(part + 0x0E, flag ? 0x0008 : 0x0001);
            launch(3, k.counter);
            EXPECT_EQ(sword(part + 0x28) >> 16, flag ? k.set : k.clear) << k.counter << " " << flag;
            const uint32_t speed = k.counter < 0 ? 0xC00000u : flag ? 0x1000000u : 0x1200000u;
            EXPECT_EQ(word(rec(20) + 0x70), speed);
            EXPECT_EQ(word(rec(20) + 0x74), 0x300u);
            EXPECT_EQ(sword(part + 0x24), -trig::sine(0x300) * static_cast<int32_t>(speed >> 12));
        }
    }
    set_half(part + 0x0E, 0);
    launch(3, 3);
    EXPECT_EQ(word(part + 0x28), 0x360000u);
}

TEST_F(Launch, TheSlideLosesASixteenthAndStops) {
    struct Case {
        int32_t speed, after;
        uint32_t outside;
        bool stops;
        int outside_tests;
    };
    const Case cases[] = {{0x200000, 0x1E0000, 0, true, 0},   {0x1000000, 0xF00000, 1, true, 1},
                          {0x1000000, 0xF00000, 0, false, 1}, {-0x101, -0xF0, 0, true, 0},
                          {0x101, 0xF0, 0, true, 0},          {0x2222222, 0x1FFFFFF, 0, false, 1}};
    answer(kOutside, 0);
    for (const Case& k : cases) {
        answer(kOutside, k.outside);
        set_word(rec(20) + 0x70, static_cast<uint32_t>(k.speed));
        set_word(rec(20) + 0x74, 0x200);
        set_half(part + 0x42, 11);
        set_word(part + 0x18, 0);
        set_word(part + 0x28, 0x777);
        calls.clear();
        call_routine(kSlide, rec(20), part, 0x99);
        SCOPED_TRACE(testing::Message() << "speed " << k.speed);
        EXPECT_EQ(sword(rec(20) + 0x70), k.after);
        const int32_t whole = (k.after < 0 ? k.after + 0xFFF : k.after) >> 12;
        EXPECT_EQ(sword(part + 0x24), -trig::sine(0x200) * whole);
        EXPECT_EQ(sword(part + 0x2C), whole * -trig::cosine(0x200));
        EXPECT_EQ(word(part + 0x28), 0u);
        EXPECT_EQ(sword(part + 0x18), -trig::sine(0x200) * whole);  // moved once
        EXPECT_EQ(count(kOutside), k.outside_tests);
        EXPECT_EQ(half(part + 0x42), k.stops ? 0 : 11);
    }
}

TEST_F(Launch, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        std::vector<uint32_t> out;
        calls.clear();
        next_node = 0;
        for (uint32_t i : {1u, 20u})
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(i) + o, o == 0x60 ? i : 0);
        holder = give_part(1, 0x40, 1);
        part = give_part(20, 3, 8);
        set_word(rec(20) + 0x78, rec(1));
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2 = 0) {
            if (switching) {
                const SwitchedCall s = switching_call(routine, a0, a1, a2);
                EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
            } else {
                call_routine(routine, a0, a1, a2);
            }
            for (uint32_t o = 0; o < 0x80; o += 4) out.insert(out.end(), {word(rec(20) + o), word(part + o)});
        };
        set_half(part + 0x0E, 0x0008);
        set_half(holder + 0x42, 3);
        set_half(holder + 0x50, 7);
        run(kLaunch, rec(20), part, rec(1));
        set_half(holder + 0x42, 26);
        run(kLaunch, rec(20), part, rec(1));
        set_word(rec(20) + 0x70, 0x250000);
        run(kSlide, rec(20), part);
        set_half(part + 0x44, 0);
        set_half(part + 0x50, 18);
        for (int i = 0; i < 4; ++i) run(kFromHolder, rec(20), part);
        set_word(part + 0x1C, 0xFFF00000u);
        run(kLanding, rec(20), part);
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1, c.a2});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

}  // namespace
}  // namespace Tamarind::test

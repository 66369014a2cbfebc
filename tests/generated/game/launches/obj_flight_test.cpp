// The launch routines by kind and the launched objects' flight down to the
// landed state, on synthetic records, with the motion step, tilt, landed
// state set-up, free record search, sound, effect and trigonometry routines
// answered by recording stand-ins.
#include <random>

#include "launches_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x8003AB80u, kFlight = 0x8003ACA8u, kKind4Flight = 0x8003B03Cu;
constexpr uint32_t kScatter = 0x8003B17Cu, kSeekerLaunch = 0x8003B2ACu, kWaveLaunch = 0x8003B584u;
constexpr uint32_t kSounds = 0x80010A28u;

class Flight : public LaunchesMachine {
protected:
    void SetUp() override {
        LaunchesMachine::SetUp();
        part = give_part(20, 4, 9);
        set_half(rec(20) + 0x64, 0x20);
    }
    // The part at integer height y, falling by `fall` units a frame.
    void at_height(int16_t y, int32_t fall = 0) {
        set_word(part + 0x1C, static_cast<uint32_t>(y) << 16);
        set_word(part + 0x28, static_cast<uint32_t>(fall << 16));
    }
    // The game's sound table of the seeker launch: 0x1100 + kind (it lies in
    // the game's image, which the dispatcher compares with).
    void set_sounds() {
        for (uint32_t k = 0; k < 5; ++k) set_half(kSounds + 2 * k, static_cast<uint16_t>(0x1100 + k));
        set_text_word(kSounds, word(kSounds));
    }
    uint32_t part = 0;
    std::vector<uint32_t> waves;  // the kind each wave launch found on the stack
};

TEST_F(Flight, TheLaunchSetsTheObjectOffByKind) {
    struct Case {
        uint32_t kind, heading;
        uint32_t speed;
        int32_t factor;
        uint32_t code;
        bool heading_kept;
    };
    const Case cases[] = {
        {0, 0, 0x1A00000, -0x1A00, 0xF4, false},      {1, 0, 0x1B00000, -0x1B00, 0xF4, false},
        {2, 0, 0x1C00000, -0x1C00, 0xFF, false},      {3, 0, 0x1A00000, -0x1A00, 0xF4, true},
        {4, 0, 0x1C00000, -0x1C00, 0xFF, false},      {5, 0, 0x1F00000, -0x1F00, 0xF4, false},
        {0xFFFFFFFFu, 0x400, 0x1900000, -0x1900, 0xF4, false}, {3, 0x10400, 0x1A00000, -0x1A00, 0xF4, true},
        {1, 0x234, 0x1B00000, -0x1B00, 0xF4, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " heading " << std::hex << k.heading);
        set_word(rec(20) + 0x74, 0x5555);
        for (uint32_t o : {0x24u, 0x28u, 0x2Cu}) set_word(part + o, 0x77);
        // The sound comes before any field is written.
        bool untouched_at_sound = false;
        model(kAudio, [&](CPUState&) {
            untouched_at_sound = word(rec(20) + 0x74) == 0x5555 && word(part + 0x24) == 0x77 && word(part + 0x2C) == 0x77;
        });
        calls.clear();
        launch(kLaunch, rec(20), part, rec(2), k.heading, k.kind);
        EXPECT_TRUE(untouched_at_sound);
        EXPECT_EQ(targets(), (std::vector<uint32_t>{kAudio, kSine, kCosine, kEffect}));
        EXPECT_EQ(of(kAudio)[0].a0, 0x103Fu);
        EXPECT_EQ(word(rec(20) + 0x70), k.speed);
        EXPECT_EQ(sword(part + 0x24), k.factor * trig::sine(static_cast<int32_t>(k.heading)));
        EXPECT_EQ(sword(part + 0x2C), k.factor * trig::cosine(static_cast<int32_t>(k.heading)));
        EXPECT_EQ(word(part + 0x28), 0xE00000u);
        EXPECT_EQ(word(rec(20) + 0x74), k.heading_kept ? k.heading : 0x5555u);
        EXPECT_EQ(of(kEffect)[0].a0, rec(20));
        EXPECT_EQ(of(kEffect)[0].a1, k.code);
        EXPECT_EQ(of(kEffect)[0].a2, 1u);
    }
}

TEST_F(Flight, TheSeekerLaunchTakesItsSoundFromTheTable) {
    set_sounds();
    struct Case {
        uint32_t kind;
        int32_t vz;
        uint16_t counter;
    };
    for (const Case& k : {Case{0, -0x1400000, 10}, Case{1, -0x1400000, 10}, Case{2, -0xA00000, 30}}) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind);
        set_half(part + 0x0E, 0x0101);
        set_word(part + 0x28, 0x55);
        calls.clear();
        launch(kSeekerLaunch, rec(20), part, rec(2), 0, k.kind);
        EXPECT_EQ(targets(), (std::vector<uint32_t>{kAudio, kEffect, kSine, kCosine}));
        EXPECT_EQ(of(kAudio)[0].a0, 0x1100u + k.kind);
        EXPECT_EQ(of(kEffect)[0].a1, 0xF5u);
        EXPECT_EQ(of(kEffect)[0].a2, 2u);
        EXPECT_EQ(half(part + 0x50), k.counter);
        EXPECT_EQ(word(rec(20) + 0x70), static_cast<uint32_t>(-k.vz));
        EXPECT_EQ(sword(part + 0x24), 0);
        EXPECT_EQ(sword(part + 0x2C), k.vz);
        EXPECT_EQ(word(part + 0x28), 0u);
        EXPECT_EQ(half(part + 0x0E), 0x0103);
    }
    // Kinds 3 and 4: the table's sound, then the wave launch with the same
    // five arguments and nothing else here.
    model(kWaveLaunch, [this](CPUState& c) { waves.push_back(word(c.gpr[PSX_REG_SP] + 0x10)); });
    for (uint32_t kind : {3u, 4u}) {
        set_half(part + 0x50, 0x4444);
        set_word(rec(20) + 0x70, 0x4444);
        calls.clear();
        launch(kSeekerLaunch, rec(20), part, rec(2), 0x345, kind);
        EXPECT_EQ(targets(), (std::vector<uint32_t>{kAudio, kWaveLaunch}));
        EXPECT_EQ(of(kAudio)[0].a0, 0x1100u + kind);
        const Call w = of(kWaveLaunch)[0];
        EXPECT_EQ(std::vector<uint32_t>({w.a0, w.a1, w.a2, w.a3, waves.back()}),
                  std::vector<uint32_t>({rec(20), part, rec(2), 0x345u, kind}));
        EXPECT_EQ(half(part + 0x50), 0x4444);
        EXPECT_EQ(word(rec(20) + 0x70), 0x4444u);
    }
}

TEST_F(Flight, ObjectsOfKindsZeroToTwoLandWithTheirLook) {
    struct Case {
        uint32_t kind;
        uint32_t sound;  // 0: none
        uint8_t colour[3];
        uint32_t duration;
    };
    const Case cases[] = {{0, 0x1040, {0xE0, 0x20, 0x20}, 0x700}, {1, 0x1041, {0xFF, 0x80, 0x00}, 0x800},
                          {2, 0x1042, {0xC0, 0xC0, 0xC0}, 0x900}, {5, 0, {0x33, 0x33, 0x33}, 0xC00},
                          {0xFFFFFFFFu, 0, {0x33, 0x33, 0x33}, 0x600}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind);
        set_half(part + 0x42, 9);
        at_height(-0x60, 0x10);  // down (-0x20) on the 4th frame
        calls.clear();
        const int frames = frames_until(kFlight, rec(20), part, k.kind, [&] { return half(part + 0x42) == 6; }, 10);
        EXPECT_EQ(frames, 4);
        EXPECT_EQ(count(kTilt), 4);
        EXPECT_EQ(count(kMoveChars), 4);
        EXPECT_EQ(of(kMoveChars)[0].a2, 0u);
        EXPECT_EQ(count(kLand), 1);
        EXPECT_EQ(side_counter(20), 30u);
        EXPECT_EQ(word(part + 0x60), k.duration);
        EXPECT_EQ(count(kAudio), k.sound ? 1 : 0);
        if (k.sound) {
            EXPECT_EQ(of(kAudio)[0].a0, k.sound);
        }
        for (uint32_t o = 0; o < 3; ++o) EXPECT_EQ(byte(part + 9 + o), k.colour[o]);
    }
}

TEST_F(Flight, TheLandingTestAndAHitInFlight) {
    // Down exactly at minus the offset; one unit above is still in the air.
    for (int16_t y : {-0x21, -0x20, 0x100}) {
        set_half(part + 0x42, 9);
        at_height(y);
        calls.clear();
        call_routine(kFlight, rec(20), part, 0);
        EXPECT_EQ(count(kLand), y >= -0x20 ? 1 : 0) << y;
    }
    // A hit stops x and z but not the fall.
    set_half(part + 0x42, 9);
    at_height(-0x200, 4);
    set_word(part + 0x24, 0x30000);
    set_word(part + 0x2C, 0x50000);
    touch = 2;
    call_routine(kFlight, rec(20), part, 0);
    EXPECT_EQ(word(part + 0x24), 0u);
    EXPECT_EQ(word(part + 0x2C), 0u);
    EXPECT_EQ(word(part + 0x28), 0x40000u);
    EXPECT_EQ(half(part + 0x42), 9);
}

TEST_F(Flight, KindThreeTrailsEffectsAndSlidesOnAlongItsHeading) {
    for (uint32_t heading : {0u, 0x400u, 0x10C00u}) {
        SCOPED_TRACE(testing::Message() << std::hex << heading);
        set_half(part + 0x42, 9);
        set_half(part + 0x0E, 0x0001);
        set_word(rec(20) + 0x74, heading);
        at_height(-0x40, 0x10);
        calls.clear();
        const int frames = frames_until(kFlight, rec(20), part, 3, [&] { return half(part + 0x42) == 6; }, 10);
        EXPECT_EQ(frames, 2);
        EXPECT_EQ(count(kEffect2), 2);
        EXPECT_EQ(of(kEffect2)[0].a1, 0xF4u);
        EXPECT_EQ(of(kEffect2)[0].a2, 0u);
        EXPECT_EQ(of(kAudio).size(), 1u);
        EXPECT_EQ(of(kAudio)[0].a0, 0x1043u);
        EXPECT_EQ(of(kSine)[0].a0, static_cast<uint32_t>(static_cast<int16_t>(heading)));
        EXPECT_EQ(word(rec(20) + 0x70), 0x1000000u);
        EXPECT_EQ(sword(part + 0x24), -0x1000 * trig::sine(static_cast<int16_t>(heading)));
        EXPECT_EQ(sword(part + 0x2C), -0x1000 * trig::cosine(static_cast<int16_t>(heading)));
        EXPECT_EQ(side_counter(20), 40u);
        EXPECT_EQ(word(part + 0x60), 0x900u);
        EXPECT_EQ(std::vector<int>({byte(part + 9), byte(part + 10), byte(part + 11)}),
                  std::vector<int>({0xE0, 0xE0, 0}));
        EXPECT_EQ(half(part + 0x0E), 0x0011);
    }
}

TEST_F(Flight, KindFourLiesNinetyFramesScatteringObjectsThenLands) {
    set_half(part + 0x42, 9);
    set_half(part + 0x0E, 0x0003);
    set_half(part + 0x44, 0);
    set_byte(rec(20) + 0x6E, 3);
    set_word(rec(20) + 0x18, 5000);
    set_word(rec(20) + 0x20, static_cast<uint32_t>(-3000));
    for (uint32_t o : {0x63u, 0x66u, 0x68u}) set_byte(rec(20) + o, 0x11);
    at_height(-0x40, 0x10);
    // Down on the 2nd frame, then 90 frames of the countdown.
    calls.clear();
    call_routine(kFlight, rec(20), part, 4);
    call_routine(kFlight, rec(20), part, 4);
    EXPECT_EQ(count(kEffect2), 2);
    EXPECT_EQ(of(kEffect2)[1].a1, 0xFFu);
    EXPECT_EQ(count(kLand), 0);
    EXPECT_EQ(half(part + 0x44), 1);
    EXPECT_EQ(half(part + 0x50), 90);
    EXPECT_EQ(half(part + 0x0E), 0x0002);
    EXPECT_EQ(word(part + 0x68), 0x80000000u);
    EXPECT_EQ(half(rec(20) + 0x66), 0);
    EXPECT_EQ(half(rec(20) + 0x68), 0);
    EXPECT_EQ(byte(rec(20) + 0x63), 0);
    EXPECT_EQ(half(part + 0x42), 9) << "the state stays: the routine runs on";

    // Free records 30, 31, ... with nodes; random draws scripted.
    std::vector<uint32_t> made;
    model(kFreeRecord, [&](CPUState& c) {
        made.push_back(rec(30 + static_cast<uint32_t>(made.size())));
        c.gpr[PSX_REG_V0] = made.back();
    });
    const uint32_t draws[] = {0, 3999, 4000, 0x7FFF};
    for (int k = 0; k < 22; ++k) {
        randoms.push_back(draws[k % 4]);
        randoms.push_back(draws[(k + 1) % 4]);
    }
    calls.clear();
    int frame = 0;
    while (half(part + 0x42) != 6 && frame < 100) {
        call_routine(kFlight, rec(20), part, 4);
        ++frame;
    }
    EXPECT_EQ(frame, 90);
    EXPECT_TRUE(randoms.empty());
    ASSERT_EQ(made.size(), 22u);
    // Bit 2 of the countdown as it stands: the scatter's sound every other time.
    EXPECT_EQ(count_of(kAudio, 0x1040), 11);
    EXPECT_EQ(count_of(kAudio, 0x1043), 1);
    EXPECT_EQ(calls.back().target, kAudio);
    EXPECT_EQ(side_counter(20), 40u);
    EXPECT_EQ(word(part + 0x60), 0x900u);
    EXPECT_EQ(std::vector<int>({byte(part + 9), byte(part + 10), byte(part + 11)}), std::vector<int>({0xE0, 0xE0, 0}));
    const int32_t offsets[] = {-2000, 1999, -2000, 767 - 2000};
    for (size_t k = 0; k < made.size(); ++k) {
        const uint32_t q = made[k], z = word(q + 0x54);
        SCOPED_TRACE(k);
        EXPECT_EQ(half(z + 0x0C), 10);
        EXPECT_EQ(byte(q + 0x6E), 3);
        EXPECT_EQ(sword(q + 0x18), 5000 + offsets[k % 4]);
        EXPECT_EQ(sword(q + 0x20), -3000 + offsets[(k + 1) % 4]);
        EXPECT_EQ(shalf(z + 0x1A), static_cast<int16_t>(5000 + offsets[k % 4]));
        EXPECT_EQ(shalf(z + 0x22), static_cast<int16_t>(-3000 + offsets[(k + 1) % 4]));
        EXPECT_EQ(word(z + 0x60), 800u);
        EXPECT_EQ(half(z + 0x42), 6);
    }
}

TEST_F(Flight, KindFourWithoutFreeRecordsOrInOtherPhases) {
    set_half(part + 0x44, 1);
    set_half(part + 0x50, 8);
    free_record = 0;  // no record: the node request gets 0 and answers 0
    calls.clear();
    for (int k = 0; k < 8; ++k) call_routine(kKind4Flight, rec(20), part, 4);
    EXPECT_EQ(count(kFreeRecord), 1);  // at 4; at 0 it lands
    EXPECT_EQ(count(kFirstNode), 1);
    EXPECT_EQ(count(kRandom), 0);
    EXPECT_EQ(count(kLand), 1);
    EXPECT_EQ(count_of(kAudio, 0x1043), 1);

    for (int16_t phase : {2, -1, 0x100}) {
        set_half(part + 0x44, static_cast<uint16_t>(phase));
        set_half(part + 0x50, 4);
        calls.clear();
        call_routine(kKind4Flight, rec(20), part, 4);
        EXPECT_TRUE(calls.empty()) << phase;
        EXPECT_EQ(half(part + 0x50), 4);
    }
    // A record with a holder stays where it is: the landed set-up does nothing.
    set_half(part + 0x44, 1);
    set_half(part + 0x50, 1);
    set_half(part + 0x42, 9);
    set_word(rec(20) + 0x78, rec(1));
    call_routine(kKind4Flight, rec(20), part, 4);
    EXPECT_EQ(half(part + 0x42), 9);
    EXPECT_EQ(word(part + 0x60), 0x900u);
}

TEST_F(Flight, SwitchingAtEveryCheckGivesThePlainRun) {
    set_sounds();
    model(kWaveLaunch, {});
    auto scenario = [&](bool switching) {
        std::vector<uint32_t> out;
        calls.clear();
        next_node = 0;
        randoms.clear();
        for (int k = 0; k < 64; ++k) randoms.push_back(static_cast<uint32_t>(k * 977));
        uint32_t next_free = 30;
        model(kFreeRecord, [&](CPUState& c) { c.gpr[PSX_REG_V0] = next_free < 50 ? rec(next_free++) : 0; });
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
            if (switching) {
                const SwitchedCall s = switching_call(routine, a0, a1, a2, a3);
                EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
            } else {
                call_routine(routine, a0, a1, a2, a3);
            }
        };
        for (uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u}) {
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(20) + o, o == 0x60 ? 20 : 0);
            part = give_part(20, 4, 9);
            set_half(rec(20) + 0x64, 0x20);
            set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
            run(kLaunch, rec(20), part, rec(2), 0x345 + kind);
            run(kSeekerLaunch, rec(21), part, rec(2), 0x100);
            at_height(-0x40, 0x10);
            touch = kind == 1 ? 1 : 0xFFFFFFFFu;
            for (int frame = 0; frame < 100 && half(part + 0x42) != 6; ++frame) run(kFlight, rec(20), part, kind, 0);
            for (uint32_t o = 0; o < 0x80; o += 4) out.insert(out.end(), {word(part + o), word(rec(20) + o)});
        }
        for (uint32_t i = 30; i < 50; ++i) out.insert(out.end(), {word(rec(i) + 0x18), word(rec(i) + 0x20)});
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1, c.a2});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

// Random bytes in the records, the node region, the sound table and every
// callee's answer: every pointer the routines follow is a guest address, so
// nothing reaches host memory whatever they hold.
TEST_F(Flight, RandomBytesStayGuestBehaviour) {
    std::mt19937 rng(57);
    for (uint32_t callee : {kMoveChars, kLand, kFreeRecord, kFirstNode, kRandom, kSine, kCosine, kWaveLaunch})
        model(callee, [&rng](CPUState& c) { c.gpr[PSX_REG_V0] = rng() % 2 ? rng() : kRecords + 0x80 * (rng() % 52); });
    const uint32_t routines[] = {kLaunch,       0x8003AE14u, 0x8003AFACu, kFlight,     0x8003AEA8u,
                                 kKind4Flight,  kScatter,    kSeekerLaunch};
    const std::vector<uint8_t> text(ram + 0x10000, ram + 0x9E000);
    for (int round = 0; round < 40; ++round) {
        for (uint32_t a = kRecords; a < 0x800DCD80u; a += 4) set_word(a, rng());
        for (uint32_t a = kNodes; a < kNodes + 0x4000; a += 4) set_word(a, rng() % 3 ? kNodes + (rng() % 0x3F00) : rng());
        for (uint32_t i = 0; i < 52; ++i) set_word(rec(i) + 0x54, rng() % 4 ? kNodes + 0xCC * (rng() % 40) : rng());
        for (uint32_t routine : routines) {
            // A store through a random pointer may land in the game's code:
            // the code comes back before each run.
            std::memcpy(ram + 0x10000, text.data(), text.size());
            for (uint32_t k = 0; k < 3; ++k) set_word(kSounds + 4 * k, rng());
            set_text_word(0x80010000u, word(0x80010000u));
            set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng() % 3 ? rng() % 6 : rng());
            const uint32_t a0 = rng() % 3 ? rec(rng() % 52) : rng();
            const uint32_t a1 = rng() % 2 ? word(a0 + 0x54) : rng();
            call_routine(routine, a0, a1, rng() % 3 ? rng() % 6 : rng(), rng());
        }
    }
}

}  // namespace
}  // namespace Tamarind::test

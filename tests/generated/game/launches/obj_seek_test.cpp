// The seekers and the expanding wave, the homing flight and the
// hover-and-drop object on synthetic records, with the motion steps, tilt,
// steering, following, headings, view-cone search, play-area test, wall
// drawing, release, sound and trigonometry answered by recording stand-ins;
// and the dispatch rows of the object and character behaviour routines.
#include <random>

#include "launches_machine.h"

extern "C" void func_8003B3EC(CPUState*);

namespace Tamarind::test {
namespace {

constexpr uint32_t kSeeker = 0x8003B3ECu, kWave = 0x8003B678u, kHoming = 0x8003B898u;
constexpr uint32_t kHomingKind3 = 0x8003BBA0u, kHover = 0x8003BDD0u;

class Seek : public LaunchesMachine {
protected:
    void SetUp() override {
        LaunchesMachine::SetUp();
        part = give_part(20, 4, 9);
        set_half(rec(20) + 0x64, 0x20);
        set_word(part + 0x1C, static_cast<uint32_t>(-0x400) << 16);  // well above the ground
    }
    uint32_t part = 0;
};

// ---- Seekers and the wave -------------------------------------------------------------------

TEST_F(Seek, ASeekerWithCounterTenEndsOnItsEleventhFrame) {
    struct Case {
        uint32_t kind;
        std::vector<int> seeking;  // frames with a search, from 1
    };
    const Case cases[] = {{0, {}}, {1, {7, 8, 9, 10, 11}}, {2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, {0xFFFFFFFFu, {}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind);
        set_half(part + 0x42, 9);
        set_half(part + 0x50, 10);
        set_half(part + 0x0E, 0x0003);
        set_word(rec(20) + 0x70, 0x1400000);
        ahead = 20;  // nothing ahead
        std::vector<int> seeking;
        int frame = 0;
        while (half(part + 0x42) == 9 && frame < 20) {
            ++frame;
            calls.clear();
            call_routine(kSeeker, rec(20), part, k.kind);
            if (count(kViewCone)) seeking.push_back(frame);
            EXPECT_EQ(count(kTilt), 1);
            EXPECT_EQ(count(kMoveChars), 1);
        }
        EXPECT_EQ(frame, 11);
        EXPECT_EQ(seeking, k.seeking);
        EXPECT_EQ(half(part + 0x42), 2);
        EXPECT_EQ(half(part + 0x0E), 0x0001);
        EXPECT_EQ(count(kOutside), 0) << "the counter ends it before the play area is asked";
    }
}

TEST_F(Seek, TheSeekTurnsTowardTheRecordAhead) {
    set_half(part + 0x50, 30);
    set_word(rec(20) + 0x70, 0x1400000);
    set_word(rec(20) + 0x74, 0x10100);  // searched around 0x100
    ahead = 2;
    heading_to = 0x300;
    calls.clear();
    call_routine(kSeeker, rec(20), part, 2);
    EXPECT_EQ(of(kViewCone)[0].a1, 0x100u);
    EXPECT_EQ(of(kHeadingTo)[0].a1, rec(2));
    EXPECT_EQ(word(rec(20) + 0x74), 0x120u);
    EXPECT_EQ(sword(part + 0x24), -0x1400 * trig::sine(0x120));
    EXPECT_EQ(sword(part + 0x2C), -0x1400 * trig::cosine(0x120));
    // Nothing ahead: the heading stays and the speeds are rewritten from it
    // with the magnitude as it now is.
    ahead = 20;
    set_word(rec(20) + 0x70, static_cast<uint32_t>(-0x1001));
    calls.clear();
    call_routine(kSeeker, rec(20), part, 2);
    EXPECT_EQ(count(kHeadingTo), 0);
    EXPECT_EQ(word(rec(20) + 0x74), 0x120u);
    EXPECT_EQ(sword(part + 0x24), 2 * trig::sine(0x120));  // -(−0x1001 >> 12) = 2
}

TEST_F(Seek, LeavingThePlayAreaStopsTheSeeker) {
    set_half(part + 0x42, 9);
    set_half(part + 0x50, 3);
    set_half(part + 0x0E, 0x0002);
    set_word(part + 0x24, 0x10000);
    set_word(part + 0x2C, 0x20000);
    set_word(rec(20) + 0x70, 0x1400000);
    outside = 1;
    call_routine(kSeeker, rec(20), part, 0);
    EXPECT_EQ(half(part + 0x42), 3);
    EXPECT_EQ(half(part + 0x0E), 0);
    for (uint32_t a : {rec(20) + 0x70, part + 0x24, part + 0x2C}) EXPECT_EQ(word(a), 0u);
    // The counter's end and the edge in one frame: state 2, the speeds kept.
    set_half(part + 0x42, 9);
    set_half(part + 0x50, 0);
    set_word(part + 0x24, 0x10000);
    call_routine(kSeeker, rec(20), part, 0);
    EXPECT_EQ(half(part + 0x42), 2);
    EXPECT_EQ(word(part + 0x24), 0x10000u);
}

TEST_F(Seek, TheWaveGrowsMovesAndIsDrawnUntilItLeaves) {
    struct Case {
        uint32_t kind;
        uint16_t height, extent;
        int frames_to_full;
        uint16_t full_height, full_extent;
    };
    for (const Case& k : {Case{3, 0, 0, 24, 0xC00, 0x200}, Case{4, 0, 0x200, 32, 0x300, 0x600},
                          Case{7, 0x280, 0x5F0, 1, 0x300, 0x600}}) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind);
        set_half(rec(20) + 0x66, k.height);
        set_half(rec(20) + 0x6A, k.extent);
        int frames = 0;
        while (!(half(rec(20) + 0x66) == k.full_height && half(rec(20) + 0x6A) == k.full_extent) && frames < 100) {
            call_routine(kSeeker, rec(20), part, k.kind);
            ++frames;
        }
        EXPECT_EQ(frames, k.frames_to_full);
        call_routine(kWave, rec(20), part, k.kind);
        EXPECT_EQ(half(rec(20) + 0x66), k.full_height);
        EXPECT_EQ(half(rec(20) + 0x6A), k.full_extent);
        if (k.kind == 3) {
            EXPECT_EQ(half(rec(20) + 0x68), 0x200);
        }
    }
    // A height past 0x7FFF reads as negative and is not cut.
    set_half(rec(20) + 0x66, 0x7FC0);
    call_routine(kWave, rec(20), part, 3);
    EXPECT_EQ(half(rec(20) + 0x66), 0x8040);
    // A touch sounds 0x1008; each frame draws; outside, it is released.
    set_half(rec(20) + 0x66, 0);
    calls.clear();
    touch = 1;
    call_routine(kWave, rec(20), part, 3);
    touch = 0xFFFFFFFFu;
    call_routine(kWave, rec(20), part, 3);
    EXPECT_EQ(count_of(kAudio, 0x1008), 1);
    EXPECT_EQ(count(kShadeQuad), 2);
    EXPECT_EQ(of(kShadeQuad)[0].a1, part);
    EXPECT_EQ(count(kRelease), 0);
    outside = 1;
    call_routine(kWave, rec(20), part, 4);
    EXPECT_EQ(count(kRelease), 1);
    EXPECT_EQ(word(rec(20) + 0x54), 0u);
}

// ---- Homing flight ----------------------------------------------------------------------------

class HomingFlight : public Seek {
protected:
    // The launch's start: phase 1, counter 10, re-aims 2 (kind 0) or 3, the
    // target record 2.
    void launched(uint32_t kind) {
        set_half(part + 0x42, 9);
        set_half(part + 0x44, 1);
        set_half(part + 0x50, 10);
        set_half(part + 0x52, kind == 0 ? 2 : 3);
        set_word(rec(20) + 0x70, 0x1400000);
        set_word(rec(20) + 0x74, 0x200);
        set_word(rec(20) + 0x7C, 2);
    }
    // Frames until the phase leaves `phase`.
    int phase_frames(uint32_t kind, uint16_t phase) {
        return frames_until(kHoming, rec(20), part, kind, [&] { return half(part + 0x44) != phase; }, 200);
    }
};

TEST_F(HomingFlight, TheLegsDashStopReAimAndEndInTheFinalRun) {
    struct Case {
        uint32_t kind;
        int reaims;
        uint32_t last_steer;
        int second_dash;  // frames of the dash after a re-aim
    };
    for (const Case& k : {Case{0, 1, 0x1000000, 31}, Case{1, 2, 0x800000, 11}, Case{2, 2, 0x1000000, 11}}) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind);
        launched(k.kind);
        heading_to = 0x400;
        calls.clear();
        EXPECT_EQ(phase_frames(k.kind, 1), 11);  // counter 10 passes 0
        EXPECT_EQ(word(rec(20) + 0x70), 0u);
        EXPECT_EQ(half(part + 0x50), 6);
        for (int aim = 0; aim < k.reaims; ++aim) {
            EXPECT_EQ(phase_frames(k.kind, 0), 7) << "the stop";
            EXPECT_EQ(half(part + 0x44), 1);
            EXPECT_EQ(word(rec(20) + 0x74), 0x400u);
            EXPECT_EQ(half(rec(20) + 0x5A), 0x800);
            EXPECT_EQ(half(rec(20) + 0x5C), 0x600);
            EXPECT_EQ(word(rec(20) + 0x70), 0x1400000u);
            EXPECT_EQ(sword(part + 0x24), -0x1400000);
            EXPECT_EQ(sword(part + 0x2C), 0);
            EXPECT_EQ(half(part + 0x50), k.second_dash - 1);
            EXPECT_EQ(phase_frames(k.kind, 1), k.second_dash);
        }
        EXPECT_EQ(count_of(kAudio, 0x105D), k.reaims);
        EXPECT_EQ(phase_frames(k.kind, 0), 7);
        EXPECT_EQ(half(part + 0x44), 2) << "the final run adds one twice";
        EXPECT_EQ(count_of(kAudio, 0x105E), 1);
        ASSERT_EQ(count(kSteer), 1);
        EXPECT_EQ(of(kSteer)[0].a1, 2u);
        EXPECT_EQ(of(kSteer)[0].a2, 0x1000000u);
        EXPECT_EQ(of(kSteer)[0].a3, k.last_steer);
        EXPECT_EQ(half(rec(20) + 0x5A), 0x123 + 0x400) << "the yaw from the steered heading";
        // Then it only moves until it touches something.
        calls.clear();
        for (int f = 0; f < 5; ++f) call_routine(kHoming, rec(20), part, k.kind);
        EXPECT_EQ(targets(), std::vector<uint32_t>(5, kMoveContact));
        touch = 7;
        call_routine(kHoming, rec(20), part, k.kind);
        touch = 0xFFFFFFFFu;
        EXPECT_EQ(half(part + 0x42), 3);
        EXPECT_EQ(word(part + 0x24), 0u);
        EXPECT_EQ(word(part + 0x2C), 0u);
    }
}

TEST_F(HomingFlight, TheDashSlowsBySixteenthsAndTheGroundEndsTheFlight) {
    launched(0);
    set_word(rec(20) + 0x74, 0x400);
    call_routine(kHoming, rec(20), part, 0);
    EXPECT_EQ(word(rec(20) + 0x70), 0x12C0000u);
    EXPECT_EQ(sword(part + 0x24), -0x12C0 * 0x1000);
    // A negative magnitude is divided toward zero: -0x1001 gives factor 1.
    set_word(rec(20) + 0x70, static_cast<uint32_t>(-4370));
    call_routine(kHoming, rec(20), part, 0);
    EXPECT_EQ(sword(rec(20) + 0x70), -0x1001);
    EXPECT_EQ(sword(part + 0x24), 0x1000);
    // A leg counter of 0 ends the dash on the next frame.
    set_half(part + 0x50, 0);
    call_routine(kHoming, rec(20), part, 0);
    EXPECT_EQ(half(part + 0x44), 0);
    // At or below the ground: the flight ends on that frame.
    set_word(part + 0x1C, static_cast<uint32_t>(-0x20) << 16);
    call_routine(kHoming, rec(20), part, 0);
    EXPECT_EQ(half(part + 0x42), 3);
}

TEST_F(HomingFlight, KindThreeTurnsAfterItsTargetUntilTheTargetLands) {
    const uint32_t target_part = give_part(2, 1, 1);
    set_half(part + 0x44, 0);
    set_word(rec(20) + 0x7C, 2);
    set_word(rec(20) + 0x70, 0x400000);
    set_word(rec(20) + 0x74, 0x100);
    heading_to = 0x200;
    calls.clear();
    call_routine(kHoming, rec(20), part, 3);
    EXPECT_EQ(of(kHeadingTo)[0].a1, rec(2));
    EXPECT_EQ(word(rec(20) + 0x74), 0x140u) << "a turn of 0x40";
    EXPECT_EQ(sword(part + 0x24), -0x400 * trig::sine(0x140));
    EXPECT_EQ(half(rec(20) + 0x5A), 0x540);
    EXPECT_EQ(count(kMatrix), 1);
    EXPECT_EQ(count(kSteer), 0);
    // The target landed and moving: steered straight at it, no more turns.
    set_half(target_part + 0x42, 6);
    set_half(target_part + 0x44, 1);
    call_routine(kHoming, rec(20), part, 3);
    EXPECT_EQ(count(kSteer), 1);
    EXPECT_EQ(of(kSteer)[0].a3, 0x1000000u);
    EXPECT_EQ(half(part + 0x44), 1);
    // No more turning: the steering again each frame while the target is so.
    calls.clear();
    call_routine(kHoming, rec(20), part, 3);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kMoveContact, kSteer}));
    set_half(target_part + 0x44, 0);
    calls.clear();
    call_routine(kHoming, rec(20), part, 3);
    EXPECT_EQ(targets(), std::vector<uint32_t>{kMoveContact});
    // A touch ends it with the speeds kept.
    const uint32_t vx = word(part + 0x24);
    touch = 1;
    call_routine(kHoming, rec(20), part, 3);
    EXPECT_EQ(half(part + 0x42), 3);
    EXPECT_EQ(word(part + 0x24), vx);
}

TEST_F(HomingFlight, KindThreeWithATargetWithoutPartsReadsLowGuestMemory) {
    set_word(rec(2) + 0x54, 0);
    set_half(part + 0x44, 1);
    set_word(rec(20) + 0x7C, 2);
    set_half(0x42, 6);
    set_half(0x44, 1);
    call_routine(kHomingKind3, rec(20), part, 3);
    EXPECT_EQ(count(kSteer), 1);
    set_half(0x44, 0);
    call_routine(kHomingKind3, rec(20), part, 3);
    EXPECT_EQ(count(kSteer), 1);
}

// ---- Hover and drop ---------------------------------------------------------------------------

class Hover : public Seek {
protected:
    void SetUp() override {
        Seek::SetUp();
        set_word(rec(20) + 0x7C, 1);
        set_half(part + 0x50, 240);
        set_half(kDecisions + 20 + 6, 0);
    }
};

TEST_F(Hover, HomingEndsAtTwoHundredUnitsNotTwoHundredAndOne) {
    for (int32_t distance : {201, 200, 120}) {
        SCOPED_TRACE(distance);
        set_half(part + 0x44, 0);
        set_word(rec(20) + 0x70, 0x400000);
        set_word(rec(20) + 0x18, 1000);
        set_word(rec(20) + 0x20, 0);
        set_word(rec(1) + 0x18, static_cast<uint32_t>(1000 - distance));
        set_word(rec(1) + 0x20, 0);
        set_word(rec(20) + 0x74, 0x300);
        heading_to = 0x330;
        touch = 1;  // ignored while homing
        calls.clear();
        call_routine(kHover, rec(20), part, 4);
        EXPECT_EQ(word(rec(20) + 0x74), 0x330u);
        EXPECT_EQ(half(rec(20) + 0x5A), 0x330);
        EXPECT_EQ(half(part + 0x44), distance <= 200 ? 1 : 0);
        EXPECT_EQ(word(rec(20) + 0x70), distance <= 200 ? 0u : 0x400000u);
        EXPECT_EQ(sword(part + 0x2C), -0x400 * trig::cosine(0x330));
    }
}

TEST_F(Hover, ThePadBitsThatStartTheDrop) {
    followed = rec(3);  // the target is held: the holder's controller
    set_half(rec(3) + 0x5A, 0x777);
    set_byte(0x800DCCD4u + 3, 2);
    struct Case {
        uint32_t bits;
        bool human, drops;
    };
    const Case cases[] = {{0x00000100, false, false}, {0x0000F800, false, false}, {0x00000001, false, true},
                          {0x00000200, false, true},  {0x00010000, false, true},  {0x00000200, true, true},
                          {0x0000F900, true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.bits << " human " << k.human);
        set_half(part + 0x44, 1);
        set_half(kDecisions + 20 + 6, k.human ? 0xFFFF : 0);
        set_word(kDecisions + 20 + 0x10, k.human ? 0x201 : k.bits);
        set_word(0x800CE53Cu + 2 * 20, k.human ? k.bits : 0x201);
        calls.clear();
        call_routine(kHover, rec(20), part, 4);
        EXPECT_EQ(of(kFollow)[0].a1, rec(1));
        EXPECT_EQ(half(rec(20) + 0x5A), 0x777);
        EXPECT_EQ(half(part + 0x44), k.drops ? 2 : 1);
        EXPECT_EQ(count_of(kAudio, 0x1063), k.drops ? 1 : 0);
        EXPECT_EQ(count(kMoveChars), 0) << "the drop starts on the next frame";
    }
}

TEST_F(Hover, TheDropEndsOnContactOrTheGroundAndTheRiseReturnsToHovering) {
    // Contact above the ground ends the drop.
    set_half(part + 0x44, 2);
    set_word(part + 0x24, 0x1234);
    touch = 0;
    call_routine(kHover, rec(20), part, 4);
    EXPECT_EQ(half(part + 0x44), 3);
    EXPECT_EQ(word(part + 0x28), 0x2000000u);
    EXPECT_EQ(word(part + 0x24), 0u);
    // Without contact: down at the first frame below minus the offset.
    touch = 0xFFFFFFFFu;
    set_half(part + 0x44, 2);
    set_word(part + 0x1C, static_cast<uint32_t>(-0x600) << 16);
    const int frames = frames_until(kHover, rec(20), part, 4, [&] { return half(part + 0x44) != 2; }, 20);
    EXPECT_EQ(frames, 3);  // -0x400, -0x200, 0 > -0x20
    // The rise: 0x80 a frame; from -1900 one frame (-2028).
    set_half(part + 0x1E, static_cast<uint16_t>(-1900));
    call_routine(kHover, rec(20), part, 4);
    EXPECT_EQ(sword(rec(20) + 0x1C), -2028);
    EXPECT_EQ(half(part + 0x44), 1);
    set_half(part + 0x44, 3);
    set_half(part + 0x1E, static_cast<uint16_t>(-1800));
    call_routine(kHover, rec(20), part, 4);
    EXPECT_EQ(sword(rec(20) + 0x1C), -1928);
    EXPECT_EQ(half(part + 0x44), 3);
}

TEST_F(Hover, TheLifetimeReleasesItOnThe241stFrame) {
    for (int16_t phase : {1, 4, -1}) {
        SCOPED_TRACE(phase);
        for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(20) + o, o == 0x60 ? 20 : 0);
        part = give_part(20, 4, 9);
        set_word(rec(20) + 0x7C, 1);
        set_half(part + 0x44, static_cast<uint16_t>(phase));
        set_half(part + 0x50, 240);
        calls.clear();
        const int frames = frames_until(kHover, rec(20), part, 4, [&] { return count(kRelease) > 0; }, 300);
        EXPECT_EQ(frames, 241);
        EXPECT_EQ(count(kFollow), 241);
        EXPECT_EQ(count(kMoveChars), 0);
    }
}

TEST_F(Hover, AFollowedRecordOfZeroIsReadAsLowGuestMemory) {
    followed = 0xFFFFFFFFu;
    model(kFollow, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0; });
    set_half(0x5A, 0x0ABC);
    set_byte(0x60, 3);
    set_byte(0x800DCCD4u + 3, 1);
    set_word(0x800CE53Cu + 20, 0x10000);
    set_half(kDecisions + 20 + 6, 0xFFFF);
    set_half(part + 0x44, 1);
    call_routine(kHover, rec(20), part, 4);
    EXPECT_EQ(half(rec(20) + 0x5A), 0x0ABC);
    EXPECT_EQ(half(part + 0x44), 2);
}

// ---- Every routine ----------------------------------------------------------------------------

TEST_F(Seek, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        std::vector<uint32_t> out;
        calls.clear();
        next_node = 0;
        auto run = [&](uint32_t routine, uint32_t kind) {
            if (switching) {
                const SwitchedCall s = switching_call(routine, rec(20), part, kind);
                EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
            } else {
                call_routine(routine, rec(20), part, kind);
            }
        };
        for (uint32_t kind : {0u, 1u, 2u, 3u, 4u, 6u}) {
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(20) + o, o == 0x60 ? 20 : 0);
            part = give_part(20, 4, 9);
            set_half(rec(20) + 0x64, 0x20);
            set_word(part + 0x1C, static_cast<uint32_t>(-0x400) << 16);
            set_word(part + 0x28, 0x80000);
            set_word(rec(20) + 0x70, 0x1400000);
            set_word(rec(20) + 0x7C, 1);
            set_half(part + 0x50, 10);
            set_half(part + 0x52, 2);
            set_half(part + 0x44, kind == 4 ? 0 : 1);
            set_word(kDecisions + 20 + 0x10, 1);
            ahead = kind % 2 ? 1 : 20;
            heading_to = 0x100 * kind;
            for (int frame = 0; frame < 70; ++frame) {
                touch = frame == 60 ? 1 : 0xFFFFFFFFu;
                outside = frame >= 65;
                run(kSeeker, kind);
                run(kHoming, kind);
                run(kHover, kind);
                for (uint32_t o = 0; o < 0x80; o += 4) out.insert(out.end(), {word(part + o), word(rec(20) + o)});
            }
        }
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1, c.a2, c.a3});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

// Random bytes in the records, the node region, the decision entries and
// every callee's answer: every pointer the routines follow is a guest
// address, so nothing reaches host memory whatever they hold.
TEST_F(Seek, RandomBytesStayGuestBehaviour) {
    std::mt19937 rng(130);
    for (uint32_t callee : {kMoveChars, kMoveContact, kFollow, kHeadingTo, kTurnToward, kViewCone, kOutside, kSine,
                            kCosine, kSteer})
        model(callee, [&rng](CPUState& c) { c.gpr[PSX_REG_V0] = rng() % 2 ? rng() : rng() % 64; });
    const std::vector<uint8_t> text(ram + 0x10000, ram + 0x9E000);
    for (int round = 0; round < 40; ++round) {
        for (uint32_t a = kRecords; a < 0x800DCD80u; a += 4) set_word(a, rng());
        for (uint32_t a = kNodes; a < kNodes + 0x4000; a += 4) set_word(a, rng() % 3 ? kNodes + (rng() % 0x3F00) : rng());
        for (uint32_t i = 0; i < 52; ++i) set_word(rec(i) + 0x54, rng() % 4 ? kNodes + 0xCC * (rng() % 40) : rng());
        for (uint32_t a = 0x800CE530u; a < 0x800CE5D0u; a += 4) set_word(a, rng());
        for (uint32_t routine : {kSeeker, kWave, kHoming, kHomingKind3, kHover}) {
            std::memcpy(ram + 0x10000, text.data(), text.size());
            set_text_word(0x80010000u, word(0x80010000u));
            const uint32_t a0 = rng() % 3 ? rec(rng() % 52) : rng();
            const uint32_t a1 = rng() % 2 ? word(a0 + 0x54) : rng();
            call_routine(routine, a0, a1, rng() % 3 ? rng() % 6 : rng());
        }
    }
}

// ---- The dispatch rows --------------------------------------------------------------------------

// The behaviour routines from 0x80036AA0 to 0x8003C068: one entry row with
// the routine's code range and one resume row per resume point, 74 routines
// and 858 resume points in all.
TEST(ObjectRoutineRows, TheDispatchHoldsEveryRoutineAndResumePoint) {
    struct Routine {
        uint32_t start, length, resumes;
    };
    const Routine expected[] = {
        {0x80036AA0, 508, 21},  {0x80036C9C, 456, 28}, {0x80036E64, 148, 8},  {0x80036EF8, 116, 4},
        {0x80036F6C, 200, 6},   {0x80037034, 416, 18}, {0x800371D4, 472, 27}, {0x800373AC, 88, 3},
        {0x80037404, 64, 2},    {0x80037444, 316, 19}, {0x80037580, 32, 1},   {0x800375A0, 188, 11},
        {0x8003765C, 184, 9},   {0x80037714, 296, 9},  {0x8003783C, 400, 7},  {0x800379CC, 396, 14},
        {0x80037B58, 152, 5},   {0x80037BF0, 356, 8},  {0x80037D54, 196, 3},  {0x80037E18, 292, 17},
        {0x80037F3C, 364, 6},   {0x800380A8, 8, 0},    {0x800380B0, 156, 6},  {0x8003814C, 328, 5},
        {0x80038294, 408, 9},   {0x8003842C, 100, 0},  {0x80038490, 516, 26}, {0x80038694, 276, 12},
        {0x800387A8, 592, 26},  {0x800389F8, 232, 11}, {0x80038AE0, 380, 16}, {0x80038C5C, 232, 6},
        {0x80038D44, 496, 12},  {0x80038F34, 84, 4},   {0x80038F88, 64, 1},   {0x80038FC8, 56, 4},
        {0x80039000, 404, 18},  {0x80039194, 640, 18}, {0x80039414, 216, 8},  {0x800394EC, 608, 14},
        {0x8003974C, 144, 6},   {0x800397DC, 1172, 71}, {0x80039C70, 152, 6}, {0x80039D08, 160, 6},
        {0x80039DA8, 52, 2},    {0x80039DDC, 60, 4},   {0x80039E18, 668, 18}, {0x8003A0B4, 400, 5},
        {0x8003A244, 112, 2},   {0x8003A2B4, 312, 12}, {0x8003A3EC, 376, 15}, {0x8003A564, 280, 10},
        {0x8003A67C, 220, 9},   {0x8003A758, 64, 1},   {0x8003A798, 148, 5},  {0x8003A82C, 652, 24},
        {0x8003AAB8, 200, 8},   {0x8003AB80, 296, 14}, {0x8003ACA8, 364, 25}, {0x8003AE14, 148, 3},
        {0x8003AEA8, 260, 9},   {0x8003AFAC, 144, 3},  {0x8003B03C, 320, 14}, {0x8003B17C, 304, 9},
        {0x8003B2AC, 320, 13},  {0x8003B3EC, 408, 21}, {0x8003B584, 244, 5},  {0x8003B678, 244, 16},
        {0x8003B76C, 300, 15},  {0x8003B898, 676, 37}, {0x8003BB3C, 100, 2},  {0x8003BBA0, 348, 15},
        {0x8003BCFC, 212, 4},   {0x8003BDD0, 664, 27},
    };
    std::map<uint32_t, uint32_t> entries, resumes;  // entry -> range length, resume count
    uint32_t resume_rows = 0;
    const PsxGameTables& t = k_psx_game_tables;
    for (uint32_t i = 0; i < t.row_count; ++i) {
        const PsxGameDispatchEntry& row = t.rows[i];
        if (row.guest_address < 0x80036AA0u || row.guest_address >= 0x8003C068u) continue;
        if (row.resume_pc == 0) {
            entries[row.guest_address] = t.ranges[row.first_range].length;
            EXPECT_EQ(row.range_count, 1u) << std::hex << row.guest_address;
            EXPECT_EQ(t.ranges[row.first_range].start, row.guest_address);
        } else {
            ++resume_rows;
        }
    }
    for (uint32_t i = 0; i < t.row_count; ++i) {
        const PsxGameDispatchEntry& row = t.rows[i];
        if (row.resume_pc == 0 || row.guest_address < 0x80036AA0u || row.guest_address >= 0x8003C068u) continue;
        // The owner: the entry whose range holds the resume point.
        for (const auto& [entry, length] : entries)
            if (row.guest_address - entry < length) ++resumes[entry];
    }
    EXPECT_EQ(entries.size(), 74u);
    EXPECT_EQ(resume_rows, 858u);
    uint32_t total = 0;
    for (const Routine& r : expected) {
        EXPECT_EQ(entries.count(r.start), 1u) << std::hex << r.start;
        EXPECT_EQ(entries[r.start], r.length) << std::hex << r.start;
        EXPECT_EQ(resumes[r.start], r.resumes) << std::hex << r.start;
        total += r.resumes;
    }
    EXPECT_EQ(total, 858u);
}

// A pc word that names none of the routine's resume points starts it at its
// entry, as the entry row does; a listed one resumes there.
TEST_F(Seek, AnUnlistedResumeWordStartsTheRoutineAtItsEntry) {
    auto first_call = [&](uint32_t pc_word) {
        ctx.gpr[PSX_REG_S0] = rec(20);
        ctx.gpr[PSX_REG_S1] = part;
        ctx.gpr[PSX_REG_S2] = 0;
        ctx.gpr[PSX_REG_A0] = rec(20);
        ctx.gpr[PSX_REG_A1] = part;
        ctx.gpr[PSX_REG_A2] = 0;
        ctx.pc = pc_word;
        run_native(func_8003B3EC);
        return std::make_pair(ctx.pc, ctx.gpr[PSX_REG_RA]);
    };
    const auto entered = first_call(0);
    EXPECT_EQ(entered, std::make_pair(kTilt, 0x8003B4ECu));
    for (uint32_t unlisted : {0x8003B3F0u, 0x8003B418u, 0x8003B678u, 0x12345678u}) {
        EXPECT_EQ(first_call(unlisted), entered) << std::hex << unlisted;
    }
    // Resumed after the tilt: the motion step comes next.
    EXPECT_EQ(first_call(0x8003B4ECu), std::make_pair(kMoveChars, 0x8003B4FCu));
}

}  // namespace
}  // namespace Tamarind::test

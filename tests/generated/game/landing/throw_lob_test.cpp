// The targeted lob and the pouncing throw on synthetic records: launched as
// the throw routine leaves them and flown frame by frame through the state-18
// routine, with the character-contact step, the dive aim and the turn real;
// the contact-scan step a logged model of the move that answers the record
// touched, and part nodes, audio, angles, effects, contact tests, hits, the
// view cone and random draws (scripted) logged stand-ins. The pounce's
// split entries are also entered alone in the frame they share, and run
// through the dispatcher where their native code is refused.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x80040B94u, kFlight = 0x80040CA4u;
constexpr uint32_t kPounceLaunch = 0x80040E90u, kPounce = 0x80040F20u;
constexpr uint32_t kCosineCall = 0x80040FF8u, kDelaySlot = 0x80040FFCu, kCosineBack = 0x80041000u;
constexpr uint32_t kWander = 0x80041004u, kLurk = 0x80041034u, kDrop = 0x80041134u;
constexpr uint32_t kStoreState = 0x80041168u, kEpilogue = 0x8004116Cu;
constexpr uint32_t kOrient = 0x80038F34u, kCharCount = 0x800DB0C9u;
constexpr uint32_t kTypeBytes = 0x80078864u;
constexpr int kRegS3 = PSX_REG_S0 + 3;
constexpr int32_t kLobUp = -0x1A40000, kGravity = 0x1C0000;

class Lob : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        model(kOrient, {});
        model(kViewCone, [this](CPUState& c) { c.gpr[PSX_REG_V0] = target; });
        // The move of every motion step; the record touched as the test says.
        model(kMoveContact, [this](CPUState& c) {
            step(c.gpr[PSX_REG_A0], c.gpr[PSX_REG_A1], c.gpr[PSX_REG_A2]);
            c.gpr[PSX_REG_V0] = touched;
        });
        set_byte(kTypeBytes + 2, 0x5A);
    }
    void step(uint32_t r, uint32_t p, uint32_t gravity) {
        for (uint32_t o = 0; o < 12; o += 4) set_word(p + 0x18 + o, word(p + 0x18 + o) + word(p + 0x24 + o));
        for (uint32_t o = 0; o < 12; o += 4) set_word(r + 0x18 + o, static_cast<uint32_t>(shalf(p + 0x1A + o)));
        set_word(p + 0x28, word(p + 0x28) + gravity);
    }
    // Object record 8 (type 2, ground offset 0x100) at (0x100, -0x200,
    // 0x80), thrown by character 1 with the kind at heading h.
    uint32_t thrown(uint32_t kind, uint32_t h = 0x300) {
        const uint32_t p = give_part(8, 2, 2);
        set_half(rec(8) + 0x64, 0x100);
        set_half(rec(8) + 0x66, 0x200);
        set_byte(rec(8) + 0x6D, 2);
        set_byte(rec(8) + 0x63, 0x44);
        set_word(rec(8) + 0x18, 0x100);
        set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x200));
        set_word(rec(8) + 0x20, 0x80);
        set_halves(p + 0x1A, {0x100});
        set_halves(p + 0x1E, {-0x200});
        set_halves(p + 0x22, {0x80});
        set_word(rec(8) + 0x74, h & 0xFFFF);
        set_word(p + 0x5C, kind);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        call_routine(kLaunch, rec(8), p, rec(1), h);
        set_half(p + 0x42, 18);
        return p;
    }
    void frame(uint32_t p) { call_routine(kFlight, rec(8), p, word(p + 0x5C)); }
    // A character in play with a part, at (x, z) in its record and part.
    uint32_t character(uint32_t i, int x, int z) {
        const uint32_t n = give_part(i, 0, 1);
        set_half(rec(i) + 0x66, 0x300);
        set_word(rec(i) + 0x18, static_cast<uint32_t>(x));
        set_word(rec(i) + 0x20, static_cast<uint32_t>(z));
        set_halves(n + 0x1A, {x});
        set_halves(n + 0x22, {z});
        return n;
    }
    // A pounce object lurking at (x, -0x800, z) with its wait over.
    uint32_t lurking(uint32_t kind, int x = 0, int z = 0) {
        const uint32_t p = give_part(8, 2, 18);
        set_half(rec(8) + 0x64, 0x100);
        set_word(rec(8) + 0x18, static_cast<uint32_t>(x));
        set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x800));
        set_word(rec(8) + 0x20, static_cast<uint32_t>(z));
        set_halves(p + 0x1A, {x});
        set_halves(p + 0x1E, {-0x800});
        set_halves(p + 0x22, {z});
        set_half(p + 0x44, 1);
        set_half(p + 0x0E, 0x12);
        set_word(p + 0x68, 0x80000001u);
        set_word(p + 0x5C, kind);
        return p;
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kAudio)) out.push_back(c.a0);
        return out;
    }
    // The pounce's frame as its per-frame routine opens it, with marks in
    // the saved register slots and the sentinel as the return address;
    // after the entry runs, the registers must be the marks again.
    void open_pounce_frame() {
        sp0 = ctx.gpr[PSX_REG_SP];
        ctx.gpr[PSX_REG_SP] = sp0 - 0x48;
        for (uint32_t k = 0; k < 6; ++k) set_word(sp0 - 0x48 + 0x28 + 4 * k, 0x5A000000u + k);
        set_word(sp0 - 0x48 + 0x40, kSentinel);
    }
    // The entry run with the registers as they are, back at the sentinel.
    void enter(uint32_t entry) {
        const Outcome o = resume(entry);
        EXPECT_TRUE(o.returned) << std::hex << entry << " " << o.fatal;
    }
    void expect_frame_closed() {
        EXPECT_EQ(ctx.gpr[PSX_REG_SP], sp0);
        for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(ctx.gpr[PSX_REG_S0 + k], 0x5A000000u + k) << k;
    }

    uint32_t target = 1, touched = 0xFFFFFFFFu, sp0 = 0;
};

TEST_F(Lob, LaunchAimsAtTheTargetPointOfTheMoment) {
    for (uint32_t kind : {0u, 1u, 2u}) {
        SCOPED_TRACE(kind);
        calls.clear();
        character(2, 0x900, -5);
        target = 2;
        const uint32_t p = thrown(kind, 0x12340C00u);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10B0});
        ASSERT_EQ(count(kViewCone), 1);
        EXPECT_EQ(of(kViewCone)[0].a0, rec(1));
        EXPECT_EQ(of(kViewCone)[0].a1, 0x0C00u);
        EXPECT_EQ(word(rec(8) + 0x70), 0x1000000u);
        EXPECT_EQ(sword(p + 0x24), (0x900 - 0x100) << 11);
        EXPECT_EQ(sword(p + 0x2C), (-5 - 0x80) * 2048);
        EXPECT_EQ(sword(p + 0x28), kLobUp);
        // Both halves of the point exact, a negative z included.
        EXPECT_EQ(word(rec(8) + 0x7C), 0x0900FFFBu);
        EXPECT_EQ(word(p + 0x68) >> 31, 1u);
        EXPECT_EQ(byte(rec(8) + 0x63), 0u);
        EXPECT_EQ(byte(rec(8) + 0x6D), 0u);
        EXPECT_EQ(count(kEffect), 0);
    }
    for (uint32_t kind : {3u, 4u, 5u}) {
        SCOPED_TRACE(kind);
        calls.clear();
        const uint32_t p = thrown(kind, 0x0A80);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10B0});
        EXPECT_EQ(count(kViewCone), 0);
        EXPECT_EQ(word(rec(8) + 0x70), 0x200000u);
        EXPECT_EQ(sword(p + 0x24), -(trig::sine(0xA80) << 9));
        EXPECT_EQ(sword(p + 0x2C), trig::cosine(0xA80) * -0x200);
        EXPECT_EQ(sword(p + 0x28), kLobUp);
        EXPECT_EQ(byte(rec(8) + 0x6D), 2u);
        ASSERT_EQ(count(kEffect), 1);
        EXPECT_EQ(std::vector<uint32_t>({of(kEffect)[0].a0, of(kEffect)[0].a1, of(kEffect)[0].a2}),
                  std::vector<uint32_t>({rec(8), 0xF7u, 1u}));
    }
}

TEST_F(Lob, FlightEndsByKind) {
    for (uint32_t kind : {0u, 1u, 2u}) {
        SCOPED_TRACE(kind);
        calls.clear();
        character(2, 0x900, -0x700);
        target = 2;
        const uint32_t p = thrown(kind);
        const int32_t vx = sword(p + 0x24);
        // The arc as the motion step makes it: the height moves, then the
        // gravity is added; the end test reads both afterwards.
        int64_t y = -0x200LL << 16;
        int32_t v = kLobUp;
        int expected = 0;
        for (int n = 1; n < 200 && !expected; ++n) {
            y += v;
            v += kGravity;
            const int iy = static_cast<int16_t>(static_cast<uint32_t>(y >> 16));
            if ((kind == 0 && iy >= -0xC00 && v > 0) || (kind == 1 && iy >= -0x600 && v > 0) ||
                (kind == 2 && v >= 0))
                expected = n;
        }
        if (kind == 2) { EXPECT_EQ(expected, 15); }
        int f = 0;
        while (half(p + 0x42) == 18 && f < 200) {
            frame(p);
            ++f;
        }
        EXPECT_EQ(f, expected);
        EXPECT_EQ(half(p + 0x42), 2u);
        EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x10B0, 0x10B1}));
        EXPECT_EQ(word(p + 0x68) >> 31, 0u);
        EXPECT_EQ(byte(rec(8) + 0x63), 0x5Au);
        EXPECT_EQ(sword(rec(8) + 0x1C), static_cast<int16_t>(static_cast<uint32_t>(y >> 16)));
        if (kind == 1) {
            EXPECT_EQ(sword(p + 0x24), vx);
            EXPECT_EQ(sword(p + 0x28), v);
            EXPECT_NE(sword(rec(8) + 0x18), 0x900);
        } else {
            EXPECT_EQ(word(p + 0x24) | word(p + 0x28) | word(p + 0x2C) | word(rec(8) + 0x70), 0u);
            EXPECT_EQ(sword(rec(8) + 0x18), 0x900);
            EXPECT_EQ(sword(rec(8) + 0x20), -0x700);
            EXPECT_EQ(shalf(p + 0x1A), 0x900);
            EXPECT_EQ(shalf(p + 0x22), -0x700);
        }
    }
}

TEST_F(Lob, AStrikeEndsTheFlightAtOnceEvenTheThrowers) {
    character(1, 0x100, 0x80);
    touching[rec(1)] = 1;  // the thrower is no longer skipped
    const uint32_t p = thrown(0);
    frame(p);
    ASSERT_EQ(count(kHit), 1);
    EXPECT_EQ(of(kHit)[0].a1, 1u);
    EXPECT_EQ(half(p + 0x42), 3u);
    EXPECT_EQ(sword(rec(8) + 0x1C), -0xA00);
    EXPECT_EQ(half(p + 0x1E), 0xF600u);
    EXPECT_EQ(word(p + 0x24) | word(p + 0x28) | word(p + 0x2C), 0u);
    EXPECT_EQ(word(p + 0x68) >> 31, 0u);
    EXPECT_EQ(byte(rec(8) + 0x63), 0x5Au);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10B0});
    // A strike on the call that ends a kind-2 flight: its sound, state 3.
    touching.clear();
    calls.clear();
    const uint32_t q = thrown(2);
    for (int f = 0; f < 14; ++f) frame(q);
    EXPECT_EQ(half(q + 0x42), 18u);
    touching[rec(1)] = 1;
    frame(q);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x10B0, 0x10B1}));
    EXPECT_EQ(half(q + 0x42), 3u);
    EXPECT_EQ(sword(rec(8) + 0x1C), -0xA00);
}

TEST_F(Lob, PounceClimbsFifteenFramesThenLurks) {
    for (uint32_t kind : {3u, 5u}) {
        SCOPED_TRACE(kind);
        calls.clear();
        const uint32_t p = thrown(kind, 0x400);
        for (int f = 0; f < 14; ++f) frame(p);
        EXPECT_EQ(half(p + 0x44), 0u);
        EXPECT_EQ(byte(rec(8) + 0x6D), 2u);
        frame(p);
        EXPECT_EQ(half(p + 0x44), 1u);
        EXPECT_EQ(word(p + 0x28), 0u);
        EXPECT_EQ(byte(rec(8) + 0x6D), 0u);
        EXPECT_EQ(half(p + 0x50), 0x1Eu);
        EXPECT_EQ(half(p + 0x0E) & 2u, 2u);
        EXPECT_EQ(word(p + 0x68) >> 31, 1u);
        EXPECT_EQ(count(kMoveContact), 15);
        EXPECT_EQ(of(kMoveContact)[0].a2, static_cast<uint32_t>(kGravity));
        EXPECT_EQ(sword(rec(8) + 0x18), 0x100 - 15 * 0x20);  // heading 0x400: along -x
        // Lurking still for the wait, no draw, no move.
        character(0, sword(rec(8) + 0x18), sword(rec(8) + 0x20));
        set_byte(kCharCount, 1);
        const std::vector<uint8_t> at(ram + ((rec(8) + 0x18) & 0x1FFFFF), ram + ((rec(8) + 0x24) & 0x1FFFFF));
        for (int f = 0; f < 30; ++f) frame(p);
        EXPECT_EQ(half(p + 0x50), 0u);
        EXPECT_EQ(half(p + 0x44), 1u);
        EXPECT_TRUE(std::equal(at.begin(), at.end(), ram + ((rec(8) + 0x18) & 0x1FFFFF)));
        EXPECT_EQ(count(kRandom), 0);
        EXPECT_EQ(count(kMoveContact), 15);
        frame(p);
        EXPECT_EQ(half(p + 0x44), 2u);
        set_byte(kCharCount, 0);
        for (uint32_t i = 0; i < 4; ++i) set_word(rec(i) + 0x54, 0);
    }
}

TEST_F(Lob, AContactWhileClimbingLetsGoAtOnce) {
    const uint32_t p = thrown(4);
    touched = 9;
    frame(p);
    EXPECT_EQ(half(p + 0x42), 3u);
    EXPECT_EQ(sword(p + 0x28), kLobUp + kGravity);
    EXPECT_EQ(half(p + 0x44), 0u);
}

TEST_F(Lob, KindFourWandersOneDrawAFrameFromTheHeadingBefore) {
    auto scenario = [&](bool refused) {
        calls.clear();
        randoms = {0x0000, 0x01FF, 0x7E80, 0x1234, 0x0100};
        const uint32_t p = lurking(4);
        set_word(rec(8) + 0x70, 0x200000);
        set_word(rec(8) + 0x74, 0x0020);
        set_half(p + 0x50, 20);
        if (refused)
            for (uint32_t e : {kCosineCall, kCosineBack, kWander, kLurk}) refuse_native(e);
        uint32_t h = 0x20;
        std::vector<uint32_t> headings;
        for (int f = 0; f < 5; ++f) {
            const uint32_t r = randoms.front();
            frame(p);
            EXPECT_EQ(sword(p + 0x24), trig::sine(static_cast<int16_t>(h)) * -0x200) << f;
            EXPECT_EQ(sword(p + 0x2C), trig::cosine(static_cast<int16_t>(h)) * -0x200) << f;
            h = ((r & 0x1FF) + h - 0x100) & 0xFFF;
            EXPECT_EQ(word(rec(8) + 0x74), h) << f;
            headings.push_back(h);
        }
        EXPECT_TRUE(randoms.empty());
        EXPECT_EQ(count(kRandom), 5);
        EXPECT_EQ(count(kCosine), 5);
        EXPECT_EQ(half(p + 0x50), 15u);
        EXPECT_EQ(sword(rec(8) + 0x1C), -0x800);
        return std::make_pair(headings, std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto native = scenario(false);
    EXPECT_EQ(native.first, (std::vector<uint32_t>{0xF20, 0x01F, 0xF9F, 0xED3, 0xED3}));
    next_node = 0;
    const auto dispatched = scenario(true);
    EXPECT_GT(refused_runs(), 0);
    EXPECT_EQ(native.first, dispatched.first);
    EXPECT_TRUE(native.second == dispatched.second);
}

TEST_F(Lob, PouncesWithinReachCountedInXAndZAlone) {
    // No sum of two squares is 0x23FFFF (3 modulo 4): the nearest below it
    // is the closest a character can come and still be in reach.
    int bx = 0, bz = 0;
    int64_t best = 0;
    for (int x = 1000; x < 1536; ++x) {
        int z = static_cast<int>(std::sqrt(static_cast<double>(0x23FFFF - x * x)));
        while (static_cast<int64_t>(x) * x + static_cast<int64_t>(z + 1) * (z + 1) <= 0x23FFFF) ++z;
        if (static_cast<int64_t>(x) * x + z * z > best) best = static_cast<int64_t>(x) * x + z * z, bx = x, bz = z;
    }
    ASSERT_GE(best, 0x23FFFE - 8);
    struct Case {
        int dx, dz;
        bool pounces;
    };
    for (const Case& k : {Case{1536, 0, false}, Case{0, -1536, false}, Case{bx, bz, true}, Case{-bz, bx, true}}) {
        SCOPED_TRACE(k.dx);
        calls.clear();
        const uint32_t p = lurking(3, 0x200, -0x300);
        const uint32_t q = character(0, 0x200 - k.dx, -0x300 - k.dz);
        set_word(rec(0) + 0x1C, static_cast<uint32_t>(-0x7000));  // the height does not count
        set_byte(kCharCount, 1);
        frame(p);
        if (!k.pounces) {
            EXPECT_EQ(half(p + 0x44), 1u);
            EXPECT_EQ(count(kAudio), 0);
            continue;
        }
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x10B2});
        EXPECT_EQ(half(p + 0x44), 2u);
        EXPECT_EQ(half(p + 0x1E), 0xF600u);
        EXPECT_EQ(sword(rec(8) + 0x1C), -0xA00);
        EXPECT_EQ(half(p + 0x0E), 0x10u);
        EXPECT_EQ(word(p + 0x68), 1u);
        EXPECT_EQ(word(p + 0x28), 0x2000000u);
        EXPECT_EQ(word(rec(8) + 0x74), static_cast<uint32_t>(static_cast<int16_t>(
                                           trig::atan2(static_cast<int32_t>(word(p + 0x18) - word(q + 0x18)),
                                                       static_cast<int32_t>(word(p + 0x20) - word(q + 0x20))))));
        ASSERT_EQ(count(kEffect), 1);
        EXPECT_EQ(of(kEffect)[0].a1, 0xF7u);
    }
}

TEST_F(Lob, TwoCharactersInReachBothCountTheSecondsAimStays) {
    character(0, 0x900, 0);
    character(1, -0x100, 0x300);
    set_byte(kCharCount, 2);
    uint32_t p = lurking(3);
    set_word(rec(0) + 0x18, 0x5000);  // out of reach: character 1 alone
    frame(p);
    const uint32_t heading = word(rec(8) + 0x74), vx = word(p + 0x24), vz = word(p + 0x2C);
    EXPECT_EQ(half(p + 0x44), 2u);
    calls.clear();
    p = lurking(3);
    set_word(rec(0) + 0x18, 0x200);
    frame(p);
    EXPECT_EQ(sounds(), (std::vector<uint32_t>{0x10B2, 0x10B2}));
    EXPECT_EQ(count(kEffect), 2);
    EXPECT_EQ(half(p + 0x44), 3u);
    EXPECT_EQ(word(rec(8) + 0x74), heading);
    EXPECT_EQ(word(p + 0x24), vx);
    EXPECT_EQ(word(p + 0x2C), vz);
}

TEST_F(Lob, NoCharactersMeansLurkingForEver) {
    const uint32_t p = lurking(3);
    for (int f = 0; f < 100; ++f) frame(p);
    EXPECT_EQ(half(p + 0x44), 1u);
    EXPECT_EQ(count(kAudio), 0);
}

TEST_F(Lob, TheWaitCountsDownThroughTheWrap) {
    const uint32_t p = lurking(3);
    character(0, 0, 0);
    set_byte(kCharCount, 1);
    set_half(p + 0x50, 0x8001);
    frame(p);
    EXPECT_EQ(half(p + 0x50), 0x8000u);
    frame(p);
    EXPECT_EQ(half(p + 0x50), 0x7FFFu);
    for (int f = 0; f < 0x7FFF; ++f) frame(p);
    EXPECT_EQ(half(p + 0x50), 0u);
    EXPECT_EQ(half(p + 0x44), 1u);
    frame(p);
    EXPECT_EQ(half(p + 0x44), 2u);
}

TEST_F(Lob, TheDropEndsOnTheGroundWhateverItTouches) {
    const uint32_t p = lurking(3);
    character(0, 0x300, 0);
    set_byte(kCharCount, 1);
    frame(p);
    ASSERT_EQ(half(p + 0x44), 2u);
    touched = 2;
    int f = 0;
    while (half(p + 0x42) == 18 && f < 50) {
        frame(p);
        ++f;
    }
    EXPECT_EQ(f, 5);  // 0x200 a frame from -0xA00 to the ground level -0x100
    EXPECT_EQ(half(p + 0x42), 3u);
    EXPECT_EQ(word(p + 0x24) | word(p + 0x2C), 0u);
    EXPECT_EQ(word(p + 0x28), 0x2000000u);
    for (const Call& c : of(kMoveContact)) EXPECT_EQ(c.a2, 0u);
    // Already on the ground: one step, and let go.
    calls.clear();
    const uint32_t q = lurking(4);
    set_half(q + 0x44, 7);
    set_halves(q + 0x1E, {-0x80});
    frame(q);
    EXPECT_EQ(count(kMoveContact), 1);
    EXPECT_EQ(half(q + 0x42), 3u);
}

TEST_F(Lob, SplitEntriesEnteredAlone) {
    // The delay slot alone: the x velocity stored, the cosine not called,
    // the z velocity from the v0 and s1 it finds; then the step, the draw
    // and the lurk, out through the epilogue.
    uint32_t p = lurking(4);
    set_half(p + 0x50, 3);
    set_word(rec(8) + 0x74, 0x345);
    open_pounce_frame();
    ctx.gpr[PSX_REG_S0] = 0x345;
    ctx.gpr[PSX_REG_S1] = static_cast<uint32_t>(-0x200);
    ctx.gpr[PSX_REG_S2] = p;
    ctx.gpr[kRegS3] = rec(8);
    ctx.gpr[PSX_REG_V0] = 0x1234;
    randoms = {0x40};
    calls.clear();
    enter(kDelaySlot);
    EXPECT_EQ(word(p + 0x24), 0x1234u);
    EXPECT_EQ(sword(p + 0x2C), 0x1234 * -0x200);
    EXPECT_EQ(count(kCosine), 0);
    EXPECT_EQ(count(kRandom), 1);
    EXPECT_EQ(word(rec(8) + 0x74), (0x345u - 0x100u + 0x40u) & 0xFFFu);
    EXPECT_EQ(half(p + 0x50), 2u);
    expect_frame_closed();
    // The drop: with s0 not negative it lets go at once, above the ground
    // or not; with the part's address there the height decides.
    for (uint32_t s0 : {0x00001234u, 0x80150000u}) {
        p = lurking(3);
        set_half(p + 0x44, 2);
        set_word(p + 0x24, 0x5000);
        open_pounce_frame();
        ctx.gpr[PSX_REG_S0] = s0;
        ctx.gpr[PSX_REG_S2] = p;
        ctx.gpr[kRegS3] = rec(8);
        calls.clear();
        ctx.gpr[PSX_REG_A0] = rec(8);
        enter(kDrop);
        ASSERT_EQ(count(kMoveContact), 1);
        EXPECT_EQ(of(kMoveContact)[0].a0, rec(8));
        EXPECT_EQ(half(p + 0x42), s0 < 0x80000000u ? 3u : 18u);
        EXPECT_EQ(word(p + 0x24), s0 < 0x80000000u ? 0u : 0x5000u);
        expect_frame_closed();
    }
    // The state store and the epilogue.
    p = lurking(3);
    open_pounce_frame();
    ctx.gpr[PSX_REG_S2] = p;
    ctx.gpr[PSX_REG_V0] = 0x10007;
    enter(kStoreState);
    EXPECT_EQ(half(p + 0x42), 7u);
    expect_frame_closed();
    open_pounce_frame();
    enter(kEpilogue);
    expect_frame_closed();
}

TEST_F(Lob, SplitEntriesAloneResumeToTheSameResult) {
    struct Case {
        uint32_t entry, s0;
        uint16_t sub;
    };
    for (const Case& k : {Case{kDelaySlot, 0x345, 1}, Case{kLurk, 0, 1}, Case{kDrop, 0x1234, 2},
                          Case{kDrop, 0x80150000u, 2}, Case{kStoreState, 0, 1}, Case{kEpilogue, 0, 1}}) {
        SCOPED_TRACE(k.entry);
        auto run = [&](bool switching) {
            calls.clear();
            next_node = 0;
            randoms = {0x40};
            for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, 0);
            const uint32_t p = lurking(4);
            set_half(p + 0x44, k.sub);
            character(0, 0x100, 0);
            set_byte(kCharCount, 1);
            open_pounce_frame();
            ctx.gpr[PSX_REG_S0] = k.s0;
            ctx.gpr[PSX_REG_S1] = static_cast<uint32_t>(-0x200);
            ctx.gpr[PSX_REG_S2] = p;
            ctx.gpr[kRegS3] = rec(8);
            ctx.gpr[PSX_REG_V0] = 3;
            ctx.gpr[PSX_REG_A0] = rec(8);
            for (int r : {PSX_REG_A1, PSX_REG_A2, PSX_REG_A3}) ctx.gpr[r] = 0;
            if (switching) {
                const SwitchedCall c = switching_call(k.entry, rec(8));
                EXPECT_TRUE(c.returned) << c.fatal;
                EXPECT_FALSE(c.switches.empty());
            } else {
                enter(k.entry);
            }
            expect_frame_closed();
            return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
        };
        const auto plain = run(false);
        const auto switched = run(true);
        EXPECT_EQ(plain.first, switched.first);
        EXPECT_TRUE(plain.second == switched.second);
    }
}

TEST_F(Lob, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        calls.clear();
        next_node = 0;
        randoms.clear();
        for (uint32_t k = 0; k < 200; ++k) randoms.push_back((k * 0x1357) & 0x7FFF);
        for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        character(0, 0x300, -0x200);
        character(1, -0x400, 0x100);
        set_byte(kCharCount, 2);
        touching = {{rec(1), 1}};
        target = 0;
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
            return run_as(switching, routine, a0, a1, a2, a3);
        };
        for (uint32_t kind : {0u, 1u, 2u, 3u, 4u}) {
            const uint32_t r = rec(8 + kind), p = give_part(8 + kind, 2, 2);
            set_half(r + 0x64, 0x100);
            set_half(r + 0x66, 0x100);
            set_word(r + 0x18, 0x100 * kind);
            set_halves(p + 0x1A, {static_cast<int>(0x100 * kind)});
            set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
            run(kLaunch, r, p, rec(0), 0x2C0 * kind);
            set_half(p + 0x42, 18);
            set_word(p + 0x5C, kind);
        }
        for (int f = 0; f < 90; ++f) {
            touched = f == 40 ? 5u : 0xFFFFFFFFu;
            if (f == 60) {  // the wanderer is met
                set_word(rec(1) + 0x18, word(rec(12) + 0x18));
                set_word(rec(1) + 0x20, word(rec(12) + 0x20));
            }
            for (uint32_t kind = 0; kind < 5; ++kind) {
                const uint32_t p = word(rec(8 + kind) + 0x54);
                if (half(p + 0x42) == 18) run(kFlight, rec(8 + kind), p, kind);
            }
        }
        for (uint32_t kind = 0; kind < 5; ++kind) EXPECT_NE(half(word(rec(8 + kind) + 0x54) + 0x42), 18u) << kind;
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_GT(plain.first, 300u);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(Lob, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x40CA4);
    for (int round = 0; round < 60; ++round) {
        for (uint32_t a = rec(4); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        for (uint32_t i = 0; i < 4; ++i) {
            for (uint32_t o = 0; o < 0x54; ++o) set_byte(rec(i) + o, static_cast<uint8_t>(rng()));
            set_word(rec(i) + 0x54, rng() & 1 ? kNodes + 0xCC * (901 + i) : 0);
        }
        set_byte(kCharCount, static_cast<uint8_t>(rng() % 6));
        const uint32_t p = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(p + o, static_cast<uint8_t>(rng()));
        const uint32_t r = rec(4 + rng() % 48);
        set_word(r + 0x54, p);
        target = rng();
        touched = rng() % 3 == 0 ? rng() % 52 : 0xFFFFFFFFu;
        randoms = {static_cast<uint32_t>(rng() & 0x7FFF)};
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng() % 7);
        call_routine(kLaunch, r, p, rec(rng() % 4), rng());
        call_routine(kFlight, r, p, rng() % 7);
        call_routine(kPounce, r, p, rng() % 6);
        call_routine(kPounceLaunch, r, p, 0, rng());
    }
}

}  // namespace
}  // namespace Tamarind::test

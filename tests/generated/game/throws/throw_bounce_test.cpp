// The bouncing throw on synthetic records: its launches by kind, the
// bounces of kinds 0..2 on the ground and on records with their target
// searches, sounds and limits, and kind 3 carrying its thrower until the
// catch; every callee outside a logged stand-in (the sprite form of kind 4
// the real one over a stand-in texture page).
#include <gtest/gtest.h>

#include <random>

#include "throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x8003C458u, kBounce = 0x8003C574u;
constexpr uint32_t kSpriteBounce = 0x8003CB5Cu, kOrient = 0x80038F34u, kMotionSelect = 0x8002F6C0u;
constexpr uint32_t kTypeCount = 0x80039DA8u, kHoldPoint = 0x8003814Cu;
constexpr uint32_t kKindEffects = 0x80078CD4u, kSounds = 0x8009DD64u, kRest = 0x800787C4u;

class Bouncing : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        for (uint32_t t : {kOrient, kMotionSelect, kTypeCount, kHoldPoint, kSpriteBounce, kCoordSetup}) model(t, {});
        model(kMoveContact, [this](CPUState& c) {
            set_half(c.gpr[PSX_REG_A1] + 0x1E, static_cast<uint16_t>(next_y));
            c.gpr[PSX_REG_V0] = hit;
        });
        model(kViewCone, [this](CPUState& c) { c.gpr[PSX_REG_V0] = target; });
        model(kNearest, [this](CPUState& c) { c.gpr[PSX_REG_V0] = target; });
        model(kHeadingTo, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0xFFFF0500u; });
        for (uint32_t k = 0; k < 8; ++k) set_byte(kKindEffects + k, static_cast<uint8_t>(k + 1));
        set_halves(kSounds, {0x1101, 0x1102, 0x1103});
        for (uint32_t t = 0; t < 8; ++t) set_half(kRest + 2 * t, static_cast<uint16_t>(-0x30 - t));
    }
    // Object record 8 (type 2) launched with the kind by character 1.
    uint32_t launched(uint32_t kind, uint32_t h = 0x240) {
        const uint32_t p = give_part(8, 2, 2);
        set_half(rec(8) + 0x64, 0x40);
        set_byte(rec(8) + 0x6D, 2);
        set_word(p + 0x5C, kind);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        call_routine(kLaunch, rec(8), p, rec(1), h);
        set_half(p + 0x42, 13);
        return p;
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kAudio)) out.push_back(c.a0);
        return out;
    }

    int next_y = -0x100;
    uint32_t hit = 0xFFFFFFFFu, target = 8;
};

TEST_F(Bouncing, LaunchByKind) {
    for (uint32_t kind : {0u, 2u}) {
        calls.clear();
        const uint32_t p = launched(kind);
        EXPECT_EQ(word(rec(8) + 0x70), 0x500000u);
        EXPECT_EQ(word(rec(8) + 0x74), 0x240u);
        EXPECT_EQ(sword(p + 0x24), -trig::sine(0x240) * 1280);
        EXPECT_EQ(sword(p + 0x2C), -trig::cosine(0x240) * 1280);
        EXPECT_EQ(word(p + 0x28), 0x1400000u);
        ASSERT_EQ(count(kEffect), 1);
        EXPECT_EQ(of(kEffect)[0].a1, 0xF1u + kind);
        EXPECT_EQ(of(kEffect)[0].a2, 1u);
        EXPECT_TRUE(sounds().empty());
    }
    calls.clear();
    const uint32_t thrower = give_part(1, 0, 0x1F);
    uint32_t p = launched(3);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1072});
    EXPECT_EQ(word(rec(8) + 0x70), 0xC00000u);
    EXPECT_EQ(sword(p + 0x24), -trig::sine(0x240) * 3072);
    EXPECT_EQ(word(p + 0x28), 0xFEB00000u);
    EXPECT_EQ(half(p + 0x0E), 2u);
    EXPECT_EQ(of(kEffect)[0].a1, 0xF5u);
    EXPECT_EQ(half(thrower + 0x42), 0x16u);
    ASSERT_EQ(count(kMotionSelect), 1);
    EXPECT_EQ(of(kMotionSelect)[0].a0, rec(1));
    EXPECT_EQ(of(kMotionSelect)[0].a1, 0u);

    calls.clear();
    p = give_part(8, 6, 2);
    set_half(p + 0x0E, 0x0101);
    set_word(p + 0x24, 0x1234);
    set_word(ctx.gpr[PSX_REG_SP] + 0x10, 4);
    call_routine(kLaunch, rec(8), p, rec(1), 0x240);
    ASSERT_EQ(count(kTypeCount), 1);
    EXPECT_EQ(of(kTypeCount)[0].a0, 6u);
    EXPECT_EQ(byte(p + 0x30), 0x60u);
    EXPECT_EQ(byte(p + 0x31), 0x30u);
    EXPECT_EQ(half(rec(8) + 0x64), 0x260u);
    EXPECT_EQ(half(rec(8) + 0x66), 0x4C0u);
    EXPECT_EQ(half(rec(8) + 0x68), 0x260u);
    EXPECT_EQ(half(p + 0x52), 0x14u);
    EXPECT_EQ(half(p + 0x0E), 0x0112u);
    EXPECT_EQ(word(p + 0x24), 0x1234u);
    EXPECT_EQ(word(p + 0x28), 0x1400000u);
    EXPECT_EQ(word(rec(8) + 0x74), 0x240u);
}

TEST_F(Bouncing, GroundBouncesUntilTheKindsLimit) {
    // kind, the touch that ends the throw, the last count served by the cone
    struct Case {
        uint32_t kind;
        int last, cone;
        uint32_t up;
    } cases[] = {{0, 5, 4, 0xFEB00000u}, {1, 7, 4, 0xFEB00000u}, {2, 7, 2, 0xFF040000u}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        calls.clear();
        const uint32_t p = launched(k.kind);
        next_y = -0x100;
        call_routine(kBounce, rec(8), p, k.kind);  // in the air: no touch
        EXPECT_TRUE(sounds().empty());
        EXPECT_EQ(word(p + 0x28), 0x1400000u);
        next_y = -0x40;  // on the ground line
        int frames = 1;
        while (half(p + 0x42) == 13 && frames < 20) {
            call_routine(kBounce, rec(8), p, k.kind);
            ++frames;
            EXPECT_EQ(sword(rec(8) + 0x1C), -0x32);
            EXPECT_EQ(shalf(p + 0x1E), -0x32);
        }
        EXPECT_EQ(frames - 1, k.last);
        EXPECT_EQ(half(p + 0x42), 3u);
        EXPECT_EQ(count(kViewCone), k.cone);
        EXPECT_EQ(count(kNearest), k.last - k.cone);
        EXPECT_EQ(sounds(), std::vector<uint32_t>(k.last - 1, 0x1101u + k.kind));
        EXPECT_EQ(count(kEffect2), frames);
        EXPECT_EQ(of(kEffect2)[0].a1, 0xF1u + k.kind);
        EXPECT_EQ(word(p + 0x24) | word(p + 0x28) | word(p + 0x2C), 0u);
        EXPECT_EQ(word(rec(8) + 0x70), 0x500000u);
    }
}

TEST_F(Bouncing, ABounceTurnsAtTheTarget) {
    const uint32_t p = launched(1, 0x100);
    next_y = -0x40;
    target = 8;  // nothing found: the heading stays
    call_routine(kBounce, rec(8), p, 1);
    EXPECT_EQ(count(kHeadingTo), 0);
    EXPECT_EQ(half(rec(8) + 0x5A), 0x500u);
    EXPECT_EQ(sword(p + 0x24), trig::sine(0x100) * -0x500);
    EXPECT_EQ(byte(rec(8) + 0x6D), 0u);
    EXPECT_EQ(of(kViewCone)[0].a1, 0x100u);
    target = 2;
    call_routine(kBounce, rec(8), p, 1);
    ASSERT_EQ(count(kHeadingTo), 1);
    EXPECT_EQ(of(kHeadingTo)[0].a1, rec(2));
    EXPECT_EQ(word(rec(8) + 0x74), 0x500u);
    EXPECT_EQ(half(rec(8) + 0x5A), 0x900u);
    EXPECT_EQ(sword(p + 0x2C), trig::cosine(0x500) * -0x500);
}

TEST_F(Bouncing, LandingOnRecordsAndTouchingObjects) {
    // A character at y -0x10 with offset 0x20 and height 0x100: the object
    // is put on top of it whatever the heights; kind 0 stops there.
    for (uint32_t kind : {0u, 1u}) {
        SCOPED_TRACE(kind);
        calls.clear();
        const uint32_t p = launched(kind);
        give_part(2, 0, 1);
        set_word(rec(2) + 0x1C, static_cast<uint32_t>(-0x10));
        set_halves(rec(2) + 0x64, {0x20, 0x100});
        set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x1000));
        hit = 2;
        next_y = -0x400;
        call_routine(kBounce, rec(8), p, kind);
        EXPECT_EQ(sword(rec(8) + 0x1C), -0x10 + 0x20 - (0x40 + 0x100));
        EXPECT_EQ(half(p + 0x52), 1u);
        EXPECT_EQ(half(p + 0x42), kind == 0 ? 3u : 13u);
        EXPECT_EQ(word(p + 0x28), kind == 0 ? 0u : 0xFEB00000u);
        EXPECT_EQ(count(kAudio), kind == 0 ? 0 : 1);
    }
    // An object hit from the side: no bounce, but a moving one ends the throw.
    for (uint16_t state : {uint16_t{0}, uint16_t{2}}) {
        calls.clear();
        const uint32_t p = launched(1);
        give_part(20, 1, state);
        set_word(rec(20) + 0x1C, 0);
        set_halves(rec(20) + 0x64, {0x40, 0x80});
        set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x50));
        hit = 20;
        next_y = -0x100;
        call_routine(kBounce, rec(8), p, 1);
        EXPECT_EQ(sword(rec(8) + 0x1C), -0x50);
        EXPECT_EQ(half(p + 0x52), state ? 7u : 0u);
        EXPECT_EQ(half(p + 0x42), state ? 3u : 13u);
        EXPECT_EQ(count(kAudio), 0);
    }
}

TEST_F(Bouncing, KindThreeCarriesItsThrowerUntilTheCatch) {
    const uint32_t q = give_part(1, 0, 0x1F);
    set_word(q + 0x1C, static_cast<uint32_t>(-0x80) << 16);
    const uint32_t p = launched(3);
    calls.clear();
    model(kMoveContact, [this](CPUState& c) {
        const uint32_t r = c.gpr[PSX_REG_A0], n = c.gpr[PSX_REG_A1];
        set_word(r + 0x18, word(r + 0x18) + 0x10);
        set_word(r + 0x20, word(r + 0x20) - 0x08);
        set_word(n + 0x28, word(n + 0x28) + 0x1C0000);
    });
    int32_t y = -0x80 << 16;
    int frames = 0;
    while (half(p + 0x42) == 13 && frames < 100) {
        const int32_t vy = sword(p + 0x28) + 0x1C0000;
        call_routine(kBounce, rec(8), p, 3);
        ++frames;
        y += vy - 0x1C0000;
        if (half(p + 0x42) == 13) {
            EXPECT_EQ(sword(q + 0x1C), y);
            EXPECT_EQ(sword(rec(1) + 0x1C), y >> 16);
            EXPECT_EQ(shalf(q + 0x1A), sword(rec(8) + 0x18));
            EXPECT_EQ(sword(rec(1) + 0x20), sword(rec(8) + 0x20));
        }
    }
    EXPECT_EQ(half(p + 0x42), 1u);
    EXPECT_EQ(half(q + 0x42), 3u);
    EXPECT_EQ(word(rec(1) + 0x1C), 0u);
    EXPECT_EQ(half(q + 0x1E), 0u);
    EXPECT_EQ(word(rec(1) + 0x78), rec(8));
    EXPECT_EQ(word(rec(8) + 0x78), rec(1));
    ASSERT_EQ(count(kCoordSetup), 1);
    EXPECT_EQ(of(kCoordSetup)[0].a0, rec(1));
    EXPECT_EQ(of(kCoordSetup)[0].a1, rec(8));
    EXPECT_EQ(of(kHoldPoint)[0].a1, rec(1));

    const uint32_t p2 = launched(3);
    set_half(q + 0x42, 5);
    set_word(p2 + 0x24, 0x777);
    call_routine(kBounce, rec(8), p2, 3);
    EXPECT_EQ(half(p2 + 0x42), 3u);
    EXPECT_EQ(half(p2 + 0x0E), 0u);
    EXPECT_EQ(word(p2 + 0x24), 0x777u);
}

class SpriteBounce : public Bouncing {
protected:
    void SetUp() override {
        Bouncing::SetUp();
        unstub(kSpriteBounce);
        model(kShrink, {});
        owner = give_part(1, 0, 0);
        set_word(rec(1) + 0x18, 0x12400);  // only the low halves are read
        set_word(rec(1) + 0x20, 0x300);
        set_word(rec(3) + 0x18, 0x2000);
        set_word(rec(3) + 0x20, static_cast<uint32_t>(-0x100));
        p = give_part(8, 1, 13);
        set_half(rec(8) + 0x64, 0x260);
        set_byte(rec(8) + 0x6D, 2);
        set_byte(rec(8) + 0x6E, 2);
        set_word(rec(8) + 0x74, 0xABCD0200u);
        set_word(rec(8) + 0x70, 0x500000);
        set_word(p + 0x28, 0x1400000);
        set_word(p + 0x1C, static_cast<uint32_t>(-0x600) << 16);
        set_half(p + 0x52, 0x14);
        set_half(rec(8) + 0x66, 0x4C0);
        set_word(p + 0x24, 0x111);
    }
    void frame() { call_routine(kBounce, rec(8), p, 4); }
    uint32_t owner = 0, p = 0;
    static constexpr uint32_t kShrink = 0x80039C70u;
};

TEST_F(SpriteBounce, StaysInFrontOfItsReference) {
    scan_result = 0xFFFFFFFFu;
    frame();
    const int32_t x = static_cast<int16_t>(0x2400 - ((trig::sine(0x200) * 1000) >> 12));
    const int32_t z = static_cast<int16_t>(0x300 - ((trig::cosine(0x200) * 1000) >> 12));
    EXPECT_EQ(sword(rec(8) + 0x18), x);
    EXPECT_EQ(shalf(p + 0x1A), x);
    EXPECT_EQ(sword(rec(8) + 0x20), z);
    EXPECT_EQ(shalf(p + 0x22), z);
    EXPECT_EQ(word(p + 0x24) | word(p + 0x2C) | word(rec(8) + 0x70), 0u);
    EXPECT_EQ(sword(p + 0x1C), (-0x600 << 16) + 0x1400000);
    EXPECT_EQ(sword(rec(8) + 0x1C), -0x600 + 0x140);
    EXPECT_EQ(count(kAudio), 0);
    EXPECT_EQ(word(p + 0x28), 0x1400000u + 0x1C0000u);
    EXPECT_EQ(of(kScan)[0].a0, rec(8));
    // The owner bound to another record: the owner's link is followed.
    set_word(rec(1) + 0x48, 0x80100000u);
    set_word(rec(1) + 0x78, rec(3));
    frame();
    EXPECT_EQ(sword(rec(8) + 0x18), static_cast<int16_t>(0x2000 - ((trig::sine(0x200) * 1000) >> 12)));
    EXPECT_EQ(sword(rec(8) + 0x20), static_cast<int16_t>(-0x100 - ((trig::cosine(0x200) * 1000) >> 12)));
}

TEST_F(SpriteBounce, TwentyBouncesThenItShrinks) {
    int frames = 0;
    while (half(p + 0x44) == 0 && frames < 400) {
        frame();
        ++frames;
        if (count(kAudio) > 0 && sword(rec(8) + 0x1C) == -0x260) { EXPECT_EQ(word(p + 0x28), 0xFF200000u); }
    }
    EXPECT_EQ(count(kAudio), 20);
    EXPECT_EQ(of(kAudio)[0].a0, 0x1073u);
    EXPECT_EQ(half(p + 0x52), 0u);
    EXPECT_EQ(half(p + 0x44), 1u);
    EXPECT_EQ(count(kShrink), 0);
    frame();
    EXPECT_EQ(half(rec(8) + 0x66), 0u);
    ASSERT_EQ(count(kShrink), 1);
    EXPECT_EQ(of(kShrink)[0].a2, 4u);
}

TEST_F(SpriteBounce, ContactsWithCharactersAndObjects) {
    // A character: the hit, the phase raised, on the ground or not; with the
    // last bounce in the same frame the phase goes to 2.
    scan_result = 3;
    frame();
    ASSERT_EQ(count(kHit), 1);
    EXPECT_EQ(of(kHit)[0].a1, 3u);
    EXPECT_EQ(half(p + 0x44), 1u);
    set_half(p + 0x44, 0);
    set_half(p + 0x52, 1);
    set_word(p + 0x1C, 0);
    frame();
    EXPECT_EQ(half(p + 0x44), 2u);
    // Objects: left alone when lying still or thrown by the same thrower.
    struct Case {
        uint16_t state;
        uint8_t thrower;
        bool stopped;
    } cases[] = {{0, 3, false}, {2, 2, false}, {2, 3, true}};
    for (const Case& k : cases) {
        set_half(p + 0x44, 0);
        set_half(p + 0x52, 9);
        const uint32_t q = give_part(30, 1, k.state);
        set_byte(rec(30) + 0x6E, k.thrower);
        set_word(q + 0x24, 0x10);
        set_word(q + 0x28, 0x20);
        set_word(q + 0x2C, 0x30);
        set_word(rec(30) + 0x70, 0x40);
        scan_result = 30;
        frame();
        EXPECT_EQ(word(q + 0x24), k.stopped ? 0u : 0x10u);
        EXPECT_EQ(word(q + 0x2C), k.stopped ? 0u : 0x30u);
        EXPECT_EQ(word(rec(30) + 0x70), k.stopped ? 0u : 0x40u);
        EXPECT_EQ(word(q + 0x28), 0x20u);
        EXPECT_EQ(half(p + 0x44), 0u);
    }
}

TEST_F(Bouncing, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        calls.clear();
        next_node = 0;
        for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
            return run_as(switching, routine, a0, a1, a2, a3);
        };
        const uint32_t q = give_part(1, 0, 0x1F);
        set_word(q + 0x1C, 0xFFF00000u);
        for (uint32_t kind : {1u, 3u, 4u}) {
            unstub(kSpriteBounce);
            model(0x80039C70u, {});
            const uint32_t p = give_part(8, 2, 2);
            set_half(rec(8) + 0x64, 0x40);
            set_byte(rec(8) + 0x6D, 2);
            set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
            run(kLaunch, rec(8), p, rec(1), 0x321);
            for (int f = 0; f < 9; ++f) {
                next_y = f % 2 ? -0x40 : -0x100;
                target = f % 3 ? 8 : 2;
                run(kBounce, rec(8), p, kind);
            }
        }
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(Bouncing, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x3C574);
    for (int round = 0; round < 40; ++round) {
        for (uint32_t a = rec(0); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t p = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(p + o, static_cast<uint8_t>(rng()));
        const uint32_t r = rec(4 + rng() % 48);
        set_word(r + 0x54, p);
        hit = rng() % 3 ? rng() % 60 : rng();
        target = rng() % 3 ? rng() % 52 : rng();
        next_y = static_cast<int>(rng() % 0x200) - 0x100;
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng() % 6);
        call_routine(kLaunch, r, p, rec(rng() % 4), rng());
        call_routine(kBounce, r, p, rng() % 6);
        unstub(kSpriteBounce);
        model(0x80039C70u, {});
        scan_result = rng() % 3 ? rng() % 60 : rng();
        call_routine(kSpriteBounce, r, p, 4);
    }
}

}  // namespace
}  // namespace Tamarind::test

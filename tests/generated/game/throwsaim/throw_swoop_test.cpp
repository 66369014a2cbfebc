// The swooping throw on synthetic records: the launch by kind, the climb,
// hang and swoop to rest through the real motion steps, spin, heading and
// turn; kind 3's model circling its thrower; kind 4's bomber with its
// hover and three homing drops (nearest-character search, contact scans
// and tests, model calls, matrix, audio, effects, hits and release logged
// stand-ins).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kLaunch = 0x8003E104u, kFlight = 0x8003E210u, kCircleLaunch = 0x8003E55Cu;
constexpr uint32_t kCircle = 0x8003E5FCu, kBomberLaunch = 0x8003E7ECu, kBomber = 0x8003E880u;
constexpr uint32_t kDrop = 0x8003EA8Cu, kModel = 0x8003EBB8u, kTypeCount = 0x80039DA8u;

class Swooping : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        for (uint32_t t : {kTypeCount, kMapModel, kLinkModel, kCoordSetup}) model(t, {});
        model(kNearest, [this](CPUState& c) { c.gpr[PSX_REG_V0] = target == kSelf ? byte(c.gpr[PSX_REG_A0] + 0x60) : target; });
    }
    // Object record 8 (type 2, ground offset 0x40, at y -0x200) thrown by
    // character 1 (heading 0x345) with the kind and heading h.
    uint32_t launched(uint32_t kind, uint32_t h = 0x400, int y = -0x200) {
        const uint32_t p = give_part(8, 2, 2);
        set_half(rec(8) + 0x64, 0x40);
        set_word(rec(8) + 0x18, 0x300);
        set_word(rec(8) + 0x1C, static_cast<uint32_t>(y));
        set_word(rec(8) + 0x20, 0x100);
        set_halves(p + 0x1A, {0x300});
        set_halves(p + 0x1E, {y});
        set_halves(p + 0x22, {0x100});
        set_byte(rec(8) + 0x6D, 2);
        set_byte(rec(8) + 0x6E, 2);
        set_half(rec(1) + 0x5A, 0x345);
        set_word(rec(1) + 0x18, 0x1000);
        set_word(rec(1) + 0x20, static_cast<uint32_t>(-0x2000));
        set_word(p + 0x5C, kind);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        call_routine(kLaunch, rec(8), p, rec(1), h);
        set_half(p + 0x42, 15);
        return p;
    }
    void step(uint32_t r, uint32_t kind) { call_routine(kFlight, r, word(r + 0x54), kind); }
    // Character c with a first part at (x, z), touched by the contact test
    // when touch is set.
    void character(uint32_t c, int x, int z, bool touch = false) {
        give_part(c, 0, 0);
        set_word(rec(c) + 0x18, static_cast<uint32_t>(x));
        set_word(rec(c) + 0x20, static_cast<uint32_t>(z));
        set_half(rec(c) + 0x66, 0x200);
        if (touch) touching[rec(c)] = 1;
    }
    std::vector<uint32_t> sounds() const {
        std::vector<uint32_t> out;
        for (const Call& c : of(kAudio)) out.push_back(c.a0);
        return out;
    }

    static constexpr uint32_t kSelf = 0xFFFFu;
    uint32_t target = 2;
};

TEST_F(Swooping, LaunchByKind) {
    for (uint32_t kind : {0u, 1u, 2u, 6u}) {
        SCOPED_TRACE(kind);
        calls.clear();
        const uint32_t p = launched(kind, 0x400, kind == 1 ? 0 : -0x200);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1088});
        EXPECT_EQ(word(rec(8) + 0x70), 0x1680000u);
        EXPECT_EQ(word(rec(8) + 0x74), 0x400u);
        EXPECT_EQ(word(p + 0x28), kind == 2 ? 0xFFE00000u : 0xFFC80000u);
        EXPECT_EQ(shalf(p + 0x1E), kind == 1 ? -0x40 : -0x200);  // on the ground at the least
        EXPECT_EQ(sword(rec(8) + 0x1C), kind == 1 ? -0x40 : -0x200);
        ASSERT_EQ(count(kEffect), 1);
        EXPECT_EQ(std::vector<uint32_t>({of(kEffect)[0].a0, of(kEffect)[0].a1, of(kEffect)[0].a2}),
                  std::vector<uint32_t>({rec(8), 0xFFu, 2u}));
        EXPECT_EQ(count(kTypeCount), 0);
    }
}

TEST_F(Swooping, KindThreeCirclesWithAModel) {
    const uint32_t p = launched(3, 0x400, 0);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1089});
    EXPECT_EQ(of(kTypeCount)[0].a0, 2u);
    EXPECT_EQ(of(kEffect)[0].a1, 0xFFu);
    EXPECT_EQ(word(rec(8) + 0x74), static_cast<uint32_t>(-0x345));
    EXPECT_EQ(half(p + 0x50), 300u);
    EXPECT_EQ(half(p + 0x0E) & 0x12u, 0x12u);
    // the model set-up, with the ground offset it gives
    EXPECT_EQ(half(p + 0x0C), 1u);
    EXPECT_EQ(of(kMapModel)[0].a0, 0x800836C0u);
    EXPECT_EQ(std::vector<uint32_t>({of(kLinkModel)[0].a0, of(kLinkModel)[0].a1, of(kLinkModel)[0].a2}),
              std::vector<uint32_t>({0x800836C8u, p + 0x68, 0u}));
    EXPECT_EQ(std::vector<uint32_t>({of(kCoordSetup)[0].a0, of(kCoordSetup)[0].a1}),
              std::vector<uint32_t>({rec(8), p + 0x7C}));
    EXPECT_EQ(word(p + 0x78), rec(8));
    EXPECT_EQ(word(p + 0x6C), p + 0x7C);
    EXPECT_EQ(half(p + 0x4A) & 0x4000u, 0x4000u);
    EXPECT_EQ(byte(rec(8) + 0x63), 0xD0u);
    EXPECT_EQ(half(rec(8) + 0x64), 0x130u);
    EXPECT_EQ(half(rec(8) + 0x66), 0x260u);
    EXPECT_EQ(half(rec(8) + 0x68), 0x130u);
    EXPECT_EQ(half(kObjSides + 8 * 4), 0x64u);
    EXPECT_EQ(half(kObjSides + 8 * 4 + 2), 0x1Eu);
    EXPECT_EQ(shalf(p + 0x1E), -0x130);  // clamped to the model's ground offset
}

TEST_F(Swooping, KindFourBecomesASpriteBomber) {
    const uint32_t p = launched(4, 0x400, -0x20);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{0x1088});
    EXPECT_EQ(of(kTypeCount)[0].a0, 2u);
    EXPECT_EQ(word(rec(8) + 0x70), 0x1680000u);
    EXPECT_EQ(word(p + 0x28), 0xFFC80000u);
    EXPECT_EQ(half(p + 0x16), 0xFFu);
    EXPECT_EQ(half(p + 0x0C), 1u);
    EXPECT_EQ(half(p + 0x0E) & 2u, 2u);
    EXPECT_EQ(shalf(p + 0x1E), -0x40);  // clamped with the offset before the sprite set-up
    EXPECT_EQ(half(rec(8) + 0x64), 0x130u);
    EXPECT_EQ(count(kEffect), 0);
}

TEST_F(Swooping, ClimbHangAndSwoopToRest) {
    struct Case {
        uint32_t kind;
        int hang;
    } cases[] = {{0, 15}, {1, 15}, {2, 8}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        calls.clear();
        character(2, 0x300 - 0x2000, 0x100);  // the target lies toward heading 0x400
        const uint32_t p = launched(k.kind, 0x400, -0x200);
        int frame = 0;
        while (half(p + 0x44) == 0 && frame < 100) {
            step(rec(8), k.kind);
            ++frame;
        }
        EXPECT_EQ(frame, 30);
        EXPECT_EQ(shalf(p + 0x1E), -0x200 - 30 * (k.kind == 2 ? 32 : 56));
        EXPECT_EQ(word(rec(8) + 0x70) | word(p + 0x24) | word(p + 0x2C), 0u);
        EXPECT_EQ(byte(rec(8) + 0x6D), 0u);  // the thrower is forgotten
        EXPECT_EQ(half(rec(8) + 0x58), 0x400u);
        EXPECT_EQ(half(rec(8) + 0x5C), (30 * 0x200) & 0xFFFF);
        EXPECT_EQ(count(kAudio), 1);
        int hang = 0;
        while (half(p + 0x44) == 1 && hang < 100) {
            step(rec(8), k.kind);
            ++hang;
        }
        EXPECT_EQ(hang, k.hang);
        EXPECT_EQ(sounds().back(), 0x108Au);
        EXPECT_EQ(word(rec(8) + 0x7C), 2u);
        EXPECT_EQ(word(rec(8) + 0x74), 0x400u);
        EXPECT_EQ(half(p + 0x44), 2u);
        const int32_t fall = sword(p + 0x28);
        EXPECT_GT(fall, k.kind == 2 ? 0x1FFFFF : 0x3FFFFF);
        // the target steps aside: kinds other than 0 steer after it
        set_word(rec(2) + 0x18, static_cast<uint32_t>(shalf(p + 0x1A)));
        set_word(rec(2) + 0x20, static_cast<uint32_t>(shalf(p + 0x22) + 0x3000));
        int swoop = 0;
        calls.clear();
        while (half(p + 0x42) == 15 && swoop < 200) {
            const int32_t y = shalf(p + 0x1E);
            step(rec(8), k.kind);
            ++swoop;
            if (swoop == 1) {
                EXPECT_EQ(word(rec(8) + 0x74), k.kind == 0 ? 0x400u : 0x466u);
            }
            if (half(p + 0x42) == 15) {
                EXPECT_EQ(shalf(p + 0x1E), y + (fall >> 16));
            }
        }
        EXPECT_EQ(half(p + 0x42), 3u);
        EXPECT_EQ(shalf(p + 0x1E), -0x40);
        EXPECT_EQ(sword(rec(8) + 0x1C), -0x40);
        EXPECT_EQ(word(rec(8) + 0x70), 0x180000u);  // 12 and then 24
        EXPECT_EQ(word(p + 0x24) | word(p + 0x28) | word(p + 0x2C), 0u);
        EXPECT_EQ(half(p + 0x0E) & 0x10u, 0u);
        EXPECT_EQ(half(rec(8) + 0x5C), 0u);
        EXPECT_EQ(half(rec(8) + 0x58), 0u);
        EXPECT_NE(half(rec(8) + 0x5A), 0u);  // the spin angle turned about y
        EXPECT_NEAR(static_cast<int>(word(rec(8) + 0x74)), k.kind == 0 ? 0x400 : 0x800, k.kind == 0 ? 0 : 0x10);
        EXPECT_EQ(count(kScan), k.kind == 2 ? 0 : swoop);  // kind 2 passes through objects
        set_word(rec(2) + 0x54, 0);
    }
}

TEST_F(Swooping, AContactEndsTheThrowAtOnce) {
    // climbing: the characters only
    character(3, 0x300, 0x100, true);
    uint32_t p = launched(0);
    step(rec(8), 0);
    EXPECT_EQ(half(p + 0x42), 3u);
    EXPECT_EQ(of(kHit)[0].a1, 3u);
    touching.clear();
    // hanging: any record
    p = launched(1);
    set_half(p + 0x44, 1);
    scan_result = 30;
    step(rec(8), 1);
    EXPECT_EQ(half(p + 0x42), 3u);
    EXPECT_EQ(of(kScan).back().a0, rec(8));
    scan_result = 0xFFFFFFFFu;
    // kind 2 swooping stops at a character only
    p = launched(2);
    set_half(p + 0x44, 2);
    scan_result = 30;
    step(rec(8), 2);
    EXPECT_EQ(half(p + 0x42), 15u);
}

TEST_F(Swooping, WithNobodyNearTheSwoopHeadsAlongZero) {
    target = kSelf;
    const uint32_t p = launched(1);
    set_half(p + 0x44, 1);
    set_word(rec(8) + 0x70, 0);
    set_word(p + 0x28, 0x3F0000);
    step(rec(8), 1);
    EXPECT_EQ(word(rec(8) + 0x7C), 8u);
    EXPECT_EQ(word(rec(8) + 0x74), 0u);
    set_word(rec(8) + 0x74, 0x100);
    step(rec(8), 1);
    EXPECT_EQ(word(rec(8) + 0x74), 0x9Au);  // steering back toward 0
    EXPECT_EQ(sword(p + 0x2C), trig::cosine(0x9A) * -(0xC0000 >> 12));
}

// ---- kind 3 ----

TEST_F(Swooping, TheCirclerOrbitsItsOwnerAndHovers) {
    const uint32_t p = launched(3, 0x400, -0x100);
    set_word(rec(8) + 0x1C, static_cast<uint32_t>(-0x100));
    const uint32_t owner = rec(1);  // owner byte 2
    std::vector<int32_t> ys;
    for (int frame = 1; frame <= 20; ++frame) {
        if (frame == 10) set_word(owner + 0x18, 0x1400);  // the owner moves: the orbit follows
        step(rec(8), 3);
        const int32_t a = static_cast<int16_t>(-0x345 + 0x100 * frame);
        const int32_t ox = static_cast<int16_t>(word(owner + 0x18)), oz = static_cast<int16_t>(word(owner + 0x20));
        EXPECT_EQ(sword(rec(8) + 0x18), static_cast<int16_t>(ox - ((trig::cosine(a) * 1000) >> 12))) << frame;
        EXPECT_EQ(sword(rec(8) + 0x20), static_cast<int16_t>(oz - ((trig::sine(a) * 1000) >> 12))) << frame;
        EXPECT_EQ(shalf(p + 0x1A), static_cast<int16_t>(sword(rec(8) + 0x18)));
        EXPECT_EQ(half(rec(8) + 0x5A), (0x200 * frame) & 0xFFFF);
        ys.push_back(sword(rec(8) + 0x1C));
        EXPECT_EQ(shalf(p + 0x1E), ys.back());
    }
    EXPECT_EQ(ys[0], -0x140);
    EXPECT_EQ(ys[4], -0x240);
    for (size_t f = 5; f < ys.size(); ++f) EXPECT_EQ(ys[f], f % 2 ? -0x280 : -0x240) << f;
    EXPECT_EQ(count(kMatrix), 20);
    EXPECT_EQ(of(kMatrix)[0].a0, rec(8) + 0x58);
    EXPECT_EQ(of(kMatrix)[0].a1, rec(8) + 4);
}

TEST_F(Swooping, TheCirclerLivesThreeHundredFrames) {
    const uint32_t p = launched(3);
    int calls_made = 0;
    while (word(rec(8) + 0x54) && calls_made < 400) {
        step(rec(8), 3);
        ++calls_made;
        if (calls_made == 300) {
            EXPECT_EQ(half(p + 0x44), 0u);
        }
        if (calls_made == 301) {
            EXPECT_EQ(half(p + 0x44), 1u);
        }
    }
    EXPECT_EQ(calls_made, 302);
    EXPECT_EQ(sounds(), std::vector<uint32_t>({0x1089, 0x108B}));
}

TEST_F(Swooping, TheCirclerStrikesCharactersAndStopsOthersObjects) {
    struct Case {
        uint16_t state;
        uint8_t credit;
        bool stops;
    } cases[] = {{2, 3, true}, {0, 3, false}, {2, 2, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.state);
        const uint32_t p = launched(3);
        const uint32_t q = give_part(30, 1, k.state);
        set_byte(rec(30) + 0x6E, k.credit);
        set_word(q + 0x24, 0x111);
        set_word(q + 0x28, 0x222);
        set_word(q + 0x2C, 0x333);
        set_word(rec(30) + 0x70, 0x444);
        scan_result = 30;
        step(rec(8), 3);
        EXPECT_EQ(word(q + 0x24), k.stops ? 0u : 0x111u);
        EXPECT_EQ(word(q + 0x2C), k.stops ? 0u : 0x333u);
        EXPECT_EQ(word(rec(30) + 0x70), k.stops ? 0u : 0x444u);
        EXPECT_EQ(word(q + 0x28), 0x222u);
        EXPECT_EQ(half(q + 0x42), k.state);
        EXPECT_EQ(half(p + 0x44), 0u);
    }
    const uint32_t p = launched(3);
    set_half(p + 0x50, 0);  // the strike and the end of life in one frame
    scan_result = 2;
    calls.clear();
    step(rec(8), 3);
    EXPECT_EQ(sounds(), std::vector<uint32_t>({0x108B, 0x108B}));
    ASSERT_EQ(count(kHit), 1);
    EXPECT_EQ(of(kHit)[0].a1, 2u);
    EXPECT_EQ(half(p + 0x44), 2u);
    scan_result = 0xFFFFFFFFu;
    step(rec(8), 3);
    EXPECT_EQ(of(kRelease).back().a0, rec(8));
    EXPECT_EQ(count(kScan), 1);  // it moves once more but scans no more
}

// ---- kind 4 ----

TEST_F(Swooping, TheBomberHoversAndLetsThreeDropsFall) {
    character(2, -0x2000, 0x100);
    const uint32_t p = launched(4, 0x400, -0x200);
    set_byte(rec(8) + 0x6E, 3);
    int out = 0;
    while (half(p + 0x44) == 0 && out < 100) {
        step(rec(8), 4);
        ++out;
    }
    EXPECT_EQ(out, 30);
    EXPECT_EQ(shalf(p + 0x1E), -0x200 - 30 * 56);
    EXPECT_EQ(shalf(p + 0x1A), 0x300 - 5580);
    EXPECT_EQ(half(p + 0x50), 0x30u);
    EXPECT_EQ(byte(rec(8) + 0x6D), 0u);
    EXPECT_EQ(word(rec(8) + 0x70), 0u);
    calls.clear();
    std::vector<int> drops;
    int hover = 0;
    while (word(rec(8) + 0x54) && hover < 100) {
        const int before = count(kAudio);
        step(rec(8), 4);
        ++hover;
        if (count(kAudio) > before) drops.push_back(hover);
        if (word(rec(8) + 0x54)) {
            EXPECT_EQ(shalf(p + 0x1A), 0x300 - 5580);  // no move
        }
    }
    EXPECT_EQ(hover, 48);
    EXPECT_EQ(drops, std::vector<int>({16, 32, 48}));
    EXPECT_EQ(sounds(), std::vector<uint32_t>(3, 0x108A));
    EXPECT_EQ(of(kRelease).back().a0, rec(8));
    std::vector<uint32_t> made;
    for (uint32_t i = 4; i < 52; ++i)
        if (i != 8 && word(rec(i) + 0x54)) made.push_back(rec(i));
    ASSERT_EQ(made.size(), 3u);
    for (uint32_t d : made) {
        const uint32_t q = word(d + 0x54);
        EXPECT_EQ(half(q + 0x42), 15u);
        EXPECT_EQ(half(q + 0x44), 0xFFFFu);
        EXPECT_EQ(word(q + 0x5C), 4u);
        EXPECT_EQ(half(q + 0x0E) & 0x12u, 0x12u);
        EXPECT_EQ(word(q + 0x28), 0x400000u);
        EXPECT_EQ(half(q + 0x0C), 1u);
        EXPECT_EQ(byte(d + 0x6E), 3u);
        EXPECT_EQ(byte(d + 0x6D), 0u);
        EXPECT_EQ(half(kObjSides + 4 * byte(d + 0x60) + 2), 0x1Eu);
        EXPECT_EQ(word(d + 0x7C), 2u);
        EXPECT_EQ(word(d + 0x74), 0x400u);  // toward character 2, due -x
        EXPECT_EQ(sword(d + 0x18), 0x300 - 5580);
        EXPECT_EQ(shalf(q + 0x1E), -0x200 - 30 * 56);
    }
    EXPECT_EQ(count(kEffect), 3);
    EXPECT_EQ(of(kCoordSetup)[0].a0, 0u);
    EXPECT_EQ(of(kCoordSetup)[0].a1, made[0]);
}

TEST_F(Swooping, ADropHomesSinksAndEndsOnTheGround) {
    character(2, -0x2000, 0x100);
    const uint32_t p = launched(4, 0x400, -0x200);
    set_half(p + 0x44, 1);
    set_half(p + 0x50, 1);
    step(rec(8), 4);  // the last hovering frame: one drop, the bomber released
    uint32_t d = 0;
    for (uint32_t i = 4; i < 52; ++i)
        if (word(rec(i) + 0x54)) d = rec(i);
    ASSERT_NE(d, 0u);
    EXPECT_EQ(word(rec(8) + 0x54), 0u);
    const uint32_t q = word(d + 0x54);
    set_word(d + 0x74, 0xC00);  // heading away: it turns back by 0x66 a frame
    int frames = 0;
    int32_t speed = 0;
    while (word(d + 0x54) && frames < 100) {
        const int32_t y = shalf(q + 0x1E);
        step(d, 4);
        ++frames;
        speed = std::min(speed + 0xC0000, 0xF00000);
        if (!word(d + 0x54)) break;
        EXPECT_EQ(sword(d + 0x70), speed);
        EXPECT_EQ(shalf(q + 0x1E), y + 64);
        if (frames <= 10) {
            EXPECT_EQ(word(d + 0x74), static_cast<uint32_t>((0xC00 - 0x66 * frames) & 0xFFF));
        }
    }
    EXPECT_EQ(frames, (0x200 - 0x130) / 64 + 1);
    EXPECT_EQ(of(kRelease).back().a0, d);
}

TEST_F(Swooping, NoFreeRecordMakesNoDrop) {
    fill_records({8});
    const uint32_t p = launched(4);
    set_half(p + 0x44, 1);
    set_half(p + 0x50, 0x11);
    calls.clear();
    step(rec(8), 4);
    EXPECT_EQ(count(kAudio), 0);
    EXPECT_EQ(half(p + 0x50), 0x10u);
    for (uint32_t i = 9; i < 52; ++i) set_word(rec(i) + 0x54, 0);
    nodes_left = 0;
    call_routine(kDrop, rec(8));
    EXPECT_EQ(count(kAudio), 0);
    EXPECT_EQ(count(kFirstNode), 1);
}

TEST_F(Swooping, EveryCheckResumesToTheSameResult) {
    auto scenario = [&](bool switching) {
        calls.clear();
        next_node = 0;
        touching.clear();
        for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, 0);
        for (uint32_t i = 0; i < 52; ++i) set_byte(rec(i) + 0x60, static_cast<uint8_t>(i));
        character(2, -0x2000, 0x100);
        set_half(rec(1) + 0x5A, 0x345);
        uint32_t i = 5;
        for (uint32_t kind : {0u, 2u, 3u, 4u}) {
            const uint32_t p = give_part(i, 2, 2);
            set_half(rec(i) + 0x64, 0x40);
            set_halves(p + 0x1E, {-0x200});
            set_word(rec(i) + 0x1C, static_cast<uint32_t>(-0x200));  // the sprite set-up reads it
            set_byte(rec(i) + 0x6D, 2);
            set_word(p + 0x5C, kind);  // as the throw routine leaves it
            set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
            run_as(switching, kLaunch, rec(i), p, rec(1), 0x180 * (kind + 1));
            set_half(p + 0x42, 15);
            i += 9;
        }
        for (int frame = 0; frame < 90; ++frame) {
            scan_result = frame == 25 ? 2 : 0xFFFFFFFFu;  // the circler strikes
            for (uint32_t j = 4; j < 52; ++j) {
                const uint32_t q = word(rec(j) + 0x54);
                if (q && half(q + 0x42) == 15) run_as(switching, kFlight, rec(j), q, word(q + 0x5C));
            }
        }
        return std::make_pair(static_cast<uint32_t>(calls.size()), std::vector<uint8_t>(ram + 0xDB000, ram + 0x160000));
    };
    const auto plain = scenario(false);
    const auto switched = scenario(true);
    const std::vector<uint32_t> heard = sounds();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 0x108Bu), 1);  // the circler's strike
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 0x108Au), 5);  // two swoops, three drops
    EXPECT_EQ(plain.first, switched.first);
    EXPECT_GT(plain.first, 300u);
    EXPECT_TRUE(plain.second == switched.second);
}

TEST_F(Swooping, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x3E210);
    const uint32_t routines[] = {kLaunch, kFlight, kCircleLaunch, kCircle, kBomberLaunch, kBomber, kDrop, kModel};
    for (int round = 0; round < 80; ++round) {
        for (uint32_t a = rec(0); a < rec(52); ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t p = kNodes + 0xCC * 900;
        for (uint32_t o = 0; o < 0xCC; ++o) set_byte(p + o, static_cast<uint8_t>(rng()));
        const uint32_t r = rec(4 + rng() % 48);
        set_word(r + 0x54, p);
        target = rng() % 3 ? rng() % 52 : rng();
        scan_result = rng() % 3 ? rng() % 52 : rng();
        scan_push_result = rng() % 3 ? rng() % 52 : rng();
        nodes_left = static_cast<int>(rng() % 4);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng() % 3 ? rng() % 6 : rng());
        const uint32_t routine = routines[rng() % 8];
        call_routine(routine, r, p, routine == kLaunch || routine == kCircleLaunch ? rec(rng() % 52) : rng() % 6,
                     rng());
    }
}

}  // namespace
}  // namespace Tamarind::test

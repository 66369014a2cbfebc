// The growing sprite projectile, the character split with its scatter, and
// following a record, on synthetic records with the free record search,
// node, bind, motion, extents, blink, play-area, release, step and sound
// routines answered by recording stand-ins.
#include "objects_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kSpawnProjectile = 0x8003783Cu, kProjectile = 0x800379CCu;
constexpr uint32_t kSplit = 0x80037BF0u, kScatterTo = 0x80037D54u, kFollow = 0x80039D08u;
constexpr uint32_t kExtents = 0x8002F818u;

class Split : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        model(kBind, [this](CPUState& c) {
            const uint32_t r = c.gpr[PSX_REG_A0];
            set_word(r + 0x50, c.gpr[PSX_REG_A1]);
            set_byte(r + 0x62, bind_parts);
            if (bind_parts) set_word(r + 0x54, fresh_node());
        });
        for (uint32_t t : {kMotion, kExtents, kBlink, kRelease}) model(t, {});
        model(kOutside, [this](CPUState& c) { c.gpr[PSX_REG_V0] = outside; });
        model(kStepToward, [](CPUState& c) {
            const int16_t cur = static_cast<int16_t>(c.gpr[PSX_REG_A0]), to = static_cast<int16_t>(c.gpr[PSX_REG_A1]);
            const int16_t step = static_cast<int16_t>(c.gpr[PSX_REG_A2]);
            const int16_t d = static_cast<int16_t>(to - cur);
            const int16_t v = d > step ? static_cast<int16_t>(cur + step) : d < -step ? static_cast<int16_t>(cur - step) : to;
            c.gpr[PSX_REG_V0] = static_cast<uint32_t>(static_cast<int32_t>(v));
        });
    }
    uint8_t bind_parts = 1;
    uint32_t outside = 0;
};

TEST_F(Split, TheProjectileStartsInFrontOfTheCaster) {
    give_part(3, 0x40, 12);
    set_word(rec(3) + 0x18, 1000);
    set_word(rec(3) + 0x1C, 0);
    set_word(rec(3) + 0x20, 1000);
    set_half(rec(3) + 0x5A, 0);
    set_word(0x80080B9Cu, 0xBEEF0000u);
    fill_records({9});
    call_routine(kSpawnProjectile, rec(3));
    const uint32_t r = rec(9), p = word(r + 0x54);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(sword(r + 0x18), 1000);
    EXPECT_EQ(sword(r + 0x1C), -640);
    EXPECT_EQ(sword(r + 0x20), 232);
    EXPECT_EQ(shalf(p + 0x1E), -640);
    EXPECT_EQ(shalf(p + 0x22), 232);
    EXPECT_EQ(word(r + 0x70), 0x1C00000u);
    EXPECT_EQ(word(r + 0x74), 0u);
    EXPECT_EQ(byte(r + 0x6D), 4);
    EXPECT_EQ(byte(r + 0x6E), 4);
    EXPECT_EQ(half(kObjSides + 4 * 9 + 2), 0x14);
    EXPECT_EQ(half(p + 0x0C), 1);
    EXPECT_EQ(half(p + 0x42), 25);
    EXPECT_EQ(half(p + 0x0E), 0x12);
    EXPECT_EQ(half(p + 0x4A), 0x1800);
    EXPECT_EQ(half(p + 0x16), 0xF5);
    EXPECT_EQ(half(p + 0x14), 0x130);
    EXPECT_EQ(word(p + 0x34), 0xBEEF0000u);
    EXPECT_EQ(word(p + 0x38), 0x80172000u + 0x20);
    EXPECT_EQ(byte(p + 0x08), 0x80);
    // No record, or no node: nothing written.
    for (int no_node = 0; no_node < 2; ++no_node) {
        fill_records(no_node ? std::initializer_list<uint32_t>{12} : std::initializer_list<uint32_t>{});
        nodes_left = no_node ? 0 : 1000;
        const std::vector<uint8_t> before(ram + 0xDB000, ram + 0xDD000);
        calls.clear();
        call_routine(kSpawnProjectile, rec(3));
        EXPECT_TRUE(std::equal(before.begin(), before.end(), ram + 0xDB000));
        EXPECT_EQ(count(kTpage), 0);
    }
}

TEST_F(Split, TheProjectileGrowsLaunchesAndLeaves) {
    const uint32_t r = rec(9), p = give_part(9, 1, 25);
    set_half(r + 0x74, 0x400);
    set_half(r + 0x76, 0xFFFF);  // only the low half is the heading
    set_byte(r + 0x6D, 4);
    int launched_at = 0;
    for (int frame = 1; frame <= 24; ++frame) {
        calls.clear();
        call_routine(kProjectile, r, p);
        if (count(kAudio)) launched_at = frame;
    }
    EXPECT_EQ(launched_at, 24);
    EXPECT_EQ(of(kAudio)[0].a0, 0x116Fu);
    EXPECT_EQ(half(p + 0x44), 1);
    EXPECT_EQ(sword(p + 0x24), -0x1000 * 7168);
    EXPECT_EQ(sword(p + 0x2C), 0);
    EXPECT_EQ(byte(p + 0x31), 48);
    EXPECT_EQ(half(r + 0x66), 1824);
    EXPECT_EQ(half(r + 0x64), 912);
    EXPECT_EQ(half(r + 0x68), 912);
    EXPECT_EQ(byte(r + 0x63), 255);
    // Outside the area from the launch on: released on the 12th frame after it.
    outside = 1;
    int released_at = 0;
    for (int frame = 1; frame <= 12 && !released_at; ++frame) {
        calls.clear();
        call_routine(kProjectile, r, p);
        if (count(kRelease)) released_at = frame;
    }
    EXPECT_EQ(released_at, 12);
    EXPECT_EQ(of(kRelease)[0].a0, r);
    EXPECT_EQ(half(p + 0x50), 11);
}

TEST_F(Split, TheSizeTestIsOnTheStoredByte) {
    struct Case {
        uint8_t size, after;
        bool launches;
    };
    for (const Case& k : {Case{92, 96, true}, Case{254, 2, false}, Case{91, 95, false}, Case{100, 104, true}}) {
        const uint32_t r = rec(9), p = give_part(9, 1, 25);
        set_byte(p + 0x30, k.size);
        calls.clear();
        call_routine(kProjectile, r, p);
        EXPECT_EQ(byte(p + 0x30), k.after);
        EXPECT_EQ(half(p + 0x44), k.launches ? 1 : 0);
        EXPECT_EQ(half(r + 0x66), k.after * 19);
        EXPECT_EQ(half(r + 0x68), k.after * 912 / 96);
        EXPECT_EQ(byte(r + 0x63), static_cast<uint8_t>(k.after * 255 / 96));
    }
}

TEST_F(Split, ASplitFillsTheNextCharacterRecord) {
    const uint32_t sp = give_part(1, 0x40, 5);
    set_byte(0x800DB0C9u, 2);
    set_word(rec(1) + 0x18, 0x00012345u);
    set_word(rec(1) + 0x1C, 0xFFFF8000u);
    set_word(rec(1) + 0x20, 0x00000777u);
    set_half(rec(1) + 0x5A, 0x0ABC);
    set_half(rec(1) + 0x66, 0x300);
    randoms = {0, 0x400};
    call_routine(kSplit, rec(1), sp);
    const uint32_t n = rec(2), np = word(n + 0x54);
    ASSERT_NE(np, 0u);
    EXPECT_EQ(word(n + 0x50), 0x80136000u);
    EXPECT_EQ(byte(0x800DB0C9u), 3);
    EXPECT_EQ(byte(kCharSides + 48 + 0x15), 0x0E);
    EXPECT_EQ(half(kCharSides + 48 + 0x06), 1);
    EXPECT_EQ(half(kCharSides + 48 + 0x02), 1);
    EXPECT_EQ(sword(n + 0x18), 0x2345);
    EXPECT_EQ(sword(n + 0x1C), -0x8000);
    EXPECT_EQ(sword(n + 0x20), 0x777);
    EXPECT_EQ(half(np + 0x1A), 0x2345);
    EXPECT_EQ(half(n + 0x5A), 0x0ABC);
    EXPECT_EQ(half(n + 0x66), 0);
    EXPECT_EQ(half(rec(1) + 0x66), 0);
    EXPECT_EQ(half(np + 0x42), 8);
    EXPECT_EQ(half(sp + 0x42), 8);
    EXPECT_EQ(half(np + 0x50), 20);
    EXPECT_EQ(half(sp + 0x50), 20);
    // The new record heads for the point of angle 0 (4096, 0), the source for
    // that of angle 0x400 (0, 4096).
    EXPECT_EQ(word(np + 0x24), static_cast<uint32_t>(4096 - 0x2345) * 3276u);
    EXPECT_EQ(word(np + 0x2C), static_cast<uint32_t>(0 - 0x777) * 3276u);
    EXPECT_EQ(word(sp + 0x24), static_cast<uint32_t>(0 - 0x12345) * 3276u);
    EXPECT_EQ(word(sp + 0x2C), static_cast<uint32_t>(4096 - 0x777) * 3276u);
    EXPECT_EQ(of(kMotion)[0].a1, 3u);
    EXPECT_EQ(of(kExtents)[0].a1, 0u);
    EXPECT_EQ(of(kBlink)[0].a0, n);
    EXPECT_EQ(of(kAudio)[0].a0, 0x1171u);
}

TEST_F(Split, ABindWithoutPartsStopsTheSplit) {
    const uint32_t sp = give_part(0, 0x40, 5);
    set_byte(0x800DB0C9u, 3);
    bind_parts = 0;
    calls.clear();
    call_routine(kSplit, rec(0), sp);
    EXPECT_EQ(byte(0x800DB0C9u), 3);
    EXPECT_EQ(half(sp + 0x42), 5);
    EXPECT_EQ(byte(kCharSides + 72 + 0x15), 0);
    EXPECT_EQ(targets(), std::vector<uint32_t>{kBind});
}

TEST_F(Split, TheScatterSpeedAimsAtAPointOnTheCircle) {
    struct Case {
        int32_t x, z;
        uint32_t random;
        uint32_t vx, vz;
    };
    for (const Case& k : {Case{4096, 0, 0x1000, 0, 0}, Case{0, 0, 0x7400, 0, 0xCCC000u}}) {
        const uint32_t p = give_part(2, 0x40, 8);
        set_word(rec(2) + 0x18, static_cast<uint32_t>(k.x));
        set_word(rec(2) + 0x20, static_cast<uint32_t>(k.z));
        set_word(p + 0x28, 0x55);
        randoms = {k.random};
        call_routine(kScatterTo, rec(2));
        EXPECT_EQ(word(p + 0x24), k.vx);
        EXPECT_EQ(word(p + 0x2C), k.vz);
        EXPECT_EQ(word(p + 0x28), 0u);
        EXPECT_EQ(half(p + 0x50), 20);
    }
}

TEST_F(Split, FollowingStepsTowardTheRecordOrItsHolder) {
    struct Case {
        uint32_t parent, holder;
        int32_t tx, tz;
        uint32_t followed;
        int32_t x, z;
    };
    // R at (1000, 1000); G at (tx, tz); its holder record 5 at (-2000, 3000).
    const Case cases[] = {
        {0, 0, 1040, 1768, rec(3), 1040, 1256},
        {rec(1), 0, 1040, 1768, 0, 1000, 1000},
        {rec(1), rec(5), 0, 0, rec(5), 744, 1256},
        {0, 0, 1000, 1000, rec(3), 1000, 1000},
        {0, 0, 0x9000 + 1000, 1000, rec(3), 744, 1000},
    };
    for (const Case& k : cases) {
        const uint32_t p = give_part(2, 0x40, 1);
        set_word(p + 0x18, 0x0000ABCDu);
        set_word(rec(2) + 0x18, 1000);
        set_word(rec(2) + 0x20, 1000);
        set_word(rec(3) + 0x18, static_cast<uint32_t>(k.tx));
        set_word(rec(3) + 0x20, static_cast<uint32_t>(k.tz));
        set_word(rec(3) + 0x48, k.parent);
        set_word(rec(3) + 0x78, k.holder);
        set_word(rec(5) + 0x18, static_cast<uint32_t>(-2000));
        set_word(rec(5) + 0x20, 3000);
        calls.clear();
        EXPECT_EQ(call_routine(kFollow, rec(2), rec(3)), k.followed);
        EXPECT_EQ(sword(rec(2) + 0x18), k.x);
        EXPECT_EQ(sword(rec(2) + 0x20), k.z);
        if (k.followed) {
            EXPECT_EQ(shalf(p + 0x1A), k.x);
            EXPECT_EQ(half(p + 0x18), 0xABCD);
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
}

TEST_F(Split, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        std::vector<uint32_t> out;
        next_node = 0;
        calls.clear();
        for (uint32_t i = 0; i < 52; ++i)
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(i) + o, o == 0x60 ? i : 0);
        set_byte(0x800DB0C9u, 2);
        const uint32_t cp = give_part(1, 0x40, 5);
        set_word(rec(1) + 0x18, 300);
        randoms = {5, 0x3000};
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1 = 0) {
            if (switching) {
                const SwitchedCall s = switching_call(routine, a0, a1);
                EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
                out.push_back(ctx.gpr[PSX_REG_V0]);
            } else {
                out.push_back(call_routine(routine, a0, a1));
            }
        };
        run(kSpawnProjectile, rec(1));
        const uint32_t pr = word(rec(4) + 0x54);
        set_byte(pr + 0x30, 92);
        run(kProjectile, rec(4), pr);
        outside = 1;
        set_half(pr + 0x50, 11);
        run(kProjectile, rec(4), pr);
        outside = 0;
        run(kSplit, rec(1), cp);
        run(kFollow, rec(2), rec(1));
        for (uint32_t i = 0; i < 5; ++i)
            for (uint32_t o = 0; o < 0x80; o += 4) out.push_back(word(rec(i) + o));
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

}  // namespace
}  // namespace Tamarind::test

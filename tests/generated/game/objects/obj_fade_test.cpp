// The sprite shrink, the bouncing and fading sprite objects and the fading
// projectile spawner on synthetic records, with the release, node free,
// motion step, texture page and trigonometry routines answered by recording
// stand-ins.
#include "objects_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kShrink = 0x80039C70u, kBouncing = 0x80039414u, kFading = 0x8003974Cu;
constexpr uint32_t kSpawnFading = 0x800394ECu;

class Fade : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        part = give_part(20, 1, 3);
        model(kPoolFree, {});
        set_word(0x800CE624u, 0x1234);
    }
    uint32_t part = 0;
};

TEST_F(Fade, TheShrinkMakesTheSpriteSmallerAndDarkerThenReleases) {
    struct Case {
        uint8_t size;
        uint32_t amount;
        bool record;
        uint8_t after, half, colour;
        uint32_t freed;  // 0: none
    };
    const Case cases[] = {
        {0x30, 4, true, 44, 22, 0x4E, 0},  {5, 4, true, 1, 0, 0x40, 0},     {4, 4, true, 4, 0, 0x11, kRelease},
        {4, 9, false, 4, 0, 0x11, kPoolFree}, {0xFE, 0xFFFFFFFCu, false, 2, 1, 0x40, 0}, {0xFF, 0, true, 0xFF, 0x7F, 0x95, 0},
    };
    for (const Case& k : cases) {
        set_byte(part + 0x30, k.size);
        set_byte(part + 0x31, 0);
        for (uint32_t o : {0x09u, 0x0Au, 0x0Bu}) set_byte(part + o, 0x11);
        calls.clear();
        call_routine(kShrink, k.record ? rec(20) : 0, part, k.amount);
        SCOPED_TRACE(testing::Message() << "size " << int(k.size) << " amount " << k.amount);
        EXPECT_EQ(byte(part + 0x30), k.after);
        if (!k.freed) {
            EXPECT_EQ(byte(part + 0x31), k.half);
        }
        for (uint32_t o : {0x09u, 0x0Au, 0x0Bu}) EXPECT_EQ(byte(part + o), k.colour);
        EXPECT_EQ(count(kRelease) + count(kPoolFree), k.freed ? 1 : 0);
        if (k.freed) {
            EXPECT_EQ(of(k.freed)[0].a0, k.freed == kRelease ? rec(20) : part);
        }
        set_word(rec(20) + 0x54, part);
    }
    // 0x30 shrinks away in 11 frames and is released in the 12th.
    set_byte(part + 0x30, 0x30);
    calls.clear();
    int frames = 0;
    while (count(kRelease) == 0 && frames < 20) {
        call_routine(kShrink, rec(20), part, 4);
        ++frames;
    }
    EXPECT_EQ(frames, 12);
}

TEST_F(Fade, TheBouncingSpriteBouncesByItsCounterThenRests) {
    // The motion step moves by the speeds and adds the gravity, and answers
    // record 7.
    model(kMoveContact, [this](CPUState& c) {
        const uint32_t r = c.gpr[PSX_REG_A0], p = c.gpr[PSX_REG_A1];
        set_word(p + 0x1C, word(p + 0x1C) + word(p + 0x28));
        set_word(r + 0x1C, static_cast<uint32_t>(static_cast<int32_t>(shalf(p + 0x1E))));
        set_word(p + 0x28, word(p + 0x28) + c.gpr[PSX_REG_A2]);
        c.gpr[PSX_REG_V0] = 7;
    });
    set_half(rec(20) + 0x64, 30);
    set_half(part + 0x46, static_cast<uint16_t>(-2));
    set_half(part + 0x52, 0x1234);
    // The spawn frame: nothing moves.
    set_word(part + 0x28, 0x140001);
    EXPECT_EQ(call_routine(kBouncing, rec(20), part), 0xFFFFFFFFu);
    EXPECT_EQ(count(kMoveContact), 0);
    set_word(0x800CE624u, 0x1235);
    for (int landing = 0; landing < 3; ++landing) {
        set_word(part + 0x1C, static_cast<uint32_t>(-20) << 16);
        set_word(part + 0x28, 0x140001);  // 0x300001 once the step has added gravity
        EXPECT_EQ(call_routine(kBouncing, rec(20), part), 7u);
        EXPECT_EQ(sword(rec(20) + 0x1C), -30);
        EXPECT_EQ(shalf(part + 0x1E), -30);
        EXPECT_EQ(shalf(part + 0x46), landing - 1);
        EXPECT_EQ(word(part + 0x28), landing < 2 ? static_cast<uint32_t>(-0x180000) : 0x300001u) << landing;
    }
    // In the air: the step's answer, no landing.
    set_word(part + 0x1C, static_cast<uint32_t>(-200) << 16);
    set_word(part + 0x28, 0);
    set_half(part + 0x46, 0);
    EXPECT_EQ(call_routine(kBouncing, rec(20), part), 7u);
    EXPECT_EQ(half(part + 0x46), 0);
    // At rest: shrinking, -1.
    set_half(part + 0x46, 1);
    set_byte(part + 0x30, 0x30);
    calls.clear();
    EXPECT_EQ(call_routine(kBouncing, rec(20), part), 0xFFFFFFFFu);
    EXPECT_EQ(byte(part + 0x30), 0x2C);
    EXPECT_EQ(count(kMoveContact), 0);
    // Rising fast onto the ground: -0x300001 becomes 0x180000.
    set_half(part + 0x46, static_cast<uint16_t>(-1));
    set_word(part + 0x1C, 50u << 16);
    set_word(part + 0x28, static_cast<uint32_t>(-0x300001 - 0x1C0000));
    call_routine(kBouncing, rec(20), part);
    EXPECT_EQ(word(part + 0x28), 0x180000u);
}

TEST_F(Fade, TheFadingSpriteFliesItsFramesThenShrinks) {
    set_half(part + 0x50, 3);
    set_half(part + 0x46, 0);
    set_half(part + 0x52, 0x1234);
    set_word(part + 0x24, 0x10000);
    call_routine(kFading, rec(20), part);
    EXPECT_EQ(word(part + 0x18), 0u);  // the spawn frame
    set_word(0x800CE624u, 0x1235);
    for (int f = 1; f <= 3; ++f) {
        calls.clear();
        call_routine(kFading, rec(20), part);
        EXPECT_EQ(sword(rec(20) + 0x18), f);
        EXPECT_EQ(half(part + 0x46), f == 3 ? 1 : 0);
        EXPECT_EQ(of(kContact).size(), 0u);
    }
    set_byte(part + 0x30, 0x30);
    call_routine(kFading, rec(20), part);
    EXPECT_EQ(sword(rec(20) + 0x18), 3);
    EXPECT_EQ(byte(part + 0x30), 0x2C);
    // A count of 0 wraps: it keeps flying.
    set_half(part + 0x46, 0);
    set_half(part + 0x50, 0);
    call_routine(kFading, rec(20), part);
    EXPECT_EQ(half(part + 0x50), 0xFFFF);
    EXPECT_EQ(half(part + 0x46), 0);
}

TEST_F(Fade, TheProjectileSpawnerBuildsAFadingSprite) {
    const uint32_t src = rec(9), sp = give_part(9, 5, 7);
    set_halves(sp + 0x1A, {-123});
    set_halves(sp + 0x22, {456});
    set_byte(src + 0x6E, 2);
    set_byte(src + 0x6D, 3);
    set_half(kObjSides + 4 * 9, 0x999);
    set_word(0x80080B9Cu, 0xFEED0000u);
    struct Case {
        uint32_t heading, speed, frames;
        int32_t vx, vz;
        uint16_t life;
    };
    const Case cases[] = {{0, 0x1000000, 12, 0, -0x1000000, 12},      {0x400, 0x1000000, 8, -0x1000000, 0, 8},
                          {0x10400, 0x1000000, 0x00010008, -0x1000000, 0, 8}, {0xFFFFFC00u, 0x2000, 1, 0x2000, 0, 1},
                          {0, 0xFFF, 1, 0, 0, 1},                     {0, 0xFFFFFFFFu, 1, 0, 0x1000, 1}};
    for (const Case& k : cases) {
        fill_records({30});
        set_word(src + 0x54, sp);
        const uint32_t s = ctx.gpr[PSX_REG_SP];
        set_word(s + 0x10, k.speed);
        set_word(s + 0x14, k.frames);
        const uint32_t r = call_routine(kSpawnFading, src, 0xF7, 1, k.heading);
        ASSERT_EQ(r, rec(30));
        const uint32_t p = word(r + 0x54);
        SCOPED_TRACE(testing::Message() << "heading " << k.heading);
        EXPECT_EQ(sword(p + 0x24), k.vx);
        EXPECT_EQ(sword(p + 0x2C), k.vz);
        EXPECT_EQ(half(p + 0x50), k.life);
        EXPECT_EQ(sword(r + 0x18), -123);
        EXPECT_EQ(sword(r + 0x1C), -0x130);
        EXPECT_EQ(sword(r + 0x20), 456);
        EXPECT_EQ(half(p + 0x1E), 0xFED0);
        EXPECT_EQ(half(r + 0x64), 0x130);
        EXPECT_EQ(half(r + 0x66), 0x260);
        EXPECT_EQ(byte(r + 0x6E), 2);
        EXPECT_EQ(byte(r + 0x6D), 0);
        EXPECT_EQ(half(kObjSides + 4 * 30 + 2), 0x1E);
        EXPECT_EQ(half(kObjSides + 4 * 9), 0x64);
        EXPECT_EQ(byte(p + 0x08), 0);
        EXPECT_EQ(half(p + 0x16), 0xF7);
        EXPECT_EQ(half(p + 0x4A), 0x1000);
        EXPECT_EQ(half(p + 0x0E), 0x12);
        EXPECT_EQ(word(p + 0x34), 0xFEED0000u);
        EXPECT_EQ(word(p + 0x38), 0x80172010u);
        EXPECT_EQ(half(p + 0x52), 0x1234);
        EXPECT_EQ(half(p + 0x44), 0xFFFF);
        EXPECT_EQ(half(p + 0x46), 0);
        EXPECT_EQ(half(p + 0x42), 7);
        set_half(kObjSides + 4 * 9, 0x999);
    }
    for (int no_node = 0; no_node < 2; ++no_node) {
        fill_records(no_node ? std::initializer_list<uint32_t>{31} : std::initializer_list<uint32_t>{});
        set_word(src + 0x54, sp);
        nodes_left = no_node ? 0 : 1000;
        calls.clear();
        EXPECT_EQ(call_routine(kSpawnFading, src, 0xF7, 1, 0), 0u);
        EXPECT_EQ(half(kObjSides + 4 * 9), 0x999);
        EXPECT_EQ(count(kTpage), 0);
    }
}

TEST_F(Fade, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        std::vector<uint32_t> out;
        calls.clear();
        next_node = 0;
        for (uint32_t i = 4; i < 52; ++i)
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(i) + o, o == 0x60 ? i : 0);
        part = give_part(20, 1, 3);
        set_word(0x800CE624u, 0x1235);
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
            if (switching) {
                const SwitchedCall s = switching_call(routine, a0, a1, a2, a3);
                EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
                out.push_back(ctx.gpr[PSX_REG_V0]);
            } else {
                out.push_back(call_routine(routine, a0, a1, a2, a3));
            }
        };
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, 0x1800000);
        set_word(ctx.gpr[PSX_REG_SP] + 0x14, 3);
        run(kSpawnFading, rec(20), 0xF7, 1, 0x300);
        const uint32_t r = rec(4), p = word(r + 0x54);
        for (int f = 0; f < 6; ++f) run(kFading, r, p);
        set_half(part + 0x46, static_cast<uint16_t>(-1));
        set_half(rec(20) + 0x64, 30);
        for (int f = 0; f < 4; ++f) {
            set_word(part + 0x1C, static_cast<uint32_t>(-20) << 16);
            set_word(part + 0x28, 0x300001);
            run(kBouncing, rec(20), part);
        }
        for (uint32_t o = 0; o < 0x80; o += 4) out.insert(out.end(), {word(part + o), word(p + o), word(r + o)});
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1, c.a2});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

}  // namespace
}  // namespace Tamarind::test

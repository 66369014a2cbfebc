// The homing and wave launch routines on synthetic records, with the view
// cone search, sound, effect, sprite, companion and trigonometry routines
// answered by recording stand-ins.
#include "objects_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kHomingLaunch = 0x8003B76Cu;
constexpr uint32_t kWaveLaunch = 0x8003B584u, kToSprite = 0x80044590u, kFromBlock = 0x8004524Cu;

class Homing : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        part = give_part(20, 2, 9);
        model(kViewCone, [this](CPUState& c) { c.gpr[PSX_REG_V0] = target; });
        model(kToSprite, [this](CPUState& c) {
            const uint32_t p = word(c.gpr[PSX_REG_A0] + 0x54);
            set_half(p + 0x0C, 1);
            for (uint32_t o : {0x09u, 0x0Au, 0x0Bu}) set_byte(p + o, 0x80);
            set_half(kObjSides + 4 * byte(c.gpr[PSX_REG_A0] + 0x60) + 2, 0x1E);
        });
        model(kFromBlock, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0; });
        for (uint32_t t = 0; t < 8; ++t) set_byte(0x800DCD65u + t, 0);
    }
    uint32_t launch(uint32_t routine, uint32_t heading, uint32_t kind) {
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
        calls.clear();
        return call_routine(routine, rec(20), part, rec(2), heading);
    }
    uint32_t part = 0, target = 2;
};

TEST_F(Homing, TheHomingLaunchByKind) {
    struct Case {
        uint32_t kind;
        uint16_t reaims;
    };
    for (const Case& k : {Case{0, 2}, Case{1, 3}, Case{2, 3}, Case{5, 3}, Case{0xFFFFFFFFu, 3}}) {
        set_byte(rec(20) + 0x6D, 4);
        set_word(rec(20) + 0x74, 0x5555);
        target = 1;
        launch(kHomingLaunch, 0, k.kind);
        EXPECT_EQ(targets(), (std::vector<uint32_t>{kAudio, kViewCone, kSine, kCosine, kEffect}));
        EXPECT_EQ(of(kAudio)[0].a0, 0x105Du);
        EXPECT_EQ(of(kViewCone)[0].a0, rec(2));
        EXPECT_EQ(word(rec(20) + 0x7C), 1u);
        EXPECT_EQ(word(rec(20) + 0x70), 0x1400000u);
        EXPECT_EQ(word(rec(20) + 0x74), 0x5555u);
        EXPECT_EQ(sword(part + 0x24), 0);
        EXPECT_EQ(sword(part + 0x2C), -0x1400000);
        EXPECT_EQ(word(part + 0x28), 0u);
        EXPECT_EQ(half(part + 0x50), 10);
        EXPECT_EQ(half(part + 0x52), k.reaims);
        EXPECT_EQ(half(part + 0x44), 1);
        EXPECT_EQ(of(kEffect)[0].a1, 0xF7u);
        EXPECT_EQ(of(kEffect)[0].a2, 2u);
        EXPECT_EQ(byte(rec(20) + 0x6D), 0);
    }
    // The search takes the low half, sine and cosine the whole word.
    launch(kHomingLaunch, 0x10400, 1);
    EXPECT_EQ(of(kViewCone)[0].a1, 0x400u);
    EXPECT_EQ(of(kSine)[0].a0, 0x10400u);
    EXPECT_EQ(sword(part + 0x24), -0x1400000);
    EXPECT_EQ(sword(part + 0x2C), 0);
}

TEST_F(Homing, KindsThreeAndFourHaveTheirOwnLaunch) {
    set_word(part + 0x24, 0x1111);
    set_half(part + 0x44, 0);
    target = 20;  // nothing ahead: the source's own index
    launch(kHomingLaunch, 0x10300, 3);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kViewCone, kEffect}));
    EXPECT_EQ(of(kViewCone)[0].a1, 0x300u);
    EXPECT_EQ(word(rec(20) + 0x7C), 20u);
    EXPECT_EQ(word(rec(20) + 0x70), 0x400000u);
    EXPECT_EQ(word(rec(20) + 0x74), 0x10300u);
    EXPECT_EQ(word(part + 0x24), 0x1111u);
    EXPECT_EQ(half(part + 0x44), 0);

    set_byte(0x800DCD67u, 4);
    launch(kHomingLaunch, 0x200, 4);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kViewCone, kToSprite, kFromBlock}));
    EXPECT_EQ(byte(0x800DCD67u), 5);  // type 2, read before the sprite makes it 1
    EXPECT_EQ(of(kToSprite)[0].a1, 0xF8u);
    EXPECT_EQ(of(kFromBlock)[0].a1, 0x800831E8u);
    for (uint32_t o : {0x09u, 0x0Au, 0x0Bu}) EXPECT_EQ(byte(part + o), 0x60);
    EXPECT_EQ(half(part + 0x50), 240);
    EXPECT_EQ(half(part + 0x0E) & 2, 2);
    EXPECT_EQ(half(kObjSides + 4 * 20 + 2), 10);
    EXPECT_EQ(word(rec(20) + 0x74), 0x200u);
}

TEST_F(Homing, TheWaveLaunchByKind) {
    struct Case {
        uint32_t kind, heading;
        uint32_t speed;
        int32_t vx, vz;
    };
    const Case cases[] = {{3, 0, 0x1400, 0, -0x1400000}, {4, 0, 0xC00, 0, -0xC00000},
                          {5, 0x400, 0xC00, -0xC00000, 0}, {3, 0x10C00, 0x1400, 0x1400000, 0}};
    for (const Case& k : cases) {
        set_half(part + 0x0E, 0x0005);
        set_word(part + 0x68, 0x12);
        set_half(part + 0x0C, 2);
        set_byte(0x800DCD67u, 0);
        launch(kWaveLaunch, k.heading, k.kind);
        SCOPED_TRACE(testing::Message() << "kind " << k.kind);
        EXPECT_EQ(byte(0x800DCD67u), 1);
        EXPECT_EQ(word(part + 0x68), 0x80000012u);
        EXPECT_EQ(half(part + 0x0E), 0x0006);
        EXPECT_EQ(half(rec(20) + 0x68), 0x200);
        EXPECT_EQ(half(rec(20) + 0x6A), 0x200);
        EXPECT_EQ(word(rec(20) + 0x1C), 0u);
        EXPECT_EQ(half(part + 0x1E), 0);
        EXPECT_EQ(byte(part + 0x09), 0x20);
        EXPECT_EQ(byte(part + 0x0A), 0x30);
        EXPECT_EQ(byte(part + 0x0B), 0xA0);
        EXPECT_EQ(word(rec(20) + 0x70), k.speed);
        EXPECT_EQ(sword(part + 0x24), k.vx);
        EXPECT_EQ(sword(part + 0x2C), k.vz);
        EXPECT_EQ(word(part + 0x28), 0u);
    }
}

TEST_F(Homing, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        std::vector<uint32_t> out;
        calls.clear();
        next_node = 0;
        for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(20) + o, o == 0x60 ? 20 : 0);
        part = give_part(20, 2, 9);
        for (uint32_t t = 0; t < 8; ++t) set_byte(0x800DCD65u + t, 0);
        for (uint32_t kind : {0u, 3u, 4u, 7u}) {
            for (uint32_t routine : {kHomingLaunch, kWaveLaunch}) {
                set_word(ctx.gpr[PSX_REG_SP] + 0x10, kind);
                if (switching) {
                    const SwitchedCall s = switching_call(routine, rec(20), part, rec(2), 0x345 + kind);
                    EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
                } else {
                    call_routine(routine, rec(20), part, rec(2), 0x345 + kind);
                }
                for (uint32_t o = 0; o < 0x80; o += 4) out.insert(out.end(), {word(part + o), word(rec(20) + o)});
            }
        }
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1, c.a2});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

}  // namespace
}  // namespace Tamarind::test

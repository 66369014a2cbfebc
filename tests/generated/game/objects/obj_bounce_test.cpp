// The state dispatchers, the held object and the bouncing object on
// synthetic records, with the motion step, placing, launch, sound and matrix
// routines answered by recording stand-ins.
#include "objects_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kTurnDispatch = 0x8003A244u, kPlainDispatch = 0x8003A758u, kHeld = 0x8003A798u;
constexpr uint32_t kBounce = 0x8003A82Cu, kPlace = 0x8003814Cu, kLaunch = 0x800387A8u;

class Bounce : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        part = give_part(20, 3, 2);
        for (uint32_t s = 0; s < 8; ++s) {
            set_word(0x80079348u + 4 * s, 0x801B0000u + 0x10 * s);
            set_word(0x8007926Cu + 4 * s, 0x801B1000u + 0x10 * s);
            model(0x801B0000u + 0x10 * s, {});
            model(0x801B1000u + 0x10 * s, {});
        }
        for (uint32_t t = 0; t < 8; ++t) {
            set_half(0x800787C4u + 2 * t, static_cast<uint16_t>(-20 - static_cast<int>(t)));
            set_half(0x80078814u + 2 * t, static_cast<uint16_t>(-100 * static_cast<int>(t)));
        }
        model(kMoveContact, [this](CPUState& c) { c.gpr[PSX_REG_V0] = touched; });
        model(kPlace, [this](CPUState& c) {
            set_word(c.gpr[PSX_REG_A0] + 0x1C, 40);
            c.gpr[PSX_REG_V0] = marker;
        });
        model(kLaunch, {});
    }
    // The bouncing object at integer y (its base offset 10), speeds given.
    void at(int16_t y, uint32_t vx, uint32_t vy, uint16_t count, uint16_t spin = 0x40) {
        set_half(rec(20) + 0x64, 10);
        set_half(part + 0x1E, static_cast<uint16_t>(y));
        set_word(rec(20) + 0x1C, static_cast<uint32_t>(static_cast<int32_t>(y)));
        set_word(part + 0x24, vx);
        set_word(part + 0x2C, vx);
        set_word(part + 0x28, vy);
        set_word(rec(20) + 0x70, vx);
        set_half(part + 0x44, count);
        set_half(part + 0x52, spin);
        set_half(part + 0x42, 2);
    }
    uint32_t part = 0, touched = 0xFFFFFFFFu, marker = 0;
};

TEST_F(Bounce, TheDispatchersCallTheirStateRoutine) {
    set_half(rec(20) + 0x5A, 0xFFE0);
    set_half(part + 0x42, 3);
    call_routine(kTurnDispatch, rec(20), part, 0xABCD);
    EXPECT_EQ(half(rec(20) + 0x5A), 0x0020);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kMatrix, 0x801B0030u}));
    EXPECT_EQ(calls[1].a0, rec(20));
    EXPECT_EQ(calls[1].a1, part);
    EXPECT_EQ(calls[1].a2, 0xABCDu);
    calls.clear();
    set_half(part + 0x42, 5);
    call_routine(kPlainDispatch, rec(20), part, 0x1234);
    EXPECT_EQ(targets(), std::vector<uint32_t>{0x801B1050u});
    EXPECT_EQ(calls[0].a2, 0x1234u);
}

TEST_F(Bounce, AHeldObjectSitsAtThePointOrIsThrownAtTheMarker) {
    set_word(rec(20) + 0x78, rec(1));
    for (uint32_t m : {0u, 0x7FFFu, 0xFFFF7FFFu}) {
        marker = m;
        calls.clear();
        call_routine(kHeld, rec(20), part);
        EXPECT_EQ(of(kPlace)[0].a1, rec(1));
        const bool thrown = (m & 0xFFFF) == 0x7FFF;
        EXPECT_EQ(count(kLaunch), thrown ? 1 : 0);
        EXPECT_EQ(sword(rec(20) + 0x1C), thrown ? 40 : 40 - 300);
        if (thrown) {
            EXPECT_EQ(of(kLaunch)[0].a2, rec(1));
        }
    }
}

TEST_F(Bounce, ContactsAreStopsSideHitsOrLandings) {
    struct Case {
        uint32_t touched;
        int32_t oy;  // the touched record's y (offset -50, height 100)
        uint16_t count;
        uint32_t vy;
        uint16_t state, count_after, spin;
        uint32_t vy_after;
        int32_t y_after;
        int sounds;
    };
    // The object's base: y -300 + offset 10 = -290; O's base oy - 50, three
    // quarters of 100 is 75.
    const Case cases[] = {
        {30, -200, 6, 0x50000, 3, 6, 0x40, 0, -300, 0},                       // stopped
        {2, 0, 0, 0x100001, 2, 1, 0x200, 0x80000, -300, 0},                    // a character: side
        {30, -200, 1, 0xFFFFFFFDu, 2, 2, 0x200, 0xFFFFFFFFu, -300, 0},          // -250 - 75 < -290: side
        {30, -100, 1, 0x100000, 2, 2, 0x200, static_cast<uint32_t>(-0x80000 - 0x300000), -260, 1},  // on top
    };
    for (const Case& k : cases) {
        give_part(30, 4, 0);
        give_part(2, 0x40, 0);
        for (uint32_t r : {rec(30), rec(2)}) {
            set_word(r + 0x1C, static_cast<uint32_t>(k.oy));
            set_half(r + 0x64, static_cast<uint16_t>(-50));
            set_half(r + 0x66, 100);
        }
        at(-300, 0x1000, k.vy, k.count);
        touched = k.touched;
        calls.clear();
        call_routine(kBounce, rec(20), part);
        SCOPED_TRACE(testing::Message() << "touched " << k.touched << " y " << k.oy);
        EXPECT_EQ(half(part + 0x42), k.state);
        EXPECT_EQ(half(part + 0x44), k.count_after);
        EXPECT_EQ(half(part + 0x52), k.spin);
        EXPECT_EQ(word(part + 0x28), k.vy_after);
        EXPECT_EQ(sword(rec(20) + 0x1C), k.y_after);
        EXPECT_EQ(count(kAudio), k.sounds);
        if (k.sounds) {
            EXPECT_EQ(of(kAudio)[0].a0, 0x100Au);
        }
        EXPECT_EQ(of(kMoveContact)[0].a2, 0x1C0000u);
        EXPECT_EQ(count(kMatrix), 1);
    }
}

TEST_F(Bounce, GroundContactsBounceAndRest) {
    // Without the play flag: four ground contacts, state 0 on the fourth.
    at(-5, 0xFFFFFFFDu, 0xFFFFFFFDu, 0);
    set_half(rec(20) + 0x5C, 0x123);
    const uint16_t spins[4] = {0x200, 0x100, 0x80, 0x40};
    const uint32_t sounds[4] = {0x100A, 0x1009, 0x1009, 0x1009};
    for (int n = 0; n < 4; ++n) {
        set_half(part + 0x1E, static_cast<uint16_t>(-5));
        calls.clear();
        call_routine(kBounce, rec(20), part);
        EXPECT_EQ(of(kAudio)[0].a0, sounds[n]) << n;
        EXPECT_EQ(sword(rec(20) + 0x1C), -23);
        EXPECT_EQ(shalf(part + 0x1E), -23);
        if (n < 3) {
            EXPECT_EQ(half(part + 0x52), spins[n]);
            EXPECT_EQ(half(part + 0x44), n + 1);
            EXPECT_EQ(half(part + 0x42), 2);
        }
        if (n == 0) {
            EXPECT_EQ(word(part + 0x24), 0xFFFFFFFEu);  // -3 >> 1
            EXPECT_EQ(word(part + 0x28), 1u);            // -(-3 / 2)
        }
    }
    EXPECT_EQ(half(part + 0x42), 0);
    EXPECT_EQ(half(part + 0x44), 0);
    EXPECT_EQ(word(part + 0x28), 0u);
    EXPECT_EQ(half(rec(20) + 0x5C), 0);
    // In the air nothing but the spin and the matrix.
    at(-40, 0x1000, 0x20000, 1, 0x30);
    set_half(rec(20) + 0x5C, 0x100);
    calls.clear();
    call_routine(kBounce, rec(20), part);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kMoveContact, kMatrix}));
    EXPECT_EQ(half(rec(20) + 0x5C), 0x130);
    EXPECT_EQ(word(part + 0x28), 0x20000u);
}

TEST_F(Bounce, ThePlayFlagRestsFromTheSecondContactAndVariantSixSoundsAlike) {
    set_word(0x800DB0E4u, 2);
    at(-5, 0x1000, 0x30000, 1, 0x70);
    call_routine(kBounce, rec(20), part);
    EXPECT_EQ(half(part + 0x42), 5);
    EXPECT_EQ(word(part + 0x24), 0x1000u);  // not halved
    EXPECT_EQ(word(part + 0x28), 0u);
    EXPECT_EQ(half(part + 0x44), 0);
    set_word(0x800DB0E4u, 0);
    set_word(0x800DB0E0u, 6);
    at(-5, 0x1000, 0x30000, 0, 0x70);
    calls.clear();
    call_routine(kBounce, rec(20), part);
    EXPECT_EQ(of(kAudio)[0].a0, 0x10E5u);
    EXPECT_EQ(half(part + 0x52), 0x70);
    EXPECT_EQ(half(part + 0x44), 1);
}

TEST_F(Bounce, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        std::vector<uint32_t> out;
        calls.clear();
        next_node = 0;
        for (uint32_t i : {20u, 30u})
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(i) + o, o == 0x60 ? i : 0);
        part = give_part(20, 3, 2);
        give_part(30, 4, 0);
        set_word(rec(30) + 0x1C, static_cast<uint32_t>(-100));
        set_half(rec(30) + 0x64, static_cast<uint16_t>(-50));
        set_half(rec(30) + 0x66, 100);
        set_word(rec(20) + 0x78, rec(1));
        auto run = [&](uint32_t routine, uint32_t a0, uint32_t a1, uint32_t a2 = 0) {
            if (switching) {
                const SwitchedCall s = switching_call(routine, a0, a1, a2);
                EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
            } else {
                call_routine(routine, a0, a1, a2);
            }
        };
        run(kTurnDispatch, rec(20), part, 7);
        run(kPlainDispatch, rec(20), part, 8);
        marker = 0x7FFF;
        run(kHeld, rec(20), part);
        at(-300, 0x1000, 0x100000, 1);
        touched = 30;
        run(kBounce, rec(20), part);
        touched = 0xFFFFFFFFu;
        for (int i = 0; i < 5; ++i) {
            set_half(part + 0x1E, static_cast<uint16_t>(-5));
            run(kBounce, rec(20), part);
        }
        for (uint32_t o = 0; o < 0x80; o += 4) out.insert(out.end(), {word(part + o), word(rec(20) + o)});
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1, c.a2});
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

}  // namespace
}  // namespace Tamarind::test

// The carrier's set-up, dropped objects, steering, push-apart and behaviour
// states, and the set-up sub-state of the splitting character's game mode,
// on synthetic records and tables with the pool, model, coordinate, random,
// sound, contact, push, effect and task routines answered by recording
// stand-ins.
#include "objects_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kCarrier = 0x800DCAE4u;
constexpr uint32_t kCarrierSetUp = 0x8003A0B4u, kDrop = 0x80039E18u, kSteer = 0x8003A564u;
constexpr uint32_t kPushApart = 0x8003A67Cu, kWaiting = 0x8003A2B4u, kDelivering = 0x8003A3ECu;
constexpr uint32_t kModeSetUp = 0x80037714u, kPush = 0x800301D4u, kTriangle = 0x80016794u;
constexpr uint32_t kTaskStart = 0x800187F0u, kTaskStartParams = 0x80023C20u, kModeSet = 0x8001205Cu;
constexpr uint32_t kCounts = 0x800DCD65u;

class Carrier : public ObjectsMachine {
protected:
    void SetUp() override {
        ObjectsMachine::SetUp();
        model(kCoordSetup, [this](CPUState& c) {
            const uint32_t parent = c.gpr[PSX_REG_A0], block = c.gpr[PSX_REG_A1];
            set_word(block, 0);
            set_word(block + 0x48, parent);
            if (parent > 1) set_word(parent + 0x4C, block);
        });
        model(kPoolTake, [this](CPUState& c) { c.gpr[PSX_REG_V0] = nodes_left-- > 0 ? fresh_node() : 0; });
        for (uint32_t t : {kMapModel, kLinkModel, kPush, kTriangle}) model(t, {});
        for (uint32_t t = 0; t < 8; ++t) {
            set_word(0x80078710u + 4 * t, 0x80180000u + 0x100 * t);
            if (t < 6) set_word(0x800787ACu + 4 * t, 0x80190000u + 0x100 * t);
            set_half(0x800787C4u + 2 * t, static_cast<uint16_t>(-10 * static_cast<int>(t)));
            set_byte(0x80078864u + t, static_cast<uint8_t>(0xC0 + t));
            set_halves(0x800788B4u + 6 * t, {static_cast<int>(t), static_cast<int>(0x100 + t), static_cast<int>(0x200 + t)});
            set_word(0x800789A0u + 4 * t, 0xAABB0000u + t);
            set_word(0x800790BCu + 4 * t, 0x801A0000u + 0x10 * t);
            model(0x801A0000u + 0x10 * t, {});
        }
    }
};

TEST_F(Carrier, TheSetUpBuildsRecord51AboveTheMiddle) {
    set_word(0x800DB0E0u, 6);  // the carrier's model is always the type-0 entry of the model table
    call_routine(kCarrierSetUp);
    const uint32_t p = word(kCarrier + 0x54);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(of(kPoolTake)[0].a0, 2u);
    EXPECT_EQ(of(kMapModel)[0].a0, 0x80180004u);
    EXPECT_EQ(of(kLinkModel)[0].a0, 0x8018000Cu);
    EXPECT_EQ(of(kLinkModel)[0].a1, p + 0x68);
    EXPECT_EQ(word(p + 0x78), kCarrier);
    EXPECT_EQ(word(p + 0x6C), p + 0x7C);
    EXPECT_EQ(word(p + 0x7C + 0x48), kCarrier);
    EXPECT_EQ(half(p + 0x0C), 0);
    EXPECT_EQ(half(p + 0x0E), 0x52);
    EXPECT_EQ(half(p + 0x4A), 0x4100);
    EXPECT_EQ(byte(kCarrier + 0x63), 0xC0);
    EXPECT_EQ(half(kCarrier + 0x64), 0);
    EXPECT_EQ(half(kCarrier + 0x66), 0x100);
    EXPECT_EQ(half(kCarrier + 0x68), 0x200);
    EXPECT_EQ(word(kObjSides + 4 * 51), 0xAABB0000u);
    EXPECT_EQ(sword(kCarrier + 0x1C), -1536);
    EXPECT_EQ(shalf(p + 0x1E), -1536);
    EXPECT_EQ(sword(kCarrier + 0x18), 0);
    EXPECT_EQ(half(p + 0x42), 1);
    EXPECT_EQ(half(p + 0x44), 0);
    EXPECT_EQ(word(p + 0x5C), 0u);
    EXPECT_EQ(word(p + 0x60), 0u);
    EXPECT_EQ(count(kMatrix), 1);
}

TEST_F(Carrier, AnEmptyPoolBuildsNoCarrier) {
    nodes_left = 0;
    const std::vector<uint8_t> before(ram + 0xDB000, ram + 0xDD000);
    call_routine(kCarrierSetUp);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ram + 0xDB000));
    EXPECT_EQ(targets(), std::vector<uint32_t>{kPoolTake});
}

TEST_F(Carrier, ADroppedObjectStartsUnderTheCarrier) {
    struct Case {
        uint32_t type, variant, model, random;
        uint16_t heading;
        uint8_t count_before, count_after;
    };
    const Case cases[] = {{5, 6, 0x80190500u, 0x7FFF, 0xFFF, 3, 2}, {6, 6, 0x80180600u, 0x1000, 0, 0, 0xFF},
                          {2, 0, 0x80180200u, 0x1234, 0x234, 1, 0}};
    for (const Case& k : cases) {
        fill_records({13});
        give_part(51, 0, 2);
        set_halves(word(kCarrier + 0x54) + 0x1A, {-700});
        set_halves(word(kCarrier + 0x54) + 0x22, {900});
        set_word(0x800DB0E0u, k.variant);
        set_byte(kCounts + k.type, k.count_before);
        randoms = {k.random};
        calls.clear();
        call_routine(kDrop, k.type);
        const uint32_t r = rec(13), p = word(r + 0x54);
        SCOPED_TRACE(testing::Message() << "type " << k.type);
        ASSERT_NE(p, 0u);
        EXPECT_EQ(of(kMapModel)[0].a0, k.model + 4);
        EXPECT_EQ(half(p + 0x0C), k.type);
        EXPECT_EQ(half(r + 0x5A), k.heading);
        EXPECT_EQ(half(r + 0x68), 0x200 + k.type);
        EXPECT_EQ(word(kObjSides + 4 * 13), 0xAABB0000u + k.type);
        EXPECT_EQ(of(0x801A0000u + 0x10 * k.type)[0].a1, p);
        EXPECT_EQ(sword(r + 0x18), -700);
        EXPECT_EQ(sword(r + 0x1C), -10 * static_cast<int>(k.type));
        EXPECT_EQ(sword(r + 0x20), 900);
        EXPECT_EQ(word(r + 0x78), kCarrier);
        EXPECT_EQ(half(p + 0x42), 4);
        EXPECT_EQ(half(p + 0x0E), 2);
        EXPECT_EQ(half(p + 0x4A), 0x4100);
        EXPECT_EQ(byte(r + 0x63), 0);
        EXPECT_EQ(byte(kCounts + k.type), k.count_after);
    }
    // No record, no node: nothing, the count stays.
    for (int no_node = 0; no_node < 2; ++no_node) {
        fill_records(no_node ? std::initializer_list<uint32_t>{14} : std::initializer_list<uint32_t>{});
        nodes_left = no_node ? 0 : 1000;
        set_byte(kCounts + 3, 4);
        calls.clear();
        EXPECT_EQ(call_routine(kDrop, 3), 0u);
        EXPECT_EQ(byte(kCounts + 3), 4);
        if (no_node) {
            EXPECT_EQ(word(rec(14) + 0x54), 0u);
        }
        EXPECT_EQ(count(kCoordSetup), 0);
    }
}

TEST_F(Carrier, TheStepNeverPassesTheTarget) {
    struct Case {
        int32_t tx, tz;
        uint32_t limit;
        uint32_t v0;
        int32_t x, z;  // 16.16 after
    };
    const Case cases[] = {
        {0, 0, 0x600000, 1, 0, 0},          {63, 0, 0x600000, 1, 0, 0},
        {64, 0, 0x600000, 0, 64 << 16, 0},  {0, 10000, 0x600000, 0, 0, 0x600000},
        {0, -5000, 0x1800000, 0, 0, -0x1800000},
    };
    for (const Case& k : cases) {
        const uint32_t p = give_part(51, 0, 1);
        set_word(p + 0x5C, static_cast<uint32_t>(k.tx));
        set_word(p + 0x60, static_cast<uint32_t>(k.tz));
        set_word(kCarrier + 0x18, 0x777);
        EXPECT_EQ(call_routine(kSteer, kCarrier, p, k.limit), k.v0);
        EXPECT_EQ(sword(p + 0x18), k.x) << k.tx << " " << k.tz;
        EXPECT_EQ(sword(p + 0x20), k.z);
        EXPECT_EQ(sword(kCarrier + 0x18), k.v0 ? 0x777 : k.x >> 16);
    }
    const uint32_t p = give_part(51, 0, 1);
    set_word(p + 0x5C, 64);
    call_routine(kSteer, kCarrier, p, 0x600000);
    EXPECT_EQ(call_routine(kSteer, kCarrier, p, 0x600000), 1u);
}

TEST_F(Carrier, ThePushApartSkipsStateFourAndItself) {
    const uint32_t p = give_part(51, 0, 2);
    set_half(p + 0x4A, 0x0100);
    set_half(p + 0x0E, 0x0052);
    give_part(10, 1, 4);
    give_part(11, 1, 0);
    give_part(12, 1, 3);
    touching = {{rec(10), 9}, {rec(11), 7}, {kCarrier, 5}};
    uint16_t seen_draw = 0xFFFF;
    model(kPush, [&](CPUState&) { seen_draw = half(p + 0x4A); });
    call_routine(kPushApart, kCarrier, p);
    std::vector<uint32_t> tested;
    for (const Call& c : of(kContact)) tested.push_back(c.a1);
    EXPECT_EQ(tested, (std::vector<uint32_t>{rec(11), rec(12)}));
    ASSERT_EQ(count(kPush), 1);
    EXPECT_EQ(of(kPush)[0].a1, rec(11));
    EXPECT_EQ(of(kPush)[0].a2, 7u);
    EXPECT_EQ(seen_draw, 0);
    EXPECT_EQ(half(p + 0x4A), 0x0100);
    EXPECT_EQ(half(p + 0x0E), 0x0052);
}

class CarrierStates : public Carrier {
protected:
    void SetUp() override {
        Carrier::SetUp();
        part = give_part(51, 0, 1);
        model(kSteer, [this](CPUState& c) { c.gpr[PSX_REG_V0] = arrived; });
        model(kPushApart, {});
        model(kDrop, {});
    }
    void frame() {
        const uint32_t routine = half(part + 0x42) == 1 ? kWaiting : kDelivering;
        call_routine(routine, kCarrier, part);
    }
    uint32_t part = 0, arrived = 0;
};

TEST_F(CarrierStates, WithNothingOwedTheCarrierWaits) {
    for (uint32_t flags : {0u, 1u}) {
        set_word(0x800DB0E4u, flags);
        calls.clear();
        for (int i = 0; i < 3; ++i) frame();
        EXPECT_EQ(count(kRandom), 0);
        EXPECT_EQ(count(kAudio), 0);
        EXPECT_EQ(count(kTriangle), 0);
        EXPECT_EQ(half(part + 0x42), 1);
        EXPECT_EQ(word(part + 0x60), flags ? 6500u : 8000u);
        EXPECT_EQ(word(part + 0x5C), 0u);
        EXPECT_EQ(of(kSteer)[0].a2, 0x600000u);
    }
}

TEST_F(CarrierStates, ADeliveryFliesDropsHoversTwentyFramesAndReturns) {
    set_byte(kCounts + 2, 1);
    set_byte(kCounts + 4, 1);
    set_byte(kCounts + 0, 1);  // type 0 is never delivered
    randoms = {0, 0x7FFF, 5, 8005};
    frame();
    EXPECT_EQ(of(kAudio)[0].a0, 0x1011u);
    EXPECT_EQ(half(part + 0x42), 2);
    EXPECT_EQ(word(part + 0x64), 2u);
    EXPECT_EQ(sword(part + 0x5C), -4000);
    EXPECT_EQ(sword(part + 0x60), -3233);
    calls.clear();
    frame();
    frame();
    EXPECT_EQ(count(kDrop), 0);
    EXPECT_EQ(of(kSteer)[0].a2, 0x1800000u);
    arrived = 1;
    calls.clear();
    frame();
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kPushApart, kSteer, kAudio, kDrop}));
    EXPECT_EQ(of(kAudio)[0].a0, 0x1012u);
    EXPECT_EQ(of(kDrop)[0].a0, 2u);
    EXPECT_EQ(half(kCarrier + 0x64), 0x600);
    EXPECT_EQ(half(kCarrier + 0x66), 0x600);
    EXPECT_EQ(half(part + 0x44), 1);
    int hover = 0;
    while (half(part + 0x42) == 2 && hover < 40) {
        calls.clear();
        frame();
        ++hover;
        EXPECT_EQ(count(kTriangle), 1);
        EXPECT_EQ(of(kTriangle)[0].a0, part);
    }
    EXPECT_EQ(hover, 20);
    EXPECT_EQ(of(kAudio)[0].a0, 0x1011u);
    EXPECT_EQ(sword(part + 0x5C), -3995);
    EXPECT_EQ(sword(part + 0x60), -3995);
    EXPECT_EQ(half(kCarrier + 0x64), 0);
    EXPECT_EQ(half(kCarrier + 0x66), 0);
    EXPECT_EQ(byte(kCarrier + 0x63), 0xC0);
    EXPECT_EQ(half(part + 0x44), 0);
    calls.clear();
    frame();
    // Type 2 is still owed (the drop stand-in lowers nothing): it goes again
    // at once, toward a new drop point.
    EXPECT_EQ(of(kSteer)[0].a2, 0x600000u);
    EXPECT_EQ(half(part + 0x42), 2);
    EXPECT_EQ(word(part + 0x64), 2u);
    EXPECT_EQ(sword(part + 0x60), 0x777 - 4000);
    // Another sub-state: only the push-apart.
    set_half(part + 0x44, 7);
    calls.clear();
    frame();
    EXPECT_EQ(targets(), std::vector<uint32_t>{kPushApart});
}

// ---- The set-up sub-state ------------------------------------------------------------

TEST_F(Carrier, TheSetUpSubStateReachesModeFourOnTheSecondTasksEnd) {
    model(kTaskStartParams, [this](CPUState&) { set_half(0x800DB0CAu, 3); });
    model(kTaskStart, [](CPUState& c) { c.gpr[PSX_REG_V0] = 5; });
    model(kModeSet, [this](CPUState&) { set_word(0x800CE63Cu, 0); });
    set_word(0x800CE63Cu, 0);
    set_byte(0x800DB05Au, 0x81);
    call_routine(kModeSetUp, 0x800DB090u);
    EXPECT_EQ(of(kTaskStartParams)[0].a0, 0x80023C54u);
    EXPECT_EQ(byte(0x800DCB91u), 0x0E);
    EXPECT_EQ(byte(0x800DB0C9u), 2);
    EXPECT_EQ(word(0x800CE63Cu), 1u);
    for (int pass = 0; pass < 2; ++pass) {
        set_half(0x800CE61Cu + 2 * 3, 0x10);
        calls.clear();
        call_routine(kModeSetUp, 0x800DB090u);
        EXPECT_TRUE(calls.empty());
    }
    set_half(0x800CE61Cu + 2 * 3, 0x11);
    call_routine(kModeSetUp, 0x800DB090u);
    EXPECT_EQ(of(kTaskStart)[0].a0, 0x8002420Cu);
    EXPECT_EQ(half(0x800DB0CAu), 5);
    EXPECT_EQ(word(0x800CE63Cu), 2u);
    calls.clear();
    call_routine(kModeSetUp, 0x800DB090u);
    EXPECT_TRUE(calls.empty());
    set_half(0x800CE61Cu + 2 * 5, 0x11);
    call_routine(kModeSetUp, 0x800DB090u);
    ASSERT_EQ(count(kModeSet), 1);
    EXPECT_EQ(of(kModeSet)[0].a0, 4u);
    EXPECT_EQ(word(0x800DB0E0u), 7u);
    EXPECT_EQ(byte(0x800DB05Au), 0x83);
    EXPECT_EQ(byte(0x800DCCDDu), 6);
    EXPECT_EQ(byte(0x800DCD6Fu), 0);
    // A counter above 2 or negative is the last step too.
    for (uint32_t k : {7u, 0xFFFFFFFFu}) {
        set_word(0x800CE63Cu, k);
        calls.clear();
        call_routine(kModeSetUp, 0x800DB090u);
        EXPECT_EQ(count(kModeSet), 1);
    }
}

TEST_F(CarrierStates, SwitchingAtEveryCheckGivesThePlainRun) {
    unstub(kSteer);
    unstub(kPushApart);
    unstub(kDrop);
    auto scenario = [&](bool switching) {
        std::vector<uint32_t> out;
        next_node = 0;
        calls.clear();
        for (uint32_t i = 4; i < 52; ++i)
            for (uint32_t o = 0; o < 0x80; o += 4) set_word(rec(i) + o, o == 0x60 ? i : 0);
        for (uint32_t t = 0; t < 8; ++t) set_byte(kCounts + t, t == 3 ? 1 : 0);
        randoms = {0x1234, 0x4321, 0x777, 0x2222, 99};
        give_part(8, 2, 0);
        set_word(rec(8) + 0x18, 100);
        touching = {{rec(8), 3}};
        auto run = [&](uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0) {
            if (switching) {
                const SwitchedCall s = switching_call(routine, a0, a1);
                EXPECT_TRUE(s.returned) << std::hex << routine << " " << s.fatal;
            } else {
                call_routine(routine, a0, a1);
            }
        };
        run(kCarrierSetUp);
        const uint32_t p = word(kCarrier + 0x54);
        run(kWaiting, kCarrier, p);
        for (int i = 0; i < 40 && half(p + 0x44) == 0; ++i) run(kDelivering, kCarrier, p);
        for (int i = 0; i < 21; ++i) run(half(p + 0x42) == 1 ? kWaiting : kDelivering, kCarrier, p);
        set_word(0x800CE63Cu, 0);
        run(kModeSetUp, 0x800DB090u);
        for (uint32_t i = 4; i < 52; ++i)
            for (uint32_t o = 0; o < 0x80; o += 4) out.push_back(word(rec(i) + o));
        for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1, c.a2});
        return out;
    };
    model(kTaskStartParams, {});
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

}  // namespace
}  // namespace Tamarind::test

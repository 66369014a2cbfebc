// The motion steps with their contact tests and the contact response between
// two records, on synthetic records with the scans, hits and sounds answered
// by recording stand-ins.
#include <random>

#include "objects_machine.h"

namespace Tamarind::test {
namespace {

class Motion : public ObjectsMachine {
protected:
    // Record 10 with a part at the given position and speeds.
    uint32_t mover(uint32_t x, uint32_t y, uint32_t z, uint32_t vx, uint32_t vy, uint32_t vz) {
        const uint32_t p = give_part(10, 1, 2);
        set_word(p + 0x18, x);
        set_word(p + 0x1C, y);
        set_word(p + 0x20, z);
        set_word(p + 0x24, vx);
        set_word(p + 0x28, vy);
        set_word(p + 0x2C, vz);
        return p;
    }
};

TEST_F(Motion, TheMoveAddsTheSpeedsAndCopiesTheIntegerHalves) {
    struct Case {
        uint32_t pos, speed, gravity, after;
        int32_t whole;
    };
    const Case cases[] = {
        {0x00050000u, 0, 0, 0x00050000u, 5},
        {0xFFFF8000u, 0, 0, 0xFFFF8000u, -1},
        {0x7FFF0000u, 0x00010000u, 0x1C0000u, 0x80000000u, -32768},
        {0x00018000u, 0xFFFF0000u, 0xFFFFFFFFu, 0x00008000u, 0},
    };
    for (uint32_t routine : {kMove, kMoveContact, kMoveChars}) {
        for (const Case& k : cases) {
            const uint32_t p = mover(k.pos, k.pos, k.pos, k.speed, k.speed, k.speed);
            set_word(rec(10) + 0x18, 0x1111u);
            const uint32_t v0 = call_routine(routine, rec(10), p, k.gravity);
            for (uint32_t o : {0x18u, 0x1Cu, 0x20u}) {
                EXPECT_EQ(word(p + o), k.after);
                EXPECT_EQ(sword(rec(10) + o), k.whole);
            }
            EXPECT_EQ(word(p + 0x28), k.speed + k.gravity);
            if (routine == kMove) {
                EXPECT_EQ(v0, k.speed);
            }
        }
    }
}

TEST_F(Motion, TheStateAndModelFlagChooseTheScan) {
    struct Case {
        uint16_t state, draw;
        uint32_t scan;
    };
    const Case cases[] = {{7, 0, kScan},        {7, 0x4000, kScanPush}, {6, 0, kScanPush},
                          {0xFFFF, 0, kScanPush}, {30, 0xBFFF, kScan},    {0, 0, kScanPush}};
    for (const Case& k : cases) {
        const uint32_t p = mover(0, 0, 0, 0, 0, 0);
        set_half(p + 0x42, k.state);
        set_half(p + 0x4A, k.draw);
        calls.clear();
        EXPECT_EQ(call_routine(kMoveContact, rec(10), p, 0x1C0000), 0xFFFFFFFFu);
        EXPECT_EQ(targets(), std::vector<uint32_t>{k.scan}) << k.state;
        EXPECT_EQ(of(k.scan)[0].a0, rec(10));
    }
}

TEST_F(Motion, AHitCharacterGetsTheResponseEffectHitAndASoundByType) {
    struct Case {
        uint16_t type, phase;
        uint32_t variant, sound;  // sound 0: none
    };
    const Case cases[] = {{1, 0, 0, 0x1006}, {2, 0, 0, 0x1007}, {2, 3, 0, 0x1008},
                          {1, 0, 6, 0x10E6}, {2, 5, 6, 0x10E6}, {3, 0, 6, 0}, {0, 0, 0, 0}};
    model(kResponse, {});  // its own calls are not looked at here
    for (const Case& k : cases) {
        const uint32_t p = mover(0, 0, 0, 0, 0, 0);
        give_part(2, 0x40, 1);
        set_half(p + 0x0C, k.type);
        set_half(p + 0x44, k.phase);
        set_word(0x800DB0E0u, k.variant);
        scan_push_result = 2;
        calls.clear();
        EXPECT_EQ(call_routine(kMoveContact, rec(10), p, 0), 2u);
        std::vector<uint32_t> want = {kScanPush, kResponse, kContactFx, kHit};
        if (k.sound) want.push_back(kAudio);
        EXPECT_EQ(targets(), want) << k.type;
        EXPECT_EQ(of(kResponse)[0].a0, rec(10));
        EXPECT_EQ(of(kResponse)[0].a1, rec(2));
        EXPECT_EQ(of(kContactFx)[0].a0, rec(2));
        EXPECT_EQ(of(kContactFx)[0].a1, rec(10));
        EXPECT_EQ(of(kHit)[0].a0, rec(10));
        EXPECT_EQ(of(kHit)[0].a1, 2u);
        if (k.sound) {
            EXPECT_EQ(of(kAudio)[0].a0, k.sound);
        }
    }
}

TEST_F(Motion, ATouchedObjectIsKnockedOrRestsByItsFlagAndState) {
    struct Case {
        uint16_t flags, state;
        uint32_t play_flags;
        uint16_t after;
        bool knocked;
    };
    const Case cases[] = {
        {1, 2, 0, 3, true},       {1, 0xFFFF, 0, 3, true}, {1, 6, 0, 6, false},  {1, 7, 0, 7, false},
        {0, 2, 2, 2, false},      {0, 0, 2, 5, false},     {0, 0, 0, 0, false},  {1, 0, 2, 3, true},
    };
    for (const Case& k : cases) {
        const uint32_t p = mover(0, 0, 0, 0, 0, 0);
        set_byte(rec(10) + 0x6E, 3);
        const uint32_t hp = give_part(30, 4, k.state);
        set_half(hp + 0x0E, k.flags);
        set_word(hp + 0x24, 0x111);
        set_word(hp + 0x28, 0x222);
        set_word(hp + 0x2C, 0x333);
        set_byte(rec(30) + 0x6E, 0);
        set_word(0x800DB0E4u, k.play_flags);
        scan_result = 30;
        set_half(p + 0x42, 9);
        // The response is left out: it would change the speeds checked here.
        model(kResponse, {});
        calls.clear();
        EXPECT_EQ(call_routine(kMoveContact, rec(10), p, 0), 30u);
        unstub(kResponse);
        SCOPED_TRACE(testing::Message() << "flags " << k.flags << " state " << k.state);
        EXPECT_EQ(half(hp + 0x42), k.after);
        EXPECT_EQ(word(hp + 0x24), k.knocked ? 0u : 0x111u);
        EXPECT_EQ(word(hp + 0x2C), k.knocked ? 0u : 0x333u);
        EXPECT_EQ(word(hp + 0x28), 0x222u);
        EXPECT_EQ(byte(rec(30) + 0x6E), k.knocked ? 3 : 0);
        EXPECT_EQ(targets(), (std::vector<uint32_t>{kScan, kResponse}));
        EXPECT_EQ(of(kResponse)[0].a1, rec(30));
    }
}

TEST_F(Motion, TheCharacterTestHitsOnlyTheLowestCharacterTouched) {
    struct Case {
        uint32_t self;
        uint8_t owner;
        uint16_t flag1;
        bool part1;
        uint32_t result;
    };
    const Case cases[] = {
        {10, 0, 0, true, 1},           // 1 and 3 touched: 1 only
        {10, 2, 0, true, 3},           // 1 is the owner
        {10, 0, 2, true, 3},           // 1 is left out of scans
        {10, 0, 0, false, 3},          // 1 has no part
        {1, 0, 0, true, 3},            // 1 is the mover itself
    };
    for (const Case& k : cases) {
        for (uint32_t i = 0; i < 4; ++i) give_part(i, 0x40, 1);
        if (!k.part1) set_word(rec(1) + 0x54, 0);
        else set_half(word(rec(1) + 0x54) + 0x0E, k.flag1);
        const uint32_t p = k.self == 10 ? mover(0, 0, 0, 0, 0, 0) : word(rec(k.self) + 0x54);
        set_byte(rec(k.self) + 0x6D, k.owner);
        touching = {{rec(1), 5}, {rec(3), 9}};
        calls.clear();
        EXPECT_EQ(call_routine(kMoveChars, rec(k.self), p, 0), k.result);
        ASSERT_EQ(count(kHit), 1);
        EXPECT_EQ(of(kHit)[0].a1, k.result);
        EXPECT_EQ(of(kContactFx)[0].a0, rec(k.result));
        for (const Call& c : of(kContact)) EXPECT_NE(c.a1, rec(k.self));
        set_byte(rec(k.self) + 0x6D, 0);
    }
    touching.clear();
    calls.clear();
    const uint32_t p = mover(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(call_routine(kMoveChars, rec(10), p, 0), 0xFFFFFFFFu);
    EXPECT_EQ(count(kHit), 0);
    EXPECT_EQ(count(kContact), 4);
}

// ---- Contact response ---------------------------------------------------------

class Response : public ObjectsMachine {
protected:
    struct Body {
        uint32_t record;
        int32_t x, z;  // integer positions
        int32_t speed;
        uint32_t heading;
        uint16_t state, flags, weight;
    };
    void place(const Body& b) {
        const uint32_t p = word(b.record + 0x54) ? word(b.record + 0x54) : give_part((b.record - kRecords) / 0x80);
        set_word(p + 0x18, static_cast<uint32_t>(b.x) << 16);
        set_word(p + 0x20, static_cast<uint32_t>(b.z) << 16);
        set_half(p + 0x42, b.state);
        set_half(p + 0x0E, b.flags);
        set_word(p + 0x24, 0xAAAA);
        set_word(p + 0x2C, 0xBBBB);
        set_word(p + 0x28, 0xCCCC);
        set_word(b.record + 0x70, static_cast<uint32_t>(b.speed));
        set_word(b.record + 0x74, b.heading);
        set_half(kObjSides + 4 * byte(b.record + 0x60), b.weight);
    }
    static int32_t q(int32_t v) { return (v < 0 ? v + 0xFFF : v) >> 12; }

    // The exchange as the description states it, from the records' fields.
    struct Out {
        uint32_t heading;
        int32_t speed, vx, vz;
        bool written;
    };
    std::pair<Out, Out> expected(const Body& a, const Body& b) {
        const int32_t c = trig::atan2((a.x - b.x) * 65536, (a.z - b.z) * 65536);
        auto split = [&](const Body& r, int32_t& t, int32_t& n, int32_t& w) {
            t = n = 0;
            w = 1;
            if (r.record < kObjects) return;
            int32_t s = r.speed;
            if (static_cast<int16_t>(r.state) == 0 && !(r.flags & 0x80)) s = 0;
            const int32_t d = static_cast<int32_t>(r.heading) - c;
            t = static_cast<int32_t>(static_cast<uint32_t>(-trig::sine(d)) * static_cast<uint32_t>(q(s)));
            n = static_cast<int32_t>(static_cast<uint32_t>(-trig::cosine(d)) * static_cast<uint32_t>(q(s)));
            w = r.weight / 100;
            if (w == 0) w = 1;
        };
        int32_t ta, na, wa, tb, nb, wb;
        split(a, ta, na, wa);
        split(b, tb, nb, wb);
        const int32_t NB = static_cast<int32_t>(wa * na + (wb >> 1)) / wb + 0x800;
        const int32_t NA = static_cast<int32_t>(wb * nb + (wa >> 1)) / wa + 0x800;
        auto motion = [&](const Body& r, int32_t t, int32_t n, bool negate_x) {
            Out o{};
            o.written = r.record >= kObjects && static_cast<int16_t>(r.state) < 7;
            if (!o.written) return o;
            const int32_t mag = n < 0 ? -n : n;
            o.heading = static_cast<uint32_t>(c + trig::atan2(-t, negate_x ? -mag : mag)) & 0xFFF;
            const int32_t qt = q(t), qn = q(n);
            int32_t s = static_cast<int32_t>(std::sqrt(static_cast<double>(
                            static_cast<uint32_t>(qt * qt + qn * qn))))
                        << 12;
            if (s > 0x1000000) s = 0x1000000;
            o.speed = s;
            o.vx = -trig::sine(static_cast<int32_t>(o.heading)) * q(s);
            o.vz = -trig::cosine(static_cast<int32_t>(o.heading)) * q(s);
            return o;
        };
        return {motion(a, ta, NA, true), motion(b, tb, NB, false)};
    }
    void check(const Body& r, const Out& o) {
        const uint32_t p = word(r.record + 0x54);
        if (!o.written) {
            EXPECT_EQ(word(p + 0x24), 0xAAAAu);
            EXPECT_EQ(word(p + 0x2C), 0xBBBBu);
            EXPECT_EQ(word(r.record + 0x74), r.heading);
            return;
        }
        EXPECT_EQ(word(r.record + 0x74), o.heading);
        EXPECT_EQ(sword(r.record + 0x70), o.speed);
        EXPECT_EQ(sword(p + 0x24), o.vx);
        EXPECT_EQ(sword(p + 0x2C), o.vz);
        EXPECT_EQ(word(p + 0x28), 0xCCCCu);
    }
};

TEST_F(Response, AMovingObjectHandsItsMotionToAStandingOne) {
    // A at (1000, 1000) moving at 0x400000 along the contact angle toward B
    // at the origin.
    const int32_t c = trig::atan2(1000 << 16, 1000 << 16);
    const Body a{rec(10), 1000, 1000, 0x400000, static_cast<uint32_t>(c), 2, 0, 0};
    const Body b{rec(11), 0, 0, 0x123456, 0x777, 0, 0, 0};
    place(a);
    place(b);
    call_routine(kResponse, a.record, b.record);
    const uint32_t pb = word(b.record + 0x54);
    EXPECT_EQ(sword(a.record + 0x70), 0);
    EXPECT_EQ(word(a.record + 0x74), static_cast<uint32_t>(c + 0x800) & 0xFFF);
    EXPECT_EQ(word(b.record + 0x74), static_cast<uint32_t>(c));
    EXPECT_EQ(word(b.record + 0x70), 0x3FF000u);
    EXPECT_EQ(sword(pb + 0x24), -trig::sine(c) * 1023);
    EXPECT_EQ(sword(pb + 0x2C), -trig::cosine(c) * 1023);
    EXPECT_EQ(word(pb + 0x28), 0xCCCCu);
}

TEST_F(Response, ACharacterIsNeverChangedAndPushesStraightBack) {
    give_part(1);
    const std::vector<uint8_t> before(ram + (rec(1) & 0x1FFFFF), ram + (rec(1) & 0x1FFFFF) + 0x80);
    const uint32_t pc = word(rec(1) + 0x54);
    set_word(pc + 0x24, 0x5151);
    const Body a{rec(20), -300, 0, 0x250000, 0xC00, 3, 0, 0};
    place(a);
    call_routine(kResponse, a.record, rec(1));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ram + (rec(1) & 0x1FFFFF)));
    EXPECT_EQ(word(pc + 0x24), 0x5151u);
    EXPECT_EQ(sword(a.record + 0x70), 0);
    EXPECT_EQ(word(a.record + 0x74), 0x400u);
}

TEST_F(Response, RandomPairsFollowTheExchangeByWeights) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        auto body = [&](uint32_t i) {
            Body b{};
            b.record = rec(i);
            b.x = static_cast<int32_t>(rng() % 4000) - 2000;
            b.z = static_cast<int32_t>(rng() % 4000) - 2000;
            b.speed = static_cast<int32_t>(rng() % 0x2000000) - 0x400000;
            b.heading = rng() % 0x3000;
            const uint16_t states[] = {0, 0, 1, 3, 6, 7, 9, 0xFFFF};
            b.state = states[rng() % 8];
            b.flags = static_cast<uint16_t>(rng() & 0x80);
            const uint16_t weights[] = {0, 99, 100, 199, 250, 400, 1000};
            b.weight = weights[rng() % 7];
            return b;
        };
        const uint32_t ia = rng() % 4 == 0 ? rng() % 4 : 4 + rng() % 40;
        uint32_t ib = rng() % 4 == 0 ? rng() % 4 : 4 + rng() % 40;
        if (ib == ia) ib = 51;
        const Body a = body(ia), b = body(ib);
        place(a);
        place(b);
        const auto want = expected(a, b);
        call_routine(kResponse, a.record, b.record);
        SCOPED_TRACE(testing::Message() << "round " << round);
        check(a, want.first);
        check(b, want.second);
        set_word(a.record + 0x54, 0);
        set_word(b.record + 0x54, 0);
    }
}

TEST_F(Response, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        next_node = 0;
        place({rec(12), 40, -900, 0x380000, 0x9A0, 2, 0, 250});
        place({rec(13), -70, 100, 0x150000, 0x1F0, 1, 0x80, 400});
        if (switching) {
            const SwitchedCall s = switching_call(kResponse, rec(12), rec(13));
            EXPECT_TRUE(s.returned) << s.fatal;
            EXPECT_GT(s.switches.size(), 20u);
        } else {
            call_routine(kResponse, rec(12), rec(13));
        }
        std::vector<uint32_t> out;
        for (uint32_t r : {rec(12), rec(13)}) {
            const uint32_t p = word(r + 0x54);
            out.insert(out.end(), {word(r + 0x70), word(r + 0x74), word(p + 0x24), word(p + 0x2C)});
        }
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

TEST_F(Motion, SwitchingAtEveryCheckGivesThePlainRun) {
    auto scenario = [&](bool switching) {
        next_node = 0;
        std::vector<uint32_t> out;
        for (uint32_t routine : {kMoveContact, kMoveChars}) {
            for (uint32_t i : {10u, 30u})
                for (uint32_t o = 0x64; o < 0x80; o += 4) set_word(rec(i) + o, 0);
            for (uint32_t i = 0; i < 4; ++i) give_part(i, 0x40, 1);
            const uint32_t p = mover(0x10000, 0x20000, 0x30000, 0x100, 0x200, 0x300);
            set_half(p + 0x0E, 0);
            const uint32_t hp = give_part(30, 4, 0);
            set_half(hp + 0x0E, 1);
            scan_push_result = 30;
            touching = {{rec(2), 4}};
            calls.clear();
            uint32_t v0;
            if (switching) {
                const SwitchedCall s = switching_call(routine, rec(10), p, 0x1C0000);
                EXPECT_TRUE(s.returned) << s.fatal;
                v0 = ctx.gpr[PSX_REG_V0];
            } else {
                v0 = call_routine(routine, rec(10), p, 0x1C0000);
            }
            out.insert(out.end(), {v0, word(p + 0x18), word(p + 0x28), half(hp + 0x42)});
            for (const Call& c : calls) out.insert(out.end(), {c.target, c.a0, c.a1});
        }
        return out;
    };
    const auto plain = scenario(false);
    EXPECT_EQ(plain, scenario(true));
}

// Random bytes in the records, the node region and the play block: every
// pointer the routines follow is a guest address, so nothing reaches host
// memory whatever they hold.
TEST_F(Motion, RandomBytesStayGuestBehaviour) {
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        for (uint32_t a = kRecords; a < 0x800DCD80u; a += 4) set_word(a, rng());
        for (uint32_t a = kNodes; a < kNodes + 0x4000; a += 4) set_word(a, rng() % 3 ? kNodes + (rng() % 0x3F00) : rng());
        for (uint32_t i = 0; i < 52; ++i) set_word(rec(i) + 0x54, rng() % 4 ? kNodes + 0xCC * (rng() % 40) : rng());
        scan_push_result = rng() % 52;
        scan_result = rng() % 2 ? 0xFFFFFFFFu : rng() % 52;
        const uint32_t a = rec(4 + rng() % 48), b = rec(rng() % 52), p = word(a + 0x54);
        call_routine(kMove, a, p, rng());
        call_routine(kMoveContact, a, p, rng());
        call_routine(kMoveChars, a, p, rng());
        call_routine(kResponse, a, b);
        call_routine(kFreeRecord);
        set_word(ctx.gpr[PSX_REG_SP] + 0x10, rng());
        set_word(ctx.gpr[PSX_REG_SP] + 0x14, rng());
        call_routine(kSpawnSprite, a, rng(), rng() % 8, rng());
    }
}

// The same for the character and object routines after the motion steps:
// every callee outside answers a random word, records and nodes hold random
// bytes; the routines run to their return whatever they read. (The round
// placement is left out: with its twelve records taken its search turns for
// ever, as the guest's does; the round reset frees them first.)
TEST_F(Motion, RandomBytesStayGuestBehaviourInEveryRoutine) {
    std::mt19937 rng(9);
    for (uint32_t callee : {kCoordSetup, kHeadingTo, kTurnToward, kPadForAngle, kNearest, kMotion, 0x8002BCB4u,
                            0x8002B834u, kFace, kStepToward, 0x8002F818u, kBind, kOutside, 0x80036384u, kPoolTake,
                            kMapModel, kLinkModel, kViewCone, 0x80016794u, 0x80039E18u, 0x80023C20u,
                            0x800187F0u, 0x8001205Cu, 0x800301D4u}) {
        model(callee, [&rng](CPUState& c) { c.gpr[PSX_REG_V0] = rng() % 2 ? rng() : rng() % 64; });
    }
    const uint32_t routines[][2] = {
        {0x800380B0u, 2}, {0x8003814Cu, 2}, {0x80038294u, 2}, {0x80036AA0u, 2}, {0x80038F34u, 2},
        {0x80038F88u, 3}, {0x80039000u, 4}, {0x80038C5Cu, 2}, {0x80037B58u, 0}, {0x80039DA8u, 1},
        {0x80039DDCu, 0}, {0x80036C9Cu, 2}, {0x80036E64u, 2}, {0x80036EF8u, 2}, {0x80036F6Cu, 2},
        {0x80037F3Cu, 2}, {0x8003AAB8u, 2}, {0x800389F8u, 2}, {0x8003783Cu, 1}, {0x800379CCu, 2},
        {0x80037BF0u, 2}, {0x80037D54u, 1}, {0x80039D08u, 2}, {0x80037404u, 2}, {0x80037444u, 2},
        {0x80037580u, 1}, {0x800375A0u, 2}, {0x8003765Cu, 1}, {0x80037034u, 2}, {0x800371D4u, 2},
        {0x800373ACu, 2}, {0x8003A82Cu, 2}, {0x8003A564u, 2}, {0x8003A67Cu, 2}, {0x8003A2B4u, 2},
        {0x8003A3ECu, 2}, {0x8003A0B4u, 0}, {0x80037714u, 1}, {0x80039C70u, 2}, {0x80039414u, 2},
        {0x8003974Cu, 2}, {0x800394ECu, 4}, {0x8003B76Cu, 4}, {0x8003B584u, 4},
    };
    const std::vector<uint8_t> text(ram + 0x10000, ram + 0x9E000);
    for (int round = 0; round < 30; ++round) {
        for (uint32_t a = kRecords; a < 0x800DCD80u; a += 4) set_word(a, rng());
        for (uint32_t a = kNodes; a < kNodes + 0x4000; a += 4) set_word(a, rng() % 3 ? kNodes + (rng() % 0x3F00) : rng());
        for (uint32_t i = 0; i < 52; ++i) set_word(rec(i) + 0x54, rng() % 4 ? kNodes + 0xCC * (rng() % 40) : rng());
        for (uint32_t a = 0x80078700u; a < 0x80078B00u; a += 4) set_word(a, rng());
        set_byte(0x800DB0C9u, static_cast<uint8_t>(rng() % 4));
        for (const auto& r : routines) {
            // A store through a random pointer may land in the game's code:
            // the code comes back before each run, so the translations stay
            // the ones the dispatcher runs.
            std::memcpy(ram + 0x10000, text.data(), text.size());
            set_text_word(0x80010000u, word(0x80010000u));
            const uint32_t a0 = r[1] >= 1 ? (rng() % 3 ? rec(rng() % 52) : rng()) : 0;
            const uint32_t a1 = r[1] >= 2 ? (rng() % 2 ? word(a0 + 0x54) : rec(rng() % 52)) : 0;
            call_routine(r[0], a0, a1, rng(), rng());
        }
    }
}

}  // namespace
}  // namespace Tamarind::test

// Contacts between gameplay records: the cylinder and box tests, the two
// separations, the per-frame contact pass and the collision scans, on the
// round fixture with the angle maths and square root as integer models.
#include <map>
#include <random>
#include <utility>

#include "generated/game/play_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kPass = 0x8002FB50u, kScanPushAll = 0x8003076Cu, kScanPushObjects = 0x80030920u;
constexpr uint32_t kScan = 0x80030858u;

class Contacts : public PlayMachine {
protected:
    void box(uint32_t k, int depth, int heading) {
        set_half(rec(k) + 0x6A, static_cast<uint16_t>(depth));
        set_half(rec(k) + 0x5A, static_cast<uint16_t>(heading));
    }
    void set_box_words(uint32_t v) {
        for (uint32_t a : {kGapX, kGapZ, kSideX, kSideZ}) set_word(a, v);
    }
    std::vector<uint32_t> box_words() const { return {word(kGapX), word(kGapZ), word(kSideX), word(kSideZ)}; }
};

// ---- Contact test ------------------------------------------------------------------

TEST_F(Contacts, CylindersTouchInsideTheSumOfRadiiWithOverlappingSpans) {
    struct Case {
        const char* what;
        int32_t bx, by, bz;
        int b_top, b_height;
        uint32_t depth;
    };
    // A: radius 100 at the origin, span [-200, 0); B: radius 100.
    const Case cases[] = {
        {"exactly rA + rB apart", 200, 0, 0, 0, 200, 0},
        {"one unit closer", 199, 0, 0, 0, 200, 1},
        {"on a diagonal (120, 160) = 200 apart", 120, 0, 160, 0, 200, 0},
        {"equal centres", 0, 0, 0, 0, 200, 200},
        {"B's span ends where A's begins", 0, -200, 0, 0, 200, 0},
        {"B's span one unit into A's", 0, -199, 0, 0, 200, 200},
        {"B's span starts where A's ends", 0, 200, 0, 0, 200, 0},
    };
    for (const Case& c : cases) {
        use(1);
        use(2);
        place(1, 0, 0, 0);
        place(2, c.bx, c.by, c.bz, 100, c.b_top, c.b_height);
        set_byte(rec(1) + 0x6C, 0);
        set_byte(rec(2) + 0x6C, 0);
        set_box_words(0xABCD0000u);
        ctx.hi = ctx.lo = 0xDEADBEEFu;
        EXPECT_EQ(call_routine(kContact, rec(1), rec(2)), c.depth) << c.what;
        // The squares go through the multiply unit: the radii's sum squared
        // is the last product.
        EXPECT_EQ(ctx.lo, 200u * 200u) << c.what;
        EXPECT_EQ(ctx.hi, 0u) << c.what;
        EXPECT_EQ(byte(rec(2) + 0x6C), c.depth ? 2 : 0) << c.what;
        EXPECT_EQ(byte(rec(1) + 0x6C), 0) << c.what;
        EXPECT_EQ(box_words(), std::vector<uint32_t>(4, 0xABCD0000u)) << c.what;
    }
}

TEST_F(Contacts, AHeldRecordOrOneWithoutHeightNeverTouches) {
    for (int shape = 0; shape < 2; ++shape)
        for (int which = 0; which < 4; ++which) {
            use(1);
            use(2);
            place(1, 0, 0, 0);
            place(2, 10, 0, 10);
            set_word(rec(1) + 0x48, 0);
            set_word(rec(2) + 0x48, 0);
            if (shape) box(1, 100, 0);
            const uint32_t r = which < 2 ? rec(1 + which) : rec(1 + which - 2);
            if (which < 2)
                set_word(r + 0x48, 0x800DB164u);
            else
                set_half(r + 0x66, 0);
            calls.clear();
            EXPECT_EQ(call_routine(kContact, rec(1), rec(2)), 0u) << shape << which;
            EXPECT_EQ(byte(rec(2) + 0x6C), 0);
            EXPECT_EQ(count(kSqrt) + count(kSine) + count(kCosine), 0);
        }
}

TEST_F(Contacts, BoxTestGapsSidesAndHeading) {
    struct Case {
        const char* what;
        int a_depth, a_heading;  // A: radius 100 at the origin
        int b_radius, b_depth, b_heading;
        int32_t bx, bz;
        uint32_t result;
        std::vector<uint32_t> words;  // gap x, gap z, side x, side z
    };
    const uint32_t none = 0xABCD0000u;
    const Case cases[] = {
        {"box against cylinder, A on the negative sides",
         50,
         0,
         50,
         0,
         0,
         150,
         80,
         0xFFFFFFFFu,
         {0, static_cast<uint32_t>(-20), 1, 1}},
        {"both gaps exactly 0", 50, 0, 50, 0, 0, -150, -100, 0xFFFFFFFFu, {0, 0, 0, 0}},
        {"one unit apart along x", 50, 0, 50, 0, 0, 151, 0, 0, {none, none, none, none}},
        {"one unit apart along z", 50, 0, 50, 0, 0, 0, 101, 0, {none, none, none, none}},
        {"cylinder A against box B: B's heading turns the frame",
         0,
         0,
         10,
         10,
         0x400,
         0,
         -105,
         0xFFFFFFFFu,
         {static_cast<uint32_t>(-5), static_cast<uint32_t>(-110), 1, 0}},
        {"two boxes take A's heading",
         20,
         0x400,
         10,
         10,
         0,
         0,
         -105,
         0xFFFFFFFFu,
         {static_cast<uint32_t>(-5), static_cast<uint32_t>(-30), 1, 0}},
        {"two boxes, A unturned: no contact", 20, 0, 10, 10, 0x400, 0, -105, 0, {none, none, none, none}},
    };
    for (const Case& c : cases) {
        use(1);
        use(2);
        place(1, 0, 0, 0);
        place(2, c.bx, 0, c.bz, c.b_radius);
        box(1, c.a_depth, c.a_heading);
        box(2, c.b_depth, c.b_heading);
        set_byte(rec(2) + 0x6C, 0);
        set_box_words(none);
        calls.clear();
        ctx.hi = ctx.lo = 0xDEADBEEFu;
        EXPECT_EQ(call_routine(kContact, rec(1), rec(2)), c.result) << c.what;
        EXPECT_EQ(box_words(), c.words) << c.what;
        // The turned offsets are products through the multiply unit, the
        // last one the second sine's with A.x - B.x.
        const int32_t h = static_cast<int16_t>(c.a_depth != 0 ? c.a_heading : c.b_heading);
        const int64_t last = int64_t{trig::sine(h)} * -c.bx;
        EXPECT_EQ(ctx.lo, static_cast<uint32_t>(last)) << c.what;
        EXPECT_EQ(ctx.hi, static_cast<uint32_t>(static_cast<uint64_t>(last) >> 32)) << c.what;
        EXPECT_EQ(byte(rec(2) + 0x6C), c.result ? 2 : 0) << c.what;
        // Cosine and sine twice each, in that order.
        std::vector<uint32_t> trig;
        for (const Call& k : calls)
            if (k.target == kSine || k.target == kCosine) trig.push_back(k.target);
        EXPECT_EQ(trig, (std::vector<uint32_t>{kCosine, kSine, kCosine, kSine})) << c.what;
    }
}

TEST_F(Contacts, BoxTestSpansMustOverlapStrictly) {
    use(1);
    use(2);
    place(1, 0, 0, 0);
    place(2, 0, -200, 0);
    box(1, 50, 0);
    EXPECT_EQ(call_routine(kContact, rec(1), rec(2)), 0u);  // spans only meet
    place(2, 0, -199, 0);
    EXPECT_EQ(call_routine(kContact, rec(1), rec(2)), 0xFFFFFFFFu);
}

// ---- Separation --------------------------------------------------------------------

TEST_F(Contacts, PushApartAlongTheCentresWithAnchorsAndTheLimit) {
    struct Case {
        const char* what;
        int32_t bx, bz;
        uint32_t amount;
        int anchors;  // bit 0: A anchored, bit 1: B anchored
        int32_t ax1, az1, bx1, bz1;
    };
    const Case cases[] = {
        {"shared, B on A's negative x", -10, 0, 0x80, 0, 64, 0, -10 - 64, 0},
        {"0x81 moves by 0x80", -10, 0, 0x81, 0, 64, 0, -10 - 64, 0},
        {"odd push: B takes the larger half", -10, 0, 5, 0, 2, 0, -13, 0},
        {"A anchored: B takes it all", -10, 0, 40, 1, 0, 0, -50, 0},
        {"B anchored: A takes it all", -10, 0, 40, 2, 40, 0, -10, 0},
        {"both anchored: shared", -10, 0, 40, 3, 20, 0, -30, 0},
        {"same centre: A toward negative z", 0, 0, 100, 0, 0, -50, 0, 50},
        {"B on A's positive z", 0, 30, 10, 0, 0, -5, 0, 35},
        {"amount 0", -10, 0, 0, 0, 0, 0, -10, 0},
    };
    for (const Case& c : cases) {
        const uint32_t na = use(1), nb = use(2);
        place(1, 0, 0, 0);
        place(2, c.bx, 0, c.bz);
        set_half(na + 0x4A, c.anchors & 1 ? 0x0100 : 0);
        set_half(nb + 0x4A, c.anchors & 2 ? 0x0100 : 0);
        set_half(na + 0x1A, 0x7777);
        set_half(nb + 0x22, 0x7777);
        expect_saved_registers_kept([&] { call_routine(kPush, rec(1), rec(2), c.amount); });
        EXPECT_EQ(x_of(1), c.ax1) << c.what;
        EXPECT_EQ(z_of(1), c.az1) << c.what;
        EXPECT_EQ(x_of(2), c.bx1) << c.what;
        EXPECT_EQ(z_of(2), c.bz1) << c.what;
        // The node copies follow every record the anchor mode moves.
        if (c.anchors != 1) {
            EXPECT_EQ(static_cast<int16_t>(half(na + 0x1A)), c.ax1) << c.what;
        }
        if (c.anchors != 2) {
            EXPECT_EQ(static_cast<int16_t>(half(nb + 0x22)), c.bz1) << c.what;
        }
    }
}

TEST_F(Contacts, PushDirectionFollowsTheWrappedSixteenBitDifference) {
    use(1);
    use(2);
    // A lies 65516 units along B's positive x, but the low halves differ by
    // -20: A is pushed toward negative x.
    place(1, 0x10000 - 20, 0, 0);
    place(2, 0, 0, 0);
    call_routine(kPush, rec(1), rec(2), 20);
    EXPECT_EQ(x_of(1), 0x10000 - 30);
    EXPECT_EQ(x_of(2), 10);
}

TEST_F(Contacts, BoxSeparationAlongTheAxisOfLeastOverlap) {
    struct Case {
        const char* what;
        int32_t gx, gz;
        uint32_t side_x, side_z;
        int heading, anchors;
        int32_t ax1, az1, bx1, bz1;
    };
    const Case cases[] = {
        {"x shallower: along local x, shared", -10, -20, 0, 0, 0, 0, 5, 0, -5, 0},
        {"x side flag turns the sign", -10, -20, 1, 0, 0, 0, -5, 0, 5, 0},
        {"A anchored along x", -10, -20, 0, 0, 0, 1, 0, 0, -10, 0},
        {"B anchored along x", -10, -20, 0, 0, 0, 2, 10, 0, 0, 0},
        {"gap below -0x80 moves by 0x80", -500, -600, 0, 0, 0, 1, 0, 0, -128, 0},
        {"equal gaps: local z, z words moved twice", -10, -10, 0, 0, 0, 0, 0, 10, 0, -10},
        {"local z, B anchored", -10, -10, 0, 0, 0, 2, 0, 10, 0, 0},
        {"local z, z side flag", -10, -10, 0, 1, 0, 1, 0, 0, 0, 10},
        {"turned frame: local x along -z", -10, -20, 0, 0, 0x400, 1, 0, 0, 0, 10},
    };
    for (const Case& c : cases) {
        const uint32_t na = use(1), nb = use(2);
        place(1, 0, 0, 0);
        place(2, 0, 0, 0);
        box(1, 50, c.heading);
        set_half(na + 0x4A, c.anchors & 1 ? 0x0100 : 0);
        set_half(nb + 0x4A, c.anchors & 2 ? 0x0100 : 0);
        set_word(kGapX, static_cast<uint32_t>(c.gx));
        set_word(kGapZ, static_cast<uint32_t>(c.gz));
        set_word(kSideX, c.side_x);
        set_word(kSideZ, c.side_z);
        expect_saved_registers_kept([&] { call_routine(kPush, rec(1), rec(2), 0xFFFFFFFFu); });
        EXPECT_EQ(x_of(1), c.ax1) << c.what;
        EXPECT_EQ(z_of(1), c.az1) << c.what;
        EXPECT_EQ(x_of(2), c.bx1) << c.what;
        EXPECT_EQ(z_of(2), c.bz1) << c.what;
        EXPECT_EQ(static_cast<int16_t>(half(nb + 0x22)), static_cast<int16_t>(z_of(2))) << c.what;
    }
}

// ---- Contact pass ------------------------------------------------------------------

class ContactPass : public Contacts {
protected:
    void SetUp() override {
        Contacts::SetUp();
        model(kContact, [this](CPUState& c) {
            const auto it =
                answers.find({(c.gpr[PSX_REG_A0] - kRecords) / 0x80, (c.gpr[PSX_REG_A1] - kRecords) / 0x80});
            c.gpr[PSX_REG_V0] = it == answers.end() ? 0 : it->second;
        });
        model(kPush, {});
        model(kObjectContact, {});
        model(kHit, {});
    }
    Call test(uint32_t i, uint32_t j) const { return {kContact, rec(i), rec(j), 0, 0}; }
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> answers;
};

TEST_F(ContactPass, WithNoLeadingRecordsNothingIsTested) {
    for (uint32_t k = 0; k < 52; ++k) use(k);
    set_byte(kCount, 0);
    expect_saved_registers_kept([&] { call_routine(kPass); });
    EXPECT_TRUE(calls.empty());
}

TEST_F(ContactPass, PairsExclusionsAndReactionsInOrder) {
    set_byte(kCount, 3);
    for (uint32_t k : {0u, 1u, 2u, 4u, 5u, 6u, 7u, 8u, 9u}) use(k);
    set_word(rec(1) + 0x78, rec(20));  // a character holding something is still pushed
    set_half(node(2) + 0x42, 10);      // record 2 strikes
    set_byte(rec(2) + 0x6D, 2);        // and belongs to record 1
    set_half(node(4) + 0x0E, 4);       // object contact handler
    set_word(rec(6) + 0x78, rec(1));   // a held object: left out
    set_half(node(7) + 0x4A, 0x4000);  // strikable, knocked into state 3
    set_half(node(7) + 0x0E, 1);
    set_half(node(7) + 0x42, -2);
    set_half(node(8) + 0x4A, 0x4000);  // strikable, own contact handler
    set_half(node(8) + 0x0E, 4);
    set_half(node(9) + 0x4A, 0x4000);  // strikable, state 7 kept
    set_half(node(9) + 0x0E, 1);
    set_half(node(9) + 0x42, 7);
    answers = {{{0, 1}, 5}, {{0, 4}, 3}, {{0, 5}, 0xFFFFFFFFu}, {{2, 0}, 7}, {{2, 7}, 1}, {{2, 8}, 1}, {{2, 9}, 1}};
    expect_saved_registers_kept([&] { call_routine(kPass); });
    const std::vector<Call> want = {test(0, 1),
                                    {kPush, rec(0), rec(1), 5, 0},
                                    test(0, 2),
                                    test(0, 4),
                                    {kObjectContact, 0, 4, 0, 0},
                                    test(0, 5),
                                    {kPush, rec(0), rec(5), 0xFFFFFFFFu, 0},
                                    test(0, 7),
                                    test(0, 8),
                                    test(0, 9),
                                    test(1, 2),
                                    test(1, 4),
                                    test(1, 5),
                                    test(1, 7),
                                    test(1, 8),
                                    test(1, 9),
                                    // Striking: record 1 is record 2's owner, record 6 is held.
                                    test(2, 0),
                                    {kHit, 0, 2, 0, 0},
                                    {kHit, 0, 0, 0, 0},
                                    test(2, 7),
                                    {kHit, 0, 2, 0, 0},
                                    test(2, 8),
                                    {kObjectContact, 2, 8, 0, 0},
                                    test(2, 9),
                                    {kHit, 0, 2, 0, 0}};
    std::vector<Call> got;
    for (const Call& c : calls) got.push_back({c.target, c.a0, c.a1, c.target == kPush ? c.a2 : 0, 0});
    EXPECT_EQ(got, want);
    EXPECT_EQ(byte(rec(0) + 0x6C), 6);  // the last record it touched: 5
    EXPECT_EQ(byte(rec(1) + 0x6C), 0);
    EXPECT_EQ(static_cast<int16_t>(half(node(7) + 0x42)), 3);
    EXPECT_EQ(static_cast<int16_t>(half(node(9) + 0x42)), 7);
}

TEST_F(ContactPass, TheCountIsReadAgainAfterEveryCall) {
    set_byte(kCount, 2);
    for (uint32_t k : {0u, 1u, 2u}) use(k);
    answers = {{{0, 1}, 4}};
    model(kPush, [this](CPUState&) { set_byte(kCount, 0); });
    call_routine(kPass);
    // After the push the count is 0: record 1 is never a first member.
    EXPECT_EQ(count(kContact), 2);
}

TEST_F(ContactPass, AnInterruptAtEveryCheckChangesNothing) {
    std::mt19937 rng(56);
    for (int round = 0; round < 4; ++round) {
        answers.clear();
        set_byte(kCount, 4);
        for (uint32_t k = 0; k < 12; ++k) {
            use(k);
            set_half(node(k) + 0x42, rng() % 3 == 0 ? 10 : 0);
            set_half(node(k) + 0x4A, rng() % 2 ? 0x4000 : 0);
            set_half(node(k) + 0x0E, static_cast<uint16_t>(rng() & 5));
        }
        for (int n = 0; n < 20; ++n) answers[{rng() % 4, rng() % 12}] = rng() % 3 ? 0xFFFFFFFFu : rng() % 50;
        const std::vector<uint8_t> before(ram, ram + 0x200000);
        calls.clear();
        call_routine(kPass);
        const std::vector<Call> plain = calls;
        const std::vector<uint8_t> after_plain(ram + 0xDB000, ram + 0x160000);
        std::copy(before.begin(), before.end(), ram);
        calls.clear();
        const SwitchedCall s = switching_call(kPass);
        EXPECT_TRUE(s.returned) << s.fatal;
        EXPECT_FALSE(s.switches.empty());
        EXPECT_EQ(calls, plain);
        EXPECT_TRUE(std::equal(after_plain.begin(), after_plain.end(), ram + 0xDB000));
    }
}

// ---- Scans -------------------------------------------------------------------------

class Scans : public ContactPass {
protected:
    void SetUp() override {
        ContactPass::SetUp();
        model(kPush, [this](CPUState& c) {
            anchor_at_push.push_back(half(node(5) + 0x4A) & 0x100);
            (void)c;
        });
    }
    std::vector<int> anchor_at_push;
};

TEST_F(Scans, FirstRecordTouchedThatIsNotTheRelatedOne) {
    struct Case {
        const char* what;
        uint32_t scan;
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> answers;
        uint8_t owner;
        uint32_t result;
        int pushes;
        uint32_t scratch;
    };
    const uint32_t keep = 0x12345678u;
    const Case cases[] = {
        {"nothing touched", kScanPushAll, {}, 0, 0xFFFFFFFFu, 0, keep},
        {"two touched: the lower", kScanPushAll, {{{5, 2}, 9}, {{5, 7}, 3}}, 0, 2, 1, keep},
        {"only the related record", kScanPushAll, {{{5, 2}, 9}}, 3, 0xFFFFFFFFu, 1, keep},
        {"related, then another", kScanPushAll, {{{5, 2}, 9}, {{5, 7}, 3}}, 3, 7, 2, keep},
        {"objects only", kScanPushObjects, {{{5, 2}, 9}, {{5, 7}, 3}}, 0, 7, 1, keep},
        {"look only: stops and keeps the result", kScan, {{{5, 2}, 0xFFFFFFFFu}}, 0, 2, 0, 0xFFFFFFFFu},
        {"look only: related record", kScan, {{{5, 2}, 9}}, 3, 0xFFFFFFFFu, 0, keep},
    };
    for (const Case& c : cases) {
        for (uint32_t k : {0u, 2u, 5u, 7u, 9u}) use(k);
        set_half(node(9) + 0x0E, 2);  // out of the scans
        answers = c.answers;
        answers[{5, 9}] = 1;
        set_byte(rec(5) + 0x6D, c.owner);
        set_half(node(5) + 0x4A, 0);
        set_word(kGapX, keep);
        calls.clear();
        anchor_at_push.clear();
        expect_saved_registers_kept([&] { EXPECT_EQ(call_routine(c.scan, rec(5)), c.result) << c.what; });
        EXPECT_EQ(count(kPush), c.pushes) << c.what;
        EXPECT_EQ(anchor_at_push, std::vector<int>(c.pushes, 0)) << c.what;
        EXPECT_EQ(half(node(5) + 0x4A), c.pushes ? 0x100 : 0) << c.what;
        EXPECT_EQ(word(kGapX), c.scratch) << c.what;
        for (const Call& t : calls_to(kContact)) {
            EXPECT_NE(t.a1, rec(5)) << c.what;
            EXPECT_NE(t.a1, rec(9)) << c.what;
            if (c.scan == kScanPushObjects) {
                EXPECT_GE(t.a1, kObjects) << c.what;
            }
        }
    }
}

TEST_F(Scans, AnObjectWithoutAPartNodeFindsNothingAndStoresNothing) {
    for (uint32_t k : {0u, 2u}) use(k);
    answers = {{{5, 2}, 9}};
    for (uint32_t scan : {kScanPushAll, kScanPushObjects}) {
        const std::vector<uint8_t> low(ram, ram + 0x10000);
        EXPECT_EQ(call_routine(scan, rec(5)), 0xFFFFFFFFu);
        EXPECT_TRUE(std::equal(low.begin(), low.end(), ram));
        EXPECT_EQ(count(kPush), 0);
    }
}

TEST_F(Scans, AnInterruptAtEveryCheckChangesNothing) {
    for (uint32_t k : {0u, 2u, 5u, 7u, 9u}) use(k);
    answers = {{{5, 2}, 9}, {{5, 7}, 3}};
    set_byte(rec(5) + 0x6D, 3);
    for (uint32_t scan : {kScanPushAll, kScanPushObjects, kScan}) {
        calls.clear();
        const uint32_t plain = call_routine(scan, rec(5));
        const std::vector<Call> plain_calls = calls;
        calls.clear();
        const SwitchedCall s = switching_call(scan, rec(5));
        EXPECT_TRUE(s.returned) << s.fatal;
        EXPECT_EQ(ctx.gpr[PSX_REG_V0], plain);
        EXPECT_EQ(calls, plain_calls);
    }
}

TEST_F(Contacts, RandomRecordsNeverFaultTheHost) {
    model(kHit, {});
    model(kObjectContact, {});
    std::mt19937 rng(5601);
    for (int round = 0; round < 40; ++round) {
        for (uint32_t a = rec(0); a < rec(52); a += 4) set_word(a, rng());
        for (uint32_t a = kPlayNodes; a < kPlayNodes + 0x4000; a += 4) set_word(a, rng());
        for (uint32_t k = 0; k < 52; ++k) set_word(rec(k) + 0x54, rng() % 2 ? kPlayNodes + (rng() % 0x3F00) : 0);
        set_byte(kCount, static_cast<uint8_t>(rng()));
        call_routine(kPass);
        call_routine(kScan, rec(rng() % 52));
        call_routine(kScanPushAll, rec(rng() % 52));
        call_routine(kPush, rec(rng() % 52), rec(rng() % 52), rng());
    }
}

}  // namespace
}  // namespace Tamarind::test

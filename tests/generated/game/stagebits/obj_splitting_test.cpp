// The split of a landed object and the companion spawn on synthetic
// records: free records from a list the test sets, part nodes from the
// machine's region, the model set-up by a recording stand-in, random
// numbers scripted, the angle maths by the integer models; run plainly
// and with every interrupt check switching away and back.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/play_log.h"
#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kSplit = 0x80056B88u, kCompanion = 0x80056D7Cu, kObjectModel = 0x80038D44u;
constexpr uint32_t kR = 0x800DBB64u;  // object record 20

class ObjectSplit : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        psx_play_reset_notes();
        part = give_part(20, 13, 3);
        model(kObjectModel, {});
        model(kFreeRecord, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = 0;
            if (!free_records.empty()) {
                c.gpr[PSX_REG_V0] = free_records.front();
                free_records.pop_front();
            }
        });
        set_word(kR + 0x18, 1000);
        set_word(kR + 0x1C, static_cast<uint32_t>(-50));
        set_word(kR + 0x20, 2000);
        set_half(kR + 0x66, 300);
        set_half(kR + 0x6A, 650);
        set_byte(kR + 0x6E, 0x5C);
        set_word(kR + 0x70, 0x100000);
        set_word(kR + 0x74, 0xABCD0100u);
        set_half(part + 0x44, 4);
    }
    // R and P after the conversion, whatever the pieces.
    void expect_converted() {
        EXPECT_EQ(half(part + 0x0C), 11u);
        EXPECT_EQ(shalf(part + 0x1E), -50);
        EXPECT_EQ(half(kR + 0x6A), 0u);
        EXPECT_EQ(half(kR + 0x68), 650u);
        EXPECT_EQ(word(part + 0x28), 0xFF580000u);
        EXPECT_EQ(half(part + 0x52), 0x333u);
        EXPECT_EQ(half(part + 0x42), 2u);
        EXPECT_EQ(half(part + 0x44), 5u);
        ASSERT_GE(count(kObjectModel), 1);
        EXPECT_EQ(of(kObjectModel)[0].a0, kR);
    }
    uint32_t part = 0;
    std::deque<uint32_t> free_records;
};

// Two pieces stacked one and two heights above R, on headings within 0x200
// of R's, with a half and a third of its speed; P keeps the second's
// horizontal speed.
TEST_F(ObjectSplit, TwoPiecesRiseFromTheObject) {
    for (bool switching : {false, true}) {
        calls.clear();
        set_half(kR + 0x6A, 650);
        set_half(part + 0x44, 4);
        free_records = {rec(30), rec(31)};
        set_half(rec(30) + 0x6A, 111);
        set_half(rec(31) + 0x6A, 222);
        randoms = {0xFC00u, 0x3FFu};
        run_as(switching, kSplit, kR, part);
        expect_converted();
        const uint32_t headings[2] = {0xF00u, 0x2FFu}, speeds[2] = {0x80000u, 0x55555u}, olds[2] = {111, 222};
        for (uint32_t i = 0; i < 2; ++i) {
            const uint32_t q = rec(30 + i), m = word(q + 0x54);
            ASSERT_NE(m, 0u);
            EXPECT_EQ(half(m + 0x0C), 10u);
            EXPECT_EQ(sword(q + 0x18), 1000);
            EXPECT_EQ(sword(q + 0x1C), -50 - 300 * static_cast<int32_t>(i + 1));
            EXPECT_EQ(shalf(m + 0x1E), -50 - 300 * static_cast<int32_t>(i + 1));
            EXPECT_EQ(sword(q + 0x20), 2000);
            EXPECT_EQ(half(m + 0x22), 2000u);
            EXPECT_EQ(word(m + 0x28), i - 0xE00000u);
            EXPECT_EQ(half(m + 0x42), 2u);
            EXPECT_EQ(word(q + 0x74), headings[i]);
            EXPECT_EQ(word(q + 0x70), speeds[i]);
            EXPECT_EQ(half(q + 0x6A), 0u);
            EXPECT_EQ(half(q + 0x68), olds[i]);
            EXPECT_EQ(byte(q + 0x6E), 0x5Cu);
            EXPECT_EQ(word(m + 0x24), 0u);
        }
        EXPECT_EQ(sword(part + 0x24), -trig::sine(0x2FF) * 85);
        EXPECT_EQ(sword(part + 0x2C), -trig::cosine(0x2FF) * 85);
        EXPECT_EQ(count(kObjectModel), 3);
        for (uint32_t i : {30u, 31u}) set_word(rec(i) + 0x54, 0);
    }
}

// No free record: only the conversion. One: one piece at half speed, and
// P's horizontal speed from it. A negative speed divides toward zero.
TEST_F(ObjectSplit, FewerFreeRecordsMakeFewerPieces) {
    run_as(false, kSplit, kR, part);
    expect_converted();
    EXPECT_EQ(count(kRandom), 0);
    EXPECT_EQ(word(part + 0x24) | word(part + 0x2C), 0u);

    calls.clear();
    free_records = {rec(40)};
    randoms = {0x200};
    run_as(true, kSplit, kR, part);
    EXPECT_EQ(word(rec(40) + 0x70), 0x80000u);
    EXPECT_EQ(sword(rec(40) + 0x1C), -350);
    EXPECT_EQ(sword(part + 0x24), -trig::sine(0x100) * 128);
    EXPECT_EQ(count(kRandom), 1);

    calls.clear();
    set_word(kR + 0x70, static_cast<uint32_t>(-3));
    free_records = {rec(41), rec(42)};
    randoms = {1, 2};
    run_as(false, kSplit, kR, part);
    EXPECT_EQ(sword(rec(41) + 0x70), -1);
    EXPECT_EQ(sword(rec(42) + 0x70), -1);
    EXPECT_EQ(word(part + 0x24) | word(part + 0x2C), 0u);
}

// Whatever the draw, a piece's heading lies within [h - 0x200, h + 0x1FF]
// of R's heading h, wrapped to 12 bits.
TEST_F(ObjectSplit, PieceHeadingsStayWithin0x200OfTheObjects) {
    std::mt19937 rng(0xB88);
    for (int round = 0; round < 64; ++round) {
        const uint32_t h = rng() & 0xFFFF;
        set_word(kR + 0x74, h);
        free_records = {rec(30), rec(31)};
        randoms = {static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng())};
        run_as(false, kSplit, kR, part);
        for (uint32_t i : {30u, 31u}) {
            const uint32_t a = word(rec(i) + 0x74);
            EXPECT_LE(a, 0xFFFu);
            EXPECT_LT(((a - (h & 0xFFF) + 0x200) & 0xFFF), 0x400u) << std::hex << h << " " << a;
            set_word(rec(i) + 0x54, 0);
        }
    }
}

TEST_F(ObjectSplit, CompanionSpawnsBesideTheObject) {
    free_records = {rec(33)};
    set_half(kR + 0x66, 444);
    run_as(true, kCompanion, kR, part);
    const uint32_t q = rec(33), m = word(q + 0x54);
    ASSERT_NE(m, 0u);
    EXPECT_EQ(half(kR + 0x6A), 500u);
    EXPECT_EQ(sword(q + 0x18), 1400);
    EXPECT_EQ(sword(q + 0x20), 1850);
    EXPECT_EQ(word(q + 0x1C), 0u);
    EXPECT_EQ(half(q + 0x66), 444u);
    EXPECT_EQ(half(q + 0x68), 1225u);
    EXPECT_EQ(half(q + 0x6A), 350u);
    EXPECT_EQ(half(kObjSides + 4 * 33), 100u);
    EXPECT_EQ(half(m + 0x4A), 0x100u);
    EXPECT_EQ(half(m + 0x0E), 0x40u);
    EXPECT_EQ(count(kObjectModel), 0);
}

// No free record or no part: nothing stored through the absent one, noted.
TEST_F(ObjectSplit, CompanionWithoutARecordStoresNothing) {
    const uint32_t fields[] = {0x18, 0x20, 0x64, 0x68};
    for (uint32_t f : fields) set_word(0x80000000u + f, 0xA5A5A5A5u ^ f);
    testing::internal::CaptureStderr();
    run_as(false, kCompanion, kR, part);
    run_as(true, kCompanion, kR, part);
    const std::string log = testing::internal::GetCapturedStderr();
    for (uint32_t f : fields) EXPECT_EQ(word(0x80000000u + f), 0xA5A5A5A5u ^ f) << f;
    EXPECT_EQ(half(kR + 0x6A), 500u);
    EXPECT_NE(log.find("absent record"), std::string::npos);
    EXPECT_EQ(log.find("absent record"), log.rfind("absent record"));
    EXPECT_EQ(count(kFirstNode), 0);
    nodes_left = 0;
    free_records = {rec(34)};
    set_word(0x80000048u, 0x12345678u);
    set_word(0x8000000Cu, 0x9ABCDEF0u);
    run_as(false, kCompanion, kR, part);
    EXPECT_EQ(sword(rec(34) + 0x18), 1400);
    EXPECT_EQ(word(0x80000048u), 0x12345678u) << "no part: its flags are left";
    EXPECT_EQ(word(0x8000000Cu), 0x9ABCDEF0u);
}

TEST_F(ObjectSplit, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x6B88);
    for (int round = 0; round < 100; ++round) {
        next_node = 0;
        for (uint32_t a = kRecords; a < kRecords + 52 * 0x80; a += 4) set_word(a, rng());
        for (uint32_t o = 0; o < 0xCC; o += 4) set_word(part + o, rng());
        set_word(kR + 0x54, part);
        free_records.clear();
        for (uint32_t k = rng() % 3; k > 0; --k) free_records.push_back(rec(4 + rng() % 48));
        nodes_left = static_cast<int>(rng() % 3);
        randoms = {static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng())};
        run_as(round & 1, round % 3 ? kSplit : kCompanion, kR, part);
        randoms.clear();
    }
}

}  // namespace
}  // namespace Tamarind::test

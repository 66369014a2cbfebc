// The object reset between rounds on synthetic records: the release, the
// placement, the model set-up and the stage object answered by recording
// stand-ins through the override hook, run plainly and with every
// interrupt check switching away and back.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kReset = 0x80055CACu, kPlace = 0x80038AE0u, kModel = 0x80038D44u, kStage = 0x8003A0B4u;
constexpr uint32_t kCounters = 0x800DCD66u;

class ObjectReset : public ThrowsMachine {
protected:
    void SetUp() override {
        ThrowsMachine::SetUp();
        for (uint32_t t : {kPlace, kModel, kStage}) model(t, {});
    }
};

// 48 releases of the object records in increasing order, one placement
// from the first object record, 12 model set-ups, the stage object; no
// character record reaches a callee. Both runs make the same calls.
TEST_F(ObjectReset, ReleasesPlacesAndModelsInOrder) {
    for (bool switching : {false, true}) {
        calls.clear();
        for (uint32_t i = 0; i < 8; ++i) set_byte(kCounters - 1 + i, 0xA5);
        ctx.gpr[PSX_REG_S0] = 0x5050u;
        ctx.gpr[PSX_REG_S1] = 0x5151u;
        run_as(switching, kReset, 0, 0);
        std::vector<uint32_t> want_targets, want_args;
        for (uint32_t i = 0; i < 48; ++i) want_targets.push_back(kRelease), want_args.push_back(kObjects + 0x80 * i);
        want_targets.push_back(kPlace), want_args.push_back(kObjects);
        for (uint32_t i = 0; i < 12; ++i) want_targets.push_back(kModel), want_args.push_back(kObjects + 0x80 * i);
        want_targets.push_back(kStage);
        ASSERT_EQ(targets(), want_targets) << switching;
        for (size_t k = 0; k < want_args.size(); ++k) EXPECT_EQ(calls[k].a0, want_args[k]) << k;
        for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(byte(kCounters + i), 0u) << i;
        EXPECT_EQ(byte(kCounters - 1), 0xA5u);  // the bytes around stay
        EXPECT_EQ(byte(kCounters + 6), 0xA5u);
        EXPECT_EQ(ctx.gpr[PSX_REG_S0], 0x5050u);
        EXPECT_EQ(ctx.gpr[PSX_REG_S1], 0x5151u);
    }
}

// The release is the real record clear of the machine's stand-in: random
// bytes in all records leave the object records cleared but their number
// bytes, the character records as they were, and the host unharmed.
TEST_F(ObjectReset, RandomRecordsNeverFaultTheHost) {
    std::mt19937 rng(0x55CA);
    for (int round = 0; round < 4; ++round) {
        for (uint32_t a = kRecords; a < kRecords + 52 * 0x80; ++a) set_byte(a, static_cast<uint8_t>(rng()));
        const uint32_t char_word = word(rec(2) + 0x18);
        std::vector<uint8_t> numbers;
        for (uint32_t i = 0; i < 52; ++i) numbers.push_back(byte(rec(i) + 0x60));
        run_as(round & 1, kReset, rng(), rng());
        EXPECT_EQ(word(rec(2) + 0x18), char_word);
        for (uint32_t i = 4; i < 52; ++i) {
            EXPECT_EQ(word(rec(i) + 0x54), 0u) << i;
            EXPECT_EQ(byte(rec(i) + 0x60), numbers[i]) << i;
        }
    }
}

}  // namespace
}  // namespace Tamarind::test

// Endurance damage with the knock-out result, the presses of a knocked-out
// character that spawn an object, and the special action's start, on
// synthetic side entries and tables.
#include <gtest/gtest.h>

#include "chr_machine.h"

namespace Tamarind::test {
namespace {
using namespace chr;

constexpr uint32_t kDamage = 0x8002D088u, kPress = 0x8002D674u, kSpecial = 0x8002D778u;
constexpr uint32_t kFreeRecord = 0x80038FC8u, kObjectSetup = 0x80042458u;
constexpr uint32_t kCost = 0x80078ACAu;

class ChrDamage : public ChrMachine {
protected:
    void SetUp() override {
        ChrMachine::SetUp();
        set_half(kInputGate, 1);
        for (uint32_t k = 0; k < 4; ++k) set_byte(0x800DCCE0u + k, 0x80);
        set_byte(0x800DCCDFu, 0);
        for (uint32_t n = 0; n < 4; ++n) set_byte(0x80078CECu + n, static_cast<uint8_t>(0x21 + n));
        set_byte(side(1) + 0x16, 2);
        set_byte(side(1) + 0x17, 3);
        set_half(kCost + 10 * 2 + 2 * 3, 700);
        model(kFreeRecord, [this](CPUState& c) { c.gpr[PSX_REG_V0] = free_record; });
        model(kObjectSetup, {});
    }
    uint32_t free_record = 0;
};

TEST_F(ChrDamage, EnduranceFallsAndAKnockOutRearmsTheMeterOnce) {
    const uint32_t e = side(1);
    struct Case {
        int16_t endurance, amount;
        uint8_t refill, factor;
        uint16_t gate;
        int16_t after;
        bool rearmed, result;
    } cases[] = {
        {100, 30, 0, 0, 1, 70, false, false},
        {100, 130, 0, 0, 1, 0, true, true},
        {100, 100, 0, 0, 1, 0, false, true},
        {0, 5, 0, 0, 1, 0, true, true},
        {100, 30, 0, 0, 2, 100, false, false},
        {100, 30, 0xFF, 0, 1, 100, false, false},
        {100, 30, 0x80, 1, 1, 70, false, false},
        {100, 30, 0x80, 0, 1, 60, false, false},
        {100, 30, 0x80, 3, 1, 90, false, false},
        {100, 30, 0x80, 4, 1, 100, false, false},
        {100, 30, 0x80, 5, 1, 110, false, false},
        {100, -31, 0x80, 2, 1, 120, false, false},
    };
    for (const Case& k : cases) {
        set_half(e + 0x04, static_cast<uint16_t>(k.endurance));
        set_half(e + 0x0C, 0x1111);
        set_half(e + 0x10, 0x2222);
        set_byte(e + 0x12, 0);
        set_byte(e + 0x13, 0);
        set_byte(kRefill, k.refill);
        set_byte(0x800DB05Cu + 1, k.factor);
        set_half(kInputGate, k.gate);
        set_byte(0x800DCCE1u, 0x80);
        set_byte(0x800DCCDFu, 2);
        EXPECT_EQ(call_keeping(kDamage, 1, 0xABCD0000u | static_cast<uint16_t>(k.amount)), 10u);
        EXPECT_EQ(static_cast<int16_t>(half(e + 0x04)), k.after) << k.endurance << " " << k.amount;
        EXPECT_EQ(half(e + 0x0C), k.rearmed ? 700u : 0x1111u) << k.amount;
        EXPECT_EQ(half(e + 0x10), k.rearmed ? 0u : 0x2222u) << k.amount;
        EXPECT_EQ(byte(0x800DCCE1u), k.result ? 0x23u : 0x80u) << k.amount;
        EXPECT_EQ(byte(0x800DCCDFu), k.result ? 3u : 2u);
        EXPECT_EQ(byte(e + 0x12), 1u);
        EXPECT_EQ(byte(e + 0x13), 10u);
    }
    // A result byte already assigned stays.
    set_half(e + 0x04, 10);
    set_byte(kRefill, 0);
    set_byte(0x800DCCE1u, 0x02);
    call_routine(kDamage, 1, 20);
    EXPECT_EQ(byte(0x800DCCE1u), 0x02u);
}

TEST_F(ChrDamage, PressesFillTheMeterThenSpawnAnObject) {
    const uint32_t r = rec(1), e = side(1), o = rec(9);
    set_word(r + 0x18, 500);
    set_word(r + 0x20, 800);
    set_half(e + 0x0C, 300);
    set_half(e + 0x0E, 100);
    call_keeping(kPress, r);
    EXPECT_EQ(half(e + 0x0E), 250u);
    EXPECT_TRUE(calls.empty());
    call_routine(kPress, r);
    EXPECT_EQ(half(e + 0x0E), 400u);
    // At the maximum: all object records taken, nothing changes.
    free_record = 0;
    call_routine(kPress, r);
    EXPECT_EQ(half(e + 0x0E), 400u);
    EXPECT_EQ(count(kAudio), 0);
    free_record = o;
    randoms = {0x0003, 0x001F};
    calls.clear();
    call_keeping(kPress, r);
    EXPECT_EQ(half(e + 0x0E), 0u);
    const uint32_t n = word(o + 0x54);
    ASSERT_NE(n, 0u);
    EXPECT_EQ(word(o + 0x18), 500u + 3u - 8u);
    EXPECT_EQ(word(o + 0x1C), 0u);
    EXPECT_EQ(word(o + 0x20), 800u + 15u - 8u);
    EXPECT_EQ(half(n + 0x1A), 807u) << "the z value lands in the x halfword";
    EXPECT_EQ(half(n + 0x0C), 7u);
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(targets(), (std::vector<uint32_t>{kFreeRecord, kNodeAlloc, kRandom, kRandom, kObjectSetup, kAudio}));
    EXPECT_EQ(of(kObjectSetup)[0].a0, o);
    EXPECT_EQ(of(kObjectSetup)[0].a1, n);
    EXPECT_EQ(of(kAudio)[0].a0, 0x100Bu);
    // Meter 0 and maximum 0 spawns at once.
    set_half(e + 0x0C, 0);
    set_half(e + 0x0E, 0);
    calls.clear();
    call_routine(kPress, r);
    EXPECT_EQ(count(kAudio), 1);
}

TEST_F(ChrDamage, TheSpecialActionNeedsAnObjectTheRowAndTheMeter) {
    const uint32_t r = rec(1), e = side(1), n = give_parts(r, 1), o = rec(12), on = give_parts(o, 1);
    set_byte(0x80078B0Fu + 2, 0x33);
    set_word(kMotions + 4 * 0x33, 0x80190000u);
    set_word(r + 0x78, o);
    set_half(e + 0x0E, 900);
    EXPECT_EQ(call_keeping(kSpecial, r), 1u);
    EXPECT_EQ(half(e + 0x0E), 200u);
    EXPECT_EQ(half(n + 0x42), 2u);
    EXPECT_EQ(half(n + 0x44), 0u);
    EXPECT_EQ(word(n + 0x38), word(kMotions + 4 * 0x33));
    EXPECT_EQ(byte(r + 0x61), 0x33u);
    struct Refusal {
        std::function<void()> set;
    } refusals[] = {
        {[&] { set_word(r + 0x78, 0); }},
        {[&] { set_word(r + 0x78, rec(2)); }},
        {[&] { set_half(on + 0x0E, 0x1000); }},
        {[&] { set_byte(e + 0x16, 0); }},
        {[&] { set_half(e + 0x0E, 699); }},
    };
    for (Refusal& k : refusals) {
        set_word(r + 0x78, o);
        set_half(on + 0x0E, 0);
        set_byte(e + 0x16, 2);
        set_half(e + 0x0E, 800);
        set_half(n + 0x42, 9);
        k.set();
        const uint16_t meter = half(e + 0x0E);
        EXPECT_EQ(call_routine(kSpecial, r), 0xFFFFFFFFu);
        EXPECT_EQ(half(n + 0x42), 9u);
        EXPECT_EQ(half(e + 0x0E), meter);
    }
    // A cost above the meter in 16 bits leaves it at 0.
    set_word(r + 0x78, o);
    set_byte(e + 0x16, 2);
    set_half(e + 0x0E, 0x7FFF);
    set_half(kCost + 26, 0xFFFF);
    EXPECT_EQ(call_routine(kSpecial, r), 1u);
    EXPECT_EQ(half(e + 0x0E), 0u);
}

}  // namespace
}  // namespace Tamarind::test

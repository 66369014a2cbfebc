// The falloff value of the actor action code against a reference model of
// its description: a table of the described cases, then random arguments
// (wrapping shifts, zero divisors and crossed limits among them) run
// plainly and with every interrupt check switching away and back.
#include <gtest/gtest.h>

#include <random>

#include "generated/game/throws/throws_machine.h"

namespace Tamarind::test {
namespace {

constexpr uint32_t kFalloff = 0x80053A8Cu;

// The description's arithmetic: 32-bit wrap, the divide's own results for
// a zero divisor and the overflow case, limits as unsigned bytes, the
// lower applied last.
uint32_t falloff_model(uint32_t a, uint32_t b, uint32_t size, uint32_t strength, uint32_t upper, uint32_t lower) {
    const uint32_t c = size & 0xFF, d = strength & 0xFF;
    const uint32_t num = (c * d * c) << 12;
    const uint32_t den = (a * a + b * b + c * c) << 12;
    uint32_t q;
    if (den == 0)
        q = static_cast<int32_t>(num) >= 0 ? 0xFFFFFFFFu : 1u;
    else if (num == 0x80000000u && den == 0xFFFFFFFFu)
        q = 0x80000000u;
    else
        q = static_cast<uint32_t>(static_cast<int32_t>(num) / static_cast<int32_t>(den));
    uint32_t r = q & 0xFF;
    if ((upper & 0xFF) < r) r = upper & 0xFF;
    if (r < (lower & 0xFF)) r = lower & 0xFF;
    return r;
}

class Falloff : public ThrowsMachine {
protected:
    uint32_t run(bool switching, uint32_t a, uint32_t b, uint32_t size, uint32_t strength, uint32_t upper,
                 uint32_t lower) {
        set_word(ctx.gpr[PSX_REG_SP] + 16, upper);
        set_word(ctx.gpr[PSX_REG_SP] + 20, lower);
        return run_as(switching, kFalloff, a, b, size, strength);
    }
};

TEST_F(Falloff, DescribedCases) {
    struct Case {
        uint32_t a, b, size, strength, upper, lower, want;
    };
    const Case cases[] = {
        {0, 0, 16, 200, 255, 0, 200},        // the plain case
        {0, 0, 16, 200, 100, 150, 150},      // crossed limits: the lower wins
        {0, 0, 16, 200, 50, 0, 50},          // the upper limit
        {0, 0, 10, 300, 255, 0, 44},         // only the strength's low byte counts
        {0, 0, 0, 0, 255, 0, 255},           // zero divisor: -1, kept to 0xFF
        {0, 0, 0, 0, 0x1F0, 0x300, 0xF0},    // only the limits' low bytes count
        {0, 0, 0x110, 200, 255, 0, 200},     // only the size's low byte counts
        {3, 4, 5, 50, 255, 0, 25},           // 25 * 50 * 4096 / (50 * 4096)
        {-3u, -4u, 5, 50, 255, 0, 25},       // signs of the distance do not count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(false, c.a, c.b, c.size, c.strength, c.upper, c.lower), c.want)
            << c.a << " " << c.b << " " << c.size << " " << c.strength;
        EXPECT_EQ(falloff_model(c.a, c.b, c.size, c.strength, c.upper, c.lower), c.want);
    }
}

// Only the low byte of the quotient is clamped: a divisor that wrapped in
// its shift gives 409 (0x199), seen as 153, which passes an upper limit of
// 200 that 409 itself would not.
TEST_F(Falloff, OnlyTheLowByteOfTheQuotientIsClamped) {
    EXPECT_EQ(falloff_model(1003, 206, 16, 200, 255, 0), 153u);
    EXPECT_EQ(run(false, 1003, 206, 16, 200, 200, 0), 153u);
    EXPECT_EQ(run(false, 1003, 206, 16, 200, 100, 0), 100u);
}

// Large sizes and distances wrap both shifted values; the wrapped values
// are used as they are (the model wraps the same way).
TEST_F(Falloff, WrappedShiftsAndRandomArgumentsMatchTheModel) {
    std::mt19937 rng(0xFA11);
    for (int i = 0; i < 400; ++i) {
        const uint32_t a = i % 3 == 0 ? rng() : rng() % 2000, b = i % 5 == 0 ? rng() : rng() % 2000;
        const uint32_t size = rng(), strength = rng(), upper = rng(), lower = i % 4 ? rng() & 0x3F : rng();
        const bool switching = i % 8 == 0;
        EXPECT_EQ(run(switching, a, b, size, strength, upper, lower),
                  falloff_model(a, b, size, strength, upper, lower))
            << std::hex << a << " " << b << " " << size << " " << strength;
    }
    // c * c * d past 2^19: the numerator wraps (255 * 255 * 255 << 12).
    EXPECT_EQ(run(false, 0, 0, 255, 255, 255, 0), falloff_model(0, 0, 255, 255, 255, 0));
}

}  // namespace
}  // namespace Tamarind::test

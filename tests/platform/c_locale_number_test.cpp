// Integers in switches, launcher commands and section names: atoi's reading
// with its overflow defined (saturated), so a huge number never wraps round
// to a small one.
#include <gtest/gtest.h>

#include <climits>

#include "platform/c_locale_number.h"

namespace {

using Tamarind::platform::c_locale_atoi;

TEST(CLocaleAtoi, ReadsLikeAtoiAndSaturatesPastTheIntRange) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"  \t+7", 7},
        {"-13", -13},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"4294967297", INT_MAX},  // wraps to 1 through the C library's atoi here
        {"4294967296", INT_MAX},
        {"99999999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(c_locale_atoi(c.text), c.value) << c.text;
    EXPECT_EQ(c_locale_atoi(nullptr), 0);
}

}  // namespace
